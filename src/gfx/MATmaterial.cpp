// Multi-materials (type 4) and layered materials (type 5): creation, loading
// with the conversions of older versions, copy, reference counting, the
// material flags word and the queries the renderers and scripts use.

#include "gfx/MATmaterial.h"

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIscatter.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXtexparams.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

// Static storage, so it must never reach OBJ_Free; MAT_ReleaseLayered turns it away for that
// reason. Its type pointer is null until MAT_InitTypes runs, so type queries on it have to wait
// until then. The 0x10 equals what MAT_ComputeFlags gives a material without layers.
MAT_tdst_LayeredMaterial MAT_gst_DefaultMaterial = {{nullptr, 0}, 0xFFFFFFFF, 0, nullptr, 0x10};

namespace
{

// The bits of 1.0f: scale 1 in the high bits, with the offset and rotation bits all zero.
constexpr uint32_t kIdentityParam = 0x3F800000;
constexpr uint32_t kMaxSubMaterials = 255;

bool IsType(const GFX_tdst_Object* o, uint32_t type)
{
    return o && GFX_ul_Type(o) == type;
}

// The cast holds because st_Header is the first member. Null or any other type gives null, so
// callers test the result instead of checking the type themselves.
MAT_tdst_MultiMaterial* AsMulti(GFX_tdst_Object* o)
{
    return IsType(o, GFX_C_Type_MultiMaterial) ? reinterpret_cast<MAT_tdst_MultiMaterial*>(o) : nullptr;
}

MAT_tdst_LayeredMaterial* AsLayered(GFX_tdst_Object* o)
{
    return IsType(o, GFX_C_Type_Material) ? reinterpret_cast<MAT_tdst_LayeredMaterial*>(o) : nullptr;
}

// Gives back one texture reference per textured layer, matching the retain made when the layer was
// loaded or copied. The next pointer is read before the layer is freed.
void FreeLayers(MAT_tdst_LayeredMaterial* m)
{
    for (MAT_tdst_Layer* l = m->pst_FirstLayer; l;)
    {
        MAT_tdst_Layer* next = l->pst_Next;
        if (l->w_TextureId != -1) TEX_List_RemoveTexture(l->w_TextureId);
        OBJ_Free(l);
        l = next;
    }
    m->pst_FirstLayer = nullptr;
}

// Returns null so that a loader can report the error and leave in one statement.
GFX_tdst_Object* Bad(const OBJ_tdst_LoadCursor* c, const char* what)
{
    OBJ_Cursor_ContentError(c, what);
    return nullptr;
}

/// A sub-material slot may name any graphic object through its content key,
/// even one that holds the multi-material: queries and copies follow only
/// layered materials (which hold no other graphic object), so they never loop.
bool Followed(GFX_tdst_Object* sub)
{
    return sub && GFX_ul_Type(sub) == GFX_C_Type_Material;
}

/// A slot's object is retained and released with the multi-material whatever
/// its type (a slot naming a geometry or a light would leak it otherwise),
/// except another multi-material: two naming each other would release in a
/// loop. No other type releases a multi-material it holds.
bool Counted(GFX_tdst_Object* sub)
{
    return sub && GFX_ul_Type(sub) != GFX_C_Type_MultiMaterial;
}

/// Slot i is the first slot naming its object: an object named by several
/// slots is retained and released once, so content repeating a key cannot
/// release it past its last reference.
bool FirstSlot(GFX_tdst_Object* const* slots, int32_t i)
{
    for (int32_t k = 0; k < i; ++k)
        if (slots[k] == slots[i]) return false;
    return true;
}

uint32_t LayeredFlagsOf(GFX_tdst_Object* o)
{
    return Followed(o) ? o->pst_Type->pfn_GetMaterialFlags(o, 0) : 0;
}

}  // namespace

// Multi-materials.

MAT_tdst_MultiMaterial* MAT_AllocMulti()
{
    // MAT_SetSubMaterialCount frees whatever table it finds, so the table pointer must be null in
    // a new object.
    auto* m = OBJ_New<MAT_tdst_MultiMaterial>();
    GFX_Object_Init(&m->st_Header, GFX_C_Type_MultiMaterial);
    return m;
}

