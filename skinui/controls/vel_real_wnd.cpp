/*
 * Makes a child window of the container follow the element's rectangle and visibility.
 * ProcessMessage passes placement to OnPlaced and showing to OnShow; they find the window by
 * control id through RealWindow, so no handle is stored and a child created later is picked up
 * then. SetRealWindowsShown touches only the real window, while OnShow also keeps VelStateHidden
 * up to date.
 */
#include "skinui/controls/vel_real_wnd.h"

#include "skinui/window/vel_notify.h"

HWND CVelRealWnd::RealWindow() const {
    return m_hContainer ? ::GetDlgItem(m_hContainer, static_cast<int>(m_uId)) : nullptr;
}

BOOL CVelRealWnd::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_PAINT:
        m_nMsgHandled = 1;
        result = 0;
        return TRUE;
    case WM_WINDOWPOSCHANGED:
        m_nMsgHandled = 1;
        OnPlaced(*reinterpret_cast<const WINDOWPOS*>(lParam));
        result = 0;
        return TRUE;
    case WM_SHOWWINDOW:
        m_nMsgHandled = 1;
        OnShow(wParam != 0);
        result = 0;
        return TRUE;
    case WM_DESTROY:
        m_nMsgHandled = 1;
        // The window belongs to the container's owner: it is only taken out of sight.
        if (HWND real = RealWindow()) ::ShowWindow(real, SW_HIDE);
        result = 0;
        return TRUE;
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}

void CVelRealWnd::OnPlaced(const WINDOWPOS& pos) {
    // Copied before PlaceAt can change m_rect. An unchanged rectangle ends here, with no move,
    // notification or repaint.
    const RECT old = m_rect;
    PlaceAt(pos);
    if (::EqualRect(&old, &m_rect)) return;

    HWND real = RealWindow();
    if (real)
        ::SetWindowPos(real, nullptr, m_rect.left, m_rect.top, m_rect.right - m_rect.left,
                       m_rect.bottom - m_rect.top, SWP_NOREDRAW);
    // Sent after the move, so the container's handler finds the child already in its new place,
    // and sent even when no such child exists. SendMessageW returns only after the handler is
    // done, so the record can live on the stack.
    if (m_hContainer && ::IsWindow(m_hContainer)) {
        VelNotifyRealWndResized record = {};
        record.head.hwndFrom = m_hContainer;
        record.head.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hContainer));
        record.head.code = velnotify::NotifyRealWndResized;
        record.head.itemId = m_uId;
        record.rect = m_rect;
        ::SendMessageW(m_hContainer, WM_NOTIFY, record.head.idFrom, reinterpret_cast<LPARAM>(&record));
    }
    // A hidden window is moved and nothing more, since SWP_SHOWWINDOW below would bring it into
    // view.
    if (real && ::IsWindowVisible(real)) {
        // Moved without redrawing above: repaint it, frame included, where it is now.
        ::InvalidateRect(real, nullptr, TRUE);
        ::SetWindowPos(real, nullptr, 0, 0, 0, 0,
                       SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
}

void CVelRealWnd::SetRealWindowsShown(bool show) {
    if (HWND real = RealWindow()) ::ShowWindow(real, show ? SW_SHOW : SW_HIDE);
}

void CVelRealWnd::OnShow(bool show) {
    HWND real = RealWindow();
    if (!show) {
        m_uState |= VelStateHidden;
        if (real) ::ShowWindow(real, SW_HIDE);
        return;
    }
    // Cleared first, so that IsVisibleDeep judges the element in its new state.
    m_uState &= ~VelStateHidden;
    // Under a hidden ancestor the window stays as it is until that ancestor is shown.
    if (real && IsVisibleDeep()) ::ShowWindow(real, SW_SHOW);
}
