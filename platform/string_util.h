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
// What precedes the last backslash: "C:\a\b" gives "C:\a", "C:\a\" gives "C:\a", "C:\" gives "C:";
// a path without one gives an empty text.
std::wstring CutAtLastBackslash(const std::wstring& path);
// A drive's root folder as the installer writes it: a letter, a colon and a backslash ("E:\"). "E:"
// is not one (it names the current folder of that drive), nor is a share ("\\server\share\").
bool IsDriveRoot(const std::wstring& path);

} // namespace platform
