// Node assembler and test node loop.

#include "AIAssembler.h"

#include <cstring>
#include <stdexcept>

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIinterp.h"
#include "ai/AIstack.h"
#include "sdk/ERRors/ERRlog.h"

namespace kootest
{
namespace
{
// Builds an AI node list step by step and runs it against the interpreter's globals. The builder
// calls append nodes holding symbolic ids and note the positions of strings, labels, jumps and
// bodies. Finish then turns ids into dispatch rows, resolves those positions and yields a function
// record that points into the assembler's own node vector, so the assembler must outlive every use
// of it. An AIDynTable has to exist before Finish if bodies are to be linked, and AIPrepare has to
// run before Finish because it builds the row table.
bool KeepsParam(uint8_t category)
{
    // For these categories the parameter is not an id, so Finish leaves it as written: 0x12 keeps
    // it, 0x13 has it mapped to a row.
    return (category >= 0x10 && category <= 0x12) || category == 0x18 || (category >= 0x1b && category <= 0x1d);
}
}  // namespace

AINodeAssembler::AINodeAssembler() = default;

AINodeAssembler::~AINodeAssembler()
{
    if (!m_Function) return;
    // Handles are dropped while the function and its strings still exist, before the data block is
    // freed.
    AI_Handle_Forget(m_Function.get());
    for (const auto& s : m_Strings) AI_Handle_Forget(m_Function->pc_Data + s.second);
    delete[] m_Function->pc_Data;
}

AINodeAssembler& AINodeAssembler::Node(uint8_t category, int32_t param, int32_t value)
{
    // The narrowing to 16 bits loses nothing for ids, since Finish casts back to uint16_t before
    // the row lookup.
    m_Nodes.push_back(AI_tdst_Node{value, int16_t(param), 0, category});
    return *this;
}

AINodeAssembler& AINodeAssembler::Const(int32_t value, uint16_t type)
{
    return Node(AI_Cuc_CategConstant, type, value);
}

AINodeAssembler& AINodeAssembler::ConstF(float value)
{
    int32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f is stored as 0x3F800000.
    std::memcpy(&bits, &value, 4);
    return Const(bits, ai::Float);
}

AINodeAssembler& AINodeAssembler::String(const std::string& text)
{
    // Both positions are taken before anything is appended. Adding "ab" and then "c" records data
    // offsets 0 and 3, as each text carries its terminator.
    m_Strings.emplace_back(m_Nodes.size(), m_Data.size());
    m_Data += text;
    m_Data.push_back('\0');
    return Const(0, ai::String);
}

AINodeAssembler& AINodeAssembler::Key(uint16_t keyword, int32_t operand)
{
    return Node(AI_Cuc_CategKeyword, keyword, operand);
}

AINodeAssembler& AINodeAssembler::Func(uint16_t id)
{
    return Node(AI_Cuc_CategFunction, id, 0);
}

AINodeAssembler& AINodeAssembler::Field(uint16_t id)
{
    return Node(AI_Cuc_CategField, id, 0);
}

AINodeAssembler& AINodeAssembler::Local(int32_t offset, uint16_t type)
{
    return Node(AI_Cuc_CategLocalVar, type, offset);
}

AINodeAssembler& AINodeAssembler::LocalArray(int dims, int32_t offset, uint16_t type)
{
    // Relies on the array categories having consecutive ids, one per dimension count from 1 up.
    return Node(uint8_t(AI_Cuc_CategLocalArray1D + dims - 1), type, offset);
}

AINodeAssembler& AINodeAssembler::Var(int32_t offset, uint16_t type)
{
    return Node(AI_Cuc_CategInstanceVar, type, offset);
}

AINodeAssembler& AINodeAssembler::VarArray(int dims, int32_t offset, uint16_t type)
{
    return Node(uint8_t(AI_Cuc_CategInstanceArray1D + dims - 1), type, offset);
}

AINodeAssembler& AINodeAssembler::ArrayDecl(int32_t offset, uint16_t type)
{
    return Node(AI_Cuc_CategLocalArrayDecl, type, offset);
}

AINodeAssembler& AINodeAssembler::Text(uint32_t key, uint16_t index)
{
    return Node(AI_Cuc_CategTextConstant, int16_t(index), int32_t(key));
}

AINodeAssembler& AINodeAssembler::Call(int16_t ttIndex)
{
    return Node(AI_Cuc_CategCallDynFunction, ttIndex, 0);
}

AINodeAssembler& AINodeAssembler::EndArgs()
{
    return Node(AI_Cuc_CategEndArgs, 0, 0);
}

AINodeAssembler& AINodeAssembler::BodyStart(int16_t ttIndex)
{
    m_Bodies.emplace_back(ttIndex, m_Nodes.size());
    return Node(AI_Cuc_CategDynBodyStart, ttIndex, 0);
}

AINodeAssembler& AINodeAssembler::BodyEnd()
{
    return Node(AI_Cuc_CategDynBodyEnd, 0, 0);
}

AINodeAssembler& AINodeAssembler::Label(const std::string& name)
{
    // Marks the node added next. Reusing a name moves the label, and every jump to it then goes to
    // the last position.
    m_Labels[name] = m_Nodes.size();
    return *this;
}

AINodeAssembler& AINodeAssembler::JumpTo(uint16_t keyword, const std::string& label)
{
    // The zero operand is filled in later, so a label may be defined after the jumps that use it.
    m_Jumps.emplace_back(m_Nodes.size(), label);
    return Key(keyword, 0);
}

AI_tdst_Node* AINodeAssembler::At(const std::string& label)
{
    // Needs Finish to have run, and throws std::out_of_range for an unknown label.
    return m_Function->pst_Nodes + m_Labels.at(label);
}

std::vector<AI_tdst_Node> AINodeAssembler::FileNodes() const
{
    std::vector<AI_tdst_Node> nodes = m_Nodes;
    for (const auto& j : m_Jumps) nodes[j.first].l_Param = int32_t(m_Labels.at(j.second)) - int32_t(j.first);
    for (const auto& s : m_Strings) nodes[s.first].l_Param = int32_t(s.second);
    return nodes;
}

AI_tdst_Function* AINodeAssembler::Finish()
{
    // Appended first so that a label placed after the last node has a target, and so that the
    // vector no longer grows once pointers into it are handed out.
    Node(AI_Cuc_CategEndList, 0, 0);
    // Distances count from the jump node itself: a jump at node 5 to a label at node 2 gets -3.
    for (const auto& j : m_Jumps) m_Nodes[j.first].l_Param = int32_t(m_Labels.at(j.second)) - int32_t(j.first);
    for (AI_tdst_Node& n : m_Nodes)
    {
        // KeepsParam tests the id, so it is read before c_Type becomes a row. A second Finish
        // would map rows as if they were ids.
        const uint8_t category = n.c_Type;
        if (!KeepsParam(category)) n.w_Param = int16_t(AI_IdToRow(uint16_t(n.w_Param)));
        n.c_Type = uint8_t(AI_IdToRow(category));
    }
    m_Nodes.front().c_Flags |= AI_Cuc_NodeFixedUp;
    m_Function = std::make_unique<AI_tdst_Function>();
    m_Function->pst_Nodes = m_Nodes.data();
    m_Function->ul_NbNodes = uint32_t(m_Nodes.size());
    m_Function->pc_Data = new uint8_t[m_Data.size() + 1];
    std::memcpy(m_Function->pc_Data, m_Data.data(), m_Data.size());
    for (const auto& s : m_Strings)
        m_Nodes[s.first].l_Param = int32_t(AI_StringToValue(reinterpret_cast<const char*>(m_Function->pc_Data + s.second)));
    // A body whose index lies outside the installed table is skipped silently.
    for (const auto& b : m_Bodies)
        if (b.first >= 0 && b.first < AI_i_DynAIFunctionTTLevel) AI_gpast_DynAIFunctionTT[b.first]->pst_Body = &m_Nodes[b.second];
    m_Function->w_NbRefs = 1;
    return m_Function.get();
}

AIDynTable::AIDynTable(int count) : m_Entries(size_t(count))
{
    for (int i = 0; i < count; ++i)
    {
        m_Entries[size_t(i)].l_Index = i;
        m_Entries[size_t(i)].l_Id = 1000 + i;
        // The vector is never resized, so these pointers hold until the destructor clears them.
        AI_gpast_DynAIFunctionTT[i] = &m_Entries[size_t(i)];
    }
    AI_i_DynAIFunctionTTLevel = count;
}

AIDynTable::~AIDynTable()
{
    for (size_t i = 0; i < m_Entries.size(); ++i) AI_gpast_DynAIFunctionTT[i] = nullptr;
    AI_i_DynAIFunctionTTLevel = 0;
}

AIRunResult AIRunNodes(AI_tdst_Function* function, AI_tdst_Node** cursor, uint64_t budget)
{
    AI_gpst_CurrentFunction = function;
    AI_gst_RunningList = AI_ListOf(function);
    AI_gppst_CurrentNode = cursor;
    AI_tdst_Node* node = *cursor ? *cursor : function->pst_Nodes;
    // The end node must be reached within the budget: three plain nodes need a budget of 4 to
    // report End, with a count of 3.
    for (uint64_t n = 0; n < budget; ++n)
    {
        if (node->c_Type == AI_Cuc_RowEndList) return {AIRunEnd::End, 0, n};
        if (node->c_Type == AI_Cuc_RowBodyStart)
        {
            // Stepping over a whole body uses up one unit of the budget.
            node = AI_FindBodyEnd(node) + 1;
            continue;
        }
        node = AI_EvalNode(node);
        // A handler returns either the next node or a status code carried in the pointer value, so
        // this test must come before node is dereferenced.
        if (AI_IsStatus(node)) return {AIRunEnd::Status, int(reinterpret_cast<uintptr_t>(node)), n + 1};
    }
    return {AIRunEnd::Budget, 0, budget};
}

namespace
{
void ThrowFatal(const char*, const char* message)
{
    throw AIFatal{message};
}
}  // namespace

void AIPrepare()
{
    static const bool s_Built = [] {
        AI_BuildIdToRow();
        return true;
    }();
    (void)s_Built;
    ERR_SetFatalHook(&ThrowFatal);
    // Runs on every call, unlike the table build, because a fatal throw can leave the registers in
    // the middle of a run.
    AI_ResetRegisters();
}

}  // namespace kootest
