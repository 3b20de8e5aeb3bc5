// The drop shadow: the picture computed from a host's shape (falloff, erosion, offsets, rounded
// corners, the host's own area left clear), and the layered popup that follows a real host window
// as it moves, hides, shows, maximizes and goes away.
#include "skinui/shadow/wnd_shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

BYTE Alpha(DWORD pixel) {
    return static_cast<BYTE>(pixel >> 24);
}

std::vector<ShadowSpan> Rectangle(int width, int height) {
    return std::vector<ShadowSpan>(height, ShadowSpan{0, width - 1});
}

// A rectangle whose corners are cut by a quarter circle of that radius.
std::vector<ShadowSpan> Rounded(int width, int height, int radius) {
    std::vector<ShadowSpan> spans = Rectangle(width, height);
    for (int y = 0; y < radius; ++y) {
        const double dy = radius - y - 0.5;
        const int cut = radius - static_cast<int>(std::sqrt(radius * radius - dy * dy));
        spans[y] = {cut, width - 1 - cut};
        spans[height - 1 - y] = {cut, width - 1 - cut};
    }
    return spans;
}

ShadowParams ViewParams() {
    ShadowParams p;
    p.size = 8;
    p.sharpness = 15;
    p.darkness = 150;
    p.xOffset = 0;
    p.yOffset = 0;
    return p;
}

TEST(ShadowPicture, TheViewsShadowFallsOffOverEightPixelsAroundTheHost) {
    const int w = 60, h = 40;
    const ShadowPicture picture = BuildShadowPicture(Rectangle(w, h), w, h, ViewParams());
    ASSERT_EQ(picture.width, w + 16);
    ASSERT_EQ(picture.height, h + 16);
    // Along the middle of each side, from the pixel next to the host outwards: the eroded edge is
    // 7 pixels inside the host, so the distance is 8 + k for the k-th pixel out.
    struct Side {
        const char* name;
        int x0, y0, dx, dy;
    } sides[] = {
        {"left", 7, 8 + h / 2, -1, 0},
        {"right", 8 + w, 8 + h / 2, 1, 0},
        {"top", 8 + w / 2, 7, 0, -1},
        {"bottom", 8 + w / 2, 8 + h, 0, 1},
    };
    for (const auto& side : sides) {
        for (int k = 0; k < 8; ++k) {
            const int expected = 150 * (16 - (8 + k)) / 16; // floor((1 - d / 16) * 150)
            EXPECT_EQ(Alpha(picture.At(side.x0 + side.dx * k, side.y0 + side.dy * k)), expected)
                << side.name << " " << k;
        }
    }
    // The outermost ring is faint, the host's own area is clear.
    EXPECT_EQ(Alpha(picture.At(0, 8 + h / 2)), 9);
    for (POINT inside : {POINT{8, 8}, POINT{8 + w / 2, 8 + h / 2}, POINT{8 + w - 1, 8 + h - 1}})
        EXPECT_EQ(picture.At(inside.x, inside.y), 0u) << inside.x << "," << inside.y;
}

TEST(ShadowPicture, ColourIsPremultipliedByTheAlpha) {
    const int w = 30, h = 20;
    struct Case {
        COLORREF colour;
    } cases[] = {{RGB(255, 0, 0)}, {RGB(0, 128, 255)}, {RGB(0, 0, 0)}};
    for (const auto& c : cases) {
        ShadowParams p = ViewParams();
        p.colour = c.colour;
        const ShadowPicture picture = BuildShadowPicture(Rectangle(w, h), w, h, p);
        const DWORD pixel = picture.At(3, 8 + h / 2);
        const DWORD a = Alpha(pixel);
        ASSERT_GT(a, 0u);
        EXPECT_EQ((pixel >> 16) & 0xFF, GetRValue(c.colour) * a / 255) << std::hex << c.colour;
        EXPECT_EQ((pixel >> 8) & 0xFF, GetGValue(c.colour) * a / 255) << std::hex << c.colour;
        EXPECT_EQ(pixel & 0xFF, GetBValue(c.colour) * a / 255) << std::hex << c.colour;
    }
}

