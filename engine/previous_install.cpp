#include "engine/previous_install.h"

#include <shlwapi.h>

#include <string>

#include "engine/install_root.h"
#include "engine/ninsall.h"
#include "engine/saved_account.h"
#include "platform/registry.h"
#include "platform/unique_handle.h"
#include "sysutil/install_log.h"
#include "sysutil/install_progress.h"
#include "sysutil/nfunction.h"

namespace {

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra";
const wchar_t kMainWindowTitle[] = L"Norvane_Vantor_Mainwnd";
const REGSAM kDefaultAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// Null when the key is absent or cannot be opened with that access.
platform::RegKey OpenKey(HKEY root, const wchar_t* path, REGSAM access = kDefaultAccess) {
    platform::RegKey key;
    if (::RegOpenKeyExW(root, path, 0, access, key.put()) != ERROR_SUCCESS) key.release();
    return key;
}

enum AcceptedTypes { TypesString, TypesStringOrMulti };

// Reads a string value as a 260-character buffer would: at most 259 characters, else not read. A
// multi-string gives its first string.
bool ReadShortString(HKEY key, const wchar_t* name, AcceptedTypes accepted, std::wstring& out) {
    std::wstring text;
    if (!platform::ReadRegString(key, name, text, MAX_PATH * sizeof(wchar_t),
                                 accepted == TypesStringOrMulti ? platform::RegStringTypes::SzExpandOrMulti
                                                                : platform::RegStringTypes::SzOrExpand))
        return false;
    // Data that fills the whole buffer leaves no room for the terminator.
    if (text.size() >= MAX_PATH) return false;
    out = text;
    return true;
}

void CloseOne(const wchar_t* imageName, const char* narrowName, const wchar_t* windowClass) {
    if (!NFunction::IsProcessRunning(imageName)) return;
    HWND window = ::FindWindowExW(nullptr, nullptr, windowClass, kMainWindowTitle);
    if (window) {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_BLOCK, 5000, &result);
    }
    NFunction::TerminateProductProcess(narrowName);
}

} // namespace

void CloseRunningClient(NInsall&) {
    CloseOne(L"tovra.exe", "tovra.exe", nullptr);
    CloseOne(L"sorbix.exe", "sorbix.exe", L"UIFoundation");
}

BOOL CheckOldProduct(NInsall& install, OldProduct& old) {
    old = OldProduct();
    // Whatever happens to this run, the values an earlier one saved go back first.
    RecoverAccountBackup();

    platform::RegKey uninstallKey = OpenKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    if (!uninstallKey) return 1;

    std::wstring uninstallString, installDir, startMenuDir;
    const bool readAll =
        ReadShortString(uninstallKey.get(), L"UninstallString", TypesStringOrMulti, uninstallString) &&
        ReadShortString(uninstallKey.get(), L"InstallDir", TypesStringOrMulti, installDir) &&
        ReadShortString(uninstallKey.get(), L"StartMenuDir", TypesStringOrMulti, startMenuDir);

    if (install.m_strStartMenuDirectory.find(L"Quillo") != std::wstring::npos) {
        install.Report(StepProgress[StepPrepare], StepExtract, InstallErrForeignFolder, L"quillo不要覆盖哦");
        return 0;
    }
    if (!readAll) return 1;
    old.present = true;
    old.installDir = installDir;
    return 1;
}

void RemoveOldProduct(NInsall& install, const OldProduct& old) {
    if (!old.present) return;
    SavedAccount saved;
    const bool haveAccount = ReadAccountValues(saved) && !saved.IsEmpty();
    // A kill or a power cut while the uninstaller runs must not cost the user the sign-in: the
    // values are on disk before it starts.
    if (haveAccount) WriteAccountBackup(saved);

    WriteLog("Uninstall");
    install.Report(StepProgress[StepUninstallOld], StepUninstallOld, 0, L"正在卸载旧版本");
    install.m_bInstallCover = 1;

    // Kept whole, however long: they are only compared with what the new version writes.
    install.m_strOldShellExtVersion = ReadProductValue(L"ShellExtVersion", 0);
    install.m_strOldInstallRoot = ReadProductValue(L"InstallRoot", 0);
    WriteLog("Old ShellextVersion:%ws", install.m_strOldShellExtVersion.c_str());

    const std::wstring uninstaller = old.installDir + L"\\uninst.exe";
    const std::wstring parameters = L" /EncryptedDisk /InstallCheck=1 /HideUninstInfoPage=1 /InstallCover"
                                    L" /S _?=" +
                                    old.installDir;
    if (::PathFileExistsW(uninstaller.c_str())) NFunction::RunApp(uninstaller, parameters, INFINITE, SW_HIDE);
    WriteLog("Uninstall end, return:%ws", parameters.c_str());
    WriteLog("Uninstall Finish");

    if (haveAccount) {
        WriteAccountValues(saved, false);
        RemoveAccountBackup();
    }
}

BOOL ProcessOldProduct(NInsall& install) {
    OldProduct old;
    if (!CheckOldProduct(install, old)) return 0;
    RemoveOldProduct(install, old);
    return 1;
}

void ProbePartnerProducts(NInsall& install) {
    install.m_bHasQuillo = 0;
    install.m_bHasBrowser = 0;
    {
        platform::RegKey office = OpenKey(
            HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane Office");
        if (office) {
            install.m_bHasQuillo = 1;
        } else {
            platform::RegKey suite = OpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norvane\\Office");
            if (suite) install.m_bHasQuillo = 1;
        }
    }
    platform::RegKey browser = OpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Baidu\\BaiduBrowser");
    std::wstring value;
    if (browser && ReadShortString(browser.get(), L"Install", TypesString, value) && value == L"1")
        install.m_bHasBrowser = 1;
}
