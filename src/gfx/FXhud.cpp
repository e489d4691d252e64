// Head-up display animator sets: the show cycle, object animators drawn in
// screen space and the gauge meshes built in the work geometry.

#include "gfx/FXhud.h"

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "gfx/CAMcamera.h"
#include "gfx/FXdraw.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/MATmaterial.h"
#include "pc/TIMframe.h"

namespace
{

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kOnScreen = OBJ_C_ControlFlag_Linked;  // status flag 2 while drawn by a set

GDI_tdst_DisplayData* D()
{
    return GDI_gpst_CurrentDisplay;
}

// Keeps only the low 24 bits of rgb; a must be 0 to 255. Grey with 127 gives 0x7F808080.
uint32_t WithAlpha(uint32_t rgb, uint32_t a)
{
    return (a << 24) | (rgb & 0xFFFFFF);
}

GEO_tdst_Geometry* Work()
{
    return FX_gst_Work.pst_WorkGeometry;
}

// Skips entry 0, as FX_Work does, so index i is the colour of vertex i. Null means there are no
// colours, and callers then leave the tinting out.
uint32_t* Colours()
{
    return FX_gst_Work.pul_Colors ? FX_gst_Work.pul_Colors + 1 : nullptr;
}

// The same three numbers index points and UVs, so a mesh built this way needs one UV per vertex or
// must remap its UV indices afterwards, as the counter does.
void Tri(GEO_tdst_Triangle* t, uint16_t a, uint16_t b, uint16_t c)
{
    *t = {{a, b, c}, {a, b, c}, 0};
}

/// Sets element e's triangles (growing its array) from a list of index triples.
void SetElement(uint32_t e, int32_t material, const uint16_t (*tris)[3], uint32_t n)
{
    FX_WorkGeometry_SetElementTriangles(e, n);
    GEO_tdst_Geometry* g = Work();
    // An element past the current count is ignored, so the reservation or SetElementCount must
    // have made room before the call.
    if (!g || e >= uint32_t(g->l_NbElements)) return;
    g->dst_Element[e].l_MaterialId = material;
    for (uint32_t i = 0; i < n; ++i) Tri(&g->dst_Element[e].dst_Triangle[i], tris[i][0], tris[i][1], tris[i][2]);
}

void SetElementCount(int32_t n)
{
    if (GEO_tdst_Geometry* g = Work()) g->l_NbElements = n;
}

void FillColours(int32_t n, uint32_t colour)
{
    uint32_t* c = Colours();
    for (int32_t i = 0; c && i < n; ++i) c[i] = colour;
}

GFX_tdst_Object* OwnerMaterial(const FX_tdst_AnimatorSet* set)
{
    OBJ_tdst_GameObject* o = set->pst_Owner;
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    return v ? v->pst_Material : nullptr;
}

void DrawNow(const FX_tdst_AnimatorSet* set)
{
    FX_DrawWorkScreen(D(), OwnerMaterial(set));
}

/// Depth scale of object animators by flags 0x1000 and 0x2000.
float DepthScale(uint32_t flags)
{
    // Both flags together give 4, not the product 2.83.
    const bool a = flags & 0x1000, b = flags & 0x2000;
    return a && b ? 4.0f : (b ? 2.0f : (a ? 1.4142135f : 1.0f));
}

// Calls fn for the layers of the materials that geo uses. Its argument last is true for the final
// layer of each material, or for each layer when everyLayer is set; other graphic types are left
// alone.
void ForEachLayer(GFX_tdst_Object* material, GEO_tdst_Geometry* geo, bool everyLayer,
                  void (*fn)(MAT_tdst_Layer*, bool last, void* ctx), void* ctx)
{
    auto walk = [&](GFX_tdst_Object* m) {
        if (!m || GFX_ul_Type(m) != GFX_C_Type_Material) return;
        for (MAT_tdst_Layer* l = reinterpret_cast<MAT_tdst_LayeredMaterial*>(m)->pst_FirstLayer; l; l = l->pst_Next)
            fn(l, everyLayer || !l->pst_Next, ctx);
    };
    if (!material) return;
    if (GFX_ul_Type(material) == GFX_C_Type_Material)
    {
        walk(material);
        return;
    }
    if (GFX_ul_Type(material) != GFX_C_Type_MultiMaterial) return;
    auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(material);
    bool seen[256] = {};
    for (int32_t e = 0; geo && e < geo->l_NbElements; ++e)
    {
        if (multi->l_NumberOfSubMaterials <= 0) return;
        // Material ids wrap round the number of sub-materials: id 7 with five of them picks 2. The
        // seen table keeps a sub-material shared by several elements from being visited twice.
        const int32_t i = geo->dst_Element[e].l_MaterialId % multi->l_NumberOfSubMaterials;
        if (i < 0 || seen[i]) continue;
        seen[i] = true;
        walk(multi->dpst_SubMaterial[i]);
    }
}

// Opacity goes into the top five bits of uw_Alpha: 0.5 x 31 truncates to 15, stored as 0x7800, and
// the low 11 bits stay as they were.
void SetLayerOpacity(MAT_tdst_Layer* l, float opacity)
{
    float o = opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity);
    const uint16_t five = uint16_t(uint32_t(o * 31.0f) & 31);
    l->uw_Alpha = uint16_t((l->uw_Alpha & 0x07FF) | (five << 11));
}

