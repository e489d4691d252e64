// The soldier's behaviour change: a registered-action entry (its low 16 bits
// the behaviour code) selects the first matching row of one table, tested in
// order; the row's side effects run, its behaviour state and class are
// stored, slot 3 gets its track (kept when it runs it already) and the
// behaviour history shifts. An unsupported code is reported and changes
// nothing.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <initializer_list>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr int32_t kNoReaction = -1;

/// What selects a row: a list of codes, or one of the action tests.
enum class Match
{
    Codes,
    Idle,
    Attack,
    HitReaction,
};

// Passed to the effects of one change. v refers to the variables of the Target inside
// VeshMan_fni_ChangeBehavior, so a Change must not outlive that call.
struct Change
{
    OBJ_tdst_GameObject* s;
    Vars& v;
    int32_t code;
};

using Effects = void (*)(Change&);

// kRows fills this as an aggregate, which keeps the arrays behind the code lists alive as long as
// the table. A constructor taking the list would leave codes pointing at a dead array.
struct BehaviorRow
{
    Match match;
    std::initializer_list<int32_t> codes;
    // state goes to i_BehaviorId, which the action selection tests (13 and 14 for actions 4 and 7,
    // 150 for strikes and hit reactions); cls goes to i_BehaviorClass.
    int32_t state, cls;
    uint32_t track;
    int32_t reaction;
    // Called without a null test, hence the empty None for a row with nothing to do.
    Effects effects;
};

OBJ_tdst_GameObject* Hero()
{
    return AI2C_RefToObject(1);
}

// ------------------------------------------------ the shared steps

/// The hero is the target: the spawner turns alert.
void HeroNote(Change& c)
{
    // The null test matters: without it a missing target would equal a null hero reference.
    OBJ_tdst_GameObject* target = c.v.Object(o_Target);
    if (target && target == Hero()) Spawner_fnv_SetAlerted(c.v.Object(o_Spawner), 1);
}
void GuardReset(Change& c)
{
    c.v.Set(i_GuardState, 0);
    c.v.Set(f_GuardStateTime, Now());
}
bool Stacked(const Change& c)
{
    return c.v.Get(i_TimePulseCount) >= 1;
}
/// The slow-down steps of a strike or reaction, only while steps are stacked.
void Pulse(Change& c)
{
    if (!Stacked(c)) return;
    // The count is read after this call, so that a change it makes to the stack is seen below.
    VeshMan_fnv_ShortenTimePulse(c.s, 1, 0.15f);
    // Each branch gives the same two steps, (0.05, 0.1) and then (0.1, 2.0). With 4 stacked both
    // are set in place at 2 and 3; with 3 the first is set in place and the second pushed;
    // otherwise both are pushed.
    const int32_t count = c.v.Get(i_TimePulseCount);
    if (count == 4)
    {
        VeshMan_fnv_SetTimePulse(c.s, 2, 0.05f, 0.1f);
        VeshMan_fnv_SetTimePulse(c.s, 3, 0.1f, 2.0f);
    }
    else if (count == 3)
    {
        VeshMan_fnv_SetTimePulse(c.s, 2, 0.05f, 0.1f);
        VeshMan_fnv_PushTimePulse(c.s, 0.1f, 2.0f);
    }
    else
    {
        VeshMan_fnv_PushTimePulse(c.s, 0.05f, 0.1f);
        VeshMan_fnv_PushTimePulse(c.s, 0.1f, 2.0f);
    }
}
void EndSteps(Change& c)
{
    if (c.v.Get(i_TimePulseCount) > 0) VeshMan_fnv_PushShortPulse(c.s);
}
void Face(Change& c, float blend, int32_t reverse)
{
    VeshMan_fnv_SetSight(c.s, c.v.Object(o_Target), blend, reverse);
}
void SlotFree(Change& c)
{
    if (OBJ_tdst_GameObject* target = c.v.Object(o_Target))
        Fight_Manager_fnv_SetAttackerEngaged(FightManager(), c.v.Object(o_Self), target, 0);
}
void LifeRepair(Change& c)
{
    // Only a life of exactly 0 is repaired, to 10; the report does not stop the change of
    // behaviour.
    if (c.v.Get(i_Life) != 0) return;
    Report("VeshMan_fni_ChangeBehavior", "AI Error: Trying to go in wait when actor is dead");
    c.v.Set(i_Life, 10);
}
void ScaleAnim(Change& c)
{
    c.v.Set(b_ScaleAnimSpeed, 1);
}

