/*
 * Builds a tab control from markup, lays out its strip and page area, paints them and switches
 * pages on a click. Load turns the "tab" elements into child pages and settles m_nCurSel, the
 * index that painting, hit testing and message forwarding go by. Placement derives m_rcPage from
 * the control's rectangle and hands it to the pages. TabRect is the one source of tab geometry for
 * painting, hover, clicks and invalidation. Mouse moves maintain m_nHoverTab, and a click goes
 * through SetCurSel, which asks the owner before anything changes.
 */
#include "skinui/controls/vel_tab_ctrl.h"

#include <tinyxml.h>

#include <memory>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_font_pool.h"
#include "skinui/style/vel_style.h"
#include "skinui/window/vel_notify.h"
#include "skinui/draw/vel_scale.h"

namespace {

const UINT kTitleFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS;

const int kStateNormal = 0;
const int kStateHover = 1;
const int kStateCurrent = 2;

RECT Moved(const RECT& r, int dx, int dy) {
    RECT moved = r;
    ::OffsetRect(&moved, dx, dy);
    return moved;
}

} // namespace

// The dialog gets the first chance at a name, and only its E_FAIL lets "title" and "hide" be
// tried. A null value counts as empty text.
HRESULT CVelTab::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelDialog::SetAttribute(name, value, loading);
    if (hr != E_FAIL) return hr;
    if (!value) value = "";
    if (VelNameIs(name, "title")) {
        m_strTitle = platform::Utf8ToWide(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "hide")) {
        m_nHide = ParseDecimal(value);
        return S_FALSE;
    }
    return E_FAIL;
}

// Rebuilds the page list, then corrects the selection, then shows one page. The order matters:
// whether a tab is hidden is known only once its page has loaded, and the selection must be final
// before the show messages go out. With no offered tab m_nCurSel keeps its value.
bool CVelTabCtrl::Load(const TiXmlElement* element) {
    if (!CVelWindow::Load(element)) return false; // "cursel" is known from here on
    DestroyChildren();
    for (const TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (!VelNameIs(child->Value(), "tab")) continue;
        std::unique_ptr<CVelTab> page(new CVelTab());
        page->m_parent = m_handle;
        page->SetContainer(m_hContainer);
        page->Load(child);
        // Set after the page's own load, so that it has the last word over a "pos" in the markup.
        page->SetAttribute("pos", "0,0,-0,-0", true);
        AppendChild(std::move(page));
    }

    int firstOffered = -1;
    for (int i = 0; i < TabCount() && firstOffered < 0; ++i)
        if (!Page(i)->m_nHide) firstOffered = i;
    // 0 is also the value when no "cursel" was given, so it moves on to the first offered tab.
    if (m_nCurSel == 0 && firstOffered >= 0) m_nCurSel = firstOffered;
    // A "cursel" that names a hidden tab, or no tab at all, gives the first offered one.
    const bool unusable = m_nCurSel < 0 || m_nCurSel >= TabCount() || Page(m_nCurSel)->m_nHide;
    if (unusable && firstOffered >= 0) m_nCurSel = firstOffered;
    // The page shown is the current one, so that what is shown is also what is painted and hit.
    for (int i = 0; i < TabCount(); ++i)
        Page(i)->SendElementMessage(WM_SHOWWINDOW, i == m_nCurSel ? TRUE : FALSE, 0);
    return true;
}

HRESULT CVelTabCtrl::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelContainerWnd::SetAttribute(name, value, loading);
    if (hr != E_FAIL) return hr;
    if (!value) value = "";

    struct SkinAttribute {
        const char* name;
        std::string CVelTabCtrl::*field;
    };
    static const SkinAttribute kSkins[] = {
        {"tabskin", &CVelTabCtrl::m_strTabSkin},
        {"frameskin", &CVelTabCtrl::m_strFrameSkin},
        {"iconskin", &CVelTabCtrl::m_strIconSkin},
        {"splitterskin", &CVelTabCtrl::m_strSplitterSkin},
    };
    for (const auto& skin : kSkins) {
        if (VelNameIs(name, skin.name)) {
            this->*skin.field = value;
            return S_OK;
        }
    }

    struct NumberAttribute {
        const char* name;
        int CVelTabCtrl::*field;
    };
    // Lengths are stored as written and scaled where they are used, so code reading these fields
    // must apply VelScale itself. "cursel" is only stored here; showing the page is left to Load
    // and SetCurSel.
    static const NumberAttribute kNumbers[] = {
        {"cursel", &CVelTabCtrl::m_nCurSel},     {"tabspacing", &CVelTabCtrl::m_nTabSpacing},
        {"tabpos", &CVelTabCtrl::m_nTabPos},     {"framepos", &CVelTabCtrl::m_nFramePos},
        {"tabwidth", &CVelTabCtrl::m_nTabWidth}, {"tabheight", &CVelTabCtrl::m_nTabHeight},
        {"icon-x", &CVelTabCtrl::m_nIconX},      {"icon-y", &CVelTabCtrl::m_nIconY},
        {"text-x", &CVelTabCtrl::m_nTextX},      {"text-y", &CVelTabCtrl::m_nTextY},
    };
    for (const auto& number : kNumbers) {
        if (VelNameIs(name, number.name)) {
            this->*number.field = ParseDecimal(value);
            return S_FALSE;
        }
    }

    if (VelNameIs(name, "tabalign")) {
        if (VelNameIs(value, "top"))
            m_nTabAlign = 0;
        else if (VelNameIs(value, "left"))
            m_nTabAlign = 1;
        else
            return E_FAIL;
        return S_OK;
    }
    if (VelNameIs(name, "tabtext")) {
        m_crTabText = ParseColor(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "Selfont")) {
        m_hSelFont = GetFont(static_cast<WORD>(ParseHex(value, -1)));
        return S_FALSE;
    }
    return E_FAIL;
}

