// The forge in a level world: four valves (notched rotating levers of the
// objects' content) that tell the forge when their turns start and end, its
// seventeen particle objects (the nine standing effects and the second and
// third flow objects of each valve), kit actors as the valves' partners and
// the two receivers (they keep what they are sent). A valve turn is the
// lever turned a quarter turn to its next notch; its end comes from the
// lever's own watcher.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/PuzzleWriter.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/levels/LVLforges.h"
#include "scripts/support/LevelWorld.h"

namespace level_forges_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;

constexpr uint32_t kForgeKey = 0x3d7e0001u, kForgeModel = 0x3d7e0002u, kEffectKeys = 0x3d7f0000u;
constexpr uint32_t kState = 56, kPending = 196, kPositions = 68, kTimedPipes = 120;

/// The effect objects by name: pipes 0..8, then the flows 0b, 0c, 1b, … 3c.
enum Effect : int
{
    Pipe0, Pipe1, Pipe2, Pipe3, Pipe4, Pipe5, Pipe6, Pipe7, Pipe8,
    Flow0b, Flow0c, Flow1b, Flow1c, Flow2b, Flow2c, Flow3b, Flow3c,
    kEffects
};

struct Forge
{
    LevelWorld w;
    size_t forge = 0;
    size_t valves[4] = {}, partners[4] = {}, receivers[2] = {};
    size_t firstEffect = 0;
    std::array<int, 4> position{3, 3, 2, 2};  ///< where the test turned the valves

