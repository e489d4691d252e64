// Door D and lever L across a restart at the demo's checkpoint, played by
// the real game (headless, 60 frames a second): the hero turns L to its
// limit, D opens, he walks through the doorway into the checkpoint trigger
// of the north room and the world starts again in place with him on his
// start. No checkpoint was stored since the list's start, so D and L come
// back as it found them: L's bar where it rested, D shut in the doorway.
// The same walk then plays again: with the use button the hero takes the
// bar where he took it the first time and the door opens as it did; without
// it the shut door holds him in the room. The hero trace, the
// interactive-object trace (KOO_IO_TRACE) and the flow trace give the
// frames.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/support/DemoGame.h"
#include "demo/DemoHero.h"
#include "demo/DemoObjects.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demorestart
{
using apptest::TracePoint;

constexpr uint32_t kFrameUs = 16667;
/// The walk plays again from this frame on, the restart done.
constexpr uint32_t kAgain = 800, kFrames = kAgain + 600;

struct Step
{
    uint32_t frame;
    const char* event;
};
/// Keys: W 17, A 30, D 32; the use button is the right mouse button. North
/// to the bar, take it, push it to its limit, let go, turn about and run
/// west along the wall, turn right through the doorway.
constexpr Step kLeverWalk[] = {{60, "key 17 1"},  {146, "key 17 0"}, {165, "mouse 1 1"}, {200, "key 17 1"},
                               {245, "key 32 1"}, {290, "key 17 0"}, {330, "key 32 0"},  {335, "mouse 1 0"},
                               {345, "key 30 1"}, {365, "key 30 0"}, {365, "key 17 1"},  {410, "key 17 0"},
                               {410, "key 32 1"}, {440, "key 32 0"}, {440, "key 17 1"},  {475, "key 17 0"}};
/// After the first walk, west across the north room into the checkpoint.
constexpr const char* kIntoTheCheckpoint = "600 key 30 1\n700 key 30 0\n";

/// The lever walk from frame from on, with or without the use button.
std::string Walk(uint32_t from, bool use)
{
    std::string out;
    for (const Step& s : kLeverWalk)
        if (use || std::string(s.event).rfind("mouse", 0) != 0)
            out += std::to_string(from + s.frame) + " " + s.event + "\n";
    return out;
}

/// The interactive-object lines (the object's reference left out) and the
/// flow lines of the log, with the frames they ran in.
std::vector<apptest::FrameLine> Lines(const std::string& log)
{
    std::vector<apptest::FrameLine> out;
    for (apptest::FrameLine& l : apptest::FramedLines(log))
        if (l.text.rfind("io ", 0) == 0)
            out.push_back({l.frame, l.text.substr(l.text.find(' ', 3) + 1)});
        else if (l.text.rfind("flow ", 0) == 0)
            out.push_back(std::move(l));
    return out;
}

/// The share of the door's colour (demo::kDoorColour, lit or in shade: blue
/// and green well over red) in the square of half size 6 about (x, y).
double DoorShare(const apptest::Image& frame, std::pair<float, float> at)
{
    int n = 0, coloured = 0;
    for (int j = int(at.second) - 6; j <= int(at.second) + 6; ++j)
        for (int i = int(at.first) - 6; i <= int(at.first) + 6; ++i)
        {
            if (i < 0 || j < 0 || i >= int(frame.width) || j >= int(frame.height)) continue;
            const uint32_t c = frame.At(uint32_t(i), uint32_t(j));
            const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
            ++n;
            coloured += g > r + 60 && b > r + 60;
        }
    return n ? double(coloured) / n : 0.0;
}

/// The first frame in [from, to) the hero holds the lever's bar.
uint32_t FirstHold(const std::map<uint32_t, TracePoint>& hero, uint32_t from, uint32_t to)
{
    for (auto p = hero.lower_bound(from); p != hero.end() && p->first < to; ++p)
        if (p->second.state == 25 && p->second.sub == 2503) return p->first;
    return to;
}

struct Row
{
    const char* name;
    bool use;
};

class DemoRestart : public testing::TestWithParam<Row>
{
};

TEST_P(DemoRestart, DoorAndLeverComeBackAsTheCheckpointFoundThem)
{
    const Row& row = GetParam();
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "input.txt", Walk(0, true) + kIntoTheCheckpoint + Walk(kAgain, row.use));
    const kootest::ChildResult run = game.Run(
        kFrames, kFrameUs, {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"}, {"KOO_FLOW_TRACE", "1"},
                            {"KOO_IO_TRACE", "1"}, {"KOO_SCREENSHOT_AT", std::to_string(kAgain)}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    for (uint32_t f = 0; f < kFrames; ++f) ASSERT_TRUE(hero.count(f)) << "frame " << f << " traced\n" << log;
    const std::vector<apptest::FrameLine> lines = Lines(log);

    // The first walk opened the door; then one restart, done before the
    // walk plays again: the hero back on his start.
    std::vector<uint32_t> opened, restarts;
    for (const apptest::FrameLine& l : lines)
    {
        if (l.text == "IO_Door mi_State 5 -> 6") opened.push_back(l.frame);
        if (l.text == "flow reload") restarts.push_back(l.frame);
    }
    ASSERT_EQ(restarts.size(), 1u) << log;
    const uint32_t restart = restarts[0];
    ASSERT_FALSE(opened.empty()) << log;
    ASSERT_LT(opened[0], restart) << "the door open when the checkpoint restarts the world";
    ASSERT_GT(restart, 600u);
    const TracePoint& start = hero.at(kAgain - 1);
    ASSERT_LT(std::hypot(start.x - demo::kHeroStart[0], start.y - demo::kHeroStart[1]), 0.05f)
        << "back on his start before the walk plays again";

    // The interactive objects after the restart, up to the walk again:
    // the lever set up from its start words, the door shut and idle; blade
    // trap B starts again too, from idle through its start-up to its strike
    // (its travel's lines left out).
    std::vector<std::string> settled, again;
    for (const apptest::FrameLine& l : lines)
        if (l.frame > restart && l.text.rfind("flow", 0) != 0 && l.text.find(" mf_Travel ") == std::string::npos)
            (l.frame < kAgain ? settled : again).push_back(l.text);
    EXPECT_EQ(settled, (std::vector<std::string>{"IO_RotatingLever mi_Flags 0 -> 16", "IO_Traps mi_State 0 -> 1",
                                                 "IO_Traps mi_State 1 -> 3", "IO_Traps mi_State 3 -> 4",
                                                 "IO_Traps mi_State 4 -> 5"}))
        << log;
    // The frame before the walk again shows the door shut in the doorway.
    apptest::Image shot;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&shot));
    const std::vector<apptest::CameraLine> cameras =
        apptest::ReadCameraLines(apptest::LogOfFirstFrames(log, kAgain, kFrames));
    ASSERT_FALSE(cameras.empty()) << log;
    const float face = demo::kDoorAt[1] - 0.1f;
    const auto share = [&](float z) {
        return DoorShare(shot, apptest::Projected(cameras.back(), {0.5f, face, z}, shot.width, shot.height));
    };
    EXPECT_GT(share(1.0f), 0.8) << "shut in the doorway";

    if (!row.use)
    {
        // The shut door holds him south of the doorway.
        for (auto p = hero.lower_bound(kAgain); p != hero.end(); ++p)
            EXPECT_LT(p->second.y, 5.75f) << "frame " << p->first << ": the door is shut";
        for (const std::string& t : again) EXPECT_EQ(t.find("IO_Door"), std::string::npos) << t;
        return;
    }

    // He takes the bar where he took it the first time: it rests where it
    // rested.
    const uint32_t first = FirstHold(hero, 0, restart), second = FirstHold(hero, kAgain, kFrames);
    ASSERT_LT(first, restart) << log;
    ASSERT_LT(second, kFrames) << "the hero takes the bar again\n" << log;
    EXPECT_EQ(second - kAgain, first) << "in the same frame of the walk";
    EXPECT_NEAR(hero.at(second).x, hero.at(first).x, 0.01f);
    EXPECT_NEAR(hero.at(second).y, hero.at(first).y, 0.01f);
    // The lever reaches its limit and the door opens as it did, from shut.
    const std::vector<std::string> doorSteps = {"IO_Door mi_State 0 -> 4", "IO_Door mi_State 4 -> 5",
                                                "IO_Door mi_State 5 -> 6"};
    std::vector<std::string> door;
    for (const std::string& t : again)
        if (t.rfind("IO_Door mi_State", 0) == 0) door.push_back(t);
    EXPECT_EQ(door, doorSteps) << log;
    ASSERT_EQ(opened.size(), 2u) << log;
    EXPECT_NEAR(double(opened[1] - kAgain), double(opened[0]), 2.0) << "opened at the same point of the walk";
    // And he walks through the doorway as the first time, in the same frame.
    for (uint32_t f = kAgain; f < kFrames; ++f)
    {
        EXPECT_NEAR(hero.at(f).x, hero.at(f - kAgain).x, 0.05f) << f;
        EXPECT_NEAR(hero.at(f).y, hero.at(f - kAgain).y, 0.05f) << f;
        if (f - kAgain >= 480) break;
    }
    EXPECT_GT(hero.at(kAgain + 480).y, 6.3f) << "in the north room";
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoRestart,
                         testing::Values(Row{"TheLeverWalkAgain", true}, Row{"TheWalkWithoutTheUseButton", false}),
                         [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });
}  // namespace demorestart
