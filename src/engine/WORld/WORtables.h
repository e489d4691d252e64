#pragma once
// A world's tables of active objects by kind, so that each engine pass walks
// only the objects it concerns, and the world's link networks.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/ARRays/ARRtable.h"

struct OBJ_tdst_GameObject;
struct OBJ_tdst_LinkList;
struct OBJ_tdst_Link;
struct WOR_tdst_World;
struct WOR_tdst_Networks;

/// A network record starts with its root object and a flag word (bit 2: it
/// came into the super world from an earlier world); the rest belongs to the
/// network reader.
struct WOR_tdst_Network
{
    OBJ_tdst_GameObject* pst_Root;
    uint32_t ul_Flags;
};

/// Entries are {object, identity flags at insertion}.
struct WOR_tdst_EngineTables
{
    ARR_tdst_PtrValueTable st_Anims;        ///< identity 0x2
    ARR_tdst_PtrValueTable st_Dyna;         ///< identity 0x4
    ARR_tdst_PtrValueTable st_AI;           ///< identity 0x20, priority order
    ARR_tdst_PtrValueTable st_ColMap;       ///< identity 0x100
    ARR_tdst_PtrValueTable st_ZDM;          ///< identity 0x200
    ARR_tdst_PtrValueTable st_ZDE;          ///< identity 0x400
    ARR_tdst_PtrValueTable st_Events;       ///< identity 0x2000000
    ARR_tdst_PtrValueTable st_Hierarchy;    ///< identity 0x400000
    ARR_tdst_PtrValueTable st_BoneChildren; ///< attached below a bone
    ARR_tdst_PtrValueTable st_ClassModifiers;
    ARR_tdst_PtrValueTable st_ClassModifiersB;
};

void WOR_World_InitTables(WOR_tdst_EngineTables* tables);
void WOR_World_FreeTables(WOR_tdst_EngineTables* tables);
void WOR_Object_RegisterClassModifiers(OBJ_tdst_GameObject* object, WOR_tdst_EngineTables* tables);
void WOR_Table_RebuildByMask(ARR_tdst_PtrValueTable* target, uint32_t mask, ARR_tdst_PtrValueTable* source);
void WOR_Table_RebuildAttached(ARR_tdst_PtrValueTable* hierarchy);
void WOR_Table_RefreshValues(ARR_tdst_PtrValueTable* table);
void WOR_Table_RemoveChanged(ARR_tdst_PtrValueTable* table, uint32_t mask);
/// Orders the entries by the objects' priority byte, ascending; a table
/// with free entries is compacted first.
void WOR_Table_SortByPriority(ARR_tdst_PtrValueTable* table);

OBJ_tdst_LinkList* OBJ_FindLinkList(OBJ_tdst_GameObject* object, const void* networkKey);
OBJ_tdst_Link* OBJ_FindLink(OBJ_tdst_LinkList* list, const OBJ_tdst_GameObject* target);
void OBJ_ResetLinks(OBJ_tdst_GameObject* object, int mode);
struct OBJ_tdst_LinkTable;
void OBJ_FreeLinkLists(OBJ_tdst_LinkTable* table);
void WOR_FreeNetworks(WOR_tdst_Networks* networks);
/// The network walk's visited objects, sorted by address; created by the
/// engine's start-up (room for capacity objects) and freed at shutdown.
extern std::vector<OBJ_tdst_GameObject*> WOR_gst_VisitedObjects;
void ENG_NetworkWalk_Init(uint32_t capacity);
void ENG_NetworkWalk_Close();
/// Refreshes the length of every link reached from each network's root,
/// visiting each object once per network.
void WOR_World_RefreshNetworks(WOR_tdst_World* world);

/// Calls fn(object, entry) for every live entry of table, entries added by
/// fn included. The table is read again at each entry: fn may run AI code
/// that adds objects, and the table may move as it grows (entry holds for
/// the call only).
template <class Fn>
void WOR_ForEachObject(ARR_tdst_PtrValueTable* table, Fn fn)
{
    for (std::size_t i = 0; table->p_Base && i < std::size_t(table->p_End - table->p_Base); ++i)
        if (ARR_tdst_PtrValueEntry* e = table->p_Base + i; !ARR_IsFreeEntry(e->p))
            fn(static_cast<OBJ_tdst_GameObject*>(e->p), e);
}
