// The map panel.

#include "gfx/FXmap.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "gfx/CAMcamera.h"
#include "gfx/FXdraw.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/MATmaterial.h"
#include "gfx/TEXlist.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHfast.h"

namespace
{

// Runs the map panel effect: a quad whose first material layer shows the map and whose later
// layers show icons for tracked objects. FX_MapPanel_SetInt and FX_SetMapEntries only change the
// payload; RenderMap acts on it each frame, advancing the growth, the blink and the palette before
// it draws. The first draw copies the palette and the icon texture ids into the payload. Those
// copies then supply the rewritten rows and the chosen icons, and FreeMap writes them back to the
// material.
constexpr int32_t kZones = 31;

MAT_tdst_Layer* FirstLayer(GFX_tdst_Object* material)
{
    if (!material || GFX_ul_Type(material) != GFX_C_Type_Material) return nullptr;
    return reinterpret_cast<MAT_tdst_LayeredMaterial*>(material)->pst_FirstLayer;
}

/// The palette of the first layer's texture, or null.
TEX_tdst_Palette* MapPalette(MAT_tdst_Layer* first)
{
    if (!first || first->w_TextureId < 0) return nullptr;
    TEX_tdst_Texture* t = TEX_List_GetTexture(first->w_TextureId);
    if (!t || !(t->uw_Flags & TEX_Cuw_Paletted) || t->w_Palette < 0) return nullptr;
    TEX_tdst_Palette* p = TEX_List_GetPalette(t->w_Palette);
    return p && p->pul_Colors ? p : nullptr;
}

/// A palette the panel may rewrite: loaded (0x8), not the 16-colour kind
/// (0x1), so that it holds the 256 colours of 32 rows.
bool Writable(const TEX_tdst_Palette* p)
{
    return p && (p->uc_Flags & 0x08) && !(p->uc_Flags & 0x01) && p->pul_Colors;
}

void* CreateMap(OBJ_tdst_GameObject*)
{
    auto* m = static_cast<FX_tdst_MapPanel*>(OBJ_p_Alloc(sizeof(FX_tdst_MapPanel)));
    m->f_FadeTime = 0.2f;
    m->uc_FlashZone = 255;
    m->ul_ZoneBits = 0xFFFFFFFF;
    // Equal to ul_ZoneBits, so the palette is left alone until a zone bit is cleared or a flash is
    // set.
    m->ul_WrittenZoneBits = 0xFFFFFFFF;
    m->f_FlashTimer = 2.0f;
    m->ul_PanelFlags = 0x24;
    return m;
}

void FreeMap(FX_tdst_Effect* e)
{
    auto* m = static_cast<FX_tdst_MapPanel*>(e->p_Data);
    // Before the first full draw the payload holds no copies, so there is nothing to put back.
    if (!m || !(m->ul_PanelFlags & FX_Cul_MapSaved)) return;
    MAT_tdst_Layer* first = FirstLayer(e->pst_Material);
    if (TEX_tdst_Palette* p = MapPalette(first); p && TEX_List_GetPaletteDataSize(p) >= sizeof m->aul_SavedPalette)
        std::memcpy(p->pul_Colors, m->aul_SavedPalette, sizeof m->aul_SavedPalette);
    int i = 0;
    for (MAT_tdst_Layer* l = first ? first->pst_Next : nullptr; l && i < FX_Cl_MapTracked; l = l->pst_Next, ++i)
        l->w_TextureId = m->aw_Icons[i];
}

void SetInt(void* payload, int32_t param, int32_t value, uint16_t)
{
    FX_MapPanel_SetInt(static_cast<FX_tdst_MapPanel*>(payload), param, value);
}

void Invalidate(void* payload)
{
    // All ones differs from any zone set with a cleared bit, so such a panel rewrites its palette
    // at its next draw.
    static_cast<FX_tdst_MapPanel*>(payload)->ul_WrittenZoneBits = 0xFFFFFFFF;
}

/// Rewrites zone rows 1..31 and the flashing row; sends the palette to the renderer.
void WritePalette(FX_tdst_MapPanel* m, TEX_tdst_Palette* p)
{
    if (!Writable(p) || TEX_List_GetPaletteDataSize(p) < 256 * 4) return;
    m->ul_WrittenZoneBits = m->ul_ZoneBits;
    const bool zoneMode = m->ul_PanelFlags & FX_Cul_MapZoneMode;
    // The patterns come from the saved copy because the loop overwrites rows 1 and 2 of the live
    // palette.
    const uint32_t* rows = m->aul_SavedPalette;
    for (int32_t k = 1; k <= kZones; ++k)
    {
        // Zone k has bit k - 1 and row k of eight colours; row 0 is never written. With bits 0x5,
        // rows 1 and 3 take saved row 2, and the others take saved row 0 in zone mode or row 1
        // otherwise.
        const bool known = (m->ul_ZoneBits >> (k - 1)) & 1;
        const uint32_t* from = rows + 8 * (known ? 2 : (zoneMode ? 0 : 1));
        std::memcpy(p->pul_Colors + 8 * k, from, 32);
    }
    // Only zones the palette has (rows 1..31) flash.
    if (m->uc_FlashZone != 255 && m->uc_FlashZone + 1 <= kZones)
    {
        m->f_FlashTimer -= TIM_gf_FrameTime;
        if (m->f_FlashTimer < 0.0f)
        {
            m->f_FlashTimer = 2.0f;
            m->uc_FlashZone = 255;
        }
        else
        {
            const float t = m->f_FlashTimer;
            const float s = std::fabs(MATH_f_FastSin(t * 12.566371f));
            // The sine peaks every 0.25 s while the threshold climbs from 0 at t = 2 to 1 at t =
            // 0, so the swapped row shows for ever shorter spells. At t = 1.125 the sine is 1
            // against 0.4375 and the row is swapped; at t = 1 it is 0 against 0.5 and the row
            // stays.
            if (1.0f - t / 2.0f < s)
                std::memcpy(p->pul_Colors + 8 * (m->uc_FlashZone + 1), rows + 8 * (zoneMode ? 0 : 1), 32);
        }
    }
    else
    {
        m->uc_FlashZone = 255;
    }
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (d && d->st_Driver.pfn_Request) d->st_Driver.pfn_Request(22, uintptr_t(p->w_Index));
}

/// Texture offset of a world position on the map.
void MapUV(const FX_tdst_MapPanel* m, const MATH_tdst_Vector& pos, float* u, float* v)
{
    // Zero divisors are replaced by 1. Both axes run against the world: with origin 0, size 100
    // and zoom 1, a position of 25 gives 0.75 - 0.5 = 0.25; zoom 2 gives 0.375 - 0.5 = -0.125.
    const float sx = m->st_WorldSize.x != 0.0f ? m->st_WorldSize.x : 1.0f;
    const float sy = m->st_WorldSize.y != 0.0f ? m->st_WorldSize.y : 1.0f;
    const float zoom = m->f_Zoom != 0.0f ? m->f_Zoom : 1.0f;
    *u = (1.0f - (pos.x - m->st_WorldOrigin.x) / sx) / zoom - 0.5f;
    *v = (1.0f - (pos.y - m->st_WorldOrigin.y) / sy) / zoom - 0.5f;
}

int32_t RenderMap(FX_tdst_Effect* e)
{
    auto* m = static_cast<FX_tdst_MapPanel*>(e->p_Data);
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    MAT_tdst_Layer* first = FirstLayer(e->pst_Material);
    // Every exit returns 1, because 0 would make FX_RenderList mark the panel finished. Entry 0 is
    // the main object that the map or its icon is placed by, so its matrices are required.
    if (!d || !first || !e->pst_Owner || m->l_Count < 1 || !m->apst_Tracked[0] || !m->apst_Tracked[0]->pst_Matrices)
        return 1;

    // 1. First draw: keep what the panel will change.
    if (!(m->ul_PanelFlags & FX_Cul_MapSaved))
    {
        if (TEX_tdst_Palette* p = MapPalette(first); p && TEX_List_GetPaletteDataSize(p) >= sizeof m->aul_SavedPalette)
            std::memcpy(m->aul_SavedPalette, p->pul_Colors, sizeof m->aul_SavedPalette);
        int i = 0;
        for (MAT_tdst_Layer* l = first->pst_Next; l && i < FX_Cl_MapTracked; l = l->pst_Next, ++i)
            m->aw_Icons[i] = l->w_TextureId;
        // Set once, before the palette or the layers are changed; a second save would copy the
        // panel's own changes.
        m->ul_PanelFlags |= FX_Cul_MapSaved;
    }
    // 2. Hidden.
    if (m->ul_PanelFlags & FX_Cul_MapHidden) return 1;

    // 3. Corners in pixels.
    const FX_tdst_ScreenRect r = FX_ScreenRect(d);
    MATH_tdst_Vector c[4];
    const float depth = m->st_Corner1.z;
    if (m->ul_PanelFlags & FX_Cul_MapScreenMode)
    {
        const float x0 = m->st_ScreenCorner1.x * r.f_Width + r.f_X, y0 = m->st_ScreenCorner1.y * r.f_Height + r.f_Y;
        const float x1 = m->st_ScreenCorner2.x * r.f_Width + r.f_X, y1 = m->st_ScreenCorner2.y * r.f_Height + r.f_Y;
        const MATH_tdst_Vector corners[4] = {{x0, y1, depth}, {x1, y1, depth}, {x1, y0, depth}, {x0, y0, depth}};
        // Turns the panel by quarter turns, since the UVs stay with the slots: with rotation 1,
        // corners[3] lands in c[0].
        for (int k = 0; k < 4; ++k) c[(m->uc_CornerRotation + k) & 3] = corners[k];
    }
    else
    {
        const MATH_tdst_Matrix* cam = &d->st_Camera.st_Matrix;
        float hx = cam->K.x, hy = cam->K.y;
        const float len = std::sqrt(hx * hx + hy * hy);
        if (len <= 0.0f) return 1;
        hx /= len, hy /= len;
        const float x0 = m->st_Corner1.x * r.f_Width + r.f_X, y0 = m->st_Corner1.y * r.f_Height + r.f_Y;
        const float x1 = m->st_Corner2.x * r.f_Width + r.f_X, y1 = m->st_Corner2.y * r.f_Height + r.f_Y;
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
        const float corners[4][2] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        for (int k = 0; k < 4; ++k)
        {
            const float dx = corners[k][0] - cx, dy = corners[k][1] - cy;
            // Rotates about the centre by the camera's heading: (0, 1) leaves the corners in
            // place, and (1, 0) turns an offset (dx, dy) into (-dy, dx).
            c[k] = {cx + dx * hy - dy * hx, cy + dx * hx + dy * hy, depth};
        }
    }

    // 4. Growth.
    float grow = 1.0f;
    if (m->ul_PanelFlags & (FX_Cul_MapShowing | FX_Cul_MapHiding))
    {
        m->f_FadeTimer -= TIM_gf_FrameTime;
        const float fade = m->f_FadeTime > 0.0f ? m->f_FadeTime : 1.0f;
        // The timer runs down, so this is the part left: with a fade of 0.2 and 0.05 to go it is
        // 0.25, which is the scale when hiding, while showing uses 0.75.
        grow = m->f_FadeTimer / fade;
        if (m->ul_PanelFlags & FX_Cul_MapShowing)
        {
            grow = 1.0f - grow;
            if (m->f_FadeTimer < 0.0f)
            {
                m->ul_PanelFlags &= ~FX_Cul_MapShowing;
                grow = 1.0f;
            }
        }
        else if (grow < 0.0f)
        {
            // Hidden takes effect from the next frame; this one still draws at scale 0, as a
            // negative scale would mirror the quad.
            m->ul_PanelFlags = (m->ul_PanelFlags & ~FX_Cul_MapHiding) | FX_Cul_MapHidden;
            grow = 0.0f;
        }
    }
    const float mx = (c[0].x + c[1].x + c[2].x + c[3].x) * 0.25f, my = (c[0].y + c[1].y + c[2].y + c[3].y) * 0.25f;
    for (MATH_tdst_Vector& p : c) p.x = mx + (p.x - mx) * grow, p.y = my + (p.y - my) * grow;

    // 5. The quad.
    FX_WorkGeometry_ReserveSingle(4, 4, 2, true);
    GEO_tdst_Geometry* g = FX_gst_Work.pst_WorkGeometry;
    if (!g) return 1;
    for (int k = 0; k < 4; ++k) g->dst_Point[k] = c[k];
    FX_ScreenToWorld(d, g->dst_Point, 4);
    // In slot order u falls from x0 to x1 and v from y0 to y1, matching the 1 - position in MapUV;
    // change one only with the other.
    g->dst_UV[0] = {1, 0}, g->dst_UV[1] = {0, 0}, g->dst_UV[2] = {0, 1}, g->dst_UV[3] = {1, 1};
    g->dst_Element[0].dst_Triangle[0] = {{0, 1, 2}, {0, 1, 2}, 0};
    g->dst_Element[0].dst_Triangle[1] = {{2, 3, 0}, {2, 3, 0}, 0};
    g->dst_Element[0].l_MaterialId = 0;
    // Entry 0 of pul_Colors holds the count, so the colours start at 1.
    for (int k = 0; k < 4; ++k) FX_gst_Work.pul_Colors[1 + k] = 0xFFFFFFFF;

    // 6. Blink.
    m->f_BlinkTimer -= TIM_gf_FrameTime;
    if (m->f_BlinkTimer < 0.0f)
    {
        m->f_BlinkTimer = m->f_BlinkPeriod;
        m->ul_PanelFlags ^= FX_Cul_MapBlink;
    }

    // 7. Palette.
    if (m->ul_ZoneBits == m->ul_WrittenZoneBits && m->uc_FlashZone == 255)
    {
        // Holds the timer at full length while idle, so that a flash set later starts with 2
        // seconds.
        m->f_FlashTimer = 2.0f;
    }
    else
    {
        WritePalette(m, MapPalette(first));
        // WritePalette makes the two words equal when it writes, so they still differ here only if
        // it refused the palette.
        if (m->ul_ZoneBits != m->ul_WrittenZoneBits && (m->ul_PanelFlags & FX_Cul_MapZoneMode))
            first->ul_Flags |= 0xE000;
        else
            first->ul_Flags = (first->ul_Flags & ~0x6000u) | 0x8000u;
    }

    // 8, 9. Layers.
    MAT_tdst_Layer* second = first->pst_Next;
    const MATH_tdst_Vector& mainPos = OBJ_pst_GetAbsoluteMatrix(m->apst_Tracked[0])->T;
    const int16_t mainIcon = m->aw_Icons[m->aul_Entries[0] & 15];
    MAT_tdst_Layer* rest = second ? second->pst_Next : nullptr;
    if (m->ul_PanelFlags & FX_Cul_MapScreenMode)
    {
        if (second) second->ul_Flags = (second->ul_Flags & ~0xB0000u) | 0x40000u;
        // In this mode the map stands still and the main icon moves over it; the other branch
        // keeps the icon still and scrolls the map.
        first->f_UScroll = first->f_VScroll = 0.0f;
        if (second)
        {
            const float sx = m->st_WorldSize.x != 0.0f ? m->st_WorldSize.x : 1.0f;
            const float sy = m->st_WorldSize.y != 0.0f ? m->st_WorldSize.y : 1.0f;
            second->w_TextureId = mainIcon;
            second->ul_Flags &= ~MAT_Cul_LayerDisabled;
            second->f_UScroll = -(1.0f - (mainPos.x - m->st_WorldOrigin.x) / sx) + m->st_IconCentre.x;
            second->f_VScroll = -(1.0f - (mainPos.y - m->st_WorldOrigin.y) / sy) + m->st_IconCentre.y;
        }
    }
    else
    {
        float u, v;
        MapUV(m, mainPos, &u, &v);
        first->f_UScroll = u, first->f_VScroll = v;
        if (second)
        {
            second->w_TextureId = mainIcon;
            second->ul_Flags &= ~MAT_Cul_LayerDisabled;
            second->f_UScroll = m->st_IconCentre.x - 0.5f;
            second->f_VScroll = m->st_IconCentre.y - 0.5f;
        }
        // Entry 1 takes the third layer, entry 2 the fourth, and so on; an entry that is not shown
        // still uses up its layer. The first null object ends the walk.
        for (int32_t i = 1; i < m->l_Count && i < FX_Cl_MapTracked && m->apst_Tracked[i] && rest; ++i, rest = rest->pst_Next)
        {
            const bool shown = (m->ul_PanelFlags & FX_Cul_MapBlink) || !(m->aul_Entries[i] & 0x10);
            if (!shown || !m->apst_Tracked[i]->pst_Matrices)
            {
                rest->ul_Flags |= MAT_Cul_LayerDisabled;
                continue;
            }
            float ui, vi;
            MapUV(m, OBJ_pst_GetAbsoluteMatrix(m->apst_Tracked[i])->T, &ui, &vi);
            rest->w_TextureId = m->aw_Icons[m->aul_Entries[i] & 15];
            rest->ul_Flags &= ~MAT_Cul_LayerDisabled;
            // Places the icon by its distance from the main object: x = 25 and 50 on a size of 100
            // at zoom 1 give 0.25 - 0 = 0.25. The -0.5 in MapUV cancels out.
            rest->f_UScroll = u - ui + m->st_IconCentre.x;
            rest->f_VScroll = v - vi + m->st_IconCentre.y;
        }
    }
    // Layers without an entry are switched off, or they would keep an earlier frame's icon. In
    // screen mode that is every layer after the second.
    for (; rest; rest = rest->pst_Next) rest->ul_Flags |= MAT_Cul_LayerDisabled;

    // 10. Draw.
    const uint32_t savedMask = d->ul_CurrentDrawMask;
    d->ul_CurrentDrawMask = (d->ul_CurrentDrawMask & ~0x120u) | 0x800u;
    if (OBJ_tdst_GameObject* w = FX_gst_Work.pst_WorkObject)
    {
        auto* wv = static_cast<OBJ_tdst_Visual*>(w->pst_Base->p_VisualOrAnim);
        GFX_tdst_Object* savedMaterial = wv->pst_Material;
        wv->pst_Material = e->pst_Material;
        GEO_Render(w);
        wv->pst_Material = savedMaterial;
    }
    d->ul_CurrentDrawMask = savedMask;
    return 1;
}

// Entry i is the payload offset of parameter 16000 + i. The lengths of this and the next two
// tables must cover the counts 4, 6 and 7 in row 16 of kFacts, which bound the index.
constexpr uint16_t kMapFloats[4] = {84, 88, 92, 96};
// 16100 to 16102 go to FX_MapPanel_SetInt; 16103 is the zone bits, 16104 the corner rotation and
// 16105 the flash zone.
constexpr uint16_t kMapInts[6] = {FX_Cuw_DescSetter, FX_Cuw_DescSetter, FX_Cuw_DescSetter, 104,
                                  uint16_t(103 | FX_Cuw_DescInt8), uint16_t(100 | FX_Cuw_DescInt8)};
constexpr uint16_t kMapVectors[7] = {0, 12, 24, 36, 48, 60, 72};

}  // namespace

