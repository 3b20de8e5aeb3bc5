/*
 * Loads an icon from the program's resources or the system, draws it stretched over the element
 * and reports its configured size for layout. Loading happens once after the attributes are read
 * and again at paint time when m_nSrc differs from m_nLoadedSrc. LoadIconNow and ReleaseIcon keep
 * the handle and its shared flag in step, which decides whether the icon is destroyed.
 */
#include "skinui/controls/vel_icon_wnd.h"

#include "skinui/draw/value_parsers.h"

CVelIconWnd::~CVelIconWnd() {
    ReleaseIcon();
}

bool CVelIconWnd::Load(const TiXmlElement* element) {
    if (!CVelWindow::Load(element)) return false;
    LoadIconNow();
    return true;
}

HRESULT CVelIconWnd::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    if (hr != E_FAIL) return hr;
    struct NumberAttribute {
        const char* name;
        // A member pointer lets one loop store each of the numeric attributes.
        int CVelIconWnd::*field;
    };
    static const NumberAttribute kNumbers[] = {
        {"src", &CVelIconWnd::m_nSrc},
        {"oem", &CVelIconWnd::m_nOem},
        {"size", &CVelIconWnd::m_nSize},
    };
    for (const auto& number : kNumbers) {
        if (VelNameIs(name, number.name)) {
            this->*number.field = ParseDecimal(value);
            return S_FALSE;
        }
    }
    return E_FAIL;
}

void CVelIconWnd::ReleaseIcon() {
    // Icons from LoadIcon are shared by the system and must not be destroyed.
    if (m_hIcon && !m_bSharedIcon) ::DestroyIcon(m_hIcon);
    // Handle and flag are reset together, so a second release does nothing and the next icon
    // starts out as owned.
    m_hIcon = nullptr;
    m_bSharedIcon = false;
}

void CVelIconWnd::LoadIconNow() {
    ReleaseIcon();
    const LPCWSTR id = MAKEINTRESOURCEW(static_cast<WORD>(m_nSrc));
    if (m_nOem) {
        m_hIcon = ::LoadIconW(nullptr, id);
        m_bSharedIcon = true;
    } else {
        m_hIcon = static_cast<HICON>(
            ::LoadImageW(::GetModuleHandleW(nullptr), id, IMAGE_ICON, m_nSize, m_nSize, LR_DEFAULTCOLOR));
    }
    // Noted even when loading failed, so a missing icon is not looked up again on every paint.
    m_nLoadedSrc = m_nSrc;
}

BOOL CVelIconWnd::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_PAINT:
        m_nMsgHandled = 1;
        if (m_nSrc != m_nLoadedSrc) LoadIconNow(); // "src" changed by the owner
        // A zero width or height would make DrawIconEx use the system icon size and paint outside.
        if (m_hIcon && m_rect.right > m_rect.left && m_rect.bottom > m_rect.top)
            ::DrawIconEx(reinterpret_cast<HDC>(wParam), m_rect.left, m_rect.top, m_hIcon,
                         m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, 0, nullptr, DI_NORMAL);
        result = 0;
        return TRUE;
    case WM_NCCALCSIZE: {
        m_nMsgHandled = 1;
        SIZE& size = *reinterpret_cast<SIZE*>(lParam);
        // The size comes from the attribute, so layout works even without a loaded icon.
        size.cx = m_nSize;
        size.cy = m_nSize;
        result = 0;
        return TRUE;
    }
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}
