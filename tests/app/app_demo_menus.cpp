// The front end over the game's own flow scripts, played by the real game
// headless at 60 frames a second from the boot list: an input script types a
// profile name on the title, walks the main menu and the sound options by
// keyboard or by pad, starts a new game, pauses it with Escape and resumes
// it. The log names every page shown (with its focused item) and every
// change of world list (the flow trace); the hero trace numbers the frames
// and shows when the game runs. The game's own screenshots show the pages as a player sees
// them: their labels, the typed name and the focus moving; and the game
// closed while a question covers an option page ends cleanly.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
#include "app/support/InputScript.h"
#include "contentkit/menu/FrontEndMenus.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "pc/frontend/PCMenuPages.h"
#include "support/TestSupport.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demomenus
{
namespace fs = std::filesystem;
using apptest::Script;

/// The first frame of the scripts: the boot movies have played and the
/// title shows the profile page (some 220 frames in).
constexpr uint32_t kTitle = 250;

// Engine key codes and pad inputs of the scripts.
constexpr uint32_t kEscape = apptest::kKeyEscape, kW = apptest::kKeyW, kReturn = apptest::kKeyReturn,
                   kLeft = apptest::kKeyLeft, kRight = apptest::kKeyRight, kDown = apptest::kKeyDown;
constexpr uint32_t kPadConfirm = 0, kPadBack = 1, kStickX = 0, kStickY = 1;

/// What the log says, frame by frame: the hero's position by frame, and
/// the frame during which each other line was written (the one after the
/// last traced frame).
struct LogEvent
{
    uint32_t frame;
    std::string text;
};
struct Log
{
    std::map<uint32_t, float> heroY;
    std::vector<LogEvent> events;
    std::string all;

    /// The first event from frame from on starting with prefix; null when none.
    const LogEvent* Find(const std::string& prefix, uint32_t from = 0) const
    {
        for (const LogEvent& e : events)
            if (e.frame >= from && e.text.rfind(prefix, 0) == 0) return &e;
        return nullptr;
    }
    /// The pages shown, in order.
    std::vector<std::string> Pages() const
    {
        std::vector<std::string> pages;
        for (const LogEvent& e : events)
            if (e.text.rfind("Menu page shown: ", 0) == 0) pages.push_back(e.text.substr(17));
        return pages;
    }
};

Log ReadLog(const std::string& text)
{
    Log log;
    log.all = text;
    for (const auto& [frame, point] : apptest::ReadTrace(text)) log.heroY[frame] = point.y;
    for (const apptest::FrameLine& l : apptest::FramedLines(text)) log.events.push_back({l.frame, l.text});
    return log;
}

/// The music level of the profile "Kae1" as the game reads it from the
/// game folder's profile files; -1 when it does not load.
float ProfileMusicLevel(const std::string& folder)
{
    static std::string s_Folder;
    s_Folder = folder;
    const PC_tdst_ShellHooks hooks = PC_gst_ShellHooks;
    GameSettingsMgr* const previous = PC_gpst_GameSettingsMgr;
    PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return s_Folder.c_str(); };
    GameSettingsMgr settings;
    PC_gpst_GameSettingsMgr = &settings;
    PCHD_LoadProfileList();
    const float level = PCHD_LoadProfile(u"Kae1") ? settings.GetAudioValue(0) : -1.0f;
    PCHD_FreeProfileList();
    PC_gpst_GameSettingsMgr = previous;
    PC_gst_ShellHooks = hooks;
    return level;
}

class DemoMenus : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_Game.Build()); }

    /// Runs the game for frames frames with the script and the hero traced
    /// every frame (and the extra environment).
    Log Run(const std::string& script, uint32_t frames,
            std::vector<std::pair<std::string, std::string>> environment = {})
    {
        std::ofstream(m_Dir / "input.txt") << script;
        std::remove((m_Dir / "KOO.LOG").c_str());
        environment.insert(environment.end(), {{"KOO_START_LIST", ""},
                                               {"KOO_INPUT_SCRIPT", "input.txt"},
                                               {"KOO_HERO_TRACE", "1"},
                                               {"KOO_FLOW_TRACE", "1"}});
        const kootest::ChildResult run = m_Game.Run(frames, 16667, environment);
        EXPECT_EQ(0, run.exitCode) << run.output;
        return ReadLog(kootest::ReadFile(m_Dir / "KOO.LOG"));
    }

    apptest::DemoGame m_Game;
    const kootest::TempDir& m_Dir = m_Game.Dir();
};

