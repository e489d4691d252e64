// An enemy's weapon striking the hero (hurt types 4 and 6, weapon sub-type
// 1): by the hero's state the strike is countered, blocked, thrown out of a
// column or off a beam into a hang, or taken with a reaction chosen from its
// strength and the side it comes from. Value 3 of the message packs the
// hurt type (bits 0-3), sub-type (4-7), strength (8-10), attack direction
// (12-14) and block type (20-21).

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroHurt.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "sdk/ERRors/ERRlog.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/flow/FLWaliases.h"

using namespace hero;

namespace
{
constexpr uint32_t kCounterFollowKey = 0x0a000529u, kKnockDownKey = 0x330008d9u, kHitReactionKey = 0x330008c2u;
constexpr uint32_t kHangKey = 0xbb000019u, kMeleePulseObjectKey = 0x320031fau;
constexpr uint32_t kCounterSound = 0xf00300ecu, kRecoilBlockSound = 0xf00300ebu, kStruckSound = 0xf003010au;
constexpr uint32_t kBeamEdgeFlags = 0x80400;
// The restart bit is combined with an action number and has to be masked off before numbers are
// compared. The value -2 asks for damage without a reaction; masked, it matches none of the action
// numbers tested here.
constexpr int32_t kRestart = int32_t(0x80000000u), kNoHurtAction = -2, kDeathAction = 402;
// 45 and 135 degrees in radians, the borders between front, sides and back.
constexpr float kQuarter = 0.785398f, kThreeQuarters = 2.356194f;
constexpr MATH_tdst_Vector kMeleeUp{0, 0, 1};

/// The decoded strike.
struct Strike
{
    OBJ_tdst_GameObject* attacker;
    float damage;
    int32_t strength, direction, block;
    MATH_tdst_Vector d;  ///< horizontal unit direction to the attacker (the sight straight above or below)
    float angle;         ///< signed angle from the sight to d
    int32_t hurt;        ///< the hurt action, without bit 31
    int32_t kind;        ///< the attacker's kind for the fight manager
};

bool KnockDown(int32_t strength)
{
    // These strengths become actions 417 to 419, the range that StartHurt and
    // Kaelor_fnv_TakeWeaponHit test for, so the three places must change together.
    return strength >= 3 && strength <= 5;
}

int32_t HurtActionOf(int32_t strength, int32_t direction, float a)
{
    if (KnockDown(strength)) return 414 + strength;
    // Within 45 degrees of the sight the direction of the blow picks the reaction; further round
    // only the side counts. Directions 1 and 2 share their actions with hits from the negative and
    // the positive side.
    if (std::fabs(a) < kQuarter) return direction == 1 ? 413 : direction == 2 ? 411 : 409;
    if (a >= kQuarter && a < kThreeQuarters) return 411;
    if (a > -kThreeQuarters && a <= -kQuarter) return 413;
    // Reached from 135 degrees onwards on either side, which is a strike from behind.
    return 415;
}

/// The block reaction of block type 0; -1 (reported) for a direction out of
/// 1 to 6 met face on.
int32_t BlockActionOf(int32_t direction, float a)
{
    if (std::fabs(a) < kQuarter)
    {
        if (direction == 1) return 448;
        if (direction == 2) return 447;
        if (direction == 3) return 446;
        if (direction >= 4 && direction <= 6) return 445;
        ERR_LogPrintf("Kaelor -> fn_ProcessMeeleeWeaponHits : Invalid attack direction in block\n");
        return -1;
    }
    // Away from the front the direction is not looked at, so an odd one is reported only when met
    // face on.
    if (a >= kQuarter && a < kThreeQuarters) return 447;
    if (a > -kThreeQuarters && a <= -kQuarter) return 448;
    return 449;
}

Strike Decode(OBJ_tdst_GameObject* hero, const AI_tdst_Message& m)
{
    Strike s{};
    s.attacker = AI_ValueToObject(m.ul_Sender);
    s.damage = m.f_Float1;
    // For example 0x102314 holds hurt type 4, sub-type 1, strength 3, direction 2 and block type
    // 1; strength 3 then gives hurt action 417.
    s.strength = (m.l_Int1 >> 8) & 7;
    s.direction = (m.l_Int1 >> 12) & 7;
    s.block = (m.l_Int1 >> 20) & 3;
    // A removed attacker reads null: the message's position stands for it.
    const MATH_tdst_Vector from =
        s.attacker ? PosOf(s.attacker) : MATH_tdst_Vector{m.af_Vector1[0], m.af_Vector1[1], m.af_Vector1[2]};
    const MATH_tdst_Vector at = PosOf(hero), sight = SightOf(hero);
    s.d = {from.x - at.x, from.y - at.y, 0.0f};
    const float l = Length(s.d);
    // With no horizontal distance there is nothing to divide by. Using the sight makes the angle
    // 0, so such a strike counts as coming from the front.
    s.d = l > 0.0f ? MATH_tdst_Vector{s.d.x / l, s.d.y / l, 0.0f} : sight;
    s.angle = SignedAngleAboutUp(sight, s.d);
    s.hurt = HurtActionOf(s.strength, s.direction, s.angle);
    s.kind = Fight_Manager_fni_GetActorKind(FightManager(), s.attacker);
    return s;
}

OBJ_tdst_GameObject* PulseObject()
{
    return ObjectOfKey(kMeleePulseObjectKey);
}

void Pulses(float seconds, float a)
{
    // The caller's strength goes to channel 0 only; channel 1 gets a fixed 140 for the same time.
    fnv_AddTimedPulse(PulseObject(), 0, seconds, a, a);
    fnv_AddTimedPulse(PulseObject(), 1, seconds, 140.0f, 140.0f);
}

void ToCombat()
{
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kFightTrackKey));
}

