// Layout documents: the "layer" element and its style words, the three roots and where they go,
// children placed by "pos" inside their parent's content area, reloading, broken documents,
// hit testing, command ids, the real windows below hidden dialogs, and painting the tree.
#include "skinui/layout/vel_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "skinui/controls/vel_real_wnd.h"
#include "skinui/layout/vel_element_factory.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_font_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "skinui/window/vel_window_registry.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/skinui/window/window_test_util.h"
#include "tests/support/nested_text.h"

using wintest::RecorderWindow;
using wintest::RectText;
using wintest::TestElement;

using testsupport::Nested;

namespace {

// Counts what a host would be told.
class CountingLayout : public VelLayout {
public:
    // Both counts run from construction and are not reset, so the tests save a value first and
    // compare with the difference.
    int invalid = 0;
    int loaded = 0;

protected:
    void OnLayoutInvalid() override { ++invalid; }
    void OnLayoutLoaded() override { ++loaded; }
};

// The attributes and content go in unescaped, so callers must pass valid XML. The declaration
// names UTF-8, which is what lets a title carry multi-byte characters.
std::string Doc(const std::string& layerAttributes, const std::string& content) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><layer " + layerAttributes + ">" + content + "</layer>";
}

// The layout is a member and so is new for each test, while the style and skin pools are
// singletons shared by the whole process. They are emptied both before and after a test, so a
// style such as "pad" cannot leak into the next one.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        VelStylePool::Instance().Reset();
        VelSkinPool::Instance().Clear();
    }
    void TearDown() override {
        VelStylePool::Instance().Reset();
        VelSkinPool::Instance().Clear();
    }
    // Loads the document and lays it out in a client area of that size.
    void Load(const std::string& text, int width = 640, int height = 480) {
        // A fatal assertion in a helper returns from the helper only, so after a failed parse the
        // calling test still runs on.
        ASSERT_TRUE(layout.ParseLayout(text.c_str())) << text;
        // Parsing alone does not place the elements. The rectangles that the tests read come from
        // this step.
        layout.RepositionItems({0, 0, width, height});
    }
    // An unknown id gives the text "missing", so a failed lookup shows up as a readable mismatch
    // instead of a null dereference.
    std::string RectOf(UINT id) {
        CVelWindow* item = layout.FindItem(id);
        return item ? RectText(item->m_rect) : "missing";
    }
    CountingLayout layout;
};

// The client area is 640 by 480. With a footer of 30 and a header of 100 the body gets 100 to 450,
// although the footer is written first. Of two headers the first one counts: the body starts at
// 100, not at 300. A header without a height takes no room.
TEST_F(LayoutTest, RootsArePlacedAtTopBottomAndBetween) {
    struct Case {
        const char* content;
        // A null rectangle means that the root is absent, and then its "has" flag must be false.
        const char* header;
        const char* body;
        const char* footer;
    } cases[] = {
        {"<header height=\"400\"/><body/>", "0,0,640,400", "0,400,640,480", nullptr},
        {"<header/><body/>", "0,0,640,0", "0,0,640,480", nullptr},
        {"<body/><footer height=\"50\"/>", nullptr, "0,0,640,430", "0,430,640,480"},
        {"<footer height=\"30\"/><header height=\"100\"/><body/>", "0,0,640,100", "0,100,640,450",
         "0,450,640,480"},
        {"<header height=\"100\"/><header height=\"300\"/><body/>", "0,0,640,100", "0,100,640,480", nullptr},
        {"<header height=\"100\"/>", "0,0,640,100", nullptr, nullptr},
    };
    // One layout object serves all cases, so the flags must also go back to false: the third case
    // has no header right after one that had.
    for (const auto& c : cases) {
        Load(Doc("", c.content));
        const VelLayerProperties& layer = layout.Layer();
        EXPECT_TRUE(layer.loaded);
        EXPECT_EQ(layer.hasHeader, c.header != nullptr) << c.content;
        EXPECT_EQ(layer.hasBody, c.body != nullptr) << c.content;
        EXPECT_EQ(layer.hasFooter, c.footer != nullptr) << c.content;
        if (c.header) {
            EXPECT_EQ(RectText(layout.Header().m_rect), c.header) << c.content;
        }
        if (c.body) {
            EXPECT_EQ(RectText(layout.Body().m_rect), c.body) << c.content;
        }
        if (c.footer) {
            EXPECT_EQ(RectText(layout.Footer().m_rect), c.footer) << c.content;
        }
    }
}

