/*
 * Shows a tree of windowless elements in one real child window and turns mouse, keyboard and
 * screen reader input into notifications to the parent. Elements are remembered by handle and
 * looked up when needed, so one that has gone is simply not found. Changes gather in a pending
 * region; PaintTo redraws that part into a memory bitmap and copies the bitmap to the window. A
 * press sets the pushed and hover handles, and its release reports a click if the two still match;
 * keys and readers replay that same press. Real child windows take part in the focus order, and
 * their messages are passed to the parent or reflected.
 */
#include "skinui/host/vel_dialog_view.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <utility>

#include "platform/desktop_shell.h"
#include "platform/module.h"
#include "platform/unique_handle.h"
#include "skinui/controls/vel_rich_text.h"
#include "skinui/draw/vel_scale.h"
#include "skinui/controls/vel_tab_ctrl.h"
#include "skinui/host/control_reflection.h"
#include "skinui/host/vel_accessible.h"
#include "skinui/window/vel_notify.h"
#include "skinui/window/vel_window_registry.h"

namespace {

const wchar_t kViewClass[] = L"VelDialogView";
const DWORD kViewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP; // 0x52010000
// The hit code in the low bits makes the system start a mouse drag at once; plain SC_MOVE would
// wait for the arrow keys.
const WPARAM kMoveFromCaption = SC_MOVE + HTCAPTION;                           // 0xF012
const WPARAM kMaximizeFromCaption = SC_MAXIMIZE + HTCAPTION;                   // 0xF032
const WPARAM kRestoreFromCaption = SC_RESTORE + HTCAPTION;                     // 0xF122

// Null for handle 0 and for an element that is no longer registered, so callers test the result.
CVelWindow* Find(ElementHandle handle) {
    return handle ? VelWindowRegistry::Instance().Find(handle) : nullptr;
}

bool ClassIs(const CVelWindow* element, const char* name) {
    return std::strcmp(element->GetObjectClass(), name) == 0;
}

// The signed casts matter while the mouse is captured: left of or above the view the coordinates
// are negative.
POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// Describes the view as a single tool. Adding and updating must use the same hwnd and uId, or the
// tooltip won't find the tool again, so both calls build their record here.
TTTOOLINFOW ToolInfo(HWND view, wchar_t* text) {
    TTTOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND;
    info.hwnd = ::GetParent(view);
    info.uId = reinterpret_cast<UINT_PTR>(view);
    info.hinst = platform::GetModule().Instance();
    info.lpszText = text;
    return info;
}

} // namespace

CVelDialogView::CVelDialogView() = default;

CVelDialogView::~CVelDialogView() {
    // A reader may hold the accessible object for longer than the view lives, so it is cut off
    // before anything it could ask about goes.
    ReleaseAccessible();
    // The window goes first, while the shadow that watches it still exists.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    if (m_tooltip && ::IsWindow(m_tooltip)) ::DestroyWindow(m_tooltip);
}

HWND CVelDialogView::CreateView(HWND parent) {
    // A second call with a living window changes nothing and ignores the parent given.
    if (m_hWnd && ::IsWindow(m_hWnd)) return m_hWnd;
    RECT empty = {};
    HWND view = Create(kViewClass, parent, m_layer.title.c_str(), kViewStyle, WS_EX_CONTROLPARENT, empty,
                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ViewControlId)));
    if (!view) return nullptr;

    // Covers a layout that was loaded before the window existed; OnLayoutLoaded does the same for
    // one that comes later.
    SetContainer(view);
    if (m_tooltip && ::IsWindow(m_tooltip)) ::DestroyWindow(m_tooltip);
    m_tooltip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, view, nullptr, platform::GetModule().Instance(), nullptr);
    if (m_tooltip) {
        // The text is a placeholder until the mouse enters an element and SetTooltipText replaces
        // it. Setting a maximum width is what makes a tooltip honour line breaks.
        TTTOOLINFOW info = ToolInfo(view, LPSTR_TEXTCALLBACKW);
        ::SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        ::SendMessageW(m_tooltip, TTM_ACTIVATE, TRUE, 0);
        ::SendMessageW(m_tooltip, TTM_SETMAXTIPWIDTH, 0, 5000);
    }
    ClearPendingRegion();

    m_shadow.Attach(view);
    m_shadow.SetPosition(0, 0);
    m_shadow.SetDarkness(150);
    ApplyDpi();
    return view;
}

