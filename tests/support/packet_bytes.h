#pragma once
// A packet reader's whole content, for tests that compare what was handed out.
#include <string>

#include "packet/packet_reader.h"

namespace testsupport {

// Empty when the reader cannot read it all.
inline std::string PacketBytes(IPacketReader& packet) {
    std::string bytes(packet.Size(), '\0');
    if (!bytes.empty() && !packet.ReadAt(0, &bytes[0], packet.Size())) bytes.clear();
    return bytes;
}

} // namespace testsupport
