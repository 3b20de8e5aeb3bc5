/*
 * Turns the attributes of a style element into the fields that window objects read when they
 * measure and paint. SetAttribute offers a name to the base class first, then tries its own names,
 * partly through tables that pair a name with a member pointer. An unknown name ends in E_FAIL.
 */
#include "skinui/style/vel_style.h"

#include "skinui/draw/value_parsers.h"
#include "skinui/style/vel_font_pool.h"

namespace {
// Plain resource ids; CVelWindow::OnSetCursor passes them through MAKEINTRESOURCEW to load the
// cursor.
const int kCursorArrow = 32512; // IDC_ARROW
const int kCursorHand = 32649;  // IDC_HAND
} // namespace

HRESULT VelStyle::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelObject::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    // The string assignments below could not take a null pointer.
    if (!value) value = "";

    if (VelNameIs(name, "name")) {
        m_strName = value;
        return S_OK;
    }
    if (VelNameIs(name, "skin")) {
        m_strSkin = value;
        return S_OK;
    }
    if (VelNameIs(name, "textmode")) {
        m_uTextMode = ParseHex(value, -1);
        return S_OK;
    }

    struct ColorAttribute {
        const char* name;
        COLORREF VelStyle::*field;
    };
    // A new colour attribute needs just a row here and its field.
    static const ColorAttribute kColors[] = {
        {"crbg", &VelStyle::m_crBg},
        {"crbghover", &VelStyle::m_crBgHover},
        {"crtext", &VelStyle::m_crText},
        {"crhover", &VelStyle::m_crHover},
        {"crdisabled", &VelStyle::m_crDisabled},
    };
    for (const auto& color : kColors) {
        if (VelNameIs(name, color.name)) {
            this->*color.field = ParseColor(value);
            // S_FALSE still passes SUCCEEDED, so callers that test that way see the attribute as
            // taken.
            return S_FALSE;
        }
    }

    if (VelNameIs(name, "font")) {
        // The value is a VelFontPool code: 0x0104 is bold with size step 1, a height of -12 at 96
        // DPI. The pool owns the font.
        m_hFont = GetFont(static_cast<WORD>(ParseHex(value, -1)));
        return S_OK;
    }
    if (VelNameIs(name, "hoverfont")) {
        m_hHoverFont = GetFont(static_cast<WORD>(ParseHex(value, -1)));
        return S_OK;
    }

    struct NumberAttribute {
        const char* name;
        int VelStyle::*first;
        int VelStyle::*second;
    };
    // "margin" writes both axes, so when it is mixed with "x-margin" or "y-margin" the one set
    // last wins.
    static const NumberAttribute kNumbers[] = {
        {"x-margin", &VelStyle::m_nXMargin, nullptr},
        {"y-margin", &VelStyle::m_nYMargin, nullptr},
        {"margin", &VelStyle::m_nXMargin, &VelStyle::m_nYMargin},
        {"spacing", &VelStyle::m_nSpacing, nullptr},
        {"linespacing", &VelStyle::m_nLineSpacing, nullptr},
    };
    for (const auto& number : kNumbers) {
        if (VelNameIs(name, number.name)) {
            int parsed = ParseDecimal(value);
            this->*number.first = parsed;
            if (number.second) this->*number.second = parsed;
            return S_OK;
        }
    }

    if (VelNameIs(name, "cursor")) {
        if (VelNameIs(value, "hand"))
            m_nCursor = kCursorHand;
        else if (VelNameIs(value, "arrow"))
            m_nCursor = kCursorArrow;
        else
            return E_FAIL;
        return S_FALSE;
    }
    return E_FAIL;
}
