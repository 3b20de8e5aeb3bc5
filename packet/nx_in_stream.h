#pragma once
// The archive reader's input: a packet lying in memory (the mapped installer file), read in place.
#include "Common/MyCom.h"
#include "7zip/IStream.h"

class CNxInStream : public IInStream, public IStreamGetSize {
    Z7_COM_QI_BEGIN2(IInStream)
    Z7_COM_QI_ENTRY(IStreamGetSize)
    Z7_COM_QI_END_MT
    Z7_COM_ADDREF_RELEASE_MT

public:
    CNxInStream(const Byte* data, UInt32 length) : m_pData(data), m_nLength(length) {}

    Z7_IFACE_COM7_IMP(ISequentialInStream)
    Z7_IFACE_COM7_IMP(IInStream)
    Z7_IFACE_COM7_IMP(IStreamGetSize)

private:
    virtual ~CNxInStream() = default;

    LONG _m_RefCount = 0;
    const Byte* m_pData;
    UInt32 m_nPosition = 0;
    UInt32 m_nLength;
};