// Scales from the fixed base values each time, so rounding errors don't add up over several DPI
// changes.
void CVelDialogView::ApplyDpi() {
    m_shadow.SetSize(VelScale(8));
    m_shadow.SetSharpness(static_cast<unsigned>(VelScale(15)));
    RepositionItems();
}

RECT CVelDialogView::ClientRect() const {
    RECT client = {};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    return client;
}

void CVelDialogView::RepositionItems() {
    if (!m_hWnd) return;
    RECT client = ClientRect();
    // The view is created with an empty rectangle, so the first calls end here; the layout is done
    // once OnSize brings a real width.
    if (client.right - client.left <= 0) return;
    VelLayout::RepositionItems(client);
    InvalidateAll();
}

void CVelDialogView::ClearPendingRegion() {
    m_pendingRegion.reset();
}

void CVelDialogView::InvalidateAll() {
    // A missing region means the whole view. The flag protects that until the next paint: if
    // InvalidateViewRect adds a small rectangle after this call, PaintTo throws that region away,
    // and the redraw is not cut down to it.
    m_nResetRegion = 1;
    m_nNeedRedraw = 1;
    ClearPendingRegion();
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Keeps two records: the pending region says what to redraw in the bitmap, the window's own update
// region what to copy to the screen. The pending region grows as a union until PaintTo clears it.
void CVelDialogView::InvalidateViewRect(const RECT& rect) {
    platform::RegionHandle added(::CreateRectRgnIndirect(&rect));
    if (!m_pendingRegion) {
        m_pendingRegion = std::move(added);
    } else if (added) {
        ::CombineRgn(m_pendingRegion.get(), m_pendingRegion.get(), added.get(), RGN_OR);
    }
    m_nNeedRedraw = 1;
    if (m_hWnd) ::InvalidateRect(m_hWnd, &rect, FALSE);
}

// Pass false for checkVisible when an element has just been hidden: the place it left must still
// be repainted.
void CVelDialogView::InvalidateElement(CVelWindow* element, bool checkVisible) {
    if (!element) return;
    if (checkVisible && !element->IsVisibleDeep()) return;
    InvalidateViewRect(element->m_rect);
}

void CVelDialogView::ChangeState(CVelWindow* element, UINT clearBits, UINT setBits) {
    if (!element) return;
    // Set first, then clear, so a bit given in both ends up cleared: state 5 with clear 1 and set
    // 2 gives 6.
    element->m_uState = (element->m_uState | setBits) & ~clearBits;
    if (element->NeedRedrawWhenStateChange()) InvalidateElement(element, true);
}

void CVelDialogView::OnLayoutInvalid() {
    InvalidateAll();
}

void CVelDialogView::OnLayoutLoaded() {
    if (m_hWnd) SetContainer(m_hWnd);
    // These handles belong to the layout that was there before and must not lead to an element of
    // the new one.
    m_hoverHandle = 0;
    m_pushedHandle = 0;
    RepositionItems();
}

// --- item operations ---

bool CVelDialogView::SetItemVisible(UINT id, bool show) {
    CVelWindow* element = FindItem(id);
    if (!element) return false;
    // The element hears of the change first; the repaint then skips the visibility test, since
    // after hiding the test would fail and the old picture would stay.
    element->SendElementMessage(WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    InvalidateElement(element, false);
    RaiseAccessibleEvent(show ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, element);
    return true;
}

bool CVelDialogView::EnableItem(UINT id, bool enable) {
    CVelWindow* element = FindItem(id);
    if (!element) return false;
    // Disabling also drops the hover bit, because OnMouseMove leaves a disabled element's state
    // alone when the mouse moves off it.
    if (enable)
        element->m_uState &= ~VelStateDisabled;
    else
        element->m_uState = (element->m_uState & ~VelStateHover) | VelStateDisabled;
    InvalidateElement(element, true);
    RaiseAccessibleEvent(EVENT_OBJECT_STATECHANGE, element);
    return true;
}

bool CVelDialogView::SetItemCheck(UINT id) {
    CVelWindow* element = FindItem(id);
    if (!element) return false;
    // This sets the mark and has no way to clear it; other elements, such as the rest of a radio
    // group, are not touched here.
    element->m_uState |= VelStateChecked;
    InvalidateElement(element, true);
    RaiseAccessibleEvent(EVENT_OBJECT_STATECHANGE, element);
    return true;
}

bool CVelDialogView::GetItemCheck(UINT id) {
    CVelWindow* element = FindItem(id);
    return element && (element->m_uState & VelStateChecked) != 0;
}

bool CVelDialogView::SetItemText(UINT id, const std::wstring& text) {
    CVelWindow* element = FindItem(id);
    if (!element) return false;
    // Invalidated before and after, because the new text may change the element's rectangle: the
    // old place has to be cleared and the new one drawn.
    InvalidateElement(element, true);
    element->SetInnerText(text);
    InvalidateElement(element, true);
    return true;
}

std::wstring CVelDialogView::GetItemText(UINT id) {
    CVelWindow* element = FindItem(id);
    // An unknown id gives the same empty string as an element without text.
    return element ? element->m_strText : std::wstring();
}

bool CVelDialogView::SetItemAttribute(UINT id, const char* name, const char* value) {
    CVelWindow* element = FindItem(id);
    // A null name is refused, while a null value is passed on as empty text.
    if (!element || !name) return false;
    InvalidateElement(element, true);
    element->SetAttribute(name, value ? value : "", false);
    InvalidateElement(element, true);
    return true;
}

// --- painting ---

void CVelDialogView::PaintTo(HDC dc) {
    // Set by InvalidateAll: rectangles gathered since then are dropped, so the whole view is
    // drawn.
    if (m_nResetRegion) {
        ClearPendingRegion();
        m_nResetRegion = 0;
    }
    // Elements are drawn only after a change. When the window was merely uncovered, the bitmap is
    // still right and the copy below is enough.
    if (m_nNeedRedraw && m_memBitmap) {
        platform::MemoryDc memory(::CreateCompatibleDC(nullptr));
        if (memory) {
            platform::SelectObjectScope select(memory.get(), m_memBitmap.get());
            PaintTree(memory.get(), m_pendingRegion.get(), ClientRect());
            // Comes after the elements, to lie on top of them, and before the region is cleared,
            // because the cue is clipped to that region.
            DrawFocusCue(memory.get());
        }
        ClearPendingRegion();
        m_nNeedRedraw = 0;
    }
    if (m_memBitmap && dc) {
        BITMAP info = {};
        ::GetObjectW(m_memBitmap.get(), sizeof(info), &info);
        platform::MemoryDc memory(::CreateCompatibleDC(dc));
        if (!memory) return;
        platform::SelectObjectScope select(memory.get(), m_memBitmap.get());
        ::BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory.get(), 0, 0, SRCCOPY);
    }
}

void CVelDialogView::OnSize() {
    // The old bitmap has the wrong size. With no width none replaces it, and PaintTo then draws
    // nothing until the next WM_SIZE.
    m_memBitmap.reset();
    RECT client = ClientRect();
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0) return;
    {
        // The bitmap is made for the screen's DC because one made for a fresh memory DC would be
        // monochrome.
        platform::WindowDc screen(nullptr);
        m_memBitmap.reset(::CreateCompatibleBitmap(screen.get(), width, height));
    }
    if (m_memBitmap) {
        platform::MemoryDc memory(::CreateCompatibleDC(nullptr));
        platform::SelectObjectScope select(memory.get(), m_memBitmap.get());
        ::PatBlt(memory.get(), 0, 0, width, height, BLACKNESS);
    }
    // Also marks everything for redraw, which fills the new bitmap at the next paint.
    RepositionItems();

    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    ::OffsetRect(&window, -window.left, -window.top);
    // Window regions count from the window's own corner, hence the shift to 0,0 above. The
    // function leaves out the right and bottom edge, so a window 400 wide needs 401.
    platform::RegionHandle rounded(::CreateRoundRectRgn(0, 0, window.right + 1, window.bottom + 1, 6, 6));
    // The system owns the region once it is set.
    if (rounded && ::SetWindowRgn(m_hWnd, rounded.get(), TRUE)) rounded.release();
}

