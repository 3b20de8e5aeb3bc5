#pragma once
// What the install tests share: installers packed by the host packer from the sample packets (or
// from a packet 0 the test writes), an engine prepared from one of them, and the product's registry
// keys, which the sample config.exe writes and every test removes again.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <string>

#include "engine/ninsall.h"
#include "engine/setup_config.h"
#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "tests/support/test_env.h"

namespace installtest {

const wchar_t kProductKey[] = L"SOFTWARE\\Tovra";
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovra";

inline void RemoveProductKeys() {
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, kProductKey);
    ::SHDeleteKeyW(HKEY_CURRENT_USER, kProductKey);
}

inline std::wstring ReadString(HKEY root, const wchar_t* keyName, const wchar_t* name) {
    platform::RegKey key;
    if (::RegOpenKeyExW(root, keyName, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return L"<no key>";
    wchar_t buf[1024] = {};
    DWORD type = 0, size = sizeof(buf) - sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
        ERROR_SUCCESS)
        return L"<absent>";
    return buf;
}

inline bool WriteString(HKEY root, const wchar_t* keyName, const wchar_t* name, const std::wstring& value) {
    platform::RegKey key;
    if (::RegCreateKeyExW(root, keyName, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    return ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The folder of the host tools and the sample packets, as a Linux path ending in "/".
inline std::string UnixBin() {
    return testsupport::ToUnixPath(testsupport::EnvDir("SHIP_BIN_DIR"));
}

// Packs setup.exe with a packet 0 folder and the sample product; packet0 is a Windows path, or
// empty for the sample packet 0. The packer's exit status (0 on success).
inline int PackInstaller(const std::wstring& out, const std::wstring& packet0 = std::wstring()) {
    std::string bin = UnixBin();
    std::string p0 = packet0.empty() ? bin + "../sample/packet0" : testsupport::ToUnixPath(packet0);
    return testsupport::RunUnixShell("'" + bin + "mkinstaller' --stub '" + bin + "setup.exe' --out '" +
                                     testsupport::ToUnixPath(out) + "' '" + p0 + "' '" + bin +
                                     "../sample/product' >/dev/null");
}

// A copy of the sample packet 0 (its images included) in folder, whose setup.xml is then replaced
// by text when text is not empty. The folder must not exist yet.
inline bool MakePacket0(const std::wstring& folder, const std::string& setupXml) {
    std::string dest = testsupport::ToUnixPath(folder);
    while (!dest.empty() && dest.back() == '/')
        dest.pop_back();
    if (testsupport::RunUnixShell("cp -r '" + UnixBin() + "../sample/packet0' '" + dest + "'") != 0)
        return false;
    return setupXml.empty() ||
           testsupport::WriteFileBytes(platform::WithTrailingBackslash(folder) + L"setup.xml", setupXml);
}

// The sample setup.xml with extra attributes on its info element and extra items before the first
// one.
inline std::string SampleSetupXml(const std::string& infoAttributes, const std::string& itemsBefore) {
    std::string text =
        testsupport::ReadFileBytes(testsupport::ToWindowsPath(UnixBin() + "../sample/packet0/setup.xml"));
    if (!infoAttributes.empty()) {
        size_t at = text.find("<info ");
        if (at != std::string::npos) text.insert(at + 6, infoAttributes + " ");
    }
    if (!itemsBefore.empty()) {
        size_t at = text.find("<item ");
        if (at != std::string::npos) text.insert(at, itemsBefore);
    }
    return text;
}

// What Init does, with a packed installer in place of the test program's own file: the packet block
// is located, packet 0 extracted into a scratch folder and its setup.xml read.
inline void PrepareEngine(NInsall& engine, const std::wstring& installer) {
    ASSERT_TRUE(engine.m_packetLoader.LoadImageFile(installer));
    ASSERT_TRUE(engine.m_packetLoader.LocatePacketBlock());
    std::wstring packet0 = testsupport::MakeScratchDir(L"worker_packet0");
    ASSERT_TRUE(engine.m_packetLoader.ExtractPacket(0, packet0));
    ASSERT_TRUE(ParseConfig(engine, packet0 + L"setup.xml"));
}

} // namespace installtest
