// Reading string values as they are stored, including data without a terminator and data of the
// wrong type, in a scratch key of the current user.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <string>

#include "platform/unique_handle.h"

namespace {

// Gives each test an open key of its own, filled through Set and SetText and removed afterwards.
class RegistryRead : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's key.
        m_path = L"Software\\NorvaneSetupTests\\registry_" + std::to_wstring(::GetCurrentProcessId());
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    m_key.put(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is closed first, because a registry key that is deleted while open lingers
        // until its last handle is closed.
        m_key.reset();
        ::SHDeleteKeyW(HKEY_CURRENT_USER, m_path.c_str());
    }
    // Stores exactly `bytes` bytes of `data`: no terminator is added.
    void Set(const wchar_t* name, DWORD type, const std::wstring& data, DWORD bytes) {
        // c_str() ends with a NUL, so bytes may reach one character past the text but no further.
        ASSERT_EQ(
            ::RegSetValueExW(m_key.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()), bytes),
            ERROR_SUCCESS);
    }
    // Works out the byte count from the text: "3.1.0" is stored as 12 bytes with its terminator,
    // and "C:\Tovra" without one as 16.
    void SetText(const wchar_t* name, DWORD type, const std::wstring& text, bool terminated = true) {
        Set(name, type, text, static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t)));
    }

    std::wstring m_path;
    platform::RegKey m_key;
};

// 520 bytes, since a wchar_t takes two bytes on Windows.
const DWORD kShort = MAX_PATH * sizeof(wchar_t); // what a 260-character buffer holds

// Stores one value for each shape of data, then reads them back under different limits and sets of
// accepted types.
TEST_F(RegistryRead, StringValues) {
    const std::wstring longText(5000, L'x');
    SetText(L"plain", REG_SZ, L"3.1.0");
    SetText(L"unterminated", REG_SZ, L"C:\\Tovra", false);
    SetText(L"empty", REG_SZ, L"");
    Set(L"no data", REG_SZ, L"", 0);
    // The explicit length of 5 is needed, as a string built from the literal alone would end at
    // the inner NUL.
    SetText(L"inner NUL", REG_SZ, std::wstring(L"ab\0cd", 5));
    Set(L"odd length", REG_SZ, L"abc", 5); // "ab" and half of "c"
    SetText(L"long", REG_SZ, longText);
    SetText(L"259 characters", REG_SZ, std::wstring(259, L'a'));
    SetText(L"260 characters", REG_SZ, std::wstring(260, L'a'));
    SetText(L"259 unterminated", REG_SZ, std::wstring(259, L'a'), false);
    SetText(L"expand", REG_EXPAND_SZ, L"%TEMP%");
    // 14 characters are the two words with a NUL after each (13) plus the literal's own NUL, which
    // gives the double NUL that ends a REG_MULTI_SZ.
    SetText(L"multi", REG_MULTI_SZ, std::wstring(L"first\0second\0", 14));
    DWORD number = 7;
    // The four bytes of the number travel as two wide characters only because Set takes its data
    // as a wstring.
    Set(L"dword", REG_DWORD, std::wstring(reinterpret_cast<const wchar_t*>(&number), 2), sizeof(number));

    using T = platform::RegStringTypes;
    struct Case {
        const wchar_t* name;
        // 0 means no limit: the 5000-character text is read with 0 and refused with kShort. The
        // limit has to cover the terminator too, so 259 characters (520 bytes with it) fit and 260
        // (522 bytes) do not.
        DWORD maxBytes;
        T types;
        bool read;
        std::wstring text;
    } cases[] = {
        {L"plain", 0, T::Sz, true, L"3.1.0"},
        {L"missing", 0, T::Sz, false, L""},
        {L"dword", 0, T::Sz, false, L""},
        {L"dword", 0, T::SzExpandOrMulti, false, L""},
        {L"expand", 0, T::Sz, false, L""},
        {L"expand", 0, T::SzOrExpand, true, L"%TEMP%"},
        {L"multi", 0, T::SzOrExpand, false, L""},
        {L"multi", 0, T::SzExpandOrMulti, true, L"first"},
        {L"empty", 0, T::Sz, true, L""},
        {L"no data", 0, T::Sz, true, L""},
        {L"unterminated", 0, T::Sz, true, L"C:\\Tovra"},
        {L"unterminated", kShort, T::Sz, true, L"C:\\Tovra"},
        {L"inner NUL", 0, T::Sz, true, L"ab"},
        {L"odd length", 0, T::Sz, true, L"ab"},
        {L"long", 0, T::Sz, true, longText},
        {L"long", kShort, T::Sz, false, L""},
        {L"259 characters", kShort, T::Sz, true, std::wstring(259, L'a')},
        {L"260 characters", kShort, T::Sz, false, L""},
        {L"259 unterminated", kShort, T::Sz, true, std::wstring(259, L'a')},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a failed read can be seen to leave the caller's string alone,
        // while reading an empty value must clear it.
        std::wstring out = L"untouched";
        bool read = platform::ReadRegString(m_key.get(), c.name, out, c.maxBytes, c.types);
        EXPECT_EQ(read, c.read) << c.name << " limit " << c.maxBytes;
        EXPECT_EQ(out, c.read ? c.text : L"untouched") << c.name << " limit " << c.maxBytes;
    }
}

} // namespace
