#pragma once
// What a 7z archive holds, read from its headers alone: the item paths and their unpacked sizes,
// without decoding any data. The install step sizes the target and the memory load from it.
#include <windows.h>

#include <string>
#include <vector>

#include "packet/packet_reader.h"

struct ArchiveItem {
    std::wstring path; // backslash-separated, as the reader gives it
    UINT64 size = 0;   // unpacked bytes; 0 for a folder
    bool isFolder = false;
};

// False when the packet is no 7z archive the reader accepts (items is then empty).
bool ListArchiveItems(IPacketReader& packet, std::vector<ArchiveItem>& items);
inline bool ListArchiveItems(const BYTE* data, UINT32 size, std::vector<ArchiveItem>& items) {
    MemoryPacketReader packet(data, size);
    return ListArchiveItems(packet, items);
}

// The sum of the items' unpacked sizes.
UINT64 TotalUnpackedSize(const std::vector<ArchiveItem>& items);
