// setup.xml and oem.ini as the engine reads them.
#include "engine/setup_config.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "engine/ninsall.h"
#include "tests/support/test_env.h"
#include "tests/support/nested_text.h"

using namespace testsupport;

namespace {

// Writes small setup.xml and oem.ini files into scratch folders and checks what the engine's
// readers make of them. Most tests build text with Config and pass it to Parse, which stores it as
// a file, runs ParseConfig on it and leaves the filled engine and the return value in a Parsed.
// The depth test calls ParseConfig itself, and SelectElement is tried on a document parsed in
// memory. oem.ini is looked up in the current directory, so that test moves the whole process into
// each scratch folder and moves it back at the end.
const char kBom[] = "\xEF\xBB\xBF";
const std::string kInfo = "<info iid=\"i1\" tid1=\"t1\" tid2=\"t2\" productid=\"p1\" versiontypes=\"v1\"/>";

// The fragment goes in as it stands, without escaping, so a case can pass broken markup on
// purpose. The byte order mark comes before the XML declaration.
std::string Config(const std::string& office) {
    return std::string(kBom) + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><office>" + office +
           "</office></config>\n";
}

// Each case needs a new one, so that no item or string of an earlier file is still in the engine.
struct Parsed {
    NInsall engine;
    BOOL result = 0;
};

// ASSERT_TRUE leaves only this function: after a failed write the caller goes on with result still
// 0.
void Parse(Parsed& p, const std::string& text) {
    std::wstring path = MakeScratchDir(L"cfg") + L"setup.xml";
    ASSERT_TRUE(WriteFileBytes(path, text));
    p.result = ParseConfig(p.engine, path);
}

// The fields stand in the order of the brace lists below: {L"b", L"", 12, 0} is path, param, wait
// 12 and show 0.
struct Item {
    std::wstring path, param;
    int wait, show;
};

} // namespace

// The first item must be spelled "item" exactly, while elements after it count under other names
// too: other, item, step, Item gives three items, starting at a.exe. Numbers are read from their
// leading digits, so "12ms" gives 12. A wait of "abc" falls back to -1 and a show of "x" to 0.
TEST(SetupConfig, ItemsAndTheirDefaults) {
    struct Case {
        const char* name;
        std::string text;
        BOOL result;
        // Compared even when the result is 0: without an info element the parse fails, yet a.exe
        // is already in the list.
        std::vector<Item> items;
    } cases[] = {
        {"five items in order",
         Config(kInfo + "<install><item path=\"Tovra\\config.exe\" param=\"-setup \" wait=\"-1\" show=\"0\"/>"
                        "<item path=\"Tovra\\res\\a.exe\" param=\"/t:QUJD\" wait=\"0\" show=\"1\"/>"
                        "<item path=\"Sendinfo\" wait=\"5\" show=\"1\"/></install>"),
         1,
         {{L"Tovra\\config.exe", L"-setup ", -1, 0},
          {L"Tovra\\res\\a.exe", L"/t:QUJD", 0, 1},
          {L"Sendinfo", L"", 5, 1}}},
        {"Item with a capital I is not an item",
         Config(kInfo + "<install><Item path=\"a.exe\"/></install>"),
         0,
         {}},
        {"siblings after the first item count whatever their name",
         Config(kInfo +
                "<install><other path=\"x\"/><item path=\"a.exe\"/><!-- note -->text<step path=\"b.exe\" "
                "wait=\"3\"/><Item path=\"c.exe\"/></install>"),
         1,
         {{L"a.exe", L"", -1, 0}, {L"b.exe", L"", 3, 0}, {L"c.exe", L"", -1, 0}}},
        {"wait abc waits without limit, missing show is hidden",
         Config(kInfo + "<install><item path=\"a.exe\" wait=\"abc\"/><item path=\"b\" wait=\"12ms\" "
                        "show=\"x\"/></install>"),
         1,
         {{L"a.exe", L"", -1, 0}, {L"b", L"", 12, 0}}},
        {"UTF-8 path",
         Config(kInfo + "<install><item path=\"Tovra\\\xE5\xAE\x89\xE8\xA3\x85.exe\"/></install>"),
         1,
         {{L"Tovra\\\x5B89\x88C5.exe", L"", -1, 0}}},
        {"no install element", Config(kInfo), 0, {}},
        {"no info element", Config("<install><item path=\"a.exe\"/></install>"), 0, {{L"a.exe", L"", -1, 0}}},
        {"root not named config",
         std::string(kBom) + "<setup><office>" + kInfo +
             "<install><item path=\"a\"/></install></office></setup>",
         0,
         {}},
        {"not well-formed", Config(kInfo + "<install><item path=\"a.exe\"></install>"), 0, {}},
        {"empty file", "", 0, {}},
    };
    for (const auto& c : cases) {
        Parsed p;
        Parse(p, c.text);
        EXPECT_EQ(p.result, c.result) << c.name;
        // Has to stop the test on a mismatch, since the iterator below advances once per expected
        // item and would run past the end of a shorter list.
        ASSERT_EQ(p.engine.m_lstItems.size(), c.items.size()) << c.name;
        auto it = p.engine.m_lstItems.begin();
        for (const auto& e : c.items) {
            EXPECT_EQ(it->path, e.path) << c.name;
            EXPECT_EQ(it->param, e.param) << c.name;
            EXPECT_EQ(it->wait, e.wait) << c.name;
            EXPECT_EQ(it->show, e.show) << c.name;
            ++it;
        }
    }
}