// Replaces the table without carrying over or releasing the old slots, so call it only while the
// table holds no references. A count outside 0 to 255 is not clamped but becomes 0: 256 leaves an
// empty material with a null table.
void MAT_SetSubMaterialCount(GFX_tdst_Object* material, int32_t count)
{
    MAT_tdst_MultiMaterial* m = AsMulti(material);
    if (!m) return;
    if (count < 0 || uint32_t(count) > kMaxSubMaterials) count = 0;
    OBJ_Free(m->dpst_SubMaterial);
    m->l_NumberOfSubMaterials = count;
    m->dpst_SubMaterial =
        count ? static_cast<GFX_tdst_Object**>(OBJ_p_Alloc(uint32_t(count) * sizeof(GFX_tdst_Object*))) : nullptr;
}

GFX_tdst_Object* MAT_CreateMulti(uint32_t)
{
    MAT_tdst_MultiMaterial* m = MAT_AllocMulti();
    MAT_SetSubMaterialCount(&m->st_Header, 1);
    return &m->st_Header;
}

GFX_tdst_Object* MAT_LoadMulti(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t)
{
    uint32_t count = OBJ_Cursor_U32(c);
    // An oversized count is read as an empty material, not as an error, and its keys are left
    // unread.
    if (count > kMaxSubMaterials) count = 0;
    // Checked before anything is allocated, so failure has nothing to free. Each key takes 4
    // bytes.
    if (c->b_Bad || !OBJ_Cursor_Fits(c, count, 4))
        return Bad(c, "multi-material sub-material keys beyond the data");
    MAT_tdst_MultiMaterial* m = MAT_AllocMulti();
    MAT_SetSubMaterialCount(&m->st_Header, int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = OBJ_Cursor_U32(c);
        // Keys 0 and 0xFFFFFFFF mean an empty slot. For the others the address of the slot itself
        // is handed over, so the table must not be reallocated while references are pending.
        if (key != 0xFFFFFFFF && key != 0)
            LOA_AddPendingRef(key, reinterpret_cast<void**>(&m->dpst_SubMaterial[i]), &GFX_ul_CallbackLoadObject, 0);
    }
    return &m->st_Header;
}

// Passes every release on to the sub-materials, not just the last one, because MAT_RetainMulti
// passes on every retain. The two must apply the same FirstSlot and Counted tests or the counts
// drift apart. Returns the references left.
int32_t MAT_ReleaseMulti(GFX_tdst_Object* material)
{
    MAT_tdst_MultiMaterial* m = AsMulti(material);
    if (!m) return 0;
    for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i)
        if (FirstSlot(m->dpst_SubMaterial, i) && Counted(m->dpst_SubMaterial[i])) GFX_Release(m->dpst_SubMaterial[i]);
    // With 2 references, one remains and 1 is returned. With 1 the object is freed and 0 returned;
    // a count already at 0 also frees and returns -1.
    const int32_t before = m->st_Header.l_RefCount--;
    if (before > 1) return m->st_Header.l_RefCount;
    OBJ_Free(m->dpst_SubMaterial);
    LOA_UnregisterAddress(m);
    OBJ_Free(m);
    return before - 1;
}

GFX_tdst_Object* MAT_RetainMulti(GFX_tdst_Object* material)
{
    MAT_tdst_MultiMaterial* m = AsMulti(material);
    if (!m) return material;
    for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i)
        if (FirstSlot(m->dpst_SubMaterial, i) && Counted(m->dpst_SubMaterial[i])) GFX_Retain(m->dpst_SubMaterial[i]);
    ++m->st_Header.l_RefCount;
    return material;
}

// Index -1 asks for the multi-material's own word. Any other index outside the table falls to the
// last slot: with 3 slots, both 7 and -5 read slot 2. Slots that are empty or not layered answer
// 0.
uint32_t MAT_GetMultiFlags(GFX_tdst_Object* material, int32_t index)
{
    MAT_tdst_MultiMaterial* m = AsMulti(material);
    if (!m) return 0;
    if (index == -1) return m->ul_Flags;
    // A multi-material without sub-materials has none to answer for.
    if (m->l_NumberOfSubMaterials <= 0) return 0;
    if (index < 0 || index > m->l_NumberOfSubMaterials - 1) index = m->l_NumberOfSubMaterials - 1;
    return LayeredFlagsOf(m->dpst_SubMaterial[index]);
}

