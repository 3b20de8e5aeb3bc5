// An upgrade stopped half-way by a kill, then run again: killed while the old version's uninstaller
// runs (held there by the sample's hold file), the user's seven account values come back on the
// next run; killed while the product is written over an installed copy, every file is its old or
// its new content, never cut short, and the next run finishes the job.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "engine/saved_account.h"
#include "tests/app/installer_run.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installrun;

namespace {

bool KeyExists(HKEY root, const wchar_t* path) {
    platform::RegKey key;
    return ::RegOpenKeyExW(root, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

ULONGLONG FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The extraction's temporary names ("~nx" and a number) found under folder.
std::vector<std::wstring> TemporaryFiles(const std::wstring& folder) {
    std::vector<std::wstring> found;
    for (const std::wstring& path : Tree(folder)) {
        size_t slash = path.rfind(L'\\', path.size() - 2);
        std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        if (name.compare(0, 3, L"~nx") == 0) found.push_back(path);
    }
    return found;
}

// Sets an environment variable of this process (inherited by the installer and its children)
// for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const wchar_t* name, const std::wstring& value) : m_name(name) {
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedEnv() { ::SetEnvironmentVariableW(m_name, nullptr); }

private:
    const wchar_t* m_name;
};

class InterruptedUpgrade : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetLogOn(true); }
    static void TearDownTestSuite() { SetLogOn(false); }
    void SetUp() override {
        installtest::RemoveProductKeys();
        RemoveAccountBackup();
    }
    void TearDown() override {
        installtest::RemoveProductKeys();
        RemoveAccountBackup();
    }
};

// Waits up to timeoutMs for the condition.
template <typename Condition> bool WaitFor(Condition condition, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
        if (condition()) return true;
        ::Sleep(100);
    }
    return condition();
}

TEST_F(InterruptedUpgrade, KilledInTheOldUninstallerTheNextRunRestoresTheAccount) {
    const std::wstring work = MakeScratchDir(L"upgrade_account");
    const std::wstring installer = work + L"SorbixSetup.exe";
    ASSERT_EQ(installtest::PackInstaller(installer), 0);
    const std::wstring target = work + L"target\\";
    const std::wstring args = L" /s /O /p " + Quote(target);
    ScopedEnv hold(L"TOVRA_HOLD_DIR", work);
    ScopedEnv records(L"TOVRA_CMDLINES", work + L"cmdlines.txt");

    // The old version, installed, and a signed-in user.
    RunResult first = RunInstaller(installer, args, work);
    ASSERT_EQ(first.exitCode, 0u) << first.log;
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, installtest::kUninstallKey));
    const std::wstring values[SavedAccount::kCount] = {
        L"someone@example.com", L"token-5f3c", L"2", L"D:\\同步盘", L"10086", L"用户 Name", L"qr",
    };
    for (int i = 0; i < SavedAccount::kCount; ++i)
        ASSERT_TRUE(installtest::WriteString(HKEY_CURRENT_USER, installtest::kProductKey,
                                             SavedAccount::kNames[i], values[i]));

    // The upgrade, held in the old uninstaller, is killed there.
    ASSERT_TRUE(WriteFileBytes(work + L"uninst.exe.hold", "hold"));
    std::wstring temp = MakeScratchDir(L"upgrade_account_temp");
    temp.pop_back();
    platform::KernelHandle killed(StartInstaller(installer, args, work, temp));
    ASSERT_TRUE(killed);
    const bool held = WaitFor(
        [&] { return ReadFileBytes(work + L"cmdlines.txt").find("uninst.exe|") != std::string::npos; },
        300000);
    ASSERT_TRUE(held) << "the old uninstaller never started";
    // The backup is on disk before the uninstaller runs.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kAccountBackupKey));
    ASSERT_TRUE(::TerminateProcess(killed.get(), 9));
    ::WaitForSingleObject(killed.get(), 30000);

    // The orphaned uninstaller goes on and clears the values: without the backup they are lost.
    ::DeleteFileW((work + L"uninst.exe.hold").c_str());
    const bool cleared = WaitFor(
        [] {
            for (const wchar_t* name : SavedAccount::kNames)
                if (installtest::ReadString(HKEY_CURRENT_USER, installtest::kProductKey, name) != L"<absent>")
                    return false;
            return true;
        },
        120000);
    ASSERT_TRUE(cleared) << "the uninstaller did not clear the account values";

    RunResult next = RunInstaller(installer, args, work, 300000, temp);
    EXPECT_TRUE(next.started && !next.timedOut);
    EXPECT_EQ(next.exitCode, 0u) << next.log;
    EXPECT_NE(next.log.find("Restore saved account values"), std::string::npos) << next.log;
    for (int i = 0; i < SavedAccount::kCount; ++i) {
        EXPECT_EQ(
            installtest::ReadString(HKEY_CURRENT_USER, installtest::kProductKey, SavedAccount::kNames[i]),
            values[i])
            << platform::WideToUtf8(SavedAccount::kNames[i]);
    }
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kAccountBackupKey));
    std::vector<std::wstring> bad = NotWhole(EnvDir("SHIP_BIN_DIR") + L"..\\sample\\product", target);
    EXPECT_TRUE(bad.empty()) << (bad.empty() ? std::string() : platform::WideToUtf8(bad.front()));
}

