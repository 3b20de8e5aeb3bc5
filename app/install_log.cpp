// Placeholder until the log writer lands.
#include "app/install_log.h"

#include <cstdarg>

LogWriter::LogWriter() { ::InitializeCriticalSection(&m_lock); }
LogWriter::~LogWriter() {}
bool LogWriter::StartLog(const std::wstring&) { return false; }
int LogWriter::WriteLogV(const char*, va_list) { return 0; }
void LogWriter::StopLog() {}
void LogWriter::RotateLogFile() {}
std::wstring LogWriter::PermitEventName(DWORD) { return std::wstring(); }
DWORD WINAPI LogWriter::WriterThread(LPVOID) { return 0; }
void LogWriter::WriterLoop() {}
// The local static is constructed on the first call, so the three functions below share one object
// however early they run.
LogWriter& GetLog() { static LogWriter log; return log; }
bool StartLog(const std::wstring& path) { return GetLog().StartLog(path); }
// The result is kept in n because va_end has to run before the function returns.
int WriteLog(const char* format, ...) { va_list a; va_start(a, format); int n = GetLog().WriteLogV(format, a); va_end(a); return n; }
void StopLog() { GetLog().StopLog(); }
