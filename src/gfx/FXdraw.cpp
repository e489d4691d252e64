/*
 * Converts between the display's viewport, pixels and world points, and draws the effects' shared
 * work geometry with a borrowed material. A caller fills the work geometry with pixel positions,
 * turns them into world points with FX_ScreenToWorld and then calls FX_DrawWorkScreen. Changes to
 * the camera, display and visual last only for the call that makes them.
 */
#include "gfx/FXdraw.h"

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/CAMcamera.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"

FX_tdst_ScreenRect FX_ScreenRect(const GDI_tdst_DisplayData* d)
{
    const CAM_tdst_Camera& c = d->st_Camera;
    float w = c.f_ViewportWidth, h = c.f_ViewportHeight;
    if (w <= 0.0f || h <= 0.0f)
    {
        w = float(d->l_ScreenWidth);
        h = float(d->l_ScreenHeight);
        return {0.0f, 0.0f, w, h};
    }
    // The camera stores the viewport's centre: centre 400 with width 640 gives the origin 80.
    return {c.f_CenterX - w * 0.5f, c.f_CenterY - h * 0.5f, w, h};
}

void FX_ScreenToWorld(GDI_tdst_DisplayData* d, MATH_tdst_Vector* points, int32_t count)
{
    const uint32_t saved = d->st_Camera.ul_Flags;
    d->st_Camera.ul_Flags &= ~CAM_Cul_Perspective;
    for (int32_t i = 0; i < count; ++i)
    {
        // The input is copied because the result is written over the same array entry.
        const MATH_tdst_Vector p = points[i];
        CAM_ScreenToWorld(&d->st_Camera, &points[i], &p);
    }
    d->st_Camera.ul_Flags = saved;
}

void FX_DrawWorkScreen(GDI_tdst_DisplayData* d, GFX_tdst_Object* material)
{
    OBJ_tdst_GameObject* o = FX_gst_Work.pst_WorkObject;
    if (!d || !o || !o->pst_Base) return;
    auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    if (!v) return;
    GFX_tdst_Object* savedMaterial = v->pst_Material;
    const uint32_t savedFlags = d->ul_ObjectFlags, savedMask = d->ul_CurrentDrawMask;
    v->pst_Material = material;
    d->ul_ObjectFlags |= 0x8 | 0x4;
    d->ul_CurrentDrawMask = (d->ul_CurrentDrawMask & ~(0x1000000u | 0x4000u | 0x100u | 0x20u)) | 0x800u;
    GEO_Render(o);
    d->ul_CurrentDrawMask = savedMask;
    d->ul_ObjectFlags = savedFlags;
    v->pst_Material = savedMaterial;
}

uint32_t FX_ul_OpacityByte(float o)
{
    if (o <= 0.0f) return 0;
    if (o >= 1.0f) return 255;
    return uint32_t(o * 255.0f);
}
