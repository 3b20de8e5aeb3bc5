#pragma once
// "dlgbtn": a "dlg" whose children are created and painted but never take the mouse: hit testing
// always answers the dlgbtn, so hover, press and click are its own and its style's state skin
// gives the button look.
#include "skinui/layout/vel_dialog.h"

class CVelDialogButton : public CVelDialog {
public:
    const char* GetObjectClass() const override { return "dlgbtn"; }
    bool IsPressable() const override { return true; }
    VelRole Role() const override { return VelRole::PushButton; }
    // The container's load, then onlyDrawChild = 1 whatever the document said.
    bool Load(const TiXmlElement* element) override;
};
