// Level_Controller_0to34 on a kit stretch: its bare indexes sent by the
// Sector_Manager as the hero enters and leaves sectors and by interactive
// objects notifying the IO_Manager, its gate in the Actor_Manager's flag
// word, the companion's orders read from her variables, the lines read from
// the voice manager, the messages the camera and the receiver find in their
// boxes, and its saves and reloads done as the game does them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/enemies/actors/ActorManagerVars.h"
#include "scripts/levels/LVLcontroller0to34.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_controller_0to34_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::VoiceLog;
using V = MATH_tdst_Vector;
namespace tw = talwe;

constexpr uint32_t kModel = 0x3d710340u, kRegistrarModel = 0x3d710400u, kReceiverModel = 0x3d710341u,
                   kSaveKey = 0x3d7f0034u;
// Offsets taken from the variables' struct, so they follow its layout. Each word holds one bit per
// index, which Bit reads.
constexpr uint32_t kCompleted = offsetof(lvl::LC0to34Vars, ul_Completed),
                   kActive = offsetof(lvl::LC0to34Vars, ul_Active),
                   kBehaviours = offsetof(lvl::LC0to34Vars, ul_Behaviours),
                   kTasks = offsetof(lvl::LC0to34Vars, ul_Tasks), kStates = offsetof(lvl::LC0to34Vars, ul_States),
                   kStarted = offsetof(lvl::LC0to34Vars, ul_Started);
constexpr int32_t kBanks[] = {210001, 210101, 210102, 210201, 210301, 210401, 450101};
constexpr int32_t kIoKeys[] = {2, 4, 6, 8, 10, 18};

// A spoken line cut down to what the tests compare. The speaker is compared by address, so two
// such lists can be matched in full only while they come from the same loaded world.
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
// Keeps the order of the log, which the tests rely on when they compare whole lists. The log
// belongs to the fixture and not to a stretch, so tests with several stretches clear it between
// them.
std::vector<Heard> HeardOf(const VoiceLog& log)
{
    std::vector<Heard> out;
    for (const VoiceLog::Line& l : log.Lines()) out.push_back({l.bank, l.line, l.speaker});
    return out;
}

/// The companion's orders as her variables hold them.
struct Orders
{
    OBJ_tdst_GameObject* target;
    bool follows;
    int32_t combat;
    int32_t evasive;
    bool operator==(const Orders&) const = default;
};
// Lets a failed comparison print the orders in words.
std::ostream& operator<<(std::ostream& os, const Orders& o)
{
    return os << "{to " << o.target << (o.follows ? " following" : "") << " combat " << o.combat << " evasive "
              << o.evasive << "}";
}

class Level0to34 : public leveltest::LevelVoiceRoad
{
};

