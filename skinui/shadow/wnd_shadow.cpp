/*
 * Draws a soft shadow around a host window in a separate layered window that follows it. Attach
 * creates that window and puts ShadowProc in front of the host's window procedure; from then on
 * the host's own messages move, redraw, show or hide the shadow. For each redraw Update reads the
 * host's outline as one span per row, has BuildShadowPicture turn it into pixels and hands them to
 * UpdateLayeredWindow. The status bits decide whether a shadow is wanted and shown.
 * InitializeShadows must have succeeded before Attach, which otherwise does nothing.
 */
#include "skinui/shadow/wnd_shadow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "platform/unique_handle.h"

namespace {

// Older headers lack the composition message.
const UINT kDwmCompositionChanged = 0x031E;
const wchar_t kShadowClass[] = L"GleamShadowWnd";

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                            DWORD);
using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);

// Looked up at run time: the shipped program must start on systems that lack them.
struct ShadowGlobals {
    bool initialized = false;
    UpdateLayeredWindowFn updateLayeredWindow = nullptr;
    bool dwmLoaded = false;
    // Stays null when the library or the entry point is missing, so it is tested before each call.
    DwmIsCompositionEnabledFn isCompositionEnabled = nullptr;
    HINSTANCE instance = nullptr;
    // Leads from a host handle to its shadow, since a window procedure is given only the handle.
    // The map does not own the shadows; an entry lives from Attach until WM_NCDESTROY or the
    // shadow's destructor.
    std::map<HWND, CWndShadow*> hosts;
};

ShadowGlobals& Globals() {
    static ShadowGlobals globals;
    return globals;
}

// Both ends belong to the span; left greater than right marks an empty row.
bool Inside(const ShadowSpan& span, int x) {
    return span.left <= span.right && x >= span.left && x <= span.right;
}

} // namespace

// True only for the call that does the setup; a later call returns false although shadows are
// available.
bool InitializeShadows(HINSTANCE instance) {
    ShadowGlobals& g = Globals();
    if (g.initialized) return false;
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto update = user32 ? reinterpret_cast<UpdateLayeredWindowFn>(
                               reinterpret_cast<void*>(::GetProcAddress(user32, "UpdateLayeredWindow")))
                         : nullptr;
    // Nothing has been stored yet at this point, so a later call can try again.
    if (!update) return false;
    g.updateLayeredWindow = update;
    if (HMODULE dwm = ::LoadLibraryW(L"dwmapi.dll")) {
        g.dwmLoaded = true;
        g.isCompositionEnabled = reinterpret_cast<DwmIsCompositionEnabledFn>(
            reinterpret_cast<void*>(::GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    }
    g.instance = instance;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kShadowClass;
    ::RegisterClassExW(&wc);
    g.initialized = true;
    return true;
}

// Gives the leftmost and rightmost pixel of the window's shape in each row. One span per row
// cannot express a gap, so holes and separate parts within a row are filled in.
std::vector<ShadowSpan> WindowShapeSpans(HWND window, int width, int height) {
    // Full rows are the answer for a window without a region, for which GetWindowRgn returns
    // ERROR.
    std::vector<ShadowSpan> spans(static_cast<size_t>(std::max(height, 0)), ShadowSpan{0, width - 1});
    platform::RegionHandle region(::CreateRectRgn(0, 0, 0, 0));
    if (!region || ::GetWindowRgn(window, region.get()) == ERROR) return spans;
    // Now the region decides. Starting from an inverted span lets min and max take the first
    // rectangle without a special case, and a row that no rectangle touches stays empty.
    for (ShadowSpan& span : spans)
        span = {INT_MAX, INT_MIN};
    // The first call only asks for the size, because the number of rectangles varies.
    DWORD bytes = ::GetRegionData(region.get(), 0, nullptr);
    if (bytes == 0) return spans;
    std::vector<BYTE> buffer(bytes);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (!::GetRegionData(region.get(), bytes, data)) return spans;
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        const RECT& r = rects[i];
        // A region rectangle excludes its right and bottom edges, while a span includes its last
        // pixel. For width 40 a rectangle from -3 to 50 becomes 0 to 39.
        const int left = std::max<int>(r.left, 0), right = std::min<int>(r.right, width) - 1;
        if (left > right) continue;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y) {
            spans[y].left = std::min(spans[y].left, left);
            spans[y].right = std::max(spans[y].right, right);
        }
    }
    return spans;
}

