// The world display pass, its visibility and level-of-detail decisions, the
// fog zones of the eye and the sorted list's draw order.

#include "engine/WORld/WORdisplay.h"

#include <algorithm>
#include <cstring>

#include "ai/AIpass.h"
#include "gfx/TEXproc.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "collision/GRIload.h"
#include "render/PCGfxServices.h"
#include "modifier/MDFwater.h"
#include "modifier/MDFwatersurface.h"
#include "modifier/MDFstrands.h"
#include "modifier/MDFtrail.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/SECtors/MDFsector.h"
#include "engine/WORld/WORcull.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/LIGHTlight.h"
#include "gfx/MATmaterial.h"
#include "modifier/MDFshadow.h"
#include "pc/menu/MNU_Manager.h"
#include "render/PCDrawRecorder.h"
#include "render/PCObjectTargetPass.h"
#include "render/PCOcclusionQueryMgr.h"
#include "render/PCPostFXMgr.h"
#include "render/PCVertexShaderState.h"
#include "render/ShadowMgr.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

// Draws a world on a display, one view after another. For each view WOR_World_Display places the
// camera, fills the shared cull state, rebuilds the fog zone table and light list, and only then
// lets WOR_World_DrawObjects settle visibility and draw; shadows, effects, post effects and the
// menu follow. Visibility travels through each object's hidden flag and level-of-detail byte,
// which the draw loop reads afterwards. The current display pointer is set for the length of the
// pass, and several helpers do nothing useful without it. The compare functions at the end define
// the draw order for a sorted object list.
WOR_tdst_FogZone WOR_gast_FogZones[WOR_Cl_MaxFogZones];
int32_t WOR_gl_FogZoneCount = 0;
int32_t WOR_gl_CurrentFogZone = -1;
float WOR_gf_LODDistance = 1.0f;
float WOR_gf_LODFactor = 255.0f;
int32_t AI_gb_HideDuplicates = 0;

namespace
{

/// The zone object that was current in the previous pass.
OBJ_tdst_GameObject* s_pst_PreviousZone = nullptr;

// p_VisualOrAnim holds either a visual or an animation, so the flag decides whether this cast is
// valid. A non-null result also guarantees that pst_Base is set, which the draw loop relies on.
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

LIGHT_tdst_Light* LightOf(OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights) || !o->pst_Extended) return nullptr;
    auto* l = static_cast<LIGHT_tdst_Light*>(o->pst_Extended->pst_Light);
    return (l && GFX_ul_Type(&l->st_Header) == GFX_C_Type_Light) ? l : nullptr;
}

WOR_tdst_View* Views(WOR_tdst_World* w)
{
    return static_cast<WOR_tdst_View*>(w->pst_Views);
}

