// Strand field (type 23).

#include "modifier/MDFstrands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "modifier/MDFfxshared.h"
#include "modifier/MDFgeometry.h"
#include "modifier/MDFnoise.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHnoise.h"

// Builds fields of thin quads turned to the camera, optionally with foot quads, and draws them
// later in the frame. Each apply makes the strand points for the field's kind, sizes the buffers,
// writes vertices and colours, and queues the field with its matrix. MDF_Strands_DrawQueued must
// follow once a frame: it draws the queue, advances the time that flagged noises multiply into
// their frequency, and empties the queue. ul_Rebuild links the steps: create, load and a growing
// point array set it, and a completed apply clears it.
float MDF_gf_StrandTime = 0.0f;
// Number of entries in use in s_Queue. Without the reset in MDF_Strands_DrawQueued the queue would
// fill up and new fields would no longer be drawn.
uint32_t MDF_gul_StrandQueueCount = 0;

namespace
{
// At or below this length parameter, apply leaves the field out, whatever the length noise would
// add.
constexpr float kMinLength = 0.0001f;

// Neither pointer is owned. The matrix is a copy because it is worked out at apply time and used
// later, when the display may hold another. A null pst_Data marks a field destroyed while queued.
struct QueueEntry
{
    MDF_tdst_Strands* pst_Data;
    OBJ_tdst_GameObject* pst_Owner;
    MATH_tdst_Matrix st_Matrix;
};
QueueEntry s_Queue[MDF_Cul_StrandQueueSize];

float Param(const MDF_tdst_Strands* d, MDF_tde_StrandParam i) { return d->af_Params[i]; }
// The result multiplies a noise frequency, so a flagged noise moves with time. For s = 0.5 and
// frequency 2 the coordinate is 1 without the flag, and 3 at time 3 with it. At time 0 the
// coordinates are 0, where MDF_Strands_Noise2 gives 0.
float TimeIf(const MDF_tdst_Strands* d, uint32_t flag) { return (d->ul_Flags & flag) ? MDF_gf_StrandTime : 1.0f; }

// The field's material, or without one the owner's visual material (whose
// textures the field marks then).
GFX_tdst_Object* MaterialOf(MDF_tdst_Strands* d, OBJ_tdst_GameObject* owner)
{
    return d->pst_Material ? d->pst_Material : MDF_OwnerMaterial(owner);
}

// The loader hands the material over after the load: the field retains it
// from its first use until it goes.
void HoldMaterial(MDF_tdst_Strands* d)
{
    if (d->pst_Material == d->pst_HeldMaterial) return;
    GFX_Retain(d->pst_Material);
    GFX_Release(d->pst_HeldMaterial);
    d->pst_HeldMaterial = d->pst_Material;
}

// The object whose space the strands are built in: the owner, or with flag
// 0x4000 the object the display draws.
OBJ_tdst_GameObject* SpaceObject(const MDF_tdst_Strands* d, OBJ_tdst_GameObject* owner)
{
    GDI_tdst_DisplayData* disp = GDI_gpst_CurrentDisplay;
    if ((d->ul_Flags & 0x4000u) && disp && disp->pst_CurrentGameObject) return disp->pst_CurrentGameObject;
    return owner;
}

// Object-to-view of the strands' space, as the driver's matrix slot takes
// it: the matrix the display handed the driver when it draws that object
// now, otherwise the object's global matrix followed by the view matrix.
void SpaceToView(OBJ_tdst_GameObject* space, MATH_tdst_Matrix* out)
{
    GDI_tdst_DisplayData* disp = GDI_gpst_CurrentDisplay;
    const MATH_tdst_Matrix* current = disp ? disp->st_Camera.pst_CurrentMatrix : nullptr;
    if (disp && current && disp->pst_CurrentGameObject == space && disp->st_MatrixStack.uw_Depth > 0)
        *out = *current;
    else if (disp && space && space->pst_Matrices)
        MATH_MulMatrixMatrix(out, space->pst_Matrices, &disp->st_Camera.st_InverseMatrix);
    else if (space && space->pst_Matrices)
        *out = *space->pst_Matrices;
    else
        MATH_SetIdentityMatrix(out);
}

// Lends the display the field's points and colours for the draw, then puts back the former
// pointers and object flags so that later draws do not read strand buffers. Element 0 holds the
// strands and element 1 the feet.
void DefaultDrawOne(MDF_tdst_Strands* d, OBJ_tdst_GameObject* owner, const MATH_tdst_Matrix* matrix)
{
    GDI_tdst_DisplayData* disp = GDI_gpst_CurrentDisplay;
    GFX_tdst_Object* material = MaterialOf(d, owner);
    if (!disp || !d->pst_Draw || !material) return;
    disp->pst_CurrentGameObject = owner;
    if (disp->st_Driver.pfn_SetMatrix) disp->st_Driver.pfn_SetMatrix(matrix);
    const uint32_t savedFlags = disp->ul_ObjectFlags;
    disp->ul_ObjectFlags |= 0x800u | 0x8u;
    MATH_tdst_Vector* savedPoints = disp->pst_CurrentPoints;
    uint32_t* savedColours = disp->pul_CurrentGeoColours;
    disp->pst_CurrentPoints = d->pst_Draw->dst_Point;
    disp->pul_CurrentGeoColours = d->pul_VertexColours;
    MAT_BeginElementMaterial(d->pst_Draw, material, &d->pst_Draw->dst_Element[0]);
    if ((d->ul_Flags & 0x1u) && d->pst_Draw->l_NbElements > 1 && d->pst_Draw->dst_Element[1].l_NbTriangles)
        MAT_BeginElementMaterial(d->pst_Draw, material, &d->pst_Draw->dst_Element[1]);
    disp->pst_CurrentPoints = savedPoints;
    disp->pul_CurrentGeoColours = savedColours;
    disp->ul_ObjectFlags = savedFlags;
}

// Reads the pass geometry as a volume: points 0, 1, 2 are a corner of the base and the ends of its
// two edges, and 4, 5, 6 are the same for the top. Point 3 is not read, but index 6 needs at least
// seven points.
bool Volume(OBJ_tdst_GameObject* o, MATH_tdst_Vector v[6])
{
    MDF_tdst_GeometryView g{};
    if (!MDF_gpfn_GetGeometry(MDF_GetPassGraphicObject(o), &g) || !g.pst_Points || g.l_PointCount < 7) return false;
    const int idx[6] = {0, 1, 2, 4, 5, 6};
    for (int i = 0; i < 6; ++i) v[i] = g.pst_Points[idx[i]];
    return true;
}

// Returns a + s(b - a) + t(c - a): s = 1 with t = 0 gives b, and 0.5 for both gives the middle of
// the parallelogram. Jitter can take s and t outside 0 to 1, and the point then lies off the face.
MATH_tdst_Vector Blend3(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, const MATH_tdst_Vector& c, float s,
                        float t)
{
    MATH_tdst_Vector e1, e2, out = a;
    MATH_SubVector(&e1, &b, &a);
    MATH_SubVector(&e2, &c, &a);
    MATH_AddScaleVector(&out, &out, &e1, s);
    MATH_AddScaleVector(&out, &out, &e2, t);
    return out;
}

// Only grows, and does not keep the old contents, so a caller must fill the points afterwards. A
// count of zero still allocates one element.
void Reserve(MDF_tdst_Strands* d, uint32_t n)
{
    if (n <= d->ul_PointCapacity && d->pst_Points) return;
    OBJ_Free(d->pst_Points);
    d->pst_Points = static_cast<MDF_tdst_StrandPoint*>(OBJ_p_Alloc(std::max(n, 1u) * sizeof(MDF_tdst_StrandPoint)));
    d->ul_PointCapacity = std::max(n, 1u);
    // New strands need new draw buffers.
    d->ul_Rebuild = 1;
}

/// The jittered parameters and length of a lattice strand, then its start and direction.
void LatticeStrand(MDF_tdst_Strands* d, const MATH_tdst_Vector v[6], float s, float t, float s2, float t2,
                   MDF_tdst_StrandPoint* out)
{
    float len = Param(d, MDF_StrandLength);
    if (float amp = Param(d, MDF_StrandJitter); amp != 0.0f)
    {
        const float f = Param(d, MDF_StrandJitterFrequency) * TimeIf(d, 0x80);
        // Taken before s and t are shifted, so the new s does not alter the sample that shifts t.
        const float x0 = s * f, y0 = t * f;
        s += MDF_Strands_Noise2(x0, y0) * amp;
        t += MDF_Strands_Noise2(x0, x0) * amp;
    }
    if (float amp = Param(d, MDF_StrandTopJitter); amp != 0.0f)
    {
        const float f = Param(d, MDF_StrandTopJitterFrequency) * TimeIf(d, 0x100);
        const float x0 = s2 * f, y0 = t2 * f;
        s2 += MDF_Strands_Noise2(x0, y0) * amp;
        t2 += MDF_Strands_Noise2(x0, x0) * amp;
    }
    // Sampled at the already jittered s and t. With flag 0x40 the noise may also shorten the
    // strand; without it the absolute value only lengthens. Length 1 with noise -0.3 gives 0.7
    // with the flag and 1.3 without.
    if (float amp = Param(d, MDF_StrandLengthNoise); amp != 0.0f)
    {
        const float f = Param(d, MDF_StrandLengthFrequency) * TimeIf(d, 0x40);
        float n = MDF_Strands_Noise2(s * f, t * f) * amp;
        len += (d->ul_Flags & 0x40u) ? n : std::fabs(n);
    }
    out->f_Length = std::max(len, 0.0f);
    out->st_Position = Blend3(v[0], v[1], v[2], s, t);
    MATH_tdst_Vector top = Blend3(v[3], v[4], v[5], s2, t2);
    // Left unnormalised, so the length is a multiple of the distance from base to top: 1 ends on
    // the top face, 0.5 half way. Kind 4 differs, having unit directions.
    MATH_SubVector(&out->st_Direction, &top, &out->st_Position);
}

float NoiseLengthByPosition(const MDF_tdst_Strands* d, const MATH_tdst_Vector& p)
{
    const float f = Param(d, MDF_StrandLengthFrequency) * TimeIf(d, 0x40);
    float n = MDF_Strands_Noise2(p.x * f, p.y * f) * Param(d, MDF_StrandLengthNoise);
    return (d->ul_Flags & 0x40u) ? n : std::fabs(n);
}

float NoiseLengthByIndex(const MDF_tdst_Strands* d, uint32_t k)
{
    // Counting from 1 keeps strand 0 off coordinate 0, and the added constant keeps the strands
    // apart even at frequency 0: with flag 0x40 clear, strands 0 and 1 then sample 0.32412 and
    // 0.64824.
    float x = float(k + 1) * (Param(d, MDF_StrandLengthFrequency) + 0.32412f) * TimeIf(d, 0x40);
    float n = MDF_Noise1(&MATH_gst_Noise, x) * Param(d, MDF_StrandLengthNoise);
    return (d->ul_Flags & 0x40u) ? n : std::fabs(n);
}

// One vertex array holds four vertices per strand, followed by four per foot, or by four in all
// when flag 0x8 joins 0x1. Ten strands take 40 vertices and 20 triangles; with feet this becomes
// 80 and 40, with the single foot 44 and 22. BuildVertices writes by the same layout, so the two
// must change together.
void AllocateBuffers(MDF_tdst_Strands* d)
{
    const uint32_t n = d->ul_PointCount;
    const bool feet = (d->ul_Flags & 0x1u) && !(d->ul_Flags & 0x8u);
    const bool oneFoot = (d->ul_Flags & 0x1u) && (d->ul_Flags & 0x8u);
    const uint32_t vertices = 4 * n + (feet ? 4 * n : 0) + (oneFoot ? 4 : 0);
    const uint32_t footTriangles = feet ? 2 * n : (oneFoot ? 2 : 0);
    if (d->pst_Draw) GEO_Release(&d->pst_Draw->st_Header);
    OBJ_Free(d->pul_VertexColours);
    d->pst_Draw = GEO_Create(int32_t(vertices), 0, 2, 0);
    // The field holds this one reference and gives it back through GEO_Release, here at the next
    // rebuild or in destroy.
    d->pst_Draw->st_Header.l_RefCount = 1;
    d->pst_Draw->dst_Element[0].l_NbTriangles = int32_t(2 * n);
    GEO_AllocElementTriangles(&d->pst_Draw->dst_Element[0]);
    d->pst_Draw->dst_Element[1].l_NbTriangles = int32_t(footTriangles);
    GEO_AllocElementTriangles(&d->pst_Draw->dst_Element[1]);
    d->pul_VertexColours = static_cast<uint32_t*>(OBJ_p_Alloc(std::max(vertices, 1u) * 4));
    d->ul_VertexCapacity = vertices;
}

// The two triangles share the edge between the second and third corners, so the corners must come
// in rows: minus, plus, then minus, plus. Indices have 16 bits, which limits vertex numbers to
// 65535.
void Quad(GEO_tdst_Element& e, uint32_t tri, uint32_t base)
{
    const uint16_t a = uint16_t(base), b = uint16_t(base + 1), c = uint16_t(base + 2), dd = uint16_t(base + 3);
    e.dst_Triangle[tri] = GEO_tdst_Triangle{{a, b, c}, {a, b, c}, 0};
    e.dst_Triangle[tri + 1] = GEO_tdst_Triangle{{b, c, dd}, {b, c, dd}, 0};
}

// The half-width vector is at right angles to both the strand and the line to the eye, which turns
// the quad to the camera. When the eye looks straight along the strand the cross product is zero,
// and so is the width.
MATH_tdst_Vector Side(const MATH_tdst_Vector& eye, const MATH_tdst_Vector& at, const MATH_tdst_Vector& dir, float hw)
{
    MATH_tdst_Vector toEye, side;
    MATH_SubVector(&toEye, &eye, &at);
    MATH_CrossProduct(&side, &toEye, &dir);
    MATH_NormalizeVectorOrZero(&side, &side);
    MATH_ScaleEqualVector(&side, hw);
    return side;
}

// eye: the camera's position in the strands' space.
void BuildVertices(MDF_tdst_Strands* d, OBJ_tdst_GameObject* o, const MATH_tdst_Vector& eye)
{
    GEO_tdst_Geometry* g = d->pst_Draw;
    if (!g) return;
    const uint32_t n = d->ul_PointCount;
    const bool feet = (d->ul_Flags & 0x1u) && !(d->ul_Flags & 0x8u);
    MATH_tdst_Vector fu = d->st_FootU, fv = d->st_FootV;
    // Flag 0x400 takes the foot axes from the owner's matrix instead of the volume's base edges.
    // Normalising drops the owner's scale, so the foot size comes from the parameters alone.
    if ((d->ul_Flags & 0x400u) && o && o->pst_Matrices)
    {
        MATH_NormalizeVectorOrZero(&fu, &o->pst_Matrices->I);
        MATH_NormalizeVectorOrZero(&fv, &o->pst_Matrices->J);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const MDF_tdst_StrandPoint& p = d->pst_Points[i];
        float level = Param(d, MDF_StrandColourLevel);
        if (float amp = Param(d, MDF_StrandColourNoise); amp != 0.0f)
        {
            const float f = Param(d, MDF_StrandColourFrequency) * TimeIf(d, 0x200);
            level += MDF_Strands_Noise2(p.st_Position.x * f, p.st_Position.y * f) * amp;
        }
        MATH_tdst_Vector toEye, dir;
        MATH_SubVector(&toEye, &eye, &p.st_Position);
        MATH_NormalizeVectorOrZero(&toEye, &toEye);
        MATH_NormalizeVectorOrZero(&dir, &p.st_Direction);
        // Fades a strand that points almost straight at the eye. The factor falls from 1 at a
        // cosine of 0.998 through 0.5 at 0.999 to about 0 at 1.
        if (d->ul_Flags & 0x1000u)
        {
            float dd = MATH_f_DotProduct(&toEye, &dir) - 0.998f;
            if (dd > 0.0f) level *= 1.0f - 499.99997f * dd;
        }
        level = std::clamp(level, 0.0f, 1.0f);
        const uint32_t root = MATH_ScaleColor(d->aul_Colours[0], level), tip = MATH_ScaleColor(d->aul_Colours[1], level);
        float hw = Param(d, MDF_StrandHalfWidth), noise = 0.0f;
        if (float amp = Param(d, MDF_StrandWidthNoise); amp != 0.0f)
        {
            const float f = Param(d, MDF_StrandWidthFrequency) * TimeIf(d, 0x20);
            noise = MDF_Strands_Noise2(p.st_Position.x * f, p.st_Position.y * f) * amp;
        }
        MATH_tdst_Vector tipPos;
        MATH_AddScaleVector(&tipPos, &p.st_Position, &p.st_Direction, p.f_Length);
        // The side is worked out separately at root and tip because the line to the eye differs
        // between them. The noise is one value per strand, so both ends get the same half width.
        MATH_tdst_Vector s0 = Side(eye, p.st_Position, p.st_Direction, hw + noise);
        MATH_tdst_Vector s1 = Side(eye, tipPos, p.st_Direction, hw + noise);
        MATH_SubVector(&g->dst_Point[4 * i], &p.st_Position, &s0);
        MATH_AddVector(&g->dst_Point[4 * i + 1], &p.st_Position, &s0);
        MATH_SubVector(&g->dst_Point[4 * i + 2], &tipPos, &s1);
        MATH_AddVector(&g->dst_Point[4 * i + 3], &tipPos, &s1);
        d->pul_VertexColours[4 * i] = d->pul_VertexColours[4 * i + 1] = root;
        d->pul_VertexColours[4 * i + 2] = d->pul_VertexColours[4 * i + 3] = tip;
        Quad(g->dst_Element[0], 2 * i, 4 * i);
        if (feet)
        {
            float shade = level;
            // Feet darken as the eye nears their plane. From behind, the dot product is negative
            // and the clamp below takes the shade to 0.
            if (d->ul_Flags & 0x4u) shade *= MATH_f_DotProduct(&d->st_FootNormal, &toEye);
            const uint32_t foot = MATH_ScaleColor(d->aul_Colours[2], std::clamp(shade, 0.0f, 1.0f));
            const float size = (d->ul_Flags & 0x800u) ? hw : hw + noise;
            // Feet start after all strand vertices: with ten strands, foot 2 begins at 40 + 8 =
            // 48. In the loop, bit 0 of k picks the sign along fu and bit 1 the sign along fv,
            // which gives the corner order Quad needs.
            const uint32_t base = 4 * n + 4 * i;
            for (uint32_t k = 0; k < 4; ++k)
            {
                MATH_tdst_Vector c = p.st_Position;
                MATH_AddScaleVector(&c, &c, &fu, (k & 1) ? size : -size);
                MATH_AddScaleVector(&c, &c, &fv, (k & 2) ? size : -size);
                g->dst_Point[base + k] = c;
                d->pul_VertexColours[base + k] = foot;
            }
            Quad(g->dst_Element[1], 2 * i, base);
        }
    }
    if ((d->ul_Flags & 0x1u) && (d->ul_Flags & 0x8u) && o && o->pst_Matrices)
    {
        const uint32_t base = 4 * n;
        const float size = Param(d, MDF_StrandHalfWidth);
        MATH_tdst_Vector centre;
        // The owner's position taken into its own space, so the single foot sits at the owner's
        // origin. Its colour is used as stored, without level, noise or shading.
        MATH_InverseTransformPoint(&centre, o->pst_Matrices, &o->pst_Matrices->T);
        for (uint32_t k = 0; k < 4; ++k)
        {
            MATH_tdst_Vector c = centre;
            MATH_AddScaleVector(&c, &c, &fu, (k & 1) ? size : -size);
            MATH_AddScaleVector(&c, &c, &fv, (k & 2) ? size : -size);
            g->dst_Point[base + k] = c;
            d->pul_VertexColours[base + k] = d->aul_Colours[2];
        }
        Quad(g->dst_Element[1], 0, base);
    }
}

void StrandsCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Strands*>(MDF_AllocData(m, sizeof(MDF_tdst_Strands), source));
    if (source)
    {
        // A copy owns copies of the loaded arrays, so that either can go first.
        const auto* s = static_cast<const MDF_tdst_Strands*>(source);
        // Dropped before Reserve runs, which would otherwise free an array belonging to the
        // source.
        d->pst_Points = nullptr;
        d->ul_PointCapacity = 0;
        // Only kind 3 keeps points that came from the load. The other kinds make theirs again,
        // kind 2 because ul_Rebuild is set at the end.
        if (s->ul_Kind == 3 && s->pst_Points && s->ul_PointCount)
        {
            Reserve(d, s->ul_PointCount);
            std::memcpy(d->pst_Points, s->pst_Points, s->ul_PointCount * sizeof(MDF_tdst_StrandPoint));
        }
        if (s->pst_Skin && s->ul_SkinCount)
        {
            d->pst_Skin = static_cast<MDF_tdst_StrandSkin*>(OBJ_p_Alloc(s->ul_SkinCount * sizeof(MDF_tdst_StrandSkin)));
            std::memcpy(d->pst_Skin, s->pst_Skin, s->ul_SkinCount * sizeof(MDF_tdst_StrandSkin));
        }
        // Null here makes the first apply build buffers for the copy instead of releasing the
        // source's geometry.
        d->pst_Draw = nullptr;
        d->pul_VertexColours = nullptr;
        d->ul_VertexCapacity = 0;
        // The copy uses the same material: it holds a reference of its own.
        d->pst_HeldMaterial = nullptr;
        HoldMaterial(d);
    }
    else
    {
        d->l_U = d->l_V = 1;
        d->af_Params[MDF_StrandLength] = 1.0f;
        d->af_Params[MDF_StrandHalfWidth] = 0.1f;
        d->af_Params[MDF_StrandColourLevel] = 1.0f;
        d->aul_Colours[0] = d->aul_Colours[1] = 0xFFFFFFFFu;
        d->ul_MaterialKey = 0xFFFFFFFFu;
    }
    d->ul_Rebuild = 1;
}

void StrandsDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Strands*>(m->p_Data);
    if (!d) return;
    // Drawing comes after apply, so an entry may still point to this field. It is nulled rather
    // than removed, which leaves the other entries and the count in place.
    for (uint32_t i = 0; i < MDF_gul_StrandQueueCount; ++i)
        if (s_Queue[i].pst_Data == d) s_Queue[i].pst_Data = nullptr;
    OBJ_Free(d->pst_Points);
    OBJ_Free(d->pst_Skin);
    OBJ_Free(d->pul_VertexColours);
    if (d->pst_Draw) GEO_Release(&d->pst_Draw->st_Header);
    // Only the held pointer carries a reference; pst_Material may have been set since without
    // being retained.
    GFX_Release(d->pst_HeldMaterial);
    MDF_FreeData(m);
}

uint32_t StrandsLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Strands*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    const uint32_t v = OBJ_Cursor_U32(c);
    if (v == 0) return uint32_t(c->pc - start);
    d->ul_Flags = OBJ_Cursor_U32(c) & ~MDF_Cul_StrandsShared;
    d->ul_Kind = OBJ_Cursor_U32(c);
    switch (d->ul_Kind)
    {
    case 0: case 2: case 5:
        d->l_U = int32_t(OBJ_Cursor_U32(c));
        d->l_V = int32_t(OBJ_Cursor_U32(c));
        break;
    // Kind 1 stores its two numbers the other way round: the strand count first, then the value
    // that selects the pattern.
    case 1:
        d->l_V = int32_t(OBJ_Cursor_U32(c));
        d->l_U = int32_t(OBJ_Cursor_U32(c));
        break;
    case 3:
    {
        OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
        const uint32_t n = OBJ_Cursor_U32(c);
        // Each record is two vectors, 24 bytes. The count is checked against the stream before
        // memory is allocated for it.
        if (c->b_Bad || !OBJ_Cursor_Fits(c, n, 24)) return uint32_t(c->pc - start);
        Reserve(d, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            OBJ_Cursor_Vector(c, &d->pst_Points[i].st_Position);
            OBJ_Cursor_Vector(c, &d->pst_Points[i].st_Direction);
            d->pst_Points[i].f_Length = 0;
        }
        d->ul_PointCount = n;
        break;
    }
    case 4:
    {
        d->l_U = OBJ_Cursor_U16(c);
        OBJ_Cursor_Float(c);
        const uint32_t key = OBJ_Cursor_U32(c);
        if (!c->b_Bad) MDF_QueueObjectRef(ctx, key, &d->pst_Reference);
        uint32_t vv = 0;
        if (v > 2)
            vv = OBJ_Cursor_U16(c);
        else
            OBJ_Cursor_Skip(c, 1, LOA_C_StreamAbsent);
        OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
        uint32_t bone = v > 5 ? OBJ_Cursor_U16(c) : 0;
        // Bone number in the high half, option bits in the low half: bone 5 with option 1 gives
        // 0x00050001. MDF_Strands_GeneratePoints takes them apart again.
        d->l_V = int32_t((bone << 16) | vv);
        const uint32_t n = OBJ_Cursor_U32(c);
        // Records after version 6 take 20 bytes: a vector, four bone numbers and four weights.
        // Older entries are stepped over and leave the skin count at 0, so such a field yields no
        // strands.
        if (v > 6)
        {
            if (c->b_Bad || !OBJ_Cursor_Fits(c, n, 20)) return uint32_t(c->pc - start);
            OBJ_Free(d->pst_Skin);
            d->pst_Skin = n ? static_cast<MDF_tdst_StrandSkin*>(OBJ_p_Alloc(n * sizeof(MDF_tdst_StrandSkin))) : nullptr;
            for (uint32_t i = 0; i < n; ++i)
            {
                OBJ_Cursor_Vector(c, &d->pst_Skin[i].st_Vertex);
                for (uint8_t& b : d->pst_Skin[i].auc_Bones) b = OBJ_Cursor_U8(c);
                for (uint8_t& w : d->pst_Skin[i].auc_Weights) w = OBJ_Cursor_U8(c);
            }
            d->ul_SkinCount = n;
        }
        else
        {
            if (c->b_Bad || !OBJ_Cursor_Fits(c, n, 4)) return uint32_t(c->pc - start);
            OBJ_Cursor_Skip(c, n * 4);
            d->ul_SkinCount = 0;
        }
        break;
    }
    // The size of an unknown kind's block cannot be told, so the parameters behind it could not be
    // found.
    default:
        c->b_Bad = true;
        OBJ_Cursor_ContentError(c, "strand field of an unknown kind");
        return uint32_t(c->pc - start);
    }
    for (float& p : d->af_Params) p = OBJ_Cursor_Float(c);
    for (uint32_t& col : d->aul_Colours) col = OBJ_Cursor_U32(c);
    d->ul_MaterialKey = OBJ_Cursor_U32(c);
    if (v > 1) d->ul_InstanceId = OBJ_Cursor_U32(c);
    if (v <= 3)
        for (uint32_t& col : d->aul_Colours) col = MATH_BlendColor(col, 0, 0.5f);
    if (!c->b_Bad) MDF_QueueGraphicRef(ctx, d->ul_MaterialKey, &d->pst_Material, 0);
    d->ul_Rebuild = 1;
    return uint32_t(c->pc - start);
}

void StrandsApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Strands*>(m->p_Data);
    if (!d || Param(d, MDF_StrandLength) <= kMinLength) return;
    // Must come before the buffer test: it sets the point count, and Reserve inside it may raise
    // ul_Rebuild.
    if (MDF_Strands_GeneratePoints(m) == 0) return;
    // Mirrors the vertex count of AllocateBuffers: ten strands with feet need 4 * (10 + 10) = 80,
    // with a single foot 4 * (10 + 1) = 44.
    const uint32_t feet = (d->ul_Flags & 0x1u) ? ((d->ul_Flags & 0x8u) ? 1u : d->ul_PointCount) : 0u;
    if (d->ul_Rebuild || !d->pst_Draw || 4 * (d->ul_PointCount + feet) > d->ul_VertexCapacity) AllocateBuffers(d);
    HoldMaterial(d);
    OBJ_tdst_GameObject* space = SpaceObject(d, m->pst_Owner);
    MATH_tdst_Matrix toView;
    SpaceToView(space, &toView);
    // The camera's position in the strands' space.
    MATH_tdst_Vector eye{0, 0, 0};
    if (GDI_gpst_CurrentDisplay && space && space->pst_Matrices)
        MATH_InverseTransformPoint(&eye, space->pst_Matrices, &GDI_gpst_CurrentDisplay->st_Camera.st_Matrix.T);
    BuildVertices(d, m->pst_Owner, eye);
    // The queue holds 128 fields; later ones are left out of the frame.
    if (MDF_gul_StrandQueueCount < MDF_Cul_StrandQueueSize)
    {
        QueueEntry& e = s_Queue[MDF_gul_StrandQueueCount++];
        e.pst_Data = d;
        e.pst_Owner = m->pst_Owner;
        e.st_Matrix = toView;
    }
    // Cleared only after the buffers are built. From here on kind 2 reuses its points until the
    // flag is raised again.
    d->ul_Rebuild = 0;
}

