#pragma once
// "icon": an icon resource of the program ("src", square of "size" pixels) or, with "oem", a
// system icon, drawn stretched over the element's rectangle.
#include "skinui/window/vel_window.h"

class CVelIconWnd : public CVelWindow {
public:
    ~CVelIconWnd() override;
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "icon"; }
    // The element, then its icon.
    bool Load(const TiXmlElement* element) override;
    // Adds "src", "oem" and "size".
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    HICON m_hIcon = nullptr;
    int m_nSrc = -1;
    int m_nLoadedSrc = -1;
    int m_nSize = 16;
    int m_nOem = 0;

private:
    void LoadIconNow();
    void ReleaseIcon();
    bool m_bSharedIcon = false; // a system icon: never destroyed by us
};
