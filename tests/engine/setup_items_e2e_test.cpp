// The post-install items: the command lines composed for each kind of item, the downloaders'
// temporary copies, the partner report and the failure count, seen through recorder programs that
// stand in for the product's programs. HKLM "SOFTWARE\Tovra", which one test changes, is written by
// the installs of the end-to-end tests too: hence the e2e lock of this file name.
#include "engine/setup_items.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "engine/ninsall.h"
#include "platform/string_util.h"
#include "sysutil/install_log.h"
#include "sysutil/install_progress.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

// Runs RunSetupItems on a scratch install folder in which each program is a copy of one recorder,
// then compares what was started with what was expected. Fixture lays out the folder and points
// the engine at it; the recorders append their path and arguments to a record file, and Runs turns
// that file into short lines. The main table also checks the result, the downloaders left in the
// install folder and the progress calls. Current directory, ITEMS_RECORD_OUT, registry and log are
// shared by the process or the machine, so a test sets what it needs before the run.
const wchar_t kConfig[] = L"Tovra\\config.exe";
const wchar_t kClient[] = L"Tovra\\sorbix.exe";
const wchar_t kQuillo[] = L"Tovra\\res\\quillodl_sx.exe";
const wchar_t kBrowser[] = L"Tovra\\res\\sorbixTool.exe";

// The path is relative to the install folder, or a word such as "Sendinfo" that names no file.
SetupItem Item(const std::wstring& path, const std::wstring& param) {
    SetupItem item;
    item.path = path;
    item.param = param;
    item.wait = -1; // one at a time, so that the record keeps the list order
    item.show = 0;
    return item;
}

// The list the shipped setup.xml carries.
std::vector<SetupItem> ShippedItems() {
    // The order matters: the report names the downloaders that have run, so Sendinfo comes after
    // them.
    return {Item(kConfig, L"-setup "), Item(kQuillo, L""), Item(kBrowser, L""), Item(kClient, L""),
            Item(L"Sendinfo", L"")};
}

// Windows paths are compared without regard to case. The length stays the same, so an offset found
// in the folded copy also fits the original text.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(::towupper(c));
    return text;
}

std::wstring TempPath() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring path = temp;
    // Callers append names directly, so the path has to end in a backslash.
    if (path.back() != L'\\') path += L'\\';
    return path;
}

// The item reports of the engine's receiver; the items run on this thread.
class ItemRecorder : public IInstallProgress {
public:
    void OnStep(int, int, int, const wchar_t*) override {}
    void OnTotalBytes(ULONGLONG) override {}
    void OnBytesWritten(UINT32) override {}
    // The index counts from 1: a list of two items gives (1, 2) and then (2, 2).
    void OnItem(int index, int count) override { items.emplace_back(index, count); }
    std::vector<std::pair<int, int>> items;
};

// A scratch install folder with recorder programs under the items' names, a current directory of
// its own (for oem.ini) and a record file the recorders append to.
struct Fixture {
    NInsall engine;
    // root and installDir end in a backslash, so names are appended without one.
    std::wstring root, installDir, recordFile;

