#pragma once
// The demo world's textures in the content container: run-length TGA walls,
// a DXT1 floor, an 8-bit paletted sign and the demo font (DemoText.h) with
// its descriptor, also at half brightness.

#include <cstdint>

#include "contentkit/ContainerWriter.h"

namespace demo
{

constexpr uint32_t kWallTexture = 0x1C00D001u;
constexpr uint32_t kFloorTexture = 0x1C00D002u;
constexpr uint32_t kSignTexture = 0x1C00D003u;     ///< palette reference to the two below
constexpr uint32_t kSignIndices = 0x1C00D004u;
constexpr uint32_t kSignPalette = 0x1C00D005u;
constexpr uint32_t kFontTexture = 0x1C00D006u;
constexpr uint32_t kFontDescriptor = 0x1C00D007u;
/// The font at half brightness (same descriptor): characters drawn with it
/// through their own colours show in those colours.
constexpr uint32_t kColouredFontTexture = 0x1C00D010u;

/// Adds the textures; false (with a message) when the font file cannot be read.
bool AddTextures(contentkit::ContainerWriter& container);

}  // namespace demo
