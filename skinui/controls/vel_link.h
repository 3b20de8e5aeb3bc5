#pragma once
// "link": text that the host never starts a window drag from; with "href" a click opens the target.
// Its look (hand cursor, hover colours) comes from its style.
#include "skinui/window/vel_window.h"

class CVelLink : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "link"; }
    bool IsPressable() const override { return true; }
    VelRole Role() const override { return VelRole::Link; }
};
