// The world call, the display callback, the engine reset and the post-load
// events: the parts of the engine call that act on one world or on the whole
// world table.

#include <cstring>
#include <unordered_set>

#include "ai/AIfactory.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstruct.h"
#include "collision/COLpass.h"
#include "collision/COLprobe.h"
#include "collision/COLresponse.h"
#include "collision/COLsap.h"
#include "collision/DYNstep.h"
#include "engine/ENGine/ENGmain.h"
#include "anim/TIMErecorder.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "anim/EVEplay.h"
#include "engine/WORld/WORlist.h"
#include "anim/ANIplayer.h"
#include "flow/ScriptMenuMgr.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

namespace
{

// Takes one world through a frame, draws the active world into a display, and sends the start
// events after a load or a reset. ENG_WorldCall brings the sorted tables and the broad phase up to
// date, runs either the rewind or the play branch, then settles modifiers, poses and matrices
// before the views. The display side hands view 0 its display, which the view updates of a later
// world call depend on. ENG_Reset brings the loader to rest, reinitialises the worlds in the table
// and ends in the same post-load events, provided the engine is running.
constexpr uint32_t kHierarchyMask = 0x400000u;

// Name of the world last attached to the display.
char s_szAttachedName[61] = "";

AI_tdst_Instance* GlobalAI()
{
    return static_cast<AI_tdst_Instance*>(WOR_gst_AllWorlds.pst_GlobalAI);
}

// Stands in for PlayPass while the recorder rewinds, so no tracks, AI or collisions run here. The
// hierarchy table is rebuilt after the recorder's step and before the hierarchy is computed from
// it. The recorder is used without a null test; ENG_WorldCall makes that test before calling.
void RewindPass(WOR_tdst_World* world)
{
    ENG_Step("CTimeRecorder::RewindStep");
    ENG_gpst_TimeRecorder->RewindStep();
    ENG_Step("WOR_Table_RebuildByMask");
    WOR_Table_RebuildByMask(&world->st_EngineTables.st_Hierarchy, kHierarchyMask, &world->st_ActiveObjects);
    ENG_Step("WOR_Table_RebuildAttached");
    WOR_Table_RebuildAttached(&world->st_EngineTables.st_Hierarchy);
    ENG_Step("OBJ_World_ComputeHierarchy");
    OBJ_World_ComputeHierarchy(world);
}

// The order is tracks, animation, AI, then collision, so the collision pass works on what the
// first three did this frame. Each flag is up only during its own call and goes back to 0, not to
// an earlier value.
void PlayPass(WOR_tdst_World* world)
{
    ENG_gb_EventsRunning = 1;
    ENG_Step("EVE_World_RunTracks");
    EVE_World_RunTracks(world);
    ENG_gb_EventsRunning = 0;
    ENG_Step("OBJ_World_AnimationStep");
    OBJ_World_AnimationStep(world);
    ENG_gb_AIRunning = 1;
    ENG_Step("AI_RunWorld");
    AI_RunWorld(world);
    ENG_gb_AIRunning = 0;
    ENG_CollisionPass(world);
}

}  // namespace

// The hierarchy is computed on both sides of the collision work: first to take in what tracks,
// animation and AI changed, then to take in what the collision steps changed, before the event
// handlers run.
void ENG_CollisionPass(WOR_tdst_World* world)
{
    ENG_Step("OBJ_World_ComputeHierarchy");
    OBJ_World_ComputeHierarchy(world);
    ENG_Step("COL_World_PrepareObjects");
    COL_World_PrepareObjects(world);
    ENG_Step("COL_ComputeWorldCollisions");
    COL_ComputeWorldCollisions(world);
    ENG_Step("COL_ComputeElementCollisions");
    COL_ComputeElementCollisions(world);
    ENG_Step("COL_ProcessReports");
    COL_ProcessReports(world, 0);
    ENG_Step("OBJ_World_ComputeHierarchy");
    OBJ_World_ComputeHierarchy(world);
    ENG_CollisionEvent(world);
}

void ENG_CollisionEvent(WOR_tdst_World* world)
{
    ENG_Step("AI_TriggerEventAll");
    // Only a nonzero answer costs another hierarchy run: the whole collision pass computes it
    // twice when the answer is 0 and three times otherwise.
    if (AI_TriggerEventAll(world, 2) != 0)
    {
        ENG_Step("OBJ_World_ComputeHierarchy");
        OBJ_World_ComputeHierarchy(world);
    }
}

