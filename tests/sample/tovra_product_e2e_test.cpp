// The sample product's programs under Wine: config.exe registers the product and makes the
// shortcuts its switches ask for, uninst.exe takes all of it away again (keeping the user's key),
// and every program records its command line. They write the product's registry keys, which the
// installer's end-to-end tests use too, hence the e2e lock of this file name.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

// Used under both HKEY_LOCAL_MACHINE, for the installation, and HKEY_CURRENT_USER, for the user's
// own values.
const wchar_t kProductKey[] = L"SOFTWARE\\Tovra";
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra";

// Returns false, leaving out as it was, when the key or value is missing, the type is not REG_SZ
// or the data does not fit the buffer.
bool ReadString(HKEY root, const wchar_t* keyName, const wchar_t* name, std::wstring* out) {
    platform::RegKey key;
    if (::RegOpenKeyExW(root, keyName, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    wchar_t buf[1024] = {};
    // Offers one character less than the zeroed buffer holds, so the text is terminated even if it
    // was stored without a NUL.
    DWORD type = 0, size = sizeof(buf) - sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    *out = buf;
    return true;
}

// Gives a marker instead of an empty string, so that a comparison can tell a missing value from an
// empty one. A missing key gives the same marker.
std::wstring ReadString(HKEY root, const wchar_t* keyName, const wchar_t* name) {
    std::wstring value;
    return ReadString(root, keyName, name, &value) ? value : L"<absent>";
}

bool KeyExists(HKEY root, const wchar_t* keyName) {
    platform::RegKey key;
    return ::RegOpenKeyExW(root, keyName, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// A failed assertion leaves this helper only; the calling test carries on with the failure
// recorded.
void WriteString(HKEY root, const wchar_t* keyName, const wchar_t* name, const std::wstring& value) {
    platform::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(root, keyName, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

// TRUE has the system create the folder if it is not there yet. The result ends with a backslash,
// ready for a name, or is empty on failure.
std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    return ::SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE) ? std::wstring(path) + L"\\"
                                                                 : std::wstring();
}

// Both paths must end with a backslash, since names are appended to them directly. Folders are
// copied by calling itself with a backslash added again.
void CopyTree(const std::wstring& from, const std::wstring& to) {
    ::CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW data;
    platform::FindHandle find(::FindFirstFileW((from + L"*").c_str(), &data));
    ASSERT_TRUE(static_cast<bool>(find)) << platform::WideToUtf8(from);
    do {
        std::wstring name = data.cFileName;
        // In a do-while loop, continue goes to the condition, so FindNextFileW still moves on.
        // Without this skip the recursion would go into the same folder again.
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + name + L"\\", to + name + L"\\");
        else
            ASSERT_TRUE(::CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE))
                << platform::WideToUtf8(name);
    } while (::FindNextFileW(find.get(), &data));
}

// Splits the record at CR LF, so "a\r\nb\r\n" gives "a" and "b". Text after the last line break is
// left out, which means that a record counts only once its line is complete.
std::vector<std::string> RecordLines(const std::wstring& file) {
    std::vector<std::string> lines;
    std::string text = ReadFileBytes(file);
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Gives each test a fresh copy of the product in a scratch folder, since the uninstaller deletes
// the files it runs beside, and clears the registry keys and shortcuts afterwards.
class TovraProductTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeScratchDir(L"tovra");
        // Kept without a trailing backslash, because this exact text is passed as the install path
        // and compared with what config.exe writes to the registry.
        m_root = m_dir + L"Tovra";
        CopyTree(EnvDir("SHIP_BIN_DIR") + L"..\\sample\\product\\Tovra\\", m_root + L"\\");
        // The programs learn this path from the environment variable set next, which they inherit
        // from the test process. It lies in the test's own scratch folder, so records of other
        // tests do not mix in.
        m_record = m_dir + L"cmdlines.txt";
        ::SetEnvironmentVariableW(L"TOVRA_CMDLINES", m_record.c_str());
        m_desktopLink = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"Sorbix.lnk";
        m_programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
        // Looked up before a test writes there, so that TearDown removes the user's key only if it
        // did not exist beforehand.
        m_hadUserKey = KeyExists(HKEY_CURRENT_USER, kProductKey);
    }
    // Runs after a failed assertion as well, so it deletes whatever might be left and ignores the
    // results of the calls.
    void TearDown() override {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProductKey);
        if (!m_hadUserKey) ::RegDeleteKeyW(HKEY_CURRENT_USER, kProductKey);
        ::DeleteFileW(m_desktopLink.c_str());
        // The default Start menu folder and the one named in the first test. The links go first
        // because RemoveDirectoryW removes only an empty folder.
        for (const wchar_t* dir : {L"Sorbix", L"Sorbix 测试"}) {
            std::wstring folder = m_programs + dir;
            ::DeleteFileW((folder + L"\\Sorbix.lnk").c_str());
            ::DeleteFileW((folder + L"\\Uninstall Sorbix.lnk").c_str());
            ::RemoveDirectoryW(folder.c_str());
        }
    }

    // The program is given relative to m_root. The arguments follow the closing quote as they are,
    // so they have to bring their own leading blank; nothing is trimmed or quoted here, because
    // the tests compare the recorded command line character by character.
    DWORD Run(const std::wstring& program, const std::wstring& args) {
        ProcessResult r = RunProcess(Quote(m_root + L"\\" + program) + args, 60000);
        EXPECT_TRUE(r.started && !r.timedOut) << platform::WideToUtf8(program);
        return r.exitCode;
    }
    // The newest record, or an empty string if nothing has been recorded yet.
    std::string LastRecord() {
        std::vector<std::string> lines = RecordLines(m_record);
        return lines.empty() ? std::string() : lines.back();
    }

    std::wstring m_dir, m_root, m_record, m_desktopLink, m_programs;
    bool m_hadUserKey = false;
};

