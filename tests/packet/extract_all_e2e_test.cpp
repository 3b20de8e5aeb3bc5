// `setup.exe /e` on installers built by the packer: both packets land next to the installer in
// extract\install and extract\product, byte for byte what 7-Zip itself extracts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/support/test_env.h"

using namespace testsupport;

namespace {

std::string UnixEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Without DISPLAY, Wine has no display and a start-up message box returns at once instead of
// blocking the test.
ProcessResult RunWithoutDisplay(const std::wstring& commandLine, const std::wstring& currentDir) {
    ProcessResult result;
    std::vector<wchar_t> env;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            if (_wcsnicmp(p, L"DISPLAY=", 8) == 0) continue;
            env.insert(env.end(), p, p + wcslen(p) + 1);
        }
        ::FreeEnvironmentStringsW(block);
    }
    env.push_back(0);
    env.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = commandLine;
    if (!::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                          currentDir.c_str(), &si, &pi))
        return result;
    platform::KernelHandle process(pi.hProcess), thread(pi.hThread);
    result.started = true;
    if (::WaitForSingleObject(process.get(), 300000) == WAIT_TIMEOUT) {
        result.timedOut = true;
        ::TerminateProcess(process.get(), 1);
    }
    ::GetExitCodeProcess(process.get(), &result.exitCode);
    return result;
}

class ExtractAll : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = MakeScratchDir(L"extractall");
        const std::string u = ToUnixPath(s_dir);
        const std::string bin = UnixEnv("SHIP_BIN_DIR"), src = UnixEnv("SOURCE_DIR");
        // Packet 0 from the sample, a product with nested folders, a Chinese name, an empty file and
        // real PE files; ready archives made by 7-Zip with its own defaults (LZMA2, BCJ) and with
        // LZMA, BCJ2 and no solid block; the reference trees from `7z x`.
        const std::string script =
            "set -e; cd '" + u +
            "'; trap 'echo $? > prepared' EXIT; exec > prepare.log 2>&1 </dev/null; mk='" + bin +
            "/mkinstaller'; stub='" + bin + "/setup.exe'\n" +
            "mkdir -p pkt0/install_res prod/Tovra/res/deep prod/Tovra/drivers\n"
            "cp '" +
            src + "/sample/packet0/setup.xml' '" + src +
            "/sample/packet0/product.xml' pkt0/\n"
            "printf 'png' > pkt0/install_res/1.png\n"
            "printf 'root file' > prod/readme.txt\n"
            "seq 1 20000 > prod/Tovra/numbers.txt\n"
            "head -c 300000 /dev/urandom > prod/Tovra/res/deep/noise.bin\n"
            ": > prod/Tovra/empty.txt\n"
            "printf '\\xe4\\xb8\\xad\\xe6\\x96\\x87' > 'prod/Tovra/res/中文名.txt'\n"
            "cp \"$stub\" prod/Tovra/sorbix.exe; cp \"$stub\" prod/Tovra/res/helper.dll\n"
            "printf 'drv' > prod/Tovra/drivers/sample.txt\n"
            "mkdir -p a b s d small\n"
            "\"$mk\" --stub \"$stub\" --out a/setup.exe pkt0 prod >/dev/null\n"
            "(cd pkt0 && 7z a -t7z ../ready0.7z . >/dev/null)\n"
            "(cd prod && 7z a -t7z ../ready1.7z readme.txt Tovra >/dev/null)\n"
            "(cd prod && 7z a -t7z -ms=off -m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3 "
            "../ready1b.7z readme.txt Tovra >/dev/null)\n"
            "\"$mk\" --stub \"$stub\" --out b/setup.exe ready0.7z ready1.7z >/dev/null\n"
            "mkdir -p c; \"$mk\" --stub \"$stub\" --out c/setup.exe ready0.7z ready1b.7z >/dev/null\n"
            "7z x -oref0 ready0.7z >/dev/null; 7z x -oref1 ready1.7z >/dev/null\n"
            // A throwaway key signs a copy; the signature goes after the padding.
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj "
            "/CN=nvs-test "
            "2>/dev/null\n"
            "osslsigncode sign -certs cert.pem -key key.pem -in a/setup.exe -out s/setup.exe >/dev/null\n"
            // One changed byte inside packet 1.
            "off=$(\"$mk\" --list a/setup.exe | sed -n 's/^packet 1: offset \\([0-9]*\\) .*/\\1/p')\n"
            "cp a/setup.exe d/setup.exe; printf '\\x5a' | dd of=d/setup.exe bs=1 seek=$((off + 64)) "
            "conv=notrunc "
            "status=none\n"
            // A small installer without its zero padding: below 1 MiB, block intact. Its packet 0 has no
            // version, so the packer adds no version resource to the stub.
            "mkdir -p tiny t pkt0s; printf x > tiny/readme.txt; cp -r pkt0/. pkt0s/\n"
            "sed -i 's/ version=\"[0-9.]*\"//' pkt0s/setup.xml\n"
            "\"$mk\" --stub \"$stub\" --out t/setup.exe pkt0s "
            "tiny "
            ">/dev/null\n"
            "end=$(\"$mk\" --list t/setup.exe | sed -n 's/^packet 1: offset \\([0-9]*\\) size \\([0-9]*\\) "
            ".*/\\1 \\2/p' | awk '{print $1 + $2}')\n"
            "head -c \"$end\" t/setup.exe > small/setup.exe; echo \"$end\" > small/size\n";
        // Wine stops waiting for a native program after a while: the script says itself when it ended.
        RunUnixShell(script);
        for (int i = 0; i < 3000 && !FileExists(s_dir + L"prepared"); ++i)
            ::Sleep(100);
        s_ready = ReadFileBytes(s_dir + L"prepared") == "0\n";
    }

    static bool SameTree(const std::wstring& expected, const std::wstring& actual) {
        return RunUnixShell("diff -r '" + ToUnixPath(expected) + "' '" + ToUnixPath(actual) + "'") == 0;
    }

    static std::wstring s_dir;
    static bool s_ready;
};

