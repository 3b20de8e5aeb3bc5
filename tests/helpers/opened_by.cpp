// A link target that says who started it: appends one line, "<parent process id>|<parent's image
// name>", to the file named after itself plus ".txt". A program the desktop's shell starts does not
// inherit the test's environment, so the record's place comes from the program's own path: a test
// copies it under a name of its own per case.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "platform/string_util.h"
#include "platform/unique_handle.h"

namespace {

std::wstring ImageOf(HANDLE snapshot, DWORD id) {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == id) return entry.szExeFile;
    return std::wstring();
}

DWORD ParentOf(HANDLE snapshot, DWORD id) {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == id) return entry.th32ParentProcessID;
    return 0;
}

} // namespace

int wmain() {
    wchar_t self[MAX_PATH] = {};
    if (!::GetModuleFileNameW(nullptr, self, MAX_PATH)) return 10;
    platform::FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 11;
    const DWORD parent = ParentOf(snapshot.get(), ::GetCurrentProcessId());
    const std::string line =
        std::to_string(parent) + "|" + platform::WideToUtf8(ImageOf(snapshot.get(), parent)) + "\n";
    platform::FileHandle file(::CreateFileW((std::wstring(self) + L".txt").c_str(), FILE_APPEND_DATA, 0,
                                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 12;
    DWORD written = 0;
    return ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ? 0 : 13;
}
