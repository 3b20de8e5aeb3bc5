// sysutil_run_app.exe <program> [parameters]
// Starts the program with RunApp, hidden and without waiting; the exit code is RunApp's result.
#include <windows.h>

#include "sysutil/nfunction.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    return NFunction::RunApp(argv[1], argc > 2 ? argv[2] : L"", 0, 0) ? 1 : 0;
}
