// Keywords and operators run through assembled node lists.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/AITestActors.h"
#include "support/TestSupport.h"

using namespace kootest;

namespace
{
// Checks the node interpreter by assembling short node lists, running them and reading what stays
// on the value stack, the parameter stack or the returned cursor. Most tests are tables: a row
// names its operands, the operator and the expected type row and raw bits, and one loop turns each
// row into a list. Results are compared as bit patterns, so integer and float cases share one
// field. The stacks are global, so loops reset the registers between cases; a leftover value would
// spoil the depth check of the next one.
class AIOperators : public AITest
{
protected:
    /// Runs the list; expects one value of that row and bits.
    void ExpectOneValue(AINodeAssembler& a, const char* name, int16_t row, int32_t bits)
    {
        // The depth is checked as an absolute number, so the stack has to be empty before the run.
        RunToEnd(a.Finish());
        ASSERT_EQ(AI_gi_StackDepth, 1) << name;
        EXPECT_EQ(TopRow(), row) << name;
        EXPECT_EQ(Top<int32_t>(), bits) << name;
        AI_ResetRegisters();
    }
};

struct Operand
{
    uint16_t type;
    int32_t bits;
};
Operand I(int32_t v)
{
    return {ai::Int, v};
}
Operand F(float v)
{
    // Constants travel as a 32-bit word plus a type tag, so a float is stored by its bit pattern,
    // not converted.
    return {ai::Float, Bits(v)};
}

struct BinaryCase
{
    const char* name;
    Operand left, right;
    uint16_t op;
    int16_t row;
    int32_t bits;
};

TEST_F(AIOperators, BinaryOperatorsFollowTheirOperandsTypes)
{
    // Arithmetic turns to float when either side is a float, but a comparison takes the type of
    // its left side: in 2 < 2.5 the right side rounds to 2, and 2 < 2 is false. A bool on the left
    // compares raw words, 1 against the bits of 1.0. Bit operators and shifts round floats to the
    // nearest integer, halves to even: 5.5 becomes 6, and 6 | 1 is 7, returned as 7.0. Shift
    // counts use their low five bits, so 33 shifts by 1.
    const BinaryCase cases[] = {
        {"7 / 2", I(7), I(2), ai::Div, AI_Cw_RowInt, 3},
        {"7 / 2.0", I(7), F(2.0f), ai::Div, AI_Cw_RowFloat, Bits(3.5f)},
        {"-7 / 2", I(-7), I(2), ai::Div, AI_Cw_RowInt, -3},
        {"7 / 0", I(7), I(0), ai::Div, AI_Cw_RowInt, 0},
        {"INT_MIN / -1", I(INT_MIN), I(-1), ai::Div, AI_Cw_RowInt, INT_MIN},
        {"2 - 0.5", I(2), F(0.5f), ai::Sub, AI_Cw_RowFloat, Bits(1.5f)},
        {"INT_MAX + 1 wraps", I(INT_MAX), I(1), ai::Add, AI_Cw_RowInt, INT_MIN},
        {"true + true", {ai::Bool, 1}, {ai::Bool, 1}, ai::Add, AI_Cw_RowInt, 2},
        {"3 * 1.5", I(3), F(1.5f), ai::Mul, AI_Cw_RowFloat, Bits(4.5f)},
        {"2 < 2.5", I(2), F(2.5f), ai::Less, AI_Cw_RowBool, 0},
        {"2.0 < 3", F(2.0f), I(3), ai::Less, AI_Cw_RowBool, 1},
        {"2.5 == 2 (float left)", F(2.5f), I(2), ai::Equal, AI_Cw_RowBool, 0},
        {"bool 1 >= float bits", {ai::Bool, 1}, F(1.0f), ai::GreaterEqual, AI_Cw_RowBool, 0},
        {"-1 != 1", I(-1), I(1), ai::NotEqual, AI_Cw_RowBool, 1},
        {"5.5 | 1", F(5.5f), I(1), ai::Or, AI_Cw_RowFloat, Bits(7.0f)},
        {"6 & 3", I(6), I(3), ai::And, AI_Cw_RowInt, 2},
        {"6 ^ 3", I(6), I(3), ai::Xor, AI_Cw_RowInt, 5},
        {"1 << 33", I(1), I(33), ai::ShiftLeft, AI_Cw_RowInt, 2},
        {"-8 >> 1 arithmetic", I(-8), I(1), ai::ShiftRight, AI_Cw_RowInt, -4},
        {"2.5 << 1.0 rounds", F(2.5f), F(1.0f), ai::ShiftLeft, AI_Cw_RowFloat, Bits(4.0f)},
    };
    for (const BinaryCase& c : cases)
    {
        AINodeAssembler a;
        // The left operand is pushed first and the right one lies on top when the operator runs.
        a.Const(c.left.bits, c.left.type).Const(c.right.bits, c.right.type).Key(c.op);
        ExpectOneValue(a, c.name, c.row, c.bits);
    }
}

struct UnaryCase
{
    const char* name;
    Operand value;
    uint16_t op;
    int16_t row;
    int32_t bits;
};

TEST_F(AIOperators, UnaryOperatorsKeepOrSetTheirType)
{
    // Logical not answers in its operand's type: 255 or 0 for an integer, 1.0 or 0.0 for a float,
    // and -0.0 counts as zero. Bitwise not leaves an integer whatever went in, so 2.5 rounds to 2
    // and gives ~2 = -3. Negating INT_MIN wraps back to itself.
    const UnaryCase cases[] = {
        {"not 0", I(0), ai::Not, AI_Cw_RowInt, 255},
        {"not 5", I(5), ai::Not, AI_Cw_RowInt, 0},
        {"not 0.0", F(0.0f), ai::Not, AI_Cw_RowFloat, Bits(1.0f)},
        {"not -0.0", F(-0.0f), ai::Not, AI_Cw_RowFloat, Bits(1.0f)},
        {"not 2.0", F(2.0f), ai::Not, AI_Cw_RowFloat, Bits(0.0f)},
        {"-3", I(3), ai::Negate, AI_Cw_RowInt, -3},
        {"-INT_MIN wraps", I(INT_MIN), ai::Negate, AI_Cw_RowInt, INT_MIN},
        {"-1.5", F(1.5f), ai::Negate, AI_Cw_RowFloat, Bits(-1.5f)},
        {"~2.5 rounds first", F(2.5f), ai::BitNot, AI_Cw_RowInt, ~2},
        {"~bool 0", {ai::Bool, 0}, ai::BitNot, AI_Cw_RowInt, -1},
    };
    for (const UnaryCase& c : cases)
    {
        AINodeAssembler a;
        a.Const(c.value.bits, c.value.type).Key(c.op);
        ExpectOneValue(a, c.name, c.row, c.bits);
    }
}

struct AssignCase
{
    const char* name;
    Operand start;
    uint16_t op;
    Operand value;
    int32_t bits;
};

TEST_F(AIOperators, AssignmentsConvertToTheVariablesType)
{
    // For an integer variable the value is rounded before the operation, not after: 1 += 1.5
    // becomes 1 + 2 = 3, while rounding the sum 2.5 would give 2. Plain assignment rounds halves
    // to even, so 2.5 stores 2 and 3.5 stores 4. A float variable under |= goes through integers
    // and back: 4.4 becomes 4, 4 | 1 is 5, stored as 5.0. Bool variables and Assign4 take the word
    // unconverted.
    const AssignCase cases[] = {
        {"float := 3", F(0.0f), ai::Assign, I(3), Bits(3.0f)},
        {"integer := 2.5", I(0), ai::Assign, F(2.5f), 2},
        {"integer := 3.5", I(0), ai::Assign, F(3.5f), 4},
        {"bool := 1.0 keeps the bits", {ai::Bool, 0}, ai::Assign, F(1.0f), Bits(1.0f)},
        {"integer += 1.5", I(1), ai::AddAssign, F(1.5f), 3},
        {"float += 1", F(0.5f), ai::AddAssign, I(1), Bits(1.5f)},
        {"integer -= 4", I(1), ai::SubAssign, I(4), -3},
        {"integer *= 3", I(5), ai::MulAssign, I(3), 15},
        {"integer /= 0", I(5), ai::DivAssign, I(0), 0},
        {"float /= 2", F(5.0f), ai::DivAssign, I(2), Bits(2.5f)},
        {"float |= 1 rounds and stays float", F(4.4f), ai::OrAssign, I(1), Bits(5.0f)},
        {"integer &= 6", I(12), ai::AndAssign, I(6), 4},
        {"integer ^= 1", I(3), ai::XorAssign, I(1), 2},
        {"integer <<= 34", I(1), ai::ShiftLeftAssign, I(34), 4},
        {"integer >>= 1", I(-6), ai::ShiftRightAssign, I(1), -3},
        {"Assign4 keeps the bits", I(0), ai::Assign4, F(2.5f), Bits(2.5f)},
    };
    for (const AssignCase& c : cases)
    {
        AINodeAssembler a;
        // Assign4 seeds the variable because it copies bits, so the start value arrives unchanged
        // for each type.
        a.Local(0, c.start.type).Const(c.start.bits, c.start.type).Key(ai::Assign4);
        a.Local(0, c.start.type).Const(c.value.bits, c.value.type).Key(c.op);
        // Reading the variable back as an integer exposes its raw word, which is what the table
        // holds even for float variables.
        a.Local(0, ai::Int);
        RunToEnd(a.Finish());
        ASSERT_EQ(AI_gi_StackDepth, 1) << c.name;
        EXPECT_EQ(Top<int32_t>(), c.bits) << c.name;
        AI_ResetRegisters();
    }
}

TEST_F(AIOperators, IncrementAndDecrementFollowTheVariablesType)
{
    AINodeAssembler a;
    a.Local(0, ai::Float).ConstF(1.5f).Key(ai::Assign);
    a.Local(0, ai::Float).Key(ai::Increment).Local(0, ai::Float).Key(ai::Increment);
    // Starts at 1 and is lowered twice, through 0 to -1, while the float goes from 1.5 to 3.5.
    a.Local(4, ai::Int).Const(1).Key(ai::Assign).Local(4, ai::Int).Key(ai::Decrement).Local(4, ai::Int).Key(ai::Decrement);
    a.Local(0, ai::Float).Local(4, ai::Int);
    RunToEnd(a.Finish());
    // The integer was read last, so it lies on top and must be dropped to reach the float.
    EXPECT_EQ(Top<int32_t>(), -1);
    AI_DropValues(1);
    EXPECT_EQ(Top<float>(), 3.5f);
}

TEST_F(AIOperators, DivisionFaultsAnswerAndLogTheFunctionsKey)
{
    TempDir dir(true);
    ERR_InitLog();
    AINodeAssembler a;
    // Two separate faults in one run: a quotient that does not fit 32 bits, then a zero divisor.
    // RunToEnd also shows that neither one stops the list.
    a.Const(INT_MIN).Const(-1).Key(ai::Div).Const(1).Const(0).Key(ai::Div);
    AI_tdst_Function* f = a.Finish();
    // The log prints the key as eight hexadecimal digits, which the searches below look for.
    f->ul_Key = 0x1234ABCD;
    RunToEnd(f);
    // The log is closed before it is read, so that its text is in the file.
    ERR_CloseLog();
    const std::string log = ReadFile(dir / "KOO.LOG");
    EXPECT_NE(log.find("division overflow in function 1234ABCD"), std::string::npos) << log;
    EXPECT_NE(log.find("division by zero in function 1234ABCD"), std::string::npos) << log;
}

TEST_F(AIOperators, ConditionalJumpsTestTheWordAndKeepWhenAsked)
{
    // The test looks at the 32-bit word, not at the number. The float -0.0 has its sign bit set,
    // so its word is not zero and counts as true, unlike in the logical not above.
    struct Case
    {
        const char* name;
        Operand value;
        uint16_t jump;
        bool jumps;
        int depthAfter;  // the kept value stays
    } cases[] = {
        {"JumpIfFalseKeep -0.0", F(-0.0f), ai::JumpIfFalseKeep, false, 1},
        {"JumpIfFalseKeep 0", I(0), ai::JumpIfFalseKeep, true, 1},
        {"JumpIfTrueKeep 2", I(2), ai::JumpIfTrueKeep, true, 1},
        {"JumpIfFalse -0.0", F(-0.0f), ai::JumpIfFalse, false, 0},
        {"JumpIfFalse 0", I(0), ai::JumpIfFalse, true, 0},
        {"JumpIfTrue 0", I(0), ai::JumpIfTrue, false, 0},
        {"JumpIfTrue 7", I(7), ai::JumpIfTrue, true, 0},
    };
    for (const auto& c : cases)
    {
        AINodeAssembler a;
        // EndFrame stands between the jump and the label. A taken jump skips it and the run
        // reaches the end of the list; otherwise EndFrame stops the run with a status. The way the
        // run ended therefore tells whether it jumped.
        a.Const(c.value.bits, c.value.type).JumpTo(c.jump, "skip").Key(ai::EndFrame).Label("skip");
        const AIRunResult r = Run(a.Finish());
        EXPECT_EQ(r.end == AIRunEnd::End, c.jumps) << c.name;
        EXPECT_EQ(AI_gi_StackDepth, c.depthAfter) << c.name;
        if (c.depthAfter)
        {
            EXPECT_EQ(TopRow(), AI_Cw_RowInt) << c.name << ": the kept value is re-typed";
        }
        AI_ResetRegisters();
    }
}

TEST_F(AIOperators, FlowKeywordsReturnTheirStatusAndCursor)
{
    AINodeAssembler a;
    a.Key(ai::EndFrame);
    AI_tdst_Function* endFrame = a.Finish();
    AINodeAssembler b;
    b.Key(ai::Return);
    AI_tdst_Function* ret = b.Finish();
    AINodeAssembler c;
    c.Key(ai::ReturnTrack);
    AI_tdst_Function* retTrack = c.Finish();
    AINodeAssembler d;
    // The distance counts from the jump's own node: the jump is node 1, so 2 leads to node 3, the
    // one labelled "there".
    d.Const(0).Key(ai::JumpNextFrame, 2).Const(1).Label("there").Const(2);
    AI_tdst_Function* next = d.Finish();
    // The three ending keywords clear the cursor. JumpNextFrame returns status 0 and leaves the
    // cursor on its target, where a later run can resume.
    const struct
    {
        AI_tdst_Function* f;
        int status;
        AI_tdst_Node* cursor;
    } cases[] = {{endFrame, 1, nullptr}, {ret, 2, nullptr}, {retTrack, 4, nullptr}, {next, 0, d.At("there")}};
    for (const auto& k : cases)
    {
        AI_tdst_Node* cursor = k.f->pst_Nodes;
        const AIRunResult r = AIRunNodes(k.f, &cursor);
        EXPECT_EQ(r.end, AIRunEnd::Status);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(cursor, k.cursor) << "status " << k.status;
    }
}

TEST_F(AIOperators, JumpsOutsideTheListAreFatal)
{
    // The jump is node 1 of two. A distance of -2 lands on -1, just before the list, and 2 lands
    // on 3, one past its end position; INT_MIN tries the extreme of the range.
    for (int32_t distance : {-2, 2, 1000, INT_MIN})
    {
        AINodeAssembler a;
        a.Const(0).Key(ai::Jump, distance);
        EXPECT_NE(RunFatal(a.Finish()).find("jump outside the node list"), std::string::npos) << distance;
        AI_ResetRegisters();
    }
}

TEST_F(AIOperators, ParametersMoveBetweenTheStacks)
{
    AINodeAssembler a;
    a.Const(10).Key(ai::PushParam).ConstF(2.5f).Key(ai::PushParam).Const(30).Key(ai::PushParam);
    // GetParam counts back from the newest parameter, 0 being 30 and 2 being 10, and removes
    // nothing. The depth stays 3 and the offset 12, four bytes for each parameter.
    a.Const(0).Key(ai::GetParam).Const(2).Key(ai::GetParam);  // the last pushed, then the first
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_gi_ParamStackDepth, 3);
    EXPECT_EQ(AI_gi_ParamStackOffset, 12);
    EXPECT_EQ(Top<int32_t>(), 10);
    AI_DropValues(1);
    EXPECT_EQ(Top<int32_t>(), 30);
    AI_ResetRegisters();
    AINodeAssembler b;
    // TakeParam moves the newest parameter, the 2.5, back to the value stack with its type.
    // DropParams then discards the remaining 10, which empties the parameter stack.
    b.Const(10).Key(ai::PushParam).ConstF(2.5f).Key(ai::PushParam).Key(ai::TakeParam).Const(1).Key(ai::DropParams);
    RunToEnd(b.Finish());
    EXPECT_EQ(AI_gi_ParamStackDepth, 0);
    EXPECT_EQ(AI_gi_ParamStackOffset, 0);
    EXPECT_EQ(TopRow(), AI_Cw_RowFloat);
    EXPECT_EQ(Top<float>(), 2.5f);
}