// --- mouse ---

void CVelDialogView::NotifyParent(UINT code, UINT itemId, const char* elementName) {
    // Sends, not posts: the parent's handler has run to its end when this returns, and it may have
    // changed the layout. The record and the name it points to are valid only during the call.
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    VelNotifyClick record = {};
    record.head.hwndFrom = m_hWnd;
    record.head.idFrom = ViewControlId;
    record.head.code = code;
    record.head.itemId = itemId;
    record.elementName = elementName;
    // A box toggled by the click is announced before the owner acts on it.
    if (code == velnotify::NotifyClick) {
        CVelWindow* clicked = FindItem(itemId);
        if (clicked && (clicked->Role() == VelRole::CheckButton || clicked->Role() == VelRole::RadioButton))
            RaiseAccessibleEvent(EVENT_OBJECT_STATECHANGE, clicked);
    }
    ::SendMessageW(parent, WM_NOTIFY, ViewControlId, reinterpret_cast<LPARAM>(&record));
}

void CVelDialogView::SetTooltipText(const std::wstring& tip) {
    if (!m_tooltip) return;
    // The structure wants a writable pointer, so a copy is passed. An empty tip is sent as well,
    // which stops the tooltip from showing the previous element's text.
    std::wstring text = tip;
    TTTOOLINFOW info = ToolInfo(m_hWnd, &text[0]);
    ::SendMessageW(m_tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CVelDialogView::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // Windows reports a leave once per request, so OnMouseLeave clears the flag and the next move
    // asks again. A failed request leaves it 0 and is retried in the same way.
    if (!m_nTracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
        m_nTracking = ::TrackMouseEvent(&track) ? 1 : 0;
    }
    const ElementHandle hit = HitTest(PointOf(lParam));
    CVelWindow* element = Find(hit);
    if (!element) return; // outside the roots: the hover stays as it was
    const bool disabled = element->IsDisabledDeep();
    if (!disabled) element->SendElementMessage(WM_MOUSEMOVE, wParam, lParam);
    // Goes out on every move over an element, even a disabled one; the code after the next line
    // runs only when the element under the mouse has changed.
    NotifyParent(velnotify::NotifyHover, element->m_uId);
    if (hit == m_hoverHandle) return;

    // Looked up only now, since the element may have gone since the last move.
    if (CVelWindow* old = Find(m_hoverHandle)) {
        if (!old->IsDisabledDeep()) {
            ChangeState(old, VelStateHover, 0);
            old->SendElementMessage(WM_MOUSELEAVE, 0, 0);
            NotifyParent(velnotify::NotifyLeave, old->m_uId);
        }
    }
    if (!disabled) ChangeState(element, 0, VelStateHover);
    // Remembered for a disabled element too, so that its tooltip and cursor still work.
    m_hoverHandle = hit;
    SetTooltipText(element->m_strTip);
}

void CVelDialogView::OnMouseLeave() {
    m_nTracking = 0;
    UINT lastId = 0;
    if (m_hoverHandle) {
        if (CVelWindow* hovered = Find(m_hoverHandle)) {
            ChangeState(hovered, VelStateHover, 0);
            hovered->SendElementMessage(WM_MOUSELEAVE, 0, 0);
            lastId = hovered->m_uId;
        }
        m_hoverHandle = 0;
    }
    // Leaving the view cancels a press: with the pushed handle at 0, the later button-up reports
    // no click.
    if (m_pushedHandle) {
        if (CVelWindow* pushed = Find(m_pushedHandle)) {
            ChangeState(pushed, VelStatePushed, 0);
            lastId = pushed->m_uId;
        }
        m_pushedHandle = 0;
    }
    // One notice covers both: the pushed element's id if there was a press, otherwise the hovered
    // one's, or 0 if there was neither.
    NotifyParent(velnotify::NotifyLeave, lastId);
}

void CVelDialogView::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    const POINT point = PointOf(lParam);
    // The header is tested by itself first because it doubles as the title bar.
    ElementHandle hit = m_layer.hasHeader ? m_header.HitTest(point) : 0;
    if (CVelWindow* headerHit = Find(hit)) {
        // In a top-level window, a header element that can't be pressed starts a window drag. The
        // press ends here even if the layer forbids moving. In a child layer the header is like
        // the other parts.
        if (!headerHit->IsPressable() && !(m_layer.style & WS_CHILD)) {
            HWND parent = ::GetParent(m_hWnd);
            if (parent && !::IsIconic(parent) && m_layer.canMove)
                ::SendMessageW(parent, WM_SYSCOMMAND, kMoveFromCaption, 0); // returns when the drag ends
            return;
        }
    }
    // Header, body and footer are tried in this order, and the first hit wins.
    if (!hit && m_layer.hasBody) hit = m_body.HitTest(point);
    if (!hit && m_layer.hasFooter) hit = m_footer.HitTest(point);
    CVelWindow* element = Find(hit);
    // While one press holds the capture, a second one is not begun.
    if (!element || element->IsDisabledDeep() || m_nCaptured) return;

    ::SetCapture(m_hWnd);
    m_nCaptured = 1;
    // The hover is set along with the pushed handle because a press can come without a mouse move
    // before it, and the release compares the two.
    m_hoverHandle = hit;
    m_pushedHandle = hit;
    ChangeState(element, 0, VelStatePushed);
    element->SendElementMessage(WM_LBUTTONDOWN, wParam, lParam);
    NotifyParent(velnotify::NotifyMouseDown, element->m_uId);
}

