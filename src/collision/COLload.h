#pragma once
// Loader callbacks of the collision files a game object names: collision
// sets, collision objects, game-material lists, zone sets and zone
// descriptors. Each is given to LOA_AddPendingRef with the key of its file;
// the loader calls it with the file's position (ignored in the speed mode,
// which hands out the stream's next record) and stores the record it
// answers. A file that is malformed gives null and a log line naming the
// file kind and its key.

#include <cstdint>

/// Triangles read so far from collision-object files (statistics).
extern uint32_t COL_gul_LoadedTriangles;

/// The neighbour block of a triangle object's container file follows this word.
constexpr uint32_t COL_Cul_NeighbourMarker = 0xFFFEDCBAu;

/// -> COL_tdst_CobSet*; queues every collision-object key but -1.
void* COL_ul_CallbackLoadCobSet(uint32_t ul_Pos);
/// -> COL_tdst_Cob* with no user yet; null for an unknown kind. Queues the
/// game-material key unless it is -1.
void* COL_ul_CallbackLoadCob(uint32_t ul_Pos);
/// -> COL_tdst_GameMaterialList* with no reference yet.
void* COL_ul_CallbackLoadGameMaterials(uint32_t ul_Pos);
/// -> COL_tdst_ZoneSet*; queues its descriptor key unless it is -1.
void* COL_ul_CallbackLoadZoneSet(uint32_t ul_Pos);
/// -> COL_tdst_ZoneDescriptor* with no user yet.
void* COL_ul_CallbackLoadZoneDescriptor(uint32_t ul_Pos);
