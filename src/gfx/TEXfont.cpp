// Font tables: glyph rectangles of the codes 32..255 of a font texture, read
// from its font descriptor file.

#include <cstring>

#include "base/memory/Allocator.h"
#include "gfx/MATmaterial.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

// Tables are allocated one by one so that pointers to them stay valid while
// the array of pointers grows.
TEX_tdst_FontTable** s_Tables = nullptr;
// Entries of s_Tables from s_Count up to s_Capacity are uninitialised, so loops stop at s_Count.
uint32_t s_Count = 0;
uint32_t s_Capacity = 0;

constexpr uint32_t kMaxRemaps = 16;
// Each pair is the key to look for, then the second key to give to the tables that match it.
uint32_t s_Remaps[kMaxRemaps][2];
uint32_t s_RemapCount = 0;

void ClearGlyphs(TEX_tdst_FontTable* t)
{
    // The field order is U0, U1, V0, V1, so this is an empty width over the full height, not a
    // full rectangle.
    for (TEX_tdst_Glyph& g : t->ast_Glyphs) g = TEX_tdst_Glyph{0.0f, 0.0f, 0.0f, 1.0f};
}

// Returns a table with all bytes zero, glyphs included; keys, owner and sizes are left to the
// caller.
TEX_tdst_FontTable* Append()
{
    ixo::Allocator* a = MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT);
    if (s_Count == s_Capacity)
    {
        const uint32_t capacity = s_Capacity ? s_Capacity * 2 : 8;
        // The capacity changes only after the call returns, so a throw leaves the old array and
        // its bounds in agreement. Growth runs 8, 16, 32.
        s_Tables = static_cast<TEX_tdst_FontTable**>(a->ReallocOrThrow(s_Tables, capacity * sizeof(void*)));
        s_Capacity = capacity;
    }
    auto* t = static_cast<TEX_tdst_FontTable*>(a->MallocOrThrow(sizeof(TEX_tdst_FontTable)));
    std::memset(t, 0, sizeof(*t));
    s_Tables[s_Count++] = t;
    return t;
}

// Returns false so that a reader can log and leave in one statement.
bool Fail(uint32_t key, const char* what)
{
    ERR_LogPrintf("Bad content: key %08X: %s\n", key, what);
    return false;
}

}  // namespace

TEX_tdst_FontTable* TEX_Font_Find(uint32_t key)
{
    for (uint32_t i = 0; i < s_Count; ++i)
        if (s_Tables[i]->ul_Key == key) return s_Tables[i];
    return nullptr;
}

// Tables made for a texture have a null owner, so a null argument matches the first of those.
TEX_tdst_FontTable* TEX_Font_FindByOwner(const void* owner)
{
    for (uint32_t i = 0; i < s_Count; ++i)
        if (s_Tables[i]->p_Owner == owner) return s_Tables[i];
    return nullptr;
}

TEX_tdst_FontTable* TEX_Font_New(void* owner)
{
    TEX_tdst_FontTable* t = Append();
    t->p_Owner = owner;
    ClearGlyphs(t);
    return t;
}

TEX_tdst_FontTable* TEX_Font_GetForObject(GFX_tdst_Object* object, int32_t index)
{
    GFX_tdst_Object* material = object;
    if (material && GFX_ul_Type(material) == GFX_C_Type_MultiMaterial)
    {
        auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(material);
        const int32_t n = multi->l_NumberOfSubMaterials;
        // An index outside the list falls back to the first sub-material: with n = 3, index 5
        // reads entry 0.
        material = n > 0 && multi->dpst_SubMaterial ? multi->dpst_SubMaterial[index >= 0 && index < n ? index : 0]
                                                    : nullptr;
    }
    if (material && GFX_ul_Type(material) == GFX_C_Type_Material)
    {
        const MAT_tdst_Layer* layer = reinterpret_cast<MAT_tdst_LayeredMaterial*>(material)->pst_FirstLayer;
        TEX_tdst_Texture* texture = layer && layer->w_TextureId >= 0 ? TEX_List_GetTexture(layer->w_TextureId) : nullptr;
        if (texture && (texture->uw_Flags & TEX_Cuw_Paletted) && texture->w_Link >= 0)
            if (TEX_tdst_Texture* linked = TEX_List_GetTexture(texture->w_Link)) texture = linked;
        // The second key counts as well, so a table is also found under the key that a remap gave
        // it.
        if (texture)
            for (uint32_t i = 0; i < s_Count; ++i)
                if (s_Tables[i]->ul_Key == texture->ul_Key || s_Tables[i]->ul_Key2 == texture->ul_Key)
                    return s_Tables[i];
    }
    // The owner is the object itself, not the sub-material, so all sub-materials without a keyed
    // table share one table.
    if (TEX_tdst_FontTable* owned = TEX_Font_FindByOwner(object)) return owned;
    return TEX_Font_New(object);
}

uint32_t TEX_Font_Count()
{
    return s_Count;
}

TEX_tdst_FontTable* TEX_Font_Get(uint32_t index)
{
    return index < s_Count ? s_Tables[index] : nullptr;
}

