// Water surface (type 21): patches, their step, the border exchange, impulses
// and the draw.

#include "modifier/MDFwatersurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/TEXproc.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORcull.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/pending/GFXpending.h"
#include "modifier/MDFgeometry.h"
#include "pc/TIMframe.h"
#include "platform/crt/CRTrand.h"
#include "render/PCElement.h"
#include "render/PCObjectTargetPass.h"
#include "render/PCVertexShaderState.h"

// Simulates a grid of rectangular water patches as damped height fields and draws them over their
// owner's geometry. SurfaceApply builds the patches on first use and then runs
// MDF_WaterSurface_Update, which steps them and afterwards matches their borders;
// MDF_WaterSurface_Draw shows the result. MDF_WaterSurface_BeginFrame has to reset the per-frame
// flags first, or neither update nor draw does anything. Impulses are queued on the patches and
// consumed by a later step. The static scratch arrays are shared by the patches, so stepping and
// drawing must handle one patch at a time.
MDF_tdst_WaterSurface* MDF_gpst_WaterSurfaceList = nullptr;
uint64_t MDF_gull_WaterPatchSteps = 0;

namespace
{
// Upper bound for nx * ny of a patch. MDF_WaterSurface_Build shrinks patches to fit it, and the
// scratch arrays below rely on that.
constexpr int32_t kMaxNodes = 4096;
constexpr float kRainPeriod = 0.16666f;
float s_Accel[kMaxNodes];
MATH_tdst_Vector s_Normals[kMaxNodes];
PCR_tdst_Strip s_Strips[256];  // ny - 3 strips, ny at most 255
MDF_tdst_WaterSurface* s_Current = nullptr;

bool DefaultBoxOutside(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max, const MATH_tdst_Matrix* owner)
{
    if (!GDI_gpst_CurrentDisplay) return false;
    // The oriented box's world bounds against the prepared view planes.
    MATH_tdst_Vector lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    // The bits of i choose the corner: 5 takes the maximum x and z and the minimum y. Transforming
    // all eight is needed because a rotated owner can make any of them the extreme.
    for (int i = 0; i < 8; ++i)
    {
        MATH_tdst_Vector p{(i & 1) ? max->x : min->x, (i & 2) ? max->y : min->y, (i & 4) ? max->z : min->z}, w;
        MATH_TransformPoint(&w, owner, &p);
        lo.x = std::min(lo.x, w.x), lo.y = std::min(lo.y, w.y), lo.z = std::min(lo.z, w.z);
        hi.x = std::max(hi.x, w.x), hi.y = std::max(hi.y, w.y), hi.z = std::max(hi.z, w.z);
    }
    uint32_t flags = 0;
    return WOR_View_IsBoxOutside(&lo, &hi, &flags);
}

// Gives null both for a position outside the grid and for a grid cell without a patch, so the
// border code can treat the two alike.
MDF_tdst_WaterPatch* PatchAt(MDF_tdst_WaterSurface* s, int32_t row, int32_t col)
{
    if (!s->ppst_Patches || row < 0 || col < 0 || row >= s->l_Rows || col >= s->l_Columns) return nullptr;
    return s->ppst_Patches[row * s->l_Columns + col];
}

bool Shown(const MDF_tdst_WaterPatch* p) { return p && !(p->ul_Flags & MDF_Cul_Patch_Outside); }
// Unlike Shown, this needs a patch that is not null.
bool Moving(const MDF_tdst_WaterPatch* p) { return !(p->ul_Flags & MDF_Cul_Patch_Rest); }

// Clears the outer node lines along with the interior, so a resting patch is exactly flat and can
// be woken from zero heights and velocities.
void ComeToRest(MDF_tdst_WaterPatch* p)
{
    p->ul_Flags |= MDF_Cul_Patch_Rest;
    size_t n = size_t(p->uc_Nx) * p->uc_Ny;
    std::memset(p->pf_Heights, 0, n * sizeof(float));
    std::memset(p->pf_Velocities, 0, n * sizeof(float));
}

void FreePatch(MDF_tdst_WaterPatch* p)
{
    if (!p) return;
    OBJ_Free(p->pf_Velocities);
    OBJ_Free(p->pf_Heights);
    OBJ_Free(p->pst_Positions);
    OBJ_Free(p->pf_UVs);
    OBJ_Free(p->pul_Strips);
    OBJ_Free(p);
}

// A surface that is not in the list is left out of the walk's effect and merely gets a null
// pst_Next, which is why SurfaceDestroy can call this for one that was not built.
void SurfaceUnlink(MDF_tdst_WaterSurface* s)
{
    for (MDF_tdst_WaterSurface** p = &MDF_gpst_WaterSurfaceList; *p; p = &(*p)->pst_Next)
        if (*p == s)
        {
            *p = s->pst_Next;
            break;
        }
    s->pst_Next = nullptr;
}

// Keeps MDF_WaterSurface_Build from linking a surface twice. A build that fails on the geometry
// leaves the surface listed but not built, and the next apply tries again.
bool Listed(const MDF_tdst_WaterSurface* s)
{
    for (MDF_tdst_WaterSurface* p = MDF_gpst_WaterSurfaceList; p; p = p->pst_Next)
        if (p == s) return true;
    return false;
}

int32_t NodeCount(float resolution, float extent, float scale)
{
    // The added 2 are the outer node lines that are simulated but not drawn. Resolution 300,
    // extent 10 and scale 1 give 32 nodes.
    float n = std::fabs(resolution / 100.0f * extent * scale) + 2.0f;
    // Kept within the 8-bit count (a wide patch would wrap).
    if (!(n < 255.0f)) return 255;
    return std::max(4, int32_t(n));
}

void BuildElement(MDF_tdst_WaterPatch* p)
{
    const int32_t nx = p->uc_Nx, ny = p->uc_Ny;
    const int32_t vx = nx - 2, vy = ny - 2;
    // Only the interior nodes become vertices, hence vx and vy. Their z starts at 0 and is filled
    // in by DrawPatch, while x, y and the UVs stay as set here.
    p->pst_Positions = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(uint32_t(vx * vy * sizeof(MATH_tdst_Vector))));
    p->pf_UVs = static_cast<float*>(OBJ_p_Alloc(uint32_t(vx * vy * 2 * sizeof(float))));
    for (int32_t r = 0; r < vy; ++r)
        for (int32_t c = 0; c < vx; ++c)
        {
            float fu = float(c) / float(nx - 3), fv = float(r) / float(ny - 3);
            int32_t i = r * vx + c;
            p->pst_Positions[i] = MATH_tdst_Vector{p->x0 + fu * (p->x1 - p->x0), p->y0 + fv * (p->y1 - p->y0), 0.0f};
            p->pf_UVs[2 * i] = fu;
            p->pf_UVs[2 * i + 1] = fv;
        }
    p->ul_StripLength = uint32_t(2 * vx);
    p->pul_Strips = static_cast<uint32_t*>(OBJ_p_Alloc(uint32_t((ny - 3) * p->ul_StripLength * 4)));
    uint32_t k = 0;
    for (int32_t r = 0; r < ny - 3; ++r)
        for (int32_t c = 0; c < vx; ++c)
        {
            // Each strip zigzags between two vertex rows. With vx = 30 the first one runs 30, 0,
            // 31, 1 and so on. Index 5 is stored as 0x00050005; the node limit keeps indices
            // within 16 bits.
            uint32_t a = uint32_t((r + 1) * vx + c), b = uint32_t(r * vx + c);
            p->pul_Strips[k++] = a | (a << 16);
            p->pul_Strips[k++] = b | (b << 16);
        }
}

