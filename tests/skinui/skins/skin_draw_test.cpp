// Pixel tests of every skin class's Draw: skins are built from attributes, bitmaps are made here.
#include <tinyxml.h>
#include <gtest/gtest.h>

#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_image_skin.h"
#include "skinui/skins/vel_png_skin.h"
#include "skinui/skins/vel_skin_button.h"
#include "skinui/skins/vel_skin_gradation.h"
#include "skinui/skins/vel_skin_img_frame.h"
#include "skinui/skins/vel_skin_img_horz_extend.h"
#include "skinui/skins/vel_skin_pool.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/support/test_env.h"

namespace {

using skintest::Canvas;
using skintest::Opaque;

// Also the default fill of a Canvas, so finding it means that nothing was painted there.
const COLORREF kWhite = RGB(255, 255, 255);
::testing::Environment* const kGdiplus =
    ::testing::AddGlobalTestEnvironment(new skintest::GdiplusEnvironment);

// Results are dropped here; where a test cares about the return code it calls SetAttribute itself.
void Apply(CVelObject& object, std::initializer_list<std::pair<const char*, const char*>> attributes) {
    for (const auto& a : attributes)
        object.SetAttribute(a.first, a.second, true);
}

// The nine pixels of a 3 x 3 frame bitmap, each its own colour.
COLORREF FramePixel(int x, int y) {
    // Red tells the column and green the row, in steps of 20, 100 and 180: the top right pixel (2,
    // 0) is RGB(180, 20, 100).
    return RGB(20 + 80 * x, 20 + 80 * y, 100);
}

// Works out for each canvas pixel which bitmap pixel should show there and compares the two. The
// target rectangle leaves a margin of 2 pixels on every side, so painting outside it is caught as
// well.
TEST(SkinImgFrame, PaintsExactlyTheEdgesItsPartNames) {
    HBITMAP bitmap = skintest::MakeDib(3, 3, 24, [](int x, int y) { return Opaque(FramePixel(x, y)); });
    const COLORREF centre = RGB(0x1B, 0x59, 0x9B);
    struct Case {
        const char* part; // null: the default, "all"
        bool withCentre;
    } cases[] = {{nullptr, true},  {nullptr, false}, {"all", true},    {"top", true},  {"middle", true},
                 {"bottom", true}, {"left", true},   {"center", true}, {"right", true}};
    for (const auto& c : cases) {
        // A new skin for each case, so that no part or centre colour carries over from the one
        // before.
        CVelSkinImgFrame frame;
        Apply(frame, {{"top", "1"}, {"left", "1"}});
        if (c.withCentre) {
            EXPECT_EQ(frame.SetAttribute("crbg", "1B599B", true), S_OK);
        }
        if (c.part) {
            EXPECT_EQ(frame.SetAttribute("part", c.part, true), S_OK);
        }
        // The handle is put in directly, without a resource. One bitmap serves all the cases, and
        // the test deletes it after the last.
        frame.m_image.m_hBitmap = bitmap;
        // The expectation follows the bits the skin parsed from the part name: 0x01 top, 0x04
        // bottom, 0x08 left, 0x20 right. An edge whose bit is not set shows the stretch line
        // instead.
        const int mask = frame.m_nPart;

        Canvas canvas(14, 12);
        const RECT r = {2, 2, 12, 10};
        frame.Draw(canvas.Dc(), r, 0);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 14; ++x) {
                COLORREF expected = kWhite;
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                    // Column 0/1/2 and row 0/1/2 of the bitmap that this pixel shows; 1 = stretch line.
                    int col = (x == r.left && (mask & 0x08))        ? 0
                              : (x == r.right - 1 && (mask & 0x20)) ? 2
                                                                    : 1;
                    // With mask 0x2F all four edges are on: pixel (2, 2) takes column 0 and row 0,
                    // RGB(20, 20, 100); (5, 2) takes column 1 and row 0, RGB(100, 20, 100); (11,
                    // 9) takes column 2 and row 2, RGB(180, 180, 100).
                    int row = (y == r.top && (mask & 0x01))          ? 0
                              : (y == r.bottom - 1 && (mask & 0x04)) ? 2
                                                                     : 1;
                    if (col == 1 && row == 1)
                        expected = c.withCentre ? centre : kWhite; // the bitmap's centre is never drawn
                    else
                        expected = FramePixel(col, row);
                }
                // ASSERT rather than EXPECT: a misplaced edge would otherwise report up to 168
                // pixels for a single case.
                ASSERT_EQ(canvas.At(x, y), expected)
                    << "part " << (c.part ? c.part : "(default)") << " at " << x << "," << y;
            }
        }
    }
    CVelSkinImgFrame frame;
    // A rejected name leaves the default part in place, and 0x2F has all four edge bits set.
    EXPECT_EQ(frame.SetAttribute("part", "corner", true), E_FAIL);
    EXPECT_EQ(frame.m_nPart, 0x2F);
    ::DeleteObject(bitmap);
}

