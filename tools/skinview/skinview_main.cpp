// skinview: renders one skin of the skins document into a PNG file, for people who design skins.
//   skinview --skin NAME [--size WxH] [--state N] [--bg RRGGBB] --png OUT [--res FOLDER]
//   skinview --list [--res FOLDER]
//   skinview --gallery OUTDIR [--res FOLDER]   every skin at its own size, and each state of those
//                                              that change with it (NAME.png, NAME.0.png ... NAME.3.png)
//   skinview --layout FILE.xml|ID [--res FOLDER] [--size WxH] [--png OUT] [--dump] [--bg RRGGBB]
//            [--hover ID] [--pushed ID] [--check ID] [--hide ID] [--show ID] [--disable ID]
//            (state options repeat and apply in order; --show shows a group the layout hides)
//                                              a whole layout document laid out and painted as the
//                                              window would show it; --dump lists its elements
//   every form takes --dpi N: laid out and painted at N DPI (default 96; --window: the display's)
//   skinview --window FILE.xml|ID [--res FOLDER]   the layout in the real skinned dialog, live; each
//                                              click (and tab change) an owner would receive is
//                                              printed; Esc or the close command ends it
// The documents are the built-in ones unless FOLDER holds 100.xml / 101.xml (its definitions come
// first); images come from FOLDER. Exit codes: 0 done, 1 bad arguments, 2 unknown skin, 3 not saved,
// 4 layout not loaded (missing, unreadable, not a layout document), 5 no element with a given id,
// 6 no window.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "skinui/controls/vel_rich_text.h"
#include "skinui/controls/vel_tab_ctrl.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/draw/vel_scale.h"
#include "skinui/host/vel_dialog_impl.h"
#include "skinui/layout/vel_layout.h"
#include "skinui/resources/vel_resource_manager.h"
#include "skinui/shadow/wnd_shadow.h"
#include "skinui/skins/vel_skin_pool.h"
#include "skinui/style/vel_style_pool.h"
#include "skinui/window/vel_notify.h"
#include "tools/skinview/render_target.h"

namespace {

struct Options {
    std::wstring skin;
    std::wstring png;
    std::wstring resourceFolder;
    int width = 0; // 0: the skin's own size
    int height = 0;
    int state = -1;
    int dpi = 0; // --dpi: the DPI lengths are scaled to; 0: 96, or the display's for --window
    std::wstring gallery;
    std::wstring layout;
    std::wstring window; // --window: the layout shown live
    bool dump = false;
    // The item operations to apply, in command-line order.
    struct StateChange {
        std::wstring option;
        UINT id;
    };
    std::vector<StateChange> changes;
    bool list = false;
    bool checker = true;
    COLORREF background = RGB(255, 255, 255);
};

const int kDefaultExtent = 240; // for skins that take any size

void PrintUsage(FILE* out) {
    std::fputs("usage: skinview --skin NAME [--size WxH] [--state N] [--bg RRGGBB] --png OUT [--res FOLDER]\n"
               "       skinview --list [--res FOLDER]\n"
               "       skinview --gallery OUTDIR [--res FOLDER]\n"
               "       skinview --layout FILE.xml|ID [--res FOLDER] [--size WxH] [--png OUT] [--dump] [--bg "
               "RRGGBB]\n"
               "                [--hover ID] [--pushed ID] [--check ID] [--hide ID] [--show ID] "
               "[--disable ID]\n"
               "       skinview --window FILE.xml|ID [--res FOLDER]\n"
               "       every form takes --dpi N (48..480): lengths and pictures scaled by N/96\n"
               "exit codes: 0 done, 1 bad arguments, 2 unknown skin, 3 not saved, 4 layout not loaded,\n"
               "            5 no element with that id, 6 no window\n",
               out);
}

bool ParseSize(const std::wstring& text, int& width, int& height) {
    return std::swscanf(text.c_str(), L"%dx%d", &width, &height) == 2 && width > 0 && height > 0 &&
           width <= 8192 && height <= 8192;
}

bool IsNumber(const std::wstring& text) {
    return !text.empty() && text.size() <= 9 && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--list") {
            options.list = true;
            continue;
        }
        if (arg == L"--dump") {
            options.dump = true;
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
        else if (arg == L"--layout")
            options.layout = value;
        else if (arg == L"--window")
            options.window = value;
        else if (arg == L"--hover" || arg == L"--pushed" || arg == L"--check" || arg == L"--hide" ||
                 arg == L"--show" || arg == L"--disable") {
            if (!IsNumber(value)) return false;
            options.changes.push_back({arg, static_cast<UINT>(_wtoi(value.c_str()))});
        } else if (arg == L"--res")
            options.resourceFolder = value;
        else if (arg == L"--state")
            options.state = _wtoi(value.c_str());
        else if (arg == L"--dpi") {
            options.dpi = IsNumber(value) ? _wtoi(value.c_str()) : 0;
            if (options.dpi < 48 || options.dpi > 480) return false;
        } else if (arg == L"--size") {
            if (!ParseSize(value, options.width, options.height)) return false;
        } else if (arg == L"--bg") {
            options.background = ParseColor(platform::WideToUtf8(value).c_str());
            options.checker = false;
        } else
            return false;
    }
    if (!options.window.empty())
        return options.layout.empty() && options.png.empty() && !options.dump && options.changes.empty() &&
               options.skin.empty() && options.gallery.empty() && !options.list && !options.width;
    if (!options.layout.empty()) return options.dump || !options.png.empty();
    if (!options.changes.empty() || options.dump) return false;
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

// The document text: a file read as UTF-8 bytes, or the "xml" resource when the name is a number.
bool ReadLayoutText(const std::wstring& source, VelResourceData& text) {
    if (IsNumber(source)) return LoadResourceData("xml", static_cast<UINT>(_wtoi(source.c_str())), text);
    platform::FileHandle file(
        ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > 16 * 1024 * 1024) return false;
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return text.empty() ||
           (::ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr) &&
            read == text.size());
}

