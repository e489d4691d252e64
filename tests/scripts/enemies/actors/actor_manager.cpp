// The actor manager on kit actors: its lists, flag word and factory record,
// its searches with their sight rays through the kit's collision boxes, the
// repulsion of soldiers, the contact hurt and the companion's target. Where
// a combat status matters the actor is a soldier, in or out of a fight.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/support/EnemyWorld.h"
#include "../soldier/SoldierScene.h"

namespace actor_manager_test
{
using namespace enemy::actors;
using enemytest::EnemyWorld;

constexpr float kPi = 3.1415927f;
const MATH_tdst_Vector kAhead{0, -1, 0};  // the hero's sight

/// A world of kit actors at the positions, none listed by the manager. The
/// actors of the indexes in soldiers are soldiers instead, whose combat
/// statuses the fight manager asks them: started (their registration lists
/// them; they are taken off again), out of any fight (0x40) until Fight.
struct Actors
{
    explicit Actors(std::vector<MATH_tdst_Vector> at, const std::function<void(EnemyWorld&)>& dress = {},
                    const std::set<size_t>& soldiers = {})
    {
        w.soldierModel.OnEvent(soldiertest::kSetEvent, soldiertest::kSetProcedure,
                               {contentkit::Assign(enemy::soldier::b_Engaged, 1),
                                contentkit::Assign(enemy::soldier::b_WeaponsOut, 1)});
        for (size_t i = 0; i < at.size(); ++i)
            m_Index.push_back(soldiers.count(i) ? std::pair{true, w.AddSoldier(contentkit::SoldierModel(), at[i])}
                                                : std::pair{false, w.AddActor(at[i])});
        for (size_t i = 0; i < soldiers.size(); ++i) m_Spawners.push_back(soldiertest::AddSpawner(w));
        if (dress) dress(w);
        w.Load();
        if (!soldiers.empty()) w.Start();
        w.Frame();
        for (OBJ_tdst_GameObject* s : w.soldiers) Actor_Manager_fnv_RemoveActor(M(), 1, s);
    }
    OBJ_tdst_GameObject* M() const { return w.actorManagerObject; }
    OBJ_tdst_GameObject* A(size_t i) const
    {
        const auto [soldier, k] = m_Index.at(i);
        return soldier ? w.Soldier(k) : w.actors.at(k);
    }
    void List(std::initializer_list<size_t> which, int32_t type = 1)
    {
        for (size_t i : which) Actor_Manager_fnv_AddActor(M(), type, A(i));
    }
    /// Soldier i joins a fight (armed, engaged, linked to a spawner) and
    /// plays the behaviour of the registered action: the shatter (95) leaves
    /// it weak (0x02), the wait (0) idle (8192).
    void Fight(size_t i, int32_t behaviour)
    {
        const size_t k = m_Index.at(i).second;
        if (w.S(k).Object(enemy::soldier::o_Spawner) == nullptr)
        {
            AI_TriggerEvent(A(i), soldiertest::kSetEvent);
            soldiertest::LinkSpawner(w, k, w.others.at(m_Spawners.at(k)));
        }
        int32_t entry = 0;
        VeshMan_fni_ChangeBehavior(A(i), &entry, soldiertest::Entry(A(i), behaviour));
    }
    int32_t Status(size_t i) const
    {
        int32_t status = 0;
        Fight_Manager_fni_GetActorCombatStatus(w.fightManager, &status, A(i));
        return status;
    }
    EnemyWorld w;

private:
    std::vector<std::pair<bool, size_t>> m_Index;
    std::vector<size_t> m_Spawners;
};

TEST(ActorManagerLists, AddsRemovesAndRefusals)
{
    Actors a(std::vector<MATH_tdst_Vector>(6, {5, 5, 0}));
    a.List({0, 1, 2, 3, 4});
    Actor_Manager_fnv_AddActor(a.M(), 1, a.A(1));
    EXPECT_EQ(a.w.Listed(1), (std::vector<OBJ_tdst_GameObject*>{a.A(0), a.A(1), a.A(2), a.A(3), a.A(4)}))
        << "a duplicate is refused";
    Actor_Manager_fnv_RemoveActor(a.M(), 1, a.A(2));
    EXPECT_EQ(a.w.Listed(1), (std::vector<OBJ_tdst_GameObject*>{a.A(0), a.A(1), a.A(4), a.A(3)}))
        << "slot 4 moves into slot 2";
    const Vars v = a.w.Manager();
    for (int32_t s = 4; s < kSlots; ++s) EXPECT_EQ(v.Get(ao_ActiveActors, 1, s), 0u) << s;
    Actor_Manager_fnv_RemoveActor(a.M(), 3, a.A(0));
    Actor_Manager_fnv_AddActor(a.M(), 3, a.A(5));
    Actor_Manager_fnv_RemoveActor(a.M(), 1, a.A(5));
    EXPECT_EQ(a.w.Listed(1).size(), 4u) << "type 3 refused by both; an unknown actor removes nothing";
    EXPECT_EQ(v.Get(ai_ActiveCount, 1), 4);
}

TEST(ActorManagerLists, AnActorOfTheInactiveListIsRefused)
{
    Actors a({{5, 5, 0}, {6, 5, 0}}, [](EnemyWorld& w) {
        // Content lists actor 0 as inactive of type 1.
        w.actorManager.initWords[ao_InactiveActors.offset + 8 + 4 * kSlots] = w.ActorKey(0);
        w.actorManager.Set(ai_InactiveCount, 1, 1);
    });
    a.List({0, 1});
    EXPECT_EQ(a.w.Listed(1), std::vector<OBJ_tdst_GameObject*>{a.A(1)});
    Actor_Manager_fnv_RemoveActor(a.M(), 1, a.A(0));
    EXPECT_EQ(a.w.Manager().Get(ai_InactiveCount, 1), 0) << "the remove empties the inactive list";
    a.List({0});
    EXPECT_EQ(a.w.Listed(1).size(), 2u);
}

TEST(ActorManagerLists, The51stActorOfATypeIsRefused)
{
    enemytest::LogCapture log;
    std::vector<MATH_tdst_Vector> at;
    for (int i = 0; i < 51; ++i) at.push_back({float(i % 10) * 2, float(i / 10) * 2 + 10, 0});
    Actors a(at);
    for (size_t i = 0; i < 51; ++i) a.List({i});
    const std::vector<OBJ_tdst_GameObject*> listed = a.w.Listed(1);
    ASSERT_EQ(listed.size(), 50u);
    for (size_t i = 0; i < 50; ++i) EXPECT_EQ(listed[i], a.A(i));
    EXPECT_EQ(log.Count("The {Actor_Manager} is FULL. No more actor can be added"), 1u);
}

TEST(ActorManagerFlags, BitsByNumberModulo32KeptInTheFactoryRecord)
{
    Actors a({}, [](EnemyWorld& w) { w.actorManager.Set(i_FactoryKey, 0x7a00f001); });
    EXPECT_EQ(enemy::WordOf(a.w.gameState, 292), 1) << "the manager announces itself";
    Actor_Manager_fnv_SetFlag(a.M(), 1, 1);
    Actor_Manager_fnv_SetFlag(a.M(), 7, 1);
    int32_t out = 0;
    Actor_Manager_fnb_GetFlag(a.M(), &out, 33);
    EXPECT_EQ(out, 2) << "33 reads bit 1";
    Actor_Manager_fnb_GetFlag(a.M(), &out, 7);
    EXPECT_EQ(out, 128);
    // A store-state request from another object saves the flags; the load
    // of a start-up takes them back.
    AI_tdst_Message store{};
    store.l_Id = 7;
    store.l_Int1 = 1;
    store.ul_Sender = AI_ObjectToValue(a.w.world.hero);
    AI_EvalFunc_MSGSend_C(a.M(), &store);
    a.w.Frame();
    Actor_Manager_fnv_SetFlag(a.M(), 7, 0);
    Actor_Manager_fnv_LoadFlags(a.M());
    Actor_Manager_fnb_GetFlag(a.M(), &out, 7);
    EXPECT_EQ(out, 128) << "loaded from the record";
    Actor_Manager_fnv_SetFlag(a.M(), 3, 1);
    AI_TriggerEvent(a.M(), 6);
    EXPECT_EQ(enemy::WordOf(a.w.gameState, 292), 0) << "its removal";
    Actor_Manager_fnv_SetFlag(a.M(), 3, 0);
    Actor_Manager_fnv_LoadFlags(a.M());
    Actor_Manager_fnb_GetFlag(a.M(), &out, 3);
    EXPECT_EQ(out, 8) << "saved at its removal";
}

// ---------------------------------------------------------------- searches

TEST(ActorManagerSearch, TheRadiusSearchNeverReachesBeyondTenUnits)
{
    Actors a({{0, -12, 0}, {0, -5, 0}, {5, 0, 0}}, {}, {1});
    OBJ_tdst_GameObject* hero = a.w.world.hero;
    a.List({0});
    EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActor(a.M(), 1, hero, 15.0f), nullptr) << "12 m with radius 15";
    a.List({1, 2});
    // Actor 1 is a soldier, in no fight until it joins one.
    ASSERT_EQ(a.Status(1), 0x40);
    EXPECT_EQ(Actor_Manager_fno_GetNearestActor(a.M(), 1, hero, 15.0f), a.A(2)) << "out of the fight";
    a.Fight(1, 0);
    ASSERT_EQ(a.Status(1), 8192);
    EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActor(a.M(), 1, hero, 6.0f), a.A(1)) << "5 m, in sight";
    EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActor(a.M(), 1, hero, 4.0f), nullptr);
    EXPECT_EQ(Actor_Manager_fno_GetNearestActor(a.M(), 1, hero, 15.0f), a.A(1)) << "no sight test";
    EXPECT_EQ(Actor_Manager_fno_GetNearestActor(a.M(), 1, hero, 4.0f), nullptr) << "the caller's range bounds it";
}

