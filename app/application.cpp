#include "app/application.h"

#include "app/command_line.h"
#include "sysutil/pending_renames.h"
#include "sysutil/install_log.h"
#include "engine/install_root.h"
#include "engine/ninsall.h"
#include "engine/setup_config.h"
#include "installer_ui/main_dlg.h"
#include "platform/string_util.h"
#include "platform/window.h"
#include "platform/unique_handle.h"
#include "skinui/draw/vel_scale.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "sysutil/nfunction.h"

CApplication g_App;

CApplication::CApplication() {
    // Version 1, no debug callback, background thread and external codecs not suppressed.
    m_gdiplusInput.GdiplusVersion = 1;
    m_gdiplusInput.DebugEventCallback = nullptr;
    m_gdiplusInput.SuppressBackgroundThread = FALSE;
    m_gdiplusInput.SuppressExternalCodecs = FALSE;
}

CApplication::~CApplication() {
    if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

BOOL CApplication::Run() {
    ParseCommandLine();
    if (m_bExtractAll) {
        WriteLog("DbgExtraceAllFiles ...");
        BOOL ok = DbgExtraceAllFiles();
        WriteLog("DbgExtraceAllFiles return:%d", ok);
        return ok;
    }
    if (g_Install.m_bConfigSilent != 0 || IsSilentByOemIni()) m_bSilent = 1;
    if (!m_bSilent) {
        WriteLog("g_Install.StartLoadPacketData");
        if (!g_Install.StartLoadPacketData()) return 0;
    }
    WriteLog("ProcessOldProduct");
    // Files in use are replaced at the next restart: the system's list, before and after, tells
    // which of this install's files wait for it (also those the old version's uninstaller left).
    NFunction::PendingRenames before = NFunction::ReadPendingRenames();
    BOOL ok = 0;
    if (m_bSilent) {
        ok = InstallSilent() ? 1 : 0;
    } else {
        WriteLog("Install");
        ok = InstallWithWindow() ? 1 : 0;
    }
    m_lstRestartFiles =
        NFunction::NewPendingRenamesIn(before, NFunction::ReadPendingRenames(), g_Install.m_strInstallDir);
    for (const auto& entry : m_lstRestartFiles)
        WriteLog("waits for the restart: %ws%ws%ws", entry.source.c_str(),
                 entry.target.empty() ? L"" : L" -> ", entry.target.c_str());
    return ok;
}

bool StartInstallLog(const StartupOptions& options) {
    if (options.logGiven) {
        if (StartLogToFile(options.logPath)) return true;
        // The administrator's file is not to be had; the marker's log, if any, says so.
        StartLog(NFunction::GetLogFilePath());
        WriteLog("the log file cannot be written:%ws", options.logPath.c_str());
        return false;
    }
    StartLog(NFunction::GetLogFilePath());
    return true;
}

int ChooseExitCode(int code, BOOL runResult, bool restartNeeded, const StartupOptions& options,
                   bool logFailed) {
    if (code != 0) return code;
    if (runResult == 0) return kExitFailed;
    if (restartNeeded && options.restartCodeGiven && options.restartExitCode != 0)
        return static_cast<int>(options.restartExitCode);
    if (logFailed) return kExitLogNotWritten;
    return kExitInstalled;
}

bool IsWinXPAndLater(DWORD version) {
    DWORD major = LOBYTE(LOWORD(version));
    DWORD minor = HIBYTE(LOWORD(version));
    return major > 5 || (major == 5 && minor > 0);
}

void UpdatePcaEntry() {
    platform::RegKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER,
                          L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
                          L"Assistant\\Persisted",
                          0, nullptr, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        return;
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD one = 1;
    ::RegSetValueExW(key.get(), path, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
}

bool IsRestartPending() {
    platform::ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return false;
    platform::ServiceHandle service(::OpenServiceW(manager.get(), L"EncryptedDisk", SERVICE_ALL_ACCESS));
    if (!service) return false;
    // A disabled service is how the previous version's uninstaller marks "restart first".
    if (::StartServiceW(service.get(), 0, nullptr)) return false;
    return ::GetLastError() == ERROR_SERVICE_DISABLED;
}

bool IsSilentByOemIni() {
    std::wstring ini = GetOemIniPath();
    if (ini.empty()) return false;
    wchar_t value[4] = {};
    ::GetPrivateProfileStringW(L"setup", L"Silent", L"0", value, 4, ini.c_str());
    return ::lstrcmpW(value, L"1") == 0;
}

BOOL AppInit() {
    WriteLog("g_Install.Init ...");
    BOOL ok = g_Install.Init();
    WriteLog("g_Install.Init return:%d", ok);
    if (!ok) return FALSE;
    // Start-up carries on without GDI+: the window then draws no images.
    Gdiplus::GdiplusStartup(&g_App.m_gdiplusToken, &g_App.m_gdiplusInput, nullptr);
    // The skins' images come from packet 0, already extracted; what the loads return does not matter.
    SetResourcePath(g_Install.m_strTempDir + L"install_res");
    // Read once: the window is laid out for the display's DPI (the manifest declares awareness).
    SetVelDpi(ReadDisplayDpi(nullptr));
    LoadSkinDocuments();
    LoadStyleDocuments();
    return TRUE;
}

BOOL DbgExtraceAllFiles() {
    std::wstring folder = NFunction::GetExeDir() + L"extract\\";
    if (!NFunction::CreateDeepDirectory(folder + L"product")) return 0;
    if (!NFunction::CreateDeepDirectory(folder + L"install")) return 0;
    if (!g_Install.m_packetLoader.ExtractPacket(0, folder + L"install")) return 0;
    return g_Install.m_packetLoader.ExtractPacket(1, folder + L"product") ? 1 : 0;
}

BOOL InstallSilent() {
    WriteLog("Install_Silent installPath: orgPath");
    std::wstring root = ReadInstallRoot();
    WriteLog("Install_Silent installPath: orgPath:%ws", root.c_str());
    if (!root.empty()) {
        // The root names the product folder itself; its parent is the install folder.
        g_App.m_strInstallPath = root;
        g_Install.SetInstallDir(platform::CutAtLastBackslash(g_App.m_strInstallPath));
    } else {
        if (g_App.m_strInstallPath.empty()) g_App.m_strInstallPath = GetDefaultInstallPath();
        if (g_App.m_strInstallPath.empty()) return 0;
        g_Install.SetInstallDir(platform::CutAtLastBackslash(g_App.m_strInstallPath));
    }
    WriteLog("silent install path:%ws", g_Install.m_strInstallDir.c_str());
    if (!g_Install.StartInstall(1, 0, nullptr)) return 0;
    return (g_Install.WaitInstall(INFINITE) && g_Install.m_bResult) ? 1 : 0;
}

namespace {
int g_nExitCode = 0;
void* g_pInstanceView = nullptr;
} // namespace

void SetInstanceMappingView(void* view) {
    g_pInstanceView = view;
}

void SetExitCode(int code) {
    g_nExitCode = code;
}
int GetExitCode() {
    return g_nExitCode;
}

BOOL InstallWithWindow() {
    CMainDlg dialog;
    dialog.m_strImageDir = g_Install.m_strTempDir + L"install_res\\";
    dialog.m_pInstanceView = g_pInstanceView;
    dialog.DoModal();
    if (!dialog.WasCreated()) WriteLog("the installer window could not be created");
    if (dialog.ExitConfirmed()) SetExitCode(1);
    // A failure report ends the window while the worker still finishes its last steps; the process
    // must not exit under it, nor leave it stuck in a message sent to this thread.
    if (g_Install.m_hThread) platform::WaitAnsweringSentMessages(g_Install.m_hThread.get());
    g_Install.WaitInstall(INFINITE);
    return g_Install.m_bResult;
}
