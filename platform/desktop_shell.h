#pragma once
// Opening a document or web address as the user of the desktop rather than as this process. The
// installer runs elevated; a browser it started itself would run with administrator rights too.
#include <windows.h>

#include <string>

namespace platform {

// Asks the desktop's own shell (Explorer, through its COM shell window) to open target with its
// default verb; the program then runs as the desktop's user, unelevated. S_OK when the shell took
// the request; a failure when there is no such shell window (Windows XP's shell offers none to other
// processes, a desktop without Explorer, a service) or it refused.
HRESULT OpenThroughDesktopShell(const std::wstring& target);

// OpenThroughDesktopShell, else ShellExecute "open" from this process, as before; true when one of
// them accepted the target.
bool OpenAsDesktopUser(const std::wstring& target);

} // namespace platform
