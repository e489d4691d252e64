// Sprite sprays and streaks: the debris spray (type 22), the spark spray
// (type 13) with the impact-sparks preset, and the streak list (type 10).

#include "gfx/FXsprays.h"

#include <cmath>
#include <cstring>

#include "engine/ENGine/ENGmain.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXcommon.h"
#include "gfx/FXtypes.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHvalue.h"

// One table for all spark sprays, indexed by particle slot modulo 256 in SparkStep. Every
// SparkCreate fills it anew, so starting a spray also changes the ageing of those already running.
float FX_gaf_SparkAgeTable[256];

namespace
{

// Far below any ordinary height, so the floor tests do not hit until a floor is set.
constexpr float kNoFloor = -99999997952.0f;
// Longest step handed to DebrisStep and SparkStep; longer frames are cut into pieces of this size
// plus a rest.
constexpr float kStep = 0.02f;
/// Four vertices per particle must stay addressable by 16-bit indices.
constexpr int32_t kMaxParticles = 16383;

using namespace MATH_Val;

/// The eight frames of the camera-facing quads at 45-degree steps.
void OrientationTable(MATH_tdst_Vector a[8], MATH_tdst_Vector b[8])
{
    FX_tdst_CameraFrame cam;
    FX_GetCameraFrame(&cam);
    a[0] = cam.st_Right;
    b[0] = cam.st_Up;
    // Each pair is the one before turned by 45 degrees: a + b and b - a, scaled by 1 / sqrt(2) to
    // keep the length. After two turns a[2] is the camera's up and b[2] is minus its right.
    for (int k = 1; k < 8; ++k)
    {
        a[k] = Scale(Add(a[k - 1], b[k - 1]), 0.70710677f);
        b[k] = Scale(Add(b[k - 1], Scale(a[k - 1], -1.0f)), 0.70710677f);
    }
}

/// One camera-facing quad of particle n at p with size s and frame k.
void Quad(FX_tdst_WorkArrays& w, uint32_t n, const MATH_tdst_Vector& p, float s, const MATH_tdst_Vector& a,
          const MATH_tdst_Vector& b)
{
    // The corners lie at plus and minus s along both vectors, so with unit vectors s is half the
    // side of the quad.
    const MATH_tdst_Vector sa = Scale(a, s), sb = Scale(b, s);
    MATH_tdst_Vector* v = w.pst_Points + 4 * n;
    v[0] = Add(Add(p, sa), sb);
    v[1] = Add(Add(p, sa), Scale(sb, -1.0f));
    v[2] = Add(Add(p, Scale(sa, -1.0f)), Scale(sb, -1.0f));
    v[3] = Add(Add(p, Scale(sa, -1.0f)), sb);
    // In a spray of kMaxParticles the last vertex is 4 * 16382 + 3 = 65531, which still fits in 16
    // bits.
    const uint16_t i = uint16_t(4 * n);
    // All quads share one set of four texture coordinates, so the coordinate indices do not depend
    // on n.
    FX_SetTriangle(&w.pst_Triangles[2 * n], i, uint16_t(i + 1), uint16_t(i + 2), 0, 1, 2);
    FX_SetTriangle(&w.pst_Triangles[2 * n + 1], i, uint16_t(i + 2), uint16_t(i + 3), 0, 2, 3);
}

// Used only when a particle is emitted, so particles in flight do not follow an owner that moves
// on. Without the flag or an owner position the point is taken as it is.
MATH_tdst_Vector EmissionBase(const FX_tdst_Effect* e, const MATH_tdst_Vector& point)
{
    MATH_tdst_Vector p = point;
    if (e->uw_Flags & FX_Cuw_RelativeToOwner)
        if (const MATH_tdst_Vector* o = FX_pst_OwnerPosition(e)) p = Add(p, *o);
    return p;
}

// ---------------------------------------------------------------------------
// Debris spray (type 22).

void DebrisSetCount(FX_tdst_Debris* p, int32_t count)
{
    if (count < 0 || count > kMaxParticles) return;  // refused: negative or beyond 16-bit vertex indices
    // An accepted count, even an unchanged one, throws away all live particles.
    FX_FreeArray(reinterpret_cast<void**>(&p->dst_Particles));
    p->l_Count = count;
    p->dst_Particles = static_cast<FX_tdst_DebrisParticle*>(FX_AllocZeroed(uint64_t(count) * sizeof(FX_tdst_DebrisParticle)));
    // Zeroed memory would count as alive.
    for (int32_t i = 0; i < count; ++i) p->dst_Particles[i].uw_Dead = 1;
    // The count also removes the floor, so parameter 22004 has to be sent after 22100.
    p->f_Floor = kNoFloor;
}

void* DebrisCreate(OBJ_tdst_GameObject*)
{
    return FX_AllocZeroed(sizeof(FX_tdst_Debris));
}

void DebrisFree(FX_tdst_Effect* e)
{
    FX_FreeArray(reinterpret_cast<void**>(&static_cast<FX_tdst_Debris*>(e->p_Data)->dst_Particles));
}

void DebrisSetFloat(void* data, int32_t param, float v, uint16_t)
{
    auto* p = static_cast<FX_tdst_Debris*>(data);
    // The place in this table is the parameter number less 22000, so 22004 reaches f_Floor; the
    // order must not change.
    float* fields[6] = {&p->f_SizeMin, &p->f_SizeMax, &p->f_Gravity, &p->f_Interval, &p->f_Floor, &p->f_MaxAge};
    if (param >= 22000 && param <= 22005) *fields[param - 22000] = v;
}

void DebrisSetInt(void* data, int32_t param, int32_t v, uint16_t)
{
    auto* p = static_cast<FX_tdst_Debris*>(data);
    if (param == 22100) DebrisSetCount(p, v);
    else if (param == 22101) p->l_Material = v;
    else if (param == 22102) p->l_Stored = v;
}

void DebrisSetVector(void* data, int32_t param, const MATH_tdst_Vector* v, uint16_t)
{
    auto* p = static_cast<FX_tdst_Debris*>(data);
    if (param == 22200) p->st_Point = *v;
    else if (param == 22201) p->st_VelocityMin = *v;
    else if (param == 22202) p->st_VelocityMax = *v;
}

// Gravity builds up in f_FallSpeed, apart from vz, so that a bounce can treat the two differently.
// The position moves with the fall speed from before the step, and the new one is stored
// afterwards.
void DebrisStep(FX_tdst_Debris* p, float dt)
{
    for (int32_t i = 0; i < p->l_Count; ++i)
    {
        FX_tdst_DebrisParticle& q = p->dst_Particles[i];
        if (q.uw_Dead) continue;
        // Tested before the move, so a particle is removed in the first step that begins with its
        // age above f_MaxAge.
        if (q.f_Age > p->f_MaxAge)
        {
            q.uw_Dead = 1;
            continue;
        }
        const float f = q.f_FallSpeed, f1 = f + dt * p->f_Gravity;
        q.x += dt * q.vx;
        q.y += dt * q.vy;
        q.z += dt * (q.vz + f);
        if (q.z <= p->f_Floor)
        {
            q.z = p->f_Floor;
            // A particle landing with a fall speed of -3 goes up again with 0.3, while its own
            // velocity is halved and keeps its direction.
            q.f_FallSpeed = f1 * -0.1f;
            q.vx *= 0.5f, q.vy *= 0.5f, q.vz *= 0.5f;
        }
        else
            q.f_FallSpeed = f1;
        q.f_Age += dt;
    }
}

// Emits one particle for each interval that has passed, so a frame longer than the interval gives
// several. An interval of 0 does not move f_NextEmission on, and every dead slot is filled at
// once.
void DebrisEmit(FX_tdst_Effect* e, FX_tdst_Debris* p)
{
    p->f_Elapsed += TIM_gf_FrameTime;
    int32_t i = 0;
    while (p->f_NextEmission <= p->f_Elapsed)
    {
        while (i < p->l_Count && !p->dst_Particles[i].uw_Dead) ++i;
        // With no free slot the due time stays behind, and the missed particles follow once slots
        // are free.
        if (i >= p->l_Count) break;
        FX_tdst_DebrisParticle& q = p->dst_Particles[i];
        const MATH_tdst_Vector at = EmissionBase(e, p->st_Point);
        q.x = at.x, q.y = at.y, q.z = at.z;
        q.vx = FX_f_Random(p->st_VelocityMin.x, p->st_VelocityMax.x);
        q.vy = FX_f_Random(p->st_VelocityMin.y, p->st_VelocityMax.y);
        q.vz = FX_f_Random(p->st_VelocityMin.z, p->st_VelocityMax.z);
        q.f_Size = FX_f_Random(p->f_SizeMin, p->f_SizeMax);
        q.uw_Orientation = 0;
        q.uw_Dead = 0;
        q.f_Age = 0.0f;
        q.f_FallSpeed = 0.0f;
        p->f_NextEmission += p->f_Interval;
    }
}

// Emits before drawing and moves after it, so a new particle is first drawn at its starting point.
// Emission goes on while ENG_gb_Running is off; only the motion stops.
int32_t DebrisRender(FX_tdst_Effect* e)
{
    auto* p = static_cast<FX_tdst_Debris*>(e->p_Data);
    if (!p->dst_Particles) return 1;
    DebrisEmit(e, p);
    p->l_Live = 0;
    // The work arrays get exact sizes, so the live particles are counted before any is written.
    for (int32_t i = 0; i < p->l_Count; ++i) p->l_Live += !p->dst_Particles[i].uw_Dead;
    if (p->l_Live == 0) return 1;
    const uint32_t n = uint32_t(p->l_Live);
    FX_tdst_WorkArrays w = FX_Work(4 * n, 4, 2 * n, true, p->l_Material);
    FX_SetQuadUVs(w.pst_UVs);
    MATH_tdst_Vector a[8], b[8];
    OrientationTable(a, b);
    // Numbers the quads without gaps, while i runs over the slots; dead slots take no room in the
    // arrays.
    uint32_t k = 0;
    for (int32_t i = 0; i < p->l_Count; ++i)
    {
        const FX_tdst_DebrisParticle& q = p->dst_Particles[i];
        if (q.uw_Dead) continue;
        // Gives each of the eight frames 32 orientation values: 70 falls in frame 2. The mask
        // keeps larger 16-bit values inside the tables.
        const uint32_t f = (q.uw_Orientation / 32u) & 7u;
        Quad(w, k++, {q.x, q.y, q.z}, q.f_Size, a[f], b[f]);
    }
    // The spray writes no colours of its own: its sprites are white.
    for (uint32_t i = 0; i < 4 * n && w.pul_Colours; ++i) w.pul_Colours[i] = 0xFFFFFFFFu;
    if (FX_b_OwnerVisible(e)) FX_DrawWork(0x100 | 0x20, 0x800);
    if (ENG_gb_Running)
    {
        float r = TIM_gf_FrameTime;
        while (r > kStep)
        {
            DebrisStep(p, kStep);
            r -= kStep;
        }
        DebrisStep(p, r);
    }
    return 1;
}

const uint16_t kDebrisFloat[21] = {FX_Cuw_DescSetter, FX_Cuw_DescSetter, FX_Cuw_DescSetter,
                                   FX_Cuw_DescSetter, FX_Cuw_DescSetter, FX_Cuw_DescSetter};
const uint16_t kDebrisInt[20] = {FX_Cuw_DescSetter, FX_Cuw_DescSetter, FX_Cuw_DescSetter};
const uint16_t kDebrisVector[20] = {FX_Cuw_DescSetter, FX_Cuw_DescSetter, FX_Cuw_DescSetter};

// ---------------------------------------------------------------------------
// Spark spray (type 13).

void* SparkCreate(OBJ_tdst_GameObject*)
{
    for (float& f : FX_gaf_SparkAgeTable) f = FX_f_Random01();
    return FX_AllocZeroed(sizeof(FX_tdst_Sparks));
}

void SparkFree(FX_tdst_Effect* e)
{
    FX_FreeArray(reinterpret_cast<void**>(&static_cast<FX_tdst_Sparks*>(e->p_Data)->dst_Particles));
}

void SparkSetFloat(void* data, int32_t param, float v, uint16_t)
{
    auto* p = static_cast<FX_tdst_Sparks*>(data);
    switch (param)
    {
    case 13000: p->f_GrowthMin = v; break;
    case 13001: p->f_GrowthMax = v; break;
    // Stored as the share kept after a step: a damping of 0.1 becomes 0.9.
    case 13002: p->f_GrowthDamping = 1.0f - v; break;
    case 13003:
        // The reciprocal spares SparkStep a division. A span of 0 gets 0, which keeps the blend
        // factor finite.
        p->f_Span1 = v;
        p->f_Span1Rec = v != 0.0f ? 1.0f / v : 0.0f;
        break;
    case 13004:
        p->f_Span2 = v;
        p->f_Span2Rec = v != 0.0f ? 1.0f / v : 0.0f;
        break;
    case 13005: p->f_SizeMin = v; break;
    case 13006: p->f_SizeMax = v; break;
    case 13007: p->f_Gravity = v; break;
    case 13008: p->f_Interval = v; break;
    case 13009: p->f_SpeedMin = v; break;
    case 13010: p->f_SpeedMax = v; break;
    case 13011: p->f_Floor = v; break;
    case 13012: p->f_AgeSpread = v; break;
    default: break;  // 13013.. change nothing
    }
}

// Works like DebrisSetCount: live sparks are lost and the floor is removed, so 13011 has to follow
// 13100. It does not set l_EmissionsLeft, without which nothing is emitted.
void SparkSetCount(FX_tdst_Sparks* p, int32_t count)
{
    if (count < 0 || count > kMaxParticles) return;
    FX_FreeArray(reinterpret_cast<void**>(&p->dst_Particles));
    p->l_Count = count;
    p->dst_Particles = static_cast<FX_tdst_SparkParticle*>(FX_AllocZeroed(uint64_t(count) * sizeof(FX_tdst_SparkParticle)));
    for (int32_t i = 0; i < count; ++i) p->dst_Particles[i].uw_Dead = 1;
    p->f_Floor = kNoFloor;
}

void SparkSetInt(void* data, int32_t param, int32_t v, uint16_t)
{
    auto* p = static_cast<FX_tdst_Sparks*>(data);
    switch (param)
    {
    case 13100: SparkSetCount(p, v); break;
    case 13101: p->l_Material = v; break;
    case 13102: p->l_Stored = v; break;
    case 13103: p->ul_StartColour = uint32_t(v); break;
    case 13104: p->ul_MiddleColour = uint32_t(v); break;
    case 13105: p->ul_EndColour = uint32_t(v); break;
    // The total still to be emitted, not a limit on sparks alive at one time. SparkEmit counts it
    // down, and at 0 emission stops until it is set again.
    case 13106: p->l_EmissionsLeft = v; break;
    default: break;
    }
}

void SparkSetVector(void* data, int32_t param, const MATH_tdst_Vector* v, uint16_t)
{
    auto* p = static_cast<FX_tdst_Sparks*>(data);
    switch (param)
    {
    case 13200: p->st_Source = *v; break;
    case 13201: p->st_DirectionMin = *v; break;
    case 13202: p->st_DirectionMax = *v; break;
    // Stores the share of the velocity kept after a step, so 0.1 becomes 0.9. Before this
    // parameter is sent, the factors are the zeros of a fresh payload, which stop a spark's own
    // velocity after its first step.
    case 13203: p->st_Drag = {1.0f - v->x, 1.0f - v->y, 1.0f - v->z}; break;
    case 13204: p->st_Wind = *v; break;
    case 13205: p->st_SourceVelocity = *v; break;
    case 13206: p->st_SourceDrag = {1.0f - v->x, 1.0f - v->y, 1.0f - v->z}; break;
    default: break;
    }
}

void SparkEmit(FX_tdst_Effect* e, FX_tdst_Sparks* p)
{
    p->f_Elapsed += TIM_gf_FrameTime;
    if (p->f_NextEmission > p->f_Elapsed || p->l_EmissionsLeft <= 0) return;
    // One pass over the slots fills dead ones until the clock has caught up, the emissions are
    // used up or no slot is left.
    for (int32_t i = 0; i < p->l_Count; ++i)
    {
        FX_tdst_SparkParticle& q = p->dst_Particles[i];
        if (!q.uw_Dead) continue;
        const MATH_tdst_Vector at = EmissionBase(e, p->st_Source);
        q.x = at.x, q.y = at.y, q.z = at.z;
        q.ul_Colour = p->ul_StartColour;
        q.f_Growth = FX_f_Random(p->f_GrowthMin, p->f_GrowthMax);
        MATH_tdst_Vector d = {FX_f_Random(p->st_DirectionMin.x, p->st_DirectionMax.x),
                              FX_f_Random(p->st_DirectionMin.y, p->st_DirectionMax.y),
                              FX_f_Random(p->st_DirectionMin.z, p->st_DirectionMax.z)};
        // Added before the length is fixed, so the source velocity bends the direction but does
        // not change the speed.
        d = Add(d, p->st_SourceVelocity);
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float speed = FX_f_Random(p->f_SpeedMin, p->f_SpeedMax);
        // A direction of (3, 0, 4) has length 5; at speed 10 it is scaled by 2 to (6, 0, 8). A
        // zero direction skips the division and leaves the spark to wind and gravity.
        d = len > 0.0f ? Scale(d, speed / len) : MATH_tdst_Vector{0, 0, 0};
        q.vx = d.x, q.vy = d.y, q.vz = d.z;
        q.uc_Orientation = uint8_t(FX_f_Random01() * 255.0f);
        q.uw_Dead = 0;
        q.f_Age = 0.0f;
        q.f_FallSpeed = 0.0f;
        q.f_Size = FX_f_Random(p->f_SizeMin, p->f_SizeMax);
        --p->l_EmissionsLeft;
        p->f_NextEmission += p->f_Interval;
        if (p->f_NextEmission > p->f_Elapsed || p->l_EmissionsLeft <= 0) break;
    }
}

// Colour runs from start to middle over the first span, then to the end colour over the second.
// With spans of 0.3 and 1.4, age 0.15 is halfway through the first blend, age 1.0 halfway through
// the second, and past 1.7 the spark is removed.
void SparkStep(FX_tdst_Sparks* p, float dt)
{
    for (int32_t i = 0; i < p->l_Count; ++i)
    {
        FX_tdst_SparkParticle& q = p->dst_Particles[i];
        if (q.uw_Dead) continue;
        const float a = q.f_Age;
        if (a <= p->f_Span1)
            q.ul_Colour = MATH_BlendColor(p->ul_StartColour, p->ul_MiddleColour, a * p->f_Span1Rec);
        else if (a > p->f_Span1 + p->f_Span2)
        {
            // Both fields have to change, because SparkShown still shows a dead spark whose colour
            // is not 0.
            q.uw_Dead = 1;
            q.ul_Colour = 0;
            continue;
        }
        else
            q.ul_Colour = MATH_BlendColor(p->ul_MiddleColour, p->ul_EndColour, (a - p->f_Span1) * p->f_Span2Rec);
        // The wind is added to the displacement and not to the velocity, so drag does not wear it
        // down.
        q.x += dt * (p->st_Wind.x + q.vx);
        q.y += dt * (p->st_Wind.y + q.vy);
        q.z += dt * (p->st_Wind.z + q.vz + q.f_FallSpeed);
        if (q.z <= p->f_Floor)
        {
            q.z = p->f_Floor;
            q.f_FallSpeed *= -0.1f;
            q.vx *= 0.5f, q.vy *= 0.5f, q.vz *= 0.5f;
        }
        q.f_Size += dt * q.f_Growth;
        // These factors apply once a step whatever dt is, so the short last piece of a frame slows
        // a spark as much as a full step.
        q.vx *= p->st_Drag.x, q.vy *= p->st_Drag.y, q.vz *= p->st_Drag.z;
        q.f_FallSpeed += dt * p->f_Gravity;
        q.f_Growth *= p->f_GrowthDamping;
        // Each slot ages at its own pace: with a spread of 2 and a table value of 0.5 the rate is
        // 2, and the spark lives half as long. Slots 256 apart share a rate.
        q.f_Age += dt * (FX_gaf_SparkAgeTable[i & 255] * p->f_AgeSpread + 1.0f);
    }
    // The source travels too, so later sparks start from its new place. SparkRender returns early
    // when there is nothing to show, and the source then stands still.
    p->st_Source = Add(p->st_Source, Scale(p->st_SourceVelocity, dt));
    p->st_SourceVelocity.x *= p->st_SourceDrag.x;
    p->st_SourceVelocity.y *= p->st_SourceDrag.y;
    p->st_SourceVelocity.z *= p->st_SourceDrag.z;
}

// Used for both the count and the drawing, which have to agree because the count sizes the work
// arrays.
bool SparkShown(const FX_tdst_SparkParticle& q)
{
    return !q.uw_Dead || q.ul_Colour != 0;
}

int32_t SparkRender(FX_tdst_Effect* e)
{
    auto* p = static_cast<FX_tdst_Sparks*>(e->p_Data);
    if (p->dst_Particles) SparkEmit(e, p);
    p->l_Live = 0;
    for (int32_t i = 0; i < p->l_Count && p->dst_Particles; ++i) p->l_Live += SparkShown(p->dst_Particles[i]);
    // With nothing to show, the result is 0 once no emissions are left, which ends the spray;
    // until then it is 1 and the spray waits for its next spark.
    if (p->l_Live == 0) return p->l_EmissionsLeft > 0;
    const uint32_t n = uint32_t(p->l_Live);
    FX_tdst_WorkArrays w = FX_Work(4 * n, 4, 2 * n, true, p->l_Material);
    FX_SetQuadUVs(w.pst_UVs);
    MATH_tdst_Vector a[8], b[8];
    OrientationTable(a, b);
    uint32_t k = 0;
    for (int32_t i = 0; i < p->l_Count; ++i)
    {
        const FX_tdst_SparkParticle& q = p->dst_Particles[i];
        if (!SparkShown(q)) continue;
        const uint32_t f = q.uc_Orientation / 32u;
        if (w.pul_Colours)
            for (int c = 0; c < 4; ++c) w.pul_Colours[4 * k + c] = q.ul_Colour;
        Quad(w, k++, {q.x, q.y, q.z}, q.f_Size, a[f], b[f]);
    }
    if (FX_b_OwnerVisible(e)) FX_DrawWork(0x100 | 0x20, 0x800);
    if (ENG_gb_Running)
    {
        float r = TIM_gf_FrameTime;
        while (r > kStep)
        {
            SparkStep(p, kStep);
            r -= kStep;
        }
        SparkStep(p, r);
    }
    return 1;
}

constexpr uint16_t S = FX_Cuw_DescSetter, N = FX_Cuw_DescNone;
const uint16_t kSparkFloat[21] = {S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, N, N, N, N, N};
const uint16_t kSparkInt[20] = {S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, N, N, N, N, N};
const uint16_t kSparkVector[20] = {S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S};

// ---------------------------------------------------------------------------
// Streak list (type 10).

void* StreakCreate(OBJ_tdst_GameObject*)
{
    return FX_AllocZeroed(sizeof(FX_tdst_Streaks));
}

void StreakFree(FX_tdst_Effect* e)
{
    FX_FreeArray(reinterpret_cast<void**>(&static_cast<FX_tdst_Streaks*>(e->p_Data)->dst_Streaks));
}

// The streak the parameters apply to: a script adds one with 10102 and then sends its values,
// which are dropped while the list is empty. StreakRender can reorder the list, so all values of a
// streak should arrive before the next draw.
FX_tdst_Streak* LastStreak(FX_tdst_Streaks* p)
{
    return p->dst_Streaks && p->l_Count > 0 ? &p->dst_Streaks[p->l_Count - 1] : nullptr;
}

void StreakSetInt(void* data, int32_t param, int32_t v, uint16_t)
{
    auto* p = static_cast<FX_tdst_Streaks*>(data);
    switch (param)
    {
    case 10100:
        if (v < 0 || v > kMaxParticles) return;
        if (p->dst_Streaks && v != p->l_Capacity)
        {
            // A new capacity of an allocated list: the array follows it.
            auto* grown = static_cast<FX_tdst_Streak*>(FX_AllocZeroed(uint64_t(v) * sizeof(FX_tdst_Streak)));
            // Cut before the copy so that it fits a smaller array; the streaks at the end are the
            // ones lost.
            if (p->l_Count > v) p->l_Count = v;
            std::memcpy(grown, p->dst_Streaks, size_t(p->l_Count) * sizeof(FX_tdst_Streak));
            FX_FreeArray(reinterpret_cast<void**>(&p->dst_Streaks));
            p->dst_Streaks = grown;
        }
        p->l_Capacity = v;
        break;
    case 10101: p->l_Stored = v; break;
    case 10102:
        // With the list full nothing is added: the last streak gets age 0 and is overwritten by
        // the values that follow. v is not used.
        if (p->l_Count < p->l_Capacity)
        {
            if (!p->dst_Streaks)
                p->dst_Streaks = static_cast<FX_tdst_Streak*>(FX_AllocZeroed(uint64_t(p->l_Capacity) * sizeof(FX_tdst_Streak)));
            // Removal leaves old data behind the last entry, so a slot used again has to be
            // cleared.
            std::memset(&p->dst_Streaks[p->l_Count], 0, sizeof(FX_tdst_Streak));
            ++p->l_Count;
        }
        if (FX_tdst_Streak* s = LastStreak(p)) s->f_Age = 0.0f;
        break;
    case 10103:
        if (FX_tdst_Streak* s = LastStreak(p)) s->ul_Colour = uint32_t(v);
        break;
    default: break;
    }
}

void StreakSetFloat(void* data, int32_t param, float v, uint16_t)
{
    FX_tdst_Streak* s = LastStreak(static_cast<FX_tdst_Streaks*>(data));
    if (!s) return;
    if (param == 10000) s->f_Lifetime = v;
    else if (param == 10001) s->f_StartLength = v;
    else if (param == 10002) s->f_EndLength = v;
    else if (param == 10003) s->f_Width = v;
}

void StreakSetVector(void* data, int32_t param, const MATH_tdst_Vector* v, uint16_t)
{
    FX_tdst_Streak* s = LastStreak(static_cast<FX_tdst_Streaks*>(data));
    if (!s) return;
    if (param == 10200) s->st_Position = *v;
    else if (param == 10201) s->st_Velocity = *v;
}

// Draws and moves the streaks in one pass and removes an expired one only after drawing it. Unlike
// the sprays, it does not look at ENG_gb_Running.
int32_t StreakRender(FX_tdst_Effect* e)
{
    auto* p = static_cast<FX_tdst_Streaks*>(e->p_Data);
    if (!p->dst_Streaks || p->l_Count <= 0) return 1;
    const uint32_t n = uint32_t(p->l_Count);
    FX_tdst_WorkArrays w = FX_Work(3 * n, 3, n, true, 0);
    w.pst_UVs[0] = {0, 0}, w.pst_UVs[1] = {1, 0}, w.pst_UVs[2] = {1, 1};
    const float dt = TIM_gf_FrameTime;
    uint32_t k = 0;
    for (int32_t i = 0; i < p->l_Count;)
    {
        FX_tdst_Streak& s = p->dst_Streaks[i];
        // A lifetime of 0 counts as fully aged instead of being divided by, so such a streak is
        // drawn with its end length.
        const float g = s.f_Lifetime != 0.0f ? s.f_Age / s.f_Lifetime : 1.0f;
        const uint32_t colour = MATH_BlendColor(s.ul_Colour, 0, g);
        s.st_Position.x += dt * s.st_Velocity.x;
        s.st_Position.y += dt * s.st_Velocity.y;
        const float len = s.f_StartLength + (s.f_EndLength - s.f_StartLength) * g;
        const float speed = std::sqrt(MATH_f_SqrNormVector(&s.st_Velocity));
        // Points backwards along the velocity with length len. A streak at rest gets a zero vector
        // and so an empty triangle.
        const MATH_tdst_Vector d = speed > 0.0f ? Scale(s.st_Velocity, -len / speed) : MATH_tdst_Vector{0, 0, 0};
        // Half a length ahead of the position, so that the streak is centred on it.
        const MATH_tdst_Vector base = Add(s.st_Position, Scale(d, -0.5f));
        const MATH_tdst_Vector up = {0, 0, 1};
        MATH_tdst_Vector side;
        MATH_CrossProduct(&side, &d, &up);
        // The cross product is as long as the horizontal part of d, so f_Width is a share of the
        // length: a level streak of length 4 with width 0.1 is 0.4 wide, and a vertical one has no
        // width.
        side = Scale(side, s.f_Width);
        MATH_tdst_Vector* v = w.pst_Points + 3 * k;
        v[0] = Add(base, side);
        v[1] = Add(Add(base, side), d);
        v[2] = Add(base, d);
        for (int c = 0; c < 3 && w.pul_Colours; ++c) w.pul_Colours[3 * k + c] = colour;
        FX_SetTriangle(&w.pst_Triangles[k], uint16_t(3 * k), uint16_t(3 * k + 1), uint16_t(3 * k + 2), 0, 1, 2);
        ++k;
        s.f_Age += dt;
        if (s.f_Age > s.f_Lifetime)
        {
            // Closes the gap with a single copy, at the cost of the order of the list.
            p->dst_Streaks[i] = p->dst_Streaks[p->l_Count - 1];
            --p->l_Count;
            continue;  // the moved streak is processed next
        }
        ++i;
    }
    FX_WorkGeometry_SetElementTriangles(0, k);
    FX_DrawWork(0, 0x800);
    return 1;
}

const uint16_t kStreakFloat[21] = {S, S, S, S};
const uint16_t kStreakInt[20] = {S, S, S, S};
const uint16_t kStreakVector[20] = {S, S};

}  // namespace

