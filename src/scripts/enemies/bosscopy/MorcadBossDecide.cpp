// The copy's attack decision, its behaviour dispatcher and the handlers that
// turn the pending messages of the current behaviour into the next one.

#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

#include <cmath>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "scripts/enemies/bosscopy/MorcadBossCommon.h"

using namespace enemy;
using namespace enemy::bosscopy;

namespace
{
/// Lowers a chance by the amount variable, never below 0.
void LowerBy(Vars& v, Var<VarType::I32> chance, Var<VarType::I32> amount)
{
    // The chance stops at zero: 30 lowered by 40 gives 0 and not -10.
    const int32_t left = v.Get(chance) - v.Get(amount);
    v.Set(chance, left < 0 ? 0 : left);
}

/// A choice passes when its streak is under the chance's cap and the draw
/// is under the chance.
bool Draw(const Vars& v, Var<VarType::I32> streak, Var<VarType::I32> chance)
{
    const int32_t r = AI_EvalFunc_MATHRandInt_C(0, 100);
    // The division is whole, so the tens of the chance set the cap. A chance of 60 allows streaks
    // 0 to 3, since 3 + 2 is below 6. A chance of 29 never passes, because 0 + 2 is not below 2,
    // so 30 is the lowest that can.
    return v.Get(streak) + 2 < v.Get(chance) / 10 && r < v.Get(chance);
}

void Defer(Vars& v)
{
    // A count other than 0 makes DecideAttack return early until it is reset there.
    v.Set(i_DeferCount, v.Get(i_DeferCount) + 1);
    // The time is rounded to a whole second to fit the integer variable, so the pause varies. A
    // deferral at 10.4 is stored as 10 and ends at 12, after 1.6 seconds, while one at 10.6 is
    // stored as 11 and ends at 13, after 2.4.
    v.Set(i_DeferTime, int32_t(std::lround(Now())));
}

/// Engagements 2 and 3: a counter-attack or a wait.
int32_t DecideCounter(OBJ_tdst_GameObject* copy, Vars& v)
{
    if (v.Get(i_Behavior) == 5)
    {
        // A counter-attack still running is broken off into a wait. The answer is 0, so the
        // dispatcher goes on and handles pending messages under code 11.
        ChangeBehavior(copy, v, 11);
        return 0;
    }
    if (Draw(v, i_CounterStreak, i_CounterChance))
    {
        ChangeBehavior(copy, v, 5);
        v.Set(b_AttackStarted, 1);
        v.Set(i_CounterStreak, v.Get(i_CounterStreak) + 1);
        // Success also costs chance, by its own amount, so repeated counters become less likely on
        // top of the streak's cap.
        LowerBy(v, i_CounterChance, i_CounterHitDec);
        return 1;
    }
    // A copy that already waits pays nothing for a failed draw and is not deferred, so it may draw
    // again on the next dispatcher run.
    if (v.Get(i_Behavior) != 11)
    {
        ChangeBehavior(copy, v, 11);
        Defer(v);
        LowerBy(v, i_CounterChance, i_CounterMissDec);
        v.Set(i_CounterStreak, 0);
    }
    return 0;
}

/// The reaction-or-quick-strike choice with one set of chances and streaks.
struct ChoiceSet
{
    // These are descriptions of variables and not values, so one function can read and write
    // either set on whichever copy is passed.
    Var<VarType::I32> reactStreak, reactChance, quickStreak, quickChance, decrement;
    bool startsAttack;
};
constexpr ChoiceSet kOrdinary{i_ReactStreak, i_ReactChance, i_QuickStreak, i_QuickChance, i_Decrement, false};
constexpr ChoiceSet kSix{i_ReactStreak6, i_ReactChance6, i_QuickStreak6, i_QuickChance6, i_Decrement6, true};

int32_t DecideChoice(OBJ_tdst_GameObject* copy, Vars& v, const ChoiceSet& s)
{
    if (Draw(v, s.reactStreak, s.reactChance))
    {
        // A reaction starts no behaviour here. The flag waits for the next weapon hit, which the
        // hurt procedure turns into code 6 without loss of life.
        v.Set(b_ReactPending, 1);
        // The gate closes so that no second decision follows while the reaction is pending.
        v.Set(b_CanDecide, 0);
        v.Set(s.reactStreak, v.Get(s.reactStreak) + 1);
        return 1;
    }
    // The second choice has its own draw, so it is tried only after the reaction failed and does
    // not share its random number.
    if (Draw(v, s.quickStreak, s.quickChance))
    {
        ChangeBehavior(copy, v, 8);
        v.Set(s.quickStreak, v.Get(s.quickStreak) + 1);
        if (s.startsAttack) v.Set(b_AttackStarted, 1);
        return 1;
    }
    // When both draws fail the copy pauses, both chances drop by the same amount and both streaks
    // start over.
    Defer(v);
    LowerBy(v, s.reactChance, s.decrement);
    LowerBy(v, s.quickChance, s.decrement);
    v.Set(s.reactStreak, 0);
    v.Set(s.quickStreak, 0);
    return 0;
}
}  // namespace

