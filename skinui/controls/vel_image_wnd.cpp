/*
 * Looks up a skin by name to paint the element and to size it. SetAttribute stores just the name
 * and the sub-image index; WM_PAINT and WM_NCCALCSIZE each call GetSkin again, so no skin pointer
 * is held between messages and a new name counts from the next one.
 */
#include "skinui/controls/vel_image_wnd.h"

#include "skinui/draw/value_parsers.h"
#include "skinui/skins/vel_skin_pool.h"

HRESULT CVelImageWnd::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    // E_FAIL is the base class's answer for a name it did not take; any other result is final.
    if (hr != E_FAIL) return hr;
    if (VelNameIs(name, "skin")) {
        m_strSkinName = value ? value : "";
        return S_OK;
    }
    if (VelNameIs(name, "sub")) {
        m_nSub = ParseDecimal(value);
        return S_FALSE;
    }
    return E_FAIL;
}

BOOL CVelImageWnd::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_PAINT: {
        m_nMsgHandled = 1;
        // An unknown skin name draws nothing; no text is drawn over an image.
        if (CVelSkinBase* skin = GetSkin(m_strSkinName.c_str()))
            skin->Draw(reinterpret_cast<HDC>(wParam), m_rect, PaintIndex());
        result = 0;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        m_nMsgHandled = 1;
        SIZE& size = *reinterpret_cast<SIZE*>(lParam);
        // Measured first, because the skin replaces one axis at a time: 100 x 20 measured with a
        // 40 x 0 skin gives 40 x 20.
        CalcSize(wParam != 0, size);
        if (CVelSkinBase* skin = GetSkin(m_strSkinName.c_str())) {
            // A zero coordinate means the skin takes any size: the measured one stays.
            const SIZE natural = skin->GetSkinSize();
            if (natural.cx) size.cx = natural.cx;
            if (natural.cy) size.cy = natural.cy;
        }
        result = 0;
        return TRUE;
    }
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}
