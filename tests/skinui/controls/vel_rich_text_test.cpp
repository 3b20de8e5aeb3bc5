// "richtext": runs of text and links laid out with the pen, links that move whole to the next line,
// the centred paragraph, the markup's fonts and colours compared with reference drawings, the markup
// depth limit, and through a real view: link hover, press and release, and the order of the link's
// and the element's own click notifications.
#include "skinui/controls/vel_rich_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "skinui/host/vel_dialog_view.h"
#include "skinui/style/vel_font_pool.h"
#include "tests/skinui/controls/control_test_util.h"
#include "tests/skinui/host/host_test_util.h"

namespace {

using ctltest::Canvas;
using ctltest::Describe;
using ctltest::Differences;
using ctltest::Rect;
using ctltest::TestLayout;
namespace vn = velnotify;

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
// The three link colours repeat crtext, crhover and crdisabled of the class 'lnk' below. The
// markup writes them as red, green, blue in hex: 'C87800' is RGB(200, 120, 0).
const COLORREF kLink = RGB(0, 0, 255);
const COLORREF kLinkHover = RGB(0, 160, 0);
const COLORREF kLinkDisabled = RGB(200, 120, 0);
// These repeat the numbers of the classes 'rt' and 'rtc' below. Expected positions are computed
// from them, so both places have to change together.
const int kSpacing = 4;
const int kLineSpacing = 16;
const int kMargin = 2;

// Style "rt": run spacing, line spacing and a margin; "rtc" the same, centred; "lnk" the links.
// "wide": a link style whose font is larger and bold.
const char kStyles[] = "<class name='rt' spacing='4' linespacing='16' margin='2'/>"
                       "<class name='rtc' spacing='4' linespacing='16' margin='2' textmode='21'/>"
                       "<class name='lnk' crtext='0000FF' crhover='00A000' crdisabled='C87800'/>"
                       "<class name='wide' font='0404' crtext='0000FF'/>"
                       "<class name='huge' spacing='2147483647' linespacing='2147483647'/>"
                       "<class name='up' spacing='-2147483647' linespacing='-2000000000'/>";

// Both fixtures call this before their first test; the flag makes later calls do nothing. The
// folder is static, so it outlives the tests that use its styles.
void PrepareStyles() {
    static bool done = false;
    if (done) return;
    done = true;
    hosttest::PrepareResources(); // the host's resources, then this test's styles over them
    static ctltest::ResourceFolder folder(L"ctlrichtext");
    folder.Activate("", kStyles);
}

// Measures with the pool's own font, so expected positions hold whatever face and size the machine
// provides. The old object is selected back before the DC is deleted, so the pool's font is not
// left in use by it.
int TextWidth(WORD fontCode, const std::wstring& text) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, GetFont(fontCode));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return size.cx;
}

// GDI reports the font's line height here, not the height of the ink, so the letters chosen do not
// matter.
int TextHeight(WORD fontCode) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, GetFont(fontCode));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, L"Xy", 2, &size);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return size.cy;
}

// A rich text with id 9 at (10, 10) of the given size in a white body.
std::string RichText(const std::string& markup, int width, int height,
                     const std::string& attributes = "crtext='000000'", const std::string& style = "rt",
                     const std::string& linkStyle = "lnk") {
    // The right and bottom edges are 10 + size, and the style's margin of 2 takes 4 off each
    // dimension: width 300 gives content from x = 12 to x = 308. The markup goes in as it is,
    // without escaping.
    return "<richtext id='9' pos='10,10," + std::to_string(10 + width) + "," + std::to_string(10 + height) +
           "' class='" + style + "' linkclass='" + linkStyle + "' " + attributes + ">" + markup +
           "</richtext>";
}

std::string Body(const std::string& elements) {
    return "<layer><body crbg='FFFFFF'>" + elements + "</body></layer>";
}

// Pixels where blue clearly dominates: the ink of a link (smoothed edges included).
bool IsLinkInk(COLORREF c) {
    // A half-covered edge pixel on white, about (128, 128, 255), still counts, because 255 > 188.
    // Greys and black have equal channels and fail.
    return GetBValue(c) > GetRValue(c) + 60 && GetBValue(c) > GetGValue(c) + 60;
}

