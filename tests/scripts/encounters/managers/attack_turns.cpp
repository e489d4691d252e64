// Attack turns around the hero's layout: kit actors hold its slots (taken
// through the layout procedure) and declare themselves ready; the turn goes
// to the ready occupant with the highest counter, the lower slot on a tie.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "platform/crt/CRTrand.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/support/EnemyWorld.h"

namespace attack_turns_test
{
using namespace encounters::fight;
using enemytest::EnemyWorld;

/// The hero (layout target 0, registered at his start) with kit actors
/// around him, each holding the slot the layout procedure gave it.
struct Ring
{
    explicit Ring(size_t actors)
    {
        w.Grid(std::vector<std::string>(12, std::string(12, '.')), -6, -6);
        for (size_t i = 0; i < actors; ++i)
        {
            const float a = (float(i) + 0.5f) * 1.5707963f;
            w.AddActor({3.0f * std::cos(a), 3.0f * std::sin(a), 0.0f});
        }
        w.Load();
        // The actors are the fight's fighters, as a spawner announces its children.
        Fight_Manager_fnv_AddFighters(w.fightManager, int32_t(actors));
        w.Frame();
        // They engage him now: the update shuffles no turns for 5 s.
        Fight_Manager_fnv_StampEngagement(w.fightManager, w.world.hero, enemy::PosOf(w.world.hero));
        w.Run(1.5f);  // the ring probed
        for (OBJ_tdst_GameObject* a : w.actors)
        {
            MatrixLayout(w.fightManager, w.world.hero, a, 63);
            slots.push_back(w.Fight().Get(i_SlotIndex));
        }
    }
    OBJ_tdst_GameObject* M() const { return w.fightManager; }
    OBJ_tdst_GameObject* Hero() const { return w.world.hero; }
    int32_t Turn(size_t i) const { return w.Fight().Get(ai_SlotTurn, slots.at(i), 0, 0); }
    int32_t Take(size_t i)
    {
        int32_t out = -1;
        Fight_Manager_fnb_TakeAttackTurn(M(), &out, w.actors.at(i), Hero());
        return out;
    }
    EnemyWorld w;
    std::vector<int32_t> slots;
};

TEST(AttackTurns, OnEqualCountersTheLowerReadySlotGoesFirstAndEveryLiveOccupantMovesOn)
{
    Ring r(3);
    ASSERT_EQ(AI2C_RefToObject(r.w.Fight().Get(ao_LayoutTargets, 0)), r.Hero());
    ASSERT_EQ(std::set<int32_t>(r.slots.begin(), r.slots.end()).size(), 3u) << "three slots";
    EXPECT_EQ(r.Take(1), 0) << "nobody is ready: the target is closed";
    Fight_Manager_fnv_DeclareReady(r.M(), r.w.actors[1], r.Hero());
    Fight_Manager_fnv_DeclareReady(r.M(), r.w.actors[2], r.Hero());
    EXPECT_EQ(r.w.Fight().Get(ab_AttackOpen, 0), 1);
    const size_t low = r.slots[1] < r.slots[2] ? 1 : 2, high = 3 - low;
    EXPECT_EQ(r.Take(0), 0) << "not ready";
    EXPECT_EQ(r.Take(high), 0) << "the higher slot on a tie";
    CRT_srand(7);
    EXPECT_EQ(r.Take(low), 1);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_GE(r.Turn(i), 3) << i;
        EXPECT_LE(r.Turn(i), 4) << i << ": the winner from 0, the others from 0, all gain 3 or 4";
    }
    // The highest counter among the ready ones is next.
    const size_t next = r.Turn(high) > r.Turn(low) || (r.Turn(high) == r.Turn(low) && r.slots[high] < r.slots[low])
                            ? high
                            : low;
    EXPECT_EQ(r.Take(3 - next), 0) << "the other ready one waits";
    EXPECT_EQ(r.Take(next), 1);
}

TEST(AttackTurns, AddedTurnsAndTargetsOutsideTheLayouts)
{
    Ring r(2);
    Fight_Manager_fnv_DeclareReady(r.M(), r.w.actors[0], r.Hero());
    Fight_Manager_fnv_DeclareReady(r.M(), r.w.actors[1], r.Hero());
    const size_t low = r.slots[0] < r.slots[1] ? 0 : 1, high = 1 - low;
    Fight_Manager_fnv_AddTurn(r.M(), r.Hero(), r.w.actors[high]);
    EXPECT_EQ(r.Turn(high), 1);
    EXPECT_EQ(r.Take(low), 0) << "a higher counter beats the lower slot";
    EXPECT_EQ(r.Take(high), 1);
    int32_t out = -1;
    Fight_Manager_fnb_TakeAttackTurn(r.M(), &out, r.w.actors[0], r.w.actors[1]);
    EXPECT_EQ(out, 0) << "no layout target";
    Fight_Manager_fnv_DeclareReady(r.M(), r.w.actors[0], r.w.actors[1]);
    Fight_Manager_fnv_AddTurn(r.M(), r.w.actors[1], r.w.actors[0]);
    EXPECT_EQ(r.w.Fight().Get(ab_AttackOpen, 1), 0) << "nothing changes for a target without a layout";
}
TEST(AttackTurns, AnAttackerThatLeavesItsEngagementIsNoLongerReady)
{
    // The soldiers' engaged flag: 1 declares the slot ready, 0 takes that back.
    Ring r(2);
    Fight_Manager_fnv_SetAttackerEngaged(r.M(), r.w.actors[0], r.Hero(), 1);
    Fight_Manager_fnv_SetAttackerEngaged(r.M(), r.w.actors[1], r.Hero(), 1);
    EXPECT_EQ(r.w.Fight().Get(ab_AttackOpen, 0), 1);
    EXPECT_EQ(r.w.Fight().Get(ab_SlotReady, r.slots[1], 0, 0), 1);
    Fight_Manager_fnv_SetAttackerEngaged(r.M(), r.w.actors[1], r.Hero(), 0);
    EXPECT_EQ(r.w.Fight().Get(ab_SlotReady, r.slots[1], 0, 0), 0);
    EXPECT_EQ(r.Take(1), 0) << "no longer ready";
    EXPECT_EQ(r.Take(0), 1) << "the one still ready takes the turn";
}

TEST(AttackTurns, AnAttackThatEndedKeepsItsSlotReadyForOneSecondMore)
{
    Ring r(2);
    Fight_Manager_fnv_SetAttackerEngaged(r.M(), r.w.actors[0], r.Hero(), 1);
    Fight_Manager_fnv_SetAttackerEngaged(r.M(), r.w.actors[1], r.Hero(), 1);
    Fight_Manager_fnv_NoteAttackEnd(r.M(), r.w.actors[0], r.Hero());
    Fight_Manager_fnv_NoteAttackEnd(r.M(), r.w.actors[1], r.w.actors[0]);  // not a layout target: nothing
    const auto ready = [&](size_t i) { return r.w.Fight().Get(ab_SlotReady, r.slots[i], 0, 0); };
    r.w.Run(0.9f);
    EXPECT_EQ(ready(0), 1) << "within the second";
    r.w.Run(0.2f);
    EXPECT_EQ(ready(0), 0) << "its ready state ran out";
    EXPECT_EQ(ready(1), 1) << "an attacker whose attack did not end stays ready";
}
}  // namespace attack_turns_test
