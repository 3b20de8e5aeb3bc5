// "icon": a system icon drawn at the element's size, the size rule, a missing icon, and a new
// "src" loaded on the next paint.
#include "skinui/controls/vel_icon_wnd.h"

#include <gtest/gtest.h>

#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::TestLayout;

const COLORREF kWhite = RGB(255, 255, 255);

class IconWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ctltest::ResourceFolder folder(L"ctlicon");
        folder.Activate("", "");
    }
};

// Pixels of the canvas that are not the white background.
int Drawn(const Canvas& canvas, const RECT& area) {
    return (area.right - area.left) * (area.bottom - area.top) - ctltest::CountColor(canvas, area, kWhite);
}

TEST_F(IconWndTest, SystemIconIsDrawnAtItsSize) {
    struct Case {
        const char* attributes;
        LONG size;
        bool drawn;
    } cases[] = {
        {"oem='1' src='32512'", 16, true}, // the system application icon
        {"oem='1' src='32512' size='32'", 32, true},
        {"oem='1' src='32516' size='24'", 24, true}, // another system icon
        {"src='32512'", 16, false},                  // not a resource of this program
        {"oem='1'", 16, false},                      // no icon named
        {"oem='1' src='32512' size='0'", 0, false},  // nothing to draw into
    };
    for (const auto& c : cases) {
        TestLayout layout(std::string("<icon id='1' pos='4,4' ") + c.attributes + "/>", 60, 60);
        auto* icon = layout.Item<CVelIconWnd>(1);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(ctltest::SameRect(icon->m_rect, ctltest::Rect(4, 4, 4 + c.size, 4 + c.size)))
            << c.attributes << ": " << ctltest::Describe(icon->m_rect);
        Canvas canvas(60, 60);
        layout.Paint(canvas);
        const RECT inside = {4, 4, 4 + c.size, 4 + c.size};
        if (c.drawn) {
            // Most of a system icon is not plain white.
            EXPECT_GT(Drawn(canvas, inside), c.size * c.size / 8) << c.attributes;
            // Drawn over the element's rect, stretched to it: something in its last rows and columns.
            EXPECT_GT(Drawn(canvas, ctltest::Rect(4, 4 + c.size * 3 / 4, 4 + c.size, 4 + c.size)), 0)
                << c.attributes;
            EXPECT_GT(Drawn(canvas, ctltest::Rect(4 + c.size * 3 / 4, 4, 4 + c.size, 4 + c.size)), 0)
                << c.attributes;
        }
        EXPECT_EQ(Drawn(canvas, ctltest::Rect(0, 0, 60, 60)) - Drawn(canvas, inside), 0) << c.attributes;
        if (!c.drawn) {
            EXPECT_EQ(Drawn(canvas, ctltest::Rect(0, 0, 60, 60)), 0) << c.attributes;
        }
    }
}

TEST_F(IconWndTest, ChangedSourceIsLoadedOnTheNextPaint) {
    TestLayout layout("<icon id='1' pos='0,0' oem='1' src='32512' size='32'/>", 40, 40);
    auto* icon = layout.Item<CVelIconWnd>(1);
    ASSERT_NE(icon, nullptr);
    Canvas before(40, 40), after(40, 40);
    layout.Paint(before);
    EXPECT_EQ(icon->m_nLoadedSrc, 32512);
    EXPECT_EQ(icon->SetAttribute("src", "32513", false), S_FALSE); // the error icon
    EXPECT_EQ(icon->m_nLoadedSrc, 32512);
    layout.Paint(after);
    EXPECT_EQ(icon->m_nLoadedSrc, 32513);
    EXPECT_NE(icon->m_hIcon, nullptr);
    EXPECT_GT(ctltest::Differences(before, after, ctltest::Rect(0, 0, 32, 32)), 0);
}

} // namespace
