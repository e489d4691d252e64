// Level_Controller_2400 and Level_Controller_2200 on kit stretches: their
// gates in the Actor_Manager's flag word (and the controllers that close
// them), restores, return answers, the values request 352 carries, and the
// actions, tasks and sequences, driven by the hero walking into sectors and
// by interactive objects notifying the IO_Manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/actors/ActorManagerVars.h"
#include "scripts/levels/LVLcontroller2200.h"
#include "scripts/levels/LVLcontroller2400.h"
#include "scripts/levels/LVLcontroller2500.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_controllers_2x00_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::VoiceLog;
using V = MATH_tdst_Vector;
namespace tw = talwe;

// AddBank adds bank % 0x10000 to the registrar key, so bank 2 becomes 0x3d710102 and 240101 adds
// 43493. The receiver key sits 0x151 (337) above the same base, an offset none of the listed banks
// produces. Check this again when adding a bank, so that two models do not share a key.
constexpr uint32_t kRegistrarModel = 0x3d710100u, kReceiverModel = 0x3d710251u;

// Reads the bits of a controller word as a float. The words come back as uint32_t, so a plain
// conversion would turn the bit pattern into a large number instead of the stored value.
float Float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Speakers are compared by pointer, so an expected list must be built from the same Stretch that
// spoke the lines.
struct Heard
{
    uint32_t bank;
    int32_t line;
    OBJ_tdst_GameObject* speaker;
    bool operator==(const Heard&) const = default;
};
// Lets gtest print readable values when a comparison of Heard lists fails. It has to stay in this
// namespace to be found by argument lookup.
std::ostream& operator<<(std::ostream& os, const Heard& h)
{
    return os << "{" << h.bank << " line " << h.line << " by " << h.speaker << "}";
}
// Keeps the order of the log, so one vector comparison checks which lines were spoken, by whom and
// in what sequence, and also that nothing else was said.
std::vector<Heard> HeardOf(const VoiceLog& log)
{
    std::vector<Heard> out;
    for (const VoiceLog::Line& l : log.Lines()) out.push_back({l.bank, l.line, l.speaker});
    return out;
}

class Level2x00 : public leveltest::LevelVoiceRoad
{
};

/// One controller's layout in a stretch.
struct Kind
{
    // Together these fields tell the Stretch constructor how to fill the controller's words. The
    // three positions are byte offsets, and spots is the number of consecutive 4-byte place
    // references that start at spotPos.
    LevelLayout layout;
    uint32_t model;
    leveltest::ModelKeys keys;
    int32_t base;
    uint32_t saveKeyPos, restorePos, spotPos;
    int32_t spots;
    std::vector<int32_t> banks;
};
// Twenty places from offset 56 fill the words 56 to 132. Bank 2 is listed with the controller's
// own banks so that a test can leave it out through skipBanks.
Kind K2400()
{
    return {LevelLayout::Controller2400, lvl::kModel2400, leveltest::Keys2400(), 2400, 44, 48, 56, 20,
            {2, 240101, 240102, 240201, 240202, 240301, 240302, 240303, 450101}};
}
// Fifteen places from offset 68 fill the words 68 to 124. The word at 52, just before the save
// key, is set separately in the Stretch constructor because it refers to the receiver model.
Kind K2200()
{
    return {LevelLayout::Controller2200, lvl::kModel2200, leveltest::Keys2200(), 2200, 56, 60, 68, 15,
            {220101, 220102, 220201, 220202, 220301, 220302, 220303}};
}

struct Options
{
    /// The Actor_Manager's flag word as its content gives it.
    int32_t gates = (1 << 7) | (1 << 8) | (1 << 9);
    // Written as 1 or 0 into the controller's word at restorePos. The tests that set it expect her
    // to be teleported after a reload.
    bool restore = false;
    // Banks that get no registrar although a Kind lists them, used to test a controller whose
    // voice bank is absent.
    std::vector<int32_t> skipBanks{};
};

