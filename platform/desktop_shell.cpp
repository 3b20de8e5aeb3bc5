/*
 * Opens a target by asking the desktop's shell to do it, with a second attempt from the calling
 * process. OpenAsDesktopUser calls OpenThroughDesktopShell, which starts COM for its scope, walks
 * from the shell's window list to its dispatch object and calls ShellExecute on that. A step that
 * fails ends the walk with a failure code, and the smart pointers release what was obtained so
 * far.
 */
#include "platform/desktop_shell.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/unique_handle.h"

namespace platform {

namespace {

// COM for this thread for one scope; a thread that already has it in another mode keeps it.
class ComScope {
public:
    // S_FALSE, COM already up in this mode, is a success too and needs its own CoUninitialize. A
    // mode conflict fails, adds no count and so must not be balanced.
    ComScope() noexcept : m_result(::CoInitialize(nullptr)) {}
    ~ComScope() {
        if (SUCCEEDED(m_result)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_result;
};

// The desktop's IShellDispatch2: shell windows -> the desktop's browser -> its view -> the view's
// background object -> its Application.
HRESULT DesktopShellDispatch(ComPtr<IShellDispatch2>& dispatch) {
    ComPtr<IShellWindows> windows;
    // The window list belongs to the shell's process, hence the local server context.
    HRESULT hr = ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                    reinterpret_cast<void**>(windows.put()));
    if (FAILED(hr)) return hr;
    VARIANT location = {};
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT empty = {};
    empty.vt = VT_EMPTY;
    LONG hwnd = 0;
    ComPtr<IDispatch> desktop;
    hr = windows.get()->FindWindowSW(&location, &empty, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH, desktop.put());
    // S_FALSE would pass a FAILED test, so anything but S_OK is turned away and becomes E_FAIL
    // when it carries no error of its own.
    if (hr != S_OK || !desktop) return FAILED(hr) ? hr : E_FAIL; // S_FALSE: no desktop window
    ComPtr<IServiceProvider> provider;
    hr = desktop.get()->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(provider.put()));
    if (FAILED(hr)) return hr;
    ComPtr<IShellBrowser> browser;
    hr = provider.get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                      reinterpret_cast<void**>(browser.put()));
    if (FAILED(hr)) return hr;
    ComPtr<IShellView> view;
    hr = browser.get()->QueryActiveShellView(view.put());
    if (FAILED(hr) || !view) return FAILED(hr) ? hr : E_FAIL;
    ComPtr<IDispatch> background;
    hr = view.get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch,
                                   reinterpret_cast<void**>(background.put()));
    if (FAILED(hr) || !background) return FAILED(hr) ? hr : E_FAIL;
    ComPtr<IShellFolderViewDual> folderView;
    hr = background.get()->QueryInterface(IID_IShellFolderViewDual,
                                          reinterpret_cast<void**>(folderView.put()));
    if (FAILED(hr)) return hr;
    ComPtr<IDispatch> application;
    hr = folderView.get()->get_Application(application.put());
    if (FAILED(hr) || !application) return FAILED(hr) ? hr : E_FAIL;
    return application.get()->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(dispatch.put()));
}

} // namespace

HRESULT OpenThroughDesktopShell(const std::wstring& target) {
    if (target.empty()) return E_INVALIDARG;
    // Declared before the interface pointers: locals are destroyed in reverse order, so every
    // pointer is released before COM is closed.
    ComScope com;
    ComPtr<IShellDispatch2> shell;
    HRESULT hr = DesktopShellDispatch(shell);
    if (FAILED(hr)) return hr;
    Bstr file(::SysAllocString(target.c_str()));
    Bstr verb(::SysAllocString(L"open"));
    if (!file || !verb) return E_OUTOFMEMORY;
    VARIANT none = {};
    none.vt = VT_EMPTY;
    VARIANT operation = {};
    operation.vt = VT_BSTR;
    // The variant only borrows the string. Bstr frees it, so calling VariantClear here would free
    // it twice.
    operation.bstrVal = verb.get();
    VARIANT show = {};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return shell.get()->ShellExecute(file.get(), none, none, operation, show);
}

bool OpenAsDesktopUser(const std::wstring& target) {
    if (target.empty()) return false;
    // Success means the shell took the call; the second attempt is made only when it did not.
    if (SUCCEEDED(OpenThroughDesktopShell(target))) return true;
    // No desktop shell to ask: opened by this process, which is what XP does anyway.
    return reinterpret_cast<INT_PTR>(
               ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

} // namespace platform