TEST_F(InterruptedUpgrade, KilledWhileWritingOverAnInstalledCopyEveryFileIsOldOrNew) {
    const std::wstring work = MakeScratchDir(L"upgrade_files");
    const std::wstring product = work + L"product";
    const std::wstring installer = work + L"SorbixSetup.exe";
    // A large file that takes a while to write (zeros pack small).
    const ULONGLONG bigSize = 64ULL << 20;
    ASSERT_EQ(PackWithProduct(installer, product,
                              "head -c " + std::to_string(bigSize) + " /dev/zero > Tovra/res/zeros.bin"),
              0);
    // The installed copy: the same files, each with other content (the large one of another size).
    const std::wstring old = work + L"old";
    const std::wstring target = work + L"target\\";
    ASSERT_EQ(RunUnixShell("set -e; cp -r '" + ToUnixPath(product) + "' '" + ToUnixPath(old) + "'; cd '" +
                           ToUnixPath(old) +
                           "'; find . -type f -exec sh -c 'printf \" old\" >> \"$1\"' _ {} \\;; "
                           "cp -r '" +
                           ToUnixPath(old) + "' '" + ToUnixPath(target) + "'"),
              0);
    const std::wstring big = target + L"Tovra\\res\\zeros.bin";
    const ULONGLONG oldBigSize = bigSize + 4;
    ASSERT_EQ(FileSize(big), oldBigSize);

    std::wstring temp = MakeScratchDir(L"upgrade_files_temp");
    temp.pop_back();
    const std::wstring args = L" /s /O /p " + Quote(target);
    platform::KernelHandle killed(StartInstaller(installer, args, work, temp));
    ASSERT_TRUE(killed);
    // Killed once the large file is well under way: written in place it would be cut short now.
    bool reached = false;
    for (int i = 0; i < 6000 && !reached; ++i) {
        if (FileSize(big) != oldBigSize) reached = true;
        for (const std::wstring& path : TemporaryFiles(target))
            reached = reached || FileSize(target + path) > (8u << 20);
        if (!reached && ::WaitForSingleObject(killed.get(), 20) == WAIT_OBJECT_0) break;
    }
    ASSERT_TRUE(reached) << "the run ended or never wrote the large file";
    ASSERT_TRUE(::TerminateProcess(killed.get(), 9));
    ::WaitForSingleObject(killed.get(), 30000);

    int newer = 0;
    for (const std::wstring& path : Tree(product)) {
        if (path.back() == L'\\') continue;
        SCOPED_TRACE(platform::WideToUtf8(path));
        const std::string now = ReadFileBytes(target + path);
        const bool isOld = now == ReadFileBytes(old + L"\\" + path);
        const bool isNew = now == ReadFileBytes(product + L"\\" + path);
        EXPECT_TRUE(isOld || isNew) << "neither old nor new, " << now.size() << " bytes";
        newer += isNew ? 1 : 0;
    }
    // Killed inside the large file: it is still the old one.
    EXPECT_EQ(FileSize(big), oldBigSize);
    std::printf("[ killed   ] %d files already new\n", newer);

    RunResult next = RunInstaller(installer, args, work, 300000, temp);
    EXPECT_TRUE(next.started && !next.timedOut);
    EXPECT_EQ(next.exitCode, 0u) << next.log;
    std::vector<std::wstring> bad = NotWhole(product, target);
    EXPECT_TRUE(bad.empty()) << (bad.empty() ? std::string() : platform::WideToUtf8(bad.front()));
    // The next run writes and renames the same temporary names: nothing of the killed run stays.
    std::vector<std::wstring> left = TemporaryFiles(target);
    EXPECT_TRUE(left.empty()) << (left.empty() ? std::string() : platform::WideToUtf8(left.front()));
    RunUnixShell("rm -rf '" + ToUnixPath(work) + "'");
}

} // namespace
