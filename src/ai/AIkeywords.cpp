// Keywords: control flow, waits, call-on, the parameter stack of dynamic
// calls, and the arithmetic, comparison, bitwise, assignment and vector
// operators. A binary operator's right operand is the top of the value stack
// and its left operand the value below. Integer division by zero answers 0
// and INT_MIN / -1 answers INT_MIN, each with a log line naming the running
// function's key, where the processor would trap.

#include <bit>
#include <climits>
#include <cstring>

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIinterp.h"
#include "ai/AIstack.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
[[noreturn]] void Fatal(const char* text)
{
    // File and line are those of this helper, so the text is what tells one caller from another.
    // Callers rely on it not returning and use the checked values straight after.
    ERR_ReportFatal(0, __FILE__, __LINE__, "", text, nullptr, 1);
}

/// A value taken off the stack: its row and a copy of its first N bytes.
template <size_t N>
struct OperandN
{
    int16_t row;
    alignas(8) uint8_t v[N];
    int32_t Word() const { return AI_Word(v); }
    // Reinterprets the first 4 bytes without converting: an integer 1 read this way is a tiny
    // float, not 1.0. AsFloat is the converting form.
    float Bits() const { return AI_FloatOf(v); }
    bool IsFloat() const { return row == AI_Cw_RowFloat; }
    /// As a float: an integer converted, anything else its bits.
    float AsFloat() const { return row == AI_Cw_RowInt ? float(Word()) : Bits(); }
    /// As an integer: a float rounded, anything else its word.
    int32_t AsInt() const { return IsFloat() ? AI_FloatToInt(Bits()) : Word(); }
};
/// A whole value (room for a message).
using Operand = OperandN<AI_Cul_TakeBufferSize>;

/// The first 4 bytes of a value, all that integer, float, boolean and object
/// work reads. Two whole words, so it travels in one register: a row and
/// bytes written piecewise into a padded struct made every operator reload
/// it through a stalled store.
struct Scalar
{
    int32_t row;
    uint32_t bits;
    int32_t Word() const { return int32_t(bits); }
    float Bits() const { return std::bit_cast<float>(bits); }
    bool IsFloat() const { return row == AI_Cw_RowFloat; }
    /// As a float: an integer converted, anything else its bits.
    float AsFloat() const { return row == AI_Cw_RowInt ? float(Word()) : Bits(); }
    /// As an integer: a float rounded, anything else its word.
    int32_t AsInt() const { return IsFloat() ? AI_FloatToInt(Bits()) : Word(); }
};

// Copies the value out of the stack, so the operand stays valid when a later push reuses its slot.
Operand Take()
{
    Operand o;
    o.row = AI_TakeValue(o.v);
    return o;
}

Scalar TakeScalar()
{
    const AI_tdst_StackDesc d = AI_TakeDesc();
    uint32_t w;
    // An object's word is fetched through its own copy routine; other rows give their first 4
    // bytes as they lie.
    if (d.w_Type == AI_Cw_RowObject)
        AI_CopyObjectValue(d.p_Value, &w);
    else
        std::memcpy(&w, d.p_Value, 4);
    return Scalar{d.w_Type, w};
}

/// The variable reference an assignment writes through; it must hold bytes.
AI_tdst_StackDesc TakeTarget(uint32_t bytes)
{
    // The descriptor of a variable points at the variable's own storage and not at the copy in the
    // stack slot, which is what makes the write reach it. The right operand lies above it and must
    // be taken first. A variable wider than bytes passes the check.
    const AI_tdst_StackDesc d = AI_TakeDesc();
    if (AI_TypeSize(d.w_Type) < bytes) Fatal("AI Engine Error: assignment to a variable of another size");
    return d;
}

void Store(const AI_tdst_StackDesc& d, const void* value, uint32_t bytes)
{
    std::memmove(d.p_Value, value, bytes);
}

void StoreFloat(const AI_tdst_StackDesc& d, float f)
{
    Store(d, &f, 4);
}

void StoreInt(const AI_tdst_StackDesc& d, int32_t i)
{
    Store(d, &i, 4);
}

void LogDivision(const char* what)
{
    // Key 0 in the log means that no function was current.
    const uint32_t key = AI_gpst_CurrentFunction ? AI_gpst_CurrentFunction->ul_Key : 0;
    ERR_LogPrintf("AI: integer %s in function %08X\n", what, key);
}

int32_t Divide(int32_t a, int32_t b)
{
    if (b == 0)
    {
        LogDivision("division by zero");
        return 0;
    }
    // The true quotient, 2147483648, does not fit 32 bits. Other pairs truncate toward zero, so -7
    // / 2 gives -3.
    if (a == INT_MIN && b == -1)
    {
        LogDivision("division overflow");
        return INT_MIN;
    }
    return a / b;
}

// The order matters: IsBitwise takes everything from Or onward as bitwise, so a new arithmetic
// operator belongs before Or.
enum class Op
{
    Add,
    Sub,
    Mul,
    Div,
    Or,
    And,
    Xor,
    Shl,
    Shr,
};

