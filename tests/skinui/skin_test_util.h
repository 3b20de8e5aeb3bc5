/*
 * Lets a test build images from a function of x and y, draw into a memory canvas and compare the
 * result pixel by pixel. Source images come as a DIB section in memory or as a BMP or PNG file on
 * disk; in all three cases the pixel function sees y = 0 as the top row. Colours travel in two
 * layouts: COLORREF keeps red in the low byte, while the ARGB DWORD keeps blue there and alpha on
 * top, and Opaque turns the first into the second. The PNG writer needs GDI+ running, which a test
 * program arranges by registering the environment class.
 */
#pragma once
// What the skinned-UI tests share: a DIB canvas to draw into and read back, bitmaps and image files
// built from a pixel function, and GDI+ started once per test program.
#include <windows.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skinui/draw/gdi_primitives.h"

namespace skintest {

using PixelFn = std::function<COLORREF(int x, int y)>;
using AlphaPixelFn = std::function<DWORD(int x, int y)>; // 0xAARRGGBB

// A top-down 32-bit DIB section selected into a memory DC.
class Canvas {
public:
    // The DIB section owns the memory behind m_bits, so that pointer is good only as long as
    // m_bitmap lives.
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : m_width(width), m_height(height) {
        BITMAPINFO info = TopDownDibInfo(width, height);
        m_dc = ::CreateCompatibleDC(nullptr);
        m_bitmap =
            ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = ::SelectObject(m_dc, m_bitmap);
        Fill(fill);
    }
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    ~Canvas() {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    // A copy would hold the same handles and release them a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return m_dc; }
    // Writes the memory directly, swapping red and blue: RGB(255, 0, 0) is 0x000000FF as a
    // COLORREF and is stored as 0x00FF0000. The top byte stays 0.
    void Fill(COLORREF color) {
        for (int i = 0; i < m_width * m_height; ++i)
            m_bits[i] = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    }
    // GDI batches its drawing calls, so without the flush the memory could still hold the pixels
    // from before the last Draw. The top byte is dropped, so drawing that changes only alpha goes
    // unnoticed. The point must lie on the canvas.
    COLORREF At(int x, int y) const {
        ::GdiFlush();
        DWORD p = m_bits[y * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Every pixel of the rectangle has the colour.
    ::testing::AssertionResult AllOf(const RECT& r, COLORREF color) const {
        // Right and bottom are exclusive, and an empty rectangle passes. The scan ends at the
        // first wrong pixel; its colour prints as a COLORREF, so pure red reads ff.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) != color)
                    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex
                                                         << At(x, y) << ", expected " << color;
        return ::testing::AssertionSuccess();
    }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_bits = nullptr;
};

// A DIB section of 24 or 32 bits (bottom-up, as bitmaps loaded from files are), filled per pixel.
inline HBITMAP MakeDib(int width, int height, int bits, const AlphaPixelFn& pixel) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    BYTE* data = nullptr;
    HBITMAP bitmap =
        ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&data), nullptr, 0);
    // DIB rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and a stride
    // of 12.
    const int bytes = bits / 8, stride = (width * bytes + 3) & ~3;
    for (int y = 0; y < height; ++y) {
        // The positive biHeight makes the DIB bottom-up, so the top row is the last one in memory.
        BYTE* row = data + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            DWORD argb = pixel(x, y);
            row[x * bytes] = argb & 0xFF;
            row[x * bytes + 1] = (argb >> 8) & 0xFF;
            row[x * bytes + 2] = (argb >> 16) & 0xFF;
            if (bytes == 4) row[x * bytes + 3] = (argb >> 24) & 0xFF;
        }
    }
    // The caller owns the bitmap and frees it with DeleteObject.
    return bitmap;
}

inline DWORD Opaque(COLORREF c) {
    return 0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A 24-bit .bmp file.
inline bool WriteBmpFile(const std::wstring& path, int width, int height, const PixelFn& pixel) {
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    file.bfType = 0x4D42;
    // The pixels follow both headers directly, at 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + stride * height;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    for (int y = height - 1; y >= 0; --y) {
        // Starting from zeros gives the padding bytes a defined value.
        std::string row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            COLORREF c = pixel(x, y);
            row[x * 3] = static_cast<char>(GetBValue(c));
            row[x * 3 + 1] = static_cast<char>(GetGValue(c));
            row[x * 3 + 2] = static_cast<char>(GetRValue(c));
        }
        bytes += row;
    }
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    // A short write counts as a failure too.
    return ok && written == bytes.size();
}

// A PNG file with alpha, encoded by GDI+.
inline bool WritePngFile(const std::wstring& path, int width, int height, const AlphaPixelFn& pixel) {
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    // The size is in bytes and covers the strings the codec entries point to, so the buffer has to
    // outlive every use of codecs.
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (::lstrcmpiW(codecs[i].MimeType, L"image/png") != 0) continue;
        Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.SetPixel(x, y, Gdiplus::Color(pixel(x, y)));
        return bitmap.Save(path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    return false;
}

class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    // GDI+ stays up: the process-wide image pools keep their images until the process ends.

private:
    ULONG_PTR m_token = 0;
};

} // namespace skintest
