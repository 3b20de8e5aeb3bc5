#pragma once
// The progress protocol between the install engine and the installer window.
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