/// Step 4.1: the counter of a strike by the opponent while the action
/// allows one.
bool Counter(OBJ_tdst_GameObject* hero, Vars& v, const Strike& s)
{
    const int32_t action = v.Get(mi_Action);
    // Kind 2 cannot be countered at all, and kind 3 not during actions 582 and 583.
    if (s.kind == 2 || (s.kind == 3 && (action == 582 || action == 583))) return false;
    // The null test matters: a removed attacker would otherwise equal an empty mo_NearEnemy and be
    // countered.
    if (!AI_EvalFunc_ACTTestNextItemKey_C(hero, 1024) || !s.attacker || s.attacker != v.Object(mo_NearEnemy))
        return false;
    Kaelor_fnv_ClearHitList(hero);
    v.Set(mi_ComboState, 0);
    v.Set(mo_NearEnemy, AI_ObjectToValue(s.attacker));
    Fight_Manager_fni_DispatchActionInteraction(FightManager(), hero, s.attacker, 1);
    PlaySound(hero, kCounterSound);
    if (OBJ_tdst_GameObject* weapon = v.Object(mo_EquippedWeapon))
    {
        const MATH_tdst_Vector p = PosOf(weapon), u = UpOf(weapon), sight = SightOf(hero);
        // The particles start 0.7 along the weapon's up axis from its origin and head against the
        // hero's sight.
        const MATH_tdst_Vector at{p.x + 0.7f * u.x, p.y + 0.7f * u.y, p.z + 0.7f * u.z}, back{-sight.x, -sight.y, -sight.z};
        Global_fn_GenerateFootStepParticles(ObjectOfKey(kGlobalKey), 1, 64, at, back);
    }
    const bool fromStance = action == 580 || action == 581;
    // Direction 1 gives 0, 2 gives 1 and 3 to 6 give 2, so the action passed with the main one is
    // 586, 585 or 584 from the stance and 590, 589 or 588 otherwise. Directions 0 and 7 give -1
    // and start no action.
    const int32_t from = s.direction == 1 ? 0 : s.direction == 2 ? 1 : s.direction <= 6 && s.direction >= 3 ? 2 : -1;
    if (from < 0) ERR_LogPrintf("Kaelor -> fn_ProcessMeeleeWeaponHits : Invalid attack direction in counter\n");
    else if (fromStance) AI_EvalFunc_ACTSetActionEx_C(hero, 587 | kRestart, 586 - from, 16, 2);
    else AI_EvalFunc_ACTSetActionEx_C(hero, 591, 590 - from, 16, 0);
    if (from >= 0) v.Set(mi_Action, fromStance ? 587 : 591);
    Pulses(0.15f, 0.0f);
    // From the stance the current track goes on; the other counter changes to the follow track in
    // sub-state 1143, which Struck later recognises.
    if (fromStance) return v.Set(mi_BhvSubState, 1124), true;
    v.Set(mi_BhvSubState, 1143);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kCounterFollowKey));
    return true;
}