bool PointInBox(const MATH_tdst_Vector& p, const MATH_tdst_Vector& min, const MATH_tdst_Vector& max)
{
    // The bounds are inclusive: a point exactly on a face counts as inside.
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

/// The zone object's bounding box in world space (around its position).
void WorldBox(OBJ_tdst_GameObject* o, MATH_tdst_Vector* min, MATH_tdst_Vector* max)
{
    const MATH_tdst_Vector& t = o->pst_Matrices->T;
    const OBJ_tdst_BV* bv = o->pst_BV;
    *min = MATH_tdst_Vector{bv->st_GMin.x + t.x, bv->st_GMin.y + t.y, bv->st_GMin.z + t.z};
    *max = MATH_tdst_Vector{bv->st_GMax.x + t.x, bv->st_GMax.y + t.y, bv->st_GMax.z + t.z};
}

bool EyeInZone(OBJ_tdst_GameObject* o, const LIGHT_tdst_Light* light, const MATH_tdst_Vector& eye)
{
    // Once a light has placed boxes, they replace the object's own bounding box; a miss on all of
    // them returns false without falling back to it.
    if (light->pst_Matrices && light->pst_Matrices->ul_Count)
    {
        const LIGHT_tdst_Matrices* m = light->pst_Matrices;
        // The cap keeps the loop within the list capacity even if ul_Count is larger.
        for (uint32_t i = 0; i < std::min(m->ul_Count, LIGHT_Cul_ListCapacity); ++i)
        {
            // The eye in the placed box's space (the box's axes are orthonormal).
            const MATH_tdst_Matrix& b = m->ast_Matrices[i];
            const MATH_tdst_Vector d{eye.x - b.T.x, eye.y - b.T.y, eye.z - b.T.z};
            const MATH_tdst_Vector local{MATH_f_DotProduct(&d, &b.I), MATH_f_DotProduct(&d, &b.J),
                                         MATH_f_DotProduct(&d, &b.K)};
            if (PointInBox(local, m->ast_Points[i][0], m->ast_Points[i][1])) return true;
        }
        return false;
    }
    if (!o->pst_BV) return false;
    MATH_tdst_Vector min, max;
    WorldBox(o, &min, &max);
    return PointInBox(eye, min, max);
}

/// Depth along the view axis at which the line of sight from the eye to the
/// zone's position enters the zone's box (0 when it does not).
float EntryDepth(OBJ_tdst_GameObject* o)
{
    const WOR_tdst_CullState& s = WOR_gst_CullState;
    return LIGHT_RayDepth(&s.st_Eye, &s.st_ViewAxis, o);
}

// Rebuilds the zone table from scratch, so indices hold for one view only. Zones and lights come
// from the same table: a zone with flag 0x200000 gets a record, while the remaining lights may
// join the display's light list.
void GatherZonesAndLights(WOR_tdst_World* w, GDI_tdst_DisplayData* d)
{
    const MATH_tdst_Vector& eye = WOR_gst_CullState.st_Eye;
    WOR_gl_FogZoneCount = 0;
    WOR_gl_CurrentFogZone = -1;
    float smallest = 0.0f;
    const ARR_tdst_PtrValueTable& t = w->st_LightTable;
    for (ARR_tdst_PtrValueEntry* e = t.p_Base; e && e < t.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live)) continue;
        LIGHT_tdst_Light* l = LightOf(o);
        if (!l) continue;
        const uint32_t kind = l->ul_Flags & LIGHT_Cul_KindMask;
        if (kind == LIGHT_Cul_FogZone && (l->ul_Flags & 0x200000))
        {
            if (WOR_gl_FogZoneCount >= WOR_Cl_MaxFogZones) continue;  // further zones are ignored
            const int32_t index = WOR_gl_FogZoneCount++;
            WOR_tdst_FogZone& z = WOR_gast_FogZones[index];
            z = WOR_tdst_FogZone{};
            // Kind 5 is 1 with bit 4 added, and that bit is what BlendZones tests to leave a zone
            // alone.
            z.uc_Kind = (l->ul_Flags & 0x4000) ? 5 : 1;
            z.f_Near = l->f_Near;
            z.f_Far = l->f_Far;
            z.ul_Colour = l->ul_Colour;
            z.f_Density = l->f_Value4;
            z.pst_Object = o;
            if (o->pst_BV)
                z.f_Volume = (o->pst_BV->st_GMax.x - o->pst_BV->st_GMin.x) * (o->pst_BV->st_GMax.y - o->pst_BV->st_GMin.y) *
                             (o->pst_BV->st_GMax.z - o->pst_BV->st_GMin.z);
            // Stores the slot in the light so that its record can be found again by index while
            // this table stands.
            l->uc_FogIndex = uint8_t(index);
            if (EyeInZone(o, l, eye))
            {
                l->uc_Options |= 1;
                // Among zones holding the eye the smallest wins, so a small zone nested in a large
                // one takes over: volumes 1000 and 8 select the 8. On a tie the earlier zone
                // stays. A zone without a bounding volume has volume 0.
                if (WOR_gl_CurrentFogZone < 0 || z.f_Volume < smallest)
                {
                    WOR_gl_CurrentFogZone = index;
                    smallest = z.f_Volume;
                }
            }
            else
            {
                l->uc_Options &= ~1;
            }
            continue;
        }
        // A fog light without flag 0x200000 owns no record; its index is reset and it can still
        // enter the light list below.
        if (kind == LIGHT_Cul_FogZone) l->uc_FogIndex = 0;
        if ((l->ul_Flags & LIGHT_Cul_InList) && kind != 5 &&
            !((o->ul_ControlFlags & OBJ_C_ControlFlag_DuplicateHidden) && AI_gb_HideDuplicates))
            GDI_LightList_Add(&d->st_LightList, o);
    }
    // When the eye is in no zone, the last current zone stays in force as long as it was gathered
    // again. The match is by object pointer because its index may have changed; if it is gone, the
    // memory is cleared below.
    if (WOR_gl_CurrentFogZone < 0 && s_pst_PreviousZone)
        for (int32_t i = 0; i < WOR_gl_FogZoneCount; ++i)
            if (WOR_gast_FogZones[i].pst_Object == s_pst_PreviousZone) WOR_gl_CurrentFogZone = i;
    s_pst_PreviousZone = WOR_gl_CurrentFogZone >= 0 ? WOR_gast_FogZones[WOR_gl_CurrentFogZone].pst_Object : nullptr;
}

