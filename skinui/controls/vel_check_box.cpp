/*
 * Paints and measures a box with text beside it through the shared button-box helpers, and flips
 * the checked state when a click completes. Messages it does not handle go to CVelWindow.
 */
#include "skinui/controls/vel_check_box.h"

#include "skinui/draw/value_parsers.h"
#include "skinui/draw/vel_scale.h"

namespace {
const int kBoxWidth = 13;
// Leaves 4 unscaled pixels between the 13-pixel box and the text.
const int kTextOffset = 17;
const int kThemePartCheckBox = 3;
} // namespace

HRESULT CVelCheckBox::SetAttribute(const char* name, const char* value, bool loading) {
    HRESULT hr = CVelWindow::SetAttribute(name, value, loading);
    // Any answer but E_FAIL is final, so "check" is compared only when the base class has not
    // taken the name.
    if (hr != E_FAIL) return hr;
    if (VelNameIs(name, "check")) {
        m_nCheckAttr = ParseDecimal(value);
        return S_FALSE;
    }
    return E_FAIL;
}

BOOL CVelCheckBox::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_PAINT: {
        m_nMsgHandled = 1;
        HDC dc = reinterpret_cast<HDC>(wParam);
        const RECT box = {m_rect.left, m_rect.top, m_rect.left + VelScale(kBoxWidth), m_rect.bottom};
        m_theme.DrawBox(*this, dc, box, kThemePartCheckBox, DFCS_BUTTONCHECK);
        DrawTextBesideBox(*this, dc, VelScale(kTextOffset));
        result = 0;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        m_nMsgHandled = 1;
        MeasureBesideBox(*this, wParam != 0, *reinterpret_cast<SIZE*>(lParam), VelScale(kTextOffset),
                         VelScale(kBoxWidth));
        result = 0;
        return TRUE;
    }
    case WM_LBUTTONUP:
        // The host sends it only for a release over the element that took the press.
        m_nMsgHandled = 1;
        // XOR flips the checked bit alone and leaves hover, pushed and the other state bits as
        // they are.
        m_uState ^= VelStateChecked;
        result = 0;
        return TRUE;
    default:
        return CVelWindow::ProcessMessage(msg, wParam, lParam, result);
    }
}