void CVelTabCtrl::OnSetCursor() {
    ::SetCursor(::LoadCursorW(nullptr, m_nHoverTab != -1 ? IDC_HAND : IDC_ARROW));
}

// Null for an index outside the list. The cast relies on Load appending nothing but CVelTab pages.
CVelTab* CVelTabCtrl::Page(int index) const {
    if (index < 0 || index >= TabCount()) return nullptr;
    return static_cast<CVelTab*>(m_children[static_cast<size_t>(index)].get());
}

void CVelTabCtrl::SetRealWindowsShown(bool show) {
    for (int i = 0; i < TabCount(); ++i)
        if (CVelTab* page = Page(i)) page->SetRealWindowsShown(show && i == m_nCurSel);
}

CVelTab* CVelTabCtrl::CurrentPage() const {
    return Page(m_nCurSel);
}

// A "tabwidth" or "tabheight" of 0 means not given. The attributes are scaled here, while the
// skin's size is used as it comes.
SIZE CVelTabCtrl::TabSize() const {
    SIZE size = {0, 0};
    if (CVelSkinBase* skin = GetSkin(m_strTabSkin.c_str())) size = skin->GetSkinSize();
    if (m_nTabWidth) size.cx = VelScale(m_nTabWidth);
    if (m_nTabHeight) size.cy = VelScale(m_nTabHeight);
    return size;
}

// Counts the offered tabs before index, so a hidden one leaves no gap. With a top strip from x =
// 0, tabwidth 80, tabspacing 4, tabpos 10 and no scaling, page 2 after a hidden page 1 has one
// offered tab before it and starts at 1 * 84 + 10 = 94. A hidden page gets the place of the next
// offered one, so painting and hit testing check m_nHide themselves.
RECT CVelTabCtrl::TabRect(int index) const {
    const SIZE size = TabSize();
    RECT rect = {m_rect.left, m_rect.top, m_rect.left + size.cx, m_rect.top + size.cy};
    int offered = 0;
    for (int i = 0; i < index && i < TabCount(); ++i)
        if (!Page(i)->m_nHide) ++offered;
    // The step uses the attributes, not the skin's size.
    if (m_nTabAlign == 0)
        ::OffsetRect(&rect, offered * (VelScale(m_nTabSpacing) + VelScale(m_nTabWidth)) + VelScale(m_nTabPos),
                     0);
    else
        ::OffsetRect(&rect, 0,
                     offered * (VelScale(m_nTabSpacing) + VelScale(m_nTabHeight)) + VelScale(m_nTabPos));
    return rect;
}

// Only the edge next to the strip moves: with a top strip 30 high, framepos 2 and no scaling, a
// control from y = 100 has its frame from y = 132.
RECT CVelTabCtrl::FrameRect() const {
    const SIZE tab = TabSize();
    RECT frame = m_rect;
    if (m_nTabAlign == 0)
        frame.top += VelScale(m_nFramePos) + tab.cy;
    else
        frame.left += VelScale(m_nFramePos) + tab.cx;
    return frame;
}

void CVelTabCtrl::Place(const WINDOWPOS& pos) {
    PlaceAt(pos);
    const VelStyle& style = Style();
    m_rcPage = FrameRect();
    ::InflateRect(&m_rcPage, -VelScale(style.m_nXMargin), -VelScale(style.m_nYMargin));
    RepositionChildren();
}

// Hands the page m_rcPage, so that has to be up to date first. The coordinates are those of the
// control's own rectangle, not relative to it, and the structure lives only for this call.
void CVelTabCtrl::PlacePage(CVelWindow* page) {
    if (!page) return;
    WINDOWPOS place = {};
    place.x = m_rcPage.left;
    place.y = m_rcPage.top;
    place.cx = m_rcPage.right - m_rcPage.left;
    place.cy = m_rcPage.bottom - m_rcPage.top;
    page->SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&place));
}

