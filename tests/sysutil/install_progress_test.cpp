// The progress protocol's own parts: the sending site's lookup of the installer window, and the
// item progress values and their receiver.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/unique_handle.h"
#include "platform/window.h"
#include "sysutil/install_progress.h"
#include "tests/support/test_env.h"
#include "tests/sysutil/child_process.h"

using namespace testsupport;
using sysutiltest::Child;

namespace {

// A window of this process with the installer window's title that keeps the last total it was sent.
class TotalRecorder : public platform::Window {
public:
    unsigned long long total = 0;
    int received = 0;

protected:
    LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) override {
        if (message != WM_SETTOTALFILESIZE) return 0;
        total = *reinterpret_cast<const unsigned long long*>(wParam);
        ++received;
        handled = true;
        return 0;
    }
};

// The first top-level window with the installer window's title that belongs to the process, or null.
HWND TitleWindowOf(DWORD processId) {
    HWND candidate = nullptr;
    while ((candidate = ::FindWindowExW(nullptr, candidate, nullptr, kInstallWindowTitle)) != nullptr) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(candidate, &owner);
        if (owner == processId) return candidate;
    }
    return nullptr;
}

TEST(ProgressWindowCache, TakesOnlyAWindowOfThisProcessAndLooksAgainUntilItExists) {
    // Another process shows a window with the title first: the address in wParam would mean
    // nothing there, so the cache must pass it by.
    const std::wstring event = L"NorvaneProgressWindow" + std::to_wstring(::GetCurrentProcessId());
    platform::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
    platform::KernelHandle started(::CreateEventW(nullptr, TRUE, FALSE, (event + L".started").c_str()));
    ASSERT_TRUE(release && started);
    Child other(Quote(TestBin(L"progress_window.exe")) + L" " + event);
    ASSERT_TRUE(other.Started());
    ASSERT_EQ(::WaitForSingleObject(started.get(), 60000), WAIT_OBJECT_0);
    ASSERT_NE(TitleWindowOf(other.Id()), nullptr);

    ProgressWindowCache cache;
    const unsigned long long total = 0x123456789ULL;
    EXPECT_EQ(cache.Find(), nullptr);
    EXPECT_FALSE(cache.Send(WM_SETTOTALFILESIZE, &total));

    // The installer's own window appears later (the product packet is decoded before it exists):
    // the same cache finds it then.
    TotalRecorder window;
    const RECT rect = {0, 0, 10, 10};
    ASSERT_NE(window.Create(L"NorvaneProgressRecorder", nullptr, kInstallWindowTitle, WS_OVERLAPPED, 0, rect),
              nullptr);
    EXPECT_EQ(cache.Find(), window.Handle());
    EXPECT_TRUE(cache.Send(WM_SETTOTALFILESIZE, &total));
    EXPECT_EQ(window.received, 1);
    EXPECT_EQ(window.total, total);

    ::SetEvent(release.get());
    EXPECT_TRUE(other.WaitEnd(60000));
    EXPECT_EQ(other.ExitCode(), 0u);
}

TEST(ItemProgress, TargetsAreEvenlySpacedUpTo99) {
    struct Call {
        int index, count;
        double percent;
    } calls[] = {{1, 5, 87.8}, {2, 5, 90.6}, {3, 5, 93.4}, {4, 5, 96.2}, {5, 5, 99.0}, {1, 1, 99.0}};
    for (const Call& c : calls) {
        OnItemProgress(c.index, c.count);
        ItemProgressValue v = GetItemProgress();
        EXPECT_EQ(v.index, c.index);
        EXPECT_EQ(v.count, c.count);
        EXPECT_NEAR(v.percent, c.percent, 1e-9);
    }
    // A count of 0 stores the call without dividing by it.
    OnItemProgress(0, 0);
    EXPECT_EQ(GetItemProgress().count, 0);
    EXPECT_NEAR(GetItemProgress().percent, 99.0, 1e-9);
}

struct SinkCall {
    int index = 0, count = 0;
    void* context = nullptr;
};

TEST(ItemProgress, AWindowReceiverGetsEveryCall) {
    static SinkCall last;
    int context = 0;
    SetItemProgressSink(
        [](int index, int count, void* ctx) {
            last.index = index;
            last.count = count;
            last.context = ctx;
        },
        &context);
    OnItemProgress(3, 4);
    SetItemProgressSink(nullptr, nullptr);
    EXPECT_EQ(last.index, 3);
    EXPECT_EQ(last.count, 4);
    EXPECT_EQ(last.context, &context);
    OnItemProgress(4, 4);
    EXPECT_EQ(last.index, 3); // no receiver any more
}

} // namespace
