// The villain's fighting copies: their start and registrations, their
// message track, their fight loop next to a standing hero, their hurt
// procedure and their answers to the hero's special moves.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BossScene.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/encounters/managers/FightManagerProcs.h"

namespace bosscopy_test
{
using namespace enemy::bosscopy;
using bosstest::Hurt;
using bosstest::Scene;
using bosstest::V;

// Keys of the functions the start test expects in tracks 0, 1 and 2 of a copy, in this order; they
// are compared with the ul_Key of whatever the track holds.
constexpr uint32_t kPerception = 0x7000048au, kMessages = 0x70000457u, kDispatcher = 0x7000046eu;

// A null function gives 0, so an empty track shows up as a plain mismatch with the expected key
// instead of a crash.
uint32_t KeyOf(AI_tdst_Function* f)
{
    return f ? f->ul_Key : 0u;
}

TEST(BossCopyStart, RegistersWithTheManagersAndFightsFromItsInitialisation)
{
    // Both passes must give the same life, tracks, target and fighter count: a copy starts and
    // registers as a fighter whether or not a combat manager exists.
    for (bool manager : {false, true})
    {
        Scene s({{0, 6, 0}, {2, 6, 0}}, manager);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(s.C(i).Get(i_Life), 40) << "the content's starting life";
            EXPECT_EQ(KeyOf(Scene::Track(s.Copy(i), 0)), kPerception);
            EXPECT_EQ(KeyOf(Scene::Track(s.Copy(i), 1)), kMessages);
            EXPECT_EQ(KeyOf(Scene::Track(s.Copy(i), 2)), kDispatcher);
            EXPECT_EQ(Scene::Track(s.Copy(i), 4), nullptr) << "the initialisation empties its slot";
            EXPECT_EQ(s.C(i).Object(o_Target), s.w.world.hero);
        }
        const std::vector<OBJ_tdst_GameObject*> listed = s.w.Listed(1);
        EXPECT_EQ(listed.size(), 2u);
        EXPECT_EQ(Fight_Manager_fni_GetFighterCount(s.w.fightManager), 2) << "each copy counts as a fighter";
        // The drone list belongs to the combat manager, so the pass without one ends here.
        if (!manager) continue;
        EXPECT_EQ(s.M().Get(manager::i_DroneCount), 2);
        // The list stores references as numbers, which have to be turned back into objects before
        // comparing; the index follows the order in which the copies registered.
        EXPECT_EQ(AI2C_RefToObject(s.M().Get(manager::ao_Drones, 0)), s.Copy(0));
        EXPECT_EQ(AI2C_RefToObject(s.M().Get(manager::ao_Drones, 1)), s.Copy(1));
    }
}

TEST(BossCopyMessages, OnlyTheGoMessageOfTheManagerActsAndEventsAreNeverStored)
{
    Scene s({{0, 2.5f, 0}}, true);
    // Any of the three behaviours will do, but the one reached is kept: the check after message
    // 123 compares against it to show that the message changed nothing.
    const int32_t waiting = s.RunUntil(0, {11, 12, 16});
    ASSERT_TRUE(waiting == 11 || waiting == 12 || waiting == 16) << waiting;
    // Another message of the manager is kept and dropped by the handler.
    s.Send(0, s.Manager(), 123, 500000);
    s.w.Frame();
    // The message is still in its variable while the incoming flag is already down, which tells a
    // message that was stored and then dropped from one that never arrived.
    EXPECT_EQ(s.C().Message(m_ManagerMessage)->l_Id, 123);
    EXPECT_EQ(s.C().Get(b_ManagerMessageIn), 0);
    EXPECT_EQ(s.C().Get(i_Behavior), waiting);
    // The go message: within reach of the hero, the attack.
    s.Send(0, s.Manager(), 500000, 500000);
    s.w.Frame();
    EXPECT_EQ(s.C().Get(i_Behavior), 1);
    // An event the copy sends itself is handled at once, never stored.
    for (int32_t event : {213, 214})
    {
        // The order matters: 213 raises the weapon flag first, so the 0 read after 214 proves that
        // 214 cleared it.
        s.Send(0, s.Copy(), 2, event);
        s.w.Frame();
        EXPECT_EQ(s.C().Get(b_WeaponActive), event == 213 ? 1 : 0);
        EXPECT_NE(s.C().Message(m_SelfMessage)->l_Id, 2);
    }
}

TEST(BossCopyMessages, WithoutAManagerEveryOwnMessageIsStored)
{
    Scene s({{0, 6, 0}});
    s.w.Frame();
    s.Send(0, s.Copy(), 10008, 100001);
    s.w.Frame();
    EXPECT_EQ(s.C().Message(m_SelfMessage)->l_Id, 10008);
    // The sender is kept along with the id, as a reference that has to be converted back to an
    // object.
    EXPECT_EQ(AI2C_RefToObject(s.C().Message(m_SelfMessage)->ul_Sender), s.Copy());
}