// Spreads the amplitude over a square of four nodes with (x, y) as its lowest corner. The caller
// must keep x at most nx - 2 and y at most ny - 2, or the write leaves the row or the array.
void AddAt(float* A, int32_t nx, int32_t x, int32_t y, float amplitude)
{
    A[y * nx + x] += amplitude;
    A[y * nx + x + 1] += amplitude;
    A[(y + 1) * nx + x] += amplitude;
    A[(y + 1) * nx + x + 1] += amplitude;
}

/// Camera distance of the patch centre.
float Distance(const MDF_tdst_WaterSurface* s, const MDF_tdst_WaterPatch* p)
{
    // Without a camera or an owner matrix the patch counts as distance 0, and so as near.
    if (!GDI_gpst_CurrentDisplay || !s->pst_Owner || !s->pst_Owner->pst_Matrices) return 0.0f;
    MATH_tdst_Vector c{(p->x0 + p->x1) * 0.5f, (p->y0 + p->y1) * 0.5f, (p->z00 + p->z11) * 0.5f}, w, d;
    MATH_TransformPoint(&w, s->pst_Owner->pst_Matrices, &c);
    MATH_SubVector(&d, &w, &GDI_gpst_CurrentDisplay->st_Camera.st_Matrix.T);
    return MATH_f_NormVector(&d);
}

// Border exchange helpers: copy or clear a node row / column.
void CopyRow(MDF_tdst_WaterPatch* dst, int32_t dr, MDF_tdst_WaterPatch* src, int32_t sr, int32_t c0, int32_t trim)
{
    // Adjacent patches can differ in node count, so the copy stops at the shorter line. With c0
    // and trim both 1 the corner nodes are left out.
    int32_t n = std::min(dst->uc_Nx, src->uc_Nx) - trim;
    for (int32_t c = c0; c < n; ++c) MDF_WaterPatch_H(dst, c, dr) = MDF_WaterPatch_H(src, c, sr);
}
void ClearRow(MDF_tdst_WaterPatch* p, int32_t r, int32_t c0, int32_t trim)
{
    for (int32_t c = c0; c < p->uc_Nx - trim; ++c) MDF_WaterPatch_H(p, c, r) = 0.0f;
}
void CopyCol(MDF_tdst_WaterPatch* dst, int32_t dc, MDF_tdst_WaterPatch* src, int32_t sc, int32_t r0, int32_t trim)
{
    int32_t n = std::min(dst->uc_Ny, src->uc_Ny) - trim;
    for (int32_t r = r0; r < n; ++r) MDF_WaterPatch_H(dst, dc, r) = MDF_WaterPatch_H(src, sc, r);
}
void ClearCol(MDF_tdst_WaterPatch* p, int32_t c, int32_t r0, int32_t trim)
{
    for (int32_t r = r0; r < p->uc_Ny - trim; ++r) MDF_WaterPatch_H(p, c, r) = 0.0f;
}