TEST(ShadowPicture, ANegativeMarginDrawsAsNoMargin) {
    const int w = 50, h = 30;
    const ShadowParams none; // size 0
    const ShadowPicture expected = BuildShadowPicture(Rectangle(w, h), w, h, none);
    for (int size : {-1, -8, -128}) {
        ShadowParams p;
        p.size = static_cast<signed char>(size);
        const ShadowPicture picture = BuildShadowPicture(Rectangle(w, h), w, h, p);
        ASSERT_EQ(picture.width, w) << size;
        ASSERT_EQ(picture.height, h) << size;
        EXPECT_EQ(picture.pixels, expected.pixels) << size;
    }
}

TEST(ShadowPicture, WithoutMarginTheShadowShowsOnlyWhereTheOffsetMovesItOut) {
    const int w = 50, h = 30;
    const ShadowParams p; // size 0, sharpness 5, offsets 5 and 5
    const ShadowPicture picture = BuildShadowPicture(Rectangle(w, h), w, h, p);
    ASSERT_EQ(picture.width, w);
    ASSERT_EQ(picture.height, h);
    int shown = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The picture sits 5 pixels right and down of the host: what the host covers is clear.
            if (x < w - 5 && y < h - 5)
                ASSERT_EQ(picture.At(x, y), 0u) << x << "," << y;
            else
                shown += Alpha(picture.At(x, y)) > 0;
        }
    }
    EXPECT_GT(shown, 0);
    // Eroded by 5, the shape ends under the host; the first uncovered pixel is one pixel out.
    EXPECT_EQ(Alpha(picture.At(w - 5, h / 2)), 150 * (6 - 1) / 6);
    EXPECT_EQ(Alpha(picture.At(w - 1, h / 2)), 150 * (6 - 5) / 6);
}

TEST(ShadowPicture, RoundedHostsGetRoundedShadows) {
    const int w = 60, h = 40;
    const ShadowPicture square = BuildShadowPicture(Rectangle(w, h), w, h, ViewParams());
    const ShadowPicture rounded = BuildShadowPicture(Rounded(w, h, 10), w, h, ViewParams());
    // Near the corner the rounded shadow is lighter; along the sides both agree.
    EXPECT_GT(Alpha(square.At(6, 6)), 0);
    EXPECT_LT(Alpha(rounded.At(6, 6)), Alpha(square.At(6, 6)));
    EXPECT_EQ(Alpha(rounded.At(3, 8 + h / 2)), Alpha(square.At(3, 8 + h / 2)));
    // The corner pixels the host's shape leaves out are not cleared as host area.
    EXPECT_GT(Alpha(rounded.At(8, 8)), 0);
    EXPECT_EQ(square.At(8, 8), 0u);
}

// --- the layered popup following a real host ---

class ShadowWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Once per process: the second call answers false.
        EXPECT_TRUE(InitializeShadows(::GetModuleHandleW(nullptr)));
        EXPECT_FALSE(InitializeShadows(::GetModuleHandleW(nullptr)));
    }
    HWND MakeHost(DWORD style) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = ::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VelShadowTestHost";
            registered = ::RegisterClassW(&wc) != 0;
        }
        return ::CreateWindowExW(0, L"VelShadowTestHost", L"", style, 200, 150, 100, 80, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }
    static RECT WindowRect(HWND hwnd) {
        RECT r = {};
        ::GetWindowRect(hwnd, &r);
        return r;
    }
    static std::string Text(const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    static RECT Around(const RECT& r, int by) {
        return {r.left - by, r.top - by, r.right + by, r.bottom + by};
    }
};

