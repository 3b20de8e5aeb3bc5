#pragma once
// Running the real installer for the hardening tests: each run gets its own TMP/TEMP folder (the
// engine's folder inside it must be gone afterwards), the log switched on and read back, and the
// folders and files a run may not touch listed before and after.
#include <windows.h>

#include <set>
#include <vector>
#include <string>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "sysutil/nfunction.h"
#include "tests/support/test_env.h"

namespace installrun {

// The slower hardening cases run only in the long run (`make long-test`), to keep `make test` short.
inline bool LongRun() {
    char value[8] = {};
    return ::GetEnvironmentVariableA("NORVANE_LONG_TESTS", value, sizeof(value)) > 0 && value[0] == '1';
}

struct RunResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
    bool tempLeft = false; // something is left in %TEMP%\quillo
    std::string log;       // the lines this run wrote
};

// Every path below folder (relative, folders with a trailing backslash), sorted.
inline void ListTree(const std::wstring& folder, std::set<std::wstring>& out,
                     const std::wstring& prefix = L"") {
    WIN32_FIND_DATAW data;
    platform::FindHandle find(
        ::FindFirstFileW((platform::WithTrailingBackslash(folder) + L"*").c_str(), &data));
    if (!find) return;
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.insert(prefix + name + L"\\");
            ListTree(platform::WithTrailingBackslash(folder) + name, out, prefix + name + L"\\");
        } else {
            out.insert(prefix + name);
        }
    } while (::FindNextFileW(find.get(), &data));
}

inline std::set<std::wstring> Tree(const std::wstring& folder) {
    std::set<std::wstring> out;
    ListTree(folder, out);
    return out;
}

inline bool FolderIsEmpty(const std::wstring& folder) {
    return Tree(folder).empty();
}

// The log is on while the marker key exists.
inline void SetLogOn(bool on) {
    if (on) {
        platform::RegKey key;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norvane\\Test", 0, nullptr, 0, KEY_READ, nullptr,
                          key.put(), nullptr);
    } else {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norvane\\Test");
    }
}

inline std::wstring LogPath() {
    return NFunction::GetLogFilePath();
}

// Starts installer with args in cwd, with TMP and TEMP set to temp; null when it did not start.
inline HANDLE StartInstaller(const std::wstring& installer, const std::wstring& args, const std::wstring& cwd,
                             const std::wstring& temp) {
    wchar_t oldTmp[MAX_PATH] = {}, oldTemp[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
    ::GetEnvironmentVariableW(L"TEMP", oldTemp, MAX_PATH);
    ::SetEnvironmentVariableW(L"TMP", temp.c_str());
    ::SetEnvironmentVariableW(L"TEMP", temp.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = testsupport::Quote(installer) + args;
    BOOL ok = ::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi);
    ::SetEnvironmentVariableW(L"TMP", oldTmp);
    ::SetEnvironmentVariableW(L"TEMP", oldTemp);
    if (!ok) return nullptr;
    ::CloseHandle(pi.hThread);
    return pi.hProcess;
}

inline void ClearLog() {
    std::wstring log = LogPath();
    ::DeleteFileW(log.c_str());
    ::DeleteFileW((log + L"0").c_str());
}

// Runs installer with args in cwd and returns what the log gained. temp: its TMP/TEMP folder (a
// new one when empty). timeoutMs: a run that overruns it (a message box waits for ever) is killed.
inline RunResult RunInstaller(const std::wstring& installer, const std::wstring& args,
                              const std::wstring& cwd, DWORD timeoutMs = 240000,
                              std::wstring temp = std::wstring()) {
    RunResult r;
    ClearLog();
    if (temp.empty()) {
        temp = testsupport::MakeScratchDir(L"run_temp");
        temp.pop_back();
    }
    std::set<std::wstring> before = Tree(temp + L"\\quillo");
    platform::KernelHandle process(StartInstaller(installer, args, cwd, temp));
    r.started = static_cast<bool>(process);
    if (process) {
        if (::WaitForSingleObject(process.get(), timeoutMs) == WAIT_TIMEOUT) {
            r.timedOut = true;
            ::TerminateProcess(process.get(), 1);
            ::WaitForSingleObject(process.get(), 5000);
        }
        ::GetExitCodeProcess(process.get(), &r.exitCode);
    }
    // What was there before the run (a killed run's folder) may stay; the run's own folder may not.
    r.tempLeft = Tree(temp + L"\\quillo") != before;
    r.log = testsupport::ReadFileBytes(LogPath());
    return r;
}

} // namespace installrun

namespace installrun {

// A copy of the sample product in folder (a Windows path that does not exist yet), changed by a
// shell script run inside the copy; then an installer of it with the sample packet 0. The packer's
// status, 0 on success.
inline int PackWithProduct(const std::wstring& installer, const std::wstring& folder,
                           const std::string& change) {
    std::string bin = testsupport::ToUnixPath(testsupport::EnvDir("SHIP_BIN_DIR"));
    std::string dest = testsupport::ToUnixPath(folder);
    while (!dest.empty() && dest.back() == '/')
        dest.pop_back();
    return testsupport::RunUnixShell("set -e; cp -r '" + bin + "../sample/product' '" + dest + "'; cd '" +
                                     dest + "'; " + change + "; '" + bin + "mkinstaller' --stub '" + bin +
                                     "setup.exe' --out '" + testsupport::ToUnixPath(installer) + "' '" + bin +
                                     "../sample/packet0' '" + dest + "' >/dev/null");
}

// The files a silent install leaves of product (the downloaders are deleted after their turn),
// each compared with the installed copy under root: the names that are missing or differ.
inline std::vector<std::wstring> NotWhole(const std::wstring& product, const std::wstring& root) {
    std::vector<std::wstring> bad;
    for (const std::wstring& path : Tree(product)) {
        if (path.back() == L'\\') continue;
        if (path == L"Tovra\\res\\quillodl_sx.exe" || path == L"Tovra\\res\\sorbixTool.exe") continue;
        std::wstring installed = platform::WithTrailingBackslash(root) + path;
        if (!testsupport::FileExists(installed) ||
            testsupport::ReadFileBytes(installed) !=
                testsupport::ReadFileBytes(platform::WithTrailingBackslash(product) + path))
            bad.push_back(path);
    }
    return bad;
}

} // namespace installrun
