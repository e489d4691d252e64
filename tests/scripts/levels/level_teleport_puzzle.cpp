// The teleport sequence puzzle in a level world: a small ring of five
// stations around the hero's start, each a trigger, an absorb target, an
// arrival point and a voice object just beyond it. Touches come as the
// triggers send them (message 110 with the trigger as sender); the hero
// answers the absorb messages with his own go-to walk, whose end is what
// the transfer waits for. Every place lies within the walk's arrival reach
// of every other (the kit hero has no walking animation), so each walk ends
// where the hero was put, and the places tell apart to the millimetre.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/PuzzleWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDinterface.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLteleportPuzzle.h"
#include "scripts/support/LevelVoiceRoad.h"
#include "scripts/support/LevelWorld.h"
#include "sound/SoundRoadFixture.h"

namespace level_teleport_puzzle_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;
using lvl::TeleportPuzzleVars;
using V = MATH_tdst_Vector;

constexpr uint32_t kPuzzleModel = 0x3d7e0301u, kRegistrarModel = 0x3d7e0380u;
constexpr int kStations = 5;
constexpr float kRadius = 0.1f;

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}
float Flat(const V& a, const V& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
std::string Text(const V& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

struct Options
{
    int32_t restartStep = 2;
    /// Step k expects station k's trigger and lands at station k + 1; the
    /// last station's step ends the sequence.
    int32_t stationOfStep[9] = {0, 1, 2, 3, 4, 0, 0, 0, 0};
    int32_t destinationOfStep[8] = {1, 2, 3, 4, -1, -1, -1, -1};
    /// The two voice banks registered (needs the sound road).
    bool banks = false;
};

struct Ring
{
    LevelWorld w;
    size_t self = 0;
    struct Station
    {
        uint32_t trigger, absorb, arrival, voice;
    } stations[kStations]{};
    uint32_t firstPoint = 0, firstLook = 0, restartPoint = 0, restartLook = 0, exitTrigger = 0, exitTarget = 0,
             startTrigger = 0, stranger = 0;

    explicit Ring(const Options& opt = {})
    {
        contentkit::TeleportObjects o;
        for (int s = 0; s < kStations; ++s)
        {
            const float a = 2.0f * 3.14159265f * float(s) / kStations;
            const V out{std::cos(a), std::sin(a), 0};
            Station& st = stations[s];
            st.trigger = Messaged(Add({0, 0, 0}, out, 3.0f));
            st.arrival = w.AddMark(Add({0, 0, 0}, out, kRadius));
            st.voice = w.AddMark(Add({0, 0, 0}, out, kRadius + 0.02f));
            st.absorb = w.AddMark(Add({0, 0, 0}, out, kRadius - 0.02f));
            o.stations[s][lvl::kTeleportTrigger] = st.trigger;
            o.stations[s][lvl::kTeleportAbsorb] = st.absorb;
            o.stations[s][lvl::kTeleportArrival] = st.arrival;
            o.stations[s][lvl::kTeleportVoice] = st.voice;
        }
        firstPoint = w.AddMark({0, -0.15f, 0});
        firstLook = w.AddMark({0, -0.17f, 0});
        restartPoint = w.AddMark({0.15f, -0.1f, 0});
        restartLook = w.AddMark({0.17f, -0.1f, 0});
        exitTarget = w.AddMark({-0.15f, 0.1f, 0});
        w.c.e.world.wordObjects.back().turn = 135.0f;
        exitTrigger = Messaged({0, -5, 0});
        startTrigger = Messaged({-1, 0, 0});
        stranger = Messaged({1, 1, 0});
        o.firstPoint = firstPoint, o.firstLook = firstLook, o.restartPoint = restartPoint;
        o.restartLook = restartLook, o.exitTrigger = exitTrigger, o.exitTarget = exitTarget;
        o.startTrigger = startTrigger;
        o.restartStep = opt.restartStep;
        for (int k = 0; k < 9; ++k) o.stationOfStep[k] = opt.stationOfStep[k];
        for (int k = 0; k < 8; ++k) o.destinationOfStep[k] = opt.destinationOfStep[k];
        ModelKeys keys;
        keys.init = lvl::kTeleportInitKey;
        keys.start = lvl::kTeleportLinkHeroKey;
        keys.others = {lvl::kTeleportMainKey,    lvl::kTeleportTransferKey, lvl::kTeleportChantKey,
                       lvl::kTeleportScenesKey,  lvl::kTeleportCallLoopKey, lvl::kTeleportLoopSoundKey,
                       lvl::kTeleportRestoreEffectsKey};
        self = w.AddModel(LevelLayout::TeleportPuzzle, kPuzzleModel, keys, contentkit::TeleportWords(o));
        // The message loop and the loop sound on tracks of their own: slots
        // 0 and 1 are the transfer's and the voices'.
        auto& vars = *w.c.e.world.wordObjects.back().vars;
        vars.initTracks[2] = lvl::kTeleportLoopSoundKey;
        vars.initTracks[3] = lvl::kTeleportMainKey;
        if (opt.banks)
            for (int32_t bank : {lvl::kTeleportSceneBank, lvl::kTeleportCallBank}) AddBank(bank);
        w.Load();
    }
    /// A registrar of the bank, as the level's content has one.
    void AddBank(int32_t bank)
    {
        std::map<uint32_t, uint32_t> words{{0, uint32_t(bank)}};
        for (int32_t k = 0; k < 16; ++k) words[8 + 4 * uint32_t(k)] = 0x00d0c500u + uint32_t(k);
        ModelKeys keys;
        keys.init = 0x640008b7u;
        keys.exit = 0x640008b8u;
        w.AddModel(LevelLayout::Registrar, kRegistrarModel + uint32_t(bank % 0x100), keys, words);
    }
    /// The way the hero was last put facing (his wanted sight).
    V Facing() const { return w.c.e.world.Vars().Get(hero::v_WantedSight); }
    /// The flat unit direction from one mark to another.
    V Towards(uint32_t from, uint32_t to) const
    {
        const V a = At(from), b = At(to);
        const float n = Flat(a, b);
        return {(b.x - a.x) / n, (b.y - a.y) / n, 0};
    }
    /// A mark that keeps the messages it gets.
    uint32_t Messaged(V at)
    {
        const uint32_t key = w.AddMark(at);
        w.c.e.world.wordObjects.back().identity = OBJ_C_IdentityFlag_Msg;
        return key;
    }
    OBJ_tdst_GameObject* Self() const { return w.Model(self); }
    OBJ_tdst_GameObject* Mark(uint32_t key) const { return w.Mark(key); }
    const TeleportPuzzleVars& Vars() const
    {
        return *reinterpret_cast<const TeleportPuzzleVars*>(AI_InstanceOfObject(Self())->puc_Variables);
    }
    V HeroAt() const
    {
        V p{0, 0, 0};
        AI_EvalFunc_OBJGetPos_C(w.Hero(), &p);
        return p;
    }
    V At(uint32_t key) const
    {
        V p{0, 0, 0};
        AI_EvalFunc_OBJGetPos_C(Mark(key), &p);
        return p;
    }
    uint32_t Slot(int32_t slot) const
    {
        AI2C_ScopedTarget scope(Self());
        AI_tdst_Function* f = AI_EvalFunc_AITrackGet_C(slot);
        return f ? f->ul_Key : 0u;
    }
    int32_t GotoFlags() const { return w.c.e.world.Vars().Get(hero::mi_GotoFlags); }
    OBJ_tdst_GameObject* HeroGoal() const { return w.c.e.world.Vars().Object(hero::mo_HeldObject); }
    /// The trigger (by key) touched: its message 110 to the puzzle, then a frame.
    void Touch(uint32_t trigger)
    {
        AI_tdst_Message m{};
        m.l_Id = 110;
        m.ul_Sender = enemy::RefOf(Mark(trigger));
        AI_EvalFunc_MSGSend_C(Self(), &m);
        w.Frame();
    }
    /// Frames until the transfer has let go of the hero (at most 20 s of game).
    bool Settle()
    {
        for (int f = 0; f < 1200; ++f)
        {
            if (Slot(0) == 0 && !Vars().b_Arrived) return true;
            w.Frame();
        }
        return false;
    }
    /// The expected trigger touched, and the walk that follows to its end.
    void Step()
    {
        const int32_t station = Vars().ai_StationOfStep[Vars().i_StepIndex];
        Touch(stations[station].trigger);
        ASSERT_TRUE(Settle()) << "step " << Vars().i_StepIndex;
    }
};

TEST(TeleportPuzzle, TheRightTriggerTakesTheHeroThroughTheStationToTheNext)
{
    Ring r;
    ASSERT_EQ(r.Vars().i_StepIndex, 0);
    ASSERT_EQ(r.Vars().o_Hero, enemy::RefOf(r.w.Hero())) << "linked at the start";
    r.Touch(r.stations[0].trigger);
    EXPECT_EQ(r.Slot(0), lvl::kTeleportTransferKey);
    EXPECT_EQ(r.Vars().b_Arrived, 0) << "the transfer waits for the hero's walk";
    // The hero takes the absorb walk (value 2) to station 0's absorb target,
    // within reach: its end lets the transfer put him at station 1, facing
    // its voice object, and send him the arrival walk (value 4).
    r.w.Frame();
    EXPECT_EQ(r.GotoFlags(), 2) << "the absorb walk";
    ASSERT_EQ(r.Vars().b_Arrived, 1);
    EXPECT_EQ(r.Vars().i_StepIndex, 1);
    const V facing = r.Towards(r.stations[1].arrival, r.stations[1].voice);
    EXPECT_TRUE(Flat(r.Facing(), facing) < 1e-3f) << Text(r.Facing()) << " vs " << Text(facing);
    EXPECT_EQ(r.w.c.e.world.Vars().Get(hero::b_ControlsEnabled), 0);
    r.w.Frame();
    EXPECT_EQ(r.GotoFlags(), 4) << "the arrival walk";
    EXPECT_EQ(r.Vars().b_Arrived, 0);
    EXPECT_EQ(r.Slot(0), 0u) << "the transfer cleared itself";
    EXPECT_EQ(r.w.c.e.world.Vars().Get(hero::b_ControlsEnabled), 1) << "control given back";
}

TEST(TeleportPuzzle, AWrongTriggerReturnsTheHeroToTheFirstPointUntilTheRestartStepWasReached)
{
    // Restart step 2: before step 2 was reached once, the first point and
    // step 0; after, the restart point and step 2, for every later return.
    const struct
    {
        int correct;
        bool twice;
        int32_t step;
        bool restartPoint;
    } cases[] = {{0, false, 0, false}, {1, false, 0, false}, {2, false, 2, true}, {3, true, 2, true}};
    for (const auto& c : cases)
    {
        Ring r;
        for (int k = 0; k < c.correct; ++k) r.Step();
        for (int round = 0; round < (c.twice ? 2 : 1); ++round)
        {
            r.Touch(r.stations[4].trigger);
            EXPECT_EQ(r.Vars().i_StepIndex, -1) << c.correct;
            // The frame whose transfer puts him back, before his arrival walk.
            for (int f = 0; f < 600 && !r.Vars().b_Arrived; ++f) r.w.Frame();
            ASSERT_EQ(r.Vars().b_Arrived, 1);
            EXPECT_EQ(r.Vars().i_StepIndex, c.step) << c.correct << " round " << round;
            const V facing = c.restartPoint ? r.Towards(r.restartPoint, r.restartLook)
                                            : r.Towards(r.firstPoint, r.firstLook);
            EXPECT_LT(Flat(r.Facing(), facing), 1e-3f) << c.correct << " " << Text(r.Facing());
            ASSERT_TRUE(r.Settle()) << c.correct;
            EXPECT_EQ(r.Slot(1), lvl::kTeleportChantKey);
            r.w.Run(0.6f);
            EXPECT_EQ(r.Slot(1), lvl::kTeleportCallLoopKey) << "the chant handed over to the calls";
        }
    }
}

TEST(TeleportPuzzle, ANegativeDestinationEndsTheSequenceAndThenOnlyTheExitTriggerActs)
{
    Ring r;
    for (int k = 0; k < 4; ++k) r.Step();
    ASSERT_EQ(r.Vars().i_StepIndex, 4);
    ASSERT_EQ(r.Vars().b_Finished, 0);
    r.Touch(r.stations[4].trigger);
    for (int f = 0; f < 1200 && !r.Vars().b_Finished; ++f) r.w.Frame();
    ASSERT_EQ(r.Vars().b_Finished, 1);
    EXPECT_EQ(r.Slot(0), 0u);
    EXPECT_EQ(r.Slot(1), 0u);
    OBJ_tdst_GameObject* exit = r.Mark(r.exitTrigger);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(exit), 1);
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(exit, 0)->l_Id, 110);
    // A station's trigger is dropped; the exit trigger moves the hero.
    r.Touch(r.stations[0].trigger);
    EXPECT_EQ(r.Slot(0), 0u);
    EXPECT_EQ(r.Vars().i_StepIndex, 4);
    const V before = r.Facing();
    r.Touch(r.exitTrigger);
    V sight{0, 0, 0};
    AI_EvalFunc_OBJGetSight_C(r.Mark(r.exitTarget), &sight);
    EXPECT_GT(Flat(before, sight), 0.5f) << "the exit target faces another way";
    EXPECT_LT(Flat(r.Facing(), sight), 1e-3f) << Text(r.Facing());
}

