// Beams (type 1), bolts (type 2) and drop sprays (type 9).

#include "gfx/FXbeams.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/ENGine/ENGmain.h"
#include "gfx/FXcommon.h"
#include "gfx/FXtypes.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "sdk/MATHs/MATHfast.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{

using V = MATH_tdst_Vector;

using namespace MATH_Val;

/// The side of a camera-facing band from start to end: the closest point of
/// the segment to the camera, crossed with the segment; fallback when zero.
V BandSide(const V& start, const V& end, const V& fallback, float width)
{
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    const V d = Sub(end, start);
    const float dd = Dot(d, d);
    // Projects the camera onto the segment and clamps to its ends. A segment of no length takes t
    // = 0 instead of dividing by zero.
    float t = dd > 0.0f ? Dot(Sub(cam.st_Position, start), d) / dd : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const V k = Add(start, Scale(d, t));
    // The cross product vanishes when the camera lies on the segment's line, so no side faces it
    // and the fallback decides.
    V s = Unit(Cross(Sub(k, cam.st_Position), d));
    if (MATH_b_NullVector(&s)) s = fallback;
    // Callers add and subtract this vector, so width is half of the band's full width.
    return Scale(s, width);
}

// ---------------------------------------------------------------------------
// Beam.

void* BeamCreate(OBJ_tdst_GameObject*)
{
    // The cap length stays 0 from the zeroed allocation, so a new beam is drawn as one plain quad.
    auto* b = static_cast<FX_tdst_Beam*>(FX_AllocZeroed(sizeof(FX_tdst_Beam)));
    b->st_Start = {-10, 0, 0};
    b->st_End = {10, 10, 0};
    b->st_Fallback = {0, 0, 1};
    b->f_Width = 0.1f;
    b->ul_Colour = 0xFFFFFFFFu;
    return b;
}

// Draws the beam as a camera-facing quad, or with a cap length as a solid core between two caps
// that fade out towards the ends. The caps are cut out of the beam's length, not added to it.
int32_t BeamRender(FX_tdst_Effect* e)
{
    auto* b = static_cast<FX_tdst_Beam*>(e->p_Data);
    const V d = Sub(b->st_End, b->st_Start);
    if (b->f_CapLength > 0.0f)
    {
        const float len = Length(d);
        // The cap vector below divides by the length.
        if (len == 0.0f) return 1;
        float k = b->f_CapLength, inner = len - 2.0f * k;
        // Caps longer than the beam meet in the middle: length 3 with caps of 2 gives inner 0 and
        // k = 1.5.
        if (inner < 0.0f)
        {
            inner = 0.0f;
            k = len * 0.5f;
        }
        const V c = Scale(d, k / len);
        const V s = BandSide(b->st_Start, b->st_End, b->st_Fallback, b->f_Width);
        const V a = Add(b->st_Start, c), z = Sub(b->st_End, c);
        FX_tdst_WorkArrays w = FX_Work(8, 8, 6, true, 0);
        w.pst_Points[0] = Add(a, s), w.pst_Points[1] = Sub(a, s);
        w.pst_Points[2] = Sub(z, s), w.pst_Points[3] = Add(z, s);
        w.pst_Points[4] = Add(b->st_Start, s), w.pst_Points[5] = Sub(b->st_Start, s);
        w.pst_Points[6] = Sub(b->st_End, s), w.pst_Points[7] = Add(b->st_End, s);
        // The texture repeats every 10 units, counted from the start of the core. Length 10 with
        // caps of 2 runs from -0.2 over 0 and 0.6 to 0.8.
        const float u0 = 0.0f, u1 = inner / 10.0f, uS = -k / 10.0f, uE = (inner + k) / 10.0f;
        const GEO_tdst_UV uvs[8] = {{u0, 0}, {u0, 1}, {u1, 1}, {u1, 0}, {uS, 0}, {uS, 1}, {uE, 1}, {uE, 0}};
        std::memcpy(w.pst_UVs, uvs, sizeof uvs);
        // Points 0 to 3 bound the core and keep the full colour. Points 4 to 7 are the outer ends,
        // where clearing just the top byte fades the cap without shifting its hue.
        for (int i = 0; i < 8 && w.pul_Colours; ++i) w.pul_Colours[i] = i < 4 ? b->ul_Colour : (b->ul_Colour & 0x00FFFFFFu);
        // Two triangles each for the core, the start cap and the end cap. Points and texture
        // coordinates share the same indices.
        const uint16_t tri[6][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 1}, {1, 0, 4}, {3, 2, 6}, {6, 7, 3}};
        for (int t = 0; t < 6; ++t)
            FX_SetTriangle(&w.pst_Triangles[t], tri[t][0], tri[t][1], tri[t][2], tri[t][0], tri[t][1], tri[t][2]);
    }
    else
    {
        const V s = BandSide(b->st_Start, b->st_End, b->st_Fallback, b->f_Width);
        FX_tdst_WorkArrays w = FX_Work(4, 4, 2, true, 0);
        w.pst_Points[0] = Add(b->st_Start, s), w.pst_Points[1] = Sub(b->st_Start, s);
        w.pst_Points[2] = Sub(b->st_End, s), w.pst_Points[3] = Add(b->st_End, s);
        FX_SetQuadUVs(w.pst_UVs);
        for (int i = 0; i < 4 && w.pul_Colours; ++i) w.pul_Colours[i] = b->ul_Colour;
        FX_SetTriangle(&w.pst_Triangles[0], 0, 1, 2, 0, 1, 2);
        FX_SetTriangle(&w.pst_Triangles[1], 2, 3, 0, 2, 3, 0);
    }
    FX_DrawWork(0x100 | 0x20, 0x800);
    return 1;
}