// Checks the three horizontal bands of the drawn image, left cap, stretched middle and right cap,
// for each state, and then the minimum width.
TEST(SkinImgHorzExtend, StateChoosesTheSubImageAndTheMiddleStretches) {
    // Four sub-images 5 wide: two left-cap columns, the stretch column, two right-cap columns.
    auto colour = [](int index, int part) { return RGB(40 + 60 * index, 30 + 90 * part, 200); };
    // Each band of each sub-image has a colour of its own, so a wrong index or a slip of one
    // column shows up. Bitmap column 13 is in sub-image 2 at inner column 3, a right cap: RGB(160,
    // 210, 200).
    HBITMAP bitmap = skintest::MakeDib(20, 3, 24, [&](int x, int) {
        int inSub = x % 5;
        return Opaque(colour(x / 5, inSub < 2 ? 0 : inSub == 2 ? 1 : 2));
    });
    CVelSkinImgHorzExtend skin;
    // No right cap width is given. The checks still expect the two columns after the stretch
    // column to arrive unstretched, which is 5 - 2 - 1 = 2.
    Apply(skin, {{"left", "2"}, {"subwidth", "5"}});
    skin.m_image.m_hBitmap = bitmap;
    EXPECT_FALSE(skin.IgnoreState());
    EXPECT_EQ(skin.GetSkinSize().cy, 3);
    // When states combine, disabled beats pushed and pushed beats hover. Checked alone has no
    // sub-image of its own and shows the normal one.
    struct Case {
        int state, index;
    } cases[] = {{0, 0},
                 {VelStateHover, 1},
                 {VelStatePushed, 2},
                 {VelStatePushed | VelStateHover, 2},
                 {VelStateDisabled | VelStatePushed, 3},
                 {VelStateChecked, 0}};
    for (const auto& c : cases) {
        Canvas canvas(40, 5);
        skin.Draw(canvas.Dc(), RECT{0, 1, 30, 4}, c.state);
        EXPECT_TRUE(canvas.AllOf(RECT{0, 1, 2, 4}, colour(c.index, 0))) << "state " << c.state;
        // The single stretch column fills 30 - 2 - 2 = 26 pixels.
        EXPECT_TRUE(canvas.AllOf(RECT{2, 1, 28, 4}, colour(c.index, 1))) << "state " << c.state;
        EXPECT_TRUE(canvas.AllOf(RECT{28, 1, 30, 4}, colour(c.index, 2))) << "state " << c.state;
        EXPECT_TRUE(canvas.AllOf(RECT{30, 0, 40, 5}, kWhite));
        EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 40, 1}, kWhite));
    }
    // Narrower than the whole bitmap: drawn as if the rectangle were 20 wide.
    Canvas canvas(40, 5);
    // The lower limit is the 20 pixels of the whole bitmap, not the 5 of a sub-image. The right
    // cap therefore lands at 18 and 19, well outside the rectangle passed in.
    skin.Draw(canvas.Dc(), RECT{0, 1, 4, 4}, 0);
    EXPECT_TRUE(canvas.AllOf(RECT{2, 1, 18, 4}, colour(0, 1)));
    EXPECT_TRUE(canvas.AllOf(RECT{18, 1, 20, 4}, colour(0, 2)));
    EXPECT_TRUE(canvas.AllOf(RECT{20, 1, 40, 4}, kWhite));
    ::DeleteObject(bitmap);
}

