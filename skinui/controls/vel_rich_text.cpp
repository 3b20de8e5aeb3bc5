#include "skinui/controls/vel_rich_text.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/style/vel_font_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "skinui/window/dc_state.h"
#include "skinui/window/vel_notify.h"
#include "skinui/draw/vel_scale.h"

namespace {

const WORD kItalic = 0x1;
const WORD kUnderline = 0x2;
const WORD kBold = 0x4;

bool TagIs(const char* tag, const char* name) {
    return tag && _stricmp(tag, name) == 0;
}

bool InIntRange(long long value) {
    return value >= INT_MIN && value <= INT_MAX;
}

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

SIZE Extent(HDC dc, const wchar_t* text, size_t length) {
    SIZE size = {0, 0};
    if (length) ::GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
    return size;
}

// How many characters from the start of text fit into room pixels. The text is measured in
// growing chunks, so that a long text in a narrow box costs about one line per call.
size_t FitCount(HDC dc, const wchar_t* text, size_t length, long long room) {
    if (room <= 0 || length == 0) return 0;
    const int extent = static_cast<int>(std::min<long long>(room, INT_MAX));
    size_t chunk = std::min<size_t>(length, 256);
    for (;;) {
        INT fit = 0;
        SIZE size = {};
        if (!::GetTextExtentExPointW(dc, text, static_cast<int>(chunk), extent, &fit, nullptr, &size))
            return 0;
        const size_t fitted = static_cast<size_t>(std::max(fit, 0));
        if (fitted < chunk || chunk == length) return fitted;
        chunk = std::min(length, chunk * 2);
    }
}

} // namespace

// One walk of the markup with a pen: it measures, draws (unless measuring) and places the links
// (adding them to the list while the element has none laid out). The lines run between the content
// rectangle's left and right edges moved by shift: a centred paragraph moves as a whole, and wraps
// where the measuring walk wrapped.
class CVelRichText::Flow {
public:
    Flow(CVelRichText& owner, HDC dc, const RECT& content, long long shift, bool draw)
        : m_owner(owner), m_dc(dc), m_left(content.left + shift), m_right(content.right + shift),
          m_top(content.top), m_bottom(content.bottom), m_x(m_left), m_y(content.top), m_draw(draw),
          m_collect(draw && owner.m_nLaidOut == 0) {
        const VelStyle& style = owner.Style();
        m_spacing = VelScale(style.m_nSpacing);
        m_lineSpacing = VelScale(style.m_nLineSpacing);
        m_linkFont = owner.m_linkStyle.m_hFont ? CurrentFont(owner.m_linkStyle.m_hFont)
                                               : GetFont(owner.m_wDefaultFont);
    }

    long long EndX() const { return m_x; }

    void Walk(const TiXmlNode* parent, int depth, WORD fontCode) {
        for (const TiXmlNode* node = parent->FirstChild(); node && !Stopped(); node = node->NextSibling()) {
            if (const TiXmlText* text = node->ToText()) {
                TextRun(platform::Utf8ToWide(text->Value()));
                continue;
            }
            const TiXmlElement* element = node->ToElement();
            if (!element || depth + 1 > kMaxMarkupDepth) continue;
            const char* tag = element->Value();
            if (TagIs(tag, "a")) {
                LinkRun(*element);
                continue;
            }
            WORD code = fontCode;
            bool colorSet = false;
            COLORREF oldColor = 0;
            if (TagIs(tag, "br")) {
                NewLine();
            } else if (TagIs(tag, "b")) {
                code |= kBold;
            } else if (TagIs(tag, "i")) {
                code |= kItalic;
            } else if (TagIs(tag, "u")) {
                code |= kUnderline;
            } else if (TagIs(tag, "c")) {
                // Without a colour the text keeps the one it has.
                const char* color = element->Attribute("color");
                if (color && *color) {
                    oldColor = ::SetTextColor(m_dc, ParseColor(color));
                    colorSet = true;
                }
            }
            {
                platform::SelectObjectScope font(m_dc, GetFont(code));
                Walk(element, depth + 1, code);
            }
            if (colorSet) ::SetTextColor(m_dc, oldColor);
        }
    }

private:
    // Text below the content rectangle (or above it, with a negative line spacing) can never be
    // seen: the walk ends there, which also keeps the pen far from overflowing.
    bool Stopped() const { return m_y >= m_bottom || m_y < m_top; }

