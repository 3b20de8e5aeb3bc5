/*
 * Draws solid fills, gradients, colour-keyed copies and per-pixel alpha blends on a device context
 * with plain GDI. The functions keep no state between calls and give up without drawing when a
 * resource they check for cannot be had. Both blits prepare their pixels in off-screen bitmaps,
 * and the alpha blend first reads the destination back to mix with what is there.
 */
#include "skinui/draw/gdi_primitives.h"

#include <vector>

#include "platform/unique_handle.h"

namespace {

struct FreeLibraryCloser {
    void operator()(HMODULE h) const noexcept { ::FreeLibrary(h); }
};
using LibraryHandle = platform::UniqueHandle<platform::HandleTraits<HMODULE, nullptr, FreeLibraryCloser>>;

using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// Puts each 8-bit channel in the high byte of the 16-bit one: 128 becomes 32768 and 255 becomes
// 65280.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF color) {
    TRIVERTEX v = {};
    v.x = x;
    v.y = y;
    v.Red = static_cast<COLOR16>(GetRValue(color) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(color) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(color) << 8);
    v.Alpha = 0;
    return v;
}

} // namespace

// The negative height makes row 0 the top row. At 32 bits a row is exactly width * 4 bytes,
// without padding.
BITMAPINFO TopDownDibInfo(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// An empty text with ETO_OPAQUE fills the rectangle with the background colour, so no brush is
// needed. CLR_INVALID means the colour could not be set, and nothing is drawn.
void FillSolidRect(HDC hdc, const RECT& rect, COLORREF color) {
    COLORREF old = ::SetBkColor(hdc, color);
    if (old == CLR_INVALID) return;
    ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(hdc, old);
}

void GradientFillRect(HDC hdc, const RECT& rect, COLORREF from, COLORREF to, bool vertical) {
    if (vertical ? rect.bottom < rect.top : rect.right < rect.left) return;
    // Looked up at run time: the program must start where msimg32 lacks the entry point.
    LibraryHandle library(::LoadLibraryW(L"msimg32.dll"));
    if (!library) return;
    // The pointer is valid only while library holds the DLL, so the call has to stay within this
    // scope.
    auto gradientFill = reinterpret_cast<GradientFillFn>(
        reinterpret_cast<void*>(::GetProcAddress(library.get(), "GradientFill")));
    if (!gradientFill) return;
    TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.bottom, to)};
    GRADIENT_RECT mesh = {0, 1};
    gradientFill(hdc, vertices, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

// Pixels equal to maskColor are left out, judged after any scaling. Where the mask is 1, the
// destination is ANDed with white and ORed with black and so stays; where it is 0, it is ANDed
// with black and ORed with the source colour and so is replaced.
void MaskColorBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                  int srcHeight, COLORREF maskColor) {
    platform::MemoryDc colorDc(::CreateCompatibleDC(dst));
    platform::MemoryDc maskDc(::CreateCompatibleDC(dst));
    // Made compatible with dst, not colorDc: a new memory DC holds a monochrome bitmap, and one
    // compatible with that would lose the colours.
    platform::BitmapHandle colorBitmap(::CreateCompatibleBitmap(dst, width, height));
    platform::BitmapHandle maskBitmap(::CreateBitmap(width, height, 1, 1, nullptr));
    if (!colorDc || !maskDc || !colorBitmap || !maskBitmap) return;
    platform::SelectObjectScope selectColor(colorDc.get(), colorBitmap.get());
    platform::SelectObjectScope selectMask(maskDc.get(), maskBitmap.get());

    if (srcWidth == width && srcHeight == height)
        ::BitBlt(colorDc.get(), 0, 0, width, height, src, srcX, srcY, SRCCOPY);
    else
        ::StretchBlt(colorDc.get(), 0, 0, width, height, src, srcX, srcY, srcWidth, srcHeight, SRCCOPY);

    // Colour to monochrome: pixels of the background colour become 1, all others 0.
    ::SetBkColor(colorDc.get(), maskColor);
    ::BitBlt(maskDc.get(), 0, 0, width, height, colorDc.get(), 0, 0, SRCCOPY);

    // Black out the transparent pixels of the copy so that OR-ing it later leaves them alone.
    ::SetBkColor(colorDc.get(), RGB(0, 0, 0));
    COLORREF oldText = ::SetTextColor(colorDc.get(), RGB(255, 255, 255));
    ::BitBlt(colorDc.get(), 0, 0, width, height, maskDc.get(), 0, 0, SRCAND);
    ::SetTextColor(colorDc.get(), oldText);

    // Monochrome to colour on dst: 1 becomes white (kept by AND), 0 black (cleared for the OR).
    ::SetBkColor(dst, RGB(255, 255, 255));
    oldText = ::SetTextColor(dst, RGB(0, 0, 0));
    ::BitBlt(dst, x, y, width, height, maskDc.get(), 0, 0, SRCAND);
    ::BitBlt(dst, x, y, width, height, colorDc.get(), 0, 0, SRCPAINT);
    ::SetTextColor(dst, oldText);
}

