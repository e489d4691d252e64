// Leaving a hold: the knock-off's damage and fall or death, the drop from a
// hang measured from the hands, and the release of a column by sub-state.
// The hero hangs in the air 5 m above a floor.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace droptest
{
using herotest::kNoKey;
constexpr uint32_t kDropAir = 0xbb000016u, kRewind = 0xbb000017u;
using herotest::kFrame;

/// The hero as its setup leaves it (life 100).
/// The hero at the origin, the room's floor 5 m below (or right under him:
/// onFloor), after three frames.
std::unique_ptr<HeroWorld> Above(bool protectedLife = false, bool onFloor = false)
{
    contentkit::HeroModel m;
    for (uint32_t key : {kDropAir, 0xbb000028u, kRewind}) m.functionKeys.push_back(key);
    m.freeRoot = true;
    m.actions.clear();
    for (uint16_t a : {0, 1, 59, 62, 64, 65, 130, 159, 160, 237, 312, 396}) m.actions.push_back({a});
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    m.initWords[b_LifeProtected.offset] = protectedLife ? 1 : 0;
    auto w = std::make_unique<HeroWorld>(m);
    w->room = {{{0, 0, onFloor ? 0.0f : -5.0f}, {-4, -4, -0.2f, 4, 4, 0}}};
    w->Load();
    for (int i = 0; i < 3; ++i) w->Frame(kFrame);
    const MATH_tdst_Vector at{0, 0, 0}, sight{0, -1, 0};
    AI_EvalFunc_OBJSetPos_C(w->hero, &at);
    AI_EvalFunc_OBJSetSight_C(w->hero, &sight);
    return w;
}

TEST(HeroKnockOff, TheDamageIsRoundedToEvenAndTheHeroFallsFromItsHands)
{
    const struct
    {
        float damage;
        bool protectedLife;
        int32_t left;
    } cases[] = {{12.5f, false, 88}, {13.5f, false, 86}, {12.5f, true, 100}, {-3.0f, false, 100},
                 {std::nanf(""), false, 100}};
    for (const auto& c : cases)
    {
        auto w = Above(c.protectedLife);
        Kaelor_fnv_SetHangType(w->hero, 1);
        const float before = AI_EvalFunc_TIMEGet_C();
        Kaelor_fnv_KnockOffHold(w->hero, c.damage);
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(i_Life), c.left) << c.damage;
        EXPECT_EQ(v.Get(b_KnockedOff), 1);
        EXPECT_EQ(v.Get(f_HurtTime), before);
        EXPECT_EQ(Slot2(*w), kDropAir);
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 396);
        EXPECT_EQ(v.Get(b_FallStartKnown), 1);
        EXPECT_FLOAT_EQ(v.Get(f_FallStartZ), 1.4f) << "measured from the hands";
        // The hands 0.5 m in front of him (the hang offset's -y: along the
        // sight), where he held the edge.
        const MATH_tdst_Vector hands = v.Get(v_FallStartPos);
        EXPECT_FLOAT_EQ(hands.x, 0.0f);
        EXPECT_FLOAT_EQ(hands.y, -0.5f);
        EXPECT_FLOAT_EQ(hands.z, 1.4f);
    }
}

TEST(HeroKnockOff, NoLifeLeftStartsTheFallToDeath)
{
    auto w = Above();
    Kaelor_fnv_KnockOffHold(w->hero, 150.0f);
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(i_Life), 0);
    EXPECT_EQ(v.Get(i_State), 21);
    EXPECT_EQ(v.Get(i_SubState), 2101);
    EXPECT_EQ(v.Get(mi_FollowAction), 64);
    EXPECT_EQ(v.Get(mi_FollowEndAction), 65);
    EXPECT_FLOAT_EQ(v.Get(mf_DeathDelay), 4.0f);
    EXPECT_EQ(Slot2(*w), kRewind);
}

TEST(HeroDropFromHang, TheHeroFallsBackFromTheHandsWithTheEdgesDropAction)
{
    // Without an edge below, the drop plays the sixth hang action of the set.
    // The fall starts at the hands: the hang offset turned into the world
    // (its -y along the sight, in front of him), from where he stepped back.
    const struct
    {
        int32_t type, action, plays;
        float handsY, handsZ;
    } cases[] = {{1, -2, 130, -0.49f, 1.4f}, {2, -2, 159, 0.01f, 2.4f}, {1, 160, 160, -0.49f, 1.4f}};
    for (const auto& c : cases)
    {
        auto w = Above();
        Kaelor_fnv_SetHangType(w->hero, c.type);
        Kaelor_fnv_DropFromHang(w->hero, c.action);
        Vars v = w->Vars();
        EXPECT_EQ(Slot2(*w), kDropAir) << c.type << " " << c.action;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.plays) << c.type << " " << c.action;
        EXPECT_FLOAT_EQ(v.Get(f_FallStartZ), c.handsZ);
        const MATH_tdst_Vector hands = v.Get(v_FallStartPos);
        EXPECT_FLOAT_EQ(hands.x, 0.0f);
        EXPECT_FLOAT_EQ(hands.y, c.handsY);
        EXPECT_FLOAT_EQ(hands.z, c.handsZ);
        EXPECT_EQ(v.Get(f_HangDropTime), AI_EvalFunc_TIMEGet_C());
        MATH_tdst_Vector p;
        AI_EvalFunc_OBJGetPos_C(w->hero, &p);
        EXPECT_FLOAT_EQ(p.y, 0.01f) << "a step back against the sight (-y)";
    }
}

TEST(HeroReleaseFromColumn, TheColumnsSubStateChoosesTheFallOrOnlyReports)
{
    const struct
    {
        int32_t subState;
        bool falls;
    } cases[] = {{1091, true}, {1093, true}, {1095, false}};
    for (const auto& c : cases)
    {
        // On a floor: the ground movement's fall check leaves slot 2 alone,
        // so only the release can put the air behaviour there.
        auto w = Above(false, true);
        const uint32_t before = Slot2(*w);
        ASSERT_NE(before, kDropAir);
        // The sub-state the column behaviour keeps while the hero holds it
        // (that behaviour is not written yet).
        w->Vars().Set(i_SubState, c.subState);
        Kaelor_fn_ReleaseFromColumn(w->hero, -2);
        EXPECT_EQ(Slot2(*w) == kDropAir, c.falls) << c.subState;
        if (!c.falls)
        {
            EXPECT_EQ(Slot2(*w), before);
        }
        EXPECT_EQ(w->Vars().Get(i_TrackedSound), -2);
    }
}
}  // namespace droptest
