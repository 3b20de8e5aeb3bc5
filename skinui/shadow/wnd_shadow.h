#pragma once
// A soft drop shadow under a host window: a click-through layered popup owned by the host, filled
// with a per-pixel-alpha picture computed from the host's shape. The shadow follows the host by
// subclassing the host's window procedure.
#include <windows.h>

#include <vector>

// Prepares the shadows of the process once: false when already done or when the system cannot
// draw layered windows (then every Attach does nothing).
bool InitializeShadows(HINSTANCE instance);

// The parameters of one shadow picture.
struct ShadowParams {
    int darkness = 150;
    int sharpness = 5;
    int size = 0;
    int xOffset = 5;
    int yOffset = 5;
    COLORREF colour = 0;
};

// One row of a shape: the leftmost and rightmost pixel inside it; left > right for an empty row.
struct ShadowSpan {
    int left;
    int right;
};

// A premultiplied BGRA picture, rows from the top.
struct ShadowPicture {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The picture for a host of w x h pixels whose rows are `hostSpans` (one per host row).
ShadowPicture BuildShadowPicture(const std::vector<ShadowSpan>& hostSpans, int width, int height,
                                 const ShadowParams& params);
// The rows of a window's shape: its window region, or the whole rectangle without one.
std::vector<ShadowSpan> WindowShapeSpans(HWND window, int width, int height);

class CWndShadow {
public:
    CWndShadow() = default;
    // Gives the host its own window procedure back and removes the popup.
    ~CWndShadow();
    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    void Attach(HWND host);

    void SetDarkness(unsigned darkness);
    void SetSharpness(unsigned sharpness);
    void SetSize(int size);
    void SetPosition(int xOffset, int yOffset);
    void SetColor(COLORREF colour);

    // The popup (null before Attach).
    HWND Window() const { return m_hWnd == INVALID_HANDLE_VALUE ? nullptr : static_cast<HWND>(m_hWnd); }
    bool IsShown() const { return (m_status & StatusShown) != 0; }
    const ShadowParams& Params() const { return m_params; }

private:
    enum : BYTE {
        StatusEnabled = 0x01,
        StatusShown = 0x02,
        StatusHostVisible = 0x04,
        StatusComposition = 0x08,
    };

    void ShowOrHide(HWND host);
    void Update(HWND host);
    void UpdateIfShown();
    LRESULT HostMessage(HWND host, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ShadowProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam);

    HANDLE m_hWnd = INVALID_HANDLE_VALUE;
    HWND m_host = nullptr;
    WNDPROC m_previousProc = nullptr;
    BYTE m_status = 0;
    ShadowParams m_params;
    DWORD m_lastSize = 0;
    bool m_updatePending = false;
};