TEST(TeleportPuzzle, TheSequenceEndsAfterStepSeven)
{
    Options o;
    for (int k = 0; k < 9; ++k) o.stationOfStep[k] = k % kStations;
    for (int k = 0; k < 8; ++k) o.destinationOfStep[k] = (k + 1) % kStations;
    Ring r(o);
    for (int k = 0; k < 8; ++k) r.Step();
    ASSERT_EQ(r.Vars().i_StepIndex, 8);
    EXPECT_EQ(r.Vars().b_Finished, 0);
    r.Touch(r.stations[8 % kStations].trigger);
    for (int f = 0; f < 1200 && !r.Vars().b_Finished; ++f) r.w.Frame();
    EXPECT_EQ(r.Vars().b_Finished, 1);
}

TEST(TeleportPuzzle, ATouchWhileTheHeroIsArrivingIsLost)
{
    Ring r;
    r.Touch(r.stations[0].trigger);
    ASSERT_EQ(r.Vars().b_Arrived, 0);
    // Station 1's trigger, the right one for the next step, reaches the loop
    // in the frame whose transfer puts the hero at station 1.
    r.Touch(r.stations[1].trigger);
    ASSERT_EQ(r.Vars().i_StepIndex, 1);
    ASSERT_TRUE(r.Settle());
    r.w.Run(1.0f);
    EXPECT_EQ(r.Vars().i_StepIndex, 1) << "the touch was lost";
    EXPECT_EQ(r.Slot(0), 0u);
    // The same touch once the hero has arrived takes him on.
    r.Step();
    EXPECT_EQ(r.Vars().i_StepIndex, 2);
}