TEST_F(AIOperators, ParameterStackMisuseIsFatal)
{
    const uint16_t ops[] = {ai::TakeParam, ai::GetParam, ai::DropParams};
    for (uint16_t op : ops)
    {
        AINodeAssembler a;
        // No parameter has been pushed, so index 1 and count 1 both reach beyond the empty stack;
        // TakeParam needs no number and fails by itself.
        a.Const(1).Key(op);
        EXPECT_NE(RunFatal(a.Finish()).find("parameter"), std::string::npos) << op;
        AI_ResetRegisters();
    }
    AINodeAssembler full;
    // The loop has no exit of its own: each round adds one vector until the full stack ends the
    // run.
    full.Label("again").Const(0, ai::Vector).Key(ai::PushParam).JumpTo(ai::Jump, "again");
    EXPECT_NE(RunFatal(full.Finish()).find("parameter stack is full"), std::string::npos);
}

TEST_F(AIOperators, VectorOperators)
{
    const float u[3] = {1.0f, 2.0f, 3.0f};
    const float v[3] = {0.5f, -1.0f, 4.0f};
    struct Case
    {
        const char* name;
        uint16_t op;
        bool numberLeft;  // the number operand (2) is pushed first
        float expect[3];
    } cases[] = {
        {"u + v", ai::VecAdd, false, {1.5f, 1.0f, 7.0f}},
        {"u - v", ai::VecSub, false, {0.5f, 3.0f, -1.0f}},
        {"u * 2", ai::VecScale, false, {2.0f, 4.0f, 6.0f}},
        {"2 * u", ai::VecScale, true, {2.0f, 4.0f, 6.0f}},
        {"2 * u (scale2)", ai::VecScale2, true, {2.0f, 4.0f, 6.0f}},
        {"u / 2", ai::VecDiv, false, {0.5f, 1.0f, 1.5f}},
        {"-u", ai::VecNegate, false, {-1.0f, -2.0f, -3.0f}},
    };
    for (const auto& c : cases)
    {
        AI_ResetRegisters();
        // Negation takes one vector, addition and subtraction take two, and the rest take a vector
        // and a number. The number is pushed as an integer, so the operators also have to convert
        // it.
        const bool binary = c.op != ai::VecNegate;
        const bool vectors = c.op == ai::VecAdd || c.op == ai::VecSub;
        if (c.numberLeft) AI_PushInt(2);
        AI_PushVector(u);
        if (binary && vectors) AI_PushVector(v);
        if (binary && !vectors && !c.numberLeft) AI_PushInt(2);
        AINodeAssembler a;
        a.Key(c.op);
        RunToEnd(a.Finish());
        ASSERT_EQ(AI_gi_StackDepth, 1) << c.name;
        float out[3];
        // The depth is 1 at this point, so entry 0 is the result; 12 bytes are its three floats.
        std::memcpy(out, AI_gast_StackDesc[0].p_Value, 12);
        EXPECT_EQ(TopRow(), AI_Cw_RowVector) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.expect[i]) << c.name << " [" << i << "]";
    }
}

