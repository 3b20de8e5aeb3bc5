#pragma once
// A picture in memory: a bitmap compatible with a given DC, selected into its own memory DC for its
// whole life, and released in the right order (bitmap deselected, DC deleted, bitmap deleted).
#include <windows.h>

#include "platform/unique_handle.h"

class MemoryPicture {
public:
    MemoryPicture() = default;
    ~MemoryPicture() { Reset(); }
    MemoryPicture(const MemoryPicture&) = delete;
    MemoryPicture& operator=(const MemoryPicture&) = delete;

    // Replaces what is held by a new width x height picture; false (and nothing held) on failure.
    bool Create(HDC compatibleWith, int width, int height) {
        Reset();
        platform::MemoryDc dc(::CreateCompatibleDC(compatibleWith));
        platform::BitmapHandle bitmap(::CreateCompatibleBitmap(compatibleWith, width, height));
        if (!dc || !bitmap) return false;
        m_select.Select(dc.get(), bitmap.get());
        m_dc = std::move(dc);
        m_bitmap = std::move(bitmap);
        return true;
    }
    void Reset() {
        m_select.Restore();
        m_dc.reset();
        m_bitmap.reset();
    }
    HDC Dc() const { return m_dc.get(); }
    explicit operator bool() const { return static_cast<bool>(m_dc); }

private:
    platform::MemoryDc m_dc;
    platform::BitmapHandle m_bitmap;
    platform::SelectObjectScope m_select;
};
