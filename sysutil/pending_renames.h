#pragma once
// The system's list of what happens to files at the next restart (MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT writes it): how a run learns that files it wrote wait for a restart.
#include <windows.h>

#include <string>
#include <vector>

namespace NFunction {

// One entry: a file moved at the restart, or deleted there when target is empty. Paths as the
// system resolved them, without the "\??\" prefix (and the target without its "!").
struct PendingRename {
    std::wstring source;
    std::wstring target;
};
using PendingRenames = std::vector<PendingRename>;

// The list now; empty when there is none or it cannot be read.
PendingRenames ReadPendingRenames();
// The list from the registry value's data (REG_MULTI_SZ, where an empty string is a target).
PendingRenames ParsePendingRenames(const wchar_t* data, size_t count);
// The entries of after that before does not hold (as often as they were added) whose source or
// target lies in folder: what happened to that folder's files between the two readings.
PendingRenames NewPendingRenamesIn(const PendingRenames& before, const PendingRenames& after,
                                   const std::wstring& folder);

} // namespace NFunction
