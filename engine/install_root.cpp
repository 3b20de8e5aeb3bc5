/*
 * Reads string values from the installed product's registry key and builds the default install
 * path; a failure comes back as an empty string, so callers cannot tell a missing key from an
 * unreadable value.
 */
#include "engine/install_root.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/registry.h"
#include "platform/string_util.h"
#include "platform/unique_handle.h"

std::wstring ReadProductValue(const wchar_t* name, DWORD maxBytes) {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tovra", 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS)
        return std::wstring();
    std::wstring value;
    if (!platform::ReadRegString(key.get(), name, value, maxBytes)) return std::wstring();
    return value;
}

std::wstring ReadInstallRoot() {
    return ReadProductValue(L"InstallRoot", MAX_PATH * sizeof(wchar_t));
}

std::wstring GetDefaultInstallPath() {
    wchar_t folder[MAX_PATH] = {};
    // FALSE: a missing folder is not created, only its path is asked for.
    if (!::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE) || folder[0] == 0)
        return std::wstring();
    return platform::WithTrailingBackslash(folder) + L"Norvane\\Tovra";
}
