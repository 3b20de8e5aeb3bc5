#include "packet/nx_out_stream.h"

Z7_COM7F_IMF(CNxOutStream::Write(const void* data, UInt32 size, UInt32* processedSize)) {
    if (processedSize) *processedSize = 0;
    if (!m_pSink) {
        if (processedSize) *processedSize = size;
        return S_OK;
    }
    // The reader calls in from its decoding threads: nothing may escape into its code.
    try {
        return m_pSink->OnFileData(data, size, processedSize);
    } catch (...) {
        return E_FAIL;
    }
}
