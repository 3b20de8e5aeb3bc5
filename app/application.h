#pragma once
// The application object: run settings from the command line and the run modes.
#include <windows.h>
#include <gdiplus.h>

#include <string>

#include "sysutil/pending_renames.h"

struct StartupOptions;

// The installer's exit codes. A successful install that left files for the restart can end with
// the code /RestartExitCode names instead of 0.
enum ExitCode : int {
    kExitInstalled = 0,
    kExitUserLeft = 1,
    kExitFailed = 2,
    kExitAnotherInstance = 3,
    kExitRestartPending = 5,
    kExitLogNotWritten = 6, // installed, but the file /Log named could not be written
};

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
    // What this run's install left in the install folder for the next restart (files in use).
    NFunction::PendingRenames m_lstRestartFiles;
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
// Starts the log where /Log says, else where the marker key switches it on. False when /Log named a
// file that cannot be written: the run goes on, with the marker's log if there is one.
bool StartInstallLog(const StartupOptions& options);
// The exit code of a run that got past the start-up checks or was refused by them: code is what a
// refusal or the window asked for (0 when none did), runResult what g_App.Run returned (0 also when
// it never ran). A failure or refusal wins over a needed restart, which wins over a lost log.
int ChooseExitCode(int code, BOOL runResult, bool restartNeeded, const StartupOptions& options,
                   bool logFailed);
