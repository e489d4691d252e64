/*
 * Turns the bytes of a ".mft" file into a texture and draws strings from it. Load sets the
 * requested name and calls LoadFile, which reads the bytes, has Parse fill the glyph table and
 * coverage map, and hands BuildImage's result to the texture manager. DrawText needs both the
 * parsed glyphs and that texture. The object holds one texture at a time and gives it back before
 * the next load and on destruction.
 */
#include "pc/menu/FNT_PixmapFontQuil.h"

#include "menu/MNU_Util.h"
#include "menu/MNU_Visitor.h"
#include "pc/menu/MNU_Quil.h"
#include "render/PCTextureMgr.h"
#include "sdk/ERRors/ERRlog.h"

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The ".mft" layout.
constexpr size_t kNameAt = 15, kNameSize = 64, kLineHeightAt = 79, kGlyphsAt = 84, kGlyphRecord = 23;
// The glyph table ends where the words begin: 84 + 224 * 23 = 5236 for the characters 32 to 255.
// The two 16-bit sizes at 5244 end at 5248, where the map begins.
constexpr size_t kWordsAt = 5236, kSizeAt = 5244, kMapAt = 5248;
// Glyph records in the table: code, width, height, x and y offsets, advance,
// then four floats at byte 8 (left u, top v, right u, bottom v).
constexpr size_t kUvAt = 8;
constexpr size_t kTgaHeader = 18;

// Low byte first: 44 then 1 gives 44 + 256 = 300.
uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

float Float(const uint8_t* glyph, int i)
{
    float v;
    std::memcpy(&v, glyph + kUvAt + 4 * size_t(i), 4);
    return v;
}
}  // namespace

FNT_CPixmapFontQuil::~FNT_CPixmapFontQuil()
{
    ReleaseTexture();
}

void FNT_CPixmapFontQuil::ReleaseTexture()
{
    if (m_pTexture) g_PCTextureMgr.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
}

bool FNT_CPixmapFontQuil::Load(const std::string& folder, const char* name)
{
    SetName(name);
    if (LoadFile(folder + (name ? name : "") + ".mft")) return true;
    ERR_LogPrintf("[Error] FNT_CPixmapFontQuil::Load() - Unable to load '%s%s.mft\n", folder.c_str(), name ? name : "");
    return false;
}

bool FNT_CPixmapFontQuil::LoadFile(const std::string& path)
{
    // The old texture goes first, so a failed load leaves none and DrawText then draws nothing.
    ReleaseTexture();
    std::vector<uint8_t> file;
    if (!MNU_ReadFromPack(path, &file) && !MNU_ReadFromDisk(path, &file, "FNT_CPixmapFontQuil", "Font")) return false;
    if (!Parse(file)) return false;
    const std::vector<uint8_t> image = BuildImage();
    // Parse has already replaced the name with the file's own, so the texture is created under
    // that one.
    m_pTexture = g_PCTextureMgr.CreateTextureFromMemory(GetName(), image.data(), image.size(), 1);
    return m_pTexture != nullptr;
}

bool FNT_CPixmapFontQuil::Parse(const std::vector<uint8_t>& file)
{
    // The length and size checks come before any member changes, so a file they reject leaves the
    // parsed data as it was.
    if (file.size() < kMapAt) return false;
    const uint8_t* bytes = file.data();
    const uint16_t w = U16(bytes + kSizeAt), h = U16(bytes + kSizeAt + 2);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
    const uint64_t mapSize = uint64_t(w) * h;
    if (uint64_t(file.size()) < kMapAt + mapSize) return false;

    char name[kNameSize + 1] = {};
    std::memcpy(name, bytes + kNameAt, kNameSize);
    SetName(name);
    m_ucLineHeight = bytes[kLineHeightAt];
    for (int i = 0; i < kGlyphCount; ++i)
    {
        const uint8_t* record = bytes + kGlyphsAt + size_t(i) * kGlyphRecord;
        uint8_t* glyph = m_aucGlyphs[i];
        std::memset(glyph, 0, kGlyphSize);
        // A file record is packed in 7 + 16 = 23 bytes; in memory byte 7 stays zero so that the
        // floats start at byte 8. DrawText reads the width at 2, height at 3, offsets at 4 and 5
        // and advance at 6.
        std::memcpy(glyph, record, 7);                   // code, sizes, offsets, advance
        std::memcpy(glyph + kUvAt, record + 7, 16);      // the four texture coordinates
    }
    std::memcpy(m_aulWords, bytes + kWordsAt, sizeof m_aulWords);
    std::free(m_pBuffer);
    m_pBuffer = std::malloc(size_t(mapSize));
    if (!m_pBuffer) return false;
    std::memcpy(m_pBuffer, bytes + kMapAt, size_t(mapSize));
    m_uwMapWidth = w;
    m_uwMapHeight = h;
    return true;
}

