/*
 * Copies a rectangle of a bitmap, or of one sub-image in a horizontal strip, to a device context
 * by way of a temporary memory DC. The same-size entry point forwards to the stretching one, which
 * alone decides between colour-keyed, plain and stretched copying.
 */
#include "skinui/skins/vel_image.h"

#include "platform/unique_handle.h"
#include "skinui/draw/gdi_primitives.h"

SIZE CVelImage::GetBitmapSize() const {
    BITMAP info = {};
    if (!m_hBitmap || !::GetObjectW(m_hBitmap, sizeof(info), &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

void StretchBitmapPart(const CVelImage& image, HDC hdc, int x, int y, int width, int height, int srcX,
                       int srcY, int srcWidth, int srcHeight, int index) {
    if (!image.m_hBitmap || image.m_nMode == VelImageModeAlpha) return;
    platform::MemoryDc memDc(::CreateCompatibleDC(nullptr));
    if (!memDc) return;
    // Declared after memDc, so it is destroyed first, while the DC still exists.
    platform::SelectObjectScope select(memDc.get(), image.m_hBitmap);
    // With sub-images 16 wide, index 3 adds 48 to srcX.
    if (index != -1 && image.m_nSubWidth != 0) srcX += index * image.m_nSubWidth;
    if (image.m_nMode == VelImageModeMask) {
        MaskColorBlt(hdc, x, y, width, height, memDc.get(), srcX, srcY, srcWidth, srcHeight, image.m_crMask);
    } else if (srcWidth == width && srcHeight == height) {
        ::BitBlt(hdc, x, y, width, height, memDc.get(), srcX, srcY, SRCCOPY);
    } else {
        ::StretchBlt(hdc, x, y, width, height, memDc.get(), srcX, srcY, srcWidth, srcHeight, SRCCOPY);
    }
}

void DrawBitmapPart(const CVelImage& image, HDC hdc, int x, int y, int width, int height, int srcX, int srcY,
                    int index) {
    StretchBitmapPart(image, hdc, x, y, width, height, srcX, srcY, width, height, index);
}
