/*
 * Implements the basic window object: it loads itself from an XML element, works out its size,
 * paints background and text, and reports events to its host window. Painting, placing and
 * measuring run through SendElementMessage into ProcessMessage, which calls DrawContent, PlaceAt
 * or CalcSize. Load settles the layout flags and a first size; PlaceAt later applies those flags
 * to the space it is given. Parents, styles and skins are looked up by handle or name at each use
 * instead of being held as pointers.
 */
#include "skinui/window/vel_window.h"

#include <tinyxml.h>

#include <algorithm>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "skinui/draw/gdi_primitives.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/layout/vel_container_wnd.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_font_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "skinui/window/dc_state.h"
#include "skinui/window/vel_notify.h"
#include "skinui/window/vel_string_table.h"
#include "skinui/window/vel_window_registry.h"
#include "skinui/draw/vel_scale.h"

namespace {

const UINT kWidthBits = WidthFixed | WidthAuto | WidthFull;
const UINT kHeightBits = HeightFixed | HeightAuto | HeightFull;

// Replaces every complete "%str<n>%" marker by the string table's text (nothing when it has none).
// The scan goes on right after the inserted text, so neighbouring markers are all replaced and an
// inserted text is never scanned again.
void ResolveStringMarkers(std::wstring& text) {
    static const wchar_t kMarker[] = L"%str";
    const size_t markerLength = 4;
    size_t scan = 0;
    for (;;) {
        size_t at = text.find(kMarker, scan);
        if (at == std::wstring::npos) break;
        // For "%str12%" at position 0 the number is 12 and the closing sign is at 6, so seven
        // characters are replaced.
        int number = ParseDecimal(platform::WideToUtf8(text.substr(at + markerLength, 16)).c_str());
        if (number <= 0) break;
        size_t close = text.find(L'%', at + markerLength);
        if (close == std::wstring::npos) break;
        std::wstring replacement;
        VelStringTable::Instance().Get(number, replacement);
        text.replace(at, close - at + 1, replacement);
        scan = at + replacement.size();
    }
}

// How "width" and "height" set an axis when the element has no usable "pos".
struct SizeMode {
    const char* attribute;
    UINT fixed, full, automatic;
    // Load writes the size itself into this edge; PlaceAt later turns it into a position.
    LONG RECT::*farEdge;
    int CVelWindow::*fixedValue;
};

} // namespace

CVelWindow::CVelWindow() {
    // Other elements refer to this one by its handle, as Parent does, so the object must stay
    // registered for as long as it lives.
    m_handle = VelWindowRegistry::Instance().Register(this);
}

CVelWindow::~CVelWindow() {
    VelWindowRegistry::Instance().Unregister(m_handle);
}

bool CVelWindow::Load(const TiXmlElement* element) {
    if (!element) return false;
    const char* text = element->GetText();
    m_strText = text ? platform::Utf8ToWide(text) : std::wstring();
    ResolveStringMarkers(m_strText);

    // Cleared before the attributes are read, because "pos" sets bits in it.
    m_uLayoutFlags = 0;
    CVelObject::Load(element);

    const char* show = element->Attribute("show");
    // A missing or empty "show" leaves the hidden bit as it was.
    if (show && *show) {
        if (ParseDecimal(show) != 0)
            m_uState &= ~VelStateHidden;
        else
            m_uState |= VelStateHidden;
    }

    // A usable "pos" takes precedence: "width", "height" and "float" are then not looked at here.
    if (m_pos.count != 2 && m_pos.count != 4) {
        static const SizeMode kModes[] = {
            {"width", WidthFixed, WidthFull, WidthAuto, &RECT::right, &CVelWindow::m_nFixedWidth},
            {"height", HeightFixed, HeightFull, HeightAuto, &RECT::bottom, &CVelWindow::m_nFixedHeight},
        };
        for (const auto& mode : kModes) {
            const char* value = element->Attribute(mode.attribute);
            int number = value ? ParseDecimal(value) : 0;
            if (number > 0) {
                m_rect.*mode.farEdge = VelScale(number);
                // Kept unscaled, so PlaceAt can scale it again with the DPI of that moment.
                this->*mode.fixedValue = number;
                m_uLayoutFlags |= mode.fixed;
            } else {
                m_uLayoutFlags |= VelNameIs(value, "full") ? mode.full : mode.automatic;
                m_rect.*mode.farEdge = 0;
            }
        }
        // Measured once both axes are settled, and the result goes to the automatic ones alone:
        // with width="120" and an automatic height, just the bottom edge is taken from it.
        if (m_uLayoutFlags & (WidthAuto | HeightAuto)) {
            SIZE size = {0, 0};
            SendElementMessage(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&size));
            if (m_uLayoutFlags & WidthAuto) m_rect.right = size.cx;
            if (m_uLayoutFlags & HeightAuto) m_rect.bottom = size.cy;
        }
        const char* floating = element->Attribute("float");
        m_uLayoutFlags |= (floating && ParseDecimal(floating) != 0) ? Float : NotFloat;
    }
    return true;
}

