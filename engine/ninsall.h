#pragma once
// The install engine: its run settings, its temporary folder and packet block, and the install
// worker thread.
#include <windows.h>

#include <list>
#include <string>

#include "engine/setup_item.h"
#include "packet/packet_loader.h"
#include "platform/unique_handle.h"
#include "sysutil/install_progress.h"

class NInsall {
public:
    NInsall() = default;
    ~NInsall();
    NInsall(const NInsall&) = delete;
    NInsall& operator=(const NInsall&) = delete;

    BOOL Init();
    bool StartLoadPacketData();
    // progress receives every report of the worker, the extraction's included (null: none); it must
    // outlive the worker.
    BOOL StartInstall(BOOL silent, BOOL cover, IInstallProgress* progress);
    BOOL WaitInstall(DWORD timeout);
    BOOL Register();
    // Hands a step report to the receiver StartInstall was given, when there is one.
    void Report(int progress, int step, int errorCode, const wchar_t* text);
    // Keeps the first folder it is given.
    void SetInstallDir(const std::wstring& path) { SetInstallDir(m_strInstallDir, path); }
    // The same rule on a folder held elsewhere, so that settings read apart from the engine keep it.
    static void SetInstallDir(std::wstring& installDir, const std::wstring& path);

    BOOL m_bSilent = 0;
    int m_bConfigSilent = 0;
    BOOL m_bInstallCover = 0;
    BOOL m_bResult = 0;
    platform::KernelHandle m_hThread;
    std::wstring m_strInstallDir;
    std::wstring m_strTempDir;
    int m_nDesktopShortcut = -1;
    int m_nOfferQuillo = -1;
    int m_nOfferBrowser = 0;
    CPacketLoader m_packetLoader;
    platform::KernelHandle m_hFinishEvent;
    DWORD m_dwCostTime = 0;
    BOOL m_bShowRegPage = 0;
    BOOL m_bReinstall = 0;
    BOOL m_bDontPopMsgBox = 0;
    BOOL m_bStartClient = 1;
    std::wstring m_strStartMenuDirectory;
    std::wstring m_strOldShellExtVersion;
    std::wstring m_strOldInstallRoot;
    IInstallProgress* m_pProgress = nullptr;
    std::list<SetupItem> m_lstItems;
    BOOL m_bHasQuillo = 0;
    BOOL m_bHasBrowser = 0;
    std::wstring m_strIid;
    std::wstring m_strTid1, m_strTid2;
    std::wstring m_strTod1, m_strTod2;
    std::wstring m_strVersionTypes;
    std::wstring m_strProductId;

private:
    static DWORD WINAPI InstallWorker(LPVOID param);
};

extern NInsall g_Install;
