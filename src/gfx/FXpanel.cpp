// Screen panels, screen texts and object displays.

#include "gfx/FXpanel.h"

#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/CAMcamera.h"
#include "gfx/FXdraw.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/MATmaterial.h"
#include "gfx/STRtext.h"
#include "gfx/TEXfile.h"
#include "pc/TIMframe.h"

namespace
{

// Draws three kinds of effect that scripts place on the screen. Each kind has a create function
// that fills a payload, a render function that reads it back from the effect's p_Data, and an
// operations table at the end that joins the two with the payload offsets open to parameters.
// Panels and texts are built in one shared work geometry, first in pixels of the screen rectangle
// and then moved to world space by FX_ScreenToWorld, so building and drawing must stay within a
// single render call. Object displays draw the object itself at a borrowed position. Material,
// draw mask and object state are changed just around the draw, with the old values kept in locals.
constexpr uint32_t kGrey = 0x808080;

// Answers null unless the object carries the visual identity flag and has a base, so callers need
// only test the result.
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

GFX_tdst_Object* OwnerMaterial(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = VisualOf(o);
    return v ? v->pst_Material : nullptr;
}

GEO_tdst_Geometry* Work()
{
    return FX_gst_Work.pst_WorkGeometry;
}

// Fills element 0 only. Each triangle uses the same three indices for points and UVs, which works
// because the builders write point i and UV i as a pair.
void SetTriangles(int32_t material, const uint16_t (*tris)[3], uint32_t n)
{
    FX_WorkGeometry_SetElementTriangles(0, n);
    GEO_tdst_Element& e = Work()->dst_Element[0];
    e.l_MaterialId = material;
    for (uint32_t i = 0; i < n; ++i)
        e.dst_Triangle[i] = {{tris[i][0], tris[i][1], tris[i][2]}, {tris[i][0], tris[i][1], tris[i][2]}, 0};
}

// Screen panel.

void* CreatePanel(OBJ_tdst_GameObject* owner)
{
    // f_Level and the four placement fields are not set here, so their starting values are
    // whatever OBJ_p_Alloc hands back.
    auto* p = static_cast<FX_tdst_ScreenPanel*>(OBJ_p_Alloc(sizeof(FX_tdst_ScreenPanel)));
    p->f_Opacity = 1.0f;
    p->l_Material1 = p->l_Material2 = -1;
    p->pst_Owner = owner;
    return p;
}

/// Builds the panel's vertices (pixels) and triangles; answers the vertex count.
int32_t BuildPanel(const FX_tdst_ScreenPanel* p, FX_PanelStyle style, const FX_tdst_ScreenRect& r, uint32_t alpha)
{
    // Fractions are scaled by the rectangle and then shifted by its origin: f_X 0.5 in a rectangle
    // 640 wide starting at 10 gives pixel 330. Sizes are scaled without the shift.
    const float X = p->f_X * r.f_Width + r.f_X, Y = p->f_Y * r.f_Height + r.f_Y;
    const float W = p->f_Width * r.f_Width, H = p->f_Height * r.f_Height, Z = 1.0f;
    const uint32_t colour = (alpha << 24) | kGrey;
    auto reserve = [&](int32_t v, int32_t t) {
        FX_WorkGeometry_ReserveSingle(uint32_t(v), uint32_t(v), uint32_t(t), true);
        // The colour of vertex i lives at index 1 + i, so slot 0 is left alone. Code that
        // recolours a single vertex must add the same 1.
        for (int32_t i = 0; i < v; ++i) FX_gst_Work.pul_Colors[1 + i] = colour;
    };
    auto put = [&](int i, float x, float y, float u, float v) {
        Work()->dst_Point[i] = {x, y, Z};
        Work()->dst_UV[i] = {u, v};
    };
    switch (style)
    {
    case FX_PanelStyle::Plain:
    case FX_PanelStyle::HorizontalLevel:
    {
        const bool level = style == FX_PanelStyle::HorizontalLevel;
        // The level cuts both the width and the u range, so the texture is cropped rather than
        // squeezed: level 0.25 draws the left quarter of the panel with u from 0 to 0.25. Plain
        // uses 1 and shows the whole texture.
        const float right = level ? p->f_Level : 1.0f;
        reserve(4, 2);
        put(0, X, Y, 0, 1), put(1, X, Y + H, 0, 0), put(2, X + W * right, Y, right, 1), put(3, X + W * right, Y + H, right, 0);
        constexpr uint16_t t[2][3] = {{0, 1, 2}, {1, 2, 3}};
        SetTriangles(level ? p->l_Material2 : p->l_Material1, t, 2);
        return 4;
    }
    case FX_PanelStyle::VerticalLevel:
    {
        // The texture lies on its side here: u runs from 0 at the bottom to 1 at the top, and v
        // runs across the width. Vertices 0 to 3 are the full panel, 4 and 5 the top of the level,
        // 6 and 7 a line one tenth of the height lower. With level 0.6 these two lines sit at 0.4
        // and 0.5 of the height from the top, with u 0.6 and 0.5.
        const float l = p->f_Level;
        reserve(8, 6);
        put(0, X, Y + H, 0, 1), put(1, X + W, Y + H, 0, 0), put(2, X, Y, 1, 1), put(3, X + W, Y, 1, 0);
        put(4, X, Y + H * (1 - l), l, 1), put(5, X + W, Y + H * (1 - l), l, 0);
        put(6, X, Y + H * (1 - l + 0.1f), l - 0.1f, 1), put(7, X + W, Y + H * (1 - l + 0.1f), l - 0.1f, 0);
        // kGrey has a zero top byte, so alpha runs from the panel's value at vertices 6 and 7 to 0
        // at 4 and 5.
        FX_gst_Work.pul_Colors[1 + 4] = FX_gst_Work.pul_Colors[1 + 5] = kGrey;  // the soft edge's upper side
        // Background (first material), then the level (second material) in a second element.
        FX_WorkGeometry_Reserve(8, 8, 2, 2, true);
        constexpr uint16_t back[2][3] = {{0, 1, 2}, {1, 2, 3}};
        SetTriangles(p->l_Material1, back, 2);
        FX_WorkGeometry_SetElementTriangles(1, 4);
        // The first two triangles fill from the bottom edge up to vertices 6 and 7; the last two
        // are the fading band above them. The bottom vertices 0 and 1 are shared with the
        // background.
        constexpr uint16_t level[4][3] = {{0, 1, 6}, {1, 6, 7}, {6, 7, 4}, {7, 4, 5}};
        GEO_tdst_Element& e = Work()->dst_Element[1];
        e.l_MaterialId = p->l_Material2;
        for (int i = 0; i < 4; ++i)
            e.dst_Triangle[i] = {{level[i][0], level[i][1], level[i][2]}, {level[i][0], level[i][1], level[i][2]}, 0};
        return 8;
    }
    case FX_PanelStyle::ShapedBar:
    {
        // Six rows of two vertices. The v values follow 0.8 - 0.6 * height, for example 0.3 gives
        // 0.62, so the texture's inner part from 0.2 to 0.8 is spread evenly. A changed height
        // needs its v changed to match.
        const float heights[6] = {0, 0.05f, 0.3f, 0.7f, 0.95f, 1.0f};
        const float vs[6] = {0.8f, 0.77f, 0.62f, 0.38f, 0.23f, 0.2f};
        reserve(12, 10);
        for (int r6 = 0; r6 < 6; ++r6)
        {
            put(2 * r6, X, Y + H * heights[r6], 0.2f, vs[r6]);
            put(2 * r6 + 1, X + W, Y + H * heights[r6], 0.8f, vs[r6]);
        }
        uint16_t t[10][3];
        for (uint16_t k = 0; k < 5; ++k)
        {
            // Vertex a is the left end of row k and a + 1 the right end; a + 2 and a + 3 are the
            // same ends one row down. Five gaps of two triangles make the ten.
            const uint16_t a = uint16_t(2 * k);
            t[2 * k][0] = uint16_t(a + 1), t[2 * k][1] = a, t[2 * k][2] = uint16_t(a + 3);
            t[2 * k + 1][0] = a, t[2 * k + 1][1] = uint16_t(a + 3), t[2 * k + 1][2] = uint16_t(a + 2);
        }
        SetTriangles(p->l_Material1, t, 10);
        return 12;
    }
    case FX_PanelStyle::FrameCentred:
    case FX_PanelStyle::FrameAt:
    {
        const bool centred = style == FX_PanelStyle::FrameCentred;
        // FrameCentred ignores f_X and f_Y; FrameAt takes them as the centre of the frame, not as
        // its corner as the other styles do.
        const float cx = centred ? r.f_X + r.f_Width * 0.5f : X, cy = centred ? r.f_Y + r.f_Height * 0.5f : Y;
        // The border is sized from the screen rectangle and not from the panel, so it keeps its
        // thickness when the panel's size changes. In a 640 by 480 rectangle the centred frame's
        // border is 32 by 32 pixels.
        const float cw = (centred ? 0.05f : 0.015f) * r.f_Width, ch = (centred ? 0.0666667f : 0.03f) * r.f_Height;
        const float xs[4] = {cx - W / 2, cx - W / 2 + cw, cx + W / 2 - cw, cx + W / 2};
        const float ys[4] = {cy - H / 2, cy - H / 2 + ch, cy + H / 2 - ch, cy + H / 2};
        // Border thickness as a share of the panel, so that UVs stay in proportion to positions: a
        // 32 pixel border on a 320 pixel panel gives 0.1. A panel with no width or height gets 0
        // instead of a division by zero.
        const float cu = W > 0 ? cw / W : 0, cv = H > 0 ? ch / H : 0;
        const float us[4] = {0, cu, 1 - cu, 1}, vs[4] = {0, cv, 1 - cv, 1};
        reserve(16, 18);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) put(4 * j + i, xs[i], ys[j], us[i], vs[j]);
        uint16_t t[18][3];
        int n = 0;
        for (uint16_t j = 0; j < 3; ++j)
            for (uint16_t i = 0; i < 3; ++i)
            {
                // a is the cell's upper left vertex in the 4 by 4 grid and a + 4 the one below it.
                // The last cell has a = 10 and reaches vertex 15.
                const uint16_t a = uint16_t(4 * j + i);
                t[n][0] = a, t[n][1] = uint16_t(a + 4), t[n][2] = uint16_t(a + 1), ++n;
                t[n][0] = uint16_t(a + 1), t[n][1] = uint16_t(a + 4), t[n][2] = uint16_t(a + 5), ++n;
            }
        SetTriangles(p->l_Material1, t, 18);
        return 16;
    }
    default:
        // A count of 0 makes RenderPanel leave before it touches the work geometry's points.
        return 0;
    }
}

