// Drawing geometry elements and sprite elements with their layered material.

#include "gfx/MATrender.h"

#include <cmath>
#include <cstring>

#include "anim/TIMErecorder.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIscatter.h"
#include "gfx/GEOworkarea.h"
#include "gfx/TEXlist.h"
#include "gfx/pending/GFXpending.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHfast.h"

// Turns a layered material into driver calls for one geometry or sprite element.
// MAT_BeginElementMaterial and MAT_ApplyElementMaterial resolve the material through Pick, then
// hand it to MAT_DrawElementLayers or MAT_DrawSpriteLayers, which walk the layer list in order.
// For each enabled layer they put colour source, alpha and texture coordinates into the display's
// shared work words, set the blend, and draw; the driver calls and helpers read those words, so
// they must be filled before the draw. Texture coordinates come from the geometry or from a
// generator mode, and scroll and rotation state lives in the layer itself, advanced through a
// frame stamp. Depth bias and the coordinate flags of the display are reset after an element so
// that they do not reach the next one.
float MAT_gf_DepthBias = 0.0f;

namespace
{

// Without a recorder the answer is false, so time runs forwards.
bool RecorderRewinds()
{
    return ENG_gpst_TimeRecorder && ENG_gpst_TimeRecorder->IsRewinding();
}

constexpr float kDecalBias = -0.000002f;
constexpr uint32_t kIdentityParam = 0x3F800000;

// A null material gives the default material, while an object of another type gives null, which
// makes the callers draw nothing.
MAT_tdst_LayeredMaterial* Layered(GFX_tdst_Object* material)
{
    if (!material) return &MAT_gst_DefaultMaterial;
    if (GFX_ul_Type(material) != GFX_C_Type_Material) return nullptr;
    return reinterpret_cast<MAT_tdst_LayeredMaterial*>(material);
}

/// The material an element draws with: the sub-material of a multi-material,
/// the default material when there is none; null for a multi-material
/// without sub-materials.
MAT_tdst_LayeredMaterial* Pick(GFX_tdst_Object* material, int32_t id, bool& none)
{
    // The flag separates an empty multi-material from a material of the wrong type: both return
    // null, but the callers replace the first with the default material and skip the second.
    none = false;
    if (material && GFX_ul_Type(material) == GFX_C_Type_MultiMaterial)
    {
        if (reinterpret_cast<MAT_tdst_MultiMaterial*>(material)->l_NumberOfSubMaterials <= 0)
        {
            none = true;
            return nullptr;
        }
        material = MAT_PickSubMaterial(material, id);
    }
    // A sub-material goes through the same check, so a missing one becomes the default material
    // and a nested multi-material gives null.
    return Layered(material);
}

// Sine and cosine of the 16 static rotations (steps of 22.5 degrees).
struct SineTable
{
    float s[16], c[16];
    SineTable()
    {
        for (int i = 0; i < 16; ++i)
        {
            s[i] = float(std::sin(double(i) * 22.5 * 3.14159265358979 / 180.0));
            c[i] = float(std::cos(double(i) * 22.5 * 3.14159265358979 / 180.0));
        }
    }
};
const SineTable g_Sines;

/// Texture flag 0x20: the texture names a parameter record and is drawn by
/// the scatter rasteriser.
bool IsReferenceTexture(int32_t texture)
{
    const TEX_tdst_List& list = TEX_gst_GlobalTexList;
    // The range test comes first, so a layer without a texture (a negative id) counts as a plain
    // one and the list is not indexed.
    return texture >= 0 && texture < list.l_NumberMaxOfTextures && list.dst_Texture &&
           (list.dst_Texture[texture].uw_Flags & TEX_Cuw_Params);
}

// The low four bits of the frame counter, because the layer's animation word keeps its stamp in
// four bits (16 to 19).
uint32_t FrameStamp(GDI_tdst_DisplayData* d)
{
    return d ? (d->ul_FrameCounter & 15) : 0;
}

// Truncation goes towards zero, so the sign survives: 1.25 gives 0.25 and -1.25 gives -0.25.
// Scrolls that run backwards therefore stay between -1 and 1.
float Fraction(float x)
{
    return x - std::trunc(x);
}

void TransformUVs(const MAT_tdst_UVMatrix& m, const GEO_tdst_UV* in, int32_t count, GEO_tdst_UV* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // Both inputs are read before either output is written, so the result does not depend on
        // the input and output arrays being separate.
        const float u = in[i].fU, v = in[i].fV;
        out[i].fU = m.m[0] * u + m.m[2] * v + m.m[4];
        out[i].fV = m.m[1] * u + m.m[3] * v + m.m[5];
    }
}

