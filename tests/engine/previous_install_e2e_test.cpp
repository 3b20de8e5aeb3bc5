// The previous installation as the install worker meets it: registry fixtures in the Wine prefix,
// a fake uninstaller and stand-ins for the running client. Every test here touches the same keys,
// so they all live in this one program and each removes what it made. The installs of the
// end-to-end tests write and read those keys too: hence the e2e lock of this file name.
#include "engine/previous_install.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "engine/ninsall.h"
#include "engine/saved_account.h"
#include "platform/string_util.h"
#include "tests/support/test_env.h"
#include "tests/sysutil/child_process.h"

using namespace testsupport;

namespace {

// The fixtures write this key under HKEY_LOCAL_MACHINE only. Its InstallDir and StartMenuDir
// values decide whether the engine sees an old copy.
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra";
// Used under two roots: the machine key holds ShellExtVersion and InstallRoot, the user key holds
// the account values that must survive an uninstall.
const wchar_t kProductKey[] = L"SOFTWARE\\Tovra";
const wchar_t kOfficeUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane Office";

// One OnStep call, kept as a value so that a whole sequence of reports can be compared with the
// expected one in a single EXPECT_EQ.
struct ReportRecord {
    int progress;
    int step;
    int error;
    std::wstring text;
    bool operator==(const ReportRecord& o) const {
        return progress == o.progress && step == o.step && error == o.error && text == o.text;
    }
};

// GoogleTest prints a record through this operator when a comparison fails. The text is converted
// because a narrow stream does not take a std::wstring.
std::ostream& operator<<(std::ostream& os, const ReportRecord& r) {
    return os << "(" << r.progress << ", " << r.step << ", " << r.error << ", "
              << platform::WideToUtf8(r.text) << ")";
}

// Keeps the step reports: the byte and item reports do not come from this part of the engine.
class StepRecorder : public IInstallProgress {
public:
    // Only a reference is kept, so the vector must outlive the recorder.
    explicit StepRecorder(std::vector<ReportRecord>& reports) : m_reports(reports) {}
    void OnStep(int progress, int step, int error, const wchar_t* text) override {
        // A null text is stored as an empty one, since building a std::wstring from a null pointer
        // is undefined.
        m_reports.push_back({progress, step, error, text ? text : L""});
    }
    void OnTotalBytes(ULONGLONG) override {}
    void OnBytesWritten(UINT32) override {}
    void OnItem(int, int) override {}

private:
    std::vector<ReportRecord>& m_reports;
};

// The single report expected when an old copy is to be replaced; in the tests it goes together
// with a result of 1 and the cover flag set.
const ReportRecord kUninstallReport = {20, StepUninstallOld, 0, L"正在卸载旧版本"};
// The report expected with a result of 0, when the start menu folder name is refused.
const ReportRecord kRefusalReport = {2, StepExtract, InstallErrForeignFolder, L"quillo不要覆盖哦"};

// Creates the key if needed and stores text under the given string type. A failed ASSERT leaves
// only this helper, not the test that called it.
void SetValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The terminators are part of the stored size. "Sorbix" as REG_SZ takes 7 characters, or 14
    // bytes; as REG_MULTI_SZ it takes 8, or 16 bytes, because the list needs an empty string at
    // its end.
    std::vector<wchar_t> data(text.begin(), text.end());
    data.push_back(L'\0');
    if (type == REG_MULTI_SZ) data.push_back(L'\0');
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                              static_cast<DWORD>(data.size() * sizeof(wchar_t))));
    ::RegCloseKey(key);
}

void SetDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    ::RegCloseKey(key);
}

// Makes a key without any values, for probes that look only at whether the key exists.
void CreateKey(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ::RegCloseKey(key);
}

// Empty text for a value that is absent or not a string.
bool ReadValue(HKEY root, const wchar_t* path, const wchar_t* name, std::wstring& out) {
    wchar_t buffer[1024] = {};
    // One character less than the buffer holds, so the zeroed last element still ends the text if
    // the stored data has no terminator. Longer data makes the query fail, and the function
    // returns false.
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    LONG status = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    out = buffer;
    // The text is handed out for other types too, but only REG_SZ counts as success. A restored
    // value that was REG_EXPAND_SZ before therefore has to come back as REG_SZ to pass.
    return type == REG_SZ;
}