const FX_tdst_TypeOps FX_gst_DebrisOps = {&DebrisCreate, &DebrisFree, &DebrisRender, nullptr, &DebrisSetFloat,
                                          &DebrisSetInt, &DebrisSetVector, nullptr, nullptr, kDebrisFloat,
                                          kDebrisInt, kDebrisVector, nullptr};
const FX_tdst_TypeOps FX_gst_SparkOps = {&SparkCreate, &SparkFree, &SparkRender, nullptr, &SparkSetFloat,
                                         &SparkSetInt, &SparkSetVector, nullptr, nullptr, kSparkFloat,
                                         kSparkInt, kSparkVector, nullptr};
const FX_tdst_TypeOps FX_gst_StreakOps = {&StreakCreate, &StreakFree, &StreakRender, nullptr, &StreakSetFloat,
                                          &StreakSetInt, &StreakSetVector, nullptr, nullptr, kStreakFloat,
                                          kStreakInt, kStreakVector, nullptr};

namespace
{
/// One spray of the impact preset; pairs are minimum and maximum.
struct Spray
{
    // n is both the number of slots and the number of emissions, so each slot is needed only once
    // and the spray ends by itself. m goes to parameter 13101.
    int32_t n, m;
    uint32_t colours[3];
    float growth[2], damping, spans[2], size[2], gravity, interval, speed[2];
    bool floor;
    float floorOffset;
    MATH_tdst_Vector dirMin, dirMax, drag;
    float ageSpread;
};
constexpr int kImpactSprays = 4;
// The burst takes the first sprays of the preset, so their order in ImpactSprays matters.
constexpr int kBurstSprays = 3;

/// The impact preset's sprays for size s and time scale T (r = 1 / T, 0 for T = 0).
void ImpactSprays(float s, float T, Spray out[kImpactSprays])
{
    // Sizes grow with s, spans and intervals with T, speeds and growth with s / T, and gravity
    // with 1 / T squared. With T = 2 the spans are twice as long, the speeds half and the gravity
    // a quarter, so the sprays play more slowly.
    const float r = T != 0.0f ? 1.0f / T : 0.0f;
    const Spray sprays[kImpactSprays] = {
        {10, 1, {0, 0x00FFFFFF, 0}, {0.8f * s * r, 0.9f * s * r}, 0.1f * r, {0.03f * T, 0.03f * T}, {0.04f * s, 0.04f * s},
         0.15f * r * r, 0.00005f * T, {0.5f * s * r, 0.6f * s * r}, true, 0.1f, {1, 1, 1}, {-1, -1, 0},
         {0.1f * r, 0.1f * r, 0.5f * r}, 0.0f},
        {80, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0}, {0, 0}, 0.1f * r, {2 * T, 2 * T}, {0.002f * s, 0.005f * s}, -2.5f * r * r,
         0.001f * T, {0.2f * s * r, 0.5f * s * r}, true, 0.5f, {-1, -1, 0}, {1, 1, 2}, {0.01f * r, 0.01f * r, 0.0001f * r},
         0.0f},
        {30, 1, {0, 0xFF000000, 0}, {0.1f * s * r, 0.13f * s * r}, 0.02f * r, {0.3f * T, 1.4f * T}, {0.05f * s, 0.06f * s},
         0.005f * r * r, 0.005f * T, {0.3f * s * r, 0.6f * s * r}, false, 0.0f, {1, 1, 0}, {-1, -1, 0},
         {0.05f * r, 0.05f * r, 0}, 0.0f},
        {50, 0, {0x00FFFFFF, 0xFF080808, 0}, {0.15f * s * r, 0.2f * s * r}, 0.03f * r, {1.2f * T, 2.2f * T},
         {0.02f * s, 0.022f * s}, 0.02f * r * r, 0.004f * T, {0.2f * s * r, 0.5f * s * r}, false, 0.0f, {1, 1, 1.2f},
         {-1, -1, 0}, {0.05f * r, 0.05f * r, 0.03f * r}, 2.0f * r},
    };
    for (int i = 0; i < kImpactSprays; ++i) out[i] = sprays[i];
}

