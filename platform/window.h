#pragma once
// The thin window layer: a window class whose messages reach a member function of the C++ object.
// A static procedure binds `this` at WM_NCCREATE (window user data) and clears it at WM_NCDESTROY.
// A derived class handles what it wants in ProcessWindowMessage and leaves `handled` false for the
// rest, which then goes to DefWindowProc.
#include <windows.h>

namespace platform {

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Registers the class once per process (by name) and creates the window.
    HWND Create(const wchar_t* className, HWND parent, const wchar_t* title, DWORD style, DWORD exStyle,
                const RECT& rect, HMENU menu = nullptr);
    BOOL DestroyWindow();
    HWND Handle() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object bound to a window of this layer, or null.
    static Window* FromHandle(HWND hwnd);

protected:
    virtual LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
    // Called after WM_NCDESTROY, when the handle is already gone.
    virtual void OnFinalMessage() {}
    virtual UINT ClassStyle() const { return CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS; }
    // An existing class (for example "STATIC") to superclass, or null. Create then registers the
    // class as a copy of it, and what the object leaves unhandled goes to that class's procedure.
    virtual const wchar_t* SuperclassOf() const { return nullptr; }

    HWND m_hWnd = nullptr;

private:
    WNDPROC m_baseProc = nullptr; // the superclassed class's procedure

    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// Runs a message loop until `done` becomes true or WM_QUIT arrives (which is posted again for the
// outer loop). Returns false when WM_QUIT ended it.
bool RunMessageLoopUntil(const volatile bool& done);

// Waits for the handle while answering the messages other threads send to this one (no posted
// message is taken): a thread that waits for another must not leave it stuck in a SendMessage to a
// window this thread owns.
void WaitAnsweringSentMessages(HANDLE handle);

} // namespace platform
