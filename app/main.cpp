// The installer's entry point: system checks, engine and library start-up, one run mode, exit code.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <clocale>
#include <utility>

#include "app/application.h"
#include "app/command_line.h"
#include "sysutil/install_log.h"
#include "platform/module.h"
#include "platform/unique_handle.h"
#include "skinui/shadow/wnd_shadow.h"
#include "sysutil/nfunction.h"

namespace {

const wchar_t kCaption[] = L"NorvaneSorbix";

// The instance guard. A second installer finds this one through the mapping, so the mapping handle
// is never closed: it lives until the process ends, also while the exit cleans up the temporary
// folder. The view is unmapped at exit; the mutex is given back after the run.
platform::KernelHandle g_instanceMutex;
HANDLE g_hInstanceMapping = nullptr;
platform::MappedView g_instanceView;

// True when another installer instance already holds the mapping.
bool AnotherInstanceRunning() {
    g_instanceMutex.reset(::CreateMutexW(nullptr, TRUE, L"Sorbix_Install_Mutex"));
    platform::KernelHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4,
                                                        L"{3CB2CCD0-924A-4488-8812-0F6D5C51BB9A}"));
    bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (!mapping) return false;
    platform::MappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 4));
    if (!view) return false;
    g_hInstanceMapping = mapping.release();
    g_instanceView = std::move(view);
    SetInstanceMappingView(g_instanceView.get());
    return existed;
}

// A refusal at start-up. In a run that asked for silence nobody may be there to click OK (a
// deployment tool running as SYSTEM): the box would hold the run until the tool gives up, so the
// text goes to the log only.
void ShowStartupMessage(const wchar_t* text, bool quiet) {
    if (quiet) {
        WriteLog("silent run, message not shown:%ws", text);
        return;
    }
    ::MessageBoxW(nullptr, text, kCaption, MB_OK | MB_ICONINFORMATION);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    int exitCode = 0;
    BOOL runResult = 0;
    // Read before the checks: whether a refusal may show a box, and where the log goes.
    const StartupOptions options = ReadStartupOptions(CurrentSwitchList());

    UpdatePcaEntry();
    setlocale(LC_ALL, "chs");
    const bool logFailed = !StartInstallLog(options);
    const bool quiet = options.quiet || IsSilentByOemIni();

    if (!options.restartCodeValid) {
        // A deployment with a mistyped code would otherwise never learn that a restart is needed.
        WriteLog("RestartExitCode is not an exit code from 0 to 2147483647:%ws",
                 options.restartCodeText.c_str());
        exitCode = kExitFailed;
    } else if (AnotherInstanceRunning()) {
        WriteLog("One instance is running");
        ShowStartupMessage(L"系统中有另一个安装程序正在运行，不能同时运行多个安装程序！", quiet);
        exitCode = kExitAnotherInstance;
    } else if (!IsWinXPAndLater(::GetVersion())) {
        WriteLog("IsWinXPAndLater return false");
        ShowStartupMessage(L"NorvaneSorbix不支持该版本系统", quiet);
    } else if (IsRestartPending()) {
        WriteLog("bNeedReboot return true");
        ShowStartupMessage(L"抱歉，旧的版本卸载完后计算机还没有重启，请您重启后再执行安装程序！", quiet);
        exitCode = kExitRestartPending;
    } else if (AppInit()) {
        ::CoInitialize(nullptr);
        ::DefWindowProcW(nullptr, 0, 0, 0);
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&icc);
        InitializeShadows(instance);
        HRESULT hr = platform::GetModule().Init(instance);
        if (SUCCEEDED(hr)) {
            WriteLog("g_App.Run...");
            runResult = g_App.Run();
            WriteLog("g_App.Run return:%d", runResult);
        }
        platform::GetModule().Term();
        ::CoUninitialize();
        g_instanceMutex.reset();
    }

    if (exitCode == 0) exitCode = GetExitCode();
    bool restartNeeded = !g_App.m_lstRestartFiles.empty();
    exitCode = ChooseExitCode(exitCode, runResult, restartNeeded, options, logFailed);
    if (restartNeeded)
        WriteLog("restart needed: %d files wait for it", static_cast<int>(g_App.m_lstRestartFiles.size()));
    // The last line of every log: what the caller is about to be told.
    WriteLog("exit code:%d", exitCode);
    StopLog();
    // Only the last lines can still be lost; the file then ends without them, and the code says so.
    if (exitCode == kExitInstalled && options.logGiven && GetLog().LinesLost()) exitCode = kExitLogNotWritten;
    return exitCode;
}