// ------------------------------------------------ the rows' side effects

void Wait(Change& c)
{
    LifeRepair(c);
}
void Teleport(Change& c)
{
    // The report is not a refusal: the teleport behaviour is still entered.
    if (c.v.Get(b_CanTeleport) != 1) Report("VeshMan_fni_ChangeBehavior", "AI Error: Trying to teleport, but Cannot");
    c.v.Set(b_ContactSuspended, 0);
    EndSteps(c);
    Fight_Manager_fnv_StampTarget(FightManager(), c.v.Object(o_Target));
    if (!CinematicOn("VeshMan_fni_ChangeBehavior")) AI_EvalFunc_SNDPlay_C(c.s, 2, int32_t(0xf00500c7u));
}
void Idle(Change& c)
{
    c.v.Set(b_ContactSuspended, 0);
    LifeRepair(c);
}
/// The attack's bookkeeping with the fight manager, the spawner and the companion.
void AttackNotes(Change& c, OBJ_tdst_GameObject* target)
{
    OBJ_tdst_GameObject* fm = FightManager();
    OBJ_tdst_GameObject* spawner = c.v.Object(o_Spawner);
    // HeroNote alerts the spawner only when the target is the hero. For another target nothing
    // here alerts it, so the next attack can pass these notes on again.
    if (spawner && !Spawner_fnb_IsAlerted(spawner))
    {
        HeroNote(c);
        Fight_Manager_fnv_NoteNearAttack(fm, target, c.v.Get(v_Pos));
        Fight_Manager_fnv_NoteHeroHit(fm, target);
    }
    OBJ_tdst_GameObject* companion = AI2C_RefToObject(2);
    if (target && target == Hero() && c.v.Get(i_TargetSituation) == 3 && companion)
        AI_EvalFunc_MSGSendId_C(companion, msg::kEvent, 336);
    int32_t flags = 0;
    VeshMan_fni_GetAttackFlags(c.s, &flags, c.code);
    // An attack with flag 0x8 stamps the target instead of becoming i_LastAttack.
    // VeshMan_fni_ChooseAttack excludes i_LastAttack, so after such an attack the earlier one is
    // still the one held back.
    if (flags & 0x8)
        Fight_Manager_fnv_SetStampOfKind(fm, target, 2, Now());
    else
        c.v.Set(i_LastAttack, c.code);
}
void Attack(Change& c)
{
    OBJ_tdst_GameObject* target = c.v.Object(o_Target);
    if (!target) Report("VeshMan_fni_ChangeBehavior", "AI Error: No Target to attack. Why did I lose'it?");
    c.v.Set(b_ContactSuspended, 0);
    c.v.Set(i_EnemyHitCount, 0);
    c.v.Set(i_BlockStreak, 0);
    GuardReset(c);
    float hold = 0.0f;
    VeshMan_fnf_GetAttackHoldTime(c.s, &hold, c.code);
    OBJ_tdst_GameObject* fm = FightManager();
    Fight_Manager_fnv_NoteAttackStart(fm, target, hold);
    Fight_Manager_fnv_CountAttackerAttack(fm, c.v.Object(o_Self), target);
    SlotFree(c);
    VeshMan_fnv_CountBehaviourKind(c.s, 2);
    VeshMan_fnv_ClearHitList(c.s);
    VeshMan_fnv_CancelTeleport(c.s);
    AttackNotes(c, target);
    c.v.Set(f_CounterTime, Now());
    if (c.v.Get(b_AttackWeaponEffect)) VeshMan_fnv_SetWeaponState(c.s, 0, 1);
}
// Codes 19, 20 and 21 are the front, left and right moves that the guard choice returns.
void Strafe(Change& c)
{
    ScaleAnim(c);
    GuardReset(c);
    VeshMan_fnv_CountBehaviourKind(c.s, 0);
    SlotFree(c);
    c.v.Set(i_EnemyHitCount, 0);
    c.v.Set(i_BlockStreak, 0);
}
void Strike(Change& c)
{
    c.v.Set(f_StrikeTime, Now());
    c.v.Set(b_ContactSuspended, 0);
    // When 39 was fetched through VeshMan_fni_GetAction39, f_SetSwitchDelay was set to 0 there,
    // before the switch is scheduled here.
    if (c.code == 39) VeshMan_fnv_ScheduleSetSwitch(c.s);
    Pulse(c);
    Face(c, 1.0f, 1);
    SlotFree(c);
}
void Block(Change& c)
{
    c.v.Set(i_EnemyHitCount, 0);
    c.v.Set(i_CombatOptions2, c.v.Get(i_CombatOptions2) & ~0x20000);
    GuardReset(c);
    VeshMan_fnv_CancelTeleport(c.s);
    SlotFree(c);
}
void Knocked(Change& c)
{
    SlotFree(c);
    c.v.Set(f_StrikeTime, Now());
    VeshMan_fnv_ScheduleSetSwitch(c.s);
    Pulse(c);
    Face(c, 1.0f, 1);
    c.v.Set(i_ExtraLife, 0);
}
// Serves two rows: the hit reactions 23, 24, 27 and 28, and the codes 122 and 126. The tests on
// code give each its share: 24 gets a glow slot but no turn time, 126 gets neither, and only 126
// clears the hit count.
void HitReaction(Change& c)
{
    const int32_t code = c.code;
    HeroNote(c);
    SlotFree(c);
    if (code == 126) c.v.Set(i_EnemyHitCount, 0);
    if (code == 23 || code == 27 || code == 28) VeshMan_fnv_SetTurnTime(c.s, 0.25f);
    if (code == 23 || code == 24 || code == 27 || code == 28 || code == 122)
        VeshMan_fnv_AddGlowSlot(c.s, c.v.Get(i_HurtDirection));
    // The sight is set here only while slow-down steps are stacked. With a target the blend is
    // 0.75; without one o_NewTarget is used at 1.0.
    if (Stacked(c))
    {
        Pulse(c);
        if (code == 23 || code == 27 || code == 28 || code == 126)
        {
            if (OBJ_tdst_GameObject* target = c.v.Object(o_Target))
                VeshMan_fnv_SetSight(c.s, target, 0.75f, 0);
            else
                VeshMan_fnv_SetSight(c.s, c.v.Object(o_NewTarget), 1.0f, 0);
        }
    }
    c.v.Set(f_ReactionStamp, Now());
    c.v.Set(i_BlockStreak, 0);
}
void Thrown(Change& c)
{
    // The position is taken before slot 3 gets its new track, so it is the place where the move
    // began.
    c.v.Set(v_FallStartPos, c.v.Get(v_Pos));
    AI_EvalFunc_DYNChangeFlags_C(c.s, 0, 0x40000000);
    GuardReset(c);
}
void Fall(Change& c)
{
    c.v.Set(v_FallStartPos, c.v.Get(v_Pos));
    GuardReset(c);
    ScaleAnim(c);
}
void None(Change&) {}
void GetUp(Change& c)
{
    EndSteps(c);
    HeroNote(c);
    GuardReset(c);
    if (c.v.Get(b_HasDesintegration)) AI_EvalFunc_MDF28Request_C(c.v.Object(o_HeadBone), 0, 3);
}
void Turn51(Change& c)
{
    ScaleAnim(c);
    c.v.Set(b_Behavior51Started, 1);
    GuardReset(c);
    VeshMan_fnv_SetupTurnForRequest(c.s, 0);
}
void Slice(Change& c)
{
    HeroNote(c);
    c.v.Set(i_Life, 0);
    c.v.Set(i_ExtraLife, 0);
    VeshMan_fnv_ClearSideTracks(c.s);
}
void Reaction84(Change& c)
{
    EndSteps(c);
    HeroNote(c);
    c.v.Set(f_ReactionTime, Now());
    VeshMan_fnv_EndDeathEffect(c.s);
    VeshMan_fnv_ScheduleSetSwitch(c.s);
    c.v.Set(i_EnemyHitCount, 0);
}
// Codes 87 and 88 share state, class, track and reaction kind 2. They differ in the last argument
// of the death reaction, and only 87 sets the sight.
void Down87(Change& c)
{
    VeshMan_fnv_StartDeathReaction(c.s, 0);
    Face(c, 1.0f, 0);
    c.v.Set(i_EnemyHitCount, 0);
}
void Down88(Change& c)
{
    VeshMan_fnv_StartDeathReaction(c.s, 1);
    c.v.Set(i_EnemyHitCount, 0);
}
void Stagger(Change& c)
{
    HeroNote(c);
    SlotFree(c);
    c.v.Set(f_ReactionStamp, Now());
    c.v.Set(i_EnemyHitCount, 0);
    VeshMan_fnv_AddGlowSlot(c.s, c.v.Get(i_HurtDirection));
    VeshMan_fnv_SetTurnTime(c.s, 0.25f);
    if (c.v.Object(o_Target)) Face(c, 1.0f, 1);
}
// Serves codes 90, 91 and 97, whose rows differ in state and reaction kind: 90 stores kind 4, 97
// stores 12 and 91 leaves the kind as it was.
void Dying(Change& c)
{
    HeroNote(c);
    GuardReset(c);
}
void Shatter(Change& c)
{
    GuardReset(c);
    HeroNote(c);
    // Unlike Pulse, this does not ask whether steps are stacked: the shortening and both pushes
    // are made on every entry.
    VeshMan_fnv_ShortenTimePulse(c.s, 1, 0.2f);
    VeshMan_fnv_PushTimePulse(c.s, 0.1f, 0.1f);
    VeshMan_fnv_PushTimePulse(c.s, 0.1f, 0.75f);
    c.v.Set(f_ReactionStamp, Now());
    c.v.Set(i_EnemyHitCount, 0);
    Face(c, 1.0f, 0);
    VeshMan_fnv_AddGlowSlot(c.s, 5);
    c.v.Set(i_Life, 0);
    c.v.Set(i_ExtraLife, 0);
}
// Differs from Reaction84 in that it turns the sight to the target and leaves i_EnemyHitCount as
// it is.
void Reaction96(Change& c)
{
    EndSteps(c);
    HeroNote(c);
    c.v.Set(f_ReactionTime, Now());
    Face(c, 1.0f, 0);
    VeshMan_fnv_EndDeathEffect(c.s);
    VeshMan_fnv_ScheduleSetSwitch(c.s);
}
void Taunt(Change& c)
{
    VeshMan_fnv_SetTurnTime(c.s, 0.0f);
    VeshMan_fnv_SetTurnSpeed(c.s, 0.0f);
    c.v.Set(f_StrikeTime, Now());
}
void Cinematic(Change& c)
{
    VeshMan_fnv_ScheduleSetSwitch(c.s);
}