// Byte offsets into the effect's data; a field's place in the list is its index, so reordering
// changes which field an index reaches. Slots after the listed ones hold 0.
const uint16_t kBeamFloat[21] = {offsetof(FX_tdst_Beam, f_Width), offsetof(FX_tdst_Beam, f_CapLength)};
const uint16_t kBeamInt[20] = {offsetof(FX_tdst_Beam, ul_Colour)};
const uint16_t kBeamVector[20] = {offsetof(FX_tdst_Beam, st_Start), offsetof(FX_tdst_Beam, st_End),
                                  offsetof(FX_tdst_Beam, st_Fallback)};

// ---------------------------------------------------------------------------
// Bolt.

constexpr int32_t kMaxBoltPoints = 16383;

void* BoltCreate(OBJ_tdst_GameObject*)
{
    auto* b = static_cast<FX_tdst_Bolt*>(FX_AllocZeroed(sizeof(FX_tdst_Bolt)));
    b->st_Start = {-10, -10, 3};
    b->st_End = {10, 10, 3};
    b->st_Axis = {0, 0, 1};
    b->f_Width = 0.1f;
    b->f_Amplitude = 2.0f;
    // Equal, huge times switch off both the end and the retraction, which needs f_EndTime greater
    // than f_RetractStart.
    b->f_RetractStart = b->f_EndTime = 3.4028220e38f;
    // The points themselves are allocated by BoltAdjust at the first render.
    b->l_Requested = 15;
    b->ul_Colour = 0xFFFFFFFFu;
    return b;
}

void BoltFree(FX_tdst_Effect* e)
{
    FX_FreeArray(reinterpret_cast<void**>(&static_cast<FX_tdst_Bolt*>(e->p_Data)->dst_Points));
}

