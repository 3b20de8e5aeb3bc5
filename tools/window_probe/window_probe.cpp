// window_probe.exe: tells a test or the demo driving real windows from outside what X cannot: the visible
// top-level windows of this Wine prefix, each with its class, title, rectangle, enabled state and whether it
// is its thread's active window, and below each one the class and text of its child windows (a message box's
// text, an edit box's content) and whether the child has the keyboard. One line each, UTF-8, tab-separated:
//   top <hwnd> <pid> <class> <title> <left,top,right,bottom> <enabled 0|1> <active 0|1>
//   child <hwnd> <class> <text> <visible 0|1> <keyboard focus 0|1>
// With an argument "close <hwnd>" it posts WM_CLOSE to that window instead.
// With the argument "serve" it stays up and lists the windows again for each line read from standard input,
// each listing ending with a line "end": a driver that looks many times a second then pays for one program
// start instead of one per look, which is most of its cost where 32-bit code is emulated.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Clean(const std::wstring& text) {
    std::string out;
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr,
                              nullptr);
    }
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[1024] = {};
    // WM_GETTEXT reads edit boxes of other processes too.
    ::SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                          nullptr);
    return buffer;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t buffer[256] = {};
    ::GetClassNameW(hwnd, buffer, 256);
    return buffer;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM focus) {
    std::printf("child\t%lu\t%s\t%s\t%d\t%d\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hwnd)),
                Clean(ClassOf(hwnd)).c_str(), Clean(TextOf(hwnd)).c_str(), ::IsWindowVisible(hwnd) ? 1 : 0,
                reinterpret_cast<HWND>(focus) == hwnd ? 1 : 0);
    return TRUE;
}

BOOL CALLBACK PrintTop(HWND hwnd, LPARAM) {
    if (!::IsWindowVisible(hwnd)) return TRUE;
    DWORD pid = 0;
    const DWORD thread = ::GetWindowThreadProcessId(hwnd, &pid);
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (!::GetGUIThreadInfo(thread, &gui)) gui = GUITHREADINFO{};
    RECT r = {};
    ::GetWindowRect(hwnd, &r);
    std::printf("top\t%lu\t%lu\t%s\t%s\t%ld,%ld,%ld,%ld\t%d\t%d\n",
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hwnd)), static_cast<unsigned long>(pid),
                Clean(ClassOf(hwnd)).c_str(), Clean(TextOf(hwnd)).c_str(), r.left, r.top, r.right, r.bottom,
                ::IsWindowEnabled(hwnd) ? 1 : 0, gui.hwndActive == hwnd ? 1 : 0);
    ::EnumChildWindows(hwnd, PrintChild, reinterpret_cast<LPARAM>(gui.hwndFocus));
    return TRUE;
}

int Serve() {
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        ::EnumWindows(PrintTop, 0);
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"close") == 0) {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoul(argv[2], nullptr, 10)));
        return ::PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (argc == 2 && std::wcscmp(argv[1], L"serve") == 0) return Serve();
    ::EnumWindows(PrintTop, 0);
    std::fflush(stdout);
    return 0;
}
