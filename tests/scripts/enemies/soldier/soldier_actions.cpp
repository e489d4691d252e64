// The soldier's registered actions, attack history and blocks, and its
// action requests, set switches and order transitions: soldiers of kit
// content, the second action set reached through the set switch.

#include <gtest/gtest.h>

#include <string>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/support/EnemyWorld.h"
#include "SoldierScene.h"

namespace soldier_actions_test
{
using namespace enemy::soldier;
using enemytest::EnemyWorld;

// Puts one soldier in a world, calls its action procedures directly or through messages and
// events, and reads back its variables, the action playing and the functions on its track slots.
// The Soldier constructor loads and starts the world, so the soldier has its registered actions
// when a test begins; frames run only where time matters. An entry holds the action's id in its
// low 16 bits and flags above them. A request uses the same low bits, and kForce, the top bit,
// asks for a restart. With the second action set in use, ids from 150 up stand for the first set's
// ids plus 150.
constexpr int32_t kForce = int32_t(0x80000000u);
constexpr uint32_t kEngage = 0x3d17f001u;
constexpr int32_t kEngageEvent = 10;

/// One started soldier of the content.
struct Soldier
{
    /// fightOn: a fight is on when it registers (it starts the stance 16);
    /// fightUpdate: see EnemyWorld.
    explicit Soldier(const contentkit::EnemyModel& content = contentkit::SoldierModel(), bool fightOn = false,
                     const std::vector<contentkit::EnemyAction>& actions = enemytest::SoldierActions(),
                     bool fightUpdate = true)
    {
        w.fightUpdate = fightUpdate;
        // The event goes on the model before AddSoldier and Load, so that a test can later engage
        // the soldier by triggering it.
        w.soldierModel.OnEvent(kEngageEvent, kEngage, {contentkit::Assign(b_Engaged, 1)});
        w.AddSoldier(content, {0, 0, 0}, actions);
        w.Load();
        // This has to stand between Load and Start: the fight must be on before the soldier
        // registers, which happens at its start.
        if (fightOn) Fight_Manager_fnv_StartFight(w.fightManager);
        w.Start();
    }
    OBJ_tdst_GameObject* O() const { return w.Soldier(0); }
    Vars V() const { return w.S(0); }
    int32_t Entry(int32_t id) const
    {
        // Starts at 0, so a -1 in a test is the procedure's own answer for an id without an entry.
        int32_t e = 0;
        VeshMan_fni_GetRegisteredAction(O(), &e, id);
        return e;
    }
    /// The first action set switched to the second by the soldier's own switch.
    void ToSecondSet()
    {
        // Works only with content that has a second set, as WithSecondSet gives. It returns
        // nothing because ASSERT_EQ needs a void function.
        VeshMan_fnv_SwitchActionSet(O(), 0, 0);
        ASSERT_EQ(V().Get(b_SecondActionSet), 1);
    }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(O()); }
    EnemyWorld w;
};

contentkit::EnemyModel WithSecondSet()
{
    contentkit::EnemyModel c = contentkit::SoldierModel();
    // This only makes the second set available; the soldier still starts in the first and has to
    // be switched.
    c.Set(b_HasSecondActionSet, 1);
    return c;
}

TEST(VeshManActions, EntriesPredicatesAndBlockDirections)
{
    Soldier s;
    // The id asked for is 0x80000013; its low half, 0x0013, is 19, which finds the entry although
    // the top bit is set.
    EXPECT_EQ(s.Entry(19 | kForce), 0x02020013) << "only the low 16 bits are compared";
    EXPECT_EQ(s.Entry(0), 0x08000000);
    EXPECT_EQ(s.Entry(140), 0x0404008c) << "an attack slot";
    EXPECT_EQ(s.Entry(16), -1) << "16 has an entry only as an idle";
    int32_t out = -1;
    VeshMan_fnb_IsAttackAction(s.O(), &out, 0);
    EXPECT_EQ(out, 0) << "0 is no attack though empty slots hold it";
    VeshMan_fnb_IsAttackAction(s.O(), &out, 141);
    EXPECT_EQ(out, 1);
    VeshMan_fnb_IsIdleAction(s.O(), &out, 0);
    EXPECT_EQ(out, 1) << "0 is an idle with every idle slot at -1";
    const struct
    {
        // Directions 3 and 5 share the block 60. The answer is a whole entry, so the flags are
        // masked off before the action is compared.
        int32_t direction, action;
    } blocks[] = {{1, 59}, {2, 58}, {3, 60}, {5, 60}};
    for (const auto& b : blocks)
    {
        VeshMan_fni_GetBlockDirectionEntry(s.O(), &out, b.direction);
        EXPECT_EQ(out & 0xffff, b.action) << b.direction;
    }
}

