// The view host: laying out the roots in its window, hover and press driven by real mouse messages
// (states, element messages, notifications to the owner), moving from the header, "href" targets,
// the item operations by id, and painting into the off-screen picture limited to what changed.
#include "skinui/host/vel_dialog_view.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "skinui/controls/vel_tab_ctrl.h"
#include "skinui/window/vel_window_registry.h"
#include "tests/skinui/host/host_test_util.h"
#include "tests/support/test_env.h"

namespace {

using hosttest::Canvas;
using hosttest::Centre;
using hosttest::kHovered;
using hosttest::kLooks;
using hosttest::kPlain;
using hosttest::OwnerWindow;
namespace vn = velnotify;

const COLORREF kWhite = RGB(255, 255, 255); // the body's background
const int kWidth = 200;
const int kHeight = 120;

// Header 20 high, footer 20 high, the body between: every client point is inside a root.
std::string Document(const std::string& layerAttributes, const std::string& header = "") {
    return "<layer " + layerAttributes + "><header height='20'>" + header +
           "</header><body crbg='FFFFFF'>"
           "<imgbtn id='1' pos='10,10' skin='looks'/>"
           "<text id='2' class='hov' pos='40,10,80,30'/>"
           "<text id='4' class='hov' pos='140,10,180,30'/>"
           "<check id='6' pos='10,40,30,55'/>"
           "<text class='hov' pos='40,40,80,55'/>"
           "<dlg id='9' pos='90,40,190,75'><text id='5' class='hov' pos='0,0,20,10'/></dlg>"
           "</body><footer height='20'/></layer>";
}

class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hosttest::PrepareResources(); }

    // Loads the document, creates the view in the owner and gives it the client size.
    void Open(const std::string& document) {
        ASSERT_TRUE(view.ParseLayout(document.c_str())) << document;
        hwnd = view.CreateView(owner.Hwnd());
        ASSERT_NE(hwnd, nullptr);
        ::MoveWindow(hwnd, 0, 0, kWidth, kHeight, FALSE);
        OwnerWindow::Notices().clear();
        OwnerWindow::Commands().clear();
    }
    CVelWindow* Item(UINT id) { return view.FindItem(id); }
    POINT At(UINT id) { return Centre(Item(id)->m_rect); }
    UINT State(UINT id) { return Item(id)->m_uState; }
    COLORREF Pixel(POINT p) {
        Canvas canvas(kWidth, kHeight, RGB(1, 2, 3));
        hosttest::Print(hwnd, canvas);
        return canvas.At(p.x, p.y);
    }

    OwnerWindow owner;
    CVelDialogView view;
    HWND hwnd = nullptr;
};

