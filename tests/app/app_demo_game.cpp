// The demo as a game, played by the real game headless at 60 frames a
// second from an empty profile folder and no start list: the boot list
// plays the boot movies and goes on to the title (the main-menu list),
// where the front end asks for a profile and shows its main menu; New Game
// loads the demo list with the hero on his start; Escape, "Main menu" and
// Yes return to the title, and Quit and Yes end the game. The flow trace
// names every change of world list and every boot movie, the front end
// every page and answered box, the hero trace numbers the frames; a saved
// frame shows the title.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "app/support/InputScript.h"
#include "demo/DemoHero.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demogame
{
using apptest::Script;

constexpr uint32_t kFrameUs = 16667;

/// The log's lines with their frames, and the hero trace.
struct Log
{
    std::vector<apptest::FrameLine> lines;
    std::map<uint32_t, apptest::TracePoint> hero;
    std::string all;

    /// The index of the first line from index from on that starts with
    /// prefix; lines.size() when none.
    size_t Find(const std::string& prefix, size_t from = 0) const
    {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].text.rfind(prefix, 0) == 0) return i;
        return lines.size();
    }
    bool Has(size_t index) const { return index < lines.size(); }
};

Log ReadLog(const std::string& text)
{
    return Log{apptest::FramedLines(text), apptest::ReadTrace(text), text};
}

// Boot movies, profile, title, new game, quit to the title, quit.
TEST(DemoGame, BootsToTheTitleStartsANewGameQuitsToTheTitleAndQuits)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    ASSERT_TRUE(std::filesystem::exists(game.Dir() / "Profiles"));
    for (const auto& entry : std::filesystem::directory_iterator(game.Dir() / "Profiles"))
        ASSERT_FALSE(entry.is_directory()) << "no player profile before the run: " << entry.path();

    // The profile page shows some 220 frames in (after the boot movies).
    Script s(250);
    s.TypeName().Key(apptest::kKeyReturn).Wait(10);
    const uint32_t title = s.Frame();
    s.Key(apptest::kKeyReturn).Wait(200);  // New Game
    const uint32_t pause = s.Frame();
    // Escape; the pause menu a second after; "Main menu" and Yes (left of No).
    s.Key(apptest::kKeyEscape).Wait(120);
    s.Key(apptest::kKeyDown, 2).Key(apptest::kKeyReturn).Wait(10).Key(apptest::kKeyLeft).Key(apptest::kKeyReturn);
    s.Wait(200);
    // On the title again: Quit (past the disabled "Load game") and Yes.
    const uint32_t quit = s.Frame();
    s.Key(apptest::kKeyDown, 3).Key(apptest::kKeyReturn).Wait(10).Key(apptest::kKeyLeft).Key(apptest::kKeyReturn);
    const uint32_t frames = s.Frame() + 200;
    std::ofstream(game.Dir() / "input.txt") << s.Text();
    const kootest::ChildResult run = game.Run(frames, kFrameUs,
                                              {{"KOO_START_LIST", ""},
                                               {"KOO_INPUT_SCRIPT", "input.txt"},
                                               {"KOO_HERO_TRACE", "1"},
                                               {"KOO_FLOW_TRACE", "1"},
                                               {"KOO_SCREENSHOT_AT", std::to_string(title - 2)}});
    const Log log = ReadLog(kootest::ReadFile(game.Dir() / "KOO.LOG"));
    ASSERT_EQ(log.all.find("KOO_INPUT_SCRIPT"), std::string::npos) << log.all;
    EXPECT_EQ(log.all.find("[Error]"), std::string::npos) << log.all;
    EXPECT_EQ(log.all.find("[Content error]"), std::string::npos) << log.all;

    // The boot list first, its movies, then the main-menu list.
    const size_t boot = log.Find("flow list 00000000 requested 0B015CEA");
    ASSERT_TRUE(log.Has(boot)) << log.all;
    size_t at = boot;
    for (const char* movie : {"koologo.int", "studio.int", "intro.int", "koo_out.int"})
    {
        at = log.Find(std::string("flow movie ") + movie, at + 1);
        ASSERT_TRUE(log.Has(at)) << movie << "\n" << log.all;
    }
    const size_t menu = log.Find("flow list 0B015CEA requested 0E00016C");
    ASSERT_TRUE(log.Has(menu)) << log.all;
    EXPECT_GT(menu, at) << "the main menu after the last movie";

    // The profile is created, then the main menu shows.
    const size_t created = log.Find("Menu page shown: P_CreateProfile, focus ProfileName", menu);
    ASSERT_TRUE(log.Has(created)) << log.all;
    const size_t mainMenu = log.Find("Menu page shown: P_MainMenu, focus NewGame", created);
    ASSERT_TRUE(log.Has(mainMenu)) << log.all;
    EXPECT_LT(log.lines[mainMenu].frame, title);
    EXPECT_TRUE(std::filesystem::exists(game.Dir() / "Profiles/Kae1/Profile.DAT"));

    // New Game loads the demo list; the hero's first frame there is on his start.
    const size_t newGame = log.Find("flow list 0E00016C requested 00D00001", mainMenu);
    ASSERT_TRUE(log.Has(newGame)) << log.all;
    EXPECT_GE(log.lines[newGame].frame, title);
    EXPECT_LT(log.lines[newGame].frame, pause);
    const uint32_t loaded = log.lines[newGame].frame;
    const auto first = log.hero.lower_bound(loaded);
    ASSERT_NE(first, log.hero.end()) << log.all;
    EXPECT_NEAR(first->second.x, demo::kHeroStart[0], 0.05f);
    EXPECT_NEAR(first->second.y, demo::kHeroStart[1], 0.05f);
    EXPECT_NEAR(first->second.z, demo::kHeroStart[2], 0.05f);

    // Escape pauses the game; "Main menu" and Yes return to the main-menu list.
    const size_t paused = log.Find("Menu page shown: P_InGameMenu, focus Continue", newGame);
    ASSERT_TRUE(log.Has(paused)) << log.all;
    EXPECT_GE(log.lines[paused].frame, pause);
    const size_t leave = log.Find("Menu box ConfirmInGameQuit answered 1", paused);
    ASSERT_TRUE(log.Has(leave)) << log.all;
    const size_t back = log.Find("flow list 00D00001 requested 0E00016C", leave);
    ASSERT_TRUE(log.Has(back)) << log.all;
    const size_t again = log.Find("Menu page shown: P_MainMenu, focus NewGame", back);
    ASSERT_TRUE(log.Has(again)) << log.all;
    EXPECT_LT(log.lines[again].frame, quit);

    // Quit and Yes end the game well before its frame count runs out.
    const size_t bye = log.Find("Menu box ConfirmQuit answered 1", again);
    ASSERT_TRUE(log.Has(bye)) << log.all;
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_FALSE(log.hero.empty());
    EXPECT_LT(log.hero.rbegin()->first, quit + 100) << "the game ended with the quit, not with its frame count";
    EXPECT_FALSE(std::filesystem::exists(game.Dir() / "Crash.log"));

    // The title as the player sees it: the main menu under the game's name.
    apptest::Image frame;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&frame, 0));
    apptest::ExpectMatchesGolden(frame, game.ScreenshotPath(0), "game_title.bmp");
}
}  // namespace demogame
