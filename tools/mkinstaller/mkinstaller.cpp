// mkinstaller: builds an installer from the built setup.exe (the stub) and its packets.
//
//   mkinstaller --stub SETUP.EXE --out OUT.EXE [--version V] [--product NAME] [--company NAME]
//               [--description TEXT] [--copyright TEXT] [--icon FILE.ico] PACKET0 PACKET1 [PACKET...]
//   mkinstaller --list INSTALLER.EXE
//   mkinstaller --verify INSTALLER.EXE
//   mkinstaller --help
//
// A PACKET is a folder, compressed here with 7-Zip's command line (LZMA, solid; .exe .dll .sys
// through BCJ2; empty folders kept), or a ready .7z file taken byte for byte. Every packet is checked
// as the installer will read it (packet_check.h) before anything is written. With SOURCE_DATE_EPOCH
// set, folders are packed with that time and fixed permissions on every entry, so that the same
// content gives the same installer from any checkout. The packet block ("zzd.", count, then per
// packet its size, CRC-32 and data) goes right after the stub's last section; its offset goes into
// the PE header's TimeDateStamp, which is where the installer looks for it.
// Exit status: 0 done, 1 refused (the message names the cause) or --list found a damaged packet,
// 2 wrong arguments (the usage follows the message).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "packet_check.h"
#include "pe_resources.h"
#include "tinyxml.h"

namespace fs = std::filesystem;

namespace {

const uint64_t kMaxPacketSize = 0xFFFFFFFFull; // the size field is 32 bits
const uint64_t kMaxFileSize = 0xFFFFFFFFull;   // the installer reads its own size in 32 bits
const size_t kMaxPackets = 65535;              // the count field is 16 bits
const uint64_t kMinInstallerSize = 1048576;    // the installer refuses smaller files
const unsigned char k7zSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};

// Every refusal ends the program through this, with a message that names the cause.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

uint32_t g_crcTable[256];

void InitCrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        g_crcTable[i] = c;
    }
}

uint32_t CrcUpdate(uint32_t crc, const unsigned char* p, size_t n) {
    while (n--)
        crc = g_crcTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
void PutLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The PE checksum: 16-bit one's-complement style sum of the file (checksum field taken as zero),
// plus the file length. Fed in write order, so odd-sized pieces are carried over.
class PeChecksum {
public:
    void Add(const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (m_odd) {
                m_sum += uint32_t(p[i]) << 8;
                m_sum = (m_sum & 0xFFFF) + (m_sum >> 16);
            } else {
                m_sum += p[i];
            }
            m_odd = !m_odd;
            ++m_length;
        }
    }
    uint32_t Final() const {
        uint32_t s = m_sum;
        s = (s & 0xFFFF) + (s >> 16);
        s = (s & 0xFFFF) + (s >> 16);
        return s + static_cast<uint32_t>(m_length);
    }

private:
    uint32_t m_sum = 0;
    bool m_odd = false;
    uint64_t m_length = 0;
};

struct PeLayout {
    uint32_t peHeader = 0; // offset of "PE\0\0"
    uint32_t checksumField = 0;
    uint32_t securityEntry = 0; // 0 when the optional header has no such entry
    uint64_t lastSectionEnd = 0;
};

std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Refusal("cannot read " + path);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

