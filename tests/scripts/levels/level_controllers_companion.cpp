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
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLcontrollersCompanion.h"
#include "scripts/levels/LVLcontrollersLate.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_companion_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::VoiceLog;
using V = MATH_tdst_Vector;
namespace tw = talwe;

// Base of the registrar model keys. AddBank adds the bank number modulo 0x1000 to it, so these
// keys lie between 0x3d710200 and 0x3d7111ff. Controller models such as 0x3d710310 lie in the same
// span, so a new bank whose remainder equals a controller's offset, here 0x110, would give both
// the same key.
constexpr uint32_t kRegistrarModel = 0x3d710200u;

/// A registrar of the bank with lines 0 to lines - 1 (kit voice events).
void AddBank(LevelWorld& w, int32_t bank, int32_t lines)
{
    std::map<uint32_t, uint32_t> words{{0, uint32_t(bank)}};
    for (int32_t k = 0; k < lines; ++k) words[8 + 4 * uint32_t(k)] = 0x00d0c600u + uint32_t(k);
    leveltest::ModelKeys keys;
    keys.init = 0x640008b7u;
    keys.exit = 0x640008b8u;
    // Only the remainder of the bank number goes into the key. Banks of one stretch must therefore
    // not differ by a multiple of 4096. For instance 110101 leaves 3605 and 450101 leaves 3637, so
    // these two stay apart in the 1100 stretch.
    w.AddModel(LevelLayout::Registrar, kRegistrarModel + uint32_t(bank % 0x1000), keys, words);
}

/// Who spoke which line of which bank.
struct Heard
{
    uint32_t bank;
    int32_t line;
    OBJ_tdst_GameObject* speaker;
    // Two entries are equal only when the speaker is the same object, because the pointers are
    // compared. A right line from the wrong character therefore fails, and expected lists must be
    // built from the objects of the world under test.
    bool operator==(const Heard&) const = default;
};

// gtest finds this operator by argument-dependent lookup and uses it to print the lists when a
// comparison fails. It has to stay in the namespace of Heard for that.
std::ostream& operator<<(std::ostream& os, const Heard& h)
{
    return os << "{" << h.bank << " line " << h.line << " by " << h.speaker << "}";
}

// Copies the log from entry `from` onward, so that a test can skip what it has already checked.
// The count runs from the last log.Clear(), not from the last reload or the last stretch, and a
// `from` at or past the end gives an empty list.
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
class CompanionControllers : public leveltest::LevelVoiceRoad
{
};

/// A stretch of one controller: its places (marks at y = 4), a sector per
/// activation index the test drives, the banks it speaks from.
struct Stretch
{
    Stretch(LevelLayout layout, uint32_t model, const leveltest::ModelKeys& keys, int32_t base,
            std::vector<int32_t> banks, uint32_t placesAt, int32_t places, std::map<uint32_t, uint32_t> words,
            int32_t lines = 17, int32_t sectors = 16)
        : base(base)
    {
        for (int32_t b : banks) AddBank(w, b, lines);
        // Mark k, counted from 0, stands at x = -10 + 2k, so Place(1) is at x = -10 and Place(3)
        // at x = -6. The distinct x values are what lets At() tell the places apart.
        for (int32_t k = 0; k < places; ++k)
        {
            this->places.push_back(w.AddMark({-10.0f + 2.0f * float(k), 4, 0}));
            // The parameter `places` hides the member of the same name, hence the this-> here.
            // Place words follow each other 4 bytes apart: with placesAt 52 the third place lands
            // at 60.
            words[placesAt + 4 * uint32_t(k)] = this->places.back();
        }
        // Sectors are created in index order, so the position of a sector in the world equals its
        // activation index. On() and Off() rely on this when they pass n straight to Enter and
        // Leave. Adding another sector before this loop would shift them all.
        for (int32_t n = 0; n < sectors; ++n) w.AddSector(base + n, {100.0f + 3.0f * float(n), 0, -0.5f});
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
    // Reads a variable of the controller by its byte position, the same numbering as in the
    // `words` maps. In a bit word index n is the bit 1 << n, and in an array word the element of
    // index n lies 4n bytes further on.
    uint32_t Word(uint32_t pos) { return w.Word(controller, pos); }
    // Places are numbered from 1, like the o_Place and o_Spot names in the messages below.
    // Place(0) or a number past the last one throws from at() instead of reading a wrong mark.
    OBJ_tdst_GameObject* Place(int32_t k) { return w.Mark(places.at(size_t(k - 1))); }
    // Where she has been sent, not where she stands. A test for a walk reads this, a test for a
    // teleport uses At(), and one action can set both to different places.
    OBJ_tdst_GameObject* Target() { return AI2C_RefToObject(uint32_t(w.c.Vars().Get(tw::o_MoveTarget))); }
    bool Follows() { return (w.c.Vars().Get(tw::ul_MoveFlags) & 1) != 0; }
    int32_t Combat() { return w.c.Vars().Get(tw::b_CombatAllowed); }
    // Compares x and y exactly and leaves z out. Exact equality is right only for a teleport onto
    // the mark. Standing close to it does not count.
    bool At(int32_t k)
    {
        const V a = PosOf(w.Companion()), b = PosOf(Place(k));
        return a.x == b.x && a.y == b.y;
    }
    // Starts from -1, so a call that writes no answer cannot be mistaken for the answers 0 and 1
    // that the tests expect.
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

// emplace writes the save key only if the caller gave no word at 40, so a test can supply its own.
// The Make functions return the Stretch as a temporary, which C++17 builds directly in the
// caller's variable, so the world inside is neither copied nor moved.
Stretch Make6100(std::map<uint32_t, uint32_t> words = {})
{
    words.emplace(40, kSave6100);
    return Stretch(LevelLayout::Controller6100, k6100Model, leveltest::Keys6100(), 6100,
                   {610101, 610102, 610103, 610201, 610202}, 52, 11, words);
}

// Covers the whole life of a hand-over: index 6 starts it, a save taken before completion 5
// records it as pending, and the reloaded controller puts her back and then runs completion 5
// itself. The later runs and the second reload check that the repair happens once.
TEST_F(CompanionControllers, Controller6100HandOverIsPutBackByTheRestoreStepAfterAReload)
{
    // Word 44 is b_Restore. With it set the controller runs its restore step, which repairs an
    // unfinished hand-over or, with nothing pending, merely clears the flag again.
    Stretch s = Make6100({{44, 1}});
    const uint32_t object = s.w.AddMark({5, 5, 0});
    s.w.Load();
    s.w.RegisterIoKey(object, 6105);
    OBJ_tdst_GameObject* hero = s.w.Hero();
    // These pointers are taken before the reload and compared with lines spoken after it, so the
    // test counts on the reload keeping the same objects.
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
    // The answer to the IO_Manager changes only with a save: it is still 0 after index 6 and
    // becomes 1 once this broadcast has been handled in the next frame.
    s.w.SaveBroadcast(s.controller);
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 1) << "saved between index 6 and completion 5";
    const std::vector<Heard> before{{610101, 1, her}, {610101, 2, her}, {610101, 3, hero}};
    EXPECT_EQ(HeardOf(log), before);

    s.w.Reload();
    s.w.Frame();
    EXPECT_TRUE(s.At(8)) << "the restore step teleports her to o_Place8";
    EXPECT_EQ(s.Target(), s.Place(6)) << "then completion 5 without index 7 sends her to o_Place6";
    // 32 is 1 << 5, the bit of completion 5. No 352 for it was sent in this test, so the mark can
    // come only from the restore step.
    EXPECT_EQ(s.Word(8) & 32u, 32u) << "completion 5 is marked";
    EXPECT_EQ(s.Word(44), 0u) << "b_Restore is cleared";
    EXPECT_EQ(s.Asked(), 0);
    // The two runs bracket the 6.5 s wait: 6 s is too early and 7 s is past it. A change of the
    // delay needs both numbers moved together.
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

/// Loads the stretch with an object under IO key 6105 and hands her over to
/// it (index 6).
void LoadAndHandOver(Stretch& s)
{
    const uint32_t object = s.w.AddMark({5, 5, 0});
    s.w.Load();
    s.w.RegisterIoKey(object, 6105);
    s.On(6);
}

TEST_F(CompanionControllers, AfterAReloadTheRestoreRunsBeforeTheMessagesWaitingForTheController)
{
    // Index 7's 350 reaches the reloaded controller before its first run.
    // The restore comes first: completion 5 finds index 7 not started and
    // sends her to o_Place6 in silence; index 7 then starts task 7, which
    // sends her to o_Place10 two seconds later. Taken the other way round,
    // completion 5 would send her to o_Place10 at once with line 3.
    Stretch s = Make6100({{44, 1}});
    LoadAndHandOver(s);
    s.w.SaveBroadcast(s.controller);
    s.w.Frame();
    ASSERT_EQ(s.Asked(), 1);
    log.Clear();
    s.w.Reload();
    // Enter is used instead of On(), which would add a frame of its own. The request and the
    // pending restore must meet in the same frame, or their order would not be tested.
    s.w.Enter(7);
    s.w.Frame();
    EXPECT_TRUE(s.At(8)) << "the restore ran";
    EXPECT_EQ(s.Target(), s.Place(6)) << "before index 7 was taken";
    EXPECT_EQ(s.Word(32) & (1u << 7), 1u << 7) << "then index 7 was taken";
    EXPECT_TRUE(log.Lines().empty());
    // Runs past the 2 s delay of task 7. Her new target and the two lines therefore come from the
    // task and not from the completion.
    s.w.Run(2.5f);
    EXPECT_EQ(s.Target(), s.Place(10)) << "task 7";
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{610202, 3, s.w.Companion()}, {610202, 4, s.w.Hero()}}));
}

