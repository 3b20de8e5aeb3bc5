// The element base: attributes, "show", "%str" markers, size modes, placing and measuring, the
// base message map, visibility through ancestors, notification records, and background painting.
#include "skinui/window/vel_window.h"

#include <gtest/gtest.h>

#include <functional>

#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_font_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "skinui/window/vel_string_table.h"
#include "skinui/window/vel_window_registry.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/skinui/window/window_test_util.h"

using wintest::RecorderWindow;
using wintest::TestElement;
using wintest::Xml;

namespace {

// The size a single line of text takes in the base font, measured independently of DrawText.
SIZE TextExtent(const std::wstring& text, HFONT font = nullptr) {
    // A memory DC compatible with the screen is enough for measuring; nothing is drawn into it.
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The previous font is kept so that it can be selected back before the DC is deleted. The
    // measured font is shared through GetFont and must not stay selected.
    HGDIOBJ old = ::SelectObject(dc, font ? font : GetFont(0));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return size;
}

// The style and skin pools are process-wide. Emptying them before and after each test keeps
// leftovers from other suites out and this suite's entries from leaking.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VelStylePool::Instance().Reset();
        VelSkinPool::Instance().Clear();
    }
    void TearDown() override {
        VelStylePool::Instance().Reset();
        VelSkinPool::Instance().Clear();
    }
    // The returned reference is to the pool's own entry, so fields set after the call are what
    // elements of that class see.
    static VelStyle& AddStyle(const char* name) {
        VelStyle& style = VelStylePool::Instance().Add(name);
        style.m_strName = name;
        return style;
    }
};

// S_OK and S_FALSE both mean the value was taken. E_FAIL covers names unknown here, including a
// wrong-case "Class", and unknown alignment words. A malformed number is no failure: "x1" is
// accepted as id 0. "show" and "width" fail because Load reads them itself, outside this method.
TEST_F(WindowTest, SetAttributeResultsAndEffects) {
    using Check = std::function<bool(const TestElement&)>;
    struct Case {
        const char* name;
        const char* value;
        HRESULT result;
        Check check;
    } cases[] = {
        {"class", "title", S_OK, [](const TestElement& e) { return e.m_strClassName == "title"; }},
        {"id", "42", S_FALSE, [](const TestElement& e) { return e.m_uId == 42; }},
        {"id", "x1", S_FALSE, [](const TestElement& e) { return e.m_uId == 0; }},
        {"crbg", "102030", S_FALSE, [](const TestElement& e) { return e.m_crBg == RGB(0x10, 0x20, 0x30); }},
        {"crtext", "A0B0C0", S_FALSE,
         [](const TestElement& e) { return e.m_crText == RGB(0xA0, 0xB0, 0xC0); }},
        {"font", "0004", S_FALSE, [](const TestElement& e) { return e.m_hFont == GetFont(4); }},
        {"font", "104", S_FALSE, [](const TestElement& e) { return e.m_hFont == GetFont(0x104); }},
        {"href", "http://example.invalid/\xc3\xa9", S_FALSE,
         [](const TestElement& e) { return e.m_strHref == L"http://example.invalid/\u00e9"; }},
        {"tip", "Hint \xe4\xb8\xad", S_FALSE,
         [](const TestElement& e) { return e.m_strTip == L"Hint \u4e2d"; }},
        {"valign", "top", S_OK, [](const TestElement& e) { return e.m_uValign == 0; }},
        {"valign", "middle", S_OK, [](const TestElement& e) { return e.m_uValign == 0x1000; }},
        {"valign", "Middle", E_FAIL, [](const TestElement& e) { return e.m_uValign == 0x2000; }},
        {"valign", "center", E_FAIL, [](const TestElement& e) { return e.m_uValign == 0x2000; }},
        {"align", "left", S_OK, [](const TestElement& e) { return e.m_uAlign == 0; }},
        {"align", "center", S_OK, [](const TestElement& e) { return e.m_uAlign == 0x4000; }},
        {"align", "middle", E_FAIL, [](const TestElement& e) { return e.m_uAlign == 0x8000; }},
        {"pos", "1,2", S_FALSE,
         [](const TestElement& e) {
             // Two usable items switch both size modes to automatic. Float survives from the
             // preset flags, which shows that only the width and height bits are replaced.
             return e.m_pos.count == 2 && e.m_uLayoutFlags == (WidthAuto | HeightAuto | Float);
         }},
        {"pos", "1,2,3", S_FALSE,
         [](const TestElement& e) {
             // Three items clear the position but leave the size modes as they were.
             return e.m_pos.count == 0 && e.m_uLayoutFlags == (WidthFixed | HeightFull | Float);
         }},
        {"pos", "", S_FALSE,
         [](const TestElement& e) {
             // Empty text keeps the earlier four items, unlike malformed text, which drops them.
             return e.m_pos.count == 4 && e.m_uLayoutFlags == (WidthFixed | HeightFull | Float);
         }},
        {"transparent", "1", S_FALSE, [](const TestElement& e) { return e.m_nTransparent == 1; }},
        {"notify", "3", S_FALSE, [](const TestElement& e) { return e.m_uNotify == 3; }},
        {"show", "0", E_FAIL, [](const TestElement& e) { return e.m_uState == 0; }},
        {"Class", "title", E_FAIL, [](const TestElement& e) { return e.m_strClassName.empty(); }},
        {"width", "10", E_FAIL, [](const TestElement& e) { return e.m_nFixedWidth == 0; }},
    };
    for (const auto& c : cases) {
        TestElement element;
        // Values a failed attribute must keep.
        element.m_uValign = 0x2000;
        // The preset alignments differ from the results the accepted words produce, so a rejected
        // word that still wrote something, even 0, would be noticed.
        element.m_uAlign = 0x8000;
        element.m_uLayoutFlags = WidthFixed | HeightFull | Float;
        ParsePos("5,6,7,8", element.m_pos);
        EXPECT_EQ(element.SetAttribute(c.name, c.value, true), c.result) << c.name << "=" << c.value;
        EXPECT_TRUE(c.check(element)) << c.name << "=" << c.value;
    }
}

