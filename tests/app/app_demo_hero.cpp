// The hero in the demo room, played by the real game (headless, 60 frames a
// second): an input script drives him through the keyboard's default
// bindings, the hero trace in KOO.LOG gives his position, state and action
// frame by frame, and the last frame shows his figure where the trace puts
// him, matching a reviewed golden. The hero against the room's walls and
// its box: runs and walks into them at several angles and jumps beside
// them, every frame of the trace checked. Also the input script's reader on
// bad lines, a missing file and one over the size limit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/KOOInputScript.h"
#include "demo/DemoHero.h"
#include "app/support/DemoGame.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demohero
{
namespace fs = std::filesystem;
using apptest::Image;
using apptest::kDemoHeight;
using apptest::kDemoWidth;

using apptest::FigureColoured;
using apptest::ReadTrace;
using apptest::TracePoint;

/// The longest step of a frame at 60 a second: a run at its fastest (its 20 m
/// over 60 frames played at 16 frames a second), with a few millimetres for
/// a wall's slide.
constexpr float kRunStep = 20.0f / 60.0f * 16.0f / 60.0f + 0.006f;
/// The largest change of height in a frame: the jumps push up 0.9 m in a
/// tenth of a second and fall back from their top; the shaking the walls
/// once gave moved 0.27 m up and 0.43 m down in one frame.
constexpr float kHeightStep = 0.25f;
/// The walls' inner faces stand at ±5.75; the hero keeps his largest sphere
/// (0.6 m) off them, less the wall nudge of 5 mm.
constexpr float kRoomReach = 5.75f - 0.6f + 0.006f;
/// The room's box (tools/demo): x 0.5 to 1.5, y 1.5 to 2.5, 1 m high.
constexpr float kBox[4] = {0.5f, 1.5f, 1.5f, 2.5f};

/// Horizontal distance from the point to the box's rectangle.
float BoxDistance(float x, float y)
{
    const float dx = std::max({kBox[0] - x, 0.0f, x - kBox[1]}), dy = std::max({kBox[2] - y, 0.0f, y - kBox[3]});
    return std::sqrt(dx * dx + dy * dy);
}

/// Every frame below frames is traced and sound: finite, in the room and off
/// the box, no step longer than a running step, none back against the last
/// step by more than 3 mm, no change of height beyond kHeightStep.
void ExpectEveryFrameSound(const std::map<uint32_t, TracePoint>& trace, uint32_t frames)
{
    float dirX = 0.0f, dirY = 0.0f;
    for (uint32_t f = 0; f < frames; ++f)
    {
        ASSERT_TRUE(trace.count(f)) << "frame " << f << " traced";
        const TracePoint& p = trace.at(f);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "frame " << f;
        EXPECT_LE(std::fabs(p.x), kRoomReach) << "frame " << f << ": off the east and west walls";
        EXPECT_LE(std::fabs(p.y), kRoomReach) << "frame " << f << ": off the north and south walls";
        if (p.z < 1.0f)
        {
            EXPECT_GE(BoxDistance(p.x, p.y), 0.59f) << "frame " << f << ": off the box";
        }
        if (f == 0) continue;
        const TracePoint& q = trace.at(f - 1);
        const float dx = p.x - q.x, dy = p.y - q.y, step = std::sqrt(dx * dx + dy * dy);
        EXPECT_LE(step, kRunStep) << "frame " << f << ": from " << q.x << " " << q.y << " to " << p.x << " " << p.y;
        EXPECT_GE(dx * dirX + dy * dirY, -0.003f) << "frame " << f << ": back against the last step";
        EXPECT_LE(std::fabs(p.z - q.z), kHeightStep) << "frame " << f << ": from height " << q.z << " to " << p.z;
        if (step > 0.001f) dirX = dx / step, dirY = dy / step;
    }
}

class DemoHero : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_Game.Build()); }

    /// Runs the game for frames pump cycles with the script (none when
    /// empty) and the trace every frame; answers the log.
    std::string Run(const std::string& script, uint32_t frames, const char* scriptName = "input.txt")
    {
        if (!script.empty()) std::ofstream(m_Dir / scriptName) << script;
        const kootest::ChildResult run = m_Game.Run(
            frames, 16667, {{"KOO_SCREENSHOT", "1"}, {"KOO_INPUT_SCRIPT", scriptName}, {"KOO_HERO_TRACE", "1"}});
        EXPECT_EQ(0, run.exitCode) << run.output;
        return kootest::ReadFile(m_Dir / "KOO.LOG");
    }

    apptest::DemoGame m_Game;
    const kootest::TempDir& m_Dir = m_Game.Dir();
};

