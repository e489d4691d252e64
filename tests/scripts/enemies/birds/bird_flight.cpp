// The flying creature's flight on kit birds: the steering rule, the banking
// limit and unit velocity on its path, the first frame of a bird without
// speed, node heights (a flat node's exactly), the approach by the hero's
// state (a dying hero is circled, never dived at), and the weapon hit test
// with its hit list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/HeroPole.h"
#include "BirdScene.h"

namespace bird_flight_test
{
using namespace enemy::bird;
using namespace birdtest;

constexpr uint32_t kPathFlight = 0x0a0005a3u, kApproach = 0x3300092au, kDive = 0x3300091eu;

TEST(BirdSteering, TheRuleOfPullBrakeAndSpeedLimits)
{
    BirdScene s;
    s.AddBird({6, 6, 3});
    s.Load();
    const V at = s.Bv().Get(v_Position);
    ASSERT_NEAR(at.x, 6.0f, 1e-4f);
    struct Case
    {
        V offset, velocity;
        float speed;  // expected length; < 0: unchanged, null result
    };
    // Attack speeds 2..8, braking within 4: b = d / 4 x 8.
    const Case cases[] = {
        {{0.00005f, 0, 0}, {3, 0, 0}, -1.0f},  // within 0.0001: no move
        {{20, 0, 0}, {3, 0, 0}, -2.0f},        // far: the pull (capped at 0.25) adds, then 3 + pull stays
        {{1, 0, 0}, {7, 0, 0}, 2.0f},          // d 1: the brake b = 2
        {{20, 0, 0}, {20, 0, 0}, 8.0f},        // over the top speed
        {{20, 0, 0}, {0.1f, 0, 0}, 2.0f},      // under the lowest speed
        {{0, 2, 0}, {0, 7, 0}, 4.0f},          // d 2: b = 4
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << "," << c.offset.y << " speed " << c.velocity.x);
        V target{at.x + c.offset.x, at.y + c.offset.y, at.z + c.offset.z}, velocity = c.velocity, out{9, 9, 9};
        VeshBird_fnv_SteerToTarget(s.B(), &out, &target, &velocity);
        if (c.speed == -1.0f)
        {
            EXPECT_EQ(Len(out), 0.0f);
            EXPECT_EQ(velocity.x, c.velocity.x);
            continue;
        }
        EXPECT_FLOAT_EQ(out.x, velocity.x);
        if (c.speed == -2.0f)
        {
            // 3 plus a pull of at most 0.25 x 60 x the frame time along +x.
            EXPECT_GT(velocity.x, 3.0f);
            EXPECT_LE(velocity.x, 3.0f + 0.25f * 60.0f * herotest::kFrame + 1e-4f);
            continue;
        }
        EXPECT_NEAR(Len(velocity), c.speed, 1e-4f);
    }
    MATH_tdst_Vector step{};
    const V point{at.x + 10, at.y, at.z};
    VeshBird_fnv_GetPathSteering(s.B(), &step, &point);
    EXPECT_GT(step.x, 0.0f);
    EXPECT_LE(Len(step), 0.25f * 60.0f * herotest::kFrame + 1e-5f) << "the pull is capped at 0.25";
}

TEST(BirdPatrol, AStillBirdGetsARiseThenBanksWithinAQuarterTurnWithAUnitVelocity)
{
    BirdScene s;
    s.AddBird({0, 4, 3}, [](contentkit::EnemyModel& m) { m.Set(f_PathSpeedMin, 3.0f); });
    // A square of nodes around the hero: the patrol turns at each.
    const size_t net = s.w.Network({{4, 4, 3}, {4, -4, 3}, {-4, -4, 3}, {-4, 4, 3}},
                                   {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}});
    s.Load();
    s.Command(0, 3.0f, s.w.Node(net, 0), s.w.world.hero);  // disengaged: it patrols
    s.w.Frame();
    ASSERT_EQ(s.Slot2(), kPathFlight);
    const V rise = s.Bv().Get(v_Velocity);
    EXPECT_EQ(rise.x, 0.0f);
    EXPECT_EQ(rise.y, 0.0f);
    EXPECT_EQ(rise.z, 0.1f) << "no speed: a rise and nothing more";
    bool banked = false;
    for (int f = 0; f < 600; ++f)
    {
        s.w.Frame();
        const float bank = s.Bv().Get(f_Bank);
        ASSERT_LE(std::fabs(bank), 0.785398f + 1e-5f) << "frame " << f;
        ASSERT_NEAR(Len(s.Bv().Get(v_Velocity)), 1.0f, 1e-4f) << "frame " << f;
        ASSERT_TRUE(std::isfinite(PosOf(s.B()).x));
        banked = banked || std::fabs(bank) > 0.05f;
    }
    EXPECT_TRUE(banked) << "it turned at a node";
    // The height above the node it flies to is drawn within the node's volume.
    OBJ_tdst_GameObject* node = s.Bv().Object(o_PathNode);
    ASSERT_NE(node, nullptr);
    const float h = s.Bv().Get(f_NodeHeight);
    EXPECT_GE(h, AI_EvalFunc_COLGetBVMin_C(node).z);
    EXPECT_LE(h, AI_EvalFunc_COLGetBVMax_C(node).z);
    EXPECT_FLOAT_EQ(s.Bv().Get(v_Target).z, PosOf(node).z + h);
}

