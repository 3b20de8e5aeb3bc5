// skinview --layout: a layout document written here is laid out, listed (tab pages with the current
// one, rich text links) and painted; the state options change what is painted and listed; broken
// documents and arguments give their own exit codes, for --window before any window opens.
#include <windows.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "skinui/layout/vel_element_factory.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

// Picture decodes PNG files with GDI+ in this process, and GDI+ has to be started before a bitmap
// is made. GoogleTest takes ownership of the environment and sets it up before the first test, so
// nothing here deletes the pointer. The variable exists so that the registration runs during
// static initialization.
const auto* g_gdiplus = ::testing::AddGlobalTestEnvironment(new skintest::GdiplusEnvironment);

// A header with one child, a body with nested children, and a footer: every root and depth.
const char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<layer title="Preview" width="200" height="100">
  <header height="20" crbg="0000C0"><dlg id="10" pos="5,5,15,15" crbg="FF0000"/></header>
  <body crbg="FFFFFF">
    <dlg id="11" pos="10,10,60,40" crbg="00C000"><dlg id="12" pos="5,5,-5,-5" crbg="C0C000"/></dlg>
    <dlg id="13" pos="100,10,150,40" crbg="C000C0"/>
  </body>
  <footer height="10" crbg="808080"/>
</layer>
)";

// The preset exit code stays when the output file or the process could not be created. No test
// expects that value, so a run that did not start fails its exit code check.
struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
};

// Runs skinview with its standard output in a file.
RunResult RunSkinview(const std::wstring& dir, const std::wstring& arguments) {
    RunResult result;
    // The same folder is the child's current directory below, so tests can pass bare names such as
    // layout.xml and out.png. CREATE_ALWAYS empties the file on each run, so output of an earlier
    // run is not read again.
    const std::wstring outFile = dir + L"stdout.txt";
    // The TRUE makes the file handle inheritable. Together with the TRUE for handle inheritance in
    // CreateProcessW it lets the child write to this handle; either one alone would leave the
    // output file empty.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    platform::FileHandle out(
        ::CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    if (!out) return result;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    // With this flag the child takes all three standard handles from the structure, so error
    // output and input must be filled in too and are passed on from the test's own.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out.get();
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    // A named, writable string rather than a temporary, because CreateProcessW may modify the
    // command line buffer it is given.
    std::wstring command = Quote(ShipBin(L"skinview.exe")) + L" " + arguments;
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si, &pi))
        return result;
    platform::KernelHandle process(pi.hProcess), thread(pi.hThread);
    // A run that hangs for three minutes is ended with 99, a code no test expects, so it shows up
    // as a failure and does not block the test program.
    if (::WaitForSingleObject(process.get(), 180000) == WAIT_TIMEOUT) ::TerminateProcess(process.get(), 99);
    ::GetExitCodeProcess(process.get(), &result.exitCode);
    // Closed before the file is read back. While this handle with write access is open, any open
    // that does not share writing would be refused.
    out.reset();
    result.out = ReadFileBytes(outFile);
    return result;
}

// Splits at line feeds and drops a carriage return before each, so "a\r\nb\r\n" gives "a" and "b".
// A final line break adds no empty line, an empty line in between is kept, and empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed ends at the end of the text; start then moves past the
        // size and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Owns one decoded bitmap. Loaded must be asserted before the other methods are called, since they
// use the pointer without a check.
struct Picture {
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    bool Loaded() const { return bitmap && bitmap->GetLastStatus() == Gdiplus::Ok; }
    int Width() const { return static_cast<int>(bitmap->GetWidth()); }
    int Height() const { return static_cast<int>(bitmap->GetHeight()); }
    // GDI+ keeps red in the higher byte and COLORREF keeps it in the lowest, so the channels are
    // repacked to compare with RGB values. Alpha is dropped.
    COLORREF At(int x, int y) const {
        Gdiplus::Color color;
        bitmap->GetPixel(x, y, &color);
        return RGB(color.GetR(), color.GetG(), color.GetB());
    }
};

// FromFile returns an object even for a missing or damaged file and reports the failure through
// its status, which Loaded reads. GDI+ keeps the file open as long as the bitmap lives, so each
// loop holds its Picture as a local: it is gone before the next round deletes and rewrites the
// same file.
Picture LoadPng(const std::wstring& path) {
    Picture picture;
    picture.bitmap.reset(Gdiplus::Bitmap::FromFile(path.c_str()));
    return picture;
}

class SkinviewLayout : public ::testing::Test {
protected:
    // The folder name ends with a backslash, so tests append file names directly. A failed
    // assertion here keeps the test body from running without its layout.
    void SetUp() override {
        dir = MakeScratchDir(L"skinview");
        ASSERT_TRUE(WriteFileBytes(dir + L"layout.xml", kLayout));
    }
    std::wstring dir;
};