// Runs config.exe and then uninst.exe on the same copy. The checks between them matter: without
// them, finding nothing after the uninstall could also mean that nothing had been registered.
TEST_F(TovraProductTest, ConfigRegistersAndSilentUninstallRemovesEverythingButTheUserKey) {
    // Three values that the uninstaller must remove from the user's key, followed by one that it
    // must leave, so that deleting the whole key would fail the test too.
    WriteString(HKEY_CURRENT_USER, kProductKey, L"UserName", L"alice");
    WriteString(HKEY_CURRENT_USER, kProductKey, L"SyncRoot", L"D:\\同步");
    WriteString(HKEY_CURRENT_USER, kProductKey, L"{5f3cde84-0629-43e4-8ec2-98524cf82edf}", L"token");
    WriteString(HKEY_CURRENT_USER, kProductKey, L"WindowPos", L"10,10"); // not an account value

    const std::wstring configArgs = L" /DesktopState=1 /PipeNumber=11.1 /StartMenuDirectory=\"Sorbix 测试\" "
                                    L"/InstallPath=\"" +
                                    m_root + L"\" /S /InstallCover ";
    ASSERT_EQ(0u, Run(L"config.exe", configArgs));
    // A record is the program's file name, a bar and the arguments as given, including the blanks
    // at both ends.
    EXPECT_EQ("config.exe|" + platform::WideToUtf8(configArgs), LastRecord());

    EXPECT_EQ(m_root, ReadString(HKEY_LOCAL_MACHINE, kProductKey, L"InstallRoot"));
    EXPECT_EQ(L"3.2.0.1180", ReadString(HKEY_LOCAL_MACHINE, kProductKey, L"ShellExtVersion"));
    EXPECT_EQ(L"\"" + m_root + L"\\uninst.exe\"",
              ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"));
    EXPECT_EQ(m_root, ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDir"));
    EXPECT_EQ(L"Sorbix 测试", ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"StartMenuDir"));
    EXPECT_TRUE(FileExists(m_desktopLink));
    EXPECT_TRUE(FileExists(m_programs + L"Sorbix 测试\\Sorbix.lnk"));

    // The installer's driver copy, which the uninstaller also takes away.
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring driverCopy = std::wstring(system) + L"\\drivers\\tovradisk.sys";
    // The test puts the driver in place itself, as the installer does not run here. FALSE allows a
    // copy left by an earlier run to be overwritten.
    ASSERT_TRUE(::CopyFileW((m_root + L"\\tovradisk.sys").c_str(), driverCopy.c_str(), FALSE));

    // The folder after _?= comes last and without quotes.
    const std::wstring uninstArgs =
        L" /EncryptedDisk /InstallCheck=1 /HideUninstInfoPage=1 /InstallCover /S _?=" + m_root;
    ASSERT_EQ(0u, Run(L"uninst.exe", uninstArgs));
    EXPECT_EQ("uninst.exe|" + platform::WideToUtf8(uninstArgs), LastRecord());

    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(FileExists(m_desktopLink));
    // The folder itself has to go, not just the links in it.
    EXPECT_FALSE(FileExists(m_programs + L"Sorbix 测试"));
    EXPECT_FALSE(FileExists(driverCopy));
    for (const wchar_t* file : {L"config.exe", L"sorbix.exe", L"tovradisk.sys", L"readme.txt", L"res"})
        EXPECT_FALSE(FileExists(m_root + L"\\" + file)) << platform::WideToUtf8(file);
    // The running uninstaller cannot delete itself.
    EXPECT_TRUE(FileExists(m_root + L"\\uninst.exe"));

    // Checked first, because the marker expected below would also come back if the whole key were
    // gone.
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, kProductKey));
    EXPECT_EQ(L"<absent>", ReadString(HKEY_CURRENT_USER, kProductKey, L"UserName"));
    EXPECT_EQ(L"<absent>", ReadString(HKEY_CURRENT_USER, kProductKey, L"SyncRoot"));
    EXPECT_EQ(L"<absent>",
              ReadString(HKEY_CURRENT_USER, kProductKey, L"{5f3cde84-0629-43e4-8ec2-98524cf82edf}"));
    EXPECT_EQ(L"10,10", ReadString(HKEY_CURRENT_USER, kProductKey, L"WindowPos"));
}

