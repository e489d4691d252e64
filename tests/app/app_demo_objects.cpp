// The demo room's interactive objects, played by the real game (headless,
// 60 frames a second) from input scripts: a table of scenarios, each a game
// of its own whose hero trace (every frame) and interactive-object trace
// (KOO_IO_TRACE: state words and messages, in log order between the hero
// lines) are checked frame by frame.
//
// "lever and door": the hero runs north to the bar of lever L, takes it
// with the use button (the right mouse button: input 5) and pushes it
// round to its upper limit, the stick turning with him; at the limit L asks
// door D to open, D rises 2.2 m, tells the registry (notice key 200), and
// the hero runs through the doorway into the north room. Without the use
// press the door stays shut and the hero stays in the room.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "demo/DemoObjects.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demoobjects
{
using apptest::Image;
using apptest::kDemoHeight;
using apptest::kDemoWidth;
using apptest::TracePoint;

constexpr uint32_t kFrames = 600, kFrameUs = 16667;
/// The frame the screenshot shows: the hero at the open doorway.
constexpr uint32_t kShotFrame = 420;

/// A line of the interactive-object trace: the object's model, then either
/// a word's change or a message sent, with the frame of the hero line
/// logged after it.
struct IoLine
{
    uint32_t frame;
    std::string model, word;
    double before = 0, after = 0;
    bool sends = false;
    uint32_t id = 0, value3 = 0;
    int32_t value4 = 0;
};

/// The io lines of a log in order, each with the frame it ran in (the
/// number of the next hero trace line).
std::vector<IoLine> ReadIoTrace(const std::string& log, uint32_t frames = kFrames)
{
    std::vector<IoLine> lines, pending;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        unsigned frame = 0;
        if (std::sscanf(line.c_str(), "hero frame %u ", &frame) == 1)
        {
            for (IoLine& l : pending) l.frame = frame;
            lines.insert(lines.end(), pending.begin(), pending.end());
            pending.clear();
            continue;
        }
        char model[64] = {}, word[64] = {};
        unsigned key = 0, id = 0, value = 0, to = 0;
        int value4 = 0;
        double before = 0, after = 0;
        if (std::sscanf(line.c_str(), "io %x %63s sends %u/%u to %x value4 %d", &key, model, &id, &value, &to,
                        &value4) == 6)
            pending.push_back({0, model, "", 0, 0, true, id, value, value4});
        else if (std::sscanf(line.c_str(), "io %x %63s %63s %lf -> %lf", &key, model, word, &before, &after) == 5)
            pending.push_back({0, model, word, before, after});
    }
    for (IoLine& l : pending) l.frame = frames;
    lines.insert(lines.end(), pending.begin(), pending.end());
    return lines;
}

std::vector<IoLine> Of(const std::vector<IoLine>& lines, const std::string& model, const std::string& word)
{
    std::vector<IoLine> out;
    for (const IoLine& l : lines)
        if (l.model == model && !l.sends && l.word == word) out.push_back(l);
    return out;
}

std::vector<IoLine> Sent(const std::vector<IoLine>& lines, const std::string& model)
{
    std::vector<IoLine> out;
    for (const IoLine& l : lines)
        if (l.model == model && l.sends) out.push_back(l);
    return out;
}

/// The door's colour (demo::kDoorColour), lit or in shade: blue and green well over red.
bool DoorColoured(uint32_t c)
{
    const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
    return g > r + 60 && b > r + 60;
}

/// The share of door-coloured pixels in the square of half size 6 about (x, y).
double DoorShare(const Image& frame, float x, float y)
{
    int n = 0, coloured = 0;
    for (int j = int(y) - 6; j <= int(y) + 6; ++j)
        for (int i = int(x) - 6; i <= int(x) + 6; ++i)
        {
            if (i < 0 || j < 0 || i >= int(kDemoWidth) || j >= int(kDemoHeight)) continue;
            ++n;
            coloured += DoorColoured(frame.At(uint32_t(i), uint32_t(j)));
        }
    return n ? double(coloured) / n : 0.0;
}

