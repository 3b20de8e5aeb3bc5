#pragma once
// The install folder, made and measured before anything of the old version is touched: a target
// that cannot take the product must fail the install while the old version still works.
#include <windows.h>

#include <string>
#include <vector>

#include "packet/archive_items.h"

enum class TargetState {
    Ready,
    NotAFolder, // could not be created, or the path is something else
    NoPacket,   // the product packet is damaged: nothing could be extracted
    NotEnoughSpace,
};

class CPacketLoader;

// Creates the folder when missing and checks its drive's free space against the product packet.
// A drive whose free space cannot be read is not refused here: the extraction will tell. Every
// refusal is logged.
TargetState PrepareInstallTarget(const std::wstring& folder, CPacketLoader& loader);

// Bytes the product needs on the drive of folder: every file rounded up to whole 4 KiB clusters,
// less what the files it replaces hold now, plus the largest file (a file is written beside the
// one it replaces, so both exist for a moment). Existing files are looked at only when
// existingCounts is set.
UINT64 SpaceNeeded(const std::vector<ArchiveItem>& items, const std::wstring& folder, bool existingCounts);
