// The skinned modal dialog: a frameless top-level window of the layer's size with the view as its
// only child, its minimum and fixed sizes, Enter, Esc and closing turned into click notifications,
// and the modal loop that EndDialog ends with its code.
#include "skinui/host/vel_dialog_impl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "platform/window.h"
#include "skinui/draw/vel_scale.h"
#include "tests/skinui/host/host_test_util.h"
#include "tests/support/test_env.h"
#include "tests/sysutil/child_process.h"

namespace {

namespace vn = velnotify;

// The owner class of a test: records what the dialog tells it and runs the test's reactions.
class TestDialog : public CVelDialogImpl {
public:
    explicit TestDialog(UINT resourceId = 0) : CVelDialogImpl(resourceId) {}

    std::function<void(TestDialog&)> onInit;
    std::function<void(TestDialog&, UINT itemId)> onClick;
    int initCount = 0;
    std::vector<UINT> clicks;
    std::vector<std::string> clickNames;

protected:
    LRESULT OnOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
        handled = false;
        if (message == WM_INITDIALOG) {
            ++initCount;
            EXPECT_EQ(reinterpret_cast<HWND>(wParam), m_hWnd);
            if (onInit) onInit(*this);
            handled = true;
            return TRUE;
        }
        if (message == WM_NOTIFY && wParam == ViewControlId) {
            const auto* record = reinterpret_cast<const VelNotifyClick*>(lParam);
            if (record->head.code == vn::NotifyClick) {
                clicks.push_back(record->head.itemId);
                clickNames.push_back(record->elementName ? record->elementName : "(null)");
                if (onClick) onClick(*this, record->head.itemId);
            }
            handled = true;
            return 0;
        }
        return 0;
    }
};

std::string Layer(const std::string& attributes) {
    return "<layer " + attributes +
           "><header height='20'/><body><text id='2' class='hov' pos='10,10,60,30'/>"
           "</body><footer height='10'/></layer>";
}

// "left,top,right,bottom", so that a failed comparison prints the rectangle.
std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

RECT WindowRect(HWND hwnd) {
    RECT r = {};
    ::GetWindowRect(hwnd, &r);
    return r;
}

SIZE ClientSize(HWND hwnd) {
    RECT r = {};
    ::GetClientRect(hwnd, &r);
    return {r.right, r.bottom};
}

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hosttest::PrepareResources(); }
};

TEST_F(DialogTest, FramelessWindowOfTheLayerSizeWithTheViewFillingIt) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.View().ParseLayout(Layer("title='Setup' width='320' height='200'").c_str()));
    HWND hwnd = dialog.Create(nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(dialog.initCount, 1);
    const SIZE client = ClientSize(hwnd);
    EXPECT_EQ(client.cx, 320);
    EXPECT_EQ(client.cy, 200);
    const RECT window = WindowRect(hwnd);
    EXPECT_EQ(window.right - window.left, 320); // no frame: the client area is the whole window
    EXPECT_EQ(window.bottom - window.top, 200);
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CHILD);
    wchar_t title[16] = {};
    ::GetWindowTextW(hwnd, title, 16);
    EXPECT_STREQ(title, L"Setup");

    HWND view = dialog.View().Handle();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(::GetParent(view), hwnd);
    EXPECT_EQ(::GetDlgItem(hwnd, ViewControlId), view);
    EXPECT_EQ(ClientSize(view).cx, 320);
    EXPECT_EQ(ClientSize(view).cy, 200);
    EXPECT_EQ(dialog.View().Footer().m_rect.bottom, 200);
    EXPECT_EQ(::SendMessageW(hwnd, WM_ERASEBKGND, 0, 0), 1);

    // The item operations reach the view's elements.
    EXPECT_TRUE(dialog.SetItemText(2, L"Next"));
    EXPECT_EQ(dialog.GetItemText(2), L"Next");
    EXPECT_FALSE(dialog.EnableItem(99, false));
}

