// Water ripples (type 17).

#include "modifier/MDFwater.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "gfx/TEXlist.h"
#include "modifier/MDFgeometry.h"

// Simulates ripples in a grid of 16-bit heights and turns their slopes into a colour image for a
// texture. WaterUnapply links a water into this list, marks it pending and refreshes its plane and
// texture; MDF_Water_UpdateAll then steps the pending ones and unlinks those not marked again
// since the previous update. Impulses go straight into both height buffers, so they have no effect
// until a first step has allocated them. The list does not own its entries: WaterDestroy and
// WaterLoad unlink a water before its data is freed or zeroed.
MDF_tdst_Water* MDF_gpst_WaterList = nullptr;
uint32_t MDF_gaul_WaterRamp[256];

namespace
{
/// The texture-content request of the display driver (request 37).
struct WaterTextureRequest
{
    const uint32_t* pul_Colours;
    int16_t w_Texture;
};
constexpr uint32_t kTextureContentRequest = 37;

// The request sits on this stack frame, so its address is valid only until the call returns.
// Without a display or a request handler the colours are dropped silently.
void DriverSetTexture(const uint32_t* colours, int16_t texture)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !d->st_Driver.pfn_Request) return;
    WaterTextureRequest r{colours, texture};
    d->st_Driver.pfn_Request(kTextureContentRequest, reinterpret_cast<uintptr_t>(&r));
}

// Walks pointers to links rather than nodes, so removing the head needs no special case. The
// Listed flag stays as it was, which suits the two callers because they free or zero the data
// next.
void WaterUnlink(MDF_tdst_Water* d)
{
    for (MDF_tdst_Water** p = &MDF_gpst_WaterList; *p; p = &(*p)->pst_Next)
        if (*p == d)
        {
            *p = d->pst_Next;
            break;
        }
    d->pst_Next = nullptr;
}

void FreeBuffers(MDF_tdst_Water* d)
{
    OBJ_Free(d->pul_Colours);
    // MDF_Water_Step swaps A and B, so either may be the start of the shared block; the lower
    // address is the one that was allocated. The index image lies in the same block and is only
    // cleared.
    int16_t* block = (d->pw_A && d->pw_B) ? (d->pw_A < d->pw_B ? d->pw_A : d->pw_B) : nullptr;
    OBJ_Free(block);
    d->pul_Colours = nullptr;
    d->pw_A = d->pw_B = nullptr;
    d->puc_Index = nullptr;
}

uint8_t* CopyBytes(const uint8_t* src, uint32_t n)
{
    if (!src || n == 0) return nullptr;
    auto* out = static_cast<uint8_t*>(OBJ_p_Alloc(n));
    std::memcpy(out, src, n);
    return out;
}

void WaterCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Water*>(MDF_AllocData(m, sizeof(MDF_tdst_Water), source));
    if (!source)
    {
        MDF_Water_BuildRamp();
        d->pst_Owner = owner;
        return;
    }
    // A copy has its own masks and makes its own buffers; it is not listed.
    d->puc_RowMask = CopyBytes(d->puc_RowMask, d->ul_RowMaskSize);
    d->puc_ColumnMask = CopyBytes(d->puc_ColumnMask, d->ul_ColumnMaskSize);
    // These pointers still name the source's buffers, so they are cleared without being freed. The
    // first step of the copy allocates its own.
    d->pw_A = d->pw_B = nullptr;
    d->puc_Index = nullptr;
    d->pul_Colours = nullptr;
    d->pst_Next = nullptr;
    // A copied Listed flag would make WaterUnapply skip the linking, and the copy would not be
    // stepped.
    d->ul_Flags &= ~(MDF_Cul_Water_Listed | MDF_Cul_Water_Pending);
    d->pst_Owner = owner;
}

void WaterDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Water*>(m->p_Data);
    if (!d) return;
    if (d->ul_Flags & MDF_Cul_Water_Listed) WaterUnlink(d);
    FreeBuffers(d);
    OBJ_Free(d->puc_RowMask);
    OBJ_Free(d->puc_ColumnMask);
    MDF_FreeData(m);
}