namespace
{

void UpdateViews(WOR_tdst_World* world)
{
    WOR_tdst_View* views = static_cast<WOR_tdst_View*>(world->pst_Views);
    // A null view array ends the loop at once, whatever the count says. View 0 gets its display in
    // ENG_DisplayCallback, so it can be passed over here until the world has been drawn once.
    for (uint32_t i = 0; i < world->ul_NbViews && views; ++i)
    {
        WOR_tdst_View* view = &views[i];
        if (view->pst_Display && view->pfn_Update)
        {
            ENG_Step("view update");
            view->pfn_Update(view);
        }
    }
}

// Entries written below a table's end (free ones included).
template <typename Table>
size_t EntryCount(const Table& table)
{
    // The difference counts entries, not bytes. Three entries with the middle one freed still give
    // 3, so callers must test each entry with ARR_IsFreeEntry.
    return table.p_Base ? size_t(table.p_End - table.p_Base) : 0;
}

// Calls fn on every live object of every live world. The tables are read
// again by index after each call, because an event may add or remove objects
// (moving the entry array) or even worlds.
template <typename Fn>
void ForEachObject(Fn fn)
{
    // A merged world's objects are also listed in the super world: each
    // object is visited once a walk, so its start events run once.
    std::unordered_set<const void*> visited;
    // Held by reference, so the count and base are read afresh on each turn and worlds appended
    // during the walk are reached too.
    ARR_tdst_PtrValueTable& worlds = WOR_gst_AllWorlds.st_Worlds;
    for (size_t w = 0; w < EntryCount(worlds); ++w)
    {
        WOR_tdst_World* world = static_cast<WOR_tdst_World*>(worlds.p_Base[w].p);
        if (ARR_IsFreeEntry(world)) continue;
        for (size_t i = 0; i < EntryCount(world->st_AllWorldObjects); ++i)
        {
            void* object = world->st_AllWorldObjects.p_Base[i].p;
            // The free test comes first, so free markers never enter the set. For an object listed
            // in both its own world and the super world, the second insert answers false and fn is
            // not called again.
            if (!ARR_IsFreeEntry(object) && visited.insert(object).second) fn(static_cast<OBJ_tdst_GameObject*>(object));
            // The call may have removed this world, so its slot is compared before the loop
            // condition reads the world again. The count is tested first to keep the index inside
            // the table. The break leaves only this world; the walk goes on with the next slot.
            if (w >= EntryCount(worlds) || worlds.p_Base[w].p != world) break;
        }
    }
}

}  // namespace

void ENG_WorldCall(WOR_tdst_World* world)
{
    WOR_gpst_CurrentWorld = world;
    if (world->b_ObjectTablesChanged)
    {
        ENG_Step("WOR_Table_SortByPriority");
        WOR_Table_SortByPriority(&world->st_EngineTables.st_AI);
        world->b_ObjectTablesChanged = 0;
    }
    // Unlike the two per-world flags, this one is not cleared here: the axes are sorted on every
    // call while it stays set.
    if (COL_gb_FullSort)
    {
        ENG_Step("COL_SAP_SortAxes");
        COL_SAP_SortAxes(world->pst_BroadPhase, 0);
    }
    ENG_Step("MDF_World_PreEngineStep");
    MDF_World_PreEngineStep(world);
    // The loader raises this flag on the super world at the end of a merge, so the merged worlds'
    // active objects enter the broad phase at the next call.
    if (world->b_CollisionTableChanged)
    {
        ENG_Step("COL_SAP_AddActiveObjects");
        COL_SAP_AddActiveObjects(world->pst_BroadPhase, &world->st_ActiveObjects);
        // The objects just added are paired now: this frame's AI already
        // casts rays through the overlap lists (a hero's first ground probes).
        ENG_Step("COL_SAP_SortAxes");
        COL_SAP_SortAxes(world->pst_BroadPhase, 0);
        world->b_CollisionTableChanged = 0;
    }
    if (ENG_gpst_TimeRecorder && ENG_gpst_TimeRecorder->IsRewinding())
        RewindPass(world);
    else
        PlayPass(world);
    // Modifiers and poses come before the global matrices, and the views last, so a view's update
    // finds this frame's matrices.
    ENG_Step("MDF_World_ApplyEngineModifiers");
    MDF_World_ApplyEngineModifiers(world);
    ENG_Step("OBJ_World_PosePass");
    OBJ_World_PosePass(world);
    ENG_Step("OBJ_World_ComputeAllGlobalMatrices");
    OBJ_World_ComputeAllGlobalMatrices(world);
    UpdateViews(world);
    ENG_Step("MDF_World_PostEngineStep");
    MDF_World_PostEngineStep(world);
}

void ENG_AttachActiveWorld(GDI_tdst_DisplayData* display)
{
    WOR_tdst_World* world = WOR_gpst_ActiveWorld;
    if (!world) return;
    char name[61];
    // The 60 bytes are copied without relying on a terminator in the world's name; the extra byte
    // supplies one for strcmp.
    std::memcpy(name, world->asz_Name, 60);
    name[60] = '\0';
    // The pointer alone is not enough: a new world may be allocated at a freed world's address,
    // and the name then tells them apart.
    if (world == display->pst_World && std::strcmp(name, s_szAttachedName) == 0 && !WOR_gb_ReattachDisplay) return;
    // Cleared before the attach, so a request raised during it is kept for the next call.
    WOR_gb_ReattachDisplay = 0;
    std::memcpy(s_szAttachedName, name, 61);
    s_szAttachedName[60] = '\0';
    ENG_Step("GDI_AttachWorld");
    GDI_AttachWorld(display, world);
    display->pst_World = world;
}

