#pragma once
// The three-hit breakable (model IO_ThreeHitBreakable): an object that
// gives way in three stages. It starts with 90 health; an ordinary hit
// (message 1 of hit kind 1) takes 30, a hit of another kind or 110 takes
// all. At 60, 30 and 0 a stage plays: a sound, a rumble pulse and particle
// sources added one by one on up to ten attachment objects, each after its
// delay; the last adds a state sound, a flag for the hero and a camera
// shake, switches the collisions off and notifies the level controllers.
// Health and the alternate look survive reloads through the owner key.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Row 793, slot 0.
int IO_ThreeHitBreakable_MessageTrack();
/// Row 794.
int IO_ThreeHitBreakable_Start();
/// Row 795, slot 2: the break sequence.
int IO_ThreeHitBreakable_BreakTrack();
/// Row 796.
int IO_ThreeHitBreakable_Save();
/// Row 797: unless broken, collisions on and the normal look.
int IO_ThreeHitBreakable_Resync();

void IO_ThreeHitBreakable_fnv_SetAltLook(OBJ_tdst_GameObject* object);
void IO_ThreeHitBreakable_fnv_SetNormalLook(OBJ_tdst_GameObject* object);
void IO_ThreeHitBreakable_fnv_SaveState(OBJ_tdst_GameObject* object);
void IO_ThreeHitBreakable_fnv_RestoreState(OBJ_tdst_GameObject* object);
/// Adds the stage's sources whose delay has passed; out = 1 when every
/// source of the stage has been added.
void IO_ThreeHitBreakable_fnv_AddDueSources(OBJ_tdst_GameObject* object, int32_t* out, int32_t stage);
void IO_ThreeHitBreakable_fnv_ResetStage(OBJ_tdst_GameObject* object, int32_t stage);
void IO_ThreeHitBreakable_fnv_StartStage(OBJ_tdst_GameObject* object, int32_t stage);
void IO_ThreeHitBreakable_fni_GetHeroLimit(OBJ_tdst_GameObject* object, int32_t* out);
void IO_ThreeHitBreakable_fnv_CollisionOn(OBJ_tdst_GameObject* object);
void IO_ThreeHitBreakable_fnv_CollisionOff(OBJ_tdst_GameObject* object);
/// The least weapon kind that cuts the object (the hero's strike asks it);
/// 0 for an object that is no three-hit breakable.
inline int32_t Breakable_fni_GetHardness(OBJ_tdst_GameObject* object)
{
    int32_t out = 0;
    IO_ThreeHitBreakable_fni_GetHeroLimit(object, &out);
    return out;
}