FX_tdst_Effect** ListOf(OBJ_tdst_GameObject* caller, int32_t id)
{
    WOR_tdst_World* w = caller && caller->pst_World ? caller->pst_World : WOR_gpst_CurrentWorld;
    return w ? &w->apst_EffectLists[FX_l_ListOfId(id)] : nullptr;
}

FX_tdst_AnimatorSet* SetOf(OBJ_tdst_GameObject* caller, int32_t id)
{
    FX_tdst_Effect** list = ListOf(caller, id);
    if (!list) return nullptr;
    FX_SelectEffect(*list, id);
    FX_tdst_Effect* e = FX_FindEffect(list, id);
    // The type is checked before the cast because other effect types have other payloads behind
    // p_Data.
    return e && e->uc_Type == 24 ? static_cast<FX_tdst_AnimatorSet*>(e->p_Data) : nullptr;
}

/// The animator of a slot; slots outside 0..63 are refused.
FX_CAnimator* Slot(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot)
{
    if (slot < 0 || slot >= FX_Cl_AnimatorSlots) return nullptr;
    FX_tdst_AnimatorSet* s = SetOf(caller, id);
    return s ? s->apo_Slots[slot] : nullptr;
}

// Type operations.

void* CreateSet(OBJ_tdst_GameObject* owner)
{
    auto* s = static_cast<FX_tdst_AnimatorSet*>(OBJ_p_Alloc(sizeof(FX_tdst_AnimatorSet)));
    // Only the owner is written here. The slots must already read as null, since rendering and
    // FreeSet act on each non-null pointer.
    s->pst_Owner = owner;
    return s;
}

void FreeSet(FX_tdst_Effect* e)
{
    // The set owns its animators, so they go with it; the payload block itself is not released
    // here.
    auto* s = static_cast<FX_tdst_AnimatorSet*>(e->p_Data);
    if (!s) return;
    for (FX_CAnimator*& a : s->apo_Slots)
    {
        delete a;
        a = nullptr;
    }
}

int32_t RenderSet(FX_tdst_Effect* e)
{
    FX_AnimatorSet_Render(static_cast<FX_tdst_AnimatorSet*>(e->p_Data));
    return 1;
}

constexpr uint16_t kSetFloats[2] = {12, 16};
constexpr uint16_t kSetVectors[1] = {0};

}  // namespace

const FX_tdst_TypeOps FX_gst_AnimatorSetOps = {&CreateSet, &FreeSet, &RenderSet, nullptr, nullptr,    nullptr, nullptr,
                                               nullptr,    nullptr,  kSetFloats, nullptr, kSetVectors, nullptr};

// Alpha is opacity x a x c, and each colour channel is half the alpha. Opacity 1 with a = c = 128
// gives 255 x 128 x 128 / 65536 = 63, so the colour is 0x3F1F1F1F. The value 255 is handled apart
// so that full strength keeps 255 rather than 254.
uint32_t FX_ul_AnimatorColour(const FX_tdst_AnimatorSet* set, uint8_t a, uint8_t c)
{
    const uint32_t p = FX_ul_OpacityByte(set->f_Opacity);
    uint32_t A;
    if (c == 255)
        A = a == 255 ? p : p * a / 256;
    else
        A = p * a * c / 65536;
    return (A << 24) | (A / 2) * 0x010101u;
}

// Goes over the slots twice: the first pass moves each show cycle on, the second draws. The test
// for zero opacity stands between them, so cycles keep running while the set is invisible.
void FX_AnimatorSet_Render(FX_tdst_AnimatorSet* set)
{
    if (!set) return;
    const uint64_t half = ixo::Clock::GetInstance()->GetTicksPerSecond() / 2;
    // The full range takes half a second: a frame of 0.02 s gives 10.2 + 0.5, truncated to 10.
    const uint32_t step = uint32_t(TIM_gf_FrameTime * 255.0f / 0.5f + 0.5f) & 0xFF;
    for (FX_CAnimator* a : set->apo_Slots)
    {
        if (!a) continue;
        if (a->st_ShowTimer.IsRunning())
        {
            // Alpha rises for the first half second and falls afterwards. When it would reach 0
            // the timer stops, and the next test sees that in the same frame.
            if (a->st_ShowTimer.GetElapsed() < half)
            {
                a->uc_Alpha = uint8_t(a->uc_Alpha + step > 255 ? 255 : a->uc_Alpha + step);
            }
            else if (int32_t(a->uc_Alpha) - int32_t(step) <= 0)
            {
                a->st_ShowTimer.Stop();
            }
            else
            {
                a->uc_Alpha = uint8_t(a->uc_Alpha - step);
            }
        }
        if (!a->st_ShowTimer.IsRunning())
        {
            a->uc_Alpha = 0;
            // Flag 0x1 is what allows drawing, so setting it without a running timer has no
            // effect: it is cleared here before the draw pass. The flags for the extra layer and
            // the glow go with it.
            a->ul_Flags &= ~(0x1u | 0x10000u | 0x20000u);
        }
    }
    if (FX_ul_OpacityByte(set->f_Opacity) == 0) return;
    for (FX_CAnimator* a : set->apo_Slots)
        if (a && (a->ul_Flags & 1)) a->Draw(set);
}

// Object animators.

void FX_CObjectAnimator::ApplyToLayer(void*) {}

