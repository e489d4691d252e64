// Reinitialisation, cloning and freeing of AI instances and models.

#include "ai/AIload.h"

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIloadfiles.h"
#include "ai/AIstack.h"
#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

using namespace ai_load;

namespace
{
// Accepts null, so callers can pass arrays that were never allocated, such as the nodes of a
// function that has none.
void FreeBlock(void* block)
{
    if (block) MEM_Free(block);
}

/// Frees a function whose last reference went: its string handles, nodes,
/// data block and record.
void FreeFunction(AI_tdst_Function* f)
{
    for (uint32_t i = 0; f->pst_Nodes && i < f->ul_NbNodes; ++i)
    {
        const AI_tdst_Node& n = f->pst_Nodes[i];
        // The flag on node 0 speaks for the whole list. Before the fix-up a string constant does
        // not hold a handle value yet, so forgetting it then would act on raw file data.
        if ((f->pst_Nodes[0].c_Flags & AI_Cuc_NodeFixedUp) && n.c_Type == AI_IdToRow(AI_Cuc_CategConstant) &&
            n.w_Param == AI_Cw_RowString)
            AI_Handle_Forget(AI_ValueToString(uint32_t(n.l_Param)));
    }
    AI_Handle_Forget(f);
    FreeBlock(f->pst_Nodes);
    FreeBlock(f->ppfn_Handlers);
    FreeBlock(f->pc_Data);
    MEM_Free(f);
}

// Calls f once per mention, not once per function: one named by two tracks is visited twice.
// Holding and releasing therefore balance as long as both walk the same variables.
template <typename F>
void ForEachNamedFunction(const AI_tdst_Vars* vars, F f)
{
    if (!vars) return;
    for (AI_tdst_Function* track : vars->apst_InitTracks)
        if (track) f(track);
    for (uint32_t e = 0; e < vars->ul_NbEventProcs; ++e)
        if (vars->ppst_EventProcs[e]) f(vars->ppst_EventProcs[e]);
}

// Starts as a shallow copy, then gives the copy its own buffers, because AI_FreeVars frees them
// for each record. The track pointers still name the same functions.
AI_tdst_Vars* CopyVars(const AI_tdst_Vars* from)
{
    auto* to = New<AI_tdst_Vars>();
    *to = *from;
    to->pc_BufferInit = from->ul_SizeBufferInit ? New<uint8_t>(from->ul_SizeBufferInit) : nullptr;
    if (to->pc_BufferInit) std::memcpy(to->pc_BufferInit, from->pc_BufferInit, from->ul_SizeBufferInit);
    to->pst_VarsInfos = from->ul_NbVars ? New<AI_tdst_VarDes>(from->ul_NbVars) : nullptr;
    to->pst_VarIds = from->ul_NbVars ? New<AI_tdst_VarId>(from->ul_NbVars) : nullptr;
    if (from->ul_NbVars)
    {
        std::memcpy(to->pst_VarsInfos, from->pst_VarsInfos, sizeof(AI_tdst_VarDes) * from->ul_NbVars);
        std::memcpy(to->pst_VarIds, from->pst_VarIds, sizeof(AI_tdst_VarId) * from->ul_NbVars);
    }
    // The event procedure array is dropped rather than shared, as freeing both records would free
    // it twice.
    to->ul_NbEventProcs = 0;
    to->ppst_EventProcs = nullptr;
    return to;
}
}  // namespace

void ai_load::HoldVarsFunctions(const AI_tdst_Vars* vars)
{
    ForEachNamedFunction(vars, [](AI_tdst_Function* f) { ++f->w_NbRefs; });
}

// Takes back one reference. A count of 2 drops to 1 and the function stays; a count of 1 drops to
// 0, and the function is unregistered and freed.
void ai_load::ReleaseFunction(AI_tdst_Function* f)
{
    if (!f || --f->w_NbRefs > 0) return;
    LOA_UnregisterAddress(f);
    FreeFunction(f);
}

// Has to run before AI_FreeVars, which frees the event procedure array walked here.
void ai_load::ReleaseVarsFunctions(const AI_tdst_Vars* vars)
{
    ForEachNamedFunction(vars, [](AI_tdst_Function* f) { ReleaseFunction(f); });
}

void AI_ReinitInstance(AI_tdst_Instance* instance, int allVariables)
{
    if (!instance || !instance->pst_Model) return;
    instance->pst_FactoryData = nullptr;
    const AI_tdst_Vars* vars = instance->pst_Model->pst_VarDes;
    const bool global = instance == AI_GlobalInstance();
    // The global instance keeps its tracks, wait timers and event registrations.
    if (!global)
    {
        for (int n = 0; n < 5; ++n)
        {
            AI_tdst_Function* track = vars ? vars->apst_InitTracks[n] : nullptr;
            instance->aul_TrackFunctions[n] = AI_FunctionToValue(track);
            instance->apst_CurrentNode[n] = AI_TrackStart(track);
            instance->af_WaitTimers[n] = 0.0f;
        }
        FreeBlock(instance->pst_EventRegistrations);
        instance->pst_EventRegistrations = nullptr;
        instance->ul_NbEventRegistrations = 0;
    }
    if (!vars || !instance->puc_Variables) return;
    // The instance's own init values win over the model's; the model's offsets apply to both
    // buffers.
    const uint8_t* init = instance->pc_VarsBufferInit ? instance->pc_VarsBufferInit : vars->pc_BufferInit;
    for (uint32_t i = 0; i < vars->ul_NbVars; ++i)
    {
        const AI_tdst_VarDes& d = vars->pst_VarsInfos[i];
        // allVariables matters for the global instance only: with 0, a variable lacking the flag
        // keeps its current value.
        if (global && !(d.c_Flags & AI_Cuc_VarResetWithGlobal) && !allVariables) continue;
        // Dimension words come before the elements, and the low 30 bits give the element count.
        // One dimension word and five 4-byte elements make 4 + 20 = 24 bytes.
        const size_t span = 4 * DimensionWords(d.ul_NbElems) + size_t(d.ul_NbElems & 0x3FFFFFFFu) * AI_TypeSize(d.w_Type);
        std::memcpy(instance->puc_Variables + d.ul_Offset, init + d.ul_Offset, span);
    }
}

