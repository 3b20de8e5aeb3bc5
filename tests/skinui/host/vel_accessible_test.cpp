// What screen readers read of a view: the children in document order with their names (a picture's
// "accname"), roles, states and places on the screen; the default action doing what a click does;
// the focus; the events that make readers speak; and a disconnected object once the view is gone.
#include "skinui/host/vel_accessible.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skinui/host/vel_dialog_view.h"
#include "tests/skinui/host/host_test_util.h"

namespace {

using hosttest::Canvas;
using hosttest::OwnerWindow;

// Header: a named picture button and an unnamed one, a text. Body: a check box (checked by the
// test), a hidden link, a named picture, a rich text with a link, a progress element at 40 %, a
// disabled button, a tab strip of two tabs.
const char kDocument[] = "<layer title='Probe'><header height='30'>"
                         "<imgbtn id='1' pos='10,2' skin='looks' accname='Close'/>"
                         "<imgbtn id='2' pos='30,2' skin='looks'/>"
                         "<text id='3' pos='60,2,120,20'>Welcome</text>"
                         "</header><body>"
                         "<check id='4' pos='10,5,100,20'>Offer</check>"
                         "<link id='5' pos='110,5,150,20' show='0'>Later</link>"
                         "<img id='6' pos='160,5' skin='looks' accname='Step one'/>"
                         "<richtext id='7' pos='10,25,190,45'>Read&#160;<a id='71'>this</a></richtext>"
                         "<progress id='8' pos='10,50,190,60' min='0' max='50' value='20'/>"
                         "<button id='9' pos='10,65,60,80'>Go</button>"
                         "<tabctrl id='10' pos='70,65,190,100' tabwidth='30' tabheight='12'>"
                         "<tab title='A'/><tab title='B'/></tabctrl>"
                         "</body></layer>";

struct Expected {
    const wchar_t* name;
    long role;
    long state; // the bits checked: focusable, checked, unavailable, invisible
};

VARIANT Id(long id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::wstring Text(BSTR text) {
    std::wstring out = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    if (text) ::SysFreeString(text);
    return out;
}

std::vector<DWORD>& Events() {
    static std::vector<DWORD> events;
    return events;
}
std::vector<LONG>& EventChildren() {
    static std::vector<LONG> children;
    return children;
}

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
    if (object != OBJID_CLIENT) return;
    Events().push_back(event);
    EventChildren().push_back(child);
}

void Pump() {
    MSG message;
    for (int round = 0; round < 20; ++round) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
}

class AccessibleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hosttest::PrepareResources(); }

    void SetUp() override {
        // Marshalling the answer to WM_GETOBJECT needs an apartment, as the installer's thread has.
        ::CoInitialize(nullptr);
        ASSERT_TRUE(view.ParseLayout(kDocument));
        hwnd = view.CreateView(owner.Hwnd());
        ASSERT_NE(hwnd, nullptr);
        ::ShowWindow(owner.Hwnd(), SW_SHOWNOACTIVATE);
        ::MoveWindow(hwnd, 0, 0, 200, 130, FALSE);
        Canvas canvas(200, 130, RGB(1, 2, 3));
        hosttest::Print(hwnd, canvas); // lays the rich text's link out
        view.SetItemCheck(4);
        OwnerWindow::Notices().clear();
        object = new CVelAccessible(&view);
    }
    void TearDown() override {
        if (object) object->Release();
        ::CoUninitialize();
    }

    long Role(long id) {
        VARIANT v;
        EXPECT_EQ(object->get_accRole(Id(id), &v), S_OK);
        return v.lVal;
    }
    long State(long id) {
        VARIANT v;
        EXPECT_EQ(object->get_accState(Id(id), &v), S_OK);
        return v.lVal;
    }
    std::wstring Name(long id) {
        BSTR name = nullptr;
        object->get_accName(Id(id), &name);
        return Text(name);
    }

    OwnerWindow owner;
    CVelDialogView view;
    HWND hwnd = nullptr;
    CVelAccessible* object = nullptr;
};

