// Archives from every 7z producer in Debian (libarchive's bsdtar, py7zr, 7-Zip itself) with every
// method and filter the installer reads: each is packed (so the packer's own test decode passes),
// extracted by the installer with /e, and must come out byte for byte as the tree it was made from,
// empty folder included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

// name, then the command that makes name.7z from the current folder (the tree).
const char* const kArchives[][2] = {
    {"bsdtar-store", "bsdtar --format 7zip --options 7zip:compression=store -cf ../A setup.xml Tovra"},
    {"bsdtar-deflate", "bsdtar --format 7zip --options 7zip:compression=deflate -cf ../A setup.xml Tovra"},
    {"bsdtar-bzip2", "bsdtar --format 7zip --options 7zip:compression=bzip2 -cf ../A setup.xml Tovra"},
    {"bsdtar-lzma1", "bsdtar --format 7zip --options 7zip:compression=lzma1 -cf ../A setup.xml Tovra"},
    {"bsdtar-lzma2", "bsdtar --format 7zip --options 7zip:compression=lzma2 -cf ../A setup.xml Tovra"},
    {"bsdtar-ppmd", "bsdtar --format 7zip --options 7zip:compression=ppmd -cf ../A setup.xml Tovra"},
    {"py7zr-lzma2-bcj", "py7zr FILTER_X86 FILTER_LZMA2"},
    {"py7zr-lzma", "py7zr FILTER_LZMA"},
    {"py7zr-bzip2", "py7zr FILTER_BZIP2"},
    {"py7zr-deflate", "py7zr FILTER_DEFLATE"},
    {"py7zr-copy", "py7zr FILTER_COPY"},
    {"7z-lzma", "7z a -bd -m0=LZMA ../A setup.xml Tovra"},
    {"7z-lzma2", "7z a -bd -m0=LZMA2 ../A setup.xml Tovra"},
    {"7z-ppmd", "7z a -bd -m0=PPMd ../A setup.xml Tovra"},
    {"7z-bzip2", "7z a -bd -m0=BZip2 ../A setup.xml Tovra"},
    {"7z-deflate", "7z a -bd -m0=Deflate ../A setup.xml Tovra"},
    {"7z-deflate64", "7z a -bd -m0=Deflate64 ../A setup.xml Tovra"},
    {"7z-copy", "7z a -bd -m0=Copy ../A setup.xml Tovra"},
    {"7z-bcj", "7z a -bd -m0=BCJ -m1=LZMA ../A setup.xml Tovra"},
    {"7z-bcj2",
     "7z a -bd -m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3 ../A setup.xml Tovra"},
    {"7z-arm", "7z a -bd -m0=ARM -m1=LZMA2 ../A setup.xml Tovra"},
    {"7z-armt", "7z a -bd -m0=ARMT -m1=LZMA2 ../A setup.xml Tovra"},
    {"7z-arm64", "7z a -bd -m0=ARM64 -m1=LZMA2 ../A setup.xml Tovra"},
    {"7z-ppc", "7z a -bd -m0=PPC -m1=LZMA2 ../A setup.xml Tovra"},
    {"7z-sparc", "7z a -bd -m0=SPARC -m1=LZMA2 ../A setup.xml Tovra"},
    {"7z-ia64", "7z a -bd -m0=IA64 -m1=LZMA2 ../A setup.xml Tovra"},
    {"7z-delta", "7z a -bd -m0=Delta:4 -m1=LZMA2 ../A setup.xml Tovra"},
};
// Number of rows, 27 as the table stands. The count is odd, so the pairing loops below must cope
// with a last row that has no partner.
const size_t kCount = sizeof(kArchives) / sizeof(kArchives[0]);