TEST_F(SkinviewLayout, DumpListsEveryElementWithItsPlaceAndState) {
    // Two spaces of indentation mark each nesting level, and the rectangles are window
    // coordinates. The header takes 20 rows and the footer 10, which leaves the body 20 to 90.
    // Element 11 starts at 10 inside the body, so its top is 20 + 10 = 30. The negative values of
    // element 12 count back from its parent's right and bottom edges: 60 - 5 = 55 for both.
    const std::vector<std::string> plain = {
        "header id=0 rect=0,0,200,20 state=0x0",    "  dlg id=10 rect=5,5,15,15 state=0x0",
        "body id=0 rect=0,20,200,90 state=0x0",     "  dlg id=11 rect=10,30,60,60 state=0x0",
        "    dlg id=12 rect=15,35,55,55 state=0x0", "  dlg id=13 rect=100,30,150,60 state=0x0",
        "footer id=0 rect=0,90,200,100 state=0x0",
    };
    // The expected states show the bits: hover and pushed together give 0x3, check 0x4, hide 0x8
    // and disable 0x10. A hidden element stays in the list and keeps its rectangle. A larger
    // window widens the three roots and moves the footer down, while the children keep their
    // places.
    struct Case {
        const wchar_t* options;
        std::vector<std::string> lines;
    } cases[] = {
        {L"", plain},
        {L"--size 300x150",
         {"header id=0 rect=0,0,300,20 state=0x0", "  dlg id=10 rect=5,5,15,15 state=0x0",
          "body id=0 rect=0,20,300,140 state=0x0", "  dlg id=11 rect=10,30,60,60 state=0x0",
          "    dlg id=12 rect=15,35,55,55 state=0x0", "  dlg id=13 rect=100,30,150,60 state=0x0",
          "footer id=0 rect=0,140,300,150 state=0x0"}},
        {L"--hide 13 --check 11 --hover 12 --pushed 12 --disable 10",
         {"header id=0 rect=0,0,200,20 state=0x0", "  dlg id=10 rect=5,5,15,15 state=0x10",
          "body id=0 rect=0,20,200,90 state=0x0", "  dlg id=11 rect=10,30,60,60 state=0x4",
          "    dlg id=12 rect=15,35,55,55 state=0x3", "  dlg id=13 rect=100,30,150,60 state=0x8",
          "footer id=0 rect=0,90,200,100 state=0x0"}},
        {L"--hide 13 --show 13", plain}, // in order, as the window would
        {L"--hover 10 --disable 10",     // disabling drops the hover look, as the window does
         {"header id=0 rect=0,0,200,20 state=0x0", "  dlg id=10 rect=5,5,15,15 state=0x10",
          "body id=0 rect=0,20,200,90 state=0x0", "  dlg id=11 rect=10,30,60,60 state=0x0",
          "    dlg id=12 rect=15,35,55,55 state=0x0", "  dlg id=13 rect=100,30,150,60 state=0x0",
          "footer id=0 rect=0,90,200,100 state=0x0"}},
    };
    for (const auto& c : cases) {
        // Every case is a process of its own, so the state options of one case cannot carry over
        // to the next.
        RunResult run = RunSkinview(dir, L"--layout layout.xml --dump " + std::wstring(c.options));
        EXPECT_EQ(run.exitCode, 0u) << c.options;
        EXPECT_EQ(Lines(run.out), c.lines) << c.options;
    }
}

TEST_F(SkinviewLayout, PngShowsTheTreeAndTheStateOptionsChangeIt) {
    // The same colours as the crbg values in kLayout, which are written red, green, blue: 0000C0
    // is the blue of the header.
    const COLORREF white = RGB(255, 255, 255), blue = RGB(0, 0, 0xC0), red = RGB(0xFF, 0, 0),
                   green = RGB(0, 0xC0, 0), yellow = RGB(0xC0, 0xC0, 0), magenta = RGB(0xC0, 0, 0xC0),
                   grey = RGB(0x80, 0x80, 0x80);
    struct Probe {
        int x, y;
        COLORREF color;
    };
    // The probes are chosen by overlap. The point 12,32 lies in element 11 but outside 12, while
    // 30,45 lies in both and shows the inner one. Hiding 12 therefore uncovers the green of 11
    // there, and hiding 11 takes its child away with it, so the white body shows. With --size the
    // roots cover the whole window, so the --bg colour appears at none of the probes.
    struct Case {
        const wchar_t* options;
        int width, height;
        std::vector<Probe> probes;
    } cases[] = {
        {L"",
         200,
         100,
         {{2, 2, blue},
          {7, 7, red},
          {12, 32, green},
          {30, 45, yellow},
          {120, 45, magenta},
          {5, 95, grey},
          {180, 50, white}}},
        {L"--hide 13 --hide 12", 200, 100, {{120, 45, white}, {30, 45, green}, {7, 7, red}}},
        {L"--hide 11", 200, 100, {{12, 32, white}, {30, 45, white}, {120, 45, magenta}}},
        {L"--size 300x150 --bg 102030", 300, 150, {{250, 145, grey}, {250, 100, white}, {299, 10, blue}}},
    };
    for (const auto& c : cases) {
        // Without this a picture left by the previous case could satisfy the checks when the
        // current run writes none.
        DeleteFileW((dir + L"out.png").c_str());
        RunResult run = RunSkinview(dir, L"--layout layout.xml --png out.png " + std::wstring(c.options));
        ASSERT_EQ(run.exitCode, 0u) << c.options;
        Picture picture = LoadPng(dir + L"out.png");
        ASSERT_TRUE(picture.Loaded()) << c.options;
        EXPECT_EQ(picture.Width(), c.width) << c.options;
        EXPECT_EQ(picture.Height(), c.height) << c.options;
        for (const auto& p : c.probes)
            EXPECT_EQ(picture.At(p.x, p.y), p.color) << c.options << " at " << p.x << "," << p.y;
    }
}

