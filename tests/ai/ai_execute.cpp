// AIExecute through the instance runner (the executed track's status steers
// the caller's), its frame above the caller's locals, its refusals; and the
// reinitialisation of the global instance.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORworld.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Runs scripts that execute another function through id 0x1784 and checks what the caller gets
// back: how the inner ending steers the outer track, where the inner locals lie and which
// registers return to their values. One test fills the track slots of an instance by hand and goes
// through AI_RunInstance; the others run an assembled function directly. The last one resets the
// global instance's variables through id 0x1795. Models and instances owned by the tests are lent
// to engine structures by pointer, so those pointers are taken out again after use.
class AIExecute : public AITest
{
protected:
    static uint32_t H(AI_tdst_Function* f) { return AI_FunctionToValue(f); }
    // The offset counts bytes, not variables: 0 is the first int and 4 the second.
    int32_t VarAt(OBJ_tdst_GameObject* o, int offset)
    {
        int32_t v;
        std::memcpy(&v, o->pst_Extended->pst_AI->puc_Variables + offset, 4);
        return v;
    }
    // The instance borrows this empty model from the fixture; the test sets the pointer back to
    // null at the end of each case.
    void UseModel(OBJ_tdst_GameObject* o) { o->pst_Extended->pst_AI->pst_Model = &m_Model; }
    AI_tdst_Model m_Model{};
};

TEST_F(AIExecute, TheExecutedTracksStatusSteersTheCallingTrack)
{
    // Slot 0: execute sub, then var0 := 7. Slot 1: var4 := 9.
    const struct
    {
        const char* what;
        uint16_t subEnd;  // 0: the sub track ends at its end node
        int32_t var0, var4;
    } cases[] = {
        {"ends normally: the caller goes on", 0, 7, 9},
        {"ends its frame: so does the caller's instance", ai::EndFrame, 0, 0},
        {"returns from the track: the caller's track ends, the next slot runs", ai::ReturnTrack, 0, 9},
    };
    for (const auto& c : cases)
    {
        // A new actor for each case starts with both variables at 0, so a 0 afterwards means that
        // the assignment did not run.
        OBJ_tdst_GameObject* actor = Actor();
        UseModel(actor);
        AI_tdst_Instance* in = actor->pst_Extended->pst_AI;
        AINodeAssembler sub, caller, next;
        // The sum leaves a 3 on the value stack, so the sub track ends with a value of its own in
        // every case.
        sub.Const(1).Const(2).Key(ai::Add);
        if (c.subEnd) sub.Key(c.subEnd);
        AI_tdst_Function* s = sub.Finish();
        caller.Const(int32_t(H(s)), ai::Function).Func(0x1784).Var(0, ai::Int).Const(7).Key(ai::Assign);
        next.Var(4, ai::Int).Const(9).Key(ai::Assign);
        AI_tdst_Function* tracks[2] = {caller.Finish(), next.Finish()};
        for (int slot = 0; slot < 2; ++slot)
        {
            // A slot needs both the function's handle and the node to start from, here the first
            // one.
            in->aul_TrackFunctions[slot] = H(tracks[slot]);
            in->apst_CurrentNode[slot] = tracks[slot]->pst_Nodes;
        }
        RunAs(actor);
        EXPECT_EQ(AI_RunInstance(in), 1) << c.what;
        EXPECT_EQ(VarAt(actor, 0), c.var0) << c.what;
        EXPECT_EQ(VarAt(actor, 4), c.var4) << c.what;
        // The nesting count must come back to 0 also when the sub track ends the frame or returns
        // early.
        EXPECT_EQ(AI_gi_ExecuteLevel, 0) << c.what;
        in->pst_Model = nullptr;
    }
}

TEST_F(AIExecute, TheExecutedFunctionsLocalsLieAboveTheCallersAndTheRegistersComeBack)
{
    OBJ_tdst_GameObject* actor = Actor();
    AINodeAssembler sub, caller;
    sub.Local(0, ai::Int).Const(99).Key(ai::Assign).Const(5);
    AI_tdst_Function* s = sub.Finish();
    caller.Local(0, ai::Int).Const(11).Key(ai::Assign).Const(3).Const(int32_t(H(s)), ai::Function).Func(0x1784)
        .Local(0, ai::Int);
    AI_tdst_Function* f = caller.Finish();
    // The caller's frame takes 8 bytes, so its local 0 lies at byte 0 of the local stack and the
    // executed function's local 0 at byte 8. Without this size the 99 would overwrite the 11.
    f->ul_SizeLocalStack = 8;
    RunAs(actor);
    RunToEnd(f);
    ASSERT_EQ(AI_gi_StackDepth, 2) << "the executed track's values are dropped, the caller's kept";
    EXPECT_EQ(Top<int32_t>(), 11);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[0].p_Value), 3);
    // The bytes of the finished frame are still in the local stack, so the 99 can be read there
    // directly.
    int32_t subLocal;
    std::memcpy(&subLocal, AI_gac_LocalStack + 8, 4);
    EXPECT_EQ(subLocal, 99);
    EXPECT_EQ(AI_gpst_CurrentFunction, f);
    EXPECT_EQ(AI_gul_SizeLocalStack, 0u);
}