TEST(BossCopyFight, NextToAStandingHeroItApproachesAttacksThenHoldsAndMovesAway)
{
    Scene s({{0, 2.5f, 0}});
    std::vector<int32_t> seen;
    // Starting values outside the expected results: if the attack never reaches step 4, the checks
    // after the loop fail.
    int32_t attack = 0, attackStatus = -1;
    for (int f = 0; f < 600 && seen.size() < 4; ++f)
    {
        // Read before the frame runs, so the starting behaviour 0 is the first entry; a behaviour
        // is added only when it differs from the last one, however many frames it lasts.
        const int32_t b = s.C().Get(i_Behavior);
        if (seen.empty() || seen.back() != b) seen.push_back(b);
        // Sampled again on each frame of the attack from step 4 on, so the values left are the
        // last ones seen before the behaviour changed.
        if (b == 1 && s.C().Get(i_Step) >= 4)
        {
            attack = s.C().Get(i_Attack);
            attackStatus = s.C().Get(i_Status);
        }
        s.w.Frame();
    }
    const std::vector<int32_t> expected{0, 13, 1, 16};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(attackStatus, 16);
    EXPECT_GE(attack, 21);
    EXPECT_LE(attack, 25);
    // The hero stands still: holding the distance gives way to the reposition,
    // whose wait runs out in at most 2 s (the time-out posts the go message).
    EXPECT_EQ(s.RunUntil(0, {12}), 12);
    // A result of 12 would mean that the copy was still in the reposition after 200 frames.
    EXPECT_NE(s.RunUntil(0, {1, 11, 13}, 200), 12);
}

// Calls the hurt procedure directly, so its answer and the behaviour it picks can be read without
// running a frame. The result starts at -1, which no test expects, so a procedure that writes
// nothing is noticed.
int32_t Take(Scene& s, const AI_tdst_Message& m)
{
    int32_t result = -1;
    Morcad_Boss_fni_ProcessHurtMessage(s.Copy(), &result, &m);
    return result;
}

TEST(BossCopyHurt, HitsLowerTheLifeALethalOneHoldsItAtOneAndTheNextKills)
{
    Scene s({{0, 6, 0}}, false, {}, {}, {}, [](enemytest::EnemyWorld& w) { objectstest::AddManagers(w.world); });
    s.w.Frame();
    OBJ_tdst_GameObject* hero = s.w.world.hero;
    EXPECT_EQ(Take(s, Hurt(hero, 4, 30.6f)), 1);
    // 40 - 30.6 leaves 9.4, and the life, a whole number, holds 9. The next hit of exactly 9.0
    // therefore meets the lethal limit.
    EXPECT_EQ(s.C().Get(i_Life), 9);
    EXPECT_EQ(s.C().Get(i_Behavior), 9);
    EXPECT_EQ(s.C().Get(b_HoldDecision), 1);
    s.w.Frame();
    EXPECT_EQ(s.C().Get(b_HoldDecision), 0) << "cleared by the perception";
    EXPECT_EQ(Take(s, Hurt(hero, 4, 9.0f)), 1) << "a hit equal to the life is lethal";
    // The lethal hit does not take the life to 0: it stays at 1 and behaviour 10 starts, so only a
    // further hit brings behaviour 7.
    EXPECT_EQ(s.C().Get(i_Life), 1);
    EXPECT_EQ(s.C().Get(i_Behavior), 10);
    // The hit sets the behaviour at once, but the status is checked only after a frame has run
    // that behaviour.
    s.w.Frame();
    EXPECT_EQ(s.C().Get(i_Status), 1);
    EXPECT_EQ(Take(s, Hurt(hero, 4, 5.0f)), 1);
    EXPECT_EQ(s.C().Get(i_Behavior), 7);
    EXPECT_FLOAT_EQ(objectstest::VcrOf(s.w.world).Get(encounters::vcr::mf_AvailableTime), 2.0f)
        << "no suspended fight: a rewind window";
    s.w.Frame();
    EXPECT_EQ(s.C().Get(i_Status), 64);
    EXPECT_EQ(Take(s, Hurt(hero, 4, 10.0f)), 0) << "a dying copy refuses";
    // Life stays at 1 even after the killing hit, so it cannot tell a dying copy from a living
    // one; the behaviour and the status do.
    EXPECT_EQ(s.C().Get(i_Life), 1);
}

