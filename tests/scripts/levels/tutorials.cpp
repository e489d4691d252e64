// The tutorial manager on a kit world: the display object's model loaded
// with its variables file, requests made through the request procedure as
// any script makes them or by tutorial zones, the counters from the game
// state's words; the selection, the minimum times, the counting, the fades
// and the display permission, and the zones' waiting and switching.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ai/AIsavebuffer.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsave.h"
#include "ai/functions/AIFtime.h"
#include "pc/TIMframe.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/SaveWriter.h"
#include "gfx/GFXobject.h"
#include "gfx/STRtext.h"
#include "engine/Sound/SNDvoice.h"
#include "scripts/flow/FLWinterface.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/hero/hero_tone_bank.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/support/HeroPole.h"
#include "scripts/support/HeroWorldSoldier.h"
#include "scripts/support/LevelWorld.h"
#include "scripts/support/MoonRodHall.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/support/EnemyWorld.h"

namespace tutorials_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using lvl::TutorialManagerVars;
using lvl::TutorialZoneVars;

constexpr uint32_t kDisplayModel = 0x3d730001u, kInterfaceModel = 0x3d730002u, kZoneModelBase = 0x3d730010u,
                   kZoneObjectBase = 0x3d730100u;
constexpr uint32_t kSelected = offsetof(TutorialManagerVars, i_Selected),
                   kShown = offsetof(TutorialManagerVars, i_Shown),
                   kShowStart = offsetof(TutorialManagerVars, f_ShowStart),
                   kFade = offsetof(TutorialManagerVars, f_Fade), kZoneOn = offsetof(TutorialZoneVars, b_ZoneOn),
                   kZoneStage = offsetof(TutorialZoneVars, i_Stage);
constexpr int32_t kStartCount = 3;
constexpr uint32_t kT67 = 0x8a00060eu, kT11 = 0x0b00477bu, kT10 = 0x0b00465eu, kT79 = 0x0b0047b1u;
constexpr uint32_t kT50 = 0x0b0046c8u, kT55 = 0x0b0047a8u, kClearCounters = 0x0b0047ebu, kT71 = 0x8a000602u,
                   kT72 = 0x8a000368u, kT81 = 0x0b0047f4u;

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
float Float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

/// A kit world with the tutorial display object, zones added before Load.
struct TutorialWorld
{
    /// The game state's counters (all kStartCount unless given) and switches on.
    void SetUpWorld(std::map<int32_t, int32_t> counters = {}, std::map<uint32_t, uint32_t> words = {})
    {
        w.GameState()[lvl::tutorialstate::kCounterCount] = lvl::kCountedTutorials;
        for (int32_t i = 0; i < lvl::kCountedTutorials; ++i)
        {
            const auto it = counters.find(i);
            w.GameState()[lvl::tutorialstate::kCounters + 4 * uint32_t(i)] =
                uint32_t(it == counters.end() ? kStartCount : it->second);
        }
        w.GameState()[lvl::tutorialstate::kDisplaySwitch] = 1;
        w.GameState()[lvl::tutorialstate::kTutorialsOn] = 1;
        std::map<uint32_t, uint32_t> all = leveltest::TutorialManagerWords();
        for (const auto& [off, value] : words) all[off] = value;
        m_Display = w.AddModelAt(lvl::kTutorialDisplayKey, LevelLayout::TutorialManager, kDisplayModel,
                                 leveltest::KeysTutorialManager(), all);
    }
    /// The built-in rules on and every counted tutorial used up but the
    /// open ones (and those given).
    void SetUpRules(std::initializer_list<int32_t> open, std::map<int32_t, int32_t> given = {})
    {
        std::map<int32_t, int32_t> counters;
        for (int32_t i = 0; i < lvl::kCountedTutorials; ++i) counters[i] = 0;
        for (int32_t n : open) counters[n] = kStartCount;
        for (const auto& [n, value] : given) counters[n] = value;
        SetUpWorld(counters, {{uint32_t(offsetof(TutorialManagerVars, b_BuiltInRules)), 1}});
    }
    /// With OnFoot and the power: the power button pressed and released.
    void TapPower()
    {
        // The powers need rewind history. The kit world's frame does not run
        // the time recorder: it is given what the seconds of play since the
        // rewind manager's window closed leave.
        w.c.e.world.recorder.SetHistory(CTimeRecorder::MaxHistory / 2);
        w.c.e.world.pad.Button(4, true);
        w.Frame();
        w.c.e.world.pad.Button(4, false);
        w.Frame();
    }
    /// A zone away from the hero (who starts at the origin) unless placed.
    size_t AddZone(uint32_t ruleKey, bool on, bool needsHero, leveltest::V at = {20, 20, 0})
    {
        ++m_Zones;
        return w.AddModelAt(kZoneObjectBase + m_Zones, LevelLayout::TutorialZone, kZoneModelBase + m_Zones,
                            leveltest::KeysTutorialZone(ruleKey),
                            {{kZoneOn, on ? 1u : 0u},
                             {uint32_t(offsetof(TutorialZoneVars, fn_Rule)), ruleKey},
                             {uint32_t(offsetof(TutorialZoneVars, b_NeedsHero)), needsHero ? 1u : 0u}},
                            at);
    }
    OBJ_tdst_GameObject* Display() const { return w.Model(m_Display); }
    int32_t Selected() const { return int32_t(w.Word(m_Display, kSelected)); }
    int32_t Counter(int32_t n) const
    {
        return int32_t(w.GameStateWord(lvl::tutorialstate::kCounters + 4 * uint32_t(n)));
    }
    void Request(int32_t n)
    {
        const lvl::TutorialText text{0xFFFFFFFFu, uint32_t(n)};
        Tutorial_Manager_fnv_Request(Display(), n, &text);
    }
    /// Requests n before each pass for the seconds.
    void Keep(int32_t n, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += herotest::kFrame)
        {
            Request(n);
            w.Frame();
        }
    }

    LevelWorld w;
    size_t m_Display = 0;
    uint32_t m_Zones = 0;
};

TEST(Tutorials, TheFirstRequestOfEqualPriorityStaysAndAHigherOneReplacesIt)
{
    TutorialWorld t;
    t.SetUpWorld();
    t.w.Load();
    t.Request(8);
    t.Request(6);  // priority 20 as well
    t.w.Frame();
    EXPECT_EQ(t.Selected(), 8);
    EXPECT_EQ(int32_t(t.w.Word(t.m_Display, kShown)), 8);
    t.Request(6);
    t.Request(4);  // priority 25
    t.w.Frame();
    EXPECT_EQ(t.Selected(), 4);
}

TEST(Tutorials, CanShowFollowsTheCountersAndRefusesNumbersOutsideTheTable)
{
    TutorialWorld t;
    t.SetUpWorld({{5, -2}, {6, 0}});
    t.w.Load();
    const struct
    {
        int32_t n;
        int32_t expected;
    } cases[] = {{5, 1}, {6, 0}, {30, 1}, {90, 1}, {91, 0}, {-1, 0}, {-5, 0}, {1000, 0}};
    for (const auto& c : cases)
    {
        int32_t out = -7;
        Tutorial_Manager_fnb_CanShow(t.Display(), &out, c.n);
        EXPECT_EQ(out, c.expected) << "tutorial " << c.n;
    }
    t.Request(-1);
    t.Request(91);
    t.w.Frame();
    EXPECT_EQ(t.Selected(), -1) << "refused numbers are never selected";
}

