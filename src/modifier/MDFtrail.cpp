// Trail ribbon (type 9).

#include "modifier/MDFtrail.h"

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "modifier/MDFfxshared.h"
#include "pc/TIMframe.h"

// Builds textured ribbons that follow bones of an object. TrailApply only puts a trail into
// MDF_gapst_TrailList; MDF_Trail_DrawAll later walks that list, and TrailDraw samples the bones
// into the trail's ring of eight slots before DrawStrip joins neighbouring points. The strips all
// go through the one geometry in s_Shared, which TrailCreate makes, so a strip has to be filled
// and drawn before the next one is started. The list holds plain pointers to modifier data, which
// is why TrailDestroy also clears them from it.
MDF_tdst_Trail* MDF_gapst_TrailList[MDF_Cul_TrailListSize];
// Entries in use since the last MDF_Trail_DrawAll; it stops at MDF_Cul_TrailListSize.
uint32_t MDF_gul_TrailCount = 0;
// Goes up by one per MDF_Trail_DrawAll. A trail compares it with its own ul_LastFrame to tell a
// repeated entry from a gap in drawing.
uint32_t MDF_gul_TrailFrame = 0;

namespace
{
// Has to agree with the literal 8 in MDF_Trail_Edge, which works out the slot addresses.
constexpr uint32_t kSamples = 8;
// Each refinement turns n samples into 2n - 1, so 8 becomes 15 and then 29.
constexpr uint32_t kMaxStripSamples = 29;  // 8 samples refined twice
GEO_tdst_Geometry* s_Shared = nullptr;

void DefaultDrawStrip(GEO_tdst_Geometry* g, GFX_tdst_Object* material)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !material || !d->puc_WorkArea) return;
    // The strip's points, UVs, colours and geometry stay the trail's: the
    // display gets back what the next draw expects (a later layer may keep the
    // UVs it finds). Whatever colour source the material names, the strip's
    // own colours are drawn, never those another object's draw left in the
    // work area.
    GEO_tdst_WorkWords* w = GEO_Work(d);
    // The graphic object and the UV pointer are saved although nothing here assigns them, so that
    // whatever the material call leaves in them is undone as well.
    MATH_tdst_Vector* saved = d->pst_CurrentPoints;
    GFX_tdst_Object* savedObject = d->pst_CurrentGraphicObject;
    GEO_tdst_UV* savedUVs = w->pst_UVs;
    uint32_t* const savedDynamic = w->pul_DynamicColours;
    uint32_t* const savedGeoColours = d->pul_CurrentGeoColours;
    d->pst_CurrentPoints = g->dst_Point;
    w->pul_DynamicColours = d->pul_CurrentGeoColours = GEO_pul_Colours(g);
    MAT_BeginElementMaterial(g, material, &g->dst_Element[0]);
    d->pst_CurrentPoints = saved;
    d->pst_CurrentGraphicObject = savedObject;
    w->pst_UVs = savedUVs;
    w->pul_DynamicColours = savedDynamic;
    d->pul_CurrentGeoColours = savedGeoColours;
}

/// The strips' geometry: its points and UVs are written for each strip; its
/// colours are a neutral grey (the material's texture as it is).
void InitShared()
{
    if (s_Shared) return;
    constexpr int32_t kPoints = int32_t(2 * kMaxStripSamples + 6);
    s_Shared = GEO_Create(kPoints, kPoints, 1, kPoints);
    // The triangle count is set to its maximum, 2 * 28 = 56, before the allocation; DrawStrip
    // later changes only the count and reuses this storage.
    s_Shared->dst_Element[0].l_NbTriangles = int32_t(2 * (kMaxStripSamples - 1));
    GEO_AllocElementTriangles(&s_Shared->dst_Element[0]);
    uint32_t* colours = GEO_pul_Colours(s_Shared);
    for (int32_t i = 0; i < kPoints && colours; ++i) colours[i] = 0xFF808080u;
}

