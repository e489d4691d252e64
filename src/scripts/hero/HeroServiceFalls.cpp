// Hero procedures other behaviours call around falls: the knock-back at a
// ledge edge (a dying or hurt hero slipping off it), the slide off a
// slippery slope, and the search for a ledge below the hero's feet.

#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace servicefalls
{
// Three separate procedures, each of which clears its answer first and sets it once it has a
// result. The two knock-backs first make sure no wall report lies along the throw direction, then
// start the fall action and hand over to Impact for the shared ending. The ledge search probes the
// ground for a depth limit, gathers line events and passes them one by one through Consider, which
// keeps the best in a Ledge. Both line event users work on list 0 and read it right after filling
// it.
constexpr uint32_t kImpactSound = 0xf00f0011u, kMarkerKey = 0xbb0000ddu;
constexpr int32_t kEdgeFlags = 0x4ff40f, kWallEdges = 0x1000a, kTurnedFlags = 0x4c1400;
constexpr int32_t kLedgeFlags = 0x43e00f, kClimbOverEdge = 0x1000, kWideFlags = 0x3003;
// Action 399 with the sign bit set, so the value is negative and does not compare equal to a plain
// 399.
constexpr int32_t kFallAction = 399 | int32_t(0x80000000u);
constexpr MATH_tdst_Vector kNull{0, 0, 0}, kUp{0, 0, 1};

MATH_tdst_Vector Neg(const MATH_tdst_Vector& a)
{
    return {-a.x, -a.y, -a.z};
}

/// A wall report (mask 128) whose normal lies within 0.5 of n.
bool WallAlong(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& n)
{
    MATH_tdst_Vector found{};
    const AI_tdst_VectorRef ref{&found};
    // The normal that was found goes into a local and is dropped; callers only need to know
    // whether a report matched.
    return AI_EvalFunc_COLFindReportNormal_C(hero, 128, &n, 0.5f, &ref) != 0;
}

/// 73, or 74 when the next item is keyed 0x1000 outside actions 391 and 394.
int32_t NextAction(OBJ_tdst_GameObject* hero)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    // The conditional binds last, so all the tests must hold for 74. In action 391 or 394 the item
    // key is not even asked for.
    return action != 394 && action != 391 && AI_EvalFunc_ACTTestNextItemKey_C(hero, 0x1000) ? 74 : 73;
}

/// The common end of a knock-back: the impact sound, no speed, laid along
/// the direction away from the wall, the impact time.
void Impact(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& away)
{
    AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(kImpactSound));
    AI_EvalFunc_DYNSetSpeed_C(hero, &kNull);
    // The up axis is turned against the throw and the sight points at the sky, so the hero ends up
    // lying level. For away (0, 1, 0) his up becomes (0, -1, 0).
    const MATH_tdst_Vector up = Neg(away);
    AI_EvalFunc_OBJSetUpSight_C(hero, &up, &kUp);
    v.Set(mf_ImpactTime, AI_EvalFunc_TIMEGet_C());
}

struct Ledge
{
    MATH_tdst_Vector point = kNoPoint;
    // 0 means nothing found yet. Consider only accepts entries with at least one ledge bit, so a
    // stored ledge never has flags 0.
    int32_t flags = 0;
};

/// An entry's crossing with the hero's side plane, kept when it lies below
/// the hero within the depth, faces the hero, is within reach sideways and
/// higher than the best so far.
void Consider(OBJ_tdst_GameObject* hero, int32_t i, float depth, Ledge& best)
{
    const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(0, i);
    if (AI_EvalFunc_COLGetLineEventKind_C(0, i) != 1 || !(flags & (kLedgeFlags | kClimbOverEdge))) return;
    const MATH_tdst_Vector pos = PosOf(hero), side = SideOf(hero), sight = SightOf(hero);
    const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
    MATH_tdst_Vector p = kNoPoint;
    // The plane passes through the hero and is square to his side vector, so the crossing is the
    // point of the edge straight in line with him.
    Kaelor_fn_vSegmentPlaneIntersection(hero, &p, &pos, &side, &a, &b);
    // An exact float comparison is enough here: a miss leaves kNoPoint in p unchanged.
    if (p.x == kNoPoint.x && p.y == kNoPoint.y && p.z == kNoPoint.z) return;
    // With the hero at height 10 and a depth of 4.1, crossings above 5.9 and below 10.5 pass.
    if (!(p.z < pos.z + 0.5f) || !(pos.z - p.z < depth)) return;
    // The highest crossing wins; of two at the same height the earlier entry stays.
    if (best.flags != 0 && !(p.z > best.point.z)) return;
    // Entries with a turned flag get the reverse of the hero's sight as normal, so the facing test
    // below cannot reject them on account of their own direction.
    const MATH_tdst_Vector n = (flags & kTurnedFlags) ? Neg(sight) : AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    const MATH_tdst_Vector back = Neg(sight);
    if (!(MATH_f_DotProduct(&n, &back) > 0.0f)) return;
    const MATH_tdst_Vector rel{p.x - pos.x, p.y - pos.y, p.z - pos.z};
    const MATH_tdst_Vector local = AI_EvalFunc_MATHWorldToLocalVector_C(hero, &rel);
    if (OBJ_tdst_GameObject* marker = ObjectOfKey(kMarkerKey)) AI_EvalFunc_OBJSetPos_C(marker, &local);
    // A crossing at local y -0.5 is accepted only with one of the wide flags; the upper limit of
    // 0.3 is the same for both.
    const float low = (flags & kWideFlags) ? -0.7f : -0.3f;
    if (local.y < low || local.y > 0.3f) return;
    best.point = p;
    best.flags = flags;
}
}  // namespace servicefalls
}  // namespace

