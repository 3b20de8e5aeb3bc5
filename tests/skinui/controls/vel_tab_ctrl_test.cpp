// "tabctrl" and its "tab" pages: which page is current after loading, the attributes, where tabs
// and pages sit (top and left strips), what the strip paints (tab looks by state, icons by index,
// splitters, frame, titles), switching by click with the owner's refusal, hit testing that reaches
// only the current page, the command-id search order, and through a real view: the owner's
// notifications, the item operations inside pages and the pages' real windows.
#include "skinui/controls/vel_tab_ctrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "skinui/host/vel_dialog_view.h"
#include "tests/skinui/controls/control_test_util.h"
#include "tests/skinui/host/host_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::Describe;
using ctltest::RecorderWindow;
using ctltest::Rect;
using ctltest::SameRect;
using ctltest::TestLayout;
namespace vn = velnotify;

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kTabLooks[3] = {RGB(180, 180, 255), RGB(255, 200, 0),
                               RGB(0, 120, 0)}; // normal, hover, current
const COLORREF kIcons[4] = {RGB(120, 60, 0), RGB(0, 0, 128), RGB(255, 0, 255), RGB(0, 255, 255)};
const COLORREF kSplitter = RGB(90, 60, 30);
const COLORREF kFrame = RGB(230, 230, 120);
const COLORREF kPage0 = RGB(224, 255, 224);
const COLORREF kChild0 = RGB(255, 128, 0);
const COLORREF kChild2 = RGB(0, 128, 255);
const COLORREF kCurrentTitle = RGB(255, 0, 0); // the style's crhover
const COLORREF kTitle = RGB(0, 0, 255);        // "tabtext"

void PrepareResources() {
    static bool done = false;
    if (done) return;
    done = true;
    hosttest::PrepareResources();
    static ctltest::ResourceFolder folder(L"ctltabs");
    folder.Png(90, 120, 20, [](int x, int) { return kTabLooks[x / 40]; });
    folder.Png(91, 24, 6, [](int x, int) { return kIcons[x / 6]; });
    folder.Png(92, 4, 10, [](int, int) { return kSplitter; });
    folder.Activate("<png name='tabs' src='90' subwidth='40'/><png name='icons' src='91' subwidth='6'/>"
                    "<png name='split' src='92'/><gradation name='frame' from='E6E678' to='E6E678'/>",
                    "<class name='tc' margin='3' crhover='FF0000'/>");
}

const char kStrip[] = "tabskin='tabs' tabwidth='40' tabheight='20'";

// Four tabs, the second not offered; pages 0 and 2 hold a coloured text at their top-left corner
// and a real window's place beside it.
std::string Tabs(const std::string& attributes, const char* hides = "0100",
                 const std::string& strip = kStrip) {
    auto hide = [&](int i) { return std::string(" hide='") + hides[i] + "'"; };
    return "<tabctrl id='50' pos='10,10,330,210' class='tc' " + strip +
           " tabspacing='10' tabpos='5' framepos='4' frameskin='frame' iconskin='icons' icon-x='2' "
           "icon-y='7' "
           "splitterskin='split' tabtext='0000FF' " +
           attributes + ">" + "<tab id='60' title='One' crbg='E0FFE0'" + hide(0) +
           "><text id='61' pos='0,0,50,20' crbg='FF8000'/><realwnd id='65' pos='60,0,90,20'/></tab>"
           "<tab id='70' title='Two'" +
           hide(1) + "><text id='71' pos='0,0,50,20' crbg='808080'/></tab><tab id='80' title='Three'" +
           hide(2) +
           "><text id='81' pos='0,0,50,20' crbg='0080FF'/><realwnd id='85' pos='60,0,90,20'/></tab>"
           "<tab id='90' title='Four'" +
           hide(3) + "/></tabctrl>";
}

class TabCtrlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrepareResources(); }
};

