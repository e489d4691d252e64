// The tutorial manager on a kit world: the display object's model loaded
// with its variables file, requests made through the request procedure as
// any script makes them or by tutorial zones, the counters from the game
// state's words; the selection, the minimum times, the counting, the fades
// and the display permission, and the zones' waiting and switching.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ai/AIsavebuffer.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsave.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/SaveWriter.h"
#include "scripts/flow/FLWinterface.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/support/LevelWorld.h"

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
                   kFade = offsetof(TutorialManagerVars, f_Fade), kZoneOn = offsetof(TutorialZoneVars, b_ZoneOn);
constexpr int32_t kStartCount = 3;
constexpr uint32_t kT50 = 0x0b0046c8u, kT55 = 0x0b0047a8u, kClearCounters = 0x0b0047ebu, kT71 = 0x8a000602u,
                   kT72 = 0x8a000368u;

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

/// The variables file's values of the manager: nothing selected or requested.
std::map<uint32_t, uint32_t> ManagerWords()
{
    std::map<uint32_t, uint32_t> w;
    for (uint32_t off : {kShowStart, uint32_t(offsetof(TutorialManagerVars, f_MaxTime)),
                         uint32_t(offsetof(TutorialManagerVars, f_MinTime)),
                         uint32_t(offsetof(TutorialManagerVars, f_ArmedFightStart))})
        w[off] = Bits(-1.0f);
    for (uint32_t off : {kShown, kSelected, uint32_t(offsetof(TutorialManagerVars, i_Request))})
        w[off] = 0xFFFFFFFFu;
    return w;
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
        std::map<uint32_t, uint32_t> all = ManagerWords();
        for (const auto& [off, value] : words) all[off] = value;
        m_Display = w.AddModelAt(lvl::kTutorialDisplayKey, LevelLayout::TutorialManager, kDisplayModel,
                                 leveltest::KeysTutorialManager(), all);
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
    t.w.Load();
    t.w.Run(0.5f);
    EXPECT_EQ(t.Selected(), -1);
    EXPECT_EQ(t.w.Word(zone, kZoneOn), 1u);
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
// ---------------------------------------------------------------- built-in rules

/// The hero's counters come from his saved record: his setup clears his
/// power units and reads them back from the factory record of his key. The
/// record is the one a saved game's buffer brings, read as the game reads a
/// loaded game before the world starts.
void HeroRecordFromSavedGame(LevelWorld& w, uint32_t recordKey, int32_t powerUnits, int32_t maxPowerUnits)
{
    w.c.e.world.model.initWords[hero::mk_FactoryKey.offset] = recordKey;
    contentkit::AiSave save;
    const uint32_t packed = (uint32_t(powerUnits) << 11) | (uint32_t(maxPowerUnits) << 16);
    save.records.push_back({recordKey, {100, 100, packed, 0, 0, 0, 0}, 0});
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

TEST(Tutorials, PowerUnitsAtTwoRequestEighteenForEightSecondsThenSetItsGameFlagOnce)
{
    TutorialWorld t;
    // Only 18 may show: every other counted tutorial is used up.
    std::map<int32_t, int32_t> counters;
    for (int32_t i = 0; i < lvl::kCountedTutorials; ++i) counters[i] = i == 18 ? kStartCount : 0;
    t.SetUpWorld(counters, {{uint32_t(offsetof(TutorialManagerVars, b_BuiltInRules)), 1}});
    HeroRecordFromSavedGame(t.w, 0x3d7f3240u, 2, 4);
    t.w.Load();
    ASSERT_EQ(int32_t(enemy::WordOf(t.w.Hero(), hero::mi_PowerUnits.offset)), 2) << "read from his saved record";
    float minimum = -1.0f;
    Tutorial_Manager_fnf_GetMinTime(t.Display(), &minimum, 18);
    const float start = AI_EvalFunc_TIMEGet_C();
    float firstSelected = -1.0f, lastSelected = -1.0f, flagAt = -1.0f;
    for (int frame = 0; frame < 60 * 20; ++frame)
    {
        t.w.Frame();
        const float now = AI_EvalFunc_TIMEGet_C() - start;
        if (t.Selected() == 18 && firstSelected < 0.0f) firstSelected = now;
        if (t.Selected() == 18) lastSelected = now;
        if (flagAt < 0.0f && GameFlag(t.w, 18)) flagAt = now;
        ASSERT_EQ(int32_t(enemy::WordOf(t.w.Hero(), hero::mi_PowerUnits.offset)), 2) << "at " << now << " s";
    }
    EXPECT_NEAR(firstSelected, 0.0f, 0.1f);
    // Shown from its first request for its minimum time at least, and no
    // longer than the requests of the first 8 s.
    EXPECT_NEAR(lastSelected, std::max(8.0f, minimum), 0.1f) << "requested for the first 8 s only";
    EXPECT_NEAR(flagAt, 8.0f, 0.1f) << "the flag is set once the window closed";
}
}  // namespace tutorials_test
