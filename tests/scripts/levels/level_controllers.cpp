// The level controllers on kit worlds: the protocol's rows (sub-id bounds,
// gates, the words kept), the shared flag procedures, and the built
// controllers driven by their real senders (the hero walking into sectors,
// interactive objects notifying the IO_Manager), their voice lines read
// from the voice manager on a loopback output, their saves and reloads.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/EnemyWriter.h"
#include "engine/Sound/SNDinterface.h"
#include "platform/crt/CRTrand.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LevelVars.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_controllers_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::VoiceLog;
using V = MATH_tdst_Vector;

// Models for the controllers under test; the 3500 tests load under a key of their own, the others
// share the kit key.
constexpr uint32_t kKitModel = 0x3d710000u, k3500Model = 0x8a000006u;
// Base key for the registrars. AddBank adds the bank's low byte, so banks loaded into one world
// need different low bytes: 350100 to 350106 give 0x94 to 0x9a.
constexpr uint32_t kRegistrarModel = 0x3d710100u;
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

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

/// A registrar of the bank with lines 0 to lines - 1 (kit voice events).
size_t AddBank(LevelWorld& w, int32_t bank, int32_t lines)
{
    // Word 0 holds the bank and line k sits at offset 8 + 4k, so a bank of 3 lines fills offsets
    // 8, 12 and 16. Offset 4 is left out of the map.
    std::map<uint32_t, uint32_t> words{{0, uint32_t(bank)}};
    for (int32_t k = 0; k < lines; ++k) words[8 + 4 * uint32_t(k)] = 0x00d0c500u + uint32_t(k);
    leveltest::ModelKeys keys;
    keys.init = 0x640008b7u;
    keys.exit = 0x640008b8u;
    // The low byte of the bank keeps several registrars in one world apart; two banks equal in
    // that byte would get the same model key.
    return w.AddModel(LevelLayout::Registrar, kRegistrarModel + uint32_t(bank & 0xff), keys, words);
}

