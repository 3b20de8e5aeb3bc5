#include "engine/setup_items.h"

#include <shlwapi.h>

#include "engine/install_root.h"
#include "engine/ninsall.h"
#include "engine/setup_config.h"
#include "platform/command_line_argument.h"
#include "platform/unique_handle.h"
#include "sysutil/install_log.h"
#include "sysutil/nfunction.h"

namespace {

enum ItemKind {
    KindPlain,
    KindConfig,
    KindRestartExplorer,
    KindClient,
    KindQuillo,
    KindBrowser,
    KindSendinfo
};

ItemKind KindOf(const SetupItem& item) {
    const wchar_t* path = item.path.c_str();
    // A config.exe item without the placeholder is an ordinary program run as written.
    if (!::lstrcmpiW(path, L"Tovra\\config.exe") && item.param.find(L"-setup") != std::wstring::npos)
        return KindConfig;
    if (!::lstrcmpiW(path, L"RestartExplorer")) return KindRestartExplorer;
    if (!::lstrcmpiW(path, L"Tovra\\sorbix.exe")) return KindClient;
    if (!::lstrcmpiW(path, L"Tovra\\res\\quillodl_sx.exe")) return KindQuillo;
    if (!::lstrcmpiW(path, L"Tovra\\res\\sorbixTool.exe")) return KindBrowser;
    if (!::lstrcmpiW(path, L"Sendinfo")) return KindSendinfo;
    return KindPlain;
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::wstring ConfigSwitches(const NInsall& engine, const std::wstring& pipeNumber) {
    using platform::Quote;
    using platform::QuoteArgument;
    std::wstring text = engine.m_nDesktopShortcut == 0 ? L" /DesktopState=0" : L" /DesktopState=1";
    if (!pipeNumber.empty()) text += L" /PipeNumber=" + QuoteArgument(pipeNumber, Quote::WhenNeeded);
    if (!engine.m_strStartMenuDirectory.empty())
        text += L" /StartMenuDirectory=" + QuoteArgument(engine.m_strStartMenuDirectory);
    if (!engine.m_strInstallDir.empty())
        text += L" /InstallPath=" + QuoteArgument(engine.m_strInstallDir + L"Tovra");
    if (engine.m_bReinstall) text += L" /ReinstallFlag=1";
    if (engine.m_bSilent) text += L" /S";
    if (GetLog().IsEnabled()) text += L" /DebugLog";
    if (engine.m_bInstallCover) text += L" /InstallCover";
    return text;
}

bool RunItem(const NInsall& engine, const SetupItem& item) {
    WriteLog("Run App:%ws, params=%ws", item.path.c_str(), item.param.c_str());
    return NFunction::RunApp(engine.m_strInstallDir + item.path, item.param, static_cast<DWORD>(item.wait),
                             item.show) != 0;
}

// Returns false when the item has to be run from the install folder instead.
bool RunDownloaderCopy(const NInsall& engine, const SetupItem& item, const wchar_t* copyName,
                       const wchar_t* partner, std::wstring& partners) {
    std::wstring folder = GetHelperTempDir();
    if (folder.empty()) return false;
    std::wstring source = engine.m_strInstallDir + item.path;
    std::wstring copy = folder + copyName;
    if (!::CopyFileW(source.c_str(), copy.c_str(), TRUE)) return false;
    // Held until it has started: nobody renames, replaces or rewrites the program we copied meanwhile.
    platform::FileHandle held(
        ::CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held) {
        WriteLog("downloader copy not held, error:%d, %ws", static_cast<int>(::GetLastError()), copy.c_str());
        return false;
    }
    ::DeleteFileW(source.c_str());
    // Started from the copy so that the install folder keeps no partner program; whether it started
    // does not make the install fail.
    NFunction::RunApp(copy, item.param, static_cast<DWORD>(item.wait), item.show);
    WriteLog("Run App:%ws, params=%ws", copy.c_str(), item.param.c_str());
    if (!partners.empty()) partners += L":";
    partners += partner;
    return true;
}

} // namespace

std::wstring GetHelperTempDir() {
    const std::wstring folder = NFunction::NewTempFolderName(L"tovra");
    if (folder.empty()) return std::wstring();
    // Two downloaders started within one tick would ask for the same name; the second gets a
    // numbered one rather than the first one's folder.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::wstring made =
            MakeHelperDir(folder + (attempt ? L"_" + std::to_wstring(attempt) : std::wstring()) + L"\\");
        if (!made.empty()) return made;
    }
    return std::wstring();
}

