#include "installer_ui/main_dlg.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "engine/install_root.h"
#include "engine/ninsall.h"
#include "installer_ui/gradual_progress_bar.h"
#include "installer_ui/install_folder.h"
#include "platform/string_util.h"
#include "skinui/draw/vel_scale.h"
#include "skinui/window/vel_notify.h"
#include "sysutil/install_log.h"
#include "sysutil/install_progress.h"
#include "sysutil/nfunction.h"

namespace {

// The window's own elements (layout document 103).
enum : UINT {
    IdEnter = 1,
    IdSecondBackground = 97,
    IdMinimise = 99,
    IdClose = 100,
    IdInstall = 102,
    IdProgressBar = 103,
    IdOptions = 200,
    IdProgressRow = 201,
    IdBrowse = 204,
    IdPathText = 205,
    IdLicence = 206,
    IdDesktopShortcut = 207,
    IdChangeFolder = 300,
    IdBackArrow = 310,
    IdBack = 311,
    IdTips = 350,
    IdFirstTip = 351,
    IdPathRow = 500,
    IdEditorLabelRow = 501,
    IdEditorRow = 502,
    IdOfferQuillo = 503,
    IdOfferBrowser = 504,
};

const UINT_PTR kCompletionTimer = 1025;
const UINT_PTR kFullBarTimer = 1026;
const UINT kTimerPeriod = 200;
const UINT kDpiChanged = 0x02E0; // WM_DPICHANGED, absent from XP-era headers

// The reports of the install, posted to the window's own thread, values only:
// a step: wParam = MAKEWPARAM(nStep, errorCode), lParam = nProgress;
const UINT WM_INSTALLPROGRESS = WM_APP + 0x125;
// the extraction's total: wParam = its low 32 bits, lParam = its high 32 bits;
const UINT WM_SETTOTALFILESIZE = 3012;
// bytes just written: wParam = the count;
const UINT WM_ADDCURRENTFILESIZE = 3013;
// a post-install item about to run: wParam = its index (from 1), lParam = the count.
const UINT WM_ITEMPROGRESS = WM_APP + 0x126;

const wchar_t kCaption[] = L"NorvaneSorbix";
const wchar_t kExitQuestion[] = L"退出安装程序将无法完成安装，确定退出安装吗？";
const wchar_t kBadFolder[] = L"您选择的路径不正确，请重新选择。";
const wchar_t kDriveRoot[] = L"不能安装在根目录，请重新选择。";
const wchar_t kNoSpace[] = L"您选择的磁盘空间不足，请重新选择。";
const wchar_t kBrowseTitle[] = L"请选择 NorvaneSorbix 安装路径";
const wchar_t kFailedExtract[] = L"释放安装文件失败，安装未完成。";
const wchar_t kFailedRegister[] = L"注册组件失败，安装未完成。";
const wchar_t kFailedForeignFolder[] = L"开始菜单文件夹属于 Quillo Office，不能覆盖安装，安装未完成。";
const wchar_t kFailedFolderBefore[] = L"无法创建安装目录 ";
const wchar_t kFailedFolderAfter[] = L"，安装未完成。";
const wchar_t kFailedOther[] = L"安装过程中发生错误，安装未完成。";

// What the product needs on its drive, in MiB.
const double kRequiredMiB = 180.0;

// Set when the install begins and never cleared: a second Enter or click cannot start another.
BYTE g_bInstallStarted = 0;

int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

} // namespace

CMainDlg::CMainDlg() : CVelDialogImpl(103) {}

CMainDlg::~CMainDlg() = default;

