// Further screen and world effects (types 6, 7, 8, 14, 15, 18, 20, 21).

#include "gfx/FXworld.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/CAMcamera.h"
#include "gfx/FXcommon.h"
#include "gfx/FXflares.h"
#include "gfx/FXtypes.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIscatter.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "sdk/MATHs/MATHfast.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{

using V = MATH_tdst_Vector;

// PutQuad stores vertex numbers in 16 bits. With 16383 quads the last vertex is 4 * 16382 + 3 =
// 65531, which still fits, so the setters refuse larger element counts.
constexpr int32_t kMaxElements = 16383;
constexpr float kPi = 3.14159265f;

using namespace MATH_Val;

/// A screen point in pixels at depth, as a world point.
V ScreenToWorld(float x, float y, float depth)
{
    V out = {0, 0, 0};
    const GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // Without a current display there is no camera to unproject with, so the result is the origin.
    if (!d) return out;
    const V p = {x, y, depth};
    CAM_ScreenToWorld(&d->st_Camera, &out, &p);
    return out;
}

float ScreenWidth()
{
    return GDI_gpst_CurrentDisplay ? float(GDI_gpst_CurrentDisplay->l_ScreenWidth) : 0.0f;
}
float ScreenHeight()
{
    return GDI_gpst_CurrentDisplay ? float(GDI_gpst_CurrentDisplay->l_ScreenHeight) : 0.0f;
}

/// Quad k of the work arrays: vertices 4k..4k+3, quad UVs 0..3, one colour.
void PutQuad(FX_tdst_WorkArrays& w, uint32_t k, const V& a, const V& b, const V& c, const V& d, uint32_t colour)
{
    // The four corners must be passed in ring order, because the two triangles share the diagonal
    // from a to c. For k = 2 the quad takes vertices 8 to 11 and triangles 4 and 5, so the caller
    // must have reserved four vertices and two triangles per quad.
    w.pst_Points[4 * k] = a, w.pst_Points[4 * k + 1] = b, w.pst_Points[4 * k + 2] = c, w.pst_Points[4 * k + 3] = d;
    // The colour array can be null, in which case the quad gets no vertex colours.
    for (int i = 0; i < 4 && w.pul_Colours; ++i) w.pul_Colours[4 * k + i] = colour;
    const uint16_t i = uint16_t(4 * k);
    FX_SetTriangle(&w.pst_Triangles[2 * k], i, uint16_t(i + 1), uint16_t(i + 2), 0, 1, 2);
    FX_SetTriangle(&w.pst_Triangles[2 * k + 1], uint16_t(i + 2), uint16_t(i + 3), i, 2, 3, 0);
}

template <class T>
T* Payload(FX_tdst_Effect* e)
{
    return static_cast<T*>(e->p_Data);
}

// ---------------------------------------------------------------------------
// Smoke puffs (type 6).

void* SmokeCreate(OBJ_tdst_GameObject*)
{
    // The zeroed block leaves the puff array null with count and capacity 0, so no puff can be
    // added until parameter 6100 sets a capacity. The end colour also starts at zero.
    auto* p = static_cast<FX_tdst_Smoke*>(FX_AllocZeroed(sizeof(FX_tdst_Smoke)));
    p->f_Lifetime = 2.0f;
    p->f_Damping = 0.9f;
    p->f_StartSize = 0.5f;
    p->f_EndSize = 2.0f;
    p->ul_StartColour = 0xFFFFFFFFu;
    return p;
}

void SmokeFree(FX_tdst_Effect* e)
{
    FX_FreeArray(reinterpret_cast<void**>(&Payload<FX_tdst_Smoke>(e)->dst_Puffs));
}

// Parameter 6100 resizes the puff array and 6103 emits one puff. The emitted puff copies the spawn
// position and velocity held at that moment, so those must be set first; the value passed with
// 6103 is ignored, and a full array drops the request.
void SmokeSetInt(void* data, int32_t param, int32_t v, uint16_t)
{
    auto* p = static_cast<FX_tdst_Smoke*>(data);
    if (param == 6100)
    {
        if (v < 0 || v > kMaxElements) return;  // refused
        FX_tdst_Puff* old = p->dst_Puffs;
        // A capacity of 0 leaves the array null, and the old one is released below.
        p->dst_Puffs = v ? static_cast<FX_tdst_Puff*>(FX_AllocZeroed(uint64_t(v) * sizeof(FX_tdst_Puff))) : nullptr;
        // The count is cut before the copy so that memcpy stays within the new block. Shrinking
        // from 10 live puffs to 4 keeps the first four.
        if (p->l_Count > v) p->l_Count = v;
        if (old && p->dst_Puffs) std::memcpy(p->dst_Puffs, old, size_t(p->l_Count) * sizeof(FX_tdst_Puff));
        FX_FreeArray(reinterpret_cast<void**>(&old));
        p->l_Capacity = v;
    }
    else if (param == 6103 && p->l_Count < p->l_Capacity && p->dst_Puffs)
        p->dst_Puffs[p->l_Count++] = {p->st_SpawnPosition, p->st_SpawnVelocity, 0.0f};
}

