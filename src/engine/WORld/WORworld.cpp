// Worlds and the world table.
//
// A world is the engine's container for one level or one piece of a level:
// its objects (the object table), the tables the engine passes walk, its
// views, its collision report array and the keys of its grids, networks and
// text bank. Worlds read from the container live in the world table until a
// world-list load unloads them or merges them into the super world, the one
// world the running game advances (WORsuper). Reading worlds is WORload,
// world lists WORlist.

#include "engine/WORld/WORworld.h"

#include <cstring>
#include <unordered_set>

#include "anim/ANIplayer.h"
#include "base/core/Exception.h"
#include "collision/COLsap.h"
#include "collision/GRIload.h"
#include "engine/SECtors/MDFsector.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORportal.h"
#include "gfx/FXmanager.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

WOR_tdst_World* WOR_gpst_SuperWorld;
WOR_tdst_World* WOR_gpst_CurrentWorld;
WOR_tdst_AllWorlds WOR_gst_AllWorlds;
WOR_tdst_World* WOR_gpst_ActiveWorld;
WOR_tdst_World* WOR_gpst_LoadingWorld;
uint32_t WOR_gul_LoadGeneration;
int32_t WOR_gi_SuperWorldCount;
int32_t WOR_gb_ReinitRunning;
int32_t WOR_gb_ClosingWorld;
uint32_t WOR_gul_TextBankKey = 0xFFFFFFFFu;
void* WOR_gpst_MainDisplay;

namespace
{
constexpr float kThreshold = 0.1f;

WOR_tdst_View* Views(WOR_tdst_World* w) { return static_cast<WOR_tdst_View*>(w->pst_Views); }

/// The camera follower: the view takes its camera object's global matrix.
void FollowCamera(WOR_tdst_View* view)
{
    if (view->pst_CameraObject) MATH_CopyMatrix(&view->st_Matrix, OBJ_pst_GetAbsoluteMatrix(view->pst_CameraObject));
}

/// Objects the world's objects brought in by reference only (listed in no
/// world) outlive them, still linked to the father or skeleton owner that
/// went: a later load would find them by key with those links dangling. Each
/// such object of no other world goes too, and what hangs from it after it;
/// one that another world lists keeps its place there, unlinked.
void RemoveOrphans(WOR_tdst_World* w, std::unordered_set<const OBJ_tdst_GameObject*>& removed)
{
    for (bool again = true; again;)
    {
        again = false;
        for (OBJ_tdst_GameObject* o : OBJ_LiveLoadedObjects())
        {
            OBJ_tdst_GameObject* father = OBJ_GetFather(o);
            OBJ_tdst_GameObject* owner = OBJ_GetSkeletonLink(o);
            if (!removed.count(father) && !removed.count(owner)) continue;
            if (o->pst_World && o->pst_World != w)
            {
                OBJ_tdst_Hierarchy* h = o->pst_Base->pst_Hierarchy;
                if (removed.count(h->pst_Father)) h->pst_Father = nullptr;
                if (removed.count(h->pst_InitialFather)) h->pst_InitialFather = nullptr;
                continue;
            }
            removed.insert(o);
            OBJ_GameObject_Remove(o, false);
            again = true;
        }
    }
}

const ANI_tdst_Anim* AnimOf(OBJ_tdst_GameObject* o)
{
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) ? ANI_GetAnim(o) : nullptr;
}

void AddGroupObjects(const GRP_tdst_Group* g, std::unordered_set<const OBJ_tdst_GameObject*>& out)
{
    for (int32_t i = 0; g && g->ppst_Objects && i < g->l_Count; ++i)
        if (g->ppst_Objects[i]) out.insert(g->ppst_Objects[i]);
}

void AddTemplateBones(OBJ_tdst_GameObject* o, std::unordered_set<const OBJ_tdst_GameObject*>& out)
{
    if (const ANI_tdst_Anim* anim = AnimOf(o)) AddGroupObjects(anim->pst_TemplateSkeleton, out);
}

