// Placeholder until the utilities land.
#include "sysutil/nfunction.h"
namespace NFunction {
BOOL RunApp(const std::wstring&, const std::wstring&, DWORD, int) { return 0; }
BOOL EnableDebugPrivilege() { return 0; }
bool IsProcessRunning(const std::wstring&) { return false; }
bool TerminateProductProcess(const char*) { return false; }
// TRUE tells the caller its request is met; the redirection state itself is not touched.
BOOL SetWow64Redirection(BOOL) { return TRUE; }
std::wstring GetExeDir() { return std::wstring(); }
std::wstring GetLogFilePath() { return std::wstring(); }
// Makes the last folder of the path only, so its parent must exist; false also when the folder is
// already there.
bool CreateDeepDirectory(const std::wstring& path) { return ::CreateDirectoryW(path.c_str(), nullptr) != 0; }
BOOL DeleteDirectoryTree(const std::wstring&) { return 1; }
BOOL RemoveEmptyDirectories(const std::wstring&) { return 1; }
}