/// A stretch of one or more of the controllers: their places, banks, the
/// sectors of the given event ids at x = 3, 6, 9, ... (the hero walks into
/// them along x), IO objects added by key.
struct Stretch
{
    Stretch(std::vector<Kind> kinds, std::vector<int32_t> sectorIds, Options o = {})
    {
        // The gates are set before any model is added or loaded, so the controllers meet the
        // wanted flag word from their first update.
        w.c.e.actorManager.Set(enemy::actors::i_Flags, o.gates);
        // Collects each bank once even if several kinds name it, and drops the skipped ones, so
        // that no bank gets two registrars.
        std::vector<int32_t> banks;
        for (const Kind& k : kinds)
            for (int32_t b : k.banks)
                if (std::find(banks.begin(), banks.end(), b) == banks.end() &&
                    std::find(o.skipBanks.begin(), o.skipBanks.end(), b) == o.skipBanks.end())
                    banks.push_back(b);
        for (int32_t b : banks) AddBank(b);
        // The places on the kit's floor (10 m square around the origin), 2 m apart.
        for (int k = 0; k < 20; ++k) spots[k] = w.AddMark({-4.0f + 2.0f * float(k % 5), -4.0f + 2.0f * float(k / 5), 0});
        receiver = w.AddModel(LevelLayout::PlainController, kReceiverModel, {});
        // Sector i stands at x = 3 * (i + 1), the same formula In uses to find it. Change both
        // together or the hero will walk to the wrong place.
        for (size_t i = 0; i < sectorIds.size(); ++i)
        {
            w.AddSector(sectorIds[i], {3.0f * float(i + 1), 0, -0.5f});
            sectorOf[sectorIds[i]] = i;
        }
        // The receiver and the marks must exist by now, because their keys are copied into the
        // controller's words. Each kind gets its own save key, for instance 0x3d7f0000 + 2400, so
        // two controllers in one stretch do not share a record.
        for (const Kind& k : kinds)
        {
            std::map<uint32_t, uint32_t> words;
            // The places are handed out from the start of the shared grid: for 2400, s = 2 puts
            // spots[2] into word 64, which the tests call Spot(3).
            for (int s = 0; s < k.spots; ++s) words[k.spotPos + 4 * uint32_t(s)] = spots[s];
            words[k.saveKeyPos] = 0x3d7f0000u + uint32_t(k.base);
            words[k.restorePos] = o.restore ? 1 : 0;
            if (k.model == lvl::kModel2200) words[52] = w.ModelKey(receiver);
            controllers.push_back(w.AddModel(k.layout, k.model, k.keys, words));
        }
    }
    // Builds a registrar model with the bank id in word 0 and forty consecutive keys from word 8
    // on. The highest line a test expects is 23, so forty entries leave room.
    void AddBank(int32_t bank)
    {
        std::map<uint32_t, uint32_t> words{{0, uint32_t(bank)}};
        for (int32_t k = 0; k < 40; ++k) words[8 + 4 * uint32_t(k)] = 0x00d0c500u + uint32_t(k);
        leveltest::ModelKeys keys;
        keys.init = 0x640008b7u;
        keys.exit = 0x640008b8u;
        w.AddModel(LevelLayout::Registrar, kRegistrarModel + uint32_t(bank % 0x10000), keys, words);
    }
    // Entering and leaving both reach the controller, so a visit can trigger the on action as well
    // as the off action of an index. Use In alone when the hero has to stay inside.
    void Visit(int32_t id)
    {
        In(id);
        Out();
    }
    // An id that was not given to the constructor makes at() throw, so a mistyped sector fails
    // loudly instead of sending the hero elsewhere.
    void In(int32_t id) { w.WalkTo({3.0f * float(sectorOf.at(id) + 1), 0, 0}); }
    void Out() { w.WalkTo({0, 0, 0}); }
    // The frame after the notification lets the controllers update, so the caller can check the
    // result straight away.
    void Operate(int32_t id)
    {
        w.Notify(id);
        w.Frame();
    }
    // Sends two values with the request. On 2200 they end up in the words k22RequestValue and
    // k22RequestData.
    void Operate(int32_t id, float value1, float value2 = 0.0f)
    {
        w.Notify(id, value1, value2);
        w.Frame();
    }
    // Only places the object, away from the grid of places. The IO_Manager does not know it by key
    // until RegisterIo runs, and tests use that gap to play out an object that is still absent.
    void AddIo(int32_t ioKey) { ioMarks[ioKey] = w.AddMark({8, -8.0f - float(ioKey % 100), 0}); }
    void RegisterIo()
    {
        for (const auto& [key, mark] : ioMarks) w.RegisterIoKey(mark, key);
    }
    OBJ_tdst_GameObject* Io(int32_t ioKey) { return w.Mark(ioMarks.at(ioKey)); }
    // Counts from 1 like the o_Spot names, so Spot(7) is spots[6], which lies at x = -2, y = -2.
    // Valid values are 1 to 20.
    OBJ_tdst_GameObject* Spot(int32_t k) { return w.Mark(spots[k - 1]); }
    // The index c follows the order of the kinds given to the constructor: with {K2400(),
    // K2200()}, c = 1 reads 2200.
    uint32_t Word(uint32_t pos, size_t c = 0) { return w.Word(controllers.at(c), pos); }
    bool Bit(uint32_t pos, int32_t n, size_t c = 0) { return (Word(pos, c) >> n) & 1u; }
    // Starts from -1, so if the call writes no answer the result differs from both a no (0) and a
    // yes (1).
    int32_t Asked()
    {
        int32_t out = -1;
        IO_Manager_fnb_AskListeners(w.Io(), &out);
        return out;
    }
    bool Gate(int32_t bit)
    {
        int32_t out = 0;
        Actor_Manager_fnb_GetFlag(w.c.Object(enemytest::kActorManagerKey), &out, bit);
        return out != 0;
    }
    // Resolves the reference in her variables on each call, so it reflects the current target. The
    // result may be null, which Trail::Sample allows for.
    OBJ_tdst_GameObject* Target() { return AI2C_RefToObject(uint32_t(w.c.Vars().Get(tw::o_MoveTarget))); }
    V Pos(OBJ_tdst_GameObject* o)
    {
        V p{0, 0, 0};
        AI_EvalFunc_OBJGetPos_C(o, &p);
        return p;
    }
    LevelWorld w;
    uint32_t spots[20]{};
    std::map<int32_t, size_t> sectorOf;
    std::map<int32_t, uint32_t> ioMarks;
    // Holds model indices within w, not keys. Models that a test adds by itself, such as 2500 in
    // the first test, are not in this list and are read through w.Word.
    std::vector<size_t> controllers;
    size_t receiver = 0;
};

