// Variables, arrays, call-on and dynamic function calls.

#include <gtest/gtest.h>

#include <functional>

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
class AICalls : public AITest
{
};

// Reads the local stack at an absolute byte position. Frame contents remain there after a run, so
// tests can look at locals of functions that have already returned.
int32_t LocalWord(uint32_t byte)
{
    return AI_Word(AI_gac_LocalStack + byte);
}

TEST_F(AICalls, DynamicFramesStartAt7168AndNestAboveTheCallersExtent)
{
    AIDynTable table(2);
    AINodeAssembler a;
    a.Call(0).EndArgs();
    // The caller's local at 12 makes its extent 16. The nested frame starts 128 bytes above that:
    // 7168 + 16 + 128 = 7312.
    a.BodyStart(0).Local(12, ai::Int).Const(3).Key(ai::Assign).Call(1).EndArgs().BodyEnd();
    a.BodyStart(1).Local(0, ai::Int).Const(9).Key(ai::Assign).BodyEnd();
    RunToEnd(a.Finish());
    EXPECT_EQ(LocalWord(7168 + 12), 3);
    EXPECT_EQ(LocalWord(7168 + 16 + 128), 9) << "nested frame at 7,312";
    // Both calls have to give back their level, frame size and saved registers.
    EXPECT_EQ(AI_gi_FunctionStackLevel, 0);
    EXPECT_EQ(AI_gul_SizeLocalStack, 0u);
    EXPECT_EQ(AI_gi_RegisterStackDepth, 0);
}

TEST_F(AICalls, ANestedFrameNearTheStacksEndIsFatal)
{
    // The new base is 7168 + (offset + 4) + 128. Offset 2523 gives 9823, the last base accepted;
    // one byte more is refused.
    const struct
    {
        int32_t offset;  // of the caller's last local: its extent is offset + 4
        bool fatal;
    } cases[] = {{2523, false}, {2524, true}};  // new base 9,823 and 9,824
    for (const auto& c : cases)
    {
        AIDynTable table(2);
        AINodeAssembler a;
        a.Call(0).EndArgs();
        a.BodyStart(0).Local(c.offset, ai::Int).Key(ai::Not).Call(1).EndArgs().BodyEnd();
        a.BodyStart(1).Local(0, ai::Int).Const(1).Key(ai::Assign).BodyEnd();
        AI_tdst_Function* f = a.Finish();
        if (c.fatal)
            EXPECT_EQ(RunFatal(f), "AI Engine Error: DynAIFunction:Local Dynamic stack is full");
        else
            RunToEnd(f);
        // A fatal error leaves the interpreter in the middle of a call, so its state is reset
        // before the next row.
        AI_ResetRegisters();
    }
}

TEST_F(AICalls, ArgumentsAndBodyLeftoversAreDropped)
{
    AIDynTable table(1);
    AINodeAssembler a;
    // 42 lies below the call. Among the arguments 5 goes to the parameter stack and 6 is left as a
    // plain value; the body takes the 5 and leaves 1 and 2. When the call ends, the value stack is
    // cut back to the 42.
    a.Const(42).Call(0).Const(5).Key(ai::PushParam).Const(6).EndArgs();
    a.BodyStart(0).Key(ai::TakeParam).Const(1).Const(2).BodyEnd();
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_gi_StackDepth, 1);
    EXPECT_EQ(Top<int32_t>(), 42);
    EXPECT_EQ(AI_gi_ParamStackDepth, 0) << "the body took its parameter";
}

TEST_F(AICalls, ReturnLeavesTheBodyAndReturnTrackInsideIsFatal)
{
    AIDynTable table(1);
    AINodeAssembler a;
    a.Call(0).EndArgs().Const(7);
    // The first parameter is pushed before Return and the second after it, so a depth of 1 shows
    // where the body stopped. The 7 shows that the caller goes on.
    a.BodyStart(0).Const(1).Key(ai::PushParam).Key(ai::Return).Const(2).Key(ai::PushParam).BodyEnd();
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_gi_ParamStackDepth, 1) << "nodes after Return do not run";
    EXPECT_EQ(Top<int32_t>(), 7);
    // The pushed parameter is still waiting, so the registers are reset before the second program.
    AI_ResetRegisters();
    AINodeAssembler b;
    b.Call(0).EndArgs();
    b.BodyStart(0).Key(ai::ReturnTrack).BodyEnd();
    EXPECT_EQ(RunFatal(b.Finish()), "The function [ReturnTrack] cannot be use inside a function");
}

