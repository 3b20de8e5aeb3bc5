#pragma once
// What the control tests share: a resource folder with skins and style documents written by the
// test, a layout built from a few lines of body XML and painted into a DIB, and a hidden container
// window that records the WM_NOTIFY records elements send it.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skinui/draw/vel_theme_api.h"
#include "skinui/layout/vel_layout.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_font_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "skinui/window/vel_notify.h"
#include "tests/skinui/notify_recorder.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/support/test_env.h"

namespace ctltest {

using skintest::Canvas;

// GDI+ decodes the test images and draws "memimage"; started once per test program.
inline ::testing::Environment* const kGdiplus =
    ::testing::AddGlobalTestEnvironment(new skintest::GdiplusEnvironment);

// A scratch folder made the resource folder, with the documents and images a test writes.
class ResourceFolder {
public:
    explicit ResourceFolder(const wchar_t* hint) : m_folder(testsupport::MakeScratchDir(hint)) {}

    // An opaque PNG "<id>.png".
    void Png(UINT id, int width, int height, const skintest::PixelFn& pixel) {
        ASSERT_TRUE(skintest::WritePngFile(m_folder + std::to_wstring(id) + L".png", width, height,
                                           [&](int x, int y) { return skintest::Opaque(pixel(x, y)); }));
    }
    // Writes the skins (100) and style (101) documents, makes this the resource folder and loads
    // both documents.
    void Activate(const std::string& skins, const std::string& styles) {
        ASSERT_TRUE(testsupport::WriteFileBytes(m_folder + L"100.xml", "<skins>" + skins + "</skins>"));
        ASSERT_TRUE(testsupport::WriteFileBytes(m_folder + L"101.xml", "<style>" + styles + "</style>"));
        SetResourcePath(m_folder.substr(0, m_folder.size() - 1));
        ASSERT_TRUE(LoadSkinDocuments());
        ASSERT_TRUE(LoadStyleDocuments());
    }

private:
    std::wstring m_folder;
};

// The container window of the tests' element trees.
using Notice = skintest::Notice;
using RecorderWindow = skintest::NotifyRecorder;

// A layout whose body holds the given elements, laid out in a client area of the given size.
class TestLayout {
public:
    TestLayout(const std::string& body, int width, int height, HWND container = nullptr)
        : m_client{0, 0, width, height} {
        m_layout.SetContainer(container);
        const std::string text = "<layer><body>" + body + "</body></layer>";
        m_parsed = m_layout.ParseLayout(text.c_str());
        EXPECT_TRUE(m_parsed) << text;
        m_layout.RepositionItems(m_client);
    }

    void Paint(Canvas& canvas) { m_layout.PaintTree(canvas.Dc(), nullptr, m_client); }
    // The element with the command id as the class the test expects (null when it is not one).
    template <class T> T* Item(UINT id) { return dynamic_cast<T*>(m_layout.FindItem(id)); }
    VelLayout& Layout() { return m_layout; }
    const RECT& Client() const { return m_client; }

private:
    VelLayout m_layout;
    RECT m_client;
    bool m_parsed = false;
};

// Pixels of the area where the two canvases differ.
inline int Differences(const Canvas& a, const Canvas& b, const RECT& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += a.At(x, y) != b.At(x, y);
    return count;
}

// Pixels of the area that have the colour.
inline int CountColor(const Canvas& canvas, const RECT& area, COLORREF color) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += canvas.At(x, y) == color;
    return count;
}

// The size DrawText gives a single line of text in the pool font with that code.
inline SIZE MeasureLine(WORD fontCode, const wchar_t* text) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, GetFont(fontCode));
    RECT measured = {0, 0, 200, 60};
    ::DrawTextW(dc, text, -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return SIZE{measured.right - measured.left, measured.bottom - measured.top};
}

// A "BUTTON" theme of the test's own, to draw what a themed box should look like. Empty, with the
// reason, where this process cannot open one: then no element can either.
inline ThemeHandle OpenButtonTheme(std::string& reason) {
    const VelThemeApi& api = VelThemeApi::Instance();
    if (!api.available) {
        reason = "uxtheme.dll is not loaded in this process: no visual style is active in this Wine prefix "
                 "(Wine loads it only then) or this Wine has none";
        return ThemeHandle();
    }
    if (!api.OpenThemeData || !api.DrawThemeBackground) {
        reason = "uxtheme.dll has no OpenThemeData or DrawThemeBackground";
        return ThemeHandle();
    }
    ThemeHandle theme(api.OpenThemeData(nullptr, L"BUTTON"));
    if (!theme) reason = "OpenThemeData(\"BUTTON\") fails: no visual style is active in this Wine prefix";
    return theme;
}

inline RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
    return RECT{left, top, right, bottom};
}

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

} // namespace ctltest
