// Sprite scatter (type 11).

#include "modifier/MDFscatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "modifier/MDFfxshared.h"
#include "modifier/MDFgeometry.h"
#include "platform/crt/CRTrand.h"
#include "render/PCVertexShaderState.h"
#include "sdk/MATHs/MATHfast.h"

// Covers an object's triangles with small point sprites. ScatterDraw picks the source points and
// colours, BeginEmission prepares four sprite layers, EmitTriangle subdivides a triangle and sends
// its points through WritePoint into a 256-slot buffer, and FlushRest draws what remains after the
// last triangle. Slot k belongs to layer k % 4, so the layers are interleaved over the surface. In
// ground mode the triangles are first moved to the height of a chain of linked objects, which
// BuildGround collects once and GroundHeight samples. The buffer, the matrices and the current
// emission are file-wide state, so one emission must end before the next begins.
uint64_t MDF_gull_ScatterPoints = 0;

namespace
{
// An all-ones pointer, distinct from null, that must never be dereferenced. Defaults and loading
// store it, and ScatterDraw turns it into null before choosing a material.
GFX_tdst_Object* const kNoOverride = reinterpret_cast<GFX_tdst_Object*>(~uintptr_t(0));
// Equals 4 layers times 64 entries, and the & 255 masks into s_Rand use the same size, so these
// numbers have to change together.
constexpr int32_t kBuffer = 256;
// Values from -0.5 up to 0.49609375, shared by the scatter modifiers for position and size jitter.
// They are indexed by slot, not drawn anew per point, so an unchanged mesh keeps its pattern from
// frame to frame.
float s_Rand[256];
MATH_tdst_Vector s_Points[kBuffer];
uint32_t s_Colours[kBuffer];
int32_t s_Count = 0;
GEO_tdst_SpriteElement s_Layers[4];
// Backing store for the layers' dst_Pairs; it is static because the flush reads it after
// BeginEmission has returned.
GEO_tdst_IndexPair s_Entries[4][64];
// The current emission.
MDF_tdst_SpriteScatter* s_Data = nullptr;
GEO_tdst_Geometry* s_Geometry = nullptr;
GFX_tdst_Object* s_Material = nullptr;
int32_t s_VertexCount = 0;
bool s_Ground = false;
// World matrix of the owner and its inverse. ScatterDraw sets them in ground mode before the first
// EmitTriangle, which reads them.
MATH_tdst_Matrix s_W, s_InvW;
std::vector<MATH_tdst_Vector> s_DrawPoints;
std::vector<uint32_t> s_DrawColours;

/// The owner's level-of-detail byte: the display pass lowers it with the
/// distance to the camera, so far scatter fades out.
uint8_t DefaultFade(OBJ_tdst_GameObject* o) { return o ? o->uc_LOD : 0; }

// Draws one batch by standing in for the display's point and colour arrays. The sprite entries
// hold indices that start at the object's vertex count V, so the batch is copied to offset V; the
// slots below V are not referenced by these entries.
void DefaultFlush(const MATH_tdst_Vector* points, const uint32_t* colours, int32_t count,
                  GEO_tdst_SpriteElement* layers, const bool* drawLayer)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !s_Geometry || count <= 0) return;
    // Vertex V + k of the draw is buffer slot k.
    const size_t need = size_t(s_VertexCount) + kBuffer;
    // The arrays grow to the largest need and keep that size, which avoids an allocation per
    // batch.
    if (s_DrawPoints.size() < need) s_DrawPoints.resize(need);
    if (s_DrawColours.size() < need) s_DrawColours.resize(need);
    std::memcpy(&s_DrawPoints[size_t(s_VertexCount)], points, size_t(count) * sizeof(MATH_tdst_Vector));
    std::memcpy(&s_DrawColours[size_t(s_VertexCount)], colours, size_t(count) * sizeof(uint32_t));
    MATH_tdst_Vector* savedPoints = d->pst_CurrentPoints;
    uint32_t* savedColours = d->pul_CurrentGeoColours;
    d->pst_CurrentPoints = s_DrawPoints.data();
    d->pul_CurrentGeoColours = s_DrawColours.data();
    for (int l = 0; l < 4; ++l)
        if (drawLayer[l] && layers[l].ul_VertexCount) MAT_ApplyElementMaterial(s_Geometry, s_Material, &layers[l]);
    // The display's own arrays go back in place, since the rest of the draw, including
    // ScatterDraw's reads of the source points, still works on them.
    d->pst_CurrentPoints = savedPoints;
    d->pul_CurrentGeoColours = savedColours;
}

