// "memimage": the owner's GDI+ image drawn whole and stretched over the element; an address in a
// document is never taken.
#include "skinui/controls/vel_memory_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::TestLayout;

// Ordered left to right, then top to bottom; the index computed in QuadrantImage and the order of
// the probes both rely on this.
const COLORREF kQuadrants[4] = {RGB(220, 40, 40), RGB(40, 220, 40), RGB(40, 40, 220), RGB(230, 200, 30)};
const COLORREF kWhite = RGB(255, 255, 255);

class MemoryImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ctltest::ResourceFolder folder(L"ctlmemimage");
        folder.Activate("", "");
    }
};

// An 8 x 8 image of four 4 x 4 quadrants.
std::unique_ptr<Gdiplus::Bitmap> QuadrantImage() {
    auto image = std::make_unique<Gdiplus::Bitmap>(8, 8, PixelFormat32bppARGB);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Integer division picks the quadrant: x = 5, y = 2 gives 0 * 2 + 1 = 1, the top right
            // one.
            const COLORREF c = kQuadrants[(y / 4) * 2 + x / 4];
            image->SetPixel(x, y, Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return image;
}

::testing::AssertionResult Near(COLORREF actual, COLORREF expected) {
    // Stretching may shift a colour slightly, so each channel may be off by 2. The channel values
    // are promoted to int before the subtraction, so a negative difference is handled by abs.
    if (std::abs(GetRValue(actual) - GetRValue(expected)) <= 2 &&
        std::abs(GetGValue(actual) - GetGValue(expected)) <= 2 &&
        std::abs(GetBValue(actual) - GetBValue(expected)) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
}

TEST_F(MemoryImageTest, OwnersImageIsStretchedOverTheElement) {
    // The element keeps only a raw pointer. The image is declared before the layout and therefore
    // destroyed after it, so the pointer stays valid while the layout exists.
    auto image = QuadrantImage();
    TestLayout layout("<memimage id='1' pos='10,10,50,50'/>", 60, 60);
    auto* element = layout.Item<CVelMemoryImage>(1);
    ASSERT_NE(element, nullptr);
    // The attribute takes the address as decimal text.
    const std::string address = std::to_string(reinterpret_cast<UINT_PTR>(image.get()));
    EXPECT_EQ(element->SetAttribute("mempointer", address.c_str(), false), S_OK);
    EXPECT_EQ(element->m_pImage, image.get());
    Canvas canvas(60, 60);
    layout.Paint(canvas);
    // Five times the size: each quadrant covers 20 x 20 of the element.
    const POINT probes[4][2] = {
        {{15, 15}, {25, 25}}, {{35, 15}, {45, 25}}, {{15, 35}, {25, 45}}, {{35, 35}, {45, 45}}};
    // The probes sit 5 and 15 pixels into each 20 pixel quadrant, away from the borders where
    // stretching can blend neighbouring colours.
    for (int q = 0; q < 4; ++q)
        for (const POINT& p : probes[q])
            EXPECT_TRUE(Near(canvas.At(p.x, p.y), kQuadrants[q]))
                << "quadrant " << q << " at " << p.x << "," << p.y;
    // Row 9 and column 50, right next to the element, are left unchecked; beyond them the canvas
    // must be untouched.
    EXPECT_TRUE(canvas.AllOf(ctltest::Rect(0, 0, 60, 9), kWhite));
    EXPECT_TRUE(canvas.AllOf(ctltest::Rect(51, 0, 60, 60), kWhite));
}

TEST_F(MemoryImageTest, WithoutAnImageNothingIsDrawn) {
    auto image = QuadrantImage();
    // The address is that of a real image, so the null pointer found below shows that the
    // document's attribute was ignored, not that its value was unusable.
    const std::string address = std::to_string(reinterpret_cast<UINT_PTR>(image.get()));
    // A document naming an address is ignored; the owner can take the image away again.
    TestLayout layout("<memimage id='1' pos='0,0,-0,-0' mempointer='" + address + "'/>", 40, 40);
    auto* element = layout.Item<CVelMemoryImage>(1);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_pImage, nullptr);
    Canvas canvas(40, 40);
    layout.Paint(canvas);
    EXPECT_TRUE(canvas.AllOf(ctltest::Rect(0, 0, 40, 40), kWhite));

    element->SetImage(image.get());
    layout.Paint(canvas);
    EXPECT_TRUE(Near(canvas.At(5, 5), kQuadrants[0]));
    element->SetImage(nullptr);
    // Without an image the element paints nothing, not even a background, so the quadrants of the
    // previous paint would remain on the canvas if it were not cleared first.
    canvas.Fill(kWhite);
    layout.Paint(canvas);
    EXPECT_TRUE(canvas.AllOf(ctltest::Rect(0, 0, 40, 40), kWhite));
}

} // namespace
