/*
 * Builds texture files, their payloads, palettes, font descriptors and small TGA and BMP images as
 * byte strings. A caller makes a payload first and then wraps it with WriteTextureFile, which puts
 * the trailer last, or WriteTextureStreamRecord, which puts key and trailer first; the ripple,
 * fire and video writers do both steps through ProceduralFile. No state is kept between calls, and
 * the layout is set purely by the order in which fields are appended, so moving a line changes the
 * format.
 */
#include "contentkit/TextureWriter.h"

#include <cstring>

#include "contentkit/ContainerWriter.h"

namespace contentkit
{
namespace
{

void PutU16(std::string& out, uint16_t v, bool bigEndian)
{
    if (bigEndian)
    {
        out.push_back(char(v >> 8));
        out.push_back(char(v));
    }
    else
    {
        out.push_back(char(v));
        out.push_back(char(v >> 8));
    }
}

// Copies the bits through memcpy, so the float goes through the same byte-order code as an
// integer.
void PutF32(std::string& out, float f, bool bigEndian)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v, bigEndian);
}

// The fields add up to 32 bytes: 20 up to and including the font key, then three marker words.
// Both the file and the stream record use this layout.
std::string Trailer(const TextureTrailer& t, bool bigEndian)
{
    std::string out;
    PutU32(out, t.word0, bigEndian);
    PutU16(out, t.flags, bigEndian);
    out.push_back(char(t.kind));
    out.push_back(char(t.format));
    PutU16(out, t.width, bigEndian);
    PutU16(out, t.height, bigEndian);
    PutU32(out, t.word12, bigEndian);
    PutU32(out, t.fontKey, bigEndian);
    // A missingMarker of 1, 2 or 3 zeroes just that word; other values leave all three markers in
    // place.
    PutU32(out, t.missingMarker == 1 ? 0u : 0xCAD01234u, bigEndian);
    PutU32(out, t.missingMarker == 2 ? 0u : 0x00FF00FFu, bigEndian);
    PutU32(out, t.missingMarker == 3 ? 0u : 0xC0DEC0DEu, bigEndian);
    return out;
}

}  // namespace

std::string WriteTextureFile(const std::string& payload, const TextureTrailer& t, bool bigEndian)
{
    return payload + Trailer(t, bigEndian);
}

std::string WriteTextureStreamRecord(uint32_t key, const std::string& payload, const TextureTrailer& t, bool bigEndian)
{
    std::string out;
    PutU32(out, key, bigEndian);
    return out + Trailer(t, bigEndian) + payload;
}

std::string WriteOldStyleTextureFile(const std::string& payload, uint8_t kind, uint16_t flags, bool bigEndian)
{
    std::string out = payload;
    // The shift binds before the OR, and only the low four bits of kind survive it: kind 5 with
    // flags 0x40 gives 0x50000040. The 28 zero bytes then complete the 32.
    PutU32(out, uint32_t(kind) << 28 | flags, bigEndian);
    out.append(28, '\0');
    return out;
}

std::string WriteTga(uint16_t width, uint16_t height, uint8_t depth, const std::string& pixels, bool rle,
                     const std::string& colourMap, uint8_t colourMapBits, bool bigEndian)
{
    std::string out;
    out.push_back(0);                                // identification length
    out.push_back(colourMap.empty() ? 0 : 1);       // colour-map type
    // Type 1 is colour-mapped and 2 is true colour; the packed variants are 8 higher, so a packed
    // 8-bit image with a map is written as 9.
    const uint8_t type = depth == 8 && !colourMap.empty() ? 1 : 2;
    out.push_back(char(rle ? type + 8 : type));
    PutU16(out, 0, bigEndian);
    // Entries are counted from the map's size in bits: 768 bytes at 24 bits give 256. The test for
    // zero bits keeps the division valid when there is no map.
    const uint16_t entries = colourMapBits ? uint16_t(colourMap.size() * 8 / colourMapBits) : 0;
    PutU16(out, entries, bigEndian);
    out.push_back(char(colourMapBits));
    PutU16(out, 0, bigEndian);
    PutU16(out, 0, bigEndian);
    PutU16(out, width, bigEndian);
    PutU16(out, height, bigEndian);
    out.push_back(char(depth));
    // A 32-bit image declares 8 alpha bits. The origin bits stay clear, which in TGA means that
    // the first row given is the bottom one.
    out.push_back(depth == 32 ? 8 : 0);
    return out + colourMap + pixels;
}