TEST(VeshManActions, TheSecondSetReadsIdsLess150AndTheSwitchActionsMatchNothing)
{
    Soldier s(WithSecondSet());
    s.ToSecondSet();
    int32_t out = 0;
    VeshMan_fnb_IsHitReaction(s.O(), &out, 173);
    EXPECT_EQ(out, 1) << "173 reads as 23";
    VeshMan_fnb_IsHitReaction(s.O(), &out, 149);
    EXPECT_EQ(out, 0) << "149 stays 149";
    // The sweep includes 114 itself: while a switch action plays, even asking for its own id finds
    // no match.
    for (int32_t id = 0; id <= 400; ++id)
    {
        VeshMan_fnb_IsCurrentAction(s.O(), &out, 114, id);
        ASSERT_EQ(out, 0) << id;
    }
    // The counterpart to the sweep: 166 less 150 is 16, so an ordinary action of the second set
    // does match.
    VeshMan_fnb_IsCurrentAction(s.O(), &out, 166, 16);
    EXPECT_EQ(out, 1);
}

TEST(VeshManActions, The221stAddIsRefusedAndTheTableStays)
{
    enemytest::LogCapture log;
    Soldier s;
    // The soldier's own registrations already take part of the table, so the loop fills only what
    // is left up to 220.
    const int32_t fixed = s.V().Get(i_RegisteredActionCount);
    for (int32_t i = fixed; i < 220; ++i) VeshMan_fnv_RegisterAction(s.O(), 0x02020000 + 300 + i);
    ASSERT_EQ(s.V().Get(i_RegisteredActionCount), 220);
    // The last entry is the one a write at the limit would most likely replace, so it is kept for
    // comparison.
    const int32_t last = s.V().Get(ai_RegisteredActions, 219);
    // The fill used ids from 300 up, so 299 can be found afterwards only if this call stored it.
    VeshMan_fnv_RegisterAction(s.O(), 0x02020000 + 299);
    EXPECT_EQ(s.V().Get(i_RegisteredActionCount), 220);
    EXPECT_EQ(s.V().Get(ai_RegisteredActions, 219), last);
    EXPECT_EQ(s.Entry(299), -1);
    EXPECT_EQ(log.Count("VeshMan_fnv_RegisterAction: Array is full"), 1u);
}

TEST(VeshManActions, TenAttacksFillTenOfTheElevenHistoryEntries)
{
    contentkit::EnemyModel c = contentkit::SoldierModel();
    for (int32_t i = 0; i < 10; ++i)
    {
        c.Set(ai_AttackActions, i, 140 + i);
        c.Set(af_AttackRanges, i, 2.0f);
    }
    Soldier s(c);
    const Vars v = s.V();
    EXPECT_EQ(v.Get(i_AttackCount), 10);
    for (int32_t e = 0; e < 10; ++e) EXPECT_EQ(v.Get(a_AttackHistory, 0, e), 140 + e) << e;
    EXPECT_EQ(v.Get(a_AttackHistory, 0, 10), -1) << "the eleventh stays free";
    // Each attack adds one entry to the 54 the soldier has without attacks, which makes 64.
    EXPECT_EQ(v.Get(i_RegisteredActionCount), 54 + 10);
    VeshMan_fnv_AddAttackHistory(s.O(), 200);
    EXPECT_EQ(s.V().Get(a_AttackHistory, 0, 10), 200) << "a further call takes the last entry";
}

// ---------------------------------------------------------------- requests

TEST(VeshManRequests, RequestsPlayInTheSetInUseAndACinematicIdWithoutItsActionPlaysTheStance)
{
    Soldier s(WithSecondSet());
    VeshMan_fnv_RequestAction(s.O(), 130);
    EXPECT_EQ(s.Action(), 16) << "130 without i_CinematicAction";
    s.ToSecondSet();
    VeshMan_fnv_RequestAction(s.O(), 130);
    // The stance again, now in the second set: 16 + 150 = 166. In the same way 19 becomes 169
    // below.
    EXPECT_EQ(s.Action(), 166);
    VeshMan_fnv_RequestAction(s.O(), 19);
    EXPECT_EQ(s.Action(), 169);
    // The animation has to be well past its first frames, or a restart could not be told from one
    // that plays on.
    s.w.Run(0.5f);
    const float played = AI_EvalFunc_ANIGetFrame_C(s.O(), 0);
    ASSERT_GT(played, 10.0f);
    VeshMan_fnv_RequestAction(s.O(), 19);
    // No frame runs between the two readings, so the position must be exactly equal.
    EXPECT_EQ(AI_EvalFunc_ANIGetFrame_C(s.O(), 0), played) << "playing already: not restarted";
    VeshMan_fnv_RequestAction(s.O(), 19 | kForce);
    EXPECT_EQ(s.Action(), 169);
    EXPECT_LT(AI_EvalFunc_ANIGetFrame_C(s.O(), 0), 1.0f) << "the force bit restarts it";
    // A request of -1 plays nothing.
    VeshMan_fnv_RequestAction(s.O(), -1);
    EXPECT_EQ(s.Action(), 169);
}

