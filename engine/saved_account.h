#pragma once
// The user's account values (HKCU "SOFTWARE\Tovra") across the old version's uninstaller, which
// clears them. They are kept in memory and, for the time the uninstaller runs, in a backup key
// that survives a kill or a power cut: the next run finds it and puts the values back.
#include <windows.h>

#include <string>

struct SavedAccount {
    static const int kCount = 7;
    static const wchar_t* const kNames[kCount];
    std::wstring values[kCount]; // empty: missing or not read

    bool IsEmpty() const;
};

// HKCU "SOFTWARE\Norvane\SorbixSetup\SavedAccount": outside the product's own key, which an
// uninstaller may delete whole.
extern const wchar_t kAccountBackupKey[];

// The values as they are now; false when HKCU "SOFTWARE\Tovra" does not open.
bool ReadAccountValues(SavedAccount& account);
// Writes the non-empty values into HKCU "SOFTWARE\Tovra" when that key exists; onlyMissing keeps
// every value the key already holds.
void WriteAccountValues(const SavedAccount& account, bool onlyMissing);
// The backup, written and flushed to disk before it returns true.
bool WriteAccountBackup(const SavedAccount& account);
void RemoveAccountBackup();
// A backup left by a run that was stopped while the uninstaller ran: its values fill in what the
// account lacks, then it is removed. False when there was none.
bool RecoverAccountBackup();
