// The grab search in front of an actor: among the graspable line events
// (edges, flags 0x100100, and lever grips, flag 0x80) in a box in front of
// him, the one nearest to him; the manager keeps the grab point, normal
// and edge length of the result for the hero to read right after.
//
// Near ties (candidates within 0.1 of the best distance) are settled by
// the distance from the actor to each segment's midpoint, candidate
// against best.

#include "scripts/objects/IOManagerProcs.h"

#include <cmath>

#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/objects/IOinternal.h"

using namespace objects::io;

namespace
{
constexpr int32_t kList = 1, kKind = 1;
constexpr int32_t kGraspable = 0x100180, kEdge = 0x100100, kGrip = 0x80;
constexpr uint32_t kBoxModelKey = 0xb6002471u;
constexpr float kFacing = 0.5f, kTie = 0.1f, kNoDistance = 10000.0f, kNull = 0.0001f;
constexpr MATH_tdst_Vector kZero{0, 0, 0};

auto g_Keys = enemy::Keys(enemy::KeyRef{'*', kBoxModelKey});

MATH_tdst_Vector End(int32_t i, int32_t end)
{
    return AI_EvalFunc_COLGetLineEventEnd_C(kList, i, end);
}

MATH_tdst_Vector Midpoint(int32_t i)
{
    const MATH_tdst_Vector a = End(i, 0), b = End(i, 1);
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

float DistanceTo(const MATH_tdst_Vector& p, const MATH_tdst_Vector& q)
{
    return MATH_f_Distance(&p, &q);
}

/// An event the search may take: a graspable event of kind 1 with finite
/// points, a box's only while it is at rest, an edge only when it faces
/// the actor.
bool Usable(int32_t i, const MATH_tdst_Vector& sight)
{
    if (AI_EvalFunc_COLGetLineEventKind_C(kList, i) != kKind) return false;
    const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(kList, i);
    if (!(flags & kGraspable)) return false;
    const MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(kList, i);
    if (!Finite(End(i, 0)) || !Finite(End(i, 1)) || !Finite(n)) return false;
    OBJ_tdst_GameObject* owner = AI_EvalFunc_COLGetLineEventObject_C(kList, i);
    if (owner && enemy::HasModel(owner, g_Keys.Model(0)) && IO_Box_fnv_IsFree(owner) != 1) return false;
    if (!(flags & kGrip))
    {
        const MATH_tdst_Vector back{-n.x, -n.y, -n.z};
        if (!(MATH_f_DotProduct(&back, &sight) > kFacing)) return false;
    }
    return true;
}

/// The best usable event of the list; -1 for none.
int32_t Choose(const MATH_tdst_Vector& at, const MATH_tdst_Vector& sight)
{
    float bestDistance = kNoDistance;
    int32_t best = -1;
    for (int32_t i = 0; i < AI_EvalFunc_COLGetLineEventCount_C(kList); ++i)
    {
        if (!Usable(i, sight)) continue;
        const MATH_tdst_Vector c = AI_EvalFunc_COLGetLineEventClosestPoint_C(kList, i, &at);
        const float a = DistanceTo(at, c);
        if (!std::isfinite(a)) continue;
        if (!AI_EvalFunc_MATHNearlyEqual_C(a, bestDistance, kTie))
        {
            if (a < bestDistance) best = i, bestDistance = a;
        }
        else if (best < 0 || DistanceTo(at, Midpoint(i)) < DistanceTo(at, Midpoint(best)))
        {
            best = i, bestDistance = a;
        }
    }
    return best;
}

void Clear(Vars& v)
{
    v.Set(mv_GrabPoint, kZero);
    v.Set(mv_GrabNormal, kZero);
    v.Set(mf_GrabEdgeLength, 0.0f);
}

void TakeEdge(Vars& v, int32_t i, const MATH_tdst_Vector& at, float d)
{
    const MATH_tdst_Vector e0 = End(i, 0), e1 = End(i, 1), n = AI_EvalFunc_COLGetLineEventPoint_C(kList, i);
    const MATH_tdst_Vector mid = Midpoint(i);
    v.Set(mf_GrabEdgeLength, DistanceTo(e0, e1));
    v.Set(mv_GrabPoint, MATH_tdst_Vector{mid.x + d * n.x, mid.y + d * n.y, at.z + d * n.z});
    v.Set(mv_GrabNormal, MATH_tdst_Vector{-n.x, -n.y, -n.z});
}

/// A lever grip's grab point and normal; false when the point lies
/// straight above or below the actor.
bool TakeGrip(Vars& v, int32_t i, const MATH_tdst_Vector& at)
{
    const MATH_tdst_Vector e0 = End(i, 0), e1 = End(i, 1);
    MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(kList, i);
    MATH_tdst_Vector u;
    MATH_SubVector(&u, &e1, &e0);
    const float length = MATH_f_NormVector(&u);
    if (length > 0.0f) u = {u.x / length, u.y / length, u.z / length};
    float g = 1.0f;
    IO_RotatingLever_fnf_GetGrabDistance(AI_EvalFunc_COLGetLineEventObject_C(kList, i), &g);
    const MATH_tdst_Vector point{e0.x + g * u.x, e0.y + g * u.y, e0.z + g * u.z};
    const MATH_tdst_Vector h{point.x - at.x, point.y - at.y, 0.0f};
    if (!Finite(point) || (std::fabs(h.x) <= kNull && std::fabs(h.y) <= kNull)) return false;
    if (MATH_f_DotProduct(&h, &n) > 0.0f) n = {-n.x, -n.y, -n.z};
    v.Set(mv_GrabPoint, point);
    v.Set(mv_GrabNormal, n);
    return true;
}
}  // namespace

OBJ_tdst_GameObject* IO_Manager_fno_FindGrabObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                                   float offset)
{
    Manager m(manager, "IO_Manager_fno_FindGrabObject");
    if (!m) return nullptr;
    Vars& v = m.V();
    if (!actor) enemy::Report("IO_Manager_fno_FindGrabObject", "AI Error: Invalid Actor");
    const MATH_tdst_Vector at = enemy::PosOf(actor), sight = enemy::SightOf(actor);
    const MATH_tdst_Vector boxMin{-0.3f, -1.0f, 0.8f}, boxMax{0.3f, 0.0f, 1.2f};
    int32_t best = -1;
    if (actor && Finite(at) && Finite(sight) && std::isfinite(offset) &&
        AI_EvalFunc_COLFindLineEventsBox_C(actor, kList, &boxMin, &boxMax))
        best = Choose(at, sight);
    if (best >= 0)
    {
        const int32_t flags = AI_EvalFunc_COLGetLineEventFlags_C(kList, best);
        OBJ_tdst_GameObject* owner = AI_EvalFunc_COLGetLineEventObject_C(kList, best);
        if (flags & kEdge)
        {
            TakeEdge(v, best, at, offset);
            return owner;
        }
        if ((flags & kGrip) && TakeGrip(v, best, at)) return owner;
    }
    Clear(v);
    return nullptr;
}

MATH_tdst_Vector IO_Manager_fnv_GetGrabPoint(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "IO_Manager_fnv_GetGrabPoint");
    return m ? m.V().Get(mv_GrabPoint) : kZero;
}

MATH_tdst_Vector IO_Manager_fnv_GetGrabNormal(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "IO_Manager_fnv_GetGrabNormal");
    return m ? m.V().Get(mv_GrabNormal) : kZero;
}

float IO_Manager_fnf_GetGrabLength(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "IO_Manager_fnf_GetGrabLength");
    return m ? m.V().Get(mf_GrabEdgeLength) : 0.0f;
}
