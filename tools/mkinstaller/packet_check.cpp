/*
 * Checks a 7z archive held in memory for names and data that would trip an installer on Windows,
 * using 7-Zip's own handler and the registered codecs. CheckArchive opens the archive, gathers its
 * entries, hands them to CheckNames and then runs a test extraction, stopping at the first problem
 * and returning its text; an empty string means none was found. CheckNames splits paths into parts
 * and keeps a map of upper-cased prefixes to find clashes. ReadEntry opens an archive the same way
 * but extracts one entry into memory. The callback classes record the result of items, which
 * Extract reports through them.
 */
#include "packet_check.h"

#include "Common/StdAfx.h"

#include "Common/MyCom.h"
#include "Windows/PropVariant.h"
#include "7zip/Archive/7z/7zHandler.h"
#include "7zip/Archive/IArchive.h"
#include "7zip/Common/RegisterCodec.h"
#include "7zip/Common/StreamObjects.h"

#include <cwctype>
#include <map>

// 7-Zip's registry of codecs, filled before main by the installer's own registration (the glue file
// built for Linux): the one list of what an installer reads.
extern unsigned g_NumCodecs;
extern const CCodecInfo* g_Codecs[];

namespace packet_check {

// The trailing backslash counts towards path lengths: the text is 31 units long, which leaves 228
// for a file's relative path and 216 for a folder's. The extern declaration in the header gives
// this const external linkage.
const wchar_t kDefaultInstallFolder[] = L"C:\\Program Files (x86)\\Norvane\\";

namespace {

// CreateFileW takes at most MAX_PATH - 1 characters; CreateDirectoryW leaves room for an 8.3 name.
const size_t kMaxFilePath = 259;
const size_t kMaxFolderPath = 247;
// The installer opens packets with this much room before the signature, as here.
const UInt64 kMaxCheckStartPosition = 4194304;

// Windows measures paths in UTF-16 code units; a wide character here is a code point.
size_t Utf16Length(const std::wstring& text) {
    size_t n = 0;
    // A code point above 0xFFFF becomes a surrogate pair, so U+1F600 counts as 2 and U+00E9 as 1.
    for (wchar_t c : text)
        n += static_cast<unsigned long>(c) > 0xFFFF ? 2 : 1;
    return n;
}

// Maps character by character with towupper, so the length never changes and the result follows
// the current C locale. Callers compare two results of this function and show the original
// spelling in messages.
std::wstring Upper(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

std::string Quoted(const std::wstring& path) {
    return "\"" + ToUtf8(path) + "\"";
}

// The device names Windows opens instead of a file, whatever extension follows.
bool IsDeviceName(const std::wstring& part, std::wstring& device) {
    // Cuts at the first dot, not the last: "nul.tar.gz" gives "NUL". Without a dot, find returns
    // npos and substr keeps the whole name.
    std::wstring base = Upper(part.substr(0, part.find(L'.')));
    // Blanks before the extension do not hide a device: "CON .txt" is cut to "CON " and then to
    // "CON".
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    static const wchar_t* const kFixed[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* name : kFixed)
        if (base == name) {
            device = base;
            return true;
        }
    // COM1..COM9, LPT1..LPT9, and the superscript digits Windows also takes there.
    if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0)) {
        const wchar_t d = base[3];
        if ((d >= L'1' && d <= L'9') || d == L'\u00B9' || d == L'\u00B2' || d == L'\u00B3') {
            device = base;
            return true;
        }
    }
    return false;
}

// Returns the reason a single part is refused, or an empty string. The order matters: the empty
// test comes first because back() needs a character, and ".." is caught before the trailing-dot
// rule so that it gets its own message.
std::string CheckPart(const std::wstring& part) {
    if (part.empty() || part == L".") return "an empty part in the path";
    if (part == L"..") return "a path that leaves the install folder";
    for (wchar_t c : part) {
        if (c < 0x20) return "a control character, which Windows does not take in a name";
        // The colon in this set also refuses a drive prefix such as "C:". Slashes need no place
        // here, since SplitPath has already cut at them.
        if (std::wstring(L"<>:\"|?*").find(c) != std::wstring::npos)
            return "the character " + ToUtf8(std::wstring(1, c)) + " is reserved on Windows";
    }
    if (part.back() == L'.' || part.back() == L' ')
        return "a name ending in a dot or a blank, which Windows takes off";
    std::wstring device;
    if (IsDeviceName(part, device)) return ToUtf8(device) + " is a device name on Windows";
    return std::string();
}

// Keeps empty parts so that CheckPart can refuse them: "a//b" gives "a", "", "b", a leading slash
// gives an empty first part and "a/" an empty last one. The result has at least one part, even for
// an empty path.
std::vector<std::wstring> SplitPath(const std::wstring& path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find_first_of(L"/\\", start);
        parts.push_back(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return parts;
}

// A test-decoding extract callback: nothing is written; the reader decodes every item and checks
// its CRC, and the first item that does not come out intact is kept with the reason.
class CTestCallback final : public IArchiveExtractCallback, public CMyUnknownImp {
    Z7_IFACES_IMP_UNK_1(IArchiveExtractCallback)
    Z7_IFACE_COM7_IMP(IProgress)

public:
    // The index from the latest GetStream call. SetOperationResult is told the result but not the
    // item, so this is what ties the two together.
    UInt32 m_current = 0;
    bool m_failed = false;
    UInt32 m_failedIndex = 0;
    Int32 m_result = 0;
};

Z7_COM7F_IMF(CTestCallback::SetTotal(UInt64)) {
    return S_OK;
}
Z7_COM7F_IMF(CTestCallback::SetCompleted(const UInt64*)) {
    return S_OK;
}
Z7_COM7F_IMF(CTestCallback::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32)) {
    *outStream = nullptr;
    // The null stream is no refusal here: the extraction runs in test mode, where 7-Zip decodes
    // the item without anywhere to write it.
    m_current = index;
    return S_OK;
}
Z7_COM7F_IMF(CTestCallback::PrepareOperation(Int32)) {
    return S_OK;
}
Z7_COM7F_IMF(CTestCallback::SetOperationResult(Int32 result)) {
    if (result != NArchive::NExtract::NOperationResult::kOK && !m_failed) {
        m_failed = true;
        m_failedIndex = m_current;
        m_result = result;
    }
    // S_OK even for a failed item, because an error code here would abort the extraction; the
    // failure is read from the fields afterwards.
    return S_OK;
}

// Hands one entry's bytes to a memory stream; the entries decoded before it in its solid block are
// asked for too (to be skipped) and get no stream.
class CEntryCallback final : public IArchiveExtractCallback, public CMyUnknownImp {
    Z7_IFACES_IMP_UNK_1(IArchiveExtractCallback)
    Z7_IFACE_COM7_IMP(IProgress)

public:
    // m_out holds its own reference to the stream for as long as the callback lives.
    CEntryCallback(ISequentialOutStream* out, UInt32 index) : m_out(out), m_index(index) {}
    CMyComPtr<ISequentialOutStream> m_out;
    UInt32 m_index;
    Int32 m_result = 0;
};

Z7_COM7F_IMF(CEntryCallback::SetTotal(UInt64)) {
    return S_OK;
}
Z7_COM7F_IMF(CEntryCallback::SetCompleted(const UInt64*)) {
    return S_OK;
}
Z7_COM7F_IMF(CEntryCallback::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 mode)) {
    *outStream = nullptr;
    // Leaves the stream null for other items and for modes other than extracting, so their bytes
    // cannot get into the buffer.
    if (index != m_index || mode != NArchive::NExtract::NAskMode::kExtract) return S_OK;
    *outStream = m_out;
    // By COM's rule a returned interface carries a reference that the caller releases. Without
    // this, that release would take away one held by m_out.
    m_out->AddRef();
    return S_OK;
}
Z7_COM7F_IMF(CEntryCallback::PrepareOperation(Int32)) {
    return S_OK;
}
Z7_COM7F_IMF(CEntryCallback::SetOperationResult(Int32 result)) {
    // Not tied to m_index: a failure reported for an item ahead in the solid block also fails the
    // read, and a later success does not clear it.
    if (result != NArchive::NExtract::NOperationResult::kOK) m_result = result;
    return S_OK;
}

