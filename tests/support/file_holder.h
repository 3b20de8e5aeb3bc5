#pragma once
// A file held open by another process (the extract_hold_file helper) until released: the busy-file
// cases of the extraction and of unattended installs.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"
#include "tests/support/test_env.h"

namespace testsupport {

class FileHolder {
public:
    // `share` is the helper's sharing word: none (neither opened nor renamed: the new content waits
    // as NAME0) or delete (renamed aside, the old file deleted at the restart). The helper writes
    // `marker` once it holds the file.
    FileHolder(const std::wstring& file, const wchar_t* share, const std::wstring& marker) {
        static int serial = 0;
        m_event = L"file_hold_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++serial);
        m_release.reset(::CreateEventW(nullptr, TRUE, FALSE, m_event.c_str()));
        std::wstring cmd = Quote(TestBin(L"extract_hold_file.exe")) + L" " + Quote(file) + L" " + share +
                           L" " + Quote(marker) + L" " + m_event;
        STARTUPINFOW si = {sizeof(si)};
        PROCESS_INFORMATION pi = {};
        if (::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            m_process.reset(pi.hProcess);
            ::CloseHandle(pi.hThread);
        }
        for (int i = 0; i < 1200 && m_process && !FileExists(marker); ++i)
            ::Sleep(50);
        m_ready = FileExists(marker);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    ~FileHolder() { Release(); }
    // True when the file was still held until now (the helper gives up after two minutes).
    bool Release() {
        if (!m_process) return false;
        bool stillHeld = ::WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT;
        ::SetEvent(m_release.get());
        ::WaitForSingleObject(m_process.get(), 30000);
        m_process.reset();
        return stillHeld;
    }
    bool ready() const { return m_ready; }

private:
    std::wstring m_event;
    platform::KernelHandle m_release;
    platform::KernelHandle m_process;
    bool m_ready = false;
};

} // namespace testsupport
