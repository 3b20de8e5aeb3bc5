/*
 * Small path and text helpers, plus two start-up steps for the sample programs: logging the
 * command line and pausing at a gate file. RecordCommandLine gets its file from RecordFilePath,
 * cuts the program token with ArgumentsOf and writes the line as UTF-8. The path helpers report
 * failure as an empty string, so callers must test for that before appending a name.
 */
#include "sample/tovra/sample_common.h"

#include <shlobj.h>

#include "platform/unique_handle.h"

namespace tovra {

std::wstring WithBackslash(std::wstring path) {
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path;
}

std::wstring ParentDir(const std::wstring& path) {
    std::wstring p = path;
    // Trailing separators go first, so "C:\a\b\" gives "C:\a" and not "C:\a\b".
    while (!p.empty() && (p.back() == L'\\' || p.back() == L'/'))
        p.pop_back();
    size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
}

std::wstring ModuleDir() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported as MAX_PATH, so it is refused here instead of
    // being used truncated.
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    return WithBackslash(ParentDir(path));
}

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    // TRUE creates the folder if it does not exist yet.
    if (!::SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE)) return std::wstring();
    return WithBackslash(path);
}

std::string Utf8FromWide(const std::wstring& text) {
    if (text.empty()) return std::string();
    // The first call only measures. With an explicit length no terminator is counted, so the
    // string holds exactly the n converted bytes.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                              nullptr);
    return out;
}

std::wstring ArgumentsOf(const std::wstring& commandLine) {
    size_t i = 0;
    // A quoted token ends at the next quote: "C:\a b\x.exe" /S leaves " /S" with its leading
    // blank. Without a closing quote nothing is left.
    if (!commandLine.empty() && commandLine[0] == L'"') {
        size_t close = commandLine.find(L'"', 1);
        i = close == std::wstring::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t')
            ++i;
    }
    return commandLine.substr(i);
}

std::wstring RecordFilePath() {
    wchar_t buf[MAX_PATH] = {};
    DWORD n = ::GetEnvironmentVariableW(L"TOVRA_CMDLINES", buf, MAX_PATH);
    // For a value that is too long the call returns the size it needs, so the temp folder is used
    // then, as when the variable is unset.
    if (n > 0 && n < MAX_PATH) return buf;
    n = ::GetTempPathW(MAX_PATH, buf);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    std::wstring dir = WithBackslash(buf) + L"TovraSample";
    ::CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\cmdlines.txt";
}

bool RecordCommandLine(const wchar_t* programName) {
    std::wstring path = RecordFilePath();
    if (path.empty()) return false;
    std::string line = Utf8FromWide(std::wstring(programName) + L"|" + ArgumentsOf(::GetCommandLineW()));
    line += "\r\n";
    // Several sample programs may start at once (the installer does not wait for all of them):
    // appending with shared access keeps every line whole; a short retry covers a moment in which
    // another program holds the file without sharing.
    for (int attempt = 0; attempt < 50; ++attempt) {
        platform::FileHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            ::Sleep(20);
            continue;
        }
        DWORD written = 0;
        // Only opening is retried; once the file is open, a failed or short write returns false at
        // once.
        return ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
               written == line.size();
    }
    return false;
}

void WaitWhileHeld(const wchar_t* programName) {
    wchar_t dir[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"TOVRA_HOLD_DIR", dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    const std::wstring gate = WithBackslash(dir) + programName + L".hold";
    // Bounded, so that a forgotten gate cannot keep an installer waiting for ever.
    for (int waited = 0; waited < 10 * 60 * 1000; waited += 50) {
        // Any failure to read the attributes counts as released, so a missing folder does not hold
        // the program either.
        if (::GetFileAttributesW(gate.c_str()) == INVALID_FILE_ATTRIBUTES) return;
        ::Sleep(50);
    }
}

} // namespace tovra
