#include "engine/install_root.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/registry.h"
#include "platform/string_util.h"
#include "platform/unique_handle.h"

std::wstring ReadInstallRoot() {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tovra", 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring root;
    if (!platform::ReadRegString(key.get(), L"InstallRoot", root, MAX_PATH * sizeof(wchar_t)))
        return std::wstring();
    return root;
}

std::wstring GetDefaultInstallPath() {
    wchar_t folder[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE) || folder[0] == 0)
        return std::wstring();
    return platform::WithTrailingBackslash(folder) + L"Norvane\\Tovra";
}
