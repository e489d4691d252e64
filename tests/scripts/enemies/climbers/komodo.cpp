// The climbing creature on kit lines: taking its line at the spawn, the
// reach of a komodo without a network, hurts and the fall, the ground and
// the jump back, the combat status and interactions the fight manager
// reads through its dispatch, its swipes' hurt word and the attack zone
// their animation opens, the climb's arrival, the jump along a network, its
// collision while the hero hangs on a pole, and bad content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <iterator>

#include "KomodoScene.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/HeroPole.h"

namespace komodo_test
{
/// A line away from the hero (who stands at the origin): nothing of his
/// draws the komodo there.
constexpr float kFar = -3.0f;

int32_t Status(KomodoScene& s)
{
    int32_t out = -1;
    Fight_Manager_fni_GetActorCombatStatus(s.w.fightManager, &out, s.K());
    return out;
}

int32_t Interact(KomodoScene& s, int32_t type)
{
    int32_t out = -1;
    Fight_Manager_fni_DispatchActionInteraction(s.w.fightManager, &out, s.w.world.hero, s.K(), type);
    return out;
}

bool FightListed(KomodoScene& s)
{
    const encounters::fight::Vars f = s.w.Fight();
    for (int32_t i = 0; i < int32_t(encounters::fight::ao_Attackers.count); ++i)
        if (f.Get(encounters::fight::ao_Attackers, i) == AI_ObjectToValue(s.K())) return true;
    return false;
}

bool ActorListed(KomodoScene& s)
{
    const auto listed = s.w.Listed(1);
    return std::find(listed.begin(), listed.end(), s.K()) != listed.end();
}

TEST(KomodoLine, TheSpawnTakesTheColumnOrLadderAtItsNode)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        V third;
        float margin;
        int32_t onLadder, idle, variant, climb, turn, hurt;
        V at;  ///< where it clings
    };
    const Case cases[] = {
        {"column", 32, {1, 0, 0}, 3.0f, 0, 0, 1, 2, 4, 8, {kFar, 0, 5}},
        {"ladder", 16, {-1, 0, 0}, 4.0f, 1, 15, 16, 17, 18, 21, {kFar + 0.55f, 0, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KomodoScene s({{kFar, -2, 12, c.flags, c.third}}, 5);
        s.AddKomodo({kFar + 0.2f, 0.1f, 5});
        s.Load();
        s.Spawn(0, s.Node(0));
        s.w.Frame();
        const kv::Vars v = s.Kv();
        EXPECT_EQ(s.Slot2(), kIdleKey);
        EXPECT_EQ(v.Get(kv::i_State), kv::kSpawned);
        EXPECT_EQ(v.Object(kv::o_Node), s.Node(0));
        EXPECT_EQ(v.Object(kv::o_Spawner), s.Spawner());
        EXPECT_FLOAT_EQ(v.Get(kv::f_Bottom), -2 + c.margin);
        EXPECT_FLOAT_EQ(v.Get(kv::f_Top), 12 - c.margin);
        EXPECT_EQ(v.Get(kv::b_OnLadder), c.onLadder);
        EXPECT_EQ(v.Get(kv::i_IdleAction), c.idle);
        EXPECT_EQ(v.Get(kv::i_IdleVariantAction), c.variant);
        EXPECT_EQ(v.Get(kv::i_ClimbAction), c.climb);
        EXPECT_EQ(v.Get(kv::i_TurnAction), c.turn);
        EXPECT_EQ(v.Get(kv::i_HurtAction), c.hurt);
        EXPECT_EQ(s.Action(), c.idle);
        const V p = PosOf(s.K());
        EXPECT_NEAR(p.x, c.at.x, 1e-3f);
        EXPECT_NEAR(p.y, c.at.y, 1e-3f);
        EXPECT_NEAR(p.z, c.at.z, 1e-3f);
    }
}

TEST(KomodoReach, WithoutANetworkItChasesOnlyNearItsNodeAndWithinItsHeights)
{
    // The hero stands at the origin: his height + 1 is 1. A column's
    // bottom is its line's + 3, its top the line's - 3.
    struct Case
    {
        const char* name;
        float x, bottom, top, nodeZ;
        bool chases;
    };
    const Case cases[] = {
        {"beside him", 0.8f, -2, 12, 3, true},
        {"beyond 1.0 horizontally", 1.2f, -2, 12, 3, false},
        {"bottom - 4 just below", 0.8f, 1.75f, 12, 6, true},
        {"bottom - 4 above", 0.8f, 2.25f, 12, 6, false},
        {"top + 4 just above", 0.8f, -12, 0.25f, -5, true},
        {"top + 4 below", 0.8f, -12, -0.25f, -5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KomodoScene s({{c.x, c.bottom, c.top}}, c.nodeZ);
        s.AddKomodo({c.x, 0, c.nodeZ});
        s.Load();
        ASSERT_NEAR(PosOf(s.w.world.hero).z, 0.0f, 1e-3f);
        s.Spawn(0, s.Node(0));
        s.w.Run(0.5f);
        const uint32_t track = s.Slot2();
        EXPECT_EQ(track == kChaseKey || track == kAttackKey, c.chases) << std::hex << track;
        EXPECT_EQ(s.Kv().Object(kv::o_Node), s.Node(0));
    }
}

TEST(KomodoHurt, EveryHurtShortOfDeathRestartsTheHurtActionAndTheLastKnocksItOff)
{
    KomodoScene s({{kFar, -2, 12}}, 5);
    s.AddKomodo({kFar, 0, 5});
    s.Load();
    s.Spawn(0, s.Node(0));
    s.w.Frame();
    float lastFrame = 0;
    for (int hurt = 1; hurt <= 2; ++hurt)
    {
        SCOPED_TRACE(hurt);
        s.Hurt(0, 10);
        s.w.Frame();
        s.w.Frame();
        EXPECT_EQ(s.Action(), 8);
        if (hurt > 1) { EXPECT_LT(AI_EvalFunc_ANIGetFrame_C(s.K(), 0), lastFrame); }
        s.w.Run(8 * herotest::kFrame);
        lastFrame = AI_EvalFunc_ANIGetFrame_C(s.K(), 0);
        EXPECT_GT(lastFrame, 4.0f);
        EXPECT_FLOAT_EQ(s.Kv().Get(kv::f_Life), 30.0f - 10.0f * float(hurt));
        EXPECT_EQ(Fight_Manager_fni_GetActorLife(s.w.fightManager, s.K()), 30 - 10 * hurt);
        EXPECT_EQ(s.Slot2(), kIdleKey);
    }
    const V before = PosOf(s.K());
    s.Hurt(0, 10);
    s.w.Frame();
    s.w.Frame();
    const kv::Vars v = s.Kv();
    EXPECT_EQ(v.Get(kv::i_State), kv::kFalling);
    EXPECT_EQ(s.Slot2(), kFallKey);
    s.w.Run(0.2f);
    EXPECT_LT(PosOf(s.K()).z, before.z - 0.1f);  // it falls
    EXPECT_NEAR(v.Get(kv::v_LinePosition).z, before.z, 0.05f);
    EXPECT_EQ(v.Get(kv::i_ClimbSign), 1);
}

/// A komodo knocked off its column (at 3 on a line from -2 to 12) and
/// lying on the floor.
void KnockDown(KomodoScene& s)
{
    s.Hurt(0, 40);
    ASSERT_TRUE(s.RunUntil([&] { return s.Kv().Get(kv::i_State) == kv::kOnGround; }, 2.0f));
}

TEST(KomodoGround, InteractionFourKeepsItDownUntilFiveThenItJumpsBackWithFullLife)
{
    KomodoScene s({{kFar, -2, 12}}, 3);
    s.AddKomodo({kFar, 0, 3});
    s.Load();
    s.Spawn(0, s.Node(0));
    s.w.Frame();
    const V line = PosOf(s.K());
    KnockDown(s);
    EXPECT_EQ(s.Action(), 32);
    EXPECT_TRUE(ActorListed(s));
    EXPECT_TRUE(FightListed(s));
    EXPECT_NEAR(PosOf(s.K()).z, 0.0f, 0.1f);
    EXPECT_EQ(Interact(s, 4), 1);
    s.w.Run(6.0f);
    EXPECT_EQ(s.Kv().Get(kv::i_State), kv::kOnGround);
    EXPECT_EQ(s.Action(), 32);
    EXPECT_EQ(Interact(s, 5), 1);
    ASSERT_TRUE(s.RunUntil([&] { return s.Action() == 33; }, 0.2f));
    ASSERT_TRUE(s.RunUntil([&] { return s.Kv().Get(kv::i_State) == kv::kSpawned; }, 2.0f));
    s.w.Run(0.25f);  // and stays there
    const kv::Vars v = s.Kv();
    EXPECT_FLOAT_EQ(v.Get(kv::f_Life), 30.0f);
    EXPECT_EQ(s.Slot2(), kIdleKey);
    const V p = PosOf(s.K());
    EXPECT_NEAR(p.x, line.x, 1e-3f);
    EXPECT_NEAR(p.z, line.z, 1e-3f);
    EXPECT_FALSE(ActorListed(s));
    EXPECT_FALSE(FightListed(s));
}

TEST(KomodoGround, WithoutTheInteractionItJumpsBackAfterFiveSeconds)
{
    KomodoScene s({{kFar, -2, 12}}, 3);
    s.AddKomodo({kFar, 0, 3});
    s.Load();
    s.Spawn(0, s.Node(0));
    s.w.Frame();
    KnockDown(s);
    s.w.Run(4.8f);
    EXPECT_EQ(s.Action(), 32);
    ASSERT_TRUE(s.RunUntil([&] { return s.Action() == 33; }, 0.5f));
}

TEST(KomodoGround, LandingWithTheFightManagersListFullIsReportedAndItStaysDown)
{
    KomodoScene s({{kFar, -2, 12}}, 3);
    s.AddKomodo({kFar, 0, 3});
    // Other attackers have registered with the fight manager, one in every entry.
    for (int32_t i = 0; i < encounters::fight::kAttackers; ++i) s.w.AddActor({4, 4.0f + float(i), 0});
    enemytest::LogCapture log;
    s.Load();
    for (int32_t i = 0; i < encounters::fight::kAttackers; ++i)
    {
        int32_t added = 0;
        Fight_Manager_fnb_AddActor(s.w.fightManager, &added, 1, s.w.actors.at(size_t(i)));
        ASSERT_EQ(added, 1) << i;
    }
    s.Spawn(0, s.Node(0));
    s.w.Frame();
    KnockDown(s);
    EXPECT_EQ(log.Count("the fight manager took no attacker (its list is full)"), 1u);
    EXPECT_FALSE(FightListed(s));
    EXPECT_TRUE(ActorListed(s));
    EXPECT_EQ(s.Action(), 32);
}

TEST(KomodoServices, TheInteractionsItTakes)
{
    KomodoScene s({{kFar, -2, 12}}, 3);
    s.AddKomodo({kFar, 0, 3});
    s.Load();
    enemytest::LogCapture log;
    const int32_t taken[] = {0, 0, 0, 1, 1, 1, 1, 0, 0, 0};
    for (int32_t type = 1; type <= 9; ++type) EXPECT_EQ(Interact(s, type), taken[type]) << type;
    EXPECT_EQ(log.Count("Interaction not supported (type 9)"), 1u);
    EXPECT_EQ(log.Count("Interaction not supported"), 1u);
}

TEST(KomodoServices, TheCombatStatusFollowsItsStateThroughItsLife)
{
    // Each stage is reached from the one before by the komodo's own
    // messages and tracks; the fight manager reads the status through its
    // dispatch.
    KomodoScene s({{kFar, -2, 12}}, 3);
    s.AddKomodo({kFar, 0, 3});
    s.Load();
    struct Stage
    {
        const char* name;
        std::function<void()> reach;
        int32_t state, status;
    };
    const Stage stages[] = {
        {"on its line", [&] { s.Spawn(0, s.Node(0)); s.w.Frame(); }, kv::kSpawned, 0},
        {"on the ground", [&] { KnockDown(s); }, kv::kOnGround, 2},
        {"jumping back",
         [&] { ASSERT_TRUE(s.RunUntil([&] { return AI_EvalFunc_ANIGetFrame_C(s.K(), 0) > 12.0f && s.Action() == 33; }, 6.0f)); s.w.Frame(); },
         kv::kOnGround, 128},
        {"back on its line", [&] { ASSERT_TRUE(s.RunUntil([&] { return s.Slot2() == kIdleKey; }, 2.0f)); },
         kv::kSpawned, 0},
        {"down again", [&] { KnockDown(s); }, kv::kOnGround, 2},
        // What kills a komodo on the ground lies outside its model: the
        // test writes that flag as the killer would.
        {"dying",
         [&] {
             kv::Vars v = s.Kv();
             v.Set(kv::i_Flags, v.Get(kv::i_Flags) | kv::kKilledOnGround);
             s.w.Frame();
             s.w.Frame();
         },
         kv::kDying, 4},
        {"dead", [&] { ASSERT_TRUE(s.RunUntil([&] { return s.Slot2() == kRemovalKey; }, 2.0f)); }, kv::kDead, 64},
    };
    for (const Stage& st : stages)
    {
        SCOPED_TRACE(st.name);
        st.reach();
        EXPECT_EQ(s.Kv().Get(kv::i_State), st.state);
        EXPECT_EQ(Status(s), st.status);
    }
    // The spawner is told of the death; the body goes 16 s later.
    int notices = 0;
    while (AI_EvalFunc_MSGCount_C(s.Spawner()) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(s.Spawner());
        if (m->l_Id == 2 && m->l_Int1 == 525 && m->ul_Sender == AI_ObjectToValue(s.K())) ++notices;
    }
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(ActorListed(s));
    s.w.Run(15.5f);
    EXPECT_FALSE(AI_EvalFunc_OBJIsDestroyed_C(s.K()));
    s.w.Run(1.0f);
    EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(s.K()));
}
}  // namespace komodo_test

