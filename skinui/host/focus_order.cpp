/*
 * Builds the list of places where the keyboard can stop and walks it. CollectFocusStops takes the
 * elements of header, body and footer depth first, then slots in each real child window by its
 * position. FindFocusStop turns a known stop into an index of such a list, and NextFocusStop moves
 * on from that index past unusable stops.
 */
#include "skinui/host/focus_order.h"

#include "skinui/controls/vel_rich_text.h"
#include "skinui/layout/vel_container_wnd.h"

namespace {

bool Usable(const CVelWindow& element) {
    return element.IsVisibleDeep() && !element.IsDisabledDeep() &&
           element.m_rect.right > element.m_rect.left && element.m_rect.bottom > element.m_rect.top;
}

void CollectElements(const CVelWindow& element, std::vector<FocusStop>& stops) {
    // A rich text is no stop itself: it gives one stop per link, or none without links. Its links
    // share the usability of the whole element.
    if (const auto* rich = dynamic_cast<const CVelRichText*>(&element)) {
        const bool usable = Usable(element);
        for (size_t i = 0; i < rich->Links().size(); ++i)
            stops.push_back({element.m_handle, static_cast<int>(i), nullptr, rich->Links()[i].rect, usable});
        return;
    }
    if (IsFocusableRole(element.Role()))
        stops.push_back({element.m_handle, -1, nullptr, element.m_rect, Usable(element)});
    const auto* container = element.IsContainer() ? static_cast<const CVelContainerWnd*>(&element) : nullptr;
    // The children of a container that answers every hit itself (a "dlgbtn") are its picture only.
    if (!container || container->m_nOnlyDrawChild) return;
    for (const auto& child : container->Children())
        CollectElements(*child, stops);
}

} // namespace

bool IsInputWindow(HWND window) {
    if (::GetWindowLongPtrW(window, GWL_STYLE) & WS_TABSTOP) return true;
    // Windows without WS_TABSTOP are asked directly; DLGC_STATIC outweighs the other flags.
    const LRESULT code = ::SendMessageW(window, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_BUTTON)) != 0 && !(code & DLGC_STATIC);
}

bool FollowsInReadingOrder(const RECT& rect, const RECT& window) {
    const LONG middle = (window.top + window.bottom) / 2;
    // For a window from 100 to 120 the middle is 110. An element with its top at 112 follows; one
    // from 95 to 115 follows only if its left edge is not left of the window's; one ending at 100
    // does not follow.
    if (rect.top >= middle) return true;
    const bool sameRow = rect.bottom > window.top;
    return sameRow && rect.left >= window.left;
}

std::vector<FocusStop> CollectFocusStops(VelLayout& layout, HWND view) {
    std::vector<FocusStop> stops;
    const VelLayerProperties& layer = layout.Layer();
    if (layer.hasHeader) CollectElements(layout.Header(), stops);
    if (layer.hasBody) CollectElements(layout.Body(), stops);
    if (layer.hasFooter) CollectElements(layout.Footer(), stops);
    if (!view) return stops;

    for (HWND child = ::GetWindow(view, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!(::GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD) || !IsInputWindow(child)) continue;
        FocusStop stop;
        stop.window = child;
        ::GetWindowRect(child, &stop.rect);
        ::MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&stop.rect), 2);
        stop.usable = ::IsWindowVisible(child) && ::IsWindowEnabled(child);
        // Inserting before the first follower keeps the order of the stops already listed. A
        // window that nothing follows goes last.
        size_t at = 0;
        while (at < stops.size() && !FollowsInReadingOrder(stops[at].rect, stop.rect))
            ++at;
        stops.insert(stops.begin() + static_cast<std::ptrdiff_t>(at), stop);
    }
    return stops;
}

int FindFocusStop(const std::vector<FocusStop>& stops, const FocusStop& current) {
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i].Same(current)) return static_cast<int>(i);
    return -1;
}

int NextFocusStop(const std::vector<FocusStop>& stops, int from, bool forward) {
    const int count = static_cast<int>(stops.size());
    if (count == 0) return -1;
    int at = from;
    // Start just outside the list, so that the first step lands on its first or last stop.
    if (at < 0 || at >= count) at = forward ? -1 : count;
    // The last of the count steps comes back to a valid `from`, so a sole usable stop is its own
    // successor.
    for (int step = 0; step < count; ++step) {
        at = forward ? at + 1 : at - 1;
        if (at >= count) at = 0;
        if (at < 0) at = count - 1;
        if (stops[static_cast<size_t>(at)].usable) return at;
    }
    return -1;
}
