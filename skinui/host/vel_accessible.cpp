/*
 * Presents a dialog view to screen readers as one IAccessible object with a flat list of simple
 * children. CollectItems rebuilds the list from the layout and the child windows at each request,
 * and a child id is an index in it plus one, so an id holds only while the list keeps its shape.
 * Most methods resolve the id, let DescribeAccessibleItem gather the facts and copy out the part
 * asked for. Focus changes and default actions are handed back to the view. The view pointer may
 * be null, and methods that need it then answer CO_E_OBJNOTCONNECTED.
 */
#include "skinui/host/vel_accessible.h"

#include <commctrl.h>
#include <tinyxml.h>

#include "platform/string_util.h"
#include "skinui/controls/vel_progress.h"
#include "skinui/controls/vel_rich_text.h"
#include "skinui/controls/vel_tab_ctrl.h"
#include "skinui/host/focus_order.h"
#include "skinui/host/vel_dialog_view.h"
#include "skinui/layout/vel_container_wnd.h"
#include "skinui/window/vel_window_registry.h"

namespace {

using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);

// oleacc.dll is loaded when a reader first asks, never at start-up, and from the system folder
// only: an installer often runs from a downloads folder where anyone may have left a DLL.
HMODULE LoadOleacc() {
    wchar_t path[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    // The appended name takes 11 characters and a terminator. When the buffer is too small
    // GetSystemDirectoryW returns the size it needs, which fails this test as well.
    if (length == 0 || length + 12 >= MAX_PATH) return nullptr;
    ::lstrcatW(path, L"\\oleacc.dll");
    return ::LoadLibraryW(path);
}

FARPROC OleaccFunction(const char* name) {
    // Loading is tried once: after a failure every lookup gives null. Nothing here frees the
    // library, so the functions found stay callable.
    static HMODULE oleacc = LoadOleacc();
    return oleacc ? ::GetProcAddress(oleacc, name) : nullptr;
}

// Items that stand for real windows carry handle 0 and give null, so callers test the result
// before using it.
CVelWindow* Find(ElementHandle handle) {
    return handle ? VelWindowRegistry::Instance().Find(handle) : nullptr;
}

// The words of a rich text's markup, links included, as one paragraph per "br".
void AppendPlainText(const TiXmlNode* node, int depth, std::string& out) {
    // The limit bounds the recursion; text nested deeper is left out.
    if (!node || depth > CVelRichText::kMaxMarkupDepth) return;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->ToText()) {
            out += child->Value();
        } else if (const TiXmlElement* element = child->ToElement()) {
            // "one<br/>two" becomes "one", a line feed and "two". Elements other than "br" add
            // only the text inside them.
            if (std::string(element->Value()) == "br") out += "\n";
            AppendPlainText(element, depth + 1, out);
        }
    }
}

// Recognises a progress bar by its answers, not by its class name. A window that ignores the
// message answers 0 to both, and 0 > 0 is false; a bar with an empty range is not recognised
// either.
bool IsProgressWindow(HWND window) {
    const LRESULT high = ::SendMessageW(window, PBM_GETRANGE, FALSE, 0);
    const LRESULT low = ::SendMessageW(window, PBM_GETRANGE, TRUE, 0);
    return high > low;
}

// An empty or inverted range gives 0%. The division drops the fraction: 2 of 3 is 66%.
std::wstring PercentText(long part, long whole) {
    const long percent = whole > 0 ? part * 100 / whole : 0;
    return std::to_wstring(percent) + L"%";
}