    void NewLine() {
        m_x = m_left;
        m_y += m_lineSpacing;
    }

    // The longest prefix that fits between the pen and the right edge, then the rest on the next
    // lines. At the start of a line one character is placed even when it does not fit, so every
    // round consumes text and a box narrower than a character shows one character per line.
    void TextRun(const std::wstring& text) {
        if (text.empty()) return;
        size_t pos = 0;
        LONG lastWidth = 0;
        for (;;) {
            if (Stopped()) return;
            const size_t remaining = text.size() - pos;
            size_t fit = FitCount(m_dc, text.c_str() + pos, remaining, m_right - m_x);
            if (fit > 0 && fit < remaining && IsHighSurrogate(text[pos + fit - 1])) --fit;
            if (fit == 0 && m_x <= m_left) fit = (remaining > 1 && IsHighSurrogate(text[pos])) ? 2 : 1;
            const SIZE size = Extent(m_dc, text.c_str() + pos, fit);
            if (m_draw && fit && InIntRange(m_x))
                ::TextOutW(m_dc, static_cast<int>(m_x), static_cast<int>(m_y), text.c_str() + pos,
                           static_cast<int>(fit));
            pos += fit;
            lastWidth = size.cx;
            if (pos >= text.size()) break;
            NewLine();
        }
        m_x += static_cast<long long>(lastWidth) + m_spacing;
    }

    // A link is measured in the link font and moves whole to the next line when it would cross
    // the right edge (unless it already starts a line). Later paints place it the same way, so
    // the text after it never moves.
    void LinkRun(const TiXmlElement& element) {
        const char* utf8 = element.GetText();
        const std::wstring text = utf8 ? platform::Utf8ToWide(utf8) : std::wstring();
        SIZE size;
        {
            platform::SelectObjectScope font(m_dc, m_linkFont);
            size = Extent(m_dc, text.c_str(), text.size());
        }
        if (m_x + size.cx > m_right && m_x > m_left) NewLine();
        if (Stopped() || !InIntRange(m_x + size.cx)) return;
        const RECT rect = {static_cast<LONG>(m_x), static_cast<LONG>(m_y), static_cast<LONG>(m_x + size.cx),
                           static_cast<LONG>(m_y + size.cy)};
        m_x = rect.right + static_cast<long long>(m_spacing);
        if (m_collect) {
            const char* id = element.Attribute("id");
            m_owner.m_links.push_back({text, rect, id ? ParseDecimal(id) : 0});
        }
    }

    CVelRichText& m_owner;
    HDC m_dc;
    long long m_left;
    long long m_right;
    LONG m_top;
    LONG m_bottom;
    long long m_x;
    long long m_y;
    bool m_draw;
    bool m_collect;
    int m_spacing = 0;
    int m_lineSpacing = 0;
    HFONT m_linkFont = nullptr;
};

CVelRichText::CVelRichText() = default;
CVelRichText::~CVelRichText() = default;

bool CVelRichText::Load(const TiXmlElement* element) {
    if (!CVelWindow::Load(element)) return false;
    m_links.clear();
    m_nLaidOut = 0;
    m_nHoverLink = -1;
    m_nPressedLink = -1;
    TiXmlNode* copy = element->Clone();
    m_markup.reset(copy ? copy->ToElement() : nullptr);
    if (copy && !m_markup) delete copy;
    return true;
}

HRESULT CVelRichText::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    if (hr != E_FAIL) return hr;
    if (!value) value = "";
    if (VelNameIs(name, "defaultfont")) {
        m_wDefaultFont = static_cast<WORD>(ParseHex(value, -1));
        return S_FALSE;
    }
    if (VelNameIs(name, "linkclass")) {
        m_linkStyle = GetStyle(value);
        return S_OK;
    }
    return E_FAIL;
}

void CVelRichText::OnSetCursor() {
    ::SetCursor(::LoadCursorW(nullptr, m_nHoverLink >= 0 ? IDC_HAND : IDC_ARROW));
}