TEST(BirdPatrol, ANodeWithAFlatVolumeGivesExactlyItsHeight)
{
    BirdScene s;
    s.AddBird({0, 4, 4});
    const size_t first = s.w.world.plainObjects.size();
    const size_t net = s.w.Network({{0, 4, 4}, {4, 4, 4}}, {{0, 1, 0}, {1, 0, 0}});
    // The nodes' volumes: boxes without height, at 0.75 and at 1.5.
    const float heights[] = {0.75f, 1.5f};
    for (size_t i = 0; i < 2; ++i)
    {
        const float box[6] = {-1, -1, heights[i], 1, 1, heights[i]};
        std::copy(box, box + 6, s.w.world.plainObjects.at(first + i).bv);
    }
    s.Load();
    s.Command(0, 3.0f, s.w.Node(net, 0), s.w.world.hero);
    OBJ_tdst_GameObject* last = nullptr;
    int turns = 0;
    for (int f = 0; f < 60 * 40 && turns < 4; ++f)
    {
        s.w.Frame();
        OBJ_tdst_GameObject* node = s.Bv().Object(o_PathNode);
        if (s.Slot2() != kPathFlight || node == last) continue;
        if (last)
        {
            const size_t i = node == s.w.Node(net, 0) ? 0 : 1;
            ASSERT_EQ(node, s.w.Node(net, i));
            ASSERT_EQ(s.Bv().Get(f_NodeHeight), heights[i]) << "node " << i;
            ASSERT_EQ(s.Bv().Get(v_Target).z, PosOf(node).z + heights[i]) << "node " << i;
            ++turns;
        }
        last = node;
    }
    EXPECT_EQ(turns, 4) << "it flew from node to node";
}

/// An engaged bird on its patrol: the engaged flight takes it to its attack
/// point, where the approach starts.
struct Approach
{
    explicit Approach()
    {
        s.AddBird({0, 4, 4});
        net = s.w.Network({{0, 4, 4}, {4, 4, 4}}, {{0, 1, 0}, {1, 0, 0}});
        s.Load();
        s.Command(0, 1.0f, s.w.Node(net, 0), s.w.world.hero);
        for (int f = 0; f < 60 * 20 && s.Slot2() != kApproach; ++f) s.w.Frame();
    }
    BirdScene s;
    size_t net = 0;
};

TEST(BirdApproach, AtItsPointItDivesAtAStandingHero)
{
    Approach a;
    BirdScene& s = a.s;
    ASSERT_EQ(s.Slot2(), kApproach) << "the engaged flight reached its attack point";
    ASSERT_EQ(s.Bv().Get(i_StateCode), 200);
    for (int f = 0; f < 60 * 5 && s.Slot2() != kDive; ++f) s.w.Frame();
    ASSERT_EQ(s.Slot2(), kDive);
    EXPECT_EQ(s.Bv().Get(i_StateCode), 301);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.B()), 12);
    // The dive speeds up by 20 a second straight at the hero.
    const float before = Len(V{PosOf(s.B()).x, PosOf(s.B()).y, PosOf(s.B()).z - 1.0f});
    s.w.Run(0.25f);
    EXPECT_NEAR(s.Bv().Get(f_DiveSpeed), 20.0f * 0.25f, 0.4f);
    EXPECT_LT(Len(V{PosOf(s.B()).x, PosOf(s.B()).y, PosOf(s.B()).z - 1.0f}), before);
}

TEST(BirdApproach, WithTheHeroDyingItCirclesAtItsPointAndNeverDives)
{
    Approach a;
    BirdScene& s = a.s;
    ASSERT_EQ(s.Slot2(), kApproach);
    // The hero's own death puts him in behaviour state 21.
    Kaelor_fnv_Die(s.w.world.hero, 0, -2, 0, 0, 0.0f, 1);
    const hero::Vars h(AI_InstanceOfObject(s.w.world.hero));
    ASSERT_EQ(h.Get(hero::mi_BhvState), 21);
    bool near = false;
    for (int f = 0; f < 60 * 8; ++f)
    {
        s.w.Frame();
        ASSERT_EQ(h.Get(hero::mi_BhvState), 21);
        ASSERT_EQ(s.Slot2(), kApproach) << "frame " << f;
        ASSERT_NE(s.Bv().Get(i_StateCode), 301) << "frame " << f;
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(s.B()), 11) << "frame " << f;
        near = near || Len(V{PosOf(s.B()).x - s.Bv().Get(v_Target).x, PosOf(s.B()).y - s.Bv().Get(v_Target).y,
                             PosOf(s.B()).z - s.Bv().Get(v_Target).z}) <= 3.0f;
    }
    EXPECT_TRUE(near) << "it reached its point and stayed on action 11";
}

