// Preparation of loaded AI records: node fix-up, key resolution, variable
// buffers, and the linking of dynamic calls.

#include "ai/AIload.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIinterp.h"
#include "ai/AIloadfiles.h"
#include "ai/AIstack.h"
#include "base/memory/Allocator.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/EVEnts/EVEload.h"

using namespace ai_load;

namespace
{
// Turns AI records from their loaded form into the one the interpreter runs: ids in nodes and
// variables become table rows, and keys become handles. AI_PrepareInstance drives it, treating a
// model once for all its instances and then giving the instance its buffers. Dynamic calls and
// bodies met while nodes are fixed are only collected on two shared stacks; AI_ResolveDynAINodes
// links them in a later step and empties the stacks. Event-track code takes the same node path
// through EVE_ResolveAIEventData, but without a function behind it.
constexpr uint32_t kNodeStackSize = 6000;
// Stack 0 collects the nodes that start a dynamic function body, stack 1 the nodes that call one.
// The entries point into the node lists themselves, so those lists must stay in place until
// AI_ResolveDynAINodes has run.
std::vector<AI_tdst_Node*> s_NodeStacks[2];
/// The function whose list holds each node of stack 0 (the bodies).
std::vector<AI_tdst_Function*> s_BodyOwners;

[[noreturn]] void InvalidNode()
{
    Fatal("Invalid AI Node. See an engineer");
}

void PushDynNode(int stack, AI_tdst_Node* node, AI_tdst_Function* owner = nullptr)
{
    // The test counts the new node too, so a stack holds at most 5999 nodes.
    if (s_NodeStacks[stack].size() + 1 >= kNodeStackSize) Fatal("Too Many functions called. See an engineer.");
    s_NodeStacks[stack].push_back(node);
    // Grows in step with stack 0, so that one index finds both a body and its owner.
    if (stack == 0) s_BodyOwners.push_back(owner);
}

/// The entry's body is node, in owner's list: the entry holds owner.
void LinkBody(AI_tdst_DynAIFunction* entry, AI_tdst_Node* node, AI_tdst_Function* owner)
{
    // The new reference is taken before the old one is given back; when both are the same
    // function, its count cannot drop to zero in between.
    if (owner) ++owner->w_NbRefs;
    ReleaseFunction(entry->pst_BodyOwner);
    entry->pst_Body = node;
    entry->pst_BodyOwner = owner;
}

/// The part a category's parameter is a row of.
AI_tden_EvalPart ParamPart(uint8_t category)
{
    switch (category)
    {
    case AI_Cuc_CategKeyword: return AI_Cl_PartKeywords;
    case AI_Cuc_CategFunction: return AI_Cl_PartFunctions;
    case AI_Cuc_CategField: return AI_Cl_PartFields;
    default: return AI_Cl_PartTypes;
    }
}

bool HasRow(AI_tden_EvalPart p, uint32_t id)
{
    const uint16_t row = AI_IdToRow(id);
    // Comparing the stored id refuses an id whose computed row belongs to another entry.
    return id <= 0xFFFF && row < AI_gaul_EvalPartRows[p] && AI_gapst_EvalParts[p][row].uw_Id == id;
}

/// The row of id in part p (checked by ValidNodes).
uint16_t CheckedRow(AI_tden_EvalPart p, uint32_t id)
{
    if (!HasRow(p, id)) InvalidNode();
    return AI_IdToRow(id);
}

/// True when every node up to the end node names rows that exist, string
/// constants lie in the data block and dynamic calls are not negative; the
/// list must end with its end node. Event-track code (no function) holds no
/// dynamic function body: its data lives with its track list, and its
/// runner skips no body.
bool ValidNodes(const AI_tdst_Node* nodes, uint32_t count, const AI_tdst_Function* function)
{
    // The last node must be an end node, yet the scan stops at the first one: nodes behind an
    // early end node are not checked, and FixNodes leaves them as loaded.
    if (nodes[count - 1].c_Type != AI_Cuc_CategEndList) return false;
    for (uint32_t i = 0; i < count && nodes[i].c_Type != AI_Cuc_CategEndList; ++i)
    {
        const AI_tdst_Node& n = nodes[i];
        if (!HasRow(AI_Cl_PartCategories, n.c_Type)) return false;
        if (!function && (n.c_Type == AI_Cuc_CategDynBodyStart || n.c_Type == AI_Cuc_CategDynBodyEnd)) return false;
        // w_Param is signed. Without the cast an id from 0x8000 up would widen to a value above
        // 0xFFFF, which HasRow refuses.
        if (!AI_CategoryKeepsParam(n.c_Type) && !HasRow(ParamPart(n.c_Type), uint16_t(n.w_Param))) return false;
        if (n.c_Type == AI_Cuc_CategCallDynFunction && n.w_Param < 0) return false;
        // The cast turns a negative offset into a huge one, so this one comparison covers both
        // ends of the data block.
        if (n.c_Type == AI_Cuc_CategConstant && uint16_t(n.w_Param) == AI_Cw_TypeString &&
            (!function || uint32_t(n.l_Param) >= function->ul_DataSize))
            return false;
    }
    return true;
}

void FixConstant(AI_tdst_Node& node, const AI_tdst_Function* function)
{
    // w_Param must still be the type id here, not yet a row.
    const uint32_t type = uint16_t(node.w_Param);
    if (type == AI_Cw_TypeString)
        node.l_Param = int32_t(AI_StringToValue(reinterpret_cast<const char*>(function->pc_Data + node.l_Param)));
    else
        node.l_Param = int32_t(AI_ResolveKeyIfRef(char(type), uint32_t(node.l_Param)));
}

/// Fixes count valid nodes (ValidNodes) of function (null for event-track
/// code, which carries no data block).
void FixNodes(AI_tdst_Node* nodes, uint32_t count, AI_tdst_Function* function)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        AI_tdst_Node& node = nodes[i];
        // Kept aside because c_Type becomes a row at the end of the loop body, while the tests in
        // between compare ids.
        const uint8_t category = node.c_Type;
        if (category == AI_Cuc_CategEndList)
        {
            node.c_Type = AI_Cuc_RowEndList;
            break;
        }
        if (category == AI_Cuc_CategConstant) FixConstant(node, function);
        // Both kinds are only noted here, so a call and its body may be prepared in either order.
        if (category == AI_Cuc_CategCallDynFunction)
            PushDynNode(1, &node);
        else if (category == AI_Cuc_CategDynBodyStart)
            PushDynNode(0, &node, function);
        if (!AI_CategoryKeepsParam(category)) node.w_Param = int16_t(CheckedRow(ParamPart(category), uint16_t(node.w_Param)));
        node.c_Type = uint8_t(CheckedRow(AI_Cl_PartCategories, category));
    }
    // The mark on the first node stands for the whole list. Without it a second pass would take
    // rows for ids.
    nodes[0].c_Flags |= AI_Cuc_NodeFixedUp;
}

