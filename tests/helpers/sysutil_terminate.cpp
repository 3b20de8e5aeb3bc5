// sysutil_terminate.exe <name>
// Calls TerminateProductProcess with the name (as 8-bit text). Exit code 5 when it returned true,
// 6 when false: a process that ended itself by mistake exits with 0 instead.
#include <windows.h>

#include "platform/string_util.h"
#include "sysutil/nfunction.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    return NFunction::TerminateProductProcess(platform::WideToAnsi(argv[1]).c_str()) ? 5 : 6;
}