void Flush()
{
    const bool all[4] = {true, true, true, true};
    // A full buffer gives 256 / 4 = 64 points to each layer. The counts are set again here because
    // FlushRest leaves smaller ones behind.
    for (auto& l : s_Layers) l.ul_VertexCount = 64;
    MDF_gpfn_ScatterFlush(s_Points, s_Colours, s_Count, s_Layers, all);
    s_Count = 0;
}

// Appends one point, shifted along the two jitter vectors by neighbouring random values. Channels
// arrive with 7 fraction bits, which the shift by 7 removes before they are packed. The slot that
// fills the buffer triggers the flush at once, so s_Count is below kBuffer on entry.
void WritePoint(const MATH_tdst_Vector& p, const MATH_tdst_Vector& j1, const MATH_tdst_Vector& j2, const int32_t ch[4])
{
    const int32_t k = s_Count;
    MATH_tdst_Vector q = p;
    MATH_AddScaleVector(&q, &q, &j1, s_Rand[k & 255]);
    MATH_AddScaleVector(&q, &q, &j2, s_Rand[(k + 1) & 255]);
    s_Points[k] = q;
    uint32_t c = 0;
    for (int i = 0; i < 4; ++i) c |= (uint32_t(ch[i] >> 7) & 0xFFu) << (8 * i);
    s_Colours[k] = c;
    ++MDF_gull_ScatterPoints;
    if (++s_Count == kBuffer) Flush();
}

// Splits a packed colour into four channels with 7 fraction bits, so 255 becomes 32640. The extra
// bits keep small per-step differences alive when EmitTriangle divides them by the number of
// steps.
void Channels(uint32_t c, int32_t out[4])
{
    for (int i = 0; i < 4; ++i) out[i] = int32_t((c >> (8 * i)) & 0xFF) << 7;
}

void ScatterCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    // The table is shared, so creating another scatter modifier also changes the jitter of the
    // existing ones.
    for (float& r : s_Rand) r = float(CRT_rand() & 0xFF) / 256.0f - 0.5f;
    auto* d = static_cast<MDF_tdst_SpriteScatter*>(MDF_AllocData(m, sizeof(MDF_tdst_SpriteScatter), source));
    if (!source) MDF_SpriteScatter_SetDefaults(d);
}

// Reads the versioned data and returns the number of bytes consumed. Fields were added version by
// version, so the order of the reads is the format. Data of version 5, for example, ends after the
// layers and keeps the default alpha scale of 1.
uint32_t ScatterLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_SpriteScatter*>(m->p_Data);
    MDF_SpriteScatter_SetDefaults(d);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    // The first word is not used, but it has to be read to reach the version behind it.
    OBJ_Cursor_U32(c);
    const uint32_t v = OBJ_Cursor_U32(c);
    d->f_BaseSize = OBJ_Cursor_Float(c);
    d->f_Size2Scale = OBJ_Cursor_Float(c);
    if (v >= 1)
    {
        d->f_NormalOffset = OBJ_Cursor_Float(c);
        d->f_Threshold = OBJ_Cursor_Float(c);
        d->l_MaxLevels = int32_t(OBJ_Cursor_U32(c));
    }
    if (v >= 2) d->ul_ElementMask = OBJ_Cursor_U32(c);
    if (v >= 3) d->f_Jitter = OBJ_Cursor_Float(c);
    if (v >= 4)
        for (auto& r : d->auc_Reserved)
            if (OBJ_Cursor_Need(c, 8, 0)) LOA_ReadBytes(&c->pc, r, 8, 0);
    if (v >= 5)
        for (MDF_tdst_ScatterLayer& l : d->ast_Layers)
        {
            l.ul_Material = OBJ_Cursor_U32(c);
            l.f_SizeScale = OBJ_Cursor_Float(c);
            l.f_SizeJitter = OBJ_Cursor_Float(c);
            l.f_SecondSize = OBJ_Cursor_Float(c);
        }
    if (v >= 6) d->f_AlphaScale = OBJ_Cursor_Float(c);
    if (v >= 7) d->ul_Flags = OBJ_Cursor_U32(c);
    if (v >= 8) d->f_ViewPush = OBJ_Cursor_Float(c);
    if (v >= 9)
    {
        d->f_AlphaGrazing = OBJ_Cursor_Float(c);
        d->f_AlphaFacing = OBJ_Cursor_Float(c);
        d->ul_GroundMode = OBJ_Cursor_U32(c);
        d->f_WaveAmplitude = OBJ_Cursor_Float(c);
        d->f_WavePhase = OBJ_Cursor_Float(c);
        d->f_WavePhaseSpeed = OBJ_Cursor_Float(c);
        d->f_WaveFrequency = OBJ_Cursor_Float(c);
    }
    if (v >= 10)
    {
        d->af_Reserved2[0] = OBJ_Cursor_Float(c);
        d->af_Reserved2[1] = OBJ_Cursor_Float(c);
        d->f_SecondPhaseSpeed = OBJ_Cursor_Float(c);
    }
    d->l_Spare = -1;
    d->pst_MaterialOverride = kNoOverride;
    return uint32_t(c->pc - start);
}