/// The keyboard or the pad walks the same pages.
struct Walk
{
    const char* name;
    bool pad;
};

class DemoMenusWalk : public DemoMenus, public testing::WithParamInterface<Walk>
{
};

// Without profiles the profile page shows first; a typed name creates the
// profile and the main menu shows with "NewGame" focused; Options, Sounds,
// twenty lefts on the music slider, Back and Yes answer the question;
// "NewGame" loads the demo list and the main-menu package goes with the
// press; in play Escape shows the pre-in-game page once the backdrop has
// faded in, the pause menu a second later, and "Continue" resumes: the hero
// walks only then.
TEST_P(DemoMenusWalk, AProfileTheSoundOptionsANewGameAndThePause)
{
    const bool pad = GetParam().pad;
    Script s(kTitle);
    s.TypeName().Key(kReturn).Wait(10);
    auto down = [&](int n) { pad ? s.Stick(kStickY, "1", n) : s.Key(kDown, n); };
    auto confirm = [&] { pad ? s.Button(kPadConfirm) : s.Key(kReturn); };
    auto back = [&] { pad ? s.Button(kPadBack) : s.Key(kEscape); };
    down(1);  // "LoadGame" is disabled without saves: the focus goes to "Options"
    confirm();
    confirm();  // "Sounds"
    pad ? s.Stick(kStickX, "-1", 20) : s.Key(kLeft, 20);
    back();     // the question focuses "Cancel", right of "No" and "Yes"
    pad ? s.Stick(kStickX, "-1", 2) : s.Key(kLeft, 2);
    confirm();
    back();     // to the main menu
    const uint32_t newGame = s.Frame();
    confirm();
    s.Wait(120);  // the fade to black and the load of the demo list
    // In play: Escape, the pause menu a second later, "Continue".
    const uint32_t pause = s.Frame();
    s.Key(kEscape).Wait(80);
    confirm();
    s.Wait(10);
    const uint32_t walk = s.Frame();
    s.Hold(kW, 60);
    const Log log = Run(s.Text(), s.Frame() + 10);
    ASSERT_EQ(log.all.find("KOO_INPUT_SCRIPT"), std::string::npos) << log.all;
    EXPECT_EQ(log.all.find("[Error]"), std::string::npos) << log.all;

    const std::vector<std::string> pages = log.Pages();
    const std::vector<std::string> expected = {
        "P_CreateProfile, focus ProfileName", "P_MainMenu, focus NewGame",     "P_Options, focus Sounds",
        "P_SoundsMenu, focus MusicSlider",    "P_MessageBoxYNC, focus Cancel", "P_PreInGameMenu, focus none",
        "P_InGameMenu, focus Continue",
    };
    EXPECT_EQ(pages, expected) << log.all;
    EXPECT_NE(log.Find("Menu box SoundApplyConfirm answered 1"), nullptr) << "Yes\n" << log.all;
    // The slider went from 100 to 80: the profile on disk holds that level.
    EXPECT_FLOAT_EQ(ProfileMusicLevel(m_Dir.Path()), pcfrontend::SliderLevel(80));

    // The new game: the package goes with the press, then the demo list loads.
    const LogEvent* unloaded = log.Find("Menu package KOO4MainMenu.MGM unloaded", newGame);
    ASSERT_NE(unloaded, nullptr) << log.all;
    EXPECT_LE(unloaded->frame, newGame + 3);
    const LogEvent* loaded = log.Find("flow list 0E00016C requested 00D00001", newGame);
    ASSERT_NE(loaded, nullptr) << log.all;
    EXPECT_LT(loaded->frame, pause);

    // The pause: the pre-in-game page at once, the pause menu 1.0 s later.
    const LogEvent* preInGame = log.Find("Menu page shown: P_PreInGameMenu", pause);
    const LogEvent* inGame = log.Find("Menu page shown: P_InGameMenu", pause);
    ASSERT_NE(preInGame, nullptr) << log.all;
    ASSERT_NE(inGame, nullptr) << log.all;
    EXPECT_LE(preInGame->frame, pause + 6) << "the backdrop fades in first";
    EXPECT_NEAR(double(inGame->frame - preInGame->frame), 60.0, 2.0);
    // "Continue" closes the pause menu: its package goes before the walk.
    const LogEvent* closed = log.Find("Menu package KOO4InGameMenu.MGM unloaded", inGame->frame);
    ASSERT_NE(closed, nullptr) << log.all;
    EXPECT_LT(closed->frame, walk) << log.all;

    // The hero stood in the demo list through the pause, and walks after it.
    const auto arrived = log.heroY.lower_bound(loaded->frame);
    ASSERT_NE(arrived, log.heroY.end()) << log.all;
    ASSERT_TRUE(log.heroY.count(walk) && log.heroY.count(s.Frame())) << log.all;
    EXPECT_NEAR(log.heroY.at(walk), arrived->second, 0.01f) << "no input reached the hero in the pause";
    EXPECT_GT(log.heroY.at(s.Frame()) - log.heroY.at(walk), 0.5f) << "the game runs again";
}

