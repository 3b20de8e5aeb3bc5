#pragma once
// A named, reusable way of painting a rectangle.
#include "skinui/skins/vel_object.h"

// Window state bits, as window objects pass them to Draw.
enum VelState {
    VelStateHover = 0x01,
    VelStatePushed = 0x02,
    VelStateChecked = 0x04,
    VelStateHidden = 0x08,
    VelStateDisabled = 0x10,
};

class CVelSkinBase : public CVelObject {
public:
    // state: window state bits, or for image skins a sub-image index (-1: the whole image).
    virtual void Draw(HDC hdc, const RECT& rect, int state) = 0;
    // Natural size; 0 in a coordinate means that the skin takes any size.
    virtual SIZE GetSkinSize() const = 0;
    // True when the skin paints the same whatever the state (no repaint on state change).
    virtual bool IgnoreState() const = 0;
};
