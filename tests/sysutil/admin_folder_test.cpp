// A folder made new for this run and closed to other users: what is already there is never taken,
// and the new one carries its own protected access list.
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>

#include "platform/unique_handle.h"
#include "sysutil/nfunction.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

// The rights a security descriptor's access list allows the well-known group (an SDDL alias such
// as "BU"), from its own entries (the system's effective-rights call is not everywhere).
ACCESS_MASK RightsOf(PSECURITY_DESCRIPTOR descriptor, const wchar_t* group, bool* protectedList) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return ~0u;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    *protectedList = (control & SE_DACL_PROTECTED) != 0;
    platform::LocalMemory sid;
    if (!::ConvertStringSidToSidW(group, reinterpret_cast<PSID*>(sid.put()))) return ~0u;
    ACCESS_MASK rights = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) return ~0u;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        if (::EqualSid(const_cast<DWORD*>(&allowed->SidStart), static_cast<PSID>(sid.get())))
            rights |= allowed->Mask;
    }
    return rights;
}

// The descriptor the folder is made with (Wine keeps no access lists on its files, so what the
// folder would carry on Windows is looked at here).
TEST(AdminFolder, OnlyAdministratorsAndTheSystemMayWrite) {
    platform::LocalMemory descriptor;
    ASSERT_TRUE(NFunction::MakeAdminOnlyDescriptor(descriptor));
    const ACCESS_MASK kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
    bool protectedList = false;
    const ACCESS_MASK users = RightsOf(descriptor.get(), L"BU", &protectedList);
    ASSERT_NE(users, ~0u);
    EXPECT_TRUE(protectedList); // nothing inherited from a parent the user may write, such as %TEMP%
    EXPECT_EQ(users & kWriting, 0u) << std::hex << users;
    EXPECT_EQ(users & FILE_EXECUTE, static_cast<ACCESS_MASK>(FILE_EXECUTE)); // users still run what it holds
    for (const wchar_t* group : {L"WD", L"AU", L"IU", L"CO"}) // nobody else has an entry at all
        EXPECT_EQ(RightsOf(descriptor.get(), group, &protectedList), 0u) << group;
    for (const wchar_t* group : {L"BA", L"SY"})
        EXPECT_EQ(RightsOf(descriptor.get(), group, &protectedList) & FILE_ALL_ACCESS,
                  static_cast<ACCESS_MASK>(FILE_ALL_ACCESS))
            << group;
}

TEST(AdminFolder, OnlyANewFolderIsMade) {
    const std::wstring root = MakeScratchDir(L"adminfolder");
    // A new folder, its missing parent made on the way; the trailing backslash does not matter.
    const std::wstring made = root + L"user\\~1a2b\\";
    ASSERT_TRUE(NFunction::CreateAdminOnlyDirectory(made));
    const DWORD attributes = ::GetFileAttributesW(made.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    // What exists already is refused and left as it is: the folder just made, a folder someone put
    // there first with a program in it, and a file of that name.
    EXPECT_FALSE(NFunction::CreateAdminOnlyDirectory(made));
    const std::wstring planted = root + L"planted\\";
    ASSERT_TRUE(::CreateDirectoryW(planted.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(planted + L"sorbixTool.exe", "someone else's"));
    EXPECT_FALSE(NFunction::CreateAdminOnlyDirectory(planted));
    EXPECT_EQ(ReadFileBytes(planted + L"sorbixTool.exe"), "someone else's");
    ASSERT_TRUE(WriteFileBytes(root + L"file", "x"));
    EXPECT_FALSE(NFunction::CreateAdminOnlyDirectory(root + L"file\\"));
    EXPECT_FALSE(NFunction::CreateAdminOnlyDirectory(L"")); // no path at all
}

} // namespace
