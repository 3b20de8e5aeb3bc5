// Random argument vectors and command lines through the switch parser and ApplyCommandLine, and
// random texts through the value parsers of the documents (hex, colours, decimals, positions).
// Every text is placed so that its terminating zero is the last readable byte before a page the
// process may not touch: reading one byte too far crashes the case.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "app/application.h"
#include "app/command_line.h"
#include "engine/ninsall.h"
#include "skinui/draw/value_parsers.h"
#include "skinui/window/vel_pos.h"
#include "tests/fuzz/fuzz_harness.h"
#include "tests/support/test_env.h"

using namespace fuzz;

namespace {

// Two pages, the second one inaccessible; texts end right before it.
class GuardedText {
public:
    // The block is 18 pages: 16 for text, one made inaccessible right after them, and a last one
    // that stays readable and is not used. MEM_COMMIT with a null address reserves the range as
    // well, so one call is enough.
    GuardedText() {
        m_base = static_cast<BYTE*>(::VirtualAlloc(nullptr, 2 * kPage + kSize, MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        ::VirtualProtect(m_base + kSize, kPage, PAGE_NOACCESS, &old);
    }
    // Copies the text so that its zero lands on offset 65535, the last byte before the
    // inaccessible page: a text of 3 bytes starts at offset 65532. Longer texts are cut to 65535
    // bytes. Narrow and Wide write into the same block, so a returned pointer is good only until
    // the next call of either.
    const char* Narrow(const std::string& text) {
        size_t n = std::min(text.size(), kSize - 1);
        char* at = reinterpret_cast<char*>(m_base + kSize - n - 1);
        std::memcpy(at, text.data(), n);
        at[n] = 0;
        return at;
    }
    const wchar_t* Wide(const std::wstring& text) {
        size_t n = std::min(text.size(), kSize / 2 - 1);
        // The cast binds before the subtraction, so n and 1 count wchar_t units, not bytes. At
        // most 32767 characters fit, which cuts the 40000-character tokens of RandomToken.
        wchar_t* at = reinterpret_cast<wchar_t*>(m_base + kSize) - n - 1;
        std::memcpy(at, text.data(), n * sizeof(wchar_t));
        at[n] = 0;
        return at;
    }

private:
    static const size_t kPage = 4096;
    static const size_t kSize = 16 * 4096;
    BYTE* m_base;
};

GuardedText& Guard() {
    // Allocated once and kept until the process ends, so all cases share one block instead of
    // reserving a new one each time.
    static GuardedText* g = new GuardedText();
    return *g;
}

// Besides plain switches the list holds edges: a restart code one above 2147483647, the value 1
// behind a long run of zeros, switches with nothing after the "=", roots with and without a slash,
// stray quotes and a lone surrogate.
const wchar_t* const kTokens[] = {
    L"/s",
    L"/S",
    L"-s",
    L"/e",
    L"/p",
    L"-p",
    L"/P",
    L"/D",
    L"/D=",
    L"/d=C:\\x",
    L"/Reinstall=1",
    L"/reinstall=1",
    L"/Log",
    L"/LOG=",
    L"/Log=C:\\Deploy Logs\\setup.log",
    L"/RestartExitCode=3010",
    L"/restartexitcode=",
    L"/RestartExitCode=2147483648",
    L"/RestartExitCode=0000000000000000000001",
    L"/Reinstall=",
    L"/StartMenuDirectory=",
    L"/StartMenuDirectory=Quillo",
    L"/iid=",
    L"/iid=abc",
    L"/tod=",
    L"/tod=.",
    L"/tod=a.b.c",
    L"/productid=x",
    L"/versiontypes=",
    L"/O",
    L"/showsilent",
    L"/showregpage",
    L"/DontPopMsgBox",
    L"/DebugLog",
    L"/",
    L"-",
    L"=",
    L"/=",
    L"/==",
    L"//",
    L"--",
    L"",
    L" ",
    L"\t",
    L"\"",
    L"\\",
    L"\\\\",
    L"\\\\\\\\",
    L"C:",
    L"C:\\",
    L"c:/",
    L"C:\\\\\\",
    L"D:\\Program Files\\",
    L"\\\\server\\share",
    L"\\\\?\\C:\\x",
    L"\\\\.\\CON",
    L"CON",
    L"..\\..",
    L".",
    L"x\"",
    L" \" ",
    L"中文目录",
    L"😀",
    L"\xD800",
    L"\xFFFF",
    L"a b",
    L"%TEMP%",
    L"%s%n",
};

std::wstring RandomToken(Rng& rng) {
    if (rng.Percent(70)) return rng.Pick(kTokens);
    std::wstring s;
    // One free token in twenty has 40000 characters, more than a Windows command line can carry.
    // The others have 0 to 39, so an empty token can come out here too.
    size_t n = rng.Percent(5) ? 40000 : rng.Below(40);
    for (size_t i = 0; i < n; ++i) {
        switch (rng.Below(4)) {
        case 0:
            s += static_cast<wchar_t>(L"/-=\\\" :.\t"[rng.Below(9)]);
            break;
        case 1:
            // Starts at 1 because a zero would end the C string early and hide the rest of the
            // token from the parser.
            s += static_cast<wchar_t>(1 + rng.Below(0xFFFE));
            break;
        default:
            s += static_cast<wchar_t>(L'a' + rng.Below(26));
            break;
        }
    }
    return s;
}

// g_App and g_Install outlive a case, so a folder left by one case would be checked again and
// blamed on the arguments of the next. Any further setting that RunCommandLineCase checks must be
// reset here too.
void ResetRunSettings() {
    g_App.m_bExtractAll = 0;
    g_App.m_bSilent = 0;
    g_App.m_strInstallPath.clear();
    g_Install.m_strInstallDir.clear();
    g_Install.m_strStartMenuDirectory.clear();
    g_Install.m_bReinstall = 0;
    g_Install.m_bStartClient = 1;
    g_Install.m_bDontPopMsgBox = 0;
    g_Install.m_bShowRegPage = 0;
}

std::string Printable(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text.substr(0, 60)) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // A wchar_t has 16 bits on Windows, so the longest escape is a backslash, an x, four
            // digits and the zero: 7 of the 12 bytes.
            char hex[12];
            std::snprintf(hex, sizeof(hex), "\\x%04x", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

// What any install folder from the command line must look like.
void CheckInstallDir(const char* what, const std::wstring& given, const std::wstring& dir, CaseResult& result,
                     bool collapsed = false) {
    // Arguments need not name a folder, so an empty one passes. The return also keeps back() below
    // from being called on an empty string, which is undefined.
    if (dir.empty()) return;
    std::string where = std::string(what) + " from \"" + Printable(given) + "\": \"" + Printable(dir) + "\"";
    // A trailing "/" counts as the folder's end. (Which roots get the default subfolder is the
    // switch's own rule, tested with the command line.)
    if (dir.back() != L'\\' && dir.back() != L'/') result.Unexpected("no trailing backslash: " + where);
    // The search starts at index 2 so that the two backslashes opening a UNC path are allowed. In
    // a drive path index 2 is the first backslash after the colon, so a pair there is still found.
    if (collapsed && dir.find(L"\\\\", 2) != std::wstring::npos)
        result.Unexpected("doubled backslash: " + where);
    if (dir.find(L'\0') != std::wstring::npos) result.Unexpected("holds a zero: " + where);
}

void RunCommandLineCase(Rng& rng, CaseResult& result) {
    ResetRunSettings();
    std::vector<std::wstring> args;
    int argc = 1 + static_cast<int>(rng.Below(12));
    for (int i = 0; i < argc; ++i)
        args.push_back(i == 0 ? L"setup.exe" : RandomToken(rng));
    SwitchList list;
    if (rng.Percent(30)) {
        // A whole command line, split the way the system splits it.
        std::wstring line;
        for (const auto& a : args)
            line += (rng.Percent(30) ? L"\"" + a + L"\"" : a) + L" ";
        // Wide cuts the line at 32767 characters, so a very long one may lose its closing quote.
        // The array and its strings come back as one block, which a single LocalFree releases.
        int n = 0;
        wchar_t** argv = ::CommandLineToArgvW(Guard().Wide(line), &n);
        if (argv) {
            list = BuildSwitchList(n, argv);
            ::LocalFree(argv);
        }
    } else {
        std::vector<const wchar_t*> argv;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        // The null is included in argv.size(), so BuildSwitchList meets it as an argument and not
        // as an end mark behind the counted ones.
        if (rng.Percent(5)) argv.push_back(nullptr);
        list = BuildSwitchList(static_cast<int>(argv.size()), argv.data());
    }
    // args[0] is "setup.exe" in both branches, so even a case without any switch owes one record.
    if (list.empty()) result.Unexpected("no record for the program itself");
    ApplyCommandLine(list);
    StartupOptions startup = ReadStartupOptions(list);
    if (startup.restartCodeValid && startup.restartExitCode > 0x7FFFFFFF)
        result.Unexpected("a restart exit code above 2147483647");
    // A code that was not given must still read as valid; only a given one can be refused.
    if (!startup.restartCodeGiven && !startup.restartCodeValid)
        result.Unexpected("an absent restart code refused");
    if (!startup.logGiven && !startup.logPath.empty()) result.Unexpected("a log path without /Log");
    HasSwitch(list, Guard().Wide(RandomToken(rng)));
    GetSwitchValue(list, Guard().Wide(RandomToken(rng)));
    // Serves the failure messages only. The bar shows where one argument ends, and Printable keeps
    // the first 60 characters.
    std::wstring line;
    for (const auto& a : args)
        line += a + L"|";
    CheckInstallDir("install folder", line, g_Install.m_strInstallDir, result);
    CheckInstallDir("install path", line, g_App.m_strInstallPath, result);
    std::wstring token = RandomToken(rng);
    CheckInstallDir("/p argument", token, NormalizeInstallPathArg(token), result, true);
    std::wstring dir = MakeDirSwitchPath(RandomToken(rng));
    if (!dir.empty() && dir.back() != L'\\') result.Unexpected("/D folder without a trailing backslash");
}

std::string RandomValueText(Rng& rng) {
    static const char* const pieces[] = {"0",          "9",           "-",    "|",          ",",
                                         "a",          "F",           "f",    "g",          " ",
                                         "+",          "x",           "0x",   "2147483647", "-2147483648",
                                         "4294967296", "99999999999", "\xFF", ".",          "FFFFFFFFFFFF",
                                         "-0",         "|-"};
    std::string s;
    // The count is drawn once, in the loop's initializer. The longest text is 2999 pieces of 12
    // bytes, 35988 in all, so Narrow never cuts it and ParseHex sees the same text as
    // ReferenceHex.
    for (int i = 0, n = static_cast<int>(rng.Below(rng.Percent(5) ? 3000 : 12)); i < n; ++i)
        s += rng.Pick(pieces);
    return s;
}

// A reference for ParseHex written for this test: the documents' rule.
UINT ReferenceHex(const std::string& s, int maxDigits) {
    // One bad character within the digits read makes the whole result 0, while one beyond
    // maxDigits is not looked at: "9x" gives 9 with maxDigits 1 and 0 with 2. The unsigned value
    // wraps, so twelve F digits read without a limit give 0xFFFFFFFF.
    UINT v = 0;
    for (size_t i = 0; i < s.size() && (maxDigits < 0 || static_cast<int>(i) < maxDigits); ++i) {
        char c = s[i];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return 0;
        v = v * 16 + static_cast<UINT>(d);
    }
    return v;
}

void RunValueCase(Rng& rng, CaseResult& result) {
    std::string text = RandomValueText(rng);
    // Gives -1 to 10: no limit, no digits at all, and limits on both sides of the eight digits
    // that fill a UINT.
    int maxDigits = static_cast<int>(rng.Below(12)) - 1;
    UINT hex = ParseHex(Guard().Narrow(text), maxDigits);
    if (hex != ReferenceHex(text, maxDigits)) result.Unexpected("ParseHex of \"" + text.substr(0, 40) + "\"");
    // The text is placed anew before each parser because the guarded block is shared. A COLORREF
    // keeps red, green and blue in its low 24 bits, so a set high byte is an error.
    COLORREF colour = ParseColor(Guard().Narrow(text));
    if (colour > 0xFFFFFF) result.Unexpected("colour with a high byte");
    ParseDecimal(Guard().Narrow(text));
    PosSpec pos;
    ParsePos(Guard().Narrow(text), pos);
    if (pos.count != 0 && pos.count != 2 && pos.count != 4 && !text.empty())
        result.Unexpected("pos with " + std::to_string(pos.count) + " items");
    // All four items are evaluated whatever count says, with sizes made from raw random bits, so
    // negative and huge ones occur. The results are dropped: only a crash would show here.
    for (int i = 0; i < 4; ++i)
        EvaluatePosItem(pos.items[i], static_cast<int>(rng.Next()), static_cast<int>(rng.Next()));
}

TEST(CommandLineFuzz, RandomArgumentVectors) {
    Runner runner("command-line", testsupport::MakeScratchDir(L"fuzz_cmdline"), false);
    Totals t = runner.Run(1000, RunCommandLineCase);
    EXPECT_EQ(t.unexpected, 0u);
    EXPECT_EQ(t.outside, 0u);
    // Leaves the globals as a fresh case expects them, for tests that run later in the same
    // process.
    ResetRunSettings();
}

TEST(ValueParsersFuzz, RandomTexts) {
    Runner runner("value-parsers", testsupport::MakeScratchDir(L"fuzz_values"), false);
    Totals t = runner.Run(2000, RunValueCase);
    EXPECT_EQ(t.unexpected, 0u);
}

} // namespace