TEST_F(TabCtrlTest, LoadMakesOnePageCurrentAndShowsOnlyThatOne) {
    struct Case {
        const char* attributes;
        const char* hides;
        int curSel;
    } cases[] = {
        {"", "0000", 0},
        {"cursel='2'", "0000", 2},
        {"cursel='1'", "0100", 0}, // names a hidden tab: the first offered one
        {"", "1000", 1},           // the first tab hidden: the first offered one
        {"cursel='2'", "1010", 1},
        {"cursel='3'", "0001", 0},
        {"cursel='9'", "0000", 0}, // no such tab
        {"cursel='-1'", "1000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " hides " + c.hides);
        TestLayout layout(Tabs(c.attributes, c.hides), 400, 300);
        auto* tabs = layout.Item<CVelTabCtrl>(50);
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->TabCount(), 4);
        EXPECT_EQ(tabs->m_nCurSel, c.curSel);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ((tabs->Page(i)->m_uState & VelStateHidden) == 0, i == c.curSel) << i;
            EXPECT_EQ(tabs->Page(i)->m_nHide, c.hides[i] - '0') << i;
        }
    }
    // Only "tab" children become pages; a "tab" anywhere else creates nothing.
    TestLayout other(
        "<tabctrl id='50' pos='0,0,100,100'><text id='98'/><tab id='60' title='A'/><dlg/></tabctrl>"
        "<tab id='99'/>",
        200, 200);
    auto* tabs = other.Item<CVelTabCtrl>(50);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->TabCount(), 1);
    EXPECT_EQ(tabs->Page(0)->m_strTitle, L"A");
    EXPECT_STREQ(tabs->Page(0)->GetObjectClass(), "tab");
    EXPECT_EQ(other.Layout().FindItem(98), nullptr);
    EXPECT_EQ(other.Layout().FindItem(99), nullptr);
}

