#pragma once
// The application object: run settings from the command line and the run modes.
#include <windows.h>
#include <gdiplus.h>

#include <string>

class CApplication {
public:
    CApplication();
    ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    BOOL Run();

    BOOL m_bSilent = 0;
    BOOL m_bExtractAll = 0;
    std::wstring m_strInstallPath;
    ULONG_PTR m_gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput m_gdiplusInput;
};

extern CApplication g_App;

// Run modes and start-up helpers.
BOOL AppInit();
BOOL DbgExtraceAllFiles();
BOOL InstallSilent();
BOOL InstallWithWindow();
bool IsRestartPending();
bool IsSilentByOemIni();
void UpdatePcaEntry();
// The exit code asked for by a run mode (the window's confirmed exit gives 1); 0 when none was.
void SetExitCode(int code);
int GetExitCode();
// The single-instance shared memory (null when it is not mapped); the window stores its handle there.
void SetInstanceMappingView(void* view);
// The Windows version check on a GetVersion value: XP (5.1) and later.
bool IsWinXPAndLater(DWORD version);
