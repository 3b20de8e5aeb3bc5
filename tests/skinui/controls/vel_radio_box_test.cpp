// "radio": groups by name across containers, a click checks the radio and clears the others of its
// group (each asking its container to repaint it), membership from load to destruction, the radio
// button drawn centred with the visual style (where one is active) and classic (always, with the
// visual style switched off), and the size rule (+14 wide, at least 12 high).
#include "skinui/controls/vel_radio_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "skinui/style/vel_font_pool.h"
#include "skinui/window/vel_window_registry.h"
#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::RecorderWindow;
using ctltest::TestLayout;

class RadioBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ctltest::ResourceFolder folder(L"ctlradio");
        folder.Activate("", "");
    }
};

bool Checked(TestLayout& layout, UINT id) {
    return (layout.Layout().FindItem(id)->m_uState & VelStateChecked) != 0;
}

void Click(TestLayout& layout, UINT id) {
    layout.Layout().FindItem(id)->SendElementMessage(WM_LBUTTONUP, 0, 0);
}

bool InGroup(const std::string& group, CVelWindow* radio) {
    const auto members = VelWindowRegistry::Instance().GroupMembers(group);
    return std::find(members.begin(), members.end(), radio) != members.end();
}

TEST_F(RadioBoxTest, ClickChecksAndClearsTheRestOfTheGroupOnly) {
    RecorderWindow container;
    // Groups reach across containers; radios without a group share the unnamed one.
    TestLayout layout("<radio id='1' pos='0,0' group='g1a'>A1</radio>"
                      "<dlg pos='0,20,-0,60'><radio id='2' pos='0,0' group='g1a'>A2</radio>"
                      "<radio id='3' pos='0,20' group='g1b'>B1</radio></dlg>"
                      "<radio id='4' pos='100,0' group='g1b'>B2</radio>"
                      "<radio id='5' pos='100,20'>N1</radio><radio id='6' pos='100,40'>N2</radio>",
                      200, 100, container.Hwnd());
    struct Step {
        UINT click;
        bool checked[6]; // radios 1..6 afterwards
        UINT repainted;  // the radio that was cleared (0: none)
    } steps[] = {
        {1, {true, false, false, false, false, false}, 0},
        {3, {true, false, true, false, false, false}, 0}, // another group: both stay checked
        {2, {false, true, true, false, false, false}, 1},
        {2, {false, true, true, false, false, false}, 0}, // clicked twice: stays checked
        {4, {false, true, false, true, false, false}, 3},
        {5, {false, true, false, true, true, false}, 0},
        {6, {false, true, false, true, false, true}, 5},
    };
    for (const auto& s : steps) {
        RecorderWindow::Notices().clear();
        Click(layout, s.click);
        for (UINT id = 1; id <= 6; ++id)
            EXPECT_EQ(Checked(layout, id), s.checked[id - 1])
                << "after a click on " << s.click << ", radio " << id;
        const auto repaints = RecorderWindow::WithCode(velnotify::NotifyInvalidateRect);
        if (s.repainted == 0) {
            EXPECT_TRUE(repaints.empty()) << "after a click on " << s.click;
            continue;
        }
        ASSERT_EQ(repaints.size(), 1u) << "after a click on " << s.click;
        CVelWindow* cleared = layout.Layout().FindItem(s.repainted);
        EXPECT_EQ(repaints[0].itemId, cleared->m_handle);
        EXPECT_EQ(repaints[0].idFrom, s.repainted);
        EXPECT_EQ(repaints[0].wParam, s.repainted);
        EXPECT_EQ(repaints[0].hwndFrom, nullptr);
        EXPECT_TRUE(ctltest::SameRect(repaints[0].rect, cleared->m_rect))
            << ctltest::Describe(repaints[0].rect);
    }
}

TEST_F(RadioBoxTest, MembershipLastsFromLoadToDestruction) {
    CVelWindow* first = nullptr;
    {
        TestLayout layout("<radio id='1' group='g2'/><radio id='2' group='g2'/>", 100, 40);
        first = layout.Layout().FindItem(1);
        EXPECT_EQ(VelWindowRegistry::Instance().GroupMembers("g2").size(), 2u);
        EXPECT_TRUE(InGroup("g2", first));
        // A radio that changes its group moves to the new one.
        first->SetAttribute("group", "g2moved", false);
        EXPECT_FALSE(InGroup("g2", first));
        EXPECT_TRUE(InGroup("g2moved", first));
        // A radio that was never loaded is in no group.
        CVelRadioBox loose;
        loose.SetAttribute("group", "g2", true);
        EXPECT_EQ(VelWindowRegistry::Instance().GroupMembers("g2").size(), 1u);
    }
    EXPECT_TRUE(VelWindowRegistry::Instance().GroupMembers("g2").empty());
    EXPECT_TRUE(VelWindowRegistry::Instance().GroupMembers("g2moved").empty());
    // A new radio of the same group is alone there: clicking it touches no destroyed radio.
    TestLayout layout("<radio id='3' group='g2'/>", 100, 40);
    Click(layout, 3);
    EXPECT_TRUE(Checked(layout, 3));
}

