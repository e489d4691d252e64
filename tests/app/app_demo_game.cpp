// The demo as a game, played by the real game headless at 60 frames a
// second from an empty profile folder and no start list: the boot list
// plays the boot movies and goes on to the title (the main-menu list),
// where the front end asks for a profile and shows its main menu; New Game
// loads the demo list with the hero on his start; he turns lever L to its
// limit, which raises door D (the level controller queues its voice line
// once per game), walks west towards the doorway, where soldier S meets him
// and he strikes it down with his sword, goes through the doorway into the
// north room and on east into the save point's trigger and saves into a new
// slot; Escape, "Main menu" and Yes return to the title, and Quit and Yes
// end the game. The next start in the same folder loads that save from the
// title and finds the hero on the save spot by the lever, the door open and
// the lever at its limit from their records; he turns the lever down and up
// again, and the door's second notice reaches the controller, which queues
// no second line (its once-per-game flag came back with the save); he walks
// on west past the doorway, near S's spot, and S is not made again (its
// spawner's record came back with the save). The flow trace names
// every change of world list, every boot movie, save and load, the front
// end every page and answered box, the hero trace numbers the frames, the
// interactive-object and level traces follow the lever, the door and the
// controller, the enemy trace soldier S, and the companion's trace places
// her beside him (after the load where her record put her, her finished
// lever order not taken up again); saved frames show the title, the fight,
// the open door, the save box and the room after the load.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "app/support/InputScript.h"
#include "demo/DemoCompanion.h"
#include "demo/DemoEnemies.h"
#include "demo/DemoHero.h"
#include "demo/DemoLevels.h"
#include "demo/DemoObjects.h"
#include "demo/DemoSavePoint.h"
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

/// The hero's trace point nearest after frame (the trace's end when none).
const apptest::TracePoint* HeroFrom(const Log& log, uint32_t frame)
{
    const auto at = log.hero.lower_bound(frame);
    return at == log.hero.end() ? nullptr : &at->second;
}

/// Keys: W 17, A 30, S 31, D 32; the use button is the right mouse button.
/// Frames from the walk's start. North to the bar's end, take it, push it
/// round to its upper limit (the door rises), let go, west along the wall
/// towards the doorway, where soldier S, come from its spot as he passed
/// within 5 m of it, meets him...
const char* const kLeverAndWest =
    "0 key 17 1\n86 key 17 0\n"
    "105 mouse 1 1\n"
    "140 key 17 1\n185 key 32 1\n230 key 17 0\n"
    "270 key 32 0\n275 mouse 1 0\n"
    "285 key 30 1\n380 key 30 0\n";
/// ... he stands and lets S strike first, then strikes: the attack button
/// (the left mouse button) down and up every 20 frames (the first press
/// draws the sword, the next takes the fight stance, the others play his
/// combo) until S is dead; frames from the stop...
constexpr uint32_t kFirstPress = 230, kLastPress = 630, kFightFrames = 760;
/// ... then forward and right (the fight left the camera looking north-west
/// past him) round the jamb and through the doorway into the north room,
/// and east along it into the save point's trigger.
const char* const kIntoTheNorthRoom =
    "0 key 17 1\n0 key 32 1\n110 key 17 0\n120 key 32 0\n"
    "140 key 17 1\n190 key 17 0\n";
/// Frames saved: one in the fight (from its start), one on the way to the
/// open doorway (from the walk's start after the fight).
constexpr uint32_t kFightShot = 280, kDoorShot = 40;
/// S's class once dead.
constexpr int kDeathClass = 64;
/// From the save spot (facing the bar at the lever's upper limit): take
/// the bar, turn it back to its lower limit (the door closes) and up to
/// the upper limit again (the door rises and notifies again), let go and
/// go west along the wall towards the doorway.
const char* const kLeverDownAndUp =
    "0 mouse 1 1\n"
    "30 key 30 1\n75 key 31 1\n120 key 30 0\n165 key 31 0\n"
    "230 key 17 1\n275 key 32 1\n320 key 17 0\n360 key 32 0\n"
    "365 mouse 1 0\n"
    "375 key 30 1\n435 key 30 0\n";