    // A null pointer means that no oem.ini is written, which is not the same as an empty file: the
    // engine treats an existing file without PipeNumber differently from none.
    explicit Fixture(const std::string* oemIni) {
        root = MakeScratchDir(L"items");
        // The blank in "Program Files" makes the quotes around the install path necessary in each
        // command line that carries it.
        installDir = root + L"Program Files\\Norvane\\";
        recordFile = root + L"record.txt";
        std::wstring recorder = TestBin(L"items_recorder.exe");
        ::CreateDirectoryW((root + L"Program Files").c_str(), nullptr);
        ::CreateDirectoryW(installDir.c_str(), nullptr);
        ::CreateDirectoryW((installDir + L"Tovra").c_str(), nullptr);
        ::CreateDirectoryW((installDir + L"Tovra\\res").c_str(), nullptr);
        // A recorder shows which item was started by the path it runs from, so each item needs a
        // copy under its own name. The folders above exist by now; CopyFileW would not make them.
        for (const wchar_t* name : {kConfig, kClient, kQuillo, kBrowser}) {
            EXPECT_TRUE(::CopyFileW(recorder.c_str(), (installDir + name).c_str(), FALSE))
                << platform::WideToUtf8(name);
        }
        // A folder apart from the others, so that an oem.ini from an earlier case is not found
        // again.
        std::wstring cwd = root + L"cwd";
        ::CreateDirectoryW(cwd.c_str(), nullptr);
        if (oemIni) {
            EXPECT_TRUE(WriteFileBytes(cwd + L"\\oem.ini", *oemIni));
        }
        EXPECT_TRUE(::SetCurrentDirectoryW(cwd.c_str()));
        ::SetEnvironmentVariableW(L"ITEMS_RECORD_OUT", recordFile.c_str());
        // The child processes inherit the variable set above, so it has to be in place before
        // RunSetupItems is called.
        engine.m_strInstallDir = installDir;
    }
    // Programs started after this fixture must not inherit the path of its record file.
    ~Fixture() { ::SetEnvironmentVariableW(L"ITEMS_RECORD_OUT", nullptr); }

    // Each recorded run as "<where>|<arguments>": where is the path inside the install folder, or
    // "temp:<name>" for a copy in a helper folder under the temporary folder.
    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        std::string text = ReadFileBytes(recordFile);
        // Folded once here, because it is compared with the folded path of each line.
        std::wstring tempRoot = Upper(TempPath() + L"tovra\\~");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // For a last line without a newline end is npos, and substr then takes the rest of the
            // text.
            std::string line = text.substr(start, end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            // Each line must contain a bar: with npos the substr for rest would throw. Only the
            // first bar separates, so arguments may hold more of them.
            size_t bar = line.find('|');
            std::wstring where = platform::Utf8ToWide(line.substr(0, bar));
            std::string rest = line.substr(bar);
            // A path in the install folder loses that prefix: Tovra\config.exe stays. For a
            // temporary copy the first backslash after the prefix must also be the last, so
            // tovra\~1a2b\sorbixTool.exe becomes temp:sorbixTool.exe, but a copy one folder deeper
            // is reported as elsewhere and fails the comparison.
            if (Upper(where).compare(0, installDir.size(), Upper(installDir)) == 0)
                runs.push_back(platform::WideToUtf8(where.substr(installDir.size())) + rest);
            else if (Upper(where).compare(0, tempRoot.size(), tempRoot) == 0 &&
                     where.find(L'\\', tempRoot.size()) == where.find_last_of(L'\\'))
                runs.push_back("temp:" + platform::WideToUtf8(where.substr(where.find_last_of(L'\\') + 1)) +
                               rest);
            else
                runs.push_back("elsewhere:" + line);
        }
        return runs;
    }
    // The quotes enclose the value only, not the switch name, and the folder is passed without a
    // trailing backslash.
    std::string InstallPathSwitch() const {
        return "/InstallPath=\"" + platform::WideToUtf8(installDir) + "Tovra\"";
    }
};

struct Case {
    const char* name;
    const char* oemIni; // null: no oem.ini
    std::vector<SetupItem> items;
    // Called once the fixture has copied the programs, so a case can also delete one of them.
    void (*setup)(NInsall&);
    // "$P" stands for the /InstallPath switch of the fixture.
    std::vector<std::string> runs;
    // Whether the downloaders are still in the install folder after the run. In these cases a
    // listed downloader is gone at the end, whether it ran, was declined or was skipped; one that
    // is not listed stays.
    bool quilloKept, browserKept;
    // One item that cannot be started makes this 0, but the items after it still run.
    BOOL result;
};

// The install folder is known only once the fixture exists, so the table holds a mark that is
// replaced here. Only the first "$P" is replaced; no expected line has more than one.
std::string Expand(const std::string& text, const Fixture& f) {
    std::string out = text;
    size_t at = out.find("$P");
    if (at != std::string::npos) out.replace(at, 2, f.InstallPathSwitch());
    return out;
}

// The report is a further run of the client program. Both names joined by a colon mean that both
// downloaders ran; with one of them, its name stands alone.
const char kReport[] = "Tovra\\sorbix.exe|-infohttp \"infotype='exchange' value='quillo:BaiduBrowser'\"";

