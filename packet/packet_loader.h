#pragma once
// The packet block appended to the installer's own file: mapped read-only, located through the PE
// header's TimeDateStamp, packets handed out by index after their CRC-32 check.
#include <windows.h>

#include <string>
#include <vector>

#include "packet/archive_items.h"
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
    // The items of a packet, from its headers (nothing is decoded); false for a refused packet.
    bool ListPacketItems(int index, std::vector<ArchiveItem>& items);
    // progress (null: none) is told the total and the bytes written, during the call only.
    bool ExtractPacket(int index, const std::wstring& folder, IInstallProgress* progress = nullptr);
    // Starts the background decode of packet 1 when the installer file is small enough; when it
    // cannot be started the install step extracts from the file instead, so this is always true.
    bool LoadProductPacket();
    // From memory when the background decode succeeded, otherwise (not started, failed, or over the
    // memory cap) straight from the mapped packet.
    bool ExtractProductFiles(const std::wstring& folder, IInstallProgress* progress = nullptr);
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
    // One bit per packet index below 32 whose CRC-32 was already checked: the view is read-only
    // and the file is opened without write sharing, so a checked packet stays good. Several steps
    // read packet 1 (sizes, background decode, extraction); each would otherwise hash it again.
    volatile LONG m_nVerified = 0;
};

// The common CRC-32 (reflected polynomial 0xEDB88320), as stored for every packet.
UINT32 PacketCrc32(const BYTE* data, size_t size);
