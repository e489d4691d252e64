// The soldier's target and the geometry derived from it at every setting,
// the situation (how the target faces the soldier) with the factors it
// brings, and the small services the encounter managers ask of a soldier.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// kFront is the cosine of 45 degrees and is held against the dot product; kTurn is held against
// the cross product, so for unit vectors it bounds a sine and not an angle.
constexpr float kFront = 0.707107f, kTurn = 0.785398f;
constexpr int32_t kShapeParts = 6, kBonesPerPart = 4;

/// The geometry of the soldier against the target position.
void Geometry(OBJ_tdst_GameObject* soldier, Vars& v, OBJ_tdst_GameObject* target)
{
    // The soldier's side comes from the stored v_Pos and not from the object, so the result is as
    // fresh as that variable. With the soldier at (2,2,0) and the target at (5,2,0), to is (3,0,0)
    // and from is (-3,0,0).
    const MATH_tdst_Vector tp = PosOf(target), p = v.Get(v_Pos);
    const MATH_tdst_Vector to{tp.x - p.x, tp.y - p.y, tp.z - p.z}, from{-to.x, -to.y, -to.z};
    v.Set(v_TargetPos, tp);
    v.Set(v_TargetSight, SightOf(target));
    v.Set(v_ToTarget, to);
    v.Set(v_ToTargetFlat, Flat(to));
    v.Set(v_DirToTarget, Unit(to));
    v.Set(v_FromTarget, from);
    v.Set(v_DirFromTarget, Flat(from));
    v.Set(v_UnitFromTarget, Unit(from));
    const MATH_tdst_Vector sight = v.Get(v_TargetSight), dir = v.Get(v_DirFromTarget);
    int32_t situation = 0;
    // More than a query: when the situation is new, this call also rewrites the soldier's attack
    // factor and its block and counter values.
    VeshMan_fni_GetTargetSituation(soldier, &situation, &sight, &dir);
    v.Set(i_TargetSituation, situation);
}

void Clear(Vars& v)
{
    // Both cell fields are cleared along with the geometry, so a later target starts without a
    // previous cell. o_Target is left to SetTarget, which still needs the old one up to this
    // point.
    for (Var<VarType::Vec> field : {v_TargetPos, v_TargetSight, v_ToTarget, v_ToTargetFlat, v_DirToTarget, v_FromTarget,
                                    v_DirFromTarget, v_UnitFromTarget, v_PlacementPoint, v_TargetCellPrev, v_TargetCell})
        v.Set(field, kZero);
    // Zero matches none of the three situations, so the next target's situation counts as new and
    // its factors get applied.
    v.Set(i_TargetSituation, 0);
}

// Holds the keys of soldier variables, not their values, so one constant table serves all soldiers
// and the values are read at the moment of use.
struct Situation
{
    Var<VarType::I32> bonus;
    Var<VarType::F32> factor, second;
};

/// A soldier's integer variable; 0 (and the report) for no soldier.
int32_t Read(OBJ_tdst_GameObject* soldier, const char* procedure, Var<VarType::I32> var)
{
    Target t(soldier, procedure);
    return t ? t.V().Get(var) : 0;
}
}  // namespace

void VeshMan_fnv_SetTarget(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* target)
{
    const char* const name = "VeshMan_fnv_SetTarget";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    if (target)
    {
        // Must run before the cell is snapped below, which reads the v_TargetPos written here.
        Geometry(soldier, v, target);
        // Compared while o_Target still holds the old target. A new target makes the placement
        // point and the layout index worthless; setting the same target again keeps them and just
        // refreshes the geometry.
        if (target != v.Object(o_Target))
        {
            v.Set(v_PlacementPoint, kZero);
            v.Set(i_LayoutIndex, -1);
        }
        // The old cell moves to v_TargetCellPrev before the new one is stored, so the pair shows
        // whether the target changed cells between two settings.
        v.Set(v_TargetCellPrev, v.Get(v_TargetCell));
        MATH_tdst_Vector centre = kZero;
        SnapToCell(soldier, v.Get(v_TargetPos), &centre);
        v.Set(v_TargetCell, centre);
    }
    else
    {
        OBJ_tdst_GameObject* state = GameState();
        if (!state) ReportMissing(name, kGameStateKey);
        // The place in the layout is released under the old target, so this has to come before
        // o_Target is overwritten at the end.
        if (WordOf(state, gamestate::kLayoutFlag) && v.Object(o_Target))
            Fight_Manager_fnv_LayoutRelease(FightManager(), v.Object(o_Target), soldier);
        Clear(v);
    }
    v.Set(o_Target, RefOf(target));
}