/// Matrix of projection space (layer flags bits 6 to 7) with the scale baked
/// in; false for space 0 (no matrix).
bool ProjectionMatrix(GDI_tdst_DisplayData* d, OBJ_tdst_GameObject* o, uint32_t flags, MATH_tdst_Matrix* m)
{
    // Set before any early return, because MAT_ComputeProjectionMatrix ignores the result and
    // relies on finding the identity after a false. Flags 0x40 select the object's space, 0x80 the
    // camera's and 0xC0 a bone's; in the last case bits 8 to 10 hold the bone, so 0x2C0 means bone
    // 2.
    MATH_SetIdentityMatrix(m);
    switch ((flags >> 6) & 3)
    {
        case 1:
            if (!o) return false;
            MATH_BakeMatrixScale(m, OBJ_pst_GetAbsoluteMatrix(o));
            return true;
        case 2:
        {
            MATH_BakeMatrixScale(m, d->st_MatrixStack.pst_Top);
            const CAM_tdst_Camera& c = d->st_Camera;
            // The ratio scales the translation row as well as the axes, so the whole projected
            // position grows by it; a zero centre falls back to 1 instead of dividing by zero.
            const float k = c.f_CenterX != 0.0f ? c.f_XScale / c.f_CenterX : 1.0f;
            for (MATH_tdst_Vector* v : {&m->I, &m->J, &m->K, &m->T}) MATH_ScaleVector(v, v, k);
            return true;
        }
        case 3:
        {
            if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix)) return false;
            const uint32_t bone = (flags >> 8) & 7;
            bool beyond = false;
            const MATH_tdst_Matrix* current = GEO_pst_BoneCurrentMatrix(o, bone, &beyond);
            // A bone number beyond what the object has projects in the object's own space.
            if (beyond)
            {
                MATH_BakeMatrixScale(m, OBJ_pst_GetAbsoluteMatrix(o));
                return true;
            }
            if (!current) return true;  // a missing bone: the identity
            // Combined with the bone's reference matrix when the drawn
            // geometry's skin block has one for it.
            GEO_tdst_Geometry* g = GEO_pst_FromObject(d->pst_CurrentGraphicObject);
            if (g && g->pst_SkinBlock)
                for (uint32_t b = 0; b < g->pst_SkinBlock->uw_BoneCount; ++b)
                {
                    const GEO_tdst_Bone* record = g->pst_SkinBlock->dpst_Bones[b];
                    // The position in the skin block is not the bone number, so the record is
                    // searched by its stored index, and empty slots are skipped.
                    if (!record || record->uw_BoneIndex != bone) continue;
                    GEO_ComputeBoneMatrix(o, record, false, m);
                    return true;
                }
            MATH_BakeMatrixScale(m, current);
            return true;
        }
        default: return false;
    }
}

