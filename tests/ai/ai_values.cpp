// Value stack, conversions, object references, handles and array addressing.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Checks the value layer under the interpreter, mostly without running any program: values are
// pushed with a row that names their type and taken back as another type. Objects travel on the
// stack as handle words, which are resolved again when taken and read as null once the object is
// gone. The remaining tests cover array offsets, the limits of the value and register stacks, and
// cursors saved as plain words. Limits are enforced by a fatal error, seen here as the AIFatal
// exception.
class AIValues : public AITest
{
};

// One pushed word and what it must read as. The float result is held as bits, so the comparison is
// exact and a word that is no sensible float can be stated.
struct TakeCase
{
    int16_t row;
    uint32_t bits;
    int32_t asInt;
    uint32_t asFloatBits;
};

TEST_F(AIValues, TakesConvertByTheValuesRow)
{
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Plain
    // truncation would give 3 for the second.
    const TakeCase cases[] = {
        {AI_Cw_RowFloat, uint32_t(Bits(2.5f)), 2, uint32_t(Bits(2.5f))},
        {AI_Cw_RowFloat, uint32_t(Bits(3.5f)), 4, uint32_t(Bits(3.5f))},
        {AI_Cw_RowFloat, uint32_t(Bits(-2.5f)), -2, uint32_t(Bits(-2.5f))},
        {AI_Cw_RowInt, 7, 7, uint32_t(Bits(7.0f))},
        {AI_Cw_RowBool, 1, 1, 1},  // a boolean is read bit for bit as a float
    };
    for (const TakeCase& c : cases)
    {
        AI_PushValue(&c.bits, c.row);
        EXPECT_EQ(AI_TakeInt(), c.asInt) << "row " << c.row << " bits " << c.bits;
        // The first take removed the value, so it is pushed again for the float reading.
        AI_PushValue(&c.bits, c.row);
        EXPECT_EQ(uint32_t(Bits(AI_TakeFloat())), c.asFloatBits) << "row " << c.row << " bits " << c.bits;
        EXPECT_EQ(AI_gi_StackDepth, 0);
        EXPECT_EQ(AI_gi_StackOffset, 0);
    }
}

TEST_F(AIValues, ObjectReferencesBecomeTheMainActorsAtTheCopy)
{
    OBJ_tdst_GameObject* hero = Actor();
    const uint32_t one = 1;
    AI_PushValue(&one, AI_Cw_RowObject);
    EXPECT_EQ(AI_TakeObject(), nullptr) << "slot 0 is empty";
    AI_gpst_MainActors[0] = hero;
    // The word is pushed anew because the reference is replaced at the push; one pushed before the
    // slot was filled would not find the hero.
    AI_PushValue(&one, AI_Cw_RowObject);
    EXPECT_EQ(Top<uint32_t>(), AI_ObjectToValue(hero)) << "the stack never holds the reference 1";
    EXPECT_EQ(AI_TakeObject(), hero);
}

TEST_F(AIValues, AFreedObjectsHandleReadsNull)
{
    OBJ_tdst_GameObject* o = AINewActor(16);
    const uint32_t h = AI_ObjectToValue(o);
    EXPECT_EQ(AI_ValueToObject(h), o);
    AIRemoveActor(o);
    EXPECT_EQ(AI_ValueToObject(h), nullptr);
    AI_PushValue(&h, AI_Cw_RowObject);
    // The raw word is taken here to show that the null is already on the stack, not made by the
    // conversion to a pointer.
    EXPECT_EQ(AI_TakeObjectWord(), 0u) << "the copy routine turns a stale handle into null";
    OBJ_tdst_GameObject* next = Actor();
    EXPECT_NE(AI_ObjectToValue(next), h) << "a reused entry gets a new generation";
    // Checked again once a new actor exists, since the old handle must not start to name an object
    // that took over its entry.
    EXPECT_EQ(AI_ValueToObject(h), nullptr);
}

TEST_F(AIValues, HandlesAvoidTheReservedWordsAndKinds)
{
    std::vector<OBJ_tdst_GameObject*> objects;
    for (int i = 0; i < 40; ++i) objects.push_back(Actor(4));
    for (OBJ_tdst_GameObject* o : objects)
    {
        const uint32_t h = AI_ObjectToValue(o);
        EXPECT_TRUE(h != 0 && h != 1 && h != 2 && h != 0xFFFFFFFFu) << h;
        EXPECT_EQ(AI_ObjectToValue(o), h) << "one handle per pointer";
        // The same word asked for as a function gives null, so a mix-up of kinds cannot yield a
        // wrong pointer.
        EXPECT_EQ(AI_ValueToFunction(h), nullptr) << "a handle reads only as its kind";
    }
    for (uint32_t w : {0u, 1u, 2u, 0xFFFFFFFFu}) EXPECT_EQ(AI_ValueToObject(w), nullptr) << w;
}

TEST_F(AIValues, APushedReferenceReadsTheVariableWhenTaken)
{
    int32_t variable = 5;
    // Pushes the variable's address rather than its value, so the variable has to live until the
    // take.
    AI_PushValueDesc(AI_Cw_RowInt, &variable);
    variable = 9;
    EXPECT_EQ(AI_TakeInt(), 9);
}