INSTANTIATE_TEST_SUITE_P(Input, DemoMenusWalk, testing::Values(Walk{"Keyboard", false}, Walk{"Pad", true}),
                         [](const testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ what is seen

/// A text's pixels: brighter than any backdrop, plate or dimmed label.
bool Lit(uint32_t c)
{
    return std::max({apptest::Channel(c, 16), apptest::Channel(c, 8), apptest::Channel(c, 0)}) > 150;
}

/// The focus mark's amber (a focused item's plate or a focused slider's thumb).
bool Amber(uint32_t c)
{
    const int r = apptest::Channel(c, 16), g = apptest::Channel(c, 8), b = apptest::Channel(c, 0);
    return r > 190 && g > 130 && g < 200 && b < 80;
}

using Box = contentkit::MenuItemBox;

/// The item of a page as the kit lays it out (a test failure when missing).
Box ItemOf(const std::string& page, const std::string& name)
{
    for (const Box& item : contentkit::FrontEndPageItems(page))
        if (item.name == name) return item;
    ADD_FAILURE() << name << " is not on " << page;
    return Box{};
}

size_t Count(const apptest::Image& frame, int left, int top, int right, int bottom, bool (*is)(uint32_t))
{
    size_t n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, int(frame.height)); ++y)
        for (int x = std::max(left, 0); x < std::min(right, int(frame.width)); ++x) n += is(frame.At(uint32_t(x), uint32_t(y)));
    return n;
}

size_t LitInLabel(const apptest::Image& frame, const Box& b)
{
    return Count(frame, b.labelLeft, b.labelTop, b.labelRight, b.labelBottom, Lit);
}

size_t AmberIn(const apptest::Image& frame, const Box& b)
{
    return Count(frame, b.left, b.top, b.right, b.bottom, Amber);
}

/// Any trace of a glyph (an edge pixel of a thin stem included).
bool Inked(uint32_t c)
{
    return std::max({apptest::Channel(c, 16), apptest::Channel(c, 8), apptest::Channel(c, 0)}) > 90;
}

/// The first and one past the last inked column of a label, and the widest
/// run of blank columns between them (the gaps between the letters of a
/// word).
struct Ink
{
    int first = -1, end = -1, widestGap = 0;
};
Ink InkOf(const apptest::Image& frame, const Box& b)
{
    Ink ink;
    int gap = 0;
    for (int x = b.labelLeft; x < b.labelRight; ++x)
    {
        if (Count(frame, x, b.labelTop, x + 1, b.labelBottom, Inked) == 0)
        {
            ++gap;
            continue;
        }
        if (ink.first < 0) ink.first = x;
        else ink.widestGap = std::max(ink.widestGap, gap);
        ink.end = x + 1;
        gap = 0;
    }
    return ink;
}

/// The labels and texts of a page named show glyphs where they belong; of
/// those that read as one word, the letters stay together (no more blank
/// columns between two of them than a fifth of the letters' height: 2 for
/// a label, "Options", not "Op t ions").
void ExpectLabelsShow(const apptest::Image& frame, const std::string& page, const std::vector<std::string>& names,
                      const std::vector<std::string>& words)
{
    for (const std::string& name : names)
        EXPECT_GE(LitInLabel(frame, ItemOf(page, name)), 12u) << page << " " << name << ": no glyphs where it belongs";
    for (const std::string& name : words)
    {
        const Box b = ItemOf(page, name);
        EXPECT_LE(InkOf(frame, b).widestGap, (b.labelBottom - b.labelTop) / 5) << page << " " << name
                                                                                << ": letters set apart";
    }
}