bool GuardHeld(OBJ_tdst_GameObject* hero, Vars& v)
{
    return Held(hero, v, 5);
}

void TakeHit(OBJ_tdst_GameObject* hero, Vars& v, const Strike& s)
{
    // The hero is turned to the attacker before the fall starts. If it survives, StartHurt clears
    // mo_NearEnemy again; the value set here lasts only past a fatal strike.
    if (KnockDown(s.strength))
    {
        v.Set(mo_NearEnemy, AI_ObjectToValue(s.attacker));
        FaceAlong(hero, s.d);
    }
    Kaelor_fnv_TakeWeaponHit(hero, s.damage, s.hurt | kRestart, kDeathAction);
}

/// Step 4.2: the hurt states' own sub-states; false when the strike goes on
/// to the guard or the other sub-states.
bool HurtSubState(OBJ_tdst_GameObject* hero, Vars& v, const Strike& s)
{
    const int32_t sub = v.Get(mi_BhvSubState);
    // These are the sub-states of an ordinary hit reaction, in which the hero may still guard, so
    // Fighting goes on to its later tests.
    if (sub == 1801 || sub == 1802) return false;
    // Without the sword ability or a held guard, a strike in 1805 does damage and restarts action
    // 425. This has to come first, since the next test also accepts 1805.
    if (sub == 1805 && (!v.Get(mb_SwordAbility) || !GuardHeld(hero, v)))
        return Kaelor_fnv_TakeWeaponHit(hero, s.damage, 425 | kRestart, kDeathAction), true;
    // Reached by 1805 with the guard held and by 1806 in any case: the strike is absorbed with a
    // pose and pulses and does no damage.
    if (sub == 1805 || sub == 1806)
    {
        Kaelor_fn_PlayPartPose(hero, 3, 0.5f);
        Pulses(0.1f, 0.0f);
        v.Set(mf_GuardLean, 0.0f);
        AI_EvalFunc_ACTSetActionEx_C(hero, 423 | kRestart, 424, 16, 0);
        v.Set(mi_Action, 423);
        return true;
    }
    // After a knock-down the reaction is 425 whatever the strike's strength or side, and StartHurt
    // then moves the hero to sub-state 1805.
    const int32_t hurt = (sub == 1803 || sub == 1804) ? 425 : s.hurt;
    Kaelor_fnv_TakeWeaponHit(hero, s.damage, hurt | kRestart, kDeathAction);
    return true;
}

/// Step 4.3: a guarding hero by the block type.
void Guarded(OBJ_tdst_GameObject* hero, Vars& v, const Strike& s)
{
    // Block types 0 and 1 stop the damage entirely; only type 2 gets through the guard.
    if (s.block == 0)
    {
        v.Set(mi_BhvState, 10);
        v.Set(mi_BhvSubState, 1120);
        const int32_t action = BlockActionOf(s.direction, s.angle);
        // A negative result means a direction without a reaction. It must not be combined with the
        // restart bit; the hero still enters the block sub-state.
        if (action >= 0) StartAction(hero, v, action | kRestart);
        Kaelor_fn_PlayPartPose(hero, 3, 0.5f);
        Pulses(0.1f, 0.0f);
        v.Set(mo_NearEnemy, AI_ObjectToValue(s.attacker));
        return ToCombat();
    }
    // Unlike type 0 this turns the hero to the attacker and resets the combo, and the one action
    // 444 serves all directions.
    if (s.block == 1)
    {
        v.Set(mo_NearEnemy, AI_ObjectToValue(s.attacker));
        FaceAlong(hero, s.d);
        Pulses(0.15f, 0.0f);
        PlaySound(hero, kRecoilBlockSound);
        v.Set(mi_ComboState, 0);
        v.Set(mi_BhvState, 10);
        v.Set(mi_BhvSubState, 1121);
        Kaelor_fn_PlayPartPose(hero, 3, 0.5f);
        StartAction(hero, v, 444);
        return ToCombat();
    }
    if (s.block == 2)
    {
        v.Set(mi_ComboState, 0);
        return TakeHit(hero, v, s);
    }
    // The field has two bits, so only the value 3 ends here, and it has no effect on the hero.
    ERR_LogPrintf("Kaelor : Invalid block type\n");
}

