// Start-up of the installer: the system checks and refusals with their exit codes and messages, run
// as real setup.exe processes, plus the version and oem.ini decisions on their own.
#include "app/application.h"
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/support/test_env.h"
#include "tests/support/log_messages.h"

using namespace testsupport;

namespace {

const wchar_t kCaption[] = L"NorvaneSorbix";
const wchar_t kSecondInstanceText[] = L"系统中有另一个安装程序正在运行，不能同时运行多个安装程序！";
const wchar_t kOldSystemText[] = L"NorvaneSorbix不支持该版本系统";
const wchar_t kRestartText[] = L"抱歉，旧的版本卸载完后计算机还没有重启，请您重启后再执行安装程序！";

struct BoxSeen {
    std::wstring caption;
    std::wstring text;
};

struct SetupRun {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
    std::vector<BoxSeen> boxes;
    bool sawWindow = false; // any visible top-level window of the process, a box or not
};

std::wstring WindowText(HWND hwnd) {
    wchar_t text[512] = {};
    ::GetWindowTextW(hwnd, text, 512);
    return text;
}

std::wstring ClassName(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

struct BoxSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchMessageBox(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<BoxSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid || !::IsWindowVisible(hwnd) || ClassName(hwnd) != L"#32770") return TRUE;
    s->found = hwnd;
    return FALSE;
}

BOOL CALLBACK MatchVisibleWindow(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<BoxSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid || !::IsWindowVisible(hwnd)) return TRUE;
    s->found = hwnd;
    return FALSE;
}

