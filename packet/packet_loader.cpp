#include "packet/packet_loader.h"

#include "7zCrc.h"

#include <new>
#include <vector>

#include "packet/memory_file.h"
#include "sysutil/install_log.h"

namespace {

const UINT32 kMinBlockHeader = 6;              // magic and packet count
const UINT32 kPacketHeader = 8;                // data size and CRC-32
const UINT32 kBackgroundLoadLimit = 0x1E00000; // 30 MiB
// The CRC-32 check reads a packet in pieces of this size.
const UINT32 kCrcChunk = 0x40000;

UINT32 ReadU32(const BYTE* p) {
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16) |
           (static_cast<UINT32>(p[3]) << 24);
}

UINT16 ReadU16(const BYTE* p) {
    return static_cast<UINT16>(p[0] | (p[1] << 8));
}

} // namespace

UINT32 PacketCrc32(const BYTE* data, size_t size) {
    return CrcCalc(data, size);
}

namespace {

// The packet's CRC-32, read a piece at a time; false when it cannot be read.
bool PacketCrc32(IPacketReader& packet, UINT32* crc) {
    std::vector<BYTE> buffer(packet.Size() < kCrcChunk ? packet.Size() : kCrcChunk);
    UINT32 value = CRC_INIT_VAL;
    for (UINT32 at = 0; at < packet.Size();) {
        const UINT32 n = packet.Size() - at < kCrcChunk ? packet.Size() - at : kCrcChunk;
        if (!packet.ReadAt(at, buffer.data(), n)) return false;
        value = CrcUpdate(value, buffer.data(), n);
        at += n;
    }
    *crc = CRC_GET_DIGEST(value);
    return true;
}

} // namespace

CPacketLoader::~CPacketLoader() {
    // At process exit a background load may still be reading the file: closing the handle under
    // that thread could let its next read land on another file given the same handle value; the
    // system reclaims both anyway.
    if (LoadThreadRunning()) {
        m_file.release();
        m_hLoadThread.release();
        return;
    }
    if (m_pMemExtractor) {
        m_pMemExtractor->Release();
        m_pMemExtractor = nullptr;
    }
    ReleaseImage();
}

bool CPacketLoader::LoadThreadRunning() const {
    return m_hLoadThread && ::WaitForSingleObject(m_hLoadThread.get(), 0) == WAIT_TIMEOUT;
}

bool CPacketLoader::LoadImageToMem() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return LoadImageFile(path);
}

bool CPacketLoader::LoadImageFile(const std::wstring& path) {
    ReleaseImage();
    m_file.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file) {
        WriteLog("LoadImageToMem CreateFile error:%d, path:%ws", ::GetLastError(), path.c_str());
        return false;
    }
    m_dwFileSize = ::GetFileSize(m_file.get(), nullptr);
    // No packet block fits in an empty file, nor in one of 4 GiB or more (offsets are 32-bit).
    if (m_dwFileSize == 0 || m_dwFileSize == INVALID_FILE_SIZE) {
        WriteLog("LoadImageToMem file size unusable:%u, path:%ws", m_dwFileSize, path.c_str());
        ReleaseImage();
        return false;
    }
    return true;
}

bool CPacketLoader::ReadAt(UINT64 offset, void* data, UINT32 size) const {
    return m_file && offset <= m_dwFileSize && size <= m_dwFileSize - offset &&
           FilePacketReader::ReadFileAt(m_file.get(), offset, data, size);
}

bool CPacketLoader::LocatePacketBlock() {
    if (!m_file) return false;
    // Every offset comes from the file itself: each one is checked against the size before it is
    // read, in 64-bit arithmetic, so a short or foreign file is refused instead of read past.
    const UINT64 size = m_dwFileSize;
    if (size < 0x40) return false;
    BYTE field[4];
    if (!ReadAt(0x3C, field, 4)) return false;
    const UINT64 peHeader = ReadU32(field);
    if (peHeader + 12 > size || !ReadAt(peHeader + 8, field, 4)) return false;
    const UINT32 cursor = ReadU32(field);
    if (static_cast<UINT64>(cursor) + kMinBlockHeader > size || !ReadAt(cursor, field, 4)) return false;
    if (memcmp(field, "zzd.", 4) != 0) return false;
    m_dwBlockCursor = cursor + 4;
    return true;
}

std::unique_ptr<FilePacketReader> CPacketLoader::GetPacketData(int index, UINT32* size) {
    if (size) *size = 0;
    if (!m_file || m_dwBlockCursor == 0 || index < 0) return nullptr;
    const UINT64 fileSize = m_dwFileSize;
    BYTE header[kPacketHeader];
    if (!ReadAt(m_dwBlockCursor, header, 2)) return nullptr;
    const UINT16 count = ReadU16(header);
    if (index >= count) return nullptr;
    UINT64 pos = static_cast<UINT64>(m_dwBlockCursor) + 2;
    UINT32 dataSize = 0;
    for (int i = 0;; ++i) {
        if (pos + kPacketHeader > fileSize || !ReadAt(pos, header, kPacketHeader)) return nullptr;
        dataSize = ReadU32(header);
        if (pos + kPacketHeader + dataSize > fileSize) return nullptr;
        if (i == index) break;
        pos += kPacketHeader + dataSize;
    }
    std::unique_ptr<FilePacketReader> packet(
        new (std::nothrow) FilePacketReader(m_file.get(), pos + kPacketHeader, dataSize));
    if (!packet) return nullptr;
    const LONG bit = index < 32 ? static_cast<LONG>(1UL << index) : 0;
    if (!(m_nVerified & bit)) {
        UINT32 crc = 0;
        if (!PacketCrc32(*packet, &crc) || crc != ReadU32(header + 4)) return nullptr;
        // The load thread and the install worker may both get here; neither bit may be lost.
        for (LONG seen = m_nVerified;;) {
            LONG was = ::InterlockedCompareExchange(&m_nVerified, seen | bit, seen);
            if (was == seen) break;
            seen = was;
        }
    }
    if (size) *size = dataSize;
    return packet;
}

