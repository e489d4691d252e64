// The fight lesson on the counter's hold in the hero's fight arena: a real
// soldier strikes, the hero counters it after his first combo attack and
// holds it (detail 1144) when the soldier takes the hold through the fight
// manager; the tutorial zone counts the hold and, the first time its counter
// runs out, the hero says the lesson's closing line unless a hint was given.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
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
constexpr uint32_t kT13 = 0x0b0047bbu, kHoldKey = 0x0a000529u;
constexpr int32_t kFightBank = 110101, kClosingLine = 8;

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

/// The counter window after the first combo attack, the counter's hold
/// played once (a grip of 6 frames, then 40 frames of holding), the recoil.
std::vector<contentkit::HeroAction> HoldActions()
{
    return {{598, 60, 1 | 32 | 128, 1024}, {591, 6, 1, 0, false, {{40, 0}}}, {594, 30}};
}

/// The arena with a real soldier 2 m ahead, the tutorial display (its rules
/// off), a T13 zone switched on, the fight lessons' voice bank and the game
/// state's counters: every counted tutorial at 3 but 13, and the hint word.
struct HoldLesson
{
    HoldLesson(int32_t counter13, int32_t hint, bool soldierTakesHolds)
    {
        arena = std::make_unique<Arena>(
            std::vector<MATH_tdst_Vector>{}, std::vector<herotest::HeroWorld::RoomBox>{}, nullptr, HoldActions(),
            std::vector<uint32_t>{}, [&](herotest::HeroWorld& w) {
                for (auto& o : w.wordObjects)
                {
                    if (o.key != enemy::kGameStateKey) continue;
                    o.words[lvl::tutorialstate::kCounterCount] = lvl::kCountedTutorials;
                    for (int32_t i = 0; i < lvl::kCountedTutorials; ++i)
                        o.words[lvl::tutorialstate::kCounters + 4 * uint32_t(i)] = uint32_t(i == 13 ? counter13 : 3);
                    o.words[lvl::tutorialstate::kHintCounter] = uint32_t(hint);
                    o.words[lvl::tutorialstate::kDisplaySwitch] = 1;
                    o.words[lvl::tutorialstate::kTutorialsOn] = 1;
                }
                std::map<uint32_t, uint32_t> display;
                for (uint32_t off : {offsetof(TutorialManagerVars, f_ShowStart), offsetof(TutorialManagerVars, f_MaxTime),
                                     offsetof(TutorialManagerVars, f_MinTime),
                                     offsetof(TutorialManagerVars, f_ArmedFightStart)})
                    display[off] = Bits(-1.0f);
                for (uint32_t off : {offsetof(TutorialManagerVars, i_Shown), offsetof(TutorialManagerVars, i_Selected),
                                     offsetof(TutorialManagerVars, i_Request)})
                    display[off] = 0xFFFFFFFFu;
                w.wordObjects.push_back(leveltest::LevelModelObject(lvl::kTutorialDisplayKey,
                                                                    contentkit::LevelLayout::TutorialManager,
                                                                    kDisplayModel, leveltest::KeysTutorialManager(),
                                                                    display));
                w.wordObjects.push_back(leveltest::LevelModelObject(
                    kZoneObject, contentkit::LevelLayout::TutorialZone, kZoneModel, leveltest::KeysTutorialZone(kT13),
                    {{uint32_t(offsetof(TutorialZoneVars, b_ZoneOn)), 1u},
                     {uint32_t(offsetof(TutorialZoneVars, fn_Rule)), kT13},
                     {uint32_t(offsetof(TutorialZoneVars, b_NeedsHero)), 0u}},
                    {20, 20, 0}));
                std::map<uint32_t, uint32_t> bank{{0, uint32_t(kFightBank)}};
                for (uint32_t k = 0; k < 40; ++k) bank[8 + 4 * k] = 0x00d0c700u + k;
                leveltest::ModelKeys registrar;
                registrar.init = 0x640008b7u;
                registrar.exit = 0x640008b8u;
                w.wordObjects.push_back(leveltest::LevelModelObject(
                    kRegistrarObject, contentkit::LevelLayout::Registrar, kRegistrarModel, registrar, bank));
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
        herotest::HeroWorld& w = *arena->w;
        for (uint32_t key : {kRegistrarObject, lvl::kTutorialDisplayKey, kZoneObject})
            leveltest::StartModel(w.Other(key));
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
}  // namespace tutorial_hold_test
