// The hero in combat in a kit room with kit enemies: the attack start, the
// combat behaviour's opponent, guard, stances and timed power, the attack
// choice, the attacks toward another enemy and the counter stance. Where
// the enemy's state matters it is a real soldier, put in that state by its
// own procedures.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"
#include "platform/crt/CRTrand.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/support/HeroWorld.h"
#include "hero_fight_arena.h"
#include "hero_tone_bank.h"

using namespace hero;
using herotest::HeroWorld;
using namespace fighttest;

namespace
{

// ---------------------------------------------------------------- attack start


TEST(HeroAttackStart, ASheathedStartDashesOnlyAtATargetCloserThanFourMetres)
{
    struct Case
    {
        float distance;
        int32_t action;  ///< the action that starts
        int32_t near;    ///< b_AttackNearTarget
    };
    // 4 m exactly (squared 16) is not close.
    for (const Case c : {Case{3.0f, 454, 1}, Case{4.0f, 597, 0}, Case{3.999f, 454, 1}})
    {
        Arena a({Ahead(c.distance)});
        a.Best(a.enemies[0]);
        Kaelor_fnv_StartAttack(a.w->hero, 597);
        Vars v = a.V();
        EXPECT_EQ(a.Action(), c.action) << c.distance;
        EXPECT_EQ(v.Get(b_AttackNearTarget), c.near) << c.distance;
        EXPECT_EQ(v.Object(gao_InteractActor), a.enemies[0]) << "the target found is kept";
        EXPECT_EQ(v.Get(b_SwordDrawn), 1);
        EXPECT_EQ(v.Get(i_State), 10);
        EXPECT_EQ(a.TrackKey(2), 0x057ccb4du);
        if (c.near)
        {
            EXPECT_EQ(v.Get(i_SubState), 1101) << "a dash attack";
        }
    }
}

TEST(HeroAttackStart, ADrawnSwordOrAction451NeverSearchesOrDashes)
{
    for (const bool drawnFirst : {true, false})
    {
        Arena a({Ahead(1.0f)});
        if (drawnFirst)
        {
            Kaelor_fnv_StartAttack(a.w->hero, 450);  // no target around yet: the sword is drawn
            ASSERT_EQ(a.V().Get(b_SwordDrawn), 1);
            ASSERT_EQ(a.V().Get(gao_InteractActor), 0u);
        }
        // Listed 1 m ahead in sight: a search would make it the actor interacted with.
        a.Best(a.enemies[0]);
        Kaelor_fnv_StartAttack(a.w->hero, drawnFirst ? 597 : 451);
        EXPECT_EQ(a.Action(), drawnFirst ? 597 : 451);
        EXPECT_EQ(a.V().Get(b_AttackNearTarget), 0);
        EXPECT_EQ(a.V().Get(gao_InteractActor), 0u) << "no search";
        EXPECT_EQ(a.V().Get(b_Action451Attack), drawnFirst ? 0 : 1);
    }
}

TEST(HeroAttackStart, TheCompanionHearsOfASheathedStartOnlyWhenThereIsOne)
{
    Arena a({});
    Kaelor_fnv_StartAttack(a.w->hero, 450);
    EXPECT_EQ(a.V().Get(mi_BhvSubState), 1106);
    Arena b({Ahead(10.0f)});
    OBJ_tdst_GameObject* companion = b.enemies[0];
    AI_EvalFunc_MSGEnable_C(companion);
    AI_EvalFunc_AISetMainActor_C(companion, 1);
    Kaelor_fnv_StartAttack(b.w->hero, 450);
    AI_EvalFunc_AIClearMainActor_C(1);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(companion), 1);
    const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(companion, 0);
    EXPECT_EQ(m->l_Int1, 330);
    EXPECT_EQ(m->l_Id, 2);
    EXPECT_EQ(AI_ValueToObject(m->ul_Sender), b.w->hero);
}

// ---------------------------------------------------------------- opponent

