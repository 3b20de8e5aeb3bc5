#pragma once
// The archive reader's output for one item: every write goes to the extraction object's sink.
#include "Common/MyCom.h"
#include "7zip/IStream.h"

#include "packet/extract.h"

class CNxOutStream : public ISequentialOutStream {
    Z7_COM_QI_BEGIN
    Z7_COM_QI_ENTRY_UNKNOWN_0
    Z7_COM_QI_END_MT
    Z7_COM_ADDREF_RELEASE_MT

public:
    explicit CNxOutStream(I7zExtractCallBack* sink) : m_pSink(sink) {}

    Z7_IFACE_COM7_IMP(ISequentialOutStream)

private:
    virtual ~CNxOutStream() = default;

    LONG _m_RefCount = 0;
    I7zExtractCallBack* m_pSink;
};
