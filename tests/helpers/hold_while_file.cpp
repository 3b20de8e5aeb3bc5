// hold_while_file.exe <file> [started marker]
// Stays running while the file exists (at most two minutes, so that a failed test leaves nothing
// behind) and ends at once when it does not: a post-install item that a test can hold open for one
// run and let through on the next. Writes the marker file first, when one is named. Exit code 0,
// or 6 when the time ran out.
#include <windows.h>

#include "platform/unique_handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    if (argc > 2)
        platform::FileHandle(::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (int i = 0; i < 1200; ++i) {
        if (::GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) return 0;
        ::Sleep(100);
    }
    return 6;
}