/// A refused number is logged once per caller in a load generation, with
/// the caller's AI key: here a zone's, whose rule calls the request (the
/// zone is made the current object as the AI runs its rule).
TEST(Tutorials, ARefusedNumberIsLoggedOnceNamingTheCallersKey)
{
    const struct
    {
        int32_t n;
        size_t lines;
    } cases[] = {{-1, 1}, {91, 1}, {-1000, 1}, {0, 0}, {90, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        enemytest::LogCapture log;
        TutorialWorld t;
        t.SetUpWorld();
        const size_t zone = t.AddZone(kT55, false, true);
        t.w.Load();
        const OBJ_tdst_GameObject* caller = t.w.Model(zone);
        char key[32];
        std::snprintf(key, sizeof key, "AI key 0x%08x", caller->st_Keys.ul_AI);
        {
            AI2C_ScopedTarget scope(t.w.Model(zone));
            for (int k = 0; k < 3; ++k) t.Request(c.n);
        }
        t.w.Frame();
        const std::string text = log.Text();
        EXPECT_EQ(log.Count("tutorial number outside 0 to 90 refused"), c.lines) << text;
        EXPECT_EQ(log.Count(key), c.lines) << text;
    }
}

/// Counters exist for tutorials 0 to 27 below the game state's count word
/// (byte 28): others are neither read (a 0 there does not refuse) nor
/// counted down when they go.
TEST(Tutorials, CountersAreReadOnlyForZeroToTwentySevenWithinTheCountWord)
{
    const struct
    {
        int32_t count;       ///< the count word
        int32_t n;           ///< the tutorial shown, then replaced
        int32_t start;       ///< the word of its counter
        int32_t canShow;
        int32_t after;       ///< that word once another replaced it
    } cases[] = {{28, 5, 2, 1, 1},  {28, 5, 0, 0, 0},  {5, 4, 0, 0, 0},  {5, 5, 0, 1, 0},  {5, 5, 2, 1, 2},
                 {40, 27, 2, 1, 1}, {40, 28, 0, 1, 0}, {40, 28, 2, 1, 2}, {-1, 0, 0, 1, 0}, {0, 3, 2, 1, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " tutorial " << c.n << " at " << c.start);
        TutorialWorld t;
        t.SetUpWorld();
        const uint32_t word = lvl::tutorialstate::kCounters + 4 * uint32_t(c.n);
        t.w.GameState()[lvl::tutorialstate::kCounterCount] = uint32_t(c.count);
        t.w.GameState()[word] = uint32_t(c.start);
        t.w.Load();
        int32_t can = -7;
        Tutorial_Manager_fnb_CanShow(t.Display(), &can, c.n);
        EXPECT_EQ(can, c.canShow);
        if (!can) continue;
        t.Keep(c.n, 0.1f);
        ASSERT_EQ(t.Selected(), c.n);
        t.Keep(30, 0.1f);
        ASSERT_EQ(t.Selected(), 30);
        EXPECT_EQ(int32_t(t.w.GameStateWord(word)), c.after);
    }
}

TEST(Tutorials, AMinimumTimeKeepsTheSelectionAfterTheRequestsStop)
{
    const struct
    {
        int32_t n;
        float minimum;
    } cases[] = {{23, 10.0f}, {12, 5.0f}, {28, 0.0f}};
    for (const auto& c : cases)
    {
        TutorialWorld t;
        t.SetUpWorld();
        t.w.Load();
        t.Keep(c.n, 1.0f);
        ASSERT_EQ(t.Selected(), c.n);
        const float start = Float(t.w.Word(t.m_Display, kShowStart));
        float gone = -1.0f;
        for (int frame = 0; frame < 60 * 12 && gone < 0.0f; ++frame)
        {
            t.w.Frame();
            if (t.Selected() == -1) gone = AI_EvalFunc_TIMEGet_C() - start;
        }
        ASSERT_GE(gone, 0.0f) << "tutorial " << c.n << " never left";
        EXPECT_GE(gone, c.minimum) << "tutorial " << c.n;
        EXPECT_LT(gone, c.minimum > 0.0f ? c.minimum + 0.05f : 1.05f) << "tutorial " << c.n;
    }
}

TEST(Tutorials, SwitchingAwayCountsDownExceptForTheFightCounters)
{
    TutorialWorld t;
    t.SetUpWorld();
    t.w.Load();
    t.Keep(13, 0.1f);
    t.Keep(7, 0.1f);
    EXPECT_EQ(t.Counter(13), kStartCount) << "13 is counted by its zone rule only";
    t.Keep(12, 0.1f);
    EXPECT_EQ(t.Counter(7), kStartCount - 1);
    EXPECT_EQ(t.Counter(12), kStartCount) << "the shown tutorial is counted when it goes";
}

TEST(Tutorials, ATutorialRequestedAtEveryPassIsSelectedOnceAndFadesInOverEightFrames)
{
    TutorialWorld t;
    t.SetUpWorld();
    t.w.Load();
    t.Request(8);
    t.w.Frame();
    const uint32_t start = t.w.Word(t.m_Display, kShowStart);
    std::vector<float> fades;
    for (int frame = 0; frame < 30; ++frame)
    {
        t.Request(8);
        t.w.Frame();
        fades.push_back(Float(t.w.Word(t.m_Display, kFade)));
        EXPECT_EQ(t.w.Word(t.m_Display, kShowStart), start) << "frame " << frame;
    }
    // Opacity by frame from the first step of the fade-in: 8 × 1/60 a frame.
    const int32_t alphas[] = {34, 68, 102, 136, 170, 204, 238, 255};
    size_t first = 0;
    while (first < fades.size() && fades[first] == 0.0f) ++first;
    ASSERT_LE(first + 8, fades.size());
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(lvl::TutorialAlpha(fades[first + k]), alphas[k]) << "frame " << k;
    EXPECT_EQ(fades[first + 7], 1.0f);
    EXPECT_EQ(fades.back(), 1.0f) << "the text is not faded again";
    EXPECT_EQ(lvl::TutorialAlpha(0.5f), 128);
}

/// The display as a text object: once a highlighted tutorial has faded in,
/// its text gets one effect of kind 2 on its second string, flags 1, the
/// two highlight colours and the step 0.1; a plain tutorial gets none; the
/// next fade-in takes the last one's effect away.
TEST(Tutorials, AHighlightedTutorialGetsItsTextEffectOnceFadedIn)
{
    constexpr uint32_t kTextGraphic = 0x3d730f01u;
    const struct
    {
        int32_t tutorial;
        bool highlighted;
    } cases[] = {{11, true}, {12, false}, {84, true}};
    // The text objects' graphic type as the graphics start-up installs it,
    // for this test's world (which goes before it is put back).
    struct TextType
    {
        TextType() : saved(GFX_gast_ObjectTypes[GFX_C_Type_Text]) { STR_InitTextType(); }
        ~TextType()
        {
            STR_FreeWorkObject();
            GFX_gast_ObjectTypes[GFX_C_Type_Text] = saved;
        }
        GFX_tdst_ObjectType saved;
    } textType;
    TutorialWorld t;
    t.SetUpWorld();
    herotest::HeroWorld& hw = t.w.c.e.world;
    hw.wordObjects.back().graphicKey = kTextGraphic;
    hw.extraFiles.push_back({kTextGraphic, contentkit::WriteTextObject(64)});
    t.w.Load();
    STR_tdst_Text* text = STR_GetObjectText(t.Display());
    ASSERT_NE(text, nullptr) << "the display shows a text object";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tutorial);
        bool faded = false;
        for (int frame = 0; frame < 60 && !faded; ++frame)
        {
            t.Request(c.tutorial);
            t.w.Frame();
            faded = t.Selected() == c.tutorial && Float(t.w.Word(t.m_Display, kFade)) == 1.0f;
        }
        ASSERT_TRUE(faded);
        if (!c.highlighted)
        {
            EXPECT_EQ(text->uc_EffectCount, 0) << "the last one's effect went with its fade-in";
        }
        else
        {
            ASSERT_EQ(text->uc_EffectCount, 1);
            const STR_tdst_TextEffect& e = text->ast_Effects[0];
            EXPECT_EQ(e.ul_Kind, 0x010002u) << "kind 2, flags 1";
            EXPECT_EQ(e.l_String, 1);
            EXPECT_EQ(e.aul_Params[2], 0xff6f787cu);
            EXPECT_EQ(e.aul_Params[3], 0xc04f6c74u);
            EXPECT_EQ(e.aul_Params[0], Bits(0.1f));
        }
        // The next tutorial replaces this one once the minimum time is over.
        float minimum = -1.0f;
        Tutorial_Manager_fnf_GetMinTime(t.Display(), &minimum, c.tutorial);
        t.w.Run(std::max(minimum, 0.0f) + 0.2f);
        ASSERT_NE(t.Selected(), c.tutorial);
    }
}