float FloatOp(Op op, float a, float b)
{
    switch (op)
    {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    // Division is the one arithmetic operator left here, since both callers send the bitwise ones
    // to IntOp. A zero divisor follows float rules and gives an infinity or NaN, with no log line.
    default: return a / b;
    }
}

int32_t IntOp(Op op, int32_t a, int32_t b)
{
    switch (op)
    {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return Divide(a, b);
    case Op::Or: return a | b;
    case Op::And: return a & b;
    case Op::Xor: return a ^ b;
    // The shift is done unsigned so that bits may pass through the sign. The count is taken modulo
    // 32, so shifting by 33 shifts by 1.
    case Op::Shl: return int32_t(uint32_t(a) << (uint32_t(b) & 31));
    // The right shift works on the signed value and copies the sign bit in: -8 shifted by 1 gives
    // -4.
    default: return a >> (uint32_t(b) & 31);
    }
}

bool IsBitwise(Op op)
{
    return op >= Op::Or;
}

/// Arithmetic: floats when either operand is one (the other from its
/// integer word); bitwise and shifts round both and answer a float then.
template <Op op>
void PushBinary(Scalar l, Scalar r)
{
    // Any row other than float counts as an integer word here, booleans included. So 7 / 2 pushes
    // the integer 3, 7 / 2.0 pushes 3.5, and 6.0 & 3 pushes the float 2.0.
    if (!l.IsFloat() && !r.IsFloat())
        AI_PushInt(IntOp(op, l.Word(), r.Word()));
    else if (IsBitwise(op))
        AI_PushFloat(float(IntOp(op, l.AsInt(), r.AsInt())));
    else
        AI_PushFloat(FloatOp(op, l.IsFloat() ? l.Bits() : float(l.Word()), r.IsFloat() ? r.Bits() : float(r.Word())));
}

template <Op op>
AI_tdst_Node* Binary(AI_tdst_Node* node)
{
    // The declarators run from left to right, so the top of the stack becomes the right operand.
    // Swapping them would reverse subtraction, division and shifts.
    const Scalar r = TakeScalar(), l = TakeScalar();
    PushBinary<op>(l, r);
    return node + 1;
}

/// Compound assignment: the variable's type decides.
template <Op op>
void StoreBinary(const AI_tdst_StackDesc& d, Scalar r)
{
    const int32_t word = AI_Word(d.p_Value);
    // The right side is brought to an integer before the operation, not after it: an integer
    // variable of 10 multiplied by 1.6 becomes 10 * 2 = 20, not 16.
    if (d.w_Type != AI_Cw_RowFloat)
        StoreInt(d, IntOp(op, word, r.AsInt()));
    else if (IsBitwise(op))
        StoreFloat(d, float(IntOp(op, AI_FloatToInt(AI_FloatOf(d.p_Value)), r.AsInt())));
    else
        StoreFloat(d, FloatOp(op, AI_FloatOf(d.p_Value), r.IsFloat() ? r.Bits() : float(r.Word())));
}

template <Op op>
AI_tdst_Node* BinaryAssign(AI_tdst_Node* node)
{
    const Scalar r = TakeScalar();
    // The target is taken after the right operand, in stack order. The result goes to the variable
    // alone and nothing is pushed.
    StoreBinary<op>(TakeTarget(4), r);
    return node + 1;
}

enum class Cmp
{
    Eq,
    Ge,
    Le,
    Gt,
    Lt,
    Ne,
};

// With a float NaN on either side every comparison is false except Ne, which is true.
template <typename T>
bool Compare(Cmp c, T a, T b)
{
    switch (c)
    {
    case Cmp::Eq: return a == b;
    case Cmp::Ge: return a >= b;
    case Cmp::Le: return a <= b;
    case Cmp::Gt: return a > b;
    case Cmp::Lt: return a < b;
    default: return a != b;
    }
}

void PushBool(bool b)
{
    // The result carries the boolean row, while the object and vector equality keywords push an
    // integer 1 or 0.
    const int32_t v = b ? 1 : 0;
    AI_PushValue(&v, AI_Cw_RowBool);
}

/// The left operand's type decides how both compare.
template <Cmp c>
void PushComparison(Scalar l, Scalar r)
{
    // Swapping the operands can change the answer. With 2.4 on the left and the integer 2 on the
    // right, 2.4 is compared with 2.0 and they differ; with 2 on the left, 2.4 is rounded to 2 and
    // they are equal.
    if (l.IsFloat())
        PushBool(Compare(c, l.Bits(), r.AsFloat()));
    else if (l.row == AI_Cw_RowInt && r.IsFloat())
        PushBool(Compare(c, l.Word(), AI_FloatToInt(r.Bits())));
    else
        PushBool(Compare(c, l.Word(), r.Word()));
}

template <Cmp c>
AI_tdst_Node* Comparison(AI_tdst_Node* node)
{
    // The right operand is on top, so it is taken first; the order decides Ge, Le, Gt and Lt.
    const Scalar r = TakeScalar(), l = TakeScalar();
    PushComparison<c>(l, r);
    return node + 1;
}