TEST_F(AIValues, TwoDimensionalArrayAddressing)
{
    alignas(4) uint8_t array[8 + 6 * 4] = {};
    const uint32_t dims[2] = {2, 3};
    std::memcpy(array, dims, sizeof dims);
    // The first index runs fastest and is bounded by the second dimension word. Element (2, 1) is
    // number 1 * 3 + 2 = 5, at 8 bytes of dimension words + 5 * 4 = 28.
    EXPECT_EQ(AI_Array_GetElement2D(AI_Cw_RowInt, array, 2, 1) - array, 28);
    // A one-dimensional array has one dimension word, so its elements start at 4; a vector takes
    // 12 bytes.
    EXPECT_EQ(AI_Array_GetElement1D(AI_Cw_RowVector, array, 1) - array, 4 + 12);
    alignas(4) uint8_t cube[12 + 24 * 4] = {};
    const uint32_t d3[3] = {2, 3, 4};
    std::memcpy(cube, d3, sizeof d3);
    // Element 23, the last of 24, at offset 104: a wrong order of the dimensions would miss it.
    EXPECT_EQ(AI_Array_GetElement3D(AI_Cw_RowInt, cube, 3, 2, 1) - cube, 12 + ((1 * 3 + 2) * 4 + 3) * 4);
}

TEST_F(AIValues, IndicesOutsideTheDimensionWordsAreFatal)
{
    alignas(4) uint8_t array[8 + 6 * 4] = {};
    const uint32_t dims[2] = {2, 3};
    std::memcpy(array, dims, sizeof dims);
    // One step past each dimension, 3 and 2, and one step below zero for each index.
    const int32_t bad[][2] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
    for (const auto& b : bad)
        EXPECT_THROW(AI_Array_GetElement2D(AI_Cw_RowInt, array, b[0], b[1]), AIFatal) << b[0] << ", " << b[1];
}

TEST_F(AIValues, StacksRefuseOverflowAndUnderflow)
{
    EXPECT_THROW(AI_TakeInt(), AIFatal);
    EXPECT_THROW(AI_DropValues(1), AIFatal);
    // Fills every slot with its own number, so the top value shows afterwards whether the refused
    // push wrote anything.
    for (uint32_t i = 0; i < AI_Cul_StackSlots; ++i) AI_PushInt(int32_t(i));
    EXPECT_THROW(AI_PushInt(0), AIFatal);
    EXPECT_EQ(AI_TakeInt(), int32_t(AI_Cul_StackSlots - 1)) << "the refused push changed nothing";
    AI_ResetRegisters();
    EXPECT_THROW(AI_RestoreRegisters(), AIFatal);
    for (uint32_t i = 0; i < AI_Cul_RegisterStackSize; ++i) AI_SaveRegisters();
    EXPECT_THROW(AI_SaveRegisters(), AIFatal);
    AI_ResetRegisters();
    const int16_t badRows[] = {-1, 26, 1000};
    const uint8_t value[AI_Cul_TakeBufferSize] = {};
    for (int16_t row : badRows) EXPECT_THROW(AI_PushValue(value, row), AIFatal) << row;
}

TEST_F(AIValues, ResetRegistersClearsStacksAndRegisters)
{
    OBJ_tdst_GameObject* o = Actor();
    RunAs(o);
    // Each item is first given a value other than its reset value, otherwise the zeros below would
    // prove nothing.
    AI_PushInt(1);
    AI_SaveRegisters();
    AI_gul_SizeLocalStack = 40;
    AI_gi_FunctionStackLevel = 2;
    AI_ResetRegisters();
    EXPECT_EQ(AI_gi_StackDepth, 0);
    EXPECT_EQ(AI_gi_RegisterStackDepth, 0);
    EXPECT_EQ(AI_gul_SizeLocalStack, 0u);
    EXPECT_EQ(AI_gi_FunctionStackLevel, 0);
    EXPECT_EQ(AI_gpst_CurrentInstance, nullptr);
    EXPECT_EQ(AI_gpst_FuncGameObject, nullptr);
}

TEST_F(AIValues, CursorWordsRoundTripThroughTheTimeRecordersForm)
{
    AINodeAssembler a;
    a.Const(1).Const(2).Key(ai::Add);
    AI_tdst_Function* track = a.Finish();
    AI_tdst_Instance* instance = Actor()->pst_Extended->pst_AI;
    // Three slots share one track of at least three nodes, so the slots differ just in their
    // cursors.
    instance->aul_TrackFunctions[0] = instance->aul_TrackFunctions[1] = instance->aul_TrackFunctions[2] =
        AI_FunctionToValue(track);
    instance->apst_CurrentNode[0] = track->pst_Nodes + 2;
    instance->apst_CurrentNode[1] = AI_Cpst_CompiledCursor;
    uint32_t words[5];
    AI_GetCursorWords(instance, words);
    // A cursor is saved as its node index plus 1, so node 2 gives 3 and 0 stays free for no
    // cursor; the compiled cursor has no node and gets all bits set.
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    EXPECT_EQ(words[2], 0u);
    // Clears the cursors, so those found afterwards can only come from the words.
    std::memset(instance->apst_CurrentNode, 0, sizeof instance->apst_CurrentNode);
    words[3] = 2;  // slot 3 has no track: the word cannot place a cursor
    AI_SetCursorWords(instance, words);
    EXPECT_EQ(instance->apst_CurrentNode[0], track->pst_Nodes + 2);
    EXPECT_EQ(instance->apst_CurrentNode[1], AI_Cpst_CompiledCursor);
    EXPECT_EQ(instance->apst_CurrentNode[3], nullptr);
    // Slot 2 does have a track, so here it is the range of the word that is refused, and the
    // cursor becomes null.
    words[2] = 99;  // past the track
    AI_SetCursorWords(instance, words);
    EXPECT_EQ(instance->apst_CurrentNode[2], nullptr);
}
}  // namespace