int16_t TypeIdOfRow(int16_t row)
{
    AI_CheckTypeRow(row);
    return int16_t(AI_gapst_EvalParts[AI_Cl_PartTypes][row].uw_Id);
}

const AI_tdst_VarId* FindId(const AI_tdst_Vars* vars, uint32_t id, uint32_t* index)
{
    // With duplicate ids the first one wins; index is left untouched when nothing matches.
    for (uint32_t i = 0; i < vars->ul_NbVars; ++i)
        if (vars->pst_VarIds[i].ul_Id == id)
        {
            *index = i;
            return &vars->pst_VarIds[i];
        }
    return nullptr;
}

/// Copies the saved elements of one own variable over the model's.
void MergeOne(uint8_t* init, const AI_tdst_VarDes& m, const AI_tdst_Vars* own, const AI_tdst_VarDes& o)
{
    // Both types are rows by now: the model's were converted in AI_PrepareInstance, the instance's
    // just before the merge.
    if (m.w_Type != o.w_Type) return;  // a variable that changed type keeps the model's value
    const uint32_t size = AI_TypeSize(m.w_Type);
    // The low 30 bits are the element count. The smaller count is copied: if the model has 10
    // elements and the instance saved 4, elements 4 to 9 keep the model's values. The dimension
    // words are skipped on both sides, so the model's dimensions stay.
    const uint32_t n = std::min(m.ul_NbElems & 0x3FFFFFFFu, o.ul_NbElems & 0x3FFFFFFFu);
    std::memcpy(init + m.ul_Offset + 4 * DimensionWords(m.ul_NbElems),
                own->pc_BufferInit + o.ul_Offset + 4 * DimensionWords(o.ul_NbElems), size_t(n) * size);
}
}  // namespace

