// WOW64 redirection on the 32-bit test system, where there is nothing to redirect.
#include <gtest/gtest.h>

#include "sysutil/nfunction.h"

namespace {

TEST(Wow64, SwitchingOnA32BitSystemSucceedsWithoutEffect) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
    for (BOOL enable : {FALSE, TRUE, FALSE, TRUE}) {
        EXPECT_EQ(NFunction::SetWow64Redirection(enable), TRUE) << enable;
        EXPECT_NE(::GetFileAttributesW(kernel.c_str()), INVALID_FILE_ATTRIBUTES) << enable;
    }
}

} // namespace
