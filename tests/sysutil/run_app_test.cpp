// RunApp: waiting or not, the show state handed to the program, and a program that is missing.
#include <gtest/gtest.h>

#include <thread>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "sysutil/nfunction.h"
#include "tests/support/test_env.h"
#include "tests/sysutil/child_process.h"

using namespace testsupport;
using sysutiltest::WaitForFile;

namespace {

// sleeper.exe runs until the test sets its release event, so whether RunApp came back before the
// program ended does not depend on how fast either of them is.
TEST(RunApp, WaitsAsAskedAndPassesTheShowState) {
    struct Case {
        const char* name;
        DWORD wait;
        int show;
        bool endedAtReturn;
        const char* showSeen; // what the program found in its start-up information
    } cases[] = {
        {"no wait, hidden", 0, 0, false, "show=0"},
        {"limit shorter than the program", 500, 1, false, "show=10"},
        {"no limit, shown", INFINITE, 1, true, "show=10"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring marker = MakeScratchDir(L"run_app") + L"ended.txt";
        const std::wstring event =
            L"NorvaneRunApp_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++run);
        platform::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
        platform::KernelHandle started(::CreateEventW(nullptr, TRUE, FALSE, (event + L".started").c_str()));
        platform::KernelHandle returned(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(release && started && returned);

        BOOL result = 0;
        DWORD elapsed = 0;
        bool endedAtReturn = false;
        std::thread caller([&] {
            DWORD start = ::GetTickCount();
            result = NFunction::RunApp(TestBin(L"sleeper.exe"), L"event:" + event + L" " + Quote(marker),
                                       c.wait, c.show);
            elapsed = ::GetTickCount() - start;
            endedAtReturn = FileExists(marker);
            ::SetEvent(returned.get());
        });
        EXPECT_EQ(::WaitForSingleObject(started.get(), 120000), WAIT_OBJECT_0);
        if (c.endedAtReturn) {
            // Started and held: RunApp is still waiting for it.
            EXPECT_EQ(::WaitForSingleObject(returned.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
            ::SetEvent(release.get());
        } else {
            // The held program cannot end, so RunApp has to come back on its own; the limit only tells
            // "came back" from "waits for ever", and stays below the two minutes the program is held.
            EXPECT_EQ(::WaitForSingleObject(returned.get(), 60000), WAIT_OBJECT_0);
            ::SetEvent(release.get());
        }
        caller.join();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(endedAtReturn, c.endedAtReturn);
        if (c.wait != INFINITE) {
            EXPECT_GE(elapsed, c.wait);
        }
        // Once let go, the program ran to its end and saw the show state it was given.
        ASSERT_TRUE(WaitForFile(marker, 120000));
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