int32_t StrandsMarkTextures(MDF_tdst_Modifier* m, uint8_t* marks)
{
    auto* d = static_cast<MDF_tdst_Strands*>(m->p_Data);
    // Makes the same choice of material as the draw, so the textures marked are those the strands
    // use. Without data the owner's material is marked.
    GFX_tdst_Object* material = d ? MaterialOf(d, m->pst_Owner) : MDF_OwnerMaterial(m->pst_Owner);
    if (material) MAT_MarkUsedTextures(material, marks);
    return 0;
}
}  // namespace

// Replaceable drawing hook, called for each queued field that still exists, with the matrix saved
// at apply time.
void (*MDF_gpfn_StrandsDrawOne)(MDF_tdst_Strands*, OBJ_tdst_GameObject*, const MATH_tdst_Matrix*) = DefaultDrawOne;

// Two-dimensional gradient noise, repeating every 256 units and zero at whole-number points. The
// gradients of the four cell corners are dotted with the offsets to the sample, then blended with
// 3t^2 - 2t^3. That curve maps 0.5 to 0.5 and is flat at both ends, so slopes meet smoothly at
// cell borders.
float MDF_Strands_Noise2(float x, float y)
{
    const MATH_tdst_NoiseTables& n = MATH_gst_Noise;
    // The shift makes truncation act as floor for inputs above -4096: -0.25 becomes 4095.75, which
    // is cell 255 with offset 0.75.
    float tx = x + 4096.0f, ty = y + 4096.0f;
    // The negated tests also catch NaN. 16777216 is 2^24, from which on a float has no fraction
    // left; far larger values would not fit the int conversion.
    if (!(std::fabs(tx) < 16777216.0f) || !(std::fabs(ty) < 16777216.0f)) return 0.0f;
    const int32_t ix = int32_t(tx), iy = int32_t(ty);
    const int32_t bx0 = ix & 255, bx1 = (bx0 + 1) & 255, by0 = iy & 255, by1 = (by0 + 1) & 255;
    const float rx0 = tx - float(ix), rx1 = rx0 - 1.0f, ry0 = ty - float(iy), ry1 = ry0 - 1.0f;
    const int32_t i = n.p[bx0], j = n.p[bx1];
    const int32_t b00 = n.p[i + by0], b10 = n.p[j + by0], b01 = n.p[i + by1], b11 = n.p[j + by1];
    const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0), sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
    auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
    float u = rx0 * n.g2[b00][0] + ry0 * n.g2[b00][1];
    float v = rx1 * n.g2[b10][0] + ry0 * n.g2[b10][1];
    const float a = lerp(sx, u, v);
    u = rx0 * n.g2[b01][0] + ry1 * n.g2[b01][1];
    v = rx1 * n.g2[b11][0] + ry1 * n.g2[b11][1];
    const float b = lerp(sx, u, v);
    return lerp(sy, a, b);
}