TEST_F(WindowTest, ShowAttributeOnLoad) {
    struct Case {
        const char* xml;
        bool hiddenBefore;
        bool hiddenAfter;
    } cases[] = {
        {"<e/>", false, false},           {"<e/>", true, true},             // absent: unchanged
        {"<e show=\"\"/>", true, true},   {"<e show=\"\"/>", false, false}, // empty: unchanged
        {"<e show=\"1\"/>", true, false}, {"<e show=\"2\"/>", true, false},
        {"<e show=\"0\"/>", false, true}, {"<e show=\"yes\"/>", false, true}, // not a number hides
    };
    for (const auto& c : cases) {
        TestElement element;
        // The checked bit is set alongside the hidden one to show that "show" rewrites a single
        // bit and not the whole state.
        if (c.hiddenBefore) element.m_uState = VelStateHidden | VelStateChecked;
        Xml xml(c.xml);
        ASSERT_TRUE(element.Load(xml.Root()));
        EXPECT_EQ((element.m_uState & VelStateHidden) != 0, c.hiddenAfter) << c.xml << " " << c.hiddenBefore;
        if (c.hiddenBefore) {
            EXPECT_TRUE(element.m_uState & VelStateChecked) << "other bits stay";
        }
    }
}

TEST_F(WindowTest, LoadOfAMissingElementChangesNothing) {
    TestElement element;
    // A successful load replaces both the text and the layout flags, so their survival proves that
    // a null element is refused before anything is written.
    element.m_strText = L"keep";
    element.m_uLayoutFlags = WidthFixed;
    EXPECT_FALSE(element.Load(nullptr));
    EXPECT_EQ(element.m_strText, L"keep");
    EXPECT_EQ(element.m_uLayoutFlags, static_cast<UINT>(WidthFixed));
}

// The scan runs from left to right and stops at the first malformed marker. In
// "a%str1%b%strz%c%str1%" the first marker is removed, "%strz" has no number, and the well-formed
// marker after it therefore stays as text. A number without a table entry is replaced by nothing.
TEST_F(WindowTest, StringMarkersAreReplacedByTheTableOrRemoved) {
    VelStringTable::Instance().Set(7, L"seven");
    VelStringTable::Instance().Set(8, L"%str7%"); // an inserted text is not scanned again
    struct Case {
        const char* text;
        const wchar_t* expected;
    } cases[] = {
        {"%str1%", L""},
        {"a%str1%b", L"ab"},
        {"%str1%%str2%", L""}, // neighbours are both removed
        {"n=%str7%.", L"n=seven."},
        {"%str7%%str7%", L"sevenseven"},
        {"%str8%!", L"%str7%!"},
        {"x%str5abc%y", L"xy"},                        // the marker ends at the next "%"
        {"%str0%x%str1%", L"%str0%x%str1%"},           // a non-positive number ends the scan
        {"a%str1%b%strz%c%str1%", L"ab%strz%c%str1%"}, // so does a missing number
        {"%str3 open", L"%str3 open"},                 // and a missing closing "%"
        {"%str-2%", L"%str-2%"},
        {"caf\xc3\xa9 %str4%", L"caf\u00e9 "},
        {"50% off", L"50% off"},
    };
    for (const auto& c : cases) {
        // The text goes into the XML unescaped, so a new case must not contain "<" or "&". It is
        // UTF-8 there and wide text once loaded.
        std::string xml = std::string("<e>") + c.text + "</e>";
        Xml document(xml.c_str());
        TestElement element;
        ASSERT_TRUE(element.Load(document.Root()));
        EXPECT_EQ(element.m_strText, c.expected) << c.text;
    }
}