/// An instance variable, a constant and a binary keyword in one step: the
/// variable's word and the constant's are the operands the keyword would
/// take, and only its result is pushed. Where the two pushes would not both
/// fit, the variable node runs alone and the stack reports as it would.
template <void (*push)(Scalar, Scalar)>
AI_tdst_Node* VarConstKeyword(AI_tdst_Node* node)
{
    // The fused step itself needs one slot at most, but the separate nodes would need two. Falling
    // back here lets the overflow appear at the same node as without fusion. The constant and the
    // keyword then run through their own handlers.
    if (uint32_t(AI_gi_StackDepth) + 2 > AI_Cul_StackSlots) [[unlikely]]
        return AI_EvalCateg_InstanceVar(node);
    // This call also resets the function registers, as the variable's own node does, so a
    // preceding call-on is used up in the same way.
    const uint32_t variable = uint32_t(AI_Word(AI_FuncInstanceWord(node[0].l_Param)));
    push(Scalar{node[0].w_Param, variable}, Scalar{node[1].w_Param, uint32_t(node[1].l_Param)});
    // Steps over the variable, the constant and the keyword.
    return node + 3;
}

// Stores where the track goes on the next time it runs; null stands for its start. The register
// points at the cursor to change, so it must be set before any keyword that ends or suspends a
// track.
void WriteCursor(AI_tdst_Node* cursor)
{
    if (!AI_gppst_CurrentNode) Fatal("AI Engine Error: no node cursor");
    *AI_gppst_CurrentNode = cursor;
}

void FatalInFunction(const char* text)
{
    // The level is nonzero while the body of a dynamic function runs.
    if (AI_gi_FunctionStackLevel != 0) ERR_ReportFatal(1, __FILE__, __LINE__, "AI_gi_FunctionStackLevel == 0", text, nullptr, 1);
}

/// The top value stays, re-typed as an integer in its own slot; answers its word.
int32_t KeepTopAsInt()
{
    AI_tdst_StackDesc* top = AI_TopDesc();
    // The top slot is at depth - 1. A pushed variable's descriptor points at the variable while
    // the slot holds a copy, so pointing the descriptor at the slot cuts the link to the variable.
    // The word is re-typed without conversion: a float keeps its bits.
    uint8_t* slot = AI_gac_StackValues + size_t(AI_gi_StackDepth - 1) * AI_Cul_StackSlotSize;
    top->w_Type = AI_Cw_RowInt;
    top->p_Value = slot;
    return AI_Word(slot);
}

float* WaitTimer()
{
    // The instance is read before the registers are reset, so a call-on just before the wait
    // decides whose timer is used. Each instance has one timer per track, 0 to 4, so a second wait
    // on the same track reuses the first one's timer.
    AI_tdst_Instance* instance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    if (!instance || AI_gi_CurrentTrack < 0 || AI_gi_CurrentTrack > 4) Fatal("AI Engine Error: wait without an instance");
    return &instance->af_WaitTimers[AI_gi_CurrentTrack];
}

void TakeVector(float out[3])
{
    AI_TakeVector(out);
}

void PushVector(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    AI_PushVector(v);
}

// ---------------------------------------------------------------- flow

/// The cursor it stores belongs to the track: inside a dynamic function,
/// whose body lies in another list, it could only resume outside the track.
AI_tdst_Node* AI_EvalKeyword_JumpNextFrame(AI_tdst_Node* node)
{
    FatalInFunction("The function [JumpNextFrame] cannot be use inside a function");
    // The cursor has to be stored before returning, because the status that goes back carries no
    // node.
    WriteCursor(AI_JumpTarget(node, node->l_Param));
    return AI_Status(AI_Cl_Yield);
}

