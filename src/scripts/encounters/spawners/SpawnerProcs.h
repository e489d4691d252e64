#pragma once
// A spawner (model Spawner): registered functions (run as the current
// object) and the procedures other scripts call (each makes the spawner the
// current object for its duration).

#include <cstdint>

struct OBJ_tdst_GameObject;

int Spawner_trk_Init();
int Spawner_trk_Start();
int Spawner_trk_OnRemove();
int Spawner_trk_Messages();
int Spawner_trk_Generate();
int Spawner_trk_Save();

// ---------------------------------------------------------------- counts and state
/// out = i_Total - i_KilledCount.
void Spawner_fni_GetRemainingCount(OBJ_tdst_GameObject* spawner, int32_t* out);
void Spawner_fnb_IsAlerted(OBJ_tdst_GameObject* spawner, int32_t* out);
void Spawner_fnb_HasCinematic(OBJ_tdst_GameObject* spawner, int32_t* out);
/// out = 1 without a cinematic or once its finished notice came.
void Spawner_fnb_IsCinematicDone(OBJ_tdst_GameObject* spawner, int32_t* out);
/// Defined with the soldier's services: word 36 of the spawner's variables.
void Spawner_fnv_SetAlerted(OBJ_tdst_GameObject* spawner, int32_t value);

// ---------------------------------------------------------------- the names its children call it by
// Each runs the spawner's own procedure and answers through its return
// value. An object that is no spawner is reported, naming it, and answers 0
// (the two procedures do nothing).
int32_t Spawner_fnb_IsAlerted(OBJ_tdst_GameObject* spawner);
int32_t Spawner_fni_GetRemainingCount(OBJ_tdst_GameObject* spawner);
/// The spawner's link is its cinematic: set; closed once it finished.
int32_t Spawner_fnb_HasLink(OBJ_tdst_GameObject* spawner);
int32_t Spawner_fnb_IsLinkClosed(OBJ_tdst_GameObject* spawner);
/// The spawner forgets the actor without counting it (ForgetChild).
void Spawner_fnv_DropActor(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* actor);
/// The actor is gone: counted killed at life 0, else generated again (ChildKilled).
void Spawner_fnv_ActorGone(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* actor);

// ---------------------------------------------------------------- life cycle and children
void Spawner_fnv_Start(OBJ_tdst_GameObject* spawner);
/// A child died (life 0: counted) or left alive (generated again).
void Spawner_fnv_ChildKilled(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child);
/// Empties the child's entry, nothing else.
void Spawner_fnv_ForgetChild(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child);
void Spawner_fnv_ReleaseChild(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child);
void Spawner_fnv_ReleaseAllChildren(OBJ_tdst_GameObject* spawner);
/// Id 2, value 3 the code, value 4 the sender id, to each child among the first i_Total.
void Spawner_fnv_NotifyChildren(OBJ_tdst_GameObject* spawner, int32_t senderId, int32_t unused, int32_t code);
void Spawner_fnv_SaveState(OBJ_tdst_GameObject* spawner);
void Spawner_fnv_RestoreState(OBJ_tdst_GameObject* spawner);
/// 2/555 with killed / total to the progress display (2 s later once all are killed).
void Spawner_fnv_ReportProgress(OBJ_tdst_GameObject* spawner);
/// 104, 110 or 111 by mode to each listener.
void Spawner_fnv_SendCompletion(OBJ_tdst_GameObject* spawner);
void Spawner_fnv_StartCameraSequence(OBJ_tdst_GameObject* spawner);

// ---------------------------------------------------------------- generation
void Spawner_fno_ChooseSpot(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject** out, int32_t index);
void Spawner_fno_CreateChild(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* source,
                             OBJ_tdst_GameObject* group, OBJ_tdst_GameObject* spot, float kind);
void Spawner_fnv_DropToGround(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child);
void Spawner_fnv_SetChildRules(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child, int32_t flags);
void Spawner_fnv_SetSoldierParams(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child, int32_t a, int32_t b);
void Spawner_fnv_SendAlertDelay(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child, float seconds);
void Spawner_fnv_SendSpawnerId(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child);
void Spawner_fnv_PlayCinematicAnim(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* cinematic,
                                   OBJ_tdst_GameObject* child, int32_t slot, float value1, int32_t value4,
                                   int32_t animation, float frequency);