// ------------------------------------------------ the table, in test order

const BehaviorRow kRows[] = {
    {Match::Codes, {0, 50}, 10, 8192, 0x320007d3u, kNoReaction, Wait},
    {Match::Codes, {1}, 12, 32, 0x320007d4u, kNoReaction, ScaleAnim},
    {Match::Codes, {3}, 11, 32, 0x320007d2u, kNoReaction, ScaleAnim},
    {Match::Codes, {94}, 80, 32, 0x32001f76u, kNoReaction, Teleport},
    {Match::Idle, {}, 120, 8192, 0x320007c6u, kNoReaction, Idle},
    {Match::Attack, {}, 50, 16, 0x320007beu, kNoReaction, Attack},
    {Match::Codes, {18, 19, 20, 21}, 90, 32, 0x320007c2u, kNoReaction, Strafe},
    {Match::Codes, {25, 39, 46, 120}, 150, 16, 0x320007c1u, kNoReaction, Strike},
    {Match::Codes, {30, 58, 59, 60}, 70, 512, 0x320007bfu, kNoReaction, Block},
    {Match::Codes, {121}, 155, 2, 0x320012afu, 2, Knocked},
    {Match::HitReaction, {}, 150, 16, 0x320007c3u, kNoReaction, HitReaction},
    {Match::Codes, {4}, 13, 32, 0x320007d1u, kNoReaction, Thrown},
    {Match::Codes, {7}, 14, 32, 0x320007d0u, kNoReaction, Fall},
    {Match::Codes, {34, 35}, 15, 32, 0x320007c4u, kNoReaction, ScaleAnim},
    {Match::Codes, {41}, 131, 32, 0x32000da7u, kNoReaction, None},
    {Match::Codes, {42, 43}, 34, 64, 0x320012b5u, 13, GuardReset},
    {Match::Codes, {44}, 128, 128, 0x320007c9u, 3, GetUp},
    {Match::Codes, {51}, 131, 32, 0x320007d4u, kNoReaction, Turn51},
    {Match::Codes, {74, 76}, 160, 2048, 0x320017f5u, 10, Slice},
    {Match::Codes, {84}, 151, 4, 0x320012b3u, 8, Reaction84},
    {Match::Codes, {87}, 155, 2, 0x320012afu, 2, Down87},
    {Match::Codes, {88}, 155, 2, 0x320012afu, 2, Down88},
    {Match::Codes, {89, 124, 125}, 154, 1, 0x320012aeu, 1, Stagger},
    {Match::Codes, {90}, 33, 64, 0x320012b5u, 4, Dying},
    {Match::Codes, {91}, 34, 64, 0x320012b5u, kNoReaction, Dying},
    {Match::Codes, {95}, 157, 256, 0x320017f4u, 9, Shatter},
    {Match::Codes, {96}, 158, 4, 0x320012b3u, 11, Reaction96},
    {Match::Codes, {97}, 35, 64, 0x320012b5u, 12, Dying},
    {Match::Codes, {122, 126}, 150, 16, 0x320007c3u, kNoReaction, HitReaction},
    {Match::Codes, {128}, 159, 32, 0x320007c1u, kNoReaction, Taunt},
    {Match::Codes, {130}, 5, 4096, 0x3200319fu, kNoReaction, Cinematic},
};

