// How a copy turns, weights its four-way locomotion, looks around for free
// space and chooses where to stand. The copy moves only through the actions
// it plays; these procedures turn it and blend its animations.

#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/enemies/bosscopy/MorcadBossCommon.h"

using namespace enemy;
using namespace enemy::bosscopy;

namespace
{
using Vec = MATH_tdst_Vector;
// 2.356194 is three quarters of pi, or 135 degrees in radians. Both turning procedures multiply it
// by the frame time, so a longer frame gives a larger blend amount.
constexpr float kTurnRate = 2.356194f, kOneDegree = 0.017453f, kHalfPi = 1.570796f;
const Vec kUp{0, 0, 1};

Vec Sub(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Add(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec Scale(const Vec& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float Length(const Vec& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
/// The vector scaled to the length (zero stays zero).
Vec ScaledTo(const Vec& a, float length)
{
    const float l = Length(a);
    // The test keeps the division away from a zero length. Callers rely on the zero result:
    // FaceTowards, for one, reads it as "no direction" and leaves the object alone.
    return l > 0.0f ? Scale(a, length / l) : Vec{0, 0, 0};
}
Vec Flat(const Vec& a)
{
    return {a.x, a.y, 0.0f};
}
/// The unsigned angle between two directions (0 when one is zero).
float AngleBetween(const Vec& a, const Vec& b)
{
    const float la = Length(a), lb = Length(b);
    // A zero direction counts as already aligned, so TurnBy answers 1 for a point straight above
    // or below the copy.
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    const float c = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
    // Rounding can push the cosine of two parallel vectors slightly past 1, where acos would give
    // NaN; hence the clamp.
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

/// The blended sight: faces the point exactly when within the limit of it.
int32_t TurnBy(OBJ_tdst_GameObject* copy, const Vars& v, const Vec& point, const Vec& s, float t, float limit)
{
    // Height is dropped before scaling, so the copy turns level even when the point lies higher or
    // lower.
    const Vec d = ScaledTo(Flat(Sub(point, v.Get(v_Pos))), 1.0f);
    const Vec n = AI_EvalFunc_MATHBlendDirections_C(&s, &d, t);
    // The limit is tested on the blended direction, not on the present sight. Within it the copy
    // is set exactly on the point, which ends the turn without a small remainder; otherwise the
    // blend becomes the new sight and the caller has to call again.
    if (AngleBetween(n, d) < limit)
    {
        Morcad_Boss_fnv_FaceTowards(copy, copy, point, v.Get(v_Pos));
        return 1;
    }
    AI_EvalFunc_OBJSetSightUp_C(copy, &n, &kUp);
    return 0;
}

/// One probe ray: set when it meets nothing (or, for the target's bit, the target).
bool Clear(OBJ_tdst_GameObject* copy, const Vec& from, const Vec& to, OBJ_tdst_GameObject* allowed = nullptr)
{
    OBJ_tdst_GameObject* hit = nullptr;
    Morcad_Boss_fno_RayCastRaised(copy, &hit, from, to, 0.25f);
    return !hit || (allowed && hit == allowed);
}
}  // namespace

void Morcad_Boss_fnb_TurnTowards(OBJ_tdst_GameObject* copy, int32_t* out, const MATH_tdst_Vector& point, float factor)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fnb_TurnTowards");
    if (!t) return;
    const Vec s = ScaledTo(t.V().Get(v_Sight), 1.0f);
    *out = TurnBy(copy, t.V(), point, s, FrameTime() * kTurnRate * factor, kOneDegree);
}

// Unlike TurnTowards, the limit passed here is a half turn. AngleBetween gives no larger angle, so
// the point is faced exactly within one call and out becomes 1.
void Morcad_Boss_fnb_FacePoint(OBJ_tdst_GameObject* copy, int32_t* out, const MATH_tdst_Vector& point)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fnb_FacePoint");
    if (!t) return;
    const float l = std::max(std::sqrt(FlatDistSq(point, t.V().Get(v_Pos))), 2.0f);
    const Vec s = ScaledTo(t.V().Get(v_Sight), l / 2.0f);
    *out = TurnBy(copy, t.V(), point, s, FrameTime() * kTurnRate, 3.141593f);
}

void Morcad_Boss_fnv_FaceTowards(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* object,
                                 const MATH_tdst_Vector& point, const MATH_tdst_Vector& origin)
{
    AI2C_ScopedTarget scope(copy);
    const Vec d = ScaledTo(Flat(Sub(point, origin)), 1.0f);
    // With no object, or a point level with the origin in both x and y, the old facing stays.
    if (object && Length(d) > 0.0f) AI_EvalFunc_OBJSetSightUp_C(object, &d, &kUp);
}

void Morcad_Boss_fnv_BlendStrafe(OBJ_tdst_GameObject* copy, float weight)
{
    Target t(copy, "Morcad_Boss_fnv_BlendStrafe");
    if (!t) return;
    Vars& v = t.V();
    const Vec d = ScaledTo(Sub(v.Get(v_Destination), v.Get(v_Pos)), 1.0f), m0 = v.Get(v_MoveDir);
    // Moves the stored direction part of the way to the wanted one. A frame time of 0.02 gives k =
    // 0.2, a fifth of the difference; from 0.1 upwards k stays at 1, so the direction never
    // overshoots.
    const float k = std::clamp(FrameTime() * 10.0f, 0.0f, 1.0f);
    const Vec move = Add(m0, Scale(Sub(d, m0), k));
    v.Set(v_MoveDir, move);
    const Vec sight = SightOf(copy);
    const float a = AI_EvalFunc_MATHSignedAngle_C(&move, &sight, &kUp);
    // Once the copy stands on its destination, d is zero and the stored direction shrinks frame by
    // frame. Its length is part of w, so the locomotion channels fade out instead of stopping at
    // once.
    const float w = std::min(Length(move), 1.0f) * weight, h = kHalfPi, abs = std::fabs(a);
    float ch[5] = {1, 0, 0, 0, 0};
    const int32_t side = a >= 0.0f ? 4 : 3;
    if (abs <= h)
    {
        // Channel 1 and one side channel share w. At 45 degrees and w = 1 each gets 0.5; at 90
        // degrees the side channel has it all.
        ch[1] = (1 - abs / h) * w;
        ch[side] = abs / h * w;
    }
    else
    {
        // Past 90 degrees channel 2 takes over from channel 1: 135 degrees with w = 1 gives 0.5 to
        // the side and 0.5 to channel 2. Both branches give the side channel the full w at 90
        // degrees, so there is no jump between them.
        ch[side] = (1 - (abs - h) / h) * w;
        ch[2] = (abs - h) / h * w;
    }
    for (int32_t c = 0; c < 5; ++c) AI_EvalFunc_ANISetChannelWeight_C(copy, c, ch[c]);
    AI_EvalFunc_ANISetMainChannelFlag_C(copy, 1);
}

void Morcad_Boss_fno_RayCast(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject** out, const MATH_tdst_Vector& start,
                             const MATH_tdst_Vector& ray)
{
    AI2C_ScopedTarget scope(copy);
    *out = AI_EvalFunc_COLRayCast_C(copy, &start, &ray, -1, 0, 0, 1);
}

void Morcad_Boss_fno_RayCastRaised(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject** out,
                                   const MATH_tdst_Vector& start, const MATH_tdst_Vector& end, float height)
{
    const Vec from{start.x, start.y, start.z + height};
    // RayCast takes an offset, not an end point. Since the offset comes from the unraised points,
    // both ends are lifted: z from 1 to 3 with height 0.25 runs from 1.25 to 3.25.
    Morcad_Boss_fno_RayCast(copy, out, from, Sub(end, start));
}

void Morcad_Boss_fni_ProbeSurroundings(OBJ_tdst_GameObject* copy, int32_t* out)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fni_ProbeSurroundings");
    if (!t) return;
    const Vars& v = t.V();
    const Vec pos = v.Get(v_Pos), target = v.Get(v_TargetPos), motion = v.Get(v_TargetMotion);
    const float three = std::sqrt(9.0f);
    int32_t bits = 0;
    // Bit 0x100 means a free line to the target, whose own body does not count as an obstacle. Bit
    // 0x200 means 3 units of room straight away from the target.
    if (Clear(copy, pos, target, v.Object(o_Target))) bits |= 0x100;
    if (Clear(copy, pos, Add(pos, ScaledTo(Sub(pos, target), three)))) bits |= 0x200;
    // A moving target is probed along (0x1000) and against (0x4000) its motion, a still one to
    // both sides of the copy (0x400, 0x800). The bits of the branch not taken stay 0.
    if (!IsZero(motion))
    {
        if (Clear(copy, pos, Add(pos, ScaledTo(motion, three)))) bits |= 0x1000;
        if (Clear(copy, pos, Sub(pos, ScaledTo(motion, three)))) bits |= 0x4000;
    }
    else
    {
        const Vec x{1, 0, 0};
        const Vec side = ScaledTo(AI_EvalFunc_MATHLocalToWorldVector_C(copy, &x), three);
        if (Clear(copy, pos, Add(pos, side))) bits |= 0x400;
        if (Clear(copy, pos, Sub(pos, side))) bits |= 0x800;
    }
    *out = bits;
}

namespace
{
/// The point at the distance from the target on the target's line to the copy.
Vec AwayFromTarget(const Vars& v, float distance)
{
    const Vec target = v.Get(v_TargetPos);
    return Add(target, ScaledTo(Sub(v.Get(v_Pos), target), distance));
}

Vec Destination(const Vars& v, int32_t type)
{
    const Vec pos = v.Get(v_Pos), target = v.Get(v_TargetPos), motion = v.Get(v_TargetMotion);
    const float d2 = FlatDistSq(pos, target);
    const int32_t probe = v.Get(i_ProbeFlags);
    switch (type)
    {
    case 1: return IsZero(motion) ? target : Add(target, ScaledTo(motion, 9.0f));
    case 2:
        // Type 2 keeps the copy between 3 and 4 units from the target; 9 and 16 are the squares of
        // these. Both corrections aim at 3.5, the middle of the band, so a small drift does not
        // set off the next one. Backing off needs bit 0x200.
        if (d2 < 9.0f) return probe & 0x200 ? AwayFromTarget(v, std::sqrt(9.0f) + 0.5f) : Vec{0, 0, 0};
        if (d2 > 16.0f) return AwayFromTarget(v, std::sqrt(16.0f) - 0.5f);
        // The motion is tested again because the probe bits may be older than it: the target can
        // have stopped since they were stored.
        if (probe & 0x1000 && !IsZero(motion)) return Add(pos, ScaledTo(motion, 3.0f));
        return Vec{0, 0, 0};
    case 4:
        // Type 4 uses the same band but aims at its opposite edge: from nearer than 3 the copy
        // goes out to 4, from farther than 4 it comes in to 3.
        if (d2 < 9.0f) return probe & 0x200 ? AwayFromTarget(v, 4.0f) : Vec{0, 0, 0};
        if (d2 > 16.0f) return AwayFromTarget(v, 3.0f);
        return Vec{0, 0, 0};
    default: return Vec{0, 0, 0};
    }
}
}  // namespace

void Morcad_Boss_fnv_GetDestination(OBJ_tdst_GameObject* copy, MATH_tdst_Vector* out, int32_t type)
{
    *out = Vec{0, 0, 0};
    Target t(copy, "Morcad_Boss_fnv_GetDestination");
    if (!t) return;
    Vars& v = t.V();
    // A probe costs four rays, so its bits are kept and reused until they are more than 1.0 old by
    // Now(). Time and bits must be stored together.
    if (Now() - v.Get(f_ProbeTime) > 1.0f)
    {
        int32_t bits = 0;
        Morcad_Boss_fni_ProbeSurroundings(copy, &bits);
        v.Set(i_ProbeFlags, bits);
        v.Set(f_ProbeTime, Now());
    }
    *out = Destination(v, type);
}

void Morcad_Boss_fnb_IsCorridorFree(OBJ_tdst_GameObject* copy, int32_t* out, const MATH_tdst_Vector& a,
                                    const MATH_tdst_Vector& b, OBJ_tdst_GameObject* ignored)
{
    const Vec d = Sub(b, a);
    // The vector at right angles to the way, 0.5 long. From (0,0,0) to (4,0,0) it is (0,-0.5,0),
    // so the rays run at y = -0.5 and y = 0.5 and the corridor is 1 wide.
    const Vec s = ScaledTo(Vec{d.y, -d.x, 0.0f}, 0.5f);
    OBJ_tdst_GameObject* hit1 = nullptr;
    OBJ_tdst_GameObject* hit2 = nullptr;
    Morcad_Boss_fno_RayCastRaised(copy, &hit1, Add(a, s), Add(b, s), 0.25f);
    // The second side is cast backwards, from b to a. With no ignored object, a hit on either side
    // blocks the corridor.
    Morcad_Boss_fno_RayCastRaised(copy, &hit2, Sub(b, s), Sub(a, s), 0.25f);
    *out = (!hit1 || hit1 == ignored) && (!hit2 || hit2 == ignored) ? 1 : 0;
}

void Morcad_Boss_fnv_GetNavPoint(OBJ_tdst_GameObject* copy, MATH_tdst_Vector* out)
{
    *out = Vec{0, 0, 0};
    Target t(copy, "Morcad_Boss_fnv_GetNavPoint");
    if (t && t.V().Get(o_CombatManager) == 0) *out = t.V().Get(v_TargetPos);
}