TEST_F(ViewTest, CreateViewMakesOneChildThatLaysOutTheRootsWhenSized) {
    Open(Document("title='Main'"));
    EXPECT_EQ(view.CreateView(owner.Hwnd()), hwnd); // a second call gives the same window
    EXPECT_EQ(::GetParent(hwnd), owner.Hwnd());
    EXPECT_EQ(::GetDlgCtrlID(hwnd), static_cast<int>(ViewControlId));
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP), WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP);
    wchar_t title[16] = {};
    ::GetWindowTextW(hwnd, title, 16);
    EXPECT_STREQ(title, L"Main");
    EXPECT_NE(view.Tooltip(), nullptr);
    EXPECT_EQ(::SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS);
    EXPECT_EQ(::SendMessageW(hwnd, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(view.Shadow().Params().size, 8);
    EXPECT_EQ(view.Shadow().Params().sharpness, 15);

    // Each new size moves the footer to the bottom and stretches the body between.
    for (int height : {120, 200, 90}) {
        ::MoveWindow(hwnd, 0, 0, kWidth, height, FALSE);
        EXPECT_EQ(view.Footer().m_rect.bottom, height) << height;
        EXPECT_EQ(view.Footer().m_rect.top, height - 20) << height;
        EXPECT_EQ(view.Body().m_rect.top, 20) << height;
        EXPECT_EQ(view.Body().m_rect.bottom, height - 20) << height;
        BITMAP bitmap = {};
        ASSERT_TRUE(::GetObjectW(view.OffscreenBitmap(), sizeof(bitmap), &bitmap));
        EXPECT_EQ(bitmap.bmHeight, height);
    }
    // No width: no off-screen picture until the next size.
    ::MoveWindow(hwnd, 0, 0, 0, 50, FALSE);
    EXPECT_EQ(view.OffscreenBitmap(), nullptr);
}

TEST_F(ViewTest, HoverFollowsTheMouseAndEveryMoveIsReported) {
    Open(Document(""));
    hosttest::Move(hwnd, At(2));
    EXPECT_TRUE(State(2) & VelStateHover);
    EXPECT_EQ(view.HoverHandle(), Item(2)->m_handle);
    EXPECT_EQ(Pixel(At(2)), kHovered);
    hosttest::Move(hwnd, At(2));
    auto hovers = OwnerWindow::WithCode(vn::NotifyHover);
    ASSERT_EQ(hovers.size(), 2u); // each move, not only the first
    EXPECT_EQ(hovers[0].itemId, 2u);
    EXPECT_EQ(hovers[0].wParam, ViewControlId);
    EXPECT_EQ(hovers[0].idFrom, ViewControlId);
    EXPECT_EQ(hovers[0].hwndFrom, hwnd);
    EXPECT_TRUE(OwnerWindow::WithCode(vn::NotifyLeave).empty());

    hosttest::Move(hwnd, At(1));
    EXPECT_FALSE(State(2) & VelStateHover);
    EXPECT_TRUE(State(1) & VelStateHover);
    EXPECT_EQ(Pixel(At(2)), kPlain);
    EXPECT_EQ(Pixel(At(1)), kLooks[1]);
    auto leaves = OwnerWindow::WithCode(vn::NotifyLeave);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].itemId, 2u);

    // Outside the three roots nothing changes, and nothing is reported.
    const size_t before = OwnerWindow::Notices().size();
    for (POINT outside : {POINT{kWidth + 30, 10}, POINT{-5, 40}, POINT{50, kHeight + 4}}) {
        hosttest::Move(hwnd, outside);
        EXPECT_EQ(view.HoverHandle(), Item(1)->m_handle);
        EXPECT_TRUE(State(1) & VelStateHover);
    }
    EXPECT_EQ(OwnerWindow::Notices().size(), before);

    // Leaving the view forgets the hover and names the element it was over.
    hosttest::Leave(hwnd);
    EXPECT_EQ(view.HoverHandle(), 0u);
    EXPECT_FALSE(State(1) & VelStateHover);
    leaves = OwnerWindow::WithCode(vn::NotifyLeave);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[1].itemId, 1u);
}

TEST_F(ViewTest, PressAndReleaseReportAClickOnlyWhenTheHoverStillNamesThePressedElement) {
    struct Case {
        const char* what;
        UINT press;        // element id pressed
        int moveTo;        // element id moved to before release; -1: outside the roots; 0: stay
        bool click;        // NotifyClick expected
        const char* name;  // its element name
        bool checkToggles; // the check box 6 received WM_LBUTTONUP
    } cases[] = {
        {"image button, released over it", 1, 0, true, "imgbtn", false},
        {"image button, moved onto a text", 1, 2, false, nullptr, false},
        {"image button, moved outside the roots", 1, -1, true, "imgbtn", false},
        {"check box, released over it", 6, 0, true, "check", true},
        {"check box, moved onto a text", 6, 2, false, nullptr, false},
        {"text", 2, 0, true, "text", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(Document(""));
        hosttest::Move(hwnd, At(c.press));
        hosttest::Press(hwnd, At(c.press));
        EXPECT_TRUE(State(c.press) & VelStatePushed);
        EXPECT_EQ(view.PushedHandle(), Item(c.press)->m_handle);
        if (c.press == 1) {
            EXPECT_EQ(Pixel(At(1)), kLooks[2]);
        }
        auto downs = OwnerWindow::WithCode(vn::NotifyMouseDown);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].itemId, c.press);
        EXPECT_EQ(::GetCapture(), hwnd);

        POINT release = At(c.press);
        if (c.moveTo > 0) release = At(static_cast<UINT>(c.moveTo));
        if (c.moveTo < 0) release = {kWidth + 40, 5};
        if (c.moveTo) hosttest::Move(hwnd, release);
        hosttest::Release(hwnd, release);

        EXPECT_FALSE(State(c.press) & VelStatePushed);
        EXPECT_EQ(view.PushedHandle(), 0u);
        EXPECT_NE(::GetCapture(), hwnd);
        if (c.press == 1) {
            EXPECT_EQ(Pixel(At(1)), c.moveTo > 0 ? kLooks[0] : kLooks[1]);
        }
        auto clicks = OwnerWindow::WithCode(vn::NotifyClick);
        if (c.click) {
            ASSERT_EQ(clicks.size(), 1u);
            EXPECT_EQ(clicks[0].itemId, c.press);
            EXPECT_EQ(clicks[0].name, c.name);
            EXPECT_EQ(clicks[0].hwndFrom, hwnd);
        } else {
            EXPECT_TRUE(clicks.empty());
        }
        EXPECT_EQ((State(6) & VelStateChecked) != 0, c.checkToggles);
    }
}

