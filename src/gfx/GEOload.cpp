// Geometry creation, release and loading of every content version, with the
// prebuilt buffer file. Counts and indexes from the file are checked against
// the data and the work area; bad content is a content error naming the key.

#include <cstring>
#include <vector>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/MATmaterial.h"
#include "gfx/pending/GFXpending.h"
#include "pc/GameSettingsMgr.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{

// Passed for fields that some streams leave out. OBJ_Cursor_Absent(kAbsent) tells whether the
// current stream is such a one, so a size check on these bytes applies only when they are present.
constexpr uint32_t kAbsent = LOA_C_StreamAbsent;

// A count of 0 gives null, not an empty block, so users of the array test the count or the
// pointer. The byte size is cut to 32 bits, which is why the loader checks its counts against the
// data first.
template <typename T>
T* AllocArray(uint64_t count)
{
    return count ? static_cast<T*>(OBJ_p_Alloc(uint32_t(count * sizeof(T)))) : nullptr;
}

// Also takes a skin whose reading stopped partway. ReadSkin fills the bones from the last down, so
// the low slots may still be null; this counts on a fresh bone array reading as null.
void FreeSkin(GEO_tdst_SkinBlock* skin)
{
    if (!skin) return;
    for (uint32_t b = 0; b < skin->uw_BoneCount; ++b)
    {
        if (!skin->dpst_Bones[b]) continue;
        OBJ_Free(skin->dpst_Bones[b]->dst_Weights);
        OBJ_Free(skin->dpst_Bones[b]);
    }
    OBJ_Free(skin->dpst_Bones);
    OBJ_Free(skin);
}

// The pairs of all strips are one array, and each strip only points into it, so it is freed once
// and never per strip.
void FreeStrips(GEO_tdst_StripSet* s)
{
    if (!s) return;
    OBJ_Free(s->dst_Strips);
    OBJ_Free(s->dst_Pairs);
    OBJ_Free(s);
}

// Frees from the inside out: what each pair owns, then the entry's pairs, then the entries and the
// block. The counts live in the outer level, so it has to go last.
void FreeAttached(GEO_tdst_AttachedRecords* a)
{
    if (!a) return;
    for (uint32_t i = 0; i < a->ul_Count; ++i)
    {
        for (uint32_t p = 0; p < a->dst_Entries[i].ul_Count; ++p) OBJ_Free(a->dst_Entries[i].dst_Pairs[p].p_Owned);
        OBJ_Free(a->dst_Entries[i].dst_Pairs);
    }
    OBJ_Free(a->dst_Entries);
    OBJ_Free(a);
}

// Takes the pointer by reference and clears it, so that a second release of the same slot does
// nothing. The buffer is released through its own function pointer.
void ReleaseBuffer(GEO_tdst_RendererBuffer*& b)
{
    if (b) b->pfn_Release(b);
    b = nullptr;
}

// Common way out of a failed load: reports the error, then frees the half-built geometry directly,
// without the reference count and address steps of GEO_Release. It returns null so callers can
// return its result.
GFX_tdst_Object* Fail(GEO_tdst_Geometry* g, const OBJ_tdst_LoadCursor* c, const char* what)
{
    OBJ_Cursor_ContentError(c, what);
    if (g)
    {
        GEO_FreeContent(g);
        OBJ_Free(g);
    }
    return nullptr;
}

// Pulls an index beyond the array back to the last entry: with a count of 100, index 250 becomes
// 99. With a count of 0 there is no entry to point at and the index stays as read.
uint16_t ClampIndex(uint16_t index, int32_t count)
{
    return (count > 0 && index >= count) ? uint16_t(count - 1) : index;
}

}  // namespace

// Creation and release.

GEO_tdst_Geometry* GEO_Create(int32_t points, int32_t uvs, int32_t elements, int32_t colours)
{
    auto* g = OBJ_New<GEO_tdst_Geometry>();
    GFX_Object_Init(&g->st_Header, GFX_C_Type_Geometry);
    g->l_NbPoints = points;
    g->l_NbUVs = uvs;
    g->l_NbElements = elements;
    // Stays 1 until ReadPrebuilt makes a vertex buffer.
    g->ul_NoPrebuilt = 1;
    GEO_AllocArrays(g, false);
    if (colours > 0)
    {
        // The block holds three unused words, the count in word 3, then the colours. The geometry
        // keeps a pointer to the count, so colour i is dul_PointColors[1 + i] and freeing must
        // step back three words. For 10 colours the block is 56 bytes, with the count at byte 12
        // and the first colour at byte 16.
        auto* block = static_cast<uint32_t*>(OBJ_p_Alloc(16 + 4 * uint32_t(colours)));
        block[3] = uint32_t(colours);
        g->dul_PointColors = block + 3;
    }
    return g;
}

