#pragma once
// What the window-tree tests share: a concrete element, XML fragments parsed in place, and a real
// window that records the WM_NOTIFY records elements send to their container.
#include <windows.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "skinui/window/vel_notify.h"
#include "skinui/window/vel_window.h"

namespace wintest {

// A plain element; the class name lets a test stand in for a control ("realwnd", ...).
class TestElement : public CVelWindow {
public:
    explicit TestElement(const char* className = "testelement") : m_className(className) {}
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return m_className; }

private:
    const char* m_className;
};

// One XML fragment, kept alive with the elements it hands out.
class Xml {
public:
    explicit Xml(const char* text) {
        m_document.Parse(text, nullptr, TIXML_ENCODING_UTF8);
        EXPECT_FALSE(m_document.Error()) << text;
    }
    const TiXmlElement* Root() const { return m_document.RootElement(); }

private:
    TiXmlDocument m_document;
};

// What one WM_NOTIFY carried.
struct NotifyRecord {
    WPARAM wParam = 0;
    VelNotifyHeader head = {};
    RECT rect = {};
    std::string source;
    UINT event = 0;
};

// A hidden top-level window that keeps every WM_NOTIFY it receives; its control id is settable.
class RecorderWindow {
public:
    RecorderWindow() {
        static ATOM atom = Register();
        m_hwnd = ::CreateWindowExW(0, MAKEINTATOM(atom), L"recorder", WS_POPUP, 0, 0, 10, 10, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~RecorderWindow() {
        if (m_hwnd) ::DestroyWindow(m_hwnd);
    }
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    void Destroy() {
        ::DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }
    std::vector<NotifyRecord> records;

private:
    static ATOM Register() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"WindowTreeTestRecorder";
        return ::RegisterClassW(&wc);
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<RecorderWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_NOTIFY && self) {
            NotifyRecord record;
            record.wParam = wParam;
            record.head = *reinterpret_cast<const VelNotifyHeader*>(lParam);
            if (record.head.code == velnotify::NotifyInvalidateRect)
                record.rect = reinterpret_cast<const VelNotifyInvalidateRect*>(lParam)->rect;
            if (record.head.code == velnotify::NotifyElementEvent) {
                auto* event = reinterpret_cast<const VelNotifyElementEvent*>(lParam);
                record.source = event->source ? event->source : "";
                record.event = event->event;
            }
            self->records.push_back(record);
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    HWND m_hwnd = nullptr;
};

inline std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

} // namespace wintest
