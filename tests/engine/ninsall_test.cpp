// The engine's start-up: where its temporary folder goes when the system names none.
#include "engine/ninsall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysutil/nfunction.h"

namespace {

// Sets TMP and TEMP for the test's lifetime and puts the old values back.
class TempVariables {
public:
    explicit TempVariables(const std::wstring& value) {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t old[32768] = {};
            const DWORD n = ::GetEnvironmentVariableW(name, old, 32768);
            m_old.push_back({name, n ? std::wstring(old) : std::wstring(), n != 0});
            ::SetEnvironmentVariableW(name, value.c_str());
        }
    }
    ~TempVariables() {
        for (const Saved& s : m_old)
            ::SetEnvironmentVariableW(s.name, s.present ? s.value.c_str() : nullptr);
    }

private:
    struct Saved {
        const wchar_t* name;
        std::wstring value;
        bool present;
    };
    std::vector<Saved> m_old;
};

TEST(NInsall, WithoutATemporaryFolderStartUpFailsAndWritesNothingAtTheDriveRoot) {
    // A temporary folder path longer than MAX_PATH: the system names none that a caller could use.
    TempVariables tooLong(L"C:\\" + std::wstring(300, L'a'));
    ASSERT_EQ(NFunction::NewTempFolderName(L"quillo"), L"");

    const bool before = ::GetFileAttributesW(L"\\quillo") != INVALID_FILE_ATTRIBUTES;
    NInsall engine;
    EXPECT_EQ(engine.Init(), 0);
    EXPECT_TRUE(engine.m_strTempDir.empty());
    if (!before) {
        EXPECT_EQ(::GetFileAttributesW(L"\\quillo"), INVALID_FILE_ATTRIBUTES);
    }
}

} // namespace
