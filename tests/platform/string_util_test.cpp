#include "platform/string_util.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtil, Utf8RoundTripKeepsChineseText) {
    const std::wstring text = L"NorvaneSorbix 安装 \u00e9";
    EXPECT_EQ(platform::Utf8ToWide(platform::WideToUtf8(text)), text);
    EXPECT_EQ(platform::WideToUtf8(L"安装"), "\xE5\xAE\x89\xE8\xA3\x85");
    EXPECT_EQ(platform::Utf8ToWide(""), L"");
}

TEST(StringUtil, TrailingSeparator) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\a", L"C:\\a\\"},
        {L"C:\\a\\", L"C:\\a\\"},
        {L"C:/a/", L"C:/a/"},
        {L"", L"\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::WithTrailingBackslash(c.in), c.out) << c.in;
}

} // namespace
