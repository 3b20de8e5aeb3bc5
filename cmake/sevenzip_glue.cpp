// Defines the archive interfaces' GUIDs once: we link 7-Zip's reader without its DLL entry points,
// which would otherwise be the translation unit that does it.
#include "Common/StdAfx.h"

#include "Common/MyWindows.h"
#include "Common/MyInitGuid.h"

#include "7zip/ICoder.h"
#include "7zip/IPassword.h"
#include "7zip/IProgress.h"
#include "7zip/IStream.h"
#include "7zip/Archive/IArchive.h"

// The archive exports file only declares the handler class id; define it here, from the same
// constants, so that it exists once.
Z7_DEFINE_GUID(CLSID_CArchiveHandler, k_7zip_GUID_Data1, k_7zip_GUID_Data2, k_7zip_GUID_Data3_Common, 0x10, 0x00,
               0x00, 0x01, 0x10, 0x00, 0x00, 0x00);