// Works in the shadow's own coordinates, with a margin of size pixels around the host. The shape
// is placed and, for a wide soft edge, eroded; a round falloff is stamped along its border; the
// inside is filled with the full darkness; last, the host's own area is cut out. The cut must come
// last, as the stamps and the fill both write there.
ShadowPicture BuildShadowPicture(const std::vector<ShadowSpan>& hostSpans, int width, int height,
                                 const ShadowParams& p) {
    ShadowPicture picture;
    // A negative margin would place the shape outside its own picture: no margin is the nearest
    // picture that exists.
    const int size = std::max<int>(p.size, 0);
    picture.width = width + 2 * size;
    picture.height = height + 2 * size;
    // Without a host area there is nothing to draw; the picture is then fully transparent, or has
    // no pixels at all.
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) {
        picture.width = std::max(picture.width, 0);
        picture.height = std::max(picture.height, 0);
        picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
        return picture;
    }
    const int W = picture.width, H = picture.height;
    picture.pixels.assign(static_cast<size_t>(W) * H, 0);

    // The shape placed at (size, size); margin rows are empty.
    const ShadowSpan empty = {INT_MAX, INT_MIN};
    std::vector<ShadowSpan> shape(H, empty);
    for (int y = 0; y < height && y < static_cast<int>(hostSpans.size()); ++y) {
        if (hostSpans[y].left > hostSpans[y].right) continue;
        // With size 5 a row from 0 to 99 moves to 5 to 104, in a picture 110 wide.
        shape[y + size] = {hostSpans[y].left + size, hostSpans[y].right + size};
    }
    // Rows beyond the picture read as empty, so with no margin the shape's first and last rows
    // still count as border.
    auto row = [&](const std::vector<ShadowSpan>& rows, int y) { return y >= 0 && y < H ? rows[y] : empty; };

    // A soft edge wider than the margin starts inside the shape.
    for (int step = 0; step < p.sharpness - size; ++step) {
        // Each step takes one pixel off every side: a row survives only between two non-empty
        // neighbours, and on the part common to all three, less one pixel at each end. Three rows
        // from 0 to 99 leave 1 to 98 in the middle one. A separate vector is needed because the
        // next row still reads the old values.
        std::vector<ShadowSpan> eroded(H, empty);
        for (int y = 0; y < H; ++y) {
            const ShadowSpan a = row(shape, y - 1), b = shape[y], c = row(shape, y + 1);
            if (a.left > a.right || b.left > b.right || c.left > c.right) continue;
            const int left = std::max({a.left, b.left, c.left}) + 1;
            const int right = std::min({a.right, b.right, c.right}) - 1;
            if (left <= right) eroded[y] = {left, right};
        }
        shape.swap(eroded);
    }

    // The soft edge lies between inner and outer and is always sharpness wide. Size 5 and
    // sharpness 2 give 3 and 5. Size 5 and sharpness 8 give 0 and 8; the three erosion steps above
    // have pulled the border in by 3, so the shadow still ends 5 pixels outside the host.
    const int outer = std::max(size, p.sharpness);
    const int inner = p.sharpness < size ? size - p.sharpness : 0;
    const int kernelSide = 2 * outer + 1;
    auto colourAt = [&](int alpha) -> DWORD {
        // Colours are multiplied by alpha, as AC_SRC_ALPHA blending expects: red 200 at alpha 100
        // is stored as 78. COLORREF keeps red in its low byte and the bitmap keeps blue there,
        // hence the reordering.
        const DWORD r = GetRValue(p.colour) * alpha / 255, g = GetGValue(p.colour) * alpha / 255,
                    b = GetBValue(p.colour) * alpha / 255;
        return (static_cast<DWORD>(alpha) << 24) | (r << 16) | (g << 8) | b;
    };
    std::vector<DWORD> kernel(static_cast<size_t>(kernelSide) * kernelSide, 0);
    for (int ky = 0; ky < kernelSide; ++ky) {
        for (int kx = 0; kx < kernelSide; ++kx) {
            const double d = std::sqrt(double((kx - outer) * (kx - outer) + (ky - outer) * (ky - outer)));
            // Full darkness inside inner, then a linear fall, and 0 beyond outer. Darkness 150
            // with size and sharpness 5 gives 150 at distance 0 and 25 at distance 5. The added 1
            // in the divisor also covers sharpness 0, which gives a hard edge.
            int alpha = 0;
            if (d < inner)
                alpha = p.darkness;
            else if (d <= outer)
                // darkness * (1 - (d - I) / (sharpness + 1)), kept exact for whole distances: the
                // FPU's extra precision must not turn 25 into 24.999...
                alpha = static_cast<int>(
                    std::floor(p.darkness * ((p.sharpness + 1) - (d - inner)) / (p.sharpness + 1) + 1e-9));
            kernel[ky * kernelSide + kx] = colourAt(std::max(alpha, 0));
        }
    }
    auto stamp = [&](int cx, int cy) {
        for (int ky = 0; ky < kernelSide; ++ky) {
            const int y = cy + ky - outer;
            if (y < 0 || y >= H) continue;
            for (int kx = 0; kx < kernelSide; ++kx) {
                const int x = cx + kx - outer;
                if (x < 0 || x >= W) continue;
                DWORD& pixel = picture.pixels[static_cast<size_t>(y) * W + x];
                // Alpha is the top byte and the colour channels grow with it, so the larger value
                // is the darker pixel. Taking the maximum keeps overlapping stamps from adding up
                // along the border.
                pixel = std::max(pixel, kernel[ky * kernelSide + kx]);
            }
        }
    };
    for (int y = 0; y < H; ++y) {
        const ShadowSpan s = shape[y];
        if (s.left > s.right) continue;
        const ShadowSpan above = row(shape, y - 1), below = row(shape, y + 1);
        for (int x = s.left; x <= s.right; ++x) {
            // Only border pixels are stamped: the ends of a row and those without shape directly
            // above or below. A stamp costs the whole kernel, and inner pixels are filled below
            // anyway.
            if (x == s.left || x == s.right || !Inside(above, x) || !Inside(below, x)) stamp(x, y);
        }
    }

    const DWORD solid = colourAt(p.darkness);
    // Fills what the stamps leave lighter or do not reach inside the shape. An empty row runs no
    // iteration, as its left end is beyond its right one.
    for (int y = 0; y < H; ++y) {
        const ShadowSpan s = shape[y];
        for (int x = std::max(s.left, 0); x <= s.right && x < W; ++x)
            picture.pixels[static_cast<size_t>(y) * W + x] = solid;
    }
    // The host covers its own shape: the shadow never shows through it.
    const int dx = size - p.xOffset, dy = size - p.yOffset;
    for (int hy = 0; hy < height && hy < static_cast<int>(hostSpans.size()); ++hy) {
        // The shadow window is shifted by the offset, so the host's place in the picture shifts
        // the other way. With size 5 and xOffset 2 the window starts 3 pixels left of the host,
        // and host column 0 is picture column 3. The uneroded host spans are used, since the whole
        // host must stay uncovered.
        const int y = hy + dy;
        if (y < 0 || y >= H) continue;
        for (int hx = std::max(hostSpans[hy].left, 0); hx <= hostSpans[hy].right; ++hx) {
            const int x = hx + dx;
            if (x >= 0 && x < W) picture.pixels[static_cast<size_t>(y) * W + x] = 0;
        }
    }
    return picture;
}

