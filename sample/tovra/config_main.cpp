// config.exe: the product's configuration program. The installer runs it after extracting the
// files; it registers the product (install root, shell extension version, uninstall key) and makes
// the shortcuts the switches ask for. Switches:
//   /DesktopState=0|1  desktop shortcut made (1) or removed (0)
//   /StartMenuDirectory=NAME   start-menu folder (default "Sorbix")
//   /InstallPath=DIR   product folder (default: this program's folder)
//   /PipeNumber=N, /ReinstallFlag=1, /S, /DebugLog, /InstallCover   recorded; nothing is ever shown
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "platform/unique_handle.h"
#include "sample/tovra/sample_common.h"

namespace {

// What the switches ask for, preset to the values used when a switch is absent.
struct Settings {
    bool desktop = true;
    std::wstring startMenuDir = tovra::kDefaultStartMenuDir;
    std::wstring installPath;
    // Empty when the switch was not given; WriteRegistry then leaves the stored value alone.
    std::wstring pipeNumber;
};

// Compares without regard to case but hands back the remainder as typed: "/installpath=C:\App"
// gives "C:\App". On a mismatch rest is left untouched.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix, std::wstring* rest) {
    size_t n = wcslen(prefix);
    if (text.size() < n || _wcsnicmp(text.c_str(), prefix, n) != 0) return false;
    if (rest) *rest = text.substr(n);
    return true;
}

// Unknown switches are ignored, and a repeated one takes its last value.
Settings ParseSwitches() {
    Settings s;
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) return s;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i], value;
        // Only "0" turns the shortcut off; any other value, even an empty one, leaves it on.
        if (StartsWithNoCase(arg, L"/DesktopState=", &value))
            s.desktop = value != L"0";
        else if (StartsWithNoCase(arg, L"/StartMenuDirectory=", &value) && !value.empty())
            s.startMenuDir = value;
        else if (StartsWithNoCase(arg, L"/InstallPath=", &value))
            s.installPath = value;
        else if (StartsWithNoCase(arg, L"/PipeNumber=", &value))
            s.pipeNumber = value;
    }
    ::LocalFree(argv);
    // The default is filled in before the trimming, so both sources lose their trailing separators
    // and callers can add exactly one.
    if (s.installPath.empty()) s.installPath = tovra::ModuleDir();
    while (!s.installPath.empty() && (s.installPath.back() == L'\\' || s.installPath.back() == L'/'))
        s.installPath.pop_back();
    return s;
}

// The size is in bytes and includes the closing NUL: "Sorbix" is stored as (6 + 1) * 2 = 14 bytes.
bool SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A key that cannot be opened or created ends the work. In the uninstall key a value that fails
// does not stop the later ones, since each write stands before "&& ok".
bool WriteRegistry(const Settings& s) {
    wchar_t version[64] = {};
    DWORD n = ::GetEnvironmentVariableW(L"TOVRA_SHELLEXT_VERSION", version, 64);
    // The call returns 0 for an unset variable and the needed size, 64 or more, for one that does
    // not fit. Both cases use the built-in version.
    std::wstring shellExt = (n > 0 && n < 64) ? version : tovra::kShellExtVersion;

    platform::RegKey product;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, tovra::kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          product.put(), nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = SetString(product.get(), L"InstallRoot", s.installPath) &&
              SetString(product.get(), L"ShellExtVersion", shellExt);
    if (!s.pipeNumber.empty()) ok = SetString(product.get(), L"PipeNumber", s.pipeNumber) && ok;

    platform::RegKey uninstall;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, tovra::kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          uninstall.put(), nullptr) != ERROR_SUCCESS)
        return false;
    std::wstring root = s.installPath + L"\\";
    // Quoted because the folder may contain blanks, which would otherwise split the command.
    ok = SetString(uninstall.get(), L"UninstallString", L"\"" + root + L"uninst.exe\"") && ok;
    ok = SetString(uninstall.get(), L"InstallDir", s.installPath) && ok;
    ok = SetString(uninstall.get(), L"StartMenuDir", s.startMenuDir) && ok;
    ok = SetString(uninstall.get(), L"DisplayName", L"Sorbix") && ok;
    ok = SetString(uninstall.get(), L"DisplayVersion", shellExt) && ok;
    ok = SetString(uninstall.get(), L"Publisher", L"Norvane") && ok;
    ok = SetString(uninstall.get(), L"DisplayIcon", root + L"sorbix.exe") && ok;
    return ok;
}

// Needs COM to be running on this thread. Builds the link in memory, saves it to a temporary file
// and moves that to linkPath.
bool MakeShortcut(const std::wstring& linkPath, const std::wstring& target) {
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return false;
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(tovra::ParentDir(target).c_str());
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    // Saved in the temp folder and then moved into place: under Wine, a link saved straight into
    // the desktop or start menu also becomes a menu entry of the Linux desktop running the tests.
    wchar_t tempDir[MAX_PATH] = {}, temp[MAX_PATH] = {};
    // Passing 0 makes the call create the file itself, so from here on a failure leaves something
    // to delete.
    ok = ok && ::GetTempPathW(MAX_PATH, tempDir) && ::GetTempFileNameW(tempDir, L"lnk", 0, temp);
    // Tested apart from ok, because the interface must be released even when no temporary name
    // could be made.
    if (file) {
        ok = ok && SUCCEEDED(file->Save(temp, TRUE));
        file->Release();
    }
    link->Release();
    // The flags let a reinstall overwrite an older link and let the temp folder lie on another
    // volume.
    ok = ok && ::MoveFileExW(temp, linkPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    if (!ok && temp[0]) ::DeleteFileW(temp);
    return ok;
}

// A shell folder that comes back empty is skipped and does not count as a failure.
bool MakeShortcuts(const Settings& s) {
    std::wstring root = s.installPath + L"\\";
    bool ok = true;
    std::wstring programs = tovra::ShellFolder(CSIDL_COMMON_PROGRAMS);
    if (!programs.empty()) {
        // Joined without a separator, so ShellFolder's result has to end with one.
        std::wstring folder = programs + s.startMenuDir;
        ::CreateDirectoryW(folder.c_str(), nullptr);
        // MakeShortcut stands before "&& ok" so that one failed link does not keep the next from
        // being tried.
        ok = MakeShortcut(folder + L"\\" + tovra::kShortcutName, root + L"sorbix.exe") && ok;
        ok = MakeShortcut(folder + L"\\Uninstall Sorbix.lnk", root + L"uninst.exe") && ok;
    }
    std::wstring desktop = tovra::ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    if (!desktop.empty()) {
        std::wstring link = desktop + tovra::kShortcutName;
        // Removing the link has no effect on the result, as it may not have existed.
        if (s.desktop)
            ok = MakeShortcut(link, root + L"sorbix.exe") && ok;
        else
            ::DeleteFileW(link.c_str());
    }
    return ok;
}

} // namespace

// The exit code tells the caller how far it got: 1 when the registry could not be fully written,
// in which case no shortcut is attempted, 2 when a shortcut failed, 0 otherwise.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    tovra::RecordCommandLine(L"config.exe");
    tovra::WaitWhileHeld(L"config.exe");
    Settings s = ParseSwitches();
    if (!WriteRegistry(s)) return 1;
    HRESULT com = ::CoInitialize(nullptr);
    bool shortcuts = MakeShortcuts(s);
    // MakeShortcut has released its interfaces by now, so COM can be closed, but only if the call
    // above succeeded.
    if (SUCCEEDED(com)) ::CoUninitialize();
    return shortcuts ? 0 : 2;
}