// Puffs advance in fixed steps of 1/60 second, so damping does not depend on the frame rate. The
// simulation runs before the visibility test, so puffs keep ageing while the owner is out of view.
int32_t SmokeRender(FX_tdst_Effect* e)
{
    auto* p = Payload<FX_tdst_Smoke>(e);
    p->f_Carry += TIM_gf_FrameTime;
    // Only whole steps are taken and the rest is carried over: a carry of 0.04 s gives 2.4, so n =
    // 2 and about 0.0067 s stays for the next frame.
    const int32_t n = int32_t(p->f_Carry * 60.0f);
    p->f_Carry -= float(n) / 60.0f;
    if (n > 0)
        for (int32_t i = 0; i < p->l_Count;)
        {
            FX_tdst_Puff& q = p->dst_Puffs[i];
            q.f_Age += float(n) / 60.0f;
            if (q.f_Age >= p->f_Lifetime)
            {
                // The last puff fills the gap and i stays put, so the moved puff is aged and
                // tested in this same pass. Array order is therefore not kept.
                q = p->dst_Puffs[--p->l_Count];
                continue;
            }
            for (int32_t s = 0; s < n; ++s)
            {
                // The position moves with the velocity as it was before this step's damping. With
                // damping 0.9, two steps move a puff by (1 + 0.9) / 60 of its starting velocity.
                q.st_Position = Add(q.st_Position, Scale(q.st_Velocity, 1.0f / 60.0f));
                q.st_Velocity = Scale(q.st_Velocity, p->f_Damping);
            }
            ++i;
        }
    if (p->l_Count <= 0 || !FX_b_OwnerVisible(e)) return 1;
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    // Each puff needs four vertices and two triangles, while the four UVs are shared by all quads.
    FX_tdst_WorkArrays w = FX_Work(uint32_t(4 * p->l_Count), 4, uint32_t(2 * p->l_Count), true, 0);
    FX_SetQuadUVs(w.pst_UVs);
    for (int32_t i = 0; i < p->l_Count; ++i)
    {
        const FX_tdst_Puff& q = p->dst_Puffs[i];
        // The test avoids a division by zero; a puff with no lifetime can still get here on a
        // frame that took no whole step.
        const float t = p->f_Lifetime > 0.0f ? q.f_Age / p->f_Lifetime : 1.0f;
        // Half the edge length, growing linearly with age. With sizes 0.5 and 2.0 a puff at half
        // its life is 1.25 wide, so h = 0.625.
        const float h = 0.5f * (p->f_StartSize + (p->f_EndSize - p->f_StartSize) * t);
        // Building the corners from the camera's right and up vectors keeps the puff facing the
        // viewer.
        const V r = Scale(cam.st_Right, h), u = Scale(cam.st_Up, h);
        const V& c = q.st_Position;
        PutQuad(w, uint32_t(i), Add(Sub(c, r), u), Add(Add(c, r), u), Sub(Add(c, r), u), Sub(Sub(c, r), u),
                MATH_BlendColor(p->ul_StartColour, p->ul_EndColour, t));
    }
    FX_DrawWork(0x100 | 0x20, 0x800);
    return 1;
}

// Marks a table entry whose parameter goes to the type's setter function instead of being written
// straight to a field.
constexpr uint16_t S = FX_Cuw_DescSetter;
const uint16_t kSmokeFloat[21] = {offsetof(FX_tdst_Smoke, f_Lifetime), offsetof(FX_tdst_Smoke, f_Damping),
                                  offsetof(FX_tdst_Smoke, f_StartSize), offsetof(FX_tdst_Smoke, f_EndSize)};
// Entries follow the parameter number: 0 and 3 stand for 6100 and 6103, the two that SmokeSetInt
// handles, and the colours between them are plain fields.
const uint16_t kSmokeInt[20] = {S, offsetof(FX_tdst_Smoke, ul_StartColour), offsetof(FX_tdst_Smoke, ul_EndColour), S};
const uint16_t kSmokeVector[20] = {offsetof(FX_tdst_Smoke, st_SpawnPosition), offsetof(FX_tdst_Smoke, st_SpawnVelocity)};

// ---------------------------------------------------------------------------
// Screen grid (type 7).

void* GridCreate(OBJ_tdst_GameObject*)
{
    auto* g = static_cast<FX_tdst_Grid*>(FX_AllocZeroed(sizeof(FX_tdst_Grid)));
    // Eight is also the upper limit, since GridRender clamps both numbers to the size of the
    // arrays.
    g->uc_Rows = g->uc_Columns = 8;
    for (uint32_t& c : g->aul_Colours) c = 0xFFFFFFFFu;
    // Sizes are fractions of the screen, so the default eight cells of 0.1 span 0.8 of its width
    // and height.
    for (int i = 0; i < 8; ++i) g->af_RowHeights[i] = g->af_ColumnWidths[i] = 0.1f;
    return g;
}

// For 7201 and 7202, x is the row or column index and y its size. For 7203, x is the row, y the
// column and z the colour index. Indices outside the arrays are ignored.
void GridSetVector(void* data, int32_t param, const MATH_tdst_Vector* v, uint16_t)
{
    auto* g = static_cast<FX_tdst_Grid*>(data);
    if (param == 7201 || param == 7202)
    {
        float* a = param == 7201 ? g->af_RowHeights : g->af_ColumnWidths;
        const int32_t index = int32_t(v->x);
        // An index of -1 sets all eight entries to the same size.
        if (index == -1)
            for (int i = 0; i < 8; ++i) a[i] = v->y;
        else if (index >= 0 && index < 8)
            a[index] = v->y;
    }
    else if (param == 7203)
    {
        const int32_t row = int32_t(v->x), column = int32_t(v->y);
        // Rows are always eight cells apart, whatever the column count in use, so row 2, column 3
        // is cell 19. Only the low three bits of the colour index are kept: 9 becomes 1.
        if (row >= 0 && row < 8 && column >= 0 && column < 8) g->auc_Cells[row * 8 + column] = uint8_t(int32_t(v->z) & 7);
    }
}

int32_t GridRender(FX_tdst_Effect* e)
{
    auto* g = Payload<FX_tdst_Grid>(e);
    // The arrays hold eight rows and eight columns.
    const uint32_t rows = g->uc_Rows > 8 ? 8 : g->uc_Rows, columns = g->uc_Columns > 8 ? 8 : g->uc_Columns;
    if (!rows || !columns) return 1;
    // The position holds screen fractions in x and y, and the depth used for unprojection in z.
    const float W = ScreenWidth(), H = ScreenHeight(), z = g->st_Position.z;
    FX_tdst_WorkArrays w = FX_Work(4 * rows * columns, 4, 2 * rows * columns, true, 0);
    FX_SetQuadUVs(w.pst_UVs);
    float y = g->st_Position.y * H;
    uint32_t k = 0;
    for (uint32_t i = 0; i < rows; ++i)
    {
        // Row heights and column widths may differ, so x and y are running sums. With a 640 pixel
        // screen, a position of 0.1 and widths of 0.1, the first column runs from 64 to 128 and
        // the second from 128 to 192.
        const float h = g->af_RowHeights[i] * H;
        float x = g->st_Position.x * W;
        for (uint32_t j = 0; j < columns; ++j)
        {
            const float cw = g->af_ColumnWidths[j] * W;
            PutQuad(w, k++, ScreenToWorld(x, y, z), ScreenToWorld(x + cw, y, z), ScreenToWorld(x + cw, y + h, z),
                    ScreenToWorld(x, y + h, z), g->aul_Colours[g->auc_Cells[i * 8 + j] & 7]);
            x += cw;
        }
        y += h;
    }
    FX_DrawWork(0x100 | 0x20, 0x800);
    return 1;
}

