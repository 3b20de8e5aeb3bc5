#pragma once
// A stretch of an open file read as a packet, with positioned reads. Reads leave none of the file's
// pages in the process, where a view of the whole file mapped for the install would keep every page
// it touched resident until the end (35 MiB of a 100 MB product's installer).
#include <windows.h>

#include "packet/packet_reader.h"

class FilePacketReader final : public IPacketReader {
public:
    // The file stays owned by the caller and must outlive the reader.
    FilePacketReader(HANDLE file, UINT64 offset, UINT32 size)
        : m_file(file), m_offset(offset), m_size(size) {}

    UINT32 Size() const override { return m_size; }
    // Where the packet starts in the file.
    UINT64 Offset() const { return m_offset; }
    bool ReadAt(UINT32 position, void* data, UINT32 size) override;

    // Reads exactly size bytes of the file from offset (any thread: the file pointer is not used).
    static bool ReadFileAt(HANDLE file, UINT64 offset, void* data, UINT32 size);

private:
    HANDLE m_file;
    UINT64 m_offset;
    UINT32 m_size;
};