// Layered materials.

GFX_tdst_Object* MAT_CreateLayered(uint32_t)
{
    auto* m = OBJ_New<MAT_tdst_LayeredMaterial>();
    GFX_Object_Init(&m->st_Header, GFX_C_Type_Material);
    MAT_ComputeFlags(m);
    return &m->st_Header;
}

GFX_tdst_Object* MAT_LoadLayered(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t version)
{
    // Taken before any read, since the version 1 test below needs the full size. The 8 is added to
    // the bytes left, so a size of 64 means 56 bytes remained on entry.
    const uint32_t size = OBJ_Cursor_Left(c) + 8;
    OBJ_Cursor_Skip(c, 8, LOA_C_StreamAbsent);
    uint32_t colour = OBJ_Cursor_U32(c);
    OBJ_Cursor_Skip(c, 8, LOA_C_StreamAbsent);
    uint32_t options = OBJ_Cursor_U32(c);
    const uint32_t hasLayers = OBJ_Cursor_U32(c);
    OBJ_Cursor_U32(c);  // material flags: recomputed below
    if (version >= 2 || (version == 1 && size == 64)) OBJ_Cursor_Skip(c, 4, LOA_C_StreamAbsent);
    // One check covers all the header reads above, and no object exists yet to clean up.
    if (c->b_Bad) return Bad(c, "layered material shorter than its header");

    if (version <= 3) colour = MATH_ul_HalveOldColor(colour);
    // The stored options are dropped for these versions. 26 is 0x1A, which lacks the decal bit, so
    // their layers never receive the decal flag below.
    if (version < 2) options = 26;

    auto* m = OBJ_New<MAT_tdst_LayeredMaterial>();
    GFX_Object_Init(&m->st_Header, GFX_C_Type_Material);
    m->ul_Colour = colour;
    m->ul_Options = options;
    // Points at the pointer to fill next, first the material's and then each layer's, which keeps
    // the stored order without a special case for the first layer.
    MAT_tdst_Layer** link = &m->pst_FirstLayer;
    for (uint32_t more = hasLayers; more;)
    {
        // Each record opens with a word telling whether another follows; hasLayers plays that part
        // for the first one.
        more = OBJ_Cursor_U16(c);
        const uint16_t alpha = OBJ_Cursor_U16(c);
        uint32_t flags = OBJ_Cursor_U32(c);
        const uint32_t u = OBJ_Cursor_U32(c);
        const uint32_t v = OBJ_Cursor_U32(c);
        uint32_t anim = version >= 3 ? OBJ_Cursor_U32(c) & ~0x000F0000u : 0;
        const uint32_t key = OBJ_Cursor_U32(c);
        if (c->b_Bad)
        {
            // The current record has no layer yet, so releasing the material frees exactly the
            // layers already linked.
            MAT_ReleaseLayered(&m->st_Header);
            return Bad(c, "layered material layer beyond the data");
        }
        // Older flags kept a four-bit colour source at bit 12; it becomes three bits at bit 13,
        // and bit 12 ends up clear. Blend modes above 2 move down by one. For example 0x00039000
        // holds blend 3 and source 9, which become 2 and 7, giving 0x0002E000.
        if (version <= 4)
        {
            uint32_t blend = MAT_ul_BlendMode(flags);
            if (blend > 2) --blend;
            uint32_t source = (flags >> 12) & 15;
            if (source == 9) source = 7;
            flags = (flags & ~0x000FF000u) | (blend << 16) | ((source & 7) << 13);
        }
        // Builds the top byte of the animation word from flag bits 24 to 29 and keeps the lower 24
        // bits. A value of 32 gives 128 x 1.0119, truncated to 129.
        if (version < 6)
        {
            const uint32_t bits = (flags >> 24) & 0x3F;
            anim = (anim & 0x00FFFFFF) | (uint32_t(float(bits * 4) * 1.0119047f) << 24);
        }
        if (options & MAT_Cul_OptionDecal) flags |= MAT_Cul_LayerDecal;
        auto* layer = OBJ_New<MAT_tdst_Layer>();
        layer->uw_Alpha = alpha;
        layer->ul_Flags = flags;
        layer->ul_UParams = u;
        layer->ul_VParams = v;
        layer->ul_AnimWord = anim;
        layer->w_TextureId = -1;
        if (key != 0xFFFFFFFF)
        {
            layer->w_TextureId = TEX_List_AddTexture(key, 0, 0);
            // Taken only for a valid index, since adding can yield -1; FreeLayers gives this
            // reference back.
            if (layer->w_TextureId != -1) TEX_List_RetainTexture(layer->w_TextureId);
        }
        *link = layer;
        link = &layer->pst_Next;
    }
    // Has to follow the loop, because the flags depend on the whole chain.
    MAT_ComputeFlags(m);
    return &m->st_Header;
}