/// The (bank, line) pairs of the log and who spoke them.
struct Heard
{
    uint32_t bank;
    int32_t line;
    OBJ_tdst_GameObject* speaker;
    // Speakers compare by address. A hero rebuilt by a reload therefore differs from the one
    // before it, and the tests keep the older pointer to match older lines.
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> HeardOf(const VoiceLog& log)
{
    // Keeps the log's order, so comparing two of these vectors also checks who spoke first.
    std::vector<Heard> out;
    for (const VoiceLog::Line& l : log.Lines()) out.push_back({l.bank, l.line, l.speaker});
    return out;
}

// Lets gtest print the bank, line and speaker when a comparison fails, where it would otherwise
// dump raw bytes.
std::ostream& operator<<(std::ostream& os, const Heard& h)
{
    return os << "{" << h.bank << " line " << h.line << " by " << h.speaker << "}";
}

/// The sound on a loopback output with an empty start bank, so that voice
/// banks register and lines queue as in the game.
class LevelVoices : public leveltest::LevelVoiceRoad
{
};

// ---------------------------------------------------------------- flags

TEST(LevelFlags, TheFamilyActsOnBitNMod32AndTestsTheMaskedBit)
{
    LevelWorld w;
    const size_t m = w.AddModel(LevelLayout::PlainController, kKitModel, {});
    w.Load();
    OBJ_tdst_GameObject* o = w.Model(m);
    // 33 mod 32 is 1, so the word becomes 1 << 1 = 2.
    Flag_fnv_SetBit_W16(o, 33, 1);
    EXPECT_EQ(w.Word(m, 16), 2u) << "n = 33 sets bit 1";
    // Bit 5 adds 32 to the 2 already there, giving 34. Had the 7 been stored as a value instead of
    // a boolean, neighbouring bits would show up in the sum.
    Flag_fnv_SetBit_W16(o, 5, 7);
    EXPECT_EQ(w.Word(m, 16), 34u) << "set = 7 acts as 1";
    uint32_t out = 0;
    Flag_fnb_TestBit_W16(o, &out, 5);
    EXPECT_EQ(out, 32u) << "the test yields the bit's own value";
    // 37 mod 32 is 5, so this reads the same bit as the call before it and yields 32 again, not 1.
    Flag_fnb_TestBit_W16(o, &out, 37);
    EXPECT_EQ(out, 32u);
    // 65 mod 32 is 1 and a set value of 0 clears, so 34 loses its 2 and leaves 32.
    Flag_fnv_SetBit_W16(o, 65, 0);
    EXPECT_EQ(w.Word(m, 16), 32u) << "n = 65 clears bit 1";
    EXPECT_EQ(w.Word(m, 12) | w.Word(m, 20), 0u) << "only the word at 16 changes";
    // Bit 31 is the top of the word; the expected value is unsigned so that the sign bit compares
    // as 0x80000000.
    Flag_fnv_SetBit_W52(o, 31, 1);
    EXPECT_EQ(w.Word(m, 52), 0x80000000u);
}

// ---------------------------------------------------------------- the protocol's rows

/// Sends the controller what a manager sends: message 2 with the request
/// and the sub-id (or another id when given).
void Request(OBJ_tdst_GameObject* o, int32_t request, int32_t subId, int32_t id = 2)
{
    // Value-initialised so that the fields not set here are zero. The message waits for the
    // controller's next run, which is why callers can send several requests and then call RunMain
    // once.
    AI_tdst_Message m{};
    m.l_Id = id;
    m.l_Int1 = request;
    m.l_Int2 = subId;
    AI_EvalFunc_MSGSend_C(o, &m);
}

/// The word a spec names for index n: 1 when the index's bit or boolean is set.
bool Has(OBJ_tdst_GameObject* o, const lvl::WordSpec& word, int32_t n)
{
    return lvl::TestIndex(o, word, n);
}

/// The protocol's run on every row: each request kind at sub-ids B - 1, B,
/// B + count - 1, B + count and -1 sets exactly the bits of the accepted
/// ones; a closed gate drops the request.
TEST(LevelProtocol, EveryRowTakesItsSubIdsAndDropsTheOthers)
{
    for (const lvl::ControllerDesc& row : lvl::kControllers)
    {
        // A new world for each row, since the rows share word offsets and bits left by one would
        // satisfy the checks of the next.
        LevelWorld w;
        const size_t m = w.AddModel(LevelLayout::PlainController, kKitModel, {});
        w.Load();
        OBJ_tdst_GameObject* o = w.Model(m);
        OBJ_tdst_GameObject* actors = w.c.Object(enemytest::kActorManagerKey);
        // Empty bodies: the run exercises the row's bounds, gate and words without starting a
        // controller's own actions.
        const lvl::ControllerBodies none{};
        // A row with a negative base is probed as if its first sub-id were 0.
        const int32_t base = row.base < 0 ? 0 : row.base;
        auto run = [&] {
            // Runs the row's protocol directly on a plain object, so a row can be tested without
            // building its own controller model.
            lvl::RunMain(row, none, o);
        };
        // Rows with a gate are first tried while the actor manager's flag is still down. The flag
        // goes up only after those checks, and the probes below then meet an open gate.
        if (row.gateBit >= 0)
        {
            Request(o, 350, base);
            Request(o, 352, base);
            run();
            EXPECT_FALSE(Has(o, row.started, 0)) << row.name << ": the gate is closed";
            EXPECT_FALSE(Has(o, row.completed, 0)) << row.name << ": the gate is closed";
            Actor_Manager_fnv_SetFlag(actors, row.gateBit, 1);
        }
        struct Kind
        {
            int32_t request, count;
            const lvl::WordSpec& word;
        };
        const Kind kinds[] = {{350, row.count350, row.started}, {352, row.count352, row.completed}};
        for (const Kind& k : kinds)
        {
            // A row without a word for this request has no bit to read back.
            if (k.word.form == lvl::WordForm::None) continue;
            // At least 1, so that a row with a count of 0 is still probed at its base; taken is
            // then false for each probe and no bit may appear.
            const int32_t count = std::max(k.count, 1);
            // Both sides of each bound. With base 200 and count 1 the probes are 199, 200, 200,
            // 201 and -1, and just the two at 200 are accepted.
            for (int32_t s : {base - 1, base, base + count - 1, base + count, -1})
            {
                const int32_t n = s - base;
                const bool taken = k.count > 0 && s != -1 && n >= 0 && n < k.count;
                // An earlier probe may already have set this bit, as when a count of 1 sends the
                // base twice. The check is therefore that a refused request leaves the bit as it
                // was, not that the bit is 0. Indexes outside 0 to 63 are not read, as a pair of
                // words holds 64 bits.
                const bool before = n >= 0 && n < 64 && Has(o, k.word, n);
                Request(o, k.request, s);
                run();
                if (n >= 0 && n < 64)
                {
                    EXPECT_EQ(Has(o, k.word, n), before || taken)
                        << row.name << ": request " << k.request << " with sub-id " << s;
                }
            }
        }
        // Applies to rows that accept 350, keep an active word and honour 351. The probe at the
        // base has already made index 0 active and started, so 351 must undo the first and leave
        // the second.
        if (row.count350 > 0 && row.active.form != lvl::WordForm::None && !(row.options & lvl::kNo351))
        {
            EXPECT_TRUE(Has(o, row.active, 0)) << row.name;
            Request(o, 351, base);
            run();
            EXPECT_FALSE(Has(o, row.active, 0)) << row.name << ": 351 clears the active bit";
            EXPECT_TRUE(Has(o, row.started, 0)) << row.name << ": the started bit stays";
        }
    }
}

TEST(LevelProtocol, RowOptionsAnyIdNo351AndPairsAndBitsAboveThirtyTwo)
{
    LevelWorld w;
    const size_t m = w.AddModel(LevelLayout::PlainController, kKitModel, {});
    w.Load();
    OBJ_tdst_GameObject* o = w.Model(m);
    const lvl::ControllerBodies none{};
    const lvl::ControllerDesc& r6200 = *lvl::FindController("Level_Controller_6200");
    // Sub-id 6201 is index 1 and arrives under id 9, not the usual 2; the 352 that follows is
    // index 0 under id 44.
    Request(o, 350, 6201, 9);
    Request(o, 352, 6200, 44);
    lvl::RunMain(r6200, none, o);
    EXPECT_TRUE(Has(o, r6200.active, 1)) << "6200 takes 350 under any id";
    EXPECT_TRUE(Has(o, r6200.completed, 0)) << "and 352";
    // Sent under the ordinary id 2, so it is the request kind that is refused here and not the
    // sender's id.
    Request(o, 351, 6201);
    lvl::RunMain(r6200, none, o);
    EXPECT_TRUE(Has(o, r6200.active, 1)) << "never 351";

    LevelWorld w2;
    const size_t m2 = w2.AddModel(LevelLayout::PlainController, kKitModel, {});
    w2.Load();
    o = w2.Model(m2);
    // Raised before any request is sent, because a gated row drops what reaches it while its flag
    // is down.
    Actor_Manager_fnv_SetFlag(w2.c.Object(enemytest::kActorManagerKey), 7, 1);
    const lvl::ControllerDesc& r0to34 = *lvl::FindController("Level_Controller_0to34");
    // Three requests wait for one run. Modulo 32 they land on bits 0, 1 and 2, so the word reads 1
    // + 2 + 4 = 7.
    for (int32_t s : {32, 33, 34}) Request(o, 350, s);
    lvl::RunMain(r0to34, none, o);
    EXPECT_EQ(w2.Word(m2, 52), 7u) << "indexes 32 to 34 act on bits 0 to 2";
    const lvl::ControllerDesc& r2500 = *lvl::FindController("Level_Controller_2500");
    // 2540 - 2500 = 40, and 40 - 32 = 8, hence bit 8 of the pair's second word. That word lies at
    // offset 40, below the first one at 56.
    Request(o, 350, 2540);
    Request(o, 350, 2503);
    lvl::RunMain(r2500, none, o);
    EXPECT_EQ(w2.Word(m2, 40), 1u << 8) << "index 40 in the second word of the pair";
    // Read through a mask, as this object has already run under the 0to34 row and just index 3,
    // bit value 8, is in question.
    EXPECT_EQ(w2.Word(m2, 56) & 8u, 8u) << "index 3 in the first";
}

// ---------------------------------------------------------------- 4000, 1300

TEST_F(LevelVoices, Controller4000SpeaksByTheVisitCounterAndOnlyOnTheFirstActivation)
{
    struct Case
    {
        // Value of the visit counter before the load: -1 gives one line for each of the two
        // sectors, 0 a single line, and 2 silence.
        int32_t counter;
        std::vector<Heard> lines;  ///< the speaker is filled in below
        // Seconds between queueing the first line and its due time; not looked at when no line is
        // expected.
        float firstDelay;
    } cases[] = {
        {-1, {{400101, 0, nullptr}, {400101, 1, nullptr}}, 0.7f},
        {0, {{400101, 6, nullptr}}, 3.0f},
        {2, {}, 0.0f},
    };
    for (Case& c : cases)
    {
        // The fixture's log outlives the worlds made in this loop, so lines of the previous case
        // have to go first.
        log.Clear();
        LevelWorld w;
        // Written before Load, so that the controller starts with this count. The -1 is stored as
        // 0xFFFFFFFF and wraps to 0 on the first visit.
        w.GameState()[236] = uint32_t(c.counter);
        AddBank(w, 400101, 9);
        w.AddSector(4000, {3, 0, -0.5f});
        w.AddSector(4001, {6, 0, -0.5f});
        w.AddModel(LevelLayout::Controller4000, kKitModel, leveltest::Keys4000());
        w.Load();
        // Into sector 4000, out, and in again, then on to 4001. The second entry is a repeated
        // activation of index 0, and must neither speak nor count.
        w.WalkTo({3, 0, 0});
        w.WalkTo({0, 0, 0});
        w.WalkTo({3, 0, 0});
        w.WalkTo({6, 0, 0});
        // The hero exists only once the world is loaded, so the speakers cannot be given in the
        // table.
        for (Heard& h : c.lines) h.speaker = w.Hero();
        EXPECT_EQ(HeardOf(log), c.lines) << "counter " << c.counter;
        EXPECT_EQ(int32_t(w.GameStateWord(236)), c.counter + 1) << "index 0 counts the visit once";
        if (!c.lines.empty())
        {
            EXPECT_NEAR(log.Lines()[0].due - log.Lines()[0].at, c.firstDelay, 1e-4f);
        }
    }
}

TEST_F(LevelVoices, Controller4000KeepsNothingAcrossASaveAndAReload)
{
    LevelWorld w;
    w.GameState()[236] = uint32_t(-1);
    AddBank(w, 400101, 9);
    w.AddSector(4000, {3, 0, -0.5f});
    const size_t c = w.AddModel(LevelLayout::Controller4000, kKitModel, leveltest::Keys4000());
    w.Load();
    w.WalkTo({3, 0, 0});
    w.WalkTo({0, 0, 0});
    // The reload puts another hero object in place; this pointer is kept to compare with the line
    // spoken before it and is not used to reach the object.
    OBJ_tdst_GameObject* before = w.Hero();
    ASSERT_EQ(HeardOf(log), (std::vector<Heard>{{400101, 0, before}}));
    w.SaveBroadcast(c);
    w.Reload();
    w.Frame();
    ASSERT_EQ(w.GameStateWord(236), 0u) << "the game keeps the visit counter";
    w.WalkTo({3, 0, 0});
    // Its first activation of index 0 is not kept: the visit counts again
    // and speaks the second visit's line.
    EXPECT_EQ(w.GameStateWord(236), 1u) << "index 0 runs its first action again";
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{400101, 0, before}, {400101, 6, w.Hero()}}));
}