PeLayout ParseStub(const std::vector<unsigned char>& f, const std::string& name) {
    const std::string notPe = "stub " + name + " is not a PE program: ";
    if (f.size() < 0x40 || f[0] != 'M' || f[1] != 'Z') throw Refusal(notPe + "no MZ header");
    PeLayout pe;
    pe.peHeader = Le32(&f[0x3C]);
    if (uint64_t(pe.peHeader) + 24 > f.size() || memcmp(&f[pe.peHeader], "PE\0\0", 4) != 0)
        throw Refusal(notPe + "no PE header");
    const uint64_t fileHeader = pe.peHeader + 4;
    const unsigned sections = Le16(&f[fileHeader + 2]);
    const unsigned optSize = Le16(&f[fileHeader + 16]);
    const uint64_t opt = fileHeader + 20;
    if (optSize < 68 || opt + optSize > f.size()) throw Refusal(notPe + "truncated optional header");
    const unsigned magic = Le16(&f[opt]);
    if (magic != 0x10B && magic != 0x20B) throw Refusal(notPe + "unknown optional header");
    pe.checksumField = static_cast<uint32_t>(opt + 64);
    const uint64_t dirs = opt + (magic == 0x10B ? 96 : 112);
    const uint64_t dirCount = dirs - opt + 4 <= optSize ? Le32(&f[dirs - 4]) : 0;
    if (dirCount > 4 && dirs + 5 * 8 <= opt + optSize) pe.securityEntry = static_cast<uint32_t>(dirs + 4 * 8);
    const uint64_t table = opt + optSize;
    if (sections == 0 || table + uint64_t(sections) * 40 > f.size())
        throw Refusal(notPe + "no section table");
    pe.lastSectionEnd = table + uint64_t(sections) * 40;
    for (unsigned i = 0; i < sections; ++i) {
        const unsigned char* s = &f[table + i * 40];
        const uint64_t rawSize = Le32(s + 16), rawPtr = Le32(s + 20);
        if (rawSize) pe.lastSectionEnd = std::max(pe.lastSectionEnd, rawPtr + rawSize);
    }
    if (pe.lastSectionEnd > f.size()) throw Refusal(notPe + "a section runs past the end of the file");
    return pe;
}

bool IsExecutableName(const std::string& rel) {
    const size_t dot = rel.rfind('.');
    if (dot == std::string::npos || rel.find('/', dot) != std::string::npos) return false;
    std::string ext = rel.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(tolower(c)); });
    return ext == ".exe" || ext == ".dll" || ext == ".sys";
}

std::string SevenZipProgram() {
    const char* custom = getenv("MKINSTALLER_7Z");
    return custom && *custom ? custom : "7z";
}

int RunIn(const std::string& dir, const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteList(const std::string& path, const std::vector<std::string>& names) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& n : names)
        out << n << '\n';
    if (!out) throw Refusal("cannot write " + path);
}

// The time and permissions every entry gets with SOURCE_DATE_EPOCH; unset: the files' own.
struct Normalize {
    bool on = false;
    int64_t time = 0;
};

void SetTime(const std::string& path, int64_t time) {
    const struct timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw Refusal("cannot set the time of " + path + ": " + strerror(errno));
}

// A copy of the folder's entries under `stage` with one time and fixed permissions (rw-r--r--, and
// rwxr-xr-x for folders and files that anyone may execute): what git and umask leave differently on
// two checkouts no longer reaches the archive.
void StageFolder(const std::string& folder, const std::vector<std::string>& files,
                 const std::vector<std::string>& dirs, const std::string& stage, int64_t time) {
    std::error_code ec;
    fs::create_directories(stage, ec);
    for (const auto& d : dirs)
        fs::create_directories(stage + "/" + d, ec);
    for (const auto& f : files) {
        const fs::path target = stage + "/" + f;
        fs::create_directories(target.parent_path(), ec);
        if (!fs::copy_file(folder + "/" + f, target, ec))
            throw Refusal("cannot copy " + folder + "/" + f + ": " + ec.message());
        const bool exec =
            (fs::status(folder + "/" + f).permissions() & fs::perms::others_exec) != fs::perms::none;
        chmod(target.c_str(), exec ? 0755 : 0644);
        SetTime(target.string(), time);
    }
    // Folders last, deepest first: writing into a folder changes its time.
    std::vector<std::string> all;
    for (fs::recursive_directory_iterator it(stage), end; it != end; ++it)
        if (it->is_directory()) all.push_back(it->path().string());
    std::sort(all.rbegin(), all.rend());
    all.push_back(stage);
    for (const auto& d : all) {
        chmod(d.c_str(), 0755);
        SetTime(d, time);
    }
}

