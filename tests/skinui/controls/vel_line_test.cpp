// "hr": the rule's colour, pen width and style (dotted only with a one-pixel pen), and that a rule,
// whose rectangle is empty, is still painted when the update region crosses it.
#include "skinui/controls/vel_line.h"

#include <gtest/gtest.h>

#include "platform/unique_handle.h"
#include "tests/skinui/controls/control_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::TestLayout;

// Colour attributes are written red, green, blue in hex, so crbg='0000FF' in the layouts below is
// this RGB(0, 0, 255), although a COLORREF itself keeps red in its lowest byte.
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 255, 0);

class LineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The function-local static is built once and lives until the program exits, so the style
        // activated below stays available to each test of the suite.
        static ctltest::ResourceFolder folder(L"ctlline");
        folder.Activate("", "<class name='rule' crbg='00FF00'/>");
    }
};

// Counts the pixels of exactly this colour on row y, from inclusive and to exclusive: 20 to 180
// looks at 160 pixels. Comparing that count with the width tells an unbroken line from a dotted
// one.
int CountOnRow(const Canvas& canvas, int y, int from, int to, COLORREF color) {
    int count = 0;
    for (int x = from; x < to; ++x)
        count += canvas.At(x, y) == color;
    return count;
}

// Each case paints one horizontal rule and probes it along its row for gaps, across it for
// thickness and past both ends for overrun.
TEST_F(LineTest, StyleAndWidthOfTheRule) {
    struct Case {
        const char* attributes;
        bool dotted;   // gaps along the line
        int thickness; // rows painted
    } cases[] = {
        {"", false, 1},
        {"style='solid'", false, 1},
        {"style='dot' size='1'", true, 1},
        {"style='dash' size='1'", true, 1},
        {"style='dashdotdot'", true, 1},
        {"style='dot' size='3'", false, 3}, // a wide pen is always solid
        {"style='solid' size='5'", false, 5},
    };
    for (const auto& c : cases) {
        TestLayout layout(std::string("<hr id='1' pos='10,30,-10,30' crbg='0000FF' ") + c.attributes + "/>",
                          200, 60);
        auto* line = layout.Item<CVelLine>(1);
        ASSERT_NE(line, nullptr);
        // Negative coordinates count back from the right edge, so -10 in a layout 200 wide gives
        // 190. Top and bottom are both 30, which leaves the rectangle with no height at all.
        EXPECT_TRUE(ctltest::SameRect(line->m_rect, ctltest::Rect(10, 30, 190, 30)))
            << ctltest::Describe(line->m_rect);
        Canvas canvas(200, 60);
        layout.Paint(canvas);
        // The count starts and stops 10 pixels inside the ends, so the shape of the pen's ends
        // cannot affect it.
        const int painted = CountOnRow(canvas, 30, 20, 180, kBlue);
        if (c.dotted) {
            // The exact dash pattern differs between the styles, so the bounds only ask for a fair
            // number of painted pixels and a fair number of gaps among the 160.
            EXPECT_GT(painted, 20) << c.attributes;
            EXPECT_LT(painted, 140) << c.attributes;
        } else {
            EXPECT_EQ(painted, 160) << c.attributes;
        }
        // The pen's width is centred on the line.
        const int half = c.thickness / 2;
        // A 5 pixel pen gives half = 2: rows 28 to 32 are painted, and rows 27 and 33 must still
        // be white.
        EXPECT_EQ(canvas.At(100, 30 - half - 1), RGB(255, 255, 255)) << c.attributes;
        EXPECT_EQ(canvas.At(100, 30 + half + 1), RGB(255, 255, 255)) << c.attributes;
        // A one-pixel rule is left out because column 100 may fall into a gap of a dotted style.
        if (c.thickness > 1) {
            EXPECT_EQ(canvas.At(100, 30 - half), kBlue) << c.attributes;
            EXPECT_EQ(canvas.At(100, 30 + half), kBlue) << c.attributes;
        }
        // Nothing beyond its ends.
        EXPECT_EQ(CountOnRow(canvas, 30, 0, 10 - half - 1, kBlue), 0) << c.attributes;
        // A wide pen may reach half its width past the end point, so the search starts further out
        // as the pen grows: at 191 for one pixel, at 193 for five.
        EXPECT_EQ(CountOnRow(canvas, 30, 191 + half, 200, kBlue), 0) << c.attributes;
    }
}

