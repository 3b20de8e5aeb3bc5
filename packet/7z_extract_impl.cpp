#include "packet/7z_extract_impl.h"

#include "Common/MyCom.h"
#include "7zip/Archive/7z/7zHandler.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "packet/nx_extract_callback.h"
#include "packet/nx_in_stream.h"
#include "platform/string_util.h"
#include "platform/window.h"
#include "sysutil/install_log.h"
#include "sysutil/nfunction.h"

namespace {

// The reader may look for the archive's start this far into the data.
const UInt64 kMaxCheckStartPosition = 4194304;

std::wstring FileNamePart(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder of that name is not a busy file: it must never be moved aside in its place.
bool IsExistingFile(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Numbers the temporary names of the process. The sequence is the same in every run of one
// installer, so a run killed mid-file leaves a name that the next run writes and renames again.
volatile LONG g_temporarySerial = 0;

// Bytes the decoder may run ahead of the disk in to-disk mode. Measured with the install benchmark
// (100 MiB product): 8 MiB held 2 MiB more at the peak than this and was no faster.
const size_t kMaxQueuedBytes = 2 * 1024 * 1024;

// 7-Zip would otherwise decode each coder of a block on a thread of its own (four for BCJ2). Each
// thread's stack stays resident for the whole block, while the disk writer already keeps a second
// processor busy. The install benchmark (100 MiB product): 4 MiB less at the peak for about 3 %
// more time.
void DecodeOnCallingThread(IInArchive* archive) {
    CMyComPtr<ISetProperties> setter;
    archive->QueryInterface(IID_ISetProperties, reinterpret_cast<void**>(&setter));
    if (!setter) return;
    const wchar_t* names[] = {L"mtf"};
    PROPVARIANT values[1] = {};
    values[0].vt = VT_BOOL;
    values[0].boolVal = VARIANT_FALSE;
    setter->SetProperties(names, values, 1);
}

} // namespace

struct C7zExtractImpl::WriteJob {
    // Place: the item is whole and takes its real name; Close and Finish drop an unfinished one.
    enum Kind { File, Data, Folder, Place, Close, Finish };
    Kind kind;
    std::wstring item;
    std::vector<BYTE> bytes;
};

class C7zExtractImpl::DiskWriter {
public:
    explicit DiskWriter(C7zExtractImpl* owner) : m_owner(owner) { ::InitializeCriticalSection(&m_lock); }
    ~DiskWriter() {
        Finish();
        ::DeleteCriticalSection(&m_lock);
    }
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    bool Start() {
        m_work.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        m_space.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!m_work || !m_space) return false;
        m_thread.reset(::CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
        return static_cast<bool>(m_thread);
    }

    void Push(WriteJob&& job) {
        for (;;) {
            {
                platform::CriticalSectionLock lock(m_lock);
                if (m_queuedBytes < kMaxQueuedBytes || m_jobs.empty()) {
                    m_queuedBytes += job.bytes.size();
                    m_jobs.push_back(std::move(job));
                    break;
                }
            }
            platform::WaitAnsweringSentMessages(m_space.get());
        }
        ::SetEvent(m_work.get());
    }

    // Writes what is queued, closes the last file and ends the thread.
    void Finish() {
        if (!m_thread) return;
        Push(WriteJob{WriteJob::Finish, std::wstring(), std::vector<BYTE>()});
        platform::WaitAnsweringSentMessages(m_thread.get());
        m_thread.reset();
    }

private:
    static DWORD WINAPI ThreadProc(LPVOID param) {
        static_cast<DiskWriter*>(param)->Run();
        return 0;
    }

    void Run() {
        for (;;) {
            WriteJob job{WriteJob::Close, std::wstring(), std::vector<BYTE>()};
            bool have = false;
            {
                platform::CriticalSectionLock lock(m_lock);
                if (!m_jobs.empty()) {
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                    m_queuedBytes -= job.bytes.size();
                    have = true;
                }
            }
            if (!have) {
                ::WaitForSingleObject(m_work.get(), INFINITE);
                continue;
            }
            ::SetEvent(m_space.get());
            try {
                m_owner->RunWriteJob(job);
            } catch (...) {
                m_owner->MarkFailed();
            }
            if (job.kind == WriteJob::Finish) return;
        }
    }

    C7zExtractImpl* m_owner;
    CRITICAL_SECTION m_lock;
    std::deque<WriteJob> m_jobs;
    size_t m_queuedBytes = 0;
    platform::KernelHandle m_work;
    platform::KernelHandle m_space;
    platform::KernelHandle m_thread;
};

I7zExtract* CreateExtractor() {
    return new (std::nothrow) C7zExtractImpl;
}

C7zExtractImpl::~C7zExtractImpl() = default;

HRESULT C7zExtractImpl::Release() {
    delete this;
    return 0;
}

bool C7zExtractImpl::IsDriverFile(const std::wstring& path) {
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    std::wstring extension = path.substr(dot);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(towlower(c));
    return extension == L".sys";
}

std::wstring C7zExtractImpl::TemporaryNameFor(const std::wstring& fullPath) {
    wchar_t name[16] = {};
    ::_snwprintf(name, 15, L"~nx%05lx",
                 static_cast<unsigned long>(::InterlockedIncrement(&g_temporarySerial) & 0xFFFFF));
    std::wstring folder = platform::CutAtLastBackslash(fullPath);
    std::wstring path = folder.empty() ? std::wstring(name) : folder + L"\\" + name;
    return path.size() < MAX_PATH ? path : std::wstring();
}

std::wstring C7zExtractImpl::GetDriversDir() {
    static std::wstring driversDir;
    if (driversDir.empty()) {
        wchar_t system[MAX_PATH] = {};
        UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return std::wstring();
        driversDir = platform::WithTrailingBackslash(system) + L"drivers\\";
    }
    return driversDir;
}

namespace {

// The names Windows resolves to a device in any folder: CON, PRN, AUX, NUL, COM1-9 and LPT1-9
// (also with the superscript digits), whatever extension follows and with trailing blanks, and the
// console's CONIN$ and CONOUT$.
bool IsDeviceName(const std::wstring& part) {
    std::wstring base = part.substr(0, part.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0))
        return false;
    wchar_t digit = base[3];
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

} // namespace

bool C7zExtractImpl::IsSafeItemPath(const std::wstring& path) {
    if (path.empty() || path[0] == L'\\' || path[0] == L'/') return false;
    if (path.find(L':') != std::wstring::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring part = path.substr(start, end - start);
        if (!part.empty() && part.find_first_not_of(L". ") == std::wstring::npos) return false;
        if (IsDeviceName(part)) return false;
        start = end + 1;
    }
    return true;
}

bool C7zExtractImpl::RefuseUnsafePath(const std::wstring& path) {
    if (IsSafeItemPath(path)) return false;
    WriteLog("Extract refuse item path:%ws", path.c_str());
    MarkFailed();
    return true;
}

HRESULT C7zExtractImpl::OpenAndExtract(IPacketReader& packet) {
    ::InterlockedExchange(&m_bItemFailed, 0);
    CMyComPtr<IInArchive> archive;
    try {
        archive = new NArchive::N7z::CHandler;
    } catch (...) {
        return E_FAIL;
    }
    DecodeOnCallingThread(archive);
    CMyComPtr<IInStream> stream = new CNxInStream(packet);
    HRESULT hr = archive->Open(stream, &kMaxCheckStartPosition, nullptr);
    if (hr != S_OK) return hr;
    UInt32 count = 0;
    hr = archive->GetNumberOfItems(&count);
    if (hr != S_OK) return hr;

    std::vector<UInt32> indices(count);
    for (UInt32 i = 0; i < count; ++i)
        indices[i] = i;
    CNxExtractCallback* callbackSpec =
        new CNxExtractCallback(static_cast<I7zExtractCallBack*>(this), archive, m_pProgress);
    CMyComPtr<IArchiveExtractCallback> callback = callbackSpec;
    hr = archive->Extract(indices.data(), count, 0, callback);
    if (hr != S_OK) WriteLog("Extract archive result:0x%08x", static_cast<unsigned>(hr));
    if (callbackSpec->DamagedItems() != 0) MarkFailed();
    archive->Close();
    // A reader that stopped, or items that were refused or damaged, mean files are missing or
    // wrong: that is not a successful extraction.
    return hr != S_OK || HasFailed() ? E_FAIL : S_OK;
}

HRESULT C7zExtractImpl::Extract(IPacketReader& packet, const wchar_t* folder) {
    HRESULT hr;
    try {
        m_strBaseDir = platform::WithTrailingBackslash(folder ? folder : L"");
        m_bToMemory = 0;
        DiskWriter writer(this);
        if (writer.Start()) m_pWriter = &writer;
        hr = OpenAndExtract(packet);
        writer.Finish();
        m_pWriter = nullptr;
        // Without the writer thread the jobs ran here; an item the reader left unfinished goes.
        CloseOutputFile();
        for (const std::wstring& driver : m_pendingDrivers)
            CopyToDriversDir(driver);
        m_pendingDrivers.clear();
        // The writer may still have failed on the last files after the reader was done.
        if (hr == S_OK && HasFailed()) hr = E_FAIL;
    } catch (...) {
        m_pWriter = nullptr;
        m_pendingDrivers.clear();
        hr = E_FAIL;
    }
    CloseOutputFile();
    return hr;
}

HRESULT C7zExtractImpl::Uncompress(IPacketReader& packet) {
    HRESULT hr;
    try {
        m_bToMemory = 1;
        m_nStoredBytes = 0;
        hr = OpenAndExtract(packet);
        StoreCurrentMemoryFile();
    } catch (...) {
        hr = E_FAIL;
    }
    return hr;
}

void C7zExtractImpl::StoreCurrentMemoryFile() {
    StoreMemoryFile(m_memFiles, std::move(m_pCurMemFile));
}

HRESULT C7zExtractImpl::OnFileBegin(const wchar_t* path) {
    std::wstring item = path ? path : L"";
    if (m_bToMemory) {
        StoreCurrentMemoryFile();
        if (RefuseUnsafePath(item)) return E_FAIL;
        m_pCurMemFile.reset(new MemoryFile);
        m_pCurMemFile->path = item;
        return 0;
    }
    if (RefuseUnsafePath(item)) {
        // Whatever the reader still sends for this item must not land in the previous file.
        SubmitWriteJob(WriteJob{WriteJob::Close, std::wstring(), std::vector<BYTE>()});
        return E_FAIL;
    }
    SubmitWriteJob(WriteJob{WriteJob::File, item, std::vector<BYTE>()});
    return HasFailed() ? E_FAIL : 0;
}

HRESULT C7zExtractImpl::OnFileData(const void* data, UINT32 size, UINT32* processedSize) {
    if (processedSize) *processedSize = 0;
    bool ok;
    if (m_bToMemory) {
        if (m_pCurMemFile && size > m_nMemoryCap - m_nStoredBytes) {
            WriteLog("Uncompress memory cap reached:%I64u, path:%ws", m_nMemoryCap,
                     m_pCurMemFile->path.c_str());
            ok = false;
        } else {
            ok = m_pCurMemFile && AppendChunk(*m_pCurMemFile, data, size);
            if (m_pCurMemFile && !ok)
                WriteLog("Uncompress memory file too large, path:%ws", m_pCurMemFile->path.c_str());
            if (ok) m_nStoredBytes += size;
        }
    } else if (HasFailed()) {
        // Stops the reader: the extraction has already failed.
        ok = false;
    } else {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        SubmitWriteJob(WriteJob{WriteJob::Data, std::wstring(), std::vector<BYTE>(bytes, bytes + size)});
        ok = !HasFailed();
    }
    if (!ok) {
        MarkFailed();
        return E_FAIL;
    }
    if (processedSize) *processedSize = size;
    return 0;
}

HRESULT C7zExtractImpl::OnFolderItem(const wchar_t* path) {
    std::wstring item = path ? path : L"";
    if (m_bToMemory) {
        StoreCurrentMemoryFile();
        if (RefuseUnsafePath(item)) return E_FAIL;
        // An empty list under the folder's own key makes ExtractMemoryFiles create it.
        m_memFiles[item];
        return 0;
    }
    if (RefuseUnsafePath(item)) {
        SubmitWriteJob(WriteJob{WriteJob::Close, std::wstring(), std::vector<BYTE>()});
        return E_FAIL;
    }
    SubmitWriteJob(WriteJob{WriteJob::Folder, item, std::vector<BYTE>()});
    return 0;
}

HRESULT C7zExtractImpl::OnItemEnd(bool whole) {
    if (m_bToMemory) {
        if (!whole) MarkFailed();
        return 0;
    }
    // A damaged item is dropped like one the reader left unfinished.
    SubmitWriteJob(WriteJob{whole ? WriteJob::Place : WriteJob::Close, std::wstring(), std::vector<BYTE>()});
    return 0;
}

void C7zExtractImpl::SubmitWriteJob(WriteJob&& job) {
    if (m_pWriter)
        m_pWriter->Push(std::move(job));
    else
        RunWriteJob(job);
}

void C7zExtractImpl::RunWriteJob(WriteJob& job) {
    switch (job.kind) {
    case WriteJob::File:
        CloseOutputFile();
        m_strCurItem = job.item;
        // Once the extraction has failed the reader stops soon: a file begun now would stay partial.
        if (HasFailed()) break;
        if (!OpenOutputFile(m_strBaseDir + job.item)) MarkFailed();
        break;
    case WriteJob::Data:
        if (!m_hCurFile) {
            MarkFailed();
        } else if (!WriteAll(job.bytes.data(), static_cast<UINT32>(job.bytes.size()), m_hCurFile.get())) {
            // A full disk, for one: the part written is no file of the product.
            DiscardOutputFile();
            MarkFailed();
        }
        break;
    case WriteJob::Folder:
        CloseOutputFile();
        m_strCurItem.clear();
        NFunction::CreateDeepDirectory(m_strBaseDir + job.item);
        break;
    case WriteJob::Place:
        PlaceOutputFile();
        break;
    case WriteJob::Close:
    case WriteJob::Finish:
        CloseOutputFile();
        m_strCurItem.clear();
        break;
    }
}

bool C7zExtractImpl::OpenOutputFile(const std::wstring& fullPath) {
    std::wstring folder = platform::CutAtLastBackslash(fullPath);
    if (!folder.empty()) NFunction::CreateDeepDirectory(folder);
    auto open = [this](const std::wstring& path) {
        m_hCurFile.reset(::CreateFileW(path.c_str(), GENERIC_ALL, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (m_hCurFile) m_strCurFilePath = path;
        return static_cast<bool>(m_hCurFile);
    };
    // A kill while the file is written must not leave it cut short under its real name: it takes
    // that name only once whole (PlaceOutputFile).
    std::wstring temporary = TemporaryNameFor(fullPath);
    if (!temporary.empty()) return open(temporary);
    return ReplaceBusyFile(fullPath, open, false);
}

void C7zExtractImpl::PlaceOutputFile() {
    if (!m_hCurFile) return; // dropped after a failed write
    m_hCurFile.reset();
    std::wstring fullPath = m_strBaseDir + m_strCurItem;
    if (m_strCurFilePath != fullPath && m_strCurFilePath != fullPath + L"0" &&
        !PlaceFile(m_strCurFilePath, fullPath, false)) {
        ::DeleteFileW(m_strCurFilePath.c_str());
        MarkFailed();
        return;
    }
    if (!IsDriverFile(fullPath)) return;
    if (m_pWriter)
        m_pendingDrivers.push_back(fullPath);
    else
        CopyToDriversDir(fullPath);
}

void C7zExtractImpl::DiscardOutputFile() {
    if (!m_hCurFile) return;
    m_hCurFile.reset();
    WriteLog("Extract remove incomplete file:%ws", m_strCurFilePath.c_str());
    ::DeleteFileW(m_strCurFilePath.c_str());
}

void C7zExtractImpl::CloseOutputFile() {
    // An item still open here was never declared whole: the reader stopped inside it.
    DiscardOutputFile();
}

void C7zExtractImpl::CopyToDriversDir(const std::wstring& fullPath) {
    std::wstring drivers = GetDriversDir();
    if (!drivers.empty()) ::CopyFileW(fullPath.c_str(), (drivers + FileNamePart(fullPath)).c_str(), FALSE);
}

bool C7zExtractImpl::WriteAll(const BYTE* data, UINT32 size, HANDLE file) {
    while (size != 0) {
        DWORD written = 0;
        if (!::WriteFile(file, data, size, &written, nullptr)) return false;
        // A write that takes nothing would be repeated for ever.
        if (written == 0) {
            WriteLog("WriteFile wrote nothing, path:%ws", m_strCurItem.c_str());
            return false;
        }
        if (written > size) written = size;
        data += written;
        size -= written;
        if (IInstallProgress* progress = m_pProgress) progress->OnBytesWritten(written);
    }
    return true;
}

bool C7zExtractImpl::ReplaceBusyFile(const std::wstring& fullPath, const OpenFunction& open,
                                     bool logPlacement) {
    if (open(fullPath)) return true;
    if (!FileExists(fullPath)) return false;

    // The old file may still be in use: it goes at the next restart.
    std::wstring aside;
    if (NFunction::MoveAsideUntilRestart(fullPath, aside)) {
        if (logPlacement) WriteLog("MoveFileEx Rename file succeed, path:%ws", aside.c_str());
        if (open(fullPath)) {
            if (logPlacement) WriteLog("MoveFileEx Rename file succeed, path:%ws", aside.c_str());
            return true;
        }
    } else {
        WriteLog("MoveFileEx Rename file fail, error:%d", static_cast<int>(::GetLastError()));
    }

    // The busy file cannot be moved: the new content waits beside it and replaces it at restart.
    std::wstring zero = fullPath + L"0";
    if (!open(zero)) return false;
    if (!::MoveFileExW(zero.c_str(), fullPath.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT)) {
        // Without the scheduled replacement the new content would never take effect.
        WriteLog("MoveFileEx delay replace fail, error:%d, path:%ws", static_cast<int>(::GetLastError()),
                 zero.c_str());
        return false;
    }
    if (logPlacement) WriteLog("MoveFileEx Rename file succeed, path:%ws", aside.c_str());
    return true;
}

bool C7zExtractImpl::PlaceFile(const std::wstring& temporary, const std::wstring& fullPath,
                               bool logPlacement) {
    if (::MoveFileExW(temporary.c_str(), fullPath.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = ::GetLastError();
    if (!IsExistingFile(fullPath)) {
        WriteLog("MoveFileEx place file fail, error:%d, path:%ws", static_cast<int>(error), fullPath.c_str());
        return false;
    }

    // The old file is in use: it goes aside (deleted at the next restart) and the new one takes
    // its name now.
    std::wstring aside;
    if (NFunction::MoveAsideUntilRestart(fullPath, aside)) {
        if (logPlacement) WriteLog("MoveFileEx Rename file succeed, path:%ws", aside.c_str());
        if (::MoveFileW(temporary.c_str(), fullPath.c_str())) {
            if (logPlacement) WriteLog("MoveFileEx Rename file succeed, path:%ws", aside.c_str());
            return true;
        }
    } else {
        WriteLog("MoveFileEx Rename file fail, error:%d", static_cast<int>(::GetLastError()));
    }

    // It cannot even be moved: the new content waits beside it as the "0" file and replaces it at
    // the next restart.
    std::wstring zero = fullPath + L"0";
    if (!::MoveFileExW(temporary.c_str(), zero.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        WriteLog("MoveFileEx place file fail, error:%d, path:%ws", static_cast<int>(::GetLastError()),
                 zero.c_str());
        return false;
    }
    if (!::MoveFileExW(zero.c_str(), fullPath.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT)) {
        // Without the scheduled replacement the new content would never take effect.
        WriteLog("MoveFileEx delay replace fail, error:%d, path:%ws", static_cast<int>(::GetLastError()),
                 zero.c_str());
        ::DeleteFileW(zero.c_str());
        return false;
    }
    if (logPlacement) WriteLog("MoveFileEx Rename file succeed, path:%ws", aside.c_str());
    return true;
}

HRESULT C7zExtractImpl::ExtractMemoryFiles(const wchar_t* folder) {
    try {
        m_strBaseDir = platform::WithTrailingBackslash(folder ? folder : L"");
        NFunction::CreateDeepDirectory(m_strBaseDir);
        // The decode ran before the install, with nobody to tell: the total of the bytes written now
        // is announced here, so that the counts that follow have a total to be measured against.
        ULONGLONG total = 0;
        for (const auto& entry : m_memFiles)
            for (const auto& file : entry.second)
                total += file->size;
        IInstallProgress* progress = m_pProgress;
        if (progress) progress->OnTotalBytes(total);
        for (const auto& entry : m_memFiles) {
            if (entry.first != L".") NFunction::CreateDeepDirectory(m_strBaseDir + entry.first);
            for (const auto& file : entry.second) {
                if (!WriteMemoryFile(*file, m_strBaseDir)) {
                    WriteLog("ExtractMemoryFiles WriteFile fail, path:%ws", file->path.c_str());
                    return E_FAIL;
                }
                WriteLog("ExtractMemoryFiles WriteFile succed!, path:%ws", file->path.c_str());
            }
        }
        return 0;
    } catch (...) {
        return E_FAIL;
    }
}

bool C7zExtractImpl::WriteMemoryFile(const MemoryFile& file, const std::wstring& baseDir) {
    // The store only holds checked paths; checked again because a wrong one would write elsewhere.
    if (!IsSafeItemPath(file.path)) return false;
    std::wstring fullPath = baseDir + file.path;
    auto create = [this, &file](const std::wstring& p) { return CreateFileByMem(file, p); };
    // Written whole under a temporary name first, as in the to-disk mode.
    std::wstring temporary = TemporaryNameFor(fullPath);
    if (temporary.empty()) {
        if (!ReplaceBusyFile(fullPath, create, true)) return false;
    } else {
        if (!CreateFileByMem(file, temporary)) return false;
        if (!PlaceFile(temporary, fullPath, true)) {
            ::DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (IsDriverFile(fullPath)) {
        std::wstring drivers = GetDriversDir();
        if (!drivers.empty()) CreateFileByMem(file, drivers + FileNamePart(fullPath));
    }
    if (IInstallProgress* progress = m_pProgress) progress->OnBytesWritten(file.size);
    return true;
}

bool C7zExtractImpl::CreateFileByMem(const MemoryFile& file, const std::wstring& path) {
    platform::FileHandle handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        WriteLog("CreateFileByMem CreateFile error:%d, path:%ws", static_cast<int>(::GetLastError()),
                 path.c_str());
        return false;
    }
    // Written with WriteFile, not through a view of a mapping: a full disk then fails a write with
    // an error. A copy into the view of a file whose space cannot be had raises an in-page error on
    // Windows (sparse, compressed and network volumes) and never returns under Wine.
    for (const auto& chunk : file.chunks) {
        const BYTE* data = chunk.data();
        size_t left = chunk.size();
        while (left != 0) {
            DWORD written = 0;
            DWORD part = static_cast<DWORD>(left);
            if (!::WriteFile(handle.get(), data, part, &written, nullptr) || written == 0) {
                WriteLog("CreateFileByMem WriteFile error:%d, path:%ws", static_cast<int>(::GetLastError()),
                         path.c_str());
                // A file begun here but not filled (a full disk, for one) is no file of the product.
                handle.reset();
                ::DeleteFileW(path.c_str());
                return false;
            }
            data += written;
            left -= written < left ? written : left;
        }
    }
    return true;
}
