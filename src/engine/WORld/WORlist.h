#pragma once
// World lists (".wol" files), the expanded world-list table and the list
// load that makes the super world hold exactly the worlds of a list.

#include <cstdint>
#include <vector>

#include "sdk/BIGfiles/LOAding/LOAdefs.h"

struct WOR_tdst_World;

/// Key of the expanded world-list table in the container.
constexpr uint32_t WOR_Cul_ListTableKey = 0x0D0A899Fu;
/// Lists nested deeper than this end in the fatal report.
constexpr uint32_t WOR_Cul_MaxListDepth = 64;

/// One list of the expanded table: its worlds in expansion order, the last
/// one being the main world.
struct WOR_tdst_ListRecord
{
    uint32_t ul_Count;
    uint32_t* pul_Keys;
};

/// List key -> index of its record in WOR_gst_ListRecords (a 32-bit value
/// cannot hold the record's address).
extern LOA_tdst_KeyTable WOR_gst_ListTable;
extern int32_t WOR_gb_SyncListLoad;
extern uint32_t WOR_gul_MainWorldKey;
/// Set by a list load: the next display callback attaches the active world again.
extern int WOR_gb_ReattachDisplay;
/// Key of the list whose sound bank set is loaded; 0xFFFFFFFF for none.
extern uint32_t SND_gul_BankSetKey;

/// Adds every world of the list and of its nested lists to keySet (sorted,
/// without repeats); answers the main world or 0xFFFFFFFF when the list names
/// none. A list key the container lacks, and a list that reaches itself
/// through others, end in the fatal report.
uint32_t WOR_ExpandWorldList(uint32_t listKey, std::vector<uint32_t>* keySet, uint32_t ignored);
/// Reads the expanded table (empty, capacity 10, when the container lacks it).
void WOR_LoadWorldListTable();
void WOR_FreeWorldListTable();
/// The list's record, or null when the table lacks it.
const WOR_tdst_ListRecord* WOR_FindWorldListInTable(uint32_t listKey);
/// Loads the list into the super world; answers the super world.
WOR_tdst_World* WOR_LoadWorldList(uint32_t ignored, uint32_t listKey, int32_t noStream);
/// The end that every list load shares, on the main thread and through the
/// loader alike: the engine call's post-load notification is asked for,
/// every input action is enabled, and the super world becomes the active
/// world and is attached to the main display; the current display's frame
/// counter moves on 2000 frames (GDI_StampAfterLoad).
void WOR_ListLoad_Finish(WOR_tdst_World* super);
/// A later list request: with no dynamic loader the list loads on the main
/// thread. Answers the list's main world, or null.
WOR_tdst_World* WOR_RequestWorldList(uint32_t listKey);
/// Reads one world for merging (not put in the world table).
WOR_tdst_World* WOR_LoadWorldForMerge(uint32_t worldKey);
