#pragma once
// The movable box (model IO_Box): crates and blocks the hero grabs, pushes in
// steps, drags and lets go; a physics box can tip over an edge, fall and
// land. It keeps the objects touching its six faces (so that a push toward
// a blocked face is refused), registers with IO_Manager as IO type 1, and
// keeps its position in its owner key's factory record.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
/// Row 836: initialisation (message 107 runs it again).
int IO_Box_Init();
/// Row 837, track slot 0: every waiting message, most recent first.
int IO_Box_Handler();
/// Row 838, track slot 2: falling and landing.
int IO_Box_FallTrack();
/// Row 839, track slot 2: pushed or held.
int IO_Box_PushedTrack();
/// Row 840: removal.
int IO_Box_OnRemove();
/// Row 841, track slot 2: tipping over an edge, then falling.
int IO_Box_TipTrack();
/// Row 842 (bound by content): a physics box that does not turn takes the
/// dynamics' ground-contact step.
int IO_Box_GroundStep();
/// Row 843, track slot 2: a drop waiting for its delay.
int IO_Box_DelayedDropTrack();
/// Row 844: save.
int IO_Box_Save();

// ---------------------------------------------------------------- procedures
void IO_Box_fnv_ClearContacts(OBJ_tdst_GameObject* box);
void IO_Box_fnv_RestorePosition(OBJ_tdst_GameObject* box);
void IO_Box_fnv_SavePosition(OBJ_tdst_GameObject* box);
/// Message 2/206 to the notice targets, then 2/352 with the notice key to
/// the registry's listeners; a flag other than 0 is reported.
void IO_Box_fnv_Notice(OBJ_tdst_GameObject* box, int32_t flag);
/// out = 1 when the face toward the direction has no contact.
void IO_Box_fnv_CanMove(OBJ_tdst_GameObject* box, int32_t* out, const MATH_tdst_Vector& direction);
/// out = the second grab length, or the first when the second equals length.
void IO_Box_fnv_OtherLength(OBJ_tdst_GameObject* box, float* out, float length);
/// The hero takes hold: out = the grab length matched to the grabbed edge.
void IO_Box_fnv_Grab(OBJ_tdst_GameObject* box, float* out);
/// Starts a push step of 0.3 along the direction (at rest only; a null or
/// non-finite direction is refused).
void IO_Box_fnv_Push(OBJ_tdst_GameObject* box, const MATH_tdst_Vector& direction);
/// 0 for a physics box that is not at rest, else 1.
int32_t IO_Box_fnv_IsFree(OBJ_tdst_GameObject* box);
void IO_Box_fnv_GetDragStartSound(OBJ_tdst_GameObject* box, int32_t* out);
void IO_Box_fnv_GetDragStopSound(OBJ_tdst_GameObject* box, int32_t* out);
void IO_Box_fnv_GetDragLoopSound(OBJ_tdst_GameObject* box, int32_t* out);
/// The hero let go (message 103).
void IO_Box_fnv_Released(OBJ_tdst_GameObject* box);
/// One frame of a push step; out = 1 when the step is done.
void IO_Box_fnv_PushStep(OBJ_tdst_GameObject* box, int32_t* out);
/// Keeps the contact on the face leading the motion and records new face
/// contacts; crushes a small object pinched under the box.
void IO_Box_fnv_UpdateContacts(OBJ_tdst_GameObject* box);
/// Dust (or on water the splash) at the trailing edge of a box moving on
/// the ground; stopped when it stands or leaves the ground.
void IO_Box_fnv_DustFx(OBJ_tdst_GameObject* box);