// Files, and folders without entries (the installer creates them), in byte order of their paths, so
// that the same folder always gives the same archive layout. 7-Zip gets explicit names, so it stores
// no item for a folder that holds something: the installer makes those on the way to their files.
void CompressFolder(const std::string& folder, const std::string& label, const std::string& archive,
                    const std::string& work, int index, const Normalize& normalize) {
    std::vector<std::string> plain, executables, emptyDirs;
    std::vector<packet_check::Entry> entries;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    if (ec) throw Refusal("cannot read folder " + folder + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw Refusal("cannot read folder " + folder + ": " + ec.message());
        const fs::path p = it->path();
        const std::string rel = fs::relative(p, folder).generic_string();
        const fs::file_status st = it->symlink_status();
        packet_check::Entry entry;
        if (!packet_check::FromUtf8(rel, entry.path))
            throw Refusal("folder " + folder + ": \"" + rel + "\" is not a UTF-8 name");
        entry.isDir = fs::is_directory(st);
        entries.push_back(entry);
        if (entry.isDir) {
            if (fs::is_empty(p, ec)) emptyDirs.push_back(rel);
            continue;
        }
        if (!fs::is_regular_file(st))
            throw Refusal("folder " + folder + ": \"" + rel +
                          "\" is not a regular file (links and devices are refused)");
        (IsExecutableName(rel) ? executables : plain).push_back(rel);
    }
    if (plain.empty() && executables.empty()) throw Refusal("folder " + folder + " holds no files");
    const std::string names = packet_check::CheckNames(entries, index >= 1);
    if (!names.empty()) throw Refusal("packet " + std::to_string(index) + " (" + label + "): " + names);
    std::sort(plain.begin(), plain.end());
    std::sort(executables.begin(), executables.end());
    std::sort(emptyDirs.begin(), emptyDirs.end());
    plain.insert(plain.end(), emptyDirs.begin(), emptyDirs.end());

    std::string source = folder;
    if (normalize.on) {
        source = work + "/stage" + std::to_string(index);
        std::vector<std::string> files = plain;
        files.resize(plain.size() - emptyDirs.size());
        files.insert(files.end(), executables.begin(), executables.end());
        StageFolder(folder, files, emptyDirs, source, normalize.time);
    }

    const std::string sz = SevenZipProgram();
    std::vector<std::string> common = {sz,   "a",         "-t7z",   "-bd",    "-bsp0",
                                       "-y", "-scsUTF-8", "-ms=on", "-mf=off"};
    if (normalize.on) common.insert(common.end(), {"-mtc=off", "-mta=off", "-mtm=on"});
    // Two passes into one archive: ordinary files in one LZMA solid block, executables in a BCJ2 block.
    const std::vector<std::pair<const std::vector<std::string>*, std::vector<std::string>>> passes = {
        {&plain, {"-m0=LZMA"}},
        {&executables, {"-m0=BCJ2", "-m1=LZMA", "-m2=LZMA", "-m3=LZMA", "-mb0s0:1", "-mb0s1:2", "-mb0s2:3"}}};
    int pass = 0;
    for (const auto& [names, methods] : passes) {
        ++pass;
        if (names->empty()) continue;
        const std::string list = work + "/list" + std::to_string(index) + "_" + std::to_string(pass);
        WriteList(list, *names);
        std::vector<std::string> args = common;
        args.insert(args.end(), methods.begin(), methods.end());
        args.push_back(archive);
        args.push_back("@" + list);
        const int rc = RunIn(source, args);
        if (rc != 0)
            throw Refusal("7-Zip (" + sz + ") could not make the archive of folder " + folder +
                          " (exit status " + std::to_string(rc) + ")");
    }
}