// The table fixes the order of the switches as well as their presence, since whole command lines
// are compared. In a silent run neither downloader starts and no report is sent.
TEST(SetupItems, ComposesEachKindOfItem) {
    const std::vector<Case> cases = {
        {"silent clean install",
         nullptr,
         ShippedItems(),
         [](NInsall& e) { e.m_bSilent = 1; },
         {"Tovra\\config.exe|/DesktopState=1 $P /S", "Tovra\\sorbix.exe|-setup silent"},
         false,
         false,
         1},
        {"window, every switch, offers accepted",
         "[setup]\r\nPipeNumber=7.5\r\n",
         ShippedItems(),
         [](NInsall& e) {
             // Left alone, this gives /DesktopState=1, as the other cases show.
             e.m_nDesktopShortcut = 0;
             e.m_strStartMenuDirectory = L"Sorbix Menu";
             // Acts on two programs: config.exe gets /ReinstallFlag=1, and the client gets
             // -showwizard before -setup and -reinstall after it.
             e.m_bReinstall = 1;
             e.m_bInstallCover = 1;
             e.m_bShowRegPage = 1;
             e.m_nOfferQuillo = 1;
             e.m_nOfferBrowser = 1;
         },
         {"Tovra\\config.exe|/DesktopState=0 /PipeNumber=7.5 /StartMenuDirectory=\"Sorbix Menu\" $P "
          "/ReinstallFlag=1 /InstallCover",
          "temp:quillodl_sx.exe|", "temp:sorbixTool.exe|",
          "Tovra\\sorbix.exe|-showregpage -showwizard -setup -reinstall", kReport},
         false,
         false,
         1},
        {"oem.ini without PipeNumber, offers declined",
         "[setup]\r\nSilent=0\r\n",
         ShippedItems(),
         [](NInsall& e) {
             // Declining both offers also drops the report, as there is no downloader to name.
             e.m_nOfferQuillo = 0;
             e.m_nOfferBrowser = 0;
         },
         {"Tovra\\config.exe|/DesktopState=1 /PipeNumber=11.1 $P", "Tovra\\sorbix.exe|-setup"},
         false,
         false,
         1},
        {"oem.ini whose PipeNumber is not a number",
         "[setup]\r\nPipeNumber=7.25\" /S /X=\"\r\n",
         {Item(kConfig, L"-setup ")},
         [](NInsall&) {},
         {"Tovra\\config.exe|/DesktopState=1 $P"},
         true,
         true,
         1},
        {"office suite present, browser accepted",
         nullptr,
         ShippedItems(),
         [](NInsall& e) {
             e.m_nOfferQuillo = 1;
             // Accepting is not enough when the suite is already there: the downloader is not run
             // and the report leaves its name out, yet its file is removed.
             e.m_bHasQuillo = 1;
             e.m_nOfferBrowser = 1;
         },
         {"Tovra\\config.exe|/DesktopState=1 $P", "temp:sorbixTool.exe|", "Tovra\\sorbix.exe|-setup",
          "Tovra\\sorbix.exe|-infohttp \"infotype='exchange' value='BaiduBrowser'\""},
         false,
         false,
         1},
        {"browser present, office suite left to its default",
         nullptr,
         ShippedItems(),
         [](NInsall& e) {
             // m_nOfferQuillo is not set here, and in a window run that counts as accepted: its
             // downloader runs.
             e.m_nOfferBrowser = 1;
             e.m_bHasBrowser = 1;
         },
         {"Tovra\\config.exe|/DesktopState=1 $P", "temp:quillodl_sx.exe|", "Tovra\\sorbix.exe|-setup",
          "Tovra\\sorbix.exe|-infohttp \"infotype='exchange' value='quillo'\""},
         false,
         false,
         1},
        {"report first, restart skipped, plain config, a missing item",
         nullptr,
         {Item(L"Sendinfo", L""), Item(L"RestartExplorer", L""), Item(kConfig, L"/plain -x"),
          Item(L"Tovra\\missing.exe", L"-a"), Item(kQuillo, L"-q 1"), Item(kClient, L"-c")},
         [](NInsall& e) { e.m_nOfferQuillo = 1; },
         {"Tovra\\config.exe|/plain -x", "temp:quillodl_sx.exe|-q 1", "Tovra\\sorbix.exe|-c -setup"},
         false,
         true,
         0},
        {"accepted downloader missing from the install folder",
         nullptr,
         ShippedItems(),
         [](NInsall& e) {
             // Accepted but impossible to copy: the result becomes 0, no report follows, and the
             // client still starts.
             e.m_nOfferQuillo = 1;
             ::DeleteFileW((e.m_strInstallDir + kQuillo).c_str());
         },
         {"Tovra\\config.exe|/DesktopState=1 $P", "Tovra\\sorbix.exe|-setup"},
         false,
         false,
         0},
        {"client switched off, report still sent",
         nullptr,
         ShippedItems(),
         [](NInsall& e) {
             // Drops only the client's own item. The report uses the same program but is still
             // sent.
             e.m_bStartClient = 0;
             e.m_nOfferQuillo = 1;
             e.m_nOfferBrowser = 1;
         },
         {"Tovra\\config.exe|/DesktopState=1 $P", "temp:quillodl_sx.exe|", "temp:sorbixTool.exe|", kReport},
         false,
         false,
         1},
        {"silent by setup.xml without message boxes skips the client",
         nullptr,
         ShippedItems(),
         [](NInsall& e) {
             // It takes the three flags together to skip the client; the first case shows that
             // m_bSilent alone still starts it with "silent".
             e.m_bSilent = 1;
             e.m_bConfigSilent = 1;
             e.m_bDontPopMsgBox = 1;
         },
         {"Tovra\\config.exe|/DesktopState=1 $P /S"},
         false,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string oem = c.oemIni ? c.oemIni : "";
        // A null c.oemIni has to stay null here, or the empty string in oem would create an empty
        // oem.ini.
        Fixture f(c.oemIni ? &oem : nullptr);
        f.engine.m_lstItems.assign(c.items.begin(), c.items.end());
        // Runs after the items are assigned and before RunSetupItems, so its flags and deletions
        // apply to this run.
        c.setup(f.engine);
        ItemRecorder recorder;
        f.engine.m_pProgress = &recorder;
        BOOL result = RunSetupItems(f.engine);
        EXPECT_EQ(c.result, result);
        std::vector<std::string> expected;
        for (const std::string& run : c.runs)
            expected.push_back(Expand(run, f));
        // The items are waited for, so the lines stand in the order of the list and can be
        // compared as a whole.
        EXPECT_EQ(expected, f.Runs());
        EXPECT_EQ(c.quilloKept, FileExists(f.installDir + kQuillo));
        EXPECT_EQ(c.browserKept, FileExists(f.installDir + kBrowser));
        // One progress call per listed item, skipped ones included.
        std::vector<std::pair<int, int>> progress;
        const int count = static_cast<int>(c.items.size());
        for (int i = 1; i <= count; ++i)
            progress.emplace_back(i, count);
        EXPECT_EQ(progress, recorder.items);
    }
}

// HKLM "SOFTWARE\Tovra" is shared by every test of the prefix: this program puts back what it found.
struct ShellExtVersionValue {
    // Stays false when the key or the value is missing; the destructor then removes the value
    // instead of writing an empty one.
    bool existed = false;
    std::wstring saved;
    ShellExtVersionValue() {
        HKEY key = nullptr;
        // Opens the key without creating it, so looking for the value leaves nothing new in the
        // registry.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tovra", 0, KEY_QUERY_VALUE, &key) ==
            ERROR_SUCCESS) {
            // One character longer than the size passed below and filled with zeros, so the text
            // is terminated even when the stored data has no final null.
            wchar_t value[MAX_PATH + 1] = {};
            DWORD size = MAX_PATH * sizeof(wchar_t), type = 0;
            existed = ::RegQueryValueExW(key, L"ShellExtVersion", nullptr, &type,
                                         reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
            saved = value;
            ::RegCloseKey(key);
        }
    }
    // Runs however the test ends, including after a failed ASSERT that returns early.
    ~ShellExtVersionValue() {
        if (existed)
            Set(saved);
        else
            Remove();
    }
    // Creates the key when it is missing. The byte count includes the final null: "3.1.0" is
    // written as 6 characters, 12 bytes.
    static void Set(const std::wstring& value) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tovra", 0, nullptr, 0,
                                                   KEY_SET_VALUE, nullptr, &key, nullptr));
        ::RegSetValueExW(key, L"ShellExtVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    // A missing key or value is not a failure, since the value is gone either way. The key itself
    // stays.
    static void Remove() {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tovra", 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            ::RegDeleteValueW(key, L"ShellExtVersion");
            ::RegCloseKey(key);
        }
    }
};