// Writes a level from 0 to 31 into the top five bits of each layer's alpha word and keeps the low
// eleven. Level 31 gives 0xF800 plus the old low bits. The change is made in the material itself
// and stays after the draw, so other users of that material see it too.
void SetLayerAlpha(GFX_tdst_Object* material, uint32_t level)
{
    auto layered = [level](GFX_tdst_Object* o) {
        if (!o || GFX_ul_Type(o) != 5) return;
        for (MAT_tdst_Layer* l = reinterpret_cast<MAT_tdst_LayeredMaterial*>(o)->pst_FirstLayer; l; l = l->pst_Next)
            l->uw_Alpha = uint16_t((l->uw_Alpha & 0x07FFu) | (level << 11));
    };
    if (!material) return;
    if (GFX_ul_Type(material) == 4)
    {
        // The submaterials are handled one level deep: an entry that is not a layered material is
        // left alone.
        auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(material);
        for (int32_t i = 0; multi->dpst_SubMaterial && i < multi->l_NumberOfSubMaterials; ++i)
            layered(multi->dpst_SubMaterial[i]);
    }
    else
        layered(material);
}

// Draws the scatter for one object, and may be called in both the normal and the sorted
// transparent pass. The early returns also skip the phase update at the end, so the waves stand
// still while nothing is drawn.
void ScatterDraw(MDF_tdst_Modifier* m, GFX_tdst_Object* graphic)
{
    auto* d = static_cast<MDF_tdst_SpriteScatter*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    GDI_tdst_DisplayData* disp = GDI_gpst_CurrentDisplay;
    if (!d || !o || !o->pst_Matrices) return;
    // With an alpha scale of 1, a fade level of 64 or more gives the full 1. Level 46 gives
    // 0.71875, squared about 0.517, and still draws, while 45 gives about 0.494 and does not. The
    // result scales the sprite size, not the colour.
    float a = std::clamp(float(MDF_gpfn_FadeLevel(o)) * d->f_AlphaScale * 4.0f / 256.0f, 0.0f, 1.0f);
    a *= a;
    if (a < 0.5f) return;
    const bool sorting = disp && (disp->ul_ObjectFlags & GDI_Cul_OF_TransparentAllAtOnce);
    // With flag 1 the normal pass just queues the object in the depth list, and the drawing
    // happens in the sorted pass. Without the flag the sorted pass is the one skipped, so the
    // object is not scattered twice.
    if (d->ul_Flags & 1u)
    {
        if (!sorting)
        {
            if (disp) GDI_DepthList_AddElement(disp, o);
            return;
        }
    }
    else if (sorting)
        return;
    MDF_tdst_GeometryView g{};
    if (!MDF_gpfn_GetGeometry(graphic, &g) || !g.pst_Points) return;
    const bool ground = d->ul_GroundMode != 0;
    if (ground)
    {
        s_W = *o->pst_Matrices;
        MATH_InvertMatrix(&s_InvW, &s_W);
    }
    MATH_tdst_Vector push{0, 0, 0};
    const bool pushOn = d->f_ViewPush != 0.0f && disp;
    if (pushOn) MATH_ScaleVector(&push, &disp->st_Camera.st_Matrix.K, d->f_ViewPush);
    if (d->pst_MaterialOverride == kNoOverride) d->pst_MaterialOverride = nullptr;
    GFX_tdst_Object* material = d->pst_MaterialOverride ? d->pst_MaterialOverride : MDF_OwnerMaterial(o);
    // The display's current points win over the geometry's own, so the scatter sits on the surface
    // as it is being drawn.
    const MATH_tdst_Vector* points = (disp && disp->pst_CurrentPoints) ? disp->pst_CurrentPoints : g.pst_Points;
    const bool lit = disp && disp->pul_CurrentGeoColours;
    const uint32_t* colours = lit ? disp->pul_CurrentGeoColours : g.pul_Colours;
    if (ground)
    {
        MATH_tdst_Vector up{0, 0, 1}, u;
        MATH_RotateVector(&u, o->pst_Matrices, &up);
        // Blends by how upright the object's z axis stands in the world. With grazing 0.2, facing
        // 1 and |u.z| = 0.5 the alpha is 0.6, and 0.6 * 31 is cut to level 18.
        float alpha = std::clamp(d->f_AlphaGrazing + std::fabs(u.z) * (d->f_AlphaFacing - d->f_AlphaGrazing), 0.0f, 1.0f);
        SetLayerAlpha(material, uint32_t(alpha * 31.0f));
        MDF_SpriteScatter_BuildGround(d);
    }
    MDF_SpriteScatter_BeginEmission(d, g.l_PointCount, a, nullptr, material);
    // Has to follow BeginEmission, which overwrites s_Geometry with the null passed above. It
    // stays null for a graphic that is not of type 1, and DefaultFlush then draws nothing.
    s_Geometry = (graphic && GFX_ul_Type(graphic) == 1) ? reinterpret_cast<GEO_tdst_Geometry*>(graphic) : nullptr;
    // Switched on before the first triangle because a full buffer is flushed in the middle of the
    // loop, and off again only after FlushRest.
    g_PCVertexShaderState.SetPointSize(true);
    // Eight levels already mean 256 steps per edge and 32385 inner points per triangle.
    const int32_t levels = std::clamp(d->l_MaxLevels, 0, 8);
    for (int32_t e = 0; levels > 0 && e < g.l_ElementCount; ++e)
    {
        // The mask has 32 bits and the material index wraps, so materials 0 and 32 share a bit.
        if (!(d->ul_ElementMask & (1u << (uint32_t(g.pl_ElementMaterials[e]) & 31u)))) continue;
        if (!g.ppuw_Triangles || !g.pl_TriangleCounts) break;
        const uint16_t* tri = g.ppuw_Triangles[e];
        for (int32_t t = 0; tri && t < g.pl_TriangleCounts[e]; ++t, tri += g.ul_TriangleStride)
        {
            const uint32_t i0 = tri[0], i1 = tri[1], i2 = tri[2];
            if (int32_t(std::max({i0, i1, i2})) >= g.l_PointCount) continue;
            // Marks the edges this triangle emits: those running from a higher to a lower index.
            // Neighbours with the same winding run along a shared edge in opposite directions, so
            // one of them emits it. Triangle 0,1,2 gets mask 4 and skips edge 1-2; its neighbour
            // 2,1,3 gets mask 5 and emits it.
            uint32_t edges = (i1 < i0 ? 1u : 0u) | (i2 < i1 ? 2u : 0u) | (i0 < i2 ? 4u : 0u);
            MATH_tdst_Vector p[3];
            const uint32_t idx[3] = {i0, i1, i2};
            uint32_t c[3];
            for (int k = 0; k < 3; ++k)
            {
                p[k] = points[idx[k]];
                if (g.pst_Normals) MATH_AddScaleVector(&p[k], &p[k], &g.pst_Normals[idx[k]], d->f_NormalOffset);
                if (pushOn) MATH_AddVector(&p[k], &p[k], &push);
                // The geometry's colour array may be shorter than its point array, so its index is
                // checked and a missing colour becomes white.
                c[k] = (colours && (lit || int32_t(idx[k]) < g.l_ColourCount)) ? colours[idx[k]] : 0xFFFFFFFFu;
            }
            MDF_SpriteScatter_EmitTriangle(d, &p[0], &p[1], &p[2], c[0], c[1], c[2], edges, levels);
        }
    }
    MDF_SpriteScatter_FlushRest(ground);
    g_PCVertexShaderState.SetPointSize(false);
    d->f_WavePhase += d->f_WavePhaseSpeed;
    d->f_SecondPhase += d->f_SecondPhaseSpeed;
}