// A file mapped read-only for the archive checks (packets can be large; nothing is copied).
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) throw Refusal("cannot read " + path + ": " + strerror(errno));
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            m_size = static_cast<size_t>(st.st_size);
            void* p = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
            m_data = p == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(p);
        }
        close(fd);
        if (!m_data && m_size) throw Refusal("cannot map " + path + ": " + strerror(errno));
    }
    ~MappedFile() {
        if (m_data) munmap(const_cast<unsigned char*>(m_data), m_size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const unsigned char* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
};

// Packet 0 goes into a temporary folder of unknown length; packet 1 and later into the install folder.
std::string CheckPacketData(const unsigned char* data, size_t size, size_t index) {
    return packet_check::CheckArchive(data, size, index >= 1);
}

struct Packet {
    std::string source;
    std::string file; // the 7z archive that goes into the block
    uint64_t size = 0;
    uint32_t crc = 0;
};

void MeasurePacket(Packet& p) {
    std::ifstream in(p.file, std::ios::binary);
    if (!in) throw Refusal("cannot read " + p.file);
    std::vector<char> buf(1 << 20);
    uint32_t crc = 0xFFFFFFFFu;
    uint64_t size = 0;
    while (in) {
        in.read(buf.data(), buf.size());
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        crc = CrcUpdate(crc, reinterpret_cast<unsigned char*>(buf.data()), static_cast<size_t>(got));
        size += static_cast<uint64_t>(got);
    }
    if (in.bad()) throw Refusal("cannot read " + p.file);
    if (size < sizeof(k7zSignature)) throw Refusal(p.source + " is not a 7z archive");
    p.size = size;
    p.crc = ~crc;
}

bool Has7zSignature(const std::string& path) {
    unsigned char head[6] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof(head));
    return in.gcount() == sizeof(head) && memcmp(head, k7zSignature, sizeof(head)) == 0;
}

// Removes the work folder and an unfinished output on every path out.
struct Cleanup {
    std::string workDir, tempOut;
    ~Cleanup() {
        std::error_code ec;
        if (!tempOut.empty()) fs::remove(tempOut, ec);
        if (!workDir.empty()) fs::remove_all(workDir, ec);
    }
};

class OutFile {
public:
    explicit OutFile(int fd) : m_fd(fd) {}
    void Write(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        m_checksum.Add(p, n);
        while (n) {
            const ssize_t w = ::write(m_fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) throw Refusal(std::string("cannot write the output: ") + strerror(errno));
            p += w;
            n -= static_cast<size_t>(w);
        }
    }
    void CopyFrom(const std::string& path, uint64_t expected) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> buf(1 << 20);
        uint64_t copied = 0;
        while (in) {
            in.read(buf.data(), buf.size());
            const std::streamsize got = in.gcount();
            if (got <= 0) break;
            Write(buf.data(), static_cast<size_t>(got));
            copied += static_cast<uint64_t>(got);
        }
        if (copied != expected) throw Refusal(path + " changed while the installer was being written");
    }
    uint32_t Checksum() const { return m_checksum.Final(); }

private:
    int m_fd;
    PeChecksum m_checksum;
};

// What the release stamp says; empty fields take their defaults (ReleaseStamp).
struct StampOptions {
    std::string version, product, company, description, copyright, icon;
};

// Packet 0's setup.xml: from the folder, or from the ready archive.
std::string ReadSetupXml(const Packet& packet0) {
    std::string text;
    std::error_code ec;
    if (fs::is_directory(packet0.source, ec)) {
        std::ifstream in(packet0.source + "/setup.xml", std::ios::binary);
        if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        const MappedFile archive(packet0.file);
        packet_check::ReadEntry(archive.data(), archive.size(), L"setup.xml", text);
    }
    return text;
}

