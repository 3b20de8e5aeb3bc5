#include "skinui/skins/vel_skin_img_frame.h"

#include "skinui/draw/gdi_primitives.h"
#include "skinui/draw/value_parsers.h"

namespace {

struct PartKeyword {
    const char* name;
    int mask;
};
const PartKeyword kParts[] = {
    {"all", 0x2F},  {"top", 0x2B},    {"middle", 0x2A}, {"bottom", 0x2E},
    {"left", 0x0F}, {"center", 0x07}, {"right", 0x27},
};

} // namespace

HRESULT CVelSkinImgFrame::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelSkinBase::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    hr = m_image.SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    if (VelNameIs(name, "crbg")) {
        m_crCenter = ParseColor(value);
        return S_OK;
    }
    if (VelNameIs(name, "left")) {
        m_nLeft = ParseDecimal(value);
        return S_OK;
    }
    if (VelNameIs(name, "top")) {
        m_nTop = ParseDecimal(value);
        return S_OK;
    }
    if (VelNameIs(name, "part")) {
        for (const auto& part : kParts) {
            if (VelNameIs(value, part.name)) {
                m_nPart = part.mask;
                return S_OK;
            }
        }
        return E_FAIL;
    }
    return E_FAIL;
}

void CVelSkinImgFrame::Draw(HDC hdc, const RECT& rect, int) {
    if (!m_image.m_hBitmap) return;
    const SIZE bitmap = m_image.GetBitmapSize();
    // Column a and row b of the bitmap are the one-pixel lines that stretch.
    const int a = m_nLeft, b = m_nTop;
    const int c = bitmap.cx - a - 1, d = bitmap.cy - b - 1;
    const bool top = (m_nPart & VelFrameTop) != 0, bottom = (m_nPart & VelFrameBottom) != 0;
    const bool left = (m_nPart & VelFrameLeft) != 0, right = (m_nPart & VelFrameRight) != 0;

    RECT inner = rect;
    if (left) inner.left += a;
    if (top) inner.top += b;
    if (right) inner.right -= c;
    if (bottom) inner.bottom -= d;
    const int innerWidth = inner.right - inner.left, innerHeight = inner.bottom - inner.top;

    if (top && left) DrawBitmapPart(m_image, hdc, rect.left, rect.top, a, b, 0, 0, -1);
    if (top && right) DrawBitmapPart(m_image, hdc, inner.right, rect.top, c, b, a + 1, 0, -1);
    if (bottom && left) DrawBitmapPart(m_image, hdc, rect.left, inner.bottom, a, d, 0, b + 1, -1);
    if (bottom && right) DrawBitmapPart(m_image, hdc, inner.right, inner.bottom, c, d, a + 1, b + 1, -1);

    if (top) StretchBitmapPart(m_image, hdc, inner.left, rect.top, innerWidth, b, a, 0, 1, b, -1);
    if (left) StretchBitmapPart(m_image, hdc, rect.left, inner.top, a, innerHeight, 0, b, a, 1, -1);
    if (bottom)
        StretchBitmapPart(m_image, hdc, inner.left, rect.bottom - d, innerWidth, d, a, b + 1, 1, d, -1);
    if (right) StretchBitmapPart(m_image, hdc, inner.right, inner.top, c, innerHeight, a + 1, b, c, 1, -1);

    // The bitmap's own centre pixel is never drawn.
    if (m_crCenter != CLR_INVALID) FillSolidRect(hdc, inner, m_crCenter);
}