LRESULT CMainDlg::OnOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_NOTIFY: {
        const auto* head = reinterpret_cast<const VelNotifyHeader*>(lParam);
        if (wParam != ViewControlId || !head || head->code != velnotify::NotifyClick) break;
        OnClick(head->itemId);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kCompletionTimer) {
            OnCompletionTimer();
            return 0;
        }
        if (wParam == kFullBarTimer) {
            if (m_nLastProgress >= 100) g_ProgressBar.SetPercent(100);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if (OnSysCommand(wParam)) return 0;
        break;
    case kDpiChanged:
        // The dialog lays the elements out for the new DPI; the edit box is ours to move.
        SetVelDpi(HIWORD(wParam));
        if (m_pPathEdit) m_pPathEdit->ApplyDpi();
        break;
    case WM_SETTOTALFILESIZE: {
        const ULONGLONG total =
            (static_cast<ULONGLONG>(static_cast<DWORD>(lParam)) << 32) | static_cast<DWORD>(wParam);
        WriteLog("OnSetTotalFileSize :%d, ", static_cast<int>(static_cast<UINT>(total)));
        g_ProgressBar.SetTotalSize(total);
        return 0;
    }
    case WM_ADDCURRENTFILESIZE: {
        const UINT count = static_cast<UINT>(wParam);
        WriteLog("AddCurrentFileSize :%d, ", static_cast<int>(count));
        g_ProgressBar.AddDoneSize(count);
        return 0;
    }
    case WM_ITEMPROGRESS:
        g_ProgressBar.OnItemProgress(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_INSTALLPROGRESS:
        OnProgressReport(static_cast<int>(lParam), static_cast<short>(LOWORD(wParam)),
                         static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_DESTROY:
        m_hReportWnd = nullptr;
        ::KillTimer(m_hWnd, kCompletionTimer);
        ::KillTimer(m_hWnd, kFullBarTimer);
        break;
    default:
        break;
    }
    handled = false;
    return 0;
}

LRESULT CMainDlg::OnInitDialog() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    m_hBigIcon.reset(
        static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(128), IMAGE_ICON,
                                        ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
    m_hSmallIcon.reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(128), IMAGE_ICON,
                                                       ::GetSystemMetrics(SM_CXSMICON),
                                                       ::GetSystemMetrics(SM_CYSMICON), 0)));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hBigIcon.get()));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon.get()));

    SetItemCheck(IdLicence);
    SetItemCheck(IdDesktopShortcut);
    SetItemCheck(IdOfferQuillo);
    SetItemCheck(IdOfferBrowser);

    const std::wstring fixed = g_Install.m_strInstallDir;
    WriteLog("init installPath: orgPath:%ws", fixed.c_str());
    if (!fixed.empty()) {
        m_strInstallPath = fixed;
    } else {
        m_strInstallPath = ReadInstallRoot();
        WriteLog("reg installPath: orgPath:%ws", m_strInstallPath.c_str());
        if (m_strInstallPath.empty()) m_strInstallPath = GetDefaultInstallPath();
    }
    m_strInstallPath = platform::WithTrailingBackslash(m_strInstallPath);
    m_nDesktopShortcut = m_nOfferQuillo = m_nOfferBrowser = 1;
    SetItemText(IdPathText, m_strInstallPath);

    g_ProgressBar.SetImages((m_strImageDir + L"cgpb_fg.png").c_str(),
                            (m_strImageDir + L"cgpb_bg.png").c_str(),
                            (m_strImageDir + L"cgpb_polish.png").c_str());
    const RECT barRect = {120, 45, 582, 55};
    g_ProgressBar.Create(m_view.Handle(), barRect, WS_CHILD | WS_VISIBLE, 0, IdProgressBar);

    if (m_pInstanceView)
        *static_cast<volatile UINT32*>(m_pInstanceView) =
            static_cast<UINT32>(reinterpret_cast<UINT_PTR>(m_hWnd));
    m_hReportWnd = m_hWnd;
    m_bCreated = true;
    m_pPathEdit.reset();
    return 1;
}

void CMainDlg::OnClick(UINT itemId) {
    switch (itemId) {
    case IdMinimise:
        ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case IdClose:
        OnExitConfirmation();
        break;
    case IdInstall:
    case IdEnter:
        OnInstall();
        break;
    case IdLicence:
    case IdDesktopShortcut:
    case IdOfferQuillo:
        OnOptionClick();
        break;
    case IdBrowse:
        OnBrowseFolder();
        break;
    case IdChangeFolder:
        OnShowFolderEditor();
        break;
    case IdBack:
        OnBackFromFolderEditor();
        break;
    default:
        // Esc and the close command arrive as item 2: the window stays.
        break;
    }
}

void CMainDlg::OnOptionClick() {
    m_bLicenceAccepted = GetItemCheck(IdLicence) ? 1 : 0;
    EnableItem(IdInstall, m_bLicenceAccepted != 0);
}

