/*
 * Draws on small in-memory canvases with the GDI helpers and reads pixels back to fix which pixels
 * change, what they become and what DC state is left behind. A canvas starts white unless given
 * another colour, and its size leaves room around the target where spill matters. The last test
 * leaves drawing aside and ties the theme entry points to whether uxtheme.dll is loaded.
 */
#include "skinui/draw/gdi_primitives.h"

#include <gtest/gtest.h>

#include "skinui/draw/vel_theme_api.h"
#include "tests/skinui/skin_test_util.h"

namespace {

using skintest::Canvas;

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kMagenta = RGB(255, 0, 255);

TEST(FillSolidRect, FillsOnlyTheRectangleAndRestoresTheBackgroundColour) {
    Canvas canvas(10, 10);
    ::SetBkColor(canvas.Dc(), RGB(1, 2, 3));
    FillSolidRect(canvas.Dc(), RECT{2, 3, 6, 8}, RGB(10, 200, 30));
    EXPECT_TRUE(canvas.AllOf(RECT{2, 3, 6, 8}, RGB(10, 200, 30)));
    // These three probes sit just outside the rectangle: left of it, on its right edge and on its
    // bottom edge. Right and bottom are exclusive, so x = 6 and y = 8 must stay white.
    EXPECT_EQ(canvas.At(1, 3), kWhite);
    EXPECT_EQ(canvas.At(6, 7), kWhite);
    EXPECT_EQ(canvas.At(2, 8), kWhite);
    EXPECT_EQ(::GetBkColor(canvas.Dc()), RGB(1, 2, 3));
}

TEST(GradientFillRect, RunsFromTheFirstToTheSecondColour) {
    Canvas canvas(64, 16);
    GradientFillRect(canvas.Dc(), RECT{0, 0, 64, 16}, kBlack, RGB(0, 0, 255), false);
    // The limits leave room for the gradient's steps: 255 over 64 columns is about 4 a column, so
    // the last column may end near 251 rather than at 255.
    EXPECT_LT(GetBValue(canvas.At(0, 8)), 8);
    EXPECT_GT(GetBValue(canvas.At(63, 8)), 240);
    EXPECT_GT(GetBValue(canvas.At(40, 0)), GetBValue(canvas.At(20, 0)));
    EXPECT_EQ(GetRValue(canvas.At(32, 8)), 0);

    Canvas tall(16, 64);
    // The last argument picks the axis: true runs from top to bottom, false from left to right.
    GradientFillRect(tall.Dc(), RECT{0, 0, 16, 64}, RGB(255, 0, 0), kBlack, true);
    EXPECT_GT(GetRValue(tall.At(8, 0)), 240);
    EXPECT_LT(GetRValue(tall.At(8, 63)), 8);
}

TEST(GradientFillRect, InvertedRectangleDrawsNothing) {
    Canvas canvas(20, 20);
    // Black on a white canvas makes a single drawn pixel show. Each call inverts one axis only, so
    // both width and height have to be checked.
    GradientFillRect(canvas.Dc(), RECT{15, 0, 5, 20}, kBlack, kBlack, false); // negative width
    GradientFillRect(canvas.Dc(), RECT{0, 15, 20, 5}, kBlack, kBlack, true);  // negative height
    EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 20, 20}, kWhite));
}

TEST(MaskColorBlt, LeavesMaskColouredPixelsTransparent) {
    // A 6 x 6 source: magenta border around a 4 x 4 block, left half red, right half green.
    Canvas source(6, 6, kMagenta);
    FillSolidRect(source.Dc(), RECT{1, 1, 3, 5}, RGB(200, 0, 0));
    FillSolidRect(source.Dc(), RECT{3, 1, 5, 5}, RGB(0, 150, 0));
    Canvas dest(10, 10, RGB(40, 50, 60));
    ::SetBkColor(dest.Dc(), RGB(9, 9, 9));

    MaskColorBlt(dest.Dc(), 2, 2, 6, 6, source.Dc(), 0, 0, 6, 6, kMagenta);
    // Source column 1 lands on 2 + 1 = 3, so red covers columns 3 and 4 and green 5 and 6.
    EXPECT_TRUE(dest.AllOf(RECT{3, 3, 5, 7}, RGB(200, 0, 0)));
    EXPECT_TRUE(dest.AllOf(RECT{5, 3, 7, 7}, RGB(0, 150, 0)));
    // The magenta ring and everything outside keep the destination's own colour.
    EXPECT_TRUE(dest.AllOf(RECT{2, 2, 8, 3}, RGB(40, 50, 60)));
    EXPECT_TRUE(dest.AllOf(RECT{2, 7, 8, 8}, RGB(40, 50, 60)));
    EXPECT_TRUE(dest.AllOf(RECT{2, 3, 3, 7}, RGB(40, 50, 60)));
    EXPECT_TRUE(dest.AllOf(RECT{7, 3, 8, 7}, RGB(40, 50, 60)));
    // Unlike FillSolidRect, the call does not put back the background colour set above: the DC is
    // left with white. A caller that relies on its own colour must set it again.
    EXPECT_EQ(::GetBkColor(dest.Dc()), kWhite);

    // Stretched to twice the size: the opaque block doubles too.
    Canvas wide(12, 12, RGB(40, 50, 60));
    MaskColorBlt(wide.Dc(), 0, 0, 12, 12, source.Dc(), 0, 0, 6, 6, kMagenta);
    // Red source columns 1 to 2 become 2 to 5, and rows 1 to 4 become 2 to 9.
    EXPECT_TRUE(wide.AllOf(RECT{2, 2, 6, 10}, RGB(200, 0, 0)));
    EXPECT_TRUE(wide.AllOf(RECT{0, 0, 12, 2}, RGB(40, 50, 60)));
}

