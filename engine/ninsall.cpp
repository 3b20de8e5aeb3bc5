#include "engine/ninsall.h"

#include <cwchar>

#include "app/install_log.h"
#include "engine/setup_config.h"
#include "platform/string_util.h"
#include "sysutil/nfunction.h"

NInsall g_Install;

namespace {

// %TEMP%\quillo\~<tick in hex>\ : a fresh folder for this run's packet 0.
std::wstring MakeTempDirName() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t tick[16] = {};
    swprintf(tick, 16, L"%x", static_cast<unsigned>(::GetTickCount()));
    return platform::WithTrailingBackslash(temp) + L"quillo\\~" + tick + L"\\";
}

}  // namespace

NInsall::~NInsall() {
    if (!m_strTempDir.empty()) NFunction::DeleteDirectoryTree(m_strTempDir);
}

void NInsall::SetInstallDir(const std::wstring& path) {
    if (!m_strInstallDir.empty()) return;
    m_strInstallDir = platform::WithTrailingBackslash(path);
}

BOOL NInsall::Init() {
    m_strTempDir = MakeTempDirName();
    if (!NFunction::CreateDeepDirectory(m_strTempDir)) {
        m_strTempDir.clear();
        return 0;
    }
    if (!m_packetLoader.LoadImageToMem()) return 0;
    if (m_packetLoader.FileSize() < 0x100000) return 0;
    if (!m_packetLoader.LocatePacketBlock()) return 0;
    if (!m_packetLoader.ExtractPacket(0, m_strTempDir)) return 0;
    return ParseConfig(*this, m_strTempDir + L"setup.xml");
}

bool NInsall::StartLoadPacketData() { return m_packetLoader.LoadProductPacket(); }

BOOL NInsall::StartInstall(BOOL silent, BOOL cover) {
    m_bInstallCover = cover;
    m_bSilent = silent;
    if (m_strInstallDir.empty()) return 0;
    m_bResult = 0;
    if (!silent && !cover)
        m_hFinishEvent = ::CreateEventW(nullptr, TRUE, FALSE, L"{A4B50035-FB9F-49d6-8F0A-713F8FFA6A13}");
    m_hThread = ::CreateThread(nullptr, 0, InstallWorker, this, 0, nullptr);
    return m_hThread != nullptr;
}

BOOL NInsall::WaitInstall(DWORD timeout) {
    if (!m_hThread) return 1;
    if (::WaitForSingleObject(m_hThread, timeout) == WAIT_TIMEOUT) return 0;
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
    return 1;
}

BOOL NInsall::Register() { return 0; }

DWORD WINAPI NInsall::InstallWorker(LPVOID param) {
    // The install sequence is not part of this build yet: the worker ends without installing.
    NInsall* self = static_cast<NInsall*>(param);
    self->m_bResult = 0;
    WriteLog("install end, return:%d, install cost time:%dms", self->m_bResult, 0);
    return 0;
}
