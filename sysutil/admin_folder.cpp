#include "sysutil/nfunction.h"

#include <sddl.h>

#include "platform/unique_handle.h"
#include "sysutil/install_log.h"

namespace NFunction {

namespace {

// Protected (nothing inherited from a user-writable parent such as %TEMP%); administrators and the
// system full access, users read and run; inherited by whatever is put inside.
const wchar_t kAdminOnly[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)";

std::wstring WithoutTrailingSeparator(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

} // namespace

bool MakeAdminOnlyDescriptor(platform::LocalMemory& descriptor) {
    return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
               kAdminOnly, SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()),
               nullptr) != FALSE;
}

bool CreateAdminOnlyDirectory(const std::wstring& path) {
    const std::wstring folder = WithoutTrailingSeparator(path);
    const size_t cut = folder.find_last_of(L"\\/");
    if (folder.empty() || cut == std::wstring::npos) return false;
    if (!CreateDeepDirectory(folder.substr(0, cut + 1))) return false;
    platform::LocalMemory descriptor;
    if (!MakeAdminOnlyDescriptor(descriptor)) {
        WriteLog("CreateAdminOnlyDirectory descriptor error:%d", static_cast<int>(::GetLastError()));
        return false;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    // A folder that is already there may be someone else's: only one made now is trusted.
    if (!::CreateDirectoryW(folder.c_str(), &attributes)) {
        WriteLog("CreateAdminOnlyDirectory error:%d, %ws", static_cast<int>(::GetLastError()),
                 folder.c_str());
        return false;
    }
    return true;
}

} // namespace NFunction