TEST(SetupItems, SameShellExtensionInSameFolderDropsSetup) {
    // The client loses -setup only when both the version and the folder are the old ones. Versions
    // are compared by exact case, so 3.1.0A is not 3.1.0a, while the folders may differ in case. A
    // missing registry value counts as an empty version and matches an empty old one.
    struct VersionCase {
        const char* name;
        const wchar_t* newVersion; // null: no value written
        const wchar_t* oldVersion;
        bool sameRoot;
        BOOL silent;
        const char* clientArgs;
    };
    const VersionCase cases[] = {
        {"same version, same folder", L"3.1.0", L"3.1.0", true, 1, "silent"},
        {"same version, same folder, window", L"3.1.0", L"3.1.0", true, 0, ""},
        {"version differs in case only", L"3.1.0A", L"3.1.0a", true, 1, "-setup silent"},
        {"other folder", L"3.1.0", L"3.1.0", false, 1, "-setup silent"},
        {"newer version", L"3.2.0", L"3.1.0", true, 1, "-setup silent"},
        {"no value, no old version", nullptr, L"", true, 1, "silent"},
    };
    // Declared before the loop, so the value is put back after the last case has written its own.
    ShellExtVersionValue restore;
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.newVersion)
            ShellExtVersionValue::Set(c.newVersion);
        else
            ShellExtVersionValue::Remove();
        Fixture f(nullptr);
        f.engine.m_lstItems.push_back(Item(kClient, L""));
        f.engine.m_bSilent = c.silent;
        // The old version is handed to the engine directly, while the new one is what the registry
        // holds at the time of the run.
        f.engine.m_strOldShellExtVersion = c.oldVersion;
        // The recorded root may differ in case from the folder chosen now.
        f.engine.m_strOldInstallRoot = c.sameRoot ? Upper(f.installDir) + L"tovra" : f.root + L"Other\\Tovra";
        EXPECT_EQ(1, RunSetupItems(f.engine));
        EXPECT_EQ(std::vector<std::string>{std::string("Tovra\\sorbix.exe|") + c.clientArgs}, f.Runs());
    }
}

