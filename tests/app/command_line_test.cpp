// The command line: switch list, presence and value lookups, the run settings each switch sets, and
// how the C runtime splits a raw command line in a real process.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/application.h"
#include "engine/ninsall.h"
#include "platform/string_util.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

using Args = std::vector<std::wstring>;

// What setup.xml already put into the install-information strings before the command line is read.
const wchar_t kXmlIid[] = L"xml-iid";
const wchar_t kXmlProductId[] = L"xml-productid";
const wchar_t kXmlVersionTypes[] = L"xml-versiontypes";

// Every run setting the command line can touch, read from or written to the globals.
struct RunSettings {
    BOOL extractAll = 0;
    BOOL silent = 0;
    std::wstring installPath;
    std::wstring installDir;
    BOOL showRegPage = 0;
    BOOL dontPopMsgBox = 0;
    std::wstring startMenu;
    BOOL reinstall = 0;
    BOOL startClient = 1;
    std::wstring iid = kXmlIid;
    std::wstring tod1, tod2;
    std::wstring productId = kXmlProductId;
    std::wstring versionTypes = kXmlVersionTypes;

    static RunSettings Current() {
        RunSettings s;
        s.extractAll = g_App.m_bExtractAll;
        s.silent = g_App.m_bSilent;
        s.installPath = g_App.m_strInstallPath;
        s.installDir = g_Install.m_strInstallDir;
        s.showRegPage = g_Install.m_bShowRegPage;
        s.dontPopMsgBox = g_Install.m_bDontPopMsgBox;
        s.startMenu = g_Install.m_strStartMenuDirectory;
        s.reinstall = g_Install.m_bReinstall;
        s.startClient = g_Install.m_bStartClient;
        s.iid = g_Install.m_strIid;
        s.tod1 = g_Install.m_strTod1;
        s.tod2 = g_Install.m_strTod2;
        s.productId = g_Install.m_strProductId;
        s.versionTypes = g_Install.m_strVersionTypes;
        return s;
    }

    // The globals are process-wide and SetInstallDir keeps the first folder: every case starts here.
    void Store() const {
        g_App.m_bExtractAll = extractAll;
        g_App.m_bSilent = silent;
        g_App.m_strInstallPath = installPath;
        g_Install.m_strInstallDir = installDir;
        g_Install.m_bShowRegPage = showRegPage;
        g_Install.m_bDontPopMsgBox = dontPopMsgBox;
        g_Install.m_strStartMenuDirectory = startMenu;
        g_Install.m_bReinstall = reinstall;
        g_Install.m_bStartClient = startClient;
        g_Install.m_strIid = iid;
        g_Install.m_strTod1 = tod1;
        g_Install.m_strTod2 = tod2;
        g_Install.m_strProductId = productId;
        g_Install.m_strVersionTypes = versionTypes;
    }

    bool operator==(const RunSettings& o) const {
        return extractAll == o.extractAll && silent == o.silent && installPath == o.installPath &&
               installDir == o.installDir && showRegPage == o.showRegPage &&
               dontPopMsgBox == o.dontPopMsgBox && startMenu == o.startMenu && reinstall == o.reinstall &&
               startClient == o.startClient && iid == o.iid && tod1 == o.tod1 && tod2 == o.tod2 &&
               productId == o.productId && versionTypes == o.versionTypes;
    }
};

std::ostream& operator<<(std::ostream& os, const RunSettings& s) {
    auto w = [](const std::wstring& t) { return "\"" + platform::WideToUtf8(t) + "\""; };
    return os << "{e=" << s.extractAll << " s=" << s.silent << " path=" << w(s.installPath)
              << " dir=" << w(s.installDir) << " regpage=" << s.showRegPage << " dontpop=" << s.dontPopMsgBox
              << " startmenu=" << w(s.startMenu) << " reinstall=" << s.reinstall
              << " startclient=" << s.startClient << " iid=" << w(s.iid) << " tod=" << w(s.tod1) << "/"
              << w(s.tod2) << " productid=" << w(s.productId) << " versiontypes=" << w(s.versionTypes) << "}";
}