// Walks the tree parent first, like the walk behind the Tab order, but also lists what takes no
// focus, such as named texts and progress bars. The order of the pushes decides the child ids.
// Hidden elements are listed too and are marked later in their state.
void CollectElementItems(const CVelWindow& element, std::vector<AccessibleItem>& items) {
    if (const auto* rich = dynamic_cast<const CVelRichText*>(&element)) {
        // The text itself comes before its links, so its words and each link can be read
        // separately.
        items.push_back({element.m_handle, -1, -1, nullptr});
        for (size_t i = 0; i < rich->Links().size(); ++i)
            items.push_back({element.m_handle, static_cast<int>(i), -1, nullptr});
        return;
    }
    if (const auto* tabs = dynamic_cast<const CVelTabCtrl*>(&element)) {
        // A tab control is listed only through its pages. Hidden pages are skipped, but `tab`
        // stays the page's own index: with the middle one of three pages hidden, the items carry
        // tabs 0 and 2.
        for (int i = 0; i < tabs->TabCount(); ++i)
            if (!tabs->Page(i)->m_nHide) items.push_back({element.m_handle, -1, i, nullptr});
    } else {
        const VelRole role = element.Role();
        const bool named = !element.m_strAccName.empty() || !element.m_strText.empty();
        // Focusable elements and progress bars are listed even without a name, since a user must
        // still be able to reach them. Others need both a role and some text.
        if (IsFocusableRole(role) || role == VelRole::ProgressBar || (role != VelRole::None && named))
            items.push_back({element.m_handle, -1, -1, nullptr});
    }
    const auto* container = element.IsContainer() ? static_cast<const CVelContainerWnd*>(&element) : nullptr;
    if (!container || container->m_nOnlyDrawChild) return;
    for (const auto& child : container->Children())
        CollectElementItems(*child, items);
}

