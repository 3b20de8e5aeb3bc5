// Defines the archive interfaces' GUIDs once and registers the decoders we read packets with. We link
// 7-Zip's reader without its DLL entry points and without its per-codec registration files: those
// register every codec from static objects that nothing refers to, so the linker would either drop
// them or (with the whole archive forced in) pull every codec into every program. This file is
// referred to by anything that talks to 7-Zip's interfaces (the GUIDs), so its registrar comes along
// exactly where something extracts.
//
// kDecoders below is the one list of what an installer can read: the installer registers it, and
// the packer (built from this same file for Linux) test-decodes every packet with exactly this set
// and names it when it refuses one.
#include "Common/StdAfx.h"

#include "Common/MyWindows.h"
#include "Common/MyInitGuid.h"

#include "7zip/ICoder.h"
#include "7zip/IPassword.h"
#include "7zip/IProgress.h"
#include "7zip/IStream.h"
#include "7zip/Archive/IArchive.h"

#include "7zCrc.h"
#include "Delta.h"
#include "7zip/Common/RegisterCodec.h"
#include "7zip/Compress/BZip2Decoder.h"
#include "7zip/Compress/Bcj2Coder.h"
#include "7zip/Compress/BcjCoder.h"
#include "7zip/Compress/BranchMisc.h"
#include "7zip/Compress/CopyCoder.h"
#include "7zip/Compress/DeflateDecoder.h"
#include "7zip/Compress/Lzma2Decoder.h"
#include "7zip/Compress/LzmaDecoder.h"
#include "7zip/Compress/PpmdDecoder.h"

// The archive exports file only declares the handler class id; define it here, from the same
// constants, so that it exists once.
Z7_DEFINE_GUID(CLSID_CArchiveHandler, k_7zip_GUID_Data1, k_7zip_GUID_Data2, k_7zip_GUID_Data3_Common, 0x10,
               0x00, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00);