float Apart(const TracePoint& p, float x, float y)
{
    return std::hypot(p.x - x, p.y - y);
}

/// Keys: W 17, A 30, D 32; the use button is the right mouse button.
const char* const kLeverAndDoor =
    "60 key 17 1\n146 key 17 0\n"                // north to the bar's end
    "165 mouse 1 1\n"                            // take the bar
    "200 key 17 1\n245 key 32 1\n290 key 17 0\n"  // push, the stick turning with him
    "330 key 32 0\n335 mouse 1 0\n"              // at the limit: let go
    "345 key 30 1\n365 key 30 0\n"               // turn about
    "365 key 17 1\n410 key 17 0\n"               // west along the wall
    "410 key 32 1\n440 key 32 0\n"               // turn right at the doorway
    "440 key 17 1\n475 key 17 0\n";              // and through
/// The same walk without the use button.
const char* const kNoUse =
    "60 key 17 1\n146 key 17 0\n"
    "200 key 17 1\n245 key 32 1\n290 key 17 0\n330 key 32 0\n"
    "345 key 30 1\n365 key 30 0\n365 key 17 1\n410 key 17 0\n410 key 32 1\n440 key 32 0\n440 key 17 1\n"
    "475 key 17 0\n";

struct Scenario
{
    const char* name;
    const char* script;
    bool use;
};

class DemoObjects : public testing::TestWithParam<Scenario>
{
};