void Kaelor_fn_KnockBackAtLedge(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_KnockBackAtLedge");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    const MATH_tdst_Vector pos = PosOf(hero);
    AI_EvalFunc_COLFindLineEventsSphere_C(hero, 0, &pos, 0.5f);
    const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, servicefalls::kEdgeFlags);
    if (i < 0) return;
    const MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    // Edges with a kWallEdges bit skip the wall test. For the others a wall along the normal ends
    // the call before anything on the hero has changed.
    if (!(AI_EvalFunc_COLGetLineEventFlags_C(0, i) & servicefalls::kWallEdges) && servicefalls::WallAlong(hero, n))
        return;
    t.V().Set(mv_MoveDir, servicefalls::kNull);
    // NextAction is evaluated before the call is made, so it still judges the action the hero was
    // in before the fall.
    AI_EvalFunc_ACTSetActionEx_C(hero, servicefalls::kFallAction, servicefalls::NextAction(hero), 16, 4);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    servicefalls::Impact(hero, t.V(), n);
    *out = 1;
}

void Kaelor_fn_KnockBackOnSlope(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_KnockBackOnSlope");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    // -1 means no report of this material, and the hero is left alone.
    if (AI_EvalFunc_COLReportFindByMaterial_C(hero, 64, 0x80000) == -1) return;
    const MATH_tdst_Vector back = servicefalls::Neg(SightOf(hero));
    // A quarter of pi each way: the throw goes backwards, up to 45 degrees to either side.
    const float turn = AI_EvalFunc_MATHRandFloat_C(-0.785398f, 0.785398f);
    const MATH_tdst_Vector d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&back, &servicefalls::kUp, turn);
    // Only one random direction is tried per call. If a wall lies along it, the answer stays 0 and
    // a later call draws a new angle.
    if (servicefalls::WallAlong(hero, d)) return;
    t.V().Set(mv_MoveDir, servicefalls::kNull);
    Kaelor_fn_TransitionToAirborne(hero, servicefalls::kFallAction, 0, 0, servicefalls::NextAction(hero), 16, 4, 1);
    // Impact comes after the transition, so its zero speed and lying pose are the last ones set.
    servicefalls::Impact(hero, t.V(), d);
    *out = 1;
}

void Kaelor_fn_FindLedgeBelow(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_FindLedgeBelow");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    const MATH_tdst_Vector pos = PosOf(hero);
    const MATH_tdst_Vector ahead{0, 0.1f, 0};
    const MATH_tdst_Vector shift = AI_EvalFunc_MATHLocalToWorldVector_C(hero, &ahead);
    const MATH_tdst_Vector from{pos.x + shift.x, pos.y + shift.y, pos.z + shift.z}, down{0, 0, -9.0f};
    // The limit when the ray finds no ground, equal to the ray's length.
    float depth = 9.0f;
    if (AI_EvalFunc_COLRayCast_C(hero, &from, &down, -1, 0, 0, 1))
    {
        MATH_tdst_Vector hit{};
        AI_EvalFunc_COLGetRayHitPoint_C(hero, &hit);
        // Ground 3 below the hero gives 3.1. The extra 0.1 lets an edge at ground level pass the
        // strict depth test in Consider.
        depth = pos.z - hit.z + 0.1f;
    }
    // A narrow column that reaches down to 9.5, past the greatest depth the ray can give, so the
    // depth test decides and not the box.
    const MATH_tdst_Vector a{-0.1f, -0.7f, -9.5f}, b{0.1f, 0.5f, 0.5f};
    AI_EvalFunc_COLFindLineEventsBox_C(hero, 0, &a, &b);
    servicefalls::Ledge best;
    for (int32_t i = 0, n = AI_EvalFunc_COLGetLineEventCount_C(0); i < n; ++i)
        servicefalls::Consider(hero, i, depth, best);
    // Written even when nothing was found: the hang point is then kNoPoint and no older point
    // survives.
    t.V().Set(mv_HangPoint, best.point);
    if (best.flags != 0)
        if (OBJ_tdst_GameObject* marker = ObjectOfKey(servicefalls::kMarkerKey))
            AI_EvalFunc_OBJSetPos_C(marker, &best.point);
    *out = best.flags;
}
