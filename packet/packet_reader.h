#pragma once
// Where an extraction reads its packet from, a piece at a time as the decoder asks for it: a
// stretch of the installer file (file_packet_reader.h), or bytes already in memory.
#include <windows.h>

#include <cstring>

class IPacketReader {
public:
    virtual UINT32 Size() const = 0;
    // Copies size bytes from position; false when they lie outside the packet or cannot be read.
    virtual bool ReadAt(UINT32 position, void* data, UINT32 size) = 0;

protected:
    ~IPacketReader() = default;
};

class MemoryPacketReader final : public IPacketReader {
public:
    MemoryPacketReader(const BYTE* data, UINT32 size) : m_data(data), m_size(data ? size : 0) {}

    UINT32 Size() const override { return m_size; }
    bool ReadAt(UINT32 position, void* data, UINT32 size) override {
        if (position > m_size || size > m_size - position) return false;
        if (size != 0) std::memcpy(data, m_data + position, size);
        return true;
    }

private:
    const BYTE* m_data;
    UINT32 m_size;
};
