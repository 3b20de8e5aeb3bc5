// "progress": the range swapped and the value clamped (both stored), the bar's extent, the
// percentage text, the marquee's steps, the skins and the height taken from the background skin.
#include "skinui/controls/vel_progress.h"

#include <gtest/gtest.h>

#include "skinui/style/vel_font_pool.h"
#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::Differences;
using ctltest::TestLayout;

const COLORREF kBar = 0x906142;
const COLORREF kFrame = RGB(0x70, 0x70, 0x70);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBackSkin = RGB(250, 220, 40);
const COLORREF kPosSkin = RGB(20, 180, 60);

class ProgressTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ctltest::ResourceFolder folder(L"ctlprogress");
        folder.Png(80, 300, 9, [](int, int) { return kBackSkin; });
        folder.Png(81, 300, 6, [](int, int) { return kPosSkin; });
        folder.Activate("<png name='pbg' src='80'/><png name='ppos' src='81'/>"
                        "<gradation name='anyheight' from='000000' to='FFFFFF'/>",
                        "");
    }
};

TEST_F(ProgressTest, RangeIsSwappedAndValueClampedOnPaint) {
    struct Case {
        const char* min;
        const char* max;
        const char* value;
        UINT storedMin, storedMax, storedValue;
        int barRight; // the bar spans x 2 .. barRight inside the 104-pixel element
    } cases[] = {
        {"0", "100", "50", 0, 100, 50, 52},        {"100", "0", "30", 0, 100, 30, 32},
        {"0", "100", "250", 0, 100, 100, 102},     {"20", "60", "5", 20, 60, 20, 2},
        {"50", "50", "70", 50, 50, 70, 2},         {"0", "200", "150", 0, 200, 150, 77},
        {"300", "100", "400", 100, 300, 300, 102},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.min) + ".." + c.max + " value " + c.value;
        TestLayout layout(std::string("<progress id='1' pos='0,0,104,20' min='") + c.min + "' max='" + c.max +
                              "' value='" + c.value + "'/>",
                          120, 30);
        auto* progress = layout.Item<CVelProgress>(1);
        ASSERT_NE(progress, nullptr);
        Canvas canvas(120, 30);
        layout.Paint(canvas);
        EXPECT_EQ(progress->m_uMinimum, c.storedMin) << what;
        EXPECT_EQ(progress->m_uMaximum, c.storedMax) << what;
        EXPECT_EQ(progress->m_uValue, c.storedValue) << what;
        // Filled inside the grey outline up to the bar's right edge, not beyond.
        if (c.barRight > 4) {
            EXPECT_EQ(canvas.At(3, 10), kBar) << what;
            EXPECT_EQ(canvas.At(c.barRight - 2, 10), kBar) << what;
        }
        if (c.barRight < 100) {
            EXPECT_NE(canvas.At(c.barRight + 1, 10), kBar) << what;
        }
        EXPECT_EQ(canvas.At(0, 10), kFrame) << what; // the element's own rounded outline
    }
}

