// The one scaling rule (round to nearest, halves away from zero, each length on its own) and the
// places that apply it to documents: a "pos" item, and a font of the pool, which stays valid for
// the elements that hold it when the DPI changes.
#include "skinui/draw/vel_scale.h"

#include <gtest/gtest.h>

#include "skinui/style/vel_font_pool.h"
#include "skinui/window/vel_pos.h"

namespace {

// The tests of this program share the process: every case leaves the DPI at 96.
class VelScaleTest : public ::testing::Test {
protected:
    void TearDown() override { SetVelDpi(kVelBaseDpi); }
};

LONG FontHeight(HFONT font) {
    LOGFONTW description = {};
    ::GetObjectW(font, sizeof(description), &description);
    return description.lfHeight;
}

TEST_F(VelScaleTest, RoundsEachLengthToTheNearestPixelHalvesAwayFromZero) {
    struct Case {
        int dpi, length, expected;
    } cases[] = {
        {96, 0, 0},    {96, 7, 7},       {96, -750, -750}, // 96: unchanged
        {120, 1, 1},   {120, 2, 3},      {120, 6, 8},      // 1.25, 2.5, 7.5
        {120, 10, 13}, {120, 5, 6},      {120, -10, -13},  // 12.5 and -12.5 away from zero
        {144, 1, 2},   {144, 5, 8},      {144, 15, 23},    // 1.5, 7.5, 22.5
        {144, 11, 17}, {144, 750, 1125}, {144, -5, -8},
        {192, 7, 14},  {192, 500, 1000}, {168, 3, 5},  // 5.25
        {72, 3, 2},    {72, 2, 2},       {72, -2, -2}, // 2.25, 1.5, -1.5
    };
    for (const auto& c : cases) {
        SetVelDpi(c.dpi);
        EXPECT_EQ(VelDpi(), c.dpi);
        EXPECT_EQ(VelScale(c.length), c.expected) << c.length << " at " << c.dpi;
    }
}

TEST_F(VelScaleTest, DpiIsClampedToWhatTheLibraryDraws) {
    SetVelDpi(0);
    EXPECT_EQ(VelDpi(), 48);
    SetVelDpi(10000);
    EXPECT_EQ(VelDpi(), 480);
}

TEST_F(VelScaleTest, PosItemsScaleTheirValueNotTheInterval) {
    PosSpec pos;
    ParsePos("5,-5,|-20,|15", pos);
    SetVelDpi(144);
    // Near edge, far edge, and both sides of the middle of [100, 301): each value scaled alone.
    EXPECT_EQ(EvaluatePosItem(pos.items[0], 100, 301), 108);
    EXPECT_EQ(EvaluatePosItem(pos.items[1], 100, 301), 293);
    EXPECT_EQ(EvaluatePosItem(pos.items[2], 100, 301), 200 - 30);
    EXPECT_EQ(EvaluatePosItem(pos.items[3], 100, 301), 200 + 23);
    SetVelDpi(96);
    EXPECT_EQ(EvaluatePosItem(pos.items[0], 100, 301), 105);
    EXPECT_EQ(EvaluatePosItem(pos.items[1], 100, 301), 296);
}

TEST_F(VelScaleTest, FontsFollowTheDpiAndOldHandlesMapToTheNewOnes) {
    const HFONT base96 = GetFont(0), bold96 = GetFont(0x0104);
    EXPECT_EQ(FontHeight(base96), -11);
    EXPECT_EQ(FontHeight(bold96), -12);
    SetVelDpi(144);
    const HFONT base144 = GetFont(0);
    EXPECT_NE(base144, base96);
    EXPECT_EQ(FontHeight(base144), -17); // 16.5 away from zero
    EXPECT_EQ(FontHeight(CurrentFont(bold96)), -18);
    EXPECT_EQ(CurrentFont(base96), base144);
    // Handles given out at 96 stay usable while another DPI is in force.
    EXPECT_EQ(FontHeight(base96), -11);
    const HFONT stranger = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(CurrentFont(stranger), stranger);
    EXPECT_EQ(CurrentFont(nullptr), nullptr);
    SetVelDpi(96);
    EXPECT_EQ(GetFont(0), CurrentFont(base144));
    EXPECT_EQ(FontHeight(GetFont(0)), -11);
}

} // namespace
