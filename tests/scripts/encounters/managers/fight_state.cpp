// The fight manager's fight state on a kit world of soldiers: when a fight
// starts and when it ends, the quiet time and cinematics, the fighter
// count, the decision token, slow motion and suspension, the watchers, the
// fighter lists and the manager's start-up and resynchronisation. The
// soldiers register themselves at their start, as content starts them; an
// engaged soldier is one whose content event set its engaged flag.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/EnemyWorld.h"

namespace fight_state_test
{
using namespace encounters::fight;
using enemytest::EnemyWorld;

// The constructor binds this procedure, under event number 10, to the shared soldier model, and
// Engage triggers the same number on one soldier. Both uses must keep the same event number, or no
// soldier becomes engaged and no fight starts by itself.
constexpr uint32_t kEngage = 0x3d17f101u;
constexpr int32_t kEngageEvent = 10;
constexpr float kFrame = herotest::kFrame;

/// A world of soldiers registered with the fight manager, which runs its
/// update every world frame.
struct Fight
{
    // The dress callback runs after the soldiers are added and before Load, so actors it adds are
    // part of the world when it loads and starts. Soldier i stands at x = 1 + i, so no two share a
    // place.
    explicit Fight(size_t soldiers = 1, const std::function<void(EnemyWorld&)>& dress = {})
    {
        w.soldierModel.OnEvent(kEngageEvent, kEngage, {contentkit::Assign(enemy::soldier::b_Engaged, 1)});
        for (size_t i = 0; i < soldiers; ++i) w.AddSoldier(contentkit::SoldierModel(), {1.0f + float(i), 1.0f, 0});
        if (dress) dress(w);
        w.Load();
        w.Start();
    }
    OBJ_tdst_GameObject* M() const { return w.fightManager; }
    Vars V() const { return w.Fight(); }
    void Engage(size_t i) { AI_TriggerEvent(w.Soldier(i), kEngageEvent); }
    bool On() const { return Fight_Manager_fnb_IsFightOn(M()) != 0; }
    /// One world frame, and so one fight update.
    void Update() { w.Frame(kFrame); }
    void Step() { Update(); }
    /// Steps until the fight's state is the one asked for, at most the
    /// seconds; answers the AI time then (-1 when it never was).
    float StepUntil(bool on, float seconds)
    {
        // The loop steps before it looks, so a state that already holds is reported only after one
        // more update. The -1 for running out of time lies below the AI times it answers
        // otherwise, which is why callers check for "no end" with a less-than-zero test.
        for (float t = 0; t < seconds; t += kFrame)
        {
            Step();
            if (On() == on) return AI_EvalFunc_TIMEGet_C();
        }
        return -1.0f;
    }
    EnemyWorld w;
};

TEST(FightStart, AnEngagedAttackerStartsAFightOnlyWhenEveryConditionHolds)
{
    struct Case
    {
        const char* name;
        // An empty function here means the soldier is not engaged at all. A case that needs him
        // engaged but changes nothing else must therefore pass a lambda with an empty body, not
        // nullptr.
        std::function<void(Fight&)> set;
        bool starts;
    } cases[] = {
        {"all hold", [](Fight&) {}, true},
        {"no engaged attacker", nullptr, false},
        {"a cinematic runs", [](Fight& f) { Global_fnv_CinematicBegin(f.w.global); }, false},
        {"the hero is dying", [](Fight& f) { Kaelor_fnv_Die(f.w.world.hero, 0, -2, 0, 0, 0.0f, 1); }, false},
        {"no fighter", [](Fight&) {}, false},
        {"fewer fighters than none", [](Fight& f) { Fight_Manager_fnv_RemoveFighters(f.M(), 2); }, false},
    };
    for (const Case& c : cases)
    {
        Fight f;
        const std::string name = c.name;
        // The case is picked out by its name, so renaming "no fighter" in the table would give it
        // a fighter and the fight would start. The other cases begin with a count of 1; "fewer
        // fighters than none" then removes 2 and is left with -1.
        if (name != "no fighter") Fight_Manager_fnv_AddFighters(f.M(), 1);
        if (c.set)
        {
            // Engaging comes first, so each change spoils a fight that would otherwise start on
            // the next update, and a failure points to that one condition.
            f.Engage(0);
            c.set(f);
        }
        f.Update();
        EXPECT_EQ(f.On(), c.starts) << c.name;
        if (!c.starts) continue;
        // No frame runs between the update and this read, so the start stamp must equal the
        // present AI time.
        EXPECT_FLOAT_EQ(f.V().Get(f_FightStartTime), AI_EvalFunc_TIMEGet_C()) << c.name;
        EXPECT_EQ(f.V().Get(b_FightStateCopy), 1) << c.name;
    }
}

TEST(FightStart, ANegativeCountStartsNothingUntilFightersAreAddedBackAboveZero)
{
    Fight f;
    // The soldier stays engaged for the whole test, which leaves the fighter count as the only
    // condition that changes. It runs 1, 0, -2, 0, 1, and only the last value lets the fight
    // start.
    f.Engage(0);
    Fight_Manager_fnv_AddFighters(f.M(), 1);
    Fight_Manager_fnv_RemoveFighters(f.M(), 1);
    EXPECT_EQ(f.V().Get(b_ForceUpdate), 1) << "reaching 0 forces the next update's work";
    Fight_Manager_fnv_RemoveFighters(f.M(), 2);
    EXPECT_EQ(Fight_Manager_fni_GetFighterCount(f.M()), -2) << "the count stays negative";
    Fight_Manager_fnv_AddFighters(f.M(), 2);
    f.Update();
    EXPECT_FALSE(f.On()) << "back to 0";
    Fight_Manager_fnv_AddFighters(f.M(), 1);
    f.Update();
    EXPECT_TRUE(f.On());
}

TEST(FightEnd, QuietEndsTheFightTenSecondsAfterBothTheQuietAndTheStart)
{
    // Quiet from 3 s after the start: the end comes 13 s after the start.
    {
        Fight f;
        f.Engage(0);
        Fight_Manager_fnv_AddFighters(f.M(), 1);
        f.Update();
        ASSERT_TRUE(f.On());
        const float start = AI_EvalFunc_TIMEGet_C();
        // These 3 s put a gap between the start and the quiet, so that the two can be told apart:
        // an end 10 s after the quiet is 13 s after the start.
        EXPECT_LT(f.StepUntil(false, 3.0f), 0.0f) << "engaged: no end";
        // Type 1 is the attackers' list. The soldier leaves it while the fighter count stays 1, so
        // what changes is that no engaged attacker is left, not that the fighters are gone.
        Fight_Manager_fnv_RemoveActor(f.M(), 1, f.w.Soldier(0));
        f.Step();
        const float quiet = f.V().Get(f_QuietSince);
        EXPECT_FLOAT_EQ(quiet, AI_EvalFunc_TIMEGet_C()) << "quiet from the first update without him";
        const float end = f.StepUntil(false, 15.0f);
        // Time moves in whole frames, so the end is seen on a frame near the 10 s mark and not
        // exactly on it. The next check allows one frame more, because the 3 s of stepping and the
        // removal add their own rounding.
        EXPECT_NEAR(end - quiet, 10.0f, 1.5f * kFrame);
        EXPECT_NEAR(end - start, 13.0f, 2.5f * kFrame);
        EXPECT_FLOAT_EQ(f.V().Get(f_QuietSince), 0.0f) << "the end clears the quiet stamp";
    }
    // A fight started with no engaged attacker is quiet from its first update.
    {
        Fight f;
        Fight_Manager_fnv_AddFighters(f.M(), 1);
        // StartFight starts the fight at once, without the engaged attacker an update would ask
        // for. The start is thus one frame older than the quiet stamp, which gives the 10 s plus
        // one frame expected below.
        Fight_Manager_fnv_StartFight(f.M());
        const float start = AI_EvalFunc_TIMEGet_C();
        f.Update();
        const float quiet = AI_EvalFunc_TIMEGet_C();
        EXPECT_FLOAT_EQ(f.V().Get(f_QuietSince), quiet) << "the first update's time";
        const float end = f.StepUntil(false, 12.0f);
        EXPECT_NEAR(end - quiet, 10.0f, 1.5f * kFrame);
        EXPECT_NEAR(end - start, 10.0f + kFrame, 1.5f * kFrame);
    }
}

TEST(FightEnd, CinematicTimeDoesNotCountAsQuiet)
{
    Fight f;
    Fight_Manager_fnv_AddFighters(f.M(), 1);
    Fight_Manager_fnv_StartFight(f.M());
    f.Update();
    const float quiet = f.V().Get(f_QuietSince);
    Global_fnv_CinematicBegin(f.w.global);
    // 30 s is three times the quiet time that ends a fight, so the fight would end here if the
    // cinematic counted.
    EXPECT_LT(f.StepUntil(false, 30.0f), 0.0f) << "no end during 30 s of cinematic";
    EXPECT_NEAR(f.V().Get(f_QuietSince) - quiet, 30.0f, 2.0f * kFrame) << "the stamp moved with the frames";
    Global_fnv_CinematicEnd(f.w.global);
    const float back = AI_EvalFunc_TIMEGet_C();
    const float end = f.StepUntil(false, 12.0f);
    // The cinematic began right after the first quiet update, so hardly any quiet had been used
    // up. With the stamp carried along, nearly the full 10 s must still pass after the cinematic
    // ends.
    EXPECT_NEAR(end - back, 10.0f, 3.0f * kFrame);
}

TEST(FightEnd, RequestedAndClearedEndsAndTheirRequests)
{
    Fight f;
    f.Engage(0);
    Fight_Manager_fnv_AddFighters(f.M(), 1);
    // Starting from -1 shows that the call really writes its answer, since an untouched variable
    // could not pass for 0.
    int32_t ended = -1;
    Fight_Manager_fnb_EndFightRequested(f.M(), &ended);
    EXPECT_EQ(ended, 0) << "no fight";
    f.Update();
    ASSERT_TRUE(f.On());
    Fight_Manager_fnv_EndFightCleared(f.M());
    EXPECT_TRUE(f.On()) << "not asked for";
    // The spawners' end once cleared comes on the next update.
    Fight_Manager_fnv_RequestEndWhenCleared(f.M());
    // The soldier is still engaged and still counted when this end comes, which is why the very
    // next update starts a new fight.
    f.Update();
    EXPECT_FALSE(f.On());
    EXPECT_EQ(f.V().Get(b_EndWhenCleared), 0);
    EXPECT_EQ(f.V().Get(b_FightStateCopy), 0);
    f.Update();
    ASSERT_TRUE(f.On()) << "starts again";
    // The game flow ends a fight the hero asked to end; the update leaves
    // it, however long it has been quiet.
    Fight_Manager_fnv_RemoveFighters(f.M(), 1);
    Fight_Manager_fnv_RequestEnd(f.M());
    // 12 s is longer than the 10 s of quiet that would otherwise end a fight, so the wait shows
    // that the pending request holds the update back.
    EXPECT_LT(f.StepUntil(false, 12.0f), 0.0f) << "the request waits for the game flow";
    // This call is more than a question: it ends the fight and clears the request on the spot,
    // with no update in between. Whoever calls it first gets the 1, and a second caller gets 0.
    Fight_Manager_fnb_EndFightRequested(f.M(), &ended);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(f.On());
    EXPECT_EQ(f.V().Get(b_EndRequested), 0);
    Fight_Manager_fnb_EndFightRequested(f.M(), &ended);
    EXPECT_EQ(ended, 0) << "once";
}

TEST(FightToken, TheTokenIsFreeOneUpdateFrameInEightUntilTaken)
{
    Fight f;
    std::vector<int> idleFrames;
    for (int frame = 0; frame < 24; ++frame)
    {
        // A call that left this untouched would count as idle, because -1 is true. Every frame
        // would then be listed, and the check for three entries would fail.
        int32_t idle = -1;
        Fight_Manager_fnb_IsIdle(f.M(), &idle);
        if (idle) idleFrames.push_back(frame);
        if (idle && idleFrames.size() == 2)
        {
            // The token is taken on the second idle frame, after that frame was noted. The 24
            // frames still hold three idle ones, 8 apart, so taking the token costs the rest of
            // its own frame but not the next cycle.
            Fight_Manager_fnv_TakeToken(f.M());
            Fight_Manager_fnb_IsIdle(f.M(), &idle);
            EXPECT_EQ(idle, 0) << "taken";
        }
        f.Update();
    }
    ASSERT_EQ(idleFrames.size(), 3u);
    EXPECT_EQ(idleFrames[1] - idleFrames[0], 8);
    EXPECT_EQ(idleFrames[2] - idleFrames[1], 8) << "the next cycle's token is free again";
}

TEST(FightShared, SlowMotionSuspensionDataAndWatchers)
{
    Fight f;
    OBJ_tdst_GameObject* hero = f.w.world.hero;
    OBJ_tdst_GameObject* other = f.w.Soldier(0);
    Fight_Manager_fnv_SetSlowMotion(f.M(), other, 1);
    EXPECT_EQ(Fight_Manager_fnb_IsSlowMotion(f.M()), 1);
    EXPECT_EQ(Fight_Manager_fno_GetSlowMotionCause(f.M()), other);
    EXPECT_EQ(Fight_Manager_fnb_IsHeroSlowMotion(f.M()), 0) << "not the hero's";
    // The hero's slow motion needs both parts: he must be the cause, and it must be on. Here he
    // replaces the soldier as the cause; two lines on, he is still the one named but it is off.
    Fight_Manager_fnv_SetSlowMotion(f.M(), hero, 1);
    EXPECT_EQ(Fight_Manager_fnb_IsHeroSlowMotion(f.M()), 1);
    Fight_Manager_fnv_SetSlowMotion(f.M(), hero, 0);
    EXPECT_EQ(Fight_Manager_fnb_IsHeroSlowMotion(f.M()), 0) << "off";

    // The first row is close by with the power off, so closeness alone does not suspend. The last
    // two bracket the limit: 14.9 from the hero is near, 15.0 is not.
    struct Near
    {
        int32_t power;
        MATH_tdst_Vector point;
        int32_t near;
    } nears[] = {{0, {1, 0, 0}, 0}, {1, {1, 0, 0}, 1}, {1, {14.9f, 0, 0}, 1}, {1, {15.0f, 0, 0}, 0}};
    for (const Near& n : nears)
    {
        Fight_Manager_fnv_SetPowerActive(f.M(), n.power);
        EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(f.M()), n.power);
        int32_t out = -1;
        const MATH_tdst_Vector at{enemy::PosOf(hero).x + n.point.x, enemy::PosOf(hero).y, enemy::PosOf(hero).z};
        Fight_Manager_fnb_IsSuspendedNear(f.M(), &out, at);
        EXPECT_EQ(out, n.near) << n.power << " at " << n.point.x;
    }

