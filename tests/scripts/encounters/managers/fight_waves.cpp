// The wave attack on the hero's layout: three soldiers hold its three
// slots; once the layout is crowded and one of them is ready to lead, each
// soldier in turn makes an ordered attack (its own attack action, chosen by
// the wave's flag) in slot order from the slot after the leader's, the next
// one sent when the last finished its attack. The soldiers take the attack
// through their own procedure and end it through their attack track.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFobjflags.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/SoldierScene.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/EnemyWorld.h"

namespace fight_waves_test
{
using namespace encounters::fight;
namespace soldier = enemy::soldier;
using enemytest::EnemyWorld;

/// The soldiers' attacks: 140 answers the flag 64, 141 the flag 32; each
/// plays 20 frames and ends.
constexpr int32_t kAttack64 = 140, kAttack32 = 141;
constexpr int32_t kAttackFrames = 20;

/// The hero with his layout of three slots and a soldier in each, holding
/// it, 2.5 m from him (or as far as given); past the soldiers given, kit
/// actors of no soldier's model take the places. Each soldier bears no hit (its hit limit -1: it is
/// ready to lead at once) and, as content gives it, is engaged and in a
/// reaction of kind 1: the kit's soldiers have no behaviours that would
/// bring them to their fight track, and a soldier in such a reaction past
/// its hit limit may join a wave.
struct Wave
{
    explicit Wave(int32_t hitLimit = -1, float distance = 2.5f, int soldiers = 3)
    {
        w.soldierModel.OnEvent(soldiertest::kSetEvent, soldiertest::kSetProcedure,
                               {contentkit::Assign(soldier::b_Engaged, 1), contentkit::Assign(soldier::i_ReactionKind, 1)});
        w.Grid(soldiertest::Room(), -6, -6);
        w.fightManagerModel.Set(i_LayoutCapacity, 3);
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(soldier::i_SoldierClass, 1);
        content.Set(soldier::i_HitCountLimit, hitLimit);
        content.Set(soldier::ai_AttackFlags, 0, 64);
        content.Set(soldier::ai_AttackFlags, 1, 32);
        std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
        for (auto& a : actions)
            if (a.number == kAttack64 || a.number == kAttack32) a.loops = false, a.frames = kAttackFrames;
        for (int i = 0; i < 3; ++i)
        {
            const float an = 0.5f + 2.094f * float(i);
            const enemytest::V at{distance * std::cos(an), distance * std::sin(an), 0};
            if (i < soldiers) w.AddSoldier(content, at, actions);
            else w.AddActor(at);
        }
        w.Load();
        w.Start();
        // The soldiers are the fight's fighters, as their spawner announces them.
        Fight_Manager_fnv_AddFighters(w.fightManager, 3);
        int32_t k = -1;
        Fight_Manager_fni_LayoutAddTarget(w.fightManager, &k, w.world.hero);
        EXPECT_EQ(k, 0);
        w.Run(1.5f);  // the ring probed
        for (size_t i = 0; i < w.soldiers.size(); ++i)
        {
            AI_TriggerEvent(w.Soldier(i), soldiertest::kSetEvent);
            VeshMan_fnv_SetTarget(w.Soldier(i), w.world.hero);
        }
    }
    /// The soldiers take their slots (the wave may start on the next update).
    void TakeSlots()
    {
        for (OBJ_tdst_GameObject* s : w.soldiers) MatrixLayout(w.fightManager, w.world.hero, s, 63);
        for (OBJ_tdst_GameObject* a : w.actors) MatrixLayout(w.fightManager, w.world.hero, a, 63);
        for (int32_t s = 0; s < 3; ++s)
        {
            bySlot[size_t(s)] = AI2C_RefToObject(w.Fight().Get(ao_SlotOccupant, s, 0, 0));
            EXPECT_NE(bySlot[size_t(s)], nullptr) << "slot " << s;
        }
    }
    soldier::Vars OfSlot(int32_t s) const { return soldier::Vars(AI_InstanceOfObject(bySlot.at(size_t(s)))); }
    bool Attacking(int32_t s) const { return OfSlot(s).Get(soldier::b_OrderedAttackRunning) != 0; }
    /// The attack action the soldier of the slot started last.
    int32_t Action(int32_t s) const { return OfSlot(s).Get(soldier::i_Behavior) & 0xffff; }
    int32_t State() const { return w.Fight().Get(i_WaveState); }
    EnemyWorld w;
    std::array<OBJ_tdst_GameObject*, 3> bySlot{};
};

TEST(FightWaves, ThreeSoldiersAttackOneAfterAnotherInSlotOrderWithTheFlagOfTheHerosMove)
{
    const struct
    {
        int32_t heroState, heroAction, attack;
    } cases[] = {
        {0, 0, kAttack32},     // standing: no combat move
        {9, 220, kAttack64},   // fighting, in a wave move
        {9, 230, kAttack64},
        {9, 16, kAttack32},    // fighting, another move
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.heroAction);
        Wave v;
        // The hero's fight state and move as his fight would leave them,
        // written, and his AI paused to keep them: the kit's hero has no
        // fight of these moves. His layout stays as it is.
        if (c.heroState != 0)
        {
            hero::Vars h = v.w.world.Vars();
            h.Set(hero::mi_BhvState, c.heroState);
            h.Set(hero::mi_Action, c.heroAction);
            AI_EvalFunc_OBJSetControlFlags_C(v.w.world.hero, 0, 0x40000);
        }
        v.TakeSlots();
        // The first soldier ready to lead holds slot 0: the wave begins
        // with slot 1, then 2, then 0, each sent once the last finished.
        std::vector<int32_t> order;
        int32_t running = -1;
        for (int f = 0; f < 4 * kAttackFrames && order.size() < 4; ++f)
        {
            v.w.Frame();
            int32_t now = -1, count = 0;
            for (int32_t s = 0; s < 3; ++s)
                if (v.Attacking(s)) now = s, ++count;
            ASSERT_LE(count, 1) << "one soldier attacks at a time, frame " << f;
            if (now != -1 && now != running)
            {
                order.push_back(now);
                EXPECT_EQ(v.Action(now), c.attack) << "slot " << now;
                EXPECT_EQ(v.w.Fight().Get(ab_AttackOpen, 0), 0) << "no other attack opens on the hero";
            }
            running = now;
        }
        EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 0, 1})) << "a wave of three, then the next wave";
    }
}