std::string PackTgaRle(const std::string& pixels, uint32_t bpp)
{
    std::string out;
    // bpp must not be 0. Bytes after the last whole pixel are dropped.
    const size_t n = pixels.size() / bpp;
    auto px = [&](size_t i) { return pixels.substr(i * bpp, bpp); };
    size_t i = 0;
    while (i < n)
    {
        size_t run = 1;
        while (i + run < n && run < 128 && px(i + run) == px(i)) ++run;
        if (run > 1)
        {
            // The top bit marks a run and the low seven hold its length less one, hence the limit
            // of 128 pixels. Pixels A A B C C pack as 0x81 A, 0x00 B, 0x81 C.
            out.push_back(char(0x80 | (run - 1)));
            out += px(i);
            i += run;
            continue;
        }
        // Pixel i is known to differ from the one after it, so it is raw. The loop below stops
        // before a pixel that equals its successor, leaving that pair for a run packet.
        size_t raw = 1;
        while (i + raw < n && raw < 128 && !(i + raw + 1 < n && px(i + raw) == px(i + raw + 1))) ++raw;
        out.push_back(char(raw - 1));
        out += pixels.substr(i * bpp, raw * bpp);
        i += raw;
    }
    return out;
}

std::string WriteBmp(uint16_t width, uint16_t height, uint8_t depth, const std::string& pixels)
{
    std::string out = "BM";
    // 54 is the 14-byte file header plus the 40-byte information header, and so also the offset of
    // the pixels. The caller supplies rows padded to 4 bytes, bottom row first, as BMP expects for
    // a positive height.
    PutU32(out, uint32_t(54 + pixels.size()), false);
    PutU32(out, 0, false);
    PutU32(out, 54, false);
    PutU32(out, 40, false);
    PutU32(out, width, false);
    PutU32(out, height, false);
    PutU16(out, 1, false);
    PutU16(out, depth, false);
    PutU32(out, 0, false);
    PutU32(out, uint32_t(pixels.size()), false);
    for (int i = 0; i < 4; ++i) PutU32(out, 0, false);
    return out + pixels;
}

std::string WriteProceduralPayload(uint16_t flags, uint16_t width, uint16_t height, uint16_t kind,
                                   const std::string& data, bool bigEndian)
{
    std::string out;
    // 12 is the length of this header, the word itself and four 16-bit fields, and therefore where
    // data starts.
    PutU32(out, 12, bigEndian);
    PutU16(out, flags, bigEndian);
    PutU16(out, width, bigEndian);
    PutU16(out, height, bigEndian);
    PutU16(out, kind, bigEndian);
    return out + data;
}

namespace
{
// Two kinds are involved: the trailer gets 5 for the whole procedural family, while the kind
// argument goes into the payload. The flags also go only into the payload; the trailer's stay 0.
std::string ProceduralFile(uint16_t kind, uint16_t width, uint16_t height, uint16_t flags, const std::string& data,
                           bool bigEndian)
{
    TextureTrailer t;
    t.kind = 5;
    t.width = width;
    t.height = height;
    return WriteTextureFile(WriteProceduralPayload(flags, width, height, kind, data, bigEndian), t, bigEndian);
}
}  // namespace

std::string WriteRippleTexture(uint16_t width, uint16_t height, uint16_t flags, bool bigEndian)
{
    return ProceduralFile(1, width, height, flags, "", bigEndian);
}

std::string WriteFireTexture(uint16_t width, uint16_t height, uint16_t flags, bool bigEndian)
{
    return ProceduralFile(2, width, height, flags, "", bigEndian);
}

std::string WriteVideoTexture(uint16_t width, uint16_t height, uint32_t videoKey, uint16_t flags, bool bigEndian)
{
    std::string data;
    // 8 counts this word and the key after it.
    PutU32(data, 8, false);
    PutU32(data, videoKey, false);
    return ProceduralFile(3, width, height, flags, data, bigEndian);
}