void CVelDialogView::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    ::SetFocus(m_hWnd);
    if (m_nCaptured) {
        m_nCaptured = 0; // before ReleaseCapture, whose WM_CAPTURECHANGED may come back here
        ::ReleaseCapture();
    }
    // No pushed element means that the press was cancelled by a leave, or that it never began on
    // an element.
    if (!m_pushedHandle) return;
    // The click is collected here and sent last, after the press is fully closed: the owner's
    // handler may open another dialog or change the layout. The class name is copied so that it
    // outlives the element.
    bool report = false;
    UINT id = 0;
    std::string name;
    if (CVelWindow* element = Find(m_pushedHandle)) {
        ChangeState(element, VelStatePushed, 0);
        // Released where it was pressed. Press one element and drag to another, and OnMouseMove
        // has changed the hover, so no click results.
        if (m_pushedHandle == m_hoverHandle) {
            element->SendElementMessage(WM_LBUTTONUP, wParam, lParam);
            // An element with an address opens it and sends no click, even if it has an id. One
            // with neither an address nor an id stays silent.
            if (!element->m_strHref.empty()) {
                // As the desktop's user: the installer's rights are not the browser's business.
                platform::OpenAsDesktopUser(element->m_strHref);
            } else if (element->m_uId) {
                report = true;
                id = element->m_uId;
                name = element->GetObjectClass();
            }
        }
    }
    m_pushedHandle = 0;
    if (report) NotifyParent(velnotify::NotifyClick, id, name.c_str());
}

