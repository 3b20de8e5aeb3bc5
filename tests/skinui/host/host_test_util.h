#pragma once
// What the host tests share: a resource folder with a four-look button image and hover styles, a
// top-level owner window that records the view's WM_NOTIFY records and the system commands it is
// asked for, and mouse messages sent to the view as the system would send them.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skinui/host/vel_dialog_view.h"
#include "skinui/style/vel_font_pool.h"
#include "skinui/window/vel_notify.h"
#include "tests/skinui/controls/control_test_util.h"

namespace hosttest {

using ctltest::Canvas;

// The four 10 x 8 sub-images of image 70: normal, hover, pressed, disabled.
const COLORREF kLooks[4] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(120, 120, 120)};
const COLORREF kPlain = RGB(0, 0, 255);   // style "hov" background
const COLORREF kHovered = RGB(0, 255, 0); // style "hov" background under the mouse

// Tooltips need the common controls; the resources are written once per test program.
inline void PrepareResources() {
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&icc);
    static ctltest::ResourceFolder folder(L"hostres");
    folder.Png(70, 40, 8, [](int x, int) { return kLooks[x / 10]; });
    folder.Activate("<png name='looks' src='70' subwidth='10'/>",
                    "<class name='hov' crbg='0000FF' crbghover='00FF00'/>");
}

struct Notice {
    WPARAM wParam;
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
    UINT itemId;
    std::string name; // NotifyClick only
};

// A top-level window that stands for the dialog: it keeps every WM_NOTIFY and every system
// command (without carrying them out, so that no move loop starts).
class OwnerWindow {
public:
    explicit OwnerWindow(DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN) {
        static const wchar_t* const kClass = L"VelHostTestOwner";
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = &OwnerWindow::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = kClass;
            registered = ::RegisterClassW(&wc) != 0;
        }
        m_hwnd = ::CreateWindowExW(0, kClass, L"", style, 0, 0, 400, 300, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        Notices().clear();
        Commands().clear();
    }
    ~OwnerWindow() {
        if (m_hwnd) ::DestroyWindow(m_hwnd);
    }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    static std::vector<Notice>& Notices() {
        static std::vector<Notice> notices;
        return notices;
    }
    static std::vector<WPARAM>& Commands() {
        static std::vector<WPARAM> commands;
        return commands;
    }
    static std::vector<Notice> WithCode(UINT code) {
        std::vector<Notice> found;
        for (const Notice& n : Notices())
            if (n.code == code) found.push_back(n);
        return found;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NOTIFY) {
            const auto* head = reinterpret_cast<const VelNotifyHeader*>(lParam);
            Notice n = {wParam, head->hwndFrom, head->idFrom, head->code, head->itemId, {}};
            if (head->code == velnotify::NotifyClick) {
                const char* name = reinterpret_cast<const VelNotifyClick*>(lParam)->elementName;
                n.name = name ? name : "(null)";
            }
            Notices().push_back(n);
            return 0;
        }
        if (msg == WM_SYSCOMMAND) {
            Commands().push_back(wParam);
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
};

inline LPARAM At(POINT p) {
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

inline POINT Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline void Move(HWND view, POINT p) {
    ::SendMessageW(view, WM_MOUSEMOVE, 0, At(p));
}
inline void Press(HWND view, POINT p) {
    ::SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
}
inline void Release(HWND view, POINT p) {
    ::SendMessageW(view, WM_LBUTTONUP, 0, At(p));
}
inline void Leave(HWND view) {
    ::SendMessageW(view, WM_MOUSELEAVE, 0, 0);
}

// The view's picture as WM_PRINT gives it.
inline void Print(HWND view, Canvas& canvas) {
    ::SendMessageW(view, WM_PRINT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
}

} // namespace hosttest
