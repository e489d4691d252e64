// Drawing a geometry: selection, texture marking, the render routine that
// draws at once or queues in a depth-sorted list, skinning on the processor,
// normals and vertex colours.

#include <cmath>
#include <cstring>

#include "ai/AIpass.h"
#include "modifier/MDFhooked.h"
#include "engine/WORld/WORworld.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/LIGHTlight.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "gfx/pending/GFXpending.h"
#include "modifier/MDFgeometry.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFwater.h"
#include "modifier/MDFwind.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{

// Null when the object, its visual flag or its base is missing. The flag must be tested before the
// cast, because p_VisualOrAnim also holds animation data (see IsAnimated).
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

// Accepts null, so GEO_Render can pass a zone that was not found.
bool IsAnimated(OBJ_tdst_GameObject* o)
{
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && o->pst_Base && o->pst_Base->p_VisualOrAnim;
}

/// The engine's wind flag: a wind source is running.
bool WindBlows()
{
    const ARR_tdst_PtrTable* t = MDF_Wind_GetSourceTable();
    return t && t->ul_NbUsed > 0;
}

// Unlike the two helpers above, this one needs a non-null object.
bool HasModifiers(OBJ_tdst_GameObject* o)
{
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended &&
           o->pst_Extended->pst_Modifiers;
}

/// The current matrix of bone index of the object's skeleton (its additional
/// matrices); null for a missing bone; sets beyond when the index is past it.
const MATH_tdst_Matrix* BoneMatrix(OBJ_tdst_GameObject* o, uint32_t index, bool& beyond)
{
    // A null result with beyond still false means the entry exists but supplies no matrix.
    beyond = false;
    OBJ_tdst_AddMatrices* add = o->pst_Base ? o->pst_Base->pst_AddMatrices : nullptr;
    // A negative count is taken as 0 before the unsigned comparison; converted directly, -1 would
    // become 4294967295 and admit nearly any index.
    if (!add || index >= uint32_t(add->l_Count > 0 ? add->l_Count : 0))
    {
        beyond = true;
        return nullptr;
    }
    // The entries have two layouts, an array of references or an array of matrices, and this flag
    // decides which cast and stride apply.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer)
    {
        const OBJ_tdst_MatrixRef& ref = static_cast<OBJ_tdst_MatrixRef*>(add->p_Entries)[index];
        // A matrix given directly wins over the absolute matrix of the referenced object.
        if (ref.pst_Matrix) return ref.pst_Matrix;
        return ref.pst_Object ? OBJ_pst_GetAbsoluteMatrix(ref.pst_Object) : nullptr;
    }
    return &static_cast<MATH_tdst_Matrix*>(add->p_Entries)[index];
}

}  // namespace

const MATH_tdst_Matrix* GEO_pst_BoneCurrentMatrix(OBJ_tdst_GameObject* o, uint32_t index, bool* beyond)
{
    bool past = false;
    const MATH_tdst_Matrix* m = BoneMatrix(o, index, past);
    if (beyond) *beyond = past;
    return m;
}

