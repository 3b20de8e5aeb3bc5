// Style attributes and defaults, the style documents, and the font codes.
#include "skinui/style/vel_style.h"

#include <gtest/gtest.h>

#include "skinui/resources/vel_resource_manager.h"
#include "skinui/style/vel_font_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "tests/support/test_env.h"

namespace {

// Turns attribute text, font codes and XML style documents into observable results and compares
// them with fixed expectations. GetFont ties the tests together: attribute and document cases
// compare font handles with its results, while the font test reads those handles back as LOGFONTW
// data. The document tests must choose a resource path before LoadStyleDocuments runs, because
// GetStyle then answers from what that load collected. The path, the resource module and the
// loaded classes outlive a single test, so a test that swaps the module puts the installer back.
LOGFONTW Describe(HFONT font) {
    LOGFONTW description = {};
    EXPECT_TRUE(::GetObjectW(font, sizeof(description), &description));
    return description;
}

// Serves both a freshly constructed style and the one GetStyle returns for an unknown name, so the
// two must stay equal. CLR_INVALID lies outside the RGB range, which keeps an unset colour
// distinct from black.
void ExpectDefaults(const VelStyle& style) {
    EXPECT_EQ(style.m_crBg, CLR_INVALID);
    EXPECT_EQ(style.m_crBgHover, CLR_INVALID);
    EXPECT_EQ(style.m_crText, CLR_INVALID);
    EXPECT_EQ(style.m_crHover, CLR_INVALID);
    EXPECT_EQ(style.m_crDisabled, 0xCCCCCCu);
    EXPECT_EQ(style.m_uTextMode, 0x28u);
    EXPECT_EQ(style.m_hFont, nullptr);
    EXPECT_EQ(style.m_nLineSpacing, 20);
    EXPECT_EQ(style.m_nCursor, 32512);
    EXPECT_EQ(style.m_nXMargin, 0);
    EXPECT_EQ(style.m_strSkin, "");
}

TEST(VelStyle, AttributesAndTheirResults) {
    // Numbers in "textmode" are hexadecimal, and a bad digit spoils the whole value: "25" gives
    // 0x25, but "2x" gives 0 rather than 2. Colour text is in red, green, blue order while
    // COLORREF keeps red in the low byte, hence the RGB macro in the checks. An unknown cursor
    // word or attribute name returns E_FAIL and leaves the default in place.
    struct Case {
        const char* name;
        const char* value;
        HRESULT result;
        std::function<bool(const VelStyle&)> check;
    } cases[] = {
        {"name", "title", S_OK, [](const VelStyle& s) { return s.m_strName == "title"; }},
        {"skin", "panel_red1", S_OK, [](const VelStyle& s) { return s.m_strSkin == "panel_red1"; }},
        {"textmode", "25", S_OK, [](const VelStyle& s) { return s.m_uTextMode == 0x25; }},
        {"textmode", "4000", S_OK, [](const VelStyle& s) { return s.m_uTextMode == 0x4000; }},
        {"textmode", "2x", S_OK, [](const VelStyle& s) { return s.m_uTextMode == 0; }},
        {"crbg", "FBFCFD", S_FALSE, [](const VelStyle& s) { return s.m_crBg == RGB(0xFB, 0xFC, 0xFD); }},
        {"crbghover", "010203", S_FALSE, [](const VelStyle& s) { return s.m_crBgHover == RGB(1, 2, 3); }},
        {"crtext", "162B5B", S_FALSE, [](const VelStyle& s) { return s.m_crText == RGB(0x16, 0x2B, 0x5B); }},
        {"crhover", "1C56DB", S_FALSE,
         [](const VelStyle& s) { return s.m_crHover == RGB(0x1C, 0x56, 0xDB); }},
        {"crdisabled", "000000", S_FALSE, [](const VelStyle& s) { return s.m_crDisabled == 0; }},
        {"font", "0004", S_OK, [](const VelStyle& s) { return s.m_hFont == GetFont(4); }},
        {"font", "zz", S_OK, [](const VelStyle& s) { return s.m_hFont == GetFont(0); }},
        {"hoverfont", "0002", S_OK, [](const VelStyle& s) { return s.m_hHoverFont == GetFont(2); }},
        {"x-margin", "3", S_OK, [](const VelStyle& s) { return s.m_nXMargin == 3 && s.m_nYMargin == 0; }},
        {"y-margin", "4", S_OK, [](const VelStyle& s) { return s.m_nYMargin == 4 && s.m_nXMargin == 0; }},
        {"margin", "2", S_OK, [](const VelStyle& s) { return s.m_nXMargin == 2 && s.m_nYMargin == 2; }},
        {"spacing", "6", S_OK, [](const VelStyle& s) { return s.m_nSpacing == 6; }},
        {"linespacing", "18", S_OK, [](const VelStyle& s) { return s.m_nLineSpacing == 18; }},
        {"cursor", "hand", S_FALSE, [](const VelStyle& s) { return s.m_nCursor == 32649; }},
        {"cursor", "arrow", S_FALSE, [](const VelStyle& s) { return s.m_nCursor == 32512; }},
        {"cursor", "wait", E_FAIL, [](const VelStyle& s) { return s.m_nCursor == 32512; }},
        {"colour", "FF0000", E_FAIL, [](const VelStyle& s) { return s.m_crBg == CLR_INVALID; }},
    };
    for (const auto& c : cases) {
        // A new style per case lets the margin checks prove that "x-margin" leaves the vertical
        // margin at 0 and the reverse.
        VelStyle style;
        EXPECT_EQ(style.SetAttribute(c.name, c.value, true), c.result) << c.name << "=" << c.value;
        EXPECT_TRUE(c.check(style)) << c.name << "=" << c.value;
    }
    VelStyle style;
    EXPECT_TRUE(style.IsClass("style"));
    ExpectDefaults(style);
}

// In the low byte, 1 means italic, 2 underline and 4 bold. The high byte is a signed number of
// steps taken away from the base height: 0x0106 gives -11 - 1 = -12 with bold and underline, and
// 0xFF00 counts as -1 step, giving -10.
TEST(VelFontPool, CodesSetWeightUnderlineItalicAndSize) {
    const LOGFONTW base = VelFontPool::Instance().BaseDescription();
    // A negative lfHeight asks GDI for a character height instead of a cell height, so a larger
    // font has a more negative number.
    EXPECT_EQ(base.lfHeight, -11);
    EXPECT_STREQ(base.lfFaceName, L"Tahoma");
    EXPECT_EQ(base.lfQuality, ANTIALIASED_QUALITY);
    struct Case {
        WORD code;
        LONG height, weight;
        BYTE underline, italic;
    } cases[] = {
        {0x0002, -11, 400, 1, 0}, {0x0004, -11, 700, 0, 0}, {0x0001, -11, 400, 0, 1},
        {0x0106, -12, 700, 1, 0}, {0xFF00, -10, 400, 0, 0}, {0x03F8, -14, 400, 0, 0}, // 0xF8 bits ignored
    };
    for (const auto& c : cases) {
        HFONT font = GetFont(c.code);
        ASSERT_NE(font, nullptr) << c.code;
        LOGFONTW d = Describe(font);
        EXPECT_EQ(d.lfHeight, c.height) << std::hex << c.code;
        EXPECT_EQ(d.lfWeight, c.weight) << std::hex << c.code;
        EXPECT_EQ(d.lfUnderline, c.underline) << std::hex << c.code;
        EXPECT_EQ(d.lfItalic, c.italic) << std::hex << c.code;
        // The same code must return the same handle, since other tests identify fonts by comparing
        // handles.
        EXPECT_EQ(GetFont(c.code), font) << std::hex << c.code;
    }
    // Code 0 is the base font itself, with the system GUI font's own weight.
    LOGFONTW zero = Describe(GetFont(0));
    EXPECT_EQ(zero.lfHeight, -11);
    EXPECT_EQ(zero.lfWeight, base.lfWeight);
    EXPECT_EQ(GetFont(0), GetFont(0));
    EXPECT_NE(GetFont(0), GetFont(2));
}

class StylePoolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loading as a data file gives access to the resources without running any of the
        // installer's code.
        HMODULE installer =
            ::LoadLibraryExW(testsupport::ShipBin(L"setup.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(installer, nullptr);
        VelResourceManager::Instance().SetResourceModule(installer);
    }
    void UseFolderDocument(const std::string& text) {
        std::wstring folder = testsupport::MakeScratchDir(L"stylepool");
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + L"101.xml", text));
        // The folder name ends in a separator, as the plain concatenation with the file name above
        // shows; it is cut off before the path is set.
        SetResourcePath(folder.substr(0, folder.size() - 1));
    }
};

