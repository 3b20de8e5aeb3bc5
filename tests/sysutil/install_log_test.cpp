// The install log: line format, cut, rotation, draining at stop, unwritable files, the marker key,
// and pausing through the permit event from another process.
#include "sysutil/install_log.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <clocale>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

// A marker key of this test's own under HKCU: the machine-wide one is shared with tests that run
// at the same time, so it is neither created nor removed here.
class MarkerKey {
public:
    explicit MarkerKey(bool create) {
        static LONG counter = 0;
        m_name = L"Software\\NorvaneLogTest_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                 std::to_wstring(::InterlockedIncrement(&counter));
        platform::RegKey key;
        if (create) {
            EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                        nullptr, key.put(), nullptr),
                      ERROR_SUCCESS);
        }
    }
    ~MarkerKey() { ::RegDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str()); }
    const std::wstring& name() const { return m_name; }

private:
    std::wstring m_name;
};

// A log switched on by its own marker key, writing into a folder the log itself has to create.
struct ScratchLog {
    explicit ScratchLog(bool markerPresent = true)
        : marker(markerPresent), log(HKEY_CURRENT_USER, marker.name()),
          folder(MakeScratchDir(L"log") + L"Setup\\"), path(folder + L"tovrasetup.log") {}
    MarkerKey marker;
    LogWriter log;
    std::wstring folder;
    std::wstring path;
};

// The messages of a log file, time stamps checked and removed.
std::vector<std::string> Messages(const std::string& text) {
    static const std::regex line(
        "[1-9][0-9]{3}-[1-9][0-9]?-[1-9][0-9]? [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{3}  ([^\r\n]*)\r\n");
    std::vector<std::string> messages;
    auto pos = text.cbegin();
    std::smatch m;
    while (pos != text.cend()) {
        if (!std::regex_search(pos, text.cend(), m, line, std::regex_constants::match_continuous)) {
            ADD_FAILURE() << "not a log line at offset " << (pos - text.cbegin());
            break;
        }
        messages.push_back(m[1]);
        pos = m[0].second;
    }
    return messages;
}

ULONGLONG ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return ((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}

TEST(InstallLog, LineIsTimeStampTwoBlanksMessageCrLf) {
    ScratchLog t;
    ASSERT_TRUE(t.log.StartLog(t.path));
    SYSTEMTIME before = {};
    ::GetLocalTime(&before);
    EXPECT_EQ(t.log.WriteLog("step %d of %ws", 7, L"setup"), 15);
    // Wide text goes through the C runtime's locale, which the installer sets to "chs".
    std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "chs"), nullptr);
    EXPECT_EQ(t.log.WriteLog("%ws", L"\u5b89\u88c5"), 4);
    std::setlocale(LC_ALL, oldLocale.c_str());
    t.log.StopLog();

    std::string text = ReadFileBytes(t.path);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(text, m,
                         std::regex("([0-9]+)-([0-9]+)-([0-9]+) ([0-9]{2}):([0-9]{2}):([0-9]{2}) ([0-9]{3})  "
                                    "step 7 of setup\r\n"
                                    "[^\r\n]+  \xb0\xb2\xd7\xb0\r\n")))
        << text;
    EXPECT_EQ(std::stoi(m[1]), before.wYear);
    EXPECT_EQ(std::stoi(m[2]), before.wMonth);
    EXPECT_LT(std::stoi(m[4]), 24);
    EXPECT_LT(std::stoi(m[5]), 60);
    // Year, month and day carry no leading zeros.
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(m[i].str()[0], '0') << m[i];
}

TEST(InstallLog, MessageIsCutAt499Characters) {
    struct Case {
        size_t length;
        size_t written;
        bool cut;
    };
    const Case cases[] = {
        {1, 1, false}, {498, 498, false}, {499, 499, false}, {500, 499, true}, {600, 499, true}};
    ScratchLog t;
    ASSERT_TRUE(t.log.StartLog(t.path));
    for (const Case& c : cases) {
        std::string message(c.length, 'a' + static_cast<char>(c.length % 26));
        int result = t.log.WriteLog("%s", message.c_str());
        // A cut message is still written; the count then says so by being negative.
        if (c.cut) {
            EXPECT_LT(result, 0) << c.length;
        } else {
            EXPECT_EQ(result, static_cast<int>(c.length));
        }
    }
    t.log.StopLog();
    std::vector<std::string> messages = Messages(ReadFileBytes(t.path));
    ASSERT_EQ(messages.size(), std::size(cases));
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i], std::string(cases[i].written, 'a' + static_cast<char>(cases[i].length % 26)));
}