    Fight_Manager_fnv_SetData(f.M(), 0, 1, 7.0f);
    Fight_Manager_fnv_SetData(f.M(), 0, 2, 2.5f);
    // Index 1 fills the integer and index 2 the stamp; index 4 must leave both as they were, so
    // the 9 shows up in neither read below.
    Fight_Manager_fnv_SetData(f.M(), 0, 4, 9.0f);
    EXPECT_EQ(f.V().Get(i_EnemyData), 7);
    EXPECT_FLOAT_EQ(f.V().Get(f_EnemyStamp), 2.5f);
    Fight_Manager_fnv_CountEvent(f.M());
    Fight_Manager_fnv_CountEvent(f.M());
    int32_t events = 0;
    Fight_Manager_fni_GetEventCount(f.M(), &events);
    EXPECT_EQ(events, 2);
    // Each CountEvent raises both counters, so two calls leave this one at 2 as well.
    EXPECT_EQ(f.V().Get(i_EventCountB), 2);
}

TEST(FightShared, AWatcherIsListedOnceAndTheListHoldsTen)
{
    Fight f(0, [](EnemyWorld& w) {
        for (int i = 0; i < 11; ++i) w.AddActor({float(i), 3.0f, 0});
    });
    // Empty entries are skipped and the order of the entries is kept, so front is the lowest entry
    // in use and back the highest.
    auto watchers = [&] {
        std::vector<OBJ_tdst_GameObject*> list;
        for (int32_t i = 0; i < kWatchers; ++i)
            if (OBJ_tdst_GameObject* o = AI2C_RefToObject(f.V().Get(ao_Watchers, i))) list.push_back(o);
        return list;
    };
    Fight_Manager_fnv_AddWatcher(f.M(), f.w.actors[0]);
    Fight_Manager_fnv_AddWatcher(f.M(), f.w.actors[0]);
    EXPECT_EQ(watchers().size(), 1u);
    // Actors 1 to 9 fill the nine entries left after actor 0, and actor 10 is dropped without any
    // answer to the caller.
    for (size_t i = 1; i < 11; ++i) Fight_Manager_fnv_AddWatcher(f.M(), f.w.actors[i]);
    EXPECT_EQ(watchers().size(), 10u);
    EXPECT_EQ(watchers().back(), f.w.actors[9]) << "the eleventh finds no entry";
    Fight_Manager_fnv_RemoveWatcher(f.M(), f.w.actors[0]);
    Fight_Manager_fnv_AddWatcher(f.M(), f.w.actors[10]);
    EXPECT_EQ(watchers().front(), f.w.actors[10]) << "into the freed entry";
}

