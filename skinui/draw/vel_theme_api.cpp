/*
 * Builds one table of uxtheme entry points on first use, from the copy of the library already
 * loaded, and hands out that same table afterwards.
 */
#include "skinui/draw/vel_theme_api.h"

namespace {

template <class Fn> Fn Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

VelThemeApi* CreateThemeApi() {
    auto* api = new VelThemeApi();
    // GetModuleHandleW adds no reference: the pointers stay valid only while something else keeps
    // uxtheme loaded.
    HMODULE uxtheme = ::GetModuleHandleW(L"uxtheme.dll");
    if (uxtheme) {
        // Set before the lookups, so it does not vouch for any single pointer.
        api->available = true;
        api->OpenThemeData = Lookup<VelThemeApi::OpenThemeDataFn>(uxtheme, "OpenThemeData");
        api->CloseThemeData = Lookup<VelThemeApi::CloseThemeDataFn>(uxtheme, "CloseThemeData");
        api->DrawThemeBackground = Lookup<VelThemeApi::DrawThemeBackgroundFn>(uxtheme, "DrawThemeBackground");
        api->SetWindowTheme = Lookup<VelThemeApi::SetWindowThemeFn>(uxtheme, "SetWindowTheme");
    }
    return api;
}

} // namespace

const VelThemeApi& VelThemeApi::Instance() {
    // Process-wide and never destroyed: window objects may still read it during process exit.
    static VelThemeApi* instance = CreateThemeApi();
    return *instance;
}