// Fills pst_Points for the field's kind, and both stores and returns the count; 0 makes apply
// stop. Kinds 0, 1, 4 and 5 are worked out anew at each call, so parameter changes and time show
// at once. Kind 3 renews only its lengths, and kind 2 keeps its points between rebuilds.
uint32_t MDF_Strands_GeneratePoints(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Strands*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    if (d->l_U < 0) d->l_U = 0;
    if (d->l_V < 0) d->l_V = 0;
    const int32_t u = d->l_U, v = d->ul_Kind == 4 ? (d->l_V & 0xFFFF) : d->l_V;
    MATH_tdst_Vector vol[6];
    const bool hasVolume = Volume(o, vol);
    if ((d->ul_Flags & 0x1u) && d->ul_Kind != 4 && hasVolume)
    {
        MATH_tdst_Vector e1, e2, nrm;
        MATH_SubVector(&e1, &vol[1], &vol[0]);
        MATH_SubVector(&e2, &vol[2], &vol[0]);
        MATH_CrossProduct(&nrm, &e1, &e2);
        MATH_NormalizeVectorOrZero(&d->st_FootNormal, &nrm);
        MATH_NormalizeVectorOrZero(&d->st_FootU, &e1);
        MATH_NormalizeVectorOrZero(&d->st_FootV, &e2);
    }
    switch (d->ul_Kind)
    {
    case 0:
    case 5:
    {
        if (!hasVolume) return d->ul_PointCount = 0;
        // Kind 5 keeps alternate cells, like one colour of a chessboard, starting with the first.
        // When both counts are odd, one more is kept than dropped: 3 by 3 gives (9 + 1) / 2 = 5,
        // while 3 by 2 gives 3. The size must cover what the loop writes.
        const uint32_t n = d->ul_Kind == 0 ? uint32_t(u) * uint32_t(v)
                                            : (uint32_t(u) * uint32_t(v) + (uint32_t(u) & uint32_t(v) & 1u)) / 2;
        Reserve(d, n);
        uint32_t k = 0;
        for (int32_t j = 1; j <= v; ++j)
            for (int32_t i = 1; i <= u; ++i)
            {
                if (d->ul_Kind == 5 && ((i - 1 + j - 1) & 1)) continue;
                // Dividing by the count plus one keeps the unjittered strands off the edges: three
                // columns stand at 0.25, 0.5 and 0.75.
                const float s = float(i) / float(u + 1), t = float(j) / float(v + 1);
                LatticeStrand(d, vol, s, t, s, t, &d->pst_Points[k++]);
            }
        return d->ul_PointCount = k;
    }
    case 1:
    {
        if (!hasVolume) return d->ul_PointCount = 0;
        Reserve(d, uint32_t(v));
        const float fu = float(u);
        for (int32_t k = 0; k < v; ++k)
        {
            const float fk = float(k);
            // Here v is the number of strands and u only selects the pattern. The same u and k
            // give the same place in each frame, and 0.5 centres the signed noise on the face.
            // Base and top use different samples, so the strands lean in different directions.
            const float s = MDF_Strands_Noise2(0.031416f * fu, 0.888f * fk + 0.01f) + 0.5f;
            const float t = MDF_Strands_Noise2(0.12345f * fk + 0.01f, 0.00666f * fu) + 0.5f;
            const float s2 = MDF_Strands_Noise2(0.031416f * fu, 0.0846f * fk + 0.51f) + 0.5f;
            const float t2 = MDF_Strands_Noise2(0.21354234f * fk + 0.51f, 0.00666f * fu) + 0.5f;
            LatticeStrand(d, vol, s, t, s2, t2, &d->pst_Points[k]);
        }
        return d->ul_PointCount = uint32_t(v);
    }
    case 2:
    {
        // Reused until a rebuild, even if the volume is gone, so a later change of length or
        // jitter does not reach these points. Width and colour do change, as BuildVertices reads
        // them each time.
        if (!d->ul_Rebuild && d->pst_Points) return d->ul_PointCount;
        if (!hasVolume) return d->ul_PointCount = 0;
        Reserve(d, uint32_t(u) * uint32_t(v));
        uint32_t k = 0;
        for (int32_t j = 0; j < v; ++j)
            for (int32_t i = 0; i < u; ++i)
            {
                // A single column or row sits in the middle.
                const float s = u > 1 ? float(i) / float(u - 1) : 0.5f;
                const float t = v > 1 ? float(j) / float(v - 1) : 0.5f;
                // Keeps a disc of radius 0.5 in s and t. In a 3 by 3 lattice the corners give 0.5
                // and drop out, while the middles of the sides give exactly 0.25 and stay, leaving
                // five strands.
                if ((0.5f - s) * (0.5f - s) + (0.5f - t) * (0.5f - t) > 0.25f) continue;
                LatticeStrand(d, vol, s, t, s, t, &d->pst_Points[k++]);
            }
        return d->ul_PointCount = k;
    }
    case 3:
        for (uint32_t k = 0; k < d->ul_PointCount; ++k)
            d->pst_Points[k].f_Length =
                std::max(Param(d, MDF_StrandLength) + NoiseLengthByPosition(d, d->pst_Points[k].st_Position), 0.0f);
        return d->ul_PointCount;
    case 4:
    {
        // Skinned strands: the skin matrices of the owner's geometry (each
        // skin bone's reference then its current bone matrix) move each
        // record's vertex, as the geometry's own points move.
        const OBJ_tdst_Visual* visual = o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && o->pst_Base
                                            ? static_cast<const OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)
                                            : nullptr;
        const GEO_tdst_Geometry* g = visual && visual->pst_GO ? GEO_pst_FromObject(visual->pst_GO) : nullptr;
        const GEO_tdst_SkinBlock* skin = g ? g->pst_SkinBlock : nullptr;
        if (!skin || !skin->dpst_Bones || !d->pst_Skin || !((d->l_V & 0x3) || g->dst_PointNormal))
            return d->ul_PointCount = 0;
        // One array shared by all fields and refilled at each call, so its contents hold only for
        // the current field. Bone numbers are bytes, so 256 matrices cover them.
        static MATH_tdst_Matrix s_SkinMatrices[256];
        const uint32_t boneCount = std::min<uint32_t>(skin->uw_BoneCount, 256u);
        const bool mirrored = (visual->ul_DrawMask & 0x8000) != 0;
        for (uint32_t b = 0; b < boneCount; ++b)
        {
            if (skin->dpst_Bones[b])
                GEO_ComputeBoneMatrix(o, skin->dpst_Bones[b], mirrored, &s_SkinMatrices[b]);
            else
                MATH_SetIdentityMatrix(&s_SkinMatrices[b]);
        }
        // The root: the stored bone of the owner's skeleton, or the reference object.
        MATH_tdst_Vector root{0, 0, 0};
        const OBJ_tdst_AddMatrices* am =
            (o->pst_Base && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) &&
             !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer))
                ? o->pst_Base->pst_AddMatrices
                : nullptr;
        const uint32_t bone = uint32_t(d->l_V) >> 16;
        // The root begins at the origin. Option 1 moves it to the stored bone if that number is in
        // range; option 2 is tested afterwards and wins when both apply.
        if ((d->l_V & 0x1) && am && am->p_Entries && bone < uint32_t(am->l_Count))
            root = static_cast<const MATH_tdst_Matrix*>(am->p_Entries)[bone].T;
        if ((d->l_V & 0x2) && d->pst_Reference && d->pst_Reference->pst_Matrices)
            MATH_InverseTransformPoint(&root, o->pst_Matrices, &d->pst_Reference->pst_Matrices->T);
        Reserve(d, d->ul_SkinCount);
        for (uint32_t k = 0; k < d->ul_SkinCount; ++k)
        {
            const MDF_tdst_StrandSkin& s = d->pst_Skin[k];
            MATH_tdst_Vector p{0, 0, 0};
            for (int b = 0; b < 4; ++b)
            {
                // Bone numbers beyond the geometry's skin add nothing.
                if (s.auc_Bones[b] >= boneCount || !s.auc_Weights[b]) continue;
                MATH_tdst_Vector t;
                MATH_TransformPoint(&t, &s_SkinMatrices[s.auc_Bones[b]], &s.st_Vertex);
                // A weight of 255 is the whole: 128 and 127 share a vertex almost evenly. Skipped
                // bones are not made up for, so a sum below 255 draws the vertex towards the
                // origin.
                MATH_AddScaleVector(&p, &p, &t, float(s.auc_Weights[b]) / 255.0f);
            }
            MDF_tdst_StrandPoint& out = d->pst_Points[k];
            out.st_Position = p;
            // Strands point away from the root. The direction is made a unit vector, so the length
            // parameter is a distance here and not a share of a volume's height.
            MATH_SubVector(&out.st_Direction, &p, &root);
            MATH_NormalizeVectorOrZero(&out.st_Direction, &out.st_Direction);
            out.f_Length = std::max(Param(d, MDF_StrandLength) + NoiseLengthByIndex(d, k), 0.0f);
        }
        return d->ul_PointCount = d->ul_SkinCount;
    }
    default:
        return d->ul_PointCount = 0;
    }
}

