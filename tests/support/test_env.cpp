/*
 * Converts paths between their Linux and Windows forms, and on top of that finds the build's
 * folders, makes scratch folders, runs processes and reads or writes whole files. Running a shell
 * script ties most of it together: the script goes into a scratch folder, a process starts it, and
 * a status file brings the result back. Failures come back as an empty string, false, -1 or an
 * unset started flag, so callers must check them. The scratch folder counter is the only state
 * kept between calls.
 */
#include "tests/support/test_env.h"

#include <cstdio>
#include <cstdlib>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include <shlobj.h>

namespace testsupport {

// Expects an absolute path: "/tmp/a" becomes "Z:\tmp\a", while "a" would become "Z:a", which
// depends on the current folder of that drive.
std::wstring ToWindowsPath(const std::string& unixPath) {
    std::wstring w = L"Z:" + platform::Utf8ToWide(unixPath);
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

std::string ToUnixPath(const std::wstring& windowsPath) {
    std::wstring w = windowsPath;
    if (w.size() >= 2 && (w[0] == L'Z' || w[0] == L'z') && w[1] == L':') w = w.substr(2);
    for (auto& c : w)
        if (c == L'\\') c = L'/';
    return platform::WideToUtf8(w);
}

std::wstring EnvDir(const char* variable) {
    const char* v = std::getenv(variable);
    // Unset and empty are treated alike and get no backslash, so ShipBin and TestBin then return
    // the bare name.
    if (!v || !*v) return std::wstring();
    return platform::WithTrailingBackslash(ToWindowsPath(v));
}

std::wstring ShipBin(const std::wstring& name) {
    return EnvDir("SHIP_BIN_DIR") + name;
}
std::wstring TestBin(const std::wstring& name) {
    return EnvDir("TEST_BIN_DIR") + name;
}

std::wstring MakeScratchDir(const std::wstring& hint) {
    static LONG counter = 0;
    std::wstring base = EnvDir("TEST_WORK_DIR");
    if (base.empty()) {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        base = platform::WithTrailingBackslash(temp);
    }
    wchar_t unique[64];
    // The process id keeps parallel test programs apart, the counter separates calls within one
    // program, and the tick count helps when a process id is used again.
    swprintf(unique, 64, L"%lu_%ld_%lu", ::GetCurrentProcessId(), ::InterlockedIncrement(&counter),
             ::GetTickCount());
    std::wstring dir = base + hint + L"_" + unique + L"\\";
    // Not the installer's own folder code: that is what some tests check.
    ::SHCreateDirectoryExW(nullptr, dir.substr(0, dir.size() - 1).c_str(), nullptr);
    return dir;
}

ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& currentDir) {
    ProcessResult result;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into its command line, so it gets a copy.
    std::wstring cmd = commandLine;
    if (!::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                          currentDir.empty() ? nullptr : currentDir.c_str(), &si, &pi))
        return result;
    platform::KernelHandle process(pi.hProcess), thread(pi.hThread);
    result.started = true;
    if (::WaitForSingleObject(process.get(), timeoutMs) == WAIT_TIMEOUT) {
        // Check this flag rather than the exit code: a killed process normally reports 1, as a
        // program that failed by itself may.
        result.timedOut = true;
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), 5000);
    }
    ::GetExitCodeProcess(process.get(), &result.exitCode);
    return result;
}

int RunUnixShell(const std::string& script) {
    // Wine starts native programs but does not hand back their exit status: the script writes it.
    std::wstring dir = MakeScratchDir(L"unix");
    std::wstring scriptFile = dir + L"script.sh";
    std::wstring statusFile = dir + L"status";
    if (!WriteFileBytes(scriptFile, script + "\n")) return -1;
    // The status is written under a temporary name and then renamed, so the wait below cannot find
    // the file while it is still empty.
    std::string cmd = "/bin/sh -c \"sh '" + ToUnixPath(scriptFile) + "'; echo $? > '" +
                      ToUnixPath(statusFile) + ".tmp'; mv '" + ToUnixPath(statusFile) + ".tmp' '" +
                      ToUnixPath(statusFile) + "'\"";
    ProcessResult r = RunProcess(platform::Utf8ToWide(cmd), 600000);
    if (!r.started) return -1;
    // Wine does not wait for a native process: the status file tells when it has finished.
    for (int i = 0; i < 12000 && !FileExists(statusFile); ++i)
        ::Sleep(50);
    std::string status = ReadFileBytes(statusFile);
    // A script ending with status 3 leaves "3" and a newline, which atoi reads as 3; no status
    // after about ten minutes of polling gives -1.
    return status.empty() ? -1 : std::atoi(status.c_str());
}

std::string ReadFileBytes(const std::wstring& path) {
    // FILE_SHARE_DELETE too: a file just renamed into place is still held for a moment by the mover's
    // handle (opened for delete), and a reader without it would see a sharing violation as "empty".
    platform::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    // A file that cannot be opened looks the same as an empty one.
    if (!f) return std::string();
    std::string out;
    char buf[65536];
    DWORD got = 0;
    while (::ReadFile(f.get(), buf, sizeof(buf), &got, nullptr) && got > 0)
        out.append(buf, got);
    return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    platform::FileHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    DWORD written = 0;
    // For empty content, creating or truncating the file is already the whole job.
    return bytes.empty() ||
           (::WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size());
}

// Folders count as well.
bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Quote(const std::wstring& arg) {
    return L"\"" + arg + L"\"";
}

} // namespace testsupport
