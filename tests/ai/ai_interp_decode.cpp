// The handlers the fix-up caches beside a loaded node list (single nodes and
// the fused instance variable, constant and operator) against the table's
// dispatch of the same nodes: a kit-written track is loaded and prepared,
// then run once through the engine's node loop and once node by node
// through the table, from the same variables; both must leave the same
// status, value stack, variables and fatal report.

#include "sdk/BigTestSupport.h"

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "contentkit/AiWriter.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/AIAssembler.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace bigtest;
using contentkit::AiFunction;
using contentkit::AiNode;
using contentkit::AiVars;
using contentkit::AiWriter;

namespace
{
constexpr uint32_t kInstance = 0x52000001u, kModel = 0x52000002u, kVars = 0x52000003u, kTrack = 0x52000004u;

int CompiledTrack()
{
    return AI_Cl_CompiledDone;
}
// A registry row for no file here: the model goes with its instance.
const CompiledEntry kOtherRows[] = {{0x52FFFFFFu, &CompiledTrack}};
const AI_tdst_CompiledTable kOther{"other", kOtherRows, 1};

constexpr uint16_t kInt = 0x21, kFloat = 0x22;
// Keywords.
constexpr uint16_t kAssign = 0x898, kAddAssign = 0x899, kDivAssign = 0x89e, kXorAssign = 0x8ad,
                   kShlAssign = 0x8b3, kEq = 0x8a1, kGe = 0x8a2, kLe = 0x8a3, kGt = 0x8a4, kLt = 0x8a5, kNe = 0x8a6,
                   kSub = 0x8a7, kAdd = 0x8a8, kMul = 0x8a9, kDiv = 0x8aa, kOr = 0x8ae, kAnd = 0x8af, kXor = 0x8b0,
                   kShl = 0x8b1, kShr = 0x8b2, kJump = 0x8fc, kJumpIfFalse = 0x900;

uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// The instance's variables: a (int) at 0, b (float) at 4.
AiNode VarA()
{
    return {0, kInt, 0, 0x14};
}
AiNode VarB()
{
    return {4, kFloat, 0, 0x14};
}
AiNode Int(int32_t v)
{
    return {v, kInt, 0, 0x01};
}
AiNode Float(float f)
{
    return {int32_t(Bits(f)), kFloat, 0, 0x01};
}
AiNode Key(uint16_t id, int32_t value = 0)
{
    return {value, int16_t(id), 0, 0x02};
}

/// What a run leaves.
struct Outcome
{
    int status = -1;
    std::string fatal;
    int32_t depth = 0;
    std::vector<std::pair<int16_t, uint32_t>> stack;  ///< row and first word of the values, bottom first (8 at most)
    uint32_t top = 0;                                  ///< first word of the top value
    int32_t a = 0;
    uint32_t b = 0;

