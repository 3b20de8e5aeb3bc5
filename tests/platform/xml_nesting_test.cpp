// The nesting measure taken before a document goes to the XML parser. The loaders that refuse a
// document nested too deeply for the parser's recursion are tested beside them (setup_config_test,
// vel_layout_test).
#include "platform/xml_nesting.h"
#include "tests/support/nested_text.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::Nested;

namespace {

// Passes the length along with the pointer, so the measure gets the exact extent of the text.
bool Within(const std::string& text, int limit) {
    return XmlNestingWithin(text.c_str(), text.size(), limit);
}

// The measure may count too many levels but must not count too few, as it protects the parser's
// recursion. Opening tags inside a comment therefore count, while closing tags in comments or
// quoted values do not. With three open tags, a comment holding three closing ones and three more
// open tags, the depth is 6 and limit 5 is refused; had the comment's tags counted, it would have
// looked like 3.
TEST(XmlNesting, MeasuresWhatTheParserCouldReach) {
    struct Case {
        const char* name;
        std::string text;
        // The limit is inclusive: exactly kMaxXmlNesting levels pass and one more fails.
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

} // namespace