namespace komodo_test
{
TEST(KomodoAttack, ItsSwipesHurtWithTheWordOfItsClimbingDirection)
{
    // The hero's chest is at 1; a komodo below it climbs up toward him, one
    // above climbs down.
    struct Case
    {
        const char* name;
        float z;
        int32_t sign, word;
    };
    const Case cases[] = {
        {"below him, climbing up", 0.3f, 1, 0x4014},
        {"above him, climbing down", 2.2f, -1, 0x3014},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KomodoScene s({{0.8f, -2, 12}}, c.z);
        s.AddKomodo({0.8f, 0, c.z});
        s.w.actorZoneTag = 1;  // a target of its swipes
        // The attack zone's middle is 1 above the komodo (the kit's turns
        // leave its body upright).
        const float zoneZ = c.z + 1.0f;
        const size_t target = s.w.AddActor({0.8f, 0.8f, zoneZ - 1.0f});
        s.Load();
        s.Spawn(0, s.Node(0));
        ASSERT_TRUE(s.RunUntil([&] { return s.Slot2() == kAttackKey && s.Action() == 5; }, 1.0f));
        EXPECT_EQ(s.Kv().Get(kv::i_ClimbSign), c.sign);
        // The swipe's animation opens the attack zone a few frames in and
        // closes it before its end; the swipe hurts once while it is open.
        EXPECT_FALSE(s.AttackZoneOn());
        ASSERT_TRUE(s.RunUntil([&] { return s.AttackZoneOn(); }, kSwipeOpens * herotest::kFrame + 0.05f));
        EXPECT_EQ(s.Action(), 5);
        ASSERT_TRUE(s.RunUntil([&] { return !s.AttackZoneOn(); }, 0.5f));
        EXPECT_EQ(s.Action(), 5) << "closed by the swipe itself";
        int hurts = 0;
        while (AI_EvalFunc_MSGCount_C(s.w.actors.at(target)) > 0)
        {
            const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(s.w.actors.at(target));
            if (m->l_Id != 1) continue;
            ++hurts;
            EXPECT_EQ(m->l_Int1, c.word);
            EXPECT_FLOAT_EQ(m->f_Float1, 10.0f);
            EXPECT_EQ(m->ul_Sender, AI_ObjectToValue(s.K()));
        }
        EXPECT_EQ(hurts, 1);  // once an attack, however many frames it meets
        EXPECT_EQ(s.Kv().Get(kv::i_HitCount), 1);
        // Closed, the rest of the swipe hurts no more.
        for (int f = 0; f < 4; ++f)
        {
            s.w.Frame();
            ASSERT_EQ(s.Action(), 5);
            ASSERT_FALSE(s.AttackZoneOn());
        }
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(s.w.actors.at(target)), 0);
    }
}