uint32_t WaterLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Water*>(m->p_Data);
    OBJ_tdst_GameObject* owner = m->pst_Owner;
    OBJ_Free(d->puc_RowMask);
    OBJ_Free(d->puc_ColumnMask);
    FreeBuffers(d);
    // Unlinking must come before the memset: zeroing pst_Next while still linked would cut off the
    // waters behind this one. The masks and buffers are freed first for the same reason, as their
    // pointers are wiped too.
    if (d->ul_Flags & MDF_Cul_Water_Listed) WaterUnlink(d);
    std::memset(d, 0, sizeof *d);
    MDF_Water_BuildRamp();
    d->pst_Owner = owner;
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c);
    uint32_t hasMask = OBJ_Cursor_U32(c);
    if (hasMask && !c->b_Bad)
    {
        uint32_t rows = OBJ_Cursor_U32(c);
        // The size comes from the data, so it is checked against the cursor before anything is
        // copied. The early return reports the bytes consumed so far.
        if (!OBJ_Cursor_Fits(c, rows, 1)) return uint32_t(c->pc - start);
        d->puc_RowMask = CopyBytes(c->pc, rows);
        d->ul_RowMaskSize = rows;
        c->pc += rows;
        uint32_t columns = OBJ_Cursor_U32(c);
        if (c->b_Bad || !OBJ_Cursor_Fits(c, columns, 1)) return uint32_t(c->pc - start);
        d->puc_ColumnMask = CopyBytes(c->pc, columns);
        d->ul_ColumnMaskSize = columns;
        c->pc += columns;
        // Every cell the row mask names needs its column number.
        uint64_t named = 0;
        // Row counts 2, 0, 1 name three cells and so need at least three column numbers; surplus
        // columns are accepted. The 64-bit sum cannot wrap.
        for (uint32_t i = 0; i < rows; ++i) named += d->puc_RowMask[i];
        if (named > columns)
        {
            c->b_Bad = true;
            OBJ_Cursor_ContentError(c, "water rest mask names more cells than its columns hold");
        }
    }
    return uint32_t(c->pc - start);
}

void WaterUnapply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Water*>(m->p_Data);
    if (!d) return;
    // Linking a water twice would make its pst_Next point back into the list and turn it into a
    // loop, hence the flag. Pending is set on each call, as it is what keeps the water listed at
    // the next update.
    if (!(d->ul_Flags & MDF_Cul_Water_Listed))
    {
        d->pst_Next = MDF_gpst_WaterList;
        MDF_gpst_WaterList = d;
        d->ul_Flags |= MDF_Cul_Water_Listed;
    }
    d->ul_Flags |= MDF_Cul_Water_Pending;
    MDF_Water_FindTexture(d, m->pst_Owner);
}