// Appends to saved without resetting it, so two calls for one panel share its four slots; layers
// beyond the fourth keep their alpha. Negative indices are style codes or unset, and index 0 is
// passed over as well.
void FadeLayers(GFX_tdst_Object* material, int32_t index, float opacity, FX_tdst_PanelLayers* saved)
{
    if (!material || index <= 0) return;
    GFX_tdst_Object* m = material;
    if (GFX_ul_Type(material) == GFX_C_Type_MultiMaterial)
    {
        auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(material);
        if (multi->l_NumberOfSubMaterials <= 0) return;
        // The index wraps round the number of sub-materials: index 5 of 3 picks sub-material 2.
        m = multi->dpst_SubMaterial[index % multi->l_NumberOfSubMaterials];
    }
    if (!m || GFX_ul_Type(m) != GFX_C_Type_Material) return;
    for (MAT_tdst_Layer* l = reinterpret_cast<MAT_tdst_LayeredMaterial*>(m)->pst_FirstLayer; l && saved->l_Count < 4;
         l = l->pst_Next)
    {
        if ((l->ul_Flags & 0xE000) != 0x4000 || !(l->ul_Flags & 0x400)) continue;
        saved->apst_Layer[saved->l_Count] = l;
        saved->auw_Alpha[saved->l_Count++] = l->uw_Alpha;
        // Only the top five bits of the alpha word are scaled, and the low eleven are kept. A
        // value of 31 at opacity 0.5 becomes 15, as the fraction is dropped. Negative opacity
        // counts as 0.
        const uint32_t five = uint32_t(float(l->uw_Alpha >> 11) * (opacity < 0 ? 0 : opacity));
        l->uw_Alpha = uint16_t((l->uw_Alpha & 0x07FF) | ((five & 31) << 11));
    }
}

