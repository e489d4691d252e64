// The fight lessons in the hero's fight arena. The counter's hold: a real
// soldier strikes, the hero counters it after his first combo attack and
// holds it (detail 1144) when the soldier takes the hold through the fight
// manager; the T13 zone counts the hold and, the first time its counter
// runs out, the hero says the lesson's closing line unless a hint was given.
// The manager's count of the hero's hits and blocks while he fights.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "contentkit/LevelWriter.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/hero/hero_fight_arena.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/support/HeroWorldSoldier.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"

namespace tutorial_hold_test
{
using fighttest::Arena;
using lvl::TutorialManagerVars;
using lvl::TutorialZoneVars;

constexpr uint32_t kDisplayModel = 0x3d730001u, kZoneModel = 0x3d730011u, kZoneObject = 0x3d730101u,
                   kRegistrarModel = 0x3d740001u, kRegistrarObject = 0x3d740101u;
constexpr uint32_t kT13 = 0x0b0047bbu, kT71 = 0x8a000602u, kHoldKey = 0x0a000529u;
constexpr int32_t kFightBank = 110101, kClosingLine = 8;

/// The counter window after the first combo attack, the counter's hold
/// played once (a grip of 6 frames, then 40 frames of holding), the recoil.
std::vector<contentkit::HeroAction> HoldActions()
{
    return {{598, 60, 1 | 32 | 128, 1024}, {591, 6, 1, 0, false, {{40, 0}}}, {594, 30}};
}

/// The tutorial display (its rules off), a zone of the rule switched on, the
/// fight lessons' voice bank and the game state's counters (every counted
/// tutorial at 3, those given, the hint word), before the arena loads.
void DressLessons(herotest::HeroWorld& w, uint32_t rule, std::map<int32_t, int32_t> counters, int32_t hint)
{
    for (auto& o : w.wordObjects)
    {
        if (o.key != enemy::kGameStateKey) continue;
        o.words[lvl::tutorialstate::kCounterCount] = lvl::kCountedTutorials;
        for (int32_t i = 0; i < lvl::kCountedTutorials; ++i)
            o.words[lvl::tutorialstate::kCounters + 4 * uint32_t(i)] = uint32_t(counters.count(i) ? counters[i] : 3);
        o.words[lvl::tutorialstate::kHintCounter] = uint32_t(hint);
        o.words[lvl::tutorialstate::kDisplaySwitch] = 1;
        o.words[lvl::tutorialstate::kTutorialsOn] = 1;
    }
    w.wordObjects.push_back(leveltest::LevelModelObject(lvl::kTutorialDisplayKey,
                                                        contentkit::LevelLayout::TutorialManager, kDisplayModel,
                                                        leveltest::KeysTutorialManager(),
                                                        leveltest::TutorialManagerWords()));
    w.wordObjects.push_back(leveltest::LevelModelObject(kZoneObject, contentkit::LevelLayout::TutorialZone, kZoneModel,
                                                        leveltest::KeysTutorialZone(rule),
                                                        {{uint32_t(offsetof(TutorialZoneVars, b_ZoneOn)), 1u},
                                                         {uint32_t(offsetof(TutorialZoneVars, fn_Rule)), rule},
                                                         {uint32_t(offsetof(TutorialZoneVars, b_NeedsHero)), 0u}},
                                                        {20, 20, 0}));
    std::map<uint32_t, uint32_t> bank{{0, uint32_t(kFightBank)}};
    for (uint32_t k = 0; k < 40; ++k) bank[8 + 4 * k] = 0x00d0c700u + k;
    leveltest::ModelKeys registrar;
    registrar.init = 0x640008b7u;
    registrar.exit = 0x640008b8u;
    w.wordObjects.push_back(leveltest::LevelModelObject(kRegistrarObject, contentkit::LevelLayout::Registrar,
                                                        kRegistrarModel, registrar, bank));
}

/// Their start, as a loaded world's, after the arena's load.
void StartLessons(herotest::HeroWorld& w)
{
    for (uint32_t key : {kRegistrarObject, lvl::kTutorialDisplayKey, kZoneObject}) leveltest::StartModel(w.Other(key));
}

/// The arena with a real soldier 2 m ahead and the lessons with a T13 zone.
struct HoldLesson
{
    HoldLesson(int32_t counter13, int32_t hint, bool soldierTakesHolds)
    {
        arena = std::make_unique<Arena>(
            std::vector<MATH_tdst_Vector>{}, std::vector<herotest::HeroWorld::RoomBox>{}, nullptr, HoldActions(),
            std::vector<uint32_t>{}, [&](herotest::HeroWorld& w) {
                DressLessons(w, kT13, {{13, counter13}}, hint);
                namespace soldier = enemy::soldier;
                foe = std::make_unique<enemytest::HeroWorldSoldier>(
                    w, MATH_tdst_Vector{0, -2.0f, 0},
                    [soldierTakesHolds](contentkit::EnemyModel& m, std::vector<contentkit::EnemyAction>& actions) {
                        // A soldier that disintegrates takes the counter's hold
                        // by its reaction 96; one that does not refuses it.
                        m.Set(soldier::b_Action96Allowed, 1);
                        m.Set(soldier::f_DesintegrateOnDeath, soldierTakesHolds ? 1.0f : 0.0f);
                        actions.push_back({96});
                    },
                    enemytest::SoldierBody{54, 0x20});
            });
        StartLessons(*arena->w);
        foe->Start([&] { arena->Frames(1); });
    }
    /// The hero in combat facing the soldier, his first combo attack, the
    /// soldier's blow in its window: the counter.
    void Counter()
    {
        arena->EnterCombat(foe->Soldier());
        arena->Press(2);
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(foe->Soldier());
        m.l_Id = 1;
        m.l_Int1 = 4 | 1 << 4 | 1 << 12;  // a melee blow from the front
        m.f_Float1 = 10.0f;
        AI_EvalFunc_MSGSend_C(arena->w->hero, &m);
        arena->Frames(1);
    }
    int32_t GameStateWord(uint32_t offset) const
    {
        return enemy::WordOf(arena->w->Other(enemy::kGameStateKey), offset);
    }
    int32_t Counter13() const { return GameStateWord(lvl::tutorialstate::kCounters + 4 * 13); }

