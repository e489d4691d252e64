// Format sizes and CPU conversions. Compressed textures are decoded here and
// uploaded as 32-bit texels, so every GL implementation shows them alike.

#include "platform/gpu/GPUformat.h"

#include <cstring>

// Computes the byte layout of texture levels and turns their pixels into B, G, R, A bytes. The
// size functions build on each other: a level is its row pitch times its row count, and both count
// in 4x4 blocks when the format is compressed. Conversion starts in GPU_ConvertToBGRA, which hands
// compressed input to GPU_DecodeDXT block by block and handles the rest pixel by pixel. Nothing is
// kept between calls, and the caller provides an output of width * height * 4 bytes.
bool GPU_IsCompressed(GPU_Format format)
{
    return format == GPU_FMT_DXT1 || format == GPU_FMT_DXT3 || format == GPU_FMT_DXT5;
}

uint32_t GPU_BytesPerPixel(GPU_Format format)
{
    switch (format)
    {
    case GPU_FMT_A8R8G8B8:
    case GPU_FMT_X8R8G8B8: return 4;
    case GPU_FMT_R8G8B8: return 3;
    case GPU_FMT_R5G6B5:
    case GPU_FMT_X1R5G5B5:
    case GPU_FMT_A1R5G5B5:
    case GPU_FMT_A4R4G4B4: return 2;
    case GPU_FMT_P8: return 1;
    // Compressed formats land here too, as they have no whole byte count per pixel; GPU_RowPitch
    // therefore tests for them first.
    default: return 0;
    }
}

uint32_t GPU_RowPitch(GPU_Format format, uint32_t width)
{
    // A partly used block is stored whole, so the width rounds up: 5 pixels of DXT1 take 2 blocks,
    // 16 bytes.
    if (GPU_IsCompressed(format))
        return ((width + 3) / 4) * (format == GPU_FMT_DXT1 ? 8u : 16u);
    return width * GPU_BytesPerPixel(format);
}

uint32_t GPU_RowCount(GPU_Format format, uint32_t height)
{
    // For compressed formats this counts rows of blocks, so a height of 1 to 4 gives 1.
    return GPU_IsCompressed(format) ? (height + 3) / 4 : height;
}

size_t GPU_LevelSize(GPU_Format format, uint32_t width, uint32_t height)
{
    return (size_t)GPU_RowPitch(format, width) * GPU_RowCount(format, height);
}

namespace
{

// Copies each channel's top bits into the low bits left free, so full intensity reaches 255: 31
// gives 248 | 7. The fourth byte is left to the caller.
void Expand565(uint16_t c, uint8_t* pBGR)
{
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    pBGR[0] = (uint8_t)((b << 3) | (b >> 2));
    pBGR[1] = (uint8_t)((g << 2) | (g >> 4));
    pBGR[2] = (uint8_t)((r << 3) | (r >> 2));
}

// The four colours of a colour block, B, G, R, A each.
void ColourPalette(const uint8_t* block, bool dxt1, uint8_t pal[4][4])
{
    uint16_t c0 = (uint16_t)(block[0] | block[1] << 8), c1 = (uint16_t)(block[2] | block[3] << 8);
    Expand565(c0, pal[0]);
    Expand565(c1, pal[1]);
    pal[0][3] = pal[1][3] = pal[2][3] = pal[3][3] = 255;
    // The order of the two raw 16-bit values selects the DXT1 mode; equal values give the
    // three-colour one, whose index 3 is transparent black. The other formats carry their own
    // alpha and always use four colours.
    bool four = !dxt1 || c0 > c1;
    for (int k = 0; k < 3; k++)
    {
        if (four)
        {
            pal[2][k] = (uint8_t)((2 * pal[0][k] + pal[1][k]) / 3);
            pal[3][k] = (uint8_t)((pal[0][k] + 2 * pal[1][k]) / 3);
        }
        else
        {
            pal[2][k] = (uint8_t)((pal[0][k] + pal[1][k]) / 2);
            pal[3][k] = 0;
        }
    }
    if (!four)
        pal[3][3] = 0;
}

// The order of the end values picks the ramp: 70 and 0 give six steps between them (60, 50, ...
// 10), while 0 and 70 give four steps (14, 28, 42, 56) plus fixed 0 and 255.
void AlphaDXT5(const uint8_t* block, uint8_t alpha[16])
{
    uint8_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    if (a[0] > a[1])
        for (int i = 1; i < 7; i++)
            a[i + 1] = (uint8_t)(((7 - i) * a[0] + i * a[1]) / 7);
    else
    {
        for (int i = 1; i < 5; i++)
            a[i + 1] = (uint8_t)(((5 - i) * a[0] + i * a[1]) / 5);
        a[6] = 0;
        a[7] = 255;
    }
    // Sixteen 3-bit indices fill these 48 bits, the first texel lowest.
    uint64_t bits = 0;
    for (int i = 0; i < 6; i++)
        bits |= (uint64_t)block[2 + i] << (8 * i);
    for (int i = 0; i < 16; i++)
        alpha[i] = a[(bits >> (3 * i)) & 7];
}

void DecodeBlock(GPU_Format format, const uint8_t* block, uint8_t out[16][4])
{
    uint8_t alpha[16];
    bool dxt1 = format == GPU_FMT_DXT1;
    if (format == GPU_FMT_DXT3)
        for (int i = 0; i < 16; i++)
        {
            // The low nibble of each byte is the earlier texel; times 17 spreads 0..15 over
            // 0..255.
            uint8_t nib = (uint8_t)((block[i / 2] >> (4 * (i & 1))) & 15);
            alpha[i] = (uint8_t)(nib * 17);
        }
    else if (format == GPU_FMT_DXT5)
        AlphaDXT5(block, alpha);
    // In 16-byte blocks the alpha half comes first.
    const uint8_t* colour = dxt1 ? block : block + 8;
    uint8_t pal[4][4];
    ColourPalette(colour, dxt1, pal);
    uint32_t idx = (uint32_t)colour[4] | (uint32_t)colour[5] << 8 | (uint32_t)colour[6] << 16 | (uint32_t)colour[7] << 24;
    for (int i = 0; i < 16; i++)
    {
        memcpy(out[i], pal[(idx >> (2 * i)) & 3], 4);
        if (!dxt1)
            out[i][3] = alpha[i];
    }
}

} // namespace