namespace {

// 7-Zip keeps its Delta decoder inside the file that also registers it (and its encoder); this is
// the same few lines over its C routine, so that only what we list here is registered.
class CDeltaDecoder final : public ICompressFilter,
                            public ICompressSetDecoderProperties2,
                            public CMyUnknownImp {
    Z7_IFACES_IMP_UNK_2(ICompressFilter, ICompressSetDecoderProperties2)
    unsigned m_delta = 1;
    Byte m_state[DELTA_STATE_SIZE];
};

Z7_COM7F_IMF(CDeltaDecoder::Init()) {
    Delta_Init(m_state);
    return S_OK;
}

Z7_COM7F_IMF2(UInt32, CDeltaDecoder::Filter(Byte* data, UInt32 size)) {
    Delta_Decode(m_state, m_delta, data, size);
    return size;
}

Z7_COM7F_IMF(CDeltaDecoder::SetDecoderProperties2(const Byte* props, UInt32 size)) {
    if (size != 1) return E_INVALIDARG;
    m_delta = unsigned(props[0]) + 1;
    return S_OK;
}

// Input buffers of 64 KiB instead of 7-Zip's 1 MiB (LZMA) and 256 KiB per stream (BCJ2): each is
// resident for the whole block. The install benchmark: 1.6 MiB less at the peak, no slower.
const UInt32 kDecoderInBufSize = 1 << 16;

void* CreateLzmaDecoder() {
    NCompress::NLzma::CDecoder* decoder = new NCompress::NLzma::CDecoder();
    static_cast<ICompressSetBufSize*>(decoder)->SetInBufSize(0, kDecoderInBufSize);
    return static_cast<ICompressCoder*>(decoder);
}

void* CreateBcj2Decoder() {
    NCompress::NBcj2::CDecoder* decoder = new NCompress::NBcj2::CDecoder();
    for (UInt32 stream = 0; stream < BCJ2_NUM_STREAMS; ++stream)
        static_cast<ICompressSetBufSize*>(decoder)->SetInBufSize(stream, kDecoderInBufSize);
    return static_cast<ICompressCoder2*>(decoder);
}

// The methods our own packets use (LZMA, and LZMA with BCJ2), what 7-Zip's defaults write (LZMA2,
// the x86 BCJ filter) and what other producers write (libarchive: Deflate, BZip2, PPMd; py7zr:
// Deflate, BZip2), with the other branch filters and Delta that 7-Zip offers for executables and
// tables. Copy reads stored items.
REGISTER_CODEC_CREATE(CreateLzma2Decoder, NCompress::NLzma2::CDecoder())
REGISTER_CODEC_CREATE(CreateCopyCoder, NCompress::CCopyCoder())
REGISTER_CODEC_CREATE(CreateBZip2Decoder, NCompress::NBZip2::CDecoder())
REGISTER_CODEC_CREATE(CreateDeflateDecoder, NCompress::NDeflate::NDecoder::CCOMCoder())
REGISTER_CODEC_CREATE(CreateDeflate64Decoder, NCompress::NDeflate::NDecoder::CCOMCoder64())
REGISTER_CODEC_CREATE(CreatePpmdDecoder, NCompress::NPpmd::CDecoder())
REGISTER_FILTER_CREATE(CreateBcjDecoder, NCompress::NBcj::CCoder2(z7_BranchConvSt_X86_Dec))
REGISTER_FILTER_CREATE(CreatePpcDecoder, NCompress::NBranch::CCoder(Z7_BRANCH_CONV_DEC_2(BranchConv_PPC)))
REGISTER_FILTER_CREATE(CreateIa64Decoder, NCompress::NBranch::CCoder(Z7_BRANCH_CONV_DEC_2(BranchConv_IA64)))
REGISTER_FILTER_CREATE(CreateArmDecoder, NCompress::NBranch::CCoder(Z7_BRANCH_CONV_DEC_2(BranchConv_ARM)))
REGISTER_FILTER_CREATE(CreateArmtDecoder, NCompress::NBranch::CCoder(Z7_BRANCH_CONV_DEC_2(BranchConv_ARMT)))
REGISTER_FILTER_CREATE(CreateSparcDecoder, NCompress::NBranch::CCoder(Z7_BRANCH_CONV_DEC_2(BranchConv_SPARC)))
REGISTER_FILTER_CREATE(CreateArm64Decoder, NCompress::NBranch::CDecoder(Z7_BRANCH_CONV_DEC(ARM64), 3))
REGISTER_FILTER_CREATE(CreateDeltaDecoder, CDeltaDecoder())

// Ids and names as 7-Zip's own registration files give them.
const CCodecInfo kDecoders[] = {
    {CreateLzmaDecoder, nullptr, 0x30101, "LZMA", 1, false},
    {CreateLzma2Decoder, nullptr, 0x21, "LZMA2", 1, false},
    {CreateCopyCoder, nullptr, 0, "Copy", 1, false},
    {CreateBZip2Decoder, nullptr, 0x40202, "BZip2", 1, false},
    {CreateDeflateDecoder, nullptr, 0x40108, "Deflate", 1, false},
    {CreateDeflate64Decoder, nullptr, 0x40109, "Deflate64", 1, false},
    {CreatePpmdDecoder, nullptr, 0x30401, "PPMD", 1, false},
    {CreateBcj2Decoder, nullptr, 0x303011B, "BCJ2", 4, false},
    {CreateBcjDecoder, nullptr, 0x3030103, "BCJ", 1, true},
    {CreatePpcDecoder, nullptr, 0x3030205, "PPC", 1, true},
    {CreateIa64Decoder, nullptr, 0x3030401, "IA64", 1, true},
    {CreateArmDecoder, nullptr, 0x3030501, "ARM", 1, true},
    {CreateArmtDecoder, nullptr, 0x3030701, "ARMT", 1, true},
    {CreateSparcDecoder, nullptr, 0x3030805, "SPARC", 1, true},
    {CreateArm64Decoder, nullptr, 0xa, "ARM64", 1, true},
    {CreateDeltaDecoder, nullptr, 3, "Delta", 1, true},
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