/// Brings the point array to the count the requested one gives, resampling
/// the old points at the matching subdivision positions.
void BoltAdjust(FX_tdst_Bolt* b)
{
    int32_t req = b->l_Requested;
    if (req < 0) req = b->l_Count;  // refused: negative counts keep the points
    // The cap is 2^14 - 1, itself a valid point count. With both ends that makes 16385 pairs, or
    // 32770 vertices, which still fit the 16-bit triangle indices.
    if (req > kMaxBoltPoints) req = kMaxBoltPoints;
    const int32_t n = FX_l_BoltPointCount(req);
    // The second test catches a count that agrees while the array's presence does not, such as
    // points wanted but none allocated.
    if (n == b->l_Count && (n == 0) == (b->dst_Points == nullptr)) return;
    FX_tdst_BoltPoint* old = b->dst_Points;
    const int32_t m = old ? b->l_Count : 0;
    b->dst_Points = nullptr;
    b->l_Count = n;
    if (n > 0)
    {
        b->dst_Points = static_cast<FX_tdst_BoltPoint*>(FX_AllocZeroed(uint64_t(n) * sizeof(FX_tdst_BoltPoint)));
        // Even spacing with angle and radius 0, a straight bolt: three points lie at 0.25, 0.5 and
        // 0.75. Points not taken from the old array below keep these values.
        for (int32_t i = 0; i < n; ++i) b->dst_Points[i] = {0.0f, 0.0f, float(i + 1) / float(n + 1)};
        if (m > 0 && n < m)
        {
            // Counts are 2^k - 1, so count + 1 divides evenly. Going from 15 to 7 gives ratio 2
            // and keeps old points 1, 3, 5 up to 13.
            const int32_t ratio = (m + 1) / (n + 1);
            for (int32_t i = 0; i < n; ++i) b->dst_Points[i] = old[(i + 1) * ratio - 1];
        }
        else if (m > 0 && n > m)
        {
            // The reverse mapping: from 7 to 15, old point i lands at 2i + 1 and the points
            // between start out straight.
            const int32_t ratio = (n + 1) / (m + 1);
            for (int32_t i = 0; i < m; ++i) b->dst_Points[(i + 1) * ratio - 1] = old[i];
        }
    }
    // Released only now, since the resampling above reads from it.
    FX_FreeArray(reinterpret_cast<void**>(&old));
}

// Jags the bolt by midpoint displacement. Level i splits it into 2^i spans and pulls each span's
// middle point towards the average of its two ends plus a random offset that halves per level.
// Coarse levels must run first, because finer ones average the points just moved.
void BoltAnimate(FX_tdst_Bolt* b)
{
    const int32_t n = b->l_Count;
    int32_t levels = 0;
    while ((1 << levels) - 1 < n) ++levels;
    const FX_tdst_BoltPoint startEnd[2] = {{0, 0, 0}, {0, 0, 1}};
    // Indices outside the array stand for the bolt's ends, whose radius of 0 keeps them pinned.
    auto at = [&](int32_t i) -> const FX_tdst_BoltPoint& {
        return i < 0 ? startEnd[0] : (i >= n ? startEnd[1] : b->dst_Points[i]);
    };
    for (int32_t i = 0; i < levels; ++i)
    {
        // Half a span, counted in points. With 15 points, level 0 has h = 8 and moves point 7
        // between the two ends; level 3 has h = 1 and moves every even point.
        const int32_t h = 1 << (levels - 1 - i);
        const float spread = 6.2831855f / float(1 << i);
        for (int32_t j = 0; j < (1 << i); ++j)
        {
            const int32_t mid = (2 * j + 1) * h - 1;
            if (mid < 0 || mid >= n) continue;
            const FX_tdst_BoltPoint& l = at(2 * j * h - 1);
            const FX_tdst_BoltPoint& r = at((2 * j + 2) * h - 1);
            FX_tdst_BoltPoint& p = b->dst_Points[mid];
            const float angle = (l.f_Angle + r.f_Angle) * 0.5f + FX_f_Random(-spread, spread);
            const float radius = (l.f_Radius + r.f_Radius) * 0.5f + FX_f_Random(0.0f, b->f_Amplitude / float(1 << i));
            p.f_Position = (l.f_Position + r.f_Position) * 0.5f;
            // Angle and radius ease by 1/h per call, so of 15 points the middle one drifts an
            // eighth of the way while the finest jump straight to their target. The step does not
            // depend on the frame time.
            p.f_Angle += (angle - p.f_Angle) / float(h);
            p.f_Radius += (radius - p.f_Radius) / float(h);
        }
    }
}