TEST_F(WindowTest, SizeModesWithoutAPosition) {
    VelStyle& margins = AddStyle("margins");
    // Margins count on both sides: 3 adds 6 to the measured width and 2 adds 4 to the height.
    margins.m_nXMargin = 3;
    margins.m_nYMargin = 2;
    const SIZE hello = TextExtent(L"Hello");
    // With a zero width, the automatic cases could not be told from unmeasured ones.
    ASSERT_GT(hello.cx, 0);
    // "full" has no size until placement supplies the area, so its extent is 0 after loading.
    // Numbers that are not positive, and the wrong-case "Full", fall back to automatic. An element
    // with a usable "pos" also stays at 0, although it has text, because it is measured only when
    // placed.
    struct Case {
        const char* xml;
        UINT flags;
        RECT rect;
    } cases[] = {
        {"<e width=\"50\" height=\"20\">Hello</e>", WidthFixed | HeightFixed | NotFloat, {0, 0, 50, 20}},
        {"<e width=\"full\" height=\"full\">Hello</e>", WidthFull | HeightFull | NotFloat, {0, 0, 0, 0}},
        {"<e>Hello</e>", WidthAuto | HeightAuto | NotFloat, {0, 0, hello.cx, hello.cy}},
        {"<e width=\"-5\" height=\"0\">Hello</e>",
         WidthAuto | HeightAuto | NotFloat,
         {0, 0, hello.cx, hello.cy}},
        {"<e width=\"Full\" height=\"30\">Hello</e>",
         WidthAuto | HeightFixed | NotFloat,
         {0, 0, hello.cx, 30}},
        {"<e class=\"margins\">Hello</e>",
         WidthAuto | HeightAuto | NotFloat,
         {0, 0, hello.cx + 6, hello.cy + 4}},
        {"<e width=\"40\" height=\"full\" float=\"1\"/>", WidthFixed | HeightFull | Float, {0, 0, 40, 0}},
        {"<e width=\"40\" height=\"9\" float=\"x\"/>", WidthFixed | HeightFixed | NotFloat, {0, 0, 40, 9}},
        // A usable "pos" makes the element auto-sized; "width", "height" and "float" are not read.
        {"<e pos=\"3,4\" width=\"50\" height=\"full\" float=\"1\">Hello</e>",
         WidthAuto | HeightAuto,
         {0, 0, 0, 0}},
        // An unusable one does not.
        {"<e pos=\"3,4,5\" width=\"50\" height=\"20\"/>",
         WidthFixed | HeightFixed | NotFloat,
         {0, 0, 50, 20}},
    };
    for (const auto& c : cases) {
        Xml xml(c.xml);
        TestElement element;
        ASSERT_TRUE(element.Load(xml.Root()));
        // The flags are compared exactly, so a positioned element must carry neither Float nor
        // NotFloat.
        EXPECT_EQ(element.m_uLayoutFlags, c.flags) << c.xml;
        EXPECT_EQ(wintest::RectText(element.m_rect), wintest::RectText(c.rect)) << c.xml;
    }
}

// Position items decide only the size here; the top left corner is the one passed in. For
// "|-20,|10,|20,|30" in a 100 x 40 area, the horizontal items give 50 - 20 = 30 and 50 + 20 = 70,
// so the width is 40. The vertical ones give 30 and 50, so the height is 20. Placed at (10, 5),
// the result is 10,5,50,25.
TEST_F(WindowTest, PlaceAtAppliesTheModes) {
    const SIZE hello = TextExtent(L"Hello");
    struct Case {
        const char* xml;
        RECT expected; // placed at (10, 5) in a 100 x 40 area
    } cases[] = {
        {"<e width=\"50\" height=\"20\">Hello</e>", {10, 5, 60, 25}},
        {"<e width=\"full\" height=\"full\">Hello</e>", {10, 5, 110, 45}},
        {"<e>Hello</e>", {10, 5, 10 + hello.cx, 5 + hello.cy}},
        {"<e width=\"full\">Hello</e>", {10, 5, 110, 5 + hello.cy}},
        {"<e pos=\"0,0,-0,-0\"/>", {10, 5, 110, 45}},
        {"<e pos=\"10,10,-10,-20\"/>", {10, 5, 90, 15}},
        {"<e pos=\"|-20,|10,|20,|30\"/>", {10, 5, 50, 25}},
        {"<e pos=\"0,0,5,-50\"/>", {10, 5, 15, -5}}, // inverted items give an inverted rectangle
    };
    for (const auto& c : cases) {
        Xml xml(c.xml);
        TestElement element;
        ASSERT_TRUE(element.Load(xml.Root()));
        // After the two window handles come x, y, width and height. The width and height describe
        // the available area, not the size the element must take.
        WINDOWPOS place = {nullptr, nullptr, 10, 5, 100, 40, 0};
        EXPECT_EQ(element.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&place)), 0);
        EXPECT_EQ(wintest::RectText(element.m_rect), wintest::RectText(c.expected)) << c.xml;
    }
}

