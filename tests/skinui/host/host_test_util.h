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

// The dialog that owns the view.
using OwnerWindow = skintest::NotifyRecorder;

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