int32_t MAT_ReleaseLayered(GFX_tdst_Object* material)
{
    MAT_tdst_LayeredMaterial* m = AsLayered(material);
    if (!m || m == &MAT_gst_DefaultMaterial) return 0;
    const int32_t before = m->st_Header.l_RefCount--;
    if (before > 1) return m->st_Header.l_RefCount;
    FreeLayers(m);
    LOA_UnregisterAddress(m);
    OBJ_Free(m);
    return before - 1;
}

// Builds a separate layer chain, so editing the copy's layers leaves the source alone. The
// reference count is not copied: GFX_Object_Init sets up a new header.
MAT_tdst_LayeredMaterial* MAT_CopyLayered(const MAT_tdst_LayeredMaterial* source)
{
    auto* m = OBJ_New<MAT_tdst_LayeredMaterial>();
    GFX_Object_Init(&m->st_Header, GFX_C_Type_Material);
    m->ul_Colour = source->ul_Colour;
    m->ul_Options = source->ul_Options;
    m->ul_MaterialFlags = source->ul_MaterialFlags;
    MAT_tdst_Layer** link = &m->pst_FirstLayer;
    for (const MAT_tdst_Layer* l = source->pst_FirstLayer; l; l = l->pst_Next)
    {
        auto* copy = OBJ_New<MAT_tdst_Layer>();
        *copy = *l;
        // The struct assignment also copied the source's link; without this reset the two
        // materials would share, and later both free, the remaining layers.
        copy->pst_Next = nullptr;
        // Both layers now name the texture and each will remove it once when freed.
        if (copy->w_TextureId != -1) TEX_List_RetainTexture(copy->w_TextureId);
        *link = copy;
        link = &copy->pst_Next;
    }
    return m;
}

// Copies a layered material with its layers, or a multi-material with its layered sub-materials.
// Since only layered ones are followed, the recursion goes one level deep. A material named by two
// slots becomes two separate copies, each retained once. Other types give null.
GFX_tdst_Object* MAT_Duplicate(GFX_tdst_Object* material)
{
    if (MAT_tdst_MultiMaterial* multi = AsMulti(material))
    {
        MAT_tdst_MultiMaterial* m = MAT_AllocMulti();
        MAT_SetSubMaterialCount(&m->st_Header, multi->l_NumberOfSubMaterials);
        m->ul_Flags = multi->ul_Flags;
        for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i)
            if (Followed(multi->dpst_SubMaterial[i]))
                m->dpst_SubMaterial[i] = GFX_Retain(MAT_Duplicate(multi->dpst_SubMaterial[i]));
        return &m->st_Header;
    }
    if (MAT_tdst_LayeredMaterial* layered = AsLayered(material))
    {
        MAT_tdst_LayeredMaterial* m = MAT_CopyLayered(layered);
        m->ul_Options |= MAT_Cul_OptionOwnCopy;
        return &m->st_Header;
    }
    return nullptr;
}

