// desktop_keeper.exe: keeps a Wine prefix's desktop, and with it the desktop's shell, up for a whole
// test run. Wine closes a desktop that no program uses; the next program's first window then starts
// a new one, whose shell does not answer at once, and a link opened in that moment is opened by the
// program itself. A message-only window uses the desktop and is found by no window search. Ends by
// itself after an hour, so that a run cut short leaves nothing up for long; the end of a run stops
// the prefix's server and this with it.
#include <windows.h>

int wmain() {
    HWND window =
        ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window) return 3;
    ::SetTimer(window, 1, 60 * 60 * 1000, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER) break;
        ::DispatchMessageW(&message);
    }
    return 0;
}
