// Light flares (types 4 and 5).

#include "gfx/FXflares.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "gfx/CAMcamera.h"
#include "gfx/FXcommon.h"
#include "gfx/FXtypes.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIscatter.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "pc/TIMframe.h"

namespace
{

using V = MATH_tdst_Vector;

constexpr float kFlareScale = 0.2f;

/// Sample offsets of the nine-sample test (times the sample radius).
constexpr float kNineSamples[9][2] = {{0, 0},       {1, 0},     {-1, 0},     {0, 1},     {0, -1},
                                      {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};

// The flags start the flare as fading, with fade 0 from the zeroed payload, so it stays invisible
// until a test first finds its point visible. The low bits turn on colour fade, world size and the
// visibility test.
void* Create4(OBJ_tdst_GameObject*)
{
    auto* f = static_cast<FX_tdst_Flare*>(FX_AllocZeroed(sizeof(FX_tdst_Flare)));
    f->f_Size = 0.5f;
    f->ul_Flags = 0x100000E;
    f->f_FadeTime = 3.0f;
    f->ul_Colour = 0xFFFFFFFFu;
    return f;
}

// The stack is written through an FX_tdst_Flare view of its 72-byte head. ul_Colour and ul_Colour2
// must not be touched through that view: at offsets 76 and 80 they fall on af_Spread[0] and
// af_Spread[1].
void* Create5(OBJ_tdst_GameObject*)
{
    auto* s = static_cast<FX_tdst_FlareStack*>(FX_AllocZeroed(sizeof(FX_tdst_FlareStack)));
    auto* f = reinterpret_cast<FX_tdst_Flare*>(s);
    f->f_Size = 0.5f;
    f->ul_Flags = 0x300000E;
    f->f_FadeTime = 3.0f;
    const float spread[9] = {-0.15f, 0, 0.25f, 0.4f, 0.5f, 0.625f, 0.7f, 0.8f, 1.0f};
    const float sizes[9] = {0.06f, 0.15f, 0.3f, 0.07f, 0.06f, 0.11f, 0.03f, 0.06f, 0.04f};
    const int32_t materials[9] = {3, 2, 1, 3, 0, 4, 4, 4, 4};
    const uint32_t colours[9] = {0xFF009999, 0xFF006666, 0xFF005050, 0xFF005050, 0xFF005050,
                                 0xFF008080, 0xFF009999, 0xFF006666, 0xFF003333};
    std::memcpy(s->af_Spread, spread, sizeof spread);
    std::memcpy(s->af_Sizes, sizes, sizeof sizes);
    std::memcpy(s->al_Materials, materials, sizeof materials);
    std::memcpy(s->aul_Colours, colours, sizeof colours);
    return s;
}

// One function serves both types because ul_Flags lies in the head they share.
uint32_t* FadeFlags(void* payload)
{
    return &static_cast<FX_tdst_Flare*>(payload)->ul_Flags;
}

/// The tested and drawn point.
V FlarePoint(const FX_tdst_Effect* e, const FX_tdst_Flare* f)
{
    // Only the owner's translation is added, not its rotation; without an owner position the
    // stored point is taken as a world point.
    V p = f->st_Position;
    if (e->uw_Flags & FX_Cuw_RelativeToOwner)
        if (const V* o = FX_pst_OwnerPosition(e)) p = {p.x + o->x, p.y + o->y, p.z + o->z};
    return {p.x + f->st_Offset.x, p.y + f->st_Offset.y, p.z + f->st_Offset.z};
}

// Without a current list nothing is destroyed. After the call e and its payload must not be used,
// which is why Render returns at once.
void DeleteSelf(FX_tdst_Effect* e)
{
    FX_tdst_Effect** list = FX_gst_Work.ppst_CurrentList;
    if (!list) return;
    FX_gst_Work.pst_LastEffect = e;
    FX_DestroyEffect(list, e->uw_Id);
}

// The visibility result first sets f_Fade, then the sprite or the stack is built from it.
// FX_Cul_FlareFading remembers that the point was already hidden, which tells the first hidden
// frame from the later ones.
int32_t Render(FX_tdst_Effect* e)
{
    auto* f = static_cast<FX_tdst_Flare*>(e->p_Data);
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return 1;
    if (!FX_b_OwnerVisible(e))
    {
        f->ul_Flags |= FX_Cul_FlareFading;
        f->f_Fade = 0.0f;
        return 1;
    }
    const V p = FlarePoint(e, f);
    if (f->ul_Flags & FX_Cul_FlareTestVisibility)
    {
        // While the overlay pass is active, the answer stored by RenderOverlay is used; otherwise
        // the depth is tested here.
        const bool hidden = (d->ul_StateFlags & GDI_Cul_SF_DrawEffectOverlay) ? (f->ul_Flags & FX_Cul_FlareHidden) != 0
                                                                               : FX_b_FlareHidden(f, &p);
        if (hidden)
        {
            if (f->ul_Flags & FX_Cul_FlareFading)
                f->f_Fade = f->f_FadeTime > 0.0f ? f->f_Fade - TIM_gf_FrameTime / f->f_FadeTime : 0.0f;
            else
            {
                f->ul_Flags |= FX_Cul_FlareFading;
                f->f_Fade = f->f_FadeTime == 0.0f ? 0.0f : 1.0f;
            }
            if (f->f_Fade <= 0.0f)
            {
                if (f->ul_Flags & FX_Cul_FlareDeleteWhenFaded)
                {
                    DeleteSelf(e);
                    return 1;
                }
                f->f_Fade = 0.0f;
                return 1;
            }
        }
        else if (f->ul_Flags & FX_Cul_FlareFading)
        {
            // A point that becomes visible is back at full strength in the same frame; there is no
            // gradual return.
            f->ul_Flags &= ~FX_Cul_FlareFading;
            f->f_Fade = 1.0f;
        }
    }
    else
    {
        f->ul_Flags &= ~FX_Cul_FlareFading;
        f->f_Fade = 1.0f;
    }

    float s = kFlareScale * f->f_Size;
    if (f->ul_Flags & FX_Cul_FlareSizeFollowsFade) s *= f->f_Fade;
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    const V rel = {p.x - cam.st_Position.x, p.y - cam.st_Position.y, p.z - cam.st_Position.z};
    const float depth = MATH_f_DotProduct(&rel, &cam.st_Forward);
    // Rejects points behind or level with the camera, and NaN, before the division by depth.
    if (!(depth > 0.0f)) return 1;
    // Moves the sprite along the line of sight to depth 1, so it keeps its place on the screen
    // while its distance no longer affects its size.
    const V c = {cam.st_Position.x + rel.x / depth, cam.st_Position.y + rel.y / depth,
                 cam.st_Position.z + rel.z / depth};
    // At depth 1, dividing by the real depth gives the size perspective would have given: f_Size
    // 0.5 makes s = 0.1, and at depth 10 it becomes 0.01. Without the flag the screen size does
    // not change with distance.
    if (f->ul_Flags & FX_Cul_FlareWorldSize) s /= depth;

    // Each call reserves and draws the shared work geometry at once, so the next sprite can
    // overwrite it. The corners run round the quad in the order of FX_SetQuadUVs, and size is half
    // the side.
    auto quad = [&](float size, uint32_t colour, int32_t material) {
        FX_tdst_WorkArrays w = FX_Work(4, 4, 2, true, material);
        const V r = {cam.st_Right.x * size, cam.st_Right.y * size, cam.st_Right.z * size};
        const V u = {cam.st_Up.x * size, cam.st_Up.y * size, cam.st_Up.z * size};
        w.pst_Points[0] = {c.x - r.x + u.x, c.y - r.y + u.y, c.z - r.z + u.z};
        w.pst_Points[1] = {c.x + r.x + u.x, c.y + r.y + u.y, c.z + r.z + u.z};
        w.pst_Points[2] = {c.x + r.x - u.x, c.y + r.y - u.y, c.z + r.z - u.z};
        w.pst_Points[3] = {c.x - r.x - u.x, c.y - r.y - u.y, c.z - r.z - u.z};
        FX_SetQuadUVs(w.pst_UVs);
        for (int i = 0; i < 4 && w.pul_Colours; ++i) w.pul_Colours[i] = colour;
        FX_SetTriangle(&w.pst_Triangles[0], 0, 1, 2, 0, 1, 2);
        FX_SetTriangle(&w.pst_Triangles[1], 2, 3, 0, 2, 3, 0);
        FX_DrawWork(0x1000000 | 0x100 | 0x20, 0x800);
    };
    const bool colourFade = (f->ul_Flags & FX_Cul_FlareColourFollowsFade) && f->f_Fade < 1.0f;
    if (!(f->ul_Flags & FX_Cul_FlareStack))
    {
        const uint32_t colour = colourFade ? MATH_BlendColor(f->ul_Colour2, f->ul_Colour, f->f_Fade) : f->ul_Colour;
        quad(s, colour, f->l_Material);
    }
    else
    {
        const auto* st = static_cast<const FX_tdst_FlareStack*>(e->p_Data);
        for (int i = 0; i < 9; ++i)
        {
            // Stack sprites have no second colour, so their fade blends with 0 instead.
            const uint32_t colour = colourFade ? MATH_BlendColor(0, st->aul_Colours[i], f->f_Fade) : st->aul_Colours[i];
            quad(s * st->af_Sizes[i], colour, st->al_Materials[i]);
        }
    }
    return 1;
}

void RenderOverlay(FX_tdst_Effect* e)
{
    auto* f = static_cast<FX_tdst_Flare*>(e->p_Data);
    if (!(f->ul_Flags & FX_Cul_FlareTestVisibility) || !FX_b_OwnerVisible(e)) return;
    f->ul_Flags &= ~FX_Cul_FlareHidden;
    const V p = FlarePoint(e, f);
    if (FX_b_FlareHidden(f, &p)) f->ul_Flags |= FX_Cul_FlareHidden;
}

// Entry i describes parameter 4000 + i; the two tables below do the same from 4100 and 4200.
const uint16_t kFloat4[21] = {offsetof(FX_tdst_Flare, f_Size), offsetof(FX_tdst_Flare, f_FadeTime),
                              offsetof(FX_tdst_Flare, f_SampleRadius)};
const uint16_t kInt4[20] = {uint16_t(offsetof(FX_tdst_Flare, ul_Flags) | FX_Cuw_DescInt16),
                            offsetof(FX_tdst_Flare, l_Material), offsetof(FX_tdst_Flare, ul_Colour),
                            offsetof(FX_tdst_Flare, ul_Colour2)};
const uint16_t kVector4[20] = {offsetof(FX_tdst_Flare, st_Position), offsetof(FX_tdst_Flare, st_Offset)};

struct StackTables
{
    uint16_t floats[21], ints[20];
    StackTables()
    {
        floats[0] = offsetof(FX_tdst_Flare, f_Size);
        floats[1] = offsetof(FX_tdst_Flare, f_FadeTime);
        floats[2] = offsetof(FX_tdst_Flare, f_SampleRadius);
        // Entries 3 to 20 cover af_Spread and af_Sizes, from byte 76 to the float at 144.
        for (int i = 3; i < 21; ++i) floats[i] = uint16_t(76 + 4 * (i - 3));
        ints[0] = uint16_t(offsetof(FX_tdst_Flare, ul_Flags) | FX_Cuw_DescInt16);
        ints[1] = 72;
        // Entries 2 to 18 run from 148 to 212: nine materials and the first eight colours.
        for (int i = 2; i < 19; ++i) ints[i] = uint16_t(148 + 4 * (i - 2));
        ints[19] = 0;
    }
};
const StackTables kStack;

}  // namespace

bool FX_b_DepthSampleHidden(const CAM_tdst_Camera* cam, const MATH_tdst_Vector* q, float dx, float dy)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !cam) return true;
    const float x = q->x + dx, y = q->y + dy;
    const float x0 = cam->f_CenterX - cam->f_ViewportWidth * 0.5f, y0 = cam->f_CenterY - cam->f_ViewportHeight * 0.5f;
    if (!(x >= x0 && x < x0 + cam->f_ViewportWidth && y >= y0 && y < y0 + cam->f_ViewportHeight)) return true;
    // The projection counts y upward from the centre, the screen's rows run
    // downward: the pixel is the mirror about the centre row.
    GDI_tdst_ScreenPoint pixel = {x, 2.0f * cam->f_CenterY - y};
    // An unserved request reads as nothing in front of the point.
    GDI_gf_ReadDepth = 3.4028235e38f;
    d->st_Driver.pfn_Request(GDI_Cul_RequestReadDepth, reinterpret_cast<uintptr_t>(&pixel));
    // The projected z is used as a reciprocal depth: 0.1 stands for a depth of 10.
    const float depth = q->z > 0.0f ? 1.0f / q->z : 3.4028235e38f;
    return depth > GDI_gf_ReadDepth;
}

