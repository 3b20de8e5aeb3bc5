#pragma once
// "imgbtn": an "img" whose sub-image follows the state (normal, hover, pressed, disabled), whatever
// "sub" says; it always repaints when hover or pushed change.
#include "skinui/controls/vel_image_wnd.h"

class CVelImageBtnWnd : public CVelImageWnd {
public:
    const char* GetObjectClass() const override { return "imgbtn"; }
    bool IsPressable() const override { return true; }
    VelRole Role() const override { return VelRole::PushButton; }
    bool NeedRedrawWhenStateChange() override { return true; }

protected:
    int PaintIndex() const override;
};
