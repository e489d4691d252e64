// The companion level controllers on kit worlds: each built controller
// driven by its real senders (the Sector_Manager's notices as the hero
// enters and leaves a sector, interactive objects notifying the
// IO_Manager), its voice lines read from the voice manager on a loopback
// output, the companion's orders read from her variables, its saves and
// reloads done as the game does them.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/pending/SCRpending.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_companion_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::VoiceLog;
using V = MATH_tdst_Vector;
namespace tw = talwe;

constexpr uint32_t kRegistrarModel = 0x3d710200u;

/// A registrar of the bank with lines 0 to lines - 1 (kit voice events).
void AddBank(LevelWorld& w, int32_t bank, int32_t lines)
{
    std::map<uint32_t, uint32_t> words{{0, uint32_t(bank)}};
    for (int32_t k = 0; k < lines; ++k) words[8 + 4 * uint32_t(k)] = 0x00d0c600u + uint32_t(k);
    leveltest::ModelKeys keys;
    keys.init = 0x640008b7u;
    keys.exit = 0x640008b8u;
    w.AddModel(LevelLayout::Registrar, kRegistrarModel + uint32_t(bank % 0x1000), keys, words);
}

/// Who spoke which line of which bank.
struct Heard
{
    uint32_t bank;
    int32_t line;
    OBJ_tdst_GameObject* speaker;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Heard& h)
{
    return os << "{" << h.bank << " line " << h.line << " by " << h.speaker << "}";
}

std::vector<Heard> HeardOf(const VoiceLog& log, size_t from = 0)
{
    std::vector<Heard> out;
    for (size_t i = from; i < log.Lines().size(); ++i)
        out.push_back({log.Lines()[i].bank, log.Lines()[i].line, log.Lines()[i].speaker});
    return out;
}

V PosOf(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// The sound on a loopback output with an empty start bank, so that voice
/// banks register and lines queue as in the game.
class CompanionControllers : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        WriteStartBank(contentkit::SoundBank{});
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
        scr::pending::Clear();
    }
    VoiceLog log;
};

/// A stretch of one controller: its places (marks at y = 4), a sector per
/// activation index the test drives, the banks it speaks from.
struct Stretch
{
    Stretch(LevelLayout layout, uint32_t model, const leveltest::ModelKeys& keys, int32_t base,
            std::vector<int32_t> banks, uint32_t placesAt, int32_t places, std::map<uint32_t, uint32_t> words)
        : base(base)
    {
        for (int32_t b : banks) AddBank(w, b, 17);
        for (int32_t k = 0; k < places; ++k)
        {
            this->places.push_back(w.AddMark({-10.0f + 2.0f * float(k), 4, 0}));
            words[placesAt + 4 * uint32_t(k)] = this->places.back();
        }
        for (int32_t n = 0; n < 16; ++n) w.AddSector(base + n, {100.0f + 3.0f * float(n), 0, -0.5f});
        controller = w.AddModel(layout, model, keys, words);
    }
    /// Request 350 / 351 of index n as the Sector_Manager sends it, then a frame.
    void On(int32_t n)
    {
        w.Enter(size_t(n));
        w.Frame();
    }
    void Off(int32_t n)
    {
        w.Leave(size_t(n));
        w.Frame();
    }
    /// Request 352 of index n as an interactive object sends it, then a frame.
    void Done(int32_t n)
    {
        w.Notify(base + n);
        w.Frame();
    }
    uint32_t Word(uint32_t pos) { return w.Word(controller, pos); }
    OBJ_tdst_GameObject* Place(int32_t k) { return w.Mark(places.at(size_t(k - 1))); }
    OBJ_tdst_GameObject* Target() { return AI2C_RefToObject(uint32_t(w.c.Vars().Get(tw::o_MoveTarget))); }
    bool Follows() { return (w.c.Vars().Get(tw::ul_MoveFlags) & 1) != 0; }
    int32_t Combat() { return w.c.Vars().Get(tw::b_CombatAllowed); }
    bool At(int32_t k)
    {
        const V a = PosOf(w.Companion()), b = PosOf(Place(k));
        return a.x == b.x && a.y == b.y;
    }
    int32_t Asked()
    {
        int32_t out = -1;
        IO_Manager_fnb_AskListeners(w.Io(), &out);
        return out;
    }

