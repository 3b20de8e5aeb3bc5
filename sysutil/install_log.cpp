#include "sysutil/install_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "sysutil/nfunction.h"

namespace {

const wchar_t kMarkerKey[] = L"SOFTWARE\\Norvane\\Test";
const wchar_t kPermitEventPrefix[] = L"Global\\BFD88F2D-0990-4de4-AD0F-764F5894389A-";
// A log this large is moved aside at the next start, so that it never grows without bound.
const DWORD kRotateSize = 0x80000;
const size_t kMaxMessage = 499;

struct FreeSidCloser {
    void operator()(PSID sid) const noexcept { ::FreeSid(sid); }
};
using SidHandle = platform::UniqueHandle<platform::HandleTraits<PSID, nullptr, FreeSidCloser>>;

// Any user may wait on the permit event and set or reset it: that is how another process pauses
// and resumes the log. Changing its security, taking it over or deleting it stays with
// Administrators and SYSTEM.
class PermitEventSecurity {
public:
    PermitEventSecurity() {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                        m_everyone.put()) ||
            !::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                        m_system.put()) ||
            !::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                        0, 0, 0, m_admins.put()))
            return;
        const struct {
            PSID sid;
            DWORD access;
        } aces[] = {
            {m_everyone.get(), SYNCHRONIZE | EVENT_MODIFY_STATE | READ_CONTROL},
            {m_system.get(), EVENT_ALL_ACCESS},
            {m_admins.get(), EVENT_ALL_ACCESS},
        };
        DWORD size = sizeof(ACL);
        for (const auto& ace : aces)
            size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(ace.sid);
        // DWORD elements keep the ACL aligned as the system wants it.
        m_acl.resize((size + sizeof(DWORD) - 1) / sizeof(DWORD));
        PACL acl = reinterpret_cast<PACL>(m_acl.data());
        if (!::InitializeAcl(acl, size, ACL_REVISION)) return;
        for (const auto& ace : aces)
            if (!::AddAccessAllowedAce(acl, ACL_REVISION, ace.access, ace.sid)) return;
        if (!::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE))
            return;
        m_attributes.nLength = sizeof(m_attributes);
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
        m_ready = true;
    }

    // Null when the descriptor could not be built: the event then gets the default security, which
    // is stricter (other processes cannot pause the log) but never looser.
    SECURITY_ATTRIBUTES* get() { return m_ready ? &m_attributes : nullptr; }

private:
    SidHandle m_everyone, m_system, m_admins;
    std::vector<DWORD> m_acl;
    SECURITY_DESCRIPTOR m_descriptor = {};
    SECURITY_ATTRIBUTES m_attributes = {};
    bool m_ready = false;
};

} // namespace

LogWriter::LogWriter() : LogWriter(HKEY_LOCAL_MACHINE, kMarkerKey) {}

LogWriter::LogWriter(HKEY markerRoot, const std::wstring& markerKey)
    : m_markerRoot(markerRoot), m_markerKey(markerKey) {
    ::InitializeCriticalSection(&m_lock);
}

LogWriter::~LogWriter() {
    StopLog();
    ::DeleteCriticalSection(&m_lock);
}

std::wstring LogWriter::PermitEventName(DWORD processId) {
    return kPermitEventPrefix + std::to_wstring(static_cast<int>(processId));
}

bool LogWriter::MarkerKeyExists() const {
    // Only the key's existence counts; the rights asked for are those of a writable key, so that a
    // user who may merely read it gets no log either.
    platform::RegKey key;
    return ::RegOpenKeyExW(m_markerRoot, m_markerKey.c_str(), 0,
                           KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, key.put()) == ERROR_SUCCESS;
}

bool LogWriter::StartLog(const std::wstring& path) {
    if (m_hThread) return true;
    m_path = path;
    if (!MarkerKeyExists()) {
        ::InterlockedExchange(&m_bEnabled, FALSE);
        return false;
    }
    CreateLogFolder();
    RotateLogFile();
    return StartWriter();
}

bool LogWriter::StartLogToFile(const std::wstring& path) {
    if (m_hThread) return true;
    // The writer opens the file for every batch: a relative path must not follow the current folder.
    wchar_t full[MAX_PATH] = {};
    DWORD length = path.empty() ? 0 : ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    m_path = (length > 0 && length < MAX_PATH) ? full : path;
    if (length == 0 || length >= MAX_PATH) return false;
    CreateLogFolder();
    RotateLogFile();
    // Opened once now, so that a file that cannot be written is known at the start of the run
    // rather than lost line by line.
    FILE* file = ::_wfopen(m_path.c_str(), L"ab");
    if (!file) return false;
    ::fclose(file);
    return StartWriter();
}

void LogWriter::CreateLogFolder() const {
    size_t cut = m_path.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut > 0) NFunction::CreateDeepDirectory(m_path.substr(0, cut));
}