TEST_F(TabCtrlTest, AttributesAndTheirResults) {
    CVelTabCtrl tabs;
    struct Case {
        const char* name;
        const char* value;
        HRESULT result;
    } cases[] = {
        {"tabskin", "a", S_OK},      {"frameskin", "b", S_OK},        {"iconskin", "c", S_OK},
        {"splitterskin", "d", S_OK}, {"tabalign", "left", S_OK},      {"tabalign", "right", E_FAIL},
        {"cursel", "2", S_FALSE},    {"tabspacing", "3", S_FALSE},    {"tabpos", "4", S_FALSE},
        {"framepos", "5", S_FALSE},  {"tabwidth", "6", S_FALSE},      {"tabheight", "7", S_FALSE},
        {"icon-x", "8", S_FALSE},    {"icon-y", "9", S_FALSE},        {"text-x", "10", S_FALSE},
        {"text-y", "11", S_FALSE},   {"tabtext", "123456", S_FALSE},  {"Selfont", "4", S_FALSE},
        {"selfont", "4", E_FAIL},    {"onlydrawchild", "1", S_FALSE}, {"id", "50", S_FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabs.SetAttribute(c.name, c.value, true), c.result) << c.name << "=" << c.value;
    EXPECT_EQ(tabs.m_strTabSkin, "a");
    EXPECT_EQ(tabs.m_strFrameSkin, "b");
    EXPECT_EQ(tabs.m_strIconSkin, "c");
    EXPECT_EQ(tabs.m_strSplitterSkin, "d");
    EXPECT_EQ(tabs.m_nTabAlign, 1); // an unknown word keeps the old value
    EXPECT_EQ(tabs.m_nCurSel, 2);
    EXPECT_EQ(tabs.m_nTabSpacing, 3);
    EXPECT_EQ(tabs.m_nTabPos, 4);
    EXPECT_EQ(tabs.m_nFramePos, 5);
    EXPECT_EQ(tabs.m_nTabWidth, 6);
    EXPECT_EQ(tabs.m_nTabHeight, 7);
    EXPECT_EQ(tabs.m_nIconX, 8);
    EXPECT_EQ(tabs.m_nIconY, 9);
    EXPECT_EQ(tabs.m_nTextX, 10);
    EXPECT_EQ(tabs.m_nTextY, 11);
    EXPECT_EQ(tabs.m_crTabText, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(tabs.m_hSelFont, GetFont(4));

    CVelTab page;
    EXPECT_EQ(page.SetAttribute("title", "Général", true), S_FALSE);
    EXPECT_EQ(page.SetAttribute("hide", "1", true), S_FALSE);
    EXPECT_EQ(page.SetAttribute("pos", "0,0,-0,-0", true), S_FALSE); // everything a "dlg" takes
    EXPECT_EQ(page.m_strTitle, L"G\u00e9n\u00e9ral");
    EXPECT_EQ(page.m_nHide, 1);
}

TEST_F(TabCtrlTest, TabsStepByTheAttributesAndPagesFillWhatTheStripLeaves) {
    struct Case {
        const char* what;
        std::string attributes;
        std::string strip;
        std::vector<RECT> tabs; // of pages 0, 2 and 3
        RECT page;
    } cases[] = {
        {"top",
         "",
         kStrip,
         {Rect(15, 10, 55, 30), Rect(65, 10, 105, 30), Rect(115, 10, 155, 30)},
         Rect(13, 37, 327, 207)},
        {"left",
         "tabalign='left'",
         kStrip,
         {Rect(10, 15, 50, 35), Rect(10, 45, 50, 65), Rect(10, 75, 50, 95)},
         Rect(57, 13, 327, 207)},
        // Without "tabwidth" and "tabheight" the tabs have the skin's size, but the step takes the
        // attributes (0): tabs advance by the spacing alone and overlap.
        {"skin size",
         "",
         "tabskin='tabs'",
         {Rect(15, 10, 55, 30), Rect(25, 10, 65, 30), Rect(35, 10, 75, 30)},
         Rect(13, 37, 327, 207)},
        {"no skin, no sizes: empty tabs",
         "",
         "",
         {Rect(15, 10, 15, 10), Rect(25, 10, 25, 10), Rect(35, 10, 35, 10)},
         Rect(13, 17, 327, 207)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestLayout layout(Tabs(c.attributes, "0100", c.strip), 400, 300);
        auto* tabs = layout.Item<CVelTabCtrl>(50);
        ASSERT_NE(tabs, nullptr);
        const int pages[3] = {0, 2, 3};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(SameRect(tabs->TabRect(pages[i]), c.tabs[static_cast<size_t>(i)]))
                << pages[i] << ": " << Describe(tabs->TabRect(pages[i]));
        EXPECT_TRUE(SameRect(tabs->m_rcPage, c.page)) << Describe(tabs->m_rcPage);
        // Every page fills the page area, its children placed inside it.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(SameRect(tabs->Page(i)->m_rect, c.page))
                << i << ": " << Describe(tabs->Page(i)->m_rect);
        const RECT child = layout.Layout().FindItem(81)->m_rect;
        EXPECT_TRUE(SameRect(child, Rect(c.page.left, c.page.top, c.page.left + 50, c.page.top + 20)))
            << Describe(child);
    }
}

TEST_F(TabCtrlTest, TheStripPaintsEachTabByItsStateWithIconsSplittersAndTitles) {
    RecorderWindow container;
    TestLayout layout(Tabs(""), 400, 300, container.Hwnd());
    auto* tabs = layout.Item<CVelTabCtrl>(50);
    ASSERT_NE(tabs, nullptr);
    auto paint = [&](Canvas& canvas) { layout.Paint(canvas); };
    auto inTab = [&](const Canvas& canvas, int index, COLORREF color) {
        const RECT r = tabs->TabRect(index);
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF p = canvas.At(x, y);
                count += std::abs(GetRValue(p) - GetRValue(color)) < 60 &&
                         std::abs(GetGValue(p) - GetGValue(color)) < 60 &&
                         std::abs(GetBValue(p) - GetBValue(color)) < 60;
            }
        return count;
    };
    Canvas canvas(400, 300);
    paint(canvas);
    // The looks: current (page 0), normal (pages 2 and 3); the hidden tab 1 is not drawn.
    EXPECT_EQ(canvas.At(16, 11), kTabLooks[2]);
    EXPECT_EQ(canvas.At(66, 11), kTabLooks[0]);
    EXPECT_EQ(canvas.At(116, 11), kTabLooks[0]);
    // Icons by tab index, at (icon-x, icon-y) inside the tab.
    EXPECT_EQ(canvas.At(15 + 2, 10 + 7), kIcons[0]);
    EXPECT_EQ(canvas.At(65 + 2, 10 + 7), kIcons[2]);
    EXPECT_EQ(canvas.At(115 + 2, 10 + 7), kIcons[3]);
    // Splitters centred in the gaps after every offered tab but the last.
    EXPECT_EQ(canvas.At(58, 15), kSplitter);
    EXPECT_EQ(canvas.At(61, 24), kSplitter);
    EXPECT_EQ(canvas.At(57, 20), kWhite);
    EXPECT_EQ(canvas.At(108, 20), kSplitter);
    EXPECT_EQ(canvas.At(158, 20), kWhite);
    // The frame where the strip ends, the current page over it inside the margins.
    EXPECT_EQ(canvas.At(11, 35), kFrame);
    EXPECT_EQ(canvas.At(328, 208), kFrame);
    EXPECT_EQ(canvas.At(200, 100), kPage0);
    EXPECT_EQ(canvas.At(14, 38), kChild0);
    EXPECT_EQ(ctltest::CountColor(canvas, Rect(0, 0, 400, 300), kChild2), 0);
    // Titles: the current one in the style's hover colour, the others in "tabtext".
    EXPECT_GT(inTab(canvas, 0, kCurrentTitle), 0);
    EXPECT_EQ(inTab(canvas, 0, kTitle), 0);
    EXPECT_GT(inTab(canvas, 2, kTitle), 0);
    EXPECT_EQ(inTab(canvas, 2, kCurrentTitle), 0);

    // The mouse over tab 3: its hover look, the hand, and its rectangle repainted.
    RecorderWindow::Notices().clear();
    tabs->SendElementMessage(WM_MOUSEMOVE, 0, MAKELPARAM(130, 20));
    EXPECT_EQ(tabs->m_nHoverTab, 3);
    auto repaints = RecorderWindow::WithCode(vn::NotifyInvalidateRect);
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_TRUE(SameRect(repaints[0].rect, tabs->TabRect(3)));
    tabs->OnSetCursor();
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
    paint(canvas);
    EXPECT_EQ(canvas.At(116, 11), kTabLooks[1]);
    EXPECT_EQ(canvas.At(66, 11), kTabLooks[0]);
    // Over the current tab: nothing is hovered.
    tabs->SendElementMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    EXPECT_EQ(tabs->m_nHoverTab, -1);
    tabs->OnSetCursor();
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
    tabs->SendElementMessage(WM_MOUSEMOVE, 0, MAKELPARAM(80, 20));
    tabs->SendElementMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(tabs->m_nHoverTab, -1);
}

TEST_F(TabCtrlTest, ClickingATabAsksTheOwnerAndSwitchesUnlessRefused) {
    RecorderWindow container;
    TestLayout layout(Tabs(""), 400, 300, container.Hwnd());
    auto* tabs = layout.Item<CVelTabCtrl>(50);
    ASSERT_NE(tabs, nullptr);
    const RECT page = tabs->m_rcPage;

    RecorderWindow::Notices().clear();
    tabs->SendElementMessage(WM_LBUTTONUP, 0, MAKELPARAM(80, 20)); // tab 2 (over the hidden tab 1's place)
    auto asks = RecorderWindow::WithCode(vn::NotifyTabSelChanging);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].requested, 2);
    EXPECT_EQ(asks[0].current, 0);
    EXPECT_EQ(asks[0].itemId, 50u);
    EXPECT_EQ(asks[0].hwndFrom, container.Hwnd());
    EXPECT_EQ(asks[0].wParam, asks[0].idFrom);
    EXPECT_EQ(tabs->m_nCurSel, 2);
    EXPECT_TRUE(tabs->Page(0)->m_uState & VelStateHidden);
    EXPECT_FALSE(tabs->Page(2)->m_uState & VelStateHidden);
    std::vector<std::string> repainted;
    for (const auto& n : RecorderWindow::WithCode(vn::NotifyInvalidateRect))
        repainted.push_back(Describe(n.rect));
    EXPECT_EQ(repainted, (std::vector<std::string>{Describe(tabs->TabRect(0)), Describe(tabs->TabRect(2)),
                                                   Describe(page)}));
    Canvas canvas(400, 300);
    layout.Paint(canvas);
    EXPECT_EQ(canvas.At(14, 38), kChild2);
    EXPECT_EQ(ctltest::CountColor(canvas, Rect(0, 0, 400, 300), kChild0), 0);
    EXPECT_EQ(canvas.At(66, 11), kTabLooks[2]);
    EXPECT_EQ(canvas.At(16, 11), kTabLooks[0]);

    // A receiver that refuses: the current tab stays, nothing else changes.
    RecorderWindow::CancelTabChanges() = true;
    RecorderWindow::Notices().clear();
    tabs->SendElementMessage(WM_LBUTTONUP, 0, MAKELPARAM(130, 20));
    asks = RecorderWindow::WithCode(vn::NotifyTabSelChanging);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].requested, 3);
    EXPECT_EQ(asks[0].current, 2);
    EXPECT_EQ(tabs->m_nCurSel, 2);
    EXPECT_FALSE(tabs->Page(2)->m_uState & VelStateHidden);
    EXPECT_TRUE(tabs->Page(3)->m_uState & VelStateHidden);
    EXPECT_TRUE(RecorderWindow::WithCode(vn::NotifyInvalidateRect).empty());
    RecorderWindow::CancelTabChanges() = false;

    // Releasing over the current tab, the frame or the page asks nothing.
    RecorderWindow::Notices().clear();
    for (LPARAM at : {MAKELPARAM(80, 20), MAKELPARAM(12, 33), MAKELPARAM(200, 100)})
        tabs->SendElementMessage(WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(RecorderWindow::WithCode(vn::NotifyTabSelChanging).empty());

    // SetCurSel asks first in every case; the answer depends on the index.
    struct Case {
        int index;
        bool answer;
        int curSel;
    } cases[] = {{2, true, 2}, {7, false, 2}, {-1, false, 2}, {1, true, 1}, {0, true, 0}};
    for (const auto& c : cases) {
        RecorderWindow::Notices().clear();
        EXPECT_EQ(tabs->SetCurSel(c.index), c.answer) << c.index;
        EXPECT_EQ(tabs->m_nCurSel, c.curSel) << c.index;
        EXPECT_EQ(RecorderWindow::WithCode(vn::NotifyTabSelChanging).size(), 1u) << c.index;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((tabs->Page(i)->m_uState & VelStateHidden) == 0, i == c.curSel)
                << c.index << " page " << i;
    }
    RecorderWindow::CancelTabChanges() = true;
    EXPECT_FALSE(tabs->SetCurSel(0)); // refused even without a change
    RecorderWindow::CancelTabChanges() = false;
}

