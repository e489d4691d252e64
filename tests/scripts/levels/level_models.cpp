// The small level models on kit worlds: the keyed mechanisms driven by
// their trigger messages and kept across a reload, the voice bank
// registrar (banks read back through the lines the voice manager queues),
// the sound repeater's timing and the last-wave cue.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/FlowGlobal.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_models_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;

constexpr uint32_t kTwoStepModel = 0x3d720001u, kToggleModel = 0x3d720002u, kRegistrarModel = 0x3d720003u,
                   kRepeaterModel = 0x3d720004u;

ModelKeys TwoStepKeys()
{
    ModelKeys k;
    k.init = 0x3200e5e0u;
    k.start = 0x3200e5dfu;
    k.save = 0x3200e5e1u;
    k.main = lvl::kTwoStepMainKey;
    k.others = {lvl::kTwoStepMoveKey};
    return k;
}

ModelKeys ToggleKeys()
{
    ModelKeys k;
    k.init = 0x3200e605u;
    k.start = 0x3200e604u;
    k.save = 0x3200e606u;
    k.main = lvl::kToggleMainKey;
    return k;
}

/// Each object its own model key: the objects of one model share its variables file.
size_t AddTwoStep(LevelWorld& w, uint32_t trigger, uint32_t ownerKey, uint32_t model = kTwoStepModel)
{
    return w.AddModel(LevelLayout::TwoStep, model, TwoStepKeys(), {{4, trigger}, {8, ownerKey}});
}

size_t AddToggle(LevelWorld& w, uint32_t back, uint32_t forth, uint32_t ownerKey, uint32_t model = kToggleModel)
{
    return w.AddModel(LevelLayout::Toggle, model, ToggleKeys(), {{4, back}, {8, forth}, {12, ownerKey}});
}

void Send(LevelWorld& w, size_t model, int32_t id, int32_t value3)
{
    AI_EvalFunc_MSGSendId_C(w.Model(model), id, value3);
    w.Frame();
}

int32_t State(LevelWorld& w, size_t model)
{
    return int32_t(w.Word(model, 0));
}

TEST(LevelMechanisms, TriggersFireOnTheirIdAndValueAndTheBackTriggerWins)
{
    LevelWorld w;
    const size_t any = AddTwoStep(w, 99, 0xFFFFFFFFu);
    const size_t valued = AddTwoStep(w, (7u << 16) | 98u, 0xFFFFFFFFu, kTwoStepModel + 16);
    const size_t same = AddToggle(w, (1u << 16) | 97u, (2u << 16) | 97u, 0xFFFFFFFFu);
    const size_t toggle = AddToggle(w, 96u, 95u, 0xFFFFFFFFu, kToggleModel + 16);
    w.Load();
    Send(w, any, 99, 3);
    Send(w, valued, 98, 3);
    EXPECT_EQ(State(w, any), 1) << "high half 0: any value 3";
    EXPECT_EQ(State(w, valued), 0) << "value 3 must be 7";
    Send(w, valued, 98, 7);
    EXPECT_EQ(State(w, valued), 1);
    Send(w, same, 97, 2);
    EXPECT_EQ(State(w, same), 0) << "the back trigger takes the id: its value fails and the forth is not tried";
    Send(w, same, 97, 1);
    EXPECT_EQ(State(w, same), 0) << "back from rest does nothing";
    Send(w, toggle, 95, 0);
    EXPECT_EQ(State(w, toggle), 1);
    Send(w, toggle, 95, 0);
    EXPECT_EQ(State(w, toggle), 1) << "forth again while forth";
    Send(w, toggle, 96, 0);
    EXPECT_EQ(State(w, toggle), 2);
    Send(w, toggle, 95, 0);
    EXPECT_EQ(State(w, toggle), 1);
}

/// The level trace on for a scope, as the game turns it on.
struct LevelTraceOn
{
    LevelTraceOn() { lvl::g_LevelTrace = true; }
    ~LevelTraceOn() { lvl::g_LevelTrace = false; }
    LevelTraceOn(const LevelTraceOn&) = delete;
    LevelTraceOn& operator=(const LevelTraceOn&) = delete;
};