// Derives the flags word from the options and the layers, and also normalises the layers' U words.
// Run it again after changing a layer's flags or the options, because the queries read the stored
// result.
void MAT_ComputeFlags(MAT_tdst_LayeredMaterial* m)
{
    MAT_tdst_Layer* first = m->pst_FirstLayer;
    if (!first)
    {
        m->ul_MaterialFlags = 0x10;
        return;
    }
    uint32_t flags = (m->ul_Options & MAT_Cul_OptionDecal) ? 0x600 : 0;
    // Only the first layer decides the transparency bits; later layers cannot set them.
    if (MAT_ul_BlendMode(first->ul_Flags) || (first->ul_Flags & MAT_Cul_LayerTransparent)) flags |= 0xC0;
    for (MAT_tdst_Layer* l = first; l; l = l->pst_Next)
    {
        // A pair that is 1.0 in both words, or has a zero in either, ends with U at zero. V is
        // left as it is, so a zero U word is enough to recognise these pairs.
        if ((l->ul_UParams == kIdentityParam && l->ul_VParams == kIdentityParam) || !l->ul_UParams || !l->ul_VParams)
            l->ul_UParams = 0;
        switch (MAT_ul_ColourSource(l->ul_Flags))
        {
            case 1: flags |= 0x22; break;
            case 2: flags |= 0x4; break;
            case 3: flags |= 0x10; break;
            case 4: flags |= 0x8; break;
            // Source 7 adds nothing, while 0, 5 and 6 fall to the default bit.
            case 7: break;
            default: flags |= 0x1; break;
        }
        // The alpha flag keeps a layer from adding 0x10 here; the switch above may still have set
        // it through source 3.
        if (!(l->ul_Flags & MAT_Cul_LayerAlpha))
        {
            if (MAT_ul_BlendMode(l->ul_Flags) <= 1) flags |= 0x10;
            if (l->ul_Flags & MAT_Cul_LayerOpaqueSource) flags |= 0x10;
        }
        const uint32_t mode = MAT_ul_TexCoordMode(l->ul_Flags);
        if (mode == 3 || mode == 4) flags |= 0x20;
        if (l->ul_Flags & MAT_Cul_LayerFlag8) flags |= 0x100;
    }
    m->ul_MaterialFlags = flags;
}

uint32_t MAT_GetLayeredFlags(GFX_tdst_Object* material, int32_t)
{
    MAT_tdst_LayeredMaterial* m = AsLayered(material);
    return m ? m->ul_MaterialFlags : 0;
}

// Queries.

uint32_t GFX_GetMaterialFlags(GFX_tdst_Object* material, int32_t index, const GEO_tdst_Geometry* g)
{
    // Differs from the default material, whose flags are 0x10 alone.
    if (!material) return 0x11;
    MAT_tdst_MultiMaterial* multi = AsMulti(material);
    if (!multi || !g || index != -1) return material->pst_Type->pfn_GetMaterialFlags(material, index);
    // Merges the flags of the sub-materials the geometry uses. Most bits need just one element,
    // but 0x40 and 0x200 need all of them. For elements with 0xD0 and 0x10, any is 0xD0 and all is
    // 0, so the result is 0x90: 0x80 survives and 0x40 does not.
    uint32_t any = 0, all = 0x240;
    for (int32_t e = 0; e < g->l_NbElements; ++e)
    {
        const uint32_t f = material->pst_Type->pfn_GetMaterialFlags(material, g->dst_Element[e].l_MaterialId);
        any |= f;
        all &= f;
    }
    return (any & ~0x240u) | all;
}

// A layered material is transparent with either bit of 0xC0. For a multi-material 0x40 settles it
// at once, while 0x80 alone leaves the answer to the elements when index is -1 and a geometry is
// given.
bool GFX_IsMaterialTransparent(GFX_tdst_Object* material, int32_t index, const GEO_tdst_Geometry* g)
{
    if (!material) return false;
    if (!AsMulti(material)) return (material->pst_Type->pfn_GetMaterialFlags(material, index) & 0xC0) != 0;
    const uint32_t f = material->pst_Type->pfn_GetMaterialFlags(material, index);
    if (f & 0x40) return true;
    if (!(f & 0x80)) return false;
    if (index != -1 || !g) return true;
    uint32_t any = 0;
    for (int32_t e = 0; e < g->l_NbElements; ++e)
    {
        any |= material->pst_Type->pfn_GetMaterialFlags(material, g->dst_Element[e].l_MaterialId);
        // One transparent element is enough, so the scan stops at the first.
        if (any & 0xC0) return true;
    }
    return false;
}