void ComputePlane(MDF_tdst_Water* d, MAT_tdst_Layer* layer)
{
    OBJ_tdst_GameObject* owner = d->pst_Owner;
    if (!owner || !owner->pst_Matrices) return;
    // Layers whose bits 20 to 23 are not 6 leave the plane as it was. Bits 4 and 5 choose the pair
    // of owner axes that span it.
    if (((layer->ul_Flags >> 20) & 0xF) != 6) return;
    uint32_t p = (layer->ul_Flags >> 4) & 3;
    uint32_t frame = (layer->ul_Flags >> 6) & 3;
    MATH_tdst_Matrix M;
    MATH_BakeMatrixScale(&M, owner->pst_Matrices);
    if (frame == 0 && p == 3) return;
    switch (p)
    {
    case 0: d->st_U = M.J; d->st_V = M.K; break;
    case 1: d->st_U = M.I; d->st_V = M.K; break;
    case 2: d->st_U = M.I; d->st_V = M.J; break;
    default:
    {
        // The third choice slants the plane: (I - J) / sqrt 2 and (K - I - J) / sqrt 3. For
        // perpendicular unit axes both results have length one and are perpendicular to each
        // other.
        MATH_tdst_Vector a, b;
        MATH_SubVector(&a, &M.I, &M.J);
        MATH_ScaleVector(&d->st_U, &a, 0.70710677f);
        MATH_SubVector(&b, &M.K, &M.I);
        MATH_SubVector(&b, &b, &M.J);
        MATH_ScaleVector(&d->st_V, &b, 0.57735026f);
        break;
    }
    }
    d->st_Origin = owner->pst_Matrices->T;
    if (layer->ul_UParams == 0 && layer->ul_VParams == 0) return;
    MAT_tdst_UVMatrix uv{};
    MAT_ComputeLayerUVMatrix(layer, &uv);
    float a = uv.m[0], b = uv.m[1], c = uv.m[2], dd = uv.m[3];
    float n1 = a * a + c * c, n2 = b * b + dd * dd;
    // Dividing by the squared length inverts the scale: a = 2 with c = 0 gives 0.5, so a texture
    // repeated twice spans half the axis. A zero column is left alone to avoid dividing by zero.
    if (n1 > 0) a /= n1, c /= n1;
    if (n2 > 0) b /= n2, dd /= n2;
    MATH_tdst_Vector U2, V2, t;
    MATH_ScaleVector(&U2, &d->st_U, a);
    MATH_AddScaleVector(&U2, &U2, &d->st_V, c);
    MATH_ScaleVector(&V2, &d->st_U, b);
    MATH_AddScaleVector(&V2, &V2, &d->st_V, dd);
    d->st_U = U2;
    d->st_V = V2;
    // The offset is measured along the new axes and moves the origin back, so m[4] = 0.5 shifts it
    // by half a U span.
    MATH_ScaleVector(&t, &U2, uv.m[4]);
    MATH_AddScaleVector(&t, &t, &V2, uv.m[5]);
    MATH_SubVector(&d->st_Origin, &d->st_Origin, &t);
}
}  // namespace

void (*MDF_gpfn_WaterSetTexture)(const uint32_t* colours, int16_t texture) = DriverSetTexture;

void MDF_Water_BuildRamp()
{
    for (int i = 0; i < 256; ++i)
    {
        // The index covers two full sine periods. Entry 32 is at the first peak and gives
        // 0xFF000000, entry 128 is at a zero and gives 0, and entry 160 gives 0xFF808080, since
        // grey exists only above 128. Flat water maps to 128 and so to a fully zero colour.
        double a = 4.0 * 3.14159265358979323846 * i / 256.0;
        double s = std::sin(a);
        uint32_t alpha = uint32_t(std::fabs(s) * 255.0);
        uint32_t grey = i > 128 ? uint32_t(s * s * s * s * 128.0) : 0;
        if (alpha > 255) alpha = 255;
        if (grey > 255) grey = 255;
        MDF_gaul_WaterRamp[i] = (alpha << 24) | (grey << 16) | (grey << 8) | grey;
    }
}