// Gives the item's place in view coordinates. A missing element or a link index past the end
// leaves the rectangle empty, and an empty rectangle contains no point, so hit testing passes over
// it.
RECT ItemRect(CVelDialogView& view, const AccessibleItem& item) {
    RECT rect = {};
    if (item.window) {
        ::GetWindowRect(item.window, &rect);
        ::MapWindowPoints(nullptr, view.Handle(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    CVelWindow* element = Find(item.element);
    if (!element) return rect;
    if (item.link >= 0) {
        auto* rich = dynamic_cast<CVelRichText*>(element);
        if (rich && item.link < static_cast<int>(rich->Links().size()))
            return rich->Links()[static_cast<size_t>(item.link)].rect;
        return rect;
    }
    // A tab item covers only its own tab, not the whole control.
    if (item.tab >= 0) {
        if (auto* tabs = dynamic_cast<CVelTabCtrl*>(element)) return tabs->TabRect(item.tab);
    }
    return element->m_rect;
}

// The length is passed along, so an empty text gives an empty BSTR and not null. The string
// belongs to the caller, who frees it with SysFreeString.
BSTR Allocate(const std::wstring& text) {
    return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

} // namespace

// Uses the same parts, order and placing rule as CollectFocusStops, so that reading order agrees
// with Tab order.
std::vector<AccessibleItem> CVelAccessible::CollectItems(CVelDialogView& view) {
    std::vector<AccessibleItem> items;
    const VelLayerProperties& layer = view.Layer();
    if (layer.hasHeader) CollectElementItems(view.Header(), items);
    if (layer.hasBody) CollectElementItems(view.Body(), items);
    if (layer.hasFooter) CollectElementItems(view.Footer(), items);
    HWND hwnd = view.Handle();
    if (!hwnd) return items;
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!(::GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD)) continue;
        // Progress bars are taken here although Tab does not stop at them: a reader must still be
        // able to tell their position.
        if (!IsInputWindow(child) && !IsProgressWindow(child)) continue;
        AccessibleItem item;
        item.window = child;
        const RECT rect = ItemRect(view, item);
        size_t at = 0;
        // The search stops at the first follower, so items already listed keep their order.
        // Earlier windows take part in the comparison through their own rectangles.
        while (at < items.size() && !FollowsInReadingOrder(ItemRect(view, items[at]), rect))
            ++at;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
    }
    return items;
}

// Gives the id of an element as a whole: its links have ids of their own and are passed over. A
// tab control answers with its selected page. An element that is not listed, or whose selected
// page is hidden, gives 0, which is also CHILDID_SELF.
long CVelAccessible::ChildIdOf(CVelDialogView& view, ElementHandle element) {
    CVelWindow* found = Find(element);
    const auto* tabs = dynamic_cast<CVelTabCtrl*>(found);
    const std::vector<AccessibleItem> items = CollectItems(view);
    for (size_t i = 0; i < items.size(); ++i) {
        const AccessibleItem& item = items[i];
        if (item.element != element || item.link >= 0) continue;
        if (tabs ? item.tab == tabs->m_nCurSel : item.tab < 0) return static_cast<long>(i + 1);
    }
    return 0;
}

// `index` must be below items.size(). The whole list is needed and not just the one item, because
// a real window without a name borrows one from the items before it.
AccessibleFacts DescribeAccessibleItem(CVelDialogView& view, const std::vector<AccessibleItem>& items,
                                       size_t index) {
    AccessibleFacts facts;
    const AccessibleItem& item = items[index];
    facts.rect = ItemRect(view, item);
    const FocusStop focused = view.FocusedStop();

    if (item.window) {
        HWND window = item.window;
        if (!::IsWindowVisible(window)) facts.state |= STATE_SYSTEM_INVISIBLE;
        if (!::IsWindowEnabled(window)) facts.state |= STATE_SYSTEM_UNAVAILABLE;
        // The owner may name the window through the element that places it; otherwise it takes the
        // words just before it, as a system dialog's edit box takes its label's.
        CVelWindow* holder = view.FindItem(static_cast<UINT>(::GetDlgCtrlID(window)));
        if (holder && !holder->m_strAccName.empty()) facts.name = holder->m_strAccName;
        // Walks back from index - 1 until a visible text yields a name, stepping over windows and
        // other roles. Testing before decrementing lets the unsigned counter stop after item 0.
        for (size_t i = index; facts.name.empty() && i-- > 0;) {
            CVelWindow* before = Find(items[i].element);
            if (before && !items[i].window && before->Role() == VelRole::Text && before->IsVisibleDeep())
                facts.name = before->m_strAccName.empty() ? before->m_strText : before->m_strAccName;
        }
        if (IsProgressWindow(window)) {
            facts.role = ROLE_SYSTEM_PROGRESSBAR;
            facts.state |= STATE_SYSTEM_READONLY;
            const long low = static_cast<long>(::SendMessageW(window, PBM_GETRANGE, TRUE, 0));
            const long high = static_cast<long>(::SendMessageW(window, PBM_GETRANGE, FALSE, 0));
            const long pos = static_cast<long>(::SendMessageW(window, PBM_GETPOS, 0, 0));
            // Both figures are measured from the low end: a range of 50 to 150 at position 75
            // gives 25 of 100, so "25%".
            facts.value = PercentText(pos - low, high - low);
        } else {
            facts.role = ROLE_SYSTEM_TEXT;
            facts.state |= STATE_SYSTEM_FOCUSABLE;
            if (::GetFocus() == window) facts.state |= STATE_SYSTEM_FOCUSED;
            const int length = ::GetWindowTextLengthW(window);
            // The extra character is room for the terminator GetWindowTextW writes. Resizing to
            // the count it returns cuts that off, and also covers a text that became shorter
            // between the two calls.
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            text.resize(static_cast<size_t>(::GetWindowTextW(window, &text[0], length + 1)));
            facts.value = text;
        }
        return facts;
    }

    CVelWindow* element = Find(item.element);
    // With no element found the facts keep their defaults, so the item has no name and no action.
    if (!element) return facts;
    if (!element->IsVisibleDeep()) facts.state |= STATE_SYSTEM_INVISIBLE;
    if (element->IsDisabledDeep()) facts.state |= STATE_SYSTEM_UNAVAILABLE;
    if (element->m_uState & VelStateHover) facts.state |= STATE_SYSTEM_HOTTRACKED;
    // Focus on the element is not yet focus on the item: below it is narrowed to the one link, the
    // selected page or the element itself.
    const bool hasFocus = focused.element == item.element && !focused.window;
    facts.name = element->m_strAccName.empty() ? element->m_strText : element->m_strAccName;

    if (item.link >= 0) {
        auto* rich = dynamic_cast<CVelRichText*>(element);
        if (rich && item.link < static_cast<int>(rich->Links().size()))
            facts.name = rich->Links()[static_cast<size_t>(item.link)].text;
        facts.role = ROLE_SYSTEM_LINK;
        facts.state |= STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED;
        if (hasFocus && focused.link == item.link) facts.state |= STATE_SYSTEM_FOCUSED;
        // A non-empty action is also what makes accDoDefaultAction accept the item; read-only
        // roles leave it empty.
        facts.action = L"Jump";
        return facts;
    }
    if (item.tab >= 0) {
        auto* tabs = dynamic_cast<CVelTabCtrl*>(element);
        if (!tabs) return facts;
        // The page title replaces the tab control's own name set above, or all its pages would
        // read alike.
        facts.name = tabs->Page(item.tab)->m_strTitle;
        facts.role = ROLE_SYSTEM_PAGETAB;
        facts.state |= STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
        // The tab control has no item of its own, so its focus is shown on the selected page.
        if (item.tab == tabs->m_nCurSel) {
            facts.state |= STATE_SYSTEM_SELECTED;
            if (hasFocus) facts.state |= STATE_SYSTEM_FOCUSED;
        }
        facts.action = L"Switch";
        return facts;
    }

    const bool checked = (element->m_uState & VelStateChecked) != 0;
    switch (element->Role()) {
    case VelRole::PushButton:
        facts.role = ROLE_SYSTEM_PUSHBUTTON;
        facts.action = L"Press";
        break;
    case VelRole::CheckButton:
        facts.role = ROLE_SYSTEM_CHECKBUTTON;
        // The word tells what the action would do now, so it changes with the state.
        facts.action = checked ? L"Uncheck" : L"Check";
        if (checked) facts.state |= STATE_SYSTEM_CHECKED;
        break;
    case VelRole::RadioButton:
        facts.role = ROLE_SYSTEM_RADIOBUTTON;
        facts.action = L"Check";
        if (checked) facts.state |= STATE_SYSTEM_CHECKED;
        break;
    case VelRole::Link:
        facts.role = ROLE_SYSTEM_LINK;
        facts.action = L"Jump";
        facts.state |= STATE_SYSTEM_LINKED;
        if (!element->m_strHref.empty()) facts.value = element->m_strHref;
        break;
    case VelRole::Graphic:
        facts.role = ROLE_SYSTEM_GRAPHIC;
        facts.state |= STATE_SYSTEM_READONLY;
        break;
    case VelRole::ProgressBar: {
        facts.role = ROLE_SYSTEM_PROGRESSBAR;
        facts.state |= STATE_SYSTEM_READONLY;
        if (auto* bar = dynamic_cast<CVelProgress*>(element))
            facts.value = std::to_wstring(bar->Percent()) + L"%";
        break;
    }
    default: {
        facts.role = ROLE_SYSTEM_STATICTEXT;
        facts.state |= STATE_SYSTEM_READONLY;
        auto* rich = dynamic_cast<CVelRichText*>(element);
        // An accessible name given to the element wins. Otherwise the words of the markup replace
        // m_strText, so the reader hears text without tags.
        if (rich && rich->m_markup && element->m_strAccName.empty()) {
            std::string text;
            AppendPlainText(rich->m_markup.get(), 0, text);
            facts.name = platform::Utf8ToWide(text);
        }
        break;
    }
    }
    // Done after the switch so that it holds for every focusable role. Focus on a link inside the
    // element is left to that link's item.
    if (IsFocusableRole(element->Role())) {
        facts.state |= STATE_SYSTEM_FOCUSABLE;
        if (hasFocus && focused.link < 0) facts.state |= STATE_SYSTEM_FOCUSED;
    }
    if (element->m_uState & VelStatePushed) facts.state |= STATE_SYSTEM_PRESSED;
    return facts;
}

// wParam must be the one that came with WM_GETOBJECT. The caller keeps its own reference to the
// object and still has to release it. Without oleacc the answer is 0, meaning that no object is
// offered.
LRESULT AccessibleResult(WPARAM wParam, IAccessible* object) {
    auto result =
        reinterpret_cast<LresultFromObjectFn>(reinterpret_cast<void*>(OleaccFunction("LresultFromObject")));
    return result ? result(IID_IAccessible, wParam, object) : 0;
}

// --- the COM object ---

CVelAccessible::CVelAccessible(CVelDialogView* view) : m_view(view) {}

HRESULT CVelAccessible::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
        *object = static_cast<IAccessible*>(this);
        // This reference belongs to the caller, who must release it.
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG CVelAccessible::AddRef() {
    return static_cast<ULONG>(::InterlockedIncrement(&m_references));
}

ULONG CVelAccessible::Release() {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const LONG left = ::InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// Zero type infos tells clients that late binding is not offered, in line with the E_NOTIMPL of
// the next three methods. Clients call the IAccessible methods directly.
HRESULT CVelAccessible::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CVelAccessible::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

HRESULT CVelAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT CVelAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

// Accepts only VT_I4 ids. On success either `self` is true and `item` is untouched, or `item`
// holds the child. False means a bad id, or a view that is null or has no window.
bool CVelAccessible::Resolve(const VARIANT& child, AccessibleItem& item, bool& self) const {
    self = false;
    if (!m_view || !m_view->Handle() || child.vt != VT_I4) return false;
    if (child.lVal == CHILDID_SELF) {
        self = true;
        return true;
    }
    const std::vector<AccessibleItem> items = CollectItems(*m_view);
    // Ids run from 1 to the size of the list, because 0 is CHILDID_SELF.
    if (child.lVal < 1 || child.lVal > static_cast<long>(items.size())) return false;
    item = items[static_cast<size_t>(child.lVal - 1)];
    return true;
}

// Declares item, self, items and facts in the calling method and returns from that method when the
// id does not resolve. It therefore belongs after the out pointers have been checked and cleared.
// For the view itself `items` stays empty and `facts` keeps its defaults, so each method has to
// treat `self` separately.
#define VEL_RESOLVE(child)                                                                                   \
    AccessibleItem item;                                                                                     \
    bool self = false;                                                                                       \
    if (!Resolve(child, item, self)) return m_view ? E_INVALIDARG : CO_E_OBJNOTCONNECTED;                    \
    std::vector<AccessibleItem> items;                                                                       \
    AccessibleFacts facts;                                                                                   \
    if (!self) {                                                                                             \
        items = CollectItems(*m_view);                                                                       \
        facts = DescribeAccessibleItem(*m_view, items, static_cast<size_t>(child.lVal - 1));                 \
    }

HRESULT CVelAccessible::get_accParent(IDispatch** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!m_view || !m_view->Handle()) return CO_E_OBJNOTCONNECTED;
    auto create = reinterpret_cast<CreateStdAccessibleObjectFn>(
        reinterpret_cast<void*>(OleaccFunction("CreateStdAccessibleObject")));
    // Without oleacc no parent can be made; the caller gets S_FALSE and a null pointer.
    if (!create) return S_FALSE;
    // This object describes the client area. Its parent is the system's own object for the whole
    // window, which OBJID_WINDOW asks for.
    return create(m_view->Handle(), OBJID_WINDOW, IID_IDispatch, reinterpret_cast<void**>(parent));
}

HRESULT CVelAccessible::get_accChildCount(long* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (!m_view || !m_view->Handle()) return CO_E_OBJNOTCONNECTED;
    *count = static_cast<long>(CollectItems(*m_view).size());
    return S_OK;
}

HRESULT CVelAccessible::get_accChild(VARIANT child, IDispatch** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    VEL_RESOLVE(child);
    (void)facts;
    // S_FALSE with a null object tells the client to go on using this object together with the
    // child id.
    return self ? E_INVALIDARG : S_FALSE; // every child is a simple element
}

HRESULT CVelAccessible::get_accName(VARIANT child, BSTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    VEL_RESOLVE(child);
    // The view is named by its layer's title, and answers S_OK even when that is empty.
    if (self) {
        *name = Allocate(m_view->Layer().title);
        return S_OK;
    }
    if (facts.name.empty()) return S_FALSE;
    *name = Allocate(facts.name);
    return S_OK;
}

HRESULT CVelAccessible::get_accValue(VARIANT child, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    VEL_RESOLVE(child);
    // An empty edit box still has a value, namely the empty string. For other roles an empty text
    // means that there is no value.
    if (self || (facts.value.empty() && facts.role != ROLE_SYSTEM_TEXT)) return S_FALSE;
    *value = Allocate(facts.value);
    return S_OK;
}

HRESULT CVelAccessible::get_accDescription(VARIANT child, BSTR* description) {
    if (!description) return E_POINTER;
    *description = nullptr;
    VEL_RESOLVE(child);
    // Real windows have no element and so no tip. Links and pages give the tip of the element they
    // belong to.
    if (self || !item.element) return S_FALSE;
    CVelWindow* element = Find(item.element);
    if (!element || element->m_strTip.empty()) return S_FALSE;
    *description = Allocate(element->m_strTip);
    return S_OK;
}

HRESULT CVelAccessible::get_accRole(VARIANT child, VARIANT* role) {
    if (!role) return E_POINTER;
    ::VariantInit(role);
    VEL_RESOLVE(child);
    role->vt = VT_I4;
    role->lVal = self ? ROLE_SYSTEM_CLIENT : facts.role;
    return S_OK;
}

HRESULT CVelAccessible::get_accState(VARIANT child, VARIANT* state) {
    if (!state) return E_POINTER;
    ::VariantInit(state);
    VEL_RESOLVE(child);
    state->vt = VT_I4;
    if (self) {
        HWND hwnd = m_view->Handle();
        state->lVal = STATE_SYSTEM_FOCUSABLE;
        if (!::IsWindowVisible(hwnd)) state->lVal |= STATE_SYSTEM_INVISIBLE;
        // The view itself counts as focused only while no element inside it holds the focus.
        if (::GetFocus() == hwnd && !m_view->FocusedStop().element) state->lVal |= STATE_SYSTEM_FOCUSED;
        return S_OK;
    }
    state->lVal = facts.state;
    return S_OK;
}

HRESULT CVelAccessible::get_accHelp(VARIANT, BSTR* help) {
    // The pointer is cleared even though there is no help, so a caller that frees the string finds
    // null.
    if (help) *help = nullptr;
    return S_FALSE;
}

HRESULT CVelAccessible::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
}

