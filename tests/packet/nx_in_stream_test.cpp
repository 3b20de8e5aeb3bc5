/*
 * Checks the 7-Zip input stream laid over a packet reader: reads in sequence, seeks, the
 * interfaces it answers to and a packet that cannot be read. The tests wrap a packet in a
 * CNxInStream held by a CMyComPtr and drive it through IInStream. The packet is declared before
 * the stream, so it is destroyed after it.
 */
#include "packet/nx_in_stream.h"

#include <gtest/gtest.h>

namespace {

TEST(NxInStream, ReadsUntilTheEndThenFails) {
    const Byte data[] = {1, 2, 3, 4, 5};
    MemoryPacketReader packet(data, 5);
    CMyComPtr<IInStream> s = new CNxInStream(packet);
    Byte buf[8] = {};
    UInt32 got = 99;
    EXPECT_EQ(s->Read(buf, 3, &got), S_OK);
    EXPECT_EQ(got, 3u);
    // A short read still succeeds: of the 8 bytes asked for, the 2 left are returned. The next
    // read starts at the end, so it fails and sets the count to 0.
    EXPECT_EQ(s->Read(buf, 8, &got), S_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(s->Read(buf, 8, &got), E_FAIL);
    EXPECT_EQ(got, 0u);
}

TEST(NxInStream, SeekOrigins) {
    const Byte data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Seeking past the end succeeds and the read there fails, while a target before the start, 10
    // - 11 = -1, is refused by the seek itself. Position 1 << 32 cut to 32 bits would be 0 and
    // yield a byte.
    struct Case {
        Int64 offset;
        UInt32 origin;
        HRESULT result;
        UInt64 position; // checked when the seek succeeds
        int nextByte;    // -1: reading fails there
    } cases[] = {
        {4, 0, S_OK, 4, 4},
        {2, 1, S_OK, 4, 4},
        {-3, 2, S_OK, 7, 7},
        {0, 2, S_OK, 10, -1},
        {20, 0, S_OK, 20, -1},
        {-1, 3, STG_E_INVALIDFUNCTION, 0, 0},
        {-11, 2, HRESULT_WIN32_ERROR_NEGATIVE_SEEK, 0, 0},
        {(Int64)1 << 32, 0, S_OK, (UInt64)1 << 32, -1}, // beyond 4 GiB stays past the end
    };
    for (const Case& c : cases) {
        MemoryPacketReader packet(data, 10);
        CMyComPtr<IInStream> s = new CNxInStream(packet);
        UInt64 pos = 0;
        // Starting from 2 tells origin 1 from origin 0: offset 2 leads to 4 from the current
        // position, but to 2 from the start.
        s->Seek(2, 0, nullptr);
        ASSERT_EQ(s->Seek(c.offset, c.origin, &pos), c.result) << c.offset << " " << c.origin;
        if (c.result != S_OK) continue;
        EXPECT_EQ(pos, c.position);
        Byte b = 0;
        UInt32 got = 0;
        if (c.nextByte < 0) {
            EXPECT_EQ(s->Read(&b, 1, &got), E_FAIL);
        } else {
            EXPECT_EQ(s->Read(&b, 1, &got), S_OK);
            EXPECT_EQ(b, c.nextByte);
        }
    }
}

TEST(NxInStream, InterfacesAndSize) {
    const Byte data[7] = {};
    MemoryPacketReader packet(data, 7);
    CMyComPtr<IInStream> s = new CNxInStream(packet);
    CMyComPtr<IStreamGetSize> sizer;
    ASSERT_EQ(s.QueryInterface(IID_IStreamGetSize, &sizer), S_OK);
    UInt64 size = 0;
    EXPECT_EQ(sizer->GetSize(&size), S_OK);
    EXPECT_EQ(size, 7u);
    CMyComPtr<IUnknown> unknown;
    EXPECT_EQ(s.QueryInterface(IID_IUnknown, &unknown), S_OK);
    CMyComPtr<IOutStream> out;
    EXPECT_EQ(s.QueryInterface(IID_IOutStream, &out), E_NOINTERFACE);
}

} // namespace

namespace {

// A packet whose bytes cannot be read (a file that went away, a disk error).
class UnreadablePacket final : public IPacketReader {
public:
    // Large enough for the 8-byte read to lie inside the packet, so the failure comes from ReadAt
    // and not from reaching the end.
    UINT32 Size() const override { return 100; }
    bool ReadAt(UINT32, void*, UINT32) override { return false; }
};

TEST(NxInStream, ReadFailureOfThePacketFailsTheRead) {
    UnreadablePacket packet;
    CMyComPtr<IInStream> s = new CNxInStream(packet);
    Byte buf[8] = {};
    UInt32 got = 99;
    EXPECT_EQ(s->Read(buf, 8, &got), E_FAIL);
    EXPECT_EQ(got, 0u);
}

} // namespace