/// The stretch: the controller with its 17 places, its receiver, the seven
/// banks, a sector per index 0 to 35 (and one of id -5) away from the hero,
/// marks for the objects of its IO keys (registered by RegisterIo).
struct Stretch
{
    // Only lays the stretch out: each test calls Load itself, after any additions. Gates is the
    // whole flag word of the Actor_Manager, by default with the controller's own bit and no other.
    explicit Stretch(int32_t gates = 1 << lvl::kGateBit0to34, std::map<uint32_t, uint32_t> gameState = {})
    {
        w.c.e.actorManager.Set(enemy::actors::i_Flags, gates);
        // Preset words of the game state, by byte position, in place before the load so that the
        // controller's init already finds them.
        for (const auto& [pos, value] : gameState) w.GameState()[pos] = value;
        for (int32_t bank : kBanks) AddBank(bank);
        // A grid five wide with 2 m steps: k = 0 is at (-4, -4) and k = 16 at (-2, 2). The row
        // comes from the integer division k / 5, so it must be done before the cast to float.
        for (int k = 0; k < 17; ++k)
            spots[k] = w.AddMark({-4.0f + 2.0f * float(k % 5), -4.0f + 2.0f * float(k / 5), 0});
        for (int32_t key : kIoKeys) io[key] = w.AddMark({4.0f, -4.0f + float(key) * 0.4f, 0});
        receiver = w.AddModel(LevelLayout::PlainController, kReceiverModel, {});
        // The sectors stand 3 m apart from x = 100 on, index 35 at x = 205. The hero is never
        // inside one by accident, and requests come from Enter and Leave alone.
        for (int32_t id = 0; id <= 35; ++id) sectorOf[id] = w.AddSector(id, {100.0f + 3.0f * float(id), 0, -0.5f});
        sectorOf[-5] = w.AddSector(-5, {220.0f, 0, -0.5f});
        // The receiver has to be added before this line, as its key goes into the controller's
        // word at byte 56.
        std::map<uint32_t, uint32_t> words{{60, kSaveKey}, {56, w.ModelKey(receiver)}};
        // The places fill bytes 72 to 136, one word each, in the order that Spot counts them.
        for (int k = 0; k < 17; ++k) words[72 + 4 * uint32_t(k)] = spots[k];
        controller = w.AddModel(LevelLayout::Controller0to34, kModel, leveltest::Keys0to34(), words);
    }
    void AddBank(int32_t bank)
    {
        std::map<uint32_t, uint32_t> words{{0, uint32_t(bank)}};
        for (int32_t k = 0; k < 40; ++k) words[8 + 4 * uint32_t(k)] = 0x00d0c700u + uint32_t(k);
        leveltest::ModelKeys keys;
        keys.init = 0x640008b7u;
        keys.exit = 0x640008b8u;
        // The remainder gives each of the seven banks its own model key: 210001 adds 13393, 210101
        // adds 13493 and 450101 adds 56885. A new bank must not share its remainder with one of
        // these.
        w.AddModel(LevelLayout::Registrar, kRegistrarModel + uint32_t(bank % 0x10000), keys, words);
    }
    // Kept out of the constructor so that a test can run with the objects still unknown to the
    // IO_Manager and register them later. Tests call it after Load.
    void RegisterIo()
    {
        for (const auto& [key, mark] : io) w.RegisterIoKey(mark, key);
    }
    /// Request 350 / 351 of index n from the Sector_Manager, then a frame.
    void On(int32_t n)
    {
        // Works for the indexes that have a sector, 0 to 35 and -5; at() throws for others.
        w.Enter(sectorOf.at(n));
        w.Frame();
    }
    void Off(int32_t n)
    {
        w.Leave(sectorOf.at(n));
        w.Frame();
    }
    /// Request 352 of index n from an interactive object, then a frame.
    void Done(int32_t n)
    {
        // Needs no sector, so any index can be sent, -1 included.
        w.Notify(n);
        w.Frame();
    }
    uint32_t Word(uint32_t pos) const { return w.Word(controller, pos); }
    // Valid for n from 0 to 31, the width of the word.
    bool Bit(uint32_t pos, int32_t n) const { return (Word(pos) >> n) & 1u; }
    // Counts from 1 like the o_Spot names, so Spot(3) is spots[2], the word at byte 80.
    OBJ_tdst_GameObject* Spot(int32_t k) const { return w.Mark(spots[k - 1]); }
    OBJ_tdst_GameObject* Io(int32_t key) const { return w.Mark(io.at(key)); }
    Orders Her() const
    {
        // Bit 0 of the move flags says that she follows her target; the other bits are left out of
        // the comparison. The variables are read afresh, so the answer holds for the frame just
        // run.
        const auto& v = w.c.Vars();
        return {AI2C_RefToObject(uint32_t(v.Get(tw::o_MoveTarget))), (v.Get(tw::ul_MoveFlags) & 1) != 0,
                v.Get(tw::b_CombatAllowed), v.Get(tw::b_EvasiveAllowed)};
    }
    int Received(int32_t id) const { return companiontest::MessageProbe(w.Model(receiver)).Count(id); }

    LevelWorld w;
    uint32_t spots[17]{};
    std::map<int32_t, uint32_t> io;
    std::map<int32_t, size_t> sectorOf;
    size_t receiver = 0, controller = 0;
};

/// The companion's orders each time they change, and the lines heard.
struct Trail
{
    // The orders at the start are the yardstick and are not recorded, so the list begins with the
    // first change. The trail refers to the stretch, which has to outlive it.
    explicit Trail(const Stretch& s) : s(s) { last = s.Her(); }
    void Sample()
    {
        // Sees the state at the moment of the call: orders that change and change back between two
        // samples leave no entry.
        const Orders now = s.Her();
        if (now == last) return;
        orders.push_back(now);
        last = now;
    }
    const Stretch& s;
    Orders last{};
    std::vector<Orders> orders;
};

