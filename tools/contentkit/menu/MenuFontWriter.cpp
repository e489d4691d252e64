/*
 * Builds the whole font file as one string that is sized first and then filled in place, so each
 * field goes to its fixed offset and bytes not written stay zero. A single pass over the
 * characters copies each rasterised cell into the shared map and fills the record that locates it
 * there.
 */
#include "contentkit/menu/MenuFontWriter.h"

#include "contentkit/FontRasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace contentkit
{
namespace
{
constexpr uint32_t kFirst = 32, kCount = 224, kPerRow = 16;
// The glyph records lie without gaps: 224 of 23 bytes starting at 84 end at 5236, before the map
// size at 5244.
constexpr size_t kNameAt = 15, kNameSize = 64, kLineHeightAt = 79, kGlyphsAt = 84, kGlyphRecord = 23;
constexpr size_t kSizeAt = 5244, kMapAt = 5248;

void PutFloat(char* at, float v)
{
    // With 23-byte records the floats fall on unaligned addresses, so they are copied bytewise.
    std::memcpy(at, &v, 4);
}

}  // namespace

std::string WriteMenuFont(const FontRasteriser& font, const std::string& name, uint8_t cellWidth, uint8_t cellHeight)
{
    const uint32_t mapW = kPerRow * cellWidth, mapH = (kCount / kPerRow) * cellHeight;
    std::string file(kMapAt + size_t(mapW) * mapH, '\0');
    // A longer name is cut; one of 64 bytes runs right up to the line height byte, with no
    // terminator.
    std::memcpy(&file[kNameAt], name.data(), std::min(name.size(), kNameSize));
    file[kLineHeightAt] = char(cellHeight);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        // With 10 x 14 cells, code 65 has i = 33: column 1 of row 2, so cx = 10 and cy = 28.
        const uint32_t code = kFirst + i, cx = (i % kPerRow) * cellWidth, cy = (i / kPerRow) * cellHeight;
        const std::vector<uint8_t> cell = font.Glyph(code, cellWidth, cellHeight);
        for (uint32_t y = 0; y < cellHeight; ++y)
            for (uint32_t x = 0; x < cellWidth; ++x)
                file[kMapAt + size_t(cy + y) * mapW + cx + x] = char(cell[size_t(y) * cellWidth + x]);
        char* g = &file[kGlyphsAt + size_t(i) * kGlyphRecord];
        g[0] = char(code), g[1] = char(code >> 8);
        g[2] = char(cellWidth), g[3] = char(cellHeight);
        // The cell is drawn from the pen less the pen's place in the cell,
        // and the pen moves on by the font's own advance: letters keep the
        // spacing the font gives them, whatever their width in the cell.
        const FontRasteriser::Pen pen = font.GlyphPen(code, cellWidth, cellHeight);
        g[4] = char(int8_t(-std::lround(pen.origin))), g[5] = char(cellHeight);
        g[6] = char(uint8_t(std::lround(pen.advance)));
        PutFloat(g + 7, float(cx) / float(mapW));
        PutFloat(g + 11, float(cy) / float(mapH));
        PutFloat(g + 15, float(cx + cellWidth) / float(mapW));
        PutFloat(g + 19, float(cy + cellHeight) / float(mapH));
    }
    file[kSizeAt] = char(mapW), file[kSizeAt + 1] = char(mapW >> 8);
    file[kSizeAt + 2] = char(mapH), file[kSizeAt + 3] = char(mapH >> 8);
    return file;
}

}  // namespace contentkit
