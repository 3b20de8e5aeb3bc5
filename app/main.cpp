// The installer's entry point: system checks, engine and library start-up, one run mode, exit code.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <clocale>
#include <utility>

#include "app/application.h"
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

void ShowStartupMessage(const wchar_t* text) {
    ::MessageBoxW(nullptr, text, kCaption, MB_OK | MB_ICONINFORMATION);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    int exitCode = 0;
    BOOL runResult = 0;

    UpdatePcaEntry();
    setlocale(LC_ALL, "chs");
    StartLog(NFunction::GetLogFilePath());

    if (AnotherInstanceRunning()) {
        WriteLog("One instance is running");
        ShowStartupMessage(L"系统中有另一个安装程序正在运行，不能同时运行多个安装程序！");
        exitCode = 3;
    } else if (!IsWinXPAndLater(::GetVersion())) {
        WriteLog("IsWinXPAndLater return false");
        ShowStartupMessage(L"NorvaneSorbix不支持该版本系统");
    } else if (IsRestartPending()) {
        WriteLog("bNeedReboot return false");
        ShowStartupMessage(L"抱歉，旧的版本卸载完后计算机还没有重启，请您重启后再执行安装程序！");
        exitCode = 5;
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

    StopLog();
    if (exitCode == 0) exitCode = GetExitCode();
    if (exitCode == 0 && runResult == 0) exitCode = 2;
    return exitCode;
}
