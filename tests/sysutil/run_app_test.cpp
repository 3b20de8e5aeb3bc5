// RunApp: waiting or not, the show state handed to the program, and a program that is missing.
#include <gtest/gtest.h>

#include "platform/string_util.h"
#include "sysutil/nfunction.h"
#include "tests/support/test_env.h"
#include "tests/sysutil/child_process.h"

using namespace testsupport;
using sysutiltest::WaitForFile;

namespace {

TEST(RunApp, WaitsAsAskedAndPassesTheShowState) {
    struct Case {
        const char* name;
        DWORD wait;
        int show;
        int sleepMs;
        bool endedAtReturn;
        const char* showSeen; // what the program found in its start-up information
    } cases[] = {
        {"no wait, hidden", 0, 0, 8000, false, "show=0"},
        {"limit shorter than the program", 500, 1, 10000, false, "show=10"},
        {"no limit, shown", INFINITE, 1, 1500, true, "show=10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring marker = MakeScratchDir(L"run_app") + L"ended.txt";
        DWORD start = ::GetTickCount();
        BOOL result = NFunction::RunApp(TestBin(L"sleeper.exe"),
                                        std::to_wstring(c.sleepMs) + L" " + Quote(marker), c.wait, c.show);
        DWORD elapsed = ::GetTickCount() - start;
        EXPECT_EQ(result, 1);
        EXPECT_EQ(FileExists(marker), c.endedAtReturn);
        if (c.endedAtReturn) {
            EXPECT_GE(elapsed, static_cast<DWORD>(c.sleepMs));
        } else {
            EXPECT_LT(elapsed, static_cast<DWORD>(c.sleepMs));
            EXPECT_GE(elapsed, c.wait);
        }
        // The program was really started and ran to its end on its own.
        ASSERT_TRUE(WaitForFile(marker, 120000));
        ::Sleep(200);
        EXPECT_EQ(ReadFileBytes(marker), c.showSeen);
    }
}

// Run in a child that keeps this test's display: an error box from the shell would block it there.
TEST(RunApp, MissingProgramFailsWithoutAnyDialog) {
    std::wstring dir = MakeScratchDir(L"run_app_missing");
    for (const std::wstring& path : {dir + L"missing.exe", dir + L"no folder\\missing.exe"}) {
        SCOPED_TRACE(platform::WideToUtf8(path));
        ProcessResult r = RunProcess(Quote(TestBin(L"sysutil_run_app.exe")) + L" " + Quote(path), 60000);
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0u);
    }
    // The same helper does report a program it could start.
    ProcessResult ok = RunProcess(
        Quote(TestBin(L"sysutil_run_app.exe")) + L" " + Quote(TestBin(L"sleeper.exe")) + L" 0", 60000);
    EXPECT_EQ(ok.exitCode, 1u);
}

} // namespace