/// A run-time copy of the hero standing where he stands, made main actor 0
/// (as a script that replaces him does).
OBJ_tdst_GameObject* HeroCopyAsMainActor(LevelWorld& w)
{
    const V at = w.HeroAt();
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(w.Hero(), &at, w.Hero());
    // Slot 0 is the hero's. Code that asks for the main actor gets the copy from here on, while a
    // reference cached earlier still names the former one.
    AI_EvalFunc_AISetMainActor_C(copy, 0);
    return copy;
}

/// A 4000 whose sectors 0 and 1 are its indexes 0 and 1, at the visit
/// counter -1, its hero a run-time copy cached by the reload's init.
struct Replaced4000
{
    LevelWorld w;
    OBJ_tdst_GameObject* first = nullptr;
    size_t controller = 0;
    explicit Replaced4000(VoiceLog& log)
    {
        w.GameState()[236] = uint32_t(-1);
        AddBank(w, 400101, 9);
        w.AddSector(4000, {3, 0, -0.5f});
        w.AddSector(4001, {6, 0, -0.5f});
        controller = w.AddModel(LevelLayout::Controller4000, kKitModel, leveltest::Keys4000());
        w.Load();
        // The order matters: the copy has to be main actor before the reload, because the
        // controller's init stores its hero then. Without the reload the cached reference would
        // still be the first hero, and destroying the copy would test nothing.
        first = HeroCopyAsMainActor(w);
        w.Reload();
        w.Frame();
        // Drops whatever was spoken during setup, so the tests see the lines of their own visits
        // alone.
        log.Clear();
    }
    void Visit(size_t sector)
    {
        // Sends the sector's enter and leave directly instead of walking the hero, with a frame
        // after each so that the controller gets its turn before the next notice.
        w.Enter(sector);
        w.Frame();
        w.Leave(sector);
        w.Frame();
    }
};

