// Control functions: track slots, the running slot, event registrations,
// frame thinning, AI order and the slot checks.

#include <gtest/gtest.h>

#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "support/AIObjectFixture.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// The tests reach the control functions in two ways: directly through their _C form, which works
// on the registers as they stand, or by id from an assembled node list, which also covers the
// handler's takes, pushes and register reset.
class AIControl : public AITest
{
protected:
    /// A track of a few nodes.
    AI_tdst_Function* Track(AINodeAssembler& a)
    {
        // One node per call, so the list has at least nodes 0 to 2. The tests use pst_Nodes + 2 as
        // a cursor that cannot be mistaken for the start of the track.
        a.Const(1).Const(2).Key(ai::Add);
        return a.Finish();
    }
    // Slots, event entries and node parameters hold functions as 32-bit values, not as pointers,
    // so expected values must go through the same conversion.
    static uint32_t H(AI_tdst_Function* f) { return AI_FunctionToValue(f); }
};

TEST_F(AIControl, TrackChangeKeepsTheCursorOfTheRunningTrackAndRestartsAnother)
{
    AINodeAssembler ta, tb;
    AI_tdst_Function* a = Track(ta);
    AI_tdst_Function* b = Track(tb);
    OBJ_tdst_GameObject* actor = Actor();
    AI_tdst_Instance* in = actor->pst_Extended->pst_AI;
    const struct
    {
        AI_tdst_Function* track;
        AI_tdst_Node* expected;
    } cases[] = {{a, a->pst_Nodes + 2}, {b, b->pst_Nodes}};
    for (const auto& c : cases)
    {
        // Each case starts with track a in slot 3, stopped at its third node. Setting a again must
        // leave that cursor alone, while setting b must move it to b's node 0.
        in->aul_TrackFunctions[3] = H(a);
        in->apst_CurrentNode[3] = a->pst_Nodes + 2;
        AINodeAssembler s;
        // The slot is pushed first and the track second. The function takes both and pushes
        // nothing, hence the depth of 0 checked below.
        s.Const(3).Const(int32_t(H(c.track)), ai::Function).Func(0x1785);
        RunAs(actor);
        RunToEnd(s.Finish());
        EXPECT_EQ(in->aul_TrackFunctions[3], H(c.track));
        EXPECT_EQ(in->apst_CurrentNode[3], c.expected);
        EXPECT_EQ(AI_gi_StackDepth, 0);
    }
}

TEST_F(AIControl, SlotFunctionsApplyToTheFunctionInstanceThenResetTheRegisters)
{
    AINodeAssembler ta;
    AI_tdst_Function* a = Track(ta);
    OBJ_tdst_GameObject* self = Actor();
    OBJ_tdst_GameObject* other = Actor();
    RunAs(self);
    // The function registers are set by hand here, as call-on does inside a node list. The running
    // object stays self, so a write to self's slot would show that the wrong register was used.
    AI_gpst_FuncInstance = other->pst_Extended->pst_AI;
    AI_gpst_FuncGameObject = other;
    AI_EvalFunc_AITrackChange_C(1, a);
    EXPECT_EQ(other->pst_Extended->pst_AI->aul_TrackFunctions[1], H(a));
    EXPECT_EQ(self->pst_Extended->pst_AI->aul_TrackFunctions[1], 0u);

    // Through the handler: TrackIs on the other object, then TrackClear on self.
    AINodeAssembler s;
    // Slot 1 of other still holds a from the direct call above, so the comparison answers 1.
    s.Const(1).Const(int32_t(H(a)), ai::Function).Func(0x1783).Const(1).Func(0x1786);
    // Only the first function may see other. Its handler puts self's instance back in the
    // register, so the clear that follows finds self. Without that reset it would empty other's
    // slot, and the last check would fail.
    AI_gpst_FuncInstance = other->pst_Extended->pst_AI;
    RunToEnd(s.Finish());
    EXPECT_EQ(Top<int32_t>(), 1);
    EXPECT_EQ(AI_gpst_FuncInstance, self->pst_Extended->pst_AI);
    EXPECT_EQ(other->pst_Extended->pst_AI->aul_TrackFunctions[1], H(a)) << "the clear went to self";
}

