// Field accessors on vectors, messages and design records.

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
// Assembles small node lists, runs them to the end and checks how a field node picks one member
// out of a vector, a message or an object's design record. A field followed by an assignment
// writes the member where it lives, while a field alone leaves the member's value on the stack.
// Results are read back from local storage, the value stack, the parameter stack or the design
// record. Refused fields end in a fatal report whose text is searched.
class AIFields : public AITest
{
};

TEST_F(AIFields, AMessagesIdIsAssignedThroughItsField)
{
    AINodeAssembler a;
    a.Local(0, ai::Message).Field(0x204).Const(7).Key(ai::Assign);
    a.Local(0, ai::Message).Field(0x20b).Const(9).Key(ai::Assign);
    RunToEnd(a.Finish());
    // Locals are raw bytes, so copying offset 0 into the struct shows which members the two field
    // ids reached. l_Int1 staying 0 shows that neither write hit it.
    AI_tdst_Message m;
    std::memcpy(&m, AI_gac_LocalStack, sizeof m);
    EXPECT_EQ(m.l_Id, 7);
    EXPECT_EQ(m.l_Int2, 9);
    EXPECT_EQ(m.l_Int1, 0);
}

TEST_F(AIFields, AVectorsYReadsAndWritesOnlyY)
{
    AINodeAssembler a;
    a.Local(0, ai::Vector).Const(1).Const(2).Const(3).Func(0x1770).Key(ai::VecAssign);
    // Nothing consumes this read, so it stays on the stack while the next line changes y to 5. The
    // later check still expects 2, the value at the time of the read.
    a.Local(0, ai::Vector).Field(0x201);
    a.Local(0, ai::Vector).Field(0x201).ConstF(5.0f).Key(ai::Assign);
    RunToEnd(a.Finish());
    ASSERT_EQ(AI_gi_StackDepth, 1);
    EXPECT_EQ(TopRow(), AI_Cw_RowFloat);
    EXPECT_EQ(AI_FloatOf(AI_gac_StackValues), 2.0f) << "the slot holds the member's value";
    float v[3];
    std::memcpy(v, AI_gac_LocalStack, 12);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 5.0f);
    EXPECT_EQ(v[2], 3.0f);
}

TEST_F(AIFields, DesignFieldsReadTheObjectsDesignRecord)
{
    OBJ_tdst_GameObject* hero = Actor();
    OBJ_tdst_GameObject* door = Actor();
    AI_gpst_MainActors[0] = hero;
    OBJ_tdst_ScriptData* design = hero->pst_Extended->pst_ScriptData;
    design->aul_Words2[0] = AI_ObjectToValue(door);  // byte 44: the first design object
    // Word 10 counted from byte 44 lies at 44 + 10 * 4 = 84.
    design->aul_Words2[10] = 12;                     // byte 84
    AINodeAssembler a;
    // Object value 1 reaches the actor stored in AI_gpst_MainActors[0], so the hero must be placed
    // there before the run.
    a.Const(1, ai::Object).Field(0x22d);
    a.Const(1, ai::Object).Field(0x233);
    a.Const(1, ai::Object).Field(0x227).Const(6).Key(ai::Assign);
    RunToEnd(a.Finish());
    ASSERT_EQ(AI_gi_StackDepth, 2);
    EXPECT_EQ(Top<int32_t>(), 12);
    AI_DropValues(1);
    EXPECT_EQ(TopRow(), AI_Cw_RowObject);
    EXPECT_EQ(AI_TakeObject(), door);
    EXPECT_EQ(design->aul_Words1[0], 6u);
}

TEST_F(AIFields, FieldsRefuseValuesWithoutTheMember)
{
    OBJ_tdst_GameObject* bare = OBJ_GameObject_Create(0);
    const struct
    {
        const char* name;
        std::function<void(AINodeAssembler&)> build;
        const char* message;
    } cases[] = {
        {"message id on an integer", [](AINodeAssembler& a) { a.Local(0, ai::Int).Field(0x204); }, "another type"},
        {"design field on null", [](AINodeAssembler& a) { a.Const(0, ai::Object).Field(0x226); }, "no design data"},
        {"design field without a record",
         [bare](AINodeAssembler& a) { a.Const(int32_t(AI_ObjectToValue(bare)), ai::Object).Field(0x226); },
         "no design data"},
    };
    for (const auto& c : cases)
    {
        AINodeAssembler a;
        c.build(a);
        EXPECT_NE(RunFatal(a.Finish()).find(c.message), std::string::npos) << c.name;
        // A fatal report stops the run partway, so the registers are reset before the next case
        // starts.
        AI_ResetRegisters();
    }
    OBJ_GameObject_Remove(bare, false);
}
}  // namespace

namespace
{
TEST_F(AIFields, AMemberOfAPushedValueReadsItsOwnBytes)
{
    AI_tdst_Message m{};
    m.af_Vector1[0] = 1.0f;
    m.af_Vector1[1] = 2.0f;
    m.af_Vector1[2] = 3.0f;
    m.l_Id = 5;
    AI_PushValue(&m, AI_Cw_RowMessage);
    // Two copies are needed because a field replaces the value it reads: field 0x205 and PushParam
    // use up the top one, and field 0x204 reads the one below.
    AI_PushValue(&m, AI_Cw_RowMessage);
    AINodeAssembler a;
    a.Field(0x205).Key(ai::PushParam).Field(0x204);
    RunToEnd(a.Finish());
    EXPECT_EQ(Top<int32_t>(), 5);
    float v[3];
    std::memcpy(v, AI_gast_ParamStack[0].p_Value, 12);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
}
}  // namespace
