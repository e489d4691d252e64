// The checkpoint in the demo's north room, played by the real game
// (headless, 60 frames a second): the hero opens the door with the lever,
// walks through the doorway and on into the checkpoint trigger, which asks
// for the reload of its list; the screen fades to black, the world is
// reinitialised in place and the start point puts the hero back on his
// start, standing on the floor, with the lever and the door back as they
// started. The flow trace (KOO_FLOW_TRACE), the hero trace and the
// interactive-object trace give the frames; frames saved along the run
// (KOO_SCREENSHOT_AT) show the fade. The game runs in the test's own
// folder: whatever it writes stays there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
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

constexpr uint32_t kFrameUs = 16667, kFrames = 800;

/// Keys: W 17, A 30, D 32; the use button is the right mouse button. The
/// lever and door walk (north to the bar, take it, push it to its limit,
/// let go, turn about and run west along the wall, turn right through the
/// doorway and stop in the north room, east of the checkpoint)...
const char* const kThroughTheDoorway =
    "60 key 17 1\n146 key 17 0\n"
    "165 mouse 1 1\n"
    "200 key 17 1\n245 key 32 1\n290 key 17 0\n"
    "330 key 32 0\n335 mouse 1 0\n"
    "345 key 30 1\n365 key 30 0\n365 key 17 1\n410 key 17 0\n"
    "410 key 32 1\n440 key 32 0\n440 key 17 1\n475 key 17 0\n";
/// ... then left across the room into the checkpoint; A is let go while
/// the world stands frozen behind the fade.
constexpr uint32_t kWestFrom = 600, kWestUntil = 700;
/// Frames saved every kShotStep frames over the walk west and the fade.
constexpr uint32_t kShotFrom = 630, kShotStep = 3, kShotUntil = 735;

/// A line the frame's work logged, with the frame it was logged in: the
/// number of the hero trace line that follows it (the trace closes each
/// frame).
struct FrameLine
{
    uint32_t frame;
    std::string text;
};

/// The lines of the log that start with prefix, in order.
std::vector<FrameLine> LinesOf(const std::string& log, const std::string& prefix)
{
    std::vector<FrameLine> out, pending;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        unsigned frame = 0;
        if (std::sscanf(line.c_str(), "hero frame %u ", &frame) == 1)
        {
            for (FrameLine& l : pending) l.frame = frame;
            out.insert(out.end(), pending.begin(), pending.end());
            pending.clear();
        }
        else if (line.compare(0, prefix.size(), prefix) == 0)
            pending.push_back({~0u, line});
    }
    out.insert(out.end(), pending.begin(), pending.end());
    return out;
}

float FromStart(const TracePoint& p)
{
    return std::hypot(p.x - demo::kHeroStart[0], p.y - demo::kHeroStart[1]);
}

/// The hero within reach of the checkpoint's box: reach 0 for his centre
/// inside it, his box's half diagonal for his box meeting it whichever way
/// he faces.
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

constexpr const char* kFirstLoad = "flow list 00000000 requested 00D00001 checkpoint FFFFFFFF spawn -1";