// A coarse visibility test that reads the camera's view matrix and side planes, so both must be
// current. It rejects only when both ends are behind the camera or outside the same plane; a bolt
// that crosses the view passes.
bool InFront(const V& start, const V& end)
{
    const GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return false;
    V a, c;
    MATH_TransformPoint(&a, &d->st_Camera.st_InverseMatrix, &start);
    MATH_TransformPoint(&c, &d->st_Camera.st_InverseMatrix, &end);
    if (a.z < 0.01f && c.z < 0.01f) return false;
    for (const MATH_tdst_Vector& n : d->st_Camera.ast_SidePlanes)
        if (!MATH_b_NullVector(&n) && Dot(n, a) < 0.0f && Dot(n, c) < 0.0f) return false;  // inward normals
    return true;
}

// Ages the bolt, brings its points to the requested count, moves them, and draws the part left by
// growth and retraction as one camera-facing strip. Out of view, the bolt still ages and resizes
// but its shape rests.
int32_t BoltRender(FX_tdst_Effect* e)
{
    auto* b = static_cast<FX_tdst_Bolt*>(e->p_Data);
    b->f_Elapsed += TIM_gf_FrameTime;
    if (b->f_Elapsed > b->f_EndTime) return 0;
    BoltAdjust(b);
    // A requested count of 0 leaves no array, and then nothing is drawn.
    if (!b->dst_Points) return 1;
    if (!FX_b_OwnerVisible(e) || !InFront(b->st_Start, b->st_End)) return 1;
    // While the engine is not running the bolt is still drawn, in its last shape.
    if (ENG_gb_Running) BoltAnimate(b);

    const int32_t n = b->l_Count;
    const V d = Sub(b->st_End, b->st_Start);
    const V j = Unit(Cross(b->st_Axis, d));
    // A zero fallback lets the null test below spot the degenerate case and use the axis instead.
    // This one side, taken from the straight line between the ends, serves the whole strip.
    V side = BandSide(b->st_Start, b->st_End, V{0, 0, 0}, b->f_Width);
    if (MATH_b_NullVector(&side)) side = Scale(b->st_Axis, b->f_Width);
    // The polyline: the ends and the points, with their place along the bolt.
    std::vector<V> pts(size_t(n) + 2);
    std::vector<float> along(size_t(n) + 2);
    pts[0] = b->st_Start, along[0] = 0.0f;
    for (int32_t k = 0; k < n; ++k)
    {
        const FX_tdst_BoltPoint& p = b->dst_Points[k];
        // Angle 0 pushes a point along j and a quarter turn pushes it along the axis; the radius
        // scales the push.
        const V jag = Add(Scale(j, MATH_f_FastCos(p.f_Angle)), Scale(b->st_Axis, MATH_f_FastSin(p.f_Angle)));
        pts[size_t(k) + 1] = Add(Add(b->st_Start, Scale(d, p.f_Position)), Scale(jag, p.f_Radius));
        along[size_t(k) + 1] = p.f_Position;
    }
    pts[size_t(n) + 1] = b->st_End, along[size_t(n) + 1] = 1.0f;

    // Growth and retraction cut the polyline to [lo, hi] of its points.
    b->f_Elapsed += TIM_gf_FrameTime;
    // Both limits are measured in polyline points. With n = 15 they span 0 to 16: halfway through
    // growth hi is 8, and halfway through retraction lo is 8.
    float hi = float(n + 1), lo = 0.0f;
    if (b->f_GrowthTime > 0.0f && b->f_Elapsed < b->f_GrowthTime) hi *= b->f_Elapsed / b->f_GrowthTime;
    if (b->f_Elapsed > b->f_RetractStart && b->f_EndTime > b->f_RetractStart)
        lo = float(n + 1) * (b->f_Elapsed - b->f_RetractStart) / (b->f_EndTime - b->f_RetractStart);
    // Nothing is left once retraction has caught up with growth.
    if (!(hi > lo)) return 1;
    auto pointAt = [&](float x, V* p, float* a) {
        // At x = n + 1 the index is held at n and f becomes 1, giving the last point without
        // reading past it.
        const int32_t i = int32_t(x) < n + 1 ? int32_t(x) : n;
        const float f = x - float(i);
        *p = Add(pts[size_t(i)], Scale(Sub(pts[size_t(i) + 1], pts[size_t(i)]), f));
        *a = along[size_t(i)] + (along[size_t(i) + 1] - along[size_t(i)]) * f;
    };
    std::vector<V> line;
    std::vector<float> u;
    std::vector<uint32_t> colours;
    V p;
    float a;
    pointAt(lo, &p, &a);
    line.push_back(p), u.push_back(a);
    // Adds the whole points strictly between the cuts: lo = 2.5 and hi = 5 add points 3 and 4, and
    // pointAt supplies both ends.
    for (int32_t i = int32_t(lo) + 1; float(i) < hi; ++i) line.push_back(pts[size_t(i)]), u.push_back(along[size_t(i)]);
    pointAt(hi, &p, &a);
    line.push_back(p), u.push_back(a);
    for (size_t i = 0; i < line.size(); ++i)
    {
        // The bolt's own ends are fully transparent.
        const bool end = (i == 0 && lo == 0.0f) || (i + 1 == line.size() && hi == float(n + 1));
        // A cut made by growth or retraction is not one of the bolt's own ends, so it keeps the
        // full colour.
        colours.push_back(end ? 0u : b->ul_Colour);
    }
    const uint32_t pairs = uint32_t(line.size());
    const bool textured = b->l_Flags & 0x2;
    // The line has at least its two cut ends, so pairs - 1 cannot wrap. A textured bolt needs its
    // own coordinates for each vertex; otherwise four corners are shared by all segments.
    FX_tdst_WorkArrays w = FX_Work(2 * pairs, textured ? 2 * pairs : 4, 2 * (pairs - 1), true, 0);
    for (uint32_t i = 0; i < pairs; ++i)
    {
        w.pst_Points[2 * i] = Add(line[i], side);
        w.pst_Points[2 * i + 1] = Sub(line[i], side);
        if (w.pul_Colours) w.pul_Colours[2 * i] = w.pul_Colours[2 * i + 1] = colours[i];
        if (textured) w.pst_UVs[2 * i] = {u[i], 0.0f}, w.pst_UVs[2 * i + 1] = {u[i], 1.0f};
    }
    if (!textured) w.pst_UVs[0] = {0, 0}, w.pst_UVs[1] = {0, 1}, w.pst_UVs[2] = {1, 0}, w.pst_UVs[3] = {1, 1};
    for (uint32_t i = 0; i + 1 < pairs; ++i)
    {
        const uint16_t a0 = uint16_t(2 * i), a1 = uint16_t(2 * i + 1), b0 = uint16_t(2 * i + 2), b1 = uint16_t(2 * i + 3);
        if (textured)
        {
            FX_SetTriangle(&w.pst_Triangles[2 * i], a0, a1, b1, a0, a1, b1);
            FX_SetTriangle(&w.pst_Triangles[2 * i + 1], b1, b0, a0, b1, b0, a0);
        }
        else
        {
            // The shared corners spread the whole texture over each segment, instead of once along
            // the bolt.
            FX_SetTriangle(&w.pst_Triangles[2 * i], a0, a1, b1, 0, 1, 3);
            FX_SetTriangle(&w.pst_Triangles[2 * i + 1], b1, b0, a0, 3, 2, 0);
        }
    }
    FX_DrawWork(0x100 | 0x20, 0x800);
    return 1;
}

