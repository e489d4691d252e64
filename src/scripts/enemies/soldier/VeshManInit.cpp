// The soldier's start (the initialisation track of slot 1, which hands the
// slot to the message track), its registration with the managers, its death
// when its object is removed, and the small entries content starts.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Brings one soldier object from raw fields to a working fighter. The start entry fills the body,
// state, fight and look fields in that order, then gives slot 1 to the message track. Registration
// is a separate entry that reads what the start stored, above all the reference in o_Self, so it
// has to run afterwards; it also hooks the death entry to the removal event. The remaining entries
// work on the current object through the same variables, and leave quietly when it is not a
// soldier.
constexpr uint32_t kMessageTrackKey = 0x320007bdu, kDieOnRemovalKey = 0x32001293u, kBodyRemovalKey = 0x32001ab9u;
constexpr int32_t kOrder = 128, kDynamicsFlags = 0x40000004, kFilterBits = 0x1c40, kActorCustomBit = 2;
constexpr int32_t kRemovalEvent = 6, kHitPointBone = 30, kBodyBone = 2, kSpawnExtraFlags = 0x110b;
constexpr int32_t kStance = 16, kAllZones = -1, kAllCobs = -1;
const char* const kInit = "VeshMan_Trk_Init";

/// Step 1: the object's AI order, messages, dynamics, collision filter and
/// actor mark.
void StartBody(OBJ_tdst_GameObject* self)
{
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_DYNSetActiveFlag_C(self);
    AI_EvalFunc_DYNChangeFlags_C(self, kDynamicsFlags, 0);
    AI_EvalFunc_DYNSetMass_C(self, 1.0f);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNSetVector_C(self, &down);
    AI_EvalFunc_DYNSetFactor_C(self, 0.5f);
    // Gravity starts at zero here; VeshMan_ResetBody is where a living soldier gets -25 on z.
    AI_EvalFunc_DYNSetGravity_C(self, &kZero);
    AI_EvalFunc_DYNSetSpeed_C(self, &kZero);
    // 0x1c40 is bits 6, 10, 11 and 12 passed as one mask, with 0 as the second mask.
    AI_EvalFunc_COLChangeFilterMask_C(self, kFilterBits, 0);
    AI_EvalFunc_OBJSetInactive_C(self, 0);
    AI_EvalFunc_OBJSetCustomBits_C(self, kActorCustomBit, 0);
}

/// Steps 2 to 6: times, target, averages, zone tag, orders, allies, behaviour and path.
void StartState(OBJ_tdst_GameObject* self, Vars& v)
{
    // The clock is read once so that all the times below share one base. With now at 100, the wake
    // time falls between 100 and 101, while the action 50 and idle times fall between 90 and 103,
    // so those two are often already past.
    const float now = Now();
    v.Set(f_WakeTime, now + AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f));
    v.Set(f_LastGroundTime, now);
    v.Set(f_Action50Time, now + AI_EvalFunc_MATHRandFloat_C(-10.0f, 3.0f));
    v.Set(f_IdleChangeTime, now + AI_EvalFunc_MATHRandFloat_C(-10.0f, 3.0f));
    v.Set(b_Engaged, 0);
    v.Set(b_ReleasedFromSpawner, 0);
    v.Set(o_Self, RefOf(self));
    VeshMan_fnv_SampleCells(self);
    VeshMan_fnv_SetTarget(self, nullptr);
    v.Set(v_AvgToTarget, {1.0f, 1.0f, 1.0f});
    v.Set(f_AvgTargetDist, 0.001f);
    v.Set(i_MoveFlags, 3);
    if (v.Get(i_ActorType) == 1) AI_EvalFunc_COLSetZoneTag_C(self, 2, 2);
    if (v.Get(i_ActorType) == 2) AI_EvalFunc_COLSetZoneTag_C(self, 2, 1);
    for (Var<VarType::I32> field : {i_NewOrder, i_OrderCount, i_OrderTransition, i_AllyCount, i_SinceKind0,
                                    i_SinceKind1, i_SinceKind2, i_ActionEntryFlags, i_PrevBehavior, i_PrevPrevBehavior})
        v.Set(field, 0);
    for (int32_t i = 0; i < 5; ++i) AI_EvalFunc_MSGClear_C(v.Message(a_CombatOrders, i));
    for (Var<VarType::Msg> m : {msg_ActiveOrder, msg_NextOrder, msg_PrevOrder, msg_TwoPositions})
        AI_EvalFunc_MSGClear_C(v.Message(m));
    // The three ally arrays are parallel, one index per ally, and are emptied together to agree
    // with the i_AllyCount of 0 set above.
    for (int32_t i = 0; i < 5; ++i)
    {
        v.Set(a_Allies, i, 0u);
        v.Set(a_AllyFlags, i, 0);
        v.Set(f_AllyTimes, i, 0.0f);
    }
    v.Set(o_NetNode, 0u);
    v.Set(i_Behavior, -1);
    // The cell value must be read before StartLooks writes a wall into this cell; read later, the
    // value kept for restoring would be the soldier's own mark.
    const int32_t here = CellValue(self, v.Get(v_Pos));
    v.Set(i_CellHere, here);
    v.Set(i_GridRestoreValue, here);
    v.Set(i_PathIndex, -1);
    v.Set(v_TargetCellPrev, kZero);
    v.Set(v_TargetCell, kZero);
    v.Set(b_FollowingPath, 0);
}

