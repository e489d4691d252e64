#pragma once
// C implementations of the AI world functions that compiled scripts call.
// World indices are entries of the world table; an index outside the table,
// or one whose entry holds no world where a world is needed, ends in the
// fatal report naming the function id.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// Marks the entry active; the active world becomes the first active world
/// of the table from that index on (none: null). Answers it.
WOR_tdst_World* AI_EvalFunc_WORActivateWorld_C(int32_t index);
/// Synchronous world-list load: the current world's object caches are
/// released, the list loaded, the loading screen stopped, its next movie
/// (if any) handed to the video player. Answers 0.
int32_t AI_EvalFunc_WORLoadWorldList_C(uint32_t listKey);
/// Requests the engine reset; answers run status 3.
int32_t AI_EvalFunc_WORReinit_C();
/// Switches off the world's active objects whose identity shares a bit with
/// mask (unless kept on by control flag 0x8000000); tables changed.
void AI_EvalFunc_WORDeactivateObjects_C(int32_t index, int32_t mask);
/// Switches the world's matching objects back on; tables changed, AI list
/// sorted.
void AI_EvalFunc_WORActivateObjects_C(int32_t index, int32_t mask);
/// The object loaded for the key, or the word 0xFFFFFFFF when not loaded.
OBJ_tdst_GameObject* AI_EvalFunc_WORGetLoadedByKey_C(uint32_t key);
/// The object's portal (its bounding volume must be a sphere); listeners
/// holds count objects.
void AI_EvalFunc_AddPortal_C(OBJ_tdst_GameObject* object, uint32_t worldKey, uint32_t listKey,
                             OBJ_tdst_GameObject* const* listeners, int32_t count, uint32_t loaderFlag);
void AI_EvalFunc_RemovePortal_C(OBJ_tdst_GameObject* object);
/// The world-change portal of an interactive object: the object, the
/// destination world, the world list, the objects told of a crossing, the
/// loader flag (an object with a portal keeps it).
inline constexpr auto& AI_EvalFunc_WORAddPortal_C = AI_EvalFunc_AddPortal_C;
/// Removes the object's portal from its world's list; nothing without one.
inline constexpr auto& AI_EvalFunc_WORRemovePortal_C = AI_EvalFunc_RemovePortal_C;
/// Letterbox of the current display (nothing / 0 without one).
void AI_EvalFunc_WORSetLetterbox_C(float fraction);
float AI_EvalFunc_WORGetLetterbox_C();

/// The pair table of WORRecordPair: at most 100 pairs are kept.
struct AI_tdst_WorldPair
{
    int32_t l_Key;
    uint32_t ul_Value;
};
constexpr uint32_t AI_Cul_MaxWorldPairs = 100;
extern AI_tdst_WorldPair AI_gast_WorldPairs[AI_Cul_MaxWorldPairs];
extern uint32_t AI_gul_NbWorldPairs;
