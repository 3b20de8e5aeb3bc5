#pragma once
// "tabctrl": a strip of tabs (top or left) over a page area, with one "tab" page per tab. Exactly
// one page, the current one, is shown, painted and hit-tested; a click on another offered tab
// selects it unless the owner refuses the change (NotifyTabSelChanging).
#include <string>

#include "skinui/layout/vel_dialog.h"

// "tab": a page of a tab control, a "dlg" with the title its tab shows. hide = 1: not offered in
// the strip.
class CVelTab : public CVelDialog {
public:
    const char* GetObjectClass() const override { return "tab"; }
    // Adds "title" and "hide".
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;

    std::wstring m_strTitle;
    int m_nHide = 0;
};

class CVelTabCtrl : public CVelContainerWnd {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "tabctrl"; }
    VelRole Role() const override { return VelRole::PageTabList; }
    bool IsPressable() const override { return true; }
    // Only the current page's, and only while the control is shown.
    void SetRealWindowsShown(bool show) override;
    // The element's own attributes, then one page per "tab" child element (others ignored); the
    // current page is shown and the others hidden.
    bool Load(const TiXmlElement* element) override;
    HRESULT SetAttribute(const char* name, const char* value, bool loading) override;
    // The hand while a tab is hovered.
    void OnSetCursor() override;
    // Outside rect: 0; on the strip: the tab control; over the page area: the current page's answer.
    ElementHandle HitTest(POINT point) override;
    // Frame and strip, then the current page.
    bool RedrawRegion(HDC dc, HRGN region) override;
    BOOL ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // Each page's own id first, then inside that page.
    CVelWindow* FindChildByCmdID(UINT id) override;
    void RepositionChildren() override;
    // A page always fills the page area.
    void RepositionChild(CVelWindow* child) override;

    // Asks the owner first (it may refuse), then switches pages. True when index is (now) current.
    bool SetCurSel(int index);

    int TabCount() const { return static_cast<int>(m_children.size()); }
    CVelTab* Page(int index) const;
    // The tab skin's size, each dimension replaced by "tabwidth" / "tabheight" when given.
    SIZE TabSize() const;
    // Where the tab of that page sits in the strip.
    RECT TabRect(int index) const;

    int m_nHoverTab = -1;
    int m_nCurSel = 0;
    int m_nTabSpacing = 0;
    int m_nTabPos = 0;
    int m_nFramePos = 0;
    int m_nTabWidth = 0;
    int m_nTabHeight = 0;
    std::string m_strTabSkin;
    std::string m_strFrameSkin;
    std::string m_strIconSkin;
    std::string m_strSplitterSkin;
    RECT m_rcPage = {};
    int m_nIconX = 0;
    int m_nIconY = 0;
    int m_nTextX = 0;
    int m_nTextY = 0;
    int m_nTabAlign = 0; // 0 top, 1 left
    COLORREF m_crTabText = CLR_INVALID;
    HFONT m_hSelFont = nullptr; // borrowed from the font pool

private:
    void Place(const WINDOWPOS& pos);
    void Paint(HDC dc);
    void DrawTab(HDC dc, int index, int state);
    // The offered tab that is not the current one under the point, or -1.
    int OfferedTabAt(POINT point) const;
    void InvalidateTab(int index);
    // The rect without the strip (before the style margins are taken off).
    RECT FrameRect() const;
    void PlacePage(CVelWindow* page);
    CVelTab* CurrentPage() const;
};