// ---------------------------------------------------------------- requests

TEST_F(Level0to34, GateBitSevenDecidesWhetherAnyRequestIsTaken)
{
    // With the gate open, indexes 2 and 17 are started but only 17 is still active, since 2 was
    // left again. The second case opens the neighbouring bits 8 and 6, so a gate test that is off
    // by one would let requests through.
    struct Case
    {
        int32_t gates;
        uint32_t started, active, completed;
    } cases[] = {
        {1 << 7, (1u << 2) | (1u << 17), 1u << 17, (1u << 1) | (1u << 14)},
        {(1 << 8) | (1 << 6), 0, 0, 0},
    };
    for (const Case& k : cases)
    {
        log.Clear();
        Stretch s(k.gates);
        s.w.Load();
        const Orders before = s.Her();
        s.On(2);
        s.Off(2);
        s.On(17);
        s.Done(1);
        s.Done(14);
        EXPECT_EQ(s.Word(kStarted), k.started) << "gates " << k.gates;
        EXPECT_EQ(s.Word(kActive), k.active) << "gates " << k.gates;
        EXPECT_EQ(s.Word(kCompleted), k.completed) << "gates " << k.gates;
        // The open gate lets lines and orders through, so the checks for silence below apply to
        // the closed gate only.
        if (k.started) continue;
        EXPECT_TRUE(log.Lines().empty()) << "nothing runs behind a closed gate";
        EXPECT_EQ(s.Her(), before);
    }
}

TEST_F(Level0to34, IndexesOutsideTheBoundsAreDroppedAndTwentySixToTwentyNineOnlyMarkThemselves)
{
    Stretch s;
    s.w.Load();
    s.RegisterIo();
    const Orders before = s.Her();
    // The expected word builds up over the cases: 26 to 29 add one bit each, up to 15 << 26, and
    // then 30 and -1 must leave it as it is.
    struct Case
    {
        int32_t index;
        uint32_t completed;  ///< ul_Completed after the request 352
    } cases[] = {{26, 1u << 26}, {27, 3u << 26}, {28, 7u << 26}, {29, 15u << 26}, {30, 15u << 26}, {-1, 15u << 26}};
    for (const Case& k : cases)
    {
        s.Done(k.index);
        EXPECT_EQ(s.Word(kCompleted), k.completed) << "352 index " << k.index;
    }
    // 35 is one past the last index of this controller and -5 lies below the first; both have
    // sectors, so the requests really are sent.
    s.On(35);
    s.On(-5);
    EXPECT_EQ(s.Word(kStarted) | s.Word(kActive), 0u) << "350 with 35 or a negative index";
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(s.Her(), before);
    EXPECT_EQ(s.Word(kBehaviours) | s.Word(kTasks), 0u);
}

TEST_F(Level0to34, IndexEightHandsHerOverToKeyTwoOnlyAfterCompletionOne)
{
    Stretch s;
    s.w.Load();
    s.RegisterIo();
    Trail trail(s);
    OBJ_tdst_GameObject* her = s.w.Companion();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    s.On(8);
    trail.Sample();
    // The check is on x and y, so her height may differ from the mark's.
    V at{}, spot{};
    AI_EvalFunc_OBJGetPos_C(her, &at);
    AI_EvalFunc_OBJGetPos_C(s.Spot(3), &spot);
    EXPECT_EQ(at.x, spot.x) << "the first switch-on teleports her to o_Spot3";
    EXPECT_EQ(at.y, spot.y);
    // A second switch-on with completion 1 still missing, to show that repeating index 8 is not
    // enough for the hand-over.
    s.Off(8);
    s.On(8);
    trail.Sample();
    EXPECT_FALSE(s.Bit(kStates, 9)) << "the hand-over waits for completion 1";
    EXPECT_EQ(s.Received(110), 0);
    s.Done(1);
    trail.Sample();
    s.Off(8);
    s.On(8);
    trail.Sample();
    // One more round after the hand-over: it must add no line, no order and no second message 110.
    s.Off(8);
    s.On(8);
    trail.Sample();
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{210301, 0, her},
                                                {210301, 5, her},
                                                {210301, 11, her},
                                                {210301, 10, hero},
                                                {210301, 8, her}}));
    // The combat value and the first evasive value are taken from the first order rather than
    // fixed here. What is tested is that combat stays the same and that evasive is 0 from the
    // second order on.
    const int32_t combat = trail.orders.front().combat;
    EXPECT_EQ(trail.orders, (std::vector<Orders>{{s.Spot(3), false, combat, trail.orders.front().evasive},
                                                 {s.Spot(16), false, combat, 0},
                                                 {s.Io(2), false, combat, 0}}));
    EXPECT_EQ(s.Received(110), 1) << "the receiver hears of the hand-over once";
    EXPECT_TRUE(s.Bit(kStates, 9) && s.Bit(kStates, 10));
}