// SHDeleteKeyW removes a key with everything below it. Results are ignored because most tests
// create only some of these keys, and deleting an absent one changes nothing.
void RemoveKeys() {
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, kProductKey);
    ::SHDeleteKeyW(HKEY_CURRENT_USER, kProductKey);
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, kOfficeUninstallKey);
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norvane");
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Baidu");
    ::SHDeleteKeyW(HKEY_CURRENT_USER, kAccountBackupKey);
}

// Gives each test an engine whose step reports end up in m_reports. GoogleTest builds a new
// fixture object per test, so state carries over only between the cases looped over inside one
// test.
class PreviousInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // Also cleans before the test, because a run that was stopped midway never reached its
        // TearDown.
        RemoveKeys();
        m_install.m_pProgress = &m_recorder;
    }
    void TearDown() override { RemoveKeys(); }

    NInsall m_install;
    std::vector<ReportRecord> m_reports;
    StepRecorder m_recorder{m_reports};
};

// Scratch folders end in a backslash, while the registry value and the expected command line need
// the bare folder: "C:\work\" becomes "C:\work".
std::wstring WithoutTrailingBackslash(std::wstring path) {
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

// ---- ProcessOldProduct without a run of the uninstaller ----

struct OldProductCase {
    const char* name;
    // When false, the three fields after it are not used and no uninstall key is written.
    bool uninstallKey;
    DWORD installDirType; // 0: value missing
    // Length of the whole InstallDir text in characters, without its terminator.
    size_t installDirLength;
    bool startMenuDir;
    // Goes into m_strStartMenuDirectory, the folder name asked for by the new installation, not
    // the one in the registry.
    const wchar_t* startMenuArgument;
    BOOL result;
    std::vector<ReportRecord> reports;
    BOOL cover;
};

// Three outcomes are possible: a refusal (0, refusal report, no cover), a replacement (1,
// uninstall report, cover), or nothing to replace (1, no report, no cover). "MyQuillo Apps" shows
// that the name is refused wherever it occurs in the text. The refusal needs the uninstall key but
// comes even when InstallDir is missing.
TEST_F(PreviousInstall, DecidesFromTheUninstallKey) {
    const OldProductCase cases[] = {
        {"no installed copy", false, 0, 0, false, L"Quillo", 1, {}, 0},
        {"refusal", true, REG_SZ, 20, true, L"MyQuillo Apps", 0, {kRefusalReport}, 0},
        {"refusal even when a value is missing", true, 0, 0, true, L"Quillo", 0, {kRefusalReport}, 0},
        {"the name is case-sensitive", true, REG_SZ, 20, true, L"quillo", 1, {kUninstallReport}, 1},
        {"StartMenuDir missing", true, REG_SZ, 20, false, L"", 1, {}, 0},
        {"InstallDir missing", true, 0, 0, true, L"", 1, {}, 0},
        {"259 characters are read", true, REG_SZ, 259, true, L"", 1, {kUninstallReport}, 1},
        {"260 characters are not", true, REG_SZ, 260, true, L"", 1, {}, 0},
        {"expandable text", true, REG_EXPAND_SZ, 30, true, L"", 1, {kUninstallReport}, 1},
        {"first string of a multi-string", true, REG_MULTI_SZ, 30, true, L"", 1, {kUninstallReport}, 1},
        {"a number is not read", true, REG_DWORD, 0, true, L"", 1, {}, 0},
    };
    for (const OldProductCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one engine and one registry, so keys, reports and cover flag are reset
        // here; otherwise a flag of 1 from one row would fail the next row that expects 0.
        RemoveKeys();
        m_reports.clear();
        m_install.m_bInstallCover = 0;
        m_install.m_strStartMenuDirectory = c.startMenuArgument;
        // A user value that must stay untouched when nothing is uninstalled.
        SetValue(HKEY_CURRENT_USER, kProductKey, L"UserName", REG_SZ, L"kept");
        if (c.uninstallKey) {
            SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ,
                     L"C:\\nowhere\\uninst.exe");
            if (c.startMenuDir)
                SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"StartMenuDir", REG_SZ, L"Sorbix");
            // A folder without an uninstaller: the report and the cover flag still come.
            std::wstring dir = L"C:\\nowhere";
            // Pads the 10 characters of "C:\nowhere" to the wanted length: 259 adds 249 and, with
            // the terminator, fills 260 characters. The comparison keeps a length of 0 from
            // wrapping around in the unsigned subtraction.
            dir.append(c.installDirLength > dir.size() ? c.installDirLength - dir.size() : 0, L'x');
            if (c.installDirType == REG_DWORD)
                SetDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDir", 5);
            else if (c.installDirType)
                SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDir", c.installDirType, dir);
        }
        EXPECT_EQ(c.result, ProcessOldProduct(m_install));
        EXPECT_EQ(c.reports, m_reports);
        EXPECT_EQ(c.cover, m_install.m_bInstallCover);
        std::wstring value;
        // Checked for every row, so the value must also survive the rows that report an uninstall.
        EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, kProductKey, L"UserName", value));
        EXPECT_EQ(L"kept", value);
    }
}

