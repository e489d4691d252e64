#pragma once
// Readers of link content: link sets (a network's root object and flag
// word), an object's link table (per link set, its links to target objects
// with flags, weight and value), a world's list of link sets, and group
// records. The records are those the engine walks: a link set is a
// WOR_tdst_Network, a link table an OBJ_tdst_LinkTable, a world's list a
// WOR_tdst_Networks.

#include <cstdint>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"

using NET_tdst_LinkSet = WOR_tdst_Network;
using NET_tdst_LinkTable = OBJ_tdst_LinkTable;
using NET_tdst_Link = OBJ_tdst_Link;

/// Link-set file: u32 root object key, u32 value (the flag word).
void* NET_LoadLinkSet(uint32_t pos);
/// Link-table file: u32 entry count, then per entry u32 link-set key, u32
/// link count and 9-byte links {u16 flags, u32 target key, u8 weight, u16
/// value}. A link set that is not loaded yet gives the entry a null set.
void* NET_LoadLinkTable(uint32_t pos);
/// World list: 8-byte entries {u32 link-set key, u32 unused} (4-byte keys in
/// the speed-mode stream); key 0 and -1 are skipped.
void* NET_LoadWorldLinkSets(uint32_t pos);

/// Group record file: u32 key of a group object table, u32 value. Answers a
/// GRP_tdst_Group with no references whose table is queued with GRP_ReadGroup;
/// the object table is taken over by GRP_AdoptTable once the loader has
/// resolved it.
void* GRP_ReadGroupHeader(uint32_t pos);
/// Gives a group read by GRP_ReadGroupHeader its own copy of its table's
/// objects (entries that are not game objects become null) and one reference
/// on the table, which it releases when it is freed. A record that is not a
/// group header, or one that took its table over already, is left as it is.
void GRP_AdoptTable(GRP_tdst_Group* group);

/// After a world is read: drops the references the loader filled from files
/// of another kind (a key naming something loaded before as another record):
/// the world's list, its entries, the objects' link tables, their sets and
/// targets, the objects' groups; a link table is kept by the first object
/// that names it.
void NET_World_DropMistyped(WOR_tdst_World* world);
/// Forgets a record of these readers that is being freed.
void NET_ForgetRecord(const void* record);