TEST(ActorManagerSearch, AnActorBehindAWallIsNotInSight)
{
    Actors a({{0, -5, 0}, {3, -3, 0}},
             [](EnemyWorld& w) { w.world.room.push_back({{0, -2.5f, 0}, {-1, -0.2f, 0, 1, 0.2f, 3}}); });
    a.List({0, 1});
    EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActor(a.M(), 1, a.w.world.hero, 8.0f), a.A(1));
}

TEST(ActorManagerSearch, WeakActorsStopCompetingOnceAStrongOneLeads)
{
    // Nearer weak at 3 m, farther strong at 4 m.
    for (bool nearFirst : {true, false})
    {
        Actors a({{0, -3, 0}, {2, -4, 0}}, {}, {0, 1});
        a.Fight(0, 95);
        a.Fight(1, 0);
        ASSERT_EQ(a.Status(0), 0x02);
        a.List(nearFirst ? std::initializer_list<size_t>{0, 1} : std::initializer_list<size_t>{1, 0});
        EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActor(a.M(), 1, a.w.world.hero, 8.0f),
                  nearFirst ? a.A(0) : a.A(1))
            << nearFirst;
    }
}

TEST(ActorManagerSearch, MultiTargetContexts)
{
    enemytest::LogCapture log;
    // Two actors at the same angle on either side of the hero's sight, the
    // weak one farther.
    Actors a({{1, -2, 0}, {-2, -4, 0}, {3, 3, 0}}, {}, {0, 1, 2});
    OBJ_tdst_GameObject* hero = a.w.world.hero;
    a.Fight(0, 0);
    a.Fight(1, 95);
    a.Fight(2, 0);
    ASSERT_EQ(a.Status(1), 0x02);
    a.List({0, 1, 2});
    auto best = [&](int32_t context, OBJ_tdst_GameObject* excluded = nullptr) {
        return Actor_Manager_fno_GetBestActorForMultiTarget(a.M(), 1, hero, excluded, kAhead, kPi / 2, 6.0f, context);
    };
    EXPECT_EQ(best(0), nullptr);
    EXPECT_EQ(best(1), a.A(0)) << "equal angles: the lower slot";
    a.Fight(1, 0);
    EXPECT_EQ(best(1), a.A(0)) << "equal angles: the lower slot";
    a.Fight(1, 95);
    EXPECT_EQ(best(1, a.A(0)), nullptr) << "the weak one is never returned in context 1";
    EXPECT_EQ(best(3), a.A(1)) << "the weak one gains in context 3";
    EXPECT_EQ(best(7), nullptr);
    EXPECT_EQ(log.Count("Unknown MultiAttack Context"), 1u) << "said once per load generation";
}

