// The companion's bow: the intercept point against a brute-force search,
// her shot at the hero after his third hit, after which she drops him and
// leaves the fight, the arrow her shot launches, and her fight with an
// enemy she chooses herself: her aim's time and launch value by its
// distance, the turn she will not aim through, her leave when combat is
// forbidden while she aims, and the button her fights may wait for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/WORld/WORworld.h"
#include "ai/functions/AIFaction.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/support/CompanionWorld.h"

namespace
{
using namespace talwe;
using companiontest::CompanionWorld;
using companiontest::MessageProbe;
using companiontest::V;

/// The earliest time in (0, 20] at which an arrow of the speed from S can
/// be where the target is, by a fine scan; -1 when never.
float BruteMeeting(const V& S, const V& T, const V& v, float speed)
{
    auto gap = [&](float t) { return Length(Sub(Add(T, Scale(v, t)), S)) - speed * t; };
    float last = gap(0.0f);
    for (float t = 1e-3f; t <= 20.0f; t += 1e-3f)
    {
        const float g = gap(t);
        if ((last > 0.0f) != (g > 0.0f)) return t;
        last = g;
    }
    return -1.0f;
}

TEST(CompanionBow, TheInterceptPointMeetsTheTarget)
{
    CompanionWorld w;
    w.Load();
    const V S{0, 0, 1.5f};
    const struct
    {
        const char* what;
        V T, v;
        float speed;
        V expected;
    } cases[] = {
        {"a still target: directly", {10, 0, 0}, {0, 0, 0}, 40, {10, 0, 0}},
        // |(10, 10 t, -1.5)| = 40 t: t = sqrt(102.25 / 1500).
        {"a target crossing at 10: led", {10, 0, 0}, {0, 10, 0}, 40, {10, 2.610875f, 0}},
        {"a target at the arrow's speed coming on", {10, 0, 1.5f}, {-40, 0, 0}, 40, {5, 0, 1.5f}},
        {"a target running away faster: itself", {10, 0, 0}, {60, 0, 0}, 40, {10, 0, 0}},
    };
    for (const auto& k : cases)
    {
        V out{0, 0, 0};
        Talwe_fnv_ComputeInterceptPoint(w.c, &out, &S, &k.T, k.speed, &k.v);
        EXPECT_NEAR(out.x, k.expected.x, 1e-3f) << k.what;
        EXPECT_NEAR(out.y, k.expected.y, 1e-3f) << k.what;
        EXPECT_NEAR(out.z, k.expected.z, 1e-3f) << k.what;
    }
    // Moving targets slower than the arrow: led to where the arrow meets them.
    std::mt19937 random(105);
    std::uniform_real_distribution<float> at(-30.0f, 30.0f), pace(-12.0f, 12.0f);
    for (int i = 0; i < 200; ++i)
    {
        const V T{at(random), at(random), at(random) / 10.0f}, v{pace(random), pace(random), 0};
        V out{0, 0, 0};
        Talwe_fnv_ComputeInterceptPoint(w.c, &out, &S, &T, 40.0f, &v);
        const float t = BruteMeeting(S, T, v, 40.0f);
        ASSERT_GT(t, 0.0f) << i;
        const V meet = Add(T, Scale(v, t));
        EXPECT_NEAR(Length(Sub(out, meet)), 0.0f, 0.05f) << i;
    }
}

TEST(CompanionBow, SheShootsTheHeroOnceAfterHisThirdHitThenLeavesTheFight)
{
    CompanionWorld w;
    w.Load();
    w.Frame();
    const Vars v = w.Vars();
    for (int hit = 0; hit < 3; ++hit)
    {
        w.Send(1, 4 | (1 << 4), w.hero());
        w.Frame();
    }
    ASSERT_EQ(SlotKey(w.c, 2), track::kCombat);
    std::vector<int32_t> states;
    int shots = 0;
    for (int i = 0; i < 600 && SlotKey(w.c, 2) == track::kCombat; ++i)
    {
        w.Frame();
        const int32_t s = v.Get(i_BehaviourState);
        if (states.empty() || states.back() != s) states.push_back(s);
        const int32_t a = AI_EvalFunc_ACTGetAction_C(w.c);
        shots += s == 5003 && a >= 120 && a <= 123;
    }
    EXPECT_EQ(SlotKey(w.c, 2), track::kMain) << "she left the fight";
    EXPECT_EQ(v.Object(o_Enemy), nullptr);
    EXPECT_EQ(shots, 1);
    EXPECT_NE(std::find(states.begin(), states.end(), 5003), states.end());
    EXPECT_EQ(states.back(), 1000);
}

// His waiting comments (2/330) count while she follows him; after his
// third hit she shoots him once, drops him and keeps her stance until 3 s
// after the last comment, then leaves the fight (action 2); without a
// comment she leaves it at once.
TEST(CompanionBow, AfterShootingTheHeroSheKeepsHerStanceUntilThreeSecondsAfterHisLastWaitingComment)
{
    for (bool comments : {true, false})
    {
        CompanionWorld w;
        // Her first choice of orders sends her to the hero.
        w.companion.Set(i_CurrentOrder, 0);
        w.Load();
        w.Frame();
        const Vars v = w.Vars();
        float last = -1.0f;
        for (int hit = 0; hit < 3; ++hit)
        {
            if (comments && hit != 1)
            {
                ASSERT_EQ(v.Object(o_MoveTarget), w.hero()) << "she follows him";
                w.Send(2, 330, w.hero());
                w.Frame();
                ASSERT_GT(v.Get(f_Message330Time), last) << hit;
                last = v.Get(f_Message330Time);
                if (hit == 0) w.Run(0.5f);
            }
            w.Send(1, 4 | (1 << 4), w.hero());
            w.Frame();
        }
        ASSERT_EQ(v.Object(o_Enemy), w.hero());
        float dropped = -1.0f, stance = -1.0f;
        int shots = 0;
        for (int i = 0; i < 600 && SlotKey(w.c, 2) == track::kCombat; ++i)
        {
            w.Frame();
            if (dropped < 0.0f && !v.Object(o_Enemy)) dropped = Now();
            if (stance < 0.0f && dropped > 0.0f && v.Get(i_BehaviourState) == 5005) stance = Now();
            const int32_t a = AI_EvalFunc_ACTGetAction_C(w.c);
            shots += v.Get(i_BehaviourState) == 5003 && a >= 120 && a <= 123;
        }
        EXPECT_EQ(shots, 1) << comments;
        ASSERT_GT(dropped, 0.0f) << comments;
        EXPECT_GT(stance, 0.0f) << comments;
        EXPECT_EQ(SlotKey(w.c, 2), track::kMain) << comments;
        EXPECT_EQ(v.Get(i_NextAction), 2) << comments;
        if (comments)
        {
            // Her stance takes its first step when her shot's action (half a
            // second in her kit) ends: before the wait is over.
            ASSERT_LT(stance + 0.5f - last, 2.8f);
            EXPECT_GE(Now() - last, 3.0f);
            EXPECT_LT(Now() - last, 3.0f + 1.5f * herotest::kFrame);
        }
        else
        {
            EXPECT_LE(Now() - stance, 0.5f + 1.5f * herotest::kFrame) << "no wait";
        }
    }
}

/// The objects of the world's table.
std::vector<OBJ_tdst_GameObject*> WorldObjects(CompanionWorld& w)
{
    std::vector<OBJ_tdst_GameObject*> all;
    const auto& t = w.e.world.world.st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; e && e < t.p_End; ++e)
        if (!ARR_IsFreeEntry(e->p)) all.push_back(static_cast<OBJ_tdst_GameObject*>(e->p));
    return all;
}

