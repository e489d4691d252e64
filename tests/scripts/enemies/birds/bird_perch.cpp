// The flying creature's perching on kit birds: a side-by-side neighbour
// jostled half a second after it is found, the pose it answers with by the
// facing of the two, a wall that counts as a neighbour but is jostled by
// nobody, and an engaged bird that leaves its perch at once.

#include <gtest/gtest.h>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "platform/crt/CRTrand.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "BirdScene.h"

namespace bird_perch_test
{
using namespace enemy::bird;
using namespace birdtest;

constexpr uint32_t kPerchedIdle = 0x0a0005a4u, kLook = 0x6c000351u, kBeside = 0x6c000353u,
                   kJostled = 0x6c00038cu, kPatrolDelay = 0x6c000226u;

/// Bird 0 perched on side 1 (its side ray along +x), with bird 1 (no side,
/// perch pose 33) or a wall a metre to its right.
struct Perch
{
    Perch(bool neighbourIsBird, bool facing)
    {
        s.AddBird({2, -3, 0}, [](contentkit::EnemyModel& m) { m.Set(i_PerchSide, 1); });
        if (neighbourIsBird)
            s.AddBird({3, -3, 0}, [](contentkit::EnemyModel& m) { m.Set(i_PerchActionC, 33); });
        else
            s.w.world.room.push_back({{3, -3, 0}, {-0.2f, -2.0f, 0.0f, 0.2f, 2.0f, 3.0f}});
        net = s.w.Network({{2, -3, 0}, {3, -3, 0}, {0, 4, 3}}, {{0, 2, 0}, {1, 2, 0}, {2, 0, 0}});
        s.Load();
        if (neighbourIsBird && !facing)
        {
            const V back{0, 1, 0}, up{0, 0, 1};  // its sight turned to +y, the first's is -y
            AI_EvalFunc_OBJSetSightUp_C(s.B(1), &back, &up);
        }
        for (size_t i = 0; i < (neighbourIsBird ? 2u : 1u); ++i) s.Command(i, 4.0f, s.w.Node(net, i), nullptr);
        s.w.Frame();
    }
    BirdScene s;
    size_t net = 0;
};

TEST(BirdPerch, ANeighbourIsJostledHalfASecondLaterAndAnswersByTheFacingOfTheTwo)
{
    for (const bool facing : {true, false})
    {
        SCOPED_TRACE(facing ? "same facing" : "opposite facing");
        CRT_srand(11);
        Perch p(true, facing);
        BirdScene& s = p.s;
        ASSERT_EQ(s.Slot2(0), kPerchedIdle);
        ASSERT_EQ(s.Bv(0).Get(i_State), kPerched);
        EXPECT_EQ(s.Bv(0).Get(i_PerchActionC), 32) << "side 1";
        float beside = -1.0f, jostled = -1.0f;
        for (int f = 0; f < 60 * 60 && jostled < 0.0f; ++f)
        {
            s.w.Frame();
            const float now = AI_EvalFunc_TIMEGet_C();
            if (beside < 0.0f && s.Slot2(0) == kBeside) beside = now;
            if (AI_EvalFunc_ACTGetAction_C(s.B(1)) == 37) jostled = now;
        }
        ASSERT_GT(beside, 0.0f) << "the first bird found its neighbour";
        ASSERT_GT(jostled, 0.0f);
        EXPECT_NEAR(jostled - beside, 0.5f, 2.5f * herotest::kFrame) << "half a second after the last look";
        EXPECT_EQ(s.Bv(0).Get(o_PerchTrigger), 0u) << "jostled once";
        EXPECT_EQ(s.Bv(1).Get(i_PerchActionC), facing ? 32 : 33);
        s.w.Frame();
        EXPECT_EQ(s.Slot2(1), kJostled) << "it answers the jostle";
    }
}

TEST(BirdPerch, AWallCountsAsANeighbourButNobodyIsJostled)
{
    CRT_srand(11);
    Perch p(false, true);
    BirdScene& s = p.s;
    bool beside = false;
    for (int f = 0; f < 60 * 60 && !beside; ++f)
    {
        s.w.Frame();
        beside = s.Slot2(0) == kBeside;
        ASSERT_EQ(s.Bv(0).Get(o_PerchTrigger), 0u);
    }
    ASSERT_TRUE(beside) << "the wall counted as a neighbour";
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.B(0)), 30) << "its neighbour pose";
    EXPECT_EQ(s.Bv(0).Get(i_PerchCount), 1);
}

TEST(BirdPerch, AnEngagedPerchedBirdLeavesAtTheNextFrame)
{
    for (const bool looking : {false, true})
    {
        SCOPED_TRACE(looking ? "while looking for a neighbour" : "idle");
        CRT_srand(11);
        Perch p(false, true);
        BirdScene& s = p.s;
        for (int f = 0; looking && f < 60 * 60 && s.Slot2(0) != kLook; ++f) s.w.Frame();
        ASSERT_EQ(s.Slot2(0), looking ? kLook : kPerchedIdle);
        s.Command(0, 1.0f, nullptr, nullptr);
        s.w.Frame();
        EXPECT_EQ(s.Bv(0).Get(b_Engaged), 1);
        EXPECT_EQ(s.Slot2(0), kPatrolDelay);
        EXPECT_TRUE(AI_EvalFunc_COLGetActiveZones_C(s.B(0)) & 0x1) << "its zone 0 back on";
        EXPECT_EQ(s.Bv(0).Object(o_PathNode), s.w.Node(p.net, 2)) << "the next node of its network";
    }
}
}  // namespace bird_perch_test
