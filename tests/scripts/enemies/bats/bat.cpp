// The bat in its flock: the slow and its recovery, its death and the hurts
// after it, the release that vanishes it at once, the swarm it leaves far
// from the hero, its watcher, and the three objects a strike may hurt.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scripts/hero/HeroProcs.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/bats/BatProcs.h"
#include "scripts/enemies/bats/FlockManagerProcs.h"
#include "FlockScene.h"

namespace bats_test
{
using namespace enemy::bat;

constexpr uint32_t kFallingKey = 0x6c00009du, kSwarmKey = 0x6c0000a1u;

/// Message 2 with the value 3, value 4, value 1 and the second object.
void Command(OBJ_tdst_GameObject* b, int32_t value3, int32_t value4, float value1, OBJ_tdst_GameObject* object)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = value3;
    m.l_Int2 = value4;
    m.f_Float1 = value1;
    m.ul_Object2 = AI_ObjectToValue(object);
    AI_EvalFunc_MSGSend_C(b, &m);
}

float ObjectTimeFactor(OBJ_tdst_GameObject* o)
{
    return o->pst_Extended ? o->pst_Extended->f_TimeFactor : 1.0f;
}

/// A woken flock of the options beside the hero.
bool Woken(FlockScene& s)
{
    s.Load();
    Kaelor_fn_SetWeaponActivation(s.Hero(), 0, 0);
    s.Start();
    s.w.Run(0.1f);
    return s.Count() == s.opt.total && Runs(s.M(), 2, kMainKey);
}

TEST(BatSetUp, TheFirstSetUpGivesFullLifeAndMarksTheBat)
{
    FlockScene s;
    ASSERT_TRUE(Woken(s));
    const Vars b = s.Bv(s.Bat(0));
    EXPECT_FLOAT_EQ(b.Get(f_Life), 10.0f);
    EXPECT_TRUE(b.Get(i_Flags) & kFlagSetUp);
    EXPECT_EQ(b.Get(i_State), kStateFlying);  // woken: kind 0 flies free
}

TEST(BatSlow, AKindTwoHurtSlowsTheBatToAFloorAndItRecoversAfterTenSeconds)
{
    FlockScene s;
    ASSERT_TRUE(Woken(s));
    OBJ_tdst_GameObject* b = s.Bat(0);
    HurtBat(b, 2, 5.0f);
    s.w.Frame();
    EXPECT_FLOAT_EQ(s.Bv(b).Get(f_Life), 10.0f);  // a slow, not a hurt
    s.w.Run(8.0f);
    EXPECT_FLOAT_EQ(s.Bv(b).Get(f_TimeFactor), 0.05f);
    EXPECT_FLOAT_EQ(ObjectTimeFactor(b), 0.05f);
    EXPECT_TRUE(s.Bv(b).Get(i_Flags) & kFlagSlowed);
    s.w.Run(2.2f);
    EXPECT_FALSE(s.Bv(b).Get(i_Flags) & kFlagSlowed);
    s.w.Run(8.0f);
    EXPECT_FLOAT_EQ(s.Bv(b).Get(f_TimeFactor), 1.0f);
    EXPECT_FLOAT_EQ(ObjectTimeFactor(b), 1.0f);
}

TEST(BatDeath, AHurtAfterDeathChangesNothingButTheLife)
{
    FlockScene s;
    ASSERT_TRUE(Woken(s));
    OBJ_tdst_GameObject* b = s.Bat(0);
    HurtBat(b, 4, 4.0f);
    s.w.Frame();
    EXPECT_FLOAT_EQ(s.Bv(b).Get(f_Life), 6.0f);
    EXPECT_EQ(s.Bv(b).Get(i_State), kStateFlying);
    HurtBat(b, 4, 7.0f);
    s.w.Frame();
    ASSERT_EQ(s.Bv(b).Get(i_State), kStateDead);
    EXPECT_EQ(s.Bv(b).Get(i_StateCode), 401);
    EXPECT_FLOAT_EQ(s.Bv(b).Get(f_Life), 0.0f);
    EXPECT_TRUE(Runs(b, 2, kFallingKey));
    EXPECT_EQ(s.Count(), s.opt.total - 1);
    const float death = s.Bv(b).Get(f_DeathTime);
    s.w.Frame();
    HurtBat(b, 4, 3.0f);
    s.w.Frame();
    EXPECT_EQ(s.Bv(b).Get(i_State), kStateDead);
    EXPECT_FLOAT_EQ(s.Bv(b).Get(f_DeathTime), death);
    EXPECT_FLOAT_EQ(s.Bv(b).Get(f_Life), 0.0f);
    EXPECT_EQ(s.Count(), s.opt.total - 1);
    // 3 s after its death it vanishes; 16 s later it is gone.
    s.w.Run(3.1f);
    EXPECT_EQ(s.Bv(b).Get(i_State), kStateVanished);
}