    bool operator==(const Outcome&) const = default;
};

std::string Describe(const Outcome& o)
{
    std::string s = "status " + std::to_string(o.status) + " fatal '" + o.fatal + "' depth " + std::to_string(o.depth) +
                    " a " + std::to_string(o.a) + " b " + std::to_string(std::bit_cast<float>(o.b)) + " stack";
    for (const auto& [row, word] : o.stack) s += " " + std::to_string(row) + ":" + std::to_string(int32_t(word));
    return s;
}

void PrintTo(const Outcome& o, std::ostream* out)
{
    *out << Describe(o);
}

struct Case
{
    const char* name;
    std::vector<AiNode> nodes;
    int32_t a;
    float b;
    int32_t stackDepth = -1;  ///< expected depth on both sides (-1: not checked)
    int64_t top = INT64_MIN;  ///< expected first word of the top value (INT64_MIN: not checked)
    bool fatal = false;       ///< a fatal report ends the run
};

class AiInterpDecode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kootest::AIPrepare();
        LOA_InitAddressTables();
        const AI_tdst_CompiledTable* tables[] = {&kOther, nullptr};
        AI_BuildCompiledFunctionsFrom(tables);
    }
    void TearDown() override
    {
        if (m_Instance) AI_FreeInstance(m_Instance);
        LOA_ClearAddressTables();
        AI_BuildCompiledFunctions();
        m_Open.reset();
    }

    /// Loads and prepares a model whose one track holds nodes.
    AI_tdst_Function* Load(const std::vector<AiNode>& nodes)
    {
        AiWriter w(false, false);
        AiVars vars;
        vars.variables = {{"a", kInt, 0, 1, {0}}, {"b", kFloat, 0, 1, {0}}};
        vars.initTracks[0] = kTrack;
        AiFunction track;
        track.nodes = nodes;
        contentkit::ContainerWriter kit(false);
        kit.AddFile(kInstance, w.Instance(kModel, 0));
        kit.AddFile(kModel, w.Model({{kVars, ".ova"}, {kTrack, ".ofc"}}));
        kit.AddFile(kVars, w.Vars(vars));
        kit.AddFile(kTrack, w.Function(track));
        m_Open = std::make_unique<OpenContainer>(kit.Build(), false);
        m_Instance = AI_LoadInstance(kInstance);
        if (!m_Instance || !m_Instance->pst_Model || m_Instance->pst_Model->ul_NbFunctions < 1) return nullptr;
        return m_Instance->pst_Model->ppst_Functions[0];
    }

    /// Runs the track from its start with the variables set, through the
    /// engine's node loop or through the table node by node.
    Outcome Run(AI_tdst_Function* track, const Case& c, bool cached)
    {
        std::memcpy(m_Instance->puc_Variables, &c.a, 4);
        std::memcpy(m_Instance->puc_Variables + 4, &c.b, 4);
        AI_ResetRegisters();
        AI_gpst_CurrentInstance = AI_gpst_FuncInstance = m_Instance;
        Outcome o;
        AI_tdst_Node* cursor = nullptr;
        try
        {
            if (cached)
                o.status = AI_RunTrack(track, &cursor, 0, 0);
            else
            {
                const kootest::AIRunResult r = kootest::AIRunNodes(track, &cursor);
                o.status = r.end == kootest::AIRunEnd::End ? AI_Cl_EndNode : r.status;
            }
        }
        catch (const kootest::AIFatal& f)
        {
            o.fatal = f.message;
        }
        o.depth = AI_gi_StackDepth;
        for (int32_t i = 0; i < AI_gi_StackDepth && i < 8; ++i)
            o.stack.emplace_back(AI_gast_StackDesc[i].w_Type, uint32_t(AI_Word(AI_gast_StackDesc[i].p_Value)));
        if (AI_gi_StackDepth > 0) o.top = uint32_t(AI_Word(AI_gast_StackDesc[AI_gi_StackDepth - 1].p_Value));
        std::memcpy(&o.a, m_Instance->puc_Variables, 4);
        std::memcpy(&o.b, m_Instance->puc_Variables + 4, 4);
        return o;
    }

    void Check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        AI_tdst_Function* track = Load(c.nodes);
        ASSERT_NE(track, nullptr);
        ASSERT_NE(track->ppfn_Handlers, nullptr) << "a loaded list has its handlers beside it";
        const Outcome cached = Run(track, c, true), table = Run(track, c, false);
        EXPECT_EQ(cached, table) << "the cached handlers against the table";
        if (c.stackDepth >= 0)
        {
            EXPECT_EQ(cached.depth, c.stackDepth) << Describe(cached);
        }
        EXPECT_EQ(!cached.fatal.empty(), c.fatal) << Describe(cached);
        if (c.top != INT64_MIN)
        {
            EXPECT_EQ(int32_t(cached.top), int32_t(c.top)) << Describe(cached);
        }
        AI_FreeInstance(m_Instance);
        m_Instance = nullptr;
        m_Open.reset();
        LOA_ClearAddressTables();
        LOA_InitAddressTables();
    }

    std::unique_ptr<OpenContainer> m_Open;
    AI_tdst_Instance* m_Instance = nullptr;
};

