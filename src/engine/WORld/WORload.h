#pragma once
// Reading worlds (".wow" files) and their key lists.

#include <cstdint>

struct WOR_tdst_World;

/// The world-file reader the loader calls for a world key: answers the new
/// world (object table only, one view) or null for a wrong tag or version or
/// bad content. Queues the key list and the object list.
void* WOR_ul_CallbackReadWorldFile(uint32_t pos);
/// The key-list reader: {count, keys} or null when the file holds no entry.
void* WOR_ul_CallbackLoadKeyList(uint32_t pos);
/// Reads the world of key (into target when given) with everything it
/// references; a world already loaded from that key is answered as it is.
WOR_tdst_World* WOR_ReadWorld(WOR_tdst_World* target, uint32_t key, int32_t mode);
/// WOR_ReadWorld (null, key, mode), then the collision reset and the world
/// table.
WOR_tdst_World* WOR_LoadWorldByKey(uint32_t key, uint32_t ignored, int32_t mode);
/// Gives a world read alone the tables that objects joining it need.
void WOR_World_CompleteTables(WOR_tdst_World* world);
