#pragma once
// The packet block appended to the installer's own file: mapped read-only, located through the PE
// header's TimeDateStamp, packets handed out by index after their CRC-32 check.
#include <windows.h>

#include <string>

#include "packet/extract.h"
#include "platform/unique_handle.h"

class CPacketLoader {
public:
    CPacketLoader() = default;
    ~CPacketLoader();
    CPacketLoader(const CPacketLoader&) = delete;
    CPacketLoader& operator=(const CPacketLoader&) = delete;

    // Maps the running program's own file.
    bool LoadImageToMem();
    // Maps any file the same way (the installer maps itself; tests map files they built).
    bool LoadImageFile(const std::wstring& path);
    bool LocatePacketBlock();
    const BYTE* GetPacketData(int index, UINT32* size);
    bool ExtractPacket(int index, const std::wstring& folder);
    bool LoadProductPacket();
    bool ExtractProductFiles(const std::wstring& folder);
    void ReleaseImage();

    UINT32 FileSize() const { return m_dwFileSize; }
    bool BackgroundLoadStarted() const { return static_cast<bool>(m_hLoadThread); }

private:
    static DWORD WINAPI LoadThreadFunc(LPVOID param);
    bool LoadThreadRunning() const;
    const BYTE* View() const { return static_cast<const BYTE*>(m_view.get()); }

    platform::KernelHandle m_hMapping;
    platform::MappedView m_view;
    UINT32 m_dwFileSize = 0;
    UINT32 m_dwBlockCursor = 0;
    platform::KernelHandle m_hLoadThread;
    int m_nLoadPacketIndex = 1;
    I7zExtract* volatile m_pMemExtractor = nullptr;
};

// The common CRC-32 (reflected polynomial 0xEDB88320), as stored for every packet.
UINT32 PacketCrc32(const BYTE* data, size_t size);
