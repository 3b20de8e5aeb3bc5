#pragma once
// What the packer checks before it packs a packet (and what --verify checks in a built installer):
// every entry is a name Windows can take, no two differ only in case, paths fit the default install
// folder, and the archive opens and decodes intact with exactly the decoders the installer has.
#include <cstddef>
#include <string>
#include <vector>

namespace packet_check {

struct Entry {
    std::wstring path; // relative, "/" or "\" between the parts
    bool isDir = false;
};

// The first entry Windows would refuse or that two entries would clash on, as the message's text
// ("\"Tovra/CON.txt\": CON is a device name on Windows"); empty when every entry is fine. With
// checkLength, paths are measured as the installer writes them into the default install folder.
std::string CheckNames(const std::vector<Entry>& entries, bool checkLength);

// Opens the 7z archive, checks its entries like CheckNames, refuses encrypted entries and methods
// the installer does not read, then decodes every entry and checks its CRC. Empty when all is fine.
std::string CheckArchive(const unsigned char* data, size_t size, bool checkLength);

// The bytes of the entry `name` (compared ignoring case) of a 7z archive; false when it has none or
// it does not decode.
bool ReadEntry(const unsigned char* data, size_t size, const std::wstring& name, std::string& out);

// The methods and filters the installer reads, as 7-Zip names them ("LZMA, LZMA2, ...").
std::string ReadableMethods();

// UTF-8 for messages; a wide path from UTF-8 (false when the bytes are not UTF-8).
std::string ToUtf8(const std::wstring& text);
bool FromUtf8(const std::string& text, std::wstring& out);

// Where packet 1 lands when the user keeps the default: a 32-bit program on 64-bit Windows gets
// "Program Files (x86)", the longer of the two.
extern const wchar_t kDefaultInstallFolder[];

} // namespace packet_check