TEST(HeroCombat, AnOpponentBeyondSixMetresIsDroppedAndTheNearestTakenInTheSameFrame)
{
    for (const float far : {6.01f, 5.99f})
    {
        Arena a({Ahead(5.0f), Ahead(3.0f)});
        a.EnterCombat(a.enemies[0]);
        ASSERT_EQ(a.Opponent(), a.enemies[0]);
        const MATH_tdst_Vector p = Ahead(far);
        AI_EvalFunc_OBJSetPos_C(a.enemies[0], &p);
        a.Nearest(a.enemies[1]);
        a.Frames(1);
        EXPECT_EQ(a.Opponent(), far > 6.0f ? a.enemies[1] : a.enemies[0]) << far;
    }
}

TEST(HeroCombat, AWallOfAnotherMaterialHidesTheOpponentAndTheBestOtherIsTaken)
{
    struct Case
    {
        const char* name;
        uint32_t material;  ///< the wall's (0: no wall, a real soldier in the way)
        int32_t plays;      ///< what the soldier plays (-1: as it starts)
        int32_t opponent;   ///< 0 the best other, 1 the one kept, 2 the soldier in the way
    };
    // Material 54 hides nothing; a fighter of that material in the way
    // becomes the opponent when it is of another side than the hero's (a
    // soldier always is) and neither weak nor out of the fight.
    const Case cases[] = {
        {"a wall of material 1", 1, -1, 0},
        {"a wall of material 54", 54, -1, 1},
        {"a soldier in the fight", 0, -1, 2},
        {"a soldier lying, weak", 0, 88, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<HeroWorld::RoomBox> walls;
        std::optional<Arena::RealSoldier> soldier;
        if (c.material)
        {
            HeroWorld::RoomBox wall{{0, -1.5f, 0}, {-3, -0.1f, 0, 3, 0.1f, 3}};
            wall.materialId = c.material;
            walls.push_back(wall);
        }
        else
            soldier = Arena::RealSoldier{Ahead(1.5f), {}};
        Arena a({{0, 3.0f, 0}, Ahead(3.0f)}, walls, nullptr, {}, {}, {}, soldier);
        if (c.plays >= 0)
        {
            ASSERT_EQ(a.soldier->Plays(c.plays), 2) << c.name;
        }
        // The one ahead listed first: the nearest of two at 3 m; the soldier
        // is not listed, only the sight ray meets it.
        a.List({a.enemies[1], a.enemies[0]});
        a.EnterCombat(a.enemies[1]);
        OBJ_tdst_GameObject* expected[3] = {a.enemies[0], a.enemies[1], a.Soldier()};
        EXPECT_EQ(a.Opponent(), expected[c.opponent]) << c.name;
    }
}

TEST(HeroCombat, WithoutOpponentTheStanceEndsAfterFourSeconds)
{
    Arena a({});
    Kaelor_fnv_StartAttack(a.w->hero, 450);
    a.Frames(2);
    ASSERT_EQ(a.V().Get(mi_BhvSubState), 1106);
    const float start = a.V().Get(mf_StanceTime);
    while (AI_EvalFunc_TIMEGet_C() < start + 3.9f) a.Frames(1);
    EXPECT_EQ(a.TrackKey(2), 0x057ccb4du) << "still fighting";
    a.Frames(12);
    EXPECT_EQ(a.TrackKey(2), 0xbb000013u) << "back to ground movement";
    EXPECT_EQ(a.V().Get(mo_NearEnemy), 0u);
}

TEST(HeroCombat, AnOpponentDestroyedMidFightReadsNullAndTheFightEndsWithoutIt)
{
    Arena a({Ahead(5.0f)});
    // A fighter made at run time, as a spawner makes them: destroying it
    // frees it.
    const MATH_tdst_Vector at = Ahead(2.0f);
    OBJ_tdst_GameObject* spawned = AI_EvalFunc_OBJDuplicate_C(a.enemies[0], &at, a.w->hero);
    ASSERT_NE(spawned, nullptr);
    a.EnterCombat(spawned);
    const bool fighting = a.Opponent() == spawned;
    // The manager still names it after its end: its stale handle.
    AI_EvalFunc_OBJ_Destroy_C(spawned);
    ASSERT_TRUE(fighting);
    a.Frames(1);
    EXPECT_EQ(a.V().Get(mo_NearEnemy), 0u);
    EXPECT_EQ(a.Opponent(), nullptr);
    EXPECT_EQ(a.TrackKey(2), 0x057ccb4du) << "still in the stance";
    const float start = AI_EvalFunc_TIMEGet_C();
    while (AI_EvalFunc_TIMEGet_C() < start + 4.2f) a.Frames(1);
    EXPECT_EQ(a.TrackKey(2), 0xbb000013u) << "back to ground movement";
}

TEST(HeroCombat, WalkingWithTheSwordReadyAndNoOpponentLeavesAtOnce)
{
    Arena a({});
    SightCamera camera;
    a.EnterCombat(nullptr);
    ASSERT_EQ(a.TrackKey(2), 0x057ccb4du);
    a.w->pad.Stick(0, 1);
    a.Frames(3);
    EXPECT_EQ(a.TrackKey(2), 0xbb000013u);
}

TEST(HeroCombat, TheSheatheButtonIsIgnoredWithinHalfASecondOfDrawing)
{
    Arena a({Ahead(3.0f)});
    a.Nearest(a.enemies[0]);
    Kaelor_fnv_StartAttack(a.w->hero, 450);
    a.Frames(12);
    a.Press(1);
    a.Frames(2);
    EXPECT_EQ(a.V().Get(b_SwordDrawn), 1) << "0.2 s after drawing";
    EXPECT_EQ(a.TrackKey(2), 0x057ccb4du);
    a.Frames(30);
    a.Press(1);
    EXPECT_EQ(a.V().Get(b_SwordDrawn), 0);
    EXPECT_EQ(a.TrackKey(2), 0xbb000013u);
    EXPECT_EQ(a.V().Get(mo_NearEnemy), 0u);
}

TEST(HeroCombat, TheGuardIsTakenOnlyWithAnOpponent)
{
    for (const bool opponent : {false, true})
    {
        Arena a({Ahead(3.0f)});
        a.EnterCombat(opponent ? a.enemies[0] : nullptr);
        a.w->pad.Button(5, true);
        a.Frames(2);
        EXPECT_EQ(a.V().Get(mb_Guarding), opponent ? 1 : 0);
        EXPECT_EQ(a.V().Get(mi_BhvSubState), opponent ? 1107 : 1106);
        EXPECT_EQ(a.Action(), opponent ? 451 : 450);
    }
}

// ---------------------------------------------------------------- timed power

TEST(HeroCombat, FullGaugesAndTheTimedPowerButtonInTheGuardStartThePower)
{
    for (const bool full : {true, false})
    {
        const int32_t gauges[4] = {full ? 3 : 2, 3, 6, 6};
        Arena a({Ahead(3.0f)}, {}, gauges);
        Vars v = a.V();
        a.EnterCombat(a.enemies[0]);
        a.w->pad.Button(5, true);
        a.Frames(2);
        ASSERT_EQ(v.Get(mi_BhvSubState), 1107);
        a.Press(4);
        EXPECT_EQ(v.Get(mi_BhvState), full ? 23 : 10);
        EXPECT_EQ(v.Get(mi_BhvSubState), full ? 2301 : 1107);
        EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(a.w->Other(kFightManager)), full ? 1 : 0);
        EXPECT_EQ(v.Get(mi_PowerUnits), full ? 0 : 6);
        if (!full) continue;
        EXPECT_EQ(a.Action(), 526);
        EXPECT_EQ(a.TrackKey(2), 0x33000f7eu);
        EXPECT_EQ(v.Get(mi_PowerStartTime), int32_t(std::nearbyint(AI_EvalFunc_TIMEGet_C())));
    }
}