const uint16_t kBoltFloat[21] = {offsetof(FX_tdst_Bolt, f_Width),       offsetof(FX_tdst_Bolt, f_Amplitude),
                                 offsetof(FX_tdst_Bolt, f_Elapsed),     offsetof(FX_tdst_Bolt, f_GrowthTime),
                                 offsetof(FX_tdst_Bolt, f_RetractStart), offsetof(FX_tdst_Bolt, f_EndTime)};
const uint16_t kBoltInt[20] = {offsetof(FX_tdst_Bolt, l_Requested), offsetof(FX_tdst_Bolt, l_Flags),
                               offsetof(FX_tdst_Bolt, ul_Colour)};
const uint16_t kBoltVector[20] = {offsetof(FX_tdst_Bolt, st_Start), offsetof(FX_tdst_Bolt, st_End),
                                  offsetof(FX_tdst_Bolt, st_Axis)};

// ---------------------------------------------------------------------------
// Drop spray.

constexpr int32_t kMaxDrops = 16383;
// The fixed step, in frame-time units, into which DropRender splits long frames.
constexpr float kSixtieth = 1.0f / 60.0f;

void* DropCreate(OBJ_tdst_GameObject*)
{
    // Capacity starts at 0, so nothing is emitted until one is set, and the zero half angle sends
    // the drops straight along the direction.
    auto* p = static_cast<FX_tdst_Drops*>(FX_AllocZeroed(sizeof(FX_tdst_Drops)));
    p->st_Direction = {0, 0, 1};
    p->st_Acceleration = {0, 0, -2};
    p->f_SpeedMin = 2.0f;
    p->f_SpeedMax = 4.0f;
    p->f_Damping = 0.9f;
    p->f_MaxWidth = 2.0f;
    p->f_LifeMin = 1.0f;
    p->f_LifeMax = 2.0f;
    p->f_Stretch = 1.0f;
    p->f_Interval = 0.1f;
    p->ul_Colour = 0xFFFFFFFFu;
    return p;
}