void GPU_DecodeDXT(GPU_Format format, const uint8_t* pBlocks, uint32_t width, uint32_t height, uint8_t* pOut)
{
    uint32_t blockBytes = format == GPU_FMT_DXT1 ? 8 : 16;
    uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    for (uint32_t by = 0; by < bh; by++)
        for (uint32_t bx = 0; bx < bw; bx++)
        {
            uint8_t texels[16][4];
            DecodeBlock(format, pBlocks + (size_t)(by * bw + bx) * blockBytes, texels);
            for (uint32_t i = 0; i < 16; i++)
            {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Blocks on the right and bottom edges may reach past the image: at width 5 the
                // second block supplies only column 4.
                if (x < width && y < height)
                    memcpy(pOut + ((size_t)y * width + x) * 4, texels[i], 4);
            }
        }
}

namespace
{
// Rounds to nearest, so it can differ by one from Expand565: a 5-bit 3 gives 25 here, 24 there.
uint8_t Scale(uint32_t v, uint32_t bits)
{
    return (uint8_t)((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}
} // namespace

// Reads uncompressed pixels as tightly packed, without padding between rows. A format without a
// case, such as GPU_FMT_P8, returns false at the first pixel with nothing written.
bool GPU_ConvertToBGRA(GPU_Format format, const uint8_t* pSource, uint32_t width, uint32_t height, uint8_t* pOut)
{
    if (GPU_IsCompressed(format))
    {
        GPU_DecodeDXT(format, pSource, width, height, pOut);
        return true;
    }
    size_t count = (size_t)width * height;
    const bool twoBytes = GPU_BytesPerPixel(format) == 2;
    for (size_t i = 0; i < count; i++)
    {
        uint8_t* o = pOut + i * 4;
        uint16_t w16 = 0;
        if (twoBytes)
            w16 = (uint16_t)(pSource[i * 2] | pSource[i * 2 + 1] << 8);
        switch (format)
        {
        case GPU_FMT_A8R8G8B8: memcpy(o, pSource + i * 4, 4); break;
        case GPU_FMT_X8R8G8B8: memcpy(o, pSource + i * 4, 3), o[3] = 255; break;
        case GPU_FMT_R8G8B8: memcpy(o, pSource + i * 3, 3), o[3] = 255; break;
        case GPU_FMT_R5G6B5: Expand565(w16, o), o[3] = 255; break;
        case GPU_FMT_X1R5G5B5:
        case GPU_FMT_A1R5G5B5:
            o[0] = Scale(w16 & 31, 5), o[1] = Scale((w16 >> 5) & 31, 5), o[2] = Scale((w16 >> 10) & 31, 5);
            // The top bit counts as alpha only for A1R5G5B5; X1R5G5B5 is opaque whatever it holds.
            o[3] = format == GPU_FMT_X1R5G5B5 || (w16 & 0x8000) ? 255 : 0;
            break;
        case GPU_FMT_A4R4G4B4:
            o[0] = (uint8_t)((w16 & 15) * 17), o[1] = (uint8_t)(((w16 >> 4) & 15) * 17);
            o[2] = (uint8_t)(((w16 >> 8) & 15) * 17), o[3] = (uint8_t)(((w16 >> 12) & 15) * 17);
            break;
        default: return false;
        }
    }
    return true;
}
