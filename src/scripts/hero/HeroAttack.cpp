// The attack choice: the attack and jump buttons of a hero in combat become
// one move (an attack toward another enemy, the wall vault, the walling
// attack, the side, backward, in-place and forward jumps, the attacks out of
// a side jump, the power attacks with their finishing variant, the steps of
// the sword combo); and the wall vault and the walling attack it starts.
// Actions or'ed with kRestart restart even when already playing.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
// Each call turns recent button presses into at most one move: Kaelor_fn_bChooseAttack enters
// Choose, which tries the options in a fixed order and returns at the first that takes the press.
// MayChoose has to run before them, because it records the press times and refuses while the
// running action is closed. The steps share their state through the hero's Vars, so the combo
// index and sub-state written by one call steer the next. The vault and the walling attack check
// everything first, then start the action, launch the jump and set state, sub-state and track.
constexpr int32_t kRestart = int32_t(0x80000000u);
constexpr uint32_t kNoVaultLevel = 0x0e00016cu, kLevelWordOffset = 296;
constexpr uint32_t kFinisherModelKey = 0x33000908u;

bool Flag(OBJ_tdst_GameObject* hero, int32_t bit)
{
    return (AI_EvalFunc_ACTGetItemFlags_C(hero) & bit) != 0;
}

void ChangeTrack(uint32_t ref)
{
    AI_EvalFunc_AITrackCurChange_C(AI_ValueToFunction(ref));
}

/// Steps 1 to 4: the press count and the cancel window; false when an attack
/// under way may not be cancelled yet.
bool MayChoose(OBJ_tdst_GameObject* hero, Vars& v, bool guarding)
{
    v.Set(mf_AttackChoiceTime, Now());
    // While guarding, a press is not counted and the guard is not dropped. Otherwise the count
    // stops at 10, and sub-state 1120 keeps both guard and combo state.
    if (!guarding && JustPressed(hero, v, 2))
    {
        if (v.Get(mi_AttackPressCount) < 10) v.Set(mi_AttackPressCount, v.Get(mi_AttackPressCount) + 1);
        if (v.Get(mi_BhvSubState) != 1120)
        {
            v.Set(mb_Guarding, 0);
            v.Set(mi_ComboState, 0);
        }
    }
    // With no attack in progress the press time follows the clock. During an attack it is written
    // only while it still holds the unset mark -1 and the flags are open, so the first such moment
    // is kept.
    if (!v.Get(mb_AttackInProgress) || (v.Get(mf_AttackPressTime) == -1.0f && (!Flag(hero, 1) || Flag(hero, 2))))
        v.Set(mf_AttackPressTime, Now());
    const bool cancel = Flag(hero, 32) && Flag(hero, 128) && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_LastAttackTime), 0.65f);
    // Bit 1 closes the choice, bit 2 reopens it. Flags 1 refuse, flags 3 allow, and flags 161 (1,
    // 32 and 128) allow once the 0.65 wait since the last attack is over.
    return !(Flag(hero, 1) && !Flag(hero, 2) && !cancel);
}

/// Step 7, the jump button with the stick pushed; answers out.
int32_t DirectedJump(OBJ_tdst_GameObject* hero, Vars& v, float x)
{
    v.Set(mb_Guarding, 0);
    v.Set(mi_ComboState, 0);
    int32_t out = 0;
    // The vault goes first. When it answers 1 it has already set action, state and track, so
    // nothing may be written after it.
    Kaelor_fn_bTryWallVault(hero, &out);
    if (out) return 1;
    const float rel = v.Get(mf_StickRelAngle);
    // Below 45 degrees counts as forward; past that, the sign of rel picks the side. With x at
    // 1.0, a rel of 1.0 gives action 474, -1.0 gives 469, and 2.8 falls through to the backward
    // jump 466.
    if (x < 0.785398f)
    {
        Kaelor_fn_bCanWallingAttackOpponent(hero, &out);
        if (out)
        {
            v.Set(mi_AttackClass, 0);
            v.Set(mf_AttackTurn, 0.0f);
            v.Set(mb_AirAttack, 0);
            Kaelor_fnv_StartWallingAttack(hero, 1);
            return 1;
        }
        v.Set(mi_BhvSubState, 1131);
        StartAction(hero, v, 460);
    }
    else if (rel > 0.0f && rel < 2.356194f)
    {
        v.Set(mi_BhvSubState, 1111);
        StartAction(hero, v, 474);
    }
    else if (rel > -2.356194f && rel < 0.0f)
    {
        v.Set(mi_BhvSubState, 1110);
        StartAction(hero, v, 469);
    }
    else
    {
        v.Set(mi_BhvSubState, 1112);
        StartAction(hero, v, 466);
        Kaelor_fnv_SetFootIK(hero, 0, 5.0, 0);
    }
    // The four plain jumps answer 0 although an action has started; from this method 1 means a
    // vault or a walling attack.
    return 0;
}