/// The bones of both the object's skeleton and its template.
void AddSkeletonObjects(OBJ_tdst_GameObject* o, std::unordered_set<const OBJ_tdst_GameObject*>& out)
{
    if (const ANI_tdst_Anim* anim = AnimOf(o))
    {
        AddGroupObjects(anim->pst_Skeleton, out);
        AddGroupObjects(anim->pst_TemplateSkeleton, out);
    }
}

/// A template skeleton's bones come in by its group's reference only, and
/// its root bone need not hang from the owner (content written without an
/// owner key): the father links do not tie them to it. Those of the
/// templates the removed objects held go, unless a live object still holds
/// their template or another world lists them.
void RemoveUnheldTemplateBones(WOR_tdst_World* w, const std::unordered_set<const OBJ_tdst_GameObject*>& bones,
                               std::unordered_set<const OBJ_tdst_GameObject*>& removed)
{
    std::unordered_set<const OBJ_tdst_GameObject*> held;
    for (OBJ_tdst_GameObject* o : OBJ_LiveLoadedObjects()) AddSkeletonObjects(o, held);
    ARR_tdst_PtrValueTable& worlds = WOR_gst_AllWorlds.st_Worlds;
    for (ARR_tdst_PtrValueEntry* e = worlds.p_Base; e && e < worlds.p_End; ++e)
    {
        auto* other = static_cast<WOR_tdst_World*>(e->p);
        if (ARR_IsFreeEntry(other) || other == w) continue;
        WOR_ForEachObject(&other->st_AllWorldObjects,
                          [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { AddSkeletonObjects(o, held); });
    }
    for (OBJ_tdst_GameObject* o : OBJ_LiveLoadedObjects())
    {
        // A removal may take others along: each is read only while still live.
        if (!bones.count(o) || held.count(o) || !OBJ_IsLoadedObject(o) || (o->pst_World && o->pst_World != w)) continue;
        removed.insert(o);
        OBJ_GameObject_Remove(o, false);
    }
}

void RemoveObjects(WOR_tdst_World* w)
{
    uint32_t previous = 0;
    ARR_tdst_PtrValueTable* t = &w->st_AllWorldObjects;
    if (!t->p_Base) return;
    // What goes with the world's objects (their bones too) is what was live
    // before and is not after.
    const std::vector<OBJ_tdst_GameObject*> before = ENG_gb_DynamicLoading ? OBJ_LiveLoadedObjects()
                                                                          : std::vector<OBJ_tdst_GameObject*>{};
    std::unordered_set<const OBJ_tdst_GameObject*> templateBones;
    if (ENG_gb_DynamicLoading)
        for (ARR_tdst_PtrValueEntry* e = t->p_Base; e < t->p_End; ++e)
            if (!ARR_IsFreeEntry(e->p)) AddTemplateBones(static_cast<OBJ_tdst_GameObject*>(e->p), templateBones);
    // The copies made during play go first, while the loaded objects they
    // were made by and report to (a spawner, the managers) still stand: a
    // copy's removal event tells them it has gone. Then all the rest. By
    // index: a removal's event may add to the table and move its entries.
    for (const bool copiesOnly : {true, false})
        for (size_t i = 0; t->p_Base && i < size_t(t->p_End - t->p_Base); ++i)
        {
            ARR_tdst_PtrValueEntry* e = t->p_Base + i;
            if (ARR_IsFreeEntry(e->p)) continue;
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
            if (copiesOnly && !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) continue;
            uint32_t pos = LOA_FindPosOfAddress(o);
            cLoader::Yield("WOR_World_Close", 2, previous);
            previous = pos;
            e->p = ARR_p_FreeMark();
            if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) && ENG_gb_DynamicLoading) OBJ_GameObject_Remove(o, false);
        }
    std::unordered_set<const OBJ_tdst_GameObject*> removed;
    for (OBJ_tdst_GameObject* o : before)
        if (!OBJ_IsLoadedObject(o)) removed.insert(o);
    if (!templateBones.empty()) RemoveUnheldTemplateBones(w, templateBones, removed);
    if (!removed.empty()) RemoveOrphans(w, removed);
}