TEST_F(AIControl, CurChangeNowGoesOnForTheRunningTrackAndRestartsTheSlotForAnother)
{
    AINodeAssembler tb;
    AI_tdst_Function* b = Track(tb);
    OBJ_tdst_GameObject* actor = Actor();
    AI_tdst_Instance* in = actor->pst_Extended->pst_AI;
    RunAs(actor);
    AI_gi_CurrentTrack = 2;

    AINodeAssembler s;
    // A function's value exists only after Finish, so the list cannot contain its own value while
    // it is being assembled. Node 0 gets a placeholder and is patched afterwards.
    const int32_t self = 0;  // patched below: the list names itself
    s.Const(self, ai::Function).Func(0x1789).Const(7);
    AI_tdst_Function* f = s.Finish();
    f->pst_Nodes[0].l_Param = int32_t(H(f));
    // The slot has to hold f before the run, because the function compares its argument with the
    // track in the current slot.
    in->aul_TrackFunctions[2] = H(f);
    RunToEnd(f);
    EXPECT_EQ(Top<int32_t>(), 7) << "the running track goes on";

    // The first run left its 7 on the stack, so the second starts from cleared registers, with the
    // actor and the slot set again afterwards.
    AI_ResetRegisters();
    RunAs(actor);
    AI_gi_CurrentTrack = 2;
    // Slot 2 still holds f, so b now counts as another track.
    f->pst_Nodes[0].l_Param = int32_t(H(b));
    // This run is expected to stop with a status before it reaches Const(7), so it uses Run, which
    // reports how the run ended, in place of RunToEnd.
    const AIRunResult r = Run(f);
    EXPECT_EQ(r.end, AIRunEnd::Status);
    EXPECT_EQ(r.status, AI_Cl_RunAgain);
    EXPECT_EQ(in->aul_TrackFunctions[2], H(b));
    EXPECT_EQ(in->apst_CurrentNode[2], b->pst_Nodes);
    // The slot, its cursor and the current function all move to b together, so a caller that obeys
    // the run-again status starts b at its first node.
    EXPECT_EQ(AI_gpst_CurrentFunction, b);
}

TEST_F(AIControl, CurChangeNowInsideADynamicFunctionIsFatal)
{
    AINodeAssembler tb;
    AI_tdst_Function* b = Track(tb);
    RunAs(Actor());
    AIDynTable table(1);
    AINodeAssembler s;
    // The list calls dynamic function 0, whose body holds the track change, so the change is met
    // while a call is still open. The message is compared letter for letter.
    s.Call(0).EndArgs();
    s.BodyStart(0).Const(int32_t(H(b)), ai::Function).Func(0x1789).BodyEnd();
    EXPECT_EQ(RunFatal(s.Finish()), "The function [AITrackCurChangeNow] cannot be use inside a function");
}

TEST_F(AIControl, RunningSlotFunctions)
{
    AINodeAssembler ta;
    AI_tdst_Function* a = Track(ta);
    OBJ_tdst_GameObject* actor = Actor();
    AI_tdst_Instance* in = actor->pst_Extended->pst_AI;
    RunAs(actor);
    // The Cur functions take no slot argument. They work on the slot number in this register, so
    // it must be set before they are called.
    AI_gi_CurrentTrack = 4;
    AI_EvalFunc_AITrackCurChange_C(a);
    EXPECT_EQ(in->aul_TrackFunctions[4], H(a));
    EXPECT_EQ(AI_EvalFunc_AITrackGet_C(4), a);

    AINodeAssembler s;
    // Expected stack, bottom to top: the track from 0x178b, the slot number 4 from 0x1793, then 9.
    // 0x1788 adds nothing, which makes the depth 3. The track is read before the clear, so its
    // value is still a.
    s.Func(0x178b).Func(0x1793).Func(0x1788).Const(9);
    RunToEnd(s.Finish());
    EXPECT_EQ(Top<int32_t>(), 9) << "TrackCurClear's handler goes on";
    ASSERT_EQ(AI_gi_StackDepth, 3);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[0].p_Value), int32_t(H(a)));
    EXPECT_EQ(AI_gast_StackDesc[0].w_Type, AI_Cw_RowFunction);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[1].p_Value), 4);
    EXPECT_EQ(in->aul_TrackFunctions[4], 0u);
    EXPECT_EQ(in->apst_CurrentNode[4], nullptr);
    // The direct form answers 0, also on a slot that is already empty. The handler drops that
    // answer, as the depth of 3 above shows.
    EXPECT_EQ(AI_EvalFunc_AITrackCurClear_C(), 0);
}