TEST(SetupItems, DebugLogSwitchFollowsTheLog) {
    // The process-wide log only starts when its marker key exists; it is removed again at once so
    // that other programs of the prefix do not start logging.
    HKEY key = nullptr;
    LONG created = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norvane\\Test", 0, nullptr, 0, KEY_READ,
                                     nullptr, &key, nullptr);
    ASSERT_EQ(ERROR_SUCCESS, created);
    ::RegCloseKey(key);
    // The log file goes into this fixture's root, so the fixture must exist before the log is
    // started.
    Fixture f(nullptr);
    // The result is kept and checked only after the marker key is deleted, so a log that fails to
    // start does not leave the key behind.
    bool started = StartLog(f.root + L"install.log");
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norvane\\Test");
    ASSERT_TRUE(started);
    f.engine.m_lstItems.push_back(Item(kConfig, L"-setup "));
    // Set to show the order: /DebugLog comes before /InstallCover, which stays last.
    f.engine.m_bInstallCover = 1;
    EXPECT_EQ(1, RunSetupItems(f.engine));
    // Ends the process-wide log before its file is read; while it runs, config.exe is given
    // /DebugLog, which the other tests do not expect.
    StopLog();
    EXPECT_EQ(std::vector<std::string>{"Tovra\\config.exe|/DesktopState=1 " + f.InstallPathSwitch() +
                                       " /DebugLog /InstallCover"},
              f.Runs());
    std::string log = ReadFileBytes(f.root + L"install.log");
    EXPECT_NE(std::string::npos, log.find("Run App:Tovra\\config.exe, params= /DesktopState=1")) << log;
}