// The counts must be set before the call. Existing arrays are overwritten, not freed, so this is
// for a geometry without content. A count of 0 leaves its pointer untouched.
void GEO_AllocArrays(GEO_tdst_Geometry* g, bool withNormals)
{
    if (g->l_NbPoints > 0)
    {
        g->dst_Point = AllocArray<MATH_tdst_Vector>(uint32_t(g->l_NbPoints));
        g->dst_PointNormal = withNormals ? AllocArray<MATH_tdst_Vector>(uint32_t(g->l_NbPoints)) : nullptr;
    }
    if (g->l_NbUVs > 0) g->dst_UV = AllocArray<GEO_tdst_UV>(uint32_t(g->l_NbUVs));
    if (g->l_NbElements > 0) g->dst_Element = AllocArray<GEO_tdst_Element>(uint32_t(g->l_NbElements));
}

// Allocates one record more than the triangle count and gives it flags 0xFFFFFFFF as an end mark:
// 3 triangles make 4 records, with the mark at index 3. An element without triangles still gets
// the mark. The strip and index buffer pointers are cleared without release, so the element must
// not own any yet.
void GEO_AllocElementTriangles(GEO_tdst_Element* e)
{
    const uint32_t n = e->l_NbTriangles > 0 ? uint32_t(e->l_NbTriangles) : 0;
    e->dst_Triangle = AllocArray<GEO_tdst_Triangle>(n + 1);
    e->dst_Triangle[n].ul_Flags = 0xFFFFFFFF;
    e->pst_Strips = nullptr;
    e->pst_IndexBuffer = nullptr;
}

// Frees what the element owns but not the element, which lies inside the geometry's array. The
// triangle count and material id keep their values.
void GEO_FreeElement(GEO_tdst_Element* e)
{
    OBJ_Free(e->dst_Triangle);
    e->dst_Triangle = nullptr;
    FreeStrips(e->pst_Strips);
    e->pst_Strips = nullptr;
    ReleaseBuffer(e->pst_IndexBuffer);
}

// Empties the geometry but keeps the object itself, so both a failed load and the last release can
// use it. It has to cope with any stage of loading.
void GEO_FreeContent(GEO_tdst_Geometry* g)
{
    OBJ_Free(g->dst_Point);
    OBJ_Free(g->dst_PointNormal);
    // The stored pointer is three words into its block; the allocation begins before it.
    if (g->dul_PointColors) OBJ_Free(g->dul_PointColors - 3);
    FreeSkin(g->pst_SkinBlock);
    OBJ_Free(g->dst_UV);
    FreeAttached(g->pst_Attached);
    // The array test matters when a load fails in the skin block: the element count is already set
    // then, but the array is not yet allocated.
    for (int32_t e = 0; e < g->l_NbElements && g->dst_Element; ++e) GEO_FreeElement(&g->dst_Element[e]);
    OBJ_Free(g->dst_Element);
    ReleaseBuffer(g->pst_VertexBuffer);
    for (int32_t s = 0; s < g->l_NbSpritesElements && g->dst_SpritesElements; ++s)
        OBJ_Free(g->dst_SpritesElements[s].dst_Pairs);
    OBJ_Free(g->dst_SpritesElements);
    GEO_FreeModifierArrays(g);
    g->dst_Point = g->dst_PointNormal = nullptr;
    g->dul_PointColors = nullptr;
    g->pst_SkinBlock = nullptr;
    g->dst_UV = nullptr;
    g->pst_Attached = nullptr;
    g->dst_Element = nullptr;
    g->dst_SpritesElements = nullptr;
    // Counts go to zero together with the pointers, so later loops over this geometry do not index
    // freed arrays.
    g->l_NbPoints = g->l_NbUVs = g->l_NbElements = g->l_NbSpritesElements = 0;
    g->ul_Flags = 0;
}