/// Step 4.4: the fighting sub-states that neither counter nor guard.
void Struck(OBJ_tdst_GameObject* hero, Vars& v, const Strike& s)
{
    const int32_t sub = v.Get(mi_BhvSubState), action = v.Get(mi_Action);
    const bool guard = GuardHeld(hero, v);
    // With the guard held, a drawn sword in a hit reaction or action 619 makes the strike pass
    // without damage, sound or change of state.
    if ((v.Get(mb_SwordDrawn) && (sub == 1801 || sub == 1802) && v.Get(mb_SwordAbility) && guard) ||
        (action == 619 && guard))
        return;
    if (sub == 1142) ToCombat();
    // Counter enters this range at 1143. The opponent is told of the interruption, with 8 during
    // action 591 and 5 otherwise, before the combat track replaces the follow track.
    if (sub >= 1143 && sub <= 1145)
    {
        Fight_Manager_fni_DispatchActionInteraction(FightManager(), hero, v.Object(mo_NearEnemy), action == 591 ? 8 : 5);
        ToCombat();
    }
    PlaySound(hero, kStruckSound);
    if (sub == 1601 || sub == 1602)
    {
        AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
        ToCombat();
    }
    v.Set(mi_ComboState, 0);
    TakeHit(hero, v, s);
}

void Fighting(OBJ_tdst_GameObject* hero, Vars& v, const Strike& s)
{
    // The order sets the priority: a possible counter wins over everything, then state 18 has its
    // own sub-states, then come the guarding sub-states, and what is left is a plain hit.
    if (Counter(hero, v, s)) return;
    if (v.Get(mi_BhvState) == 18 && HurtSubState(hero, v, s)) return;
    const int32_t sub = v.Get(mi_BhvSubState);
    if (sub == 1103 || sub == 1107 || sub == 1120) return Guarded(hero, v, s);
    Struck(hero, v, s);
}

void OnColumn(OBJ_tdst_GameObject* hero, Vars& v, const Strike& s)
{
    Kaelor_fn_ReleaseFromColumn(hero, 396);
    v.Set(mf_LockTime, AI_EvalFunc_TIMEGet_C());
    // The direction to the attacker is a horizontal unit vector, so this is a speed of 3 straight
    // away from it.
    const MATH_tdst_Vector speed{-3.0f * s.d.x, -3.0f * s.d.y, -3.0f * s.d.z};
    AI_EvalFunc_DYNSetSpeed_C(hero, &speed);
    // With no hurt action StartHurt is skipped, so a surviving hero keeps the push and is not put
    // into state 18.
    Kaelor_fnv_TakeWeaponHit(hero, s.damage, kNoHurtAction, kDeathAction);
    v.Set(mi_HurtKind, 0);
    if (v.Get(mi_Life) >= 1) return;
    v.Set(mi_BhvSubState, 2101);
    // On death this replaces the action that Kaelor_fnv_TakeWeaponHit asked for, so it must come
    // after that call.
    AI_EvalFunc_ACTSetActionEx_C(hero, 399, 73, 16, 4);
}

void HurtAndFall(OBJ_tdst_GameObject* hero, Vars& v, const Strike& s)
{
    v.Set(mi_HurtKind, 0);
    Kaelor_fnv_KnockOffHold(hero, s.damage);
}

