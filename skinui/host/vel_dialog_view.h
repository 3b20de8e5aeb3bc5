#pragma once
// The one real window that hosts a layout: a child of the dialog that fills its client area. It
// paints the element tree double-buffered with region-limited repaints, turns real mouse messages
// into element messages and hover/pushed states, shows tooltips, starts moving and maximizing the
// dialog from the header, opens "href" targets and reports clicks and mouse events to the dialog.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"
#include "platform/window.h"
#include "skinui/host/focus_order.h"
#include "skinui/layout/vel_layout.h"
#include "skinui/shadow/wnd_shadow.h"

constexpr UINT ViewControlId = 1000;

class CVelAccessible;

class CVelDialogView : public VelLayout, public platform::Window {
public:
    // Posted to the view by its accessible object: wParam is the child id whose default action a
    // screen reader asked for.
    static constexpr UINT kAccessibleAction = WM_USER + 0x310;

    CVelDialogView();
    ~CVelDialogView() override;

    // Creates the view as a child of the dialog (once), with its tooltip and its shadow.
    HWND CreateView(HWND parent);

    void RepositionItems();
    // After SetVelDpi: the shadow and every element take the lengths of the new DPI.
    void ApplyDpi();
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

    // --- keyboard ---
    // Tab (forward) and Shift+Tab: the focus goes to the next usable stop, wrapping, and the focus
    // cue is shown from then on. False when no stop is usable.
    bool MoveFocus(bool forward);
    // Gives the focus to a stop of CollectFocusStops (an element, a rich text's link or a real
    // window); a real window that selects text has it all selected, as the dialog manager does.
    void SetFocusStop(const FocusStop& stop);
    // The stop that has the focus: the real window that holds it, else the element stop while the
    // view holds it; an empty stop otherwise.
    FocusStop FocusedStop() const;
    bool FocusCueShown() const { return m_bFocusCue; }
    // What a completed click on the element does: its press and release, then its "href" or the
    // click report to the owner.
    void ActivateElement(CVelWindow* element);

    // --- screen readers ---
    // What a click on that child of the accessible object does (a real window takes the focus).
    void DoAccessibleAction(long childId);
    // Tells screen readers that the value of the element or real window with that id changed (a
    // progress bar moved).
    void NotifyAccessibleValueChange(UINT id);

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
    // Space, Enter, Left and Right on the focused element; false leaves the key to the owner.
    bool OnKeyDown(WPARAM key);
    void ShowFocusCue(bool show);
    void InvalidateFocusCue();
    void DrawFocusCue(HDC dc);
    // NotifyWinEvent for the element's child id (nothing when it has none).
    void RaiseAccessibleEvent(DWORD event, const CVelWindow* element);
    void ReleaseAccessible();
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
    FocusStop m_focus;                      // the element stop the keyboard is on (element 0: none)
    bool m_bFocusCue = false;               // hidden until the keyboard is used, as Windows does
    CVelAccessible* m_accessible = nullptr; // one reference, made when a reader first asks
};