TEST_F(Level0to34, TheOffActionOfIndexTwoChoosesByCompletionsThirteenAndFifteen)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> done;
        int32_t spot;  ///< 0: she follows the hero (he stands still)
    } cases[] = {{"neither", {}, 1}, {"15", {15}, 2}, {"13", {13}, 0}, {"13 and 15", {15, 13}, 0}};
    for (const Case& k : cases)
    {
        Stretch s;
        s.w.Load();
        for (int32_t n : k.done) s.Done(n);
        // Sends her elsewhere first, so that the target found after the off action cannot be left
        // over. This matters most after 13, which already made her follow the hero; index 3 then
        // moves her to o_Spot4, otherwise to o_Spot17.
        s.On(3);
        ASSERT_EQ(s.Her().target, k.done.empty() || k.done.back() != 13 ? s.Spot(17) : s.Spot(4)) << k.name;
        // Index 2 was never switched on in this world: the off action runs on the leave request
        // alone.
        s.Off(2);
        if (k.spot)
        {
            EXPECT_EQ(s.Her().target, s.Spot(k.spot)) << k.name;
            EXPECT_FALSE(s.Her().follows) << k.name;
        }
        else
        {
            EXPECT_EQ(s.Her().target, s.w.Hero()) << k.name;
            EXPECT_TRUE(s.Her().follows) << k.name;
        }
    }
}

TEST_F(Level0to34, IndexFiveTellsTheCameraOnlyAfterCompletionThirteen)
{
    for (bool thirteen : {false, true})
    {
        log.Clear();
        Stretch s;
        s.w.Load();
        if (thirteen) s.Done(13);
        // Empties the camera's box after completion 13, so the count covers what indexes 5 and 6
        // send.
        s.w.c.camera.Clear();
        s.On(5);
        s.On(6);
        EXPECT_EQ(s.w.c.camera.Count(116), thirteen ? 1 : 0);
        const std::vector<Heard> lines = thirteen ? std::vector<Heard>{{210201, 2, s.w.Companion()},
                                                                       {210201, 1, s.w.Hero()}}
                                                  : std::vector<Heard>{};
        EXPECT_EQ(HeardOf(log), lines) << (thirteen ? "after 13" : "before 13");
    }
}

TEST_F(Level0to34, TheRemarksOfIndexSevenAndCompletionTwentyThreeFollowWord236)
{
    struct Case
    {
        int32_t word236;
        std::vector<int32_t> lines;  ///< of bank 450101 on the hero
    } cases[] = {{0, {0, 1, 1}}, {1, {2, 2}}, {2, {}}, {-1, {}}};
    for (const Case& k : cases)
    {
        log.Clear();
        Stretch s(1 << 7, {{236, uint32_t(k.word236)}});
        s.w.Load();
        s.On(7);
        s.Done(23);
        s.Off(7);
        s.On(7);
        s.Done(23);
        std::vector<Heard> expected;
        for (int32_t line : k.lines) expected.push_back({450101, line, s.w.Hero()});
        EXPECT_EQ(HeardOf(log), expected) << "word 236 = " << k.word236;
    }
}

TEST_F(Level0to34, InitWritesEightIntoWord232)
{
    // Starts from 3, so the 8 must have been written over it: a word left alone would read 3 and
    // one with bits added would read 11.
    Stretch s(1 << 7, {{232, 3}});
    s.w.Load();
    EXPECT_EQ(s.w.GameStateWord(232), 8u);
}

