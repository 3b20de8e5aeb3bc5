/*
 * Draws a GDI+ image, or one sub-image of a strip, at a size that follows the DPI. Load applies
 * the attributes and fetches the image, and GetSkinSize and Draw then work from the kept pointer.
 * The virtual fetch functions let the jpg class reuse all of this with another pool.
 */
#include "skinui/skins/vel_png_skin.h"

#include "skinui/draw/value_parsers.h"
#include "skinui/draw/vel_scale.h"
#include "skinui/resources/vel_image_pools.h"

bool CVelPngSkin::Load(const TiXmlElement* element) {
    // The attributes must come first, because the fetch below needs the id that src sets.
    CVelSkinBase::Load(element);
    // Decoded while the document loads, so that painting never reads a file.
    if (m_nImageId != 0) m_pImage = FetchImage(static_cast<UINT>(m_nImageId));
    return true;
}

Gdiplus::Image* CVelPngSkin::FetchImage(UINT id) {
    return VelPngPool::Instance().GetImage(id);
}

Gdiplus::Image* CVelJpgSkin::FetchImage(UINT id) {
    return VelJpgPool::Instance().GetImage(id);
}

Gdiplus::Image* CVelPngSkin::FetchDoubleSizeImage(UINT id) {
    return VelPngPool::Instance().GetDoubleSizeImage(id);
}

Gdiplus::Image* CVelJpgSkin::FetchDoubleSizeImage(UINT id) {
    return VelJpgPool::Instance().GetDoubleSizeImage(id);
}

HRESULT CVelPngSkin::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelSkinBase::SetAttribute(name, value, loading);
    if (SUCCEEDED(hr)) return hr;
    if (VelNameIs(name, "src")) {
        m_nImageId = ParseDecimal(value);
        return S_OK;
    }
    if (VelNameIs(name, "subwidth")) {
        m_nSubWidth = ParseDecimal(value);
        return S_OK;
    }
    return E_FAIL;
}

SIZE CVelPngSkin::GetSkinSize() const {
    // Without an image, as before Load, the size is 0 by 0 and Draw paints nothing.
    if (!m_pImage) return SIZE{0, 0};
    int width = static_cast<int>(m_pImage->GetWidth());
    return SIZE{VelScale(m_nSubWidth != 0 ? m_nSubWidth : width),
                VelScale(static_cast<int>(m_pImage->GetHeight()))};
}

void CVelPngSkin::Draw(HDC hdc, const RECT& rect, int index) {
    if (!m_pImage) return;
    Gdiplus::Graphics graphics(hdc);
    const int width = static_cast<int>(m_pImage->GetWidth());
    const int height = static_cast<int>(m_pImage->GetHeight());
    // Index -1 asks for the whole image, also of a strip.
    const bool part = m_nSubWidth != 0 && index != -1;
    if (VelDpi() != kVelBaseDpi) {
        Gdiplus::Image* image = m_pImage;
        int factor = 1;
        if (VelDpi() >= 144) {
            // The picture and the factor change together, since source coordinates count pixels of
            // the chosen picture. When the fetch gives null, both keep their base values.
            if (Gdiplus::Image* doubled = FetchDoubleSizeImage(static_cast<UINT>(m_nImageId))) {
                image = doubled;
                factor = 2;
            }
        }
        const int partWidth = part ? m_nSubWidth : width;
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        // Samples at pixel centres; otherwise an enlarged picture would appear shifted by about
        // half a source pixel.
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // Only the source rectangle depends on the factor; the destination is the same for either
        // picture. With sub-width 16, height 16, index 2 and factor 2, the source starts at x 64
        // and is 32 x 32.
        graphics.DrawImage(image, Gdiplus::Rect(rect.left, rect.top, VelScale(partWidth), VelScale(height)),
                           (part ? index * m_nSubWidth : 0) * factor, 0, partWidth * factor, height * factor,
                           Gdiplus::UnitPixel);
        return;
    }
    if (part) {
        graphics.DrawImage(m_pImage, Gdiplus::Rect(rect.left, rect.top, m_nSubWidth, height),
                           index * m_nSubWidth, 0, m_nSubWidth, height, Gdiplus::UnitPixel);
    } else {
        // The explicit size keeps one image pixel per device pixel; without it GDI+ would also
        // take the image's stored resolution into account.
        graphics.DrawImage(m_pImage, rect.left, rect.top, width, height);
    }
}
