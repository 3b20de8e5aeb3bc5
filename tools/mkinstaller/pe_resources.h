#pragma once
// Stamps a release into the stub's resources, on Linux: a version resource (what Explorer's Details
// tab shows) and, optionally, the program icon. The resource tree is read, changed and written as a
// new last section that the header's resource entry points to; the old section stays in place,
// unused, so that nothing else in the image moves.
#include <cstdint>
#include <string>
#include <vector>

namespace pe_resources {

struct VersionInfo {
    uint16_t number[4] = {0, 0, 0, 0}; // file and product version, binary
    std::string version;               // the same as text
    std::string product, company, description, copyright, originalName;
};

// Parses "1", "1.2", "1.2.3" or "1.2.3.4" (each part 0..65535); false otherwise.
bool ParseVersion(const std::string& text, VersionInfo& info);

// `image` holds the stub cut after its last section. Adds or replaces the version resource (when
// version is not null) and the first icon group's images by those of an .ico file (when ico is
// not empty). Returns an empty string, or what is wrong.
std::string Stamp(std::vector<unsigned char>& image, const VersionInfo* version,
                  const std::vector<unsigned char>& ico);

} // namespace pe_resources