TEST(LevelMechanisms, AReloadPutsAMoveAtItsEndAndWithoutAnOwnerKeyAtRest)
{
    struct Case
    {
        const char* name;
        bool toggle;
        std::vector<std::pair<int32_t, int32_t>> messages;  ///< id, value 3
        int32_t before, after;
        uint32_t ownerKey;
    } cases[] = {
        {"two-step first move", false, {{99, 0}}, 1, 2, 0x3d7e0001u},
        {"two-step second move", false, {{99, 0}}, 3, 4, 0x3d7e0002u},
        {"toggle forth", true, {{95, 0}}, 1, 3, 0x3d7e0003u},
        {"toggle back", true, {{95, 0}, {96, 0}}, 2, 0, 0x3d7e0004u},
        {"toggle without owner key", true, {{95, 0}}, 1, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        LevelWorld w;
        const size_t m = c.toggle ? AddToggle(w, 96u, 95u, c.ownerKey) : AddTwoStep(w, 99u, c.ownerKey);
        w.Load();
        if (!c.toggle && c.before == 3)
        {
            // The first move ends at a reload: state 2; the second trigger starts the next.
            Send(w, m, 99, 0);
            w.Reload();
            w.Frame();
            ASSERT_EQ(State(w, m), 2) << c.name;
        }
        for (auto [id, value] : c.messages) Send(w, m, id, value);
        ASSERT_EQ(State(w, m), c.before) << c.name;
        // The level trace shows each action a mechanism sets with its state.
        enemytest::LogCapture captured;
        LevelTraceOn trace;
        char ran[64];
        std::snprintf(ran, sizeof ran, "level %08X state %d action %d", w.Model(m)->st_Keys.ul_AI, int(c.after),
                      int(c.after));
        w.Reload();
        w.Frame();
        EXPECT_EQ(State(w, m), c.after) << c.name;
        if (c.ownerKey != 0xFFFFFFFFu)
        {
            EXPECT_EQ(captured.Count(ran), 1u) << c.name << ": the end state's action runs once at the reload";
            continue;
        }
        // Without an owner's key every reload puts it back at rest, its action
        // the init's 0, and says so once in each load generation.
        for (auto [id, value] : c.messages) Send(w, m, id, value);
        ASSERT_EQ(State(w, m), c.before) << c.name;
        w.Reload();
        w.Frame();
        EXPECT_EQ(State(w, m), 0) << c.name << ": a second reload";
        EXPECT_EQ(captured.Count(ran), 0u) << c.name << ": no stored state is taken";
        EXPECT_EQ(captured.Count("The Owner's Key is not set"), 2u) << c.name;
    }
}

/// The sound on a loopback output with an empty start bank.
class LevelBanks : public leveltest::LevelVoiceRoad
{
};

TEST_F(LevelBanks, TheRegistrarCountsUpToItsLastLineAndNamesTheCompanionsBankBelow1000)
{
    struct Case
    {
        int32_t bank;
        std::vector<int32_t> lines;  ///< the elements that hold an event
        int32_t lastLine;            ///< -1: no bank
        int32_t companionBank;       ///< her word 40 after, -2: unchanged
    } cases[] = {
        {210101, {59}, 59, -2},
        {1000, {0}, 0, -2},
        {-5, {0, 3}, 3, -2},
        {500, {2}, 2, 500},
        {210102, {}, -1, -2},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        LevelWorld w;
        std::map<uint32_t, uint32_t> words{{0, uint32_t(c.bank)}};
        for (int32_t k : c.lines) words[8 + 4 * uint32_t(k)] = 0x00d0c600u + uint32_t(k);
        ModelKeys keys;
        keys.init = 0x640008b7u;
        keys.exit = 0x640008b8u;
        const size_t r = w.AddModel(LevelLayout::Registrar, kRegistrarModel, keys, words);
        w.Load();
        for (int32_t line : {c.lastLine, c.lastLine + 1, 60})
            if (line >= 0) AI_EvalFunc_SNDPlayVoice_C(w.Hero(), c.bank, line, 0, 0.0f);
        if (c.lastLine >= 0)
        {
            ASSERT_EQ(log.Lines().size(), 1u) << c.bank << ": only the last line plays";
            EXPECT_EQ(log.Lines()[0].line, c.lastLine);
        }
        else
        {
            EXPECT_TRUE(log.Lines().empty()) << c.bank;
        }
        if (c.companionBank == -2)
        {
            EXPECT_NE(w.c.Vars().Get(talwe::i_VoiceBank), c.bank) << "her bank stays hers";
        }
        else
        {
            EXPECT_EQ(w.c.Vars().Get(talwe::i_VoiceBank), c.companionBank);
        }
        w.Exit(r);
        log.Clear();
        if (c.lastLine >= 0) AI_EvalFunc_SNDPlayVoice_C(w.Hero(), c.bank, c.lastLine, 0, 0.0f);
        EXPECT_TRUE(log.Lines().empty()) << c.bank << ": unregistered";
    }
}

/// A sound repeater in the world, before Load; its index.
size_t AddRepeater(LevelWorld& w)
{
    ModelKeys keys;
    keys.init = 0x700004a0u;
    keys.start = 0x700004a8u;
    keys.others = {lvl::kRepeaterMainKey, lvl::kRepeaterRepeatKey};
    return w.AddModel(LevelLayout::Repeater, kRepeaterModel, keys, {{0, 0x00d0c701u}, {16, 0x00d0c702u}});
}

/// The repeater's `f_LastPlay`.
float LastPlay(const LevelWorld& w, size_t r)
{
    const uint32_t u = w.Word(r, 8);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

TEST(LevelRepeater, RepeatsOnlyAfterMoreThanFiveSecondsAndSwitchesByEitherMessage)
{
    LevelWorld w;
    const size_t r = AddRepeater(w);
    w.Load();
    auto last = [&] { return LastPlay(w, r); };
    EXPECT_EQ(w.Word(r, 12), enemy::RefOf(w.Hero()));
    Send(w, r, 2, 206);
    EXPECT_EQ(w.Word(r, 4), 1u) << "2/206 switches on as 110 does";
    w.Frame(0.25f);
    const float first = last();
    ASSERT_GT(first, 0.0f) << "the count starts";
    w.Run(4.5f, 0.25f);
    EXPECT_EQ(last(), first) << "not within 5 s";
    w.Frame(0.5f);
    EXPECT_GT(last(), first) << "after more than 5 s";
    Send(w, r, 111, 0);
    EXPECT_EQ(w.Word(r, 4), 0u);
    const float off = last();
    w.Run(10.0f, 0.25f);
    EXPECT_EQ(last(), off) << "off: no repeats";
}
TEST(LevelRepeater, TheHerosGaitHoldsTheCountAndItStartsAgainWhenHeStands)
{
    // The hero walks under the pushed stick (his word 908, the gait, not 0)
    // from a second to four seconds after the switch-on: the repeat due at
    // five seconds does not come; the count starts again when he stands.
    LevelWorld w;
    w.OnFoot();
    const size_t r = AddRepeater(w);
    w.Load();
    auto last = [&] { return LastPlay(w, r); };
    auto gait = [&] { return w.c.e.world.Vars().Get(hero::mi_Gait); };
    Send(w, r, 110, 0);
    w.Run(1.0f);
    const float started = last();
    ASSERT_GT(started, 0.0f);
    w.Stick(0, 0.6f);
    w.Run(0.25f);
    ASSERT_NE(gait(), 0) << "he walks";
    EXPECT_EQ(last(), 0.0f) << "the count is held while his gait is not 0";
    w.Run(2.75f);
    w.Stick(0, 0);
    int frames = 0;
    for (; frames < 60 && gait() != 0; ++frames) w.Frame();
    ASSERT_EQ(gait(), 0) << "he stands again";
    const float restarted = last();
    EXPECT_GT(restarted, started + 2.9f) << "the count starts when he stands";
    w.Run(3.0f);
    EXPECT_EQ(last(), restarted) << "no repeat five seconds after the switch-on";
    const float due = restarted + 5.0f;
    while (AI_EvalFunc_TIMEGet_C() <= due - 2.0f * herotest::kFrame) w.Frame();
    EXPECT_EQ(last(), restarted) << "not within 5 s of the restart";
    w.Run(0.1f);
    EXPECT_GT(last(), due) << "repeated a little more than 5 s after he stood";
}
uint32_t GlobalFlags(const LevelWorld& w)
{
    const AI_tdst_Instance* global = AI_InstanceOfObject(w.Global());
    uint32_t flags = 0;
    if (global && global->ul_VariableSize >= offsetof(flow::GlobalVars, ul_Flags) + 4)
        std::memcpy(&flags, global->puc_Variables + offsetof(flow::GlobalVars, ul_Flags), 4);
    return flags;
}

TEST(LevelMarks, TheFlagSetterAndBothMarksSetBitZeroOfTheGlobalsFlagsAndKeepTheOthers)
{
    // Each one-function model as its object's running track, alone in the
    // world: no controller's init sets the bit for it.
    struct Case
    {
        const char* name;
        uint32_t key;  ///< 0: no model
        uint32_t flags;
    } cases[] = {
        {"no model", 0, 6u},
        {"Global_FlagSetter_Main", 0x3200e5c5u, 7u},
        {"Area_MarkGlobalFlag_A", 0x32019b62u, 7u},
        {"Area_MarkGlobalFlag_B", 0x32011b10u, 7u},
    };
    for (const Case& c : cases)
    {
        LevelWorld w;
        w.c.e.leaveOut.insert(enemytest::kGlobalKey);
        w.c.e.world.wordObjects.push_back(flowtest::GlobalWordObject({{offsetof(flow::GlobalVars, ul_Flags), 6u}}));
        if (c.key)
        {
            ModelKeys keys;
            keys.main = c.key;
            w.AddModel(LevelLayout::PlainController, 0x3d720020u, keys);
        }
        w.Load();
        w.Run(0.5f);
        EXPECT_EQ(GlobalFlags(w), c.flags) << c.name;
    }
}

TEST(LevelMarks, TheAreaMarkWritesEightIntoTheGameStateAtEveryRun)
{
    // Controller 1500's init writes 7 into the same word, at the load and
    // again at a reload; the mark puts 8 back at its next run.
    LevelWorld w;
    w.GameState()[lvl::universe::kStateWord232] = 5;
    ModelKeys keys;
    keys.main = 0x8a000707u;
    w.AddModel(LevelLayout::PlainController, 0x3d720021u, keys);
    w.AddModel(LevelLayout::Controller1500, 0x3d720022u, leveltest::Keys1500(), {{8, 0xFFFFFFFFu}});
    w.Load();
    EXPECT_EQ(w.GameStateWord(lvl::universe::kStateWord232), 8u);
    w.Reload();
    ASSERT_EQ(w.GameStateWord(lvl::universe::kStateWord232), 7u) << "the controller's init";
    w.Frame();
    EXPECT_EQ(w.GameStateWord(lvl::universe::kStateWord232), 8u);
}
}  // namespace level_models_test