// Builds the matrix that takes a point through the bone's reference first and its current matrix
// second. The identity fallback makes a bone without a matrix contribute the undeformed point.
void GEO_ComputeBoneMatrix(OBJ_tdst_GameObject* o, const GEO_tdst_Bone* bone, bool mirrored, MATH_tdst_Matrix* out)
{
    bool beyond = false;
    const MATH_tdst_Matrix* current = BoneMatrix(o, bone->uw_BoneIndex, beyond);
    if (!current)
    {
        MATH_SetIdentityMatrix(out);
        return;
    }
    // Worked on as a copy, since the mirroring below must not alter the stored bone that later
    // draws read.
    MATH_tdst_Matrix reference = bone->st_Reference;
    // Negating x in the three axes and the translation flips the x of whatever the reference
    // yields: a point it sends to (2, 1, 0) goes to (-2, 1, 0) before the current matrix applies.
    if (mirrored)
    {
        reference.I.x = -reference.I.x;
        reference.J.x = -reference.J.x;
        reference.K.x = -reference.K.x;
        reference.T.x = -reference.T.x;
    }
    // A full affine product: the negated column makes the reference a
    // mirror, which the typed products would treat as a scale.
    const MATH_tdst_Vector* rows[3] = {&reference.I, &reference.J, &reference.K};
    MATH_tdst_Vector* outRows[3] = {&out->I, &out->J, &out->K};
    for (int r = 0; r < 3; ++r) MATH_RotateVectorNoScale(outRows[r], current, rows[r]);
    // The reference's translation is turned by the current matrix, then offset by the current
    // translation. With an unrotated current matrix, (1, 0, 0) and (5, 0, 0) give (6, 0, 0).
    MATH_RotateVectorNoScale(&out->T, current, &reference.T);
    out->T.x += current->T.x;
    out->T.y += current->T.y;
    out->T.z += current->T.z;
    out->Sx = out->Sy = out->Sz = 0.0f;
    out->w = 1.0f;
    // The type names rotation and translation alone, so a mirror is carried by the axes and not by
    // Sx, Sy or Sz.
    out->lType = MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation;
}

int32_t GEO_SelectForDisplay(OBJ_tdst_Visual* visual, GFX_tdst_Object** out)
{
    *out = visual->pst_GO;
    return 1;
}

// A plain material is marked once for the whole object; a multi-material is marked through the
// sub-materials that elements and sprites refer to.
void GEO_MarkTextures(GFX_tdst_Object* object, uint8_t* used, GFX_tdst_Object* material)
{
    if (!material) return;
    if (GFX_ul_Type(material) != GFX_C_Type_MultiMaterial)
    {
        MAT_MarkUsedTextures(material, used);
        return;
    }
    auto* g = reinterpret_cast<GEO_tdst_Geometry*>(object);
    auto* m = reinterpret_cast<MAT_tdst_MultiMaterial*>(material);
    const int32_t n = m->l_NumberOfSubMaterials;
    for (int32_t e = 0; e < g->l_NbElements; ++e)
    {
        int32_t id = g->dst_Element[e].l_MaterialId;
        // An element with an id outside the table falls back to sub-material 0, so id 7 of 4 marks
        // 0. Sprites below have no such fallback and are skipped.
        if (id < 0 || id >= n) id = 0;
        if (n > 0) MAT_MarkUsedTextures(m->dpst_SubMaterial[id], used);
    }
    for (int32_t s = 0; s < g->l_NbSpritesElements; ++s)
    {
        const uint32_t id = g->dst_SpritesElements[s].ul_MaterialId;
        if (id < uint32_t(n)) MAT_MarkUsedTextures(m->dpst_SubMaterial[id], used);
    }
}