// Generates one coordinate per point by dropping an axis, or by a slanted view for axis value 3.
// The points may be transformed first by the layer's projection space.
void Planar(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, MAT_tdst_Layer* layer)
{
    GEO_tdst_WorkWords* w = GEO_Work(d);
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(d);
    const uint32_t axis = (layer->ul_Flags >> 4) & 3;
    MATH_tdst_Matrix m;
    const bool use = ProjectionMatrix(d, d->pst_CurrentGameObject, layer->ul_Flags, &m);
    // The display's current points, when set, replace the geometry's stored ones, so the
    // projection follows the points that are drawn.
    const MATH_tdst_Vector* points = d->pst_CurrentPoints ? d->pst_CurrentPoints : g->dst_Point;
    // The generated array is a work area of fixed size, so the count is cut to GEO_Cl_WorkPoints
    // before any write.
    const int32_t n = g->l_NbPoints < GEO_Cl_WorkPoints ? g->l_NbPoints : GEO_Cl_WorkPoints;
    for (int32_t i = 0; i < n; ++i)
    {
        MATH_tdst_Vector p = points[i];
        if (use) MATH_TransformPoint(&p, &m, &points[i]);
        GEO_tdst_UV& uv = a->ast_GeneratedUVs[i];
        switch (axis)
        {
            case 0: uv = {p.y, p.z}; break;
            case 1: uv = {p.x, p.z}; break;
            case 2: uv = {p.x, p.y}; break;
            // The factors are 1/sqrt(2) and 1/sqrt(3), which makes both directions unit length and
            // perpendicular. The point (1, 0, 0) gives about (0.707, -0.577).
            default: uv = {0.70710677f * (p.x - p.y), 0.57735026f * (p.z - p.x - p.y)}; break;
        }
    }
    w->pst_UVs = a->ast_GeneratedUVs;
    // Tells later steps that the coordinates are indexed by point and not by the triangles' UV
    // indices; MAT_SetupLayerUVs also takes its element count from this flag.
    d->ul_ObjectFlags |= GDI_Cul_OF_UVPerPoint;
}

