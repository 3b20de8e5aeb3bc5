#include "platform/command_line_argument.h"

namespace platform {

std::wstring QuoteArgument(const std::wstring& text, Quote when) {
    if (when == Quote::WhenNeeded && !text.empty() && text.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return text;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each one is doubled and the quote escaped.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Before the closing quote they would escape it.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

} // namespace platform
