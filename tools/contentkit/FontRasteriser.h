#pragma once
// Glyphs of a TrueType font file rasterised into cells of one size, and a
// font texture of those cells with the descriptor entries of their corners,
// as the text objects read them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contentkit/TextureWriter.h"

namespace contentkit
{

class FontRasteriser
{
public:
    /// Reads the font from the file's bytes; Ok() tells whether it could.
    explicit FontRasteriser(std::string fontFile);
    ~FontRasteriser();
    FontRasteriser(const FontRasteriser&) = delete;
    FontRasteriser& operator=(const FontRasteriser&) = delete;

    bool Ok() const;
    /// Coverage (0 to 255, rows top first) of a character drawn into a cell
    /// of width x height: one scale on both axes, the largest at which the
    /// font's line (ascent to descent) fits the height and the advance of 'M'
    /// fits the width, centred in the cell. An empty cell when the font lacks
    /// the character.
    std::vector<uint8_t> Glyph(uint32_t code, uint32_t width, uint32_t height) const;
    /// Where Glyph puts the pen in such a cell (texels from its left edge)
    /// and how far the font advances the pen after the character, in texels
    /// of that scale; both 0 when the font lacks the character.
    struct Pen
    {
        float origin, advance;
    };
    Pen GlyphPen(uint32_t code, uint32_t width, uint32_t height) const;

private:
    struct Font;
    std::unique_ptr<Font> m_Font;
};

/// A font texture: white texels whose alpha is the coverage, rows bottom
/// first (as a TGA holds them by default): V runs up the texture, and a
/// character's V0 is its cell's foot, where the text objects draw it.
struct FontAtlas
{
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;      ///< 0xAARRGGBB
    std::vector<FontEntry> entries;  ///< one per character, its cell's corners
};

/// Lays the characters first..last out in cells of cellWidth x cellHeight,
/// row by row from the texture's top, in a texture of width x height; the
/// characters that do not fit are left out.
FontAtlas BuildFontAtlas(const FontRasteriser& font, uint32_t first, uint32_t last, uint32_t cellWidth,
                         uint32_t cellHeight, uint32_t width, uint32_t height);

}  // namespace contentkit
