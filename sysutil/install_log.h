#pragma once
// The install log: lines are queued by any thread and written by one writer thread, so a caller
// never waits for the disk. Off unless HKLM "SOFTWARE\Norvane\Test" exists, or the caller names
// the file itself (the administrator's /Log).
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <list>
#include <string>

#include "platform/unique_handle.h"

class LogWriter {
public:
    // The process-wide log looks for HKLM "SOFTWARE\Norvane\Test"; a log of its own (tests) can be
    // switched on by another key, so that it does not depend on a machine-wide marker.
    LogWriter();
    LogWriter(HKEY markerRoot, const std::wstring& markerKey);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // True when the writer thread runs. Without the marker key logging stays off for the whole run.
    bool StartLog(const std::wstring& path);
    // The log in a file the caller chose, on without the marker key; a relative path is taken from
    // the current folder now, and missing folders are created. False when the file cannot be
    // opened for appending: the log then stays off.
    bool StartLogToFile(const std::wstring& path);
    // True once the writer ended with lines it could not write (the file could not be opened).
    bool LinesLost() const { return m_bLinesLost != 0; }
    const std::wstring& Path() const { return m_path; }
    // printf-style narrow format ("%ws" for wide strings); returns the formatted character count
    // (negative when the message was cut at 499 characters), or 0 when the line was not accepted.
    int WriteLog(const char* format, ...);
    int WriteLogV(const char* format, va_list args);
    // Writes every line accepted so far, then ends the writer thread.
    void StopLog();
    // Whether lines are accepted now (the writer runs); read without the lock.
    bool IsEnabled() const { return m_bEnabled != 0; }
    // Moves a log of 512 KiB or more to the backup name (the path with "0" appended).
    void RotateLogFile();

    // The permit event's name for a process id: another process resets it to pause this log.
    static std::wstring PermitEventName(DWORD processId);

private:
    static DWORD WINAPI WriterThread(LPVOID param);
    void WriterLoop();
    bool WriteBatch(std::list<std::string>& batch);
    bool MarkerKeyExists() const;
    void CreateLogFolder() const;
    bool StartWriter();

    // Read without the lock by every caller of WriteLog, hence volatile 32-bit values.
    volatile LONG m_bEnabled = FALSE;
    volatile LONG m_bStop = FALSE;
    volatile LONG m_bLinesLost = FALSE;
    FILE* m_file = nullptr; // only the writer thread touches it
    platform::KernelHandle m_hPermitEvent;
    platform::KernelHandle m_hQueueEvent;
    platform::KernelHandle m_hThread;
    std::wstring m_path;
    CRITICAL_SECTION m_lock;
    std::list<std::string> m_queue; // guarded by m_lock
    HKEY m_markerRoot;
    std::wstring m_markerKey;
};

// The process-wide log object, constructed before the entry point runs and never destroyed, so that
// threads and destructors still running at process exit can call WriteLog safely.
LogWriter& GetLog();

bool StartLog(const std::wstring& path);
bool StartLogToFile(const std::wstring& path);
// The compiler's format checking does not know "%ws", so it is not asked to check.
int WriteLog(const char* format, ...);
void StopLog();
