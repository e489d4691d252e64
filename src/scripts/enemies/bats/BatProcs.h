#pragma once
// The bat (model Bat): created and commanded by its flock manager, it hangs
// under the ceiling until woken, flies free on a path network or along a
// route, follows the flock's leader, swarms about the hero, approaches,
// hovers, dives and strikes; slowed by the hero's time power, released by
// its manager (it flies off past the camera), or killed (it falls), it
// vanishes and is destroyed 16 s later.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

// ---------------------------------------------------------------- registered functions
int Bat_Trk_Dive();        ///< 0x6c000098
int Bat_Trk_Frame();       ///< 0x6c000099
int Bat_Trk_Approach();    ///< 0x6c00009b
int Bat_Trk_VanishAtEnd(); ///< 0x6c00009c
int Bat_Trk_Falling();     ///< 0x6c00009d
int Bat_Trk_FreeFlight();  ///< 0x6c00009e
int Bat_Trk_Hover();       ///< 0x6c00009f
int Bat_Trk_Route();       ///< 0x6c0000a0
int Bat_Trk_Swarm();       ///< 0x6c0000a1
int Bat_Trk_Hanging();     ///< 0x6c0000a2
int Bat_Trk_Destroy();     ///< 0x6c0000a3
int Bat_Register();        ///< 0x6c0000a5
int Bat_SetUpTrack();      ///< 0x6c0000a6
int Bat_Trk_Messages();    ///< 0x6c0000a7

// ---------------------------------------------------------------- procedures
void Bat_fnv_SetUp(OBJ_tdst_GameObject* bat);
void Bat_fnv_Vanish(OBJ_tdst_GameObject* bat);
void Bat_fnv_Seek(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                  const MATH_tdst_Vector* velocity);
void Bat_fnv_Pull(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out, const MATH_tdst_Vector* point);
void Bat_fnv_UpdateFlap(OBJ_tdst_GameObject* bat);
void Bat_fnv_GetAttackPoint(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out);
void Bat_fnv_ClearHitList(OBJ_tdst_GameObject* bat);
void Bat_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* bat, int32_t* out);
/// out = 1 when a hanging bat vanished on its release.
void Bat_fnb_ProcessCommandMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_tdst_Message* message);
void Bat_fnb_ProcessCinematicMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_tdst_Message* message);
/// out = 1 when the bat died of the hurt.
void Bat_fnb_ProcessHurtMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_tdst_Message* message);