HRESULT CVelWindow::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelObject::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    // The code below dereferences the value and builds strings from it, so null is treated as
    // empty.
    if (!value) value = "";

    if (VelNameIs(name, "class")) {
        m_strClassName = value;
        return S_OK;
    }
    if (VelNameIs(name, "id")) {
        m_uId = static_cast<UINT>(ParseDecimal(value));
        return S_FALSE;
    }
    if (VelNameIs(name, "crbg")) {
        m_crBg = ParseColor(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "crtext")) {
        m_crText = ParseColor(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "font")) {
        m_hFont = GetFont(static_cast<WORD>(ParseHex(value, -1)));
        return S_FALSE;
    }
    if (VelNameIs(name, "href")) {
        m_strHref = platform::Utf8ToWide(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "tip")) {
        m_strTip = platform::Utf8ToWide(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "accname")) {
        m_strAccName = platform::Utf8ToWide(value);
        return S_FALSE;
    }

    struct Word {
        const char* attribute;
        const char* word;
        UINT value;
    };
    static const Word kWords[] = {
        {"valign", "top", VelVAlignTop},       {"valign", "middle", VelVAlignMiddle},
        {"valign", "bottom", VelVAlignBottom}, {"align", "left", VelAlignLeft},
        {"align", "center", VelAlignCenter},   {"align", "right", VelAlignRight},
    };
    if (VelNameIs(name, "valign") || VelNameIs(name, "align")) {
        // Both attributes share the word table; the name picks the field and must also match the
        // row, so valign="left" fails and changes nothing.
        UINT& field = VelNameIs(name, "valign") ? m_uValign : m_uAlign;
        for (const auto& word : kWords) {
            if (VelNameIs(name, word.attribute) && VelNameIs(value, word.word)) {
                field = word.value;
                return S_OK;
            }
        }
        return E_FAIL;
    }

    if (VelNameIs(name, "pos")) {
        // An empty value keeps the earlier position and causes no new layout.
        if (!*value) return S_FALSE;
        ParsePos(value, m_pos);
        // The position now governs the size, so earlier fixed or full bits must go; otherwise
        // PlaceAt would still apply them.
        if (m_pos.count == 2 || m_pos.count == 4)
            m_uLayoutFlags = (m_uLayoutFlags & ~(kWidthBits | kHeightBits)) | WidthAuto | HeightAuto;
        // After loading, a new position takes effect through the parent's layout. The IsContainer
        // test is what makes the cast below valid.
        if (!loading) {
            CVelWindow* parent = Parent();
            if (parent && parent->IsContainer())
                static_cast<CVelContainerWnd*>(parent)->RepositionChild(this);
        }
        return S_FALSE;
    }
    if (VelNameIs(name, "transparent")) {
        m_nTransparent = ParseDecimal(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "notify")) {
        m_uNotify = static_cast<UINT>(ParseDecimal(value));
        return S_FALSE;
    }
    return E_FAIL;
}

void CVelWindow::OnSetCursor() {
    ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(Style().m_nCursor)));
}