void CVelDialogView::OnLButtonDblClk(LPARAM lParam) {
    // Stands in for a double click on a caption: only the header counts, its buttons and links are
    // left out, and the layer must allow resizing.
    const ElementHandle hit = m_layer.hasHeader ? m_header.HitTest(PointOf(lParam)) : 0;
    CVelWindow* element = Find(hit);
    if (!element || ClassIs(element, "button") || ClassIs(element, "imgbtn")) return;
    if (ClassIs(element, "link") || !m_layer.resize) return;
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    ::SendMessageW(parent, WM_SYSCOMMAND, ::IsZoomed(parent) ? kRestoreFromCaption : kMaximizeFromCaption, 0);
}

// A result of 1 says the cursor is set and stops further handling; 0 lets the system go on to the
// real window under the mouse.
LRESULT CVelDialogView::OnSetCursor() {
    if (CVelWindow* hovered = Find(m_hoverHandle)) {
        if (ClassIs(hovered, "realwnd")) return 0; // the real window sets its own cursor
        if (hovered->IsDisabledDeep())
            ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
        else
            hovered->OnSetCursor();
        return 1;
    }
    ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    return 1;
}

// --- keyboard ---

FocusStop CVelDialogView::FocusedStop() const {
    // The focus as the focus order sees it. If a direct child window has it, that window is the
    // stop, whatever m_focus still holds; with the focus elsewhere the stop is empty.
    HWND focus = ::GetFocus();
    if (!m_hWnd || !focus) return FocusStop();
    if (focus != m_hWnd) {
        if (::GetParent(focus) != m_hWnd) return FocusStop();
        FocusStop stop;
        stop.window = focus;
        return stop;
    }
    return m_focus;
}

bool CVelDialogView::MoveFocus(bool forward) {
    // Collected anew for each move, so elements shown, hidden or disabled since the last Tab are
    // taken into account.
    const std::vector<FocusStop> stops = CollectFocusStops(*this, m_hWnd);
    const int next = NextFocusStop(stops, FindFocusStop(stops, FocusedStop()), forward);
    if (next < 0) return false;
    SetFocusStop(stops[static_cast<size_t>(next)]);
    // Moving by keyboard is what brings up the cue; a mouse click doesn't show it.
    ShowFocusCue(true);
    return true;
}