TEST(Tutorials, WithoutDisplayPermissionRequestsAreDropped)
{
    const struct
    {
        uint32_t deactivations;
        uint32_t currentList;
        int32_t expected;
    } cases[] = {{0, 0, 8}, {1, 0, -1}, {1, lvl::kTutorialFreeListKey, 8}};
    for (const auto& c : cases)
    {
        TutorialWorld t;
        t.SetUpWorld();
        t.w.GameState()[lvl::tutorialstate::kCurrentList] = c.currentList;
        const size_t ui = t.w.AddModelAt(lvl::kGameInterfaceManagerKey, LevelLayout::PlainController, kInterfaceModel, {});
        t.w.Load();
        for (uint32_t k = 0; k < c.deactivations; ++k) GameInterfaceManager_fnv_Deactivate(t.w.Model(ui));
        t.Request(8);
        t.w.Frame();
        EXPECT_EQ(t.Selected(), c.expected) << "deactivations " << c.deactivations << " list " << c.currentList;
        EXPECT_EQ(int32_t(t.w.Word(t.m_Display, offsetof(TutorialManagerVars, i_Request))), -1);
    }
}

TEST(Tutorials, AZoneThatNeedsNoHeroAlternatesBetweenWaitingAndItsRule)
{
    TutorialWorld t;
    t.SetUpWorld();
    const size_t zone = t.AddZone(kT55, true, false);
    t.w.Load();
    std::vector<int32_t> selected;
    for (int frame = 0; frame < 8; ++frame)
    {
        t.w.Frame();
        selected.push_back(t.Selected());
    }
    EXPECT_EQ(t.w.Word(zone, kZoneOn), 1u);
    for (size_t k = 1; k < selected.size(); ++k)
        EXPECT_NE(selected[k], selected[k - 1]) << "frame " << k;
    for (int32_t s : selected) EXPECT_TRUE(s == 55 || s == -1) << s;
}

TEST(Tutorials, TheT72ZoneAsksWhileTheHeroStandsInItAndEndsWhenHeUsesALifeSource)
{
    // The zone (a 2 m box round the hero, who needs to touch it) requests 72
    // at each pass while he stands in it; once he is in action 382 its rule
    // clears its track and 72 is asked no more. Without the use the control
    // keeps it selected.
    for (bool use : {false, true})
    {
        SCOPED_TRACE(use ? "used" : "not used");
        TutorialWorld t;
        t.SetUpWorld();
        t.w.OnFoot();
        t.w.AddLifeSource({0, -1.0f, 0});
        t.AddZone(kT72, true, true, {0, 0, 0});
        t.w.c.e.world.wordObjects.back().volume = {-1, -1, -1, 1, 1, 2};
        t.w.Load();
        t.w.Run(0.5f);
        ASSERT_EQ(t.Selected(), 72) << "he stands in the zone";
        if (use)
        {
            ASSERT_TRUE(t.w.UseLifeSource());
        }
        t.w.Run(12.0f);
        EXPECT_EQ(t.Selected() == 72, !use);
    }
}

TEST(Tutorials, TheT50ZoneSwitchesItselfOffUntilTheNextSwitchOn)
{
    TutorialWorld t;
    t.SetUpWorld();
    const size_t zone = t.AddZone(kT50, true, false);
    t.w.Load();
    for (int frame = 0; frame < 10 && t.w.Word(zone, kZoneOn); ++frame) t.w.Frame();
    EXPECT_EQ(t.w.Word(zone, kZoneOn), 0u);
    EXPECT_EQ(t.Selected(), 50);
    t.w.Run(6.0f);  // past tutorial 50's minimum time
    EXPECT_EQ(t.Selected(), -1) << "no request while the zone is off";
    AI_EvalFunc_MSGSendId_C(t.w.Model(zone), 110, 0);
    t.w.Run(0.2f);
    EXPECT_EQ(t.Selected(), 50);
}

TEST(Tutorials, AZoneWhoseRuleIsNotLoadedStaysWaiting)
{
    TutorialWorld t;
    t.SetUpWorld();
    const size_t zone = t.w.AddModel(LevelLayout::TutorialZone, kZoneModelBase + 9, leveltest::KeysTutorialZone(kT50),
                                   {{kZoneOn, 1u}, {uint32_t(offsetof(TutorialZoneVars, fn_Rule)), 0x3d7300ffu}});
    enemytest::LogCapture log;
    t.w.Load();
    t.w.Run(0.5f);
    EXPECT_EQ(t.Selected(), -1);
    EXPECT_EQ(t.w.Word(zone, kZoneOn), 1u);
    // Logged once per load generation: the save and reload starts a new one.
    t.w.Reload();
    t.w.Run(0.5f);
    EXPECT_EQ(t.Selected(), -1);
    const std::string text = log.Text();
    EXPECT_EQ(log.Count("the zone's rule names no loaded function"), 2u) << text;
}
TEST(Tutorials, TheFightStateIsComputedOncePerPassExceptWhileTheFightHasNoFighters)
{
    TutorialWorld t;
    t.SetUpWorld();
    t.w.Load();
    OBJ_tdst_GameObject* fm = t.w.c.e.fightManager;
    OBJ_tdst_GameObject* hero = t.w.Hero();
    ASSERT_NE(fm, nullptr);
    const uint32_t kState = offsetof(TutorialManagerVars, i_FightState);
    auto fighting = [&] {
        int32_t out = -7;
        Tutorial_Manager_fnb_IsHeroFighting(t.Display(), &out);
        return out;
    };
    EXPECT_EQ(fighting(), 0) << "the hero is no engaged target";
    t.w.Frame();
    Fight_Manager_fnv_CountHit(fm, hero);  // a hit engages the hero as a layout target
    EXPECT_EQ(fighting(), -1) << "engaged while the fight has no fighters";
    EXPECT_EQ(int32_t(t.w.Word(t.m_Display, kState)), -1) << "left to be computed again";
    Fight_Manager_fnv_AddFighters(fm, 2);
    EXPECT_EQ(fighting(), 1) << "computed again in the same pass";
    EXPECT_EQ(t.w.Word(t.m_Display, offsetof(TutorialManagerVars, b_FightStarted)), 1u);
    Fight_Manager_fnv_RemoveFighters(fm, 2);
    EXPECT_EQ(fighting(), 1) << "kept until the pass ends";
    t.w.Frame();
    EXPECT_EQ(int32_t(t.w.Word(t.m_Display, kState)), -1) << "the pass's end forgets it";
    EXPECT_EQ(fighting(), 0) << "the fight manager's update ended the hit series of a fight without fighters";
}

TEST(Tutorials, TheCounterZoneClearsTheFirstCountersAndHasTheManagerKeepThemCleared)
{
    TutorialWorld t;
    t.SetUpWorld();
    t.AddZone(kClearCounters, true, false);
    t.w.Load();
    t.w.Run(0.1f);
    for (int32_t k : {1, 2, 3, 5}) EXPECT_EQ(t.Counter(k), 0) << "counter " << k;
    for (int32_t k : {0, 4, 6}) EXPECT_EQ(t.Counter(k), kStartCount) << "counter " << k;
    EXPECT_EQ(t.w.Word(t.m_Display, offsetof(TutorialManagerVars, b_ClearCounters)), 1u);
}

