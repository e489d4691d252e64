// The companion's main track and paths on a kit grid: no path and its
// throttled retry, the arrival distance near the hero, the turn-around
// actions, the run frequency ramp, an order's wait on arrival and her call
// to the hero when he is far ahead; and, with her kit's walk and run
// carrying her (root motion handed to her dynamics), her path over the
// relief: a gap she jumps (a long jump set along the grid's dominant axis), a
// wall whose top she climbs by its height, an edge she drops from only when
// the fall is long enough to need her hang.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/CompanionVoiceRoad.h"

namespace
{
using namespace talwe;
using companiontest::CompanionWorld;
using companiontest::V;
using herotest::HeroWorld;

/// 24 by 9 cells of 1 m from (-12, -4.5); the cell of (8.5, 0) walled in.
std::vector<std::string> Rows(bool walled)
{
    std::vector<std::string> rows(9, std::string(24, '.'));
    if (walled)
        for (int y = 3; y <= 5; ++y)
            for (int x = 19; x <= 21; ++x)
                if (y != 4 || x != 20) rows[size_t(y)][size_t(x)] = '#';
    return rows;
}

void Grid(CompanionWorld& w, bool walled = false)
{
    w.e.Grid(Rows(walled), -12.0f, -4.5f);
}

void Put(OBJ_tdst_GameObject* o, V at)
{
    AI_EvalFunc_OBJSetPos_C(o, &at);
}

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(CompanionPaths, NoWayIsNoPathRetriedOneFrameIn55)
{
    CompanionWorld w;
    Grid(w, true);
    const uint32_t goal = w.AddMark({8.5f, 0, 0});
    w.Load();
    Talwe_fnv_GoToObject(w.c, w.Object(goal));
    const Vars v = w.Vars();
    EXPECT_EQ(v.Get(b_NoPath), 1);
    EXPECT_EQ(v.Get(i_PathIndex), -1);
    w.Run(1.0f);
    EXPECT_EQ(v.Get(b_NoPath), 1);
    // The goal steps out of its walls: she finds the way on her next retry
    // frame.
    Put(w.Object(goal), {6.5f, 0, 0});
    int frames = 0;
    while (v.Get(b_NoPath) && frames < 200)
    {
        w.Frame();
        ++frames;
    }
    EXPECT_GE(frames, 1);
    // Her retry frames are one in 11 and one in 5 of the AI pass counter, a
    // byte: 55 apart, up to 91 across its wrap (where the run of earlier
    // tests left the counter decides which).
    EXPECT_LE(frames, 91);
    EXPECT_NE(v.Get(i_PathIndex), -1);
}

TEST(CompanionPaths, OffEveryGridIsNoPathAndInHerOwnCellSheHasArrived)
{
    const struct
    {
        const char* what;
        V at, goal;
        int32_t noPath, count;
        bool arrived;
    } cases[] = {
        {"the destination off every grid", {2, 0, 0}, {40, 40, 0}, 1, 0, false},
        {"her start off every grid", {40, 0, 0}, {2, 0, 0}, 1, 0, false},
        {"the destination in her cell", {2.5f, 0, 0}, {2.7f, 0.2f, 0}, 0, 1, true},
    };
    for (const auto& k : cases)
    {
        CompanionWorld w;
        Grid(w);
        w.at = k.at;
        const uint32_t goal = w.AddMark(k.goal);
        w.Load();
        w.Frame();
        Talwe_fnv_GoToObject(w.c, w.Object(goal));
        const Vars v = w.Vars();
        EXPECT_EQ(v.Get(b_NoPath), k.noPath) << k.what;
        EXPECT_EQ(v.Get(i_PathCount), k.count) << k.what;
        EXPECT_EQ(v.Get(i_PathIndex), -1) << k.what;
        EXPECT_EQ(v.Has(move::kArrived), k.arrived) << k.what;
    }
}

TEST(CompanionPaths, FollowingTheHeroSheStopsShortOfHim)
{
    CompanionWorld w;
    Grid(w);
    const uint32_t goal = w.AddMark({-6.5f, 2, 0});
    w.Load();
    Talwe_fnv_GoToHero(w.c);
    const Vars v = w.Vars();
    EXPECT_EQ(v.Get(f_ArrivalDistance), 2.5f);
    EXPECT_EQ(v.Get(b_NoPath), 0);
    EXPECT_EQ(v.Get(i_PathIndex), v.Get(i_PathCount) - 2);
    Talwe_fnv_GoToObject(w.c, w.Object(goal));
    EXPECT_EQ(v.Get(f_ArrivalDistance), 0.5f);
}

TEST(CompanionPaths, SheStopsShortOnlyWhereHerPathEndsBelowRootTwoFromTheHerosCell)
{
    // The hero stands in the cell (5, 4); walled, his cell sends the search
    // to its first free neighbour: one beside it (1 m away), or with the four
    // beside it walled too, one across a corner (sqrt 2 away).
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> walls;
        float arrival;
    } cases[] = {
        {"his own cell", {}, 2.5f},
        {"a cell beside his", {{5, 4}}, 2.5f},
        {"a cell across a corner", {{5, 4}, {5, 3}, {6, 4}, {5, 5}, {4, 4}}, 0.5f},
    };
    for (const auto& k : cases)
    {
        CompanionWorld w;
        std::vector<std::string> rows = Rows(false);
        for (const auto& [x, y] : k.walls) rows[size_t(y)][size_t(x)] = '#';
        w.e.Grid(rows, -12.0f, -4.5f);
        w.Load();
        Put(w.hero(), {-6.5f, 0, 0});
        w.Frame();
        Talwe_fnv_GoToHero(w.c);
        const Vars v = w.Vars();
        ASSERT_EQ(v.Get(b_NoPath), 0) << k.what;
        EXPECT_EQ(v.Get(f_ArrivalDistance), k.arrival) << k.what;
    }
}