// The caller takes the first match, so row order decides overlaps: code 0 also passes the idle
// test, but the row {0, 50} stands before it. The idle and attack tests read this soldier's own
// slots, so one code may select different rows for different soldiers.
bool Matches(OBJ_tdst_GameObject* soldier, const BehaviorRow& row, int32_t code)
{
    int32_t yes = 0;
    switch (row.match)
    {
    case Match::Codes:
        for (int32_t c : row.codes)
            if (c == code) return true;
        return false;
    case Match::Idle: VeshMan_fnb_IsIdleAction(soldier, &yes, code); break;
    case Match::Attack: VeshMan_fnb_IsAttackAction(soldier, &yes, code); break;
    case Match::HitReaction: VeshMan_fnb_IsHitReaction(soldier, &yes, code); break;
    }
    return yes != 0;
}
}  // namespace

// out tells what the soldier runs afterwards: the entry when a row was found, the old i_Behavior
// when none was. Without a Target it repeats the entry though nothing changed.
void VeshMan_fni_ChangeBehavior(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t entry)
{
    const char* const name = "VeshMan_fni_ChangeBehavior";
    *out = entry;
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    const int32_t code = entry & 0xffff;
    const BehaviorRow* row = nullptr;
    for (const BehaviorRow& r : kRows)
        if (Matches(soldier, r, code))
        {
            row = &r;
            break;
        }
    if (!row)
    {
        Report(name, "AI Error: Behavior NOT supported in this actor. Tell An Engineer", soldier);
        *out = v.Get(i_Behavior);
        return;
    }
    // Cleared before the effects, because ScaleAnim sets it again; clearing it afterwards would
    // undo the rows that ask for it.
    v.Set(b_ScaleAnimSpeed, 0);
    v.Set(i_BehaviorClass, 0);
    Change c{soldier, v, code};
    // The effects run while i_Behavior, i_BehaviorId and the history still describe the behaviour
    // being left.
    row->effects(c);
    v.Set(i_BehaviorId, row->state);
    v.Set(i_BehaviorClass, row->cls);
    // Code 44 stores 3, while code 1 leaves the old kind in place. A kind other than 0 keeps
    // VeshMan_fnb_ShouldPlay4 from answering yes.
    if (row->reaction != kNoReaction) v.Set(i_ReactionKind, row->reaction);
    // A missing track is reported, yet the state, class and history are still stored.
    AI_tdst_Function* track = SoldierFunction(row->track);
    if (!track)
        Report(name, "AI Error: no track for the behavior", soldier);
    else if (!AI_EvalFunc_AITrackIs_C(3, track))
        AI_EvalFunc_AITrackChange_C(3, track);
    // The shift goes oldest first: with A before and B now, entering C leaves A, B, C. In the
    // other order A would be lost. The whole entry is stored, so readers mask it with 0xffff to
    // get the code.
    v.Set(i_PrevPrevBehavior, v.Get(i_PrevBehavior));
    v.Set(i_PrevBehavior, v.Get(i_Behavior));
    v.Set(i_Behavior, entry);
    *out = entry;
}