    Forge()
    {
        contentkit::ForgeObjects o;
        for (int k = 0; k < 4; ++k)
        {
            valves[k] = w.c.e.AddOther(contentkit::ForgeValveModel(kForgeKey), contentkit::kRotatingLeverModelKey,
                                       {float(k) * 2.0f, 4, 0});
            o.valves[k] = w.c.e.OtherKey(valves[k]);
            partners[k] = w.c.e.AddActor({float(k) * 2.0f, 6, 0});
            o.partners[k] = w.c.e.ActorKey(partners[k]);
        }
        for (int r = 0; r < 2; ++r)
        {
            receivers[r] = w.c.e.AddActor({float(r) * 2.0f, -4, 0});
            o.receivers[r] = w.c.e.ActorKey(receivers[r]);
        }
        firstEffect = w.c.e.world.markers.size();
        for (int e = 0; e < kEffects; ++e)
        {
            herotest::HeroWorld::Marker m{kEffectKeys + uint32_t(e)};
            m.particles = contentkit::ParticleGenerator{};
            w.c.e.world.markers.push_back(m);
        }
        for (int s = 0; s < 9; ++s) o.pipes[s] = kEffectKeys + uint32_t(s);
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j) o.flows[k][j] = kEffectKeys + uint32_t(Flow0b + 2 * k + j);
        ModelKeys keys;
        keys.main = lvl::kForgeMainKey;
        keys.init = lvl::kForgeInitKey;
        keys.others = {lvl::kForgePipeTimerKey};
        forge = w.AddModelAt(kForgeKey, LevelLayout::Forge, kForgeModel, keys, contentkit::ForgeWords(o));
        w.Load();
    }
    OBJ_tdst_GameObject* Self() const { return w.Model(forge); }
    OBJ_tdst_GameObject* Valve(int k) const { return w.c.e.others.at(valves[k]); }
    OBJ_tdst_GameObject* EffectObject(int e) const { return w.c.e.world.markers.at(firstEffect + size_t(e)).object; }
    bool On(int e) const { return (AI_EvalFunc_SFXParticleGetFlags_C(EffectObject(e)) & 0x40000) == 0; }
    std::vector<int> OnEffects() const
    {
        std::vector<int> on;
        for (int e = 0; e < kEffects; ++e)
            if (On(e)) on.push_back(e);
        return on;
    }
    int32_t Word(uint32_t offset) const { return int32_t(w.Word(forge, offset)); }
    int32_t State() const { return Word(kState); }
    int32_t Pending() const { return Word(kPending); }
    std::array<int32_t, 4> Positions() const
    {
        return {Word(kPositions), Word(kPositions + 4), Word(kPositions + 8), Word(kPositions + 12)};
    }
    int32_t LeverFlags(int k) const
    {
        return encounters::lever::Vars(AI_InstanceOfObject(Valve(k))).Get(encounters::lever::mi_Flags);
    }
    bool AtNotch(int k) const { return (LeverFlags(k) & encounters::lever::kAtNotch) != 0; }
    /// One frame's step of a turn (the hero's hands on the valve).
    void Step(int k, int dir)
    {
        float applied = 0.0f;
        IO_RotatingLever_fnf_Turn(Valve(k), &applied, 0.1f * float(dir), 0);
    }
    /// Turns valve k to its next notch (dir +1: forward), then lets the
    /// turn end and the forge take the end.
    void Turn(int k, int dir)
    {
        for (int f = 0; f < 40; ++f)
        {
            Step(k, dir);
            w.Frame();
            if (AtNotch(k)) break;
        }
        ASSERT_TRUE(AtNotch(k)) << "valve " << k << " reached its notch";
        for (int f = 0; f < 4; ++f) w.Frame();
        position[size_t(k)] = dir > 0 ? position[size_t(k)] % 4 + 1 : (position[size_t(k)] + 2) % 4 + 1;
    }
    /// The messages with the id the actor got from the forge since the last call.
    int Got(size_t actor, int32_t id)
    {
        OBJ_tdst_GameObject* a = w.c.e.actors.at(actor);
        int n = 0;
        std::vector<AI_tdst_Message> keep;
        while (AI_EvalFunc_MSGCount_C(a) > 0)
        {
            const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(a);
            if (AI2C_RefToObject(m.ul_Sender) != Self()) continue;
            if (m.l_Id == id)
                ++n;
            else
                keep.push_back(m);
        }
        for (auto it = keep.rbegin(); it != keep.rend(); ++it) AI_EvalFunc_MSGSend_C(a, &*it);
        return n;
    }
    /// A message 2 with the code, as valve k (or another object) sends it.
    void SendAs(OBJ_tdst_GameObject* sender, int32_t code)
    {
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = code;
        m.ul_Sender = AI_ObjectToValue(sender);
        AI_EvalFunc_MSGSend_C(Self(), &m);
        w.Frame();
    }
    uint32_t Track4() const
    {
        AI2C_ScopedTarget scope(Self());
        AI_tdst_Function* f = AI_EvalFunc_AITrackGet_C(4);
        return f ? f->ul_Key : 0u;
    }
    bool Locked(int k) const { return (LeverFlags(k) & encounters::lever::kLocked) != 0; }
    /// The four turns from the start to the solution, one after the other.
    void Solve()
    {
        for (const auto& [valve, dir] : kSolution) Turn(valve, dir);
    }
    /// Message 110 to each valve, which its own model takes as unlocking.
    void Unlock()
    {
        for (int v = 0; v < 4; ++v) AI_EvalFunc_MSGSendId_C(Valve(v), 110, 0);
        w.Frame();
    }
    static constexpr std::pair<int, int> kSolution[] = {{0, -1}, {1, +1}, {2, +1}, {3, -1}};
};

std::string Names(const std::vector<int>& effects)
{
    static const char* kNames[] = {"Pipe0", "Pipe1", "Pipe2", "Pipe3",  "Pipe4",  "Pipe5",  "Pipe6",  "Pipe7", "Pipe8",
                                   "Flow0b", "Flow0c", "Flow1b", "Flow1c", "Flow2b", "Flow2c", "Flow3b", "Flow3c"};
    std::string s;
    for (int e : effects) s += std::string(kNames[e]) + " ";
    return s;
}

