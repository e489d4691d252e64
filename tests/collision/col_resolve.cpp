// Report resolution of one iteration: which floor and wall reports act,
// mutual pushes, the wall nudge and the restore request.

#include "PhysicsScene.h"

#include "collision/COLresolve.h"

namespace
{
using namespace phys;

// Puts reports straight into the scene's table, runs one round of resolution and reads back the
// ball's position, the report flags and the objects' states. Because the reports do not pass
// through COL_Report_Add, none is superseded before the round starts, and each mark found
// afterwards was set by the round. The context and the last-iteration flag are globals that
// outlive a test, so SetUp puts back the fields the round depends on.
struct Resolve : public ::testing::Test
{
    Scene s;
    OBJ_tdst_GameObject* ball = nullptr;
    OBJ_tdst_GameObject* floor = nullptr;
    void SetUp() override
    {
        floor = s.MeshObject(Mesh::Floor(10, 1));
        ball = s.Ball({0, 0, 5}, 1.0f, true, false);
        COL_tdst_Context& c = COL_gst_Context;
        c.pst_World = &s.world;
        c.b_UseStart = 0;
        c.ul_StartIndex = 0;
        c.uc_NbRetests = 0;
        s.world.ul_NbReports = 0;
        COL_gb_LastIteration = 0;
    }
    // Null objects stand for the ball as A and the floor as B. The returned reference points into
    // the world's table, so changes the round makes to the report show through it.
    COL_tdst_Report& Add(uint32_t flags, V push, V normal, OBJ_tdst_GameObject* a = nullptr,
                         OBJ_tdst_GameObject* b = nullptr)
    {
        COL_tdst_Report& r = s.world.pst_CollisionReports[s.world.ul_NbReports++];
        r = COL_tdst_Report{};
        r.pst_A = a ? a : ball;
        r.pst_B = b ? b : floor;
        r.st_Push = push;
        r.st_Normal = normal;
        r.ul_Flags = flags;
        r.l_Triangle = r.l_Element = -1;
        // The context keeps its own count, which has to follow the world's after each direct
        // write.
        COL_gst_Context.ul_NbReports = s.world.ul_NbReports;
        return r;
    }
    bool Retested(OBJ_tdst_GameObject* o)
    {
        // Only the first uc_NbRetests entries are valid; later ones may be left from an earlier
        // test, as the context is global.
        for (uint32_t i = 0; i < COL_gst_Context.uc_NbRetests; ++i)
            if (COL_gst_Context.apst_Retest[i] == o) return true;
        return false;
    }
};

// 0x40 marks a floor and 0x80 a wall. The swept wall has 0x10 where the static kinds have 0x20.
constexpr uint32_t kStaticFloor = 0x61, kStaticWall = 0xA1, kSweptWall = 0x91;

TEST_F(Resolve, HighestFloorPushAloneActs)
{
    Add(kStaticFloor, {0, 0, 0.1f}, {0, 0, 1});
    Add(kStaticFloor, {0, 0, 0.3f}, {0, 0, 1});
    COL_ResolveRound(&COL_gst_Context);
    // The pushes are not added up: 5 + 0.3 = 5.3, not 5.4.
    EXPECT_FLOAT_EQ(Scene::Pos(ball).z, 5.3f);
    EXPECT_FLOAT_EQ(s.Report(0).st_Push.z, 0.3f) << "the best push is copied into the first slot";
    EXPECT_TRUE(s.Report(1).ul_Flags & 0x1000);
    EXPECT_FALSE(s.Report(0).ul_Flags & 0x1000);
    EXPECT_TRUE(Scene::Dyn(ball)->ul_Flags & DYN_C_OnGround);
}

TEST_F(Resolve, FloorPostponesTheWall)
{
    Add(kStaticFloor, {0, 0, 0.1f}, {0, 0, 1});
    Add(kStaticWall, {0.2f, 0, 0}, {1, 0, 0});
    COL_ResolveRound(&COL_gst_Context);
    EXPECT_TRUE(s.Report(1).ul_Flags & 0x1000) << "the wall waits for a later iteration";
    EXPECT_FLOAT_EQ(Scene::Pos(ball).z, 5.1f);
    EXPECT_EQ(Scene::Pos(ball).x, 0.0f);
    // The ball is queued for another test, which gives the postponed wall its chance after the
    // floor has lifted the ball.
    EXPECT_TRUE(Retested(ball));
    EXPECT_TRUE(Scene::Zones(ball)->uw_State & 0x10);
}

struct WallCase
{
    const char* name;
    uint32_t first, second;
    // The pushes act along x and the ball starts at x = 0, so applied is also its expected x.
    float pushFirst, pushSecond, applied;
};
class Walls : public Resolve, public ::testing::WithParamInterface<WallCase>
{
};

TEST_P(Walls, OneWallActs)
{
    const WallCase& k = GetParam();
    Add(k.first, {k.pushFirst, 0, 0}, {1, 0, 0});
    Add(k.second, {k.pushSecond, 0, 0}, {1, 0, 0});
    COL_ResolveRound(&COL_gst_Context);
    EXPECT_FLOAT_EQ(Scene::Pos(ball).x, k.applied);
    // The sum is 0x1000 only if exactly one report is marked; none would give 0 and both 0x2000.
    EXPECT_EQ((s.Report(0).ul_Flags & 0x1000) + (s.Report(1).ul_Flags & 0x1000), 0x1000u) << "one is superseded";
    EXPECT_TRUE(Scene::Dyn(ball)->ul_Flags & DYN_C_WallContact);
    EXPECT_TRUE(Scene::Zones(ball)->uw_State & 0x40);
}

// Between two static walls the smaller push acts, the reverse of COL_Report_Add, where the larger
// one survives. A swept wall wins over a static one in either order, even with the larger push of
// 0.3.
INSTANTIATE_TEST_SUITE_P(Kinds, Walls,
                         ::testing::Values(WallCase{"StaticSmallerPush", kStaticWall, kStaticWall, 0.2f, 0.1f, 0.1f},
                                           WallCase{"SweptBeatsStatic", kStaticWall, kSweptWall, 0.1f, 0.3f, 0.3f},
                                           WallCase{"SweptFirstStays", kSweptWall, kStaticWall, 0.3f, 0.1f, 0.3f}),
                         [](const ::testing::TestParamInfo<WallCase>& i) { return std::string(i.param.name); });

TEST_F(Resolve, WallKeptToTheLastIterationNudgesUnlessPutBack)
{
    for (int putBack = 0; putBack < 2; ++putBack)
    {
        // Both passes share one fixture, so the position, counts and state changed by the first
        // are set again by hand.
        Scene::Pos(ball) = {0, 0, 5};
        s.world.ul_NbReports = 0;
        COL_gst_Context.uc_NbRetests = 0;
        Scene::Zones(ball)->ul_Nudge = 1;
        Scene::Zones(ball)->uw_State = putBack ? 0x0002 : 0;
        Add(kStaticWall, {0.1f, 0, 0}, {1, 0, 0});
        COL_gb_LastIteration = 1;
        COL_ResolveRound(&COL_gst_Context);
        // The nudge leaves the ball at 0.095, which is 0.005 short of the full push. State bit
        // 0x0002 turns it off and the whole 0.1 is applied.
        EXPECT_FLOAT_EQ(Scene::Pos(ball).x, putBack ? 0.1f : 0.095f) << "put back " << putBack;
    }
    COL_gb_LastIteration = 0;
}

TEST_F(Resolve, RestoreRequestPutsTheObjectBackAtItsStoredPlace)
{
    Scene::Zones(ball)->pst_Matrix->T = {0, 0, 4.5f};
    Scene::Zones(ball)->uw_State = 0x8000;
    Add(kStaticFloor, {0, 0, 0.1f}, {0, 0, 1});
    COL_ResolveRound(&COL_gst_Context);
    // The floor push alone would give 5.1. The stored 4.5 wins, and the request bit is cleared so
    // that it acts only once.
    EXPECT_FLOAT_EQ(Scene::Pos(ball).z, 4.5f);
    EXPECT_FALSE(Scene::Zones(ball)->uw_State & 0x8000);
}

TEST_F(Resolve, MutualPushMovesTheSlowerPushableBack)
{
    OBJ_tdst_GameObject* crate = s.Ball({1.5f, 0, 5}, 1.0f, true, false);
    // Both objects are made pushable; the speed set below then decides which of them gives way.
    for (OBJ_tdst_GameObject* o : {ball, crate}) Scene::Dyn(o)->ul_Flags |= DYN_C_Pushable;
    const V fast = {5, 0, 0};
    DYN_SetSpeedVector(Scene::Dyn(ball), &fast);
    Add(kStaticWall, {-0.5f, 0, 0}, {-1, 0, 0}, ball, crate);
    COL_ResolveRound(&COL_gst_Context);
    ASSERT_EQ(s.Count(), 2u) << "the reversed report is appended";
    EXPECT_EQ(s.Report(1).pst_A, crate);
    // The reversed report swaps A and B and negates the push, so the crate goes from 1.5 to 1.5 +
    // 0.5 = 2.0.
    EXPECT_FLOAT_EQ(s.Report(1).st_Push.x, 0.5f);
    EXPECT_FLOAT_EQ(Scene::Pos(crate).x, 2.0f) << "the crate is pushed away";
    EXPECT_FLOAT_EQ(Scene::Pos(ball).x, 0.0f) << "the pusher keeps its place";
    EXPECT_TRUE(Retested(crate));
}

TEST_F(Resolve, MutualPushOnAFullTableAppendsAndSupersedesNothing)
{
    OBJ_tdst_GameObject* crate = s.Ball({1.5f, 0, 5}, 1.0f, true, false);
    for (OBJ_tdst_GameObject* o : {ball, crate}) Scene::Dyn(o)->ul_Flags |= DYN_C_Pushable;
    // Leaves one free slot, which the next Add takes, so there is no room for a reversed report.
    // The slots before it are not filled, which is why COL_Report_AddMutual is called directly
    // instead of a whole round.
    s.world.ul_NbReports = COL_Cul_MaxReports - 1;
    COL_tdst_Report& r = Add(kStaticWall, {-0.5f, 0, 0}, {-1, 0, 0}, ball, crate);
    EXPECT_FALSE(COL_Report_AddMutual(&r, &COL_gst_Context));
    EXPECT_EQ(s.Count(), COL_Cul_MaxReports);
    // The original report must stay unmarked when its reverse cannot be stored, or neither push
    // would be left to act.
    EXPECT_FALSE(r.ul_Flags & 0x1000);
}

}  // namespace