/// Mode 3: u from the brightness of each point's lit colour, v from the angle
/// between its normal and the direction to the eye.
void ShadeAndRim(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g)
{
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(d);
    const MATH_tdst_Vector* points = d->pst_CurrentPoints ? d->pst_CurrentPoints : g->dst_Point;
    const int32_t n = g->l_NbPoints < GEO_Cl_WorkPoints ? g->l_NbPoints : GEO_Cl_WorkPoints;
    MATH_tdst_Vector eye;
    const MATH_tdst_Vector origin = {0.0f, 0.0f, 0.0f};
    // The top matrix takes points to view space, where the eye is the origin, so its inverse
    // applied to the origin gives the eye in the geometry's own space, where points and normals
    // are stored.
    MATH_InverseTransformPoint(&eye, d->st_MatrixStack.pst_Top, &origin);
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t c = a->aul_LitColours[i];
        // The sum of three channels over 768: grey 0x808080 gives 384 / 768 = 0.5, and white gives
        // just under 1 before the clamp.
        float u = float((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 768.0f;
        MATH_tdst_Vector D;
        MATH_SubVector(&D, &eye, &points[i]);
        const float length = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
        // This value stays when the geometry has no normals or the point lies at the eye, where
        // the direction has no length; the clamp then makes it 0.9.
        float v = 1.0f;
        if (g->dst_PointNormal && length > 0.0f)
        {
            const MATH_tdst_Vector& N = g->dst_PointNormal[i];
            // Only the eye direction is divided by its length, so the normals must be unit length.
            // A normal facing the eye gives 0, one at a right angle gives 1, and one facing away
            // gives up to 2, clamped to 0.9.
            v = 1.0f - (N.x * D.x + N.y * D.y + N.z * D.z) / length;
        }
        // Both coordinates stay away from the texture's edges.
        u = u < 0.1f ? 0.1f : (u > 0.9f ? 0.9f : u);
        v = v < 0.1f ? 0.1f : (v > 0.9f ? 0.9f : v);
        a->ast_GeneratedUVs[i] = {u, v};
    }
    GEO_Work(d)->pst_UVs = a->ast_GeneratedUVs;
    d->ul_ObjectFlags |= GDI_Cul_OF_UVPerPoint;
}

/// Mode 8: u the depth of each point along the view axis from the eye, v its
/// world height.
void DepthHeight(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g)
{
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(d);
    const MATH_tdst_Vector* points = d->pst_CurrentPoints ? d->pst_CurrentPoints : g->dst_Point;
    const int32_t n = g->l_NbPoints < GEO_Cl_WorkPoints ? g->l_NbPoints : GEO_Cl_WorkPoints;
    const MATH_tdst_Matrix* view = d->st_MatrixStack.pst_Top;
    OBJ_tdst_GameObject* o = d->pst_CurrentGameObject;
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    // Without a current object the points are taken to be in world space already.
    const MATH_tdst_Matrix* world = o ? OBJ_pst_GetAbsoluteMatrix(o) : &identity;
    for (int32_t i = 0; i < n; ++i)
    {
        MATH_tdst_Vector inView, inWorld;
        MATH_TransformPoint(&inView, view, &points[i]);
        MATH_TransformPoint(&inWorld, world, &points[i]);
        // These are raw distances without a clamp; the layer's UV matrix, applied afterwards in
        // MAT_SetupLayerUVs, is what can scale them to the texture.
        a->ast_GeneratedUVs[i] = {inView.z, inWorld.z};
    }
    GEO_Work(d)->pst_UVs = a->ast_GeneratedUVs;
    d->ul_ObjectFlags |= GDI_Cul_OF_UVPerPoint;
}

void GeometryUVs(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, bool perPoint)
{
    GEO_Work(d)->pst_UVs = g->dst_UV;
    // Indexing by point needs at least one UV for each point. With 8 points and 6 UVs the request
    // is dropped and the triangles' UV indices are used.
    if (perPoint && g->l_NbUVs >= g->l_NbPoints)
        d->ul_ObjectFlags |= GDI_Cul_OF_UVPerPoint;
    else
        d->ul_ObjectFlags &= ~GDI_Cul_OF_UVPerPoint;
}

/// The 16-slot coordinate-mode table (modes the processor generates).
void RunMode(uint32_t mode, GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, MAT_tdst_Layer* layer)
{
    GEO_tdst_WorkWords* w = GEO_Work(d);
    switch (mode)
    {
        case 1: GeometryUVs(d, g, true); break;
        case 2:
        // Null coordinates also make MAT_SetupLayerUVs skip its own transform step.
        case 10: w->pst_UVs = nullptr; break;  // the renderer builds the transform
        case 3: ShadeAndRim(d, g); break;
        case 8: DepthHeight(d, g); break;
        // Nothing is computed here: the mode reuses what the generated array holds, so it depends
        // on an earlier mode having filled it.
        case 4: w->pst_UVs = GEO_WorkArrays(d)->ast_GeneratedUVs; d->ul_ObjectFlags |= GDI_Cul_OF_UVPerPoint; break;
        case 5:
            // Keeps coordinates that are already set. MAT_DrawElementLayers clears them for each
            // layer, so from there this ends with the geometry's UVs.
            if (!w->pst_UVs) GeometryUVs(d, g, false);
            break;
        case 6: Planar(d, g, layer); break;
        case 7:
            w->ast_QuadUVs[0] = {0, 0};
            w->ast_QuadUVs[1] = {0, 1};
            w->ast_QuadUVs[2] = {1, 0};
            w->ast_QuadUVs[3] = {1, 1};
            // The four corners live in the work words themselves; MAT_SetupLayerUVs recognises
            // this address and transforms four entries whatever the geometry's counts are.
            w->pst_UVs = w->ast_QuadUVs;
            d->ul_ObjectFlags |= GDI_Cul_OF_FixedQuadUV;
            break;
        default: GeometryUVs(d, g, false); break;
    }
}

void DrawElement(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, GEO_tdst_Element* e)
{
    // The coordinates are taken from the work words at the moment of the call, so a layer's
    // coordinate setup has to come before it.
    d->st_Driver.pfn_DrawElement(e, d->pst_CurrentPoints, GEO_Work(d)->pst_UVs, g->l_NbPoints);
}

/// The base colours of a draw: the colours the geometry brings when it has
/// some (an effect's work geometry, a particle's or a sprite's colours),
/// else the work area's lit colours.
uint32_t* BaseColours(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g)
{
    if (uint32_t* own = g ? GEO_pul_Colours(g) : nullptr) return own;
    return GEO_WorkArrays(d)->aul_LitColours;
}

/// Colour source of a layer into the work words; sprites use the base colours
/// for the lit sources.
void ColourSource(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, MAT_tdst_LayeredMaterial* m, uint32_t flags,
                  bool sprite)
{
    GEO_tdst_WorkWords* w = GEO_Work(d);
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(d);
    // Each case writes only the words its source needs and leaves the others as they were. The
    // element path clears them before each layer for this reason; the sprite path clears only the
    // second colour.
    switch (MAT_ul_ColourSource(flags))
    {
        case 1:
            if (w->ul_Flags & 0x4)
                w->pul_Colours = a->aul_BaseColours;
            else
                w->ul_ConstantColour = 0;
            break;
        // The top byte is cleared because it belongs to alpha, which the Alpha step fills in
        // afterwards.
        case 2: w->ul_ConstantColour = m->ul_Colour & 0x00FFFFFF; break;
        case 4: w->ul_ConstantColour = 0x808080; break;
        case 5:
            w->ul_SecondColour = 0x808080;
            w->pul_Colours = d->pul_CurrentGeoColours;
            break;
        case 3: w->pul_Colours = d->pul_CurrentGeoColours; break;
        // Writes nothing: an element layer keeps its cleared words, while a sprite layer keeps the
        // colours left by the material or the layer before it.
        case 7: break;
        default: w->pul_Colours = sprite ? BaseColours(d, g) : w->pul_DynamicColours; break;
    }
}

// Must run after ColourSource, which assigns whole colour words and would wipe the alpha byte
// written here.
void Alpha(GEO_tdst_WorkWords* w, const MAT_tdst_Layer* l)
{
    if (l->ul_Flags & MAT_Cul_LayerAlpha)
    {
        w->ul_SecondColour = (w->ul_SecondColour & 0x00FFFFFF) | (uint32_t(l->uw_Alpha >> 8) << 24);
        // Stores the complement of the layer's alpha: 0xC000 gives the byte 0xC0, which the
        // exclusive-or turns into 0x3F.
        w->ul_SecondColour ^= 0xFF000000;
    }
    else
    {
        w->ul_ConstantColour |= 0xFF000000;
    }
}

}  // namespace

