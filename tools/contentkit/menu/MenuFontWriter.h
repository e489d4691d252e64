#pragma once
// Writer of menu pixmap fonts (".mft"): the Latin-1 characters 32 to 255 of
// a TrueType font rasterised into cells of one size, laid out 16 to a row in
// one coverage map (first row at the top), with each glyph's record:
// character code, cell size, offsets (across: minus the pen's place in the
// cell, so the cell is drawn with the pen where the font puts it; up: the
// cell height from the line's foot), advance (the font's own, rounded to a
// texel) and the cell's texture coordinates.

#include <cstdint>
#include <string>

namespace contentkit
{

class FontRasteriser;

/// The ".mft" file of font with the given name (at most 64 bytes) and cell
/// size; the line height is the cell height.
std::string WriteMenuFont(const FontRasteriser& font, const std::string& name, uint8_t cellWidth, uint8_t cellHeight);

}  // namespace contentkit