BOOL CVelRichText::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_PAINT:
        m_nMsgHandled = 1;
        Paint(reinterpret_cast<HDC>(wParam));
        result = 0;
        return TRUE;
    case WM_WINDOWPOSCHANGED:
        m_nMsgHandled = 1;
        if (lParam) PlaceAt(*reinterpret_cast<const WINDOWPOS*>(lParam));
        // Measured again at the next paint, for the new rectangle.
        m_links.clear();
        m_nLaidOut = 0;
        m_nHoverLink = -1;
        result = 0;
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    case WM_LBUTTONDOWN:
        m_nMsgHandled = 1;
        // Not on a link: no link press, so that an earlier press that never ended here is forgotten.
        m_nPressedLink = m_nHoverLink;
        result = 0;
        return TRUE;
    case WM_LBUTTONUP: {
        m_nMsgHandled = 1;
        const int pressed = m_nPressedLink;
        m_nPressedLink = -1;
        if (pressed >= 0 && pressed == m_nHoverLink && pressed < static_cast<int>(m_links.size()))
            NotifyLinkClick(m_links[static_cast<size_t>(pressed)]);
        result = 0;
        return TRUE;
    }
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}

void CVelRichText::Paint(HDC dc) {
    if (!dc) return;
    const VelStyle& style = Style();
    DcState state(*this, dc);
    const RECT content = state.ContentRect();
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
    ::SetBkMode(dc, TRANSPARENT);
    if (HFONT base = GetFont(m_wDefaultFont)) ::SelectObject(dc, base);

    // Centred: half of the free space after the last line, as a measuring walk finds it.
    long long shift = 0;
    if (m_markup && (style.m_uTextMode & DT_CENTER)) {
        Flow measure(*this, dc, content, 0, false);
        measure.Walk(m_markup.get(), 0, m_wDefaultFont);
        shift = (content.right - measure.EndX()) / 2;
    }
    if (m_nLaidOut == 0) m_links.clear();
    if (m_markup) {
        Flow draw(*this, dc, content, shift, true);
        draw.Walk(m_markup.get(), 0, m_wDefaultFont);
    }

    // Links last, in the link style.
    const COLORREF baseColor = ::GetTextColor(dc);
    const bool disabled = IsDisabledDeep();
    for (size_t i = 0; i < m_links.size(); ++i) {
        const Link& link = m_links[i];
        const bool hovered = static_cast<int>(i) == m_nHoverLink;
        HFONT font = m_linkStyle.m_hFont;
        if (hovered && m_linkStyle.m_hHoverFont) font = m_linkStyle.m_hHoverFont;
        COLORREF color = m_linkStyle.m_crText;
        if (disabled)
            color = m_linkStyle.m_crDisabled;
        else if (hovered && m_linkStyle.m_crHover != CLR_INVALID)
            color = m_linkStyle.m_crHover;
        ::SetTextColor(dc, color != CLR_INVALID ? color : baseColor);
        platform::SelectObjectScope select(dc, CurrentFont(font));
        ::TextOutW(dc, link.rect.left, link.rect.top, link.text.c_str(), static_cast<int>(link.text.size()));
    }
    m_nLaidOut = 1;
    ::RestoreDC(dc, saved);
}

void CVelRichText::InvalidateLink(int index) {
    if (index >= 0 && index < static_cast<int>(m_links.size()))
        NotifyInvalidateRect(m_links[static_cast<size_t>(index)].rect);
}

void CVelRichText::OnMouseMove(LPARAM lParam) {
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    int hit = -1;
    for (size_t i = 0; i < m_links.size() && hit < 0; ++i)
        if (::PtInRect(&m_links[i].rect, point)) hit = static_cast<int>(i);
    if (hit == m_nHoverLink) return;
    const int old = m_nHoverLink;
    m_nHoverLink = hit;
    InvalidateLink(old);
    InvalidateLink(hit);
}

void CVelRichText::OnMouseLeave() {
    const int old = m_nHoverLink;
    m_nHoverLink = -1;
    InvalidateLink(old);
}

void CVelRichText::FollowLink(int index) {
    if (index >= 0 && index < static_cast<int>(m_links.size()))
        NotifyLinkClick(m_links[static_cast<size_t>(index)]);
}

void CVelRichText::NotifyLinkClick(const Link& link) {
    if (!m_hContainer || !::IsWindow(m_hContainer)) return;
    HWND owner = ::GetParent(m_hContainer);
    if (!owner) return;
    VelNotifyClick record = {};
    record.head.hwndFrom = m_hContainer;
    record.head.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hContainer));
    record.head.code = velnotify::NotifyClick;
    record.head.itemId = static_cast<UINT>(link.id);
    record.elementName = "richtext";
    ::SendMessageW(owner, WM_NOTIFY, record.head.idFrom, reinterpret_cast<LPARAM>(&record));
}