void VeshMan_fnv_ClearTarget(OBJ_tdst_GameObject* soldier, int32_t)
{
    VeshMan_fnv_SetTarget(soldier, nullptr);
}

void VeshMan_fni_GetTargetSituation(OBJ_tdst_GameObject* soldier, int32_t* out, const MATH_tdst_Vector* targetSight,
                                    const MATH_tdst_Vector* fromTarget)
{
    *out = 0;
    Target t(soldier, "VeshMan_fni_GetTargetSituation");
    if (!t || !targetSight || !fromTarget) return;
    Vars& v = t.V();
    const MATH_tdst_Vector& s = *targetSight;
    const MATH_tdst_Vector& d = *fromTarget;
    // The dot product tells front from back and the z part of the cross product tells how far to
    // the side. With sight (1,0,0), a direction of (1,0,0) gives dot 1 and situation 1, (0,1,0)
    // gives 0 and situation 2, and (-1,0,0) gives -1 and situation 3.
    const float dot = s.x * d.x + s.y * d.y + s.z * d.z, cross = s.x * d.y - s.y * d.x;
    const bool ahead = -kTurn <= cross && cross <= kTurn;
    int32_t situation = 0;
    if (dot >= kFront && ahead)
        situation = 1;
    else if (-kFront <= dot && dot <= kFront)
        situation = 2;
    else if (dot < -kFront && ahead)
        situation = 3;
    // An unclear or unchanged situation leaves the factors alone and the result at the 0 set on
    // entry; a nonzero result therefore means that new factors were applied.
    if (situation == 0 || situation == v.Get(i_TargetSituation)) return;
    // Rows stand in the order of situations 1, 2 and 3, and the index is the situation less one.
    static const Situation kSituations[3] = {{i_FrontBonus, f_FrontFactor, f_FrontBonus2},
                                             {i_SideBonus, f_SideFactor, f_SideBonus2},
                                             {i_BackBonus, f_BackFactor, f_BackBonus2}};
    const Situation& k = kSituations[situation - 1];
    // The integer bonus counts in behaviour class 512 alone and is zero in the others; the two
    // float values below apply whatever the class.
    v.Set(i_SituationBonus, v.Get(i_BehaviorClass) == 512 ? v.Get(k.bonus) : 0);
    v.Set(f_AttackFactor, v.Get(k.factor));
    v.Set(f_SituationBonus2, v.Get(k.second));
    // Both updates read the bonuses just stored, so they have to follow them.
    VeshMan_fnv_UpdateBlockBonus(soldier);
    VeshMan_fnv_UpdateCounterRollStep(soldier);
    *out = situation;
}

void VeshMan_fnv_UpdateBlockBonus(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateBlockBonus");
    if (!t) return;
    // The sum is floored at zero: a base of 10 with a bonus of -25 gives 0, not -15.
    const float bonus = t.V().Get(f_BlockBase) + float(t.V().Get(i_SituationBonus));
    t.V().Set(f_BlockBonus, bonus > 0.0f ? bonus : 0.0f);
}

void VeshMan_fnv_UpdateCounterRollStep(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateCounterRollStep");
    if (!t) return;
    // Same rule as the block bonus, fed by the float bonus of the situation: 0.5 with -0.75 ends
    // at 0.
    const float step = t.V().Get(f_CounterRollBase) + t.V().Get(f_SituationBonus2);
    t.V().Set(f_CounterRollStep, step > 0.0f ? step : 0.0f);
}

// ---------------------------------------------------------------- services to the encounter managers

void VeshMan_fni_GetLife(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fni_GetLife");
    // Life and extra life together, 5 and 3 giving 8, where VeshMan_fni_GetBaseLife leaves the
    // extra out.
    if (t) *out = t.V().Get(i_Life) + t.V().Get(i_ExtraLife);
}

