// Level_Controller_2500 on a kit stretch: its 64-bit flag pairs, its two
// records (its own and the keeper object's), the return answer, the index
// and completion actions, the timed tasks and behaviours, driven by the
// hero walking into sectors and by interactive objects notifying the
// IO_Manager; voice lines read from the voice manager on a loopback output.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLcontroller2500.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_controller_2500_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::VoiceLog;
using V = MATH_tdst_Vector;
namespace tw = talwe;

// The first key is the controller's own save record and the second the keeper object's. kNoKey
// means no record key; one test below expects a keeper key of 0 to be handled the same way.
constexpr uint32_t kSaveKey = 0x3d7f2500u, kKeeperRecord = 0x3d7f2501u, kNoKey = 0xFFFFFFFFu;
constexpr uint32_t kKeeperModel = 0x3d710250u, kReceiverModel = 0x3d710251u, kRegistrarModel = 0x3d710100u;

// A model's words are plain uint32_t, so a float has to travel as its bit pattern: Bits(7.0f) put
// in the word map reads back as 7.0f through Float. A numeric cast would store the integer 7
// instead, a different pattern.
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

// One spoken line reduced to what the tests compare. The speaker is compared by pointer, so the
// right line said by the wrong object still fails the test.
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
// Copies the log's lines in the order they were spoken, starting at position from; a start at or
// past the end gives an empty list. Comparing the whole list checks order and count as well as
// content.
std::vector<Heard> HeardOf(const VoiceLog& log, size_t from = 0)
{
    std::vector<Heard> out;
    for (size_t i = from; i < log.Lines().size(); ++i)
        out.push_back({log.Lines()[i].bank, log.Lines()[i].line, log.Lines()[i].speaker});
    return out;
}

class Level2500 : public leveltest::LevelVoiceRoad
{
};

/// How a stretch is built.
struct Options
{
    // The tests fill Options by position, as in {kSaveKey, true, kKeeperRecord, {{76, 1}}}, so
    // moving or inserting a field changes the meaning of those calls.
    uint32_t saveKey = kSaveKey;
    bool keeper = true;
    uint32_t keeperRecord = kKeeperRecord;
    // Initial values of controller variables, keyed by their position. The place, receiver and
    // keeper positions are overwritten while the stretch is built; a value given here for position
    // 72 wins over saveKey.
    std::map<uint32_t, uint32_t> words{};
};