    LevelWorld w;
    int32_t base;
    std::vector<uint32_t> places;
    size_t controller = 0;
};

// ---------------------------------------------------------------- 6100

constexpr uint32_t k6100Model = 0x8a000292u, kSave6100 = 0x3d7f6100u;

Stretch Make6100(std::map<uint32_t, uint32_t> words = {})
{
    words.emplace(40, kSave6100);
    return Stretch(LevelLayout::Controller6100, k6100Model, leveltest::Keys6100(), 6100,
                   {610101, 610102, 610103, 610201, 610202}, 52, 11, words);
}

TEST_F(CompanionControllers, Controller6100HandOverIsPutBackByTheRestoreStepAfterAReload)
{
    Stretch s = Make6100({{44, 1}});
    const uint32_t object = s.w.AddMark({5, 5, 0});
    s.w.Load();
    s.w.RegisterIoKey(object, 6105);
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.On(0);
    s.On(1);
    s.On(2);
    EXPECT_TRUE(s.Follows()) << "index 2 ends with her following the hero";
    EXPECT_EQ(s.Combat(), 1);
    s.On(6);
    EXPECT_EQ(s.Target(), s.w.Mark(object)) << "index 6 hands her over to the object of IO key 6105";
    EXPECT_EQ(s.Combat(), 0);
    s.Off(2);
    EXPECT_EQ(s.Target(), s.w.Mark(object)) << "once index 6 ran, the off action of index 2 does nothing";
    EXPECT_EQ(s.Asked(), 0) << "the answer reflects the last save";
    s.w.SaveBroadcast(s.controller);
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 1) << "saved between index 6 and completion 5";
    const std::vector<Heard> before{{610101, 1, her}, {610101, 2, her}, {610101, 3, hero}};
    EXPECT_EQ(HeardOf(log), before);

    s.w.Reload();
    s.w.Frame();
    EXPECT_TRUE(s.At(8)) << "the restore step teleports her to o_Place8";
    EXPECT_EQ(s.Target(), s.Place(6)) << "then completion 5 without index 7 sends her to o_Place6";
    EXPECT_EQ(s.Word(8) & 32u, 32u) << "completion 5 is marked";
    EXPECT_EQ(s.Word(44), 0u) << "b_Restore is cleared";
    EXPECT_EQ(s.Asked(), 0);
    s.w.Run(6.0f);
    EXPECT_EQ(HeardOf(log), before) << "the remark waits 6.5 s";
    s.w.Run(1.0f);
    std::vector<Heard> after = before;
    after.push_back({610202, 1, her});
    after.push_back({610202, 2, hero});
    EXPECT_EQ(HeardOf(log), after);
    s.w.Run(10.0f);
    s.w.Reload();
    s.w.Run(1.0f);
    EXPECT_EQ(HeardOf(log), after) << "nothing pending after the second reload";
    EXPECT_EQ(s.Word(16), 0u) << "the remark bit is kept cleared";
}

TEST_F(CompanionControllers, Controller6100RestoreWithoutThePendingBitOnlyClearsTheFlag)
{
    Stretch s = Make6100({{44, 1}});
    const uint32_t object = s.w.AddMark({5, 5, 0});
    s.w.Load();
    s.w.RegisterIoKey(object, 6105);
    s.On(6);
    s.Done(5);
    s.w.SaveBroadcast(s.controller);
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 0) << "completion 5 was handled: nothing to put back";
    const uint32_t remarks = s.Word(16);
    s.w.Reload();
    s.w.Frame();
    EXPECT_EQ(s.Word(44), 0u);
    EXPECT_FALSE(s.At(8));
    EXPECT_EQ(s.Word(16), remarks) << "completion 5 did not run again";
}

