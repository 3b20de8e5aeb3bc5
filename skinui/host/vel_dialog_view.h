#pragma once
// The one real window that hosts a layout: a child of the dialog that fills its client area. It
// paints the element tree double-buffered with region-limited repaints, turns real mouse messages
// into element messages and hover/pushed states, shows tooltips, starts moving and maximizing the
// dialog from the header, opens "href" targets and reports clicks and mouse events to the dialog.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"
#include "platform/window.h"
#include "skinui/layout/vel_layout.h"
#include "skinui/shadow/wnd_shadow.h"

constexpr UINT ViewControlId = 1000;

class CVelDialogView : public VelLayout, public platform::Window {
public:
    CVelDialogView();
    ~CVelDialogView() override;

    // Creates the view as a child of the dialog (once), with its tooltip and its shadow.
    HWND CreateView(HWND parent);

    void RepositionItems();
    void InvalidateAll();
    void InvalidateViewRect(const RECT& rect);
    void InvalidateElement(CVelWindow* element, bool checkVisible);
    void ChangeState(CVelWindow* element, UINT clearBits, UINT setBits);

    // The owner's operations by element id; false (or empty) when no element has the id.
    bool SetItemVisible(UINT id, bool show);
    bool EnableItem(UINT id, bool enable);
    bool SetItemCheck(UINT id);
    bool GetItemCheck(UINT id);
    bool SetItemText(UINT id, const std::wstring& text);
    std::wstring GetItemText(UINT id);
    bool SetItemAttribute(UINT id, const char* name, const char* value);

    // Draws the pending parts into the off-screen picture and copies it to dc.
    void PaintTo(HDC dc);

    ElementHandle HoverHandle() const { return m_hoverHandle; }
    ElementHandle PushedHandle() const { return m_pushedHandle; }
    HBITMAP OffscreenBitmap() const { return m_memBitmap.get(); }
    HWND Tooltip() const { return m_tooltip; }
    CWndShadow& Shadow() { return m_shadow; }

protected:
    void OnLayoutInvalid() override;
    void OnLayoutLoaded() override;
    LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void OnSize();
    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void OnMouseLeave();
    void OnLButtonDown(WPARAM wParam, LPARAM lParam);
    void OnLButtonUp(WPARAM wParam, LPARAM lParam);
    void OnLButtonDblClk(LPARAM lParam);
    LRESULT OnSetCursor();
    void NotifyParent(UINT code, UINT itemId, const char* elementName = nullptr);
    void ClearPendingRegion();
    void SetTooltipText(const std::wstring& tip);
    RECT ClientRect() const;

    platform::BitmapHandle m_memBitmap;
    ElementHandle m_hoverHandle = 0;
    ElementHandle m_pushedHandle = 0;
    int m_nTracking = 0;
    int m_nCaptured = 0;
    int m_nNeedRedraw = 0;
    int m_nResetRegion = 1;
    HWND m_tooltip = nullptr;
    platform::RegionHandle m_pendingRegion;
    CWndShadow m_shadow;
};