// The preview has no real windows: each "realwnd" shows as the outline of the place it would take.
void OutlineRealWindows(const CVelContainerWnd& container, HDC dc) {
    platform::BrushHandle brush(::CreateSolidBrush(RGB(0xFF, 0x00, 0xFF)));
    for (const auto& child : container.Children()) {
        if (child->m_uState & VelStateHidden) continue;
        if (child->IsClass("realwnd")) ::FrameRect(dc, &child->m_rect, brush.get());
        if (child->IsContainer()) OutlineRealWindows(static_cast<const CVelContainerWnd&>(*child), dc);
    }
}

// A tab page: where its tab sits in the strip, whether it is offered, and its title.
void DumpTabDetails(const CVelTab& page) {
    const auto* tabs = dynamic_cast<const CVelTabCtrl*>(page.Parent());
    if (!tabs) return;
    for (int i = 0; i < tabs->TabCount(); ++i) {
        if (tabs->Page(i) != &page) continue;
        const RECT tab = tabs->TabRect(i);
        std::printf(" tab=%ld,%ld,%ld,%ld", tab.left, tab.top, tab.right, tab.bottom);
    }
    std::printf(" hide=%d title=\"%s\"", page.m_nHide, platform::WideToUtf8(page.m_strTitle).c_str());
}

void DumpElement(const CVelWindow& element, const char* name, int depth) {
    const RECT& r = element.m_rect;
    std::printf("%*s%s id=%u rect=%ld,%ld,%ld,%ld state=0x%x", depth * 2, "", name, element.m_uId, r.left,
                r.top, r.right, r.bottom, element.m_uState);
    if (const auto* tabs = dynamic_cast<const CVelTabCtrl*>(&element))
        std::printf(" cursel=%d", tabs->m_nCurSel);
    if (const auto* page = dynamic_cast<const CVelTab*>(&element)) DumpTabDetails(*page);
    std::printf("\n");
    // A rich text's links, as its last paint laid them out.
    if (const auto* rich = dynamic_cast<const CVelRichText*>(&element)) {
        for (const auto& link : rich->Links())
            std::printf("%*sa id=%d rect=%ld,%ld,%ld,%ld\n", (depth + 1) * 2, "", link.id, link.rect.left,
                        link.rect.top, link.rect.right, link.rect.bottom);
    }
    if (!element.IsContainer()) return;
    for (const auto& child : static_cast<const CVelContainerWnd&>(element).Children())
        DumpElement(*child, child->GetObjectClass(), depth + 1);
}

// The item operations of the window, applied to the preview's elements.
bool ApplyStateChange(VelLayout& layout, const Options::StateChange& change) {
    CVelWindow* element = layout.FindItem(change.id);
    if (!element) {
        std::fprintf(stderr, "skinview: no element with id %u for %ls\n", change.id, change.option.c_str());
        return false;
    }
    if (change.option == L"--hover")
        element->m_uState |= VelStateHover;
    else if (change.option == L"--pushed")
        element->m_uState |= VelStatePushed;
    else if (change.option == L"--check")
        element->m_uState |= VelStateChecked;
    else if (change.option == L"--hide")
        element->SendElementMessage(WM_SHOWWINDOW, 0, 0);
    else if (change.option == L"--show") // as the window shows its hidden pages
        element->SendElementMessage(WM_SHOWWINDOW, 1, 0);
    else if (change.option == L"--disable")
        element->m_uState = (element->m_uState & ~VelStateHover) | VelStateDisabled;
    return true;
}