TEST(SetupConfig, InfoStringsAndSilent) {
    struct Case {
        const char* name;
        std::string info;
        int silent;
        std::wstring iid, productid;
    } cases[] = {
        {"all strings, no silent", kInfo, 0, L"i1", L"p1"},
        {"silent 1", "<info iid=\"a\" silent=\"1\"/>", 1, L"a", L""},
        {"silent not a number", "<info silent=\"yes\" productid=\"q\"/>", 0, L"", L"q"},
    };
    for (const auto& c : cases) {
        Parsed p;
        // A value set beforehand shows that an absent productid clears the field: the "silent 1"
        // case expects an empty string, not "stale".
        p.engine.m_strProductId = L"stale";
        Parse(p, Config(c.info + "<install><item path=\"a\"/></install>"));
        EXPECT_EQ(p.result, 1) << c.name;
        EXPECT_EQ(p.engine.m_bConfigSilent, c.silent) << c.name;
        EXPECT_EQ(p.engine.m_strIid, c.iid) << c.name;
        EXPECT_EQ(p.engine.m_strProductId, c.productid) << c.name;
    }
    // The two other info strings of the table lack these attributes, so tid1, tid2 and
    // versiontypes are checked once with kInfo.
    Parsed p;
    Parse(p, Config(kInfo + "<install><item path=\"a\"/></install>"));
    EXPECT_EQ(p.engine.m_strTid1, L"t1");
    EXPECT_EQ(p.engine.m_strTid2, L"t2");
    EXPECT_EQ(p.engine.m_strVersionTypes, L"v1");
}

TEST(SetupConfig, TwoMiBIsTheLimit) {
    const std::string head = Config(kInfo + "<install><item path=\"a\"/></install>");
    for (size_t size : {size_t(0x200000), size_t(0x200001)}) {
        // Padding inside a comment keeps the document well-formed at any size.
        std::string text = head + "<!--";
        // text already holds the head and the four characters that open the comment, and 3 is the
        // length of its end mark. With a head of 200 bytes the filler is 2097152 - 204 - 3 =
        // 2096945 characters.
        text += std::string(size - text.size() - 3, 'x') + "-->";
        ASSERT_EQ(text.size(), size);
        Parsed p;
        Parse(p, text);
        // Exactly 2097152 bytes are still read; one byte more is refused although the XML is
        // well-formed.
        EXPECT_EQ(p.result, size == 0x200000 ? 1 : 0) << size;
        std::string read;
        EXPECT_EQ(ReadWholeFile(MakeScratchDir(L"none") + L"missing.xml", &read), 0);
    }
}

