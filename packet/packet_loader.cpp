#include "packet/packet_loader.h"

#include "app/install_log.h"

// The packet block reader is not part of this build yet: every operation reports failure.

CPacketLoader::~CPacketLoader() { ReleaseImage(); }

bool CPacketLoader::LoadImageToMem() {
    WriteLog("LoadImageToMem: packet block reader not available in this build");
    return false;
}

bool CPacketLoader::LocatePacketBlock() { return false; }

const BYTE* CPacketLoader::GetPacketData(int, UINT32* size) {
    if (size) *size = 0;
    return nullptr;
}

bool CPacketLoader::ExtractPacket(int index, const std::wstring&) {
    WriteLog("GetPacketData %d", index);
    WriteLog("GetPacketData return:%d", 0);
    return false;
}

bool CPacketLoader::LoadProductPacket() { return false; }

bool CPacketLoader::ExtractProductFiles(const std::wstring&) { return false; }

void CPacketLoader::ReleaseImage() {}

DWORD WINAPI CPacketLoader::LoadThreadFunc(LPVOID) { return 0; }