// Takes one skin through plain copy, sub-images with the magenta mask, and the stretch sizes. Each
// step builds on the attributes set before it, so the order matters.
TEST(ImageSkin, IndexPicksTheSubImageAndMaskModeKeepsTheBackground) {
    // Three sub-images 4 wide; the first column of each is magenta.
    auto colour = [](int index) { return RGB(60 * index + 30, 100, 50); };
    HBITMAP bitmap = skintest::MakeDib(
        12, 2, 24, [&](int x, int) { return Opaque(x % 4 == 0 ? RGB(255, 0, 255) : colour(x / 4)); });
    CVelImageSkin skin;
    skin.m_hBitmap = bitmap;
    // Without a sub-image width there is nothing for a state to choose, and the size is that of
    // the whole bitmap.
    EXPECT_TRUE(skin.IgnoreState());
    EXPECT_EQ(skin.GetSkinSize().cx, 12);

    Canvas whole(14, 3);
    skin.Draw(whole.Dc(), RECT{1, 1, 3, 2}, -1); // only the corner counts
    EXPECT_EQ(whole.At(1, 1), RGB(255, 0, 255));
    // Canvas (12, 2) is bitmap column 11 of the lower row, in sub-image 2. It is painted although
    // the rectangle ends at (3, 2).
    EXPECT_EQ(whole.At(12, 2), colour(2));
    Canvas none(14, 3);
    skin.Draw(none.Dc(), RECT{0, 0, 14, 3}, 2); // an index without a sub-image width draws nothing
    EXPECT_TRUE(none.AllOf(RECT{0, 0, 14, 3}, kWhite));

    Apply(skin, {{"subwidth", "4"}});
    EXPECT_EQ(skin.SetAttribute("mode", "mask", true), S_OK);
    // The refused mode must not disturb the one already set, which the next line checks.
    EXPECT_EQ(skin.SetAttribute("mode", "blend", true), E_FAIL);
    EXPECT_EQ(skin.m_nMode, VelImageModeMask);
    EXPECT_FALSE(skin.IgnoreState());
    EXPECT_EQ(skin.GetSkinSize().cx, 4);
    Canvas masked(6, 3, RGB(1, 2, 3));
    // Index 2 starts at bitmap column 8. That magenta column falls on canvas x = 1 and leaves the
    // background; columns 9 to 11 fall on x = 2 to 4. The bitmap is 2 rows high, and nothing is
    // painted from x = 5 on even though the rectangle reaches 6.
    skin.Draw(masked.Dc(), RECT{1, 0, 6, 3}, 2);
    EXPECT_EQ(masked.At(1, 0), RGB(1, 2, 3)); // magenta stays transparent
    EXPECT_TRUE(masked.AllOf(RECT{2, 0, 5, 2}, colour(2)));
    EXPECT_TRUE(masked.AllOf(RECT{5, 0, 6, 3}, RGB(1, 2, 3)));

    // S_FALSE is a success code, so a SUCCEEDED test would not tell it from S_OK. The stretch
    // sizes then replace the 4 x 2 of the sub-image as the skin's size.
    EXPECT_EQ(skin.SetAttribute("stretch-x", "8", true), S_FALSE);
    EXPECT_EQ(skin.SetAttribute("stretch-y", "4", true), S_FALSE);
    EXPECT_EQ(skin.GetSkinSize().cx, 8);
    EXPECT_EQ(skin.GetSkinSize().cy, 4);
    ::DeleteObject(bitmap);
}

// The first sub-image is red with alpha 0, the second red with alpha 255. A skin that ignored
// alpha would turn the blue canvas red in the first draw already.
TEST(ImageSkin, AlphaModeBlendsTheSubImage) {
    HBITMAP bitmap =
        skintest::MakeDib(4, 1, 32, [](int x, int) -> DWORD { return x < 2 ? 0x00FF0000 : 0xFFFF0000; });
    CVelImageSkin skin;
    Apply(skin, {{"mode", "alpha"}, {"subwidth", "2"}});
    skin.m_hBitmap = bitmap;
    Canvas canvas(4, 1, RGB(0, 0, 255));
    skin.Draw(canvas.Dc(), RECT{0, 0, 4, 1}, 0);
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255)); // alpha 0
    skin.Draw(canvas.Dc(), RECT{2, 0, 4, 1}, 1);
    EXPECT_EQ(canvas.At(2, 0), RGB(255, 0, 0)); // alpha 255
    ::DeleteObject(bitmap);
}

