#pragma once
// The one place where text changes encoding: UTF-16 for paths and displayed text, UTF-8 for XML
// names, the system code page where Windows hands out 8-bit text.
#include <string>

namespace platform {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text); // the system code page (CP_ACP)
std::string WideToAnsi(const std::wstring& text);

// Folder paths handed between parts end with a separator; "/" counts as one.
bool EndsWithSeparator(const std::wstring& path);
std::wstring WithTrailingBackslash(const std::wstring& path);

} // namespace platform