// The "pos" of a root is ignored: the header still spans the full width with its height of 40, and
// the body takes the rest. Colour and class are applied as usual.
TEST_F(LayoutTest, RootsKeepTheirOwnAttributesButNotTheirPos) {
    Load(Doc("",
             "<header height=\"40\" pos=\"5,5,10,10\" crbg=\"112233\" class=\"top\"><dlg id=\"1\"/></header>"
             "<body pos=\"7,7\" crbg=\"445566\"/>"));
    EXPECT_EQ(RectText(layout.Header().m_rect), "0,0,640,40");
    EXPECT_EQ(RectText(layout.Body().m_rect), "0,40,640,480");
    EXPECT_EQ(layout.Header().m_crBg, RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(layout.Header().m_strClassName, "top");
    EXPECT_EQ(layout.Body().m_crBg, RGB(0x44, 0x55, 0x66));
    // Handle 0 stands for no parent. The roots are the top of the tree, and the children link up
    // to them by handle.
    EXPECT_EQ(layout.Header().m_parent, 0u);
    ASSERT_NE(layout.FindItem(1), nullptr);
    EXPECT_EQ(layout.FindItem(1)->m_parent, layout.Header().m_handle);
}

// Resizing adds 0x00040000 to the style, and "appwin" adds the same bit to the extended style.
// "noborder" replaces the low word 0x0300 of the extended style by 0x0088. A value of 2 switches a
// word on just as 1 does, and 0 equals leaving it out.
TEST_F(LayoutTest, LayerPropertiesAndStyleWords) {
    struct Case {
        const char* attributes;
        DWORD style;
        DWORD exStyle;
        bool holdSize, resize, canMove;
    } cases[] = {
        {"", 0x800B0000, 0x00010300, false, false, true},
        {"appwin=\"1\"", 0x800B0000, 0x00050300, false, false, true},
        {"resize=\"1\"", 0x800F0000, 0x00010300, false, true, true},
        {"noborder=\"1\" nomove=\"1\" holdsize=\"1\"", 0x800B0000, 0x00010088, true, false, false},
        {"resize=\"2\" noborder=\"1\" appwin=\"1\"", 0x800F0000, 0x00050088, false, true, true},
        // A child window ignores the sizing, border and moving words.
        {"child=\"1\" resize=\"1\" noborder=\"1\" nomove=\"1\" holdsize=\"1\"", 0x46010000, 0x00010000, false,
         false, true},
        {"child=\"1\" appwin=\"1\"", 0x46010000, 0x00050000, false, false, true},
        {"child=\"0\" resize=\"0\" noborder=\"0\"", 0x800B0000, 0x00010300, false, false, true},
    };
    for (const auto& c : cases) {
        // The properties are filled in by parsing, so no layout pass is needed here. The same
        // object is parsed again for each case, so a word from the case before must not linger.
        ASSERT_TRUE(layout.ParseLayout(Doc(c.attributes, "<body/>").c_str()));
        const VelLayerProperties& layer = layout.Layer();
        EXPECT_EQ(layer.style, c.style) << c.attributes;
        EXPECT_EQ(layer.exStyle, c.exStyle) << c.attributes;
        EXPECT_EQ(layer.holdSize, c.holdSize) << c.attributes;
        EXPECT_EQ(layer.resize, c.resize) << c.attributes;
        EXPECT_EQ(layer.canMove, c.canMove) << c.attributes;
    }

    // The three escaped bytes are the UTF-8 form of U+4E2D. In "200x" the number is read up to the
    // first other character, which gives 200. A layer with no roots at all still counts as loaded.
    ASSERT_TRUE(
        layout.ParseLayout(Doc("title=\"Setup \xe4\xb8\xad\" width=\"620\" height=\"430\" min_width=\"300\" "
                               "min_height=\"200x\" frame=\"bg_frame\"",
                               "")
                               .c_str()));
    const VelLayerProperties& layer = layout.Layer();
    EXPECT_EQ(layer.title, L"Setup \u4e2d");
    EXPECT_EQ(layer.width, 620);
    EXPECT_EQ(layer.height, 430);
    EXPECT_EQ(layer.minWidth, 300);
    EXPECT_EQ(layer.minHeight, 200);
    EXPECT_EQ(layer.frameSkin, "bg_frame");
    EXPECT_FALSE(layer.hasHeader || layer.hasBody || layer.hasFooter);
    EXPECT_TRUE(layer.loaded);
}

TEST_F(LayoutTest, BrokenDocumentsFailAndLeaveEmptyRoots) {
    Load(Doc("", "<body><dlg id=\"3\"/></body>"));
    ASSERT_NE(layout.FindItem(3), nullptr);
    // The handle is kept, not the pointer, because the element is destroyed by the next parse. The
    // handle can still be looked up in the registry at the end.
    const ElementHandle child = layout.FindItem(3)->m_handle;
    struct Case {
        const char* text;
    } cases[] = {
        {"<layer><body><dlg id=\"3\"></body></layer>"},  // not well formed
        {"<dlg><body><dlg id=\"3\"/></body></dlg>"},     // wrong root
        {"<Layer><body><dlg id=\"3\"/></body></Layer>"}, // names are case-sensitive
        {""},
        {nullptr},
    };
    int invalid = layout.invalid;
    for (const auto& c : cases) {
        // A good document goes in before each broken one. Otherwise, from the second case on, the
        // roots would already be empty and the checks below would prove nothing.
        Load(Doc("", "<body><dlg id=\"3\"/></body>"));
        EXPECT_FALSE(layout.ParseLayout(c.text)) << (c.text ? c.text : "null");
        // The expected count rises by exactly one per round, so a failed parse reports once and
        // the good load before it does not report at all.
        EXPECT_EQ(layout.invalid, ++invalid);
        EXPECT_FALSE(layout.Layer().loaded);
        EXPECT_FALSE(layout.Layer().hasBody);
        EXPECT_EQ(layout.FindItem(3), nullptr);
        EXPECT_TRUE(layout.Body().Children().empty());
    }
    // A destroyed element must leave the registry, so that a handle held elsewhere finds nothing
    // instead of a dangling pointer.
    EXPECT_EQ(VelWindowRegistry::Instance().Find(child), nullptr);
}

// A document deep enough to exhaust the XML parser's stack is refused without parsing it.
TEST(VelLayoutDepth, RefusesADocumentTooDeepToParse) {
    VelLayout layout;
    EXPECT_FALSE(layout.ParseLayout(
        ("<layer><body>" + Nested("<dlg>", "</dlg>", 100000) + "</body></layer>").c_str()));
    // The same object then accepts a shallow document, so the refusal depends on depth and does
    // not leave the layout unusable.
    EXPECT_TRUE(
        layout.ParseLayout(("<layer><body>" + Nested("<dlg>", "</dlg>", 20) + "</body></layer>").c_str()));
}

// A second parse replaces the tree instead of adding to it: the body has 2 children afterwards,
// not 4. The elements are new ones, so handles taken before a reload are worthless after it.
TEST_F(LayoutTest, ParsingTwiceLeavesOneSetOfChildren) {
    const std::string text = Doc("", "<header height=\"10\"><dlg id=\"1\"/></header><body><dlg id=\"2\"><dlg "
                                     "id=\"3\"/></dlg><dlg id=\"4\"/></body>");
    Load(text);
    const ElementHandle first = layout.FindItem(3)->m_handle;
    int loaded = layout.loaded;
    Load(text);
    EXPECT_EQ(layout.loaded, loaded + 1);
    EXPECT_EQ(layout.Header().Children().size(), 1u);
    EXPECT_EQ(layout.Body().Children().size(), 2u);
    EXPECT_EQ(VelWindowRegistry::Instance().Find(first), nullptr);
    EXPECT_NE(layout.FindItem(3)->m_handle, first);

    // A document without a header drops the old header's children too.
    Load(Doc("", "<body/>"));
    EXPECT_TRUE(layout.Header().Children().empty());
    EXPECT_EQ(layout.FindItem(1), nullptr);
}

// The factory knows only elements that can be children, and by their exact lower-case names. A
// header or body nested in the body is therefore unknown too, and ids 6 and 8 vanish with it. An
// unknown attribute does not cost the element its place: 7 stays, as the only child.
TEST_F(LayoutTest, UnknownElementsAreSkippedWithTheirSubtrees) {
    EXPECT_EQ(ElementFactory("dlg")->GetObjectClass(), std::string("dlg"));
    for (const char* name : {"header", "body", "footer", "tab", "layer", "Dlg", "div", "", "unknown"})
        EXPECT_TRUE(ElementFactory(name) == nullptr) << name;
    EXPECT_TRUE(ElementFactory(nullptr) == nullptr);

    Load(Doc("", "<body><!-- note --><unknown><dlg id=\"5\"/></unknown><header><dlg id=\"6\"/></header>"
                 "<dlg id=\"7\" mystery=\"1\"/><body><dlg id=\"8\"/></body></body>"));
    EXPECT_EQ(layout.FindItem(5), nullptr);
    EXPECT_EQ(layout.FindItem(6), nullptr);
    EXPECT_NE(layout.FindItem(7), nullptr);
    EXPECT_EQ(layout.FindItem(8), nullptr);
    EXPECT_EQ(layout.Body().Children().size(), 1u);
}

// The client area is 200 by 120 and the header takes 20, so the body is 0,20,200,120. The margins
// of 10 and 6 leave the content area 10,26,190,114, from which the expected rectangles follow.
// "-20" counts back from the far edge: 190 - 20 = 170. "|" counts from the centre at 100,70, so
// "|-20,|10" gives 80,80. "-0" is the far edge itself and differs from "0".
TEST_F(LayoutTest, ChildrenArePlacedInTheContentArea) {
    VelStyle& pad = VelStylePool::Instance().Add("pad");
    pad.m_nXMargin = 10;
    pad.m_nYMargin = 6;
    struct Case {
        const char* child;
        const char* rect;
    } cases[] = {
        {"<dlg id=\"1\" pos=\"0,0,-0,-0\"/>", "10,26,190,114"},       // fills the content area
        {"<dlg id=\"1\" pos=\"5,7,25,17\"/>", "15,33,35,43"},         // offsets from the content origin
        {"<dlg id=\"1\" pos=\"-20,-10,-0,-0\"/>", "170,104,190,114"}, // far-edge origin, size on 0..extent
        {"<dlg id=\"1\" pos=\"|-20,|10,|20,|30\"/>", "80,80,120,100"},
        {"<dlg id=\"1\" pos=\"1,2,3\" width=\"30\" height=\"20\"/>", "10,26,40,46"}, // three items: origin
        {"<dlg id=\"1\" width=\"full\" height=\"20\"/>", "10,26,190,46"},
        {"<dlg id=\"1\" width=\"full\" height=\"full\"/>", "10,26,190,114"},
        {"<dlg id=\"1\" pos=\"4,4\" width=\"full\" height=\"full\"/>", nullptr}, // auto-sized: checked below
    };
    for (const auto& c : cases) {
        Load(Doc("", std::string("<header height=\"20\"/><body class=\"pad\">") + c.child + "</body>"), 200,
             120);
        CVelWindow* child = layout.FindItem(1);
        ASSERT_NE(child, nullptr);
        // The last case has no fixed rectangle because its size is worked out automatically. Only
        // its corner is certain: 10 + 4 = 14 and 26 + 4 = 30. The two-item "pos" wins over "full",
        // so neither full flag may be set.
        if (c.rect) {
            EXPECT_EQ(RectText(child->m_rect), c.rect) << c.child;
        } else {
            EXPECT_EQ(child->m_rect.left, 14) << c.child;
            EXPECT_EQ(child->m_rect.top, 30) << c.child;
            EXPECT_EQ(child->m_uLayoutFlags & (WidthFull | HeightFull), 0u) << c.child;
        }
    }
}

// Without margins the centre of 200 by 100 is 100,50, so the offsets -20, 10, 20 and 30 give
// 80,60,120,80.
TEST_F(LayoutTest, CentredItemsInAPlainArea) {
    Load(Doc("", "<body><dlg id=\"1\" pos=\"|-20,|10,|20,|30\"/></body>"), 200, 100);
    EXPECT_EQ(RectOf(1), "80,60,120,80");
}

// Far-edge offsets refer to the direct parent, not to the window. The outer right edge is 300 - 10
// = 290, and the inner one is 290 - 5 = 285.
TEST_F(LayoutTest, NestedDialogsArePlacedInsideTheirParent) {
    Load(Doc("", "<body><dlg id=\"1\" pos=\"10,20,-10,-20\"><dlg id=\"2\" pos=\"5,5,-5,-0\"/></dlg></body>"),
         300, 200);
    EXPECT_EQ(RectOf(1), "10,20,290,180");
    EXPECT_EQ(RectOf(2), "15,25,285,180");
    EXPECT_EQ(layout.FindItem(2)->m_parent, layout.FindItem(1)->m_handle);
}

// The last argument of SetAttribute says whether a document is being loaded. When false, the child
// is placed again at once; when true, the new "pos" is only stored and takes effect with the next
// RepositionItems. The result is S_FALSE either way.
TEST_F(LayoutTest, ChangingPosLaterMovesTheChildAtOnce) {
    Load(Doc("", "<body><dlg id=\"1\" pos=\"0,0,10,10\"/></body>"), 200, 100);
    CVelWindow* child = layout.FindItem(1);
    EXPECT_EQ(child->SetAttribute("pos", "30,40,-0,-0", false), S_FALSE);
    EXPECT_EQ(RectText(child->m_rect), "30,40,200,100");
    EXPECT_EQ(child->SetAttribute("pos", "1,1,2,2", true), S_FALSE); // loading: stays until a layout
    EXPECT_EQ(RectText(child->m_rect), "30,40,200,100");
    layout.RepositionItems({0, 0, 200, 100});
    EXPECT_EQ(RectText(child->m_rect), "1,1,2,2");
}

// Points are in client coordinates while "pos" counts from the body, which starts at y = 50. Child
// 8 therefore covers 250 to 350 and child 9 covers 260 to 270, so 15,265 hits 9. The floating
// child 5 ends at y = 110, which is why 30,120 reaches child 1 again. Right and bottom edges lie
// outside a rectangle.
TEST_F(LayoutTest, HitTestingPrefersFloatingThenLaterChildren) {
    Load(Doc("",
             "<header height=\"50\"><dlg id=\"20\" pos=\"0,0,50,50\"/></header><body>"
             "<dlg id=\"1\" pos=\"0,0,100,100\"/>"
             "<dlg id=\"2\" pos=\"50,0,150,100\"/>" // over 1 on 50..100
             "<dlg id=\"3\" pos=\"140,0,200,100\" transparent=\"1\"/>"
             "<dlg id=\"4\" pos=\"0,0,-0,-0\" show=\"0\"/>"
             "<dlg id=\"5\" width=\"60\" height=\"60\" float=\"1\"/>" // floats over 1 and 2 from the origin
             "<dlg id=\"6\" pos=\"300,0,400,100\" onlydrawchild=\"1\"><dlg id=\"7\" pos=\"0,0,-0,-0\"/></dlg>"
             "<dlg id=\"8\" pos=\"0,200,100,300\"><dlg id=\"9\" pos=\"10,10,20,20\"/></dlg>"
             "</body>"),
         640, 480);
    // The handles are looked up after loading, since a load creates new elements with new handles.
    // An expected 0 means that no element was hit.
    auto handleOf = [&](UINT id) { return layout.FindItem(id)->m_handle; };
    struct Case {
        POINT point;
        ElementHandle expected;
    } cases[] = {
        {{10, 10}, handleOf(20)},             // header first
        {{70, 10}, layout.Header().m_handle}, // header background
        {{10, 70}, handleOf(5)},              // the floating child, although written earlier than 2
        {{30, 120}, handleOf(1)},
        {{70, 120}, handleOf(2)},            // the later of two overlapping children
        {{145, 60}, handleOf(2)},            // the transparent child is never hit
        {{170, 60}, layout.Body().m_handle}, // nor is the hidden one that covers everything
        {{350, 60}, handleOf(6)},            // only-draw-child containers take their children's clicks
        {{15, 265}, handleOf(9)},            // nested children
        {{50, 350}, layout.Body().m_handle}, // bottom edge of 8 is outside it
        {{640, 60}, 0},                      // outside every root
        {{10, 480}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.HitTest(c.point), c.expected) << c.point.x << "," << c.point.y;
}

// The roots are searched in the order header, body, footer, and each is finished before the next
// begins. Within a root the direct children come first, so id 2 finds the second dlg although the
// nested one is written earlier.
TEST_F(LayoutTest, FindItemSearchesDirectChildrenBeforeNestedOnes) {
    Load(Doc("", "<header height=\"10\"><dlg><dlg id=\"4\" class=\"header-nested\"/></dlg></header>"
                 "<body><dlg id=\"1\"><dlg id=\"2\" class=\"nested\"/></dlg><dlg id=\"2\" class=\"direct\"/>"
                 "<dlg id=\"4\" class=\"body-direct\"/></body>"
                 "<footer height=\"10\"><dlg id=\"5\" class=\"footer\"/></footer>"));
    struct Case {
        UINT id;
        const char* className;
    } cases[] = {
        {2, "direct"},        // a direct child before a nested one
        {4, "header-nested"}, // the header before the body, however deep
        {5, "footer"},
        {1, ""},
        {0, ""}, // id 0 is the first child without an id (the header's unnamed dlg)
    };
    for (const auto& c : cases) {
        CVelWindow* item = layout.FindItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->m_strClassName, c.className) << c.id;
    }
    // The class name of id 0 is empty, as is that of id 1, so the identity of the element is
    // compared as well.
    EXPECT_EQ(layout.FindItem(0), layout.Header().Children()[0].get());
    EXPECT_EQ(layout.FindItem(99), nullptr);
}

// Hiding sets the flag on the dialog alone and leaves its descendants untouched. The deep queries
// work out the effective state from the ancestors, so showing the dialog again needs no change
// further down. Disabling likewise acts downwards only: 3 is disabled through 2, but 1 above is
// not.
TEST_F(LayoutTest, HiddenDialogHidesVisibilityOfItsDescendants) {
    Load(Doc("", "<body><dlg id=\"1\" show=\"0\"><dlg id=\"2\"><dlg id=\"3\"/></dlg></dlg></body>"));
    EXPECT_FALSE(layout.FindItem(3)->IsVisibleDeep());
    EXPECT_EQ(layout.FindItem(3)->m_uState & VelStateHidden, 0u);
    layout.FindItem(1)->SendElementMessage(WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(layout.FindItem(3)->IsVisibleDeep());
    layout.FindItem(2)->m_uState |= VelStateDisabled;
    EXPECT_TRUE(layout.FindItem(3)->IsDisabledDeep());
    EXPECT_FALSE(layout.FindItem(1)->IsDisabledDeep());
}

TEST_F(LayoutTest, ShowRealWindowsFollowsHiddenDialogs) {
    RecorderWindow host;
    // The window is created visible, so the first check can only succeed if it was really hidden.
    // The element below is not given this handle: the control id 501 and the shared container are
    // what connect the two.
    HWND real = ::CreateWindowExW(0, L"STATIC", L"real", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host.Hwnd(),
                                  reinterpret_cast<HMENU>(501), ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(real, nullptr);
    // This reads the window's own style bit. IsWindowVisible would also depend on the parent
    // windows and so on whether the host is shown.
    auto shown = [&] { return (::GetWindowLongW(real, GWL_STYLE) & WS_VISIBLE) != 0; };

    layout.SetContainer(host.Hwnd());
    Load(Doc("", "<body><dlg id=\"1\" show=\"0\"><dlg id=\"2\"/></dlg></body>"));
    auto* inner = static_cast<CVelContainerWnd*>(layout.FindItem(2));
    auto realwnd = std::make_unique<CVelRealWnd>();
    // Ownership passes to the container with AppendChild, so the plain pointer is kept for the
    // checks that follow.
    CVelRealWnd* element = realwnd.get();
    realwnd->m_uId = 501;
    realwnd->m_parent = inner->m_handle;
    realwnd->SetContainer(host.Hwnd());
    inner->AppendChild(std::move(realwnd));
    EXPECT_EQ(element->m_hContainer, host.Hwnd());

    ShowRealWindows(&layout.Body(), true);
    EXPECT_FALSE(shown()) << "the visible realwnd is under a hidden dlg";
    // The show message to the dialog is enough to update the real windows below it. Changing
    // m_uState directly, as further down, has no such effect and needs a call to ShowRealWindows.
    layout.FindItem(1)->SendElementMessage(WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(shown());
    element->m_uState |= VelStateHidden;
    ShowRealWindows(&layout.Body(), true);
    EXPECT_FALSE(shown()) << "a hidden realwnd";
    element->m_uState &= ~VelStateHidden;
    ShowRealWindows(&layout.Body(), true);
    EXPECT_TRUE(shown());
    ShowRealWindows(&layout.Body(), false);
    EXPECT_FALSE(shown()) << "hiding the root";
    layout.Body().m_uState |= VelStateHidden; // an invisible root shows nothing even when asked to
    ShowRealWindows(&layout.Body(), true);
    EXPECT_FALSE(shown());
    layout.Body().SendElementMessage(WM_SHOWWINDOW, 1, 0);
    EXPECT_TRUE(shown());
    layout.FindItem(1)->SendElementMessage(WM_SHOWWINDOW, 0, 0);
    EXPECT_FALSE(shown());
}

TEST_F(LayoutTest, DialogForwardsMouseMovesToChildrenUnderThePoint) {
    RecorderWindow host;
    layout.SetContainer(host.Hwnd());
    Load(Doc("", "<body/>"));
    // Plain elements report mouse moves through their notify bit (a dlg forwards instead).
    const struct {
        UINT id;
        RECT rect;
        UINT state;
    } children[] = {{1, {0, 0, 50, 50}, 0}, {2, {40, 0, 90, 50}, 0}, {3, {0, 0, 90, 50}, VelStateHidden}};
    // The children are built and placed by hand after the load, because a layout pass would
    // compute their rectangles from "pos". With no header the body starts at 0,0, so the
    // rectangles are client coordinates.
    for (const auto& c : children) {
        auto child = std::make_unique<TestElement>();
        child->m_uId = c.id;
        child->m_rect = c.rect;
        child->m_uState = c.state;
        child->m_uNotify = 1;
        child->m_parent = layout.Body().m_handle;
        child->SetContainer(host.Hwnd());
        layout.Body().AppendChild(std::move(child));
    }
    // Unlike hit testing, forwarding reaches every visible child under the point: 45,10 lies in
    // both 1 (up to x = 50) and 2 (from x = 40), and both report in the order they were added.
    // Child 3 covers both but is hidden, so its id must not appear.
    struct Case {
        int x, y;
        std::vector<UINT> ids;
    } cases[] = {
        {10, 10, {1}}, {45, 10, {1, 2}}, {60, 10, {2}}, {95, 10, {}}, {45, 60, {}},
    };
    for (const auto& c : cases) {
        host.records.clear();
        layout.Body().SendElementMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
        std::vector<UINT> ids;
        for (const auto& record : host.records)
            ids.push_back(record.head.itemId);
        EXPECT_EQ(ids, c.ids) << c.x << "," << c.y;
    }
}

TEST_F(LayoutTest, PaintTreeDrawsFrameRootsAndVisibleChildren) {
    // Equal start and end colours make the gradation flat, so single pixels can be compared
    // exactly.
    auto frame = CreateSkin("gradation");
    wintest::Xml frameXml("<gradation from=\"808080\" to=\"808080\" direction=\"vert\"/>");
    frame->Load(frameXml.Root());
    ASSERT_TRUE(VelSkinPool::Instance().Insert("wtree_frame", std::move(frame)));
    auto green = CreateSkin("gradation");
    wintest::Xml greenXml("<gradation from=\"00C000\" to=\"00C000\" direction=\"vert\"/>");
    green->Load(greenXml.Root());
    ASSERT_TRUE(VelSkinPool::Instance().Insert("wtree_green", std::move(green)));
    VelStylePool::Instance().Add("bluebg").m_crBg = RGB(0, 0, 200);
    VelStylePool::Instance().Add("greenskin").m_strSkin = "wtree_green";

    // In 100 by 80 the header covers y 0 to 20, the body 20 to 70 and the footer 70 to 80. Child
    // positions shift down by 20: the first child is 10,30,30,50 and the last 20,40,50,60, so
    // 25,45 lies in both and shows the later one.
    Load(Doc("frame=\"wtree_frame\"",
             "<header height=\"20\" class=\"bluebg\"/>"
             "<body><dlg pos=\"10,10,30,30\" crbg=\"C00000\"/><dlg pos=\"40,10,60,30\" class=\"greenskin\"/>"
             "<dlg pos=\"70,10,90,30\" crbg=\"C00000\" show=\"0\"/>"
             "<dlg pos=\"20,20,50,40\" crbg=\"FFFF00\"/></body>"
             "<footer height=\"10\" crbg=\"00C0C0\"/>"),
         100, 80);
    struct Probe {
        int x, y;
        COLORREF color;
    } probes[] = {
        {5, 5, RGB(0, 0, 200)},       // header: the style's colour
        {15, 35, RGB(0xC0, 0, 0)},    // body child by its own colour (body has none: frame shows around)
        {5, 50, RGB(128, 128, 128)},  // the frame under a body without background
        {45, 35, RGB(0, 192, 0)},     // a style skin
        {80, 35, RGB(128, 128, 128)}, // a hidden child is not painted
        {25, 45, RGB(255, 255, 0)},   // the later child lies on top
        {45, 45, RGB(255, 255, 0)},   {50, 75, RGB(0, 192, 192)}, // footer at the bottom
    };
    // The canvas starts white, a colour that nothing here paints, so an untouched pixel can be
    // told from the grey frame.
    skintest::Canvas canvas(100, 80, RGB(255, 255, 255));
    layout.PaintTree(canvas.Dc(), nullptr, {0, 0, 100, 80});
    for (const auto& p : probes)
        EXPECT_EQ(canvas.At(p.x, p.y), p.color) << p.x << "," << p.y;

    // A region limits the repaint to the elements that meet it, and clips them.
    skintest::Canvas partial(100, 80, RGB(255, 255, 255));
    // The region covers y 25 to 40 only. The red child reaches from 30 to 50 and is cut: 15,32 is
    // painted and 15,45 stays white. The header and footer lie wholly outside and are not drawn.
    HRGN region = ::CreateRectRgn(0, 25, 100, 40);
    layout.PaintTree(partial.Dc(), region, {0, 0, 100, 80});
    ::DeleteObject(region);
    EXPECT_EQ(partial.At(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(partial.At(15, 32), RGB(0xC0, 0, 0));
    EXPECT_EQ(partial.At(5, 30), RGB(128, 128, 128));
    EXPECT_EQ(partial.At(15, 45), RGB(255, 255, 255)) << "clipped";
    EXPECT_EQ(partial.At(50, 75), RGB(255, 255, 255));
}

TEST_F(LayoutTest, ContainerColoursAndFontAreTheChildrensDefaults) {
    Load(Doc("", "<body crtext=\"0000FF\" font=\"0804\"><dlg id=\"1\" pos=\"0,0,-0,-0\"/></body>"), 120, 60);
    auto* inner = static_cast<CVelContainerWnd*>(layout.FindItem(1));
    // CLR_INVALID means that the text has no colour of its own. It then takes blue from the body,
    // two levels up, because the dlg between sets none either. A colour of its own wins.
    const struct {
        COLORREF crText;
        COLORREF expected;
    } cases[] = {{CLR_INVALID, RGB(0, 0, 255)}, {RGB(255, 0, 0), RGB(255, 0, 0)}};
    for (const auto& c : cases) {
        // The text of the previous round is removed, so that only one colour can appear on the
        // canvas. The last text stays in place and is measured after the loop.
        inner->DestroyChildren();
        auto text = std::make_unique<TestElement>();
        text->m_strText = L"MMMM";
        text->m_crText = c.crText;
        text->m_rect = {0, 0, 120, 60};
        text->m_parent = inner->m_handle;
        inner->AppendChild(std::move(text));

        skintest::Canvas canvas(120, 60, RGB(255, 255, 255));
        HDC dc = canvas.Dc();
        // The font and text colour are noted before painting, because PaintTree has to put both
        // back when it is done.
        const HGDIOBJ font = ::GetCurrentObject(dc, OBJ_FONT);
        ::SetTextColor(dc, RGB(1, 2, 3));
        layout.PaintTree(dc, nullptr, {0, 0, 120, 60});
        // Smoothed edges of blue or red text on white are tinted, with unequal channels, so they
        // count neither as painted nor as other.
        int painted = 0, other = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) {
                COLORREF p = canvas.At(x, y);
                if (p == c.expected)
                    ++painted;
                else if (p != RGB(255, 255, 255) && GetRValue(p) == GetGValue(p) &&
                         GetGValue(p) == GetBValue(p))
                    ++other; // grey or black: drawn with some other colour
            }
        // A minimum is asked for instead of an exact count, since the number of solid pixels
        // depends on how the font is drawn.
        EXPECT_GT(painted, 20) << std::hex << c.expected;
        EXPECT_EQ(other, 0);
        EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3)) << "the DC is left as it was";
        EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), font);
    }
    // The body's big font reaches the text through two containers: it is measured with it.
    SIZE measured = {0, 0};
    inner->Children()[0]->SendElementMessage(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&measured));
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The expected width is measured with the same font through GDI, so the test does not depend
    // on the metrics of a particular machine.
    HGDIOBJ old = ::SelectObject(dc, GetFont(0x0804));
    SIZE big = {};
    ::GetTextExtentPoint32W(dc, L"MMMM", 4, &big);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    EXPECT_EQ(measured.cx, big.cx);
}