void CVelDialogView::SetFocusStop(const FocusStop& stop) {
    // Must come before m_focus changes, since it repaints the place stored there.
    InvalidateFocusCue();
    if (stop.window) {
        m_focus = FocusStop();
        ::SetFocus(stop.window);
        // Selects the whole text on entry, as the dialog manager does when tabbing into an edit
        // control.
        if (::SendMessageW(stop.window, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            ::SendMessageW(stop.window, EM_SETSEL, 0, -1);
        return;
    }
    // Stored before SetFocus: that call runs the WM_SETFOCUS case, which hands the focus to a real
    // window if no element is recorded.
    m_focus = stop;
    if (m_hWnd && ::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
    InvalidateFocusCue();
    if (m_hWnd && stop.element) {
        // This is the element's own id. For a link inside it the loop looks for the link's entry:
        // found at index 6, it is reported as child 7.
        long id = CVelAccessible::ChildIdOf(*this, stop.element);
        const std::vector<AccessibleItem> items = CVelAccessible::CollectItems(*this);
        for (size_t i = 0; stop.link >= 0 && i < items.size(); ++i)
            if (items[i].element == stop.element && items[i].link == stop.link) id = static_cast<long>(i + 1);
        // Id 0 would name the view itself, so nothing is raised for an element that has no item.
        if (id) ::NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT, id);
    }
}

void CVelDialogView::ShowFocusCue(bool show) {
    if (m_bFocusCue == show) return;
    m_bFocusCue = show;
    InvalidateFocusCue();
}

// Uses the rectangle of the last drawing, which DrawFocusCue keeps up to date, so the pixels
// cleared are those really drawn.
void CVelDialogView::InvalidateFocusCue() {
    if (m_focus.element && m_hWnd) InvalidateViewRect(m_focus.rect);
}

void CVelDialogView::DrawFocusCue(HDC dc) {
    if (!m_bFocusCue || !m_focus.element || !m_hWnd || ::GetFocus() != m_hWnd) return;
    // The stop as it is now: the element may have moved, gone or been hidden since it took the focus.
    const std::vector<FocusStop> stops = CollectFocusStops(*this, nullptr);
    const int at = FindFocusStop(stops, m_focus);
    if (at < 0 || !stops[static_cast<size_t>(at)].usable) return;
    m_focus.rect = stops[static_cast<size_t>(at)].rect;
    const RECT& r = m_focus.rect;
    const int saved = ::SaveDC(dc);
    // Outside the pending region the bitmap keeps its old pixels, so the cue is drawn only where
    // the elements were repainted. SaveDC and RestoreDC keep this clip away from the caller.
    if (m_pendingRegion) ::SelectClipRgn(dc, m_pendingRegion.get());
    // Every other pixel dark, the rest light: the cue shows on any background, as the system's
    // dotted focus rectangle does, and is drawn inside the element so that its own repaint clears it.
    int n = 0;
    auto dot = [&](int x, int y) { ::SetPixelV(dc, x, y, (n++ & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0)); };
    // Runs clockwise with one counter for the four sides, so the pattern carries on round the
    // corners and each corner is drawn once. A 4 by 3 rectangle takes 4 + 2 + 3 + 1 = 10 pixels,
    // beginning dark.
    for (int x = r.left; x < r.right; ++x)
        dot(x, r.top);
    for (int y = r.top + 1; y < r.bottom; ++y)
        dot(r.right - 1, y);
    for (int x = r.right - 2; x >= r.left; --x)
        dot(x, r.bottom - 1);
    for (int y = r.bottom - 2; y > r.top; --y)
        dot(r.left, y);
    ::RestoreDC(dc, saved);
}

// Replays a full press and release, so that a key or a reader's action has the same effect as a
// mouse click, notifications included. Refused during a real press, whose pushed handle it would
// overwrite.
void CVelDialogView::ActivateElement(CVelWindow* element) {
    if (!element || element->IsDisabledDeep() || m_nCaptured) return;
    // The elements are given their middle as the click point: left 10, right 110, top 20 and
    // bottom 44 make 60,32.
    const LPARAM centre = MAKELPARAM(static_cast<WORD>((element->m_rect.left + element->m_rect.right) / 2),
                                     static_cast<WORD>((element->m_rect.top + element->m_rect.bottom) / 2));
    // Where the mouse really is. It is put back at the end unless a handler has changed the hover
    // in the meantime.
    const ElementHandle hover = m_hoverHandle;
    // The release path below reports a click only for the element that is both hovered and pressed.
    m_hoverHandle = element->m_handle;
    m_pushedHandle = element->m_handle;
    ChangeState(element, 0, VelStatePushed);
    element->SendElementMessage(WM_LBUTTONDOWN, 0, centre);
    NotifyParent(velnotify::NotifyMouseDown, element->m_uId);
    OnLButtonUp(0, centre);
    if (m_hoverHandle == element->m_handle) m_hoverHandle = hover;
}

bool CVelDialogView::OnKeyDown(WPARAM key) {
    // False sends the key on to the dialog. That is right when a real window has the focus or no
    // element does.
    if (::GetFocus() != m_hWnd || !m_focus.element) return false;
    // Combinations with Ctrl or Alt are not element keys.
    if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) return false;
    CVelWindow* element = Find(m_focus.element);
    if (!element || !element->IsVisibleDeep() || element->IsDisabledDeep()) return false;
    const VelRole role = element->Role();
    // A link inside rich text is a stop of its own and answers to Enter alone.
    if (m_focus.link >= 0) {
        auto* rich = dynamic_cast<CVelRichText*>(element);
        if (key != VK_RETURN || !rich) return false;
        rich->FollowLink(m_focus.link);
        return true;
    }
    switch (key) {
    case VK_SPACE:
        // Space presses buttons and boxes, Enter buttons and links. Enter on a check box is
        // therefore not used here and reaches the dialog, which treats it as OK.
        if (role != VelRole::PushButton && role != VelRole::CheckButton && role != VelRole::RadioButton)
            return false;
        ActivateElement(element);
        return true;
    case VK_RETURN:
        if (role != VelRole::PushButton && role != VelRole::Link) return false;
        ActivateElement(element);
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        auto* tabs = dynamic_cast<CVelTabCtrl*>(element);
        if (!tabs) return false;
        const int step = key == VK_RIGHT ? 1 : -1;
        // Skips hidden pages and does not wrap round: from page 1 with page 2 hidden, Right
        // selects page 3. With nothing further that way the selection stays, but the key still
        // counts as used.
        for (int at = tabs->m_nCurSel + step; at >= 0 && at < tabs->TabCount(); at += step) {
            if (tabs->Page(at)->m_nHide) continue;
            tabs->SetCurSel(at);
            break;
        }
        ShowFocusCue(true);
        return true;
    }
    default:
        return false;
    }
}

