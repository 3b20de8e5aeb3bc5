/*
 * Drives platform::Window with real windows, from creation through message handling to
 * destruction. Two small subclasses note what reaches ProcessWindowMessage and claim some messages
 * through the handled flag; the rest must go on to the default procedure or, for a superclassed
 * control, to the control's own. FromHandle is checked along the way: it has to find the object
 * while its window lives, and nothing for a destroyed window or one made elsewhere.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Messages from WM_APP up are left to applications, so these collide neither with the system's
// messages nor with those of the standard controls.
const UINT kPing = WM_APP + 1;
const UINT kStop = WM_APP + 2;

class RecordingWindow : public platform::Window {
public:
    // Messages in order of arrival, limited to the two kinds that ProcessWindowMessage adds.
    std::vector<UINT> handledMessages;
    bool finalCalled = false;
    bool stop = false;

protected:
    // Setting handled makes the return value the answer the sender gets. Without it the 0 returned
    // here is not the answer, and the message goes on to the default procedure.
    LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) override {
        if (message == kPing) {
            handledMessages.push_back(message);
            handled = true;
            return static_cast<LRESULT>(wParam * 2);
        }
        if (message == kStop) {
            stop = true;
            handled = true;
            return 0;
        }
        if (message == WM_SETTEXT) handledMessages.push_back(message); // seen, but left to the default
        return 0;
    }
    void OnFinalMessage() override { finalCalled = true; }
};

// Follows one window through its whole life, so the checks depend on their order: the message
// count is taken before kStop arrives, and the destroyed state is looked at last.
TEST(Window, MessagesReachTheObjectAndUnhandledOnesFallThrough) {
    RecordingWindow w;
    HWND hwnd = w.Create(L"NorvaneTestWindow", nullptr, L"t", WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 100, 80});
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(platform::Window::FromHandle(hwnd), &w);

    EXPECT_EQ(::SendMessageW(hwnd, kPing, 21, 0), 42);
    // WM_SETTEXT is not marked handled: the default procedure must still store the text.
    ::SetWindowTextW(hwnd, L"after");
    wchar_t text[16] = {};
    ::GetWindowTextW(hwnd, text, 16);
    EXPECT_STREQ(text, L"after");
    // One kPing and one WM_SETTEXT. The title given to Create must not add an entry, as it does
    // not arrive as WM_SETTEXT.
    ASSERT_EQ(w.handledMessages.size(), 2u);
    EXPECT_EQ(w.handledMessages[1], static_cast<UINT>(WM_SETTEXT));

    ::PostMessageW(hwnd, kStop, 0, 0);
    // kStop was posted, not sent, so it waits in the queue until this loop dispatches it and the
    // handler sets the flag that ends the loop.
    EXPECT_TRUE(platform::RunMessageLoopUntil(w.stop));

    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_TRUE(w.finalCalled);
    EXPECT_EQ(w.Handle(), nullptr);
    // hwnd still holds the old value here, and looking it up must give null rather than the former
    // object.
    EXPECT_EQ(platform::Window::FromHandle(hwnd), nullptr);
}

// An edit control created directly through the system has no object behind it, and the lookup has
// to notice that.
TEST(Window, ForeignWindowsAreNotTakenForOurs) {
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(platform::Window::FromHandle(edit), nullptr);
    ::DestroyWindow(edit);
}

// A class superclassing "STATIC": the object sees the messages first, the rest reaches the static
// control's own procedure rather than the default one.
class StaticBasedWindow : public platform::Window {
public:
    int pings = 0;

protected:
    LRESULT ProcessWindowMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
        if (message == kPing) {
            ++pings;
            handled = true;
            return 7;
        }
        return 0;
    }
    // Names the window class whose procedure gets the messages that this object leaves unhandled.
    const wchar_t* SuperclassOf() const override { return L"STATIC"; }
};

TEST(Window, SuperclassedControlKeepsItsOwnBehaviour) {
    // A WS_CHILD window cannot be created without a parent. It is declared ahead of the children,
    // so it outlives them.
    RecordingWindow parent;
    ASSERT_NE(parent.Create(L"NorvaneTestWindow", nullptr, L"p", WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 100, 80}),
              nullptr);
    for (int i = 0; i < 2; ++i) { // the second window reuses the registered class
        StaticBasedWindow w;
        HWND hwnd = w.Create(L"NorvaneTestStatic", parent, L"text", WS_CHILD, 0, RECT{0, 0, 50, 20});
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(platform::Window::FromHandle(hwnd), &w);
        EXPECT_EQ(::SendMessageW(hwnd, kPing, 0, 0), 7);
        // Each pass has a new object, so a count of 1 shows that the ping reached this one.
        EXPECT_EQ(w.pings, 1);
        // Only the static control's procedure answers so; the default one returns 0.
        EXPECT_EQ(::SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
        wchar_t text[16] = {};
        ::GetWindowTextW(hwnd, text, 16);
        EXPECT_STREQ(text, L"text");
        EXPECT_TRUE(w.DestroyWindow());
        EXPECT_EQ(w.Handle(), nullptr);
    }
}

} // namespace
