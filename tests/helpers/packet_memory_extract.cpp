// Installs packet 1 of an installer the way the window does: the background load decodes it into
// memory, then the install step writes the files. For the benchmark and the loader's tests.
//   packet_memory_extract INSTALLER FOLDER [LOG]   exit 0 on success; prints the phases and peak
//                                                  memory; LOG: the install log's file (when the
//                                                  log key exists)
//   packet_memory_extract                    does nothing (Wine's start-up cost alone)
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "packet/packet_loader.h"
#include "sysutil/install_log.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 0;
    if (argc > 3) StartLog(argv[3]);
    const DWORD start = ::GetTickCount();
    CPacketLoader loader;
    if (!loader.LoadImageFile(argv[1]) || !loader.LocatePacketBlock()) return 3;
    if (!loader.LoadProductPacket()) return 4;
    const bool background = loader.BackgroundLoadStarted();
    const DWORD loaded = ::GetTickCount();
    const bool ok = loader.ExtractProductFiles(argv[2]);
    const DWORD written = ::GetTickCount();
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
    printf("background=%d start_ms=%lu total_ms=%lu peak_working_set=%lu peak_private=%lu\n",
           background ? 1 : 0, loaded - start, written - start,
           static_cast<unsigned long>(pmc.PeakWorkingSetSize),
           static_cast<unsigned long>(pmc.PeakPagefileUsage));
    if (argc > 3) StopLog();
    return ok ? 0 : 2;
}