void FX_CObjectScrollAnimator::ApplyToLayer(void* layer)
{
    auto* l = static_cast<MAT_tdst_Layer*>(layer);
    // A value of 0.25 between 0 and 2 gives 0.5. The result is written into the layer itself and
    // is not put back after the draw.
    l->f_UScroll = f_ScrollStart + (f_ScrollEnd - f_ScrollStart) * f_Value;
    l->ul_Flags &= ~MAT_Cul_LayerUScroll;
}

// Draws the object at the place the set chooses, by changing its real matrix and control flags
// while it is queued and restoring them straight after. The opacity written into its layers is not
// restored.
void FX_CObjectAnimator::Draw(FX_tdst_AnimatorSet* set)
{
    OBJ_tdst_GameObject* o = pst_Object;
    GDI_tdst_DisplayData* d = D();
    if (!d || !o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base || !o->pst_Matrices) return;
    auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    if (!v || !v->pst_GO || GFX_ul_Type(v->pst_GO) != GFX_C_Type_Geometry || !v->pst_Material) return;
    const uint32_t savedFlags = o->ul_ControlFlags;
    o->ul_ControlFlags |= kOnScreen;
    const MATH_tdst_Matrix saved = *OBJ_pst_GetAbsoluteMatrix(o);
    MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(o);

    // Without flag 0x100 this is a plain world offset; with it, x and y are fractions of the
    // screen rectangle and z is a depth.
    MATH_tdst_Vector offset = set->st_Offset;
    if (ul_Flags & 0x100)
    {
        const FX_tdst_ScreenRect r = FX_ScreenRect(d);
        MATH_tdst_Vector p{set->st_Offset.x * r.f_Width + r.f_X, set->st_Offset.y * r.f_Height + r.f_Y,
                           set->st_Offset.z * DepthScale(ul_Flags)};
        // On a rectangle 800 wide that starts at 0, offset 0.25 and shift 0.1 give 200 + 80
        // pixels. With flag 0x10 the shift is an angle instead and is applied to the matrix
        // further down.
        if (f_Shift != 0.0f && !(ul_Flags & 0x10)) p.x += f_Shift * r.f_Width;
        CAM_ScreenToWorld(&d->st_Camera, &offset, &p);
    }
    MATH_AddVector(&m->T, &m->T, &offset);
    m->lType |= MATH_Cul_TypeTranslation;
    if (f_Shift != 0.0f && (ul_Flags & 0x10)) MATH_RotateMatrixLocalZ(m, f_Shift);

    struct Ctx
    {
        FX_CObjectAnimator* self;
        float opacity;
    } ctx{this, set->f_Opacity};
    ForEachLayer(v->pst_Material, reinterpret_cast<GEO_tdst_Geometry*>(v->pst_GO), (ul_Flags & 0x100) != 0,
                 [](MAT_tdst_Layer* l, bool applied, void* p) {
                     auto* c = static_cast<Ctx*>(p);
                     float opacity = c->opacity;
                     if (applied)
                     {
                         c->self->ApplyToLayer(l);
                         // LayerFactor scales only the layers marked as applied: all of them with
                         // flag 0x100, otherwise the last one. The rest get the set's opacity
                         // alone.
                         opacity *= c->self->LayerFactor();
                     }
                     SetLayerOpacity(l, opacity);
                 },
                 &ctx);
    GDI_DepthList_AddElement(d, o);
    *m = saved;
    o->ul_ControlFlags = savedFlags;
}

// Gauges.

FX_CGaugeAnimator::FX_CGaugeAnimator(uint32_t flags, float x, float y, float w, float h, uint8_t m1, uint8_t m2)
    : FX_CAnimator(flags), f_X(x), f_Y(y), f_Width(w), f_Height(h), uc_MaterialByte1(m1), uc_MaterialByte2(m2)
{
}

void FX_CGaugeAnimator::SetPlacement(float x, float y, float w, float h, uint8_t m1, uint8_t m2)
{
    f_X = x, f_Y = y, f_Width = w, f_Height = h, uc_MaterialByte1 = m1, uc_MaterialByte2 = m2;
}

// Common path of the gauges: the subclass builds its mesh in pixels, the points become world
// points once, and the base draw and Layer7 to Layer9 reuse them with other materials and colours.
// A count of 0 from BuildMesh skips all of it.
void FX_CGaugeAnimator::Draw(FX_tdst_AnimatorSet* set)
{
    GDI_tdst_DisplayData* d = D();
    if (!d) return;
    const FX_tdst_ScreenRect r = FX_ScreenRect(d);
    // Placement and set offset are both fractions of the screen rectangle: (0.1 + 0.05) x 800 + 0
    // puts X at 120.
    const float X = (f_X + set->st_Offset.x) * r.f_Width + r.f_X, Y = (f_Y + set->st_Offset.y) * r.f_Height + r.f_Y;
    l_Vertices = BuildMesh(set, X, Y, f_Width * r.f_Width, f_Height * r.f_Height, 1.0f);
    if (l_Vertices <= 0 || !Work()) return;
    FX_ScreenToWorld(d, Work()->dst_Point, l_Vertices);
    // 0xFF means no material, here and in the layers.
    if (uc_MaterialByte1 != 0xFF) DrawNow(set);
    Layer7(set);
    Layer8(set);
    Layer9(set);
}

// Bar.