TEST_F(CompanionControllers, Controller6100RestoreWithoutThePendingBitOnlyClearsTheFlag)
{
    Stretch s = Make6100({{44, 1}});
    LoadAndHandOver(s);
    // Completion 5 ends the hand-over before the save, so the record carries no pending bit
    // although index 6 did run.
    s.Done(5);
    s.w.SaveBroadcast(s.controller);
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 0) << "completion 5 was handled: nothing to put back";
    // The remark word is noted before the reload because a second run of completion 5 would change
    // it. Comparing it afterwards shows that the restore step left the completion alone.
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
        // For a run step n has no meaning and is written as 0.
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
        // The log belongs to the fixture and outlives the Stretch of each pass, so it is emptied
        // by hand. Each case gets a new world, and the expected speakers are taken from that
        // world.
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

// Timed steps are checked on both sides of their delay. The off actions are checked with their
// condition missing first and met afterwards, so the first Off(11) must change nothing and the
// second one must move her.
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
    // Both checks hold together because the task teleports her and gives her the next target: At()
    // reads her position and Target() the order.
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
    // Skips entry 0, the camera's line from task 8 that was checked above. The rest covers
    // everything spoken since, in order.
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{610101, 4, s.w.Companion()}, {610201, 0, camera}}));
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 3100

constexpr uint32_t k3100Model = 0x3d710310u, kSave3100 = 0x3d7f3100u;

// Byte 44 holds the save key in this layout, while in the 6100 layout the same position is
// b_Restore. Word positions cannot be carried over from one controller to another.
Stretch Make3100(std::map<uint32_t, uint32_t> words = {})
{
    words.emplace(44, kSave3100);
    return Stretch(LevelLayout::Controller3100, k3100Model, leveltest::Keys3100(), 3100, {310101, 310201}, 52, 6,
                   words);
}

// Follows index 1 through a chain: its own lines, task 1 after 30 s, and then task 2, which task 1
// starts. The reload falls between the two steps of task 2, so the time left and the note that the
// first step was done must both survive.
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
    // Word 16 holds one bit per running task. The mask 6 covers tasks 1 and 2, and the value 4
    // means that task 1 has ended and task 2 has begun.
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
    // 8 is the bit of task 3 alone, so this one comparison also shows that the bits of tasks 0, 1
    // and 2 are clear.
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
            // One more frame after On() gives a task started by that activation the time to run.
            // Only a few frames pass in all, so the lines that task 2 would speak after 5 s cannot
            // slip into the list.
            s.w.Frame();
        }
        std::vector<int32_t> lines;
        for (const Heard& h : HeardOf(log)) lines.push_back(h.line);
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(s.Word(16) & 8u, 0u) << c.name << ": task 3 ended";
    }
}

// Both passes start alike and differ only in the reload 3 s into task 0. Without it the two moves
// come at their own times, at 7 s and within the next 3.5 s. With it both are already due in the
// first frame.
TEST_F(CompanionControllers, Controller3100ReloadDuringTaskZeroMovesHerAtOnce)
{
    for (bool reload : {false, true})
    {
        Stretch s = Make3100();
        s.w.Load();
        // Puts 12 s on the clock before the task begins. After the reload the task counts from a
        // mark of 0, so about 15 s seem to have passed, which is more than both steps need.
        // Without this lead the first frame would not yet make both moves.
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
        // Brings the total to 10.5 s since index 0, past the second step, which is where the task
        // teleports her and sends her on.
        s.w.Run(3.0f);
        EXPECT_TRUE(s.At(3));
        EXPECT_EQ(s.Target(), s.Place(2));
    }
}

TEST_F(CompanionControllers, Controller3100WithoutTheCompanionItsTasksWait)
{
    Stretch s = Make3100();
    // Loads the stretch without the companion. The 25 s that follow are longer than both waits of
    // task 2, so only her absence can keep it silent.
    s.w.Load(false);
    s.On(2);
    s.w.Run(25.0f);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(s.Word(16), 4u) << "task 2 waits for her";
    s.On(0);
    // An ignored activation would show here as bit 0 next to the 4 of task 2. The word stays 4, so
    // task 0 was not started.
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

// The reminders come 30 s apart. After the first one 10 s pass, then the reload, then 19 s without
// a line and 1.5 s in which the second is spoken. The 65 s at the end would hold two more periods,
// so silence there shows that the count of two was kept through the reload.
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

// The comment depends on the hero's action at the moment of the request. The first activations
// find him standing, and the same index speaks later when he is in action 59, so an activation
// without a comment must not use the index up.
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
    // An ASSERT, because the next check means nothing if the hero did not enter action 59.
    ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(s.w.Hero()), 59);
    s.On(3);
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{740101, 4, her}})) << "a later 350 checks the action again";
    s.On(1);
    EXPECT_TRUE(s.Follows());
    const AI_tdst_Instance* global = AI_InstanceOfObject(s.w.Global());
    // The flag word takes bytes 652 to 655, so the variable block must hold at least 656 bytes
    // before it is read. This also stops the test before a null instance is used.
    ASSERT_TRUE(global && global->ul_VariableSize >= 656u);
    uint32_t flags;
    // The variables are raw bytes, so the word is copied out with memcpy and needs no aligned
    // uint32_t pointer into the block.
    std::memcpy(&flags, global->puc_Variables + 652, 4);
    EXPECT_EQ(flags & 1u, 0u) << "its init leaves the Global's flag alone";
}

