// The super world. Worlds read by a world-list load keep their own object
// tables; merging adds their objects to the super world, counting in each
// object's l_WorldCount how many merged worlds hold it, so that a world
// taken out again removes from the super world only the objects no other
// merged world still holds.

#include "engine/WORld/WORsuper.h"

#include <algorithm>
#include <cstdio>

#include "ai/AIload.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFsave.h"
#include "collision/GRIload.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/SECtors/MDFsector.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

// Builds, fills, empties and closes the super world. WOR_LoadGlobalAI starts the cycle: it closes
// the old super world, frees the global AI instance, creates a new super world and reads the new
// instance. WOR_CloseSuperWorld finds the merged worlds through the keys held here, and calls
// WOR_RemoveWorld before WOR_World_Free for each. That order leaves in a world's own table just
// the objects it is the last to hold, so that freeing it cannot take shared ones along.
WOR_tdst_KeyVector* WOR_gpst_LoadedKeys;

namespace
{
// Set in uc_PassStamps while an object is in the super world. OBJ_Reinit uses other bits of the
// same byte, so writes to it must be masked.
constexpr uint8_t kMerged = 0x10;

// ul_Count is not set here, so the empty start rests on OBJ_New giving a zeroed record. Keys take
// 4 bytes: a capacity of 30 asks for 120.
WOR_tdst_KeyVector* NewKeyVector(uint32_t capacity)
{
    auto* v = OBJ_New<WOR_tdst_KeyVector>();
    v->ul_Capacity = capacity;
    v->pul_Keys = static_cast<uint32_t*>(OBJ_p_Alloc(capacity * 4));
    return v;
}

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing.
void FreeKeyVector(WOR_tdst_KeyVector*& v)
{
    if (!v) return;
    OBJ_Free(v->pul_Keys);
    OBJ_Free(v);
    v = nullptr;
}

void MergeNetworks(WOR_tdst_World* super, WOR_tdst_World* world)
{
    WOR_tdst_Networks* from = world->pst_Networks;
    if (!from || !from->ul_Count) return;
    if (!super->pst_Networks) super->pst_Networks = OBJ_New<WOR_tdst_Networks>();
    WOR_tdst_Networks* to = super->pst_Networks;
    // Networks already present get bit 2 before the new ones are appended, which tells earlier
    // arrivals from those of this merge. A world without networks returns above and marks nothing.
    for (uint32_t i = 0; i < to->ul_Count; ++i)
        if (to->ppst_Networks[i]) static_cast<WOR_tdst_Network*>(to->ppst_Networks[i])->ul_Flags |= 4u;
    uint32_t n = to->ul_Count + from->ul_Count;
    to->ppst_Networks = static_cast<void**>(
        OBJ_p_Resize(to->ppst_Networks, to->ul_Count * sizeof(void*), n * sizeof(void*)));
    // Only pointers are copied: both arrays now name the same records, and UnmergeNetworks must
    // run before either world frees them.
    std::copy(from->ppst_Networks, from->ppst_Networks + from->ul_Count, to->ppst_Networks + to->ul_Count);
    to->ul_Count = n;
}

void UnmergeNetworks(WOR_tdst_World* super, WOR_tdst_World* world)
{
    WOR_tdst_Networks* to = super->pst_Networks;
    WOR_tdst_Networks* from = world->pst_Networks;
    if (!to || !from) return;
    for (uint32_t i = 0; i < from->ul_Count; ++i)
        for (uint32_t j = 0; j < to->ul_Count; ++j)
            if (to->ppst_Networks[j] == from->ppst_Networks[i])
            {
                // The last entry fills the gap, so order is not kept: taking B from A, B, C, D
                // leaves A, D, C.
                to->ppst_Networks[j] = to->ppst_Networks[--to->ul_Count];
                break;
            }
}
}  // namespace

