/*
 * Runs a layout as a modal or plain top-level window that one view fills. DoModal disables the
 * active window, calls Create, pumps messages until EndDialog sets a flag, then gives the
 * activation back and destroys the window. Queued input passes through PreTranslate before
 * dispatch; sent and dispatched messages reach ProcessWindowMessage, where the owner class's
 * handler goes first. Enter, Esc and closing become WM_COMMAND with IDOK or IDCANCEL, which
 * becomes a WM_NOTIFY click record sent to this same window, so the owner class can answer it like
 * a click on an element. The layer's size rules are applied while the window is sized, not
 * afterwards.
 */
#include "skinui/host/vel_dialog_impl.h"

#include <algorithm>

#include "skinui/draw/vel_scale.h"
#include "skinui/layout/vel_container_wnd.h"
#include "skinui/window/vel_notify.h"

namespace {

const wchar_t kDialogClass[] = L"VelDialogImpl";
const UINT kForwardMessage = 0x037F; // WM_FORWARDMSG
const UINT kDpiChanged = 0x02E0;     // WM_DPICHANGED, absent from XP-era headers
const DWORD kDefaultStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

bool IsKeyboardOrMouse(UINT message) {
    return (message >= WM_KEYFIRST && message <= 0x0109) || (message >= WM_MOUSEFIRST && message <= 0x020D);
}

RECT WorkAreaNear(HWND window) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // The whole primary screen stands in when the monitor query fails, so callers get a usable
    // rectangle either way.
    RECT area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) area = info.rcWork;
    return area;
}

} // namespace