TEST_F(CompanionControllers, Controller6100LinesThreeAndFourOfTheHandOverEndPlayAtMostOnce)
{
    struct Step
    {
        char kind;  ///< 'a' activate, 'c' complete, 'r' run 3 s
        int32_t n;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<int32_t, bool>> lines;  ///< bank 610202 lines, true: by the hero
    } cases[] = {
        {"index 7 then completion 5", {{'a', 7}, {'c', 5}, {'r', 0}, {'c', 5}, {'r', 0}}, {{3, false}, {4, true}}},
        {"completion 5 then index 7", {{'c', 5}, {'r', 0}, {'a', 7}, {'r', 0}, {'c', 5}, {'r', 0}},
         {{1, false}, {2, true}, {3, false}, {4, true}}},
        {"index 12 keeps line 4 for task 7", {{'a', 12}, {'a', 7}, {'c', 5}, {'r', 0}, {'c', 5}},
         {{3, false}, {4, true}}},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        Stretch s = Make6100();
        s.w.Load();
        for (const Step& step : c.steps)
        {
            if (step.kind == 'a') s.On(step.n);
            if (step.kind == 'c') s.Done(step.n);
            if (step.kind == 'r') s.w.Run(7.0f);
        }
        std::vector<Heard> expected;
        for (const auto& [line, byHero] : c.lines)
            expected.push_back({610202, line, byHero ? s.w.Hero() : s.w.Companion()});
        EXPECT_EQ(HeardOf(log), expected) << c.name;
        EXPECT_EQ(s.Word(20) & (1u << 7), 0u) << c.name << ": task 7 ended";
        EXPECT_EQ(s.Target(), s.Place(10)) << c.name;
    }
}

TEST_F(CompanionControllers, Controller6100TimedTasksAndTheOffActionsFollowTheHero)
{
    Stretch s = Make6100();
    s.w.Load();
    OBJ_tdst_GameObject* camera = s.w.Camera();
    s.On(8);
    s.w.Run(6.5f);
    EXPECT_TRUE(log.Lines().empty());
    s.w.Run(1.0f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{610101, 0, camera}}));
    EXPECT_TRUE(s.At(1)) << "task 8 teleports her to o_Place1";
    EXPECT_EQ(s.Target(), s.Place(3)) << "and sends her on to o_Place3";
    s.On(14);
    EXPECT_EQ(s.Target(), s.Place(11));
    s.Off(14);
    EXPECT_TRUE(s.Follows());
    s.Off(11);
    EXPECT_TRUE(s.Follows()) << "index 11 off needs index 2 or completion 1 first";
    s.Done(1);
    EXPECT_EQ(s.Target(), s.Place(7));
    EXPECT_EQ(s.Combat(), 0);
    s.Off(11);
    EXPECT_EQ(s.Target(), s.Place(9)) << "the hero stands: she walks to o_Place9";
    EXPECT_EQ(s.Combat(), 1);
    s.On(5);
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{610101, 4, s.w.Companion()}, {610201, 0, camera}}));
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 3100

constexpr uint32_t k3100Model = 0x3d710310u, kSave3100 = 0x3d7f3100u;

Stretch Make3100(std::map<uint32_t, uint32_t> words = {})
{
    words.emplace(44, kSave3100);
    return Stretch(LevelLayout::Controller3100, k3100Model, leveltest::Keys3100(), 3100, {310101, 310201}, 52, 6,
                   words);
}

TEST_F(CompanionControllers, Controller3100TaskTwoSpeaksAtFiveAndTwentySecondsAndResumesAfterAReload)
{
    Stretch s = Make3100();
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.On(1);
    const std::vector<Heard> index1{{310101, 4, her}, {310101, 5, hero}};
    EXPECT_EQ(HeardOf(log), index1);
    s.w.Run(29.5f);
    EXPECT_EQ(HeardOf(log), index1) << "task 1 waits 30 s";
    s.w.Run(1.0f);
    std::vector<Heard> heard = index1;
    heard.insert(heard.end(), {{310101, 10, her}, {310101, 11, hero}});
    EXPECT_EQ(HeardOf(log), heard) << "task 1's lines, then task 2 starts";
    EXPECT_EQ(s.Word(16) & 6u, 4u);
    s.w.Run(4.5f);
    EXPECT_EQ(HeardOf(log), heard);
    s.w.Run(1.0f);
    heard.insert(heard.end(), {{310101, 12, her}, {310101, 13, hero}, {310101, 14, her}});
    EXPECT_EQ(HeardOf(log), heard) << "task 2 at 5 s";
    s.w.Reload(100.0f);
    s.w.Run(13.5f);
    EXPECT_EQ(HeardOf(log), heard) << "task 2 resumes with the time it had left, its first step kept";
    s.w.Run(1.0f);
    heard.insert(heard.end(), {{310101, 15, hero}, {310101, 16, hero}});
    EXPECT_EQ(HeardOf(log), heard) << "task 2 at 20 s";
    EXPECT_EQ(s.Target(), s.Place(3));
    EXPECT_EQ(s.Word(16), 8u) << "tasks 0 to 2 ended; task 3 of index 1 waits for a prompt";
}