// The layout is an 8-byte tag, 4 bytes that are skipped, entries of 20 bytes, then an end word of
// all ones.
bool TEX_Font_ReadDescriptor(TEX_tdst_FontTable* t, const uint8_t* data, uint32_t size, uint32_t fileKey)
{
    // Twelve bytes cover the tag and the end word. At exactly 12 the end word sits at offset 8,
    // the loop below starts past end, and the read succeeds with no glyphs.
    if (!data || size < 12) return Fail(fileKey, "font descriptor shorter than 12 bytes");
    if (std::memcmp(data, "FONTDESC", 8) != 0) return Fail(fileKey, "font descriptor without FONTDESC");
    const uint8_t* last = data + size - 4;
    if (LOA_ReadU32(&last, 0) != 0xFFFFFFFFu) return Fail(fileKey, "font descriptor without its end word");
    const uint8_t* c = data + 12;
    const uint8_t* end = data + size - 4;
    while (c < end)
    {
        // Keeps all five reads of an entry in front of the end word.
        if (end - c < 20) return Fail(fileKey, "font descriptor entry cut short");
        const uint32_t code = LOA_ReadU32(&c, 0);
        // This bound keeps code - 32 within 0..223; code 65 writes glyph 33.
        if (code < 32 || code > 255) return Fail(fileKey, "font descriptor character outside 32..255");
        const float a = LOA_ReadFloat(&c, 0);
        const float b = LOA_ReadFloat(&c, 0);
        const uint32_t cu = LOA_ReadU32(&c, 0);
        const uint32_t du = LOA_ReadU32(&c, 0);
        TEX_tdst_Glyph& g = t->ast_Glyphs[code - 32];
        // The first corner moves in by half a texel: 0.5 / 256 = 0.00195 for a width of 256. A
        // zero size adds nothing instead of dividing by zero.
        g.f_U0 = a + (t->uw_TextureWidth ? 0.5f / float(t->uw_TextureWidth) : 0.0f);
        g.f_V0 = b + (t->uw_TextureHeight ? 0.5f / float(t->uw_TextureHeight) : 0.0f);
        // The second corner gets no half texel; its bits go from the file into the floats
        // unchanged.
        std::memcpy(&g.f_U1, &cu, 4);
        std::memcpy(&g.f_V1, &du, 4);
    }
    return true;
}

// A reload reuses the table of the same key, so pointers handed out earlier stay valid and see the
// new glyphs.
TEX_tdst_FontTable* TEX_Font_LoadForTexture(uint32_t key, const TEX_tdst_FileDesc* desc)
{
    TEX_tdst_FontTable* t = TEX_Font_Find(key);
    if (!t)
    {
        t = Append();
        t->ul_Key = key;
    }
    // The sizes must be set before the descriptor is read, because the half-texel offsets are
    // computed from them.
    t->uw_TextureWidth = desc->uw_Width;
    t->uw_TextureHeight = desc->uw_Height;
    std::memset(t->ast_Glyphs, 0, sizeof(t->ast_Glyphs));
    const uint32_t fontKey = desc->aul_Param[0];
    if (fontKey == 0) return t;
    const bool stream = BIG_IsSpeedModeActive();
    // In speed mode the key table is not searched and the read below gets position 0 instead of a
    // looked-up one.
    if (!stream && LOA_KeyTable_Search(&BIG_gst.st_KeyTable, fontKey) == LOA_C_NotFound)
    {
        Fail(fontKey, "font descriptor missing");
        return t;
    }
    LOA_SetFetchKey(fontKey);
    uint32_t length = 0;
    const uint8_t* data = BIG_ReadFileToTemp(stream ? 0 : BIG_FindPositionOfKey(fontKey), &length, 1);
    LOA_SetFetchKey(BIG_C_InvalidKey);
    // Null data is passed with length 0 and is reported there. The result is ignored: the caller
    // gets the table even if only some glyphs were filled.
    TEX_Font_ReadDescriptor(t, data, data ? length : 0, fontKey);
    return t;
}

void TEX_Font_QueueRemap(uint32_t key, uint32_t key2)
{
    // A request that comes when sixteen are already waiting is dropped.
    if (s_RemapCount >= kMaxRemaps) return;
    s_Remaps[s_RemapCount][0] = key;
    s_Remaps[s_RemapCount][1] = key2;
    s_RemapCount++;
}

// Pairs are applied in queue order, so the later of two for one key wins. The queue is emptied
// even when no table matched, so tables must exist before this call.
void TEX_Font_ApplyRemaps()
{
    for (uint32_t r = 0; r < s_RemapCount; ++r)
        for (uint32_t i = 0; i < s_Count; ++i)
            if (s_Tables[i]->ul_Key == s_Remaps[r][0]) s_Tables[i]->ul_Key2 = s_Remaps[r][1];
    s_RemapCount = 0;
}

// Pointers from the find and get functions are invalid after this; the reset state lets Append
// start again from nothing.
void TEX_Font_Close()
{
    for (uint32_t i = 0; i < s_Count; ++i) MEM_Free(s_Tables[i]);
    MEM_Free(s_Tables);
    s_Tables = nullptr;
    s_Count = s_Capacity = 0;
    s_RemapCount = 0;
}