/// A stretch of the controller: its thirty places, two receivers of message
/// 206, the keeper object, the eight banks it speaks from, and sectors of
/// the indexes given at x = 3, 6, 9, ... (the hero walks into them along x).
struct Stretch
{
    // The controller is added last because its words hold the keys of the marks, receivers and
    // keeper, which exist only once those have been added.
    explicit Stretch(std::vector<int32_t> sectorIndexes, Options o = {})
    {
        std::map<uint32_t, uint32_t> words = o.words;
        for (int32_t b : {250101, 250102, 250103, 250104, 250105, 250201, 250302, 260101}) AddBank(b);
        for (int k = 0; k < 30; ++k)
        {
            // The marks stand in a row at y = 12, two units apart, away from the sectors on y = 0.
            // Their keys fill positions 84 to 200: the first mark goes to 84 at x = -30, the
            // thirtieth to 84 + 4 * 29 = 200 at x = 28.
            spots[k] = w.AddMark({-30.0f + 2.0f * float(k), 12, 0});
            words[84 + 4 * uint32_t(k)] = spots[k];
        }
        leveltest::ModelKeys none;
        // Both receivers share one model key, but the tests count their messages apart: index 12
        // signals the second and task 20 the first.
        receiver1 = w.AddModel(LevelLayout::PlainController, kReceiverModel, none);
        receiver2 = w.AddModel(LevelLayout::PlainController, kReceiverModel, none);
        words[68] = w.ModelKey(receiver1);
        words[212] = w.ModelKey(receiver2);
        if (o.keeper)
        {
            keeper = w.AddModel(LevelLayout::Keeper, kKeeperModel, none, {{0, o.keeperRecord}});
            words[64] = w.ModelKey(keeper);
        }
        // emplace leaves a word 72 that is already in the map alone, unlike the assignments above,
        // which replace what Options gave.
        words.emplace(72, o.saveKey);
        for (size_t i = 0; i < sectorIndexes.size(); ++i)
        {
            // The sector carries the sub-id 2500 + index, while sectorOf remembers its slot. With
            // {40, 41, 44, 45}, index 44 has sub-id 2544, slot 2 and x = 9.
            w.AddSector(2500 + sectorIndexes[i], {3.0f * float(i + 1), 0, -0.5f});
            sectorOf[sectorIndexes[i]] = i;
        }
        controller = w.AddModel(LevelLayout::Controller2500, lvl::kModel2500, leveltest::Keys2500(), words);
    }
    // Adds a registrar with the bank number in word 0 and sixteen line entries in words 8 to 68.
    // The entries differ by line number but are the same in each bank, so a test tells lines apart
    // by bank and line together.
    void AddBank(int32_t bank)
    {
        std::map<uint32_t, uint32_t> words{{0, uint32_t(bank)}};
        for (int32_t k = 0; k < 16; ++k) words[8 + 4 * uint32_t(k)] = 0x00d0c500u + uint32_t(k);
        leveltest::ModelKeys keys;
        keys.init = 0x640008b7u;
        keys.exit = 0x640008b8u;
        // The remainder keeps the model keys distinct, since the eight banks lie in the same block
        // of 65536: 250101 gives 53493 and 260101 gives 63493.
        w.AddModel(LevelLayout::Registrar, kRegistrarModel + uint32_t(bank % 0x10000), keys, words);
    }
    /// The hero into the sector of the index (request 350) and out again (351).
    void Visit(int32_t index)
    {
        In(index);
        Out();
    }
    // Takes the x from the sector's slot, not from the index itself. An index that was not passed
    // to the constructor makes at() throw.
    void In(int32_t index) { w.WalkTo({3.0f * float(sectorOf.at(index) + 1), 0, 0}); }
    void Out() { w.WalkTo({0, 0, 0}); }
    /// Request 352 of the index from an interactive object, then a frame.
    void Operate(int32_t index)
    {
        // The notice is only sent here; the frame that follows gives the controller the chance to
        // handle it, so callers can check the result at once.
        w.Notify(2500 + index);
        w.Frame();
    }
    /// A mark registered with the IO_Manager under the key.
    OBJ_tdst_GameObject* IoObject(int32_t ioKey)
    {
        // The last two digits of the key spread the marks along y, so keys that differ there do
        // not share a place. Only the mark's key is kept; Io looks the object up later.
        const uint32_t mark = w.AddMark({8, -8.0f - float(ioKey % 100), 0});
        ioMarks[ioKey] = mark;
        return nullptr;
    }
    // The tests call this after Load and again after a Reload, before they rely on an order that
    // sends the companion to one of these objects.
    void RegisterIoObjects()
    {
        for (const auto& [key, mark] : ioMarks) w.RegisterIoKey(mark, key);
    }
    OBJ_tdst_GameObject* Io(int32_t ioKey) { return w.Mark(ioMarks.at(ioKey)); }
    // Counts from 1 to match the o_Spot names, while the array counts from 0: Spot(3) is spots[2],
    // at x = -26.
    OBJ_tdst_GameObject* Spot(int32_t k) { return w.Mark(spots[k - 1]); }
    uint32_t Word(uint32_t pos) { return w.Word(controller, pos); }
    /// Bit n of a pair (low word for n below 32, else bit n - 32 of the high word).
    bool On(uint32_t low, uint32_t high, int32_t n) { return (Word(n < 32 ? low : high) >> (n & 31)) & 1u; }
    // The time marks are floats kept in the same words as the flags. The tests treat 0 as a mark
    // that has not been set.
    float Mark(uint32_t pos) { return Float(Word(pos)); }
    // Starts from -1 so that a call that writes no answer can be told from an answer of 0 or 1.
    int32_t Asked()
    {
        int32_t out = -1;
        IO_Manager_fnb_AskListeners(w.Io(), &out);
        return out;
    }
    V Pos(OBJ_tdst_GameObject* o)
    {
        V p{0, 0, 0};
        AI_EvalFunc_OBJGetPos_C(o, &p);
        return p;
    }
    // Reads the companion's own move target variable and resolves it to an object, so the tests
    // see the order she was given, not where she stands.
    OBJ_tdst_GameObject* Target() { return AI2C_RefToObject(uint32_t(w.c.Vars().Get(tw::o_MoveTarget))); }
    // Empties the receiver's queue and counts the messages with id 206; the others are thrown
    // away. A second call therefore counts only what arrived since the first, which is how the
    // tests show that a signal is sent once.
    int32_t Received206(size_t receiver)
    {
        int32_t n = 0;
        OBJ_tdst_GameObject* o = w.Model(receiver);
        while (AI_EvalFunc_MSGCount_C(o) > 0)
            if (AI_EvalFunc_MSGTakeLast_C(o)->l_Id == 206) ++n;
        return n;
    }
    LevelWorld w;
    uint32_t spots[30]{};
    std::map<int32_t, size_t> sectorOf;
    std::map<int32_t, uint32_t> ioMarks;
    size_t controller = 0, keeper = 0, receiver1 = 0, receiver2 = 0;
};

// Variable positions.
constexpr uint32_t kMark4 = 0, kMark3 = 4, kTasksHigh = 12, kCompletedHigh = 16, kCompleted = 20, kActiveHigh = 24,
                   kActive = 28, kBehaviours = 32, kTasks = 36, kStartedHigh = 40, kStatesHigh = 44, kStates = 48,
                   kMark = 52, kStarted = 56, kMark2 = 60;

// ---------------------------------------------------------------- pairs