/// Step 7 with the stick at rest: the jump in place.
int32_t JumpInPlace(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(mb_Guarding, 0);
    v.Set(mi_ComboState, 0);
    v.Set(mi_BhvSubState, 1113);
    Kaelor_fn_TransitionToAir(hero, 479, 0, 0, -2, 0, 0, 0);
    Kaelor_fnv_SetFootIK(hero, 0, 5.0, 0);
    return 1;
}

/// Step 8: the attacks out of a side jump.
bool SideJumpAttack(OBJ_tdst_GameObject* hero, Vars& v, int32_t a0)
{
    // Action and sub-state are both tested, so the attack is still found when just one of them
    // shows the side jump. DirectedJump writes 1110 and 1111. A zero in to means no side jump, and
    // Choose goes on to its next option.
    const int32_t sub = v.Get(mi_BhvSubState);
    int32_t to = 0, action = 0;
    if (a0 == 470 || a0 == 471 || sub == 1110) to = 1128, action = 472;
    else if (a0 == 475 || a0 == 476 || sub == 1111) to = 1129, action = 477;
    if (!to) return false;
    Kaelor_fnv_ClearHitList(hero);
    v.Set(mi_BhvSubState, to);
    v.Set(mi_AttackClass, 0);
    StartAction(hero, v, action);
    return true;
}

/// Step 9: the power attack (its finishing variant on a staggered foe).
void PowerAttack(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* enemy = v.Object(mo_NearEnemy);
    if (!enemy) StartAction(hero, v, 569 | kRestart);
    else
    {
        const MATH_tdst_Vector d = FlatTo(hero, enemy);
        const float r = Length(d);
        if (r < 6.0f)
        {
            // SwordAttack adds one before it uses the index, so -1 makes the next sword press
            // begin the combo at entry 0.
            v.Set(mi_ComboIndex, -1);
            OBJ_tdst_GameObject* fm = FightManager();
            // The interaction is dispatched only when the status is exactly 2, as the second test
            // is skipped otherwise.
            if (Fight_Manager_fni_GetActorCombatStatus(fm, enemy) == 2 &&
                Fight_Manager_fni_DispatchActionInteraction(fm, hero, enemy, 4))
            {
                const int32_t pick = AI_EvalFunc_MATHRandInt_C(0, 1);
                // The distance picks the finisher and pick one of two variants: r 1.5 with pick 1
                // gives 606, r 3 with pick 0 gives 610, and from 4 up it is 615 whatever pick
                // says.
                StartAction(hero, v, (r < 2.0f ? 605 + pick : r < 4.0f ? 610 + pick : 615) | kRestart);
                FaceAlong(hero, d);
                v.Set(mi_BhvSubState, 1143);
                ChangeTrack(Fight().finisher);
                // Leaving here keeps sub-state 1143, which the line at the end would replace with
                // 1101.
                return;
            }
            StartAction(hero, v, (r < 3.0f ? 569 : 573) | kRestart);
        }
    }
    v.Set(mi_BhvSubState, 1101);
}