void CVelTabCtrl::RepositionChildren() {
    for (auto& page : m_children)
        PlacePage(page.get());
}

void CVelTabCtrl::RepositionChild(CVelWindow* child) {
    PlacePage(child);
}

// Searches pages that are not current too, depth first: everything inside page 0 is tried before
// the id of page 1.
CVelWindow* CVelTabCtrl::FindChildByCmdID(UINT id) {
    for (auto& page : m_children) {
        if (page->m_uId == id) return page.get();
        if (CVelWindow* found = static_cast<CVelTab*>(page.get())->FindChildByCmdID(id)) return found;
    }
    return nullptr;
}

// A point on the strip, in the margin or on a part the page does not claim belongs to the control
// itself.
ElementHandle CVelTabCtrl::HitTest(POINT point) {
    if (!::PtInRect(&m_rect, point)) return 0;
    if (!::PtInRect(&m_rcPage, point)) return m_handle;
    CVelTab* page = CurrentPage();
    if (page && !(page->m_uState & VelStateHidden)) {
        if (ElementHandle hit = page->HitTest(point)) return hit;
    }
    return m_handle;
}

bool CVelTabCtrl::RedrawRegion(HDC dc, HRGN region) {
    if (!CVelWindow::RedrawRegion(dc, region)) return false;
    CVelTab* page = CurrentPage();
    if (page && !(page->m_uState & VelStateHidden)) page->RedrawRegion(dc, region);
    return true;
}

// Draws with the font and text colour Paint has selected. The icon state is the page's index with
// hidden pages counted: when page 1 is hidden, page 2 still takes icon 2. The icon and text
// offsets move the whole tab rectangle without shrinking it.
void CVelTabCtrl::DrawTab(HDC dc, int index, int state) {
    const RECT tab = TabRect(index);
    if (CVelSkinBase* skin = GetSkin(m_strTabSkin.c_str())) skin->Draw(dc, tab, state);
    if (CVelSkinBase* icon = GetSkin(m_strIconSkin.c_str()))
        icon->Draw(dc, Moved(tab, VelScale(m_nIconX), VelScale(m_nIconY)), index);
    const std::wstring& title = Page(index)->m_strTitle;
    RECT text = Moved(tab, VelScale(m_nTextX), VelScale(m_nTextY));
    ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text, kTitleFormat);
}

void CVelTabCtrl::Paint(HDC dc) {
    if (!dc) return;
    const VelStyle& style = Style();
    // Paired with RestoreDC at the end, which undoes the mode, colours and fonts set in between,
    // so no return may come between the two.
    const int saved = ::SaveDC(dc);
    if (CVelSkinBase* frame = GetSkin(m_strFrameSkin.c_str())) frame->Draw(dc, FrameRect(), 0);
    ::SetBkMode(dc, TRANSPARENT);
    // The first colour that is set wins: "tabtext", then the element's own, then the style's. With
    // none set the dc keeps its colour.
    COLORREF color = m_crTabText != CLR_INVALID ? m_crTabText
                     : m_crText != CLR_INVALID  ? m_crText
                                                : style.m_crText;
    if (color != CLR_INVALID) ::SetTextColor(dc, color);
    if (style.m_hFont) ::SelectObject(dc, CurrentFont(style.m_hFont));

    // Offered tabs the loop has still to pass, the one at hand included. With three it reads 3, 2,
    // 1, so a splitter follows the first two and none the last.
    int offeredLeft = 0;
    for (int i = 0; i < TabCount(); ++i)
        if (!Page(i)->m_nHide) ++offeredLeft;
    CVelSkinBase* splitter = GetSkin(m_strSplitterSkin.c_str());
    for (int i = 0; i < TabCount(); ++i) {
        if (Page(i)->m_nHide) continue;
        if (splitter && offeredLeft > 1) {
            // Centred in the gap that follows the tab.
            const RECT tab = TabRect(i);
            const SIZE size = splitter->GetSkinSize();
            RECT gap = tab;
            if (m_nTabAlign == 0) {
                gap.left = tab.right;
                gap.right = tab.right + VelScale(m_nTabSpacing);
            } else {
                gap.top = tab.bottom;
                gap.bottom = tab.bottom + VelScale(m_nTabSpacing);
            }
            // With the tab ending at 80, a gap of 10 and a splitter 4 wide, x is 80 + (10 - 4) / 2
            // = 83. Across the strip the splitter is centred on the tab.
            const int x = gap.left + ((gap.right - gap.left) - size.cx) / 2;
            const int y = gap.top + ((gap.bottom - gap.top) - size.cy) / 2;
            const RECT at = {x, y, x + size.cx, y + size.cy};
            splitter->Draw(dc, at, -1);
        }
        --offeredLeft;
        if (i != m_nCurSel) DrawTab(dc, i, i == m_nHoverTab ? kStateHover : kStateNormal);
    }
    // The current tab last, over its neighbours.
    CVelTab* current = CurrentPage();
    if (current && !current->m_nHide) {
        if (m_hSelFont) ::SelectObject(dc, CurrentFont(m_hSelFont));
        if (style.m_crHover != CLR_INVALID) ::SetTextColor(dc, style.m_crHover);
        DrawTab(dc, m_nCurSel, kStateCurrent);
    }
    ::RestoreDC(dc, saved);
}