// ---- ProcessOldProduct with the old version's uninstaller ----

TEST_F(PreviousInstall, UninstallsTheOldCopyAndKeepsTheUserSettings) {
    const std::wstring dir = WithoutTrailingBackslash(MakeScratchDir(L"old copy"));
    ASSERT_TRUE(
        ::CopyFileW(TestBin(L"oldproduct_uninst.exe").c_str(), (dir + L"\\uninst.exe").c_str(), FALSE));
    // Together these three values describe a complete old copy, with InstallDir and StartMenuDir
    // stored in types other than REG_SZ.
    SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, dir + L"\\uninst.exe");
    SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDir", REG_EXPAND_SZ, dir);
    SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"StartMenuDir", REG_MULTI_SZ, L"Sorbix");
    // Longer than the 259 characters accepted for InstallDir and the account values: InstallRoot
    // has to arrive uncut all the same.
    const std::wstring longRoot(300, L'r');
    SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"ShellExtVersion", REG_SZ, L"3.1.0");
    SetValue(HKEY_LOCAL_MACHINE, kProductKey, L"InstallRoot", REG_SZ, longRoot);

    struct UserValue {
        const wchar_t* name;
        DWORD type;
        // The text stored before the run; unused for the REG_DWORD row, which stores 42 instead.
        std::wstring before;
        bool restored;
    };
    const UserValue values[] = {
        {L"BindEmail", REG_SZ, L"someone@example.com", true},
        {L"{5f3cde84-0629-43e4-8ec2-98524cf82edf}", REG_SZ, L"token", true},
        {L"DiskType", REG_SZ, L"", false}, // empty: not written back
        {L"SyncRoot", REG_EXPAND_SZ, L"D:\\同步盘", true},
        {L"UserId", REG_DWORD, L"", false}, // not a string: not read
        {L"UserName", REG_SZ, std::wstring(259, L'u'), true},
        {L"Logintype", REG_SZ, std::wstring(260, L'l'), false}, // too long: not read
    };
    for (const UserValue& v : values) {
        if (v.type == REG_DWORD)
            SetDword(HKEY_CURRENT_USER, kProductKey, v.name, 42);
        else
            SetValue(HKEY_CURRENT_USER, kProductKey, v.name, v.type, v.before);
    }

    // Does not contain the refused name, so the run goes on to the uninstaller.
    m_install.m_strStartMenuDirectory = L"Sorbix";
    EXPECT_EQ(1, ProcessOldProduct(m_install));

    EXPECT_EQ(std::vector<ReportRecord>{kUninstallReport}, m_reports);
    EXPECT_EQ(1, m_install.m_bInstallCover);
    EXPECT_EQ(L"3.1.0", m_install.m_strOldShellExtVersion);
    EXPECT_EQ(longRoot, m_install.m_strOldInstallRoot);

    // The uninstaller ran and waited for: its record is there once ProcessOldProduct returns.
    const std::string raw = ReadFileBytes(dir + L"\\uninst_cmdline.txt");
    // The record is read as text next, so an absent or empty one stops the test here.
    ASSERT_FALSE(raw.empty());
    // The file holds raw UTF-16, two bytes to a character, so the byte count is divided by the
    // size of wchar_t.
    const std::wstring line(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
    // The order matters: the folder is expected last and without quotes, although the scratch
    // folder is named with a space.
    const std::wstring parameters =
        L" /EncryptedDisk /InstallCheck=1 /HideUninstInfoPage=1 /InstallCover /S _?=" + dir;
    // Without this check a shorter line would make the subtraction below wrap around, and substr
    // would throw.
    ASSERT_GE(line.size(), parameters.size());
    // Only the tail is compared, which leaves open how the program path in front is quoted; the
    // next check looks for that path anywhere in the line.
    EXPECT_EQ(parameters, line.substr(line.size() - parameters.size())) << platform::WideToUtf8(line);
    EXPECT_NE(std::wstring::npos, line.find(dir + L"\\uninst.exe")) << platform::WideToUtf8(line);

    for (const UserValue& v : values) {
        SCOPED_TRACE(platform::WideToUtf8(v.name));
        std::wstring after;
        const bool present = ReadValue(HKEY_CURRENT_USER, kProductKey, v.name, after);
        // DiskType and Logintype were stored as REG_SZ, so false means they are really gone and
        // not merely unreadable. For UserId, false also covers a number that is still there.
        EXPECT_EQ(v.restored, present);
        if (v.restored) {
            EXPECT_EQ(v.before, after);
        }
    }
    // The durable copy made for the uninstaller's run is gone once the values are back.
    HKEY backup = nullptr;
    EXPECT_NE(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, kAccountBackupKey, 0, KEY_READ, &backup));
}