// 2400 positions.
constexpr uint32_t k24Completed = 4, k24Active = 8, k24Tasks = 20, k24States = 24, k24Started = 32;
// 2200 positions.
constexpr uint32_t k22Completed = 12, k22RequestValue = 16, k22RequestData = 24, k22Behaviours = 28,
                   k22Tasks = 32, k22States = 36, k22Started = 44;

// ---------------------------------------------------------------- gates

TEST_F(Level2x00, EachGateDropsItsControllersRequestsAndTheOthersCloseThem)
{
    // 2500's index 1 closes 2400's gate (bit 9), 2400's task 24 closes 2200's (bit 8).
    Stretch s({K2400(), K2200()}, {2400, 2431, 2424, 2200, 2501});
    // Added directly rather than as a Kind, so it gets no places, banks or save key and its index
    // is kept here.
    const size_t c2500 = s.w.AddModel(LevelLayout::Controller2500, lvl::kModel2500, leveltest::Keys2500(),
                                      {{72, 0xFFFFFFFFu}});
    s.AddIo(lvl::kIoKey2417);
    s.w.Load();
    s.RegisterIo();
    s.Visit(2431);
    s.Operate(2430);
    EXPECT_EQ(s.Word(k24Started) | s.Word(k24Completed), 0u) << "2431 (350) and 2430 (352) are past the counts";
    s.Operate(2400);
    s.In(2424);
    s.w.Frame();
    // Exactly 1 means that only completion 0 has run. The last check relies on this: an accepted
    // 2401 would turn the word into 3.
    EXPECT_EQ(s.Word(k24Completed), 1u);
    EXPECT_TRUE(s.Bit(k24States, 27)) << "task 24 sent her to the object of IO key 2417";
    EXPECT_EQ(s.Target(), s.Io(lvl::kIoKey2417));
    EXPECT_FALSE(s.Gate(8));
    s.Out();
    s.Visit(2200);
    s.Operate(2200);
    EXPECT_EQ(s.Word(k22Started, 1) | s.Word(k22Completed, 1), 0u) << "2200 takes nothing with bit 8 clear";
    // Shows that gate 9 was still open before 2501, so the closing below can only come from that
    // visit.
    ASSERT_TRUE(s.Gate(9));
    s.Visit(2501);
    EXPECT_EQ(s.w.Word(c2500, 56), 1u << 1);
    EXPECT_FALSE(s.Gate(9)) << "2500's index 1 clears bit 9";
    s.Operate(2401);
    EXPECT_EQ(s.Word(k24Completed), 1u) << "2400 takes nothing with bit 9 clear";
}