// ---------------------------------------------------------------- bounds

Stretch Make1100(uint32_t saveKey = 0x3d7f1100u);
Stretch Make7300();
Stretch Make0to9();
Stretch Make2600();
Stretch Make7200(std::map<uint32_t, uint32_t> words = {});
Stretch Make6200();
Stretch Make1200();
Stretch Make5100(std::map<uint32_t, uint32_t> words = {});
void OpenGate7200(Stretch& s);

// Sends each controller an activation and a completion just past its counts, and one completion
// with a negative sub-id. Nothing may change: no bit in the started, completed and active words,
// no line, no new target. A controller added here needs its first invalid indexes and, if it has a
// gate, a `prepare` step.
TEST_F(CompanionControllers, BuiltControllersDropSubIdsOutsideTheirBlocks)
{
    struct Case
    {
        const char* name;
        // A plain function pointer carries no default arguments, so the builders are wrapped in
        // lambdas without captures, which convert to this type.
        Stretch (*make)();
        // It must also be smaller than the number of sectors of the stretch, because On() enters a
        // real sector. 6100 uses 15, the last of the default 16, and 5100 uses 30, the last of its
        // 31.
        int32_t drop350;  ///< an index of the stretch's sectors past the count
        int32_t drop352;
        void (*prepare)(Stretch&) = nullptr;  ///< after the load (a gate opened)
    } cases[] = {
        {"Level_Controller_6100", [] { return Make6100(); }, 15, 7},
        {"Level_Controller_3100", [] { return Make3100(); }, 6, 2},
        {"Level_Controller_7400", [] { return Make7400(); }, 6, 1},
        {"Level_Controller_1100", [] { return Make1100(); }, 13, 5},
        {"Level_Controller_7300", [] { return Make7300(); }, 6, 6},
        {"Level_Controller_0to9", [] { return Make0to9(); }, 10, 5},
        {"Level_Controller_2600", [] { return Make2600(); }, 6, 6},
        {"Level_Controller_7200", [] { return Make7200(); }, 5, 4, &OpenGate7200},
        {"Level_Controller_6200", [] { return Make6200(); }, 5, 2},
        {"Level_Controller_1200", [] { return Make1200(); }, 2, 2},
        {"Level_Controller_5100", [] { return Make5100(); }, 30, 19},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        Stretch s = c.make();
        s.w.Load();
        // A closed gate drops requests before their range matters. Opening it first makes sure
        // that the 7200 row tests the range.
        if (c.prepare) c.prepare(s);
        // The row gives the word positions of this controller, so the checks need no table of
        // their own. The name must match a known row exactly, as the result is used without a null
        // test.
        const lvl::ControllerDesc& row = *lvl::FindController(c.name);
        const uint32_t target = s.w.c.Vars().Get(tw::o_MoveTarget);
        s.On(c.drop350);
        s.Off(c.drop350);
        s.Done(c.drop352);
        // Done() adds the base, so the sub-id sent is -1 for each controller. For 6100 that is
        // 6100 + (-6101).
        s.Done(-1 - s.base);
        // For a bit word a comparison of the whole word with 0 also catches a bit set by a shift
        // with the wrong index. For an array this reads only element 0, so the block below checks
        // the elements further on.
        EXPECT_EQ(s.Word(uint32_t(row.started.pos)), 0u) << c.name;
        EXPECT_EQ(s.Word(uint32_t(row.completed.pos)), 0u) << c.name;
        EXPECT_EQ(s.Word(uint32_t(row.active.pos)), 0u) << c.name;
        if (row.started.form == lvl::WordForm::Array)
        {
            // One word per index: the element the dropped index would name stays as loaded.
            EXPECT_EQ(s.Word(uint32_t(row.started.pos + 4 * c.drop350)), 0u) << c.name;
            EXPECT_EQ(s.Word(uint32_t(row.active.pos + 4 * c.drop350)), 0u) << c.name;
            EXPECT_EQ(s.Word(uint32_t(row.completed.pos + 4 * c.drop352)), 0u) << c.name;
        }
        EXPECT_TRUE(log.Lines().empty()) << c.name;
        EXPECT_EQ(s.w.c.Vars().Get(tw::o_MoveTarget), target) << c.name;
    }
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 1100

constexpr uint32_t k1100Model = 0x3d710110u, kSave1100 = 0x3d7f1100u;

// The words hold the save key at 36 and ten places from 44 on, at bytes 44 to 80. Bank 450101 is
// not of the 1102xx group, but the lines after completion 4 come from it.
Stretch Make1100(uint32_t saveKey)
{
    return Stretch(LevelLayout::Controller1100, k1100Model, leveltest::Keys1100(), 1100,
                   {110101, 110201, 110202, 110203, 110204, 110205, 450101}, 44, 10, {{36, saveKey}});
}

// Separates what belongs to one controller from what belongs to the game. The completed word is
// kept per instance, so both mark index 2, while game flag 8 is shared and lets only the first of
// them play the hint.
TEST_F(CompanionControllers, Controller1100FlagGuardedHintPlaysOncePerGameAcrossInstancesAndSaves)
{
    Stretch s = Make1100();
    // The second instance has its own model and save key, so the two records do not share a key.
    // It gets no place words, as this test moves nobody.
    const size_t twin = s.w.AddModel(LevelLayout::Controller1100, k1100Model + 1, leveltest::Keys1100(),
                                     {{36, kSave1100 + 1}});
    s.w.Load();
    EXPECT_EQ(s.w.GameStateWord(232), 3u) << "the init writes word 232";
    s.Done(2);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{110202, 0, s.w.Camera()}})) << "two instances, one hint";
    // 4 is 1 << 2, the completed bit of index 2.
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
        // Emptied a second time so that anything index 2 said does not count. The list then holds
        // only what the four completions of index 3 produced, two more than there are lines.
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

// The two passes run the same indexes with and without an earlier completion 0. Index 0 sends her
// to o_Place1 in both, so an unchanged target shows that task 0, index 1 and task 1 did nothing.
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
            // Six seconds exceed the 5 s after which task 1 would send her on, so her staying put
            // is no matter of too short a wait.
            s.w.Run(6.0f);
            EXPECT_EQ(s.Target(), s.Place(1)) << "index 1 and task 1 leave her";
            // Word 12 holds the running tasks. At 0 the stopped tasks have really ended and will
            // not act later.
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

