#pragma once
// The packet block appended to the installer's own file: mapped read-only, located through the PE
// header's TimeDateStamp, packets handed out by index after their CRC-32 check.
#include <windows.h>

#include <string>

#include "packet/extract.h"

class CPacketLoader {
public:
    CPacketLoader() = default;
    ~CPacketLoader();
    CPacketLoader(const CPacketLoader&) = delete;
    CPacketLoader& operator=(const CPacketLoader&) = delete;

    bool LoadImageToMem();
    bool LocatePacketBlock();
    const BYTE* GetPacketData(int index, UINT32* size);
    bool ExtractPacket(int index, const std::wstring& folder);
    bool LoadProductPacket();
    bool ExtractProductFiles(const std::wstring& folder);
    void ReleaseImage();

    UINT32 FileSize() const { return m_dwFileSize; }

private:
    static DWORD WINAPI LoadThreadFunc(LPVOID param);

    HANDLE m_hMapping = nullptr;
    const BYTE* m_pView = nullptr;
    UINT32 m_dwFileSize = 0;
    UINT32 m_dwBlockCursor = 0;
    HANDLE m_hLoadThread = nullptr;
    int m_nLoadPacketIndex = 1;
    I7zExtract* volatile m_pMemExtractor = nullptr;
};
