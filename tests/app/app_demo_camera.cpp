// The game camera in the demo, played by the real game (headless, 60 frames
// a second): the input script runs the hero north with W and the demo
// script's camera lines in KOO.LOG give the followed point, the camera's
// place and sight, its zone and its trajectory position; the last frame
// shows the hero's figure in its middle third and matches a reviewed golden.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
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

class DemoCamera : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_Game.Build()); }

    std::string Run(const std::string& script, uint32_t frames)
    {
        std::ofstream(m_Dir / "input.txt") << script;
        const kootest::ChildResult run = m_Game.Run(
            frames, 16667, {{"KOO_SCREENSHOT", "1"}, {"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "30"}});
        EXPECT_EQ(0, run.exitCode) << run.output;
        return kootest::ReadFile(m_Dir / "KOO.LOG");
    }

    apptest::DemoGame m_Game;
    const kootest::TempDir& m_Dir = m_Game.Dir();
};

// W held from frame 40 to 129 runs the hero north; the camera follows him in
// zone A on its trajectory and looks at him.
TEST_F(DemoCamera, TheCameraFollowsTheHeroOnZoneAsTrajectoryAndShowsHim)
{
    const std::string log = Run("40 key 17 1\n130 key 17 0\n", 240);
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Bad content"), std::string::npos) << log;
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(log);
    ASSERT_TRUE(trace.count(0) && trace.count(210)) << log;
    const float moved = std::hypot(trace.at(210).x - trace.at(0).x, trace.at(210).y - trace.at(0).y);
    EXPECT_GT(moved, 3.0f) << "the hero ran";

    const std::vector<CameraLine> lines = apptest::ReadCameraLines(log);
    ASSERT_GE(lines.size(), 14u) << log;
    uint32_t checked = 0;
    for (const CameraLine& l : lines)
    {
        SCOPED_TRACE("frame " + std::to_string(l.frame));
        EXPECT_EQ(l.zone, demo::kZoneAKey);
        EXPECT_NEAR(l.focale, std::numbers::pi_v<float> / 2.0f, 1e-4f);
        const float dx = l.camera.x - l.point.x, dy = l.camera.y - l.point.y, distance = std::hypot(dx, dy);
        const bool inRange = distance >= 8.0f + demo::kZoneATrajMin - 1e-3f && distance <= 7.8f + demo::kZoneATrajMax + 1e-3f;
        const bool pulledIn = std::fabs(distance - (WallDistance(l.point, dx, dy) - kCollisionRadius)) < 1e-2f;
        EXPECT_TRUE(inRange || pulledIn) << "distance " << distance << ", wall at " << WallDistance(l.point, dx, dy);
        EXPECT_NEAR(l.camera.z, l.point.z + ZShift(l.trajPos), 1e-3f) << "trajpos " << l.trajPos;
        const Vec3 toPoint{l.point.x - l.camera.x, l.point.y - l.camera.y, l.point.z - l.camera.z};
        EXPECT_LT(Degrees(l.sight, toPoint), 1.0f);
        ++checked;
    }
    EXPECT_GE(checked, 14u);
    // The camera moved north with the hero.
    EXPECT_GT(lines.back().camera.y - lines.front().camera.y, 2.0f);

    apptest::Image frame;
    ASSERT_TRUE(apptest::ReadBmp(kootest::ReadFile(m_Dir / "Screenshot0000.BMP"), &frame));
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    uint32_t figure = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = kWidth / 3; x < 2 * kWidth / 3; ++x) figure += apptest::FigureColoured(frame.At(x, y));
    EXPECT_GT(figure, 500u) << "the hero's figure in the middle third";
    EXPECT_GE(apptest::GoldenShare(frame, m_Dir / "Screenshot0000.BMP", "demo_camera.bmp"), 0.995);
}
}  // namespace democamera
