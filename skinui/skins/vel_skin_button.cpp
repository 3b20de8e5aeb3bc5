/*
 * Paints a button in layers: a solid background, a two-colour gradient unless it is disabled, and
 * a one-pixel border on top. SetAttribute stores the colours through a table of names and members,
 * and Draw picks the gradient pair from the state bits.
 */
#include "skinui/skins/vel_skin_button.h"

#include "platform/unique_handle.h"
#include "skinui/draw/gdi_primitives.h"
#include "skinui/draw/value_parsers.h"

HRESULT CVelSkinButton::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelSkinBase::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    struct ColorAttribute {
        const char* name;
        COLORREF CVelSkinButton::*field;
    };
    // Names are compared whole, so the order of rows does not matter: "bgup" never matches "bg".
    static const ColorAttribute kColors[] = {
        {"bg", &CVelSkinButton::m_crBg},
        {"border", &CVelSkinButton::m_crBorder},
        {"bgup", &CVelSkinButton::m_crTopNormal},
        {"bguphover", &CVelSkinButton::m_crTopHover},
        {"bguppush", &CVelSkinButton::m_crTopPushed},
        {"bgdown", &CVelSkinButton::m_crBottomNormal},
        {"bgdownhover", &CVelSkinButton::m_crBottomHover},
        {"bgdownpush", &CVelSkinButton::m_crBottomPushed},
    };
    for (const auto& color : kColors) {
        if (VelNameIs(name, color.name)) {
            this->*color.field = ParseColor(value);
            return S_OK;
        }
    }
    return E_FAIL;
}

void CVelSkinButton::Draw(HDC hdc, const RECT& rect, int state) {
    FillSolidRect(hdc, rect, m_crBg);
    if (!(state & VelStateDisabled)) {
        COLORREF top = m_crTopNormal, bottom = m_crBottomNormal;
        // Pushed wins over hover: state 0x03 takes the pushed pair.
        if (state & VelStatePushed) {
            top = m_crTopPushed;
            bottom = m_crBottomPushed;
        } else if (state & VelStateHover) {
            top = m_crTopHover;
            bottom = m_crBottomHover;
        }
        // For a rectangle from 0,0 to 80,24 the gradient gets 2,2 to 78,22, which leaves a
        // one-pixel ring of background inside the border.
        RECT inside = rect;
        ::InflateRect(&inside, -2, -2);
        GradientFillRect(hdc, inside, top, bottom, true);
    }
    platform::PenHandle pen(::CreatePen(PS_SOLID, 1, m_crBorder));
    // Declared after the pen, so this scope ends before the pen handle is destroyed.
    platform::SelectObjectScope selectPen(hdc, pen.get());
    // Rectangle also fills its inside with the current brush; the null brush keeps the gradient
    // visible.
    platform::SelectObjectScope selectBrush(hdc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(hdc, rect.left, rect.top, rect.right, rect.bottom);
}