/// Then on west along the wall, past the doorway.
const char* const kOnWest = "0 key 17 1\n60 key 17 0\n";

/// The steps' lines with their frames moved on by from; *end is the frame
/// after the last.
std::string Shifted(const char* steps, uint32_t from, uint32_t* end)
{
    std::istringstream in(steps);
    std::ostringstream out;
    uint32_t frame = 0;
    std::string rest;
    while (in >> frame && std::getline(in, rest)) out << from + frame << rest << '\n';
    *end = from + frame + 2;
    return out.str();
}

/// The first run: boot movies, profile, title, new game, the lever, the
/// door and the walk into the save point's trigger, the save into a new
/// slot, quit to the title, quit.
struct FirstRun
{
    uint32_t title, walk, fight, box, pause, quit, frames;
    std::string input;
};

FirstRun FirstRunInput()
{
    FirstRun r{};
    // The profile page shows some 220 frames in (after the boot movies).
    Script s(250);
    s.TypeName().Key(apptest::kKeyReturn).Wait(10);
    r.title = s.Frame();
    s.Key(apptest::kKeyReturn).Wait(134);  // New Game
    r.walk = s.Frame();
    uint32_t walked = 0;
    std::string head = s.Text() + Shifted(kLeverAndWest, r.walk, &walked);
    r.fight = walked - 2;  // his stop at the end of the walk west
    std::string clicks;
    for (uint32_t f = kFirstPress; f <= kLastPress; f += 20)
        clicks += std::to_string(f) + " mouse 0 1\n" + std::to_string(f + 10) + " mouse 0 0\n";
    head += Shifted(clicks.c_str(), r.fight, &walked);
    head += Shifted(kIntoTheNorthRoom, r.fight + kFightFrames, &walked);
    s = Script(walked);
    s.Wait(60);
    r.box = s.Frame();
    s.Wait(2);
    // The save box: Yes; on the save page down to Save and confirm.
    s.Key(apptest::kKeyReturn).Wait(32).Key(apptest::kKeyDown).Key(apptest::kKeyReturn).Wait(148);
    // Escape; the pause menu a second after; "Main menu" and Yes (left of No).
    r.pause = s.Frame();
    s.Key(apptest::kKeyEscape).Wait(114);
    s.Key(apptest::kKeyDown, 2).Key(apptest::kKeyReturn).Wait(10).Key(apptest::kKeyLeft).Key(apptest::kKeyReturn);
    s.Wait(200);
    // On the title again: Quit (three down from "Load game") and Yes.
    r.quit = s.Frame();
    s.Key(apptest::kKeyDown, 3).Key(apptest::kKeyReturn).Wait(10).Key(apptest::kKeyLeft).Key(apptest::kKeyReturn);
    r.frames = s.Frame() + 200;
    r.input = head + s.Text();
    return r;
}

/// The second run: the profile page, its profile, "Load game" (focused now
/// that a save exists) and the save's row, loaded; the game then plays on:
/// the lever turned down and up again.
struct SecondRun
{
    uint32_t load, lever, shot, frames;
    std::string input;
};

SecondRun SecondRunInput()
{
    SecondRun r{};
    Script s(230);
    s.Key(apptest::kKeyDown).Key(apptest::kKeyReturn).Wait(20);   // the profile: Select
    s.Key(apptest::kKeyReturn).Wait(24);                          // Load game
    r.load = s.Frame();
    s.Key(apptest::kKeyDown).Key(apptest::kKeyReturn);            // the save: Load
    r.lever = s.Frame() + 150;
    uint32_t turned = 0;
    r.input = s.Text() + Shifted(kLeverDownAndUp, r.lever, &turned);
    // The door rises for 1 s after the turn, then notifies.
    r.shot = turned + 78;
    // On west, within 5 m of soldier S's spot.
    uint32_t west = 0;
    r.input += Shifted(kOnWest, turned + 80, &west);
    r.frames = west + 60;
    return r;
}