// Her shot copies the arrow template at her hand and tells the copy its
// launch: message 2/500 from her about her enemy, vector 1 (the launch value
// by the distance, 25, 15), vector 2 the point aimed at, values 15 and 0.2.
TEST(CompanionBow, TheArrowIsACopyOfTheTemplateToldItsLaunch)
{
    CompanionWorld w;
    w.arrowTemplate = true;
    w.Load();
    w.Frame();
    const Vars v = w.Vars();
    const std::vector<OBJ_tdst_GameObject*> before = WorldObjects(w);
    for (int hit = 0; hit < 3; ++hit)
    {
        w.Send(1, 4 | (1 << 4), w.hero());
        w.Frame();
    }
    ASSERT_EQ(SlotKey(w.c, 2), track::kCombat);
    V aimed{0, 0, 0};
    // The hero stands: the point aimed at is his position and her aim
    // offset on him.
    for (int i = 0; i < 600 && v.Get(i_BehaviourState) != 5003; ++i)
    {
        w.Frame();
        aimed = Add(PosOf(w.hero()), v.Get(v_EnemyAimOffset));
    }
    ASSERT_EQ(v.Get(i_BehaviourState), 5003) << "she shot";
    std::vector<OBJ_tdst_GameObject*> copies;
    for (OBJ_tdst_GameObject* o : WorldObjects(w))
        if (std::find(before.begin(), before.end(), o) == before.end()) copies.push_back(o);
    ASSERT_EQ(copies.size(), 1u) << "one arrow";
    const MessageProbe arrow(copies[0]);
    ASSERT_EQ(arrow.Count(2, 500), 1);
    const AI_tdst_Message* m = arrow.Last(2);
    EXPECT_EQ(AI_ValueToObject(m->ul_Sender), w.c);
    // The hero stands 2 m from her: the launch value of less than 3 m.
    EXPECT_FLOAT_EQ(m->af_Vector1[0], 10.0f);
    EXPECT_FLOAT_EQ(m->af_Vector1[1], 25.0f);
    EXPECT_FLOAT_EQ(m->af_Vector1[2], 15.0f);
    EXPECT_NEAR(m->af_Vector2[0], aimed.x, 1e-3f);
    EXPECT_NEAR(m->af_Vector2[1], aimed.y, 1e-3f);
    EXPECT_NEAR(m->af_Vector2[2], aimed.z, 1e-3f);
    EXPECT_FLOAT_EQ(m->f_Float1, 15.0f);
    EXPECT_FLOAT_EQ(m->f_Float2, 0.2f);
    const V from = PosOf(copies[0]);
    EXPECT_GT(from.z, 0.5f) << "at her hand, not at the template's place";
}