TEST(VeshManRequests, TheFrequencyMovesAtMost50ASecondTowardItsTarget)
{
    // The stance 16 authored at 60; a speed ratio of 0.5 from content brings
    // it to 30; the combat steps set the ratio to 1.0 once the weapons are
    // drawn.
    contentkit::EnemyModel c = contentkit::SoldierModel();
    c.Set(f_SpeedRatio, 0.5f);
    Soldier s(c, true);
    ASSERT_EQ(s.Action(), 16);
    // Coming down from 60 to 30 at 50 a second takes 0.6 s, so one second is enough to settle.
    s.w.Run(1.0f, 0.1f);
    ASSERT_FLOAT_EQ(s.V().Get(f_AnimFreq), 30.0f);
    AI_TriggerEvent(s.O(), kEngageEvent);
    s.w.Frame(0.1f);
    EXPECT_FLOAT_EQ(s.V().Get(f_AnimFreq), 30.0f) << "the ratio changes after this frame's step";
    s.w.Frame(0.1f);
    // One frame of 0.1 s allows a change of 50 * 0.1 = 5, so the frequency goes from 30 to 35 and
    // not straight to 60.
    EXPECT_FLOAT_EQ(s.V().Get(f_AnimFreq), 35.0f);
    // The variable alone would not show that the new frequency reaches the animation that plays.
    EXPECT_FLOAT_EQ(AI_EvalFunc_ANIGetFrequency_C(s.O(), 0), 35.0f);
}

TEST(VeshManRequests, ASwitchToTheSetInUseOnlyDrawsANewDelay)
{
    Soldier s(WithSecondSet());
    // The last argument picks the set: 0 leads to the second, 1 back to the first.
    VeshMan_fnv_SwitchActionSet(s.O(), 1, 0);
    ASSERT_EQ(s.V().Get(b_SecondActionSet), 1);
    EXPECT_EQ(s.Action(), 114) << "the switch action played unshifted";
    const float first = s.V().Get(f_SetSwitchDelay);
    // A delay still running holds a switch back, as the call further down shows, so it is cleared
    // to let the next call through at once.
    VeshMan_fnv_ClearSetSwitchDelay(s.O());
    VeshMan_fnv_SwitchActionSet(s.O(), 1, 0);
    EXPECT_EQ(s.V().Get(b_SecondActionSet), 1);
    const float delay = s.V().Get(f_SetSwitchDelay);
    EXPECT_NE(delay, first) << "a new delay drawn";
    EXPECT_GE(delay, 25.0f) << "the second set out of the fight track: 25 to 40 s";
    EXPECT_LE(delay, 40.0f);
    EXPECT_EQ(s.Action(), 114) << "nothing played";
    VeshMan_fnv_SwitchActionSet(s.O(), 1, 1);
    EXPECT_EQ(s.V().Get(b_SecondActionSet), 1) << "the delay has not passed";
    // Steps of 0.1 s keep this short: a delay of 40 s takes about 400 frames instead of 2400.
    s.w.Run(delay + 0.1f, 0.1f);
    VeshMan_fnv_SwitchActionSet(s.O(), 1, 1);
    EXPECT_EQ(s.V().Get(b_SecondActionSet), 0);
    EXPECT_EQ(s.Action(), 113);
}