TEST_F(AccessibleTest, ChildrenInDocumentOrderWithNamesRolesAndStates) {
    const long kBits =
        STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE;
    const Expected expected[] = {
        {L"Close", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE},
        {L"", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE}, // a picture without a name: still a button
        {L"Welcome", ROLE_SYSTEM_STATICTEXT, 0},
        {L"Offer", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED},
        {L"Later", ROLE_SYSTEM_LINK, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_INVISIBLE},
        {L"Step one", ROLE_SYSTEM_GRAPHIC, 0},
        {L"Read\u00a0this", ROLE_SYSTEM_STATICTEXT, 0},
        {L"this", ROLE_SYSTEM_LINK, STATE_SYSTEM_FOCUSABLE},
        {L"", ROLE_SYSTEM_PROGRESSBAR, 0},
        {L"Go", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE},
        {L"A", ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_FOCUSABLE},
        {L"B", ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_FOCUSABLE},
    };
    ASSERT_TRUE(view.EnableItem(9, true));
    long count = 0;
    ASSERT_EQ(object->get_accChildCount(&count), S_OK);
    ASSERT_EQ(count, static_cast<long>(sizeof(expected) / sizeof(expected[0])));
    for (long id = 1; id <= count; ++id) {
        const Expected& e = expected[id - 1];
        SCOPED_TRACE(id);
        EXPECT_EQ(Name(id), e.name);
        EXPECT_EQ(Role(id), e.role);
        EXPECT_EQ(State(id) & kBits, e.state);
    }
    EXPECT_EQ(Name(CHILDID_SELF), L"Probe");
    EXPECT_EQ(Role(CHILDID_SELF), ROLE_SYSTEM_CLIENT);

    // The progress says its value in per cent; a disabled button is unavailable.
    BSTR value = nullptr;
    ASSERT_EQ(object->get_accValue(Id(9), &value), S_OK);
    EXPECT_EQ(Text(value), L"40%");
    ASSERT_TRUE(view.EnableItem(9, false));
    EXPECT_TRUE(State(10) & STATE_SYSTEM_UNAVAILABLE);

    // Places are on the screen: the view's origin plus the element's rectangle.
    POINT origin = {0, 0};
    ::ClientToScreen(hwnd, &origin);
    long left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(object->accLocation(&left, &top, &width, &height, Id(4)), S_OK);
    const RECT box = view.FindItem(4)->m_rect;
    EXPECT_EQ(left, origin.x + box.left);
    EXPECT_EQ(top, origin.y + box.top);
    EXPECT_EQ(width, box.right - box.left);
    EXPECT_EQ(height, box.bottom - box.top);
    VARIANT hit;
    ASSERT_EQ(object->accHitTest(left + 2, top + 2, &hit), S_OK);
    EXPECT_EQ(hit.lVal, 4);

    // Ids out of range are refused.
    VARIANT role;
    EXPECT_EQ(object->get_accRole(Id(count + 1), &role), E_INVALIDARG);
    EXPECT_EQ(object->get_accRole(Id(-3), &role), E_INVALIDARG);
}

TEST_F(AccessibleTest, DefaultActionsDoWhatAClickDoesAndAreAnnounced) {
    Events().clear();
    EventChildren().clear();
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, RecordEvent,
                                           ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);

    BSTR action = nullptr;
    ASSERT_EQ(object->get_accDefaultAction(Id(4), &action), S_OK);
    EXPECT_EQ(Text(action), L"Uncheck");
    ASSERT_EQ(object->accDoDefaultAction(Id(4)), S_OK);
    Pump(); // the action is posted: a reader never waits on what it opens
    EXPECT_FALSE(view.GetItemCheck(4));
    auto clicks = OwnerWindow::WithCode(velnotify::NotifyClick);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].itemId, 4u);
    EXPECT_FALSE(State(4) & STATE_SYSTEM_CHECKED);

    ASSERT_EQ(object->accDoDefaultAction(Id(8)), S_OK);  // the rich text's link
    ASSERT_EQ(object->accDoDefaultAction(Id(12)), S_OK); // tab B
    Pump();
    clicks = OwnerWindow::WithCode(velnotify::NotifyClick);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].itemId, 71u);
    EXPECT_TRUE(State(12) & STATE_SYSTEM_SELECTED);
    // Hidden, disabled or without an action: refused, nothing happens.
    ASSERT_TRUE(view.EnableItem(9, false));
    EXPECT_EQ(object->accDoDefaultAction(Id(5)), E_FAIL);
    EXPECT_EQ(object->accDoDefaultAction(Id(10)), E_FAIL);
    EXPECT_EQ(object->accDoDefaultAction(Id(3)), DISP_E_MEMBERNOTFOUND);

    // Focus: the keyboard's element is the reader's focus, and the move is announced.
    ::SetFocus(hwnd);
    ASSERT_TRUE(view.MoveFocus(true));
    ASSERT_TRUE(view.MoveFocus(true));
    VARIANT focus;
    ASSERT_EQ(object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.lVal, 2);
    EXPECT_TRUE(State(2) & STATE_SYSTEM_FOCUSED);
    ASSERT_EQ(object->accSelect(SELFLAG_TAKEFOCUS, Id(8)), S_OK);
    ASSERT_EQ(object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.lVal, 8);
    view.NotifyAccessibleValueChange(8);
    Pump();
    ::UnhookWinEvent(hook);

    auto saw = [](DWORD event, LONG child) {
        for (size_t i = 0; i < Events().size(); ++i)
            if (Events()[i] == event && EventChildren()[i] == child) return true;
        return false;
    };
    EXPECT_TRUE(saw(EVENT_OBJECT_STATECHANGE, 4));  // the box toggled
    EXPECT_TRUE(saw(EVENT_OBJECT_STATECHANGE, 10)); // the button disabled
    EXPECT_TRUE(saw(EVENT_OBJECT_FOCUS, 2));
    EXPECT_TRUE(saw(EVENT_OBJECT_FOCUS, 8));
    EXPECT_TRUE(saw(EVENT_OBJECT_VALUECHANGE, 9));
}

TEST_F(AccessibleTest, TheViewAnswersWmGetObjectAndAGoneViewDisconnects) {
    IAccessible* answered = nullptr;
    ASSERT_EQ(::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                           reinterpret_cast<void**>(&answered)),
              S_OK);
    ASSERT_NE(answered, nullptr);
    long count = 0;
    EXPECT_EQ(answered->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 12);
    ::DestroyWindow(hwnd);
    EXPECT_EQ(answered->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    answered->Release();
    object->Disconnect();
    VARIANT role;
    EXPECT_EQ(object->get_accRole(Id(1), &role), CO_E_OBJNOTCONNECTED);
}

} // namespace
