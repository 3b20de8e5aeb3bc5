// hold_file_open.exe <file> <ready marker> <release event name>
// Opens (or creates) the file without sharing, writes the ready marker, and keeps the file open until
// the named event is set, at most two minutes, so that a failed test leaves nothing running.
// Exit code 0 when released, 6 when the time ran out, others when a step failed.
#include <windows.h>

#include "platform/unique_handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    platform::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, argv[3]));
    if (!release) return 3;
    platform::FileHandle file(
        ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!file) return 4;
    if (!platform::FileHandle(::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)))
        return 5;
    return ::WaitForSingleObject(release.get(), 120000) == WAIT_OBJECT_0 ? 0 : 6;
}