TEST_F(StylePoolTest, ShippedDocumentClasses) {
    SetResourcePath(L"");
    ASSERT_TRUE(LoadStyleDocuments());
    const VelStyle& link = GetStyle("linktext");
    EXPECT_EQ(link.m_hFont, GetFont(2));
    EXPECT_EQ(link.m_hHoverFont, GetFont(2));
    EXPECT_EQ(link.m_crText, RGB(0x1C, 0x56, 0xDB));
    EXPECT_EQ(link.m_nCursor, 32649);
    EXPECT_EQ(GetStyle("panel_red").m_strSkin, "panel_red1");
    EXPECT_EQ(GetStyle("panel_red").m_nXMargin, 2);
    EXPECT_EQ(GetStyle("panel_red").m_nYMargin, 2);
    EXPECT_EQ(GetStyle("normalbtn").m_uTextMode, 0x25u);
    EXPECT_EQ(GetStyle("normal_path").m_uTextMode, 0x4000u);
    EXPECT_EQ(GetStyle("msgboxhead").m_crBg, RGB(0xFB, 0xFC, 0xFD));
    EXPECT_EQ(GetStyle("title").m_hFont, GetFont(4));
    EXPECT_EQ(GetStyle("cmn_text_title").m_crText, RGB(255, 255, 255));
    EXPECT_EQ(GetStyle("bighead_red").m_strName, "bighead_red");
    // Unknown and empty names give the one default style.
    EXPECT_EQ(&GetStyle("nosuchclass"), &GetStyle(""));
    ExpectDefaults(GetStyle("nosuchclass"));
}