TEST_F(AiInterpDecode, FusedVariableConstantAndOperatorLeaveWhatTheThreeNodesLeave)
{
    const std::vector<Case> cases = {
        {"int + int", {VarA(), Int(5), Key(kAdd)}, 7, 0.0f, 1, 12},
        {"int - int", {VarA(), Int(5), Key(kSub)}, 7, 0.0f, 1, 2},
        {"int * int", {VarA(), Int(3), Key(kMul)}, -1000, 0.0f, 1, -3000},
        {"int / 0 answers 0", {VarA(), Int(0), Key(kDiv)}, 9, 0.0f, 1, 0},
        {"INT_MIN / -1", {VarA(), Int(-1), Key(kDiv)}, INT_MIN, 0.0f, 1, INT_MIN},
        {"or", {VarA(), Int(6), Key(kOr)}, 9, 0.0f, 1, 15},
        {"and", {VarA(), Int(3), Key(kAnd)}, 14, 0.0f, 1, 2},
        {"xor", {VarA(), Int(1), Key(kXor)}, 14, 0.0f, 1, 15},
        {"shift left by 33", {VarA(), Int(33), Key(kShl)}, 3, 0.0f, 1, 6},
        {"shift right of a negative", {VarA(), Int(1), Key(kShr)}, -8, 0.0f, 1, -4},
        {"float + int", {VarB(), Int(2), Key(kAdd)}, 0, 1.5f, 1, int32_t(Bits(3.5f))},
        {"int * float", {VarA(), Float(0.5f), Key(kMul)}, 3, 0.0f, 1, int32_t(Bits(1.5f))},
        {"float bitwise and rounds both", {VarB(), Int(6), Key(kAnd)}, 0, 2.5f, 1, int32_t(Bits(2.0f))},
        {"float / 0", {VarB(), Float(0.0f), Key(kDiv)}, 0, -1.0f, 1, int32_t(Bits(-INFINITY))},
        {"int == int", {VarA(), Int(4), Key(kEq)}, 4, 0.0f, 1, 1},
        {"int >= int", {VarA(), Int(5), Key(kGe)}, 4, 0.0f, 1, 0},
        {"int <= int", {VarA(), Int(5), Key(kLe)}, 4, 0.0f, 1, 1},
        {"int > float rounds the float", {VarA(), Float(2.5f), Key(kGt)}, 3, 0.0f, 1, 1},
        {"float < int", {VarB(), Int(1), Key(kLt)}, 0, 0.75f, 1, 1},
        {"int != int", {VarA(), Int(4), Key(kNe)}, 4, 0.0f, 1, 0},
        {"int = int", {VarA(), Int(5), Key(kAssign)}, 1, 0.0f, 0},
        {"int = float rounds", {VarA(), Float(2.5f), Key(kAssign)}, 1, 0.0f, 0},
        {"float = int converts", {VarB(), Int(3), Key(kAssign)}, 0, 0.5f, 0},
        {"int += int", {VarA(), Int(1), Key(kAddAssign)}, 41, 0.0f, 0},
        {"int /= 0 gives 0", {VarA(), Int(0), Key(kDivAssign)}, 41, 0.0f, 0},
        {"float ^= int rounds", {VarB(), Int(1), Key(kXorAssign)}, 0, 2.5f, 0},
        {"int <<= 33", {VarA(), Int(33), Key(kShlAssign)}, 3, 0.0f, 0},
        // The result feeds the next nodes: b = (a > 10 ? ...) through a jump.
        {"compare and jump", {VarB(), VarA(), Int(10), Key(kGt), Key(kJumpIfFalse, 3), Int(1), Key(kAssign), Int(0)},
         11, 0.0f, 1, 0},
        // A jump onto the constant of a triple runs from there: the
        // operator's left operand is the value pushed before the jump.
        {"jump onto the constant", {Int(100), Key(kJump, 2), VarA(), Int(1), Key(kSub)}, 7, 0.0f, 1, 99},
        // The next triple after a first one.
        {"two triples", {VarA(), Int(2), Key(kMul), VarA(), Int(1), Key(kAdd), Key(kAdd)}, 5, 0.0f, 1, 16},
        // Not fused: two variables, an assignment.
        {"assignment after a variable", {VarA(), VarA(), Int(3), Key(kAssign)}, 5, 0.0f, 1, 3},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(AiInterpDecode, AFusedStepOnAFullStackOrOutsideTheBufferReportsAsTheNodesDo)
{
    // 1,023 values then the triple: the variable still fits, the constant
    // does not; with one value less the whole triple fits.
    std::vector<AiNode> deep(1023, Int(1));
    for (const AiNode& n : {VarA(), Int(1), Key(kAdd)}) deep.push_back(n);
    Check({"stack fills inside the triple", deep, 1, 0.0f, 1024, INT64_MIN, true});
    std::vector<AiNode> deeper(1022, Int(1));
    for (const AiNode& n : {VarA(), Int(1), Key(kAdd)}) deeper.push_back(n);
    Check({"stack full after the triple", deeper, 1, 0.0f, 1023, 2});
    Check({"variable outside the buffer", {{8, kInt, 0, 0x14}, Int(1), Key(kAdd)}, 0, 0.0f, 0, INT64_MIN, true});
}

TEST_F(AiInterpDecode, AnInstanceVariableOutsideATripleReadsAndReportsAsTheTableDoes)
{
    // The variables take 8 bytes: a word at 6 or at -4 is outside them.
    std::vector<AiNode> full(1024, Int(1));
    full.push_back(VarA());
    const Case cases[] = {
        {"int alone", {VarA()}, 7, 0.0f, 1, 7},
        {"float alone", {VarB()}, 0, 1.5f, 1, int32_t(Bits(1.5f))},
        {"two variables", {VarA(), VarB()}, -3, 2.0f, 2, int32_t(Bits(2.0f))},
        // Not a triple (two constants): the assignment writes through the
        // reference the variable node pushed, and the variable reads 7.
        {"assigned through its reference", {VarA(), Int(5), Int(2), Key(kAdd), Key(kAssign), VarA()}, 1, 0.0f, 1, 7},
        {"last word of the buffer", {{4, kInt, 0, 0x14}}, 0, 2.0f, 1, int32_t(Bits(2.0f))},
        {"word across the end", {{6, kInt, 0, 0x14}}, 0, 0.0f, 0, INT64_MIN, true},
        {"word past the end", {{8, kFloat, 0, 0x14}}, 0, 0.0f, 0, INT64_MIN, true},
        {"negative offset", {{-4, kInt, 0, 0x14}}, 0, 0.0f, 0, INT64_MIN, true},
        {"full stack", full, 1, 0.0f, 1024, INT64_MIN, true},
    };
    for (const Case& c : cases) Check(c);
}

}  // namespace