std::vector<uint8_t> FNT_CPixmapFontQuil::BuildImage() const
{
    const size_t texels = size_t(m_uwMapWidth) * m_uwMapHeight;
    // A 256 x 128 map gives 18 + 32768 * 4 = 131090 bytes. The fill of 255 already makes the
    // colours white, so the loop below writes alpha alone, first at byte 21.
    std::vector<uint8_t> image(kTgaHeader + texels * 4, 255);
    uint8_t* header = image.data();
    std::memset(header, 0, kTgaHeader);
    header[2] = 2;  // uncompressed true colour
    header[12] = uint8_t(m_uwMapWidth), header[13] = uint8_t(m_uwMapWidth >> 8);
    header[14] = uint8_t(m_uwMapHeight), header[15] = uint8_t(m_uwMapHeight >> 8);
    header[16] = 32;
    header[17] = 32;  // first row at the top
    const auto* coverage = static_cast<const uint8_t*>(m_pBuffer);
    for (size_t i = 0; i < texels; ++i) image[kTgaHeader + 4 * i + 3] = coverage[i];  // white, alpha = coverage
    return image;
}

void FNT_CPixmapFontQuil::DrawText(const char16_t* text, float x, float y, float scale, uint32_t color, bool bold,
                                   bool italics, bool, int32_t count)
{
    if (!text || !m_pTexture) return;
    const float sx = MNU_ScaleX(), sy = MNU_ScaleY();
    const float pageHeight = float(MNU_gw_PageHeight);
    // Italics move both edges of a quad by a quarter of the width of '@': 16 units at sx 2 give 8
    // pixels.
    const float slant = italics ? float(m_aucGlyphs['@' - kFirstGlyph][2]) * sx * 0.25f : 0.0f;
    // Drawn larger or smaller than its texels, a glyph's cell is read half a
    // texel inside its edges: the filter would otherwise blend in the edge
    // of the next cell of the map (a line over or under the letter).
    const bool scaled = scale * sx != 1.0f || scale * sy != 1.0f;
    const float insetU = scaled && m_uwMapWidth ? 0.5f / float(m_uwMapWidth) : 0.0f;
    const float insetV = scaled && m_uwMapHeight ? 0.5f / float(m_uwMapHeight) : 0.0f;
    float pen = x;
    for (int32_t i = 0; i < count && text[i]; ++i)
    {
        const char16_t c = text[i];
        // A skipped character uses up one of count but does not move the pen.
        if (c < kFirstGlyph || c >= kFirstGlyph + kGlyphCount) continue;  // the file has no glyph
        const uint8_t* g = m_aucGlyphs[c - kFirstGlyph];
        const float left = (scale * float(int8_t(g[4])) + pen) * sx;
        // The y passed in runs up the page and the screen's runs down: page height 480, y 100,
        // offset 20 and sy 2 give (480 - 120) * 2 = 720.
        const float top = (pageHeight - (y + scale * float(int8_t(g[5])))) * sy;
        const float x0 = MNU_LowEdge(left) + slant, x1 = MNU_HighEdge(left + scale * float(g[2]) * sx) + slant;
        const float y0 = MNU_LowEdge(top), y1 = MNU_HighEdge(top + scale * float(g[3]) * sy);
        // Never more than a quarter of the cell (a cell of one texel or less).
        const float du = std::min(insetU, std::fabs(Float(g, 2) - Float(g, 0)) / 4.0f),
                    dv = std::min(insetV, std::fabs(Float(g, 3) - Float(g, 1)) / 4.0f);
        // Each edge moves towards the opposite one, also when the coordinates run backwards.
        const float u0 = Float(g, 0) + (Float(g, 2) >= Float(g, 0) ? du : -du),
                    u1 = Float(g, 2) - (Float(g, 2) >= Float(g, 0) ? du : -du),
                    v0 = Float(g, 1) + (Float(g, 3) >= Float(g, 1) ? dv : -dv),
                    v1 = Float(g, 3) - (Float(g, 3) >= Float(g, 1) ? dv : -dv);
        MNU_gpfn_DrawQuad(x0, y0, x1, y1, u0, v0, u1, v1, color, color, color, color, 0.0f, 1, m_pTexture);
        if (bold)
            MNU_gpfn_DrawQuad(x0 + scale * sx, y0, x1 + scale * sx, y1, u0, v0, u1, v1, color, color, color, color,
                              0.0f, 1, m_pTexture);
        // The pen stays in unrounded page units, so the pixel rounding of one quad does not shift
        // the next.
        pen += scale * float(g[6]);
    }
}

void FNT_CExternalFontQuil::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitExternalFont(this);
}
