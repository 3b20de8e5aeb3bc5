#pragma once
// The WM_NOTIFY records that elements and the host send to the owner window. Every record begins
// with the header; the head's hwndFrom, idFrom and code sit where NMHDR has them.
#include <windows.h>

namespace velnotify {
constexpr UINT NotifyClick = 1;
constexpr UINT NotifyRealWndResized = 2;
constexpr UINT NotifyHover = 3;
constexpr UINT NotifyLeave = 4;
constexpr UINT NotifyTabSelChanging = 5;
constexpr UINT NotifyElementEvent = 6;
constexpr UINT NotifyMouseDown = 7;
constexpr UINT NotifyInvalidateRect = 1000;

// NotifyElementEvent's events.
constexpr UINT EventMouseMove = 3;
constexpr UINT EventMouseLeave = 4;
} // namespace velnotify

struct VelNotifyHeader {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
    UINT itemId; // the element's command id (its handle for NotifyInvalidateRect)
};

struct VelNotifyClick {
    VelNotifyHeader head;
    const char* elementName;
};

struct VelNotifyRealWndResized {
    VelNotifyHeader head;
    RECT rect;
};

struct VelNotifyTabSelChanging {
    VelNotifyHeader head;
    int requested;
    int current;
    int cancel; // written by the receiver
};

struct VelNotifyElementEvent {
    VelNotifyHeader head;
    const char* source; // "wnd"
    UINT event;
};

struct VelNotifyInvalidateRect {
    VelNotifyHeader head;
    RECT rect;
};
