// Stands in for a program started by the post-install items. It writes the part of its command line
// after its own name to "<its path>.txt", and, when ITEMS_RECORD_OUT names a file, appends
// "<its full path>|<that text>" there, so that a test sees which programs ran and in what order.
#include <windows.h>

#include <string>

#include "platform/string_util.h"

namespace {

std::wstring Arguments() {
    const wchar_t* line = ::GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    // The blanks between the name and the parameters depend on who built the line; leave them out.
    while (*line == L' ' || *line == L'\t')
        ++line;
    std::wstring text = line;
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t'))
        text.pop_back();
    return text;
}

bool Write(const std::wstring& path, const std::string& bytes, bool append) {
    HANDLE file = ::CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, 0, nullptr,
                                append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok && written == bytes.size();
}

} // namespace

int wmain() {
    wchar_t self[MAX_PATH] = {};
    if (!::GetModuleFileNameW(nullptr, self, MAX_PATH)) return 10;
    std::string args = platform::WideToUtf8(Arguments());
    if (!Write(std::wstring(self) + L".txt", args, false)) return 11;
    wchar_t shared[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"ITEMS_RECORD_OUT", shared, MAX_PATH)) {
        if (!Write(shared, platform::WideToUtf8(self) + "|" + args + "\n", true)) return 12;
    }
    return 0;
}
