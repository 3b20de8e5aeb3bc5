#pragma once
// Process-wide caches of decoded images by id: each image is read and decoded once and kept until
// the process ends. Callers hold borrowed pointers and handles.
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <unordered_map>

#include "platform/unique_handle.h"

// Decodes resource (type, id) with GDI+. A missing "png" decodes from empty data and yields an
// empty image object (width and height 0, draws nothing); null only when no stream could be made.
Gdiplus::Image* DecodeImage(const char* type, UINT id);

class VelGdiplusImagePool {
public:
    explicit VelGdiplusImagePool(const char* type) : m_type(type) {}
    VelGdiplusImagePool(const VelGdiplusImagePool&) = delete;
    VelGdiplusImagePool& operator=(const VelGdiplusImagePool&) = delete;

    // The cached image, else a newly decoded one (empty images are cached too); null is not cached.
    Gdiplus::Image* GetImage(UINT id);
    // The resource folder's double-size picture (VelResourceManager::LoadDoubleSizeFile); null,
    // and remembered as absent, when there is none or it does not decode.
    Gdiplus::Image* GetDoubleSizeImage(UINT id);
    size_t Size() const { return m_images.size(); }

private:
    const char* m_type;
    std::unordered_map<UINT, std::unique_ptr<Gdiplus::Image>> m_images;
    std::unordered_map<UINT, std::unique_ptr<Gdiplus::Image>> m_doubles;
};

class VelPngPool : public VelGdiplusImagePool {
public:
    VelPngPool() : VelGdiplusImagePool("png") {}
    static VelPngPool& Instance(); // created on first use, never destroyed
};

class VelJpgPool : public VelGdiplusImagePool {
public:
    VelJpgPool() : VelGdiplusImagePool("jpg") {}
    static VelJpgPool& Instance();
};

class VelBmpPool {
public:
    VelBmpPool() = default;
    VelBmpPool(const VelBmpPool&) = delete;
    VelBmpPool& operator=(const VelBmpPool&) = delete;
    static VelBmpPool& Instance();

    // A bitmap that neither source has gives null and is asked for again next time.
    HBITMAP GetBitmap(UINT id);
    size_t Size() const { return m_bitmaps.size(); }

private:
    std::unordered_map<UINT, platform::BitmapHandle> m_bitmaps;
};