/// The game that ran in the folder ended as a clean shutdown ends: no
/// crash report, no crash marker left, no error logged.
void ExpectCleanEnd(const apptest::DemoGame& game, const std::string& log)
{
    EXPECT_FALSE(fs::exists(game.Dir() / "Crash.log")) << kootest::ReadFile(game.Dir() / "Crash.log");
    EXPECT_FALSE(fs::exists(game.Dir() / "KaelorSM")) << "the crash marker stays";
    EXPECT_EQ(log.find("[Error]"), std::string::npos) << log;
}

void ExpectNextStartAsksNothing(const apptest::DemoGame& game, const kootest::ChildResult& next)
{
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    EXPECT_EQ(0, next.exitCode) << next.output;
    EXPECT_EQ(log.find("Last execution crashed"), std::string::npos) << log;
    EXPECT_EQ(next.output.find("safe mode"), std::string::npos) << next.output;
}

// The game's own screenshots: the create-profile page after "Kae1" was
// typed shows the name in its field; the sound page, focus moved down from
// the music slider to the voices and then the effects slider, shows every
// label and the amber focus mark on the focused slider's thumb alone. The
// run then lowers the effects, asks to leave (the "Keep the changes?" box
// covers the page) and the game is closed with the box open.
TEST_F(DemoMenus, TheMenusShowTheirLabelsTheTypedNameAndTheFocusAndCloseCleanlyUnderABox)
{
    Script s(kTitle);
    s.TypeName().Wait(6);
    const uint32_t named = s.Frame();
    s.Key(kReturn).Wait(10).Key(kDown).Key(kReturn).Key(kReturn).Wait(10).Key(kDown).Wait(4);
    const uint32_t voices = s.Frame();
    s.Key(kDown).Wait(4);
    const uint32_t effects = s.Frame();
    s.Key(kLeft, 3).Key(kEscape).Wait(10);
    const std::string shots = std::to_string(named) + "," + std::to_string(voices) + "," + std::to_string(effects);
    const Log log = Run(s.Text(), s.Frame(), {{"KOO_SCREENSHOT_AT", shots}});
    ExpectCleanEnd(m_Game, log.all);
    const std::vector<std::string> pages = log.Pages();
    ASSERT_FALSE(pages.empty()) << log.all;
    EXPECT_EQ(pages.back(), "P_MessageBoxYNC, focus Cancel") << "closed under the question";
    EXPECT_EQ(log.Find("Menu box"), nullptr) << "never answered";

    apptest::Image frame;
    ASSERT_NO_FATAL_FAILURE(m_Game.ReadScreenshot(&frame, 0));
    ExpectLabelsShow(frame, "P_CreateProfile", {"PageTitle", "NameLabel", "Create", "Back"}, {"Create", "Back"});
    const Ink name = InkOf(frame, ItemOf("P_CreateProfile", "ProfileName"));
    EXPECT_EQ(name.first, ItemOf("P_CreateProfile", "ProfileName").labelLeft + 1) << "the name starts the field";
    EXPECT_GE(name.end - name.first, 24) << "four letters and the caret";
    EXPECT_LE(name.end - name.first, 40);
    apptest::ExpectMatchesGolden(frame, m_Game.ScreenshotPath(0), "demo_menu_profile.bmp");

    // Every label but the two of several words ("3D sound", "Reverb (EAX)")
    // is one word.
    const std::vector<std::string> words = {"PageTitle",           "MusicLabel",         "VoicesLabel",
                                            "EffectsLabel",        "MusicVal",           "3DAudioOn",
                                            "3DAudioOff",          "VirtualizationLabel", "VirtualizationNone",
                                            "VirtualizationLight", "VirtualizationFull", "DefaultSettings",
                                            "Back"};
    std::vector<std::string> labels = words;
    labels.insert(labels.end(), {"3DAudioLabel", "EAXLabel"});
    const Box sliders[3] = {ItemOf("P_SoundsMenu", "MusicSlider"), ItemOf("P_SoundsMenu", "VoicesSlider"),
                            ItemOf("P_SoundsMenu", "EffectsSlider")};
    for (uint32_t shot : {1u, 2u})
    {
        ASSERT_NO_FATAL_FAILURE(m_Game.ReadScreenshot(&frame, shot));
        ExpectLabelsShow(frame, "P_SoundsMenu", labels, words);
        for (uint32_t i = 0; i < 3; ++i)
            if (i == shot) EXPECT_GE(AmberIn(frame, sliders[i]), 60u) << sliders[i].name << " has the focus";
            else EXPECT_EQ(AmberIn(frame, sliders[i]), 0u) << sliders[i].name << " shows no focus";
    }
    apptest::ExpectMatchesGolden(frame, m_Game.ScreenshotPath(2), "demo_menu_sounds.bmp");

    ExpectNextStartAsksNothing(m_Game, m_Game.Run(3, 16667));
}

