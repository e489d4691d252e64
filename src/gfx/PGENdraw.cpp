// The type-11 render slot and the drawing of particles: camera-facing sprite
// quads collected into the effects' work geometry and drawn through its
// geometry render with the object's material, or one instance object drawn per particle.

#include <cstring>

#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/PGENgenerator.h"
#include "gfx/PGENlocal.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHquaternion.h"

namespace
{

// Advances and draws the particles of a game object. PGEN_Render is the entry: it queues
// depth-sorted generators until the sorted pass, updates and emits at most once per frame, draws,
// and then removes dead emitters. PGEN_DrawSprites writes a quad for each particle into the shared
// effects work geometry and renders that with the object's material, while PGEN_DrawInstances
// moves one instance object from particle to particle. Both borrow shared objects and put back
// what they changed, and the display's flags and draw mask are restored after use.
constexpr uint32_t kPaused = 0x04000000;   // game object control flag
constexpr uint32_t kDrawNow = GDI_Cul_OF_TransparentAtOnce;
constexpr uint32_t kInSortedPass = GDI_Cul_OF_TransparentAllAtOnce;

// Null covers a missing object, one without a visual and one without base data, so callers test
// one result.
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

const MATH_tdst_Vector& Row(const MATH_tdst_Matrix* m, uint8_t which)
{
    // Any value other than 1 or 2 gives K; PGEN_SpriteAxes checks the range 1 to 3 before calling.
    return which == 1 ? m->I : (which == 2 ? m->J : m->K);
}

void TurnAxes(uint32_t rotation, MATH_tdst_Vector* A, MATH_tdst_Vector* B)
{
    // A full turn is 2^32, and the top ten bits select one of 1024 steps. The cosine is the sine a
    // quarter turn (256 steps) later, wrapped by the mask. A rotation of 0x40000000 gives step
    // 256, so A becomes the old B and B the negated old A.
    const uint32_t k = rotation >> 22;
    const float s = MATH_gaf_SinTable[k], c = MATH_gaf_SinTable[(k + 256) & 1023];
    // Both results need the old A and B, so they are built in temporaries before either is
    // overwritten.
    MATH_tdst_Vector a, b;
    MATH_ScaleVector(&a, A, c);
    MATH_AddScaleVector(&a, &a, B, s);
    MATH_ScaleVector(&b, B, c);
    MATH_AddScaleVector(&b, &b, A, -s);
    *A = a;
    *B = b;
}

}  // namespace

// Picks the two directions a sprite spans. The emitter's own frame comes before the object's
// matrix; within it a valid pair of axis numbers comes before the axis flags, and the camera is
// used when nothing else applies.
void PGEN_SpriteAxes(OBJ_tdst_GameObject* o, PGEN_tdst_Generator* g, PGEN_tdst_Emitter* e, MATH_tdst_Vector* A,
                     MATH_tdst_Vector* B)
{
    const MATH_tdst_Matrix* m = e && e->st_Frame.lType != 0 ? &e->st_Frame
                                : (o && o->pst_Matrices ? OBJ_pst_GetAbsoluteMatrix(o) : nullptr);
    const uint8_t a1 = g->uc_CameraAxis1, a2 = g->uc_CameraAxis2;
    // The two numbers must differ, since equal axes would flatten the quad to a line.
    if (m && a1 >= 1 && a1 <= 3 && a2 >= 1 && a2 <= 3 && a1 != a2)
    {
        *A = Row(m, a1);
        *B = Row(m, a2);
    }
    else if (m && (g->ul_Flags & PGEN_Cul_AxesSecondThird))
    {
        *A = m->J;
        *B = m->K;
    }
    else if (m && (g->ul_Flags & PGEN_Cul_AxesFirstThird))
    {
        *A = m->I;
        *B = m->K;
    }
    else if (m && (g->ul_Flags & PGEN_Cul_AxesFirstSecond))
    {
        *A = m->I;
        *B = m->J;
    }
    else
    {
        // The camera's right and up vectors (its J axis points down the screen).
        GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
        const MATH_tdst_Matrix* cam = d ? &d->st_Camera.st_Matrix : nullptr;
        if (cam)
        {
            *A = cam->I;
            MATH_NegVector(B, &cam->J);
        }
        else
        {
            // Without a display there is no camera, so the sprites stand in the plane of the first
            // and third axes.
            MATH_InitVector(A, 1, 0, 0);
            MATH_InitVector(B, 0, 0, 1);
        }
    }
}

