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

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
};

// Runs skinview with its standard output in a file.
RunResult RunSkinview(const std::wstring& dir, const std::wstring& arguments) {
    RunResult result;
    const std::wstring outFile = dir + L"stdout.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    platform::FileHandle out(
        ::CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    if (!out) return result;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out.get();
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::wstring command = Quote(ShipBin(L"skinview.exe")) + L" " + arguments;
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si, &pi))
        return result;
    platform::KernelHandle process(pi.hProcess), thread(pi.hThread);
    if (::WaitForSingleObject(process.get(), 180000) == WAIT_TIMEOUT) ::TerminateProcess(process.get(), 99);
    ::GetExitCodeProcess(process.get(), &result.exitCode);
    out.reset();
    result.out = ReadFileBytes(outFile);
    return result;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

struct Picture {
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    bool Loaded() const { return bitmap && bitmap->GetLastStatus() == Gdiplus::Ok; }
    int Width() const { return static_cast<int>(bitmap->GetWidth()); }
    int Height() const { return static_cast<int>(bitmap->GetHeight()); }
    COLORREF At(int x, int y) const {
        Gdiplus::Color color;
        bitmap->GetPixel(x, y, &color);
        return RGB(color.GetR(), color.GetG(), color.GetB());
    }
};

Picture LoadPng(const std::wstring& path) {
    Picture picture;
    picture.bitmap.reset(Gdiplus::Bitmap::FromFile(path.c_str()));
    return picture;
}

class SkinviewLayout : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeScratchDir(L"skinview");
        ASSERT_TRUE(WriteFileBytes(dir + L"layout.xml", kLayout));
    }
    std::wstring dir;
};

TEST_F(SkinviewLayout, DumpListsEveryElementWithItsPlaceAndState) {
    const std::vector<std::string> plain = {
        "header id=0 rect=0,0,200,20 state=0x0",    "  dlg id=10 rect=5,5,15,15 state=0x0",
        "body id=0 rect=0,20,200,90 state=0x0",     "  dlg id=11 rect=10,30,60,60 state=0x0",
        "    dlg id=12 rect=15,35,55,55 state=0x0", "  dlg id=13 rect=100,30,150,60 state=0x0",
        "footer id=0 rect=0,90,200,100 state=0x0",
    };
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
        RunResult run = RunSkinview(dir, L"--layout layout.xml --dump " + std::wstring(c.options));
        EXPECT_EQ(run.exitCode, 0u) << c.options;
        EXPECT_EQ(Lines(run.out), c.lines) << c.options;
    }
}

TEST_F(SkinviewLayout, PngShowsTheTreeAndTheStateOptionsChangeIt) {
    const COLORREF white = RGB(255, 255, 255), blue = RGB(0, 0, 0xC0), red = RGB(0xFF, 0, 0),
                   green = RGB(0, 0xC0, 0), yellow = RGB(0xC0, 0xC0, 0), magenta = RGB(0xC0, 0, 0xC0),
                   grey = RGB(0x80, 0x80, 0x80);
    struct Probe {
        int x, y;
        COLORREF color;
    };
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
        if (c.exitCode) {
            EXPECT_FALSE(FileExists(dir + L"sized.png"));
            continue;
        }
        Picture picture = LoadPng(dir + L"sized.png");
        ASSERT_TRUE(picture.Loaded());
        EXPECT_EQ(picture.Width(), c.width) << c.layer;
        EXPECT_EQ(picture.Height(), c.height) << c.layer;
        EXPECT_EQ(picture.At(c.width - 1, c.height - 1), RGB(0, 0xFF, 0)) << c.layer;
    }
}

TEST_F(SkinviewLayout, ErrorsHaveTheirOwnExitCodes) {
    ASSERT_TRUE(WriteFileBytes(dir + L"broken.xml", "<layer width=\"10\" height=\"10\"><body></layer>"));
    ASSERT_TRUE(WriteFileBytes(dir + L"notlayer.xml", "<dlg width=\"10\" height=\"10\"><body/></dlg>"));
    ASSERT_TRUE(WriteFileBytes(dir + L"empty.xml", ""));
    ASSERT_TRUE(WriteFileBytes(dir + L"nosize.xml", "<layer><body/></layer>"));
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
    EXPECT_EQ(lines.front().rfind("usage: skinview --skin NAME", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("skinview --window FILE.xml|ID [--res FOLDER]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("6 no window"), std::string::npos) << help.out;

    RunResult wrong = RunSkinview(dir, L"--help --list");
    EXPECT_EQ(wrong.exitCode, 1u);
    EXPECT_EQ(wrong.out, "");
}

TEST_F(SkinviewLayout, NumberedLayoutComesFromTheResourceFolder) {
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
    ASSERT_TRUE(ElementFactory("realwnd") && ElementFactory("check")) << "controls missing from the factory";
    ASSERT_TRUE(WriteFileBytes(
        dir + L"controls.xml",
        "<layer width=\"120\" height=\"60\"><body crbg=\"FFFFFF\">"
        "<realwnd id=\"50\" pos=\"20,10,60,30\"/>"
        "<dlg id=\"51\" pos=\"0,0,-0,-0\" show=\"0\"><realwnd id=\"52\" pos=\"70,10,110,30\"/></dlg>"
        "<check id=\"53\" pos=\"5,40\">Box</check>"
        "</body></layer>"));
    const COLORREF magenta = RGB(0xFF, 0, 0xFF), white = RGB(255, 255, 255);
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
        ASSERT_GT(check.right, check.left) << run.out;
        Picture picture = LoadPng(dir + L"controls.png");
        ASSERT_TRUE(picture.Loaded());
        // A one-pixel outline where the real window would be; nothing for the one under a hidden dlg
        // until --show shows the dlg.
        const bool shown = std::wstring(options) == L"--show 51";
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
    ASSERT_EQ(lines.size(), 7u) << run.out;
    const std::vector<std::string> fixed(lines.begin(), lines.begin() + 6);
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
    const std::wstring sample = EnvDir("SOURCE_DIR") + L"tools\\skinview\\layouts\\all_controls.xml";
    ASSERT_TRUE(FileExists(sample)) << "the sample layout is missing";
    const std::wstring res = EnvDir("SHIP_BIN_DIR") + L"..\\sample\\packet0\\install_res";
    RunResult run =
        RunSkinview(dir, L"--layout " + Quote(sample) + L" --res " + Quote(res) + L" --png all.png --dump");
    EXPECT_EQ(run.exitCode, 0u);
    // The picture has the size of the laid-out roots.
    RECT body = {};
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
    EXPECT_GE(picture.Height(), body.bottom);
}

} // namespace