TEST_F(ViewTest, ElementsWithoutIdOrDisabledAreNotClicked) {
    Open(Document(""));
    // An element without id is pressed and released but never reported as a click.
    const POINT plain = {60, 20 + 47};
    hosttest::Move(hwnd, plain);
    hosttest::Press(hwnd, plain);
    EXPECT_NE(view.PushedHandle(), 0u);
    hosttest::Release(hwnd, plain);
    EXPECT_TRUE(OwnerWindow::WithCode(vn::NotifyClick).empty());

    // A disabled element shows no hover look and takes no press, but hovering it is reported.
    ASSERT_TRUE(view.EnableItem(4, false));
    OwnerWindow::Notices().clear();
    hosttest::Move(hwnd, At(4));
    EXPECT_FALSE(State(4) & VelStateHover);
    EXPECT_EQ(Pixel(At(4)), kPlain);
    auto hovers = OwnerWindow::WithCode(vn::NotifyHover);
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(hovers[0].itemId, 4u);
    hosttest::Press(hwnd, At(4));
    hosttest::Release(hwnd, At(4));
    EXPECT_EQ(view.PushedHandle(), 0u);
    EXPECT_TRUE(OwnerWindow::WithCode(vn::NotifyMouseDown).empty());
    EXPECT_TRUE(OwnerWindow::WithCode(vn::NotifyClick).empty());

    // Enabled again it behaves like any element.
    ASSERT_TRUE(view.EnableItem(4, true));
    hosttest::Move(hwnd, At(2));
    hosttest::Move(hwnd, At(4));
    EXPECT_TRUE(State(4) & VelStateHover);
}

TEST_F(ViewTest, MouseLeaveDuringAPressDropsBothStatesAndNamesThePressedElement) {
    Open(Document(""));
    hosttest::Move(hwnd, At(1));
    hosttest::Press(hwnd, At(1));
    hosttest::Move(hwnd, At(2));
    hosttest::Leave(hwnd);
    EXPECT_EQ(State(1) & (VelStatePushed | VelStateHover), 0u);
    EXPECT_EQ(State(2) & VelStateHover, 0u);
    EXPECT_EQ(view.PushedHandle(), 0u);
    EXPECT_EQ(view.HoverHandle(), 0u);
    auto leaves = OwnerWindow::WithCode(vn::NotifyLeave);
    ASSERT_FALSE(leaves.empty());
    EXPECT_EQ(leaves.back().itemId, 1u);
    hosttest::Release(hwnd, At(2));
    EXPECT_TRUE(OwnerWindow::WithCode(vn::NotifyClick).empty());
}

// Waits until no process with this image name runs any more, whoever started it.
bool WaitUntilNoneRuns(const wchar_t* image, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        bool running = false;
        platform::FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = snapshot && ::Process32FirstW(snapshot.get(), &entry); more && !running;
             more = ::Process32NextW(snapshot.get(), &entry))
            running = _wcsicmp(entry.szExeFile, image) == 0;
        if (snapshot && !running) return true;
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::Sleep(50);
    }
}

bool WaitForFile(const std::wstring& path, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!testsupport::FileExists(path)) {
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::Sleep(50);
    }
    return true;
}

