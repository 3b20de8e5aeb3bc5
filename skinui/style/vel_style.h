#pragma once
// A style class: colours, fonts, text layout, cursor and background skin of a window object,
// loaded from the style document (resource "xml" 101).
#include <windows.h>

#include <string>

#include "skinui/skins/vel_object.h"

class VelStyle : public CVelObject {
public:
    const char* GetObjectClass() const override { return "style"; }
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;

    COLORREF m_crBg = CLR_INVALID;
    COLORREF m_crBgHover = CLR_INVALID;
    COLORREF m_crText = CLR_INVALID;
    COLORREF m_crHover = CLR_INVALID;
    COLORREF m_crDisabled = RGB(0xCC, 0xCC, 0xCC);
    // DT_SINGLELINE | DT_BOTTOM: the controls swap DT_BOTTOM for DT_VCENTER where they need it.
    UINT m_uTextMode = DT_SINGLELINE | DT_BOTTOM;
    HFONT m_hFont = nullptr; // borrowed from VelFontPool; null: the paint code's base font
    HFONT m_hHoverFont = nullptr;
    int m_nXMargin = 0;
    int m_nYMargin = 0;
    int m_nSpacing = 0;
    int m_nLineSpacing = 20;
    int m_nCursor = 32512; // IDC_ARROW
    std::string m_strSkin;
    std::string m_strName;
};
