#pragma once
// The demo's text: a game object showing a text object (64 characters) with
// a material whose layer is the demo font, blended by its alpha. The demo
// flow writes its string at start.

#include <cstdint>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

namespace demo
{

constexpr uint32_t kTextObject = 0x00D00500u;    ///< the game object; the demo flow looks it up
constexpr uint32_t kTextGraphic = 0x00D00501u;   ///< the text object (type 10)
constexpr uint32_t kTextMaterial = 0x00D00502u;  ///< layered material with the font

/// The demo font (Debian package fonts-dejavu-core), rasterised by the kit
/// into cells of 13 x 26 texels: the demo flow sizes its characters so that
/// a cell covers as many pixels on a 640 x 480 screen.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
constexpr uint32_t kGlyphWidth = 13, kGlyphHeight = 26;

/// Adds the text object's graphic files; answers the game object to list in the world.
contentkit::Gao AddText(contentkit::ContainerWriter& container);

}  // namespace demo