/// A run of a second game folder, started beside the fixture's.
struct SideRun
{
    apptest::DemoGame* game;
    kootest::StartedChild child;
    kootest::FolderSnapshot before;
};

// Closed while the controls page or the video page waits under its "Keep
// the changes?" question: both games (run side by side) end cleanly.
TEST_F(DemoMenus, ClosedUnderTheControlsOrVideoQuestionTheGameEndsCleanly)
{
    Script controls(kTitle), video(kTitle);
    for (Script* s : {&controls, &video})
    {
        s->TypeName().Key(kReturn).Wait(10).Key(kDown).Key(kReturn);  // the options
        s->Key(kDown, s == &controls ? 2 : 1).Key(kReturn).Wait(10);
    }
    // Controls: from the first key cell down its column, past the down
    // arrow, to the mouse slider; one step less sensitive.
    controls.Key(kDown, 7).Key(kLeft);
    // Video: from the resolution slider down (past the disabled gamma) to
    // the first effects choice; the next one to its right.
    video.Key(kDown).Key(kRight).Key(kReturn);
    for (Script* s : {&controls, &video}) s->Key(kEscape).Wait(10);

    apptest::DemoGame second;
    ASSERT_NO_FATAL_FAILURE(second.Build());
    std::vector<SideRun> runs;
    for (auto [game, script] : {std::pair{&m_Game, &controls}, std::pair{&second, &video}})
    {
        std::ofstream(game->Dir() / "input.txt") << script->Text();
        const std::vector<std::pair<std::string, std::string>> env = {{"KOO_START_LIST", ""},
                                                                      {"KOO_INPUT_SCRIPT", "input.txt"}};
        runs.push_back({game, {}, game->Snapshot()});
        runs.back().child = game->Start(script->Frame(), 16667, env);
    }
    const char* const expected[2] = {"P_ControlsMenu", "P_VideoMenu"};
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SideRun& r = runs[i];
        const uint32_t frames = i == 0 ? controls.Frame() : video.Frame();
        const kootest::ChildResult result = kootest::FinishChildAgainOnLeakTracerFault(r.child, [&] {
            r.before.Restore();
            return r.game->Start(frames, 16667, {{"KOO_START_LIST", ""}, {"KOO_INPUT_SCRIPT", "input.txt"}});
        });
        const Log log = ReadLog(kootest::ReadFile(r.game->Dir() / "KOO.LOG"));
        EXPECT_EQ(0, result.exitCode) << result.output;
        ExpectCleanEnd(*r.game, log.all);
        const std::vector<std::string> pages = log.Pages();
        ASSERT_GE(pages.size(), 2u) << log.all;
        EXPECT_EQ(pages[pages.size() - 2].rfind(expected[i], 0), 0u) << log.all;
        EXPECT_EQ(pages.back(), "P_MessageBoxYNC, focus Cancel") << log.all;
    }
    for (SideRun& r : runs)
    {
        r.before = r.game->Snapshot();
        r.child = r.game->Start(3, 16667);
    }
    for (SideRun& r : runs)
        ExpectNextStartAsksNothing(*r.game, kootest::FinishChildAgainOnLeakTracerFault(r.child, [&] {
                                       r.before.Restore();
                                       return r.game->Start(3, 16667);
                                   }));
}
}  // namespace demomenus