TEST_P(DemoObjects, TheTracesShowTheScenarioFrameByFrame)
{
    const Scenario& s = GetParam();
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "input.txt", s.script);
    const kootest::ChildResult run =
        game.Run(kFrames, kFrameUs,
                 {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_IO_TRACE", "1"}, {"KOO_HERO_TRACE", "1"},
                  {"KOO_SCREENSHOT_AT", std::to_string(kShotFrame)}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    for (uint32_t f = 0; f < kFrames; ++f) ASSERT_TRUE(hero.count(f)) << "frame " << f << " traced\n" << log;
    const std::vector<IoLine> io = ReadIoTrace(log);
    const std::vector<IoLine> angle = Of(io, "IO_RotatingLever", "mf_Angle"),
                              flags = Of(io, "IO_RotatingLever", "mi_Flags"),
                              door = Of(io, "IO_Door", "mi_State"), doorHeight = Of(io, "IO_Door", "z");

    // 0-59, standing: the lever at rest at its lower limit (set up there),
    // unturned; the door closed and idle. (The companion's own lever and the
    // manager's relay of its notice trace too: she pulls it in these frames.)
    for (const IoLine& l : io)
    {
        if (l.model != "IO_RotatingLever" && l.model != "IO_Door") continue;
        EXPECT_TRUE(l.frame >= 60 || (l.word == "mi_Flags" && l.after == 16)) << l.model << " " << l.word << " at " << l.frame;
    }

    if (!s.use)
    {
        EXPECT_TRUE(angle.empty()) << "the lever is not turned";
        EXPECT_TRUE(door.empty()) << "the door stays closed";
        EXPECT_TRUE(doorHeight.empty()) << "the door does not move";
        EXPECT_TRUE(Sent(io, "IO_Door").empty());
        for (const auto& [f, p] : hero) EXPECT_LT(p.y, 5.75f) << "frame " << f << ": the hero stays in the room";
        return;
    }

    // The walk: the hero holds the lever (state 25, 2503) standing by its
    // bar, within 1.2 m of its grip (1.2 m out from the pivot).
    uint32_t held = kFrames;
    for (const auto& [f, p] : hero)
        if (p.state == 25 && p.sub == 2503)
        {
            held = f;
            break;
        }
    ASSERT_LT(held, 200u) << "the use button took the lever";
    const TracePoint& at = hero.at(held);
    EXPECT_LE(Apart(at, demo::kLeverAt[0] - 1.2f, demo::kLeverAt[1]), 1.2f) << at.x << " " << at.y;

    // The turn: frame by frame the angle only rises, and ends exactly at
    // the upper limit (90 degrees as the lever reads it; the last step is
    // clamped within its frame).
    ASSERT_FALSE(angle.empty());
    std::map<uint32_t, double> byFrame;
    for (const IoLine& l : angle) byFrame[l.frame] = l.after;
    double last = 0.0;
    for (const auto& [f, a] : byFrame)
    {
        EXPECT_GT(a, last) << "frame " << f;
        EXPECT_LE(a, 1.57077 + 1e-6) << "frame " << f;
        last = a;
    }
    EXPECT_NEAR(last, 1.57077, 1e-5);
    // The upper-limit flag comes once, and so does the one event it sends:
    // 206 (open) to the door, which opens only after it.
    int uppers = 0;
    for (const IoLine& l : flags) uppers += !(int(l.before) & 0x08) && (int(l.after) & 0x08);
    EXPECT_EQ(uppers, 1);
    EXPECT_EQ(int(flags.back().after) & 0x08, 0x08) << "still at its limit";
    const std::vector<IoLine> sent = Sent(io, "IO_RotatingLever");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 2u);
    EXPECT_EQ(sent[0].value3, 206u);
    // The door: closed, opening starts, opening, open; then its notice (352,
    // its key 200) to the registry.
    ASSERT_EQ(door.size(), 3u);
    const double states[3][2] = {{0, 4}, {4, 5}, {5, 6}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(door[i].before, states[i][0]);
        EXPECT_EQ(door[i].after, states[i][1]);
    }
    EXPECT_GE(door[0].frame, sent[0].frame) << "opened by the lever's event";
    const std::vector<IoLine> notices = Sent(io, "IO_Door");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].value3, 352u);
    EXPECT_EQ(notices[0].value4, 200) << "the notice key the levels' controller 200 waits for";
    // It rises only after the lever's event, up to 2.2 m above where it
    // stood, and is there when it tells the registry.
    ASSERT_FALSE(doorHeight.empty());
    EXPECT_GE(doorHeight.front().frame, sent[0].frame);
    for (size_t i = 1; i < doorHeight.size(); ++i) EXPECT_GE(doorHeight[i].after, doorHeight[i - 1].after) << i;
    EXPECT_NEAR(doorHeight.back().after - doorHeight.front().before, 2.2, 0.01);
    EXPECT_LE(doorHeight.back().frame, notices[0].frame);
    // Opening takes its second (60 frames, give or take the frame it starts in).
    EXPECT_NEAR(double(door[2].frame) - double(door[1].frame), 60.0, 2.0);

    // Through: the hero's trace passes y 6.3 inside the doorway (x -1 to 1)
    // after the door opened, and he stays in the north room.
    uint32_t through = kFrames;
    for (const auto& [f, p] : hero)
        if (p.y > 6.3f)
        {
            through = f;
            break;
        }
    ASSERT_LT(through, kFrames) << "the hero reached the north room";
    EXPECT_GT(through, door[2].frame);
    EXPECT_GT(hero.at(through).x, -1.0f);
    EXPECT_LT(hero.at(through).x, 1.0f);
    EXPECT_GT(hero.at(kFrames - 1).y, 6.5f);
    EXPECT_LT(hero.at(kFrames - 1).y, 12.0f);

    // The frame the hero reaches the doorway: the door's colour just above
    // 2.2 m (its lower edge, under the lintel, where the camera shows it),
    // none at 2 m nor where its middle stood closed (beside the hero, at
    // 1.2 m); a reviewed golden.
    Image frame;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&frame));
    const std::vector<apptest::CameraLine> cameras =
        apptest::ReadCameraLines(apptest::LogOfFirstFrames(log, kShotFrame, kFrames));
    ASSERT_FALSE(cameras.empty()) << log;
    const float face = demo::kDoorAt[1] - 0.1f;
    const auto share = [&](float z) {
        const auto p = apptest::Projected(cameras.back(), {0.5f, face, z}, kDemoWidth, kDemoHeight);
        return DoorShare(frame, p.first, p.second);
    };
    EXPECT_GT(share(2.3f), 0.8) << "the raised door's lower edge";
    EXPECT_LT(share(2.0f), 0.05) << "the doorway under it";
    EXPECT_LT(share(1.2f), 0.05) << "where it stood closed";
    apptest::ExpectMatchesGolden(frame, game.ScreenshotPath(), "demo_door_open.bmp");
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoObjects,
                         testing::Values(Scenario{"LeverAndDoor", kLeverAndDoor, true},
                                         Scenario{"WithoutTheUseButton", kNoUse, false}),
                         [](const testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

// The north room's blade trap B and reservoir P, after the lever-and-door
// walk (without soldier S, who would come to fight him), each row with and
// without its last step:
//
// "trap": the hero runs into the blade's path and stands there; its hurt
// (kind 8's descriptor 0x200031) reaches him, his traced life drops, and
// not again within its rehit delay of 1 s (each blow takes half his life:
// the second kills him). Without the run nobody is hurt.
// "pickup": hurt once by the blade, he turns from it and runs to the
// reservoir and holds the use button: two draughts of 30 and 20 (all it
// holds) bring his life back to his maximum, and a further hold takes
// nothing. Without the hold his life stays where the blade left it.
// In every row the trap strikes on (state 5) within its travel of 1.2 m.
/// What the row's walk ends in.
enum class Hazard
{
    None,      ///< he never comes near the blade
    Standing,  ///< he stands in its path
    RunOn,     ///< hurt once, he runs on to the reservoir and stands by it
    Draws,     ///< hurt once, he runs on to the reservoir and draws
};

struct HazardScenario
{
    const char* name;
    std::string script;
    uint32_t frames;
    Hazard ending;
    /// The frame saved and the golden it matches (0: none).
    uint32_t shot = 0;
    const char* golden = "";
};

class DemoNorthRoom : public testing::TestWithParam<HazardScenario>
{
};

/// The frames at which the hero's traced life changed.
std::vector<uint32_t> LifeChanges(const std::map<uint32_t, TracePoint>& hero, uint32_t frames)
{
    std::vector<uint32_t> out;
    for (uint32_t f = 1; f < frames; ++f)
        if (hero.at(f).life != hero.at(f - 1).life) out.push_back(f);
    return out;
}

TEST_P(DemoNorthRoom, TheBladeHurtsOnceASecondAndTheReservoirGivesBackWhatItHolds)
{
    const HazardScenario& s = GetParam();
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build({"--no-soldier"}));
    kootest::WriteFile(game.Dir() / "input.txt", s.script);
    std::vector<std::pair<std::string, std::string>> environment = {
        {"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_IO_TRACE", "1"}, {"KOO_HERO_TRACE", "1"}};
    if (s.shot) environment.push_back({"KOO_SCREENSHOT_AT", std::to_string(s.shot)});
    const kootest::ChildResult run = game.Run(s.frames, kFrameUs, environment);
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    // The trap finds the bone of channel 10 its kind's blade goes on.
    EXPECT_EQ(log.find("Invalid WEAPON CHANNEL"), std::string::npos) << log;
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    if (s.shot)
    {
        // A reviewed golden: the hero drinking at the reservoir's face.
        Image frame;
        ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&frame));
        apptest::ExpectMatchesGolden(frame, game.ScreenshotPath(), s.golden);
    }
    for (uint32_t f = 0; f < s.frames; ++f)
    {
        ASSERT_TRUE(hero.count(f)) << "frame " << f << " traced\n" << log;
        ASSERT_GE(hero.at(f).life, 0) << "frame " << f << ": the trace carries his life";
    }
    const std::vector<IoLine> io = ReadIoTrace(log, s.frames);

    // The trap: started with the world (0 -> 1 -> 3 -> 4 -> 5), then
    // striking on; its travel never beyond 0..1.2 and reaching both ends.
    const std::vector<IoLine> state = Of(io, "IO_Traps", "mi_State"), travel = Of(io, "IO_Traps", "mf_Travel");
    ASSERT_EQ(state.size(), 4u);
    EXPECT_EQ(state.back().after, 5.0);
    EXPECT_LT(state.back().frame, 30u) << "in state 5 from its start on";
    ASSERT_FALSE(travel.empty());
    double lo = 1e9, hi = -1e9;
    for (const IoLine& l : travel)
    {
        EXPECT_GE(l.after, 0.0) << "frame " << l.frame;
        EXPECT_LE(l.after, double(demo::kTrapTravel) + 1e-6) << "frame " << l.frame;
        lo = std::min(lo, l.after);
        hi = std::max(hi, l.after);
    }
    EXPECT_EQ(lo, 0.0);
    EXPECT_NEAR(hi, demo::kTrapTravel, 1e-6);

    std::vector<uint32_t> hurts;
    for (const IoLine& l : Sent(io, "IO_Traps"))
    {
        EXPECT_EQ(l.id, 1u) << "only hurt messages";
        EXPECT_EQ(l.value3, 0x200031u) << "kind 8's descriptor";
        hurts.push_back(l.frame);
    }
    const std::vector<IoLine> amounts = Of(io, "IO_PowerReservoir", "mf_Amount");
    const std::vector<uint32_t> changes = LifeChanges(hero, s.frames);
    const int full = hero.at(0).life;
    if (s.ending == Hazard::None)
    {
        EXPECT_TRUE(hurts.empty()) << "nobody in its path";
        EXPECT_TRUE(changes.empty());
        EXPECT_TRUE(amounts.empty());
        return;
    }
    // The first blow: sent after the walk began, his life lower from the
    // frame it was sent or the next.
    ASSERT_FALSE(hurts.empty()) << "the blade met him";
    EXPECT_GT(hurts[0], 500u) << "not before the walk";
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes[0] == hurts[0] || changes[0] == hurts[0] + 1) << changes[0] << " " << hurts[0];
    const int hurt = hero.at(changes[0]).life;
    EXPECT_LT(hurt, full);
    if (s.ending == Hazard::RunOn)
    {
        // Turned from the blade and run on, without the hold: his life
        // stays where the blow left it, the reservoir untouched.
        EXPECT_EQ(hurts.size(), 1u);
        EXPECT_EQ(changes.size(), 1u);
        EXPECT_EQ(hero.at(s.frames - 1).life, hurt);
        EXPECT_TRUE(amounts.empty());
        return;
    }
    if (s.ending == Hazard::Standing)
    {
        // Standing in its path: struck again, never within 1 s (60 frames)
        // of the last blow, and each drop follows a blow.
        ASSERT_GE(hurts.size(), 2u);
        for (size_t k = 1; k < hurts.size(); ++k) EXPECT_GE(hurts[k] - hurts[k - 1], 60u) << "blow " << k;
        for (uint32_t c : changes)
            EXPECT_TRUE(std::any_of(hurts.begin(), hurts.end(), [&](uint32_t h) { return h == c || h + 1 == c; }))
                << "drop at " << c;
        EXPECT_LT(hero.at(s.frames - 1).life, hurt);
        EXPECT_TRUE(amounts.empty());
        // He stands through his hurt (state 19) where the blow met him.
        uint32_t hurtFrames = 0;
        for (uint32_t f = hurts[0]; f < s.frames && hurtFrames < 120; ++f)
            if (hero.at(f).state == 19)
            {
                ++hurtFrames;
                EXPECT_LT(Apart(hero.at(f), hero.at(hurts[0]).x, hero.at(hurts[0]).y), 0.05f) << "frame " << f;
            }
        EXPECT_GT(hurtFrames, 0u);
        EXPECT_LT(hurtFrames, 120u) << "his hurt ends";
        return;
    }
    // The drink: one blow only; the reservoir's amount 50 -> 20 -> 0, his
    // life up by 30 and by 20 at those frames, to his maximum and no more;
    // the further hold changes nothing.
    EXPECT_EQ(hurts.size(), 1u);
    ASSERT_EQ(amounts.size(), 2u);
    EXPECT_EQ(amounts[0].before, 50.0);
    EXPECT_EQ(amounts[0].after, 20.0);
    EXPECT_EQ(amounts[1].before, 20.0);
    EXPECT_EQ(amounts[1].after, 0.0);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(hero.at(changes[1]).life, hurt + 30);
    EXPECT_EQ(hero.at(changes[2]).life, std::min(hurt + 50, full));
    for (size_t k = 1; k < 3; ++k)
        EXPECT_TRUE(changes[k] == amounts[k - 1].frame || changes[k] == amounts[k - 1].frame + 1)
            << changes[k] << " " << amounts[k - 1].frame;
    EXPECT_EQ(hero.at(s.frames - 1).life, full);
}

