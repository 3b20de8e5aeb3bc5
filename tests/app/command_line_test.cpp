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

// The settings as they stand when the command line is read: setup.xml has already filled the
// install-information strings.
CommandLineSettings FromSetupXml() {
    CommandLineSettings s;
    s.m_strIid = kXmlIid;
    s.m_strProductId = kXmlProductId;
    s.m_strVersionTypes = kXmlVersionTypes;
    return s;
}

// Every field, so that comparing two descriptions compares the settings and a failure shows them.
std::string Describe(const CommandLineSettings& s) {
    auto w = [](const std::wstring& t) { return "\"" + platform::WideToUtf8(t) + "\""; };
    std::ostringstream os;
    os << "{e=" << s.m_bExtractAll << " s=" << s.m_bSilent << " path=" << w(s.m_strInstallPath)
       << " dir=" << w(s.m_strInstallDir) << " regpage=" << s.m_bShowRegPage
       << " dontpop=" << s.m_bDontPopMsgBox << " startmenu=" << w(s.m_strStartMenuDirectory)
       << " reinstall=" << s.m_bReinstall << " startclient=" << s.m_bStartClient << " iid=" << w(s.m_strIid)
       << " tod=" << w(s.m_strTod1) << "/" << w(s.m_strTod2) << " productid=" << w(s.m_strProductId)
       << " versiontypes=" << w(s.m_strVersionTypes) << "}";
    return os.str();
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

CommandLineSettings Read(const Args& args) {
    return ReadCommandLine(Build(args), FromSetupXml());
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

// The switches the start-up reads before its checks. Unlike the older value switches, these match
// their names ignoring case: a deployment's /LOG= must not silently lose its log.
TEST(CommandLine, StartupOptions) {
    struct Case {
        Args argv;
        bool quiet;
        bool logGiven;
        const wchar_t* logPath;
        bool restartGiven;
        bool restartValid;
        DWORD restartCode;
    } cases[] = {
        {{}, false, false, L"", false, true, 0},
        {{L"/s"}, true, false, L"", false, true, 0},
        {{L"-S"}, true, false, L"", false, true, 0},
        {{L"/showsilent"}, true, false, L"", false, true, 0},
        {{L"/DontPopMsgBox"}, true, false, L"", false, true, 0},
        {{L"/dontpopmsgbox"}, true, false, L"", false, true, 0},
        // Neither the log nor the restart code asks for silence; nor does a switch that merely begins with s.
        {{L"/Log=C:\\a.log", L"/RestartExitCode=3010", L"/sx"}, false, true, L"C:\\a.log", true, true, 3010},
        // The C runtime has already taken the quotes of /Log="C:\Deploy Logs\setup.log" away.
        {{L"/s", L"/Log=C:\\Deploy Logs\\setup.log"},
         true,
         true,
         L"C:\\Deploy Logs\\setup.log",
         false,
         true,
         0},
        {{L"/LOG=x.log"}, false, true, L"x.log", false, true, 0},
        {{L"/Log", L"D:\\l.txt", L"/s"}, true, true, L"D:\\l.txt", false, true, 0},
        {{L"/Log"}, false, true, L"", false, true, 0},
        {{L"/Log="}, false, true, L"", false, true, 0},
        // The first of two wins, as for every switch.
        {{L"/Log=first", L"/Log=second"}, false, true, L"first", false, true, 0},
        {{L"/restartexitcode=3010"}, false, false, L"", true, true, 3010},
        {{L"/RestartExitCode=0"}, false, false, L"", true, true, 0},
        {{L"/RestartExitCode=2147483647"}, false, false, L"", true, true, 2147483647u},
        {{L"/RestartExitCode=2147483648"}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode=000000000003010"}, false, false, L"", true, true, 3010},
        {{L"/RestartExitCode=000000000002147483648"}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode=99999999999"}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode="}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode", L"3010"}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode=301O"}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode=-1"}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode=+3010"}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode= 3010"}, false, false, L"", true, false, 0},
        {{L"/RestartExitCode=0x0BC2"}, false, false, L"", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.argv));
        StartupOptions o = ReadStartupOptions(Build(c.argv));
        EXPECT_EQ(o.quiet, c.quiet);
        EXPECT_EQ(o.logGiven, c.logGiven);
        EXPECT_EQ(o.logPath, c.logPath);
        EXPECT_EQ(o.restartCodeGiven, c.restartGiven);
        EXPECT_EQ(o.restartCodeValid, c.restartValid);
        if (c.restartValid) {
            EXPECT_EQ(o.restartExitCode, c.restartCode);
        }
    }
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
    using Edit = std::function<void(CommandLineSettings&)>;
    auto dir = [](const wchar_t* d) { return [d](CommandLineSettings& s) { s.m_strInstallDir = d; }; };
    auto pathAndDir = [](const wchar_t* d) {
        return [d](CommandLineSettings& s) {
            s.m_strInstallDir = d;
            s.m_strInstallPath = d;
        };
    };
    auto silent = [](CommandLineSettings& s) { s.m_bSilent = 1; };
    auto nothing = [](CommandLineSettings&) {};
    struct Case {
        Args argv;
        Edit expect;
    } cases[] = {
        {{}, nothing},
        {{L"/e"}, [](CommandLineSettings& s) { s.m_bExtractAll = 1; }},
        {{L"/S"}, silent},
        {{L"-s"}, silent},
        {{L"/s=1"}, silent},
        {{L"/SHOWSILENT"}, silent},
        {{L"--s", L"/s/e", L"/silent"}, nothing},
        {{L"/showregpage", L"/dontpopmsgbox"},
         [](CommandLineSettings& s) {
             s.m_bShowRegPage = 1;
             s.m_bDontPopMsgBox = 1;
         }},
        {{L"/StartMenuDirectory=Tovra"},
         [](CommandLineSettings& s) { s.m_strStartMenuDirectory = L"Tovra"; }},
        {{L"/startmenudirectory=Tovra"}, nothing},
        {{L"/Reinstall=1"}, [](CommandLineSettings& s) { s.m_bReinstall = 1; }},
        {{L"/reinstall=1"}, nothing},
        {{L"/Reinstall=2"}, nothing},
        {{L"/Reinstall", L"/Reinstall=1"}, nothing}, // the first one has no value
        {{L"/O"}, [](CommandLineSettings& s) { s.m_bStartClient = 0; }},
        {{L"/o", L"C:\\X"}, [](CommandLineSettings& s) { s.m_bStartClient = 0; }},
        {{L"setup", L"C:\\X", L"/O", L"D:\\Y"}, [](CommandLineSettings& s) { s.m_bStartClient = 0; }},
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
        {{L"/iid=5", L"/productid"}, [](CommandLineSettings& s) { s.m_strIid = L"5"; }},
        {{L"/iid=1", L"/iid=2", L"/IID=3"}, [](CommandLineSettings& s) { s.m_strIid = L"1"; }},
        {{L"/iid=", L"/versiontypes="}, nothing},
        {{L"/productid=P7", L"/versiontypes=V2"},
         [](CommandLineSettings& s) {
             s.m_strProductId = L"P7";
             s.m_strVersionTypes = L"V2";
         }},
        {{L"/tod=99"}, nothing},
        {{L"/tod=99.1.2"},
         [](CommandLineSettings& s) {
             s.m_strTod1 = L"99";
             s.m_strTod2 = L"1.2";
         }},
        {{L"/tod=.7"}, [](CommandLineSettings& s) { s.m_strTod2 = L"7"; }},
    };
    for (const auto& c : cases) {
        CommandLineSettings expected = FromSetupXml();
        c.expect(expected);
        EXPECT_EQ(Describe(Read(c.argv)), Describe(expected)) << Show(c.argv);
    }
}