// The target is opened by the desktop's shell, not by this process: an elevated installer would
// otherwise hand its rights to the browser. Each target is a copy of opened_by.exe under a name of
// its own, which records its parent in "<name>.txt", one line per start.
TEST_F(ViewTest, LinkWithHrefOpensItsTargetThroughTheDesktopInsteadOfReportingTheClick) {
    const std::wstring folder = testsupport::MakeScratchDir(L"hosthref");
    struct Case {
        const wchar_t* target; // null: a link without href
        bool click;
    } cases[] = {
        {L"first.exe", false},
        // The same view is loaded again: the link without href shows that the previous layout's
        // target is not opened any more (first.exe would record a second start).
        {nullptr, true},
        {L"second.exe", false},
    };
    for (const auto& c : cases) {
        std::string link = "<link id='3' pos='90,10,130,30'";
        std::wstring target;
        if (c.target) {
            target = folder + c.target;
            ASSERT_TRUE(::CopyFileW(testsupport::TestBin(L"opened_by.exe").c_str(), target.c_str(), FALSE));
            link += " href='" + platform::WideToUtf8(target) + "'";
        }
        link += ">go</link>";
        SCOPED_TRACE(link);
        ASSERT_TRUE(view.ParseLayout(("<layer><body>" + link + "</body></layer>").c_str()));
        if (!hwnd) hwnd = view.CreateView(owner.Hwnd());
        ::MoveWindow(hwnd, 0, 0, kWidth, kHeight, FALSE);
        OwnerWindow::Notices().clear();
        hosttest::Move(hwnd, At(3));
        hosttest::Press(hwnd, At(3));
        hosttest::Release(hwnd, At(3));
        EXPECT_EQ(OwnerWindow::WithCode(vn::NotifyClick).size(), c.click ? 1u : 0u);
        if (!c.target) continue;
        ASSERT_TRUE(WaitForFile(target + L".txt", 60000));
        ASSERT_TRUE(WaitUntilNoneRuns(c.target, 60000));
        const std::string record = testsupport::ReadFileBytes(target + L".txt");
        EXPECT_NE(record.find("|explorer.exe\n"), std::string::npos) << record;
        EXPECT_NE(record.substr(0, record.find('|')), std::to_string(::GetCurrentProcessId())) << record;
    }
    // Every start was waited for above: a stray second start of the first target has written by now.
    const std::string first = testsupport::ReadFileBytes(folder + L"first.exe.txt");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
}

TEST_F(ViewTest, HeaderBackgroundMovesThePopupWindowInsteadOfPressing) {
    struct Case {
        const char* layer;
        POINT point;    // where the left button goes down
        WPARAM command; // system command asked of the owner; 0: none
        bool pressed;   // ordinary press handling happened
    } cases[] = {
        {"", {20, 10}, SC_MOVE + HTCAPTION, false},  // header background
        {"", {155, 10}, SC_MOVE + HTCAPTION, false}, // a text in the header moves too
        {"", {125, 10}, 0, true},                    // an image button in the header is pressed
        {"nomove='1'", {20, 10}, 0, false},          // nothing at all
        {"", {100, 95}, 0, true},                    // the body background is pressed, never moved
        {"child='1'", {20, 10}, 0, true},            // a child layer does not move
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " at " + std::to_string(c.point.x) + "," +
                     std::to_string(c.point.y));
        Open(Document(c.layer, "<text id='21' class='hov' pos='150,2,190,18'/><imgbtn id='22' pos='120,5' "
                               "skin='looks'/>"));
        hosttest::Press(hwnd, c.point);
        if (c.command) {
            ASSERT_EQ(OwnerWindow::Commands().size(), 1u);
            EXPECT_EQ(OwnerWindow::Commands()[0], c.command);
        } else {
            EXPECT_TRUE(OwnerWindow::Commands().empty());
        }
        EXPECT_EQ(view.PushedHandle() != 0, c.pressed);
        EXPECT_EQ(OwnerWindow::WithCode(vn::NotifyMouseDown).size(), c.pressed ? 1u : 0u);
        hosttest::Release(hwnd, c.point);
    }
}