// The tables hold bare offsets, so moving one of these fields must stop the build instead of
// redirecting a parameter.
static_assert(offsetof(FX_tdst_MapPanel, f_Zoom) == 84);
static_assert(offsetof(FX_tdst_MapPanel, uc_FlashZone) == 100);
static_assert(offsetof(FX_tdst_MapPanel, uc_CornerRotation) == 103);
static_assert(offsetof(FX_tdst_MapPanel, ul_ZoneBits) == 104);

void FX_MapPanel_SetInt(FX_tdst_MapPanel* m, int32_t param, int32_t value)
{
    uint32_t& f = m->ul_PanelFlags;
    switch (param)
    {
    case 16100:
        if (value == 1)
        {
            if (f & FX_Cul_MapHidden)
            {
                m->f_FadeTimer = m->f_FadeTime;
                f = (f & ~FX_Cul_MapHidden) | FX_Cul_MapShowing;
            }
            else if (f & FX_Cul_MapHiding)
            {
                // Keeps the size when the direction turns: with a fade of 0.2 and 0.05 left while
                // hiding, the scale is 0.25, and the new timer of 0.15 gives 1 - 0.75 = 0.25.
                m->f_FadeTimer = m->f_FadeTime - m->f_FadeTimer;
                f = (f & ~FX_Cul_MapHiding) | FX_Cul_MapShowing;
            }
        }
        else if (value == 0)
        {
            if (f & FX_Cul_MapShowing)
            {
                m->f_FadeTimer = m->f_FadeTime - m->f_FadeTimer;
                f = (f & ~FX_Cul_MapShowing) | FX_Cul_MapHiding;
            }
            else if (!(f & (FX_Cul_MapHiding | FX_Cul_MapHidden)))
            {
                m->f_FadeTimer = m->f_FadeTime;
                f |= FX_Cul_MapHiding;
            }
        }
        break;
    case 16101:
        if (value == 0) f |= FX_Cul_MapZoneMode;
        if (value == 1) f &= ~FX_Cul_MapZoneMode;
        // The mode picks the saved row for cleared zones, so the palette must be written again
        // even when the bits are the same.
        if (value == 0 || value == 1) m->ul_WrittenZoneBits = 0xFFFFFFFF;
        break;
    case 16102:
        if (value == 0)
        {
            f |= FX_Cul_MapScreenMode;
            FX_MapPanel_SetInt(m, 16100, 1);
        }
        else if (value == 1)
        {
            f = (f & ~(FX_Cul_MapScreenMode | FX_Cul_MapShowing | FX_Cul_MapHiding)) | FX_Cul_MapHidden;
        }
        break;
    default:
        break;
    }
}

