// The world call, the display callback, the engine reset and the post-load
// events: the parts of the engine call that act on one world or on the whole
// world table.

#include <cstring>

#include "engine/ENGine/ENGmain.h"
#include "engine/ENGine/pending/ENGpendingAI.h"
#include "engine/ENGine/pending/ENGpendingAnim.h"
#include "engine/ENGine/pending/ENGpendingCollision.h"
#include "engine/ENGine/pending/ENGpendingGameFlow.h"
#include "engine/ENGine/pending/ENGpendingModifiers.h"

namespace
{

constexpr uint32_t kHierarchyMask = 0x400000u;

// Name of the world last attached to the display.
char s_szAttachedName[61] = "";

template <typename T>
bool IsLive(T* entry)
{
    return entry && (reinterpret_cast<uintptr_t>(entry) & 3u) != 1u;
}

void RewindPass(WOR_tdst_World* world)
{
    ENG_Step("CTimeRecorder::RewindStep");
    ENG_gpst_TimeRecorder->RewindStep();
    ENG_Step("WOR_Table_RebuildByMask");
    WOR_Table_RebuildByMask(world, kHierarchyMask);
    ENG_Step("WOR_Table_RebuildAttached");
    WOR_Table_RebuildAttached(world);
    ENG_Step("OBJ_World_ComputeHierarchy");
    OBJ_World_ComputeHierarchy(world);
}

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
    ENG_Step("AI_TriggerEventAll");
    if (AI_TriggerEventAll(world, 2) != 0)
    {
        ENG_Step("OBJ_World_ComputeHierarchy");
        OBJ_World_ComputeHierarchy(world);
    }
}

void UpdateViews(WOR_tdst_World* world)
{
    for (uint32_t i = 0; i < world->ul_NbViews && world->dst_View; ++i)
    {
        WOR_tdst_View* view = &world->dst_View[i];
        if (view->pst_Display && view->pfn_Update)
        {
            ENG_Step("view update");
            view->pfn_Update(view);
        }
    }
}

// Calls fn on every live AI-or-not object of every live world, re-reading the
// table after each call because an event may grow, shrink or move it.
template <typename Fn>
void ForEachObject(Fn fn)
{
    for (uint32_t w = 0; w < WOR_gst_AllWorlds.ul_NbWorlds; ++w)
    {
        WOR_tdst_World* world = WOR_gst_AllWorlds.dpst_Worlds[w];
        if (!IsLive(world)) continue;
        for (uint32_t i = 0; i < world->ul_NbObjects; ++i)
        {
            OBJ_tdst_GameObject* object = world->dpst_Objects[i];
            if (IsLive(object)) fn(object);
            if (w >= WOR_gst_AllWorlds.ul_NbWorlds || WOR_gst_AllWorlds.dpst_Worlds[w] != world) break;
        }
    }
}

}  // namespace

void ENG_WorldCall(WOR_tdst_World* world)
{
    WOR_gpst_CurrentWorld = world;
    if (world->b_TablesChanged)
    {
        ENG_Step("WOR_Table_SortByPriority");
        WOR_Table_SortByPriority(world);
        world->b_TablesChanged = 0;
    }
    if (COL_gb_FullSort)
    {
        ENG_Step("COL_SAP_SortAxes");
        COL_SAP_SortAxes(world, 0);
    }
    ENG_Step("MDF_World_PreEngineStep");
    MDF_World_PreEngineStep(world);
    if (world->b_CollisionChanged)
    {
        ENG_Step("COL_SAP_Rebuild");
        COL_SAP_Rebuild(world);
        world->b_CollisionChanged = 0;
    }
    if (ENG_gpst_TimeRecorder && ENG_gpst_TimeRecorder->IsRewinding())
        RewindPass(world);
    else
        PlayPass(world);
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
    if (world == display->pst_World && std::strncmp(world->sz_Name, s_szAttachedName, 60) == 0 &&
        !WOR_gb_ReattachDisplay)
        return;
    WOR_gb_ReattachDisplay = 0;
    std::strncpy(s_szAttachedName, world->sz_Name, 60);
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
    display->pst_World = WOR_gpst_ActiveWorld;
    if (WOR_gpst_ActiveWorld)
    {
        if (WOR_gpst_ActiveWorld->ul_NbViews && WOR_gpst_ActiveWorld->dst_View)
            WOR_gpst_ActiveWorld->dst_View[0].pst_Display = display;
        ENG_Step("WOR_DisplayPass");
        WOR_DisplayPass(display, WOR_gpst_ActiveWorld);
    }
    ENG_Step("GDI_EndDisplay");
    GDI_EndDisplay(display);
}

void ENG_NotifyWorldsLoaded()
{
    if (!ENG_gb_PostLoad && !ENG_gb_ResetRequest) return;
    ENG_Step("AI_ResolveDynAINodes");
    AI_ResolveDynAINodes();
    ENG_Step("AI_ResetDynAINodeStacks");
    AI_ResetDynAINodeStacks();
    const int wasRunning = ENG_gb_Running;
    ENG_gb_Running = 1;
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
        ENG_Step("CTimeRecorder::RegisterObject");
        if (ENG_gpst_TimeRecorder) ENG_gpst_TimeRecorder->RegisterObject(object);
    });
    ENG_gb_Running = wasRunning;
}

void ENG_Reset()
{
    if (cLoader* loader = cLoader::GetInstance())
    {
        ENG_Step("cLoader::Flush");
        loader->Flush();
    }
    ENG_Step("CTimeRecorder::Restart");
    if (ENG_gpst_TimeRecorder) ENG_gpst_TimeRecorder->Restart();
    WOR_gpst_CurrentPortal = nullptr;
    ENG_Step("AI_ReinitInstance");
    AI_ReinitInstance(WOR_gpst_GlobalAI, 0);
    ENG_Step("AI_Factory_RestoreAll");
    AI_Factory_RestoreAll();
    WOR_gul_LoadGeneration += 1;
    for (uint32_t i = 0; i < WOR_gst_AllWorlds.ul_NbWorlds; ++i)
    {
        WOR_tdst_World* world = WOR_gst_AllWorlds.dpst_Worlds[i];
        if (!IsLive(world)) continue;
        ENG_Step("WOR_World_Reinit");
        WOR_World_Reinit(world, 15);
    }
    WOR_gul_LoadGeneration += 1;
    if (ScriptMenu_gpst_Manager)
    {
        ENG_Step("ScriptMenuMgr::RemoveOwnerItems");
        ScriptMenu_gpst_Manager->RemoveOwnerItems(0);
    }
    if (ENG_gb_Running) ENG_NotifyWorldsLoaded();
}
