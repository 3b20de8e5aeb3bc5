// The entry point of every test program. A program holds the tests of one folder; CTest runs each
// file's cases on their own with --test-file=<path below tests/>, so that files still run in parallel
// and report under their own names. A file that selects no case is an error, not a quiet pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The source path as the compiler saw it, with forward slashes.
std::string Normalised(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// A gtest filter naming every case defined in the file; empty when there is none.
std::string FilterForFile(const std::string& file) {
    const std::string tail = "/" + file;
    std::string filter;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!EndsWith(Normalised(info.file()), tail)) continue;
            if (!filter.empty()) filter += ':';
            filter += std::string(info.test_suite_name()) + "." + info.name();
        }
    }
    return filter;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char kOption[] = "--test-file=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, sizeof(kOption) - 1) != 0) continue;
        const std::string file = argv[i] + sizeof(kOption) - 1;
        const std::string filter = FilterForFile(file);
        if (filter.empty()) {
            std::fprintf(stderr, "no test cases from %s in this program\n", file.c_str());
            return 1;
        }
        // A filter given by hand (--gtest_filter) wins: it already names the cases to run.
        if (::testing::GTEST_FLAG(filter) == "*") ::testing::GTEST_FLAG(filter) = filter;
        break;
    }
    return RUN_ALL_TESTS();
}