// The turn away from her way: the dot of her sight with the way wanted
// below -0.707107 (more than 135 degrees off) turns her before she goes:
// action 7 when her next action was a stand of her idle delay (2) or a
// walk (4), 6 after her plain stand (1).
TEST(CompanionMain, FacingAwayFromHerWaySheTurnsByWhatSheWasDoing)
{
    const struct
    {
        float idleDelay, facing;  // her facing in degrees from +x; her way is -x
        int32_t action;
    } cases[] = {{0.0f, 0, 6}, {5.0f, 0, 7}, {5.0f, 44, 7}, {5.0f, 46, 4}, {0.0f, 46, 3}};
    for (const auto& k : cases)
    {
        const std::string what = std::to_string(k.idleDelay) + " idle, facing " + std::to_string(k.facing);
        CompanionWorld w;
        // A corridor along y = 0: her way is straight along -x.
        std::vector<std::string> rows(9, std::string(24, '#'));
        rows[4] = std::string(24, '.');
        w.e.Grid(rows, -12.0f, -4.5f);
        w.companion.Set(f_IdleDelay, k.idleDelay);
        const uint32_t goal = w.AddMark({-0.5f, 0, 0});
        w.Load();
        Orient(w.c, {-1, 0, 0});
        w.Frame();
        const Vars v = w.Vars();
        // She stands by the hero, facing him.
        ASSERT_EQ(v.Get(i_PathIndex), -1) << what;
        ASSERT_EQ(v.Get(i_NextAction), k.idleDelay > 0.0f ? 2 : 1) << what;
        const float r = k.facing * 0.017453293f;
        Orient(w.c, {std::cos(r), std::sin(r), 0});
        Talwe_fnv_GoToObject(w.c, w.Object(goal));
        w.Frame();
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), k.action) << what;
    }
}