FX_CBarAnimator::FX_CBarAnimator(uint32_t flags, float x, float y, float w, float h, uint8_t m1, uint8_t m2)
    : FX_CGaugeAnimator(flags, x, y, w, h, m1, m2)
{
    // With these values the bar is longer than W by 3 x (1 - 0.4) = 1.8 W, and Limit() is -0.06375
    // / 3 + 0.4 = 0.37875.
    f_Count = 1.0f;
    af_Params[0] = 0.8125f;
    af_Params[1] = 0.09375f;
    af_Params[2] = 3.0f;
    af_Params[3] = 0.4f;
}

float FX_CBarAnimator::Limit() const
{
    // The value at which both fill formulas in BuildMesh agree: there 1 - af_Params[1] +
    // af_Params[2] x (value - af_Params[3]) - 0.03 equals af_Params[0]. Changing a formula without
    // this one makes the fill jump. af_Params[2] must not be 0.
    return (af_Params[1] + af_Params[0] + 0.03f - 1.0f) / af_Params[2] + af_Params[3];
}

namespace
{
// Points go in pairs, even at Y and odd at Y + H: 0/1 is the start, 8/9 the end of the first part,
// 10/11 the start of the last part and 2/3 the end; 4/5 and 6/7 mark the fill.
constexpr uint16_t kBarTris[6][3] = {{0, 1, 8}, {1, 8, 9}, {8, 9, 10}, {9, 10, 11}, {10, 11, 2}, {11, 2, 3}};
// The first two triangles are the narrow strip from 6/7 to 4/5 that fades out. The others fill the
// bar up to 6/7, with an extra stop at 8/9 once the fill has passed it.
constexpr uint16_t kFillBelow[4][3] = {{6, 7, 4}, {7, 4, 5}, {0, 1, 6}, {6, 1, 7}};
constexpr uint16_t kFillAbove[6][3] = {{6, 7, 4}, {7, 4, 5}, {8, 9, 6}, {9, 6, 7}, {0, 1, 8}, {1, 8, 9}};
constexpr uint16_t kGlowTris[2][3] = {{12, 13, 14}, {13, 15, 14}};

void BarFill(bool below, int32_t material)
{
    if (below)
        SetElement(0, material, kFillBelow, 4);
    else
        SetElement(0, material, kFillAbove, 6);
}
}  // namespace

int32_t FX_CBarAnimator::BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth)
{
    const float Lc = af_Params[0], Rc = af_Params[1], S = af_Params[2], O = af_Params[3];
    // E stretches the middle part only: its texture runs from Lc to 1 - Rc whatever its length, so
    // both end parts keep their shape.
    const float v = f_Value, E = W * S * (f_Count - O), c = Limit();
    const bool glow = (ul_Flags & 0x20000) != 0;
    const int32_t n = glow ? 16 : 12;
    FX_WorkGeometry_ReserveSingle(uint32_t(n), uint32_t(n), 6, true);
    GEO_tdst_Geometry* g = Work();
    if (!g) return 0;
    MATH_tdst_Vector* p = g->dst_Point;
    GEO_tdst_UV* uv = g->dst_UV;
    auto put = [&](int i, float x, float y, float u) {
        p[i] = {x, y, depth};
        uv[i] = {u, (i & 1) ? 0.0f : 1.0f};
    };
    put(0, X, Y, 0), put(1, X, Y + H, 0);
    put(2, X + W + E, Y, 1), put(3, X + W + E, Y + H, 1);
    put(8, X + W * Lc, Y, Lc), put(9, X + W * Lc, Y + H, Lc);
    put(10, X + E + W * (1 - Rc), Y, 1 - Rc), put(11, X + E + W * (1 - Rc), Y + H, 1 - Rc);
    float f;
    if (v <= c)
    {
        // Up to the limit the fill grows in proportion within the first part: with the defaults,
        // half the limit gives 0.40625, so W = 100 puts 6/7 at 40.6 and 4/5 at 43.6.
        f = c != 0.0f ? (v / c) * Lc : 0.0f;
        const float u = c != 0.0f ? Lc * v / c + 0.03f : 0.03f;
        put(4, X + W * (f + 0.03f), Y, u), put(5, X + W * (f + 0.03f), Y + H, u);
        put(6, X + W * f, Y, f);
        put(7, X + W * f, Y + H, f);
    }
    else
    {
        // Past the limit the fill advances with slope S; when f_Value equals f_Count, points 4/5
        // meet 10/11.
        const float gg = S * (v - O);
        put(4, X + W * (1 - Rc + gg), Y, 1 - Rc), put(5, X + W * (1 - Rc + gg), Y + H, 1 - Rc);
        f = 1 - Rc + gg - 0.03f;
        put(6, X + W * f, Y, 1 - Rc - 0.03f);
        put(7, X + W * f, Y + H, 1 - Rc - 0.03f);
    }
    SetElementCount(1);
    SetElement(0, uc_MaterialByte1, kBarTris, 6);
    const uint32_t grey = WithAlpha(kGrey, FX_ul_OpacityByte(set->f_Opacity));
    FillColours(n, grey);
    // Zero colour at 4/5 makes the fill's edge fade out; the layers repeat this because
    // FillColours overwrites it.
    if (uint32_t* col = Colours()) col[4] = col[5] = 0;
    if (glow)
    {
        float e = 0.0f;
        // The glow's size follows alpha and opacity and ramps up between 0.35 and 0.4: a value of
        // 0.375 gives half. At 0 the quad has no area, but its four points still exist for Layer9.
        if (v > 0.35f)
        {
            e = float(uc_Alpha) * set->f_Opacity / 255.0f;
            if (v < 0.4f) e *= (v - 0.35f) / 0.05f;
        }
        const float gx = p[6].x, gy = Y + 0.453125f * H, dx = 0.4f * H * e, dy = 0.453125f * H * e;
        p[12] = {gx - dx, gy - dy, depth}, p[13] = {gx - dx, gy + dy, depth};
        p[14] = {gx + dx, gy - dy, depth}, p[15] = {gx + dx, gy + dy, depth};
        uv[12] = {0, 1}, uv[13] = {0, 0}, uv[14] = {1, 1}, uv[15] = {1, 0};
    }
    return n;
}