// ---------------------------------------------------------------- attack choice

TEST(HeroAttackChoice, TheComboRunsThroughItsSixStepsAndWraps)
{
    Arena a({Ahead(2.0f)});
    a.EnterCombat(a.enemies[0]);
    for (int32_t step : {0, 1, 2, 3, 4, 5, 0})
    {
        a.Press(2);
        EXPECT_EQ(a.V().Get(mi_ComboIndex), step);
        EXPECT_EQ(a.Action(), kCombo[step]);
        EXPECT_EQ(a.V().Get(mi_BhvSubState), 1101);
        a.Frames(42);  // past the 0.65 s the attack may not be cancelled
    }
}

TEST(HeroAttackChoice, TheSwordAttackByTheOpponentsStatusAndDistance)
{
    // The opponent a real soldier: standing, frozen by a freezing blow
    // (which it answers to the fight manager's interaction 6), shattering
    // while frozen (status 256) or staggered (status 1).
    using Foe = Arena::Foe;
    struct Case
    {
        const char* name;
        float distance;
        Foe foe;
        int32_t action, combo;  ///< combo: the index after (-2: not checked)
    };
    const Case cases[] = {
        {"far, plain", 4.0f, Foe::Idle, 597, 0},
        {"near, plain", 2.0f, Foe::Idle, kCombo[0], 0},
        {"status 256", 4.0f, Foe::Shattering, 565, -2},
        {"interaction 6 near", 2.0f, Foe::Frozen, 557, -2},
        {"interaction 6 far", 4.0f, Foe::Frozen, 561, -2},
        {"status 1 near", 2.0f, Foe::Staggered, 604, -2},
        {"status 1 far", 4.0f, Foe::Staggered, 547, -2},
    };
    for (const Case& c : cases)
    {
        Arena a({}, {}, nullptr, {}, {}, {}, Arena::OpenSoldier(Ahead(c.distance)));
        a.EnterCombat(a.Soldier());
        a.Put(c.foe);
        a.Press(2);
        EXPECT_EQ(a.Opponent(), a.Soldier()) << c.name;
        EXPECT_EQ(a.Action(), c.action) << c.name;
        if (c.combo != -2)
        {
            EXPECT_EQ(a.V().Get(mi_ComboIndex), c.combo) << c.name;
        }
    }
}