TEST_F(SkinviewLayout, SizeComesFromOptionThenLayerThenMinimum) {
    // An option wins over the layer's width and height, and these win over the minimum size. Width
    // and height count as a pair: with width 64 but no height, the 64 is ignored and the minimum
    // 48x24 is used. A zero in --size is refused with code 1, like a layout without any size.
    struct Case {
        const char* layer;
        const wchar_t* options;
        DWORD exitCode;
        int width, height;
    } cases[] = {
        {"width=\"64\" height=\"32\" min_width=\"10\" min_height=\"10\"", L"", 0, 64, 32},
        {"min_width=\"48\" min_height=\"24\"", L"", 0, 48, 24},
        {"width=\"64\" min_width=\"48\" min_height=\"24\"", L"", 0, 48, 24}, // both or nothing
        {"width=\"64\" height=\"32\"", L"--size 20x10", 0, 20, 10},
        {"", L"", 1, 0, 0}, // no size anywhere
        {"", L"--size 0x10", 1, 0, 0},
    };
    for (const auto& c : cases) {
        std::string text = std::string("<layer ") + c.layer + "><body crbg=\"00FF00\"/></layer>";
        ASSERT_TRUE(WriteFileBytes(dir + L"sized.xml", text));
        DeleteFileW((dir + L"sized.png").c_str());
        RunResult run = RunSkinview(dir, L"--layout sized.xml --png sized.png " + std::wstring(c.options));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.layer << " " << c.options;
        // A refused size must also leave no picture behind, and there is nothing to load for the
        // checks below.
        if (c.exitCode) {
            EXPECT_FALSE(FileExists(dir + L"sized.png"));
            continue;
        }
        Picture picture = LoadPng(dir + L"sized.png");
        ASSERT_TRUE(picture.Loaded());
        EXPECT_EQ(picture.Width(), c.width) << c.layer;
        EXPECT_EQ(picture.Height(), c.height) << c.layer;
        // The last pixel, for example 63,31 in a 64x32 picture, has the body colour, so the body
        // was laid out over the full size and not just the top left part.
        EXPECT_EQ(picture.At(c.width - 1, c.height - 1), RGB(0, 0xFF, 0)) << c.layer;
    }
}

