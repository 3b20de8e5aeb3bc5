/*
 * Holds the colours of a skin whose look depends on the state: IgnoreState is false, so
 * CVelWindow::NeedRedrawWhenStateChange returns true for an element styled with it.
 */
#pragma once
// "button": a colour-drawn push button: flat background, vertical gradient by state, 1-pixel border.
#include "skinui/skins/vel_skin_base.h"

class CVelSkinButton : public CVelSkinBase {
public:
    const char* GetObjectClass() const override { return "button"; }
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    void Draw(HDC hdc, const RECT& rect, int state) override;
    SIZE GetSkinSize() const override { return SIZE{0, 0}; }
    bool IgnoreState() const override { return false; }

    // With these defaults hover differs from normal in the lower colour alone, 0xE0 against 0xD6
    // per channel.
    COLORREF m_crBg = RGB(0xEE, 0xEE, 0xEE);
    COLORREF m_crBorder = RGB(0x70, 0x70, 0x70);
    COLORREF m_crTopNormal = RGB(0xEE, 0xEE, 0xEE);
    COLORREF m_crTopHover = RGB(0xEE, 0xEE, 0xEE);
    COLORREF m_crTopPushed = RGB(0xCE, 0xCE, 0xCE);
    COLORREF m_crBottomNormal = RGB(0xD6, 0xD6, 0xD6);
    COLORREF m_crBottomHover = RGB(0xE0, 0xE0, 0xE0);
    COLORREF m_crBottomPushed = RGB(0xC0, 0xC0, 0xC0);
};