// The version resource's fields: options first, then setup.xml's <info version= title=>, then
// defaults. No version at all: no version resource (said on standard error).
bool ReleaseStamp(const StampOptions& options, const Packet& packet0, const std::string& outPath,
                  pe_resources::VersionInfo& info) {
    std::string version = options.version, title;
    TiXmlDocument doc;
    const std::string xml = ReadSetupXml(packet0);
    // As the installer reads it (engine/setup_config.cpp): the encoding detected, errors as no document.
    if (!xml.empty() && (doc.Parse(xml.c_str(), nullptr, TIXML_DEFAULT_ENCODING), !doc.Error()) &&
        doc.RootElement()) {
        const TiXmlElement* office = doc.RootElement()->FirstChildElement("office");
        const TiXmlElement* infoElement = office ? office->FirstChildElement("info") : nullptr;
        if (infoElement) {
            if (version.empty() && infoElement->Attribute("version"))
                version = infoElement->Attribute("version");
            if (infoElement->Attribute("title")) title = infoElement->Attribute("title");
        }
    }
    if (version.empty()) {
        fprintf(stderr,
                "mkinstaller: no version resource: packet 0's setup.xml has no <info version=...> and "
                "--version was not given\n");
        return false;
    }
    if (!pe_resources::ParseVersion(version, info))
        throw Refusal("version \"" + version + "\" (" +
                      (options.version.empty() ? "from setup.xml" : "--version") +
                      ") is not N.N.N.N with numbers up to 65535");
    info.product = !options.product.empty() ? options.product : !title.empty() ? title : "NorvaneSorbix";
    info.company = !options.company.empty() ? options.company : "Norvane";
    info.description = !options.description.empty() ? options.description : info.product + " Setup";
    info.copyright = !options.copyright.empty() ? options.copyright : "Copyright (C) " + info.company;
    info.originalName = fs::path(outPath).filename().string();
    return true;
}