void ENG_DisplayCallback(uintptr_t, GDI_tdst_DisplayData* display)
{
    ENG_AttachActiveWorld(display);
    ENG_Step("GDI_BeginDisplay");
    GDI_BeginDisplay(display);
    // With no active world the attach above returned early and left the old pointer. This sets it
    // to null, so the next active world is attached afresh.
    display->pst_World = WOR_gpst_ActiveWorld;
    if (WOR_gpst_ActiveWorld)
    {
        if (WOR_gpst_ActiveWorld->ul_NbViews && WOR_gpst_ActiveWorld->pst_Views)
            static_cast<WOR_tdst_View*>(WOR_gpst_ActiveWorld->pst_Views)[0].pst_Display = display;
        ENG_Step("WOR_World_Display");
        WOR_World_Display(WOR_gpst_ActiveWorld, display);
    }
    ENG_Step("GDI_EndDisplay");
    GDI_EndDisplay(display);
}

void ENG_NotifyWorldsLoaded()
{
    // Neither flag is cleared here, so a second call while one is still set sends the events
    // again.
    if (!ENG_gb_PostLoad && !ENG_gb_ResetRequest) return;
    ENG_Step("AI_ResolveDynAINodes");
    AI_ResolveDynAINodes();
    ENG_Step("AI_ResetDynAINodeStacks");
    AI_ResetDynAINodeStacks();
    const int wasRunning = ENG_gb_Running;
    // The start events see the engine as running even if it is not yet; the earlier value is put
    // back at the end.
    ENG_gb_Running = 1;
    // Skeletons and players come with the load, before the start events:
    // a start that reads its bones finds them.
    ForEachObject([](OBJ_tdst_GameObject* object) {
        ENG_Step("ANI_AttachAnimation");
        ANI_AttachAnimation(object, object->pst_World);
    });
    // Event 5 has a walk of its own, so this walk is over before the first event 4 is sent.
    ForEachObject([](OBJ_tdst_GameObject* object) {
        if (object->ul_IdentityFlags & OBJ_C_IdentityFlag_AI)
        {
            ENG_Step("AI_TriggerEvent 5");
            AI_TriggerEvent(object, 5);
        }
    });
    ForEachObject([](OBJ_tdst_GameObject* object) {
        if (object->ul_IdentityFlags & OBJ_C_IdentityFlag_AI)
        {
            ENG_Step("AI_TriggerEvent 4");
            AI_TriggerEvent(object, 4);
        }
        // Objects without AI are recorded too, and those with AI only after their own event 4.
        ENG_Step("CTimeRecorder::AddObject");
        if (ENG_gpst_TimeRecorder) ENG_gpst_TimeRecorder->AddObject(object);
    });
    ENG_gb_Running = wasRunning;
}

void ENG_Reset()
{
    // A load may be stopped halfway at a yield point; it is completed first, so the loop below
    // does not meet a half-merged world. The instance is null when dynamic loading is off.
    if (cLoader* loader = cLoader::GetInstance())
    {
        ENG_Step("cLoader::Flush");
        loader->Flush();
    }
    ENG_Step("CTimeRecorder::Restart");
    if (ENG_gpst_TimeRecorder) ENG_gpst_TimeRecorder->Restart();
    WOR_gpst_CurrentPortal = nullptr;
    ENG_Step("AI_ReinitInstance");
    AI_ReinitInstance(GlobalAI(), 0);
    ENG_Step("AI_Factory_RestoreAll");
    AI_Factory_RestoreAll();
    // Raised before and after the worlds are reinitialised: from 7, the number is 8 during the
    // loop and 9 after it, so a value noted during the loop is out of date as well.
    WOR_gul_LoadGeneration += 1;
    ARR_tdst_PtrValueTable& worlds = WOR_gst_AllWorlds.st_Worlds;
    for (size_t i = 0; i < EntryCount(worlds); ++i)
    {
        WOR_tdst_World* world = static_cast<WOR_tdst_World*>(worlds.p_Base[i].p);
        if (ARR_IsFreeEntry(world)) continue;
        ENG_Step("WOR_World_Reinit");
        WOR_World_Reinit(world, 15);
    }
    WOR_gul_LoadGeneration += 1;
    if (ScriptMenu_gpst_Manager)
    {
        ENG_Step("ScriptMenuMgr::RemoveOwnerItems");
        ScriptMenu_gpst_Manager->RemoveOwnerItems(0);
    }
    // The call has its own test: without ENG_gb_PostLoad or ENG_gb_ResetRequest, a reset sends no
    // start events.
    if (ENG_gb_Running) ENG_NotifyWorldsLoaded();
}