// The first three entries carry a width flag for fields narrower than 32 bits. The plain numbers
// are byte offsets into the struct, so they must be kept in step with its layout.
const uint16_t kGridInt[20] = {uint16_t(offsetof(FX_tdst_Grid, uw_Word) | FX_Cuw_DescInt16),
                               uint16_t(offsetof(FX_tdst_Grid, uc_Rows) | FX_Cuw_DescInt8),
                               uint16_t(offsetof(FX_tdst_Grid, uc_Columns) | FX_Cuw_DescInt8),
                               4, 8, 12, 16, 20, 24, 28, 32};
const uint16_t kGridVector[20] = {offsetof(FX_tdst_Grid, st_Position), S, S, S};

// ---------------------------------------------------------------------------
// Motion streak (type 8).

void* StreakCreate(OBJ_tdst_GameObject*)
{
    auto* s = static_cast<FX_tdst_MotionStreak*>(FX_AllocZeroed(sizeof(FX_tdst_MotionStreak)));
    s->f_TimeLeft = 1.0f;
    s->f_Width = 1.0f;
    s->ul_Colour = 0xFFFFFFFFu;
    // An x of -1 means that no earlier position has been recorded yet; StreakRender tests for
    // exactly this value.
    s->af_Previous[0] = -1.0f;
    return s;
}

// Draws a ribbon from the point's last position to its present one. The last position is kept in
// camera space, so the streak shows motion relative to the view: a still point also streaks when
// the camera turns. Returns 0 once the time has run out.
int32_t StreakRender(FX_tdst_Effect* e)
{
    auto* s = Payload<FX_tdst_MotionStreak>(e);
    const GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    s->f_TimeLeft -= TIM_gf_FrameTime;
    if (s->f_TimeLeft < 0.0f) return 0;
    if (!d) return 1;
    const V pos = {s->af_Position[0], s->af_Position[1], s->af_Position[2]};
    V now;
    MATH_TransformPoint(&now, &d->st_Camera.st_InverseMatrix, &pos);
    if (s->af_Previous[0] == -1.0f)
    {
        // The first frame has nothing to connect to, so it only records the position.
        s->af_Previous[0] = now.x, s->af_Previous[1] = now.y, s->af_Previous[2] = now.z;
        return 1;
    }
    const V prevCam = {s->af_Previous[0], s->af_Previous[1], s->af_Previous[2]};
    // A last position that is not in front of the camera ends the effect.
    if (prevCam.z <= 0.0f) return 0;
    V prev;
    // Today's camera matrix takes last frame's camera-space position back into the world, which
    // gives the place the point would hold had it moved with the camera.
    MATH_TransformPoint(&prev, &d->st_Camera.st_Matrix, &prevCam);
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    // The side vector is perpendicular to both the line of sight and the streak, which turns the
    // ribbon's flat side to the viewer. Half the width goes to each side.
    const V side = Scale(Unit(Cross(Sub(pos, cam.st_Position), Sub(pos, prev))), 0.5f * s->f_Width);
    FX_tdst_WorkArrays w = FX_Work(4, 4, 2, true, 0);
    FX_SetQuadUVs(w.pst_UVs);
    PutQuad(w, 0, Add(pos, side), Add(prev, side), Sub(prev, side), Sub(pos, side), s->ul_Colour);
    FX_DrawWork(0x100 | 0x20, 0x800);
    // Stored only after drawing, because the quad above needs the old value.
    s->af_Previous[0] = now.x, s->af_Previous[1] = now.y, s->af_Previous[2] = now.z;
    return 1;
}

// These tables hold literal byte offsets into FX_tdst_MotionStreak; moving a field means changing
// them too.
const uint16_t kStreakFloat[21] = {0, 4, 8, 12, 16};
const uint16_t kStreakInt[20] = {20};
const uint16_t kStreakVector[20] = {20};

// ---------------------------------------------------------------------------
// Screen mask (type 14).

void* MaskCreate(OBJ_tdst_GameObject*)
{
    return FX_AllocZeroed(sizeof(FX_tdst_ScreenMask));
}