TEST(Tutorials, TheFightReminderEndsWhenTheFightIsLeftOnceARoundStarted)
{
    TutorialWorld t;
    t.SetUpWorld();
    t.AddZone(kT71, true, false);
    t.w.Load();
    OBJ_tdst_GameObject* fm = t.w.c.e.fightManager;
    t.w.Run(1.0f);
    EXPECT_EQ(t.Selected(), -1) << "no fight, no reminder";
    for (int32_t k : {1, 2, 3, 4, 21, 22}) EXPECT_EQ(t.Counter(k), 0) << "counter " << k;
    Fight_Manager_fnv_CountHit(fm, t.w.Hero());
    Fight_Manager_fnv_AddFighters(fm, 1);
    t.w.Frame();
    t.w.Frame();
    EXPECT_EQ(t.Selected(), 71);
    Fight_Manager_fnv_ResetHitSeries(fm);
    Fight_Manager_fnv_RemoveFighters(fm, 1);
    t.w.Run(0.5f);
    EXPECT_EQ(t.Selected(), -1);
    Fight_Manager_fnv_CountHit(fm, t.w.Hero());
    Fight_Manager_fnv_AddFighters(fm, 1);
    t.w.Run(0.5f);
    EXPECT_EQ(t.Selected(), -1) << "the zone cleared itself when the fight was left";
}

/// T71 in a fight that goes on: each 25 s round asks for 71 in its first
/// 10 s; after the third round the zone clears itself and asks no more.
TEST(Tutorials, TheFightReminderComesInEachOfThreeRoundsOfTwentyFiveSecondsThenClears)
{
    TutorialWorld t;
    t.SetUpWorld();
    t.AddZone(kT71, true, false);
    t.w.Load();
    OBJ_tdst_GameObject* fm = t.w.c.e.fightManager;
    float minimum = -1.0f;
    Tutorial_Manager_fnf_GetMinTime(t.Display(), &minimum, 71);
    ASSERT_LT(minimum, 15.0f) << "its minimum time would join the rounds";
    Fight_Manager_fnv_AddFighters(fm, 1);
    const float start = AI_EvalFunc_TIMEGet_C();
    // The seconds into each round 71 was first and last selected.
    std::vector<float> first, last;
    for (int frame = 0; frame < 60 * 100; ++frame)
    {
        Fight_Manager_fnv_CountHit(fm, t.w.Hero());
        t.w.Frame();
        if (t.Selected() != 71) continue;
        const float now = AI_EvalFunc_TIMEGet_C() - start;
        const size_t round = size_t(now / 25.0f);
        if (first.size() <= round)
        {
            first.resize(round + 1, -1.0f);
            last.resize(round + 1, -1.0f);
        }
        if (first[round] < 0.0f) first[round] = now - 25.0f * float(round);
        last[round] = now - 25.0f * float(round);
    }
    ASSERT_EQ(first.size(), 3u) << "three rounds, nothing after";
    for (size_t r = 0; r < 3; ++r)
    {
        EXPECT_NEAR(first[r], 0.0f, 0.1f) << "round " << r;
        EXPECT_NEAR(last[r], std::max(10.0f, minimum), 0.1f) << "round " << r;
    }
}

TEST(Tutorials, TheHintControllersWriteTheirSectionAndTheDirectionBeforeAnyActivation)
{
    const struct
    {
        leveltest::ModelKeys keys;
        int32_t eventId;
        uint32_t section;
        uint32_t direction;  ///< the display's word after the hero, standing still, leaves the sector
    } cases[] = {{leveltest::Keys0to4(), 4, 1, 1}, {leveltest::Keys1400(), 1401, 6, 0}};
    for (const auto& c : cases)
    {
        TutorialWorld t;
        t.SetUpWorld();
        t.w.AddSector(c.eventId, {3, 0, -0.5f});
        const size_t ctl = t.w.AddModel(LevelLayout::PlainController, kInterfaceModel + 0x10, c.keys, {{12, 0xFFFFFFFFu}});
        t.w.Load();
        EXPECT_EQ(t.w.GameStateWord(232), c.section) << "section of " << c.eventId;
        t.w.Leave(0);
        t.w.Frame();
        EXPECT_EQ(t.w.Word(t.m_Display, offsetof(TutorialManagerVars, b_Switch496)), c.direction) << c.eventId;
        EXPECT_EQ(t.w.Word(ctl, 8), 0u) << "no index started by a 351";
    }
}
/// 0to4's index 4 on its 351 writes the way the hero walks out of its
/// sector into the display's word 496: 1 along +y, 0 along -y. He walks on
/// the player's stick; the sector is put under him and the Sector_Manager
/// sends the 351 as he walks out of it.
TEST(Tutorials, HintIndexFourWritesTheWayTheHeroWalksOutOfItsSector)
{
    TutorialWorld t;
    t.w.OnFoot();
    t.SetUpWorld();
    t.w.AddSector(4, {3, 0, -0.5f});
    t.w.AddModel(LevelLayout::PlainController, kInterfaceModel + 0x10, leveltest::Keys0to4(), {{12, 0xFFFFFFFFu}});
    t.w.Load();
    const uint32_t kDirection = offsetof(TutorialManagerVars, b_Switch496);
    ASSERT_EQ(t.w.Word(t.m_Display, kDirection), 0u);
    // View 0's camera looks along -y: the stick down walks him along +y.
    const struct
    {
        float stickY;
        float alongY;
        uint32_t expected;
    } legs[] = {{-0.6f, 1.0f, 1u}, {0.6f, -1.0f, 0u}, {-0.6f, 1.0f, 1u}};
    for (const auto& leg : legs)
    {
        SCOPED_TRACE(testing::Message() << "walking along y " << leg.alongY);
        ASSERT_TRUE(t.w.WalkAlong(0, leg.stickY, {0, leg.alongY, 0}));
        t.w.SectorUnderHero(0);
        const uint32_t before = t.w.Word(t.m_Display, kDirection);
        ASSERT_NE(before, leg.expected);
        for (int i = 0; i < 90 && t.w.Word(t.m_Display, kDirection) == before; ++i) t.w.Frame();
        EXPECT_EQ(t.w.Word(t.m_Display, kDirection), leg.expected) << "written as he walked out";
        EXPECT_GT(t.w.HeroSpeed().y * leg.alongY, 1.0f) << "the 351 came while he walked along the leg";
    }
}

// ---------------------------------------------------------------- built-in rules

/// The hero's counters as his saved record packs them.
struct HeroCounts
{
    int32_t chargePieces = 0, rewindCharges = 0, maxRewindCharges = 0, powerUnits = 0, maxPowerUnits = 0;
    uint32_t life = 100;
};

/// The hero's counters come from his saved record: his setup clears his
/// power units and reads them back from the factory record of his key. The
/// record is the one a saved game's buffer brings, read as the game reads a
/// loaded game before the world starts.
void HeroRecordFromSavedGame(LevelWorld& w, uint32_t recordKey, const HeroCounts& n)
{
    w.c.e.world.model.initWords[hero::mk_FactoryKey.offset] = recordKey;
    contentkit::AiSave save;
    const uint32_t packed = uint32_t(n.chargePieces) | (uint32_t(n.rewindCharges) << 3) |
                            (uint32_t(n.maxRewindCharges) << 7) | (uint32_t(n.powerUnits) << 11) |
                            (uint32_t(n.maxPowerUnits) << 16);
    save.records.push_back({recordKey, {n.life, 100, packed, 0, 0, 0, 0}, 0});
    const std::string bytes = contentkit::WriteAiSave(save);
    ASSERT_EQ(bytes.size(), sizeof AI_gst_SaveBuffer);
    std::memcpy(&AI_gst_SaveBuffer, bytes.data(), bytes.size());
    ASSERT_TRUE(AI_EvalFunc_SAVReadBuffer_C());
}

bool GameFlag(LevelWorld& w, int32_t n)
{
    int32_t out = 0;
    Global_fnb_TestGameFlag(w.Global(), &out, n);
    return out != 0;
}