void FX_CBarAnimator::Layer7(FX_tdst_AnimatorSet* set)
{
    if (!uc_Material2 || uc_Material2 == 0xFF || !(ul_Flags & 0x10000)) return;
    SetElementCount(1);
    SetElement(0, uc_Material2, kBarTris, 6);
    FillColours(l_Vertices, FX_ul_AnimatorColour(set, uc_Alpha, uc_Color));
    if (uint32_t* c = Colours()) c[4] = c[5] = 0;
    DrawNow(set);
}

void FX_CBarAnimator::Layer8(FX_tdst_AnimatorSet* set)
{
    if (uc_MaterialByte2 == 0xFF) return;
    SetElementCount(1);
    BarFill(f_Value <= Limit(), uc_MaterialByte2);
    // Only the alpha of the animator colour is used, so this fill follows the show cycle but not
    // uc_Color.
    FillColours(l_Vertices, WithAlpha(kGrey, FX_ul_AnimatorColour(set, uc_Alpha, 255) >> 24));
    if (uint32_t* c = Colours()) c[4] = c[5] = 0;
    DrawNow(set);
}

void FX_CBarAnimator::Layer9(FX_tdst_AnimatorSet* set)
{
    if (uc_Material1 == 0xFF) return;
    SetElementCount(1);
    BarFill(f_Value <= Limit(), uc_Material1);
    const uint32_t colour = FX_ul_AnimatorColour(set, uc_Alpha, uc_Color);
    FillColours(l_Vertices, colour);
    if ((ul_Flags & 0x20000) && f_Value > 0.35f && l_Vertices >= 16)
    {
        // The glow needs a second element. The vertex count stays the same, because the points
        // already hold the world positions made in Draw.
        FX_WorkGeometry_Reserve(uint32_t(l_Vertices), uint32_t(l_Vertices), 2, Work()->dst_Element[0].l_NbTriangles,
                                true);
        SetElement(1, 31, kGlowTris, 2);
        float level = float(colour >> 24);
        // An alpha of 200 is capped at 128, and a value of 0.375 then halves it to about 64.
        if (level > 128.0f) level = 128.0f;
        if (f_Value < 0.4f) level *= (f_Value - 0.35f) / 0.05f;
        const uint32_t l = uint32_t(level);
        if (uint32_t* c = Colours())
            for (int i = 12; i < 16; ++i) c[i] = (l << 24) | l * 0x010101u;
    }
    DrawNow(set);
}

// Counter.

int32_t FX_CCounterAnimator::Shown() const
{
    // Adding 0.3 before truncating rounds up late: 2.8 shows 3, 2.6 shows 2. Outside 0 to 15 the
    // counter shows 0.
    const int32_t k = int32_t(f_Count + 0.3f);
    return k < 0 || k > 15 ? 0 : k;
}

namespace
{
// Points 1 and 2 lie at Y, 0 and 3 at Y + H / 2, 4 and 5 at Y + H, so kUpper is the half that
// starts at Y. Points 6 to 8 lie at X + 2 W and exist only for the panel.
constexpr uint16_t kUpper[2][3] = {{2, 1, 3}, {1, 3, 0}};
constexpr uint16_t kWhole[4][3] = {{2, 1, 3}, {1, 3, 0}, {3, 0, 4}, {0, 4, 5}};
constexpr uint16_t kLower[2][3] = {{3, 0, 4}, {0, 4, 5}};
constexpr uint16_t kPanel[4][3] = {{6, 1, 7}, {1, 7, 0}, {7, 0, 8}, {0, 8, 5}};
}  // namespace