// The demo's road at 60 frames a second: standing for a second, a second's
// walk north (left Shift + W), half a second's run (W), a stop and a jump in
// place (Space), a run and a jump on the run (W, Space), then standing. The
// last frame shows him where he stands.
TEST_F(DemoHero, TheHeroStandsWalksRunsAndJumpsWhereHisFigureIsDrawn)
{
    const std::string log =
        Run("60 key 42 1\n60 key 17 1\n120 key 42 0\n150 key 17 0\n175 key 57 1\n177 key 57 0\n"
            "210 key 17 1\n220 key 57 1\n222 key 57 0\n240 key 17 0\n",
            300);
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Bad content"), std::string::npos) << log;
    EXPECT_EQ(log.find("KOO_INPUT_SCRIPT"), std::string::npos) << "the script is good";
    const std::map<uint32_t, TracePoint> trace = ReadTrace(log);
    for (uint32_t f = 0; f < 300; ++f) ASSERT_TRUE(trace.count(f)) << "frame " << f << " traced\n" << log;
    ExpectEveryFrameSound(trace, 300);

    // 0-59: standing where the demo puts him.
    for (uint32_t f = 0; f < 60; ++f)
    {
        const TracePoint& p = trace.at(f);
        EXPECT_EQ(p.state, 3) << f;
        EXPECT_EQ(p.sub, 1031) << f;
        EXPECT_EQ(p.action, 1) << f;
        EXPECT_NEAR(p.x, demo::kHeroStart[0], 0.01f) << f;
        EXPECT_NEAR(p.y, demo::kHeroStart[1], 0.01f) << f;
        EXPECT_NEAR(p.z, demo::kHeroStart[2], 0.01f) << f;
    }
    // 60-119: the walk (action 3) carries him north at about 1.5 m/s.
    for (uint32_t f = 61; f < 120; ++f) EXPECT_EQ(trace.at(f).action, 3) << f;
    const float walked = trace.at(119).y - trace.at(59).y;
    EXPECT_GE(walked, 1.2f);
    EXPECT_LE(walked, 1.8f);
    EXPECT_NEAR(trace.at(119).x, demo::kHeroStart[0], 0.01f) << "straight north";
    // 120-149: the run (action 4) covers more in 30 frames than the walk in 60.
    for (uint32_t f = 121; f < 150; ++f) EXPECT_EQ(trace.at(f).action, 4) << f;
    EXPECT_GT(trace.at(149).y - trace.at(119).y, walked);
    EXPECT_LE(trace.at(149).y - trace.at(119).y, 30.0f * kRunStep) << "no faster than a run";
    // 150-209: he stops; Space at 175 jumps in place (action 48, take-off
    // 1041 then flight 1042), up 0.6 to 1.4 and back on his feet by 209.
    uint32_t takeOff = 0, flight = 0;
    float apex = 0.0f;
    for (uint32_t f = 150; f < 210; ++f)
    {
        const TracePoint& p = trace.at(f);
        if (p.action == 48 && p.state == 4 && p.sub == 1041 && !takeOff) takeOff = f;
        if (p.action == 48 && p.state == 4 && p.sub == 1042 && !flight) flight = f;
        apex = std::max(apex, p.z);
    }
    EXPECT_GE(takeOff, 175u);
    EXPECT_GT(flight, takeOff);
    EXPECT_GE(apex, 0.6f);
    EXPECT_LE(apex, 1.4f);
    EXPECT_EQ(trace.at(209).state, 3);
    EXPECT_EQ(trace.at(209).sub, 1031);
    EXPECT_NEAR(trace.at(209).z, 0.0f, 0.01f);
    // Back on his feet he stands still.
    for (uint32_t f = 195; f < 210; ++f)
    {
        EXPECT_EQ(trace.at(f).state, 3) << f;
        EXPECT_NEAR(trace.at(f).y, trace.at(209).y, 0.001f) << f;
        EXPECT_NEAR(trace.at(f).z, 0.0f, 0.01f) << f;
    }
    // 210-269: running (W from 210), Space at 220 jumps on the run (action
    // 42): he leaves the ground, stays in the air (state 4) through the rise,
    // the apex and the fall, and lands north of where he took off.
    uint32_t runOff = 0, landed = 0;
    for (uint32_t f = 210; f < 270 && !landed; ++f)
    {
        const TracePoint& p = trace.at(f);
        if (!runOff && p.state == 4) runOff = f;
        if (runOff && p.state == 3) landed = f;
    }
    ASSERT_GE(runOff, 220u) << "not before the press";
    ASSERT_GT(landed, runOff) << "back on the ground before frame 270";
    float runApex = 0.0f;
    for (uint32_t f = runOff; f < landed; ++f)
    {
        EXPECT_EQ(trace.at(f).state, 4) << f;
        EXPECT_EQ(trace.at(f).sub, 1042) << f;
        EXPECT_EQ(trace.at(f).action, 42) << f;
        runApex = std::max(runApex, trace.at(f).z);
    }
    EXPECT_GE(runApex, 0.6f);
    EXPECT_LE(runApex, 1.4f);
    EXPECT_GT(trace.at(runOff - 1).z, -0.01f) << "took off from the floor";
    EXPECT_NEAR(trace.at(landed).z, 0.0f, 0.01f);
    EXPECT_GT(trace.at(landed).y, trace.at(runOff - 1).y) << "north of the take-off";
    EXPECT_NEAR(trace.at(landed).x, demo::kHeroStart[0], 0.01f) << "straight north";
    // 270-299: standing still (the stop, then nothing) on the floor, inside
    // the room: nothing of the jump carries him on.
    const TracePoint& end = trace.at(299);
    for (uint32_t f = 270; f < 300; ++f)
    {
        EXPECT_EQ(trace.at(f).state, 3) << f;
        EXPECT_NEAR(trace.at(f).x, end.x, 0.001f) << f;
        EXPECT_NEAR(trace.at(f).y, end.y, 0.001f) << f;
        EXPECT_EQ(trace.at(f).sub, 1031) << f;
        EXPECT_TRUE(trace.at(f).action == 1 || trace.at(f).action == 17) << f << ": action " << trace.at(f).action;
        EXPECT_NEAR(trace.at(f).z, 0.0f, 0.01f) << f;
    }
    EXPECT_LT(std::fabs(end.x), 5.5f);
    EXPECT_LT(std::fabs(end.y), 5.5f);

    // The figure: its clothes' pixels around where the trace puts him,
    // centred on his vertical, ending between his knees and his feet (the
    // boots below them).
    Image frame;
    ASSERT_NO_FATAL_FAILURE(m_Game.ReadScreenshot(&frame));
    const std::vector<apptest::CameraLine> cameras = apptest::ReadCameraLines(log);
    ASSERT_FALSE(cameras.empty()) << log;
    const auto [fx, fy] = apptest::Projected(cameras.back(), {end.x, end.y, end.z}, kDemoWidth, kDemoHeight);
    // A row coloured over more than 100 of the 160 pixels searched is not
    // his (he is some 70 pixels wide at the arms): the blue beam between the
    // posts runs behind him.
    int x0 = int(kDemoWidth), x1 = -1, y1 = -1, count = 0;
    for (int y = std::max(0, int(fy) - 200); y < std::min(int(kDemoHeight), int(fy) + 40); ++y)
    {
        std::vector<int> row;
        for (int x = std::max(0, int(fx) - 80); x < std::min(int(kDemoWidth), int(fx) + 80); ++x)
            if (FigureColoured(frame.At(uint32_t(x), uint32_t(y)))) row.push_back(x);
        if (row.empty() || row.size() > 100) continue;
        x0 = std::min(x0, row.front()), x1 = std::max(x1, row.back()), y1 = std::max(y1, y);
        count += int(row.size());
    }
    ASSERT_GT(count, 500) << "the figure is drawn near " << fx << " " << fy;
    EXPECT_NEAR(0.5f * float(x0 + x1), fx, 3.0f);
    const float knees = apptest::Projected(cameras.back(), {end.x, end.y, end.z + 0.5f}, kDemoWidth, kDemoHeight).second;
    EXPECT_LT(float(y1), fy) << "the boots below the clothes";
    EXPECT_GT(float(y1), knees) << "the trousers reach below the knees";

    apptest::ExpectMatchesGolden(frame, m_Dir / "Screenshot0000.BMP", "demo_hero.bmp");
}

