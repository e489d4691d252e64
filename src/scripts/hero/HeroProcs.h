#pragma once
// The hero model's compiled procedures and tracks built so far. Procedures
// take the target object first (a hero; anything else gets the neutral answer
// and one log line) and switch the AI registers to it while they run; a
// procedure that answers writes through the pointer after the object.
// Tracks take nothing, run as the current instance and return 1000.

#include <cstdint>

#include "ai/AIstruct.h"
#include "sdk/MATHs/MATHvector.h"

// ---------------------------------------------------------------- tracks
int Kaelor_Init();
int Kaelor_Trk_Setup();
int Kaelor_PreFrame();
int Kaelor_PostFrame();
int Kaelor_ProcessMessages();
/// The behaviour bound while the hero is under script control: it does
/// nothing (the script that took control moves the hero).
int Kaelor_Trk_ScriptControl();
/// The registered hero functions later work writes: logs and records once.
int Kaelor_PendingTrack();
/// Slot 0's track until the input track lands: runs the message hub once per
/// frame (as the input track does first) and records itself.
int Kaelor_Trk_InputPending();

// ---------------------------------------------------------------- collision zone sets
void Kaelor_SetupZde(OBJ_tdst_GameObject* obj, int32_t set);
void Kaelor_fnv_StartZoneBlend(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* point, float duration);
void Kaelor_fnv_UpdateZoneBlend(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_ApplyZoneSet(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_SetDefaultZoneCenters(OBJ_tdst_GameObject* obj);

// ---------------------------------------------------------------- life and availability
void Kaelor_fnv_RegenerateLife(OBJ_tdst_GameObject* obj);
void Kaelor_fnb_TakeLifeFromObject(OBJ_tdst_GameObject* obj, int32_t* empty);
void Kaelor_fnb_IsAvailable(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fnb_IsDead(OBJ_tdst_GameObject* obj, int32_t* out);

// ---------------------------------------------------------------- geometry and services
/// Stores the camera's focus point and tells the camera whether one is set
/// (the null vector: none).
void Kaelor_fnv_SetFocusPoint(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* point);
void Kaelor_fnv_GetFocusPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out);
void Kaelor_fn_vSegmentPlaneIntersection(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* p,
                                         const MATH_tdst_Vector* n, const MATH_tdst_Vector* a,
                                         const MATH_tdst_Vector* b);
/// dir is set to length 1.2 in place, and reversed when the first
/// direction is blocked.
void Kaelor_fn_vFindFreeDirection(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, const MATH_tdst_Vector* pos,
                                  MATH_tdst_Vector* dir, const MATH_tdst_Vector* up);
void Kaelor_fn_fGetCoefNormWithBoundary(OBJ_tdst_GameObject* obj, float* out, float coef, float min, float max);
void Kaelor_fn_fGetDistanceRatio(OBJ_tdst_GameObject* obj, float* out, OBJ_tdst_GameObject* object);
void Kaelor_fn_fGetTimeToTravelAtSpeed(OBJ_tdst_GameObject* obj, float* out, float distance, float speed);
/// The z of a and b is set to 0 in place.
void Kaelor_fn_vGetPerpendicularDir(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, MATH_tdst_Vector* a,
                                    MATH_tdst_Vector* b);
/// The current action item lasts the given time (frequency at most 255).
void Kaelor_fnv_FitActionDuration(OBJ_tdst_GameObject* obj, int32_t channel, float seconds);
void Kaelor_fnv_GetTargetPos(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out);
/// A carrier (design flag 1 without 16) becomes the hero's father; anything
/// else detaches the hero from its father.
void Kaelor_fnv_AttachToCarrier(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* object);
/// Every 3 s, or when forced: the material under the point (-1 for none).
void Kaelor_fnv_ScanGroundMaterial(OBJ_tdst_GameObject* obj, const MATH_tdst_Vector* from, int32_t force);
/// Pushes the pushable objects of the hero's fitting collision reports aside
/// (two or more at once; one only after 2 s in the air or while landing keeps
/// the interaction); out = 1 when one was pushed.
void Kaelor_fnb_PushAwayObjects(OBJ_tdst_GameObject* obj, int32_t* out, int32_t mask);
/// 1 when a hero fits above pos: nothing within 0.4 of pos + 0.6 up and no
/// hit on the 1.2 above it.
void Kaelor_fnb_IsSpaceFree(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* pos);

// ---------------------------------------------------------------- state changes and fight values
void Kaelor_fn_SetActionAndState(OBJ_tdst_GameObject* obj, AI_tdst_Function* function, int32_t action,
                                 int32_t state, int32_t subState);
void Kaelor_fnv_StartLifeUpgrade(OBJ_tdst_GameObject* obj);
void Kaelor_fni_GetAttackWeight(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fni_GetStateWeight(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fnb_IsNotAction89(OBJ_tdst_GameObject* obj, int32_t* out);

// ---------------------------------------------------------------- weapons
void Kaelor_fn_SetWeaponActivation(OBJ_tdst_GameObject* obj, int32_t index, int32_t on);
void Kaelor_fn_SetWeaponModifierActivation(OBJ_tdst_GameObject* obj, int32_t index, int32_t on);
void Kaelor_fnv_ClearHitList(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_ResetAttackState(OBJ_tdst_GameObject* obj);

// ---------------------------------------------------------------- camera
/// Stores whether the camera shows the hero; hiding it also puts out the glow.
void Kaelor_fnv_SetCameraShown(OBJ_tdst_GameObject* obj, int32_t shown);
/// In states 3 and 10 turns the hero to the sight (state 3 also restarts its
/// stand actions); out = 1 in state 3.
void Kaelor_fnv_AlignToCameraSight(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector* sight);
/// 1 when the first-person look may start (input on, no use or hang action,
/// no air, hurt or death state).
void Kaelor_fnb_CanLook(OBJ_tdst_GameObject* obj, int32_t* out);

// ---------------------------------------------------------------- messages and saved values
void Kaelor_fn_bProcessControlMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message);
void Kaelor_fnv_SaveStateToFactory(OBJ_tdst_GameObject* obj);
void Kaelor_fn_LoadSavedValues(OBJ_tdst_GameObject* obj);
