// "check": toggled by a completed click only, the check box drawn for each state with the visual
// style (where one is active) and classic (always, with the visual style switched off), the text
// after the box, and the size rule (+17 wide, at least 13 high).
#include "skinui/controls/vel_check_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "skinui/draw/vel_scale.h"
#include "skinui/style/vel_font_pool.h"
#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::TestLayout;

const COLORREF kRed = RGB(255, 0, 0);

class CheckBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ctltest::ResourceFolder folder(L"ctlcheck");
        folder.Activate("", "<class name='red' crtext='FF0000'/>");
    }
};

TEST_F(CheckBoxTest, OnlyButtonUpToggles) {
    TestLayout layout("<check id='1' pos='0,0'>Option</check>", 100, 30);
    auto* check = layout.Item<CVelCheckBox>(1);
    ASSERT_NE(check, nullptr);
    // What the host sends around a click that is not completed over the element.
    for (UINT msg : {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSELEAVE, WM_LBUTTONDBLCLK, WM_RBUTTONUP})
        check->SendElementMessage(msg, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(check->m_uState & VelStateChecked, 0u);
    const bool expected[] = {true, false, true};
    for (bool checked : expected) {
        check->SendElementMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        EXPECT_EQ((check->m_uState & VelStateChecked) != 0, checked);
        EXPECT_EQ(check->m_nMsgHandled, 1);
    }
    // Other state bits stay as they were.
    check->m_uState |= VelStateHover | VelStateDisabled;
    check->SendElementMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(check->m_uState, static_cast<UINT>(VelStateHover | VelStateDisabled));
}

TEST_F(CheckBoxTest, ClassicBoxIsDrawnForEachState) {
    struct Case {
        UINT state;
        UINT flags;
    } cases[] = {{0, 0},
                 {VelStateChecked, DFCS_CHECKED},
                 {VelStateHover, DFCS_HOT},
                 {VelStatePushed | VelStateHover, DFCS_PUSHED | DFCS_HOT},
                 {VelStateDisabled, DFCS_INACTIVE},
                 {VelStateDisabled | VelStateChecked, DFCS_INACTIVE | DFCS_CHECKED}};
    for (const auto& c : cases) {
        TestLayout layout("<check id='1' pos='4,3,-0,-0'/>", 60, 20);
        auto* check = layout.Item<CVelCheckBox>(1);
        ASSERT_NE(check, nullptr);
        check->m_uState = c.state;
        check->m_theme.UseVisualStyle(false);
        Canvas canvas(60, 20);
        layout.Paint(canvas);
        EXPECT_FALSE(check->m_theme.m_hTheme) << "no theme opened while the visual style is off";

        // The box is 13 wide and as high as the element.
        const RECT box = {4, 3, 17, 20};
        Canvas reference(60, 20), unchecked(60, 20);
        RECT r = box;
        ::DrawFrameControl(reference.Dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | c.flags);
        r = box;
        ::DrawFrameControl(unchecked.Dc(), &r, DFC_BUTTON,
                           DFCS_BUTTONCHECK | DFCS_FLAT | (c.flags & ~static_cast<UINT>(DFCS_CHECKED)));
        EXPECT_GT(ctltest::Differences(reference, Canvas(60, 20), box), 0) << "the frame draws something";
        if (c.flags & DFCS_CHECKED) {
            EXPECT_GT(ctltest::Differences(reference, unchecked, box), 0);
        }
        EXPECT_EQ(ctltest::Differences(canvas, reference, ctltest::Rect(0, 0, 60, 20)), 0)
            << "state " << c.state;
    }
}

// Above 96 DPI the box is a classic square of the scaled width (13 -> 26 at 192 DPI) centred on
// the element's height, even where a visual style is active: a theme's box has one size only.
TEST_F(CheckBoxTest, ScaledBoxIsAClassicSquareOfTheScaledWidth) {
    SetVelDpi(192);
    TestLayout layout("<check id='1' pos='4,3,-0,-0'/>", 120, 60);
    auto* check = layout.Item<CVelCheckBox>(1);
    ASSERT_NE(check, nullptr);
    check->m_uState = VelStateChecked;
    Canvas canvas(120, 60);
    layout.Paint(canvas);
    SetVelDpi(kVelBaseDpi);
    EXPECT_FALSE(check->m_theme.m_hTheme) << "no theme opened for a scaled box";
    const RECT square = {8, 20, 34, 46}; // 4 and 3 doubled; 26 high in the middle of 6..60
    Canvas reference(120, 60);
    RECT r = square;
    ::DrawFrameControl(reference.Dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED);
    EXPECT_EQ(ctltest::Differences(canvas, reference, ctltest::Rect(0, 0, 120, 60)), 0);
}

TEST_F(CheckBoxTest, ThemedBoxIsDrawnForEachState) {
    std::string reason;
    const ThemeHandle theme = ctltest::OpenButtonTheme(reason);
    if (!theme) GTEST_SKIP() << reason;
    struct Case {
        UINT state;
        int themeState;
    } cases[] = {{0, 1},
                 {VelStateChecked, 5},
                 {VelStateHover, 2},
                 {VelStatePushed | VelStateHover, 3},
                 {VelStateDisabled, 4},
                 {VelStateDisabled | VelStateChecked, 8}};
    // The box is 13 wide and as high as the element, as without a visual style.
    const RECT box = {4, 3, 17, 20};
    const Canvas empty(60, 20);
    std::vector<std::unique_ptr<Canvas>> painted;
    for (const auto& c : cases) {
        TestLayout layout("<check id='1' pos='4,3,-0,-0'/>", 60, 20);
        auto* check = layout.Item<CVelCheckBox>(1);
        ASSERT_NE(check, nullptr);
        check->m_uState = c.state;
        painted.push_back(std::make_unique<Canvas>(60, 20));
        const Canvas& canvas = *painted.back();
        layout.Paint(*painted.back());
        EXPECT_TRUE(check->m_theme.m_hTheme) << "the visual style is used by default";
        EXPECT_GT(ctltest::Differences(canvas, empty, box), 0) << "state " << c.state;
        // Part 3 is the check box; the state number follows the element's state.
        Canvas reference(60, 20);
        VelThemeApi::Instance().DrawThemeBackground(theme.get(), reference.Dc(), 3, c.themeState, &box,
                                                    nullptr);
        EXPECT_EQ(ctltest::Differences(canvas, reference, ctltest::Rect(0, 0, 60, 20)), 0)
            << "state " << c.state;

        if (c.state != 0) continue;
        // Switched off after the theme was opened: the theme is closed and the classic box drawn.
        check->m_theme.UseVisualStyle(false);
        Canvas classic(60, 20), classicReference(60, 20);
        layout.Paint(classic);
        EXPECT_FALSE(check->m_theme.m_hTheme);
        RECT r = box;
        ::DrawFrameControl(classicReference.Dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT);
        EXPECT_EQ(ctltest::Differences(classic, classicReference, ctltest::Rect(0, 0, 60, 20)), 0);
        // And on again: the theme is opened at the next paint.
        check->m_theme.UseVisualStyle(true);
        Canvas again(60, 20);
        layout.Paint(again);
        EXPECT_TRUE(check->m_theme.m_hTheme);
        EXPECT_EQ(ctltest::Differences(again, canvas, ctltest::Rect(0, 0, 60, 20)), 0);
    }
    ASSERT_EQ(painted.size(), 6u);
    EXPECT_GT(ctltest::Differences(*painted[0], *painted[1], box), 0) << "checked looks unlike unchecked";
    EXPECT_GT(ctltest::Differences(*painted[4], *painted[5], box), 0) << "the same when disabled";
}

TEST_F(CheckBoxTest, VisualStyleStateFollowsTheElementState) {
    // Unchecked: 1 normal, 2 hover, 3 pushed, 4 disabled; checked: 5 to 8.
    struct Case {
        UINT state;
        bool parentDisabled;
        int themeState;
    } cases[] = {{0, false, 1},
                 {VelStateHover, false, 2},
                 {VelStatePushed | VelStateHover, false, 3},
                 {VelStateDisabled | VelStateHover, false, 4},
                 {VelStateChecked, false, 5},
                 {VelStateChecked | VelStateHover, false, 6},
                 {VelStateChecked | VelStatePushed, false, 7},
                 {VelStateChecked | VelStateDisabled | VelStatePushed, false, 8},
                 {VelStateChecked | VelStateHover, true, 8},
                 {VelStateHover, true, 4}};
    for (const auto& c : cases) {
        TestLayout layout("<dlg id='9'><check id='1'/></dlg>", 60, 20);
        CVelWindow* check = layout.Layout().FindItem(1);
        check->m_uState = c.state;
        if (c.parentDisabled) layout.Layout().FindItem(9)->m_uState |= VelStateDisabled;
        EXPECT_EQ(ButtonBoxThemeState(*check), c.themeState)
            << "state " << c.state << " " << c.parentDisabled;
    }
}

TEST_F(CheckBoxTest, TextStartsAfterTheBoxAndIsCentredVertically) {
    TestLayout layout("<check id='1' pos='5,0,-0,-0' class='red'>Remember me</check>", 160, 40);
    auto* check = layout.Item<CVelCheckBox>(1);
    ASSERT_NE(check, nullptr);
    Canvas canvas(160, 40);
    layout.Paint(canvas);
    EXPECT_EQ(ctltest::CountColor(canvas, ctltest::Rect(0, 0, 22, 40), kRed), 0);
    EXPECT_GT(ctltest::CountColor(canvas, ctltest::Rect(22, 0, 160, 40), kRed), 10);
    // Centred: as much room above the text as below (within a pixel).
    int top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 22; x < 160; ++x)
            if (canvas.At(x, y) == kRed) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_LE(std::abs(top - (39 - bottom)), 4) << top << ".." << bottom;
    EXPECT_EQ(check->m_uTextFormat, static_cast<UINT>(DT_SINGLELINE | DT_VCENTER));
    EXPECT_EQ(check->m_rect.left, 5); // moved only while drawing
}