int32_t FX_CCounterAnimator::BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth)
{
    const int32_t k = Shown();
    // Must match the conditions in Layer9, which draws the panel from points 6 to 8.
    const bool panel = uc_Alpha && uc_Material1 != 0xFF && !(ul_Flags & 0x10000);
    const int32_t n = panel ? 9 : 6;
    // Two elements are reserved even when one will do, so that SetElement for element 1 below
    // finds its place.
    FX_WorkGeometry_Reserve(uint32_t(n), 4, 2, 2, true);
    GEO_tdst_Geometry* g = Work();
    if (!g) return 0;
    MATH_tdst_Vector* p = g->dst_Point;
    p[0] = {X, Y + H / 2, depth}, p[1] = {X, Y, depth}, p[2] = {X + W, Y, depth};
    p[3] = {X + W, Y + H / 2, depth}, p[4] = {X + W, Y + H, depth}, p[5] = {X, Y + H, depth};
    if (panel) p[6] = {X + 2 * W, Y, depth}, p[7] = {X + 2 * W, Y + H / 2, depth}, p[8] = {X + 2 * W, Y + H, depth};
    g->dst_UV[0] = {0, 0}, g->dst_UV[1] = {0, 1}, g->dst_UV[2] = {1, 1}, g->dst_UV[3] = {1, 0};
    // Triangles name UV indices 0..3 as in the quad: (2, 1, 3), (1, 3, 0).
    int32_t elements = 1;
    if (k == 0)
    {
        SetElement(0, uc_MaterialByte1, kWhole, 4);
    }
    else
    {
        int32_t material = uc_MaterialByte1;
        // Without a second material the count picks the picture: base 10 and count 3 give material
        // 13 on the first half, while count 12 leaves 10 there and puts 22 on the other half.
        if (uc_MaterialByte2 == 0xFF && k <= 8) material = uc_MaterialByte1 + k;
        SetElement(0, material, kUpper, 2);
        if (uc_MaterialByte2 == 0xFF && k > 8)
        {
            SetElement(1, uc_MaterialByte1 + k, kLower, 2);
            elements = 2;
        }
    }
    SetElementCount(elements);
    // SetElement copied the point numbers into the UV indices; with only four UVs reserved, 4 and
    // 5 must wrap to stay in range.
    for (int32_t e = 0; e < elements; ++e)
        for (int32_t t = 0; t < g->dst_Element[e].l_NbTriangles; ++t)
            for (uint16_t& uvi : g->dst_Element[e].dst_Triangle[t].auw_UV) uvi = uint16_t(uvi & 3);
    FillColours(n, WithAlpha(kGrey, FX_ul_OpacityByte(set->f_Opacity)));
    return n;
}

void FX_CCounterAnimator::Layer7(FX_tdst_AnimatorSet* set)
{
    // Flag 0x10000 decides between this layer and the panel of Layer9; the two never appear
    // together.
    if (!uc_Alpha || !uc_Material2 || uc_Material2 == 0xFF || !(ul_Flags & 0x10000)) return;
    SetElementCount(1);
    Work()->dst_Element[0].l_MaterialId = uc_Material2;
    FillColours(l_Vertices, FX_ul_AnimatorColour(set, uc_Alpha, uc_Color));
    DrawNow(set);
}

void FX_CCounterAnimator::Layer8(FX_tdst_AnimatorSet* set)
{
    const int32_t k = Shown();
    // Drawn only while the counter shows 0, with f_Value as its strength: 0.5 is passed on as 127.
    if (f_Value <= 0.0f || uc_MaterialByte2 == 0xFF || (k >= 1 && k <= 15)) return;
    SetElementCount(1);
    Work()->dst_Element[0].l_MaterialId = uc_MaterialByte2;
    FillColours(l_Vertices, FX_ul_AnimatorColour(set, uint8_t(f_Value >= 1.0f ? 255 : f_Value * 255.0f), 255));
    DrawNow(set);
}

void FX_CCounterAnimator::Layer9(FX_tdst_AnimatorSet* set)
{
    if (!uc_Alpha || uc_Material1 == 0xFF || (ul_Flags & 0x10000) || l_Vertices < 9) return;
    SetElementCount(1);
    // At a count of 8 the panel covers only its first half.
    SetElement(0, uc_Material1, kPanel, Shown() == 8 ? 2 : 4);
    for (int32_t t = 0; t < Work()->dst_Element[0].l_NbTriangles; ++t)
        for (uint16_t& uvi : Work()->dst_Element[0].dst_Triangle[t].auw_UV) uvi = uint16_t(uvi & 3);
    FillColours(l_Vertices, FX_ul_AnimatorColour(set, uc_Alpha, uc_Color));
    DrawNow(set);
}

// Arc: a fan from the centre over the square's edge, swept clockwise from the top.

namespace
{
/// Point of the square's edge at a turn fraction a (0 top middle, clockwise).
void EdgePoint(float a, float X, float Y, float hw, float hh, float* x, float* y, float* u, float* v)
{
    // Dividing by the larger of the two components pushes the direction out to the square's edge:
    // a = 0.125 gives the corner (1, -1) with UV (0, 0). u runs against x.
    const float angle = a * 6.2831855f;
    const float sx = std::sin(angle), cy = -std::cos(angle);
    const float m = std::fabs(sx) > std::fabs(cy) ? std::fabs(sx) : std::fabs(cy);
    const float ex = m > 0.0f ? sx / m : 0.0f, ey = m > 0.0f ? cy / m : -1.0f;
    *x = X + ex * hw;
    *y = Y + ey * hh;
    *u = 1.0f - (ex + 1.0f) * 0.5f;
    *v = (ey + 1.0f) * 0.5f;
}
}  // namespace

