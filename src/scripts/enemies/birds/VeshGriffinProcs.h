#pragma once
// The griffin (VeshGriffin): a creature with twelve weapon hit objects on
// its skeleton that watches the hero from its rest place and, once the
// player presses input action 1, pushes the hero away from it with a
// growing force the player resists by holding input action 15; and its
// station, which tells it its attack spot.

#include <cstdint>

struct OBJ_tdst_GameObject;

int VeshGriffinStation_Register();  ///< 0x330011af
int VeshGriffin_Init();             ///< 0x33000e0e
int VeshGriffin_Trk_Wait16();       ///< 0x33000e18: waiting, spot offset 16
int VeshGriffin_Trk_Weapons();      ///< 0x0a00078f: placement, then the hit test
int VeshGriffin_Register();         ///< 0x33001170
int VeshGriffin_Trk_Push();         ///< 0x33001176
int VeshGriffin_Trk_Wait15();       ///< 0x330011e3: waiting, spot offset 15

void VeshGriffin_fnv_SetAction(OBJ_tdst_GameObject* griffin, int32_t action);
/// The hit list cleared, then the action set.
void VeshGriffin_fnv_StartAction(OBJ_tdst_GameObject* griffin, int32_t action);
void VeshGriffin_fnv_ClearHitList(OBJ_tdst_GameObject* griffin);
/// Weapon index 0..11, or -1 for all twelve, switched on or off; an index
/// outside is reported (above 11) or ignored and touches no weapon.
void VeshGriffin_fn_SetWeaponActivation(OBJ_tdst_GameObject* griffin, int32_t index, int32_t on);
void VeshGriffin_fnv_PlaceWeapons(OBJ_tdst_GameObject* griffin);
void VeshGriffin_fnv_CheckWeaponHits(OBJ_tdst_GameObject* griffin);
/// The station's flag (and, when 0, its parameter and spot) into the griffin.
void VeshGriffinStation_fnv_ApplyToGriffin(OBJ_tdst_GameObject* station, OBJ_tdst_GameObject* griffin);