void Morcad_Boss_fnb_DecideAttack(OBJ_tdst_GameObject* copy, int32_t* out)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fnb_DecideAttack");
    if (!t) return;
    Vars& v = t.V();
    // This runs before the tests below, so that a pause that has ended frees the decision on the
    // same call.
    if (Now() - float(v.Get(i_DeferTime)) >= 2.0f)
    {
        v.Set(i_DeferCount, 0);
        v.Set(b_CanDecide, 1);
    }
    if (v.Get(i_DeferCount) != 0 || v.Get(b_HoldDecision) || v.Get(b_CanDecide) == 0 || v.Get(b_Engaged) == 0)
        return;
    // The squared limit of 9 means 3 units on the ground, measured between the positions stored by
    // perception.
    if (!(FlatDistSq(v.Get(v_Pos), v.Get(v_TargetPos)) < 9.0f)) return;
    // Engagements other than 2, 3 and 4 are settled by the behaviour: code 6 uses its own chances,
    // while code 8 or a pending reaction leaves the choice undone.
    const int32_t engagement = v.Get(i_Engagement), behavior = v.Get(i_Behavior);
    if (engagement == 2 || engagement == 3)
        *out = DecideCounter(copy, v);
    else if (engagement == 4)
    {
        // The answer stays 0 although the behaviour changes, so the dispatcher still handles
        // pending messages, now under code 6.
        if (behavior != 6)
        {
            ChangeBehavior(copy, v, 6);
            v.Set(b_AttackStarted, 1);
        }
    }
    else if (behavior == 6)
        *out = DecideChoice(copy, v, kSix);
    else if (behavior != 8 && !v.Get(b_ReactPending))
        *out = DecideChoice(copy, v, kOrdinary);
}