/// M: bone b's matrix relative to the owner (identity when there is none).
void BoneMatrix(OBJ_tdst_GameObject* o, uint32_t b, MATH_tdst_Matrix* M)
{
    MATH_SetIdentityMatrix(M);
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) || !o->pst_Base || !o->pst_Base->pst_AddMatrices) return;
    const OBJ_tdst_AddMatrices* am = o->pst_Base->pst_AddMatrices;
    if (!am->p_Entries || b >= uint32_t(am->l_Count)) return;
    // With this flag the entries refer to other objects instead of holding matrices. That object's
    // matrix is multiplied by the owner's inverse, because EdgePoint applies the owner's matrix
    // again afterwards.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer)
    {
        const OBJ_tdst_MatrixRef& ref = static_cast<const OBJ_tdst_MatrixRef*>(am->p_Entries)[b];
        if (!ref.pst_Object || !ref.pst_Object->pst_Matrices) return;
        MATH_tdst_Matrix inv;
        MATH_InvertMatrix(&inv, o->pst_Matrices);
        MATH_MulMatrixMatrix(M, ref.pst_Object->pst_Matrices, &inv);
        return;
    }
    *M = static_cast<const MATH_tdst_Matrix*>(am->p_Entries)[b];
}

// The camera's K axis in world space, or a fixed Y axis when there is no display.
MATH_tdst_Vector ViewAxis()
{
    if (!GDI_gpst_CurrentDisplay) return MATH_tdst_Vector{0, 1, 0};
    return GDI_gpst_CurrentDisplay->st_Camera.st_Matrix.K;
}

// Gives the world position of a bone in point and the direction in which the ribbon gets its width
// in dir. middle is the centre of the previous sample and matters only in modes 3 to 6. The owner
// must have matrices, which TrailDraw checks first.
void EdgePoint(MDF_tdst_Trail* d, uint32_t bone, MATH_tdst_Vector* point, MATH_tdst_Vector* dir,
               const MATH_tdst_Vector* middle)
{
    OBJ_tdst_GameObject* o = d->pst_Owner;
    MATH_tdst_Matrix M;
    BoneMatrix(o, bone, &M);
    MATH_tdst_Vector p;
    // The offset is added to the bone's translation before the owner's transform, so it runs along
    // the owner's axes and does not turn with the bone.
    MATH_AddVector(&p, &M.T, &d->st_Offset);
    MATH_TransformPoint(point, o->pst_Matrices, &p);
    const uint32_t mode = d->ul_WidthMode;
    MATH_tdst_Vector axis;
    switch (mode)
    {
    case 0: case 6: axis = M.K; break;
    case 1: case 5: axis = M.J; break;
    case 3: axis = ViewAxis(); break;
    default: axis = M.I; break;
    }
    // The view axis is already in world space; the bone axes are relative to the owner and still
    // need its rotation.
    if (mode == 3)
        *dir = axis;
    else
        MATH_RotateVector(dir, o->pst_Matrices, &axis);
    // Here the width runs across both the path and the chosen axis. If the point has not moved, or
    // moved along that axis, the cross product is zero and so is dir, which makes both edges
    // coincide.
    if (mode >= 3 && mode <= 6)
    {
        MATH_tdst_Vector t, c;
        MATH_SubVector(&t, point, middle);
        MATH_CrossProduct(&c, &t, dir);
        MATH_NormalizeVectorOrZero(dir, &c);
    }
}

// Refines both edges in place and updates n to 2n - 1. The arrays must have room for
// kMaxStripSamples, so n may be at most 15 on entry.
void Subdivide(MATH_tdst_Vector* a, MATH_tdst_Vector* b, uint32_t& n)
{
    // Midpoints between consecutive samples, then each old inner sample moved
    // halfway towards the middle of its new neighbours.
    MATH_tdst_Vector ta[kMaxStripSamples], tb[kMaxStripSamples];
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        ta[m] = a[i];
        tb[m++] = b[i];
        if (i + 1 < n)
        {
            MATH_BlendVector(&ta[m], &a[i], &a[i + 1], 0.5f);
            MATH_BlendVector(&tb[m++], &b[i], &b[i + 1], 0.5f);
        }
    }
    // Old samples sit at even indices and the new midpoints at odd ones, which this loop only
    // reads, so its order does not matter. Heights 0, 4, 0 become 0, 2, 4, 2, 0 and then 0, 2, 3,
    // 2, 0. The two ends stay put, which keeps the strip attached to its newest sample.
    for (uint32_t i = 2; i + 1 < m; i += 2)
    {
        MATH_tdst_Vector mid;
        MATH_BlendVector(&mid, &ta[i - 1], &ta[i + 1], 0.5f);
        MATH_BlendVector(&ta[i], &ta[i], &mid, 0.5f);
        MATH_BlendVector(&mid, &tb[i - 1], &tb[i + 1], 0.5f);
        MATH_BlendVector(&tb[i], &tb[i], &mid, 0.5f);
    }
    std::memcpy(a, ta, m * sizeof(MATH_tdst_Vector));
    std::memcpy(b, tb, m * sizeof(MATH_tdst_Vector));
    n = m;
}

