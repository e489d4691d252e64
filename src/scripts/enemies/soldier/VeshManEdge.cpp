// The soldier at a wall cell ahead of it: it strafes to the free side,
// reports a jump forward, or asks for a path toward its best position; and
// two small services of its target: the to-target history reset and the
// nearest player-side actor taken as its next target.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <cmath>

#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/hero/HeroFightManager.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr uint32_t kEngageForFightKey = 0x320007d6u;
constexpr int32_t kCanHit = 0x1000;
constexpr float kPathDistance = 3.0f, kLevel = 0.3f, kNearestStart = 9999999.0f;

enum class Escape
{
    None,
    Path,
    Left,
    Right,
};

/// The edge check does not run: a cinematic, a straight link, a reaction,
/// no target, a hit reaction or an attack under way.
bool Skipped(OBJ_tdst_GameObject* self, const Vars& v)
{
    const int32_t id = v.Get(i_Behavior) & 0xffff;
    int32_t hit = 0, attack = 0;
    VeshMan_fnb_IsHitReaction(self, &hit, id);
    VeshMan_fnb_IsAttackAction(self, &attack, id);
    return CinematicOn("VeshMan_fnv_CheckEdgeEscape") || v.Get(b_OnNetLink) == 1 || v.Get(i_ReactionKind) != 0 ||
           !v.Object(o_Target) || hit || attack;
}

/// The rays behind the soldier, one frame in five (the downward one also
/// one frame in two): a wall within 4 m, ground 2 m back.
void ProbeBehind(OBJ_tdst_GameObject* self, Vars& v)
{
    if (!AI_EvalFunc_AIOneFrameIn5_C(self)) return;
    const Vector pos = v.Get(v_Pos), sight = v.Get(v_Sight);
    struct Ray
    {
        Vector from, along;
        Var<VarType::I32> hit;
        Var<VarType::Vec> point;
        Var<VarType::F32> dist;
    };
    const Ray back{Add(pos, {0.0f, 0.0f, 0.2f}), Scale(sight, -4.0f), b_WallBehind, v_WallBehindPoint, f_WallBehindDist};
    const Ray down{Sub(pos, Scale(sight, 2.0f)), {0.0f, 0.0f, -4.0f}, b_GroundBehind, v_GroundBehindPoint,
                   f_GroundBehindDist};
    const Ray* rays[2] = {&back, AI_EvalFunc_AIOneFrameIn2_C(self) ? &down : nullptr};
    for (const Ray* ray : rays)
    {
        if (!ray) continue;
        const Ray& r = *ray;
        const bool hit = AI_EvalFunc_COLRayCast_C(self, &r.from, &r.along, -1, 0, 0, 1) != nullptr;
        v.Set(r.hit, hit ? 1 : 0);
        if (!hit) continue;
        Vector point = kZero;
        AI_EvalFunc_COLGetRayHitPoint_C(self, &point);
        v.Set(r.point, point);
        v.Set(r.dist, Distance(point, pos));
    }
}

/// The target lies below a blocked edge: a path unless the cells beyond and
/// the wall behind leave room for a jump forward (reported, not asked).
Escape Below(OBJ_tdst_GameObject* self, const Vars& v)
{
    if (!v.Get(b_GroundBehind)) return Escape::Path;
    const Vector pos = v.Get(v_Pos), sight = v.Get(v_Sight);
    const bool c2 = CellValue(self, Add(pos, Scale(sight, 2.0f))) == cell::kWall;
    const bool c3 = CellValue(self, Add(pos, Scale(sight, 3.0f))) == cell::kWall;
    if (c3) return Escape::Path;
    const float limit = c2 ? 3.0f : 2.0f;
    if (v.Get(b_WallBehind) && v.Get(f_WallBehindDist) <= limit) return Escape::Path;
    Report("VeshMan_fnv_CheckEdgeEscape", "AI Action Request: Jump Foward");
    return Escape::None;
}

/// Within 3 m of its best position, out of reach or not in its line of fire.
Escape Aside(OBJ_tdst_GameObject* self, const Vars& v, bool reach)
{
    const Vector sight = v.Get(v_Sight), pos = v.Get(v_Pos);
    if (reach)
    {
        const bool left = v.Get(i_CellLeft) == cell::kWall, right = v.Get(i_CellRight) == cell::kWall;
        if (left && right) return Escape::Path;
        if (left || right) return left ? Escape::Right : Escape::Left;
        return Cross(sight, v.Get(v_FromTarget)).z >= 0.0f ? Escape::Right : Escape::Left;
    }
    // An index outside the path's 100 points walks no point.
    const int32_t i = v.Get(i_PathIndex);
    if (i < 0 || i >= 100) return Escape::Path;
    Vector ahead = Add(pos, sight);
    SnapToCell(self, ahead, &ahead);
    const float e = Cross(sight, Flat(Sub(ahead, pos))).z;
    const Vector q = Sub(v.Get(av_Path, i), pos);
    if (q.x == 0.0f && q.y == 0.0f) return Escape::None;
    const float turn = Cross(sight, Flat(q)).z;
    return AI_EvalFunc_MATHSign_C(turn) != AI_EvalFunc_MATHSign_C(e) ? Escape::Path : Escape::None;
}

