// The tutorial zone round lever L in the demo room, played by the real game
// (headless, 60 frames a second) from an input script: the hero walks north
// to the lever's bar, stands there, turns round and walks back south out
// of the zone. The level trace (KOO_LEVEL_TRACE) logs each fade step of the
// tutorial display ("tutorial alpha %d"), the text a fade-in puts up and,
// each pass with a tutorial selected or on screen, whether the display is
// shown ("tutorial %d shown %d"); the hero trace places them in frames.
//
// With the universe's tutorials switch on, the zone asks for tutorial 55
// as the hero reaches it: its text, "Turn the lever" of the tutorial bank,
// fades in over 8 frames in the lower middle of the screen in its colour;
// once he has left the zone it fades out within 0.125 s. With the switch
// off the display never shows, whatever the zone asks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "demo/DemoLevels.h"
#include "demo/DemoObjects.h"
#include "scripts/levels/LVLtutorial.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demotutorial
{
using apptest::Image;
using apptest::kDemoHeight;
using apptest::kDemoWidth;
using apptest::TracePoint;

constexpr uint32_t kFrameUs = 16667, kFrames = 400;
/// Keys: W 17 (north), S 31 (south). North to the bar's end (the lever-and-
/// door walk's first leg), a stand, then south out of the zone.
const char* const kToTheLeverAndBack = "60 key 17 1\n146 key 17 0\n250 key 31 1\n300 key 31 0\n";
/// The frames shot: before the hero reaches the zone, standing in it, and
/// after he has left it.
constexpr uint32_t kBefore = 50, kIn = 200, kAfter = 380;
/// The zone's south edge (the hero comes from the south and goes back).
constexpr float kZoneSouth = demo::kLeverAt[1] + demo::kTutorialZoneBox[1];
/// The text's colour as the screen shows it: 0xAABBGGRR to 0x00RRGGBB.
constexpr uint32_t kTextPixel = ((lvl::kTextColour & 0xFFu) << 16) | (lvl::kTextColour & 0xFF00u) |
                                ((lvl::kTextColour >> 16) & 0xFFu);

struct Step
{
    uint32_t frame;
    int alpha;
};

/// The pixels of the text's colour in the lower middle of the frame, where
/// the display puts its strings (at 0.5 and 0.85 of the screen).
int TextPixels(const Image& frame)
{
    int n = 0;
    for (uint32_t y = uint32_t(0.78f * kDemoHeight); y < uint32_t(0.92f * kDemoHeight); ++y)
        for (uint32_t x = uint32_t(0.25f * kDemoWidth); x < uint32_t(0.75f * kDemoWidth); ++x)
            n += apptest::Near(frame.At(x, y), kTextPixel, 3);
    return n;
}

struct Scenario
{
    const char* name;
    std::vector<std::string> builderOptions;
    bool shown;
};

class DemoTutorial : public testing::TestWithParam<Scenario>
{
};

TEST_P(DemoTutorial, TheLeverTextFadesInAtTheZoneAndOutWhenTheHeroLeavesIt)
{
    const Scenario& s = GetParam();
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build(s.builderOptions));
    kootest::WriteFile(game.Dir() / "input.txt", kToTheLeverAndBack);
    const kootest::ChildResult run =
        game.Run(kFrames, kFrameUs,
                 {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"}, {"KOO_LEVEL_TRACE", "1"},
                  {"KOO_SCREENSHOT_AT", std::to_string(kBefore) + "," + std::to_string(kIn) + "," +
                                            std::to_string(kAfter)}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(log.find("[Content error]"), std::string::npos) << log;
    const std::map<uint32_t, TracePoint> hero = apptest::ReadTrace(log);
    for (uint32_t f = 0; f < kFrames; ++f) ASSERT_TRUE(hero.count(f)) << "frame " << f << " traced\n" << log;

    // The fade steps, the texts put up and the display's switch by frame.
    std::vector<Step> steps;
    std::vector<std::string> texts;
    std::map<int, int> shownLines;  // shown value -> lines
    for (const apptest::FrameLine& l : apptest::FramedLines(log))
    {
        int alpha = 0, n = 0, shown = 0;
        char text[64] = {};
        if (std::sscanf(l.text.c_str(), "tutorial alpha %d", &alpha) == 1)
            steps.push_back({l.frame, alpha});
        else if (std::sscanf(l.text.c_str(), "tutorial %d text \"%63[^\"]\"", &n, text) == 2)
        {
            EXPECT_EQ(n, demo::kLeverTutorial);
            texts.push_back(text);
        }
        else if (std::sscanf(l.text.c_str(), "tutorial %d shown %d", &n, &shown) == 2)
        {
            // Selected, or none while the last one fades out.
            EXPECT_TRUE(n == demo::kLeverTutorial || n == -1) << "frame " << l.frame << ": " << n;
            ++shownLines[shown];
        }
    }
    ASSERT_EQ(texts, std::vector<std::string>{demo::kLeverText}) << log;
    EXPECT_EQ(shownLines.size(), 1u) << "the switch never changes";
    EXPECT_GT(shownLines[s.shown ? 1 : 0], 0);

    // The first frame the hero stands in the zone's reach and the first
    // one after that he is out of it again (he walks along the lever's
    // south side: his y decides).
    uint32_t entered = kFrames, left = kFrames;
    for (const auto& [f, p] : hero)
    {
        if (entered == kFrames && p.y >= kZoneSouth) entered = f;
        if (entered < f && left == kFrames && p.y < kZoneSouth) left = f;
    }
    ASSERT_LT(left, kFrames) << "the hero reached the zone and left it";

    // Fade-in: alpha 0 until he comes, then 8 rising steps, one a frame, the
    // 8th at 255 (8 × 1/60 of full opacity a step).
    const int fadeIn[] = {34, 68, 102, 136, 170, 204, 238, 255};
    size_t first = 0;
    while (first < steps.size() && steps[first].alpha == 0) ++first;
    ASSERT_LE(first + 8, steps.size()) << log;
    EXPECT_LE(entered, steps[first].frame + 2) << "no text before the hero reaches the zone";
    EXPECT_LE(steps[first].frame, entered + 6) << "the text comes as he enters";
    for (size_t k = 0; k < 8; ++k)
    {
        EXPECT_EQ(steps[first + k].alpha, fadeIn[k]) << "step " << k;
        EXPECT_EQ(steps[first + k].frame, steps[first].frame + k) << "step " << k;
    }
    // Fade-out: nothing between (the text stays), then falling steps to 0
    // once he is out, the last within 0.125 s of the first.
    ASSERT_LT(first + 8, steps.size()) << "the text fades out";
    const size_t out = first + 8;
    EXPECT_GE(steps[out].frame, left) << "the text stays while he is in the zone";
    EXPECT_LE(steps[out].frame, left + 6) << "and goes as he leaves it";
    size_t zero = out;
    while (zero < steps.size() && steps[zero].alpha != 0) ++zero;
    ASSERT_LT(zero, steps.size()) << "the fade-out ends at alpha 0";
    for (size_t k = out + 1; k <= zero; ++k) EXPECT_LT(steps[k].alpha, steps[k - 1].alpha) << "step " << k - out;
    EXPECT_LE(double(steps[zero].frame - steps[out].frame) * kFrameUs * 1e-6, 0.125);
    EXPECT_EQ(zero + 1, steps.size()) << "no text again";
    ASSERT_LT(kBefore, entered);
    ASSERT_GT(kIn, steps[first].frame + 8);
    ASSERT_LT(kIn, left);
    ASSERT_GT(kAfter, steps[zero].frame);

    // The screen: the text's colour in the lower middle only while the
    // display is shown and the text up.
    Image before, in, after;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&before, 0));
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&in, 1));
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&after, 2));
    EXPECT_EQ(TextPixels(before), 0);
    EXPECT_EQ(TextPixels(after), 0);
    if (!s.shown)
    {
        EXPECT_EQ(TextPixels(in), 0) << "the display is off";
        return;
    }
    // "Turn the lever": 12 letters of a 13 x 26 cell font drawn at 0.65.
    EXPECT_GT(TextPixels(in), 150);
    apptest::ExpectMatchesGolden(in, game.ScreenshotPath(1), "demo_tutorial.bmp");
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoTutorial,
                         testing::Values(Scenario{"TutorialsOn", {}, true},
                                         Scenario{"TutorialsOff", {"--no-tutorials"}, false}),
                         [](const testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });
}  // namespace demotutorial
