// How the window turns typed and chosen folders into the product's folder, and which it refuses.
#include "installer_ui/install_folder.h"

#include "platform/string_util.h"

#include <gtest/gtest.h>

namespace {

using namespace install_folder;

TEST(InstallFolder, NormaliseGivesTheProductItsOwnFolder) {
    struct Case {
        const wchar_t* chosen;
        const wchar_t* normalised;
    } cases[] = {
        {L"E:\\", L"E:\\Tovra"},                         // a drive root
        {L"D:\\Apps", L"D:\\Apps\\Tovra"},               // no separator
        {L"D:\\Apps\\", L"D:\\Apps\\Tovra"},             // one separator dropped
        {L"D:\\Apps/", L"D:\\Apps\\Tovra"},              // "/" counts as one
        {L"D:\\Apps\\Tovra", L"D:\\Apps\\Tovra"},        // already the product's folder
        {L"D:\\Apps\\Tovra\\", L"D:\\Apps\\Tovra"},      //
        {L"D:\\Apps\\tovra", L"D:\\Apps\\tovra\\Tovra"}, // case matters
        {L"D:\\MyTovra", L"D:\\MyTovra\\Tovra"},         // only a whole last name counts
        {L"D:\\安装\\Tovra", L"D:\\安装\\Tovra"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Normalise(c.chosen), c.normalised) << c.chosen;
}

TEST(InstallFolder, TypedTextIsTrimmedEndedAndCollapsed) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* cleaned;
    } cases[] = {
        {L"D:\\Apps\\\\", L"D:\\Apps\\"},
        {L"  D:\\Apps  ", L"D:\\Apps\\"},
        {L"\tD:\\\\\\a\\\\b", L"D:\\a\\b\\"},
        {L"E:", L"E:\\"},
        {L"D:\\Apps/", L"D:\\Apps/"},
        {L"", L"\\"},
        {L"   ", L"\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanTyped(c.typed), c.cleaned) << c.typed;
}

TEST(InstallFolder, WellFormedFoldersAndDriveRoots) {
    struct Case {
        const wchar_t* typed;
        bool wellFormed;
        bool driveRoot;
    } cases[] = {
        {L"D:\\Apps\\", true, false},
        {L"E:\\", true, true},
        {L"E:", true, true},          // cleaned to "E:\": a root, refused as one
        {L"E:abc", false, false},     // no backslash after the colon
        {L"D:\\a;b\\", false, false}, // a semicolon
        {L"\\\\server\\share", false, false},
        {L"Apps", false, false},
        {L"", false, false},
        {L"D:\\Apps\\/", false, false}, // an empty last name
    };
    for (const auto& c : cases) {
        const std::wstring path = CleanTyped(c.typed);
        EXPECT_EQ(IsWellFormed(path), c.wellFormed) << c.typed;
        EXPECT_EQ(platform::IsDriveRoot(path), c.driveRoot) << c.typed;
    }
}

TEST(InstallFolder, BrowserStartAndParentFolders) {
    EXPECT_EQ(CutBackTwoLevels(L"C:\\Program Files\\Norvane\\Tovra\\"), L"C:\\Program Files\\Norvane");
    EXPECT_EQ(CutBackTwoLevels(L"C:\\Program Files\\Norvane\\Tovra"), L"C:\\Program Files\\Norvane");
    EXPECT_EQ(CutBackTwoLevels(L"C:\\Tovra"), L"C:");
    EXPECT_EQ(CutBackTwoLevels(L"Tovra"), L"");
    EXPECT_EQ(ParentOfProductFolder(L"D:\\Apps\\Tovra"), L"D:\\Apps");
    EXPECT_EQ(ParentOfProductFolder(L"E:\\Tovra"), L"E:");
}

} // namespace
