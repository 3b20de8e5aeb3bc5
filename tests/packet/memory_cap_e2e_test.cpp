// The window's way of installing (packet 1 decoded in the background, then written) with a packet
// small enough for the background decode that decodes to more than the memory cap: the install
// step extracts from the file instead, with the process's memory far below what the decode would
// have taken.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <string>

#include "packet/memory_file.h"
#include "packet/packet_loader.h"
#include "sysutil/install_log.h"
#include "tests/app/installer_run.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

const int kFiles = 3;
const ULONGLONG kFileSize = 200ULL << 20; // 600 MiB in all, each file under the 500 MiB file limit

TEST(MemoryCap, APacketDecodingBeyondTheCapIsExtractedFromTheFile) {
    ASSERT_GT(kFiles * kFileSize, kMaxMemoryStoreSize);
    const std::wstring dir = MakeScratchDir(L"memcap");
    const std::string unixDir = ToUnixPath(dir);
    const std::string bin = ToUnixPath(EnvDir("SHIP_BIN_DIR"));
    // Sparse files of zeros: the source takes no disk, the packet a few hundred KiB.
    std::string make = "set -e; cd '" + unixDir + "'; mkdir -p p/Tovra; cd p;";
    for (int i = 0; i < kFiles; ++i)
        make += " truncate -s " + std::to_string(kFileSize) + " Tovra/zeros" + std::to_string(i) + ".bin;";
    make += " 7z a -t7z -m0=LZMA -mx=1 ../p.7z Tovra >/dev/null; cd ..; rm -rf p; '" + bin +
            "mkinstaller' --stub '" + bin + "setup.exe' --out Setup.exe '" + bin +
            "../sample/packet0' p.7z >/dev/null";
    ASSERT_EQ(RunUnixShell(make), 0);

    installrun::SetLogOn(true);
    ASSERT_TRUE(StartLog(dir + L"log.txt"));
    CPacketLoader loader;
    ASSERT_TRUE(loader.LoadImageFile(dir + L"Setup.exe"));
    ASSERT_TRUE(loader.LocatePacketBlock());
    ASSERT_LE(loader.FileSize(), 31457280u) << "small enough for the background decode";
    EXPECT_TRUE(loader.LoadProductPacket());
    EXPECT_TRUE(loader.BackgroundLoadStarted());
    const std::wstring out = dir + L"out\\";
    EXPECT_TRUE(loader.ExtractProductFiles(out));
    StopLog();
    installrun::SetLogOn(false);

    const std::string log = ReadFileBytes(dir + L"log.txt");
    EXPECT_NE(log.find("above the memory cap"), std::string::npos) << log;
    EXPECT_NE(log.find("LoadThreadFunc fail"), std::string::npos) << log;
    EXPECT_NE(log.find("ExtractPacket return:1"), std::string::npos) << log;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ASSERT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)));
    EXPECT_LT(counters.PeakPagefileUsage, 256u << 20) << "the product was held in memory after all";

    // Every file whole: its full size, nothing but zeros.
    std::string check = "set -e; cd '" + ToUnixPath(out) + "Tovra';";
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "zeros" + std::to_string(i) + ".bin";
        check += " test $(stat -c %s " + name + ") = " + std::to_string(kFileSize) +
                 "; test $(tr -d '\\000' < " + name + " | wc -c) = 0;";
    }
    EXPECT_EQ(RunUnixShell(check), 0);
    RunUnixShell("rm -rf '" + unixDir + "'");
}

} // namespace