// Called without a null test when a layer matrix is computed, so a replacement must be a valid
// function.
bool (*MAT_gpfn_IsRewinding)() = &RecorderRewinds;

float MATH_f_Min(float a, float b)
{
    // The comparison fails for a NaN on either side, so b is returned then; MATH_f_Max behaves the
    // same way.
    return a < b ? a : b;
}
float MATH_f_Max(float a, float b)
{
    return a > b ? a : b;
}

float MATH_f_FastInvSqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Exponent halved and negated (379 = 3 x 127 - 2 leaves room for the
    // table word, whose first half carries one more exponent step).
    const uint32_t exponent = ((0xBD800000u - (bits & 0x7F800000u)) >> 1) & 0x7F800000u;
    // The 11 index bits are the lowest exponent bit followed by the top ten mantissa bits. The
    // sign bit takes no part, so a negative x gives the result of its absolute value.
    const uint32_t out = exponent + MATH_gaul_RecSqrtTable[(bits >> 13) & 0x7FF];
    float f;
    std::memcpy(&f, &out, sizeof f);
    return f;
}

void MAT_ComputeProjectionMatrix(GDI_tdst_DisplayData* d, OBJ_tdst_GameObject* o, uint32_t flags,
                                 MATH_tdst_Matrix* out)
{
    // The return value is not needed, since a false leaves the identity in the output.
    ProjectionMatrix(d, o, flags, out);
    MATH_Transpose3x3InPlace(out);
}

bool MAT_IsIdentityUV(const MAT_tdst_Layer* l)
{
    // One zero word is enough to skip the matrix, and with it the layer's scroll and rotation,
    // even when the other word holds a transform.
    return (l->ul_UParams == kIdentityParam && l->ul_VParams == kIdentityParam) || !l->ul_UParams ||
           !l->ul_VParams;
}