TEST(CommandLine, FolderFromEarlierCallerWins) {
    // SetInstallDir keeps the first folder: one set before the command line stays.
    CommandLineSettings start = FromSetupXml();
    NInsall::SetInstallDir(start.m_strInstallDir, L"H:\\First");
    CommandLineSettings s = ReadCommandLine(Build({L"/p", L"F:\\X"}), start);
    EXPECT_EQ(s.m_strInstallDir, L"H:\\First\\");
    EXPECT_EQ(s.m_strInstallPath, L"F:\\X\\");
    s = ReadCommandLine(Build({L"/D", L"E:\\Apps"}), start);
    EXPECT_EQ(s.m_strInstallDir, L"H:\\First\\");
}

// ApplyCommandLine starts from the globals and writes every setting back: the installer reads them
// there. Each case differs from its start in every field it could fail to read or to write.
TEST(CommandLine, ApplyReadsAndWritesTheGlobals) {
    CommandLineSettings set = FromSetupXml();
    set.m_bExtractAll = 1;
    set.m_bSilent = 1;
    set.m_strInstallPath = L"C:\\Old\\";
    set.m_strInstallDir = L"H:\\First\\";
    set.m_bShowRegPage = 1;
    set.m_bDontPopMsgBox = 1;
    set.m_strStartMenuDirectory = L"Old";
    set.m_bReinstall = 1;
    set.m_bStartClient = 0;
    set.m_strTod1 = L"t1";
    set.m_strTod2 = L"t2";
    struct Case {
        CommandLineSettings start;
        Args argv;
    } cases[] = {
        // Every setting changed by a switch.
        {FromSetupXml(),
         {L"/e", L"/s", L"/p", L"F:\\X", L"/showregpage", L"/DontPopMsgBox", L"/StartMenuDirectory=Tovra",
          L"/Reinstall=1", L"/O", L"/iid=I", L"/tod=a.b", L"/productid=P", L"/versiontypes=V"}},
        // Nothing reset that the globals already held; the folder stays, the reinstall flag goes.
        {set, {L"/p", L"F:\\X", L"/Reinstall=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.argv));
        const CommandLineSettings& st = c.start;
        g_App.m_bExtractAll = st.m_bExtractAll;
        g_App.m_bSilent = st.m_bSilent;
        g_App.m_strInstallPath = st.m_strInstallPath;
        g_Install.m_strInstallDir = st.m_strInstallDir;
        g_Install.m_bShowRegPage = st.m_bShowRegPage;
        g_Install.m_bDontPopMsgBox = st.m_bDontPopMsgBox;
        g_Install.m_strStartMenuDirectory = st.m_strStartMenuDirectory;
        g_Install.m_bReinstall = st.m_bReinstall;
        g_Install.m_bStartClient = st.m_bStartClient;
        g_Install.m_strIid = st.m_strIid;
        g_Install.m_strTod1 = st.m_strTod1;
        g_Install.m_strTod2 = st.m_strTod2;
        g_Install.m_strProductId = st.m_strProductId;
        g_Install.m_strVersionTypes = st.m_strVersionTypes;

        SwitchList list = Build(c.argv);
        EXPECT_TRUE(ApplyCommandLine(list));

        CommandLineSettings now;
        now.m_bExtractAll = g_App.m_bExtractAll;
        now.m_bSilent = g_App.m_bSilent;
        now.m_strInstallPath = g_App.m_strInstallPath;
        now.m_strInstallDir = g_Install.m_strInstallDir;
        now.m_bShowRegPage = g_Install.m_bShowRegPage;
        now.m_bDontPopMsgBox = g_Install.m_bDontPopMsgBox;
        now.m_strStartMenuDirectory = g_Install.m_strStartMenuDirectory;
        now.m_bReinstall = g_Install.m_bReinstall;
        now.m_bStartClient = g_Install.m_bStartClient;
        now.m_strIid = g_Install.m_strIid;
        now.m_strTod1 = g_Install.m_strTod1;
        now.m_strTod2 = g_Install.m_strTod2;
        now.m_strProductId = g_Install.m_strProductId;
        now.m_strVersionTypes = g_Install.m_strVersionTypes;
        CommandLineSettings expected = ReadCommandLine(list, c.start);
        EXPECT_EQ(Describe(now), Describe(expected));
        EXPECT_NE(Describe(now), Describe(c.start)) << "the command line changed nothing";
    }
    // The start of the second case, spelt out: only the path and the reinstall flag moved.
    EXPECT_EQ(g_Install.m_strInstallDir, L"H:\\First\\");
    EXPECT_EQ(g_App.m_strInstallPath, L"F:\\X\\");
    EXPECT_EQ(g_Install.m_bReinstall, 0);
    EXPECT_EQ(g_Install.m_bStartClient, 0);
    EXPECT_EQ(g_Install.m_strTod2, L"t2");
    EXPECT_EQ(g_Install.m_strIid, kXmlIid);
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
