// extract_run.exe <archive.7z> <destination folder> <disk|memory>
// Extracts one archive with the installer's extraction object and prints the milliseconds spent
// (decoding and writing separately in memory mode); for measurements against 7-Zip itself.
// Exit code 0 on success, 1 when the extraction failed, 2 on bad arguments or input.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "packet/7z_extract_impl.h"
#include "platform/unique_handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    platform::FileHandle file(
        ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return 2;
    DWORD size = ::GetFileSize(file.get(), nullptr);
    platform::KernelHandle mapping(::CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return 2;
    platform::MappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return 2;
    const BYTE* data = static_cast<const BYTE*>(view.get());

    I7zExtract* x = CreateExtractor();
    if (!x) return 2;
    DWORD start = ::GetTickCount();
    HRESULT hr;
    if (std::wcscmp(argv[3], L"memory") == 0) {
        hr = x->Uncompress(data, size);
        DWORD decoded = ::GetTickCount();
        if (hr == S_OK) hr = x->ExtractMemoryFiles(argv[2]);
        std::printf("decode_ms=%lu write_ms=%lu\n", decoded - start, ::GetTickCount() - decoded);
    } else {
        hr = x->Extract(data, size, argv[2]);
        std::printf("extract_ms=%lu\n", ::GetTickCount() - start);
    }
    x->Release();
    return hr == S_OK ? 0 : 1;
}