std::string Show(const Args& args) {
    std::string out;
    for (const auto& a : args)
        out += "[" + platform::WideToUtf8(a) + "]";
    return out;
}

// The switch list of an argument vector whose argv[0] is the installer.
SwitchList Build(const Args& args) {
    std::vector<const wchar_t*> argv{L"C:\\dl\\setup.exe"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    return BuildSwitchList(static_cast<int>(argv.size()), argv.data());
}

RunSettings Apply(const Args& args) {
    RunSettings().Store();
    EXPECT_TRUE(ApplyCommandLine(Build(args)));
    return RunSettings::Current();
}

TEST(CommandLine, SwitchListRecords) {
    struct Record {
        const wchar_t* name;
        const wchar_t* value;
        Args args;
    };
    struct Case {
        Args argv;
        std::vector<Record> records;
    } cases[] = {
        {{}, {{L"C:\\dl\\setup.exe", L"", {}}}},
        // Arguments before the first switch belong to the installer's own record.
        {{L"a", L"b", L"/s", L"c"}, {{L"C:\\dl\\setup.exe", L"", {L"a", L"b"}}, {L"s", L"", {L"c"}}}},
        // Only the first "=" splits; the value keeps the rest.
        {{L"/iid=a=b", L"-p=", L"x"},
         {{L"C:\\dl\\setup.exe", L"", {}}, {L"iid", L"a=b", {}}, {L"p", L"", {L"x"}}}},
        // A switch token is never split further.
        {{L"/a/b", L"--x", L"-"},
         {{L"C:\\dl\\setup.exe", L"", {}}, {L"a/b", L"", {}}, {L"-x", L"", {}}, {L"", L"", {}}}},
        {{L"/=v", L"C:\\a b"}, {{L"C:\\dl\\setup.exe", L"", {}}, {L"", L"v", {L"C:\\a b"}}}},
        // An empty argument is an argument, not a switch.
        {{L"/p", L""}, {{L"C:\\dl\\setup.exe", L"", {}}, {L"p", L"", {L""}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.argv));
        SwitchList list = Build(c.argv);
        ASSERT_EQ(list.size(), c.records.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].name, c.records[i].name) << i;
            EXPECT_EQ(list[i].value, c.records[i].value) << i;
            EXPECT_EQ(list[i].args, c.records[i].args) << i;
        }
    }
}

TEST(CommandLine, PresenceIgnoresCaseValueLookupDoesNot) {
    SwitchList list = Build({L"/REINSTALL=9", L"x", L"/Reinstall=1", L"y", L"/iid"});
    const Args* args = HasSwitch(list, L"reinstall");
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(*args, Args{L"x"}) << "the first switch of that name, ignoring case";
    EXPECT_EQ(GetSwitchValue(list, L"Reinstall"), L"1");
    EXPECT_EQ(GetSwitchValue(list, L"REINSTALL"), L"9");
    EXPECT_EQ(GetSwitchValue(list, L"reinstall"), L"");
    EXPECT_EQ(HasSwitch(list, L"reinstal"), nullptr);
    EXPECT_EQ(HasSwitch(list, L"reinstallx"), nullptr);
    ASSERT_NE(HasSwitch(list, L"IID"), nullptr);
    EXPECT_EQ(GetSwitchValue(list, L"iid"), L"") << "present without '=' means an empty value";
    EXPECT_EQ(GetSwitchValue(list, L"absent"), L"");
}

TEST(CommandLine, InstallFolderNormalisation) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\Program Files\"", L"C:\\Program Files\\"}, // a quoted folder ending in "\"
        {L"  E:\\Soft\\\\Cloud \t", L"E:\\Soft\\Cloud\\"},
        {L" E:\\Apps \" ", L"E:\\Apps\\"},
        {L"E:\\a\\\\\\\\b\\\\", L"E:\\a\\b\\"},
        {L"D:", L"D:\\Quillo Office Personal\\"},
        {L"D:\\", L"D:\\Quillo Office Personal\\"},
        {L"D:\\\\", L"D:\\"}, // the root test comes before backslashes are collapsed
        {L"D:/", L"D:/"},
        {L"E:/x/y", L"E:/x/y\\"},
        // A UNC share keeps its leading pair; only the rest is collapsed.
        {L"\\\\server\\share\\\\tovra", L"\\\\server\\share\\tovra\\"},
        {L"\\\\\\server\\share", L"\\\\server\\share\\"},
        // Nothing left: no folder at all rather than the current drive's root.
        {L"", L""},
        {L"  \"  ", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeInstallPathArg(c.in), c.out) << platform::WideToUtf8(c.in);
}