int Build(const std::string& stubPath, const std::string& outPath, const std::vector<std::string>& sources,
          const Normalize& normalize, const StampOptions& stampOptions) {
    if (sources.size() > kMaxPackets)
        throw Refusal(std::to_string(sources.size()) + " packets given; the block holds at most 65535");
    std::vector<unsigned char> stub = ReadWholeFile(stubPath);
    PeLayout pe = ParseStub(stub, stubPath);
    std::vector<unsigned char> icon;
    if (!stampOptions.icon.empty()) icon = ReadWholeFile(stampOptions.icon);

    Cleanup cleanup;
    std::string tmpl = (fs::temp_directory_path() / "mkinstaller.XXXXXX").string();
    if (!mkdtemp(&tmpl[0])) throw Refusal(std::string("cannot make a work folder: ") + strerror(errno));
    cleanup.workDir = tmpl;

    // Every input is checked before anything is compressed.
    std::vector<Packet> packets(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        Packet& p = packets[i];
        p.source = sources[i];
        std::error_code ec;
        const fs::file_status st = fs::status(p.source, ec);
        if (fs::is_directory(st)) continue;
        if (!fs::is_regular_file(st))
            throw Refusal("packet " + std::to_string(i) + ": " + p.source + " does not exist");
        if (fs::file_size(p.source, ec) > kMaxPacketSize)
            throw Refusal("packet " + std::to_string(i) + ": " + p.source + " is larger than 4 GiB");
        if (!Has7zSignature(p.source))
            throw Refusal("packet " + std::to_string(i) + ": " + p.source +
                          " is neither a folder nor a 7z archive");
        p.file = p.source;
    }
    for (size_t i = 0; i < packets.size(); ++i) {
        Packet& p = packets[i];
        if (p.file.empty()) {
            p.file = cleanup.workDir + "/packet" + std::to_string(i) + ".7z";
            CompressFolder(fs::absolute(p.source).string(), p.source, p.file, cleanup.workDir,
                           static_cast<int>(i), normalize);
            if (!Has7zSignature(p.file)) throw Refusal("7-Zip made no 7z archive of folder " + p.source);
        }
        MeasurePacket(p);
        if (p.size > kMaxPacketSize)
            throw Refusal("packet " + std::to_string(i) + " (" + p.source + ") is larger than 4 GiB");
        const MappedFile archive(p.file);
        const std::string problem = CheckPacketData(archive.data(), archive.size(), i);
        if (!problem.empty())
            throw Refusal("packet " + std::to_string(i) + " (" + p.source + "): " + problem);
    }

    stub.resize(pe.lastSectionEnd); // an old packet block or signature is dropped
    pe_resources::VersionInfo version;
    const bool stamped = ReleaseStamp(stampOptions, packets[0], outPath, version);
    if (stamped || !icon.empty()) {
        const std::string problem = pe_resources::Stamp(stub, stamped ? &version : nullptr, icon);
        if (!problem.empty())
            throw Refusal("cannot stamp the release into " + stubPath + ": " + problem +
                          (stampOptions.icon.empty() ? "" : " (icon " + stampOptions.icon + ")"));
        pe = ParseStub(stub, stubPath);
    }

    const uint64_t blockOffset = pe.lastSectionEnd;
    uint64_t total = blockOffset + 6;
    for (const Packet& p : packets)
        total += 8 + p.size;
    if (total > kMaxFileSize) throw Refusal("the installer would be larger than 4 GiB");

    PutLe32(&stub[pe.peHeader + 8], static_cast<uint32_t>(blockOffset));
    PutLe32(&stub[pe.checksumField], 0);
    if (pe.securityEntry) memset(&stub[pe.securityEntry], 0, 8); // a signature there no longer fits
    // A COFF symbol table after the sections is cut off with the rest; the header must not point to it.
    if (Le32(&stub[pe.peHeader + 12]) >= pe.lastSectionEnd) memset(&stub[pe.peHeader + 12], 0, 8);

    // Written under a temporary name in the output's folder and renamed at the end, so that a
    // refusal or a crash never leaves a half-written installer under the real name.
    const fs::path out = fs::absolute(outPath);
    std::string tempName = (out.parent_path() / ("." + out.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(&tempName[0]);
    if (fd < 0) throw Refusal("cannot create the output next to " + outPath + ": " + strerror(errno));
    cleanup.tempOut = tempName;
    OutFile file(fd);
    try {
        file.Write(stub.data(), stub.size());
        unsigned char header[6] = {'z', 'z', 'd', '.', 0, 0};
        header[4] = static_cast<unsigned char>(packets.size());
        header[5] = static_cast<unsigned char>(packets.size() >> 8);
        file.Write(header, sizeof(header));
        for (const Packet& p : packets) {
            unsigned char ph[8];
            PutLe32(ph, static_cast<uint32_t>(p.size));
            PutLe32(ph + 4, p.crc);
            file.Write(ph, sizeof(ph));
            file.CopyFrom(p.file, p.size);
        }
        // The installer refuses files below 1 MiB; it ignores whatever follows the last packet.
        if (total < kMinInstallerSize) {
            std::vector<unsigned char> zeros(kMinInstallerSize - total, 0);
            file.Write(zeros.data(), zeros.size());
        }
        unsigned char sum[4];
        PutLe32(sum, file.Checksum());
        if (pwrite(fd, sum, 4, pe.checksumField) != 4 || fsync(fd) != 0)
            throw Refusal(std::string("cannot write the output: ") + strerror(errno));
    } catch (...) {
        close(fd);
        throw;
    }
    if (fchmod(fd, 0755) != 0 || close(fd) != 0)
        throw Refusal(std::string("cannot finish the output: ") + strerror(errno));
    if (rename(tempName.c_str(), out.c_str()) != 0)
        throw Refusal("cannot rename the output to " + outPath + ": " + strerror(errno));
    cleanup.tempOut.clear();
    printf("%s: %zu packets, block at offset %llu\n", outPath.c_str(), packets.size(),
           static_cast<unsigned long long>(blockOffset));
    if (stamped) printf("version %s, %s\n", version.version.c_str(), version.product.c_str());
    return 0;
}

// --list: the block and each packet's CRC-32; --verify also checks each packet as the packer checks
// it before packing (names, methods, a test decode). A signature after the block is ignored, as the
// installer ignores it.
int List(const std::string& path, bool verify) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) throw Refusal("cannot read " + path);
    struct Closer {
        FILE* f;
        ~Closer() { fclose(f); }
    } closer{f};
    struct stat st {};
    fstat(fileno(f), &st);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    auto readAt = [&](uint64_t offset, void* buf, size_t n) {
        return offset + n <= size && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 &&
               fread(buf, 1, n, f) == n;
    };
    unsigned char b[8];
    if (!readAt(0x3C, b, 4)) throw Refusal(path + " is not an installer: too short");
    const uint64_t peHeader = Le32(b);
    if (!readAt(peHeader, b, 4) || memcmp(b, "PE\0\0", 4) != 0) throw Refusal(path + " is not a PE program");
    if (!readAt(peHeader + 8, b, 4)) throw Refusal(path + " is not a PE program");
    const uint64_t block = Le32(b);
    if (!readAt(block, b, 6) || memcmp(b, "zzd.", 4) != 0)
        throw Refusal(path + " has no packet block (TimeDateStamp " + std::to_string(block) + ")");
    const unsigned count = Le16(b + 4);
    printf("packet block at offset %llu: %u packets\n", static_cast<unsigned long long>(block), count);
    bool allIntact = true;
    uint64_t pos = block + 6;
    std::vector<unsigned char> buf(1 << 20);
    for (unsigned i = 0; i < count; ++i) {
        if (!readAt(pos, b, 8)) {
            printf("packet %u: header at offset %llu runs past the end of the file\n", i,
                   static_cast<unsigned long long>(pos));
            allIntact = false;
            break;
        }
        const uint64_t dataSize = Le32(b);
        const uint32_t stored = Le32(b + 4);
        const uint64_t data = pos + 8;
        if (data + dataSize > size) {
            printf("packet %u: offset %llu size %llu crc %08x runs past the end of the file\n", i,
                   static_cast<unsigned long long>(data), static_cast<unsigned long long>(dataSize), stored);
            allIntact = false;
            break;
        }
        uint32_t crc = 0xFFFFFFFFu;
        for (uint64_t done = 0; done < dataSize;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), dataSize - done));
            if (!readAt(data + done, buf.data(), n)) throw Refusal("cannot read " + path);
            crc = CrcUpdate(crc, buf.data(), n);
            done += n;
        }
        crc = ~crc;
        const bool intact = crc == stored;
        allIntact = allIntact && intact;
        printf("packet %u: offset %llu size %llu crc %08x %s\n", i, static_cast<unsigned long long>(data),
               static_cast<unsigned long long>(dataSize), stored, intact ? "intact" : "DAMAGED");
        if (verify && intact) {
            const MappedFile whole(path);
            const std::string problem =
                whole.size() >= data + dataSize
                    ? CheckPacketData(whole.data() + data, static_cast<size_t>(dataSize), i)
                    : "the file changed while it was read";
            if (!problem.empty()) {
                printf("packet %u: %s\n", i, problem.c_str());
                allIntact = false;
            }
        }
        pos = data + dataSize;
    }
    if (verify && count < 2) {
        printf("%u packets: the installer needs two\n", count);
        allIntact = false;
    }
    if (verify) printf("%s\n", allIntact ? "verified: the installer can read every packet" : "NOT verified");
    return allIntact ? 0 : 1;
}