void BlendZones()
{
    const WOR_tdst_FogZone* c = WOR_gl_CurrentFogZone >= 0 ? &WOR_gast_FogZones[WOR_gl_CurrentFogZone] : nullptr;
    for (int32_t i = 0; i < WOR_gl_FogZoneCount; ++i)
    {
        WOR_tdst_FogZone& z = WOR_gast_FogZones[i];
        // The current zone is the reference for the others and must stay unchanged during the
        // loop.
        if (i == WOR_gl_CurrentFogZone || (z.uc_Kind & 4)) continue;
        const float d = EntryDepth(z.pst_Object);
        if (!c)
        {
            // With no current zone, the fog range is just pushed out to where the line of sight
            // enters the box.
            z.f_Near += d;
            z.f_Far += d;
            continue;
        }
        // A zone entered no further away than the current zone's near distance keeps its own
        // values.
        if (d <= c->f_Near) continue;
        z.f_Near += d;
        z.f_Far += d;
        // f is the current zone's fog at depth d, rising linearly from near and capped at its
        // density. With near 10, far 110, density 1 and d = 30, f is 20 / 100 = 0.2. The weight w
        // grows three times as fast, here 0.6, and is full from f = 1/3 on.
        const float f = std::min((d - c->f_Near) / ((c->f_Far - c->f_Near) / c->f_Density), c->f_Density);
        const float w = std::min(3.0f * f, 1.0f);
        z.ul_Colour = MATH_BlendColor(z.ul_Colour, c->ul_Colour, w);
        z.f_Density = z.f_Density + (c->f_Density - z.f_Density) * w;
        // Uses the density blended just above, so the order matters. The first term is the length
        // over which this zone's own ramp climbs to f: with f 0.2, a range of 40 and density 0.8
        // it is 10, and a current near of 10 makes s 20.
        const float s = f * (z.f_Far - z.f_Near) / z.f_Density + c->f_Near;
        z.f_Near -= s;
        z.f_Far -= s;
    }
}

float SquaredDistanceToFirstView(WOR_tdst_World* w, OBJ_tdst_GameObject* o)
{
    // Without a view the distance is 0, which WOR_Object_ComputeLOD turns into the full level 255.
    if (!w->ul_NbViews || !w->pst_Views) return 0.0f;
    const MATH_tdst_Vector& v = Views(w)[0].st_Matrix.T;
    const MATH_tdst_Vector& p = o->pst_Matrices->T;
    const MATH_tdst_Vector d{p.x - v.x, p.y - v.y, p.z - v.z};
    return MATH_f_SqrNormVector(&d);
}

// Overwrites the display's camera, so the caller has to store it in st_SavedCamera first for
// RestoreCamera to bring back.
void CameraToIdentity(GDI_tdst_DisplayData* d)
{
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    CAM_SetFromObjectMatrix(d, &identity);
    d->st_Driver.pfn_SetView(&d->st_Camera);
    CAM_ComputeViewMatrix(&d->st_Camera);
    GDI_ResetMatrixStack(&d->st_MatrixStack, &d->st_Camera.st_InverseMatrix);
}