void DropFree(FX_tdst_Effect* e)
{
    FX_FreeArray(reinterpret_cast<void**>(&static_cast<FX_tdst_Drops*>(e->p_Data)->dst_Drops));
}

void DropEmit(FX_tdst_Drops* p)
{
    // Counts down to the next drop and keeps the remainder: from 0 with interval 0.1, a frame of
    // 0.25 emits three drops and leaves 0.05.
    p->f_Countdown -= TIM_gf_FrameTime;
    const V dir = Unit(p->st_Direction);
    V t1 = Cross(dir, V{0, 0, 1});
    // A direction along Z, as the default one is, has no cross product with Z, so Y serves
    // instead.
    if (MATH_b_NullVector(&t1)) t1 = Cross(dir, V{0, 1, 0});
    t1 = Unit(t1);
    const V t2 = Unit(Cross(dir, t1));
    // A full array leaves the countdown negative, so a slot freed later is refilled on the next
    // call. With an interval of 0 only the full array ends the loop.
    while (p->f_Countdown < 0.0f && p->l_Count < p->l_Allocated)
    {
        p->f_Countdown += p->f_Interval;
        FX_tdst_Drop& d = p->dst_Drops[p->l_Count++];
        const float tilt = FX_f_Random(-p->f_HalfAngle, p->f_HalfAngle);
        const float azimuth = FX_f_Random(0.0f, 6.2831855f);
        // A random direction around the spray's axis; tilting towards it by at most the half angle
        // keeps v within a cone.
        const V across = Add(Scale(t1, MATH_f_FastCos(azimuth)), Scale(t2, MATH_f_FastSin(azimuth)));
        const V v = Add(Scale(dir, MATH_f_FastCos(tilt)), Scale(across, MATH_f_FastSin(tilt)));
        d.ul_Flags = 0;
        d.st_Position = p->st_Emitter;
        d.st_Velocity = Scale(v, FX_f_Random(p->f_SpeedMin, p->f_SpeedMax));
        d.f_TimeLeft = FX_f_Random(p->f_LifeMin, p->f_LifeMax);
        d.f_LingerRec = 0.0f;
    }
    // With 0x8 set the spray fills its array once and is then marked finished.
    if (p->l_Count >= p->l_Allocated && (p->l_Flags & 0x8)) p->l_Flags |= 0x4;
}

void DropResize(FX_tdst_Drops* p)
{
    // The limit keeps four vertices per drop within 16-bit indices: 4 * 16383 = 65532.
    if (p->l_Capacity < 0 || p->l_Capacity > kMaxDrops) p->l_Capacity = p->l_Allocated;  // refused
    if (p->l_Capacity == p->l_Allocated && (p->l_Allocated == 0 || p->dst_Drops)) return;
    FX_tdst_Drop* old = p->dst_Drops;
    p->dst_Drops = nullptr;
    if (p->l_Capacity > 0)
    {
        p->dst_Drops = static_cast<FX_tdst_Drop*>(FX_AllocZeroed(uint64_t(p->l_Capacity) * sizeof(FX_tdst_Drop)));
        // Clipped before the copy so that it fits the smaller array; the drops at the end are
        // lost.
        if (p->l_Count > p->l_Capacity) p->l_Count = p->l_Capacity;
        if (old) std::memcpy(p->dst_Drops, old, size_t(p->l_Count) * sizeof(FX_tdst_Drop));
    }
    else
        p->l_Count = 0;
    p->l_Allocated = p->l_Capacity;
    FX_FreeArray(reinterpret_cast<void**>(&old));
}