// Returns the references left. A count of 3 drops to 2 and returns 2; a count of 1 frees the
// geometry and returns 0. Null or an object of another type returns 0 and changes nothing.
int32_t GEO_Release(GFX_tdst_Object* object)
{
    if (!object || GFX_ul_Type(object) != GFX_C_Type_Geometry) return 0;
    auto* g = reinterpret_cast<GEO_tdst_Geometry*>(object);
    const int32_t before = g->st_Header.l_RefCount--;
    if (before > 1) return g->st_Header.l_RefCount;
    GEO_FreeContent(g);
    LOA_UnregisterAddress(g);
    OBJ_Free(g);
    // Computed from the saved count because the object is already freed.
    return before - 1;
}

// Loading.

uint32_t GEO_ul_NormaliseRenderFlags(uint32_t w)
{
    // The steps below make some bits follow from others, and running the result through again
    // changes nothing. Bits not assigned here pass through as read.
    const uint32_t read = w;
    // Bit 0x1000 is set by itself or by 0x2000, unless 0x4000 is present: 0x2000 becomes 0x3000,
    // while 0x7000 becomes 0x6000.
    w = (w & ~0x1000u) | (((w & 0x3000) && !(w & 0x4000)) ? 0x1000 : 0);
    w = (w & ~0x8000u) | ((w & 0x18000) ? 0x8000 : 0);
    w = (w & ~0x10u) | ((w & 0x50) ? 0x10 : 0);
    // Either 0x20 or 0x4 sets 0x4, but 0x10 or 0x40 in the input clears it. So 0x20 becomes 0x24,
    // while 0x44 first gains 0x10 and then loses 0x4, ending as 0x50.
    w = (w & ~0x4u) | (((w & 0x24) && !(read & 0x50)) ? 0x4 : 0);
    // 0x200 overrides 0x80, as 0x400 overrides 0x100 in the next step: 0x280 becomes 0x200.
    w = (w & ~0x80u) | (((w & 0x80) && !(w & 0x200)) ? 0x80 : 0);
    w = (w & ~0x100u) | (((w & 0x100) && !(w & 0x400)) ? 0x100 : 0);
    return w;
}

int32_t GEO_l_BoneCapacity()
{
    // Without settings the capacity is 0, so any skin with bones in the skinned vertex format gets
    // no prebuilt buffers.
    if (!PC_gpst_GameSettingsMgr) return 0;
    // The shader's bone palette ends with the constant block: geometries with
    // more bones are skinned on the processor (no prebuilt buffer).
    const int32_t capacity = int32_t((PC_gpst_GameSettingsMgr->GetCapabilities() >> 3) & 63);
    return capacity < GEO_Cl_MaxShaderBones ? capacity : GEO_Cl_MaxShaderBones;
}