int32_t ScatterMarkTextures(MDF_tdst_Modifier* m, uint8_t* marks)
{
    auto* d = static_cast<MDF_tdst_SpriteScatter*>(m->p_Data);
    GFX_tdst_Object* material = MDF_OwnerMaterial(m->pst_Owner);
    if (!d || !material) return 0;
    if (GFX_ul_Type(material) == 4)
    {
        auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(material);
        // Just the submaterials named by the four layers are marked, using the same low byte that
        // BeginEmission uses as material id.
        for (const MDF_tdst_ScatterLayer& l : d->ast_Layers)
        {
            int32_t i = int32_t(l.ul_Material & 0xFF);
            if (i < multi->l_NumberOfSubMaterials && multi->dpst_SubMaterial && multi->dpst_SubMaterial[i])
                MAT_MarkUsedTextures(multi->dpst_SubMaterial[i], marks);
        }
    }
    else
        MAT_MarkUsedTextures(material, marks);
    return 0;
}
}  // namespace

// Receives each batch, from Flush or FlushRest. The arrays are the static buffers that the next
// batch overwrites, so a replacement must use them before it returns.
void (*MDF_gpfn_ScatterFlush)(const MATH_tdst_Vector*, const uint32_t*, int32_t, GEO_tdst_SpriteElement*,
                              const bool*) = DefaultFlush;
