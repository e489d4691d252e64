// The soldier's per-frame track (slot 0, its whole life): the common steps
// every frame (blocked cell, allowed zone, cell samples, the stuck watch,
// the per-frame steps of the other parts, the fall-out watch), and once the
// soldier has drawn its weapons the combat steps, the body contacts and the
// geometry against its target.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <cmath>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr float kStuckSeconds = 20.0f, kFallOutSeconds = 10.0f;
constexpr int32_t kGroundReport = 64, kBodyReport = 128, kDynamicsFlag = 0x800000;
const char* const kFrame = "VeshMan_Trk_Frame";

/// Steps 1 to 3: the blocked cell and allowed zone, the last free position,
/// the samples, and the watch on a soldier that does not move.
void CommonSteps(OBJ_tdst_GameObject* self, Vars& v)
{
    VeshMan_fnv_LeaveBlockedCell(self);
    VeshMan_fnv_CheckAllowedZone(self);
    v.Set(f_AbsSpeedY, std::fabs(AI_EvalFunc_DYNGetSpeed_C(self).y));
    // The soldier's own mark does not count as a blocked cell.
    VeshMan_fnv_RestoreGridCell(self);
    if (CellValue(self, v.Get(v_Pos)) != cell::kWall) v.Set(v_LastFreeCellPos, v.Get(v_Pos));
    VeshMan_fnv_RemarkGridCell(self);
    VeshMan_fnv_SampleCells(self);
    const MATH_tdst_Vector last = v.Get(v_LastFreeCellPos), pos = v.Get(v_Pos);
    const int32_t cls = v.Get(i_BehaviorClass);
    const bool moving = last.x != pos.x || last.y != pos.y || last.z != pos.z || cls == 8192 || cls == 4096 ||
                        v.Get(b_Dead) || CinematicOn(kFrame);
    if (moving)
        v.Set(f_StillSince, Now());
    else if (v.Get(i_ReactionKind) == 0 && AI_EvalFunc_TIMEElapsed_C(v.Get(f_StillSince), kStuckSeconds))
    {
        v.Set(i_PathIndex, -1);
        v.Set(b_ContactSuspended, 0);
        v.Set(f_StillSince, Now());
        VeshMan_fnv_CancelTwoPositions(self);
    }
}

/// Step 4: the per-frame steps of the other parts, in their order.
void PartSteps(OBJ_tdst_GameObject* self)
{
    VeshMan_fnv_UpdateSurroundings(self);
    VeshMan_fnv_UpdateTeleportRequest(self);
    AI_EvalFunc_DYNChangeFlags_C(self, kDynamicsFlag, 0);
    VeshMan_fnv_UpdateProximityTimer(self);
    VeshMan_fnv_UpdateTimeFactor(self);
    VeshMan_fnv_UpdateTeleportEffect(self);
    VeshMan_fnv_UpdateScreenPulse(self);
    VeshMan_fnv_UpdateDeathEffect(self);
    VeshMan_fnv_UpdateBeamFlash(self);
    VeshMan_fnv_UpdateWeaponFades(self);
    VeshMan_fnv_UpdatePush(self);
    VeshMan_fnv_UpdateGlowSlots(self);
    VeshMan_fnv_UpdateAnimFrequency(self);
}

/// Step 6.
void CombatSteps(OBJ_tdst_GameObject* self, Vars& v)
{
    v.Set(f_SpeedRatio, 1.0f);
    VeshMan_fnv_ClearHurt(self);
    VeshMan_fnv_CheckArrival(self);
    if (AI_EvalFunc_AIOneFrameIn5_C(self))
    {
        VeshMan_fnv_UpdateGuardRhythm(self);
        VeshMan_fnv_UpdateCounterReadiness(self);
    }
    VeshMan_fnv_UpdateSight(self);
    VeshMan_fnv_SwitchActionSet(self, 1, 2);
    VeshMan_fnv_SetupTurnForRequest(self, AI_EvalFunc_ACTTestItemFlags_C(self, 1));
    VeshMan_fnv_UpdateGuardTimeout(self);
    VeshMan_fnv_UpdateGridMark(self);
    if (AI_EvalFunc_MSGFind_C(self, msg::kEvent, msg::kLayoutRemoved) >= 0) VeshMan_fnv_ClearTarget(self, 0);
    if (v.Get(b_AllyScanNow) || AI_EvalFunc_AIOneFrameIn5_C(self)) VeshMan_fnv_ScanAllies(self);
}

void Push(OBJ_tdst_GameObject* self, const Vars& v, float duration, float speed)
{
    const MATH_tdst_Vector away = Unit(Sub(v.Get(v_Pos), v.Get(v_ContactPoint))), sight = v.Get(v_Sight);
    const MATH_tdst_Vector dir{away.x + 2.5f * sight.x, away.y + 2.5f * sight.y, away.z + 2.5f * sight.z};
    VeshMan_fnv_RequestPush(self, &dir, duration, speed);
}