TEST(TeleportPuzzle, ATouchFromNoStationsTriggerIsIgnored)
{
    Ring r;
    r.Touch(r.stranger);
    EXPECT_EQ(r.Vars().i_StepIndex, 0) << "never a step of -1";
    EXPECT_EQ(r.Slot(0), 0u);
    EXPECT_EQ(r.HeroGoal(), nullptr);
}

TEST(TeleportPuzzle, AStepNamingAStationOutsideTheRowsTakesNoTrigger)
{
    // Step 1 names station 40: no trigger is expected; any touch is wrong.
    Options o;
    o.stationOfStep[1] = 40;
    Ring r(o);
    r.Step();
    ASSERT_EQ(r.Vars().i_StepIndex, 1);
    r.Touch(r.stations[1].trigger);
    EXPECT_EQ(r.Vars().i_StepIndex, -1);
    ASSERT_TRUE(r.Settle());
    EXPECT_EQ(r.Vars().i_StepIndex, 0);
}

class TeleportVoices : public leveltest::LevelVoiceRoad
{
};

TEST_F(TeleportVoices, TheStartTriggerPlaysSceneZeroLineByLine)
{
    Options o;
    o.banks = true;
    Ring r(o);
    r.Touch(r.startTrigger);
    r.w.Frame();
    OBJ_tdst_GameObject* hero = r.w.Hero();
    OBJ_tdst_GameObject* station = r.Mark(r.stations[0].voice);
    const struct
    {
        OBJ_tdst_GameObject* speaker;
        int32_t line;
    } expected[] = {{hero, 7}, {station, 8}, {hero, 9}, {station, 10}, {station, 11}, {hero, 12}, {station, 13}};
    std::vector<leveltest::VoiceLog::Line> scene;
    for (const auto& l : log.Lines())
        if (l.bank == uint32_t(lvl::kTeleportSceneBank)) scene.push_back(l);
    ASSERT_EQ(scene.size(), std::size(expected));
    for (size_t k = 0; k < scene.size(); ++k)
    {
        EXPECT_EQ(scene[k].line, expected[k].line) << k;
        EXPECT_EQ(scene[k].speaker, expected[k].speaker) << k;
    }
    EXPECT_EQ(r.Vars().i_SceneIndex, 1);
    EXPECT_EQ(r.Slot(1), lvl::kTeleportCallLoopKey);
}
}  // namespace level_teleport_puzzle_test
