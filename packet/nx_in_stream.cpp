#include "packet/nx_in_stream.h"

#include <cstdint>

Z7_COM7F_IMF(CNxInStream::Read(void* data, UInt32 size, UInt32* processedSize)) {
    if (processedSize) *processedSize = 0;
    if (m_nPosition >= m_nLength) return E_FAIL;
    UInt32 n = m_nLength - m_nPosition;
    if (size < n) n = size;
    if (!m_packet.ReadAt(m_nPosition, data, n)) return E_FAIL;
    m_nPosition += n;
    if (processedSize) *processedSize = n;
    return S_OK;
}

Z7_COM7F_IMF(CNxInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)) {
    Int64 base;
    switch (seekOrigin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = m_nPosition;
        break;
    case 2:
        base = m_nLength;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    // A position before the start is refused rather than wrapped, and one beyond 4 GiB stays past
    // the end instead of landing back inside the archive.
    if (offset < 0 && (offset == INT64_MIN || -offset > base)) return HRESULT_WIN32_ERROR_NEGATIVE_SEEK;
    UInt64 position = (offset > 0 && offset > INT64_MAX - base) ? UInt64(INT64_MAX) : UInt64(base + offset);
    if (newPosition) *newPosition = position;
    m_nPosition = position > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UInt32>(position);
    return S_OK;
}

// The 7z reader takes the archive's end from here, so the size is always given.
Z7_COM7F_IMF(CNxInStream::GetSize(UInt64* size)) {
    if (size) *size = m_nLength;
    return S_OK;
}
