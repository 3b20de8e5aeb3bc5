// "img" and "imgbtn": a skin of four coloured sub-images drawn whole or by index, the state-driven
// sub-image of the image button whatever "sub" says, and the size taken from the skin.
#include "skinui/controls/vel_image_wnd.h"

#include <gtest/gtest.h>

#include "skinui/controls/vel_image_btn_wnd.h"
#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::TestLayout;

// The four 10 x 8 sub-images of test image 70: normal, hover, pressed, disabled looks.
const COLORREF kLooks[4] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(120, 120, 120)};
const COLORREF kWhite = RGB(255, 255, 255);

class ImageWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ctltest::ResourceFolder folder(L"ctlimage");
        folder.Png(70, 40, 8, [](int x, int) { return kLooks[x / 10]; });
        folder.Activate("<png name='looks' src='70' subwidth='10'/><png name='whole' src='70'/>", "");
    }
};

TEST_F(ImageWndTest, ImgDrawsTheWholeImageOrTheSubImageItNames) {
    struct Case {
        const char* sub;  // null: no attribute, the whole image
        int expectedLook; // -1: the whole strip
    } cases[] = {{nullptr, -1}, {"-1", -1}, {"0", 0}, {"2", 2}, {"3", 3}};
    for (const auto& c : cases) {
        std::string body = "<img id='1' pos='5,5' skin='looks'";
        if (c.sub) body += std::string(" sub='") + c.sub + "'";
        TestLayout layout(body + "/>", 100, 40);
        Canvas canvas(100, 40);
        layout.Paint(canvas);
        const std::string what = c.sub ? c.sub : "(none)";
        for (int look = 0; look < 4; ++look) {
            // Sub-image n shows at the element's origin; the whole strip shows all four side by side.
            COLORREF expected = kWhite;
            if (c.expectedLook == -1)
                expected = kLooks[look];
            else if (look == 0)
                expected = kLooks[c.expectedLook];
            EXPECT_EQ(canvas.At(5 + look * 10 + 5, 9), expected) << "sub " << what << " column " << look;
        }
        EXPECT_EQ(canvas.At(4, 9), kWhite);
    }
}

TEST_F(ImageWndTest, ImgTakesItsSizeFromTheSkin) {
    struct Case {
        const char* attributes;
        RECT expected;
    } cases[] = {
        {"pos='5,5' skin='looks'", {5, 5, 15, 13}},            // one sub-image wide
        {"pos='5,5' skin='whole'", {5, 5, 45, 13}},            // the whole strip
        {"pos='0,0,60,30' skin='looks'", {0, 0, 10, 8}},       // even over a four-item pos
        {"pos='0,0,60,30' skin='nosuchskin'", {0, 0, 60, 30}}, // no skin: the pos alone
    };
    for (const auto& c : cases) {
        TestLayout layout(std::string("<img id='1' ") + c.attributes + "/>", 100, 40);
        auto* img = layout.Item<CVelImageWnd>(1);
        ASSERT_NE(img, nullptr) << c.attributes;
        EXPECT_TRUE(ctltest::SameRect(img->m_rect, c.expected))
            << c.attributes << ": " << ctltest::Describe(img->m_rect);
    }
}

TEST_F(ImageWndTest, UnknownSkinDrawsNothing) {
    TestLayout layout("<img id='1' pos='0,0,-0,-0' skin='nosuchskin' sub='1'>text is not drawn</img>", 60,
                      20);
    Canvas canvas(60, 20);
    layout.Paint(canvas);
    EXPECT_TRUE(canvas.AllOf(ctltest::Rect(0, 0, 60, 20), kWhite));
}

TEST_F(ImageWndTest, ImgbtnPaintsByStateWhateverSubSays) {
    struct Case {
        UINT state;
        bool parentDisabled;
        int look;
    } cases[] = {
        {0, false, 0},
        {VelStateHover, false, 1},
        {VelStatePushed, false, 2},
        {VelStateHover | VelStatePushed, false, 2},
        {VelStateDisabled, false, 3},
        {VelStateDisabled | VelStateHover | VelStatePushed, false, 3},
        {VelStateChecked, false, 0},
        {VelStateHover, true, 3}, // a disabled container disables its buttons
    };
    for (const char* sub : {"", " sub='1'", " sub='3'"}) {
        for (const auto& c : cases) {
            TestLayout layout(
                std::string("<dlg id='9'><imgbtn id='1' pos='5,5' skin='looks'") + sub + "/></dlg>", 100, 40);
            auto* button = layout.Item<CVelImageBtnWnd>(1);
            ASSERT_NE(button, nullptr);
            button->m_uState = c.state;
            if (c.parentDisabled) layout.Layout().FindItem(9)->m_uState |= VelStateDisabled;
            Canvas canvas(100, 40);
            layout.Paint(canvas);
            EXPECT_EQ(canvas.At(10, 9), kLooks[c.look]) << "state " << c.state << sub;
            EXPECT_EQ(canvas.At(20, 9), kWhite) << "state " << c.state << sub; // one sub-image only
            EXPECT_TRUE(ctltest::SameRect(button->m_rect, ctltest::Rect(5, 5, 15, 13)));
        }
    }
}

TEST_F(ImageWndTest, SkinAndSubAttributes) {
    CVelImageWnd img;
    EXPECT_EQ(img.SetAttribute("skin", "looks", true), S_OK);
    EXPECT_EQ(img.SetAttribute("sub", "2", true), S_FALSE);
    EXPECT_EQ(img.m_strSkinName, "looks");
    EXPECT_EQ(img.m_nSub, 2);
    // The common attributes come first; unknown names are refused.
    EXPECT_EQ(img.SetAttribute("id", "7", true), S_FALSE);
    EXPECT_EQ(img.m_uId, 7u);
    EXPECT_EQ(img.SetAttribute("subwidth", "3", true), E_FAIL);
    EXPECT_EQ(img.m_nSub, 2);
}

} // namespace
