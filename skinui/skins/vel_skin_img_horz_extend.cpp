/*
 * Draws a bar of fixed height from one sub-image: two end caps at their scaled width and a single
 * column stretched between them. The state passed to Draw chooses the sub-image.
 */
#include "skinui/skins/vel_skin_img_horz_extend.h"

#include "skinui/draw/value_parsers.h"
#include "skinui/draw/vel_scale.h"

HRESULT CVelSkinImgHorzExtend::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelSkinBase::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    hr = m_image.SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    if (VelNameIs(name, "left")) {
        m_nLeft = ParseDecimal(value);
        return S_OK;
    }
    return E_FAIL;
}

void CVelSkinImgHorzExtend::Draw(HDC hdc, const RECT& rect, int state) {
    if (!m_image.m_hBitmap) return;
    int index = -1;
    if (state != -1) {
        // States can be combined, so the order decides: disabled beats pushed, and pushed beats
        // hover. A state of -1 skips the choice and leaves index at -1.
        if (state & VelStateDisabled)
            index = 3;
        else if (state & VelStatePushed)
            index = 2;
        else if (state & VelStateHover)
            index = 1;
        else
            index = 0;
    }
    const SIZE bitmap = m_image.GetBitmapSize();
    int width = bitmap.cx;
    RECT r = rect;
    if (r.right - r.left < VelScale(width)) r.right = r.left + VelScale(width);
    if (m_image.m_nSubWidth > 0) width = m_image.m_nSubWidth;
    // With a sub-image 30 wide and left 10, rightWidth is 19: columns 0-9, the stretched column
    // 10, then columns 11-29.
    const int a = m_nLeft, h = bitmap.cy, rightWidth = width - a - 1;
    // The two ends and the height on screen, each scaled by VelScale (the same at 96 DPI).
    const int sa = VelScale(a), sh = VelScale(h), sRight = VelScale(rightWidth);
    StretchBitmapPart(m_image, hdc, r.left, r.top, sa, sh, 0, 0, a, h, index);
    StretchBitmapPart(m_image, hdc, r.right - sRight, r.top, sRight, sh, a + 1, 0, rightWidth, h, index);
    StretchBitmapPart(m_image, hdc, r.left + sa, r.top, (r.right - r.left) - sa - sRight, sh, a, 0, 1, h,
                      index);
}