TEST_F(ViewTest, DoubleClickOnTheHeaderOfAResizableLayerMaximizes) {
    struct Case {
        const char* layer;
        POINT point;
        WPARAM command;
    } cases[] = {
        {"resize='1'", {20, 10}, SC_MAXIMIZE + HTCAPTION},
        {"", {20, 10}, 0},
        {"resize='1'", {125, 10}, 0}, // on an image button
        {"resize='1'", {20, 60}, 0},  // on the body
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        Open(Document(c.layer, "<imgbtn id='22' pos='120,5' skin='looks'/>"));
        ::SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, hosttest::At(c.point));
        if (c.command) {
            ASSERT_EQ(OwnerWindow::Commands().size(), 1u);
            EXPECT_EQ(OwnerWindow::Commands()[0], c.command);
        } else {
            EXPECT_TRUE(OwnerWindow::Commands().empty());
        }
    }
}

TEST_F(ViewTest, ItemOperationsByIdAnswerFalseForUnknownIds) {
    Open(Document(""));
    const UINT unknown = 77;
    EXPECT_FALSE(view.SetItemVisible(unknown, false));
    EXPECT_FALSE(view.EnableItem(unknown, false));
    EXPECT_FALSE(view.SetItemCheck(unknown));
    EXPECT_FALSE(view.GetItemCheck(unknown));
    EXPECT_FALSE(view.SetItemText(unknown, L"x"));
    EXPECT_EQ(view.GetItemText(unknown), L"");
    EXPECT_FALSE(view.SetItemAttribute(unknown, "crbg", "FF0000"));
    EXPECT_EQ(view.FindItem(unknown), nullptr);

    EXPECT_FALSE(view.GetItemCheck(6));
    EXPECT_TRUE(view.SetItemCheck(6));
    EXPECT_TRUE(view.GetItemCheck(6));
    EXPECT_TRUE(view.SetItemText(2, L"Hello"));
    EXPECT_EQ(view.GetItemText(2), L"Hello");
    EXPECT_TRUE(view.EnableItem(2, false));
    EXPECT_TRUE(State(2) & VelStateDisabled);

    // Hidden, the element leaves its parent's background.
    const POINT where = At(4);
    EXPECT_EQ(Pixel(where), kPlain);
    EXPECT_TRUE(view.SetItemVisible(4, false));
    EXPECT_EQ(Pixel(where), kWhite);
    EXPECT_TRUE(view.SetItemVisible(4, true));
    EXPECT_EQ(Pixel(where), kPlain);
}

TEST_F(ViewTest, SetItemAttributePosMovesAChildOfADlgAtOnce) {
    Open(Document(""));
    const RECT parent = Item(9)->m_rect;
    const RECT before = Item(5)->m_rect;
    EXPECT_EQ(before.left, parent.left);
    const POINT oldPlace = Centre(before);
    EXPECT_EQ(Pixel(oldPlace), kPlain);

    ASSERT_TRUE(view.SetItemAttribute(5, "pos", "50,12,70,30"));
    const RECT after = Item(5)->m_rect;
    EXPECT_EQ(after.left, parent.left + 50);
    EXPECT_EQ(after.top, parent.top + 12);
    EXPECT_EQ(after.right, parent.left + 70);
    EXPECT_EQ(after.bottom, parent.top + 30);
    // Both the old and the new place are repainted.
    EXPECT_EQ(Pixel(Centre(after)), kPlain);
    EXPECT_EQ(Pixel(oldPlace), kWhite);
}

// Paints a colour straight into the off-screen picture, as stale pixels the view would keep.
void Smear(HBITMAP bitmap, const RECT& r, COLORREF colour) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
}

