#pragma once
// Fonts by 16-bit code: 0x0001 italic, 0x0002 underline, 0x0004 bold, bits 8-15 a signed size step
// (height -11 - step). One HFONT per code for the whole process; callers never delete them.
#include <windows.h>

#include <map>

class VelFontPool {
public:
    // Created on first use (with the base font, code 0) and never destroyed.
    static VelFontPool& Instance();

    HFONT GetFont(WORD code); // null when the font cannot be created (not cached)
    const LOGFONTW& BaseDescription() const { return m_base; }

private:
    VelFontPool();
    VelFontPool(const VelFontPool&) = delete;
    VelFontPool& operator=(const VelFontPool&) = delete;

    LOGFONTW m_base = {};
    std::map<WORD, HFONT> m_fonts;
};

inline HFONT GetFont(WORD code) {
    return VelFontPool::Instance().GetFont(code);
}