TEST_F(DialogTest, MinimumAndHeldSizes) {
    struct Case {
        const char* layer;
        int askWidth, askHeight;
        int clientWidth, clientHeight;
    } cases[] = {
        {"min_width='300' min_height='120'", 100, 50, 300, 120},
        {"min_width='300' min_height='120'", 400, 250, 400, 250},
        {"width='250' height='150' holdsize='1'", 400, 300, 250, 150},
        {"width='250' height='150' holdsize='1'", 100, 100, 250, 150},
        {"width='250' height='150' resize='1'", 400, 300, 400, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " asked " + std::to_string(c.askWidth) + "x" +
                     std::to_string(c.askHeight));
        TestDialog dialog;
        ASSERT_TRUE(dialog.View().ParseLayout(Layer(c.layer).c_str()));
        HWND hwnd = dialog.Create(nullptr);
        ASSERT_NE(hwnd, nullptr);
        ::SetWindowPos(hwnd, nullptr, 0, 0, c.askWidth, c.askHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const SIZE client = ClientSize(hwnd);
        EXPECT_EQ(client.cx, c.clientWidth);
        EXPECT_EQ(client.cy, c.clientHeight);
        EXPECT_EQ(ClientSize(dialog.View().Handle()).cx, c.clientWidth);
    }
}

TEST_F(DialogTest, EnterEscAndCloseBecomeClicksAndTheDialogStays) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM key;
        bool control;
        std::vector<UINT> clicks;
    } cases[] = {
        {"Esc", WM_KEYDOWN, VK_ESCAPE, false, {2}},      {"Enter", WM_KEYDOWN, VK_RETURN, false, {1}},
        {"Ctrl+Enter", WM_KEYDOWN, VK_RETURN, true, {}}, {"Ctrl+Esc", WM_KEYDOWN, VK_ESCAPE, true, {}},
        {"another key", WM_KEYDOWN, 'A', false, {}},     {"close", WM_CLOSE, 0, false, {2}},
        {"IDOK command", WM_COMMAND, IDOK, false, {1}},  {"other command", WM_COMMAND, 1234, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDialog dialog;
        ASSERT_TRUE(dialog.View().ParseLayout(Layer("width='200' height='100'").c_str()));
        HWND hwnd = dialog.Create(nullptr);
        ASSERT_NE(hwnd, nullptr);
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = c.control ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::SendMessageW(hwnd, c.message, c.key, 0);
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
        EXPECT_EQ(dialog.clicks, c.clicks);
        for (const std::string& name : dialog.clickNames)
            EXPECT_EQ(name, "");
        EXPECT_TRUE(::IsWindow(hwnd));
    }
    // A disabled dialog swallows its keys.
    TestDialog dialog;
    ASSERT_TRUE(dialog.View().ParseLayout(Layer("").c_str()));
    HWND hwnd = dialog.Create(nullptr);
    ::EnableWindow(hwnd, FALSE);
    ::SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(dialog.clicks.empty());
}