// Covers the screen except for a rectangular hole, which can close in from the full screen to its
// target and later open out again. Returns 0 when the closing phase ends.
int32_t MaskRender(FX_tdst_Effect* e)
{
    auto* m = Payload<FX_tdst_ScreenMask>(e);
    const float W = ScreenWidth(), H = ScreenHeight();
    float* r = m->af_Rect;
    if (m->l_Flags & 0x3)
    {
        // Flag 0x2 says the rectangle is given in screen fractions, flag 0x1 that it is a centre
        // with half sizes. With both set, {0.5, 0.5, 0.25, 0.25} on 640 x 480 becomes {320, 240,
        // 160, 120} and then the corners {160, 120, 480, 360}.
        if (m->l_Flags & 0x2) r[0] *= W, r[1] *= H, r[2] *= W, r[3] *= H;
        if (m->l_Flags & 0x1)
        {
            const float cx = r[0], cy = r[1], hx = r[2], hy = r[3];
            r[0] = cx - hx, r[1] = cy - hy, r[2] = cx + hx, r[3] = cy + hy;
        }
        // The rectangle was converted in place, so the flags must be cleared or the next frame
        // would scale it again.
        m->l_Flags &= ~0x3;
    }
    // f: 0 the whole screen, 1 the target rectangle.
    float f = 1.0f;
    if (m->l_Flags & 0x100)
    {
        m->f_Timer += TIM_gf_FrameTime;
        // Nothing is drawn during the delay.
        if (m->f_Timer < m->f_Delay) return 1;
        const float t = m->f_Timer - m->f_Delay;
        if (m->f_OpeningTime > 0.0f && t < m->f_OpeningTime)
            f = t / m->f_OpeningTime;
        else
        {
            // The opening phase ends here with f at 1. Resetting the timer lets a closing phase,
            // flag 0x200, count from zero on the next frame if it is also set.
            m->l_Flags &= ~0x100;
            m->f_Timer = 0.0f;
        }
    }
    else if (m->l_Flags & 0x200)
    {
        m->f_Timer += TIM_gf_FrameTime;
        // This test also keeps a closing time of zero from reaching the division below.
        if (m->f_Timer >= m->f_ClosingTime) return 0;
        f = 1.0f - m->f_Timer / m->f_ClosingTime;
    }
    // Each edge is interpolated between the screen border and the target. For a target from 160 to
    // 480 on a 640 pixel screen, f = 0.5 gives a hole from 80 to 560.
    const float L = r[0] * f, T = r[1] * f, R = W + (r[2] - W) * f, B = H + (r[3] - H) * f;
    const float z = 0.1f;
    FX_tdst_WorkArrays w = FX_Work(12, 4, 8, true, 0);
    FX_SetQuadUVs(w.pst_UVs);
    // Vertices 0 to 3 are the screen corners, 4 to 7 the corners of the hole, and 8 to 11 the
    // points where the hole's left and right edges meet the top and bottom of the screen.
    const float xy[12][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}, {L, T}, {R, T}, {R, B}, {L, B}, {L, 0}, {R, 0}, {R, H}, {L, H}};
    for (int i = 0; i < 12; ++i)
    {
        w.pst_Points[i] = ScreenToWorld(xy[i][0], xy[i][1], z);
        if (w.pul_Colours) w.pul_Colours[i] = m->ul_Colour;
    }
    // Four strips of two triangles: left and right over the full height, then top and bottom only
    // between L and R, so the strips do not overlap. Even triangles take UVs 0, 1, 2 and odd ones
    // 2, 3, 0.
    const uint16_t tri[8][3] = {{0, 8, 11}, {11, 3, 0}, {8, 9, 5}, {5, 4, 8}, {9, 1, 2}, {2, 10, 9}, {7, 6, 10}, {10, 11, 7}};
    for (int t = 0; t < 8; ++t)
        FX_SetTriangle(&w.pst_Triangles[t], tri[t][0], tri[t][1], tri[t][2], uint16_t((t & 1) ? 2 : 0),
                       uint16_t((t & 1) ? 3 : 1), uint16_t((t & 1) ? 0 : 2));
    FX_DrawWork(0x100 | 0x20, 0x800);
    if (m->l_Flags & 0x10)
    {
        // Two quads per side, outside the rectangle, the corners inset.
        FX_tdst_WorkArrays b = FX_Work(24, 4, 16, true, 0);
        FX_SetQuadUVs(b.pst_UVs);
        // Border entries 0 to 3 are the widths on the left, top, right and bottom; entry 4
        // shortens each side at both ends.
        const float in = m->af_Border[4];
        const float* bw = m->af_Border;
        // Each row holds the two ends of a side on the hole's edge, then the outward offset. With
        // L = 160, T = 120, B = 360, an inset of 10 and a left width of 4, the left side runs from
        // y = 130 to 350 and spans x = 156 to 160.
        const float sides[4][6] = {{L, T + in, L, B - in, -bw[0], 0}, {L + in, T, R - in, T, 0, -bw[1]},
                                   {R, T + in, R, B - in, bw[2], 0},  {L + in, B, R - in, B, 0, bw[3]}};
        for (int s = 0; s < 4; ++s)
        {
            const float* q = sides[s];
            const float mx = (q[0] + q[2]) * 0.5f, my = (q[1] + q[3]) * 0.5f;
            // Points 0 to 2 are start, middle and end on the hole's edge, and 3 to 5 the same
            // three moved outward. The two quads of a side share points 1 and 4.
            const float pts[6][2] = {{q[0], q[1]}, {mx, my}, {q[2], q[3]}, {q[0] + q[4], q[1] + q[5]},
                                     {mx + q[4], my + q[5]}, {q[2] + q[4], q[3] + q[5]}};
            for (int i = 0; i < 6; ++i)
            {
                b.pst_Points[6 * s + i] = ScreenToWorld(pts[i][0], pts[i][1], z);
                if (b.pul_Colours) b.pul_Colours[6 * s + i] = m->ul_BorderColour;
            }
            const uint16_t o = uint16_t(6 * s);
            FX_SetTriangle(&b.pst_Triangles[4 * s], o, uint16_t(o + 1), uint16_t(o + 4), 0, 1, 2);
            FX_SetTriangle(&b.pst_Triangles[4 * s + 1], uint16_t(o + 4), uint16_t(o + 3), o, 2, 3, 0);
            FX_SetTriangle(&b.pst_Triangles[4 * s + 2], uint16_t(o + 1), uint16_t(o + 2), uint16_t(o + 5), 0, 1, 2);
            FX_SetTriangle(&b.pst_Triangles[4 * s + 3], uint16_t(o + 5), uint16_t(o + 4), uint16_t(o + 1), 2, 3, 0);
        }
        FX_DrawWork(0x100 | 0x20, 0x800);
    }
    return 1;
}

// Byte offsets into FX_tdst_ScreenMask, to be kept in step with its layout.
const uint16_t kMaskFloat[21] = {12, 16, 20, 24, 28, 32, 36, 44, 48, 52, 56, 60};
const uint16_t kMaskInt[20] = {0, 4, 8};

// ---------------------------------------------------------------------------
// Screen wipe (type 15).

void* WipeCreate(OBJ_tdst_GameObject*)
{
    return FX_AllocZeroed(sizeof(FX_tdst_ScreenWipe));
}