AI_tdst_Node* AI_EvalKeyword_CallOn(AI_tdst_Node* node)
{
    const uint32_t word = AI_TakeObjectWord();
    AI_tdst_Instance* global = AI_GlobalInstance();
    // The global instance may arrive as an instance handle or as the handle of its object, and a
    // handle read as the wrong kind gives null. The test of global first keeps such a null from
    // matching a missing global instance.
    if (global && (AI_ValueToInstance(word) == global || AI_ValueToObject(word) == AI_GlobalObject()))
    {
        AI_gpst_FuncInstance = global;
        AI_gpst_FuncGameObject = nullptr;
        return node + 1;
    }
    // A word that is not a live object handle leaves the game object register null. Both registers
    // hold until something resets them, such as the next instance variable node or a wait.
    AI_gpst_FuncGameObject = AI_ValueToObject(word);
    AI_gpst_FuncInstance = AI_InstanceOfObject(AI_gpst_FuncGameObject);
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_WaitRunning(AI_tdst_Node* node)
{
    // The timer runs from minus the wait time up to zero. A wait of 0.05 s with frames of 0.02 s
    // reads -0.03, then -0.01, then 0.01: two passes push 1, and the third clears the timer and
    // pushes 0.
    float* timer = WaitTimer();
    *timer += TIM_gf_FrameTime;
    if (*timer < 0.0f)
    {
        AI_PushInt(1);
        return node + 1;
    }
    *timer = 0.0f;
    AI_PushInt(0);
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_WaitStart(AI_tdst_Node* node)
{
    // The operand is taken before WaitTimer runs its checks. The time is stored negated for
    // WaitRunning to count up; a wait of 0 is over at the first check.
    const float seconds = AI_TakeFloat();
    *WaitTimer() = -seconds;
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_Return(AI_tdst_Node* node)
{
    // Inside a dynamic function it ends just the body, by moving on to the body's end node. In a
    // track it sets the cursor back to the start and answers a status.
    if (AI_gi_FunctionStackLevel > 0) return AI_FindBodyEnd(node);
    WriteCursor(nullptr);
    return AI_Status(AI_Cl_NextSlot);
}

AI_tdst_Node* AI_EvalKeyword_EndFrame(AI_tdst_Node*)
{
    // Unlike ReturnTrack it has no check on the function level, so it is accepted inside a dynamic
    // function as well.
    WriteCursor(nullptr);
    return AI_Status(AI_Cl_StopInstance);
}

AI_tdst_Node* AI_EvalKeyword_ReturnTrack(AI_tdst_Node*)
{
    FatalInFunction("The function [ReturnTrack] cannot be use inside a function");
    // The cleared cursor makes the track begin at its first node when it next runs.
    WriteCursor(nullptr);
    return AI_Status(AI_Cl_TrackEnded);
}

AI_tdst_Node* AI_EvalKeyword_Jump(AI_tdst_Node* node)
{
    return AI_JumpTarget(node, node->l_Param);
}

template <bool jumpIfTrue, bool keep>
AI_tdst_Node* JumpIf(AI_tdst_Node* node)
{
    // The keeping forms leave the value on the stack whether or not they jump, now typed as an
    // integer; the others consume it. The test is on the raw word: with jumpIfTrue false, a word
    // of 0 jumps and any other goes to the next node.
    const int32_t word = keep ? KeepTopAsInt() : TakeScalar().Word();
    return (word != 0) == jumpIfTrue ? AI_JumpTarget(node, node->l_Param) : node + 1;
}

AI_tdst_Node* AI_EvalKeyword_PushZeroJump(AI_tdst_Node* node)
{
    // Pushes a boolean 0 as the result and goes on at the target, so the code there finds one
    // value more on the stack.
    AI_tdst_Node* target = AI_JumpTarget(node, node->l_Param);
    PushBool(false);
    return target;
}

// ---------------------------------------------------------------- parameters

AI_tdst_Node* AI_EvalKeyword_PushParam(AI_tdst_Node* node)
{
    const Operand o = Take();
    const uint32_t size = AI_TypeSize(o.row);
    // Both limits, the number of parameters and their total bytes, are checked before anything is
    // written.
    if (uint32_t(AI_gi_ParamStackDepth) >= AI_Cul_ParamSlots || AI_gi_ParamStackOffset + size > AI_Cul_ParamValuesSize)
        Fatal("AI Engine Error: DynAIFunction: the parameter stack is full");
    uint8_t* at = AI_gac_ParamValues + AI_gi_ParamStackOffset;
    AI_CopyValue(o.row, o.v, at);
    AI_gast_ParamStack[AI_gi_ParamStackDepth++] = AI_tdst_StackDesc{o.row, at};
    // The offset grows by the size of the type. TakeParam and DropParams subtract that same size
    // from the row kept in the descriptor, and this keeps the bytes and the descriptors in step.
    AI_gi_ParamStackOffset += int32_t(size);
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_TakeParam(AI_tdst_Node* node)
{
    if (AI_gi_ParamStackDepth <= 0) Fatal("AI Engine Error: DynAIFunction: the parameter stack is empty");
    const AI_tdst_StackDesc d = AI_gast_ParamStack[--AI_gi_ParamStackDepth];
    // The bytes are released first but still lie there untouched, and AI_PushValue reads them
    // before another parameter can be written over them.
    AI_gi_ParamStackOffset -= int32_t(AI_TypeSize(d.w_Type));
    AI_PushValue(d.p_Value, d.w_Type);
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_GetParam(AI_tdst_Node* node)
{
    const int32_t n = Take().Word();
    if (n < 0 || n >= AI_gi_ParamStackDepth) Fatal("AI Engine Error: DynAIFunction: no such parameter");
    // n counts back from the last parameter pushed: with three on the stack, 0 is the third and 2
    // is the first. The parameter stays where it is.
    const AI_tdst_StackDesc d = AI_gast_ParamStack[AI_gi_ParamStackDepth - 1 - n];
    AI_PushValue(d.p_Value, d.w_Type);
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_DropParams(AI_tdst_Node* node)
{
    const int32_t n = Take().Word();
    // Here n may equal the depth, which empties the stack, whereas GetParam must stay below it.
    if (n < 0 || n > AI_gi_ParamStackDepth) Fatal("AI Engine Error: DynAIFunction: the parameter stack is empty");
    for (int32_t i = 0; i < n; ++i)
        AI_gi_ParamStackOffset -= int32_t(AI_TypeSize(AI_gast_ParamStack[--AI_gi_ParamStackDepth].w_Type));
    return node + 1;
}

// ---------------------------------------------------------------- assignments and unary operators

void StoreScalar(const AI_tdst_StackDesc& d, Scalar r)
{
    // Conversion happens just between integer and float: 3 into a float variable stores 3.0, and
    // 2.6 into an integer variable stores 3. Other pairs move the 4 bytes unchanged.
    if (d.w_Type == AI_Cw_RowFloat && r.row == AI_Cw_RowInt)
        StoreFloat(d, float(r.Word()));
    else if (d.w_Type == AI_Cw_RowInt && r.IsFloat())
        StoreInt(d, AI_FloatToInt(r.Bits()));
    else
        Store(d, &r.bits, 4);
}

AI_tdst_Node* AI_EvalKeyword_OpAssign(AI_tdst_Node* node)
{
    const Scalar r = TakeScalar();
    StoreScalar(TakeTarget(4), r);
    return node + 1;
}

/// An instance variable, a constant and an assignment to the variable in
/// one step, as VarConstKeyword; nothing is left on the stack.
template <void (*store)(const AI_tdst_StackDesc&, Scalar)>
AI_tdst_Node* VarConstAssign(AI_tdst_Node* node)
{
    // Nothing stays on the stack in the end, but the separate nodes would have had two values
    // there at once, so the same room is asked for.
    if (uint32_t(AI_gi_StackDepth) + 2 > AI_Cul_StackSlots) [[unlikely]]
        return AI_EvalCateg_InstanceVar(node);
    uint8_t* variable = AI_FuncInstanceWord(node[0].l_Param);
    // The descriptor is built on the variable itself, so the store writes to the instance. No size
    // check is needed, as the decode step fuses only 4-byte number rows.
    store(AI_tdst_StackDesc{node[0].w_Param, variable}, Scalar{node[1].w_Param, uint32_t(node[1].l_Param)});
    return node + 3;
}

template <int step>
AI_tdst_Node* Increment(AI_tdst_Node* node)
{
    // Takes the variable off the stack and changes it in place; no value is left for an enclosing
    // expression.
    const AI_tdst_StackDesc d = TakeTarget(4);
    if (d.w_Type == AI_Cw_RowFloat)
        StoreFloat(d, AI_FloatOf(d.p_Value) + float(step));
    else
        StoreInt(d, AI_Word(d.p_Value) + step);
    return node + 1;
}

template <uint32_t bytes>
AI_tdst_Node* AssignBytes(AI_tdst_Node* node)
{
    // Copies bytes with no conversion, whatever the two types are. The whole value is taken into a
    // local first, and a wider target keeps its bytes past the count.
    const Operand r = Take();
    Store(TakeTarget(bytes), r.v, bytes);
    return node + 1;
}

void ReplaceTop(const Operand& o, const void* word4)
{
    // Despite the name it pushes, so the caller must already have taken the operand. The row and
    // any bytes past the first 4 are carried over from it.
    Operand out = o;
    std::memcpy(out.v, word4, 4);
    AI_PushValue(out.v, out.row);
}

AI_tdst_Node* AI_EvalKeyword_OpNot(AI_tdst_Node* node)
{
    const Operand o = Take();
    if (o.IsFloat())
    {
        const float f = o.Bits() == 0.0f ? 1.0f : 0.0f;
        ReplaceTop(o, &f);
    }
    else
    {
        // The true value is 255 for every row but float, where it is 1.0. Code that tests the
        // result should look for nonzero and not for 1.
        const int32_t w = o.Word() == 0 ? 255 : 0;
        ReplaceTop(o, &w);
    }
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_OpNegate(AI_tdst_Node* node)
{
    const Operand o = Take();
    if (o.IsFloat())
    {
        const float f = -o.Bits();
        ReplaceTop(o, &f);
    }
    else
    {
        // Subtracting as unsigned avoids signed overflow: INT_MIN negates to itself.
        const int32_t w = int32_t(0u - uint32_t(o.Word()));
        ReplaceTop(o, &w);
    }
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_OpBitNot(AI_tdst_Node* node)
{
    // A float is rounded and the answer is an integer, so 2.0 gives -3. The two-operand bitwise
    // keywords answer a float in that case.
    AI_PushInt(~Take().AsInt());
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_ObjectEqual(AI_tdst_Node* node)
{
    // Compares handle words, not pointers. This works because a live pointer has a single handle.
    const uint32_t b = AI_TakeObjectWord(), a = AI_TakeObjectWord();
    AI_PushInt(a == b ? 1 : 0);
    return node + 1;
}

// ---------------------------------------------------------------- vectors

/// A number operand of the vector operators: an integer converted.
float Number(const Operand& o)
{
    return o.AsFloat();
}

template <int sign>
AI_tdst_Node* VecAddSub(AI_tdst_Node* node)
{
    float r[3], l[3];
    // The right vector is on top and comes off first, which matters when sign is -1.
    TakeVector(r);
    TakeVector(l);
    PushVector(l[0] + sign * r[0], l[1] + sign * r[1], l[2] + sign * r[2]);
    return node + 1;
}

void PushScaled(const uint8_t* vector, float n)
{
    float v[3];
    std::memcpy(v, vector, 12);
    PushVector(v[0] * n, v[1] * n, v[2] * n);
}

AI_tdst_Node* AI_EvalKeyword_OpVecScale(AI_tdst_Node* node)
{
    const Operand r = Take(), l = Take();
    // The vector may be on either side; the row of the left operand decides which one is scaled.
    if (l.row == AI_Cw_RowVector)
        PushScaled(l.v, Number(r));
    else
        PushScaled(r.v, Number(l));
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_OpVecScale2(AI_tdst_Node* node)
{
    const Operand r = Take(), l = Take();
    // Fixed order: the number is pushed first and the vector after it.
    PushScaled(r.v, Number(l));
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_OpVecDiv(AI_tdst_Node* node)
{
    const Operand r = Take(), l = Take();
    // Multiplies by the reciprocal, so the last bit can differ from a true division. The number
    // divides from either side: 2 and (4, 6, 8) in either order give (2, 3, 4). A zero number
    // makes the factor infinite.
    if (l.row == AI_Cw_RowVector)
        PushScaled(l.v, 1.0f / Number(r));
    else
        PushScaled(r.v, 1.0f / Number(l));
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_OpVecNegate(AI_tdst_Node* node)
{
    float v[3];
    TakeVector(v);
    PushVector(-v[0], -v[1], -v[2]);
    return node + 1;
}

template <bool equal>
AI_tdst_Node* VecEqual(AI_tdst_Node* node)
{
    float r[3], l[3];
    TakeVector(r);
    TakeVector(l);
    // An exact comparison with no tolerance. A NaN component makes the vectors unequal, even to
    // themselves.
    const bool same = l[0] == r[0] && l[1] == r[1] && l[2] == r[2];
    AI_PushInt(same == equal ? 1 : 0);
    return node + 1;
}

template <int sign>
AI_tdst_Node* VecAssign(AI_tdst_Node* node)
{
    float v[3], old[3];
    TakeVector(v);
    const AI_tdst_StackDesc d = TakeTarget(12);
    std::memcpy(old, d.p_Value, 12);
    // Sign 0 is the plain assignment, and 1 and -1 add or subtract. The right vector was copied
    // before the target is read, so a variable may be added to itself.
    for (int i = 0; i < 3; ++i) old[i] = sign == 0 ? v[i] : old[i] + sign * v[i];
    Store(d, old, 12);
    return node + 1;
}

template <bool divide>
AI_tdst_Node* VecScaleAssign(AI_tdst_Node* node)
{
    const float n = Number(Take());
    const AI_tdst_StackDesc d = TakeTarget(12);
    // Dividing (2, 4, 6) by 2 uses k = 0.5 and stores (1, 2, 3).
    const float k = divide ? 1.0f / n : n;
    float v[3];
    std::memcpy(v, d.p_Value, 12);
    for (float& c : v) c *= k;
    Store(d, v, 12);
    return node + 1;
}

AI_tdst_Node* AI_EvalKeyword_OpTextAddIndex(AI_tdst_Node* node)
{
    // The amount is on top and the text reference below it.
    const int32_t add = AI_TakeInt();
    AI_tdst_TextRef text;
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    AI_TakeValue(v);
    std::memcpy(&text, v, sizeof text);
    // The unsigned addition wraps, so a negative amount steps back: index 10 and -3 give 7. The
    // rest of the reference is kept, and the result is a new value, so a text variable it came
    // from is unchanged.
    text.ul_Index += uint32_t(add);
    AI_PushValue(&text, AI_Cw_RowText);
    return node + 1;
}

// The keywords' own names for the operator templates.
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpAdd = Binary<Op::Add>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpSub = Binary<Op::Sub>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpMul = Binary<Op::Mul>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpDiv = Binary<Op::Div>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpOr = Binary<Op::Or>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpAnd = Binary<Op::And>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpXor = Binary<Op::Xor>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpShiftLeft = Binary<Op::Shl>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpShiftRight = Binary<Op::Shr>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpAddAssign = BinaryAssign<Op::Add>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpSubAssign = BinaryAssign<Op::Sub>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpMulAssign = BinaryAssign<Op::Mul>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpDivAssign = BinaryAssign<Op::Div>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpOrAssign = BinaryAssign<Op::Or>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpAndAssign = BinaryAssign<Op::And>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpXorAssign = BinaryAssign<Op::Xor>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpShiftLeftAssign = BinaryAssign<Op::Shl>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpShiftRightAssign = BinaryAssign<Op::Shr>;
// One template serves both keywords; the argument is the signed step.
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpIncrement = Increment<1>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpDecrement = Increment<-1>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpEqual = Comparison<Cmp::Eq>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpGreaterEqual = Comparison<Cmp::Ge>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpLessEqual = Comparison<Cmp::Le>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpGreater = Comparison<Cmp::Gt>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpLess = Comparison<Cmp::Lt>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpNotEqual = Comparison<Cmp::Ne>;
// The first argument is the condition that jumps, the second whether the value stays on the stack.
constexpr AI_tdpfn_Eval AI_EvalKeyword_JumpIfFalseKeep = JumpIf<false, true>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_JumpIfTrueKeep = JumpIf<true, true>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_JumpIfFalse = JumpIf<false, false>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_JumpIfTrue = JumpIf<true, false>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecAssign = VecAssign<0>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecAddAssign = VecAssign<1>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecSubAssign = VecAssign<-1>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecMulAssign = VecScaleAssign<false>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecDivAssign = VecScaleAssign<true>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecSub = VecAddSub<-1>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecAdd = VecAddSub<1>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecEqual = VecEqual<true>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpVecNotEqual = VecEqual<false>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpMessageAssign = AssignBytes<52>;
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpAssign8 = AssignBytes<8>;
// A raw copy, unlike OpAssign: an integer put into a float variable this way keeps its integer
// bits.
constexpr AI_tdpfn_Eval AI_EvalKeyword_OpAssign4 = AssignBytes<4>;

// Pairs a keyword's handler with the handler that does the variable, constant and keyword nodes in
// one go. The lookup compares handler addresses, not keyword ids.
struct Fusion
{
    AI_tdpfn_Eval keyword, fused;
};
// Both halves of a row must name the same operator, or a fused run would differ from the separate
// nodes. A keyword left out still works and runs as three nodes. The assignments are matched with
// VarConstAssign, as they write instead of pushing.
constexpr Fusion kVarConstFusions[] = {
    {Binary<Op::Add>, VarConstKeyword<PushBinary<Op::Add>>},
    {Binary<Op::Sub>, VarConstKeyword<PushBinary<Op::Sub>>},
    {Binary<Op::Mul>, VarConstKeyword<PushBinary<Op::Mul>>},
    {Binary<Op::Div>, VarConstKeyword<PushBinary<Op::Div>>},
    {Binary<Op::Or>, VarConstKeyword<PushBinary<Op::Or>>},
    {Binary<Op::And>, VarConstKeyword<PushBinary<Op::And>>},
    {Binary<Op::Xor>, VarConstKeyword<PushBinary<Op::Xor>>},
    {Binary<Op::Shl>, VarConstKeyword<PushBinary<Op::Shl>>},
    {Binary<Op::Shr>, VarConstKeyword<PushBinary<Op::Shr>>},
    {Comparison<Cmp::Eq>, VarConstKeyword<PushComparison<Cmp::Eq>>},
    {Comparison<Cmp::Ge>, VarConstKeyword<PushComparison<Cmp::Ge>>},
    {Comparison<Cmp::Le>, VarConstKeyword<PushComparison<Cmp::Le>>},
    {Comparison<Cmp::Gt>, VarConstKeyword<PushComparison<Cmp::Gt>>},
    {Comparison<Cmp::Lt>, VarConstKeyword<PushComparison<Cmp::Lt>>},
    {Comparison<Cmp::Ne>, VarConstKeyword<PushComparison<Cmp::Ne>>},
    {AI_EvalKeyword_OpAssign, VarConstAssign<StoreScalar>},
    {BinaryAssign<Op::Add>, VarConstAssign<StoreBinary<Op::Add>>},
    {BinaryAssign<Op::Sub>, VarConstAssign<StoreBinary<Op::Sub>>},
    {BinaryAssign<Op::Mul>, VarConstAssign<StoreBinary<Op::Mul>>},
    {BinaryAssign<Op::Div>, VarConstAssign<StoreBinary<Op::Div>>},
    {BinaryAssign<Op::Or>, VarConstAssign<StoreBinary<Op::Or>>},
    {BinaryAssign<Op::And>, VarConstAssign<StoreBinary<Op::And>>},
    {BinaryAssign<Op::Xor>, VarConstAssign<StoreBinary<Op::Xor>>},
    {BinaryAssign<Op::Shl>, VarConstAssign<StoreBinary<Op::Shl>>},
    {BinaryAssign<Op::Shr>, VarConstAssign<StoreBinary<Op::Shr>>},
};

constexpr AI_tdst_EvalEntry K(uint16_t id, AI_tdpfn_Eval handler)
{
    return AI_tdst_EvalEntry{id, 0, handler, nullptr};
}
}  // namespace

// The decode step picks a keyword by its row position, not by its id. The ids have gaps, for
// instance from 0x809 to 0x834 and from 0x8fe to 0x900, so a row's place cannot be worked out from
// the id, and inserting or moving a row would redirect the nodes that use the rows after it.
const AI_tdst_EvalEntry AI_gast_KeywordRows[AI_Cul_NbKeywordRows] = {
    K(0x800, AI_EvalNop), K(0x801, AI_EvalNop), K(0x802, AI_EvalNop), K(0x803, AI_EvalNop), K(0x804, AI_EvalNop),
    K(0x805, AI_EvalKeyword_JumpNextFrame), K(0x806, AI_EvalKeyword_CallOn), K(0x807, AI_EvalKeyword_WaitRunning),
    K(0x808, AI_EvalKeyword_WaitStart), K(0x809, AI_EvalNop), K(0x834, AI_EvalKeyword_Return), K(0x835, AI_EvalNop),
    K(0x836, AI_EvalKeyword_PushParam), K(0x837, AI_EvalKeyword_TakeParam), K(0x838, AI_EvalKeyword_GetParam),
    K(0x839, AI_EvalKeyword_DropParams), K(0x83a, AI_EvalKeyword_EndFrame), K(0x83b, AI_EvalKeyword_ReturnTrack),
    K(0x83c, AI_EvalKeyword_PushParam), K(0x83d, AI_EvalNop), K(0x83e, AI_EvalNop), K(0x898, AI_EvalKeyword_OpAssign),
    K(0x899, AI_EvalKeyword_OpAddAssign), K(0x89a, AI_EvalKeyword_OpSubAssign), K(0x89b, AI_EvalKeyword_OpIncrement),
    K(0x89c, AI_EvalKeyword_OpDecrement), K(0x89d, AI_EvalKeyword_OpMulAssign), K(0x89e, AI_EvalKeyword_OpDivAssign),
    K(0x89f, AI_EvalKeyword_OpNot), K(0x8a0, AI_EvalKeyword_OpNegate), K(0x8a1, AI_EvalKeyword_OpEqual),
    K(0x8a2, AI_EvalKeyword_OpGreaterEqual), K(0x8a3, AI_EvalKeyword_OpLessEqual), K(0x8a4, AI_EvalKeyword_OpGreater),
    K(0x8a5, AI_EvalKeyword_OpLess), K(0x8a6, AI_EvalKeyword_OpNotEqual), K(0x8a7, AI_EvalKeyword_OpSub),
    K(0x8a8, AI_EvalKeyword_OpAdd), K(0x8a9, AI_EvalKeyword_OpMul), K(0x8aa, AI_EvalKeyword_OpDiv),
    K(0x8ab, AI_EvalKeyword_OpOrAssign), K(0x8ac, AI_EvalKeyword_OpAndAssign), K(0x8ad, AI_EvalKeyword_OpXorAssign),
    K(0x8ae, AI_EvalKeyword_OpOr), K(0x8af, AI_EvalKeyword_OpAnd), K(0x8b0, AI_EvalKeyword_OpXor),
    K(0x8b1, AI_EvalKeyword_OpShiftLeft), K(0x8b2, AI_EvalKeyword_OpShiftRight),
    K(0x8b3, AI_EvalKeyword_OpShiftLeftAssign), K(0x8b4, AI_EvalKeyword_OpShiftRightAssign),
    K(0x8b5, AI_EvalKeyword_OpBitNot), K(0x8b6, AI_EvalKeyword_ObjectEqual), K(0x8fc, AI_EvalKeyword_Jump),
    K(0x8fd, AI_EvalKeyword_JumpIfFalseKeep), K(0x8fe, AI_EvalKeyword_JumpIfTrueKeep),
    K(0x900, AI_EvalKeyword_JumpIfFalse), K(0x901, AI_EvalKeyword_JumpIfTrue), K(0x902, AI_EvalKeyword_PushZeroJump),
    K(0x960, AI_EvalKeyword_OpVecAssign), K(0x961, AI_EvalKeyword_OpVecAddAssign),
    K(0x962, AI_EvalKeyword_OpVecSubAssign), K(0x963, AI_EvalKeyword_OpVecMulAssign),
    K(0x964, AI_EvalKeyword_OpVecDivAssign), K(0x965, AI_EvalKeyword_OpVecSub), K(0x966, AI_EvalKeyword_OpVecAdd),
    K(0x967, AI_EvalKeyword_OpVecScale), K(0x968, AI_EvalKeyword_OpVecDiv), K(0x969, AI_EvalKeyword_OpVecNegate),
    K(0x96a, AI_EvalKeyword_OpVecEqual), K(0x96b, AI_EvalKeyword_OpVecNotEqual), K(0x96c, AI_EvalKeyword_OpVecScale2),
    K(0x9c4, AI_EvalKeyword_OpMessageAssign), K(0x9f6, AI_EvalKeyword_OpAssign8),
    K(0x9f7, AI_EvalKeyword_OpTextAddIndex), K(0xa28, AI_EvalKeyword_OpAssign4),
};

AI_tdpfn_Eval AI_FusedVarConstKeyword(AI_tdpfn_Eval keyword)
{
    // A linear search is enough, as AI_DecodeNodes asks while it fills the handlers and not on
    // each run.
    for (const Fusion& f : kVarConstFusions)
        if (f.keyword == keyword) return f.fused;
    // On null the decode step leaves the variable node's own handler in place.
    return nullptr;
}
