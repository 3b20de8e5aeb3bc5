#include "sysutil/nfunction.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstring>
#include <cwchar>

#include "platform/unique_handle.h"

namespace NFunction {

BOOL EnableDebugPrivilege() {
    platform::KernelHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        return 0;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) return 0;
    return ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof(privileges), nullptr, nullptr) ? 1
                                                                                                          : 0;
}

bool IsProcessRunning(const std::wstring& imageName) {
    platform::FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, imageName.c_str()) == 0) return true;
    }
    return false;
}

namespace {

// The path of the process's main module in the system code page; empty when it cannot be read.
std::string MainModulePath(DWORD processId) {
    platform::KernelHandle process(
        ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process) return std::string();
    HMODULE module = nullptr;
    DWORD needed = 0;
    // Without a module list the null module still names the main executable.
    if (!::EnumProcessModules(process.get(), &module, sizeof(module), &needed)) module = nullptr;
    char path[MAX_PATH] = {};
    if (!::GetModuleFileNameExA(process.get(), module, path, MAX_PATH)) return std::string();
    return path;
}

} // namespace

bool TerminateProductProcess(const char* name) {
    DWORD ids[1024] = {};
    DWORD bytes = 0;
    if (!::EnumProcesses(ids, sizeof(ids), &bytes)) return false;
    // An empty name would match every process, and the installer must never end itself.
    if (!name || !*name) return true;
    const DWORD self = ::GetCurrentProcessId();
    const DWORD count = bytes / sizeof(DWORD);
    for (DWORD i = 0; i < count; ++i) {
        if (ids[i] == self) continue;
        std::string path = MainModulePath(ids[i]);
        if (path.empty() || std::strstr(path.c_str(), name) == nullptr) continue;

        platform::KernelHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, ids[i]));
        // A client asked to close gets its chance to save its state before it is cut off.
        if (process && ::WaitForSingleObject(process.get(), 5000) != WAIT_OBJECT_0)
            ::TerminateProcess(process.get(), 0);
        break;
    }
    return true;
}

} // namespace NFunction
