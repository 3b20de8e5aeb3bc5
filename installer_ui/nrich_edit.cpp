/*
 * Wraps one native EDIT child window that starts hidden and zero-sized; ApplyDpi gives it place
 * and font, and Show makes it visible.
 */
#include "installer_ui/nrich_edit.h"

#include "skinui/draw/vel_scale.h"
#include "skinui/style/vel_font_pool.h"

namespace {
// EM_LIMITTEXT holds back typing and pasting only, so SetText can exceed this and GetText then
// cuts the result.
const int kMaxChars = 260;
} // namespace

NRichEdit::~NRichEdit() {
    // A destroyed parent takes its child windows with it, so the handle may already be dead here.
    if (Exists()) ::DestroyWindow(m_hWnd);
}

bool NRichEdit::Create(HWND parent) {
    m_hWnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 0,
                               0, 0, 0, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!m_hWnd) return false;
    ::SendMessageW(m_hWnd, EM_LIMITTEXT, kMaxChars, 0);
    ApplyDpi();
    return true;
}

void NRichEdit::ApplyDpi() const {
    if (!Exists()) return;
    // Width is the difference of scaled edges: at 144 DPI, 250 and 500 become 375 and 750, so 375
    // wide.
    const int left = VelScale(m_rect.left), top = VelScale(m_rect.top);
    ::SetWindowPos(m_hWnd, nullptr, left, top, VelScale(m_rect.right) - left, VelScale(m_rect.bottom) - top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont(0)), TRUE);
}

void NRichEdit::Show(int command) const {
    if (Exists()) ::ShowWindow(m_hWnd, command);
}

void NRichEdit::SetText(const std::wstring& text) const {
    if (Exists()) ::SetWindowTextW(m_hWnd, text.c_str());
}

std::wstring NRichEdit::GetText() const {
    if (!Exists()) return std::wstring();
    wchar_t buffer[kMaxChars + 1] = {};
    const int n = ::GetWindowTextW(m_hWnd, buffer, kMaxChars + 1);
    return std::wstring(buffer, n > 0 ? (n > kMaxChars ? kMaxChars : n) : 0);
}
