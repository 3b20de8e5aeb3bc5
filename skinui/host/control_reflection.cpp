/*
 * Finds the child control behind a message its parent received and sends the message back to it
 * with a shifted number. The sender is read from wParam or lParam, whose layout differs by
 * message; a message without a sending control is left to the caller.
 */
#include "skinui/host/control_reflection.h"

namespace {

// The control that raised a control message, or null when the message is none of them.
HWND OriginatingControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Menu and accelerator commands carry no window here and are not reflected.
        return lParam ? reinterpret_cast<HWND>(lParam) : nullptr;
    case WM_NOTIFY:
        return reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    case WM_PARENTNOTIFY:
        switch (LOWORD(wParam)) {
        case WM_CREATE:
        case WM_DESTROY:
            return reinterpret_cast<HWND>(lParam);
        default:
            return ::GetDlgItem(window, HIWORD(wParam));
        }
    case WM_DRAWITEM:
        // A wParam of 0 means that a menu sent the message.
        return wParam ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
        // MEASUREITEMSTRUCT holds no window handle, so the control is looked up by its id.
        return wParam ? ::GetDlgItem(window, reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID)
                      : nullptr;
    case WM_COMPAREITEM:
        return wParam ? reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
        return wParam ? reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    // A window's own scroll bars pass null in lParam, so their messages are not reflected.
    case WM_HSCROLL:
    case WM_VSCROLL:
        return reinterpret_cast<HWND>(lParam);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(lParam);
    default:
        return nullptr;
    }
}

} // namespace

bool ReflectControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HWND control = OriginatingControl(window, message, wParam, lParam);
    if (!control || !::IsWindow(control)) return false;
    // Sent, not posted: the structures behind lParam live only during this call.
    result = ::SendMessageW(control, kReflectedMessageBase + message, wParam, lParam);
    // A control that does not colour itself answers 0: the default colours apply.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && result == 0) return false;
    return true;
}
