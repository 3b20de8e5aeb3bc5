#pragma once
// Programs that the sysutil tests start and keep running while they look at them.
#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace sysutiltest {

// This process's environment without DISPLAY: a child started with it has no display under Wine, so a
// message box it shows returns at once instead of blocking.
inline std::vector<wchar_t> EnvironmentWithoutDisplay() {
    std::vector<wchar_t> block;
    wchar_t* env = ::GetEnvironmentStringsW();
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
        if (_wcsnicmp(p, L"DISPLAY=", 8) == 0) continue;
        block.insert(block.end(), p, p + wcslen(p) + 1);
    }
    ::FreeEnvironmentStringsW(env);
    block.push_back(L'\0');
    return block;
}

// A started process; one still running when the object goes is terminated.
class Child {
public:
    explicit Child(const std::wstring& commandLine, bool withoutDisplay = false) {
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        std::wstring cmd = commandLine;
        std::vector<wchar_t> env;
        if (withoutDisplay) env = EnvironmentWithoutDisplay();
        if (!::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE,
                              withoutDisplay ? CREATE_UNICODE_ENVIRONMENT : 0,
                              withoutDisplay ? env.data() : nullptr, nullptr, &si, &pi))
            return;
        m_process.reset(pi.hProcess);
        platform::KernelHandle thread(pi.hThread);
        m_id = pi.dwProcessId;
    }
    ~Child() {
        if (Running()) {
            ::TerminateProcess(m_process.get(), 99);
            ::WaitForSingleObject(m_process.get(), 10000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return static_cast<bool>(m_process); }
    DWORD Id() const { return m_id; }
    bool Running() const { return m_process && ::WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT; }
    bool WaitEnd(DWORD ms) const {
        return m_process && ::WaitForSingleObject(m_process.get(), ms) == WAIT_OBJECT_0;
    }
    DWORD ExitCode() const {
        DWORD code = 0;
        ::GetExitCodeProcess(m_process.get(), &code);
        return code;
    }

private:
    platform::KernelHandle m_process;
    DWORD m_id = 0;
};

// The main module path of a process as another process sees it; empty until its loader has run.
inline std::wstring ModulePathOf(DWORD processId) {
    platform::KernelHandle process(
        ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    wchar_t path[MAX_PATH] = {};
    if (!process || !::GetModuleFileNameExW(process.get(), nullptr, path, MAX_PATH)) return std::wstring();
    return path;
}

// Waits until the child's main module can be read from outside (it has finished loading).
inline bool WaitUntilLoaded(const Child& child, DWORD timeoutMs = 60000) {
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < timeoutMs) {
        if (!child.Running()) return false;
        if (!ModulePathOf(child.Id()).empty()) return true;
        ::Sleep(100);
    }
    return false;
}

inline bool WaitForFile(const std::wstring& path, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    while (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::Sleep(50);
    }
    return true;
}

} // namespace sysutiltest
