// Two-input gates on a kit world: kit actors are the inputs (the senders of
// 110, 2/206 and 2/207) and the targets; what the gate sends and when, with
// zero, one and two configured inputs, the message codes and the one-shot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MechanismTest.h"
#include "contentkit/ReservoirWriter.h"
#include "scripts/encounters/objects/InputGateVars.h"

namespace input_gate_test
{
using namespace mechanismtest;
namespace ig = objects::inputgate;

struct GateRoom
{
    /// A gate with the inputs (actors 0 and 1 when flagged) and two targets
    /// (actors 2 and 3) with their on and off codes.
    GateRoom(bool in0, bool in1, std::vector<int32_t> on = {2, 0}, std::vector<int32_t> off = {3, 1}, bool oneShot = false)
    {
        for (float x : {-2.0f, -1.0f, 1.0f, 3.0f}) actors.push_back(w.e.AddActor({x, 3, 0}));
        contentkit::EnemyModel m = contentkit::InputGateModel();
        if (in0) m.SetKey(ig::mao_Inputs, 0, w.e.ActorKey(actors[0]));
        if (in1) m.SetKey(ig::mao_Inputs, 1, w.e.ActorKey(actors[1]));
        for (int32_t i = 0; i < 2; ++i)
        {
            m.SetKey(ig::mao_Targets, i, w.e.ActorKey(actors[size_t(2 + i)]));
            m.Set(ig::mai_OnCode, i, on[size_t(i)]);
            m.Set(ig::mai_OffCode, i, off[size_t(i)]);
        }
        m.Set(ig::mb_OneShot, oneShot ? 1 : 0);
        w.AddMechanism(m, contentkit::kInputGateModelKey, {0, 3, 0});
        w.Load();
        gate = w.Mechanism(0);
        w.Frame();
    }
    OBJ_tdst_GameObject* A(size_t i) const { return w.e.actors[actors[i]]; }
    /// Input i (or none for -1) says on or off, then a frame.
    void Say(int i, bool on)
    {
        OBJ_tdst_GameObject* from = i >= 0 ? A(size_t(i)) : nullptr;
        if (on) Tell(gate, 110, 0, 0.0f, from);
        else Tell(gate, 2, 207, 0.0f, from);
        w.Frame();
    }
    /// What target t received since the last look: 110, 111, 206, 207, 0.
    std::vector<int32_t> Got(size_t t) const
    {
        std::vector<int32_t> out;
        for (const auto& g : Received(A(2 + t))) out.push_back(g.id == 2 ? g.value3 : g.id);
        return out;
    }
    EncounterWorld w;
    std::vector<size_t> actors;
    OBJ_tdst_GameObject* gate = nullptr;
};

using Ids = std::vector<int32_t>;

TEST(InputGate, ItSwitchesOnWhenEveryInputIsOnAndOffWhenEveryInputIsOff)
{
    struct Step
    {
        int input;
        bool on;
        Ids first;  ///< what the first target gets (on code 2/206, off code 2/207)
    };
    const struct
    {
        const char* name;
        bool in0, in1;
        std::vector<Step> steps;
    } cases[] = {
        {"one input: the gate follows it", true, false,
         {{0, true, {206}}, {0, true, {}}, {0, false, {207}}, {0, true, {206}}}},
        {"two inputs: on with both, off with both", true, true,
         {{0, true, {}}, {1, true, {206}}, {0, false, {}}, {1, false, {207}}}},
        {"a sender that is no input changes nothing", true, false, {{1, true, {}}, {-1, true, {}}, {0, true, {206}}}},
        {"no input: any message switches on, the next off", false, false,
         {{-1, true, {206}}, {-1, true, {207}}, {1, false, {206}}}},
    };
    for (const auto& c : cases)
    {
        GateRoom r(c.in0, c.in1);
        EXPECT_EQ(r.Got(0), Ids{}) << c.name << ": nothing at start";
        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            r.Say(c.steps[s].input, c.steps[s].on);
            EXPECT_EQ(r.Got(0), c.steps[s].first) << c.name << ", step " << s;
        }
    }
}

TEST(InputGate, EachTargetGetsTheMessageOfItsCode)
{
    const struct
    {
        int32_t code;
        Ids second;
    } cases[] = {{0, {110}}, {1, {111}}, {2, {206}}, {3, {207}}};
    for (const auto& c : cases)
    {
        GateRoom r(true, false, {2, c.code}, {3, c.code});
        r.Say(0, true);
        EXPECT_EQ(r.Got(0), Ids{206}) << c.code;
        EXPECT_EQ(r.Got(1), c.second) << c.code;
    }
    // Another code repeats the message built for the previous target.
    GateRoom r(true, false, {1, 9}, {0, 9});
    r.Say(0, true);
    EXPECT_EQ(r.Got(1), Ids{111});
    r.Say(0, false);
    EXPECT_EQ(r.Got(1), Ids{110});
}

TEST(InputGate, AOneShotGateActsOnceUntilAReload)
{
    GateRoom r(true, false, {2, 2}, {3, 3}, true);
    r.Say(0, true);
    EXPECT_EQ(r.Got(0), Ids{206});
    EXPECT_EQ(EncounterWorld::SlotKey(r.gate, 0), 0u) << "it stops reading messages";
    r.Say(0, false);
    r.Say(0, true);
    EXPECT_EQ(r.Got(0), Ids{});
}
}  // namespace input_gate_test
