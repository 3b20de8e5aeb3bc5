#pragma once
// Archives for the extraction tests, made by Debian's 7-Zip from a small product tree built here:
// root files, nested folders, Chinese names, empty files, a real PE, incompressible data and
// driver-like names. 7-Zip's own `7z x` of the same archive is the reference tree.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/string_util.h"
#include "tests/support/test_env.h"

namespace extracttest {

struct Fixture {
    std::wstring dir;                // scratch folder, trailing backslash
    std::string archive;             // the archive's bytes
    std::wstring refDir;             // `7z x` of the archive
    std::vector<std::wstring> order; // item paths in archive order, backslash-separated
};

// options: the 7-Zip switches that choose the methods, e.g. "-m0=LZMA -ms=on".
inline bool MakeFixture(const std::wstring& hint, const std::string& options, Fixture& out,
                        const std::string& extraSetup = std::string()) {
    using namespace testsupport;
    out.dir = MakeScratchDir(hint);
    std::string u = ToUnixPath(out.dir);
    std::string pe = ToUnixPath(ShipBin(L"setup.exe"));
    std::string script =
        "set -e; export LC_ALL=C.UTF-8; cd '" + u +
        "'; mkdir -p in/Tovra/bin/folder.sys in/Tovra/res/deep/er/est 'in/Tovra/res/中文目录'; cd in; "
        "printf 'root file\\n' > root.txt; : > '空文件.txt'; : > Tovra/empty.dat; : > "
        "Tovra/res/deep/er/est/empty; "
        "seq 1 40000 > Tovra/res/numbers.txt; head -c 150000 /dev/urandom > Tovra/res/random.bin; "
        "head -c 300000 '" +
        pe +
        "' > Tovra/bin/app.exe; "
        "printf '<x>数据</x>' > 'Tovra/res/中文目录/数据.xml'; printf drv > Tovra/bin/nxdrv.SYS; "
        "printf bak > Tovra/bin/nxdrv.sys.bak; printf x > Tovra/bin/folder.sys/noext; " +
        extraSetup +
        "find . -type f | sed 's|^\\./||' | LC_ALL=C sort > ../list; "
        "7z a -t7z -scsUTF-8 " +
        options +
        " ../t.7z @../list >/dev/null; "
        "7z x -scsUTF-8 -o../ref ../t.7z >/dev/null; "
        "7z l -slt ../t.7z | sed -n 's/^Path = //p' | tail -n +2 > ../order";
    if (RunUnixShell(script) != 0) return false;
    out.archive = ReadFileBytes(out.dir + L"t.7z");
    out.refDir = out.dir + L"ref\\";
    std::wstring order = platform::Utf8ToWide(ReadFileBytes(out.dir + L"order"));
    out.order.clear();
    size_t start = 0;
    while (start < order.size()) {
        size_t end = order.find(L'\n', start);
        if (end == std::wstring::npos) end = order.size();
        std::wstring line = order.substr(start, end - start);
        for (wchar_t& c : line)
            if (c == L'/') c = L'\\';
        if (!line.empty()) out.order.push_back(line);
        start = end + 1;
    }
    return !out.archive.empty() && !out.order.empty();
}

// Byte-for-byte and file-for-file comparison of two trees, by the native diff.
inline bool SameTree(const std::wstring& a, const std::wstring& b) {
    using namespace testsupport;
    return RunUnixShell("export LC_ALL=C.UTF-8; diff -r '" + ToUnixPath(a) + "' '" + ToUnixPath(b) + "'") ==
           0;
}

} // namespace extracttest
