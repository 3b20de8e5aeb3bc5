// "dlgbtn": a container that paints its children but answers every hit itself, so hover, press and
// click are its own; its style's state skin gives it the button look.
#include "skinui/controls/vel_dialog_button.h"

#include <gtest/gtest.h>

#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::TestLayout;

// Indexed by the picture number in the strip: the paint test expects 0 for the normal state, 1 for
// hover and 2 for pushed.
const COLORREF kLooks[4] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(120, 120, 120)};
const COLORREF kChildImage = RGB(250, 220, 40);
const COLORREF kRed = RGB(255, 0, 0);

class DialogButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ctltest::ResourceFolder folder(L"ctldlgbtn");
        // Dividing x by 10 gives four bands of 10 pixels, the same width as the skin's subwidth,
        // so each state's picture is one plain colour.
        folder.Png(90, 40, 8, [](int x, int) { return kLooks[x / 10]; });
        folder.Png(91, 12, 12, [](int, int) { return kChildImage; });
        folder.Activate("<png name='looks' src='90' subwidth='10'/><png name='square' src='91'/>",
                        "<class name='btnlook' skin='looks'/>");
    }
};

// Positions count from the container's corner: in a button at 10,10 the 12x12 image covers 30,20
// to 42,32.
const char* const kChildren = "<img id='2' pos='20,10' skin='square'/>"
                              "<text id='3' pos='50,10' crtext='FF0000'>Go</text>";

// The plain "dlg" is the control case: it shows that the same points really lie over the children,
// so the "dlgbtn" result can't come from a badly placed probe.
TEST_F(DialogButtonTest, HitsOnChildrenBelongToTheButton) {
    struct Case {
        const char* container;
        bool childrenTakeTheMouse;
    } cases[] = {{"dlg", true}, {"dlgbtn", false}};
    for (const auto& c : cases) {
        // The attribute asks for children that take the mouse; "dlgbtn" must ignore it.
        TestLayout layout(std::string("<") + c.container + " id='1' pos='10,10,110,50' onlydrawchild='0'>" +
                              kChildren + "</" + c.container + ">",
                          200, 100);
        CVelWindow* button = layout.Layout().FindItem(1);
        CVelWindow* image = layout.Layout().FindItem(2);
        CVelWindow* text = layout.Layout().FindItem(3);
        ASSERT_TRUE(button && image && text) << c.container;
        struct Probe {
            POINT point;
            // The text's point is taken from its laid-out rect, since its size depends on the
            // font. The last point lies in the container but clear of both children.
            CVelWindow* child; // what a plain dialog answers
        } probes[] = {
            {{35, 25}, image}, {{text->m_rect.left + 1, text->m_rect.top + 1}, text}, {{100, 45}, button}};
        for (const auto& p : probes) {
            const ElementHandle expected = c.childrenTakeTheMouse ? p.child->m_handle : button->m_handle;
            EXPECT_EQ(layout.Layout().HitTest(p.point), expected)
                << c.container << " at " << p.point.x << "," << p.point.y;
        }
        // Outside the button: the body.
        EXPECT_EQ(layout.Layout().HitTest(POINT{150, 80}), layout.Layout().Body().m_handle);
    }
}

TEST_F(DialogButtonTest, OnlyDrawChildIsAlwaysSet) {
    // Absent, off and on must all end in the same value, so a layout document can't switch the
    // behaviour off.
    for (const char* attribute : {"", " onlydrawchild='0'", " onlydrawchild='1'"}) {
        TestLayout layout(std::string("<dlgbtn id='1'") + attribute + "/>", 100, 40);
        auto* button = layout.Item<CVelDialogButton>(1);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->m_nOnlyDrawChild, 1) << attribute;
        EXPECT_TRUE(button->IsContainer());
    }
}

TEST_F(DialogButtonTest, PaintsItsStateLookAndItsChildren) {
    struct Case {
        UINT state;
        int look;
    } cases[] = {{0, 0}, {VelStateHover, 1}, {VelStatePushed, 2}};
    for (const auto& c : cases) {
        TestLayout layout(std::string("<dlgbtn id='1' pos='10,10,110,50' class='btnlook'>") + kChildren +
                              "</dlgbtn>",
                          200, 100);
        // The state is set directly instead of through mouse messages, so only painting is tested.
        // It must come before Paint, which picks the picture from it.
        layout.Layout().FindItem(1)->m_uState = c.state;
        Canvas canvas(200, 100);
        layout.Paint(canvas);
        // Two pixels in from the button's corner and clear of the children, so the skin itself
        // shows here; hover, for example, gives RGB(30, 200, 30).
        EXPECT_EQ(canvas.At(12, 12), kLooks[c.look]) << "state " << c.state;
        EXPECT_EQ(canvas.At(35, 25), kChildImage) << "state " << c.state;
        const RECT& text = layout.Layout().FindItem(3)->m_rect;
        // Only unmixed red is counted, as smoothed edges blend with the look behind them, so the
        // limit is low.
        EXPECT_GT(ctltest::CountColor(canvas, text, kRed), 3) << "state " << c.state;
    }
}

} // namespace