// A missing bone is reported but does not stop the start: null comes back to the caller, which is
// why StartLooks tests the head bone again before touching its material.
OBJ_tdst_GameObject* Bone(OBJ_tdst_GameObject* self, int32_t bone)
{
    OBJ_tdst_GameObject* b = AI_EvalFunc_ANIGetBoneObject_C(self, bone);
    if (!b) Report(kInit, "AI Error: a bone of the soldier is missing", self);
    return b;
}

/// Steps 8 and 9: life, bones, attack range, rolls and the last hurt.
void StartFight(OBJ_tdst_GameObject* self, Vars& v)
{
    // A zero maximum is reported and the start goes on, so the soldier then begins with a life of
    // 0.
    if (v.Get(i_LifeMax) == 0) Report(kInit, "AI Error: the soldier's life maximum is 0", self);
    v.Set(i_Life, v.Get(i_LifeMax));
    v.Set(i_ExtraLife, v.Get(i_ExtraLifeMax));
    v.Set(f_AltDeath, v.Get(f_DesintegrateOnDeath));
    v.Set(o_HitPoint, RefOf(Bone(self, kHitPointBone)));
    v.Set(o_HeadBone, RefOf(Bone(self, v.Get(i_HeadBoneChannel))));
    v.Set(o_BodyBone, RefOf(Bone(self, kBodyBone)));
    v.Set(b_HitEveryone, 1);
    v.Set(b_WasHurt, 0);
    v.Set(f_CounterTime, 0.0f);
    v.Set(f_SituationBonus2, 0.0f);
    // Finds the longest range among the ten attack slots, counting a slot only if it has an
    // action. With ranges 2.0 and 3.5 in use and 6.0 on a slot whose action is 0, the result is
    // 3.5.
    float range = 0.0f;
    for (int32_t i = 0; i < 10; ++i)
        if (v.Get(ai_AttackActions, i) != 0 && v.Get(af_AttackRanges, i) > range) range = v.Get(af_AttackRanges, i);
    if (!(range > 0.0f)) Report(kInit, "AI Error: the soldier has no attack range", self);
    // Half a unit is taken off the longest range and the result is held at zero or above: 3.5 is
    // stored as 3.0, and 0.3 as 0 without a report.
    v.Set(f_MaxAttackRange, range - 0.5f > 0.0f ? range - 0.5f : 0.0f);
    v.Set(f_CounterRoll, AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f));
    // Zero is the resting value of the unpacked hurt fields; for direction and break level it
    // stands for none in HurtFields.
    for (Var<VarType::I32> field : {i_HurtKind, i_HurtSource, i_HurtAttackType, i_HurtDirection, i_HurtBreak,
                                    i_SituationBonus, i_StaggerCount})
        v.Set(field, 0);
    v.Set(v_AttackerPos, kZero);
    v.Set(v_DirToAttacker, kZero);
    v.Set(f_HurtStrength, 0.0f);
    v.Set(f_BlockAccumulator, AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f));
    v.Set(f_LastHitTime, 0.0f);
}