TEST(InstallLog, LogOfHalfAMegabyteMovesToBackupAtStart) {
    struct Case {
        size_t size;
        bool rotated;
    };
    for (const Case c : {Case{524287, false}, Case{524288, true}}) {
        SCOPED_TRACE(c.size);
        ScratchLog t;
        ASSERT_TRUE(::CreateDirectoryW(t.folder.c_str(), nullptr));
        std::string old(c.size, 'o');
        const std::wstring backup = t.path + L"0";
        ASSERT_TRUE(WriteFileBytes(t.path, old));
        // A read-only backup is replaced all the same.
        ASSERT_TRUE(WriteFileBytes(backup, "older backup"));
        ::SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_READONLY);

        ASSERT_TRUE(t.log.StartLog(t.path));
        t.log.WriteLog("new run");
        t.log.StopLog();

        std::string log = ReadFileBytes(t.path);
        if (c.rotated) {
            EXPECT_EQ(ReadFileBytes(backup), old);
            EXPECT_EQ(Messages(log), std::vector<std::string>{"new run"});
        } else {
            EXPECT_EQ(ReadFileBytes(backup), "older backup");
            ASSERT_GT(log.size(), old.size());
            EXPECT_EQ(log.compare(0, old.size(), old), 0);
            EXPECT_EQ(Messages(log.substr(old.size())), std::vector<std::string>{"new run"});
        }
        ::SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(InstallLog, SecondRunAppendsAfterTheFirst) {
    ScratchLog t;
    for (const char* run : {"first run", "second run"}) {
        LogWriter log(HKEY_CURRENT_USER, t.marker.name());
        ASSERT_TRUE(log.StartLog(t.path));
        log.WriteLog("%s", run);
        log.StopLog();
    }
    EXPECT_EQ(Messages(ReadFileBytes(t.path)), (std::vector<std::string>{"first run", "second run"}));
}

TEST(InstallLog, StopLogWritesEveryAcceptedLineInOrderPerThread) {
    const int kThreads = 4, kLines = 300;
    ScratchLog t;
    ASSERT_TRUE(t.log.StartLog(t.path));
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back([&t, id] {
            for (int n = 0; n < kLines; ++n)
                t.log.WriteLog("thread %d line %d", id, n);
        });
    for (auto& th : threads)
        th.join();
    t.log.StopLog();
    EXPECT_EQ(t.log.WriteLog("after stop"), 0);

    std::vector<int> next(kThreads, 0);
    for (const std::string& message : Messages(ReadFileBytes(t.path))) {
        int id = -1, n = -1;
        ASSERT_EQ(std::sscanf(message.c_str(), "thread %d line %d", &id, &n), 2) << message;
        ASSERT_TRUE(id >= 0 && id < kThreads) << message;
        EXPECT_EQ(n, next[id]++) << message;
    }
    for (int id = 0; id < kThreads; ++id)
        EXPECT_EQ(next[id], kLines) << "thread " << id;
}

TEST(InstallLog, WithoutMarkerKeyNothingIsCreated) {
    ScratchLog t(false);
    EXPECT_FALSE(t.log.StartLog(t.path));
    EXPECT_EQ(t.log.WriteLog("ignored %d", 1), 0);
    t.log.StopLog();
    EXPECT_FALSE(FileExists(t.folder));
    // The process-wide log is never started in this process: it takes nothing either.
    EXPECT_EQ(WriteLog("process log %d", 2), 0);
    StopLog();
}

TEST(InstallLog, LockedFileKeepsLinesQueuedWithoutSpinning) {
    ScratchLog t;
    ASSERT_TRUE(t.log.StartLog(t.path));
    {
        platform::FileHandle hold(::CreateFileW(t.path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(hold);
        EXPECT_GT(t.log.WriteLog("first"), 0);
        ::Sleep(300);
        // The writer has failed to open the file by now; it must wait for the next line, not retry
        // in a tight loop. Measured here: an idle second costs 0-10 ms of this process's time, a
        // retrying writer 150 ms and more (most of its cost lands in the Wine server).
        ULONGLONG cpuBefore = ProcessCpuMs();
        ::Sleep(1000);
        EXPECT_LT(ProcessCpuMs() - cpuBefore, 80u);
        EXPECT_GT(t.log.WriteLog("second"), 0);
        ::Sleep(100);
    }
    EXPECT_GT(t.log.WriteLog("third"), 0);
    t.log.StopLog();
    EXPECT_FALSE(t.log.LinesLost()) << "lines that waited for the file were written in the end";
    EXPECT_EQ(Messages(ReadFileBytes(t.path)), (std::vector<std::string>{"first", "second", "third"}));
}

TEST(InstallLog, UncreatableFolderLosesLinesButStops) {
    ScratchLog t;
    // A file where the log's folder should be: the folder can never be created.
    ASSERT_TRUE(WriteFileBytes(t.folder.substr(0, t.folder.size() - 1), "in the way"));
    ASSERT_TRUE(t.log.StartLog(t.path));
    EXPECT_GT(t.log.WriteLog("nowhere to go"), 0);
    t.log.StopLog();
    EXPECT_TRUE(t.log.LinesLost());
    EXPECT_FALSE(FileExists(t.path));
    EXPECT_EQ(ReadFileBytes(t.folder.substr(0, t.folder.size() - 1)), "in the way");
}

// The administrator's file: written without any marker key, its folders created, a relative name
// taken from the current folder at the start (the writer opens the file again for every batch).
TEST(InstallLog, ChosenFileNeedsNoMarkerKey) {
    ScratchLog t(false);
    std::wstring chosen = t.folder + L"Deploy Logs\\deep\\setup.log";
    ASSERT_TRUE(t.log.StartLogToFile(chosen));
    EXPECT_GT(t.log.WriteLog("first %d", 1), 0);
    t.log.StopLog();
    EXPECT_FALSE(t.log.LinesLost());
    EXPECT_EQ(Messages(ReadFileBytes(chosen)), std::vector<std::string>{"first 1"});

    wchar_t previous[MAX_PATH] = {};
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    std::wstring here = MakeScratchDir(L"log_relative");
    ASSERT_TRUE(::SetCurrentDirectoryW(here.c_str()));
    ScratchLog r(false);
    bool started = r.log.StartLogToFile(L"sub\\relative.log");
    ::SetCurrentDirectoryW(previous);
    ASSERT_TRUE(started);
    EXPECT_EQ(r.log.Path(), here + L"sub\\relative.log");
    EXPECT_GT(r.log.WriteLog("after the folder changed"), 0);
    r.log.StopLog();
    EXPECT_EQ(Messages(ReadFileBytes(here + L"sub\\relative.log")),
              std::vector<std::string>{"after the folder changed"});
}

// A file that cannot be written is known at the start: the log stays off and takes no line.
TEST(InstallLog, ChosenFileThatCannotBeWrittenIsRefusedAtTheStart) {
    std::wstring base = MakeScratchDir(L"log_refused");
    ASSERT_TRUE(WriteFileBytes(base + L"blocker", "a file where a folder should be"));
    ASSERT_TRUE(::CreateDirectoryW((base + L"folder").c_str(), nullptr));
    const std::wstring paths[] = {
        L"",                          // no name given
        base + L"blocker\\setup.log", // its folder cannot be made
        base + L"folder",             // a folder, not a file
        base + L"folder\\",           // a folder name
        base + L"bad\"quote.log",     // a name Windows refuses
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(platform::WideToUtf8(path));
        ScratchLog t(true); // the marker does not matter for a chosen file
        EXPECT_FALSE(t.log.StartLogToFile(path));
        EXPECT_FALSE(t.log.IsEnabled());
        EXPECT_EQ(t.log.WriteLog("nowhere"), 0);
        t.log.StopLog();
    }
    EXPECT_EQ(ReadFileBytes(base + L"blocker"), "a file where a folder should be");
}

TEST(InstallLog, AnotherProcessPausesAndResumesTheLog) {
    ScratchLog t;
    ASSERT_TRUE(t.log.StartLog(t.path));
    const std::wstring helper =
        Quote(TestBin(L"log_permit.exe")) + L" " + std::to_wstring(::GetCurrentProcessId());
    EXPECT_GT(t.log.WriteLog("before pause"), 0);

    ProcessResult reset = RunProcess(helper + L" reset");
    ASSERT_TRUE(reset.started);
    ASSERT_EQ(reset.exitCode, 0u);
    EXPECT_EQ(t.log.WriteLog("while paused"), 0);

    ProcessResult set = RunProcess(helper + L" set");
    ASSERT_TRUE(set.started);
    ASSERT_EQ(set.exitCode, 0u);
    EXPECT_GT(t.log.WriteLog("after resume"), 0);
    t.log.StopLog();
    EXPECT_EQ(Messages(ReadFileBytes(t.path)), (std::vector<std::string>{"before pause", "after resume"}));
}

TEST(InstallLog, PermitEventLeavesItsSecurityToAdministratorsAndSystem) {
    ScratchLog t;
    ASSERT_TRUE(t.log.StartLog(t.path));
    platform::KernelHandle event(
        ::OpenEventW(READ_CONTROL, FALSE, LogWriter::PermitEventName(::GetCurrentProcessId()).c_str()));
    ASSERT_TRUE(event);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(event.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    std::unique_ptr<void, decltype(&::LocalFree)> freeDescriptor(descriptor, &::LocalFree);
    // A null DACL would let anyone change the event's security.
    ASSERT_NE(dacl, nullptr);

    BYTE everyone[SECURITY_MAX_SID_SIZE], system[SECURITY_MAX_SID_SIZE], admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(everyone);
    ASSERT_TRUE(::CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
    size = sizeof(system);
    ASSERT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
    size = sizeof(admins);
    ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));

    const DWORD kEveryoneRights = SYNCHRONIZE | EVENT_MODIFY_STATE | READ_CONTROL;
    const DWORD kOwnerRights = WRITE_DAC | WRITE_OWNER | DELETE;
    DWORD everyoneMask = 0, systemMask = 0, adminsMask = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, reinterpret_cast<void**>(&header)));
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        PSID sid = &ace->SidStart;
        if (::EqualSid(sid, system))
            systemMask |= ace->Mask;
        else if (::EqualSid(sid, admins))
            adminsMask |= ace->Mask;
        else if (::EqualSid(sid, everyone))
            everyoneMask |= ace->Mask;
        else
            EXPECT_EQ(ace->Mask & kOwnerRights, 0u) << "ACE " << i;
    }
    EXPECT_EQ(everyoneMask, kEveryoneRights);
    EXPECT_EQ(systemMask & EVENT_ALL_ACCESS, static_cast<DWORD>(EVENT_ALL_ACCESS));
    EXPECT_EQ(adminsMask & EVENT_ALL_ACCESS, static_cast<DWORD>(EVENT_ALL_ACCESS));
}