TEST_F(CompanionControllers, Controller3100PromptDialoguePlaysOnlyWhenIndexOneComesFirst)
{
    struct Case
    {
        const char* name;
        uint32_t prompt;
        std::vector<int32_t> indexes;
        std::vector<int32_t> lines;  ///< of bank 310101, in order
    } cases[] = {
        {"index 3 alone ends task 3 silent", 0, {3}, {}},
        {"index 1 first plays it once", 1, {1, 1}, {4, 5, 6, 8, 9}},
        {"index 2 before index 1 keeps it silent", 1, {2, 1}, {4, 5}},
        {"index 1 then index 3: played once already", 1, {1, 3}, {4, 5, 6, 8, 9}},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        Stretch s = Make3100({{36, c.prompt}});
        s.w.Load();
        for (int32_t n : c.indexes)
        {
            s.On(n);
            s.w.Frame();
        }
        std::vector<int32_t> lines;
        for (const Heard& h : HeardOf(log)) lines.push_back(h.line);
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(s.Word(16) & 8u, 0u) << c.name << ": task 3 ended";
    }
}

TEST_F(CompanionControllers, Controller3100ReloadDuringTaskZeroMovesHerAtOnce)
{
    for (bool reload : {false, true})
    {
        Stretch s = Make3100();
        s.w.Load();
        s.w.Run(12.0f);
        s.On(0);
        EXPECT_TRUE(s.At(4)) << "index 0 teleports her to o_Place4";
        EXPECT_EQ(s.Target(), s.Place(1));
        EXPECT_EQ(s.Combat(), 0);
        s.w.Run(3.0f);
        if (reload) s.w.Reload();
        s.w.Frame();
        if (reload)
        {
            EXPECT_TRUE(s.At(3)) << "the mark is back at 0: both moves at once";
            EXPECT_EQ(s.Target(), s.Place(2));
            EXPECT_EQ(s.Word(16) & 1u, 0u);
            continue;
        }
        EXPECT_EQ(s.Target(), s.Place(1)) << "without the reload she walks on";
        s.w.Run(4.5f);
        EXPECT_EQ(s.Target(), s.Place(4)) << "7 s: back to o_Place4";
        s.w.Run(3.0f);
        EXPECT_TRUE(s.At(3));
        EXPECT_EQ(s.Target(), s.Place(2));
    }
}

TEST_F(CompanionControllers, Controller3100WithoutTheCompanionItsTasksWait)
{
    Stretch s = Make3100();
    s.w.Load(false);
    s.On(2);
    s.w.Run(25.0f);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(s.Word(16), 4u) << "task 2 waits for her";
    s.On(0);
    EXPECT_EQ(s.Word(16), 4u) << "index 0 needs her: nothing";
    s.Done(0);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{310201, 0, s.w.Hero()}})) << "completion 0 is the hero's";
}

// ---------------------------------------------------------------- 7400

constexpr uint32_t k7400Model = 0x3d710740u, kSave7400 = 0x3d7f7400u;

Stretch Make7400()
{
    return Stretch(LevelLayout::Controller7400, k7400Model, leveltest::Keys7400(), 7400, {740101}, 40, 1,
                   {{32, kSave7400}});
}