// Task 11 counts only the time it is allowed to run: 20 s before the reload and 12 s after it make
// 32 s, still silent. Another 1.5 s pass the 33 s step, and 8 s more pass the one at 41 s.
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
    // Index 11 has to be switched on again because the reload leaves it off and its task waits
    // while it is off. The hint of entry 0 must not play a second time.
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

// Reads one flag of the Actor_Manager. The getter takes the output pointer before the bit, while
// the setter takes the bit and then the value, so the argument order cannot be copied from one to
// the other.
bool ActorFlag(LevelWorld& w, int32_t bit)
{
    int32_t out = 0;
    Actor_Manager_fnb_GetFlag(w.c.Object(enemytest::kActorManagerKey), &out, bit);
    return out != 0;
}

// Bit 25 serves the controller as a mark that it has already set itself up against the current
// flag word. Finding the bit clear, it sets it and clears its started bits 0 and 5, so these two
// indexes run their first actions again. Other started bits and the note of the played dialogue
// stay.
TEST_F(CompanionControllers, Controller7300AResetActorFlagWordArmsIndexesZeroAndFiveAgain)
{
    Stretch s = Make7300();
    s.w.Load();
    OBJ_tdst_GameObject* actors = s.w.c.Object(enemytest::kActorManagerKey);
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    EXPECT_TRUE(ActorFlag(s.w, 25)) << "the first run found bit 25 clear and set it";
    // Bit 18 is set by hand so that the clearing done by index 0 can be seen.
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
    // 0x21 is bit 0 plus bit 5, that is 1 + 32.
    EXPECT_EQ(s.Word(24) & 0x21u, 0u) << "the started bits of 0 and 5 are cleared";
    // Index 3 makes her follow the hero, so her target is no longer one left over from the first
    // round. The targets checked next can then come only from indexes 0 and 5 acting again.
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

// Index 3 starts task 3, whose reminder is due within 21 s. Without completion 2 the reminder
// plays and the task ends. With it the reminder is held back and the task bit, 8, stays set. The
// 25 s after the reload show that either state is kept as saved.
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

// Two identical rounds of completions 3, 5 and 1. The first gives seven entries, one for
// completion 3 and three each for 5 and 1, and the second adds only the three of completion 1,
// which makes ten.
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

// The base is 0, so sub-ids equal the indexes and a negative index goes out unchanged as a
// negative sub-id. The second argument to the marks, 28, places the five spots at bytes 28 to 44.
Stretch Make0to9()
{
    return Stretch(LevelLayout::Controller0to9, k0to9Model, leveltest::Keys0to9(), 0,
                   {810101, 810102, 810201, 810202}, 28, 5, {{20, kSave0to9}});
}

// The wait started by index 3 lasts 5.5 s. After 3 s the reload keeps the remaining 2.5 s, so 2 s
// more are silent and the third second brings the camera's line. The 100 s of the reload do not
// shorten it.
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

// Completion 0 does not remove the running task. It runs out its time and ends in both passes, but
// with the completion handled it neither speaks nor sends her on to o_Spot3.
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

TEST_F(CompanionControllers, Controller0to9IndexOneChangesHerCarriedObjectsWithOrWithoutTheObjectOfIoKeyZero)
{
    // Her skeleton's entries are her carried objects: index 1 hides 7, 2
    // and 9 and shows 10, whether or not it finds the object to send her to.
    for (bool registered : {false, true})
    {
        Stretch s = Make0to9();
        // Set before the load, so that she has twelve entries, 0 to 11, and the numbers 7, 9 and
        // 10 used by index 1 exist.
        s.w.c.skeletonBones = 12;
        const uint32_t object = s.w.AddMark({6, 6, 0});
        s.w.Load();
        if (registered) s.w.RegisterIoKey(object, 0);
        // A missing entry fails the test and counts as not shown, so the flag is never read
        // through a null pointer.
        auto shown = [&](int32_t entry) {
            OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(s.w.Companion(), entry);
            EXPECT_NE(bone, nullptr) << entry;
            return bone && !(bone->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay);
        };
        // Her own frame keeps entry 2 (the arrow in her hand) hidden.
        ASSERT_TRUE(shown(7)) << registered;
        ASSERT_TRUE(shown(9)) << registered;
        s.On(1);
        // Walks through all twelve entries and not just the changed ones, so hiding a wrong entry
        // fails too. Entry 2 is expected hidden as before, and entry 10 must be shown.
        for (int32_t n = 0; n < s.w.c.skeletonBones; ++n)
            EXPECT_EQ(shown(n), n != 2 && n != 7 && n != 9) << n << " " << registered;
        EXPECT_EQ(s.Target() == s.w.Mark(object), registered);
    }
}

// The lookup decides about the lines and the walk together: without the object under key 0 neither
// happens. The target is compared with its earlier value because she may have had one before the
// request.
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

namespace level_companion_test
{
// ---------------------------------------------------------------- 2600

Stretch Make2600()
{
    return Stretch(LevelLayout::Controller2600, 0x3d710260u, leveltest::Keys2600(), 2600, {260101}, 208, 6, {});
}

// Two conditions are tested in two worlds. In the first the object is registered but completion 0
// is missing. In the second completion 0 is there and the object comes late. A failed lookup
// leaves the interaction open, so a later activation may try again, and a successful one closes
// it.
TEST_F(CompanionControllers, Controller2600InteractionWaitsForCompletionZeroThenRetriesTheLookupUntilFound)
{
    Stretch s = Make2600();
    const uint32_t object = s.w.AddMark({6, 6, 0});
    s.w.Load();
    const uint32_t before = s.w.c.Vars().Get(tw::o_MoveTarget);
    s.On(2);
    s.w.RegisterIoKey(object, 2601);
    s.On(2);
    EXPECT_TRUE(log.Lines().empty()) << "completion 0 not handled: no lookup";
    EXPECT_EQ(s.w.c.Vars().Get(tw::o_MoveTarget), before);

    Stretch t = Make2600();
    const uint32_t late = t.w.AddMark({6, 6, 0});
    t.w.Load();
    OBJ_tdst_GameObject* her = t.w.Companion();
    t.Done(0);
    t.On(2);
    t.On(2);
    EXPECT_TRUE(log.Lines().empty()) << "nothing registered under 2601 yet";
    EXPECT_EQ(t.Word(196), 0u);
    t.w.RegisterIoKey(late, 2601);
    t.On(2);
    EXPECT_EQ(t.Target(), t.w.Mark(late)) << "the next activation finds it";
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{260101, 2, her}}));
    t.Done(4);
    t.On(2);
    EXPECT_EQ(log.Lines().size(), 1u) << "then never again";
    EXPECT_EQ(t.Target(), t.w.Mark(late));
}

