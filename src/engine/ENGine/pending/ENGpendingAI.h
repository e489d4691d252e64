#pragma once
// AI runtime services the main loop calls; the runtime is not built yet.

#include <cstdint>

#include "ai/AIeval.h"
#include "ai/AIstack.h"
#include "engine/ENGine/pending/ENGpendingCore.h"

/// Scale of game time against real time (1.0 unless a script changes it).
extern float AI_gf_TimeScale;
/// Engine time (s) at which the AI time starts: AI time = TIM_gf_Time - mark.
extern float AI_gf_TimeMark;
/// Nested pauses of the AI time; 0 while it runs.
extern int AI_gi_PauseCount;
/// Game time (µs) at which the AI time was paused; all ones while it runs.
extern uint64_t AI_gull_PauseTimeUs;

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
/// Pause of the AI time: answers 1 for the first nested pause.
int AI_EvalFunc_TIMEPause_C();
/// Resume: answers the pauses left (0 when the last one ended).
int AI_EvalFunc_TIMEResume_C();
/// Creates the type-25 screen effect (a fade-in) with its two durations.
void AI_EvalFunc_SFXCreateType25_C(float first, float second);
void AI_EvalFunc_WORDeactivateObjects_C(int world, int mask);
void AI_EvalFunc_WORActivateObjects_C(int world, int mask);
