// Damaged installers run for real, silently (/s) and in the extract-all mode (/e): cut short at
// several points, a changed byte where the PE header locates the packet block, in packet 0, in
// packet 1 and in the block header, a wrong packet count. Each ends by itself with exit code 2 and
// a log line naming what was refused, writes nothing outside the target (with /e: the extract
// folder beside the installer), and removes its temporary folder. Bytes appended after the last packet are
// ignored, as the packet format says: that installer still installs. A zero-byte file and a file that is no
// program at all are never started by the system.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "tests/app/installer_run.h"
#include "tests/engine/install_fixture.h"
#include "tests/support/test_env.h"

using namespace testsupport;
using namespace installrun;

namespace {

uint32_t U32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

struct Block {
    size_t stamp = 0; // the TimeDateStamp field
    size_t magic = 0;
    size_t packet[2] = {};
    uint32_t size[2] = {};
};

Block FindBlock(const std::string& f) {
    Block b;
    b.stamp = U32(f, 0x3C) + 8;
    b.magic = U32(f, b.stamp);
    size_t pos = b.magic + 6;
    for (int i = 0; i < 2; ++i) {
        b.packet[i] = pos;
        b.size[i] = U32(f, pos);
        pos += 8 + b.size[i];
    }
    return b;
}

struct DamageCase {
    const char* name;
    std::function<std::string(const std::string&, const Block&)> damage;
    DWORD exitSilent;      // /s
    DWORD exitExtract;     // /e
    const char* logLine;   // written by both runs
    bool startable = true; // the system starts the file at all
};

void Flip(std::string& f, size_t at) {
    f[at] = static_cast<char>(f[at] ^ 0x5A);
}

class DamagedInstaller : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_good = new std::string();
        std::wstring work = MakeScratchDir(L"damaged_seed");
        ASSERT_EQ(installtest::PackInstaller(work + L"SorbixSetup.exe"), 0);
        *s_good = ReadFileBytes(work + L"SorbixSetup.exe");
        ASSERT_GT(s_good->size(), 0x100000u);
        SetLogOn(true);
    }
    static void TearDownTestSuite() {
        SetLogOn(false);
        delete s_good;
    }
    void SetUp() override { installtest::RemoveProductKeys(); }
    void TearDown() override { installtest::RemoveProductKeys(); }

    static std::string* s_good;
};
std::string* DamagedInstaller::s_good = nullptr;

std::wstring DriverCopy() {
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\drivers\\tovradisk.sys";
}