// The first escort goes to o_Place3 and after 3 s to o_Place4. It is started again after 13.5 s,
// before its 15 s are over. The second keeps her at o_Place3, and the 14 s check would fail if the
// time still ran from the first start.
TEST_F(CompanionControllers, Controller2600SecondEscortRestartsItsTimerAndDialogueButSkipsTheThreeSecondStep)
{
    Stretch s = Make2600();
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    const std::vector<Heard> escort{{260101, 3, her}, {260101, 4, hero}, {260101, 5, her}, {260101, 6, hero},
                                    {260101, 7, her}};
    s.Done(1);
    EXPECT_EQ(s.Target(), s.Place(3));
    EXPECT_EQ(HeardOf(log), escort);
    s.w.Run(2.5f);
    EXPECT_EQ(s.Target(), s.Place(3));
    s.w.Run(1.0f);
    EXPECT_EQ(s.Target(), s.Place(4)) << "3 s in";
    s.w.Run(10.0f);
    s.Done(1);
    EXPECT_EQ(s.Target(), s.Place(3)) << "the second escort starts again";
    // The first dialogue has five entries, so the repeat begins at entry 5 and must be the same
    // five again.
    EXPECT_EQ(HeardOf(log, 5), escort) << "with its dialogue";
    s.w.Run(14.0f);
    EXPECT_EQ(s.Target(), s.Place(3)) << "no 3 s step the second time, and its 15 s count from the restart";
    s.w.Run(1.5f);
    EXPECT_EQ(s.Target(), s.Place(2));
    EXPECT_EQ(s.Word(36), 0u) << "the escort ended";
}

/// A run-time copy of the companion made main actor 1 (as a script that
/// replaces her does).
OBJ_tdst_GameObject* CompanionCopyAsMainActor(LevelWorld& w)
{
    const MATH_tdst_Vector at{1, 1, 0};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(w.Companion(), &at, w.Companion());
    AI_EvalFunc_AISetMainActor_C(copy, 1);
    return copy;
}

// The controller keeps a reference to her in word 236, written by its init. The reload makes that
// reference point to the first copy. That copy is then destroyed, and the next line must come from
// the second one, not from the stale reference.
TEST_F(CompanionControllers, Controller2600ReReadsHerWhenTheCachedCompanionIsGone)
{
    Stretch s = Make2600();
    s.w.Load();
    OBJ_tdst_GameObject* first = CompanionCopyAsMainActor(s.w);
    s.w.Reload();
    s.w.Frame();
    ASSERT_EQ(s.Word(236), enemy::RefOf(first)) << "the init keeps the copy as her";
    // The second copy is made and given the role before the first is destroyed, so a main actor 1
    // exists at each step.
    OBJ_tdst_GameObject* second = CompanionCopyAsMainActor(s.w);
    AI_EvalFunc_OBJ_Destroy_C(first);
    s.w.Frame();
    log.Clear();
    s.On(0);
    s.On(1);
    const std::vector<Heard> heard = HeardOf(log);
    // An ASSERT, since the next line reads element 1 of the list.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (Heard{260101, 1, second})) << "the main actor that replaced the freed one speaks";
}

// The repeated activations before the reload are silent and move nobody. After it the same two
// indexes act as if new, although a save was broadcast. The indexes are sent in the opposite order
// the second time, which is why the lines read 0, 1, 1, 0.
TEST_F(CompanionControllers, Controller2600StretchKeepsNothingAcrossAReload)
{
    Stretch s = Make2600();
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    s.On(0);
    EXPECT_EQ(s.Target(), s.Place(2));
    EXPECT_EQ(s.Combat(), 0);
    s.On(5);
    EXPECT_EQ(s.Combat(), 1);
    s.On(1);
    s.On(4);
    EXPECT_EQ(s.Target(), s.Place(1));
    s.On(0);
    s.On(1);
    EXPECT_EQ(s.Target(), s.Place(1)) << "first actions only once";
    s.w.SaveBroadcast(s.controller);
    s.w.Reload();
    s.w.Frame();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.On(1);
    s.On(0);
    EXPECT_EQ(s.Target(), s.Place(2)) << "no record: index 0's first action again";
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{260101, 0, hero}, {260101, 1, her}, {260101, 1, her}, {260101, 0, hero}}));
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 7200

constexpr uint32_t kSave7200 = 0x3d7f7200u;

// The save key goes to byte 16 unless the caller has already put a word there, and the three spots
// follow from byte 24.
Stretch Make7200(std::map<uint32_t, uint32_t> words)
{
    words.emplace(16, kSave7200);
    return Stretch(LevelLayout::Controller7200, 0x3d710720u, leveltest::Keys7200(), 7200, {720101}, 24, 3, words);
}

// The gate is flag 18 of the Actor_Manager, not a variable of the controller. Setting it directly
// skips completion 3, so the completed word stays 0 for the test that follows.
void OpenGate7200(Stretch& s)
{
    Actor_Manager_fnv_SetFlag(s.w.c.Object(enemytest::kActorManagerKey), 18, 1);
}

// With flag 18 clear the controller listens to one request only, the 352 of sub-id 7203, and only
// while completion 3 is not yet marked. That request sets flag 18, clears flag 25 and is then
// handled like a normal completion.
TEST_F(CompanionControllers, Controller7200ClosedGatePassesOnlyTheCompletionThatOpensIt)
{
    Stretch s = Make7200();
    s.w.Load();
    OBJ_tdst_GameObject* actors = s.w.c.Object(enemytest::kActorManagerKey);
    // Set beforehand, so that the clearing of flag 25 by completion 3 can be observed.
    Actor_Manager_fnv_SetFlag(actors, 25, 1);
    ASSERT_FALSE(ActorFlag(s.w, 18));
    const uint32_t target = s.w.c.Vars().Get(tw::o_MoveTarget);
    s.On(0);
    s.Done(0);
    s.Done(2);
    s.Done(4);
    // The three words are joined with OR, so a single bit in any of them makes the result differ
    // from 0.
    EXPECT_EQ(s.Word(0) | s.Word(4) | s.Word(12), 0u) << "every other request is dropped";
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(s.w.c.Vars().Get(tw::o_MoveTarget), target);
    EXPECT_FALSE(ActorFlag(s.w, 18));

    s.Done(3);
    EXPECT_TRUE(ActorFlag(s.w, 18)) << "7203 opens the gate";
    EXPECT_FALSE(ActorFlag(s.w, 25));
    EXPECT_EQ(s.Word(0), 8u) << "and is handled as completion 3 in the same pass";
    EXPECT_EQ(s.Target(), s.Place(1));

    // Completion 3 is kept: once the gate is closed again, 7203 no longer opens it.
    Actor_Manager_fnv_SetFlag(actors, 18, 0);
    s.w.Reload();
    s.w.Frame();
    EXPECT_EQ(s.Word(0), 8u);
    s.Done(3);
    EXPECT_FALSE(ActorFlag(s.w, 18)) << "completion 3 was handled before: dropped too";
    s.On(0);
    EXPECT_EQ(s.Word(12), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

// Completion 3 decides whether completions 0 and 1 move her at all, and completion 2 decides where
// to: o_Spot1 before it, o_Spot2 after it. Only the first completion 2 speaks.
TEST_F(CompanionControllers, Controller7200CompletionsChooseTheirPlaceByCompletionsTwoAndThree)
{
    Stretch s = Make7200();
    s.w.Load();
    OBJ_tdst_GameObject* her = s.w.Companion();
    OpenGate7200(s);
    const uint32_t before = s.w.c.Vars().Get(tw::o_MoveTarget);
    s.Done(1);
    EXPECT_EQ(s.Word(0), 2u) << "completion 1 before 3 only sets its bit";
    EXPECT_EQ(s.w.c.Vars().Get(tw::o_MoveTarget), before);
    s.Done(3);
    EXPECT_EQ(s.Target(), s.Place(1));
    s.Done(0);
    s.Done(1);
    EXPECT_EQ(s.Target(), s.Place(1)) << "after completion 3: to o_Spot1 while completion 2 is not handled";
    s.Done(2);
    EXPECT_EQ(s.Target(), s.Place(2));
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{720101, 2, her}}));
    s.Done(0);
    s.Done(2);
    EXPECT_EQ(s.Target(), s.Place(2)) << "then to o_Spot2";
    EXPECT_EQ(log.Lines().size(), 1u) << "completion 2's line once";
}

