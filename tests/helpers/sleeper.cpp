// sleeper.exe <milliseconds | event:<name>> [marker file]
// Sleeps, or with "event:<name>" sets the event "<name>.started" and waits until the event <name> is
// set (at most two minutes, so that a failed test leaves nothing running), then writes the marker
// file (when named) with the show state it was started with: "show=<wShowWindow>", or "show=none"
// when the starter gave none. The marker appears whole, under its name only once written. Exits
// with 7, so that a test can tell a natural end from a terminated one; 6 when the wait ran out.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/unique_handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    if (wcsncmp(argv[1], L"event:", 6) == 0) {
        const std::wstring name = argv[1] + 6;
        platform::KernelHandle release(::OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
        platform::KernelHandle started(::OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L".started").c_str()));
        if (!release || !started) return 4;
        ::SetEvent(started.get());
        if (::WaitForSingleObject(release.get(), 120000) != WAIT_OBJECT_0) return 6;
    } else {
        ::Sleep(static_cast<DWORD>(_wtoi(argv[1])));
    }
    if (argc < 3) return 7;

    char text[32];
    if (startup.dwFlags & STARTF_USESHOWWINDOW)
        snprintf(text, sizeof(text), "show=%u", static_cast<unsigned>(startup.wShowWindow));
    else
        snprintf(text, sizeof(text), "show=none");
    const std::wstring partial = std::wstring(argv[2]) + L".part";
    {
        platform::FileHandle file(
            ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (!file || !::WriteFile(file.get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr))
            return 3;
    }
    if (!::MoveFileExW(partial.c_str(), argv[2], MOVEFILE_REPLACE_EXISTING)) return 3;
    return 7;
}