TEST_F(AIExecute, ANullFunctionRunsNothingAndGoesOn)
{
    RunAs(Actor());
    // Both 0 and 0xFFFFFFFF count as no function; the 4 pushed after the call shows that the
    // script went on.
    for (uint32_t word : {0u, 0xFFFFFFFFu})
    {
        AINodeAssembler s;
        s.Const(int32_t(word), ai::Function).Func(0x1784).Const(4);
        RunToEnd(s.Finish());
        EXPECT_EQ(Top<int32_t>(), 4) << word;
        AI_ResetRegisters();
        RunAs(Actor());
    }
    EXPECT_EQ(AI_EvalFunc_AIExecute_C(nullptr), AI_Cl_CompiledDone);
}

TEST_F(AIExecute, RefusedInsideADynamicFunctionAndWhenNestedWithoutEnd)
{
    AINodeAssembler subA;
    subA.Const(1);
    AI_tdst_Function* a = subA.Finish();
    RunAs(Actor());
    {
        AIDynTable table(1);
        AINodeAssembler s;
        s.Call(0).EndArgs();
        // The call sits in the body of dynamic function 0, which the line above calls; that is the
        // place where it is refused.
        s.BodyStart(0).Const(int32_t(H(a)), ai::Function).Func(0x1784).BodyEnd();
        EXPECT_EQ(RunFatal(s.Finish()), "The function [AIExecute] cannot be use inside a function");
    }
    AI_ResetRegisters();
    RunAs(Actor());
    AINodeAssembler self;
    self.Const(0, ai::Function).Func(0x1784);
    AI_tdst_Function* f = self.Finish();
    // The function's handle exists only once it is finished, so the 0 pushed by node 0 is replaced
    // now and the function executes itself. The key set next is the one the report prints.
    f->pst_Nodes[0].l_Param = int32_t(H(f));
    f->ul_Key = 0x1234;
    EXPECT_EQ(RunFatal(f), "AI function 0x1784: executed functions nest too deep (function 0x00001234)");
}

TEST_F(AIExecute, ReinitUniverseResetsEveryVariableOfTheGlobalInstance)
{
    // Two variables: one reset with the global instance (0x20), one not.
    AI_tdst_VarDes infos[2] = {{0, 1, 1, AI_Cuc_VarResetWithGlobal, 0}, {4, 1, 1, 0, 0}};
    // As little-endian ints the initial values are 1 and 2 and the live ones 50 and 60, so a reset
    // shows in bytes 0 and 4.
    uint8_t init[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    uint8_t live[8] = {50, 0, 0, 0, 60, 0, 0, 0};
    AI_tdst_Vars vars{};
    vars.pc_BufferInit = init;
    vars.ul_SizeBufferInit = 8;
    vars.pst_VarsInfos = infos;
    vars.ul_NbVars = 2;
    AI_tdst_Model model{};
    model.pst_VarDes = &vars;
    AI_tdst_Instance global{};
    global.pst_Model = &model;
    global.puc_Variables = live;
    global.ul_VariableSize = 8;
    void* saved = WOR_gst_AllWorlds.pst_GlobalAI;
    WOR_gst_AllWorlds.pst_GlobalAI = &global;
    RunAs(Actor());
    AINodeAssembler s;
    s.Const(8).Func(0x1795).Const(6);
    RunToEnd(s.Finish());
    // The pointer goes back before the checks: an ASSERT that returns early would otherwise leave
    // it on a local that is gone.
    WOR_gst_AllWorlds.pst_GlobalAI = saved;
    EXPECT_EQ(live[0], 1);
    EXPECT_EQ(live[4], 2) << "all variables, not only those reset with the global instance";
    ASSERT_EQ(AI_gi_StackDepth, 1) << "the value stack was cleared, then the list went on";
    EXPECT_EQ(Top<int32_t>(), 6);
}
}  // namespace