TEST(CompanionMain, SheTurnsAroundOnlyBeyond135Degrees)
{
    // She stands at (2, 0); the goal lies west of her, near or far.
    const struct
    {
        float goalX;
        int32_t gait, turn;  ///< the gait facing it, the action once turned away
    } cases[] = {{-0.5f, 4, 7}, {-9.5f, 5, 5}};
    for (const auto& k : cases)
    {
        CompanionWorld w;
        Grid(w);
        w.companion.Set(f_IdleDelay, 5.0f);
        const uint32_t goal = w.AddMark({k.goalX, 0, 0});
        w.Load();
        Orient(w.c, {-1, 0, 0});
        Talwe_fnv_GoToObject(w.c, w.Object(goal));
        w.Frame();
        w.Frame();
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), k.gait) << k.goalX;
        Orient(w.c, {1, 0, 0});
        w.Frame();
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), k.turn) << k.goalX;
        if (k.turn == 5)
        {
            EXPECT_EQ(w.Vars().Get(f_IdleDelay), 1.0f);
        }
    }
    CompanionWorld w;
    Grid(w);
    const uint32_t goal = w.AddMark({-9.5f, 0, 0});
    w.Load();
    Orient(w.c, {1, 0, 0});
    Talwe_fnv_GoToObject(w.c, w.Object(goal));
    w.Frame();
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), 6);
}

TEST(CompanionMain, HerRunRampsFrom15To20At5PerSecond)
{
    CompanionWorld w;
    Grid(w);
    w.Load();
    Put(w.hero(), {-9.5f, 0, 0});
    Orient(w.c, {-1, 0, 0});
    Talwe_fnv_GoToHero(w.c);
    const Vars v = w.Vars();
    w.Frame();
    w.Frame();
    ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), 5);
    const float start = v.Get(f_RunFrequency);
    w.Run(0.5f);
    EXPECT_NEAR(v.Get(f_RunFrequency) - start, 2.5f, 0.1f);
    w.Run(1.0f);
    EXPECT_EQ(v.Get(f_RunFrequency), 20.0f);
}

TEST(CompanionMain, AnOrdersWaitCountsOnlyWhileSheHasArrived)
{
    for (float wait : {-1.0f, 0.5f})
    {
        CompanionWorld w;
        Grid(w);
        const uint32_t spot = w.AddMark({2.5f, 0, 0});
        std::map<uint32_t, uint32_t> words{{order::i_OrderKind.offset, 0},
                                           {order::f_WaitTime.offset, Bits(wait)},
                                           {order::o_OrderTarget.offset, spot}};
        const uint32_t held = w.AddOrder({0, 0, 0}, words);
        w.companion.SetKey(At(ao_InitialOrders, 0), held);
        w.Load();
        const Vars v = w.Vars();
        // Frames until she has arrived, then until the order is let go.
        for (int i = 0; i < 60 && !v.Has(move::kArrived); ++i) w.Frame();
        ASSERT_EQ(v.Get(i_CurrentOrder), 0) << wait;
        ASSERT_TRUE(v.Has(move::kArrived)) << wait;
        const float arrived = Now();
        while (v.Get(At(ao_Orders, 0)) != 0 && Now() - arrived < 2.7f) w.Frame();
        if (wait < 0.0f)
        {
            EXPECT_NE(v.Get(At(ao_Orders, 0)), 0u) << "never let go";
        }
        else
        {
            EXPECT_EQ(v.Get(At(ao_Orders, 0)), 0u);
            EXPECT_GE(Now() - arrived, wait - 1e-4f) << "not before the wait";
            EXPECT_LT(Now() - arrived, wait + 2.5f * herotest::kFrame);
        }
    }
}

// Her call to the hero (line 6) with the sound on: he stands 25.5 m ahead of
// her on one long floor, at her height; her kit's run moves nothing, so she
// stays that far behind. Not in the first 5 s after her activation, then
// once.
class CompanionCallVoices : public companiontest::CompanionVoiceRoad
{
};