namespace
{
MDF_tdst_Strands* StrandData(MDF_tdst_Modifier* m)
{
    // Guards the cast: for a modifier of another type the setters below do nothing and the getters
    // return 0, as they also do for an index out of range.
    return (m && m->pst_Desc && m->pst_Desc->ul_Type == 23) ? static_cast<MDF_tdst_Strands*>(m->p_Data) : nullptr;
}
}  // namespace

void MDF_Strands_SetParam(MDF_tdst_Modifier* m, uint32_t index, float value)
{
    if (MDF_tdst_Strands* d = StrandData(m); d && index < MDF_StrandParamCount) d->af_Params[index] = value;
}

float MDF_Strands_GetParam(MDF_tdst_Modifier* m, uint32_t index)
{
    MDF_tdst_Strands* d = StrandData(m);
    return (d && index < MDF_StrandParamCount) ? d->af_Params[index] : 0.0f;
}

void MDF_Strands_SetColour(MDF_tdst_Modifier* m, uint32_t index, uint32_t colour)
{
    if (MDF_tdst_Strands* d = StrandData(m); d && index < 3) d->aul_Colours[index] = colour;
}

uint32_t MDF_Strands_GetColour(MDF_tdst_Modifier* m, uint32_t index)
{
    MDF_tdst_Strands* d = StrandData(m);
    return (d && index < 3) ? d->aul_Colours[index] : 0u;
}