/// Steps 10 to 12: bonuses, weapons, the grid mark, activity and looks.
void StartLooks(OBJ_tdst_GameObject* self, Vars& v)
{
    VeshMan_fnv_UpdateCounterRollStep(self);
    VeshMan_fnv_UpdateBlockBonus(self);
    for (int32_t i = 0; i < 3; ++i)
    {
        v.Set(a_WeaponStateTime, i, 0.0f);
        v.Set(a_WeaponEffectState, i, 0);
        v.Set(a_WeaponActive, i, 0);
    }
    v.Set(f_AttackFactor, 1.0f);
    v.Set(i_SpawnExtraFlags, kSpawnExtraFlags);
    const bool grids = AI_EvalFunc_GRIDGetAllGridsCount_C() > 0;
    v.Set(b_GridRestore, grids ? 1 : 0);
    if (grids)
    {
        v.Set(v_GridCellPos, v.Get(v_Pos));
        v.Set(v_SpawnPos, v.Get(v_Pos));
        // Coverage is tested before the cell is read. The mark flag is raised only when this code
        // writes the wall itself; a cell that is already a wall leaves both the cell and the flag
        // as they were.
        if (GridCovers(v.Get(v_Pos)) && CellValue(self, v.Get(v_Pos)) != cell::kWall)
        {
            SetCellValue(self, v.Get(v_Pos), cell::kWall);
            v.Set(b_GridMarked, 1);
        }
    }
    v.Set(i_ActivityState, 2);
    // VeshMan_DieOnRemoval compares this field with exactly 0.5 to tell whether the pulse has
    // moved from its start, so the two values must change together.
    v.Set(f_PulseTime, 0.5f);
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    if (head) AI_EvalFunc_MATMakeUnique_C(head);
    VeshMan_fnv_SetBoneShapes(self, self, head);
    // The field and the object's own time factor are set to the same value so that they agree from
    // the start.
    v.Set(f_TimeFactor, 1.0f);
    AI_EvalFunc_OBJSetTimeFactor_C(self, 1.0f);
    v.Set(i_TimePulseCount, 0);
    for (int32_t i = 0; i < 6; ++i)
    {
        v.Set(af_TimePulseStarts, i, 0.0f);
        v.Set(af_TimePulseDurations, i, 0.0f);
        v.Set(af_TimePulseFactors, i, 0.0f);
        v.Set(a_GlowSlotStates, i, 0);
    }
    v.Set(o_AttachedObject, 0u);
    v.Set(b_DownEffectPending, 1);
    v.Set(f_ErrorRepeatTime, 0.0f);
    VeshMan_fnv_SetDeathDuration(self);
}
}  // namespace

int VeshMan_Trk_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    // Leaving here also skips the track change at the end, so an object that is not a soldier is
    // never handed to the message track by this entry.
    if (!v.Valid())
    {
        Report(kInit, "not a soldier object", self);
        return AI_Cl_CompiledDone;
    }
    StartBody(self);
    StartState(self, v);
    VeshMan_fnv_RemarkGridCell(self);
    // Set after StartState, so the zone tag chosen there depends on the type the object carried
    // before. VeshMan_Register later passes this field to the fight manager.
    v.Set(i_ActorType, 1);
    VeshMan_fnv_RegisterActions(self);
    StartFight(self, v);
    StartLooks(self, v);
    AI_EvalFunc_COLChangeActiveZones_C(self, 3, 4);
    // The hand-over comes last so that the message track finds the fields already filled. If the
    // lookup gives null, slot 1 is not changed here.
    if (AI_tdst_Function* messages = SoldierFunction(kMessageTrackKey)) AI_EvalFunc_AITrackChange_C(1, messages);
    return AI_Cl_CompiledDone;
}

int VeshMan_Register()
{
    const char* const name = "VeshMan_Register";
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // The soldier is taken from o_Self, which StartState fills; without that earlier start there
    // is no valid reference to register.
    OBJ_tdst_GameObject* me = v.Object(o_Self);
    v.Set(b_Message111, 0);
    OBJ_tdst_GameObject* actors = ActorManager();
    if (!actors) ReportMissing(name, kActorManagerKey);
    Actor_Manager_fnv_AddActor(actors, 1, me);
    OBJ_tdst_GameObject* fights = FightManager();
    if (!fights) ReportMissing(name, kFightManagerKey);
    // Starts at 0 so that a manager that does not write the result counts as a refusal. A refusal
    // is reported, and the rest of the registration still runs.
    int32_t taken = 0;
    Fight_Manager_fnb_AddActor(fights, &taken, v.Get(i_ActorType), me);
    if (!taken) Report(name, "AI Error: the fight manager refused the soldier", self);
    VeshMan_fnv_StartDesintegrationEffect(self, v.Object(o_HeadBone));
    VeshMan_fnv_ShowActionSetModifiers(self);
    int32_t waiting = 0;
    VeshMan_fnb_IsNetLinkWaiting(self, &waiting);
    // The condition groups as (fight on or link waiting), then the choice: either one alone
    // requests action 16, and neither requests action 0.
    VeshMan_fnv_RequestAction(self, Fight_Manager_fnb_IsFightOn(fights) || waiting ? kStance : 0);
    if (AI_tdst_Function* die = SoldierFunction(kDieOnRemovalKey))
        AI_EvalFunc_AIRegisterEvent_C(me, me, kRemovalEvent, die);
    return AI_Cl_CompiledDone;
}