CWndShadow::~CWndShadow() {
    ShadowGlobals& g = Globals();
    // The map entry goes only if it is still this object's; a later Attach to the same host
    // replaces it. The window procedure is put back only while ShadowProc is the current one,
    // because otherwise whoever subclassed the host later would be cut out.
    if (m_host) {
        auto it = g.hosts.find(m_host);
        if (it != g.hosts.end() && it->second == this) g.hosts.erase(it);
        // A host that outlives its shadow must keep working.
        if (::IsWindow(m_host) &&
            reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_host, GWLP_WNDPROC)) == &CWndShadow::ShadowProc &&
            m_previousProc)
            ::SetWindowLongPtrW(m_host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
    }
    if (HWND shadow = Window()) {
        if (::IsWindow(shadow)) ::DestroyWindow(shadow);
    }
}

void CWndShadow::Attach(HWND host) {
    ShadowGlobals& g = Globals();
    if (!g.updateLayeredWindow || !host) return;
    // Entered before the host is subclassed: ShadowProc looks the host up here and would pass its
    // messages to DefWindowProcW without an entry.
    g.hosts[host] = this;
    m_host = host;
    // An owned window stays above its owner, which is why the picture has to be transparent over
    // the host's shape. WS_EX_TRANSPARENT together with WS_EX_LAYERED lets mouse input through to
    // what lies below.
    m_hWnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClass, nullptr, WS_POPUPWINDOW,
                               CW_USEDEFAULT, 0, 0, 0, host, nullptr, g.instance, nullptr);
    if (!m_hWnd) m_hWnd = INVALID_HANDLE_VALUE;
    m_status = StatusEnabled;
    // A host that is already visible gets its shadow now, as no WM_SHOWWINDOW may follow.
    ShowOrHide(host);
    m_previousProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::ShadowProc)));
}

