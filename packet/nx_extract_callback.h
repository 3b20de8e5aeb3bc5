#pragma once
// The archive reader's extract callback: announces the total to the install's progress receiver and
// hands every item to the extraction object's sink through a CNxOutStream.
#include "Common/MyCom.h"
#include "7zip/Archive/IArchive.h"

#include "packet/extract.h"

class CNxExtractCallback : public IArchiveExtractCallback {
    Z7_COM_QI_BEGIN2(IArchiveExtractCallback)
    Z7_COM_QI_END_MT
    Z7_COM_ADDREF_RELEASE_MT

public:
    // The archive is not counted: the caller holds it, and the receiver (null: none), for the whole
    // extraction.
    CNxExtractCallback(I7zExtractCallBack* sink, IInArchive* archive, IInstallProgress* progress)
        : m_pSink(sink), m_pArchive(archive), m_pProgress(progress) {}

    Z7_IFACE_COM7_IMP(IProgress)
    Z7_IFACE_COM7_IMP(IArchiveExtractCallback)

    // Items the reader could not decode intact (data or CRC errors): the extraction has failed.
    UInt32 DamagedItems() const { return m_nDamagedItems; }

private:
    virtual ~CNxExtractCallback() = default;

    LONG _m_RefCount = 0;
    I7zExtractCallBack* m_pSink;
    IInArchive* m_pArchive;
    IInstallProgress* m_pProgress;
    volatile UInt32 m_nDamagedItems = 0;
};