std::string DecodeFailure(Int32 result, const std::string& method) {
    namespace R = NArchive::NExtract::NOperationResult;
    switch (result) {
    case R::kUnsupportedMethod:
        return "method " + method + " is not one the installer reads (it reads " + ReadableMethods() + ")";
    case R::kCRCError:
        return "CRC error: the decoded data is not what was packed";
    case R::kWrongPassword:
        return "encrypted; the installer has no password to give";
    default:
        return "damaged data (7-Zip's result " + std::to_string(result) + ")";
    }
}

} // namespace

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t wc : text) {
        const unsigned long c = static_cast<unsigned long>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes: U+00E9 gives 0xC0 | 0x03 = C3 and 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Strict decoder: stops at the first malformed sequence and returns false, with out then holding
// what was decoded before it. Empty input succeeds with an empty result.
bool FromUtf8(const std::string& text, std::wstring& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence, such as a stray 0x80.
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // Refuses a sequence cut off by the end of the text, before the loop below reads past it:
        // a lone C3 has i + 1 = 1 and size 1.
        if (extra < 0 || (extra > 0 && i + extra >= text.size())) return false;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes.
        unsigned long c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t >> 6) != 2) return false;
            c = (c << 6) | (t & 0x3F);
        }
        // The smallest value each length may carry, which refuses overlong forms: C0 80 decodes to
        // 0, below 0x80. Surrogates and values above 0x10FFFF are refused too.
        const unsigned long minimum[] = {0, 0x80, 0x800, 0x10000};
        if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out += static_cast<wchar_t>(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Takes the first entry whose name matches. On false, out is left as it was, since it is assigned
// only after a successful extraction.
bool ReadEntry(const unsigned char* data, size_t size, const std::wstring& name, std::string& out) {
    CMyComPtr<IInArchive> archive = new NArchive::N7z::CHandler;
    // The raw pointer is for Init, which IInStream does not have; the smart pointer owns the
    // object. The stream reads from the caller's buffer without copying it, so data must stay
    // valid while the archive is open.
    CBufInStream* streamSpec = new CBufInStream;
    CMyComPtr<IInStream> stream = streamSpec;
    streamSpec->Init(data, size);
    UInt32 count = 0;
    if (archive->Open(stream, &kMaxCheckStartPosition, nullptr) != S_OK ||
        archive->GetNumberOfItems(&count) != S_OK)
        return false;
    for (UInt32 i = 0; i < count; ++i) {
        NWindows::NCOM::CPropVariant path;
        archive->GetProperty(i, kpidPath, &path);
        if (path.vt != VT_BSTR || Upper(path.bstrVal) != Upper(name)) continue;
        CDynBufSeqOutStream* outSpec = new CDynBufSeqOutStream;
        outSpec->Init();
        CMyComPtr<ISequentialOutStream> outStream = outSpec;
        CEntryCallback* callbackSpec = new CEntryCallback(outStream, i);
        CMyComPtr<IArchiveExtractCallback> callback = callbackSpec;
        // One index with test mode 0, so the entry is asked for in extract mode. Both results are
        // needed: Extract can return S_OK although the callback was told of a bad item.
        if (archive->Extract(&i, 1, 0, callback) != S_OK || callbackSpec->m_result != 0) return false;
        out.assign(reinterpret_cast<const char*>(outSpec->GetBuffer()), outSpec->GetSize());
        return true;
    }
    return false;
}

std::string ReadableMethods() {
    std::string names;
    for (unsigned i = 0; i < g_NumCodecs; ++i)
        names += (i ? ", " : "") + std::string(g_Codecs[i]->Name);
    return names;
}

// Walks every prefix of every path, so folders that are merely implied are checked too: "a/b.txt"
// records "A" as a folder and "A/B.TXT" as a file.
std::string CheckNames(const std::vector<Entry>& entries, bool checkLength) {
    const size_t base = Utf16Length(kDefaultInstallFolder);
    struct Seen {
        std::wstring asWritten;
        bool folder;
    };
    std::map<std::wstring, Seen> seen; // by upper case
    for (const Entry& entry : entries) {
        const std::vector<std::wstring> parts = SplitPath(entry.path);
        std::wstring sofar;
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string problem = CheckPart(parts[i]);
            if (!problem.empty()) return Quoted(entry.path) + ": " + problem;
            // Joined with "/" whichever separator the entry used, so "a\b" and "a/b" meet under
            // the same key.
            sofar += (i ? L"/" : L"") + parts[i];
            const bool folder = entry.isDir || i + 1 < parts.size();
            // emplace leaves an existing record alone, so found.first then points to the earlier
            // spelling and kind to compare with.
            const auto found = seen.emplace(Upper(sofar), Seen{sofar, folder});
            if (!found.second) {
                const Seen& before = found.first->second;
                // Compared before the kind, so "Docs/a" followed by "docs/b" is refused although
                // both are folders.
                if (before.asWritten != sofar)
                    return Quoted(before.asWritten) + " and " + Quoted(sofar) +
                           ": names that differ only in case, which Windows takes as one";
                if (before.folder != folder) return Quoted(sofar) + ": both a file and a folder";
                if (!folder) return Quoted(sofar) + ": the same name twice";
                continue; // a folder reached again: checked when first seen
            }
            if (checkLength) {
                // base already ends in a backslash, so no separator is added. A file with 228
                // units gives 31 + 228 = 259 and passes; 229 gives 260 and is refused.
                const size_t length = base + Utf16Length(sofar);
                const size_t limit = folder ? kMaxFolderPath : kMaxFilePath;
                if (length > limit)
                    return Quoted(sofar) + ": in the default install folder " +
                           ToUtf8(kDefaultInstallFolder) + " its path has " + std::to_string(length) +
                           " characters; Windows takes " + std::to_string(limit) + " for a " +
                           (folder ? "folder" : "file");
            }
        }
    }
    return std::string();
}

