// Defines the archive interfaces' GUIDs once and registers the decoders we read packets with. We link
// 7-Zip's reader without its DLL entry points and without its per-codec registration files: those
// register every codec from static objects that nothing refers to, so the linker would either drop
// them or (with the whole archive forced in) pull every codec into every program. This file is
// referred to by anything that talks to 7-Zip's interfaces (the GUIDs), so its registrar comes along
// exactly where something extracts.
#include "Common/StdAfx.h"

#include "Common/MyWindows.h"
#include "Common/MyInitGuid.h"

#include "7zip/ICoder.h"
#include "7zip/IPassword.h"
#include "7zip/IProgress.h"
#include "7zip/IStream.h"
#include "7zip/Archive/IArchive.h"

#include "7zCrc.h"
#include "7zip/Common/RegisterCodec.h"
#include "7zip/Compress/Bcj2Coder.h"
#include "7zip/Compress/BcjCoder.h"
#include "7zip/Compress/CopyCoder.h"
#include "7zip/Compress/Lzma2Decoder.h"
#include "7zip/Compress/LzmaDecoder.h"

// The archive exports file only declares the handler class id; define it here, from the same
// constants, so that it exists once.
Z7_DEFINE_GUID(CLSID_CArchiveHandler, k_7zip_GUID_Data1, k_7zip_GUID_Data2, k_7zip_GUID_Data3_Common, 0x10,
               0x00, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00);

namespace {

// The methods our packets use (LZMA, and LZMA with BCJ2), plus what 7-Zip's own defaults write for
// the same files (LZMA2, the x86 BCJ filter) and stored items.
REGISTER_CODEC_CREATE(CreateLzmaDecoder, NCompress::NLzma::CDecoder())
REGISTER_CODEC_CREATE(CreateLzma2Decoder, NCompress::NLzma2::CDecoder())
REGISTER_CODEC_CREATE(CreateCopyCoder, NCompress::CCopyCoder())
REGISTER_CODEC_CREATE_2(CreateBcj2Decoder, NCompress::NBcj2::CDecoder(), ICompressCoder2)
REGISTER_FILTER_CREATE(CreateBcjDecoder, NCompress::NBcj::CCoder2(z7_BranchConvSt_X86_Dec))

const CCodecInfo kDecoders[] = {
    {CreateLzmaDecoder, nullptr, 0x30101, "LZMA", 1, false},
    {CreateLzma2Decoder, nullptr, 0x21, "LZMA2", 1, false},
    {CreateCopyCoder, nullptr, 0, "Copy", 1, false},
    {CreateBcj2Decoder, nullptr, 0x303011B, "BCJ2", 4, false},
    {CreateBcjDecoder, nullptr, 0x3030103, "BCJ", 1, true},
};

// Runs before main, on one thread, like the registration files it replaces.
struct Registrar {
    Registrar() {
        CrcGenerateTable();
        for (const CCodecInfo& codec : kDecoders)
            RegisterCodec(&codec);
    }
} g_registrar;

} // namespace