int32_t DropRender(FX_tdst_Effect* e)
{
    auto* p = static_cast<FX_tdst_Drops*>(e->p_Data);
    DropResize(p);
    if (p->l_Allocated == 0) return 1;
    // Read before DropEmit, so the frame that sets 0x4 still draws. From the next frame on nothing
    // is emitted or drawn, and the remaining drops only run out.
    const bool finished = p->l_Flags & 0x4;
    if (finished && p->l_Count == 0) return 0;
    if (!finished) DropEmit(p);
    const float ft = TIM_gf_FrameTime;
    const bool draw = !finished && FX_b_OwnerVisible(e);
    FX_tdst_WorkArrays w{};
    // Sized after emission. The loop below only removes drops, so this many quads is enough.
    if (draw && p->l_Count > 0) w = FX_Work(uint32_t(4 * p->l_Count), 4, uint32_t(2 * p->l_Count), true, 0);
    if (w.pst_UVs) FX_SetQuadUVs(w.pst_UVs);
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    uint32_t quads = 0;
    // The index advances only for drops that survive, because a removal moves another drop into
    // the same slot.
    for (int32_t i = 0; i < p->l_Count;)
    {
        FX_tdst_Drop& d = p->dst_Drops[i];
        d.f_TimeLeft -= ft;
        if (d.f_TimeLeft <= 0.0f)
        {
            float linger = 0.0f;
            // Bit 1 of the drop marks one already lingering, so the extra time is granted at most
            // once.
            if ((p->l_Flags & 0x10) && !(d.ul_Flags & 1)) linger = FX_f_Random(p->f_LingerMin, p->f_LingerMax);
            if (linger <= 0.0f)
            {
                // The last drop fills the gap, which is cheap but does not keep the order.
                d = p->dst_Drops[--p->l_Count];
                continue;
            }
            d.ul_Flags |= 1;
            d.f_TimeLeft = linger;
            // Stored as a reciprocal so the colour scale, time left times this, falls from 1 to 0
            // over the linger time.
            d.f_LingerRec = 1.0f / linger;
        }
        float rest = ft;
        // Splits off sixtieths until less than two remain: a frame of 3.6 sixtieths takes two
        // steps and leaves 1.6 for the final move.
        while (rest >= 2.0f * kSixtieth)
        {
            d.st_Position = Add(d.st_Position, Scale(d.st_Velocity, kSixtieth));
            d.st_Velocity = Scale(Add(d.st_Velocity, Scale(p->st_Acceleration, kSixtieth)), p->f_Damping);
            rest -= kSixtieth;
        }
        // Only the final move is drawn as a streak; the steps above just advance the drop.
        const V before = d.st_Position;
        d.st_Position = Add(d.st_Position, Scale(d.st_Velocity, rest));
        if (w.pst_Points)
        {
            V a = before, b = d.st_Position;
            const V dv = Sub(b, a);
            // Chooses the point that stays fixed while the streak is stretched: its tail, its
            // middle or its head. Value 3 leaves it unstretched.
            switch (p->l_Flags & 3)
            {
            case 0: b = Add(a, Scale(dv, p->f_Stretch)); break;
            case 1:
            {
                const V c = Scale(Add(a, b), 0.5f);
                a = Sub(c, Scale(dv, 0.5f * p->f_Stretch));
                b = Add(c, Scale(dv, 0.5f * p->f_Stretch));
                break;
            }
            case 2: a = Sub(b, Scale(dv, p->f_Stretch)); break;
            default: break;
            }
            // The width grows with the distance moved and the root of the stretch: 0.5 moved at
            // stretch 4 gives 1, before the cap.
            float width = std::sqrt(Dot(dv, dv) * std::fabs(p->f_Stretch));
            if (width > p->f_MaxWidth) width = p->f_MaxWidth;
            const V side = Scale(Unit(Cross(Sub(a, cam.st_Position), Sub(b, a))), width * 0.5f);
            const uint32_t colour =
                (d.ul_Flags & 1) ? MATH_ScaleColor(p->ul_Colour, d.f_TimeLeft * d.f_LingerRec) : p->ul_Colour;
            MATH_tdst_Vector* q = w.pst_Points + 4 * quads;
            q[0] = Add(a, side), q[1] = Sub(a, side), q[2] = Sub(b, side), q[3] = Add(b, side);
            for (int c = 0; c < 4 && w.pul_Colours; ++c) w.pul_Colours[4 * quads + c] = colour;
            const uint16_t k = uint16_t(4 * quads);
            FX_SetTriangle(&w.pst_Triangles[2 * quads], k, uint16_t(k + 1), uint16_t(k + 2), 0, 1, 2);
            FX_SetTriangle(&w.pst_Triangles[2 * quads + 1], uint16_t(k + 2), uint16_t(k + 3), k, 2, 3, 0);
            ++quads;
        }
        d.st_Velocity = Scale(Add(d.st_Velocity, Scale(p->st_Acceleration, ft)), p->f_Damping);
        ++i;
    }
    if (w.pst_Points && quads)
    {
        // Drops removed in the loop leave reserved triangles unfilled, so the draw is cut to the
        // quads written.
        FX_WorkGeometry_SetElementTriangles(0, 2 * quads);
        FX_DrawWork(0x100 | 0x20, 0x800);
    }
    // Tests the flag afresh, since DropEmit may have set it in this call.
    if ((p->l_Flags & 0x4) && p->l_Count == 0) return 0;
    return 1;
}

