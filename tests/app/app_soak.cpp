// The demo game played by random input (headless, 60 frames a second, fixed
// frame time), from its boot list through the front end into a new game: for
// each seed an input script of keys, mouse buttons, pad buttons and axes held
// for random spans, with the pause menu opened and closed now and then
// (tests/app/support/SoakScript), and on every frame of play of the hero
// trace and every camera line of the log the invariants no input may break: positions finite and inside the room, no step longer than the
// hero's fastest move, the game ending with 0, no error in KOO.LOG, no
// sanitizer report, and nothing printed but the game's own lines (it runs as
// on a machine without a display).
//
// KOO_SOAK_SEED=s plays seed s alone (a failure names its seed so);
// KOO_SOAK_SEEDS=n plays seeds 1 to n and KOO_SOAK_FRAMES=f plays f frames a
// seed after the front end's walk instead of 400 (longer soaks on a
// developer's machine).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/KOOInputScript.h"
#include "app/support/DemoGame.h"
#include "app/support/SoakScript.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demosoak
{
constexpr uint32_t kFrameUs = 16667;
/// The demo room (tools/demo/DemoBuilder): the walls' inner faces at x and
/// y = +-5.75, their tops at z = 3, the floor's top at z = 0; the box from
/// x 0.5 to 1.5 and y 1.5 to 2.5, 1 m high.
constexpr float kWallFace = 5.75f, kWallTop = 3.0f;
constexpr float kBox[4] = {0.5f, 1.5f, 1.5f, 2.5f};
/// The hero keeps his largest sphere (0.6 m) off the walls, and off the box
/// while he stands by it, less the 5 mm a wall's nudge allows.
constexpr float kHeroReach = kWallFace - 0.6f + 0.006f, kOffTheBox = 0.59f;
/// The longest step a frame at 60 a second allows off the wall: the hero's
/// fastest move there is the run (tools/demo/DemoHero: its 20 m over 60 frames, played at up to
/// 16 frames a second), with a few millimetres for a slide along a wall.
constexpr float kMaxStep = 20.0f / 60.0f * 16.0f / 60.0f + 0.006f;
/// The hero trace's walling state: the hero is carried onto the wall at the
/// walling speed (7 m/s, src/scripts/hero/HeroWallRun), on top of what his
/// dynamics still carry from the ground, at most a run's step.
constexpr int kWallingState = 5;
constexpr float kMaxWallingStep = 7.0f / 60.0f + kMaxStep;
/// The largest change of height in a frame: the jumps push up 0.9 m in a
/// tenth of a second and fall back from at most the walls' tops.
constexpr float kMaxRise = 0.25f;
/// The hero trace's state on the ground.
constexpr int kGroundState = 3;

uint32_t EnvNumber(const char* name, uint32_t otherwise)
{
    const char* text = std::getenv(name);
    if (!text || !*text) return otherwise;
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    return *end || n == 0 || n > 1000000 ? otherwise : uint32_t(n);
}

std::vector<uint64_t> Seeds()
{
    if (const uint32_t one = EnvNumber("KOO_SOAK_SEED", 0)) return {one};
    std::vector<uint64_t> seeds;
    for (uint64_t s = 1; s <= EnvNumber("KOO_SOAK_SEEDS", 3); ++s) seeds.push_back(s);
    return seeds;
}

/// What broke the invariants, at most a screenful.
class Findings
{
public:
    void Add(const std::string& what)
    {
        if (m_Count++ < 24) m_Text << what << '\n';
    }
    bool Empty() const { return m_Count == 0; }
    std::string Text() const
    {
        return m_Text.str() + (m_Count > 24 ? "... " + std::to_string(m_Count - 24) + " more\n" : "");
    }

private:
    size_t m_Count = 0;
    std::ostringstream m_Text;
};

std::string At(uint32_t frame, const apptest::TracePoint& p)
{
    std::ostringstream s;
    s << "frame " << frame << ": hero at " << p.x << ' ' << p.y << ' ' << p.z << " state " << p.state << " action "
      << p.action;
    return s.str();
}

bool Finite(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

/// Horizontal distance from the point to the box's rectangle.
float BoxDistance(float x, float y)
{
    const float dx = std::max({kBox[0] - x, 0.0f, x - kBox[1]}), dy = std::max({kBox[2] - y, 0.0f, y - kBox[3]});
    return std::hypot(dx, dy);
}

/// Every frame of play traced; each position finite, off the walls and
/// below their tops, and on the ground off the box; each step within the
/// fastest move.
void CheckHero(const std::map<uint32_t, apptest::TracePoint>& trace, uint32_t frames, Findings* out)
{
    for (uint32_t f = apptest::kSoakPlayFrom; f < frames; ++f)
    {
        const auto it = trace.find(f);
        if (it == trace.end())
        {
            out->Add("frame " + std::to_string(f) + ": no hero trace line");
            continue;
        }
        const apptest::TracePoint& p = it->second;
        if (!Finite(p.x, p.y, p.z) || std::fabs(p.x) > kHeroReach || std::fabs(p.y) > kHeroReach || p.z < -0.01f ||
            p.z > kWallTop)
            out->Add(At(f, p) + ": not in the room (his sphere off the walls, on or over the floor)");
        else if (p.state == kGroundState && p.z < 1.0f && BoxDistance(p.x, p.y) < kOffTheBox)
            out->Add(At(f, p) + ": in the box");
        const auto before = trace.find(f - 1);
        if (f == apptest::kSoakPlayFrom || before == trace.end()) continue;
        const apptest::TracePoint& q = before->second;
        const float step = std::hypot(p.x - q.x, p.y - q.y), rise = p.z - q.z;
        const bool walling = p.state == kWallingState;
        const float most = walling ? kMaxWallingStep : kMaxStep;
        if (step > most)
            out->Add(At(f, p) + ": a step of " + std::to_string(step) + " m (" + (walling ? "onto a wall" : "a run's") +
                     " is at most " + std::to_string(most) + ")");
        if (std::fabs(rise) > kMaxRise) out->Add(At(f, p) + ": height changed by " + std::to_string(rise) + " m");
    }
}

/// The front end's walk led into play: the hero moved after it (else every
/// other check would pass on a game that never started). Checked on runs of
/// 200 frames of play or more.
void CheckPlayed(const std::map<uint32_t, apptest::TracePoint>& trace, Findings* out)
{
    const auto start = trace.find(apptest::kSoakPlayFrom);
    for (auto it = start; it != trace.end(); ++it)
        if (std::hypot(it->second.x - start->second.x, it->second.y - start->second.y) > 0.5f) return;
    out->Add("the hero never moved half a metre: the front end's walk did not lead into play");
}

/// The camera's first frames in the demo list: it stands where the level
/// placed it (behind the south wall) until its start-up places it by the
/// hero.
constexpr uint32_t kCameraPlacedFrom = 15;

/// The frame the new game requested the demo list on (the flow trace), when
/// the walk led there early enough that play starts placed by kSoakPlayFrom;
/// a finding and 0 otherwise.
uint32_t NewGameFrame(const std::string& log, Findings* out)
{
    for (const apptest::FrameLine& l : apptest::FramedLines(log))
    {
        if (l.text.rfind("flow list 0E00016C requested 00D00001", 0) != 0) continue;
        if (l.frame + kCameraPlacedFrom > apptest::kSoakPlayFrom)
            out->Add("frame " + std::to_string(l.frame) + ": the new game's list requested too late for play from frame " +
                     std::to_string(apptest::kSoakPlayFrom));
        return l.frame;
    }
    out->Add("the front end's walk never requested the demo list (\"NewGame\")");
    return 0;
}

/// Every camera line in the demo list: place and sight finite; once the
/// start-up has placed it, the camera above the floor, and between the
/// walls while it is below their tops (above them it may lean over a wall).
void CheckCamera(const std::vector<apptest::CameraLine>& lines, uint32_t newGame, Findings* out)
{
    for (const apptest::CameraLine& l : lines)
    {
        if (l.frame < newGame + kCameraPlacedFrom) continue;
        const bool between = std::fabs(l.camera.x) <= kWallFace && std::fabs(l.camera.y) <= kWallFace;
        if (!Finite(l.camera.x, l.camera.y, l.camera.z) || !Finite(l.sight.x, l.sight.y, l.sight.z) ||
            l.camera.z < 0.0f || (!between && l.camera.z <= kWallTop))
        {
            std::ostringstream s;
            s << "frame " << l.frame << ": camera at " << l.camera.x << ' ' << l.camera.y << ' ' << l.camera.z
              << " sight " << l.sight.x << ' ' << l.sight.y << ' ' << l.sight.z << ": not in the room";
            out->Add(s.str());
        }
    }
}

/// A line the game printed is its own: the recording's path, a line it logs
/// too, or a message box's caption and text, which the log holds as well.
bool OwnLine(const std::string& line, const std::string& log)
{
    if (line.rfind("Sound recorded to ", 0) == 0 || log.find(line) != std::string::npos) return true;
    const size_t caption = line.find("] ");
    return line[0] == '[' && caption != std::string::npos && log.find(line.substr(caption + 2)) != std::string::npos;
}

/// The game's exit, its log's errors, the sanitizers' reports and what else
/// it printed.
void CheckRun(const kootest::ChildResult& run, const std::string& log, Findings* out)
{
    if (run.exitCode != 0)
        out->Add("the game ended with " + std::to_string(run.exitCode) +
                 (run.signal ? " (signal " + std::to_string(run.signal) + ")" : std::string()));
    for (const char* error : {"[Error]", "[Content error]", "[Fatal]", "Bad content", "KOO_INPUT_SCRIPT"})
        if (log.find(error) != std::string::npos) out->Add(std::string("KOO.LOG holds \"") + error + "\"");
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                               "WARNING: ThreadSanitizer", "SUMMARY: UndefinedBehaviorSanitizer"})
        if (run.output.find(report) != std::string::npos) out->Add(std::string("the game's output holds \"") + report + "\"");
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && !OwnLine(line, log)) out->Add("the game printed a line not its own: " + line);
}

