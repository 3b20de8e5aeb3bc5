#pragma once
// One decoded archive item held in memory until it is written out: the decoder's output is kept in
// the pieces it arrived in, so nothing is reallocated while the product is decoded.
#include <windows.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct MemoryFile {
    std::wstring path; // inside the archive, backslash-separated
    UINT32 size = 0;   // the sum of the chunk sizes
    std::list<std::vector<BYTE>> chunks;
};

// A memory file may not grow beyond this many bytes (500 MiB).
const UINT32 kMaxMemoryFileSize = 524288000;

// All memory files of one packet together may not hold more than this (512 MiB): the process has
// 2 GiB of address space, shared with the decoder, the window and the program itself. A packet
// that decodes to more is extracted from the file instead.
const UINT64 kMaxMemoryStoreSize = 536870912;

// Appends a copy of the bytes as a new chunk; false (nothing changed) when the file would exceed
// kMaxMemoryFileSize or memory is exhausted.
bool AppendChunk(MemoryFile& file, const void* data, UINT32 size);

// Key = folder of the item relative to the archive root, "." for root items; ordered by plain
// code-unit comparison so folders are written parents first.
using MemoryFileStore = std::map<std::wstring, std::list<std::unique_ptr<MemoryFile>>>;

// The store key of an item path: the part before its last backslash, or ".".
std::wstring MemoryFileKey(const std::wstring& path);
void StoreMemoryFile(MemoryFileStore& store, std::unique_ptr<MemoryFile> file);
