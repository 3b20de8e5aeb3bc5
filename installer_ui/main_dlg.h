#pragma once
// The installer's one window: the install folder and three options, the folder editor with the
// system's folder browser, the checks of the chosen folder, the start of the install worker, and the
// progress page until the worker ends, after which the window closes by itself.
#include <windows.h>

#include <memory>
#include <string>

#include "installer_ui/nrich_edit.h"
#include "platform/unique_handle.h"
#include "skinui/host/vel_dialog_impl.h"
#include "sysutil/install_progress.h"

// The window is the install's progress receiver: what the worker and the extraction's writer report
// on their threads is posted, by value, to the window's own thread and acted on there.
class CMainDlg : public CVelDialogImpl, public IInstallProgress {
public:
    // The codes DoModal returns.
    static constexpr int kInstallEnded = 0;
    static constexpr int kUserLeft = 2;
    static constexpr int kInstallFailed = 3; // after the failure box; the engine's result sets the exit code

    CMainDlg();
    ~CMainDlg() override;

    // The receiver's reports (other threads): each is posted to the window.
    void OnStep(int progress, int step, int errorCode, const wchar_t* text) override;
    void OnTotalBytes(ULONGLONG total) override;
    void OnBytesWritten(UINT32 count) override;
    void OnItem(int index, int count) override;

    // True once the user confirmed leaving: the installer then exits with 1.
    bool ExitConfirmed() const { return m_bExitConfirmed; }
    // False when DoModal could not make the window (no layout, no window).
    bool WasCreated() const { return m_bCreated; }

    BOOL m_bLicenceAccepted = 1;
    std::wstring m_strInstallPath;
    std::wstring m_strImageDir;
    int m_nDesktopShortcut = 1;
    int m_nOfferQuillo = 1;
    int m_nOfferBrowser = 1;
    int m_nProgressCount = 0;
    int m_nLastProgress = 0;
    std::unique_ptr<NRichEdit> m_pPathEdit;

    // Set by the creator: the single-instance shared memory whose first 32 bits receive the window
    // handle (null when it is not mapped).
    void* m_pInstanceView = nullptr;

protected:
    LRESULT OnOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    LRESULT OnInitDialog();
    void OnClick(UINT itemId);
    void OnOptionClick();
    void OnShowFolderEditor();
    void OnBackFromFolderEditor();
    void OnBrowseFolder();
    void OnInstall();
    void OnExitConfirmation();
    void ShowProgressPage();
    void OnProgressReport(int nProgress, int nStep, int errorCode);
    void OnCompletionTimer();
    // Tells the user what failed (errorCode: the worker's report, 0 when it ended without one) and
    // ends the window; the bar stays where it was and the last picture is not the finished one.
    void OnInstallFailed(int errorCode);
    bool OnSysCommand(WPARAM command);
    bool InstallingPageShown();
    // Shows a refusal of the chosen folder; the window stays as it is.
    void Refuse(const wchar_t* text);
    // A folder may stand on a drive whose free space is below what the product needs, or cannot
    // be read: both refuse the folder.
    bool HasEnoughSpace(const std::wstring& path, bool& queried);

    platform::IconHandle m_hBigIcon;
    platform::IconHandle m_hSmallIcon;
    // Posts a report to the window while it exists (any thread).
    void PostReport(UINT message, WPARAM wParam, LPARAM lParam);

    // The window handle the reports are posted to; read on the reporting threads.
    HWND volatile m_hReportWnd = nullptr;
    bool m_bExitConfirmed = false;
    bool m_bCreated = false;
    bool m_bFailed = false; // the failure is being shown: later reports change nothing
};

// The text of the failure box: what failed, in the window's language. errorCode is the worker's
// report (0: it ended without one); installFolder is the folder the worker makes first (the
// engine's install folder, whose "Tovra" receives the product).
std::wstring InstallFailureText(int errorCode, const std::wstring& installFolder);