// Runs through four timed phases: clear, covering, fully covered and uncovering. The value b goes
// 0, 0 to 1, 1, then 1 to 0. Returns 0 when all four have passed.
int32_t WipeRender(FX_tdst_Effect* e)
{
    auto* p = Payload<FX_tdst_ScreenWipe>(e);
    p->f_Elapsed += TIM_gf_FrameTime;
    // The loop below takes finished phases off t, leaving the time within the current one. With
    // durations 1, 2, 1, 2 and 3.5 s elapsed, t = 0.5 in phase 2. A phase of zero length is
    // skipped.
    float t = p->f_Elapsed, b = 0.0f;
    int phase = 0;
    while (phase < 4 && t >= p->af_Durations[phase]) t -= p->af_Durations[phase++];
    if (phase >= 4) return 0;
    if (phase == 1) b = p->af_Durations[1] > 0.0f ? t / p->af_Durations[1] : 1.0f;
    else if (phase == 2) b = 1.0f;
    else if (phase == 3) b = p->af_Durations[3] > 0.0f ? 1.0f - t / p->af_Durations[3] : 0.0f;
    const float W = ScreenWidth(), H = ScreenHeight(), cx = W * 0.5f, cy = H * 0.5f;
    // Half the screen diagonal, so a circle of this radius about the centre reaches the screen's
    // corners.
    const float R = 0.5f * std::sqrt(W * W + H * H), z = 0.055f;
    FX_tdst_WorkArrays w = FX_Work(32, 4, 16, true, 0);
    FX_SetQuadUVs(w.pst_UVs);
    for (int j = 0; j < 8; ++j)
    {
        // Eight squares of side R each hinge on a point of that circle and turn by 90 degrees as b
        // goes from 0 to 1. For j = 0 the hinge is (R, 0): at b = 0 the square spans x from R to
        // 2R, outside the circle, and at b = 1 it spans x from 0 to R and y from -R to 0, touching
        // the centre. Together the turned squares cover the circle.
        const float a = float(j) * kPi / 4.0f, a2 = a - b * kPi / 2.0f;
        const float Ax = R * MATH_f_FastCos(a), Ay = R * MATH_f_FastSin(a);
        const float Bx = R * MATH_f_FastCos(a2), By = R * MATH_f_FastSin(a2);
        // This edge is the one above turned by a right angle, which keeps the shape square at any
        // angle.
        const float Cx = R * MATH_f_FastSin(a2), Cy = -R * MATH_f_FastCos(a2);
        PutQuad(w, uint32_t(j), ScreenToWorld(cx + Ax, cy + Ay, z), ScreenToWorld(cx + Ax + Bx, cy + Ay + By, z),
                ScreenToWorld(cx + Ax + Bx + Cx, cy + Ay + By + Cy, z), ScreenToWorld(cx + Ax + Cx, cy + Ay + Cy, z),
                p->ul_Colour);
    }
    FX_DrawWork(0x100 | 0x20, 0x800);
    return 1;
}

const uint16_t kWipeFloat[21] = {4, 8, 12, 16};
const uint16_t kWipeInt[20] = {0};

// ---------------------------------------------------------------------------
// Sun burst (type 18).

void MakeRays(FX_tdst_SunBurst* p)
{
    // Rays are made in pairs, so the count is first made even and limited to 128.
    const int32_t n = FX_l_SunBurstRayCount(p->l_RayCount);
    p->l_RayCount = n;
    // SunRender draws l_Rays, not l_RayCount, so a newly written count takes effect only when the
    // rays are rebuilt.
    p->l_Rays = n;
    const float* f = p->af_Params;
    for (int32_t k = 0; k < n / 2; ++k)
    {
        // Both rays of a pair share a base angle. With 32 rays there are 16 pairs, 22.5 degrees
        // apart before the jitter.
        const float base = float(k) * 2.0f * kPi / float(n / 2);
        for (int32_t s = 0; s < 2; ++s)
        {
            // Parameters 0 to 4 describe the first ray of each pair and 5 to 9 the second, so two
            // kinds of ray alternate around the burst.
            const float* q = f + 5 * s;  // jitter, length range, width range
            FX_tdst_Ray& r = p->ast_Rays[2 * k + s];
            float angle = base + FX_f_Random(-q[0], q[0]);
            angle = std::fmod(angle, 2.0f * kPi);
            // fmod keeps the sign of its input, so a negative jittered angle has to be lifted into
            // the range from 0 to a full turn.
            if (angle < 0.0f) angle += 2.0f * kPi;
            r.f_Length = FX_f_Random(q[1], q[2]);
            r.f_Width = FX_f_Random(q[3], q[4]);
            const float sector = angle / (kPi / 4.0f);
            // Each ray remembers the two 45 degree sectors it lies between and how far along it
            // is. An angle of 60 degrees gives 1.333: sector 1, next 2, fraction 0.333. The mask
            // wraps a value that rounds up to 8 back to sector 0.
            r.l_Sector = int32_t(sector) & 7;
            r.l_Next = (r.l_Sector + 1) & 7;
            r.f_Fraction = sector - std::floor(sector);
            r.f_Cos = MATH_f_FastCos(angle);
            r.f_Sin = MATH_f_FastSin(angle);
        }
    }
}

void* SunCreate(OBJ_tdst_GameObject*)
{
    auto* p = static_cast<FX_tdst_SunBurst*>(FX_AllocZeroed(sizeof(FX_tdst_SunBurst)));
    // After the two ray groups of five come the ray scale (10), the spread of the depth samples
    // (11), the fade time (12) and the distance from the camera (13).
    const float defaults[14] = {0.2f, 10.0f, 15.0f, 1.0f, 2.0f, 0.2f, 2.0f, 4.0f, 2.0f, 3.0f, 3.0f, 1.0f, 0.1f, 10.0f};
    std::memcpy(p->af_Params, defaults, sizeof defaults);
    p->l_RayCount = 32;
    // Sets flags 0x4 and 0x8: the point is a world position, and its visibility is sampled from
    // the depth buffer.
    p->l_Flags = 12;
    for (float& s : p->af_Sectors) s = 1.0f;
    // Must come last, since it reads the parameters and the ray count set above.
    MakeRays(p);
    return p;
}

void SunSetInt(void* data, int32_t param, int32_t, uint16_t)
{
    // The value is ignored; the rays are rebuilt from the parameters and count already stored, so
    // those must be written first.
    if (param == 18100) MakeRays(static_cast<FX_tdst_SunBurst*>(data));
}

V SunCentre(const FX_tdst_SunBurst* p)
{
    if (p->l_Flags & 0x4) return p->st_Point;
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    // Without flag 0x4 the point is a direction. The centre is put at a fixed distance from the
    // camera along it, so moving the camera brings it no closer.
    return Add(cam.st_Position, Scale(Unit(p->st_Point), p->af_Params[13]));
}

