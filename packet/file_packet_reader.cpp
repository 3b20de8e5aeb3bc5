#include "packet/file_packet_reader.h"

bool FilePacketReader::ReadAt(UINT32 position, void* data, UINT32 size) {
    if (position > m_size || size > m_size - position) return false;
    return ReadFileAt(m_file, m_offset + position, data, size);
}

bool FilePacketReader::ReadFileAt(HANDLE file, UINT64 offset, void* data, UINT32 size) {
    BYTE* out = static_cast<BYTE*>(data);
    while (size != 0) {
        // The offset in the OVERLAPPED makes each read positioned, so that the background load and
        // the installing thread can read the same handle at once.
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!::ReadFile(file, out, size, &got, &at) || got == 0) return false;
        if (got > size) got = size;
        out += got;
        offset += got;
        size -= got;
    }
    return true;
}