const std::vector<std::pair<std::string, std::string>> kTraces = {{"KOO_START_LIST", ""},
                                                                  {"KOO_INPUT_SCRIPT", "input.txt"},
                                                                  {"KOO_HERO_TRACE", "1"},
                                                                  {"KOO_COMPANION_TRACE", "1"},
                                                                  {"KOO_ENEMY_TRACE", "10"},
                                                                  {"KOO_FLOW_TRACE", "1"},
                                                                  {"KOO_IO_TRACE", "1"},
                                                                  {"KOO_LEVEL_TRACE", "1"}};

/// The lines that start with the prefixes, one after the other from index
/// from on: their indexes; a missing one fails the test.
void FindInOrder(const Log& log, const std::vector<std::string>& prefixes, size_t from, std::vector<size_t>* at)
{
    for (const std::string& prefix : prefixes)
    {
        from = log.Find(prefix, from);
        ASSERT_TRUE(log.Has(from)) << prefix << "\n" << log.all;
        at->push_back(from);
    }
}

/// Every companion trace point in [from, to) lies within 6 m of the hero's
/// point of its frame; there is at least one.
void ExpectHerNear(const Log& log, const std::map<uint32_t, apptest::CompanionPoint>& her, uint32_t from, uint32_t to)
{
    size_t seen = 0, far = 0;
    std::string first;
    for (auto p = her.lower_bound(from); p != her.end() && p->first < to; ++p, ++seen)
    {
        const apptest::TracePoint* h = HeroFrom(log, p->first);
        ASSERT_NE(h, nullptr) << p->first;
        if (std::hypot(p->second.x - h->x, p->second.y - h->y) <= 6.0f || far++ > 0) continue;
        first = "frame " + std::to_string(p->first) + ": her " + std::to_string(p->second.x) + " " +
                std::to_string(p->second.y) + ", him " + std::to_string(h->x) + " " + std::to_string(h->y);
    }
    EXPECT_GT(seen, 0u) << "her trace from frame " << from;
    EXPECT_EQ(far, 0u) << "frames more than 6 m from him, the first " << first;
}

/// Her pull of a lever.
constexpr int kLeverPull = 24;

struct CompanionPlace
{
    uint32_t frame;
    float distance;
};

/// Her trace point in [from, to) nearest to p (on the ground plane).
CompanionPlace NearestOnTheWay(const std::map<uint32_t, apptest::CompanionPoint>& her,
                               const apptest::CompanionPoint& p, uint32_t from, uint32_t to)
{
    CompanionPlace best{0, 1e9f};
    for (auto q = her.lower_bound(from); q != her.end() && q->first < to; ++q)
        if (const float d = std::hypot(q->second.x - p.x, q->second.y - p.y); d < best.distance)
            best = {q->first, d};
    return best;
}

/// A word change of the interactive-object trace: "io <id> <model> <word>
/// <before> -> <after>".
struct WordChange
{
    uint32_t frame;
    double before, after;
};

/// The changes of the word of objects of the model in the log's lines
/// [from, to), in order.
std::vector<WordChange> Changes(const Log& log, const std::string& model, const std::string& word, size_t from,
                                size_t to)
{
    std::vector<WordChange> out;
    for (size_t i = from; i < to && i < log.lines.size(); ++i)
    {
        std::istringstream in(log.lines[i].text);
        std::string io, id, m, w, arrow;
        WordChange c{log.lines[i].frame, 0.0, 0.0};
        if (in >> io >> id >> m >> w >> c.before >> arrow >> c.after && io == "io" && m == model && w == word &&
            arrow == "->")
            out.push_back(c);
    }
    return out;
}

/// The level controller's handling of a door notice, and the line it queues
/// once per game.
std::string NoticeHandled()
{
    char line[64];
    std::snprintf(line, sizeof(line), "level %08X state 0 action 352", demo::kLevel200Instance);
    return line;
}
std::string LineQueued()
{
    return "voice bank " + std::to_string(demo::kLevelBank) + " line " + std::to_string(demo::kLevelLine);
}