void FreeTables(WOR_tdst_World* w)
{
    ARR_Table_Free(&w->st_AllWorldObjects);
    if (w->st_ActiveObjects.p_Base) ARR_Table_Free(&w->st_ActiveObjects);
    ARR_List_Free(&w->st_DisplayList);
    if (w->st_LightTable.p_Base) ARR_Table_Free(&w->st_LightTable);
    if (w->st_ThirdTable.p_Base) ARR_Table_Free(&w->st_ThirdTable);
    if (w->st_EngineTables.st_Anims.p_Base) WOR_World_FreeTables(&w->st_EngineTables);
}
}  // namespace

void WOR_AllWorlds_Init()
{
    WOR_gst_AllWorlds = WOR_tdst_AllWorlds{};
    ARR_PtrValueTable_Init(&WOR_gst_AllWorlds.st_Worlds, 4, kThreshold);
}

void WOR_CloseSuperWorld();

void WOR_AllWorlds_Close()
{
    WOR_CloseSuperWorld();
    WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
    WOR_gpst_ActiveWorld = nullptr;
    WOR_gst_AllWorlds.uc_PendingChange = 254;
    if (WOR_gst_AllWorlds.st_Worlds.p_Base) ARR_Table_Free(&WOR_gst_AllWorlds.st_Worlds);
}

WOR_tdst_World* WOR_World_Alloc()
{
    WOR_tdst_World* w = OBJ_New<WOR_tdst_World>();
    w->ul_TextBankKey = w->ul_GridKey = w->ul_NetworkKey = 0xFFFFFFFFu;
    MATH_SetIdentityMatrix(&w->st_Matrix);
    return w;
}

void WOR_World_Init(WOR_tdst_World* world, uint32_t capacity, bool full)
{
    world->ul_ObjectCapacity = capacity;
    ARR_PtrValueTable_Init(&world->st_AllWorldObjects, capacity, kThreshold);
    if (full)
    {
        ARR_PtrValueTable_Init(&world->st_ActiveObjects, 1000, kThreshold);
        ARR_List_Init(&world->st_DisplayList, &WOR_SortedList_NodeCompare);
        ARR_PtrValueTable_Init(&world->st_LightTable, 100, kThreshold);
        ARR_PtrValueTable_Init(&world->st_ThirdTable, 100, kThreshold);
        world->pst_CollisionReports =
            static_cast<COL_tdst_Report*>(OBJ_p_Alloc(COL_Cul_MaxReports * uint32_t(sizeof(COL_tdst_Report))));
    }
    world->ul_NbViews = 0;
    WOR_AddView(world);
    if (full) WOR_World_InitTables(&world->st_EngineTables);
    world->b_CollisionTableChanged = 1;
    world->pst_Networks = nullptr;
    if (full) COL_SAP_CreateTables(world);
}

int WOR_World_Close(WOR_tdst_World* world)
{
    WOR_gb_ClosingWorld = 1;
    cLoader::Yield("WOR_World_Close", 1, 0);
    for (FX_tdst_Effect*& list : world->apst_EffectLists) FX_DestroyAll(&list, 0);
    RemoveObjects(world);
    cLoader::Yield("WOR_World_Close", 3, 0);
    FreeTables(world);
    cLoader::Yield("WOR_World_Close", 4, 0);
    WOR_FreeNetworks(world->pst_Networks);
    world->pst_Networks = nullptr;
    GRID_FreeGroup(reinterpret_cast<GRID_tdst_AllGrids**>(&world->pst_AllGrids));
    MDF_Sector_FreeWorldObjectList(world);
    COL_SAP_FreeTables(world);
    OBJ_Free(world->pst_CollisionReports);
    world->pst_CollisionReports = nullptr;
    if (world == WOR_gpst_ActiveWorld) WOR_gpst_ActiveWorld = nullptr;
    OBJ_Free(world->pst_Views);
    world->pst_Views = nullptr;
    world->ul_NbViews = 0;
    WOR_gb_ClosingWorld = 0;
    return 0;
}

