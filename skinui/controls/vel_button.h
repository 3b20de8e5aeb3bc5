#pragma once
// "button": text on the style's background that always repaints when hover or pushed change, so a
// state skin shows the press.
#include "skinui/window/vel_window.h"

class CVelButton : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "button"; }
    bool IsPressable() const override { return true; }
    VelRole Role() const override { return VelRole::PushButton; }
    bool NeedRedrawWhenStateChange() override { return true; }
};