/// The lever-and-door walk, then: keys W 17, A 30, D 32; the use button is
/// the right mouse button. D takes him north to the north wall and east
/// along it; let go at the blade's reach, he slides to a stop in it, where
/// it first meets him and, standing there, again. Hurt once, A turns him
/// from the blade back to the wall and W runs him east along it, outside
/// its reach, to the reservoir's west face; the use button held there
/// draws, once and again.
const std::string kIntoTheBlade = std::string(kLeverAndDoor) + "500 key 32 1\n582 key 32 0\n";
const std::string kToTheReservoir = kIntoTheBlade + "615 key 30 1\n640 key 30 0\n640 key 17 1\n720 key 17 0\n";
const std::string kDraw = kToTheReservoir + "740 mouse 1 1\n900 mouse 1 0\n960 mouse 1 1\n1020 mouse 1 0\n";

INSTANTIATE_TEST_SUITE_P(Rows, DemoNorthRoom,
                         testing::Values(HazardScenario{"IntoTheBlade", kIntoTheBlade, 760, Hazard::Standing},
                                         HazardScenario{"LeverWalkOnly", kLeverAndDoor, 760, Hazard::None},
                                         HazardScenario{"PickUp", kDraw, 1060, Hazard::Draws, 800, "demo_reservoir_draw.bmp"},
                                         HazardScenario{"WithoutTheHold", kToTheReservoir, 1060, Hazard::RunOn}),
                         [](const testing::TestParamInfo<HazardScenario>& i) { return std::string(i.param.name); });

