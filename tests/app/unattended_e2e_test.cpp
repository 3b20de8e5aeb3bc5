// Unattended installs of a packed installer, run as real processes the way a deployment tool runs
// them: the log goes to the file /Log names, without the marker key, and ends with the exit code;
// product files in use make the run end with the code /RestartExitCode asks for (0 without it), and
// after a restart the new files are in place. The sample config.exe writes the product's keys: each
// run starts from a machine without them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/app/installer_run.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/log_messages.h"
#include "tests/support/file_holder.h"

using namespace testsupport;

namespace {

size_t Count(const std::vector<std::string>& messages, const std::string& text) {
    size_t n = 0;
    for (const auto& m : messages)
        if (m.find(text) != std::string::npos) ++n;
    return n;
}

// What Windows does at a restart to the files waiting for it: Wine's own restart runs the list.
bool SimulateRestart() {
    ProcessResult r = RunProcess(L"wineboot.exe -r", 300000);
    return r.started && !r.timedOut;
}

class UnattendedInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_installer = new std::wstring(MakeScratchDir(L"unattended") + L"SorbixSetup.exe");
        ASSERT_EQ(installtest::PackInstaller(*s_installer), 0);
    }
    static void TearDownTestSuite() {
        delete s_installer;
        s_installer = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(s_installer, nullptr);
        installtest::RemoveProductKeys();
        installrun::SetLogOn(false);
    }
    void TearDown() override { installtest::RemoveProductKeys(); }

    // clean: from a machine without the product's keys; otherwise over the version installed.
    static installrun::RunResult Install(std::wstring target, const std::wstring& args, bool clean = true) {
        if (clean) installtest::RemoveProductKeys();
        // A quoted folder must not end with a backslash: the quote would become part of it.
        if (!target.empty() && target.back() == L'\\') target.pop_back();
        return installrun::RunInstaller(*s_installer, L" /s /O /p " + Quote(target) + L" " + args,
                                        MakeScratchDir(L"unattended_cwd"));
    }

    static std::wstring* s_installer;
};

std::wstring* UnattendedInstall::s_installer = nullptr;

// Without the marker key the log goes nowhere, unless /Log names a file: then there, its folder
// made, and its last line is the exit code. Nothing in use: the restart code is not used. The
// account settings kept across an upgrade stay out of the log (it often lies in a shared folder).
TEST_F(UnattendedInstall, LogGoesToTheNamedFileWithoutTheMarker) {
    const std::wstring folder = L"C:\\Deploy Logs\\";
    const std::wstring log = folder + L"setup.log";
    RunUnixShell("rm -rf '" + ToUnixPath(EnvDir("NORVANE_WINEPREFIX")) + "drive_c/Deploy Logs'");
    ASSERT_FALSE(FileExists(folder));
    std::wstring target = MakeScratchDir(L"unattended_log");
    installrun::RunResult r = Install(target, L"/RestartExitCode=3010 /Log=\"" + log + L"\"");
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_TRUE(FileExists(target + L"Tovra\\config.exe"));
    EXPECT_TRUE(r.log.empty()) << "the marker's log was written too";
    std::vector<std::string> messages = LogMessages(log);
    ASSERT_FALSE(messages.empty()) << "no log at " << platform::WideToUtf8(log);
    EXPECT_EQ(Count(messages, "install end, return:1"), 1u);
    EXPECT_EQ(Count(messages, "waits for the restart"), 0u);
    EXPECT_EQ(messages.back(), "exit code:0");
    // A second run, over the first, appends: the log keeps every run, each ending with its code.
    const std::string secret = "s3cr3t-5f3cde84";
    ASSERT_TRUE(installtest::WriteString(HKEY_CURRENT_USER, installtest::kProductKey,
                                         L"{5f3cde84-0629-43e4-8ec2-98524cf82edf}",
                                         platform::Utf8ToWide(secret)));
    ASSERT_TRUE(installtest::WriteString(HKEY_CURRENT_USER, installtest::kProductKey, L"BindEmail",
                                         platform::Utf8ToWide(secret + "@example.org")));
    r = Install(target, L"/Log=\"" + log + L"\"", false);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    messages = LogMessages(log);
    EXPECT_EQ(Count(messages, "Uninstall Finish"), 1u) << "the second run did not go over the first";
    EXPECT_EQ(installtest::ReadString(HKEY_CURRENT_USER, installtest::kProductKey,
                                      L"{5f3cde84-0629-43e4-8ec2-98524cf82edf}"),
              platform::Utf8ToWide(secret));
    EXPECT_EQ(ReadFileBytes(log).find(secret), std::string::npos);
    EXPECT_EQ(Count(messages, "exit code:"), 2u);
    EXPECT_EQ(messages.back(), "exit code:0");
}