    std::unique_ptr<enemytest::HeroWorldSoldier> foe;
    std::unique_ptr<Arena> arena;
};

class TutorialHold : public leveltest::LevelVoiceRoad
{
};

TEST_F(TutorialHold, T13CountsTheCountersHoldOnceAndTheLastCountSaysTheClosingLineOnlyWithoutAHint)
{
    const struct
    {
        const char* what;
        int32_t counter13, hint;
        bool takesHolds;
        int32_t counterAfter;
        bool closingLine;
    } cases[] = {
        {"the last count, no hint yet", 1, 0, true, 0, true},
        {"the last count after a hint", 1, 1, true, 0, false},
        {"a count left", 2, 0, true, 1, false},
        {"a soldier that refuses the hold", 1, 0, false, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HoldLesson t(c.counter13, c.hint, c.takesHolds);
        t.arena->Frames(30);
        ASSERT_EQ(t.Counter13(), c.counter13) << "nothing counted before the hold";
        log.Clear();
        t.Counter();
        bool held = false;
        for (int i = 0; i < 200; ++i)
        {
            held = held || t.arena->V().Get(hero::i_SubState) == 1144;
            t.arena->Frames(1);
        }
        ASSERT_EQ(held, c.takesHolds) << "the hold goes by the soldier's answer";
        if (held)
        {
            EXPECT_EQ(t.arena->TrackKey(2), 0x057ccb4du) << "the hold ended";
            EXPECT_NE(t.arena->TrackKey(2), kHoldKey);
        }
        EXPECT_EQ(t.Counter13(), c.counterAfter) << "one count for one hold";
        int32_t closing = 0;
        for (const leveltest::VoiceLog::Line& l : log.Lines())
            if (l.bank == uint32_t(kFightBank) && l.line == kClosingLine)
            {
                ++closing;
                EXPECT_EQ(l.speaker, t.arena->w->hero);
            }
        EXPECT_EQ(closing, c.closingLine ? 1 : 0);
        EXPECT_EQ(t.GameStateWord(lvl::tutorialstate::kHintCounter), c.closingLine ? 1 : c.hint);
    }
}
/// The manager counts, while the hero fights, the rises of his hit count
/// from none to some (one sword swing over two fighters is one rise) and
/// the rises into his guard's blocks (details 1120 and 1121). The fight is
/// the fight manager's own: a fighter, the hero a target it counted a hit
/// on. The T71 zone asks the manager about the fight on its frames.
TEST(TutorialFightRises, TheHitCountAndTheBlocksCountOnTheirRisesOnly)
{
    constexpr uint16_t kItemKey = 3 | 2 << 5;  // strength 3, direction 2
    std::vector<contentkit::HeroAction> blows;
    for (int32_t a : fighttest::kCombo) blows.push_back({uint16_t(a), 60, fighttest::kAttackFlags, kItemKey});
    // The blocks played once, so that the guard takes over again after them.
    for (uint16_t b = 444; b <= 449; ++b) blows.push_back({b, 20, 1, 0, false});
    Arena a({{-0.5f, -1.2f, 0}, {0.5f, -1.2f, 0}, {0, 2.0f, 0}}, {}, nullptr, blows, {},
            [](herotest::HeroWorld& w) { DressLessons(w, kT71, {}, 0); });
    StartLessons(*a.w);
    OBJ_tdst_GameObject* hero = a.w->hero;
    OBJ_tdst_GameObject* fm = a.w->Other(fighttest::kFightManager);
    const auto* v = reinterpret_cast<const TutorialManagerVars*>(
        AI_InstanceOfObject(a.w->Other(lvl::kTutorialDisplayKey))->puc_Variables);
    Fight_Manager_fnv_AddFighters(fm, 1);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
        {
            Fight_Manager_fnv_CountHit(fm, hero);
            a.Frames(1);
        }
    };
    a.EnterCombat(a.enemies[0]);
    a.Press(2);
    frames(4);
    int32_t fighting = 0;
    Tutorial_Manager_fnb_IsHeroFighting(a.w->Other(lvl::kTutorialDisplayKey), &fighting);
    ASSERT_EQ(fighting, 1);
    ASSERT_EQ(v->i_FightRises1512, 0);
    OBJ_tdst_GameObject* sword = a.V().Object(hero::mao_WeaponObjects[0]);
    // The sword level, its blade ahead (-y), carried across from x0 to x1:
    // placed for a collision step, then moved for the frame that sweeps.
    const auto swing = [&](float x0, float x1) {
        const MATH_tdst_Vector sight{0, 0, 1}, up{0, -1, 0}, from{x0, -1.2f, 1.0f}, to{x1, -1.2f, 1.0f};
        AI_EvalFunc_OBJSetSightUp_C(sword, &sight, &up);
        AI_EvalFunc_OBJSetPos_C(sword, &from);
        a.w->Collide();
        AI_EvalFunc_OBJSetPos_C(sword, &to);
        frames(1);
    };
    // The action's event messages opening (213) and closing (214) the window.
    const auto window = [&](bool open) {
        const MATH_tdst_Vector parked{0, 0, 20.0f};
        AI_EvalFunc_OBJSetPos_C(sword, &parked);
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(hero);
        m.l_Id = 2;
        m.l_Int1 = open ? 213 : 214;
        AI_EvalFunc_MSGSend_C(hero, &m);
        frames(1);
    };
    window(true);
    swing(-1.5f, 1.5f);
    ASSERT_EQ(a.V().Get(hero::mi_HitCount), 2) << "both in one sweep";
    frames(3);
    EXPECT_EQ(v->i_FightRises1512, 1);
    window(false);
    ASSERT_EQ(a.V().Get(hero::mi_HitCount), 0);
    frames(3);
    window(true);
    swing(-1.5f, -0.2f);
    ASSERT_EQ(a.V().Get(hero::mi_HitCount), 1);
    frames(3);
    swing(0.2f, 1.5f);
    ASSERT_EQ(a.V().Get(hero::mi_HitCount), 2) << "the second fighter later in the same window";
    frames(3);
    EXPECT_EQ(v->i_FightRises1512, 2) << "1 to 2 is no rise";
    window(false);
    // The guard held, blows from the fighter behind blocked by type 0 (1120)
    // and, once the first block is over, by type 1 (1121).
    EXPECT_EQ(v->i_FightRises1120, 0);
    a.w->pad.Button(5, true);
    frames(2);
    ASSERT_EQ(a.V().Get(hero::mi_BhvSubState), 1107) << "guarding";
    const auto blow = [&](int32_t block) {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(a.enemies[2]);
        m.l_Id = 1;
        m.l_Int1 = 4 | 1 << 4 | 3 << 12 | block << 20;
        m.f_Float1 = 10.0f;
        AI_EvalFunc_MSGSend_C(hero, &m);
        frames(1);
    };
    const auto blocking = [&] {
        const int32_t d = a.V().Get(hero::mi_BhvSubState);
        return d == 1120 || d == 1121;
    };
    for (const int32_t block : {0, 1})
    {
        blow(block);
        ASSERT_EQ(a.V().Get(hero::mi_BhvSubState), 1120 + block);
        frames(3);
        ASSERT_TRUE(blocking()) << "blocking over several frames";
        for (int i = 0; i < 240 && blocking(); ++i) frames(1);
        ASSERT_FALSE(blocking()) << "the block ends";
        EXPECT_EQ(v->i_FightRises1120, 1 + block);
    }
    EXPECT_EQ(v->i_FightRises1512, 2);
}
}  // namespace tutorial_hold_test