int32_t RenderPanel(FX_tdst_Effect* e)
{
    auto* p = static_cast<FX_tdst_ScreenPanel*>(e->p_Data);
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    const FX_PanelStyle style = FX_e_PanelStyle(p->l_Material1, p->l_Material2);
    if (!d || style == FX_PanelStyle::None) return 1;
    const FX_tdst_ScreenRect r = FX_ScreenRect(d);
    const int32_t n = BuildPanel(p, style, r, FX_ul_OpacityByte(p->f_Opacity));
    if (n <= 0 || !Work()) return 1;
    // BuildPanel leaves pixels with depth 1, so the points must be converted before the draw.
    FX_ScreenToWorld(d, Work()->dst_Point, n);
    FX_tdst_PanelLayers saved;
    // The layers belong to the owner's material, which other objects may use too, so they are
    // faded only for this draw. Opacity thus acts twice: through the vertex alpha and through the
    // layers.
    FX_ScreenPanel_FadeLayers(p, &saved);
    FX_DrawWorkScreen(d, OwnerMaterial(p->pst_Owner));
    FX_ScreenPanel_RestoreLayers(&saved);
    return 1;
}

// Byte offsets into FX_tdst_ScreenPanel: f_X to f_Opacity, then the two material integers. Moving
// a field in the structure means changing these as well.
constexpr uint16_t kPanelFloats[6] = {0, 4, 8, 12, 16, 20};
constexpr uint16_t kPanelInts[2] = {24, 28};

