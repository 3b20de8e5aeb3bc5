#pragma once
// A skinned top-level window: built from a layout document's "layer", frameless, with one view
// that fills it. Enter, Esc and closing become click notifications; DoModal runs a modal message
// loop until EndDialog. The owner class derives from it and handles its messages first.
#include <windows.h>

#include <string>

#include "platform/window.h"
#include "skinui/host/vel_dialog_view.h"

class CVelDialogImpl : public platform::Window {
public:
    explicit CVelDialogImpl(UINT resourceId) : m_uResourceId(resourceId) {}
    ~CVelDialogImpl() override;

    // The code given to EndDialog; 0 when the window cannot be created.
    int DoModal();
    HWND Create(HWND owner);
    void EndDialog(int code);

    CVelDialogView& View() { return m_view; }

    bool SetItemVisible(UINT id, bool show) { return m_view.SetItemVisible(id, show); }
    bool EnableItem(UINT id, bool enable) { return m_view.EnableItem(id, enable); }
    bool SetItemCheck(UINT id) { return m_view.SetItemCheck(id); }
    bool GetItemCheck(UINT id) { return m_view.GetItemCheck(id); }
    bool SetItemText(UINT id, const std::wstring& text) { return m_view.SetItemText(id, text); }
    std::wstring GetItemText(UINT id) { return m_view.GetItemText(id); }
    bool SetItemAttribute(UINT id, const char* name, const char* value) {
        return m_view.SetItemAttribute(id, name, value);
    }
    CVelWindow* FindItem(UINT id) { return m_view.FindItem(id); }

protected:
    // The owner's own message map, which runs before the dialog's; leave `handled` false to let
    // the dialog handle the message too.
    virtual LRESULT OnOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
        (void)message, (void)wParam, (void)lParam;
        handled = false;
        return 0;
    }
    // Whether the message was consumed before translation and dispatch.
    virtual bool PreTranslate(MSG& message);

    LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) final;

    UINT m_uResourceId;
    int m_nResultCode = 0;
    CVelDialogView m_view;
    int m_nForceForeground = 1;
    volatile bool m_bExitLoop = false;

private:
    void RunModalLoop();
    void CentreWindow(HWND owner);
    void BringToFront();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    void OnGetMinMaxInfo(MINMAXINFO* info);
};