TEST_F(Level2x00, TwentyTwoHundredsIndexNineClosesTheGateOfZeroToThirtyFour)
{
    Stretch s({K2200()}, {2209});
    s.w.Load();
    ASSERT_TRUE(s.Gate(7));
    s.Visit(2209);
    EXPECT_FALSE(s.Gate(7));
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{220101, 17, s.w.Companion()},
                                                {220101, 18, s.w.Hero()},
                                                {220101, 19, s.w.Companion()}}));
}

// ---------------------------------------------------------------- 2400

TEST_F(Level2x00, TwentyFourHundredsRestoreWithoutObject2425KeepsBitZeroAndAnswersNo)
{
    Stretch s({K2400()}, {2415, 2424}, {.restore = true});
    s.AddIo(lvl::kIoKey2414);
    s.AddIo(lvl::kIoKey2417);
    s.w.Load();
    s.RegisterIo();
    s.Operate(2426);
    s.Operate(2413);
    s.Operate(2400);
    s.In(2415);
    EXPECT_TRUE(s.Bit(k24States, 28)) << "task 15 sent her to the object of IO key 2414";
    s.Out();
    s.In(2424);
    EXPECT_TRUE(s.Bit(k24States, 27)) << "task 24 sent her to the object of IO key 2417";
    s.Out();
    EXPECT_EQ(s.Asked(), 0) << "no save yet";
    // After this save the controller answers yes and bit 0 is set. The reload then starts from
    // that state, which makes the change of the answer to no the work of the restore.
    s.w.SaveBroadcast(s.controllers[0]);
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 1);
    EXPECT_TRUE(s.Bit(k24States, 0));
    s.w.Reload();
    // From here on the log holds only what is said after the reload, so the empty check proves
    // that the restore is silent.
    log.Clear();
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 0) << "completion 17 ran in the restore";
    EXPECT_TRUE(s.Bit(k24Completed, 17));
    EXPECT_NEAR(s.Pos(s.w.Companion()).x, s.Pos(s.Spot(3)).x, 0.5f) << "teleported to o_Spot3";
    EXPECT_TRUE(s.Bit(k24States, 0)) << "no object of IO key 2425: bit 0 stays";
    EXPECT_FALSE(s.Bit(k24Completed, 14)) << "and completion 14 did not run";
    EXPECT_TRUE(log.Lines().empty());
    s.w.SaveBroadcast(s.controllers[0]);
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 0);
}

TEST_F(Level2x00, TwentyFourHundredsIndexFourSpeaksAtMostTwicePerRecord)
{
    struct Case
    {
        const char* name;
        bool switch24;  ///< completion 1 sets bit 24 before the second visit
    } cases[] = {{"plain", false}, {"bit 24 set", true}};
    for (const Case& k : cases)
    {
        // The log belongs to the fixture and outlives each Stretch, so lines from the previous
        // case must go before the new one speaks.
        log.Clear();
        Stretch s({K2400()}, {2404});
        s.w.Load();
        OBJ_tdst_GameObject* her = s.w.Companion();
        OBJ_tdst_GameObject* hero = s.w.Hero();
        s.Visit(2404);
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{240201, 0, her}, {240201, 1, hero}})) << k.name;
        log.Clear();
        if (k.switch24) s.Operate(2401);
        s.Visit(2404);
        if (k.switch24)
        {
            EXPECT_TRUE(log.Lines().empty()) << k.name;
            // Completion 22 lifts the silence that completion 1 brought. The silent visit did not
            // use up the second remark, which is still spoken on the next one.
            s.Operate(2422);
            s.Visit(2404);
        }
        const std::vector<Heard> heard = HeardOf(log);
        ASSERT_EQ(heard.size(), 1u) << k.name << ": one random hero line";
        EXPECT_TRUE(heard[0] == (Heard{240201, 3, hero}) || heard[0] == (Heard{240201, 4, hero})) << heard[0];
        log.Clear();
        s.Visit(2404);
        s.w.Reload();
        s.Visit(2404);
        EXPECT_TRUE(log.Lines().empty()) << k.name << ": not again, not after a reload";
    }
}