void FX_SetMapEntries(FX_tdst_Effect* first, int32_t id, OBJ_tdst_GameObject* object, int32_t mode, uint32_t entry)
{
    FX_tdst_Effect* e = nullptr;
    for (FX_tdst_Effect* n = first; n; n = n->pst_Next)
        if (n->uw_Id == uint16_t(id)) e = n;
    if (!e || e->uc_Type != 16) return;
    auto* m = static_cast<FX_tdst_MapPanel*>(e->p_Data);
    if (mode == 0)
    {
        if (m->l_Count < 1) m->l_Count = 1;
        m->apst_Tracked[0] = object;
        m->aul_Entries[0] = entry;
    }
    else if (mode == 1)
    {
        if (m->l_Count >= FX_Cl_MapTracked) return;
        m->apst_Tracked[m->l_Count] = object;
        m->aul_Entries[m->l_Count] = entry;
        ++m->l_Count;
    }
    else if (mode == -1)
    {
        for (int32_t i = 0; i < m->l_Count; ++i)
        {
            if (m->apst_Tracked[i] != object) continue;
            const int32_t last = m->l_Count - 1;
            // The last entry fills the gap, so removing entry 0 makes the last object the main
            // one.
            m->apst_Tracked[i] = m->apst_Tracked[last];
            m->aul_Entries[i] = m->aul_Entries[last];
            m->apst_Tracked[last] = nullptr;
            m->aul_Entries[last] = 0;
            m->l_Count = last;
            return;
        }
    }
}

const FX_tdst_TypeOps FX_gst_MapPanelOps = {&CreateMap, &FreeMap,  &RenderMap, nullptr,     nullptr,
                                            &SetInt,    nullptr,   nullptr,    &Invalidate, kMapFloats,
                                            kMapInts,   kMapVectors, nullptr};