// Expects three layers from the outside in: a border line, a ring of the background colour, and
// the inside from the second pixel on. When disabled, the inside is the background colour too,
// which makes it flat.
TEST(SkinButton, DisabledIsFlatWithBorderOthersGetTheStateGradient) {
    CVelSkinButton button;
    // Each state has the same colour at the top and bottom of its gradient, so the inside comes
    // out uniform and can be compared exactly.
    Apply(button, {{"bg", "102030"},
                   {"border", "FF0000"},
                   {"bgup", "00FF00"},
                   {"bgdown", "00FF00"},
                   {"bguphover", "0000FF"},
                   {"bgdownhover", "0000FF"},
                   {"bguppush", "FFFF00"},
                   {"bgdownpush", "FFFF00"}});
    EXPECT_FALSE(button.IgnoreState());
    struct Case {
        int state;
        COLORREF inside;
    } cases[] = {{0, RGB(0, 255, 0)},
                 {VelStateHover, RGB(0, 0, 255)},
                 {VelStatePushed | VelStateHover, RGB(255, 255, 0)},
                 {VelStateDisabled | VelStateHover, RGB(0x10, 0x20, 0x30)}};
    for (const auto& c : cases) {
        Canvas canvas(20, 12);
        button.Draw(canvas.Dc(), RECT{0, 0, 20, 12}, c.state);
        EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 20, 1}, RGB(255, 0, 0))) << c.state;
        EXPECT_TRUE(canvas.AllOf(RECT{19, 0, 20, 12}, RGB(255, 0, 0))) << c.state;
        EXPECT_TRUE(canvas.AllOf(RECT{1, 1, 19, 2}, RGB(0x10, 0x20, 0x30))) << c.state; // the 1-pixel ring
        EXPECT_TRUE(canvas.AllOf(RECT{2, 2, 18, 10}, c.inside)) << c.state;
    }
}

// The rectangle is 40 wide and 30 high, so size 0 means a gradient over 40 pixels horizontally or
// 30 vertically, while size 10 stops after 10 either way.
TEST(SkinGradation, SizeLimitsTheGradientTheRestKeepsTheEndColour) {
    struct Case {
        const char* size;
        const char* direction;
        int gradientEnd; // pixels along the gradient
    } cases[] = {{"0", "horz", 40}, {"10", "horz", 10}, {"0", "vert", 30}, {"10", "vert", 10}};
    for (const auto& c : cases) {
        CVelSkinGradation skin;
        Apply(skin, {{"from", "000000"}, {"to", "FF0000"}, {"size", c.size}});
        EXPECT_EQ(skin.SetAttribute("direction", c.direction, true), S_OK);
        EXPECT_TRUE(skin.IgnoreState());
        Canvas canvas(50, 40);
        skin.Draw(canvas.Dc(), RECT{5, 5, 45, 35}, 0);
        bool vertical = c.direction[0] == 'v';
        // Samples along the gradient on the line at 20, which lies inside the rectangle in both
        // directions.
        auto at = [&](int along) { return vertical ? canvas.At(20, 5 + along) : canvas.At(5 + along, 20); };
        // Only loose limits at the two ends, so the test does not depend on how the steps in
        // between are rounded.
        EXPECT_LT(GetRValue(at(0)), 30) << c.size << c.direction;
        EXPECT_GT(GetRValue(at(c.gradientEnd - 1)), 200) << c.size << c.direction;
        // Only the size 10 cases have a rest to look at. With a vertical gradient of 30, the pixel
        // after it would be y = 35, already outside the rectangle.
        if (c.gradientEnd < 30) {
            EXPECT_EQ(at(c.gradientEnd), RGB(255, 0, 0)) << c.size << c.direction;
            EXPECT_EQ(at(25), RGB(255, 0, 0)) << c.size << c.direction;
        }
        EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 50, 5}, kWhite));
        EXPECT_TRUE(canvas.AllOf(RECT{45, 0, 50, 40}, kWhite));
    }
    CVelSkinGradation skin;
    EXPECT_EQ(skin.SetAttribute("direction", "diagonal", true), E_FAIL);
    // After the refused value the direction is still horizontal.
    EXPECT_EQ(skin.m_bVertical, 0);
}