const char kUsageLines[] = "usage: mkinstaller --stub SETUP.EXE --out OUT.EXE PACKET0 PACKET1 [PACKET...]\n"
                           "       mkinstaller --list INSTALLER.EXE\n"
                           "       mkinstaller --verify INSTALLER.EXE\n"
                           "       mkinstaller --help\n";

const char kUsageDetails[] =
    "Builds an installer: SETUP.EXE with the packets appended, written to OUT.EXE.\n"
    "  PACKET0   the installer's own files: setup.xml, product.xml and install_res\\\n"
    "  PACKET1   the product's files, all under one folder Tovra\\\n"
    "  A PACKET is a folder (compressed with 7-Zip; MKINSTALLER_7Z names another 7z program)\n"
    "  or a .7z file taken as it is. Sign OUT.EXE after packing, never before.\n"
    "  Every packet is test-decoded with the installer's decoders; names Windows cannot take,\n"
    "  names equal but for case, paths too long for the default install folder, encryption and\n"
    "  methods the installer does not read are refused.\n"
    "  SOURCE_DATE_EPOCH=SECONDS packs folders with that time: the same content, the same bytes.\n"
    "The version resource and icon written into OUT.EXE (options before the packets):\n"
    "  --version N.N.N.N  (default: packet 0's setup.xml, <info version=...>)\n"
    "  --product NAME     (default: its <info title=...>)   --company NAME  (default: Norvane)\n"
    "  --description TEXT (default: NAME Setup)   --copyright TEXT (default: Copyright (C) COMPANY)\n"
    "  --icon FILE.ico    replaces the installer's icon\n"
    "--list prints the packet block of an installer and checks each packet's CRC-32.\n"
    "--verify does what --list does and checks every packet as packing does (signed or not).\n"
    "Exit status: 0 done, 1 refused, a damaged packet or not verified, 2 wrong arguments.\n";