// Fills s_Shared with the band from edge 0 of point first to edge 1 of point second, then draws
// it. It expects ul_History to be already moved past the newest sample.
void DrawStrip(MDF_tdst_Trail* d, uint32_t first, uint32_t second)
{
    MATH_tdst_Vector a[kMaxStripSamples], b[kMaxStripSamples];
    uint32_t n = kSamples;
    // Newest first: the slot written last is the one before the history index.
    for (uint32_t k = 0; k < kSamples; ++k)
    {
        // With ul_History at 3, k from 0 to 7 reads slots 2, 1, 0, 7, 6, 5, 4, 3. Adding kSamples
        // - 1 before subtracting k keeps the unsigned value from going below zero.
        uint32_t slot = (d->ul_History + kSamples - 1 - k) % kSamples;
        a[k] = *MDF_Trail_Edge(d, first, slot, 0);
        b[k] = *MDF_Trail_Edge(d, second, slot, 1);
    }
    if (d->ul_Flags & 0x1)
    {
        Subdivide(a, b, n);
        Subdivide(a, b, n);
    }
    GEO_tdst_Geometry* g = s_Shared;
    // Normally U runs across the ribbon and V along it; flag 0x20 exchanges the two.
    const bool swap = (d->ul_Flags & 0x20) != 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        g->dst_Point[2 * k] = a[k];
        g->dst_Point[2 * k + 1] = b[k];
        float along = 1.0f - float(k) / float(n - 1);  // 1 at the newest, 0 at the oldest
        g->dst_UV[2 * k] = swap ? GEO_tdst_UV{along, 0.0f} : GEO_tdst_UV{0.0f, along};
        g->dst_UV[2 * k + 1] = swap ? GEO_tdst_UV{along, 1.0f} : GEO_tdst_UV{1.0f, along};
    }
    GEO_tdst_Element& e = g->dst_Element[0];
    e.l_NbTriangles = int32_t(2 * (n - 1));
    // Points alternate between the edges, a at even and b at odd indices, so each pair of
    // neighbouring samples forms a quad of two triangles: (0, 1, 2) and (1, 3, 2) for the first.
    for (uint32_t k = 0; k + 1 < n; ++k)
    {
        uint16_t a0 = uint16_t(2 * k), b0 = uint16_t(2 * k + 1), a1 = uint16_t(2 * k + 2), b1 = uint16_t(2 * k + 3);
        e.dst_Triangle[2 * k] = GEO_tdst_Triangle{{a0, b0, a1}, {a0, b0, a1}, 0};
        e.dst_Triangle[2 * k + 1] = GEO_tdst_Triangle{{b0, b1, a1}, {b0, b1, a1}, 0};
    }
    // The entry after the last triangle in use is marked too, index 14 for 8 samples and 56 for
    // 29, so the storage has to hold one entry more than the count.
    e.dst_Triangle[e.l_NbTriangles].ul_Flags = 0xFFFFFFFFu;
    g->l_NbPoints = int32_t(2 * n);
    GFX_tdst_Object* material = d->pst_Material ? d->pst_Material : MDF_OwnerMaterial(d->pst_Owner);
    MDF_gpfn_TrailDrawStrip(g, material);
}