TEST(KomodoAttack, AFourthObjectMetInOneSwipeIsReportedAndLeftOut)
{
    KomodoScene s({{0.8f, -2, 12}}, 0.3f);
    s.AddKomodo({0.8f, 0, 0.3f});
    s.w.actorZoneTag = 1;
    // Four targets whose zone 2 lies 0.8 from the middle of its attack zone.
    const V around[] = {{1.6f, 0, 0.3f}, {0.8f, 0.8f, 0.3f}, {0.8f, -0.8f, 0.3f}, {1.37f, 0.57f, 0.3f}};
    for (const V& at : around) s.w.AddActor(at);
    enemytest::LogCapture log;
    s.Load();
    s.Spawn(0, s.Node(0));
    ASSERT_TRUE(s.RunUntil([&] { return s.Action() == 5; }, 1.0f));
    ASSERT_TRUE(s.RunUntil([&] { return s.AttackZoneOn(); }, 0.5f));
    s.w.Run(0.25f);
    int hurts = 0;
    for (size_t i = 0; i < std::size(around); ++i)
        while (AI_EvalFunc_MSGCount_C(s.w.actors.at(i)) > 0)
            if (AI_EvalFunc_MSGTakeLast_C(s.w.actors.at(i))->l_Id == 1) ++hurts;
    EXPECT_EQ(hurts, 3);
    EXPECT_EQ(s.Kv().Get(kv::i_HitCount), 3);
    EXPECT_EQ(log.Count("Too many objects hit during this attack. Ignoring excedent ones"), 1u);
}