ElementHandle CVelWindow::HitTest(POINT point) {
    // PtInRect leaves out the right and bottom edges: with left 0 and right 10, x = 10 is a miss.
    // Neighbours that share an edge therefore do not both claim a point.
    return ::PtInRect(&m_rect, point) ? m_handle : 0;
}

bool CVelWindow::NeedRedrawWhenStateChange() {
    const VelStyle& style = Style();
    if (!style.m_strSkin.empty()) {
        CVelSkinBase* skin = GetSkin(style.m_strSkin.c_str());
        // A skin that ignores the state does not settle the answer, since the text may still
        // change by hover colour or font.
        if (skin && !skin->IgnoreState()) return true;
    }
    return style.m_crHover != CLR_INVALID || style.m_hHoverFont != nullptr ||
           style.m_crBgHover != CLR_INVALID;
}

bool CVelWindow::RedrawRegion(HDC dc, HRGN region) {
    // A null region means no limit. The return value tells whether the element was painted.
    if (region && !::RectInRegion(region, &m_rect)) return false;
    // The background goes first, or it would cover the text drawn by WM_PAINT.
    DrawBackground(dc);
    SendElementMessage(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    return true;
}

// The element's own dispatcher: WM_PAINT carries the DC in wParam, and WM_NCCALCSIZE a SIZE in
// lParam that is both input and output. A message without a case leaves m_nMsgHandled at the 0 set
// by SendElementMessage.
BOOL CVelWindow::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_CREATE:
        m_nMsgHandled = 1;
        result = 1;
        break;
    case WM_DESTROY:
        m_nMsgHandled = 1;
        result = 0;
        break;
    case WM_PAINT:
        m_nMsgHandled = 1;
        DrawContent(reinterpret_cast<HDC>(wParam));
        result = 0;
        break;
    case WM_SHOWWINDOW:
        m_nMsgHandled = 1;
        // Changes this element's own bit; descendants notice through IsVisibleDeep, which walks up
        // the parents.
        if (wParam)
            m_uState &= ~VelStateHidden;
        else
            m_uState |= VelStateHidden;
        result = 0;
        break;
    case WM_WINDOWPOSCHANGED:
        m_nMsgHandled = 1;
        if (lParam) PlaceAt(*reinterpret_cast<const WINDOWPOS*>(lParam));
        result = 0;
        break;
    case WM_NCCALCSIZE:
        m_nMsgHandled = 1;
        if (lParam) CalcSize(wParam != 0, *reinterpret_cast<SIZE*>(lParam));
        result = 0;
        break;
    case WM_MOUSEMOVE:
        m_nMsgHandled = 1;
        // m_uNotify is a bit mask from the "notify" attribute: 1 asks for moves, 2 for leaving, 3
        // for both.
        if (m_uNotify & 0x1) NotifyElementEvent(velnotify::EventMouseMove);
        result = 0;
        break;
    case WM_MOUSELEAVE:
        m_nMsgHandled = 1;
        if (m_uNotify & 0x2) NotifyElementEvent(velnotify::EventMouseLeave);
        result = 0;
        break;
    default:
        break;
    }
    return TRUE;
}

LRESULT CVelWindow::SendElementMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Reset before dispatch, so a handled flag from an earlier message cannot pass for this one's.
    m_nMsgHandled = 0;
    LRESULT result = 0;
    ProcessMessage(msg, wParam, lParam, result);
    return result;
}

bool CVelWindow::IsVisibleDeep() const {
    for (const CVelWindow* w = this; w; w = w->Parent())
        if (w->m_uState & VelStateHidden) return false;
    return true;
}

// One disabled ancestor is enough, so disabling a container greys its whole content without
// touching the children's bits.
bool CVelWindow::IsDisabledDeep() const {
    for (const CVelWindow* w = this; w; w = w->Parent())
        if (w->m_uState & VelStateDisabled) return true;
    return false;
}