// Close to the colour in every channel: the ink of text in that colour, smoothed or not.
bool IsNear(COLORREF c, COLORREF target) {
    // The channels are promoted to int, so the differences can be negative before abs. The limit
    // is tight: half-covered blue on white, about (128, 128, 255), is 128 away from pure blue in
    // red and does not count.
    return std::abs(GetRValue(c) - GetRValue(target)) < 40 &&
           std::abs(GetGValue(c) - GetGValue(target)) < 40 && std::abs(GetBValue(c) - GetBValue(target)) < 40;
}

int CountInk(const Canvas& canvas, const RECT& area, bool (*ink)(COLORREF)) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += ink(canvas.At(x, y));
    return count;
}

struct Piece {
    std::wstring text;
    // The code given to GetFont. In these tests 4 is bold, 2 underlined and 1 italic, and they add
    // up: 7 is all three.
    WORD font;
    COLORREF color;
};

// The runs drawn one after the other on one line from (x, y), each followed by the run spacing.
void DrawRuns(Canvas& canvas, int x, int y, const std::vector<Piece>& runs, const RECT& clip) {
    HDC dc = canvas.Dc();
    // The clip, colours and font set below end with RestoreDC, so several calls can draw into one
    // canvas with different clips.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    ::SetBkMode(dc, TRANSPARENT);
    for (const Piece& run : runs) {
        ::SelectObject(dc, GetFont(run.font));
        ::SetTextColor(dc, run.color);
        ::TextOutW(dc, x, y, run.text.c_str(), static_cast<int>(run.text.size()));
        // The spacing follows the last run too. The centring test depends on the same rule when it
        // computes where a line ends.
        x += TextWidth(run.font, run.text) + kSpacing;
    }
    ::RestoreDC(dc, saved);
}

class RichTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrepareStyles(); }
};