/// A still enemy (of a model whose life the fight manager answers as 100)
/// at the distance from her (on a step 0.3 m up), the angle (degrees, to her left) off her sight
/// (north); the hero stands 10 m behind her to the south-east, off the line
/// to it and too far from it to take it for his own near enemy (whom she
/// leaves to him). The enemy is announced as a spawner announces its children: to
/// the actor manager as an enemy and to the fight manager as a fighter. Her
/// frame then chooses it as her enemy and her main track joins the fight.
struct EnemyScene
{
    /// The enemy stands a little above her: a sight ray at the same height
    /// above both ends exactly on the top of its body's box, which only a
    /// ray rising to it meets before its end.
    static constexpr float kEnemyHeight = 0.3f;
    EnemyScene(float distance, float degrees, const std::map<uint32_t, uint32_t>& hers = {})
    {
        w.arrowTemplate = true;
        for (const auto& [offset, word] : hers) w.companion.initWords[offset] = word;
        const float a = degrees * 3.14159265f / 180.0f;
        enemy = w.e.AddOther(contentkit::EnemyModel{}, 0x3300116du,
                             {w.at.x - distance * std::sin(a), w.at.y + distance * std::cos(a), kEnemyHeight});
        w.Load();
        Orient(w.c, {0, 1, 0});
        const V hero{w.at.x + 7.0f, w.at.y - 7.0f, 0};
        AI_EvalFunc_OBJSetPos_C(w.hero(), &hero);
        Actor_Manager_fnv_AddActor(w.e.actorManagerObject, 1, Enemy());
        Fight_Manager_fnv_AddFighters(w.e.fightManager, 1);
    }
    OBJ_tdst_GameObject* Enemy() const { return w.e.others.at(enemy); }
    /// The new objects of the world since the scene's load.
    std::vector<OBJ_tdst_GameObject*> Arrows()
    {
        std::vector<OBJ_tdst_GameObject*> out;
        for (OBJ_tdst_GameObject* o : WorldObjects(w))
            if (std::find(before.begin(), before.end(), o) == before.end()) out.push_back(o);
        return out;
    }
    /// Frames until she fights it (her combat track bound): false when she
    /// does not within 2 s.
    bool Engage()
    {
        before = WorldObjects(w);
        for (int i = 0; i < 120 && SlotKey(w.c, 2) != track::kCombat; ++i) w.Frame();
        return SlotKey(w.c, 2) == track::kCombat;
    }
    CompanionWorld w;
    size_t enemy = 0;
    std::vector<OBJ_tdst_GameObject*> before;
};