// What the element shows inside the bar's filled area when the text is drawn over a colour.
void DrawReference(Canvas& canvas, const wchar_t* text, COLORREF back, COLORREF color, const RECT& whole) {
    canvas.Fill(back);
    HGDIOBJ old = ::SelectObject(canvas.Dc(), GetFont(4));
    ::SetBkMode(canvas.Dc(), TRANSPARENT);
    ::SetTextColor(canvas.Dc(), color);
    RECT r = whole;
    ::DrawTextW(canvas.Dc(), text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    ::SelectObject(canvas.Dc(), old);
}

TEST_F(ProgressTest, PercentTextIsTheTruncatedFraction) {
    const COLORREF cyan = RGB(0, 255, 255);
    const RECT whole = {0, 0, 204, 30};
    const RECT inside = {3, 3, 200, 27}; // filled in every case below but the empty one
    struct Case {
        const char* value;
        const wchar_t* shown;
        const wchar_t* notShown;
        bool overBar; // the text is written over the bar in the background colour
    } cases[] = {{"999", L"99%", L"100%", true},
                 {"1000", L"100%", L"99%", true},
                 {"995", L"99%", L"100%", true},
                 {"0", L"0%", L"1%", false}};
    for (const auto& c : cases) {
        TestLayout layout(
            std::string("<progress id='1' pos='0,0,204,30' max='1000' showpercent='1' crbg='00FFFF' "
                        "crtext='000000' font='0004' value='") +
                c.value + "'/>",
            204, 30);
        Canvas canvas(204, 30);
        layout.Paint(canvas);
        Canvas shown(204, 30), other(204, 30);
        const COLORREF back = c.overBar ? kBar : kWhite, color = c.overBar ? cyan : RGB(0, 0, 0);
        DrawReference(shown, c.shown, back, color, whole);
        DrawReference(other, c.notShown, back, color, whole);
        ASSERT_GT(Differences(shown, other, inside), 0) << "the two texts must look different";
        EXPECT_EQ(Differences(canvas, shown, inside), 0) << "value " << c.value;
    }
}

TEST_F(ProgressTest, MarqueeBlockStepsOnEveryPaint) {
    TestLayout layout("<progress id='1' pos='0,0,100,20' progressbar='1'/>", 120, 20);
    auto* progress = layout.Item<CVelProgress>(1);
    ASSERT_NE(progress, nullptr);
    // Grows from the start to 40 wide, travels to the far end (R = 100), where it alternately runs
    // 10 past the end and is cut back to it, shrinking, until it starts over.
    struct Step {
        int paint;
        LONG left, right;
    } steps[] = {{1, 2, 12},    {3, 2, 32},    {4, 2, 42},     {5, 12, 52}, {10, 62, 102}, {11, 72, 100},
                 {12, 82, 110}, {13, 92, 100}, {14, 102, 110}, {15, 2, 2},  {16, 2, 12},   {20, 12, 52}};
    int painted = 0;
    for (const auto& s : steps) {
        Canvas canvas(120, 20);
        while (painted < s.paint) {
            canvas.Fill(RGB(255, 255, 255));
            layout.Paint(canvas);
            ++painted;
        }
        const RECT& block = progress->m_rcMarquee;
        EXPECT_EQ(block.left, s.left) << "paint " << s.paint;
        EXPECT_EQ(block.right, s.right) << "paint " << s.paint;
        EXPECT_EQ(block.top, 2);
        EXPECT_EQ(block.bottom, 18);
        EXPECT_EQ(progress->m_nMarqueeStart, 2);
        // The block is what is filled, and never beyond the element.
        for (int x = 3; x < 120; ++x) {
            const bool inBlock = x > s.left && x < s.right - 1 && x < 100;
            EXPECT_EQ(canvas.At(x, 10) == kBar, inBlock) << "paint " << s.paint << " x " << x;
        }
    }
}

TEST_F(ProgressTest, SkinsDrawBackgroundAndTheBarClippedToItsValue) {
    TestLayout layout("<progress id='1' pos='0,0,104,20' max='100' value='50' posskin='ppos'/>"
                      "<progress id='2' pos='0,30,104,50' max='100' value='50' bgskin='pbg'/>",
                      120, 60);
    Canvas canvas(120, 60);
    layout.Paint(canvas);
    // The position skin is centred vertically (6 of 20 pixels: rows 7..12) and cut at the value.
    EXPECT_EQ(canvas.At(3, 10), kPosSkin);
    EXPECT_EQ(canvas.At(51, 7), kPosSkin);
    EXPECT_EQ(canvas.At(51, 12), kPosSkin);
    EXPECT_NE(canvas.At(53, 10), kPosSkin);
    EXPECT_NE(canvas.At(30, 6), kPosSkin);
    EXPECT_NE(canvas.At(30, 13), kPosSkin);
    // The background skin replaces the outline; the drawn bar still goes over it.
    EXPECT_EQ(canvas.At(0, 34), kBackSkin);
    EXPECT_EQ(canvas.At(80, 34), kBackSkin);
    EXPECT_EQ(canvas.At(20, 34), kBar);
}

TEST_F(ProgressTest, HeightComesFromTheBackgroundSkin) {
    struct Case {
        const char* bgskin;
        LONG height;
    } cases[] = {{"pbg", 9}, {"nosuchskin", 30}, {"anyheight", 30}, {"", 30}};
    for (const auto& c : cases) {
        TestLayout layout(std::string("<progress id='1' pos='0,0,80,30' bgskin='") + c.bgskin + "'/>", 100,
                          40);
        auto* progress = layout.Item<CVelProgress>(1);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->m_rect.right - progress->m_rect.left, 80) << c.bgskin;
        EXPECT_EQ(progress->m_rect.bottom - progress->m_rect.top, c.height) << c.bgskin;
    }
}

TEST_F(ProgressTest, Attributes) {
    CVelProgress progress;
    struct Case {
        const char* name;
        const char* value;
        HRESULT result;
    } cases[] = {{"bgskin", "a", S_OK},         {"posskin", "b", S_OK},      {"min", "3", S_FALSE},
                 {"max", "9", S_FALSE},         {"value", "5", S_FALSE},     {"showpercent", "1", S_FALSE},
                 {"progressbar", "1", S_FALSE}, {"crbg", "FF0000", S_FALSE}, {"skin", "x", E_FAIL}};
    for (const auto& c : cases)
        EXPECT_EQ(progress.SetAttribute(c.name, c.value, true), c.result) << c.name;
    EXPECT_EQ(progress.m_strBgSkin, "a");
    EXPECT_EQ(progress.m_strPosSkin, "b");
    EXPECT_EQ(progress.m_uMinimum, 3u);
    EXPECT_EQ(progress.m_uMaximum, 9u);
    EXPECT_EQ(progress.m_uValue, 5u);
    EXPECT_EQ(progress.m_uShowPercent, 1u);
    EXPECT_EQ(progress.m_nIndeterminate, 1);
    EXPECT_EQ(progress.m_nFirstFrame, 1);
}

} // namespace