TEST_F(DamagedInstaller, RefusedWithExitCode2AndNothingWritten) {
    const std::string& good = *s_good;
    const Block b = FindBlock(good);
    const DamageCase cases[] = {
        {"cut right after the program image",
         [](const std::string& f, const Block& k) { return f.substr(0, k.magic); }, 2, 2,
         "Init packet block not found"},
        // The same cut with zeros up to 1 MiB, so that the size rule passes and the block is looked for.
        {"cut right after the program image, padded to 1 MiB",
         [](const std::string& f, const Block& k) {
             std::string cut = f.substr(0, k.magic);
             cut.resize(std::max<size_t>(cut.size(), 0x100000), '\0');
             return cut;
         },
         2, 2, "Init packet block not found"},
        {"cut inside packet 0",
         [](const std::string& f, const Block& k) { return f.substr(0, k.packet[0] + 8 + k.size[0] / 2); }, 2,
         2, "GetPacketData return:0"},
        {"cut inside packet 1",
         [](const std::string& f, const Block& k) { return f.substr(0, k.packet[1] + 8 + k.size[1] / 2); }, 2,
         2, "GetPacketData return:0"},
        {"cut one byte before the end of packet 1",
         [](const std::string& f, const Block& k) { return f.substr(0, k.packet[1] + 8 + k.size[1] - 1); }, 2,
         2, "GetPacketData return:0"},
        {"byte of the TimeDateStamp in the PE header",
         [](std::string f, const Block& k) {
             Flip(f, k.stamp);
             return f;
         },
         2, 2, "Init packet block not found"},
        {"byte in packet 0",
         [](std::string f, const Block& k) {
             Flip(f, k.packet[0] + 8 + k.size[0] / 3);
             return f;
         },
         2, 2, "GetPacketData return:0"},
        {"byte in packet 1",
         [](std::string f, const Block& k) {
             Flip(f, k.packet[1] + 8 + k.size[1] / 3);
             return f;
         },
         2, 2, "GetPacketData return:0"},
        {"byte of the block's magic",
         [](std::string f, const Block& k) {
             Flip(f, k.magic + 1);
             return f;
         },
         2, 2, "Init packet block not found"},
        {"packet count 1",
         [](std::string f, const Block& k) {
             f[k.magic + 4] = 1;
             f[k.magic + 5] = 0;
             return f;
         },
         2, 2, "GetPacketData return:0"},
        {"byte in packet 1's size",
         [](std::string f, const Block& k) {
             Flip(f, k.packet[1] + 1);
             return f;
         },
         2, 2, "GetPacketData return:0"},
        {"bytes appended after the last packet (a re-signed file)",
         [](std::string f, const Block&) { return f + std::string(4, '\0') + std::string(5000, '\xA5'); }, 0,
         0, "g_Install.Init return:1"},
        {"zero-byte file", [](const std::string&, const Block&) { return std::string(); }, 0, 0, "", false},
        {"not a program", [](const std::string&, const Block&) { return std::string(3 << 20, 'x'); }, 0, 0,
         "", false},
    };
    for (const DamageCase& c : cases) {
        for (int mode = 0; mode < 2; ++mode) {
            const bool silent = mode == 0;
            SCOPED_TRACE(std::string(c.name) + (silent ? " /s" : " /e"));
            installtest::RemoveProductKeys();
            ::DeleteFileW(DriverCopy().c_str());
            std::wstring dir = MakeScratchDir(L"damaged");
            std::wstring installer = dir + L"SorbixSetup.exe";
            const std::string damaged = c.damage(good, b);
            ASSERT_TRUE(WriteFileBytes(installer, damaged));
            // A cut below 1 MiB is refused by the size rule before the block is looked at.
            const char* logLine =
                c.startable && damaged.size() < 0x100000 ? "Init installer file too small" : c.logLine;
            std::wstring target = dir + L"target\\";
            // Short enough that a message box (which waits for ever) fails the case instead of the run.
            RunResult r = RunInstaller(installer, silent ? L" /s /p " + Quote(target) : L" /e", dir, 120000);
            EXPECT_FALSE(r.timedOut);
            std::printf("[ outcome  ] %s %s: %s, exit %lu\n", c.name, silent ? "/s" : "/e",
                        r.started ? "started" : "not started", static_cast<unsigned long>(r.exitCode));
            std::set<std::wstring> after = Tree(dir);
            if (!c.startable) {
                // The system refuses the file: nothing of ours ran.
                EXPECT_TRUE(!r.started || r.exitCode != 0) << r.exitCode;
                EXPECT_TRUE(r.log.empty()) << r.log;
                EXPECT_EQ(after, std::set<std::wstring>{L"SorbixSetup.exe"});
                EXPECT_FALSE(r.tempLeft);
                continue;
            }
            ASSERT_TRUE(r.started);
            EXPECT_EQ(r.exitCode, silent ? c.exitSilent : c.exitExtract);
            EXPECT_FALSE(r.tempLeft);
            EXPECT_NE(r.log.find(logLine), std::string::npos) << r.log;
            const bool ok = (silent ? c.exitSilent : c.exitExtract) == 0;
            // Beside the installer: the target (/s) or the two extract folders (/e), and only when
            // the packet that fills them was whole.
            for (const std::wstring& path : after) {
                bool allowed = path == L"SorbixSetup.exe" || (silent ? path.compare(0, 7, L"target\\") == 0
                                                                     : path.compare(0, 8, L"extract\\") == 0);
                EXPECT_TRUE(allowed) << platform::WideToUtf8(path);
            }
            if (!ok) {
                // Nothing of the product was installed or registered.
                EXPECT_EQ(after.count(L"target\\Tovra\\config.exe"), 0u);
                EXPECT_EQ(after.count(L"extract\\product\\Tovra\\config.exe"), 0u);
                EXPECT_FALSE(FileExists(DriverCopy()));
                EXPECT_EQ(
                    installtest::ReadString(HKEY_LOCAL_MACHINE, installtest::kProductKey, L"InstallRoot"),
                    L"<no key>");
            } else if (silent) {
                EXPECT_EQ(after.count(L"target\\Tovra\\config.exe"), 1u);
                EXPECT_EQ(after.count(L"target\\Tovra\\res\\说明.txt"), 1u);
            } else {
                EXPECT_EQ(after.count(L"extract\\product\\Tovra\\config.exe"), 1u);
                EXPECT_EQ(after.count(L"extract\\install\\setup.xml"), 1u);
            }
        }
    }
}

} // namespace