TEST(BatRelease, ValueOneVanishesEvenAFlyingBatAtOnceAndTellsItsWatcher)
{
    FlockScene s;
    ASSERT_TRUE(Woken(s));
    OBJ_tdst_GameObject* b = s.Bat(0);
    OBJ_tdst_GameObject* watcher = s.Sword();  // any object with a message box
    AI_EvalFunc_MSGEnable_C(watcher);
    AI_EvalFunc_MSGClearAll_C(watcher);
    Command(b, 551, 0, 0.0f, watcher);
    s.w.Frame();
    EXPECT_EQ(s.Bv(b).Object(o_Watcher), watcher);
    ASSERT_EQ(s.Bv(b).Get(i_State), kStateFlying);
    Command(b, 550, 5, 1.0f, nullptr);
    s.w.Frame();
    EXPECT_EQ(s.Bv(b).Get(i_State), kStateVanished);
    EXPECT_EQ(s.Bv(b).Get(i_StateCode), 600);
    int told = 0;
    while (AI_EvalFunc_MSGCount_C(watcher) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(watcher);
        if (m.l_Id == 2 && m.l_Int1 == 525 && m.ul_Sender == AI_ObjectToValue(b)) ++told;
    }
    EXPECT_EQ(told, 1);
}

TEST(BatSwarm, FarFromTheHeroASwarmingBatLeavesOnItsNextOneInElevenPass)
{
    FlockScene::Options o;
    o.batKind = 1;
    o.total = 3;
    FlockScene s(o);
    ASSERT_TRUE(Woken(s));
    OBJ_tdst_GameObject* b = s.Bat(0);
    ASSERT_EQ(s.Bv(b).Get(i_State), kStateSwarming);
    ASSERT_TRUE(Runs(b, 2, kSwarmKey));
    s.w.Run(0.5f);
    EXPECT_EQ(s.Bv(b).Get(i_State), kStateSwarming);  // near the hero it stays
    const V far{21.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJSetPos_C(b, &far);
    // One pass in eleven, counted on the AI's 8-bit pass counter: across
    // its wrap (256 is not a multiple of 11) the next such pass may come up
    // to 14 passes after the last one.
    int frames = 0;
    while (frames < 14 && s.Bv(b).Get(i_State) != kStateVanished) s.w.Frame(), ++frames;
    EXPECT_EQ(s.Bv(b).Get(i_State), kStateVanished);
    EXPECT_EQ(s.Count(), 2);
    bool listed = false;
    for (int32_t i = 0; i < s.Count(); ++i) listed |= s.Bat(i) == b;
    EXPECT_FALSE(listed);
}

TEST(BatStrike, AtMostThreeObjectsAreHurtByOneStrike)
{
    // A bat whose weapon zone (3) reaches 3 m, four targets within it.
    EnemyWorld w;
    w.AddOther(contentkit::BatModel(), contentkit::kBatModelKey, {40, 40, 0}, 3.0f);
    constexpr uint32_t kTargetKey = 0x3d1e0030u, kTargetModelKey = 0x3d1e0020u;
    for (uint32_t k = 0; k < 4; ++k)
    {
        herotest::HeroWorld::WordObject t{kTargetKey + k, kTargetModelKey + k, {}};
        t.position = {40.0f + 0.5f * float(k), 40.5f, 0};
        t.identity = OBJ_C_IdentityFlag_Msg;
        t.typeFlags = 1;
        t.zones = {{2, contentkit::ZoneEntry{0x04, 2, 0, 1, "body", {0, 0, 1.0f, 0.5f}}}};
        w.world.wordObjects.push_back(t);
    }
    enemytest::LogCapture log;
    w.Load();
    w.Frame();
    OBJ_tdst_GameObject* b = w.others.at(0);
    const Vars v(AI_InstanceOfObject(b));
    for (int pass = 0; pass < 3; ++pass)
    {
        int32_t hits = 0;
        Bat_fn_CheckForWeaponCollision(b, &hits);
        EXPECT_EQ(hits, 3);
    }
    std::set<uint32_t> listed;
    for (int32_t i = 0; i < kMaxHits; ++i) listed.insert(v.Get(ao_HitList, i));
    EXPECT_EQ(listed.size(), 3u);
    int hurt = 0;
    for (uint32_t k = 0; k < 4; ++k)
    {
        OBJ_tdst_GameObject* t = w.world.Other(kTargetKey + k);
        int n = 0;
        while (AI_EvalFunc_MSGCount_C(t) > 0)
        {
            const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(t);
            if (m.l_Id != 1) continue;
            ++n;
            EXPECT_EQ(m.l_Int1, 0x4014);
            EXPECT_FLOAT_EQ(m.f_Float1, 5.0f);
            EXPECT_EQ(m.ul_Sender, AI_ObjectToValue(b));
        }
        EXPECT_LE(n, 1);
        EXPECT_EQ(n == 1, listed.count(AI_ObjectToValue(t)) == 1);
        hurt += n;
    }
    EXPECT_EQ(hurt, 3);
    Bat_fnv_ClearHitList(b);
    EXPECT_EQ(v.Get(i_HitCount), 0);
}
}  // namespace bats_test