// Leaving out the current tab keeps it from being hovered or selected again by a click. Where tabs
// overlap, the lowest index wins.
int CVelTabCtrl::OfferedTabAt(POINT point) const {
    for (int i = 0; i < TabCount(); ++i) {
        if (i == m_nCurSel || Page(i)->m_nHide) continue;
        const RECT tab = TabRect(i);
        if (::PtInRect(&tab, point)) return i;
    }
    return -1;
}

// Ignores -1, so callers can pass m_nHoverTab unchecked.
void CVelTabCtrl::InvalidateTab(int index) {
    if (index >= 0 && index < TabCount()) NotifyInvalidateRect(TabRect(index));
}

// The owner is asked before the index is examined, so it also hears of requests for the current
// tab or for an index that does not exist. Without a container window nobody is asked.
bool CVelTabCtrl::SetCurSel(int index) {
    VelNotifyTabSelChanging record = {};
    record.head.hwndFrom = m_hContainer;
    record.head.code = velnotify::NotifyTabSelChanging;
    record.head.itemId = m_uId;
    record.requested = index;
    record.current = m_nCurSel;
    record.cancel = 0;
    if (m_hContainer && ::IsWindow(m_hContainer)) {
        record.head.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hContainer));
        ::SendMessageW(m_hContainer, WM_NOTIFY, record.head.idFrom, reinterpret_cast<LPARAM>(&record));
    }
    if (record.cancel) return false;
    if (index == m_nCurSel) return true;
    if (index < 0 || index >= TabCount()) return false;

    // Read after the notification, so a page the owner switched to while handling it counts as the
    // old one.
    const int old = m_nCurSel;
    InvalidateTab(old);
    InvalidateTab(index);
    if (CVelTab* page = Page(old)) page->SendElementMessage(WM_SHOWWINDOW, FALSE, 0);
    m_nCurSel = index;
    if (m_nHoverTab == index) m_nHoverTab = -1; // the current tab is never the hovered one
    CVelTab* page = Page(index);
    page->SendElementMessage(WM_SHOWWINDOW, TRUE, 0);
    PlacePage(page);
    NotifyInvalidateRect(m_rcPage);
    return true;
}

// Messages handled here in full set m_nMsgHandled and return TRUE; mouse move and leave only
// update the hover and then go on to the base class.
BOOL CVelTabCtrl::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_WINDOWPOSCHANGED:
        m_nMsgHandled = 1;
        if (lParam) Place(*reinterpret_cast<const WINDOWPOS*>(lParam));
        result = 0;
        return TRUE;
    case WM_DESTROY:
        m_nMsgHandled = 1;
        DestroyChildren();
        result = 0;
        return TRUE;
    case WM_PAINT:
        m_nMsgHandled = 1;
        Paint(reinterpret_cast<HDC>(wParam));
        result = 0;
        return TRUE;
    case WM_SHOWWINDOW:
        m_nMsgHandled = 1;
        if (wParam)
            m_uState &= ~VelStateHidden;
        else
            m_uState |= VelStateHidden;
        // Only the current page follows, so the others stay hidden when the control is shown
        // again.
        if (CVelTab* page = CurrentPage()) page->SendElementMessage(WM_SHOWWINDOW, wParam, lParam);
        result = 0;
        return TRUE;
    case WM_MOUSEMOVE: {
        // The casts to short keep the sign: a low word of 0xFFFB is -5, not 65531.
        const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int hit = OfferedTabAt(point);
        if (hit != m_nHoverTab) {
            const int old = m_nHoverTab;
            m_nHoverTab = hit;
            InvalidateTab(old);
            InvalidateTab(hit);
        }
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
    case WM_MOUSELEAVE: {
        const int old = m_nHoverTab;
        m_nHoverTab = -1;
        InvalidateTab(old);
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
    case WM_LBUTTONUP: {
        m_nMsgHandled = 1;
        const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int hit = OfferedTabAt(point);
        if (hit >= 0) SetCurSel(hit);
        result = 0;
        return TRUE;
    }
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}