TEST(CommandLine, RunSettingsFromSwitches) {
    using Edit = std::function<void(RunSettings&)>;
    auto dir = [](const wchar_t* d) { return [d](RunSettings& s) { s.installDir = d; }; };
    auto pathAndDir = [](const wchar_t* d) {
        return [d](RunSettings& s) {
            s.installDir = d;
            s.installPath = d;
        };
    };
    auto silent = [](RunSettings& s) { s.silent = 1; };
    auto nothing = [](RunSettings&) {};
    struct Case {
        Args argv;
        Edit expect;
    } cases[] = {
        {{}, nothing},
        {{L"/e"}, [](RunSettings& s) { s.extractAll = 1; }},
        {{L"/S"}, silent},
        {{L"-s"}, silent},
        {{L"/s=1"}, silent},
        {{L"/SHOWSILENT"}, silent},
        {{L"--s", L"/s/e", L"/silent"}, nothing},
        {{L"/showregpage", L"/dontpopmsgbox"},
         [](RunSettings& s) {
             s.showRegPage = 1;
             s.dontPopMsgBox = 1;
         }},
        {{L"/StartMenuDirectory=Tovra"}, [](RunSettings& s) { s.startMenu = L"Tovra"; }},
        {{L"/startmenudirectory=Tovra"}, nothing},
        {{L"/Reinstall=1"}, [](RunSettings& s) { s.reinstall = 1; }},
        {{L"/reinstall=1"}, nothing},
        {{L"/Reinstall=2"}, nothing},
        {{L"/Reinstall", L"/Reinstall=1"}, nothing}, // the first one has no value
        {{L"/O"}, [](RunSettings& s) { s.startClient = 0; }},
        {{L"/o", L"C:\\X"}, [](RunSettings& s) { s.startClient = 0; }},
        {{L"setup", L"C:\\X", L"/O", L"D:\\Y"}, [](RunSettings& s) { s.startClient = 0; }},
        {{L"/p", L"C:\\Program Files\""}, pathAndDir(L"C:\\Program Files\\")},
        {{L"/p", L"D:"}, pathAndDir(L"D:\\Quillo Office Personal\\")},
        {{L"/p", L"D:\\"}, pathAndDir(L"D:\\Quillo Office Personal\\")},
        {{L"/p", L"D:/"}, pathAndDir(L"D:/")},
        {{L"/P", L" F:\\A\\\\B ", L"G:\\B"}, pathAndDir(L"F:\\A\\B\\")},
        {{L"-p", L"\\\\server\\share"}, pathAndDir(L"\\\\server\\share\\")},
        {{L"/p=C:\\X"}, nothing},
        {{L"/s", L"/p"}, silent},
        {{L"/p", L" "}, nothing},
        {{L"/D", L"E:\\Apps"}, dir(L"E:\\Apps\\Quillo Office Personal\\")},
        {{L"/d", L"E:\\Apps/"}, dir(L"E:\\Apps/Quillo Office Personal\\")},
        {{L"/D", L"E:\\Quillo Office Personal\\Sub"}, dir(L"E:\\Quillo Office Personal\\Sub\\")},
        {{L"/D", L"E:\\quillo office personal"},
         dir(L"E:\\quillo office personal\\Quillo Office Personal\\")},
        // "D" neither trims nor removes quotes nor collapses backslashes.
        {{L"/D", L" E:\\\\A\""}, dir(L" E:\\\\A\"\\Quillo Office Personal\\")},
        {{L"/D", L"E:\\Apps", L"/p", L"F:\\X"}, pathAndDir(L"F:\\X\\")},
        {{L"/D"}, nothing},
        {{L"/iid=5", L"/productid"}, [](RunSettings& s) { s.iid = L"5"; }},
        {{L"/iid=1", L"/iid=2", L"/IID=3"}, [](RunSettings& s) { s.iid = L"1"; }},
        {{L"/iid=", L"/versiontypes="}, nothing},
        {{L"/productid=P7", L"/versiontypes=V2"},
         [](RunSettings& s) {
             s.productId = L"P7";
             s.versionTypes = L"V2";
         }},
        {{L"/tod=99"}, nothing},
        {{L"/tod=99.1.2"},
         [](RunSettings& s) {
             s.tod1 = L"99";
             s.tod2 = L"1.2";
         }},
        {{L"/tod=.7"}, [](RunSettings& s) { s.tod2 = L"7"; }},
    };
    for (const auto& c : cases) {
        RunSettings expected;
        c.expect(expected);
        EXPECT_EQ(Apply(c.argv), expected) << Show(c.argv);
    }
}

