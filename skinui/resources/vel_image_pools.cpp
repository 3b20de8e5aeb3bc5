/*
 * Decodes images from resource bytes and keeps them by id. A pool looks in its map first and goes
 * to the resource manager only on a miss; DecodeData then wraps the bytes in a memory stream for
 * GDI+. The maps own what they hold, and since entries are never erased, the borrowed pointers and
 * handles stay valid.
 */
#include "skinui/resources/vel_image_pools.h"

#include <objidl.h>

#include <cstring>

#include "skinui/resources/vel_resource_manager.h"

namespace {

Gdiplus::Image* DecodeData(const VelResourceData& data) {
    // GlobalAlloc with size 0 would give a discarded block, so empty data asks for one byte and
    // SetSize cuts the stream back to 0 below.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, data.size() ? data.size() : 1);
    if (!block) return nullptr;
    if (!data.empty()) {
        void* bytes = ::GlobalLock(block);
        if (!bytes) {
            ::GlobalFree(block);
            return nullptr;
        }
        std::memcpy(bytes, data.data(), data.size());
        ::GlobalUnlock(block);
    }
    IStream* stream = nullptr;
    // TRUE makes the stream free the block with its last reference. Only the failure path may
    // therefore free it here.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
        ::GlobalFree(block);
        return nullptr;
    }
    if (data.empty()) {
        ULARGE_INTEGER zero = {};
        stream->SetSize(zero);
    }
    // GDI+ keeps its own reference to the stream for the life of the image.
    Gdiplus::Image* image = new Gdiplus::Image(stream);
    stream->Release();
    return image;
}

} // namespace

Gdiplus::Image* DecodeImage(const char* type, UINT id) {
    VelResourceData data;
    bool found = LoadResourceData(type, id, data);
    // A missing png still becomes an (empty) image, so that it is cached and never read again.
    if (!found && std::strcmp(type, "png") != 0) return nullptr;
    return DecodeData(data);
}

Gdiplus::Image* VelGdiplusImagePool::GetDoubleSizeImage(UINT id) {
    auto found = m_doubles.find(id);
    if (found != m_doubles.end()) return found->second.get();
    VelResourceData data;
    std::unique_ptr<Gdiplus::Image> image;
    if (VelResourceManager::Instance().LoadDoubleSizeFile(m_type, id, data)) image.reset(DecodeData(data));
    // A picture that does not decode is dropped and stored as null, so the caller sees the same
    // answer as for a missing file and the folder is not read again.
    if (image && (image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0)) image.reset();
    return m_doubles.emplace(id, std::move(image)).first->second.get();
}

Gdiplus::Image* VelGdiplusImagePool::GetImage(UINT id) {
    auto found = m_images.find(id);
    if (found != m_images.end()) return found->second.get();
    Gdiplus::Image* image = DecodeImage(m_type, id);
    if (image) m_images.emplace(id, std::unique_ptr<Gdiplus::Image>(image));
    return image;
}

VelPngPool& VelPngPool::Instance() {
    // Never destroyed: GDI+ is shut down at exit before function statics would go.
    static VelPngPool* instance = new VelPngPool();
    return *instance;
}

VelJpgPool& VelJpgPool::Instance() {
    static VelJpgPool* instance = new VelJpgPool();
    return *instance;
}

VelBmpPool& VelBmpPool::Instance() {
    static VelBmpPool* instance = new VelBmpPool();
    return *instance;
}

HBITMAP VelBmpPool::GetBitmap(UINT id) {
    auto found = m_bitmaps.find(id);
    if (found != m_bitmaps.end()) return found->second.get();
    HBITMAP bitmap = LoadBitmapResource(id);
    // From here the map entry owns the bitmap; the caller's handle is only borrowed.
    if (bitmap) m_bitmaps.emplace(id, platform::BitmapHandle(bitmap));
    return bitmap;
}
