#pragma once
// setup.xml from packet 0 (the post-install items and the install information) and oem.ini from
// beside the installer or the current directory.
#include <windows.h>

#include <string>

class NInsall;
class TiXmlDocument;
class TiXmlElement;

// The whole file as narrow text; refuses files above 2 MiB.
BOOL ReadWholeFile(const std::wstring& path, std::string* text);
// Reads setup.xml into the engine's item list and install information.
BOOL ParseConfig(NInsall& engine, const std::wstring& path);
// path such as "config\office\info"; "/" also separates.
const TiXmlElement* SelectElement(const TiXmlDocument& document, const char* path);
BOOL ParseInstall(NInsall& engine, const TiXmlDocument& document);
BOOL ParseInfo(NInsall& engine, const TiXmlDocument& document);

// oem.ini beside the installer when there is one, otherwise oem.ini in the current directory;
// empty when it cannot be named.
std::wstring GetOemIniPath();
// The pipe number for config.exe: false when there is no oem.ini, "11.1" when it has no PipeNumber.
bool ReadOemPipeNumber(std::wstring* pipeNumber);
