#pragma once
// The climbing creature (VeshKomodo): a lizard that clings to a column or a
// ladder (a line event of kind 1, flag 32 or 16). It idles, turns and climbs
// on its line, chases the hero along it while he is within reach, jumps from
// line to line along a network of nodes that the column manager keeps, and
// swipes at him. Knocked off, it falls, lies on the ground as a ground
// opponent of the fight and actor managers, and after 5 s jumps back onto
// its line with full life, unless it is killed there.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_Message;

// ---------------------------------------------------------------- registered functions
int VeshKomodo_Init();             ///< 0x33000a8a
int VeshKomodo_Trk_Frame();        ///< 0x0a0006b2
int VeshKomodo_Trk_Messages();     ///< 0x0a0006b3
int VeshKomodo_Trk_Idle();         ///< 0x0a000709
int VeshKomodo_Trk_Chase();        ///< 0x0a0006af
int VeshKomodo_Trk_Attack();       ///< 0x0a0006bc
int VeshKomodo_Trk_Jump();         ///< 0x0a0006f9
int VeshKomodo_Trk_Fall();         ///< 0x0a0006c4
int VeshKomodo_Trk_Ground();       ///< 0x0a00076d
int VeshKomodo_Trk_GroundDeath();  ///< 0x0a000773
int VeshKomodo_Trk_GiveUp();       ///< 0x0a0006c5
int VeshKomodo_Trk_Removal();      ///< 0x0a0006c6
int VeshKomodo_Trk_Error();        ///< 0x0a00073a

// ---------------------------------------------------------------- procedures
/// Message 550: the sender becomes its spawner, the message's object its node
/// (occupied on the network); it takes the line there and idles.
void VeshKomodo_fnv_Spawn(OBJ_tdst_GameObject* komodo, const AI_tdst_Message* message);
/// A hurt message: the damage is kept for the next state pass.
void VeshKomodo_fnv_NoteHurt(OBJ_tdst_GameObject* komodo, int32_t* out, const AI_tdst_Message* message);
/// Applies pending damage: the hurt action again, or knocked off its line.
void VeshKomodo_fnv_ProcessDamage(OBJ_tdst_GameObject* komodo);
/// Column or ladder within 0.7: the line's action numbers.
void VeshKomodo_fnv_DetectLine(OBJ_tdst_GameObject* komodo);
/// Onto the nearest line within 1.0 (bottom, top, place, orientation, speed
/// along the line); out = whether there was one.
void VeshKomodo_fnv_SnapToLine(OBJ_tdst_GameObject* komodo, int32_t* out);
/// out = 1 when the hero stands where the komodo can reach him.
void VeshKomodo_fnb_IsHeroReachable(OBJ_tdst_GameObject* komodo, int32_t* out);
/// Zone 0 and the collision objects follow whether the hero is in state 9.
void VeshKomodo_fnv_UpdateCollisionForHero(OBJ_tdst_GameObject* komodo);
/// While the attack zone is on: hurts what it meets (three at most an
/// attack); out = the hit count.
void VeshKomodo_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* komodo, int32_t* out);
void VeshKomodo_fnv_StartAttack(OBJ_tdst_GameObject* komodo, int32_t action);
void VeshKomodo_fnv_ClearHitList(OBJ_tdst_GameObject* komodo);

// ---------------------------------------------------------------- services to the encounter managers
/// 128 on the ground jumping back, 2 on the ground, 4 dying, 64 dead, else 0.
void VeshKomodo_fni_GetCombatStatus(OBJ_tdst_GameObject* komodo, int32_t* out);
/// Type 4 keeps it on the ground, 5 lets it jump back; 3 to 6 are taken.
void VeshKomodo_fni_Action_ActionInterraction(OBJ_tdst_GameObject* komodo, int32_t* out, int32_t type);
