// Faults during a real silent install, each checked on disk and in the log: a disk too small for
// the product (a Wine drive mapped to a 1 MiB tmpfs, mounted by the test), refused before anything
// is written, and the same disk filling up under the extraction itself, a read-only
// file of the product in the target, a target folder that is a file, a drive that does not exist,
// target paths near and beyond 260 characters, and folder names in Chinese and with an emoji (a
// surrogate pair). No run reports success with a file missing or cut short; failures end with
// exit code 2 and a log line, and every run removes its temporary folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "packet/7z_extract_impl.h"
#include "packet/packet_loader.h"
#include "sysutil/install_log.h"
#include "tests/app/installer_run.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installrun;

namespace {

class InstallFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetLogOn(true); }
    static void TearDownTestSuite() { SetLogOn(false); }
    void SetUp() override {
        installtest::RemoveProductKeys();
        work_ = MakeScratchDir(L"faults");
        installer_ = work_ + L"SorbixSetup.exe";
        ASSERT_EQ(installtest::PackInstaller(installer_), 0);
        product_ = EnvDir("SHIP_BIN_DIR") + L"..\\sample\\product";
    }
    void TearDown() override { installtest::RemoveProductKeys(); }

    RunResult Install(const std::wstring& target, const std::wstring& installer = std::wstring()) {
        RunResult r =
            RunInstaller(installer.empty() ? installer_ : installer, L" /s /p " + Quote(target), work_);
        EXPECT_TRUE(r.started && !r.timedOut);
        EXPECT_FALSE(r.tempLeft);
        return r;
    }

    std::wstring work_, installer_, product_;
};

// A drive letter of this prefix mapped to a small tmpfs: the honest full disk.
class SmallDrive {
public:
    explicit SmallDrive(const std::wstring& mountDir) : m_dir(ToUnixPath(mountDir)) {
        while (!m_dir.empty() && m_dir.back() == '/')
            m_dir.pop_back();
        std::string prefix = std::getenv("NORVANE_WINEPREFIX") ? std::getenv("NORVANE_WINEPREFIX") : "";
        m_link = prefix + "/dosdevices/q:";
        m_mounted =
            RunUnixShell("mount -t tmpfs -o size=1m,nr_inodes=200 norvane-full '" + m_dir + "' && rm -f '" +
                         m_link + "' && ln -s '" + m_dir + "' '" + m_link + "'") == 0;
    }
    ~SmallDrive() { RunUnixShell("rm -f '" + m_link + "'; umount '" + m_dir + "'"); }
    bool mounted() const { return m_mounted; }

private:
    std::string m_dir, m_link;
    bool m_mounted = false;
};

