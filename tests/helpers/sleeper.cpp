// sleeper.exe <milliseconds> [marker file]
// Sleeps, then writes the marker file (when named) with the show state it was started with:
// "show=<wShowWindow>", or "show=none" when the starter gave none. Exits with 7, so that a test can
// tell a natural end from a terminated one.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/unique_handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    ::Sleep(static_cast<DWORD>(_wtoi(argv[1])));
    if (argc < 3) return 7;

    char text[32];
    if (startup.dwFlags & STARTF_USESHOWWINDOW)
        snprintf(text, sizeof(text), "show=%u", static_cast<unsigned>(startup.wShowWindow));
    else
        snprintf(text, sizeof(text), "show=none");
    platform::FileHandle file(::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), text, static_cast<DWORD>(strlen(text)), &written, nullptr))
        return 3;
    return 7;
}