bool HasVisibleWindow(DWORD processId) {
    BoxSearch search{processId, nullptr};
    ::EnumWindows(MatchVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
}

// A visible dialog-class window of the given process: what MessageBox creates.
HWND FindMessageBox(DWORD processId) {
    BoxSearch search{processId, nullptr};
    ::EnumWindows(MatchMessageBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK AppendStaticText(HWND child, LPARAM param) {
    if (ClassName(child) == L"Static") *reinterpret_cast<std::wstring*>(param) += WindowText(child);
    return TRUE;
}

// The box's message is the text of its static controls (the icon's static has none).
std::wstring MessageBoxText(HWND box) {
    std::wstring text;
    ::EnumChildWindows(box, AppendStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

bool HaveDisplay() {
    return std::getenv("DISPLAY") && *std::getenv("DISPLAY");
}

// Runs setup.exe with the test run's X display, so that a message box really appears (and would block
// on its own): every box is read and answered with OK, and counted.
SetupRun RunSetup(const std::wstring& exe, const std::wstring& folder,
                  const std::wstring& args = std::wstring(), DWORD timeoutMs = 180000) {
    SetupRun run;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = Quote(exe) + (args.empty() ? L"" : L" " + args);
    if (!::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return run;
    platform::KernelHandle process(pi.hProcess), thread(pi.hThread);
    run.started = true;
    DWORD start = ::GetTickCount();
    HWND answered = nullptr;
    while (::WaitForSingleObject(process.get(), 100) == WAIT_TIMEOUT) {
        if (::GetTickCount() - start > timeoutMs) {
            run.timedOut = true;
            ::TerminateProcess(process.get(), 99);
            ::WaitForSingleObject(process.get(), 10000);
            break;
        }
        if (HasVisibleWindow(pi.dwProcessId)) run.sawWindow = true;
        HWND box = FindMessageBox(pi.dwProcessId);
        if (!box || box == answered) continue;
        // The text controls may still be filling in right after the window shows.
        ::Sleep(300);
        run.boxes.push_back({WindowText(box), MessageBoxText(box)});
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        answered = box;
    }
    ::GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}

// A private copy of a program under the installer's file name, in a scratch folder that is also
// its current directory.
struct InstallerCopy {
    explicit InstallerCopy(const wchar_t* hint, const std::wstring& source = ShipBin(L"setup.exe"),
                           size_t padToBytes = 0)
        : folder(MakeScratchDir(hint)), exe(folder + L"setup.exe") {
        std::string bytes = ReadFileBytes(source);
        EXPECT_FALSE(bytes.empty()) << platform::WideToUtf8(source);
        if (bytes.size() < padToBytes) bytes.resize(padToBytes, '\0');
        EXPECT_TRUE(WriteFileBytes(exe, bytes));
    }
    SetupRun Run(const std::wstring& args = std::wstring()) const { return RunSetup(exe, folder, args); }
    std::wstring folder;
    std::wstring exe;
};

void ExpectBoxes(const SetupRun& run, const std::vector<std::wstring>& texts) {
    // Without a display Wine shows no box at all: nothing here could fail.
    ASSERT_TRUE(HaveDisplay()) << "run the tests with an X display (make test starts one)";
    // A run that shows no box shows no window at all: nothing else may wait for a click either.
    if (texts.empty()) {
        EXPECT_FALSE(run.sawWindow);
    }
    ASSERT_EQ(run.boxes.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(run.boxes[i].caption, kCaption);
        EXPECT_EQ(run.boxes[i].text, texts[i]);
    }
}

// The service "EncryptedDisk" in this test run's prefix, removed again however the test ends.
class EncryptedDiskService {
public:
    EncryptedDiskService() : m_manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
        EXPECT_TRUE(m_manager) << ::GetLastError();
        Remove();
    }
    ~EncryptedDiskService() { Remove(); }
    bool CreateDisabled() {
        platform::ServiceHandle service(::CreateServiceW(
            m_manager.get(), L"EncryptedDisk", L"EncryptedDisk", SERVICE_ALL_ACCESS,
            SERVICE_WIN32_OWN_PROCESS, SERVICE_DISABLED, SERVICE_ERROR_IGNORE,
            L"C:\\windows\\system32\\notepad.exe", nullptr, nullptr, nullptr, nullptr, nullptr));
        return static_cast<bool>(service);
    }
    bool Exists() const {
        return static_cast<bool>(
            platform::ServiceHandle(::OpenServiceW(m_manager.get(), L"EncryptedDisk", SERVICE_QUERY_STATUS)));
    }

private:
    void Remove() {
        platform::ServiceHandle service(::OpenServiceW(m_manager.get(), L"EncryptedDisk", DELETE));
        if (service) ::DeleteService(service.get());
    }
    platform::ServiceHandle m_manager;
};

// Wine's per-program Windows version for every "setup.exe" of the prefix, undone at the end.
class WineVersionForSetup {
public:
    explicit WineVersionForSetup(const wchar_t* version) {
        m_created =
            ::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, platform::RegKey().put()) != ERROR_SUCCESS;
        platform::RegKey key;
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                                    nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                                   static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    ~WineVersionForSetup() {
        platform::RegKey key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
            ::RegDeleteValueW(key.get(), L"Version");
        key.reset();
        if (m_created) ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    }

private:
    static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\setup.exe";
    bool m_created = false;
};

TEST(Startup, WindowsVersionDecision) {
    struct Case {
        DWORD version; // as GetVersion reports it: major, minor, build in the high word
        bool supported;
    } cases[] = {
        {0x05650004, false}, // NT 4.0
        {0xC0005A04, false}, // 4.90: a minor above 0 does not help a major of 4
        {0x08930005, false}, // 2000 (5.0), as Wine reports it
        {0x0A280105, true},  // XP (5.1)
        {0x0ECE0205, true},  // XP x64 / Server 2003 (5.2)
        {0x17720006, true},  // 6.0
        {0x1DB10106, true},  // 6.1
        {0x4A61000A, true},  // 10.0
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWinXPAndLater(c.version), c.supported) << std::hex << c.version;
}

// What the caller is told when several things happened at once: a refusal or a failure outranks a
// needed restart, which outranks a log that could not be written.
TEST(Startup, ExitCodePrecedence) {
    StartupOptions none;
    StartupOptions restart3010;
    restart3010.restartCodeGiven = true;
    restart3010.restartExitCode = 3010;
    StartupOptions restart0 = restart3010;
    restart0.restartExitCode = 0;
    struct Case {
        const char* what;
        int code;
        BOOL runResult;
        bool restartNeeded;
        const StartupOptions& options;
        bool logFailed;
        int expected;
    } cases[] = {
        {"installed", 0, 1, false, none, false, 0},
        {"files wait, no switch: as before", 0, 1, true, none, false, 0},
        {"files wait, switch", 0, 1, true, restart3010, false, 3010},
        {"switch, nothing waits", 0, 1, false, restart3010, false, 0},
        {"switch asks for 0", 0, 1, true, restart0, false, 0},
        {"switch asks for 0, log lost", 0, 1, true, restart0, true, 6},
        {"files wait and log lost", 0, 1, true, restart3010, true, 3010},
        {"log lost", 0, 1, false, none, true, 6},
        {"failed", 0, 0, true, restart3010, true, 2},
        {"user left", 1, 0, true, restart3010, true, 1},
        {"another instance", 3, 0, false, restart3010, true, 3},
        {"restart pending", 5, 0, false, none, true, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseExitCode(c.code, c.runResult, c.restartNeeded, c.options, c.logFailed), c.expected)
            << c.what;
}

// The value is read from oem.ini in the current directory, not from the installer's folder.
TEST(Startup, SilentByOemIni) {
    struct Case {
        const char* ini; // null: no oem.ini at all
        bool silent;
    } cases[] = {
        {nullptr, false},
        {"[setup]\r\nSilent=1\r\n", true},
        {"[other]\r\nx=2\r\n[setup]\r\nSilent = 1\r\n", true},
        {"[setup]\r\nSilent=yes\r\n", false},
        {"[setup]\r\nSilent=01\r\n", false},
        {"[setup]\r\nSilent=0\r\n", false},
        {"[setup]\r\nSilent=10\r\n", false},
        {"[setup]\r\nSilent=\r\n", false},
        {"[other]\r\nSilent=1\r\n", false},
        {"[setup]\r\nQuiet=1\r\n", false},
    };
    wchar_t previous[MAX_PATH] = {};
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no file)");
        std::wstring folder = MakeScratchDir(L"oem");
        if (c.ini) {
            ASSERT_TRUE(WriteFileBytes(folder + L"oem.ini", c.ini));
        }
        ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
        EXPECT_EQ(IsSilentByOemIni(), c.silent);
    }
    // The same file one folder away is not looked at.
    std::wstring folder = MakeScratchDir(L"oem");
    ASSERT_TRUE(WriteFileBytes(folder + L"oem.ini", "[setup]\r\nSilent=1\r\n"));
    ASSERT_TRUE(::SetCurrentDirectoryW((folder + L"..").c_str()));
    EXPECT_FALSE(IsSilentByOemIni());
    ::SetCurrentDirectoryW(previous);
}

bool Contains(const std::vector<std::string>& messages, const std::string& text) {
    for (const auto& m : messages)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

// A run that asks for silence has nobody to answer a box (a deployment tool running as SYSTEM):
// the refusal is logged and the run ends at once with the same exit code. A double-click, and a
// run with switches that ask for no silence, still see the box.
TEST(StartupE2E, SecondInstanceExits3AndLeavesFirstAlone) {
    std::wstring suffix = std::to_wstring(::GetCurrentProcessId());
    std::wstring readyName = L"NorvaneStartupReady_" + suffix, quitName = L"NorvaneStartupQuit_" + suffix;
    platform::KernelHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    platform::KernelHandle quit(::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));
    ASSERT_TRUE(ready && quit);

    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = Quote(TestBin(L"startup_holder.exe")) + L" " + readyName + L" " + quitName;
    ASSERT_TRUE(::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    platform::KernelHandle holder(pi.hProcess), holderThread(pi.hThread);
    // However the test ends, the first instance goes away: later tests need the mapping gone.
    struct Stop {
        HANDLE quit, holder;
        ~Stop() {
            ::SetEvent(quit);
            if (::WaitForSingleObject(holder, 30000) == WAIT_TIMEOUT) ::TerminateProcess(holder, 98);
        }
    } stop{quit.get(), holder.get()};
    HANDLE waits[] = {ready.get(), holder.get()};
    ASSERT_EQ(::WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0)
        << "the first instance did not start";

    struct Case {
        const wchar_t* args;
        const char* oemIni; // written into the current folder; null: none
        bool box;
    } cases[] = {
        {L"", nullptr, true},
        {L"/Log=\"LOGDIR\\Deploy Logs\\second.log\"", nullptr, true},
        {L"/s /Log=\"LOGDIR\\Deploy Logs\\second.log\"", nullptr, false},
        {L"/DontPopMsgBox", nullptr, false},
        {L"", "[setup]\r\nSilent=1\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.args) + (c.oemIni ? " with oem.ini" : ""));
        InstallerCopy installer(L"second");
        if (c.oemIni) {
            ASSERT_TRUE(WriteFileBytes(installer.folder + L"oem.ini", c.oemIni));
        }
        std::wstring args = c.args;
        std::wstring logDir = installer.folder.substr(0, installer.folder.size() - 1);
        size_t at = args.find(L"LOGDIR");
        if (at != std::wstring::npos) args.replace(at, 6, logDir);
        SetupRun run = installer.Run(args);
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 3u);
        if (c.box) {
            ExpectBoxes(run, {kSecondInstanceText});
        } else {
            ExpectBoxes(run, {});
        }
        if (at == std::wstring::npos) continue;
        // The log says why, and its last line says what the caller was told.
        std::vector<std::string> log = LogMessages(installer.folder + L"Deploy Logs\\second.log");
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(Contains(log, "One instance is running"));
        EXPECT_EQ(Contains(log, "silent run, message not shown:"), !c.box);
        EXPECT_EQ(log.back(), "exit code:3");
    }

    EXPECT_EQ(::WaitForSingleObject(holder.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the first instance ended";
    ::SetEvent(quit.get());
    ASSERT_EQ(::WaitForSingleObject(holder.get(), 30000), WAIT_OBJECT_0);
    DWORD holderExit = 0;
    ::GetExitCodeProcess(holder.get(), &holderExit);
    EXPECT_EQ(holderExit, 0u) << "6: its mapping was written; 7: its mutex was taken";
}

TEST(StartupE2E, RestartPendingService) {
    struct Case {
        bool createDisabled;
        const wchar_t* args;
        DWORD exitCode;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {true, L"", 5, {kRestartText}},
        {true, L"/s", 5, {}},
        // No service: the start-up goes on and stops at the missing payload, silently.
        {false, L"", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.createDisabled ? "disabled service " : "no service ") +
                     platform::WideToUtf8(c.args));
        EncryptedDiskService service;
        ASSERT_FALSE(service.Exists());
        if (c.createDisabled) {
            ASSERT_TRUE(service.CreateDisabled()) << ::GetLastError();
        }
        InstallerCopy installer(L"reboot");
        SetupRun run = installer.Run(c.args);
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode);
        ExpectBoxes(run, c.boxes);
        EXPECT_EQ(service.Exists(), c.createDisabled) << "the check must not remove the service";
    }
}

TEST(StartupE2E, WindowsVersionInRealProcess) {
    struct Case {
        const wchar_t* wineVersion;
        const wchar_t* args;
        DWORD shown; // what a program named setup.exe then sees: major | minor << 8
        std::vector<std::wstring> boxes;
    } cases[] = {
        {L"win2k", L"", 0x0005, {kOldSystemText}},
        {L"win2k", L"/s", 0x0005, {}},
        // Accepted systems go on to the missing payload: exit 2 as well, but without a message.
        {L"winxp", L"", 0x0105, {}},
        {L"win2003", L"", 0x0205, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.wineVersion) + " " + platform::WideToUtf8(c.args));
        WineVersionForSetup version(c.wineVersion);
        // First make sure the setting reaches a program of that name at all.
        SetupRun probe = InstallerCopy(L"version", TestBin(L"startup_version.exe")).Run();
        ASSERT_TRUE(probe.started);
        ASSERT_EQ(probe.exitCode, c.shown);
        SetupRun run = InstallerCopy(L"version").Run(c.args);
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 2u);
        ExpectBoxes(run, c.boxes);
    }
}

// Runs with /e: an engine that initialised would extract both packets next to the installer.
TEST(StartupE2E, EngineInitFailureExits2WithoutMessage) {
    const std::string sample = ReadFileBytes(EnvDir("SOURCE_DIR") + L"sample\\packet0\\setup.xml");
    ASSERT_FALSE(sample.empty());
    struct Case {
        const wchar_t* what;
        bool packed;          // built by the packer with the setup.xml below
        const char* setupXml; // null: packet 0 has none
        size_t padTo;         // unpacked stub: zero bytes appended up to this size
        DWORD exitCode;
    } cases[] = {
        {L"no packet block", false, nullptr, 0, 2},
        // Large enough to be looked at, but the bytes after the image are no packet block.
        {L"padding instead of a packet block", false, nullptr, 0x180000, 2},
        {L"no setup.xml in packet 0", true, nullptr, 0, 2},
        {L"empty setup.xml", true, "", 0, 2},
        {L"setup.xml cut short", true, "<?xml version=\"1.0\"?><config><office><info iid=\"", 0, 2},
        // The same installer with a sound setup.xml does start: the failures above are the engine's.
        {L"sample setup.xml", true, sample.c_str(), 0, 0},
    };
    std::string pack = "set -e; exec >/dev/null 2>&1 </dev/null\n";
    std::vector<std::unique_ptr<InstallerCopy>> installers;
    for (const auto& c : cases) {
        installers.push_back(std::make_unique<InstallerCopy>(L"init", ShipBin(L"setup.exe"), c.padTo));
        if (!c.packed) continue;
        const std::wstring& dir = installers.back()->folder;
        ASSERT_TRUE(::CreateDirectoryW((dir + L"pkt0").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW((dir + L"prod").c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(dir + L"pkt0\\product.xml", "<product/>"));
        if (c.setupXml) {
            ASSERT_TRUE(WriteFileBytes(dir + L"pkt0\\setup.xml", c.setupXml));
        }
        ASSERT_TRUE(WriteFileBytes(dir + L"prod\\readme.txt", "product"));
        const std::string u = ToUnixPath(dir);
        pack += "'" + ToUnixPath(ShipBin(L"mkinstaller")) + "' --stub '" + u + "setup.exe' --out '" + u +
                "packed.exe' '" + u + "pkt0' '" + u + "prod'\nmv '" + u + "packed.exe' '" + u +
                "setup.exe'\n";
    }
    ASSERT_EQ(RunUnixShell(pack), 0) << "the packer failed";

    for (size_t i = 0; i < installers.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(platform::WideToUtf8(c.what));
        SetupRun run = installers[i]->Run(L"/e");
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode);
        ExpectBoxes(run, {});
        EXPECT_EQ(FileExists(installers[i]->folder + L"extract\\install\\product.xml"), c.exitCode == 0);
    }
}

TEST(StartupE2E, CompatibilityAssistantValue) {
    const wchar_t kPersisted[] = L"Software\\Microsoft\\Windows "
                                 L"NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
    InstallerCopy installer(L"pca");
    {
        platform::RegKey key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kPersisted, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
            ::RegDeleteValueW(key.get(), installer.exe.c_str());
    }
    SetupRun run = installer.Run();
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);

    platform::RegKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kPersisted, 0, KEY_READ, key.put()), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof(value);
    ASSERT_EQ(::RegQueryValueExW(key.get(), installer.exe.c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, sizeof(DWORD));
    EXPECT_EQ(value, 1u);
}

} // namespace