TEST_F(AIControl, SlotsOutsideTheirRangeAreFatalNamingTheFunctionAndKey)
{
    OBJ_tdst_GameObject* actor = Actor();
    // Two ranges are covered: the track functions accept 0 to 4, while 0x1790 and 0x1794 accept 0
    // to 1. Values just past the end and -1 are both tried, and slot 4 is refused by 0x1794
    // although it is a valid track slot.
    const struct
    {
        int32_t slot;
        uint16_t id;
        bool withTrack;
        const char* message;
    } cases[] = {
        {5, 0x1785, true, "AI function 0x1785: slot 5 is outside 0 to 4 (function 0x0000ABCD)"},
        {5, 0x1783, true, "AI function 0x1783: slot 5 is outside 0 to 4 (function 0x0000ABCD)"},
        {-1, 0x1786, false, "AI function 0x1786: slot -1 is outside 0 to 4 (function 0x0000ABCD)"},
        {5, 0x178a, false, "AI function 0x178A: slot 5 is outside 0 to 4 (function 0x0000ABCD)"},
        {2, 0x1790, false, "AI function 0x1790: slot 2 is outside 0 to 1 (function 0x0000ABCD)"},
        {-1, 0x1794, false, "AI function 0x1794: slot -1 is outside 0 to 1 (function 0x0000ABCD)"},
        {4, 0x1794, false, "AI function 0x1794: slot 4 is outside 0 to 1 (function 0x0000ABCD)"},
    };
    for (const auto& c : cases)
    {
        RunAs(actor);
        AINodeAssembler s;
        s.Const(c.slot);
        // A zero function value is enough here, since the run must stop on the slot.
        if (c.withTrack) s.Const(0, ai::Function);
        s.Func(c.id);
        AI_tdst_Function* f = s.Finish();
        // The key is set by hand so that the message has a known ending. It is printed with eight
        // hex digits, 0xABCD as 0x0000ABCD.
        f->ul_Key = 0xABCD;
        EXPECT_EQ(RunFatal(f), c.message);
        // A fatal stop can leave values on the stack, so the registers are cleared before the next
        // case.
        AI_ResetRegisters();
    }
}

TEST_F(AIControl, RegisteringTwiceLeavesTwoEntriesAndUnregisteringOnceLeavesOne)
{
    AINodeAssembler tp;
    AI_tdst_Function* proc = Track(tp);
    OBJ_tdst_GameObject* self = Actor();
    OBJ_tdst_GameObject* target = Actor();
    AI_tdst_Instance* in = target->pst_Extended->pst_AI;
    RunAs(self);
    // Handler order: target, event (a float is rounded), procedure.
    AINodeAssembler s;
    // Both rounds register exactly the same target, event and procedure. Equal registrations are
    // not merged, so the count becomes 2. The event 6.4 is stored as 6.
    for (int i = 0; i < 2; ++i)
        s.Const(int32_t(AI_ObjectToValue(target)), ai::Object).ConstF(6.4f).Const(int32_t(H(proc)), ai::Function)
            .Func(0x1791);
    RunToEnd(s.Finish());
    ASSERT_EQ(in->ul_NbEventRegistrations, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(AI_ValueToFunction(in->pst_EventRegistrations[i].ul_Procedure), proc);
        EXPECT_EQ(in->pst_EventRegistrations[i].l_Event, 6);
        // The registrant is the running object. It is not among the pushed arguments.
        EXPECT_EQ(AI_ValueToObject(in->pst_EventRegistrations[i].ul_Registrant), self);
    }
    AI_EvalFunc_AIUnregisterEvent_C(target, target, 6, proc);  // another registrant: no match
    // One call frees one entry, the first that matches, even though entry 1 is identical.
    AI_EvalFunc_AIUnregisterEvent_C(self, target, 6, proc);
    ASSERT_EQ(in->ul_NbEventRegistrations, 2u) << "the array does not shrink";
    // A zero procedure marks a free entry. The count still includes it, so code that walks the
    // array must skip entries whose procedure is 0.
    EXPECT_EQ(in->pst_EventRegistrations[0].ul_Procedure, 0u);
    EXPECT_EQ(AI_ValueToFunction(in->pst_EventRegistrations[1].ul_Procedure), proc);
    // The new registration lands in entry 0, ahead of the older one in entry 1, so the order of
    // entries is not the order of registration.
    AI_EvalFunc_AIRegisterEvent_C(self, target, 8, proc);
    EXPECT_EQ(in->ul_NbEventRegistrations, 2u) << "the free entry is reused";
    EXPECT_EQ(in->pst_EventRegistrations[0].l_Event, 8);
}

using AIControlEvents = AIObjectTest;