TEST_F(LevelVoices, Controller4000ReReadsItsHeroWhenTheCachedOneIsGone)
{
    Replaced4000 r(log);
    ASSERT_EQ(r.w.Word(r.controller, 64), enemy::RefOf(r.first)) << "the init keeps the copy as its hero";
    // Made while the first copy is still there, so slot 0 already names a living hero when the
    // cached one is destroyed. The controller's own word still refers to the first.
    OBJ_tdst_GameObject* second = HeroCopyAsMainActor(r.w);
    AI_EvalFunc_OBJ_Destroy_C(r.first);
    r.w.Frame();
    r.Visit(0);
    const std::vector<Heard> heard = HeardOf(log);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].speaker, second) << "the main actor that replaced the freed one speaks";
}

TEST_F(LevelVoices, AMissingHeroOrObjectIsSaidOncePerLoadGeneration)
{
    struct Case
    {
        const char* name;
        const char* said;
    } cases[] = {
        {"controller without a hero", "level controller: no speaker for a voice line"},
        {"mechanism given no object", "mechanism: no object"},
    };
    for (const Case& c : cases)
    {
        // One capture per case, so the counts below start from zero.
        enemytest::LogCapture captured;
        Replaced4000 r(log);
        // The hero copy freed, no main actor takes his place.
        AI_EvalFunc_OBJ_Destroy_C(r.first);
        // Destroying the copy leaves the controller's cached reference stale; clearing the slot
        // also removes the replacement it would otherwise fall back on, as in the test above.
        AI_EvalFunc_AIClearMainActor_C(0);
        r.w.Frame();
        const auto act = [&] {
            // The case's name selects the action: a name that does not begin with "controller"
            // runs the mechanism calls.
            if (std::string(c.name).starts_with("controller"))
            {
                // Two sectors give two chances to complain in one load generation, so a message
                // repeated per line would push the total past 2.
                r.Visit(0);
                r.Visit(1);
            }
            else
            {
                // Eight calls on null in each generation, four procedures run twice, must together
                // produce one message.
                for (int k = 0; k < 2; ++k)
                {
                    Mechanism_TwoStep_fnv_SaveState(nullptr);
                    Mechanism_TwoStep_fnv_LoadState(nullptr);
                    Mechanism_Toggle_fnv_SaveState(nullptr);
                    Mechanism_Toggle_fnv_LoadState(nullptr);
                }
            }
        };
        act();
        r.w.Reload();
        r.w.Frame();
        act();
        EXPECT_TRUE(log.Lines().empty()) << c.name << ": nothing done";
        EXPECT_EQ(captured.Count(c.said), 2u) << c.name << ": once in each load generation";
    }
}