TEST_F(LayoutTest, SetContainerReachesEveryDescendant) {
    RecorderWindow host;
    Load(Doc("", "<header height=\"5\"><dlg id=\"1\"/></header><body><dlg id=\"2\"><dlg id=\"3\"><dlg "
                 "id=\"4\"/></dlg></dlg></body><footer height=\"5\"><dlg id=\"5\"/></footer>"));
    // The container is set after loading, so the call has to walk the existing tree: all three
    // roots, and three levels deep in the body.
    layout.SetContainer(host.Hwnd());
    for (UINT id = 1; id <= 5; ++id)
        EXPECT_EQ(layout.FindItem(id)->m_hContainer, host.Hwnd()) << id;
    // Children built later get the container of their parent.
    Load(Doc("", "<body><dlg id=\"6\"><dlg id=\"7\"/></dlg></body>"));
    EXPECT_EQ(layout.FindItem(7)->m_hContainer, host.Hwnd());
}

TEST_F(LayoutTest, LoadLayoutReadsTheXmlResource) {
    const std::wstring folder = L"C:\\wtree_layouts";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::string text = Doc("width=\"300\" height=\"200\"", "<body><dlg id=\"9\"/></body>");
    // CREATE_ALWAYS overwrites a file left by an earlier run. The share mode of 0 bars other opens
    // while this handle is open, so it must be closed before LoadLayout reads the file.
    HANDLE file =
        ::CreateFileW((folder + L"\\4711.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    // The resource id is the file name: with this folder as the path, 4711 is read from
    // "4711.xml".
    SetResourcePath(folder);
    EXPECT_TRUE(layout.LoadLayout(4711));
    EXPECT_EQ(layout.Layer().width, 300);
    EXPECT_NE(layout.FindItem(9), nullptr);
    const int loaded = layout.loaded;
    // A resource that cannot be found keeps the previous layout and does not call the loaded hook.
    // That differs from a broken document given to ParseLayout, which empties the roots.
    EXPECT_FALSE(layout.LoadLayout(4712)); // no such resource: nothing changes
    EXPECT_EQ(layout.loaded, loaded);
    EXPECT_TRUE(layout.Layer().loaded);
    EXPECT_NE(layout.FindItem(9), nullptr);
    // The resource path is not part of the layout object and outlives it, so it is set again here
    // to keep later tests away from this folder.
    SetResourcePath(L"");
}

} // namespace