// Takes one of two routes. The hardware route uploads the bone matrices and leaves the current
// points alone; the processor route sums the weighted points into the work area and makes them
// current. Modifiers must have run before, since points they deformed serve as the source.
void GEO_Skin(OBJ_tdst_GameObject* o, GEO_tdst_Geometry* g)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!(d->ul_CurrentDrawMask & 0x20000) || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix)) return;
    GEO_tdst_SkinBlock* skin = g->pst_SkinBlock;
    // A geometry with more points than the work arrays hold is left unskinned, on either route.
    if (!skin || g->l_NbPoints > GEO_Cl_WorkPoints) return;
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(d);
    const bool deformed = (d->ul_ObjectFlags & GDI_Cul_OF_DeformedPoints) != 0;
    const MATH_tdst_Vector* source = deformed ? a->ast_Points[0] : g->dst_Point;
    // Source and destination must differ: the sums start from a cleared destination, and a source
    // point is read again for each bone that weighs it.
    MATH_tdst_Vector* destination = deformed ? a->ast_Points[1] : a->ast_Points[0];
    const bool hardware = g->ul_VertexFormat == GEO_Cul_VertexFormatSkinned;
    // Cleared because the bones add into it; a point that no bone weighs stays at the origin.
    if (!hardware) std::memset(destination, 0, sizeof(MATH_tdst_Vector) * uint32_t(g->l_NbPoints));
    OBJ_tdst_Visual* v = VisualOf(o);
    const bool mirrored = v && (v->ul_DrawMask & 0x8000);
    for (int32_t b = int32_t(skin->uw_BoneCount) - 1; b >= 0; --b)
    {
        const GEO_tdst_Bone* bone = skin->dpst_Bones[b];
        if (!bone) continue;
        MATH_tdst_Matrix m;
        GEO_ComputeBoneMatrix(o, bone, mirrored, &m);
        if (hardware)
        {
            // The shader slot is the bone's position in the skin block, not its uw_BoneIndex in
            // the skeleton.
            PCVertexShaderState_SetBoneMatrix(uint32_t(b), &m);
            continue;
        }
        for (uint32_t w = 0; w < bone->uw_WeightCount; ++w)
        {
            const GEO_tdst_Weight& weight = bone->dst_Weights[w];
            // One word holds both values: bits 0x3F000005 move point 5 with a weight just above
            // 0.5. The index disturbs the low mantissa bits alone, which changes a normal weight
            // by less than 0.8 percent.
            const uint16_t index = GEO_uw_WeightPoint(weight);
            if (index >= g->l_NbPoints) continue;
            const MATH_tdst_Vector& q = source[index];
            const MATH_tdst_Vector p = {q.x * m.I.x + q.y * m.J.x + q.z * m.K.x + m.T.x,
                                        q.x * m.I.y + q.y * m.J.y + q.z * m.K.y + m.T.y,
                                        q.x * m.I.z + q.y * m.J.z + q.z * m.K.z + m.T.z};
            // Weights are not normalised here. Two bones of weight 0.5 that send the point to x =
            // 2 and x = 4 leave it at x = 3.
            destination[index].x += weight.f_Weight * p.x;
            destination[index].y += weight.f_Weight * p.y;
            destination[index].z += weight.f_Weight * p.z;
        }
    }
    if (hardware)
    {
        PCVertexShaderState_SetBoneCount(skin->uw_BoneCount);
        return;
    }
    // Brings the result back to the first array, so the deformed points end up there whichever
    // source was used.
    if (deformed) std::memcpy(a->ast_Points[0], destination, sizeof(MATH_tdst_Vector) * uint32_t(g->l_NbPoints));
    d->ul_ObjectFlags |= GDI_Cul_OF_DeformedPoints;
    d->pst_CurrentPoints = a->ast_Points[0];
}

// Writes the normals into the geometry itself, even when points lies in the work area. points must
// hold at least l_NbPoints entries, in the geometry's own order.
void GEO_ComputeNormals(GEO_tdst_Geometry* g, const MATH_tdst_Vector* points)
{
    if (GFX_ul_Type(&g->st_Header) == GFX_C_Type_ElementSet || !g->dst_PointNormal) return;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    const bool mirrored = d && (d->ul_CurrentDrawMask & 0x8000);
    std::memset(g->dst_PointNormal, 0, sizeof(MATH_tdst_Vector) * uint32_t(g->l_NbPoints));
    for (int32_t e = 0; e < g->l_NbElements; ++e)
    {
        const GEO_tdst_Element& el = g->dst_Element[e];
        for (int32_t t = 0; t < el.l_NbTriangles && el.dst_Triangle; ++t)
        {
            const uint16_t* i = el.dst_Triangle[t].auw_Index;
            MATH_tdst_Vector a, b, n;
            MATH_SubVector(&a, &points[i[0]], &points[i[1]]);
            MATH_SubVector(&b, &points[i[0]], &points[i[2]]);
            if (mirrored)
            {
                // With x negated on both edges, the cross product keeps its x and changes the sign
                // of y and z.
                a.x = -a.x;
                b.x = -b.x;
            }
            MATH_CrossProduct(&n, &a, &b);
            // The cross product is added at full length, twice the triangle's area, so large
            // triangles pull a shared normal further than small ones.
            for (int k = 0; k < 3; ++k)
            {
                MATH_tdst_Vector& t = g->dst_PointNormal[i[k]];
                t.x += n.x;
                t.y += n.y;
                t.z += n.z;
            }
        }
    }
    for (int32_t p = 0; p < g->l_NbPoints; ++p)
    {
        MATH_tdst_Vector& n = g->dst_PointNormal[p];
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Points without triangles, or whose contributions cancel, keep a zero normal instead of
        // dividing by zero.
        const float inv = len > 0.0f ? 1.0f / len : 0.0f;
        n.x *= inv;
        n.y *= inv;
        n.z *= inv;
    }
}

