/*
 * Feeds tables of short strings to the hex, colour and decimal parsers and fixes what malformed
 * input yields. Bad text gives a plain value, not an error, so a caller cannot tell "abc" from "0"
 * by the decimal result.
 */
#include "skinui/draw/value_parsers.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueParsers, ParseHex) {
    struct Case {
        const char* text;
        // -1 sets no limit. With 2, "1BZZ" gives 0x1B because the Z's are never reached, whereas a
        // bad digit within the range read makes the whole result 0, as in "12G4".
        int maxDigits;
        UINT expected;
    } cases[] = {
        {"4000", -1, 0x4000},
        {"25", -1, 0x25},
        {"0002", -1, 2},
        {"12G4", -1, 0},
        {"", -1, 0},
        {"ff", -1, 0xFF},
        {"FF", -1, 0xFF},
        {" 1", -1, 0},
        {"-1", -1, 0},
        {"\xC3\xA9", -1, 0},
        {"1B599B", 2, 0x1B},
        {"1BZZ", 2, 0x1B},
        {"123456789", -1, 0x23456789}, // no overflow check: the low 32 bits stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHex(c.text, c.maxDigits), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(ParseHex(nullptr, -1), 0u);
}

TEST(ValueParsers, ParseColorReadsRedGreenBluePairs) {
    struct Case {
        const char* text;
        // COLORREF is 0x00BBGGRR, so "1B599B" comes out with its bytes reversed.
        COLORREF expected;
    } cases[] = {
        {"1B599B", 0x009B591B},
        {"FFFFFF", 0x00FFFFFF},
        {"000000", 0},
        {"1C56DB", RGB(0x1C, 0x56, 0xDB)},
        {"1x56DB", RGB(0, 0x56, 0xDB)}, // a bad pair is a 0 channel
        {"FF", RGB(0xFF, 0, 0)},
        {"F", RGB(0xF, 0, 0)},
        {"", 0}, // short values stop at their end
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseColor(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ValueParsers, ParseDecimalStopsAtTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"140", 140}, {"-25", -25}, {"12px", 12}, {"abc", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimal(c.text), c.expected) << '"' << c.text << '"';
}

} // namespace