bool AI_CategoryKeepsParam(uint8_t category)
{
    // For these categories w_Param is not an id: ValidNodes does not look it up and FixNodes
    // leaves it as read.
    return (category >= 0x10 && category <= 0x12) || category == 0x18 || (category >= 0x1b && category <= 0x1d);
}

bool AI_IsResolvableKeyKind(char kind)
{
    // The characters are type ids: 0x27, 0x28, 0x2a, 0x2b and 0x2f.
    return kind == '\'' || kind == '(' || kind == '*' || kind == '+' || kind == '/';
}

uint32_t AI_ResolveKey(char kind, uint32_t value)
{
    if (value == 0) return 0;
    // For objects, 1 and 2 are not keys but stand for the two main actors, which AI_WordToObject
    // looks up at the time of use.
    if (kind == '(' && (value == 1 || value == 2)) return value;
    if (kind == '/') return value;  // sound events stay as read while sound is not built
    const uint32_t pos = BIG_FindPositionOfKey(value);
    void* address = pos == BIG_C_InvalidKey ? LOA_pv_NotFound : LOA_FindAddressOfPos(pos);
    // A key that leads nowhere gives all ones, which keeps it apart from the 0 of an empty
    // reference.
    if (address == LOA_pv_NotFound || !address) return 0xFFFFFFFFu;
    // The global instance's key names it: as an object, through the object
    // that stands for it.
    if (kind == '(' && address == AI_GlobalInstance()) return AI_Handle_Of(AI_GlobalObject(), AI_tden_HandleKind::Object);
    switch (kind)
    {
    case '\'': return AI_Handle_Of(address, AI_tden_HandleKind::Function);
    case '(': return AI_Handle_Of(address, AI_tden_HandleKind::Object);
    case '*': return AI_Handle_Of(address, AI_tden_HandleKind::Model);
    default: return AI_Handle_Of(address, AI_tden_HandleKind::Network);
    }
}

uint32_t AI_ResolveKeyIfRef(char kind, uint32_t value)
{
    return AI_IsResolvableKeyKind(kind) ? AI_ResolveKey(kind, value) : value;
}

int16_t AI_TypeRowOfId(uint32_t type)
{
    // Closes the gaps between the id ranges, in the order of AI_gast_TypeRows: 0x28 gives 0x28 -
    // 0x25 + 3 = 6, and 0x85 gives 25, the last row. The two must change together.
    if (type >= 0x20 && type <= 0x22) return int16_t(type - 0x20);
    if (type >= 0x25 && type <= 0x30) return int16_t(type - 0x25 + 3);
    if (type == 0x32) return 15;
    if (type >= 0x7c && type <= 0x85) return int16_t(16 + type - 0x7c);
    return -1;
}

uint32_t AI_TypeSizeOfId(uint32_t type)
{
    const int16_t row = AI_TypeRowOfId(type);
    return row < 0 ? 0 : AI_gauc_TypeSizes[row];
}

void AI_ResolveNode(AI_tdst_Function* function)
{
    if (!function || !function->pst_Nodes || (function->pst_Nodes[0].c_Flags & AI_Cuc_NodeFixedUp)) return;
    // The whole list is checked before any node is changed. A bad list in a function is fatal,
    // unlike one in event-track code.
    if (!ValidNodes(function->pst_Nodes, function->ul_NbNodes, function)) InvalidNode();
    FixNodes(function->pst_Nodes, function->ul_NbNodes, function);
    AI_DecodeNodes(function);
}

