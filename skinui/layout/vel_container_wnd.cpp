/*
 * Keeps a list of owned child elements and passes loading, placement, painting, hit testing,
 * visibility and destruction down the tree. Messages enter through ProcessMessage, and nested
 * containers repeat the same steps for their own children. Placement runs from parent to child,
 * because each child's place is computed from the m_rect its parent already has. The order of
 * m_children matters: painting walks it forwards and hit testing backwards.
 */
#include "skinui/layout/vel_container_wnd.h"

#include <tinyxml.h>

#include "skinui/draw/value_parsers.h"
#include "skinui/layout/vel_element_factory.h"
#include "skinui/style/vel_style.h"
#include "skinui/window/dc_state.h"
#include "skinui/draw/vel_scale.h"

CVelContainerWnd::~CVelContainerWnd() {
    DestroyChildren();
}

bool CVelContainerWnd::Load(const TiXmlElement* element) {
    if (!CVelWindow::Load(element)) return false;
    CreateChildren(this, element->FirstChildElement());
    return true;
}

// The base class gets the name first, so only names it rejects are compared here. S_FALSE still
// passes SUCCEEDED, so a caller testing that way sees the attribute as accepted; E_FAIL means the
// name is unknown.
HRESULT CVelContainerWnd::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    if (VelNameIs(name, "onlydrawchild")) {
        m_nOnlyDrawChild = ParseDecimal(value ? value : "");
        return S_FALSE;
    }
    return E_FAIL;
}

void CVelContainerWnd::SetContainer(HWND container) {
    CVelWindow::SetContainer(container);
    for (auto& child : m_children)
        child->SetContainer(container);
}

ElementHandle CVelContainerWnd::HitTest(POINT point) {
    if (!::PtInRect(&m_rect, point)) return 0;
    // With onlydrawchild set, the container takes the hit itself and its children can't be hit.
    if (m_nOnlyDrawChild) return m_handle;
    // Floating children lie above the others; among equals the later one is painted on top.
    for (bool floating : {true, false}) {
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            CVelWindow* child = it->get();
            if ((child->m_uState & VelStateHidden) || child->m_nTransparent) continue;
            if (((child->m_uLayoutFlags & Float) != 0) != floating) continue;
            if (ElementHandle hit = child->HitTest(point)) return hit;
        }
    }
    // Inside the rectangle but on no eligible child, the container itself is the hit; 0 is
    // returned only for points outside it.
    return m_handle;
}

bool CVelContainerWnd::RedrawRegion(HDC dc, HRGN region) {
    if (!CVelWindow::RedrawRegion(dc, region)) return false;
    DcState state(*this, dc);
    for (auto& child : m_children)
        if (!(child->m_uState & VelStateHidden)) child->RedrawRegion(dc, region);
    state.Restore();
    return true;
}

BOOL CVelContainerWnd::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_WINDOWPOSCHANGED:
        m_nMsgHandled = 1;
        // The new rectangle must be stored before the children are placed, since they are measured
        // from m_rect. A null lParam just lays the children out again in the current rectangle.
        if (lParam) PlaceAt(*reinterpret_cast<const WINDOWPOS*>(lParam));
        RepositionChildren();
        result = 0;
        return TRUE;
    case WM_DESTROY:
        m_nMsgHandled = 1;
        DestroyChildren();
        result = 0;
        return TRUE;
    case WM_PAINT:
        // A container has no content of its own.
        m_nMsgHandled = 1;
        result = 0;
        return TRUE;
    case WM_SHOWWINDOW:
        m_nMsgHandled = 1;
        if (wParam)
            m_uState &= ~VelStateHidden;
        else
            m_uState |= VelStateHidden;
        // The hidden bit is updated first because SetRealWindowsShown checks this container's
        // visibility before it shows anything.
        ShowRealWindows(this, wParam != 0);
        result = 0;
        return TRUE;
    case WM_MOUSEMOVE: {
        m_nMsgHandled = 1;
        // The casts keep the sign: a low word of 0xFFFB becomes -5, not 65531.
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        for (auto& child : m_children)
            if (!(child->m_uState & VelStateHidden) && ::PtInRect(&child->m_rect, point))
                child->SendElementMessage(WM_MOUSEMOVE, wParam, lParam);
        result = 0;
        return TRUE;
    }
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}

CVelWindow* CVelContainerWnd::FindChildByCmdID(UINT id) {
    // Direct children are checked before any nested container, so with duplicate ids the shallower
    // element wins here.
    for (auto& child : m_children)
        if (child->m_uId == id) return child.get();
    for (auto& child : m_children) {
        if (!child->IsContainer()) continue;
        if (CVelWindow* found = static_cast<CVelContainerWnd*>(child.get())->FindChildByCmdID(id))
            return found;
    }
    return nullptr;
}

void CVelContainerWnd::RepositionChildren() {
    for (auto& child : m_children)
        RepositionChild(child.get());
}

void CVelContainerWnd::RepositionChild(CVelWindow* child) {
    if (!child) return;
    const VelStyle& style = Style();
    RECT content = m_rect;
    ::InflateRect(&content, -VelScale(style.m_nXMargin), -VelScale(style.m_nYMargin));
    const PosSpec& pos = child->m_pos;
    bool usable = pos.count == 2 || pos.count == 4;
    WINDOWPOS place = {};
    place.x = usable ? EvaluatePosItem(pos.items[0], content.left, content.right) : content.left;
    place.y = usable ? EvaluatePosItem(pos.items[1], content.top, content.bottom) : content.top;
    // The size offered is the whole content area, not what remains after x and y. With m_rect 0 to
    // 100 across and a scaled margin of 10, content runs from 10 to 90 and cx is 80, wherever x
    // falls.
    place.cx = content.right - content.left;
    place.cy = content.bottom - content.top;
    child->SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&place));
}

void CVelContainerWnd::AppendChild(std::unique_ptr<CVelWindow> child) {
    if (child) m_children.push_back(std::move(child));
}

// Calling it again is harmless, as the list is then empty; this lets both WM_DESTROY and the
// destructor use it.
void CVelContainerWnd::DestroyChildren() {
    // Taken out first, so that nothing reached during the destruction sees half-destroyed children.
    std::vector<std::unique_ptr<CVelWindow>> children;
    children.swap(m_children);
    for (auto& child : children)
        child->SendElementMessage(WM_DESTROY, 0, 0);
    children.clear();
}

void CVelContainerWnd::SetRealWindowsShown(bool show) {
    const bool visible = IsVisibleDeep();
    // A child hidden by its own state stays hidden even when its parent is shown.
    for (const auto& child : m_children)
        child->SetRealWindowsShown(show && visible && !(child->m_uState & VelStateHidden));
}

void ShowRealWindows(CVelContainerWnd* container, bool show) {
    if (container) container->SetRealWindowsShown(show);
}