// The procedure of a registration runs as its registrant, once per entry.
TEST_F(AIControlEvents, ARegistrationRunsOncePerEntryAsItsRegistrant)
{
    OBJ_tdst_GameObject* target = EventActorInWorld();
    ASSERT_NE(target, nullptr);
    OBJ_tdst_GameObject* registrant = Actor();
    // The loaded model's event-4 procedure: events = events × 10 + 4.
    AI_tdst_Function* proc = target->pst_Extended->pst_AI->pst_Model->pst_VarDes->ppst_EventProcs[4];
    ASSERT_NE(proc, nullptr);
    const int32_t targetEvents = Events(target);
    // The model's event-4 procedure is registered for event 9. The digit 4 in the results
    // therefore shows that the entry's procedure ran, whatever the number of the event that
    // triggered it.
    AI_EvalFunc_AIRegisterEvent_C(registrant, target, 9, proc);
    AI_EvalFunc_AIRegisterEvent_C(registrant, target, 9, proc);
    // Worked through from 0: two entries give 0 × 10 + 4 = 4, then 44. With one entry removed a
    // trigger gives 444. With both removed the value stays 444.
    const struct
    {
        int unregister;
        int32_t events;
    } steps[] = {{0, 44}, {1, 444}, {1, 444}};
    for (const auto& s : steps)
    {
        for (int i = 0; i < s.unregister; ++i) AI_EvalFunc_AIUnregisterEvent_C(registrant, target, 9, proc);
        // The trigger answers 1 in the last step too, when no registration for event 9 is left.
        EXPECT_EQ(AI_TriggerEvent(target, 9), 1);
        EXPECT_EQ(Events(registrant), s.events);
    }
    EXPECT_EQ(Events(target), targetEvents) << "the target's own variables are left alone";
}

TEST_F(AIControl, OneFrameInElevenIsOneOnceEveryElevenPasses)
{
    OBJ_tdst_GameObject* actor = Actor();
    const struct
    {
        uint32_t n;
        int32_t (*fn)(OBJ_tdst_GameObject*);
    } cases[] = {{2, AI_EvalFunc_AIOneFrameIn2_C}, {5, AI_EvalFunc_AIOneFrameIn5_C},
                 {11, AI_EvalFunc_AIOneFrameIn11_C}};
    for (const auto& c : cases)
    {
        // First pass from 0 where the object's phase lines up.
        AI_guc_PassCounter = 0;
        while (!c.fn(actor)) ++AI_guc_PassCounter;
        // The phase depends on the object, so the first hit can be any pass from 0 to n - 1.
        EXPECT_LT(AI_guc_PassCounter, c.n);
        const uint8_t first = AI_guc_PassCounter;
        // Between two hits, n - 1 passes must answer 0. With n = 11 the highest counter used is 10
        // + 11 = 21, so the 8-bit counter never wraps inside this check.
        for (uint32_t k = 1; k < c.n; ++k)
        {
            AI_guc_PassCounter = uint8_t(first + k);
            EXPECT_EQ(c.fn(actor), 0) << c.n << " pass " << k;
        }
        AI_guc_PassCounter = uint8_t(first + c.n);
        EXPECT_EQ(c.fn(actor), 1) << c.n;
    }
    // Through the handler on the function object.
    AI_guc_PassCounter = 0;
    while (!AI_EvalFunc_AIOneFrameIn11_C(actor)) ++AI_guc_PassCounter;
    // The handler must run on the same actor whose phase the loop above has just found, otherwise
    // the answer could be 0.
    RunAs(actor);
    AINodeAssembler s;
    s.Func(0x1782);
    RunToEnd(s.Finish());
    EXPECT_EQ(Top<int32_t>(), 1);
}

TEST_F(AIControl, OrderKeepsTheLowByteAndHasModelComparesTheInstancesModel)
{
    OBJ_tdst_GameObject* actor = Actor();
    RunAs(actor);
    AINodeAssembler s;
    // 300.6 is rounded to 301, and only the low byte is kept: 301 - 256 = 45. 0x178d then reads
    // the stored byte back.
    s.ConstF(300.6f).Func(0x178e).Func(0x178d);
    RunToEnd(s.Finish());
    EXPECT_EQ(Top<int32_t>(), 301 & 0xff);
    EXPECT_EQ(actor->pst_Extended->uc_Byte44, 45);

    // Both models have the same empty content, so only a comparison of addresses can tell them
    // apart.
    AI_tdst_Model model{};
    AI_tdst_Model other{};
    actor->pst_Extended->pst_AI->pst_Model = &model;
    EXPECT_EQ(AI_EvalFunc_AIHasModel_C(actor, &model), 1);
    EXPECT_EQ(AI_EvalFunc_AIHasModel_C(actor, &other), 0);
    EXPECT_EQ(AI_EvalFunc_AIHasModel_C(nullptr, &model), 0);
    // The models are locals of this test, so the pointer is taken out of the instance before they
    // go out of scope.
    actor->pst_Extended->pst_AI->pst_Model = nullptr;
}

TEST_F(AIControl, ObjectsCollideIsFalseForANullOtherObject)
{
    EXPECT_EQ(AI_EvalFunc_COLObjectsCollide_C(Actor(), nullptr), 0);
}
}  // namespace