// Packs all the archives and builds all the installers once for the suite, because that is the
// slow part. The test then only runs the installers and compares what they extract with the source
// tree.
class ProducerArchives : public ::testing::Test {
protected:
    // Writes one shell script that makes the tree, packs it once per table row and builds one
    // installer per pair of rows, then runs it. The script stops at its first failing command (set
    // -e), and its exit trap writes the exit status to the file "prepared", which is how the
    // result gets back here.
    static void SetUpTestSuite() {
        s_dir = MakeScratchDir(L"producers");
        // An unset variable becomes an empty string, since a std::string must not be built from a
        // null pointer.
        const std::string bin = std::getenv("SHIP_BIN_DIR") ? std::getenv("SHIP_BIN_DIR") : "";
        const std::string src = std::getenv("SOURCE_DIR") ? std::getenv("SOURCE_DIR") : "";
        // One tree: setup.xml at the root (so that any archive can be packet 0), a product with text,
        // a real program (what the branch filters are for), a Chinese name and an empty folder.
        std::string script = "set -e; cd '" + ToUnixPath(s_dir) +
                             "'; trap 'echo $? > prepared' EXIT; exec > prepare.log 2>&1 </dev/null\n"
                             "mk='" +
                             bin + "/mkinstaller'; stub='" + bin +
                             "/setup.exe'\n"
                             "mkdir -p tree/Tovra/res tree/Tovra/empty\n"
                             "cp '" +
                             src +
                             "/sample/packet0/setup.xml' tree/\n"
                             "seq 1 30000 > tree/Tovra/numbers.txt\n"
                             "cp '" +
                             bin +
                             "/window_probe.exe' tree/Tovra/probe.exe\n"
                             "printf '\\xe4\\xb8\\xad' > 'tree/Tovra/res/中文.txt'\n"
                             "py7zr() { /usr/bin/python3 -c 'import py7zr, sys\n"
                             "f = [{\"id\": getattr(py7zr, n)} for n in sys.argv[2:]]\n"
                             "with py7zr.SevenZipFile(sys.argv[1], \"w\", filters=f) as z:\n"
                             "    z.write(\"setup.xml\"); z.writeall(\"Tovra\")' \"$@\"; }\n"
                             "cd tree\n";
        // Turns each table row into a real command that writes <row name>.7z one folder up, beside
        // the tree, so that an archive never ends up inside the tree being packed.
        for (size_t i = 0; i < kCount; ++i) {
            std::string command = kArchives[i][1];
            const std::string archive = std::string(kArchives[i][0]) + ".7z";
            // The py7zr rows call the shell function defined above, which takes the archive first
            // and the filter names after it. substr(5) keeps the blank after the name, so "py7zr
            // FILTER_COPY" becomes "py7zr ../py7zr-copy.7z FILTER_COPY". In the other rows the
            // four characters "../A" are replaced by the archive's path, so a new row must contain
            // that text or replace() throws.
            if (command.compare(0, 6, "py7zr ") == 0)
                command = "py7zr ../" + archive + command.substr(5);
            else
                command.replace(command.find("../A"), 4, "../" + archive);
            // Only the normal output is dropped; error messages still reach prepare.log through
            // the exec at the top of the script.
            script += command + " >/dev/null\n";
        }
        // Two archives per installer, as packet 0 and packet 1: half the runs.
        script += "cd ..\n";
        // The run folders are named after the even index of the pair's first row (run0, run2 up to
        // run26), and the test builds the same names from the same steps.
        for (size_t i = 0; i < kCount; i += 2) {
            // The last row has no successor: at i = 26, i + 1 is 27, which is not below kCount, so
            // row 0 serves again as the second archive.
            const std::string first = kArchives[i][0], second = kArchives[i + 1 < kCount ? i + 1 : 0][0];
            script += "mkdir -p run" + std::to_string(i) + "; \"$mk\" --stub \"$stub\" --out run" +
                      std::to_string(i) + "/setup.exe " + first + ".7z " + second + ".7z >/dev/null\n";
        }
        RunUnixShell(script);
        // Waits for the marker file for up to 6000 times 100 ms, ten minutes, so that a script
        // that hangs fails the suite instead of blocking it.
        for (int i = 0; i < 6000 && !FileExists(s_dir + L"prepared"); ++i)
            ::Sleep(100);
        // The line break belongs to the comparison because echo adds one after the status.
        s_ready = ReadFileBytes(s_dir + L"prepared") == "0\n";
    }

    // diff -r returns 0 only when both trees hold the same names with the same contents. A file or
    // folder found on one side only, even an empty one, gives another status, so extra output is
    // caught as well as missing output.
    static bool SameTree(const std::wstring& actual) {
        return RunUnixShell("diff -r '" + ToUnixPath(s_dir + L"tree") + "' '" + ToUnixPath(actual) + "'") ==
               0;
    }

    // Static because SetUpTestSuite runs before any fixture object exists. Names are appended to
    // it directly, so it has to end with a separator.
    static std::wstring s_dir;
    static bool s_ready;
};

std::wstring ProducerArchives::s_dir;
bool ProducerArchives::s_ready = false;

} // namespace

// Goes through the pairs in the order in which SetUpTestSuite built them. An installer that does
// not start ends the test, while a wrong exit code or tree is noted under the names of its two
// archives and the next pair still runs.
TEST_F(ProducerArchives, EveryMethodAndFilterInstallsTheSameTree) {
    ASSERT_TRUE(s_ready) << ToUnixPath(s_dir) << "prepare.log";
    for (size_t i = 0; i < kCount; i += 2) {
        const std::string names =
            std::string(kArchives[i][0]) + " + " + kArchives[i + 1 < kCount ? i + 1 : 0][0];
        const std::wstring run = s_dir + L"run" + std::to_wstring(i) + L"\\";
        const ProcessResult r = RunProcess(Quote(run + L"setup.exe") + L" /e", 300000, run);
        ASSERT_TRUE(r.started) << names;
        EXPECT_FALSE(r.timedOut) << names;
        EXPECT_EQ(r.exitCode, 0u) << names;
        // Both archives were packed from the same tree, so the two packets are compared with the
        // same original although they land in different folders.
        EXPECT_TRUE(SameTree(run + L"extract\\install")) << names << " (packet 0)";
        EXPECT_TRUE(SameTree(run + L"extract\\product")) << names << " (packet 1)";
    }
}