void PGEN_DrawSprites(OBJ_tdst_GameObject* o)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(o);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    if (!g || !list || !list->pst_Emitters) return;
    // Counted in advance because the geometry is reserved in one go. The drawing loop skips the
    // same emitters, so its running index stays below this total.
    int32_t total = 0;
    for (int32_t i = 0; i < list->l_Count; ++i)
        if (list->pst_Emitters[i].pst_Particles) total += list->pst_Emitters[i].uw_Count;
    if (total <= 0) return;

    const int32_t columns = g->uc_Columns ? g->uc_Columns : 1, rows = g->uc_Rows ? g->uc_Rows : 1;
    // Texture coordinates are addressed with 8 bits, four to a cell, so 64 cells use exactly the
    // indices 0 to 255.
    const int32_t cells = columns * rows > 64 ? 64 : columns * rows;
    // The UVs depend on the cells and not on the particles, which share them by index: 100
    // particles on a 4 by 4 sheet need 400 points, 64 UVs and 200 triangles.
    FX_WorkGeometry_ReserveSingle(uint32_t(4 * total), uint32_t(4 * cells), uint32_t(2 * total), true);
    GEO_tdst_Geometry* geo = FX_gst_Work.pst_WorkGeometry;
    if (!geo) return;
    for (int32_t cell = 0; cell < cells; ++cell)
    {
        const float u0 = float(cell % columns) / float(columns), u1 = float(cell % columns + 1) / float(columns);
        // v runs upwards while cells are counted from the top row. On a 4 by 4 sheet, cell 5
        // covers u from 0.25 to 0.5 and v from 0.75 down to 0.5.
        const float vTop = 1.0f - float(cell / columns) / float(rows);
        const float vBottom = 1.0f - float(cell / columns + 1) / float(rows);
        GEO_tdst_UV* uv = geo->dst_UV + 4 * cell;
        uv[0] = {u0, vBottom};
        uv[1] = {u0, vTop};
        uv[2] = {u1, vTop};
        uv[3] = {u1, vBottom};
    }

    // When all sprites have one size, the axes are scaled once for each emitter and the
    // per-particle size stays 1.
    const bool fixedSize = g->f_WidthMin == g->f_WidthMax && g->f_HeightMin == g->f_HeightMax &&
                           !(g->ul_Flags & PGEN_Cul_DepthSorted);
    // Entry 0 is skipped, so the colour of point n is at n + 1 in the geometry's array.
    uint32_t* colours = geo->dul_PointColors + 1;
    int32_t q = 0;
    for (int32_t ei = 0; ei < list->l_Count; ++ei)
    {
        PGEN_tdst_Emitter* e = &list->pst_Emitters[ei];
        if (!e->pst_Particles || !e->uw_Count) continue;
        MATH_tdst_Vector axisA, axisB;
        PGEN_SpriteAxes(o, g, e, &axisA, &axisB);
        if (fixedSize)
        {
            const float h = (g->ul_Flags & PGEN_Cul_Square) ? g->f_WidthMin : g->f_HeightMin;
            MATH_ScaleVector(&axisA, &axisA, g->f_WidthMin);
            MATH_ScaleVector(&axisB, &axisB, h);
        }
        // The quad index runs on across emitters, because all of them fill one geometry.
        for (int32_t i = 0; i < e->uw_Count; ++i, ++q)
        {
            const PGEN_tdst_Particle& p = e->pst_Particles[i];
            float w = 1.0f, h = 1.0f;
            if (!fixedSize) PGEN_ParticleSize(g, &p, &w, &h);
            MATH_tdst_Vector A, B;
            if (p.ul_Flags & PGEN_Cul_Placed)
            {
                // A placed particle keeps a quaternion in its speed and rotation fields. The
                // fourth part is stored as float bits in an integer field, hence the byte copy; a
                // numeric conversion would change its value.
                MATH_tdst_Quaternion quat{p.st_Speed.x, p.st_Speed.y, p.st_Speed.z, 0.0f};
                std::memcpy(&quat.w, &p.ul_Rotation, 4);
                MATH_tdst_Matrix m;
                MATH_SetIdentityMatrix(&m);
                MATH_QuaternionToMatrix(&m, &quat);
                // The size is needed here even when it is fixed, because the axes come from the
                // quaternion and not from the scaled emitter axes.
                PGEN_ParticleSize(g, &p, &w, &h);
                MATH_ScaleVector(&A, &m.I, w);
                MATH_ScaleVector(&B, &m.J, h);
            }
            else
            {
                MATH_ScaleVector(&A, &axisA, w);
                MATH_ScaleVector(&B, &axisB, h);
                // Rotations below one table step (1/1024 of a turn) leave the axes alone.
                if (p.ul_Rotation >> 22) TurnAxes(p.ul_Rotation, &A, &B);
            }
            // The corners run -A-B, -A+B, +A+B, +A-B, in the same order as the four UVs of a cell.
            // The axes are half extents: a width value of 0.5 along a unit axis gives a quad one
            // unit wide.
            MATH_tdst_Vector* v = geo->dst_Point + 4 * q;
            MATH_SubVector(&v[0], &p.st_Pos, &A);
            MATH_SubVector(&v[0], &v[0], &B);
            MATH_SubVector(&v[1], &p.st_Pos, &A);
            MATH_AddVector(&v[1], &v[1], &B);
            MATH_AddVector(&v[2], &p.st_Pos, &A);
            MATH_AddVector(&v[2], &v[2], &B);
            MATH_AddVector(&v[3], &p.st_Pos, &A);
            MATH_SubVector(&v[3], &v[3], &B);
            const uint32_t colour = PGEN_ul_ParticleColour(g, &p);
            for (int k = 0; k < 4; ++k) colours[4 * q + k] = colour;

            // Frame f addresses texture coordinates 4f..4f+3 on 8 bits; placed
            // particles turn the cell by quarter turns (flags bits 4..5).
            uint32_t frame = (p.ul_Flags >> 8) & 0x7F;
            // A frame number beyond the sheet shows the first cell, so no index passes the
            // reserved UVs.
            if (int32_t(frame) >= cells) frame = 0;
            const uint32_t base = (4 * frame) & 0xFF;
            const uint32_t turn = (p.ul_Flags & PGEN_Cul_Placed) ? (p.ul_Flags >> 4) & 3 : 0;
            uint16_t uvs[4];
            // Shifting the corner order turns the picture but not the quad: frame 5 starts at 20,
            // and one quarter turn gives 21, 22, 23, 20.
            for (uint32_t k = 0; k < 4; ++k) uvs[k] = uint16_t(base + ((k + turn) & 3));
            GEO_tdst_Triangle* t = geo->dst_Element[0].dst_Triangle + 2 * q;
            const uint16_t first = uint16_t(4 * q);
            // The two triangles share the diagonal from corner 0 to corner 2 and have the same
            // winding.
            t[0] = {{first, uint16_t(first + 1), uint16_t(first + 2)}, {uvs[0], uvs[1], uvs[2]}, 0};
            t[1] = {{uint16_t(first + 2), uint16_t(first + 3), first}, {uvs[2], uvs[3], uvs[0]}, 0};
        }
    }

    // Drawn through the work object with the generator object's material.
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    OBJ_tdst_Visual* wv = VisualOf(FX_gst_Work.pst_WorkObject);
    if (!d || !wv) return;
    OBJ_tdst_Visual* ov = VisualOf(o);
    // The work object borrows the material for this one render and gives it up afterwards, so
    // later users of the shared object do not draw with it.
    wv->pst_Material = ov ? ov->pst_Material : nullptr;
    const uint32_t savedMask = d->ul_CurrentDrawMask;
    d->ul_CurrentDrawMask = (d->ul_CurrentDrawMask & ~0x4000120u) | 0x800u;
    GEO_Render(FX_gst_Work.pst_WorkObject);
    d->ul_CurrentDrawMask = savedMask;
    wv->pst_Material = nullptr;
}

