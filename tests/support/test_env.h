#pragma once
// What tests need from their surroundings: folders of this build, scratch folders, processes,
// files, and Linux commands run from inside Wine.
#include <windows.h>

#include <string>

namespace testsupport {

// A Linux path as Wine sees it (drive Z: is the root).
std::wstring ToWindowsPath(const std::string& unixPath);
std::string ToUnixPath(const std::wstring& windowsPath); // only for Z: paths
// A folder named by an environment variable that the test build sets (SHIP_BIN_DIR, TEST_BIN_DIR,
// SOURCE_DIR, TEST_WORK_DIR), as a Windows path with a trailing backslash.
std::wstring EnvDir(const char* variable);
std::wstring ShipBin(const std::wstring& name);
std::wstring TestBin(const std::wstring& name);
// A new, empty folder under TEST_WORK_DIR, unique per call; ends with a backslash.
std::wstring MakeScratchDir(const std::wstring& hint);

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
};
// Starts a command line and waits up to timeoutMs for it; a process that overruns is killed.
ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 120000,
                         const std::wstring& currentDir = std::wstring());
// Runs a Linux shell command (through Wine's support for native programs); returns its exit status,
// or -1 when it could not be run.
int RunUnixShell(const std::string& script);

std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
std::wstring Quote(const std::wstring& arg);

} // namespace testsupport