CVelDialogImpl::~CVelDialogImpl() {
    // The window goes while the whole object, its view included, still exists.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

int CVelDialogImpl::DoModal() {
    // The thread's active window serves as owner. If it is disabled already, by an outer modal
    // dialog for example, ownerDisabled stays false and it is left disabled at the end too.
    HWND owner = ::GetActiveWindow();
    bool ownerDisabled = false;
    if (owner && owner != ::GetDesktopWindow() && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    // Cleared before Create, not after: a WM_INITDIALOG handler may call EndDialog while Create is
    // still running, and the loop must then find the flag set and return at once.
    m_bExitLoop = false;
    if (!Create(owner)) {
        // Without this a failed creation would leave the owner dead to input.
        if (ownerDisabled) ::EnableWindow(owner, TRUE);
        return 0;
    }
    CentreWindow(owner);
    if (m_nForceForeground) BringToFront();

    RunModalLoop();

    m_bExitLoop = false;
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    // The owner is enabled before the dialog is destroyed. Were it still disabled at that moment,
    // Windows could not activate it and would pick some other window, perhaps another program's.
    if (ownerDisabled) {
        ::EnableWindow(owner, TRUE);
        // Activation moves to the owner only if the dialog still has it, so a user who has gone to
        // another window is not pulled back.
        if (m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    }
    DestroyWindow();
    return m_nResultCode;
}

HWND CVelDialogImpl::Create(HWND owner) {
    // A layout that was loaded beforehand is kept; otherwise the resource id must name one, and id
    // 0 means there is none.
    if (!m_view.Layer().loaded) {
        if (m_uResourceId == 0 || !m_view.LoadLayout(m_uResourceId)) return nullptr;
    }
    const VelLayerProperties& layer = m_view.Layer();
    // The window starts at the layer's minimum size, with a negative minimum taken as 0, and gets
    // its real size further down, once the view exists.
    RECT rect = {0, 0, std::max(layer.MinWidth(), 0), std::max(layer.MinHeight(), 0)};
    const DWORD style = layer.style ? layer.style : kDefaultStyle;
    if (!platform::Window::Create(kDialogClass, owner, layer.title.empty() ? nullptr : layer.title.c_str(),
                                  style, layer.exStyle, rect))
        return nullptr;

    // Classic, unthemed frame parts; only when the theme library is already in the process.
    if (HMODULE uxtheme = ::GetModuleHandleW(L"uxtheme.dll")) {
        if (auto setTheme = reinterpret_cast<SetWindowThemeFn>(
                reinterpret_cast<void*>(::GetProcAddress(uxtheme, "SetWindowTheme"))))
            setTheme(m_hWnd, L"", L"");
    }

    // CreateView returns a window that still exists, so on a second Create the old view has to go
    // first or it would not be made anew under the new dialog.
    if (m_view.Handle()) m_view.DestroyWindow();
    m_view.CreateView(m_hWnd);

    // Set before WM_INITDIALOG is sent: a derived class may clear it in its handler, and DoModal
    // reads it after Create to decide on BringToFront.
    m_nForceForeground = 1;
    ::SendMessageW(m_hWnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(m_hWnd), 0);

    // The real windows are shown after the WM_INITDIALOG handler has returned, so its changes to
    // the layout come first.
    if (layer.hasHeader) ShowRealWindows(&m_view.Header(), true);
    if (layer.hasFooter) ShowRealWindows(&m_view.Footer(), true);
    if (layer.hasBody) ShowRealWindows(&m_view.Body(), true);

    if (layer.Width() && layer.Height() && m_hWnd) {
        RECT window, client;
        ::GetWindowRect(m_hWnd, &window);
        ::GetClientRect(m_hWnd, &client);
        // The layer gives a client size, so whatever the frame takes is added: with a window 416
        // wide around a client area of 400, a layer width of 500 asks for 516.
        const int cx = layer.Width() + (window.right - window.left) - (client.right - client.left);
        const int cy = layer.Height() + (window.bottom - window.top) - (client.bottom - client.top);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    // The view came after the dialog's first WM_SIZE: without a layer size nothing else would
    // give it the client area until the dialog's client size changes.
    if (m_hWnd && m_view.Handle()) {
        RECT client, current;
        ::GetClientRect(m_hWnd, &client);
        ::GetClientRect(m_view.Handle(), &current);
        // A client rectangle starts at 0,0, so comparing right and bottom compares the sizes.
        // Equal sizes skip a needless layout pass.
        if (current.right != client.right || current.bottom != client.bottom)
            ::MoveWindow(m_view.Handle(), 0, 0, client.right, client.bottom, FALSE);
    }
    return m_hWnd;
}

// Only records the result: the window lives on until DoModal destroys it, after the message in
// hand has been finished. Call it on the thread that runs the loop, since the wake-up message is
// posted to the calling thread.
void CVelDialogImpl::EndDialog(int code) {
    m_nResultCode = code;
    m_bExitLoop = true;
    // Wakes a GetMessage that is waiting.
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}

// A child layer is centred in its parent's client area; otherwise the window is centred over its
// owner, or in the work area if the owner can't be seen, and then kept inside the work area.
void CVelDialogImpl::CentreWindow(HWND owner) {
    if (!m_hWnd) return;
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    HWND parent = ::GetParent(m_hWnd);
    // Child positions are relative to the parent's client area, so no offset is added. A dialog
    // 400 wide in a parent of 300 gets x = -50 and sticks out equally on both sides.
    if ((m_view.Layer().style & WS_CHILD) && parent) {
        RECT client;
        ::GetClientRect(parent, &client);
        ::SetWindowPos(m_hWnd, nullptr, (client.right - width) / 2, (client.bottom - height) / 2, 0, 0,
                       SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
        return;
    }
    const RECT work = WorkAreaNear(m_hWnd);
    RECT around = work;
    // A minimised window's rectangle does not lie where the user last saw it, so such an owner is
    // ignored and the work area is used.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &around);
    int x = around.left + ((around.right - around.left) - width) / 2;
    int y = around.top + ((around.bottom - around.top) - height) / 2;
    // Right and bottom are corrected before left and top, so a window too big for the work area
    // keeps its top left corner in view: 1400 wide in a work area from 0 to 1280 gives x = -120,
    // then 0.
    if (x + width > work.right) x = work.right - width;
    if (y + height > work.bottom) y = work.bottom - height;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

void CVelDialogImpl::BringToFront() {
    // The lock time-out is a setting of the whole session: it is lifted only for our own step to the
    // front and given back at once.
    DWORD lockTimeout = 0;
    const bool lockRead = ::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &lockTimeout, 0) != 0;
    ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    const DWORD self = ::GetCurrentThreadId();
    HWND foreground = ::GetForegroundWindow();
    const DWORD other = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : self;
    // While the two threads share their input state, Windows lets this one set the foreground
    // window. A thread can't be attached to itself, hence the test; with no foreground window at
    // all, other equals self and the plain call is made.
    if (other != self && ::AttachThreadInput(self, other, TRUE)) {
        ::SetForegroundWindow(m_hWnd);
        ::AttachThreadInput(self, other, FALSE);
    } else {
        ::SetForegroundWindow(m_hWnd);
    }
    // Given back only if it was read; otherwise the 0 in lockTimeout would be written as though it
    // were the user's setting.
    if (lockRead)
        ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                                reinterpret_cast<void*>(static_cast<UINT_PTR>(lockTimeout)), 0);
}

void CVelDialogImpl::RunModalLoop() {
    MSG message;
    // The peek leaves a WM_QUIT in the queue, so a loop further out still finds it. The exit flag
    // is tested once per message, which is why EndDialog posts one.
    while (!::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) && !m_bExitLoop) {
        // A handler may have destroyed the window during the last message; waiting on would block
        // for a dialog that no longer exists.
        if (!m_hWnd || !::IsWindow(m_hWnd)) break;
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // On an error the MSG holds nothing that may be dispatched, so the loop conditions are
        // simply tested again.
        if (got == -1) continue;
        if (got == 0) break;
        if (!PreTranslate(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

// Offers a keyboard or mouse message in turn to the focus order, to the control that has the focus
// and to the dialog manager. True means it has been dealt with, and the loop must not dispatch it
// a second time.
bool CVelDialogImpl::PreTranslate(MSG& message) {
    if (!IsKeyboardOrMouse(message.message)) return false;
    HWND view = m_view.Handle();
    // Tab and Shift+Tab go through the layout's elements and the view's real windows alike, before
    // a real window (an edit box) or the dialog manager can take them.
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && view && ::GetKeyState(VK_CONTROL) >= 0 &&
        ::GetKeyState(VK_MENU) >= 0) {
        HWND focus = ::GetFocus();
        // Tab is taken only while the focus is in this dialog; the loop also pumps messages for
        // the thread's other windows. GetKeyState is negative while a key is down, so Shift up
        // means forward. Tab counts as consumed even if there is no stop to move to.
        if (focus && (focus == m_hWnd || focus == view || ::IsChild(view, focus))) {
            m_view.MoveFocus(::GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
    }
    HWND target = ::GetFocus();
    // Climbs to the control the view knows: with the focus in the edit field inside a combo box,
    // the combo box gets the message. A window that is not below the view ends the climb at null,
    // and nothing is forwarded.
    if (target && target != view && target != m_hWnd && ::IsChild(m_hWnd, target) && view) {
        // The direct child of the view that holds the focus (or contains it).
        while (target && ::GetParent(target) != view)
            target = ::GetParent(target);
    }
    if (target && ::SendMessageW(target, kForwardMessage, 0, reinterpret_cast<LPARAM>(&message)) == 1)
        return true;
    // The view is passed, not the dialog, because the controls are the view's children.
    return view && ::IsDialogMessageW(view, &message);
}

// Makes the client area equal to the window rectangle, which leaves no room for a system frame
// whatever the style says, and applies the layer's size limits to it.
LRESULT CVelDialogImpl::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
    if (!wParam) return 0; // the client area is the whole window
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    const WINDOWPOS* pos = params->lppos;
    // Without a size change the proposed window rectangle stays as it is and so becomes the client
    // area.
    if (!pos || (pos->flags & SWP_NOSIZE)) return 0;
    const VelLayerProperties& layer = m_view.Layer();
    int left = pos->x, top = pos->y;
    // With SWP_NOMOVE the x and y in WINDOWPOS carry no position, so the current one is used:
    // screen coordinates for a top-level window, the parent's coordinates already in rgrc[0] for a
    // child.
    if (pos->flags & SWP_NOMOVE) {
        RECT current = params->rgrc[0];
        if (!(layer.style & WS_CHILD)) ::GetWindowRect(m_hWnd, &current);
        left = current.left;
        top = current.top;
    }
    // The larger value wins: a request for 200 with a minimum of 300 gives 300. A held size then
    // overrides both.
    int width = std::max(pos->cx, layer.MinWidth());
    int height = std::max(pos->cy, layer.MinHeight());
    if (layer.holdSize && layer.Width() && layer.Height()) {
        width = layer.Width();
        height = layer.Height();
    }
    params->rgrc[0] = {left, top, left + width, top + height};
    return 0;
}

void CVelDialogImpl::OnGetMinMaxInfo(MINMAXINFO* info) {
    const VelLayerProperties& layer = m_view.Layer();
    if (layer.resize) {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        if (!::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) return;
        const RECT& work = monitor.rcWork;
        // Limits a maximised window to the work area, so that it does not cover the taskbar. The
        // position counts from the monitor's corner: with a 40 pixel taskbar along the top it is
        // 0,40.
        info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
        info->ptMaxTrackSize = info->ptMaxSize;
        info->ptMaxPosition = {work.left - monitor.rcMonitor.left, work.top - monitor.rcMonitor.top};
    } else if (layer.Width() && layer.Height()) {
        // A layer without a size keeps the system's limits rather than a 0 x 0 maximum.
        info->ptMaxSize = {layer.Width(), layer.Height()};
        info->ptMaxTrackSize = info->ptMaxSize;
        info->ptMaxPosition = {0, 0};
    }
}

// The owner class sees the message first and can end its handling here. Below that, handled starts
// as true, and the cases that only look on set it back to false.
LRESULT CVelDialogImpl::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = false;
    LRESULT result = OnOwnerMessage(message, wParam, lParam, handled);
    if (handled) return result;

    handled = true;
    switch (message) {
    case WM_SIZE:
        // A minimised window has an empty client area, and passing that on would make the view
        // drop its bitmap.
        if (wParam != SIZE_MINIMIZED) {
            // A layer that can't be resized does not stay maximised: the style bit is removed and
            // the window centred again over its owner.
            if (wParam == SIZE_MAXIMIZED && !m_view.Layer().resize) {
                ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~WS_MAXIMIZE);
                CentreWindow(::GetWindow(m_hWnd, GW_OWNER));
            } else if (m_view.Handle()) {
                RECT client;
                ::GetClientRect(m_hWnd, &client);
                ::MoveWindow(m_view.Handle(), 0, 0, client.right, client.bottom, TRUE);
            }
        }
        handled = false;
        return 0;
    case WM_MOVE:
        // The view's shadow watches the view, which does not move inside the dialog.
        if (m_view.Handle()) ::SendMessageW(m_view.Handle(), WM_MOVE, 0, 0);
        handled = false;
        return 0;
    // The dialog does not keep the focus; the view decides which element or real window gets it.
    case WM_SETFOCUS:
        if (m_view.Handle()) ::SetFocus(m_view.Handle());
        return 0;
    // Closing takes the same way as Esc and destroys nothing here. The window stays until the
    // answer to the click ends it.
    case WM_CLOSE:
        ::SendMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    // The view covers the client area, so nothing is erased. Answering WM_NCACTIVATE without the
    // default processing keeps the system from drawing a caption over the skin.
    case WM_ERASEBKGND:
    case WM_NCACTIVATE:
        return 1;
    case kDpiChanged: {
        // The window moved to a monitor of another DPI (a per-monitor aware process only): lay
        // everything out for the new DPI at the rectangle the system suggests.
        SetVelDpi(HIWORD(wParam));
        // The DPI has to be set before this call, which scales the shadow and lays out the
        // elements. The resize below then brings the window to its new size.
        if (m_view.Handle()) m_view.ApplyDpi();
        if (const auto* to = reinterpret_cast<const RECT*>(lParam))
            ::SetWindowPos(m_hWnd, nullptr, to->left, to->top, to->right - to->left, to->bottom - to->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGING: {
        const VelLayerProperties& layer = m_view.Layer();
        // Rewrites the request itself, so a later SetWindowPos with another size still ends at the
        // layer's size.
        if (layer.holdSize && layer.Width() && layer.Height()) {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            pos->cx = layer.Width();
            pos->cy = layer.Height();
        }
        handled = false;
        return 0;
    }
    case WM_NCCALCSIZE:
        return OnNcCalcSize(wParam, lParam);
    case WM_KEYDOWN:
        // Keys reach the dialog from the view, which passes on those it has no use for. A disabled
        // dialog has another modal window above it and must not answer Enter or Esc.
        if (!::IsWindowEnabled(m_hWnd)) return 0;
        if (::GetKeyState(VK_CONTROL) >= 0) {
            if (wParam == VK_ESCAPE) ::SendMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
            if (wParam == VK_RETURN) ::SendMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
        }
        handled = false;
        return 0;
    case WM_COMMAND: {
        const UINT command = LOWORD(wParam);
        if (command != IDOK && command != IDCANCEL) {
            handled = false;
            return 0;
        }
        // The record lives on the stack, which is enough because SendMessage returns after the
        // handler is done; a handler must not keep the pointer. Here hwndFrom is the dialog, while
        // clicks on elements carry the view's window.
        VelNotifyClick record = {};
        record.head.hwndFrom = m_hWnd;
        record.head.idFrom = ViewControlId;
        record.head.code = velnotify::NotifyClick;
        record.head.itemId = command;
        record.elementName = "";
        ::SendMessageW(m_hWnd, WM_NOTIFY, ViewControlId, reinterpret_cast<LPARAM>(&record));
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Read as signed, since a monitor to the left of or above the primary one has negative
        // coordinates: 0xFFF6 is -10.
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        HWND under = ::WindowFromPoint(point);
        DWORD process = 0;
        if (under) ::GetWindowThreadProcessId(under, &process);
        // Scrolling another program's window from here is not ours to do.
        if (under && process == ::GetCurrentProcessId()) {
            // Only the direction counts: a delta of 120 scrolls one page up, -120 one page down,
            // whatever the amount.
            const short delta = static_cast<short>(HIWORD(wParam));
            const int position = ::GetScrollPos(under, SB_VERT);
            ::SendMessageW(under, WM_VSCROLL, MAKEWPARAM(delta >= 0 ? SB_PAGEUP : SB_PAGEDOWN, position), 0);
        }
        return 1;
    }
    default:
        handled = false;
        return 0;
    }
}