// The two passes differ in whether index 0 was switched on before the save. That is enough to keep
// index 3 from teleporting her later, so the started record must have survived the reload. In both
// passes the line of index 0 is heard once in all.
TEST_F(CompanionControllers, Controller7200StretchWithAReloadInTheMiddle)
{
    for (bool indexZeroFirst : {false, true})
    {
        log.Clear();
        Stretch s = Make7200();
        s.w.Load();
        OBJ_tdst_GameObject* her = s.w.Companion();
        OpenGate7200(s);
        if (indexZeroFirst) s.On(0);
        s.w.SaveBroadcast(s.controller);
        s.w.Reload();
        s.w.Frame();
        // The gate is opened again after the reload, so the rest of the test does not depend on
        // whether the actor flags survive it.
        OpenGate7200(s);
        s.On(3);
        EXPECT_EQ(s.At(3), !indexZeroFirst) << "index 3 teleports her only while index 0 was never switched on";
        if (!indexZeroFirst)
        {
            EXPECT_EQ(s.Combat(), 1);
        }
        s.On(0);
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{720101, 0, her}})) << "index 0's line once, the record kept";
        s.Off(2);
        EXPECT_TRUE(s.Follows()) << "the hero stands: index 2 off sends her after him";
        s.Off(4);
        EXPECT_EQ(s.Combat(), 0) << "and index 4 off forbids fighting";
        EXPECT_TRUE(s.Follows());
    }
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 6200

constexpr uint32_t kSave6200 = 0x3d7f6200u;

// This stretch has no places, so the position 0 given for them is not used and calling Place()
// would throw.
Stretch Make6200()
{
    return Stretch(LevelLayout::Controller6200, 0x3d710620u, leveltest::Keys6200(), 6200, {620101, 620102, 620201},
                   0, 0, {{20, kSave6200}});
}

// Here the request number in l_Int1 decides what happens, not the message id. The same id 9 is
// taken with 350 and ignored with 351, and id 40 works for 352.
TEST_F(CompanionControllers, Controller6200TakesRequestsUnderAnyIdAndNever351)
{
    Stretch s = Make6200();
    s.w.Load();
    OBJ_tdst_GameObject* camera = s.w.Camera();
    // Builds the message by hand, because the usual senders choose the id themselves. The sub-id
    // is the full number with the base, 6201 and not 1.
    auto send = [&](int32_t id, int32_t request, int32_t subId) {
        AI_tdst_Message m{};
        m.l_Id = id;
        m.l_Int1 = request;
        m.l_Int2 = subId;
        AI_EvalFunc_MSGSend_C(s.w.Model(s.controller), &m);
        s.w.Frame();
    };
    send(9, 350, 6201);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{620201, 0, camera}})) << "id 9 carrying 350";
    EXPECT_EQ(s.Word(8), 2u);
    send(9, 351, 6201);
    s.Off(1);
    EXPECT_EQ(s.Word(8), 2u) << "351 is never taken";
    send(40, 352, 6201);
    s.Done(1);
    s.Done(0);
    s.Done(0);
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{620101, 0, camera}, {620102, 0, s.w.Hero()}}))
        << "a second completion of an index plays nothing";
    EXPECT_EQ(s.Word(4), 3u);
    s.On(1);
    // The third entry was the last: index 1 was already started by the hand-made message, so a
    // normal activation adds nothing.
    EXPECT_EQ(log.Lines().size(), 3u);
}

// The same activation and completion are sent before and after the reload. The activation speaks
// once because its started bit is kept, and the completion speaks twice because its bit is lost.
TEST_F(CompanionControllers, Controller6200StretchWithAReloadInTheMiddle)
{
    Stretch s = Make6200();
    s.w.Load();
    OBJ_tdst_GameObject* camera = s.w.Camera();
    s.On(1);
    s.Done(1);
    s.w.Reload();
    s.w.Frame();
    s.On(1);
    s.Done(1);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{620201, 0, camera}, {620101, 0, camera}, {620101, 0, camera}}))
        << "its started word is kept, its completed word is not";
    EXPECT_EQ(s.Word(16), 2u);
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 1200

constexpr uint32_t kSave1200 = 0x3d7f1200u;

Stretch Make1200()
{
    return Stretch(LevelLayout::Controller1200, 0x3d710120u, leveltest::Keys1200(), 1200, {120101, 120102}, 0, 0,
                   {{20, kSave1200}});
}

// Both instances start task 1 from the same activation, and both tasks must end when their time is
// over, between 8 and 9 s. Game flag 7 only decides which of them may speak, so a silent task must
// not stay pending.
TEST_F(CompanionControllers, Controller1200TaskOneEndsAfterItsTimeWithOrWithoutLines)
{
    // Two instances of the stretch: the second finds game flag 7 set by the first.
    Stretch s = Make1200();
    const size_t twin = s.w.AddModel(LevelLayout::Controller1200, 0x3d710121u, leveltest::Keys1200(),
                                     {{20, kSave1200 + 1}});
    s.w.Load();
    EXPECT_EQ(s.w.GameStateWord(232), 4u) << "the init writes word 232";
    OBJ_tdst_GameObject* camera = s.w.Camera();
    s.On(1);
    EXPECT_EQ(s.Word(8), 2u);
    EXPECT_EQ(s.w.Word(twin, 8), 2u);
    s.w.Run(8.0f);
    EXPECT_TRUE(log.Lines().empty());
    s.w.Run(1.0f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{120102, 1, camera}})) << "one line for both: game flag 7";
    EXPECT_EQ(s.Word(8), 0u);
    EXPECT_EQ(s.w.Word(twin, 8), 0u) << "the twin's task ended silent";
}

// Three ways to reach completion 0. Completion 1 handled earlier silences it. An earlier
// completion 0 silences it through game flag 6, which still holds after the reload, so the one
// line counted in that case is the first one.
TEST_F(CompanionControllers, Controller1200CompletionZeroPlaysOncePerGameAndNotAfterCompletionOne)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> before;  ///< completions first
        bool reload;                  ///< a save and reload before completion 0
        size_t lines;
    } cases[] = {
        {"alone", {}, false, 1},
        {"after completion 1", {1}, false, 0},
        {"after itself, across a reload (flag 6)", {0}, true, 1},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        Stretch s = Make1200();
        s.w.Load();
        for (int32_t n : c.before) s.Done(n);
        if (c.reload)
        {
            s.w.Reload();
            s.w.Frame();
        }
        s.Done(0);
        EXPECT_EQ(log.Lines().size(), c.lines) << c.name;
        for (const Heard& h : HeardOf(log)) EXPECT_EQ(h, (Heard{120101, 1, s.w.Camera()})) << c.name;
        // The comparison binds tighter than the conditional operator, so this expects 1 only for
        // the case that sent completion 1 and 0 for the others.
        EXPECT_EQ(s.w.GameStateWord(140), c.before == std::vector<int32_t>{1} ? 1u : 0u) << c.name;
    }
}

