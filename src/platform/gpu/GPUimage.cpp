// Image file readers. Each reader runs in three steps: read the header fields,
// validate every size, count and offset against the bytes given (so that the
// build step can index without further checks), then build the levels. BMP
// and TGA pixels go through one 32-bit B, G, R, A buffer; DDS levels are taken
// as stored.

#include "platform/gpu/GPUimage.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/gpu/GPUformat.h"

namespace
{

// Assembles the value byte by byte, least significant first, so p needs no alignment and the
// host's byte order does not matter. The caller must already know that two bytes are there.
uint16_t U16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
// Each byte is widened before its shift: a plain uint8_t promotes to int, and a top byte of 0x80
// or more shifted by 24 would not fit in one.
uint32_t U32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

// Stores the reason if the caller wants it and returns the error code, so that a failed check is a
// single return statement. The readers fill *pImage only after their last check, so it keeps its
// old contents on failure.
GPU_Result Fail(std::string* pError, const char* reason)
{
    if (pError)
        *pError = reason;
    return GPU_E_INVALIDDATA;
}

// Takes 64 bits so that a negative BMP width and a DDS width such as 0xFFFFFFFF both arrive with
// their true value and are rejected, instead of wrapping into the range.
bool SideOk(int64_t side) { return side >= 1 && side <= GPU_IMAGE_MAX_SIDE; }

// Builds a one-level image from B, G, R, A texels.
void FromBGRA(GPU_Image* pImage, GPU_ImageFileFormat file, uint32_t w, uint32_t h, std::vector<uint8_t>&& bgra, bool alpha)
{
    // The fourth byte of an X format carries no meaning in the file, so it is set to 255 and every
    // texel reads as opaque.
    if (!alpha)
        for (size_t i = 3; i < bgra.size(); i += 4)
            bgra[i] = 255;
    pImage->info = {w, h, 1, alpha ? GPU_FMT_A8R8G8B8 : GPU_FMT_X8R8G8B8, file};
    pImage->levels.clear();
    // Takes over the caller's buffer without copying; bgra must not be used by the caller
    // afterwards.
    pImage->levels.push_back(std::move(bgra));
}

// ---------------------------------------------------------------------------
// BMP: file header (14 bytes), an information header of 40 bytes or more,
// optional bit masks and palette, then rows bottom-up (top-down when the
// height is negative), each padded to 4 bytes.

struct BmpHeader
{
    uint32_t pixelOffset, infoSize, compression, coloursUsed;
    // Signed 32-bit values in the file, held in 64 bits so that the most negative height can be
    // negated without overflow.
    int64_t width, height;
    uint16_t planes, bits;
    // All zero unless compression is 3; the alpha entry also stays zero when the header is too
    // short to hold it.
    uint32_t mask[4]; // red, green, blue, alpha
    // Start of the 4-byte palette entries, directly after the information header and after the
    // masks that follow a 40-byte one.
    size_t paletteOffset;
};

// Reads the fields and checks only what is needed to read them; BmpValidate must pass before any
// of them is used to index the file.
GPU_Result BmpRead(const uint8_t* p, size_t size, BmpHeader* h, std::string* pError)
{
    // 54 is the 14-byte file header plus the smallest information header, so every fixed offset
    // read below is inside the data.
    if (size < 54 || p[0] != 'B' || p[1] != 'M')
        return Fail(pError, "BMP: file too short or no BM signature");
    h->pixelOffset = U32(p + 10);
    h->infoSize = U32(p + 14);
    if (h->infoSize < 40 || h->infoSize > 124 || 14 + (size_t)h->infoSize > size)
        return Fail(pError, "BMP: unsupported information header size");
    h->width = (int32_t)U32(p + 18);
    h->height = (int32_t)U32(p + 22);
    h->planes = U16(p + 26);
    h->bits = U16(p + 28);
    h->compression = U32(p + 30);
    h->coloursUsed = U32(p + 46);
    h->paletteOffset = 14 + (size_t)h->infoSize;
    memset(h->mask, 0, sizeof h->mask);
    if (h->compression == 3)
    {
        // Masks follow a 40-byte header, or sit inside a longer one.
        size_t at = 54, count = h->infoSize >= 56 ? 4 : 3;
        // Three masks of 4 bytes lie between a 40-byte header and the palette, so the palette
        // moves from 54 to 66.
        if (h->infoSize == 40)
            h->paletteOffset += 12;
        if (at + count * 4 > size)
            return Fail(pError, "BMP: bit masks past the end of the file");
        for (size_t i = 0; i < count; i++)
            h->mask[i] = U32(p + at + 4 * i);
    }
    return GPU_OK;
}

bool BmpMasksAre(const BmpHeader& h, uint32_t r, uint32_t g, uint32_t b)
{
    return h.mask[0] == r && h.mask[1] == g && h.mask[2] == b;
}

// Rounds the bits of a row up to whole 32-bit words. Three texels of 24 bits are 72 bits: (72 +
// 31) / 32 = 3 words, 12 bytes for 9 bytes of pixels. Needs a width that has passed SideOk, since
// a negative one would wrap in the cast.
size_t BmpStride(const BmpHeader& h) { return (((size_t)(uint64_t)h.width * h.bits + 31) / 32) * 4; }

// Establishes what BmpTexel relies on: a depth of 1, 4, 8, 16, 24 or 32, known masks, and a
// palette and pixel rows that lie inside the file.
GPU_Result BmpValidate(const BmpHeader& h, size_t size, std::string* pError)
{
    int64_t rows = h.height < 0 ? -h.height : h.height;
    if (!SideOk(h.width) || !SideOk(rows))
        return Fail(pError, "BMP: width or height out of range");
    if (h.planes != 1)
        return Fail(pError, "BMP: plane count is not 1");
    bool indexed = h.bits == 1 || h.bits == 4 || h.bits == 8;
    if (!indexed && h.bits != 16 && h.bits != 24 && h.bits != 32)
        return Fail(pError, "BMP: unsupported bit depth");
    if (h.compression == 3)
    {
        // The two 16-bit layouts accepted are 5-6-5 and 5-5-5. BmpTexel tells them apart by the
        // red mask alone, so a further layout here needs a change there too.
        bool ok16 = h.bits == 16 && (BmpMasksAre(h, 0xF800, 0x07E0, 0x001F) || BmpMasksAre(h, 0x7C00, 0x03E0, 0x001F));
        bool ok32 = h.bits == 32 && BmpMasksAre(h, 0x00FF0000, 0x0000FF00, 0x000000FF) &&
                    (h.mask[3] == 0 || h.mask[3] == 0xFF000000u);
        if (!ok16 && !ok32)
            return Fail(pError, "BMP: unsupported bit fields");
    }
    else if (h.compression != 0)
        return Fail(pError, "BMP: compressed bitmaps are not supported");
    // Also keeps entries * 4 small: at most 256 entries, 1024 bytes, pass this point.
    if (indexed && h.coloursUsed > (1u << h.bits))
        return Fail(pError, "BMP: more palette entries than the bit depth allows");
    // A count of zero means a full palette, so 4 bits give 16 entries. ReadBmp derives the count
    // in the same way, and the two must stay in step.
    uint32_t entries = indexed ? (h.coloursUsed ? h.coloursUsed : 1u << h.bits) : 0;
    if (h.paletteOffset + (size_t)entries * 4 > size)
        return Fail(pError, "BMP: palette past the end of the file");
    // The offset is tested first because size - pixelOffset would wrap otherwise. The product
    // cannot overflow: both sides are at most 8192, which limits it to 8192 * 4 * 8192 bytes.
    if (h.pixelOffset > size || BmpStride(h) * (size_t)rows > size - h.pixelOffset)
        return Fail(pError, "BMP: pixel rows past the end of the file");
    return GPU_OK;
}

// One texel of a row of the file as B, G, R, A.
void BmpTexel(const BmpHeader& h, const uint8_t* pal, uint32_t entries, const uint8_t* row, uint32_t x, uint8_t* o)
{
    if (h.bits <= 8)
    {
        // The leftmost texel sits in the highest bits. At 4 bits there are two per byte: x = 0
        // gives shift 4 and x = 1 gives shift 0.
        uint32_t perByte = 8 / h.bits, shift = (perByte - 1 - x % perByte) * h.bits;
        uint32_t index = (row[x / perByte] >> shift) & ((1u << h.bits) - 1);
        // A palette may be shorter than the depth allows, so an index can point beyond it; such
        // texels become black. Entries are B, G, R and a fourth byte, of which three are copied.
        if (index < entries)
            memcpy(o, pal + index * 4, 3);
        else
            o[0] = o[1] = o[2] = 0;
        o[3] = 255;
        return;
    }
    if (h.bits == 16)
    {
        // Plain 16-bit files (compression 0) have no masks and are read as 5-5-5.
        bool is565 = h.compression == 3 && h.mask[0] == 0xF800;
        GPU_ConvertToBGRA(is565 ? GPU_FMT_R5G6B5 : GPU_FMT_X1R5G5B5, row + 2 * x, 1, 1, o);
        return;
    }
    const uint8_t* s = row + x * (h.bits / 8);
    o[0] = s[0], o[1] = s[1], o[2] = s[2];
    // The fourth byte is passed on even when the file declares no alpha mask; FromBGRA then
    // replaces it with 255.
    o[3] = h.bits == 32 ? s[3] : 255;
}

GPU_Result ReadBmp(const uint8_t* p, size_t size, GPU_Image* pImage, std::string* pError)
{
    BmpHeader h;
    GPU_Result r = BmpRead(p, size, &h, pError);
    if (r == GPU_OK)
        r = BmpValidate(h, size, pError);
    if (r != GPU_OK)
        return r;
    uint32_t w = (uint32_t)h.width, rows = (uint32_t)(h.height < 0 ? -h.height : h.height);
    uint32_t entries = h.bits <= 8 ? (h.coloursUsed ? h.coloursUsed : 1u << h.bits) : 0;
    std::vector<uint8_t> bgra((size_t)w * rows * 4);
    for (uint32_t y = 0; y < rows; y++)
    {
        // The output has its top row first. A positive height means the file starts with the
        // bottom row, so with 4 rows output row 0 comes from file row 3.
        uint32_t fileRow = h.height < 0 ? y : rows - 1 - y;
        const uint8_t* row = p + h.pixelOffset + fileRow * BmpStride(h);
        for (uint32_t x = 0; x < w; x++)
            BmpTexel(h, p + h.paletteOffset, entries, row, x, &bgra[((size_t)y * w + x) * 4]);
    }
    // Only an explicit alpha mask makes the image A8R8G8B8. A plain 32-bit BMP becomes X8R8G8B8,
    // whatever its fourth bytes hold.
    bool alpha = h.bits == 32 && h.compression == 3 && h.mask[3] == 0xFF000000u;
    FromBGRA(pImage, GPU_IFF_BMP, w, rows, std::move(bgra), alpha);
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// TGA: an 18-byte header, an identification field, an optional colour map,
// then the pixels, raw (types 1, 2, 3) or run-length packed (9, 10, 11).
// Rows run bottom-up unless descriptor bit 5 is set; bit 4 mirrors them.

struct TgaHeader
{
    // Bit 3 of type marks run-length packing and the low three bits give the kind: 1
    // colour-mapped, 2 true colour, 3 grey. The low four bits of descriptor count the alpha bits.
    uint8_t idLength, mapType, type, mapEntryBits, bits, descriptor;
    // mapFirst is the pixel value that refers to the first stored map entry; entries below it are
    // not in the file.
    uint16_t mapFirst, mapLength, width, height;
    size_t mapOffset, pixelOffset;
};

// Whole bytes for a bit count; 15-bit colours take 2 bytes, as 16-bit ones do.
uint32_t TgaBytes(uint32_t bits) { return (bits + 7) / 8; }

GPU_Result TgaValidate(const TgaHeader& h, size_t size, std::string* pError)
{
    uint8_t base = h.type & 7;
    // Clearing bit 3 folds types 9, 10 and 11 onto 1, 2 and 3, so one range test covers raw and
    // packed files. Type 0, a file without an image, is refused.
    if ((h.type & ~8) < 1 || (h.type & ~8) > 3)
        return Fail(pError, "TGA: unsupported image type");
    if (!SideOk(h.width) || !SideOk(h.height))
        return Fail(pError, "TGA: width or height out of range");
    // A colour map is allowed on true colour and grey images too. It is not used for them, but its
    // bytes still have to be skipped to reach the pixels.
    if (h.mapType > 1 || (base == 1 && h.mapType != 1))
        return Fail(pError, "TGA: bad colour map type");
    if (h.mapType == 1 && h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32)
        return Fail(pError, "TGA: unsupported colour map entry size");
    bool bitsOk = base == 1 ? h.bits == 8
                : base == 3 ? h.bits == 8
                            : (h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32);
    if (!bitsOk)
        return Fail(pError, "TGA: unsupported bits per pixel");
    // Covers the identification field and the map together, since pixelOffset lies after both.
    // TgaUnpack relies on it when it computes size - at.
    if (h.pixelOffset > size)
        return Fail(pError, "TGA: colour map past the end of the file");
    return GPU_OK;
}

GPU_Result TgaRead(const uint8_t* p, size_t size, TgaHeader* h, std::string* pError)
{
    if (size < 18)
        return Fail(pError, "TGA: file shorter than its header");
    h->idLength = p[0], h->mapType = p[1], h->type = p[2];
    h->mapFirst = U16(p + 3), h->mapLength = U16(p + 5), h->mapEntryBits = p[7];
    h->width = U16(p + 12), h->height = U16(p + 14), h->bits = p[16], h->descriptor = p[17];
    h->mapOffset = 18 + (size_t)h->idLength;
    // Computed before the entry size has been validated. That does no harm, because these are sums
    // of small numbers and nothing is read through them until TgaValidate has accepted the header.
    size_t mapBytes = h->mapType == 1 ? (size_t)h->mapLength * TgaBytes(h->mapEntryBits) : 0;
    h->pixelOffset = h->mapOffset + mapBytes;
    return TgaValidate(*h, size, pError);
}

// A stored colour (15/16/24/32 bits) as B, G, R, A.
void TgaColour(const uint8_t* s, uint32_t bits, bool alpha16, uint8_t* o)
{
    if (bits <= 16)
    {
        // The 16-bit layout has its top bit as alpha only when the descriptor declares alpha bits;
        // otherwise the bit is ignored.
        GPU_ConvertToBGRA(alpha16 ? GPU_FMT_A1R5G5B5 : GPU_FMT_X1R5G5B5, s, 1, 1, o);
        return;
    }
    o[0] = s[0], o[1] = s[1], o[2] = s[2];
    o[3] = bits == 32 ? s[3] : 255;
}

// Expands the raw or run-length pixel stream into one stored value per texel.
GPU_Result TgaUnpack(const TgaHeader& h, const uint8_t* p, size_t size, std::vector<uint8_t>* pOut, std::string* pError)
{
    // bpp counts bytes here, not bits. The output keeps the file's row order and stored values;
    // ReadTga does the flipping and colour conversion.
    size_t bpp = TgaBytes(h.bits), total = (size_t)h.width * h.height * bpp, at = h.pixelOffset;
    if (!(h.type & 8))
    {
        if (total > size - at)
            return Fail(pError, "TGA: pixels past the end of the file");
        pOut->assign(p + at, p + at + total);
        return GPU_OK;
    }
    pOut->clear();
    pOut->reserve(total);
    while (pOut->size() < total)
    {
        // at never passes size, so this test guards the packet byte and keeps size - at from
        // wrapping below.
        if (at >= size)
            return Fail(pError, "TGA: run-length data ends early");
        uint8_t packet = p[at++];
        // The low seven bits hold the count less one, and the top bit marks a run. With 3-byte
        // texels, 0x82 is a run of three made from 3 bytes, while 0x02 is three separate texels
        // taking 9 bytes.
        size_t count = (size_t)(packet & 0x7F) + 1, bytes = (packet & 0x80) ? bpp : count * bpp;
        if (bytes > size - at)
            return Fail(pError, "TGA: run-length data ends early");
        // Packets may cross from one row to the next but not go beyond the last texel, so the loop
        // ends with exactly total bytes.
        if (pOut->size() + count * bpp > total)
            return Fail(pError, "TGA: run-length packet overruns the image");
        // A run appends its one texel count times; a raw packet appends all its bytes once.
        for (size_t i = 0; i < ((packet & 0x80) ? count : 1); i++)
            pOut->insert(pOut->end(), p + at, p + at + bytes);
        at += bytes;
    }
    return GPU_OK;
}

GPU_Result ReadTga(const uint8_t* p, size_t size, GPU_Image* pImage, std::string* pError)
{
    TgaHeader h{};
    std::vector<uint8_t> stored;
    GPU_Result r = TgaRead(p, size, &h, pError);
    if (r == GPU_OK)
        r = TgaUnpack(h, p, size, &stored, pError);
    if (r != GPU_OK)
        return r;
    uint32_t w = h.width, ht = h.height, base = h.type & 7, bpp = TgaBytes(h.bits);
    uint32_t mapBpp = TgaBytes(h.mapEntryBits);
    bool alpha16 = (h.descriptor & 15) != 0;
    std::vector<uint8_t> bgra((size_t)w * ht * 4);
    for (uint32_t y = 0; y < ht; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            // The output is top row first and left to right, so the texel's destination is flipped
            // and the source is walked in file order.
            uint32_t dy = (h.descriptor & 0x20) ? y : ht - 1 - y, dx = (h.descriptor & 0x10) ? w - 1 - x : x;
            const uint8_t* s = &stored[((size_t)y * w + x) * bpp];
            uint8_t* o = &bgra[((size_t)dy * w + dx) * 4];
            if (base == 3)
                o[0] = o[1] = o[2] = s[0], o[3] = 255;
            else if (base == 2)
                TgaColour(s, h.bits, alpha16, o);
            else if (s[0] >= h.mapFirst && s[0] - h.mapFirst < h.mapLength)
                TgaColour(p + h.mapOffset + (size_t)(s[0] - h.mapFirst) * mapBpp, h.mapEntryBits, alpha16, o);
            else
                o[0] = o[1] = o[2] = 0, o[3] = 255;
        }
    // For colour-mapped images the alpha comes from the map entries, not from the 8-bit indices.
    uint32_t colourBits = base == 1 ? h.mapEntryBits : h.bits;
    // A 15-bit colour has no alpha even if the descriptor claims some, so the bit that TgaColour
    // may have taken from it is overwritten in FromBGRA.
    bool alpha = colourBits == 32 || (colourBits == 16 && alpha16);
    FromBGRA(pImage, GPU_IFF_TGA, w, ht, std::move(bgra), alpha);
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// DDS: "DDS ", a 124-byte header with its pixel format at byte 76, then the
// levels packed one after another, largest first.

struct DdsHeader
{
    // mask holds red, green, blue, alpha in that order. mipCount is meaningful only when flags has
    // the 0x20000 bit.
    uint32_t flags, height, width, mipCount, pfFlags, fourCC, bitCount, mask[4], caps2;
};

GPU_Format DdsFormat(const DdsHeader& h)
{
    // Bit 0x4 says that the format is named by fourCC; the masks are then not looked at. The DXT
    // constants of GPU_Format are compared with the file's code directly.
    if (h.pfFlags & 0x4)
    {
        switch (h.fourCC)
        {
        case GPU_FMT_DXT1: return GPU_FMT_DXT1;
        case GPU_FMT_DXT3: return GPU_FMT_DXT3;
        case GPU_FMT_DXT5: return GPU_FMT_DXT5;
        default: return GPU_FMT_UNKNOWN;
        }
    }
    if (!(h.pfFlags & 0x40))
        return GPU_FMT_UNKNOWN;
    // Without the alpha flag the fourth mask is ignored, so leftover bits in it cannot turn an X
    // format into an unknown one.
    uint32_t a = (h.pfFlags & 0x1) ? h.mask[3] : 0;
    // Formats are matched by exact bit count and masks. A layout with red and blue exchanged, for
    // instance, matches nothing and is reported as unsupported.
    auto is = [&](uint32_t bits, uint32_t r, uint32_t g, uint32_t b) {
        return h.bitCount == bits && h.mask[0] == r && h.mask[1] == g && h.mask[2] == b;
    };
    if (is(32, 0xFF0000, 0xFF00, 0xFF))
        return a == 0xFF000000u ? GPU_FMT_A8R8G8B8 : a == 0 ? GPU_FMT_X8R8G8B8 : GPU_FMT_UNKNOWN;
    if (is(24, 0xFF0000, 0xFF00, 0xFF) && a == 0)
        return GPU_FMT_R8G8B8;
    if (is(16, 0xF800, 0x07E0, 0x001F) && a == 0)
        return GPU_FMT_R5G6B5;
    if (is(16, 0x7C00, 0x03E0, 0x001F))
        return a == 0x8000 ? GPU_FMT_A1R5G5B5 : a == 0 ? GPU_FMT_X1R5G5B5 : GPU_FMT_UNKNOWN;
    if (is(16, 0x0F00, 0x00F0, 0x000F) && a == 0xF000)
        return GPU_FMT_A4R4G4B4;
    return GPU_FMT_UNKNOWN;
}

GPU_Result DdsRead(const uint8_t* p, size_t size, DdsHeader* h, std::string* pError)
{
    if (size < 128 || memcmp(p, "DDS ", 4) != 0 || U32(p + 4) != 124 || U32(p + 76) != 32)
        return Fail(pError, "DDS: file too short, or bad signature or header sizes");
    h->flags = U32(p + 8), h->height = U32(p + 12), h->width = U32(p + 16), h->mipCount = U32(p + 28);
    h->pfFlags = U32(p + 80), h->fourCC = U32(p + 84), h->bitCount = U32(p + 88);
    for (int i = 0; i < 4; i++)
        h->mask[i] = U32(p + 92 + 4 * i);
    h->caps2 = U32(p + 112);
    if (!SideOk(h->width) || !SideOk(h->height))
        return Fail(pError, "DDS: width or height out of range");
    // Either bit is enough to refuse the file: 0x200 marks a cube map and 0x200000 a volume, whose
    // data would not follow the simple chain of levels read here.
    if (h->caps2 & 0x200200u)
        return Fail(pError, "DDS: cube and volume textures are not supported");
    return GPU_OK;
}

GPU_Result ReadDds(const uint8_t* p, size_t size, GPU_Image* pImage, std::string* pError)
{
    DdsHeader h{};
    GPU_Result r = DdsRead(p, size, &h, pError);
    if (r != GPU_OK)
        return r;
    GPU_Format stored = DdsFormat(h);
    if (stored == GPU_FMT_UNKNOWN)
        return Fail(pError, "DDS: unsupported pixel format");
    uint32_t levels = (h.flags & 0x20000) && h.mipCount ? h.mipCount : 1;
    // A count beyond the full chain is cut, not refused. A 16 x 4 texture has 5 levels (16, 8, 4,
    // 2, 1), so a file claiming 9 is read as 5. This also keeps the shifts by l below 32.
    if (levels > GPU_FullMipCount(h.width, h.height))
        levels = GPU_FullMipCount(h.width, h.height);
    // The first pass only adds up sizes, so a truncated file fails before *pImage is changed.
    // Because each level is tested before at advances, size - at cannot wrap.
    size_t at = 128;
    for (uint32_t l = 0; l < levels; l++)
    {
        // The shorter side reaches zero before the longer one reaches 1, so it is held at 1: level
        // 3 of 16 x 4 is 2 x 1.
        uint32_t w = h.width >> l ? h.width >> l : 1, ht = h.height >> l ? h.height >> l : 1;
        size_t bytes = GPU_LevelSize(stored, w, ht);
        if (bytes > size - at)
            return Fail(pError, "DDS: level data past the end of the file");
        at += bytes;
    }
    // 24-bit levels are measured in the file at their stored size but kept as 32-bit texels, so
    // stored and kept must not be exchanged below.
    GPU_Format kept = stored == GPU_FMT_R8G8B8 ? GPU_FMT_X8R8G8B8 : stored;
    pImage->info = {h.width, h.height, levels, kept, GPU_IFF_DDS};
    pImage->levels.assign(levels, {});
    at = 128;
    for (uint32_t l = 0; l < levels; l++)
    {
        uint32_t w = h.width >> l ? h.width >> l : 1, ht = h.height >> l ? h.height >> l : 1;
        size_t bytes = GPU_LevelSize(stored, w, ht);
        std::vector<uint8_t>& out = pImage->levels[l];
        if (stored == GPU_FMT_R8G8B8)
        {
            out.resize((size_t)w * ht * 4);
            GPU_ConvertToBGRA(stored, p + at, w, ht, out.data());
        }
        else
            out.assign(p + at, p + at + bytes);
        at += bytes;
    }
    return GPU_OK;
}

} // namespace

GPU_Result GPU_ReadImageFile(const void* pData, size_t size, GPU_Image* pImage, std::string* pError)
{
    const uint8_t* p = (const uint8_t*)pData;
    // Only a null pData or pImage is refused here; a size of zero falls through to the TGA reader,
    // which reports a short file.
    if (!p || !pImage)
        return Fail(pError, "no data");
    // Testing these signatures first takes no valid file away from TGA: its second byte is the
    // colour map type, and TgaValidate accepts only 0 or 1 there, not the letters D or M.
    if (size >= 4 && memcmp(p, "DDS ", 4) == 0)
        return ReadDds(p, size, pImage, pError);
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return ReadBmp(p, size, pImage, pError);
    // TGA has no signature: it is the last format tried.
    return ReadTga(p, size, pImage, pError);
}

uint32_t GPU_FullMipCount(uint32_t width, uint32_t height)
{
    uint32_t n = 1;
    // Counts the halvings of the longer side, rounding down as the levels do: 5 gives 5, 2, 1, so
    // three levels, and 8192 gives 14. A side of 0 or 1 gives one level.
    for (uint32_t side = width > height ? width : height; side > 1; side >>= 1)
        n++;
    return n;
}

// ---------------------------------------------------------------------------
// Box filter.

namespace
{

struct Field
{
    // Position of the lowest bit and width of one channel within the texel, once LoadTexel has
    // made it a little-endian number.
    uint8_t shift, bits;
};

// The channels of a texel word of an uncompressed format; count 0 when unknown.
int FormatFields(GPU_Format format, Field fields[4])
{
    // Channels are listed from the lowest bits up: blue, green, red, alpha. The filter treats them
    // all alike, so the unused bits of an X format are averaged as a fourth channel.
    static const Field c_8888[4] = {{0, 8}, {8, 8}, {16, 8}, {24, 8}};
    static const Field c_565[3] = {{0, 5}, {5, 6}, {11, 5}};
    static const Field c_1555[4] = {{0, 5}, {5, 5}, {10, 5}, {15, 1}};
    static const Field c_4444[4] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
    switch (format)
    {
    case GPU_FMT_A8R8G8B8:
    case GPU_FMT_X8R8G8B8: memcpy(fields, c_8888, sizeof c_8888); return 4;
    case GPU_FMT_R8G8B8: memcpy(fields, c_8888, 3 * sizeof(Field)); return 3;
    case GPU_FMT_R5G6B5: memcpy(fields, c_565, sizeof c_565); return 3;
    case GPU_FMT_X1R5G5B5:
    case GPU_FMT_A1R5G5B5: memcpy(fields, c_1555, sizeof c_1555); return 4;
    case GPU_FMT_A4R4G4B4: memcpy(fields, c_4444, sizeof c_4444); return 4;
    default: return 0;
    }
}

uint32_t LoadTexel(const uint8_t* p, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; i++)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

void BoxFilterFields(const Field* fields, int fieldCount, uint32_t bpp, const uint8_t* pSrc, uint32_t sw, uint32_t sh,
                     uint8_t* pDst)
{
    uint32_t dw = sw > 1 ? sw / 2 : 1, dh = sh > 1 ? sh / 2 : 1;
    // A side of 1 contributes one sample instead of two, so n is 4, 2 or 1 and no texel outside
    // the source is read. For a width of 5, dw is 2 and columns 0 to 3 are used.
    uint32_t nx = sw > 1 ? 2 : 1, ny = sh > 1 ? 2 : 1, n = nx * ny;
    for (uint32_t y = 0; y < dh; y++)
        for (uint32_t x = 0; x < dw; x++)
        {
            uint32_t sums[4] = {0, 0, 0, 0};
            for (uint32_t j = 0; j < ny; j++)
                for (uint32_t i = 0; i < nx; i++)
                {
                    uint32_t t = LoadTexel(pSrc + ((size_t)(y * ny + j) * sw + x * nx + i) * bpp, bpp);
                    for (int f = 0; f < fieldCount; f++)
                        sums[f] += (t >> fields[f].shift) & ((1u << fields[f].bits) - 1);
                }
            uint32_t out = 0;
            for (int f = 0; f < fieldCount; f++)
                out |= ((sums[f] + n / 2) / n) << fields[f].shift;
            for (uint32_t b = 0; b < bpp; b++)
                pDst[((size_t)y * dw + x) * bpp + b] = (uint8_t)(out >> (8 * b));
        }
}

} // namespace

bool GPU_BoxFilterLevel(GPU_Format format, const uint8_t* pSrc, uint32_t srcWidth, uint32_t srcHeight, uint8_t* pDst)
{
    Field fields[4];
    if (GPU_IsCompressed(format))
    {
        // The new size must be worked out as in BoxFilterFields, because half is filled there and
        // then encoded with these sides.
        uint32_t dw = srcWidth > 1 ? srcWidth / 2 : 1, dh = srcHeight > 1 ? srcHeight / 2 : 1;
        std::vector<uint8_t> top((size_t)srcWidth * srcHeight * 4), half((size_t)dw * dh * 4);
        GPU_DecodeDXT(format, pSrc, srcWidth, srcHeight, top.data());
        FormatFields(GPU_FMT_A8R8G8B8, fields);
        BoxFilterFields(fields, 4, 4, top.data(), srcWidth, srcHeight, half.data());
        // For DXT1 the averaged alpha decides transparency again. Two opaque texels of four give
        // (510 + 2) / 4 = 128, which stays opaque; one gives 64, which becomes transparent.
        GPU_EncodeDXT(format, half.data(), dw, dh, pDst);
        return true;
    }
    int count = FormatFields(format, fields);
    if (!count)
        return false;
    BoxFilterFields(fields, count, GPU_BytesPerPixel(format), pSrc, srcWidth, srcHeight, pDst);
    return true;
}

// ---------------------------------------------------------------------------
// DXT encoder: end points from the bounding box of the block's colours, each
// texel given the nearest of the palette the decoder derives from them.

namespace
{

uint16_t To565(const uint8_t* bgr)
{
    // Scales each 8-bit channel to 5 or 6 bits, rounded to the nearest step: 128 becomes (3968 +
    // 127) / 255 = 16. Input is B, G, R, and red goes to the top bits.
    return (uint16_t)(((bgr[2] * 31 + 127) / 255) << 11 | ((bgr[1] * 63 + 127) / 255) << 5 | ((bgr[0] * 31 + 127) / 255));
}

// Squared distance over B, G and R; alpha is left out because it is coded separately. The
// differences are signed ints, so their order does not matter.
uint32_t Distance(const uint8_t* a, const uint8_t* b)
{
    uint32_t d = 0;
    for (int k = 0; k < 3; k++)
        d += (uint32_t)((a[k] - b[k]) * (a[k] - b[k]));
    return d;
}

// Turns the bounding box's diagonal towards the colours' spread: a channel
// that falls while the widest channel rises has its ends exchanged.
void OrientBox(const uint8_t texels[16][4], uint8_t lo[3], uint8_t hi[3])
{
    int main = 0;
    for (int k = 1; k < 3; k++)
        if (hi[k] - lo[k] > hi[main] - lo[main])
            main = k;
    // Holds sums of 16 texels, not means. The texels are multiplied by 16 below to match, which
    // avoids a division and its rounding.
    int mean[3] = {0, 0, 0};
    for (int i = 0; i < 16; i++)
        for (int k = 0; k < 3; k++)
            mean[k] += texels[i][k];
    for (int k = 0; k < 3; k++)
    {
        int64_t covariance = 0;
        for (int i = 0; i < 16; i++)
            covariance += (int64_t)(16 * texels[i][main] - mean[main]) * (16 * texels[i][k] - mean[k]);
        // If red is the widest channel and blue falls from 255 to 0 as red rises, the ends become
        // (red 0, blue 255) and (red 255, blue 0). Without the exchange the palette would run from
        // black to magenta. The widest channel's own covariance is never negative, so it keeps its
        // ends.
        if (covariance < 0)
            std::swap(lo[k], hi[k]);
    }
}

// Writes the 8-byte colour part; transparent: DXT1's three-colour mode, where
// texels with alpha below 128 take index 3.
void EncodeColour(const uint8_t texels[16][4], bool dxt1, uint8_t* out)
{
    uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    bool transparent = false;
    for (int i = 0; i < 16; i++)
    {
        transparent |= dxt1 && texels[i][3] < 128;
        for (int k = 0; k < 3; k++)
            lo[k] = texels[i][k] < lo[k] ? texels[i][k] : lo[k], hi[k] = texels[i][k] > hi[k] ? texels[i][k] : hi[k];
    }
    OrientBox(texels, lo, hi);
    uint16_t c0 = To565(hi), c1 = To565(lo);
    // The order of the two end points selects the mode in DXT1: c0 > c1 gives four colours,
    // anything else three and transparent black. The swap must come before the palette is built,
    // as the indices refer to this order.
    if ((transparent && c0 > c1) || (!transparent && c0 < c1))
        std::swap(c0, c1);
    uint8_t block[8] = {(uint8_t)c0, (uint8_t)(c0 >> 8), (uint8_t)c1, (uint8_t)(c1 >> 8), 0, 0, 0, 0};
    memcpy(out, block, 8);
    uint8_t pal[16][4];
    uint8_t probe[8];
    // Decoding a block that uses every index once gives the palette exactly as GPU_DecodeDXT will
    // see it, so the encoder cannot drift from the decoder. The first row of the result holds
    // entries 0 to 3.
    memcpy(probe, block, 4);
    memcpy(probe + 4, "\xE4\xE4\xE4\xE4", 4); // indices 0, 1, 2, 3 in every row
    GPU_DecodeDXT(GPU_FMT_DXT1, probe, 4, 4, &pal[0][0]);
    // DXT3 and DXT5 colours have no transparent mode, but the probe is decoded as DXT1, where
    // equal end points select it. All four entries are the same colour then, so entries 2 and 3
    // are restored from the first.
    if (!dxt1 && c0 == c1)
        for (int k = 2; k < 4; k++)
            memcpy(pal[k], pal[0], 4);
    uint32_t bits = 0;
    for (int i = 0; i < 16; i++)
    {
        uint32_t best = 0, bestD = UINT32_MAX;
        for (uint32_t c = 0; c < 4; c++)
        {
            // An opaque DXT1 block of one colour also has c0 == c1 and so is in three-colour mode;
            // picking index 3 there would make a dark texel transparent.
            if (c == 3 && (transparent || (dxt1 && c0 <= c1)))
                continue; // index 3 is transparent black in three-colour mode
            uint32_t d = Distance(texels[i], pal[c]);
            if (d < bestD)
                best = c, bestD = d;
        }
        // Two bits per texel, the first texel in the lowest bits. Among equally near entries the
        // lowest index wins.
        bits |= (transparent && texels[i][3] < 128 ? 3u : best) << (2 * i);
    }
    for (int b = 0; b < 4; b++)
        out[4 + b] = (uint8_t)(bits >> (8 * b));
}

void EncodeAlpha5(const uint8_t texels[16][4], uint8_t* out)
{
    uint8_t lo = 255, hi = 0;
    for (int i = 0; i < 16; i++)
        lo = texels[i][3] < lo ? texels[i][3] : lo, hi = texels[i][3] > hi ? texels[i][3] : hi;
    // With the larger value first, the block uses eight levels: both ends and six between them.
    // For 255 and 0, entry 2 is 1530 / 7 = 218 and entry 7 is 255 / 7 = 36.
    uint8_t a[8] = {hi, lo};
    for (int i = 1; i < 7; i++)
        a[i + 1] = (uint8_t)(((7 - i) * hi + i * lo) / 7);
    uint64_t bits = 0;
    // When all alphas are equal the loop is skipped and every index stays 0, which selects hi, the
    // exact value.
    for (int i = 0; hi > lo && i < 16; i++)
    {
        uint32_t best = 0, bestD = 256;
        for (uint32_t c = 0; c < 8; c++)
        {
            uint32_t d = (uint32_t)abs(texels[i][3] - a[c]);
            if (d < bestD)
                best = c, bestD = d;
        }
        // Sixteen indices of 3 bits make 48 bits, so they need a 64-bit word and fill the 6 bytes
        // after the two end points.
        bits |= (uint64_t)best << (3 * i);
    }
    out[0] = hi, out[1] = lo;
    for (int b = 0; b < 6; b++)
        out[2 + b] = (uint8_t)(bits >> (8 * b));
}

} // namespace

void GPU_EncodeDXT(GPU_Format format, const uint8_t* pBGRA, uint32_t width, uint32_t height, uint8_t* pBlocks)
{
    uint32_t blockBytes = format == GPU_FMT_DXT1 ? 8 : 16;
    // Rounds up to whole blocks, so a level smaller than 4 x 4 still produces one.
    uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    for (uint32_t by = 0; by < bh; by++)
        for (uint32_t bx = 0; bx < bw; bx++)
        {
            uint8_t texels[16][4];
            for (uint32_t i = 0; i < 16; i++)
            {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // At width 5 the second block asks for columns 4 to 7 and gets column 4 each time.
                // Repeating real texels adds no foreign colour to the block's bounding box.
                x = x < width ? x : width - 1, y = y < height ? y : height - 1;
                memcpy(texels[i], pBGRA + ((size_t)y * width + x) * 4, 4);
            }
            uint8_t* out = pBlocks + ((size_t)by * bw + bx) * blockBytes;
            // DXT3 stores alpha as 4 bits per texel, rounded to the nearest step, two texels to a
            // byte with the left one in the low half.
            if (format == GPU_FMT_DXT3)
                for (int i = 0; i < 8; i++)
                    out[i] = (uint8_t)((texels[2 * i][3] * 15 + 127) / 255 | ((texels[2 * i + 1][3] * 15 + 127) / 255) << 4);
            else if (format == GPU_FMT_DXT5)
                EncodeAlpha5(texels, out);
            // In the 16-byte formats the alpha part fills the first 8 bytes and the colour part
            // the last 8; a DXT1 block is the colour part alone.
            EncodeColour(texels, format == GPU_FMT_DXT1, format == GPU_FMT_DXT1 ? out : out + 8);
        }
}
