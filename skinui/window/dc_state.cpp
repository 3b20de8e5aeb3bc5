/*
 * Sets up a DC from an element and its style, noting the old values so that Restore can put them
 * back. A value that neither the element nor the style gives is left as the DC has it, which is
 * how a child inherits from its container.
 */
#include "skinui/window/dc_state.h"

#include "skinui/style/vel_style.h"
#include "skinui/window/vel_window.h"
#include "skinui/draw/vel_scale.h"
#include "skinui/style/vel_font_pool.h"

DcState::DcState(const CVelWindow& window, HDC dc) : m_dc(dc) {
    const VelStyle& style = window.Style();
    m_content = window.m_rect;
    ::InflateRect(&m_content, -VelScale(style.m_nXMargin), -VelScale(style.m_nYMargin));

    if (!style.m_strSkin.empty()) {
        m_oldBkMode = ::SetBkMode(dc, TRANSPARENT);
        m_bkModeSet = true;
    }
    // The element's own colour goes before the style's.
    COLORREF background = window.m_crBg != CLR_INVALID ? window.m_crBg : style.m_crBg;
    if (background != CLR_INVALID) {
        m_oldBkColor = ::SetBkColor(dc, background);
        m_bkColorSet = true;
    }

    HFONT font = window.m_hFont ? window.m_hFont : style.m_hFont;
    COLORREF text = window.m_crText != CLR_INVALID ? window.m_crText : style.m_crText;
    // Disabled comes before hover, so a disabled element under the mouse shows neither hover
    // colour nor hover font.
    if (window.IsDisabledDeep()) {
        if (style.m_crDisabled != CLR_INVALID) text = style.m_crDisabled;
    } else if (window.m_uState & VelStateHover) {
        if (style.m_crHover != CLR_INVALID) text = style.m_crHover;
        if (style.m_hHoverFont) font = style.m_hHoverFont;
    }
    m_font.Select(dc, CurrentFont(font));
    if (text != CLR_INVALID) {
        m_oldTextColor = ::SetTextColor(dc, text);
        m_textColorSet = true;
    }
}

// Clearing the flags keeps the destructor from writing the old colours a second time after an
// explicit call.
void DcState::Restore() {
    m_font.Restore();
    if (m_textColorSet) {
        ::SetTextColor(m_dc, m_oldTextColor);
        m_textColorSet = false;
    }
    if (m_bkColorSet) {
        ::SetBkColor(m_dc, m_oldBkColor);
        m_bkColorSet = false;
    }
    if (m_bkModeSet) {
        ::SetBkMode(m_dc, m_oldBkMode);
        m_bkModeSet = false;
    }
}