HRESULT CVelAccessible::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
    if (shortcut) *shortcut = nullptr;
    return S_FALSE;
}

HRESULT CVelAccessible::get_accFocus(VARIANT* child) {
    if (!child) return E_POINTER;
    ::VariantInit(child);
    if (!m_view || !m_view->Handle()) return CO_E_OBJNOTCONNECTED;
    HWND focus = ::GetFocus();
    HWND hwnd = m_view->Handle();
    // With the focus outside the view and its child windows, the variant stays empty.
    if (focus != hwnd && !::IsChild(hwnd, focus)) return S_FALSE;
    const FocusStop stop = m_view->FocusedStop();
    const std::vector<AccessibleItem> items = CollectItems(*m_view);
    // The view itself is the answer unless a more exact item is found below.
    long id = CHILDID_SELF;
    if (stop.window) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].window == stop.window) id = static_cast<long>(i + 1);
    } else if (stop.element) {
        // This gives the element, or the selected page of a tab control. The loop then replaces it
        // with the link's own id when the focus is on a link.
        id = ChildIdOf(*m_view, stop.element);
        for (size_t i = 0; stop.link >= 0 && i < items.size(); ++i)
            if (items[i].element == stop.element && items[i].link == stop.link) id = static_cast<long>(i + 1);
    }
    child->vt = VT_I4;
    child->lVal = id;
    return S_OK;
}