// Screen text.

void* CreateText(OBJ_tdst_GameObject* owner)
{
    // Refuses an owner whose visual does not hold a text object, since the glyphs are copied from
    // it.
    OBJ_tdst_Visual* v = VisualOf(owner);
    if (!v || !v->pst_GO || GFX_ul_Type(v->pst_GO) != GFX_C_Type_Text) return nullptr;
    // l_Count and both array pointers are not set here, yet RenderText and FreeArrays read them,
    // so the allocation has to come back zeroed.
    auto* t = static_cast<FX_tdst_ScreenText*>(OBJ_p_Alloc(sizeof(FX_tdst_ScreenText)));
    t->ul_TopColour = 0xFFFFFFFF;
    t->ul_BottomColour = 0xFFFFFF00;
    t->f_TimeLeft = 5.0f;
    t->pst_Owner = owner;
    return t;
}

// Clears the pointers and the count together, so a second call has nothing old to free and
// RenderText sees an empty text.
void FreeArrays(FX_tdst_ScreenText* t)
{
    OBJ_Free(t->dst_Corners);
    OBJ_Free(t->dst_UVs);
    t->dst_Corners = nullptr;
    t->dst_UVs = nullptr;
    t->l_Count = 0;
}

// Releases the arrays only; the payload itself is not freed here.
void FreeText(FX_tdst_Effect* e)
{
    if (e->p_Data) FreeArrays(static_cast<FX_tdst_ScreenText*>(e->p_Data));
}

void SetTextInt(void* payload, int32_t, int32_t value, uint16_t)
{
    FX_ScreenText_SetString(static_cast<FX_tdst_ScreenText*>(payload), value);
}