TEST_F(InstallFaults, DiskFullDuringExtraction) {
    // 3 MiB that do not compress, for a 1 MiB drive.
    std::wstring big = work_ + L"big_product";
    std::wstring bigInstaller = work_ + L"BigSetup.exe";
    ASSERT_EQ(PackWithProduct(bigInstaller, big, "head -c 3145728 /dev/urandom > Tovra/res/big.bin"), 0);
    SmallDrive drive(MakeScratchDir(L"full_mount"));
    if (!drive.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";

    // The install measures the drive before it touches anything: refused, nothing written.
    RunResult r = Install(L"Q:\\target\\", bigInstaller);
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_NE(r.log.find("Install folder has not enough space"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("install begin"), std::string::npos) << r.log;
    for (const std::wstring& path : Tree(L"Q:\\target"))
        EXPECT_EQ(path.back(), L'\\') << platform::WideToUtf8(path);
    EXPECT_EQ(installtest::ReadString(HKEY_LOCAL_MACHINE, installtest::kProductKey, L"InstallRoot"),
              L"<no key>");

    CPacketLoader loader;
    ASSERT_TRUE(loader.LoadImageFile(bigInstaller));
    ASSERT_TRUE(loader.LocatePacketBlock());
    UINT32 size = 0;
    std::unique_ptr<FilePacketReader> packet = loader.GetPacketData(1, &size);
    ASSERT_TRUE(packet);

    // The same drive filling up under the to-disk extraction (the free space can go to others
    // between the check and the writes).
    ASSERT_TRUE(StartLog(work_ + L"direct.log"));
    C7zExtractImpl* disk = new C7zExtractImpl;
    EXPECT_EQ(disk->Extract(*packet, L"Q:\\target\\"), E_FAIL);
    disk->Release();
    StopLog();
    const std::string log = ReadFileBytes(work_ + L"direct.log");
    EXPECT_NE(log.find("Extract remove incomplete file:"), std::string::npos) << log;
    // Whatever is on the drive is whole: a file of the product with all its bytes, or absent.
    for (const std::wstring& path : Tree(L"Q:\\target")) {
        if (path.back() == L'\\') continue;
        EXPECT_EQ(ReadFileBytes(L"Q:\\target\\" + path), ReadFileBytes(big + L"\\" + path))
            << platform::WideToUtf8(path);
    }
    EXPECT_FALSE(FileExists(L"Q:\\target\\Tovra\\res\\big.bin"));

    // The window's path: packet 1 decoded into memory, then written out to the full drive.
    C7zExtractImpl* x = new C7zExtractImpl;
    ASSERT_EQ(x->Uncompress(*packet), S_OK);
    EXPECT_EQ(x->ExtractMemoryFiles(L"Q:\\memory\\"), E_FAIL);
    x->Release();
    for (const std::wstring& path : Tree(L"Q:\\memory")) {
        if (path.back() == L'\\') continue;
        EXPECT_EQ(ReadFileBytes(L"Q:\\memory\\" + path), ReadFileBytes(big + L"\\" + path))
            << platform::WideToUtf8(path);
    }
}

TEST_F(InstallFaults, ReadOnlyFileOfTheProductIsReplaced) {
    std::wstring target = work_ + L"target\\";
    std::wstring readme = target + L"Tovra\\readme.txt";
    ASSERT_EQ(::SHCreateDirectoryExW(nullptr, (target + L"Tovra").c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(WriteFileBytes(readme, "old read-only content"));
    ASSERT_TRUE(::SetFileAttributesW(readme.c_str(), FILE_ATTRIBUTE_READONLY));
    RunResult r = Install(target);
    EXPECT_EQ(r.exitCode, 0u);
    // The new content is in place: written over the file, or (where the attribute refuses the
    // write) into its place after the old file was renamed aside to go at the next restart.
    EXPECT_TRUE(NotWhole(product_, target).empty());
    bool aside = false;
    for (const std::wstring& path : Tree(target + L"Tovra"))
        aside = aside || path.compare(0, 13, L"readme.txt_d_") == 0;
    std::printf("[ outcome  ] read-only file: %s\n",
                aside ? "renamed aside, new file written" : "written over");
}

TEST_F(InstallFaults, TargetIsAFile) {
    std::wstring file = work_ + L"target.txt";
    ASSERT_TRUE(WriteFileBytes(file, "a file, not a folder"));
    RunResult r = Install(file + L"\\");
    EXPECT_EQ(r.exitCode, 2u);
    // The folder step sees that the path is no folder: the install stops before it touches anything.
    EXPECT_NE(r.log.find("CreateDeepDirectory error!"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("install begin"), std::string::npos) << r.log;
    EXPECT_EQ(ReadFileBytes(file), "a file, not a folder");
}

TEST_F(InstallFaults, MissingDrive) {
    ASSERT_FALSE(FileExists(L"R:\\"));
    RunResult r = Install(L"R:\\Programs\\");
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_NE(r.log.find("CreateDeepDirectory error!"), std::string::npos) << r.log;
}

// Whatever the outcome of a long path, it is never a success with files missing.
TEST_F(InstallFaults, PathsNearAndBeyond260Characters) {
    if (!LongRun()) GTEST_SKIP() << "long run only (NORVANE_LONG_TESTS=1)";
    const size_t deepest = std::wstring(L"Tovra\\res\\语言包\\简体中文.ini").size();
    struct Case {
        const char* name;
        size_t length; // of the install folder, trailing backslash included
        bool mustInstall;
    } cases[] = {
        {"deepest file at 259 characters", 259 - deepest, true},
        {"deepest file at 261 characters", 261 - deepest, false},
        {"folder beyond 260 characters", 270, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installtest::RemoveProductKeys();
        std::wstring base = MakeScratchDir(L"long");
        std::wstring target = base;
        while (target.size() + 1 < c.length)
            target += target.size() % 40 == 39 ? L'\\' : L'd';
        while (target.back() == L'\\')
            target.back() = L'e';
        target += L"\\";
        ASSERT_EQ(target.size(), c.length);
        RunResult r = Install(target);
        if (c.mustInstall) {
            EXPECT_EQ(r.exitCode, 0u);
        }
        if (r.exitCode == 0) {
            EXPECT_TRUE(NotWhole(product_, target).empty());
        } else {
            EXPECT_EQ(r.exitCode, 2u);
            EXPECT_NE(r.log.find("return:0"), std::string::npos) << r.log;
        }
        std::printf("[ outcome  ] %s: exit %lu\n", c.name, static_cast<unsigned long>(r.exitCode));
    }
}

TEST_F(InstallFaults, ChineseAndEmojiFolderNames) {
    std::wstring target = work_ + L"中文目录\\😀 表情\\";
    RunResult r = Install(target);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_TRUE(NotWhole(product_, target).empty());
    // config.exe got the folder and wrote it where the next install finds it.
    EXPECT_EQ(installtest::ReadString(HKEY_LOCAL_MACHINE, installtest::kProductKey, L"InstallRoot"),
              target + L"Tovra");
}

} // namespace