class DemoSoak : public testing::TestWithParam<uint64_t>
{
};

TEST_P(DemoSoak, RandomPlayKeepsEveryInvariant)
{
    const uint64_t seed = GetParam();
    const uint32_t play = EnvNumber("KOO_SOAK_FRAMES", 400), frames = apptest::kSoakPlayFrom + play;
    const std::string script = apptest::SoakScript(seed, frames);
    std::vector<std::string> problems;
    ASSERT_FALSE(KOO_ParseInputScript(script, "soak", &problems).empty());
    ASSERT_TRUE(problems.empty()) << problems.front();

    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "soak.txt", script);
    // Headless as on a machine without a display (no display variables and
    // no runtime folder): the game prints only its own lines then too.
    const kootest::ChildResult run =
        game.Run(frames, kFrameUs,
                 {{"KOO_START_LIST", ""}, {"KOO_INPUT_SCRIPT", "soak.txt"}, {"KOO_HERO_TRACE", "1"},
                  {"KOO_FLOW_TRACE", "1"}, {"KOO_SOUND_WAV", "1"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                  {"XDG_RUNTIME_DIR", ""}});
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");

    Findings findings;
    CheckRun(run, log, &findings);
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(log);
    const uint32_t newGame = NewGameFrame(log, &findings);
    CheckHero(trace, frames, &findings);
    if (play >= 200) CheckPlayed(trace, &findings);
    CheckCamera(apptest::ReadCameraLines(log), newGame, &findings);
    EXPECT_TRUE(findings.Empty()) << "seed " << seed << " (" << play << " frames of play) broke the invariants:\n"
                                  << findings.Text() << "replay: KOO_SOAK_SEED=" << seed
                                  << " KOO_SOAK_FRAMES=" << play << " " << testing::internal::GetArgvs()[0]
                                  << " --gtest_filter='Seeds/DemoSoak.*'\n"
                                  << (run.exitCode != 0 ? run.output : std::string());
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoSoak, testing::ValuesIn(Seeds()),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

// The generator: a seed gives one script, every line of it good, a
// different seed another; the front end's walk comes first and the pause
// menu is opened and closed in some.
TEST(SoakScript, ASeedGivesOneScriptOfGoodLinesWithTheFrontEndWalkFirst)
{
    constexpr uint32_t kFrames = apptest::kSoakPlayFrom + 600;
    EXPECT_EQ(apptest::SoakScript(5, kFrames), apptest::SoakScript(5, kFrames));
    EXPECT_NE(apptest::SoakScript(5, kFrames), apptest::SoakScript(6, kFrames));
    uint32_t withMenus = 0;
    std::map<KOO_tdst_InputLine::Kind, uint32_t> kinds;
    for (uint64_t seed = 1; seed <= 20; ++seed)
    {
        const std::string text = apptest::SoakScript(seed, kFrames);
        std::vector<std::string> problems;
        const std::vector<KOO_tdst_InputLine> lines = KOO_ParseInputScript(text, "soak", &problems);
        ASSERT_TRUE(problems.empty()) << seed << ": " << problems.front();
        uint32_t escapes = 0;
        for (const KOO_tdst_InputLine& l : lines)
        {
            EXPECT_LE(l.frame, kFrames) << seed;
            if (l.frame >= apptest::kSoakPlayFrom) ++kinds[l.kind];
            escapes += l.kind == KOO_tdst_InputLine::Key && l.code == 1 && l.value == 1.0f;
        }
        EXPECT_EQ(escapes % 2, 0u) << seed << ": every pause menu opened is closed";
        withMenus += escapes > 0;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().frame, apptest::kSoakWalkFrom) << "the front end's walk first";
    }
    for (const auto kind : {KOO_tdst_InputLine::Key, KOO_tdst_InputLine::Mouse, KOO_tdst_InputLine::Button,
                            KOO_tdst_InputLine::Axis})
        EXPECT_GT(kinds[kind], 100u) << "kind " << int(kind);
    EXPECT_GT(withMenus, 5u);
}
}  // namespace demosoak

namespace demosoak
{
// Mouse lines of the input script: buttons 0 to 7 pressed and released;
// another button or state is named and skipped.
TEST(InputScript, MouseLinesAreReadAndABadOneIsNamed)
{
    std::vector<std::string> problems;
    const std::vector<KOO_tdst_InputLine> lines =
        KOO_ParseInputScript("5 mouse 0 1\n6 mouse 8 1\n7 mouse 2 2\n9 mouse 7 0\n", "m.txt", &problems);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, KOO_tdst_InputLine::Mouse);
    EXPECT_EQ(lines[0].code, 0u);
    EXPECT_EQ(lines[0].value, 1.0f);
    EXPECT_EQ(lines[1].frame, 9u);
    EXPECT_EQ(lines[1].code, 7u);
    EXPECT_EQ(lines[1].value, 0.0f);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind("KOO_INPUT_SCRIPT m.txt line 2 skipped (unknown mouse button)", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1].rfind("KOO_INPUT_SCRIPT m.txt line 3 skipped (state not 0 or 1)", 0), 0u) << problems[1];
}
}  // namespace demosoak