// Chooses the colours this draw starts from and whether lighting may still run. Bit 0x40 selects
// colours supplied by the visual; clearing bit 0x20 makes GEO_Render skip the vertex lighting.
void GEO_SetupVertexColours(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, OBJ_tdst_Visual* v)
{
    GEO_tdst_WorkWords* w = GEO_Work(d);
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(d);
    // The first word of pul_Values is the colour count; the colours follow it.
    uint32_t* objectColours = v && v->pul_Values ? v->pul_Values + 1 : nullptr;
    const int32_t n = g->l_NbPoints < GEO_Cl_WorkPoints ? g->l_NbPoints : GEO_Cl_WorkPoints;
    if (v && (v->ul_DrawMask & 0x40) && objectColours)
    {
        // The visual's own colours are used in place, without a copy. Lighting must stay off here,
        // as pul_DynamicColours now points at the visual's data.
        w->pul_DynamicColours = objectColours;
        d->pul_CurrentVertexColours = objectColours;
        d->ul_CurrentDrawMask &= ~0x20u;
        d->pul_CurrentGeoColours = GEO_pul_Colours(g);
    }
    else
    {
        d->pul_CurrentVertexColours = objectColours;
        if (d->ul_CurrentDrawMask & 0x40) d->ul_CurrentDrawMask &= ~0x20u;
        d->pul_CurrentGeoColours = GEO_pul_Colours(g);
        w->pul_DynamicColours = a->aul_LitColours;
        if (objectColours && (d->ul_CurrentDrawMask & 0x40))
        {
            const int32_t have = int32_t(v->pul_Values[0]) < n ? int32_t(v->pul_Values[0]) : n;
            std::memcpy(a->aul_LitColours, objectColours, 4 * uint32_t(have));
        }
        else
        {
            // Clears the colours an earlier draw left in the shared work array.
            std::memset(a->aul_LitColours, 0, 4 * uint32_t(n));
        }
    }
    w->ul_Flags &= ~0x4u;
}