/// Creates the sprays at P in the current world's object list.
void CreateSprays(const Spray* sprays, int count, const MATH_tdst_Vector* P, OBJ_tdst_GameObject* caller,
                  GFX_tdst_Object* graphic)
{
    // Reads the current world without a test; both callers check it first.
    FX_tdst_Effect** list = &WOR_gpst_CurrentWorld->apst_EffectLists[FX_Cl_ObjectList];
    for (int i = 0; i < count; ++i)
    {
        const Spray& sp = sprays[i];
        const int32_t id = FX_CreateEffect(list, 13, caller);
        if (id < 0) continue;
        // Read again for each spray, as creating one can change the head of the list.
        FX_tdst_Effect* first = *list;
        FX_SetEffectMaterial(first, id, graphic);
        // Has to come before 13011 below, because setting the count removes the floor.
        FX_SetEffectInt(first, id, 13100, sp.n);
        FX_SetEffectInt(first, id, 13106, sp.n);
        FX_SetEffectInt(first, id, 13101, sp.m);
        FX_SetEffectInt(first, id, 13103, int32_t(sp.colours[0]));
        FX_SetEffectInt(first, id, 13104, int32_t(sp.colours[1]));
        FX_SetEffectInt(first, id, 13105, int32_t(sp.colours[2]));
        FX_SetEffectFloat(first, id, 13000, sp.growth[0]);
        FX_SetEffectFloat(first, id, 13001, sp.growth[1]);
        FX_SetEffectFloat(first, id, 13002, sp.damping);
        FX_SetEffectFloat(first, id, 13003, sp.spans[0]);
        FX_SetEffectFloat(first, id, 13004, sp.spans[1]);
        FX_SetEffectFloat(first, id, 13005, sp.size[0]);
        FX_SetEffectFloat(first, id, 13006, sp.size[1]);
        FX_SetEffectFloat(first, id, 13007, sp.gravity);
        FX_SetEffectFloat(first, id, 13008, sp.interval);
        FX_SetEffectFloat(first, id, 13009, sp.speed[0]);
        FX_SetEffectFloat(first, id, 13010, sp.speed[1]);
        // Sprays without a floor keep the kNoFloor set with the count. With P->z at 5 and an
        // offset of 0.5, the floor lies at 4.5.
        if (sp.floor) FX_SetEffectFloat(first, id, 13011, P->z - sp.floorOffset);
        if (sp.ageSpread != 0.0f) FX_SetEffectFloat(first, id, 13012, sp.ageSpread);
        FX_SetEffectVector(first, id, 13200, P);
        FX_SetEffectVector(first, id, 13201, &sp.dirMin);
        FX_SetEffectVector(first, id, 13202, &sp.dirMax);
        FX_SetEffectVector(first, id, 13203, &sp.drag);
        FX_SetEffectFlag(first, id, 0, true);
        FX_SetEffectFlag(first, id, 2, true);
    }
}
}  // namespace

void FX_CreateImpactSparks(float s, float T, MATH_tdst_Vector* P, OBJ_tdst_GameObject* caller, GFX_tdst_Object* graphic)
{
    if (!WOR_gpst_CurrentWorld || !P) return;
    // Changes the caller's own vector, so a second call with the same one starts another 0.1
    // higher. FX_CreateBurst lifts a copy instead.
    P->z += 0.1f;
    Spray sprays[kImpactSprays];
    ImpactSprays(s, T, sprays);
    CreateSprays(sprays, kImpactSprays, P, caller, graphic);
}

void FX_CreateBurst(float a, float b, const MATH_tdst_Vector* position, OBJ_tdst_GameObject* owner,
                    GFX_tdst_Object* material)
{
    // Infinite or NaN factors are refused because they would spread through the sizes, spans and
    // speeds of the preset.
    if (!WOR_gpst_CurrentWorld || !position || !std::isfinite(a) || !std::isfinite(b)) return;
    const MATH_tdst_Vector P{position->x, position->y, position->z + 0.1f};
    Spray sprays[kImpactSprays];
    ImpactSprays(a, b, sprays);
    CreateSprays(sprays, kBurstSprays, &P, owner, material);
}