void VeshMan_fni_GetBaseLife(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = Read(soldier, "VeshMan_fni_GetBaseLife", i_Life);
}

void VeshMan_fni_GetGuardState(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = Read(soldier, "VeshMan_fni_GetGuardState", i_GuardState);
}

void VeshMan_fni_GetActorType(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = Read(soldier, "VeshMan_fni_GetActorType", i_ActorType);
}

void VeshMan_fni_GetSoldierClass(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = Read(soldier, "VeshMan_fni_GetSoldierClass", i_SoldierClass);
}

void VeshMan_fnb_IsFrozen(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = Read(soldier, "VeshMan_fnb_IsFrozen", b_Frozen);
}

void VeshMan_fni_GetCombatStatus(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fni_GetCombatStatus");
    if (!t) return;
    const Vars& v = t.V();
    const int32_t cls = v.Get(i_BehaviorClass);
    // The first matching case wins. A soldier lacking a spawner, drawn weapons, engagement or
    // activity state 2 is out of the fight whatever its class. Class 256 counts as weak unless
    // frozen, behaviour 80 is passed off as class 512, and otherwise the class itself is the
    // answer.
    if (!v.Get(o_Spawner) || !v.Get(b_WeaponsOut) || !v.Get(b_Engaged) || v.Get(i_ActivityState) != 2)
        *out = status::kOutOfFight;
    else if (cls == 256 && !v.Get(b_Frozen))
        *out = status::kWeak;
    else if (cls != 512 && v.Get(i_BehaviorId) == 80)
        *out = 512;
    else
        *out = cls;
}

void VeshMan_fnv_GetHitPointPos(OBJ_tdst_GameObject* soldier, MATH_tdst_Vector* out)
{
    *out = kZero;
    Target t(soldier, "VeshMan_fnv_GetHitPointPos");
    if (t) *out = PosOf(t.V().Object(o_HitPoint));
}

void VeshMan_fnb_OrderedAttackOver(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_OrderedAttackOver");
    // An interrupted attack is marked over as well, so the second flag is needed to tell a
    // finished attack from a broken one.
    if (t) *out = t.V().Get(b_OrderedAttackOver) && !t.V().Get(b_OrderedAttackInterrupted);
}

void VeshMan_fnb_OrderedAttackRunning(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_OrderedAttackRunning");
    if (t) *out = t.V().Get(b_OrderedAttackRunning) != 0;
}

namespace
{
// The three flags are written together so that no mix of an old and a new attack remains. Reset
// gives 0,0,0, a normal end 0,0,1 and an interruption 0,1,1; none of these callers raises the
// running flag.
void SetOrderedAttack(OBJ_tdst_GameObject* soldier, const char* name, int32_t running, int32_t interrupted, int32_t over)
{
    Target t(soldier, name);
    if (!t) return;
    t.V().Set(b_OrderedAttackRunning, running);
    t.V().Set(b_OrderedAttackInterrupted, interrupted);
    t.V().Set(b_OrderedAttackOver, over);
}
}  // namespace

void VeshMan_fnv_ResetOrderedAttack(OBJ_tdst_GameObject* soldier)
{
    SetOrderedAttack(soldier, "VeshMan_fnv_ResetOrderedAttack", 0, 0, 0);
}

void VeshMan_fnv_EndOrderedAttack(OBJ_tdst_GameObject* soldier)
{
    SetOrderedAttack(soldier, "VeshMan_fnv_EndOrderedAttack", 0, 0, 1);
}

void VeshMan_fnv_InterruptOrderedAttack(OBJ_tdst_GameObject* soldier)
{
    SetOrderedAttack(soldier, "VeshMan_fnv_InterruptOrderedAttack", 0, 1, 1);
}

void VeshMan_fnv_ClearSpawner(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearSpawner");
    // Without a spawner, GetCombatStatus answers out of fight and GetDecisionMask takes its branch
    // for a spawner that is not alerted.
    if (t) t.V().Set(o_Spawner, 0u);
}

void VeshMan_fnv_Release(OBJ_tdst_GameObject* soldier)
{
    VeshMan_fnv_ClearSpawner(soldier);
}

