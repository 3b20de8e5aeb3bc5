#pragma once
// "radio": a 12 x 12 radio button followed by the text. A click checks it and clears every other
// member of its group (the "group" name; no name is the group with the empty name).
#include <string>

#include "skinui/controls/vel_button_box.h"
#include "skinui/window/vel_window.h"

class CVelRadioBox : public CVelWindow {
public:
    ~CVelRadioBox() override; // leaves its group
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "radio"; }
    VelRole Role() const override { return VelRole::RadioButton; }
    // The element, then membership of its group.
    bool Load(const TiXmlElement* element) override;
    // Adds "check" (stored) and "group" (a member changing its group moves to the new one).
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    bool NeedRedrawWhenStateChange() override { return true; }
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    ButtonBoxTheme m_theme;
    int m_nCheckAttr = 0;
    std::string m_strGroup;

private:
    void Select();
    bool m_bInGroup = false;
};
