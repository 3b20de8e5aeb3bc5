#include "packet/nx_extract_callback.h"

#include "Windows/PropVariant.h"

#include "packet/nx_out_stream.h"
#include "sysutil/install_log.h"

Z7_COM7F_IMF(CNxExtractCallback::SetTotal(UInt64 total)) {
    if (m_pProgress) m_pProgress->OnTotalBytes(total);
    return S_OK;
}

Z7_COM7F_IMF(CNxExtractCallback::SetCompleted(const UInt64* /*completeValue*/)) {
    return S_OK;
}

Z7_COM7F_IMF(CNxExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream,
                                           Int32 /*askExtractMode*/)) {
    if (!outStream) return E_POINTER;
    *outStream = nullptr;
    // Called from inside the reader: nothing may escape into its code.
    try {
        if (m_pSink) {
            NWindows::NCOM::CPropVariant path;
            if (m_pArchive) m_pArchive->GetProperty(index, kpidPath, &path);
            const wchar_t* name = path.vt == VT_BSTR && path.bstrVal ? path.bstrVal : L"";
            NWindows::NCOM::CPropVariant isDir;
            if (m_pArchive) m_pArchive->GetProperty(index, kpidIsDir, &isDir);
            if (isDir.vt == VT_BOOL && isDir.boolVal != VARIANT_FALSE) {
                // A folder item has no data; a null stream tells the reader to skip it.
                m_pSink->OnFolderItem(name);
                return S_OK;
            }
            // A nameless item still starts a new item, so its bytes never run on into the last file.
            m_pSink->OnFileBegin(name);
        }
        CMyComPtr<ISequentialOutStream> stream = new CNxOutStream(m_pSink);
        *outStream = stream.Detach();
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

Z7_COM7F_IMF(CNxExtractCallback::PrepareOperation(Int32 /*askExtractMode*/)) {
    return S_OK;
}

Z7_COM7F_IMF(CNxExtractCallback::SetOperationResult(Int32 opRes)) {
    const bool whole = opRes == NArchive::NExtract::NOperationResult::kOK;
    if (!whole) {
        m_nDamagedItems = m_nDamagedItems + 1;
        WriteLog("Extract item result:%d", opRes);
    }
    try {
        if (m_pSink) m_pSink->OnItemEnd(whole);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}