TEST_F(CompanionCallVoices, FarBehindTheHeroSheCallsHimOnceAfterHerFirstFiveSeconds)
{
    CompanionWorld w;
    w.e.world.room[0] = {{0, 0, 0}, {-20, -5, -0.2f, 20, 5, 0}};
    w.e.Grid(std::vector<std::string>(9, std::string(36, '.')), -18.0f, -4.5f);
    w.at = {13.0f, 0, 0};
    w.Load();
    AddHerBank();
    const float activated = AI_EvalFunc_TIMEGet_C();
    Put(w.hero(), {-12.5f, 0, 0});
    Orient(w.c, {-1, 0, 0});
    Talwe_fnv_GoToHero(w.c);
    const Vars v = w.Vars();
    const auto calls = [&] {
        std::vector<float> at;
        for (const leveltest::VoiceLog::Line& l : log.Lines())
            if (l.speaker == w.c && l.line == 6) at.push_back(l.at);
        return at;
    };
    w.Run(4.8f);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(v.Get(b_CalledHero), 0);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), 5) << "she runs after him";
    w.Run(3.2f);
    const std::vector<float> at = calls();
    ASSERT_EQ(at.size(), 1u);
    EXPECT_GE(at[0] - activated, 5.0f);
    EXPECT_EQ(v.Get(b_CalledHero), 1);
}

// The same with her run carrying her: he stands 63 m ahead, so that after
// her first five seconds of running she is still more than 20 m short of
// him; she calls once, as soon as she may, and not again in her next three
// seconds.
TEST_F(CompanionCallVoices, RunningAfterTheHeroFarAheadSheCallsHimOnceAfterHerFirstFiveSeconds)
{
    CompanionWorld w;
    w.walks = true;
    w.e.world.room[0] = {{0, 0, 0}, {-56, -5, -0.2f, 20, 5, 0}};
    w.e.Grid(std::vector<std::string>(9, std::string(72, '.')), -54.0f, -4.5f);
    w.at = {13.0f, 0, 0};
    w.Load();
    AddHerBank();
    const float activated = AI_EvalFunc_TIMEGet_C();
    Put(w.hero(), {-49.5f, 0, 0});
    Orient(w.c, {-1, 0, 0});
    Talwe_fnv_GoToHero(w.c);
    const Vars v = w.Vars();
    ASSERT_EQ(v.Get(b_NoPath), 0);
    std::vector<float> calls;
    for (int i = 0; i < 8 * 60; ++i)
    {
        w.Frame();
        for (const leveltest::VoiceLog::Line& l : log.Lines())
            if (l.speaker == w.c && l.line == 6) calls.push_back(l.at);
        log.Clear();
    }
    EXPECT_LT(PosOf(w.c).x, -10.0f) << "she ran";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(calls[0] - activated, 5.0f);
    EXPECT_LE(calls[0] - activated, 5.5f) << "as soon as she may";
}

constexpr int kFrames = 600;  // 10 s: any of the walks below takes less

