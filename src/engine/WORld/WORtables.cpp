// Engine object tables and link networks.
//
// Beside its object table, a world keeps its active objects sorted out by
// kind (animated, dynamic, AI, collision, zones, event tracks, attached,
// class modifiers), so that each engine pass walks only what it concerns.
// Entries carry the object's identity flags at insertion, which lets a table
// be rebuilt or purged when flags change. The AI table is run in priority
// order; the sort is a stable counting sort.

#include "engine/WORld/WORtables.h"

#include <algorithm>
#include <vector>

#include "engine/NETworks/NETload.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{

// Keeps the per-kind tables in step with the objects' flags and looks after links between objects.
// The table functions compare the flags stored in an entry with the object's present ones, so a
// purge by change has to run before the stored values are refreshed. Links lie in a list per
// network on each object, and the network record's address is the key to that list.
// WOR_World_RefreshNetworks follows these lists from a network's root, using the shared vector
// that ENG_NetworkWalk_Init reserves.
constexpr float kThreshold = 0.1f;

// The order matters to WOR_World_InitTables, which gives the first eight one size. The index must
// be 0 to 10; it is not checked.
ARR_tdst_PtrValueTable* TableAt(WOR_tdst_EngineTables* t, int i)
{
    ARR_tdst_PtrValueTable* all[] = {&t->st_Anims,     &t->st_Dyna,         &t->st_AI,
                                     &t->st_ColMap,    &t->st_ZDM,          &t->st_ZDE,
                                     &t->st_Events,    &t->st_Hierarchy,    &t->st_BoneChildren,
                                     &t->st_ClassModifiers, &t->st_ClassModifiersB};
    return all[i];
}

// An object without an extended record counts as 0 and so sorts to the front.
uint8_t Priority(const ARR_tdst_PtrValueEntry* e)
{
    const OBJ_tdst_GameObject* o = static_cast<const OBJ_tdst_GameObject*>(e->p);
    return o->pst_Extended ? o->pst_Extended->uc_Byte44 : 0;
}

/// True when the father chain of o meets a bone.
bool HangsBelowBone(OBJ_tdst_GameObject* o)
{
    // The loop below has no guard of its own against a ring of fathers, so the chain must have an
    // end by the time it starts.
    OBJ_CheckFatherChain(o, false);
    for (OBJ_tdst_GameObject* f = OBJ_GetFather(o); f; f = OBJ_GetFather(f))
    {
        if (f->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) return true;
        // A father without the Hierarchy flag ends the chain, whatever lies above it. The bone
        // test comes first, so a bone counts even without that flag.
        if (!(f->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) return false;
    }
    return false;
}

}  // namespace

void WOR_World_InitTables(WOR_tdst_EngineTables* tables)
{
    // Indices 0 to 7 of TableAt get room for 500; the remaining three are sized one by one below.
    for (int i = 0; i < 8; ++i) ARR_PtrValueTable_Init(TableAt(tables, i), 500, kThreshold);
    ARR_PtrValueTable_Init(&tables->st_BoneChildren, 32, kThreshold);
    ARR_PtrValueTable_Init(&tables->st_ClassModifiers, 150, kThreshold);
    ARR_PtrValueTable_Init(&tables->st_ClassModifiersB, 32, kThreshold);
}

void WOR_World_FreeTables(WOR_tdst_EngineTables* tables)
{
    // The 11 must match the list in TableAt: a table added there needs this count raised, or it is
    // not freed.
    for (int i = 0; i < 11; ++i) ARR_Table_Free(TableAt(tables, i));
}

// One pass over the modifiers settles both questions, and an object may enter both tables. The
// Find calls keep repeated registration from adding it twice; nothing is taken out here.
void WOR_Object_RegisterClassModifiers(OBJ_tdst_GameObject* object, WOR_tdst_EngineTables* tables)
{
    if (!object->pst_Extended) return;
    bool pre = false, b = false;
    for (MDF_tdst_Modifier* m = object->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
    {
        pre = pre || (m->ul_Flags & MDF_Cul_ClassPre);
        b = b || (m->ul_Flags & MDF_Cul_ClassB);
    }
    if (b && !ARR_PtrValueTable_Find(&tables->st_ClassModifiersB, object))
        ARR_PtrValueTable_Add(&tables->st_ClassModifiersB, object, object->ul_IdentityFlags);
    if (pre && !ARR_PtrValueTable_Find(&tables->st_ClassModifiers, object))
        ARR_PtrValueTable_Add(&tables->st_ClassModifiers, object, object->ul_IdentityFlags);
}

void WOR_Table_RebuildByMask(ARR_tdst_PtrValueTable* target, uint32_t mask, ARR_tdst_PtrValueTable* source)
{
    // The target is emptied before the source is read, so the two must not be the same table.
    ARR_Table_Clear(target);
    WOR_ForEachObject(source, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry* e) {
        // The source's stored flags are refreshed on the way. One shared bit is enough to be
        // added: flags 0x22 pass mask 0x20.
        e->ul_Value = o->ul_IdentityFlags;
        if (e->ul_Value & mask) ARR_PtrValueTable_Add(target, o, e->ul_Value);
    });
}