void CVelWindow::NotifyInvalidateRect(const RECT& rect) {
    // An element that is hidden, or sits in a hidden ancestor, has nothing on screen to refresh.
    if (!IsVisibleDeep() || !m_hContainer || !::IsWindow(m_hContainer)) return;
    VelNotifyInvalidateRect record = {};
    record.head.hwndFrom = nullptr;
    record.head.idFrom = m_uId;
    record.head.code = velnotify::NotifyInvalidateRect;
    // This record carries the element's handle, whereas NotifyElementEvent puts the command id in
    // the same field.
    record.head.itemId = m_handle;
    record.rect = rect;
    ::SendMessageW(m_hContainer, WM_NOTIFY, m_uId, reinterpret_cast<LPARAM>(&record));
}

void CVelWindow::NotifyElementEvent(UINT event) {
    if (!m_hContainer || !::IsWindow(m_hContainer)) return;
    VelNotifyElementEvent record = {};
    record.head.hwndFrom = m_hContainer;
    // The header names the host window and its control id as the sender; the element shows up in
    // itemId. SendMessageW returns after the receiver is done, so the record can live on the
    // stack.
    record.head.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hContainer));
    record.head.code = velnotify::NotifyElementEvent;
    record.head.itemId = m_uId;
    record.source = "wnd";
    record.event = event;
    ::SendMessageW(m_hContainer, WM_NOTIFY, record.head.idFrom, reinterpret_cast<LPARAM>(&record));
}

// Takes the text as it is, without resolving "%str<n>%" markers, and asks for no repaint.
void CVelWindow::SetInnerText(const std::wstring& text) {
    m_strText = text;
    // A four-item position or two fixed or full axes do not depend on the text, so there is
    // nothing to measure.
    if (!(m_uLayoutFlags & (WidthAuto | HeightAuto)) || m_pos.count == 4) return;
    SIZE size = {0, 0};
    SendElementMessage(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&size));
    // The left and top edges stay put, so the element grows to the right and downwards.
    if (m_uLayoutFlags & WidthAuto) m_rect.right = m_rect.left + size.cx;
    if (m_uLayoutFlags & HeightAuto) m_rect.bottom = m_rect.top + size.cy;
}

CVelWindow* CVelWindow::Parent() const {
    // The null result for an element without a parent is what ends the walks up the tree.
    return VelWindowRegistry::Instance().Find(m_parent);
}

const VelStyle& CVelWindow::Style() const {
    // The reference points into the style pool and must not be kept across LoadStyleDocuments,
    // which destroys the styles.
    return GetStyle(m_strClassName.c_str());
}

void CVelWindow::PlaceAt(const WINDOWPOS& pos) {
    ::OffsetRect(&m_rect, pos.x - m_rect.left, pos.y - m_rect.top);
    // The rectangle has been moved to its new origin before this, because CalcSize measures from
    // m_rect.
    SIZE size = {pos.cx, pos.cy};
    SendElementMessage(WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&size));
    m_rect = {pos.x, pos.y, pos.x + size.cx, pos.y + size.cy};
    // Offered 300 for a text that measures 80, a full width becomes 300, a fixed 120 stays 120 at
    // 96 DPI, and an automatic one keeps 80. The max stops a negative offer from turning the
    // rectangle inside out.
    if (m_uLayoutFlags & WidthFull)
        m_rect.right = std::max<LONG>(m_rect.left, pos.x + pos.cx);
    else if (m_uLayoutFlags & WidthFixed)
        m_rect.right = m_rect.left + VelScale(m_nFixedWidth);
    if (m_uLayoutFlags & HeightFull)
        m_rect.bottom = std::max<LONG>(m_rect.top, pos.y + pos.cy);
    else if (m_uLayoutFlags & HeightFixed)
        m_rect.bottom = m_rect.top + VelScale(m_nFixedHeight);
}