TEST_F(ViewTest, OnlyTheInvalidatedElementsAreRepaintedIntoTheOffscreenPicture) {
    const COLORREF kStale = RGB(255, 0, 255);
    struct Case {
        const char* what;
        void (*change)(CVelDialogView& view, HWND hwnd);
        bool textTwoRepainted;
        bool textFourRepainted;
    } cases[] = {
        {"text of 4", [](CVelDialogView& v, HWND) { v.SetItemText(4, L"x"); }, false, true},
        {"hover on 2",
         [](CVelDialogView&, HWND h) {
             hosttest::Move(h, {60, 40});
         },
         true, false},
        {"element's own invalidation of 2",
         [](CVelDialogView& v, HWND) { v.FindItem(2)->NotifyInvalidateRect(v.FindItem(2)->m_rect); }, true,
         false},
        {"everything", [](CVelDialogView& v, HWND) { v.InvalidateAll(); }, true, true},
        {"nothing", [](CVelDialogView&, HWND) {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(Document(""));
        ASSERT_EQ(Pixel(At(2)), kPlain); // the first paint draws everything
        Smear(view.OffscreenBitmap(), Item(2)->m_rect, kStale);
        Smear(view.OffscreenBitmap(), Item(4)->m_rect, kStale);
        c.change(view, hwnd);
        if (c.textTwoRepainted)
            EXPECT_NE(Pixel(At(2)), kStale) << "element 2";
        else
            EXPECT_EQ(Pixel(At(2)), kStale) << "element 2";
        if (c.textFourRepainted)
            EXPECT_EQ(Pixel(At(4)), kPlain) << "element 4";
        else
            EXPECT_EQ(Pixel(At(4)), kStale) << "element 4";
    }
}

// --- keyboard ---

void Key(HWND view, WPARAM key) {
    ::SendMessageW(view, WM_KEYDOWN, key, 0);
}

TEST_F(ViewTest, TabMovesAVisibleFocusCueAndSpaceOrEnterActAsAClickWould) {
    Open(Document(""));
    ::ShowWindow(owner.Hwnd(), SW_SHOWNOACTIVATE);
    ::SetFocus(hwnd);
    const RECT button = Item(1)->m_rect;
    const POINT corner = {button.left, button.top}, beside = {button.left + 1, button.top};
    // Before the keyboard is used nothing has the focus and nothing shows it.
    EXPECT_FALSE(view.FocusCueShown());
    EXPECT_EQ(Pixel(corner), kLooks[0]);
    Key(hwnd, VK_SPACE);
    EXPECT_TRUE(OwnerWindow::WithCode(vn::NotifyClick).empty());

    // Tab: the image button, with a dotted rectangle drawn inside it.
    ASSERT_TRUE(view.MoveFocus(true));
    EXPECT_EQ(view.FocusedStop().element, Item(1)->m_handle);
    EXPECT_TRUE(view.FocusCueShown());
    EXPECT_EQ(Pixel(corner), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(beside), RGB(255, 255, 255));
    Key(hwnd, VK_SPACE);
    auto clicks = OwnerWindow::WithCode(vn::NotifyClick);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].itemId, 1u);
    EXPECT_EQ(clicks[0].name, "imgbtn");
    EXPECT_EQ(OwnerWindow::WithCode(vn::NotifyMouseDown).size(), 1u);
    EXPECT_FALSE(State(1) & VelStatePushed);

    // Tab again: the check box; the button's cue is gone. Space toggles the box as a click does,
    // Enter is the owner's default action, not the box's.
    ASSERT_TRUE(view.MoveFocus(true));
    EXPECT_EQ(view.FocusedStop().element, Item(6)->m_handle);
    EXPECT_EQ(Pixel(corner), kLooks[0]);
    Key(hwnd, VK_SPACE);
    EXPECT_TRUE(State(6) & VelStateChecked);
    clicks = OwnerWindow::WithCode(vn::NotifyClick);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].itemId, 6u);
    EXPECT_EQ(clicks[1].name, "check");
    Key(hwnd, VK_RETURN);
    EXPECT_TRUE(State(6) & VelStateChecked);
    EXPECT_EQ(OwnerWindow::WithCode(vn::NotifyClick).size(), 2u);

    // Tab wraps, Shift+Tab goes back, a disabled stop is passed by.
    ASSERT_TRUE(view.MoveFocus(true));
    EXPECT_EQ(view.FocusedStop().element, Item(1)->m_handle);
    ASSERT_TRUE(view.MoveFocus(false));
    EXPECT_EQ(view.FocusedStop().element, Item(6)->m_handle);
    ASSERT_TRUE(view.EnableItem(1, false));
    ASSERT_TRUE(view.MoveFocus(true));
    EXPECT_EQ(view.FocusedStop().element, Item(6)->m_handle);
    Key(hwnd, VK_SPACE);
    EXPECT_FALSE(State(6) & VelStateChecked);

    // The system's "hide focus" state hides the cue again.
    ::SendMessageW(hwnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    EXPECT_FALSE(view.FocusCueShown());
    const POINT boxCorner = {Item(6)->m_rect.left, Item(6)->m_rect.top};
    EXPECT_NE(Pixel(boxCorner), RGB(0, 0, 0));
    ::SendMessageW(hwnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    EXPECT_TRUE(view.FocusCueShown());
    EXPECT_EQ(Pixel(boxCorner), RGB(0, 0, 0));
}

TEST_F(ViewTest, EnterFollowsLinksAndLeftRightSwitchTheOfferedTabs) {
    Open("<layer><header height='20'/><body crbg='FFFFFF'>"
         "<link id='3' pos='10,5,60,20'>go</link>"
         "<richtext id='7' pos='10,25,190,45'>see <a id='71'>this</a></richtext>"
         "<tabctrl id='8' pos='10,50,190,95' tabwidth='30' tabheight='12'>"
         "<tab title='A'/><tab title='B' hide='1'/><tab title='C'/></tabctrl>"
         "</body><footer height='20'/></layer>");
    ::ShowWindow(owner.Hwnd(), SW_SHOWNOACTIVATE);
    ::SetFocus(hwnd);
    Canvas canvas(kWidth, kHeight, RGB(1, 2, 3));
    hosttest::Print(hwnd, canvas); // lays the rich text's link out
    auto tabs = static_cast<CVelTabCtrl*>(Item(8));

    ASSERT_TRUE(view.MoveFocus(true));
    Key(hwnd, VK_SPACE); // not a link's key
    EXPECT_TRUE(OwnerWindow::WithCode(vn::NotifyClick).empty());
    Key(hwnd, VK_RETURN);
    ASSERT_TRUE(view.MoveFocus(true)); // the rich text's link
    EXPECT_EQ(view.FocusedStop().link, 0);
    Key(hwnd, VK_RETURN);
    auto clicks = OwnerWindow::WithCode(vn::NotifyClick);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].itemId, 3u);
    EXPECT_EQ(clicks[0].name, "link");
    EXPECT_EQ(clicks[1].itemId, 71u);
    EXPECT_EQ(clicks[1].name, "richtext");

    ASSERT_TRUE(view.MoveFocus(true)); // the tab strip
    EXPECT_EQ(view.FocusedStop().element, tabs->m_handle);
    Key(hwnd, VK_LEFT); // already the first offered tab
    EXPECT_EQ(tabs->m_nCurSel, 0);
    Key(hwnd, VK_RIGHT); // past the tab that is not offered
    EXPECT_EQ(tabs->m_nCurSel, 2);
    Key(hwnd, VK_RIGHT);
    EXPECT_EQ(tabs->m_nCurSel, 2);
    Key(hwnd, VK_LEFT);
    EXPECT_EQ(tabs->m_nCurSel, 0);
    auto changes = OwnerWindow::WithCode(vn::NotifyTabSelChanging);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].requested, 2);
    EXPECT_EQ(changes[1].requested, 0);
}

TEST_F(ViewTest, NotificationsOfChildControlsGoOnToTheOwner) {
    Open(Document(""));
    NMHDR head = {hwnd, 55, static_cast<UINT>(NM_CLICK)};
    ::SendMessageW(hwnd, WM_NOTIFY, 55, reinterpret_cast<LPARAM>(&head));
    ASSERT_EQ(OwnerWindow::Notices().size(), 1u);
    EXPECT_EQ(OwnerWindow::Notices()[0].code, static_cast<UINT>(NM_CLICK));
    EXPECT_EQ(OwnerWindow::Notices()[0].wParam, 55u);
    // An element's repaint request stays with the view.
    VelNotifyInvalidateRect repaint = {{hwnd, 0, vn::NotifyInvalidateRect, 0}, {0, 0, 5, 5}};
    ::SendMessageW(hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&repaint));
    EXPECT_EQ(OwnerWindow::Notices().size(), 1u);
}

} // namespace
