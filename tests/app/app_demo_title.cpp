// The title (the main-menu list) as the game loads it, played by the real
// game headless at 60 frames a second from the boot list: the title holds
// the hero in his lit set, and his scripts find every manager they ask for
// there, at the first load after the boot movies and again when a game
// quits back to it. The flow trace marks the list changes; the log between
// them holds what each list's objects wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/support/DemoGame.h"
#include "app/support/InputScript.h"
#include "demo/DemoHero.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demotitle
{
using apptest::Script;

constexpr uint32_t kFrameUs = 16667;
constexpr const char* kToTitle = "flow list 0B015CEA requested 0E00016C";
constexpr const char* kToGame = "flow list 0E00016C requested 00D00001";
constexpr const char* kBackToTitle = "flow list 00D00001 requested 0E00016C";

/// The profile, New Game, a second of play, Escape, "Main menu" and Yes;
/// then the title again for a while.
std::string TitleGameTitle(uint32_t* frames)
{
    Script s(250);
    s.TypeName().Key(apptest::kKeyReturn).Wait(10);
    s.Key(apptest::kKeyReturn).Wait(134);  // New Game
    s.Wait(60);
    s.Key(apptest::kKeyEscape).Wait(114);
    s.Key(apptest::kKeyDown, 2).Key(apptest::kKeyReturn).Wait(10).Key(apptest::kKeyLeft).Key(apptest::kKeyReturn);
    *frames = s.Frame() + 200;
    return s.Text();
}

TEST(DemoTitle, TheHerosScriptsFindTheirManagersOnTheTitleAtEachLoad)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    uint32_t frames = 0;
    std::ofstream(game.Dir() / "input.txt") << TitleGameTitle(&frames);
    const kootest::ChildResult run = game.Run(frames, kFrameUs,
                                              {{"KOO_START_LIST", ""},
                                               {"KOO_INPUT_SCRIPT", "input.txt"},
                                               {"KOO_HERO_TRACE", "1"},
                                               {"KOO_FLOW_TRACE", "1"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    const std::vector<apptest::FrameLine> lines = apptest::FramedLines(log);
    const auto find = [&](const std::string& prefix, size_t from) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].text.rfind(prefix, 0) == 0) return i;
        return lines.size();
    };
    // Title, game, title: each stretch runs from its list's request to the
    // next request.
    const size_t title = find(kToTitle, 0), gameStart = find(kToGame, title), back = find(kBackToTitle, gameStart);
    ASSERT_LT(back, lines.size()) << log;
    const std::vector<std::pair<size_t, size_t>> titles = {{title, gameStart}, {back, lines.size()}};
    const std::map<uint32_t, apptest::TracePoint> hero = apptest::ReadTrace(log);
    for (const auto& [from, to] : titles)
    {
        // He stands on the title as a hero: traced at his start.
        const auto at = hero.lower_bound(lines[from].frame + 1);
        ASSERT_NE(at, hero.end()) << log;
        EXPECT_NEAR(at->second.x, demo::kHeroStart[0], 0.05f) << at->first;
        EXPECT_NEAR(at->second.y, demo::kHeroStart[1], 0.05f) << at->first;
        const uint32_t end = to < lines.size() ? lines[to].frame : hero.rbegin()->first;
        ASSERT_GT(end, lines[from].frame + 60) << "a second and more on the title";
        for (size_t i = from; i < to; ++i)
            EXPECT_EQ(lines[i].text.find("no object of key"), std::string::npos)
                << "frame " << lines[i].frame << ": " << lines[i].text;
    }
}
}  // namespace demotitle
