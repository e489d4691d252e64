// Attacks toward another enemy than the opponent (aimed with the stick,
// chosen by the quarter the enemy stands in, its distance, the button and
// the enemy's answers) and the counter stance taken with the guard held.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace hero;

namespace
{
// Flag bit that the table lookups below OR onto an action number before StartAction gets it. The
// numbers themselves stay far below the top bit, so the two never collide.
constexpr int32_t kRestart = int32_t(0x80000000u);
constexpr float kPi = 3.141593f, kHalfPi = 1.570796f;
constexpr int32_t kLying = 1804;

// The order is the column order of the tables in this file, which are indexed with the enumerator
// directly. Reordering it means reordering each table.
enum Quarter
{
    kFront,
    kPositive,
    kNegative,
    kBehind
};

Quarter QuarterOf(float a)
{
    if (std::fabs(a) < 0.785398f) return kFront;
    if (a >= 0.785398f && a < 2.356194f) return kPositive;
    if (a > -2.356194f && a <= -0.785398f) return kNegative;
    return kBehind;
}

constexpr int32_t kClassOf[4] = {0, 2, 1, 2};
// Angle between the direction to the enemy and the way the hero should face. For kBehind it is pi,
// so the hero ends up facing away from the enemy.
constexpr float kTurnOf[4] = {0.0f, -kHalfPi, kHalfPi, kPi};
constexpr int32_t kWallingQuarterOf[4] = {1, 3, 4, 2};

/// The sword table, first matching row, by quarter.
int32_t SwordAction(int32_t status, bool accepts6, float r, Quarter q)
{
    static constexpr int32_t rows[8][4] = {{565, 567, 568, 566}, {557, 559, 560, 558}, {561, 563, 564, 562},
                                           {546, 544, 545, 546}, {547, 549, 550, 548}, {536, 534, 535, 536},
                                           {597, 537, 538, 539}, {540, 542, 543, 541}};
    // Row 7 stays for anything 4.5 or farther that no earlier test claims. The order of the tests
    // is the priority: status 256 beats an accepted 6, which beats status 1. With none of these, r
    // = 3.0 in front picks row 6 and action 597.
    int32_t row = 7;
    if (status == 256) row = 0;
    else if (accepts6) row = r < 2.5f ? 1 : 2;
    else if (status == 1) row = r < 3.0f ? 3 : 4;
    else if (r < 2.5f) row = 5;
    else if (r < 4.5f) row = 6;
    const int32_t action = rows[row][q];
    // Row 0 is the one row whose action goes out without the restart bit.
    return row == 0 ? action : action | kRestart;
}

int32_t PowerAction(bool finishing, float r, Quarter q)
{
    static constexpr int32_t rows[5][4] = {
        {605, 608, 609, 607}, {610, 613, 614, 612}, {615, 617, 618, 616}, {569, 571, 572, 570}, {573, 575, 576, 574}};
    // Rows 0 to 2 are the finishing ones by distance, 3 and 4 the plain ones. Finishing at r = 2.0
    // toward kNegative skips row 0, since the limit is exclusive, and gives 614 from row 1.
    const int32_t row = finishing ? (r < 2.0f ? 0 : r < 4.0f ? 1 : 2) : (r < 3.0f ? 3 : 4);
    return rows[row][q] | kRestart;
}

/// The aim angle: the sector just entered, else the pushed stick; false
/// with neither (restOk: 0 at rest instead).
bool AimAngle(OBJ_tdst_GameObject* hero, Vars& v, float* angle, bool restOk)
{
    int32_t entered = 0;
    Kaelor_fnb_StickJustEnteredSector(hero, &entered, 0.3f, 5);
    // A sector just entered wins over the live stick, so a flick still aims after the stick has
    // fallen back under 0.25. On a false return the angle is left untouched.
    if (entered == 1) *angle = v.Get(mf_StickSectorAngle);
    else if (v.Get(mf_StickMagnitudeRaw) > 0.25f) *angle = v.Get(mf_StickRelAngle);
    else if (restOk) *angle = 0.0f;
    else return false;
    return true;
}

/// The attack kind and search radius of the first button pressed within
/// 0.3 s; 0 for none.
int32_t KindOfPress(OBJ_tdst_GameObject* hero, Vars& v, float* radius)
{
    // Lying on the ground swaps kinds 1 and 3 for 5 and 6 and halves the search radius from 6 to
    // 3.
    const bool lying = v.Get(mi_BhvSubState) == kLying;
    // The order of the tests decides between buttons pressed together: action 2, then 3, then 0.
    // The comma expression stores the radius first and then yields the kind.
    if (PressedWithin(hero, v, 2, 0.3f)) return *radius = lying ? 3.0f : 6.0f, lying ? 5 : 1;
    if (v.Get(mb_PowerAbility) && PressedWithin(hero, v, 3, 0.3f)) return *radius = lying ? 3.0f : 6.0f, lying ? 6 : 3;
    if (PressedWithin(hero, v, 0, 0.3f)) return *radius = 3.0f, 4;
    return 0;
}

void Finish(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(mi_BhvSubState, 1143);
    AI_EvalFunc_AITrackCurChange_C(AI_ValueToFunction(Fight().finisher));
    (void)hero;
}

void Toward(OBJ_tdst_GameObject* hero, Vars& v, int32_t action, float turn)
{
    StartAction(hero, v, action);
    v.Set(mf_AttackTurn, turn);
    v.Set(mi_BhvSubState, 1136);
}

// Needs a target that is not null. The quarter is measured from the sight before any attack
// starts, and it then picks the action, the turn and the attack class alike.
void AttackKind(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* target, int32_t kind)
{
    OBJ_tdst_GameObject* fm = FightManager();
    const MATH_tdst_Vector flat = FlatTo(hero, target);
    const float r = Length(flat);
    // With both standing on the same spot there is no direction to divide out, so the sight stands
    // in and the enemy counts as in front.
    const MATH_tdst_Vector d = r > 0.0f ? MATH_tdst_Vector{flat.x / r, flat.y / r, 0.0f} : SightOf(hero);
    const Quarter q = QuarterOf(SignedAngleAboutUp(SightOf(hero), d));
    v.Set(mi_AttackClass, kClassOf[q]);
    const int32_t status = Fight_Manager_fni_GetActorCombatStatus(fm, target);
    auto accepts = [&](int32_t n) { return Fight_Manager_fni_DispatchActionInteraction(fm, hero, target, n) != 0; };
    const MATH_tdst_Vector facing = RotatedAboutUp(d, kTurnOf[q]);
    if (kind == 1) return Toward(hero, v, SwordAction(status, accepts(6), r, q), kTurnOf[q]);
    if (kind == 3)
    {
        // The fight manager is asked about 4 only once the status is 2. Otherwise the power attack
        // falls through to the plain rows.
        if (status == 2 && accepts(4))
        {
            StartAction(hero, v, PowerAction(true, r, q));
            FaceAlong(hero, facing);
            return Finish(hero, v);
        }
        return Toward(hero, v, PowerAction(false, r, q), kTurnOf[q]);
    }
    if (kind == 4)
    {
        Kaelor_fnv_StartWallingAttack(hero, kWallingQuarterOf[q]);
        v.Set(mf_AttackTurn, kTurnOf[q]);
        return FaceAlong(hero, facing);
    }
    static constexpr int32_t lyingSword[4] = {551, 553, 554, 552};
    // Differs from kTurnOf in the first column: an enemy in front also gets a turn of pi here.
    static constexpr float lyingTurn[4] = {kPi, -kHalfPi, kHalfPi, kPi};
    if (kind == 5) return Toward(hero, v, lyingSword[q] | kRestart, lyingTurn[q]);
    if (status == 2 && accepts(4))
    {
        // Three entries are enough because kBehind, which would index past the end, is taken by
        // the branch below.
        static constexpr int32_t blend[3] = {431, 432, 433};
        if (q == kBehind) StartAction(hero, v, 434);
        else
        {
            AI_EvalFunc_ACTSetActionEx_C(hero, 435, blend[q], 80, 10);
            // This path bypasses StartAction, so the action is recorded by hand.
            v.Set(mi_Action, 435);
        }
        return Finish(hero, v);
    }
    Toward(hero, v, (q == kBehind ? 556 : 555) | kRestart, q == kBehind ? kPi : 0.0f);
}
}  // namespace