uint8_t (*MDF_gpfn_FadeLevel)(OBJ_tdst_GameObject*) = DefaultFade;

// Clears the whole record, including the link set and the object, and then sets the values that
// are not zero. Since ScatterLoad calls it, both pointers have to be set after loading.
void MDF_SpriteScatter_SetDefaults(MDF_tdst_SpriteScatter* d)
{
    std::memset(d, 0, sizeof *d);
    // -1 means the ground chain has not been built yet; BuildGround replaces it with 0 or the
    // number of points.
    d->l_GroundCount = -1;
    d->l_Spare = -1;
    d->pst_MaterialOverride = kNoOverride;
    d->f_BaseSize = 0.01f;
    d->f_Size2Scale = 1.0f;
    d->l_MaxLevels = 2;
    d->ul_ElementMask = 0xFFFFFFFFu;
    d->f_AlphaScale = 1.0f;
    for (MDF_tdst_ScatterLayer& l : d->ast_Layers) l = MDF_tdst_ScatterLayer{0, 1.0f, 0.0f, 1.0f};
    d->ul_Flags = 1;
    d->f_AlphaGrazing = d->f_AlphaFacing = 1.0f;
    d->af_Reserved2[0] = d->af_Reserved2[1] = 1.0f;
}

// Has to come before the first draw in ground mode, because BuildGround runs once and does not
// look at the link set again.
void MDF_SpriteScatter_SetLinkSet(MDF_tdst_Modifier* m, void* linkSet)
{
    auto* d = static_cast<MDF_tdst_SpriteScatter*>(m->p_Data);
    if (d) d->pst_LinkSet = linkSet;
}

void MDF_Type11_SetObject(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* object)
{
    auto* d = m ? static_cast<MDF_tdst_SpriteScatter*>(m->p_Data) : nullptr;
    if (d) d->pst_Object = object;
}

