// Texture file reads: trailer, kinds 1 to 10, format codes; palette files.

#include "gfx/TEXfile.h"
#include "gfx/TEXproc.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/core/Exception.h"
#include "base/memory/Allocator.h"
#include "gfx/TEXlist.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

// Logs the reason and hands back 0, the readers' failure value, so that a check can report and
// leave in one return statement.
int32_t Bad(uint32_t key, const char* what)
{
    ERR_LogPrintf("Bad content: key %08X: %s\n", key, what);
    ERR_DebugPrintf("Bad content: key %08X: %s\n", key, what);
    return 0;
}

/// Throws std::bad_alloc for a size the allocator's 32-bit requests cannot
/// carry: a cut-down request would be written past its end.
uint8_t* AllocBytes(uint64_t size)
{
    if (size > UINT32_MAX) throw std::bad_alloc();
    // A zero size still asks for one byte, so the caller gets a buffer of its own to free.
    return static_cast<uint8_t*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(uint32_t(size ? size : 1)));
}

// The read goes through this function's own copy of the pointer, so the caller's offsets stay put.
uint32_t U32At(const uint8_t* p)
{
    return LOA_ReadU32(&p, 0);
}

uint16_t U16At(const uint8_t* p)
{
    return LOA_ReadU16(&p, 0);
}

/// Little-endian words of BMP headers, never swapped.
uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void SetMasks(TEX_tdst_FileDesc* d, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    d->ul_AMask = a;
    d->ul_RMask = r;
    d->ul_GMask = g;
    d->ul_BMask = b;
}

