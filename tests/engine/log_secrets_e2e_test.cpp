// The user's saved settings (e-mail, user id, user name) pass through the installer when it
// replaces a previous version: saved before its uninstaller runs, written back afterwards. None of
// them may reach the install log, in any encoding the log could carry them.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/app/installer_run.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installrun;

namespace {

// The byte forms a value could take in the log: UTF-8, the log's Chinese code page, UTF-16.
std::vector<std::string> Encodings(const std::wstring& value) {
    std::vector<std::string> forms = {platform::WideToUtf8(value)};
    char gbk[256] = {};
    int n = ::WideCharToMultiByte(936, 0, value.c_str(), -1, gbk, sizeof(gbk), nullptr, nullptr);
    if (n > 1) forms.push_back(std::string(gbk, n - 1));
    forms.push_back(std::string(reinterpret_cast<const char*>(value.data()), value.size() * sizeof(wchar_t)));
    return forms;
}

TEST(LogSecrets, SavedUserSettingsNeverReachTheLog) {
    installtest::RemoveProductKeys();
    std::wstring work = MakeScratchDir(L"secrets");
    std::wstring installer = work + L"SorbixSetup.exe";
    ASSERT_EQ(installtest::PackInstaller(installer), 0);
    std::wstring target = work + L"target\\";
    SetLogOn(true);
    RunResult first = RunInstaller(installer, L" /s /p " + Quote(target), work);
    ASSERT_EQ(first.exitCode, 0u);

    struct Secret {
        const wchar_t* name;
        std::wstring value;
    } secrets[] = {
        {L"BindEmail", L"k7.secret.mail@example.invalid"},
        {L"UserId", L"uid-5a3f9c0e71"},
        {L"UserName", L"机密用户名Qx"},
    };
    for (const Secret& s : secrets)
        ASSERT_TRUE(installtest::WriteString(HKEY_CURRENT_USER, installtest::kProductKey, s.name, s.value));

    RunResult second = RunInstaller(installer, L" /s /p " + Quote(target), work);
    SetLogOn(false);
    ASSERT_EQ(second.exitCode, 0u);
    // The run did go through the saved settings: the uninstaller ran and they were written back.
    ASSERT_NE(second.log.find("Uninstall Finish"), std::string::npos) << second.log;
    for (const Secret& s : secrets) {
        EXPECT_EQ(installtest::ReadString(HKEY_CURRENT_USER, installtest::kProductKey, s.name), s.value);
        for (const std::string& form : Encodings(s.value)) {
            EXPECT_EQ(second.log.find(form), std::string::npos) << platform::WideToUtf8(s.name);
            EXPECT_EQ(first.log.find(form), std::string::npos) << platform::WideToUtf8(s.name);
        }
    }
    installtest::RemoveProductKeys();
}

} // namespace
