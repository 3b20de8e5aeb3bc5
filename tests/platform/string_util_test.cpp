/*
 * Checks the conversions between UTF-16 and UTF-8 and the helpers that add, cut at or look for a
 * backslash in a path. The path tests run tables of input and expected result and print the input
 * on a mismatch, so one bad row does not hide the others. The paths are handled as plain text and
 * need not exist on the machine.
 */
#include "platform/string_util.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtil, Utf8RoundTripKeepsChineseText) {
    // Mixes characters that take one, two and three bytes in UTF-8.
    const std::wstring text = L"NorvaneSorbix 安装 \u00e9";
    EXPECT_EQ(platform::Utf8ToWide(platform::WideToUtf8(text)), text);
    // Checks the exact bytes, three for each character, because a round trip alone would also pass
    // if both directions shared the same mistake.
    EXPECT_EQ(platform::WideToUtf8(L"安装"), "\xE5\xAE\x89\xE8\xA3\x85");
    EXPECT_EQ(platform::Utf8ToWide(""), L"");
}

// A forward slash at the end counts as a separator and gets no backslash after it, and an empty
// path becomes a lone backslash.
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

// Text without a backslash gives an empty result, not the text itself.
TEST(StringUtil, CutAtLastBackslash) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\a\\b", L"C:\\a"},
        {L"C:\\a\\", L"C:\\a"}, // a trailing backslash is the last one
        {L"C:\\", L"C:"},
        {L"name", L""},
        {L"", L""},
        {L"C:/a/b", L""}, // only a backslash cuts
        {L"\\\\server\\share", L"\\\\server"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::CutAtLastBackslash(c.in), c.out) << c.in;
}

// Only a letter, a colon and one backslash make a drive root; anything shorter, longer or starting
// with a digit is refused.
TEST(StringUtil, DriveRoot) {
    struct Case {
        const wchar_t* path;
        bool root;
    } cases[] = {
        {L"C:\\", true},
        {L"z:\\", true},
        {L"C:/", false}, // the installer's folder texts end with a backslash
        {L"C:", false},
        {L"C:\\a", false},
        {L"\\\\server\\share\\", false},
        {L"", false},
        {L"1:\\", false},
        {L"C:\\\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsDriveRoot(c.path), c.root) << c.path;
}

} // namespace