/// Step 10.2: the combo step against an opponent.
void ComboAgainst(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* enemy)
{
    OBJ_tdst_GameObject* fm = FightManager();
    const float r = Distance(hero, enemy);
    const int32_t status = Fight_Manager_fni_GetActorCombatStatus(fm, enemy);
    // Status 256 is answered before the dispatch, so no interaction is sent for it and distance
    // plays no part.
    if (status == 256) return StartAction(hero, v, 565);
    if (Fight_Manager_fni_DispatchActionInteraction(fm, hero, enemy, 6))
        return StartAction(hero, v, r < 2.5f ? 557 : 561);
    int32_t flick = 0;
    // The stick is not asked at status 1, because that status takes the branch below anyway; flick
    // then stays 0.
    if (status != 1) Kaelor_fnb_StickFlickWithin(hero, &flick, 0.3f, 0.3f, 1);
    if (status == 1 || flick == 1)
    {
        v.Set(mi_AttackTarget, 0);
        return StartAction(hero, v, r < 3.0f ? 604 : 547);
    }
    AI_tdst_Model* finisherModel = ModelOfKey(kFinisherModelKey);
    // An enemy with the model gets the table action at whatever distance, others only up to 3.0.
    // SwordAttack has already brought the index into 0 to 5. Farther out, 597 starts instead and
    // the index returns to 0.
    if ((finisherModel && AI_EvalFunc_AIHasModel_C(enemy, finisherModel)) || r <= 3.0f)
        return StartAction(hero, v, v.Get(mai_ActionSetB[uint32_t(v.Get(mi_ComboIndex))]) | kRestart);
    StartAction(hero, v, 597);
    v.Set(mi_ComboIndex, 0);
}

/// Step 10.3: the combo step without an opponent (toward an interactive
/// object when one is in reach; the companion hears of a swing near it).
void ComboAlone(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector p = PosOf(hero), s = SightOf(hero);
    // When the search is switched off, mo_TargetObject keeps its earlier value and is still tested
    // below.
    if (!v.Get(mb_NoObjectTarget))
    {
        OBJ_tdst_GameObject* best = IO_Manager_fno_FindBestObject(AI2C_RefToObject(Fight().ioManager), 38, 10, p, s,
                                                                  3.0f, 0.0f, p.z - 0.3f, p.z + 0.7f);
        v.Set(mo_TargetObject, best ? AI_ObjectToValue(best) : 0u);
    }
    if (v.Get(mo_TargetObject))
    {
        v.Set(mf_TargetObjectTime, Now());
        // This replaces the step SwordAttack has just taken. While an object stays the target the
        // combo alternates between two entries: 2 is raised to 3 and becomes 5, then 5 wraps to 0
        // and becomes 2.
        v.Set(mi_ComboIndex, v.Get(mi_ComboIndex) == 3 ? 5 : 2);
    }
    else if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1))
    {
        const MATH_tdst_Vector c = PosOf(companion);
        const MATH_tdst_Vector d{c.x - p.x, c.y - p.y, 0.0f};
        const float l = Length(d), h = std::fabs(c.z - p.z);
        // The companion is told only when it is between 0.1 and 3.0 away on the ground plane, less
        // than 1.5 higher or lower, and ahead of the hero.
        if (l > 0.1f && l < 3.0f && h < 1.5f && d.x * s.x + d.y * s.y + d.z * s.z > 0.173648f)
            Kaelor_fnv_NotifyCompanion(hero, 337, nullptr);
    }
    StartAction(hero, v, v.Get(mai_ActionSetB[uint32_t(v.Get(mi_ComboIndex))]) | kRestart);
}

/// Step 10: the sword attack; answers out.
int32_t SwordAttack(OBJ_tdst_GameObject* hero, Vars& v, int32_t a0)
{
    if (!PressedWithin(hero, v, 2, v.Get(mf_AttackInputWindow)))
    {
        // Without a recent press, holding the button through action 598 still sets the combo state
        // to 1. The answer stays 0 because no action starts.
        if (AI_EvalFunc_ACTGetStateBit_C(hero) && a0 == 598 && Held(hero, v, 2))
        {
            v.Set(mb_Guarding, 0);
            v.Set(mi_ComboState, 1);
        }
        return 0;
    }
    const int32_t next = v.Get(mi_ComboIndex) + 1;
    // Keeps the index within 0 to 5 for the action table: 5 becomes 6 and wraps to 0, and a start
    // of -1 gives 0.
    v.Set(mi_ComboIndex, next > 5 || next < 0 ? 0 : next);
    if (OBJ_tdst_GameObject* enemy = v.Object(mo_NearEnemy)) ComboAgainst(hero, v, enemy);
    else ComboAlone(hero, v);
    v.Set(mi_AttackClass, 0);
    v.Set(mi_BhvSubState, 1101);
    return 1;
}

