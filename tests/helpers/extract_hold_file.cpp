// extract_hold_file.exe <file> <none|delete> <ready marker> <release event name>
// Keeps an existing file open as another process would: with no sharing at all (it can be neither
// opened nor renamed) or sharing only deletion (it can be renamed but not opened). Writes the ready
// marker once the file is held, then waits for the event, at most two minutes.
#include <windows.h>

#include <cwchar>

#include "platform/unique_handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    DWORD share = std::wcscmp(argv[2], L"delete") == 0 ? FILE_SHARE_DELETE : 0;
    platform::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, argv[4]));
    if (!release) return 3;
    platform::FileHandle file(
        ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return 4;
    if (!platform::FileHandle(::CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)))
        return 5;
    return ::WaitForSingleObject(release.get(), 120000) == WAIT_OBJECT_0 ? 0 : 6;
}