// Follows the first link of each object from the root and stores the positions as a polyline. The
// positions are a snapshot: objects that move later do not move the ground. The walk ends at an
// object without matrices, without a link or linked to itself, and a longer loop ends when the
// array is full.
void MDF_SpriteScatter_BuildGround(MDF_tdst_SpriteScatter* d)
{
    if (d->l_GroundCount != -1) return;
    int32_t n = 0;
    // The link set's root object starts the chain.
    OBJ_tdst_GameObject* o = d->pst_LinkSet ? *static_cast<OBJ_tdst_GameObject**>(d->pst_LinkSet) : nullptr;
    while (o && o->pst_Matrices && n < MDF_Cl_ScatterGround)
    {
        d->apst_GroundObjects[n] = o;
        d->ast_GroundPoints[n++] = o->pst_Matrices->T;
        OBJ_tdst_LinkList* list = OBJ_FindLinkList(o, d->pst_LinkSet);
        OBJ_tdst_GameObject* next = (list && list->pst_Links && list->ul_Count) ? list->pst_Links[0].pst_Target : nullptr;
        if (next == o) break;
        o = next;
    }
    // One point makes no segment. A count of 0 turns GroundHeight into a no-op and keeps later
    // draws from trying again.
    if (n < 2)
    {
        d->l_GroundCount = 0;
        return;
    }
    d->l_GroundCount = n;
    // Repeats the last point up to one past a multiple of four, as far as the array allows: 5
    // points are padded to 9. The padding is not part of l_GroundCount.
    const int32_t padded = std::min((n + 3) / 4 * 4 + 1, MDF_Cl_ScatterGround);
    for (int32_t i = n; i < padded; ++i) d->ast_GroundPoints[i] = d->ast_GroundPoints[n - 1];
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        MATH_tdst_Vector e;
        MATH_SubVector(&e, &d->ast_GroundPoints[i + 1], &d->ast_GroundPoints[i]);
        MATH_ScaleVector(&d->ast_GroundDirections[i], &e, MATH_f_InvNormVector(&e));
        if (std::fabs(e.z) > 0.05f) d->ul_Steep = 1;
    }
}

// Replaces x->z by the height of the polyline. x is projected on each segment, and the heights of
// the segments it falls within are averaged, however far to the side they lie. For a segment from
// (0,0,0) to (3,0,4) the direction is (0.6,0,0.8); x = (3,0,0) gives s = 1.8 and height 1.44.
void MDF_SpriteScatter_GroundHeight(const MDF_tdst_SpriteScatter* d, MATH_tdst_Vector* x)
{
    const int32_t n = d->l_GroundCount;
    if (n <= 0) return;
    float sum = 0.0f;
    int32_t counted = 0;
    for (int32_t k = 0; k + 1 < n; ++k)
    {
        const MATH_tdst_Vector& p = d->ast_GroundPoints[k];
        const MATH_tdst_Vector& dir = d->ast_GroundDirections[k];
        MATH_tdst_Vector t;
        MATH_SubVector(&t, x, &p);
        float s = MATH_f_DotProduct(&t, &dir);
        MATH_tdst_Vector seg;
        MATH_SubVector(&seg, &d->ast_GroundPoints[k + 1], &p);
        if (s < 0.0f || s > MATH_f_NormVector(&seg)) continue;
        sum += p.z + dir.z * s;
        ++counted;
    }
    if (counted)
    {
        x->z = sum / float(counted);
        return;
    }
    // Beyond the ends of the chain, or in the gap outside a bend, no segment matches and the
    // nearest point gives the height.
    float best = 1e30f;
    for (int32_t k = 0; k < n; ++k)
    {
        MATH_tdst_Vector t;
        MATH_SubVector(&t, x, &d->ast_GroundPoints[k]);
        float dd = MATH_f_SqrNormVector(&t);
        if (dd < best)
        {
            best = dd;
            x->z = d->ast_GroundPoints[k].z;
        }
    }
}

// Chooses how often to halve the edges, from the shorter of the two given. A halving quarters the
// squared length, which avoids square roots. With threshold 0.5 and a shorter edge of 2, m goes 4,
// 1, 0.25 and stops at 2 levels, as 0.25 is not above 0.25. A threshold of 0 always gives the
// maximum.
int32_t MDF_SpriteScatter_Level(const MDF_tdst_SpriteScatter* d, const MATH_tdst_Vector* e1,
                                const MATH_tdst_Vector* e2, int32_t levels)
{
    if (d->f_Threshold == 0.0f) return levels;
    float m = std::min(MATH_f_SqrNormVector(e1), MATH_f_SqrNormVector(e2));
    const float t2 = d->f_Threshold * d->f_Threshold;
    int32_t n = 0;
    while (t2 < m && n < levels)
    {
        ++n;
        m *= 0.25f;
    }
    return n;
}