TEST(KomodoClimb, AnIdleClimbArrivesWithinTheFramesStepInsteadOfTurningAboutItsTarget)
{
    // At the bottom of its climbing range (1 to 3): every climb goes up, as
    // the kit's turns leave its body upright.
    KomodoScene s({{kFar, -2, 6}}, 1);
    s.AddKomodo({kFar, 0, 1});
    s.Load();
    s.Spawn(0, s.Node(0));
    // Its climbing action carries it along its up axis at the kit's climb
    // speed: no target lies a whole number of frame steps away.
    ASSERT_TRUE(s.RunUntil([&] { return s.Kv().Get(kv::i_State) == kv::kMoving; }, 30.0f));
    const kv::Vars v = s.Kv();
    const float target = v.Get(kv::f_TargetHeight), picked = v.Get(kv::f_IdleTime);
    ASSERT_GT(std::fabs(target - PosOf(s.K()).z), 0.5f);
    int turns = 0;
    bool climbed = false;
    ASSERT_TRUE(s.RunUntil(
        [&] {
            if (s.Action() == 2) climbed = true;
            if (climbed && s.Action() == 4) ++turns;
            return s.Kv().Get(kv::i_State) == kv::kIdle;
        },
        std::fabs(target - PosOf(s.K()).z) / kClimbSpeed + 1.0f));
    EXPECT_EQ(turns, 0);
    EXPECT_EQ(s.Kv().Get(kv::f_IdleTime), picked);  // arrived, not a new pick
    EXPECT_NEAR(PosOf(s.K()).z, target, kClimbSpeed * herotest::kFrame + 1e-3f);
    EXPECT_EQ(s.Action(), 0);
}

