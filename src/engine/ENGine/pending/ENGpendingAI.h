#pragma once
// AI runtime services the main loop calls; the runtime is not built yet.

#include <cstdint>

#include "ai/AIeval.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "engine/ENGine/pending/ENGpendingCore.h"

/// Objects destroyed this frame; the engine call empties it.
extern uint32_t AI_gul_NbDestroyedObjects;
/// Scale of game time against real time (1.0 unless a script changes it).
extern float AI_gf_TimeScale;
/// Engine time (s) at which the AI time starts: AI time = TIM_gf_Time - mark.
extern float AI_gf_TimeMark;
/// Nested pauses of the AI time; 0 while it runs.
extern int AI_gi_PauseCount;
/// Game time (µs) at which the AI time was paused; all ones while it runs.
extern uint64_t AI_gull_PauseTimeUs;

/// The object filter of the collision queries and ray casts: true when the
/// object's flag word chosen by the selector holds every required bit and no
/// forbidden bit. Stand-in until the AI runtime lands: selector 0 chooses the
/// identity flags, 1 the status flags, any other the extended record's
/// 16-bit mask word (0 without one).
bool AI_ObjectMaskTest(OBJ_tdst_GameObject* object, uint32_t selector, uint32_t required, uint32_t forbidden);

/// The AI module's shutdown step (save buffer, delayed messages).
void AI_CloseModule();
void AI_Factory_RestoreAll();
/// Clears the AI state tied to the running world.
void AI_ResetWorldState();
/// Clears the AI's grid query parameters.
void AI_ResetGridQuery();
/// Pause of the AI time: answers 1 for the first nested pause.
int AI_EvalFunc_TIMEPause_C();
/// Resume: answers the pauses left (0 when the last one ended).
int AI_EvalFunc_TIMEResume_C();
/// Creates the type-25 screen effect (a fade-in) with its two durations.
void AI_EvalFunc_SFXCreateType25_C(float first, float second);
void AI_EvalFunc_WORDeactivateObjects_C(int world, int mask);
void AI_EvalFunc_WORActivateObjects_C(int world, int mask);