// Task 0 speaks only while index 0 is on and the hero is available. The test takes away one
// condition at a time and expects the task bit, 1, to stay set, so the task is postponed and not
// lost.
TEST_F(CompanionControllers, Controller1200TaskZeroWaitsForTheHeroAndForIndexZero)
{
    Stretch s = Make1200();
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    // Off then on in one pass: handled newest first, so the index ends off.
    s.w.Leave(0);
    s.w.Enter(0);
    s.w.Run(3.0f);
    EXPECT_TRUE(log.Lines().empty()) << "index 0 is off: task 0 waits";
    EXPECT_EQ(s.Word(8), 1u);
    s.w.Reload();
    s.w.Frame();
    EXPECT_EQ(s.Word(8), 1u) << "the task is kept";
    // The hero dies before the index is switched on again. The first condition is then met and
    // only the second is missing.
    Kaelor_fnv_Die(hero, 1, -2, 0, 0, 30.0f, 0);
    s.On(0);
    s.w.Run(2.0f);
    EXPECT_TRUE(log.Lines().empty()) << "the hero is not available: task 0 waits";
    EXPECT_EQ(s.Word(8), 1u);
}

// Task 1 needs between 8 and 9 s. Five before the reload and three after it make 8, still silent,
// and one more second brings the line. The 40 s of the reload are not counted.
TEST_F(CompanionControllers, Controller1200StretchWithAReloadInTheMiddle)
{
    Stretch s = Make1200();
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* camera = s.w.Camera();
    s.On(1);
    s.w.Run(5.0f);
    s.w.Reload(40.0f);
    s.w.Run(3.0f);
    EXPECT_TRUE(log.Lines().empty()) << "task 1 resumes with the time it had left";
    s.w.Run(1.0f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{120102, 1, camera}}));
    s.On(0);
    s.Done(0);
    s.Done(1);
    EXPECT_EQ(HeardOf(log, 1), (std::vector<Heard>{{120101, 0, hero}, {120101, 1, camera}}));
    EXPECT_EQ(s.w.GameStateWord(140), 1u);
}
}  // namespace level_companion_test

namespace level_companion_test
{
// ---------------------------------------------------------------- 5100

constexpr uint32_t kSave5100 = 0x3d7f5100u;

Stretch Make5100(std::map<uint32_t, uint32_t> words)
{
    words.emplace(40, kSave5100);
    return Stretch(LevelLayout::Controller5100, lvl::kModel5100, leveltest::Keys5100(), 5100,
                   {510201, 510202, 510203, 510301, 510401, 510501, 510502}, 52, 13, words, 34, 31);
}

// Completion 2 and index 15 each leave an interaction open, kept as bits 12 and 13 of word 20. A
// restore repairs the lower one only. The word therefore goes from 0x3000 to 0x2000 after the
// first reload and to 0 after the second, and the answer to the IO_Manager is 1 until both are
// gone.
TEST_F(CompanionControllers, Controller5100BothRestoreBitsArePutRightOnePartPerRestore)
{
    Stretch s = Make5100({{44, 1}});
    const uint32_t object5103 = s.w.AddMark({5, 5, 0}), object5111 = s.w.AddMark({7, 5, 0});
    s.w.Load();
    s.w.RegisterIoKey(object5103, 5103);
    s.w.RegisterIoKey(object5111, 5111);
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.Done(0);
    s.Done(2);
    EXPECT_EQ(s.Target(), s.w.Mark(object5103)) << "completion 2 sends her to the object of IO key 5103";
    s.Done(1);
    s.On(15);
    EXPECT_EQ(s.Target(), s.w.Mark(object5111)) << "index 15 after completion 1: to the object of 5111";
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{510202, 6, her}, {510202, 13, hero}, {510401, 2, hero},
                                                {510401, 3, her}}));
    EXPECT_EQ(s.Asked(), 0) << "the answer follows the last save";
    s.w.SaveBroadcast(s.controller);
    s.w.Frame();
    EXPECT_EQ(s.Word(20) & (3u << 12), 3u << 12);
    EXPECT_EQ(s.Asked(), 1);

    s.w.Reload();
    s.w.Frame();
    EXPECT_TRUE(s.At(1)) << "the first part teleports her to o_Spot1";
    EXPECT_EQ(s.Word(4) & (1u << 3), 1u << 3) << "and marks completion 3";
    EXPECT_EQ(s.Word(20) & (3u << 12), 1u << 13) << "bit 13 stays for a later restore";
    EXPECT_EQ(s.Asked(), 1) << "so the answer stays yes";
    EXPECT_EQ(s.Word(44), 0u);
    // The count is still the four lines from before the reload, so the first part of the restore
    // is silent. The second part speaks one.
    EXPECT_EQ(log.Lines().size(), 4u);

    // Saves again so that the record holds only bit 13. The next reload then has exactly the
    // second part to repair.
    s.w.SaveBroadcast(s.controller);
    s.w.Reload();
    s.w.Frame();
    EXPECT_TRUE(s.At(5)) << "the second part teleports her to o_Spot5";
    EXPECT_EQ(s.Word(4) & (1u << 11), 1u << 11) << "completion 11 is run and marked, without a lookup";
    EXPECT_EQ(HeardOf(log, 4), (std::vector<Heard>{{510401, 4, s.w.Companion()}}));
    EXPECT_EQ(s.Word(12), 0u) << "no object under 5112: no follow-up";
    EXPECT_EQ(s.Word(20) & (3u << 12), 0u);
    EXPECT_EQ(s.Asked(), 0);
}