TEST_F(WindowTest, MeasuringUsesOwnStyleAndAncestorFonts) {
    HFONT big = GetFont(0x0804); // bold, eight steps larger
    VelStyle& bold = AddStyle("bold");
    bold.m_hFont = big;
    VelStyle& hover = AddStyle("hoverbig");
    hover.m_hHoverFont = big;
    const std::wstring text = L"Measure me";
    const SIZE base = TextExtent(text), large = TextExtent(text, big);
    ASSERT_GT(large.cx, base.cx);

    TestElement parent, child;
    // The link to the parent is a registry handle, not a pointer, and the child alone records it.
    child.m_parent = parent.m_handle;
    child.m_strText = text;
    SIZE size = {};
    // The size is cleared on every call, so a message that wrote nothing would show as 0 instead
    // of the previous result. WM_NCCALCSIZE carries a SIZE pointer here, not the rectangle that
    // Windows sends with it.
    auto measure = [&] {
        size = {0, 0};
        child.SendElementMessage(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&size));
        return size.cx;
    };
    EXPECT_EQ(measure(), base.cx);
    // The child has no class of its own, so the larger size can only come from walking up to the
    // parent.
    parent.m_strClassName = "bold"; // the ancestor's style font
    EXPECT_EQ(measure(), large.cx);
    parent.m_strClassName.clear();
    parent.m_hFont = big; // the ancestor's own font
    EXPECT_EQ(measure(), large.cx);
    // From here on the parent keeps its large font while the child holds the base font, so each
    // result tells which of the two was used.
    child.m_hFont = GetFont(0); // the element's own font comes first
    EXPECT_EQ(measure(), base.cx);
    parent.m_strClassName = "hoverbig"; // a hovered element takes an ancestor's hover font
    EXPECT_EQ(measure(), base.cx);
    // The child still has its own font, yet the size grows: for a hovered element, the ancestor's
    // hover font beats even that.
    child.m_uState = VelStateHover;
    EXPECT_EQ(measure(), large.cx);
    // The lambda works on the outer variable by reference, so it still holds the height of the
    // last measurement.
    EXPECT_EQ(size.cy, large.cy);
}

// Either automatic dimension is enough to cause a new measurement, but a fixed dimension keeps its
// old value. Four position items count as a fixed size; two do not.
TEST_F(WindowTest, SetInnerTextMeasuresAutoSizedElementsOnly) {
    const SIZE shortText = TextExtent(L"ab"), longText = TextExtent(L"a much longer text");
    struct Case {
        const char* xml;
        bool remeasured;
    } cases[] = {
        {"<e>ab</e>", true},
        {"<e pos=\"7,8\">ab</e>", true},
        {"<e width=\"30\">ab</e>", true}, // height is still automatic
        {"<e width=\"30\" height=\"12\">ab</e>", false},
        {"<e pos=\"0,0,30,12\">ab</e>", false},
    };
    for (const auto& c : cases) {
        Xml xml(c.xml);
        TestElement element;
        ASSERT_TRUE(element.Load(xml.Root()));
        // Placing comes first because Load gives a positioned element no size, and because a
        // corner other than (0, 0) shows whether new text moves the element.
        WINDOWPOS place = {nullptr, nullptr, 4, 6, 300, 100, 0};
        element.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&place));
        const RECT before = element.m_rect;
        element.SetInnerText(L"a much longer text");
        EXPECT_EQ(element.m_strText, L"a much longer text");
        // The left edge is 4 for pos="7,8" as well: the element does not add its own offsets to
        // the point it is given.
        EXPECT_EQ(element.m_rect.left, 4);
        EXPECT_EQ(element.m_rect.top, 6);
        if (!c.remeasured) {
            EXPECT_EQ(wintest::RectText(element.m_rect), wintest::RectText(before)) << c.xml;
            continue;
        }
        bool widthAuto = (element.m_uLayoutFlags & WidthAuto) != 0;
        // With width="30" the right edge stays where it was and only the bottom follows the new
        // text.
        EXPECT_EQ(element.m_rect.right, widthAuto ? 4 + longText.cx : before.right) << c.xml;
        EXPECT_EQ(element.m_rect.bottom, 6 + longText.cy) << c.xml;
        EXPECT_EQ(before.bottom, 6 + shortText.cy) << c.xml;
    }
}

