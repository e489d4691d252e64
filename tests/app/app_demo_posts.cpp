// The demo room's two posts and its chimney are solid, played by the real
// game (headless, 60 frames a second, without soldier S): the hero turns
// about to the south wall, turns right and runs west along it, straight at
// the east post standing against that wall in the south-west corner, and
// keeps running for two seconds after he meets it. On every frame his
// traced centre keeps his sphere's radius off every prop's box, and he
// stands pressed to the post's east face while the run is held. The game
// camera's lines to the point it follows and to his ankles never pass
// through a prop, and the camera never stands in one; on the saved frame,
// with him against the post, his legs are drawn where the camera puts them.
// (While the props had no collision he ran through the posts into the
// corner, where they covered his legs.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "app/support/InputScript.h"
#include "demo/DemoEffects.h"
#include "support/TestSupport.h"

namespace demoposts
{
using apptest::CameraLine;
using apptest::TracePoint;
using apptest::Vec3;

constexpr uint32_t kFrames = 420, kFrameUs = 16667;
/// The frame saved: he has stood against the post for a second and a half,
/// the run still held.
constexpr uint32_t kShot = 350;
/// His largest sphere, less the nudge of 6 mm a contact may give.
constexpr float kHeroReach = 0.6f - 0.006f;
/// Where he runs along the south wall (his centre against it).
constexpr float kSouthLane = -5.155f;

/// S turns him about and takes him to the south wall; D turns him right
/// (west); W runs him west along the wall, held until frame 360.
std::string Walk()
{
    using namespace apptest;
    std::string s;
    auto line = [&](uint32_t frame, uint32_t key, int down) {
        s += std::to_string(frame) + " key " + std::to_string(key) + " " + std::to_string(down) + "\n";
    };
    line(60, kKeyS, 1), line(110, kKeyS, 0);
    line(110, kKeyD, 1), line(140, kKeyD, 0);
    line(140, kKeyW, 1), line(360, kKeyW, 0);
    return s;
}

/// A prop's box on the floor: its centre and half size (1 m boxes).
struct Prop
{
    const char* name;
    const float* at;
};
constexpr Prop kProps[] = {
    {"west post", demo::kPostWestAt}, {"east post", demo::kPostEastAt}, {"chimney", demo::kChimneyAt}};
constexpr float kHalf = 0.5f;

/// Horizontal distance from (x, y) to the prop's rectangle.
float Apart(const Prop& p, float x, float y)
{
    const float dx = std::max({p.at[0] - kHalf - x, 0.0f, x - p.at[0] - kHalf});
    const float dy = std::max({p.at[1] - kHalf - y, 0.0f, y - p.at[1] - kHalf});
    return std::sqrt(dx * dx + dy * dy);
}

/// The point is in the prop's box grown by margin.
bool Inside(const Prop& p, const Vec3& v, float margin)
{
    return std::fabs(v.x - p.at[0]) < kHalf + margin && std::fabs(v.y - p.at[1]) < kHalf + margin &&
           std::fabs(v.z - p.at[2]) < kHalf + margin;
}

/// Whether the segment from a to b passes through the prop's box (clipped
/// against its three slabs); *at is where it enters.
bool SegmentMeets(const Prop& p, const Vec3& a, const Vec3& b, Vec3* at)
{
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    float enter = 0.0f, leave = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = p.at[i] - kHalf, hi = p.at[i] + kHalf, d = to[i] - from[i];
        if (std::fabs(d) < 1e-6f)
        {
            if (from[i] <= lo || from[i] >= hi) return false;
            continue;
        }
        const float t0 = (lo - from[i]) / d, t1 = (hi - from[i]) / d;
        enter = std::max(enter, std::min(t0, t1));
        leave = std::min(leave, std::max(t0, t1));
        if (enter >= leave) return false;
    }
    *at = {a.x + (b.x - a.x) * enter, a.y + (b.y - a.y) * enter, a.z + (b.z - a.z) * enter};
    return true;
}

class DemoPosts : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Played = std::make_unique<Played>();
        s_Played->game.Build({"--no-soldier"});
        kootest::WriteFile(s_Played->game.Dir() / "input.txt", Walk());
        s_Played->run = s_Played->game.Run(kFrames, kFrameUs,
                                           {{"KOO_INPUT_SCRIPT", "input.txt"},
                                            {"KOO_HERO_TRACE", "1"},
                                            {"KOO_SCREENSHOT_AT", std::to_string(kShot)}});
        s_Played->log = kootest::ReadFile(s_Played->game.Dir() / "KOO.LOG");
        s_Played->trace = apptest::ReadTrace(s_Played->log);
    }
    static void TearDownTestSuite() { s_Played.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(0, s_Played->run.exitCode) << s_Played->run.output;
        ASSERT_EQ(s_Played->log.find("[Content error]"), std::string::npos) << s_Played->log;
        ASSERT_EQ(s_Played->log.find("KOO_INPUT_SCRIPT"), std::string::npos) << "the walk's lines are good";
        for (uint32_t f = 0; f < kFrames; ++f) ASSERT_TRUE(s_Played->trace.count(f)) << "frame " << f << " traced";
    }

    struct Played
    {
        apptest::DemoGame game;
        kootest::ChildResult run;
        std::string log;
        std::map<uint32_t, TracePoint> trace;
    };
    static inline std::unique_ptr<Played> s_Played;
};

