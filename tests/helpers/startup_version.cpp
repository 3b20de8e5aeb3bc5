// Reports the Windows version this process is shown, as its exit code: the low word of GetVersion
// (major version in the low byte, minor in the high byte). Copied under the installer's file name,
// it shows what a per-program version setting makes the installer see.
#include <windows.h>

int wmain() {
    return static_cast<int>(LOWORD(::GetVersion()));
}
