// The dispatch table, its id map, the function part's sources and the
// handler adapter.

#include <gtest/gtest.h>

#include <set>

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
class AIDispatch : public AITest
{
};

TEST_F(AIDispatch, TheIdMapGivesEachIdItsRowInItsPart)
{
    // Row 0 has two meanings: it is the real first row of a part, and it is also the answer for an
    // id that has no row. A result of 0 alone does not show that the id exists.
    const struct
    {
        uint32_t id;
        uint16_t row;
    } cases[] = {{0x10, 16}, {0x01, 0}, {0x20, 0}, {0x1f, 21}, {0x28, 6}, {0x0a, 0},
                 {0x1b, 15}, {0x85, 25}, {0x800, 0}, {0xa28, 74}, {0x200, 0}, {0x234, 26}};
    for (const auto& c : cases) EXPECT_EQ(AI_IdToRow(c.id), c.row) << std::hex << c.id;
    // The row counts are fixed numbers, so adding or removing a row in one of these parts means
    // changing them here as well.
    EXPECT_EQ(AI_gaul_EvalPartRows[AI_Cl_PartCategories], 22u);
    EXPECT_EQ(AI_gaul_EvalPartRows[AI_Cl_PartTypes], 26u);
    EXPECT_EQ(AI_gaul_EvalPartRows[AI_Cl_PartKeywords], 75u);
    EXPECT_EQ(AI_gaul_EvalPartRows[AI_Cl_PartFields], 27u);
    for (int p = 0; p < AI_Cl_NbParts; ++p)
        for (uint32_t r = 0; r < AI_gaul_EvalPartRows[p]; ++r)
        {
            const AI_tdst_EvalEntry& e = AI_gapst_EvalParts[p][r];
            // The id stored in a row must map back to that same row, which ties the id map to the
            // order of the tables.
            EXPECT_EQ(AI_IdToRow(e.uw_Id), r) << "part " << p << " id " << std::hex << e.uw_Id;
            // Rows of the type part carry a copy function, while the rows of the other parts carry
            // an evaluation function.
            EXPECT_TRUE(p == AI_Cl_PartTypes ? e.pfn_Copy != nullptr : e.pfn_Eval != nullptr) << std::hex << e.uw_Id;
        }
}

TEST_F(AIDispatch, PartsHoldRisingIdsWithoutRepeats)
{
    // One set serves all parts, so an id may not appear in two different parts either.
    std::set<uint16_t> seen;
    for (int p = 0; p < AI_Cl_NbParts; ++p)
        for (uint32_t r = 0; r < AI_gaul_EvalPartRows[p]; ++r)
        {
            const uint16_t id = AI_gapst_EvalParts[p][r].uw_Id;
            EXPECT_TRUE(seen.insert(id).second) << "id 0x" << std::hex << id << " twice";
            // The category part is exempt from the rising order, though not from the check for
            // repeats.
            if (r > 0 && p != AI_Cl_PartCategories)
            {
                EXPECT_LT(AI_gapst_EvalParts[p][r - 1].uw_Id, id) << "part " << p << " row " << r;
            }
        }
}

/// Each stub moves the value stack by exactly its takes and pushes.
TEST_F(AIDispatch, EveryStubMovesTheDepthByItsTakesAndPushes)
{
    uint32_t count = 0;
    const AI_tdst_FunctionInfo* info = AI_GetFunctionInfo(&count);
    int stubs = 0;
    for (uint32_t r = 0; r < count; ++r)
    {
        // A negative take count gives no fixed number to check against, so such rows are skipped.
        if (info[r].c_Takes < 0) continue;
        ++stubs;
        AI_ResetRegisters();
        // Eight values lie on the stack before each stub, so that it has something to take. Each
        // row starts from a reset, which keeps the starting depth at exactly 8.
        for (int i = 0; i < 8; ++i) AI_PushInt(100 + i);
        AINodeAssembler a;
        a.Func(info[r].uw_Id);
        RunToEnd(a.Finish());
        // A "-" means that nothing is pushed, and other text counts as one value. A stub with 3
        // takes and one push must leave 8 - 3 + 1 = 6.
        const int pushes = std::string(info[r].sz_Pushes) == "-" ? 0 : 1;
        EXPECT_EQ(AI_gi_StackDepth, 8 - info[r].c_Takes + pushes) << std::hex << info[r].uw_Id;
        // Depth and offset are two records of the same position and must stay in step.
        EXPECT_EQ(AI_gi_StackOffset, AI_gi_StackDepth * int32_t(AI_Cul_StackSlotSize));
        if (pushes)
        {
            EXPECT_NE(AI_gast_StackDesc[AI_gi_StackDepth - 1].p_Value, nullptr);
        }
    }
    // Without this floor the test would also pass if the table were empty or every row were
    // skipped.
    EXPECT_GT(stubs, 100);
}