// --- screen readers ---

void CVelDialogView::RaiseAccessibleEvent(DWORD event, const CVelWindow* element) {
    if (!m_hWnd || !element) return;
    // Elements that are not in the reader's list have id 0 and raise no event.
    if (const long id = CVelAccessible::ChildIdOf(*this, element->m_handle))
        ::NotifyWinEvent(event, m_hWnd, OBJID_CLIENT, id);
}

void CVelDialogView::NotifyAccessibleValueChange(UINT id) {
    if (!m_hWnd) return;
    CVelWindow* element = FindItem(id);
    if (element && element->Role() == VelRole::ProgressBar) {
        RaiseAccessibleEvent(EVENT_OBJECT_VALUECHANGE, element);
        return;
    }
    // If the id is not a progress element, it may belong to a real control of the view, which is
    // listed by its window and not by an element.
    HWND window = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    const std::vector<AccessibleItem> items = CVelAccessible::CollectItems(*this);
    for (size_t i = 0; window && i < items.size(); ++i)
        if (items[i].window == window)
            ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, m_hWnd, OBJID_CLIENT, static_cast<long>(i + 1));
}

void CVelDialogView::DoAccessibleAction(long childId) {
    const std::vector<AccessibleItem> items = CVelAccessible::CollectItems(*this);
    // Ids start at 1, so with 5 items 1 to 5 are valid and id 5 is index 4. The list is built
    // afresh and the request may be out of date, hence the checks here and below.
    if (childId < 1 || childId > static_cast<long>(items.size())) return;
    const AccessibleItem& item = items[static_cast<size_t>(childId - 1)];
    if (item.window) {
        FocusStop stop;
        stop.window = item.window;
        // A real window is only given the focus; it is not clicked.
        if (::IsWindowVisible(item.window) && ::IsWindowEnabled(item.window)) SetFocusStop(stop);
        return;
    }
    CVelWindow* element = Find(item.element);
    if (!element || !element->IsVisibleDeep() || element->IsDisabledDeep()) return;
    if (item.link >= 0) {
        if (auto* rich = dynamic_cast<CVelRichText*>(element)) rich->FollowLink(item.link);
        return;
    }
    if (item.tab >= 0) {
        if (auto* tabs = dynamic_cast<CVelTabCtrl*>(element)) tabs->SetCurSel(item.tab);
        return;
    }
    // Plain text and pictures are in the list too, but have nothing to press.
    if (IsFocusableRole(element->Role())) ActivateElement(element);
}

void CVelDialogView::ReleaseAccessible() {
    if (!m_accessible) return;
    // Disconnect comes first, because Release gives up only the view's own reference and a reader
    // may still hold others. A second call does nothing, so both WM_DESTROY and the destructor can
    // make it.
    m_accessible->Disconnect();
    m_accessible->Release();
    m_accessible = nullptr;
}

