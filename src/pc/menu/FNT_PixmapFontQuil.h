#pragma once

// The engine's fonts. The pixmap font reads a ".mft" file: a glyph table
// for the characters 32 to 255 and a coverage map from which a white
// texture with the coverage as alpha is built (named after the font). Each
// character is one quad of that texture; bold draws it twice. The external
// font only answers for its kind: it never loads, so a package asking for
// one gets no font.

#include "menu/FNT_Font.h"

#include <cstdint>
#include <string>
#include <vector>

struct PCNamedTexture;

class FNT_CPixmapFontQuil : public FNT_CPixmapFont
{
public:
    /// Coverage maps are at most this many texels across and down.
    static constexpr uint32_t kMaxSide = 4096;

    ~FNT_CPixmapFontQuil() override;
    /// Loads folder + name + ".mft"; the file's own name replaces name.
    bool Load(const std::string& folder, const char* name) override;
    void DrawText(const char16_t* text, float x, float y, float scale, uint32_t color, bool bold, bool italics,
                  bool underline, int32_t count) override;

    /// Parses a whole ".mft" file; false when a part is short or the map's
    /// size is 0 or above kMaxSide.
    bool Parse(const std::vector<uint8_t>& file);
    /// The coverage map as a 32-bit top-down TGA image in memory.
    std::vector<uint8_t> BuildImage() const;
    PCNamedTexture* GetTexture() const { return m_pTexture; }
    uint16_t GetMapWidth() const { return m_uwMapWidth; }
    uint16_t GetMapHeight() const { return m_uwMapHeight; }

private:
    bool LoadFile(const std::string& path);
    void ReleaseTexture();

    uint16_t m_uwMapWidth = 0;
    uint16_t m_uwMapHeight = 0;
    PCNamedTexture* m_pTexture = nullptr;
};

class FNT_CExternalFontQuil : public FNT_CFont
{
public:
    bool Load(const std::string&, const char*) override { return false; }
    void DrawText(const char16_t*, float, float, float, uint32_t, bool, bool, bool, int32_t) override {}
    int32_t GetCharWidth(char16_t) const override { return 0; }
    int32_t GetTextWidth(const char16_t*) const override { return 0; }
    bool Scales() const override { return false; }
    int32_t GetKind() const override { return FNT_E_EXTERNAL; }
    void Accept(MNU_CVisitor& visitor) override;
};