int32_t SunRender(FX_tdst_Effect* e)
{
    auto* p = Payload<FX_tdst_SunBurst>(e);
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return 1;
    const V centre = SunCentre(p);
    float target[8];
    for (float& t : target) t = 1.0f;
    if ((p->l_Flags & 0x8) || p->uc_ForcedHidden)
    {
        // Bits 0 to 7 stand for the sectors and bit 8 for the centre. All start as hidden, which
        // is what remains when the centre is behind the camera or hiding is forced.
        uint32_t hidden = 0x1FF;
        V q;
        GDI_TransformProjectPoints(&q, &centre, 1, &d->st_Camera);
        const bool behind = q.x == GDI_Cf_BehindCamera || !(q.z > 0.0f);
        if (behind)
            p->l_Flags |= 0x1000000;
        else
            p->l_Flags &= ~0x1000000;
        if (!behind && !p->uc_ForcedHidden)
        {
            static const float offsets[8][2] = {{1, 0},       {-0.3f, 0.7f},  {-0.7f, 0.3f}, {-0.7f, -0.3f},
                                                {-0.3f, -0.7f}, {0.3f, -0.7f}, {0.7f, -0.3f}, {0.7f, 0.3f}};
            const float r = p->af_Params[11];
            hidden = FX_b_DepthSampleHidden(&d->st_Camera, &q, 0, 0) ? 0x100u : 0u;
            for (int j = 0; j < 8; ++j)
                if (FX_b_DepthSampleHidden(&d->st_Camera, &q, offsets[j][0] * r, offsets[j][1] * r)) hidden |= 1u << j;
        }
        // The low half now holds this frame's result and the high half the previous one.
        p->ul_History = (p->ul_History << 16) | hidden;
        for (int j = 0; j < 8; ++j)
        {
            // Averages the last two frames: a sector seen in both gets 1, in one of them 0.5, in
            // neither 0. A centre hidden this frame halves that again, so 0.5 becomes 0.25.
            const int seen = !(p->ul_History & (1u << j)) + !(p->ul_History & (1u << (16 + j)));
            target[j] = float(seen) * 0.5f;
            if (p->ul_History & 0x100) target[j] *= 0.5f;
        }
        // The history has been updated, but the sector brightness stays as it was while the centre
        // is behind the camera.
        if (behind) return 1;
    }
    const float rate = TIM_gf_FrameTime > 0.0f ? p->af_Params[12] / TIM_gf_FrameTime : 1.0f;
    for (int j = 0; j < 8; ++j)
    {
        float& s = p->af_Sectors[j];
        // Moves a part of the way to the target each frame. With a fade time of 0.1 and a 1/60 s
        // frame the rate is 6, so a sixth of the gap is closed. Keeping the divisor at 1 or more
        // prevents overshoot on long frames.
        s += (target[j] - s) / (rate > 1.0f ? rate : 1.0f);
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    }
    if (p->l_Rays <= 0) return 1;
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    FX_tdst_WorkArrays w = FX_Work(uint32_t(3 * p->l_Rays), 3, uint32_t(p->l_Rays), true, 0);
    // The first vertex of each ray, at the centre, takes the middle of one texture edge, and the
    // two outer vertices take the corners of the opposite edge.
    w.pst_UVs[0] = {0.5f, 0.0f}, w.pst_UVs[1] = {0.0f, 1.0f}, w.pst_UVs[2] = {1.0f, 1.0f};
    uint32_t k = 0;
    for (int32_t i = 0; i < p->l_Rays; ++i)
    {
        const FX_tdst_Ray& r = p->ast_Rays[i];
        // Blending the two neighbouring sectors avoids a jump in brightness at their border.
        // Sectors of 1.0 and 0.4 with a fraction of 0.333 give about 0.8.
        const float v = p->af_Sectors[r.l_Sector] * (1.0f - r.f_Fraction) + p->af_Sectors[r.l_Next] * r.f_Fraction;
        const uint32_t colour = MATH_ScaleColor(p->ul_Colour, v);
        // A ray scaled down to zero colour is left out, so k counts drawn rays and can fall behind
        // i.
        if (!colour) continue;
        // The ray lies in the camera plane: from the centre along its angle,
        // its base widened across it; lengths in tenths of offset 52's scale.
        const float scale = p->af_Params[10] * 0.1f;
        const V dir = Add(Scale(cam.st_Right, r.f_Cos), Scale(cam.st_Up, r.f_Sin));
        const V across = Add(Scale(cam.st_Right, -r.f_Sin), Scale(cam.st_Up, r.f_Cos));
        // With the default scale parameter of 3 the factor is 0.3, so the first ray group, with
        // lengths from 10 to 15, reaches 3 to 4.5 units from the centre.
        const V tip = Add(centre, Scale(dir, r.f_Length * scale));
        const V half = Scale(across, 0.5f * r.f_Width * scale);
        w.pst_Points[3 * k] = centre;
        w.pst_Points[3 * k + 1] = Sub(tip, half);
        w.pst_Points[3 * k + 2] = Add(tip, half);
        for (int c = 0; c < 3 && w.pul_Colours; ++c) w.pul_Colours[3 * k + c] = colour;
        FX_SetTriangle(&w.pst_Triangles[k], uint16_t(3 * k), uint16_t(3 * k + 1), uint16_t(3 * k + 2), 0, 1, 2);
        ++k;
    }
    if (!k) return 1;
    // Space was reserved for all rays, so the triangle count is cut to those actually written
    // before drawing.
    FX_WorkGeometry_SetElementTriangles(0, k);
    FX_DrawWork(0x100 | 0x20, 0x800);
    return 1;
}

struct SunTables
{
    uint16_t floats[21], ints[20];
    SunTables()
    {
        // The fourteen parameters are consecutive four-byte floats, so their offsets are computed
        // instead of listed.
        for (int i = 0; i < 14; ++i) floats[i] = uint16_t(offsetof(FX_tdst_SunBurst, af_Params) + 4 * i);
        ints[0] = S;
        ints[1] = offsetof(FX_tdst_SunBurst, l_RayCount);
        ints[2] = offsetof(FX_tdst_SunBurst, ul_Colour);
        ints[3] = offsetof(FX_tdst_SunBurst, l_Flags);
        ints[4] = uint16_t(offsetof(FX_tdst_SunBurst, uc_ForcedHidden) | FX_Cuw_DescInt8);
    }
};
// Static storage is zeroed before the constructor runs, so the entries it does not fill are zero.
const SunTables kSun;
const uint16_t kSunVector[20] = {offsetof(FX_tdst_SunBurst, st_Point)};