void ExpectCleanLog(const Log& log)
{
    ASSERT_EQ(log.all.find("KOO_INPUT_SCRIPT"), std::string::npos) << log.all;
    EXPECT_EQ(log.all.find("[Error]"), std::string::npos) << log.all;
    EXPECT_EQ(log.all.find("[Content error]"), std::string::npos) << log.all;
}

// Boot movies, profile, title, new game, the save point, quit to the title,
// quit; the next start loads the save and finds the hero on the save spot.
TEST(DemoGame, BootsStartsANewGameSavesQuitsAndTheNextStartLoadsTheSave)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    ASSERT_TRUE(std::filesystem::exists(game.Dir() / "Profiles"));
    for (const auto& entry : std::filesystem::directory_iterator(game.Dir() / "Profiles"))
        ASSERT_FALSE(entry.is_directory()) << "no player profile before the run: " << entry.path();

    const FirstRun first = FirstRunInput();
    std::ofstream(game.Dir() / "input.txt") << first.input;
    auto environment = kTraces;
    environment.push_back({"KOO_SCREENSHOT_AT", std::to_string(first.title - 2) + "," +
                                                    std::to_string(first.fight + kFightShot) + "," +
                                                    std::to_string(first.fight + kFightFrames + kDoorShot) + "," +
                                                    std::to_string(first.box)});
    const kootest::ChildResult run = game.Run(first.frames, kFrameUs, environment);
    const Log log = ReadLog(kootest::ReadFile(game.Dir() / "KOO.LOG"));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanLog(log));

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
    EXPECT_LT(log.lines[mainMenu].frame, first.title);
    EXPECT_TRUE(std::filesystem::exists(game.Dir() / "Profiles/Kae1/Profile.DAT"));

    // New Game loads the demo list; the hero's first frame there is on his start.
    const size_t newGame = log.Find("flow list 0E00016C requested 00D00001", mainMenu);
    ASSERT_TRUE(log.Has(newGame)) << log.all;
    EXPECT_GE(log.lines[newGame].frame, first.title);
    EXPECT_LT(log.lines[newGame].frame, first.walk);
    const apptest::TracePoint* start = HeroFrom(log, log.lines[newGame].frame);
    ASSERT_NE(start, nullptr) << log.all;
    EXPECT_NEAR(start->x, demo::kHeroStart[0], 0.05f);
    EXPECT_NEAR(start->y, demo::kHeroStart[1], 0.05f);
    EXPECT_NEAR(start->z, demo::kHeroStart[2], 0.05f);

    // The fight by the doorway: S comes as he passes within 5 m of its spot
    // and he strikes it down. Its life falls from 60 to 0, each fall no
    // earlier than his first press, and it dies (its death class, no
    // target) before he walks on; he lives through it all.
    const std::map<uint32_t, apptest::EnemyPoint> soldier = apptest::ReadSoldierTrace(log.all);
    ASSERT_FALSE(soldier.empty()) << "S comes\n" << log.all;
    EXPECT_EQ(soldier.begin()->second.life, 60);
    uint32_t died = 0;
    int life = 60;
    for (const auto& [frame, p] : soldier)
    {
        if (p.life != life)
        {
            EXPECT_LT(p.life, life) << "frame " << frame;
            EXPECT_GE(frame, first.fight + kFirstPress) << "frame " << frame << ": no blow before his first press";
            life = p.life;
        }
        if (p.life == 0 && !died) died = frame;
        if (died)
        {
            EXPECT_EQ(p.cls, kDeathClass) << "frame " << frame;
            EXPECT_EQ(p.target, 0u) << "frame " << frame;
        }
    }
    ASSERT_NE(died, 0u) << "S dies of his blows\n" << log.all;
    EXPECT_LT(died, first.fight + kFightFrames) << "before he walks on";
    for (const auto& [frame, h] : log.hero)
    {
        if (frame >= first.pause) break;
        ASSERT_GT(h.life, 0) << "frame " << frame << ": he lives";
    }

    // The walk ends in the save point's trigger: its box asks to save, Yes
    // opens the save page, its new slot is written and the front end says so.
    const size_t asked = log.Find("Menu page shown: P_SaveConfirmation, focus Yes", newGame);
    ASSERT_TRUE(log.Has(asked)) << log.all;
    EXPECT_GT(log.lines[asked].frame, first.walk);
    const apptest::TracePoint* there = HeroFrom(log, log.lines[asked].frame);
    ASSERT_NE(there, nullptr);
    // His box (0.25 across, 0.18 deep, whichever way he faces) meets the trigger's.
    constexpr float kReach = 0.32f;
    EXPECT_GT(there->x, demo::kSaveTriggerAt[0] + demo::kSaveTriggerBox[0] - kReach) << "the hero in the trigger";
    EXPECT_LT(there->x, demo::kSaveTriggerAt[0] + demo::kSaveTriggerBox[3] + kReach) << "the hero in the trigger";
    EXPECT_GT(there->y, demo::kSaveTriggerAt[1] + demo::kSaveTriggerBox[1] - kReach) << "the hero in the trigger";
    EXPECT_LT(there->y, demo::kSaveTriggerAt[1] + demo::kSaveTriggerBox[4] + kReach) << "the hero in the trigger";

    // Before it, the puzzle: the lever's turn raises the door from its
    // place by its full rise and it comes fully open; its notice makes the
    // controller queue the line once; then the hero goes through the
    // doorway into the north room.
    const std::vector<WordChange> rise = Changes(log, "IO_Door", "z", newGame, asked);
    ASSERT_FALSE(rise.empty()) << "the door never moved\n" << log.all;
    EXPECT_NEAR(rise.front().before, demo::kDoorAt[2], 1e-3);
    EXPECT_NEAR(rise.back().after, demo::kDoorAt[2] + demo::kDoorRise, 1e-3);
    const std::vector<WordChange> doorStates = Changes(log, "IO_Door", "mi_State", newGame, asked);
    ASSERT_FALSE(doorStates.empty()) << log.all;
    EXPECT_EQ(doorStates.back().after, 6.0) << "fully open";
    const size_t handled = log.Find(NoticeHandled(), newGame);
    ASSERT_TRUE(log.Has(handled)) << log.all;
    EXPECT_LT(handled, asked);
    const size_t queued = log.Find(LineQueued(), newGame);
    ASSERT_TRUE(log.Has(queued)) << log.all;
    EXPECT_EQ(log.lines[queued].frame, log.lines[handled].frame) << "queued by the notice's handling";
    EXPECT_FALSE(log.Has(log.Find(LineQueued(), queued + 1))) << "once";
    bool through = false;
    for (auto p = log.hero.lower_bound(doorStates.back().frame);
         p != log.hero.end() && p->first < log.lines[asked].frame; ++p)
        through = through || p->second.y > 6.3f;
    EXPECT_TRUE(through) << "the hero in the north room after the door opened";
    const size_t savePage = log.Find("Menu page shown: P_SaveGame, focus SaveList", asked);
    ASSERT_TRUE(log.Has(savePage)) << log.all;
    const size_t saved = log.Find("flow save slot -1 value 1 result 0", savePage);
    ASSERT_TRUE(log.Has(saved)) << log.all;
    EXPECT_TRUE(log.Has(log.Find("Menu box SaveSucceded answered", saved))) << log.all;
    EXPECT_LT(log.lines[saved].frame, first.pause);
    // She works her lever, then follows him: from the save box to the
    // pause she stays within 6 m of him.
    const std::map<uint32_t, apptest::CompanionPoint> her = apptest::ReadCompanionTrace(log.all);
    ASSERT_FALSE(her.empty()) << log.all;
    EXPECT_GE(her.begin()->first, log.lines[newGame].frame) << "she comes with the demo list";
    bool ordered = false, pulled = false;
    for (auto p = her.begin(); p != her.end() && p->first < log.lines[asked].frame; ++p)
    {
        ordered = ordered || p->second.order == 0;
        pulled = pulled || p->second.action == kLeverPull;
    }
    EXPECT_TRUE(ordered && pulled) << "her lever order before the save";
    ExpectHerNear(log, her, log.lines[asked].frame, first.pause);
    EXPECT_TRUE(std::filesystem::exists(game.Dir() / "Profiles/Kae1/Save0.SAV"));

    // Escape pauses the game; "Main menu" and Yes return to the main-menu
    // list, whose menu now offers the save first.
    // Quit and Yes then end the game well before its frame count runs out.
    std::vector<size_t> quitting;
    ASSERT_NO_FATAL_FAILURE(FindInOrder(log,
                                        {"Menu page shown: P_InGameMenu, focus Continue",
                                         "Menu box ConfirmInGameQuit answered 1",
                                         "flow list 00D00001 requested 0E00016C",
                                         "Menu page shown: P_MainMenu, focus LoadGame",
                                         "Menu box ConfirmQuit answered 1"},
                                        saved, &quitting));
    EXPECT_GE(log.lines[quitting[0]].frame, first.pause);
    EXPECT_LT(log.lines[quitting[3]].frame, first.quit);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_FALSE(log.hero.empty());
    EXPECT_LT(log.hero.rbegin()->first, first.quit + 100) << "the game ended with the quit, not with its frame count";
    EXPECT_FALSE(std::filesystem::exists(game.Dir() / "Crash.log"));

    // The title as the player sees it: the main menu under the game's name;
    // S struck by the hero beside the doorway; the open door ahead of him;
    // the save box over the room.
    const char* const goldens[] = {"game_title.bmp", "game_fight.bmp", "game_door_open.bmp", "game_save_box.bmp"};
    for (uint32_t shot = 0; shot < 4; ++shot)
    {
        apptest::Image frame;
        ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&frame, shot));
        apptest::ExpectMatchesGolden(frame, game.ScreenshotPath(shot), goldens[shot]);
    }

    // The next start, in the same folder: the profile's save is loaded and
    // the demo list comes back at the save point's checkpoint.
    const SecondRun second = SecondRunInput();
    std::ofstream(game.Dir() / "input.txt") << second.input;
    environment = kTraces;
    environment.push_back({"KOO_SCREENSHOT_AT", std::to_string(second.shot)});
    const kootest::ChildResult rerun = game.Run(second.frames, kFrameUs, environment);
    EXPECT_EQ(0, rerun.exitCode) << rerun.output;
    const Log next = ReadLog(kootest::ReadFile(game.Dir() / "KOO.LOG"));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanLog(next));
    std::vector<size_t> loading;
    ASSERT_NO_FATAL_FAILURE(FindInOrder(next,
                                        {"Menu page shown: P_ProfileMenu", "Menu page shown: P_MainMenu, focus LoadGame",
                                         "Menu page shown: P_LoadSavedGame", "flow load slot 0 result 0",
                                         "flow list 0E00016C requested 00D00001 checkpoint 00D00001 spawn " +
                                             std::to_string(demo::kSaveCheckpointId)},
                                        0, &loading));
    EXPECT_GE(next.lines[loading[3]].frame, second.load);
    const size_t level = loading[4];
    const apptest::TracePoint* spot = HeroFrom(next, next.lines[level].frame);
    ASSERT_NE(spot, nullptr) << next.all;
    EXPECT_NEAR(spot->x, demo::kSaveSpot[0], 0.1f);
    EXPECT_NEAR(spot->y, demo::kSaveSpot[1], 0.1f);
    EXPECT_NEAR(spot->z, demo::kSaveSpot[2], 0.1f);
    EXPECT_FALSE(next.Has(next.Find("Menu page shown: P_SaveConfirmation", level)))
        << "the save point's trigger stays spent in the saved game";

    // The door comes back open and raised and the lever at its upper limit
    // (flag 8) from their records, before the hero touches the lever.
    const std::vector<WordChange> loadedDoor = Changes(next, "IO_Door", "mi_State", level, next.lines.size());
    ASSERT_FALSE(loadedDoor.empty()) << next.all;
    EXPECT_EQ(loadedDoor.front().after, 6.0) << "open";
    EXPECT_LT(loadedDoor.front().frame, second.lever);
    const std::vector<WordChange> loadedRise = Changes(next, "IO_Door", "z", level, next.lines.size());
    ASSERT_FALSE(loadedRise.empty()) << next.all;
    EXPECT_NEAR(loadedRise.front().after, demo::kDoorAt[2] + demo::kDoorRise, 1e-3) << "raised";
    const std::vector<WordChange> lever = Changes(next, "IO_RotatingLever", "mi_Flags", level, next.lines.size());
    ASSERT_FALSE(lever.empty()) << "the hero took the bar\n" << next.all;
    EXPECT_GE(lever.front().frame, second.lever);
    EXPECT_TRUE(int(lever.front().before) & 0x08) << "at its upper limit when taken: " << lever.front().before;
    // Turned down and up: the door closes and opens again, and its second
    // notice reaches the controller, which queues nothing: the line's flag
    // came back with the save.
    std::vector<double> states;
    for (const WordChange& c : loadedDoor)
        if (c.frame >= second.lever && (c.after == 0.0 || c.after == 6.0)) states.push_back(c.after);
    EXPECT_EQ(states, (std::vector<double>{0.0, 6.0})) << "closed, then open again";
    const size_t again = next.Find(NoticeHandled(), level);
    ASSERT_TRUE(next.Has(again)) << "the second notice came\n" << next.all;
    EXPECT_GE(next.lines[again].frame, second.lever);
    EXPECT_FALSE(next.Has(next.Find(LineQueued()))) << "no second line\n" << next.all;
    EXPECT_GT(next.hero.rbegin()->first, next.lines[level].frame + 200) << "the game plays on after the load";
    // She comes back with the loaded game and is near him at its end.
    const std::map<uint32_t, apptest::CompanionPoint> herNext = apptest::ReadCompanionTrace(next.all);
    ASSERT_FALSE(herNext.empty()) << next.all;
    EXPECT_GE(herNext.begin()->first, next.lines[level].frame);
    ExpectHerNear(next, herNext, herNext.rbegin()->first, herNext.rbegin()->first + 1);
    // S stays dead: its spawner's record came back with the save. He walks
    // on within 5 m of its spot, where it came in the first run, and no S
    // comes: its spawner is not started and the trace has no line of it.
    bool nearTheSpot = false;
    for (auto p = next.hero.lower_bound(next.lines[level].frame); p != next.hero.end(); ++p)
        nearTheSpot = nearTheSpot ||
                      std::hypot(p->second.x - demo::kSoldierStart[0], p->second.y - demo::kSoldierStart[1]) < 4.5f;
    EXPECT_TRUE(nearTheSpot) << "he walks within 5 m of S's spot";
    EXPECT_EQ(next.all.find("AI demo: soldier spawner started"), std::string::npos) << next.all;
    EXPECT_TRUE(apptest::ReadSoldierTrace(next.all).empty()) << "S generated again\n" << next.all;
    // Her record brings back the place and the following she had at the
    // checkpoint: she comes back where she was on the way to the save
    // corner, far from her start, and never takes her finished lever order
    // up again.
    const CompanionPlace back = NearestOnTheWay(her, herNext.begin()->second, log.lines[newGame].frame,
                                                log.lines[asked].frame);
    EXPECT_LT(back.distance, 0.3f) << "her first place after the load, nearest at frame " << back.frame;
    EXPECT_GT(std::hypot(herNext.begin()->second.x - demo::kCompanionStart[0],
                         herNext.begin()->second.y - demo::kCompanionStart[1]),
              2.0f)
        << "not on her start";
    for (const auto& [frame, p] : herNext)
    {
        ASSERT_NE(p.order, 0) << "the lever order again at frame " << frame;
        ASSERT_NE(p.action, kLeverPull) << "the lever pulled again at frame " << frame;
    }

    // The room after the load and the turn, the hero by the open doorway.
    apptest::Image frame;
    ASSERT_NO_FATAL_FAILURE(game.ReadScreenshot(&frame, 4));
    apptest::ExpectMatchesGolden(frame, game.ScreenshotPath(4), "game_after_load.bmp");
}
}  // namespace demogame
