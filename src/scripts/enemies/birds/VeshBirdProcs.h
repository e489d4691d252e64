#pragma once
// The flying creature (VeshBird): its registered functions and procedures.
// A bird perches on a node of a path network, patrols the network, is
// engaged against the hero by the sector that owns it, approaches, dives
// and hovers to strike, takes hits (slowed, knocked down, suspended and
// split), and dies falling or dissolving toward the hero's absorbing object.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

// ---------------------------------------------------------------- registered functions
int VeshBird_SpawnSetUp();        ///< 0x33000905
int VeshBird_Register();          ///< 0x33000906
int VeshBird_Unregister();        ///< 0x3300090a
int VeshBird_Trk_PathFlight();    ///< 0x0a0005a3
int VeshBird_Trk_PerchedIdle();   ///< 0x0a0005a4
int VeshBird_Trk_Frame();         ///< 0x0a0005a8
int VeshBird_Trk_FallingBody();   ///< 0x0a0005ae
int VeshBird_Trk_SplitEnd();      ///< 0x0a0005b7
int VeshBird_Trk_Messages();      ///< 0x0a0005b9
int VeshBird_Trk_EngagedFlight(); ///< 0x3300091c
int VeshBird_Trk_Dive();          ///< 0x3300091e
int VeshBird_Trk_Approach();      ///< 0x3300092a
int VeshBird_Trk_Destroy();       ///< 0x0a000652
int VeshBird_Trk_PatrolDelay();   ///< 0x6c000226
int VeshBird_Trk_Empty();         ///< 0x330051d1
int VeshBird_Trk_Retreat();       ///< 0x6c000184
int VeshBird_Trk_Repelled();      ///< 0x6c000186
int VeshBird_Trk_HitReactionEnd();///< 0x6c000196
int VeshBird_Trk_TakeOff();       ///< 0x6c0001b3
int VeshBird_Trk_OnGround();      ///< 0x6c0001b6
int VeshBird_Trk_ActionThenSplitEnd(); ///< 0x6c0001b8 and 0x6c0001c7
int VeshBird_Trk_SuspensionEnd(); ///< 0x6c0001be
int VeshBird_Trk_RepulsionEnd();  ///< 0x6c0001c1
int VeshBird_Trk_InteractionEnd();///< 0x6c0001cd
int VeshBird_Trk_Dissolving();    ///< 0x6c000220
int VeshBird_Trk_Split();         ///< 0x6c0002cc
int VeshBird_Trk_FrontHover();    ///< 0x6c00031e
int VeshBird_Trk_RearHover();     ///< 0x6c000320
int VeshBird_Trk_PerchLook();     ///< 0x6c000351
int VeshBird_Trk_PerchBeside();   ///< 0x6c000353
int VeshBird_Trk_PerchCountDown();///< 0x6c000355
int VeshBird_Trk_PerchJostled();  ///< 0x6c00038c

// ---------------------------------------------------------------- messages, wounds, removal
void VeshBird_fnb_ProcessHurtMessage(OBJ_tdst_GameObject* bird, const AI_tdst_Message* message, int32_t* out);
void VeshBird_fnb_ProcessCommandMessage(OBJ_tdst_GameObject* bird, const AI_tdst_Message* message, int32_t* out);
void VeshBird_fnv_AddWoundMark(OBJ_tdst_GameObject* bird, int32_t direction);
void VeshBird_fnv_SpawnHitParticles(OBJ_tdst_GameObject* bird, int32_t direction);
void VeshBird_fnv_UpdateWoundMarks(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_LeaveOwner(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_Vanish(OBJ_tdst_GameObject* bird);

// ---------------------------------------------------------------- services to the encounter managers
/// The owner's record of its child is cleared through the owner's procedure.
void VeshBird_fnv_NotifyOwnerRelease(OBJ_tdst_GameObject* bird);
/// The owner's procedure: its child word (word 32 of its variables) := 0;
/// nothing for an owner of fewer words.
void fnv_ReleaseChildSlot(OBJ_tdst_GameObject* owner);
/// grant: 2 s more of rewind; a bird that dissolves on death starts dissolving.
void VeshBird_fnv_Kill(OBJ_tdst_GameObject* bird, int32_t grant);
/// The owner and the sector are forgotten when they are the object.
void VeshBird_fnv_ForgetObject(OBJ_tdst_GameObject* bird, OBJ_tdst_GameObject* object);
/// i_SubState.
void VeshBird_fni_GetCombatStatus(OBJ_tdst_GameObject* bird, int32_t* out);
/// The life rounded to the nearest integer.
void VeshBird_fni_GetLife(OBJ_tdst_GameObject* bird, int32_t* out);
/// The fight manager's close-in test of a bird: false without a sector,
/// else the sector's own answer.
void VeshBird_fnb_IsCloseInOnTarget(OBJ_tdst_GameObject* bird, int32_t* out);
/// out = 1 when the bird takes the hero's interaction.
void VeshBird_fni_Action_ActionInterraction(OBJ_tdst_GameObject* bird, int32_t* out, int32_t id);
/// The fight manager's names of the same services.
inline void Soldier_fnv_Die(OBJ_tdst_GameObject* bird, int32_t grant)
{
    VeshBird_fnv_Kill(bird, grant);
}
inline void Soldier_fnv_ForgetGroup(OBJ_tdst_GameObject* bird, OBJ_tdst_GameObject* object)
{
    VeshBird_fnv_ForgetObject(bird, object);
}

// ---------------------------------------------------------------- set-up and perching
void VeshBird_fnv_SetUpPelvisEffects(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_FirstSetUp(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_LeavePerch(OBJ_tdst_GameObject* bird);

// ---------------------------------------------------------------- flight and attacks
/// velocity steered toward the target (changed in place); out the new
/// velocity, null (and velocity unchanged) within 0.0001 of the target.
void VeshBird_fnv_SteerToTarget(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                                MATH_tdst_Vector* velocity);
void VeshBird_fnv_GetPathSteering(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out, const MATH_tdst_Vector* point);
void VeshBird_fnv_UpdateFlapping(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_GetAttackPoint(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out);
void VeshBird_fnf_GetHoverDistance2(OBJ_tdst_GameObject* bird, float* out, const MATH_tdst_Vector* point);
/// out = i_HitCount after the test.
void VeshBird_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* bird, int32_t* out);
void VeshBird_fnv_ClearHitList(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_StartPatrol(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_ResumeEngagedFlight(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_StartApproach(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_StartRetreat(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_StartRearHover(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_StartFrontHover(OBJ_tdst_GameObject* bird);
void VeshBird_fnv_Repulse(OBJ_tdst_GameObject* bird);
