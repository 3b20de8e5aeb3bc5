// Where resource data comes from (folder file before built-in) and how the image pools cache.
#include "skinui/resources/vel_resource_manager.h"

#include <gtest/gtest.h>

#include "skinui/resources/vel_image_pools.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/support/test_env.h"

namespace {

::testing::Environment* const kGdiplus =
    ::testing::AddGlobalTestEnvironment(new skintest::GdiplusEnvironment);

// Fixture that gives each test two sources of resource data: the module loaded once for the suite,
// and a scratch folder that SetUp makes the resource path before each test. A test puts files in
// the folder through Write and then compares what the loaders or a pool return.
class ResourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        installer =
            ::LoadLibraryExW(testsupport::ShipBin(L"setup.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        // A failed load returns here, so a null handle never reaches SetResourceModule.
        ASSERT_NE(installer, nullptr);
        VelResourceManager::Instance().SetResourceModule(installer);
    }
    void SetUp() override {
        folder = testsupport::MakeScratchDir(L"resources");
        // The path is handed over without its last character, while folder keeps it because Write
        // appends the file name directly. The folder string must not be empty, or size() - 1 would
        // wrap.
        SetResourcePath(folder.substr(0, folder.size() - 1));
    }
    void Write(const wchar_t* name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + name, bytes));
    }
    static HMODULE installer;
    std::wstring folder;
};
HMODULE ResourceTest::installer = nullptr;

TEST_F(ResourceTest, BuiltInDocumentsWithoutAFolder) {
    SetResourcePath(L"");
    for (UINT id : {100u, 101u, 103u}) {
        VelResourceData data;
        EXPECT_TRUE(LoadResourceData("xml", id, data)) << id;
        EXPECT_NE(data.find("<?xml"), std::string::npos) << id;
        // Reads one past the last byte: the data must be zero-terminated, with the terminator not
        // counted in size().
        EXPECT_EQ(data.c_str()[data.size()], '\0');
    }
    VelResourceData data;
    EXPECT_TRUE(LoadResourceData("XML", 100, data)); // type names compare case-insensitively
    EXPECT_FALSE(LoadResourceData("xml", 104, data));
    EXPECT_FALSE(LoadResourceData("png", 1, data));
}

TEST_F(ResourceTest, FolderFileComesBeforeTheBuiltInResource) {
    Write(L"101.xml", "<style><class name='mine'/></style>");
    VelResourceData data;
    ASSERT_TRUE(LoadResourceData("xml", 101, data));
    EXPECT_EQ(data, "<style><class name='mine'/></style>");

    std::vector<VelResourceData> texts;
    // Loading stops at the folder file, but collecting returns both texts, the folder's first and
    // the built-in one after it.
    ASSERT_TRUE(CollectResourceData("xml", 101, texts));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "<style><class name='mine'/></style>");
    EXPECT_NE(texts[1].find("bighead_red"), std::string::npos);

    // The length 5 is needed: built from the bare literal, the string would end at the zero and
    // hold just "ab".
    Write(L"7.png", std::string("ab\0cd", 5)); // exact bytes, zeros included
    ASSERT_TRUE(LoadResourceData("png", 7, data));
    EXPECT_EQ(data, std::string("ab\0cd", 5));
}

// With an empty 100.xml the built-in text is the sole result; with an empty 8.png there is nothing
// to fall back on, so both calls fail.
TEST_F(ResourceTest, EmptyFolderFileCountsAsAbsent) {
    Write(L"100.xml", "");
    std::vector<VelResourceData> texts;
    ASSERT_TRUE(CollectResourceData("xml", 100, texts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("bigbghead_red"), std::string::npos);

    Write(L"8.png", "");
    VelResourceData data;
    EXPECT_FALSE(LoadResourceData("png", 8, data));
    texts.clear();
    EXPECT_FALSE(CollectResourceData("png", 8, texts));
}

TEST_F(ResourceTest, CollectedTextsEndAtTheirFirstZero) {
    // 16 bytes are 8 for the tag, 1 zero and 7 for "garbage"; the collected text keeps the first
    // 8.
    Write(L"100.xml", std::string("<skins/>\0garbage", 16));
    std::vector<VelResourceData> texts;
    ASSERT_TRUE(CollectResourceData("xml", 100, texts));
    EXPECT_EQ(texts[0], "<skins/>");
}

TEST_F(ResourceTest, PngPoolDecodesOnceAndCachesEmptyImages) {
    ASSERT_TRUE(
        skintest::WritePngFile(folder + L"4.png", 7, 3, [](int, int) -> DWORD { return 0xFF336699; }));
    VelPngPool pool;
    Gdiplus::Image* image = pool.GetImage(4);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 7u);
    EXPECT_EQ(image->GetHeight(), 3u);
    // The same pointer shows that the second call reuses the decoded image.
    EXPECT_EQ(pool.GetImage(4), image);

    Gdiplus::Image* missing = pool.GetImage(5);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetWidth(), 0u);
    EXPECT_EQ(missing->GetHeight(), 0u);
    // Cached: a file that appears later is not read.
    ASSERT_TRUE(
        skintest::WritePngFile(folder + L"5.png", 2, 2, [](int, int) -> DWORD { return 0xFF000000; }));
    EXPECT_EQ(pool.GetImage(5), missing);
    EXPECT_EQ(missing->GetWidth(), 0u);
    // The two entries are image 4 and the empty image kept for 5.
    EXPECT_EQ(pool.Size(), 2u);

    // A file that exists but cannot be decoded gives a zero-width image too, not null.
    Write(L"6.png", "not a picture");
    Gdiplus::Image* broken = pool.GetImage(6);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->GetWidth(), 0u);
}

// Unlike the PNG pool, a miss here gives null and leaves no entry behind.
TEST_F(ResourceTest, JpgPoolReturnsNullForAMissingImage) {
    VelJpgPool pool;
    EXPECT_EQ(pool.GetImage(9), nullptr);
    EXPECT_EQ(pool.Size(), 0u);
}

// A miss is not remembered: 109 is null at first, and the same pool finds it once the file is
// written. From then on the handle is cached, so Size goes from 0 to 1.
TEST_F(ResourceTest, BmpPoolLoadsFromTheFolderAndRetriesWhatIsMissing) {
    VelBmpPool pool;
    EXPECT_EQ(pool.GetBitmap(109), nullptr);
    EXPECT_EQ(pool.Size(), 0u);
    ASSERT_TRUE(skintest::WriteBmpFile(folder + L"109.bmp", 3, 3,
                                       [](int x, int y) { return RGB(x * 50, y * 50, 7); }));
    HBITMAP bitmap = pool.GetBitmap(109);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info = {};
    ASSERT_TRUE(::GetObjectW(bitmap, sizeof(info), &info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(pool.GetBitmap(109), bitmap);
    EXPECT_EQ(pool.Size(), 1u);
}

} // namespace