TEST_F(Level2500, IndexesAboveThirtyOneLiveInTheHighWordsAndPastTheCountsNothingIsTaken)
{
    // Sectors 40, 41 and 44 are valid indexes above 31, and 45 is the first one past the end. For
    // the completions, 24 is the last valid number and 25 the first to be dropped.
    Stretch s({40, 41, 44, 45});
    s.w.Load();
    s.In(40);
    // 40 - 32 = 8, so the index must appear as bit 8 of the high word, with the low words
    // untouched.
    EXPECT_EQ(s.Word(kActiveHigh), 1u << 8);
    EXPECT_EQ(s.Word(kStartedHigh), 1u << 8);
    EXPECT_EQ(s.Word(kActive), 0u);
    EXPECT_EQ(s.Word(kStarted), 0u) << "index 40 is not bit 8 of the low word";
    s.Out();
    EXPECT_EQ(s.Word(kActiveHigh), 0u);
    for (int32_t n : {41, 44})
    {
        s.In(n);
        EXPECT_EQ(s.Word(kActiveHigh), 1u << (n - 32)) << n;
        s.Out();
    }
    // The started bits add up, while the active bits were cleared on each way out. Bits 8, 9 and
    // 12 together make 0x1300.
    EXPECT_EQ(s.Word(kStartedHigh), (1u << 8) | (1u << 9) | (1u << 12));
    s.Visit(45);
    EXPECT_EQ(s.Word(kStartedHigh), (1u << 8) | (1u << 9) | (1u << 12)) << "sub-id 2545 is dropped";
    s.Operate(25);
    EXPECT_EQ(s.Word(kCompleted), 0u) << "sub-id 2525 is dropped";
    EXPECT_EQ(s.Word(kCompletedHigh), 0u);
    s.Operate(24);
    EXPECT_EQ(s.Word(kCompleted), 1u << 24);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Level2500, ThePairProceduresTakeZeroToSixtyThreeAndNothingElse)
{
    Stretch s({});
    s.w.Load();
    // The pair procedures are called directly here, because numbers such as 64 or -1 would be
    // dropped by the notice handling before they reached a pair.
    OBJ_tdst_GameObject* c = s.w.Model(s.controller);
    struct Case
    {
        int32_t n;
        // The refused numbers are picked to expose wrapping: 64, 96 and -32 all give bit 0 when
        // masked with 31, and -1 gives bit 31. Zero in both words shows that no such bit was set.
        uint32_t low, high;
    } cases[] = {{0, 1u, 0}, {31, 1u << 31, 0}, {32, 0, 1u}, {63, 0, 1u << 31}, {64, 0, 0}, {-1, 0, 0}, {-32, 0, 0},
                 {96, 0, 0}};
    for (const Case& k : cases)
    {
        // The value 7 checks that a nonzero argument counts as true: it must set the single bit n,
        // not the three low bits of 7.
        Level_Controller_2500_fnv_SetStarted(c, k.n, 7);
        EXPECT_EQ(s.Word(kStarted), k.low) << k.n;
        EXPECT_EQ(s.Word(kStartedHigh), k.high) << k.n;
        int32_t out = -1;
        Level_Controller_2500_fnb_IsStarted(c, &out, k.n);
        EXPECT_EQ(out, k.low || k.high ? 1 : 0) << k.n;
        Level_Controller_2500_fnb_IsState(c, &out, k.n);
        EXPECT_EQ(out, 0) << "another pair " << k.n;
        // Clearing the bit leaves both words at zero, so the next case starts clean. For the
        // refused numbers it also shows that clearing touches nothing.
        Level_Controller_2500_fnv_SetStarted(c, k.n, 0);
        EXPECT_EQ(s.Word(kStarted) | s.Word(kStartedHigh), 0u) << k.n;
    }
}

// ---------------------------------------------------------------- records

TEST_F(Level2500, WithoutItsOwnKeyOnlyTheKeeperRecordSurvivesAReload)
{
    // The controller has no save key of its own, but the keeper keeps its default record, so after
    // the reload only words stored with the keeper can have survived.
    Stretch s({0, 16, 40}, {kNoKey});
    s.w.Load();
    s.Operate(3);
    s.Visit(0);
    s.In(16);
    s.Out();
    // The hero stays in sector 40 through the reload, so its active bit is set beforehand and the
    // final check on kActiveHigh has something to lose.
    s.In(40);
    s.Operate(14);
    ASSERT_NE(s.Word(kTasks) & (1u << 16), 0u) << "she was close: task 16 started";
    ASSERT_NE(s.Mark(kMark4), 0.0f);
    ASSERT_NE(s.Mark(kMark3), 0.0f);
    ASSERT_NE(s.Word(kStarted), 0u);
    const float now = AI_EvalFunc_TIMEGet_C();
    // What has to survive is the time elapsed, not the mark itself. A mark of 10 read at time 14
    // has run 4 s; if the clock reads 44 after the reload, the mark must read 40.
    const float since4 = now - s.Mark(kMark4), since3 = now - s.Mark(kMark3);
    s.w.Reload(30.0f);
    const float then = AI_EvalFunc_TIMEGet_C();
    EXPECT_EQ(s.Word(kStartedHigh), 1u << 8) << "kept by the keeper";
    EXPECT_NEAR(then - s.Mark(kMark4), since4, 0.1f) << "the time since the mark is kept";
    EXPECT_NEAR(then - s.Mark(kMark3), since3, 0.1f);
    EXPECT_EQ(s.Word(kStarted), 0u) << "the low words have no record";
    EXPECT_EQ(s.Word(kTasks), 0u);
    EXPECT_EQ(s.Word(kBehaviours), 0u);
    EXPECT_EQ(s.Word(kCompleted), 0u);
    EXPECT_EQ(s.Word(kStates), 0u);
    EXPECT_EQ(s.Word(kActiveHigh), 0u) << "the active words are never kept";
}