int32_t FX_CArcAnimator::BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth)
{
    float v = f_Value < 0.0f ? 0.0f : (f_Value > 1.0f ? 1.0f : f_Value);
    // An empty arc returns 0 vertices, so Draw stops before the base draw and the layers.
    if (v == 0.0f) return 0;
    const bool closed = v >= 0.975f;
    // Sweep points: lead-in before the top, the top, the corners passed, the sweep and its lead.
    float turns[12];
    int32_t n = 0;
    turns[n++] = -0.025f;
    turns[n++] = 0.0f;
    // Each corner passed needs its own point, or the fan would cut it off. A value of 0.5 takes
    // 0.125 and 0.375 and gives 7 vertices and 5 triangles; 9 vertices is the most.
    for (float corner : {0.125f, 0.375f, 0.625f, 0.875f})
        if (corner < v) turns[n++] = corner;
    turns[n++] = v;
    turns[n++] = closed ? 1.0f : v + (v < 0.5f ? 0.025f : -0.025f);
    const int32_t vertices = n + 1;
    FX_WorkGeometry_ReserveSingle(uint32_t(vertices), uint32_t(vertices), uint32_t(vertices - 2), true);
    GEO_tdst_Geometry* g = Work();
    if (!g) return 0;
    // Here X and Y are the centre, not a corner as for the other gauges.
    g->dst_Point[0] = {X, Y, depth};
    g->dst_UV[0] = {0.5f, 0.5f};
    for (int32_t i = 0; i < n; ++i)
    {
        float x, y, u, vv;
        EdgePoint(turns[i], X, Y, W * 0.5f, H * 0.5f, &x, &y, &u, &vv);
        g->dst_Point[i + 1] = {x, y, depth};
        g->dst_UV[i + 1] = {u, vv};
    }
    SetElementCount(1);
    uint16_t tris[12][3];
    for (int32_t i = 0; i < vertices - 2; ++i)
    {
        tris[i][0] = 0;
        tris[i][1] = uint16_t(i + 1);
        tris[i][2] = uint16_t(i + 2);
    }
    SetElement(0, uc_MaterialByte1, tris, uint32_t(vertices - 2));
    const uint32_t rgb = (ul_Flags & 0x1000) ? 0x608000u : kGrey;
    FillColours(vertices, WithAlpha(rgb, FX_ul_OpacityByte(set->f_Opacity)));
    // Clears the first and last rim points so that an open arc has soft ends; Layer9 has to do it
    // again after its own fill.
    if (!closed)
        if (uint32_t* c = Colours()) c[1] = c[vertices - 1] = 0;
    return vertices;
}

void FX_CArcAnimator::Layer9(FX_tdst_AnimatorSet* set)
{
    // Flag 0x1000 gives the arc a fixed colour in BuildMesh and leaves this tint out.
    if (!uc_Alpha || uc_Material1 == 0xFF || (ul_Flags & 0x1000) || l_Vertices < 3) return;
    Work()->dst_Element[0].l_MaterialId = uc_Material1;
    FillColours(l_Vertices, FX_ul_AnimatorColour(set, uc_Alpha, uc_Color));
    if (f_Value < 0.975f)
        if (uint32_t* c = Colours()) c[1] = c[l_Vertices - 1] = 0;
    DrawNow(set);
}

// Quad.

FX_CQuadAnimator::FX_CQuadAnimator(uint32_t flags, float x, float y, float w, float h, uint8_t m1, uint8_t m2)
    : FX_CGaugeAnimator(flags, x, y, w, h, m1, m2)
{
    af_Params[0] = 0, af_Params[1] = 0, af_Params[2] = 1, af_Params[3] = 1;
}

void FX_CQuadAnimator::SetRect(float left, float top, float right, float bottom)
{
    af_Params[0] = left, af_Params[1] = top, af_Params[2] = right, af_Params[3] = bottom;
}

int32_t FX_CQuadAnimator::BuildMesh(FX_tdst_AnimatorSet* set, float X, float Y, float W, float H, float depth)
{
    FX_WorkGeometry_ReserveSingle(4, 4, 2, true);
    GEO_tdst_Geometry* g = Work();
    if (!g) return 0;
    g->dst_Point[0] = {X, Y, depth}, g->dst_Point[1] = {X, Y + H, depth};
    g->dst_Point[2] = {X + W, Y + H, depth}, g->dst_Point[3] = {X + W, Y, depth};
    const float l = af_Params[0], t = af_Params[1], r = af_Params[2], b = af_Params[3];
    const GEO_tdst_UV corners[4] = {{l, t}, {l, b}, {r, b}, {r, t}};
    // Flag 0x10 moves each vertex on by one corner, which turns the picture a quarter: point 0
    // takes (left, bottom) instead of (left, top).
    const int shift = (ul_Flags & 0x10) ? 1 : 0;
    for (int i = 0; i < 4; ++i) g->dst_UV[i] = corners[(i + shift) & 3];
    constexpr uint16_t tris[2][3] = {{0, 1, 2}, {2, 3, 0}};
    SetElementCount(1);
    SetElement(0, uc_MaterialByte1, tris, 2);
    FillColours(4, WithAlpha(kGrey, FX_ul_OpacityByte(set->f_Opacity)));
    return 4;
}

void FX_CQuadAnimator::Layer8(FX_tdst_AnimatorSet* set)
{
    if (f_Value <= 0.0f || uc_MaterialByte2 == 0xFF) return;
    // The triangles and UVs from BuildMesh still stand, so only material and colours change.
    Work()->dst_Element[0].l_MaterialId = uc_MaterialByte2;
    FillColours(4, FX_ul_AnimatorColour(set, uint8_t(f_Value >= 1.0f ? 255 : f_Value * 255.0f), 255));
    DrawNow(set);
}

void FX_CQuadAnimator::Layer9(FX_tdst_AnimatorSet* set)
{
    if (!uc_Alpha || uc_Material1 == 0xFF) return;
    Work()->dst_Element[0].l_MaterialId = uc_Material1;
    FillColours(4, FX_ul_AnimatorColour(set, uc_Alpha, uc_Color));
    DrawNow(set);
}

