// The link-network flyer on kit worlds with kit link sets: its wake and
// stop messages, the choice of nodes (a node without a further link, the
// link set kept without a second object), the animation frequency by its
// vertical speed and the slow-down that content starts.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/EnemyWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/enemies/small/LinkFlyerVars.h"
#include "scripts/support/EnemyWorld.h"

namespace flyer_test
{
using namespace enemy::flyer;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

constexpr uint32_t kFlightKey = 0x6c000306u;
constexpr int32_t kSlowEvent = 12;

std::vector<contentkit::EnemyAction> Actions()
{
    return {contentkit::EnemyAction(0), contentkit::EnemyAction(1), contentkit::EnemyAction(2)};
}

struct FlyerScene
{
    /// The flyer at the origin on the first network's link set; networks
    /// of the nodes and links given.
    FlyerScene(const std::vector<std::vector<V>>& nets, const std::vector<std::vector<EnemyWorld::Link>>& links,
               contentkit::EnemyModel m = contentkit::LinkFlyerModel())
    {
        for (size_t i = 0; i < nets.size(); ++i) w.Network(nets[i], links[i]);
        m.SetKey(k_LinkSet, w.NetworkKey(0));
        w.AddOther(m, contentkit::kLinkFlyerModelKey, {0, 0, 0}, 0.5f, Actions());
        w.Load();
    }
    OBJ_tdst_GameObject* F() const { return w.others.at(0); }
    Vars Fv() const { return Vars(AI_InstanceOfObject(F())); }
    OBJ_tdst_GameObject* Node() const { return AI_ValueToObject(Fv().Get(o_Node)); }
    void Send(int32_t value3, OBJ_tdst_GameObject* second = nullptr)
    {
        const V zero{0, 0, 0};
        AI_EvalFunc_MSGSendFull_C(F(), 2, nullptr, second, &zero, &zero, 0, 0, value3, 0);
    }
    EnemyWorld w;
};

bool Same(const V& a, const V& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(LinkFlyer, AWakeHeadsForTheRootAndAStopEndsTheFlight)
{
    FlyerScene s({{{12, 0, 0}, {40, 0, 0}}}, {{{0, 1, 0}}});
    s.w.Frame();
    EXPECT_EQ(talwe::SlotKey(s.F(), 2), 0u) << "asleep until woken";
    EXPECT_TRUE(uint32_t(s.Fv().Get(i_Flags)) & kInitialised);
    s.Send(550);
    s.w.Frame();
    EXPECT_EQ(talwe::SlotKey(s.F(), 2), kFlightKey);
    EXPECT_EQ(s.Node(), s.w.Node(0, 0));
    EXPECT_TRUE(Same(s.Fv().Get(v_FlyTarget), V{12, 0, 0}));
    const V nearRoot{9, 0, 0};
    AI_EvalFunc_OBJSetPos_C(s.F(), &nearRoot);
    s.w.Frame();
    EXPECT_EQ(s.Node(), s.w.Node(0, 1)) << "within 5 of the root: on to the next node";
    s.Send(527);
    s.w.Frame();
    EXPECT_EQ(talwe::SlotKey(s.F(), 2), 0u);
}

TEST(LinkFlyer, ANodeWithoutALinkClearsTheNodeKeepsTheTargetThenStartsFromTheRoot)
{
    // Root 0 -> 1, node 1 has no link; all within 5 of the flyer.
    FlyerScene s({{{1, 0, 0}, {2, 0, 0}}}, {{{0, 1, 0}}});
    s.Send(550);
    OBJ_tdst_GameObject *root = s.w.Node(0, 0), *end = s.w.Node(0, 1);
    auto next = [&](OBJ_tdst_GameObject* n) { return n == root ? end : n == end ? nullptr : root; };
    s.w.Frame();
    OBJ_tdst_GameObject* last = s.Node();
    V lastTarget = s.Fv().Get(v_FlyTarget);
    int cleared = 0;
    for (int i = 0; i < 9; ++i)
    {
        s.w.Frame();
        EXPECT_EQ(s.Node(), next(last)) << i;
        if (!s.Node())
        {
            ++cleared;
            EXPECT_TRUE(Same(s.Fv().Get(v_FlyTarget), lastTarget)) << "the target is kept";
        }
        last = s.Node();
        lastTarget = s.Fv().Get(v_FlyTarget);
    }
    EXPECT_EQ(cleared, 3);
}

TEST(LinkFlyer, AWakeWithoutASecondObjectKeepsTheLinkSet)
{
    FlyerScene s({{{40, 0, 0}, {80, 0, 0}}, {{0, 40, 0}, {0, 80, 0}}}, {{{0, 1, 0}}, {{0, 1, 0}}});
    s.Send(550, s.w.Node(1, 0));
    s.w.Frame();
    EXPECT_EQ(s.Node(), s.w.Node(1, 0)) << "the second object's link set";
    s.Send(550);
    s.w.Frame();
    EXPECT_EQ(s.Node(), s.w.Node(1, 0)) << "kept";
}

TEST(LinkFlyer, TheAnimationFrequencyFollowsTheVerticalSpeed)
{
    struct Case
    {
        V node;
        float frequency;
    };
    // Climbing at 4 or more: 30; sinking at -1 or faster: 10; level: 14.
    const Case cases[] = {{{0, 0, 400}, 30.0f}, {{0, 0, -400}, 10.0f}, {{400, 0, 0}, 14.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        FlyerScene s({{c.node, {0, 800, 0}}}, {{{0, 1, 0}}});
        s.Send(550);
        s.w.Run(3.0f);
        EXPECT_NEAR(s.Fv().Get(f_AnimFreq), c.frequency, 0.05f);
    }
}

TEST(LinkFlyer, ContentsSlowDownFloorsTheTimeFactorThenItClimbsBack)
{
    // Content starts a slow-down as its procedures do: the flag, and the AI
    // time of the start.
    contentkit::EnemyModel m = contentkit::LinkFlyerModel();
    m.OnEvent(kSlowEvent, 0x3d1e0f01u,
              {contentkit::Assign(i_Flags, kSlowing), contentkit::AssignAiTime(f_SlowStart)});
    FlyerScene s({{{40, 0, 0}, {80, 0, 0}}}, {{{0, 1, 0}}}, m);
    s.w.Run(0.5f);
    EXPECT_FLOAT_EQ(s.Fv().Get(f_TimeFactor), 1.0f);
    AI_TriggerEvent(s.F(), kSlowEvent);
    EXPECT_FLOAT_EQ(s.Fv().Get(f_SlowStart), AI_EvalFunc_TIMEGet_C());
    s.w.Run(6.0f);
    EXPECT_TRUE(s.Fv().Get(i_Flags) & kSlowing);
    EXPECT_FLOAT_EQ(s.Fv().Get(f_TimeFactor), 0.05f);
    EXPECT_FLOAT_EQ(s.F()->pst_Extended->f_TimeFactor, 0.05f);
    s.w.Run(4.5f);  // past 10 s from the slow start
    EXPECT_FALSE(s.Fv().Get(i_Flags) & kSlowing);
    s.w.Run(8.0f);
    EXPECT_FLOAT_EQ(s.Fv().Get(f_TimeFactor), 1.0f);
    EXPECT_FLOAT_EQ(s.F()->pst_Extended->f_TimeFactor, 1.0f);
}
}  // namespace flyer_test