TEST(CommandLine, FolderFromEarlierCallerWins) {
    // SetInstallDir keeps the first folder: one set before the command line stays.
    RunSettings().Store();
    g_Install.SetInstallDir(L"H:\\First");
    EXPECT_TRUE(ApplyCommandLine(Build({L"/p", L"F:\\X"})));
    EXPECT_EQ(g_Install.m_strInstallDir, L"H:\\First\\");
    EXPECT_EQ(g_App.m_strInstallPath, L"F:\\X\\");
}

// The C runtime's splitting of a raw command line, seen by a real process, and what
// ParseCommandLine makes of that process's own vector.
TEST(CommandLine, RawCommandLineInRealProcess) {
    struct Case {
        const wchar_t* tail;
        Args args;
        const char* silent;
        const wchar_t* installPath; // set by "p" only
        const wchar_t* installDir;
    } cases[] = {
        {L"a  b\tc", {L"a", L"b", L"c"}, "0", L"", L""},
        {L"\"a b\" c", {L"a b", L"c"}, "0", L"", L""},
        {L"a \"\" b", {L"a", L"", L"b"}, "0", L"", L""},
        // Backslashes are literal unless they come before a double quote.
        {L"C:\\a\\\\b\\", {L"C:\\a\\\\b\\"}, "0", L"", L""},
        {L"a\\\\\\\"b", {L"a\\\"b"}, "0", L"", L""},   // 2n+1 backslashes: n and a literal quote
        {L"a\\\\\"b c\"", {L"a\\b c"}, "0", L"", L""}, // 2n backslashes: n, and the quote groups
        // The quoted folder ending in a backslash keeps a literal quote; "p" repairs it.
        {L"/S /p \"C:\\Program Files\\\"",
         {L"/S", L"/p", L"C:\\Program Files\""},
         "1",
         L"C:\\Program Files\\",
         L"C:\\Program Files\\"},
        {L"/p \"C:\\Program Files\\\\\"",
         {L"/p", L"C:\\Program Files\\"},
         "0",
         L"C:\\Program Files\\",
         L"C:\\Program Files\\"},
        {L"-showsilent -D \"E:\\My Apps\"",
         {L"-showsilent", L"-D", L"E:\\My Apps"},
         "1",
         L"",
         L"E:\\My Apps\\Quillo Office Personal\\"},
    };
    std::wstring out = MakeScratchDir(L"cmdline") + L"echo.txt";
    ASSERT_TRUE(::SetEnvironmentVariableW(L"CMDLINE_ECHO_OUT", out.c_str()));
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.tail));
        ::DeleteFileW(out.c_str());
        ProcessResult r = RunProcess(Quote(TestBin(L"cmdline_echo.exe")) + L" " + c.tail, 60000);
        ASSERT_TRUE(r.started);
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.exitCode, 0u);
        std::string expected;
        for (const auto& a : c.args)
            expected += "arg=" + platform::WideToUtf8(a) + "\n";
        expected += std::string("silent=") + c.silent + "\n";
        expected += "installPath=" + platform::WideToUtf8(c.installPath) + "\n";
        expected += "installDir=" + platform::WideToUtf8(c.installDir) + "\n";
        EXPECT_EQ(ReadFileBytes(out), expected);
    }
    ::SetEnvironmentVariableW(L"CMDLINE_ECHO_OUT", nullptr);
}

} // namespace