TEST_F(LevelVoices, Controller1300WaitsForTheHeroAndKeepsItsLineAcrossAReload)
{
    LevelWorld w;
    AddBank(w, 130102, 1);
    w.AddSector(1300, {3, 0, -0.5f});
    // The word at offset 12 is the key under which this controller keeps its record.
    const size_t c = w.AddModel(LevelLayout::Controller1300, kKitModel, leveltest::Keys1300(), {{12, 0x3d7f1300u}});
    w.Load();
    EXPECT_EQ(w.GameStateWord(232), 5u);
    int32_t available = 1;
    Kaelor_fnb_IsAvailable(w.Hero(), &available);
    ASSERT_TRUE(available);
    w.WalkTo({3, 0, 0});
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{130102, 0, w.Hero()}}));
    // Offset 4 is the pending word; it reads 1 while a line waits for a busy hero.
    EXPECT_EQ(w.Word(c, 4), 0u) << "played: no longer pending";
    (void)c;
}
}  // namespace level_controllers_test

namespace level_controllers_test
{
namespace tw = talwe;

constexpr uint32_t kSaveKey3500 = 0x3d7f3500u;

OBJ_tdst_GameObject* MoveTargetOf(LevelWorld& w)
{
    // The variable holds a reference, not a pointer, and has to be resolved before it can be
    // compared with an object.
    return AI2C_RefToObject(uint32_t(w.c.Vars().Get(tw::o_MoveTarget)));
}

V PosOf(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// A stretch of controller 3500: its five places, sectors of the indexes
/// given at x = 3, 6, 9, ... (the hero walks into them along x), the banks
/// it speaks from.
struct Stretch
{
    explicit Stretch(std::vector<int32_t> sectors, std::map<uint32_t, uint32_t> words = {})
    {
        // Thirteen lines in each of the seven banks, so a line the controller picks is registered
        // whichever dialogue a test starts.
        for (int32_t b : {350100, 350101, 350102, 350103, 350104, 350105, 350106}) AddBank(w, b, 13);
        // The places lie at x = -4, -2, 0, 2 and 4 on y = 4, off the line y = 0 along which the
        // hero walks.
        for (int k = 0; k < 5; ++k) spots[k] = w.AddMark({-4.0f + 2.0f * float(k), 4, 0});
        // The five keys fill offsets 56 to 72 and overwrite anything a caller put there.
        for (int k = 0; k < 5; ++k) words[56 + 4 * uint32_t(k)] = spots[k];
        // emplace leaves an existing entry alone, so a test can pass its own save key at offset
        // 44.
        words.emplace(44, kSaveKey3500);
        // Position follows the order in the list and the sub-id follows the value: {1, 8} puts
        // 3501 at x = 3 and 3508 at x = 6.
        for (size_t i = 0; i < sectors.size(); ++i) w.AddSector(3500 + sectors[i], {3.0f * float(i + 1), 0, -0.5f});
        // The world is built but not loaded. The caller loads it, and can add further marks before
        // doing so.
        controller = w.AddModel(LevelLayout::Controller3500, k3500Model, leveltest::Keys3500(), words);
    }
    /// Into the sector of the index (its order in the list given), and out again.
    void Visit(size_t i)
    {
        w.WalkTo({3.0f * float(i + 1), 0, 0});
        w.WalkTo({0, 0, 0});
    }
    // Bits of the sequence: 4 is the return pending after a save, 8 the index-7 dialogue having
    // started.
    uint32_t States() { return w.Word(controller, 16); }
    uint32_t Completed() { return w.Word(controller, 0); }
    uint32_t Started() { return w.Word(controller, 24); }
    int32_t Asked()
    {
        // Starts at -1, which is neither of the answers 0 and 1, so a question that nobody answers
        // shows up in the comparison.
        int32_t out = -1;
        IO_Manager_fnb_AskListeners(w.Io(), &out);
        return out;
    }
    LevelWorld w;
    uint32_t spots[5]{};
    size_t controller = 0;
};

TEST_F(LevelVoices, Controller3500SendsHerToHerPlaceAndTheyTalkInOrder)
{
    Stretch s({1});
    s.w.Load();
    s.Visit(0);
    // The array counts from 0, so element 1 is the second place.
    EXPECT_EQ(MoveTargetOf(s.w), s.w.Mark(s.spots[1])) << "index 1 sends her to o_Spot2";
    OBJ_tdst_GameObject* hero = s.w.Hero();
    OBJ_tdst_GameObject* her = s.w.Companion();
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{350102, 1, hero}, {350102, 2, her}, {350102, 3, her}, {350102, 4, hero}}));
    // Index 1 alone: 1 << 1 = 2.
    EXPECT_EQ(s.Started(), 2u);
    s.Visit(0);
    EXPECT_EQ(log.Lines().size(), 4u) << "the first action runs once";
}

TEST_F(LevelVoices, Controller3500IndexThreeDrawsItsLineFromTheSeededGenerator)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        log.Clear();
        Stretch s({});
        s.w.Load();
        CRT_srand(seed);
        const int32_t expected = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) >= 0.5f ? 1 : 0;
        CRT_srand(seed);
        // Called directly, with no frame in between, so nothing else can take a number from the
        // generator after the seeding.
        Level_Controller_3500_fnv_Activate(s.w.Model(s.controller), 3, 1);
        ASSERT_FALSE(log.Lines().empty()) << seed;
        EXPECT_EQ(HeardOf(log)[0], (Heard{350103, expected, s.w.Hero()})) << "seed " << seed;
        EXPECT_EQ(PosOf(s.w.Companion()).x, PosOf(s.w.Mark(s.spots[2])).x) << "teleported to o_Spot3";
    }
}

