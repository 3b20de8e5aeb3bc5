/*
 * Reads the colours, length and direction of a gradient and paints it over a rectangle.
 */
#include "skinui/skins/vel_skin_gradation.h"

#include "skinui/draw/gdi_primitives.h"
#include "skinui/draw/value_parsers.h"

HRESULT CVelSkinGradation::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelSkinBase::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    if (VelNameIs(name, "from")) {
        m_crFrom = ParseColor(value);
        return S_OK;
    }
    if (VelNameIs(name, "to")) {
        m_crTo = ParseColor(value);
        return S_OK;
    }
    if (VelNameIs(name, "size")) {
        m_nSize = ParseDecimal(value);
        return S_OK;
    }
    if (VelNameIs(name, "direction")) {
        // Another word fails and leaves the direction as it was.
        if (VelNameIs(value, "horz"))
            m_bVertical = 0;
        else if (VelNameIs(value, "vert"))
            m_bVertical = 1;
        else
            return E_FAIL;
        return S_OK;
    }
    return E_FAIL;
}

void CVelSkinGradation::Draw(HDC hdc, const RECT& rect, int) {
    // Painted first, so whatever the gradient band does not reach keeps the end colour.
    FillSolidRect(hdc, rect, m_crTo);
    // The clip cuts a band longer than the rectangle: size 80 in a 50-pixel-wide rectangle would
    // otherwise paint 30 pixels past it.
    int saved = ::SaveDC(hdc);
    ::IntersectClipRect(hdc, rect.left, rect.top, rect.right, rect.bottom);
    RECT band = rect;
    if (m_bVertical) {
        if (m_nSize > 0) band.bottom = band.top + m_nSize;
    } else {
        if (m_nSize > 0) band.right = band.left + m_nSize;
    }
    GradientFillRect(hdc, band, m_crFrom, m_crTo, m_bVertical != 0);
    if (saved) ::RestoreDC(hdc, saved);
}