TEST_F(AIDispatch, ObjectStubsResetTheFunctionRegisters)
{
    OBJ_tdst_GameObject* self = Actor();
    OBJ_tdst_GameObject* other = Actor();
    RunAs(self);
    AINodeAssembler a;
    // Call-on moves the function registers to other. After the stub they must name self again, or
    // the next function in a list would act on the wrong object.
    a.Const(int32_t(AI_ObjectToValue(other)), ai::Object).Key(ai::CallOn).Func(0x1009);
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_gpst_FuncGameObject, self);
    AINodeAssembler b;
    b.Const(int32_t(AI_ObjectToValue(other)), ai::Object).Key(ai::CallOn).Func(0x100a);
    RunToEnd(b.Finish());
    EXPECT_EQ(AI_gpst_FuncInstance, self->pst_Extended->pst_AI);
    EXPECT_EQ(TopRow(), AI_Cw_RowVector);
}

TEST_F(AIDispatch, TheAdapterTakesInReverseConvertsAndPushes)
{
    OBJ_tdst_GameObject* self = Actor();
    OBJ_tdst_GameObject* other = Actor();
    RunAs(self);
    AINodeAssembler a;
    // The handler takes 3 first, then 2.5, then 1, yet the vector must read 1, 2.5, 3. The
    // integers are converted to floats on the way.
    a.Const(1).ConstF(2.5f).Const(3).Func(0x1770);                                   // MATHMakeVector
    a.Const(int32_t(AI_ObjectToValue(other)), ai::Object).Key(ai::CallOn).ConstF(0.6f).Func(0x178f);  // slot 1
    a.Const(1).Func(0x1790);                                                          // AIGetMainActor
    RunToEnd(a.Finish());
    // The vector from the first line and the object from the last remain. The call to 0x178f
    // leaves nothing.
    ASSERT_EQ(AI_gi_StackDepth, 2);
    EXPECT_EQ(AI_gpst_MainActors[1], other) << "the function object is the one call-on named; 0.6 rounds to 1";
    EXPECT_EQ(AI_gpst_FuncGameObject, self);
    EXPECT_EQ(TopRow(), AI_Cw_RowObject);
    // The object lies above the vector, so it has to be taken first.
    EXPECT_EQ(AI_TakeObject(), other);
    float v[3];
    AI_TakeVector(v);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.5f);
    EXPECT_EQ(v[2], 3.0f);
}

TEST_F(AIDispatch, AnUnusedFunctionIdRunsRowZero)
{
    const AI_tdst_EvalEntry* functions = AI_gapst_EvalParts[AI_Cl_PartFunctions];
    // The search stops at the first id whose row holds a different id, which means the map had no
    // row for it.
    uint16_t unused = 0x1000;
    while (functions[AI_IdToRow(unused)].uw_Id == unused) ++unused;
    ASSERT_EQ(functions[0].uw_Id, 0x1000) << "row 0 takes one value";
    AINodeAssembler a;
    // The 5 is there for row 0 to take. A depth of 0 afterwards shows that row 0 ran.
    a.Const(5).Func(unused);  // no row: row 0
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_gi_StackDepth, 0);
    AINodeAssembler b;
    b.Node(AI_Cuc_CategFunction, 0, 0);
    AI_tdst_Function* f = b.Finish();
    // The row is set directly, one past the last valid one. A row number out of range is fatal,
    // unlike an unknown id, which the map turns into row 0.
    f->pst_Nodes[0].w_Param = int16_t(AI_gaul_EvalPartRows[AI_Cl_PartFunctions]);
    EXPECT_EQ(RunFatal(f), "Invalid AI Node. See an engineer");
}

TEST_F(AIDispatch, IdListsParseRangesAndRefuseBadOnes)
{
    std::vector<uint16_t> ids;
    // Both ends of a range are included, and single ids can be mixed in.
    AI_ForEachId("0x1000-0x1002 0x1005", [&](uint16_t id) { ids.push_back(id); });
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x1000, 0x1001, 0x1002, 0x1005}));
    // Refused are a range that runs backwards, text that is not a number, and a well-formed number
    // that is not accepted as an id.
    for (const char* bad : {"0x1002-0x1000", "zz", "0x5000"})
        EXPECT_THROW(AI_ForEachId(bad, [](uint16_t) {}), AIFatal) << bad;
}
}  // namespace

namespace
{
TEST(AITypes, TheTypePartAndTheInlineCopiesAgree)
{
    for (int16_t row = 0; row < int16_t(AI_Cul_NbTypeRows); ++row)
    {
        EXPECT_EQ(AI_gast_TypeRows[row].uw_Extra, AI_TypeSize(row)) << row;
        // Both targets start as zeros and are compared over all 56 bytes, so a copy that writes
        // too few or too many bytes shows up as a difference.
        uint8_t source[56], viaTable[56] = {}, inline_[56] = {};
        // The bytes run from 3 to 58, all different and none zero, so a skipped or misplaced byte
        // cannot match by chance.
        for (int i = 0; i < 56; ++i) source[i] = uint8_t(i + 3);  // 3: not a main-actor reference
        AI_gast_TypeRows[row].pfn_Copy(source, viaTable);
        AI_CopyValue(row, source, inline_);
        EXPECT_EQ(std::memcmp(viaTable, inline_, sizeof inline_), 0) << row;
    }
}
}  // namespace
