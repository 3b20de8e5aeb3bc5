// msaa_probe.exe: reads the client area of a visible top-level window, named by its title or as
// "class:NAME" by its window class, as a screen reader does, through AccessibleObjectFromWindow, and prints
// it, UTF-8, tab-separated:
//   client <name> <role> <state hex> <children> <focus child id, or - for none>
//   child <id> <role> <state hex> <left,top,width,height> <name> <value> <default action>
// The window's client object is its first child window's when it has one (a skinned dialog's view).
//   msaa_probe.exe TITLE            print the tree
//   msaa_probe.exe TITLE do ID      accDoDefaultAction on child ID (exit 3 when it fails)
//   msaa_probe.exe TITLE focus ID   accSelect(SELFLAG_TAKEFOCUS) on child ID
//   msaa_probe.exe TITLE watch ID   for up to 120 s, or until the window goes, a line
//                                   "event <value>" for each value-change event of child ID and
//                                   "poll <value>" when a read every 100 ms finds a new value
// Exit codes: 0 done, 1 bad arguments, 2 no such window or no accessible object, 3 the call failed.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const wchar_t* text, UINT length) {
    std::string out;
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    }
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

// Takes the string and frees it.
std::string Take(HRESULT hr, BSTR text) {
    std::string out = (SUCCEEDED(hr) && text) ? Utf8(text, ::SysStringLen(text)) : std::string();
    if (text) ::SysFreeString(text);
    return out;
}

VARIANT Child(long id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

long Number(IAccessible* object, long id, bool role) {
    VARIANT out;
    ::VariantInit(&out);
    const HRESULT hr = role ? object->get_accRole(Child(id), &out) : object->get_accState(Child(id), &out);
    const long value = (SUCCEEDED(hr) && out.vt == VT_I4) ? out.lVal : -1;
    ::VariantClear(&out);
    return value;
}

// Each string is read before it is taken: the call must come first.
std::string Name(IAccessible* object, long id) {
    BSTR text = nullptr;
    const HRESULT hr = object->get_accName(Child(id), &text);
    return Take(hr, text);
}

std::string Value(IAccessible* object, long id) {
    BSTR text = nullptr;
    const HRESULT hr = object->get_accValue(Child(id), &text);
    return Take(hr, text);
}

std::string Action(IAccessible* object, long id) {
    BSTR text = nullptr;
    const HRESULT hr = object->get_accDefaultAction(Child(id), &text);
    return Take(hr, text);
}

void PrintChild(IAccessible* object, long id) {
    const std::string name = Name(object, id);
    const std::string value = Value(object, id);
    const std::string action = Action(object, id);
    long left = 0, top = 0, width = 0, height = 0;
    object->accLocation(&left, &top, &width, &height, Child(id));
    std::printf("child\t%ld\t%ld\t%lx\t%ld,%ld,%ld,%ld\t%s\t%s\t%s\n", id, Number(object, id, true),
                static_cast<unsigned long>(Number(object, id, false)), left, top, width, height, name.c_str(),
                value.c_str(), action.c_str());
}

HWND FindTopLevel(const wchar_t* which) {
    const bool byClass = std::wcsncmp(which, L"class:", 6) == 0;
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        wchar_t text[512] = {};
        if (byClass)
            ::GetClassNameW(w, text, 512);
        else
            ::GetWindowTextW(w, text, 512);
        if (std::wcscmp(text, byClass ? which + 6 : which) == 0 && ::IsWindowVisible(w)) return w;
    }
    return nullptr;
}

IAccessible* g_watched = nullptr;
long g_watchedId = 0;
std::string g_lastValue;

// An event is always reported, a read only when it found a new value.
void Report(const char* how, bool always) {
    const std::string value = Value(g_watched, g_watchedId);
    if (value == g_lastValue && !always) return;
    g_lastValue = value;
    std::printf("%s\t%s\n", how, value.c_str());
    std::fflush(stdout);
}

// Only counted here: a read is a cross-process call that dispatches messages while it waits, so
// reading in the callback would nest reads and print an early value after later ones.
volatile LONG g_pendingEvents = 0;

void CALLBACK OnValueChange(HWINEVENTHOOK, DWORD, HWND, LONG object, LONG child, DWORD, DWORD) {
    if (object == OBJID_CLIENT && child == g_watchedId) ++g_pendingEvents;
}

void Watch(HWND top, IAccessible* object, long id) {
    g_watched = object;
    g_watchedId = id;
    DWORD process = 0;
    ::GetWindowThreadProcessId(top, &process);
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                                           OnValueChange, process, 0, WINEVENT_OUTOFCONTEXT);
    const DWORD start = ::GetTickCount();
    while (::IsWindow(top) && ::GetTickCount() - start < 120000) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
        // One read at a time, in the order they happen.
        if (g_pendingEvents > 0) {
            g_pendingEvents = 0;
            Report("event", true);
        } else {
            Report("poll", false);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    if (hook) ::UnhookWinEvent(hook);
}

int Run(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: msaa_probe TITLE [do|focus ID]\n");
        return 1;
    }
    HWND top = FindTopLevel(argv[1]);
    if (!top) return 2;
    HWND target = ::GetWindow(top, GW_CHILD);
    if (!target) target = top;
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(target, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object))) ||
        !object)
        return 2;

    int code = 0;
    if (argc == 4) {
        const long id = std::wcstol(argv[3], nullptr, 10);
        HRESULT hr = E_INVALIDARG;
        if (std::wcscmp(argv[2], L"do") == 0) hr = object->accDoDefaultAction(Child(id));
        if (std::wcscmp(argv[2], L"focus") == 0) hr = object->accSelect(SELFLAG_TAKEFOCUS, Child(id));
        if (std::wcscmp(argv[2], L"watch") == 0) {
            Watch(top, object, id);
            hr = S_OK;
        }
        code = hr == S_OK ? 0 : 3;
        if (code) std::fprintf(stderr, "msaa_probe: the call gave 0x%08lx\n", static_cast<unsigned long>(hr));
    } else {
        const std::string name = Name(object, CHILDID_SELF);
        long count = 0;
        object->get_accChildCount(&count);
        VARIANT focus;
        ::VariantInit(&focus);
        object->get_accFocus(&focus);
        char focused[16] = "-";
        if (focus.vt == VT_I4) std::snprintf(focused, sizeof(focused), "%ld", focus.lVal);
        ::VariantClear(&focus);
        std::printf("client\t%s\t%ld\t%lx\t%ld\t%s\n", name.c_str(), Number(object, CHILDID_SELF, true),
                    static_cast<unsigned long>(Number(object, CHILDID_SELF, false)), count, focused);
        for (long id = 1; id <= count; ++id)
            PrintChild(object, id);
    }
    object->Release();
    return code;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    ::CoInitialize(nullptr);
    const int code = Run(argc, argv);
    std::fflush(stdout);
    ::CoUninitialize();
    return code;
}