TEST(HeroAttackChoice, ThePowerFinisherByDistance)
{
    // A real soldier in its shatter without a freeze: weak, and lying on
    // the floor it takes the finisher's interaction 4.
    struct Case
    {
        float distance;
        int32_t low, high;  ///< the finisher drawn between these
    };
    for (const Case c : {Case{1.5f, 605, 606}, Case{3.5f, 610, 611}, Case{5.0f, 615, 615}})
    {
        Arena a({}, {}, nullptr, {}, {}, {}, Arena::OpenSoldier(Ahead(c.distance)));
        a.EnterCombat(a.Soldier());
        a.Put(Arena::Foe::Weak);
        a.Press(3);
        EXPECT_GE(a.Action(), c.low) << c.distance;
        EXPECT_LE(a.Action(), c.high) << c.distance;
        EXPECT_EQ(a.V().Get(mi_BhvSubState), 1143);
        EXPECT_EQ(a.TrackKey(2), 0x0a000529u);
        EXPECT_EQ(enemy::soldier::Vars(AI_InstanceOfObject(a.Soldier())).Get(enemy::soldier::i_StateFlags) & 0x40000,
                  0x40000)
            << c.distance << ": the soldier is held for the finisher";
    }
    // No search names an actor beyond 6 m, and the fight drops an opponent
    // there before a press is read: the finisher never meets one.
}

TEST(HeroAttackChoice, TheJumpButtonByTheStick)
{
    {
        Arena a({Ahead(2.0f)});
        a.EnterCombat(a.enemies[0]);
        a.Press(0);
        // The jump in place (sub-state 1113) goes to the air: state 4,
        // sub-state 1042, in action 479.
        EXPECT_EQ(a.V().Get(i_State), 4);
        EXPECT_EQ(a.V().Get(mi_BhvSubState), 1042);
        EXPECT_EQ(a.Action(), 479);
    }
    for (const bool inReach : {true, false})
    {
        Arena a({Ahead(2.0f)});
        SightCamera camera;
        a.EnterCombat(a.enemies[0]);
        if (!inReach) a.Best(nullptr);
        a.w->pad.Stick(0, 1);
        a.Frames(1);
        a.Press(0);
        if (inReach)
        {
            EXPECT_EQ(a.V().Get(mi_BhvState), 16);
            EXPECT_EQ(a.V().Get(mi_BhvSubState), 1601);
            EXPECT_EQ(a.Action(), 484);
            EXPECT_EQ(a.TrackKey(2), 0x33000166u);
        }
        else
        {
            EXPECT_EQ(a.V().Get(mi_BhvSubState), 1131);
            EXPECT_EQ(a.Action(), 460);
        }
    }
}

