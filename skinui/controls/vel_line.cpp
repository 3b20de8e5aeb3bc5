/*
 * Strokes one GDI line across the element and decides whether an update region touches it.
 * SetAttribute stores the pen's width and style. RedrawRegion tests the region, draws the
 * background and sends WM_PAINT back to the element, where ProcessMessage builds the pen from the
 * stored values.
 */
#include "skinui/controls/vel_line.h"

#include "platform/unique_handle.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/style/vel_style.h"

HRESULT CVelLine::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    if (hr != E_FAIL) return hr;
    if (VelNameIs(name, "size")) {
        m_nPenWidth = ParseDecimal(value);
        return S_FALSE;
    }
    if (VelNameIs(name, "style")) {
        static const char* const kStyles[] = {"solid", "dash", "dot", "dashdot", "dashdotdot"};
        static_assert(PS_SOLID == 0 && PS_DASHDOTDOT == 4, "pen styles follow the word order");
        // The index itself is the pen style: "dot" is found at 2, which is PS_DOT. An unknown word
        // keeps the earlier style.
        for (int i = 0; i < 5; ++i) {
            if (VelNameIs(value, kStyles[i])) {
                m_nPenStyle = i;
                return S_FALSE;
            }
        }
        return E_FAIL;
    }
    return E_FAIL;
}

bool CVelLine::RedrawRegion(HDC dc, HRGN region) {
    if (region) {
        RECT extent = m_rect;
        // Never below one pixel. A rule at row 50 with width 3 is tested as rows 47 to 53, so a
        // region starting at row 51 still meets it.
        const int reach = (m_nPenWidth > 1 ? m_nPenWidth : 1);
        ::InflateRect(&extent, reach, reach);
        if (!::RectInRegion(region, &extent)) return false;
    }
    DrawBackground(dc);
    SendElementMessage(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    return true;
}

BOOL CVelLine::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg != WM_PAINT) return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    m_nMsgHandled = 1;
    result = 0;
    const COLORREF color = m_crBg != CLR_INVALID ? m_crBg : Style().m_crBg;
    if (color == CLR_INVALID) return TRUE; // no colour to draw with
    HDC dc = reinterpret_cast<HDC>(wParam);
    platform::PenHandle pen(::CreatePen(m_nPenStyle, m_nPenWidth, color));
    // Declared after the pen and so destroyed before it: the DC must let go of a pen before it is
    // deleted.
    platform::SelectObjectScope selectPen(dc, pen.get());
    ::MoveToEx(dc, m_rect.left, m_rect.top, nullptr);
    ::LineTo(dc, m_rect.right, m_rect.bottom);
    return TRUE;
}