std::vector<AI_tdst_Function*> ai_load::UnlistedFunctions(const AI_tdst_Model* model)
{
    std::vector<AI_tdst_Function*> out;
    const AI_tdst_Vars* vars = model->pst_VarDes;
    if (!vars) return out;
    auto add = [&](AI_tdst_Function* f) {
        if (!f) return;
        for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
            if (model->ppst_Functions[i] == f) return;
        // Duplicates are kept: an unlisted function used by two tracks comes out twice and is
        // counted twice by AI_PrepareInstance.
        out.push_back(f);
    };
    for (AI_tdst_Function* f : vars->apst_InitTracks) add(f);
    for (uint32_t e = 0; e < vars->ul_NbEventProcs; ++e) add(vars->ppst_EventProcs[e]);
    return out;
}

void AI_ResolveModelNodes(AI_tdst_Model* model)
{
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i) AI_ResolveNode(model->ppst_Functions[i]);
    // Tracks and procedures are normally listed among the functions too.
    if (AI_tdst_Vars* vars = model->pst_VarDes)
    {
        for (AI_tdst_Function* f : vars->apst_InitTracks) AI_ResolveNode(f);
        for (uint32_t e = 0; e < vars->ul_NbEventProcs; ++e) AI_ResolveNode(vars->ppst_EventProcs[e]);
    }
}

void AI_ResolveVarValues(uint8_t* buffer, AI_tdst_VarDes* vars, uint32_t count, bool typesAreIds)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        AI_tdst_VarDes& d = vars[i];
        // Keys are recognised by type id, so a type already turned into a row is translated back
        // first. Types converted by an earlier call need typesAreIds false.
        const int16_t id = typesAreIds ? d.w_Type : TypeIdOfRow(d.w_Type);
        if (AI_IsResolvableKeyKind(char(id)))
        {
            // Values start behind the dimension words. A one-dimensional array of 3 at offset 16
            // has its keys at 20, 24 and 28.
            uint8_t* at = buffer + d.ul_Offset + 4 * DimensionWords(d.ul_NbElems);
            for (uint32_t e = 0; e < (d.ul_NbElems & 0x3FFFFFFFu); ++e, at += 4)
            {
                uint32_t v;
                std::memcpy(&v, at, 4);
                v = AI_ResolveKey(char(id), v);
                std::memcpy(at, &v, 4);
            }
        }
        // The loader accepted only type ids that have a row.
        if (typesAreIds) d.w_Type = AI_TypeRowOfId(uint16_t(id));
    }
}

void AI_MergeInstanceVars(AI_tdst_Instance* instance)
{
    const AI_tdst_Vars* model = instance->pst_Model->pst_VarDes;
    AI_tdst_Vars* own = instance->pst_VarDes;
    // The model's values go in first, so variables the instance did not save keep them. The
    // model's keys must already be resolved.
    std::memcpy(instance->pc_VarsBufferInit, model->pc_BufferInit, model->ul_SizeBufferInit);
    AI_ResolveVarValues(own->pc_BufferInit, own->pst_VarsInfos, own->ul_NbVars, true);
    uint32_t matched = 0;
    // Stops early once every own variable has found its place.
    for (uint32_t i = 0; i < model->ul_NbVars && matched < own->ul_NbVars; ++i)
    {
        uint32_t o = 0;
        if (!FindId(own, model->pst_VarIds[i].ul_Id, &o)) continue;
        ++matched;
        MergeOne(instance->pc_VarsBufferInit, model->pst_VarsInfos[i], own, own->pst_VarsInfos[o]);
    }
}

void AI_AllocInstanceVars(AI_tdst_Instance* instance)
{
    if (instance->puc_Variables) return;
    ++instance->pst_Model->w_NbRefs;
    const AI_tdst_Vars* vars = instance->pst_Model->pst_VarDes;
    const uint32_t size = vars ? vars->ul_SizeBufferInit : 0;
    if (size)
    {
        // Only the init buffer is filled here; puc_Variables just gets its room, of the same size.
        instance->pc_VarsBufferInit = New<uint8_t>(size);
        instance->puc_Variables = New<uint8_t>(size);
        instance->ul_VariableSize = size;
        if (instance->pst_VarDes)
            AI_MergeInstanceVars(instance);
        else
            std::memcpy(instance->pc_VarsBufferInit, vars->pc_BufferInit, size);
    }
    if (instance->pst_VarDes)
    {
        // The saved values now live in the init buffer, so the loaded record is no longer needed.
        // It also goes when the model has no variables.
        AI_FreeVars(instance->pst_VarDes);
        instance->pst_VarDes = nullptr;
    }
}