// Sets up the shared state for a run of EmitTriangle calls that FlushRest must close; points still
// waiting from before are dropped.
void MDF_SpriteScatter_BeginEmission(MDF_tdst_SpriteScatter* d, int32_t vertexCount, float alpha,
                                     GEO_tdst_Geometry* geometry, GFX_tdst_Object* material)
{
    s_Data = d;
    s_Geometry = geometry;
    s_Material = material;
    s_VertexCount = vertexCount;
    s_Ground = d->ul_GroundMode != 0;
    s_Count = 0;
    // Sizes divided by the camera's focal value (its field of view) on request.
    float f = 1.0f;
    if (const GDI_tdst_DisplayData* display = GDI_gpst_CurrentDisplay; display && (d->ul_Flags & 0x4))
    {
        const CAM_tdst_Camera& camera = display->st_Camera;
        if ((camera.ul_Flags & 0x100) && camera.f_FieldOfVision != 0.0f) f = 1.0f / camera.f_FieldOfVision;
    }
    for (int l = 0; l < 4; ++l)
    {
        const MDF_tdst_ScatterLayer& L = d->ast_Layers[l];
        GEO_tdst_SpriteElement& e = s_Layers[l];
        e.ul_VertexCount = 64;
        e.ul_MaterialId = L.ul_Material & 0xFF;
        // The fade alpha shrinks the first size but not the second value. Both are copied as raw
        // float bits because the element's fields are integers.
        float size = L.f_SizeScale * d->f_BaseSize * f * alpha, second = L.f_SecondSize * d->f_Size2Scale;
        std::memcpy(&e.ul_Size, &size, 4);
        std::memcpy(&e.ul_Ratio, &second, 4);
        e.dst_Pairs = s_Entries[l];
        for (int g = 0; g < 64; ++g)
        {
            float factor = 1.0f - s_Rand[g] * L.f_SizeJitter;
            uint32_t bits;
            std::memcpy(&bits, &factor, 4);
            // Entry g of layer l points at slot 4 * g + l behind the object's own vertices. The
            // index has 16 bits, so the vertex count plus 255 must fit in them. The size factor
            // keeps just the upper half of its float bits: 1.25 is 0x3FA00000 and is stored as
            // 0x3FA0.
            s_Entries[l][g] = GEO_tdst_IndexPair{uint16_t(uint32_t(vertexCount) + uint32_t(4 * g + l)), uint16_t(bits >> 16)};
        }
    }
}