// Draws the object's geometry now or queues it for a later pass. The order matters: modifiers move
// the points, skinning starts from their result, normals follow the final points, and lighting
// comes after the normals. The end of the routine undoes the modifiers and the borrowed light
// settings, so a new early return after step 7 would have to undo them too.
void GEO_Render(OBJ_tdst_GameObject* o)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    OBJ_tdst_Visual* v = VisualOf(o);
    if (!d || !v || !v->pst_GO) return;
    auto* g = reinterpret_cast<GEO_tdst_Geometry*>(v->pst_GO);
    GFX_tdst_Object* material = v->pst_Material;
    GEO_tdst_WorkWords* w = GEO_Work(d);

    // 1. Current objects.
    d->pst_CurrentGraphicObject = &g->st_Header;
    d->pst_CurrentGameObject = o;
    d->ul_ObjectFlags &= ~GDI_Cul_OF_Queued;
    const uint8_t displayFlags = GFX_uc_VisualDisplayFlags(v);
    // Display flags 4 lose this mask bit in any pass; flags 6 keep it during the main pass.
    if ((displayFlags & 0x4) && (!(displayFlags & 0x2) || !d->uc_MainPass)) d->ul_CurrentDrawMask &= ~0x1000000u;

    // 2. Not drawn.
    if (!(d->ul_CurrentDrawMask & 0x8))
    {
        // A hidden object still gets a matched apply and unapply, so anything its modifiers
        // advance while applying does not stall.
        if (HasModifiers(o))
        {
            MDF_ApplyAll(o);
            MDF_UnapplyAll(o);
        }
        return;
    }

    // 3. Light maps and shadow receivers.
    if (v->pst_LightMap) LIGHT_QueueLightMap(o);
    if (d->ul_CurrentDrawMask & 0x10000) ShadowMgr_AddReceiver(o);

    // 4, 5. Draw now or queue.
    uint32_t f = GFX_GetMaterialFlags(material, -1, g);
    // Bit 0x400 cancels 0x40: flags 0x440 become 0x400, whose low byte is 0, and the object counts
    // as opaque.
    if (f & 0x400) f &= ~0x40u;
    const uint32_t b = f & 0xFF;
    const bool opaque = !(b & 0xC0);
    // For example, low byte 0x80 draws now unless the visual sets 0x20000000, while 0x40 waits
    // unless a draw-at-once flag, visual bit 0x10000000, display flag 2 or 4, or an existing place
    // in the object-target pass says otherwise.
    const bool now = (d->ul_ObjectFlags & (GDI_Cul_OF_TransparentAtOnce | GDI_Cul_OF_TransparentAllAtOnce)) ||
                     opaque || (!(b & 0x40) && !(v->ul_DrawMask & 0x20000000)) || (v->ul_DrawMask & 0x10000000) ||
                     (displayFlags & 0x6) || PCObjectTargetPass_IsQueued(o);
    // Both returns below come before modifiers or skinning, so a queued object leaves nothing to
    // undo.
    if (!now)
    {
        // Objects that show the scene through themselves go to the
        // object-target pass; when it cannot take them they are drawn now.
        if (displayFlags != 1)
        {
            GDI_DepthList_AddElement(d, o);
            return;
        }
        if (PCObjectTargetPass_Queue(o, d->st_Camera.pst_CurrentMatrix)) return;
    }

    // 6. Drawing now.
    d->ul_ObjectFlags &= ~GDI_Cul_OF_DeformedPoints;
    d->pst_CurrentPoints = g->dst_Point;
    if (!g->dst_Point || g->l_NbPoints <= 0) return;

    // 7. Modifiers.
    if (HasModifiers(o)) MDF_ApplyAll(o);
    GDI_ResetVertexShaderState();

    // 8. Skinning.
    if (g->pst_SkinBlock)
    {
        GEO_Skin(o, g);
        // Hardware skinning leaves the current points unskinned, so normals are recomputed for it
        // just when mask bit 0x800000 is set and the points were deformed by another step.
        if (g->ul_VertexFormat != GEO_Cul_VertexFormatSkinned ||
            ((d->ul_CurrentDrawMask & 0x800000) && (d->ul_ObjectFlags & GDI_Cul_OF_DeformedPoints)))
            GEO_ComputeNormals(g, d->pst_CurrentPoints);
    }

    // 9. Colours and lighting.
    const uint32_t ownDisplayWord = v->ul_DisplayWord;
    // Kept with the display word because step 9 may overwrite both in the visual, which outlives
    // this draw.
    OBJ_tdst_GameObject* const ownFogLight = v->pst_FogLight;
    bool lent = false;
    w->pul_Colours = nullptr;
    w->pul_DynamicColours = GEO_WorkArrays(d)->aul_LitColours;
    if (b & 0x13)
    {
        GEO_SetupVertexColours(d, g, v);
        if (!(d->ul_CurrentDrawMask & 0x40))
        {
            bool sourceHere = false;
            // A prepared source that is already set is used as it is, and the zone is not looked
            // up.
            if (!(d->pst_LightingSource && LIGHT_b_LightSetPrepared(d->pst_LightingSource)) &&
                (d->ul_CurrentDrawMask & 0x100))
            {
                OBJ_tdst_GameObject* zone = nullptr;
                d->ul_CurrentAmbient = LIGHT_ComputeAmbient(o, v, &zone);
                // The zone's lighting object lends its light settings for this draw.
                OBJ_tdst_Visual* zv = zone && zone != o && (zone->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights)
                                          ? VisualOf(zone)
                                          : nullptr;
                if (zv)
                {
                    lent = true;
                    // Just the low byte is borrowed: own word 0x1234 and zone word 0x5678 give
                    // 0x1278.
                    v->ul_DisplayWord = (v->ul_DisplayWord & ~0xFFu) | (zv->ul_DisplayWord & 0xFF);
                    v->pst_FogLight = zv->pst_FogLight;
                }
                // An animated zone takes precedence over the object itself; with neither animated,
                // no source is installed and the strongest lights may be selected below.
                OBJ_tdst_GameObject* lighting = IsAnimated(zone) ? zone : (IsAnimated(o) ? o : nullptr);
                if (lighting && (LIGHT_b_LightSetPrepared(lighting) || LIGHT_PrepareLightSet(lighting)))
                {
                    d->pst_LightingSource = lighting;
                    sourceHere = true;
                }
            }
            if (!d->pst_LightingSource && (d->ul_CurrentDrawMask & 0x20))
                LIGHT_SelectStrongest(&d->st_LightList, o, &d->st_StrongestLights, nullptr);
            if (d->ul_CurrentDrawMask & 0x20)
            {
                if (g->pst_VertexBuffer) PCVertexShaderState_SetLightingPass(true);
                LIGHT_LightVertices(d, o, g);
            }
            // Removes the source this draw installed, so the next object does not inherit it; a
            // prepared one found on entry stays.
            if (sourceHere) d->pst_LightingSource = nullptr;
        }
    }

    // 10. Work colours, fog and streams.
    if (!g->pst_VertexBuffer)
        LIGHT_FinishColours(d, g, g->l_NbPoints);
    else
        w->ul_ColourWord = 0;
    // Fog of the object's zone, else the display's own.
    GDI_tdst_FogParams zoneFog;
    const GDI_tdst_FogParams* fog = LIGHT_ZoneFog(v, false, &zoneFog) ? &zoneFog : &d->st_Fog;
    d->st_Driver.pfn_Request(1, reinterpret_cast<uintptr_t>(fog));
    PCStream_Bind(g->ul_VertexFormat, g->pst_VertexBuffer, v->ul_DrawMask);

    // 11. Elements, sprites and the overlay material.
    const uint32_t mask = d->ul_CurrentDrawMask;
    if ((d->ul_ObjectFlags & GDI_Cul_OF_TransparentAllAtOnce) || opaque)
    {
        for (int32_t e = 0; e < g->l_NbElements; ++e)
        {
            MAT_BeginElementMaterial(g, material, &g->dst_Element[e]);
            d->ul_CurrentDrawMask = mask;
        }
    }
    else
    {
        // Opaque elements go first, transparent ones second, each group in element order. Own
        // flags 0x11, 0x40, 0x11 draw elements 0, 2, 1. Without a material, 0x11 counts as opaque.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int32_t e = 0; e < g->l_NbElements; ++e)
            {
                const uint32_t own =
                    material ? material->pst_Type->pfn_GetMaterialFlags(material, g->dst_Element[e].l_MaterialId) : 0x11;
                const bool elementOpaque = !(own & 0xC0);
                if (elementOpaque != (pass == 0)) continue;
                MAT_BeginElementMaterial(g, material, &g->dst_Element[e]);
                d->ul_CurrentDrawMask = mask;
            }
        }
    }
    for (int32_t s = 0; s < g->l_NbSpritesElements; ++s)
    {
        MAT_ApplyElementMaterial(g, material, &g->dst_SpritesElements[s]);
        d->ul_CurrentDrawMask = mask;
    }
    // Draws the elements a second time with the overlay, and just while bit 0x20 survived the
    // colour setup.
    if (d->pst_OverlayMaterial && (mask & 0x20))
    {
        // The overlay's own transparency replaces the all-at-once flag for this pass, so the flags
        // must be restored afterwards.
        const uint32_t flags = d->ul_ObjectFlags;
        if (GFX_IsMaterialTransparent(d->pst_OverlayMaterial, -1, g))
            d->ul_ObjectFlags |= GDI_Cul_OF_TransparentAllAtOnce;
        else
            d->ul_ObjectFlags &= ~GDI_Cul_OF_TransparentAllAtOnce;
        for (int32_t e = 0; e < g->l_NbElements; ++e) MAT_BeginElementMaterial(g, d->pst_OverlayMaterial, &g->dst_Element[e]);
        d->ul_ObjectFlags = flags;
        d->ul_CurrentDrawMask = mask;
    }

    // 12. Finish.
    if (g->pst_VertexBuffer) PCVertexShaderState_SetLightingPass(false);
    w->pul_DynamicColours = GEO_WorkArrays(d)->aul_LitColours;
    // A source installed in step 9 is already cleared, so the object itself is passed unless a
    // source was set before this draw.
    ShadowMgr_RenderShadowTexture(d->pst_LightingSource ? d->pst_LightingSource : o, g);
    if (MDF_gpst_WaterList) MDF_Water_AddImpulses(o, &g->st_Header);
    if (WindBlows()) MDF_WindDeformPoints(o, g);
    // Comes after the shadow, water and wind calls, which therefore run with the modifiers still
    // applied.
    if (HasModifiers(o)) MDF_UnapplyAll(o);
    // Reached when the object was really drawn: the hidden, queued and pointless returns above
    // skip this event.
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) && o->pst_Extended && o->pst_Extended->pst_AI)
        AI_TriggerEvent(o, 1);
    d->ul_CurrentAmbient = 0;
    if (lent)
    {
        v->ul_DisplayWord = ownDisplayWord;
        v->pst_FogLight = ownFogLight;
    }
}

// The type row must also have GEO_Render installed, so this gives null until GEO_InitGeometryType
// has run. The cast relies on st_Header being the geometry's first member.
GEO_tdst_Geometry* GEO_pst_FromObject(GFX_tdst_Object* object)
{
    const GFX_tdst_ObjectType* row = &GFX_gast_ObjectTypes[GFX_C_Type_Geometry];
    return object && object->pst_Type == row && row->pfn_Render == &GEO_Render
               ? reinterpret_cast<GEO_tdst_Geometry*>(object)
               : nullptr;
}

// Fills the geometry row and gives the modifiers their two entry points. It must run before
// modifiers ask for views, because GEO_pst_FromObject checks the render routine set here.
void GEO_InitGeometryType()
{
    GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[GFX_C_Type_Geometry];
    row.pfn_Load = &GEO_ul_Load;
    row.pfn_Release = &GEO_Release;
    row.pfn_MarkTextures = &GEO_MarkTextures;
    row.pfn_SelectForDisplay = &GEO_SelectForDisplay;
    row.pfn_Render = &GEO_Render;
    MDF_gpfn_GetGeometry = &GEO_GetModifierView;
    MDF_gpfn_CreateGeometry = &GEO_CreateForModifier;
}
