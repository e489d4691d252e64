#pragma once

// Fonts of menu texts. The framework draws through this interface; the
// engine binding supplies the concrete fonts (pixmap and external) through
// the font server's factory. Texts are UTF-16; page coordinates of a draw
// are measured upwards from the bottom of the page.

#include "menu/MNU_Types.h"

#include <cstdint>
#include <string>

class MNU_CVisitor;

class FNT_CFont
{
public:
    static constexpr size_t MAX_NAME_STRLEN = 64;

    virtual ~FNT_CFont() = default;
    /// Reads the font file name from folder.
    virtual bool Load(const std::string& folder, const char* name) = 0;
    virtual void DrawText(const char16_t* text, float x, float y, float scale, uint32_t color, bool bold,
                          bool italics, bool underline, int32_t count) = 0;
    virtual int32_t GetCharWidth(char16_t c) const = 0;
    /// The width of the text up to its first control character.
    virtual int32_t GetTextWidth(const char16_t* text) const = 0;
    /// True when texts follow their state's height (scale = height / line height).
    virtual bool Scales() const = 0;
    virtual int32_t GetKind() const = 0;
    virtual void Accept(MNU_CVisitor& visitor);

    /// A name holds at most 64 bytes.
    void SetName(const char* name);
    const char* GetName() const { return m_szName; }
    uint8_t m_ucLineHeight = 0;
    /// Vertical offset of the drawn lines, set from the package (external fonts).
    int32_t m_lOffsetY = 0;

private:
    char m_szName[MAX_NAME_STRLEN + 1] = {};
};

/// The pixmap font's base: a glyph table of the characters 32 to 255 whose
/// byte 6 is the advance. Loading and drawing belong to the engine binding.
class FNT_CPixmapFont : public FNT_CFont
{
public:
    static constexpr int kFirstGlyph = 32;
    static constexpr int kGlyphCount = 224;
    static constexpr int kGlyphSize = 24;

    FNT_CPixmapFont();
    ~FNT_CPixmapFont() override;
    void Accept(MNU_CVisitor& visitor) override;
    /// 0 below 32 and above 255 (no glyph), else the advance.
    int32_t GetCharWidth(char16_t c) const override;
    int32_t GetTextWidth(const char16_t* text) const override;
    bool Scales() const override { return true; }
    int32_t GetKind() const override { return FNT_E_PIXMAP; }

protected:
    uint8_t m_aucGlyphs[kGlyphCount][kGlyphSize] = {};
    uint32_t m_aulWords[2] = {0, 0};
    void* m_pBuffer = nullptr;  ///< C-heap block the binding fills; freed here
};