// ---------------------------------------------------------------- lists

TEST(FightLists, RegistrationKeepsOneEntryAndRefusesAFullList)
{
    Fight f(1, [](EnemyWorld& w) {
        for (int i = 0; i < 21; ++i) w.AddActor({float(i % 7), 4.0f + float(i / 7), 0});
    });
    std::vector<OBJ_tdst_GameObject*>& a = f.w.actors;
    EXPECT_EQ(AI2C_RefToObject(f.V().Get(ao_Attackers, 0)), f.w.Soldier(0)) << "the soldier registered at its start";
    EXPECT_EQ(AI2C_RefToObject(f.V().Get(ao_LayoutTargets, 0)), f.w.world.hero) << "the hero at his";
    int32_t out = -1;
    // Adding an actor already listed answers 1, just as a new entry does, so the answer alone
    // cannot tell the two apart; the entries are counted for that.
    Fight_Manager_fnb_AddActor(f.M(), &out, 2, f.w.world.hero);
    EXPECT_EQ(out, 1) << "again";
    int targets = 0;
    for (int32_t i = 0; i < kTargets; ++i) targets += f.V().Get(ao_Targets, i) != 0;
    EXPECT_EQ(targets, 1);
    EXPECT_EQ(AI2C_RefToObject(f.V().Get(ao_LayoutTargets, 1)), nullptr) << "no second layout for him";
    for (size_t i = 0; i < 4; ++i)
    {
        Fight_Manager_fnb_AddActor(f.M(), &out, 2, a[i]);
        EXPECT_EQ(out, 1) << i;
    }
    Fight_Manager_fnb_AddActor(f.M(), &out, 2, a[4]);
    EXPECT_EQ(out, 0) << "a sixth target";
    // The soldier already holds one entry, so 19 more make 20 and fill the list. Actors 0 to 3 are
    // targets too: an actor may stand in both lists at once.
    for (size_t i = 0; i < 19; ++i)
    {
        Fight_Manager_fnb_AddActor(f.M(), &out, 1, a[i]);
        EXPECT_EQ(out, 1) << i;
    }
    Fight_Manager_fnb_AddActor(f.M(), &out, 1, a[19]);
    EXPECT_EQ(out, 0) << "a 21st attacker";
    Fight_Manager_fnb_AddActor(f.M(), &out, 7, a[20]);
    EXPECT_EQ(out, 1) << "an unknown type is answered as taken";
    // Leaving frees the entry for the next one, and starts the wave over.
    Fight_Manager_fnv_RemoveActor(f.M(), 1, a[3]);
    EXPECT_EQ(f.V().Get(i_WaveSlot), -1);
    Fight_Manager_fnb_AddActor(f.M(), &out, 1, a[19]);
    EXPECT_EQ(out, 1);
    // The soldier holds entry 0 and actor i took entry i + 1, so actor 3 leaves entry 4 free.
    EXPECT_EQ(AI2C_RefToObject(f.V().Get(ao_Attackers, 4)), a[19]) << "in the freed entry";
}

