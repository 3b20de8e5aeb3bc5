// Drives the process-wide log as the installer does: log_global.exe <log path> <line count>.
// Writes the lines right before StopLog and exits at once, so that the caller can check that
// nothing accepted was lost.
// Exit code: 0 the log stayed off, 1 it ran, 10 a line was taken before StartLog, 11 after StopLog.
#include <windows.h>

#include <cstdlib>

#include "app/install_log.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    int count = _wtoi(argv[2]);
    if (WriteLog("before start") != 0) return 10;
    bool started = StartLog(argv[1]);
    for (int i = 0; i < count; ++i)
        WriteLog("global line %d", i);
    StopLog();
    if (WriteLog("after stop") != 0) return 11;
    return started ? 1 : 0;
}
