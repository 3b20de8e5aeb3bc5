// The keyboard's order through a layout: focusable roles and rich-text links in document order,
// real input windows placed by reading order, hidden and disabled stops kept but not usable, the
// pictures of a "dlgbtn" and the pages that are not shown left out, and Tab wrapping both ways.
#include "skinui/host/focus_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/skinui/host/host_test_util.h"

namespace {

using hosttest::Canvas;
using hosttest::OwnerWindow;

// Header: image button 1, a text, link 3 (hidden). Body: check 4, a group with radio 5 and a
// disabled button 6, a rich text with two links, a tab control 8 whose second page is shown, a
// "dlgbtn" 10 with a button inside. Footer: link 11.
const char kDocument[] =
    "<layer><header height='20'>"
    "<imgbtn id='1' pos='10,2' skin='looks'/><text pos='30,2,60,18'>t</text>"
    "<link id='3' pos='70,2,100,18' show='0'>hidden</link>"
    "</header><body>"
    "<check id='4' pos='10,10,60,25'>c</check>"
    "<dlg pos='0,30,-0,50'><radio id='5' pos='10,0,60,15'>r</radio><button id='6' "
    "pos='70,0,100,15'>b</button></dlg>"
    "<richtext id='7' pos='10,55,190,75'>x <a id='71'>one</a> y <a id='72'>two</a></richtext>"
    "<tabctrl id='8' pos='10,80,190,140' cursel='1' tabwidth='30' tabheight='12'>"
    "<tab title='A'><link id='81' pos='2,2,40,14'>a</link></tab>"
    "<tab title='B'><link id='82' pos='2,2,40,14'>b</link></tab></tabctrl>"
    "<dlgbtn id='10' pos='10,145,60,160'><button id='101' pos='0,0,20,10'>in</button></dlgbtn>"
    "</body><footer height='20'><link id='11' pos='10,2,40,18'>f</link></footer></layer>";

class FocusOrderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hosttest::PrepareResources(); }

    void SetUp() override {
        ASSERT_TRUE(view.ParseLayout(kDocument));
        hwnd = view.CreateView(owner.Hwnd());
        ASSERT_NE(hwnd, nullptr);
        ::MoveWindow(hwnd, 0, 0, 200, 220, FALSE);
        ::ShowWindow(owner.Hwnd(), SW_SHOWNOACTIVATE); // real windows are usable only when shown
        ASSERT_TRUE(view.EnableItem(6, false));
        // The rich text lays its links out when it is painted.
        Canvas canvas(200, 220, RGB(1, 2, 3));
        hosttest::Print(hwnd, canvas);
    }

    // Each stop as "id" (an element), "id/n" (a rich text's link) or "edit", with "-" for the
    // stops that are not usable.
    std::vector<std::string> Names(const std::vector<FocusStop>& stops) {
        std::vector<std::string> names;
        for (const FocusStop& stop : stops) {
            std::string name = "edit";
            if (!stop.window) {
                CVelWindow* element = nullptr;
                for (UINT id : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 81u, 82u, 101u})
                    if (view.FindItem(id) && view.FindItem(id)->m_handle == stop.element)
                        element = view.FindItem(id);
                name = element ? std::to_string(element->m_uId) : "?";
                if (stop.link >= 0) name += "/" + std::to_string(stop.link);
            }
            names.push_back(stop.usable ? name : "-" + name);
        }
        return names;
    }

    OwnerWindow owner;
    CVelDialogView view;
    HWND hwnd = nullptr;
};

TEST_F(FocusOrderTest, DocumentOrderWithHiddenAndDisabledStopsKeptButNotUsable) {
    const std::vector<std::string> expected = {"1",   "-3", "4",   "5",  "-6", "7/0",
                                               "7/1", "8",  "-81", "82", "10", "11"};
    EXPECT_EQ(Names(CollectFocusStops(view, hwnd)), expected);
}

TEST_F(FocusOrderTest, RealInputWindowsTakeTheirPlaceInReadingOrder) {
    struct Case {
        const char* what;
        RECT rect; // in the view
        int index; // where the edit box lands
    } cases[] = {
        {"on the check box's row, right of it", {65, 28, 120, 44}, 3},      // before the radio's row
        {"left of the radio on its row", {0, 50, 9, 62}, 3},                // before the radio
        {"right of the footer link, on its row", {100, 205, 150, 219}, 12}, // last
        {"above everything", {0, 0, 5, 1}, 0},                              // first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, c.rect.left, c.rect.top,
                                      c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, hwnd, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(edit, nullptr);
        // A real window that takes no input (a progress bar, a picture) is not a stop.
        HWND picture = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd,
                                         nullptr, ::GetModuleHandleW(nullptr), nullptr);
        const std::vector<FocusStop> stops = CollectFocusStops(view, hwnd);
        ASSERT_EQ(stops.size(), 13u);
        EXPECT_EQ(Names(stops)[static_cast<size_t>(c.index)], "edit");
        EXPECT_EQ(stops[static_cast<size_t>(c.index)].window, edit);
        ::ShowWindow(edit, SW_HIDE);
        EXPECT_EQ(Names(CollectFocusStops(view, hwnd))[static_cast<size_t>(c.index)], "-edit");
        ::DestroyWindow(picture);
        ::DestroyWindow(edit);
    }
}

TEST_F(FocusOrderTest, TabGoesToTheNextUsableStopAndWrapsBothWays) {
    const std::vector<FocusStop> stops = CollectFocusStops(view, hwnd);
    const std::vector<std::string> names = Names(stops);
    auto next = [&](int from, bool forward) {
        const int at = NextFocusStop(stops, from, forward);
        return at < 0 ? std::string("none") : names[static_cast<size_t>(at)];
    };
    EXPECT_EQ(next(-1, true), "1");   // nothing focused yet: the first
    EXPECT_EQ(next(-1, false), "11"); // and Shift+Tab the last
    EXPECT_EQ(next(0, true), "4");    // past the hidden link
    EXPECT_EQ(next(3, true), "7/0");  // past the disabled button
    EXPECT_EQ(next(11, true), "1");   // wraps
    EXPECT_EQ(next(0, false), "11");  // wraps back
    EXPECT_EQ(next(1, true), "4");    // from a stop that was hidden meanwhile: on from its place
    EXPECT_EQ(next(8, false), "8");   // the tab control before its hidden page's link

    std::vector<FocusStop> none = stops;
    for (FocusStop& stop : none)
        stop.usable = false;
    EXPECT_EQ(NextFocusStop(none, 2, true), -1);
    EXPECT_EQ(NextFocusStop({}, -1, true), -1);
    EXPECT_EQ(FindFocusStop(stops, stops[5]), 5);
    EXPECT_EQ(FindFocusStop(stops, FocusStop()), -1);
}

} // namespace