std::vector<std::wstring> Split(const std::wstring& arguments) {
    int count = 0;
    // CommandLineToArgvW reads the first word by the rules for a program name, so a dummy name
    // goes in front and the loop starts at 1. The arguments /A="b c" d come back as "/A=b c" and
    // "d". On failure argv is null and the list stays empty.
    LPWSTR* argv = ::CommandLineToArgvW((L"program.exe " + arguments).c_str(), &count);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < count; ++i)
        args.push_back(argv[i]);
    ::LocalFree(argv);
    return args;
}

// Names and folders with blanks, quotes and a trailing backslash reach config.exe and the client as
// one argument each, as the program's own command-line splitter reads them.
TEST(SetupItems, EveryComposedValueReachesTheProgramAsOneArgument) {
    Fixture f(nullptr);
    f.engine.m_lstItems.push_back(Item(kConfig, L"-setup "));
    f.engine.m_lstItems.push_back(Item(kQuillo, L""));
    f.engine.m_lstItems.push_back(Item(L"Sendinfo", L""));
    // The hard case for quoting: a backslash right before the closing quote would escape it, and
    // the install path after it would be drawn into the same argument.
    f.engine.m_strStartMenuDirectory = L"Say \"hi\" Apps\\";
    f.engine.m_nOfferQuillo = 1;
    ASSERT_EQ(1, RunSetupItems(f.engine));
    const std::vector<std::string> runs = f.Runs();
    // Config, the downloader and the report, in that order. The test has to stop here on another
    // count, as runs[0] and runs[2] are read below.
    ASSERT_EQ(runs.size(), 3u);
    const std::wstring config = platform::Utf8ToWide(runs[0].substr(runs[0].find('|') + 1));
    EXPECT_EQ(Split(config),
              (std::vector<std::wstring>{L"/DesktopState=1", L"/StartMenuDirectory=Say \"hi\" Apps\\",
                                         L"/InstallPath=" + f.installDir + L"Tovra"}))
        << runs[0];
    // No client item is listed, so the third run comes from Sendinfo alone. Its value holds blanks
    // and single quotes but must arrive as one argument.
    const std::wstring report = platform::Utf8ToWide(runs[2].substr(runs[2].find('|') + 1));
    EXPECT_EQ(Split(report), (std::vector<std::wstring>{L"-infohttp", L"infotype='exchange' value='quillo'"}))
        << runs[2];
}

TEST(SetupItems, HelperTempDirIsNewFolderUnderTemp) {
    std::wstring folder = GetHelperTempDir();
    std::wstring prefix = TempPath() + L"tovra\\~";
    ASSERT_EQ(0u, Upper(folder).compare(0, prefix.size(), Upper(prefix))) << platform::WideToUtf8(folder);
    std::wstring stamp = folder.substr(prefix.size());
    ASSERT_GE(stamp.size(), 2u);
    EXPECT_EQ(L'\\', stamp.back());
    stamp.pop_back();
    // With the backslash removed, the name may hold lower-case hexadecimal digits only; a further
    // folder level would fail here too.
    EXPECT_EQ(std::wstring::npos, stamp.find_first_not_of(L"0123456789abcdef"))
        << platform::WideToUtf8(stamp);
    DWORD attributes = ::GetFileAttributesW(folder.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Under its name again (as another program could have made it first), it is not taken.
    ASSERT_TRUE(WriteFileBytes(folder + L"quillodl_sx.exe", "planted"));
    // An empty string means that the folder was not created by this call. The file in it must also
    // be left as it was.
    EXPECT_EQ(MakeHelperDir(folder), L"");
    EXPECT_EQ(ReadFileBytes(folder + L"quillodl_sx.exe"), "planted");
}

} // namespace