// ---------------------------------------------------------------- walls

/// Three games played side by side (60 frames a second, the hero traced
/// every frame), the keys those of the demo's road (17 W, 30 A, 32 D, 42
/// left Shift, 57 Space):
/// - north: a run straight into the north wall, pressed on, a jump beside
///   it while pressing; then a walk to the right along it into the
///   north-east corner and a jump there;
/// - box: a run north beside the box, a walk to the left into its side at an
///   angle and along it, a jump beside it, a run on across the room and a
///   jump on the run, into the west wall at an angle and along it;
/// - west: a walk forward bending left, a run on into the north wall at an
///   angle, along it into the north-west corner; a walk turning left down
///   the west wall and a jump beside it.
class DemoHeroWalls : public testing::Test
{
protected:
    struct Game
    {
        const char* name;
        const char* script;
        uint32_t frames;
        apptest::DemoGame game;
        kootest::ChildResult run;
        std::map<uint32_t, TracePoint> trace;
    };
    static constexpr const char* kNorth =
        "10 key 17 1\n150 key 57 1\n152 key 57 0\n200 key 17 0\n230 key 42 1\n230 key 17 1\n230 key 32 1\n"
        "420 key 57 1\n422 key 57 0\n480 key 17 0\n480 key 32 0\n480 key 42 0\n";
    static constexpr const char* kBoxRoad =
        "10 key 17 1\n75 key 17 0\n90 key 42 1\n90 key 30 1\n260 key 57 1\n262 key 57 0\n300 key 30 0\n"
        "300 key 42 0\n300 key 17 1\n340 key 57 1\n342 key 57 0\n420 key 17 0\n420 key 30 1\n460 key 30 0\n";
    static constexpr const char* kWest =
        "10 key 42 1\n10 key 17 1\n40 key 30 1\n140 key 42 0\n330 key 17 0\n330 key 30 0\n350 key 42 1\n"
        "350 key 30 1\n480 key 57 1\n482 key 57 0\n560 key 30 0\n560 key 42 0\n";