void VeshMan_fnv_SetSpawnParams(OBJ_tdst_GameObject* soldier, int32_t, int32_t)
{
    // The spawner's word numbers for a VeshMan child run 152 bytes past this
    // layout's (its 1804 is o_Spawner, its 1808 i_CombatOptions2); these two
    // words fall past the soldier's last variable and nothing reads them:
    // the call only checks its soldier, so the block is never overrun.
    (void)Target(soldier, "VeshMan_fnv_SetSpawnParams");
}

void VeshMan_fnv_SetHeightBand(OBJ_tdst_GameObject* soldier, float minimum, float maximum)
{
    Target t(soldier, "VeshMan_fnv_SetHeightBand");
    if (!t) return;
    // Stored as given; the order of the two bounds is not checked.
    t.V().Set(f_ZoneFloor, minimum);
    t.V().Set(f_ZoneCeiling, maximum);
}

void VeshMan_fnb_HitCountReached(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_HitCountReached");
    // The limit itself counts as reached, so a limit of 0 holds before the first hit.
    if (t) *out = t.V().Get(i_EnemyHitCount) >= t.V().Get(i_HitCountLimit);
}

void VeshMan_fni_GetDecisionMask(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fni_GetDecisionMask");
    if (!t) return;
    const Vars& v = t.V();
    int32_t mask = v.Get(i_SpawnExtraFlags);
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    // An alerted spawner can take bits away, any other case adds bit 4, and 0x800 is set in both.
    // Extra flags of 3 with desintegration on and option bit 1 clear end as 0x800 when alerted and
    // as 0x807 when not.
    if (spawner && Spawner_fnb_IsAlerted(spawner))
    {
        if (v.Get(f_DesintegrateOnDeath) > 0.0f) mask &= ~2;
        if (!(v.Get(i_CombatOptions2) & 1)) mask &= ~1;
    }
    else
        mask |= 4;
    *out = mask | 0x800;
}

void VeshMan_fnb_FarFromTarget(OBJ_tdst_GameObject* soldier, int32_t* out, float minimum)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_FarFromTarget");
    if (!t) return;
    const Vars& v = t.V();
    const int32_t id = v.Get(i_BehaviorId);
    const MATH_tdst_Vector from = v.Get(v_FromTarget);
    // The distance is compared squared, 100 standing for 10 units, which saves the root: an offset
    // of (6,8,0) gives exactly 100 and still counts as far. The offset dates from the last
    // SetTarget call.
    if (id == 13 || id == 14 || (v.Get(b_LongRangeBlock) && v.Get(b_Behavior51Started)) || v.Get(b_Recalled) ||
        v.Get(f_LongRangeMin) < minimum || !v.Object(o_Target) ||
        from.x * from.x + from.y * from.y + from.z * from.z < 100.0f)
        return;
    *out = 1;
}

void VeshMan_fnb_InAction51(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_InAction51");
    if (t) *out = AI_EvalFunc_ACTGetAction_C(soldier) == 51 && !AI_EvalFunc_ACTGetStateBit_C(soldier);
}

void VeshMan_fnv_HideShapePart(OBJ_tdst_GameObject* soldier, int32_t part, OBJ_tdst_GameObject* source)
{
    const char* const name = "VeshMan_fnv_HideShapePart";
    Target t(soldier, name);
    if (!t) return;
    // A part outside 0..5 (negative ones too) or no source: reported, nothing hidden.
    if (part > kShapeParts - 1 || part < 0) Report(name, "AI Error: Invalid Shape Selection");
    if (!source) Report(name, "AI Error: Invalid Source Object");
    if (part > kShapeParts - 1 || part < 0 || !source) return;
    for (int32_t k = 0; k < kBonesPerPart; ++k)
    {
        // The bone numbers come from the soldier's own table while the bones are taken from
        // source. That lets the slice death hide parts on the duplicate, which is passed as
        // source, using the soldier's table.
        const int32_t bone = t.V().Get(a_ShapeParts, part, k);
        // Zero or less marks an unused slot. It is skipped and does not end the loop, so a part
        // may have gaps among its four slots.
        if (bone <= 0) continue;
        OBJ_tdst_GameObject* b = AI_EvalFunc_ANIGetBoneObject_C(source, bone);
        if (b)
            AI_EvalFunc_OBJSetInactive_C(b, 1);
        else
            Report(name, "AI Error: The Shape doed not owned the channel wanted");
    }
}