namespace
{

bool ReadSkin(GEO_tdst_Geometry* g, OBJ_tdst_LoadCursor* c, uint32_t pointCount)
{
    auto* skin = OBJ_New<GEO_tdst_SkinBlock>();
    // Attached before anything is read, so that on failure the caller's Fail frees it with the
    // geometry.
    g->pst_SkinBlock = skin;
    skin->uw_Word = OBJ_Cursor_U16(c);
    const uint16_t bones = OBJ_Cursor_U16(c);
    // Each bone needs at least 72 bytes: two 16-bit words and 68 bytes for the matrix. The count
    // is stored only after this check, so FreeSkin never walks bones that were not allocated.
    if (c->b_Bad || !OBJ_Cursor_Fits(c, bones, 4 + 68)) return false;
    skin->uw_BoneCount = bones;
    skin->dpst_Bones = AllocArray<GEO_tdst_Bone*>(bones);
    // Stored last bone first.
    for (int32_t b = int32_t(bones) - 1; b >= 0; --b)
    {
        auto* bone = OBJ_New<GEO_tdst_Bone>();
        skin->dpst_Bones[b] = bone;
        bone->uw_BoneIndex = OBJ_Cursor_U16(c);
        const uint16_t weights = OBJ_Cursor_U16(c);
        OBJ_Cursor_Matrix(c, &bone->st_Reference);
        if (c->b_Bad || !OBJ_Cursor_Fits(c, weights, 4)) return false;
        bone->uw_WeightCount = weights;
        bone->dst_Weights = AllocArray<GEO_tdst_Weight>(uint32_t(weights) + 4);
        for (uint32_t w = 0; w < weights; ++w)
        {
            // One word holds both values: the low 16 bits are the point index and the whole word
            // is also the float weight. 0x3F000007 names point 7 with a weight of about 0.5, the
            // index only disturbing the lowest mantissa bits. The bits must be copied unchanged or
            // the index is lost.
            const uint32_t bits = OBJ_Cursor_U32(c);
            // A weight names the point it moves: one beyond the points would
            // be written past the work arrays.
            if ((bits & 0xFFFF) >= pointCount) return false;
            std::memcpy(&bone->dst_Weights[w].f_Weight, &bits, 4);
        }
    }
    return !c->b_Bad;
}

bool ReadStrips(GEO_tdst_Geometry* g, OBJ_tdst_LoadCursor* c)
{
    for (int32_t e = 0; e < g->l_NbElements; ++e)
    {
        GEO_tdst_Element& el = g->dst_Element[e];
        // Strips replace the triangle list, so it is freed here; l_NbTriangles stays, and
        // ReadPrebuilt still needs it to size the index data.
        OBJ_Free(el.dst_Triangle);
        el.dst_Triangle = nullptr;
        auto* set = OBJ_New<GEO_tdst_StripSet>();
        el.pst_Strips = set;
        set->ul_Word = OBJ_Cursor_U32(c);
        const uint32_t strips = OBJ_Cursor_U32(c);
        if (c->b_Bad || !OBJ_Cursor_Fits(c, strips, 4)) return false;
        set->ul_StripCount = strips;
        set->dst_Strips = AllocArray<GEO_tdst_Strip>(strips);
        // Pairs are packed after a first pass over the counts; keep the
        // offsets and fix the pointers once the array exists.
        std::vector<uint32_t> offsets(strips);
        std::vector<GEO_tdst_IndexPair> pairs;
        for (uint32_t s = 0; s < strips; ++s)
        {
            const uint32_t word = OBJ_Cursor_U32(c);
            // The top bit says that the pairs follow at once; the other 31 bits are the count.
            // 0x80000005 is followed by 5 pairs, 20 bytes. A plain 5 has 20 other bytes first,
            // which are skipped where the stream holds them.
            uint32_t count = word & 0x7FFFFFFF;
            if (!(word & 0x80000000))
            {
                // The check comes before the multiplication, since a large count times 4 would
                // wrap in 32 bits and skip too little.
                if (!OBJ_Cursor_Absent(kAbsent) && !OBJ_Cursor_Fits(c, count, 4)) return false;
                OBJ_Cursor_Skip(c, count * 4, kAbsent);
            }
            if (c->b_Bad || !OBJ_Cursor_Fits(c, count, 4)) return false;
            set->dst_Strips[s].ul_VertexCount = count;
            offsets[s] = uint32_t(pairs.size());
            for (uint32_t i = 0; i < count; ++i)
            {
                GEO_tdst_IndexPair p;
                p.uw_Point = ClampIndex(OBJ_Cursor_U16(c), g->l_NbPoints);
                p.uw_UV = ClampIndex(OBJ_Cursor_U16(c), g->l_NbUVs);
                pairs.push_back(p);
            }
        }
        set->dst_Pairs = AllocArray<GEO_tdst_IndexPair>(pairs.size());
        if (!pairs.empty()) std::memcpy(set->dst_Pairs, pairs.data(), pairs.size() * sizeof(GEO_tdst_IndexPair));
        for (uint32_t s = 0; s < strips; ++s) set->dst_Strips[s].pst_Pairs = set->dst_Pairs + offsets[s];
    }
    return !c->b_Bad;
}

bool ReadSprites(GEO_tdst_Geometry* g, OBJ_tdst_LoadCursor* c)
{
    const uint32_t n = OBJ_Cursor_U32(c);
    if (c->b_Bad) return false;
    // A count of 0 or of 256 and above means no sprite elements, not an error, and nothing more is
    // read here.
    if (n == 0 || n >= 256) return true;
    OBJ_Cursor_U32(c);
    if (!OBJ_Cursor_Fits(c, n, 16)) return false;
    g->dst_SpritesElements = AllocArray<GEO_tdst_SpriteElement>(n);
    // Set once the array exists, so GEO_FreeContent can free the pairs if a later element fails.
    g->l_NbSpritesElements = int32_t(n);
    // Stored last element first, each header directly followed by its own pairs.
    for (int32_t s = int32_t(n) - 1; s >= 0; --s)
    {
        GEO_tdst_SpriteElement& el = g->dst_SpritesElements[s];
        el.ul_Ratio = OBJ_Cursor_U32(c);
        el.ul_Size = OBJ_Cursor_U32(c);
        el.ul_MaterialId = OBJ_Cursor_U32(c);
        const uint32_t count = OBJ_Cursor_U32(c);
        OBJ_Cursor_Skip(c, 4, kAbsent);
        if (c->b_Bad || !OBJ_Cursor_Fits(c, count, 4)) return false;
        el.ul_VertexCount = count;
        el.dst_Pairs = AllocArray<GEO_tdst_IndexPair>(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            el.dst_Pairs[i].uw_Point = ClampIndex(OBJ_Cursor_U16(c), g->l_NbPoints);
            // The second half is the upper half of the sprite's size factor,
            // not a UV index: kept as read.
            el.dst_Pairs[i].uw_UV = OBJ_Cursor_U16(c);
        }
    }
    return !c->b_Bad;
}

bool ReadPrebuilt(GEO_tdst_Geometry* g, OBJ_tdst_LoadCursor* c)
{
    const uint32_t size = OBJ_Cursor_U32(c);
    if (c->b_Bad) return false;
    g->ul_VertexFormat = 0;
    bool lacksBones = false;
    if (size)
    {
        if (size > OBJ_Cursor_Left(c)) return false;
        // The vertex block gets its own cursor, and the main one moves past the full size at once.
        // The index data is then found whatever the block holds or however much of it is used.
        OBJ_tdst_LoadCursor block = OBJ_Cursor_Make(c->pc, size, c->ul_Key);
        OBJ_Cursor_Skip(c, size);
        const uint32_t format = OBJ_Cursor_U32(&block);
        // A skin with more bones than the shader can take gets no buffers. The data is still
        // walked to the end so that the cursor stays in step.
        lacksBones = format == GEO_Cul_VertexFormatSkinned && g->pst_SkinBlock &&
                     GEO_l_BoneCapacity() < int32_t(g->pst_SkinBlock->uw_BoneCount);
        const uint32_t count = OBJ_Cursor_U32(&block);
        const uint32_t stride = OBJ_Cursor_U32(&block);
        // The product is taken in 64 bits: 0x10000 vertices of stride 0x10000 would be 0 in 32
        // bits and pass the check.
        if (block.b_Bad || uint64_t(count) * stride > OBJ_Cursor_Left(&block)) return false;
        g->ul_VertexFormat = format;
        if (!lacksBones && count && stride)
        {
            g->pst_VertexBuffer = PCBufferMgr_CreateVertexBuffer(count, stride, block.pc);
            g->ul_NoPrebuilt = 0;
        }
    }
    const uint32_t indexFlag = OBJ_Cursor_U32(c);
    if (c->b_Bad) return false;
    if (indexFlag)
    {
        for (int32_t e = 0; e < g->l_NbElements; ++e)
        {
            GEO_tdst_Element& el = g->dst_Element[e];
            const uint32_t n = el.l_NbTriangles > 0 ? uint32_t(el.l_NbTriangles) : 0;
            // Each triangle takes three 16-bit indices, 6 bytes. The file gives no count here, so
            // the elements must already be loaded.
            if (!OBJ_Cursor_Fits(c, n, 6)) return false;
            if (!lacksBones) el.pst_IndexBuffer = PCIndexList_Create(n, c->pc);
            OBJ_Cursor_Skip(c, n * 6);
        }
    }
    if (lacksBones) g->ul_VertexFormat = 0;
    return !c->b_Bad;
}

}  // namespace