bool FX_b_FlareHidden(FX_tdst_Flare* f, const MATH_tdst_Vector* point)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return true;
    const V last = f->st_LastTested;
    f->st_LastTested = *point;
    if (!(f->ul_Flags & FX_Cul_FlareTestWhileMoving))
    {
        const V m = {point->x - last.x, point->y - last.y, point->z - last.z};
        // The threshold is on the squared step, so a move of more than about 0.45 units since the
        // last test counts. The fade is zeroed as well, so Render finds the fading bit set and
        // drops the flare without a fade-out.
        if (MATH_f_SqrNormVector(&m) > 0.2f)
        {
            f->ul_Flags |= FX_Cul_FlareFading;
            f->f_Fade = 0.0f;
            f->f_Visible = 0.0f;
            return true;
        }
    }
    const CAM_tdst_Camera* cam = &d->st_Camera;
    V q;
    GDI_TransformProjectPoints(&q, point, 1, cam);
    if (q.x == GDI_Cf_BehindCamera || !(q.z > 0.0f))
    {
        f->f_Visible = 0.0f;
        return true;
    }
    const float r = f->f_SampleRadius;
    float visible = 0.0f;
    if (!(f->ul_Flags & (FX_Cul_FlareFourSamples | FX_Cul_FlareNineSamples)))
        visible = FX_b_DepthSampleHidden(cam, &q, 0.0f, 0.0f) ? 0.0f : 1.0f;
    else if (!(f->ul_Flags & FX_Cul_FlareNineSamples))
    {
        // The steps add up, visiting the corners of a square with side r centred on the point:
        // (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5) and (-0.5, 0.5) times r.
        const float steps[4][2] = {{-0.5f, -0.5f}, {1, 0}, {0, 1}, {-1, 0}};
        float x = 0.0f, y = 0.0f;
        for (const auto& s : steps)
        {
            x += s[0] * r, y += s[1] * r;
            if (!FX_b_DepthSampleHidden(cam, &q, x, y)) visible += 0.25f;
        }
    }
    else
        for (const auto& s : kNineSamples)
            if (!FX_b_DepthSampleHidden(cam, &q, s[0] * r, s[1] * r)) visible += 0.1111f;
    f->f_Visible = visible;
    // One visible sample is enough to keep the flare; only a sum of 0 hides it.
    return visible == 0.0f;
}

const FX_tdst_TypeOps FX_gst_FlareOps = {&Create4, nullptr,   &Render, &RenderOverlay, nullptr, nullptr, nullptr,
                                         &FadeFlags, nullptr, kFloat4, kInt4, kVector4, nullptr};
const FX_tdst_TypeOps FX_gst_FlareStackOps = {&Create5,  nullptr, &Render, &RenderOverlay, nullptr,
                                              nullptr,   nullptr, &FadeFlags, nullptr, kStack.floats,
                                              kStack.ints, kVector4, nullptr};
