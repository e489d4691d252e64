// How the soldier turns: its wanted sight, the instant turn, and the
// per-frame turn speed by the behaviour's limits, the attack's boost and
// the decay when turning is not allowed. The limits and the behaviour are
// content's (a procedure sets them as the behaviour change will).

#include <gtest/gtest.h>

#include <cmath>

#include "SoldierScene.h"

namespace soldier_sight_test
{
using namespace enemy::soldier;
using namespace soldiertest;

// Checks how a soldier's wanted sight is set and how its body follows, either at once or step by
// step. Turner starts one soldier and then has a content event write the variables a test needs,
// such as the wanted sight, the turn limits or the behaviour. The tests call the sight procedures
// directly instead of running world frames, so each VeshMan_fnv_UpdateSight call is one step of
// turning. The expected angles count from the sight along -y with which the soldier starts.
constexpr float kHalfPi = 1.5707963f;

struct Turner
{
    explicit Turner(std::vector<contentkit::EnemyAssign> set, std::vector<V> actors = {})
    {
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, set);
        w.AddSoldier(contentkit::SoldierModel(), {0, 2, 0});
        for (const V& a : actors) w.AddActor(a);
        w.Load();
        w.Start();
        // The event comes after Start, so the values land on a running soldier and bypass its own
        // setters.
        AI_TriggerEvent(S(), kSetEvent);
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    Vars V_() const { return w.S(0); }
    EnemyWorld w;
};

TEST(VeshManSight, AWantedSightWithinOneHundredthIsNotSetAgain)
{
    Turner t({});
    // The first is a position, the other two are directions. From (0, 2) the position gives the
    // direction (1, 0); the second direction differs from that by 0.005 and 0.008, about 0.0094 in
    // length and just under the limit. Had it been taken, the gap would have grown by about 0.008,
    // far beyond the tolerance.
    const V east{3, 2, 0}, nearly{1.005f, 0.008f, 0}, north{0, 1, 0};
    VeshMan_fnv_LookAtPosition(t.S(), &east);
    EXPECT_FLOAT_EQ(t.V_().Get(v_WantedSight).x, 1.0f);
    EXPECT_NEAR(t.V_().Get(f_SightGap), kHalfPi, 1e-4f) << "from its sight along -y";
    VeshMan_fnv_SetWantedSight(t.S(), &nearly, 1);
    EXPECT_EQ(t.V_().Get(v_WantedSight).x, 1.0f) << "not set again";
    EXPECT_NEAR(t.V_().Get(f_SightGap), kHalfPi, 1e-4f) << "its gap kept";
    VeshMan_fnv_SetWantedSight(t.S(), &north, 1);
    EXPECT_EQ(t.V_().Get(v_WantedSight).y, 1.0f);
    EXPECT_NEAR(t.V_().Get(f_SightGap), 2.0f * kHalfPi, 1e-4f);
}

TEST(VeshManSight, AnInstantTurnTowardAnActorOverheadKeepsTheSight)
{
    // The first actor is straight above the soldier, so it gives no horizontal direction to turn
    // to. The other two lie along +x and -x.
    Turner t({}, {{0, 2, 3}, {3, 2, 0}, {-3, 2, 0}});
    const V before = t.V_().Get(v_Sight);
    VeshMan_fnv_SetSight(t.S(), t.w.actors[0], 1.0f, 0);
    EXPECT_FLOAT_EQ(t.V_().Get(v_Sight).x, before.x);
    EXPECT_FLOAT_EQ(t.V_().Get(v_Sight).y, before.y);
    VeshMan_fnv_SetSight(t.S(), t.w.actors[1], 1.0f, 0);
    EXPECT_NEAR(t.V_().Get(v_Sight).x, 1.0f, 1e-5f) << "toward the other, at once";
    EXPECT_EQ(t.V_().Get(f_TurnSpeed), 0.0f);
    // A reverse is allowed: the actor behind is faced with the back.
    VeshMan_fnv_SetSight(t.S(), t.w.actors[2], 1.0f, 1);
    // The soldier already looks along +x, so turning its back to the actor at -x leaves the sight
    // as it was.
    EXPECT_NEAR(t.V_().Get(v_Sight).x, 1.0f, 1e-5f);
    VeshMan_fnv_SetSight(t.S(), t.w.actors[2], 1.0f, 0);
    EXPECT_NEAR(t.V_().Get(v_Sight).x, -1.0f, 1e-5f) << "not allowed: turned round";
}

TEST(VeshManSight, WithoutTurnAllowedAndNoSpeedTheBodyStaysAndTheGapIsRefreshed)
{
    Turner t(contentkit::Assign(v_WantedSight, {1, 0, 0}));
    const V before = t.V_().Get(v_Sight);
    // The event wrote the wanted sight without going through VeshMan_fnv_SetWantedSight, so the
    // gap is still 0 until the update works it out.
    ASSERT_EQ(t.V_().Get(f_SightGap), 0.0f);
    VeshMan_fnv_UpdateSight(t.S());
    EXPECT_FLOAT_EQ(t.V_().Get(v_Sight).x, before.x);
    EXPECT_FLOAT_EQ(t.V_().Get(v_Sight).y, before.y);
    EXPECT_NEAR(t.V_().Get(f_SightGap), kHalfPi, 1e-4f);
}

TEST(VeshManSight, AnAttackTurnsAtTwiceTheSpeedAndAccelerationAndTheSpeedDecays)
{
    for (int32_t action : {140, 16})
    {
        std::vector<contentkit::EnemyAssign> set = contentkit::Assign(v_WantedSight, {1, 0, 0});
        set.push_back(contentkit::Assign(b_ItemTurnFlag, 1));
        set.push_back(contentkit::Assign(f_TurnAccel, 6.0f));
        set.push_back(contentkit::Assign(f_MaxTurnSpeed, 3.0f));
        set.push_back(contentkit::Assign(i_Behavior, action));
        Turner t(set);
        const float boost = action == 140 ? 2.0f : 1.0f;
        VeshMan_fnv_UpdateSight(t.S());
        EXPECT_FLOAT_EQ(t.V_().Get(f_SpeedBoost), boost) << action;
        EXPECT_NEAR(t.V_().Get(f_TurnSpeed), herotest::kFrame * 6.0f * boost, 1e-5f) << action;
        EXPECT_LT(t.V_().Get(v_Sight).y, 0.0f) << "turning";
        EXPECT_GT(t.V_().Get(v_Sight).x, 0.0f);
        // Speed limit and acceleration are boosted alike, so both behaviours need 3 / 6 = 0.5 s to
        // reach the maximum. That is 30 steps of 1/60 s, and 120 leave ample margin.
        for (int i = 0; i < 120; ++i) VeshMan_fnv_UpdateSight(t.S());
        EXPECT_NEAR(t.V_().Get(f_TurnSpeed), 3.0f * boost, 1e-5f) << "at most the behaviour's maximum";
    }
    // Not allowed any more: down by 90 a second, not below 0.
    std::vector<contentkit::EnemyAssign> set = contentkit::Assign(v_WantedSight, {1, 0, 0});
    set.push_back(contentkit::Assign(f_TurnSpeed, 3.0f));
    Turner t(set);
    VeshMan_fnv_UpdateSight(t.S());
    // One step of 1/60 s takes off 90 / 60 = 1.5, so 3.0 falls to 1.5 and then to 0.
    EXPECT_NEAR(t.V_().Get(f_TurnSpeed), 1.5f, 1e-5f);
    VeshMan_fnv_UpdateSight(t.S());
    EXPECT_EQ(t.V_().Get(f_TurnSpeed), 0.0f);
}
}  // namespace soldier_sight_test