TEST_F(Level2500, AKeeperWithoutAStoredRecordClearsTheHighWordsAndBothMarks)
{
    // Each word starts out nonzero, so a zero after loading proves that it was cleared. kMark is
    // there as the contrast, since it belongs to the controller's own record and must keep its
    // 4.0.
    const std::map<uint32_t, uint32_t> initial{{kTasksHigh, 3},     {kCompletedHigh, 5},  {kStartedHigh, 0xff},
                                               {kStatesHigh, 9},    {8, 6},               {kMark4, Bits(7.0f)},
                                               {kMark3, Bits(9.0f)}, {kMark, Bits(4.0f)}};
    // The first key is usable but has nothing stored under it; the other two count as no key. All
    // three must clear the words, but only the last two may log the message about the missing key.
    for (uint32_t keeperRecord : {0x3d7f25feu, kNoKey, 0u})
    {
        // The capture is made before the stretch, so it hears messages from loading too, and anew
        // for each key, so the counts do not add up.
        enemytest::LogCapture captured;
        Stretch s({}, {kNoKey, true, keeperRecord, initial});
        s.w.Load();
        for (uint32_t pos : {kMark4, kMark3, 8u, kTasksHigh, kCompletedHigh, kStartedHigh, kStatesHigh})
            EXPECT_EQ(s.Word(pos), 0u) << std::hex << keeperRecord << " pos " << std::dec << pos;
        EXPECT_EQ(s.Mark(kMark), 4.0f) << "the first record's words keep their initial values without a record";
        // Saving twice shows that the missing key is reported once and not at each save.
        s.w.SaveBroadcast(s.controller);
        s.w.Frame();
        s.w.SaveBroadcast(s.controller);
        s.w.Frame();
        const bool named = keeperRecord != 0x3d7f25feu;
        EXPECT_EQ(captured.Count("the keeper object carries no record key"), named ? 1u : 0u) << std::hex << keeperRecord;
        if (named) continue;
        // FACTLoadKey takes only a key, so the scoped target makes the keeper the object it is
        // asked for.
        AI2C_ScopedTarget scope(s.w.Model(s.keeper));
        EXPECT_TRUE(AI_EvalFunc_FACTLoadKey_C(int32_t(keeperRecord))) << "a save stores the keeper's record";
    }
}

TEST_F(Level2500, RunningTasksResumeWithTheTimeTheyHadLeftInEitherRecord)
{
    Stretch s({9});
    s.IoObject(lvl::kIoKey2508);
    s.w.Load();
    s.RegisterIoObjects();
    s.In(9);
    s.Operate(14);
    ASSERT_EQ(s.Word(kTasks) & (1u << 9), 1u << 9);
    ASSERT_EQ(s.Word(kBehaviours) & (1u << 14), 1u << 14);
    // Three seconds pass before the save. Behaviour 14 runs about 5 s and task 9 about 10 s, which
    // leaves about 2 s and 7 s for the checks below.
    s.w.Run(3.0f, 0.25f);
    // The long gap separates the two ways of restoring: with the old marks kept unchanged, both
    // timers would be overdue and fire at once.
    s.w.Reload(100.0f);
    s.RegisterIoObjects();
    log.Clear();
    // Counted from the reload, the checks fall at 1.25 s and 2.5 s, either side of the 2 s left,
    // and then at 6.5 s and 7.5 s, either side of the 7 s left.
    s.w.Run(1.25f, 0.25f);
    EXPECT_NE(s.Target(), s.Io(lvl::kIoKey2508)) << "behaviour 14 (keeper's mark): about 2 s were left";
    s.w.Run(1.25f, 0.25f);
    EXPECT_EQ(s.Target(), s.Io(lvl::kIoKey2508));
    EXPECT_EQ(s.Word(kBehaviours) & (1u << 14), 0u);
    s.w.Run(4.0f, 0.25f);
    EXPECT_TRUE(log.Lines().empty()) << "task 9 (own mark): about 7 s were left";
    s.w.Run(1.0f, 0.25f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{250104, 4, s.w.Companion()}}));
    EXPECT_EQ(s.Word(kTasks) & (1u << 9), 0u);
}

