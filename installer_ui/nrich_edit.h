#pragma once
// The installer window's folder editor: a standard single-line EDIT box of at most 260 characters,
// created on first use over the body of the window.
#include <windows.h>

#include <string>

class NRichEdit {
public:
    NRichEdit() = default;
    virtual ~NRichEdit();
    NRichEdit(const NRichEdit&) = delete;
    NRichEdit& operator=(const NRichEdit&) = delete;

    // Creates the EDIT window as a child of parent, without text and without a control id.
    bool Create(HWND parent);
    HWND Handle() const { return m_hWnd; }
    bool Exists() const { return m_hWnd && ::IsWindow(m_hWnd); }

    void Show(int command) const;
    void SetText(const std::wstring& text) const;
    // At most 260 characters.
    std::wstring GetText() const;
    // Moves the box to m_rect at the current DPI and gives it the base font of that DPI.
    void ApplyDpi() const;

    // In client coordinates of the window's view, at 96 DPI (each edge is scaled by VelScale).
    RECT m_rect = {250, 420, 500, 444};

private:
    HWND m_hWnd = nullptr;
};
