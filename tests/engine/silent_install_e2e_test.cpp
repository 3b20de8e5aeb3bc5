// Silent installs of installers packed by the host packer from the sample product: on a clean
// machine, over the first install, and with the switches, setup.xml flags and oem.ini values that
// change what is run. They write the product's registry keys, which other end-to-end tests use too:
// hence the e2e lock of this file name. Every run gets a temporary folder of its own, so that each
// one can check that the installer's working folder is gone when it has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installtest;

namespace {

// True when folder holds nothing but "." and "..".
bool FolderIsEmpty(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    platform::FindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return false;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") return false;
    } while (::FindNextFileW(find.get(), &data));
    return true;
}

class SilentInstall : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveProductKeys();
        work_ = MakeScratchDir(L"silent");
        installer_ = work_ + L"SorbixSetup.exe";
        ASSERT_EQ(PackInstaller(installer_), 0);
        target_ = work_ + L"target\\";
        records_ = work_ + L"cmdlines.txt";
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", records_.c_str());
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", nullptr);
        RemoveProductKeys();
    }
    // Runs an installer with the arguments (which follow its path), the current directory and a
    // temporary folder of its own; afterwards the engine's folder %TEMP%\quillo\~<tick>\ must be
    // gone, whatever the outcome.
    DWORD Run(const std::wstring& args, const std::wstring& installer = std::wstring(),
              const std::wstring& cwd = std::wstring()) {
        std::wstring temp = MakeScratchDir(L"silent_temp");
        temp.pop_back();
        wchar_t oldTmp[MAX_PATH] = {}, oldTemp[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
        ::GetEnvironmentVariableW(L"TEMP", oldTemp, MAX_PATH);
        ::SetEnvironmentVariableW(L"TMP", temp.c_str());
        ::SetEnvironmentVariableW(L"TEMP", temp.c_str());
        ProcessResult r = RunProcess(Quote(installer.empty() ? installer_ : installer) + args, 300000,
                                     cwd.empty() ? work_ : cwd);
        ::SetEnvironmentVariableW(L"TMP", oldTmp);
        ::SetEnvironmentVariableW(L"TEMP", oldTemp);
        EXPECT_TRUE(r.started && !r.timedOut);
        // The parent "quillo" stays; the run's own folder in it does not.
        EXPECT_TRUE(FileExists(temp + L"\\quillo"));
        EXPECT_TRUE(FolderIsEmpty(temp + L"\\quillo"));
        return r.exitCode;
    }
    DWORD Install() { return Run(L" /s /p " + Quote(target_)); }
    std::string Records() const { return ReadFileBytes(records_); }
    // The client is started without waiting, so its line may come after the installer has ended.
    std::string RecordsOnceThere(const std::string& expected, int tries = 200) const {
        std::string text = Records();
        for (int i = 0; i < tries && text.find(expected) == std::string::npos; ++i) {
            ::Sleep(100);
            text = Records();
        }
        return text;
    }
    // The start of config.exe's switches, up to the install path.
    std::string InstallPathSwitch() const {
        return "/InstallPath=\"" + platform::WideToUtf8(target_ + L"Tovra") + "\"";
    }
    // A second installer whose packet 0 carries setup.xml with these changes.
    std::wstring PackWithSetupXml(const std::string& infoAttributes, const std::string& itemsBefore) {
        std::string xml = SampleSetupXml(infoAttributes, itemsBefore);
        EXPECT_NE(xml.find(infoAttributes), std::string::npos);
        EXPECT_NE(xml.find(itemsBefore), std::string::npos);
        std::wstring packet0 = work_ + L"packet0";
        EXPECT_TRUE(MakePacket0(packet0, xml));
        std::wstring installer = work_ + L"SorbixSetup2.exe";
        EXPECT_EQ(PackInstaller(installer, packet0), 0);
        return installer;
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
    ASSERT_TRUE(WriteString(HKEY_CURRENT_USER, kProductKey, L"UserName", L"demo-user"));
    ASSERT_TRUE(WriteString(HKEY_CURRENT_USER, kProductKey, L"BindEmail", L""));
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
    EXPECT_EQ(Run(L" /s /StartMenuDirectory=Quillo /p " + Quote(target_)), 2u);
    // Nothing was extracted.
    EXPECT_FALSE(FileExists(marker));
}

TEST_F(SilentInstall, QuilloStartMenuOnACleanMachineProceeds) {
    ASSERT_EQ(Run(L" /s /StartMenuDirectory=Quillo /p " + Quote(target_)), 0u);
    EXPECT_TRUE(FileExists(target_ + L"Tovra\\readme.txt"));
    std::string text = RecordsOnceThere("sorbix.exe|");
    EXPECT_NE(text.find("config.exe|  /DesktopState=1 /StartMenuDirectory=\"Quillo\" " + InstallPathSwitch() +
                        " /S "),
              std::string::npos)
        << text;
}

// The value of a switch is looked up case-sensitively, its presence is not.
TEST_F(SilentInstall, ReinstallNeedsTheExactSwitchName) {
    struct Case {
        const wchar_t* argument;
        bool reinstall;
    };
    const Case cases[] = {{L"/Reinstall=1", true}, {L"/reinstall=1", false}, {L"/Reinstall=yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.argument));
        RemoveProductKeys();
        ASSERT_TRUE(WriteFileBytes(records_, ""));
        ASSERT_EQ(Run(L" /s " + std::wstring(c.argument) + L" /p " + Quote(target_)), 0u);
        std::string text = RecordsOnceThere("sorbix.exe|");
        const std::string config = "config.exe|  /DesktopState=1 " + InstallPathSwitch() +
                                   (c.reinstall ? " /ReinstallFlag=1" : "") + " /S ";
        EXPECT_NE(text.find(config), std::string::npos) << text;
        const std::string client = c.reinstall ? "sorbix.exe|  -showwizard -setup silent -reinstall\r\n"
                                               : "sorbix.exe|  -setup silent\r\n";
        EXPECT_NE(text.find(client), std::string::npos) << text;
    }
}

// oem.ini is read from the current directory when there is none beside the installer; one beside
// the installer counts over it.
TEST_F(SilentInstall, OemIniMakesTheRunSilentAndNamesThePipe) {
    std::wstring cwd = MakeScratchDir(L"silent_oem");
    ASSERT_TRUE(WriteFileBytes(cwd + L"oem.ini", "[setup]\r\nSilent=1\r\nPipeNumber=7.25\r\n"));
    ASSERT_EQ(Run(L" /p " + Quote(target_), std::wstring(), cwd), 0u);
    EXPECT_TRUE(FileExists(target_ + L"Tovra\\config.exe"));
    std::string text = RecordsOnceThere("sorbix.exe|");
    EXPECT_NE(text.find("config.exe|  /DesktopState=1 /PipeNumber=7.25 " + InstallPathSwitch() + " /S "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sorbix.exe|  -setup silent\r\n"), std::string::npos) << text;

    ::DeleteFileW(records_.c_str());
    ASSERT_TRUE(WriteFileBytes(work_ + L"oem.ini", "[setup]\r\nSilent=1\r\nPipeNumber=8.5\r\n"));
    ASSERT_EQ(Run(L" /p " + Quote(target_), std::wstring(), cwd), 0u);
    text = RecordsOnceThere("sorbix.exe|");
    EXPECT_NE(text.find("config.exe|  /DesktopState=1 /PipeNumber=8.5 " + InstallPathSwitch()),
              std::string::npos)
        << text;
}

// setup.xml's silent flag makes the run silent; with /DontPopMsgBox as well the client is not started.
TEST_F(SilentInstall, SilentSetupXmlAndDontPopMsgBox) {
    const std::wstring silentXml = PackWithSetupXml("silent=\"1\"", "");
    struct Case {
        const char* name;
        bool silentXml;
        const wchar_t* arguments;
        bool clientStarted;
    };
    const Case cases[] = {
        {"silent setup.xml and /DontPopMsgBox", true, L" /DontPopMsgBox", false},
        {"silent setup.xml alone", true, L"", true},
        {"/s and /DontPopMsgBox", false, L" /s /DontPopMsgBox", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveProductKeys();
        ASSERT_TRUE(WriteFileBytes(records_, ""));
        ASSERT_EQ(
            Run(std::wstring(c.arguments) + L" /p " + Quote(target_), c.silentXml ? silentXml : installer_),
            0u);
        // config.exe is waited for; a client started without waiting gets a few seconds to record.
        std::string text = RecordsOnceThere("sorbix.exe|", c.clientStarted ? 200 : 30);
        EXPECT_NE(text.find("config.exe|  /DesktopState=1 " + InstallPathSwitch() + " /S "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("sorbix.exe|") != std::string::npos, c.clientStarted) << text;
    }
}

// An item whose program is not in the product fails to start: the others still run, and the install
// ends with the failure exit code.
TEST_F(SilentInstall, MissingItemFailsTheInstallAfterTheOthersRan) {
    const std::wstring installer =
        PackWithSetupXml("", "<item path=\"Tovra\\missing.exe\" param=\"\" wait=\"-1\" show=\"0\"/>\n      ");
    ASSERT_EQ(Run(L" /s /p " + Quote(target_), installer), 2u);
    EXPECT_TRUE(FileExists(target_ + L"Tovra\\sorbix.exe"));
    std::string text = RecordsOnceThere("sorbix.exe|");
    EXPECT_NE(text.find("config.exe|  /DesktopState=1 " + InstallPathSwitch() + " /S "), std::string::npos)
        << text;
    EXPECT_NE(text.find("sorbix.exe|  -setup silent\r\n"), std::string::npos) << text;
}

} // namespace
