// The "pos" grammar and the meaning of one item inside an interval.
#include "skinui/window/vel_pos.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Describe(const PosSpec& pos) {
    std::string text = std::to_string(pos.count) + ":";
    for (const PosItem& item : pos.items)
        text += std::string(item.center ? "|" : "") + (item.fromFar ? "-" : "") + std::to_string(item.value) +
                " ";
    return text;
}

TEST(VelPos, ParsesTwoOrFourItemsAndDropsOtherCounts) {
    struct Case {
        const char* text;
        const char* expected; // count, then the four items
    } cases[] = {
        {"10,20", "2:10 20 0 0 "},
        {"0,0,-0,-0", "4:0 0 -0 -0 "},
        {"|-20,|10,|20,|30", "4:|-20 |10 |20 |30 "},
        {"-5,|7", "2:-5 |7 0 0 "},
        {"1,2,3", "0:0 0 0 0 "},         // three items: no position at all, no stale items either
        {"5", "0:0 0 0 0 "},             // one item
        {"1,2,3,4,5", "4:1 2 3 4 "},     // a fifth item is ignored
        {"1,2,3,4,|-9,8", "4:1 2 3 4 "}, // and so is everything after it
        {"a,b", "2:0 0 0 0 "},           // no digits read as 0
        {"12px,7.5", "2:12 7 0 0 "},     // leading digits only
        {"|,-", "2:|0 -0 0 0 "},         // marks without a number
        {"3,4,", "2:3 4 0 0 "},          // a trailing comma starts no item
        {"3,,4", "0:0 0 0 0 "},          // an empty item still counts
    };
    for (const auto& c : cases) {
        PosSpec pos;
        ParsePos(c.text, pos);
        EXPECT_EQ(Describe(pos), c.expected) << c.text;
    }
}

TEST(VelPos, EmptyOrNullTextKeepsThePosition) {
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        PosSpec pos;
        ParsePos("|-1,2,3,-4", pos);
        ParsePos(text, pos);
        EXPECT_EQ(Describe(pos), "4:|-1 2 3 -4 ");
    }
}

TEST(VelPos, ItemsAreEvaluatedFromTheNearEdgeFarEdgeOrMiddle) {
    struct Case {
        PosItem item;
        int lo, hi;
        int expected;
    } cases[] = {
        {{0, 0, 10}, 5, 105, 15},  // plain offset from lo
        {{0, 1, 0}, 5, 105, 105},  // "-0": the far edge
        {{0, 1, 30}, 5, 105, 75},  // 30 before the far edge
        {{1, 0, 0}, 0, 200, 100},  // "|0": the middle
        {{1, 0, 0}, 10, 30, 20},   // the middle of an interval that does not start at 0
        {{1, 1, 20}, 0, 200, 80},  // 20 before the middle
        {{1, 0, 20}, 0, 200, 120}, // 20 after the middle
        {{1, 0, 0}, 0, 7, 3},      // the halving truncates
        {{1, 0, 0}, -7, 0, -4},    // towards zero, then lo is added
        {{0, 0, -3}, 10, 20, 7},   // a negative value moves before lo
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluatePosItem(c.item, c.lo, c.hi), c.expected)
            << c.item.center << c.item.fromFar << c.item.value << " on " << c.lo << ".." << c.hi;
}

} // namespace