// With both colours given, the element's own crbg wins over the one of its class; the class counts
// only when the element names none.
TEST_F(LineTest, ColourIsTheElementsElseTheStyles) {
    struct Case {
        const char* attributes;
        COLORREF expected;
    } cases[] = {{"crbg='0000FF' class='rule'", kBlue}, {"class='rule'", kGreen}, {"crbg='0000FF'", kBlue}};
    for (const auto& c : cases) {
        TestLayout layout(std::string("<hr id='1' pos='0,10,-0,10' ") + c.attributes + "/>", 100, 20);
        Canvas canvas(100, 20);
        layout.Paint(canvas);
        EXPECT_EQ(CountOnRow(canvas, 10, 0, 100, c.expected), 100) << c.attributes;
    }
    // Neither says a colour: there is nothing to draw with.
    TestLayout layout("<hr id='1' pos='0,10,-0,10'/>", 100, 20);
    Canvas canvas(100, 20);
    layout.Paint(canvas);
    EXPECT_TRUE(canvas.AllOf(ctltest::Rect(0, 0, 100, 20), RGB(255, 255, 255)));
}

TEST_F(LineTest, RuleIsPaintedWhenTheRegionCrossesIt) {
    struct Case {
        RECT region;
        bool painted;
        bool ownRectMeets; // whether the rule's empty rectangle alone would be found in the region
    } cases[] = {{{0, 20, 200, 40}, true, true},
                 {{50, 29, 60, 31}, true, true},
                 {{0, 30, 200, 40}, true, false}, // the region starts on the rule's row
                 {{0, 0, 200, 20}, false, false}};
    for (const auto& c : cases) {
        TestLayout layout("<hr id='1' pos='10,30,-10,30' crbg='0000FF'/>", 200, 60);
        Canvas canvas(200, 60);
        // The handle owns the region and releases it at the end of each pass; the calls below only
        // borrow it.
        platform::RegionHandle region(::CreateRectRgnIndirect(&c.region));
        const RECT& rule = layout.Layout().FindItem(1)->m_rect;
        // An empty rectangle on the region's first row does not meet it, as the third case shows.
        // The rule must be painted there all the same, so its own rectangle is not enough to
        // decide on painting.
        EXPECT_EQ(::RectInRegion(region.get(), &rule) != FALSE, c.ownRectMeets)
            << ctltest::Describe(c.region);
        layout.Layout().PaintTree(canvas.Dc(), region.get(), layout.Client());
        // Column 55 lies inside the narrow region of the second case, which spans 50 to 59, so one
        // probe serves all the cases.
        EXPECT_EQ(canvas.At(55, 30) == kBlue, c.painted) << ctltest::Describe(c.region);
    }
}

// One element goes through all the words, so the order of the cases matters: a refused word must
// leave the style set by the row before it. "Dot" is refused because case counts, and PS_DOT stays
// from "dot".
TEST_F(LineTest, StyleWords) {
    CVelLine line;
    struct Case {
        const char* word;
        HRESULT result;
        int style;
    } cases[] = {{"dash", S_FALSE, PS_DASH},   {"dot", S_FALSE, PS_DOT},
                 {"Dot", E_FAIL, PS_DOT},      {"dashdot", S_FALSE, PS_DASHDOT},
                 {"", E_FAIL, PS_DASHDOT},     {"dashdotdot", S_FALSE, PS_DASHDOTDOT},
                 {"solid", S_FALSE, PS_SOLID}, {"null", E_FAIL, PS_SOLID}};
    for (const auto& c : cases) {
        EXPECT_EQ(line.SetAttribute("style", c.word, true), c.result) << c.word;
        EXPECT_EQ(line.m_nPenStyle, c.style) << c.word;
    }
    EXPECT_EQ(line.SetAttribute("size", "4", true), S_FALSE);
    EXPECT_EQ(line.m_nPenWidth, 4);
}

} // namespace