// ---------------------------------------------------------------- timed steps

TEST_F(Level0to34, BehaviourThirteenEndsSilentWhileTheQueueIsBusy)
{
    for (bool busy : {false, true})
    {
        log.Clear();
        Stretch s;
        s.w.Load();
        s.Done(13);
        EXPECT_TRUE(s.Her().follows) << "completion 13 makes her follow the hero";
        // Completion 15 queues a hero line due in 6.7 s: still waiting when behaviour 13 acts.
        if (busy) s.Done(15);
        // Lines logged by the completions themselves come before this index and are not counted as
        // remarks.
        const size_t before = log.Lines().size();
        s.w.Run(4.5f);
        EXPECT_TRUE(s.Bit(kBehaviours, 13)) << "not before 5 s";
        // Brings the time to 5.5 s, past the behaviour's 5 s but before the 6.7 s of the queued
        // line, so the queue is still busy when the behaviour acts.
        s.w.Run(1.0f);
        EXPECT_FALSE(s.Bit(kBehaviours, 13)) << (busy ? "busy" : "idle") << ": it ends either way";
        std::vector<Heard> remarks;
        for (size_t i = before; i < log.Lines().size(); ++i)
            if (log.Lines()[i].bank == 210102 && (log.Lines()[i].line == 5 || log.Lines()[i].line == 6))
                remarks.push_back(HeardOf(log)[i]);
        EXPECT_EQ(remarks.size(), busy ? 0u : 1u) << (busy ? "busy" : "idle");
        if (!remarks.empty())
        {
            EXPECT_EQ(remarks[0].speaker, s.w.Companion());
        }
    }
}

TEST_F(Level0to34, TaskTwentySevenWaitsForTheHeroAndSpeaksOnlyIntoAnEmptyQueue)
{
    for (bool busy : {false, true})
    {
        log.Clear();
        Stretch s;
        s.w.Load();
        // Index 1 queues a hero line due in 4 s.
        if (busy) s.On(1);
        // Drops what index 1 logged, so that the list below holds the lines of index 27 alone.
        log.Clear();
        s.On(27);
        OBJ_tdst_GameObject* her = s.w.Companion();
        EXPECT_EQ(HeardOf(log), busy ? std::vector<Heard>{} : (std::vector<Heard>{{210001, 0, her}, {210001, 1, her}}));
        EXPECT_TRUE(s.Bit(kTasks, 27)) << "the task starts whether or not the lines were queued";
        s.w.Run(2.0f);
        // Leaving the sector clears the active bit but must not end the task, which waits for the
        // hero's action.
        s.Off(27);
        s.w.Run(1.0f);
        EXPECT_TRUE(s.Bit(kTasks, 27)) << "the hero never entered action 382 or 383";
        EXPECT_FALSE(s.Bit(kStates, 20));
        EXPECT_FALSE(s.Bit(kActive, 27));
    }
}

/// A stretch whose hero, on foot, has a life source 1 m ahead of him (he
/// looks along -y).
struct SourceStretch : Stretch
{
    // Both calls belong before Load, which the tests make afterwards; the base constructor has
    // already laid out the stretch.
    SourceStretch()
    {
        w.OnFoot();
        w.AddLifeSource({0, -1.0f, 0});
    }
    bool Use() { return w.UseLifeSource(); }
};

