#pragma once
// Before the new files go in: the running product is closed, an installed copy is removed with its
// own uninstaller while the user's account settings are kept, and the partner products are noted.
// All run on the install worker thread.
#include <windows.h>

class NInsall;

// Asks the running client ("tovra.exe", then "sorbix.exe") to close and ends it after 5 s.
void CloseRunningClient(NInsall& install);
// 0 when the install must stop (an installed copy and a foreign start-menu folder), else 1; sets
// m_bInstallCover when the old copy is uninstalled.
BOOL ProcessOldProduct(NInsall& install);
// Sets m_bHasQuillo and m_bHasBrowser.
void ProbePartnerProducts(NInsall& install);
