#pragma once
// The rules by which the installer window turns what the user typed or chose into the folder the
// product goes to. The product always gets its own folder named "Tovra".
#include <string>

namespace install_folder {

// A chosen folder with the product's own folder: "E:\" gives "E:\Tovra"; otherwise one trailing
// separator is dropped and "\Tovra" appended unless the path already ends in exactly "\Tovra".
std::wstring Normalise(const std::wstring& folder);

// Typed text made into a folder path: blanks trimmed at both ends, a trailing backslash added unless
// it ends with a separator, and every run of backslashes collapsed to one.
std::wstring CleanTyped(const std::wstring& text);

// Whether a cleaned path has the form "X:\..." without ";" and without an empty last name. Whether
// the folder can be created is checked separately.
bool IsWellFormed(const std::wstring& path);

// The folder browser's start folder when the current one does not exist: two levels up
// ("...\Norvane\Tovra\" gives "...\Norvane").
std::wstring CutBackTwoLevels(const std::wstring& path);

// The parent of a normalised product folder: "D:\Apps\Tovra" gives "D:\Apps".
std::wstring ParentOfProductFolder(const std::wstring& normalised);

} // namespace install_folder