TEST_F(AIOperators, VectorEqualityAndAssignments)
{
    // Equality works on numbers, not bits: 0.0 equals -0.0 although the words differ, and a NaN is
    // unequal even to itself.
    const float zero[3] = {0.0f, 0.0f, 0.0f}, negZero[3] = {-0.0f, 0.0f, 0.0f}, nan[3] = {NAN, 0.0f, 0.0f};
    const struct
    {
        const float* a;
        const float* b;
        int equal;
    } cases[] = {{zero, negZero, 1}, {nan, nan, 0}, {zero, nan, 0}};
    for (const auto& c : cases)
    {
        AI_ResetRegisters();
        AI_PushVector(c.a);
        AI_PushVector(c.b);
        AI_PushVector(c.a);
        AI_PushVector(c.b);
        AINodeAssembler a;
        // The same pair lies on the stack twice. VecNotEqual uses up the upper copy, PushParam
        // moves its answer out of the way, and VecEqual then finds the lower copy. The two answers
        // must be opposites.
        a.Key(ai::VecNotEqual).Key(ai::PushParam).Key(ai::VecEqual);
        RunToEnd(a.Finish());
        EXPECT_EQ(Top<int32_t>(), c.equal);
        EXPECT_EQ(AI_Word(AI_gast_ParamStack[0].p_Value), 1 - c.equal);
    }
    AI_ResetRegisters();
    AINodeAssembler v;
    // Each line changes the same local: (1, 2, 3) plus (1, 1, 1) is (2, 3, 4), doubled (4, 6, 8),
    // and divided by 4 it is (1, 1.5, 2).
    v.Local(0, ai::Vector).Const(1).ConstF(2.0f).Const(3).Func(0x1770).Key(ai::VecAssign);
    v.Local(0, ai::Vector).Const(1).Const(1).Const(1).Func(0x1770).Key(ai::VecAddAssign);
    v.Local(0, ai::Vector).Const(2).Key(ai::VecMulAssign);
    v.Local(0, ai::Vector).ConstF(4.0f).Key(ai::VecDivAssign);
    v.Local(0, ai::Vector);
    RunToEnd(v.Finish());
    float out[3];
    std::memcpy(out, AI_gast_StackDesc[0].p_Value, 12);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.5f);
    EXPECT_EQ(out[2], 2.0f);
}

