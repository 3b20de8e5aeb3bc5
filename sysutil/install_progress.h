#pragma once
// The progress protocol between the install engine and the installer window: the step callback,
// the two byte-count messages and the post-install item progress. It lives below the packet reader,
// which sends the byte counts, and knows nothing of either side.
#include <windows.h>

typedef int(__cdecl* InstallProgressCallback)(int nProgress, int nStep, int errorCode, const wchar_t* text,
                                              void* context);

enum InstallStep { StepPrepare = 0, StepUninstallOld = 1, StepExtract = 2, StepRegister = 3, StepFinish = 4 };

enum InstallError {
    InstallErrNone = 0,
    InstallErrExtract = 2,
    InstallErrRegister = 3,
    InstallErrForeignFolder = 6,
};

extern const int StepProgress[5];

// wParam points to an unsigned 64-bit total; sent once per archive extraction.
const UINT WM_SETTOTALFILESIZE = 3012;
// wParam points to an unsigned 32-bit count of bytes just written.
const UINT WM_ADDCURRENTFILESIZE = 3013;

// The title by which the extraction finds the installer window (a blank before and after).
extern const wchar_t kInstallWindowTitle[];

// One sending site's cached lookup of the installer window. While nothing is cached, every send
// looks again; once found, the handle is kept for the rest of the process. Only windows of this
// process are taken: wParam carries an address that means nothing in another process.
class ProgressWindowCache {
public:
    HWND Find();
    // Sends synchronously when the window exists; false when there is none.
    bool Send(UINT message, const void* value);

private:
    HWND volatile m_hwnd = nullptr;
};

// The receiver of item progress that the window sets (the progress bar's receiver); null without one.
typedef void (*ItemProgressSink)(int index, int count, void* context);
void SetItemProgressSink(ItemProgressSink sink, void* context);

// Called by the post-install loop before each item, index from 1. Stores the target percentage
// 85 + 14 * index / count and hands the call to the window's receiver when there is one.
void OnItemProgress(int index, int count);

struct ItemProgressValue {
    int index;
    int count;
    double percent; // 0 until the first call
};
ItemProgressValue GetItemProgress();