// The order of the tests is the priority: multi-target attack, jump, side-jump attack, power
// attack, sword. Once a jump press is accepted its answer is final, even 0, so the later options
// don't see that call.
int32_t Choose(OBJ_tdst_GameObject* hero, Vars& v, float x)
{
    const int32_t a0 = AI_EvalFunc_ACTGetAction_C(hero), sub = v.Get(mi_BhvSubState);
    const bool guarding = sub == 1107 || sub == 1103;
    if (!MayChoose(hero, v, guarding)) return 0;
    int32_t out = 0;
    // Skipped while guarding, so out stays 0 and the guard goes on to the tests below.
    if (!guarding) Kaelor_fn_bTryMultiTargetAttack(hero, &out);
    if (out)
    {
        Kaelor_fnv_ClearHitList(hero);
        v.Set(mi_AttackIndex, -1);
        v.Set(mf_AttackInputWindow, 0.3f);
        return 1;
    }
    if (!Flag(hero, 64)) v.Set(mb_AttackHit, 0);
    // The jump button is ignored until 0.5 has passed since the sword toggle. A raw stick above
    // 0.25 counts as pushed.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SwordToggleTime), 0.5f) && PressedWithin(hero, v, 0, 0.2f))
        return v.Get(mf_StickMagnitudeRaw) > 0.25f ? DirectedJump(hero, v, x) : JumpInPlace(hero, v);
    if (PressedWithin(hero, v, 2, 0.5f) && SideJumpAttack(hero, v, a0)) return 1;
    if (v.Get(mb_PowerAbility) && PressedWithin(hero, v, 3, 0.2f)) return PowerAttack(hero, v), 1;
    return SwordAttack(hero, v, a0);
}
}  // namespace

void Kaelor_fn_bChooseAttack(OBJ_tdst_GameObject* obj, int32_t* out, float angle)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_bChooseAttack");
    if (t) *out = Choose(obj, t.V(), angle);
}

void Kaelor_fn_bTryWallVault(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_bTryWallVault");
    if (!t) return;
    Vars& v = t.V();
    // One level word switches the vault off altogether.
    if (WordOfObject(AI2C_RefToObject(Fight().gameState), kLevelWordOffset) == int32_t(kNoVaultLevel)) return;
    const int32_t sector = v.Get(mi_StickSector);
    // The sector less one indexes both turn and the wall actions, so values outside 1 to 4 must
    // stop here.
    if (sector < 1 || sector > 4) return;
    const MATH_tdst_Vector p = PosOf(obj), dir = RotatedAboutUp(SightOf(obj), -v.Get(mf_StickRelAngle));
    const MATH_tdst_Vector from{p.x, p.y, p.z + 0.9f}, ray{2.5f * dir.x, 2.5f * dir.y, 2.5f * dir.z};
    OBJ_tdst_GameObject* hit = CastFrom(obj, from, ray);
    if (!hit || (RayHitMaterialFilter() & 0x20)) return;
    const MATH_tdst_Vector n = RayHitNormal();
    const float nl = std::sqrt(n.x * n.x + n.y * n.y);
    // Written as a negated test so that a zero or NaN length is refused before the divisions.
    if (!(nl > 0.0f)) return;
    const MATH_tdst_Vector nh{n.x / nl, n.y / nl, 0.0f}, rd = dir;
    const float rl = Length(rd);
    // The first product equals nl, so for a unit normal the wall may lean at most 30 degrees from
    // upright; a normal with nl 0.5 is refused. The second requires an approach within 45 degrees
    // of head-on. Up to here the hero is unchanged.
    if (!(nh.x * n.x + nh.y * n.y > 0.866025f) || !((rd.x * nh.x + rd.y * nh.y) / rl < -0.707107f)) return;
    Kaelor_fn_SetWeaponModifierActivation(obj, -1, 0);
    Kaelor_fnv_SetFootIK(t.Obj(), 0, 10.0, 0);
    v.Set(mi_VaultRow, sector - 1);
    const float turn[] = {0.0f, 3.141593f, -1.570796f, 1.570796f};
    // Sector 1 faces the wall and sector 2 turns its back by negating the direction, so turn[1] is
    // not read. Sectors 3 and 4 stand a quarter turn to either side.
    FaceAlong(obj, sector == 2 ? MATH_tdst_Vector{-rd.x, -rd.y, -rd.z} : RotatedAboutUp(rd, turn[sector - 1]));
    AI_EvalFunc_DYNChangeFlags_C(obj, 0, 0x40000000);
    StartAction(obj, v, v.GetI(mai_WallActions, 0, sector - 1));
    const MATH_tdst_Vector hp = RayHitPoint();
    MATH_tdst_Vector h{hp.x - from.x, hp.y - from.y, 0.0f};
    const float hl = Length(h);
    // Lengthens the way to the wall by 0.5, so a hit 2.0 away gives a jump of 2.5. The test for a
    // tiny length avoids dividing by zero.
    h = hl < 1e-4f ? MATH_tdst_Vector{0, 0, 0} : MATH_tdst_Vector{h.x * (hl + 0.5f) / hl, h.y * (hl + 0.5f) / hl, 0};
    const MATH_tdst_Vector to{p.x + h.x, p.y + h.y, p.z};
    AI_EvalFunc_DYNJumpTo_C(obj, &to, 0.6f);
    v.Set(mv_FallStartPos, p);
    v.Set(mb_VaultJumpPressed, 0);
    v.Set(mb_AirAttack, 0);
    v.Set(mi_AttackClass, 0);
    v.Set(mi_BhvState, 22);
    v.Set(mi_BhvSubState, 2201);
    ChangeTrack(Fight().wallVault);
    *out = 1;
}