// The setters store their value in any case; a hidden shadow picks it up when it is next shown,
// since Update reads m_params afresh.
void CWndShadow::UpdateIfShown() {
    if (!(m_status & StatusShown)) return;
    if (HWND shadow = Window()) Update(::GetWindow(shadow, GW_OWNER));
}

void CWndShadow::SetDarkness(unsigned darkness) {
    m_params.darkness = static_cast<BYTE>(darkness);
    UpdateIfShown();
}

void CWndShadow::SetSharpness(unsigned sharpness) {
    m_params.sharpness = static_cast<BYTE>(sharpness);
    UpdateIfShown();
}

void CWndShadow::SetSize(int size) {
    // The margin must fit its signed 8-bit field and cannot be negative (see BuildShadowPicture).
    m_params.size = static_cast<signed char>(std::min(std::max(size, 0), 127));
    UpdateIfShown();
}

void CWndShadow::SetPosition(int xOffset, int yOffset) {
    m_params.xOffset = static_cast<signed char>(xOffset);
    m_params.yOffset = static_cast<signed char>(yOffset);
    UpdateIfShown();
}

void CWndShadow::SetColor(COLORREF colour) {
    m_params.colour = colour;
    UpdateIfShown();
}

// Works the shown state out again from the host's style, keeping only the enabled and composition
// bits. A minimized or maximized host counts as visible but has no shadow.
void CWndShadow::ShowOrHide(HWND host) {
    m_status &= StatusEnabled | StatusComposition;
    const LONG_PTR style = ::GetWindowLongPtrW(host, GWL_STYLE);
    if ((m_status & StatusEnabled) && !(m_status & StatusComposition) && (style & WS_VISIBLE)) {
        m_status |= StatusHostVisible;
        if (!(style & (WS_MINIMIZE | WS_MAXIMIZE))) m_status |= StatusShown;
    }
    HWND shadow = Window();
    if (!shadow) return;
    if (m_status & StatusShown) {
        ::ShowWindow(shadow, SW_SHOWNA);
        Update(host);
    } else {
        ::ShowWindow(shadow, SW_HIDE);
    }
}

// Rebuilds the whole picture, so it is needed when the host's size or shape or a parameter
// changes; a plain move is handled in WM_MOVE without it.
void CWndShadow::Update(HWND host) {
    ShadowGlobals& g = Globals();
    HWND shadow = Window();
    if (!shadow || !host || !g.updateLayeredWindow) return;
    RECT r;
    if (!::GetWindowRect(host, &r)) return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    ShadowPicture picture = BuildShadowPicture(WindowShapeSpans(host, w, h), w, h, m_params);
    if (picture.width <= 0 || picture.height <= 0) return;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    // A positive height means that the first row in memory is the lowest one, so the copy below
    // turns the rows over: picture row 0 goes to row height - 1.
    info.bmiHeader.biHeight = picture.height; // bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    DWORD* bits = nullptr;
    platform::BitmapHandle bitmap(
        ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0));
    if (!bitmap || !bits) return;
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.pixels[static_cast<size_t>(y) * picture.width], picture.width,
                    bits + static_cast<size_t>(picture.height - 1 - y) * picture.width);

    platform::MemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc) return;
    // Declared after the bitmap and the DC so that it ends before them; GDI does not delete a
    // bitmap that is still selected.
    platform::SelectObjectScope select(dc.get(), bitmap.get());
    // A host at left 100 with size 5 and xOffset 2 puts the shadow at 97. WM_MOVE uses the same
    // formula, and the two must agree or the shadow would jump on the next redraw.
    POINT position = {r.left - m_params.size + m_params.xOffset, r.top - m_params.size + m_params.yOffset};
    SIZE extent = {picture.width, picture.height};
    POINT source = {0, 0};
    // A constant alpha of 255 leaves the per-pixel alpha in sole charge.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::MoveWindow(shadow, position.x, position.y, extent.cx, extent.cy, FALSE);
    g.updateLayeredWindow(shadow, nullptr, &position, &extent, dc.get(), &source, 0, &blend, ULW_ALPHA);
}