// He runs along the south wall into the east post's east face and stays
// pressed to it while the run is held; on no frame is he nearer a prop's box
// than his sphere's radius.
TEST_F(DemoPosts, TheHeroRunningAtAPostStopsAgainstItsFace)
{
    const std::map<uint32_t, TracePoint>& trace = s_Played->trace;
    for (uint32_t f = 0; f < kFrames; ++f)
        for (const Prop& p : kProps)
            EXPECT_GE(Apart(p, trace.at(f).x, trace.at(f).y), kHeroReach)
                << "frame " << f << ": at " << trace.at(f).x << " " << trace.at(f).y << ", in the " << p.name;
    // Running west along the wall: the post's face is the first thing he
    // meets, a second after the run starts.
    const Prop& post = kProps[1];
    const float stop = post.at[0] + kHalf + 0.6f;
    EXPECT_NEAR(trace.at(200).y, kSouthLane, 0.01f) << "along the south wall";
    EXPECT_GT(trace.at(200).x, stop + 1.0f) << "still east of the post";
    for (uint32_t f = 260; f < 360; ++f)
    {
        EXPECT_NEAR(trace.at(f).x, stop, 0.01f) << "frame " << f << ": against the post's east face";
        EXPECT_NEAR(trace.at(f).y, kSouthLane, 0.01f) << "frame " << f;
        EXPECT_EQ(trace.at(f).z, 0.0f) << "frame " << f;
    }
}

// The camera's line from half a metre above the point it follows stays out
// of every prop, and so does its line to the hero's ankles (no prop stands
// between them); the camera stands in none of them (with a tenth of a metre
// for its near plane).
TEST_F(DemoPosts, TheCameraNeitherStandsInAPropNorLooksThroughOne)
{
    const std::vector<CameraLine> lines = apptest::ReadCameraLines(s_Played->log);
    ASSERT_GE(lines.size(), kFrames - 5) << s_Played->log;
    int bad = 0;
    for (const CameraLine& l : lines)
    {
        if (l.frame < 15 || !s_Played->trace.count(l.frame)) continue;
        const TracePoint& hero = s_Played->trace.at(l.frame);
        const Vec3 targets[2] = {{l.point.x, l.point.y, l.point.z + 0.5f}, {hero.x, hero.y, hero.z + 0.15f}};
        for (const Prop& p : kProps)
            for (const Vec3& target : targets)
            {
                Vec3 at{};
                if (Inside(p, l.camera, 0.1f) || SegmentMeets(p, target, l.camera, &at))
                {
                    ADD_FAILURE() << "frame " << l.frame << ": camera " << l.camera.x << " " << l.camera.y << " "
                                  << l.camera.z << ", its line to " << target.x << " " << target.y << " " << target.z
                                  << " meets the " << p.name << " at " << at.x << " " << at.y << " " << at.z;
                    ++bad;
                }
            }
        if (bad >= 10) break;
    }
}

// On the saved frame, pressed to the post, he is drawn where the camera
// puts him, legs and all: his clothes' colours fill a third of the box from
// his ankles to his hips as the camera projects them (the posts, a metre
// high, cover his legs when he stands in them).
TEST_F(DemoPosts, BesideThePostHisFigureIsDrawnNotThePost)
{
    apptest::Image frame;
    ASSERT_NO_FATAL_FAILURE(s_Played->game.ReadScreenshot(&frame));
    const std::vector<CameraLine> cameras =
        apptest::ReadCameraLines(apptest::LogOfFirstFrames(s_Played->log, kShot, kFrames));
    ASSERT_FALSE(cameras.empty()) << s_Played->log;
    const TracePoint& hero = s_Played->trace.at(kShot - 1);
    const auto ankles = apptest::Projected(cameras.back(), {hero.x, hero.y, hero.z + 0.15f}, apptest::kDemoWidth,
                                           apptest::kDemoHeight);
    const auto hips = apptest::Projected(cameras.back(), {hero.x, hero.y, hero.z + 0.9f}, apptest::kDemoWidth,
                                         apptest::kDemoHeight);
    const int top = std::max(0, int(hips.second)), bottom = std::min(int(apptest::kDemoHeight) - 1, int(ankles.second));
    const int half = std::max(8, (bottom - top) / 3);
    const int left = std::max(0, int(ankles.first) - half),
              right = std::min(int(apptest::kDemoWidth) - 1, int(ankles.first) + half);
    ASSERT_GT(bottom - top, 20) << "he stands in the frame, from " << top << " to " << bottom;
    int coloured = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) coloured += apptest::FigureColoured(frame.At(uint32_t(x), uint32_t(y)));
    EXPECT_GT(coloured, (bottom - top) * (right - left) / 3)
        << coloured << " of his colours in the box " << left << "," << top << " " << right << "," << bottom;
}
}  // namespace demoposts