TEST(Forges, InitStartsAtStateOneWithOnlyItsEffectShown)
{
    Forge f;
    EXPECT_EQ(f.State(), 1);
    EXPECT_EQ(f.Pending(), 0);
    EXPECT_EQ(f.Positions(), (std::array<int32_t, 4>{3, 3, 2, 2}));
    for (int v = 0; v < 4; ++v) EXPECT_EQ(f.Word(228 + 4 * uint32_t(v)), f.Positions()[size_t(v)]) << v;
    EXPECT_EQ(f.OnEffects(), std::vector<int>{Pipe1}) << Names(f.OnEffects());
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(AI2C_RefToObject(f.w.Word(f.forge, 8 + 4 * uint32_t(s))), f.EffectObject(s)) << "state effect " << s;
}

// Each row turns one valve a notch and waits for the turn's end: the state
// computed from the four positions, its effect on and the level effect the
// turn showed (the flow standing before the valve) off again.
TEST(Forges, TurnsOneAtATimeFollowTheFlowToTheSolution)
{
    Forge f;
    const struct
    {
        int valve, dir, state;
    } steps[] = {
        {0, -1, 3},  // valve 0 onward (2); valve 1 at its dead end (3)
        {1, +1, 5},  // valve 1 onward (4); valve 2 at its dead end (2)
        {2, +1, 7},  // valve 2 onward (3); valve 3 at its dead end (2)
        {3, -1, 8},  // valve 3 onward (1): solved
    };
    for (const auto& s : steps)
    {
        f.Turn(s.valve, s.dir);
        EXPECT_EQ(f.Positions()[size_t(s.valve)], f.position[size_t(s.valve)]) << "valve " << s.valve;
        EXPECT_EQ(f.State(), s.state) << "after valve " << s.valve;
        EXPECT_EQ(f.Pending(), 0);
        EXPECT_TRUE(f.On(s.state)) << "the state's effect: " << Names(f.OnEffects());
        EXPECT_FALSE(f.On(2 * s.valve)) << "the level shown while it turned";
        EXPECT_EQ(f.Got(f.partners[s.valve], 110), 1) << "its partner told at the start";
        EXPECT_EQ(f.Got(f.partners[s.valve], 111), 1) << "and at the end";
    }
    EXPECT_EQ(f.Positions(), (std::array<int32_t, 4>{2, 4, 3, 1}));
    for (int v = 0; v < 4; ++v) EXPECT_TRUE(f.Locked(v)) << "valve " << v << " got 111";
    for (size_t r : f.receivers) EXPECT_EQ(f.Got(r, 110), 1) << "receiver got 110";
}

TEST(Forges, ALaterEndWithNothingPendingSendsTheSolutionAgainAndOtherSendersAreIgnored)
{
    Forge f;
    f.Solve();
    ASSERT_EQ(f.State(), 8);
    for (size_t r : f.receivers) ASSERT_EQ(f.Got(r, 110), 1);
    f.Unlock();
    for (int v = 0; v < 4; ++v) ASSERT_FALSE(f.Locked(v)) << "unlocked again by their own model";

    f.SendAs(f.w.c.e.actors.at(f.partners[0]), 207);
    EXPECT_EQ(f.Pending(), 0) << "a sender that is no valve changes nothing";
    for (size_t r : f.receivers) EXPECT_EQ(f.Got(r, 110), 0);

    f.SendAs(f.Valve(2), 207);
    EXPECT_EQ(f.Pending(), -1) << "the end without a turn counts below 0";
    EXPECT_EQ(f.State(), 8);
    for (int v = 0; v < 4; ++v) EXPECT_TRUE(f.Locked(v)) << "valve " << v << " told again";
    for (size_t r : f.receivers) EXPECT_EQ(f.Got(r, 110), 1) << "receivers told again";
}