TEST_F(AICalls, CallOnAppliesToTheNextVariableOnly)
{
    OBJ_tdst_GameObject* self = Actor();
    OBJ_tdst_GameObject* other = Actor();
    AI_gpst_MainActors[1] = other;
    // The same variable holds 1 in one actor and 2 in the other, so each value read tells whose
    // buffer was used.
    self->pst_Extended->pst_AI->puc_Variables[0] = 1;
    other->pst_Extended->pst_AI->puc_Variables[0] = 2;
    RunAs(self);
    AINodeAssembler a;
    // CallOn redirects the first Var to the other actor and is then used up; the second Var reads
    // the running actor again. The third read goes through a small reference, where 2 stands for
    // entry 1 of the main actors.
    a.Const(int32_t(AI_ObjectToValue(other)), ai::Object).Key(ai::CallOn).Var(0, ai::Int).Var(0, ai::Int);
    a.Const(2, ai::Object).Key(ai::CallOn).Var(0, ai::Int);
    RunToEnd(a.Finish());
    ASSERT_EQ(AI_gi_StackDepth, 3);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[0].p_Value), 2);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[1].p_Value), 1);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[2].p_Value), 2) << "the reference 2 names main actor 1";
    // Redirecting a variable must not change which object the function runs as.
    EXPECT_EQ(AI_gpst_FuncGameObject, self);
}

TEST_F(AICalls, ACallQualifiedByCallOnRunsAsTheNamedObject)
{
    OBJ_tdst_GameObject* self = Actor();
    OBJ_tdst_GameObject* other = Actor();
    self->pst_Extended->pst_AI->puc_Variables[0] = 1;
    other->pst_Extended->pst_AI->puc_Variables[0] = 2;
    RunAs(self);
    AIDynTable table(1);
    AINodeAssembler a;
    // Before a call, CallOn covers the whole body: both of its reads see the other actor's 2. The
    // pushes are 2, 2 and then the caller's 1. Parameters come back last first, so the 1 ends up
    // lower on the stack and the body's 2 on top.
    a.Const(int32_t(AI_ObjectToValue(other)), ai::Object).Key(ai::CallOn).Call(0).EndArgs();
    a.Var(0, ai::Int).Key(ai::PushParam).Key(ai::TakeParam).Key(ai::TakeParam);
    a.BodyStart(0).Var(0, ai::Int).Key(ai::PushParam).Var(0, ai::Int).Key(ai::PushParam).BodyEnd();
    RunToEnd(a.Finish());
    ASSERT_EQ(AI_gi_StackDepth, 2);
    EXPECT_EQ(Top<int32_t>(), 2) << "the body runs as the named object";
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[0].p_Value), 1) << "after the call the caller's instance";
    EXPECT_EQ(AI_gpst_CurrentGameObject, self);
}

TEST_F(AICalls, LocalArraysAddressRowMajor)
{
    AINodeAssembler a;
    // The sizes 3 and 4 are pushed before the number of dimensions and are stored in reverse. With
    // the words 4 and 3, index (2, 1) is 2 * 3 + 1 = 7, and the elements start at byte 8, behind
    // the two words.
    a.Const(3).Const(4).Const(2).ArrayDecl(0, ai::Int);  // dimension words 4, 3
    a.Const(2).Const(1).LocalArray(2, 0, ai::Int).Const(77).Key(ai::Assign);
    RunToEnd(a.Finish());
    EXPECT_EQ(LocalWord(0), 4);
    EXPECT_EQ(LocalWord(4), 3);
    EXPECT_EQ(LocalWord(8 + 7 * 4), 77) << "(2, 1) is element 7";
}

TEST_F(AICalls, AnArrayLocalWidensTheFrameByTheWholeArray)
{
    AIDynTable table(2);
    AINodeAssembler a;
    a.Call(0).EndArgs();
    // The array takes 8 bytes of dimension words and 12 * 4 of elements, 56 in all, and the nested
    // frame must clear the whole of it. Counting only one word would let the called function
    // overwrite its caller's elements in larger arrays.
    a.BodyStart(0).Const(3).Const(4).Const(2).ArrayDecl(0, ai::Int).Call(1).EndArgs().BodyEnd();
    a.BodyStart(1).Local(0, ai::Int).Const(5).Key(ai::Assign).BodyEnd();
    RunToEnd(a.Finish());
    EXPECT_EQ(LocalWord(7168 + 56 + 128), 5) << "the nested frame lies above all 12 elements";
    EXPECT_EQ(LocalWord(7168 + 4 + 128), 0) << "not above the first element only";
}

TEST_F(AICalls, InstanceArraysUseTheFunctionInstance)
{
    OBJ_tdst_GameObject* self = Actor(64);
    RunAs(self);
    uint8_t* vars = self->pst_Extended->pst_AI->puc_Variables;
    // Three dimension words at byte 4 put the elements at byte 16, and 2 * 2 * 3 words of 4 bytes
    // end exactly at the buffer's 64. Index (1, 0, 2) is element 8, at byte 48.
    const uint32_t dims[3] = {2, 2, 3};
    std::memcpy(vars + 4, dims, sizeof dims);
    AINodeAssembler a;
    a.Const(1).Const(0).Const(2).VarArray(3, 4, ai::Int).Const(8).Key(ai::Assign);
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_Word(vars + 4 + 12 + ((1 * 2 + 0) * 3 + 2) * 4), 8);
}