std::wstring MakeHelperDir(const std::wstring& folder) {
    // %TEMP% belongs to the user, and the downloader runs with our rights: its folder must be new
    // and closed to other users, or another program could put its own in its place.
    if (!NFunction::CreateAdminOnlyDirectory(folder)) {
        WriteLog("helper folder refused:%ws", folder.c_str());
        return std::wstring();
    }
    return folder;
}

BOOL RunSetupItems(NInsall& engine) {
    std::wstring pipeNumber;
    if (!ReadOemPipeNumber(&pipeNumber)) pipeNumber.clear();
    // It goes onto config.exe's command line as it is: only a version-like number is taken.
    if (pipeNumber.find_first_not_of(L"0123456789.") != std::wstring::npos) {
        WriteLog("PipeNumber ignored:%ws", pipeNumber.c_str());
        pipeNumber.clear();
    }
    std::wstring partners;
    int failures = 0;
    const int count = static_cast<int>(engine.m_lstItems.size());
    int index = 0;
    for (const SetupItem& listed : engine.m_lstItems) {
        ++index;
        if (engine.m_pProgress) engine.m_pProgress->OnItem(index, count);
        SetupItem item = listed;
        bool run = true;
        switch (KindOf(item)) {
        case KindPlain:
            break;
        case KindConfig:
            ReplaceAll(item.param, L"-setup", ConfigSwitches(engine, pipeNumber));
            break;
        case KindRestartExplorer:
            run = false;
            break;
        case KindClient: {
            if ((engine.m_bConfigSilent && engine.m_bDontPopMsgBox) || !engine.m_bStartClient) {
                run = false;
                break;
            }
            if (engine.m_bShowRegPage) item.param += L" -showregpage";
            if (engine.m_bReinstall) item.param += L" -showwizard";
            item.param += engine.m_bSilent ? L" -setup silent" : L" -setup";
            if (engine.m_bReinstall) item.param += L" -reinstall";
            const std::wstring version = ReadProductValue(L"ShellExtVersion", MAX_PATH * sizeof(wchar_t));
            WriteLog("new ShellextVersion:%ws", version.c_str());
            // A reinstall into the same folder with the same shell extension is no first start.
            if (version == engine.m_strOldShellExtVersion &&
                !::lstrcmpiW(engine.m_strOldInstallRoot.c_str(), (engine.m_strInstallDir + L"Tovra").c_str()))
                ReplaceAll(item.param, L"-setup", L"");
            break;
        }
        case KindQuillo:
        case KindBrowser: {
            bool quillo = KindOf(item) == KindQuillo;
            bool declined = quillo ? engine.m_nOfferQuillo == 0 : engine.m_nOfferBrowser == 0;
            bool present = quillo ? engine.m_bHasQuillo : engine.m_bHasBrowser;
            if (engine.m_bSilent || declined || present) {
                ::DeleteFileW((engine.m_strInstallDir + item.path).c_str());
                run = false;
            } else if (RunDownloaderCopy(engine, item, quillo ? L"quillodl_sx.exe" : L"sorbixTool.exe",
                                         quillo ? L"quillo" : L"BaiduBrowser", partners)) {
                run = false;
            }
            break;
        }
        case KindSendinfo: {
            if (engine.m_bSilent || partners.empty()) {
                run = false;
                break;
            }
            item.param =
                L"-infohttp " + platform::QuoteArgument(L"infotype='exchange' value='" + partners + L"'");
            item.path = L"Tovra\\sorbix.exe";
            break;
        }
        }
        if (run && !RunItem(engine, item)) ++failures;
    }
    return failures == 0;
}
