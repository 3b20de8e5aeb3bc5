/* The benchmark's reference: a frameless window of the installer window's size, centred, painted
   orange, as small as a Win32 program can be. Its time to the first frame is Wine's own. */
#include <windows.h>

static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(255, 140, 40));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    WNDCLASSW wc = {0};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"BenchPainted";
    RegisterClassW(&wc);
    int x = (GetSystemMetrics(SM_CXSCREEN) - 750) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - 500) / 2;
    HWND hwnd = CreateWindowExW(0, L"BenchPainted", L"painted", WS_POPUP | WS_VISIBLE, x, y, 750, 500, NULL, NULL,
                                instance, NULL);
    if (!hwnd) return 1;
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    (void)previous, (void)commandLine, (void)show;
    return 0;
}