TEST_F(RadioBoxTest, ClassicRadioIsDrawnCentredForEachState) {
    struct Case {
        UINT state;
        UINT flags;
    } cases[] = {{0, 0},
                 {VelStateChecked, DFCS_CHECKED},
                 {VelStateHover | VelStateChecked, DFCS_HOT | DFCS_CHECKED},
                 {VelStatePushed, DFCS_PUSHED},
                 {VelStateDisabled, DFCS_INACTIVE}};
    for (const auto& c : cases) {
        TestLayout layout("<radio id='1' pos='4,3,-0,-0'/>", 60, 30);
        auto* radio = layout.Item<CVelRadioBox>(1);
        ASSERT_NE(radio, nullptr);
        radio->m_uState = c.state;
        radio->m_theme.UseVisualStyle(false);
        Canvas canvas(60, 30);
        layout.Paint(canvas);
        EXPECT_FALSE(radio->m_theme.m_hTheme) << "no theme opened while the visual style is off";
        // 12 x 12 at the left, (27 - 12) / 2 = 7 below the top.
        const RECT box = {4, 10, 16, 22};
        Canvas reference(60, 30);
        RECT r = box;
        ::DrawFrameControl(reference.Dc(), &r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_FLAT | c.flags);
        EXPECT_GT(ctltest::Differences(reference, Canvas(60, 30), box), 0) << "the frame draws something";
        EXPECT_EQ(ctltest::Differences(canvas, reference, ctltest::Rect(0, 0, 60, 30)), 0)
            << "state " << c.state;
    }
}

TEST_F(RadioBoxTest, ThemedRadioIsDrawnCentredForEachState) {
    std::string reason;
    const ThemeHandle theme = ctltest::OpenButtonTheme(reason);
    if (!theme) GTEST_SKIP() << reason;
    struct Case {
        UINT state;
        int themeState;
    } cases[] = {{0, 1},
                 {VelStateChecked, 5},
                 {VelStateHover | VelStateChecked, 6},
                 {VelStatePushed, 3},
                 {VelStateDisabled, 4},
                 {VelStateDisabled | VelStateChecked, 8}};
    // 12 x 12 at the left, 7 below the top, as without a visual style.
    const RECT box = {4, 10, 16, 22};
    const Canvas empty(60, 30);
    std::vector<std::unique_ptr<Canvas>> painted;
    for (const auto& c : cases) {
        TestLayout layout("<radio id='1' pos='4,3,-0,-0'/>", 60, 30);
        auto* radio = layout.Item<CVelRadioBox>(1);
        ASSERT_NE(radio, nullptr);
        radio->m_uState = c.state;
        painted.push_back(std::make_unique<Canvas>(60, 30));
        const Canvas& canvas = *painted.back();
        layout.Paint(*painted.back());
        EXPECT_TRUE(radio->m_theme.m_hTheme) << "the visual style is used by default";
        EXPECT_GT(ctltest::Differences(canvas, empty, box), 0) << "state " << c.state;
        // Part 2 is the radio button; the state numbers are those of "check".
        Canvas reference(60, 30);
        VelThemeApi::Instance().DrawThemeBackground(theme.get(), reference.Dc(), 2, c.themeState, &box,
                                                    nullptr);
        EXPECT_EQ(ctltest::Differences(canvas, reference, ctltest::Rect(0, 0, 60, 30)), 0)
            << "state " << c.state;
    }
    ASSERT_EQ(painted.size(), 6u);
    EXPECT_GT(ctltest::Differences(*painted[0], *painted[1], box), 0) << "checked looks unlike unchecked";
    EXPECT_GT(ctltest::Differences(*painted[4], *painted[5], box), 0) << "the same when disabled";
}

TEST_F(RadioBoxTest, SizeIsTheTextPlusTheButton) {
    struct Case {
        const char* font;
        const wchar_t* text;
    } cases[] = {{"0000", L"Choice"}, {"FA00", L"Hi"}};
    for (const auto& c : cases) {
        char text[64];
        ::WideCharToMultiByte(CP_UTF8, 0, c.text, -1, text, sizeof text, nullptr, nullptr);
        TestLayout layout(std::string("<radio id='1' pos='0,0' font='") + c.font + "'>" + text + "</radio>",
                          200, 60);
        auto* radio = layout.Item<CVelRadioBox>(1);
        ASSERT_NE(radio, nullptr);
        const SIZE measured =
            ctltest::MeasureLine(static_cast<WORD>(std::strtoul(c.font, nullptr, 16)), c.text);
        EXPECT_EQ(radio->m_rect.right - radio->m_rect.left, measured.cx + 14) << c.font;
        EXPECT_EQ(radio->m_rect.bottom - radio->m_rect.top, std::max<LONG>(measured.cy, 12)) << c.font;
    }
}

} // namespace
