#include "skinui/controls/vel_progress.h"

#include <utility>

#include "platform/unique_handle.h"
#include "skinui/draw/gdi_primitives.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/draw/vel_scale.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_style.h"
#include "skinui/window/dc_state.h"

namespace {

const COLORREF kFrameColor = RGB(0x70, 0x70, 0x70);
const COLORREF kBarColor = 0x906142;
const int kInset = 2;
const int kMarqueeStep = 10;
const int kMarqueeLead = 30; // how far the block grows from the start before it moves
const UINT kPercentFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER;

RECT Shrunk(const RECT& r, int dx, int dy) {
    RECT s = r;
    ::InflateRect(&s, -dx, -dy);
    return s;
}

// A rounded bar in the current pen whose inside is filled with the bar colour. An empty bar (no
// progress yet, a marquee block starting over) shows nothing at all.
void DrawBar(HDC dc, const RECT& bar) {
    if (bar.right <= bar.left || bar.bottom <= bar.top) return;
    ::RoundRect(dc, bar.left, bar.top, bar.right, bar.bottom, 2, 2);
    const RECT inside = Shrunk(bar, 1, 1);
    if (inside.right > inside.left && inside.bottom > inside.top) FillSolidRect(dc, inside, kBarColor);
}

} // namespace

HRESULT CVelProgress::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    if (hr != E_FAIL) return hr;
    if (VelNameIs(name, "bgskin")) {
        m_strBgSkin = value ? value : "";
        return S_OK;
    }
    if (VelNameIs(name, "posskin")) {
        m_strPosSkin = value ? value : "";
        return S_OK;
    }
    struct NumberAttribute {
        const char* name;
        UINT CVelProgress::*field;
    };
    static const NumberAttribute kNumbers[] = {
        {"min", &CVelProgress::m_uMinimum},
        {"max", &CVelProgress::m_uMaximum},
        {"value", &CVelProgress::m_uValue},
        {"showpercent", &CVelProgress::m_uShowPercent},
    };
    for (const auto& number : kNumbers) {
        if (VelNameIs(name, number.name)) {
            this->*number.field = static_cast<UINT>(ParseDecimal(value));
            return S_FALSE;
        }
    }
    if (VelNameIs(name, "progressbar")) {
        m_nIndeterminate = ParseDecimal(value);
        return S_FALSE;
    }
    return E_FAIL;
}

BOOL CVelProgress::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_PAINT:
        m_nMsgHandled = 1;
        Paint(reinterpret_cast<HDC>(wParam));
        result = 0;
        return TRUE;
    case WM_NCCALCSIZE: {
        m_nMsgHandled = 1;
        SIZE& size = *reinterpret_cast<SIZE*>(lParam);
        CalcSize(wParam != 0, size);
        // A background skin that takes any height (0) leaves the measured height.
        if (CVelSkinBase* skin = GetSkin(m_strBgSkin.c_str())) {
            const LONG height = skin->GetSkinSize().cy;
            if (height) size.cy = height;
        }
        result = 0;
        return TRUE;
    }
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}

void CVelProgress::NormalizeRange() {
    if (m_uMinimum == m_uMaximum) return;
    if (m_uMaximum < m_uMinimum) std::swap(m_uMinimum, m_uMaximum);
    if (m_uValue < m_uMinimum) m_uValue = m_uMinimum;
    if (m_uValue > m_uMaximum) m_uValue = m_uMaximum;
}

LONG CVelProgress::Scaled(LONG extent) const {
    // The truncated extent x fraction, in integers: floating point (x87's extra precision) would
    // make 30 of 100 come out as 29 pixels or percent.
    if (m_uMinimum >= m_uMaximum || extent <= 0) return 0;
    const unsigned long long done = m_uValue - m_uMinimum, range = m_uMaximum - m_uMinimum;
    return static_cast<LONG>(static_cast<unsigned long long>(extent) * done / range);
}

RECT CVelProgress::StepMarquee() {
    const RECT start = [this] {
        RECT r = Shrunk(m_rect, VelScale(kInset), VelScale(kInset));
        r.right = r.left;
        return r;
    }();
    if (m_nFirstFrame) {
        m_nFirstFrame = 0;
        m_rcMarquee = start;
        m_nMarqueeStart = start.left;
    }
    const LONG right = m_rcMarquee.right, limit = m_rect.right;
    if (right <= m_nMarqueeStart + VelScale(kMarqueeLead)) {
        m_rcMarquee.right += VelScale(kMarqueeStep); // growing out of the start
    } else if (right > VelScale(kMarqueeLead) && right <= limit) {
        ::OffsetRect(&m_rcMarquee, VelScale(kMarqueeStep), 0); // travelling
    } else if (right >= limit) {
        // Shrinking into the far end, then starting over.
        m_rcMarquee.left += VelScale(kMarqueeStep);
        m_rcMarquee.right = limit;
        if (m_rcMarquee.left >= limit) m_rcMarquee = start;
    }
    return m_rcMarquee;
}

void CVelProgress::Paint(HDC dc) {
    DcState state(*this, dc);
    RECT bar = {};
    std::wstring percent;
    {
        platform::PenHandle pen(::CreatePen(PS_SOLID, 1, kFrameColor));
        platform::SelectObjectScope selectPen(dc, pen.get());

        if (CVelSkinBase* background = GetSkin(m_strBgSkin.c_str()))
            background->Draw(dc, m_rect, 0);
        else
            ::RoundRect(dc, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, 2, 2);

        NormalizeRange();
        if (m_uShowPercent) {
            percent = std::to_wstring(Scaled(100)) + L"%";
            RECT whole = m_rect;
            ::DrawTextW(dc, percent.c_str(), -1, &whole, kPercentFormat);
        }

        if (m_nIndeterminate) {
            bar = StepMarquee();
            // The block runs up to 10 pixels past the far end before it is cut back: never paint
            // outside the element.
            const int saved = ::SaveDC(dc);
            ::IntersectClipRect(dc, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
            DrawBar(dc, bar);
            ::RestoreDC(dc, saved);
        } else if (CVelSkinBase* position = GetSkin(m_strPosSkin.c_str())) {
            const int height = position->GetSkinSize().cy;
            bar = Shrunk(m_rect, VelScale(kInset), 0);
            bar.top = m_rect.top + ((m_rect.bottom - m_rect.top) - height) / 2;
            bar.bottom = bar.top + height;
            bar.right = bar.left + Scaled(bar.right - bar.left);
            // Skins drawn at their own size would otherwise show a full bar whatever the value.
            const int saved = ::SaveDC(dc);
            ::IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
            position->Draw(dc, bar, 0);
            ::RestoreDC(dc, saved);
        } else {
            bar = Shrunk(m_rect, VelScale(kInset), VelScale(kInset));
            bar.right = bar.left + Scaled(bar.right - bar.left);
            DrawBar(dc, bar);
        }
    }

    if (m_uShowPercent) {
        // The part of the text over the bar is written again in the background colour.
        COLORREF color = m_crBg != CLR_INVALID ? m_crBg : Style().m_crBg;
        if (color == CLR_INVALID) color = RGB(255, 255, 255);
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
        const COLORREF oldColor = ::SetTextColor(dc, color);
        RECT whole = m_rect;
        ::DrawTextW(dc, percent.c_str(), -1, &whole, kPercentFormat);
        ::SetTextColor(dc, oldColor);
        ::RestoreDC(dc, saved);
    }
}
