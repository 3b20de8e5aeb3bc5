/*
 * Loads a small XML file into an NInsall object and finds the oem.ini that holds a pipe number.
 * ParseConfig leads the first job: it reads the file whole, checks its nesting, parses it, then
 * fills the item list and the install information. Both fillers locate elements through
 * SelectElement and copy the values out, so the engine keeps no pointer into the parsed document.
 */
#include "engine/setup_config.h"

#include <tinyxml.h>

#include <vector>

#include "sysutil/install_log.h"
#include "engine/ninsall.h"
#include "platform/string_util.h"
#include "platform/unique_handle.h"
#include "platform/xml_nesting.h"
#include "sysutil/nfunction.h"

namespace {

const DWORD kMaxConfigSize = 0x200000; // 2 MiB

std::wstring StringAttribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? platform::Utf8ToWide(value) : std::wstring();
}

// A value that does not start with a number leaves the default.
int IntAttribute(const TiXmlElement* element, const char* name, int defaultValue) {
    int value = defaultValue;
    // TinyXML reads the leading digits and ignores the rest, so "30x" gives 30 while "x30" gives
    // the default.
    if (element->QueryIntAttribute(name, &value) != TIXML_SUCCESS) return defaultValue;
    return value;
}

} // namespace

// On failure *text keeps its old content, as it is assigned only after the last byte has arrived.
// An empty file counts as success and gives an empty string.
BOOL ReadWholeFile(const std::wstring& path, std::string* text) {
    platform::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    DWORD high = 0;
    DWORD size = ::GetFileSize(file.get(), &high);
    // INVALID_FILE_SIZE can also be the low half of a real size, so the last error decides.
    if (size == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return 0;
    if (high != 0 || size > kMaxConfigSize) return 0;
    std::vector<char> buffer(size + 1);
    DWORD done = 0;
    while (done < size) {
        DWORD got = 0;
        // ReadFile may deliver less than asked, hence the loop; zero bytes means the file ended
        // early, and going on would loop forever.
        if (!::ReadFile(file.get(), &buffer[done], size - done, &got, nullptr) || got == 0) return 0;
        done += got;
    }
    buffer[size] = 0;
    text->assign(buffer.data(), size);
    return 1;
}

// Matches the first part of the path against the root, then takes the first child of each further
// name, without going back to try a second sibling. An empty part ends the path: a leading
// separator gives null, a trailing one changes nothing. The element belongs to the document and
// dies with it.
const TiXmlElement* SelectElement(const TiXmlDocument& document, const char* path) {
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (current.empty()) break;
            parts.push_back(current);
            current.clear();
            if (*p == 0) break;
        } else {
            current += *p;
        }
    }
    if (parts.empty()) return nullptr;
    const TiXmlElement* element = document.RootElement();
    if (!element || parts[0] != element->Value()) return nullptr;
    for (size_t i = 1; i < parts.size() && element; ++i)
        element = element->FirstChildElement(parts[i].c_str());
    return element;
}

BOOL ParseInstall(NInsall& engine, const TiXmlDocument& document) {
    // The first item must be named "item"; whatever elements follow it are items too.
    for (const TiXmlElement* e = SelectElement(document, "config\\office\\install\\item"); e;
         e = e->NextSiblingElement()) {
        SetupItem item;
        item.path = StringAttribute(e, "path");
        item.param = StringAttribute(e, "param");
        // Without the attribute the wait is -1, no limit, not the 0 a new SetupItem starts with.
        item.wait = IntAttribute(e, "wait", -1);
        item.show = IntAttribute(e, "show", 0);
        engine.m_lstItems.push_back(item);
        WriteLog("NInsall::ParseInstall path:%ws, cmd:%ws, wait:%d, show:%d", item.path.c_str(),
                 item.param.c_str(), item.wait, item.show);
    }
    return engine.m_lstItems.empty() ? 0 : 1;
}

// Only a missing info element fails; missing attributes become empty strings or 0.
BOOL ParseInfo(NInsall& engine, const TiXmlDocument& document) {
    const TiXmlElement* info = SelectElement(document, "config\\office\\info");
    if (!info) return 0;
    engine.m_strIid = StringAttribute(info, "iid");
    engine.m_strTid1 = StringAttribute(info, "tid1");
    engine.m_strTid2 = StringAttribute(info, "tid2");
    engine.m_strProductId = StringAttribute(info, "productid");
    engine.m_strVersionTypes = StringAttribute(info, "versiontypes");
    engine.m_bConfigSilent = IntAttribute(info, "silent", 0);
    WriteLog("iid:%ws tid1:%ws tid2:%ws productid:%ws versiontypes:%ws", engine.m_strIid.c_str(),
             engine.m_strTid1.c_str(), engine.m_strTid2.c_str(), engine.m_strProductId.c_str(),
             engine.m_strVersionTypes.c_str());
    return 1;
}

// A result of 0 can still leave items in the engine, as ParseInstall has run by the time ParseInfo
// fails.
BOOL ParseConfig(NInsall& engine, const std::wstring& path) {
    BOOL result = 0;
    std::string text;
    if (ReadWholeFile(path, &text)) {
        if (!XmlNestingWithin(text.c_str(), text.size())) {
            // The parser would exhaust the stack on it.
            WriteLog("NInsall::ParseConfig nesting too deep");
        } else {
            TiXmlDocument document;
            // The encoding is detected from the byte-order mark and the declaration.
            document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
            if (!document.Error() && ParseInstall(engine, document) && ParseInfo(engine, document))
                result = 1;
        }
    }
    WriteLog("NInsall::ParseConfig return:%d", result);
    return result;
}

namespace {

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::wstring GetOemIniPath() {
    // The distributor's file travels beside the installer; deployment scripts that write it into
    // the folder they start the installer from keep working through the current folder.
    const std::wstring beside = NFunction::GetExeDir() + L"oem.ini";
    // A length of 7 is just "oem.ini": GetExeDir gave nothing and the path would be relative.
    if (beside.size() < MAX_PATH && beside.size() > 7 && IsFile(beside)) return beside;
    wchar_t dir[MAX_PATH] = {};
    DWORD n = ::GetCurrentDirectoryW(MAX_PATH, dir);
    // With too small a buffer the call returns the size it needs, so n >= MAX_PATH is a failure
    // too.
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    std::wstring ini = platform::WithTrailingBackslash(dir) + L"oem.ini";
    return ini.size() < MAX_PATH ? ini : std::wstring();
}

bool ReadOemPipeNumber(std::wstring* pipeNumber) {
    std::wstring ini = GetOemIniPath();
    if (ini.empty()) return false;
    DWORD attributes = ::GetFileAttributesW(ini.c_str());
    // Without this check a missing file would also yield the default "11.1", and the caller could
    // not tell the two cases apart.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    wchar_t value[MAX_PATH] = {};
    ::GetPrivateProfileStringW(L"setup", L"PipeNumber", L"11.1", value, MAX_PATH, ini.c_str());
    *pipeNumber = value;
    return true;
}
