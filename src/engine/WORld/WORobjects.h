#pragma once
// World membership of game objects: the object table, the active tables by
// kind and the display tables. An object held by several loaded worlds
// (l_WorldCount) keeps its active and linked bits until the last one lets go.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// Distances of the collision code's shape queries: [0] for query kind
/// 0x400, [1] for kind 0x800, [2] for every other kind.
extern float OBJ_gaf_QueryDistances[3];
/// A float of the AI library that the object module sets at start-up.
extern float AI_gf_EngineParameter;
/// The object module's start-up hooks: the query distances (-10, -3, -1) and
/// the AI library's float (0.5).
void OBJ_InitQueryConstants();
void OBJ_InitAIConstant();

/// Detaches every object of the world whose current father is father, each
/// kept where it stands (an object about to be freed leaves no child
/// pointing at it).
void WOR_World_DetachChildren(WOR_tdst_World* world, OBJ_tdst_GameObject* father);
void WOR_World_ActivateObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
void WOR_World_DeactivateObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
void WOR_World_LinkObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
void WOR_World_UnlinkObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
bool OBJ_NeedsDisplay(const OBJ_tdst_GameObject* object);
void WOR_World_AddObject(WOR_tdst_World* world, OBJ_tdst_GameObject* object, uint32_t value);
void WOR_World_RemoveObject(WOR_tdst_World* world, OBJ_tdst_GameObject* object);
/// Before a world-list change: every visual object of the world (null:
/// nothing) drops the pointers it caches into content the change may unload
/// (its sector record and its fog light), which are found again on use.
void WOR_World_ReleaseObjectCaches(WOR_tdst_World* world);
/// Active, not AI-disabled, attached objects of the world whose current
/// father is father, up to capacity; returns how many were written.
int32_t WOR_World_FindChildren(WOR_tdst_World* world, OBJ_tdst_GameObject* father, OBJ_tdst_GameObject** out,
                               int32_t capacity);
/// Replaces the upper 16 control bits and follows the membership changes in
/// the current world.
void OBJ_SetControlFlags(OBJ_tdst_GameObject* object, uint32_t flags);
/// Gives object the owning world of other (nothing when other has none or
/// object has it already): a run-time object changes object tables; main
/// actor 0 leaves the current portal.
void OBJ_MoveToOwnerWorldOf(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
void OBJ_World_MarkLive(WOR_tdst_World* world);
/// Switches off the live objects of world that no other world holds: event 8
/// to a script that took its start events, sounds of categories 1 and 2
/// stopped, the live bit cleared.
void OBJ_World_Leave(WOR_tdst_World* world);
float OBJ_GetHeadingDifference(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
float OBJ_GetPitchDifference(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
/// pair[1] = pair[0]; then pair[0] = source, or only its translation.
void OBJ_SetMatrixPair(MATH_tdst_Matrix* pair, const MATH_tdst_Matrix* source, bool translationOnly);
