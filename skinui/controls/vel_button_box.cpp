#include "skinui/controls/vel_button_box.h"

#include <algorithm>

#include "skinui/draw/vel_scale.h"
#include "skinui/style/vel_style.h"
#include "skinui/window/vel_window.h"

int ButtonBoxThemeState(const CVelWindow& window) {
    // Unchecked states are 1..4 (normal, hover, pushed, disabled); checked ones 5..8.
    const int base = (window.m_uState & VelStateChecked) ? 5 : 1;
    if (window.IsDisabledDeep()) return base + 3;
    if (window.m_uState & VelStatePushed) return base + 2;
    if (window.m_uState & VelStateHover) return base + 1;
    return base;
}

UINT ButtonBoxFrameFlags(const CVelWindow& window) {
    UINT flags = DFCS_FLAT;
    if (window.IsDisabledDeep()) flags |= DFCS_INACTIVE;
    if (window.m_uState & VelStateHover) flags |= DFCS_HOT;
    if (window.m_uState & VelStatePushed) flags |= DFCS_PUSHED;
    if (window.m_uState & VelStateChecked) flags |= DFCS_CHECKED;
    return flags;
}

void ButtonBoxTheme::UseVisualStyle(bool use) {
    m_bUseVisualStyle = use;
    if (!use) m_hTheme.reset();
}

void ButtonBoxTheme::DrawBox(const CVelWindow& window, HDC dc, const RECT& box, int themePart,
                             UINT frameKind) {
    const VelThemeApi& api = VelThemeApi::Instance();
    // A theme's box has the one size of the theme: scaled, the box is drawn the classic way, which
    // draws it at any size (a square as wide as the box, centred on it).
    const bool scaled = VelDpi() != kVelBaseDpi;
    if (m_bUseVisualStyle && !m_hTheme && !scaled && api.available && api.OpenThemeData)
        m_hTheme.reset(api.OpenThemeData(window.m_hContainer, L"BUTTON"));
    if (m_hTheme && !scaled && api.DrawThemeBackground) {
        api.DrawThemeBackground(m_hTheme.get(), dc, themePart, ButtonBoxThemeState(window), &box, nullptr);
        return;
    }
    RECT frame = box;
    if (scaled) {
        const LONG side = std::min(box.right - box.left, box.bottom - box.top);
        frame.top = box.top + (box.bottom - box.top - side) / 2;
        frame.bottom = frame.top + side;
        frame.right = frame.left + side;
    }
    ::DrawFrameControl(dc, &frame, DFC_BUTTON, frameKind | ButtonBoxFrameFlags(window));
}

void DrawTextBesideBox(CVelWindow& window, HDC dc, int offset) {
    window.m_uTextFormat = (window.Style().m_uTextMode & ~static_cast<UINT>(DT_BOTTOM)) | DT_VCENTER;
    // The text's rectangle starts after the box only while it is drawn; placement keeps the rect.
    window.m_rect.left += offset;
    window.DrawContent(dc);
    window.m_rect.left -= offset;
}

void MeasureBesideBox(CVelWindow& window, bool bounded, SIZE& size, int offset, int boxHeight) {
    window.CalcSize(bounded, size);
    size.cx += offset;
    if (size.cy < boxHeight) size.cy = boxHeight;
}