/// Pass C between a patch and its neighbour N (above when vertical, else to
/// its right). Node k of the shared line: P's inner line and ghost line, N's
/// inner line and ghost line.
void SettleLine(MDF_tdst_WaterPatch* P, MDF_tdst_WaterPatch* N, bool vertical)
{
    auto pInner = [&](int32_t k) -> float& { return vertical ? MDF_WaterPatch_H(P, k, 2) : MDF_WaterPatch_H(P, P->uc_Nx - 3, k); };
    auto pGhost = [&](int32_t k) -> float& { return vertical ? MDF_WaterPatch_H(P, k, 0) : MDF_WaterPatch_H(P, P->uc_Nx - 1, k); };
    auto nInner = [&](int32_t k) -> float& { return vertical ? MDF_WaterPatch_H(N, k, N->uc_Ny - 3) : MDF_WaterPatch_H(N, 2, k); };
    auto nGhost = [&](int32_t k) -> float& { return vertical ? MDF_WaterPatch_H(N, k, N->uc_Ny - 1) : MDF_WaterPatch_H(N, 0, k); };
    int32_t n = vertical ? std::min(P->uc_Nx, N->uc_Nx) : std::min(P->uc_Ny, N->uc_Ny);
    // Both states are read before the loops, so waking a patch at one node does not change the
    // branch for the nodes after it.
    bool pm = Moving(P), nm = Moving(N);
    if (pm && nm)
    {
        for (int32_t k = 0; k < n; ++k)
        {
            if (vertical)
            {
                pGhost(k) = nInner(k);
                nGhost(k) = pInner(k);
            }
            else
            {
                nGhost(k) = pInner(k);
                pGhost(k) = nInner(k);
            }
        }
    }
    else if (pm)
    {
        for (int32_t k = 0; k < n; ++k)
        {
            // Ripples up to 0.001 are flattened at the border instead of waking the resting
            // neighbour. A larger one clears its Rest flag and gives its ghost line the height to
            // react to, so waves spread from patch to patch.
            if (std::fabs(pInner(k)) <= 0.001f)
                pInner(k) = pGhost(k) = 0.0f;
            else
            {
                N->ul_Flags &= ~MDF_Cul_Patch_Rest;
                nGhost(k) = pInner(k);
            }
        }
    }
    else if (nm)
    {
        for (int32_t k = 0; k < n; ++k)
        {
            if (std::fabs(nInner(k)) <= 0.001f)
                nInner(k) = nGhost(k) = 0.0f;
            else
            {
                P->ul_Flags &= ~MDF_Cul_Patch_Rest;
                pGhost(k) = nInner(k);
            }
        }
    }
}

void ExchangeBorders(MDF_tdst_WaterSurface* s)
{
    const int32_t rows = s->l_Rows, cols = s->l_Columns;
    // Pass A: the inner border lines.
    for (int32_t i = rows - 1; i >= 0; --i)
        for (int32_t k = 0; k < cols; ++k)
        {
            // The three passes run in order over the whole grid: the shared lines must agree and
            // the outer edge must be cleared before the ghost lines are filled from the
            // neighbours.
            MDF_tdst_WaterPatch* P = PatchAt(s, i, k);
            if (!Shown(P)) continue;
            MDF_tdst_WaterPatch* U = PatchAt(s, i - 1, k);
            if (Shown(U) && (Moving(P) || Moving(U)))
            {
                // When both move, P's values win on the shared line. When one rests, the moving
                // patch's copy is set to 0 so that it meets the flat neighbour without a step.
                if (Moving(P) && Moving(U))
                    CopyRow(U, U->uc_Ny - 2, P, 1, 1, 1);
                else if (Moving(P))
                    ClearRow(P, 1, 1, 1);
                else
                    ClearRow(U, U->uc_Ny - 2, 1, 1);
            }
            MDF_tdst_WaterPatch* R = PatchAt(s, i, k + 1);
            if (Shown(R) && (Moving(P) || Moving(R)))
            {
                if (Moving(P) && Moving(R))
                    CopyCol(R, 1, P, P->uc_Nx - 2, 1, 1);
                else if (Moving(P))
                    ClearCol(P, P->uc_Nx - 2, 1, 1);
                else
                    ClearCol(R, 1, 1, 1);
            }
        }
    // Pass B: the surface's outer edge.
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < cols; ++k)
        {
            MDF_tdst_WaterPatch* P = PatchAt(s, i, k);
            if (!Shown(P) || !Moving(P)) continue;
            // The surface's rim is held at height 0, so waves meet a fixed edge there.
            if (i == 0) ClearRow(P, 0, 0, 0);
            if (i == rows - 1) ClearRow(P, P->uc_Ny - 1, 0, 0);
            if (k == 0) ClearCol(P, 0, 0, 0);
            if (k == cols - 1) ClearCol(P, P->uc_Nx - 1, 0, 0);
        }
    // Pass C: the ghost lines.
    for (int32_t i = rows - 1; i >= 0; --i)
        for (int32_t k = 0; k < cols; ++k)
        {
            MDF_tdst_WaterPatch* P = PatchAt(s, i, k);
            for (int side = 0; side < 2; ++side)
            {
                bool vertical = side == 0;
                MDF_tdst_WaterPatch* N = vertical ? PatchAt(s, i - 1, k) : PatchAt(s, i, k + 1);
                if (!N) continue;
                // P may be null here, which Shown reports as not shown; the continue below keeps
                // the Moving test further down from seeing a null patch. A moving neighbour gets a
                // flat ghost line on this side.
                if (!Shown(P))
                {
                    if (Moving(N))
                    {
                        if (vertical)
                            ClearRow(N, N->uc_Ny - 1, 0, 0);
                        else
                            ClearCol(N, 0, 0, 0);
                    }
                    continue;
                }
                // The remaining case, a moving P beside an outside neighbour, falls through: its
                // ghost line is multiplied by 0.9 per update, so about 35 percent is left after
                // ten, instead of vanishing at once.
                if (Shown(N) || !Moving(P))
                {
                    SettleLine(P, N, vertical);
                    continue;
                }
                // P moving, neighbour outside: P's ghost line fades.
                if (vertical)
                    for (int32_t c = 0; c < P->uc_Nx; ++c) MDF_WaterPatch_H(P, c, 0) *= 0.9f;
                else
                    for (int32_t r = 0; r < P->uc_Ny; ++r) MDF_WaterPatch_H(P, P->uc_Nx - 1, r) *= 0.9f;
            }
        }
}

void SurfaceCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_WaterSurface*>(MDF_AllocData(m, sizeof(MDF_tdst_WaterSurface), source));
    if (!source)
    {
        d->l_Resolution = 700;
        d->f_Damping = 0.975f;
        d->f_Speed = 5.0f;
        d->f_ImpulseScale = 1.0f;
        d->f_ImpulseLimit = 0.8f;
        d->f_RainStrength = -0.15f;
        d->f_NearDistance = 10.0f;
        d->f_FarDamping = 0.9f;
        d->ul_NoRainWhenFar = 1;
        if (owner && owner->pst_Matrices && GDI_gpst_CurrentDisplay)
            MATH_MulMatrixMatrix(&d->st_SurfaceMatrix, owner->pst_Matrices,
                                 &GDI_gpst_CurrentDisplay->st_Camera.st_InverseMatrix);
        else if (owner && owner->pst_Matrices)
            d->st_SurfaceMatrix = *owner->pst_Matrices;
        else
            MATH_SetIdentityMatrix(&d->st_SurfaceMatrix);
    }
    // With a source these fields may carry over its patches and list link, so they are cleared
    // without freeing anything. The new surface builds its own patches at its first apply.
    d->ul_Built = 0;
    d->ppst_Patches = nullptr;
    d->l_Columns = d->l_Rows = 0;
    d->pst_Next = nullptr;
    d->pst_Owner = owner;
}

void SurfaceDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_WaterSurface*>(m->p_Data);
    if (!d) return;
    SurfaceUnlink(d);
    // Prevents the pointer from outliving the data it names.
    if (s_Current == d) s_Current = nullptr;
    MDF_WaterSurface_FreePatches(d);
    d->ul_Built = 0;
    MDF_FreeData(m);
}

uint32_t SurfaceLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_WaterSurface*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    uint32_t version = OBJ_Cursor_U32(c);
    OBJ_Cursor_Matrix(c, &d->st_SurfaceMatrix);
    d->f_Damping = OBJ_Cursor_Float(c);
    d->f_Speed = OBJ_Cursor_Float(c);
    d->f_ImpulseScale = OBJ_Cursor_Float(c);
    d->f_ImpulseLimit = OBJ_Cursor_Float(c);
    d->f_RainStrength = OBJ_Cursor_Float(c);
    // Several of the values read here are replaced further down, but they must still be read to
    // move the cursor past them.
    d->l_RainDrops = int32_t(OBJ_Cursor_U32(c));
    d->l_Resolution = int32_t(OBJ_Cursor_U32(c));
    d->f_NearDistance = OBJ_Cursor_Float(c);
    d->f_FarDamping = OBJ_Cursor_Float(c);
    d->ul_NoRainWhenFar = OBJ_Cursor_U32(c);
    d->f_FarDistance = OBJ_Cursor_Float(c);
    if (version >= 4) d->ul_Extra = OBJ_Cursor_U32(c);
    // Data before version 3 gets both distances set to 0, which switches off the distance handling
    // in the step. The far damping takes the loaded damping, before that is overwritten below.
    if (version < 3)
    {
        d->f_NearDistance = 0;
        d->ul_NoRainWhenFar = 0;
        d->f_FarDistance = 0;
        d->f_FarDamping = d->f_Damping;
    }
    // Resolution, damping, speed and rain strength become fixed whatever was loaded. The rain
    // count only decides between none and 8 drops, and with it between an impulse limit of 1.0 and
    // 1.5.
    d->l_Resolution = 300;
    d->f_Damping = 0.97f;
    d->f_Speed = 3.5f;
    d->f_RainStrength = -0.2f;
    if (d->l_RainDrops != 0)
    {
        d->l_RainDrops = 8;
        d->f_ImpulseLimit = 1.5f;
    }
    else
        d->f_ImpulseLimit = 1.0f;
    d->pst_Owner = m->pst_Owner;
    return uint32_t(c->pc - start);
}

void SurfaceApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_WaterSurface*>(m->p_Data);
    if (!d) return;
    // A build can fail, for instance while the owner has no matrix, so the flag is tested again
    // before the update.
    if (!d->ul_Built) MDF_WaterSurface_Build(d);
    if (d->ul_Built) MDF_WaterSurface_Update(d);
}