const uint16_t kDropFloat[21] = {
    offsetof(FX_tdst_Drops, f_HalfAngle), offsetof(FX_tdst_Drops, f_SpeedMin), offsetof(FX_tdst_Drops, f_SpeedMax),
    offsetof(FX_tdst_Drops, f_Damping),   offsetof(FX_tdst_Drops, f_MaxWidth), offsetof(FX_tdst_Drops, f_LifeMin),
    offsetof(FX_tdst_Drops, f_LifeMax),   offsetof(FX_tdst_Drops, f_Stretch),  offsetof(FX_tdst_Drops, f_Interval),
    offsetof(FX_tdst_Drops, f_LingerMin), offsetof(FX_tdst_Drops, f_LingerMax)};
const uint16_t kDropInt[20] = {offsetof(FX_tdst_Drops, l_Capacity), offsetof(FX_tdst_Drops, ul_Colour),
                               offsetof(FX_tdst_Drops, l_Flags)};
const uint16_t kDropVector[20] = {offsetof(FX_tdst_Drops, st_Emitter), offsetof(FX_tdst_Drops, st_Direction),
                                  offsetof(FX_tdst_Drops, st_Acceleration)};

}  // namespace

// Rounds to the nearest 2^k - 1, the counts that midpoint subdivision fills completely, with ties
// going up: 10 gives 7, while 11 is as far from 7 as from 15 and gives 15. The 64-bit shifts keep
// the largest inputs from overflowing.
int32_t FX_l_BoltPointCount(int32_t n)
{
    if (n <= 0) return 0;
    int32_t k = 0;
    while ((int64_t(1) << (k + 1)) <= n) ++k;
    const int32_t lowCount = (1 << k) - 1, highCount = int32_t((int64_t(1) << (k + 1)) - 1);
    return (n - lowCount) < (highCount - n) ? lowCount : highCount;
}

// Entries go by position. The beam has no free function because BeamCreate allocates no array
// besides the data itself.
const FX_tdst_TypeOps FX_gst_BeamOps = {&BeamCreate, nullptr, &BeamRender, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, kBeamFloat, kBeamInt, kBeamVector, nullptr};
const FX_tdst_TypeOps FX_gst_BoltOps = {&BoltCreate, &BoltFree, &BoltRender, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, kBoltFloat, kBoltInt, kBoltVector, nullptr};
const FX_tdst_TypeOps FX_gst_DropOps = {&DropCreate, &DropFree, &DropRender, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, kDropFloat, kDropInt, kDropVector, nullptr};