TEST_F(Level2500, TheAnswerChangesOnlyBySaveLoadOrRestore)
{
    // Both rounds bring the answer to 1 by a save after state 18 is set. One then completes 19 and
    // saves again; the other reloads, and the restore itself runs completion 19.
    for (bool restore : {false, true})
    {
        log.Clear();
        Stretch s({32}, {kSaveKey, true, kKeeperRecord, {{76, 1}}});
        s.IoObject(lvl::kIoKey2519);
        s.w.Load();
        s.RegisterIoObjects();
        s.Visit(32);
        ASSERT_EQ(s.Word(kStates) & (1u << 18), 1u << 18) << "she was sent to the object of IO key 2519";
        EXPECT_EQ(s.Asked(), 0) << "no save yet";
        s.w.SaveBroadcast(s.controller);
        s.w.Frame();
        EXPECT_EQ(s.Asked(), 1);
        if (!restore)
        {
            // Completion 19 changes what the answer should be, but the old 1 stands until the next
            // save works it out again.
            s.Operate(19);
            EXPECT_EQ(s.Asked(), 1) << "completion 19 alone does not recompute it";
            s.w.SaveBroadcast(s.controller);
            s.w.Frame();
            EXPECT_EQ(s.Asked(), 0);
            continue;
        }
        s.w.Reload();
        s.RegisterIoObjects();
        // Cleared after the reload and before the frame, so the five lines expected below can only
        // come from the restored controller.
        log.Clear();
        s.w.Frame();
        OBJ_tdst_GameObject* her = s.w.Companion();
        OBJ_tdst_GameObject* hero = s.w.Hero();
        EXPECT_EQ(s.Asked(), 0) << "the restore clears it";
        EXPECT_EQ(s.Word(kCompleted) & (1u << 19), 1u << 19);
        EXPECT_EQ(s.Word(kBehaviours) & (1u << 19), 1u << 19) << "completion 19 ran";
        EXPECT_EQ(s.Target(), s.Spot(20));
        V at{}, spot{};
        AI_EvalFunc_OBJGetPos_C(her, &at);
        AI_EvalFunc_OBJGetPos_C(s.Spot(20), &spot);
        // o_Spot20 is at x = -30 + 2 * 19 = 8. Her target alone would also be right if she were
        // still walking there; her position shows that she was moved at once.
        EXPECT_NEAR(at.x, spot.x, 0.5f) << "teleported to o_Spot20";
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{260101, 3, her},
                                                    {260101, 4, hero},
                                                    {260101, 5, her},
                                                    {260101, 6, hero},
                                                    {260101, 7, her}}));
        // 2.5 s is still short of the 3 s wait, and the further second takes it to 3.5 s.
        s.w.Run(2.5f, 0.25f);
        EXPECT_EQ(s.Target(), s.Spot(20));
        s.w.Run(1.0f, 0.25f);
        EXPECT_EQ(s.Target(), s.Spot(21)) << "3 s later she walks to o_Spot21";
    }
}

// ---------------------------------------------------------------- activation

TEST_F(Level2500, ASecondActivationOfAFirstOnlyIndexOnlySetsItActive)
{
    const std::vector<int32_t> firstOnly{0, 1, 2, 3, 4, 6, 8, 9, 11, 12, 19, 20, 21, 29, 30, 31, 33, 34, 35, 39};
    Stretch s(firstOnly);
    s.IoObject(lvl::kIoKey2508);
    s.w.Load();
    s.RegisterIoObjects();
    s.Operate(16);
    // Index 12 acts only if completion 9 came first, so without this step its signal would be
    // missing from the first round.
    s.Operate(9);
    for (int32_t n : firstOnly) s.Visit(n);
    // Lets the delayed task finish before the baseline is taken; otherwise its effect would look
    // like something done by a second activation.
    s.w.Run(1.0f);  // task 30's half second passes
    EXPECT_EQ(s.Received206(s.receiver2), 1) << "index 12 signals once";
    for (int32_t n : firstOnly) ASSERT_TRUE(s.On(kStarted, kStartedHigh, n)) << n;
    const size_t heard = log.Lines().size();
    // Guards the second round: if the first one had hardly spoken, finding no new lines would
    // prove little.
    ASSERT_GT(heard, 10u);
    for (int32_t n : firstOnly)
    {
        // The target and marks are read again before each visit, so a change is blamed on the
        // index that made it.
        OBJ_tdst_GameObject* target = s.Target();
        const uint32_t marks[] = {s.Word(kMark), s.Word(kMark2), s.Word(kMark3), s.Word(kTasks)};
        s.In(n);
        EXPECT_TRUE(s.On(kActive, kActiveHigh, n)) << n;
        // Counting the bits of both words shows that the visited index is the only active one, so
        // the earlier visits left nothing behind.
        EXPECT_EQ(std::popcount(s.Word(kActive)) + std::popcount(s.Word(kActiveHigh)), 1) << n;
        s.Out();
        EXPECT_EQ(log.Lines().size(), heard) << "index " << n << " spoke again";
        EXPECT_EQ(s.Target(), target) << "index " << n << " moved her again";
        const uint32_t after[] = {s.Word(kMark), s.Word(kMark2), s.Word(kMark3), s.Word(kTasks)};
        EXPECT_TRUE(std::equal(std::begin(marks), std::end(marks), std::begin(after))) << "index " << n;
    }
    EXPECT_EQ(s.Received206(s.receiver2), 0);
}

TEST_F(Level2500, IndexTwelveWithoutCompletionNineIsSpentSilently)
{
    Stretch s({12});
    s.IoObject(lvl::kIoKey2508);
    s.w.Load();
    s.RegisterIoObjects();
    // The first visit uses the index up although its condition is not met. Completion 9 then comes
    // too late, and the second visit must stay without effect.
    s.Visit(12);
    s.Operate(9);
    s.Visit(12);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(s.Received206(s.receiver2), 0);
    EXPECT_NE(s.Target(), s.Io(lvl::kIoKey2508));
}