TEST_F(Level2x00, TwentyFourHundredsStillHeroMakesBothOffActionsFollowHim)
{
    Stretch s({K2400()}, {2417, 2419});
    s.w.Load();
    for (int32_t id : {2417, 2419})
    {
        // Moves the target away from the hero before each id. Without it the second round would
        // pass merely because the first one had left her following him.
        s.Operate(2412);
        ASSERT_EQ(s.Target(), s.Spot(12)) << "completion 12 sends her to o_Spot12 first";
        s.Visit(id);
        EXPECT_EQ(s.Target(), s.w.Hero()) << id << " off with D = 0";
        EXPECT_NE(s.w.c.Vars().Get(tw::ul_MoveFlags) & 1, 0) << id;
    }
}

TEST_F(Level2x00, TwentyFourHundredsOffActionsOfAWalkingHeroChooseByHisDirection)
{
    // The hero on foot walks under the stick (view 0's camera looks along
    // -y: right is -x, left +x) until he moves along the direction, the
    // sector is put under him and he walks out of it. 17 follows him unless
    // he moves along +x (then o_Spot15); 19 walks to o_Spot7 only when he
    // moves along -x.
    struct Case
    {
        int32_t id;
        float x;  ///< the stick's x
        int32_t spot;  ///< 0: she follows him
    } cases[] = {{2417, 0.6f, 0}, {2417, -0.6f, 15}, {2419, 0.6f, 7}, {2419, -0.6f, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.id << " stick x " << k.x);
        Stretch s({K2400()}, {k.id});
        s.w.OnFoot();
        s.w.Load();
        s.Operate(2412);
        ASSERT_EQ(s.Target(), s.Spot(12)) << "completion 12 sends her to o_Spot12 first";
        // A positive stick x moves him along -x, so along is the sign of his movement. For 2417
        // with 0.6 this gives -1 and she follows him; with -0.6 it gives +1 and she goes to
        // o_Spot15.
        const float along = k.x > 0.0f ? -1.0f : 1.0f;
        ASSERT_TRUE(s.w.WalkAlong(k.x, 0, {along, 0, 0}));
        s.w.SectorUnderHero(s.sectorOf.at(k.id));
        const int32_t index = k.id - 2400;
        ASSERT_TRUE(s.Bit(k24Active, index)) << "he entered the sector";
        // The limit of 90 frames keeps a hero who never leaves the sector from hanging the test;
        // the assertion after the loop then reports it.
        for (int i = 0; i < 90 && s.Bit(k24Active, index); ++i) s.w.Frame();
        ASSERT_FALSE(s.Bit(k24Active, index)) << "he walked out of it";
        EXPECT_GT(s.w.HeroSpeed().x * along, 1.0f) << "the 351 came while he moved along x";
        EXPECT_EQ(s.Target(), k.spot ? s.Spot(k.spot) : s.w.Hero());
    }
}

TEST_F(Level2x00, TwentyFourHundredsIndexEightSpeaksFromBankTwoOnlyWhereItIsRegistered)
{
    for (bool registered : {true, false})
    {
        log.Clear();
        Options o;
        if (!registered) o.skipBanks = {2};
        Stretch s({K2400()}, {2408}, o);
        s.w.Load();
        s.Visit(2408);
        // Index 8 counts as started even without the bank, so the absent bank costs only the
        // spoken line.
        EXPECT_TRUE(s.Bit(k24Started, 8));
        if (registered)
            EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{2, 5, s.w.Companion()}}));
        else
            EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(Level2x00, TwentyFourHundredsMarksAndTheSharedActionOfNineAndTen)
{
    Stretch s({K2400()}, {});
    s.w.Load();
    OBJ_tdst_GameObject* her = s.w.Companion();
    for (int32_t id : {2402, 2403, 2404}) s.Operate(id);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{240202, 4, her}, {240202, 5, her}, {240202, 7, her}}));
    int32_t marks = 0;
    Level_Controller_2400_fni_CountMarks(s.w.Model(s.controllers[0]), &marks);
    EXPECT_EQ(marks, 3);
    log.Clear();
    s.Operate(2410);
    EXPECT_EQ(s.Target(), s.Spot(4));
    s.Operate(2409);
    s.Operate(2410);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{240202, 10, her}, {240202, 23, her}, {240202, 23, her}}));
}

// ---------------------------------------------------------------- 2200