void WOR_KeyVector_Add(WOR_tdst_KeyVector* v, uint32_t key)
{
    if (v->ul_Count == v->ul_Capacity)
    {
        // Room for 30 grows to 62; the added 2 lets a vector of capacity 0 grow as well.
        uint32_t grown = v->ul_Capacity * 2 + 2;
        v->pul_Keys = static_cast<uint32_t*>(OBJ_p_Resize(v->pul_Keys, v->ul_Capacity * 4, grown * 4));
        v->ul_Capacity = grown;
    }
    v->pul_Keys[v->ul_Count++] = key;
}

void WOR_KeyVector_Remove(WOR_tdst_KeyVector* v, uint32_t key)
{
    // Drops every copy of the key and keeps the order of the rest; the capacity stays.
    uint32_t* end = std::remove(v->pul_Keys, v->pul_Keys + v->ul_Count, key);
    v->ul_Count = uint32_t(end - v->pul_Keys);
}

bool WOR_KeyVector_Has(const WOR_tdst_KeyVector* v, uint32_t key)
{
    // Searches from the start and does not rely on the keys being sorted. A null vector holds
    // nothing.
    return v && std::find(v->pul_Keys, v->pul_Keys + v->ul_Count, key) != v->pul_Keys + v->ul_Count;
}

// The caller must store the result in WOR_gpst_SuperWorld; it is not assigned here.
WOR_tdst_World* WOR_CreateSuperWorld()
{
    WOR_tdst_World* w = WOR_World_Alloc();
    WOR_World_Init(w, WOR_Cul_SuperWorldCapacity, true);
    WOR_AddToWorldTable(w);
    std::snprintf(w->asz_Name, sizeof w->asz_Name, "SuperWorld %d", WOR_gi_SuperWorldCount);
    WOR_gi_SuperWorldCount++;
    // A key vector left from an earlier super world is freed before its pointer is overwritten.
    FreeKeyVector(WOR_gpst_LoadedKeys);
    WOR_gpst_LoadedKeys = NewKeyVector(30);
    if (ENG_gb_DynamicLoading) WOR_StartLoader(w);
    return w;
}

void WOR_CloseSuperWorld()
{
    WOR_tdst_World* super = WOR_gpst_SuperWorld;
    // Without a super world the loop is skipped, but the keys are still freed and the globals
    // cleared.
    for (uint32_t i = 0; super && WOR_gpst_LoadedKeys && i < WOR_gpst_LoadedKeys->ul_Count; ++i)
    {
        void* w = LOA_FindAddressOfPos(BIG_FindPositionOfKey(WOR_gpst_LoadedKeys->pul_Keys[i]));
        // A key whose world is not in memory is passed over.
        if (w == LOA_pv_NotFound || !w) continue;
        WOR_RemoveWorld(super, static_cast<WOR_tdst_World*>(w));
        WOR_World_Free(static_cast<WOR_tdst_World*>(w));
    }
    FreeKeyVector(WOR_gpst_LoadedKeys);
    WOR_StopLoader();
    // Comes last because WOR_RemoveWorld above still takes objects out of it.
    if (super) WOR_World_Free(super);
    WOR_gpst_SuperWorld = nullptr;
    WOR_gpst_CurrentWorld = nullptr;
}