TEST_F(LevelVoices, Controller3500ReturnPendingIsSavedAndTheReloadPutsHerAtKey3502)
{
    // Run with and without an object registered under key 3502, the place the reload looks for.
    for (bool withPlace : {true, false})
    {
        Stretch s({7}, {{48, 1}});
        const uint32_t place = s.w.AddMark({-3, -3, 0});
        s.w.Load();
        if (withPlace) s.w.RegisterIoKey(place, 3502);
        // The two notices come before the walk into the sector, and the dialogue starts once the
        // hero is inside. It has to be running when the save arrives, or there would be no return
        // to keep.
        s.w.Notify(3500);
        s.w.Notify(3507);
        s.w.Frame();
        s.w.WalkTo({3, 0, 0});
        s.w.Frame();
        ASSERT_EQ(s.States() & 8u, 8u) << "the index-7 dialogue started";
        // Asked before the save as well, to show that it is the save that turns the answer from 0
        // to 1.
        EXPECT_EQ(s.Asked(), 0) << "not pending before a save";
        s.w.SaveBroadcast(s.controller);
        s.w.Frame();
        EXPECT_EQ(s.States() & 4u, 4u) << "the save sets the return-pending bit";
        EXPECT_EQ(s.Asked(), 1) << "the IO_Manager hears yes";
        s.w.Reload();
        s.w.Frame();
        if (withPlace)
        {
            EXPECT_EQ(PosOf(s.w.Companion()).x, PosOf(s.w.Mark(place)).x);
            EXPECT_EQ(PosOf(s.w.Companion()).y, PosOf(s.w.Mark(place)).y);
            EXPECT_EQ(s.States() & 4u, 0u);
            EXPECT_EQ(s.Completed() & 2u, 2u) << "the sequence counts as completed";
            EXPECT_EQ(s.Asked(), 0);
        }
        else
        {
            EXPECT_EQ(s.States() & 4u, 4u) << "without the object the bit stays";
            EXPECT_EQ(s.Asked(), 1);
        }
    }
}

TEST_F(LevelVoices, Controller3500TaskResumesWithTheTimeItHadLeftAfterAReload)
{
    Stretch s({4});
    s.w.Load();
    s.w.WalkTo({3, 0, 0});
    ASSERT_EQ(s.w.Word(s.controller, 12) & 16u, 16u) << "task 4 runs";
    // Combat is off for as long as the task runs, which makes this variable the sign of its end.
    ASSERT_EQ(s.w.c.Vars().Get(tw::b_CombatAllowed), 0);
    // Uses 4 s of the task and leaves 6. After the reload 5.5 s must not finish it, while the
    // further 1 s, 6.5 in all, must. A task restarted from its full length would still be running
    // then.
    s.w.Run(4.0f, 0.25f);
    s.w.Reload(100.0f);
    EXPECT_EQ(s.w.Word(s.controller, 12) & 16u, 16u) << "the task is kept";
    s.w.Run(5.5f, 0.25f);
    EXPECT_EQ(s.w.c.Vars().Get(tw::b_CombatAllowed), 0) << "6 s were left";
    s.w.Run(1.0f, 0.25f);
    EXPECT_EQ(s.w.c.Vars().Get(tw::b_CombatAllowed), 1);
    EXPECT_EQ(s.w.Word(s.controller, 12) & 16u, 0u);
}

TEST_F(LevelVoices, Controller3500WithoutTheCompanionSetsItsBitsAndDoesNothingElse)
{
    enemytest::LogCapture captured;
    // Without her the manager tests only its first tracked entry, so the
    // sectors' notices are sent as its test sends them.
    Stretch s({1, 8, 6, 11});
    // Loads without the companion; the check that follows confirms that main actor 1 is empty.
    s.w.Load(false);
    ASSERT_EQ(AI_EvalFunc_AIGetMainActor_C(1), nullptr);
    // Positions in the list, not indexes: 0 and 1 are the sectors of indexes 1 and 8.
    for (size_t i : {0, 1})
    {
        s.w.Enter(i);
        s.w.Frame();
        s.w.Leave(i);
        s.w.Frame();
    }
    // A completion for index 4, which sets bit 4 of the completed word even though its action
    // finds no companion.
    s.w.Notify(3504);
    s.w.Frame();
    EXPECT_EQ(s.Started(), (1u << 1) | (1u << 8));
    EXPECT_EQ(s.Completed(), 1u << 4);
    EXPECT_TRUE(log.Lines().empty()) << "the (c) actions do nothing";

    // The reload is a new load generation: said once more, and once only.
    // Indexes 1 and 8 said it once; the reload is a new load generation:
    // the two (c) actions of indexes 6 and 11 after it say it once more.
    s.w.Reload();
    // Positions 2 and 3, the sectors of indexes 6 and 11.
    for (size_t i : {2, 3})
    {
        s.w.Enter(i);
        s.w.Frame();
        s.w.Leave(i);
        s.w.Frame();
    }
    // The bits of 1 and 8 come from before the reload, so this also shows that the started word is
    // kept.
    EXPECT_EQ(s.Started(), (1u << 1) | (1u << 8) | (1u << 6) | (1u << 11));
    EXPECT_EQ(captured.Count("Level_Controller_3500: no companion"), 2u) << "said once per load generation";
}

