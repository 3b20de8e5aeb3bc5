// "realwnd": the container's child window with the element's id follows the element's rectangle
// (reported with NotifyRealWndResized), its visibility, and is hidden but kept on destruction.
#include "skinui/controls/vel_real_wnd.h"

#include <gtest/gtest.h>

#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::RecorderWindow;
using ctltest::TestLayout;

// Each test gets its own container with one child window of id 42. The layouts are locals of the
// test bodies, so the elements are gone before the container is torn down.
class RealWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // For a child window the menu parameter carries the control id, and 42 is the id the
        // markup names. The 5 by 5 size at (0, 0) matches no placement in these tests, so a move
        // shows up in the rectangle.
        child = ::CreateWindowExW(0, L"STATIC", L"real", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, container.Hwnd(),
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(42)), nullptr, nullptr);
        ASSERT_NE(child, nullptr);
    }
    // Where the child window is, in the container's client coordinates.
    RECT ChildRect() const {
        RECT r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, container.Hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Reads the window's own style bit. IsWindowVisible would also depend on whether the container
    // is shown.
    bool ChildShown() const { return (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0; }

    RecorderWindow container;
    HWND child = nullptr;
};

TEST_F(RealWndTest, RealWindowFollowsThePlacementAndIsReported) {
    TestLayout layout("<realwnd id='42' pos='10,20,-10,-30'/>", 200, 100, container.Hwnd());
    auto* element = layout.Item<CVelRealWnd>(42);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->RealWindow(), child);
    // The cases share one element and build on each other. Negative right and bottom values count
    // from the far edge: at 200x100, '10,20,-10,-30' ends at 200 - 10 = 190 and 100 - 30 = 70; at
    // 120x80 it ends at 110 and 50.
    struct Case {
        int width, height;
        RECT expected;
        bool reported;                                 // a placement that changes nothing is not reported
    } cases[] = {{200, 100, {10, 20, 190, 70}, false}, // already placed by the layout
                 {300, 150, {10, 20, 290, 120}, true},
                 {300, 150, {10, 20, 290, 120}, false},
                 {120, 80, {10, 20, 110, 50}, true}};
    for (const auto& c : cases) {
        RecorderWindow::Notices().clear();
        layout.Layout().RepositionItems(ctltest::Rect(0, 0, c.width, c.height));
        EXPECT_TRUE(ctltest::SameRect(element->m_rect, c.expected)) << ctltest::Describe(element->m_rect);
        EXPECT_TRUE(ctltest::SameRect(ChildRect(), c.expected)) << ctltest::Describe(ChildRect());
        const auto reports = RecorderWindow::WithCode(velnotify::NotifyRealWndResized);
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << c.width << "x" << c.height;
        if (!c.reported) continue;
        EXPECT_EQ(reports[0].itemId, 42u);
        EXPECT_EQ(reports[0].hwndFrom, container.Hwnd());
        EXPECT_EQ(reports[0].idFrom, static_cast<UINT_PTR>(::GetDlgCtrlID(container.Hwnd())));
        EXPECT_EQ(reports[0].wParam, reports[0].idFrom);
        EXPECT_TRUE(ctltest::SameRect(reports[0].rect, c.expected)) << ctltest::Describe(reports[0].rect);
    }
}

TEST_F(RealWndTest, ShowAndHideFollowTheElementAndItsAncestors) {
    TestLayout layout("<dlg id='5' pos='0,0,-0,-0'><realwnd id='42' pos='5,5,50,30'/></dlg>", 200, 100,
                      container.Hwnd());
    auto* element = layout.Item<CVelRealWnd>(42);
    CVelWindow* parent = layout.Layout().FindItem(5);
    ASSERT_NE(element, nullptr);
    // Hidden state carries over from step to step. In the fourth the element's own flag is cleared
    // under a hidden parent, yet the window stays hidden from the third; the last step shows it
    // once the parent is visible.
    struct Step {
        bool parentHidden;
        WPARAM show;
        bool elementHidden, windowShown;
    } steps[] = {
        {false, 0, true, false}, {false, 1, false, true},
        {false, 0, true, false}, {true, 1, false, false}, // a hidden ancestor keeps the window as it is
        {true, 0, true, false},  {false, 1, false, true},
    };
    for (const auto& s : steps) {
        if (s.parentHidden)
            parent->m_uState |= VelStateHidden;
        else
            parent->m_uState &= ~VelStateHidden;
        // The parent's flag is written directly, with no message, so the window is updated by this
        // WM_SHOWWINDOW.
        element->SendElementMessage(WM_SHOWWINDOW, s.show, 0);
        EXPECT_EQ((element->m_uState & VelStateHidden) != 0, s.elementHidden);
        EXPECT_EQ(ChildShown(), s.windowShown) << "show " << s.show << " parent hidden " << s.parentHidden;
    }
    // Never painted over: the real window paints itself, and state changes need no repaint.
    EXPECT_FALSE(element->NeedRedrawWhenStateChange());
}

TEST_F(RealWndTest, DestructionHidesButKeepsTheWindow) {
    {
        TestLayout layout("<realwnd id='42' pos='5,5,50,30'/>", 200, 100, container.Hwnd());
        EXPECT_TRUE(ChildShown());
    }
    // The element did not create the window, so its end must leave the handle valid.
    EXPECT_TRUE(::IsWindow(child));
    EXPECT_FALSE(ChildShown());
}

TEST_F(RealWndTest, IdWithoutAWindowDoesNothingVisible) {
    // One element names an id no child has, the other has no id; neither may touch window 42,
    // which still has its starting place and visibility at the end.
    TestLayout layout("<realwnd id='43' pos='5,5,50,30'/><realwnd pos='5,5,60,30'/>", 200, 100,
                      container.Hwnd());
    auto* element = layout.Item<CVelRealWnd>(43);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->RealWindow(), nullptr);
    element->SendElementMessage(WM_SHOWWINDOW, 0, 0);
    element->SendElementMessage(WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(ChildShown());
    EXPECT_TRUE(ctltest::SameRect(ChildRect(), ctltest::Rect(0, 0, 5, 5)));
}

} // namespace
