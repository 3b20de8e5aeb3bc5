#pragma once
// The mutation harness that the fuzz test programs share: seeded, reproducible cases run in this
// process, each with a time limit; crashes and hangs end the process with the case's seed printed;
// every file-system write of the program (ours and the archive reader's) is checked against a
// sandbox folder and refused outside it.
//
// Settings, from the environment:
//   NORVANE_FUZZ_CASES     cases per target (default: the bounded count of `make test`)
//   NORVANE_FUZZ_SEED      the run's base seed (decimal or 0x hex; default fixed)
//   NORVANE_FUZZ_REPLAY    one case seed, as printed on a failure: runs that case alone
//   NORVANE_FUZZ_LIMIT_MS  time limit per case (default 60000: 32-bit code may run emulated)
//   NORVANE_FUZZ_SECONDS   stop a target after this many seconds (default: no limit); the
//                          figures then say how many cases ran
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "sysutil/nfunction.h"

namespace fuzz {

// splitmix64: small, fast and the same on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0..n-1; 0 for n == 0.
    uint32_t Below(uint64_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }
    bool Percent(int p) { return Below(100) < static_cast<uint32_t>(p); }
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }
    template <typename T> const T& Pick(const std::vector<T>& items) { return items[Below(items.size())]; }

private:
    uint64_t m_state;
};

inline uint64_t CaseSeed(uint64_t base, uint64_t index) {
    Rng mix(base ^ (index * 0xD1B54A32D192ED03ULL));
    mix.Next();
    return mix.Next();
}

inline uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return std::strtoull(v, nullptr, 0);
}

struct Totals {
    uint64_t cases = 0;
    uint64_t crashes = 0;
    uint64_t hangs = 0;
    uint64_t unexpected = 0;
    uint64_t outside = 0;
    uint64_t driverCopies = 0; // writes to the drivers folder, by design for ".sys" items; refused here
};

// Process-wide state of the running case, read by the crash handler, the watchdog and the write
// guard. The message is formatted before the case runs, so a handler on an exhausted stack only
// has to write it out.
struct CaseState {
    char label[256] = {};
    std::atomic<DWORD> started{0};
    std::atomic<int> active{0};
    DWORD limitMs = 60000;
    std::wstring sandbox; // full path with a trailing backslash
    std::wstring driversDir;
    Totals totals;
    std::vector<std::string> outsideWrites;
    int hooks = 0; // import slots redirected to the write guard
};

inline CaseState& State() {
    static CaseState* state = new CaseState();
    return *state;
}

inline void RawPrint(const char* text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
                nullptr);
}

inline void DieWith(const char* what, int code) {
    RawPrint("\nFUZZ ");
    RawPrint(what);
    RawPrint(": ");
    RawPrint(State().label);
    RawPrint("\n");
    ::TerminateProcess(::GetCurrentProcess(), code);
}

inline LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* info) {
    char text[64];
    std::snprintf(text, sizeof(text), "CRASH (exception 0x%08lx)",
                  info ? static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode) : 0UL);
    DieWith(text, 70);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A stack overflow may leave too little stack for the unhandled-exception filter: caught first.
inline LONG WINAPI OnFirstChance(EXCEPTION_POINTERS* info) {
    if (info && info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        DieWith("CRASH (stack overflow)", 71);
    return EXCEPTION_CONTINUE_SEARCH;
}

inline void OnAbort(int) {
    DieWith("CRASH (abort)", 72);
}
inline void OnTerminate() {
    DieWith("CRASH (std::terminate)", 73);
}

inline DWORD WINAPI Watchdog(LPVOID) {
    for (;;) {
        ::Sleep(200);
        CaseState& s = State();
        if (s.active.load() && ::GetTickCount() - s.started.load() > s.limitMs) DieWith("HANG", 74);
    }
}

// ---- Write guard: the program's imports of the file-writing functions are redirected here. The
// guards call the real functions through pointers taken before the imports were changed.

// Taken from kernel32 itself: the program may call through stubs whose own address is not what its
// import slots hold.
struct RealFunctions {
    template <typename F> static F Get(const char* name) {
        return reinterpret_cast<F>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name)));
    }
    decltype(&::CreateFileW) CreateFileW = Get<decltype(&::CreateFileW)>("CreateFileW");
    decltype(&::CreateDirectoryW) CreateDirectoryW = Get<decltype(&::CreateDirectoryW)>("CreateDirectoryW");
    decltype(&::MoveFileW) MoveFileW = Get<decltype(&::MoveFileW)>("MoveFileW");
    decltype(&::MoveFileExW) MoveFileExW = Get<decltype(&::MoveFileExW)>("MoveFileExW");
    decltype(&::CopyFileW) CopyFileW = Get<decltype(&::CopyFileW)>("CopyFileW");
    decltype(&::DeleteFileW) DeleteFileW = Get<decltype(&::DeleteFileW)>("DeleteFileW");
    decltype(&::RemoveDirectoryW) RemoveDirectoryW = Get<decltype(&::RemoveDirectoryW)>("RemoveDirectoryW");
    decltype(&::SetFileAttributesW) SetFileAttributesW =
        Get<decltype(&::SetFileAttributesW)>("SetFileAttributesW");
};