/// The hurt action's start in state 18 and the behaviour that plays it.
void StartHurt(OBJ_tdst_GameObject* hero, Vars& v, float damage, int32_t hurtAction)
{
    // Damage is mapped from 5 to 20 onto 0 to 1: 12.5 gives 0.5, anything up to 5 gives 0 and
    // anything from 20 gives 1. A damage that is not finite counts as 0, so the fraction stays in
    // range.
    const float clamped = std::fmin(std::fmax(std::isfinite(damage) ? damage : 0.0f, 5.0f), 20.0f);
    v.Set(mf_LandFrameFraction, (clamped - 5.0f) / 15.0f);
    StartAction(hero, v, hurtAction);
    v.Set(mi_BhvState, 18);
    v.Set(mi_Gait, 2);
    MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
    // Only the vertical speed is dropped; the horizontal motion carries on into the reaction.
    speed.z = 0.0f;
    AI_EvalFunc_DYNSetSpeed_C(hero, &speed);
    // The tests below need the bare number, because callers usually pass it with the restart bit.
    const int32_t a = hurtAction & 0x7fffffff;
    if (a >= 417 && a <= 419)
    {
        v.Set(mo_NearEnemy, 0u);
        v.Set(mo_TargetObject, 0u);
        v.Set(mi_BhvSubState, 1803);
        // The feet go back to the animation at rate 5, which takes 0.2 of the time unit, since the
        // fallen pose does not stand on them.
        Kaelor_fnv_SetFootIK(hero, 0, 5.0, 0);
        Kaelor_fn_PlayPartPose(hero, 3, 1.5f);
        return AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kKnockDownKey));
    }
    if (a == 425)
    {
        Kaelor_fn_PlayPartPose(hero, 3, 0.7f);
        // No track is changed here, unlike the knock-down and the ordinary reaction, so the
        // running one goes on with sub-state 1805.
        return v.Set(mi_BhvSubState, 1805);
    }
    Kaelor_fn_PlayPartPose(hero, 3, 0.5f);
    v.Set(mi_BhvSubState, 1801);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kHitReactionKey));
}

/// Step 3 of the beam hit: below the beam's nearest edge, into the hang.
void DropOffBeam(OBJ_tdst_GameObject* hero, Vars& v, float side)
{
    const MATH_tdst_Vector pos = PosOf(hero);
    int32_t i = -1;
    if (AI_EvalFunc_COLFindLineEventsSphere_C(hero, 0, &pos, 1.0f))
        i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, kBeamEdgeFlags);
    // Without an edge in reach the drop is given up, and the hero stays in the hurt reaction that
    // Kaelor_fnv_TakeWeaponHit started.
    if (i < 0) return void(ERR_LogPrintf("No edge detected while beam walking !\n"));
    const MATH_tdst_Vector sight = SightOf(hero);
    // The line has to be oriented before its ends are read, as their order decides which way d
    // points.
    AI_EvalFunc_COLOrientLineEvent_C(0, i, &sight);
    const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
    MATH_tdst_Vector d{b.x - a.x, b.y - a.y, b.z - a.z};
    AI_EvalFunc_MATHNormalizeHorizontal_C(&d);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 19);
    // The flags must equal 1024 exactly; a line with other bits as well gets hang type 8 and the
    // second set of actions.
    const bool plain = AI_EvalFunc_COLGetLineEventFlags_C(0, i) == 1024;
    Kaelor_fn_SetupHangType(hero, plain ? 4 : 8);
    // The hanging point is the one nearest to the hero, held 0.7 clear of the edge's ends.
    const MATH_tdst_Vector c = AI_EvalFunc_MATHClosestPointOnSegmentInset_C(&pos, &a, &b, 0.7f);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    Kaelor_fn_SnapSword(hero, 0, 3);
    Kaelor_fnv_SetFootIK(hero, 0, 5.0, 0);
    const MATH_tdst_Vector blend{0, 0.3f, 0};
    Kaelor_fnv_StartZoneBlend(hero, &blend, 0.2f);
    // This gives 142 for a positive side and 143 otherwise on a plain edge, 174 and 175 on the
    // other kind.
    const int32_t action = 0x8e + (side > 0.0f ? 0 : 1) + (plain ? 0 : 0x20);
    // The number of transitions is set first, then transition 0 is described, and only then is the
    // behaviour started.
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &c, &d, &kMeleeUp, 0.1f, action, 0, AI_ResolveKey('\'', kHangKey),
                                             -2);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 1, 1);
    v.Set(mf_HangBlockTimeA, AI_EvalFunc_TIMEGet_C());
    v.Set(mi_HangSideDir, 0);
    v.Set(mb_Hanging, 0);
    // Kaelor_fnv_TakeWeaponHit has left the hero in state 18, so the hang state must be written
    // after it.
    v.Set(mi_BhvState, 7);
    v.Set(mi_BhvSubState, 1073);
}
}  // namespace