// The rows run one after another without a cleanup in between, so each one must overwrite the
// registry values of the row before it.
TEST_F(TovraProductTest, ConfigHonoursDesktopStateAndDefaults) {
    struct Case {
        const wchar_t* args; // %ROOT% stands for another install path
        bool desktopLink;
        // True where the arguments name no install path; config.exe then registers the folder it
        // runs from.
        bool ownFolderIsRoot;
        const wchar_t* startMenuDir;
    } cases[] = {
        {L" /DesktopState=0 ", false, true, L"Sorbix"},
        {L" /DesktopState=1 /InstallPath=\"C:\\Program Files\\Norvane\\Tovra\" /S ", true, false, L"Sorbix"},
        {L" /StartMenuDirectory=\"Sorbix\" ", true, true, L"Sorbix"}, // no DesktopState: a link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.args));
        // A link left by an earlier install must go when the user unticked the option.
        WriteFileBytes(m_desktopLink, "old link");
        ASSERT_EQ(0u, Run(L"config.exe", c.args));
        EXPECT_EQ(c.desktopLink, FileExists(m_desktopLink));
        EXPECT_EQ(c.ownFolderIsRoot ? m_root : L"C:\\Program Files\\Norvane\\Tovra",
                  ReadString(HKEY_LOCAL_MACHINE, kProductKey, L"InstallRoot"));
        EXPECT_EQ(c.startMenuDir, ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"StartMenuDir"));
        if (c.desktopLink) {
            // The link's existence proves nothing here, since a file with that name was planted
            // above. Its content must have changed, which shows that config.exe wrote a new link.
            EXPECT_NE("old link", ReadFileBytes(m_desktopLink));
        }
    }
}

// The uninstaller is started from the product's folder but pointed at a different one that lacks
// the product. It must report success and delete nothing in either.
TEST_F(TovraProductTest, UninstallerLeavesAFolderThatIsNotTheProduct) {
    std::wstring other = MakeScratchDir(L"not-tovra");
    ASSERT_TRUE(WriteFileBytes(other + L"keep.txt", "mine"));
    // Cuts the trailing backslash of the scratch folder, so that the path has the same form as
    // m_root in the first test.
    ASSERT_EQ(0u, Run(L"uninst.exe", L" /S _?=" + other.substr(0, other.size() - 1)));
    EXPECT_EQ("mine", ReadFileBytes(other + L"keep.txt"));
    EXPECT_TRUE(FileExists(m_root + L"\\config.exe"));
}

TEST_F(TovraProductTest, ClientAndDownloadersRecordTheirCommandLines) {
    struct Case {
        const wchar_t* program;
        const wchar_t* args;
        // The name expected in the record, which is the file name without its folder:
        // res\sorbixTool.exe is recorded as sorbixTool.exe.
        const char* name;
    } cases[] = {
        {L"sorbix.exe", L" -setup silent", "sorbix.exe"},
        {L"sorbix.exe", L" -infohttp \"infotype='exchange' value='quillo:BaiduBrowser'\"", "sorbix.exe"},
        {L"res\\quillodl_sx.exe", L" /nvq:dG9rZW4=", "quillodl_sx.exe"},
        {L"res\\sorbixTool.exe", L"", "sorbixTool.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0u, Run(c.program, c.args));
        // The bar is written even when there are no arguments, so the last row expects
        // "sorbixTool.exe|".
        EXPECT_EQ(std::string(c.name) + "|" + platform::WideToUtf8(c.args), LastRecord());
    }
    // One line per row. LastRecord would not notice a program that recorded itself twice, but this
    // count does.
    EXPECT_EQ(4u, RecordLines(m_record).size());
    // Nothing else was touched.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey));
}

} // namespace
