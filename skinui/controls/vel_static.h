#pragma once
// "text": a piece of text painted by the default element painting (style background, then text).
#include "skinui/window/vel_window.h"

class CVelStatic : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "text"; }
    VelRole Role() const override { return VelRole::Text; }
};