int32_t RenderText(FX_tdst_Effect* e)
{
    auto* t = static_cast<FX_tdst_ScreenText*>(e->p_Data);
    // The timer stands still while there are no glyphs, so the five seconds start running with the
    // first string set. Setting another string does not restart them.
    if (t->l_Count <= 0) return 1;
    t->f_TimeLeft -= TIM_gf_FrameTime;
    // Fades in over the first 0.2 seconds: with 4.9 left the factor is 0.5, and from 4.8 down it
    // is 1. There is no fade at the end.
    const float fade = t->f_TimeLeft > 4.8f ? (5.0f - t->f_TimeLeft) * 5.0f : 1.0f;
    // The only path that answers 0; all others answer 1, even when nothing can be drawn.
    if (t->f_TimeLeft < 0.0f) return 0;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return 1;
    const uint32_t top = MATH_BlendColor(0, t->ul_TopColour, fade);
    const uint32_t bottom = MATH_BlendColor(0, t->ul_BottomColour, fade);
    const uint32_t n = uint32_t(t->l_Count);
    FX_WorkGeometry_ReserveSingle(4 * n, 4 * n, 2 * n, true);
    GEO_tdst_Geometry* g = Work();
    if (!g) return 1;
    std::memcpy(g->dst_UV, t->dst_UVs, 4 * n * sizeof(GEO_tdst_UV));
    const FX_tdst_ScreenRect r = FX_ScreenRect(d);
    // Corners are stored as screen fractions and scaled on every draw, so the text follows a
    // change of the screen rectangle. The depth is passed on unscaled.
    for (uint32_t i = 0; i < 4 * n; ++i)
        g->dst_Point[i] = {t->dst_Corners[i].x * r.f_Width + r.f_X, t->dst_Corners[i].y * r.f_Height + r.f_Y,
                           t->dst_Corners[i].z};
    FX_ScreenToWorld(d, g->dst_Point, int32_t(4 * n));
    GEO_tdst_Element& el = g->dst_Element[0];
    el.l_MaterialId = 0;
    uint32_t* c = FX_gst_Work.pul_Colors + 1;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint16_t a = uint16_t(4 * i);
        el.dst_Triangle[2 * i] = {{a, uint16_t(a + 1), uint16_t(a + 2)}, {a, uint16_t(a + 1), uint16_t(a + 2)}, 0};
        el.dst_Triangle[2 * i + 1] = {{uint16_t(a + 2), uint16_t(a + 3), a}, {uint16_t(a + 2), uint16_t(a + 3), a}, 0};
        // Corners run upper left, lower left, lower right, upper right, so 0 and 3 take the top
        // colour and 1 and 2 the bottom one.
        c[a] = top, c[a + 1] = bottom, c[a + 2] = bottom, c[a + 3] = top;
    }
    // The display is shared, so its mask is kept and put back after the draw. The early returns
    // all come before this line.
    const uint32_t savedMask = d->ul_CurrentDrawMask;
    d->ul_CurrentDrawMask = (d->ul_CurrentDrawMask & ~0x120u) | 0x800u;
    OBJ_tdst_GameObject* w = FX_gst_Work.pst_WorkObject;
    if (OBJ_tdst_Visual* wv = VisualOf(w))
    {
        GFX_tdst_Object* savedMaterial = wv->pst_Material;
        // The work object is shared by other effects, so it borrows this effect's material for one
        // GEO_Render call only.
        wv->pst_Material = e->pst_Material;
        GEO_Render(w);
        wv->pst_Material = savedMaterial;
    }
    d->ul_CurrentDrawMask = savedMask;
    return 1;
}

// The first integer goes through SetTextInt, because a new string has to rebuild the arrays; the
// other two are written straight to the colour fields at offsets 4 and 8.
constexpr uint16_t kTextInts[3] = {FX_Cuw_DescSetter, 4, 8};

// Object display.

void* CreateDisplay(OBJ_tdst_GameObject* owner)
{
    if (!VisualOf(owner)) return nullptr;
    auto* p = static_cast<FX_tdst_ObjectDisplay*>(OBJ_p_Alloc(sizeof(FX_tdst_ObjectDisplay)));
    p->pst_Object = owner;
    p->st_Position = {1, 1, 1};
    return p;
}

