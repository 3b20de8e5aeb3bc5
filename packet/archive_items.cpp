/*
 * Opens a packet through the 7-Zip handler and turns its item properties into a vector, whose
 * sizes can then be summed. The handler reads and seeks through CNxInStream, and no item data is
 * extracted. Properties are asked for only after Open and the item count succeed.
 */
#include "packet/archive_items.h"

#include "Common/MyCom.h"
#include "7zip/Archive/7z/7zHandler.h"
#include "Windows/PropVariant.h"

#include "packet/nx_in_stream.h"

namespace {

// The same start window as the extraction, so that both accept the same packets.
const UInt64 kMaxCheckStartPosition = 4194304;

// An unset property arrives as VT_EMPTY and, like any other type not handled here, counts as 0.
UINT64 PropertyNumber(const NWindows::NCOM::CPropVariant& value) {
    switch (value.vt) {
    case VT_UI8:
        return value.uhVal.QuadPart;
    case VT_UI4:
        return value.ulVal;
    default:
        return 0;
    }
}

} // namespace

bool ListArchiveItems(IPacketReader& packet, std::vector<ArchiveItem>& items) {
    items.clear();
    try {
        CMyComPtr<IInArchive> archive = new NArchive::N7z::CHandler;
        CMyComPtr<IInStream> stream = new CNxInStream(packet);
        if (archive->Open(stream, &kMaxCheckStartPosition, nullptr) != S_OK) return false;
        UInt32 count = 0;
        if (archive->GetNumberOfItems(&count) != S_OK) {
            archive->Close();
            return false;
        }
        items.reserve(count);
        for (UInt32 i = 0; i < count; ++i) {
            ArchiveItem item;
            // Declared inside the loop so that each item starts with empty variants, whose
            // destructors free the path string.
            NWindows::NCOM::CPropVariant path, length, folder;
            archive->GetProperty(i, kpidPath, &path);
            archive->GetProperty(i, kpidSize, &length);
            archive->GetProperty(i, kpidIsDir, &folder);
            // An item without a path is still added, so positions in items match the archive's
            // indexes.
            if (path.vt == VT_BSTR && path.bstrVal) item.path = path.bstrVal;
            item.size = PropertyNumber(length);
            item.isFolder = folder.vt == VT_BOOL && folder.boolVal != VARIANT_FALSE;
            items.push_back(std::move(item));
        }
        archive->Close();
        return true;
    } catch (...) {
        // Exhausted memory while reading the headers: nothing is known about the archive.
        items.clear();
        return false;
    }
}

// Items of 300 MiB and 250 MiB give 550 MiB, above the 512 MiB cap, so LoadThreadFunc skips the
// memory decode.
UINT64 TotalUnpackedSize(const std::vector<ArchiveItem>& items) {
    UINT64 total = 0;
    for (const ArchiveItem& item : items)
        total += item.size;
    return total;
}
