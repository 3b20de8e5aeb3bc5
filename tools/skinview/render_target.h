#pragma once
// An off-screen 32-bit picture to draw into with GDI and GDI+, saved as a PNG file.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

class RenderTarget {
public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool Create(int width, int height);
    HDC Dc() const { return m_dc.get(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // A light checkerboard, so that transparent parts of a skin stay visible.
    void FillChecker();
    void Fill(COLORREF color);
    bool SavePng(const std::wstring& path);

private:
    platform::MemoryDc m_dc;
    platform::BitmapHandle m_bitmap;
    // Declared last of the three: the bitmap leaves the DC before either is deleted.
    platform::SelectObjectScope m_select;
    DWORD* m_bits = nullptr; // top-down rows
    int m_width = 0;
    int m_height = 0;
};