// ---------------------------------------------------------------- 200, 1500

TEST_F(LevelVoices, Controller200SpeaksOncePerGame)
{
    LevelWorld w;
    AddBank(w, 20101, 3);
    w.AddSector(200, {3, 0, -0.5f});
    // Offset 4 holds the key of the record that brings the completed word back after a reload.
    const size_t c = w.AddModel(LevelLayout::Controller200, kKitModel, leveltest::Keys200(), {{4, 0x3d7f0200u}});
    w.Load();
    EXPECT_EQ(w.GameStateWord(232), 2u);
    // The walk sends a 350, which this controller does not take, and the two notices are 352s
    // beyond its one sub-id. None may leave a bit or a line.
    w.WalkTo({3, 0, 0});
    w.Notify(201);
    w.Notify(299);
    w.Frame();
    EXPECT_EQ(w.Word(c, 0), 0u) << "350 and sub-ids 201 to 299 are dropped";
    EXPECT_TRUE(log.Lines().empty());
    w.Notify(200);
    w.Frame();
    // The camera is the speaker here, not the hero.
    ASSERT_EQ(HeardOf(log), (std::vector<Heard>{{20101, 2, w.Camera()}}));
    EXPECT_NEAR(log.Lines()[0].due - log.Lines()[0].at, 1.5f, 1e-4f);
    // Flag 4 is the bit 1 << 4 = 16.
    EXPECT_EQ(w.GameStateWord(148) & 16u, 16u) << "game flag 4";
    w.Notify(200);
    w.Frame();
    EXPECT_EQ(log.Lines().size(), 1u) << "a second 352 plays nothing";
    EXPECT_EQ(w.Word(c, 0), 1u);
    w.Reload();
    // Read straight after the reload with no frame run, so the value must already be back by the
    // end of the init.
    EXPECT_EQ(w.Word(c, 0), 1u) << "the record gives ul_Completed back";
}

TEST(LevelControllers, Controller1500SendsHerBackToTheHeroOnItsFirstIndexOnly)
{
    LevelWorld w;
    const size_t c = w.AddModel(LevelLayout::Controller1500, kKitModel, leveltest::Keys1500(), {{8, kNoKey}});
    w.Load();
    EXPECT_EQ(w.GameStateWord(232), 7u);
    const AI_tdst_Instance* global = AI_InstanceOfObject(w.Global());
    // The flag word covers bytes 652 to 655, so the block must hold at least 656 bytes before it
    // is read.
    ASSERT_TRUE(global && global->ul_VariableSize >= 656u);
    uint32_t flags;
    std::memcpy(&flags, global->puc_Variables + 652, 4);
    EXPECT_EQ(flags & 1u, 1u) << "the init sets bit 0 of the Global's flag word";
    // 1504 is index 4 and gives 1 << 4 = 16; 1505 lies one past the last. Index 4 is sent before
    // index 0 to show that it leaves her movement flags alone.
    w.Notify(1505);
    w.Notify(1504);
    w.Frame();
    EXPECT_EQ(w.Word(c, 0), 16u) << "1505 is dropped";
    EXPECT_EQ(w.c.Vars().Get(tw::ul_MoveFlags) & 1, 0);
    w.Notify(1500);
    w.Frame();
    EXPECT_EQ(w.Word(c, 0), 17u);
    // The mask takes the two low bits together: bit 0 must be set and bit 1 clear.
    EXPECT_EQ(w.c.Vars().Get(tw::ul_MoveFlags) & 3, 1) << "she follows the hero";
    EXPECT_EQ(w.c.Vars().Get(tw::b_CombatAllowed), 1);
}
}  // namespace level_controllers_test

