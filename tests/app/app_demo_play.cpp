// The demo played as a new player plays it (headless, 60 frames a second):
// the display mode changed on the video options page and kept by the next
// start, the pages and the room drawn at the new size frame by frame; and a
// jump tapped quicker than a frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "app/support/InputScript.h"
#include "contentkit/menu/FrontEndMenus.h"
#include "demo/DemoCamera.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demoplay
{
using apptest::Image;
using apptest::Script;

constexpr uint32_t kWide = 1024, kHigh = 768;
/// The first frame of the script: the boot movies have played and the title
/// shows the profile page.
constexpr uint32_t kTitle = 250;
/// Page units to pixels at 1024 x 768 (pages are laid out on 640 x 480).
constexpr float kScale = float(kWide) / 640.0f;

/// The focus mark's amber (a focused item's plate).
bool Amber(uint32_t c)
{
    const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
    return r > 190 && g > 130 && g < 200 && b < 80;
}

size_t CountIn(const Image& frame, int left, int top, int right, int bottom, bool (*is)(uint32_t))
{
    size_t n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, int(frame.height)); ++y)
        for (int x = std::max(left, 0); x < std::min(right, int(frame.width)); ++x) n += is(frame.At(uint32_t(x), uint32_t(y)));
    return n;
}

contentkit::MenuItemBox ItemOf(const std::string& page, const std::string& name)
{
    for (const contentkit::MenuItemBox& item : contentkit::FrontEndPageItems(page))
        if (item.name == name) return item;
    ADD_FAILURE() << name << " is not on " << page;
    return contentkit::MenuItemBox{};
}

