/*
 * Builds memory files chunk by chunk and groups finished ones by folder in the store.
 */
#include "packet/memory_file.h"

#include <cstring>
#include <new>

bool AppendChunk(MemoryFile& file, const void* data, UINT32 size) {
    // Subtracting from the limit avoids the 32-bit wrap that file.size + size could hit.
    if (size > kMaxMemoryFileSize - file.size) return false;
    if (size == 0) return true;
    try {
        std::vector<BYTE> chunk(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
        file.chunks.push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Updated last, so a failed allocation leaves size matching the chunks.
    file.size += size;
    return true;
}

std::wstring MemoryFileKey(const std::wstring& path) {
    // "a\b\c.txt" gives "a\b"; "c.txt" gives ".".
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

void StoreMemoryFile(MemoryFileStore& store, std::unique_ptr<MemoryFile> file) {
    if (!file) return;
    store[MemoryFileKey(file->path)].push_back(std::move(file));
}
