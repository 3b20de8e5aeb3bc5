// skinview: renders one skin of the skins document into a PNG file, for people who design skins.
//   skinview --skin NAME [--size WxH] [--state N] [--bg RRGGBB] --png OUT [--res FOLDER]
//   skinview --list [--res FOLDER]
//   skinview --gallery OUTDIR [--res FOLDER]   every skin at its own size, and each state of those
//                                              that change with it (NAME.png, NAME.0.png ... NAME.3.png)
// The documents are the built-in ones unless FOLDER holds 100.xml / 101.xml (its definitions come
// first); images come from FOLDER. Exit codes: 0 done, 1 bad arguments, 2 unknown skin, 3 not saved.
#include <windows.h>
#include <gdiplus.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/string_util.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "tools/skinview/render_target.h"

namespace {

struct Options {
    std::wstring skin;
    std::wstring png;
    std::wstring resourceFolder;
    int width = 0; // 0: the skin's own size
    int height = 0;
    int state = -1;
    std::wstring gallery;
    bool list = false;
    bool checker = true;
    COLORREF background = RGB(255, 255, 255);
};

const int kDefaultExtent = 240; // for skins that take any size

void PrintUsage() {
    std::fputs("usage: skinview --skin NAME [--size WxH] [--state N] [--bg RRGGBB] --png OUT [--res FOLDER]\n"
               "       skinview --list [--res FOLDER]\n"
               "       skinview --gallery OUTDIR [--res FOLDER]\n",
               stderr);
}

bool ParseSize(const std::wstring& text, int& width, int& height) {
    return std::swscanf(text.c_str(), L"%dx%d", &width, &height) == 2 && width > 0 && height > 0 &&
           width <= 8192 && height <= 8192;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--list") {
            options.list = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::wstring value = argv[++i];
        if (arg == L"--skin")
            options.skin = value;
        else if (arg == L"--png")
            options.png = value;
        else if (arg == L"--gallery")
            options.gallery = value;
        else if (arg == L"--res")
            options.resourceFolder = value;
        else if (arg == L"--state")
            options.state = _wtoi(value.c_str());
        else if (arg == L"--size") {
            if (!ParseSize(value, options.width, options.height)) return false;
        } else if (arg == L"--bg") {
            options.background = ParseColor(platform::WideToUtf8(value).c_str());
            options.checker = false;
        } else
            return false;
    }
    return options.list || !options.gallery.empty() || (!options.skin.empty() && !options.png.empty());
}

void LoadDocuments(const Options& options) {
    std::wstring folder = options.resourceFolder;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    SetResourcePath(folder);
    LoadSkinDocuments();
    LoadStyleDocuments();
}

int ListSkins() {
    for (const auto& name : VelSkinPool::Instance().Names())
        std::printf("%s\n", name.c_str());
    return 0;
}

// Draws one skin over the options' background into a PNG; 0 or an exit code.
int RenderOne(const Options& options, const std::string& name, int width, int height, int state,
              const std::wstring& png) {
    CVelSkinBase* skin = GetSkin(name.c_str());
    if (!skin) {
        std::fprintf(stderr, "skinview: no skin named \"%s\"\n", name.c_str());
        return 2;
    }
    SIZE natural = skin->GetSkinSize();
    if (!width) width = natural.cx ? natural.cx : kDefaultExtent;
    if (!height) height = natural.cy ? natural.cy : kDefaultExtent / 2;
    RenderTarget target;
    if (!target.Create(width, height)) return 3;
    if (options.checker)
        target.FillChecker();
    else
        target.Fill(options.background);
    RECT rect = {0, 0, width, height};
    skin->Draw(target.Dc(), rect, state);
    if (!target.SavePng(png)) {
        std::fprintf(stderr, "skinview: cannot write %ls\n", png.c_str());
        return 3;
    }
    return 0;
}

int RenderSkin(const Options& options) {
    return RenderOne(options, platform::WideToUtf8(options.skin), options.width, options.height,
                     options.state, options.png);
}

int RenderGallery(const Options& options) {
    std::wstring folder = platform::WithTrailingBackslash(options.gallery);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    int result = 0;
    for (const auto& name : VelSkinPool::Instance().Names()) {
        std::wstring base = folder + platform::Utf8ToWide(name);
        int rc = RenderOne(options, name, options.width, options.height, -1, base + L".png");
        if (rc) result = rc;
        if (GetSkin(name.c_str())->IgnoreState()) continue;
        for (int state = 0; state < 4; ++state) {
            rc = RenderOne(options, name, options.width, options.height, state,
                           base + L"." + std::to_wstring(state) + L".png");
            if (rc) result = rc;
        }
    }
    return result;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return 1;
    }
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 3;
    LoadDocuments(options);
    int result = options.list               ? ListSkins()
                 : !options.gallery.empty() ? RenderGallery(options)
                                            : RenderSkin(options);
    // Pools keep their images for the process; leaving without shutting GDI+ down is deliberate.
    std::fflush(stdout);
    return result;
}