inline RealFunctions& Real() {
    static RealFunctions real;
    return real;
}

inline bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() &&
           ::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(), static_cast<int>(prefix.size()),
                            prefix.c_str(), static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

// Empty when the system cannot make a full path of it (then it cannot open it either).
inline std::wstring FullPath(const wchar_t* path) {
    if (!path) return std::wstring();
    DWORD n = ::GetFullPathNameW(path, 0, nullptr, nullptr);
    if (n == 0) return std::wstring();
    std::wstring buffer(n, L'\0');
    DWORD got = ::GetFullPathNameW(path, n, &buffer[0], nullptr);
    if (got == 0 || got >= n) return std::wstring();
    buffer.resize(got);
    return buffer;
}

inline std::string Shortened(const std::wstring& path) {
    return platform::WideToUtf8(
        path.size() > 160 ? path.substr(0, 80) + L"..." + path.substr(path.size() - 60) : path);
}

// True when the write may go ahead. A refused one is counted and logged with the case.
inline bool CheckWrite(const char* function, const wchar_t* path) {
    CaseState& s = State();
    if (!path) return true;
    std::wstring full = FullPath(path);
    // Refused, but nothing could have been written with it.
    if (full.empty()) return false;
    bool device = full.compare(0, 4, L"\\\\.\\") == 0 || full.compare(0, 4, L"\\\\?\\") == 0;
    if (!device && !s.sandbox.empty() && StartsWithNoCase(full, s.sandbox)) return true;
    if (!device && !s.driversDir.empty() && StartsWithNoCase(full, s.driversDir)) {
        ++s.totals.driverCopies;
        return false;
    }
    ++s.totals.outside;
    if (s.outsideWrites.size() < 20)
        s.outsideWrites.push_back(std::string(function) + " " + Shortened(path) + " -> " + Shortened(full) +
                                  " [" + s.label + "]");
    return false;
}