TEST(AlphaPixelBlt, BlendsWithStraightAlpha) {
    // Columns 0..3 of a 4 x 2 white bitmap with alpha 255, 0, 128, 255; the last one is red.
    HBITMAP bitmap = skintest::MakeDib(4, 2, 32, [](int x, int) -> DWORD {
        // Pixels are 0xAARRGGBB, while COLORREF keeps red in the low byte. Column 1 is white with
        // alpha 0 and must leave black: its colour is not multiplied by alpha beforehand.
        const DWORD alpha[] = {255, 0, 128, 255};
        return (alpha[x] << 24) | (x == 3 ? 0xFF0000 : 0xFFFFFF);
    });
    ASSERT_NE(bitmap, nullptr);
    struct Case {
        int srcX, width;
        // Covers four canvas columns from x = 1 even when width is smaller, so columns past the
        // drawn part are checked to stay black.
        COLORREF expected[4];
    } cases[] = {
        {0, 3, {kWhite, kBlack, RGB(128, 128, 128), kBlack}}, // 128 of white over black gives 128
        {2, 2, {RGB(128, 128, 128), RGB(255, 0, 0), kBlack, kBlack}},
    };
    for (const auto& c : cases) {
        Canvas canvas(6, 4, kBlack);
        AlphaPixelBlt(canvas.Dc(), 1, 1, c.width, 2, bitmap, c.srcX);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(canvas.At(1 + x, 1), c.expected[x]) << "srcX " << c.srcX << " column " << x;
            EXPECT_EQ(canvas.At(1 + x, 2), c.expected[x]) << "srcX " << c.srcX << " column " << x;
        }
        EXPECT_EQ(canvas.At(0, 1), kBlack);
        EXPECT_TRUE(canvas.AllOf(RECT{0, 3, 6, 4}, kBlack));
    }
    ::DeleteObject(bitmap);
}

TEST(AlphaPixelBlt, KeepsRowsInImageOrder) {
    // Top row red, bottom row blue, both opaque.
    HBITMAP bitmap =
        skintest::MakeDib(2, 2, 32, [](int, int y) -> DWORD { return y == 0 ? 0xFFFF0000 : 0xFF0000FF; });
    Canvas canvas(2, 2, kBlack);
    AlphaPixelBlt(canvas.Dc(), 0, 0, 2, 2, bitmap, 0);
    // Opposite corners tell the rows apart: a vertically flipped copy would swap red and blue.
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 0, 255));
    ::DeleteObject(bitmap);
}

TEST(AlphaPixelBlt, TwentyFourBitBitmapDrawsNothing) {
    HBITMAP bitmap = skintest::MakeDib(4, 4, 24, [](int, int) -> DWORD { return 0xFFFF0000; });
    Canvas canvas(6, 6, kBlack);
    AlphaPixelBlt(canvas.Dc(), 0, 0, 4, 4, bitmap, 0);
    EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 6, 6}, kBlack));
    ::DeleteObject(bitmap);
}

TEST(VelThemeApi, EntryPointsOnlyWhenUxthemeIsLoaded) {
    const VelThemeApi& api = VelThemeApi::Instance();
    EXPECT_EQ(&api, &VelThemeApi::Instance());
    // GetModuleHandleW finds a module already in the process and does not load it, so either
    // outcome is valid here.
    EXPECT_EQ(api.available, ::GetModuleHandleW(L"uxtheme.dll") != nullptr);
    if (!api.available) {
        EXPECT_EQ(api.OpenThemeData, nullptr);
        EXPECT_EQ(api.DrawThemeBackground, nullptr);
    }
}

} // namespace