/// An actor touching the soldier: pushed apart when they face each other or
/// it comes from behind in the same direction; a front contact is stamped.
void ActorContact(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* other)
{
    const float d = Dot(v.Get(v_Sight), Sub(v.Get(v_Pos), PosOf(other)));
    const float s = Dot(v.Get(v_Sight), SightOf(other));
    if (d < 0.0f && s < -0.422618f)
        Push(self, v, 0.2f, 10.0f);
    else if (d < 0.0f)
        v.Set(f_FrontContactTime, Now());
    else if (s > 0.707107f)
        Push(self, v, 0.2f, 10.0f);
}

/// Step 7.
void BodyContact(OBJ_tdst_GameObject* self, Vars& v)
{
    static auto keys = Keys(KeyRef{'*', kContactModelKey});
    v.Set(b_TouchingTarget, 0);
    OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportExists_C(self, kBodyReport)
                                     ? AI_EvalFunc_COLGetReportOtherObject_C(self, kBodyReport)
                                     : nullptr;
    if (!other || v.Get(b_ContactSuspended)) return;
    const int32_t custom = AI_EvalFunc_OBJGetCustomBits_C(other);
    MATH_tdst_Vector normal{0, 0, 0};
    AI_EvalFunc_COLGetReportNormal_C(self, kBodyReport, &normal);
    if (!(custom & 3))
    {
        v.Set(f_WallContactTime, Now());
        v.Set(v_WallPoint, AI_EvalFunc_COLGetReportPoint_C(self, kBodyReport));
        v.Set(v_WallNormal, normal);
        return;
    }
    v.Set(v_WallPoint, {0, 0, 0});
    v.Set(v_WallNormal, {0, 0, 0});
    if (other == v.Object(o_Target))
        v.Set(b_TouchingTarget, 1);
    else if (HasModel(other, keys.Model(0)))
    {
        if (other != v.Object(o_ContactObject)) v.Set(f_ContactTime, Now());
        v.Set(o_ContactObject, RefOf(other));
        v.Set(v_ContactNormal, normal);
        v.Set(v_ContactPoint, AI_EvalFunc_COLGetReportPoint_C(self, kBodyReport));
        Push(self, v, 0.2f, 15.0f);
    }
    else if ((custom & 2) && Fight_Manager_fni_GetActorAttackStatus(FightManager(), other) != 8192)
        ActorContact(self, v, other);
    else
        Push(self, v, 0.15f, 1.0f);
}

/// Step 8.
void TargetGeometry(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* target)
{
    const bool scan = v.Get(b_AllyScanNow) != 0;
    VeshMan_fnv_SetTarget(self, target);
    VeshMan_fnv_CheckEdgeEscape(self);
    if (scan || AI_EvalFunc_AIOneFrameIn11_C(self))
    {
        const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(target);
        VeshMan_fnv_PushTargetSpeed(self, &speed);
    }
    const MATH_tdst_Vector pos = v.Get(v_Pos), tp = v.Get(v_TargetPos);
    v.Set(f_TargetDist, std::sqrt((tp.x - pos.x) * (tp.x - pos.x) + (tp.y - pos.y) * (tp.y - pos.y)));
    v.Set(f_TargetHeightGap, std::fabs(tp.z - pos.z));
    if (scan || AI_EvalFunc_AIOneFrameIn5_C(self))
    {
        // The history flattens the soldier's own to-target vector.
        MATH_tdst_Vector to = v.Get(v_ToTarget);
        VeshMan_fnv_PushToTargetHistory(self, &to);
        v.Set(v_ToTarget, to);
    }
    if ((scan || AI_EvalFunc_AIOneFrameIn2_C(self)) && v.Get(i_ReactionKind) == 0 &&
        !AI_EvalFunc_ACTTestNextItemKey_C(self, 0x10))
        VeshMan_fnv_UpdatePlacementPoint(self);
    const MATH_tdst_Vector place = v.Get(v_PlacementPoint), dir = v.Get(v_DirToTarget);
    const MATH_tdst_Vector u = Unit({tp.x - place.x, tp.y - place.y, 0.0f});
    MATH_tdst_Vector cross;
    MATH_CrossProduct(&cross, &u, &dir);
    v.Set(f_PlacementCos, Dot(u, dir));
    v.Set(v_PlacementCross, cross);
}
}  // namespace

int VeshMan_Trk_Frame()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    CommonSteps(self, v);
    PartSteps(self);
    if (v.Get(b_Dead)) return AI_Cl_CompiledDone;
    if (CinematicOn(kFrame))
    {
        v.Set(f_AirTime, Now() - v.Get(f_LastGroundTime));
        v.Set(f_LastGroundTime, Now());
        return AI_Cl_CompiledDone;
    }
    // A soldier whose start has not run yet (the per-frame track runs before
    // the start's slot on its first frame) has no ground time to measure.
    if (v.Get(o_Self) != 0 && !AI_EvalFunc_COLReportExists_C(self, kGroundReport) &&
        AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastGroundTime), kFallOutSeconds))
    {
        VeshMan_fnv_FallOutDeath(self);
        return AI_Cl_CompiledDone;
    }
    if (!v.Get(b_Engaged)) return AI_Cl_CompiledDone;
    CombatSteps(self, v);
    BodyContact(self, v);
    if (OBJ_tdst_GameObject* target = v.Object(o_Target)) TargetGeometry(self, v, target);
    v.Set(b_AllyScanNow, 0);
    return AI_Cl_CompiledDone;
}
