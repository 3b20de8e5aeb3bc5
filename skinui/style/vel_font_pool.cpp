#include "skinui/style/vel_font_pool.h"

#include "skinui/draw/vel_scale.h"

namespace {
const LONG kBaseHeight = -11;
}

VelFontPool::VelFontPool() {
    // Weight, character set, pitch and family stay those of the system's GUI font.
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(m_base), &m_base);
    m_base.lfHeight = kBaseHeight;
    ::lstrcpynW(m_base.lfFaceName, L"Tahoma", LF_FACESIZE);
    m_base.lfQuality = ANTIALIASED_QUALITY;
    GetFont(0);
}

VelFontPool& VelFontPool::Instance() {
    static VelFontPool* instance = new VelFontPool();
    return *instance;
}

HFONT VelFontPool::GetFont(WORD code) {
    if (m_dpi != VelDpi()) {
        // The fonts of the old DPI stay alive: elements still hold them (see CurrentFont).
        m_dpi = VelDpi();
        m_fonts.clear();
    }
    auto found = m_fonts.find(code);
    if (found != m_fonts.end()) return found->second;
    LOGFONTW font = m_base;
    if (code != 0) {
        font.lfWeight = (code & 0x0004) ? FW_BOLD : FW_NORMAL;
        font.lfUnderline = (code & 0x0002) ? TRUE : FALSE;
        font.lfItalic = (code & 0x0001) ? TRUE : FALSE;
    }
    font.lfHeight = VelScale(kBaseHeight - static_cast<signed char>(code >> 8));
    HFONT created = ::CreateFontIndirectW(&font);
    if (created) {
        m_fonts[code] = created;
        m_codes[created] = code;
    }
    return created;
}

HFONT VelFontPool::CurrentFont(HFONT font) {
    auto found = m_codes.find(font);
    return found == m_codes.end() ? font : GetFont(found->second);
}
