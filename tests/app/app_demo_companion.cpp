// The companion in the demo room, played by the real game (headless, 60
// frames a second): she first works her lever (her first order), then comes
// to the hero and stands near him, follows him as he walks north and stands
// near him again. The companion trace in
// KOO.LOG gives her position, state, action and order frame by frame, the
// hero trace his; the frame where she first stands beside him shows her
// figure where her trace puts her and matches a reviewed golden. Without
// her order object she never pulls the lever.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "demo/DemoCompanion.h"
#include "demo/DemoHero.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace democompanion
{
using apptest::Image;
using apptest::kDemoHeight;
using apptest::kDemoWidth;
using apptest::CompanionPoint;
using apptest::ReadCompanionTrace;
using apptest::TracePoint;

float Apart(const CompanionPoint& c, const TracePoint& h)
{
    return std::hypot(c.x - h.x, c.y - h.y);
}

/// Her tunic (demo::kCompanionColour, green and blue well over red), lit or
/// in shade.
bool CompanionColoured(uint32_t c)
{
    const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
    return g > r + 40 && b > r + 40 && std::abs(g - b) < 30;
}

// Her lever in the first 5 s, standing 2 s more, then 3 s of walking north
// (left Shift + W), then standing.
TEST(DemoCompanion, SheWorksHerLeverComesToTheHeroFollowsHimAndStandsNearHim)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    kootest::WriteFile(game.Dir() / "input.txt", "420 key 42 1\n420 key 17 1\n600 key 17 0\n600 key 42 0\n");
    const kootest::ChildResult run =
        game.Run(720, 16667,
                 {{"KOO_SCREENSHOT_AT", "420"}, {"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"},
                  {"KOO_COMPANION_TRACE", "1"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    EXPECT_EQ(log.find("KOO_COMPANION_TRACE: no companion"), std::string::npos) << "main actor 1 is hers";
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    const std::map<uint32_t, CompanionPoint> her = ReadCompanionTrace(log);
    for (uint32_t f = 0; f < 720; ++f)
    {
        ASSERT_TRUE(hero.count(f) && her.count(f)) << "frame " << f << " traced\n" << log;
        const CompanionPoint& p = her.at(f);
        // Every frame: finite, inside the room, on the floor, no step longer
        // than her run's, never in the box's cell (1..2, 2..3), state normal.
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << f;
        EXPECT_LT(std::fabs(p.x), 6.0f) << f;
        EXPECT_LT(std::fabs(p.y), 6.0f) << f;
        EXPECT_NEAR(p.z, 0.0f, 0.1f) << f;
        EXPECT_FALSE(p.x >= 1.0f && p.x < 2.0f && p.y >= 2.0f && p.y < 3.0f) << f << " in the box's cell";
        EXPECT_EQ(p.state, 1) << f;
        if (f > 0)
        {
            const CompanionPoint& q = her.at(f - 1);
            EXPECT_LT(std::hypot(p.x - q.x, p.y - q.y), 7.0f / 60.0f + 0.01f) << f;
        }
    }
    // Frame 0: her start, or one step of the lever's placement from it.
    EXPECT_NEAR(her.at(0).x, demo::kCompanionStart[0], 0.05f);
    EXPECT_NEAR(her.at(0).y, demo::kCompanionStart[1], 0.2f);

    // 0-299: her lever order (0) takes her to the lever, where she pulls
    // (24) on its spot; the pull's end releases the order (-1) for good.
    EXPECT_EQ(her.at(0).order, 0);
    constexpr uint32_t kNever = ~0u;
    uint32_t pull = kNever, released = kNever;
    for (uint32_t f = 0; f < 300; ++f)
    {
        if (pull == kNever && her.at(f).action == 24) pull = f;
        if (released == kNever && her.at(f).order == -1) released = f;
    }
    ASSERT_NE(pull, kNever) << "she pulled her lever";
    ASSERT_NE(released, kNever) << "the pull's end released her order";
    EXPECT_GE(released, pull + 40) << "after the pull's 40 frames";
    EXPECT_NEAR(her.at(released).x, demo::kCompanionLeverAt[0], 0.1f);
    EXPECT_NEAR(her.at(released).y, demo::kCompanionLeverAt[1], 0.1f);
    for (uint32_t f = released; f < 720; ++f) EXPECT_EQ(her.at(f).order, -1) << f;

    // 300-419: she comes to him and stands, 1.5 to 3.5 m away.
    EXPECT_TRUE(her.at(419).action == 1 || her.at(419).action == 2) << her.at(419).action;
    EXPECT_GE(Apart(her.at(419), hero.at(419)), 1.5f);
    EXPECT_LE(Apart(her.at(419), hero.at(419)), 3.5f);
    // 420-599: he walks north; she follows within 6 m from frame 480.
    const float walked = hero.at(599).y - hero.at(419).y;
    EXPECT_GE(walked, 3.6f);
    EXPECT_LE(walked, 5.4f);
    bool walked_after = false;
    for (uint32_t f = 420; f < 600; ++f)
    {
        if (f >= 480)
        {
            EXPECT_LE(Apart(her.at(f), hero.at(f)), 6.0f) << f;
        }
        walked_after = walked_after || her.at(f).action == 3 || her.at(f).action == 4 || her.at(f).action == 5;
    }
    EXPECT_TRUE(walked_after);
    EXPECT_LT(Apart(her.at(599), hero.at(599)), Apart(her.at(419), hero.at(599)) - 0.5f) << "she went after him";
    // 600-719: standing near him again by frame 690.
    for (uint32_t f = 690; f < 720; ++f)
    {
        EXPECT_TRUE(her.at(f).action == 1 || her.at(f).action == 2) << f << ": action " << her.at(f).action;
        EXPECT_GE(Apart(her.at(f), hero.at(f)), 1.5f) << f;
        EXPECT_LE(Apart(her.at(f), hero.at(f)), 3.5f) << f;
    }

    // Frame 420 (she stands beside him, the camera behind him): her tunic's
    // pixels centred where the camera shows the middle of her chest, 1.1 m
    // above her feet (near the frame's edge the view slants her).
    Image frame;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&frame));
    const std::vector<apptest::CameraLine> cameras =
        apptest::ReadCameraLines(apptest::LogOfFirstFrames(log, 420, 720));
    ASSERT_FALSE(cameras.empty()) << log;
    const CompanionPoint& end = her.at(419);
    const auto [fx, fy] = apptest::Projected(cameras.back(), {end.x, end.y, end.z + 1.1f}, kDemoWidth, kDemoHeight);
    int x0 = int(kDemoWidth), x1 = -1, count = 0;
    // The rows of her chest: 15 pixels about it.
    for (int y = std::max(0, int(fy) - 15); y < std::min(int(kDemoHeight), int(fy) + 15); ++y)
        for (int x = std::max(0, int(fx) - 60); x < std::min(int(kDemoWidth), int(fx) + 60); ++x)
            if (CompanionColoured(frame.At(uint32_t(x), uint32_t(y))))
            {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                ++count;
            }
    ASSERT_GT(count, 100) << "her figure is drawn near " << fx << " " << fy;
    EXPECT_NEAR(0.5f * float(x0 + x1), fx, 3.0f);
    apptest::ExpectMatchesGolden(frame, game.Dir() / "Screenshot0000.BMP", "demo_companion.bmp");
}
// Built without her order object (the lever is still there), she goes to
// the hero from her start at once: no frame of her trace shows the pull
// (24), and she stands beside him within 2 s.
TEST(DemoCompanion, WithoutHerOrderObjectSheNeverPullsHerLever)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build({"--no-companion-order"}));
    const kootest::ChildResult run =
        game.Run(180, 16667, {{"KOO_HERO_TRACE", "1"}, {"KOO_COMPANION_TRACE", "1"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    const std::map<uint32_t, CompanionPoint> her = ReadCompanionTrace(log);
    for (uint32_t f = 0; f < 180; ++f)
    {
        ASSERT_TRUE(hero.count(f) && her.count(f)) << "frame " << f << " traced\n" << log;
        EXPECT_NE(her.at(f).action, 24) << f;
        EXPECT_EQ(her.at(f).state, 1) << f;
        // Her first choice (-1), made in the first frame, is the hero.
        EXPECT_EQ(her.at(f).order, -1) << f;
    }
    for (uint32_t f = 119; f < 180; ++f)
    {
        EXPECT_TRUE(her.at(f).action == 1 || her.at(f).action == 2) << f << ": action " << her.at(f).action;
        EXPECT_GE(Apart(her.at(f), hero.at(f)), 1.5f) << f;
        EXPECT_LE(Apart(her.at(f), hero.at(f)), 3.5f) << f;
    }
}
}  // namespace democompanion