// From the frame she joins the fight, her aim lasts 2.75 s at an enemy
// nearer than 3 m and 5.5 s otherwise, and the arrow's launch value grows
// with the distance; at 106 degrees off her sight she plays action 29 and
// neither turns to aim nor shoots.
TEST(CompanionBow, SheShootsAnEnemySheChoseAfterAnAimByItsDistanceButNotOneBehindHerSide)
{
    const struct
    {
        float distance, degrees;
        float shotAt;  ///< seconds after she joins; < 0: no shot
        float launch;
    } cases[] = {{2.9f, 5.0f, 2.75f, 10.0f}, {12.0f, 5.0f, 5.5f, 30.0f}, {2.9f, 106.0f, -1.0f, 0.0f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.distance << " m, " << k.degrees << " degrees");
        EnemyScene s(k.distance, k.degrees);
        const Vars v = s.w.Vars();
        ASSERT_TRUE(s.Engage()) << "she joins the fight";
        ASSERT_EQ(v.Object(o_Enemy), s.Enemy());
        const float joined = v.Get(f_AimStartTime);
        float shot = -1.0f;
        bool turned = false, played29 = false;
        for (int i = 0; i < 7 * 60 && shot < 0.0f; ++i)
        {
            s.w.Frame();
            turned = turned || v.Get(b_Turning) != 0;
            played29 = played29 || AI_EvalFunc_ACTGetAction_C(s.w.c) == 29;
            if (v.Get(i_BehaviourState) == 5003) shot = AI_EvalFunc_TIMEGet_C() - joined;
        }
        if (k.shotAt < 0.0f)
        {
            EXPECT_LT(shot, 0.0f) << "no shot";
            EXPECT_TRUE(played29);
            EXPECT_FALSE(turned) << "no aiming turn";
            EXPECT_TRUE(s.Arrows().empty());
            continue;
        }
        EXPECT_FALSE(played29);
        EXPECT_NEAR(shot, k.shotAt, 1.5f * herotest::kFrame);
        const std::vector<OBJ_tdst_GameObject*> arrows = s.Arrows();
        ASSERT_EQ(arrows.size(), 1u) << "one arrow";
        const MessageProbe arrow(arrows[0]);
        ASSERT_EQ(arrow.Count(2, 500), 1);
        EXPECT_FLOAT_EQ(arrow.Last(2)->af_Vector1[0], k.launch);
        EXPECT_EQ(AI_ValueToObject(arrow.Last(2)->ul_Object2), s.Enemy());
    }
}

// Combat forbidden while she aims (the command other models send): at her
// next state step she leaves the fight with action 79, without a shot.
TEST(CompanionBow, CombatForbiddenWhileSheAimsEndsHerFightAtTheNextStep)
{
    EnemyScene s(12.0f, 5.0f);
    const Vars v = s.w.Vars();
    ASSERT_TRUE(s.Engage());
    s.w.Run(1.0f);
    ASSERT_EQ(v.Get(i_BehaviourState), 5002) << "she aims";
    Talwe_fnv_SetCombatAllowed(s.w.c, 0);
    s.w.Frame();
    EXPECT_NE(SlotKey(s.w.c, 2), track::kCombat) << "she left the fight";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.w.c), 79);
    EXPECT_EQ(v.Object(o_Enemy), nullptr);
    s.w.Run(6.0f);
    EXPECT_NE(SlotKey(s.w.c, 2), track::kCombat) << "and stays out";
    EXPECT_TRUE(s.Arrows().empty());
}

// Waiting for the button, she joins the fight only while the player holds
// input 5.
TEST(CompanionBow, WaitingForTheButtonSheFightsOnlyWhileInputFiveIsHeld)
{
    for (bool held : {false, true})
    {
        SCOPED_TRACE(held);
        EnemyScene s(2.9f, 5.0f, {{b_WaitForButton.offset, 1u}});
        const Vars v = s.w.Vars();
        ASSERT_EQ(v.Get(b_WaitForButton), 1);
        s.w.e.world.pad.Button(5, held);
        EXPECT_EQ(s.Engage(), held);
        s.w.e.world.pad.Button(5, false);
    }
}
}  // namespace