void WOR_Table_RebuildAttached(ARR_tdst_PtrValueTable* hierarchy)
{
    // The result goes into the current world's table, so hierarchy should belong to that world;
    // with no current world nothing happens.
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!w) return;
    ARR_tdst_PtrValueTable* below = &w->st_EngineTables.st_BoneChildren;
    ARR_Table_Clear(below);
    WOR_ForEachObject(hierarchy, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        // Bones themselves are left out: the table is for what hangs below them.
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) || (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone)) return;
        if (OBJ_GetFather(o) && HangsBelowBone(o)) ARR_PtrValueTable_Add(below, o, o->ul_IdentityFlags);
    });
}

void WOR_Table_RefreshValues(ARR_tdst_PtrValueTable* table)
{
    // Afterwards WOR_Table_RemoveChanged finds no difference until flags change again.
    WOR_ForEachObject(table, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry* e) { e->ul_Value = o->ul_IdentityFlags; });
}

void WOR_Table_RemoveChanged(ARR_tdst_PtrValueTable* table, uint32_t mask)
{
    WOR_ForEachObject(table, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry* e) {
        // The exclusive or shows bits gained as well as lost. Stored 0x22 against a present 0x02
        // differs in 0x20, so mask 0x20 removes the entry and mask 0x2 keeps it.
        if ((o->ul_IdentityFlags ^ e->ul_Value) & mask) ARR_PtrValueTable_RemoveAt(table, e);
    });
}

void WOR_Table_SortByPriority(ARR_tdst_PtrValueTable* table)
{
    if (!table->p_Base) return;
    // Holds the number of entries per priority at first, then the next slot to fill for each.
    uint32_t next[256] = {};
    for (ARR_tdst_PtrValueEntry* e = table->p_Base; e < table->p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p))
        {
            // A free entry has no object to read a priority from. The counts so far are dropped
            // and the sort starts again on the compacted table, which must have no free entries
            // left or the call would repeat without end.
            ARR_PtrValueTable_Compact(table);
            WOR_Table_SortByPriority(table);
            return;
        }
        ++next[Priority(e)];
    }
    // Turns counts into first slots: priorities 2, 0, 2, 1 give counts 1, 1, 2 and starts 0, 1, 2,
    // so the two entries of priority 2 land in slots 2 and 3.
    for (uint32_t i = 0, sum = 0; i < 256; ++i)
    {
        const uint32_t count = next[i];
        next[i] = sum;
        sum += count;
    }
    // Placed through a copy in table order: objects of one priority keep the
    // order in which they entered the table (load order), frame after frame.
    const std::vector<ARR_tdst_PtrValueEntry> entries(table->p_Base, table->p_End);
    for (const ARR_tdst_PtrValueEntry& e : entries) table->p_Base[next[Priority(&e)]++] = e;
}

// ------------------------------------------------------------ links

OBJ_tdst_LinkList* OBJ_FindLinkList(OBJ_tdst_GameObject* object, const void* networkKey)
{
    // The Links flag must be set even where a link table exists; otherwise the object counts as
    // having no links.
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Links) || !object->pst_Extended) return nullptr;
    OBJ_tdst_LinkTable* t = object->pst_Extended->pst_Links;
    for (uint32_t i = 0; t && t->pst_Lists && i < t->ul_Count; ++i)
        if (t->pst_Lists[i].p_NetworkKey == networkKey) return &t->pst_Lists[i];
    return nullptr;
}

// Gives the first link to target, or null for a null list or no match.
OBJ_tdst_Link* OBJ_FindLink(OBJ_tdst_LinkList* list, const OBJ_tdst_GameObject* target)
{
    for (uint32_t i = 0; list && list->pst_Links && i < list->ul_Count; ++i)
        if (list->pst_Links[i].pst_Target == target) return &list->pst_Links[i];
    return nullptr;
}