int RenderLayout(const Options& options) {
    VelResourceData text;
    if (!ReadLayoutText(options.layout, text)) {
        std::fprintf(stderr, "skinview: cannot read the layout %ls\n", options.layout.c_str());
        return 4;
    }
    VelLayout layout;
    if (!layout.ParseLayout(text.c_str())) {
        std::fprintf(stderr, "skinview: %ls is not a layout document (bad XML or no \"layer\" root)\n",
                     options.layout.c_str());
        return 4;
    }
    const VelLayerProperties& layer = layout.Layer();
    int width = options.width, height = options.height;
    if (!width) {
        width = layer.width && layer.height ? layer.Width() : layer.MinWidth();
        height = layer.width && layer.height ? layer.Height() : layer.MinHeight();
    }
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "skinview: the layout gives no size; use --size WxH\n");
        return 1;
    }
    const RECT client = {0, 0, width, height};
    layout.RepositionItems(client);
    for (const auto& change : options.changes)
        if (!ApplyStateChange(layout, change)) return 5;

    // Painted before the dump too: rich text lays its links out while it paints. A dump alone does
    // without the picture when there is no memory for one.
    RenderTarget target;
    const bool painted = target.Create(width, height);
    if (painted) {
        target.Fill(options.background);
        layout.PaintTree(target.Dc(), nullptr, client);
        for (const CVelDialog* root : {&layout.Header(), &layout.Body(), &layout.Footer()})
            if (!(root->m_uState & VelStateHidden)) OutlineRealWindows(*root, target.Dc());
    }

    if (options.dump) {
        const struct {
            bool present;
            const CVelDialog& root;
            const char* name;
        } roots[] = {{layer.hasHeader, layout.Header(), "header"},
                     {layer.hasBody, layout.Body(), "body"},
                     {layer.hasFooter, layout.Footer(), "footer"}};
        for (const auto& root : roots)
            if (root.present) DumpElement(root.root, root.name, 0);
        std::fflush(stdout);
    }
    if (options.png.empty()) return 0;
    if (!painted || !target.SavePng(options.png)) {
        std::fprintf(stderr, "skinview: cannot write %ls\n", options.png.c_str());
        return 3;
    }
    return 0;
}

// The owner of the live preview: it prints what an owner would receive and ends on Esc or the
// close command (the cancel item sent by the dialog itself, not a layout element with id 2).
class PreviewDialog : public CVelDialogImpl {
public:
    PreviewDialog() : CVelDialogImpl(0) {}

protected:
    LRESULT OnOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
        handled = false;
        if (message == WM_INITDIALOG) {
            handled = true;
            return TRUE;
        }
        if (message != WM_NOTIFY || wParam != ViewControlId || !lParam) return 0;
        const auto* head = reinterpret_cast<const VelNotifyHeader*>(lParam);
        if (head->code == velnotify::NotifyClick) {
            const char* name = reinterpret_cast<const VelNotifyClick*>(lParam)->elementName;
            std::printf("click id=%u ctrl=%u element=%s\n", head->itemId, static_cast<unsigned>(head->idFrom),
                        name ? name : "");
            std::fflush(stdout);
            if (head->hwndFrom == m_hWnd && head->itemId == IDCANCEL) EndDialog(IDCANCEL);
        } else if (head->code == velnotify::NotifyTabSelChanging) {
            const auto* change = reinterpret_cast<const VelNotifyTabSelChanging*>(lParam);
            std::printf("tabchanging id=%u ctrl=%u from=%d to=%d\n", head->itemId,
                        static_cast<unsigned>(head->idFrom), change->current, change->requested);
            std::fflush(stdout);
        }
        handled = true;
        return 0;
    }
};

int RunWindow(const Options& options) {
    VelResourceData text;
    if (!ReadLayoutText(options.window, text)) {
        std::fprintf(stderr, "skinview: cannot read the layout %ls\n", options.window.c_str());
        return 4;
    }
    PreviewDialog dialog;
    if (!dialog.View().ParseLayout(text.c_str())) {
        std::fprintf(stderr, "skinview: %ls is not a layout document (bad XML or no \"layer\" root)\n",
                     options.window.c_str());
        return 4;
    }
    const VelLayerProperties& layer = dialog.View().Layer();
    if (!(layer.width > 0 && layer.height > 0) && !(layer.minWidth > 0 && layer.minHeight > 0)) {
        std::fprintf(stderr,
                     "skinview: the layout gives no window size (width/height or min_width/min_height)\n");
        return 1;
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // An apartment, as the installer's thread has: screen readers in other processes reach the
    // window's accessible object through it.
    ::CoInitialize(nullptr);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    InitializeShadows(instance);
    platform::GetModule().Init(instance);
    if (dialog.DoModal() != IDCANCEL) {
        std::fprintf(stderr, "skinview: the window could not be created\n");
        return 6;
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Asked for, the usage is the answer (standard output, success); given with wrong arguments it
    // explains the failure.
    if (argc == 2 && (std::wcscmp(argv[1], L"--help") == 0 || std::wcscmp(argv[1], L"-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage(stderr);
        return 1;
    }
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 3;
    // Pictures are rendered at 96 DPI unless asked otherwise; the live window is laid out for the
    // display, as the installer's is.
    SetVelDpi(options.dpi ? options.dpi : !options.window.empty() ? ReadDisplayDpi(nullptr) : kVelBaseDpi);
    LoadDocuments(options);
    int result = options.list               ? ListSkins()
                 : !options.window.empty()  ? RunWindow(options)
                 : !options.layout.empty()  ? RenderLayout(options)
                 : !options.gallery.empty() ? RenderGallery(options)
                                            : RenderSkin(options);
    // Pools keep their images for the process; leaving without shutting GDI+ down is deliberate.
    std::fflush(stdout);
    return result;
}
