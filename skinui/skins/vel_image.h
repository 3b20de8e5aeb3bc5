#pragma once
// A borrowed bitmap (owned by VelBmpPool) with the way it is cut and made transparent.
#include <windows.h>

enum VelImageMode {
    VelImageModeNone = 0,  // opaque copy
    VelImageModeMask = 1,  // pixels of the mask colour are transparent
    VelImageModeAlpha = 2, // per-pixel alpha of a 32-bit bitmap
};

class CVelImage {
public:
    HBITMAP m_hBitmap = nullptr; // never deleted here
    int m_nSubWidth = 0;         // width of one sub-image of a strip; 0: one image
    int m_nMode = VelImageModeNone;
    COLORREF m_crMask = RGB(255, 0, 255);

    // The bitmap's size; 0 by 0 without a bitmap.
    SIZE GetBitmapSize() const;
};

// Copies width x height from (srcX, srcY) of the image, shifted to sub-image index unless it is -1.
// Alpha-mode images draw nothing through these two: only the unstretched image list blends.
void DrawBitmapPart(const CVelImage& image, HDC hdc, int x, int y, int width, int height, int srcX, int srcY,
                    int index);
void StretchBitmapPart(const CVelImage& image, HDC hdc, int x, int y, int width, int height, int srcX,
                       int srcY, int srcWidth, int srcHeight, int index);