// Builds the layer's matrix and advances its scroll and angle as a side effect. The state moves
// when the stamp differs from the current frame's, so a material shared by several elements in one
// frame advances once and they all get the same transform.
void MAT_ComputeLayerUVMatrix(MAT_tdst_Layer* l, MAT_tdst_UVMatrix* out)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    float* m = out->m;
    m[0] = MAT_GetPackedScale(l->ul_UParams);
    m[3] = MAT_GetPackedScale(l->ul_VParams);
    m[1] = m[2] = 0.0f;
    // A fixed offset is multiplied by the scale; when the scroll flag is set, this value is
    // replaced by the accumulated scroll, which is not scaled.
    m[4] = MAT_GetPackedOffset(l->ul_UParams) * m[0];
    m[5] = MAT_GetPackedOffset(l->ul_VParams) * m[3];
    const uint32_t stamp = FrameStamp(d);
    const bool newFrame = ((l->ul_AnimWord >> 16) & 15) != stamp;
    const float sign = MAT_gpfn_IsRewinding() ? -1.0f : 1.0f;
    if (l->ul_Flags & MAT_Cul_LayerUScroll)
    {
        if (newFrame)
            l->f_UScroll = Fraction(l->f_UScroll + sign * MAT_GetPackedOffset(l->ul_UParams) * TIM_gf_FrameTime);
        m[4] = l->f_UScroll;
    }
    if (l->ul_Flags & MAT_Cul_LayerVScroll)
    {
        if (newFrame)
            l->f_VScroll = Fraction(l->f_VScroll + sign * MAT_GetPackedOffset(l->ul_VParams) * TIM_gf_FrameTime);
        m[5] = l->f_VScroll;
    }
    float s, c;
    if (l->ul_AnimWord & 0x8000)
    {
        if (newFrame)
        {
            // The low 15 bits are a speed in tenths of a degree per unit of frame time, and the
            // factor is pi / 1800: 900 gives about 1.5708 radians, a quarter turn.
            l->f_Angle += sign * float(l->ul_AnimWord & 0x7FFF) * TIM_gf_FrameTime * 0.0017453333f;
            const float twoPi = 6.2831855f;
            // One turn is taken off in either direction, enough as long as a single step stays
            // below a full turn.
            if (l->f_Angle > twoPi) l->f_Angle -= twoPi;
            if (l->f_Angle < -twoPi) l->f_Angle += twoPi;
        }
        s = std::sin(l->f_Angle);
        c = std::cos(l->f_Angle);
    }
    else
    {
        const uint32_t index = MAT_GetRotationIndex(l->ul_UParams, l->ul_VParams);
        s = g_Sines.s[index];
        c = g_Sines.c[index];
    }
    // The products go to temporaries because the second pair still needs the old values. The
    // coordinates are rotated first and scaled second, and the offsets stay unrotated: scales (2,
    // 1) at 90 degrees give u' = 2v + m4 and v' = -u + m5.
    const float m0 = m[0] * c - m[2] * s, m1 = m[1] * c - m[3] * s;
    const float m2 = m[2] * c + m[0] * s, m3 = m[3] * c + m[1] * s;
    m[0] = m0;
    m[1] = m1;
    m[2] = m2;
    m[3] = m3;
    // Written last, after both scrolls and the angle have used the comparison; only bits 16 to 19
    // change, so the rotation speed and its flag survive.
    l->ul_AnimWord = (l->ul_AnimWord & ~0x000F0000u) | (stamp << 16);
}

