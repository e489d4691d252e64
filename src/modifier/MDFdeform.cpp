// Vertex snap, sine-wave deformer and mirror (types 0, 1 and 12).

#include "modifier/MDFdeform.h"

#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHfast.h"

namespace
{
constexpr float kTwoPi = 6.283185307f;

// The null test comes first, so callers can pass the result of a failed lookup straight in and
// take false as "nothing to do".
bool Geometry(GFX_tdst_Object* go, MDF_tdst_GeometryView* g) { return go && MDF_gpfn_GetGeometry(go, g); }

// Type 0 ---------------------------------------------------------------------

MDF_tdst_SnapPair* NewPairs(uint32_t n)
{
    return static_cast<MDF_tdst_SnapPair*>(OBJ_p_Alloc(n * uint32_t(sizeof(MDF_tdst_SnapPair))));
}

// With a source, ul_Count is expected to hold the source's count once the data block is allocated.
// The pair pointer is cleared at once and given an array of its own, because DestroySnap frees it
// and two modifiers must not own the same one.
void CreateSnap(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Snap*>(MDF_AllocData(m, sizeof(MDF_tdst_Snap), source));
    d->pst_Pairs = nullptr;
    if (source && d->ul_Count)
    {
        // A copy welds the same vertices as its source.
        d->pst_Pairs = NewPairs(d->ul_Count);
        std::memcpy(d->pst_Pairs, static_cast<const MDF_tdst_Snap*>(source)->pst_Pairs,
                    d->ul_Count * sizeof(MDF_tdst_SnapPair));
    }
    else
        d->ul_Count = 0;
}

// The pairs go first, since the pointer to them lives in the block that MDF_FreeData releases.
void DestroySnap(MDF_tdst_Modifier* m)
{
    if (auto* d = static_cast<MDF_tdst_Snap*>(m->p_Data)) OBJ_Free(d->pst_Pairs);
    MDF_FreeData(m);
}

// Moves each listed point of the owner onto a point of the other object, by going through world
// space. Nothing happens until pst_Other is set and both geometries can be had.
void ApplySnap(MDF_tdst_Modifier* m, GFX_tdst_Object* go)
{
    auto* d = static_cast<MDF_tdst_Snap*>(m->p_Data);
    // The object being processed is preferred over the modifier's owner, because its matrix is the
    // frame the points are written in.
    OBJ_tdst_GameObject* owner = MDF_CurrentObject();
    if (!owner) owner = m->pst_Owner;
    MDF_tdst_GeometryView own{}, other{};
    if (!d || !d->pst_Other || !owner || !Geometry(go, &own)) return;
    if (!Geometry(static_cast<GFX_tdst_Object*>(OBJ_GetGraphicObject(d->pst_Other)), &other)) return;
    MATH_tdst_Vector* target = MDF_DrawPoints(&own, false);
    if (!target) return;
    for (uint32_t i = 0; i < d->ul_Count; ++i)
    {
        MDF_tdst_SnapPair& p = d->pst_Pairs[i];
        // Indices beyond either geometry's points are skipped.
        if (p.ul_Own >= uint32_t(own.l_PointCount) || p.ul_Other >= uint32_t(other.l_PointCount)) continue;
        // Saved before the write below, so that UnapplySnap can put the point back.
        p.st_Saved = own.pst_Points[p.ul_Own];
        MATH_tdst_Vector world;
        // With unrotated objects, point (1,0,0) of an object at (10,0,0) is (11,0,0) in the world,
        // and an owner at (8,0,0) stores it as (3,0,0).
        MATH_TransformPoint(&world, d->pst_Other->pst_Matrices, &other.pst_Points[p.ul_Other]);
        MATH_InverseTransformPoint(&target[p.ul_Own], owner->pst_Matrices, &world);
    }
}

void UnapplySnap(MDF_tdst_Modifier* m, GFX_tdst_Object* go)
{
    auto* d = static_cast<MDF_tdst_Snap*>(m->p_Data);
    MDF_tdst_GeometryView own{}, other{};
    if (!d || !d->pst_Other || !Geometry(go, &own)) return;
    if (!Geometry(static_cast<GFX_tdst_Object*>(OBJ_GetGraphicObject(d->pst_Other)), &other)) return;
    for (uint32_t i = 0; i < d->ul_Count; ++i)
    {
        const MDF_tdst_SnapPair& p = d->pst_Pairs[i];
        // The same test as in ApplySnap, so a pair skipped there is not restored from an st_Saved
        // that was not filled.
        if (p.ul_Own >= uint32_t(own.l_PointCount) || p.ul_Other >= uint32_t(other.l_PointCount)) continue;
        own.pst_Points[p.ul_Own] = p.st_Saved;
    }
}

// Returns the bytes consumed, measured from the cursor because the first word is not present in
// every kind of stream. Returns 0 when the record is bad.
uint32_t LoadSnap(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Snap*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    uint32_t key = OBJ_Cursor_U32(c);
    uint32_t n = OBJ_Cursor_U32(c);
    if (c->b_Bad) return 0;
    // A pair is two 32-bit indices, 8 bytes. The count is checked against the remaining data
    // before it sizes an allocation.
    if (!OBJ_Cursor_Fits(c, n, 8))
    {
        c->b_Bad = true;
        return 0;
    }
    // A key of 0xFFFFFFFF keeps the present link. Otherwise the link is cleared and the field's
    // address queued, so this data block must stay where it is until the reference is resolved. An
    // unknown key leaves it null, and the modifier idle.
    if (key != 0xFFFFFFFFu)
    {
        d->pst_Other = nullptr;
        if (MDF_gst_Services.pfn_KeyExists(key)) MDF_QueueObjectRef(ctx, key, &d->pst_Other);
    }
    // Releases the pairs of an earlier load or copy before the new ones replace them.
    OBJ_Free(d->pst_Pairs);
    d->pst_Pairs = n ? NewPairs(n) : nullptr;
    d->ul_Count = n;
    for (uint32_t i = 0; i < n; ++i)
    {
        d->pst_Pairs[i].ul_Own = OBJ_Cursor_U32(c);
        d->pst_Pairs[i].ul_Other = OBJ_Cursor_U32(c);
    }
    return uint32_t(c->pc - start);
}

// Type 1 ---------------------------------------------------------------------

void CreateSine(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Sine*>(MDF_AllocData(m, sizeof(MDF_tdst_Sine), source));
    if (!source)
    {
        d->f_Amplitude = 1.0f;
        d->f_Frequency = 1.0f;
        d->f_Speed = 0.1f;
        d->l_Element = -1;
    }
}

float Sn(float f, float c, float phase) { return MATH_f_FastSin(f * c + phase); }
float Cs(float f, float c, float phase) { return MATH_f_FastCos(f * c + phase); }

void ApplySine(MDF_tdst_Modifier* m, GFX_tdst_Object* go)
{
    auto* d = static_cast<MDF_tdst_Sine*>(m->p_Data);
    MDF_tdst_GeometryView g{};
    if (!d) return;
    // f_Speed is in radians per thirtieth of a second: 0.1 gives 3 radians per second, a full
    // cycle in about 2.1 seconds. The phase advances before the geometry is looked up, so it keeps
    // running without one.
    d->f_Phase += d->f_Speed * 30.0f * TIM_gf_FrameTime;
    // One turn at most is corrected per call, which is enough while a step stays under a full
    // turn.
    if (d->f_Phase > kTwoPi)
        d->f_Phase -= kTwoPi;
    else if (d->f_Phase < 0.0f)
        d->f_Phase += kTwoPi;
    if (!Geometry(go, &g)) return;
    MATH_tdst_Vector* p = MDF_DrawPoints(&g, true);
    if (!p) return;
    // Narrows the range to the first element with the wanted material, ending where the next
    // element starts. With first vertices 0, 40 and 100, a match on the second element moves
    // points 40 to 99. Without a match all points move.
    int32_t first = 0, last = g.l_PointCount;
    if (d->l_Element != -1 && g.pl_ElementMaterials && g.pl_ElementFirstVertex)
        for (int32_t e = 0; e < g.l_ElementCount; ++e)
            if (g.pl_ElementMaterials[e] == d->l_Element)
            {
                first = g.pl_ElementFirstVertex[e];
                if (e + 1 < g.l_ElementCount) last = g.pl_ElementFirstVertex[e + 1];
                break;
            }
    // The element table comes from the geometry, so its range is held to the points that exist.
    if (first < 0) first = 0;
    if (last > g.l_PointCount) last = g.l_PointCount;
    bool weighted = (d->ul_Flags & 0x10) && g.pul_Colours;
    bool folded = (d->ul_Flags & 0x8) != 0;
    float A = d->f_Amplitude, f = d->f_Frequency, ph = d->f_Phase;
    // Equals A·cos(c - ph) - A·cos(c + ph) once multiplied by sin(c): two opposite waves whose sum
    // swells and sinks in place instead of travelling.
    float standing = 2.0f * A * MATH_f_FastSin(ph);
    for (int32_t v = first; v < last; ++v)
    {
        float w = A;
        if (weighted && v < g.l_ColourCount)
        {
            // The top byte of the colour is the weight: 128 gives 0.5 and 255 gives 0.996, just
            // short of the full amplitude. Points past the last colour keep the full amplitude.
            float a = float(g.pul_Colours[v] >> 24) / 256.0f;
            w = (d->ul_Flags & 0x20) ? A * (1.0f - a) : A * a;
        }
        MATH_tdst_Vector q = p[v];
        MATH_tdst_Vector& out = p[v];
        // The first axis bit set wins, in the order x, y, z, and with none set the points stay
        // put. Unfolded, sine and cosine push the two other coordinates, so a line along the axis
        // winds into a helix of radius w. Folded, the point moves along the axis itself by the sum
        // of two waves.
        if (d->ul_Flags & 0x1)
        {
            if (folded)
                out.x += w * Sn(f, q.y, ph) + w * Sn(f, q.z, ph);
            else
            {
                out.y += w * Sn(f, q.x, ph);
                out.z += w * Cs(f, q.x, ph);
            }
        }
        else if (d->ul_Flags & 0x2)
        {
            if (folded)
                out.y += w * Sn(f, q.x, ph) + w * Sn(f, q.z, ph);
            else
            {
                out.x += w * Sn(f, q.y, ph);
                out.z += w * Cs(f, q.y, ph);
            }
        }
        else if (d->ul_Flags & 0x4)
        {
            if (folded && weighted)
                out.z += w * Sn(f, q.x, ph) + w * Sn(f, q.y, ph);
            else if (folded)
                out.z += standing * (MATH_f_FastSin(f * q.x) + MATH_f_FastSin(f * q.y));
            else
            {
                out.x += w * Sn(f, q.z, ph);
                out.y += w * Cs(f, q.z, ph);
            }
        }
    }
}

uint32_t LoadSine(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Sine*>(m->p_Data);
    uint32_t size = OBJ_Cursor_U32(&ctx->c);
    d->ul_Flags = OBJ_Cursor_U32(&ctx->c);
    d->f_Phase = OBJ_Cursor_Float(&ctx->c);
    d->f_Amplitude = OBJ_Cursor_Float(&ctx->c);
    d->f_Frequency = OBJ_Cursor_Float(&ctx->c);
    d->f_Speed = OBJ_Cursor_Float(&ctx->c);
    d->l_Element = int32_t(OBJ_Cursor_U32(&ctx->c));
    // The size word and the five fields before the element id make 24 bytes, so a record of that
    // size or less carries no id and the word just read is dropped.
    if (size <= 24) d->l_Element = -1;
    return 28;
}

// Type 12 --------------------------------------------------------------------

void CreateMirror(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Mirror*>(MDF_AllocData(m, sizeof(MDF_tdst_Mirror), source));
    if (!source) d->ul_Axis = 1;
}

// Returns a reference so callers change the coordinate in place. An axis value other than 0x2 or
// 0x4, such as the default 1, means x.
float& Component(MATH_tdst_Vector& v, uint32_t axis)
{
    if (axis == 0x2) return v.y;
    if (axis == 0x4) return v.z;
    return v.x;
}

void FlipNormals(const MDF_tdst_Mirror* d, MDF_tdst_GeometryView* g)
{
    if (!g->pst_Normals) return;
    for (int32_t v = 0; v < g->l_PointCount; ++v) Component(g->pst_Normals[v], d->ul_Axis) *= -1.0f;
}

void ApplyMirror(MDF_tdst_Modifier* m, GFX_tdst_Object* go)
{
    auto* d = static_cast<MDF_tdst_Mirror*>(m->p_Data);
    MDF_tdst_GeometryView g{};
    if (!d || !Geometry(go, &g)) return;
    MATH_tdst_Vector* p = MDF_DrawPoints(&g, true);
    if (!p) return;
    for (int32_t v = 0; v < g.l_PointCount; ++v)
    {
        float& c = Component(p[v], d->ul_Axis);
        // Reflection about the plane: with the plane at 3, a coordinate of 5 becomes 1.
        c = d->f_Plane != 0.0f ? 2.0f * d->f_Plane - c : -c;
    }
    FlipNormals(d, &g);
}

// Negating the normals a second time restores them exactly, provided ul_Axis has not changed since
// ApplyMirror.
void UnapplyMirror(MDF_tdst_Modifier* m, GFX_tdst_Object* go)
{
    auto* d = static_cast<MDF_tdst_Mirror*>(m->p_Data);
    MDF_tdst_GeometryView g{};
    if (!d || !Geometry(go, &g)) return;
    FlipNormals(d, &g);
}

uint32_t LoadMirror(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Mirror*>(m->p_Data);
    const uint8_t* start = ctx->c.pc;
    OBJ_Cursor_U32(&ctx->c, LOA_C_StreamAbsent);
    d->ul_Axis = OBJ_Cursor_U32(&ctx->c);
    d->f_Plane = OBJ_Cursor_Float(&ctx->c);
    return uint32_t(ctx->c.pc - start);
}
}  // namespace

const MDF_tdst_Desc MDF_gst_Desc_Snap = {0, CreateSnap, DestroySnap, ApplySnap, UnapplySnap, LoadSnap, nullptr,
                                         nullptr};
const MDF_tdst_Desc MDF_gst_Desc_Sine = {1, CreateSine, MDF_FreeData, ApplySine, MDF_EmptyOperation, LoadSine,
                                         nullptr, nullptr};
const MDF_tdst_Desc MDF_gst_Desc_Mirror = {12, CreateMirror, MDF_FreeData, ApplyMirror, UnapplyMirror, LoadMirror,
                                           nullptr, nullptr};