TEST_F(Level2x00, TwentyTwoHundredKeepsTheRequestValueOnlyWhenItIsNotZero)
{
    Stretch s({K2200()}, {});
    s.w.Load();
    s.Operate(2224, 0.5f, 3.0f);
    EXPECT_EQ(Float(s.Word(k22RequestValue)), 0.5f);
    EXPECT_EQ(Float(s.Word(k22RequestData)), 3.0f);
    s.Operate(2224, 0.0f, 9.0f);
    EXPECT_EQ(Float(s.Word(k22RequestValue)), 0.5f) << "value 1 = 0.0 keeps both";
    EXPECT_EQ(Float(s.Word(k22RequestData)), 3.0f);
    s.Operate(2225, 0.7f, 1.0f);
    EXPECT_EQ(Float(s.Word(k22RequestValue)), 0.5f) << "2225 is past the count";
}

TEST_F(Level2x00, TwentyTwoHundredGivesOneDropHintPerRiseAndFall)
{
    Stretch s({K2200()}, {2225});
    s.w.Load();
    s.In(2225);
    OBJ_tdst_GameObject* her = s.w.Companion();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    // A hint needs a value above 0.9999 and later one of 0.1 or less. This pair fails at the first
    // condition, so the low 0.05 has nothing to fall from.
    s.Operate(2206, 0.9999f);
    s.Operate(2224, 0.05f);
    EXPECT_TRUE(log.Lines().empty()) << "0.9999 is not above 0.9999";
    s.Operate(2206, 1.0f);
    s.w.Run(0.5f);
    EXPECT_TRUE(log.Lines().empty()) << "risen, not fallen";
    s.Operate(2224, 0.2f);
    EXPECT_TRUE(log.Lines().empty()) << "0.2 is above 0.1";
    // The lower bound is inclusive: 0.1 itself counts as fallen, while 0.2 just before did not.
    s.Operate(2224, 0.1f);
    s.w.Run(0.5f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{220301, 7, her}, {220301, 8, hero}}));
    // Two more rises and falls give one line each, 9 and then 10, after the pair 7 and 8 of the
    // first hint.
    for (int32_t rounds = 0; rounds < 2; ++rounds)
    {
        s.Operate(2206, 1.0f);
        s.Operate(2224, 0.01f);
    }
    s.w.Run(0.5f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{220301, 7, her}, {220301, 8, hero}, {220301, 9, hero},
                                                {220301, 10, hero}}));
}

TEST_F(Level2x00, TwentyTwoHundredsRestoreWithoutObject2201StillPutsHerAtSpotSeven)
{
    Stretch s({K2200()}, {2209}, {.restore = true});
    s.AddIo(lvl::kIoKey2212);
    s.w.Load();
    s.RegisterIo();
    s.Operate(2223);
    s.Visit(2209);
    s.Operate(2210);
    ASSERT_TRUE(s.Bit(k22States, 16)) << "completion 10 sent her to the object of IO key 2212";
    EXPECT_EQ(s.Target(), s.Io(lvl::kIoKey2212));
    s.w.SaveBroadcast(s.controllers[0]);
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 1);
    s.w.Reload();
    s.w.Frame();
    EXPECT_NEAR(s.Pos(s.w.Companion()).x, s.Pos(s.Spot(7)).x, 0.5f) << "teleported to o_Spot7";
    // Here completion 14 runs although the object is absent, whereas 2400's restore above skips
    // its own completion 14 in that case.
    EXPECT_TRUE(s.Bit(k22Completed, 14));
    EXPECT_EQ(s.Asked(), 1) << "bit 27 stays without the object";
    s.w.SaveBroadcast(s.controllers[0]);
    s.w.Frame();
    EXPECT_EQ(s.Asked(), 0) << "the next save clears it";
}

TEST_F(Level2x00, TwentyTwoHundredsHintsAtMostTwicePerInstanceAndNeverAfterIndexSeven)
{
    for (bool sevenFirst : {false, true})
    {
        log.Clear();
        Stretch s({K2200()}, {2202, 2207});
        s.w.Load();
        OBJ_tdst_GameObject* her = s.w.Companion();
        OBJ_tdst_GameObject* hero = s.w.Hero();
        s.Operate(2217);
        // Drops whatever request 2217 caused, so the comparison covers only the sector visits.
        log.Clear();
        if (sevenFirst) s.Visit(2207);
        for (int k = 0; k < 3; ++k) s.Visit(2202);
        const std::vector<Heard> hints{{220101, 3, her}, {220101, 4, hero}, {220101, 5, hero}};
        const std::vector<Heard> seven{{220101, 7, her}};
        EXPECT_EQ(HeardOf(log), sevenFirst ? seven : hints);
    }
}