TEST_F(Level2500, TaskTwentyFollowsTheHeroSubStatesThenSignalsSpeaksAndSendsHer)
{
    Stretch s({20, 29});
    s.IoObject(lvl::kIoKey2506);
    s.w.Load();
    s.RegisterIoObjects();
    s.Operate(7);
    ASSERT_EQ(s.Target(), s.Io(lvl::kIoKey2506)) << "completion 7 sends her there";
    // Index 29 moves her target away from the object first. Without that, the last step could not
    // tell a new order from the one completion 7 gave.
    s.Visit(29);
    ASSERT_EQ(s.Target(), s.w.Hero()) << "index 29: she follows him";
    // The hero's sub-state is his hang behaviour's; the stretch has no ledge
    // to hang from, so his variable carries the values the behaviour writes.
    hero::Vars hv = s.w.c.e.world.Vars();
    // Each value is held for one frame, so the task sees the sub-states one at a time and in the
    // order given.
    auto subState = [&](int32_t h) {
        hv.Set(hero::i_SubState, h);
        s.w.Frame();
    };
    // The task goes through three stages: outside 1070-1074 sets state 17, then inside 1071-1073
    // sets state 20, then outside again sets the mark and signals. 1070 and 1074 belong to neither
    // range, so they move no stage on.
    subState(1072);
    s.In(20);
    subState(1072);
    EXPECT_EQ(s.Word(kStates) & ((1u << 17) | (1u << 20)), 0u) << "first he must be seen outside 1070-1074";
    subState(1001);
    EXPECT_EQ(s.Word(kStates) & (1u << 17), 1u << 17);
    subState(1070);
    EXPECT_EQ(s.Word(kStates) & (1u << 20), 0u) << "1070 is not inside 1071-1073";
    subState(1073);
    EXPECT_EQ(s.Word(kStates) & (1u << 20), 1u << 20);
    EXPECT_EQ(s.Mark(kMark3), 0.0f);
    subState(1074);
    EXPECT_EQ(s.Mark(kMark3), 0.0f) << "1074 is not outside";
    EXPECT_EQ(s.Received206(s.receiver1), 0);
    subState(1001);
    EXPECT_NE(s.Mark(kMark3), 0.0f);
    EXPECT_EQ(s.Received206(s.receiver1), 1);
    // Measured from the mark, the hero is silent at 2.25 s and has spoken by 2.75 s. At 6.25 s she
    // has her new target and the task bit is clear.
    s.w.Run(2.25f, 0.25f);
    EXPECT_TRUE(log.Lines().empty());
    s.w.Run(0.5f, 0.25f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{250302, 2, s.w.Hero()}}));
    EXPECT_EQ(s.Target(), s.w.Hero());
    EXPECT_EQ(s.Word(kTasks) & (1u << 20), 1u << 20);
    s.w.Run(3.5f, 0.25f);
    EXPECT_EQ(s.Target(), s.Io(lvl::kIoKey2506)) << "6 s after the mark";
    EXPECT_EQ(s.Word(kTasks) & (1u << 20), 0u);
    EXPECT_EQ(s.Received206(s.receiver1), 0) << "signalled once";
}

TEST_F(Level2500, IndexThirtyFiveAllowsEvasiveMovesEvenWhenGameFlagFifteenIsSet)
{
    for (bool flagSetBefore : {false, true})
    {
        log.Clear();
        Stretch s({1, 35});
        s.w.Load();
        s.Visit(1);
        ASSERT_EQ(s.w.c.Vars().Get(tw::b_EvasiveAllowed), 0) << "index 1 forbids them";
        // Game flag 15 decides only whether the camera's line is said. The evasive moves must be
        // allowed again in both rounds, and the flag must be set afterwards in both.
        if (flagSetBefore) Global_fnv_SetGameFlag(s.w.Global(), 15, 1);
        // Drops whatever index 1 made the characters say, so only the lines of index 35 are
        // compared.
        log.Clear();
        s.Visit(35);
        EXPECT_EQ(s.w.c.Vars().Get(tw::b_EvasiveAllowed), 1);
        int32_t flag = 0;
        Global_fnb_TestGameFlag(s.w.Global(), &flag, 15);
        EXPECT_NE(flag, 0);
        const std::vector<Heard> camera{{250103, 0, s.w.Camera()}};
        EXPECT_EQ(HeardOf(log), flagSetBefore ? std::vector<Heard>{} : camera);
    }
}

TEST_F(Level2500, TheOffActionsChooseByTheHerosDirection)
{
    // The hero stands still: every direction test fails.
    Stretch s({6, 7, 22, 23, 38});
    s.w.Load();
    // Completions 3 and 5 are given first, as in the walking test below, so that the result here
    // depends on the hero's missing direction.
    s.Operate(3);
    s.Operate(5);
    struct Case
    {
        int32_t index;
        // Index 38 is the odd one out: with no direction it sends her to a place, while the other
        // four fall back to following the hero.
        int32_t spot;  ///< 0: she follows the hero
    } cases[] = {{6, 0}, {7, 0}, {22, 0}, {23, 0}, {38, 25}};
    for (const Case& k : cases)
    {
        s.Visit(k.index);
        if (k.spot)
            EXPECT_EQ(s.Target(), s.Spot(k.spot)) << k.index;
        else
            EXPECT_EQ(s.Target(), s.w.Hero()) << k.index;
    }
    EXPECT_EQ(s.Word(kStates) & (1u << 23), 0u) << "index 23 followed the hero";
}

/// A stick and the direction the hero on foot walks under it (view 0's
/// camera looks along -y: up is -y, right -x, left +x, down +y).
struct Leg
{
    // x and y are the stick and along is a unit vector in the world, so the signs can differ:
    // stick up, y = 0.6, walks him along y = -1.
    float x, y;
    V along;
};

