/*
 * Carries a fixed set of per-user registry values between the product's key, a SavedAccount in
 * memory and a backup key. An empty string stands for a value that is missing or was not read, and
 * it is not written to either key. The calls belong in this order: read, back up, run the
 * uninstaller, write back, remove the backup. A backup found by a later run is taken as a sign
 * that this chain was cut short.
 */
#include "engine/saved_account.h"

#include "platform/registry.h"
#include "platform/unique_handle.h"
#include "sysutil/install_log.h"

// Position ties a name to its value: values[i] belongs to kNames[i] in each loop here, so the list
// and kCount must change together.
const wchar_t* const SavedAccount::kNames[SavedAccount::kCount] = {
    L"BindEmail", L"{5f3cde84-0629-43e4-8ec2-98524cf82edf}", L"DiskType", L"SyncRoot", L"UserId", L"UserName",
    L"Logintype",
};

const wchar_t kAccountBackupKey[] = L"SOFTWARE\\Norvane\\SorbixSetup\\SavedAccount";

namespace {

const wchar_t kUserKey[] = L"SOFTWARE\\Tovra";

// Reads a value as a 260-character buffer would: at most 259 characters, else not read.
bool ReadShortValue(HKEY key, const wchar_t* name, std::wstring& out) {
    std::wstring text;
    if (!platform::ReadRegString(key, name, text, MAX_PATH * sizeof(wchar_t),
                                 platform::RegStringTypes::SzOrExpand))
        return false;
    // Data of 520 bytes without a terminator is 260 characters: within the byte limit, but one too
    // many here.
    if (text.size() >= MAX_PATH) return false;
    out = text;
    return true;
}

void ReadValues(HKEY key, SavedAccount& account) {
    // A failed read clears its slot, so nothing the caller's object held before passes for a
    // current value.
    for (int i = 0; i < SavedAccount::kCount; ++i)
        if (!ReadShortValue(key, SavedAccount::kNames[i], account.values[i])) account.values[i].clear();
}

bool SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
    // The size is in bytes and counts the terminator: "abc" takes (3 + 1) * 2 = 8.
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

} // namespace

bool SavedAccount::IsEmpty() const {
    for (const std::wstring& value : values)
        if (!value.empty()) return false;
    return true;
}

bool ReadAccountValues(SavedAccount& account) {
    platform::RegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    ReadValues(key.get(), account);
    return true;
}

void WriteAccountValues(const SavedAccount& account, bool onlyMissing) {
    platform::RegKey key;
    // An uninstaller that removed the whole key gets nothing back: the key is not created.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ | KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < SavedAccount::kCount; ++i) {
        if (account.values[i].empty()) continue;
        std::wstring present;
        // A value that is present but empty counts as missing and is filled in.
        if (onlyMissing && ReadShortValue(key.get(), SavedAccount::kNames[i], present) && !present.empty())
            continue;
        SetString(key.get(), SavedAccount::kNames[i], account.values[i]);
    }
    ::RegFlushKey(key.get());
}

bool WriteAccountBackup(const SavedAccount& account) {
    platform::RegKey key;
    LONG status = ::RegCreateKeyExW(HKEY_CURRENT_USER, kAccountBackupKey, 0, nullptr, 0, KEY_SET_VALUE,
                                    nullptr, key.put(), nullptr);
    bool ok = status == ERROR_SUCCESS;
    for (int i = 0; ok && i < SavedAccount::kCount; ++i) {
        // The key may still hold an earlier backup; deleting the name keeps its old value from
        // coming back at the next recovery.
        if (account.values[i].empty())
            ::RegDeleteValueW(key.get(), SavedAccount::kNames[i]);
        else
            ok = SetString(key.get(), SavedAccount::kNames[i], account.values[i]);
    }
    // The uninstaller may be the last thing that runs before a power cut: the backup must be on
    // disk, not only in the registry's memory.
    if (ok) ok = ::RegFlushKey(key.get()) == ERROR_SUCCESS;
    if (!ok) WriteLog("Save account backup fail, error:%d", static_cast<int>(status));
    return ok;
}

void RemoveAccountBackup() {
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kAccountBackupKey);
    // The deleted key can no longer be opened, so the flush goes through its parent. Without it a
    // power cut could bring the backup back.
    platform::RegKey parent;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Norvane\\SorbixSetup", 0, KEY_READ, parent.put()) ==
        ERROR_SUCCESS)
        ::RegFlushKey(parent.get());
}

bool RecoverAccountBackup() {
    SavedAccount account;
    {
        // The inner scope ends this handle's life before RemoveAccountBackup: a key deleted while
        // open goes away only once its last handle is closed.
        platform::RegKey key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kAccountBackupKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
            return false;
        ReadValues(key.get(), account);
    }
    // Values present now are newer than the backup (the user may have signed in since): they stay.
    WriteLog("Restore saved account values");
    WriteAccountValues(account, true);
    // Only after the write-back: a stop between the two leaves the backup in place, and the next
    // run fills in the values again.
    RemoveAccountBackup();
    return true;
}
