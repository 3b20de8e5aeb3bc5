#pragma once
// One argument of a command line written so that the program receiving it reads it back unchanged,
// by the rules of the C runtime and CommandLineToArgvW: quotes around it, a backslash before each
// quote inside, and the backslashes that precede a quote (or the closing quote) doubled.
#include <string>

namespace platform {

enum class Quote {
    Always,    // the form used for folders and names: "/InstallPath=" + "C:\...\Tovra" in quotes
    WhenNeeded // left as it is unless empty or it holds a blank, a tab, a line end or a quote
};

std::wstring QuoteArgument(const std::wstring& text, Quote when = Quote::Always);

} // namespace platform
