// scroll_counter.exe <event name> <left> <top>
// A window of another process: a 100 x 100 topmost popup at left, top that counts the WM_VSCROLL
// messages it receives. Sets "<name>.started" once shown and ends when the event <name> is set (at
// most two minutes). Exit code: the count (0 to 99); 100 bad arguments; 101 events not opened; 102 no
// window; 103 the wait ran out.
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/unique_handle.h"
#include "platform/window.h"

namespace {

class CountingWindow : public platform::Window {
public:
    int scrolls = 0;

protected:
    LRESULT ProcessWindowMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
        handled = message == WM_VSCROLL;
        if (handled) ++scrolls;
        return 0;
    }
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 100;
    const std::wstring name = argv[1];
    const int left = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    const int top = static_cast<int>(std::wcstol(argv[3], nullptr, 10));
    platform::KernelHandle release(::OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
    platform::KernelHandle started(::OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L".started").c_str()));
    if (!release || !started) return 101;
    CountingWindow window;
    const RECT rect = {left, top, left + 100, top + 100};
    if (!window.Create(L"NorvaneScrollCounter", nullptr, L"scroll counter", WS_POPUP | WS_VISIBLE,
                       WS_EX_TOPMOST | WS_EX_TOOLWINDOW, rect))
        return 102;
    ::SetEvent(started.get());
    const DWORD start = ::GetTickCount();
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= 120000) return 103;
        HANDLE wait = release.get();
        if (::MsgWaitForMultipleObjects(1, &wait, FALSE, 120000 - elapsed, QS_ALLINPUT) == WAIT_OBJECT_0)
            break;
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&m);
    }
    const int scrolls = window.scrolls < 99 ? window.scrolls : 99;
    window.DestroyWindow();
    return scrolls;
}