TEST(ActorManagerSearch, ANaNPositionNeverWins)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Actors a({{0, -3, 0}, {0, -5, 0}});
    a.List({0, 1});
    const MATH_tdst_Vector lost{nan, nan, nan};
    AI_EvalFunc_OBJSetPos_C(a.A(0), &lost);
    OBJ_tdst_GameObject* hero = a.w.world.hero;
    EXPECT_EQ(Actor_Manager_fno_GetNearestActor(a.M(), 1, hero, 15.0f), a.A(1));
    EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActor(a.M(), 1, hero, 8.0f), a.A(1));
    EXPECT_EQ(Actor_Manager_fno_GetBestActorForMultiTarget(a.M(), 1, hero, nullptr, kAhead, kPi, 8.0f, 1), a.A(1));
    EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActorInCone(a.M(), 1, hero, kAhead, kPi, 8.0f), a.A(1));
}

TEST(ActorManagerSearch, NoManagerOrNoAskerAnswersNoneAndSaysSo)
{
    enemytest::LogCapture log;
    Actors a({{0, -3, 0}});
    a.List({0});
    EXPECT_EQ(Actor_Manager_fno_GetNearestActor(nullptr, 1, a.w.world.hero, 15.0f), nullptr);
    EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActor(a.M(), 1, nullptr, 8.0f), nullptr);
    EXPECT_EQ(Actor_Manager_fno_GetNearestVisibleActor(a.M(), 3, a.w.world.hero, 8.0f), nullptr);
    EXPECT_EQ(log.Count("Actor_Manager_fno_GetNearestActor: no object of key 0x080003b6"), 1u);
    EXPECT_EQ(log.Count("Actor_Manager_fno_GetNearestVisibleActor: Cannot check for a NULL actor"), 1u);
    EXPECT_EQ(log.Count("Actor_Manager_fno_GetNearestVisibleActor: Type Out of Bound"), 1u);
}

