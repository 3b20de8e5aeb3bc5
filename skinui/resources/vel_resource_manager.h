#pragma once
// Turns a request by resource type and numeric id into bytes: first a file in the resource folder,
// then the running module's own resources. The skinned-UI library never names a file itself.
#include <windows.h>

#include <string>
#include <vector>

// The resource's exact bytes; c_str() adds the zero that lets a text go to the XML parser as is.
using VelResourceData = std::string;

class VelResourceManager {
public:
    // Created on first use and never destroyed.
    static VelResourceManager& Instance();

    // The folder searched first, without a trailing backslash; empty means built-in resources only.
    void SetResourcePath(const std::wstring& folder) { m_folder = folder; }
    const std::wstring& GetResourcePath() const { return m_folder; }

    // The module whose resource table is the built-in source; null (the default) is the running
    // program. Lets a tool or a test read another program's documents.
    void SetResourceModule(HMODULE module) { m_module = module; }

    // type is "xml", "png" or "jpg": the file extension and the resource type name.
    bool LoadResourceData(const char* type, UINT id, VelResourceData& data) const;
    // "<folder>\2x\<id>.<type>": the picture drawn for 144 DPI and more, at twice the size of the
    // one at 96 DPI. Only a folder carries it; false without one.
    bool LoadDoubleSizeFile(const char* type, UINT id, VelResourceData& data) const {
        return ReadFolderFile(type, id, data, L"2x\\");
    }
    // Every source that has the resource, folder first.
    bool CollectResourceData(const char* type, UINT id, std::vector<VelResourceData>& texts) const;
    // "<folder>\<id>.bmp", else the module's bitmap resource; null when neither has it.
    HBITMAP LoadBitmapResource(UINT id) const;

private:
    bool ReadFolderFile(const char* type, UINT id, VelResourceData& data, const wchar_t* prefix = L"") const;
    bool ReadBuiltIn(const char* type, UINT id, VelResourceData& data) const;
    HMODULE Module() const { return m_module ? m_module : ::GetModuleHandleW(nullptr); }

    std::wstring m_folder;
    HMODULE m_module = nullptr;
};

inline void SetResourcePath(const std::wstring& folder) {
    VelResourceManager::Instance().SetResourcePath(folder);
}
inline bool LoadResourceData(const char* type, UINT id, VelResourceData& data) {
    return VelResourceManager::Instance().LoadResourceData(type, id, data);
}
inline bool CollectResourceData(const char* type, UINT id, std::vector<VelResourceData>& texts) {
    return VelResourceManager::Instance().CollectResourceData(type, id, texts);
}
inline HBITMAP LoadBitmapResource(UINT id) {
    return VelResourceManager::Instance().LoadBitmapResource(id);
}