void MAT_SetupLayerUVs(GEO_tdst_Geometry* g, GEO_tdst_Element*, MAT_tdst_Layer* l)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    GEO_tdst_WorkWords* w = GEO_Work(d);
    const uint32_t mode = MAT_ul_TexCoordMode(l->ul_Flags);
    // Plain textures keep the geometry's coordinates; only reference textures
    // (drawn by the scatter rasteriser) and mode 10 generate.
    const bool reference = IsReferenceTexture(l->w_TextureId);
    if (!reference && mode != 10)
    {
        d->ul_ObjectFlags &= ~GDI_Cul_OF_FixedQuadUV;
        if (!MAT_IsIdentityUV(l))
        {
            MAT_tdst_UVMatrix m;
            MAT_ComputeLayerUVMatrix(l, &m);
            PCTexture_SetUVTransform(m.m);
        }
        else
        {
            // Clears the transform an earlier layer may have left in the texture unit.
            PCTexture_SetUVTransform(nullptr);
        }
        d->ul_ObjectFlags &= ~GDI_Cul_OF_UVPerPoint;
        w->pst_UVs = g->dst_UV;
        return;
    }
    d->ul_ObjectFlags &= ~GDI_Cul_OF_FixedQuadUV;
    RunMode(mode, d, g, l);
    if (w->pst_UVs && !MAT_IsIdentityUV(l))
    {
        MAT_tdst_UVMatrix m;
        MAT_ComputeLayerUVMatrix(l, &m);
        // The count must match the way the coordinates are indexed, by point or by UV index.
        int32_t n = (d->ul_ObjectFlags & GDI_Cul_OF_UVPerPoint) ? g->l_NbPoints : g->l_NbUVs;
        if (w->pst_UVs == w->ast_QuadUVs) n = 4;
        if (n > GEO_Cl_WorkPoints) n = GEO_Cl_WorkPoints;
        // The result goes to a separate work array, so the geometry's own UVs, which are shared
        // between draws, are not modified.
        GEO_tdst_UV* out = GEO_WorkArrays(d)->ast_TransformedUVs;
        TransformUVs(m, w->pst_UVs, n, out);
        w->pst_UVs = out;
    }
}

void MAT_DrawElementLayers(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, MAT_tdst_LayeredMaterial* m,
                           GEO_tdst_Element* e)
{
    GEO_tdst_WorkWords* w = GEO_Work(d);
    w->pst_CurrentMaterial = &m->st_Header;
    // A material without layers, or a draw mask with bit 0 clear, gives one untextured draw in the
    // base colours.
    if (!m->pst_FirstLayer || !(d->ul_CurrentDrawMask & 0x1))
    {
        // Points beyond the geometry's own colours are white.
        w->pul_Colours = BaseColours(d, g);
        w->ul_ConstantColour = 0xFFFFFFFFu;
        // Untextured: no UVs. The words may still name the UVs of an object
        // drawn before, whose arrays can be gone by now.
        w->pst_UVs = nullptr;
        d->st_Driver.pfn_SetTextureBlend(-1, 7, 0);
        DrawElement(d, g, e);
    }
    else
    {
        for (MAT_tdst_Layer* l = m->pst_FirstLayer; l; l = l->pst_Next)
        {
            if (l->ul_Flags & MAT_Cul_LayerDisabled) continue;
            // Each layer starts from empty words, since ColourSource and the coordinate modes may
            // leave some of them untouched.
            w->ul_SecondColour = 0;
            w->pst_UVs = nullptr;
            w->pul_Colours = nullptr;
            w->ul_ConstantColour = 0;
            const bool reference = IsReferenceTexture(l->w_TextureId);
            ColourSource(d, g, m, l->ul_Flags, false);
            Alpha(w, l);
            MAT_gf_DepthBias = (m->ul_Options & MAT_Cul_OptionDecal) ? kDecalBias : 0.0f;
            PCRender_SetDepthBias(MAT_gf_DepthBias);
            uint32_t blend = l->ul_Flags;
            if (m->ul_Options & MAT_Cul_OptionDecal) blend |= MAT_Cul_LayerDecal;
            if (l->ul_Flags & MAT_Cul_LayerTwice) blend |= 0x40;
            d->st_Driver.pfn_SetTextureBlend(l->w_TextureId, blend, l->ul_AnimWord);
            MAT_SetupLayerUVs(g, e, l);
            MAT_tdst_Layer* next = l->pst_Next;
            if (reference)
            {
                SWR_DrawReferenceTextureElement(d, g, l, e);
                // The scatter rasteriser draws the element itself, so the pairing with the next
                // layer and the second draw below do not apply.
                continue;
            }
            if (next && (next->ul_Flags & MAT_Cul_LayerTwoTexture))
            {
                // Replaces the constant colour set for the layer, with a zero alpha byte, for the
                // combined draw of both textures.
                w->ul_ConstantColour = m->ul_Colour & 0x00FFFFFF;
                PCTexture_BeginTwoTexturePass(next->w_TextureId, next->ul_Flags, next->ul_AnimWord);
                DrawElement(d, g, e);
                PCTexture_EndTwoTexturePass();
                // The second texture has been used up by this pass, so the loop continues after
                // that layer and does not draw it again.
                l = next;
            }
            else
            {
                DrawElement(d, g, e);
            }
            if (l->ul_Flags & MAT_Cul_LayerTwice)
            {
                d->st_Driver.pfn_SetTextureBlend(l->w_TextureId, (blend & ~0x50u) | 0x200, l->ul_AnimWord);
                // Points, coordinates and colours are still in place from the first draw; only the
                // blend word differs.
                DrawElement(d, g, e);
            }
        }
    }
    // Later draws would inherit the decal offset without this reset of both the variable and the
    // renderer.
    MAT_gf_DepthBias = 0.0f;
    PCRender_SetDepthBias(0.0f);
    d->ul_ObjectFlags &= ~(GDI_Cul_OF_UVPerPoint | GDI_Cul_OF_FixedQuadUV);
}