HRESULT CVelAccessible::get_accSelection(VARIANT* children) {
    // No selection list is offered; the selected page shows in its own state instead.
    if (children) ::VariantInit(children);
    return S_FALSE;
}

HRESULT CVelAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (!action) return E_POINTER;
    *action = nullptr;
    VEL_RESOLVE(child);
    if (self || facts.action.empty()) return S_FALSE;
    *action = Allocate(facts.action);
    return S_OK;
}

HRESULT CVelAccessible::accSelect(long flags, VARIANT child) {
    VEL_RESOLVE(child);
    // Taking the focus is the only selection supported. The view itself answers S_FALSE whatever
    // the flags are.
    if (self || !(flags & SELFLAG_TAKEFOCUS)) return self ? S_FALSE : DISP_E_MEMBERNOTFOUND;
    // A hidden or disabled item is refused here, because the stop built below is marked usable
    // without a further test.
    if (!(facts.state & STATE_SYSTEM_FOCUSABLE) ||
        (facts.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)))
        return S_FALSE;
    // FocusStop::Same compares element, link and window, so this stop matches the one in the Tab
    // order. It has no field for a page: the item of any page focuses the tab control and does not
    // switch to that page.
    FocusStop stop;
    stop.element = item.element;
    stop.link = item.link;
    stop.window = item.window;
    stop.rect = facts.rect;
    stop.usable = true;
    m_view->SetFocusStop(stop);
    return S_OK;
}