// Runs on the removal event that VeshMan_Register hooks up. The death is started first, then the
// soldier leaves its spawner's list unless it was already released, and a screen pulse under way
// is switched off.
int VeshMan_DieOnRemoval()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    VeshMan_fnv_StartDeath(self, 1);
    if (!v.Get(b_ReleasedFromSpawner)) VeshMan_fnv_LeaveSpawnerList(self);
    if (v.Get(b_ScreenPulse) && v.Get(f_PulseTime) != 0.5f) VeshMan_fnv_ScreenPulseOff(self);
    return AI_Cl_CompiledDone;
}

// Raises a flag and changes nothing else, so whoever waits for the track has to read b_TrackDone.
int VeshMan_SetTrackDone()
{
    Vars v = CurrentVars();
    if (v.Valid()) v.Set(b_TrackDone, 1);
    return AI_Cl_CompiledDone;
}

int VeshMan_SwayBoneEntry()
{
    if (CurrentVars().Valid()) VeshMan_fnv_SwayBone(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

// Holds the soldier still when two things are true at once: it is touching its target and its
// current action is an attack. Otherwise speed and animation are left alone.
int VeshMan_HoldOnTargetContact()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid() || !v.Get(b_TouchingTarget)) return AI_Cl_CompiledDone;
    int32_t attack = 0;
    VeshMan_fnb_IsAttackAction(self, &attack, AI_EvalFunc_ACTGetAction_C(self));
    if (!attack) return AI_Cl_CompiledDone;
    AI_EvalFunc_DYNSetSpeed_C(self, &kZero);
    AI_EvalFunc_ANISetPlayerMode_C(self, 0, 3);
    return AI_Cl_CompiledDone;
}

// Puts the body into one of two states, living or dead, and then switches off its effects in both
// cases. The state is worked out from the running track, not from the life value.
int VeshMan_ResetBody()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const AI_tdst_Function* removal = SoldierFunction(kBodyRemovalKey);
    // Dead means that slot 2 is running the body removal track. If that track cannot be looked up,
    // the soldier is treated as living.
    const bool dead = removal && AI_EvalFunc_AITrackIs_C(2, const_cast<AI_tdst_Function*>(removal));
    const MATH_tdst_Vector gravity{0.0f, 0.0f, dead ? 0.0f : -25.0f};
    if (dead) AI_EvalFunc_DYNSetSpeed_C(self, &kZero);
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    // The two masks trade places: a dead soldier passes 0 and -1, a living one -1 and 0, where -1
    // has every bit set. The next call does the same for the cobs.
    AI_EvalFunc_COLChangeActiveZones_C(self, dead ? 0 : kAllZones, dead ? kAllZones : 0);
    AI_EvalFunc_COLChangeActiveCobs_C(self, dead ? 0 : kAllCobs, dead ? kAllCobs : 0);
    // A living soldier is always made active and a dead one inactive, except that a dead one with
    // b_KeepActiveOnDeath keeps its present state.
    if (!dead || !v.Get(b_KeepActiveOnDeath)) AI_EvalFunc_OBJSetInactive_C(self, dead ? 1 : 0);
    VeshMan_fnv_BodyGlowOff(self);
    VeshMan_fnv_ScreenPulseOff(self);
    VeshMan_fnv_StopDeathEffect(self);
    VeshMan_fnv_StopBeamFlash(self);
    VeshMan_fnv_StopGlowSlots(self);
    Report("VeshMan_ResetBody", dead ? "the dead soldier's body is reset" : "the soldier's body is reset", self);
    for (int32_t i = 0; i < 3; ++i)
    {
        OBJ_tdst_GameObject* weapon = AI2C_RefToObject(v.Get(a_WeaponObjects, i));
        // An empty weapon slot is skipped whole, so its stored effect state stays as it was; for a
        // real weapon the state and the modifier are cleared together.
        if (!weapon) continue;
        v.Set(a_WeaponEffectState, i, 0);
        AI_EvalFunc_MDF9Enable_C(weapon, 0, 0);
    }
    return AI_Cl_CompiledDone;
}