void Kaelor_fnv_StartWallingAttack(OBJ_tdst_GameObject* obj, int32_t quarter)
{
    Target t(obj, "Kaelor_fnv_StartWallingAttack");
    if (!t) return;
    if (quarter < 1 || quarter > 4)
    {
        // A caller's error: nothing starts (an index outside the grid would
        // read past its row).
        ERR_LogPrintf("Invalid quarter for walling attack\n");
        return;
    }
    Vars& v = t.V();
    v.Set(mi_VaultRow, quarter - 1);
    Kaelor_fn_SetWeaponModifierActivation(obj, -1, 0);
    Kaelor_fnv_SetFootIK(t.Obj(), 0, 10.0, 0);
    AI_EvalFunc_DYNChangeFlags_C(obj, 0, 0x40000000);
    StartAction(obj, v, v.GetI(mai_ActionGrid, 0, quarter - 1));
    OBJ_tdst_GameObject* enemy = v.Object(mo_NearEnemy);
    // Without an enemy the offset is zero and the jump lands where it began. With one, the target
    // lies 0.5 beyond the enemy, as in the vault.
    MATH_tdst_Vector d = enemy ? FlatTo(obj, enemy) : MATH_tdst_Vector{0, 0, 0};
    const float l = Length(d);
    d = l < 1e-4f ? MATH_tdst_Vector{0, 0, 0} : MATH_tdst_Vector{d.x * (l + 0.5f) / l, d.y * (l + 0.5f) / l, 0.0f};
    const MATH_tdst_Vector p = PosOf(obj), to{p.x + d.x, p.y + d.y, p.z};
    AI_EvalFunc_DYNJumpTo_C(obj, &to, 0.6f);
    v.Set(mi_BhvState, 16);
    v.Set(mi_BhvSubState, 1601);
    // Both queued inputs are emptied with -1, so presses from before the attack don't carry into
    // it.
    v.Set(mai_QueuedInputs[0], -1);
    v.Set(mai_QueuedInputs[1], -1);
    v.Set(mv_FallStartPos, p);
    ChangeTrack(Fight().walling);
}

void Kaelor_fn_bCanWallingAttackOpponent(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_bCanWallingAttackOpponent");
    if (!t) return;
    OBJ_tdst_GameObject* best = Actor_Manager_fno_GetBestActorForMultiTarget(ActorManager(), 1, obj, nullptr,
                                                                             SightOf(obj), 0.785398f, 3.0f, 4);
    // Status bit 0x40 or 0x80 rules the actor out. The best actor must also be the near enemy,
    // since StartWallingAttack jumps toward that one.
    if (!best || (Fight_Manager_fni_GetActorCombatStatus(FightManager(), best) & 0xc0)) return;
    *out = best == t.V().Object(mo_NearEnemy) ? 1 : 0;
}