void RestoreCamera(GDI_tdst_DisplayData* d)
{
    d->st_Camera = d->st_SavedCamera;
    d->st_Driver.pfn_SetView(&d->st_Camera);
    CAM_ComputeViewMatrix(&d->st_Camera);
    GDI_ResetMatrixStack(&d->st_MatrixStack, &d->st_Camera.st_InverseMatrix);
}

}  // namespace

void WOR_View_ApplyCamera(WOR_tdst_View* view)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // Needs the current display to be set; otherwise the call has no effect.
    if (!d || !view) return;
    CAM_SetFromObjectMatrix(d, &view->st_Matrix);
    PCRender_SetParameter(54, view->f_ViewValue);
    // The four viewport values go to parameters 62 to 65 in order.
    for (uint32_t i = 0; i < 4; ++i) PCRender_SetParameter(62 + i, view->af_Viewport[i]);
    d->st_Driver.pfn_SetView(&d->st_Camera);
    CAM_ComputeViewMatrix(&d->st_Camera);
    GDI_ResetMatrixStack(&d->st_MatrixStack, &d->st_Camera.st_InverseMatrix);
}

uint8_t WOR_Object_ComputeLOD(OBJ_tdst_GameObject* o, WOR_tdst_View*, float squaredDistance)
{
    // Distance 0, no current display or no bounding volume means the size cannot be judged, so
    // full detail is returned.
    if (squaredDistance == 0.0f || !GDI_gpst_CurrentDisplay || !o->pst_BV) return 255;
    const OBJ_tdst_BV* bv = o->pst_BV;
    float size2;
    if (OBJ_BV_IsRound(bv))
    {
        // A round volume is measured by its radius, a box by its full diagonal.
        const float r = WOR_gf_LODDistance * bv->st_GMax.x;
        size2 = r * r;
    }
    else
    {
        const bool second = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_OBBox) != 0;
        const MATH_tdst_Vector& a = second ? bv->st_BoxMin : bv->st_GMin;
        const MATH_tdst_Vector& b = second ? bv->st_BoxMax : bv->st_GMax;
        const MATH_tdst_Vector diag{b.x - a.x, b.y - a.y, b.z - a.z};
        size2 = MATH_f_SqrNormVector(&diag) * WOR_gf_LODDistance * WOR_gf_LODDistance;
    }
    const float ratio = size2 / squaredDistance;
    // The level is apparent size, size over distance, times the factor. With the initial settings
    // a diagonal of 2 seen from 20 away gives a ratio of 4 / 400 = 0.01, a root of 0.1 and 25.5,
    // cut to about 25.
    const float v = ratio > 0.0f ? MATH_f_FastSqrt(ratio) * WOR_gf_LODFactor : 0.0f;
    // Written as a negated comparison so that a NaN also ends in 255 instead of reaching the
    // integer conversion.
    if (!(v < 255.0f)) return 255;
    const int32_t b = int32_t(v);
    // The result is never 0, because WOR_World_ComputeVisibility uses 0 for objects it has ruled
    // out.
    return uint8_t(b == 0 ? 1 : b);
}