TEST_F(RichTextTest, LinksAreMeasuredInTheLinkFontAndMoveWholeToTheNextLine) {
    const int left = 10 + kMargin, top = 10 + kMargin;
    const int lineHeight = TextHeight(0);
    const int text = TextWidth(0, L"Read the");
    const int go = TextWidth(0, L"licence");
    struct Expected {
        int id;
        int x, y; // link rect's left and top
        int width;
    };
    // In the second case the content is exactly text + 4 + go wide and the link stays on the first
    // line; one pixel less sends it down by the line spacing of 16, back to the left edge.
    struct Case {
        const char* what;
        std::string markup;
        int width; // of the rich text (content = width - 2 margins)
        std::vector<Expected> links;
    } cases[] = {
        {"fits after the text", "Read the<a id='1'>licence</a>", 300, {{1, left + text + kSpacing, top, go}}},
        {"ends exactly at the right edge",
         "Read the<a id='1'>licence</a>",
         text + kSpacing + go + 2 * kMargin,
         {{1, left + text + kSpacing, top, go}}},
        {"one pixel too wide: the whole link on the next line",
         "Read the<a id='1'>licence</a>",
         text + kSpacing + go - 1 + 2 * kMargin,
         {{1, left, top + kLineSpacing, go}}},
        {"wider than a line, at the line start: stays there",
         "<a id='1'>licence</a>",
         go / 2 + 2 * kMargin,
         {{1, left, top, go}}},
        {"after a line break",
         "Read the<br/><a id='1'>licence</a>",
         300,
         {{1, left, top + kLineSpacing, go}}},
        {"in document order with signed ids",
         "<a id='5'>licence</a><a id='-3'>Read the</a>",
         300,
         {{5, left, top, go}, {-3, left + go + kSpacing, top, text}}},
        {"bold around it does not change the link font",
         "<b><a id='1'>licence</a></b>",
         300,
         {{1, left, top, go}}},
        {"a link without text is empty",
         "<a id='7'/><a id='8'>licence</a>",
         300,
         {{7, left, top, 0}, {8, left + kSpacing, top, go}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestLayout layout(RichText(c.markup, c.width, 60), 400, 100);
        auto* rich = layout.Item<CVelRichText>(9);
        ASSERT_NE(rich, nullptr);
        EXPECT_TRUE(rich->Links().empty()); // laid out by the first paint
        Canvas canvas(400, 100);
        layout.Paint(canvas);
        ASSERT_EQ(rich->Links().size(), c.links.size());
        int inkInside = 0;
        for (size_t i = 0; i < c.links.size(); ++i) {
            const auto& link = rich->Links()[i];
            const auto& want = c.links[i];
            EXPECT_EQ(link.id, want.id);
            // A link without text has an empty rectangle, yet the pen still moves on by the
            // spacing: link 8 starts 4 pixels right of link 7.
            const int height = want.width ? lineHeight : 0;
            EXPECT_TRUE(
                ctltest::SameRect(link.rect, Rect(want.x, want.y, want.x + want.width, want.y + height)))
                << i << ": " << Describe(link.rect);
            // A link wider than its line reaches past the content, where drawing is clipped. Only
            // the visible part is counted, so that the sum can be compared with the ink of the
            // whole canvas.
            RECT content = rich->m_rect, visible;
            ::InflateRect(&content, -kMargin, -kMargin);
            ::IntersectRect(&visible, &link.rect, &content);
            inkInside += CountInk(canvas, visible, IsLinkInk);
        }
        // All of the link colour lies inside the link rectangles: nothing of a link was left behind.
        EXPECT_EQ(CountInk(canvas, Rect(0, 0, 400, 100), IsLinkInk), inkInside);
        // Without this the comparison above would also pass for a canvas with no link ink at all,
        // 0 against 0.
        EXPECT_GT(inkInside, 0);
    }
}

TEST_F(RichTextTest, TextWrapsAtTheLastCharacterThatFitsAndAlwaysMakesProgress) {
    // The width of four letters is the whole content, so a fifth does not fit: eight letters make
    // two lines, ten leave 'AB' for a third. A box too narrow for one letter still takes one per
    // line; otherwise the wrapping would not end.
    const int abcd = TextWidth(0, L"ABCD");
    struct Case {
        const char* what;
        std::wstring text;
        int contentWidth;
        std::vector<std::wstring> lines; // expected, each from the left edge
    } cases[] = {
        {"two lines of exactly four letters", L"ABCDABCD", abcd, {L"ABCD", L"ABCD"}},
        {"the rest on a third line", L"ABCDABCDAB", abcd, {L"ABCD", L"ABCD", L"AB"}},
        {"no letter fits: one per line", L"XYZ", 1, {L"X", L"Y", L"Z"}},
        {"an empty box: still one per line, clipped away", L"XYZ", 0, {L"X", L"Y", L"Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string markup;
        for (wchar_t ch : c.text)
            markup += static_cast<char>(ch);
        TestLayout layout(RichText(markup, c.contentWidth + 2 * kMargin, 80), 200, 120);
        Canvas canvas(200, 120), reference(200, 120);
        layout.Paint(canvas);
        // The box runs from 10 to 90 in height, less the margin of 2 on either side. Three lines
        // start at 12, 28 and 44.
        const RECT content = Rect(12, 12, 12 + c.contentWidth, 88);
        for (size_t i = 0; i < c.lines.size(); ++i)
            DrawRuns(reference, 12, 12 + static_cast<int>(i) * kLineSpacing, {{c.lines[i], 0, kBlack}},
                     content);
        EXPECT_EQ(Differences(canvas, reference, Rect(0, 0, 200, 120)), 0);
    }
}

TEST_F(RichTextTest, HostileTextAndMarkupEndWithoutCrashing) {
    const std::string longText(200000, 'W');
    std::string deep;
    // Two hundred levels go past kMaxMarkupDepth, so 'Lost' lies in the part that is skipped,
    // while 'Tail' after it is ordinary text.
    for (int i = 0; i < 200; ++i)
        deep += "<b>";
    deep += "Lost";
    for (int i = 0; i < 200; ++i)
        deep += "</b>";
    const std::string links = "<a id='1'>" + longText + "</a><a id='2'>x</a>";
    // The class 'huge' sets both spacings to 2147483647, the largest int, so a pen position plus
    // the spacing no longer fits in one; 'up' pushes the pen far up and left. Either way the paint
    // has to end and stay inside the element.
    struct Case {
        const char* what;
        std::string markup;
        int width;
        const char* style;
    } cases[] = {
        {"a long word in a one-pixel column", longText, 1 + 2 * kMargin, "rt"},
        {"a long word in a wide box", longText, 300, "rt"},
        {"a long link and another one", links, 300, "rt"},
        {"two hundred nested tags (the document reader refuses much deeper ones)", deep + "Tail", 300, "rt"},
        {"huge spacing and line spacing", longText + links, 300, "huge"},
        {"negative spacing and line spacing", longText + links, 300, "up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestLayout layout(RichText(c.markup, c.width, 300, "crtext='000000'", c.style), 400, 400);
        auto* rich = layout.Item<CVelRichText>(9);
        ASSERT_NE(rich, nullptr);
        Canvas canvas(400, 400);
        layout.Paint(canvas);
        layout.Paint(canvas); // and again, with the links laid out
        // Whatever was drawn stayed inside the element.
        RECT element = rich->m_rect;
        // Any pixel that is not exactly white outside the element is a leak. PtInRect leaves out
        // the right and bottom edges, as drawing into the rectangle does.
        int outside = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                POINT p = {x, y};
                if (!::PtInRect(&element, p)) outside += canvas.At(x, y) != kWhite;
            }
        EXPECT_EQ(outside, 0);
        // The markup holds two links or none, so more than two would mean that the second paint
        // added them again.
        EXPECT_LE(rich->Links().size(), 2u);
    }
}

TEST_F(RichTextTest, MarkupNestedDeeperThanTheLimitIsSkipped) {
    // The tag x has no meaning of its own, so only the depth decides what is drawn.
    auto nested = [](int depth, const std::string& inner) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<x>";
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += "</x>";
        return text;
    };
    // Taken from the class so that the cases stay on both sides of the limit when it changes. The
    // fixed 200 has to remain above it.
    const int limit = CVelRichText::kMaxMarkupDepth;
    struct Case {
        int depth;
        bool drawn;
    } cases[] = {{1, true}, {limit - 1, true}, {limit, true}, {limit + 1, false}, {200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        TestLayout layout(RichText(nested(c.depth, "Deep") + "Tail", 300, 40), 400, 100);
        Canvas canvas(400, 100), reference(400, 100);
        layout.Paint(canvas);
        std::vector<Piece> runs;
        // A skipped part leaves no gap: without 'Deep' the text 'Tail' starts at x = 12, not after
        // a spacing.
        if (c.drawn) runs.push_back({L"Deep", 0, kBlack});
        runs.push_back({L"Tail", 0, kBlack}); // what follows the skipped part is still there
        DrawRuns(reference, 12, 12, runs, Rect(12, 12, 308, 48));
        EXPECT_EQ(Differences(canvas, reference, Rect(0, 0, 400, 100)), 0);
    }
}

TEST_F(RichTextTest, MarkupChangesFontAndColourForItsContentOnly) {
    // Nested tags add to the font code: bold, italic and underlined give 4 + 1 + 2 = 7, and italic
    // over the default font '0004' gives 5. A closing tag brings back what was in force before it,
    // so 'Off' is drawn with code 0.
    struct Case {
        std::string markup;
        std::string attributes;
        std::vector<Piece> runs;
    } cases[] = {
        {"Plain", "", {{L"Plain", 0, kBlack}}},
        {"<b>Bold</b>", "", {{L"Bold", 0x4, kBlack}}},
        {"<i>Italic</i>", "", {{L"Italic", 0x1, kBlack}}},
        {"<u>Under</u>", "", {{L"Under", 0x2, kBlack}}},
        {"<b><i><u>All</u></i></b>", "", {{L"All", 0x7, kBlack}}},
        {"<B>Caps</B><I>tags</I>", "", {{L"Caps", 0x4, kBlack}, {L"tags", 0x1, kBlack}}},
        {"<b>On</b>Off", "", {{L"On", 0x4, kBlack}, {L"Off", 0, kBlack}}},
        {"<c color='FF0000'>Red</c>Black", "", {{L"Red", 0, kRed}, {L"Black", 0, kBlack}}},
        {"<c>Kept</c>", "", {{L"Kept", 0, kBlack}}},          // no colour: the text keeps its own
        {"<c color=''>Kept</c>", "", {{L"Kept", 0, kBlack}}}, // an empty one likewise
        {"<c color='FF0000'><b>Both</b></c>", "", {{L"Both", 0x4, kRed}}},
        {"<span><b>Inside</b></span>", "", {{L"Inside", 0x4, kBlack}}}, // unknown tags are transparent
        {"<i>On top</i>", "defaultfont='0004'", {{L"On top", 0x5, kBlack}}},
        {"Text", "crtext='FF0000'", {{L"Text", 0, kRed}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup + " " + c.attributes);
        // Passing attributes replaces the helper's default, so black is put back here, except in
        // the case that sets crtext itself; the attribute must not appear twice in one element.
        const std::string attributes = c.attributes.find("crtext") != std::string::npos
                                           ? c.attributes
                                           : c.attributes + " crtext='000000'";
        TestLayout layout(RichText(c.markup, 360, 40, attributes), 400, 100);
        Canvas canvas(400, 100), reference(400, 100);
        layout.Paint(canvas);
        DrawRuns(reference, 12, 12, c.runs, Rect(12, 12, 368, 48));
        EXPECT_EQ(Differences(canvas, reference, Rect(0, 0, 400, 100)), 0);
    }
}

TEST_F(RichTextTest, CentredTextModeMovesTheStartByHalfTheFreeSpaceAfterTheLastLine) {
    const int left = 10 + kMargin, top = 10 + kMargin;
    const int width = 300, right = 10 + width - kMargin;
    const int one = TextWidth(0, L"licence"), two = TextWidth(0, L"Read the");
    // The shift is half of what is left after the pen's end, spacing included. If the link were 40
    // wide, the pen would end at 12 + 40 + 4 = 56, the shift would be (308 - 56) / 2 = 126 and the
    // link would start at 138.
    struct Case {
        const char* what;
        const char* style;
        std::string markup;
        std::vector<POINT> starts; // each link's left-top
    } cases[] = {
        {"one link, centred",
         "rtc",
         "<a id='1'>licence</a>",
         {{left + (right - (left + one + kSpacing)) / 2, top}}},
        {"not centred", "rt", "<a id='1'>licence</a>", {{left, top}}},
        {"two lines: the shift comes from the end of the last line and moves both",
         "rtc",
         "<a id='1'>licence</a><br/><a id='2'>Read the</a>",
         {{left + (right - (left + two + kSpacing)) / 2, top},
          {left + (right - (left + two + kSpacing)) / 2, top + kLineSpacing}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestLayout layout(RichText(c.markup, width, 60, "crtext='000000'", c.style), 400, 100);
        auto* rich = layout.Item<CVelRichText>(9);
        Canvas canvas(400, 100);
        layout.Paint(canvas);
        ASSERT_EQ(rich->Links().size(), c.starts.size());
        for (size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_EQ(rich->Links()[i].rect.left, c.starts[i].x) << i;
            EXPECT_EQ(rich->Links()[i].rect.top, c.starts[i].y) << i;
        }
        // Painted again (links laid out now): the same places.
        layout.Paint(canvas);
        // If the shift were added once more to rectangles already moved, the links would drift
        // right with each paint.
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(rich->Links()[i].rect.left, c.starts[i].x) << i;
    }

    // The text itself, centred, against a reference drawing.
    TestLayout layout(RichText("Centred", width, 40, "crtext='000000'", "rtc"), 400, 100);
    Canvas canvas(400, 100), reference(400, 100);
    layout.Paint(canvas);
    const int start = left + (right - (left + TextWidth(0, L"Centred") + kSpacing)) / 2;
    DrawRuns(reference, start, top, {{L"Centred", 0, kBlack}}, Rect(left, top, right, 48));
    EXPECT_EQ(Differences(canvas, reference, Rect(0, 0, 400, 100)), 0);
}

TEST_F(RichTextTest, TextAfterALinkStaysWhereItWasOnLaterPaints) {
    // The link style's font is larger and bold; the text after the link must not move between the
    // paint that lays the link out and the next ones.
    TestLayout layout(RichText("<a id='1'>licence</a>after", 300, 40, "crtext='000000'", "rt", "wide"), 400,
                      100);
    auto* rich = layout.Item<CVelRichText>(9);
    ASSERT_NE(rich, nullptr);
    // The first paint measures and places the link, the second finds it already placed; any pixel
    // of difference means the two ways disagree on where the pen goes on.
    Canvas first(400, 100), second(400, 100), reference(400, 100);
    layout.Paint(first);
    layout.Paint(second);
    EXPECT_EQ(Differences(first, second, Rect(0, 0, 400, 100)), 0);
    // The link measured in its own font, the text after it from there.
    ASSERT_EQ(rich->Links().size(), 1u);
    const int wide = TextWidth(0x0404, L"licence");
    EXPECT_EQ(rich->Links()[0].rect.right - rich->Links()[0].rect.left, wide);
    // Both runs share the top y = 12 although their fonts differ in height; they are not aligned
    // on a common baseline.
    DrawRuns(reference, 12 + wide + kSpacing, 12, {{L"after", 0, kBlack}}, Rect(12, 12, 308, 48));
    DrawRuns(reference, 12, 12, {{L"licence", 0x0404, kLink}}, Rect(12, 12, 308, 48));
    EXPECT_EQ(Differences(second, reference, Rect(0, 0, 400, 100)), 0);
}

// Through a real view: the owner receives what an owner of the installer's window would.
class RichTextViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrepareStyles(); }

    // Can be called again within a test, as the click cases do: the document, the window and the
    // pointer to the rich text are then all set anew.
    void Open(const std::string& richAttributes) {
        const std::string document =
            Body("<richtext " + richAttributes +
                 " pos='10,10,310,60' class='rt' linkclass='lnk' crtext='000000'>Read the<a id='41'>licence"
                 "</a>now</richtext><text id='3' pos='10,80,100,100'>x</text>");
        ASSERT_TRUE(view.ParseLayout(document.c_str()));
        hwnd = view.CreateView(owner.Hwnd());
        ASSERT_NE(hwnd, nullptr);
        ::MoveWindow(hwnd, 0, 0, 400, 120, FALSE);
        Canvas canvas(400, 120);
        hosttest::Print(hwnd, canvas); // the first paint lays the links out
        rich = nullptr;
        // Found by type, because one case gives the rich text no id and FindItem could not be
        // asked for it.
        for (const auto& child : view.Body().Children())
            if (auto* r = dynamic_cast<CVelRichText*>(child.get())) rich = r;
        ASSERT_NE(rich, nullptr);
        ASSERT_EQ(rich->Links().size(), 1u);
        hosttest::OwnerWindow::Notices().clear();
    }
    // The rectangles exist only after a paint, which Open has done; these points are computed on
    // each call, so they follow a new layout.
    POINT OnLink() const { return hosttest::Centre(rich->Links()[0].rect); }
    POINT OnPlainText() const { return {rich->m_rect.right - 5, rich->m_rect.bottom - 5}; }
    POINT OnOther() { return hosttest::Centre(view.FindItem(3)->m_rect); }
    // Prints a fresh canvas first and reads the rectangle afterwards, since a paint may be what
    // lays the links out.
    int LinkInk(COLORREF color) {
        Canvas canvas(400, 120);
        hosttest::Print(hwnd, canvas);
        int count = 0;
        const RECT r = rich->Links()[0].rect;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += IsNear(canvas.At(x, y), color);
        return count;
    }

    // Members are destroyed in reverse order, so the view goes before its owner window. rich
    // points into the view's elements and is not owned here.
    hosttest::OwnerWindow owner;
    CVelDialogView view;
    HWND hwnd = nullptr;
    CVelRichText* rich = nullptr;
};

TEST_F(RichTextViewTest, HoverFollowsTheLinkUnderTheMouse) {
    Open("id='9'");
    EXPECT_GT(LinkInk(kLink), 0);
    EXPECT_EQ(LinkInk(kLinkHover), 0);

    hosttest::Move(hwnd, OnLink());
    // An index into Links(), not the link's id, which is 41; -1 stands for none.
    EXPECT_EQ(rich->HoverLink(), 0);
    EXPECT_EQ(LinkInk(kLink), 0);
    EXPECT_GT(LinkInk(kLinkHover), 0); // the view repainted the link's rectangle
    rich->OnSetCursor();
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));

    hosttest::Move(hwnd, OnPlainText());
    EXPECT_EQ(rich->HoverLink(), -1);
    EXPECT_GT(LinkInk(kLink), 0);
    rich->OnSetCursor();
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));

    hosttest::Move(hwnd, OnLink());
    hosttest::Leave(hwnd);
    EXPECT_EQ(rich->HoverLink(), -1);
    EXPECT_GT(LinkInk(kLink), 0);

    // A disabled rich text draws its links in the link style's disabled colour.
    view.EnableItem(9, false);
    EXPECT_GT(LinkInk(kLinkDisabled), 0);
    EXPECT_EQ(LinkInk(kLink), 0);
}

TEST_F(RichTextViewTest, ACompletedClickOnALinkIsReportedBeforeTheElementsOwnClick) {
    enum Where { Link, Plain, Other };
    struct Step {
        enum { Move, Press, Release } action;
        Where where;
    };
    using S = Step;
    // A link's click needs press and release on that link; the element's needs both inside the
    // rich text, wherever they fall. So leaving the link before release gives 9 alone, and
    // releasing on another element gives nothing. In the last case a remembered first press would
    // wrongly add 41.
    struct Case {
        const char* what;
        const char* attributes;
        std::vector<Step> steps;
        std::vector<UINT> clicks; // item ids of the owner's NotifyClick records, in order
    } cases[] = {
        {"press and release on the link",
         "id='9'",
         {{S::Move, Link}, {S::Press, Link}, {S::Release, Link}},
         {41, 9}},
        {"rich text without an id: only the link's click",
         "",
         {{S::Move, Link}, {S::Press, Link}, {S::Release, Link}},
         {41}},
        {"press on the link, move off it inside the text, release",
         "id='9'",
         {{S::Move, Link}, {S::Press, Link}, {S::Move, Plain}, {S::Release, Plain}},
         {9}},
        {"press on the link, move onto another element, release",
         "id='9'",
         {{S::Move, Link}, {S::Press, Link}, {S::Move, Other}, {S::Release, Other}},
         {}},
        {"press beside the link, release on it",
         "id='9'",
         {{S::Move, Plain}, {S::Press, Plain}, {S::Move, Link}, {S::Release, Link}},
         {9}},
        {"a press that ended elsewhere is not completed by a later one",
         "id='9'",
         {{S::Move, Link},
          {S::Press, Link},
          {S::Move, Other},
          {S::Release, Other},
          {S::Move, Plain},
          {S::Press, Plain},
          {S::Move, Link},
          {S::Release, Link}},
         {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.attributes);
        for (const Step& step : c.steps) {
            const POINT p = step.where == Link ? OnLink() : step.where == Plain ? OnPlainText() : OnOther();
            if (step.action == S::Move) hosttest::Move(hwnd, p);
            if (step.action == S::Press) hosttest::Press(hwnd, p);
            if (step.action == S::Release) hosttest::Release(hwnd, p);
        }
        const auto clicks = hosttest::OwnerWindow::WithCode(vn::NotifyClick);
        std::vector<UINT> ids;
        for (const auto& click : clicks) {
            ids.push_back(click.itemId);
            // The link's click carries the link's id but still the class name of its rich text, so
            // the owner tells them apart by id.
            EXPECT_EQ(click.name, "richtext");
            EXPECT_EQ(click.hwndFrom, hwnd);
            EXPECT_EQ(click.idFrom, ViewControlId);
            EXPECT_EQ(click.wParam, ViewControlId);
        }
        EXPECT_EQ(ids, c.clicks);
    }
}

TEST_F(RichTextViewTest, ANewPlaceLaysTheLinksOutAgainAtTheNextPaint) {
    Open("id='9'");
    // A copy, because the list that holds the rectangle is emptied below.
    const RECT before = rich->Links()[0].rect;
    hosttest::Move(hwnd, OnLink());
    ASSERT_EQ(rich->HoverLink(), 0);
    // Narrower: the link no longer fits after "Read the" and moves whole to the second line.
    view.SetItemAttribute(9, "pos", ("10,10," + std::to_string(before.right - 3) + ",60").c_str());
    // The new right edge less the margin is before.right - 5, five pixels too few for the link.
    // The list is emptied at once, and the hover index goes back to -1 because it would point at
    // an entry that is gone.
    EXPECT_TRUE(rich->Links().empty());
    EXPECT_EQ(rich->HoverLink(), -1);
    Canvas canvas(400, 120);
    hosttest::Print(hwnd, canvas);
    ASSERT_EQ(rich->Links().size(), 1u);
    EXPECT_EQ(rich->Links()[0].rect.left, 10 + kMargin);
    EXPECT_EQ(rich->Links()[0].rect.top, before.top + kLineSpacing);
}

} // namespace
