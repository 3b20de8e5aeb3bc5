#pragma once
// What the sample product's programs share: recording their command line for tests and the demo,
// the registry keys of the product, and small path helpers. The programs are stand-ins for the
// real client: they make the effects the installer relies on and nothing else (no network).
#include <windows.h>

#include <string>

namespace tovra {

// Keys of the product, always in the 32-bit registry view that these 32-bit programs get.
inline const wchar_t kProductKey[] = L"SOFTWARE\\Tovra";
inline const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra";
// The shell extension version that config.exe registers unless TOVRA_SHELLEXT_VERSION overrides it.
inline const wchar_t kShellExtVersion[] = L"3.2.0.1180";
inline const wchar_t kDefaultStartMenuDir[] = L"Sorbix";
inline const wchar_t kShortcutName[] = L"Sorbix.lnk";
inline const wchar_t kDriverName[] = L"tovradisk.sys";

// The file that receives one line per program start: the path in the environment variable
// TOVRA_CMDLINES when it is set, otherwise %TEMP%\TovraSample\cmdlines.txt.
std::wstring RecordFilePath();
// Appends "<program name>|<arguments exactly as received>" (UTF-8, CRLF) to the record file.
// The arguments are the command line after the program's own token, blanks included, so a test
// sees the switch text the installer composed, character for character.
bool RecordCommandLine(const wchar_t* programName);
// When the environment variable TOVRA_HOLD_DIR names a folder that holds "<program name>.hold",
// waits until that file is gone (at most ten minutes): a test or the demo holds the installer at a
// known step, looks at it, then lets it go on by deleting the file.
void WaitWhileHeld(const wchar_t* programName);
// The command line without the program's own token (quoted or not); nothing is trimmed.
std::wstring ArgumentsOf(const std::wstring& commandLine);

// Folder of the running program, with a trailing backslash.
std::wstring ModuleDir();
std::wstring WithBackslash(std::wstring path);
std::wstring ParentDir(const std::wstring& path); // without a trailing backslash

// A shell folder (CSIDL_*) with a trailing backslash, empty when unknown.
std::wstring ShellFolder(int csidl);

std::string Utf8FromWide(const std::wstring& text);

} // namespace tovra
