/*
 * Implements the shared part of the menu fonts: a bounded name, the visitor calls and text
 * measuring that sums the advances of a pixmap font's glyph table.
 */
#include "menu/FNT_Font.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_Visitor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define MNU_MODULE "Common/FNT_Font"

void FNT_CFont::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitFont(this);
}

void FNT_CFont::SetName(const char* name)
{
    MNU_ASSERT(name);
    MNU_ASSERT(!name || std::strlen(name) <= MAX_NAME_STRLEN);
    // A null name is stored as empty and a longer one is cut at 64 bytes, which leaves room for
    // the terminator when the assert hook returns.
    size_t length = name ? std::min(std::strlen(name), MAX_NAME_STRLEN) : 0;
    if (length) std::memcpy(m_szName, name, length);
    m_szName[length] = '\0';
}

FNT_CPixmapFont::FNT_CPixmapFont() = default;

FNT_CPixmapFont::~FNT_CPixmapFont()
{
    std::free(m_pBuffer);
}

void FNT_CPixmapFont::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitPixmapFont(this);
}

int32_t FNT_CPixmapFont::GetCharWidth(char16_t c) const
{
    if (c < kFirstGlyph || c >= kFirstGlyph + kGlyphCount) return 0;
    return m_aucGlyphs[c - kFirstGlyph][6];
}

int32_t FNT_CPixmapFont::GetTextWidth(const char16_t* text) const
{
    int32_t width = 0;
    // Characters above 255 add 0 but do not end the loop.
    for (; text && *text >= kFirstGlyph; ++text) width += GetCharWidth(*text);
    return width;
}

#undef MNU_MODULE