// A backup left by a run stopped during the uninstaller: its values fill in what the account
// lacks (a value present now is newer and stays), then it is removed; without the account's key
// nothing is created.
TEST_F(PreviousInstall, ABackupLeftByAStoppedRunIsRestoredOnce) {
    // The keys are cleared at the start of each round, so the second one begins without the
    // account key that the first one had.
    for (bool userKey : {true, false}) {
        SCOPED_TRACE(userKey ? "account key present" : "account key gone");
        RemoveKeys();
        for (int i = 0; i < SavedAccount::kCount; ++i)
            SetValue(HKEY_CURRENT_USER, kAccountBackupKey, SavedAccount::kNames[i], REG_SZ,
                     std::wstring(L"saved ") + SavedAccount::kNames[i]);
        if (userKey) SetValue(HKEY_CURRENT_USER, kProductKey, L"UserName", REG_SZ, L"signed in since");

        OldProduct old;
        // No uninstall key exists here, so the backup has to be restored even though no old copy
        // is found.
        EXPECT_EQ(1, CheckOldProduct(m_install, old));
        EXPECT_FALSE(old.present);
        HKEY key = nullptr;
        EXPECT_NE(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, kAccountBackupKey, 0, KEY_READ, &key));
        if (!userKey) {
            // A restore must not bring an account key into being where there is none.
            EXPECT_NE(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key));
            continue;
        }
        for (int i = 0; i < SavedAccount::kCount; ++i) {
            std::wstring value;
            EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, kProductKey, SavedAccount::kNames[i], value));
            const std::wstring name = SavedAccount::kNames[i];
            // UserName keeps the text written after the backup, while any other name X reads
            // "saved X".
            EXPECT_EQ(name == L"UserName" ? L"signed in since" : L"saved " + name, value);
        }
    }
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(PreviousInstall, NothingIsWrittenBackWhenTheUserKeyIsGone) {
    // The folder holds no uninstaller, yet the uninstall report is still expected.
    const std::wstring dir = WithoutTrailingBackslash(MakeScratchDir(L"old copy gone"));
    SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, L"x");
    SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDir", REG_SZ, dir);
    SetValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"StartMenuDir", REG_SZ, L"Sorbix");
    // No HKCU key at all: nothing is saved and the key is not created.
    EXPECT_EQ(1, ProcessOldProduct(m_install));
    EXPECT_EQ(std::vector<ReportRecord>{kUninstallReport}, m_reports);
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key));
    // There is no machine product key either, so no old version is picked up.
    EXPECT_TRUE(m_install.m_strOldShellExtVersion.empty());
}

// ---- ProbePartnerProducts ----

