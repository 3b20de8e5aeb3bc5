#include "engine/install_root.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/string_util.h"
#include "platform/unique_handle.h"

std::wstring ReadInstallRoot() {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tovra", 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return std::wstring();
    wchar_t value[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD bytes = MAX_PATH * sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), L"InstallRoot", nullptr, &type, reinterpret_cast<BYTE*>(value),
                           &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::wstring();
    value[bytes / sizeof(wchar_t) < MAX_PATH ? bytes / sizeof(wchar_t) : MAX_PATH] = 0;
    return value;
}

std::wstring GetDefaultInstallPath() {
    wchar_t folder[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE) || folder[0] == 0)
        return std::wstring();
    return platform::WithTrailingBackslash(folder) + L"Norvane\\Tovra";
}
