// The nesting measure taken before a document goes to the XML parser, and the loaders that refuse
// a document nested too deeply for the parser's recursion instead of crashing on it.
#include "platform/xml_nesting.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ninsall.h"
#include "engine/setup_config.h"
#include "skinui/layout/vel_layout.h"
#include "tests/support/test_env.h"

namespace {

std::string Nested(const std::string& open, const std::string& close, size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += open;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

bool Within(const std::string& text, int limit) {
    return XmlNestingWithin(text.c_str(), text.size(), limit);
}

TEST(XmlNesting, MeasuresWhatTheParserCouldReach) {
    struct Case {
        const char* name;
        std::string text;
        int limit;
        bool within;
    } cases[] = {
        {"three levels", "<a><b><c/></b></a>", 3, true},
        {"three levels, limit 2", "<a><b><c></c></b></a>", 2, false},
        {"empty elements do not nest", "<a>" + std::string(1000, ' ') + Nested("<b/>", "", 500) + "</a>", 1,
         true},
        {"siblings do not nest", "<r>" + Nested("<x></x>", "", 1000) + "</r>", 2, true},
        {"declaration and comments", "<?xml version=\"1.0\"?><!-- c --><a><b/></a>", 1, true},
        {"quoted \"/>\" does not close the tag", Nested("<a b=\"/>\">", "</a>", 10), 9, false},
        {"quoted closing tags do not count", "<a>" + Nested("<a x='</a></a>'>", "", 5), 5, false},
        {"closing tags in a comment do not count",
         Nested("<a>", "", 3) + "<!--" + Nested("</a>", "", 3) + "-->" + Nested("<a>", "", 3), 5, false},
        {"markup in a comment counts as levels", "<!--" + Nested("<a>", "", 10) + "-->", 9, false},
        {"open to the end", Nested("<a>", "", 300), kMaxXmlNesting, false},
        {"balanced at the limit", Nested("<a>", "</a>", kMaxXmlNesting), kMaxXmlNesting, true},
        {"one deeper than the limit", Nested("<a>", "</a>", kMaxXmlNesting + 1), kMaxXmlNesting, false},
        {"non-ASCII names", Nested("<\xE4\xB8\xAD>", "</\xE4\xB8\xAD>", 20), 19, false},
        {"no markup", "plain text < 5 and > 2", 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Within(c.text, c.limit), c.within) << c.name;
}

// Documents deep enough to exhaust the parser's stack are refused without parsing them.
TEST(XmlNesting, LoadersRefuseDocumentsTooDeepToParse) {
    const std::string deep = Nested("<a>", "</a>", 200000);
    std::wstring dir = testsupport::MakeScratchDir(L"xml_nesting");
    std::string setup = "<config><office><info iid=\"x\"/><install><item path=\"Tovra\\config.exe\"/>" +
                        deep + "</install></office></config>";
    ASSERT_TRUE(testsupport::WriteFileBytes(dir + L"deep.xml", setup));
    NInsall engine;
    EXPECT_EQ(ParseConfig(engine, dir + L"deep.xml"), 0);
    // The same document within the limit is read.
    std::string shallow = "<config><office><info iid=\"x\"/><install><item path=\"Tovra\\config.exe\"/>" +
                          Nested("<a>", "</a>", 100) + "</install></office></config>";
    ASSERT_TRUE(testsupport::WriteFileBytes(dir + L"shallow.xml", shallow));
    NInsall engine2;
    EXPECT_EQ(ParseConfig(engine2, dir + L"shallow.xml"), 1);

    VelLayout layout;
    EXPECT_FALSE(layout.ParseLayout(
        ("<layer><body>" + Nested("<dlg>", "</dlg>", 100000) + "</body></layer>").c_str()));
    EXPECT_TRUE(
        layout.ParseLayout(("<layer><body>" + Nested("<dlg>", "</dlg>", 20) + "</body></layer>").c_str()));
}

} // namespace
