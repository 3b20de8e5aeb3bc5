/*
 * Finds the bytes for a resource type and id, in a folder file or in the module's resource table.
 * LoadResourceData stops at the first source that has them, so a folder file hides the built-in
 * one, while CollectResourceData returns both with the folder's first. Both readers treat an empty
 * resource as absent and leave the caller's data untouched when they fail.
 */
#include "skinui/resources/vel_resource_manager.h"

#include <cstdio>
#include <cstring>

#include "platform/string_util.h"
#include "platform/unique_handle.h"

VelResourceManager& VelResourceManager::Instance() {
    static VelResourceManager* instance = new VelResourceManager();
    return *instance;
}

bool VelResourceManager::ReadFolderFile(const char* type, UINT id, VelResourceData& data,
                                        const wchar_t* prefix) const {
    if (m_folder.empty()) return false;
    wchar_t path[MAX_PATH * 2] = {};
    std::wstring wideType = platform::Utf8ToWide(type);
    // _snwprintf writes no terminator when the text fills the buffer; the zeroed array and the
    // count of one less keep the last zero. Folder "ui", prefix "2x\", id 12 and type "png" give
    // "ui\2x\12.png".
    _snwprintf(path, MAX_PATH * 2 - 1, L"%ls\\%ls%d.%ls", m_folder.c_str(), prefix, static_cast<int>(id),
               wideType.c_str());
    platform::FileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD high = 0;
    DWORD size = ::GetFileSize(file.get(), &high);
    // An empty file counts as absent; so does one too large to be one of our documents or images.
    if (size == 0 || size == INVALID_FILE_SIZE || high != 0) return false;
    // Read into a local buffer and swapped only when complete, so a short read changes nothing for
    // the caller.
    VelResourceData buffer(size, '\0');
    DWORD read = 0;
    if (!::ReadFile(file.get(), &buffer[0], size, &read, nullptr) || read != size) return false;
    data.swap(buffer);
    return true;
}

bool VelResourceManager::ReadBuiltIn(const char* type, UINT id, VelResourceData& data) const {
    HMODULE module = Module();
    std::wstring wideType = platform::Utf8ToWide(type);
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), wideType.c_str());
    if (!info) return false;
    DWORD size = ::SizeofResource(module, info);
    if (size == 0) return false;
    HGLOBAL handle = ::LoadResource(module, info);
    if (!handle) return false;
    const void* bytes = ::LockResource(handle);
    if (!bytes) return false;
    // Copied because the locked bytes belong to the module; a resource obtained this way needs no
    // unlock or free.
    data.assign(static_cast<const char*>(bytes), size);
    return true;
}

bool VelResourceManager::LoadResourceData(const char* type, UINT id, VelResourceData& data) const {
    return ReadFolderFile(type, id, data) || ReadBuiltIn(type, id, data);
}

bool VelResourceManager::CollectResourceData(const char* type, UINT id,
                                             std::vector<VelResourceData>& texts) const {
    VelResourceData data;
    if (ReadFolderFile(type, id, data)) texts.push_back(std::move(data));
    // A moved-from string has no specified content, so it is emptied before the second source uses
    // it.
    data.clear();
    if (ReadBuiltIn(type, id, data)) texts.push_back(std::move(data));
    // Texts end at their first zero byte.
    for (auto& text : texts)
        text.resize(std::strlen(text.c_str()));
    return !texts.empty();
}

HBITMAP VelResourceManager::LoadBitmapResource(UINT id) const {
    if (!m_folder.empty()) {
        wchar_t path[MAX_PATH * 2] = {};
        _snwprintf(path, MAX_PATH * 2 - 1, L"%ls\\%d.bmp", m_folder.c_str(), static_cast<int>(id));
        // Zero width and height keep the file's own size. A file that is missing or does not load
        // falls through to the module's bitmap.
        HANDLE bitmap = ::LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        if (bitmap) return static_cast<HBITMAP>(bitmap);
    }
    return ::LoadBitmapW(Module(), MAKEINTRESOURCEW(id));
}