std::string CheckArchive(const unsigned char* data, size_t size, bool checkLength) {
    CMyComPtr<IInArchive> archive = new NArchive::N7z::CHandler;
    CBufInStream* streamSpec = new CBufInStream;
    CMyComPtr<IInStream> stream = streamSpec;
    streamSpec->Init(data, size);
    if (archive->Open(stream, &kMaxCheckStartPosition, nullptr) != S_OK)
        return "cannot be opened: not a 7z archive, damaged, or its list of names is encrypted or packed "
               "with "
               "a method the installer does not read";
    NWindows::NCOM::CPropVariant flags;
    // An archive can open and still carry error flags, so a successful Open is not enough.
    if (archive->GetArchiveProperty(kpidErrorFlags, &flags) == S_OK && flags.vt == VT_UI4 && flags.ulVal != 0)
        return "a damaged archive (7-Zip's error flags " + std::to_string(flags.ulVal) + ")";
    UInt32 count = 0;
    if (archive->GetNumberOfItems(&count) != S_OK) return "cannot list the archive";
    if (count == 0) return "an archive without entries";

    // Indexed as in the archive, which lets m_failedIndex find the entry's name after the test
    // run.
    std::vector<Entry> entries(count);
    for (UInt32 i = 0; i < count; ++i) {
        NWindows::NCOM::CPropVariant path, isDir, encrypted;
        archive->GetProperty(i, kpidPath, &path);
        archive->GetProperty(i, kpidIsDir, &isDir);
        archive->GetProperty(i, kpidEncrypted, &encrypted);
        if (path.vt != VT_BSTR) return "entry " + std::to_string(i) + " has no name";
        entries[i].path = path.bstrVal;
        entries[i].isDir = isDir.vt == VT_BOOL && isDir.boolVal != VARIANT_FALSE;
        if (encrypted.vt == VT_BOOL && encrypted.boolVal != VARIANT_FALSE)
            return Quoted(entries[i].path) + ": encrypted; the installer has no password to give";
    }
    // Names come before decoding, so a bad name is reported without unpacking the data.
    const std::string names = CheckNames(entries, checkLength);
    if (!names.empty()) return names;

    CTestCallback* callbackSpec = new CTestCallback;
    CMyComPtr<IArchiveExtractCallback> callback = callbackSpec;
    // A null list with a count of -1 means all items, and the 1 turns on test mode.
    const HRESULT hr = archive->Extract(nullptr, static_cast<UInt32>(-1), 1, callback);
    // Looked at before hr, because an item's failure can leave hr at S_OK and because it names the
    // entry, which hr cannot.
    if (callbackSpec->m_failed) {
        NWindows::NCOM::CPropVariant method;
        archive->GetProperty(callbackSpec->m_failedIndex, kpidMethod, &method);
        const std::string methodName = method.vt == VT_BSTR ? ToUtf8(method.bstrVal) : std::string("?");
        return Quoted(entries[callbackSpec->m_failedIndex].path) + ": " +
               DecodeFailure(callbackSpec->m_result, methodName);
    }
    if (hr != S_OK) return "the archive could not be decoded (7-Zip's result " + std::to_string(hr) + ")";
    return std::string();
}

} // namespace packet_check