// ---------------------------------------------------------------- start-up and resynchronisation

TEST(FightStartUp, StartUpEmptiesTheListsAndRemovalClearsThePresenceWord)
{
    Fight f;
    Fight_Manager_fnv_AddFighters(f.M(), 1);
    f.Engage(0);
    f.Update();
    ASSERT_TRUE(f.On());
    {
        // Init and OnRemove take no object and work on the current AI target, so the manager must
        // be made the target around each call.
        AI2C_ScopedTarget scope(f.M());
        EXPECT_EQ(Fight_Manager_Init(), AI_Cl_CompiledDone);
    }
    EXPECT_EQ(enemy::WordOf(f.w.gameState, 304), 1);
    // The soldier and the hero filled these two entries before, so the zeros come from the
    // start-up emptying them while a fight was on.
    EXPECT_EQ(f.V().Get(ao_Attackers, 0), 0u);
    EXPECT_EQ(f.V().Get(ao_LayoutTargets, 0), 0u);
    EXPECT_EQ(f.V().Get(b_ForceUpdate), 1);
    EXPECT_EQ(AI2C_RefToObject(f.V().Get(o_Self)), f.M());
    {
        AI2C_ScopedTarget scope(f.M());
        Fight_Manager_OnRemove();
    }
    EXPECT_EQ(enemy::WordOf(f.w.gameState, 304), 0);
}
}  // namespace fight_state_test