void MDF_Water_FindTexture(MDF_tdst_Water* d, OBJ_tdst_GameObject* owner)
{
    if (!owner || !(owner->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !owner->pst_Base) return;
    auto* visual = static_cast<OBJ_tdst_Visual*>(owner->pst_Base->p_VisualOrAnim);
    GFX_tdst_Object* material = visual ? visual->pst_Material : nullptr;
    if (!material) return;
    if (GFX_ul_Type(material) == 4)
    {
        auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(material);
        if (multi->l_NumberOfSubMaterials <= 0 || !multi->dpst_SubMaterial) return;
        // An index out of range is clamped rather than refused: 5 with three sub-materials picks
        // number 2, a negative one picks 0. The layer walk below likewise stops at the last layer.
        int32_t i = d->l_SubMaterial;
        if (i >= multi->l_NumberOfSubMaterials) i = multi->l_NumberOfSubMaterials - 1;
        if (i < 0) i = 0;
        material = multi->dpst_SubMaterial[i];
    }
    if (!material || GFX_ul_Type(material) != 5) return;
    MAT_tdst_Layer* layer = reinterpret_cast<MAT_tdst_LayeredMaterial*>(material)->pst_FirstLayer;
    if (!layer) return;
    for (int32_t i = 0; i < d->l_Layer && layer->pst_Next; ++i) layer = layer->pst_Next;
    ComputePlane(d, layer);
    int16_t t = layer->w_TextureId;
    if (t == -1) return;
    const TEX_tdst_Texture* tex = TEX_List_GetTexture(t);
    // For a texture with this flag the colours go to the texture itself, while the grid takes its
    // size from the one named by w_Link.
    if (tex && (tex->uw_Flags & 0x40))
    {
        d->w_TargetTexture = t;
        t = tex->w_Link;
    }
    // The grid has the old texture's size, so it is dropped here and the next step allocates one
    // that fits.
    if ((d->ul_Flags & MDF_Cul_Water_HasTexture) && t != d->w_SizeTexture) FreeBuffers(d);
    d->w_SizeTexture = t;
    if (TEX_List_GetTexture(t)) d->ul_Flags |= MDF_Cul_Water_HasTexture;
}

void MDF_Water_AllocBuffers(MDF_tdst_Water* d, int32_t width, int32_t height)
{
    // The old blocks go first, so a refused size leaves null pointers, which the step and the
    // impulses test for. In the block A comes first, then B, then the indices: 256 x 256 cells
    // take 327680 bytes with the indices at offset 262144.
    FreeBuffers(d);
    d->l_Width = width;
    d->l_Height = height;
    size_t cells = size_t(width) * size_t(height);
    // The heights and indices (5 bytes a cell) come in one block of the
    // object allocator, whose sizes are 32-bit: a larger surface gets no
    // buffers (the ripples do not run) rather than a block cut short.
    if (cells == 0 || cells * 5 > UINT32_MAX) return;
    auto* block = static_cast<uint8_t*>(OBJ_p_Alloc(uint32_t(cells * 5)));
    std::memset(block, 0, cells * 5);
    d->pw_A = reinterpret_cast<int16_t*>(block);
    d->pw_B = d->pw_A + cells;
    d->puc_Index = block + cells * 4;
    d->pul_Colours = static_cast<uint32_t*>(OBJ_p_Alloc(uint32_t(cells * 4)));
    std::memset(d->pul_Colours, 0, cells * 4);
}

namespace
{
/// Sets the cells the rest mask names to 0 in heights h.
void ApplyRestMask(const MDF_tdst_Water* d, int16_t* h)
{
    // A mask made for another height is ignored as a whole. The column position runs on across
    // rows: counts 2, 0, 1 with columns 3, 4, 7 clear cells 3 and 4 of row 0 and cell 7 of row 2.
    if (!d->puc_RowMask || d->ul_RowMaskSize != uint32_t(d->l_Height)) return;
    uint32_t col = 0;
    for (int32_t r = 0; r < d->l_Height; ++r)
    {
        uint32_t n = d->puc_RowMask[r];
        for (uint32_t k = 0; k < n && col < d->ul_ColumnMaskSize; ++k, ++col)
        {
            uint32_t x = d->puc_ColumnMask[col];
            if (x < uint32_t(d->l_Width)) h[r * d->l_Width + int32_t(x)] = 0;
        }
    }
}
}  // namespace

void MDF_Water_Step(MDF_tdst_Water* d)
{
    if (!(d->ul_Flags & MDF_Cul_Water_HasTexture)) return;
    if (!d->pw_A)
    {
        const TEX_tdst_Texture* tex = TEX_List_GetTexture(d->w_SizeTexture);
        // For the size texture, w_Palette is used as the width and w_Link as the height. If either
        // is not positive the water stays without buffers and this is tried again at the next
        // step.
        if (!tex || tex->w_Palette <= 0 || tex->w_Link <= 0) return;
        MDF_Water_AllocBuffers(d, tex->w_Palette, tex->w_Link);
        if (!d->pw_A) return;
    }
    const int32_t w = d->l_Width, h = d->l_Height;
    int16_t* A = d->pw_A;
    int16_t* B = d->pw_B;
    // Cells held at rest, before the step and again in its result, so that
    // they stay 0 in both buffers.
    ApplyRestMask(d, A);
    std::memset(A, 0, size_t(w) * 2);
    std::memset(B, 0, size_t(w) * 2);
    std::memset(A + (h - 1) * w, 0, size_t(w) * 2);
    std::memset(B + (h - 1) * w, 0, size_t(w) * 2);
    for (int32_t r = 1; r < h - 1; ++r)
    {
        for (int32_t c = 1; c < w - 1; ++c)
        {
            int32_t x = r * w + c;
            // B holds the current heights and A the ones before, which are overwritten with the
            // next. A lone 256 in B over an empty A gives each of its four neighbours 128. The
            // line below takes off 1/256 as damping, so 512 becomes 510, and the clamp keeps the
            // value well inside 16 bits.
            int32_t v = ((B[x - 1] + B[x + 1] + B[x - w] + B[x + w]) >> 1) - A[x];
            v -= v >> 8;
            if (v < -8192) v = -8192;
            if (v > 8192) v = 8192;
            A[x] = int16_t(v);
        }
        // The cell after the last of row r is the first of row r + 1, so one index clears both
        // side edges before the next row is read. The loop ends at h - 2, which keeps last + 1
        // inside the buffer.
        int32_t last = r * w + w - 1;
        A[last] = B[last] = 0;
        A[last + 1] = B[last + 1] = 0;
    }
    ApplyRestMask(d, A);
    // After the swap B is the newest state and A the previous one, as the next step expects.
    d->pw_A = B;
    d->pw_B = A;
    // The buffer just read (now A) gives the slopes.
    const int16_t* hgt = d->pw_A;
    const int32_t cells = w * h;
    for (int32_t x = 0; x < cells; ++x)
    {
        int32_t next = x + 1 < cells ? hgt[x + 1] : 0;
        // The subtraction wraps to 8 bits: no slope gives 128, a drop of 64 gives 129 and a rise
        // of 64 gives 127. At a row's end the next cell belongs to the following row.
        d->puc_Index[x] = uint8_t(((hgt[x] - next) >> 6) - 128);
        d->pul_Colours[x] = MDF_gaul_WaterRamp[d->puc_Index[x]];
    }
    MDF_gpfn_WaterSetTexture(d->pul_Colours, d->w_TargetTexture);
}

void MDF_Water_UpdateAll()
{
    MDF_tdst_Water** p = &MDF_gpst_WaterList;
    while (*p)
    {
        MDF_tdst_Water* d = *p;
        if (d->ul_Flags & MDF_Cul_Water_Pending)
        {
            MDF_Water_Step(d);
            d->ul_Flags = (d->ul_Flags & ~MDF_Cul_Water_Pending) | MDF_Cul_Water_Updated;
            // The cursor advances only past a water that stays. After a removal the same link
            // already names the following entry.
            p = &d->pst_Next;
        }
        else
        {
            d->ul_Flags &= ~MDF_Cul_Water_Listed;
            *p = d->pst_Next;
            d->pst_Next = nullptr;
        }
    }
}

void MDF_Water_AddImpulsesFromPoints(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* points, int32_t count)
{
    if (!object || !points || count <= 0 || !object->pst_Matrices) return;
    if (!(object->ul_IdentityFlags & 0x5u)) return;
    const MATH_tdst_Matrix* M = object->pst_Matrices;
    if (MATH_b_TestScaleType(M)) return;
    for (MDF_tdst_Water* d = MDF_gpst_WaterList; d; d = d->pst_Next)
    {
        // A water takes no ripples from its own owner.
        if (d->pst_Owner == object || !d->pw_A || d->l_Width <= 0 || d->l_Height <= 0) continue;
        MATH_tdst_Vector O, axisU, axisV, N;
        // The water's plane is brought into the object's space once, so the points need no
        // transform of their own.
        MATH_InverseTransformPoint(&O, M, &d->st_Origin);
        MATH_InverseTransformVector(&axisU, M, &d->st_U);
        MATH_InverseTransformVector(&axisV, M, &d->st_V);
        MATH_CrossProduct(&N, &axisV, &axisU);
        float nn = MATH_f_NormVector(&N);
        float uu = MATH_f_SqrNormVector(&axisU), vv = MATH_f_SqrNormVector(&axisV);
        if (nn <= 0 || uu <= 0 || vv <= 0) continue;  // no plane: nothing touches it
        MATH_ScaleEqualVector(&N, 1.0f / nn);
        // With the axis divided by its squared length, a dot product gives the fraction along it:
        // 2 units along an axis of length 4 gives 0.5.
        MATH_ScaleEqualVector(&axisU, 1.0f / uu);
        MATH_ScaleEqualVector(&axisV, 1.0f / vv);
        int32_t n = 0;
        float su = 0, sv = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            MATH_tdst_Vector q;
            MATH_SubVector(&q, &points[i], &O);
            float dn = MATH_f_DotProduct(&N, &q);
            // The normal has unit length, so this accepts points within about 0.141 units on
            // either side of the plane.
            if (dn * dn >= 0.02f) continue;
            float u = MATH_f_DotProduct(&q, &axisU), v = MATH_f_DotProduct(&q, &axisV);
            if (!(u > 0 && u < 1 && v > 0 && v < 1)) continue;
            ++n;
            su += u;
            sv += v;
        }
        if (n == 0) continue;
        const int32_t w = d->l_Width, h = d->l_Height;
        // The whole object makes one splash at the mean of its contacts: a mean of 0.25 on a width
        // of 256 lands on column 64.
        int32_t cx = int32_t(float(w) * (su / float(n)));
        int32_t cy = int32_t(float(h) * (sv / float(n)));
        // The four nested squares overlap, so the inner 3 x 3 cells receive 1024 in total and the
        // rings at distance 2, 3 and 4 receive 768, 512 and 256.
        for (int32_t r = 1; r <= 4; ++r)
            for (int32_t dy = -r; dy <= r; ++dy)
                for (int32_t dx = -r; dx <= r; ++dx)
                {
                    // The second modulo is needed because % keeps the sign: -2 on a width of 64
                    // becomes 62, and the splash wraps to the opposite edge.
                    int32_t x = ((cx + dx) % w + w) % w;
                    int32_t y = ((cy + dy) % h + h) % h;
                    int32_t i = y * w + x;
                    d->pw_A[i] = int16_t(d->pw_A[i] + 256);
                    // A step computes neighbours of B minus A, so opposite signs push the result
                    // in the same direction.
                    d->pw_B[i] = int16_t(d->pw_B[i] - 256);
                }
    }
}