TEST(HeroAttackChoice, AWallingAttackQuarterOutsideOneToFourStartsNothing)
{
    Arena a({Ahead(2.0f)});
    a.EnterCombat(a.enemies[0]);
    const int32_t before = a.Action();
    for (int32_t quarter : {0, 5, -1}) Kaelor_fnv_StartWallingAttack(a.w->hero, quarter);
    EXPECT_EQ(a.Action(), before);
    EXPECT_EQ(a.V().Get(mi_BhvState), 10);
    Kaelor_fnv_StartWallingAttack(a.w->hero, 4);
    EXPECT_EQ(a.Action(), 487);
    EXPECT_EQ(a.V().Get(mi_BhvState), 16);
}

// ---------------------------------------------------------------- another enemy and the counter

TEST(HeroMultiTarget, TheAttackTowardAnotherEnemyByItsQuarterAndDistance)
{
    // The other enemy a real soldier: standing, shattering while frozen
    // (status 256) or weak and finishable.
    using Foe = Arena::Foe;
    struct Case
    {
        const char* name;
        MATH_tdst_Vector at;
        int32_t button;
        Foe foe;
        int32_t action, attackClass;
    };
    // The stick aims the search at the enemy.
    const Case cases[] = {
        {"3.5 m ahead", Ahead(3.5f), 2, Foe::Idle, 597, 0},
        {"2 m behind", {0, 2.0f, 0}, 2, Foe::Idle, 536, 2},
        {"status 256 ahead", Ahead(3.5f), 2, Foe::Shattering, 565, 0},
        {"power finisher on the negative side", {-1.5f, 0, 0}, 3, Foe::Weak, 609, 1},
    };
    for (const Case& c : cases)
    {
        Arena a({Ahead(5.0f)}, {}, nullptr, {}, {}, {}, Arena::OpenSoldier(c.at));
        SightCamera camera;
        a.EnterCombat(a.enemies[0]);
        a.Best(a.Soldier());
        a.Put(c.foe);
        // The camera looks along -y: the stick's forward is -y, its right -x.
        const float n = std::sqrt(c.at.x * c.at.x + c.at.y * c.at.y);
        a.w->pad.Stick(-c.at.x / n, -c.at.y / n);
        a.Frames(1);
        a.Press(c.button);
        EXPECT_EQ(a.Opponent(), a.Soldier()) << c.name;
        EXPECT_EQ(a.Action(), c.action) << c.name;
        EXPECT_EQ(a.V().Get(mi_AttackClass), c.attackClass) << c.name;
        if (c.action != 609) continue;
        EXPECT_EQ(a.TrackKey(2), 0x0a000529u);
        const MATH_tdst_Vector s = SightOf(a.w->hero);
        EXPECT_NEAR(s.x, 0.0f, 1e-3f) << "d (-1, 0) turned by +pi/2";
        EXPECT_NEAR(s.y, -1.0f, 1e-3f);
    }
}

