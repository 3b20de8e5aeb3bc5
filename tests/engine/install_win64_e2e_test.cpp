// A silent install on 64-bit Windows (a WOW64 prefix of its own): the 32-bit installer puts the
// product under the 32-bit Program Files folder, its config.exe writes the 32-bit registry view, and
// the driver file goes to the drivers folder of the 64-bit system, because redirection is off
// while the files are written.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installtest;

namespace {

bool KeyExists64(const wchar_t* keyName) {
    platform::RegKey key;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) ==
           ERROR_SUCCESS;
}

std::wstring ReadString64(const wchar_t* keyName, const wchar_t* name) {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) !=
        ERROR_SUCCESS)
        return L"<no key>";
    wchar_t buf[1024] = {};
    DWORD type = 0, size = sizeof(buf) - sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
        ERROR_SUCCESS)
        return L"<absent>";
    return buf;
}

// True when the Linux path exists as a regular file.
bool UnixFileExists(const std::string& path) {
    return RunUnixShell("test -f '" + path + "'") == 0;
}

TEST(Win64Install, ThirtyTwoBitViewsAndTheNativeDriversFolder) {
    BOOL wow64 = FALSE;
    ASSERT_TRUE(::IsWow64Process(::GetCurrentProcess(), &wow64));
    ASSERT_TRUE(wow64) << "this test needs a 64-bit prefix";
    const char* prefixEnv = std::getenv("NORVANE_WINEPREFIX");
    ASSERT_NE(prefixEnv, nullptr);
    const std::string driveC = std::string(prefixEnv) + "/drive_c/";

    RemoveProductKeys();
    std::wstring work = MakeScratchDir(L"win64");
    std::wstring installer = work + L"SorbixSetup.exe";
    ASSERT_EQ(PackInstaller(installer), 0);
    std::wstring records = work + L"cmdlines.txt";
    ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", records.c_str());

    // No /p: the default folder, as the 32-bit process names it.
    ProcessResult r = RunProcess(Quote(installer) + L" /s", 600000, work);
    ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", nullptr);
    ASSERT_TRUE(r.started && !r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);

    wchar_t programFiles[MAX_PATH] = {};
    ASSERT_TRUE(::SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE));
    EXPECT_EQ(std::wstring(programFiles), L"C:\\Program Files (x86)");
    const std::wstring product = L"C:\\Program Files (x86)\\Norvane\\Tovra";
    EXPECT_TRUE(FileExists(product + L"\\config.exe"));
    EXPECT_TRUE(UnixFileExists(driveC + "Program Files (x86)/Norvane/Tovra/config.exe"));
    EXPECT_FALSE(UnixFileExists(driveC + "Program Files/Norvane/Tovra/config.exe"));

    // config.exe ran as a 32-bit program: its keys are in the 32-bit view, which the 64-bit side
    // sees under Wow6432Node.
    EXPECT_EQ(ReadString64(L"SOFTWARE\\Wow6432Node\\Tovra", L"InstallRoot"), product);
    EXPECT_EQ(ReadString64(L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra",
                           L"InstallDir"),
              product);
    EXPECT_FALSE(KeyExists64(L"SOFTWARE\\Tovra"));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kProductKey, L"InstallRoot"), product);

    // The driver copy is in the 64-bit system's drivers folder, not in the 32-bit one.
    EXPECT_TRUE(UnixFileExists(driveC + "windows/system32/drivers/tovradisk.sys"));
    EXPECT_FALSE(UnixFileExists(driveC + "windows/syswow64/drivers/tovradisk.sys"));

    std::string text = ReadFileBytes(records);
    EXPECT_NE(
        text.find("config.exe|  /DesktopState=1 /InstallPath=\"" + platform::WideToUtf8(product) + "\" /S "),
        std::string::npos)
        << text;
    RemoveProductKeys();
}

} // namespace