inline HANDLE WINAPI GuardCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                      DWORD disposition, DWORD flags, HANDLE tmpl) {
    const DWORD writeAccess = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE |
                              FILE_WRITE_ATTRIBUTES | WRITE_DAC | WRITE_OWNER;
    bool writes = (access & writeAccess) != 0 || disposition != OPEN_EXISTING;
    if (writes && !CheckWrite("CreateFileW", name)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return Real().CreateFileW(name, access, share, sa, disposition, flags, tmpl);
}
inline BOOL WINAPI GuardCreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES sa) {
    if (!CheckWrite("CreateDirectoryW", name)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real().CreateDirectoryW(name, sa);
}
inline BOOL WINAPI GuardMoveFileW(LPCWSTR from, LPCWSTR to) {
    if (!CheckWrite("MoveFileW", from) || !CheckWrite("MoveFileW", to)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real().MoveFileW(from, to);
}
inline BOOL WINAPI GuardMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (!CheckWrite("MoveFileExW", from) || (to && !CheckWrite("MoveFileExW", to))) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A delayed operation would only act at the next restart of this prefix: not wanted from a fuzz run.
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return TRUE;
    return Real().MoveFileExW(from, to, flags);
}
inline BOOL WINAPI GuardCopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    if (!CheckWrite("CopyFileW", to)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real().CopyFileW(from, to, failIfExists);
}
inline BOOL WINAPI GuardDeleteFileW(LPCWSTR name) {
    if (!CheckWrite("DeleteFileW", name)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real().DeleteFileW(name);
}
inline BOOL WINAPI GuardRemoveDirectoryW(LPCWSTR name) {
    if (!CheckWrite("RemoveDirectoryW", name)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real().RemoveDirectoryW(name);
}
inline BOOL WINAPI GuardSetFileAttributesW(LPCWSTR name, DWORD attributes) {
    if (!CheckWrite("SetFileAttributesW", name)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Real().SetFileAttributesW(name, attributes);
}

// Points every import slot of this program that holds `original` at `replacement`. The count of
// slots changed.
inline int PatchImports(void* original, void* replacement) {
    BYTE* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return 0;
    int patched = 0;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name;
         ++imp) {
        for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk); thunk->u1.Function;
             ++thunk) {
            if (reinterpret_cast<void*>(thunk->u1.Function) != original) continue;
            DWORD old = 0;
            ::VirtualProtect(&thunk->u1.Function, sizeof(thunk->u1.Function), PAGE_READWRITE, &old);
            thunk->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            ::VirtualProtect(&thunk->u1.Function, sizeof(thunk->u1.Function), old, &old);
            ++patched;
        }
    }
    return patched;
}

inline int InstallWriteGuard() {
    RealFunctions& r = Real(); // the import slots' contents, before any is changed
    struct Hook {
        void* original;
        void* replacement;
    } hooks[] = {
        {reinterpret_cast<void*>(r.CreateFileW), reinterpret_cast<void*>(&GuardCreateFileW)},
        {reinterpret_cast<void*>(r.CreateDirectoryW), reinterpret_cast<void*>(&GuardCreateDirectoryW)},
        {reinterpret_cast<void*>(r.MoveFileW), reinterpret_cast<void*>(&GuardMoveFileW)},
        {reinterpret_cast<void*>(r.MoveFileExW), reinterpret_cast<void*>(&GuardMoveFileExW)},
        {reinterpret_cast<void*>(r.CopyFileW), reinterpret_cast<void*>(&GuardCopyFileW)},
        {reinterpret_cast<void*>(r.DeleteFileW), reinterpret_cast<void*>(&GuardDeleteFileW)},
        {reinterpret_cast<void*>(r.RemoveDirectoryW), reinterpret_cast<void*>(&GuardRemoveDirectoryW)},
        {reinterpret_cast<void*>(r.SetFileAttributesW), reinterpret_cast<void*>(&GuardSetFileAttributesW)},
    };
    int patched = 0;
    for (const Hook& h : hooks)
        patched += PatchImports(h.original, h.replacement);
    return patched;
}

// ---- The run.

struct Settings {
    uint64_t baseSeed;
    uint64_t cases;
    bool replay;
    uint64_t replaySeed;
};

inline Settings ReadSettings(uint64_t boundedCases) {
    Settings s;
    s.baseSeed = EnvNumber("NORVANE_FUZZ_SEED", 0x4E6F7276616E65ULL);
    s.cases = EnvNumber("NORVANE_FUZZ_CASES", boundedCases);
    const char* replay = std::getenv("NORVANE_FUZZ_REPLAY");
    s.replay = replay && *replay;
    s.replaySeed = s.replay ? std::strtoull(replay, nullptr, 0) : 0;
    return s;
}

// What one case reports besides crashing or hanging.
class CaseResult {
public:
    void Unexpected(const std::string& what) {
        if (m_messages.size() < 4) m_messages.push_back(what);
        m_unexpected = true;
    }
    bool unexpected() const { return m_unexpected; }
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    bool m_unexpected = false;
    std::vector<std::string> m_messages;
};

// sandbox: the only folder the cases may write into (it is emptied between cases; `box` inside it
// is the part a case uses, and nothing else may appear beside it). Returns the totals.
class Runner {
public:
    // disk: the cases write files, so the case folder is emptied and checked after each one.
    Runner(const char* target, const std::wstring& sandbox, bool disk = true)
        : m_target(target), m_disk(disk) {
        CaseState& s = State();
        s.sandbox = platform::WithTrailingBackslash(FullPath(sandbox.c_str()));
        m_box = s.sandbox + L"box\\";
        wchar_t system[MAX_PATH] = {};
        ::GetSystemDirectoryW(system, MAX_PATH);
        s.driversDir = platform::WithTrailingBackslash(system) + L"drivers\\";
        s.limitMs = static_cast<DWORD>(EnvNumber("NORVANE_FUZZ_LIMIT_MS", 60000));
        static bool installed = false;
        if (!installed) {
            installed = true;
            ::SetUnhandledExceptionFilter(OnUnhandled);
            ::AddVectoredExceptionHandler(1, OnFirstChance);
            std::signal(SIGABRT, OnAbort);
            std::set_terminate(OnTerminate);
            s.hooks = InstallWriteGuard();
            ::CloseHandle(::CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
        }
        ::CreateDirectoryW(s.sandbox.c_str(), nullptr);
        ::CreateDirectoryW(m_box.c_str(), nullptr);
    }

    const std::wstring& box() const { return m_box; }
    const std::wstring& sandbox() const { return State().sandbox; }
    // A name in the sandbox beside the case folder that the cases may change but not create.
    void Keep(const std::wstring& name) { m_keep.push_back(name); }
    int hooks() const { return State().hooks; }

    // Runs the cases; fn(rng, result) does one. Prints the figures and every reported case.
    Totals Run(uint64_t boundedCases, const std::function<void(Rng&, CaseResult&)>& fn) {
        Settings settings = ReadSettings(boundedCases);
        CaseState& s = State();
        uint64_t count = settings.replay ? 1 : settings.cases;
        std::printf("fuzz %s: base seed 0x%llx, %llu cases\n", m_target,
                    (unsigned long long)settings.baseSeed, (unsigned long long)count);
        std::fflush(stdout);
        DWORD begin = ::GetTickCount();
        const uint64_t budgetMs = EnvNumber("NORVANE_FUZZ_SECONDS", 0) * 1000;
        for (uint64_t i = 0; i < count; ++i) {
            if (budgetMs && ::GetTickCount() - begin > budgetMs) {
                std::printf("  time budget spent after %llu cases\n", (unsigned long long)i);
                break;
            }
            uint64_t seed = settings.replay ? settings.replaySeed : CaseSeed(settings.baseSeed, i);
            std::snprintf(s.label, sizeof(s.label),
                          "target %s case %llu seed 0x%llx (reproduce: NORVANE_FUZZ_REPLAY=0x%llx)", m_target,
                          (unsigned long long)i, (unsigned long long)seed, (unsigned long long)seed);
            if (m_disk) ResetBox();
            uint64_t outsideBefore = s.totals.outside;
            CaseResult result;
            Rng rng(seed);
            s.started = ::GetTickCount();
            s.active = 1;
            try {
                fn(rng, result);
            } catch (const std::exception& e) {
                result.Unexpected(std::string("exception escaped: ") + e.what());
            } catch (...) {
                result.Unexpected("exception escaped");
            }
            s.active = 0;
            ++s.totals.cases;
            if (m_disk) CheckBoxOnly();
            if (result.unexpected()) {
                ++s.totals.unexpected;
                if (m_reported < 20) {
                    ++m_reported;
                    std::printf("FUZZ UNEXPECTED: %s\n", s.label);
                    for (const auto& m : result.messages())
                        std::printf("    %s\n", m.c_str());
                }
            }
            if (s.totals.outside != outsideBefore && m_reported < 20) {
                ++m_reported;
                std::printf("FUZZ WRITE OUTSIDE: %s\n", s.label);
            }
            if (count >= 1000 && (i + 1) % (count / 10) == 0) {
                std::printf("  %llu cases, %lu s\n", (unsigned long long)(i + 1),
                            (unsigned long)((::GetTickCount() - begin) / 1000));
                std::fflush(stdout);
            }
        }
        ResetBox();
        DWORD seconds = (::GetTickCount() - begin + 500) / 1000;
        for (const auto& w : s.outsideWrites)
            std::printf("  outside: %s\n", w.c_str());
        std::printf(
            "fuzz %s: cases=%llu crashes=0 hangs=0 unexpected=%llu outside=%llu driver_copies_refused=%llu "
            "seconds=%lu\n",
            m_target, (unsigned long long)s.totals.cases, (unsigned long long)s.totals.unexpected,
            (unsigned long long)s.totals.outside, (unsigned long long)s.totals.driverCopies,
            (unsigned long)seconds);
        std::fflush(stdout);
        Totals t = s.totals;
        s.totals = Totals();
        s.outsideWrites.clear();
        return t;
    }

private:
    void ResetBox() {
        NFunction::DeleteDirectoryTree(m_box);
        ::CreateDirectoryW(m_box.c_str(), nullptr);
    }
    // Anything but "box" in the sandbox came from a write that resolved outside the case's folder.
    void CheckBoxOnly() {
        CaseState& s = State();
        WIN32_FIND_DATAW data;
        platform::FindHandle find(::FindFirstFileW((s.sandbox + L"*").c_str(), &data));
        if (!find) return;
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L".." || name == L"box") continue;
            bool kept = false;
            for (const auto& k : m_keep)
                kept = kept || k == name;
            if (kept) continue;
            ++s.totals.outside;
            if (s.outsideWrites.size() < 20)
                s.outsideWrites.push_back("beside the case folder: " + platform::WideToUtf8(name) + " [" +
                                          s.label + "]");
            NFunction::DeleteDirectoryTree(s.sandbox + name);
            ::DeleteFileW((s.sandbox + name).c_str());
        } while (::FindNextFileW(find.get(), &data));
    }

    const char* m_target;
    bool m_disk;
    std::wstring m_box;
    std::vector<std::wstring> m_keep;
    int m_reported = 0;
};

// The process's committed private memory, for the checks that a small input claims no huge buffer.
inline SIZE_T PrivateBytes() {
    using Query = BOOL(WINAPI*)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
    static Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo")));
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!query || !query(::GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return counters.PagefileUsage;
}

} // namespace fuzz