std::wstring ExtractAll::s_dir;
bool ExtractAll::s_ready = false;

} // namespace

TEST_F(ExtractAll, PackedFromFoldersAndFromReadyArchives) {
    ASSERT_TRUE(s_ready);
    struct Case {
        const wchar_t* folder;
        const wchar_t* install; // expected trees
        const wchar_t* product;
    } cases[] = {
        {L"a", L"pkt0", L"prod"}, // folders packed by us
        {L"b", L"ref0", L"ref1"}, // 7-Zip's defaults
        {L"c", L"ref0", L"ref1"}, // LZMA, BCJ2, not solid
        {L"s", L"pkt0", L"prod"}, // signed afterwards
    };
    for (const auto& c : cases) {
        const std::wstring dir = s_dir + c.folder + L"\\";
        ProcessResult r = RunWithoutDisplay(Quote(dir + L"setup.exe") + L" /e", dir);
        ASSERT_TRUE(r.started) << c.folder;
        EXPECT_FALSE(r.timedOut) << c.folder;
        EXPECT_EQ(r.exitCode, 0u) << c.folder;
        EXPECT_TRUE(SameTree(s_dir + c.install, dir + L"extract\\install")) << c.folder;
        EXPECT_TRUE(SameTree(s_dir + c.product, dir + L"extract\\product")) << c.folder;
    }
}

TEST_F(ExtractAll, DamagedPacketFailsTheRun) {
    ASSERT_TRUE(s_ready);
    // A damaged packet 1: packet 0 still starts the installer, the run fails.
    const std::wstring damaged = s_dir + L"d\\";
    ProcessResult r = RunWithoutDisplay(Quote(damaged + L"setup.exe") + L" /e", damaged);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_TRUE(SameTree(s_dir + L"pkt0", damaged + L"extract\\install"));
    EXPECT_FALSE(FileExists(damaged + L"extract\\product\\Tovra\\numbers.txt"));
}

// Below 1 MiB the installer refuses to start, even with an intact block.
TEST_F(ExtractAll, InstallerBelow1MiBIsRefused) {
    ASSERT_TRUE(s_ready);
    const std::wstring small = s_dir + L"small\\";
    const long size = std::atol(ReadFileBytes(small + L"size").c_str());
    ASSERT_GT(size, 0);
    // The stub is built to stay under 1 MiB; a bigger one would leave this rule untested.
    ASSERT_LT(size, 1048576) << "the stub with two tiny packets reaches 1 MiB";
    ProcessResult r = RunWithoutDisplay(Quote(small + L"setup.exe") + L" /e", small);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_FALSE(FileExists(small + L"extract"));
}