/// The game's sound on a loopback output whose bank plays rule 18's sound
/// event as a 0.1 s tone; the voice queue steps after each frame as the
/// engine's loop steps it after the world.
class TutorialSound : public herotest::ToneRoad
{
protected:
    static constexpr uint32_t kRule18Sound = 0xf00b0002u;
    void SetUp() override
    {
        herotest::ToneRoad::SetUp();
        contentkit::SoundSample tone;
        tone.editorId = 0x21;
        for (uint32_t f = 0; f < 4410; ++f) tone.samples.push_back(int16_t((f % 100) * 200));
        contentkit::SoundBank bank;
        bank.resources = {contentkit::SampleRecord(tone)};
        bank.subBlocks = {{0, contentkit::SampleData(tone)}};
        bank.events = {contentkit::SoundPlayEvent(kRule18Sound, 0, false)};
        std::filesystem::create_directories(m_Dir / "Sound");
        WriteStartBank(bank);
        ASSERT_TRUE(StartSound());
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
    }
    /// A frame, the voice step and the frame's sound rendered; counts the
    /// lines that start speaking.
    void Frame(TutorialWorld& t)
    {
        t.w.Frame();
        CVoiceManager::GetInstance()->Update();
        SynchroSound();
        std::vector<int16_t> out(735 * 2);
        AUD_RenderLoopback(m_pDevice, out.data(), 735);
        const int32_t instance = CVoiceManager::GetInstance()->GetCurrentInstance();
        if (instance != -1 && instance != m_Speaking) ++m_Spoken;
        m_Speaking = instance;
    }
    int32_t m_Speaking = -1;
    int32_t m_Spoken = 0;
};

TEST_F(TutorialSound, PowerUnitsAtTwoRequestEighteenForEightSecondsThenQueueItsSoundAndSetItsGameFlagOnce)
{
    TutorialWorld t;
    t.SetUpRules({18});  // only 18 may show
    HeroRecordFromSavedGame(t.w, 0x3d7f3240u, {.powerUnits = 2, .maxPowerUnits = 4});
    t.w.Load();
    ASSERT_EQ(int32_t(enemy::WordOf(t.w.Hero(), hero::mi_PowerUnits.offset)), 2) << "read from his saved record";
    float minimum = -1.0f;
    Tutorial_Manager_fnf_GetMinTime(t.Display(), &minimum, 18);
    const float start = AI_EvalFunc_TIMEGet_C();
    float firstSelected = -1.0f, lastSelected = -1.0f, flagAt = -1.0f, soundAt = -1.0f;
    for (int frame = 0; frame < 60 * 20; ++frame)
    {
        Frame(t);
        const float now = AI_EvalFunc_TIMEGet_C() - start;
        if (t.Selected() == 18 && firstSelected < 0.0f) firstSelected = now;
        if (t.Selected() == 18) lastSelected = now;
        if (flagAt < 0.0f && GameFlag(t.w, 18)) flagAt = now;
        if (soundAt < 0.0f && m_Spoken > 0) soundAt = now;
        ASSERT_EQ(int32_t(enemy::WordOf(t.w.Hero(), hero::mi_PowerUnits.offset)), 2) << "at " << now << " s";
    }
    EXPECT_NEAR(firstSelected, 0.0f, 0.1f);
    // Shown from its first request for its minimum time at least, and no
    // longer than the requests of the first 8 s.
    EXPECT_NEAR(lastSelected, std::max(8.0f, minimum), 0.1f) << "requested for the first 8 s only";
    EXPECT_NEAR(flagAt, 8.0f, 0.1f) << "the flag is set once the window closed";
    // Queued with the flag, spoken 0.1 s later, and once.
    EXPECT_NEAR(soundAt, 8.1f, 0.1f);
    EXPECT_EQ(m_Spoken, 1);
}

