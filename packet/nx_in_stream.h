#pragma once
// The archive reader's input: a packet, read through its packet reader as the reader asks.
#include "Common/MyCom.h"
#include "7zip/IStream.h"
#include "packet/packet_reader.h"

class CNxInStream : public IInStream, public IStreamGetSize {
    Z7_COM_QI_BEGIN2(IInStream)
    Z7_COM_QI_ENTRY(IStreamGetSize)
    Z7_COM_QI_END_MT
    Z7_COM_ADDREF_RELEASE_MT

public:
    // The packet reader must outlive the stream.
    explicit CNxInStream(IPacketReader& packet) : m_packet(packet), m_nLength(packet.Size()) {}

    Z7_IFACE_COM7_IMP(ISequentialInStream)
    Z7_IFACE_COM7_IMP(IInStream)
    Z7_IFACE_COM7_IMP(IStreamGetSize)

private:
    virtual ~CNxInStream() = default;

    LONG _m_RefCount = 0;
    IPacketReader& m_packet;
    UInt32 m_nPosition = 0;
    UInt32 m_nLength;
};