TEST_F(ShadowWindowTest, ClickThroughPopupFollowsTheHost) {
    HWND host = MakeHost(WS_POPUP | WS_VISIBLE);
    ASSERT_NE(host, nullptr);
    {
        CWndShadow shadow;
        shadow.Attach(host);
        shadow.SetPosition(0, 0);
        shadow.SetSize(8);
        shadow.SetDarkness(150);
        shadow.SetSharpness(15);
        HWND popup = shadow.Window();
        ASSERT_NE(popup, nullptr);
        const LONG_PTR ex = ::GetWindowLongPtrW(popup, GWL_EXSTYLE);
        EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_TRANSPARENT), WS_EX_LAYERED | WS_EX_TRANSPARENT);
        EXPECT_EQ(::GetWindow(popup, GW_OWNER), host);
        EXPECT_TRUE(::IsWindowVisible(popup));
        EXPECT_TRUE(shadow.IsShown());
        EXPECT_EQ(Text(WindowRect(popup)), Text(Around(WindowRect(host), 8)));

        // Moves: the popup keeps its place around the host.
        struct Step {
            int x, y;
        } moves[] = {{300, 200}, {10, 20}, {150, 90}};
        for (const auto& m : moves) {
            ::SetWindowPos(host, nullptr, m.x, m.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            EXPECT_EQ(Text(WindowRect(popup)), Text(Around(WindowRect(host), 8))) << m.x << "," << m.y;
        }
        // Growing waits for the host's next paint; shrinking redraws at once.
        const RECT before = WindowRect(popup);
        ::SetWindowPos(host, nullptr, 0, 0, 130, 110, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(Text(WindowRect(popup)), Text(before));
        ::SendMessageW(host, WM_PAINT, 0, 0);
        EXPECT_EQ(Text(WindowRect(popup)), Text(Around(WindowRect(host), 8)));
        ::SetWindowPos(host, nullptr, 0, 0, 60, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(Text(WindowRect(popup)), Text(Around(WindowRect(host), 8)));

        // Hiding and showing the host hides and shows the shadow.
        ::ShowWindow(host, SW_HIDE);
        EXPECT_FALSE(::IsWindowVisible(popup));
        EXPECT_FALSE(shadow.IsShown());
        ::ShowWindow(host, SW_SHOWNA);
        EXPECT_TRUE(::IsWindowVisible(popup));
        EXPECT_TRUE(shadow.IsShown());

        // The host's own procedure still runs under the shadow's.
        wchar_t title[8] = {};
        ::SetWindowTextW(host, L"abc");
        ::GetWindowTextW(host, title, 8);
        EXPECT_STREQ(title, L"abc");
    }
    // A shadow that goes first gives the host its procedure back.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(host, GWLP_WNDPROC)), &::DefWindowProcW);
    ::DestroyWindow(host);
}

TEST_F(ShadowWindowTest, MaximizedOrDestroyedHostsHaveNoShadow) {
    HWND host = MakeHost(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(host, nullptr);
    CWndShadow shadow;
    shadow.Attach(host);
    HWND popup = shadow.Window();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(::IsWindowVisible(popup));
    // The default parameters: 5 pixels right and down, no margin.
    RECT expected = WindowRect(host);
    ::OffsetRect(&expected, 5, 5);
    EXPECT_EQ(Text(WindowRect(popup)), Text(expected));

    ::ShowWindow(host, SW_MAXIMIZE);
    EXPECT_FALSE(::IsWindowVisible(popup));
    ::ShowWindow(host, SW_RESTORE);
    EXPECT_TRUE(::IsWindowVisible(popup));

    ::DestroyWindow(host);
    EXPECT_FALSE(::IsWindow(popup));
}

TEST_F(ShadowWindowTest, HostHiddenWhenAttachedGetsItsShadowWhenShown) {
    HWND host = MakeHost(WS_POPUP);
    ASSERT_NE(host, nullptr);
    CWndShadow shadow;
    shadow.Attach(host);
    ASSERT_NE(shadow.Window(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(shadow.Window()));
    ::ShowWindow(host, SW_SHOWNA);
    EXPECT_TRUE(::IsWindowVisible(shadow.Window()));
    ::DestroyWindow(host);
}

} // namespace