TEST_F(DialogTest, DoModalRunsUntilEndDialogAndReturnsItsCode) {
    hosttest::OwnerWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ::SetForegroundWindow(owner.Hwnd());
    ::SetActiveWindow(owner.Hwnd());
    ASSERT_EQ(::GetActiveWindow(), owner.Hwnd());

    struct Case {
        const char* what;
        UINT postedMessage; // posted to the dialog once it exists
        WPARAM key;
        int expected; // 40 + the item of the click that ended it
        bool atView;  // posted to the view, where the keyboard focus is, with a close behind it
    } cases[] = {
        {"Esc ends with the cancel item", WM_KEYDOWN, VK_ESCAPE, 42, false},
        {"Enter ends with the ok item", WM_KEYDOWN, VK_RETURN, 41, false},
        {"close ends with the cancel item", WM_CLOSE, 0, 42, false},
        {"Enter at the view ends with the ok item", WM_KEYDOWN, VK_RETURN, 41, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDialog dialog;
        ASSERT_TRUE(dialog.View().ParseLayout(Layer("width='240' height='160'").c_str()));
        bool ownerDisabledMeanwhile = false;
        HWND dialogWindow = nullptr;
        dialog.onInit = [&](TestDialog& d) {
            dialogWindow = d.Handle();
            ::PostMessageW(c.atView ? d.View().Handle() : d.Handle(), c.postedMessage, c.key, 0);
            // Should the key get lost, the close still ends the loop (with the other item).
            if (c.atView) ::PostMessageW(d.Handle(), WM_CLOSE, 0, 0);
        };
        dialog.onClick = [&](TestDialog& d, UINT item) {
            ownerDisabledMeanwhile = !::IsWindowEnabled(owner.Hwnd());
            EXPECT_TRUE(::IsWindowVisible(d.Handle()));
            d.EndDialog(40 + static_cast<int>(item));
        };
        EXPECT_EQ(dialog.DoModal(), c.expected);
        EXPECT_TRUE(ownerDisabledMeanwhile);
        EXPECT_TRUE(::IsWindowEnabled(owner.Hwnd()));
        EXPECT_FALSE(::IsWindow(dialogWindow));
        EXPECT_EQ(dialog.View().Handle(), nullptr);
        // The same object runs again; the layout stays loaded.
        dialog.onInit = [](TestDialog& d) { d.EndDialog(7); };
        EXPECT_EQ(dialog.DoModal(), 7);
        EXPECT_EQ(dialog.initCount, 2);
    }
}

TEST_F(DialogTest, TheViewsShadowFollowsTheDialogAsItMoves) {
    InitializeShadows(::GetModuleHandleW(nullptr)); // once per process; later calls change nothing
    TestDialog dialog;
    ASSERT_TRUE(dialog.View().ParseLayout(Layer("width='240' height='160'").c_str()));
    HWND hwnd = dialog.Create(nullptr);
    ASSERT_NE(hwnd, nullptr);
    ::ShowWindow(hwnd, SW_SHOWNA);
    HWND view = dialog.View().Handle();
    // The view grew from nothing to the client size: its shadow is redrawn at its next paint.
    ::UpdateWindow(view);
    HWND popup = dialog.View().Shadow().Window();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(::GetWindowLongPtrW(popup, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
              WS_EX_LAYERED | WS_EX_TRANSPARENT);
    auto around = [](HWND window) {
        RECT r = WindowRect(window);
        ::InflateRect(&r, 8, 8);
        return RectText(r);
    };
    auto text = [](HWND window) { return RectText(WindowRect(window)); };
    for (POINT to : {POINT{300, 200}, POINT{40, 30}}) {
        ::SetWindowPos(hwnd, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(::IsWindowVisible(popup));
        EXPECT_EQ(text(popup), around(view)) << to.x << "," << to.y;
    }
    ::ShowWindow(view, SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(popup));
    ::DestroyWindow(hwnd);
    EXPECT_FALSE(::IsWindow(popup));
}

// A move to a monitor of another DPI: the window takes the suggested rectangle and everything in
// it, the shadow too, the lengths of the new DPI; back at 96 DPI all is as before.
TEST_F(DialogTest, DpiChangeLaysTheWindowOutAgainAtTheSuggestedRectangle) {
    InitializeShadows(::GetModuleHandleW(nullptr));
    TestDialog dialog;
    ASSERT_TRUE(dialog.View().ParseLayout(Layer("width='240' height='160'").c_str()));
    HWND hwnd = dialog.Create(nullptr);
    ASSERT_NE(hwnd, nullptr);
    ::ShowWindow(hwnd, SW_SHOWNA);
    HWND view = dialog.View().Handle();
    HWND popup = dialog.View().Shadow().Window();
    ASSERT_NE(popup, nullptr);
    auto text = [](const RECT& r) { return RectText(r); };
    auto inflated = [](RECT r, int by) {
        ::InflateRect(&r, by, by);
        return r;
    };
    struct Step {
        int dpi;
        RECT suggested;
        const char* element; // text 2: pos 10,10,60,30 in the body under a 20-pixel header
        int shadow;
    } steps[] = {
        {144, {100, 80, 460, 320}, "15,45,90,75", 12},
        {96, {40, 30, 280, 190}, "10,30,60,50", 8},
    };
    for (const auto& step : steps) {
        const RECT& to = step.suggested;
        ::SendMessageW(hwnd, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(step.dpi, step.dpi),
                       reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(VelDpi(), step.dpi);
        EXPECT_EQ(text(WindowRect(hwnd)), text(to)) << step.dpi;
        EXPECT_EQ(ClientSize(view).cx, to.right - to.left) << step.dpi;
        EXPECT_EQ(dialog.View().Footer().m_rect.bottom, to.bottom - to.top) << step.dpi;
        CVelWindow* element = dialog.View().FindItem(2);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(text(element->m_rect), step.element) << step.dpi;
        ::UpdateWindow(view);
        EXPECT_EQ(text(WindowRect(popup)), text(inflated(WindowRect(view), step.shadow))) << step.dpi;
    }
    SetVelDpi(kVelBaseDpi);
    ::DestroyWindow(hwnd);
}

TEST_F(DialogTest, DoModalWithoutAUsableLayoutShowsNothing) {
    struct Case {
        const char* what;
        UINT resourceId;
        const char* document; // parsed first when not null
    } cases[] = {
        {"no resource id", 0, nullptr},
        {"missing resource", 4242, nullptr},
        {"broken document", 0, "<layer><body></layer>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDialog dialog(c.resourceId);
        if (c.document) {
            EXPECT_FALSE(dialog.View().ParseLayout(c.document));
        }
        EXPECT_EQ(dialog.DoModal(), 0);
        EXPECT_EQ(dialog.initCount, 0);
    }
}

TEST_F(DialogTest, AWaitingQuitEndsTheLoopAndStaysForTheNextLoop) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.View().ParseLayout(Layer("width='100' height='80'").c_str()));
    dialog.onInit = [](TestDialog&) { ::PostQuitMessage(3); };
    EXPECT_EQ(dialog.DoModal(), 0);
    MSG message;
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

TestDialog* g_timedDialog = nullptr;

void CALLBACK EndFromTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    g_timedDialog->EndDialog(11);
}

TEST_F(DialogTest, EndDialogFromATimerWakesTheWaitingLoop) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.View().ParseLayout(Layer("width='100' height='80'").c_str()));
    g_timedDialog = &dialog;
    dialog.onInit = [](TestDialog& d) { ::SetTimer(d.Handle(), 1, 50, &EndFromTimer); };
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(dialog.DoModal(), 11);
    EXPECT_LT(::GetTickCount() - start, 20000u);
    g_timedDialog = nullptr;
}

// Bringing the window to the front lifts the session's foreground lock time-out only for that step.
TEST_F(DialogTest, BringingTheWindowToTheFrontGivesTheForegroundLockTimeOutBack) {
    DWORD before = 0;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &before, 0));
    const DWORD chosen = 54321;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                                        reinterpret_cast<void*>(static_cast<UINT_PTR>(chosen)), 0));
    TestDialog dialog;
    ASSERT_TRUE(dialog.View().ParseLayout(Layer("width='100' height='80'").c_str()));
    // Ended at once: DoModal still shows the window and brings it to the front before its loop.
    dialog.onInit = [](TestDialog& d) { d.EndDialog(7); };
    EXPECT_EQ(dialog.DoModal(), 7);
    DWORD after = 0;
    EXPECT_TRUE(::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &after, 0));
    EXPECT_EQ(after, chosen);
    ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                            reinterpret_cast<void*>(static_cast<UINT_PTR>(before)), 0);
}