TEST(FightWaves, NoWaveWithoutALeaderACrowdOrSoldiersInEverySlot)
{
    // A hit limit of 5 leaves every soldier short of leading; soldiers
    // holding the slots 4.5 m from the hero do not crowd him (more than
    // capacity - 1 within 4 m are wanted); a slot held by an actor of
    // another model is said and stops the wave.
    const struct
    {
        int32_t hitLimit;
        float distance;
        int soldiers;
        bool leader;
        size_t said;
    } cases[] = {{5, 2.5f, 3, false, 0}, {-1, 4.5f, 3, true, 0}, {-1, 2.5f, 2, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance * 10 + c.soldiers);
        Wave v(c.hitLimit, c.distance, c.soldiers);
        enemytest::LogCapture log;
        v.TakeSlots();
        v.w.Run(1.0f);
        EXPECT_EQ(v.State(), 0);
        for (size_t i = 0; i < v.w.soldiers.size(); ++i)
            EXPECT_EQ(v.w.S(i).Get(soldier::b_OrderedAttackRunning), 0) << i;
        int32_t found = -2;
        Fight_Manager_fni_FindWaveSoldier(v.w.fightManager, &found);
        EXPECT_EQ(found >= 0, c.leader) << found;
        EXPECT_EQ(log.Count("AI Error: object not supported in a wave Attack") > 0, c.said > 0);
    }
}

TEST(FightWaves, AnAttackerThatLostItsAIEndsTheWaveOneThatStillRunsItSendsTheNext)
{
    for (const bool aiOff : {false, true})
    {
        SCOPED_TRACE(aiOff);
        Wave v;
        v.TakeSlots();
        v.w.Frame();
        ASSERT_TRUE(v.Attacking(1));
        // The first attacker finishes its attack; the manager sees it on
        // the next update.
        int frames = 0;
        while (v.Attacking(1) && frames++ < 2 * kAttackFrames) v.w.Frame();
        ASSERT_EQ(v.OfSlot(1).Get(soldier::b_OrderedAttackOver), 1);
        if (aiOff) AI_EvalFunc_OBJSetControlFlags_C(v.bySlot[1], 0, 0x40000);
        v.w.Frame();
        EXPECT_EQ(v.Attacking(2), !aiOff);
        EXPECT_EQ(v.w.Fight().Get(i_WaveSent), aiOff ? 0 : 2);
    }
}

TEST(FightWaves, ALayoutOfNoSlotsStartsNoWave)
{
    // The update places the ring before the wave's step and keeps its slot
    // count between 1 and 5, as content's capacity must be; both are
    // written 0 here, the occupants kept, and the step run alone: with no
    // slot the hero counts as crowded, and the wave waits instead of
    // dividing by the count.
    Wave v;
    v.TakeSlots();
    v.w.Fight().Set(i_LayoutCapacity, 0);
    v.w.Fight().Set(ai_SlotCount, 0, 0, 0);
    for (int i = 0; i < 3; ++i) Fight_Manager_fnv_StepWave(v.w.fightManager);
    EXPECT_EQ(v.State(), 0);
    EXPECT_EQ(v.w.Fight().Get(i_WaveSent), 0);
    for (int32_t s = 0; s < 3; ++s) EXPECT_FALSE(v.Attacking(s)) << s;
}
}  // namespace fight_waves_test
