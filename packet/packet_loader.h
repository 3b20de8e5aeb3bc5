#pragma once
// The packet block appended to the installer's own file: located through the PE header's
// TimeDateStamp, packets handed out by index after their CRC-32 check, as readers of their stretch of
// the file (read as the decoder asks: the file is not mapped, so its pages are not held).
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "packet/archive_items.h"
#include "packet/extract.h"
#include "packet/file_packet_reader.h"
#include "platform/unique_handle.h"

class CPacketLoader {
public:
    CPacketLoader() = default;
    ~CPacketLoader();
    CPacketLoader(const CPacketLoader&) = delete;
    CPacketLoader& operator=(const CPacketLoader&) = delete;

    // Opens the running program's own file.
    bool LoadImageToMem();
    // Opens any file the same way (the installer opens itself; tests open files they built).
    bool LoadImageFile(const std::wstring& path);
    bool LocatePacketBlock();
    // The packet, once its CRC-32 was checked (null when it is missing or damaged); it reads the
    // loader's file, so the loader must outlive it.
    std::unique_ptr<FilePacketReader> GetPacketData(int index, UINT32* size);
    // The items of a packet, from its headers (nothing is decoded); false for a refused packet.
    bool ListPacketItems(int index, std::vector<ArchiveItem>& items);
    // progress (null: none) is told the total and the bytes written, during the call only.
    bool ExtractPacket(int index, const std::wstring& folder, IInstallProgress* progress = nullptr);
    // Starts the background decode of packet 1 when the installer file is small enough; when it
    // cannot be started the install step extracts from the file instead, so this is always true.
    bool LoadProductPacket();
    // From memory when the background decode succeeded, otherwise (not started, failed, or over the
    // memory cap) straight from the file.
    bool ExtractProductFiles(const std::wstring& folder, IInstallProgress* progress = nullptr);
    void ReleaseImage();

    UINT32 FileSize() const { return m_dwFileSize; }
    bool BackgroundLoadStarted() const { return static_cast<bool>(m_hLoadThread); }

private:
    static DWORD WINAPI LoadThreadFunc(LPVOID param);
    bool LoadThreadRunning() const;
    bool ReadAt(UINT64 offset, void* data, UINT32 size) const;

    platform::FileHandle m_file;
    UINT32 m_dwFileSize = 0;
    UINT32 m_dwBlockCursor = 0;
    platform::KernelHandle m_hLoadThread;
    int m_nLoadPacketIndex = 1;
    I7zExtract* volatile m_pMemExtractor = nullptr;
    // One bit per packet index below 32 whose CRC-32 was already checked: the file is opened without
    // write sharing, so a checked packet stays good. Several steps read packet 1 (sizes, background
    // decode, extraction); each would otherwise hash it again.
    volatile LONG m_nVerified = 0;
};

// The common CRC-32 (reflected polynomial 0xEDB88320), as stored for every packet.
UINT32 PacketCrc32(const BYTE* data, size_t size);
