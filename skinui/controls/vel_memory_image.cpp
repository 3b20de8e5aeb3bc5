/*
 * Paints a GDI+ image through a pointer that it keeps but never frees. The pointer comes from
 * SetImage or from "mempointer" and is used at every later WM_PAINT, so the image must outlive the
 * last paint or be replaced by null first.
 */
#include "skinui/controls/vel_memory_image.h"

#include <cstdlib>

HRESULT CVelMemoryImage::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    if (hr != E_FAIL) return hr;
    if (VelNameIs(name, "mempointer")) {
        if (loading) return E_FAIL;
        // Base 10 only: "0x1000" stops at the x and gives 0, which, like a null value, clears the
        // image.
        const unsigned long long address = value ? std::strtoull(value, nullptr, 10) : 0;
        m_pImage = reinterpret_cast<Gdiplus::Image*>(static_cast<UINT_PTR>(address));
        return S_OK;
    }
    return E_FAIL;
}

BOOL CVelMemoryImage::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg != WM_PAINT) return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    m_nMsgHandled = 1;
    result = 0;
    if (!m_pImage) return TRUE;
    Gdiplus::Graphics graphics(reinterpret_cast<HDC>(wParam));
    const Gdiplus::Rect target(m_rect.left, m_rect.top, m_rect.right - m_rect.left,
                               m_rect.bottom - m_rect.top);
    graphics.DrawImage(m_pImage, target, 0, 0, static_cast<INT>(m_pImage->GetWidth()),
                       static_cast<INT>(m_pImage->GetHeight()), Gdiplus::UnitPixel);
    return TRUE;
}