TEST(Forges, ABlockedValveZeroLeavesTheLevelItsTurnSet)
{
    Forge f;
    // Valve 0 from its dead end (3) to a blocking position (4): the flow
    // drops to state 0 and the end finds no state, so 0 stays.
    f.Turn(0, +1);
    ASSERT_EQ(f.State(), 0);
    // Valve 1 moved while the flow stands before valve 0: counted, no state change.
    f.Turn(1, -1);
    ASSERT_EQ(f.State(), 0);
    // Round to the onward position: the flow runs to valve 1, now at 2.
    f.Turn(0, +1);  // 4 -> 1: still blocked
    ASSERT_EQ(f.State(), 0);
    f.Turn(0, +1);  // 1 -> 2: onward; valve 1 at 2 -> state 2
    EXPECT_EQ(f.State(), 2);
    EXPECT_TRUE(f.On(Pipe2));
    EXPECT_FALSE(f.On(Pipe0));
}

TEST(Forges, TurningValveZeroDropsTheFlowToStateZeroUntilTheTurnEnds)
{
    Forge f;
    f.Step(0, -1);
    f.w.Frame();
    EXPECT_EQ(f.State(), 0) << "the flow stands before valve 0 while it turns";
    EXPECT_EQ(f.Pending(), 1);
    EXPECT_TRUE(f.On(Pipe0));
    EXPECT_EQ(f.Positions()[0], 2) << "the forge moved its count at the start";
    // Its dead end's flows (position 3 before the turn) are animated.
    EXPECT_TRUE(f.On(Flow0b));
    EXPECT_FALSE(f.On(Flow0c)) << "the onward flow is not";
    for (int n = 0; n < 40 && !f.AtNotch(0); ++n)
    {
        f.Step(0, -1);
        f.w.Frame();
        EXPECT_EQ(f.State(), 0) << "frame " << n;
    }
    for (int n = 0; n < 4; ++n) f.w.Frame();
    EXPECT_EQ(f.State(), 3) << "the end computes it: valve 1 at its dead end";
    EXPECT_EQ(f.Pending(), 0);
}

TEST(Forges, ValvesTheFlowHasNotReachedCountAndMoveButChangeNoEffect)
{
    for (int valve : {1, 2, 3})
    {
        Forge f;
        const std::vector<int> before = f.OnEffects();
        f.Step(valve, +1);
        f.w.Frame();
        EXPECT_EQ(f.State(), 1) << "valve " << valve;
        EXPECT_EQ(f.Pending(), 1) << "valve " << valve;
        EXPECT_EQ(f.OnEffects(), before) << "valve " << valve << ": " << Names(f.OnEffects());
        EXPECT_EQ(f.Word(kTimedPipes), 0) << "no flow recorded";
        EXPECT_EQ(f.Positions()[size_t(valve)], f.position[size_t(valve)] % 4 + 1);
        for (int n = 0; n < 40 && !f.AtNotch(valve); ++n)
        {
            f.Step(valve, +1);
            f.w.Frame();
        }
        for (int n = 0; n < 4; ++n) f.w.Frame();
        EXPECT_EQ(f.State(), 1);
        EXPECT_EQ(f.Pending(), 0);
    }
}