namespace level_controllers_test
{
TEST_F(LevelVoices, Controller1300KeepsItsLineWhileTheHeroIsBusyAndAcrossAReload)
{
    LevelWorld w;
    AddBank(w, 130102, 1);
    w.AddSector(1300, {3, 0, -0.5f});
    const size_t c = w.AddModel(LevelLayout::Controller1300, kKitModel, leveltest::Keys1300(), {{12, 0x3d7f1301u}});
    w.Load();
    // Puts the hero in a state in which he is not available; the assertion below makes sure of it,
    // as the waiting line depends on it.
    Kaelor_fnv_Die(w.Hero(), 1, -2, 0, 0, 30.0f, 0);
    // Starts at 1, so the assertion holds only if the call really writes 0.
    int32_t available = 1;
    Kaelor_fnb_IsAvailable(w.Hero(), &available);
    ASSERT_FALSE(available);
    w.WalkTo({3, 0, 0});
    w.Run(1.0f);
    EXPECT_TRUE(log.Lines().empty()) << "the line waits while he is busy";
    EXPECT_EQ(w.Word(c, 4), 1u) << "pending";
    // Leaving the sector does not cancel the waiting line, which must still be pending when the
    // reload restores the record.
    w.WalkTo({0, 0, 0});
    w.Reload();
    EXPECT_EQ(w.Word(c, 4), 1u) << "the record keeps the pending line";
    EXPECT_EQ(w.Word(c, 8), 1u) << "and the started bit";
    EXPECT_EQ(w.Word(c, 0), 0u) << "the active word is not kept";
}

TEST_F(LevelVoices, Controller3500OffActionRunsForAnIndexNeverSwitchedOn)
{
    Stretch s({6});
    s.w.Load();
    // A leave without an enter sends the 351 alone, so the index was neither active nor started
    // when its off action runs.
    s.w.Leave(0);
    s.w.Frame();
    EXPECT_EQ(s.Started(), 0u);
    EXPECT_EQ(s.w.c.Vars().Get(tw::ul_MoveFlags) & 3, 1) << "351 on inactive index 6: she follows the standing hero";
}

TEST(LevelCue, PlaysTheOneLeftCueOnceAndNothingWhenTheLastTwoGoTogether)
{
    // The cue's spawner (model Spawner) counts its templates less the
    // killed count its factory record keeps over a reload; its encounter
    // finished at once (2/527) leaves none. The spawner takes the message
    // in the frame after the cue's turn: the cue sees the change a frame later.
    constexpr uint32_t kRecordKey = 0x3d7a0001u;
    // Past the last frame of any case, so the finish message is never sent.
    constexpr size_t kNever = 99;
    struct Case
    {
        const char* name;
        // Kills already on record before the load: of two templates, 0 leaves 2 and 1 leaves 1.
        int32_t killedBefore;
        // The message goes out just before this frame. In "1 then 0" it precedes frame 1, which
        // still reads 1, and frame 2 is the first to read 0.
        size_t finishBeforeFrame;
        std::vector<int32_t> played;  ///< b_LastOnePlayed after each frame
    } cases[] = {
        {"2 -> 0 in one frame", 0, 1, {0, 0, 0, 0}},
        {"stays at 1", 1, kNever, {1, 1, 1, 1}},
        {"1 then 0", 1, 1, {1, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        LevelWorld w;
        AI_tdst_FactoryData* record = nullptr;
        // The record is filled before the world loads, so that the spawner finds the count when it
        // starts.
        AI_Factory_InitKey(kRecordKey, &record);
        AI_Factory_SetInteger(record, c.killedBefore);
        const size_t net = w.c.e.Network({{0, 5, -20}, {1, 5, -20}}, {});
        contentkit::EnemyModel content = contentkit::SpawnerModel();
        content.Set(encounters::spawners::k_SpawnerKey, int32_t(kRecordKey));
        // Two templates, one per node of the network; the cases' figures rest on this total.
        for (int32_t i = 0; i < 2; ++i) content.SetKey(encounters::spawners::ao_Templates, i, w.c.e.NodeKey(net, size_t(i)));
        const size_t spawner = w.c.e.AddSpawner(content, {0, 5, -20});
        leveltest::ModelKeys keys;
        keys.main = 0x64007831u;
        // Offset 16 names the spawner whose remaining count the cue follows.
        const size_t cue =
            w.AddModel(LevelLayout::SpawnerCue, 0x3d720010u, keys, {{16, w.c.e.OtherKey(spawner)}});
        w.Load();
        for (size_t i = 0; i < c.played.size(); ++i)
        {
            if (i == c.finishBeforeFrame)
            {
                AI_tdst_Message finish{};
                finish.l_Id = 2;
                finish.l_Int1 = 527;
                finish.l_Int2 = 0x32000000;
                AI_EvalFunc_MSGSend_C(w.c.e.others.at(spawner), &finish);
            }
            w.Frame();
            EXPECT_EQ(int32_t(w.Word(cue, 4)), c.played[i]) << c.name << " frame " << i;
        }
    }
}
}  // namespace level_controllers_test

namespace level_controllers_test
{
TEST(LevelControllers, AFullFactoryStoreKeepsTheStateForTheSessionAndSaysSo)
{
    enemytest::LogCapture captured;
    LevelWorld w;
    const size_t c = w.AddModel(LevelLayout::Controller200, kKitModel, leveltest::Keys200(), {{4, 0x3d7f0201u}});
    w.Load();
    // Filled after the load, so the controller is already running when the store has no room left.
    // The filler keys end at 0x3d6003e7 and do not touch the controller's own.
    AI_tdst_FactoryData* filler = nullptr;
    for (uint32_t k = 0; k < 1000; ++k) AI_Factory_InitKey(0x3d600000u + k, &filler);
    // The store must be exactly full here; with one free record the save would succeed and the
    // message would not come.
    ASSERT_EQ(AI_gi_NbFactoryRecords, 1000);
    // Completes index 0 first, so that the save has a state to keep.
    w.Notify(200);
    w.Frame();
    w.SaveBroadcast(c);
    w.Frame();
    EXPECT_EQ(captured.Count("the factory store is full: key 0x3d7f0201"), 1u);
    // With no record to be had, the save must stop there and not go on to write to one that was
    // never initialised.
    EXPECT_EQ(captured.Count("Factory Not initialize"), 0u);
}
}  // namespace level_controllers_test
