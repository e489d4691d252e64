/*
 * Paints the wall, floor and sign in code, rasterises the font, and stores the results as content
 * files. Pixels become a TGA, DXT1 blocks or palette indices, and File adds the trailer with kind,
 * format and size. The sign and both font textures name the files they depend on by key. The font
 * comes last, so when it fails the wall, floor and sign are already in the container.
 */
#include "demo/DemoTextures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "contentkit/FontRasteriser.h"
#include "contentkit/TextureWriter.h"
#include "demo/DemoText.h"
#include "platform/gpu/GPUformat.h"
#include "platform/gpu/GPUimage.h"

namespace demo
{
namespace
{

using namespace contentkit;

std::string File(const std::string& payload, uint8_t kind, uint8_t format, uint16_t w, uint16_t h, uint16_t flags = 0,
                 uint32_t fontKey = 0)
{
    TextureTrailer t;
    t.kind = kind;
    t.format = format;
    t.width = w;
    t.height = h;
    t.flags = flags;
    t.fontKey = fontKey;
    return WriteTextureFile(payload, t);
}

// Copies the words as they lie in memory: on a little-endian host 0xAARRGGBB gives the bytes B, G,
// R, A, the order of a 32-bit TGA.
std::string Pixels(const std::vector<uint32_t>& argb)
{
    return std::string(reinterpret_cast<const char*>(argb.data()), argb.size() * 4);
}

/// Bricks of 16 x 8 with mortar lines, 0xAARRGGBB.
std::vector<uint32_t> Bricks(uint32_t size)
{
    std::vector<uint32_t> px(size * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            // Odd courses move half a brick: at y = 9 the upright joints fall at x = 8, 24, 40 and
            // 56, at y = 1 at 0, 16, 32 and 48.
            const uint32_t shift = (y / 8) % 2 ? 8 : 0;
            const bool mortar = y % 8 == 0 || (x + shift) % 16 == 0;
            px[y * size + x] = mortar ? 0xFFB0B0A8u : 0xFF903828u + ((x / 16 + y / 8) % 3) * 0x00080404u;
        }
    return px;
}

/// Checker tiles of 8 x 8.
std::vector<uint32_t> Tiles(uint32_t size)
{
    std::vector<uint32_t> px(size * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) px[y * size + x] = ((x / 8 + y / 8) % 2) ? 0xFF606060u : 0xFF404850u;
    return px;
}

// A file that cannot be opened gives an empty string, not an error; AddTextures relies on
// font.Ok() to notice.
std::string ReadFontFile()
{
    std::ifstream in(kFontFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool AddTextures(ContainerWriter& container)
{
    // Walls: 64 x 64, 32 bits, run-length packed.
    container.AddFile(kWallTexture, File(WriteTga(64, 64, 32, PackTgaRle(Pixels(Bricks(64)), 4), true), 1, 16, 64, 64));

    // Floor: 64 x 64 DXT1 blocks as a native texture.
    const std::vector<uint32_t> tiles = Tiles(64);
    // The encoder writes into this string, so it needs its full size first: 16 x 16 blocks of 8
    // bytes, 2048 in all.
    std::string blocks(GPU_LevelSize(GPU_FMT_DXT1, 64, 64), '\0');
    GPU_EncodeDXT(GPU_FMT_DXT1, reinterpret_cast<const uint8_t*>(tiles.data()), 64, 64,
                  reinterpret_cast<uint8_t*>(blocks.data()));
    container.AddFile(kFloorTexture, File(WriteNativePayload(1, 5, 64, 64, 0, blocks), 10, 96, 64, 64));

    // Sign: 32 x 16 indices into a 256-colour palette: a frame and a stripe.
    std::string indices(32 * 16, '\0');
    // The edge test comes first, so the frame (1) also closes the ends of the stripe (2) in rows 6
    // to 9.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            indices[y * 32 + x] = char(x == 0 || y == 0 || x == 31 || y == 15 ? 1 : (y >= 6 && y < 10 ? 2 : 3));
    std::vector<uint32_t> colours(256, 0xFF000000u);
    colours[1] = 0xFF202020u;
    colours[2] = 0xFFE0C020u;
    colours[3] = 0xFF2050A0u;
    container.AddFile(kSignIndices, File(indices, 6, 64, 32, 16));
    container.AddFile(kSignPalette, WritePaletteFile(colours, false));
    container.AddFile(kSignTexture, File(WritePaletteRefPayload(kSignIndices, kSignPalette), 7, 64, 32, 16));

    // Font: the demo font's characters 32..126 in cells of kGlyphWidth x
    // kGlyphHeight, as many as fit across 256 texels.
    const FontRasteriser font(ReadFontFile());
    if (!font.Ok())
    {
        std::fprintf(stderr, "koo_demo: cannot read the font %s\n", kFontFile);
        return false;
    }
    // 19 cells fit across (19 x 13 = 247), so the 95 characters take 5 rows, 130 texels of the
    // height.
    const FontAtlas atlas = BuildFontAtlas(font, 32, 126, kGlyphWidth, kGlyphHeight, 256, 256);
    container.AddFile(kFontTexture, File(WriteTga(256, 256, 32, Pixels(atlas.argb)), 1,
                                         16, 256, 256, 0x40, kFontDescriptor));
    container.AddFile(kFontDescriptor, WriteFontDescriptor(atlas.entries));
    // The same at half brightness, for texts in their characters' colours:
    // the renderer doubles vertex colours over a texture.
    std::vector<uint32_t> half(atlas.argb);
    for (uint32_t& p : half)
    {
        uint32_t out = p & 0xFF000000u;
        // Halves each colour channel, rounding up: 255 becomes 128, which doubles back to full
        // brightness, where 127 would stop at 254. Alpha is kept, so the glyph shapes stay the
        // same.
        for (uint32_t shift : {0u, 8u, 16u}) out |= ((((p >> shift) & 0xFFu) + 1u) >> 1) << shift;
        p = out;
    }
    container.AddFile(kColouredFontTexture, File(WriteTga(256, 256, 32, Pixels(half)), 1, 16, 256, 256, 0x40,
                                                 kFontDescriptor));
    return true;
}

}  // namespace demo
