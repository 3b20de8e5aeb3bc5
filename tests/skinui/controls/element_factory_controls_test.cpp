// The controls as the layout document creates them: one of each element through the factory, the
// class each one gets, which ones repaint on hover and press, and the plain text controls' look.
#include <gtest/gtest.h>

#include "skinui/controls/vel_button.h"
#include "skinui/controls/vel_check_box.h"
#include "skinui/controls/vel_dialog_button.h"
#include "skinui/controls/vel_icon_wnd.h"
#include "skinui/controls/vel_image_btn_wnd.h"
#include "skinui/controls/vel_image_wnd.h"
#include "skinui/controls/vel_line.h"
#include "skinui/controls/vel_link.h"
#include "skinui/controls/vel_memory_image.h"
#include "skinui/controls/vel_progress.h"
#include "skinui/controls/vel_radio_box.h"
#include "skinui/controls/vel_real_wnd.h"
#include "skinui/controls/vel_static.h"
#include "skinui/layout/vel_element_factory.h"
#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::TestLayout;

// The suite setup runs once before the first test, so the tests share one set of skins and styles,
// and the class names in the tests below must match the ones registered here.
class ControlFactoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ctltest::ResourceFolder folder(L"ctlfactory");
        // Written before Activate, so the image is on disk by the time the skins that name it are
        // loaded. The colour doesn't matter here: the tests ask about state dependence, not
        // pixels.
        folder.Png(60, 4, 4, [](int, int) { return RGB(1, 2, 3); });
        // Both skins use the same 4x4 image. With subwidth 2 the strip splits into 4 / 2 = 2
        // pictures, so a style using it can look different on hover, while "still" has one picture
        // for every state.
        folder.Activate("<png name='still' src='60'/><png name='strip' src='60' subwidth='2'/>",
                        "<class name='plain' crtext='000000'/>"
                        "<class name='hovercolour' crhover='FF0000'/>"
                        "<class name='hoverback' crbghover='00FF00'/>"
                        "<class name='stillskin' skin='still'/>"
                        "<class name='stateskin' skin='strip'/>");
    }
};

// Every control name the factory knows, in the order of its table ("dlg" is the containers').
const char* const kControlNames[] = {"text",    "button",   "img",   "progress", "imgbtn",
                                     "realwnd", "hr",       "check", "icon",     "tabctrl",
                                     "radio",   "richtext", "link",  "memimage", "dlgbtn"};

TEST_F(ControlFactoryTest, EveryControlNameCreatesItsClass) {
    for (const char* name : kControlNames) {
        auto element = ElementFactory(name);
        ASSERT_NE(element, nullptr) << name;
        EXPECT_STREQ(element->GetObjectClass(), name);
        EXPECT_TRUE(element->IsClass(name)) << name;
        EXPECT_FALSE(element->IsClass("dlg")) << name;
        // Being a container is separate from being a "dlg": these two hold children, yet
        // IsClass("dlg") is false for them above.
        EXPECT_EQ(element->IsContainer(), std::string(name) == "dlgbtn" || std::string(name) == "tabctrl")
            << name;
    }
    // Near misses create nothing; a page ("tab") exists only inside a tab control.
    for (const char* name : {"Text", "RichText", "TabCtrl", "tab", "static", ""})
        EXPECT_EQ(ElementFactory(name), nullptr) << name;
}

TEST_F(ControlFactoryTest, LayoutBuildsEachControlWithItsId) {
    std::string body;
    UINT id = 1;
    // Ids run from 1 in table order, "text" being 1 and "dlgbtn" 15. The check below restarts the
    // counter and walks the same table, so both loops must keep the same order.
    for (const char* name : kControlNames)
        body += "<" + std::string(name) + " id='" + std::to_string(id++) + "'/>";
    TestLayout layout(body, 200, 100);
    id = 1;
    for (const char* name : kControlNames) {
        CVelWindow* element = layout.Layout().FindItem(id++);
        ASSERT_NE(element, nullptr) << name;
        EXPECT_STREQ(element->GetObjectClass(), name);
    }
    // FindItem alone wouldn't notice an extra element or one nested in its neighbour; the count
    // shows that the body has exactly one direct child per name.
    EXPECT_EQ(layout.Layout().Body().Children().size(), std::size(kControlNames));
}