// On entry size is the space on offer, on return the size wanted. When bounded is false, a text is
// measured from the current rectangle instead of the offer.
void CVelWindow::CalcSize(bool bounded, SIZE& size) {
    // Four items fix both edges of each axis and the text plays no part: "10,10,-10,-10" in 200 by
    // 100 gives 190 - 10 = 180 by 90 - 10 = 80 at 96 DPI.
    if (m_pos.count == 4) {
        int left = EvaluatePosItem(m_pos.items[0], 0, size.cx);
        int right = EvaluatePosItem(m_pos.items[2], 0, size.cx);
        int top = EvaluatePosItem(m_pos.items[1], 0, size.cy);
        int bottom = EvaluatePosItem(m_pos.items[3], 0, size.cy);
        size.cx = right - left;
        size.cy = bottom - top;
        return;
    }
    const VelStyle& style = Style();
    RECT measure = m_rect;
    if (bounded) {
        measure.right = measure.left + size.cx;
        measure.bottom = measure.top + size.cy;
    }
    ::InflateRect(&measure, -VelScale(style.m_nXMargin), -VelScale(style.m_nYMargin));
    // The low four bits are the alignment flags DT_CENTER, DT_RIGHT, DT_VCENTER and DT_BOTTOM;
    // they place text but do not change its size.
    UINT mode = style.m_uTextMode & ~0xFu;
    // Wrapped text keeps the given width and needs room to grow downwards.
    if (mode & DT_WORDBREAK) measure.bottom = 0x7fff;

    platform::MemoryDc dc(::CreateCompatibleDC(nullptr));
    {
        // The inner scope ends right after measuring, so the font selection is over before the DC
        // goes away.
        platform::SelectObjectScope font(dc.get(), MeasureFont());
        ::DrawTextW(dc.get(), m_strText.c_str(), static_cast<int>(m_strText.size()), &measure,
                    mode | DT_CALCRECT);
    }
    // The margins taken off before measuring are added back on both sides: a text 50 wide with an
    // x-margin of 4 needs 58 at 96 DPI.
    size.cx = (measure.right - measure.left) + 2 * VelScale(style.m_nXMargin);
    size.cy = (measure.bottom - measure.top) + 2 * VelScale(style.m_nYMargin);
}

// Finds the font without a painted DC to inherit from, so it climbs the parents itself: the
// element, its style, then the nearest ancestor that has one. It has to agree with what DcState
// selects, or the text would not fit its measured size.
HFONT CVelWindow::MeasureFont() const {
    const VelStyle& style = Style();
    HFONT font = m_hFont ? m_hFont : style.m_hFont;
    for (const CVelWindow* a = Parent(); !font && a; a = a->Parent())
        font = a->m_hFont ? a->m_hFont : a->Style().m_hFont;
    // A hover font, own or inherited, replaces the normal one, so the measured size can change
    // with the hover state.
    if (m_uState & VelStateHover) {
        HFONT hover = style.m_hHoverFont;
        for (const CVelWindow* a = Parent(); !hover && a; a = a->Parent())
            hover = a->Style().m_hHoverFont;
        if (hover) font = hover;
    }
    // A stored handle may date from another DPI; CurrentFont swaps it for the same code at the
    // present one.
    return font ? CurrentFont(font) : GetFont(0);
}

void CVelWindow::DrawContent(HDC dc) {
    if (m_strText.empty()) return;
    // Must outlive the DrawTextW call: its destructor puts the DC's font and colours back.
    DcState state(*this, dc);
    RECT content = state.ContentRect();
    // A nonzero format on the element replaces the style's text mode as a whole; the flags are not
    // merged.
    UINT format = m_uTextFormat ? m_uTextFormat : Style().m_uTextMode;
    ::DrawTextW(dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &content, format);
}

void CVelWindow::DrawBackground(HDC dc) {
    const VelStyle& style = Style();
    // A style that names a skin uses no background colour, so if the pool lacks that skin, nothing
    // is painted.
    if (!style.m_strSkin.empty()) {
        if (CVelSkinBase* skin = GetSkin(style.m_strSkin.c_str()))
            skin->Draw(dc, m_rect, static_cast<int>(m_uState));
        return;
    }
    COLORREF color = m_crBg != CLR_INVALID ? m_crBg : style.m_crBg;
    // The hover colour beats even the element's own background. If CLR_INVALID remains, what lies
    // beneath stays visible.
    if ((m_uState & VelStateHover) && style.m_crBgHover != CLR_INVALID) color = style.m_crBgHover;
    if (color != CLR_INVALID) FillSolidRect(dc, m_rect, color);
}
