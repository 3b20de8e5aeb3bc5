#include "sysutil/nfunction.h"

#include <atomic>

namespace NFunction {

namespace {

using Wow64EnableFn = BOOLEAN(WINAPI*)(BOOLEAN);
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

// Null until found. 32-bit Windows XP has no such entry point, so it is looked up at run time.
std::atomic<Wow64EnableFn> g_wow64Enable{nullptr};

FARPROC KernelEntry(const char* name) {
    HMODULE kernel = ::GetModuleHandleW(L"Kernel32.dll");
    return kernel ? ::GetProcAddress(kernel, name) : nullptr;
}

Wow64EnableFn Wow64EnableEntry() {
    Wow64EnableFn fn = g_wow64Enable.load();
    if (fn) return fn;
    fn = reinterpret_cast<Wow64EnableFn>(
        reinterpret_cast<void*>(KernelEntry("Wow64EnableWow64FsRedirection")));
    // Two threads may get here together; both store the same value.
    g_wow64Enable.store(fn);
    return fn;
}

// XP before SP2 lacks IsWow64Process; it only ever ran as a 32-bit system.
bool RunsUnderWow64() {
    auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(KernelEntry("IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64;
}

} // namespace

BOOL SetWow64Redirection(BOOL enable) {
    Wow64EnableFn fn = Wow64EnableEntry();
    // 32-bit Windows has nothing to redirect: XP lacks the entry point, later versions have one that
    // fails with ERROR_INVALID_FUNCTION. Either way the caller's request is met.
    if (!fn || !RunsUnderWow64()) return TRUE;
    return fn(enable ? TRUE : FALSE) ? TRUE : FALSE;
}

} // namespace NFunction