// The preset 77 tells a result that was written as 0 from one that was not touched. ProcessMessage
// returns true even for messages it leaves alone, so a caller must look at m_nMsgHandled to learn
// whether one was handled.
TEST_F(WindowTest, BaseMessageMap) {
    TestElement element;
    struct Case {
        UINT msg;
        WPARAM wParam;
        LRESULT preset;
        LRESULT result;
        int handled;
    } cases[] = {
        {WM_CREATE, 0, 77, 1, 1},       {WM_DESTROY, 0, 77, 0, 1},    {WM_SHOWWINDOW, 1, 77, 0, 1},
        {WM_MOUSEMOVE, 0, 77, 0, 1},    {WM_MOUSELEAVE, 0, 77, 0, 1}, {WM_USER + 5, 0, 77, 77, 0},
        {WM_LBUTTONDOWN, 0, 77, 77, 0}, {WM_KEYDOWN, 0, 77, 77, 0},
    };
    for (const auto& c : cases) {
        // The element is shared by all cases, so the flag from the previous message has to be
        // cleared.
        element.m_nMsgHandled = 0;
        LRESULT result = c.preset;
        EXPECT_TRUE(element.ProcessMessage(c.msg, c.wParam, 0, result)) << c.msg;
        EXPECT_EQ(result, c.result) << c.msg;
        EXPECT_EQ(element.m_nMsgHandled, c.handled) << c.msg;
    }
    // SendElementMessage presets 0 and clears the handled flag first.
    element.m_nMsgHandled = 1;
    EXPECT_EQ(element.SendElementMessage(WM_USER + 5, 0, 0), 0);
    EXPECT_EQ(element.m_nMsgHandled, 0);

    // The loop has already sent a show message to this element, so the state is set afresh. Hiding
    // adds one bit and showing removes it, while the checked bit stays.
    element.m_uState = VelStateChecked;
    element.SendElementMessage(WM_SHOWWINDOW, 0, 0);
    EXPECT_EQ(element.m_uState, static_cast<UINT>(VelStateChecked | VelStateHidden));
    element.SendElementMessage(WM_SHOWWINDOW, 1, 0);
    EXPECT_EQ(element.m_uState, static_cast<UINT>(VelStateChecked));
}