bool LogWriter::StartWriter() {
    ::InterlockedExchange(&m_bStop, FALSE);
    if (!m_hPermitEvent) {
        PermitEventSecurity security;
        // An event of this name that already exists is opened and keeps its state.
        m_hPermitEvent.reset(
            ::CreateEventW(security.get(), TRUE, TRUE, PermitEventName(::GetCurrentProcessId()).c_str()));
    }
    if (!m_hQueueEvent) m_hQueueEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_hPermitEvent || !m_hQueueEvent) return false;

    m_hThread.reset(::CreateThread(nullptr, 0, WriterThread, this, 0, nullptr));
    if (!m_hThread) return false;
    // Accepting lines only once the writer runs: a line that can never be written is not taken.
    ::InterlockedExchange(&m_bEnabled, TRUE);
    return true;
}

void LogWriter::RotateLogFile() {
    DWORD high = 0;
    DWORD low = 0;
    {
        platform::FileHandle file(::CreateFileW(m_path.c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                nullptr));
        if (!file) return;
        low = ::GetFileSize(file.get(), &high);
        if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) low = high = 0;
    }
    if (high == 0 && low < kRotateSize) return;
    std::wstring backup = m_path + L"0";
    ::SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(backup.c_str());
    ::SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::MoveFileW(m_path.c_str(), backup.c_str());
}

int LogWriter::WriteLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int count = WriteLogV(format, args);
    va_end(args);
    return count;
}

int LogWriter::WriteLogV(const char* format, va_list args) {
    if (!m_bEnabled || !format) return 0;
    // Another process pauses the log by resetting this event; lines refused meanwhile are lost.
    if (::WaitForSingleObject(m_hPermitEvent.get(), 0) != WAIT_OBJECT_0) return 0;

    // The C runtime's own formatter: it knows "%ws" and converts wide text to the locale's code page.
    char message[kMaxMessage + 1] = {};
    int count = ::_vsnprintf(message, kMaxMessage, format, args);

    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    char stamp[50] = {};
    ::_snprintf(stamp, sizeof(stamp) - 1, "%d-%d-%d %02d:%02d:%02d %03d  ", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);

    // The list node is built outside the lock; under it the line is only linked in.
    std::list<std::string> line(1);
    line.front().append(stamp).append(message);
    {
        platform::CriticalSectionLock lock(m_lock);
        m_queue.splice(m_queue.end(), line);
    }
    ::SetEvent(m_hQueueEvent.get());
    return count;
}

void LogWriter::StopLog() {
    ::InterlockedExchange(&m_bEnabled, FALSE);
    ::InterlockedExchange(&m_bStop, TRUE);
    if (!m_hThread) return;
    ::SetEvent(m_hQueueEvent.get());
    ::WaitForSingleObject(m_hThread.get(), INFINITE);
    m_hThread.reset();
    // The queue event stays open until the object goes: a thread that passed the enabled check just
    // before the stop may still signal it, and must not hit a closed (perhaps reused) handle.
}

DWORD WINAPI LogWriter::WriterThread(LPVOID param) {
    try {
        static_cast<LogWriter*>(param)->WriterLoop();
    } catch (...) {
        // Out of memory: the log ends, the installer goes on.
    }
    return 0;
}

void LogWriter::WriterLoop() {
    // Lines the file could not take yet stay at the front, so the order is kept when they are retried.
    std::list<std::string> batch;
    if (::WaitForSingleObject(m_hQueueEvent.get(), INFINITE) != WAIT_OBJECT_0) return;
    for (;;) {
        {
            platform::CriticalSectionLock lock(m_lock);
            batch.splice(batch.end(), m_queue);
            ::ResetEvent(m_hQueueEvent.get());
        }
        // Written: look again at once, lines may have come in meanwhile. Otherwise either nothing
        // came, or the file cannot be opened and the next line is the next chance; waiting for it
        // keeps a missing folder or a locked file from spinning this thread.
        if (!batch.empty() && WriteBatch(batch)) continue;
        if (m_bStop) {
            if (!batch.empty()) ::InterlockedExchange(&m_bLinesLost, TRUE);
            return;
        }
        if (::WaitForSingleObject(m_hQueueEvent.get(), INFINITE) != WAIT_OBJECT_0) return;
    }
}

bool LogWriter::WriteBatch(std::list<std::string>& batch) {
    if (!m_file) m_file = ::_wfopen(m_path.c_str(), L"ab");
    if (!m_file) return false;
    while (!batch.empty()) {
        const std::string& line = batch.front();
        ::fwrite(line.data(), 1, line.size(), m_file);
        ::fwrite("\r\n", 1, 2, m_file);
        batch.pop_front();
    }
    ::fclose(m_file);
    m_file = nullptr;
    return true;
}

LogWriter& GetLog() {
    // Never destroyed: a thread or another process-wide object's destructor may log during exit.
    static LogWriter* const log = new LogWriter();
    return *log;
}

namespace {
// Built before the entry point, as the start-up expects of every process-wide object.
[[maybe_unused]] LogWriter& g_processLog = GetLog();
} // namespace

bool StartLog(const std::wstring& path) {
    return GetLog().StartLog(path);
}

bool StartLogToFile(const std::wstring& path) {
    return GetLog().StartLogToFile(path);
}

int WriteLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int count = GetLog().WriteLogV(format, args);
    va_end(args);
    return count;
}

void StopLog() {
    GetLog().StopLog();
}