// Valve 1 turns from its dead end; half a second later valve 0 starts from
// its onward position while valve 1 still turns. The second turn starts the
// pipe timer; the animated flows go off once a second has passed since the
// last turn started; valve 1's end recomputes nothing, valve 0's end does.
TEST(Forges, OverlappingTurnsStartTheTimerAndOnlyTheLastEndComputesTheState)
{
    Forge f;
    f.Turn(0, -1);
    ASSERT_EQ(f.State(), 3);
    const std::vector<int> flows{Pipe3, Flow1b, Pipe1, Flow0b, Flow0c};
    // Valve 1 turns slowly: many frames before its notch.
    const auto slow = [&f](int k, int dir) {
        float applied = 0.0f;
        IO_RotatingLever_fnf_Turn(f.Valve(k), &applied, 0.004f * float(dir), 0);
    };
    slow(1, +1);
    f.w.Frame();
    EXPECT_EQ(f.State(), 2) << "the flow stands before valve 1";
    EXPECT_EQ(f.Track4(), 0u) << "one pending turn: no timer";
    for (int n = 0; n < 29; ++n)
    {
        slow(1, +1);
        f.w.Frame();
    }
    slow(1, +1);
    slow(0, +1);
    f.w.Frame();
    const float lastTurn = AI_EvalFunc_TIMEGet_C();
    EXPECT_EQ(f.Pending(), 2);
    EXPECT_EQ(f.State(), 0) << "the level of the last turn";
    EXPECT_EQ(f.Track4(), lvl::kForgePipeTimerKey) << "the second turn starts the timer";
    for (int e : flows) EXPECT_TRUE(f.On(e)) << Names({e});
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(AI2C_RefToObject(f.w.Word(f.forge, kTimedPipes + 4 * k)), f.EffectObject(flows[k])) << k;
    // Both keep turning, slowly.
    while (AI_EvalFunc_TIMEGet_C() - lastTurn < 0.9f)
    {
        slow(1, +1);
        slow(0, +1);
        f.w.Frame();
    }
    for (int e : flows) EXPECT_TRUE(f.On(e)) << "before the second: " << Names({e});
    while (AI_EvalFunc_TIMEGet_C() - lastTurn < 1.1f)
    {
        slow(1, +1);
        slow(0, +1);
        f.w.Frame();
    }
    for (int e : flows) EXPECT_FALSE(f.On(e)) << "after the second: " << Names({e});
    EXPECT_EQ(f.Track4(), 0u) << "the timer ended itself";
    EXPECT_EQ(AI2C_RefToObject(f.w.Word(f.forge, kTimedPipes)), f.EffectObject(Pipe3)) << "entries kept";
    // Valve 1 stops: its end leaves valve 0's pending.
    for (int n = 0; n < 4; ++n)
    {
        slow(0, +1);
        f.w.Frame();
    }
    EXPECT_EQ(f.Pending(), 1);
    EXPECT_EQ(f.State(), 0) << "not computed while a turn is pending";
    for (int n = 0; n < 4; ++n) f.w.Frame();
    EXPECT_EQ(f.Pending(), 0);
    EXPECT_EQ(f.Positions(), (std::array<int32_t, 4>{3, 4, 2, 2}));
    EXPECT_EQ(f.State(), 1) << "valve 0 at its dead end";
    EXPECT_EQ(f.Word(kTimedPipes), 0) << "cleared at the last end";
}

// From the solved state, valves 3, 2, 1 and 0 start turns one frame apart:
// each finds the flow past it and animates its onward pipe (three flows
// each), twelve for ten entries. The two that find no entry are dropped and
// said so; the words after the list are not touched.
TEST(Forges, FlowsThatFindNoFreeEntryAreDroppedAndLogged)
{
    Forge f;
    f.Solve();
    ASSERT_EQ(f.State(), 8);
    f.Unlock();
    const uint32_t partner1 = f.w.Word(f.forge, 160), pipe2 = f.w.Word(f.forge, 164);
    enemytest::LogCapture log;
    std::vector<int> turning;
    for (int valve : {3, 2, 1, 0})
    {
        turning.push_back(valve);
        for (int k : turning)
        {
            float applied = 0.0f;
            IO_RotatingLever_fnf_Turn(f.Valve(k), &applied, 0.004f, 0);
        }
        f.w.Frame();
    }
    EXPECT_EQ(f.Pending(), 4);
    const Effect expected[10] = {Pipe7, Flow3b, Flow3c, Pipe5, Flow2b, Flow2c, Pipe3, Flow1b, Flow1c, Pipe1};
    for (uint32_t k = 0; k < 10; ++k)
        EXPECT_EQ(AI2C_RefToObject(f.w.Word(f.forge, kTimedPipes + 4 * k)), f.EffectObject(expected[k])) << k;
    EXPECT_EQ(f.w.Word(f.forge, 160), partner1) << "o_Partner1 kept";
    EXPECT_EQ(f.w.Word(f.forge, 164), pipe2) << "o_Pipe2 kept";
    EXPECT_EQ(log.Count("GP73_Forges : _GP63_70_Forges : Out of space in TimedPipes"), 1u) << log.Text();
}
}  // namespace level_forges_test
