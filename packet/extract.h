#pragma once
// The extraction objects' interfaces: one packet (a 7z archive, read through a packet reader) turned
// into files, either straight to disk or first into memory.
#include <windows.h>

#include "packet/packet_reader.h"
#include "sysutil/install_progress.h"

class I7zExtract {
public:
    // The reader must outlive the call.
    virtual HRESULT Extract(IPacketReader& packet, const wchar_t* folder) = 0;
    virtual HRESULT Uncompress(IPacketReader& packet) = 0;
    // The same for a packet that lies in memory.
    HRESULT Extract(const BYTE* data, UINT32 size, const wchar_t* folder) {
        MemoryPacketReader packet(data, size);
        return Extract(packet, folder);
    }
    HRESULT Uncompress(const BYTE* data, UINT32 size) {
        MemoryPacketReader packet(data, size);
        return Uncompress(packet);
    }
    virtual HRESULT ExtractMemoryFiles(const wchar_t* folder) = 0;
    virtual HRESULT Release() = 0;
    // The receiver of the total and of the bytes written by the next Extract or ExtractMemoryFiles
    // (null: none). Set before the call and cleared after it by whoever holds the receiver.
    virtual void SetProgress(IInstallProgress* progress) = 0;

protected:
    ~I7zExtract() = default;
};

class I7zExtractCallBack {
public:
    virtual HRESULT OnFileBegin(const wchar_t* path) = 0;
    virtual HRESULT OnFileData(const void* data, UINT32 size, UINT32* processedSize) = 0;
    // A folder item: it has no data, but an empty folder must still exist afterwards.
    virtual HRESULT OnFolderItem(const wchar_t* path) = 0;
    // The reader is done with the current item: whole when every byte arrived and its checksum
    // matched. Only a whole file may take its real name.
    virtual HRESULT OnItemEnd(bool whole) = 0;

protected:
    ~I7zExtractCallBack() = default;
};

// Creates the extraction object (null when it cannot be created); destroy it with Release.
I7zExtract* CreateExtractor();