void MDF_Strands_DrawQueued()
{
    for (uint32_t i = 0; i < MDF_gul_StrandQueueCount; ++i)
        if (s_Queue[i].pst_Data) MDF_gpfn_StrandsDrawOne(s_Queue[i].pst_Data, s_Queue[i].pst_Owner, &s_Queue[i].st_Matrix);
    // Advanced after the draws, so the fields applied before this call were all built with the
    // same time.
    MDF_gf_StrandTime += TIM_gf_FrameTime;
    // Tested before the count is cleared: a frame without queued fields starts the time again at
    // 0. Past 3600 the time wraps, so 3600.5 goes on as 0.5.
    if (MDF_gul_StrandQueueCount == 0) MDF_gf_StrandTime = 0.0f;
    if (MDF_gf_StrandTime > 3600.0f) MDF_gf_StrandTime -= 3600.0f;
    MDF_gul_StrandQueueCount = 0;
}

// Apply stands in the fifth slot and the fourth holds the empty operation, the reverse of the
// spring's descriptor. There is no reinit.
const MDF_tdst_Desc MDF_gst_Desc_Strands = {23, StrandsCreate, StrandsDestroy, MDF_EmptyOperation, StrandsApply,
                                            StrandsLoad, nullptr, StrandsMarkTextures};