// ---------------------------------------------------------------------------
// Ghost trail (type 20).

void OwnerFrame(OBJ_tdst_GameObject* o, V* position, V* second, V* third)
{
    // Gives the owner's position and its second and third axes in world space. An object without a
    // matrix is treated as standing unrotated at the origin.
    const MATH_tdst_Matrix* m = o->pst_Matrices;
    if (!m)
    {
        *position = {0, 0, 0}, *second = {0, 1, 0}, *third = {0, 0, 1};
        return;
    }
    const V by = {0, 1, 0}, bz = {0, 0, 1};
    // Rotating without scale keeps the owner's scale out of directions that callers use for
    // movement and quad size.
    MATH_RotateVectorNoScale(second, m, &by);
    MATH_RotateVectorNoScale(third, m, &bz);
    *position = m->T;
}

void* GhostCreate(OBJ_tdst_GameObject* owner)
{
    if (!owner) return nullptr;
    auto* p = static_cast<FX_tdst_GhostTrail*>(FX_AllocZeroed(sizeof(FX_tdst_GhostTrail)));
    V second;
    OwnerFrame(owner, &p->st_Position, &second, &p->st_Plane);
    p->st_Travel = Scale(second, -1.0f);
    p->f_Lifetime = 5.0f;
    p->f_Growth = 1.0f;
    p->f_Interval = 0.2f;
    p->f_Speed = 1.0f;
    p->ul_NewColour = 0xFFFFFFFFu;
    return p;
}

void GhostFree(FX_tdst_Effect* e)
{
    FX_FreeArray(reinterpret_cast<void**>(&Payload<FX_tdst_GhostTrail>(e)->dst_Elements));
}

// Only parameter 20100 is handled. The value -1 stops the trail: no new ghosts are made, the
// existing ones live out their time, and GhostRender then returns 0. Values from 0 to the limit
// set the capacity, and other negative values are refused.
void GhostSetInt(void* data, int32_t param, int32_t v, uint16_t)
{
    auto* p = static_cast<FX_tdst_GhostTrail*>(data);
    if (param != 20100) return;
    if (v == -1)
    {
        p->l_Flags |= 1;
        return;
    }
    if (v < 0 || v > kMaxElements) return;  // refused
    FX_tdst_Ghost* old = p->dst_Elements;
    p->dst_Elements = v ? static_cast<FX_tdst_Ghost*>(FX_AllocZeroed(uint64_t(v) * sizeof(FX_tdst_Ghost))) : nullptr;
    // As for the smoke, the count is cut before the copy so that it fits the new array.
    if (p->l_Count > v) p->l_Count = v;
    if (old && p->dst_Elements) std::memcpy(p->dst_Elements, old, size_t(p->l_Count) * sizeof(FX_tdst_Ghost));
    FX_FreeArray(reinterpret_cast<void**>(&old));
    p->l_Capacity = v;
}

int32_t GhostRender(FX_tdst_Effect* e)
{
    auto* p = Payload<FX_tdst_GhostTrail>(e);
    const float ft = TIM_gf_FrameTime;
    if (!(p->l_Flags & 1) && p->f_Interval >= 0.0f && e->pst_Owner)
    {
        p->f_Carry += ft;
        // A long frame can release several ghosts at once, all at the owner's present position. An
        // interval of 0.2 with 0.45 s carried gives two ghosts and leaves 0.05 s.
        while (p->f_Carry > p->f_Interval && p->l_Count < p->l_Capacity && p->dst_Elements)
        {
            FX_tdst_Ghost& g = p->dst_Elements[p->l_Count++];
            V second;
            OwnerFrame(e->pst_Owner, &g.st_Position, &second, &g.st_Plane);
            g.st_Axis = Scale(second, -1.0f);
            g.f_TimeLeft = p->f_Lifetime;
            // An interval of zero means a single ghost. Setting the interval to -1 then makes the
            // test above fail on later frames, and the break avoids looping on an interval that
            // would take nothing off the carry.
            if (p->f_Interval == 0.0f)
            {
                p->f_Interval = -1.0f;
                break;
            }
            p->f_Carry -= p->f_Interval;
        }
    }
    for (int32_t i = 0; i < p->l_Count;)
    {
        FX_tdst_Ghost& g = p->dst_Elements[i];
        g.f_TimeLeft -= ft;
        if (g.f_TimeLeft < 0.0f)
        {
            // Filling the gap with the last ghost leaves i unchanged so that the moved one is
            // updated too.
            g = p->dst_Elements[--p->l_Count];
            continue;
        }
        g.st_Position = Add(g.st_Position, Scale(g.st_Axis, ft * p->f_Speed));
        ++i;
    }
    // An empty trail ends only after it has been stopped; otherwise it waits for the next ghost.
    if (p->l_Count == 0) return (p->l_Flags & 1) ? 0 : 1;
    if (!FX_b_OwnerVisible(e)) return 1;
    FX_tdst_WorkArrays w = FX_Work(uint32_t(4 * p->l_Count), 4, uint32_t(2 * p->l_Count), true, 0);
    FX_SetQuadUVs(w.pst_UVs);
    for (int32_t i = 0; i < p->l_Count; ++i)
    {
        const FX_tdst_Ghost& g = p->dst_Elements[i];
        // Size grows with age: with a lifetime of 5, 3 s left and a growth of 1, half is 1, giving
        // a quad 2 units across.
        const float half = 0.5f * (p->f_Lifetime - g.f_TimeLeft) * p->f_Growth;
        // The quad is spanned by the stored plane vector and its cross product with the axis. It
        // therefore lies across the direction of travel, and does not turn towards the camera.
        const V a = Scale(g.st_Plane, half), b = Scale(Cross(g.st_Axis, g.st_Plane), half);
        // The fraction of life left is 1 for a new ghost and 0 for a spent one, so the colour runs
        // from the new one to the old one.
        const float t = p->f_Lifetime > 0.0f ? g.f_TimeLeft / p->f_Lifetime : 0.0f;
        const V& c = g.st_Position;
        PutQuad(w, uint32_t(i), Sub(Sub(c, a), b), Sub(Add(c, a), b), Add(Add(c, a), b), Add(Sub(c, a), b),
                MATH_BlendColor(p->ul_OldColour, p->ul_NewColour, t));
    }
    FX_DrawWork(0x100 | 0x20, 0x800);
    return 1;
}