TEST_F(CompanionControllers, Controller7400RemindsAtMostTwiceInAllAcrossReloads)
{
    Stretch s = Make7400();
    s.w.Load();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.On(2);
    EXPECT_EQ(s.Target(), s.Place(1));
    std::vector<Heard> heard{{740101, 2, her}};
    EXPECT_EQ(HeardOf(log), heard);
    s.w.Run(29.5f);
    EXPECT_EQ(HeardOf(log), heard);
    s.w.Run(1.0f);
    heard.push_back({740101, 3, her});
    EXPECT_EQ(HeardOf(log), heard) << "the first reminder";
    s.w.Run(10.0f);
    s.w.Reload(50.0f);
    s.w.Run(19.0f);
    EXPECT_EQ(HeardOf(log), heard) << "the 20 s left are kept";
    s.w.Run(1.5f);
    heard.push_back({740101, 3, her});
    EXPECT_EQ(HeardOf(log), heard) << "the second reminder";
    s.w.Reload();
    s.w.Run(65.0f);
    EXPECT_EQ(HeardOf(log), heard) << "never a third, also after a reload";
    s.On(5);
    EXPECT_EQ(s.Word(16), 0u) << "index 5 ends task 2";
}

TEST_F(CompanionControllers, Controller7400ChecksTheHeroActionAtEveryActivationOfIndexesThreeAndFour)
{
    Stretch s = Make7400();
    s.w.Load();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.On(3);
    s.On(4);
    s.Done(0);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{740101, 0, her}})) << "the hero stands: no comment";
    Kaelor_fn_TransitionToAir(s.w.Hero(), 59, 0, 0, -2, 0, 0, 0);
    ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(s.w.Hero()), 59);
    s.On(3);
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{740101, 4, her}})) << "a later 350 checks the action again";
    s.On(1);
    EXPECT_TRUE(s.Follows());
    const AI_tdst_Instance* global = AI_InstanceOfObject(s.w.Global());
    ASSERT_TRUE(global && global->ul_VariableSize >= 656u);
    uint32_t flags;
    std::memcpy(&flags, global->puc_Variables + 652, 4);
    EXPECT_EQ(flags & 1u, 0u) << "its init leaves the Global's flag alone";
}

// ---------------------------------------------------------------- bounds

Stretch Make1100(uint32_t saveKey = 0x3d7f1100u);
Stretch Make7300();
Stretch Make0to9();

TEST_F(CompanionControllers, BuiltControllersDropSubIdsOutsideTheirBlocks)
{
    struct Case
    {
        const char* name;
        Stretch (*make)();
        int32_t drop350;  ///< an index of the stretch's sectors past the count
        int32_t drop352;
    } cases[] = {
        {"Level_Controller_6100", [] { return Make6100(); }, 15, 7},
        {"Level_Controller_3100", [] { return Make3100(); }, 6, 2},
        {"Level_Controller_7400", [] { return Make7400(); }, 6, 1},
        {"Level_Controller_1100", [] { return Make1100(); }, 13, 5},
        {"Level_Controller_7300", [] { return Make7300(); }, 6, 6},
        {"Level_Controller_0to9", [] { return Make0to9(); }, 10, 5},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        Stretch s = c.make();
        s.w.Load();
        const lvl::ControllerDesc& row = *lvl::FindController(c.name);
        const uint32_t target = s.w.c.Vars().Get(tw::o_MoveTarget);
        s.On(c.drop350);
        s.Off(c.drop350);
        s.Done(c.drop352);
        s.Done(-1 - s.base);
        EXPECT_EQ(s.Word(uint32_t(row.started.pos)), 0u) << c.name;
        EXPECT_EQ(s.Word(uint32_t(row.completed.pos)), 0u) << c.name;
        EXPECT_EQ(s.Word(uint32_t(row.active.pos)), 0u) << c.name;
        EXPECT_TRUE(log.Lines().empty()) << c.name;
        EXPECT_EQ(s.w.c.Vars().Get(tw::o_MoveTarget), target) << c.name;
    }
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 1100

constexpr uint32_t k1100Model = 0x3d710110u, kSave1100 = 0x3d7f1100u;

Stretch Make1100(uint32_t saveKey)
{
    return Stretch(LevelLayout::Controller1100, k1100Model, leveltest::Keys1100(), 1100,
                   {110101, 110201, 110202, 110203, 110204, 110205, 450101}, 44, 10, {{36, saveKey}});
}

TEST_F(CompanionControllers, Controller1100FlagGuardedHintPlaysOncePerGameAcrossInstancesAndSaves)
{
    Stretch s = Make1100();
    const size_t twin = s.w.AddModel(LevelLayout::Controller1100, k1100Model + 1, leveltest::Keys1100(),
                                     {{36, kSave1100 + 1}});
    s.w.Load();
    EXPECT_EQ(s.w.GameStateWord(232), 3u) << "the init writes word 232";
    s.Done(2);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{110202, 0, s.w.Camera()}})) << "two instances, one hint";
    EXPECT_EQ(s.Word(4), 4u);
    EXPECT_EQ(s.w.Word(twin, 4), 4u) << "both completed index 2";
    s.w.Reload();
    s.Done(2);
    EXPECT_EQ(log.Lines().size(), 1u) << "the flag lives in the universe: not again after a reload";
    EXPECT_EQ(s.w.GameStateWord(148) & (1u << 8), 1u << 8) << "game flag 8";
}