// ---------------------------------------------------------------- services

TEST(ActorManagerServices, RepulsionSparesExactBoundsTheExcludedAndThePlayers)
{
    enemytest::LogCapture log;
    EnemyWorld w;
    const MATH_tdst_Vector at[] = {{1, 0, 0}, {1.3f, 0, 0}, {0, 1, 3}, {0, -1, 0}, {-1, 0, 0}};
    for (const MATH_tdst_Vector& p : at) w.AddSoldier(contentkit::SoldierModel(), p);
    w.AddActor({0, 0.5f, 0});
    w.Load();
    w.Start();
    // Every soldier listed as type 1 by its registration; soldier 4 also as a player.
    Actor_Manager_fnv_RemoveActor(w.actorManagerObject, 1, w.Soldier(4));
    Actor_Manager_fnv_AddActor(w.actorManagerObject, 0, w.Soldier(4));
    Actor_Manager_fnv_AddActor(w.actorManagerObject, 1, w.actors[0]);
    const MATH_tdst_Vector point{0, 0, 0};
    Actor_Manager_fn_Repulse_At(w.actorManagerObject, w.Soldier(3), point, 1.3f, 0.1f, 100.0f, -3, 3);
    // The repulsion's push (0.1 s at 100) on soldier 0 only: not at the
    // radius, the height bound, the excluded one nor a player.
    for (size_t i = 0; i < 5; ++i)
    {
        const enemy::soldier::Vars v = w.S(i);
        const bool pushed = v.Get(enemy::soldier::b_PushPending) && v.Get(enemy::soldier::f_PushSpeed) == 100.0f;
        EXPECT_EQ(pushed, i == 0) << "soldier " << i;
    }
    const enemy::soldier::Vars v = w.S(0);
    EXPECT_FLOAT_EQ(v.Get(enemy::soldier::v_PushDir).x, 1.0f);
    EXPECT_FLOAT_EQ(v.Get(enemy::soldier::f_PushDuration), 0.1f);
    EXPECT_EQ(log.Count("Actor_Manager_fn_Repulse_At: AI Error: {fn_Repulse_At} Unsupported Actor."), 1u);
}

TEST(ActorManagerServices, AContactHurtReachesTheActorsTouchingTheTrap)
{
    // The trap's volume reaches from half a metre below the floor (away from the hero).
    Actors a({{3, 0, -0.5f}, {3.2f, 0, 0}, {6, 0, 0}});
    a.List({1, 2});
    int32_t sent = -1;
    Actor_Manager_fni_HurtTouchingActors(a.M(), &sent, a.A(0));
    EXPECT_EQ(sent, 1) << "actor 1 stands in the trap";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(a.A(1)), 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(a.A(2)), 0);
}

TEST(ActorManagerServices, TheCompanionsTargetWithoutFightersOrWithTheFightSuspended)
{
    // The enemy: a soldier of the life given (its start takes its maximum);
    // kit actor 1 plays the companion. A soldier without life is seen but
    // never chosen: she keeps to herself.
    for (int32_t life : {100, 0})
    {
        SCOPED_TRACE(life);
        Actors a({{5, 5, 0}, {0, 1, 0}}, [&](EnemyWorld& w) {
            contentkit::EnemyModel soldier = contentkit::SoldierModel();
            soldier.Set(enemy::soldier::i_LifeMax, life);
            w.AddSoldier(soldier, {1, -2, 0});
        });
        OBJ_tdst_GameObject* enemy = a.w.Soldier(0);
        ASSERT_EQ(a.w.S(0).Get(enemy::soldier::i_Life), life);
        Actor_Manager_fnv_AddActor(a.M(), 1, enemy);
        AI_EvalFunc_AISetMainActor_C(a.A(1), 1);
        OBJ_tdst_GameObject* out = enemy;
        Actor_Manager_fno_GetCompanionTarget(a.M(), &out);
        EXPECT_EQ(out, nullptr) << "no fighter";
        OBJ_tdst_GameObject* fights = a.w.fightManager;
        Fight_Manager_fnv_AddFighters(fights, 2);
        Fight_Manager_fnv_SetPowerActive(fights, 1);
        Actor_Manager_fno_ChooseCompanionTarget(a.M(), &out);
        EXPECT_EQ(out, a.A(1)) << "the companion herself";
        Fight_Manager_fnv_SetPowerActive(fights, 0);
        Actor_Manager_fno_GetCompanionTarget(a.M(), &out);
        EXPECT_EQ(out, life ? enemy : a.A(1)) << "the enemy she sees";
        AI_gpst_MainActors[1] = nullptr;
    }
}
}  // namespace actor_manager_test