// A top-level window of this process that counts the scroll messages it gets.
class ScrollCounter : public platform::Window {
public:
    int scrolls = 0;

protected:
    LRESULT ProcessWindowMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
        handled = message == WM_VSCROLL;
        if (handled) ++scrolls;
        return 0;
    }
};

// The wheel over another program's window is not turned into scrolling of that window; over a
// window of this process it is.
TEST_F(DialogTest, TheWheelScrollsOnlyWindowsOfThisProcess) {
    const std::wstring name = L"NorvaneScrollCounter" + std::to_wstring(::GetCurrentProcessId());
    platform::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    platform::KernelHandle started(::CreateEventW(nullptr, TRUE, FALSE, (name + L".started").c_str()));
    ASSERT_TRUE(release && started);
    sysutiltest::Child foreign(L"\"" + testsupport::TestBin(L"scroll_counter.exe") + L"\" " + name +
                               L" 600 400");
    ASSERT_TRUE(foreign.Started());
    ASSERT_EQ(::WaitForSingleObject(started.get(), 60000), WAIT_OBJECT_0);
    ScrollCounter own;
    ASSERT_TRUE(own.Create(L"NorvaneOwnScrollCounter", nullptr, L"own", WS_POPUP | WS_VISIBLE,
                           WS_EX_TOPMOST | WS_EX_TOOLWINDOW, RECT{600, 100, 700, 200}));

    TestDialog dialog;
    ASSERT_TRUE(dialog.View().ParseLayout(Layer("width='100' height='80'").c_str()));
    HWND foreignWindow = nullptr;
    dialog.onInit = [&](TestDialog& d) {
        // Sent, so a window of another process has handled whatever reached it once this returns.
        foreignWindow = ::WindowFromPoint(POINT{650, 450});
        ::SendMessageW(d.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(650, 450));
        ::SendMessageW(d.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(650, 150));
        d.EndDialog(7);
    };
    EXPECT_EQ(dialog.DoModal(), 7);
    DWORD foreignProcess = 0;
    ::GetWindowThreadProcessId(foreignWindow, &foreignProcess);
    EXPECT_EQ(foreignProcess, foreign.Id()); // the point really lies over the other program's window
    EXPECT_EQ(own.scrolls, 1);
    ::SetEvent(release.get());
    ASSERT_TRUE(foreign.WaitEnd(60000));
    EXPECT_EQ(foreign.ExitCode(), 0u); // the count of scroll messages it got
}

} // namespace