void MergeWorld(WOR_tdst_World* super, WOR_tdst_World* world)
{
    // Marks what the super world already holds, so the loop below can tell shared objects from new
    // ones without searching.
    WOR_ForEachObject(&super->st_AllWorldObjects,
                      [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { o->uc_PassStamps |= kMerged; });
    cLoader::Yield("MergeWorld", 1, 0);
    ARR_tdst_PtrValueTable* t = &world->st_AllWorldObjects;
    // Used and free entries together give the full span of the table, as free entries may lie
    // between used ones.
    uint32_t n = t->ul_NbUsed + t->ul_NbFree;
    for (uint32_t i = 0; t->p_Base && i < n; ++i)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(t->p_Base[i].p);
        if (ARR_IsFreeEntry(o)) continue;
        // Counted before the merged test, so a shared object is counted too. Merging A and then B
        // brings their common object to 2; removing A leaves 1 and the object stays, removing B
        // brings 0 and it goes.
        o->l_WorldCount++;
        // Adopts an object whose home world was taken out earlier, since WOR_RemoveWorld leaves
        // pst_World null.
        if (!o->pst_World) o->pst_World = world;
        if (o->uc_PassStamps & kMerged) continue;
        o->pst_World = world;
        WOR_World_AddObject(super, o, 0);
        cLoader::Yield("MergeWorld", 2, 0);
        o->uc_PassStamps |= kMerged;
    }
    // The world merged last decides the matrix and these two values.
    super->st_Matrix = world->st_Matrix;
    super->ul_FileValue = world->ul_FileValue;
    super->ul_ByteValue = world->ul_ByteValue;
    MergeNetworks(super, world);
    if (world->pst_AllGrids) GRID_AddGrids(static_cast<GRID_tdst_AllGrids*>(world->pst_AllGrids));
}

void WOR_RemoveWorld(WOR_tdst_World* super, WOR_tdst_World* world)
{
    OBJ_Free(world->pst_CollisionWork);
    world->pst_CollisionWork = nullptr;
    LOA_UnregisterAddress(world);
    // Entries are removed during the walk below, which goes by index: compaction would shift
    // entries and make it miss some.
    world->st_AllWorldObjects.f_Threshold = ARR_Cf_NoCompaction;
    WOR_ForEachObject(&world->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        o->l_WorldCount--;
        cLoader::Yield("WOR_RemoveWorld", 1, 0);
        if (o->l_WorldCount > 0)
        {
            // Dropped from this world's table so that closing the world does not destroy an object
            // others still hold.
            WOR_World_RemoveObject(world, o);
            if (o->pst_World == world) o->pst_World = nullptr;
            return;
        }
        // The last holder is leaving: the object goes out of the super world but stays in this
        // world's table, to be dealt with when the world is closed.
        WOR_World_RemoveObject(super, o);
        o->uc_PassStamps &= uint8_t(~kMerged);
    });
    cLoader::Yield("WOR_RemoveWorld", 2, 0);
    // Must precede the closing of the world, which frees the network records the super world's
    // array points to.
    UnmergeNetworks(super, world);
    GRID_FreeGroup(reinterpret_cast<GRID_tdst_AllGrids**>(&world->pst_AllGrids));
    MDF_Sector_FreeWorldObjectList(world);
}

namespace
{
/// The global instance runs before any world list is loaded, so its dynamic
/// calls are linked at once. The list loads keep the table entries its
/// model holds; those of the instance and worlds freed before it go here.
AI_tdst_Instance* LoadGlobalInstance(uint32_t key)
{
    AI_FreeUnheldDynAIFunctions();
    AI_tdst_Instance* instance = AI_LoadInstance(key);
    AI_ResolveDynAINodes();
    return instance;
}
}  // namespace

void WOR_LoadGlobalAI(uint32_t key)
{
    WOR_CloseSuperWorld();
    if (auto* global = static_cast<AI_tdst_Instance*>(WOR_gst_AllWorlds.pst_GlobalAI)) AI_FreeInstance(global);
    WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
    WOR_gpst_ActiveWorld = nullptr;
    WOR_gst_AllWorlds.uc_PendingChange = 254;
    WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
    BIG_SpeedMode_Start(key, 0);
    // The key 0xFFFFFFFF means no global instance; the speed mode is started and stopped all the
    // same.
    auto* global = key == 0xFFFFFFFFu ? nullptr : LoadGlobalInstance(key);
    BIG_SpeedMode_Stop();
    // Saved games keep the global variables flagged for saving in 200 bytes:
    // a model whose saved variables do not fit is refused.
    if (global && !AI_CheckSavedVariables(global, key))
    {
        AI_FreeInstance(global);
        global = nullptr;
    }
    WOR_gst_AllWorlds.pst_GlobalAI = global;
}