// Draws the instance object once per particle by overwriting its absolute matrix; the matrix saved
// at the start is put back after the loop.
void PGEN_DrawInstances(OBJ_tdst_GameObject* o)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(o);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    OBJ_tdst_GameObject* inst = g ? g->pst_InstanceObject : nullptr;
    if (!list || !inst || !inst->pst_Matrices) return;
    const MATH_tdst_Matrix rest = *OBJ_pst_GetAbsoluteMatrix(inst);
    MATH_tdst_Vector restScale{1, 1, 1};
    // The object's own scale is read once, so that each particle's size can multiply it and not
    // replace it.
    if (MATH_b_TestScaleType(&rest)) MATH_GetMatrixScale(&restScale, &rest);
    for (int32_t ei = 0; ei < list->l_Count; ++ei)
    {
        const PGEN_tdst_Emitter& e = list->pst_Emitters[ei];
        for (int32_t i = 0; e.pst_Particles && i < e.uw_Count; ++i)
        {
            const PGEN_tdst_Particle& p = e.pst_Particles[i];
            float w = 0, h = 0;
            PGEN_ParticleSize(g, &p, &w, &h);
            // Particles with practically no width are skipped; the width alone scales all three
            // axes, and the height is not used.
            if (w < 0.0001f) continue;
            MATH_tdst_Matrix m = rest;
            const uint32_t a1 = p.ul_Rotation >> 22;
            // The first angle comes from the particle, the other two from an optional array with a
            // pair for each particle.
            const uint32_t a2 = e.pul_Angles ? e.pul_Angles[2 * i] >> 22 : 0;
            const uint32_t a3 = e.pul_Angles ? e.pul_Angles[2 * i + 1] >> 22 : 0;
            // For a placed particle the rotation field holds quaternion bits, not an angle, so it
            // is not used here.
            if (!(p.ul_Flags & PGEN_Cul_Placed) && (a1 || a2 || a3))
            {
                // The factor is 2 pi / 1024: step 256 gives about 1.5708 radians.
                MATH_RotateMatrixX(&m, float(a1) * 0.0061359233f);
                MATH_RotateMatrixY(&m, float(a2) * 0.0061359233f);
                MATH_RotateMatrixZ(&m, float(a3) * 0.0061359233f);
            }
            m.T = p.st_Pos;
            m.lType |= MATH_Cul_TypeTranslation;
            // A resting scale of 2 and a particle width of 0.5 give a scale of 1.
            const MATH_tdst_Vector s{restScale.x * w, restScale.y * w, restScale.z * w};
            MATH_SetMatrixScale(&m, &s);
            *OBJ_pst_GetAbsoluteMatrix(inst) = m;
            GFX_DisplayObject(inst);
        }
    }
    *OBJ_pst_GetAbsoluteMatrix(inst) = rest;
}

