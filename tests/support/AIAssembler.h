#pragma once
// Builds AI node lists for tests, fuzzing and benchmarks, in the form the
// node fix-up leaves them: categories and ids are written symbolically and
// mapped to dispatch rows (AI_gaw_IdToRow) when the list is finished, jumps
// name labels, and string constants go to the function's data block.
//
//   kootest::AINodeAssembler a;
//   a.Local(0, ai::Int).Const(7).Key(ai::Assign);
//   a.Label("loop").Local(0, ai::Int).JumpIf(ai::JumpIfFalse, "done") ...;
//   AI_tdst_Function* f = a.Finish();
//
// Also a node loop for tests (the track runner replaces it): it runs a list
// from a cursor, skips dynamic bodies, and stops at a run status, the end
// node or a node budget.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIstruct.h"

namespace ai
{
// Types.
constexpr uint16_t Bool = 0x20, Int = 0x21, Float = 0x22, Vector = 0x25, String = 0x26, Function = 0x27, Object = 0x28,
                   Message = 0x29, Model = 0x2a, Network = 0x2b, Text = 0x2c;
// Keywords.
constexpr uint16_t JumpNextFrame = 0x805, CallOn = 0x806, WaitRunning = 0x807, WaitStart = 0x808, Return = 0x834,
                   PushParam = 0x836, TakeParam = 0x837, GetParam = 0x838, DropParams = 0x839, EndFrame = 0x83a,
                   ReturnTrack = 0x83b, Assign = 0x898, AddAssign = 0x899, SubAssign = 0x89a, Increment = 0x89b,
                   Decrement = 0x89c, MulAssign = 0x89d, DivAssign = 0x89e, Not = 0x89f, Negate = 0x8a0,
                   Equal = 0x8a1, GreaterEqual = 0x8a2, LessEqual = 0x8a3, Greater = 0x8a4, Less = 0x8a5,
                   NotEqual = 0x8a6, Sub = 0x8a7, Add = 0x8a8, Mul = 0x8a9, Div = 0x8aa, OrAssign = 0x8ab,
                   AndAssign = 0x8ac, XorAssign = 0x8ad, Or = 0x8ae, And = 0x8af, Xor = 0x8b0, ShiftLeft = 0x8b1,
                   ShiftRight = 0x8b2, ShiftLeftAssign = 0x8b3, ShiftRightAssign = 0x8b4, BitNot = 0x8b5,
                   ObjectEqual = 0x8b6, Jump = 0x8fc, JumpIfFalseKeep = 0x8fd, JumpIfTrueKeep = 0x8fe,
                   JumpIfFalse = 0x900, JumpIfTrue = 0x901, PushZeroJump = 0x902, VecAssign = 0x960,
                   VecAddAssign = 0x961, VecSubAssign = 0x962, VecMulAssign = 0x963, VecDivAssign = 0x964,
                   VecSub = 0x965, VecAdd = 0x966, VecScale = 0x967, VecDiv = 0x968, VecNegate = 0x969,
                   VecEqual = 0x96a, VecNotEqual = 0x96b, VecScale2 = 0x96c, MessageAssign = 0x9c4, Assign8 = 0x9f6,
                   TextAddIndex = 0x9f7, Assign4 = 0xa28;
}  // namespace ai

namespace kootest
{

class AINodeAssembler
{
public:
    AINodeAssembler();
    ~AINodeAssembler();
    AINodeAssembler(const AINodeAssembler&) = delete;
    AINodeAssembler& operator=(const AINodeAssembler&) = delete;

    /// Any node: category id, parameter id (mapped to its row unless the
    /// category keeps it) and value.
    AINodeAssembler& Node(uint8_t category, int32_t param, int32_t value);
    AINodeAssembler& Const(int32_t value, uint16_t type = ai::Int);
    AINodeAssembler& ConstF(float value);
    /// A string constant: its bytes go to the data block.
    AINodeAssembler& String(const std::string& text);
    AINodeAssembler& Key(uint16_t keyword, int32_t operand = 0);
    AINodeAssembler& Func(uint16_t id);
    AINodeAssembler& Field(uint16_t id);
    AINodeAssembler& Local(int32_t offset, uint16_t type);
    /// Element of a local (instance) array of dims dimensions; the indices
    /// are pushed before it.
    AINodeAssembler& LocalArray(int dims, int32_t offset, uint16_t type);
    AINodeAssembler& Var(int32_t offset, uint16_t type);
    AINodeAssembler& VarArray(int dims, int32_t offset, uint16_t type);
    AINodeAssembler& ArrayDecl(int32_t offset, uint16_t type);
    AINodeAssembler& Text(uint32_t key, uint16_t index);
    /// A call of dynamic function ttIndex; its arguments follow, then EndArgs.
    AINodeAssembler& Call(int16_t ttIndex);
    AINodeAssembler& EndArgs();
    /// A dynamic body; Finish links it to entry ttIndex of the table.
    AINodeAssembler& BodyStart(int16_t ttIndex);
    AINodeAssembler& BodyEnd();

    AINodeAssembler& Label(const std::string& name);
    /// A jump keyword whose distance reaches the label.
    AINodeAssembler& JumpTo(uint16_t keyword, const std::string& label);

    size_t Size() const { return m_Nodes.size(); }
    /// The nodes as a function file stores them, for the content kit's
    /// writer: ids (not rows), jumps resolved to node distances, string
    /// constants as offsets into Data(), no end node (the writer adds it).
    /// Call it before Finish.
    std::vector<AI_tdst_Node> FileNodes() const;
    /// The data block: the string constants.
    const std::string& Data() const { return m_Data; }
    /// Appends the end node, resolves labels and rows, links the bodies, and
    /// answers the function record (owned by the assembler).
    AI_tdst_Function* Finish();
    AI_tdst_Node* At(const std::string& label);

private:
    std::vector<AI_tdst_Node> m_Nodes;  // category and parameter ids until Finish
    std::map<std::string, size_t> m_Labels;
    std::vector<std::pair<size_t, std::string>> m_Jumps;
    std::vector<std::pair<size_t, size_t>> m_Strings;  // node, data offset
    std::vector<std::pair<int16_t, size_t>> m_Bodies;  // entry, node
    std::string m_Data;
    std::unique_ptr<AI_tdst_Function> m_Function;
};

/// Owns the entries of the dynamic-function table for a test and installs
/// them; the destructor empties the table.
class AIDynTable
{
public:
    explicit AIDynTable(int count);
    ~AIDynTable();
    AIDynTable(const AIDynTable&) = delete;
    AIDynTable& operator=(const AIDynTable&) = delete;

private:
    std::vector<AI_tdst_DynAIFunction> m_Entries;
};

/// How a test run of a node list ended.
enum class AIRunEnd
{
    Status,  ///< a handler returned a run status (in status)
    End,     ///< the end node
    Budget,  ///< the node budget ran out
};
struct AIRunResult
{
    AIRunEnd end;
    int status;
    uint64_t nodes;
};

/// Runs function's nodes from *cursor (null: the first node) with the
/// registers of a track: current function, list being run and cursor set,
/// the frame base and function level as they are. At most budget nodes run at the list's level.
AIRunResult AIRunNodes(AI_tdst_Function* function, AI_tdst_Node** cursor, uint64_t budget = UINT64_MAX);

/// Builds the dispatch table once, installs a fatal hook that throws
/// AIFatal, and resets the registers and stacks.
void AIPrepare();
struct AIFatal
{
    std::string message;
};

}  // namespace kootest
