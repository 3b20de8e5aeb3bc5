// uninst.exe: removes what config.exe made (registry keys, shortcuts, start-menu folder), the
// product files and the driver copy, and clears the user's account values while keeping their key
// (the client recreates them at the next sign-in). Switches:
//   /S        silent: no confirmation
//   _?=DIR    the product folder; must come last and takes the rest of the command line. Without
//             it the program's own folder is used.
// Other switches (/EncryptedDisk /InstallCheck=1 /HideUninstInfoPage=1 /InstallCover) are recorded
// only. The running uninstaller cannot delete itself; it stays in the folder.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/unique_handle.h"
#include "sample/tovra/sample_common.h"

namespace {

// The user's values that belong to the signed-in account.
const wchar_t* const kUserValues[] = {
    L"BindEmail", L"{5f3cde84-0629-43e4-8ec2-98524cf82edf}", L"DiskType", L"SyncRoot", L"UserId", L"UserName",
    L"Logintype"};

struct Settings {
    bool silent = false;
    std::wstring dir; // without a trailing backslash
};

Settings ParseSwitches() {
    Settings s;
    std::wstring args = tovra::ArgumentsOf(::GetCommandLineW());
    size_t marker = args.find(L"_?=");
    if (marker != std::wstring::npos) {
        s.dir = args.substr(marker + 3);
        args.resize(marker);
    }
    // Blank-separated switches before _?=; none of them carries blanks.
    size_t i = 0;
    while (i < args.size()) {
        while (i < args.size() && args[i] == L' ')
            ++i;
        size_t end = args.find(L' ', i);
        if (end == std::wstring::npos) end = args.size();
        if (_wcsicmp(args.substr(i, end - i).c_str(), L"/S") == 0) s.silent = true;
        i = end;
    }
    while (!s.dir.empty() && (s.dir.back() == L' ' || s.dir.back() == L'\\' || s.dir.back() == L'/'))
        s.dir.pop_back();
    if (s.dir.empty()) {
        s.dir = tovra::ModuleDir();
        while (!s.dir.empty() && s.dir.back() == L'\\')
            s.dir.pop_back();
    }
    return s;
}

std::wstring ReadString(HKEY root, const wchar_t* keyName, const wchar_t* name) {
    platform::RegKey key;
    if (::RegOpenKeyExW(root, keyName, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::wstring();
    wchar_t buf[MAX_PATH] = {};
    DWORD type = 0, size = sizeof(buf) - sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::wstring();
    return buf;
}

// Deletes every file below dir except `keep`, then the folders that became empty.
void DeleteTree(const std::wstring& dir, const std::wstring& keep) {
    WIN32_FIND_DATAW data;
    platform::FindHandle find(::FindFirstFileW((dir + L"\\*").c_str(), &data));
    if (!find) return;
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = dir + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteTree(path, keep);
            ::RemoveDirectoryW(path.c_str());
        } else if (_wcsicmp(path.c_str(), keep.c_str()) != 0) {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
    } while (::FindNextFileW(find.get(), &data));
}

// The driver copy lives in the native drivers folder; a 32-bit program on 64-bit Windows must
// switch file-system redirection off to reach it. The switch is looked up because XP lacks it.
void DeleteDriverCopy() {
    typedef BOOL(WINAPI * DisableFn)(PVOID*);
    typedef BOOL(WINAPI * RevertFn)(PVOID);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    // void (*)() is the generic function pointer type: casting through it keeps the compiler quiet.
    typedef void (*AnyFn)();
    auto disable = reinterpret_cast<DisableFn>(
        reinterpret_cast<AnyFn>(::GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")));
    auto revert = reinterpret_cast<RevertFn>(
        reinterpret_cast<AnyFn>(::GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")));
    PVOID old = nullptr;
    bool switched = disable && revert && disable(&old);
    wchar_t system[MAX_PATH] = {};
    UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        ::DeleteFileW((tovra::WithBackslash(system) + L"drivers\\" + tovra::kDriverName).c_str());
    if (switched) revert(old);
}

void DeleteShortcuts(const std::wstring& startMenuDir) {
    std::wstring desktop = tovra::ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    if (!desktop.empty()) ::DeleteFileW((desktop + tovra::kShortcutName).c_str());
    std::wstring programs = tovra::ShellFolder(CSIDL_COMMON_PROGRAMS);
    // An empty or path-like name would point the removal outside the product's own folder.
    if (programs.empty() || startMenuDir.empty() ||
        startMenuDir.find_first_of(L"\\/:") != std::wstring::npos || startMenuDir == L"." ||
        startMenuDir == L"..")
        return;
    std::wstring folder = programs + startMenuDir;
    ::DeleteFileW((folder + L"\\" + tovra::kShortcutName).c_str());
    ::DeleteFileW((folder + L"\\Uninstall Sorbix.lnk").c_str());
    ::RemoveDirectoryW(folder.c_str());
}

void ClearUserValues() {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, tovra::kProductKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        return;
    for (const wchar_t* name : kUserValues)
        ::RegDeleteValueW(key.get(), name);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    tovra::RecordCommandLine(L"uninst.exe");
    tovra::WaitWhileHeld(L"uninst.exe");
    Settings s = ParseSwitches();
    if (!s.silent &&
        ::MessageBoxW(nullptr, L"确定要卸载 Sorbix 吗？", L"Sorbix", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 1;

    std::wstring startMenuDir = ReadString(HKEY_LOCAL_MACHINE, tovra::kUninstallKey, L"StartMenuDir");
    DeleteShortcuts(startMenuDir.empty() ? tovra::kDefaultStartMenuDir : startMenuDir);

    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Only a folder that holds the product's configuration program is removed: a wrong _?= must not
    // empty some other folder.
    std::wstring marker = s.dir + L"\\config.exe";
    bool isProduct = ::GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES ||
                     _wcsicmp((s.dir + L"\\uninst.exe").c_str(), self) == 0;
    if (isProduct) DeleteTree(s.dir, self);
    DeleteDriverCopy();

    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, tovra::kUninstallKey);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, tovra::kProductKey);
    ClearUserValues();
    return 0;
}