/// The hero walks the leg; the index's sector is then put under him and he
/// walks on out of it: its 350 comes as he enters, its 351 while he moves
/// along the leg. A turning hero nears the leg's direction from the side he
/// came from, which stays in his speed a little: a first leg chooses it.
void WalkThrough(Stretch& s, int32_t index, const Leg& leg, const Leg* first = nullptr)
{
    // A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
    if (first)
    {
        ASSERT_TRUE(s.w.WalkAlong(first->x, first->y, first->along));
    }
    ASSERT_TRUE(s.w.WalkAlong(leg.x, leg.y, leg.along)) << "he walks along the stick";
    // The sector is moved under him only once he is walking, so he already has his direction when
    // he enters and leaves.
    s.w.SectorUnderHero(s.sectorOf.at(index));
    ASSERT_TRUE(s.On(kActive, kActiveHigh, index)) << index << ": he entered its sector";
    // Stops as soon as the active bit clears, so the speed read below is close to the one the 351
    // saw. The limit of 90 frames keeps a hero who is stuck from hanging the test.
    for (int i = 0; i < 90 && s.On(kActive, kActiveHigh, index); ++i) s.w.Frame();
    ASSERT_FALSE(s.On(kActive, kActiveHigh, index)) << index << ": he walked out of the sector";
    const V v = s.w.HeroSpeed();
    // The dot product is his speed along the leg: with kLeft, a speed of (3, 0.2) gives 3 and
    // passes, while standing still or walking back fails.
    EXPECT_GT(v.x * leg.along.x + v.y * leg.along.y, 1.0f) << index << ": the 351 came while he moved along the leg";
}

constexpr Leg kUp{0, 0.6f, {0, -1, 0}}, kDown{0, -0.6f, {0, 1, 0}}, kLeft{-0.6f, 0, {1, 0, 0}},
              kRight{0.6f, 0, {-1, 0, 0}};

TEST_F(Level2500, TheOffActionsOfAWalkingHeroChooseByHisDirection)
{
    // Completions 3 and 5 first (index 37 wants 3 without 5): each off
    // action sends her to its place or has her follow him.
    struct Case
    {
        int32_t index;
        bool fifth;  ///< completion 5 before
        Leg leg;
        // Only the second case of index 22 needs a first leg. Coming from kDown, what is left of
        // his turn points along +y; a rest along -y could pass for the direction that sends her to
        // o_Spot14.
        const Leg* first;
        int32_t spot;  ///< 0: she follows him
        bool state23;
    } cases[] = {
        {6, true, kUp, nullptr, 5, false},    {22, true, kUp, nullptr, 14, false},
        {22, true, kLeft, &kDown, 0, false},  {23, true, kUp, nullptr, 0, false},
        {23, true, kLeft, nullptr, 12, true}, {7, false, kLeft, nullptr, 27, false},
        {7, false, kUp, nullptr, 0, false},   {37, false, kDown, nullptr, 0, false},
        {37, false, kRight, nullptr, 24, false}, {38, false, kDown, nullptr, 0, false},
        {38, false, kUp, nullptr, 25, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << k.index << " along (" << k.leg.along.x << ", "
                                        << k.leg.along.y << ")");
        // A new stretch for each case, because started and completed bits stay set and would carry
        // over to the next.
        Stretch s({k.index});
        s.w.OnFoot();
        s.w.Load();
        s.Operate(3);
        if (k.fifth) s.Operate(5);
        WalkThrough(s, k.index, k.leg, k.first);
        EXPECT_EQ(s.Target(), k.spot ? s.Spot(k.spot) : s.w.Hero());
        EXPECT_EQ(s.On(kStates, kStatesHigh, 23), k.state23);
    }
}

