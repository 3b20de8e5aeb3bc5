// A silent installer terminated at several points (while it extracts packet 0 at start-up, while it
// writes the product, while a post-install item runs), then run again with the same temporary
// folder: the second run installs the whole product with exit code 0; the killed run's temporary
// folder and the instance guard it held do not stand in its way.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "tests/app/installer_run.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installrun;

namespace {

ULONGLONG FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

const ULONGLONG kZerosSize = 64ULL << 20;

// The largest file in folder: the product's files are written under a temporary name first, so
// the one being written is found by its size, whatever its name.
ULONGLONG LargestWrittenSize(const std::wstring& folder) {
    ULONGLONG largest = 0;
    for (const std::wstring& name : Tree(folder)) {
        ULONGLONG size = FileSize(folder + name);
        if (size > largest) largest = size;
    }
    return largest;
}

class KilledInstaller : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_work = new std::wstring(MakeScratchDir(L"killed"));
        s_product = new std::wstring(*s_work + L"product");
        s_installer = new std::wstring(*s_work + L"SorbixSetup.exe");
        // A product that takes a while to write (64 MiB of zeros pack small), and a post-install
        // item that stays running while the hold file exists.
        std::string bin = ToUnixPath(EnvDir("TEST_BIN_DIR"));
        ASSERT_EQ(PackWithProduct(*s_installer, *s_product,
                                  "head -c " + std::to_string(kZerosSize) +
                                      " /dev/zero > Tovra/res/zeros.bin; cp '" + bin +
                                      "hold_while_file.exe' Tovra/hold.exe"),
                  0);
        // The same installer with the holding item first in setup.xml.
        std::wstring packet0 = *s_work + L"packet0";
        std::string xml = installtest::SampleSetupXml(
            "", "<item path=\"Tovra\\hold.exe\" param=\"" + platform::WideToUtf8(HoldFile()) + " " +
                    platform::WideToUtf8(HoldStarted()) + "\" wait=\"-1\" show=\"0\"/>\n      ");
        ASSERT_TRUE(installtest::MakePacket0(packet0, xml));
        std::string dest = ToUnixPath(*s_work);
        ASSERT_EQ(RunUnixShell("'" + ToUnixPath(EnvDir("SHIP_BIN_DIR")) + "mkinstaller' --stub '" +
                               ToUnixPath(EnvDir("SHIP_BIN_DIR")) + "setup.exe' --out '" + dest +
                               "HoldSetup.exe' '" + ToUnixPath(packet0) + "' '" + ToUnixPath(*s_product) +
                               "' >/dev/null"),
                  0);
        SetLogOn(true);
    }
    static void TearDownTestSuite() {
        SetLogOn(false);
        delete s_work;
        delete s_product;
        delete s_installer;
    }
    void SetUp() override { installtest::RemoveProductKeys(); }
    void TearDown() override {
        ::DeleteFileW(HoldFile().c_str());
        installtest::RemoveProductKeys();
    }
    static std::wstring HoldFile() { return EnvDir("TEST_WORK_DIR") + L"killed_hold"; }

public:
    // Written by the item when it starts.
    static std::wstring HoldStarted() { return EnvDir("TEST_WORK_DIR") + L"killed_hold_started"; }

protected:
    static std::wstring* s_work;
    static std::wstring* s_product;
    static std::wstring* s_installer;
};
std::wstring* KilledInstaller::s_work = nullptr;
std::wstring* KilledInstaller::s_product = nullptr;
std::wstring* KilledInstaller::s_installer = nullptr;

struct KillCase {
    const char* name;
    bool longRunOnly;
    bool holdItem; // the installer whose first post-install item holds
    // True once the run has reached the point where it is to be killed.
    std::function<bool(const std::wstring& temp, const std::wstring& target)> reached;
    // What the killed run left shows it was killed there.
    std::function<bool(const std::wstring& target)> killedThere;
};

TEST_F(KilledInstaller, SecondRunInstallsTheWholeProduct) {
    const KillCase cases[] = {
        {"while packet 0 is extracted at start-up", true, false,
         [](const std::wstring& temp, const std::wstring&) { return !FolderIsEmpty(temp + L"\\quillo"); },
         [](const std::wstring& target) { return !FileExists(target + L"Tovra\\config.exe"); }},
        {"while the product is written", false, false,
         [](const std::wstring&, const std::wstring& target) {
             return LargestWrittenSize(target + L"Tovra\\res\\") > (8u << 20);
         },
         [](const std::wstring& target) { return FileSize(target + L"Tovra\\res\\zeros.bin") < kZerosSize; }},
        {"while a post-install item runs", true, true,
         [](const std::wstring&, const std::wstring&) { return FileExists(KilledInstaller::HoldStarted()); },
         [](const std::wstring& target) { return FileExists(target + L"Tovra\\config.exe"); }},
    };
    for (const KillCase& c : cases) {
        if (c.longRunOnly && !LongRun()) continue;
        SCOPED_TRACE(c.name);
        installtest::RemoveProductKeys();
        std::wstring dir = MakeScratchDir(L"killed_run");
        std::wstring target = dir + L"target\\";
        std::wstring temp = dir + L"temp";
        ASSERT_TRUE(::CreateDirectoryW(temp.c_str(), nullptr));
        std::wstring installer = c.holdItem ? *s_work + L"HoldSetup.exe" : *s_installer;
        ::DeleteFileW(HoldStarted().c_str());
        if (c.holdItem) {
            ASSERT_TRUE(WriteFileBytes(HoldFile(), "hold"));
        }
        ClearLog();

        platform::KernelHandle first(StartInstaller(installer, L" /s /p " + Quote(target), dir, temp));
        ASSERT_TRUE(first);
        bool reached = false;
        for (int i = 0; i < 6000 && !reached; ++i) {
            reached = c.reached(temp, target);
            if (!reached && ::WaitForSingleObject(first.get(), 20) == WAIT_OBJECT_0) break;
        }
        ASSERT_TRUE(reached) << "the run ended or never got there";
        ASSERT_TRUE(::TerminateProcess(first.get(), 9));
        ::WaitForSingleObject(first.get(), 30000);
        if (!c.killedThere(target)) {
            ADD_FAILURE() << "not killed where intended; the target holds:";
            for (const std::wstring& path : Tree(target))
                std::printf("  %s\n", platform::WideToUtf8(path).c_str());
        }
        // The item it started is its own process: it goes when the hold file does.
        ::DeleteFileW(HoldFile().c_str());

        RunResult second = RunInstaller(installer, L" /s /p " + Quote(target), dir, 300000, temp);
        EXPECT_TRUE(second.started && !second.timedOut);
        EXPECT_EQ(second.exitCode, 0u) << second.log;
        EXPECT_FALSE(second.tempLeft);
        std::vector<std::wstring> bad = NotWhole(*s_product, target);
        EXPECT_TRUE(bad.empty()) << (bad.empty() ? std::string() : platform::WideToUtf8(bad.front()));
        EXPECT_EQ(second.log.find("One instance is running"), std::string::npos);
        // Nothing of this run is left to hold the disk.
        RunUnixShell("rm -rf '" + ToUnixPath(target) + "'");
    }
}

} // namespace