TEST_F(Level2x00, TwentyTwoHundredsLeadRunsItsStepsTogetherAndWaitsForObject2205)
{
    for (bool registered : {true, false})
    {
        log.Clear();
        Stretch s({K2200()}, {});
        s.AddIo(lvl::kIoKey2205);
        s.w.Load();
        if (registered) s.RegisterIo();
        OBJ_tdst_GameObject* her = s.w.Companion();
        s.Operate(2216);
        EXPECT_EQ(s.Target(), s.Spot(10));
        log.Clear();
        // A single long frame instead of many short ones, so that several steps fall due in the
        // same update and have to run one after another within it.
        s.w.Frame(8.0f);
        EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{220201, 4, her}, {220201, 6, s.w.Hero()}}))
            << "steps 2 and 3 in one update";
        // Bit 16 stays set while the lead is running. With the object registered the lead gets
        // through step 4 in this same update and ends.
        EXPECT_EQ(s.Bit(k22Behaviours, 16), !registered);
        if (registered)
        {
            EXPECT_EQ(s.Target(), s.Io(lvl::kIoKey2205)) << "and step 4";
            continue;
        }
        EXPECT_EQ(s.Target(), s.Spot(10));
        s.w.Run(2.0f);
        EXPECT_TRUE(s.Bit(k22Behaviours, 16)) << "waits for the object";
        s.RegisterIo();
        s.w.Frame();
        EXPECT_EQ(s.Target(), s.Io(lvl::kIoKey2205));
        EXPECT_FALSE(s.Bit(k22Behaviours, 16));
    }
}

TEST_F(Level2x00, TwentyTwoHundredsIndexNineEndsTheWaitLinesAfterTheirUpdate)
{
    Stretch s({K2200()}, {2208, 2209});
    s.w.Load();
    OBJ_tdst_GameObject* her = s.w.Companion();
    s.Operate(2217);
    s.Visit(2208);
    ASSERT_TRUE(s.Bit(k22Tasks, 8));
    // The word at 40 holds the time from which the wait lines are counted, so the run below can
    // stop at an exact distance from it.
    const float mark = Float(s.Word(40));
    log.Clear();
    // Stops 14.5 s after the mark, whatever time the visit took: if 1.5 s have passed, it runs 13
    // s. The 1 s frame that follows reaches 15.5 s and so passes the moment the first wait line
    // falls due.
    s.w.Run(14.5f - (AI_EvalFunc_TIMEGet_C() - mark), 0.25f);
    ASSERT_TRUE(log.Lines().empty());
    // Puts the entry into the same update as the due line, which is what fixes the order of index
    // 9's lines and the wait line.
    s.w.Enter(s.sectorOf.at(2209));
    s.w.Frame(1.0f);
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{220101, 17, her}, {220101, 18, s.w.Hero()}, {220101, 19, her},
                                                {220101, 8, her}}))
        << "index 9's lines, then the due line is still spoken";
    EXPECT_FALSE(s.Bit(k22Tasks, 8));
    s.w.Run(20.0f, 0.5f);
    EXPECT_EQ(log.Lines().size(), 4u) << "no 30 s line";
}

TEST_F(Level2x00, TwentyFourHundredsTaskTwentyFourWaitsSilentlyForObject2417)
{
    Stretch s({K2400()}, {2424});
    s.AddIo(lvl::kIoKey2417);
    s.w.Load();
    s.Operate(2400);
    s.In(2424);
    s.w.Run(1.0f);
    EXPECT_TRUE(log.Lines().empty()) << "no object: nothing is said, again and again";
    EXPECT_TRUE(s.Gate(8));
    EXPECT_TRUE(s.Bit(k24Tasks, 24));
    // The task kept trying while the object was absent, so registering it is enough; the hero need
    // not enter the sector again.
    s.RegisterIo();
    s.w.Run(1.0f);
    OBJ_tdst_GameObject* her = s.w.Companion();
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{240102, 4, her}, {240102, 5, her}}));
    EXPECT_FALSE(s.Gate(8));
    EXPECT_FALSE(s.Bit(k24Tasks, 24));
    EXPECT_EQ(s.Target(), s.Io(lvl::kIoKey2417));
}

