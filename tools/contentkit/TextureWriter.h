#pragma once
// Writes texture files (a payload and its 32-byte trailer, in the container
// form or the speed-mode form, either byte order; old-style files without
// markers), the payloads of every kind, palette files and font descriptor
// files, and small TGA and BMP images.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

struct TextureTrailer
{
    uint16_t flags = 0;
    uint8_t kind = 1;
    uint8_t format = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t word12 = 0;
    uint32_t fontKey = 0;  ///< offset 16: font descriptor key (trailer flag 0x40)
    int missingMarker = 0;  ///< 1..3: that marker is written as 0 (the file reads as old-style)
    uint32_t word0 = 0;
};

/// The file's data as the container holds it: payload then trailer.
std::string WriteTextureFile(const std::string& payload, const TextureTrailer& t, bool bigEndian = false);
/// The speed-mode record's data: key, trailer, payload.
std::string WriteTextureStreamRecord(uint32_t key, const std::string& payload, const TextureTrailer& t,
                                     bool bigEndian = false);
/// An old-style file: payload then 32 bytes whose first word is kind << 28 | flags, no markers.
std::string WriteOldStyleTextureFile(const std::string& payload, uint8_t kind, uint16_t flags, bool bigEndian = false);

/// TGA image: 18-byte header (no identification field), colour map, pixels
/// as given (already packed when rle).
std::string WriteTga(uint16_t width, uint16_t height, uint8_t depth, const std::string& pixels, bool rle = false,
                     const std::string& colourMap = {}, uint8_t colourMapBits = 0, bool bigEndian = false);
/// Run-length packs pixels of bytesPerPixel bytes (runs of equal pixels become
/// run packets, the rest raw packets).
std::string PackTgaRle(const std::string& pixels, uint32_t bytesPerPixel);
/// BMP image: 54-byte header, then the pixels as given.
std::string WriteBmp(uint16_t width, uint16_t height, uint8_t depth, const std::string& pixels);

/// Kind 5 payload.
std::string WriteProceduralPayload(uint16_t flags, uint16_t width, uint16_t height, uint16_t kind,
                                   const std::string& data, bool bigEndian = false);
/// Whole kind-5 texture files (payload and trailer, width and height in
/// both) of the procedural kinds: water ripple (1), fire (2), and video (3),
/// whose data is its own size (8) and the content key of its MPEG-2 stream,
/// a plain file of the container. The video data's two words are written
/// little-endian in either byte order, as the reader takes them.
std::string WriteRippleTexture(uint16_t width, uint16_t height, uint16_t flags = 0, bool bigEndian = false);
std::string WriteFireTexture(uint16_t width, uint16_t height, uint16_t flags = 0, bool bigEndian = false);
std::string WriteVideoTexture(uint16_t width, uint16_t height, uint32_t videoKey, uint16_t flags = 0,
                              bool bigEndian = false);
/// The scatter values a kind-4 texture-parameter record carries (the
/// rasteriser's layout): u16 flags at byte 12, size 16, format 20 (u32),
/// normal offset 28, jitter scale 32, size variation 36, anisotropy limit 40,
/// fade distance 52, height 56; the other bytes keep the record's defaults.
struct ScatterRecord
{
    uint32_t textureKey = 0xFFFFFFFFu;  ///< the texture it refers to
    uint16_t flags = 0;
    float size = 1.0f;
    uint32_t format = 0;
    float normalOffset = 0.0f;
    float jitter = 0.0f;
    float sizeVariation = 1.0f;
    float anisotropy = 1.2f;
    float fadeDistance = 1.0f;
    float height = 0.0f;
};
/// Kind 4 payload: the 64-byte texture-parameter record.
std::string WriteTextureParamsPayload(const ScatterRecord& r, bool bigEndian = false);
/// Kind 7 payload; alt -1 leaves the third key out.
std::string WritePaletteRefPayload(uint32_t raw, uint32_t palette, uint32_t alt = 0xFFFFFFFFu, bool bigEndian = false);
struct AnimFrame
{
    uint32_t key;
    uint16_t duration;
};
/// Kind 9 payload; inStream: frames of 6 bytes without pad bytes.
std::string WriteAnimatedPayload(uint16_t value, const std::vector<AnimFrame>& frames, bool inStream,
                                 bool bigEndian = false);
/// Kind 10 payload: header (24 bytes from version 3), the palette key of
/// sub-formats 1 and 2, then data.
std::string WriteNativePayload(uint32_t version, uint32_t subFormat, uint32_t width, uint32_t height,
                               uint32_t mipCount, const std::string& data, uint32_t paletteKey = 0,
                               bool bigEndian = false);
/// Palette file: colours as bytes r, g, b (and a with alpha), padded to size.
std::string WritePaletteFile(const std::vector<uint32_t>& argb, bool alpha, uint32_t size = 0);
struct FontEntry
{
    uint32_t code;
    float u0, v0, u1, v1;
};
std::string WriteFontDescriptor(const std::vector<FontEntry>& entries, bool bigEndian = false);

}  // namespace contentkit