int32_t RenderDisplay(FX_tdst_Effect* e)
{
    auto* p = static_cast<FX_tdst_ObjectDisplay*>(e->p_Data);
    OBJ_tdst_GameObject* o = p->pst_Object;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!o || !o->pst_Matrices || !d) return 1;
    // Flags, translation and matrix type are all changed below and restored at the end. A new
    // early return after this point would leave the object displaced.
    const uint32_t savedFlags = o->ul_ControlFlags;
    // Lets an object that is hidden or not linked in the world still be drawn by this effect.
    o->ul_ControlFlags = (o->ul_ControlFlags | OBJ_C_ControlFlag_Linked) & ~OBJ_C_ControlFlag_Hidden;
    MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(o);
    const MATH_tdst_Vector savedPosition = m->T;
    const uint32_t savedType = m->lType;
    // The owner-relative flag wins if both flags are set. With neither, the position is taken as
    // world coordinates.
    if (e->uw_Flags & FX_Cuw_RelativeToOwner)
    {
        MATH_AddVector(&m->T, &m->T, &p->st_Position);
    }
    else if (e->uw_Flags & FX_Cuw_ScreenPosition)
    {
        const FX_tdst_ScreenRect r = FX_ScreenRect(d);
        // x and y are fractions of the screen rectangle, while z goes to the camera conversion
        // unscaled as the depth.
        const MATH_tdst_Vector s{p->st_Position.x * r.f_Width + r.f_X, p->st_Position.y * r.f_Height + r.f_Y,
                                 p->st_Position.z};
        CAM_ScreenToWorld(&d->st_Camera, &m->T, &s);
    }
    else
    {
        m->T = p->st_Position;
    }
    // The object's own matrix type may not say that it has a translation, so the bit is set to
    // match the T just written.
    m->lType |= MATH_Cul_TypeTranslation;
    // A text object is laid out on the screen, not sorted by depth: it is
    // drawn now (the depth lists draw geometry only).
    const OBJ_tdst_Visual* v = VisualOf(o);
    if (v && v->pst_GO && GFX_ul_Type(v->pst_GO) == GFX_C_Type_Text && v->pst_GO->pst_Type->pfn_Render)
        v->pst_GO->pst_Type->pfn_Render(o);
    else
        GDI_DepthList_AddElement(d, o);
    m->T = savedPosition;
    m->lType = savedType;
    o->ul_ControlFlags = savedFlags;
    return 1;
}

// Offsets into FX_tdst_ObjectDisplay, counted after an eight-byte object pointer: f_Param17000 at
// 8 and st_Position at 12.
constexpr uint16_t kDisplayFloats[1] = {8};
constexpr uint16_t kDisplayVectors[1] = {12};

}  // namespace

void FX_ScreenPanel_FadeLayers(const FX_tdst_ScreenPanel* p, FX_tdst_PanelLayers* saved)
{
    // Reset before the opacity test, so that restoring after an early return walks an empty list.
    saved->l_Count = 0;
    if (p->f_Opacity >= 1.0f) return;
    GFX_tdst_Object* material = OwnerMaterial(p->pst_Owner);
    FadeLayers(material, p->l_Material1, p->f_Opacity, saved);
    // Equal indices are faded once only; a second pass would square the effect, turning opacity
    // 0.5 into about 0.25.
    if (p->l_Material2 != p->l_Material1) FadeLayers(material, p->l_Material2, p->f_Opacity, saved);
}

void FX_ScreenPanel_RestoreLayers(const FX_tdst_PanelLayers* saved)
{
    for (int32_t i = 0; i < saved->l_Count; ++i) saved->apst_Layer[i]->uw_Alpha = saved->auw_Alpha[i];
}

// The second integer is a style code when negative and a material otherwise: (3, -1) is Plain, (3,
// -2) ShapedBar, (3, 7) VerticalLevel. A first integer of -1 is tested before that, so (-1, 7) is
// HorizontalLevel.
FX_PanelStyle FX_e_PanelStyle(int32_t m1, int32_t m2)
{
    if (m1 == -1) return m2 == -1 ? FX_PanelStyle::None : FX_PanelStyle::HorizontalLevel;
    switch (m2)
    {
    case -2:
        return FX_PanelStyle::ShapedBar;
    case -3:
    case -4:
        return FX_PanelStyle::FrameCentred;
    case -5:
        return FX_PanelStyle::FrameAt;
    case -1:
        return FX_PanelStyle::Plain;
    default:
        return FX_PanelStyle::VerticalLevel;
    }
}