void SetARGB8888(TEX_tdst_FileDesc* d)
{
    SetMasks(d, 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
}

/// Bytes of a pixel buffer of w x h at the larger of the two depths, so that
/// the later in-place conversions to the target depth have room.
uint64_t BufferBytes(const TEX_tdst_FileDesc* d, uint32_t w, uint32_t h, uint32_t bits)
{
    // An 8-bit image of 100 x 100 with a 32-bit target gets 40000 bytes instead of 10000.
    const uint32_t b = std::max<uint32_t>(bits, d->uc_TargetBits);
    return (uint64_t(w) * h * b + 7) / 8;
}

// The descriptor becomes the owner of the buffer and drops its old one. The readers call this
// after their last check on those pixels, so a refused file leaves the previous pixels in place.
void TakePixels(TEX_tdst_FileDesc* d, uint8_t* pixels, uint32_t bytes)
{
    MEM_Free(d->puc_Pixels);
    d->puc_Pixels = pixels;
    d->ul_PixelBytes = bytes;
}

// ------------------------------------------------------------------ kind 1

int32_t ReadTGA(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* p, uint32_t size)
{
    // The fields below sit at fixed offsets up to p[16], so nothing is read before the 18 header
    // bytes are known to exist.
    if (size < 18) return Bad(key, "TGA header cut short");
    const uint8_t type = p[2];
    const uint16_t cmapLength = U16At(p + 5);
    const uint8_t cmapBits = p[7];
    const uint16_t w = U16At(p + 12);
    const uint16_t h = U16At(p + 14);
    const uint8_t depth = p[16];
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return Bad(key, "TGA depth not 8, 16, 24 or 32");
    // Bits are rounded up to bytes: 256 entries of 24 bits take 768 bytes, which puts the pixels
    // at offset 786. The sum is 64-bit and checked before it is cut to 32.
    const uint64_t cmapBytes = (uint64_t(cmapLength) * cmapBits + 7) / 8;
    if (18 + cmapBytes > size) return Bad(key, "TGA colour map past the end");
    const uint32_t start = uint32_t(18 + cmapBytes);
    if (d->uw_Request & TEX_Cuw_ReqHeader)
    {
        d->uw_Width = d->uw_TargetWidth = w;
        d->uw_Height = d->uw_TargetHeight = h;
        d->uw_CMapLength = cmapLength;
        d->uc_CMapEntryBits = cmapBits;
        d->uc_Bits = d->uc_TargetBits = depth;
        // These two pointers aim into the caller's data and are not copies, so they last only as
        // long as that data does.
        d->puc_FileCMap = p + 18;
        d->puc_FilePixels = p + start;
        if (depth == 32) SetARGB8888(d);
        if (depth == 24) SetMasks(d, 0, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
        // 16-bit TGA pixels are 1555.
        if (depth == 16) SetMasks(d, 0x8000u, 0x7C00u, 0x03E0u, 0x001Fu);
        if (d->uw_TrailerFlags & TEX_Cuw_TrMipmapped) d->uw_ImageFlags |= 0x10;
    }
    // A header request ends here, so a zero-area file passes it and fails only once pixels are
    // wanted.
    if (!(d->uw_Request & TEX_Cuw_ReqPixels)) return 1;
    if (w == 0 || h == 0) return Bad(key, "TGA of zero area");
    // Set again because a pixels-only read skips the header branch above.
    d->uw_Width = w;
    d->uw_Height = h;
    d->uc_Bits = depth;
    const uint32_t pixelBytes = depth / 8u;
    const uint64_t need = uint64_t(w) * h * pixelBytes;
    const uint8_t* src = p + start;
    const uint8_t* end = p + size;
    // Types below 9 are stored plain, so the whole image must be present: 64 x 64 at 24 bits needs
    // 12288 bytes.
    if (type < 9 && need > uint64_t(end - src)) return Bad(key, "TGA pixels past the end");
    // A run packet of a count byte and one pixel gives at most 128 pixels:
    // an image its packets cannot fill is refused before its buffer is made.
    if (type >= 9 && need / pixelBytes > uint64_t(end - src) / (1 + pixelBytes) * 128)
        return Bad(key, "TGA run-length data cut short");
    const uint64_t bytes = BufferBytes(d, w, h, depth);
    uint8_t* out = AllocBytes(bytes);
    if (type < 9)
        std::memcpy(out, src, need);
    else
    {
        // Packets: a count byte (low 7 bits + 1 pixels), then one pixel
        // repeated (bit 7 set) or that many pixels; each pixel is depth / 8 bytes.
        uint64_t at = 0;
        while (at < need)
        {
            if (src >= end)
            {
                MEM_Free(out);
                return Bad(key, "TGA run-length data cut short");
            }
            // Head 0x83 gives 4 copies of one pixel; 0x03 gives 4 separate pixels.
            const uint8_t head = *src++;
            const uint32_t count = (head & 0x7Fu) + 1;
            const uint64_t room = (need - at) / pixelBytes;
            // A last packet may run past the image; with 5 pixels of room and a count of 128 only
            // 5 are written, so out is not overrun.
            const uint32_t n = uint32_t(std::min<uint64_t>(count, room));
            if (head & 0x80)
            {
                if (uint32_t(end - src) < pixelBytes)
                {
                    // Nothing else holds the buffer until TakePixels, so an early return from this
                    // loop has to free it.
                    MEM_Free(out);
                    return Bad(key, "TGA run-length data cut short");
                }
                for (uint32_t i = 0; i < n; ++i, at += pixelBytes) std::memcpy(out + at, src, pixelBytes);
                src += pixelBytes;
            }
            else
            {
                // The test uses the full count, not the clipped n, because src moves past the
                // whole packet.
                if (uint64_t(end - src) < uint64_t(count) * pixelBytes)
                {
                    MEM_Free(out);
                    return Bad(key, "TGA run-length data cut short");
                }
                std::memcpy(out + at, src, uint64_t(n) * pixelBytes);
                at += uint64_t(n) * pixelBytes;
                src += uint64_t(count) * pixelBytes;
            }
        }
    }
    TakePixels(d, out, uint32_t(bytes));
    return 1;
}

// ------------------------------------------------------------------ kind 2

int32_t ReadBMP(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* p, uint32_t size)
{
    // 54 bytes cover the headers read here; the check also keeps size - 54u from wrapping when the
    // pixels are measured.
    if (size < 54) return Bad(key, "BMP header cut short");
    const uint16_t w = uint16_t(LE32(p + 18));
    const uint16_t h = uint16_t(LE32(p + 22));
    const uint8_t depth = p[28];
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return Bad(key, "BMP depth not 8, 16, 24 or 32");
    if (d->uw_Request & TEX_Cuw_ReqHeader)
    {
        d->uw_Width = d->uw_TargetWidth = w;
        d->uw_Height = d->uw_TargetHeight = h;
        d->uc_Bits = d->uc_TargetBits = depth;
        d->puc_FilePixels = p + 54;
        if (depth == 32) SetARGB8888(d);
        if (depth == 24) SetMasks(d, 0, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
        if (depth == 16) SetMasks(d, 0x8000u, 0x7C00u, 0x03E0u, 0x001Fu);
        if (depth == 8) SetMasks(d, 0, 0, 0, 0);
        if (d->uw_TrailerFlags & TEX_Cuw_TrMipmapped) d->uw_ImageFlags |= 0x10;
    }
    if (!(d->uw_Request & TEX_Cuw_ReqPixels)) return 1;
    if (w == 0 || h == 0) return Bad(key, "BMP of zero area");
    d->uw_Width = w;
    d->uw_Height = h;
    d->uc_Bits = depth;
    const uint64_t need = uint64_t(w) * h * depth / 8;
    if (need > size - 54u) return Bad(key, "BMP pixels past the end");
    const uint64_t bytes = BufferBytes(d, w, h, depth);
    uint8_t* out = AllocBytes(bytes);
    std::memcpy(out, p + 54, need);
    TakePixels(d, out, uint32_t(bytes));
    return 1;
}

// ------------------------------------------------------------------ kinds 4 to 9

int32_t ReadParams(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* p, uint32_t size)
{
    // An empty payload is accepted and passed on with a false flag; 1 to 63 bytes are refused.
    if (size != 0 && size < 64) return Bad(key, "texture-parameter record cut short");
    // TEX_File_FreeDesc leaves this pointer alone, as it releases p_KindData only for kinds 5 and
    // 9.
    d->p_KindData = GFX_GetTextureParams(key, p, size != 0);
    return 1;
}

int32_t ReadProcedural(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* p, uint32_t size)
{
    d->uw_Request |= TEX_Cuw_ReqNoFilePixels;
    d->uc_Bits = d->uc_TargetBits = 32;
    SetARGB8888(d);
    // Defaults for an empty payload, which still yields a 128 x 128 texture of kind 0 with no
    // flags.
    uint16_t flags = 0, w = 128, h = 128, kind = 0;
    const uint8_t* data = p;
    uint32_t dataSize = 0;
    if (size != 0)
    {
        if (size < 12) return Bad(key, "procedural header cut short");
        flags = U16At(p + 4);
        w = U16At(p + 6);
        h = U16At(p + 8);
        kind = U16At(p + 10);
        data = p + 12;
        dataSize = size - 12;
    }
    // The state and the pixel buffer are width x height cells each: sizes the
    // renderer cannot take are refused before anything is allocated.
    if (w > TEX_C_ProcMaxSize || h > TEX_C_ProcMaxSize) return Bad(key, "procedural texture larger than 1024 x 1024");
    d->uw_Width = d->uw_TargetWidth = w;
    d->uw_Height = d->uw_TargetHeight = h;
    if (flags & 1) d->uw_TrailerFlags |= TEX_Cuw_TrDirect;
    // TEX_File_FreeDesc reads the kind back from here to destroy the state, so it must stay in
    // step with p_KindData.
    d->aul_Param[0] = kind;
    d->p_KindData = TEX_Proc_Create(kind, data, dataSize, w, h);
    d->aul_Param[1] = 0;
    d->aul_Param[2] = flags;
    return 1;
}

int32_t ReadRaw(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* p, uint32_t size)
{
    // Size and depth come from the trailer through TEX_File_SetFormat, so a header read has
    // nothing to do here. A pixels-only read does not run that step and relies on uc_Bits left by
    // an earlier header read into the same descriptor.
    if (!(d->uw_Request & TEX_Cuw_ReqPixels)) return 1;
    const uint16_t w = d->uw_FileWidth, h = d->uw_FileHeight;
    if (w == 0 || h == 0 || d->uc_Bits == 0) return Bad(key, "raw texture of zero size");
    const uint64_t need = (uint64_t(w) * h * d->uc_Bits + 7) / 8;
    if (need > size) return Bad(key, "raw pixels past the end");
    const uint64_t bytes = BufferBytes(d, w, h, d->uc_Bits);
    uint8_t* out = AllocBytes(bytes);
    std::memcpy(out, p, need);
    TakePixels(d, out, uint32_t(bytes));
    return 1;
}

int32_t ReadPaletteRef(uint32_t, TEX_tdst_FileDesc* d, const uint8_t* p, uint32_t size)
{
    // -1 means no key. A payload of 8 bytes fills the first two, 12 bytes fill all three, and
    // other sizes succeed with the three left at -1.
    d->l_RawKey = d->l_PaletteKey = d->l_AltKey = -1;
    if (size == 8 || size == 12)
    {
        d->l_RawKey = int32_t(U32At(p));
        d->l_PaletteKey = int32_t(U32At(p + 4));
        if (size == 12) d->l_AltKey = int32_t(U32At(p + 8));
    }
    d->aul_Param[0] = uint32_t(d->l_RawKey);
    d->aul_Param[1] = uint32_t(d->l_PaletteKey);
    d->aul_Param[2] = uint32_t(d->l_AltKey);
    return 1;
}

int32_t ReadAnimated(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* p, uint32_t size, bool inStream)
{
    d->uw_Request |= TEX_Cuw_ReqNoFilePixels;
    // Stream records are packed tighter: three frames take 7 + 18 = 25 bytes there and 8 + 24 = 32
    // in a file. The fields used sit at the same offsets in both.
    const uint32_t head = inStream ? 7 : 8;
    const uint32_t frameSize = inStream ? 6 : 8;
    if (size < head) return Bad(key, "animated texture header cut short");
    const uint16_t value = U16At(p + 4);
    const uint8_t count = p[6];
    if (uint64_t(count) * frameSize > size - head) return Bad(key, "animated texture frames past the end");
    TEX_tdst_AnimFrame* frames = nullptr;
    if (count)
    {
        frames = reinterpret_cast<TEX_tdst_AnimFrame*>(AllocBytes(count * sizeof(TEX_tdst_AnimFrame)));
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t* f = p + head + i * frameSize;
            frames[i].ul_Key = U32At(f);
            frames[i].w_Duration = int16_t(U16At(f + 4));
            // Frames name their textures by key only; -1 says no texture is attached yet.
            frames[i].w_Texture = -1;
        }
    }
    // The new list is complete before the old one goes, so a failed allocation leaves the old list
    // in place.
    MEM_Free(d->p_KindData);
    d->p_KindData = frames;
    d->aul_Param[0] = count;
    d->aul_Param[1] = 0;
    d->aul_Param[2] = value;
    return 1;
}

// ------------------------------------------------------------------ kind 10

constexpr uint32_t kBuiltInPalettes[12] = {0, 0, 0, 0x24001BFE, 0x24001BFF, 0, 0, 0, 0x24002029, 0x2400202B,
                                           0x24002028, 0x2400202A};

int32_t ReadNative(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* p, uint32_t size)
{
    if (size < 4) return Bad(key, "native texture header cut short");
    const uint32_t version = U32At(p);
    // Version 0 counts as success with nothing filled in beyond the trailer's values.
    if (version == 0) return 1;
    // Versions above 2 have four more header bytes, which are stepped over; the fields used lie in
    // the first 20.
    const uint32_t head = version > 2 ? 24 : 20;
    if (size < head) return Bad(key, "native texture header cut short");
    const uint32_t sub = U32At(p + 4);
    const uint32_t w = U32At(p + 8);
    const uint32_t h = U32At(p + 12);
    const uint32_t mips = U32At(p + 16);
    d->ul_SubFormat = sub;
    // An unknown sub-format also succeeds, with only ul_SubFormat recorded. From here sub is 0 to
    // 12, which keeps the palette table lookups below in range.
    if (sub > 12) return 1;
    if (w > 0xFFFF || h > 0xFFFF) return Bad(key, "native texture larger than 65535");
    const uint8_t* data = p + head;
    uint32_t left = size - head;
    uint32_t bits = 0;
    int32_t paletteKey = -1;
    switch (sub)
    {
    case 0: bits = 32; break;
    case 5: case 12: bits = 4; break;
    case 6: case 7: bits = 8; break;
    case 1: case 2:
        if (left < 4) return Bad(key, "native texture palette key cut short");
        // The key sits between header and pixels, so data and left both move past it to keep the
        // later length test right.
        paletteKey = int32_t(U32At(data));
        data += 4;
        left -= 4;
        bits = sub == 1 ? 8 : 4;
        break;
    case 8: case 9: case 11: bits = 4; paletteKey = int32_t(kBuiltInPalettes[sub]); break;
    default: bits = 8; paletteKey = int32_t(kBuiltInPalettes[sub]); break;  // 3, 4, 10
    }
    if (d->uw_Request & TEX_Cuw_ReqHeader)
    {
        d->uw_Width = d->uw_TargetWidth = uint16_t(w);
        d->uw_Height = d->uw_TargetHeight = uint16_t(h);
        d->puc_FilePixels = data;
        d->uc_CMapEntryBits = 0;
        d->ul_MipCount = mips;
        d->uc_Bits = d->uc_TargetBits = uint8_t(bits);
        SetMasks(d, 0, 0, 0, 0);
        if (sub == 0) SetARGB8888(d);
        if (sub == 5 || sub == 12) d->uc_Format = TEX_FMT_DXT1;
        if (sub == 6) d->uc_Format = TEX_FMT_DXT3;
        if (sub == 7) d->uc_Format = TEX_FMT_DXT5;
        // Sub-formats 1 and 2 are named because their key comes from the file and could itself be
        // -1.
        if (paletteKey != -1 || sub == 1 || sub == 2)
        {
            d->l_PaletteKey = paletteKey;
            d->uc_CMapEntryBits = 32;
        }
    }
    if (!(d->uw_Request & TEX_Cuw_ReqPixels)) return 1;
    uint64_t one = 0;
    switch (sub)
    {
    case 0: one = uint64_t(w) * h * 4 + TEX_File_MipChainSize(w, h, 4.0f, mips); break;
    // 4 x 4 blocks of 8 bytes: 64 x 64 gives 16 x 16 x 8 = 2048, and one mip level adds 32 x 32 x
    // 0.5 = 512.
    case 5: case 12: one = uint64_t(w / 4) * (h / 4) * 8 + TEX_File_MipChainSize(w, h, 0.5f, mips); break;
    case 6: case 7: one = uint64_t(w / 4) * (h / 4) * 16 + TEX_File_MipChainSize(w, h, 1.0f, mips); break;
    default: one = uint64_t(w) * h * bits / 8 + TEX_File_MipChainSize(w, h, float(bits) / 8.0f, mips); break;
    }
    if (one == 0) return Bad(key, "native texture of no data");
    // Sub-format 12 stores two images of equal size back to back, so 2560 bytes each need 5120;
    // the second goes to puc_Pixels2.
    const uint64_t total = sub == 12 ? one * 2 : one;
    if (total > left) return Bad(key, "native texture data past the end");
    uint8_t* out = AllocBytes(one);
    std::memcpy(out, data, one);
    // The bytes of sub-format 11 are complemented, mip levels included: 0x0F becomes 0xF0.
    if (sub == 11)
        for (uint64_t i = 0; i < one; ++i) out[i] = uint8_t(~out[i]);
    TakePixels(d, out, uint32_t(one));
    if (sub == 12)
    {
        MEM_Free(d->puc_Pixels2);
        d->puc_Pixels2 = AllocBytes(one);
        std::memcpy(d->puc_Pixels2, data + one, one);
        d->ul_Pixel2Bytes = uint32_t(one);
    }
    return 1;
}

// Only kind 9 is told about the stream, as its record layout alone differs there. Kinds without a
// case, such as 8, are logged and refused.
int32_t ReadKind(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* payload, uint32_t payloadSize, bool inStream)
{
    switch (d->uc_Kind)
    {
    case 1: return ReadTGA(key, d, payload, payloadSize);
    case 2: return ReadBMP(key, d, payload, payloadSize);
    case 3: ERR_DebugPrintf("Jpeg no longer supported (key %08X)\n", key); return 0;
    case 4: return ReadParams(key, d, payload, payloadSize);
    case 5: return ReadProcedural(key, d, payload, payloadSize);
    case 6: return ReadRaw(key, d, payload, payloadSize);
    case 7: return ReadPaletteRef(key, d, payload, payloadSize);
    case 9: return ReadAnimated(key, d, payload, payloadSize, inStream);
    case 10: return ReadNative(key, d, payload, payloadSize);
    default: return Bad(key, "texture kind not supported");
    }
}

}  // namespace

// Sums n levels below the top one, which callers add themselves. A side is no longer halved once
// it is 8 or less: 16 x 16 at 4 bytes with n = 3 counts 8 x 8 three times, 768 bytes.
uint32_t TEX_File_MipChainSize(uint32_t w, uint32_t h, float bytesPerPixel, uint32_t n)
{
    double total = 0;
    for (uint32_t i = 0; i < n && i < 32; ++i)
    {
        if (w > 8) w /= 2;
        if (h > 8) h /= 2;
        total = double(uint64_t(total + double(w) * h * bytesPerPixel));
    }
    // Saturating makes an oversized chain fail the caller's length check instead of wrapping to a
    // small size.
    return total > 4294967295.0 ? 0xFFFFFFFFu : uint32_t(total);
}

void TEX_File_SetFormat(TEX_tdst_FileDesc* d)
{
    d->uw_Width = d->uw_TargetWidth = d->uw_FileWidth;
    d->uw_Height = d->uw_TargetHeight = d->uw_FileHeight;
    switch (d->uc_Format)
    {
    case TEX_FMT_ARGB8888: d->uc_Bits = 32; SetARGB8888(d); break;
    case TEX_FMT_RGB888: d->uc_Bits = 24; SetMasks(d, 0, 0x00FF0000u, 0x0000FF00u, 0x000000FFu); break;
    case TEX_FMT_ARGB1555: d->uc_Bits = 16; SetMasks(d, 0x8000u, 0x7C00u, 0x03E0u, 0x001Fu); break;
    case TEX_FMT_ARGB4444: d->uc_Bits = 16; SetMasks(d, 0xF000u, 0x0F00u, 0x00F0u, 0x000Fu); break;
    case TEX_FMT_P8: d->uc_Bits = 8; break;
    case TEX_FMT_P4: d->uc_Bits = 4; break;
    // A DXT1 block packs 16 pixels into 8 bytes, which is 4 bits each; DXT3 and DXT5 use 16 bytes.
    case TEX_FMT_DXT1: d->uc_Bits = 4; break;
    case TEX_FMT_DXT3: case TEX_FMT_DXT5: d->uc_Bits = 8; break;
    default: break;
    }
    d->uc_TargetBits = d->uc_Bits;
}

void TEX_File_FreeDesc(TEX_tdst_FileDesc* d)
{
    if (d->uw_CMapLength != 0) MEM_Free(d->puc_CMap);
    MEM_Free(d->puc_Pixels);
    MEM_Free(d->puc_Pixels2);
    if (d->uc_Kind == 9)
    {
        MEM_Free(d->p_KindData);
        d->p_KindData = nullptr;
    }
    // A procedural state no record took (a header-only read, a failed load).
    if (d->uc_Kind == 5 && d->p_KindData)
    {
        TEX_Proc_DestroyState(uint16_t(d->aul_Param[0]), d->p_KindData);
        d->p_KindData = nullptr;
    }
    d->puc_CMap = d->puc_Pixels = d->puc_Pixels2 = nullptr;
    d->ul_PixelBytes = d->ul_Pixel2Bytes = 0;
}

int32_t TEX_File_ReadData(uint32_t key, TEX_tdst_FileDesc* d, const uint8_t* data, uint32_t size, bool inStream)
{
    // A header read starts from an empty descriptor with just the request bits carried over; a
    // pixels-only read keeps what the earlier header read found.
    if (d->uw_Request & TEX_Cuw_ReqHeader)
    {
        const uint16_t request = d->uw_Request;
        TEX_File_FreeDesc(d);
        *d = TEX_tdst_FileDesc{};
        d->uw_Request = request;
    }
    const uint32_t skip = inStream ? 4 : 0;
    if (!data || size < TEX_Cul_TrailerSize + skip) return Bad(key, "texture file shorter than its trailer");
    // A file ends with its trailer; a stream record has the 4-byte key first, then the trailer,
    // then the payload.
    const uint8_t* trailer = inStream ? data + 4 : data + size - TEX_Cul_TrailerSize;
    const uint8_t* payload = inStream ? data + 4 + TEX_Cul_TrailerSize : data;
    const uint32_t payloadSize = size - TEX_Cul_TrailerSize - skip;

    // The reads step c forward one after the other, so their order is the trailer's layout.
    const uint8_t* c = trailer;
    d->ul_TrailerWord0 = LOA_ReadU32(&c, 0);
    d->uw_TrailerFlags = LOA_ReadU16(&c, 0);
    d->uc_Kind = LOA_ReadU8(&c, 0);
    d->uc_Format = LOA_ReadU8(&c, 0);
    d->uw_FileWidth = LOA_ReadU16(&c, 0);
    d->uw_FileHeight = LOA_ReadU16(&c, 0);
    d->ul_TrailerWord12 = LOA_ReadU32(&c, 0);
    for (uint32_t& param : d->aul_Param) param = LOA_ReadU32(&c, 0);
    d->ul_Marker = LOA_ReadU32(&c, 0);

    const bool marked = d->aul_Param[1] == TEX_Cul_Marker1 && d->aul_Param[2] == TEX_Cul_Marker2 &&
                        d->ul_Marker == TEX_Cul_Marker3;
    d->b_OldStyle = !marked;
    if (!marked)
    {
        // Old trailers pack kind and flags into the first word: 0x20000006 is kind 2 with flags 6.
        // Header-only is dropped since size and depth must then come from the payload.
        d->uc_Kind = uint8_t(d->ul_TrailerWord0 >> 28);
        d->uw_TrailerFlags = uint16_t(d->ul_TrailerWord0 & 0xFFFF);
        d->uc_Format = 0;
        d->uw_Request &= ~TEX_Cuw_ReqHeaderOnly;
    }
    if ((d->uw_TrailerFlags & 7) == 4 && !(d->uw_TrailerFlags & (TEX_Cuw_TrDirect | TEX_Cuw_TrFont)))
        d->uw_TrailerFlags = 6;
    const uint8_t kind = d->uc_Kind;
    // These kinds hold header data in the payload, such as keys, frames or parameters, so their
    // reader has to run.
    if (kind == 4 || kind == 5 || kind == 7 || kind == 9 || kind == 10) d->uw_Request &= ~TEX_Cuw_ReqHeaderOnly;
    if (d->uw_Request & TEX_Cuw_ReqHeader) TEX_File_SetFormat(d);
    if (d->uw_Request & TEX_Cuw_ReqHeaderOnly) return 1;

    int32_t ok = 0;
    // Running out of memory in a reader becomes the same logged 0 result as bad content.
    try
    {
        ok = ReadKind(key, d, payload, payloadSize, inStream);
    }
    catch (const std::bad_alloc&)
    {
        return Bad(key, "not enough memory for the texture");
    }
    catch (const ixo::MemoryException&)
    {
        return Bad(key, "not enough memory for the texture");
    }
    if (!ok) return 0;
    if ((d->uw_Request & TEX_Cuw_ReqPixels) && (d->uw_TrailerFlags & TEX_Cuw_TrFont)) TEX_Font_LoadForTexture(key, d);
    if (!marked)
    {
        // With no format code in the trailer, it follows from the final depth, and the file size
        // from the payload's own header.
        d->uc_Format = d->uc_Bits == 32 ? TEX_FMT_ARGB8888 : TEX_FMT_RGB888;
        d->uw_FileWidth = d->uw_Width;
        d->uw_FileHeight = d->uw_Height;
    }
    return 1;
}

int32_t TEX_File_Read(uint32_t key, TEX_tdst_FileDesc* d)
{
    const bool stream = BIG_IsSpeedModeActive();
    if (!stream && LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key) == LOA_C_NotFound)
    {
        // A missing key still empties the descriptor on a header read, so results of an earlier
        // texture are not taken for this one.
        if (d->uw_Request & TEX_Cuw_ReqHeader)
        {
            const uint16_t request = d->uw_Request;
            TEX_File_FreeDesc(d);
            *d = TEX_tdst_FileDesc{};
            d->uw_Request = request;
        }
        return 0;
    }
    const uint32_t pos = stream ? 0 : BIG_FindPositionOfKey(key);
    // The fetch settings are shared state, set just for the read and put back before the data is
    // parsed.
    LOA_SetFetchKey(key);
    LOA_SetFetchAnyFile(1);
    uint32_t length = 0;
    const uint8_t* data = nullptr;
    for (;;)
    {
        data = BIG_ReadFileToTemp(pos, &length, 1);
        if (!stream || !data) break;
        // Stream records are taken until one starts with the key.
        if (length >= 4 && U32At(data) == key) break;
    }
    LOA_SetFetchKey(BIG_C_InvalidKey);
    LOA_SetFetchAnyFile(0);
    return TEX_File_ReadData(key, d, data, data ? length : 0, stream);
}

