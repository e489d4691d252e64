#pragma once
// The trap (model IO_Traps): blade walls, blades and axes on bone
// channels, blades and spikes sliding out along the trap's sight, and
// vents. One model serves every trap; mi_Kind chooses the set-up, the
// motion, the hit reach and the hurt message. Message 110 starts the cycle
// of ten states in track slot 2 (start-up 1-3, active 4-6, ending 7-9),
// message 111 stops it; while armed the trap hurts what touches its zone 3
// or the zone 3 of its weapons, each victim once per mf_RehitDelay. The
// run state is kept under the owner key, so a running trap runs again
// after a load.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
int IO_Traps_Handler();       ///< row 826, slot 0: messages, victims' expiry, speed blend
int IO_Traps_Setup();         ///< row 827, slot 4: set-up by kind on the third frame
int IO_Traps_ActiveTrack();   ///< row 828, slot 2: states 4-6
int IO_Traps_OnRemove();      ///< row 829
int IO_Traps_Init();          ///< row 830
int IO_Traps_Start();         ///< row 831
int IO_Traps_StartUpTrack();  ///< row 832, slot 2: states 1-3
int IO_Traps_EndingTrack();   ///< row 833, slot 2: states 7-9
int IO_Traps_Follower();      ///< row 834: particle objects, modifiers, hit zone
int IO_Traps_Save();          ///< row 835

// ---------------------------------------------------------------- procedures (first argument the trap)
void IO_Traps_fnv_Trigger(OBJ_tdst_GameObject* trap, OBJ_tdst_GameObject* actor);
void IO_Traps_fnv_Stop(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_SaveRunState(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_RestoreRunState(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_SetHitVariant(OBJ_tdst_GameObject* trap, int32_t value);
void IO_Traps_fnv_ReleaseVictims(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_ClearVictims(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_ExpireVictims(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_SetSpeedTarget(OBJ_tdst_GameObject* trap, float value);
void IO_Traps_fnv_PlayAction(OBJ_tdst_GameObject* trap, int32_t action);
void IO_Traps_fnv_BlendSpeed(OBJ_tdst_GameObject* trap);
/// out = the weapon made from the template on the bone of the channel; 0
/// (nothing made) without a bone object.
void IO_Traps_fnv_AttachWeapon(OBJ_tdst_GameObject* trap, OBJ_tdst_GameObject** out, int32_t channel,
                               OBJ_tdst_GameObject* weaponTemplate);
void IO_Traps_fnv_SetState(OBJ_tdst_GameObject* trap, int32_t state);
void IO_Traps_fnv_SideOfWall(OBJ_tdst_GameObject* trap, int32_t* out, const MATH_tdst_Vector& point);
void IO_Traps_fnv_BladeWallChooseSide(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_SlideDone(OBJ_tdst_GameObject* trap, int32_t* out);
void IO_Traps_fnv_ResetTravel(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_NeverDone(OBJ_tdst_GameObject* trap, int32_t* out);
void IO_Traps_fnv_ArmHitZone(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_DisarmHitZone(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_TestHits(OBJ_tdst_GameObject* trap);
void IO_Traps_fnv_AddVictim(OBJ_tdst_GameObject* trap, int32_t* out, OBJ_tdst_GameObject* victim);
void IO_Traps_fnv_SendHurt(OBJ_tdst_GameObject* trap, OBJ_tdst_GameObject* victim, OBJ_tdst_GameObject* striker);
void IO_Traps_fnv_HeroInReach(OBJ_tdst_GameObject* trap, int32_t* out);