LRESULT CALLBACK CWndShadow::ShadowProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
    ShadowGlobals& g = Globals();
    auto it = g.hosts.find(host);
    if (it == g.hosts.end()) return ::DefWindowProcW(host, message, wParam, lParam);
    CWndShadow* self = it->second;
    try {
        return self->HostMessage(host, message, wParam, lParam);
    } catch (...) {
        return 0; // no exception crosses the window procedure
    }
}

LRESULT CWndShadow::HostMessage(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
    // A local copy, so the callPrevious that ends this method reads no member.
    WNDPROC previous = m_previousProc;
    auto callPrevious = [&] {
        return previous ? ::CallWindowProcW(previous, host, message, wParam, lParam)
                        : ::DefWindowProcW(host, message, wParam, lParam);
    };
    // Sizing and showing leave the shadow alone while it is disabled or desktop composition is on.
    const bool active = (m_status & StatusEnabled) && !(m_status & StatusComposition);
    HWND shadow = Window();
    switch (message) {
    case WM_DESTROY:
        if (shadow) ::DestroyWindow(shadow);
        // The same marker that Attach stores when no window could be created.
        m_hWnd = INVALID_HANDLE_VALUE;
        m_status &= ~StatusShown;
        break;
    case WM_MOVE:
        if ((m_status & StatusShown) && shadow) {
            RECT r;
            ::GetWindowRect(host, &r);
            ::SetWindowPos(shadow, nullptr, r.left - m_params.size + m_params.xOffset,
                           r.top - m_params.size + m_params.yOffset, 0, 0,
                           SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
        }
        break;
    case WM_SIZE:
        if (active) {
            // The host handles the new size first, because it may change its window region there
            // and Update reads that region.
            LRESULT result = callPrevious();
            if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
                if (shadow) ::ShowWindow(shadow, SW_HIDE);
                m_status &= ~StatusShown;
            } else if (::GetWindowLongPtrW(host, GWL_STYLE) & WS_VISIBLE) {
                m_status |= StatusHostVisible;
                // Growth in either direction counts: from 400 by 300 to 420 by 280 waits for
                // WM_PAINT, to 390 by 300 redraws now.
                if (m_status & StatusShown) {
                    // Growing waits for the host's next paint; shrinking shows at once.
                    if (LOWORD(lParam) > LOWORD(m_lastSize) || HIWORD(lParam) > HIWORD(m_lastSize))
                        m_updatePending = true;
                    else
                        Update(host);
                } else {
                    // Back from minimized or maximized: the picture is renewed before the window
                    // appears, and once more with the host's next paint.
                    m_status |= StatusShown;
                    Update(host);
                    if (shadow) ::ShowWindow(shadow, SW_SHOWNA);
                    m_updatePending = true;
                }
            }
            m_lastSize = static_cast<DWORD>(lParam);
            return result;
        }
        break;
    case WM_PAINT:
        // Runs just before the host's own paint handling, which follows in the final callPrevious.
        if (m_updatePending) {
            Update(host);
            m_updatePending = false;
        }
        break;
    case WM_SHOWWINDOW:
        if (active) {
            // Passed on first, so the shadow appears or goes only after the host has dealt with
            // the change.
            LRESULT result = callPrevious();
            if (wParam) {
                m_status |= StatusShown | StatusHostVisible;
                if (shadow) ::ShowWindow(shadow, SW_SHOWNA);
                Update(host);
            } else {
                if (shadow) ::ShowWindow(shadow, SW_HIDE);
                m_status &= ~(StatusShown | StatusHostVisible);
            }
            return result;
        }
        break;
    case WM_NCDESTROY: {
        // The last message a window gets. The entry must go because Windows can reuse the handle
        // value for another window, and the cleared m_host tells the destructor that there is
        // nothing to restore.
        auto it = Globals().hosts.find(host);
        if (it != Globals().hosts.end() && it->second == this) Globals().hosts.erase(it);
        m_host = nullptr;
        break;
    }
    case WM_EXITSIZEMOVE:
        // Brings the picture in line with the final outline once a drag has ended.
        if (m_status & StatusShown) Update(host);
        break;
    case kDwmCompositionChanged: {
        // Stays FALSE when the function is missing, which counts as no composition and so permits
        // the shadow.
        BOOL enabled = FALSE;
        if (Globals().isCompositionEnabled) Globals().isCompositionEnabled(&enabled);
        if (enabled)
            m_status |= StatusComposition;
        else
            m_status &= ~StatusComposition;
        ShowOrHide(host);
        break;
    }
    default:
        break;
    }
    return callPrevious();
}