TEST_F(Level2500, IndexThirtySixOffDrainsHerLifeWhileTheHeroWalksAlongMinusX)
{
    // Her damage time is -1 while no drain runs. Each 351 of index 36 starts
    // the drain when any part of his speed is along -x and stops it
    // otherwise; after completion 16 the index does nothing.
    struct Case
    {
        const char* name;
        bool sixteenth;  ///< completion 16 before
        // The walks of one case share a stretch, so the second begins with the speed and the drain
        // left by the first. That is why the same kUp leg drains after kRight but not after kLeft:
        // a little of the old x speed remains.
        std::vector<std::pair<Leg, bool>> walks;  ///< each walk through the sector and the drain after it
    } cases[] = {
        {"along -x", false, {{kRight, true}}},
        {"then along +x", false, {{kRight, true}, {kLeft, false}}},
        {"then along -y, turned from -x", false, {{kRight, true}, {kUp, true}}},
        {"along -y, turned from +x", false, {{kLeft, false}, {kUp, false}}},
        {"after completion 16", true, {{kRight, false}}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Stretch s({36});
        s.w.OnFoot();
        s.w.Load();
        if (k.sixteenth) s.Operate(16);
        // Checks that no drain runs at the start, so a value other than -1 after a walk comes from
        // the walk.
        ASSERT_EQ(s.w.c.Vars().Get(tw::f_DamageTime), -1.0f);
        for (size_t i = 0; i < k.walks.size(); ++i)
        {
            WalkThrough(s, 36, k.walks[i].first);
            EXPECT_EQ(s.w.c.Vars().Get(tw::f_DamageTime) != -1.0f, k.walks[i].second) << "walk " << i;
        }
    }
}

TEST_F(Level2500, TheExitLeavesBothListsForgetsThePlacesSavesAndSwitchesTheKeeperOff)
{
    Stretch s({0, 3});
    s.w.Load();
    s.Visit(0);
    ASSERT_EQ(s.Target(), s.Spot(3)) << "index 0 sends her to o_Spot3";
    OBJ_tdst_GameObject* keeper = s.w.Model(s.keeper);
    ASSERT_EQ(keeper->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled, 0u);
    s.w.Exit(s.controller);
    EXPECT_EQ(s.Target(), nullptr) << "she forgets the section's places";
    EXPECT_NE(keeper->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled, 0u) << "the keeper is destroyed";
    {
        // The record is read through the controller as the target, and the key has to be loaded
        // before its first value is fetched.
        AI2C_ScopedTarget scope(s.w.Model(s.controller));
        ASSERT_TRUE(AI_EvalFunc_FACTLoadKey_C(int32_t(kSaveKey))) << "the exit saves";
        EXPECT_EQ(uint32_t(AI_EvalFunc_FACTGetValue_C(0)) & 1u, 1u) << "with index 0 started";
    }
    // The same two kinds of notice that worked before the exit, a sector visit and an object's
    // 352, must now leave the started and completed words unchanged.
    s.Visit(3);
    s.w.Notify(2503);
    s.w.Frame();
    EXPECT_FALSE(s.On(kStarted, kStartedHigh, 3)) << "no longer the Sector_Manager's listener";
    EXPECT_EQ(s.Word(kCompleted), 0u) << "nor the IO_Manager's";
}

// ---------------------------------------------------------------- a whole stretch

TEST_F(Level2500, AWholeStretchWithASaveAndReloadInTheMiddle)
{
    Stretch s({0, 3, 9, 32}, {kSaveKey, true, kKeeperRecord, {{76, 1}}});
    s.IoObject(lvl::kIoKey2519);
    s.w.Load();
    s.RegisterIoObjects();
    std::vector<OBJ_tdst_GameObject*> trail;
    // Notes her target only when it differs from the last one noted and is not null. An order
    // given and replaced between two samples is missed, hence the small steps of run and the extra
    // calls after the visits.
    auto sample = [&] {
        OBJ_tdst_GameObject* t = s.Target();
        if (t && (trail.empty() || trail.back() != t)) trail.push_back(t);
    };
    auto run = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.25f)
        {
            s.w.Frame(0.25f);
            sample();
        }
    };
    s.Visit(0);
    sample();
    s.Operate(1);
    sample();
    run(6.0f);
    s.Visit(3);
    sample();
    s.Visit(9);
    // Task 9 takes about 10 s: 4 s pass here and 6.5 s after the reload, so its line must come
    // late in the second run.
    run(4.0f);
    s.w.Reload(50.0f);
    s.RegisterIoObjects();
    run(6.5f);
    s.Visit(32);
    sample();
    // She has been sent to the object of IO key 2519, so this second reload runs completion 19:
    // five lines, o_Spot20 at once and o_Spot21 after 3 s, within the 4 s run.
    s.w.Reload();
    s.RegisterIoObjects();
    run(4.0f);
    OBJ_tdst_GameObject* her = s.w.Companion();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    // The log is not cleared anywhere in this test, so the list also proves that neither reload
    // repeats a line already said.
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{250201, 1, her},
                                                {250201, 2, hero},
                                                {250102, 1, her},
                                                {250302, 3, her},
                                                {250104, 4, her},
                                                {260101, 3, her},
                                                {260101, 4, hero},
                                                {260101, 5, her},
                                                {260101, 6, hero},
                                                {260101, 7, her}}));
    EXPECT_EQ(trail, (std::vector<OBJ_tdst_GameObject*>{s.Spot(3), s.Spot(16), s.Io(lvl::kIoKey2519), s.Spot(20),
                                                        s.Spot(21)}));
    EXPECT_EQ(s.Asked(), 0);
}

TEST_F(Level2500, WithoutTheCompanionHerOrdersAndLinesAreSkippedAndSaidOnce)
{
    // Made before the stretch, so the message is counted wherever it first appears, loading
    // included.
    enemytest::LogCapture captured;
    Stretch s({0, 39});
    s.w.Load(false);
    ASSERT_EQ(AI_EvalFunc_AIGetMainActor_C(1), nullptr);
    // Without her the manager tests only its first tracked entry, so the
    // sectors' notices are sent as its test sends them.
    for (int32_t n : {0, 39})
    {
        s.w.Enter(s.sectorOf.at(n));
        s.w.Frame();
    }
    s.Operate(1);
    EXPECT_EQ(s.Word(kStarted), 1u);
    // 39 - 32 = 7, so index 39 shows as bit 7 of the high word. The flags are kept even though her
    // part of the actions is skipped.
    EXPECT_EQ(s.Word(kStartedHigh), 1u << 7);
    EXPECT_EQ(s.Word(kCompleted), 1u << 1);
    EXPECT_EQ(s.Word(kBehaviours), 1u << 1) << "completion 1 still starts its behaviour";
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{250201, 2, s.w.Hero()}})) << "his line only";
    // Several of her orders and lines are skipped here, but the message may appear only once.
    EXPECT_EQ(captured.Count("Level_Controller_2500: no companion"), 1u);
}
}  // namespace level_controller_2500_test