void CMainDlg::OnShowFolderEditor() {
    const std::wstring text = GetItemText(IdPathText);
    SetItemVisible(IdOptions, false);
    SetItemVisible(IdChangeFolder, true);
    SetItemVisible(IdBackArrow, true);
    SetItemVisible(IdBack, true);
    EnableItem(IdBrowse, true);
    EnableItem(IdBack, true);
    SetItemVisible(IdPathRow, false);
    SetItemVisible(IdEditorLabelRow, true);
    SetItemVisible(IdEditorRow, true);

    if (!m_pPathEdit) m_pPathEdit.reset(new NRichEdit);
    if (!m_pPathEdit->Exists()) {
        // The edit box lives on the view, over the body; the view is where its rectangle is measured.
        m_pPathEdit->Create(m_view.Handle());
    }
    m_pPathEdit->Show(SW_SHOWNORMAL);
    m_pPathEdit->SetText(text);
}

void CMainDlg::OnBackFromFolderEditor() {
    const std::wstring text =
        (m_pPathEdit && m_pPathEdit->Exists()) ? m_pPathEdit->GetText() : m_strInstallPath;
    SetItemText(IdPathText, text);
    EnableItem(IdBack, false);
    SetItemVisible(IdChangeFolder, true);
    SetItemVisible(IdBackArrow, false);
    SetItemVisible(IdBack, false);
    SetItemVisible(IdMinimise, true);
    SetItemVisible(IdClose, true);
    SetItemVisible(IdOptions, true);
    SetItemVisible(IdPathRow, true);
    SetItemVisible(IdEditorLabelRow, false);
    SetItemVisible(IdEditorRow, false);
    EnableItem(IdMinimise, true);
    EnableItem(IdClose, true);
    if (m_pPathEdit) m_pPathEdit->Show(SW_HIDE);
}

void CMainDlg::OnBrowseFolder() {
    std::wstring start = m_strInstallPath;
    if (!::PathFileExistsW(start.c_str())) start = install_folder::CutBackTwoLevels(start);

    BROWSEINFOW info = {};
    info.hwndOwner = ::GetActiveWindow();
    info.lpszTitle = kBrowseTitle;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_SHAREABLE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    LPITEMIDLIST chosen = ::SHBrowseForFolderW(&info);
    if (!chosen) return;

    wchar_t path[MAX_PATH] = {};
    const BOOL got = ::SHGetPathFromIDListW(chosen, path);
    ::CoTaskMemFree(chosen);
    // A choice without a file-system path (none should be offered) changes nothing.
    if (!got || !path[0]) return;

    const std::wstring normalised = install_folder::Normalise(path);
    SetItemText(IdPathText, normalised);
    if (m_pPathEdit) m_pPathEdit->SetText(normalised);
    m_strInstallPath = normalised + L"\\";
}

void CMainDlg::Refuse(const wchar_t* text) {
    // The box has no owner, so when it closes the system activates whichever window comes next (the
    // window's own shadow, or another program's): the keys would go there. The window and the control
    // that had the keys get them back, as they were before the refusal.
    HWND focus = ::GetFocus();
    ::MessageBoxW(nullptr, text, kCaption, MB_OK | MB_ICONERROR);
    if (!::IsWindow(m_hWnd)) return;
    ::SetForegroundWindow(m_hWnd);
    if (focus && ::IsWindow(focus) && (focus == m_hWnd || ::IsChild(m_hWnd, focus))) ::SetFocus(focus);
}

bool CMainDlg::HasEnoughSpace(const std::wstring& path, bool& queried) {
    ULARGE_INTEGER available = {}, total = {}, free = {};
    const std::wstring drive = path.substr(0, 2);
    queried = ::GetDiskFreeSpaceExW(drive.c_str(), &available, &total, &free) != 0;
    if (!queried) {
        WriteLog("GetDiskFreeSpaceEx error:%d, path:%ws", static_cast<int>(::GetLastError()), drive.c_str());
        return false;
    }
    return static_cast<double>(free.QuadPart) / 1024.0 / 1024.0 >= kRequiredMiB;
}