void OBJ_PrepareSkeletonDisplay(OBJ_tdst_GameObject* o)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !o->pst_Base) return;
    auto* anim = static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim);
    d->pst_CurrentGameObject = o;
    GRP_tdst_Group* group = anim ? anim->pst_Skeleton : nullptr;
    if (!group || !group->ppst_Objects) return;
    int32_t count = group->l_Count;
    const OBJ_tdst_AddMatrices* own = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) ? o->pst_Base->pst_AddMatrices : nullptr;
    // With a first player present, the bones are limited to those the owner has matrices for: 40
    // bones and 32 matrices process 32, and an owner without matrices processes none.
    if (anim->apst_Players[0]) count = std::min(count, own ? own->l_Count : 0);
    const MATH_tdst_Vector& eye = d->st_Camera.st_Matrix.T;
    WOR_tdst_World* w = o->pst_World;
    WOR_tdst_View* view = w && w->ul_NbViews && w->pst_Views ? static_cast<WOR_tdst_View*>(w->pst_Views) : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        OBJ_tdst_GameObject* bone = group->ppst_Objects[i];
        if (!bone || !bone->pst_Matrices) continue;
        const MATH_tdst_Vector& p = bone->pst_Matrices->T;
        const MATH_tdst_Vector to{p.x - eye.x, p.y - eye.y, p.z - eye.z};
        // Measured from the current camera, not from the first view, and done before the bone's
        // matrix may be overwritten by the owner's below.
        bone->uc_LOD = WOR_Object_ComputeLOD(bone, view, MATH_f_SqrNormVector(&to));
        if (!VisualOf(bone) || (bone->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay)) continue;
        const OBJ_tdst_AddMatrices* boneOwn =
            (bone->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) && bone->pst_Base ? bone->pst_Base->pst_AddMatrices
                                                                                       : nullptr;
        if (boneOwn && boneOwn->l_Count > 1)
        {
            // A skinned bone: its points follow the bone matrices from the owner's frame.
            *bone->pst_Matrices = *o->pst_Matrices;
            GFX_DisplayObject(bone);
        }
        else if (OBJ_b_IsLinked(o))
            GFX_DisplayObject(bone);
    }
}

void WOR_World_ComputeVisibility(WOR_tdst_World* w, GDI_tdst_DisplayData*)
{
    WOR_tdst_View* view = (w->ul_NbViews && w->pst_Views) ? &Views(w)[0] : nullptr;
    for (ARR_tdst_ListNode* n = w->st_DisplayList.p_Head; n; n = n->p_Next)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(n->p_Value);
        // Each object starts hidden; only the branches that accept it clear the flag, so an early
        // continue leaves it undrawn.
        o->ul_ControlFlags |= OBJ_C_ControlFlag_Hidden;
        if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live) || OBJ_b_IsKeptHidden(o)) continue;
        if ((o->ul_ControlFlags & OBJ_C_ControlFlag_DuplicateHidden) && AI_gb_HideDuplicates)
        {
            o->uc_LOD = 0;
            continue;
        }
        // Taken from the world's first view even while another view is being drawn.
        const float d2 = SquaredDistanceToFirstView(w, o);
        if (o->ul_ControlFlags & OBJ_C_ControlFlag_AlwaysShown)
        {
            o->uc_LOD = WOR_Object_ComputeLOD(o, view, d2);
            o->ul_ControlFlags &= ~OBJ_C_ControlFlag_Hidden;
            continue;
        }
        // All bits set marks the value as unused. Otherwise the same 32 bits are read as a float,
        // copied with memcpy because a pointer cast would break the aliasing rules.
        if (o->pst_Extended && o->pst_Extended->ul_Value52 != 0xFFFFFFFFu)
        {
            float value;
            std::memcpy(&value, &o->pst_Extended->ul_Value52, 4);
            // The value is compared with a squared distance, so 2500 shows the object up to 50
            // units away. It then decides alone, with no plane test; values below 1 fall through
            // to the normal tests.
            if (value >= 1.0f)
            {
                if (d2 < value)
                {
                    o->uc_LOD = WOR_Object_ComputeLOD(o, view, d2);
                    o->ul_ControlFlags &= ~OBJ_C_ControlFlag_Hidden;
                }
                else
                {
                    o->uc_LOD = 0;
                }
                continue;
            }
        }
        // Compares the level left by an earlier evaluation. The object stays hidden this time, but
        // its level is refreshed: with a threshold of 10, a stored 4 that becomes 12 lets it reach
        // the plane test on the next call. A threshold of -1 turns this off.
        if (int32_t(w->ul_ByteValue) != -1 && o->uc_LOD < w->ul_ByteValue)
        {
            o->uc_LOD = WOR_Object_ComputeLOD(o, view, d2);
            continue;
        }
        if (WOR_View_IsObjectOutsideFast(o))
        {
            o->uc_LOD = 0;
            continue;
        }
        o->uc_LOD = WOR_Object_ComputeLOD(o, view, d2);
        o->ul_ControlFlags &= ~OBJ_C_ControlFlag_Hidden;
    }
}

