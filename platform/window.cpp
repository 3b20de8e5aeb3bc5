/*
 * Ties a C++ object to a window and supplies the waiting loops around it. Create passes the object
 * through CreateWindowExW, StaticWindowProc stores it in the window's user data at WM_NCCREATE,
 * and later messages find it there. Unhandled messages go to the superclassed procedure if there
 * is one, else to DefWindowProcW.
 */
#include "platform/window.h"

#include "platform/module.h"

namespace platform {

// By now the derived part is gone, so ProcessWindowMessage can no longer be called. With the
// binding cleared first, the destroy messages do not reach this object, and OnFinalMessage is not
// called either.
Window::~Window() {
    // An object must not outlive its window's binding: unbind so late messages go to DefWindowProc.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

HWND Window::Create(const wchar_t* className, HWND parent, const wchar_t* title, DWORD style, DWORD exStyle,
                    const RECT& rect, HMENU menu) {
    HINSTANCE instance = GetModule().Instance();
    if (!instance) instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW base = {};
    base.cbSize = sizeof(base);
    const wchar_t* baseName = SuperclassOf();
    if (baseName) {
        if (!::GetClassInfoExW(nullptr, baseName, &base)) return nullptr;
        // Set for each object, even when the class is already registered, because StaticWindowProc
        // reads it from the object.
        m_baseProc = base.lpfnWndProc;
    }
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    if (!::GetClassInfoExW(instance, className, &wc)) {
        if (baseName) {
            // The copy keeps the base's extra bytes, cursor and brush: its procedure relies on them.
            wc = base;
            // The copy is to belong to this module alone, not to be visible to the whole process
            // as the base is.
            wc.style &= ~CS_GLOBALCLASS;
        } else {
            wc.style = ClassStyle();
            wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
        }
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = StaticWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = className;
        wc.lpszMenuName = nullptr;
        if (!::RegisterClassExW(&wc)) return nullptr;
    }
    return ::CreateWindowExW(exStyle, className, title, style, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, parent, menu, instance, this);
}

BOOL Window::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

Window* Window::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    // Other windows may keep their own data in this slot, so it is read as a Window only when the
    // procedure is ours.
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) != StaticWindowProc)
        return nullptr;
    return reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK Window::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set here so that handlers running inside CreateWindowExW already see the handle.
        self->m_hWnd = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when nothing is bound
    // yet.
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);

    LRESULT result = 0;
    bool handled = false;
    try {
        result = self->ProcessWindowMessage(message, wParam, lParam, handled);
    } catch (...) {
        // No exception crosses the window procedure.
        handled = false;
    }
    if (!handled)
        result = self->m_baseProc ? ::CallWindowProcW(self->m_baseProc, hwnd, message, wParam, lParam)
                                  : ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        // The object is not touched after this call, so an override may delete it.
        self->OnFinalMessage();
    }
    return result;
}

// The flag is looked at only between messages. A handler that sets it ends the loop at once, but
// another thread must also post a message to wake GetMessageW.
bool RunMessageLoopUntil(const volatile bool& done) {
    MSG msg;
    while (!done) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (got == -1) return false;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}

void WaitAnsweringSentMessages(HANDLE handle) {
    for (;;) {
        // Index 0 is the handle; one past the last handle means a sent message is waiting.
        const DWORD r = ::MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) return;
        if (r != WAIT_OBJECT_0 + 1) {
            // Not waitable with messages (a bad handle, for one): a plain wait says so and returns.
            ::WaitForSingleObject(handle, INFINITE);
            return;
        }
        // Peeking dispatches the sent messages; the posted ones stay for the message loop.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

} // namespace platform
