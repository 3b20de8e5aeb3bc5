/*
 * Paints a frame by cutting a bitmap into corners and one-pixel strips, keeping the corners'
 * proportions and stretching the strips between them. SetAttribute gathers the cut position, the
 * part mask and the inside colour, and Draw turns them into source and target rectangles.
 */
#include "skinui/skins/vel_skin_img_frame.h"

#include "skinui/draw/gdi_primitives.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/draw/vel_scale.h"

namespace {

struct PartKeyword {
    const char* name;
    int mask;
};
// Masks are sums of VelFramePart bits: "top" is 0x01 + 0x02 + 0x08 + 0x20 = 0x2B, a frame without
// its bottom edge.
const PartKeyword kParts[] = {
    {"all", 0x2F},  {"top", 0x2B},    {"middle", 0x2A}, {"bottom", 0x2E},
    {"left", 0x0F}, {"center", 0x07}, {"right", 0x27},
};

} // namespace

HRESULT CVelSkinImgFrame::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelSkinBase::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    // The image sees a name before the frame does, so a name it accepts does not reach the tests
    // below.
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
    // Without a bitmap the inside colour is not painted either.
    if (!m_image.m_hBitmap) return;
    const SIZE bitmap = m_image.GetBitmapSize();
    // Column a and row b of the bitmap are the one-pixel lines that stretch.
    const int a = m_nLeft, b = m_nTop;
    // With a bitmap 20 wide and left 8, c is 11: columns 0-7 are the left edge, column 8 stretches
    // and columns 9-19 are the right edge.
    const int c = bitmap.cx - a - 1, d = bitmap.cy - b - 1;
    const bool top = (m_nPart & VelFrameTop) != 0, bottom = (m_nPart & VelFrameBottom) != 0;
    const bool left = (m_nPart & VelFrameLeft) != 0, right = (m_nPart & VelFrameRight) != 0;

    // The edges on screen: each bitmap edge scaled by VelScale (the same at 96 DPI).
    const int sa = VelScale(a), sb = VelScale(b), sc = VelScale(c), sd = VelScale(d);

    // An edge missing from the mask takes no space, so the inside reaches the rectangle's border
    // on that side.
    RECT inner = rect;
    if (left) inner.left += sa;
    if (top) inner.top += sb;
    if (right) inner.right -= sc;
    if (bottom) inner.bottom -= sd;
    const int innerWidth = inner.right - inner.left, innerHeight = inner.bottom - inner.top;

    // A corner needs both of its edges in the mask.
    if (top && left) StretchBitmapPart(m_image, hdc, rect.left, rect.top, sa, sb, 0, 0, a, b, -1);
    if (top && right) StretchBitmapPart(m_image, hdc, inner.right, rect.top, sc, sb, a + 1, 0, c, b, -1);
    if (bottom && left) StretchBitmapPart(m_image, hdc, rect.left, inner.bottom, sa, sd, 0, b + 1, a, d, -1);
    if (bottom && right)
        StretchBitmapPart(m_image, hdc, inner.right, inner.bottom, sc, sd, a + 1, b + 1, c, d, -1);

    // The strips span the inner rectangle, so they meet the corners without overlapping them.
    if (top) StretchBitmapPart(m_image, hdc, inner.left, rect.top, innerWidth, sb, a, 0, 1, b, -1);
    if (left) StretchBitmapPart(m_image, hdc, rect.left, inner.top, sa, innerHeight, 0, b, a, 1, -1);
    if (bottom)
        StretchBitmapPart(m_image, hdc, inner.left, rect.bottom - sd, innerWidth, sd, a, b + 1, 1, d, -1);
    if (right) StretchBitmapPart(m_image, hdc, inner.right, inner.top, sc, innerHeight, a + 1, b, c, 1, -1);

    // The bitmap's own centre pixel is never drawn.
    if (m_crCenter != CLR_INVALID) FillSolidRect(hdc, inner, m_crCenter);
}
