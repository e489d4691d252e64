// The game camera in the demo, played by the real game (headless, 60 frames
// a second): the input script runs the hero north with W and the demo
// script's camera lines in KOO.LOG give the followed point, the camera's
// place and sight, its zone and its trajectory position; the last frame
// shows the hero's figure in its middle third and matches a reviewed golden.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "demo/DemoCamera.h"
#include "demo/DemoHero.h"
#include "support/TestSupport.h"

namespace democamera
{
using apptest::CameraLine;
using apptest::Vec3;

constexpr uint32_t kWidth = 640, kHeight = 480;
/// The inner faces of the room's walls (x and y) and the camera's collision radius.
constexpr float kWallFace = 5.75f, kCollisionRadius = 0.3f;
/// The camera places itself in the AI pass, before the hero's dynamics move
/// him in the frame: it follows him at most one running step behind (20 m
/// over 60 frames at 16 frames a second, seen at 60 frames a second).
constexpr float kHeroStep = 20.0f / 60.0f * 16.0f / 60.0f + 0.002f;

/// The Z shift of zone A's curve at the trajectory position h: 0 outside
/// Min .. Max, else 3 (h - Min) / (Max - Min) + (1 / (Max - h + Off))^E -
/// (1 / (Max - Min + Off))^E.
float ZShift(float h)
{
    const float min = demo::kZoneATrajMin, max = demo::kZoneATrajMax, off = demo::kZoneATrajOffset,
                e = demo::kZoneATrajExponent;
    if (h <= min || h >= max) return 0.0f;
    return 3.0f * (h - min) / (max - min) + std::pow(1.0f / (max - h + off), e) - std::pow(1.0f / (max - min + off), e);
}

/// Horizontal distance from the point along the direction to the first wall face.
float WallDistance(const Vec3& from, float dx, float dy)
{
    const float length = std::hypot(dx, dy);
    dx /= length, dy /= length;
    float best = 1e9f;
    if (dx > 1e-6f) best = std::min(best, (kWallFace - from.x) / dx);
    if (dx < -1e-6f) best = std::min(best, (-kWallFace - from.x) / dx);
    if (dy > 1e-6f) best = std::min(best, (kWallFace - from.y) / dy);
    if (dy < -1e-6f) best = std::min(best, (-kWallFace - from.y) / dy);
    return best;
}

float Degrees(const Vec3& a, const Vec3& b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    const float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    return std::acos(std::clamp(dot / (la * lb), -1.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>;
}

/// The camera's lines once it has settled in the zone given: from the 15th
/// frame on (its start-up takes the zone and then places the camera on the
/// zone's trajectory within its first frames).
std::vector<CameraLine> LinesFromZone(const std::string& log, uint32_t zone)
{
    std::vector<CameraLine> lines = apptest::ReadCameraLines(log);
    lines.erase(lines.begin(), std::find_if(lines.begin(), lines.end(), [&](const CameraLine& l) {
                    return l.zone == zone && l.frame >= 15;
                }));
    return lines;
}

/// One game run shared by the suite's tests: the demo built once, then
/// played for 240 frames with W held from frame 40 to 129, the hero traced
/// every 30 frames and a screenshot of the last frame.
class DemoCamera : public testing::Test
{
protected:
    struct Played
    {
        apptest::DemoGame game;
        kootest::ChildResult run;
        std::string log;
    };

    static void SetUpTestSuite()
    {
        s_Played = std::make_unique<Played>();
        s_Played->game.Build();
        const kootest::TempDir& dir = s_Played->game.Dir();
        std::ofstream(dir / "input.txt") << "40 key 17 1\n130 key 17 0\n";
        s_Played->run = s_Played->game.Run(
            240, 16667, {{"KOO_SCREENSHOT", "1"}, {"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "30"}});
        s_Played->log = kootest::ReadFile(dir / "KOO.LOG");
    }
    static void TearDownTestSuite() { s_Played.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(0, s_Played->run.exitCode) << s_Played->run.output;
        ASSERT_EQ(s_Played->log.find("[Content error]"), std::string::npos) << s_Played->log;
        ASSERT_EQ(s_Played->log.find("Bad content"), std::string::npos) << s_Played->log;
    }

    static const std::string& Log() { return s_Played->log; }
    static const kootest::TempDir& Dir() { return s_Played->game.Dir(); }

    static inline std::unique_ptr<Played> s_Played;
};

// The demo room holds the actor manager (0x080003b6): the hero lists itself
// with it as it starts and the camera reads its lists for its targets, so
// neither reports the manager missing, and the manager reports nothing of
// its own (it runs on its object, its lists never overflow).
TEST_F(DemoCamera, TheHeroAndTheCameraFindTheActorManager)
{
    EXPECT_EQ(Log().find("no object of key 0x080003b6"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Actor_Manager_"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("[Error]"), std::string::npos) << Log();
}

// The hero runs north; the camera follows him in zone A on its trajectory,
// at its height curve, and looks at the point it follows.
TEST_F(DemoCamera, TheCameraFollowsTheHeroOnZoneAsTrajectory)
{
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(Log());
    ASSERT_TRUE(trace.count(0) && trace.count(210)) << Log();
    const float moved = std::hypot(trace.at(210).x - trace.at(0).x, trace.at(210).y - trace.at(0).y);
    EXPECT_GT(moved, 3.0f) << "the hero ran";

    const std::vector<CameraLine> lines = LinesFromZone(Log(), demo::kZoneAKey);
    ASSERT_GE(lines.size(), 200u) << Log();
    // The camera is placed on its trajectory (8 + trajpos away, raised by
    // the Z shift) or, with a wall on the way, on the placement ray short of
    // the wall by its collision radius; it keeps that horizontal distance.
    const CameraLine& first = lines.front();
    const float along = 8.0f + first.trajPos, ray = std::hypot(along, ZShift(first.trajPos));
    const float wall =
        WallDistance(first.point, first.camera.x - first.point.x, first.camera.y - first.point.y);
    const float placed = wall < along ? wall - kCollisionRadius * along / ray : along;
    EXPECT_GE(along, 8.0f + demo::kZoneATrajMin);
    EXPECT_LE(along, 7.8f + demo::kZoneATrajMax);
    for (const CameraLine& l : lines)
    {
        SCOPED_TRACE("frame " + std::to_string(l.frame));
        EXPECT_EQ(l.zone, demo::kZoneAKey);
        EXPECT_NEAR(l.focale, std::numbers::pi_v<float> / 2.0f, 1e-4f);
        EXPECT_EQ(l.trajPos, first.trajPos);
        EXPECT_NEAR(std::hypot(l.camera.x - l.point.x, l.camera.y - l.point.y), placed, kHeroStep);
        EXPECT_NEAR(l.camera.z, l.point.z + ZShift(l.trajPos), 1e-3f) << "trajpos " << l.trajPos;
        const Vec3 toPoint{l.point.x - l.camera.x, l.point.y - l.camera.y, l.point.z - l.camera.z};
        EXPECT_LT(Degrees(l.sight, toPoint), 2.0f);
    }
    // Once he stands the camera stands on its placement again.
    EXPECT_NEAR(std::hypot(lines.back().camera.x - lines.back().point.x, lines.back().camera.y - lines.back().point.y),
                placed, 1e-3f);
    // The camera went north with the hero, and stands still once he does.
    EXPECT_GT(lines.back().camera.y - lines.front().camera.y, 2.0f);
    const CameraLine& last = lines.back();
    const CameraLine& before = lines[lines.size() - 2];
    EXPECT_NEAR(last.camera.y, before.camera.y, 1e-3f);
}

// The last frame shows the hero in its middle: his figure's colour in the
// middle third, his feet and head projected through the logged camera in
// the central band, and the frame matches its reviewed golden.
TEST_F(DemoCamera, TheLastFrameShowsTheHeroInItsMiddle)
{
    const std::vector<CameraLine> lines = apptest::ReadCameraLines(Log());
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(Log());
    ASSERT_FALSE(lines.empty()) << Log();
    ASSERT_FALSE(trace.empty()) << Log();
    const apptest::TracePoint& hero = trace.rbegin()->second;
    for (float height : {0.0f, demo::kFollowedHeight})
    {
        const auto [x, y] = apptest::Projected(lines.back(), {hero.x, hero.y, hero.z + height}, kWidth, kHeight);
        EXPECT_GT(x, float(kWidth) / 3.0f) << height;
        EXPECT_LT(x, 2.0f * float(kWidth) / 3.0f) << height;
        EXPECT_GT(y, float(kHeight) / 6.0f) << height;
        EXPECT_LT(y, 5.0f * float(kHeight) / 6.0f) << height;
    }

    apptest::Image frame;
    ASSERT_TRUE(apptest::ReadBmp(kootest::ReadFile(Dir() / "Screenshot0000.BMP"), &frame));
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    uint32_t figure = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = kWidth / 3; x < 2 * kWidth / 3; ++x) figure += apptest::FigureColoured(frame.At(x, y));
    EXPECT_GT(figure, 500u) << "the hero's figure in the middle third";
    apptest::ExpectMatchesGolden(frame, Dir() / "Screenshot0000.BMP", "demo_camera.bmp");
}
}  // namespace democamera

namespace democamera
{
/// Two more games, played side by side: the demo's own walk (the builder's
/// Walk.txt, 600 frames, the hero traced every frame) through zone A into
/// zone B, and a demo built without camera zones with W held from frame 40
/// to 129 (240 frames).
class DemoCameraZones : public testing::Test
{
protected:
    struct Played
    {
        apptest::DemoGame walk, noZones;
        kootest::ChildResult walkRun, noZonesRun;
        std::string walkLog, noZonesLog;
    };

    static void SetUpTestSuite()
    {
        s_Played = std::make_unique<Played>();
        Played& p = *s_Played;
        p.walk.Build();
        p.noZones.Build({"--no-camera-zones"});
        std::ofstream(p.noZones.Dir() / "input.txt") << "40 key 17 1\n130 key 17 0\n";
        const std::vector<kootest::ChildResult> runs = apptest::RunSideBySide(
            {{&p.walk, 600, 16667, {{"KOO_INPUT_SCRIPT", std::string(demo::kWalkFile)}, {"KOO_HERO_TRACE", "1"}}},
             {&p.noZones, 240, 16667, {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "30"}}}});
        p.walkRun = runs[0];
        p.noZonesRun = runs[1];
        p.walkLog = kootest::ReadFile(p.walk.Dir() / "KOO.LOG");
        p.noZonesLog = kootest::ReadFile(p.noZones.Dir() / "KOO.LOG");
    }
    static void TearDownTestSuite() { s_Played.reset(); }

    void SetUp() override
    {
        for (const auto& [run, log] : {std::pair{&s_Played->walkRun, &s_Played->walkLog},
                                       std::pair{&s_Played->noZonesRun, &s_Played->noZonesLog}})
        {
            ASSERT_EQ(0, run->exitCode) << run->output;
            ASSERT_EQ(log->find("[Content error]"), std::string::npos) << *log;
            ASSERT_EQ(log->find("Bad content"), std::string::npos) << *log;
            ASSERT_EQ(log->find("KOO_INPUT_SCRIPT"), std::string::npos) << "the walk's lines are good";
        }
    }

    static inline std::unique_ptr<Played> s_Played;
};

float Distance(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The walk takes the hero from zone A into zone B, whose relation from A is
// a cut: the pass that shows zone B logs its key, and in the pass after it
// the camera stands on B's reference, a jump of metres, with no pass in
// between. There it stays while the hero walks on and stops, and turns its
// sight to the point it follows until it looks straight at it.
TEST_F(DemoCameraZones, TheWalkIntoZoneBCutsToItsReferenceAndTheCameraTurnsToTheHero)
{
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(s_Played->walkLog);
    const std::vector<CameraLine> lines = LinesFromZone(s_Played->walkLog, demo::kZoneAKey);
    ASSERT_GE(lines.size(), 500u) << s_Played->walkLog;
    size_t entry = 0;
    while (entry < lines.size() && lines[entry].zone != demo::kZoneBKey) ++entry;
    ASSERT_LT(entry + 1, lines.size()) << "the camera reaches zone B\n" << s_Played->walkLog;
    ASSERT_GT(entry, 0u);
    const CameraLine &before = lines[entry - 1], &changed = lines[entry], &cut = lines[entry + 1];
    for (size_t i = 0; i < entry; ++i) EXPECT_EQ(lines[i].zone, demo::kZoneAKey) << "frame " << lines[i].frame;
    EXPECT_EQ(cut.frame, changed.frame + 1) << "the pass after the change is logged";
    EXPECT_EQ(cut.zone, demo::kZoneBKey);
    const Vec3 reference{demo::kZoneBReference[0], demo::kZoneBReference[1], demo::kZoneBReference[2]};
    EXPECT_GT(Distance(changed.camera, reference), 3.0f) << "zone A's place when the zone changes";
    EXPECT_GT(Distance(before.camera, reference), 3.0f);
    // The hero walked up to zone B's sphere from his start beyond it.
    auto fromB = [](const apptest::TracePoint& p) {
        return std::hypot(p.x - demo::kZoneBSphere[0], p.y - demo::kZoneBSphere[1]);
    };
    ASSERT_TRUE(trace.count(0) && trace.count(changed.frame)) << s_Played->walkLog;
    EXPECT_GT(fromB(trace.at(0)), 3.0f * demo::kZoneBSphere[3]);
    EXPECT_LT(fromB(trace.at(changed.frame)), 2.0f * demo::kZoneBSphere[3]);

    // In zone A, on every frame's line, while he walks turning left (A),
    // back (S) and turning right (D): the camera keeps its distance from the
    // traced hero, and its bearing to him turns with him, a little every
    // frame.
    const CameraLine& first = lines.front();
    const float placed = std::hypot(first.camera.x - first.point.x, first.camera.y - first.point.y);
    auto bearing = [](const CameraLine& l) {
        return std::atan2(l.point.y - l.camera.y, l.point.x - l.camera.x) * 180.0f / std::numbers::pi_v<float>;
    };
    auto turned = [&](uint32_t from, uint32_t to) {
        float sum = 0.0f;
        for (size_t i = 1; i < entry; ++i)
            if (lines[i].frame > from && lines[i].frame <= to)
            {
                float d = bearing(lines[i]) - bearing(lines[i - 1]);
                d = d > 180.0f ? d - 360.0f : d < -180.0f ? d + 360.0f : d;
                sum += d;
            }
        return sum;
    };
    for (size_t i = 0; i < entry; ++i)
    {
        const CameraLine& l = lines[i];
        SCOPED_TRACE("frame " + std::to_string(l.frame));
        ASSERT_EQ(l.frame, lines.front().frame + i) << "a line every frame";
        ASSERT_TRUE(trace.count(l.frame));
        const apptest::TracePoint& hero = trace.at(l.frame);
        EXPECT_NEAR(std::hypot(l.camera.x - hero.x, l.camera.y - hero.y), placed, 2.0f * kHeroStep) << "to the hero";
        if (i == 0) continue;
        float d = bearing(l) - bearing(lines[i - 1]);
        d = d > 180.0f ? d - 360.0f : d < -180.0f ? d + 360.0f : d;
        EXPECT_LT(std::fabs(d), 2.0f) << "a little every frame";
    }
    EXPECT_GT(turned(90, 230), 45.0f) << "left with him";
    EXPECT_LT(turned(400, 490), -30.0f) << "right with him";

    // On the reference from the cut to the end; the sight turns toward the
    // followed point at the zone's rate and ends on it once he stands.
    for (size_t i = entry + 1; i < lines.size(); ++i)
    {
        const CameraLine& l = lines[i];
        SCOPED_TRACE("frame " + std::to_string(l.frame));
        EXPECT_EQ(l.zone, demo::kZoneBKey);
        EXPECT_LT(Distance(l.camera, reference), 1e-3f);
        const Vec3 toPoint{l.point.x - l.camera.x, l.point.y - l.camera.y, l.point.z - l.camera.z};
        const float off = Degrees(l.sight, toPoint);
        EXPECT_LT(off, 5.0f);
        if (i + 1 == lines.size())
        {
            EXPECT_LT(off, 0.1f) << "straight at the standing hero";
        }
    }
    // The hero ends standing inside zone B: the walk has stopped.
    ASSERT_FALSE(trace.empty());
    const apptest::TracePoint& end = trace.rbegin()->second;
    const CameraLine& last = lines.back();
    EXPECT_NEAR(last.point.x, end.x, 1e-3f);
    EXPECT_NEAR(last.point.y, end.y, 1e-3f);
    EXPECT_NEAR(last.point.z, end.z + demo::kFollowedHeight, 1e-3f);
}

// At the cut into zone B the held key, read through the new camera, points
// back against the hero: he turns round on the spot. The U-turn (action 7)
// plays its 20 frames through, the hero standing where it began, and on no
// frame of the walk does an action come back after a frame or two of
// another (the U-turn and the walk had alternated every frame, the facing
// turning on every other one, and the figure flickered).
TEST_F(DemoCameraZones, TheUTurnAtTheCutPlaysThroughAndNoActionFlickers)
{
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(s_Played->walkLog);
    struct Run
    {
        int action;
        uint32_t first, frames;
    };
    std::vector<Run> runs;
    for (uint32_t f = 0; f < 600; ++f)
    {
        ASSERT_TRUE(trace.count(f)) << "frame " << f << " traced";
        const int action = trace.at(f).action;
        if (runs.empty() || runs.back().action != action) runs.push_back({action, f, 0});
        ++runs.back().frames;
    }
    for (size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_FALSE(runs[i].frames < 3 && runs[i - 1].action == runs[i + 1].action)
            << "action " << runs[i].action << " for " << runs[i].frames << " frames at frame " << runs[i].first
            << " between two runs of action " << runs[i - 1].action;
    const auto uTurn = std::find_if(runs.begin(), runs.end(), [](const Run& r) { return r.action == 7; });
    ASSERT_NE(uTurn, runs.end()) << "he turns round at the cut";
    EXPECT_EQ(uTurn->frames, 20u) << "from frame " << uTurn->first;
    const apptest::TracePoint& at = trace.at(uTurn->first);
    for (uint32_t f = uTurn->first; f < uTurn->first + uTurn->frames; ++f)
        EXPECT_LT(std::hypot(trace.at(f).x - at.x, trace.at(f).y - at.y), 1e-3f) << f << ": on the spot";
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](const Run& r) { return r.action == 7; }), 1)
        << "one U-turn";
}

// Built without camera zones the camera runs its no-zone orbit: every line
// names no zone, at trajectory position -5, 3 m from the hero's feet
// across and 1.5 m above them, looking at them; it goes north with him.
TEST_F(DemoCameraZones, WithoutZonesTheCameraFollowsAtThreeMetres)
{
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(s_Played->noZonesLog);
    ASSERT_TRUE(trace.count(0) && trace.count(210)) << s_Played->noZonesLog;
    EXPECT_GT(trace.at(210).y - trace.at(0).y, 3.0f) << "the hero ran north";
    std::vector<CameraLine> lines = apptest::ReadCameraLines(s_Played->noZonesLog);
    ASSERT_GE(lines.size(), 240u) << "one a frame\n" << s_Played->noZonesLog;
    // From the 15th frame on, when its start-up has placed it.
    lines.erase(lines.begin(),
                std::find_if(lines.begin(), lines.end(), [](const CameraLine& l) { return l.frame >= 15; }));
    ASSERT_GE(lines.size(), 220u);
    for (const CameraLine& l : lines)
    {
        SCOPED_TRACE("frame " + std::to_string(l.frame));
        EXPECT_EQ(l.zone, 0u);
        EXPECT_EQ(l.trajPos, -5.0f);
        EXPECT_NEAR(std::hypot(l.camera.x - l.point.x, l.camera.y - l.point.y), 3.0f, kHeroStep);
        EXPECT_NEAR(l.camera.z - l.point.z, 1.5f, 1e-3f);
        const Vec3 toPoint{l.point.x - l.camera.x, l.point.y - l.camera.y, l.point.z - l.camera.z};
        EXPECT_LT(Degrees(l.sight, toPoint), 1.0f);
    }
    EXPECT_GT(lines.back().camera.y - lines.front().camera.y, 3.0f);
    const auto& end = trace.rbegin()->second;
    EXPECT_NEAR(lines.back().point.y, end.y, 1e-3f) << "the point is the hero's feet";
}
}  // namespace democamera

namespace democamera
{
/// A "Demo grid:" line of the demo script: the pass and the value of the
/// grid cell under the navigation blocker.
struct GridLine
{
    uint32_t frame;
    int value;
};

std::vector<GridLine> ReadGridLines(const std::string& log)
{
    std::vector<GridLine> lines;
    for (size_t at = log.find("Demo grid: "); at != std::string::npos; at = log.find("Demo grid: ", at + 1))
    {
        GridLine l{};
        if (std::sscanf(log.c_str() + at, "Demo grid: frame %u value %d", &l.frame, &l.value) == 2) lines.push_back(l);
    }
    return lines;
}

// The navigation blocker by the west wall marks its cells of the room's
// grid on its own: 2 s after its start it adds 24 under its box, 2 s later
// it takes the 24 off again, and so on through the walk's 10 s (600 passes
// of 16,667 us: 2 s is 120 passes).
TEST_F(DemoCameraZones, TheNavigationBlockerTogglesItsGridCellsEveryTwoSeconds)
{
    const std::vector<GridLine> lines = ReadGridLines(s_Played->walkLog);
    ASSERT_GE(lines.size(), 5u) << s_Played->walkLog;
    EXPECT_LE(lines[0].frame, 2u) << "the cell's first value is logged at the start";
    for (size_t i = 1; i < lines.size(); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(lines[i].frame));
        EXPECT_EQ(lines[i].value - lines[i - 1].value, i % 2 == 1 ? 24 : -24);
        if (i >= 2)
        {
            EXPECT_EQ(lines[i].frame - lines[i - 1].frame, 120u);
        }
    }
    // Listed before the demo's script, the blocker runs before it in every
    // pass (objects of one AI order run in load order): the script sees the
    // toggle at 10 s too, on the walk's last pass.
    EXPECT_EQ(lines.size(), 6u) << "blocked at 2, 6, 10 s; freed at 4, 8 s";
}
}  // namespace democamera