TEST_F(TabCtrlTest, HitTestingReachesOnlyTheCurrentPage) {
    TestLayout layout(Tabs(""), 400, 300);
    auto* tabs = layout.Item<CVelTabCtrl>(50);
    ASSERT_NE(tabs, nullptr);
    VelLayout& view = layout.Layout();
    auto handle = [&](UINT id) {
        CVelWindow* element = view.FindItem(id);
        return element ? element->m_handle : 0u;
    };
    struct Probe {
        POINT point;
        ElementHandle expected;
    };
    const std::vector<Probe> before = {
        {{30, 20}, tabs->m_handle},     // strip
        {{11, 35}, tabs->m_handle},     // frame margin outside the page area
        {{20, 40}, handle(61)},         // the current page's child
        {{200, 100}, handle(60)},       // the current page itself
        {{5, 5}, view.Body().m_handle}, // outside the tab control
    };
    for (const auto& p : before)
        EXPECT_EQ(view.HitTest(p.point), p.expected) << p.point.x << "," << p.point.y;
    ASSERT_TRUE(tabs->SetCurSel(2));
    EXPECT_EQ(view.HitTest({20, 40}), handle(81));
    EXPECT_EQ(view.HitTest({200, 100}), handle(80));
    // A page hidden by the owner takes no mouse; the tab control answers for its area.
    tabs->Page(2)->SendElementMessage(WM_SHOWWINDOW, FALSE, 0);
    EXPECT_EQ(view.HitTest({20, 40}), tabs->m_handle);
}