void CMainDlg::OnInstall() {
    if (!m_bLicenceAccepted || g_bInstallStarted) return;

    const std::wstring typed =
        (m_pPathEdit && m_pPathEdit->Exists()) ? m_pPathEdit->GetText() : GetItemText(IdPathText);
    m_strInstallPath = install_folder::CleanTyped(typed);
    if (!install_folder::IsWellFormed(m_strInstallPath) ||
        !NFunction::CreateDeepDirectory(m_strInstallPath)) {
        Refuse(kBadFolder);
        return;
    }
    if (platform::IsDriveRoot(m_strInstallPath)) {
        Refuse(kDriveRoot);
        return;
    }
    WriteLog("setup1 installPath: orgPath:%ws", m_strInstallPath.c_str());
    const std::wstring normalised = install_folder::Normalise(m_strInstallPath);
    WriteLog("setup2 installPath: orgPath:%ws", normalised.c_str());

    bool queried = false;
    if (!HasEnoughSpace(normalised, queried)) {
        // A drive that cannot be examined is not trusted with the product either.
        Refuse(queried ? kNoSpace : kBadFolder);
        NFunction::RemoveEmptyDirectories(normalised);
        return;
    }

    g_bInstallStarted = 1;
    if (m_pPathEdit) m_pPathEdit->Show(SW_HIDE);
    ShowProgressPage();
    m_nDesktopShortcut = GetItemCheck(IdDesktopShortcut) ? 1 : 0;
    m_nOfferQuillo = GetItemCheck(IdOfferQuillo) ? 1 : 0;
    m_nOfferBrowser = GetItemCheck(IdOfferBrowser) ? 1 : 0;
    const std::wstring parent = install_folder::ParentOfProductFolder(normalised);
    WriteLog("installPath: orgPath:%ws", parent.c_str());
    // The folder the user saw and the window checked is the one installed to: a folder given on the
    // command line was only the one the window showed first.
    g_Install.m_strInstallDir.clear();
    g_Install.SetInstallDir(parent);
    g_Install.m_nDesktopShortcut = m_nDesktopShortcut;
    g_Install.m_nOfferQuillo = m_nOfferQuillo;
    g_Install.m_nOfferBrowser = m_nOfferBrowser;
    SetItemVisible(IdInstall, false);
    SetItemVisible(IdChangeFolder, false);
    SetItemVisible(IdBackArrow, false);
    SetItemVisible(IdBack, false);
    SetItemVisible(IdMinimise, true);
    SetItemVisible(IdClose, true);
    g_Install.StartInstall(0, 0, this);
    g_ProgressBar.Start();
}

void CMainDlg::ShowProgressPage() {
    EnableItem(IdMinimise, false);
    EnableItem(IdClose, false);
    SetItemVisible(IdOptions, false);
    SetItemVisible(IdPathRow, false);
    SetItemVisible(IdEditorLabelRow, false);
    SetItemVisible(IdEditorRow, false);
    SetItemVisible(IdInstall, false);
    SetItemVisible(IdProgressRow, true);
    SetItemVisible(IdTips, true);
    SetItemVisible(IdSecondBackground, true);
    SetItemAttribute(IdSecondBackground, "skin", "second_jpg");
    ::SetTimer(m_hWnd, kCompletionTimer, kTimerPeriod, nullptr);
}

void CMainDlg::PostReport(UINT message, WPARAM wParam, LPARAM lParam) {
    // The reporting threads never touch the window: it acts on the report on its own thread.
    if (HWND window = m_hReportWnd) ::PostMessageW(window, message, wParam, lParam);
}

void CMainDlg::OnStep(int progress, int step, int errorCode, const wchar_t*) {
    if (errorCode != InstallErrExtract && errorCode != InstallErrRegister &&
        errorCode != InstallErrForeignFolder)
        WriteLog("OnInstallProgress nStep:%d, nProgress:%d, m_nProgressCount:%d, errorCode:%d", step,
                 progress, m_nProgressCount, errorCode);
    PostReport(WM_INSTALLPROGRESS, MAKEWPARAM(static_cast<WORD>(step), static_cast<WORD>(errorCode)),
               static_cast<LPARAM>(progress));
}

void CMainDlg::OnTotalBytes(ULONGLONG total) {
    PostReport(WM_SETTOTALFILESIZE, static_cast<WPARAM>(static_cast<DWORD>(total)),
               static_cast<LPARAM>(static_cast<DWORD>(total >> 32)));
}

void CMainDlg::OnBytesWritten(UINT32 count) {
    PostReport(WM_ADDCURRENTFILESIZE, static_cast<WPARAM>(count), 0);
}

