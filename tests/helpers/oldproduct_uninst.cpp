// Stands in for the old version's uninstaller: records its command line in "uninst_cmdline.txt"
// next to itself and clears the user's account values (keeping their key), as the real one does.
#include <windows.h>

#include <string>

int wmain() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring out(self);
    out = out.substr(0, out.find_last_of(L'\\') + 1) + L"uninst_cmdline.txt";
    const std::wstring line = ::GetCommandLineW();
    HANDLE file =
        ::CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 10;
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
    ::CloseHandle(file);

    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Tovra", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        wchar_t name[256];
        // Deleting shifts the indexes, so always take the first.
        for (;;) {
            DWORD length = 256;
            if (::RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            if (::RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
        }
        ::RegCloseKey(key);
    }
    return 0;
}