// A log file that cannot be written does not stop the install; the exit code says so.
TEST_F(UnattendedInstall, LogThatCannotBeWrittenIsReportedByExitCode) {
    std::wstring work = MakeScratchDir(L"unattended_nolog");
    ASSERT_TRUE(WriteFileBytes(work + L"blocker", "a file where the log's folder should be"));
    std::wstring target = work + L"target\\";
    installrun::RunResult r = Install(target, L"/Log=\"" + work + L"blocker\\setup.log\"");
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 6u);
    EXPECT_TRUE(FileExists(target + L"Tovra\\config.exe"));
    EXPECT_TRUE(
        installrun::NotWhole(ToWindowsPath(installtest::UnixBin() + "../sample/product"), target).empty());
}

TEST_F(UnattendedInstall, FilesInUseSignalTheRestart) {
    const std::string sample =
        ReadFileBytes(ToWindowsPath(installtest::UnixBin() + "../sample/product/Tovra/readme.txt"));
    ASSERT_FALSE(sample.empty());
    struct Case {
        const char* what;
        const wchar_t* share;
        const wchar_t* args;
        DWORD exitCode;
    } cases[] = {
        {"held, as before", L"none", L"", 0},
        {"held, the new file waits beside it", L"none", L"/RestartExitCode=3010", 3010},
        {"renamed aside, the old file goes at the restart", L"delete", L"/RestartExitCode=3010", 3010},
    };
    std::vector<std::wstring> targets;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring target = MakeScratchDir(L"unattended_busy");
        targets.push_back(target);
        std::wstring readme = target + L"Tovra\\readme.txt";
        ASSERT_TRUE(::CreateDirectoryW((target + L"Tovra").c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(readme, "old readme"));
        std::wstring log = target + L"setup.log";
        installrun::RunResult r;
        {
            FileHolder holder(readme, c.share, target + L"held");
            ASSERT_TRUE(holder.ready());
            r = Install(target, std::wstring(c.args) + L" /Log=\"" + log + L"\"");
            ASSERT_TRUE(holder.Release()) << "the file was let go before the install ended";
        }
        ASSERT_TRUE(r.started);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode);
        std::vector<std::string> messages = LogMessages(log);
        ASSERT_FALSE(messages.empty());
        // The log says why, with or without the switch.
        EXPECT_GE(Count(messages, "waits for the restart: "), 1u);
        EXPECT_EQ(Count(messages, "restart needed"), 1u);
        EXPECT_EQ(messages.back(), "exit code:" + std::to_string(c.exitCode));
        if (std::wstring(c.share) == L"none") {
            EXPECT_EQ(ReadFileBytes(readme), "old readme");
            EXPECT_EQ(ReadFileBytes(readme + L"0"), sample);
        } else {
            EXPECT_EQ(ReadFileBytes(readme), sample);
        }
    }
    if (HasFailure()) return;

    ASSERT_TRUE(SimulateRestart());
    for (const auto& target : targets) {
        SCOPED_TRACE(platform::WideToUtf8(target));
        EXPECT_EQ(ReadFileBytes(target + L"Tovra\\readme.txt"), sample);
        EXPECT_FALSE(FileExists(target + L"Tovra\\readme.txt0"));
        std::set<std::wstring> left = installrun::Tree(target + L"Tovra");
        for (const auto& name : left)
            EXPECT_EQ(name.find(L"readme.txt_d_"), std::wstring::npos) << platform::WideToUtf8(name);
    }
}

} // namespace