void DrawPatch(MDF_tdst_WaterSurface* s, MDF_tdst_WaterPatch* p)
{
    const int32_t nx = p->uc_Nx, ny = p->uc_Ny, vx = nx - 2;
    for (int32_t r = 0; r < ny - 2; ++r)
        for (int32_t c = 0; c < vx; ++c)
        {
            float fu = float(c) / float(nx - 3), fv = float(r) / float(ny - 3);
            // Blends the four corner heights, so the middle of the patch gets their average. The
            // simulated height is an offset on top of that, and vertex (c, r) belongs to node (c +
            // 1, r + 1).
            float base = (1 - fu) * (1 - fv) * p->z00 + (1 - fu) * fv * p->z01 + fu * (1 - fv) * p->z10 + fu * fv * p->z11;
            p->pst_Positions[r * vx + c].z = base + MDF_WaterPatch_H(p, c + 1, r + 1);
        }
    // Normals come from the height differences between opposite neighbours times 4, and are not
    // normalised; flat water gives (0, 0, 1). The outermost vertices read the ghost lines, so
    // their shading takes in the adjoining patch.
    for (int32_t r = 1; r < ny - 1; ++r)
        for (int32_t c = 1; c < nx - 1; ++c)
            s_Normals[(r - 1) * vx + (c - 1)] =
                MATH_tdst_Vector{4.0f * (MDF_WaterPatch_H(p, c, r + 1) - MDF_WaterPatch_H(p, c, r - 1)),
                                 4.0f * (MDF_WaterPatch_H(p, c - 1, r) - MDF_WaterPatch_H(p, c + 1, r)), 1.0f};
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (d) d->pst_CurrentPoints = p->pst_Positions;
    if (d && d->st_Driver.pfn_SetMatrix) d->st_Driver.pfn_SetMatrix(&s->st_SurfaceMatrix);
    // A resting patch is flat, so it can go to the target pass as a quad instead of strips.
    // Otherwise it is drawn like a moving one.
    if (!Moving(p) && PCObjectTargetPass::IsAvailable())
    {
        g_PCObjectTargetPass.DrawSurfaceQuad(&p->x0);
        return;
    }
    g_PCVertexShaderState.Set2DMode();
    // The strips over the patch's own arrays: each entry's halves are the
    // same vertex index, read as a pair of u16.
    const uint32_t strips = uint32_t(ny - 3);
    // The strip table is shared, so it is refilled for each patch. With ny at most 255 there are
    // at most 252 strips.
    for (uint32_t r = 0; r < strips; ++r)
        s_Strips[r] = {p->ul_StripLength, reinterpret_cast<const uint16_t*>(p->pul_Strips + r * p->ul_StripLength)};
    PCR_tdst_ElementData element;
    element.ul_StripFlags = 1;
    element.ul_StripCount = strips;
    element.pst_Strips = p->pul_Strips ? s_Strips : nullptr;
    PCR_tdst_ElementInputs in;
    in.pf_Positions = &p->pst_Positions[0].x;
    in.ul_PointCount = uint32_t(vx * (ny - 2));
    in.pf_Normals = &s_Normals[0].x;
    PCDRV_l_DrawStripsPositionNormal(element, in);
}
}  // namespace

// Replaceable visibility test that receives two opposite patch corners in the owner's space and
// the owner's matrix. True means outside the view, which stops a patch from being drawn and brings
// it to rest.
bool (*MDF_gpfn_WaterBoxOutside)(const MATH_tdst_Vector*, const MATH_tdst_Vector*,
                                 const MATH_tdst_Matrix*) = DefaultBoxOutside;

// Must run before the frame's first apply: MDF_WaterSurface_Update returns at once while either
// flag is still set.
void MDF_WaterSurface_BeginFrame()
{
    for (MDF_tdst_WaterSurface* s = MDF_gpst_WaterSurfaceList; s; s = s->pst_Next) s->ul_Updated = s->ul_Drawn = 0;
    g_PCObjectTargetPass.ClearQueue();
}

// Surfaces enter the list in MDF_WaterSurface_Build, so one that has not reached that point is not
// found. With several on one owner the latest listed is returned.
MDF_tdst_WaterSurface* MDF_WaterSurface_Find(OBJ_tdst_GameObject* owner)
{
    for (MDF_tdst_WaterSurface* s = MDF_gpst_WaterSurfaceList; s; s = s->pst_Next)
        if (s->pst_Owner == owner) return s;
    return nullptr;
}