bool CPacketLoader::ListPacketItems(int index, std::vector<ArchiveItem>& items) {
    items.clear();
    // Logged as the extraction logs it: a damaged packet is named the same way whichever step finds it.
    WriteLog("GetPacketData %d", index);
    UINT32 size = 0;
    std::unique_ptr<FilePacketReader> packet = GetPacketData(index, &size);
    WriteLog("GetPacketData return:%d", static_cast<int>(reinterpret_cast<INT_PTR>(packet.get())));
    return packet && ListArchiveItems(*packet, items);
}

bool CPacketLoader::ExtractPacket(int index, const std::wstring& folder, IInstallProgress* progress) {
    WriteLog("GetPacketData %d", index);
    UINT32 size = 0;
    std::unique_ptr<FilePacketReader> packet = GetPacketData(index, &size);
    WriteLog("GetPacketData return:%d", static_cast<int>(reinterpret_cast<INT_PTR>(packet.get())));
    if (!packet) return false;
    I7zExtract* extractor = CreateExtractor();
    if (!extractor) return false;
    WriteLog("Extract...");
    extractor->SetProgress(progress);
    HRESULT hr = extractor->Extract(*packet, folder.c_str());
    WriteLog("Extract return:%d", hr == 0 ? 1 : 0);
    extractor->Release();
    return hr == 0;
}

bool CPacketLoader::LoadProductPacket() {
    m_nLoadPacketIndex = 1;
    if (m_dwFileSize > kBackgroundLoadLimit) {
        WriteLog("the packet is too large");
        return true;
    }
    I7zExtract* extractor = CreateExtractor();
    if (!extractor) {
        // The install step extracts from the file instead.
        WriteLog("LoadProductPacket no extraction object");
        return true;
    }
    m_pMemExtractor = extractor;
    m_hLoadThread.reset(::CreateThread(nullptr, 0, LoadThreadFunc, this, 0, nullptr));
    WriteLog("LoadProductPacket CreateThread return:%d",
             static_cast<int>(reinterpret_cast<INT_PTR>(m_hLoadThread.get())));
    if (!m_hLoadThread) {
        m_pMemExtractor = nullptr;
        extractor->Release();
    }
    return true;
}

DWORD WINAPI CPacketLoader::LoadThreadFunc(LPVOID param) {
    CPacketLoader* self = static_cast<CPacketLoader*>(param);
    try {
        WriteLog("GetPacketData ...");
        UINT32 size = 0;
        std::unique_ptr<FilePacketReader> packet = self->GetPacketData(self->m_nLoadPacketIndex, &size);
        WriteLog("GetPacketData return:%p", static_cast<void*>(packet.get()));
        I7zExtract* extractor = self->m_pMemExtractor;
        // A small packet can still decode to more than a 32-bit process can hold: the headers say
        // how much before anything is decoded. The store enforces the same cap while it fills.
        std::vector<ArchiveItem> items;
        if (packet && extractor && ListArchiveItems(*packet, items) &&
            TotalUnpackedSize(items) > kMaxMemoryStoreSize) {
            WriteLog("Uncompress skipped, decoded size:%I64u above the memory cap:%I64u",
                     TotalUnpackedSize(items), kMaxMemoryStoreSize);
            extractor = nullptr;
        }
        if (packet && extractor) {
            WriteLog("Uncompress ...");
            HRESULT hr = extractor->Uncompress(*packet);
            WriteLog("Uncompress return:%d", hr == 0 ? 1 : 0);
            if (hr == 0) return 1;
        }
    } catch (...) {
        // Only exhausted memory gets here; it is a failed load like any other.
    }
    // The null extractor is the failure signal the install worker reads after this thread ends.
    I7zExtract* extractor = self->m_pMemExtractor;
    self->m_pMemExtractor = nullptr;
    if (extractor) extractor->Release();
    return 0;
}

bool CPacketLoader::ExtractProductFiles(const std::wstring& folder, IInstallProgress* progress) {
    if (m_hLoadThread) {
        ::WaitForSingleObject(m_hLoadThread.get(), INFINITE);
        I7zExtract* extractor = m_pMemExtractor;
        if (extractor) {
            WriteLog("ExtractMemoryFiles...");
            extractor->SetProgress(progress);
            HRESULT hr = extractor->ExtractMemoryFiles(folder.c_str());
            extractor->SetProgress(nullptr);
            WriteLog("ExtractMemoryFiles return:%d", hr == 0 ? 1 : 0);
            return hr == 0;
        }
        // Whatever stopped the decode (memory, the cap, a thread that could not run), the packet
        // in the file is still there: the install goes on from it. The failed load freed its store.
        WriteLog("LoadThreadFunc fail\n");
    }
    WriteLog("ExtractPacket...");
    bool ok = ExtractPacket(1, folder, progress);
    WriteLog("ExtractPacket return:%d", ok ? 1 : 0);
    return ok;
}

void CPacketLoader::ReleaseImage() {
    m_file.reset();
    m_dwBlockCursor = 0;
    m_nVerified = 0;
}
