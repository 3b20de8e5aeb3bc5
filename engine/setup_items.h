#pragma once
// The post-install items of setup.xml: the configuration program, the partner downloaders, the
// client and the partner report, started once the product's files are in place.
#include <windows.h>

#include <string>

class NInsall;

// Runs every item in list order; nonzero when every item that had to start did start.
BOOL RunSetupItems(NInsall& engine);
// A new folder under the temporary folder for one downloader copy, with a trailing backslash;
// empty when it could not be made.
std::wstring GetHelperTempDir();
// That folder under a given name: made new and writable only by administrators; empty when
// something already exists there or it cannot be made.
std::wstring MakeHelperDir(const std::wstring& folder);
