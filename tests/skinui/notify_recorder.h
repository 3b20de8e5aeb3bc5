#pragma once
// A top-level window standing for the container or owner window of an element tree: it keeps every
// WM_NOTIFY it receives, decoded by code, and every system command without carrying it out (so that
// no move loop starts).
#include <windows.h>

#include <string>
#include <vector>

#include "skinui/window/vel_notify.h"

namespace skintest {

// One WM_NOTIFY as the window received it.
struct Notice {
    WPARAM wParam;
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
    UINT itemId;
    RECT rect;        // NotifyInvalidateRect and NotifyRealWndResized
    std::string name; // NotifyClick
    int requested;    // NotifyTabSelChanging
    int current;
};

class NotifyRecorder {
public:
    explicit NotifyRecorder(DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN) {
        static const wchar_t* const kClass = L"VelTestNotifyRecorder";
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = &NotifyRecorder::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = kClass;
            registered = ::RegisterClassW(&wc) != 0;
        }
        m_hwnd = ::CreateWindowExW(0, kClass, L"", style, 0, 0, 400, 300, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        Notices().clear();
        Commands().clear();
        CancelTabChanges() = false;
    }
    ~NotifyRecorder() {
        if (m_hwnd) ::DestroyWindow(m_hwnd);
    }
    NotifyRecorder(const NotifyRecorder&) = delete;
    NotifyRecorder& operator=(const NotifyRecorder&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    static std::vector<Notice>& Notices() {
        static std::vector<Notice> notices;
        return notices;
    }
    static std::vector<WPARAM>& Commands() {
        static std::vector<WPARAM> commands;
        return commands;
    }
    // When set, the window refuses every tab change it is asked about (the record's cancel field).
    static bool& CancelTabChanges() {
        static bool cancel = false;
        return cancel;
    }
    static std::vector<Notice> WithCode(UINT code) {
        std::vector<Notice> found;
        for (const Notice& n : Notices())
            if (n.code == code) found.push_back(n);
        return found;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NOTIFY) {
            const auto* head = reinterpret_cast<const VelNotifyHeader*>(lParam);
            Notice n = {wParam, head->hwndFrom, head->idFrom, head->code, head->itemId, {}, {}, 0, 0};
            if (head->code == velnotify::NotifyInvalidateRect ||
                head->code == velnotify::NotifyRealWndResized)
                n.rect = reinterpret_cast<const VelNotifyInvalidateRect*>(lParam)->rect;
            if (head->code == velnotify::NotifyClick) {
                const char* name = reinterpret_cast<const VelNotifyClick*>(lParam)->elementName;
                n.name = name ? name : "(null)";
            }
            if (head->code == velnotify::NotifyTabSelChanging) {
                auto* change = reinterpret_cast<VelNotifyTabSelChanging*>(lParam);
                n.requested = change->requested;
                n.current = change->current;
                if (CancelTabChanges()) change->cancel = 1;
            }
            Notices().push_back(n);
            return 0;
        }
        if (msg == WM_SYSCOMMAND) {
            Commands().push_back(wParam);
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
};

} // namespace skintest
