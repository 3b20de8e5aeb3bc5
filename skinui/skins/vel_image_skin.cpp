/*
 * Draws a bitmap from the pool, whole or one sub-image of a strip, as text attributes configure
 * it. SetAttribute fills the fields that GetSkinSize and Draw read afterwards. Both take the
 * fixed-size path only when the two stretch values are non-zero, so the reported size and the
 * drawn size follow the same test.
 */
#include "skinui/skins/vel_image_skin.h"

#include "skinui/draw/gdi_primitives.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/draw/vel_scale.h"
#include "skinui/resources/vel_image_pools.h"

HRESULT CVelImageSkin::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelSkinBase::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    if (VelNameIs(name, "src")) {
        m_hBitmap = VelBmpPool::Instance().GetBitmap(static_cast<UINT>(ParseDecimal(value)));
        return S_OK;
    }
    if (VelNameIs(name, "mode")) {
        if (VelNameIs(value, "none"))
            m_nMode = VelImageModeNone;
        else if (VelNameIs(value, "mask"))
            m_nMode = VelImageModeMask;
        else if (VelNameIs(value, "alpha"))
            m_nMode = VelImageModeAlpha;
        else
            return E_FAIL;
        return S_OK;
    }
    if (VelNameIs(name, "maskcolor")) {
        m_crMask = ParseColor(value);
        return S_OK;
    }
    if (VelNameIs(name, "subwidth")) {
        m_nSubWidth = ParseDecimal(value);
        return S_OK;
    }
    if (VelNameIs(name, "stretch-x")) {
        m_nStretchWidth = ParseDecimal(value);
        // S_FALSE still passes SUCCEEDED, so a caller testing that way sees the attribute as
        // handled.
        return S_FALSE;
    }
    if (VelNameIs(name, "stretch-y")) {
        m_nStretchHeight = ParseDecimal(value);
        return S_FALSE;
    }
    return E_FAIL;
}

SIZE CVelImageSkin::GetSkinSize() const {
    if (m_nStretchWidth != 0 && m_nStretchHeight != 0)
        return SIZE{VelScale(m_nStretchWidth), VelScale(m_nStretchHeight)};
    SIZE bitmap = GetBitmapSize();
    // A strip reports one sub-image: a 64 x 16 bitmap with sub-width 16 gives 16 x 16 before
    // scaling.
    return SIZE{VelScale(m_nSubWidth != 0 ? m_nSubWidth : bitmap.cx), VelScale(bitmap.cy)};
}

void CVelImageSkin::Draw(HDC hdc, const RECT& rect, int index) {
    SIZE bitmap = GetBitmapSize();
    if (m_nStretchWidth != 0 && m_nStretchHeight != 0) {
        ::SetStretchBltMode(hdc, COLORONCOLOR);
        int srcWidth = index == -1 ? bitmap.cx : m_nSubWidth;
        // The source x stays 0 because StretchBitmapPart adds the shift for the index itself.
        StretchBitmapPart(*this, hdc, rect.left, rect.top, VelScale(m_nStretchWidth),
                          VelScale(m_nStretchHeight), 0, 0, srcWidth, bitmap.cy, index);
        return;
    }
    // An index other than -1 needs a sub-width; without one the part to draw would be 0 wide.
    if (!m_hBitmap || (index != -1 && m_nSubWidth == 0)) return;
    int width = index == -1 ? bitmap.cx : m_nSubWidth;
    int srcX = index == -1 ? 0 : index * m_nSubWidth;
    if (m_nMode == VelImageModeAlpha) {
        AlphaPixelBlt(hdc, rect.left, rect.top, width, bitmap.cy, m_hBitmap, srcX);
        return;
    }
    // Index -1: the source x is already final here. Scaled (not at 96 DPI) with halftoning.
    if (VelDpi() != kVelBaseDpi) ::SetStretchBltMode(hdc, HALFTONE);
    // Passing the real index would add the shift a second time: sub-image 2 of width 16 would be
    // read from 64 instead of 32.
    StretchBitmapPart(*this, hdc, rect.left, rect.top, VelScale(width), VelScale(bitmap.cy), srcX, 0, width,
                      bitmap.cy, -1);
}