// Restores state and flag from their initial values; targets and lengths stay. The mode passed by
// OBJ_Reinit has no effect.
void OBJ_ResetLinks(OBJ_tdst_GameObject* object, int)
{
    if (!object->pst_Extended || !object->pst_Extended->pst_Links) return;
    OBJ_tdst_LinkTable* t = object->pst_Extended->pst_Links;
    for (uint32_t i = 0; t->pst_Lists && i < t->ul_Count; ++i)
        for (uint32_t k = 0; t->pst_Lists[i].pst_Links && k < t->pst_Lists[i].ul_Count; ++k)
        {
            OBJ_tdst_Link& l = t->pst_Lists[i].pst_Links[k];
            l.uw_State = l.uw_InitialState;
            l.uc_Flag = l.uc_InitialFlag;
        }
}

void OBJ_FreeLinkLists(OBJ_tdst_LinkTable* table)
{
    if (!table) return;
    // The link arrays go first, as they are reached through the lists freed next. The target
    // objects are not freed.
    for (uint32_t i = 0; table->pst_Lists && i < table->ul_Count; ++i) OBJ_Free(table->pst_Lists[i].pst_Links);
    OBJ_Free(table->pst_Lists);
    LOA_UnregisterAddress(table);
    NET_ForgetRecord(table);
    OBJ_Free(table);
}

void WOR_FreeNetworks(WOR_tdst_Networks* networks)
{
    if (!networks) return;
    // Frees the records themselves, so networks shared with the super world must be taken out of
    // its array beforehand.
    for (uint32_t i = 0; networks->ppst_Networks && i < networks->ul_Count; ++i)
    {
        LOA_UnregisterAddress(networks->ppst_Networks[i]);
        NET_ForgetRecord(networks->ppst_Networks[i]);
        OBJ_Free(networks->ppst_Networks[i]);
    }
    OBJ_Free(networks->ppst_Networks);
    LOA_UnregisterAddress(networks);
    NET_ForgetRecord(networks);
    OBJ_Free(networks);
}

std::vector<OBJ_tdst_GameObject*> WOR_gst_VisitedObjects;

void ENG_NetworkWalk_Init(uint32_t capacity)
{
    WOR_gst_VisitedObjects.clear();
    WOR_gst_VisitedObjects.reserve(capacity);
}

void ENG_NetworkWalk_Close()
{
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<OBJ_tdst_GameObject*>().swap(WOR_gst_VisitedObjects);
}

void WOR_World_RefreshNetworks(WOR_tdst_World* world)
{
    WOR_tdst_Networks* nets = world->pst_Networks;
    if (!nets || !nets->ppst_Networks) return;
    std::vector<OBJ_tdst_GameObject*>& visited = WOR_gst_VisitedObjects;
    std::vector<OBJ_tdst_GameObject*> stack;
    for (uint32_t i = 0; i < nets->ul_Count; ++i)
    {
        WOR_tdst_Network* net = static_cast<WOR_tdst_Network*>(nets->ppst_Networks[i]);
        if (!net || !net->pst_Root) continue;
        // Emptied per network, as one object can belong to several networks and has a separate
        // list in each.
        visited.clear();
        stack.assign(1, net->pst_Root);
        while (!stack.empty())
        {
            OBJ_tdst_GameObject* o = stack.back();
            stack.pop_back();
            // The vector stays sorted by address, so the search is binary and gives the place to
            // insert as well. An object can be on the stack more than once; the later ones are
            // dropped here, which also ends the walk on rings.
            auto at = std::lower_bound(visited.begin(), visited.end(), o);
            if (at != visited.end() && *at == o) continue;
            visited.insert(at, o);
            OBJ_tdst_LinkList* list = OBJ_FindLinkList(o, net);
            if (!list || !list->pst_Links) continue;
            // Pushed in reverse so that the first link is walked first.
            for (uint32_t k = list->ul_Count; k-- > 0;)
            {
                OBJ_tdst_Link& l = list->pst_Links[k];
                if (!l.pst_Target) continue;
                MATH_tdst_Vector d;
                // Both objects need matrices here; neither pointer is tested. An offset of (3, 0,
                // 4) gives a length of 5.
                MATH_SubVector(&d, &l.pst_Target->pst_Matrices->T, &o->pst_Matrices->T);
                l.f_Length = MATH_f_NormVector(&d);
                // Pushed even when already visited: the link's length is refreshed either way, and
                // the test after the pop sorts out repeats.
                stack.push_back(l.pst_Target);
            }
        }
    }
    // Leaves no object pointers behind, while the reserved room stays for the next call.
    visited.clear();
}