GFX_tdst_Object* MAT_PickSubMaterial(GFX_tdst_Object* material, int32_t id)
{
    MAT_tdst_MultiMaterial* m = AsMulti(material);
    if (!m) return material;
    if (m->l_NumberOfSubMaterials <= 0) return nullptr;
    // Negative ids also go to the last slot: with 4 slots, -1 picks slot 3. That slot may itself
    // be empty, so callers must expect null.
    if (id < 0 || id > m->l_NumberOfSubMaterials - 1) id = m->l_NumberOfSubMaterials - 1;
    return m->dpst_SubMaterial[id];
}

void MAT_GetSubMaterialData(GFX_tdst_Object* material, uint32_t** out, int32_t index)
{
    *out = nullptr;
    // Hands out the address of the colour inside the material, not a copy: a write through it
    // affects every user of the material, and the pointer dies with it.
    if (MAT_tdst_LayeredMaterial* m = AsLayered(MAT_PickSubMaterial(material, index))) *out = &m->ul_Colour;
}

void MAT_GetLayer(GFX_tdst_Object* material, MAT_tdst_Layer** out, int32_t subMaterial, int32_t layer)
{
    *out = nullptr;
    MAT_tdst_LayeredMaterial* m = AsLayered(MAT_PickSubMaterial(material, subMaterial));
    if (!m || layer < 0) return;
    MAT_tdst_Layer* l = m->pst_FirstLayer;
    // Stops at the end of the chain, so asking for layer 2 of a two-layer material gives null.
    for (int32_t i = 0; l && i < layer; ++i) l = l->pst_Next;
    *out = l;
}

void MAT_MarkUsedTextures(GFX_tdst_Object* material, uint8_t* used)
{
    if (MAT_tdst_MultiMaterial* multi = AsMulti(material))
    {
        // Nested multi-materials are skipped, as two naming each other would recurse without end.
        for (int32_t i = 0; i < multi->l_NumberOfSubMaterials; ++i)
            if (multi->dpst_SubMaterial[i] && !AsMulti(multi->dpst_SubMaterial[i]))
                MAT_MarkUsedTextures(multi->dpst_SubMaterial[i], used);
        return;
    }
    MAT_tdst_LayeredMaterial* m = AsLayered(material);
    if (!m || !used) return;
    // The used array needs at least this many bytes, since ids are checked against the capacity
    // alone.
    const int32_t capacity = TEX_List_GetCapacity();
    for (MAT_tdst_Layer* l = m->pst_FirstLayer; l; l = l->pst_Next)
    {
        if (l->w_TextureId < 0 || l->w_TextureId >= capacity) continue;
        used[l->w_TextureId] = 1;
        // A reference texture draws the texture its record names.
        if (const GFX_tdst_TextureParams* r = GDI_ReferenceTextureParams(l->w_TextureId))
            if (r->w_TextureIndex >= 0 && r->w_TextureIndex < capacity) used[r->w_TextureIndex] = 1;
    }
}

// Packed parameters.

