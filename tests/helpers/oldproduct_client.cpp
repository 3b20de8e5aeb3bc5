// Stands in for the running client: a top-level window of class "UIFoundation" titled
// "Norvane_Vantor_Mainwnd". With the argument "ignore" it refuses WM_CLOSE, so that only
// termination ends it. Copied under the client's image names by the tests.
#include <windows.h>

#include <cwchar>

namespace {

bool g_ignoreClose = false;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (g_ignoreClose) return 0;
        ::DestroyWindow(hwnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(7);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    g_ignoreClose = argc > 1 && std::wcscmp(argv[1], L"ignore") == 0;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"UIFoundation";
    if (!::RegisterClassW(&wc)) return 10;
    HWND hwnd = ::CreateWindowExW(0, L"UIFoundation", L"Norvane_Vantor_Mainwnd", WS_OVERLAPPEDWINDOW, 0, 0,
                                  100, 100, nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd) return 11;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