TEST(HeroMultiTarget, TheSearchLooksAlongTheStickByTheButtonAndTheAttackTurnsByTheQuarter)
{
    // In combat with the enemy 5 m ahead (the hero looks along -y, as the
    // camera), the stick toward a second enemy and a button: the actor
    // manager's search finds it within 60 degrees of the stick, 6 m for the
    // sword and the power and 3 m for the jump, and by the kind it passes (a
    // weak enemy is no sword's or jump's target, but the power's; the second
    // enemy is a real soldier, standing or weak). Not found,
    // the press stays with the current opponent. Found, its quarter gives the
    // class and the attack's turn; the jump's walling attack of that quarter
    // also turns the hero so that its side meets the enemy.
    constexpr float kPi = 3.141593f, kHalf = 1.570796f;
    constexpr Arena::Foe I = Arena::Foe::Idle, W = Arena::Foe::Weak;
    struct Case
    {
        const char* name;
        MATH_tdst_Vector at;
        float stickX, stickY;
        int32_t button;
        Arena::Foe foe;
        bool found;
        int32_t action = 0, attackClass = 0;
        float turn = 0;
        MATH_tdst_Vector facing{0, 0, 0};
    };
    const Case cases[] = {
        {"the sword, to the right", {-2, 0, 0}, 1, 0, 2, I, true, 535, 1, kHalf, {0, -1, 0}},
        {"the power, to the right", {-2, 0, 0}, 1, 0, 3, I, true, 572, 1, kHalf, {0, -1, 0}},
        {"the sword, to the left", {2, 0, 0}, -1, 0, 2, I, true, 534, 2, -kHalf, {0, -1, 0}},
        {"the sword, behind", {0, 2, 0}, 0, -1, 2, I, true, 536, 2, kPi, {0, -1, 0}},
        {"the jump, to the right", {-2, 0, 0}, 1, 0, 0, I, true, 487, 1, kHalf, {0, -1, 0}},
        {"the jump, ahead to the right", {-1, -2, 0}, 0.447214f, 0.894427f, 0, I, true, 484, 0, 0,
         {-0.447214f, -0.894427f, 0}},
        {"the jump, behind to the left", {2, 1, 0}, -0.894427f, -0.447214f, 0, I, true, 486, 2, -kHalf,
         {0.447214f, -0.894427f, 0}},
        {"the sword, the stick 55 degrees off", {-2, 0, 0}, 0.573576f, -0.819152f, 2, I, true, 535, 1, kHalf,
         {0, -1, 0}},
        {"the sword, the stick 65 degrees off", {-2, 0, 0}, 0.422618f, -0.906308f, 2, I, false},
        {"the sword, 4 m to the right", {-4, 0, 0}, 1, 0, 2, I, true, 538, 1, kHalf, {0, -1, 0}},
        {"the jump, 4 m to the right", {-4, 0, 0}, 1, 0, 0, I, false},
        {"the sword, a weak enemy", {-2, 0, 0}, 1, 0, 2, W, false},
        {"the power, a weak enemy to finish, 2 m off", {-2, 0, 0}, 1, 0, 3, W, true, 614, 1, 0, {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arena a({Ahead(5.0f)}, {}, nullptr,
                {{534, 60, kAttackFlags}, {535, 60, kAttackFlags}, {538, 60, kAttackFlags}, {572, 60, kAttackFlags}},
                {}, {}, Arena::OpenSoldier(c.at));
        SightCamera camera;
        a.EnterCombat(a.enemies[0]);
        a.List({a.enemies[0], a.Soldier()});
        a.Put(c.foe);
        a.w->pad.Stick(c.stickX, c.stickY);
        a.Frames(1);
        a.Press(c.button);
        if (!c.found)
        {
            EXPECT_EQ(a.Opponent(), a.enemies[0]) << "the current opponent kept";
            continue;
        }
        Vars v = a.V();
        EXPECT_EQ(a.Opponent(), a.Soldier());
        EXPECT_EQ(a.Action(), c.action);
        EXPECT_EQ(v.Get(mi_AttackClass), c.attackClass);
        if (c.action == 614) continue;
        EXPECT_NEAR(v.Get(mf_AttackTurn), c.turn, 1e-5f);
        EXPECT_EQ(v.Get(mi_BhvSubState), c.button == 0 ? 1601 : 1136);
        const MATH_tdst_Vector s = SightOf(a.w->hero);
        EXPECT_NEAR(s.x, c.facing.x, 1e-3f);
        EXPECT_NEAR(s.y, c.facing.y, 1e-3f);
    }
}

TEST(HeroMultiTarget, TheCurrentOpponentIsNeverChosen)
{
    Arena a({Ahead(3.5f)});
    SightCamera camera;
    a.EnterCombat(a.enemies[0]);
    a.Best(a.enemies[0]);
    a.w->pad.Stick(0, 1);
    a.Frames(1);
    a.Press(2);
    EXPECT_EQ(a.V().Get(mi_BhvSubState), 1101) << "the ordinary combo";
    EXPECT_EQ(a.Action(), 597);
}

TEST(HeroCounter, TheCounterStanceNeedsARecentAttackOrTheGuard)
{
    struct Case
    {
        const char* name;
        MATH_tdst_Vector target;  ///< (0,0,0): no target
        int32_t button, action;
    };
    const Case cases[] = {{"no target, sword", {0, 0, 0}, 2, 580},
                          {"no target, power", {0, 0, 0}, 3, 582},
                          {"target behind, sword", {0, 3.0f, 0}, 2, 581},
                          {"target behind, power", {0, 3.0f, 0}, 3, 583},
                          {"target ahead", {1.0f, -3.0f, 0}, 2, 580}};
    for (const Case& c : cases)
    {
        Arena a({Ahead(2.0f), c.target});
        SightCamera camera;
        a.EnterCombat(a.enemies[0]);
        const bool target = c.target.y != 0.0f;
        if (target) a.Best(a.enemies[1]);
        a.w->pad.Button(5, true);
        a.Frames(2);
        ASSERT_EQ(a.V().Get(mi_BhvSubState), 1107) << c.name;
        // The stick aims the search behind (the camera looks along -y).
        if (c.target.y > 0.0f) a.w->pad.Stick(0, -1);
        a.Press(c.button);
        EXPECT_EQ(a.Action(), c.action) << c.name;
        EXPECT_EQ(a.V().Get(mi_BhvSubState), 1124) << c.name;
        EXPECT_EQ(a.Opponent(), target ? a.enemies[1] : a.enemies[0]) << c.name;
    }
    // Outside the guard, more than 0.2 s after the last attack: nothing.
    Arena a({Ahead(2.0f)});
    a.EnterCombat(a.enemies[0]);
    a.Press(2);
    ASSERT_EQ(a.V().Get(mi_BhvSubState), 1101);
    a.Frames(42);
    a.w->pad.Button(5, true);
    a.w->pad.Button(2, true);
    a.Frames(1);
    EXPECT_NE(a.V().Get(mi_BhvSubState), 1124);
}

TEST(HeroCounter, ASoldierFacingTheCounterStanceWaitsWhenItNeedsNoGuard)
{
    // A real soldier away from the fight, its target the hero.
    Arena a({Ahead(2.0f)}, {}, nullptr, {}, {}, {}, Arena::RealSoldier{{5.0f, 0, 0}, {}});
    SightCamera camera;
    OBJ_tdst_GameObject* s = a.Soldier();
    OBJ_tdst_GameObject* fm = a.w->Other(kFightManager);
    a.EnterCombat(a.enemies[0]);
    int32_t listed = 0;
    Fight_Manager_fnb_AddActor(fm, &listed, 2, a.w->hero);
    MatrixLayout(fm, a.w->hero, s, 63);
    VeshMan_fnv_SetTarget(s, a.w->hero);
    Fight_Manager_fnv_DeclareReady(fm, s, a.w->hero);
    enemy::soldier::Vars sv(AI_InstanceOfObject(s));
    int32_t idle = -1;
    VeshMan_fni_GetRegisteredAction(s, &idle, 0);
    // Out of the stance, the hero's status 0 is not the stance's.
    int32_t best = -2;
    VeshMan_fni_GetBestAction(s, &best);
    ASSERT_EQ(sv.Get(enemy::soldier::i_TargetAttackStatus), 0);
    // The guard held and the sword pressed: the counter stance, status 190.
    a.w->pad.Button(5, true);
    a.Frames(2);
    a.Press(2);
    ASSERT_EQ(a.V().Get(mi_BhvSubState), 1124);
    EXPECT_EQ(Fight_Manager_fni_GetActorAttackStatus(fm, a.w->hero), 190);
    CRT_srand(3);
    for (int i = 0; i < 20; ++i)
    {
        best = -2;
        VeshMan_fni_GetBestAction(s, &best);
        EXPECT_EQ(best, idle);
        EXPECT_EQ(sv.Get(enemy::soldier::i_CombatMode), 210);
        EXPECT_EQ(sv.Get(enemy::soldier::i_TargetAttackStatus), 190);
    }
}

// ---------------------------------------------------------------- weapon strikes

/// The hero in combat before a wall, its foe aside (out of the wall's way:
/// a foe behind it would be out of sight) within 4 m or beyond, the blade
/// held level at chest height pointing at the wall, its hit zone on.
struct SwordAtAWall : Arena
{
    explicit SwordAtAWall(bool opponentNear)
        : Arena({{opponentNear ? 3.0f : 5.0f, 0, 0}}, {{{0, -0.8f, 0}, {-3, -0.1f, 0, 3, 0.1f, 3}}})
    {
        EnterCombat(enemies[0]);
        OBJ_tdst_GameObject* sword = V().Object(mao_WeaponObjects[0]);
        EXPECT_NE(sword, nullptr);
        if (!sword) return;
        const MATH_tdst_Vector at{0, -0.2f, 1.0f}, sight{0, 0, 1}, up{0, -1, 0};
        AI_EvalFunc_OBJSetPos_C(sword, &at);
        AI_EvalFunc_OBJSetSightUp_C(sword, &sight, &up);
        Kaelor_fn_SetWeaponActivation(w->hero, 0, 1);
    }
};

TEST(HeroStrikes, ASwordSwungIntoAWallReboundsUnlessAnOpponentIsNear)
{
    for (const bool opponentNear : {false, true})
    {
        SwordAtAWall a(opponentNear);
        ASSERT_FALSE(testing::Test::HasFailure());
        Kaelor_fnv_ProcessWeaponStrikes(a.w->hero);
        Vars v = a.V();
        if (opponentNear)
        {
            EXPECT_EQ(v.Get(mab_WeaponActive[0]), 1) << "no rebound ray with a foe within 4 m";
            continue;
        }
        EXPECT_EQ(v.Get(mab_WeaponActive[0]), 0) << "the slot's hit zone goes off";
        EXPECT_EQ(a.Action(), v.Get(mai_ActionSetA[0]));
        EXPECT_EQ(v.Get(mi_BhvSubState), 1139);
        EXPECT_EQ(v.Get(mi_HitCount), 0);
    }
}

/// The fight's sounds played by the game's sound on a loopback output.
class HeroFightSounds : public herotest::ToneRoad
{
};

TEST_F(HeroFightSounds, ASwordReboundingOffAWallPlaysItsSoundUnlessAnOpponentIsNear)
{
    StartTones({0xf006007fu});
    for (const bool opponentNear : {false, true})
    {
        SwordAtAWall a(opponentNear);
        ASSERT_FALSE(testing::Test::HasFailure());
        const herotest::Started started;
        Kaelor_fnv_ProcessWeaponStrikes(a.w->hero);
        EXPECT_EQ(started.Count(), opponentNear ? 0u : 1u) << opponentNear;
    }
}

TEST(HeroStrikes, ASwordHeldUprightOverTheFloorDoesNotRebound)
{
    Arena a({Ahead(5.0f)});
    a.EnterCombat(a.enemies[0]);
    OBJ_tdst_GameObject* sword = a.V().Object(mao_WeaponObjects[0]);
    ASSERT_NE(sword, nullptr);
    const MATH_tdst_Vector at{0, 0, 0.3f}, sight{0, -1, 0}, up{0, 0, 1};
    AI_EvalFunc_OBJSetPos_C(sword, &at);
    AI_EvalFunc_OBJSetSightUp_C(sword, &sight, &up);
    Kaelor_fn_SetWeaponActivation(a.w->hero, 0, 1);
    Kaelor_fnv_ProcessWeaponStrikes(a.w->hero);
    EXPECT_EQ(a.V().Get(mab_WeaponActive[0]), 1) << "a floor hit at the hero's height is no wall";
    EXPECT_NE(a.V().Get(mi_BhvSubState), 1139);
}
}  // namespace