TEST_F(AICalls, BadVariablesAndIndicesAreFatal)
{
    // The small buffer makes Var(13) fail: an integer there would need bytes 13 to 16, one past
    // the end.
    OBJ_tdst_GameObject* self = Actor(16);
    // Each row adds the nodes of one faulty program and names a part of the message expected from
    // it.
    const struct
    {
        const char* name;
        std::function<void(AINodeAssembler&)> build;
        const char* message;
    } cases[] = {
        {"local past the stack", [](AINodeAssembler& a) { a.Local(10021, ai::Int); }, "outside the local stack"},
        {"negative local", [](AINodeAssembler& a) { a.Local(-4, ai::Int); }, "outside the local stack"},
        {"variable past the buffer", [](AINodeAssembler& a) { a.Var(13, ai::Int); }, "outside its buffer"},
        {"index past dimension",
         [](AINodeAssembler& a) { a.Const(2).Const(1).ArrayDecl(0, ai::Int).Const(2).LocalArray(1, 0, ai::Int); },
         "out of its dimension"},
        {"array past the stack",
         [](AINodeAssembler& a) { a.Const(5000).Const(1).ArrayDecl(0, ai::Int); }, "array outside its storage"},
        {"four dimensions", [](AINodeAssembler& a) { a.Const(4).ArrayDecl(0, ai::Int); }, "1 to 3 dimensions"},
        {"dimension words whose product wraps",
         [](AINodeAssembler& a) {
             // The product of the three sizes is 2^90, which is 0 in 32 bits. The storage check
             // must not take this for an array without elements.
             a.Const(0x40000000).Const(0x40000000).Const(0x40000000).Const(3).ArrayDecl(0, ai::Int);
         },
         "array outside its storage"},
        {"instance array whose product wraps",
         [](AINodeAssembler& a) {
             // The sizes come from the words copied into the actor's buffer below. Each index of 1
             // is within its dimension, so only the storage check can stop this access.
             a.Const(1).Const(1).Const(1).VarArray(3, 0, ai::Message);
         },
         "array outside its storage"},
        {"unknown dynamic function", [](AINodeAssembler& a) { a.Call(3).EndArgs(); }, "Unknown function ID Ref"},
        {"end-of-arguments node dispatched", [](AINodeAssembler& a) { a.EndArgs(); }, "DEBUG (Not suppose to be called)"},
        {"body end dispatched", [](AINodeAssembler& a) { a.BodyEnd(); }, "DEBUG (Not suppose to be called)"},
        {"call without its end of arguments", [](AINodeAssembler& a) { a.Call(0); }, "the list ends inside a call"},
    };
    const uint32_t wrapping[3] = {0x40000000, 0x40000000, 0x40000000};
    std::memcpy(self->pst_Extended->pst_AI->puc_Variables, wrapping, sizeof wrapping);
    for (const auto& c : cases)
    {
        // The table has room for function 0 only, which is what makes Call(3) unknown. RunAs is
        // repeated because the registers are reset after each row.
        AIDynTable table(1);
        RunAs(self);
        AINodeAssembler a;
        // Function 0 gets an empty body, so the row with the unfinished call fails on its missing
        // end and not on an unknown function.
        a.BodyStart(0).BodyEnd();
        c.build(a);
        EXPECT_NE(RunFatal(a.Finish()).find(c.message), std::string::npos) << c.name;
        AI_ResetRegisters();
    }
}

TEST_F(AICalls, ABodyStartReachedInsideABodyAndAForeignCategoryAreFatal)
{
    AIDynTable table(1);
    AINodeAssembler a;
    a.Call(0).EndArgs();
    // A body start is a marker to be entered by a call. Met while a body's nodes are running, it
    // is an error.
    a.BodyStart(0).Const(1).Node(AI_Cuc_CategDynBodyStart, 0, 0).BodyEnd();
    EXPECT_EQ(RunFatal(a.Finish()), "DEBUG (Not suppose to be called)");
    AI_ResetRegisters();
    AINodeAssembler b;
    b.Const(1);
    AI_tdst_Function* f = b.Finish();
    // The category is overwritten after assembly, so the interpreter meets a node type it has no
    // handler for.
    f->pst_Nodes[0].c_Type = 22;
    EXPECT_EQ(RunFatal(f), "Invalid AI Node. See an engineer");
}
}  // namespace