TEST_F(CompanionControllers, Controller1100HintCounterStepsThroughTwoLines)
{
    struct Case
    {
        const char* name;
        int32_t select;
        bool index2;              ///< index 2 activated first (word 180 := 3)
        std::vector<int32_t> lines;  ///< hero lines of bank 110101 after four completions 3
    } cases[] = {
        {"selector -1: lines 8 and 9, then nothing", -1, false, {8, 9}},
        {"selector 0 from 0: nothing", 0, false, {}},
        {"index 2 ends the hints", -1, true, {}},
        {"another selector: nothing", 5, false, {}},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        Stretch s = Make1100();
        s.w.GameState()[208] = uint32_t(c.select);
        s.w.Load();
        if (c.index2) s.On(2);
        log.Clear();
        for (int k = 0; k < 4; ++k) s.Done(3);
        std::vector<int32_t> lines;
        for (const Heard& h : HeardOf(log))
        {
            EXPECT_EQ(h.speaker, s.w.Hero()) << c.name;
            lines.push_back(h.line);
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    // The counter in the universe: 1 after line 8, 2 after line 9.
    Stretch s = Make1100();
    s.w.GameState()[208] = 0xFFFFFFFFu;
    s.w.Load();
    s.Done(3);
    EXPECT_EQ(s.w.GameStateWord(180), 1u);
    s.Done(3);
    EXPECT_EQ(s.w.GameStateWord(180), 2u);
}

TEST_F(CompanionControllers, Controller1100CompletionZeroStopsIndexOneAndTheFirstTasks)
{
    for (bool completedFirst : {false, true})
    {
        Stretch s = Make1100();
        s.w.Load();
        if (completedFirst) s.Done(0);
        s.On(0);
        EXPECT_EQ(s.Target(), s.Place(1)) << "index 0 sends her to o_Place1";
        EXPECT_EQ(s.Combat(), 0);
        s.w.Run(1.0f);
        if (completedFirst)
        {
            EXPECT_EQ(s.Target(), s.Place(1)) << "task 0 ends without moving her";
            s.Off(0);
            s.On(1);
            s.Off(1);
            s.w.Run(6.0f);
            EXPECT_EQ(s.Target(), s.Place(1)) << "index 1 and task 1 leave her";
            EXPECT_EQ(s.Word(12), 0u);
            continue;
        }
        EXPECT_EQ(s.Target(), s.Place(2)) << "task 0 sends her on after 0.5 s";
        s.On(1);
        EXPECT_EQ(s.Target(), s.Place(1)) << "index 1 calls her back";
        s.Off(1);
        s.w.Run(4.5f);
        EXPECT_EQ(s.Target(), s.Place(1));
        s.w.Run(1.0f);
        EXPECT_EQ(s.Target(), s.Place(2)) << "task 1 sends her on 5 s after leaving";
    }
}

TEST_F(CompanionControllers, Controller1100StretchWithAReloadInTheMiddle)
{
    Stretch s = Make1100();
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* camera = s.w.Camera();
    s.On(11);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{110203, 0, camera}})) << "task 11's hint at once";
    s.w.Run(20.0f);
    s.w.Reload(30.0f);
    s.w.Frame();
    EXPECT_EQ(log.Lines().size(), 1u) << "index 11 is off after the reload: task 11 waits";
    s.On(11);
    s.w.Run(12.0f);
    EXPECT_EQ(log.Lines().size(), 1u);
    s.w.Run(1.5f);
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{110203, 1, hero}})) << "33 s of its time, the reload's not counted";
    s.w.Run(8.0f);
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{110203, 1, hero}, {110203, 2, hero}})) << "and at 41 s";
    EXPECT_EQ(s.Word(12), 0u);
    s.On(6);
    EXPECT_TRUE(s.At(7));
    EXPECT_EQ(s.Target(), s.Place(8));
    EXPECT_EQ(HeardOf(log, 3), (std::vector<Heard>{{110204, 1, hero}, {110204, 0, camera}}));
    s.On(12);
    s.Done(4);
    EXPECT_EQ(HeardOf(log, 5), (std::vector<Heard>{{450101, 0, hero}, {450101, 1, hero}})) << "choice word 0";
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 7300