TEST(BirdWeapon, ThreeObjectsAnAttackEachOnceAndAFourthIsReportedAndSpared)
{
    BirdScene s;
    s.AddBird({6, 6, 0});
    for (int i = 0; i < 4; ++i) s.w.AddActor({20, 20, 0});
    // The weapon zone sits half a metre ahead of the bird at its feet: the
    // actors' zones (a metre above theirs) meet it from there.
    s.Load();
    // Fighters' set-ups tag their actor zone as one the weapons meet.
    for (OBJ_tdst_GameObject* a : s.w.actors) AI_EvalFunc_COLSetZoneTag_C(a, 2, 1);
    const V at{6, 5.5f, -1};
    for (int i = 0; i < 3; ++i) AI_EvalFunc_OBJSetPos_C(s.w.actors[size_t(i)], &at);
    s.w.Frame();
    for (size_t i = 0; i < 4; ++i) s.Hurts(i);
    ASSERT_TRUE(AI_EvalFunc_COLGetActiveZones_C(s.B()) & 0x8) << "its weapon zone";
    VeshBird_fnv_ClearHitList(s.B());
    int32_t hits = 0;
    VeshBird_fn_CheckForWeaponCollision(s.B(), &hits);
    EXPECT_EQ(hits, 3);
    VeshBird_fn_CheckForWeaponCollision(s.B(), &hits);
    EXPECT_EQ(hits, 3) << "no object twice";
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s.Hurts(i), 1) << "actor " << i;
    // A fourth in the same attack.
    const V away{20, 20, 0};
    for (int i = 0; i < 3; ++i) AI_EvalFunc_OBJSetPos_C(s.w.actors[size_t(i)], &away);
    AI_EvalFunc_OBJSetPos_C(s.w.actors[3], &at);
    s.w.Frame();
    enemytest::LogCapture log;
    VeshBird_fn_CheckForWeaponCollision(s.B(), &hits);
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(s.Hurts(3), 0);
    EXPECT_EQ(log.Count("Too many objects hit during this attack"), 1u);
    // A new attack clears the list.
    VeshBird_fnv_ClearHitList(s.B());
    VeshBird_fn_CheckForWeaponCollision(s.B(), &hits);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(s.Hurts(3), 1);
}
TEST(BirdWeapon, WhileTheHeroHoldsAPoleItsZoneIsTestedAMetreFurtherOut)
{
    BirdScene s;
    herotest::AddPole(s.w.world, {0.8f, 0, 0});  // beside the hero
    s.AddBird({6, 6, 0});
    s.w.AddActor({20, 20, 0});
    s.Load();
    OBJ_tdst_GameObject* actor = s.w.actors[0];
    AI_EvalFunc_COLSetZoneTag_C(actor, 2, 1);  // as a fighter's set-up tags it
    // The actor's zone 1.2 m ahead of the weapon zone's rest place (half a
    // metre ahead of the bird), 0.2 m from where it is tested on a pole.
    const V at{6, 4.3f, -1};
    AI_EvalFunc_OBJSetPos_C(actor, &at);
    s.w.Frame();
    s.Hurts(0);
    ASSERT_TRUE(AI_EvalFunc_COLGetActiveZones_C(s.B()) & 0x8) << "its weapon zone";
    int32_t hits = -1;
    VeshBird_fnv_ClearHitList(s.B());
    VeshBird_fn_CheckForWeaponCollision(s.B(), &hits);
    EXPECT_EQ(hits, 0) << "out of reach of the zone at rest";
    EXPECT_EQ(s.Hurts(0), 0);
    // The hero grabs the pole: his attack status is 20.
    ASSERT_TRUE(herotest::GrabPole(s.w.world, {0, 0, 1.0f}, {1, 0, 0}));
    int32_t status = 0;
    Kaelor_fni_GetAttackStatus(s.w.world.hero, &status);
    ASSERT_EQ(status, 20);
    VeshBird_fn_CheckForWeaponCollision(s.B(), &hits);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(s.Hurts(0), 1);
    VeshBird_fn_CheckForWeaponCollision(s.B(), &hits);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(s.Hurts(0), 0) << "once an attack";
}
}  // namespace bird_flight_test