TEST_F(WindowTest, HitTestUsesHalfOpenRectangles) {
    TestElement element;
    // The left and top edges belong to the element, the right and bottom ones do not: x = 29 hits
    // but x = 30 misses. Neighbours that share an edge thus never both claim a point. A miss is
    // reported as handle 0.
    element.m_rect = {10, 20, 30, 40};
    struct Case {
        POINT point;
        bool hit;
    } cases[] = {
        {{10, 20}, true},  {{29, 39}, true}, {{30, 25}, false},
        {{15, 40}, false}, {{9, 25}, false}, {{15, 19}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(element.HitTest(c.point), c.hit ? element.m_handle : 0u) << c.point.x << "," << c.point.y;
}

TEST_F(WindowTest, VisibilityAndDisabledFollowAncestors) {
    TestElement grandparent, parent, child;
    // Links lead upward only, so both questions are answered by walking from the child towards the
    // root.
    parent.m_parent = grandparent.m_handle;
    child.m_parent = parent.m_handle;
    EXPECT_TRUE(child.IsVisibleDeep());
    EXPECT_FALSE(child.IsDisabledDeep());

    grandparent.m_uState = VelStateHidden | VelStateDisabled;
    EXPECT_FALSE(child.IsVisibleDeep());
    EXPECT_TRUE(child.IsDisabledDeep());
    EXPECT_EQ(child.m_uState, 0u) << "the child's own bits stay clear";
    // No parent was set, and handle 0 never resolves to an element, which is what ends the walk.
    EXPECT_TRUE(grandparent.Parent() == nullptr);

    grandparent.m_uState = 0;
    child.m_uState = VelStateHidden;
    EXPECT_FALSE(child.IsVisibleDeep());
    EXPECT_TRUE(parent.IsVisibleDeep()) << "a hidden child hides nothing above it";

    // A parent handle that no longer resolves ends the walk as if the root was reached.
    child.m_uState = 0;
    {
        TestElement gone;
        gone.m_uState = VelStateHidden | VelStateDisabled;
        grandparent.m_parent = gone.m_handle;
        // While this element is alive, it takes part in the walk and hides everything below it.
        // Leaving the scope destroys it, but its handle remains stored in the grandparent.
        EXPECT_FALSE(child.IsVisibleDeep());
    }
    EXPECT_TRUE(child.IsVisibleDeep());
    EXPECT_FALSE(child.IsDisabledDeep());
}

TEST_F(WindowTest, RegistryHandlesAreNeverReused) {
    auto& registry = VelWindowRegistry::Instance();
    EXPECT_EQ(registry.Find(0), nullptr);
    ElementHandle first, second;
    {
        TestElement a, b;
        first = a.m_handle;
        second = b.m_handle;
        EXPECT_NE(first, 0u);
        // Handles are handed out in rising order, one per constructed element.
        EXPECT_EQ(second, first + 1);
        EXPECT_EQ(registry.Find(first), &a);
        EXPECT_EQ(registry.Find(second), &b);
    }
    EXPECT_EQ(registry.Find(first), nullptr);
    EXPECT_EQ(registry.Find(second), nullptr);
    // The destructor has already removed the entry, so a second removal reports false.
    EXPECT_FALSE(registry.Unregister(first));
    TestElement c;
    // A higher number, not a recycled one, means that a stale handle held elsewhere finds nothing
    // instead of a different element.
    EXPECT_GT(c.m_handle, second);
    EXPECT_EQ(registry.Find(c.m_handle), &c);
}

// Members keep the order in which they joined, and joining twice neither duplicates nor moves an
// element: "a" stays first. Groups hold plain pointers, so an element must leave them when it is
// destroyed. Membership is kept per group name, so leaving "g1" does not touch "g2".
TEST_F(WindowTest, RegistryRadioGroups) {
    auto& registry = VelWindowRegistry::Instance();
    TestElement a, b;
    {
        TestElement gone;
        registry.AddToGroup("g1", &a);
        registry.AddToGroup("g1", &gone);
        registry.AddToGroup("g1", &b);
        registry.AddToGroup("g1", &a); // once only
        registry.AddToGroup("g2", &b);
        EXPECT_EQ(registry.GroupMembers("g1"), (std::vector<CVelWindow*>{&a, &gone, &b}));
    }
    // A destroyed element never stays in a group.
    EXPECT_EQ(registry.GroupMembers("g1"), (std::vector<CVelWindow*>{&a, &b}));
    registry.RemoveFromGroup("g1", &a);
    EXPECT_EQ(registry.GroupMembers("g1"), (std::vector<CVelWindow*>{&b}));
    EXPECT_EQ(registry.GroupMembers("g2"), (std::vector<CVelWindow*>{&b}));
    EXPECT_TRUE(registry.GroupMembers("none").empty());
    // The registry outlives this test, so its groups are emptied before the next one.
    registry.RemoveFromGroup("g1", &b);
    registry.RemoveFromGroup("g2", &b);
}

// This record identifies the sender by the element's id in wParam and idFrom, with the registry
// handle in itemId and no window in hwndFrom. Mouse records are filled differently, so a receiver
// has to check the code before reading those fields.
TEST_F(WindowTest, InvalidateRectRecordReachesALiveVisibleContainer) {
    RecorderWindow container;
    TestElement parent, element;
    element.m_parent = parent.m_handle;
    element.m_uId = 12;
    element.SetContainer(container.Hwnd());
    const RECT dirty = {1, 2, 30, 40};

    element.NotifyInvalidateRect(dirty);
    ASSERT_EQ(container.records.size(), 1u);
    const auto& record = container.records[0];
    EXPECT_EQ(record.wParam, 12u);
    EXPECT_EQ(record.head.hwndFrom, nullptr);
    EXPECT_EQ(record.head.idFrom, 12u);
    EXPECT_EQ(record.head.code, 1000u);
    EXPECT_EQ(record.head.itemId, element.m_handle);
    EXPECT_EQ(wintest::RectText(record.rect), "1,2,30,40");

    parent.m_uState = VelStateHidden; // hidden through an ancestor: nothing
    element.NotifyInvalidateRect(dirty);
    EXPECT_EQ(container.records.size(), 1u);
    // Visibility is restored so that the next silence can only come from the null container.
    parent.m_uState = 0;
    element.SetContainer(nullptr);
    element.NotifyInvalidateRect(dirty);
    EXPECT_EQ(container.records.size(), 1u);
    // The handle is copied before the window is destroyed, because afterwards it is needed as a
    // stale value.
    HWND old = container.Hwnd();
    container.Destroy(); // a container that is no longer a window: nothing, no crash
    element.SetContainer(old);
    element.NotifyInvalidateRect(dirty);
}

TEST_F(WindowTest, MouseEventsAreReportedByNotifyBits) {
    RecorderWindow container;
    ::SetWindowLongPtrW(container.Hwnd(), GWLP_ID, 77);
    // Bit 1 of the mask reports moves as event 3, bit 2 reports leaving as event 4, and a mask of
    // 3 reports both. With no bit set, the container hears nothing.
    struct Case {
        UINT notify;
        UINT msg;
        bool reported;
        UINT event;
    } cases[] = {
        {0, WM_MOUSEMOVE, false, 0},  {0, WM_MOUSELEAVE, false, 0}, {1, WM_MOUSEMOVE, true, 3},
        {1, WM_MOUSELEAVE, false, 0}, {2, WM_MOUSEMOVE, false, 0},  {2, WM_MOUSELEAVE, true, 4},
        {3, WM_MOUSEMOVE, true, 3},   {3, WM_MOUSELEAVE, true, 4},
    };
    for (const auto& c : cases) {
        // All cases use one container, so records of the previous case would spoil the count.
        container.records.clear();
        TestElement element;
        element.m_uId = 9;
        element.m_uNotify = c.notify;
        element.SetContainer(container.Hwnd());
        element.SendElementMessage(c.msg, 0, MAKELPARAM(3, 4));
        ASSERT_EQ(container.records.size(), c.reported ? 1u : 0u) << c.notify << " " << c.msg;
        if (!c.reported) continue;
        const auto& record = container.records[0];
        // Here the source is the container: its handle and its control id 77 fill the header and
        // wParam, while the element's own id 9 travels in itemId.
        EXPECT_EQ(record.head.hwndFrom, container.Hwnd());
        EXPECT_EQ(record.head.idFrom, 77u);
        EXPECT_EQ(record.wParam, 77u);
        EXPECT_EQ(record.head.code, 6u);
        EXPECT_EQ(record.head.itemId, 9u);
        EXPECT_EQ(record.source, "wnd");
        EXPECT_EQ(record.event, c.event);
    }
}

TEST_F(WindowTest, NeedRedrawWhenStateChangeFollowsTheStyle) {
    auto gradient = CreateSkin("gradation");
    ASSERT_TRUE(gradient);
    // The answer must be read before the skin is moved into the pool, because the local pointer is
    // empty after that. Asking the skin also keeps the expectation in step with its class.
    const bool gradientFollowsState = !gradient->IgnoreState();
    ASSERT_TRUE(VelSkinPool::Instance().Insert("wtree_gradient", std::move(gradient)));
    // This style has a background but nothing that depends on hovering, so a state change cannot
    // alter its look.
    AddStyle("plain").m_crBg = RGB(1, 2, 3);
    AddStyle("crhover").m_crHover = RGB(1, 2, 3);
    AddStyle("crbghover").m_crBgHover = RGB(1, 2, 3);
    AddStyle("hoverfont").m_hHoverFont = GetFont(2);
    AddStyle("skin").m_strSkin = "wtree_gradient";
    AddStyle("noskin").m_strSkin = "wtree_missing";
    struct Case {
        const char* style;
        bool redraw;
    } cases[] = {
        {"", false},
        {"plain", false},
        {"crhover", true},
        {"crbghover", true},
        {"hoverfont", true},
        {"noskin", false},
        {"skin", gradientFollowsState},
    };
    for (const auto& c : cases) {
        TestElement element;
        // An unregistered class name, including the empty one, resolves to the default style,
        // which has no hover values and no skin.
        element.m_strClassName = c.style;
        EXPECT_EQ(element.NeedRedrawWhenStateChange(), c.redraw) << c.style;
    }
}

// The order of preference is the style's skin, then its hover colour while hovered, then the
// element's own colour, then the style's colour. Naming a skin settles the matter even if it
// cannot be found: "ghost" leaves the canvas white although the element has a colour.
TEST_F(WindowTest, BackgroundsAndTextArePaintedInTheRectangle) {
    auto skin = CreateSkin("gradation");
    // Equal end colours make the gradient one flat colour, so the pixels can be compared exactly.
    Xml skinXml("<gradation from=\"00C000\" to=\"00C000\" direction=\"vert\"/>");
    skin->Load(skinXml.Root());
    ASSERT_TRUE(VelSkinPool::Instance().Insert("wtree_green", std::move(skin)));
    AddStyle("red").m_crBg = RGB(200, 0, 0);
    VelStyle& hover = AddStyle("hoverblue");
    hover.m_crBg = RGB(200, 0, 0);
    hover.m_crBgHover = RGB(0, 0, 200);
    AddStyle("green").m_strSkin = "wtree_green";
    VelStyle& both = AddStyle("skinwins");
    both.m_strSkin = "wtree_green";
    both.m_crBg = RGB(200, 0, 0);
    AddStyle("ghost").m_strSkin = "wtree_missing";

    const COLORREF white = RGB(255, 255, 255);
    struct Case {
        const char* style;
        COLORREF crBg;
        UINT state;
        COLORREF inside;
    } cases[] = {
        {"", CLR_INVALID, 0, white},                  // nothing to paint
        {"", RGB(10, 20, 30), 0, RGB(10, 20, 30)},    // own colour
        {"red", CLR_INVALID, 0, RGB(200, 0, 0)},      // the style's colour
        {"red", RGB(10, 20, 30), 0, RGB(10, 20, 30)}, // own colour first
        {"hoverblue", CLR_INVALID, 0, RGB(200, 0, 0)},
        {"hoverblue", CLR_INVALID, VelStateHover, RGB(0, 0, 200)},
        {"hoverblue", RGB(10, 20, 30), VelStateHover, RGB(0, 0, 200)}, // the hover colour wins
        {"green", CLR_INVALID, 0, RGB(0, 0xC0, 0)},
        {"skinwins", RGB(10, 20, 30), 0, RGB(0, 0xC0, 0)},
        {"ghost", RGB(10, 20, 30), 0, white}, // a missing skin draws nothing, not even the colour
    };
    for (const auto& c : cases) {
        skintest::Canvas canvas(40, 30, white);
        TestElement element;
        element.m_strClassName = c.style;
        element.m_crBg = c.crBg;
        element.m_uState = c.state;
        element.m_rect = {5, 6, 25, 16};
        // A null region excludes nothing, and the call returns true even for the case that paints
        // nothing.
        EXPECT_TRUE(element.RedrawRegion(canvas.Dc(), nullptr));
        EXPECT_TRUE(canvas.AllOf({5, 6, 25, 16}, c.inside)) << c.style;
        // The strips above, to the right and below must stay white, which shows that painting
        // stops before x = 25 and y = 16.
        EXPECT_TRUE(canvas.AllOf({0, 0, 40, 6}, white)) << c.style;
        EXPECT_TRUE(canvas.AllOf({25, 0, 40, 30}, white)) << c.style;
        EXPECT_TRUE(canvas.AllOf({0, 16, 40, 30}, white)) << c.style;
    }
}

TEST_F(WindowTest, RedrawRegionSkipsElementsOutsideTheRegion) {
    skintest::Canvas canvas(40, 30, RGB(255, 255, 255));
    TestElement element;
    element.m_crBg = RGB(9, 9, 9);
    element.m_rect = {5, 5, 15, 15};
    // This region starts at 20, beyond the element's edges at 15, so the two share no pixel.
    HRGN away = ::CreateRectRgn(20, 20, 30, 30);
    EXPECT_FALSE(element.RedrawRegion(canvas.Dc(), away));
    EXPECT_EQ(canvas.At(10, 10), RGB(255, 255, 255));
    // Region and element overlap in the single pixel (14, 14), which is enough to count as
    // touched.
    HRGN touching = ::CreateRectRgn(14, 14, 30, 30);
    EXPECT_TRUE(element.RedrawRegion(canvas.Dc(), touching));
    // This pixel lies outside the region and is painted all the same: the region decides whether
    // an element is drawn, but does not clip it.
    EXPECT_EQ(canvas.At(10, 10), RGB(9, 9, 9));
    ::DeleteObject(away);
    ::DeleteObject(touching);
}

// The disabled colour beats the element's own text colour, which in turn beats the style's.
TEST_F(WindowTest, TextIsDrawnWithTheElementColourAndRestoresTheDc) {
    VelStyle& style = AddStyle("text");
    style.m_crText = RGB(0, 0, 255);
    style.m_crDisabled = RGB(0, 160, 0);
    style.m_uTextMode = DT_SINGLELINE | DT_LEFT | DT_TOP;
    struct Case {
        COLORREF crText;
        UINT state;
        COLORREF expected;
    } cases[] = {
        {CLR_INVALID, 0, RGB(0, 0, 255)},
        {RGB(255, 0, 0), 0, RGB(255, 0, 0)},
        {RGB(255, 0, 0), VelStateDisabled, RGB(0, 160, 0)},
    };
    for (const auto& c : cases) {
        skintest::Canvas canvas(120, 40, RGB(255, 255, 255));
        HDC dc = canvas.Dc();
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(1, 1, 1));
        TestElement element;
        element.m_strClassName = "text";
        element.m_crText = c.crText;
        element.m_uState = c.state;
        // Full block characters give solid areas in the exact text colour; the edges of
        // antialiased letters are blended and might not match it.
        element.m_strText = L"\u2588\u2588\u2588 MMM";
        element.m_rect = {0, 0, 120, 40};
        // The target DC travels in wParam, so the element can paint without owning a window.
        element.SendElementMessage(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        int painted = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                if (canvas.At(x, y) == c.expected) ++painted;
        // A low threshold instead of an exact count keeps the check independent of how the font
        // shapes the glyphs.
        EXPECT_GT(painted, 10) << std::hex << c.expected;
        // RGB(1, 1, 1) matches none of the colours under test, so a text colour left behind in the
        // DC would show.
        EXPECT_EQ(::GetTextColor(dc), RGB(1, 1, 1)) << "the DC's colour is restored";
    }
}

} // namespace
