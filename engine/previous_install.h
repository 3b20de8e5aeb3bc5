#pragma once
// Before the new files go in: the running product is closed, an installed copy is removed with its
// own uninstaller while the user's account settings are kept, and the partner products are noted.
// All run on the install worker thread.
#include <windows.h>

#include <string>

class NInsall;

// An installed copy found by CheckOldProduct.
struct OldProduct {
    bool present = false; // the uninstall key holds every value needed to remove it
    std::wstring installDir;
};

// Asks the running client ("tovra.exe", then "sorbix.exe") to close and ends it after 5 s.
void CloseRunningClient(NInsall& install);
// Reads the uninstall key without changing anything, after putting back the account values a
// stopped run left in its backup. 0 when the install must stop (an installed copy and a foreign
// start-menu folder; reported), else 1.
BOOL CheckOldProduct(NInsall& install, OldProduct& old);
// Removes a present copy with its own uninstaller; the account values are backed up durably first
// and written back after. Sets m_bInstallCover.
void RemoveOldProduct(NInsall& install, const OldProduct& old);
// Both, one after the other.
BOOL ProcessOldProduct(NInsall& install);
// Sets m_bHasQuillo and m_bHasBrowser.
void ProbePartnerProducts(NInsall& install);