void MAT_DrawSpriteLayers(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, MAT_tdst_LayeredMaterial* m,
                          GEO_tdst_SpriteElement* s)
{
    GEO_tdst_WorkWords* w = GEO_Work(d);
    // Unlike elements, sprites with a material that has no layers are not drawn.
    if (m->pst_FirstLayer)
    {
        w->pst_CurrentMaterial = &m->st_Header;
        // Set once before the loop, so a layer whose colour source leaves the constant alone
        // inherits it from the layer before.
        w->ul_ConstantColour = m->ul_Colour;
        for (MAT_tdst_Layer* l = m->pst_FirstLayer; l; l = l->pst_Next)
        {
            if (l->ul_Flags & MAT_Cul_LayerDisabled) continue;
            w->ul_SecondColour = 0;
            ColourSource(d, g, m, l->ul_Flags, true);
            Alpha(w, l);
            w->pst_UVs = nullptr;
            GDI_ResetVertexShaderState();
            d->st_Driver.pfn_SetTextureBlend(l->w_TextureId, l->ul_Flags, l->ul_AnimWord);
            d->st_Driver.pfn_DrawSprites(s, d->pst_CurrentPoints, g->l_NbPoints);
        }
    }
    d->ul_ObjectFlags &= ~(GDI_Cul_OF_UVPerPoint | GDI_Cul_OF_FixedQuadUV);
}

void MAT_BeginElementMaterial(GEO_tdst_Geometry* g, GFX_tdst_Object* material, GEO_tdst_Element* e)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // Bone-space projection finds the skin block through this pointer, so it has to be set before
    // the layers are drawn.
    d->pst_CurrentGraphicObject = &g->st_Header;
    bool none = false;
    MAT_tdst_LayeredMaterial* m = Pick(material, e->l_MaterialId, none);
    if (none) m = &MAT_gst_DefaultMaterial;
    if (m) MAT_DrawElementLayers(d, g, m, e);
    GEO_Work(d)->ul_SecondColour = 0;
}

void MAT_ApplyElementMaterial(GEO_tdst_Geometry* g, GFX_tdst_Object* material, GEO_tdst_SpriteElement* s)
{
    // An empty element returns before any work word or display flag is touched.
    if (!s->ul_VertexCount) return;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    bool none = false;
    MAT_tdst_LayeredMaterial* m = Pick(material, int32_t(s->ul_MaterialId), none);
    if (none) m = &MAT_gst_DefaultMaterial;
    if (m) MAT_DrawSpriteLayers(d, g, m, s);
    GEO_Work(d)->ul_SecondColour = 0;
}