TEST_F(SkinviewLayout, ErrorsHaveTheirOwnExitCodes) {
    // The body element is never closed, so this is not well-formed XML. The next document is
    // well-formed but has the wrong root element, and the one after that has no content at all.
    ASSERT_TRUE(WriteFileBytes(dir + L"broken.xml", "<layer width=\"10\" height=\"10\"><body></layer>"));
    ASSERT_TRUE(WriteFileBytes(dir + L"notlayer.xml", "<dlg width=\"10\" height=\"10\"><body/></dlg>"));
    ASSERT_TRUE(WriteFileBytes(dir + L"empty.xml", ""));
    ASSERT_TRUE(WriteFileBytes(dir + L"nosize.xml", "<layer><body/></layer>"));
    // The codes form groups: 1 for wrong arguments or a missing size, 3 for a picture that cannot
    // be written, 4 for a document that cannot be used, 5 for an option naming an unknown element.
    // The --hover 0 case gives 5 although the dump prints id=0 for the roots, so 0 does not
    // address them. The valid --check before it does not rescue the run.
    struct Case {
        const wchar_t* arguments;
        DWORD exitCode;
    } cases[] = {
        {L"--layout missing.xml --png out.png", 4},
        {L"--layout broken.xml --png out.png", 4},
        {L"--layout notlayer.xml --png out.png", 4},
        {L"--layout empty.xml --dump", 4},
        {L"--layout 4242 --dump", 4},                        // no such resource
        {L"--layout layout.xml --png out.png --hide 99", 5}, // no such element
        {L"--layout layout.xml --png out.png --check 12 --hover 0", 5},
        {L"--layout layout.xml", 1}, // nothing to produce
        {L"--layout layout.xml --png out.png --hide x1", 1},
        {L"--layout layout.xml --png out.png --hide", 1},
        {L"--layout layout.xml --png out.png --size 10", 1},
        {L"--skin x --png out.png --hide 3", 1}, // state options belong to --layout
        {L"--layout layout.xml --png Z:\\no\\such\\folder\\out.png", 3},
        // The live window: refused before any window opens.
        {L"--window missing.xml", 4},
        {L"--window nosize.xml", 1}, // its size comes from the layer only
        {L"--window layout.xml --png out.png", 1},
    };
    for (const auto& c : cases) {
        DeleteFileW((dir + L"out.png").c_str());
        RunResult run = RunSkinview(dir, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        // A failing run must not leave a picture, including those where the layout itself was fine
        // and a later option was refused.
        EXPECT_FALSE(FileExists(dir + L"out.png")) << c.arguments;
    }
}

// Asked for, the usage goes to standard output with success; with wrong arguments it goes to the
// error output (checked above by the exit code) and standard output stays empty.
TEST_F(SkinviewLayout, HelpPrintsTheUsageOnStandardOutput) {
    RunResult help = RunSkinview(dir, L"--help");
    EXPECT_EQ(help.exitCode, 0u);
    const std::vector<std::string> lines = Lines(help.out);
    ASSERT_FALSE(lines.empty());
    // Searching backwards from position 0 can match at the very start only, so this checks the
    // beginning of the line and not just that the words occur.
    EXPECT_EQ(lines.front().rfind("usage: skinview --skin NAME", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("skinview --window FILE.xml|ID [--res FOLDER]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("6 no window"), std::string::npos) << help.out;

    // Help has to be asked for alone; combined with another option it counts as wrong arguments.
    RunResult wrong = RunSkinview(dir, L"--help --list");
    EXPECT_EQ(wrong.exitCode, 1u);
    EXPECT_EQ(wrong.out, "");
}

TEST_F(SkinviewLayout, NumberedLayoutComesFromTheResourceFolder) {
    // The number 777 given to --layout is looked up as 777.xml in the --res folder. With no header
    // or footer the body fills the 30x20 window from 0,0, so the child's rectangle equals its pos.
    ASSERT_TRUE(WriteFileBytes(dir + L"777.xml", "<layer width=\"30\" height=\"20\"><body><dlg id=\"5\" "
                                                 "pos=\"1,2,3,4\"/></body></layer>"));
    // Without the trailing backslash, which would escape the closing quote.
    const std::wstring folder = dir.substr(0, dir.size() - 1);
    RunResult run = RunSkinview(dir, L"--layout 777 --res " + Quote(folder) + L" --dump");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"body id=0 rect=0,0,30,20 state=0x0",
                                                        "  dlg id=5 rect=1,2,3,4 state=0x0"}));
}

TEST_F(SkinviewLayout, RealWindowsAreOutlinedAndCheckChangesACheckBox) {
    // Asserted first, so that a control missing from the factory is reported as such and not as a
    // puzzling difference in pixels or dump lines further down.
    ASSERT_TRUE(ElementFactory("realwnd") && ElementFactory("check")) << "controls missing from the factory";
    // The hidden dlg 51 spans the whole body, because -0 means the parent's right or bottom edge
    // itself. Its child 52 therefore lands at 70,10 in the window when shown. The check box gives
    // no right or bottom, so its size has to be read from the dump.
    ASSERT_TRUE(WriteFileBytes(
        dir + L"controls.xml",
        "<layer width=\"120\" height=\"60\"><body crbg=\"FFFFFF\">"
        "<realwnd id=\"50\" pos=\"20,10,60,30\"/>"
        "<dlg id=\"51\" pos=\"0,0,-0,-0\" show=\"0\"><realwnd id=\"52\" pos=\"70,10,110,30\"/></dlg>"
        "<check id=\"53\" pos=\"5,40\">Box</check>"
        "</body></layer>"));
    const COLORREF magenta = RGB(0xFF, 0, 0xFF), white = RGB(255, 255, 255);
    // Gets one entry per run that reaches the end of the loop body: index 0 is the unchecked box
    // and index 1 the checked one. The --show run leaves the round earlier and adds none, so the
    // order of the options matters for the comparison after the loop.
    std::vector<std::vector<COLORREF>> checkPixels;
    RECT check = {};
    for (const wchar_t* options : {L"", L"--check 53", L"--show 51"}) {
        DeleteFileW((dir + L"controls.png").c_str());
        RunResult run =
            RunSkinview(dir, L"--layout controls.xml --png controls.png --dump " + std::wstring(options));
        ASSERT_EQ(run.exitCode, 0u) << options;
        for (const auto& line : Lines(run.out))
            if (line.find("check id=53 ") != std::string::npos)
                std::sscanf(line.c_str(), " check id=53 rect=%ld,%ld,%ld,%ld", &check.left, &check.top,
                            &check.right, &check.bottom);
        // The rectangle starts out empty, so this fails when the first dump holds no line for the
        // check box and the pixel loop would otherwise compare nothing.
        ASSERT_GT(check.right, check.left) << run.out;
        Picture picture = LoadPng(dir + L"controls.png");
        ASSERT_TRUE(picture.Loaded());
        // A one-pixel outline where the real window would be; nothing for the one under a hidden dlg
        // until --show shows the dlg.
        const bool shown = std::wstring(options) == L"--show 51";
        // Right and bottom are exclusive: for the rectangle 20,10,60,30 the outline's opposite
        // corners are 20,10 and 59,29. The centre at 40,20 keeps the body's white, so the window
        // is outlined and not filled.
        EXPECT_EQ(picture.At(20, 10), magenta);
        EXPECT_EQ(picture.At(59, 29), magenta);
        EXPECT_EQ(picture.At(40, 20), white);
        EXPECT_EQ(picture.At(70, 10), shown ? magenta : white) << options;
        EXPECT_EQ(picture.At(109, 29), shown ? magenta : white) << options;
        if (shown) continue;
        std::vector<COLORREF> pixels;
        for (int y = check.top; y < check.bottom; ++y)
            for (int x = check.left; x < check.right; ++x)
                pixels.push_back(picture.At(x, y));
        checkPixels.push_back(pixels);
    }
    EXPECT_NE(checkPixels[0], checkPixels[1]) << "the checked box looks different";
}

TEST_F(SkinviewLayout, DumpShowsTabPagesTheCurrentOneAndRichTextLinks) {
    // The cursel value counts from zero over all tabs, hidden ones included, so 2 selects tab 53.
    // The title has a letter outside ASCII, given as UTF-8 bytes, and the dump must print the same
    // bytes.
    ASSERT_TRUE(WriteFileBytes(
        dir + L"tabs.xml",
        "<layer width=\"300\" height=\"200\"><body crbg=\"FFFFFF\">"
        "<tabctrl id=\"50\" pos=\"10,10,290,190\" tabwidth=\"60\" tabheight=\"20\" cursel=\"2\">"
        "<tab id=\"51\" title=\"One\"/><tab id=\"52\" title=\"Two\" hide=\"1\"/>"
        "<tab id=\"53\" title=\"Dr\xc3\xa9i\"><richtext id=\"54\" pos=\"0,0,-0,-0\">Go<a id=\"7\">there</a>"
        "</richtext></tab></tabctrl></body></layer>"));
    RunResult run = RunSkinview(dir, L"--layout tabs.xml --dump");
    EXPECT_EQ(run.exitCode, 0u);
    const std::vector<std::string> lines = Lines(run.out);
    // Guards the fixed range of six lines and the access to the seventh below.
    ASSERT_EQ(lines.size(), 7u) << run.out;
    const std::vector<std::string> fixed(lines.begin(), lines.begin() + 6);
    // The pages start at 10 + 20 = 30, under the strip of 20-pixel tabs, and those that are not
    // current carry the hidden state 0x8. The hidden tab 52 takes no room in the strip: it is
    // listed at 70 to 130, and tab 53 gets the same place right after the first tab.
    EXPECT_EQ(fixed,
              (std::vector<std::string>{
                  "body id=0 rect=0,0,300,200 state=0x0",
                  "  tabctrl id=50 rect=10,10,290,190 state=0x0 cursel=2",
                  "    tab id=51 rect=10,30,290,190 state=0x8 tab=10,10,70,30 hide=0 title=\"One\"",
                  "    tab id=52 rect=10,30,290,190 state=0x8 tab=70,10,130,30 hide=1 title=\"Two\"",
                  "    tab id=53 rect=10,30,290,190 state=0x0 tab=70,10,130,30 hide=0 title=\"Dr\xc3\xa9i\"",
                  "      richtext id=54 rect=10,30,290,190 state=0x0",
              }));
    // The link as the paint laid it out: after "Go" on the first line.
    RECT link = {};
    ASSERT_EQ(std::sscanf(lines[6].c_str(), "        a id=7 rect=%ld,%ld,%ld,%ld", &link.left, &link.top,
                          &link.right, &link.bottom),
              4)
        << lines[6];
    // The link's exact place depends on the font, so only its relations are checked: it starts to
    // the right of the text's left edge at 10, because "Go" comes before it, and it sits on the
    // top line at 30.
    EXPECT_GT(link.left, 10);
    EXPECT_EQ(link.top, 30);
    EXPECT_GT(link.right, link.left);
    EXPECT_GT(link.bottom, link.top);
}

TEST_F(SkinviewLayout, SampleWithRichTextAndTabsRenders) {
    const std::wstring sample = EnvDir("SOURCE_DIR") + L"tools\\skinview\\layouts\\richtext_tabs.xml";
    const std::wstring res = EnvDir("SHIP_BIN_DIR") + L"..\\sample\\packet0\\install_res";
    RunResult run =
        RunSkinview(dir, L"--layout " + Quote(sample) + L" --res " + Quote(res) + L" --png tabs.png --dump");
    EXPECT_EQ(run.exitCode, 0u);
    // Finds the text anywhere in a line, so the indentation need not be known. Two calls joined by
    // "and" may be satisfied by different lines.
    auto has = [&](const std::string& start) {
        for (const auto& line : Lines(run.out))
            if (line.find(start) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("tabctrl id=500 ") && has(" cursel=0")) << run.out;
    EXPECT_TRUE(has("tab id=510 ")) << run.out;
    EXPECT_TRUE(has("hide=1 title=\"Diagnostics\"")) << run.out;
    EXPECT_TRUE(has("tabctrl id=700 ")) << run.out;
    EXPECT_TRUE(has("a id=601 rect=") && has("a id=602 rect=")) << run.out;
    Picture picture = LoadPng(dir + L"tabs.png");
    ASSERT_TRUE(picture.Loaded());
    EXPECT_EQ(picture.Width(), 640);
    EXPECT_EQ(picture.Height(), 460);
}

TEST_F(SkinviewLayout, SampleWithEveryControlRenders) {
    // The samples are read from the source tree while the pictures come from beside the shipped
    // programs, so this test needs both folders named in its environment.
    const std::wstring sample = EnvDir("SOURCE_DIR") + L"tools\\skinview\\layouts\\all_controls.xml";
    ASSERT_TRUE(FileExists(sample)) << "the sample layout is missing";
    const std::wstring res = EnvDir("SHIP_BIN_DIR") + L"..\\sample\\packet0\\install_res";
    RunResult run =
        RunSkinview(dir, L"--layout " + Quote(sample) + L" --res " + Quote(res) + L" --png all.png --dump");
    EXPECT_EQ(run.exitCode, 0u);
    // The picture has the size of the laid-out roots.
    RECT body = {};
    // A root has no indentation, so comparing the first five characters picks the body itself. If
    // no such line is printed, the rectangle stays zero and the check after the loop fails.
    for (const auto& line : Lines(run.out)) {
        if (line.compare(0, 5, "body ") != 0) continue;
        ASSERT_EQ(std::sscanf(line.c_str(), "body id=%*u rect=%ld,%ld,%ld,%ld", &body.left, &body.top,
                              &body.right, &body.bottom),
                  4)
            << line;
    }
    EXPECT_GT(body.bottom, body.top);
    Picture picture = LoadPng(dir + L"all.png");
    ASSERT_TRUE(picture.Loaded());
    EXPECT_EQ(picture.Width(), body.right);
    // At least, not equal: a footer may lie below the body and make the picture taller. The width
    // is shared by all roots, so that one has to match exactly.
    EXPECT_GE(picture.Height(), body.bottom);
}

// --dpi N: every length of the layout scaled by N/96, each on its own and rounded to the nearest
// pixel with halves away from zero; the window is the layer's size scaled. Worked by hand from the
// 96 DPI rectangles of the first test: at 120, 5 -> 6.25 -> 6, 15 -> 18.75 -> 19, 10 -> 12.5 -> 13,
// 150 -> 187.5 -> 188; at 144, 5 -> 7.5 -> 8, 15 -> 22.5 -> 23; at 192 everything doubles.
TEST_F(SkinviewLayout, DpiScalesEveryLengthByTheOneRoundingRule) {
    // Because each length is rounded alone, edges follow from sums of rounded parts. At 120 DPI
    // the footer height 10 becomes 13, so the body ends at 125 - 13 = 112. Element 12 starts at 13
    // + 6 = 19 and ends at 75 - 6 = 69. Rounding its 96 DPI right edge directly, 55 to 68.75,
    // happens to give 69 as well, but its top would be 43.75, also 44, so only the sums are the
    // rule to follow.
    struct Case {
        const wchar_t* dpi;
        int width, height;
        std::vector<std::string> lines;
    } cases[] = {
        {L"96",
         200,
         100,
         {"header id=0 rect=0,0,200,20 state=0x0", "  dlg id=10 rect=5,5,15,15 state=0x0",
          "body id=0 rect=0,20,200,90 state=0x0", "  dlg id=11 rect=10,30,60,60 state=0x0",
          "    dlg id=12 rect=15,35,55,55 state=0x0", "  dlg id=13 rect=100,30,150,60 state=0x0",
          "footer id=0 rect=0,90,200,100 state=0x0"}},
        {L"120",
         250,
         125,
         {"header id=0 rect=0,0,250,25 state=0x0", "  dlg id=10 rect=6,6,19,19 state=0x0",
          "body id=0 rect=0,25,250,112 state=0x0", "  dlg id=11 rect=13,38,75,75 state=0x0",
          "    dlg id=12 rect=19,44,69,69 state=0x0", "  dlg id=13 rect=125,38,188,75 state=0x0",
          "footer id=0 rect=0,112,250,125 state=0x0"}},
        {L"144",
         300,
         150,
         {"header id=0 rect=0,0,300,30 state=0x0", "  dlg id=10 rect=8,8,23,23 state=0x0",
          "body id=0 rect=0,30,300,135 state=0x0", "  dlg id=11 rect=15,45,90,90 state=0x0",
          "    dlg id=12 rect=23,53,82,82 state=0x0", "  dlg id=13 rect=150,45,225,90 state=0x0",
          "footer id=0 rect=0,135,300,150 state=0x0"}},
        {L"192",
         400,
         200,
         {"header id=0 rect=0,0,400,40 state=0x0", "  dlg id=10 rect=10,10,30,30 state=0x0",
          "body id=0 rect=0,40,400,180 state=0x0", "  dlg id=11 rect=20,60,120,120 state=0x0",
          "    dlg id=12 rect=30,70,110,110 state=0x0", "  dlg id=13 rect=200,60,300,120 state=0x0",
          "footer id=0 rect=0,180,400,200 state=0x0"}},
    };
    for (const auto& c : cases) {
        DeleteFileW((dir + L"out.png").c_str());
        RunResult run =
            RunSkinview(dir, L"--layout layout.xml --dump --png out.png --dpi " + std::wstring(c.dpi));
        EXPECT_EQ(run.exitCode, 0u) << c.dpi;
        EXPECT_EQ(Lines(run.out), c.lines) << c.dpi;
        // The picture is the scaled window, painted where the dump says.
        Picture picture = LoadPng(dir + L"out.png");
        ASSERT_TRUE(picture.Loaded()) << c.dpi;
        EXPECT_EQ(picture.Width(), c.width) << c.dpi;
        EXPECT_EQ(picture.Height(), c.height) << c.dpi;
        RECT inner = {};
        // Index 4 is the line of element 12 in every case. Its first and last inner pixels must be
        // yellow and the pixel just past its bottom right corner must show its green parent, so
        // painting and dump agree to the pixel.
        ASSERT_EQ(std::sscanf(c.lines[4].c_str(), "    dlg id=12 rect=%ld,%ld,%ld,%ld", &inner.left,
                              &inner.top, &inner.right, &inner.bottom),
                  4);
        EXPECT_EQ(picture.At(inner.left, inner.top), RGB(0xC0, 0xC0, 0)) << c.dpi;
        EXPECT_EQ(picture.At(inner.right - 1, inner.bottom - 1), RGB(0xC0, 0xC0, 0)) << c.dpi;
        EXPECT_EQ(picture.At(inner.right, inner.bottom), RGB(0, 0xC0, 0)) << c.dpi;
    }
    // The scale is refused as a wrong argument when it is too small, too large, not a number or
    // negative.
    for (const wchar_t* bad : {L"47", L"481", L"x", L"-96"}) {
        RunResult run = RunSkinview(dir, L"--layout layout.xml --dump --dpi " + std::wstring(bad));
        EXPECT_EQ(run.exitCode, 1u) << bad;
    }
}

// One element of a dump. The head keeps its indentation, so comparing two heads compares nesting
// depth, class and id at once.
struct DumpLine {
    std::string head; // indentation, class and id
    RECT rect = {};
};

// For "  dlg id=10 rect=5,5,15,15 state=0x0" the head is "  dlg id=10" and the four numbers fill
// the rectangle. Lines without a rectangle are skipped, and so are tab pages, which carry a second
// rectangle after "tab=".
std::vector<DumpLine> ParseDump(const std::string& out) {
    std::vector<DumpLine> parsed;
    for (const auto& line : Lines(out)) {
        const size_t at = line.find(" rect=");
        if (at == std::string::npos || line.find("tab=") != std::string::npos) continue;
        DumpLine entry;
        entry.head = line.substr(0, at);
        if (std::sscanf(line.c_str() + at, " rect=%ld,%ld,%ld,%ld", &entry.rect.left, &entry.rect.top,
                        &entry.rect.right, &entry.rect.bottom) == 4)
            parsed.push_back(entry);
    }
    return parsed;
}

// The installer's own window (layout 103 with the sample pictures) at each scale, against its 96
// DPI dump: the same elements, the window the layer's size scaled, every element's place within
// 2 pixels of its 96 DPI place scaled (each nesting level rounds once), the size of every element
// that is not text within 2 pixels too; text only grows, by its font.
TEST_F(SkinviewLayout, InstallerWindowAtEachDpiIsItsNinetySixDpiLayoutScaled) {
    const std::wstring res = EnvDir("SHIP_BIN_DIR") + L"..\\sample\\packet0\\install_res";
    // The same elements are shown at every scale, so the dumps differ by the scale alone and can
    // be compared entry by entry.
    const std::wstring base = L"--layout 103 --res " + Quote(res) + L" --dump --show 502 --show 201 --dpi ";
    RunResult reference = RunSkinview(dir, base + L"96");
    ASSERT_EQ(reference.exitCode, 0u);
    const std::vector<DumpLine> at96 = ParseDump(reference.out);
    // The checks below run once per element, so a nearly empty dump would pass them without
    // proving anything.
    ASSERT_GT(at96.size(), 20u) << reference.out;
    for (int dpi : {120, 144, 192}) {
        RunResult run = RunSkinview(dir, base + std::to_wstring(dpi));
        ASSERT_EQ(run.exitCode, 0u) << dpi;
        const std::vector<DumpLine> scaled = ParseDump(run.out);
        ASSERT_EQ(scaled.size(), at96.size()) << dpi;
        // Rounds to the nearest pixel in whole numbers, with halves going up for values from zero:
        // 750 at 120 DPI is 90000 + 48 = 90048, and divided by 96 that is 938, from 937.5.
        auto rule = [dpi](long v) { return (v * dpi + 48) / 96; };
        EXPECT_EQ(scaled[0].head, "header id=0");
        EXPECT_EQ(scaled[0].rect.right, rule(750)) << dpi;
        // Elements are paired by their position in the dump. The equal sizes asserted above keep
        // the index valid, and the head comparison stops the test at the first element that is out
        // of step.
        for (size_t i = 0; i < scaled.size(); ++i) {
            const DumpLine& one = scaled[i];
            const RECT& was = at96[i].rect;
            ASSERT_EQ(one.head, at96[i].head) << dpi;
            if (one.head.compare(0, 5, "body ") == 0) {
                EXPECT_EQ(one.rect.bottom, rule(500)) << dpi;
            }
            if (was.right <= was.left) continue; // nothing to scale
            EXPECT_NEAR(one.rect.left, rule(was.left), 2) << one.head << " at " << dpi;
            EXPECT_NEAR(one.rect.top, rule(was.top), 2) << one.head << " at " << dpi;
            // The search is for a part of the head, so "text " also matches richtext elements, and
            // they are treated as text too.
            const bool text = one.head.find("text ") != std::string::npos ||
                              one.head.find("link ") != std::string::npos ||
                              one.head.find("check ") != std::string::npos;
            if (text) {
                // The size of text comes from the font, which does not scale in exact proportion,
                // so it just has to be larger than at 96 DPI. Its left and top edges were already
                // held to the 2-pixel limit above.
                EXPECT_GT(one.rect.bottom - one.rect.top, was.bottom - was.top) << one.head << " at " << dpi;
                EXPECT_GT(one.rect.right - one.rect.left, was.right - was.left) << one.head << " at " << dpi;
            } else {
                EXPECT_NEAR(one.rect.right, rule(was.right), 2) << one.head << " at " << dpi;
                EXPECT_NEAR(one.rect.bottom, rule(was.bottom), 2) << one.head << " at " << dpi;
            }
        }
    }
}

// The height of the ink of a black text on white, in pixel rows.
int InkRows(const Picture& picture) {
    // The value -1 means that no dark row has been found yet, and a picture without ink gives 0.
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (GetRValue(picture.At(x, y)) < 0x80) {
                // The first dark row fixes the top, and each later one moves the bottom. One dark
                // pixel settles a row, so the rest of it is not read. Rows without ink between two
                // dark ones count as part of the height.
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    // Both rows are included, so ink from row 7 to row 17 is 11 rows high.
    return top < 0 ? 0 : bottom - top + 1;
}

TEST_F(SkinviewLayout, TextGlyphsGrowWithTheDpi) {
    ASSERT_TRUE(WriteFileBytes(dir + L"text.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<layer width="120" height="40"><body crbg="FFFFFF">
  <text pos="5,5" crtext="000000">Hlyph</text>
</body></layer>
)"));
    int rows96 = 0;
    // The 96 has to come first, because the later rounds are measured against the height it
    // stores.
    for (int dpi : {96, 144, 192}) {
        DeleteFileW((dir + L"text.png").c_str());
        RunResult run = RunSkinview(dir, L"--layout text.xml --png text.png --dpi " + std::to_wstring(dpi));
        ASSERT_EQ(run.exitCode, 0u) << dpi;
        Picture picture = LoadPng(dir + L"text.png");
        ASSERT_TRUE(picture.Loaded()) << dpi;
        const int rows = InkRows(picture);
        if (dpi == 96) {
            rows96 = rows;
            EXPECT_GE(rows, 8); // an 11-pixel font with a capital and a descender
            continue;
        }
        // The font height is scaled; hinting moves the ink by a pixel or so.
        EXPECT_GE(rows * 96, rows96 * dpi - 2 * 96) << dpi;
        // Both sides are multiplied by 96 to stay in whole numbers. With 11 rows at 96 DPI, 144
        // DPI should give 16.5, and the margin of 2 rows accepts 15 to 18.
        EXPECT_LE(rows * 96, rows96 * dpi + 2 * 96) << dpi;
    }
}

// From 144 DPI on, the resource folder's "2x\<id>.png" is drawn in place of "<id>.png" when it is
// there; otherwise the 1x picture is stretched. The element has the 1x picture's size scaled
// either way. The 1x picture is red, the 2x one blue.
TEST_F(SkinviewLayout, DoubleSizePictureIsChosenFrom144Dpi) {
    const std::wstring res = dir + L"res\\";
    ASSERT_TRUE(::CreateDirectoryW(res.c_str(), nullptr));
    // The skin list gives picture 900 the name "dot", which the layout uses. The image element has
    // only a left and top position, so its size must come from the picture.
    ASSERT_TRUE(WriteFileBytes(res + L"100.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<skins><png name="dot" src="900"/></skins>
)"));
    // This colour is ARGB, with opaque alpha first and then red, unlike the COLORREF values used
    // for the comparison.
    ASSERT_TRUE(skintest::WritePngFile(res + L"900.png", 4, 4, [](int, int) { return 0xFFFF0000u; }));
    ASSERT_TRUE(WriteFileBytes(dir + L"dot.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<layer width="60" height="40"><body crbg="FFFFFF"><img id="5" skin="dot" pos="10,10"/></body></layer>
)"));
    const COLORREF red = RGB(0xFF, 0, 0), blue = RGB(0, 0, 0xFF);
    // The 4-pixel picture at 10,10 scales by both numbers: at 120 DPI 10 becomes 13 and 4 becomes
    // 5, giving 13 to 18; at 144 it is 15 and 6, giving 15 to 21. The 8-pixel file does not change
    // these sizes. The case without the 2x set must stay first, since the folder made by a later
    // case is not removed again.
    struct Case {
        bool doubleSet;
        int dpi;
        RECT rect;
        COLORREF centre;
    } cases[] = {
        {false, 192, {20, 20, 28, 28}, red}, // no 2x set: the 1x picture stretched
        {true, 96, {10, 10, 14, 14}, red},   {true, 120, {13, 13, 18, 18}, red},
        {true, 144, {15, 15, 21, 21}, blue}, {true, 192, {20, 20, 28, 28}, blue},
    };
    for (const auto& c : cases) {
        // From the second such case on the folder already exists and creating it fails, which is
        // why that result is ignored. If the folder were really missing, the asserted write of the
        // picture would fail.
        if (c.doubleSet) {
            ::CreateDirectoryW((res + L"2x").c_str(), nullptr);
            ASSERT_TRUE(
                skintest::WritePngFile(res + L"2x\\900.png", 8, 8, [](int, int) { return 0xFF0000FFu; }));
        }
        DeleteFileW((dir + L"dot.png").c_str());
        RunResult run = RunSkinview(dir, L"--layout dot.xml --res " + Quote(res.substr(0, res.size() - 1)) +
                                             L" --dump --png dot.png --dpi " + std::to_wstring(c.dpi));
        ASSERT_EQ(run.exitCode, 0u) << c.dpi;
        RECT rect = {};
        const size_t at = run.out.find("id=5 rect=");
        ASSERT_NE(at, std::string::npos) << run.out;
        ASSERT_EQ(std::sscanf(run.out.c_str() + at, "id=5 rect=%ld,%ld,%ld,%ld", &rect.left, &rect.top,
                              &rect.right, &rect.bottom),
                  4);
        EXPECT_TRUE(::EqualRect(&rect, &c.rect)) << c.dpi << ": " << run.out;
        Picture picture = LoadPng(dir + L"dot.png");
        ASSERT_TRUE(picture.Loaded()) << c.dpi;
        // Probed in the middle, away from the edges, where stretching may blend the picture with
        // the white behind it.
        EXPECT_EQ(picture.At((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), c.centre) << c.dpi;
    }
}

} // namespace