constexpr uint32_t k7300Model = 0x3d710730u, kSave7300 = 0x3d7f7300u;

Stretch Make7300()
{
    return Stretch(LevelLayout::Controller7300, k7300Model, leveltest::Keys7300(), 7300, {730101, 730102, 730103},
                   36, 5, {{28, kSave7300}});
}

bool ActorFlag(LevelWorld& w, int32_t bit)
{
    int32_t out = 0;
    Actor_Manager_fnb_GetFlag(w.c.Object(enemytest::kActorManagerKey), &out, bit);
    return out != 0;
}

TEST_F(CompanionControllers, Controller7300AResetActorFlagWordArmsIndexesZeroAndFiveAgain)
{
    Stretch s = Make7300();
    s.w.Load();
    OBJ_tdst_GameObject* actors = s.w.c.Object(enemytest::kActorManagerKey);
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    EXPECT_TRUE(ActorFlag(s.w, 25)) << "the first run found bit 25 clear and set it";
    Actor_Manager_fnv_SetFlag(actors, 18, 1);
    s.On(0);
    EXPECT_FALSE(ActorFlag(s.w, 18)) << "index 0 clears bit 18";
    EXPECT_EQ(s.Target(), s.Place(3));
    EXPECT_EQ(s.Combat(), 1);
    s.On(1);
    s.On(5);
    EXPECT_EQ(s.Target(), s.Place(1));
    EXPECT_EQ(s.w.c.Vars().Get(tw::b_EvasiveAllowed), 0);
    const std::vector<Heard> first{{730102, 2, her}, {730102, 3, hero}, {730102, 1, hero}, {730102, 0, her}};
    EXPECT_EQ(HeardOf(log), first);

    // The Actor_Manager's word is reset (its flags cleared, as a new fight set-up does).
    Actor_Manager_fnv_SetFlag(actors, 25, 0);
    s.w.Frame();
    EXPECT_TRUE(ActorFlag(s.w, 25));
    EXPECT_EQ(s.Word(24) & 0x21u, 0u) << "the started bits of 0 and 5 are cleared";
    s.On(3);
    EXPECT_TRUE(s.Follows());
    s.On(1);
    s.On(0);
    EXPECT_EQ(s.Target(), s.Place(3)) << "index 0's first action again";
    s.On(5);
    EXPECT_EQ(s.Target(), s.Place(1)) << "index 5's first action again";
    std::vector<Heard> heard = first;
    heard.push_back({730102, 7, her});
    EXPECT_EQ(HeardOf(log), heard) << "index 1 not again; index 5's dialogue is kept played";
}

TEST_F(CompanionControllers, Controller7300ReminderOnlyWithoutCompletionTwoAndTheTaskIsSavedWithIt)
{
    for (bool completed : {false, true})
    {
        log.Clear();
        Stretch s = Make7300();
        s.w.Load();
        OBJ_tdst_GameObject* her = s.w.Companion();
        s.On(3);
        s.w.Run(5.0f);
        if (completed)
        {
            s.Done(2);
            EXPECT_EQ(s.Target(), s.Place(2));
        }
        s.w.Run(16.0f);
        std::vector<Heard> heard{{730102, 7, her}};
        if (completed) heard.push_back({730103, 2, her});
        if (!completed) heard.push_back({730102, 8, her});
        EXPECT_EQ(HeardOf(log), heard) << "completed " << completed;
        EXPECT_EQ(s.Word(12), completed ? 8u : 0u) << "completed " << completed;
        s.w.Reload();
        s.w.Run(25.0f);
        EXPECT_EQ(HeardOf(log), heard) << "completed " << completed;
        EXPECT_EQ(s.Word(12), completed ? 8u : 0u) << "the task is kept as it was";
    }
}

