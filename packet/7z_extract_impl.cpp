#include "packet/7z_extract_impl.h"

#include "Common/MyCom.h"
#include "7zip/Archive/7z/7zHandler.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/install_log.h"
#include "engine/install_progress.h"
#include "packet/nx_extract_callback.h"
#include "packet/nx_in_stream.h"
#include "platform/string_util.h"
#include "sysutil/nfunction.h"

namespace {

// One cached window per sending site: the to-disk writer and the memory-file writer.
ProgressWindowCache g_diskWriterWindow;
ProgressWindowCache g_memoryWriterWindow;

// The reader may look for the archive's start this far into the data.
const UInt64 kMaxCheckStartPosition = 4194304;

std::wstring FolderPart(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring FileNamePart(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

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

bool C7zExtractImpl::IsSafeItemPath(const std::wstring& path) {
    if (path.empty() || path[0] == L'\\' || path[0] == L'/') return false;
    if (path.find(L':') != std::wstring::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring part = path.substr(start, end - start);
        if (!part.empty() && part.find_first_not_of(L". ") == std::wstring::npos) return false;
        start = end + 1;
    }
    return true;
}

bool C7zExtractImpl::RefuseUnsafePath(const std::wstring& path) {
    if (IsSafeItemPath(path)) return false;
    WriteLog("Extract refuse item path:%ws", path.c_str());
    m_bItemFailed = true;
    return true;
}

HRESULT C7zExtractImpl::OpenAndExtract(const BYTE* data, UINT32 size) {
    m_bItemFailed = false;
    CMyComPtr<IInArchive> archive;
    try {
        archive = new NArchive::N7z::CHandler;
    } catch (...) {
        return E_FAIL;
    }
    CMyComPtr<IInStream> stream = new CNxInStream(data, size);
    HRESULT hr = archive->Open(stream, &kMaxCheckStartPosition, nullptr);
    if (hr != S_OK) return hr;
    UInt32 count = 0;
    hr = archive->GetNumberOfItems(&count);
    if (hr != S_OK) return hr;

    std::vector<UInt32> indices(count);
    for (UInt32 i = 0; i < count; ++i)
        indices[i] = i;
    CNxExtractCallback* callbackSpec =
        new CNxExtractCallback(static_cast<I7zExtractCallBack*>(this), archive);
    CMyComPtr<IArchiveExtractCallback> callback = callbackSpec;
    hr = archive->Extract(indices.data(), count, 0, callback);
    if (hr != S_OK) WriteLog("Extract archive result:0x%08x", static_cast<unsigned>(hr));
    if (callbackSpec->DamagedItems() != 0) m_bItemFailed = true;
    archive->Close();
    // A reader that stopped, or items that were refused or damaged, mean files are missing or
    // wrong: that is not a successful extraction.
    return hr != S_OK || m_bItemFailed ? E_FAIL : S_OK;
}

HRESULT C7zExtractImpl::Extract(const BYTE* data, UINT32 size, const wchar_t* folder) {
    HRESULT hr;
    try {
        m_strBaseDir = platform::WithTrailingBackslash(folder ? folder : L"");
        m_bToMemory = 0;
        hr = OpenAndExtract(data, size);
    } catch (...) {
        hr = E_FAIL;
    }
    CloseOutputFile();
    return hr;
}

HRESULT C7zExtractImpl::Uncompress(const BYTE* data, UINT32 size) {
    HRESULT hr;
    try {
        m_bToMemory = 1;
        hr = OpenAndExtract(data, size);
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
    CloseOutputFile();
    m_strCurItem = item;
    if (RefuseUnsafePath(item)) {
        // No file is open, so the item's data cannot land in the previous one.
        m_strCurItem.clear();
        return E_FAIL;
    }
    std::wstring fullPath = m_strBaseDir + item;
    if (ReplaceBusyFile(
            fullPath, [this](const std::wstring& p) { return OpenOutputFile(p); }, false))
        return 0;
    m_bItemFailed = true;
    return E_FAIL;
}

HRESULT C7zExtractImpl::OnFileData(const void* data, UINT32 size, UINT32* processedSize) {
    if (processedSize) *processedSize = 0;
    bool ok;
    if (m_bToMemory) {
        ok = m_pCurMemFile && AppendChunk(*m_pCurMemFile, data, size);
        if (m_pCurMemFile && !ok)
            WriteLog("Uncompress memory file too large, path:%ws", m_pCurMemFile->path.c_str());
    } else {
        ok = m_hCurFile && WriteAll(static_cast<const BYTE*>(data), size, m_hCurFile.get());
    }
    if (!ok) {
        m_bItemFailed = true;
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
    CloseOutputFile();
    m_strCurItem.clear();
    if (RefuseUnsafePath(item)) return E_FAIL;
    NFunction::CreateDeepDirectory(m_strBaseDir + item);
    return 0;
}

bool C7zExtractImpl::OpenOutputFile(const std::wstring& fullPath) {
    std::wstring folder = FolderPart(fullPath);
    if (!folder.empty()) NFunction::CreateDeepDirectory(folder);
    m_hCurFile.reset(::CreateFileW(fullPath.c_str(), GENERIC_ALL, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(m_hCurFile);
}

void C7zExtractImpl::CloseOutputFile() {
    if (!m_hCurFile) return;
    m_hCurFile.reset();
    std::wstring fullPath = m_strBaseDir + m_strCurItem;
    if (IsDriverFile(fullPath)) {
        std::wstring drivers = GetDriversDir();
        if (!drivers.empty())
            ::CopyFileW(fullPath.c_str(), (drivers + FileNamePart(fullPath)).c_str(), FALSE);
    }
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
        UINT32 count = written;
        g_diskWriterWindow.Send(WM_ADDCURRENTFILESIZE, &count);
    }
    return true;
}

bool C7zExtractImpl::ReplaceBusyFile(const std::wstring& fullPath, const OpenFunction& open,
                                     bool logPlacement) {
    if (open(fullPath)) return true;
    if (!FileExists(fullPath)) return false;

    wchar_t tick[16];
    swprintf(tick, 16, L"%x", static_cast<unsigned>(::GetTickCount()));
    std::wstring aside = fullPath + L"_d_" + tick;
    ::DeleteFileW(aside.c_str());
    if (::MoveFileW(fullPath.c_str(), aside.c_str())) {
        if (logPlacement) WriteLog("MoveFileEx Rename file succeed, path:%ws", aside.c_str());
        // The old file may still be in use: it goes at the next restart.
        ::MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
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

HRESULT C7zExtractImpl::ExtractMemoryFiles(const wchar_t* folder) {
    try {
        m_strBaseDir = platform::WithTrailingBackslash(folder ? folder : L"");
        NFunction::CreateDeepDirectory(m_strBaseDir);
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
    if (!ReplaceBusyFile(fullPath, create, true)) return false;
    if (IsDriverFile(fullPath)) {
        std::wstring drivers = GetDriversDir();
        if (!drivers.empty()) CreateFileByMem(file, drivers + FileNamePart(fullPath));
    }
    UINT32 count = file.size;
    g_memoryWriterWindow.Send(WM_ADDCURRENTFILESIZE, &count);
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
    // A mapping of zero bytes cannot be created: the empty file is complete as it is.
    if (file.size == 0) return true;
    platform::KernelHandle mapping(
        ::CreateFileMappingW(handle.get(), nullptr, PAGE_READWRITE, 0, file.size, nullptr));
    if (!mapping) {
        WriteLog("CreateFileByMem CreateFileMapping error:%d, path:%ws", static_cast<int>(::GetLastError()),
                 path.c_str());
        return false;
    }
    platform::MappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, file.size));
    if (!view) {
        WriteLog("CreateFileByMem MapViewOfFile error:%d, path:%ws", static_cast<int>(::GetLastError()),
                 path.c_str());
        return false;
    }
    BYTE* out = static_cast<BYTE*>(view.get());
    for (const auto& chunk : file.chunks) {
        std::memcpy(out, chunk.data(), chunk.size());
        out += chunk.size();
    }
    return true;
}