float Dist2D(V a, V b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(CompanionMoves, HerWalkTakesHerAlongHerPathToItsEnd)
{
    CompanionWorld w;
    w.walks = true;
    w.e.Grid(std::vector<std::string>(9, std::string(12, '.')), -6.0f, -4.5f);
    const uint32_t goal = w.AddMark({-3.5f, 2, 0});
    w.Load();
    Talwe_fnv_GoToObject(w.c, w.Object(goal));
    const Vars v = w.Vars();
    ASSERT_EQ(v.Get(b_NoPath), 0);
    int frames = 0;
    for (; frames < kFrames && v.Get(i_PathIndex) != -1; ++frames) w.Frame();
    EXPECT_EQ(v.Get(i_PathIndex), -1) << "she reached the path's end";
    EXPECT_LE(Dist2D(PosOf(w.c), {-3.5f, 2, 0}), 0.6f);
    EXPECT_NEAR(PosOf(w.c).z, 0.0f, 0.05f) << "on the floor";
    // 6 m at 2.5 m/s: about 2.4 s.
    EXPECT_GT(frames, 100);
}

// A field of gap cells ('o') between a one-cell corridor along y = 0 (x 1.5
// to 3.5, where she starts) and one floor cell on the far side, the goal's;
// the edge of her side runs along x = 1. The long jumps land 6 m and 7 m away
// diagonally: she takes off along -x, the axis that dominates. The short one
// (4.5 m) goes straight at its landing.
TEST(CompanionMoves, AGapJumpTakesOffTowardItsLandingLongOnesAlongTheDominantAxis)
{
    const struct
    {
        int landingColumn, landingRow;  // of the room's 12 columns from x = -8, 9 rows from y = -4.5
        float metres;                   // from her take-off, within 0.25
        bool snapped;
    } cases[] = {{3, 6, 6.0f, true}, {2, 7, 7.0f, true}, {5, 6, 4.5f, false}};
    for (const auto& k : cases)
    {
        // Walls fill the grid's groups past the room (16 cells a side), so no
        // path goes round the field outside it.
        std::vector<std::string> rows(16, std::string(16, '#'));
        for (int x = k.landingColumn + 1; x <= 8; ++x)
            for (size_t y = 0; y < 9; ++y) rows[y][size_t(x)] = 'o';
        for (int x = 9; x <= 11; ++x) rows[4][size_t(x)] = '.';
        rows[size_t(k.landingRow)][size_t(k.landingColumn)] = '.';
        const V landing{-8.0f + float(k.landingColumn) + 0.5f, -4.5f + float(k.landingRow) + 0.5f, 0};
        CompanionWorld w;
        w.walks = true;
        w.at = {3.5f, 0, 0};
        w.e.world.room[0] = {{0, 0, 0}, {-9, -5, -0.2f, 5, 5, 0}};
        w.e.world.room[0].lineEvents = {herotest::Segment({1, -4.5f, 0}, {1, 4.5f, 0}, 0x1, {1, 0, 0})};
        w.e.Grid(rows, -8.0f, -4.5f);
        const uint32_t goal = w.AddMark(landing);
        w.Load();
        Talwe_fnv_GoToObject(w.c, w.Object(goal));
        const Vars v = w.Vars();
        ASSERT_EQ(v.Get(b_NoPath), 0) << landing.x;
        int frames = 0;
        for (; frames < kFrames && SlotKey(w.c, 2) == track::kMain; ++frames) w.Frame();
        ASSERT_EQ(v.Get(i_State), 2) << landing.x << ": she took off; path of " << v.Get(i_PathCount) << ", at "
                                     << v.Get(i_PathIndex);
        const V at = PosOf(w.c), sight = SightOf(w.c);
        EXPECT_NEAR(at.x, 1.3f, 0.5f) << landing.x << ": at her edge";
        const V way = companiontest::V{landing.x - at.x, landing.y - at.y, 0};
        const float length = std::hypot(way.x, way.y);
        EXPECT_NEAR(length, k.metres, 0.25f) << landing.x;
        if (k.snapped)
        {
            EXPECT_NEAR(sight.x, -1.0f, 1e-4f) << landing.x;
            EXPECT_NEAR(sight.y, 0.0f, 1e-4f) << landing.x;
            EXPECT_EQ(v.Get(f_JumpLength), 5.0f);
            EXPECT_EQ(v.Get(f_JumpBlend), 1.0f);
        }
        else
        {
            EXPECT_NEAR(sight.x, way.x / length, 0.02f) << landing.x;
            EXPECT_NEAR(sight.y, way.y / length, 0.02f) << landing.x;
            EXPECT_GT(sight.y, 0.3f) << landing.x;
            EXPECT_NEAR(v.Get(f_JumpLength), length, 0.01f);
            EXPECT_NEAR(v.Get(f_JumpBlend), (length - 3.0f) / 2.0f, 0.01f);
        }
    }
}

// A wall 1 m thick across her way west, its top edge facing her; the goal
// beyond it. She walks into it and climbs by its height: a step too low is
// no climb, the highest she reaches is 3.1 m. (She rests a few hundredths of
// a millimetre above the floor: the wall of 1.01 m is the first of the high
// step's.)
TEST(CompanionMoves, SheClimbsAWallInHerWayByItsHeight)
{
    const struct
    {
        float height;
        int32_t action;  // 0: she does not climb
        float blend;
    } cases[] = {{0.05f, 0, 0}, {0.9f, 84, 0.9f}, {1.01f, 85, 0.0125f}, {3.1f, 86, 1.0f}, {3.2f, 0, 0}};
    for (const auto& k : cases)
    {
        CompanionWorld w;
        w.walks = true;
        w.e.Grid(std::vector<std::string>(9, std::string(12, '.')), -6.0f, -4.5f);
        HeroWorld::RoomBox wall{{0, 0, 0}, {-1, -5, 0, 0, 5, k.height}};
        wall.lineEvents = {herotest::Segment({0, -5, k.height}, {0, 5, k.height}, 0x1, {1, 0, 0})};
        w.e.world.room.push_back(wall);
        const uint32_t goal = w.AddMark({-3.5f, 0, 0});
        w.Load();
        Orient(w.c, {-1, 0, 0});
        Talwe_fnv_GoToObject(w.c, w.Object(goal));
        const Vars v = w.Vars();
        int32_t climb = 0;
        float blend = -1.0f;
        for (int i = 0; i < 240 && !climb; ++i)
        {
            w.Frame();
            if (SlotKey(w.c, 2) == track::kClimbLedge)
            {
                climb = AI_EvalFunc_ACTGetAction_C(w.c);
                blend = v.Get(f_ClimbBlend);
            }
        }
        EXPECT_EQ(climb, k.action) << k.height;
        if (k.action)
        {
            EXPECT_NEAR(blend, k.blend, 2e-3f) << k.height;
        }
        else if (k.height > 1.0f)
        {
            EXPECT_GT(PosOf(w.c).x, 0.0f) << k.height << ": the wall holds her";
        }
    }
}

// She walks west on a platform of the height toward its edge at x = 0 (its
// normal outward, -x), the goal on the floor below. From 4 m she turns to
// hang from the edge; 3 m is a fall short enough to walk off.
TEST(CompanionMoves, SheHangsFromAnEdgeOnlyAboveAFallOfMoreThan3Point2Metres)
{
    for (float height : {3.0f, 4.0f})
    {
        CompanionWorld w;
        w.walks = true;
        w.at = {2.5f, 0, height};
        w.e.Grid(std::vector<std::string>(9, std::string(12, '.')), -6.0f, -4.5f);
        HeroWorld::RoomBox platform{{0, 0, 0}, {0, -5, height - 0.2f, 5, 5, height}};
        platform.lineEvents = {herotest::Segment({0, -5, height}, {0, 5, height}, 0x1, {-1, 0, 0})};
        w.e.world.room.push_back(platform);
        const uint32_t goal = w.AddMark({-3.5f, 0, 0});
        w.Load();
        w.Frame();
        Orient(w.c, {-1, 0, 0});
        Talwe_fnv_GoToObject(w.c, w.Object(goal));
        const Vars v = w.Vars();
        ASSERT_EQ(v.Get(b_NoPath), 0) << height;
        bool hangs = false, fell = false;
        for (int i = 0; i < 300 && !hangs && !fell; ++i)
        {
            w.Frame();
            hangs = v.Get(i_BehaviourState) == 3006;
            fell = PosOf(w.c).z < height - 0.5f && !hangs;
        }
        EXPECT_EQ(hangs, height > 3.2f) << height;
        EXPECT_EQ(fell, height < 3.2f) << height << ": she walks off the edge";
        if (hangs)
        {
            EXPECT_EQ(v.Get(i_State), 3) << height;
        }
    }
}
}  // namespace