TEST_F(TabCtrlTest, FindChildByCmdIDLooksIntoEachPageBeforeTheNext) {
    // Page 0 holds an element with id 80, and page 2 itself has id 80: page 0's element is found
    // first, where a "dlg" would answer its direct child first.
    TestLayout layout("<tabctrl id='50' pos='0,0,200,200' tabwidth='40' tabheight='20'>"
                      "<tab id='60'><text id='80' pos='1,1,2,2'/><text id='61' pos='1,1,2,2'/></tab>"
                      "<tab id='70'><text id='61' pos='1,1,2,2'/></tab>"
                      "<tab id='80'><text id='81' pos='1,1,2,2'/></tab></tabctrl>",
                      300, 300);
    auto* tabs = layout.Item<CVelTabCtrl>(50);
    ASSERT_NE(tabs, nullptr);
    struct Case {
        UINT id;
        const CVelWindow* expected;
    } cases[] = {
        {80, tabs->Page(0)->Children()[0].get()},
        {61, tabs->Page(0)->Children()[1].get()},
        {70, tabs->Page(1)},
        {81, tabs->Page(2)->Children()[0].get()},
        {99, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.Layout().FindItem(c.id), c.expected) << c.id;
}

// Through a real view: what the owner receives, and the pages' real windows.
class TabCtrlViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrepareResources(); }

    void SetUp() override {
        const std::string document = "<layer><body crbg='FFFFFF'>" + Tabs("") + "</body></layer>";
        ASSERT_TRUE(view.ParseLayout(document.c_str()));
        hwnd = view.CreateView(owner.Hwnd());
        ASSERT_NE(hwnd, nullptr);
        for (int id : {65, 85})
            real[id == 65 ? 0 : 1] =
                ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        ::MoveWindow(hwnd, 0, 0, 400, 300, FALSE);
        ShowRealWindows(&view.Body(), true);
        tabs = dynamic_cast<CVelTabCtrl*>(view.FindItem(50));
        ASSERT_NE(tabs, nullptr);
        hosttest::OwnerWindow::Notices().clear();
    }
    bool Shown(int which) const { return (::GetWindowLongW(real[which], GWL_STYLE) & WS_VISIBLE) != 0; }
    void Click(POINT p) {
        hosttest::Move(hwnd, p);
        hosttest::Press(hwnd, p);
        hosttest::Release(hwnd, p);
    }

    hosttest::OwnerWindow owner;
    CVelDialogView view;
    HWND hwnd = nullptr;
    HWND real[2] = {};
    CVelTabCtrl* tabs = nullptr;
};