TEST(BossCopyHurt, OtherKindsAreGuardedAndAnAnsweredHitWhileAttackingIsStruckBack)
{
    Scene s({{0, 6, 0}});
    s.w.Frame();
    OBJ_tdst_GameObject* hero = s.w.world.hero;
    EXPECT_EQ(Take(s, Hurt(hero, 2, 30.0f)), 2);
    EXPECT_EQ(s.C().Get(i_Behavior), 6);
    s.w.Frame();
    // The next two hits are about a copy that is attacking, so the test stops here if the guard
    // has not led to that status.
    ASSERT_EQ(s.C().Get(i_Status), 512);
    // The same hit as the one after it except for the 64, which alone turns the answer from 2
    // (guarded) into 4.
    EXPECT_EQ(Take(s, Hurt(hero, 4, 30.0f, 64)), 4);
    EXPECT_EQ(s.C().Get(b_ReactPending), 0);
    EXPECT_EQ(Take(s, Hurt(hero, 4, 30.0f)), 2) << "attacking, no deferral: guarded";
    // Three hits of strength 30 have been taken by now, and none of them cost any life.
    EXPECT_EQ(s.C().Get(i_Life), 40);
    EXPECT_EQ(AI_EvalFunc_MSGFind_C(s.Copy(), 10005, 100005) >= 0, true) << "the guard message to itself";
}

TEST(BossCopyHurt, TheReactionFollowsTheAttackersSide)
{
    // The copy turned towards the hero (sight -y); an attacker (a kit actor)
    // placed at the offset from it, level with it (the copy, on no floor,
    // sinks).
    struct Case
    {
        V offset;
        int32_t direction, pose;
    };
    // The first three rows share one place, about 9.5 degrees off the sight (0.5 aside, 3 ahead),
    // so only the attack's direction separates poses 42, 41 and 39. At the sides and behind, the
    // pose follows the place.
    const Case cases[] = {
        {{0.5f, -3, 0}, 1, 42}, {{0.5f, -3, 0}, 2, 41}, {{0.5f, -3, 0}, 0, 39},  // in front, by the attack's direction
        {{2, 0, 0}, 0, 41},                                                     // a quarter turn one way
        {{-2, 0, 0}, 0, 42},                                                    // and the other
        {{0, 2, 0}, 1, 40},                                                     // behind
        {{2, 2, 0}, 1, 40},                                                     // behind at 135 degrees
    };
    Scene s({{0, 6, 0}}, false, {}, {{20, 0, 0}});
    // Gives the copy time to turn to the hero; the offsets are in world axes and mean front, side
    // and behind only while its sight is -y.
    for (int f = 0; f < 30; ++f) s.w.Frame();
    ASSERT_NEAR(s.C().Get(v_Sight).y, -1.0f, 1e-3f) << "the copy faces the hero";
    OBJ_tdst_GameObject* attacker = s.w.actors.at(0);
    for (const Case& c : cases)
    {
        const V at = s.C().Get(v_Pos);
        const V p{at.x + c.offset.x, at.y + c.offset.y, at.z};
        AI_EvalFunc_OBJSetPos_C(attacker, &p);
        // Each hit costs 1, so the seven cases leave 33 of 40 and none is lethal. No frame runs
        // between them, so the copy does not turn towards the attacker.
        EXPECT_EQ(Take(s, Hurt(attacker, 4, 1.0f, 0, c.direction)), 1);
        EXPECT_EQ(s.C().Get(i_PoseAction), c.pose) << c.offset.x << "," << c.offset.y << " " << c.direction;
    }
}

TEST(BossCopyInteractions, TheHerosSpecialMovesSetTheEngagement)
{
    struct Case
    {
        int32_t id, result, engagement, reactPending;
    };
    // A result of 0 does not mean that nothing happened: 6 is ignored silently, 5 is reported as
    // unsupported, and 7 still sets engagement 4 and a pending reaction.
    const Case cases[] = {{1, 1, 5, 0}, {2, 1, 2, 0}, {9, 1, 3, 0}, {6, 0, 0, 0}, {5, 0, 0, 0}, {7, 0, 4, 1}};
    Scene s({{0, 6, 0}});
    for (const Case& c : cases)
    {
        // Without this frame, case 6 would still read the 3 left by case 9.
        s.w.Frame();  // the perception puts the engagement back to none
        // A new capture for each case, so the count covers this call alone.
        enemytest::LogCapture log;
        int32_t result = -1;
        Morcad_Boss_fni_Action_ActionInterraction(s.Copy(), &result, c.id);
        EXPECT_EQ(result, c.result) << c.id;
        EXPECT_EQ(s.C().Get(i_Engagement), c.engagement) << c.id;
        EXPECT_EQ(s.C().Get(b_ReactPending), c.reactPending) << c.id;
        if (c.id == 7) { EXPECT_EQ(s.C().Get(b_CanDecide), 0); }
        EXPECT_EQ(log.Count("Morcad_Boss : library_External_Call : fni_Action_ActionInterraction(...) : "
                            "Unsupported interraction type"),
                  c.id == 5 ? 1u : 0u)
            << c.id;
    }
}
}  // namespace bosscopy_test