// Bad prebuilt data does not fail the geometry: buffers made so far are released and the fields
// return to the state without prebuilt buffers. The cursor may be left anywhere, so nothing may be
// read from it after a failure.
void GEO_ReadPrebuiltBuffers(GEO_tdst_Geometry* g, OBJ_tdst_LoadCursor* c)
{
    if (!ReadPrebuilt(g, c))
    {
        OBJ_Cursor_ContentError(c, "geometry prebuilt buffers beyond the data");
        ReleaseBuffer(g->pst_VertexBuffer);
        for (int32_t e = 0; e < g->l_NbElements; ++e) ReleaseBuffer(g->dst_Element[e].pst_IndexBuffer);
        g->ul_VertexFormat = 0;
        g->ul_NoPrebuilt = 1;
    }
}

GFX_tdst_Object* GEO_ul_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t version)
{
    auto* g = OBJ_New<GEO_tdst_Geometry>();
    GFX_Object_Init(&g->st_Header, GFX_C_Type_Geometry);
    g->ul_NoPrebuilt = 1;
    // Reads must keep the file's order, as each one moves the shared cursor. Fields tied to a
    // version are read or skipped even when unused, or everything behind them would shift.
    if (version >= 4) g->ul_RenderFlags = GEO_ul_NormaliseRenderFlags(OBJ_Cursor_U32(c));
    uint32_t options = 0;
    if (version == 6)
    {
        OBJ_Cursor_Skip(c, 20, kAbsent);
        OBJ_Cursor_U32(c);
    }
    else if (version >= 7)
    {
        options = OBJ_Cursor_U32(c);
    }
    const uint32_t points = OBJ_Cursor_U32(c);
    uint32_t colours = OBJ_Cursor_U32(c);
    uint32_t hasColours = 1;
    if (version >= 3)
    {
        hasColours = OBJ_Cursor_U32(c);
        // From version 3 on, a nonzero colour count only says that colours exist; there is one for
        // each point.
        if (hasColours && colours) colours = points;
    }
    const uint32_t uvs = OBJ_Cursor_U32(c);
    const uint32_t elements = OBJ_Cursor_U32(c);
    OBJ_Cursor_Skip(c, 4, kAbsent);
    if (version <= 1) OBJ_Cursor_U32(c);
    if (c->b_Bad) return Fail(g, c, "geometry shorter than its header");
    // Triangles name points by 16-bit index; the draw clamps its work to the
    // work area's arrays on its own.
    if (points > 0xFFFF + 1) return Fail(g, c, "geometry point count beyond 16-bit indices");
    // Checked before any array is allocated, so a damaged count cannot ask for more than the data
    // could fill. An element counts 8 bytes here, its triangle count and material id.
    if (!OBJ_Cursor_Fits(c, points, 12) || !OBJ_Cursor_Fits(c, uvs, 8) || !OBJ_Cursor_Fits(c, elements, 8))
        return Fail(g, c, "geometry counts beyond the data");
    g->l_NbPoints = int32_t(points);
    g->l_NbUVs = int32_t(uvs);
    g->l_NbElements = int32_t(elements);

    // The word is consumed whether or not it is the marker; without it the geometry has no skin.
    if (OBJ_Cursor_U32(c) == GEO_Cul_SkinMarker && !ReadSkin(g, c, points))
        return Fail(g, c, "geometry skin block beyond the data or its points");
    uint32_t hasNormals = 0;
    if (version >= 1) hasNormals = OBJ_Cursor_U32(c);
    // Versions 1 and 2 store the flag too, but their normals are skipped like absent ones.
    const bool keepNormals = version >= 3 && hasNormals;

    GEO_AllocArrays(g, keepNormals);
    for (uint32_t i = 0; i < points; ++i) OBJ_Cursor_Vector(c, &g->dst_Point[i]);
    if (keepNormals)
    {
        if (!OBJ_Cursor_Fits(c, points, 12)) return Fail(g, c, "geometry normals beyond the data");
        for (uint32_t i = 0; i < points; ++i) OBJ_Cursor_Vector(c, &g->dst_PointNormal[i]);
    }
    else
    {
        OBJ_Cursor_Skip(c, points * 12, kAbsent);
    }
    // With 1,000 points and a count of 5,000, only 1,000 colours are read.
    const uint32_t stored = colours < points ? colours : points;
    if (hasColours && colours)
    {
        if (!OBJ_Cursor_Fits(c, stored, 4)) return Fail(g, c, "geometry colours beyond the data");
        // Colours beyond the points colour nothing; a count read as is (old
        // versions) could ask for gigabytes or wrap the block size.
        auto* block = static_cast<uint32_t*>(OBJ_p_Alloc(16 + 4 * stored));
        block[3] = stored;
        g->dul_PointColors = block + 3;
        for (uint32_t i = 0; i < stored; ++i) g->dul_PointColors[1 + i] = OBJ_Cursor_U32(c);
    }
    else if (!hasColours)
    {
        OBJ_Cursor_Skip(c, stored * 4, kAbsent);
    }
    for (uint32_t i = 0; i < uvs; ++i)
    {
        g->dst_UV[i].fU = OBJ_Cursor_Float(c);
        g->dst_UV[i].fV = OBJ_Cursor_Float(c);
    }
    for (uint32_t e = 0; e < elements; ++e)
    {
        GEO_tdst_Element& el = g->dst_Element[e];
        const uint32_t triangles = OBJ_Cursor_U32(c);
        el.l_MaterialId = int32_t(OBJ_Cursor_U32(c));
        if (version <= 1) OBJ_Cursor_Skip(c, 8);
        OBJ_Cursor_Skip(c, 24, kAbsent);
        if (c->b_Bad || !OBJ_Cursor_Fits(c, triangles, 16)) return Fail(g, c, "geometry elements beyond the data");
        el.l_NbTriangles = int32_t(triangles);
        // All element headers come before the first triangle, so the lists are allocated here and
        // filled in a second pass.
        GEO_AllocElementTriangles(&el);
    }
    for (uint32_t e = 0; e < elements; ++e)
    {
        GEO_tdst_Element& el = g->dst_Element[e];
        // The earlier check looked at each element alone; this one runs where its triangles begin,
        // after the other elements have used up their share.
        if (!OBJ_Cursor_Fits(c, uint32_t(el.l_NbTriangles), 16)) return Fail(g, c, "geometry triangles beyond the data");
        for (int32_t t = 0; t < el.l_NbTriangles; ++t)
        {
            GEO_tdst_Triangle& tr = el.dst_Triangle[t];
            for (uint16_t& i : tr.auw_Index) i = ClampIndex(OBJ_Cursor_U16(c), int32_t(points));
            for (uint16_t& i : tr.auw_UV) i = ClampIndex(OBJ_Cursor_U16(c), int32_t(uvs));
            tr.ul_Flags = OBJ_Cursor_U32(c);
            OBJ_Cursor_Skip(c, 4, kAbsent);
        }
    }
    g->ul_Flags = OBJ_Cursor_U32(c);
    if (c->b_Bad) return Fail(g, c, "geometry shorter than its triangles");
    // Has to come after the triangles are read, because ReadStrips frees them.
    if ((g->ul_Flags & GEO_Cul_Flag_Strips) && !ReadStrips(g, c)) return Fail(g, c, "geometry strips beyond the data");
    if (!ReadSprites(g, c)) return Fail(g, c, "geometry sprite elements beyond the data");

    uint32_t prebuiltKey = BIG_C_InvalidKey;
    if (version >= 7)
    {
        OBJ_Cursor_Skip(c, 8, kAbsent);
        prebuiltKey = OBJ_Cursor_U32(c, kAbsent);
        if (OBJ_Cursor_Absent(kAbsent)) prebuiltKey = 0;
        OBJ_Cursor_Skip(c, 4, kAbsent);
    }
    if (c->b_Bad) return Fail(g, c, "geometry shorter than its trailer");
    // Options stay 0 below version 7, so only later versions have prebuilt buffers.
    if (options & 0x4)
    {
        if (BIG_IsSpeedModeActive())
        {
            // In speed mode the buffers follow in the same stream, behind one 8-byte header per
            // element. A different element count fails the whole geometry, unlike bad buffer data.
            const uint32_t n = OBJ_Cursor_U32(c);
            if (c->b_Bad || n != elements || !OBJ_Cursor_Fits(c, n, 8))
                return Fail(g, c, "geometry prebuilt element headers do not match");
            OBJ_Cursor_Skip(c, n * 8);
            GEO_ReadPrebuiltBuffers(g, c);
        }
        else if (prebuiltKey != 0 && prebuiltKey != BIG_C_InvalidKey)
        {
            // Otherwise the buffers are a file of their own. If its key has no position or it
            // cannot be read, the geometry loads without them and no error is raised.
            const uint32_t pos = BIG_FindPositionOfKey(prebuiltKey);
            if (pos != BIG_C_InvalidKey && pos != prebuiltKey)
            {
                uint32_t length = 0;
                uint8_t* data = BIG_ReadFileAlloc(pos, &length, 1);
                if (data)
                {
                    OBJ_tdst_LoadCursor file = OBJ_Cursor_Make(data, length, prebuiltKey);
                    GEO_ReadPrebuiltBuffers(g, &file);
                    MEM_Free(data);
                }
            }
        }
    }
    return &g->st_Header;
}

void GEO_PostLoad(GFX_tdst_Object*, uint32_t, uint32_t) {}
