// A packet read from its stretch of a file: only that stretch, whole reads or none, and from two
// threads at once (the background load and the installing thread share the installer's handle).
#include "packet/file_packet_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/unique_handle.h"
#include "tests/support/packet_bytes.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

// A file of 300 KiB whose every byte tells its position, so that a read from the wrong place shows.
std::string PositionBytes(size_t size) {
    // The i / 251 term stops the pattern from repeating after 256 bytes, as i * 7 alone would:
    // byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1. A read that lands 256 bytes off
    // therefore shows.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class FilePacketReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        content = PositionBytes(300 * 1024);
        const std::wstring path = MakeScratchDir(L"filereader") + L"installer.bin";
        ASSERT_TRUE(WriteFileBytes(path, content));
        file.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        // A fatal failure in SetUp keeps the test body from running, so the tests use the handle
        // without checking it again.
        ASSERT_TRUE(file);
    }
    std::string content;
    platform::FileHandle file;
};

TEST_F(FilePacketReaderTest, ReadsOnlyItsStretch) {
    // The stretch ends at 270000 and the file at 307200, so there are bytes behind the stretch. A
    // reader that went by the end of the file alone would wrongly accept the one-byte read at
    // size.
    const UINT64 offset = 70000;
    const UINT32 size = 200000;
    FilePacketReader packet(file.get(), offset, size);
    EXPECT_EQ(packet.Size(), size);
    EXPECT_EQ(packet.Offset(), offset);
    EXPECT_EQ(PacketBytes(packet), content.substr(offset, size));
    // An empty read is allowed at the very end but not one past it. The last case would wrap in 32
    // bits: 0xFFFFFFF0 + 0x20 gives 0x10, which looks like a place inside the stretch.
    struct Case {
        UINT32 position, size;
        bool read;
    } cases[] = {
        {0, 1, true},          {size - 1, 1, true},     {size, 0, true},
        {12345, 100000, true}, {size - 10, 11, false},  {size, 1, false},
        {size + 1, 0, false},  {1, 0xFFFFFFFFu, false}, {0xFFFFFFF0u, 0x20, false}, // no wrap-around
    };
    std::string buffer(0x100000, '\0');
    for (const Case& c : cases) {
        const bool fits = c.size <= buffer.size();
        if (!fits) {
            // Refused before anything is written: the buffer is too small on purpose.
            EXPECT_FALSE(packet.ReadAt(c.position, &buffer[0], c.size)) << c.position << "+" << c.size;
            continue;
        }
        EXPECT_EQ(packet.ReadAt(c.position, &buffer[0], c.size), c.read) << c.position << "+" << c.size;
        if (c.read && c.size != 0) {
            EXPECT_EQ(buffer.substr(0, c.size), content.substr(offset + c.position, c.size))
                << c.position << "+" << c.size;
        }
    }
}

TEST_F(FilePacketReaderTest, StretchPastTheEndOfTheFileFailsToRead) {
    // The stretch starts at 307100 and half of it lies past the end of the file. Its first 100
    // bytes can be read, a read of 200 would come back short and must fail, and position 150
    // starts beyond the file.
    FilePacketReader packet(file.get(), content.size() - 100, 200);
    char buffer[200];
    EXPECT_TRUE(packet.ReadAt(0, buffer, 100));
    EXPECT_FALSE(packet.ReadAt(0, buffer, 200));
    EXPECT_FALSE(packet.ReadAt(150, buffer, 10));
    FilePacketReader closed(nullptr, 0, 10);
    EXPECT_FALSE(closed.ReadAt(0, buffer, 10));
}

struct ThreadRead {
    HANDLE file;
    UINT64 offset;
    std::string got;
};

// Reads in 100 pieces so that the two threads can interleave; a position kept in the shared handle
// would then give one thread the other's bytes. On failure got stays empty, which the comparison
// in the test reports.
DWORD WINAPI ReadInPieces(LPVOID param) {
    ThreadRead* job = static_cast<ThreadRead*>(param);
    FilePacketReader packet(job->file, job->offset, 100000);
    std::string bytes(100000, '\0');
    for (UINT32 at = 0; at < 100000; at += 1000)
        if (!packet.ReadAt(at, &bytes[at], 1000)) return 1;
    job->got = bytes;
    return 0;
}

TEST_F(FilePacketReaderTest, TwoThreadsReadTheSameHandle) {
    ThreadRead jobs[2] = {{file.get(), 0, {}}, {file.get(), 150000, {}}};
    platform::KernelHandle threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i].reset(::CreateThread(nullptr, 0, ReadInPieces, &jobs[i], 0, nullptr));
    for (auto& thread : threads) {
        ASSERT_TRUE(thread);
        ASSERT_EQ(::WaitForSingleObject(thread.get(), 120000), WAIT_OBJECT_0);
    }
    // Both waits have succeeded by now, so neither thread is still writing got.
    for (const ThreadRead& job : jobs)
        EXPECT_EQ(job.got, content.substr(job.offset, 100000)) << job.offset;
}

} // namespace