// Takes the current sample for each point, then draws the strips. It relies on ul_LastFrame still
// holding the frame of the previous draw.
void TrailDraw(MDF_tdst_Trail* d)
{
    if (d->ul_Count == 0 || !d->pst_Samples || !d->pst_Owner || !d->pst_Owner->pst_Matrices) return;
    const float dt = TIM_gf_FrameTime;
    // A trail never drawn (last frame 0) starts collapsed too, even in the
    // counter's first frame: its samples are not yet on its path.
    const bool restarted = d->ul_LastFrame == 0 || d->ul_LastFrame + 1 != MDF_gul_TrailFrame;
    // A last frame of 41 with the counter at 42 continues the trail, while 40 restarts it. The
    // huge timer value makes the test below fail for any ordinary period, so slot 0 is kept and
    // the timer starts from zero.
    if (restarted)
    {
        d->ul_History = 0;
        d->f_Timer = 1e13f;
    }
    // Until the period has passed, the index steps back and the newest slot is overwritten, so the
    // head follows the bone every frame while the older samples stay. With a period of 0.05 and
    // frames of 0.02, the timer reads 0.02 and 0.04 (overwrite), then 0.06 (new slot, back to 0).
    // A period of 0 takes a new slot each frame.
    d->f_Timer += dt;
    if (d->f_Timer < d->f_Period)
        d->ul_History = (d->ul_History + kSamples - 1) % kSamples;
    else
        d->f_Timer = 0.0f;
    const uint32_t slot = d->ul_History, before = (slot + kSamples - 1) % kSamples;
    for (int32_t p = int32_t(d->ul_Count) - 1; p >= 0; --p)
    {
        const MDF_tdst_TrailPoint& tp = d->pst_Points[p];
        MATH_tdst_Vector middle;
        MATH_BlendVector(&middle, MDF_Trail_Edge(d, uint32_t(p), before, 0), MDF_Trail_Edge(d, uint32_t(p), before, 1),
                         0.5f);
        MATH_tdst_Vector pt, dir;
        EdgePoint(d, tp.ul_Bone, &pt, &dir, &middle);
        MATH_tdst_Vector* e0 = MDF_Trail_Edge(d, uint32_t(p), slot, 0);
        MATH_tdst_Vector* e1 = MDF_Trail_Edge(d, uint32_t(p), slot, 1);
        // The camera-facing direction is found from neighbouring samples after this loop, so for
        // now both edges just hold the point.
        if (d->ul_WidthMode == 3)
            *e0 = *e1 = pt;
        else if (d->ul_Flags & 0x10)
        {
            MATH_AddScaleVector(e0, &pt, &dir, -tp.f_Width * 0.5f);
            MATH_AddScaleVector(e1, &pt, &dir, tp.f_Width * 0.5f);
        }
        else
        {
            *e0 = pt;
            MATH_AddScaleVector(e1, &pt, &dir, tp.f_Width);
        }
        // Every slot gets the new edges, so the strip starts with no length instead of stretching
        // from old positions.
        if (restarted)
            for (uint32_t s = 0; s < kSamples; ++s)
            {
                *MDF_Trail_Edge(d, uint32_t(p), s, 0) = *e0;
                *MDF_Trail_Edge(d, uint32_t(p), s, 1) = *e1;
            }
    }
    d->ul_History = (d->ul_History + 1) % kSamples;
    if (d->ul_WidthMode == 3)
    {
        // Edges across the motion, facing the camera.
        const MATH_tdst_Vector view = ViewAxis();
        for (uint32_t p = 0; p < d->ul_Count; ++p)
        {
            // All centres are taken before any edge is rewritten, because the direction at s also
            // needs the centre at s + 1.
            MATH_tdst_Vector mids[kSamples];
            for (uint32_t s = 0; s < kSamples; ++s)
                MATH_BlendVector(&mids[s], MDF_Trail_Edge(d, p, s, 0), MDF_Trail_Edge(d, p, s, 1), 0.5f);
            const float w = d->pst_Points[p].f_Width;
            for (uint32_t s = 0; s < kSamples; ++s)
            {
                MATH_tdst_Vector t, dir;
                MATH_SubVector(&t, &mids[(s + 1) % kSamples], &mids[s]);
                MATH_CrossProduct(&dir, &t, &view);
                MATH_NormalizeVectorOrZero(&dir, &dir);
                MATH_tdst_Vector* e0 = MDF_Trail_Edge(d, p, s, 0);
                MATH_tdst_Vector* e1 = MDF_Trail_Edge(d, p, s, 1);
                if (d->ul_Flags & 0x10)
                {
                    MATH_AddScaleVector(e0, &mids[s], &dir, -w * 0.5f);
                    MATH_AddScaleVector(e1, &mids[s], &dir, w * 0.5f);
                }
                else
                {
                    *e0 = mids[s];
                    MATH_AddScaleVector(e1, &mids[s], &dir, w);
                }
            }
        }
    }
    // The samples are taken through the owner's matrix into world space, so
    // the strips are drawn with the camera matrix alone.
    GDI_tdst_DisplayData* disp = GDI_gpst_CurrentDisplay;
    if (disp) GDI_ResetMatrixStack(&disp->st_MatrixStack, &disp->st_Camera.st_InverseMatrix);
    // Three points give the strips 1-2 and then 0-1; a single point gives none.
    for (int32_t p = int32_t(d->ul_Count) - 1; p > 0; --p) DrawStrip(d, uint32_t(p - 1), uint32_t(p));
    if (disp) GDI_ResetMatrixStack(&disp->st_MatrixStack, &disp->st_Camera.st_InverseMatrix);
}

void TrailCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    InitShared();
    auto* d = static_cast<MDF_tdst_Trail*>(MDF_AllocData(m, sizeof(MDF_tdst_Trail), source));
    if (source)
    {
        const auto* s = static_cast<const MDF_tdst_Trail*>(source);
        // The copy gets blocks of its own, because TrailDestroy frees both arrays for each trail.
        if (s->pst_Points && s->ul_Count)
        {
            d->pst_Points = static_cast<MDF_tdst_TrailPoint*>(OBJ_p_Alloc(s->ul_Count * sizeof(MDF_tdst_TrailPoint)));
            std::memcpy(d->pst_Points, s->pst_Points, s->ul_Count * sizeof(MDF_tdst_TrailPoint));
        }
        if (s->pst_Samples && s->ul_Count)
        {
            uint32_t bytes = s->ul_Count * kSamples * 2 * uint32_t(sizeof(MATH_tdst_Vector));
            d->pst_Samples = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(bytes));
            std::memcpy(d->pst_Samples, s->pst_Samples, bytes);
        }
    }
    else
    {
        d->ul_MaterialKey = 0xFFFFFFFFu;
        m->ul_Flags = MDF_Cul_DisplayPass;
    }
    d->pst_Owner = owner;
}

void TrailDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Trail*>(m->p_Data);
    if (!d) return;
    // The trail may have been registered since the last draw, possibly more than once, so the
    // whole list is searched without stopping at the first match. MDF_Trail_DrawAll skips the null
    // entries.
    for (MDF_tdst_Trail*& e : MDF_gapst_TrailList)
        if (e == d) e = nullptr;
    OBJ_Free(d->pst_Points);
    OBJ_Free(d->pst_Samples);
    MDF_FreeData(m);
}