/// Step 3 of the edge check, with a wall cell here or ahead.
Escape Choose(OBJ_tdst_GameObject* self, Vars& v, const Vector& best)
{
    ProbeBehind(self, v);
    if (Distance(best, v.Get(v_Pos)) > kPathDistance) return Escape::Path;
    int32_t reach = 0;
    VeshMan_fnb_CanReachTarget(self, &reach, 0);
    if (!(reach && (v.Get(i_StateFlags) & kCanHit))) return Aside(self, v, reach != 0);
    const float dz = v.Get(v_TargetPos).z - v.Get(v_Pos).z;
    if (std::fabs(dz) <= kLevel) return Escape::None;
    return dz > kLevel ? Escape::Path : Below(self, v);
}

void Strafe(OBJ_tdst_GameObject* self, Vars& v, bool left)
{
    Report("VeshMan_fnv_CheckEdgeEscape", left ? "AI Action Request: Strafe Left" : "AI Action Request: Strafe Right");
    const Vector local{left ? 1.0f : -1.0f, 0.0f, 0.0f};
    const Vector to = Add(v.Get(v_Pos), AI_EvalFunc_MATHLocalToWorldVector_C(self, &local));
    Fight_Manager_fnv_SendTwoPositions(FightManager(), self, to, v.Get(v_Sight));
    v.Set(b_ContactSuspended, 1);
}
}  // namespace

void VeshMan_fnv_CheckEdgeEscape(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_CheckEdgeEscape");
    if (!t) return;
    Vars& v = t.V();
    if (Skipped(soldier, v))
    {
        v.Set(b_ContactSuspended, 0);
        return;
    }
    VeshMan_fnv_RestoreGridCell(soldier);
    if (v.Get(b_ContactSuspended))
    {
        if (v.Get(i_PathIndex) == -1) v.Set(b_ContactSuspended, 0);
    }
    else if ((v.Get(i_CellFront) & cell::kWall) || (v.Get(i_CellHere) & cell::kWall))
    {
        Vector best = kZero;
        VeshMan_fnv_GetBestTargetPosition(soldier, &best, v.Object(o_NetNode));
        const Escape escape = Choose(soldier, v, best);
        int32_t idle = 0;
        if (escape == Escape::Left || escape == Escape::Right)
            Strafe(soldier, v, escape == Escape::Left);
        else if (escape == Escape::Path && AI_EvalFunc_AIOneFrameIn5_C(soldier) &&
                 (Fight_Manager_fnb_IsIdle(FightManager(), &idle), idle))
        {
            VeshMan_fnv_ComputePath(soldier, &best);
            if (v.Get(i_PathIndex) != -1) v.Set(b_ContactSuspended, 1);
        }
    }
    VeshMan_fnv_RemarkGridCell(soldier);
}

void VeshMan_fnv_ResetTargetHistory(OBJ_tdst_GameObject* soldier, const Vector* vector)
{
    Target t(soldier, "VeshMan_fnv_ResetTargetHistory");
    if (!t || !vector) return;
    for (int32_t i = 0; i < 5; ++i) t.V().Set(av_ToTargetHistory, i, *vector);
    t.V().Set(v_AvgToTarget, *vector);
    t.V().Set(f_AvgTargetDist, Length(*vector));
}

void VeshMan_fnb_TakeNearestTarget(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* excluded)
{
    const char* const name = "VeshMan_fnb_TakeNearestTarget";
    *out = 0;
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* actors = ActorManager();
    if (!actors) ReportMissing(name, kActorManagerKey);
    OBJ_tdst_GameObject* a = Actor_Manager_fno_GetNearestActor(actors, 0, soldier, kNearestStart);
    if (!a || a == excluded || !(Distance(PosOf(a), v.Get(v_Pos)) <= v.Get(f_OrderWeight))) return;
    v.Set(o_NewTarget, RefOf(a));
    int32_t taken = 0;
    Fight_Manager_fnb_AddActor(FightManager(), &taken, 1, v.Object(o_Self));
    if (taken)
        if (AI_tdst_Function* engage = SoldierFunction(kEngageForFightKey)) AI_EvalFunc_AITrackChange_C(4, engage);
    *out = 1;
}