TEST_F(ControlFactoryTest, RepaintOnStateChangeFollowsTheControlOrItsStyle) {
    // always: repaints whatever its style; never: never repaints; else it depends on the style.
    enum Rule { Always, Never, ByStyle };
    // Every name of kControlNames needs a row here; a control added to that table isn't covered by
    // this test until it gets one.
    struct Case {
        const char* name;
        Rule rule;
    } cases[] = {{"text", ByStyle},   {"link", ByStyle},     {"button", Always},   {"img", ByStyle},
                 {"imgbtn", Always},  {"progress", ByStyle}, {"realwnd", Never},   {"hr", ByStyle},
                 {"check", Always},   {"radio", Always},     {"icon", ByStyle},    {"memimage", ByStyle},
                 {"dlgbtn", ByStyle}, {"tabctrl", ByStyle},  {"richtext", ByStyle}};
    // The last entry names a class the style document doesn't define, which must count as a style
    // without any hover change.
    struct StyleCase {
        const char* className;
        bool changes; // whether the style alone makes hover visible
    } styles[] = {{"plain", false},     {"hovercolour", true}, {"hoverback", true},
                  {"stillskin", false}, {"stateskin", true},   {"nosuchclass", false}};
    for (const auto& c : cases) {
        for (const auto& s : styles) {
            // A fresh layout for each pair, so the answer comes from the control and its style
            // alone and not from an earlier case.
            TestLayout layout("<" + std::string(c.name) + " id='1' class='" + s.className + "'/>", 100, 50);
            CVelWindow* element = layout.Layout().FindItem(1);
            ASSERT_NE(element, nullptr) << c.name;
            // For example, "button" with "plain" expects true, "realwnd" with "stateskin" expects
            // false, and "text" gives true with "hoverback" but false with "stillskin".
            const bool expected = c.rule == Always ? true : c.rule == Never ? false : s.changes;
            EXPECT_EQ(element->NeedRedrawWhenStateChange(), expected) << c.name << " with " << s.className;
        }
    }
}

TEST_F(ControlFactoryTest, TextLinkAndButtonPaintBackgroundAndText) {
    // The three channels of each colour differ, so a red and blue mix-up in parsing or painting
    // would fail the test.
    struct Case {
        const char* name;
        COLORREF back;
    } cases[] = {
        {"text", RGB(0x20, 0x40, 0x60)}, {"link", RGB(0x60, 0x20, 0x40)}, {"button", RGB(0x40, 0x60, 0x20)}};
    for (const auto& c : cases) {
        char back[8];
        // The attribute is written red first, while a COLORREF keeps red in its lowest byte, so
        // the channels are printed one by one: "text" gives "204060". Six digits and the
        // terminator fit the 8 bytes.
        std::snprintf(back, sizeof back, "%02X%02X%02X", GetRValue(c.back), GetGValue(c.back),
                      GetBValue(c.back));
        TestLayout layout("<" + std::string(c.name) + " id='1' pos='10,10,90,40' crbg='" + back +
                              "' crtext='FFFF00'>HIHI</" + c.name + ">",
                          100, 50);
        Canvas canvas(100, 50);
        layout.Paint(canvas);
        // Background over the rect only; the text (smoothed at its edges) over it, in the text colour.
        const RECT rect = {10, 10, 90, 40};
        EXPECT_TRUE(canvas.AllOf(ctltest::Rect(0, 0, 100, 10), RGB(255, 255, 255))) << c.name;
        EXPECT_TRUE(canvas.AllOf(ctltest::Rect(0, 40, 100, 50), RGB(255, 255, 255))) << c.name;
        // Two points just inside opposite corners, away from the text. Right and bottom are
        // exclusive, so the last pixel of the rect would be 89,39.
        EXPECT_EQ(canvas.At(11, 11), c.back) << c.name;
        EXPECT_EQ(canvas.At(88, 38), c.back) << c.name;
        const int area = (rect.right - rect.left) * (rect.bottom - rect.top);
        // The rect has 80 * 30 = 2400 pixels; those not in the background colour are the text,
        // including its blended edge pixels.
        EXPECT_GT(area - ctltest::CountColor(canvas, rect, c.back), 20) << c.name;
        // Blended edges alone wouldn't prove the text colour, so at least one pixel must have it
        // unmixed.
        EXPECT_GT(ctltest::CountColor(canvas, rect, RGB(255, 255, 0)), 0) << c.name;
        EXPECT_STREQ(layout.Layout().FindItem(1)->GetObjectClass(), c.name);
    }
}

} // namespace
