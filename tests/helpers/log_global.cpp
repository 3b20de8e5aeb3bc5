// Drives the process-wide log as the installer does:
// log_global.exe <log path> <line count> [HKCU key that stands in for HKEY_LOCAL_MACHINE]
// Writes the lines right before StopLog and exits at once, so that the caller can check that
// nothing accepted was lost. With the third argument the process sees that key as its whole
// HKEY_LOCAL_MACHINE, so that a test decides whether the machine marker exists without touching
// the one shared by every test running at the same time.
// Exit code: 0 the log stayed off, 1 it ran, 10 a line was taken before StartLog, 11 after StopLog,
// 12 the stand-in key could not be put in place.
#include <windows.h>

#include <cstdlib>

#include "sysutil/install_log.h"
#include "platform/unique_handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    int count = _wtoi(argv[2]);
    if (argc == 4) {
        platform::RegKey standIn;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, argv[3], 0, KEY_ALL_ACCESS, standIn.put()) != ERROR_SUCCESS ||
            ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, standIn.get()) != ERROR_SUCCESS)
            return 12;
    }
    if (WriteLog("before start") != 0) return 10;
    bool started = StartLog(argv[1]);
    for (int i = 0; i < count; ++i)
        WriteLog("global line %d", i);
    StopLog();
    if (WriteLog("after stop") != 0) return 11;
    return started ? 1 : 0;
}