namespace
{
bool HeroParries(const Vars& v)
{
    return v.Get(i_HeroAction) == 220 || v.Get(i_HeroAction) == 230;
}

/// The go message of codes 11, 12 and 16: attack when within the reach, else approach.
void OnGo(OBJ_tdst_GameObject* copy, Vars& v, int32_t code, float d2)
{
    // The reaches are squared distances. At 14.5 a copy in code 11 attacks, while one in code 16,
    // whose limit is 14, approaches first.
    const float reach = code == 11 ? 15.0f : code == 12 ? 16.0f : 14.0f;
    ChangeBehavior(copy, v, d2 < reach ? 1 : 13);
}

/// Code 14's path-failure message: the dispatcher stops deciding.
void NavigationFailed(OBJ_tdst_GameObject* copy)
{
    // Slot 2 runs the dispatcher, so the copy chooses no more behaviours by itself until
    // ResetTarget starts that track again.
    AI_EvalFunc_AITrackClear_C(2);
    AI_EvalFunc_ACTSetAction_C(copy, 2);
    Report("Morcad_Boss : bhv_Nav_To_Attack_Close ", "Can't find path to destination.");
}

/// The copy's own message (id, value 3) handled by the code's handler.
void OnOwn(OBJ_tdst_GameObject* copy, Vars& v, int32_t code, int32_t id, int32_t sub, float d2)
{
    using namespace self;
    // The id alone is not enough, since kDone also travels with the far and close sub-codes.
    const bool done = id == kDone && sub == kSubDone;
    // A message that matches nothing in its case is lost, because the caller has already cleared
    // the pending flag.
    switch (code)
    {
    case 1:
        // A parrying hero is tested before a dead one, so code 12 wins over idling.
        if (done) ChangeBehavior(copy, v, HeroParries(v) ? 12 : v.Get(b_HeroDead) ? 18 : 16);
        else if (id == kDone && sub == kSubFar) ChangeBehavior(copy, v, 13);
        else if (id == kClash && sub == kSubClash) ChangeBehavior(copy, v, 4);
        return;
    case 3:
    case 9:
    case 10:
        if (done) ChangeBehavior(copy, v, 13);
        return;
    case 4:
        if (done) ChangeBehavior(copy, v, d2 < 9.0f ? 16 : 11);
        return;
    case 5:
        if (!done) return;
        // The counter-attack is over, so a new engagement is no longer taken as answered by
        // UpdateEngagement.
        v.Set(b_AttackStarted, 0);
        ChangeBehavior(copy, v, HeroParries(v) ? 12 : 13);
        return;
    case 6:
        if (done) ChangeBehavior(copy, v, HeroParries(v) ? 12 : 13);
        else if (id == kClash && sub == kSubClash) ChangeBehavior(copy, v, 4);
        return;
    case 8:
        // The hurt procedure sends this pair when it blocks a weapon hit in status 512, and the
        // quick strike then gives way to recovery.
        if (id == kGuard && sub == kSubClash) ChangeBehavior(copy, v, 3);
        else if (done) ChangeBehavior(copy, v, 13);
        return;
    case 11:
        if (id == kDone && sub == kSubFar) ChangeBehavior(copy, v, 13);
        else if (id == kDone && sub == kSubClose) ChangeBehavior(copy, v, 14);
        return;
    case 12:
        if (id == kContent && sub == kSubFar) ChangeBehavior(copy, v, 16);
        else if (done) ChangeBehavior(copy, v, 11);
        return;
    case 13:
        if (id == kNoSight && sub == kSubNoSight) ChangeBehavior(copy, v, 14);
        else if (done) ChangeBehavior(copy, v, 1);
        return;
    case 14:
        // Code 14 follows itself here: the track keeps running, but the step returns to 1 and the
        // path is planned afresh.
        if (id == kReplan && (sub == kSubFar || sub == kSubBlocked)) ChangeBehavior(copy, v, 14);
        else if (done) ChangeBehavior(copy, v, 13);
        else if (id == kNavFail && sub == kSubNavFail) NavigationFailed(copy);
        return;
    case 16:
        if (id == kHold && sub == kSubNoPlace) ChangeBehavior(copy, v, 13);
        else if (id == kHold && (sub == kSubStill || sub == kSubStill2)) ChangeBehavior(copy, v, 12);
        return;
    default: return;
    }
}
}  // namespace

void Morcad_Boss_fnv_HandleBehavior(OBJ_tdst_GameObject* copy, int32_t code)
{
    Target t(copy, "Morcad_Boss_fnv_HandleBehavior");
    if (!t) return;
    Vars& v = t.V();
    const float d2 = FlatDistSq(v.Get(v_Pos), v.Get(v_TargetPos));
    if (v.Get(b_ManagerMessageIn))
    {
        // The flag is cleared before the message is read, so an order that does not fit the
        // current code is used up without effect.
        v.Set(b_ManagerMessageIn, 0);
        const AI_tdst_Message* m = v.Message(m_ManagerMessage);
        const bool go = m->l_Id == self::kGo && m->l_Int1 == self::kGo;
        if (go && (code == 11 || code == 12 || code == 16)) OnGo(copy, v, code, d2);
        // The copy's own message stays pending and is handled on the next run, perhaps under a new
        // behaviour code.
        return;
    }
    if (!v.Get(b_SelfMessageIn)) return;
    // Clearing comes before the handler, so each stored message is handled once.
    v.Set(b_SelfMessageIn, 0);
    const AI_tdst_Message* m = v.Message(m_SelfMessage);
    OnOwn(copy, v, code, m->l_Id, m->l_Int1, d2);
}

int Morcad_Boss_Trk_Dispatcher()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    int32_t decided = 0;
    Morcad_Boss_fnb_DecideAttack(self, &decided);
    // A decision ends the run, so messages still pending wait for the next one.
    if (decided) return 1000;
    // The code is read after the decision, which can change the behaviour and still answer 0.
    switch (const int32_t code = v.Get(i_Behavior))
    {
    case 0: ChangeBehavior(self, v, 13); break;
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 18: Morcad_Boss_fnv_HandleBehavior(self, code); break;
    // Code 7, the death, ends here, so no pending message leads the copy out of it.
    default: break;
    }
    return 1000;
}