void AI_ReinitGlobalAI()
{
    AI_gul_SizeLocalStack = 0;
    AI_gi_StackDepth = AI_gi_StackOffset = 0;
    AI_gi_ParamStackDepth = AI_gi_ParamStackOffset = 0;
    AI_ReinitInstance(AI_GlobalInstance(), 1);
}

void AI_CloneInstance(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* copy)
{
    const AI_tdst_Instance* from = AI_InstanceOfObject(source);
    if (!from || !copy || !copy->pst_Extended) return;
    // Without this stop the copy of the init values below would read from a null buffer.
    if (!from->pc_VarsBufferInit && from->ul_VariableSize)
        Fatal("Invalid Instance Variable buffer");
    auto* to = New<AI_tdst_Instance>();
    *to = *from;
    to->pst_EventRegistrations = nullptr;
    to->ul_NbEventRegistrations = 0;
    // The clone gets blocks of its own. The source's current values are not taken over: the
    // AI_ReinitInstance call at the end fills the variables from the init values.
    to->pc_VarsBufferInit = to->puc_Variables = nullptr;
    if (from->ul_VariableSize)
    {
        to->pc_VarsBufferInit = New<uint8_t>(from->ul_VariableSize);
        to->puc_Variables = New<uint8_t>(from->ul_VariableSize);
        std::memcpy(to->pc_VarsBufferInit, from->pc_VarsBufferInit, from->ul_VariableSize);
    }
    if (from->pst_VarDes) to->pst_VarDes = CopyVars(from->pst_VarDes);
    // CopyVars dropped the event procedures, so only the tracks are counted here; AI_FreeInstance
    // later releases over the same shortened record.
    if (to->c_OwnVarsHoldFunctions) HoldVarsFunctions(to->pst_VarDes);
    if (to->pst_Model) ++to->pst_Model->w_NbRefs;
    copy->pst_Extended->pst_AI = to;
    AI_ReinitInstance(to, 0);
}

void AI_FreeVars(AI_tdst_Vars* vars)
{
    if (!vars) return;
    LOA_UnregisterAddress(vars);
    FreeBlock(vars->pc_BufferInit);
    FreeBlock(vars->pst_VarsInfos);
    FreeBlock(vars->pst_VarIds);
    FreeBlock(vars->ppst_EventProcs);
    MEM_Free(vars);
}

void AI_FreeModel(AI_tdst_Model* model)
{
    if (!model) return;
    // Tracks and procedures the variables name outside the function array
    // are held like the array's functions.
    const std::vector<AI_tdst_Function*> unlisted = ai_load::UnlistedFunctions(model);
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
    {
        // A function that another holder keeps alive is unregistered too; only its record
        // survives.
        if (model->ppst_Functions[i]) LOA_UnregisterAddress(model->ppst_Functions[i]);
        cLoader::Yield("AI_FreeModel", 0, i);
    }
    for (AI_tdst_Function* f : unlisted) LOA_UnregisterAddress(f);
    LOA_UnregisterAddress(model);
    AI_Handle_Forget(model);
    AI_FreeVars(model->pst_VarDes);
    cLoader::Yield("AI_FreeModel", 1, 0);
    // Only a prepared model holds references on its functions.
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
    {
        AI_tdst_Function* f = model->ppst_Functions[i];
        // The count is lowered only once the two tests before it pass. FreeFunction is enough here
        // because the address was unregistered above.
        if (f && model->c_PostProcessed && --f->w_NbRefs <= 0) FreeFunction(f);
    }
    for (AI_tdst_Function* f : unlisted)
        if (model->c_PostProcessed && --f->w_NbRefs <= 0) FreeFunction(f);
    FreeBlock(model->ppst_Functions);
    MEM_Free(model);
}

void AI_FreeInstance(AI_tdst_Instance* instance)
{
    if (!instance) return;
    AI_ForgetRuns(instance);
    cLoader::Yield("AI_FreeInstance", 0, 0);
    // An instance without a model is freed all the same: nothing else owns it.
    if (instance->pst_Model && --instance->pst_Model->w_NbRefs == 0) AI_FreeModel(instance->pst_Model);
    cLoader::Yield("AI_FreeInstance", 1, 0);
    LOA_UnregisterAddress(instance);
    AI_Handle_Forget(instance);
    AI_ForgetGlobalObject(instance);
    FreeBlock(instance->pst_EventRegistrations);
    // These functions have references of their own, so they outlive the model released above. They
    // must be let go while the event procedure array still exists.
    if (instance->c_OwnVarsHoldFunctions) ReleaseVarsFunctions(instance->pst_VarDes);
    AI_FreeVars(instance->pst_VarDes);
    FreeBlock(instance->pc_VarsBufferInit);
    FreeBlock(instance->puc_Variables);
    cLoader::Yield("AI_FreeInstance", 2, 0);
    MEM_Free(instance);
}
