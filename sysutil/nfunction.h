#pragma once
// Small operating-system operations used by the installer: starting programs, ending processes,
// privileges, WOW64 redirection and folder trees. Stateless apart from one cached entry point.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace NFunction {

// wait: 0 = do not wait, INFINITE = no limit; show: 0 = hidden. Nonzero when the program started.
BOOL RunApp(const std::wstring& path, const std::wstring& parameters, DWORD wait, int show);
BOOL EnableDebugPrivilege();
bool IsProcessRunning(const std::wstring& imageName);
// Ends the first process whose module path contains `name` (case-sensitive); false only when the
// process list could not be read.
bool TerminateProductProcess(const char* name);
BOOL SetWow64Redirection(BOOL enable);
std::wstring GetExeDir();
std::wstring GetLogFilePath();
// "%TEMP%\<name>\~<tick in hex>": a name for this run's temporary folder (not made here), without
// a trailing backslash. Empty when the system names no temporary folder: a run must then fail
// rather than put its files in "\<name>" at the root of the current drive.
std::wstring NewTempFolderName(const wchar_t* name);
// Frees the name of a file in use: it is renamed to "<path>_d_<tick in hex>", which is deleted at the
// next restart. False (the file untouched, the last error that of the rename) when it cannot move.
bool MoveAsideUntilRestart(const std::wstring& path, std::wstring& aside);
bool CreateDeepDirectory(const std::wstring& path);
// Creates the folder (its parents as CreateDeepDirectory does) new, with a protected access list:
// administrators and the system may change it, other users only read and run what it holds. False
// when anything already exists at that path, which is then left alone.
bool CreateAdminOnlyDirectory(const std::wstring& path);
// The security descriptor CreateAdminOnlyDirectory gives its folder (freed with LocalFree).
bool MakeAdminOnlyDescriptor(platform::LocalMemory& descriptor);
BOOL DeleteDirectoryTree(const std::wstring& path);
BOOL RemoveEmptyDirectories(const std::wstring& path);

} // namespace NFunction