TEST_F(CompanionControllers, Controller7300OnceLinesPlayAtTheFirstCompletionOnly)
{
    Stretch s = Make7300();
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    for (int k = 0; k < 2; ++k)
    {
        s.Done(3);
        s.Done(5);
        s.Done(1);
    }
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{730102, 6, her},
                                                {730101, 3, hero},
                                                {730101, 4, her},
                                                {730101, 5, hero},
                                                {730101, 0, her},
                                                {730101, 1, hero},
                                                {730101, 2, her},
                                                {730101, 0, her},
                                                {730101, 1, hero},
                                                {730101, 2, her}}))
        << "completions 3 and 5 once, completion 1 every time";
    EXPECT_EQ(s.Combat(), 1);
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 0to9

constexpr uint32_t k0to9Model = 0x3d710009u, kSave0to9 = 0x3d7f0009u;

Stretch Make0to9()
{
    return Stretch(LevelLayout::Controller0to9, k0to9Model, leveltest::Keys0to9(), 0,
                   {810101, 810102, 810201, 810202}, 28, 5, {{20, kSave0to9}});
}

TEST_F(CompanionControllers, Controller0to9KeepsItsMarkAsTimeLeftAndItsActiveWord)
{
    Stretch s = Make0to9();
    s.w.Load();
    s.On(5);
    s.On(3);
    s.w.Run(3.0f);
    ASSERT_EQ(HeardOf(log), (std::vector<Heard>{{810202, 0, s.w.Companion()}}));
    s.w.Reload(100.0f);
    s.w.Frame();
    EXPECT_EQ(s.Word(4), (1u << 3) | (1u << 5)) << "ul_Active is kept";
    s.w.Run(2.0f);
    EXPECT_EQ(log.Lines().size(), 1u) << "2.5 s were left";
    s.w.Run(1.0f);
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{810101, 0, s.w.Camera()}}));
    EXPECT_EQ(s.Word(8), 0u);
    s.Done(-7);
    EXPECT_EQ(s.Word(0), 0u) << "a negative sub-id is dropped";
}

TEST_F(CompanionControllers, Controller0to9CompletionZeroEndsTaskTwoSilently)
{
    for (bool completed : {false, true})
    {
        log.Clear();
        Stretch s = Make0to9();
        s.w.Load();
        s.On(2);
        EXPECT_TRUE(s.At(2)) << "index 2 teleports her to o_Spot2";
        if (completed) s.Done(0);
        s.w.Run(4.0f);
        EXPECT_EQ(s.Word(8), 0u) << "task 2 ended either way";
        if (completed)
        {
            EXPECT_TRUE(log.Lines().empty());
            EXPECT_EQ(s.Target(), s.Place(2));
            continue;
        }
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{810102, 0, s.w.Camera()}}));
        EXPECT_EQ(s.Target(), s.Place(3));
    }
}

TEST_F(CompanionControllers, Controller0to9IndexOneNeedsTheObjectOfIoKeyZero)
{
    for (bool registered : {false, true})
    {
        log.Clear();
        Stretch s = Make0to9();
        const uint32_t object = s.w.AddMark({6, 6, 0});
        s.w.Load();
        if (registered) s.w.RegisterIoKey(object, 0);
        const uint32_t before = s.w.c.Vars().Get(tw::o_MoveTarget);
        s.On(1);
        if (!registered)
        {
            EXPECT_TRUE(log.Lines().empty());
            EXPECT_EQ(s.w.c.Vars().Get(tw::o_MoveTarget), before) << "she is sent nowhere";
            continue;
        }
        OBJ_tdst_GameObject* hero = s.w.Hero();
        EXPECT_EQ(s.Target(), s.w.Mark(object));
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{810201, 0, hero}, {810201, 1, hero}, {810201, 2, hero}}));
        s.Done(1);
        EXPECT_TRUE(s.At(1)) << "completion 1 teleports her to o_Spot1";
    }
}
}  // namespace level_companion_test