const uint16_t kGhostFloat[21] = {offsetof(FX_tdst_GhostTrail, f_Lifetime), offsetof(FX_tdst_GhostTrail, f_Growth),
                                  offsetof(FX_tdst_GhostTrail, f_Interval), offsetof(FX_tdst_GhostTrail, f_Speed)};
const uint16_t kGhostInt[20] = {S, offsetof(FX_tdst_GhostTrail, ul_NewColour), offsetof(FX_tdst_GhostTrail, ul_OldColour)};
const uint16_t kGhostVector[20] = {offsetof(FX_tdst_GhostTrail, st_Position), offsetof(FX_tdst_GhostTrail, st_Travel),
                                   offsetof(FX_tdst_GhostTrail, st_Plane)};

// ---------------------------------------------------------------------------
// Glow (type 21).

void* GlowCreate(OBJ_tdst_GameObject* owner)
{
    // The starting position and axis come from the owner, so no effect data is made without one.
    if (!owner) return nullptr;
    auto* p = static_cast<FX_tdst_Glow*>(FX_AllocZeroed(sizeof(FX_tdst_Glow)));
    V second, third;
    OwnerFrame(owner, &p->st_Position, &second, &third);
    p->st_Axis = Scale(second, -1.0f);
    p->f_Size = 1.0f;
    p->f_StretchCap = 0.8f;
    p->ul_Colour = 0xFFFFFFFFu;
    return p;
}

// Draws a diamond facing the camera, with one of its points pulled out along the axis. The default
// stretch of zero leaves it even.
int32_t GlowRender(FX_tdst_Effect* e)
{
    auto* p = Payload<FX_tdst_Glow>(e);
    if (!FX_b_OwnerVisible(e)) return 1;
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    const V d = Unit(Sub(p->st_Position, cam.st_Position));
    const V side = Scale(Unit(Cross(d, p->st_Axis)), p->f_Size);
    // For a unit axis this is 0 when the axis points straight at the camera, 1 when it lies across
    // the view and 2 when it points away. The default cap limits it to 0.8, so an axis seen from
    // the side gets 0.8 times the stretch.
    float g = MATH_f_DotProduct(&d, &p->st_Axis) + 1.0f;
    if (g > p->f_StretchCap) g = p->f_StretchCap;
    const V offset = Scale(p->st_Axis, g * p->f_Stretch);
    const V up = Scale(Unit(Cross(side, d)), p->f_Size);
    V top = Add(p->st_Position, up), bottom = Sub(p->st_Position, up);
    // The stretch goes on the point on the far side from the camera.
    if (MATH_f_DotProduct(&up, &p->st_Axis) >= 0.0f)
        top = Add(top, offset);
    else
        bottom = Add(bottom, offset);
    FX_tdst_WorkArrays w = FX_Work(4, 4, 2, true, 0);
    FX_SetQuadUVs(w.pst_UVs);
    // The corners go round the diamond as side, top, other side and bottom, the ring order PutQuad
    // needs.
    PutQuad(w, 0, Add(p->st_Position, side), top, Sub(p->st_Position, side), bottom, p->ul_Colour);
    FX_DrawWork(0x100 | 0x20, 0x800);
    return 1;
}

const uint16_t kGlowFloat[21] = {offsetof(FX_tdst_Glow, f_Size), offsetof(FX_tdst_Glow, f_StretchCap),
                                 offsetof(FX_tdst_Glow, f_Stretch)};
const uint16_t kGlowInt[20] = {offsetof(FX_tdst_Glow, l_Int21100), offsetof(FX_tdst_Glow, ul_Colour),
                               offsetof(FX_tdst_Glow, l_Int21102)};
const uint16_t kGlowVector[20] = {offsetof(FX_tdst_Glow, st_Position), offsetof(FX_tdst_Glow, st_Axis)};

}  // namespace

int32_t FX_l_SunBurstRayCount(int32_t requested)
{
    if (requested <= 0) return 0;
    // Testing the limit first also keeps the addition below from overflowing.
    if (requested >= 128) return 128;
    // Rounds odd counts up, since MakeRays works in pairs: 5 becomes 6 and 6 stays 6.
    return (requested + 1) & ~1;
}

// Smoke and the ghost trail are the two types here with a free function, because their payload
// owns a separately allocated array.
const FX_tdst_TypeOps FX_gst_SmokeOps = {&SmokeCreate, &SmokeFree, &SmokeRender, nullptr, nullptr, &SmokeSetInt,
                                         nullptr, nullptr, nullptr, kSmokeFloat, kSmokeInt, kSmokeVector, nullptr};
const FX_tdst_TypeOps FX_gst_GridOps = {&GridCreate, nullptr, &GridRender, nullptr, nullptr, nullptr, &GridSetVector,
                                        nullptr, nullptr, nullptr, kGridInt, kGridVector, nullptr};
const FX_tdst_TypeOps FX_gst_MotionStreakOps = {&StreakCreate, nullptr, &StreakRender, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, kStreakFloat, kStreakInt, kStreakVector,
                                                nullptr};
const FX_tdst_TypeOps FX_gst_MaskOps = {&MaskCreate, nullptr, &MaskRender, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, kMaskFloat, kMaskInt, nullptr, nullptr};
const FX_tdst_TypeOps FX_gst_WipeOps = {&WipeCreate, nullptr, &WipeRender, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, kWipeFloat, kWipeInt, nullptr, nullptr};
const FX_tdst_TypeOps FX_gst_SunBurstOps = {&SunCreate, nullptr, &SunRender, nullptr, nullptr, &SunSetInt, nullptr,
                                            nullptr, nullptr, kSun.floats, kSun.ints, kSunVector, nullptr};
const FX_tdst_TypeOps FX_gst_GhostOps = {&GhostCreate, &GhostFree, &GhostRender, nullptr, nullptr, &GhostSetInt,
                                         nullptr, nullptr, nullptr, kGhostFloat, kGhostInt, kGhostVector, nullptr};
const FX_tdst_TypeOps FX_gst_GlowOps = {&GlowCreate, nullptr, &GlowRender, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, kGlowFloat, kGlowInt, kGlowVector, nullptr};