// The first definition of a name wins as a whole, so the second "title" cannot turn the text
// green. Within one element, attributes apply from left to right: margin='2' sets both margins,
// then x-margin='5' replaces the horizontal one, leaving 5 and 2. In the reverse order, both would
// end as 2.
TEST_F(StylePoolTest, FolderDefinitionFirstAttributesInDocumentOrder) {
    UseFolderDocument("<style>\n"
                      "  <class name='title' crtext='FF0000' margin='2' x-margin='5'/>\n"
                      "  <class name='title' crtext='00FF00'/>\n"
                      "  <other name='ignored'/>\n"
                      "  <class skin='nameless'/>\n"
                      "  <class name='mine' cursor='wait'/>\n"
                      "</style>\n");
    ASSERT_TRUE(LoadStyleDocuments());
    const VelStyle& title = GetStyle("title");
    EXPECT_EQ(title.m_crText, RGB(255, 0, 0));
    EXPECT_EQ(title.m_hFont, nullptr); // the built-in definition is ignored entirely
    EXPECT_EQ(title.m_nXMargin, 5);
    EXPECT_EQ(title.m_nYMargin, 2);
    // A rejected attribute does not reject its class: "mine" is still stored, with the default
    // cursor.
    EXPECT_EQ(GetStyle("mine").m_nCursor, 32512);
    EXPECT_NE(&GetStyle("mine"), &GetStyle(""));
    EXPECT_EQ(&GetStyle("ignored"), &GetStyle(""));
    EXPECT_EQ(GetStyle("linktext").m_crText, RGB(0x1C, 0x56, 0xDB)); // still from the built-in text
}

TEST_F(StylePoolTest, WithoutAnyDocumentOnlyTheDefaultStyleRemains) {
    UseFolderDocument("<style><class name='title'/>");                             // does not parse
    VelResourceManager::Instance().SetResourceModule(::GetModuleHandleW(nullptr)); // no built-in documents
    // A failed load still leaves GetStyle usable, and "title" resolves to the default style
    // although earlier tests loaded a class of that name.
    EXPECT_FALSE(LoadStyleDocuments());
    ExpectDefaults(GetStyle("title"));
    EXPECT_EQ(&GetStyle("title"), &GetStyle(""));
    // The resource module is process-wide, so a later test in this suite would otherwise look for
    // its documents in the test program.
    SetUpTestSuite();
}

} // namespace
