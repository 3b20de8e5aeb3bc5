/*
 * Makes the install folder and compares the room on its drive with what the product's files need.
 * PrepareInstallTarget goes from folder to packet listing to free space and stops at the first
 * refusal; a folder it created is not removed then. The space sum first ignores files already in
 * the folder and is taken again with them only when it does not fit.
 */
#include "engine/install_target.h"

#include "packet/packet_loader.h"
#include "platform/string_util.h"
#include "sysutil/install_log.h"
#include "sysutil/nfunction.h"

namespace {

const int kProductPacket = 1;

// Adding 4095 and clearing the low 12 bits rounds up: 0 stays 0, 1 gives 4096, 4096 stays 4096,
// 4097 gives 8192.
UINT64 RoundToCluster(UINT64 size) {
    return (size + 4095) & ~static_cast<UINT64>(4095);
}

UINT64 ExistingFileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    return (static_cast<UINT64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

UINT64 SpaceNeeded(const std::vector<ArchiveItem>& items, const std::wstring& folder, bool existingCounts) {
    const std::wstring base = platform::WithTrailingBackslash(folder);
    UINT64 added = 0, freed = 0, largest = 0;
    for (const ArchiveItem& item : items) {
        if (item.isFolder) continue;
        const UINT64 size = RoundToCluster(item.size);
        added += size;
        if (size > largest) largest = size;
        if (existingCounts) {
            // Only what the new file takes over comes back: a larger old file frees no more.
            const UINT64 old = RoundToCluster(ExistingFileSize(base + item.path));
            freed += old < size ? old : size;
        }
    }
    // Cannot wrap below zero, since freed takes at most size for each file. New files of 5000 and
    // 3000 bytes, the first replacing one of 9000: added 12288, freed 8192, largest 8192, result
    // 12288.
    return added - freed + largest;
}

TargetState PrepareInstallTarget(const std::wstring& folder, CPacketLoader& loader) {
    // An existing path of another kind (a file) counts as created for CreateDeepDirectory.
    if (!NFunction::CreateDeepDirectory(folder) || !IsFolder(folder)) {
        WriteLog("CreateDeepDirectory error! %ws", folder.c_str());
        return TargetState::NotAFolder;
    }
    std::vector<ArchiveItem> items;
    if (!loader.ListPacketItems(kProductPacket, items)) {
        WriteLog("Install folder check: the product packet cannot be read");
        return TargetState::NoPacket;
    }
    // available is what the calling user may use; a disk quota can make it smaller than free.
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &free)) {
        WriteLog("GetDiskFreeSpaceEx error:%d, path:%ws", static_cast<int>(::GetLastError()), folder.c_str());
        return TargetState::Ready;
    }
    // Looking at every existing file costs a call per file: only when the plain sum does not fit.
    UINT64 needed = SpaceNeeded(items, folder, false);
    if (available.QuadPart < needed) needed = SpaceNeeded(items, folder, true);
    WriteLog("Install folder space:%I64u needed:%I64u, path:%ws", available.QuadPart, needed, folder.c_str());
    if (available.QuadPart < needed) {
        WriteLog("Install folder has not enough space, path:%ws", folder.c_str());
        return TargetState::NotEnoughSpace;
    }
    return TargetState::Ready;
}