TEST_F(CheckBoxTest, SizeIsTheTextPlusTheBox) {
    struct Case {
        const char* font;
        const wchar_t* text;
    } cases[] = {{"0000", L"Hello"}, {"0004", L"Bold text"}, {"FA00", L"Hi"}, {"0000", L""}};
    for (const auto& c : cases) {
        char text[64];
        ::WideCharToMultiByte(CP_UTF8, 0, c.text, -1, text, sizeof text, nullptr, nullptr);
        TestLayout layout(std::string("<check id='1' pos='0,0' font='") + c.font + "'>" + text + "</check>",
                          200, 60);
        auto* check = layout.Item<CVelCheckBox>(1);
        ASSERT_NE(check, nullptr);
        const SIZE measured =
            ctltest::MeasureLine(static_cast<WORD>(std::strtoul(c.font, nullptr, 16)), c.text);
        EXPECT_EQ(check->m_rect.right - check->m_rect.left, measured.cx + 17) << c.font;
        EXPECT_EQ(check->m_rect.bottom - check->m_rect.top, std::max<LONG>(measured.cy, 13)) << c.font;
    }
}

TEST_F(CheckBoxTest, CheckAttributeIsStored) {
    CVelCheckBox check;
    EXPECT_EQ(check.SetAttribute("check", "1", true), S_FALSE);
    EXPECT_EQ(check.m_nCheckAttr, 1);
    EXPECT_EQ(check.SetAttribute("group", "a", true), E_FAIL);
}

} // namespace
