#include "sysutil/nfunction.h"

#include <shellapi.h>

#include "sysutil/install_log.h"
#include "platform/unique_handle.h"

namespace NFunction {

BOOL RunApp(const std::wstring& path, const std::wstring& parameters, DWORD wait, int show) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box from the shell: a silent install must never stop on a dialog, and the failure is
    // logged with its error code instead.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = path.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = show ? SW_SHOWDEFAULT : SW_HIDE;

    BOOL started = ::ShellExecuteExW(&info);
    // A document opened through DDE may leave no process handle even on success.
    platform::KernelHandle process(started ? info.hProcess : nullptr);
    if (!started) {
        WriteLog("NFunction::RunApp ShellExecuteEx error:%d, wait:%d, show:%d, path:%ws, cmd:%ws",
                 static_cast<int>(::GetLastError()), static_cast<int>(wait), show, path.c_str(),
                 parameters.c_str());
        return 0;
    }
    // Whether the program ended in time does not matter to the caller: it only wanted it started.
    if (wait && process) ::WaitForSingleObject(process.get(), wait);
    return 1;
}

} // namespace NFunction
