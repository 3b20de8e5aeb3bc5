/*
 * Checks how a file is collected in memory as chunks and how such files are grouped by folder.
 * AppendChunk takes each piece and holds the running size to a limit, and StoreMemoryFile takes
 * over the file and puts it with the others of its folder, the part of the path that MemoryFileKey
 * returns. A walk over the store therefore goes by folder first and by arrival second.
 */
#include "packet/memory_file.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryFile, ChunksKeepArrivalOrderAndTheSizeAddsUp) {
    MemoryFile f;
    ASSERT_TRUE(AppendChunk(f, "abc", 3));
    ASSERT_TRUE(AppendChunk(f, "", 0));
    ASSERT_TRUE(AppendChunk(f, "defgh", 5));
    EXPECT_EQ(f.size, 8u);
    std::string joined;
    for (const auto& c : f.chunks)
        joined.append(c.begin(), c.end());
    EXPECT_EQ(joined, "abcdefgh");
}

// The limit is checked against the running size, so it is tested without allocating 500 MiB.
TEST(MemoryFile, FiveHundredMebibytesExactlyIsTheLimit) {
    // The size is set by hand to 524287996, so four bytes reach 500 * 1048576 = 524288000 exactly.
    // One more byte is refused and leaves size and chunks as they were.
    MemoryFile f;
    f.size = kMaxMemoryFileSize - 4;
    EXPECT_TRUE(AppendChunk(f, "1234", 4));
    EXPECT_EQ(f.size, 524288000u);
    EXPECT_FALSE(AppendChunk(f, "5", 1));
    EXPECT_EQ(f.size, 524288000u);
    EXPECT_EQ(f.chunks.size(), 1u);

    MemoryFile g;
    g.size = kMaxMemoryFileSize - 3;
    EXPECT_FALSE(AppendChunk(g, "1234", 4)); // refused as a whole, nothing taken
    EXPECT_TRUE(g.chunks.empty());
    // A size near 4 GiB must not wrap around the check.
    EXPECT_FALSE(AppendChunk(g, "x", 0xFFFFFFFFu));
}

TEST(MemoryFile, StoreKeysAreFoldersInCodeUnitOrder) {
    struct Case {
        const wchar_t* path;
        const wchar_t* key;
    } cases[] = {
        {L"root.txt", L"."},
        {L"Tovra\\a.txt", L"Tovra"},
        {L"Tovra\\res\\b.png", L"Tovra\\res"},
        {L"Tovra\\Res\\c.png", L"Tovra\\Res"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryFileKey(c.path), c.key) << c.path;

    // Capital letters sort before small ones, so Tovra\Res is a folder of its own ahead of
    // Tovra\res, and "." comes before both. Inside a folder arrival order stands: z.dll before
    // a.dll.
    MemoryFileStore store;
    const wchar_t* arrival[] = {L"Tovra\\res\\2.png", L"Tovra\\z.dll", L"b.txt",
                                L"Tovra\\res\\1.png", L"a.txt",        L"Tovra\\a.dll",
                                L"Tovra\\Res\\x"};
    for (const wchar_t* p : arrival) {
        std::unique_ptr<MemoryFile> f(new MemoryFile);
        f->path = p;
        StoreMemoryFile(store, std::move(f));
    }
    // A null file must leave no entry, since the loop below dereferences each one.
    StoreMemoryFile(store, nullptr);
    std::vector<std::wstring> order;
    for (const auto& entry : store)
        for (const auto& f : entry.second)
            order.push_back(f->path);
    std::vector<std::wstring> expected = {L"b.txt",
                                          L"a.txt",
                                          L"Tovra\\z.dll",
                                          L"Tovra\\a.dll",
                                          L"Tovra\\Res\\x",
                                          L"Tovra\\res\\2.png",
                                          L"Tovra\\res\\1.png"};
    EXPECT_EQ(order, expected);
}

} // namespace