TEST(KomodoNetwork, ItJumpsAlongTheNetworkToTheHerosColumnAndMovesItsOccupation)
{
    // Column 0 away from the hero, column 1 his: the manager has put its
    // node 2.5 above his height + 1.
    KomodoScene s({{kFar, -2, 12}, {0.8f, -2, 12}}, 3, true);
    s.AddKomodo({kFar, 0, 3});
    s.Load();
    s.Spawn(0, s.Node(0));
    s.w.Frame();
    const enemy::columns::Vars m(AI_InstanceOfObject(s.Manager()));
    EXPECT_EQ(m.Get(enemy::columns::aao_Occupants, 0, 0), AI_ObjectToValue(s.K()));
    ASSERT_TRUE(s.RunUntil([&] { return s.Kv().Get(kv::i_State) == kv::kJumping; }, 0.5f));
    EXPECT_EQ(s.Kv().Object(kv::o_Node), s.Node(1));
    EXPECT_EQ(m.Get(enemy::columns::aao_Occupants, 0, 0), 0u);
    EXPECT_EQ(m.Get(enemy::columns::aao_Occupants, 0, 1), AI_ObjectToValue(s.K()));
    EXPECT_EQ(s.Action(), 14);
    ASSERT_TRUE(s.RunUntil([&] { return s.Kv().Get(kv::i_State) != kv::kJumping; }, 2.0f));
    EXPECT_TRUE(s.Slot2() == kChaseKey || s.Slot2() == kAttackKey) << std::hex << s.Slot2();
    EXPECT_NEAR(PosOf(s.K()).x, 0.8f, 1e-3f);
    EXPECT_NEAR(PosOf(s.K()).y, 0.0f, 1e-3f);
}