void MDF_Water_AddImpulses(OBJ_tdst_GameObject* object, GFX_tdst_Object* geometry)
{
    if (!MDF_gpst_WaterList || !geometry) return;
    // The points as drawn: the display's current points when set.
    const MATH_tdst_Vector* drawn = GDI_gpst_CurrentDisplay ? GDI_gpst_CurrentDisplay->pst_CurrentPoints : nullptr;
    if (GFX_ul_Type(geometry) == GFX_C_Type_Geometry)
    {
        const auto* g = reinterpret_cast<const GEO_tdst_Geometry*>(geometry);
        // The count comes from the geometry even when the display's points are used, so that array
        // must hold at least as many points.
        MDF_Water_AddImpulsesFromPoints(object, drawn ? drawn : g->dst_Point, g->l_NbPoints);
        return;
    }
    MDF_tdst_GeometryView view{};
    if (!MDF_gpfn_GetGeometry(geometry, &view)) return;
    MDF_Water_AddImpulsesFromPoints(object, drawn ? drawn : view.pst_Points, view.l_PointCount);
}

const MDF_tdst_Desc MDF_gst_Desc_Water = {17, WaterCreate, WaterDestroy, MDF_EmptyOperation, WaterUnapply,
                                          WaterLoad, nullptr, nullptr};
