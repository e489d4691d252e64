// The game camera by the demo room's walls, played by the real game
// (headless, 60 frames a second): the hero runs north into the north wall
// and jumps there, runs west along it with a jump into the north-west
// corner, south down the west wall, back north round the companion and
// north-west to the north wall. On every frame the camera's line to the point it follows (the
// line its own sight test casts, from half a metre above that point) stays
// in the room or passes over the walls' tops: the camera never stands in or
// behind a wall, where the wall would hide the hero. (Before the camera had
// its collision sphere, nothing kept it out of the walls: keeping its
// bearing from the hero as he ran along the north wall, it went through
// the wall and stood behind it for a second and a half.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "app/support/InputScript.h"
#include "support/TestSupport.h"

namespace democamerawalls
{
using apptest::CameraLine;
using apptest::Vec3;

constexpr uint32_t kFrames = 800, kFrameUs = 16667;
/// The inner faces of the room's walls (x and y) and the height of their tops.
constexpr float kWallFace = 5.75f, kWallTop = 3.0f;
/// Where the hero stops against a wall (his centre).
constexpr float kHeroAtWall = 5.155f;

/// The directions are the camera's, which looks north behind the hero at
/// the start.
std::string Walk()
{
    using namespace apptest;
    std::string s;
    auto line = [&](uint32_t frame, uint32_t key, int down) {
        s += std::to_string(frame) + " key " + std::to_string(key) + " " + std::to_string(down) + "\n";
    };
    line(40, kKeyW, 1), line(150, kKeySpace, 1), line(152, kKeySpace, 0), line(175, kKeyW, 0);
    line(180, kKeyA, 1), line(190, kKeySpace, 1), line(192, kKeySpace, 0), line(215, kKeyA, 0);
    line(215, kKeyW, 1), line(345, kKeyW, 0);
    line(350, kKeyA, 1), line(385, kKeyA, 0);
    line(385, kKeyW, 1), line(450, kKeyW, 0);
    // Back north: the companion, who follows him, stands by the west wall in
    // his way; he goes round her on her east side and then north-west.
    line(455, kKeyS, 1), line(480, kKeyA, 1), line(495, kKeyA, 0), line(575, kKeyS, 0);
    line(575, kKeyD, 1), line(640, kKeyD, 0);
    return s;
}

/// True when the point is in a wall or beyond it: below the walls' tops
/// and past an inner face.
bool InOrBehindAWall(const Vec3& p)
{
    return p.z < kWallTop && (std::fabs(p.x) > kWallFace || std::fabs(p.y) > kWallFace);
}

/// The first point of the segment from a to b (sampled every centimetre)
/// in or behind a wall; false when there is none.
bool SegmentMeetsAWall(const Vec3& a, const Vec3& b, Vec3* at)
{
    const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    const int steps = std::max(1, int(length * 100.0f));
    for (int i = 0; i <= steps; ++i)
    {
        const float t = float(i) / float(steps);
        const Vec3 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        if (InOrBehindAWall(p))
        {
            *at = p;
            return true;
        }
    }
    return false;
}

class DemoCameraWalls : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Played = std::make_unique<Played>();
        // Without soldier S: the walk passes its spot, where S would engage
        // the hero and hold him off the north wall.
        s_Played->game.Build({"--no-soldier"});
        kootest::WriteFile(s_Played->game.Dir() / "input.txt", Walk());
        s_Played->run =
            s_Played->game.Run(kFrames, kFrameUs, {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"}});
        s_Played->log = kootest::ReadFile(s_Played->game.Dir() / "KOO.LOG");
    }
    static void TearDownTestSuite() { s_Played.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(0, s_Played->run.exitCode) << s_Played->run.output;
        ASSERT_EQ(s_Played->log.find("[Content error]"), std::string::npos) << s_Played->log;
        ASSERT_EQ(s_Played->log.find("KOO_INPUT_SCRIPT"), std::string::npos) << "the walk's lines are good";
    }

    struct Played
    {
        apptest::DemoGame game;
        kootest::ChildResult run;
        std::string log;
    };
    static inline std::unique_ptr<Played> s_Played;
};

// The walk goes where the test means it to: the hero stops at the north
// wall, turns left and runs along it into the north-west corner, turns left
// again and runs down the west wall, turns about and runs back round the
// companion, and ends at the north wall in the north-west quarter; he leaves
// the ground for each jump and lands again.
TEST_F(DemoCameraWalls, TheWalkTakesTheHeroAlongTheNorthAndWestWalls)
{
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(s_Played->log);
    for (uint32_t f = 0; f < kFrames; ++f) ASSERT_TRUE(trace.count(f)) << "frame " << f << " traced";
    EXPECT_NEAR(trace.at(175).y, kHeroAtWall, 1e-3f) << "at the north wall";
    EXPECT_NEAR(trace.at(370).x, -kHeroAtWall, 1e-3f) << "at the west wall";
    EXPECT_NEAR(trace.at(370).y, kHeroAtWall, 1e-3f) << "in the corner";
    EXPECT_NEAR(trace.at(410).x, -kHeroAtWall, 1e-3f) << "down the west wall";
    EXPECT_LT(trace.at(410).y, 4.5f);
    EXPECT_LT(trace.at(450).y, 2.0f);
    EXPECT_LT(trace.at(700).x, -3.0f) << "back in the north-west";
    EXPECT_NEAR(trace.at(700).y, kHeroAtWall, 1e-3f) << "at the north wall";
    int jumps = 0;
    for (uint32_t f = 1; f < kFrames; ++f) jumps += trace.at(f - 1).z == 0.0f && trace.at(f).z > 0.0f ? 1 : 0;
    EXPECT_EQ(jumps, 2);
    EXPECT_EQ(trace.at(kFrames - 1).z, 0.0f) << "landed";
}

// On every frame from the camera's placement on, the line from half a
// metre above the followed point to the camera stays out of the walls.
TEST_F(DemoCameraWalls, TheCameraNeverStandsInOrBehindAWall)
{
    std::vector<CameraLine> lines = apptest::ReadCameraLines(s_Played->log);
    ASSERT_GE(lines.size(), kFrames - 5) << s_Played->log;
    int bad = 0;
    for (const CameraLine& l : lines)
    {
        if (l.frame < 15) continue;
        const Vec3 from{l.point.x, l.point.y, l.point.z + 0.5f};
        Vec3 at{};
        if (SegmentMeetsAWall(from, l.camera, &at))
        {
            ADD_FAILURE() << "frame " << l.frame << ": camera " << l.camera.x << " " << l.camera.y << " "
                          << l.camera.z << ", its line to " << l.point.x << " " << l.point.y << " " << l.point.z
                          << " meets a wall at " << at.x << " " << at.y << " " << at.z;
            if (++bad == 10) break;
        }
    }
}
}  // namespace democamerawalls