/// The log's lines in order.
std::vector<std::string> Lines(const std::string& log)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size())
    {
        const size_t end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

/// The index of the first line from `from` on that starts with prefix; the
/// line count when none does.
size_t Find(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

// From the boot list: a new profile on the title, Options, Video, the
// resolution slider one step right (1024 x 768), Back and Yes to "Keep the
// changes?", then Yes to the timed "Keep this display mode?": the device is
// reset at 1024 x 768 between the two questions, and each answer is logged
// under its own box. The options page shows at once at the new size, filling
// the frame (the backdrop in every corner), its focused item's plate where
// the kit puts it scaled by 1024 / 640; "NewGame" then loads the demo list,
// and in play the room fills the frame and the hero's feet are where the
// logged camera's projection for 1024 x 768 puts them. The next start opens
// at 1024 x 768.
TEST(DemoPlay, TheVideoOptionsChangeTheDisplayModeAndTheNextStartKeepsIt)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    Script s(kTitle);
    s.TypeName().Key(apptest::kKeyReturn).Wait(10);
    s.Key(apptest::kKeyDown).Key(apptest::kKeyReturn).Wait(10);  // Options
    s.Key(apptest::kKeyDown).Key(apptest::kKeyReturn).Wait(10);  // Video
    s.Key(apptest::kKeyRight).Wait(4).Key(apptest::kKeyEscape).Wait(10);
    s.Key(apptest::kKeyLeft, 2).Key(apptest::kKeyReturn).Wait(30);  // Yes
    s.Key(apptest::kKeyLeft).Key(apptest::kKeyReturn);              // Yes to the timed question
    const uint32_t options = s.Frame();
    // The main menu, a new game: the fade to black and the load of the demo list.
    s.Key(apptest::kKeyEscape).Wait(10).Key(apptest::kKeyReturn).Wait(150);
    const uint32_t play = s.Frame();
    std::ofstream(game.Dir() / "input.txt") << s.Text();
    const kootest::ChildResult run =
        game.Run(play, 16667,
                 {{"KOO_START_LIST", ""}, {"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"},
                  {"KOO_FLOW_TRACE", "1"}, {"KOO_SCREENSHOT", "1"},
                  {"KOO_SCREENSHOT_AT", std::to_string(options)}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Error]"), std::string::npos) << log;

    const std::vector<std::string> lines = Lines(log);
    const size_t back = Find(lines, "Menu box VideoBackConfrim answered 1");
    const size_t mode = Find(lines, "  Current mode           : 1024x768 [D3DFMT_A8R8G8B8] (fullscreen)", back);
    const size_t timed = Find(lines, "Menu page shown: P_MessageBoxYNTimed", mode);
    const size_t kept = Find(lines, "Menu box VideoApplyValidation answered 1", timed);
    EXPECT_LT(kept, lines.size()) << "the question, the reset, the timed question and its answer in order\n" << log;
    EXPECT_LT(Find(lines, "Device reset succeeded", mode), timed) << log;
    EXPECT_LT(Find(lines, "flow list 0E00016C requested 00D00001", kept), lines.size()) << "the new game\n" << log;

    Image frame;
    ASSERT_TRUE(apptest::ReadBmp(kootest::ReadFile(game.ScreenshotPath(0)), &frame)) << game.ScreenshotPath(0);
    ASSERT_EQ(frame.width, kWide);
    ASSERT_EQ(frame.height, kHigh);
    const uint32_t backdrop = frame.At(kWide / 2, kHigh - 1);
    EXPECT_GT(apptest::Channel(backdrop, 0), 10) << "the backdrop, not black";
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{kWide - 1, 0u}, std::pair{0u, kHigh - 1}, std::pair{kWide - 1, kHigh - 1}})
        EXPECT_TRUE(apptest::Near(frame.At(x, y), backdrop, 3)) << "corner " << x << "," << y << " shows the backdrop";
    const contentkit::MenuItemBox video = ItemOf("P_Options", "Video");
    const int left = int(float(video.left) * kScale), top = int(float(video.top) * kScale),
              right = int(float(video.right) * kScale), bottom = int(float(video.bottom) * kScale);
    EXPECT_GE(CountIn(frame, left + 2, top + 2, right - 2, bottom - 2, Amber), size_t((right - left - 4) * (bottom - top - 4) / 2))
        << "the focused plate at the scaled place " << left << "," << top << " " << right << "," << bottom;
    EXPECT_EQ(CountIn(frame, video.left, video.top, video.right, video.bottom, Amber), 0u) << "nothing at the unscaled place";

    ASSERT_TRUE(apptest::ReadBmp(kootest::ReadFile(game.ScreenshotPath(1)), &frame)) << game.ScreenshotPath(1);
    ASSERT_EQ(frame.width, kWide);
    ASSERT_EQ(frame.height, kHigh);
    // The room fills the frame: beyond the first 640 x 480 pixels it is
    // mostly drawn (walls, floor), not black.
    const auto black = [](uint32_t c) { return (c & 0xF0F0F0u) == 0; };
    EXPECT_LT(CountIn(frame, 640, 0, int(kWide), int(kHigh), black), size_t(kWide - 640) * kHigh * 3 / 10);
    EXPECT_LT(CountIn(frame, 0, 480, 640, int(kHigh), black), size_t(640) * (kHigh - 480) * 3 / 10);
    const std::vector<apptest::CameraLine> cameras = apptest::ReadCameraLines(log);
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(log);
    ASSERT_FALSE(cameras.empty() || trace.empty()) << log;
    const apptest::TracePoint& hero = trace.rbegin()->second;
    const auto [feetX, feetY] = apptest::Projected(cameras.back(), {hero.x, hero.y, hero.z}, kWide, kHigh);
    // Searched about where he should stand; a row coloured over more than
    // 160 of the 256 pixels searched is not his (he is some 110 pixels wide
    // at the arms here): the beam between the posts runs behind him.
    int lowest = -1, leftmost = int(kWide), rightmost = -1;
    for (int y = std::max(0, int(feetY) - 320); y < std::min(int(kHigh), int(feetY) + 64); ++y)
    {
        std::vector<int> row;
        for (int x = std::max(0, int(feetX) - 128); x < std::min(int(kWide), int(feetX) + 128); ++x)
            if (apptest::FigureColoured(frame.At(uint32_t(x), uint32_t(y)))) row.push_back(x);
        if (row.empty() || row.size() > 160) continue;
        lowest = y, leftmost = std::min(leftmost, row.front()), rightmost = std::max(rightmost, row.back());
    }
    ASSERT_GE(lowest, 0) << "the hero's figure is drawn";
    EXPECT_NEAR(float(lowest), feetY, 0.04f * float(kHigh)) << "his feet where the camera puts them at 1024 x 768";
    EXPECT_NEAR(float(leftmost + rightmost) / 2.0f, feetX, 0.04f * float(kWide));

    // The next start opens at the mode kept in the profile (no test size).
    const kootest::ChildResult next = game.Run(3, 16667, {{"KOO_VIDEO_SIZE", ""}});
    ASSERT_EQ(0, next.exitCode) << next.output;
    const std::string nextLog = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_NE(nextLog.find("  Current mode           : 1024x768"), std::string::npos) << nextLog;
}

// A jump tapped within one frame (Space pressed and released between two
// frames, as a quick tap at a low frame rate reaches the game) still jumps:
// the hero leaves the ground within half a second and lands again. The game
// runs without a display here: it says nothing on the terminal of a display
// server it did not find.
TEST(DemoPlay, AJumpTappedWithinAFrameJumps)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    std::ofstream(game.Dir() / "input.txt") << "30 key 57 1\n30 key 57 0\n";
    const kootest::ChildResult run = game.Run(
        100, 16667,
        {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(run.output.find("XDG_RUNTIME_DIR"), std::string::npos) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(log);
    float highest = 0.0f;
    for (uint32_t f = 0; f < 100; ++f)
    {
        ASSERT_TRUE(trace.count(f)) << "frame " << f << " traced\n" << log;
        if (f <= 30)
        {
            EXPECT_NEAR(trace.at(f).z, 0.0f, 0.01f) << "standing until the tap, frame " << f;
        }
        if (f > 30 && f <= 60) highest = std::max(highest, trace.at(f).z);
    }
    EXPECT_GT(highest, 0.3f) << "off the ground after the tap\n" << log;
    EXPECT_NEAR(trace.at(99).z, 0.0f, 0.01f) << "landed again";
}
}  // namespace demoplay
