/*
 * Keeps one process-wide DPI and scales lengths by it. ReadDisplayDpi only measures: its answer
 * changes nothing until it is passed to SetVelDpi.
 */
#include "skinui/draw/vel_scale.h"

#include "platform/unique_handle.h"

namespace {
int g_dpi = kVelBaseDpi;
}

int VelDpi() {
    return g_dpi;
}

void SetVelDpi(int dpi) {
    g_dpi = dpi < 48 ? 48 : (dpi > 480 ? 480 : dpi);
}

int VelScale(int length) {
    if (g_dpi == kVelBaseDpi) return length;
    // The 64-bit product cannot overflow. Division truncates, so half is added away from zero: at
    // 144 DPI, 5 gives (720 + 48) / 96 = 8 and -5 gives -8.
    const long long product = static_cast<long long>(length) * g_dpi;
    const long long half = kVelBaseDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / kVelBaseDpi : (product - half) / kVelBaseDpi);
}

int ReadDisplayDpi(HWND window) {
    typedef UINT(WINAPI * GetDpiForWindowFn)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (window && getDpiForWindow) {
        if (UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    }
    platform::WindowDc screen(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : kVelBaseDpi;
}