/// Rules that start with counter 7 at 1 only: the hero's 4 rewind charges
/// with one charge piece ask for 23, 5 charges without a piece for 24.
TEST(Tutorials, TheChargeRulesSpeakOnlyWhileCounterSevenIsOne)
{
    const struct
    {
        int32_t counter7;
        int32_t maxCharges;
        int32_t pieces;
        int32_t expected;
    } cases[] = {{1, 4, 1, 23}, {2, 4, 1, -1}, {0, 4, 1, -1}, {1, 5, 0, 24}, {2, 5, 0, -1}, {1, 5, 1, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "counter 7 at " << c.counter7 << ", " << c.maxCharges << " charges, "
                                        << c.pieces << " pieces");
        TutorialWorld t;
        t.SetUpRules({23, 24}, {{7, c.counter7}});
        HeroRecordFromSavedGame(t.w, 0x3d7f2220u, {.chargePieces = c.pieces, .maxRewindCharges = c.maxCharges});
        t.w.Load();
        ASSERT_EQ(int32_t(enemy::WordOf(t.w.Hero(), hero::mi_MaxRewindCharges.offset)), c.maxCharges);
        ASSERT_EQ(int32_t(enemy::WordOf(t.w.Hero(), hero::mi_ChargePieces.offset)), c.pieces);
        t.w.Run(1.0f);
        EXPECT_EQ(t.Selected(), c.expected);
    }
}
/// Rules 84 and 85, also only at counter 7 = 1: a suspended fight asks for
/// 84; once it goes on, 85 is asked from 3 s to 11 s after.
TEST(Tutorials, TheSuspendedFightRulesSpeakOnlyWhileCounterSevenIsOne)
{
    for (int32_t counter7 : {1, 2})
    {
        SCOPED_TRACE(testing::Message() << "counter 7 at " << counter7);
        TutorialWorld t;
        t.SetUpRules({}, {{7, counter7}});
        t.w.Load();
        OBJ_tdst_GameObject* fm = t.w.c.e.fightManager;
        Fight_Manager_fnv_SetFightSuspended(fm, 1);
        ASSERT_EQ(Fight_Manager_fnb_IsFightSuspended(fm), 1);
        t.w.Run(1.0f);
        EXPECT_EQ(t.Selected(), counter7 == 1 ? 84 : -1);
        Fight_Manager_fnv_SetFightSuspended(fm, 0);
        const float resumed = AI_EvalFunc_TIMEGet_C();
        float first85 = -1.0f, last85 = -1.0f;
        for (int frame = 0; frame < 60 * 20; ++frame)
        {
            t.w.Frame();
            const float now = AI_EvalFunc_TIMEGet_C() - resumed;
            if (t.Selected() == 85 && first85 < 0.0f) first85 = now;
            if (t.Selected() == 85) last85 = now;
        }
        if (counter7 != 1)
        {
            EXPECT_LT(first85, 0.0f);
            continue;
        }
        float minimum = -1.0f;
        Tutorial_Manager_fnf_GetMinTime(t.Display(), &minimum, 85);
        EXPECT_NEAR(first85, 3.0f, 0.1f);
        EXPECT_NEAR(last85, std::max(11.0f, 3.0f + minimum), 0.1f);
    }
}
/// Rules 16 and 25 share the rules' timer: 25 starting 5 s into 16's 8 s
/// window (a life source's pick-up raising the hero's charges and power to
/// 2 and 4, his counts still full) keeps 16 requested 8 s from then.
TEST(Tutorials, RuleTwentyFiveStartingLateRestartsSixteensWindow)
{
    TutorialWorld t;
    t.SetUpRules({16, 25});
    t.w.OnFoot();
    t.w.AddLifeSource({0, -1.0f, 0});
    HeroRecordFromSavedGame(t.w, 0x3d7f1600u,
                            {.chargePieces = 7, .rewindCharges = 1, .maxRewindCharges = 1, .powerUnits = 2,
                             .maxPowerUnits = 4});
    t.w.Load();
    float minimum = -1.0f;
    Tutorial_Manager_fnf_GetMinTime(t.Display(), &minimum, 16);
    ASSERT_LE(minimum, 8.0f) << "its minimum time would hide the window";
    const float start = AI_EvalFunc_TIMEGet_C();
    auto now = [&] { return AI_EvalFunc_TIMEGet_C() - start; };
    t.w.Run(5.0f);
    ASSERT_EQ(t.Selected(), 16) << "full counts at the start";
    ASSERT_TRUE(t.w.UseLifeSource());
    float pickedUp = -1.0f, lastSelected = -1.0f;
    for (int frame = 0; frame < 60 * 15; ++frame)
    {
        t.w.Frame();
        if (pickedUp < 0.0f && enemy::WordOf(t.w.Hero(), hero::mi_PowerUnits.offset) == 4) pickedUp = now();
        if (t.Selected() == 16) lastSelected = now();
    }
    ASSERT_GT(pickedUp, 5.0f) << "the use picks up";
    EXPECT_EQ(int32_t(enemy::WordOf(t.w.Hero(), hero::mi_MaxRewindCharges.offset)), 2);
    EXPECT_EQ(int32_t(enemy::WordOf(t.w.Hero(), hero::mi_RewindCharges.offset)), 2);
    EXPECT_NEAR(lastSelected, pickedUp + 8.0f, 0.1f) << "16 requested 8 s from 25's start";
}
/// Rule 15 (counter 14 used up, 17 not) asks for 15 for 8 s each time the
/// hero's power falls below 2 units: a slow motion spends his 2, a life
/// source's pick-up gives them back, a second slow motion spends them again.
TEST(Tutorials, FifteenIsOfferedAgainEachTimeThePowerFallsBelowTwoUnits)
{
    TutorialWorld t;
    t.SetUpRules({15, 17});
    t.w.OnFoot();
    t.w.AddLifeSource({0, -1.0f, 0});
    HeroRecordFromSavedGame(t.w, 0x3d7f1500u, {.maxRewindCharges = 1, .powerUnits = 2, .maxPowerUnits = 2});
    t.w.Load();
    auto units = [&] { return int32_t(enemy::WordOf(t.w.Hero(), hero::mi_PowerUnits.offset)); };
    // The seconds 15 stays selected from now on.
    auto shown = [&] {
        const float start = AI_EvalFunc_TIMEGet_C();
        float last = -1.0f;
        for (int frame = 0; frame < 60 * 12; ++frame)
        {
            t.w.Frame();
            if (t.Selected() == 15) last = AI_EvalFunc_TIMEGet_C() - start;
        }
        return last;
    };
    EXPECT_LT(shown(), 0.0f) << "not with 2 units";
    t.TapPower();
    ASSERT_EQ(units(), 0) << "the slow motion spent them";
    t.TapPower();  // the slow motion ends
    EXPECT_NEAR(shown(), 8.0f, 0.1f) << "the first fall";
    EXPECT_LT(shown(), 0.0f) << "no third window while he stays below 2";
    ASSERT_TRUE(t.w.UseLifeSource());
    t.w.Run(5.0f);  // past the 4 s the use gives the rewind manager
    ASSERT_EQ(units(), 2) << "the pick-up filled them";
    EXPECT_LT(shown(), 0.0f) << "not with 2 units";
    t.TapPower();
    ASSERT_EQ(units(), 0);
    t.TapPower();
    EXPECT_NEAR(shown(), 8.0f, 0.1f) << "the second fall";
}
/// T81 counts the hero's attack 523 and his 521 once per run of each (an
/// attack started again while the last still plays is the same run); two
/// runs end the lesson, so an armed fight no longer brings 81 up.
TEST(Tutorials, TheT81LessonEndsOnceTheHeroHasPlayedBothAttacks)
{
    const struct
    {
        std::vector<int32_t> attacks;
        int32_t count523;
        int32_t count521;
        bool asked;
    } cases[] = {{{524}, 0, 0, true},
                 {{523, 523}, 1, 0, true},
                 {{523, 524, 523}, 2, 0, false},
                 {{523, 523, 521}, 1, 1, false}};
    for (const auto& c : cases)
    {
        testing::Message attacks;
        for (int32_t a : c.attacks) attacks << a << " ";
        SCOPED_TRACE(attacks);
        TutorialWorld t;
        t.SetUpWorld();
        t.w.c.e.world.model.actions.push_back({521});
        t.AddZone(kT81, true, false);
        t.w.Load();
        for (int32_t attack : c.attacks)
        {
            Kaelor_fnv_StartAttack(t.w.Hero(), attack);
            t.w.Run(0.2f);
        }
        EXPECT_EQ(int32_t(t.w.Word(t.m_Display, offsetof(TutorialManagerVars, i_ZoneCount584))), c.count523);
        EXPECT_EQ(int32_t(t.w.Word(t.m_Display, offsetof(TutorialManagerVars, i_ZoneCount520))), c.count521);
        // An armed fight: the hero, sword drawn, is an engaged target.
        OBJ_tdst_GameObject* fm = t.w.c.e.fightManager;
        Fight_Manager_fnv_CountHit(fm, t.w.Hero());
        Fight_Manager_fnv_AddFighters(fm, 1);
        bool asked = false;
        for (int frame = 0; frame < 60 * 12 && !asked; ++frame)
        {
            Fight_Manager_fnv_CountHit(fm, t.w.Hero());
            t.w.Frame();
            asked = t.Selected() == 81;
        }
        int32_t armed = 0;
        Tutorial_Manager_fnb_IsArmedFight(t.Display(), &armed);
        ASSERT_EQ(armed, 1);
        EXPECT_EQ(asked, c.asked);
    }
}
/// Rule 26 asks for 26 while the hero's slow motion lasts.
TEST(Tutorials, TwentySixIsAskedWhileTheHerosSlowMotionLasts)
{
    TutorialWorld t;
    t.SetUpRules({26});
    t.w.OnFoot();
    t.w.GameState()[172] = 1;  // the power
    HeroRecordFromSavedGame(t.w, 0x3d7f2600u, {.powerUnits = 2, .maxPowerUnits = 2});
    t.w.Load();
    t.w.Run(12.0f);  // the rewind manager's window of the start closes
    EXPECT_EQ(t.Selected(), -1);
    t.TapPower();
    ASSERT_EQ(Fight_Manager_fnb_IsHeroSlowMotion(t.w.c.e.fightManager), 1);
    t.w.Run(2.0f);
    EXPECT_EQ(t.Selected(), 26);
    t.TapPower();
    ASSERT_EQ(Fight_Manager_fnb_IsHeroSlowMotion(t.w.c.e.fightManager), 0);
    float minimum = -1.0f;
    Tutorial_Manager_fnf_GetMinTime(t.Display(), &minimum, 26);
    t.w.Run(std::max(0.0f, minimum - 2.0f) + 0.2f);
    EXPECT_EQ(t.Selected(), -1) << "not asked once it ended";
}
/// Rules 0 and 6 by the hero's own moves: 0 while he hangs from an edge
/// (state 7, lowered into it with the sheathe button held at the drop), 6
/// while he hangs on a pole (state 9, detail 1091); neither while he stands.
TEST(Tutorials, TheHangingRulesAskWhileTheHeroHangsByHisOwnMoves)
{
    {
        SCOPED_TRACE("edge");
        TutorialWorld t;
        t.SetUpRules({0, 6});
        herotest::HeroWorld& hw = t.w.c.e.world;
        moonrodtest::EdgeRoom(hw);
        t.w.Load();
        OBJ_tdst_GameObject* hero = t.w.Hero();
        Kaelor_fnv_EnableControls(hero, 1);
        const auto putAt = [&](float y) {
            const leveltest::V at{0, y, 0}, over{0, -1, 0};
            AI_EvalFunc_OBJSetPos_C(hero, &at);
            AI_EvalFunc_OBJSetSight_C(hero, &over);
            for (int i = 0; i < 15; ++i) t.w.Frame();
        };
        putAt(moonrodtest::kEdgeY + 0.1f);
        ASSERT_EQ(hw.Vars().Get(hero::mi_Action), 20) << "stopped at the drop";
        EXPECT_EQ(t.Selected(), -1) << "standing at the drop";
        putAt(moonrodtest::kEdgeY + 3.0f);
        hw.pad.Button(moonrodtest::kSheathe, true);
        putAt(moonrodtest::kEdgeY + 0.1f);
        for (int i = 0; i < 200 && herotest::Slot2(hw) != moonrodtest::kHangKey; ++i) t.w.Frame();
        hw.pad.Button(moonrodtest::kSheathe, false);
        ASSERT_EQ(hw.Vars().Get(hero::mi_BhvState), 7) << "hanging";
        t.w.Frame();
        EXPECT_EQ(t.Selected(), 0);
    }
    {
        SCOPED_TRACE("pole");
        TutorialWorld t;
        t.SetUpRules({0, 6});
        herotest::AddPole(t.w.c.e.world, {0.8f, 0, 0});
        t.w.Load();
        t.w.Run(1.0f);
        EXPECT_EQ(t.Selected(), -1) << "standing beside the pole";
        ASSERT_TRUE(herotest::GrabPole(t.w.c.e.world, {0, 0, 1.0f}, {1, 0, 0}));
        ASSERT_EQ(t.w.c.e.world.Vars().Get(hero::mi_BhvState), 9);
        ASSERT_EQ(t.w.c.e.world.Vars().Get(hero::mi_BhvSubState), 1091);
        t.w.Frame();
        EXPECT_EQ(t.Selected(), 6);
    }
}
/// T67 on a real rewind (the rewind manager's, the recorder stepping back
/// in the world's frames; the zone runs its AI during it as the recorder's
/// AI-only object): with the hint counter at 3 the rewind's first frame
/// raises counter 20 from 1 to 2 (67 instead of 68), the stage counts the
/// rewind's seconds and goes back to 0 once 10 s have passed.
TEST(Tutorials, T67CountsTheRewindsSecondsAndItsStageReturnsToZeroAtTenSeconds)
{
    TutorialWorld t;
    t.SetUpWorld({{20, 1}});
    t.w.GameState()[lvl::tutorialstate::kHintCounter] = 3;
    const size_t zone = t.AddZone(kT67, true, false);
    t.w.c.e.world.wordObjects.back().recordFlags = 0x0800;
    t.w.recorderRuns = true;
    t.w.Load();
    t.w.Run(12.0f);
    EXPECT_EQ(t.Selected(), 68) << "counter 20 at 1 before any rewind";
    EXPECT_EQ(t.w.Word(zone, kZoneStage), 0u);
    int32_t started = 0;
    VCR_Manager_fnb_StartRewind(t.w.c.e.world.Other(objectstest::kVcrKey), &started, 0.0f, 0, 0);
    ASSERT_EQ(started, 1);
    ASSERT_TRUE(t.w.c.e.world.recorder.IsRewinding());
    const float start = TIM_gf_Time;
    float backToZero = -1.0f;
    int32_t highest = 0;
    for (int frame = 0; frame < 60 * 14 && backToZero < 0.0f; ++frame)
    {
        t.w.Frame();
        const int32_t stage = int32_t(t.w.Word(zone, kZoneStage));
        highest = std::max(highest, stage);
        if (frame == 0)
        {
            EXPECT_EQ(stage, 1) << "the rewind's first frame";
            EXPECT_EQ(t.Counter(20), 2) << "raised at once";
        }
        if (frame > 0 && stage == 0) backToZero = TIM_gf_Time - start;
    }
    EXPECT_EQ(t.Counter(20), 2) << "raised once only";
    EXPECT_GE(highest, 2);
    EXPECT_NEAR(backToZero, 10.0f, 2.0f * herotest::kFrame) << "10 s of the rule's timer";
}
/// T11 in the death lesson's list with the hero low on life (40, from his
/// saved record), his power on, a rewind charge and engaged in a fight
/// (the fight manager's own count of hits on him and of fighters), its
/// counters 11 and 12 used up, the zone switched on (110) once the fight is
/// on: with the companion the rule goes on to its end and, both counters at
/// 0, ends (its track cleared); without her it returns at once every frame
/// and stays.
TEST(Tutorials, T11WithoutTheCompanionReturnsAtOnceEachFrame)
{
    for (bool withCompanion : {true, false})
    {
        SCOPED_TRACE(withCompanion ? "with the companion" : "without her");
        TutorialWorld t;
        t.SetUpWorld({{11, 0}, {12, 0}});
        t.w.GameState()[172] = 1;  // the power
        t.w.GameState()[lvl::tutorialstate::kCurrentList] = 0x4d0006e2u;
        HeroRecordFromSavedGame(t.w, 0x3d7f1100u, {.rewindCharges = 1, .maxRewindCharges = 1, .life = 40});
        const size_t zone = t.AddZone(kT11, false, false);
        t.w.Load(withCompanion);
        ASSERT_EQ(enemy::WordOf(t.w.Hero(), hero::mi_Life.offset), 40);
        ASSERT_NE(enemy::WordOf(t.w.Hero(), hero::mb_PowerAbility.offset), 0);
        OBJ_tdst_GameObject* fm = t.w.c.e.fightManager;
        Fight_Manager_fnv_AddFighters(fm, 1);
        const auto rule = [&] {
            const AI_tdst_Function* f =
                AI_ValueToFunction(AI_InstanceOfObject(t.w.Model(zone))->aul_TrackFunctions[0]);
            return f ? f->ul_Key : 0u;
        };
        Fight_Manager_fnv_CountHit(fm, t.w.Hero());
        t.w.Frame();
        // The zone switched on once the fight is on.
        AI_EvalFunc_MSGSendId_C(t.w.Model(zone), 110, 0);
        bool ran = false;
        for (int frame = 0; frame < 30; ++frame)
        {
            Fight_Manager_fnv_CountHit(fm, t.w.Hero());
            t.w.Frame();
            ran = ran || rule() == kT11;
        }
        int32_t fighting = 0;
        Tutorial_Manager_fnb_IsHeroFighting(t.Display(), &fighting);
        ASSERT_NE(fighting, 0);
        ASSERT_TRUE(withCompanion || ran) << "the zone took its rule";
        EXPECT_EQ(rule() == kT11, !withCompanion);
    }
}
/// T79 on a real soldier the hero faces with his sword drawn (his own check
/// of the nearest enemy names it his opponent). The hold's start tells the
/// soldier through the fight manager: interaction 7 for the counter's hold,
/// which a soldier that disintegrates takes by its reaction 96 (state 158,
/// class 4), interaction 3 for the plain hold (reaction 84: state 151, the
/// same class). Counter 19 drops once for the counter's hold only, and not
/// for an attack.
TEST(Tutorials, T79CountsTheSoldierTheHeroHoldsByReaction96OnceOnly)
{
    namespace soldier = enemy::soldier;
    const struct
    {
        const char* what;
        int32_t interaction;  // 0: the soldier attacks instead
        int32_t state, behaviourClass;
        int32_t counter;
    } cases[] = {{"attacking", 0, 50, 16, 3}, {"held by 84", 3, 151, 4, 3}, {"held by 96", 7, 158, 4, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TutorialWorld t;
        t.SetUpWorld();
        t.w.OnFoot();
        t.w.GameState()[172] = 2;  // the sword
        enemytest::HeroWorldSoldier foe(t.w.c.e.world, {0, -1.5f, 0}, [](contentkit::EnemyModel& m, auto& actions) {
            m.Set(soldier::b_Action96Allowed, 1);
            m.Set(soldier::f_DesintegrateOnDeath, 1.0f);
            actions.push_back({96});
        });
        t.AddZone(kT79, true, false);
        t.w.Load();
        foe.Start([&] { t.w.Frame(); });
        OBJ_tdst_GameObject* hero = t.w.Hero();
        herotest::HeroWorld& hw = t.w.c.e.world;
        hw.pad.Button(2, true);
        t.w.Frame();
        hw.pad.Button(2, false);
        for (int i = 0; i < 10 && hw.Vars().Object(hero::mo_NearEnemy) != foe.Soldier(); ++i) t.w.Frame();
        ASSERT_EQ(hw.Vars().Get(hero::mb_SwordDrawn), 1);
        ASSERT_EQ(hw.Vars().Object(hero::mo_NearEnemy), foe.Soldier()) << "his opponent";
        t.w.Run(1.0f);
        ASSERT_EQ(t.Counter(19), kStartCount) << "a soldier that only stands by";
        if (c.interaction)
        {
            int32_t took = 0;
            Fight_Manager_fni_DispatchActionInteraction(t.w.c.e.fightManager, &took, hero, foe.Soldier(),
                                                        c.interaction);
            ASSERT_EQ(took, 1);
        }
        else
            ASSERT_EQ(foe.Plays(140), 16) << "attacking";
        t.w.Frame();
        EXPECT_EQ(enemy::WordOf(foe.Soldier(), soldier::i_BehaviorId.offset), c.state);
        EXPECT_EQ(enemy::WordOf(foe.Soldier(), soldier::i_BehaviorClass.offset), c.behaviourClass);
        ASSERT_EQ(hw.Vars().Object(hero::mo_NearEnemy), foe.Soldier());
        t.w.Run(2.0f);
        EXPECT_EQ(t.Counter(19), c.counter);
    }
}
/// T10 on the hero's own drink from the ground: a floor of game material 53,
/// his life below its maximum (40, from his saved record), the use input 5
/// held. Two zones round him, counter 10 at 1: each counts the drink's loop
/// (action 379) once, so the counter goes 1, 0, -1 in that frame and stays;
/// at -1 tutorial 10 may be shown again.
TEST(Tutorials, TwoT10ZonesCountTheHerosDrinkFromTheGroundOnceEach)
{
    TutorialWorld t;
    t.SetUpWorld({{10, 1}});
    t.w.OnFoot();
    t.w.AddLifeSource({0, 6.0f, 0});  // his power and use moves; the source stands far off
    herotest::HeroWorld& hw = t.w.c.e.world;
    hw.room.at(0).materialId = 53;
    // The drink: its start, its loop (life taken at each end) and its end,
    // each an item that ends (the use's track moves on when it does).
    hw.model.actions.push_back({378, 10, 4, 0, false});
    hw.model.actions.push_back({379, 10, 1, 0, false});
    hw.model.actions.push_back({380, 10, 8, 0, false});
    hw.model.functionKeys.push_back(0x057ccc10u);  // the use's behaviour track
    HeroRecordFromSavedGame(t.w, 0x3d7f1000u, {.life = 40});
    for (int k = 0; k < 2; ++k)
    {
        t.AddZone(kT10, true, true, {0, 0, 0});
        hw.wordObjects.back().volume = {-1, -1, -1, 1, 1, 2};
    }
    t.w.Load();
    t.w.Run(0.5f);
    ASSERT_EQ(enemy::WordOf(t.w.Hero(), hero::mi_Life.offset), 40);
    EXPECT_EQ(t.Counter(10), 1) << "nothing counted before the drink";
    hw.pad.Button(5, true);
    bool drinking = false;
    for (int frame = 0; frame < 180 && !drinking; ++frame)
    {
        t.w.Frame();
        drinking = AI_EvalFunc_ACTGetAction_C(t.w.Hero()) == 379;
        if (!drinking)
        {
            ASSERT_EQ(t.Counter(10), 1) << "frame " << frame;
        }
    }
    ASSERT_TRUE(drinking) << "the hero drinks from the ground";
    t.w.Frame();
    EXPECT_EQ(t.Counter(10), -1) << "once by each zone";
    t.w.Run(1.0f);
    hw.pad.Button(5, false);
    t.w.Run(1.0f);
    EXPECT_EQ(t.Counter(10), -1) << "each zone counts one drink";
    int32_t can = 0;
    Tutorial_Manager_fnb_CanShow(t.Display(), &can, 10);
    EXPECT_EQ(can, 1) << "a counter of -1 is not used up";
}
/// Rules 17 and 7 on the hero's own moves: his counts full (one rewind
/// charge of one, two power units), he draws his sword and enters the
/// combat stance (state 10), which asks for 17; the stance ends without an
/// opponent, he sheathes and spends his units in a slow motion (counts not
/// full, charges as 17 saw them: no 7), then takes a life source whose
/// seventh piece raises his charges to two and refills his power to its
/// maximum of two. Counts not full and his charges above those 17 saw: 7 is
/// asked for 10 s.
TEST(Tutorials, SeventeenInTheCombatStanceWithFullCountsThenSevenWhenTheChargesRiseAndTheCountsAreNotFull)
{
    const struct
    {
        const char* what;
        std::initializer_list<int32_t> open;
        int32_t powerUnits, maxPowerUnits;
        bool asks17, asks7;
    } cases[] = {
        {"full counts", {17, 7}, 2, 2, true, true},
        {"one unit short", {17, 7}, 1, 2, false, false},
        {"17 used up", {7}, 2, 2, false, false},
        {"the pick-up fills the counts again", {17, 7}, 2, 4, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TutorialWorld t;
        t.SetUpRules(c.open);
        t.w.OnFoot();
        t.w.AddLifeSource({0, 1.0f, 0});
        t.w.GameState()[172] = 3;  // the power and the sword
        herotest::HeroWorld& hw = t.w.c.e.world;
        hw.model.functionKeys.push_back(0x057ccb4du);  // the combat behaviour
        for (uint16_t a : {450, 437, 440}) hw.model.actions.push_back({a});
        HeroRecordFromSavedGame(t.w, 0x3d7f1700u,
                                {.chargePieces = 7, .rewindCharges = 1, .maxRewindCharges = 1,
                                 .powerUnits = c.powerUnits, .maxPowerUnits = c.maxPowerUnits});
        t.w.Load();
        auto state = [&] { return hw.Vars().Get(hero::mi_BhvState); };
        auto press = [&](int32_t button) {
            hw.pad.Button(button, true);
            t.w.Frame();
            hw.pad.Button(button, false);
        };
        bool anySelected = false;
        auto run = [&](float seconds) {
            for (float s = 0.0f; s < seconds; s += herotest::kFrame)
            {
                t.w.Frame();
                anySelected = anySelected || t.Selected() != -1;
            }
        };
        press(2);  // draws
        run(0.5f);
        ASSERT_EQ(hw.Vars().Get(hero::mb_SwordDrawn), 1);
        ASSERT_NE(state(), 10);
        EXPECT_FALSE(anySelected) << "nothing before the stance";
        press(2);  // the stance
        run(1.0f);
        ASSERT_EQ(state(), 10) << "the combat stance";
        EXPECT_EQ(t.Selected(), c.asks17 ? 17 : -1);
        run(5.0f);
        ASSERT_NE(state(), 10) << "the stance ends without an opponent";
        press(1);  // sheathes
        run(1.0f);
        // A slow motion spends his units: the counts are no longer full but
        // his charges have not risen.
        anySelected = false;
        t.TapPower();
        run(1.0f);
        t.TapPower();
        run(2.0f);
        EXPECT_FALSE(anySelected) << "no 7 without a rise of the charges";
        ASSERT_TRUE(t.w.UseLifeSource());
        float rose = -1.0f, last7 = -1.0f;
        for (int frame = 0; frame < 60 * 14; ++frame)
        {
            t.w.Frame();
            if (rose < 0.0f && hw.Vars().Get(hero::mi_MaxRewindCharges) == 2) rose = AI_EvalFunc_TIMEGet_C();
            if (t.Selected() == 7) last7 = AI_EvalFunc_TIMEGet_C() - rose;
        }
        ASSERT_EQ(hw.Vars().Get(hero::mi_MaxRewindCharges), 2) << "the seventh piece makes a charge";
        ASSERT_EQ(hw.Vars().Get(hero::mi_PowerUnits), c.maxPowerUnits);
        if (!c.asks7)
        {
            EXPECT_LT(last7, 0.0f);
            continue;
        }
        float minimum = -1.0f;
        Tutorial_Manager_fnf_GetMinTime(t.Display(), &minimum, 7);
        EXPECT_NEAR(last7, std::max(10.0f, minimum), 0.1f) << "asked for 10 s from the rise";
    }
}
}  // namespace tutorials_test
