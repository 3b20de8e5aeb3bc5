#include "installer_ui/nrich_edit.h"

namespace {
const int kMaxChars = 260;
} // namespace

NRichEdit::~NRichEdit() {
    if (Exists()) ::DestroyWindow(m_hWnd);
}

bool NRichEdit::Create(HWND parent) {
    m_hWnd =
        ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                          m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
                          parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!m_hWnd) return false;
    ::SendMessageW(m_hWnd, EM_LIMITTEXT, kMaxChars, 0);
    return true;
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