void Kaelor_fn_bTryMultiTargetAttack(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_bTryMultiTargetAttack");
    if (!t) return;
    Vars& v = t.V();
    float angle = 0.0f, radius = 0.0f;
    if (!AimAngle(obj, v, &angle, false)) return;
    const int32_t kind = KindOfPress(obj, v, &radius);
    // Kinds 5 and 6 are valid only while lying and the others only while not. This also turns away
    // kind 4 from the ground, which KindOfPress can still return.
    if (!kind || ((v.Get(mi_BhvSubState) == kLying) != (kind == 5 || kind == 6))) return;
    OBJ_tdst_GameObject* target = Actor_Manager_fno_GetBestActorForMultiTarget(
        ActorManager(), 1, obj, nullptr, RotatedAboutUp(SightOf(obj), -angle), 1.047198f, radius, kind);
    // The present opponent is refused, so mo_NearEnemy changes only when an attack on someone else
    // really follows.
    if (!target || target == v.Object(mo_NearEnemy)) return;
    v.Set(mo_NearEnemy, AI_ObjectToValue(target));
    AttackKind(obj, v, target, kind);
    *out = 1;
}

void Kaelor_fn_bTryCounterStance(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_bTryCounterStance");
    if (!t) return;
    Vars& v = t.V();
    const int32_t sub = v.Get(mi_BhvSubState);
    // A press of 2 or 3 with the guard held inside the window stamps the time, and the test below
    // then refuses a new stance for half a second. In every other case the window is closed.
    if (sub == 1139 && v.Get(mb_CounterWindow))
    {
        if (Held(obj, v, 5) && (JustPressed(obj, v, 2) || JustPressed(obj, v, 3))) v.Set(mf_CounterPressTime, Now());
    }
    else v.Set(mb_CounterWindow, 0);
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(mf_CounterPressTime), 0.5f)) return;
    // Once 0.2 s have passed since the last attack, only sub-states 1107 and 1103 may still enter
    // the stance.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(mf_LastAttackTime), 0.2f) && sub != 1107 && sub != 1103) return;
    if (!PressedWithin(obj, v, 5, 0.2f) && !Held(obj, v, 5)) return;
    bool power = false;
    if (PressedWithin(obj, v, 2, 0.2f)) power = false;
    else if (v.Get(mb_PowerAbility) && PressedWithin(obj, v, 3, 0.2f))
    {
        power = true;
        v.Set(mb_CounterWithPower, 1);
    }
    else return;
    float angle = 0.0f;
    // With rest allowed this cannot fail, so the result is not checked: a resting stick aims along
    // the sight.
    AimAngle(obj, v, &angle, true);
    OBJ_tdst_GameObject* target = Actor_Manager_fno_GetBestActorForMultiTarget(
        ActorManager(), 1, obj, nullptr, RotatedAboutUp(SightOf(obj), -angle), 1.047198f, 6.0f, 1);
    bool behind = false;
    // Finding nobody is no failure. The stance is still taken, with the front action and the
    // opponent unchanged.
    if (target)
    {
        v.Set(mo_NearEnemy, AI_ObjectToValue(target));
        const MATH_tdst_Vector d = FlatTo(obj, target);
        behind = std::fabs(SignedAngleAboutUp(SightOf(obj), d)) > 2.356194f;
    }
    // Sword gives 580, or 581 with the enemy behind; power gives 582 or 583.
    StartAction(obj, v, (power ? 582 : 580) + (behind ? 1 : 0));
    v.Set(mi_BhvSubState, 1124);
    *out = 1;
}