int WOR_World_Free(WOR_tdst_World* world)
{
    if (!world) return 0;
    WOR_World_Close(world);
    LOA_UnregisterAddress(world);
    if (world == WOR_gpst_ActiveWorld) WOR_gpst_ActiveWorld = nullptr;
    if (world == WOR_gpst_LoadingWorld) WOR_gpst_LoadingWorld = nullptr;
    if (world == WOR_gpst_CurrentWorld) WOR_gpst_CurrentWorld = nullptr;
    WOR_FreePortals(world);
    WOR_FreeKeyList(&world->pst_KeyList);
    WOR_RemoveFromWorldTable(world);
    OBJ_Free(world);
    return 0;
}

uint32_t WOR_AddView(WOR_tdst_World* world)
{
    uint32_t index = 0;
    while (index < world->ul_NbViews && Views(world)[index].pfn_Update) ++index;
    if (index == world->ul_NbViews)
    {
        uint32_t size = sizeof(WOR_tdst_View);
        try
        {
            world->pst_Views = OBJ_p_Resize(world->pst_Views, index * size, (index + 1) * size);
        }
        catch (const ixo::MemoryException&)
        {
            throw ixo::MemoryException("There is not enough memory!");
        }
        world->ul_NbViews = index + 1;
    }
    WOR_tdst_View* v = Views(world) + index;
    *v = WOR_tdst_View{};
    v->uc_Flags = 1;
    MATH_SetIdentityMatrix(&v->st_Matrix);
    MATH_SetIdentityMatrix(&v->st_Matrix2);
    v->pfn_Update = FollowCamera;
    v->f_ViewValue = 1.0f;
    WOR_SetViewport(v, 0.0f, 0.0f, 1.0f, 1.0f);
    v->pst_Display = WOR_gpst_MainDisplay;
    v->f_ViewValue = Views(world)[0].f_ViewValue;
    return index;
}

void WOR_SetViewport(WOR_tdst_View* view, float x, float y, float width, float height)
{
    view->af_Viewport[0] = x;
    view->af_Viewport[1] = y;
    view->af_Viewport[2] = width;
    view->af_Viewport[3] = height;
}

int32_t WOR_GetWorldIndex(WOR_tdst_World* world)
{
    if (!WOR_gst_AllWorlds.st_Worlds.p_Base) return -1;
    return ARR_PtrValueTable_FindIndex(&WOR_gst_AllWorlds.st_Worlds, world);
}

WOR_tdst_World* WOR_GetActiveWorldByIndex(int32_t n)
{
    ARR_tdst_PtrValueTable* t = &WOR_gst_AllWorlds.st_Worlds;
    if (!t->p_Base || n < 0) return nullptr;
    for (ARR_tdst_PtrValueEntry* e = t->p_Base + n; e < t->p_End; ++e)
        if (!ARR_IsFreeEntry(e->p) && (e->ul_Value & WOR_Cul_WorldActive)) return static_cast<WOR_tdst_World*>(e->p);
    return nullptr;
}

void WOR_AddToWorldTable(WOR_tdst_World* world)
{
    ARR_tdst_PtrValueTable* t = &WOR_gst_AllWorlds.st_Worlds;
    if (!t->p_Base) ARR_PtrValueTable_Init(t, 4, kThreshold);
    if (!ARR_PtrValueTable_Find(t, world)) ARR_PtrValueTable_Add(t, world, 0);
}

void WOR_RemoveFromWorldTable(WOR_tdst_World* world)
{
    ARR_tdst_PtrValueTable* t = &WOR_gst_AllWorlds.st_Worlds;
    if (t->p_Base && ARR_PtrValueTable_Find(t, world)) ARR_PtrValueTable_RemoveKey(t, world);
}

void WOR_World_ResetCollision(WOR_tdst_World* world)
{
    if (world->pst_CollisionReports) std::memset(world->pst_CollisionReports, 0, sizeof(COL_tdst_Report));
    world->ul_NbReports = 0;
    WOR_World_RefreshNetworks(world);
    GRID_World_ResetWindows(world);
}

void WOR_FreeKeyList(WOR_tdst_KeyList** list)
{
    if (!*list) return;
    LOA_UnregisterAddress(*list);
    OBJ_Free((*list)->pul_Keys);
    OBJ_Free(*list);
    *list = nullptr;
}