void MDF_WaterSurface_Build(MDF_tdst_WaterSurface* s)
{
    OBJ_tdst_GameObject* owner = s->pst_Owner;
    if (!owner || !owner->pst_Matrices) return;
    if ((owner->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && owner->pst_Base && owner->pst_Base->p_VisualOrAnim)
        static_cast<OBJ_tdst_Visual*>(owner->pst_Base->p_VisualOrAnim)->ul_DisplayWord |= 0x1u << 16;
    if (!Listed(s))
    {
        s->pst_Next = MDF_gpst_WaterSurfaceList;
        MDF_gpst_WaterSurfaceList = s;
    }
    MDF_tdst_GeometryView g{};
    if (!MDF_gpfn_GetGeometry(MDF_GetPassGraphicObject(owner), &g) || !g.pst_Points || g.l_PointCount < 4) return;
    MATH_tdst_Vector scale;
    MATH_GetMatrixScale(&scale, owner->pst_Matrices);
    int32_t columns = 0;
    // The points must form rows that start at exactly the same x. The first repeat of that x marks
    // the second row: in 20 points with 5 a row it is found at i = 5, giving 4 columns, and 20 / 5
    // - 1 gives 3 rows.
    for (int32_t i = 1; i < g.l_PointCount; ++i)
        if (g.pst_Points[i].x == g.pst_Points[0].x)
        {
            columns = i - 1;
            break;
        }
    if (columns <= 0) return;
    int32_t rows = g.l_PointCount / (columns + 1) - 1;
    if (rows <= 0) return;
    s->l_Columns = columns;
    s->l_Rows = rows;
    size_t n = size_t(columns) * size_t(rows);
    s->ppst_Patches = static_cast<MDF_tdst_WaterPatch**>(OBJ_p_Alloc(uint32_t(n * sizeof(void*))));
    // The null entries matter, because a cell skipped below stays null and the lookups take that
    // for no patch.
    std::memset(s->ppst_Patches, 0, n * sizeof(void*));
    s->ul_Built = 1;
    const float res = float(s->l_Resolution);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < columns; ++k)
        {
            int32_t first = i * (columns + 1) + k;
            // A point colour whose top byte is 0 leaves a hole in the surface. The point tested is
            // the one at the patch's second corner.
            if (g.pul_Colours && first + 1 < g.l_ColourCount && g.pul_Colours[first + 1] <= 0x00FFFFFFu) continue;
            const MATH_tdst_Vector& v00 = g.pst_Points[first];
            const MATH_tdst_Vector& v10 = g.pst_Points[first + 1];
            const MATH_tdst_Vector& v01 = g.pst_Points[first + columns + 1];
            const MATH_tdst_Vector& v11 = g.pst_Points[first + columns + 2];
            auto* p = OBJ_New<MDF_tdst_WaterPatch>();
            std::memset(p, 0, sizeof *p);
            p->x0 = v00.x, p->x1 = v10.x, p->y0 = v00.y, p->y1 = v01.y;
            p->z00 = v00.z, p->z01 = v01.z, p->z10 = v10.z, p->z11 = v11.z;
            // The world x and y of two opposite corners are kept as a quick filter for impulses.
            // They come from the owner's matrix at the time of the build.
            MATH_tdst_Vector a{p->x0, p->y0, p->z00}, b{p->x1, p->y1, p->z11}, wa, wb;
            MATH_TransformPoint(&wa, owner->pst_Matrices, &a);
            MATH_TransformPoint(&wb, owner->pst_Matrices, &b);
            p->wx0 = wa.x, p->wx1 = wb.x, p->wy0 = wa.y, p->wy1 = wb.y;
            p->c_RainSign = 1;
            p->ul_Flags = MDF_Cul_Patch_Rest;
            MDF_tdst_WaterPatch* above = PatchAt(s, i - 1, k);
            MDF_tdst_WaterPatch* left = PatchAt(s, i, k - 1);
            // Taking nx from the patch above and ny from the one on the left gives shared borders
            // matching node counts. Where that neighbour is a hole the count is worked out afresh.
            int32_t nx = above ? above->uc_Nx : NodeCount(res, p->x1 - p->x0, scale.x);
            int32_t ny = left ? left->uc_Ny : NodeCount(res, p->y1 - p->y0, scale.y);
            // Shrinks first the side that has no neighbour to match. In the first patch both go
            // down together: 100 x 60 ends at 87 x 47, which is 4089 nodes. The loop ends because
            // 4 x 255 is already below the limit.
            while (nx * ny > kMaxNodes)
            {
                if (k == 0)
                {
                    if (ny > 4) --ny;
                    if (i == 0 && nx > 4) --nx;
                }
                else if (nx > 4)
                    --nx;
                else if (ny > 4)
                    --ny;
            }
            p->uc_Nx = uint8_t(nx);
            p->uc_Ny = uint8_t(ny);
            size_t nodes = size_t(nx) * size_t(ny);
            p->pf_Heights = static_cast<float*>(OBJ_p_Alloc(uint32_t(nodes * sizeof(float))));
            p->pf_Velocities = static_cast<float*>(OBJ_p_Alloc(uint32_t(nodes * sizeof(float))));
            std::memset(p->pf_Heights, 0, nodes * sizeof(float));
            std::memset(p->pf_Velocities, 0, nodes * sizeof(float));
            BuildElement(p);
            s->ppst_Patches[i * columns + k] = p;
        }
}

void MDF_WaterSurface_Update(MDF_tdst_WaterSurface* s)
{
    // Several applies in one frame advance the water once, and not at all after it has been drawn.
    if (s->ul_Updated || s->ul_Drawn || !s->ppst_Patches) return;
    // The cap of about 1/30 second keeps a long frame from giving the integration too large a
    // step.
    float dt = std::min(TIM_gf_FrameTime, 0.033334f);
    s->ul_Updated = 1;
    const MATH_tdst_Matrix* M = s->pst_Owner ? s->pst_Owner->pst_Matrices : nullptr;
    for (int32_t i = 0; i < s->l_Rows * s->l_Columns; ++i)
    {
        MDF_tdst_WaterPatch* p = s->ppst_Patches[i];
        if (!p) continue;
        MATH_tdst_Vector lo{p->x0, p->y0, p->z00}, hi{p->x1, p->y1, p->z11};
        if (M && MDF_gpfn_WaterBoxOutside(&lo, &hi, M))
        {
            p->ul_Flags |= MDF_Cul_Patch_Outside;
            // Stepping a moving patch with the Outside flag set normally ends in ComeToRest, so it
            // costs nothing more in the following frames while it stays out of view.
            if (Moving(p)) MDF_WaterSurface_Step(s, p, dt);
        }
        else
        {
            p->ul_Flags &= ~MDF_Cul_Patch_Outside;
            MDF_WaterSurface_Step(s, p, dt);
        }
    }
    // Has to follow all the steps, since it compares the new heights of neighbouring patches and
    // fills the ghost lines the next step reads.
    ExchangeBorders(s);
}