// Jar J by the north wall: after the lever-and-door walk the hero runs west
// along the wall and stops beside it; mouse button 0 twice (the first
// draws his sword, the second takes the fight stance and swings at the
// jar, the only object in reach). Its break (its time set) comes within
// 1 s of the second click, and 3 s after it the jar is made inactive
// (its time set again); where it stood no more than 10 pixels of its
// colour are left, while before the clicks it showed. Without the clicks
// nothing breaks and it still shows. Rows of the real game without
// soldier S.
struct JarScenario
{
    const char* name;
    bool clicks;
};

class DemoJar : public testing::TestWithParam<JarScenario>
{
};

/// The jar's colour (demo::kJarColour), lit or in deep shade: green over
/// red and blue (the room, the hero and the floor have none such).
bool JarColoured(uint32_t c)
{
    const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
    return g > r + 20 && g > b + 20;
}

/// The jar-coloured pixels in the square of half size 80 about where the
/// camera of the log's frame shows the jar's middle.
int JarPixels(const Image& shot, const std::string& log, uint32_t frame, uint32_t frames)
{
    const std::vector<apptest::CameraLine> cameras =
        apptest::ReadCameraLines(apptest::LogOfFirstFrames(log, frame, frames));
    EXPECT_FALSE(cameras.empty());
    if (cameras.empty()) return -1;
    const auto p = apptest::Projected(cameras.back(), {demo::kJarAt[0], demo::kJarAt[1], demo::kJarAt[2]},
                                      kDemoWidth, kDemoHeight);
    int n = 0;
    for (int j = int(p.second) - 80; j <= int(p.second) + 80; ++j)
        for (int i = int(p.first) - 80; i <= int(p.first) + 80; ++i)
            if (i >= 0 && j >= 0 && i < int(kDemoWidth) && j < int(kDemoHeight))
                n += JarColoured(shot.At(uint32_t(i), uint32_t(j)));
    return n;
}