void AI_PrepareInstance(AI_tdst_Instance* instance)
{
    if (!instance) return;
    if (!instance->pst_Model)
    {
        // Nothing else may own what the variables of an instance without a
        // model loaded: it holds them itself until it is freed.
        if (instance->pst_VarDes && !instance->c_OwnVarsHoldFunctions)
        {
            ai_load::HoldVarsFunctions(instance->pst_VarDes);
            instance->c_OwnVarsHoldFunctions = 1;
        }
        return;
    }
    AI_tdst_Model* model = instance->pst_Model;
    // Must come before AI_AllocInstanceVars, whose merge copies the model's resolved values and
    // compares type rows.
    if (!model->c_PostProcessed)
    {
        AI_ResolveModelNodes(model);
        if (AI_tdst_Vars* vars = model->pst_VarDes)
            AI_ResolveVarValues(vars->pc_BufferInit, vars->pst_VarsInfos, vars->ul_NbVars, true);
        // The model takes one reference for each filled entry of its list, then one for each track
        // or procedure outside it.
        for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
            if (model->ppst_Functions[i]) ++model->ppst_Functions[i]->w_NbRefs;
        for (AI_tdst_Function* f : ai_load::UnlistedFunctions(model)) ++f->w_NbRefs;
        model->c_PostProcessed = 1;
    }
    AI_AllocInstanceVars(instance);
}

// ---------------------------------------------------------------- dynamic calls

void AI_ResetDynAINodeStacks()
{
    s_NodeStacks[0].clear();
    s_NodeStacks[1].clear();
    s_BodyOwners.clear();
}

uint32_t AI_GetDynAINodeLevel(int stack)
{
    // The mask folds any argument onto the two stacks.
    return uint32_t(s_NodeStacks[stack & 1].size());
}

void AI_ResolveDynAINodes()
{
    for (int stack = 0; stack < 2; ++stack)
        for (size_t k = 0; k < s_NodeStacks[stack].size(); ++k)
        {
            AI_tdst_Node* node = s_NodeStacks[stack][k];
            if (!node) Fatal("CRASH Expected");
            int32_t id = node->w_Param;
            if (id < 0) Fatal("Unknown function ID Ref");
            // A slot a list load emptied names no entry: the parameter is the ID.
            if (id < AI_i_DynAIFunctionTTLevel && AI_gpast_DynAIFunctionTT[id]) id = AI_gpast_DynAIFunctionTT[id]->l_Id;
            AI_tdst_DynAIFunction* entry = AI_FindDynAIFunction(id);
            // An ID without an entry is no error; the node keeps its parameter.
            if (!entry) continue;
            if (stack == 0)
                LinkBody(entry, node, s_BodyOwners[k]);
            else
                node->w_Param = int16_t(entry->l_Index);
        }
    AI_ResetDynAINodeStacks();
    // The function stack is emptied as well, so this must not run while a dynamic function is
    // executing.
    std::memset(AI_gapst_FunctionStack, 0, sizeof AI_gapst_FunctionStack);
    AI_gi_FunctionStackLevel = 0;
}

void EVE_ResolveAIEventData(EVE_tdst_Event* event)
{
    if (!event || !event->ul_Data) return;
    auto* block = reinterpret_cast<uint8_t*>(event->ul_Data);
    uint32_t size;
    std::memcpy(&size, block, 4);
    // The reader stored a size word of 4 + 8 per node.
    auto* nodes = reinterpret_cast<AI_tdst_Node*>(block + 4);
    // A size word of 28 means (28 - 4) / 8 = 3 nodes.
    const uint32_t count = (size - 4) / 8;
    if (nodes[0].c_Flags & AI_Cuc_NodeFixedUp) return;
    if (!ValidNodes(nodes, count, nullptr))
    {
        ERR_LogPrintf("[Content error] event-track AI code of %u nodes is not a valid node list; the event runs none\n",
                      count);
        // With ul_Data at 0, later calls return at the first test.
        event->ul_Data = 0;
        return;
    }
    // The null function is fine here because ValidNodes has refused string constants and dynamic
    // bodies, the nodes that would need one.
    FixNodes(nodes, count, nullptr);
}