void MDF_WaterSurface_Step(MDF_tdst_WaterSurface* s, MDF_tdst_WaterPatch* p, float dt)
{
    // A resting patch with neither rain nor queued impulses has nothing to compute, so calm water
    // is cheap.
    if (!Moving(p) && std::fabs(float(s->l_RainDrops) * s->f_RainStrength) < 0.0001f && p->uc_ImpulseCount == 0)
        return;
    bool far = false;
    float d = 0.0f;
    if (s->f_NearDistance != 0.0f || s->f_FarDistance != 0.0f)
    {
        d = Distance(s, p);
        // Beyond the far distance the patch is flattened. This returns before the impulse queue is
        // emptied, so queued impulses stay queued.
        if (s->f_FarDistance != 0.0f && d > s->f_FarDistance)
        {
            ComeToRest(p);
            return;
        }
        if (s->f_NearDistance != 0.0f && d > s->f_NearDistance) far = true;
    }
    if (!s->pst_Owner || !OBJ_b_IsLinked(s->pst_Owner)) return;
    ++MDF_gull_WaterPatchSteps;
    const int32_t nx = p->uc_Nx, ny = p->uc_Ny;
    float* A = s_Accel;
    std::memset(A, 0, size_t(nx) * size_t(ny) * sizeof(float));
    float activity = 0.0f;
    for (int32_t r = 1; r < ny - 1; ++r)
        for (int32_t c = 1; c < nx - 1; ++c)
        {
            // Sums the differences to the eight neighbours: a lone node of height 1 in flat water
            // gets -8. The results go to the scratch array, so the heights stay unchanged until
            // the whole patch has been read.
            float h = MDF_WaterPatch_H(p, c, r), sum = 0.0f;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (dx || dy) sum += MDF_WaterPatch_H(p, c + dx, r + dy) - h;
            A[r * nx + c] = sum;
            activity = std::max(activity, std::fabs(sum));
        }
    // Rain.
    int32_t steps = 0;
    p->f_RainClock += dt;
    // Rain falls in ticks independent of the frame rate. At the capped time of 0.033334 a tick
    // comes at the fifth frame, and 8 drops a tick then fall together.
    while (p->f_RainClock > kRainPeriod)
    {
        p->f_RainClock -= kRainPeriod;
        ++steps;
    }
    int32_t drops = int32_t(float(s->l_RainDrops) * float(steps));
    // The clock has already advanced, so a patch that comes near again does not release a backlog
    // of drops.
    if (far && s->ul_NoRainWhenFar) drops = 0;
    for (int32_t k = 0; k < drops; ++k)
    {
        float r1 = float(CRT_rand()) / 32767.0f, r2 = float(CRT_rand()) / 32767.0f;
        // A random 1.0 would put the drop's second node past the last one.
        int32_t x = std::min(int32_t(float(nx - 2) * r1 + 1.0f), nx - 2);
        int32_t y = std::min(int32_t(float(ny - 2) * r2 + 1.0f), ny - 2);
        float amplitude = float(p->c_RainSign) * s->f_RainStrength;
        AddAt(A, nx, x, y, amplitude);
        activity = std::max(activity, std::fabs(amplitude));
        // Alternating signs make drops push down and up in turn, so steady rain does not lift or
        // lower the water as a whole.
        p->c_RainSign = int8_t(-p->c_RainSign);
    }
    // Impulses.
    bool rewinding = MDF_gst_Services.pfn_IsRewinding && MDF_gst_Services.pfn_IsRewinding();
    for (int32_t k = int32_t(p->uc_ImpulseCount) - 1; k >= 0; --k)
    {
        const MDF_tdst_WaterImpulse& im = p->ast_Impulses[k];
        if (im.f_Strength == 0.0f) continue;
        // Maps the patch to its drawn nodes: x0 falls on node 1 and x1 on node nx - 2. With nx =
        // 32 the middle gives 15.5 and so node 15.
        float fx = (im.x - p->x0) / (p->x1 - p->x0) * float(nx - 3) + 1.0f;
        float fy = (im.y - p->y0) / (p->y1 - p->y0) * float(ny - 3) + 1.0f;
        // The negated tests also drop a NaN, which a patch of zero width would give for a point on
        // its edge.
        if (!(fx >= 0.0f) || !(fy >= 0.0f)) continue;
        int32_t x = std::min(int32_t(fx), nx - 2), y = std::min(int32_t(fy), ny - 2);
        float amplitude = im.f_Strength * s->f_ImpulseScale;
        if (rewinding) amplitude = -amplitude;
        AddAt(A, nx, x, y, amplitude);
        activity = std::max(activity, std::fabs(amplitude));
    }
    p->uc_ImpulseCount = 0;
    p->f_Activity = activity;
    float kk = dt * s->f_Speed;
    // Far patches lose speed faster with distance: near distance 10, distance 20 and far damping
    // 0.9 give 0.45.
    float D = (far && d > 0.0f) ? (s->f_NearDistance / d) * s->f_FarDamping : s->f_Damping;
    // F scales the heights as the water calms. For a near patch it is 1 from activity 0.001
    // upwards, D below that, and under 0.0001 it falls linearly to 0, so 0.00005 gives 0.5.
    float F;
    if (far)
    {
        F = activity >= 0.001f ? 1.0f : D;
        // Lowers F by up to half between the two distances: with 10 and 30, a patch at 20 is
        // scaled by 0.75. Equal distances are excluded as they would divide by zero.
        if (s->f_FarDistance != 0.0f && s->f_FarDistance != s->f_NearDistance)
            F *= 1.0f - (d - s->f_NearDistance) / (s->f_FarDistance - s->f_NearDistance) * 0.5f;
    }
    else if (activity < 0.0001f)
        F = 1.0f - (0.0001f - activity) * 10000.0f;
    else if (activity < 0.001f)
        F = D;
    else
        F = 1.0f;
    // Below this activity, or outside the view, the patch is set to rest rather than integrated,
    // which lets later steps skip it.
    if (activity > 0.00001f && !(p->ul_Flags & MDF_Cul_Patch_Outside))
    {
        bool fade = F != 1.0f;
        for (int32_t r = 1; r < ny - 1; ++r)
            for (int32_t c = 1; c < nx - 1; ++c)
            {
                int32_t i = r * nx + c;
                float& v = p->pf_Velocities[i];
                float& h = p->pf_Heights[i];
                // The height uses the velocity just updated, which keeps the oscillation steadier
                // than using the old one. Damping is applied afterwards and so acts from the next
                // step on.
                v += kk * A[i];
                h += kk * v;
                v *= D;
                if (fade) h *= F;
            }
        p->ul_Flags &= ~MDF_Cul_Patch_Rest;
    }
    else
        ComeToRest(p);
}