void PGEN_Render(OBJ_tdst_GameObject* o)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(o);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!g || !list || !d) return;
    if (!(g->ul_Flags & PGEN_Cul_Active))
    {
        o->uc_StateFlags |= OBJ_C_StateFlag_KeptHidden;  // the generator has finished
        return;
    }
    // Outside the sorted pass a depth-sorted generator is only queued with its view depth, and
    // neither updated nor drawn; that happens when it is rendered with the pass flag set.
    if (!(d->ul_ObjectFlags & kInSortedPass) && (g->ul_Flags & PGEN_Cul_DepthSorted))
    {
        const MATH_tdst_Matrix* top = d->st_MatrixStack.pst_Top;
        GDI_DepthList_AddElementAt(d, o, top ? top->T.z : 0.0f);
        return;
    }
    // A reinitialised generator rebuilds the lists of every object that shows it.
    if (list->l_Generation != g->l_RestartCount) PGEN_ResetEmitters(g, list);
    // The frame number stops the particles from advancing again when the object is rendered more
    // than once in a frame.
    if (list->l_LastDrawnFrame != int32_t(d->ul_FrameCounter))
    {
        if (ENG_gb_Running && !(g->ul_Flags & PGEN_Cul_Frozen) && !(o->ul_ControlFlags & kPaused))
        {
            if (!(g->ul_Flags & PGEN_Cul_NoUpdate)) PGEN_Update(o, g, list, TIM_gf_FrameTime, false);
            // The active flag is read again after the update, so a generator that became inactive
            // there does not emit.
            if ((g->ul_Flags & PGEN_Cul_Active) && !(g->ul_Flags & PGEN_Cul_NoEmission))
                PGEN_Emit(o, g, list, TIM_gf_FrameTime, 0, false);
        }
        list->l_LastDrawnFrame = int32_t(d->ul_FrameCounter);
    }
    bool any = false;
    for (int32_t i = 0; i < list->l_Count && !any; ++i) any = list->pst_Emitters[i].uw_Count > 0;
    // Tested after the update, so a hidden object's particles keep moving.
    if (!OBJ_b_IsHiddenThisFrame(o) && any)
    {
        const uint32_t savedFlags = d->ul_ObjectFlags;
        d->ul_ObjectFlags |= kDrawNow;
        // Outside a flush, the first matrix of the stack is made current in place of the object's
        // own, so particle positions are not transformed by the object a second time.
        const bool push = !(d->ul_ObjectFlags & GDI_Cul_OF_Flushing);
        if (push && GDI_PushMatrix(&d->st_MatrixStack, &d->st_MatrixStack.ast_Matrices[0]))
        {
            *d->st_MatrixStack.pst_Top = d->st_MatrixStack.ast_Matrices[0];
        }
        GDI_SetCurrentMatrixToTop(d);
        if ((g->ul_Flags & PGEN_Cul_Instances) && g->pst_InstanceObject)
            PGEN_DrawInstances(o);
        else
            PGEN_DrawSprites(o);
        d->ul_ObjectFlags = savedFlags;
        if (push) GDI_RestoreMatrix(&d->st_MatrixStack);
        GDI_SetCurrentMatrixToTop(d);
    }
    // Runs for hidden and empty objects too, and after the draw, which walks the same emitter
    // list.
    PGEN_RemoveDeadEmitters(g, list);
}

GEO_tdst_Geometry* PGEN_pst_SpriteGeometry()
{
    // The shared work geometry is refilled by each PGEN_DrawSprites call and can be null, so the
    // caller should use it at once and test it first.
    return FX_gst_Work.pst_WorkGeometry;
}