void WOR_World_DrawObjects(WOR_tdst_World* w, GDI_tdst_DisplayData* d)
{
    WOR_World_ComputeVisibility(w, d);
    for (ARR_tdst_ListNode* n = w->st_DisplayList.p_Head; n; n = n->p_Next)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(n->p_Value);
        if (OBJ_b_IsHiddenThisFrame(o)) continue;
        // Paired with MDF_UnapplyDisplayPass below; leaving the loop body in between would skip
        // that step.
        MDF_ApplyFlagged(o, 0x1000000);
        OBJ_tdst_Visual* v = VisualOf(o);
        if (v)
        {
            d->pst_OverlayMaterial = static_cast<GFX_tdst_Object*>(o->pst_Base->pst_OverlayMaterial);
            GFX_DisplayObject(o);
        }
        else if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && o->pst_Base)
        {
            d->pst_OverlayMaterial = static_cast<GFX_tdst_Object*>(o->pst_Base->pst_OverlayMaterial);
            // Events 0 and 1 bracket the drawing of the bones, so a handler runs before and after
            // it.
            AI_TriggerEvent(o, 0);
            OBJ_PrepareSkeletonDisplay(o);
            AI_TriggerEvent(o, 1);
        }
        MDF_UnapplyDisplayPass(o);
        // The overlay and the two state bits belong to one object; without the reset the next one
        // drawn would inherit them.
        d->pst_OverlayMaterial = nullptr;
        d->ul_StateFlags &= ~(0x100u | 0x20000u);
    }
}

// Expects an object with a visual, which WOR_SortedList_Compare checks first. The tests run by
// precedence: display flags, then draw mask, then material flags. Material flags 0x240 therefore
// give 2, since 0x200 is tested before 0x40.
int WOR_SortedList_PassClass(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = VisualOf(o);
    const uint8_t flags = GFX_uc_VisualDisplayFlags(v);
    if (flags & 0x4) return 4;
    if (flags & 0x2) return 3;
    if (v->ul_DrawMask & 0x20000000) return 5;
    if (v->ul_DrawMask & 0x10000000) return 0;
    const uint32_t m = GFX_GetMaterialFlags(v->pst_Material, -1, reinterpret_cast<GEO_tdst_Geometry*>(v->pst_GO));
    if (m & 0x200) return 2;
    if (m & 0x40) return 5;
    if (m & 0x480) return 1;
    return 0;
}

int WOR_SortedList_Compare(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    OBJ_tdst_Visual* va = VisualOf(a);
    OBJ_tdst_Visual* vb = VisualOf(b);
    const bool hasA = va && va->pst_GO;
    const bool hasB = vb && vb->pst_GO;
    // Objects with something to draw go ahead of those without; two without are equal.
    if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? -1 : 1);
    const uint32_t ta = GFX_ul_Type(va->pst_GO), tb = GFX_ul_Type(vb->pst_GO);
    if (ta != tb) return ta < tb ? -1 : 1;
    if (ta != GFX_C_Type_Geometry) return 0;
    // Settles missing materials before the pass class is asked for, with objects that have one
    // going first.
    if (!va->pst_Material || !vb->pst_Material)
        return (!va->pst_Material == !vb->pst_Material) ? 0 : (va->pst_Material ? -1 : 1);
    const int ca = WOR_SortedList_PassClass(a), cb = WOR_SortedList_PassClass(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    const uint32_t ka = a->st_Keys.ul_GraphicObject, kb = b->st_Keys.ul_GraphicObject;
    // Higher keys come first, which also places objects with the same key next to each other.
    if (ka != kb) return ka > kb ? -1 : 1;
    return 0;
}

