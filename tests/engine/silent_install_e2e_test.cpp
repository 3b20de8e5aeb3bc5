// A silent install of the sample installer (packet 0 and the sample product, packed by mkinstaller),
// first on a clean machine, then over the first install. It writes the product's registry keys,
// which other end-to-end tests use too: hence the e2e lock of this file name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

const wchar_t kProductKey[] = L"SOFTWARE\\Tovra";
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra";

void RemoveProductKeys() {
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProductKey);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kProductKey);
}

std::wstring ReadString(HKEY root, const wchar_t* keyName, const wchar_t* name) {
    platform::RegKey key;
    if (::RegOpenKeyExW(root, keyName, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return L"<no key>";
    wchar_t buf[1024] = {};
    DWORD type = 0, size = sizeof(buf) - sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
        ERROR_SUCCESS)
        return L"<absent>";
    return buf;
}

void WriteString(HKEY root, const wchar_t* keyName, const wchar_t* name, const std::wstring& value) {
    platform::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(root, keyName, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr));
    ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

class SilentInstall : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveProductKeys();
        work_ = MakeScratchDir(L"silent");
        std::string bin = ToUnixPath(EnvDir("SHIP_BIN_DIR"));
        installer_ = work_ + L"SorbixSetup.exe";
        ASSERT_EQ(RunUnixShell("'" + bin + "mkinstaller' --stub '" + bin + "setup.exe' --out '" +
                               ToUnixPath(installer_) + "' '" + bin + "../sample/packet0' '" + bin +
                               "../sample/product' >/dev/null"),
                  0);
        target_ = work_ + L"target\\";
        records_ = work_ + L"cmdlines.txt";
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", records_.c_str());
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", nullptr);
        RemoveProductKeys();
    }
    DWORD Install() {
        ProcessResult r = RunProcess(Quote(installer_) + L" /s /p " + Quote(target_), 300000, work_);
        EXPECT_TRUE(r.started && !r.timedOut);
        return r.exitCode;
    }
    std::string Records() const { return ReadFileBytes(records_); }
    // The client is started without waiting, so its line may come after the installer has ended.
    std::string RecordsOnceThere(const std::string& expected) const {
        std::string text = Records();
        for (int i = 0; i < 200 && text.find(expected) == std::string::npos; ++i) {
            ::Sleep(100);
            text = Records();
        }
        return text;
    }

    std::wstring work_, installer_, target_, records_;
};

TEST_F(SilentInstall, CleanMachineThenOverThePreviousVersion) {
    ASSERT_EQ(Install(), 0u);
    const std::wstring product = target_ + L"Tovra\\";
    for (const wchar_t* file :
         {L"config.exe", L"uninst.exe", L"sorbix.exe", L"tovradisk.sys", L"res\\说明.txt"})
        EXPECT_TRUE(FileExists(product + file)) << platform::WideToUtf8(file);
    // Both downloaders are deleted in silent mode and never run.
    EXPECT_FALSE(FileExists(product + L"res\\quillodl_sx.exe"));
    EXPECT_FALSE(FileExists(product + L"res\\sorbixTool.exe"));
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_TRUE(FileExists(std::wstring(system) + L"\\drivers\\tovradisk.sys"));

    std::string first = RecordsOnceThere("sorbix.exe|");
    std::string installPath = platform::WideToUtf8(target_ + L"Tovra");
    EXPECT_NE(first.find("config.exe|  /DesktopState=1 /InstallPath=\"" + installPath + "\" /S "),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("sorbix.exe|  -setup silent\r\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("quillodl_sx.exe"), std::string::npos) << first;
    EXPECT_EQ(first.find("sorbixTool.exe"), std::string::npos) << first;
    EXPECT_EQ(first.find("-infohttp"), std::string::npos) << first;
    EXPECT_EQ(first.find("uninst.exe"), std::string::npos) << first;

    // The user signs in; one value is empty and must not be written back.
    WriteString(HKEY_CURRENT_USER, kProductKey, L"UserName", L"demo-user");
    WriteString(HKEY_CURRENT_USER, kProductKey, L"BindEmail", L"");
    ASSERT_TRUE(WriteFileBytes(records_, ""));

    ASSERT_EQ(Install(), 0u);
    std::string second = RecordsOnceThere("sorbix.exe|");
    std::string root = platform::WideToUtf8(target_ + L"Tovra");
    EXPECT_NE(
        second.find("uninst.exe|  /EncryptedDisk /InstallCheck=1 /HideUninstInfoPage=1 /InstallCover /S _?=" +
                    root + "\r\n"),
        std::string::npos)
        << second;
    EXPECT_NE(second.find("config.exe|  /DesktopState=1 /InstallPath=\"" + installPath + "\" /S "),
              std::string::npos)
        << second;
    // The cover flag comes last, after " /S" and, when the log is on, " /DebugLog".
    EXPECT_TRUE(second.find("/S /InstallCover \r\n") != std::string::npos ||
                second.find("/S /DebugLog /InstallCover \r\n") != std::string::npos)
        << second;
    // Same root, same shell extension: the client is not started in set-up mode again.
    EXPECT_NE(second.find("sorbix.exe|   silent\r\n"), std::string::npos) << second;
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kProductKey, L"UserName"), L"demo-user");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kProductKey, L"BindEmail"), L"<absent>");
}

TEST_F(SilentInstall, QuilloStartMenuOverAPreviousVersionIsRefused) {
    ASSERT_EQ(Install(), 0u);
    std::wstring marker = target_ + L"Tovra\\readme.txt";
    ASSERT_TRUE(::DeleteFileW(marker.c_str()));
    ProcessResult r =
        RunProcess(Quote(installer_) + L" /s /StartMenuDirectory=Quillo /p " + Quote(target_), 300000, work_);
    EXPECT_EQ(r.exitCode, 2u);
    // Nothing was extracted.
    EXPECT_FALSE(FileExists(marker));
}

} // namespace
