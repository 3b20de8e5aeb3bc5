/*
 * Keeps a bitmap selected into a memory DC, so that GDI draws straight into pixels which GDI+ then
 * encodes from the same memory. Create must succeed before the other methods are used, since they
 * rely on the size and bits it sets.
 */
#include "tools/skinview/render_target.h"

#include <gdiplus.h>

#include <vector>

#include "skinui/draw/gdi_primitives.h"

namespace {

bool FindEncoder(const wchar_t* mimeType, CLSID& clsid) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    // Sized by bytes, not by count: the strings that the codec entries point to are stored in the
    // same buffer.
    std::vector<BYTE> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (::lstrcmpiW(codecs[i].MimeType, mimeType) == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

} // namespace

bool RenderTarget::Create(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info = TopDownDibInfo(width, height);
    void* bits = nullptr;
    // The old bitmap has to leave the old DC before the resets below delete them.
    m_select.Restore();
    m_dc.reset(::CreateCompatibleDC(nullptr));
    m_bitmap.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!m_dc || !m_bitmap || !bits) return false;
    m_select.Select(m_dc.get(), m_bitmap.get());
    m_bits = static_cast<DWORD*>(bits);
    m_width = width;
    m_height = height;
    return true;
}

void RenderTarget::Fill(COLORREF color) {
    RECT all = {0, 0, m_width, m_height};
    FillSolidRect(m_dc.get(), all, color);
}

void RenderTarget::FillChecker() {
    const int cell = 8;
    for (int y = 0; y < m_height; y += cell) {
        for (int x = 0; x < m_width; x += cell) {
            // Cells at the right and bottom edges may reach past the picture; the DC clips them.
            RECT r = {x, y, x + cell, y + cell};
            FillSolidRect(m_dc.get(), r,
                          ((x / cell + y / cell) & 1) ? RGB(0xE4, 0xE7, 0xEB) : RGB(0xF7, 0xF8, 0xFA));
        }
    }
}

// GDI can batch drawing calls, so they are flushed before the pixels are read directly.
bool RenderTarget::SavePng(const std::wstring& path) {
    ::GdiFlush();
    CLSID png;
    if (!FindEncoder(L"image/png", png)) return false;
    // GDI leaves the fourth byte undefined: the picture is opaque.
    Gdiplus::Bitmap bitmap(m_width, m_height, m_width * 4, PixelFormat32bppRGB,
                           reinterpret_cast<BYTE*>(m_bits));
    return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}
