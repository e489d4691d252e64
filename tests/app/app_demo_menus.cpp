// The front end in the demo built for menus (koo_demo --menus), played by the
// real game headless at 60 frames a second: an input script types a profile
// name, walks the main menu and the sound options by keyboard or by pad,
// starts a new game, pauses it with Escape and resumes it. The log names
// every page shown (with its focused item) and every front-end message the
// demo's menu host takes; the hero trace numbers the frames and shows when
// the game runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/support/DemoGame.h"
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

// Engine key codes and pad inputs of the scripts.
constexpr uint32_t kEscape = 1, kOne = 2, kE = 18, kW = 17, kReturn = 28, kA = 30, kK = 37, kLeftShift = 42,
                   kUp = 200, kLeft = 203, kDown = 208;
constexpr uint32_t kPadConfirm = 0, kPadBack = 1, kStickX = 0, kStickY = 1;

/// Builds an input script: each press lasts two frames and the next starts
/// two frames after its release.
class Script
{
public:
    explicit Script(uint32_t start) : m_Frame(start) {}
    Script& Key(uint32_t code, int times = 1)
    {
        for (int i = 0; i < times; ++i) Press("key", code, "1", "0");
        return *this;
    }
    Script& Button(uint32_t button, int times = 1)
    {
        for (int i = 0; i < times; ++i) Press("button", button, "1", "0");
        return *this;
    }
    /// A stick pushed to one side for two frames (shorter than the repeat delay).
    Script& Stick(uint32_t axis, const char* value, int times = 1)
    {
        for (int i = 0; i < times; ++i) Press("axis", axis, value, "0");
        return *this;
    }
    /// "Kae1": the capital K with the left Shift held.
    Script& TypeName()
    {
        Line("key", kLeftShift, "1");
        Key(kK);
        Line("key", kLeftShift, "0");
        m_Frame += 2;
        return Key(kA).Key(kE).Key(kOne);
    }
    Script& Hold(uint32_t code, uint32_t frames)
    {
        Line("key", code, "1");
        m_Frame += frames;
        Line("key", code, "0");
        m_Frame += 2;
        return *this;
    }
    Script& Wait(uint32_t frames)
    {
        m_Frame += frames;
        return *this;
    }
    uint32_t Frame() const { return m_Frame; }
    std::string Text() const { return m_Text.str(); }

private:
    void Line(const char* kind, uint32_t code, const char* value)
    {
        m_Text << m_Frame << ' ' << kind << ' ' << code << ' ' << value << '\n';
    }
    void Press(const char* kind, uint32_t code, const char* down, const char* up)
    {
        Line(kind, code, down);
        m_Frame += 2;
        Line(kind, code, up);
        m_Frame += 4;
    }

    uint32_t m_Frame;
    std::ostringstream m_Text;
};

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
    std::istringstream in(text);
    std::string line;
    uint32_t frame = 0;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        unsigned f = 0;
        float x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "hero frame %u pos %f %f %f", &f, &x, &y, &z) == 4)
        {
            log.heroY[f] = y;
            frame = f + 1;
        }
        else
            log.events.push_back({frame, line});
    }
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
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_Game.Build({"--menus"})); }

    /// Runs the game for frames frames with the script and the hero traced
    /// every frame.
    Log Run(const std::string& script, uint32_t frames)
    {
        std::ofstream(m_Dir / "input.txt") << script;
        std::remove((m_Dir / "KOO.LOG").c_str());
        const kootest::ChildResult run =
            m_Game.Run(frames, 16667, {{"KOO_INPUT_SCRIPT", "input.txt"}, {"KOO_HERO_TRACE", "1"}});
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
// "NewGame" sends 50/999 with its key and the main-menu
// package goes at the frame's end; in play Escape shows the pre-in-game
// page, the pause menu a second later, and "Continue" resumes: the hero
// walks only then.
TEST_P(DemoMenusWalk, AProfileTheSoundOptionsANewGameAndThePause)
{
    const bool pad = GetParam().pad;
    Script s(20);
    s.TypeName().Key(kReturn).Wait(10);
    auto down = [&](int n) { pad ? s.Stick(kStickY, "1", n) : s.Key(kDown, n); };
    auto up = [&](int n) { pad ? s.Stick(kStickY, "-1", n) : s.Key(kUp, n); };
    auto confirm = [&] { pad ? s.Button(kPadConfirm) : s.Key(kReturn); };
    auto back = [&] { pad ? s.Button(kPadBack) : s.Key(kEscape); };
    down(1);  // "LoadGame" is disabled without saves: the focus goes to "Options"
    confirm();
    confirm();  // "Sounds"
    pad ? s.Stick(kStickX, "-1", 20) : s.Key(kLeft, 20);
    back();     // the question focuses "Cancel", below "No" and "Yes"
    up(2);
    confirm();
    back();     // to the main menu
    const uint32_t newGame = s.Frame();
    confirm();
    s.Wait(20);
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

    // The new game: the message with its key, then the package.
    const LogEvent* message = log.Find("Demo menus: message 50, code 999, argument 0B0044C9", newGame);
    ASSERT_NE(message, nullptr) << log.all;
    const LogEvent* unloaded = log.Find("Menu package KOO4MainMenu.MGM unloaded", newGame);
    ASSERT_NE(unloaded, nullptr) << log.all;
    EXPECT_LE(unloaded->frame, message->frame + 1);

    // The pause: the pre-in-game page at once, the pause menu 1.0 s later.
    const LogEvent* preInGame = log.Find("Menu page shown: P_PreInGameMenu", pause);
    const LogEvent* inGame = log.Find("Menu page shown: P_InGameMenu", pause);
    ASSERT_NE(preInGame, nullptr) << log.all;
    ASSERT_NE(inGame, nullptr) << log.all;
    EXPECT_LE(preInGame->frame, pause + 3);
    EXPECT_NEAR(double(inGame->frame - preInGame->frame), 60.0, 2.0);
    // "Continue" forces the pause action for one frame: the host closes its
    // in-game page then.
    const LogEvent* closed = log.Find("Demo menus: closed page", inGame->frame);
    ASSERT_NE(closed, nullptr) << log.all;
    EXPECT_LT(closed->frame, walk) << log.all;

    // The hero stood through the menus and the pause, and walks after it.
    ASSERT_TRUE(log.heroY.count(0) && log.heroY.count(walk) && log.heroY.count(s.Frame())) << log.all;
    EXPECT_NEAR(log.heroY.at(walk), log.heroY.at(0), 0.01f) << "no input reached the hero in the menus";
    EXPECT_GT(log.heroY.at(s.Frame()) - log.heroY.at(walk), 0.5f) << "the game runs again";
}

INSTANTIATE_TEST_SUITE_P(Input, DemoMenusWalk, testing::Values(Walk{"Keyboard", false}, Walk{"Pad", true}),
                         [](const testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });
}  // namespace demomenus