HRESULT CVelAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    VEL_RESOLVE(child);
    RECT rect = facts.rect;
    // The facts hold no rectangle for the view itself, so its client area is used. Both are in
    // view coordinates and are mapped to the screen together.
    if (self) ::GetClientRect(m_view->Handle(), &rect);
    ::MapWindowPoints(m_view->Handle(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

// The list has one dimension, so down and right mean next, up and left mean previous. Nothing
// wraps: with 3 items, next from 3 and previous from 1 both give 0 and end in S_FALSE. First and
// last child apply only to the view, since items have no children.
HRESULT CVelAccessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (!end) return E_POINTER;
    ::VariantInit(end);
    VEL_RESOLVE(start);
    (void)facts;
    const long count = static_cast<long>(CollectItems(*m_view).size());
    long id = 0;
    if (self && direction == NAVDIR_FIRSTCHILD) id = count > 0 ? 1 : 0;
    if (self && direction == NAVDIR_LASTCHILD) id = count;
    if (!self && (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT))
        id = start.lVal < count ? start.lVal + 1 : 0;
    if (!self && (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT))
        id = start.lVal - 1;
    if (id <= 0) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = id;
    return S_OK;
}

HRESULT CVelAccessible::accHitTest(long left, long top, VARIANT* child) {
    if (!child) return E_POINTER;
    ::VariantInit(child);
    if (!m_view || !m_view->Handle()) return CO_E_OBJNOTCONNECTED;
    HWND hwnd = m_view->Handle();
    // The point arrives in screen coordinates, while the items are kept in view coordinates.
    POINT point = {left, top};
    ::ScreenToClient(hwnd, &point);
    RECT client;
    ::GetClientRect(hwnd, &client);
    if (!::PtInRect(&client, point)) return S_FALSE;
    const std::vector<AccessibleItem> items = CollectItems(*m_view);
    // A point in the client area that no item covers belongs to the view itself.
    long id = CHILDID_SELF;
    // The last one wins: later elements are drawn over earlier ones.
    for (size_t i = 0; i < items.size(); ++i) {
        // The full facts are needed because a hidden item keeps its rectangle and must not be hit.
        // A rich text is listed before its links, so a point on a link gives the link.
        const AccessibleFacts facts = DescribeAccessibleItem(*m_view, items, i);
        if (!(facts.state & STATE_SYSTEM_INVISIBLE) && ::PtInRect(&facts.rect, point))
            id = static_cast<long>(i + 1);
    }
    child->vt = VT_I4;
    child->lVal = id;
    return S_OK;
}

// S_OK says only that the request was queued, not that the action has been carried out.
HRESULT CVelAccessible::accDoDefaultAction(VARIANT child) {
    VEL_RESOLVE(child);
    if (self || facts.action.empty()) return DISP_E_MEMBERNOTFOUND;
    // Tested before posting, so that the reader learns at once that the item cannot be used.
    if (facts.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) return E_FAIL;
    // Posted: the action may open a modal window (a question), and the reader must not wait on it.
    return ::PostMessageW(m_view->Handle(), CVelDialogView::kAccessibleAction,
                          static_cast<WPARAM>(child.lVal), 0)
               ? S_OK
               : E_FAIL;
}

// Names come from the layout and the windows; clients cannot change them.
HRESULT CVelAccessible::put_accName(VARIANT, BSTR) {
    return E_NOTIMPL;
}

HRESULT CVelAccessible::put_accValue(VARIANT, BSTR) {
    return E_NOTIMPL;
}