void AlphaPixelBlt(HDC dst, int x, int y, int width, int height, HBITMAP bitmap, int srcX) {
    if (width <= 0 || height <= 0) return;
    DIBSECTION section = {};
    int described = ::GetObjectW(bitmap, sizeof(section), &section);
    // GetObject fills the whole structure for a DIB section but only the BITMAP part for other
    // bitmaps; the size it returns decides below whether the bits are read in place or copied.
    if (described < static_cast<int>(sizeof(BITMAP)) || section.dsBm.bmBitsPixel != 32) return;
    const int srcWidth = section.dsBm.bmWidth;
    const int srcHeight = section.dsBm.bmHeight;

    // Source rows addressed by image row (0 = top), whatever the section's own row order.
    const BYTE* srcBits = nullptr;
    int srcStride = srcWidth * 4;
    bool srcTopDown = false;
    std::vector<BYTE> copy;
    if (described == static_cast<int>(sizeof(DIBSECTION)) && section.dsBm.bmBits) {
        srcBits = static_cast<const BYTE*>(section.dsBm.bmBits);
        srcStride = section.dsBm.bmWidthBytes;
        srcTopDown = section.dsBmih.biHeight < 0;
    } else {
        BITMAPINFO info = TopDownDibInfo(srcWidth, srcHeight);
        copy.resize(static_cast<size_t>(srcStride) * srcHeight);
        platform::MemoryDc screenDc(::CreateCompatibleDC(nullptr));
        if (!screenDc ||
            ::GetDIBits(screenDc.get(), bitmap, 0, srcHeight, copy.data(), &info, DIB_RGB_COLORS) == 0)
            return;
        srcBits = copy.data();
        srcTopDown = true;
    }
    // In a bottom-up bitmap 4 rows high, image row 0 is memory row 3.
    auto srcRow = [&](int row) {
        return srcBits + static_cast<size_t>(srcTopDown ? row : srcHeight - 1 - row) * srcStride;
    };

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* dstBitsRaw = nullptr;
    platform::BitmapHandle dstSection(
        ::CreateDIBSection(dst, &info, DIB_RGB_COLORS, &dstBitsRaw, nullptr, 0));
    platform::MemoryDc memDc(::CreateCompatibleDC(dst));
    if (!dstSection || !memDc || !dstBitsRaw) return;
    platform::SelectObjectScope select(memDc.get(), dstSection.get());
    ::BitBlt(memDc.get(), 0, 0, width, height, dst, x, y, SRCCOPY);
    ::GdiFlush();

    // GDI may batch its calls, so the flush has to come before the bits are touched directly.
    BYTE* dstBits = static_cast<BYTE*>(dstBitsRaw);
    // Rows are padded to 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const int dstStride = (width * 3 + 3) & ~3;
    // Bottom edges line up, as when both bottom-up sections pair their rows in memory order.
    const int firstCol = srcX > 0 ? srcX : 0;
    // Destination columns without a source column stay as they are. With srcX 5, width 10 and
    // srcWidth 12, source columns 5 to 11 are blended and the last three destination columns are
    // kept; with srcX -3 the first three are.
    const int endCol = srcX + width < srcWidth ? srcX + width : srcWidth;
    for (int row = 0; row < height; ++row) {
        // With height 10 and srcHeight 6, rows 0 to 3 are skipped and row 4 takes source row 0;
        // with height 4, row 0 takes source row 2.
        int sourceRow = row + srcHeight - height;
        if (sourceRow < 0 || sourceRow >= srcHeight) continue;
        const BYTE* s = srcRow(sourceRow) + firstCol * 4;
        BYTE* d = dstBits + static_cast<size_t>(height - 1 - row) * dstStride + (firstCol - srcX) * 3;
        for (int c = firstCol; c < endCol; ++c, s += 4, d += 3) {
            // The source colour is not premultiplied: 200 with alpha 128 over 100 gives (100 * 127
            // + 200 * 128) / 255 = 150. Alpha 0 keeps the destination, 255 replaces it.
            const int a = s[3];
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<BYTE>((d[k] * (255 - a) + s[k] * a) / 255);
        }
    }
    ::BitBlt(dst, x, y, width, height, memDc.get(), 0, 0, SRCCOPY);
}
