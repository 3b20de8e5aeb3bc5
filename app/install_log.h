#pragma once
// The install log: lines are queued by any thread and written by one writer thread, so a caller
// never waits for the disk. Off unless HKLM "SOFTWARE\Norvane\Test" exists.
#include <windows.h>

#include <cstdio>
#include <list>
#include <string>

class LogWriter {
public:
    LogWriter();
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    bool StartLog(const std::wstring& path);
    // printf-style narrow format ("%ws" for wide strings); returns the formatted character count,
    // or 0 when the line was not accepted.
    int WriteLogV(const char* format, va_list args);
    void StopLog();
    void RotateLogFile();

    // Exposed for tests: the permit event's name for a process id.
    static std::wstring PermitEventName(DWORD processId);

private:
    static DWORD WINAPI WriterThread(LPVOID param);
    void WriterLoop();

    BOOL m_bEnabled = FALSE;
    BOOL m_bStop = FALSE;
    FILE* m_file = nullptr;
    HANDLE m_hPermitEvent = nullptr;
    HANDLE m_hQueueEvent = nullptr;
    HANDLE m_hThread = nullptr;
    std::wstring m_path;
    CRITICAL_SECTION m_lock;
    std::list<std::string> m_queue;
};

// The process-wide log object, constructed before the entry point runs.
LogWriter& GetLog();

bool StartLog(const std::wstring& path);
// The compiler's format checking does not know "%ws", so it is not asked to check.
int WriteLog(const char* format, ...);
void StopLog();
