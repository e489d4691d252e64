#pragma once
// Loading of the AI files and the life of the records built from them.
//
// The loader calls one callback per file while it resolves its pending
// references: instance, model, variables (".ova"), function (".ofc") and
// dynamic-function table (".ttt"). Each checks its file's sizes, counts and
// offsets before it builds anything; damaged content ends in the fatal report
// "AI file corrupt" naming the container and the key. Once the references
// are resolved an instance is prepared: its model's nodes get dispatch rows,
// content keys in constants and variables become handles, and the
// instance's buffers are made (its own saved variables merged in).
//
// A function's reference count is the number of model entries that name
// it; it rises when a model is prepared and drops when the model is freed.

#include <cstdint>

#include "ai/AIcompiled.h"
#include "ai/AIstruct.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- loader callbacks
void* AI_ul_CallbackLoadInstance(uint32_t pos);
void* AI_ul_CallbackLoadModel(uint32_t pos);
void* AI_ul_CallbackLoadVars(uint32_t pos);
void* AI_ul_CallbackLoadFunction(uint32_t pos);
void* AI_ul_CallbackLoadTT(uint32_t pos);

/// Queues the instance file, resolves it with everything it names, prepares
/// and reinitialises the instance; null when nothing was loaded.
AI_tdst_Instance* AI_LoadInstance(uint32_t key);

// ---------------------------------------------------------------- dynamic-function table
/// Parses a ".ttt" text (ends at its NUL); null, or the error text.
const char* AI_ParseDynAIFunctionTT(const char* text);
/// The first entry with that ID, or null.
AI_tdst_DynAIFunction* AI_FindDynAIFunction(int32_t id);
/// Frees every entry; clears the function stack and the frame extent.
void AI_FreeDynAIFunctionTT();
/// Empties the table of what no loaded AI data holds any more, as every
/// world-list load does once the worlds it drops are gone: frees each entry
/// without a body and each whose body lies in a function that only the
/// table holds (its model went). An entry whose body a loaded model (the
/// global instance's, a world's kept by the new list) or a call in progress
/// still holds keeps its index, which its linked calls name; a new entry
/// takes the first slot freed below it.
void AI_FreeUnheldDynAIFunctions();
/// Empties both dynamic node stacks.
void AI_ResetDynAINodeStacks();
/// Links the function bodies and dynamic calls gathered by the fix-up to
/// the table, then empties the stacks.
void AI_ResolveDynAINodes();
/// Nodes on stack 0 (bodies) or 1 (calls), for tests.
uint32_t AI_GetDynAINodeLevel(int stack);

// ---------------------------------------------------------------- preparation
void AI_PrepareInstance(AI_tdst_Instance* instance);
void AI_ResolveModelNodes(AI_tdst_Model* model);
/// Fixes up a function's list once (dispatch rows, keys, strings).
void AI_ResolveNode(AI_tdst_Function* function);
/// Key-reference elements become handles; with typesAreIds the entries'
/// type ids then become type rows.
void AI_ResolveVarValues(uint8_t* buffer, AI_tdst_VarDes* vars, uint32_t count, bool typesAreIds);
void AI_MergeInstanceVars(AI_tdst_Instance* instance);
void AI_AllocInstanceVars(AI_tdst_Instance* instance);

/// The handle of a loaded content key of that kind ("'", "(", "*", "+",
/// "/"): 0 stays 0, the main actors 1 and 2 stay, sound events stay as read;
/// a key that is absent or not loaded gives 0xFFFFFFFF (read as null).
uint32_t AI_ResolveKey(char kind, uint32_t value);
/// The same for the five key-reference kinds; any other value unchanged.
uint32_t AI_ResolveKeyIfRef(char kind, uint32_t value);
bool AI_IsResolvableKeyKind(char kind);
bool AI_CategoryKeepsParam(uint8_t category);


// ---------------------------------------------------------------- life cycle
/// The slot start of a track: -1 (compiled cursor) for a compiled track,
/// else its first node (null without nodes).
inline AI_tdst_Node* AI_TrackStart(const AI_tdst_Function* track)
{
    if (!track) return nullptr;
    if (AI_gb_CompiledMode && track->pfn_CompiledFunction) return AI_Cpst_CompiledCursor;
    return track->pst_Nodes;
}
/// Tracks, cursors and timers back to the model's (not for the global
/// instance), then the variables (the global instance's only with flag 0x20
/// or allVariables).
void AI_ReinitInstance(AI_tdst_Instance* instance, int allVariables);
void AI_ReinitGlobalAI();
/// The copy object gets its own instance of the source object's model.
void AI_CloneInstance(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* copy);
void AI_FreeInstance(AI_tdst_Instance* instance);
void AI_FreeModel(AI_tdst_Model* model);
void AI_FreeVars(AI_tdst_Vars* vars);
/// Size in bytes of the values of a type id; 0 for an id that is no type.
uint32_t AI_TypeSizeOfId(uint32_t type);
/// Row of a type id; -1 for an id that is no type.
int16_t AI_TypeRowOfId(uint32_t type);