std::string WriteTextureParamsPayload(const ScatterRecord& r, bool bigEndian)
{
    std::string out;
    // The appends below fill exactly 64 bytes with no offsets written out, so adding or resizing
    // one shifts the fields after it. The two 16-bit values share the word at 12.
    PutU32(out, 0xC0DE1999u, bigEndian);
    PutU32(out, 0xC0DE2000u, bigEndian);
    PutU32(out, r.textureKey, bigEndian);
    PutU16(out, r.flags, bigEndian);
    PutU16(out, 0xFFFF, bigEndian);  // texture index, filled on load
    PutF32(out, r.size, bigEndian);
    PutU32(out, r.format, bigEndian);
    PutU32(out, 0x80000000u, bigEndian);
    PutF32(out, r.normalOffset, bigEndian);
    PutF32(out, r.jitter, bigEndian);
    PutF32(out, r.sizeVariation, bigEndian);
    PutF32(out, r.anisotropy, bigEndian);
    PutU32(out, 0xFFFFFFFFu, bigEndian);
    PutU32(out, 0, bigEndian);  // shared pixel link
    PutF32(out, r.fadeDistance, bigEndian);
    PutF32(out, r.height, bigEndian);
    PutU32(out, 0, bigEndian);
    return out;
}

std::string WritePaletteRefPayload(uint32_t raw, uint32_t palette, uint32_t alt, bool bigEndian)
{
    std::string out;
    PutU32(out, raw, bigEndian);
    PutU32(out, palette, bigEndian);
    // The payload is 8 bytes without the third key and 12 with it.
    if (alt != 0xFFFFFFFFu) PutU32(out, alt, bigEndian);
    return out;
}

std::string WriteAnimatedPayload(uint16_t value, const std::vector<AnimFrame>& frames, bool inStream, bool bigEndian)
{
    std::string out;
    PutU32(out, 0, bigEndian);
    PutU16(out, value, bigEndian);
    // The count has one byte, so frames may hold at most 255. Two frames take 8 + 2 * 8 = 24 bytes
    // in container form and 7 + 2 * 6 = 19 in a stream.
    out.push_back(char(frames.size()));
    if (!inStream) out.push_back(0);
    for (const AnimFrame& f : frames)
    {
        PutU32(out, f.key, bigEndian);
        PutU16(out, f.duration, bigEndian);
        if (!inStream) out.append(2, '\0');
    }
    return out;
}

std::string WriteNativePayload(uint32_t version, uint32_t subFormat, uint32_t width, uint32_t height,
                               uint32_t mipCount, const std::string& data, uint32_t paletteKey, bool bigEndian)
{
    std::string out;
    PutU32(out, version, bigEndian);
    PutU32(out, subFormat, bigEndian);
    PutU32(out, width, bigEndian);
    PutU32(out, height, bigEndian);
    PutU32(out, mipCount, bigEndian);
    if (version > 2) PutU32(out, 0, bigEndian);
    // The palette key follows the header, so data starts at 24 or 28 from version 3 and 4 bytes
    // earlier before it. Other sub-formats ignore paletteKey.
    if (subFormat == 1 || subFormat == 2) PutU32(out, paletteKey, bigEndian);
    return out + data;
}

std::string WritePaletteFile(const std::vector<uint32_t>& argb, bool alpha, uint32_t size)
{
    std::string out;
    for (uint32_t c : argb)
    {
        // Takes the colour apart from the top byte down: 0x80FF4020 gives FF 40 20, then 80 when
        // alpha is kept.
        out.push_back(char(c >> 16));
        out.push_back(char(c >> 8));
        out.push_back(char(c));
        if (alpha) out.push_back(char(c >> 24));
    }
    // size is a minimum: a longer palette is not cut.
    if (size > out.size()) out.append(size - out.size(), '\0');
    return out;
}

std::string WriteFontDescriptor(const std::vector<FontEntry>& entries, bool bigEndian)
{
    std::string out = "FONTDESC";
    PutU32(out, 0, bigEndian);
    for (const FontEntry& e : entries)
    {
        PutU32(out, e.code, bigEndian);
        PutF32(out, e.u0, bigEndian);
        PutF32(out, e.v0, bigEndian);
        PutF32(out, e.u1, bigEndian);
        PutF32(out, e.v1, bigEndian);
    }
    // No entry count is stored; this code value closes the list, so no entry may use it. One entry
    // makes a file of 12 + 20 + 4 = 36 bytes.
    PutU32(out, 0xFFFFFFFFu, bigEndian);
    return out;
}

}  // namespace contentkit