// A document deep enough to exhaust the XML parser's stack is refused without parsing it.
TEST(SetupConfig, RefusesADocumentTooDeepToParse) {
    // At 7 bytes a level this is about 1.4 million bytes, below the 2097152 allowed, so the
    // refusal comes from the depth and not from the size.
    const std::string deep = Nested("<a>", "</a>", 200000);
    std::wstring dir = MakeScratchDir(L"xml_nesting");
    std::string setup = "<config><office><info iid=\"x\"/><install><item path=\"Tovra\\config.exe\"/>" +
                        deep + "</install></office></config>";
    ASSERT_TRUE(WriteFileBytes(dir + L"deep.xml", setup));
    NInsall engine;
    EXPECT_EQ(ParseConfig(engine, dir + L"deep.xml"), 0);
    // The same document within the limit is read.
    std::string shallow = "<config><office><info iid=\"x\"/><install><item path=\"Tovra\\config.exe\"/>" +
                          Nested("<a>", "</a>", 100) + "</install></office></config>";
    ASSERT_TRUE(WriteFileBytes(dir + L"shallow.xml", shallow));
    // A second engine, so that nothing from the refused document can count towards this result.
    NInsall engine2;
    EXPECT_EQ(ParseConfig(engine2, dir + L"shallow.xml"), 1);
}

TEST(SetupConfig, SelectElementWalksFirstChildren) {
    TiXmlDocument doc;
    doc.Parse("<config><office><info a=\"1\"/><info a=\"2\"/></office><office><x/></office></config>");
    ASSERT_FALSE(doc.Error());
    // Each part of the path picks the first child of that name, so the info with a="1" is found
    // and its sibling is not.
    const TiXmlElement* info = SelectElement(doc, "config\\office\\info");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->Attribute("a"), "1");
    // A slash separates parts just as a backslash does, and the very same element comes back.
    EXPECT_EQ(SelectElement(doc, "config/office/info"), info);
    EXPECT_EQ(SelectElement(doc, "config\\office\\x"), nullptr); // only the first office is searched
    EXPECT_EQ(SelectElement(doc, "setup\\office"), nullptr);
    EXPECT_EQ(SelectElement(doc, "config\\\\office"), doc.RootElement()); // an empty part ends the path
}

TEST(SetupConfig, OemIniPipeNumber) {
    // The current directory belongs to the whole process, so later tests would see the last
    // scratch folder if it were not put back.
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    struct Case {
        const char* name;
        const char* ini; // null: no oem.ini
        bool exists;
        std::wstring pipe;
    } cases[] = {
        {"no oem.ini", nullptr, false, L""},
        {"no PipeNumber key", "[setup]\r\nSilent=0\r\n", true, L"11.1"},
        {"PipeNumber given", "[setup]\r\nPipeNumber=7.25\r\n", true, L"7.25"},
        {"key in another section", "[other]\r\nPipeNumber=3\r\n", true, L"11.1"},
    };
    for (const auto& c : cases) {
        const std::wstring dir = MakeScratchDir(L"oem");
        if (c.ini) {
            ASSERT_TRUE(WriteFileBytes(dir + L"oem.ini", c.ini));
        }
        ASSERT_TRUE(::SetCurrentDirectoryW(dir.c_str()));
        std::wstring pipe;
        // The return value tells whether oem.ini exists, not whether the key does: a file without
        // PipeNumber in [setup] gives true and 11.1, no file gives false and an empty string.
        EXPECT_EQ(ReadOemPipeNumber(&pipe), c.exists) << c.name;
        EXPECT_EQ(pipe, c.pipe) << c.name;
    }
    ::SetCurrentDirectoryW(saved);
}
