// The checkpoint in the demo room, played by the real game (headless, 60
// frames a second): the hero walks north-east into the checkpoint trigger,
// which asks for the reload of its list; the screen fades to black, the
// world is reinitialised in place and the start point puts the hero back on
// the hero's start. The flow trace (KOO_FLOW_TRACE) and the hero trace give
// the frames; frames saved along the run (KOO_SCREENSHOT_AT) show the fade.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "demo/DemoFlow.h"
#include "demo/DemoHero.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demoreload
{
using apptest::Image;
using apptest::TracePoint;

constexpr uint32_t kFrameUs = 16667;
/// Left Shift (walk), W and D from frame 30: north, then north-east into the
/// checkpoint; released while the world stands frozen behind the fade.
constexpr uint32_t kWalkFrom = 30, kWalkUntil = 115, kFrames = 300;
/// Frames saved every kShotStep frames over the walk and the fade.
constexpr uint32_t kShotFrom = 60, kShotStep = 3, kShotUntil = 240;

/// A flow line and the frame it was logged in: the frame of the hero trace
/// line that follows it (the trace closes each frame).
struct FlowLine
{
    uint32_t frame;
    std::string text;
};

std::vector<FlowLine> ReadFlowLines(std::string log)
{
    std::erase(log, '\r');
    std::vector<FlowLine> out;
    for (size_t at = 0; (at = log.find("\nflow ", at)) != std::string::npos; ++at)
    {
        const size_t end = log.find('\n', at + 1);
        FlowLine l{~0u, log.substr(at + 1, end - at - 1)};
        const size_t trace = log.find("hero frame ", at);
        unsigned frame = 0;
        if (trace != std::string::npos && std::sscanf(log.c_str() + trace, "hero frame %u", &frame) == 1) l.frame = frame;
        out.push_back(l);
    }
    return out;
}

float FromStart(const TracePoint& p)
{
    return std::hypot(p.x - demo::kHeroStart[0], p.y - demo::kHeroStart[1]);
}

/// The hero's position within reach of the checkpoint's box: 0 for his
/// centre inside it, his box's half diagonal (0.25 across, 0.18 deep) for
/// his box meeting it whichever way he faces.
bool NearCheckpoint(const TracePoint& p, float reach)
{
    return p.x + reach >= demo::kCheckpointAt[0] + demo::kCheckpointBox[0] &&
           p.x - reach <= demo::kCheckpointAt[0] + demo::kCheckpointBox[3] &&
           p.y + reach >= demo::kCheckpointAt[1] + demo::kCheckpointBox[1] &&
           p.y - reach <= demo::kCheckpointAt[1] + demo::kCheckpointBox[4];
}

double Mean(const Image& frame)
{
    double sum = 0.0;
    for (uint32_t c : frame.px) sum += apptest::Channel(c, 16) + apptest::Channel(c, 8) + apptest::Channel(c, 0);
    return sum / (3.0 * double(frame.px.size()));
}

TEST(DemoReload, TouchingTheCheckpointFadesToBlackAndBringsTheHeroBackToTheStart)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    char input[160];
    std::snprintf(input, sizeof input, "%u key 42 1\n%u key 17 1\n%u key 32 1\n%u key 17 0\n%u key 32 0\n%u key 42 0\n",
                  kWalkFrom, kWalkFrom, kWalkFrom, kWalkUntil, kWalkUntil, kWalkUntil);
    kootest::WriteFile(game.Dir() / "input.txt", input);
    std::string shots;
    std::vector<uint32_t> shotFrames;  // the trace frame each saved frame shows
    for (uint32_t n = kShotFrom; n <= kShotUntil; n += kShotStep)
    {
        shots += (shots.empty() ? "" : ",") + std::to_string(n);
        shotFrames.push_back(n - 1);
    }
    const kootest::ChildResult run =
        game.Run(kFrames, kFrameUs,
                 {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"}, {"KOO_FLOW_TRACE", "1"},
                  {"KOO_SCREENSHOT_AT", shots}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    for (uint32_t f = 0; f < kFrames; ++f) ASSERT_TRUE(hero.count(f)) << "frame " << f << " traced\n" << log;

    // One load of the demo's list at the start, one reload request: the
    // checkpoint names the loaded list, so the world is reinitialised in
    // place and no list is loaded again.
    const std::vector<FlowLine> flow = ReadFlowLines(log);
    ASSERT_EQ(flow.size(), 2u) << log;
    EXPECT_EQ(flow[0].text, "flow list 00000000 requested 00D00001 checkpoint FFFFFFFF spawn -1");
    EXPECT_EQ(flow[1].text, "flow reload");
    const uint32_t reload = flow[1].frame;
    ASSERT_GT(reload, kWalkFrom) << log;
    ASSERT_LT(reload, kWalkUntil) << "the walk reaches the checkpoint while the keys are held\n" << log;
    // Requested as the hero's box meets the trigger's.
    EXPECT_TRUE(NearCheckpoint(hero.at(reload), 0.31f + 0.01f)) << reload;

    // The world stands frozen behind the fade, then the hero is back on the
    // start point, standing, and stays there (the keys are released).
    uint32_t back = 0;
    for (uint32_t f = reload + 1; f < kFrames && !back; ++f)
        if (FromStart(hero.at(f)) < 0.05f) back = f;
    ASSERT_NE(back, 0u) << "the hero never came back to the start\n" << log;
    EXPECT_GE(back, reload + 30) << "not before the 0.5 s fade";
    EXPECT_LE(back, reload + 40);
    for (uint32_t f = reload + 1; f + 1 < back; ++f)
    {
        EXPECT_NEAR(hero.at(f).x, hero.at(reload).x, 1e-3f) << f << ": frozen";
        EXPECT_NEAR(hero.at(f).y, hero.at(reload).y, 1e-3f) << f << ": frozen";
    }
    for (uint32_t f = back; f < kFrames; ++f)
    {
        EXPECT_LT(FromStart(hero.at(f)), 0.05f) << f;
        EXPECT_NEAR(hero.at(f).z, demo::kHeroStart[2], 0.05f) << f;
    }
    EXPECT_EQ(hero.at(kFrames - 1).state, hero.at(kWalkFrom - 1).state) << "standing as at the start";

    // The fade: the last frame saved before the request against the first
    // saved 0.45 s (27 frames) after it, still before the reinitialisation.
    size_t before = shotFrames.size(), after = shotFrames.size();
    for (size_t i = 0; i < shotFrames.size(); ++i)
    {
        if (shotFrames[i] < reload) before = i;
        if (after == shotFrames.size() && shotFrames[i] >= reload + 27) after = i;
    }
    ASSERT_LT(before, shotFrames.size());
    ASSERT_LT(after, shotFrames.size());
    ASSERT_LT(shotFrames[after], back) << "the saved frame shows the fade, not the world after it";
    Image lit, faded;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&lit, uint32_t(before)));
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&faded, uint32_t(after)));
    EXPECT_GT(Mean(lit), 20.0) << "the room is lit before";
    EXPECT_LT(Mean(faded), Mean(lit) / 4.0) << shotFrames[before] << " -> " << shotFrames[after];
}

// Standing still, the hero never touches the checkpoint: no reload.
TEST(DemoReload, WithoutTheTouchNoReloadIsRequested)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    const kootest::ChildResult run = game.Run(200, kFrameUs, {{"KOO_HERO_TRACE", "1"}, {"KOO_FLOW_TRACE", "1"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    const std::vector<FlowLine> flow = ReadFlowLines(log);
    ASSERT_EQ(flow.size(), 1u) << log;
    EXPECT_EQ(flow[0].text, "flow list 00000000 requested 00D00001 checkpoint FFFFFFFF spawn -1");
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    ASSERT_TRUE(hero.count(199)) << log;
    EXPECT_LT(FromStart(hero.at(199)), 0.05f);
}
}  // namespace demoreload
