// The byte counts of the extraction, told to the receiver the caller hands it: the total first,
// then every write, from whichever thread writes; nobody is told anything without a receiver.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "packet/7z_extract_impl.h"
#include "platform/unique_handle.h"
#include "sysutil/install_progress.h"
#include "tests/packet/extract_fixture.h"

using namespace testsupport;

namespace {

struct Received {
    bool total; // false: bytes written
    unsigned long long value;
};

// Called from the extracting thread and from the writer thread at once.
class ByteRecorder : public IInstallProgress {
public:
    ByteRecorder() { ::InitializeCriticalSection(&m_lock); }
    ~ByteRecorder() { ::DeleteCriticalSection(&m_lock); }

    void OnStep(int, int, int, const wchar_t*) override { Unexpected(); }
    void OnTotalBytes(ULONGLONG total) override {
        platform::CriticalSectionLock lock(m_lock);
        m_received.push_back({true, total});
    }
    void OnBytesWritten(UINT32 count) override {
        platform::CriticalSectionLock lock(m_lock);
        m_received.push_back({false, count});
    }
    void OnItem(int, int) override { Unexpected(); }

    std::vector<Received> Take() {
        platform::CriticalSectionLock lock(m_lock);
        std::vector<Received> out;
        out.swap(m_received);
        return out;
    }
    int unexpected = 0;

private:
    void Unexpected() { ::InterlockedIncrement(reinterpret_cast<volatile LONG*>(&unexpected)); }
    CRITICAL_SECTION m_lock;
    std::vector<Received> m_received;
};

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

// The total once, first, then counts that add up to it.
void ExpectTotalThenCounts(const std::vector<Received>& got, unsigned long long bytes, size_t counts) {
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got[0].total);
    EXPECT_EQ(got[0].value, bytes);
    unsigned long long sum = 0;
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_FALSE(got[i].total) << i;
        sum += got[i].value;
    }
    EXPECT_EQ(sum, bytes);
    if (counts) EXPECT_EQ(got.size(), counts + 1);
}

TEST(ExtractProgress, ToDiskTellsTheTotalOnceThenEveryWrite) {
    extracttest::Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"progress_disk", "-m0=LZMA", f));
    const unsigned long long bytes = TreeBytes(f);
    ASSERT_GT(bytes, 0u);

    ByteRecorder recorder;
    std::unique_ptr<C7zExtractImpl, ExtractorDeleter> x(new C7zExtractImpl);
    x->SetProgress(&recorder);
    ASSERT_EQ(x->Extract(Bytes(f.archive), static_cast<UINT32>(f.archive.size()), (f.dir + L"out").c_str()),
              S_OK);
    ExpectTotalThenCounts(recorder.Take(), bytes, 0);
    EXPECT_EQ(recorder.unexpected, 0);

    // Without a receiver the same extraction tells nobody.
    x->SetProgress(nullptr);
    ASSERT_EQ(x->Extract(Bytes(f.archive), static_cast<UINT32>(f.archive.size()), (f.dir + L"out2").c_str()),
              S_OK);
    EXPECT_TRUE(recorder.Take().empty());
}

TEST(ExtractProgress, MemoryModeTellsTheTotalAgainBeforeOneCountPerFile) {
    extracttest::Fixture f;
    ASSERT_TRUE(extracttest::MakeFixture(L"progress_mem",
                                         "-m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 "
                                         "-mb0s1:2 -mb0s2:3",
                                         f));
    const unsigned long long bytes = TreeBytes(f);

    // The background decode runs before the install, with no receiver.
    ByteRecorder recorder;
    std::unique_ptr<C7zExtractImpl, ExtractorDeleter> x(new C7zExtractImpl);
    ASSERT_EQ(x->Uncompress(Bytes(f.archive), static_cast<UINT32>(f.archive.size())), S_OK);
    EXPECT_TRUE(recorder.Take().empty());

    // Writing the decoded files announces their total, so that the counts have one to be measured
    // against.
    x->SetProgress(&recorder);
    ASSERT_EQ(x->ExtractMemoryFiles((f.dir + L"out").c_str()), S_OK);
    ExpectTotalThenCounts(recorder.Take(), bytes, f.order.size());
    EXPECT_EQ(recorder.unexpected, 0);
}

} // namespace