void CMainDlg::OnItem(int index, int count) {
    PostReport(WM_ITEMPROGRESS, static_cast<WPARAM>(index), static_cast<LPARAM>(count));
}

void CMainDlg::OnProgressReport(int nProgress, int nStep, int errorCode) {
    if (m_bFailed) return;
    // Every error code ends the install, also one this window has no words of its own for.
    if (errorCode != InstallErrNone) {
        OnInstallFailed(errorCode);
        return;
    }
    // Only the engine's five steps have a picture and a place in the table.
    if (nStep < StepPrepare || nStep > StepFinish) return;
    // Earlier tips stay visible underneath: all five lie at the same place.
    SetItemVisible(IdFirstTip + static_cast<UINT>(nStep), true);
    if (nProgress > m_nProgressCount) {
        m_nLastProgress = nProgress;
        g_ProgressBar.SetStepIndex(nStep);
        g_ProgressBar.SetPercent(static_cast<UINT>(StepProgress[nStep]));
        ::SetTimer(m_hWnd, kFullBarTimer, kTimerPeriod, nullptr);
    }
    m_view.NotifyAccessibleValueChange(IdProgressBar);
}

void CMainDlg::OnCompletionTimer() {
    if (m_bFailed || !g_Install.WaitInstall(0)) return;
    // A worker that ended without its result failed, whether it said so or not. What it said was
    // posted before it ended and may still wait behind this timer.
    if (!g_Install.m_bResult) {
        int reported = InstallErrNone;
        MSG pending;
        while (::PeekMessageW(&pending, m_hWnd, WM_INSTALLPROGRESS, WM_INSTALLPROGRESS, PM_REMOVE))
            if (reported == InstallErrNone) reported = static_cast<short>(HIWORD(pending.wParam));
        OnInstallFailed(reported);
        return;
    }
    ::KillTimer(m_hWnd, kCompletionTimer);
    ::KillTimer(m_hWnd, kFullBarTimer);
    g_ProgressBar.SetPercent(100);
    // The bar's threads draw the full bar meanwhile.
    ::Sleep(300);
    g_ProgressBar.Stop();
    WriteLog("EndDialog");
    EndDialog(kInstallEnded);
}

std::wstring InstallFailureText(int errorCode, const std::wstring& installFolder) {
    // An install folder that is not there (not made, or its drive gone) is the cause whatever step
    // then failed on it.
    const DWORD attributes = ::GetFileAttributesW(installFolder.c_str());
    const bool folderThere = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (errorCode != InstallErrForeignFolder && !installFolder.empty() && !folderThere)
        return kFailedFolderBefore + installFolder + kFailedFolderAfter;
    switch (errorCode) {
    case InstallErrExtract:
        return kFailedExtract;
    case InstallErrRegister:
        return kFailedRegister;
    case InstallErrForeignFolder:
        return kFailedForeignFolder;
    default:
        return kFailedOther;
    }
}

void CMainDlg::OnInstallFailed(int errorCode) {
    m_bFailed = true;
    ::KillTimer(m_hWnd, kCompletionTimer);
    ::KillTimer(m_hWnd, kFullBarTimer);
    g_ProgressBar.Stop();
    // The folder the worker makes first: the product's own folder goes inside it.
    std::wstring folder = g_Install.m_strInstallDir;
    if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    const std::wstring text = InstallFailureText(errorCode, folder);
    WriteLog("install failed, errorCode:%d, %ws", errorCode, text.c_str());
    ::MessageBoxW(m_hWnd, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
    EndDialog(kInstallFailed);
}

void CMainDlg::OnExitConfirmation() {
    if (::MessageBoxW(m_hWnd, kExitQuestion, kCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    m_bExitConfirmed = true;
    EndDialog(kUserLeft);
}

bool CMainDlg::InstallingPageShown() {
    CVelWindow* row = FindItem(IdProgressRow);
    return row && !(row->m_uState & VelStateHidden);
}

bool CMainDlg::OnSysCommand(WPARAM command) {
    if ((command & 0xFFF0) != SC_CLOSE || InstallingPageShown()) return false;
    // Before the install nothing is lost: the system close leaves at once.
    EndDialog(kUserLeft);
    return true;
}