TEST_F(CompanionControllers, Controller5100IndexesTwoToFourSpeakOnceBetweenCompletionsZeroAndTwo)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> completions;  ///< handled before the activations
        std::vector<int32_t> lines;        ///< companion lines of bank 510202 heard, in order
    } cases[] = {
        {"before completion 0", {}, {}},
        {"after completion 0", {0}, {3, 5, 7}},
        {"after completions 0 and 2", {0, 2}, {}},
        {"completion 17 silences index 3", {0, 17}, {3, 7}},
        {"completion 4 silences index 4", {0, 4}, {10, 3, 5}},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        Stretch s = Make5100();
        s.w.Load();
        for (int32_t n : c.completions) s.Done(n);
        // The three indexes are sent twice in the same order. The second round must add nothing,
        // which is the "once" of the test name.
        for (int k = 0; k < 2; ++k)
            for (int32_t n : {2, 3, 4}) s.On(n);
        std::vector<int32_t> lines;
        for (const Heard& h : HeardOf(log))
        {
            EXPECT_EQ(h.bank, 510202u) << c.name;
            if (h.speaker == s.w.Companion()) lines.push_back(h.line);
            if (h.speaker == s.w.Hero())
            {
                EXPECT_EQ(h.line, 4) << c.name;
            }
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Index 8 and completion 2 lead to the same interaction, and either may be the one that finds the
// object. Whichever does sets bit 14, and after that neither sends her again. Completion 12 gives
// her another target in between, so a second sending would be noticed.
TEST_F(CompanionControllers, Controller5100IndexEightAndCompletionTwoSendHerToKey5103Once)
{
    for (bool byIndex : {false, true})
    {
        log.Clear();
        Stretch s = Make5100();
        const uint32_t object = s.w.AddMark({5, 5, 0});
        s.w.Load();
        s.Done(0);
        if (byIndex)
        {
            s.Done(2);
            EXPECT_TRUE(log.Lines().empty()) << "nothing registered yet";
            s.w.RegisterIoKey(object, 5103);
            s.On(8);
        }
        else
        {
            s.w.RegisterIoKey(object, 5103);
            s.On(8);
            EXPECT_TRUE(log.Lines().empty()) << "index 8 needs completion 2";
            s.Done(2);
        }
        EXPECT_EQ(s.Target(), s.w.Mark(object));
        s.Done(12);
        s.On(8);
        s.Done(2);
        EXPECT_EQ(s.Target(), s.Place(5)) << "bit 14 keeps the twin from sending her again";
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{510202, 6, s.w.Companion()}, {510202, 13, s.w.Hero()}}))
            << "index first " << byIndex;
    }
}

// Follow-up 11 starts only when completion 11 finds the object of key 5112. The hero speaks at
// once and she answers after 15 s: 14 s before the reload and 0.5 s after it are silent, and the
// next second passes the mark. It goes on running without lines until index 16 ends it.
TEST_F(CompanionControllers, Controller5100FollowUpElevenSpeaksOncePerRecordAndEndsOnlyThroughIndexSixteen)
{
    Stretch s = Make5100();
    const uint32_t object = s.w.AddMark({5, 5, 0});
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.Done(11);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{510401, 4, her}})) << "line 4 even without the object";
    EXPECT_EQ(s.Word(12), 0u) << "no follow-up without it";
    s.w.RegisterIoKey(object, 5112);
    s.Done(11);
    EXPECT_EQ(s.Target(), s.w.Mark(object));
    std::vector<Heard> heard{{510401, 4, her}, {510401, 4, her}, {510401, 6, hero}};
    EXPECT_EQ(HeardOf(log), heard) << "the hero's line 6 at once";
    s.w.Run(14.0f);
    EXPECT_EQ(HeardOf(log), heard);
    s.w.SaveBroadcast(s.controller);
    s.w.Reload(60.0f);
    s.w.Run(0.5f);
    EXPECT_EQ(HeardOf(log), heard) << "after the reload: line 6 not again, her lines still 1 s away";
    s.w.Run(1.0f);
    heard.insert(heard.end(), {{510401, 7, her}, {510401, 6, her}});
    EXPECT_EQ(HeardOf(log), heard);
    s.w.Run(30.0f);
    EXPECT_EQ(HeardOf(log), heard) << "once per record";
    EXPECT_EQ(s.Word(12), 1u << 11) << "the follow-up still runs";
    // Registered once more because index 16 looks the object up, and the test should not depend on
    // what the reload left of the first registration.
    s.w.RegisterIoKey(object, 5112);
    s.On(16);
    s.w.Frame();
    EXPECT_EQ(s.Word(12), 0u) << "index 16 ends it";
    heard.push_back({510401, 5, hero});
    EXPECT_EQ(HeardOf(log), heard);
    EXPECT_EQ(s.Target(), s.w.Mark(object));
}

// One completion has a part that runs each time and a part that runs once. Index 22 switches the
// evasive moves on again and completion 12 changes her target, so the repeat can show that only
// the switch is touched, with no teleport and no second line.
TEST_F(CompanionControllers, Controller5100CompletionSixSwitchesEvasiveOffEveryTimeAndMovesHerOnce)
{
    Stretch s = Make5100();
    s.w.Load();
    s.Done(6);
    EXPECT_TRUE(s.At(3));
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{510301, 8, s.w.Companion()}}));
    s.Done(12);
    s.On(22);
    EXPECT_EQ(s.w.c.Vars().Get(tw::b_EvasiveAllowed), 1) << "index 22 switches them on";
    s.Done(6);
    EXPECT_EQ(s.w.c.Vars().Get(tw::b_EvasiveAllowed), 0) << "completion 6 again: off again";
    EXPECT_EQ(s.Target(), s.Place(5)) << "but she stays on her way to o_Spot5";
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Task 24 lasts 4 s: 2 s before the reload, then 1.5 s in which she stays, then the second that
// sends her on. Follow-up 16 waits 3 s, and the repeated completion 16 must neither teleport her
// nor play its dialogue again.
TEST_F(CompanionControllers, Controller5100StretchWithAReloadInTheMiddle)
{
    Stretch s = Make5100();
    s.w.Load();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.On(0);
    EXPECT_TRUE(s.Follows());
    s.On(24);
    EXPECT_TRUE(s.At(10)) << "index 24 teleports her to o_Spot10";
    s.w.Run(2.0f);
    s.w.Reload(50.0f);
    s.w.Run(1.5f);
    EXPECT_TRUE(s.At(10)) << "task 24 resumes with 2 s left";
    s.w.Run(1.0f);
    EXPECT_EQ(s.Target(), s.Place(9));
    s.Done(16);
    EXPECT_TRUE(s.At(11));
    s.w.Run(3.5f);
    EXPECT_EQ(s.Target(), s.Place(12)) << "follow-up 16 at 3 s";
    s.Done(16);
    EXPECT_EQ(s.Target(), s.Place(12)) << "completion 16 only the first time";
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{510201, 0, her},
                                                {510201, 1, hero},
                                                {510502, 0, her},
                                                {510502, 1, hero},
                                                {510502, 2, hero},
                                                {510502, 3, hero},
                                                {510502, 4, her},
                                                {510502, 5, hero}}));
}
}  // namespace level_companion_test

namespace level_companion_test
{
// Actions that need her must leave their bits alone when she is missing, or they could not happen
// later. Bit 14 of word 20 is the one that would close the interaction with key 5103. Completion 5
// is spoken by the hero and does not depend on her.
TEST_F(CompanionControllers, Controller5100WithoutTheCompanionHerActionsWaitAndTheHeroLineStillPlays)
{
    Stretch s = Make5100();
    const uint32_t object = s.w.AddMark({5, 5, 0});
    s.w.Load(false);
    s.w.RegisterIoKey(object, 5103);
    s.Done(0);
    s.Done(2);
    s.On(8);
    EXPECT_TRUE(log.Lines().empty()) << "index 8 and completion 2 need her";
    EXPECT_EQ(s.Word(20) & (1u << 14), 0u) << "so the interaction is still to come";
    s.Done(5);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{510202, 22, s.w.Hero()}})) << "completion 5 is the hero's";
    s.Done(5);
    EXPECT_EQ(log.Lines().size(), 1u) << "at the first completion 5 only";
}
}  // namespace level_companion_test
