#pragma once
// Fonts by 16-bit code: 0x0001 italic, 0x0002 underline, 0x0004 bold, bits 8-15 a signed size step
// (height -11 - step at 96 DPI, scaled by VelScale). One HFONT per code and DPI for the whole process;
// callers never delete them. A font handed out at another DPI stays valid: CurrentFont maps it to
// the same code at the DPI of now, so elements may keep the handles they were given.
#include <windows.h>

#include <map>

class VelFontPool {
public:
    // Created on first use (with the base font, code 0) and never destroyed.
    static VelFontPool& Instance();

    HFONT GetFont(WORD code); // null when the font cannot be created (not cached)
    HFONT CurrentFont(HFONT font);
    const LOGFONTW& BaseDescription() const { return m_base; }

private:
    VelFontPool();
    VelFontPool(const VelFontPool&) = delete;
    VelFontPool& operator=(const VelFontPool&) = delete;

    LOGFONTW m_base = {};
    int m_dpi = 0;
    std::map<WORD, HFONT> m_fonts; // at m_dpi
    std::map<HFONT, WORD> m_codes; // every font ever made, at any DPI
};

inline HFONT GetFont(WORD code) {
    return VelFontPool::Instance().GetFont(code);
}

// The pool's font of the same code at the current DPI; any other font (or null) as it is.
inline HFONT CurrentFont(HFONT font) {
    return VelFontPool::Instance().CurrentFont(font);
}
