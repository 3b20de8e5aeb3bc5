// The byte-count messages of the extraction, received by a window with the installer's title.
#include <gtest/gtest.h>

#include <vector>

#include "packet/7z_extract_impl.h"
#include "platform/unique_handle.h"
#include "sysutil/install_progress.h"
#include "tests/packet/extract_fixture.h"

using namespace testsupport;

namespace {

struct Received {
    UINT message;
    unsigned long long value;
    DWORD thread;
};

CRITICAL_SECTION g_lock;
std::vector<Received> g_received;

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETTOTALFILESIZE || msg == WM_ADDCURRENTFILESIZE) {
        unsigned long long value = msg == WM_SETTOTALFILESIZE
                                       ? *reinterpret_cast<const unsigned long long*>(wParam)
                                       : *reinterpret_cast<const UINT32*>(wParam);
        platform::CriticalSectionLock lock(g_lock);
        g_received.push_back({msg, value, ::GetCurrentThreadId()});
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The window lives on its own thread with its own message loop, as the installer window lives on
// the main thread while the extraction runs on another one.
DWORD WINAPI WindowThread(LPVOID ready) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ExtractProgressRecorder";
    ::RegisterClassW(&wc);
    ::CreateWindowExW(0, wc.lpszClassName, kInstallWindowTitle, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                      wc.hInstance, nullptr);
    ::SetEvent(static_cast<HANDLE>(ready));
    MSG m;
    while (::GetMessageW(&m, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&m);
    return 0;
}

class Recorder : public ::testing::Environment {
public:
    void SetUp() override {
        ::InitializeCriticalSection(&g_lock);
        platform::KernelHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        m_thread.reset(::CreateThread(nullptr, 0, WindowThread, ready.get(), 0, &m_threadId));
        ::WaitForSingleObject(ready.get(), 30000);
    }

    static DWORD m_threadId;

private:
    platform::KernelHandle m_thread;
};
DWORD Recorder::m_threadId = 0;
const auto* g_env = ::testing::AddGlobalTestEnvironment(new Recorder);

std::vector<Received> TakeReceived() {
    platform::CriticalSectionLock lock(g_lock);
    std::vector<Received> out;
    out.swap(g_received);
    return out;
}

struct ExtractorDeleter {
    void operator()(C7zExtractImpl* p) const { p->Release(); }
};

unsigned long long TreeBytes(const extracttest::Fixture& f) {
    unsigned long long total = 0;
    for (const std::wstring& path : f.order)
        total += ReadFileBytes(f.refDir + path).size();
    return total;
}

const BYTE* Bytes(const std::string& s) {
    return reinterpret_cast<const BYTE*>(s.data());
}

TEST(ExtractProgress, ToDiskSendsTheTotalOnceThenEveryWrite) {
    extracttest::Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"progress_disk", "-m0=LZMA", f));
    unsigned long long bytes = TreeBytes(f);
    ASSERT_GT(bytes, 0u);
    TakeReceived();

    std::unique_ptr<C7zExtractImpl, ExtractorDeleter> x(new C7zExtractImpl);
    ASSERT_EQ(x->Extract(Bytes(f.archive), static_cast<UINT32>(f.archive.size()), (f.dir + L"out").c_str()),
              S_OK);
    std::vector<Received> got = TakeReceived();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].message, WM_SETTOTALFILESIZE);
    EXPECT_EQ(got[0].value, bytes);
    unsigned long long sum = 0;
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, WM_ADDCURRENTFILESIZE);
        EXPECT_GT(got[i].value, 0u);
        sum += got[i].value;
    }
    EXPECT_EQ(sum, bytes);
    // Handled by the window's own thread, the sender waiting.
    for (const Received& r : got)
        EXPECT_EQ(r.thread, Recorder::m_threadId);
}

TEST(ExtractProgress, MemoryModeSendsTheTotalWhileDecodingAndAgainBeforeOneCountPerFile) {
    extracttest::Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"progress_mem",
                                         "-m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 "
                                         "-mb0s1:2 -mb0s2:3",
                                         f));
    unsigned long long bytes = TreeBytes(f);
    TakeReceived();

    std::unique_ptr<C7zExtractImpl, ExtractorDeleter> x(new C7zExtractImpl);
    ASSERT_EQ(x->Uncompress(Bytes(f.archive), static_cast<UINT32>(f.archive.size())), S_OK);
    std::vector<Received> decoded = TakeReceived();
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].message, WM_SETTOTALFILESIZE);
    EXPECT_EQ(decoded[0].value, bytes);

    // The decode usually ends before the window exists: writing announces its total again, so
    // that the window measures the counts against it.
    ASSERT_EQ(x->ExtractMemoryFiles((f.dir + L"out").c_str()), S_OK);
    std::vector<Received> written = TakeReceived();
    ASSERT_EQ(written.size(), f.order.size() + 1);
    EXPECT_EQ(written[0].message, WM_SETTOTALFILESIZE);
    EXPECT_EQ(written[0].value, bytes);
    unsigned long long sum = 0;
    for (size_t i = 1; i < written.size(); ++i) {
        EXPECT_EQ(written[i].message, WM_ADDCURRENTFILESIZE);
        sum += written[i].value;
    }
    EXPECT_EQ(sum, bytes);
}

} // namespace