// --- message map ---

LRESULT CVelDialogView::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // The tool was added without subclassing, so the tooltip learns of mouse messages only through
    // this relay.
    if (message >= WM_MOUSEFIRST && message <= 0x020D && m_tooltip) {
        MSG relay = {m_hWnd, message, wParam, lParam, 0, {0, 0}};
        ::SendMessageW(m_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
    }
    // Assumed true; cases that let the message go further set it back.
    handled = true;
    switch (message) {
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_PRINT:
        // Printing uses the same path as painting, so pending changes are drawn here too.
        PaintTo(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        PaintTo(dc);
        ::EndPaint(m_hWnd, &paint);
        return 0;
    }
    case WM_DESTROY:
        m_memBitmap.reset();
        ReleaseAccessible();
        return 0;
    case WM_GETOBJECT:
        // Compared as 32-bit values, because the id is negative and may arrive sign-extended or
        // not in a 64-bit lParam. The object is made on the first request and kept; a result of 0
        // leaves the message unhandled.
        if (static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT)) {
            if (!m_accessible) m_accessible = new CVelAccessible(this);
            if (const LRESULT result = AccessibleResult(wParam, m_accessible)) return result;
        }
        handled = false;
        return 0;
    case kAccessibleAction:
        DoAccessibleAction(static_cast<long>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // The copied bitmap covers the client area, so erasing first would only flicker.
        return 1;
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(wParam, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(lParam);
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor();
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
        if (OnKeyDown(wParam)) return 0;
        // The view wants every key, so the dialog manager hands Enter and Esc to it rather than to
        // the dialog: the dialog turns them into its click notifications.
        HWND parent = ::GetParent(m_hWnd);
        if (parent) ::SendMessageW(parent, message, wParam, lParam);
        handled = false;
        return 0;
    }
    case WM_SETFOCUS:
        // Without a real child to take it, the focus stays here so that keys still arrive; an element
        // that has the keyboard keeps it.
        if (!m_focus.element) {
            // Looks for the first tab stop among the real windows. The view itself can come back
            // from the search and must not be given the focus again.
            if (HWND next = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE)) {
                if (next != m_hWnd) ::SetFocus(next);
            }
        }
        InvalidateFocusCue();
        handled = false;
        return 0;
    case WM_KILLFOCUS:
        // The focus cue is drawn only while the view has the focus, so its place must be repainted
        // when that ends.
        InvalidateFocusCue();
        handled = false;
        return 0;
    case WM_UPDATEUISTATE:
        // The flag means hidden, so clearing it shows the cue and setting it hides the cue.
        if (HIWORD(wParam) & UISF_HIDEFOCUS) {
            if (LOWORD(wParam) == UIS_CLEAR) ShowFocusCue(true);
            if (LOWORD(wParam) == UIS_SET) ShowFocusCue(false);
        }
        handled = false;
        return 0;
    case WM_NOTIFY: {
        const auto* head = reinterpret_cast<const NMHDR*>(lParam);
        // A repaint request for a part of the view is settled here and does not reach the parent.
        if (head->code == velnotify::NotifyInvalidateRect) {
            InvalidateViewRect(reinterpret_cast<const VelNotifyInvalidateRect*>(lParam)->rect);
            return 0;
        }
        // The control that sent it may answer first. An answer other than 0 is final; with 0 the
        // parent is asked as for other notifications.
        if (head->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
            LRESULT result = 0;
            if (ReflectControlMessage(m_hWnd, message, wParam, lParam, result) && result != 0) return result;
        }
        HWND parent = ::GetParent(m_hWnd);
        return parent ? ::SendMessageW(parent, message, wParam, lParam) : 0;
    }
    case WM_COMMAND:
    case WM_VSCROLL:
    case WM_HSCROLL: {
        // The real windows are children of the view, but the owner class listens at the dialog, so
        // their commands and scrolling are passed up with the parent's answer returned.
        HWND parent = ::GetParent(m_hWnd);
        return parent ? ::SendMessageW(parent, message, wParam, lParam) : 0;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_PARENTNOTIFY: {
        LRESULT result = 0;
        // These go back to the control they concern, so it can draw or colour itself. Whether it
        // did decides handled, and its result is the answer to Windows.
        handled = ReflectControlMessage(m_hWnd, message, wParam, lParam, result);
        return result;
    }
    default:
        handled = false;
        return 0;
    }
}