    static void SetUpTestSuite()
    {
        s_Games = std::make_unique<std::array<Game, 3>>();
        std::array<Game, 3>& g = *s_Games;
        g[0].name = "north", g[0].script = kNorth, g[0].frames = 520;
        g[1].name = "box", g[1].script = kBoxRoad, g[1].frames = 600;
        g[2].name = "west", g[2].script = kWest, g[2].frames = 600;
        std::vector<apptest::RunOrder> orders;
        for (Game& game : g)
        {
            game.game.Build();
            std::ofstream(game.game.Dir() / "input.txt") << game.script;
            orders.push_back({&game.game, game.frames, 16667, {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"}}});
        }
        const std::vector<kootest::ChildResult> runs = apptest::RunSideBySide(orders);
        for (size_t i = 0; i < g.size(); ++i)
        {
            g[i].run = runs[i];
            g[i].trace = ReadTrace(kootest::ReadFile(g[i].game.Dir() / "KOO.LOG"));
        }
    }
    static void TearDownTestSuite() { s_Games.reset(); }

    const Game& Played(size_t i)
    {
        const Game& game = (*s_Games)[i];
        EXPECT_EQ(0, game.run.exitCode) << game.name << "\n" << game.run.output;
        return game;
    }
    /// The highest point of the frames from first to last, and the frame
    /// he is back on the floor after it (0 when he is not).
    static std::pair<float, uint32_t> Jump(const std::map<uint32_t, TracePoint>& t, uint32_t first, uint32_t last)
    {
        float top = 0.0f;
        uint32_t down = 0;
        for (uint32_t f = first; f <= last && t.count(f); ++f)
        {
            top = std::max(top, t.at(f).z);
            if (top > 0.3f && !down && t.at(f).z < 0.001f) down = f;
        }
        return {top, down};
    }

    static inline std::unique_ptr<std::array<Game, 3>> s_Games;
};

// Head on into the north wall he stops at it and stays pressed to it; a jump
// there follows its arc; along the wall at an angle he slides into the
// corner and stops; a jump in the corner follows its arc too.
TEST_F(DemoHeroWalls, RunIntoTheNorthWallJumpBesideItSlideIntoTheCorner)
{
    const Game& g = Played(0);
    const std::map<uint32_t, TracePoint>& t = g.trace;
    ASSERT_NO_FATAL_FAILURE(ExpectEveryFrameSound(t, g.frames));
    for (uint32_t f = 130; f < 150; ++f)
    {
        EXPECT_NEAR(t.at(f).y, kRoomReach, 0.01f) << f << ": at the north wall";
        EXPECT_NEAR(t.at(f).x, demo::kHeroStart[0], 0.001f) << f << ": head on, no sideways slip";
    }
    const auto [top, down] = Jump(t, 150, 200);
    EXPECT_GE(top, 0.5f) << "the jump beside the wall rises";
    EXPECT_GT(down, 150u) << "and comes down";
    for (uint32_t f = 150; f < 200; ++f) EXPECT_NEAR(t.at(f).y, kRoomReach, 0.01f) << f << ": beside the wall";
    // Along the wall to the right, into the north-east corner.
    EXPECT_GT(t.at(400).x, t.at(250).x + 1.0f) << "slid east along the wall";
    for (uint32_t f = 250; f < 420; ++f) EXPECT_NEAR(t.at(f).y, kRoomReach, 0.01f) << f << ": along the wall";
    EXPECT_NEAR(t.at(419).x, kRoomReach, 0.01f) << "in the corner";
    const auto [cornerTop, cornerDown] = Jump(t, 420, 470);
    EXPECT_GE(cornerTop, 0.5f);
    EXPECT_GT(cornerDown, 420u);
}

// Walking into the box at an angle he stops at its face and slides along
// it; a jump beside it clears it; a run across the room and a jump on the
// run, then the west wall at an angle and sliding south along it.
TEST_F(DemoHeroWalls, WalkIntoTheBoxAndRunIntoTheWestWallAtAnAngle)
{
    const Game& g = Played(1);
    const std::map<uint32_t, TracePoint>& t = g.trace;
    ASSERT_NO_FATAL_FAILURE(ExpectEveryFrameSound(t, g.frames));
    float nearest = 10.0f;
    for (uint32_t f = 200; f < 260; ++f) nearest = std::min(nearest, BoxDistance(t.at(f).x, t.at(f).y));
    EXPECT_LT(nearest, 0.62f) << "he met the box";
    const auto [top, down] = Jump(t, 260, 300);
    EXPECT_GE(top, 0.5f);
    EXPECT_GT(down, 260u);
    const auto [runTop, runDown] = Jump(t, 340, 380);
    EXPECT_GE(runTop, 0.5f);
    EXPECT_GT(runDown, 340u);
    uint32_t atWall = 0;
    for (uint32_t f = 380; f < 600 && !atWall; ++f)
        if (t.at(f).x < -kRoomReach + 0.01f) atWall = f;
    ASSERT_GT(atWall, 0u) << "he reached the west wall";
    EXPECT_LT(std::fabs(t.at(atWall).y), kRoomReach - 1.0f) << "away from the corners";
    for (uint32_t f = atWall + 1; f < atWall + 25; ++f)
    {
        EXPECT_NEAR(t.at(f).x, -kRoomReach, 0.01f) << f << ": along the west wall";
        EXPECT_LT(t.at(f).y, t.at(f - 1).y - 0.01f) << f << ": sliding south";
    }
}

// Running into the north wall at an angle he slides west into the corner;
// walking on, turning left, he slides down the west wall; a jump beside it
// follows its arc.
TEST_F(DemoHeroWalls, RunIntoTheNorthWallAtAnAngleAndWalkDownTheWestWall)
{
    const Game& g = Played(2);
    const std::map<uint32_t, TracePoint>& t = g.trace;
    ASSERT_NO_FATAL_FAILURE(ExpectEveryFrameSound(t, g.frames));
    uint32_t atWall = 0;
    for (uint32_t f = 140; f < 330 && !atWall; ++f)
        if (t.at(f).y > kRoomReach - 0.01f) atWall = f;
    ASSERT_GT(atWall, 0u) << "he reached the north wall";
    EXPECT_GT(t.at(atWall).x, -kRoomReach + 1.0f) << "away from the corner";
    EXPECT_NEAR(t.at(320).x, -kRoomReach, 0.01f);
    EXPECT_NEAR(t.at(320).y, kRoomReach, 0.01f) << "slid into the north-west corner";
    EXPECT_LT(t.at(470).y, kRoomReach - 0.5f) << "walking down the west wall";
    for (uint32_t f = 340; f < 500; ++f) EXPECT_NEAR(t.at(f).x, -kRoomReach, 0.01f) << f << ": along the west wall";
    const auto [top, down] = Jump(t, 480, 520);
    EXPECT_GE(top, 0.5f);
    EXPECT_GT(down, 480u);
}

// Running north, the player turns the stick left (A): the hero turns and
// within a stride of his turn his run follows his sight west, rather than
// carrying on north until his run's whole cycle has played.
TEST_F(DemoHero, TurningWhileRunningTakesHisRunAlongHisNewSight)
{
    const std::string log = Run("40 key 17 1\n100 key 17 0\n100 key 30 1\n160 key 30 0\n", 160);
    const std::map<uint32_t, TracePoint> t = ReadTrace(log);
    for (uint32_t f = 0; f < 160; ++f) ASSERT_TRUE(t.count(f)) << "frame " << f << " traced\n" << log;
    ASSERT_NEAR(t.at(99).x, demo::kHeroStart[0], 0.01f) << "straight north before the turn";
    ASSERT_GT(t.at(99).y, t.at(70).y + 1.5f) << "running";
    // 45 frames after the turn (his sight has come round in a third of a
    // second; a stride of the run lasts at most 0.75 s), over 15 frames:
    // more west than north, and still running.
    const float west = t.at(145).x - t.at(160 - 1).x, north = t.at(160 - 1).y - t.at(145).y;
    EXPECT_GT(west, 0.8f) << "x " << t.at(145).x << " -> " << t.at(159).x;
    EXPECT_GT(west, north) << "y " << t.at(145).y << " -> " << t.at(159).y;
}

// A missing script is logged and the game runs on without input: the hero
// stands.
TEST_F(DemoHero, AMissingScriptIsLoggedAndTheHeroStands)
{
    const std::string log = Run("", 100, "absent.txt");
    EXPECT_NE(log.find("KOO_INPUT_SCRIPT absent.txt: cannot open the file; running without scripted input"),
              std::string::npos)
        << log;
    const std::map<uint32_t, TracePoint> trace = ReadTrace(log);
    ASSERT_FALSE(trace.empty()) << log;
    EXPECT_NEAR(trace.rbegin()->second.y, demo::kHeroStart[1], 0.01f);
}

// ---------------------------------------------------------------- the reader

TEST(InputScript, GoodLinesAreReadInOrderAndEveryBadLineIsNamedAndSkipped)
{
    const std::string text =
        "# comment\r\n"
        "\n"
        "0 key 17 1\n"
        "5 button 3 1\n"
        "5 axis 1 -0.5\n"
        "7 jump 1 1\n"        // line 6: unknown kind
        "8 key 0 1\n"         // line 7: no such key
        "8 key 300 1\n"       // line 8: no such key
        "9 button 32 1\n"     // line 9: no such button
        "9 axis 6 0\n"        // line 10: no such axis
        "9 axis 0 1.5\n"      // line 11: out of range
        "9 axis 0 nan\n"      // line 12: not a number
        "9 key 17 2\n"        // line 13: state not 0 or 1
        "x key 17 1\n"        // line 14: unreadable frame
        "-1 key 17 1\n"       // line 15: unreadable frame
        "9 key 17\n"          // line 16: three words
        "9 key 17 1 extra\n"  // line 17: five words
        "4 key 57 1\n"        // line 18: before frame 5
        "10 key 57 0\n"
        "12 mouse 8 1\n"      // line 20: no such mouse button
        "12 mouse 0 2\n"      // line 21: state not 0 or 1
        "12 mouse 7 1\n";
    std::vector<std::string> problems;
    const std::vector<KOO_tdst_InputLine> lines = KOO_ParseInputScript(text, "s.txt", &problems);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].frame, 0u);
    EXPECT_EQ(lines[0].kind, KOO_tdst_InputLine::Key);
    EXPECT_EQ(lines[0].code, 17u);
    EXPECT_EQ(lines[0].value, 1.0f);
    EXPECT_EQ(lines[1].kind, KOO_tdst_InputLine::Button);
    EXPECT_EQ(lines[2].kind, KOO_tdst_InputLine::Axis);
    EXPECT_EQ(lines[2].value, -0.5f);
    EXPECT_EQ(lines[3].frame, 10u);
    EXPECT_EQ(lines[3].value, 0.0f);
    EXPECT_EQ(lines[4].frame, 12u);
    EXPECT_EQ(lines[4].kind, KOO_tdst_InputLine::Mouse);
    EXPECT_EQ(lines[4].code, 7u);
    EXPECT_EQ(lines[4].value, 1.0f);
    const std::pair<unsigned, const char*> expected[] = {
        {6, "unknown kind"},       {7, "unknown key code"},  {8, "unknown key code"},     {9, "unknown button"},
        {10, "unknown axis"},      {11, "axis value out of -1..1"}, {12, "unreadable value"}, {13, "state not 0 or 1"},
        {14, "unreadable frame"},  {15, "unreadable frame"}, {16, "not four words"},      {17, "not four words"},
        {18, "frame out of order"},   {20, "unknown mouse button"}, {21, "state not 0 or 1"},
    };
    ASSERT_EQ(problems.size(), std::size(expected));
    for (size_t i = 0; i < problems.size(); ++i)
    {
        const std::string head = "KOO_INPUT_SCRIPT s.txt line " + std::to_string(expected[i].first) + " skipped (" +
                                 expected[i].second + ")";
        EXPECT_EQ(problems[i].rfind(head, 0), 0u) << problems[i];
    }
}

TEST(InputScript, AFileOverOneMegabyteIsRefusedAndAMissingOneReadsAsNoInput)
{
    kootest::TempDir dir;
    const std::string big = dir / "big.txt";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string line = "0 key 17 1\n";
        for (uint64_t n = 0; n <= KOO_Cul_InputScriptMaxBytes / line.size(); ++n) out << line;
    }
    ASSERT_GT(fs::file_size(big), KOO_Cul_InputScriptMaxBytes);
    std::vector<KOO_tdst_InputLine> lines{{1, KOO_tdst_InputLine::Key, 17, 1}};
    EXPECT_FALSE(KOO_ReadInputScript(big.c_str(), &lines));
    EXPECT_TRUE(lines.empty());
    fs::resize_file(big, KOO_Cul_InputScriptMaxBytes - KOO_Cul_InputScriptMaxBytes % 11);
    EXPECT_TRUE(KOO_ReadInputScript(big.c_str(), &lines)) << "a file of exactly the limit or less is read";
    EXPECT_EQ(lines.size(), KOO_Cul_InputScriptMaxBytes / 11);
    EXPECT_FALSE(KOO_ReadInputScript((dir / "none.txt").c_str(), &lines));
    EXPECT_TRUE(lines.empty());
}
}  // namespace demohero
