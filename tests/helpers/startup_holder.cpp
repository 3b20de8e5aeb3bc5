// Stands in for a running installer: holds the instance mutex and mapping the way the installer
// does, with a mark of its own in the mapping's 4 bytes, until told to quit. Then reports whether a
// second installer disturbed it.
//   startup_holder.exe READY_EVENT QUIT_EVENT
// Exit code: 0 undisturbed; 1 bad arguments; 2 mapping not created or already there; 3 no view;
// 4 events not opened; 5 never told to quit; 6 the mark was changed; 7 the mutex was taken away.
#include <windows.h>

#include "platform/unique_handle.h"

namespace {

const DWORD kMark = 0x5A0C1D17;

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 1;
    platform::KernelHandle mutex(::CreateMutexW(nullptr, TRUE, L"Sorbix_Install_Mutex"));
    platform::KernelHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4,
                                                        L"{3CB2CCD0-924A-4488-8812-0F6D5C51BB9A}"));
    if (!mapping || ::GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    platform::MappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 4));
    if (!view) return 3;
    volatile DWORD* cell = static_cast<volatile DWORD*>(view.get());
    *cell = kMark;
    platform::KernelHandle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]));
    platform::KernelHandle quit(::OpenEventW(SYNCHRONIZE, FALSE, argv[2]));
    if (!ready || !quit) return 4;
    ::SetEvent(ready.get());
    if (::WaitForSingleObject(quit.get(), 300000) != WAIT_OBJECT_0) return 5;
    if (*cell != kMark) return 6;
    // Only the owner can release a mutex.
    if (!mutex || !::ReleaseMutex(mutex.get())) return 7;
    return 0;
}