void MDF_WaterSurface_AddImpulses(OBJ_tdst_GameObject*, const MATH_tdst_Vector* points, float* values, int32_t count)
{
    for (MDF_tdst_WaterSurface* s = MDF_gpst_WaterSurfaceList; s; s = s->pst_Next)
    {
        if (!s->ul_Built || !s->ppst_Patches || !s->pst_Owner || !s->pst_Owner->pst_Matrices) continue;
        const MATH_tdst_Matrix* M = s->pst_Owner->pst_Matrices;
        for (int32_t j = 0; j < count; ++j)
            for (int32_t i = s->l_Rows - 1; i >= 0; --i)
                for (int32_t k = 0; k < s->l_Columns; ++k)
                {
                    MDF_tdst_WaterPatch* p = PatchAt(s, i, k);
                    // A full queue of 20 refuses the point, even where it could have been merged.
                    if (!p || p->uc_ImpulseCount >= 20) continue;
                    const MATH_tdst_Vector& w = points[j];
                    // Cheap test in world space before the inverse transform. Minimum and maximum
                    // are needed because a turned owner can swap the corners.
                    if (!(w.x > std::min(p->wx0, p->wx1) && w.x < std::max(p->wx0, p->wx1) &&
                          w.y > std::min(p->wy0, p->wy1) && w.y < std::max(p->wy0, p->wy1)))
                        continue;
                    MATH_tdst_Vector L;
                    MATH_InverseTransformPoint(&L, M, &w);
                    // Only points at or below the height of the patch's first corner, in the
                    // owner's space, count as touching the water.
                    if (!(L.z <= p->z00)) continue;
                    float v = std::clamp(values[j], -1.0f, 1.0f) * s->f_ImpulseLimit;
                    // Changes the caller's array: a strength of 0.5 comes back as 1000.5 once the
                    // point has hit a patch. The value used was taken on the line above.
                    values[j] += 1000.0f;
                    bool merged = false;
                    for (uint32_t q = 0; q < p->uc_ImpulseCount; ++q)
                    {
                        MDF_tdst_WaterImpulse& im = p->ast_Impulses[q];
                        // Merges only on exactly equal coordinates. The sum is clamped and scaled
                        // by the limit again: with a limit of 1, two impulses of 0.4 become 0.8.
                        if (im.x == L.x && im.y == L.y)
                        {
                            im.f_Strength = std::clamp(im.f_Strength + v, -1.0f, 1.0f) * s->f_ImpulseLimit;
                            merged = true;
                            break;
                        }
                    }
                    if (!merged) p->ast_Impulses[p->uc_ImpulseCount++] = MDF_tdst_WaterImpulse{L.x, L.y, v};
                    // Clears Rest and Outside together, so the patch counts as moving and shown
                    // until the next update tests it against the view.
                    p->ul_Flags = 0;
                }
    }
}

void MDF_WaterSurface_Draw(OBJ_tdst_GameObject* owner)
{
    MDF_tdst_WaterSurface* s = MDF_WaterSurface_Find(owner);
    s_Current = s;
    // Needs an update in the same frame and draws once, so a second call before the flags are
    // reset does nothing.
    if (!s || !s->ul_Updated || s->ul_Drawn || !s->ppst_Patches) return;
    s->ul_Drawn = 1;
    for (int32_t i = 0; i < s->l_Rows * s->l_Columns; ++i)
    {
        MDF_tdst_WaterPatch* p = s->ppst_Patches[i];
        if (p && !(p->ul_Flags & MDF_Cul_Patch_Outside)) DrawPatch(s, p);
    }
    // DrawPatch left this pointing into a patch's vertices. MDF_Water_AddImpulses takes such
    // points for the drawn geometry's own, so it must not stay set.
    if (GDI_gpst_CurrentDisplay) GDI_gpst_CurrentDisplay->pst_CurrentPoints = nullptr;
}

void MDF_WaterSurface_FreePatches(MDF_tdst_WaterSurface* s)
{
    if (s->ppst_Patches)
    {
        // The counts size this loop and are reset only after it. ul_Built is left to the caller.
        for (int32_t i = 0; i < s->l_Rows * s->l_Columns; ++i) FreePatch(s->ppst_Patches[i]);
        OBJ_Free(s->ppst_Patches);
    }
    s->ppst_Patches = nullptr;
    s->l_Rows = s->l_Columns = 0;
}

const MDF_tdst_Desc MDF_gst_Desc_WaterSurface = {21, SurfaceCreate, SurfaceDestroy, SurfaceApply, nullptr,
                                                 SurfaceLoad, nullptr, nullptr};
