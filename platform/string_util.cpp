/*
 * Converts text between encodings and examines paths purely as characters, without asking the
 * disk. Both converters call the API twice, first for the length and then for the text. The four
 * public conversions differ only in direction and code page.
 */
#include "platform/string_util.h"

#include <windows.h>

namespace platform {
namespace {

std::wstring ToWide(UINT codePage, const std::string& text) {
    if (text.empty()) return std::wstring();
    // The length is passed explicitly, so n counts no closing NUL and the string gets exactly n
    // characters.
    int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed conversion looks the same to the caller as empty input.
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string ToNarrow(UINT codePage, const std::wstring& text) {
    if (text.empty()) return std::string();
    int n = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                          nullptr);
    return out;
}

} // namespace

std::wstring Utf8ToWide(const std::string& text) {
    return ToWide(CP_UTF8, text);
}
std::string WideToUtf8(const std::wstring& text) {
    return ToNarrow(CP_UTF8, text);
}
std::wstring AnsiToWide(const std::string& text) {
    return ToWide(CP_ACP, text);
}
std::string WideToAnsi(const std::wstring& text) {
    return ToNarrow(CP_ACP, text);
}

bool EndsWithSeparator(const std::wstring& path) {
    return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

std::wstring WithTrailingBackslash(const std::wstring& path) {
    return EndsWithSeparator(path) ? path : path + L'\\';
}

std::wstring CutAtLastBackslash(const std::wstring& path) {
    const size_t cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

bool IsDriveRoot(const std::wstring& path) {
    // Setting bit 0x20 folds upper case to lower: 'C' (0x43) becomes 'c' (0x63), so one range test
    // covers both cases.
    const wchar_t letter = path.empty() ? 0 : static_cast<wchar_t>(path[0] | 0x20);
    return path.size() == 3 && letter >= L'a' && letter <= L'z' && path[1] == L':' && path[2] == L'\\';
}

} // namespace platform