// Wrong arguments: what was wrong, then how to call the tool.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

int main(int argc, char** argv) {
    InitCrcTable();
    setlocale(LC_CTYPE, "C.UTF-8"); // the case comparison of names
    std::string stub, out, list, verify;
    StampOptions stamp;
    std::vector<std::string> packets;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw UsageError(a + " needs a value");
                return argv[++i];
            };
            if (a == "--stub")
                stub = value();
            else if (a == "--out")
                out = value();
            else if (a == "--list")
                list = value();
            else if (a == "--verify")
                verify = value();
            else if (a == "--version")
                stamp.version = value();
            else if (a == "--product")
                stamp.product = value();
            else if (a == "--company")
                stamp.company = value();
            else if (a == "--description")
                stamp.description = value();
            else if (a == "--copyright")
                stamp.copyright = value();
            else if (a == "--icon")
                stamp.icon = value();
            else if (a == "--help" || a == "-h") {
                fputs(kUsageLines, stdout);
                fputs(kUsageDetails, stdout);
                return 0;
            } else if (a == "--") {
                for (++i; i < argc; ++i)
                    packets.push_back(argv[i]);
            } else if (a.size() > 1 && a[0] == '-')
                throw UsageError("unknown option " + a);
            else
                packets.push_back(a);
        }
        if (!list.empty() || !verify.empty()) {
            const std::string option = list.empty() ? "--verify" : "--list";
            if (!stub.empty() || !out.empty() || !packets.empty() || (!list.empty() && !verify.empty()))
                throw UsageError(option + " takes only the installer");
            return List(list.empty() ? verify : list, !verify.empty());
        }
        if (stub.empty()) throw UsageError(argc > 1 ? "--stub is missing" : "nothing to do");
        if (out.empty()) throw UsageError("--out is missing");
        // The installer reads packet 0 at start and packet 1 when it installs: with fewer it could
        // start but never install.
        if (packets.size() < 2)
            throw UsageError(packets.empty() ? "no packets given"
                                             : "only one packet given; the installer needs two");
        Normalize normalize;
        if (const char* epoch = getenv("SOURCE_DATE_EPOCH")) {
            char* end = nullptr;
            errno = 0;
            const long long value = strtoll(epoch, &end, 10);
            if (!*epoch || *end || errno || value < 0 || value > 0xFFFFFFFFll)
                throw UsageError(std::string("SOURCE_DATE_EPOCH is not a time in seconds: ") + epoch);
            normalize.on = true;
            normalize.time = value;
        }
        return Build(stub, out, packets, normalize, stamp);
    } catch (const UsageError& e) {
        fprintf(stderr, "mkinstaller: %s\n", e.what());
        fputs(kUsageLines, stderr);
        return 2;
    } catch (const Refusal& r) {
        fprintf(stderr, "mkinstaller: %s\n", r.what());
    } catch (const std::exception& e) {
        fprintf(stderr, "mkinstaller: %s\n", e.what());
    }
    return 1;
}