namespace
{

float FloatOf(uint32_t bits)
{
    // Copying the bytes avoids the undefined behaviour of reading an integer through a float
    // pointer.
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
uint32_t BitsOf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
// These two words stand for scale 1 and offset 0; decoded literally, the word 0 would give scale
// 0.
bool IsUnitWord(uint32_t w)
{
    return w == 0 || w == 0x08001000;
}

}  // namespace

// The top 15 bits of the word are the top 15 bits of the float: sign, exponent and six mantissa
// bits.
float MAT_GetPackedScale(uint32_t word)
{
    return IsUnitWord(word) ? 1.0f : FloatOf(word & 0xFFFE0000u);
}

// Bits 1 to 15 hold the top half of a float without its lowest bit. A low half of 0x3F00 shifts up
// to 0x3F000000, which is 0.5.
float MAT_GetPackedOffset(uint32_t word)
{
    return IsUnitWord(word) ? 0.0f : FloatOf((word & 0xFFFEu) << 16);
}

// Leaves the offset and rotation bits alone. Six mantissa bits remain and the rest is cut off, so
// 1.01 is stored as 1.0.
uint32_t MAT_SetPackedScale(uint32_t word, float scale)
{
    return (word & 0x1FFFFu) | (BitsOf(scale) & 0xFFFE0000u);
}

// Leaves the scale and rotation bits alone. When starting from word 0, set the scale too: once the
// word is no longer one of the unit words, its zero scale bits are read as they stand.
uint32_t MAT_SetPackedOffset(uint32_t word, float offset)
{
    return (word & 0xFFFF0001u) | ((BitsOf(offset) >> 16) & 0xFFFEu);
}

// Bits 16 and 0 belong to neither scale nor offset, so the two words together have four spare
// bits. U 0x10000 with V 1 gives 8 + 1 = 9.
uint32_t MAT_GetRotationIndex(uint32_t u, uint32_t v)
{
    return ((u >> 16) & 1) << 3 | (u & 1) << 2 | ((v >> 16) & 1) << 1 | (v & 1);
}

float MAT_GetPackedRotation(uint32_t u, uint32_t v)
{
    return float(MAT_GetRotationIndex(u, v));
}

void MAT_SetPackedRotation(uint32_t* u, uint32_t* v, float value)
{
    // 12288.0 + value holds the rounded value in its low mantissa bits.
    const uint32_t index = (BitsOf(12288.0f + value) >> 10) & 15;
    *u = (*u & ~0x10001u) | ((index >> 3) & 1) << 16 | ((index >> 2) & 1);
    *v = (*v & ~0x10001u) | ((index >> 1) & 1) << 16 | (index & 1);
}

void MAT_SetPackedFraction(uint32_t* u, uint32_t* v, float value)
{
    const float scaled = std::nearbyint(value * 256.0f);
    // Converting an out-of-range float to int is undefined, so such values become 0. NaN fails
    // both comparisons and does too.
    const int32_t whole = scaled > -2147483648.0f && scaled < 2147483648.0f ? int32_t(scaled) : 0;
    // 0.3 becomes 77, whose bits 4 to 7 are 4, and reads back as 0.25. Whole turns vanish: 1.0
    // gives 0, and -0.25 gives 12, read back as 0.75.
    MAT_SetPackedRotation(u, v, float((uint32_t(whole) >> 4) & 15));
}

float MAT_GetPackedFraction(uint32_t u, uint32_t v)
{
    return float(MAT_GetRotationIndex(u, v)) / 16.0f;
}

// Type rows.

void MAT_InitTypes()
{
    GFX_tdst_ObjectType& multi = GFX_gast_ObjectTypes[GFX_C_Type_MultiMaterial];
    multi.pfn_Create = &MAT_CreateMulti;
    multi.pfn_Load = &MAT_LoadMulti;
    multi.pfn_Release = &MAT_ReleaseMulti;
    multi.pfn_Retain = &MAT_RetainMulti;
    multi.pfn_GetMaterialFlags = &MAT_GetMultiFlags;
    GFX_tdst_ObjectType& layered = GFX_gast_ObjectTypes[GFX_C_Type_Material];
    layered.pfn_Create = &MAT_CreateLayered;
    layered.pfn_Load = &MAT_LoadLayered;
    layered.pfn_Release = &MAT_ReleaseLayered;
    layered.pfn_GetMaterialFlags = &MAT_GetLayeredFlags;
    // Gives the default material its type, which its static initialiser leaves null. Colour and
    // layers are reset before the flags are computed, so those come out as 0x10.
    GFX_Object_Init(&MAT_gst_DefaultMaterial.st_Header, GFX_C_Type_Material);
    MAT_gst_DefaultMaterial.ul_Colour = 0xFFFFFFFF;
    MAT_gst_DefaultMaterial.pst_FirstLayer = nullptr;
    MAT_ComputeFlags(&MAT_gst_DefaultMaterial);
}

void MAT_InitMaterialTypes()
{
    MAT_InitTypes();
}
