// The 7z reader we build from Debian's sources opens an archive made by Debian's 7-Zip, from memory.
#include "Common/MyCom.h"
#include "Windows/PropVariant.h"
#include "7zip/Archive/7z/7zHandler.h"
#include "7zip/Common/StreamObjects.h"

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

using namespace testsupport;

// Uses the reader through its COM interfaces, without the installer's own code, so a failure here
// points at the reader or its build.
TEST(SevenZipReader, OpensArchiveFromMemory) {
    std::wstring dir = MakeScratchDir(L"szsmoke");
    std::string u = ToUnixPath(dir);
    ASSERT_EQ(
        RunUnixShell(
            "set -e; cd '" + u +
            "'; mkdir -p in/sub; printf hello > in/a.txt; "
            "printf world > in/sub/b.txt; cd in; 7z a -t7z -m0=lzma ../t.7z a.txt sub/b.txt >/dev/null"),
        0);
    std::string bytes = ReadFileBytes(dir + L"t.7z");
    ASSERT_FALSE(bytes.empty());

    // The plain pointer is kept because Init belongs to the class and not to IInStream. The
    // CMyComPtr on the next line owns the object and releases it.
    CBufInStream* bufStream = new CBufInStream;
    CMyComPtr<IInStream> stream = bufStream;
    // The stream reads straight from this memory without a copy, so bytes must outlive both the
    // stream and the archive.
    bufStream->Init(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
    CMyComPtr<IInArchive> archive = new NArchive::N7z::CHandler;
    // Lets the reader look for the archive's signature within the first 4 MiB (1 << 22 bytes).
    UInt64 maxStart = 1 << 22;
    ASSERT_EQ(archive->Open(stream, &maxStart, nullptr), S_OK);
    UInt32 n = 0;
    ASSERT_EQ(archive->GetNumberOfItems(&n), S_OK);
    // Only the two files were named to 7z, so the folder "sub" gets no item of its own.
    ASSERT_EQ(n, 2u);
    NWindows::NCOM::CPropVariant prop;
    ASSERT_EQ(archive->GetProperty(1, kpidPath, &prop), S_OK);
    ASSERT_EQ(prop.vt, VT_BSTR);
    // The path was given with a forward slash and must come back with the Windows separator.
    EXPECT_STREQ(prop.bstrVal, L"sub\\b.txt");
    archive->Close();
}