void Kaelor_fn_ProcessMeeleeWeaponHits(OBJ_tdst_GameObject* obj, const AI_tdst_Message* message)
{
    Target t(obj, "Kaelor_fn_ProcessMeeleeWeaponHits");
    if (!t || !message) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    Kaelor_fnv_PurgeWindowOpenEvents(hero);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    const Strike s = Decode(hero, *message);
    const MATH_tdst_Vector none{0, 0, 0};
    Kaelor_fn_SetCameraFocusPoint(hero, &none);
    Kaelor_fn_SnapSword(hero, v.Get(mb_SwordDrawn) ? 1 : 0, 3);
    const int32_t state = v.Get(mi_BhvState);
    if (state == 9) return OnColumn(hero, v, s);
    if (state == 10 || state == 16 || state == 18 || state == 19) return Fighting(hero, v, s);
    if (state == 7 || state == 8) return HurtAndFall(hero, v, s);
    // A hero on its way up to a hang, falling from a hit or playing the hang action is treated
    // like one in states 7 and 8, whatever its state says. The test precedes the beam case for
    // that reason.
    const bool free = !v.Get(mb_JumpUpToHang) && !v.Get(mb_HurtFall) &&
                      AI_EvalFunc_ACTGetAction_C(hero) != v.Get(mi_HangAction);
    if (!free) return HurtAndFall(hero, v, s);
    if (state == 15)
    {
        v.Set(mi_HurtKind, 0);
        return Kaelor_fnv_TakeBeamHit(hero, s.angle, s.damage);
    }
    TakeHit(hero, v, s);
}

void Kaelor_fnv_TakeWeaponHit(OBJ_tdst_GameObject* obj, float damage, int32_t hurtAction, int32_t deathAction)
{
    Target t(obj, "Kaelor_fnv_TakeWeaponHit");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    StartHurtDamage(hero, v, damage, hurtAction, true, "Kaelor_fnv_TakeWeaponHit");
    const int32_t a = hurtAction & 0x7fffffff;
    // Life is read only after StartHurtDamage has run, so this decides on the outcome of the
    // present strike.
    if (v.Get(mi_Life) == 0)
    {
        v.Set(mi_HurtKind, 0);
        // A beam hit, a knock-down or a hit while already down ends with action 426 and the
        // follow-ups 429 and 430; other deaths use the caller's action with 427 and 428. Passing
        // 346 as the death action is how the beam hit selects the first form.
        if (deathAction == 346 || (a >= 417 && a <= 419) || a == 425)
        {
            v.Set(mi_FollowAction, 429);
            v.Set(mi_FollowEndAction, 430);
            Kaelor_fnv_Die(hero, 426, a, 16, 2, 4.0f, 0);
            return void(Kaelor_fnv_SetFootIK(hero, 0, 5.0, 0));
        }
        v.Set(mi_FollowAction, 427);
        v.Set(mi_FollowEndAction, 428);
        return Kaelor_fnv_Die(hero, deathAction, -2, 0, 0, 4.0f, 0);
    }
    if (hurtAction != kNoHurtAction) StartHurt(hero, v, damage, hurtAction);
}

void Kaelor_fnv_TakeBeamHit(OBJ_tdst_GameObject* obj, float side, float damage)
{
    Target t(obj, "Kaelor_fnv_TakeBeamHit");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    Kaelor_fnv_TakeWeaponHit(hero, damage, 346, 346);
    // A survivor drops into the hang below the beam; the lines after this are for the dead hero
    // only.
    if (v.Get(mi_Life) >= 1) return DropOffBeam(hero, v, side);
    v.Set(mi_BhvSubState, 2101);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    MATH_tdst_Vector pos = PosOf(hero);
    // The dead hero is lifted by 0.1 and turned a quarter turn from its sight before action 399
    // starts.
    pos.z += 0.1f;
    AI_EvalFunc_OBJSetPos_C(hero, &pos);
    const MATH_tdst_Vector sight = SightOf(hero);
    FaceAlong(hero, AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &kMeleeUp, 1.570796f));
    AI_EvalFunc_ACTSetActionEx_C(hero, 399, 346, 16, 4);
}

void Kaelor_fnv_PurgeWindowOpenEvents(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_PurgeWindowOpenEvents");
    if (!t) return;
    // Running from the last message down keeps the indices still to be visited valid, since taking
    // one out shifts only those behind it.
    for (int32_t i = AI_EvalFunc_MSGCount_C(t.Obj()) - 1; i >= 0; --i)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(t.Obj(), i);
        if (m && m->l_Id == 2 && m->l_Int1 == 213) AI_EvalFunc_MSGTake_C(t.Obj(), i);
    }
}