// The process-wide log follows HKLM "SOFTWARE\Norvane\Test". That key is shared with tests running
// at the same time, so the helper sees a key of this test's own as its HKEY_LOCAL_MACHINE: both
// cases run every time, whatever the others do with the machine-wide marker meanwhile.
TEST(InstallLog, ProcessLogFollowsMachineMarkerAndDrainsBeforeExit) {
    const int kLines = 500;
    for (bool markerPresent : {true, false}) {
        SCOPED_TRACE(markerPresent ? "marker present" : "marker absent");
        MarkerKey machine(true);
        platform::RegKey marker;
        if (markerPresent) {
            ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER,
                                        (machine.name() + L"\\SOFTWARE\\Norvane\\Test").c_str(), 0, nullptr,
                                        0, KEY_ALL_ACCESS, nullptr, marker.put(), nullptr),
                      ERROR_SUCCESS);
        }
        std::wstring folder = MakeScratchDir(L"log_global") + L"Setup\\";
        std::wstring path = folder + L"tovrasetup.log";
        ProcessResult r = RunProcess(Quote(TestBin(L"log_global.exe")) + L" " + Quote(path) + L" " +
                                     std::to_wstring(kLines) + L" " + Quote(machine.name()));
        if (markerPresent) {
            // The key chain goes before the stand-in for the machine itself is removed.
            marker.reset();
            for (const wchar_t* sub : {L"\\SOFTWARE\\Norvane\\Test", L"\\SOFTWARE\\Norvane", L"\\SOFTWARE"})
                ::RegDeleteKeyW(HKEY_CURRENT_USER, (machine.name() + sub).c_str());
        }
        ASSERT_TRUE(r.started);
        if (!markerPresent) {
            EXPECT_EQ(r.exitCode, 0u);
            EXPECT_FALSE(FileExists(folder));
            continue;
        }
        ASSERT_EQ(r.exitCode, 1u);
        std::vector<std::string> messages = Messages(ReadFileBytes(path));
        ASSERT_EQ(messages.size(), static_cast<size_t>(kLines));
        for (int i = 0; i < kLines; ++i)
            EXPECT_EQ(messages[i], "global line " + std::to_string(i));
    }
}

} // namespace