// Reads the trail from the stream and returns the number of bytes consumed.
uint32_t TrailLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Trail*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    uint32_t version = OBJ_Cursor_U32(c);
    // Bit 0x8 is run-time state: the current value is kept and the one in the stream is ignored.
    d->ul_Flags = (d->ul_Flags & 0x8u) | (OBJ_Cursor_U32(c) & ~0x8u);
    uint32_t n = OBJ_Cursor_U32(c);
    // A point takes 8 bytes in the stream, a bone and a width. Checking the count before anything
    // is freed leaves the old arrays and ul_Count matching on failure.
    if (c->b_Bad || !OBJ_Cursor_Fits(c, n, 8)) return uint32_t(c->pc - start);
    OBJ_Free(d->pst_Points);
    OBJ_Free(d->pst_Samples);
    d->pst_Points = nullptr;
    d->pst_Samples = nullptr;
    d->ul_Count = n;
    if (n)
    {
        d->pst_Points = static_cast<MDF_tdst_TrailPoint*>(OBJ_p_Alloc(n * sizeof(MDF_tdst_TrailPoint)));
        for (uint32_t i = 0; i < n; ++i)
        {
            d->pst_Points[i].ul_Bone = OBJ_Cursor_U32(c);
            d->pst_Points[i].f_Width = OBJ_Cursor_Float(c);
        }
        uint32_t bytes = n * kSamples * 2 * uint32_t(sizeof(MATH_tdst_Vector));
        d->pst_Samples = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(bytes));
        // The first draw reads the previous slot before anything has been written there, so the
        // samples need defined values.
        std::memset(d->pst_Samples, 0, bytes);
    }
    d->ul_MaterialKey = OBJ_Cursor_U32(c);
    // Later versions append fields. A missing mode, period or stored word leaves the present value
    // alone, whereas a missing offset becomes zero.
    if (version >= 1) d->ul_WidthMode = OBJ_Cursor_U32(c);
    if (version >= 2) d->f_Period = OBJ_Cursor_Float(c);
    if (version >= 3) d->ul_Stored = OBJ_Cursor_U32(c);
    d->st_Offset = MATH_tdst_Vector{0, 0, 0};
    if (version >= 4) OBJ_Cursor_Vector(c, &d->st_Offset);
    // Loading into the same trail again reads the key but does not queue the reference a second
    // time.
    if (!c->b_Bad && !(d->ul_Flags & 0x8u)) MDF_QueueGraphicRef(ctx, d->ul_MaterialKey, &d->pst_Material, 0);
    d->ul_Flags |= 0x8u;
    d->ul_History = 0;
    // Zero makes the next TrailDraw restart, which replaces the cleared samples with real
    // positions.
    d->ul_LastFrame = 0;
    return uint32_t(c->pc - start);
}

void TrailApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Trail*>(m->p_Data);
    if (!d) return;
    // The mask requires a power-of-two list size. Once 32 entries are in, the index is 32 & 31 = 0
    // and the count stays put, so each further trail replaces entry 0.
    MDF_gapst_TrailList[MDF_gul_TrailCount & (MDF_Cul_TrailListSize - 1)] = d;
    if (MDF_gul_TrailCount < MDF_Cul_TrailListSize) ++MDF_gul_TrailCount;
}

int32_t TrailMarkTextures(MDF_tdst_Modifier* m, uint8_t* marks)
{
    auto* d = static_cast<MDF_tdst_Trail*>(m->p_Data);
    // The same choice as in DrawStrip, so the textures marked are those of the material drawn. The
    // owner comes from the modifier because d may be null.
    GFX_tdst_Object* material = d && d->pst_Material ? d->pst_Material : MDF_OwnerMaterial(m->pst_Owner);
    if (material) MAT_MarkUsedTextures(material, marks);
    return 0;
}
}  // namespace

void (*MDF_gpfn_TrailDrawStrip)(GEO_tdst_Geometry*, GFX_tdst_Object*) = DefaultDrawStrip;

GEO_tdst_Geometry* MDF_Trail_SharedGeometry() { return s_Shared; }

void MDF_Trail_DrawAll()
{
    if (GDI_gpst_CurrentDisplay)
        GDI_gpst_CurrentDisplay->ul_ObjectFlags = (GDI_gpst_CurrentDisplay->ul_ObjectFlags & ~0x400u) | 0x800u | 0x2u;
    if (++MDF_gul_TrailFrame == 0) ++MDF_gul_TrailFrame;  // 0 stays "never drawn"
    for (int32_t i = int32_t(MDF_gul_TrailCount) - 1; i >= 0; --i)
    {
        MDF_tdst_Trail* d = MDF_gapst_TrailList[i];
        // A trail applied several times in a frame is sampled and drawn once; a second pass would
        // advance its timer again.
        if (!d || d->ul_LastFrame == MDF_gul_TrailFrame) continue;
        TrailDraw(d);
        // Written after TrailDraw, which needs the old value to detect a gap.
        d->ul_LastFrame = MDF_gul_TrailFrame;
    }
    MDF_gul_TrailCount = 0;
}

// Applying only registers the trail, so the operation paired with it is the empty one.
const MDF_tdst_Desc MDF_gst_Desc_Trail = {9, TrailCreate, TrailDestroy, TrailApply, MDF_EmptyOperation,
                                          TrailLoad, nullptr, TrailMarkTextures};