TEST_P(DemoJar, TwoClicksBreakItAndItIsGoneThreeSecondsLater)
{
    constexpr uint32_t kJarFrames = 1000, kBefore = 670, kAfter = 960, kSecondClick = 720;
    const JarScenario& s = GetParam();
    // Keys: W 17, D 32. D takes him north to the wall, W west along it;
    // let go, he stops with the jar ahead on his left.
    std::string input = std::string(kLeverAndDoor) +
                        "500 key 32 1\n520 key 32 0\n520 key 17 1\n540 key 17 0\n"
                        "560 key 32 1\n570 key 32 0\n570 key 17 1\n655 key 17 0\n";
    if (s.clicks) input += "680 mouse 0 1\n690 mouse 0 0\n" + std::to_string(kSecondClick) + " mouse 0 1\n730 mouse 0 0\n";
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build({"--no-soldier"}));
    kootest::WriteFile(game.Dir() / "input.txt", input);
    const kootest::ChildResult run =
        game.Run(kJarFrames, kFrameUs,
                 {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_IO_TRACE", "1"}, {"KOO_HERO_TRACE", "1"},
                  {"KOO_SCREENSHOT_AT", std::to_string(kBefore) + "," + std::to_string(kAfter)}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    const std::vector<IoLine> broken = Of(ReadIoTrace(log, kJarFrames), "IO_Breakable", "mf_BreakTime");
    Image before, after;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&before, 0));
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&after, 1));
    EXPECT_GT(JarPixels(before, log, kBefore, kJarFrames), 400) << "the jar shows beside him before the clicks";
    if (!s.clicks)
    {
        EXPECT_TRUE(broken.empty()) << "nothing breaks it";
        EXPECT_GT(JarPixels(after, log, kAfter, kJarFrames), 400) << "it still stands";
        return;
    }
    // The break, then the jar made inactive 3 s (180 frames) later.
    ASSERT_EQ(broken.size(), 2u) << log;
    EXPECT_EQ(broken[0].before, 0.0);
    EXPECT_GE(broken[0].frame, kSecondClick);
    EXPECT_LE(broken[0].frame, kSecondClick + 60) << "within 1 s of the second click";
    EXPECT_NEAR(broken[1].after - broken[0].after, 3.0, 0.01);
    EXPECT_NEAR(double(broken[1].frame) - double(broken[0].frame), 180.0, 2.0);
    EXPECT_LT(broken[1].frame, kAfter);
    EXPECT_LT(JarPixels(after, log, kAfter, kJarFrames), 10) << "nothing of it left where it stood";
    apptest::ExpectMatchesGolden(after, game.ScreenshotPath(1), "demo_jar_broken.bmp");
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoJar,
                         testing::Values(JarScenario{"TwoClicks", true}, JarScenario{"WithoutTheClicks", false}),
                         [](const testing::TestParamInfo<JarScenario>& i) { return std::string(i.param.name); });
}  // namespace demoobjects