// Without headerOnly the kind readers still parse the payload header but stop before the pixels.
int32_t TEX_File_ReadHeader(uint32_t key, TEX_tdst_FileDesc* d, int32_t headerOnly)
{
    d->uw_Request |= TEX_Cuw_ReqHeader;
    if (headerOnly)
        d->uw_Request |= TEX_Cuw_ReqHeaderOnly;
    else
        d->uw_Request &= ~(TEX_Cuw_ReqPixels | TEX_Cuw_ReqHeaderOnly);
    return TEX_File_Read(key, d);
}

int32_t TEX_File_ReadPixels(uint32_t key, TEX_tdst_FileDesc* d)
{
    d->uw_Request |= TEX_Cuw_ReqPixels;
    // Clearing the header bit keeps TEX_File_ReadData from resetting the descriptor, so ReadRaw
    // finds its depth there.
    d->uw_Request &= ~(TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly);
    return TEX_File_Read(key, d);
}

// ------------------------------------------------------------------ palettes

bool TEX_Palette_LoadData(TEX_tdst_Palette* pal, const uint8_t* data, uint32_t size, int32_t redFirst)
{
    uint8_t flags = 0;
    uint32_t colours = 0, bytes = 0;
    // The size alone picks the layout, null data counting as 0. Files of 256 and 2176 bytes use
    // only their first 64 and 1024.
    switch (data ? size : 0)
    {
    case 48: flags = 0x01; colours = 16; bytes = 48; break;
    case 64: case 256: flags = 0x03; colours = 16; bytes = 64; break;
    case 768: flags = 0x00; colours = 256; bytes = 768; break;
    case 1024: case 2176: flags = 0x02; colours = 256; bytes = 1024; break;
    default:
        // A bad size only sets a flag and keeps the old colours.
        pal->uc_Flags |= TEX_Cuc_PalBadSize;
        return false;
    }
    // Colours the palette does not own are replaced without being freed.
    if (pal->pul_Colors && (pal->uc_Flags & TEX_Cuc_PalOwned)) MEM_Free(pal->pul_Colors);
    pal->uc_Flags = uint8_t(flags | TEX_Cuc_PalLoaded | TEX_Cuc_PalOwned);
    auto* out = reinterpret_cast<uint32_t*>(AllocBytes(colours * 4));
    pal->pul_Colors = out;
    const bool alpha = flags & TEX_Cuc_PalAlpha;
    for (uint32_t i = 0; i < colours; ++i)
    {
        const uint8_t* c = data + i * (alpha ? 4 : 3);
        // Entries end as 0xAARRGGBB. Bytes 10 20 30 FF copied on a little-endian machine give
        // 0xFF302010, with redFirst 0xFF102030; three-byte entries get alpha 0xFF.
        if (alpha && !redFirst)
            std::memcpy(&out[i], c, 4);
        else if (alpha)
            out[i] = uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        else if (redFirst)
            out[i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        else
            out[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
    (void)bytes;
    return true;
}

bool TEX_Palette_Load(TEX_tdst_Palette* pal, int32_t redFirst)
{
    const bool stream = BIG_IsSpeedModeActive();
    if (!stream && LOA_KeyTable_Search(&BIG_gst.st_KeyTable, pal->ul_Key) == LOA_C_NotFound)
    {
        // A missing key sets the same flag as a bad size.
        pal->uc_Flags |= TEX_Cuc_PalBadSize;
        return false;
    }
    LOA_SetFetchKey(pal->ul_Key);
    uint32_t length = 0;
    const uint8_t* data = BIG_ReadFileToTemp(stream ? 0 : BIG_FindPositionOfKey(pal->ul_Key), &length, 1);
    LOA_SetFetchKey(BIG_C_InvalidKey);
    return TEX_Palette_LoadData(pal, data, data ? length : 0, redFirst);
}