TEST_F(Level0to34, TaskTwentySevenAndIndexTwentyEightGoOnWhenTheHeroUsesALifeSource)
{
    {
        SCOPED_TRACE("task 27");
        SourceStretch s;
        s.w.Load();
        s.On(27);
        ASSERT_TRUE(s.Bit(kTasks, 27));
        s.w.Run(6.0f);
        ASSERT_TRUE(s.Bit(kTasks, 27)) << "waiting for the hero";
        // A precondition for the silence expected below: if the queue had run empty by now, that
        // check would prove nothing.
        ASSERT_EQ(AI_EvalFunc_SNDIsVoiceQueueEmpty_C(), 0) << "the task's first two lines still queued";
        log.Clear();
        ASSERT_TRUE(s.Use()) << "the power button at the source puts him in action 382";
        s.w.Frame();
        EXPECT_FALSE(s.Bit(kTasks, 27)) << "the task ends";
        EXPECT_TRUE(s.Bit(kStates, 20));
        EXPECT_EQ(HeardOf(log), std::vector<Heard>{}) << "into a busy queue the end is silent";
    }
    {
        SCOPED_TRACE("index 28");
        SourceStretch s;
        s.w.Load();
        s.On(28);
        OBJ_tdst_GameObject* her = s.w.Companion();
        OBJ_tdst_GameObject* hero = s.w.Hero();
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{210001, 0, her}, {210001, 1, her}})) << "he uses nothing yet";
        EXPECT_FALSE(s.Bit(kStates, 20));
        // The index must be left before it can be switched on again; the sector is entered a
        // second time once the source is used.
        s.Off(28);
        s.w.Run(3.0f);
        log.Clear();
        ASSERT_TRUE(s.Use());
        // Switched on right after the use, index 28 says the first two lines again, adds the three
        // that follow, and sets state 20. That state then keeps it silent for good, as the last
        // round shows.
        s.On(28);
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{210001, 0, her},
                                                    {210001, 1, her},
                                                    {210001, 2, her},
                                                    {210001, 3, hero},
                                                    {210001, 4, hero}}));
        EXPECT_TRUE(s.Bit(kStates, 20));
        log.Clear();
        s.Off(28);
        s.On(28);
        EXPECT_EQ(HeardOf(log), std::vector<Heard>{}) << "state 20 set: nothing more";
    }
}

TEST_F(Level0to34, ABehaviourWhoseObjectIsMissingTriesAgainAtEachUpdate)
{
    Stretch s;
    s.w.Load();
    // The IO objects are not registered yet, so behaviour 3 comes due within the next 3 s with
    // nothing to act on. Its bit has to stay set, or it would never try again.
    s.Done(3);
    s.w.Run(3.0f);
    EXPECT_TRUE(s.Bit(kBehaviours, 3)) << "no object of IO key 4 yet";
    EXPECT_NE(s.Her().target, s.Io(4));
    s.RegisterIo();
    // One frame is enough: the behaviour is already due and does not start its wait anew.
    s.w.Frame();
    EXPECT_FALSE(s.Bit(kBehaviours, 3));
    EXPECT_EQ(s.Her().target, s.Io(4)) << "she uses the object as soon as it is there";
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{210401, 5, s.w.Camera()}}));
}

TEST_F(Level0to34, WithoutTheCompanionOnlyTheUncheckedActionsRunAndTheBitsAreStillSet)
{
    Stretch s;
    // Loads the world without the companion. The test reads no orders from here on, as Her needs
    // her variables.
    s.w.Load(false);
    s.On(2);
    s.On(1);
    s.On(18);
    s.Done(13);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{210101, 5, s.w.Hero()}})) << "only index 1's hero line";
    // The requests are still recorded, although indexes 2 and 18 and completion 13 had no one to
    // act on.
    EXPECT_EQ(s.Word(kStarted), (1u << 1) | (1u << 2) | (1u << 18));
    EXPECT_EQ(s.Word(kCompleted), 1u << 13);
    EXPECT_FALSE(s.Bit(kStates, 1)) << "index 18 did nothing";
    EXPECT_FALSE(s.Bit(kBehaviours, 13)) << "completion 13 did nothing";
}

// ---------------------------------------------------------------- saved state

/// A stretch of the section: the hand-over, the 20 s reminder of task 10, the
/// lever behaviour of completion 3; reload(step) is called between steps.
template <class Reload>
void RunStretch(Stretch& s, Trail& trail, Reload reload)
{
    // Each call of reload marks a point where something is pending: step 1 right after index 10,
    // step 2 with 8 s of the reminder's 20 gone, step 3 with index 8 left, step 4 during the
    // behaviour of completion 3.
    s.On(8);
    trail.Sample();
    s.On(10);
    reload(1);
    s.w.Run(8.0f);
    reload(2);
    // 8 + 13 = 21 s, just past the reminder's 20 s, so its line falls between step 2 and step 3
    // with or without a reload.
    s.w.Run(13.0f);
    trail.Sample();
    s.Done(1);
    trail.Sample();
    s.Off(8);
    reload(3);
    s.On(8);
    trail.Sample();
    s.Done(3);
    s.w.Run(1.0f);
    reload(4);
    // Together with the second before step 4 this gives the behaviour 2.5 s, enough for it to act
    // and clear its bit.
    s.w.Run(1.5f);
    trail.Sample();
}

