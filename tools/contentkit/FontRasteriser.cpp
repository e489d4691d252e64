/*
 * Renders characters of a TrueType font into fixed-size coverage cells and packs a range of them
 * into a white texture with the coverage as alpha. The constructor keeps the font's bytes and
 * records whether they could be read; both glyph methods give blank results when they could not.
 * Glyph and GlyphPen share one placement calculation, so the pen reported for a character matches
 * its pixels.
 */
#include "contentkit/FontRasteriser.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>

namespace contentkit
{

// The info points into bytes, so the string must stay unchanged and in place for as long as the
// info is used.
struct FontRasteriser::Font
{
    std::string bytes;
    stbtt_fontinfo info{};
    bool ok = false;
};

FontRasteriser::FontRasteriser(std::string fontFile) : m_Font(std::make_unique<Font>())
{
    m_Font->bytes = std::move(fontFile);
    const auto* data = reinterpret_cast<const unsigned char*>(m_Font->bytes.data());
    // Index 0 picks the first font of a collection. Empty input skips the call, which would read
    // the header.
    const int offset = m_Font->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
    m_Font->ok = offset >= 0 && stbtt_InitFont(&m_Font->info, data, offset) != 0;
}

// Defined here because destroying the unique_ptr needs the complete Font.
FontRasteriser::~FontRasteriser() = default;

bool FontRasteriser::Ok() const
{
    return m_Font->ok;
}

namespace
{
/// A character's glyph, the cell's scale and where the pen stands: its
/// advance centred across, the line centred down. Glyph 0 when the font
/// lacks the character.
struct Placement
{
    int glyph = 0;
    float scale = 0, penX = 0, baseline = 0, advance = 0;
    int ascent = 0, descent = 0;
};

Placement Place(const stbtt_fontinfo* f, uint32_t code, uint32_t width, uint32_t height)
{
    Placement p;
    const int glyph = stbtt_FindGlyphIndex(f, int(code));
    int gap = 0, advanceM = 0, advance = 0, bearing = 0;
    stbtt_GetFontVMetrics(f, &p.ascent, &p.descent, &gap);
    stbtt_GetCodepointHMetrics(f, 'M', &advanceM, &bearing);
    stbtt_GetGlyphHMetrics(f, glyph, &advance, &bearing);
    if (!glyph || p.ascent <= p.descent || advanceM <= 0) return p;
    p.glyph = glyph;
    // The scale depends on the font and the cell, not on the character, so all glyphs of a cell
    // size share a baseline. With ascent 800, descent -200 and an M 800 wide, a 32 by 20 cell
    // gives min(0.02, 0.04) = 0.02 and a baseline at 16.
    p.scale = std::min(float(height) / float(p.ascent - p.descent), float(width) / float(advanceM));
    p.advance = float(advance) * p.scale;
    p.penX = (float(width) - p.advance) / 2.0f;
    p.baseline = (float(height) - float(p.ascent - p.descent) * p.scale) / 2.0f + float(p.ascent) * p.scale;
    return p;
}
}  // namespace

// A space has a glyph, so it gets its advance here even though its cell is blank.
FontRasteriser::Pen FontRasteriser::GlyphPen(uint32_t code, uint32_t width, uint32_t height) const
{
    if (!m_Font->ok || !width || !height) return {0, 0};
    const Placement p = Place(&m_Font->info, code, width, height);
    return p.glyph ? Pen{p.penX, p.advance} : Pen{0, 0};
}

std::vector<uint8_t> FontRasteriser::Glyph(uint32_t code, uint32_t width, uint32_t height) const
{
    std::vector<uint8_t> cell(size_t(width) * height, 0);
    if (!m_Font->ok || !width || !height) return cell;
    const stbtt_fontinfo* f = &m_Font->info;
    const Placement place = Place(f, code, width, height);
    if (!place.glyph) return cell;
    const int glyph = place.glyph;
    const float scale = place.scale, penX = place.penX, baseline = place.baseline;
    // The fraction goes into the rendering and the whole part into the copy below: a pen at -0.25
    // becomes column -1 with a shift of 0.75. The box and the bitmap need the same shifts to agree
    // in size.
    const float shiftX = penX - std::floor(penX), shiftY = baseline - std::floor(baseline);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(f, glyph, scale, scale, shiftX, shiftY, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return cell;  // a space
    const int w = x1 - x0, h = y1 - y0;
    std::vector<uint8_t> bitmap(size_t(w) * size_t(h), 0);
    stbtt_MakeGlyphBitmapSubpixel(f, bitmap.data(), w, h, w, scale, scale, shiftX, shiftY, glyph);
    const int left = int(std::floor(penX)) + x0, top = int(std::floor(baseline)) + y0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int cx = left + x, cy = top + y;
            // Parts that overhang the cell are cut off, as with a glyph wider than the M.
            if (cx >= 0 && cy >= 0 && cx < int(width) && cy < int(height))
                cell[size_t(cy) * width + size_t(cx)] = bitmap[size_t(y) * size_t(w) + size_t(x)];
        }
    return cell;
}

FontAtlas BuildFontAtlas(const FontRasteriser& font, uint32_t first, uint32_t last, uint32_t cellWidth,
                         uint32_t cellHeight, uint32_t width, uint32_t height)
{
    FontAtlas atlas;
    atlas.width = width;
    atlas.height = height;
    // White throughout, so blending neighbouring texels changes only the alpha.
    atlas.argb.assign(size_t(width) * height, 0x00FFFFFFu);
    const uint32_t columns = cellWidth ? width / cellWidth : 0;
    if (!columns || !cellHeight) return atlas;
    for (uint32_t code = first; code <= last; ++code)
    {
        const uint32_t cell = code - first;
        const uint32_t cx = cell % columns * cellWidth, cy = cell / columns * cellHeight;
        // Characters that no longer fit get no entry; one the font lacks gets an entry with a
        // blank cell.
        if (cy + cellHeight > height) break;
        const std::vector<uint8_t> coverage = font.Glyph(code, cellWidth, cellHeight);
        // Rows bottom first: the glyph's top row is the cell's last.
        const uint32_t foot = height - cy - cellHeight;
        // In a texture 64 high with cells 16 high, the first line of cells has its foot at row 48,
        // and a glyph's top row lands in row 63.
        for (uint32_t y = 0; y < cellHeight; ++y)
            for (uint32_t x = 0; x < cellWidth; ++x)
                atlas.argb[size_t(foot + cellHeight - 1 - y) * width + cx + x] =
                    uint32_t(coverage[size_t(y) * cellWidth + x]) << 24 | 0x00FFFFFFu;
        atlas.entries.push_back({code, float(cx) / float(width), float(foot) / float(height),
                                 float(cx + cellWidth) / float(width), float(foot + cellHeight) / float(height)});
    }
    return atlas;
}

}  // namespace contentkit
