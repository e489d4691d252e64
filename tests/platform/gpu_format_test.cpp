// DXT block decoding against texels worked out by hand from the block bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gpu/GPUformat.h"

namespace
{

std::string Hex(uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// 16 three-bit alpha indices, texel 0 in the lowest bits, as 6 bytes.
std::vector<uint8_t> AlphaIndices(const int (&index)[16])
{
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++)
        bits |= (uint64_t)index[i] << (3 * i);
    std::vector<uint8_t> b;
    for (int i = 0; i < 6; i++)
        b.push_back((uint8_t)(bits >> (8 * i)));
    return b;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct DxtCase
{
    const char* name;
    GPU_Format format;
    std::vector<uint8_t> block;
    uint32_t texels[16]; // 0xAARRGGBB, row by row
};

// Colour indices 0, 1, 2, 3 across every row.
const std::vector<uint8_t> c_Ramp = {0xE4, 0xE4, 0xE4, 0xE4};

std::vector<DxtCase> Cases()
{
    const int up[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
    std::vector<DxtCase> c;
    // colour0 0xF800 (red 255) > colour1 0x001F (blue 255): four colours, the
    // two between at 2/3 + 1/3: red (2 * 255 + 0) / 3 = 170, blue 85.
    c.push_back({"dxt1 four colours", GPU_FMT_DXT1, Cat({0x00, 0xF8, 0x1F, 0x00}, c_Ramp),
                 {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA, 0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA,
                  0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA, 0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}});
    // colour0 0x001F <= colour1 0xF800: three colours, the middle one the
    // half (255 / 2 = 127), index 3 transparent black.
    c.push_back({"dxt1 three colours and transparent", GPU_FMT_DXT1, Cat({0x1F, 0x00, 0x00, 0xF8}, {0xE4, 0x1B, 0, 0xFF}),
                 {0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00000000, 0x00000000, 0xFF7F007F, 0xFFFF0000, 0xFF0000FF,
                  0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0, 0, 0, 0}});
    // Equal colours are the three-colour mode too; 0x8410 expands its 5 and 6
    // bits by repeating their top bits: red 16 -> 0x84, green 32 -> 0x82.
    c.push_back({"dxt1 equal colours, bit expansion", GPU_FMT_DXT1, {0x10, 0x84, 0x10, 0x84, 0x00, 0x00, 0x00, 0xC0},
                 {0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284,
                  0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284, 0xFF848284, 0x00000000}});
    // DXT3: explicit 4-bit alpha (texel i has i, so alpha 17 i); the colour
    // block always has four colours, even with colour0 <= colour1.
    c.push_back({"dxt3 explicit alpha, four colours always", GPU_FMT_DXT3,
                 Cat({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}, Cat({0x1F, 0x00, 0x00, 0xF8}, c_Ramp)),
                 {0x000000FF, 0x11FF0000, 0x225500AA, 0x33AA0055, 0x440000FF, 0x55FF0000, 0x665500AA, 0x77AA0055,
                  0x880000FF, 0x99FF0000, 0xAA5500AA, 0xBBAA0055, 0xCC0000FF, 0xDDFF0000, 0xEE5500AA, 0xFFAA0055}});
    // DXT5 alpha0 200 > alpha1 60: eight levels, (7 - i) / 7 and i / 7
    // blends: 200 60 180 160 140 120 100 80. White colour block.
    c.push_back({"dxt5 eight alpha levels", GPU_FMT_DXT5,
                 Cat(Cat({200, 60}, AlphaIndices(up)), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}),
                 {0xC8FFFFFF, 0x3CFFFFFF, 0xB4FFFFFF, 0xA0FFFFFF, 0x8CFFFFFF, 0x78FFFFFF, 0x64FFFFFF, 0x50FFFFFF,
                  0x50FFFFFF, 0x64FFFFFF, 0x78FFFFFF, 0x8CFFFFFF, 0xA0FFFFFF, 0xB4FFFFFF, 0x3CFFFFFF, 0xC8FFFFFF}});
    // alpha0 60 <= alpha1 200: six levels by fifths (60 200 88 116 144 172),
    // then 0 and 255.
    c.push_back({"dxt5 six alpha levels with 0 and 255", GPU_FMT_DXT5,
                 Cat(Cat({60, 200}, AlphaIndices(up)), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}),
                 {0x3CFFFFFF, 0xC8FFFFFF, 0x58FFFFFF, 0x74FFFFFF, 0x90FFFFFF, 0xACFFFFFF, 0x00FFFFFF, 0xFFFFFFFF,
                  0xFFFFFFFF, 0x00FFFFFF, 0xACFFFFFF, 0x90FFFFFF, 0x74FFFFFF, 0x58FFFFFF, 0xC8FFFFFF, 0x3CFFFFFF}});
    return c;
}

} // namespace

TEST(GpuFormat, DxtBlocksDecodeToHandComputedTexels)
{
    for (const DxtCase& c : Cases())
    {
        std::vector<uint32_t> out(16, 0xDEADBEEF);
        GPU_DecodeDXT(c.format, c.block.data(), 4, 4, (uint8_t*)out.data());
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(out[i], c.texels[i]) << c.name << " texel " << i << ": expected " << Hex(c.texels[i]) << ", got "
                                           << Hex(out[i]);
    }
}

TEST(GpuFormat, DxtLevelsNotAMultipleOfFourAreCropped)
{
    // A 6x2 level is two blocks side by side; only their first two rows and
    // the second block's first two columns are written.
    std::vector<uint8_t> blocks = {0x00, 0xF8, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00,  // solid red
                                   0x1F, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00}; // solid blue
    std::vector<uint32_t> out(12 + 1, 0x12345678);
    GPU_DecodeDXT(GPU_FMT_DXT1, blocks.data(), 6, 2, (uint8_t*)out.data());
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(out[i], i % 6 < 4 ? 0xFFFF0000u : 0xFF0000FFu) << "texel " << i;
    EXPECT_EQ(out[12], 0x12345678u) << "written past the level";
    EXPECT_EQ(GPU_LevelSize(GPU_FMT_DXT1, 6, 2), 16u);
    EXPECT_EQ(GPU_LevelSize(GPU_FMT_DXT5, 5, 5), 64u);
    EXPECT_EQ(GPU_LevelSize(GPU_FMT_DXT3, 1, 1), 16u);
}