int WOR_SortedList_NodeCompare(const ARR_tdst_ListNode* added, const ARR_tdst_ListNode* existing)
{
    return WOR_SortedList_Compare(static_cast<OBJ_tdst_GameObject*>(added->p_Value),
                                  static_cast<OBJ_tdst_GameObject*>(existing->p_Value));
}

void GDI_DriverRequest(GDI_tdst_DisplayData* display, uint32_t request)
{
    if (display) display->st_Driver.pfn_Request(request, 0);
}

void WOR_World_Display(WOR_tdst_World* w, GDI_tdst_DisplayData* d)
{
    if (!w || !d) return;
    // Set before anything else because WOR_View_ApplyCamera and the level-of-detail code read the
    // current display from this global.
    GDI_gpst_MainDisplay = d;
    GDI_gpst_CurrentDisplay = d;
    WOR_tdst_View* views = Views(w);
    bool first = true;
    for (uint32_t i = 0; views && i < w->ul_NbViews; ++i)
    {
        WOR_tdst_View* view = &views[i];
        if (!(view->uc_Flags & 1) || view->pst_Display != d) continue;
        w->pst_CurrentView = view;
        WOR_View_ApplyCamera(view);
        // The side planes must be computed for the new camera before the cull state turns them
        // into world space, and zone gathering, blending and visibility all read that state.
        CAM_ComputeFrustumPlanes(&d->st_Camera);
        WOR_View_SetupFrustum(&d->st_Camera);
        // Only the second and later drawn views clear here.
        if (!first) d->st_Driver.pfn_Clear(2, 0);
        first = false;
        GDI_LightList_Clear(&d->st_LightList);

        GatherZonesAndLights(w, d);
        BlendZones();

        GRID_DisplayStep(&d->st_Camera, w);
        MDF_Shadow_MarkVisible();
        MDF_Water_UpdateAll();
        MDF_WaterSurface_BeginFrame();
        MDF_Sector_UpdateVisibility(&d->st_Camera, w);
        d->uc_MainPass = 1;

        WOR_World_DrawObjects(w, d);

        g_ShadowMgr.ProjectShadows();
        LIGHT_DrawLightMaps();
        FX_RenderList(&w->apst_EffectLists[FX_Cl_ObjectList], 0);
        MDF_Strands_DrawQueued();
        MDF_Trail_DrawAll();
        GDI_DepthLists_Flush();
        FX_RenderList(&w->apst_EffectLists[FX_Cl_LateList], 2);
        g_PCVertexShaderState.Set2DMode();
        MDF_ScreenSpaceStep(w);

        g_PCDrawRecorder.Replay();
        g_PCOcclusionQueryMgr.RunFrame();
        g_PCObjectTargetPass.Draw();
        g_PCPostFXMgr.RenderAll();

        if (!(d->ul_StateFlags & 0x4000000) && w->apst_EffectLists[FX_Cl_ScreenList])
        {
            GDI_DriverRequest(d, 31);
            if (!(d->ul_StateFlags & 0x20000000)) d->st_Driver.pfn_Clear(6, 0);
            // The camera must be saved before it is replaced by the identity one. Requests 31 and
            // 32 enclose the whole screen list, and object flag 0x800 is set only while it
            // renders.
            d->st_SavedCamera = d->st_Camera;
            CameraToIdentity(d);
            d->ul_ObjectFlags |= 0x800;
            FX_RenderList(&w->apst_EffectLists[FX_Cl_ScreenList], 1);
            d->ul_ObjectFlags &= ~0x800u;
            RestoreCamera(d);
            GDI_DriverRequest(d, 32);
        }
        if (MNU_gpst_Manager) MNU_gpst_Manager->m_PageStack.Draw();
    }
    // Leaves the first view's camera in place after the loop. This has to come before the current
    // display is reset, or the call would do nothing.
    if (views && w->ul_NbViews) WOR_View_ApplyCamera(&views[0]);
    d->uc_MainPass = 0;
    GDI_gpst_CurrentDisplay = nullptr;
}
