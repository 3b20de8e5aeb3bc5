// Finding and ending processes by name, and the debug privilege.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/string_util.h"
#include "sysutil/nfunction.h"
#include "tests/support/test_env.h"
#include "tests/sysutil/child_process.h"

using namespace testsupport;
using sysutiltest::Child;

namespace {

// A name no other process of the prefix carries, unique per run.
std::wstring DistinctiveName(const wchar_t* stem) {
    return stem + std::to_wstring(::GetCurrentProcessId()) + L"x" + std::to_wstring(::GetTickCount());
}

std::wstring Lower(std::wstring s) {
    for (auto& c : s)
        c = static_cast<wchar_t>(towlower(c));
    return s;
}

std::unique_ptr<Child> StartSleeperCopy(const std::wstring& exe) {
    EXPECT_TRUE(::CopyFileW(TestBin(L"sleeper.exe").c_str(), exe.c_str(), FALSE));
    auto child = std::make_unique<Child>(Quote(exe) + L" 120000");
    EXPECT_TRUE(sysutiltest::WaitUntilLoaded(*child)) << platform::WideToUtf8(exe);
    return child;
}

TEST(Processes, IsProcessRunningComparesImageNamesIgnoringCase) {
    const std::wstring image = DistinctiveName(L"NvRunProbe") + L".exe";
    auto child = StartSleeperCopy(MakeScratchDir(L"running") + image);
    struct Case {
        std::wstring name;
        bool running;
    } cases[] = {
        {image, true},
        {Lower(image), true},
        {image.substr(0, image.size() - 4), false}, // the image name is compared whole
        {L"x" + image, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NFunction::IsProcessRunning(c.name), c.running) << platform::WideToUtf8(c.name);

    child.reset();
    EXPECT_FALSE(NFunction::IsProcessRunning(image));
}

// The order in which the system lists the processes: the operation handles the first match only.
std::vector<DWORD> ProcessIdOrder() {
    std::vector<DWORD> ids(1024);
    DWORD bytes = 0;
    if (!::EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return {};
    ids.resize(bytes / sizeof(DWORD));
    return ids;
}

TEST(Processes, TerminateProductProcessEndsOnlyTheFirstMatchCaseSensitively) {
    const std::wstring name = DistinctiveName(L"NvTwinProbe");
    std::wstring dir = MakeScratchDir(L"terminate");
    ASSERT_TRUE(::CreateDirectoryW((dir + name).c_str(), nullptr));
    auto first = StartSleeperCopy(dir + name + L"\\a.exe");
    auto second = StartSleeperCopy(dir + name + L"\\b.exe");
    ASSERT_TRUE(first->Running());
    ASSERT_TRUE(second->Running());

    // Another letter case matches nothing: both keep running, and nothing is waited for.
    DWORD start = ::GetTickCount();
    EXPECT_TRUE(NFunction::TerminateProductProcess(platform::WideToAnsi(Lower(name)).c_str()));
    EXPECT_LT(::GetTickCount() - start, 5000u);
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(second->Running());

    std::vector<DWORD> order = ProcessIdOrder();
    auto position = [&](DWORD id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    ASSERT_LT(position(first->Id()), static_cast<ptrdiff_t>(order.size()));
    ASSERT_LT(position(second->Id()), static_cast<ptrdiff_t>(order.size()));
    Child* expectedEnded = position(first->Id()) < position(second->Id()) ? first.get() : second.get();
    Child* expectedAlive = expectedEnded == first.get() ? second.get() : first.get();

    // The sleeper does not end by itself within the grace time, so it is terminated with exit code 0.
    start = ::GetTickCount();
    EXPECT_TRUE(NFunction::TerminateProductProcess(platform::WideToAnsi(name).c_str()));
    EXPECT_GE(::GetTickCount() - start, 4900u);
    EXPECT_TRUE(expectedEnded->WaitEnd(10000));
    EXPECT_EQ(expectedEnded->ExitCode(), 0u);
    ::Sleep(500);
    EXPECT_TRUE(expectedAlive->Running());
}

// In a child, because a process that ended itself would exit with code 0, which looks like success.
TEST(Processes, TerminateProductProcessNeverEndsTheCaller) {
    ProcessResult r = RunProcess(Quote(TestBin(L"sysutil_terminate.exe")) + L" sysutil_terminate.exe", 60000);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 5u);
}

// Whether the process token has the debug privilege enabled right now.
bool DebugPrivilegeEnabled() {
    LUID debug = {};
    platform::KernelHandle token;
    if (!::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &debug) ||
        !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return false;
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), size, &size))
        return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const auto& p = privileges->Privileges[i];
        if (p.Luid.LowPart == debug.LowPart && p.Luid.HighPart == debug.HighPart)
            return (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

TEST(Processes, EnableDebugPrivilegeEnablesItInTheToken) {
    // Switched off first, so that the result shows the operation's own effect.
    platform::KernelHandle token;
    ASSERT_TRUE(
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()));
    TOKEN_PRIVILEGES off = {};
    off.PrivilegeCount = 1;
    ASSERT_TRUE(::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &off.Privileges[0].Luid));
    ASSERT_TRUE(::AdjustTokenPrivileges(token.get(), FALSE, &off, sizeof(off), nullptr, nullptr));
    ASSERT_FALSE(DebugPrivilegeEnabled());

    EXPECT_NE(NFunction::EnableDebugPrivilege(), 0);
    EXPECT_TRUE(DebugPrivilegeEnabled());
}

} // namespace
