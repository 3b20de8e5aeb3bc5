// Quoted arguments read back by the system's own command-line splitter as exactly what was quoted.
#include "platform/command_line_argument.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/string_util.h"

namespace {

std::vector<std::wstring> Split(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> args;
    for (int i = 0; argv && i < count; ++i)
        args.push_back(argv[i]);
    ::LocalFree(argv);
    return args;
}

TEST(CommandLineArgument, EveryTextComesBackAsOneArgument) {
    struct Case {
        const wchar_t* text;
        const wchar_t* always;
        const wchar_t* whenNeeded;
    } cases[] = {
        {L"7.25", L"\"7.25\"", L"7.25"},
        {L"C:\\Program Files\\Norvane\\Tovra", L"\"C:\\Program Files\\Norvane\\Tovra\"",
         L"\"C:\\Program Files\\Norvane\\Tovra\""},
        {L"C:\\My Apps\\", L"\"C:\\My Apps\\\\\"", L"\"C:\\My Apps\\\\\""}, // trailing backslash doubled
        {L"C:\\NoBlank\\", L"\"C:\\NoBlank\\\\\"", L"C:\\NoBlank\\"},       // untouched without quotes
        {L"Say \"hi\" Apps\\", L"\"Say \\\"hi\\\" Apps\\\\\"", L"\"Say \\\"hi\\\" Apps\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\"", L"\"a\\\\\\\\\\\"b\""}, // backslashes before a quote
        {L"a\\b c", L"\"a\\b c\"", L"\"a\\b c\""},                   // other backslashes stay single
        {L"", L"\"\"", L"\"\""},
        {L"tab\there", L"\"tab\there\"", L"\"tab\there\""},
        {L"安装 路径", L"\"安装 路径\"", L"\"安装 路径\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.text));
        const std::wstring always = platform::QuoteArgument(c.text);
        const std::wstring needed = platform::QuoteArgument(c.text, platform::Quote::WhenNeeded);
        EXPECT_EQ(always, c.always);
        EXPECT_EQ(needed, c.whenNeeded);
        // Between two neighbours, which an unbalanced quote or an escaped closing quote would swallow.
        for (const std::wstring& quoted : {always, needed})
            EXPECT_EQ(Split(L"prog.exe /a " + quoted + L" /z"),
                      (std::vector<std::wstring>{L"prog.exe", L"/a", c.text, L"/z"}));
        // As the value of a switch, the way the items write them.
        EXPECT_EQ(Split(L"prog.exe /Name=" + always + L" /z"),
                  (std::vector<std::wstring>{L"prog.exe", L"/Name=" + std::wstring(c.text), L"/z"}));
    }
}

} // namespace