// Runs the png skin from its XML element to its pixels, with one image file written once for the
// whole suite.
class PngSkinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = testsupport::MakeScratchDir(L"pngskin");
        // A strip of four 39-wide sub-images, 6 high: each its own colour.
        ASSERT_TRUE(skintest::WritePngFile(folder + L"901.png", 156, 6,
                                           [](int x, int) { return Opaque(SubColour(x / 39)); }));
        // The folder ends with a separator, as file names are appended to it directly; the
        // resource path is given without it. A skin with src 901 then finds 901.png there.
        SetResourcePath(folder.substr(0, folder.size() - 1));
    }
    static COLORREF SubColour(int index) { return RGB(50 + 60 * index, 200 - 40 * index, 90); }
    // The element's name chooses the class and Load reads its attributes. The XML has to parse,
    // with a class CreateSkin knows at its root. The document is gone on return, so a skin must
    // not keep pointers into it.
    static std::unique_ptr<CVelSkinBase> LoadSkin(const char* xml) {
        TiXmlDocument document;
        document.Parse(xml);
        auto skin = CreateSkin(document.RootElement()->Value());
        skin->Load(document.RootElement());
        return skin;
    }
    static std::wstring folder;
};
std::wstring PngSkinTest::folder;

TEST_F(PngSkinTest, SubWidthDrawsOneSubImageAtItsOwnSize) {
    auto skin = LoadSkin("<png name='closebtn' src='901' mode='mask' subwidth='39'/>");
    EXPECT_FALSE(skin->IgnoreState());
    EXPECT_EQ(skin->GetSkinSize().cx, 39);
    EXPECT_EQ(skin->GetSkinSize().cy, 6);
    for (int index = 0; index < 4; ++index) {
        Canvas canvas(100, 20);
        // The sub-image keeps its 39 x 6 pixels: from (3, 2) it ends at 3 + 39 = 42 and 2 + 6 = 8,
        // and the rest of the larger rectangle stays white.
        skin->Draw(canvas.Dc(), RECT{3, 2, 100, 20}, index);
        EXPECT_TRUE(canvas.AllOf(RECT{3, 2, 42, 8}, SubColour(index))) << index;
        EXPECT_TRUE(canvas.AllOf(RECT{42, 0, 100, 20}, kWhite)) << index;
        EXPECT_TRUE(canvas.AllOf(RECT{0, 8, 100, 20}, kWhite)) << index;
    }
}

TEST_F(PngSkinTest, WithoutSubWidthTheWholeImageIgnoresTheIndex) {
    auto skin = LoadSkin("<png name='bg' src='901'/>");
    EXPECT_TRUE(skin->IgnoreState());
    EXPECT_EQ(skin->GetSkinSize().cx, 156);
    Canvas canvas(170, 8);
    // Index 2 has no effect, and the 10 x 10 rectangle gives only the corner. All 156 columns
    // appear, from colour 0 on the left to colour 3 from 3 * 39 = 117 on.
    skin->Draw(canvas.Dc(), RECT{0, 0, 10, 10}, 2);
    EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 39, 6}, SubColour(0)));
    EXPECT_TRUE(canvas.AllOf(RECT{117, 0, 156, 6}, SubColour(3)));
    EXPECT_TRUE(canvas.AllOf(RECT{156, 0, 170, 8}, kWhite));
}

// No 902.png is written, so the skin has an id but no picture; the second skin has no source at
// all. Both still load and answer with size 0.
TEST_F(PngSkinTest, MissingImageHasNoSizeAndPaintsNothing) {
    auto skin = LoadSkin("<png name='gone' src='902' subwidth='39'/>");
    EXPECT_EQ(skin->GetSkinSize().cy, 0);
    Canvas canvas(50, 10);
    skin->Draw(canvas.Dc(), RECT{0, 0, 50, 10}, 1);
    EXPECT_TRUE(canvas.AllOf(RECT{0, 0, 50, 10}, kWhite));
    auto noSource = LoadSkin("<png name='none'/>");
    EXPECT_EQ(noSource->GetSkinSize().cx, 0);
}

} // namespace