TEST_F(AIOperators, AssignmentWiderThanItsVariableIsFatal)
{
    AINodeAssembler a;
    // A vector takes 12 bytes and an integer variable 4, so the store would run over whatever
    // follows the variable.
    a.Local(0, ai::Int).Const(0, ai::Vector).Key(ai::VecAssign);
    EXPECT_NE(RunFatal(a.Finish()).find("another size"), std::string::npos);
    AI_ResetRegisters();
    AINodeAssembler m;
    m.Local(0, ai::Int).Const(0, ai::Message).Key(ai::MessageAssign);
    EXPECT_NE(RunFatal(m.Finish()).find("another size"), std::string::npos);
}

TEST_F(AIOperators, TextAndObjectKeywords)
{
    OBJ_tdst_GameObject* hero = Actor();
    // Must be set before the run, since the object reference 1 is looked up in this table.
    AI_gpst_MainActors[0] = hero;
    AINodeAssembler a;
    // Adds to the index and leaves the key alone: 4 + 3 = 7.
    a.Text(0xABCD, 4).Const(3).Key(ai::TextAddIndex);
    a.Const(1, ai::Object).Const(int32_t(AI_ObjectToValue(hero)), ai::Object).Key(ai::ObjectEqual);
    RunToEnd(a.Finish());
    EXPECT_EQ(Top<int32_t>(), 1) << "the reference 1 is main actor 0";
    AI_DropValues(1);
    EXPECT_EQ(TopRow(), AI_Cw_RowText);
    EXPECT_EQ(Top<AI_tdst_TextRef>().ul_Key, 0xABCDu);
    EXPECT_EQ(Top<AI_tdst_TextRef>().ul_Index, 7u);
}

TEST_F(AIOperators, WaitsCountDownTheSlotsTimer)
{
    OBJ_tdst_GameObject* o = Actor();
    RunAs(o);
    // The wait uses the timer of the current slot, hence the check of entry 2 at the end.
    AI_gi_CurrentTrack = 2;
    const float frameTime = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.25f;
    AINodeAssembler a;
    // The first WaitRunning takes 0.4 to 0.15 and answers 1. The second would go to -0.1, so the
    // timer stops at 0 and the answer is 0, which lies on top.
    a.ConstF(0.4f).Key(ai::WaitStart).Key(ai::WaitRunning).Key(ai::WaitRunning);
    RunToEnd(a.Finish());
    EXPECT_EQ(Top<int32_t>(), 0) << "0.4 s are over after two frames of 0.25 s";
    AI_DropValues(1);
    EXPECT_EQ(Top<int32_t>(), 1);
    EXPECT_EQ(o->pst_Extended->pst_AI->af_WaitTimers[2], 0.0f);
    // The frame time is global and has to be put back for the tests that follow.
    TIM_gf_FrameTime = frameTime;
}
}  // namespace
