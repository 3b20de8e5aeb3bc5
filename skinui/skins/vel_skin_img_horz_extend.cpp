#include "skinui/skins/vel_skin_img_horz_extend.h"

#include "skinui/draw/value_parsers.h"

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
    if (r.right - r.left < width) r.right = r.left + width;
    if (m_image.m_nSubWidth > 0) width = m_image.m_nSubWidth;
    const int a = m_nLeft, h = bitmap.cy, rightWidth = width - a - 1;
    DrawBitmapPart(m_image, hdc, r.left, r.top, a, h, 0, 0, index);
    DrawBitmapPart(m_image, hdc, r.right - rightWidth, r.top, rightWidth, h, a + 1, 0, index);
    StretchBitmapPart(m_image, hdc, r.left + a, r.top, (r.right - r.left) - width + 1, h, a, 0, 1, h, index);
}
