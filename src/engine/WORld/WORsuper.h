#pragma once
// The super world: the one world the running game advances, into which every
// world a world list brings is merged, and the vector of merged world keys.

#include <cstdint>

struct WOR_tdst_World;

/// Content keys of the worlds merged by the list load on the main thread;
/// sorted after each load. Owned by the super world's lifetime.
struct WOR_tdst_KeyVector
{
    uint32_t ul_Count;
    uint32_t ul_Capacity;
    uint32_t* pul_Keys;
};
extern WOR_tdst_KeyVector* WOR_gpst_LoadedKeys;

void WOR_KeyVector_Add(WOR_tdst_KeyVector* vector, uint32_t key);
void WOR_KeyVector_Remove(WOR_tdst_KeyVector* vector, uint32_t key);
bool WOR_KeyVector_Has(const WOR_tdst_KeyVector* vector, uint32_t key);

/// A fully initialised world of capacity 4000 named "SuperWorld %d", in the
/// world table with flags 0; creates WOR_gpst_LoadedKeys (room for 30).
WOR_tdst_World* WOR_CreateSuperWorld();
/// Frees the merged keys, the super world and every world merged into it.
void WOR_CloseSuperWorld();
/// Restarts the world set: the super world is closed and made anew, and the
/// global AI instance of key is read (none for 0xFFFFFFFF).
void WOR_LoadGlobalAI(uint32_t key);
/// Moves the world's objects into the super world (objects shared with a
/// world merged before are counted, not added twice).
void MergeWorld(WOR_tdst_World* super, WOR_tdst_World* world);
/// Takes the world's objects out of the super world, except those another
/// merged world still holds.
void WOR_RemoveWorld(WOR_tdst_World* super, WOR_tdst_World* world);
