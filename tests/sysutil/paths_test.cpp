// Where the installer finds itself and where its log goes.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "platform/string_util.h"
#include "sysutil/nfunction.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

TEST(Paths, ExeDirIsTheFolderOfTheRunningProgram) {
    std::wstring dir = NFunction::GetExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'\\');
    // The case is ignored because Windows may report the same folder in different spellings. The
    // check relies on this test program lying in the folder of the test binaries.
    EXPECT_EQ(_wcsicmp(dir.c_str(), TestBin(L"").c_str()), 0) << platform::WideToUtf8(dir);
    // The running program itself lies there.
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // Takes what follows the last backslash, or the whole string if there is none.
    const std::wstring name = wcsrchr(self, L'\\') ? wcsrchr(self, L'\\') + 1 : self;
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(FileExists(dir + name)) << platform::WideToUtf8(name);
}

TEST(Paths, LogFileLivesUnderTheApplicationDataFolder) {
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE(::SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE));
    std::wstring path = NFunction::GetLogFilePath();
    // The prefix ends in a backslash and the tail begins with one, so the expected path has two in
    // a row where they join.
    const std::wstring prefix = platform::WithTrailingBackslash(appData);
    const std::wstring tail = L"\\norvane\\Setup\\tovrasetup.log";
    // With the length settled first, the two pieces compared below cover the whole path.
    ASSERT_EQ(path.size(), prefix.size() + tail.size()) << platform::WideToUtf8(path);
    EXPECT_EQ(path.substr(0, prefix.size()), prefix);
    EXPECT_EQ(path.substr(prefix.size()), tail);
}

TEST(Paths, NewTempFolderNameLiesUnderTheTemporaryFolder) {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring name = NFunction::NewTempFolderName(L"quillo");
    const std::wstring prefix = platform::WithTrailingBackslash(temp) + L"quillo\\~";
    // At least one character must follow the "~", since an empty rest would pass the digit check
    // below unnoticed.
    ASSERT_GT(name.size(), prefix.size()) << platform::WideToUtf8(name);
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_EQ(name.substr(prefix.size()).find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
}

} // namespace