void FX_ScreenText_SetString(FX_tdst_ScreenText* t, int32_t n)
{
    STR_tdst_Text* text = STR_GetObjectText(t->pst_Owner);
    if (!text) return;
    // Comes after the lookup of the text object, so a failed lookup keeps the old glyphs, while a
    // negative, unknown, empty or out-of-range string leaves the screen text empty.
    FreeArrays(t);
    if (n < 0) return;
    STR_tdst_String* s = STR_GetString(text, uint32_t(n));
    // The sum is made in 32 bits, so two large 16-bit values cannot wrap round and pass the test.
    if (!s || s->uw_Count == 0 || uint32_t(s->uw_First) + s->uw_Count > text->ul_CharCapacity) return;
    const uint32_t count = s->uw_Count;
    // Four corners of three floats make 48 bytes a glyph; four UV pairs make the 32 below.
    t->dst_Corners = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(48 * count));
    t->dst_UVs = static_cast<GEO_tdst_UV*>(OBJ_p_Alloc(32 * count));
    t->l_Count = int32_t(count);
    // The text's own layout size turns its pixel units into fractions; an unset size of 0 becomes
    // 1 to keep the divisions defined.
    const float Wu = text->uw_ScreenWidth ? float(text->uw_ScreenWidth) : 1.0f;
    const float Hu = text->uw_ScreenHeight ? float(text->uw_ScreenHeight) : 1.0f;
    float x = s->af_Position[0], y = s->af_Position[1];
    const uint16_t align = s->uw_Flags & (STR_Cuw_AlignHMask | STR_Cuw_AlignVMask);
    if (align)
    {
        MATH_tdst_Vector mn, mx;
        STR_GetExtent(text, uint32_t(n), 0, int32_t(count), &mn, &mx);
        mn.x /= Wu, mx.x /= Wu, mn.y /= Hu, mx.y /= Hu;
        // Bit 1 puts the middle of the extent on the anchor: an extent from 0.1 to 0.3 moves the
        // text left by 0.2. Bit 2 moves it by the full width instead, and bits 4 and 8 do the same
        // vertically.
        if (align & 1) x -= (mx.x + mn.x) / 2;
        if (align & 2) x -= mx.x - mn.x;
        if (align & 4) y -= (mx.y + mn.y) / 2;
        if (align & 8) y -= mx.y - mn.y;
    }
    // Font numbers lie between 0 and 255, so -1 forces a lookup for the first glyph. After that
    // the table is fetched only when the font changes.
    int32_t font = -1;
    TEX_tdst_FontTable* table = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const STR_tdst_Char& c = text->dst_Chars[s->uw_First + i];
        const int32_t f = int32_t((c.ul_Code >> 8) & 0xFF);
        if (f != font)
        {
            font = f;
            table = STR_GetFontTable(text, f);
        }
        const float gx = c.w_X / Wu, gy = c.w_Y / Hu, gw = c.w_W / Wu, gh = c.w_H / Hu;
        MATH_tdst_Vector* q = t->dst_Corners + 4 * i;
        q[0] = {x + gx, y + gy, 0.06f};
        q[1] = {x + gx, y + gy + gh, 0.06f};
        q[2] = {x + gx + gw, y + gy + gh, 0.06f};
        q[3] = {x + gx + gw, y + gy, 0.06f};
        GEO_tdst_UV* uv = t->dst_UVs + 4 * i;
        const int32_t code = int32_t(c.ul_Code & 0xFF);
        // The glyph table starts at code 32: code 65 gives entry 33, and codes below 32 fall back
        // to entry 0.
        const int32_t entry = code - 32 > 0 ? code - 32 : 0;
        if (table)
        {
            const TEX_tdst_Glyph& gl = table->ast_Glyphs[entry];
            // The upper corners take V1 and the lower ones V0, in the corner order that RenderText
            // colours and triangulates.
            uv[0] = {gl.f_U0, gl.f_V1}, uv[1] = {gl.f_U0, gl.f_V0}, uv[2] = {gl.f_U1, gl.f_V0}, uv[3] = {gl.f_U1, gl.f_V1};
        }
    }
}

// These tables are filled by position, so the order must match the members of FX_tdst_TypeOps.
// Only the screen text has a free function, as it alone owns memory besides its payload.
const FX_tdst_TypeOps FX_gst_ScreenPanelOps = {&CreatePanel, nullptr,      &RenderPanel, nullptr, nullptr,
                                               nullptr,      nullptr,      nullptr,      nullptr, kPanelFloats,
                                               kPanelInts,   nullptr,      nullptr};
const FX_tdst_TypeOps FX_gst_ScreenTextOps = {&CreateText, &FreeText, &RenderText, nullptr, nullptr, &SetTextInt, nullptr,
                                              nullptr,     nullptr,   nullptr,     kTextInts, nullptr, nullptr};
const FX_tdst_TypeOps FX_gst_ObjectDisplayOps = {&CreateDisplay, nullptr,         &RenderDisplay, nullptr, nullptr,
                                                 nullptr,        nullptr,         nullptr,        nullptr, kDisplayFloats,
                                                 nullptr,        kDisplayVectors, nullptr};
