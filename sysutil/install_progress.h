#pragma once
// The progress protocol between the install engine and whoever started it: the steps and their
// share of the bar, the error codes, and the one receiver every report goes through. It lives below
// the packet reader, which reports the byte counts, and knows nothing of either side.
#include <windows.h>

enum InstallStep { StepPrepare = 0, StepUninstallOld = 1, StepExtract = 2, StepRegister = 3, StepFinish = 4 };

enum InstallError {
    InstallErrNone = 0,
    InstallErrExtract = 2,
    InstallErrRegister = 3,
    InstallErrForeignFolder = 6,
};

extern const int StepProgress[5];

// The receiver of an install's reports, handed to the engine by whoever starts the install (the
// window; a test; a silent install hands none). Every report carries values only, so nothing a
// receiver keeps points into the reporter. Calls come from the install worker and from the
// extraction's writer thread, possibly at the same time; a window posts what it receives to its own
// thread. The receiver outlives the install it was handed to.
class IInstallProgress {
public:
    // A step began (errorCode 0) or failed (an InstallError). progress is the step's StepProgress
    // entry (the refusal of the start-menu folder carries entry 0); text describes the step and is
    // valid during the call only.
    virtual void OnStep(int progress, int step, int errorCode, const wchar_t* text) = 0;
    // The total number of bytes the archive being extracted will produce; once per extraction,
    // before its first written bytes.
    virtual void OnTotalBytes(ULONGLONG total) = 0;
    // Bytes just written to disk.
    virtual void OnBytesWritten(UINT32 count) = 0;
    // Before each post-install item (index from 1, also for items that are then skipped).
    virtual void OnItem(int index, int count) = 0;

protected:
    ~IInstallProgress() = default;
};