TEST_F(PreviousInstall, ProbesThePartnerProducts) {
    struct Case {
        const char* name;
        bool officeUninstall;
        bool officeKey;
        const wchar_t* browserInstall; // null: no browser key
        DWORD browserType;
        BOOL quillo;
        BOOL browser;
    };
    // Either office key alone is enough. For the browser the value decides: "1" counts as REG_SZ
    // and as REG_EXPAND_SZ, but "0", "1 " with a trailing space, or a bare key do not.
    const Case cases[] = {
        {"nothing", false, false, nullptr, REG_SZ, 0, 0},
        {"office by its uninstall key", true, false, nullptr, REG_SZ, 1, 0},
        {"office by its product key", false, true, nullptr, REG_SZ, 1, 0},
        {"browser installed", false, false, L"1", REG_SZ, 0, 1},
        {"browser key with 0", false, false, L"0", REG_SZ, 0, 0},
        {"browser value not exactly 1", true, true, L"1 ", REG_SZ, 1, 0},
        {"browser value expandable", false, false, L"1", REG_EXPAND_SZ, 0, 1},
        {"browser key without the value", false, false, L"", REG_NONE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveKeys();
        if (c.officeUninstall) CreateKey(HKEY_LOCAL_MACHINE, kOfficeUninstallKey);
        if (c.officeKey) CreateKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norvane\\Office");
        if (c.browserInstall) {
            // REG_NONE marks the row where the key exists but has no Install value.
            if (c.browserType == REG_NONE)
                CreateKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Baidu\\BaiduBrowser");
            else
                SetValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Baidu\\BaiduBrowser", L"Install", c.browserType,
                         c.browserInstall);
        }
        // 7 is neither expected result, so a flag that the probe leaves unwritten shows up, also
        // in the rows that expect 0.
        m_install.m_bHasQuillo = 7;
        m_install.m_bHasBrowser = 7;
        ProbePartnerProducts(m_install);
        EXPECT_EQ(c.quillo, m_install.m_bHasQuillo);
        EXPECT_EQ(c.browser, m_install.m_bHasBrowser);
    }
    EXPECT_TRUE(m_reports.empty());
}

// ---- CloseRunningClient ----

// A copy of the client stand-in under the image name the installer looks for.
std::wstring ClientCopy(const std::wstring& imageName) {
    const std::wstring path = MakeScratchDir(L"client") + imageName;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(::CopyFileW(TestBin(L"oldproduct_client.exe").c_str(), path.c_str(), FALSE));
    return path;
}

// Polls every 100 ms, 600 times with the default limit. The title must match exactly; a null
// windowClass accepts a window of any class.
bool WaitForMainWindow(const wchar_t* windowClass, DWORD timeoutMs = 60000) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
        if (::FindWindowExW(nullptr, nullptr, windowClass, L"Norvane_Vantor_Mainwnd")) return true;
        ::Sleep(100);
    }
    return false;
}

TEST_F(PreviousInstall, ClosesAClientThatHonoursTheRequest) {
    sysutiltest::Child client(Quote(ClientCopy(L"sorbix.exe")));
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(WaitForMainWindow(L"UIFoundation"));
    CloseRunningClient(m_install);
    ASSERT_TRUE(client.WaitEnd(10000));
    // 7 is the stand-in's own exit after WM_CLOSE; termination would give 0.
    EXPECT_EQ(7u, client.ExitCode());
    EXPECT_TRUE(m_reports.empty());
}

// The one slow case: a client that ignores WM_CLOSE gets five seconds, then it is ended; of two
// copies only the first found is touched.
TEST_F(PreviousInstall, TerminatesTheFirstClientThatIgnoresTheRequest) {
    const std::wstring path = ClientCopy(L"tovra.exe");
    sysutiltest::Child first(Quote(path) + L" ignore");
    sysutiltest::Child second(Quote(path) + L" ignore");
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(WaitForMainWindow(nullptr));
    // Both windows, so that both processes are fully up before the search.
    for (int i = 0; i < 600; ++i) {
        // Passing the first hit as the starting point continues the search behind it, so a second
        // hit is a different window.
        HWND one = ::FindWindowExW(nullptr, nullptr, nullptr, L"Norvane_Vantor_Mainwnd");
        if (one && ::FindWindowExW(nullptr, one, nullptr, L"Norvane_Vantor_Mainwnd")) break;
        ::Sleep(100);
    }
    const DWORD start = ::GetTickCount();
    CloseRunningClient(m_install);
    // Unsigned subtraction stays correct if the tick counter wraps between the two readings.
    const DWORD elapsed = ::GetTickCount() - start;
    // Slightly under the five seconds, because the tick counter advances in steps of roughly 10 to
    // 16 ms and may measure a little less.
    EXPECT_GE(elapsed, 4900u);
    // The surviving copy uses up its full two seconds before WaitEnd reports false. Which of the
    // two ends is not fixed, so both are asked.
    const bool firstEnded = first.WaitEnd(2000);
    const bool secondEnded = second.WaitEnd(2000);
    EXPECT_NE(firstEnded, secondEnded) << "exactly one copy ends";
    // 0 is the code given by termination; a copy that closed by itself after WM_CLOSE would have
    // ended with 7.
    EXPECT_EQ(0u, firstEnded ? first.ExitCode() : second.ExitCode());
}

} // namespace
