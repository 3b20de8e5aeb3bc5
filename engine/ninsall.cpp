#include "engine/ninsall.h"

#include "sysutil/install_log.h"
#include "engine/install_target.h"
#include "engine/previous_install.h"
#include "engine/setup_config.h"
#include "engine/setup_items.h"
#include "platform/string_util.h"
#include "sysutil/nfunction.h"

NInsall g_Install;

NInsall::~NInsall() {
    if (!m_strTempDir.empty()) NFunction::DeleteDirectoryTree(m_strTempDir);
}

void NInsall::SetInstallDir(std::wstring& installDir, const std::wstring& path) {
    if (!installDir.empty()) return;
    installDir = platform::WithTrailingBackslash(path);
}

BOOL NInsall::Init() {
    // A fresh folder for this run's packet 0.
    const std::wstring temp = NFunction::NewTempFolderName(L"quillo");
    if (temp.empty()) {
        WriteLog("Init no temporary folder, error:%d", static_cast<int>(::GetLastError()));
        return 0;
    }
    m_strTempDir = temp + L"\\";
    if (!NFunction::CreateDeepDirectory(m_strTempDir)) {
        m_strTempDir.clear();
        return 0;
    }
    if (!m_packetLoader.LoadImageToMem()) return 0;
    // Each refusal says what was wrong: the log is how a damaged download is recognised.
    if (m_packetLoader.FileSize() < 0x100000) {
        WriteLog("Init installer file too small:%u", m_packetLoader.FileSize());
        return 0;
    }
    if (!m_packetLoader.LocatePacketBlock()) {
        WriteLog("Init packet block not found");
        return 0;
    }
    if (!m_packetLoader.ExtractPacket(0, m_strTempDir)) return 0;
    return ParseConfig(*this, m_strTempDir + L"setup.xml");
}

bool NInsall::StartLoadPacketData() {
    return m_packetLoader.LoadProductPacket();
}

BOOL NInsall::StartInstall(BOOL silent, BOOL cover, IInstallProgress* progress) {
    m_pProgress = progress;
    m_bInstallCover = cover;
    m_bSilent = silent;
    if (m_strInstallDir.empty()) return 0;
    m_bResult = 0;
    if (!silent && !cover)
        m_hFinishEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, L"{A4B50035-FB9F-49d6-8F0A-713F8FFA6A13}"));
    m_hThread.reset(::CreateThread(nullptr, 0, InstallWorker, this, 0, nullptr));
    return m_hThread ? 1 : 0;
}

BOOL NInsall::WaitInstall(DWORD timeout) {
    if (!m_hThread) return 1;
    if (::WaitForSingleObject(m_hThread.get(), timeout) == WAIT_TIMEOUT) return 0;
    m_hThread.reset();
    return 1;
}

BOOL NInsall::Register() {
    WriteLog("RunApp Register ...");
    BOOL ran = RunSetupItems(*this);
    WriteLog("RunApp Register return:%d", ran);
    BOOL ok = ran ? 1 : 0;
    WriteLog("NInsall::Register return:%d", ok);
    return ok;
}

void NInsall::Report(int progress, int step, int errorCode, const wchar_t* text) {
    if (m_pProgress) m_pProgress->OnStep(progress, step, errorCode, text);
}

namespace {

// Every report of the worker carries its step's entry of the progress table.
void ReportStep(NInsall& engine, int step, int error, const wchar_t* text) {
    engine.Report(StepProgress[step], step, error, text);
}

// From the install folder to the post-install items; any return ends the install early, and the
// caller still runs the closing steps. Nothing of the old version is touched before the folder is
// known to take the product.
void RunInstallSteps(NInsall& engine) {
    OldProduct old;
    if (!CheckOldProduct(engine, old)) return; // the refusal was reported by CheckOldProduct
    switch (PrepareInstallTarget(engine.m_strInstallDir, engine.m_packetLoader)) {
    case TargetState::Ready:
        break;
    case TargetState::NoPacket:
        ReportStep(engine, StepExtract, InstallErrExtract, L"释放安装文件失败");
        return;
    default:
        // Like a folder that cannot be made: no report, the end of the worker says it.
        return;
    }
    CloseRunningClient(engine);
    RemoveOldProduct(engine, old);
    ProbePartnerProducts(engine);

    ReportStep(engine, StepExtract, InstallErrNone, L"正在释放安装文件");
    // Made again: the old version's uninstaller may have removed it with its own folder.
    if (!NFunction::CreateDeepDirectory(engine.m_strInstallDir)) {
        WriteLog("CreateDeepDirectory error! %ws", engine.m_strInstallDir.c_str());
        return;
    }
    WriteLog("install begin...");
    NFunction::SetWow64Redirection(FALSE);
    bool extracted = !engine.m_strInstallDir.empty() &&
                     engine.m_packetLoader.ExtractProductFiles(engine.m_strInstallDir, engine.m_pProgress);
    NFunction::SetWow64Redirection(TRUE);
    if (!extracted) {
        ReportStep(engine, StepExtract, InstallErrExtract, L"释放安装文件失败");
        return;
    }
    engine.m_packetLoader.ReleaseImage();
    ReportStep(engine, StepRegister, InstallErrNone, L"正在注册组件");
    if (!engine.Register()) {
        ReportStep(engine, StepRegister, InstallErrRegister, L"注册组件失败");
        return;
    }
    engine.m_bResult = 1;
}

} // namespace

DWORD WINAPI NInsall::InstallWorker(LPVOID param) {
    NInsall& engine = *static_cast<NInsall*>(param);
    try {
        ReportStep(engine, StepPrepare, InstallErrNone, L"正在准备安装");
        NFunction::EnableDebugPrivilege();
        DWORD start = ::GetTickCount();
        engine.m_bResult = 0;
        RunInstallSteps(engine);
        // Unsigned subtraction stays right across a wrap of the tick counter.
        engine.m_dwCostTime = ::GetTickCount() - start;
        if (engine.m_bResult) ReportStep(engine, StepFinish, InstallErrNone, L"安装成功");
        if (engine.m_hFinishEvent) {
            WriteLog("wait ostramain");
            ::WaitForSingleObject(engine.m_hFinishEvent.get(), 500);
            WriteLog("wait ostramain end");
        }
        WriteLog("install end, return:%d, install cost time:%dms", engine.m_bResult, engine.m_dwCostTime);
    } catch (...) {
        // No exception leaves the thread; the install counts as failed.
        engine.m_bResult = 0;
    }
    return 0;
}
