#pragma once
// C implementations of the AI control functions that compiled scripts call.
// Functions on a slot of the function instance read AI_gpst_FuncInstance;
// those on the running slot read AI_gpst_CurrentInstance and
// AI_gi_CurrentTrack. A slot outside 0 to 4 (main actors: 0 and 1) ends in
// the fatal report naming the function id and the running function's key.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Function;
struct AI_tdst_Model;

/// A vector of three numbers (integers converted by the handler).
MATH_tdst_Vector AI_EvalFunc_MATHMakeVector_C(float x, float y, float z);

/// 1 on one AI pass in 2, 5 or 11 for the object: (pass counter + the
/// object's fixed phase) is a multiple of n.
int32_t AI_EvalFunc_AIOneFrameIn2_C(OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_AIOneFrameIn5_C(OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_AIOneFrameIn11_C(OBJ_tdst_GameObject* object);

/// Whether the function instance's slot runs the track.
int32_t AI_EvalFunc_AITrackIs_C(int32_t slot, AI_tdst_Function* track);
/// The function instance's slot takes the track from its start; a slot
/// already running it keeps its cursor.
void AI_EvalFunc_AITrackChange_C(int32_t slot, AI_tdst_Function* track);
/// Empties the function instance's slot (track null, cursor 0).
void AI_EvalFunc_AITrackClear_C(int32_t slot);
/// AITrackChange for the running slot: the track being run goes on until it
/// returns.
void AI_EvalFunc_AITrackCurChange_C(AI_tdst_Function* track);
/// Empties the running slot; returns run status 0.
int32_t AI_EvalFunc_AITrackCurClear_C();
/// The running track: 1000 (go on). Another: the running slot and the
/// current function take it from its start; 5 (run the slot again now).
/// Fatal inside a dynamic function.
int32_t AI_EvalFunc_AITrackCurChangeNow_C(AI_tdst_Function* track);
/// Runs the function now from its start, its locals above the running
/// function's: a run status 1, 3, 4 or 5 from it is passed on (the caller's
/// track ends as it says), anything else gives 1000 (go on). A null function
/// runs nothing. Fatal inside a dynamic function and past 32 nested runs.
int32_t AI_EvalFunc_AIExecute_C(AI_tdst_Function* function);
/// The current instance's track in the slot.
AI_tdst_Function* AI_EvalFunc_AITrackGet_C(int32_t slot);
/// Whether the object's instance uses the model (false without one).
int32_t AI_EvalFunc_AIHasModel_C(OBJ_tdst_GameObject* object, AI_tdst_Model* model);
/// The object's AI order byte = the low 8 bits of order.
void AI_EvalFunc_AISetOrder_C(OBJ_tdst_GameObject* object, int32_t order);
/// The target's instance runs procedure as registrant on its event.
void AI_EvalFunc_AIRegisterEvent_C(OBJ_tdst_GameObject* registrant, OBJ_tdst_GameObject* target, int32_t event,
                                   AI_tdst_Function* procedure);
/// Frees the first matching registration (the array keeps its size).
void AI_EvalFunc_AIUnregisterEvent_C(OBJ_tdst_GameObject* registrant, OBJ_tdst_GameObject* target, int32_t event,
                                     AI_tdst_Function* procedure);

/// Main actor slot (0 or 1) = the object.
void AI_EvalFunc_AISetMainActor_C(OBJ_tdst_GameObject* object, int32_t slot);
OBJ_tdst_GameObject* AI_EvalFunc_AIGetMainActor_C(int32_t slot);
void AI_EvalFunc_AIClearMainActor_C(int32_t slot);
