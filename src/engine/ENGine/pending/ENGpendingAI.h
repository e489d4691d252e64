#pragma once
// AI runtime services the main loop calls; the runtime is not built yet.

#include <cstdint>

#include "ai/AIeval.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFtime.h"
#include "engine/ENGine/pending/ENGpendingCore.h"

/// Objects destroyed this frame; the engine call empties it.
extern uint32_t AI_gul_NbDestroyedObjects;

/// The object filter of the collision queries and ray casts: true when the
/// object's flag word chosen by the selector holds every required bit and no
/// forbidden bit. Stand-in until the AI runtime lands: selector 0 chooses the
/// identity flags, 1 the status flags, any other the extended record's
/// 16-bit mask word (0 without one).
bool AI_ObjectMaskTest(OBJ_tdst_GameObject* object, uint32_t selector, uint32_t required, uint32_t forbidden);

/// The AI module's shutdown step (save buffer, delayed messages).
void AI_CloseModule();
void AI_RunInstance(AI_tdst_Instance* instance);
void AI_RunWorld(WOR_tdst_World* world);
void AI_TriggerEvent(OBJ_tdst_GameObject* object, int event);
/// Runs count AI nodes (8 bytes each, ending with the node of kind 31) with
/// object as the interpreter's current object (event tracks' AI events).
void AI_RunNodeList(OBJ_tdst_GameObject* object, const uint8_t* nodes, uint32_t count);
int AI_TriggerEventAll(WOR_tdst_World* world, int event);
void AI_Factory_RestoreAll();
void AI_ReinitInstance(AI_tdst_Instance* instance, int mode);
void AI_ResolveDynAINodes();
void AI_ResetDynAINodeStacks();
/// Clears the AI state tied to the running world.
void AI_ResetWorldState();
void AI_FreeDynAIFunctionTT();
/// Clears the AI's grid query parameters.
void AI_ResetGridQuery();
/// Reads the AI instance of the key (through the speed-mode stream when one
/// runs); null when there is none.
AI_tdst_Instance* AI_LoadInstance(uint32_t key);
void AI_FreeInstance(AI_tdst_Instance* instance);
/// Creates the type-25 screen effect (a fade-in) with its two durations.
void AI_EvalFunc_SFXCreateType25_C(float first, float second);
void AI_EvalFunc_WORDeactivateObjects_C(int world, int mask);
void AI_EvalFunc_WORActivateObjects_C(int world, int mask);