// Splits the edges into 2^n steps and emits the grid points inside the triangle, then those on the
// edges marked in the mask. The corners are never emitted. At n = 2 there are 3 inner points and 3
// per marked edge; at n = 1 there are no inner points and one per marked edge.
void MDF_SpriteScatter_EmitTriangle(MDF_tdst_SpriteScatter* d, const MATH_tdst_Vector* pa, const MATH_tdst_Vector* pb,
                                    const MATH_tdst_Vector* pc, uint32_t ca, uint32_t cb, uint32_t cc, uint32_t edges,
                                    int32_t levels)
{
    MATH_tdst_Vector A = *pa, B = *pb, C = *pc;
    if (d->ul_GroundMode)
    {
        // The ground is in world space and the points are in object space, hence the way there and
        // back. The three corners take the ground height below the triangle's centre plus a cosine
        // wave along world y; their own height counts only through the centre's projection on the
        // chain.
        MATH_tdst_Vector w[3];
        MATH_TransformPoint(&w[0], &s_W, &A);
        MATH_TransformPoint(&w[1], &s_W, &B);
        MATH_TransformPoint(&w[2], &s_W, &C);
        MATH_tdst_Vector centre{(w[0].x + w[1].x + w[2].x) / 3.0f, (w[0].y + w[1].y + w[2].y) / 3.0f,
                                (w[0].z + w[1].z + w[2].z) / 3.0f};
        MDF_SpriteScatter_GroundHeight(d, &centre);
        const float h = centre.z + d->f_NormalOffset;
        for (MATH_tdst_Vector& v : w)
            v.z = MATH_f_FastCos(v.y * d->f_WaveFrequency + d->f_WavePhase) * d->f_WaveAmplitude + h;
        MATH_TransformPoint(&A, &s_InvW, &w[0]);
        MATH_TransformPoint(&B, &s_InvW, &w[1]);
        MATH_TransformPoint(&C, &s_InvW, &w[2]);
    }
    int32_t cA[4], cB[4], cC[4], dC1[4], dC2[4], dC3[4];
    Channels(ca, cA);
    Channels(cb, cB);
    Channels(cc, cC);
    MATH_tdst_Vector E1, E2, E3;
    MATH_SubVector(&E1, &B, &A);
    MATH_SubVector(&E2, &C, &A);
    MATH_SubVector(&E3, &C, &B);
    // The level has to be found from the full edges, before they are scaled down to one step.
    const int32_t n = MDF_SpriteScatter_Level(d, &E1, &E2, levels);
    if (n <= 0) return;
    const float s = 1.0f / float(1 << n);
    MATH_ScaleEqualVector(&E1, s);
    MATH_ScaleEqualVector(&E2, s);
    MATH_ScaleEqualVector(&E3, s);
    for (int i = 0; i < 4; ++i)
    {
        dC1[i] = (cB[i] - cA[i]) >> n;
        dC2[i] = (cC[i] - cA[i]) >> n;
        dC3[i] = (cC[i] - cB[i]) >> n;
    }
    MATH_tdst_Vector J1, J2;
    // E1 and E2 are one step long by now, so the jitter is a share of the grid spacing: a jitter
    // of 1 moves a point by up to half a step along each edge.
    MATH_ScaleVector(&J1, &E1, d->f_Jitter);
    MATH_ScaleVector(&J2, &E2, d->f_Jitter);
    const int32_t steps = 1 << n;
    int32_t ch[4];
    // r and q start at 1 and r + q stays below the number of steps, which leaves out the three
    // edges.
    for (int32_t r = 1; r < steps; ++r)
        for (int32_t q = 1; q < steps - r; ++q)
        {
            MATH_tdst_Vector p = A;
            MATH_AddScaleVector(&p, &p, &E1, float(r));
            MATH_AddScaleVector(&p, &p, &E2, float(q));
            for (int i = 0; i < 4; ++i) ch[i] = cA[i] + r * dC1[i] + q * dC2[i];
            WritePoint(p, J1, J2, ch);
        }
    for (int32_t q = 1; q < steps; ++q)
    {
        if (edges & 1u)
        {
            MATH_tdst_Vector p;
            MATH_AddScaleVector(&p, &A, &E1, float(q));
            for (int i = 0; i < 4; ++i) ch[i] = cA[i] + q * dC1[i];
            WritePoint(p, J1, J2, ch);
        }
        if (edges & 2u)
        {
            MATH_tdst_Vector p;
            MATH_AddScaleVector(&p, &B, &E3, float(q));
            for (int i = 0; i < 4; ++i) ch[i] = cB[i] + q * dC3[i];
            WritePoint(p, J1, J2, ch);
        }
        if (edges & 4u)
        {
            MATH_tdst_Vector p;
            MATH_AddScaleVector(&p, &A, &E2, float(q));
            for (int i = 0; i < 4; ++i) ch[i] = cA[i] + q * dC2[i];
            WritePoint(p, J1, J2, ch);
        }
    }
}

// Draws the partly filled buffer. It has to run after the last EmitTriangle, or the remaining
// points are lost at the next BeginEmission.
void MDF_SpriteScatter_FlushRest(bool groundMode)
{
    if (s_Count == 0) return;
    bool draw[4];
    for (int l = 0; l < 4; ++l)
    {
        // The first layers take the remainder: 6 points give counts of 2, 2, 1 and 1, matching the
        // slots 4 * g + l.
        s_Layers[l].ul_VertexCount = uint32_t(s_Count / 4 + (l < s_Count % 4 ? 1 : 0));
        draw[l] = s_Layers[l].ul_VertexCount != 0 && !(groundMode && l == 1);
    }
    MDF_gpfn_ScatterFlush(s_Points, s_Colours, s_Count, s_Layers, draw);
    s_Count = 0;
}

const MDF_tdst_Desc MDF_gst_Desc_SpriteScatter = {11, ScatterCreate, MDF_FreeData, MDF_EmptyOperation, ScatterDraw,
                                                  ScatterLoad, nullptr, ScatterMarkTextures};
