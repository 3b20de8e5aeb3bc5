// Hostile documents: setup.xml through ParseConfig, oem.ini through both of its readers, and the
// skins, style and layout documents through their loaders, with the skins drawn and the layout
// placed, painted and hit-tested. The mutations know XML: deep nesting, huge and wrongly typed
// attribute values, missing, renamed or doubled roots, invalid UTF-8 and byte-order marks,
// entities, comments and sections left open, many siblings, plus plain byte damage.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/application.h"
#include "engine/ninsall.h"
#include "engine/setup_config.h"
#include "skinui/layout/vel_layout.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "tests/fuzz/fuzz_harness.h"
#include "tests/fuzz/mutators.h"
#include "tests/support/test_env.h"

using namespace fuzz;

namespace {

// None of these holds a double quote, so putting one in place of an attribute's value keeps the
// quotes paired, and the value reaches the code behind the XML parser. They include both ends of
// the 32-bit range and one step below it, position lists with too few and too many items, printf
// directives, and broken as well as valid UTF-8.
const char* const kValues[] = {"",
                               "abc",
                               "-1",
                               "0",
                               "0x10",
                               "99999999999999999999",
                               "-2147483648",
                               "-2147483649",
                               "2147483647",
                               "1.5",
                               "#FFF",
                               "FFFFFFFFF",
                               "zz",
                               "F",
                               "%str",
                               "%%str%%",
                               "%s%s%s%n",
                               "\xC3\x28",
                               "\xFF\xFE",
                               "\xF0\x9F\x98\x80",
                               "0,0,-0,-0,5,6",
                               "|-|-|",
                               ",,,",
                               "-,-",
                               "|",
                               "1,2,3",
                               "-0,-0",
                               "2147483647,2147483647,-2147483648,-2147483648",
                               "..\\..\\x",
                               "C:\\Windows",
                               "\\\\server\\share\\x.exe"};

// Unlike kValues these aim at the XML parser itself: character references to zero and beyond
// Unicode, constructs that are never closed, declared encodings that do not match the bytes, a
// surrogate encoded as UTF-8, and an attribute given twice.
const char* const kInserts[] = {"&#0;",
                                "&#xFFFFFFFF;",
                                "&#99999999999;",
                                "&unknown;",
                                "&",
                                "<!--",
                                "<![CDATA[",
                                "]]>",
                                "<!DOCTYPE x [<!ENTITY a 'b'>]>",
                                "<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
                                "<?xml version=\"1.0\" encoding=\"bogus\"?>",
                                "\xEF\xBB\xBF",
                                "\xFF\xFE",
                                "\xFE\xFF",
                                "\x80\x81\xFE",
                                "\xED\xA0\x80",
                                "<",
                                ">",
                                "</>",
                                "<a",
                                "=\"",
                                "\"",
                                "'",
                                "<a b=\"1\" b=\"2\"/>",
                                "<item/>",
                                "<item path=\"x\" wait=\"zz\"/>",
                                "<dlg>",
                                "</dlg>",
                                "<realwnd/>",
                                "<class/>"};

// Positions just after a '<' or '>' or a '"', where XML changes meaning.
size_t Boundary(Rng& rng, const std::string& s, const char* chars) {
    // Returns the index of the found character itself, so a caller that wants the place behind it
    // adds one. A start behind the last match finds nothing, hence the retries. After eight of
    // them any position will do, the end of the text included, so callers must check the index
    // before reading there.
    for (int tries = 0; tries < 8 && !s.empty(); ++tries) {
        size_t at = rng.Below(s.size());
        size_t found = s.find_first_of(chars, at);
        if (found != std::string::npos) return found;
    }
    return s.empty() ? 0 : rng.Below(s.size() + 1);
}

// Applies one to three mutations, each to the result of the one before. An earlier round may have
// emptied the text or removed the root, so each case has to cope with finding nothing; it then
// leaves the text alone and the round is spent. Cases 9 and 10 both fall to the default, which
// gives byte damage two chances in eleven.
void MutateXml(Rng& rng, std::string& s, const char* root) {
    int rounds = 1 + static_cast<int>(rng.Below(3));
    for (int r = 0; r < rounds; ++r) {
        switch (rng.Below(11)) {
        case 0: { // deep nesting, closed or not
            // Far past the limit now and then; near it most of the time, where the measure matters.
            static const size_t depths[] = {10, 100, 255, 256, 257, 400, 1000};
            static const size_t huge[] = {20000, 100000, 300000};
            size_t depth = rng.Percent(3) ? rng.Pick(huge) : rng.Pick(depths);
            const char* name = rng.Percent(50) ? "a" : (rng.Percent(50) ? "dlg" : root);
            std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
            std::string nest;
            // The deepest nest is 300000 levels, at least 7 bytes each, so the room is reserved
            // once instead of growing step by step.
            nest.reserve(depth * (open.size() + close.size()));
            for (size_t i = 0; i < depth; ++i)
                nest += open;
            // In the other 30 percent the elements stay open, so the parser meets the end of the
            // text, or a closing tag of another name, while still deep inside.
            if (rng.Percent(70))
                for (size_t i = 0; i < depth; ++i)
                    nest += close;
            size_t at = Boundary(rng, s, ">");
            // Boundary may return the size of the text, and inserting at one past that would
            // throw; min keeps the position valid.
            s.insert(std::min(s.size(), at + 1), nest);
            break;
        }
        case 1: { // a huge or wrongly typed attribute value
            // The quote found may be a closing one. In a="1" b="2" a search that starts at the
            // second quote replaces the text between the two values, so markup gets damaged as
            // well as values.
            size_t q = s.find('"', rng.Below(s.size() + 1));
            if (q == std::string::npos) break;
            size_t end = s.find('"', q + 1);
            if (end == std::string::npos) break;
            std::string value;
            if (rng.Percent(30)) {
                static const size_t sizes[] = {300, 5000, 70000};
                // One fill character is repeated over the whole value, so a run can be all digits,
                // all separators or all percent signs, up to a million characters long.
                value.assign(rng.Percent(5) ? 1000000 : rng.Pick(sizes), "9xF,-|%"[rng.Below(7)]);
            } else {
                value = rng.Pick(kValues);
            }
            s.replace(q + 1, end - q - 1, value);
            break;
        }
        case 2: { // the root: removed, renamed, doubled, or wrapped
            // Matches the start of a tag name. After a rename, removal or truncation in an earlier
            // round there may be no match, and the round does nothing.
            size_t open = s.find(std::string("<") + root);
            if (open == std::string::npos) break;
            switch (rng.Below(4)) {
            case 0:
                // Only the opening tag is renamed; the closing tag keeps the old name and no
                // longer matches it.
                s.replace(open + 1, std::strlen(root), "x");
                break;
            case 1:
                s = s.substr(0, open);
                break;
            case 2:
                // Appends everything from the root on, which leaves two top-level elements,
                // something XML forbids.
                s += s.substr(open);
                break;
            default:
                s.insert(open, "<wrap>");
                s += "</wrap>";
                break;
            }
            break;
        }
        case 3:   // invalid UTF-8 and marks
        case 4: { // entities, comments, sections, stray markup
            std::string insert = rng.Pick(kInserts);
            s.insert(rng.Percent(20) ? 0 : Boundary(rng, s, "<>\" "), insert);
            break;
        }
        case 5: { // many siblings: an element repeated
            size_t open = Boundary(rng, s, "<");
            size_t close = s.find('>', open);
            // Boundary can fall back to a random position, so the character is checked again
            // before the tag is copied.
            if (close == std::string::npos || open >= s.size() || s[open] != '<') break;
            std::string element = s.substr(open, close - open + 1);
            // Makes the copy self-closing, so that repeating an opening tag does not nest: an
            // "item" tag gets a slash before its closing bracket. The size test keeps an empty
            // pair of brackets as it is.
            if (element.size() > 2 && element[element.size() - 2] != '/')
                element.insert(element.size() - 1, "/");
            static const size_t counts[] = {2, 50, 300};
            std::string many;
            for (size_t i = 0, n = rng.Percent(5) ? 20000 : rng.Pick(counts); i < n; ++i)
                many += element;
            // The copies go right behind the original tag. If that tag opens an element, they
            // become its first children; if it was self-closing, they become its siblings.
            s.insert(close + 1, many);
            break;
        }
        case 6:
            Truncate(rng, s);
            break;
        case 7: { // an attribute added with a value of any type
            size_t open = Boundary(rng, s, "<");
            if (open >= s.size()) break;
            size_t space = s.find_first_of(" />", open);
            if (space == std::string::npos) break;
            static const char* const names[] = {"pos",   "crbg",     "crtext", "font",  "skin",     "class",
                                                "src",   "wait",     "show",   "path",  "silent",   "height",
                                                "width", "margin",   "id",     "mode",  "subwidth", "group",
                                                "check", "textmode", "size",   "style", "value",    "min",
                                                "max",   "href",     "float",  "name"};
            // Goes in before the first space, slash or bracket after the tag's start, which is
            // right behind the name of an opening tag. The element may already have an attribute
            // of that name, so duplicates arise too.
            s.insert(space, std::string(" ") + rng.Pick(names) + "=\"" + rng.Pick(kValues) + "\"");
            break;
        }
        case 8: { // a zero byte inside
            s.insert(rng.Below(s.size() + 1), 1, '\0');
            break;
        }
        default:
            MutateBytes(rng, s, 0, s.size(), 1 + static_cast<int>(rng.Below(6)));
            break;
        }
    }
}

// A document with no element of the root's name anywhere: no loader may accept it.
bool RootGone(const std::string& s, const char* root) {
    // Errs towards finding a root: a longer name with the same start, or a root inside a comment,
    // counts as present. The checks built on this are then skipped rather than raised wrongly.
    return s.find(std::string("<") + root) == std::string::npos;
}

// A small bitmap selected into a memory DC for the painting calls.
struct Canvas {
    Canvas() {
        HDC screen = ::GetDC(nullptr);
        dc = ::CreateCompatibleDC(screen);
        // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and a
        // bitmap compatible with it would have one bit per pixel.
        bitmap = ::CreateCompatibleBitmap(screen, 96, 96);
        ::ReleaseDC(nullptr, screen);
        old = ::SelectObject(dc, bitmap);
    }
    // The old bitmap has to go back first, because GDI does not delete a bitmap that is still
    // selected into a DC.
    ~Canvas() {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

std::string g_seeds[4]; // setup.xml, skins, style, layout

// The values index g_seeds and the roots table in RunDocumentCase, so all three must keep the same
// order.
enum Kind { SetupXml, Skins, Style, Layout };

// Mutates the seed of the given kind and feeds it to its loader. Refusing a document is fine in
// each kind; for setup.xml and the layout, accepting one without a root is reported. Skins and
// styles give no verdict here, so for them only crashes and what the Runner itself watches can
// fail a case.
void RunDocumentCase(Rng& rng, CaseResult& result, const std::wstring& box, Kind kind) {
    static const char* const roots[] = {"config", "skins", "style", "layer"};
    std::string text = g_seeds[kind];
    MutateXml(rng, text, roots[kind]);
    bool rootGone = RootGone(text, roots[kind]);
    switch (kind) {
    case SetupXml: {
        std::wstring path = box + L"setup.xml";
        testsupport::WriteFileBytes(path, text);
        // A fresh engine for each case, so that items read from an earlier document cannot make
        // the emptiness check below pass.
        NInsall engine;
        BOOL ok = ParseConfig(engine, path);
        if (ok && engine.m_lstItems.empty()) result.Unexpected("setup.xml accepted without items");
        if (ok && rootGone) result.Unexpected("setup.xml accepted without its root");
        break;
    }
    case Skins:
    case Style: {
        std::wstring res = box + L"res";
        ::CreateDirectoryW(res.c_str(), nullptr);
        testsupport::WriteFileBytes(res + (kind == Skins ? L"\\100.xml" : L"\\101.xml"), text);
        SetResourcePath(res);
        if (kind == Skins) {
            LoadSkinDocuments();
            // Every skin the document made is drawn, in every state, into a small bitmap.
            Canvas canvas;
            for (const auto& name : VelSkinPool::Instance().Names()) {
                CVelSkinBase* skin = GetSkin(name.c_str());
                if (!skin) continue;
                // A normal rectangle, an empty one, one with its edges swapped, and one that
                // starts left of and above the bitmap.
                RECT rects[] = {{0, 0, 64, 64}, {10, 10, 10, 10}, {50, 50, 0, 0}, {-5, -5, 70, 3}};
                skin->Draw(canvas.dc, rng.Pick(rects), static_cast<int>(rng.Below(16)));
                skin->GetSkinSize();
            }
        } else {
            LoadStyleDocuments();
            GetStyle("linktext");
            GetStyle("");
        }
        // The resource path outlives the case, so it must not go on pointing into this case's
        // folder.
        SetResourcePath(std::wstring());
        break;
    }
    case Layout: {
        VelLayout layout;
        // ParseLayout gets a bare pointer, so a zero byte put in by MutateXml ends the document
        // there. RootGone has searched the whole text; a root behind the zero counts as present
        // and only skips the check.
        bool ok = layout.ParseLayout(text.c_str());
        if (ok && rootGone) result.Unexpected("layout accepted without its root");
        static const RECT clients[] = {{0, 0, 750, 560}, {0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 30000, 20}};
        RECT client = rng.Pick(clients);
        // Runs even when ParseLayout refused the document: whatever tree a failed parse leaves
        // must still survive placing, painting and hit-testing.
        layout.RepositionItems(client);
        Canvas canvas;
        layout.PaintTree(canvas.dc, nullptr, client);
        // Points range over 800 by 600, so with most of the client sizes above many of them fall
        // outside the window.
        for (int i = 0; i < 4; ++i)
            layout.HitTest(POINT{static_cast<LONG>(rng.Below(800)), static_cast<LONG>(rng.Below(600))});
        layout.FindItem(rng.Below(300));
        break;
    }
    }
}

// oem.ini in the current directory, as both of its readers see it.
void RunOemCase(Rng& rng, CaseResult& result, const std::wstring& box) {
    std::string text = "[setup]\r\nSilent=1\r\nPipeNumber=7.25\r\n";
    switch (rng.Below(6)) {
    case 0:
        // Both lengths exceed MAX_PATH, which is 260: 300 only just, 70000 by far and also past
        // what 16 bits can count.
        text = "[setup]\r\nPipeNumber=" + std::string(rng.Percent(50) ? 300 : 70000, '7') + "\r\n";
        break;
    case 1:
        text = std::string("\xFF\xFE", 2) + "[\0s\0e\0t\0u\0p\0]\0\r\0\n\0S\0i\0l\0e\0n\0t\0=\0001\0";
        break;
    case 2:
        text = "Silent=1\r\n[setup\r\nPipeNumber\r\n=\r\n[]\r\n[setup]]\r\nSilent==1\r\n";
        break;
    case 3:
        text.insert(rng.Below(text.size() + 1), 1, '\0');
        break;
    default:
        break;
    }
    // Zero to four further damages on top, so some of the texts reach the readers exactly as built
    // above.
    MutateBytes(rng, text, 0, text.size(), static_cast<int>(rng.Below(5)));
    std::wstring ini = box + L"oem.ini";
    if (rng.Percent(5)) {
        ::CreateDirectoryW(ini.c_str(), nullptr); // a folder named oem.ini
    } else {
        testsupport::WriteFileBytes(ini, text);
    }
    // The current directory belongs to the whole process. It is put back before the checks, also
    // because Windows keeps a directory in use, and so not removable, while it is the current one.
    wchar_t old[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, old);
    ::SetCurrentDirectoryW(box.c_str());
    std::wstring pipe;
    bool there = ReadOemPipeNumber(&pipe);
    IsSilentByOemIni();
    ::SetCurrentDirectoryW(old);
    // A buffer of MAX_PATH characters holds at most 259 and the zero, so a length of 260 or more
    // cannot have come from a bounded read.
    if (there && pipe.size() >= MAX_PATH) result.Unexpected("pipe number longer than its buffer");
    if (there && pipe.find(L'\0') != std::wstring::npos) result.Unexpected("pipe number holds a zero");
}

class DocumentsFuzz : public ::testing::Test {
protected:
    // Reads the seeds once for all tests of the suite. An empty seed stops the setup, since
    // mutating an empty text would exercise next to nothing and still pass.
    static void SetUpTestSuite() {
        std::wstring src = testsupport::EnvDir("SOURCE_DIR");
        g_seeds[SetupXml] = testsupport::ReadFileBytes(src + L"sample\\packet0\\setup.xml");
        g_seeds[Skins] = testsupport::ReadFileBytes(src + L"res\\xml\\100.xml");
        g_seeds[Style] = testsupport::ReadFileBytes(src + L"res\\xml\\101.xml");
        g_seeds[Layout] = testsupport::ReadFileBytes(src + L"tools\\skinview\\layouts\\all_controls.xml");
        for (const auto& s : g_seeds)
            ASSERT_FALSE(s.empty());
    }
};

void RunTarget(const char* name, uint64_t bounded, Kind kind) {
    Runner runner(name, testsupport::MakeScratchDir(L"fuzz_doc"));
    Totals t =
        runner.Run(bounded, [&](Rng& rng, CaseResult& r) { RunDocumentCase(rng, r, runner.box(), kind); });
    EXPECT_EQ(t.unexpected, 0u);
    EXPECT_EQ(t.outside, 0u);
}

TEST_F(DocumentsFuzz, SetupXml) {
    RunTarget("setup-xml", 150, SetupXml);
}
TEST_F(DocumentsFuzz, SkinsDocument) {
    RunTarget("skins-document", 80, Skins);
}
TEST_F(DocumentsFuzz, StyleDocument) {
    RunTarget("style-document", 80, Style);
}
TEST_F(DocumentsFuzz, LayoutDocument) {
    RunTarget("layout-document", 100, Layout);
}

TEST_F(DocumentsFuzz, OemIni) {
    Runner runner("oem-ini", testsupport::MakeScratchDir(L"fuzz_oem"));
    // Has its own loop because RunOemCase builds its text itself and takes no Kind or seed.
    Totals t = runner.Run(100, [&](Rng& rng, CaseResult& r) { RunOemCase(rng, r, runner.box()); });
    EXPECT_EQ(t.unexpected, 0u);
    EXPECT_EQ(t.outside, 0u);
}

} // namespace
