// Pauses or resumes the install log of another process: log_permit.exe <pid> set|reset.
// Opens the permit event with no more than the right to set and reset it, as any user may.
// Exit code: 0 done, 1 bad arguments, 2 event not opened, 3 set/reset failed.
#include <windows.h>

#include <cwchar>
#include <cstdlib>

#include "sysutil/install_log.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 1;
    DWORD pid = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    bool set = std::wcscmp(argv[2], L"set") == 0;
    if (!set && std::wcscmp(argv[2], L"reset") != 0) return 1;
    HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, LogWriter::PermitEventName(pid).c_str());
    if (!event) return 2;
    BOOL ok = set ? ::SetEvent(event) : ::ResetEvent(event);
    ::CloseHandle(event);
    return ok ? 0 : 3;
}
