// The skins documents: the shipped one read from the installer's own resources, merged with a
// folder document whose definitions come first.
#include "skinui/skins/vel_skin_pool.h"

#include <gtest/gtest.h>

#include "skinui/resources/vel_resource_manager.h"
#include "skinui/skins/vel_png_skin.h"
#include "skinui/skins/vel_skin_img_frame.h"
#include "tests/skinui/skin_test_util.h"
#include "tests/support/test_env.h"

namespace {

::testing::Environment* const kGdiplus =
    ::testing::AddGlobalTestEnvironment(new skintest::GdiplusEnvironment);

// Reads the built-in document from the installer, loaded as a data file so that none of its code
// runs. The module stays loaded for the whole suite. A test that loads documents first chooses a
// folder or none, because that choice decides what is merged.
class SkinPoolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The installer's own documents are the built-in source.
        installer =
            ::LoadLibraryExW(testsupport::ShipBin(L"setup.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(installer, nullptr);
        VelResourceManager::Instance().SetResourceModule(installer);
    }
    void SetUp() override { folder = testsupport::MakeScratchDir(L"skinpool"); }
    // Passes the folder without its trailing separator.
    void UseFolder() { SetResourcePath(folder.substr(0, folder.size() - 1)); }
    static void UseNoFolder() { SetResourcePath(L""); }
    // 100.xml is the name under which the skins document is looked up in the folder.
    void WriteDocument(const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + L"100.xml", text));
    }
    // Null both for a name that is not defined and for a skin of another class.
    static CVelPngSkin* Png(const char* name) { return dynamic_cast<CVelPngSkin*>(GetSkin(name)); }

    static HMODULE installer;
    std::wstring folder;
};
HMODULE SkinPoolTest::installer = nullptr;

// The names are compared as a vector, so their alphabetical order and their number count as well
// as their spelling.
TEST_F(SkinPoolTest, ShippedDocumentDefinesEverySkinOfTheWindow) {
    UseNoFolder();
    ASSERT_TRUE(LoadSkinDocuments());
    const std::vector<std::string> expected = {
        "bigbghead_red", "browser",    "check1",     "check2",   "closebtn",  "inputbox",
        "minbtn",        "panel_red1", "second_jpg", "setupbtn", "setupicon", "tip0",
        "tip1",          "tip2",       "tip3",       "tip4",     "triangle"};
    EXPECT_EQ(VelSkinPool::Instance().Names(), expected);
    struct Case {
        const char* name;
        int src, subwidth;
    } cases[] = {{"bigbghead_red", 1, 0}, {"second_jpg", 3, 0}, {"closebtn", 20, 39}, {"minbtn", 19, 28},
                 {"setupbtn", 31, 140},   {"browser", 38, 33},  {"tip4", 204, 0},     {"check2", 302, 0}};
    for (const auto& c : cases) {
        CVelPngSkin* skin = Png(c.name);
        ASSERT_NE(skin, nullptr) << c.name;
        // The class comes from the element, not from the skin's name: second_jpg is a png skin
        // too.
        EXPECT_STREQ(skin->GetObjectClass(), "png");
        EXPECT_EQ(skin->m_nImageId, c.src) << c.name;
        EXPECT_EQ(skin->m_nSubWidth, c.subwidth) << c.name;
        EXPECT_NE(skin->m_pImage, nullptr) << c.name; // an empty image without a folder
    }
    auto* panel = dynamic_cast<CVelSkinImgFrame*>(GetSkin("panel_red1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_crCenter, RGB(0x1B, 0x59, 0x9B));
    EXPECT_EQ(panel->m_nLeft, 1);
    EXPECT_EQ(panel->m_nTop, 1);
    // Commented out in the document.
    EXPECT_EQ(GetSkin("normalbtn"), nullptr);
    EXPECT_EQ(GetSkin("msgboxhead"), nullptr);
}

// The folder document names minbtn twice, and the built-in one defines it again. It also holds an
// element of no known class and a skin without a name, neither of which may stop the elements
// after them from loading.
TEST_F(SkinPoolTest, FolderDocumentComesFirstAndTheFirstDefinitionWins) {
    WriteDocument("<skins>\n"
                  "  <png name='minbtn' src='19' subwidth='10'/>\n"
                  "  <png name='minbtn' src='19' subwidth='11'/>\n"
                  "  <gradation name='fade' from='000000' to='FFFFFF'/>\n"
                  "  <unknown name='odd'/>\n"
                  "  <png src='5'/>\n"
                  "  <button name='plain'/>\n"
                  "</skins>\n");
    UseFolder();
    ASSERT_TRUE(LoadSkinDocuments());
    // The first definition gives 10; the second would give 11 and the built-in one 28.
    EXPECT_EQ(Png("minbtn")->m_nSubWidth, 10);
    EXPECT_EQ(Png("closebtn")->m_nSubWidth, 39); // the built-in document still supplies the rest
    ASSERT_NE(GetSkin("fade"), nullptr);
    EXPECT_STREQ(GetSkin("fade")->GetObjectClass(), "gradation");
    EXPECT_STREQ(GetSkin("plain")->GetObjectClass(), "button");
    EXPECT_EQ(GetSkin("odd"), nullptr);
    // The 17 built-in names plus fade and plain. The repeated minbtn adds none, and neither do the
    // unknown class or the nameless skin.
    EXPECT_EQ(VelSkinPool::Instance().Names().size(), 19u);
}

// A folder document that cannot be used is no failure: loading still succeeds with the built-in
// skins alone. Each round overwrites the same file and loads again, so a reload has to work as
// well.
TEST_F(SkinPoolTest, UnusableFolderDocumentsLeaveTheBuiltInOne) {
    const std::string documents[] = {
        "",                                             // empty file: counts as absent
        "<skins><png name='minbtn' src='19'",           // does not parse
        "<style><png name='minbtn' src='19'/></style>", // another root: contributes nothing
    };
    for (const auto& text : documents) {
        WriteDocument(text);
        UseFolder();
        EXPECT_TRUE(LoadSkinDocuments()) << text;
        // None of the texts gives minbtn a subwidth, so 28 shows that the definition came from the
        // built-in document.
        EXPECT_EQ(Png("minbtn")->m_nSubWidth, 28) << text;
        EXPECT_EQ(VelSkinPool::Instance().Names().size(), 17u) << text;
    }
}

// Each class answers to exactly the name it was created by, so jpg reports itself as jpg and not
// as png.
TEST_F(SkinPoolTest, CreateSkinKnowsTheSevenClasses) {
    for (const char* name : {"imglst", "imgframe", "button", "imghorzex", "gradation", "png", "jpg"}) {
        auto skin = CreateSkin(name);
        ASSERT_NE(skin, nullptr) << name;
        EXPECT_TRUE(skin->IsClass(name));
        EXPECT_STREQ(skin->GetObjectClass(), name);
    }
    // Class names are case-sensitive, and an unknown or empty name gives a null pointer.
    EXPECT_EQ(CreateSkin("PNG"), nullptr);
    EXPECT_EQ(CreateSkin("style"), nullptr);
    EXPECT_EQ(CreateSkin(""), nullptr);
}

} // namespace