TEST_F(TabCtrlViewTest, AClickOnATabReachesTheOwnerAndSwitchesThePagesRealWindows) {
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Shown(1));

    Click({80, 20});
    EXPECT_EQ(tabs->m_nCurSel, 2);
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Shown(1));
    // The view passes the question on to its owner, then reports the click on the tab control.
    const auto& notices = hosttest::OwnerWindow::Notices();
    std::vector<UINT> codes;
    for (const auto& n : notices)
        if (n.code == vn::NotifyTabSelChanging || n.code == vn::NotifyClick) codes.push_back(n.code);
    EXPECT_EQ(codes, (std::vector<UINT>{vn::NotifyTabSelChanging, vn::NotifyClick}));
    const auto asks = hosttest::OwnerWindow::WithCode(vn::NotifyTabSelChanging);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].hwndFrom, hwnd);
    EXPECT_EQ(asks[0].idFrom, ViewControlId);
    EXPECT_EQ(asks[0].wParam, ViewControlId);
    const auto clicks = hosttest::OwnerWindow::WithCode(vn::NotifyClick);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].itemId, 50u);
    EXPECT_EQ(clicks[0].name, "tabctrl");
    // The new page is what the view paints now.
    Canvas canvas(400, 300);
    hosttest::Print(hwnd, canvas);
    EXPECT_EQ(canvas.At(14, 38), kChild2);
    EXPECT_EQ(canvas.At(66, 11), kTabLooks[2]);

    // The owner refuses: nothing changes.
    hosttest::OwnerWindow::CancelTabChanges() = true;
    Click({130, 20});
    EXPECT_EQ(tabs->m_nCurSel, 2);
    EXPECT_TRUE(Shown(1));
    hosttest::Print(hwnd, canvas);
    EXPECT_EQ(canvas.At(14, 38), kChild2);
    hosttest::OwnerWindow::CancelTabChanges() = false;

    // Hiding the tab control hides the current page's real window; showing it brings it back.
    EXPECT_TRUE(view.SetItemVisible(50, false));
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(view.FindItem(81)->IsVisibleDeep());
    EXPECT_TRUE(view.SetItemVisible(50, true));
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(0));
}

TEST_F(TabCtrlViewTest, ItemOperationsReachElementsInEveryPage) {
    // Page 2 is not the current one; its elements are still found by id.
    EXPECT_TRUE(view.SetItemText(81, L"Later"));
    EXPECT_EQ(view.GetItemText(81), L"Later");
    EXPECT_TRUE(view.SetItemAttribute(81, "crbg", "00FF00"));
    EXPECT_EQ(view.FindItem(70), tabs->Page(1));
    // The mouse over a point where both pages have an element hovers the current page's one.
    hosttest::Move(hwnd, {20, 40});
    EXPECT_EQ(view.HoverHandle(), view.FindItem(61)->m_handle);
    ASSERT_TRUE(tabs->SetCurSel(2));
    hosttest::Move(hwnd, {21, 40});
    EXPECT_EQ(view.HoverHandle(), view.FindItem(81)->m_handle);
    Canvas canvas(400, 300);
    hosttest::Print(hwnd, canvas);
    EXPECT_EQ(canvas.At(14, 38), RGB(0, 255, 0));
}

} // namespace