TEST_F(Level0to34, AStretchHearsAndDoesTheSameWithASaveAndReloadInTheMiddle)
{
    std::vector<Heard> straight;
    std::vector<Orders> straightOrders;
    {
        Stretch s;
        s.w.Load();
        s.RegisterIo();
        Trail trail(s);
        // The straight run passes a reload that does nothing, so both runs go through the same
        // calls with the same timing.
        RunStretch(s, trail, [](int) {});
        straight = HeardOf(log);
        straightOrders = trail.orders;
        OBJ_tdst_GameObject* her = s.w.Companion();
        OBJ_tdst_GameObject* hero = s.w.Hero();
        EXPECT_EQ(straight, (std::vector<Heard>{{210301, 0, her},
                                                {210301, 1, her},
                                                {210301, 2, her},
                                                {210301, 5, her},
                                                {210301, 11, her},
                                                {210301, 10, hero},
                                                {210301, 8, her},
                                                {210401, 5, s.w.Camera()}}));
        EXPECT_EQ(straightOrders.back().target, s.Io(4));
        EXPECT_EQ(s.Word(kTasks), 0u);
        EXPECT_EQ(s.Word(kBehaviours), 0u);
    }
    // A new world for each step, with one reload in it, so a failure names the point at which the
    // state was lost.
    for (int at : {1, 2, 3, 4})
    {
        log.Clear();
        Stretch s;
        s.w.Load();
        s.RegisterIo();
        Trail trail(s);
        // Read before the first request. At each step at least index 8 has been started, so a
        // reload that kept the word must give a different value.
        const uint32_t startedBefore = s.Word(kStarted);
        RunStretch(s, trail, [&](int step) {
            if (step != at) return;
            s.w.Reload(3.0f);
            EXPECT_EQ(s.Word(kActive), 0u) << "the active bits are not kept";
            EXPECT_NE(s.Word(kStarted), startedBefore) << "the started bits are";
        });
        // The speakers are not compared, because their addresses belong to the world of the
        // straight run. Number, banks and lines have to match.
        EXPECT_EQ(HeardOf(log).size(), straight.size()) << "reload at step " << at;
        // The size check above does not stop the test, so the loop is bounded by both lists.
        for (size_t i = 0; i < straight.size() && i < HeardOf(log).size(); ++i)
        {
            EXPECT_EQ(HeardOf(log)[i].bank, straight[i].bank) << "reload at step " << at << ", line " << i;
            EXPECT_EQ(HeardOf(log)[i].line, straight[i].line) << "reload at step " << at << ", line " << i;
        }
        // The number of changes is compared, and then the last target against this world's own
        // object, for the same reason of addresses.
        ASSERT_EQ(trail.orders.size(), straightOrders.size()) << "reload at step " << at;
        EXPECT_EQ(trail.orders.back().target, s.Io(4)) << "reload at step " << at;
        EXPECT_EQ(s.Word(kTasks), 0u) << "reload at step " << at;
        EXPECT_EQ(s.Word(kBehaviours), 0u) << "reload at step " << at;
    }
}

TEST_F(Level0to34, TheTimeMarksAreKeptAsTimeLeftAcrossTheAwayTime)
{
    Stretch s;
    s.w.Load();
    s.On(10);
    s.w.Run(8.0f);
    // 30 s away is longer than the whole reminder: if the mark were kept as a clock time, the line
    // would be due at once after the load.
    s.w.Reload(30.0f);
    log.Clear();
    // 8 + 11 = 19 s of running time, so 1 s is left; the 1.5 s further down carries it past the
    // 20.
    s.w.Run(11.0f);
    EXPECT_TRUE(log.Lines().empty()) << "12 s of the reminder's 20 were left at the save";
    EXPECT_TRUE(s.Bit(kTasks, 10));
    s.w.Run(1.5f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{210301, 2, s.w.Companion()}}));
    EXPECT_FALSE(s.Bit(kTasks, 10));
}
}  // namespace level_controller_0to34_test