TEST(KomodoBadInput, SpawnsWithoutANodeOrALineAreReportedAndChangeNothingElse)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Line line;
        V at;
        bool node;
        const char* report;
        int32_t hurtAction;  ///< the line's, or the content's (0) for a line not taken
    };
    const Case cases[] = {
        {"no node", {kFar, -2, 12}, {kFar, 0, 5}, false, "VeshKomodo : Current node is NULL", 8},
        {"no line near", {kFar, -2, 12}, {kFar, 3, 5}, true, "VeshKomodo : Spawn point is not on a column or ladder.", 0},
        {"neither column nor ladder", {kFar, -2, 12, 64}, {kFar, 0.1f, 5}, true,
         "VeshKomodo : No ladder or column detected.", 0},
        // The line search itself passes over a line whose ends are no numbers.
        {"a line of no number", {kFar, nan, 12}, {kFar, 0.1f, 5}, true,
         "VeshKomodo : Spawn point is not on a column or ladder.", 0},
        {"a line of no length", {kFar, 5, 5}, {kFar, 0.1f, 5}, true, "the line's points are not finite", 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        enemytest::LogCapture log;
        KomodoScene s({c.line}, 5);
        s.AddKomodo(c.at);
        s.Load();
        s.Spawn(0, c.node ? s.Node(0) : nullptr);
        s.w.Run(0.2f);
        EXPECT_EQ(log.Count(c.report), 1u);
        const kv::Vars v = s.Kv();
        EXPECT_EQ(s.Slot2(), kIdleKey);
        EXPECT_EQ(v.Get(kv::i_HurtAction), c.hurtAction);
        const V p = PosOf(s.K());
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        if (c.node) { EXPECT_EQ(v.Object(kv::o_Node), s.Node(0)); }
    }
}
}  // namespace komodo_test

namespace komodo_test
{
TEST(KomodoCollision, WhileTheHeroHangsOnAPoleItsBodyZoneIsOffAndItsCollisionObjectsOn)
{
    KomodoScene s({{kFar, -2, 12}}, 3);
    herotest::AddPole(s.w.world, {0.8f, 0, 0});  // beside the hero
    s.AddKomodo({kFar, 0, 3});
    s.Load();
    s.Spawn(0, s.Node(0));
    s.w.Run(0.1f);
    ASSERT_EQ(s.Slot2(), kIdleKey);
    const auto bodyZoneOn = [&] { return (AI_EvalFunc_COLGetActiveZones_C(s.K()) & 0x1) != 0; };
    const auto cobs = [&] { return AI_EvalFunc_COLGetActiveCobs_C(s.K()); };
    EXPECT_TRUE(bodyZoneOn());
    EXPECT_EQ(cobs(), 0);
    const hero::Vars h(AI_InstanceOfObject(s.w.world.hero));
    ASSERT_TRUE(herotest::GrabPole(s.w.world, {0, 0, 1.0f}, {1, 0, 0}));
    ASSERT_EQ(h.Get(hero::mi_BhvState), 9);
    s.w.Frame();
    ASSERT_EQ(h.Get(hero::mi_BhvState), 9) << "still on the pole";
    EXPECT_FALSE(bodyZoneOn());
    EXPECT_NE(cobs(), 0);
    EXPECT_TRUE(s.Kv().Get(kv::i_Flags) & kv::kHeroCollisionSet);
    Kaelor_fn_ReleaseFromColumn(s.w.world.hero, -2);
    ASSERT_NE(h.Get(hero::mi_BhvState), 9);
    s.w.Frame();
    EXPECT_TRUE(bodyZoneOn());
    EXPECT_EQ(cobs(), 0);
    EXPECT_FALSE(s.Kv().Get(kv::i_Flags) & kv::kHeroCollisionSet);
}
}  // namespace komodo_test

namespace komodo_test
{
TEST(KomodoClimb, ToChaseTheHeroBelowItPlaysItsTurnWithItsClimbSignReversedThenClimbs)
{
    // High on the hero's column: he is below it, within its reach.
    KomodoScene s({{0.8f, -2, 12}}, 7);
    s.AddKomodo({0.8f, 0, 7});
    s.Load();
    s.Spawn(0, s.Node(0));
    ASSERT_TRUE(s.RunUntil([&] { return s.Action() == 4; }, 1.0f)) << "the turn";
    EXPECT_EQ(s.Kv().Get(kv::i_ClimbSign), -1);
    EXPECT_EQ(s.Slot2(), kChaseKey);
    ASSERT_TRUE(s.RunUntil([&] { return s.Action() != 4; }, 1.0f));
    EXPECT_EQ(s.Action(), 2) << "the climb once the turn has played";
    EXPECT_EQ(s.Kv().Get(kv::i_ClimbSign), -1) << "no second turn";
}
}  // namespace komodo_test
