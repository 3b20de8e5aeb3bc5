#pragma once
// "check": a check box (13 pixels wide) followed by the text; each completed click toggles it.
#include "skinui/controls/vel_button_box.h"
#include "skinui/window/vel_window.h"

class CVelCheckBox : public CVelWindow {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "check"; }
    bool IsPressable() const override { return true; }
    VelRole Role() const override { return VelRole::CheckButton; }
    // Adds "check" (stored; the owner sets the checked state with SetItemCheck).
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    bool NeedRedrawWhenStateChange() override { return true; }
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    ButtonBoxTheme m_theme;
    int m_nCheckAttr = 0;
};
