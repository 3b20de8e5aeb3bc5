#pragma once
// Access to uxtheme's visual-style functions, only when the library is already in the process:
// we never load it ourselves. Callers test each entry point and treat null as "no visual styles".
#include <windows.h>

#include "platform/unique_handle.h"

struct VelThemeApi {
    using OpenThemeDataFn = HANDLE(WINAPI*)(HWND, LPCWSTR);
    using CloseThemeDataFn = HRESULT(WINAPI*)(HANDLE);
    using DrawThemeBackgroundFn = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

    bool available = false;
    OpenThemeDataFn OpenThemeData = nullptr;
    CloseThemeDataFn CloseThemeData = nullptr;
    DrawThemeBackgroundFn DrawThemeBackground = nullptr;
    SetWindowThemeFn SetWindowTheme = nullptr;

    // Filled on first use and never refreshed.
    static const VelThemeApi& Instance();
};

// A theme handle from VelThemeApi::OpenThemeData, closed through the same API.
struct CloseThemeHandle {
    void operator()(HANDLE h) const noexcept {
        const VelThemeApi& api = VelThemeApi::Instance();
        if (api.CloseThemeData) api.CloseThemeData(h);
    }
};
using ThemeHandle = platform::UniqueHandle<platform::HandleTraits<HANDLE, nullptr, CloseThemeHandle>>;