TEST(VeshManRequests, AnOrderOfKind2PutsItsEngageTrackOnSlot4AndEmptiesSlot2)
{
    Soldier s;
    // Off the ground and past its wake time the soldier keeps the order on its hold track instead
    // of applying it at once, which the check of slot 2 relies on.
    soldiertest::PastWakeOffGround(s.w, 0);
    AI_tdst_Message order{};
    order.l_Id = 2048;
    order.l_Int1 = 1;
    AI_EvalFunc_MSGSend_C(s.O(), &order);
    s.w.Frame();
    const AI_tdst_Instance* i = AI_InstanceOfObject(s.O());
    // Gives the key of the function on a track slot, or 0 when the slot is empty. It reads the
    // instance anew at each call, so it can be used before and after a transition.
    auto slot = [&](int n) {
        const AI_tdst_Function* f = AI_ValueToFunction(i->aul_TrackFunctions[n]);
        return f ? f->ul_Key : 0u;
    };
    ASSERT_EQ(slot(2), 0x320007ceu) << "no active order: the hold track";
    order.l_Int1 = 2;
    // Called directly instead of sent, so the slots are read before any frame lets the new track
    // run.
    VeshMan_fnv_ApplyOrderTransition(s.O(), &order);
    EXPECT_EQ(slot(4), 0x320007d9u);
    EXPECT_EQ(slot(2), 0u);
    EXPECT_EQ(s.V().Get(i_OrderTransition), 2);
    order.l_Int1 = 9;
    VeshMan_fnv_ApplyOrderTransition(s.O(), &order);
    EXPECT_EQ(slot(4), 0x320007d9u) << "an unknown kind changes no track";
}
TEST(VeshManRequests, AnEngageTrackWaitsOutAnActionThatLeavesAtItsEndBeforeDrawing)
{
    // The block 58 (left only at its end) plays half a second.
    std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
    // At 60 frames a second, 30 frames last half a second, which keeps the wait for the block's
    // end short.
    for (contentkit::EnemyAction& a : actions)
        if (a.number == 58) a = contentkit::EnemyAction(58, false, 30);
    Soldier s(contentkit::SoldierModel(), false, actions);
    soldiertest::PastWakeOffGround(s.w, 0);
    VeshMan_fnv_StartRegisteredAction(s.O(), 58, 0, 1);
    s.w.Frame();
    ASSERT_EQ(s.Action(), 58);
    // This flag marks an action that is left only at its end; without it the wait tested below
    // would have no cause.
    ASSERT_NE(s.V().Get(i_ActionEntryFlags) & 0x04000000, 0);
    AI_tdst_Message order{};
    order.l_Id = 2048;
    order.l_Int1 = 2;
    VeshMan_fnv_ApplyOrderTransition(s.O(), &order);
    // The check follows each frame, so the soldier must still be unengaged in the very frame that
    // reports the block's end.
    while (s.Action() == 58 && !AI_EvalFunc_ACTGetStateBit_C(s.O()))
    {
        s.w.Frame();
        ASSERT_EQ(s.V().Get(b_Engaged), 0) << "the block still plays";
    }
    // Its end lets the engagement go on (within the manager's eight frames).
    s.w.Run(0.2f);
    // 0.2 s are 12 frames, which covers the eight the manager may need.
    EXPECT_EQ(s.V().Get(b_Engaged), 1);
}

TEST(VeshManRequests, WithABusyFightManagerAnEngageTrackOnlyPlaysTheIdleChoice)
{
    // The hit reaction 23 plays half a second, its track done at its end;
    // meanwhile another enemy holds the fight manager's decision token every
    // frame, or none does (the manager is free one frame in eight).
    std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
    for (contentkit::EnemyAction& a : actions)
        if (a.number == 23) a = contentkit::EnemyAction(23, false, 30);
    // The free run is the control: with the same timing and order it must engage, so the held
    // token is what makes the difference.
    for (bool busy : {true, false})
    {
        // The token is held from before the soldier's turn; the fight update,
        // first in the AI pass, would free it at its frame end: the world
        // turns only the token's cycle.
        Soldier s(contentkit::SoldierModel(), false, actions, false);
        soldiertest::PastWakeOffGround(s.w, 0);
        VeshMan_fnv_StartRegisteredAction(s.O(), 23, 0, 1);
        s.w.Frame();
        ASSERT_EQ(s.Action(), 23) << busy;
        s.w.tokenHeld = busy;
        AI_tdst_Message order{};
        order.l_Id = 2048;
        order.l_Int1 = 2;
        VeshMan_fnv_ApplyOrderTransition(s.O(), &order);
        const AI_tdst_Instance* i = AI_InstanceOfObject(s.O());
        auto slot4 = [&] {
            const AI_tdst_Function* f = AI_ValueToFunction(i->aul_TrackFunctions[4]);
            return f ? f->ul_Key : 0u;
        };
        ASSERT_EQ(slot4(), 0x320007d9u) << busy;
        // Past the reaction's end and the manager's eight frames.
        s.w.Run(0.5f + 0.2f);
        EXPECT_EQ(s.V().Get(b_Engaged), busy ? 0 : 1) << busy;
        // Compares two truths: the engage track is still on slot 4 exactly when the manager is
        // busy, and has left it when the manager is free.
        EXPECT_EQ(slot4() == 0x320007d9u, busy) << busy;
        if (busy)
        {
            // The reaction 23 has ended by now, so the 0 was chosen by the waiting track.
            EXPECT_EQ(s.Action(), 0) << "the idle choice out of a fight";
        }
    }
}
}  // namespace soldier_actions_test