// Accessors.

uint32_t FX_Animator_GetFlags(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot)
{
    FX_CAnimator* a = Slot(caller, id, slot);
    return a ? a->ul_Flags : 0;
}
void FX_Animator_SetFlags(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t set, uint32_t mask)
{
    // Bits of set outside mask are added as well: 0x5 with mask 0x4 and set 0x2 gives 0x3.
    if (FX_CAnimator* a = Slot(caller, id, slot)) a->ul_Flags = set | (a->ul_Flags & ~mask);
}
float FX_Animator_GetValue(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot)
{
    FX_CAnimator* a = Slot(caller, id, slot);
    return a ? a->f_Value : 0.0f;
}
void FX_Animator_SetValue(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float value)
{
    if (FX_CAnimator* a = Slot(caller, id, slot)) a->f_Value = value;
}
float FX_Animator_GetShift(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot)
{
    FX_CAnimator* a = Slot(caller, id, slot);
    return a ? a->f_Shift : 0.0f;
}
void FX_Animator_SetShift(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float value)
{
    if (FX_CAnimator* a = Slot(caller, id, slot)) a->f_Shift = value;
}
void FX_Animator_SetByteParams(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, int32_t material2, int32_t colour,
                               int32_t material1)
{
    FX_CAnimator* a = Slot(caller, id, slot);
    if (!a) return;
    // Materials keep only their low byte, so -1 becomes 0xFF, which the gauges read as no
    // material; the colour is clamped instead.
    a->uc_Material2 = uint8_t(material2);
    a->uc_Color = uint8_t(colour < 0 ? 0 : (colour > 255 ? 255 : colour));
    a->uc_Material1 = uint8_t(material1);
}
void FX_Animator_Reset(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot)
{
    // Restarts the show cycle without touching uc_Alpha, so a gauge that is still visible
    // brightens from where it is. Flag 0x1 must be set as well for it to be drawn.
    if (FX_CAnimator* a = Slot(caller, id, slot)) a->st_ShowTimer.Restart();
}
float FX_Animator_Evaluate(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot)
{
    FX_CAnimator* a = Slot(caller, id, slot);
    return a ? a->GetCount() : 0.0f;
}
void FX_Animator_SetMode(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float value)
{
    if (FX_CAnimator* a = Slot(caller, id, slot)) a->SetCount(value);
}
void FX_Animator_SetRange(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float a0, float b, float c, float d)
{
    if (FX_CAnimator* a = Slot(caller, id, slot)) a->SetRect(a0, b, c, d);
}
void FX_Animator_SetShape(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, float x, float y, float w, float h,
                          int32_t m1, int32_t m2)
{
    if (FX_CAnimator* a = Slot(caller, id, slot)) a->SetPlacement(x, y, w, h, uint8_t(m1), uint8_t(m2));
}

// Takes ownership in each case: without a set or with a slot out of range the animator is deleted,
// otherwise it replaces the old one, which is deleted. Pass a new animator, never the one already
// in the slot.
void FX_Animator_Attach(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, FX_CAnimator* animator)
{
    FX_tdst_AnimatorSet* s = slot >= 0 && slot < FX_Cl_AnimatorSlots ? SetOf(caller, id) : nullptr;
    if (!s)
    {
        delete animator;
        return;
    }
    delete s->apo_Slots[slot];
    s->apo_Slots[slot] = animator;
}

void FX_AttachAnimatorA(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot)
{
    // The calling object serves both to find the set and as the object given to the animator.
    FX_Animator_Attach(caller, id, slot, new FX_CObjectAnimator(0, caller));
}
void FX_AttachAnimatorB(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags)
{
    FX_Animator_Attach(caller, id, slot, new FX_CObjectValueAnimator(flags, caller));
}
void FX_AttachAnimatorC(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float start, float end)
{
    FX_Animator_Attach(caller, id, slot, new FX_CObjectScrollAnimator(flags, caller, start, end));
}
void FX_AttachAnimatorD(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float x, float y,
                        float w, float h, int32_t m1, int32_t m2)
{
    FX_Animator_Attach(caller, id, slot, new FX_CBarAnimator(flags, x, y, w, h, uint8_t(m1), uint8_t(m2)));
}
void FX_AttachAnimatorE(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float x, float y,
                        float w, float h, int32_t m1, int32_t m2)
{
    FX_Animator_Attach(caller, id, slot, new FX_CCounterAnimator(flags, x, y, w, h, uint8_t(m1), uint8_t(m2)));
}
void FX_AttachAnimatorF(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float x, float y,
                        float w, float h, int32_t m1, int32_t m2)
{
    // For the arc, x and y place the centre, while w and h are its full width and height.
    FX_Animator_Attach(caller, id, slot, new FX_CArcAnimator(flags, x, y, w, h, uint8_t(m1), uint8_t(m2)));
}
void FX_AttachAnimatorG(OBJ_tdst_GameObject* caller, int32_t id, int32_t slot, uint32_t flags, float x, float y,
                        float w, float h, int32_t m1, int32_t m2)
{
    FX_Animator_Attach(caller, id, slot, new FX_CQuadAnimator(flags, x, y, w, h, uint8_t(m1), uint8_t(m2)));
}