// ---------------------------------------------------------------- whole stretches

/// The companion's move targets as they change, sampled after each step and frame.
struct Trail
{
    explicit Trail(Stretch& s) : s(s) {}
    // Skips null and repeats of the last entry, so the list shows changes of target only. A target
    // that returns after a different one is listed again.
    void Sample()
    {
        OBJ_tdst_GameObject* t = s.Target();
        if (t && (targets.empty() || targets.back() != t)) targets.push_back(t);
    }
    // The step of 0.25 s is exact in binary, so 10.5 s gives exactly 42 frames. A target that
    // comes and goes within one frame is not seen.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.25f)
        {
            s.w.Frame(0.25f);
            Sample();
        }
    }
    Stretch& s;
    std::vector<OBJ_tdst_GameObject*> targets;
};

TEST_F(Level2x00, AWhole2400StretchWithASaveAndReloadInTheMiddle)
{
    Stretch s({K2400()}, {2400, 2403, 2413});
    s.w.Load();
    Trail trail(s);
    for (int32_t id : {2400, 2403})
    {
        s.Visit(id);
        trail.Sample();
    }
    s.Operate(2410);
    trail.Sample();
    s.Visit(2413);
    trail.Sample();
    trail.Run(10.0f);
    // The log and the trail run on across the reload, so the expected lists cover both halves.
    // Pointers gathered before it are compared with ones fetched after it, which means the reload
    // must keep the same objects.
    s.w.Reload();
    trail.Run(10.5f);
    trail.Run(10.0f);
    s.Operate(2409);
    trail.Sample();
    OBJ_tdst_GameObject* her = s.w.Companion();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{240102, 2, her},
                                                {240202, 10, her},
                                                {240302, 2, her},
                                                {240302, 4, hero},
                                                {240302, 3, her},
                                                {240102, 3, hero},
                                                {240202, 23, her}}));
    EXPECT_EQ(trail.targets, (std::vector<OBJ_tdst_GameObject*>{hero, s.Spot(1), s.Spot(4), s.Spot(7)}));
    EXPECT_EQ(s.Word(k24Tasks), 0u);
}

TEST_F(Level2x00, AWhole2200StretchWithASaveAndReloadInTheMiddle)
{
    Stretch s({K2200()}, {2200, 2208, 2224});
    s.w.Load();
    Trail trail(s);
    s.Operate(2217);
    trail.Sample();
    s.Visit(2200);
    trail.Sample();
    s.Visit(2208);
    // Sixteen seconds take in the first wait line, 8. The 15 s after the reload bring the second,
    // 9, so the wait goes on from its old mark instead of starting again.
    trail.Run(16.0f);
    s.w.Reload();
    trail.Run(15.0f);
    s.Visit(2224);
    trail.Sample();
    s.Operate(2216);
    trail.Run(8.0f);
    OBJ_tdst_GameObject* her = s.w.Companion();
    OBJ_tdst_GameObject* hero = s.w.Hero();
    EXPECT_EQ(HeardOf(log), (std::vector<Heard>{{220101, 0, her},
                                                {220101, 1, hero},
                                                {220101, 11, her},
                                                {220101, 8, her},
                                                {220101, 9, her},
                                                {220202, 0, her},
                                                {220202, 1, hero},
                                                {220201, 3, her},
                                                {220201, 4, her},
                                                {220201, 6, hero}}));
    EXPECT_EQ(trail.targets, (std::vector<OBJ_tdst_GameObject*>{s.Spot(2), hero, s.Spot(10)}));
    int32_t received = 0;
    // Empties the receiver's queue and counts only messages with id 110, so other messages do not
    // disturb the check.
    while (AI_EvalFunc_MSGCount_C(s.w.Model(s.receiver)) > 0)
        if (AI_EvalFunc_MSGTakeLast_C(s.w.Model(s.receiver))->l_Id == 110) ++received;
    EXPECT_EQ(received, 1) << "index 24 signals its receiver";
    // The object was never added in this stretch, so o_Spot10 remains her last target.
    EXPECT_TRUE(s.Bit(k22Behaviours, 16)) << "the lead waits for the object of IO key 2205";
}
}  // namespace level_controllers_2x00_test
