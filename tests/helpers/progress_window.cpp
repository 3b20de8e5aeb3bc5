// progress_window.exe <event name>
// A window of another process with the installer window's title: shows it, sets "<name>.started",
// and keeps it until the event <name> is set (at most two minutes, so that a failed test leaves
// nothing running). Exit code: 0 released; 2 bad arguments; 3 no window; 4 events not opened; 6 the
// wait ran out.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"
#include "platform/window.h"
#include "sysutil/install_progress.h"

namespace {

class TitleWindow : public platform::Window {
protected:
    LRESULT ProcessWindowMessage(UINT, WPARAM, LPARAM, bool& handled) override {
        handled = false;
        return 0;
    }
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const std::wstring name = argv[1];
    platform::KernelHandle release(::OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
    platform::KernelHandle started(::OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L".started").c_str()));
    if (!release || !started) return 4;
    TitleWindow window;
    const RECT rect = {0, 0, 10, 10};
    if (!window.Create(L"NorvaneProgressWindowHelper", nullptr, kInstallWindowTitle, WS_OVERLAPPED, 0, rect))
        return 3;
    ::SetEvent(started.get());
    const DWORD start = ::GetTickCount();
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= 120000) return 6;
        HANDLE wait = release.get();
        if (::MsgWaitForMultipleObjects(1, &wait, FALSE, 120000 - elapsed, QS_ALLINPUT) == WAIT_OBJECT_0)
            break;
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&m);
    }
    window.DestroyWindow();
    return 0;
}