TEST(DemoReload, TouchingTheCheckpointFadesToBlackAndStartsTheWorldAgainWithTheHeroOnTheFloor)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    const std::string input = std::string(kThroughTheDoorway) + std::to_string(kWestFrom) + " key 30 1\n" +
                              std::to_string(kWestUntil) + " key 30 0\n";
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
                  {"KOO_IO_TRACE", "1"}, {"KOO_SCREENSHOT_AT", shots}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    for (uint32_t f = 0; f < kFrames; ++f) ASSERT_TRUE(hero.count(f)) << "frame " << f << " traced\n" << log;

    // One load of the demo's list at the start, one reload request: the
    // checkpoint names the loaded list, so the world is reinitialised in
    // place and no list is loaded again.
    const std::vector<FrameLine> flow = LinesOf(log, "flow ");
    ASSERT_EQ(flow.size(), 2u) << log;
    EXPECT_EQ(flow[0].text, kFirstLoad);
    EXPECT_EQ(flow[1].text, "flow reload");
    const uint32_t reload = flow[1].frame;
    ASSERT_GT(reload, kWestFrom) << log;
    ASSERT_LT(reload, kWestUntil) << "the walk reaches the checkpoint while A is held\n" << log;
    // Requested as the hero's box (0.25 across, 0.18 deep) meets the trigger's.
    EXPECT_TRUE(NearCheckpoint(hero.at(reload), 0.31f + 0.01f)) << hero.at(reload).x << " " << hero.at(reload).y;
    EXPECT_GT(hero.at(reload).y, 6.5f) << "in the north room";

    // The world stands frozen behind the fade, then the hero is back on the
    // start point and stays there, standing on the floor as at the start
    // (A is let go while frozen).
    uint32_t back = 0;
    for (uint32_t f = reload + 1; f < kFrames && !back; ++f)
        if (FromStart(hero.at(f)) < 0.05f) back = f;
    ASSERT_NE(back, 0u) << "the hero never came back to the start\n" << log;
    EXPECT_GE(back, reload + 30) << "not before the 0.5 s fade";
    EXPECT_LE(back, reload + 40);
    ASSERT_LT(back + 60, kFrames) << "a second of frames after it";
    // The road turns the world back on one frame before the reinitialisation
    // in place takes effect (the Global's next frame): that frame may still
    // move him, behind the black screen.
    for (uint32_t f = reload + 1; f + 2 < back; ++f)
    {
        EXPECT_NEAR(hero.at(f).x, hero.at(reload).x, 1e-3f) << f << ": frozen";
        EXPECT_NEAR(hero.at(f).y, hero.at(reload).y, 1e-3f) << f << ": frozen";
    }
    for (uint32_t f = back; f < kFrames; ++f)
    {
        EXPECT_LT(FromStart(hero.at(f)), 0.05f) << f;
        EXPECT_NEAR(hero.at(f).z, demo::kHeroStart[2], 0.01f) << f << ": on the floor";
        EXPECT_EQ(hero.at(f).state, hero.at(kWestFrom - 1).state) << f << ": standing as before the walk";
    }

    // The lever starts again from its start words: its set-up runs again
    // from flags 0 (it was left at 8, let go at its limit), and nothing
    // opens the door a second time. Blade trap B starts again too, from
    // idle through its start-up to its strike (its travel's lines left out).
    const std::vector<FrameLine> io = LinesOf(log, "io ");
    std::vector<std::string> after;
    for (const FrameLine& l : io)
        if (l.frame > reload && l.text.find(" mf_Travel ") == std::string::npos)
            after.push_back(l.text.substr(l.text.find(' ', 3) + 1));
    EXPECT_EQ(after, (std::vector<std::string>{"IO_RotatingLever mi_Flags 0 -> 16", "IO_Traps mi_State 0 -> 1",
                                               "IO_Traps mi_State 1 -> 3", "IO_Traps mi_State 3 -> 4",
                                               "IO_Traps mi_State 4 -> 5"}))
        << log;

    // The fade: the last frame saved before the request against the first
    // saved 0.45 s (27 frames) after it, still before the reinitialisation.
    size_t before = shotFrames.size(), faded = shotFrames.size();
    for (size_t i = 0; i < shotFrames.size(); ++i)
    {
        if (shotFrames[i] < reload) before = i;
        if (faded == shotFrames.size() && shotFrames[i] >= reload + 27) faded = i;
    }
    ASSERT_LT(before, shotFrames.size());
    ASSERT_LT(faded, shotFrames.size());
    ASSERT_LT(shotFrames[faded], back) << "the saved frame shows the fade, not the world after it";
    Image lit, dark;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&lit, uint32_t(before)));
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&dark, uint32_t(faded)));
    EXPECT_GT(Mean(lit), 20.0) << "the room is lit before";
    EXPECT_LT(Mean(dark), Mean(lit) / 4.0) << shotFrames[before] << " -> " << shotFrames[faded];
}

// The walk through the doorway alone ends in the north room short of the
// checkpoint: no reload, the hero stays where he stopped.
TEST(DemoReload, WithoutTheTouchNoReloadIsRequested)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "input.txt", kThroughTheDoorway);
    constexpr uint32_t frames = 640;
    const kootest::ChildResult run =
        game.Run(frames, kFrameUs, {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"}, {"KOO_FLOW_TRACE", "1"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    const std::vector<FrameLine> flow = LinesOf(log, "flow ");
    ASSERT_EQ(flow.size(), 1u) << log;
    EXPECT_EQ(flow[0].text, kFirstLoad);
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    ASSERT_TRUE(hero.count(frames - 1)) << log;
    EXPECT_GT(hero.at(frames - 1).y, 6.5f) << "in the north room";
    EXPECT_GT(FromStart(hero.at(frames - 1)), 5.0f);
}
}  // namespace demoreload
