#pragma once
// One move-only owner for every kind of Win32 handle: a traits type names the invalid value and how
// to close it. Business code never closes a handle by hand.
#include <windows.h>

#include <utility>

namespace platform {

template <class Traits> class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept : m_h(Traits::Invalid()) {}
    explicit UniqueHandle(Type h) noexcept : m_h(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : m_h(o.release()) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }

    Type get() const noexcept { return m_h; }
    explicit operator bool() const noexcept { return m_h != Traits::Invalid(); }
    Type release() noexcept { return std::exchange(m_h, Traits::Invalid()); }
    void reset(Type h = Traits::Invalid()) noexcept {
        Type old = std::exchange(m_h, h);
        if (old != Traits::Invalid()) Traits::Close(old);
    }
    // For out-parameters of API calls: closes what is held first.
    Type* put() noexcept {
        reset();
        return &m_h;
    }

private:
    Type m_h;
};

template <class T, T InvalidValue, class Closer> struct HandleTraits {
    using Type = T;
    static T Invalid() noexcept { return InvalidValue; }
    static void Close(T h) noexcept { Closer()(h); }
};

struct CloseRegKey {
    void operator()(HKEY h) const noexcept { ::RegCloseKey(h); }
};
struct CloseService {
    void operator()(SC_HANDLE h) const noexcept { ::CloseServiceHandle(h); }
};
struct DeleteGdiObject {
    void operator()(HGDIOBJ h) const noexcept { ::DeleteObject(h); }
};
struct DeleteMemoryDc {
    void operator()(HDC h) const noexcept { ::DeleteDC(h); }
};
struct DestroyIconHandle {
    void operator()(HICON h) const noexcept { ::DestroyIcon(h); }
};
struct ReleaseComObject {
    void operator()(IUnknown* p) const noexcept { p->Release(); }
};
struct FreeBstr {
    void operator()(BSTR s) const noexcept { ::SysFreeString(s); }
};
struct FreeLocal {
    void operator()(HLOCAL p) const noexcept { ::LocalFree(p); }
};
struct UnmapView {
    void operator()(LPVOID p) const noexcept { ::UnmapViewOfFile(p); }
};

struct KernelTraits {
    using Type = HANDLE;
    static HANDLE Invalid() noexcept { return nullptr; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct FileTraits {
    using Type = HANDLE;
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct FindTraits {
    using Type = HANDLE;
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::FindClose(h); }
};

using KernelHandle = UniqueHandle<KernelTraits>; // events, mutexes, threads, processes, mappings
using FileHandle = UniqueHandle<FileTraits>;     // CreateFile, ToolHelp snapshots
using FindHandle = UniqueHandle<FindTraits>;     // FindFirstFile
using RegKey = UniqueHandle<HandleTraits<HKEY, nullptr, CloseRegKey>>;
using ServiceHandle = UniqueHandle<HandleTraits<SC_HANDLE, nullptr, CloseService>>;
using MappedView = UniqueHandle<HandleTraits<LPVOID, nullptr, UnmapView>>;
using MemoryDc = UniqueHandle<HandleTraits<HDC, nullptr, DeleteMemoryDc>>;
using LocalMemory = UniqueHandle<HandleTraits<HLOCAL, nullptr, FreeLocal>>; // LocalAlloc by the system
using IconHandle = UniqueHandle<HandleTraits<HICON, nullptr, DestroyIconHandle>>;

// A COM interface pointer, released once.
template <class T> using ComPtr = UniqueHandle<HandleTraits<T*, nullptr, ReleaseComObject>>;
using Bstr = UniqueHandle<HandleTraits<BSTR, nullptr, FreeBstr>>;

template <class T> using GdiObject = UniqueHandle<HandleTraits<T, nullptr, DeleteGdiObject>>;
using BitmapHandle = GdiObject<HBITMAP>;
using FontHandle = GdiObject<HFONT>;
using BrushHandle = GdiObject<HBRUSH>;
using PenHandle = GdiObject<HPEN>;
using RegionHandle = GdiObject<HRGN>;

// A DC from GetDC, given back with ReleaseDC on the same window.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) noexcept : m_hwnd(hwnd), m_dc(::GetDC(hwnd)) {}
    ~WindowDc() {
        if (m_dc) ::ReleaseDC(m_hwnd, m_dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return m_dc; }
    explicit operator bool() const noexcept { return m_dc != nullptr; }

private:
    HWND m_hwnd;
    HDC m_dc;
};

// Selects a GDI object into a DC for one scope (or until Restore) and restores the previous one. A
// null object selects nothing.
class SelectObjectScope {
public:
    SelectObjectScope() noexcept = default;
    SelectObjectScope(HDC dc, HGDIOBJ obj) noexcept { Select(dc, obj); }
    ~SelectObjectScope() { Restore(); }
    SelectObjectScope(const SelectObjectScope&) = delete;
    SelectObjectScope& operator=(const SelectObjectScope&) = delete;

    // Restores what an earlier Select replaced first.
    void Select(HDC dc, HGDIOBJ obj) noexcept {
        Restore();
        m_dc = dc;
        m_old = obj ? ::SelectObject(dc, obj) : nullptr;
    }
    void Restore() noexcept {
        if (m_old) ::SelectObject(m_dc, m_old);
        m_old = nullptr;
    }

private:
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Holds a critical section for one scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& cs) noexcept : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
    ~CriticalSectionLock() { ::LeaveCriticalSection(&m_cs); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

} // namespace platform
