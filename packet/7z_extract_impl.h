#pragma once
// One packet (a 7z archive) turned into files: straight to disk (Extract), or first into
// memory files (Uncompress) that are written out later, possibly on another thread
// (ExtractMemoryFiles). Files in use are replaced at the next restart; driver files are also copied
// into the system's drivers folder.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packet/extract.h"
#include "packet/memory_file.h"
#include "platform/unique_handle.h"

class C7zExtractImpl final : public I7zExtract, public I7zExtractCallBack {
public:
    C7zExtractImpl() = default;
    C7zExtractImpl(const C7zExtractImpl&) = delete;
    C7zExtractImpl& operator=(const C7zExtractImpl&) = delete;

    using I7zExtract::Extract;
    using I7zExtract::Uncompress;
    HRESULT Extract(IPacketReader& packet, const wchar_t* folder) override;
    HRESULT Uncompress(IPacketReader& packet) override;
    HRESULT ExtractMemoryFiles(const wchar_t* folder) override;
    HRESULT Release() override;
    void SetProgress(IInstallProgress* progress) override { m_pProgress = progress; }

    HRESULT OnFileBegin(const wchar_t* path) override;
    HRESULT OnFileData(const void* data, UINT32 size, UINT32* processedSize) override;
    HRESULT OnFolderItem(const wchar_t* path) override;
    HRESULT OnItemEnd(bool whole) override;

    // The extension, in any case, is ".sys".
    static bool IsDriverFile(const std::wstring& path);
    // The system's drivers folder, with a trailing backslash.
    static std::wstring GetDriversDir();
    // An item path stays inside the destination: relative, no drive or stream colon, no component
    // made only of dots (Windows treats "..", "... " and the like as the parent), and no component
    // that names a device (CON, NUL.txt, COM1 and the like open the device wherever they stand).
    static bool IsSafeItemPath(const std::wstring& path);

    const MemoryFileStore& MemoryFiles() const { return m_memFiles; }
    // The most the memory mode keeps (kMaxMemoryStoreSize); tests lower it.
    void SetMemoryCap(UINT64 bytes) { m_nMemoryCap = bytes; }

    // Where a file is written before it takes its real name: a short name in the same folder, so
    // that the rename stays on one volume and within MAX_PATH wherever the real name is. Empty
    // when even that name would be too long; the file is then written in place.
    static std::wstring TemporaryNameFor(const std::wstring& fullPath);

private:
    ~C7zExtractImpl();

    using OpenFunction = std::function<bool(const std::wstring&)>;
    struct WriteJob;
    class DiskWriter;

    // Executes one to-disk step: on the writer thread, or inline when it could not be started.
    void RunWriteJob(WriteJob& job);
    void SubmitWriteJob(WriteJob&& job);
    void MarkFailed() { ::InterlockedExchange(&m_bItemFailed, 1); }
    bool HasFailed() const { return m_bItemFailed != 0; }

    HRESULT OpenAndExtract(IPacketReader& packet);
    HRESULT FinishStatus(HRESULT status);
    bool OpenOutputFile(const std::wstring& fullPath);
    void CloseOutputFile();
    void DiscardOutputFile();
    static void CopyToDriversDir(const std::wstring& fullPath);
    bool WriteAll(const BYTE* data, UINT32 size, HANDLE file);
    bool ReplaceBusyFile(const std::wstring& fullPath, const OpenFunction& open, bool logPlacement);
    bool PlaceFile(const std::wstring& temporary, const std::wstring& fullPath, bool logPlacement);
    void PlaceOutputFile();
    bool WriteMemoryFile(const MemoryFile& file, const std::wstring& baseDir);
    bool CreateFileByMem(const MemoryFile& file, const std::wstring& path);
    void StoreCurrentMemoryFile();
    bool RefuseUnsafePath(const std::wstring& path);

    std::wstring m_strBaseDir;
    std::wstring m_strCurItem;
    int m_bToMemory = 0;
    platform::FileHandle m_hCurFile;
    // The file m_hCurFile writes: its temporary name, or (where that name is too long) the item's
    // own path or the "0" file beside a busy one.
    std::wstring m_strCurFilePath;
    std::unique_ptr<MemoryFile> m_pCurMemFile;
    MemoryFileStore m_memFiles;
    UINT64 m_nStoredBytes = 0;
    UINT64 m_nMemoryCap = kMaxMemoryStoreSize;
    // Set by a sink failure (a refused path, a file that could not be created or written): the
    // reader may carry on with other items, but the extraction as a whole has failed.
    volatile LONG m_bItemFailed = 0;
    // To-disk mode writes files on a second thread so that decoding and the file system overlap.
    DiskWriter* m_pWriter = nullptr;
    // Driver files the writer thread closed: copied to the drivers folder by the extracting thread,
    // whose WOW64 redirection the caller switched off (the writer thread's stays on).
    std::vector<std::wstring> m_pendingDrivers;
    // Told the total and the bytes written; read by the writer thread too.
    IInstallProgress* volatile m_pProgress = nullptr;
};
