// Reinitialising a world for a restart: the AI and input state tied to it,
// its views, its objects (duplicates made at run time are destroyed), its
// collision state, effects and sounds.

#include <vector>

#include "collision/COLobject.h"
#include "collision/COLsap.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/ENGine/pending/ENGpendingAI.h"
#include "engine/ENGine/pending/ENGpendingCore.h"
#include "engine/ENGine/pending/ENGpendingGraphics.h"
#include "engine/ENGine/pending/ENGpendingSound.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "sdk/INOut/INOjoystick.h"

namespace
{
constexpr uint8_t kViewInUse = 0x01, kViewReinit = 0x02;

std::vector<OBJ_tdst_GameObject*> LiveObjects(WOR_tdst_World* world)
{
    std::vector<OBJ_tdst_GameObject*> objects;
    WOR_ForEachObject(&world->st_AllWorldObjects,
                      [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { objects.push_back(o); });
    return objects;
}

bool InTable(WOR_tdst_World* world, OBJ_tdst_GameObject* object)
{
    bool found = false;
    WOR_ForEachObject(&world->st_AllWorldObjects,
                      [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { found = found || o == object; });
    return found;
}

void RemoveDuplicates(WOR_tdst_World* world, const std::vector<OBJ_tdst_GameObject*>& objects)
{
    for (OBJ_tdst_GameObject* o : objects)
    {
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) || !InTable(world, o)) continue;
        WOR_World_RemoveObject(world, o);
        if (world->pst_BroadPhase) COL_SAP_RemoveObject(o, world);
        if (o->pst_World && o->pst_World != world) WOR_World_RemoveObject(o->pst_World, o);
        OBJ_GameObject_Remove(o, false);
    }
}

WOR_tdst_View* Views(WOR_tdst_World* world)
{
    return static_cast<WOR_tdst_View*>(world->pst_Views);
}
}  // namespace

void WOR_World_RemoveDuplicates(WOR_tdst_World* world)
{
    RemoveDuplicates(world, LiveObjects(world));
}

int WOR_World_Reinit(WOR_tdst_World* world, int mode)
{
    if (!world) return 0;
    WOR_gb_ReinitRunning = 1;
    AI_gf_TimeScale = 1.0f;
    for (uint32_t& counter : world->aul_FrameCounters) counter = 0;
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    COL_gb_FullSort = 1;
    AI_ResetGridQuery();
    AI_ResetRegisters();
    AI_ResetWorldState();

    if (WOR_tdst_View* views = Views(world))
    {
        for (uint32_t i = 1; i < world->ul_NbViews; ++i)
        {
            views[i].uc_Flags &= uint8_t(~kViewInUse);
            views[i].pfn_Update = nullptr;
        }
        world->ul_NbViews = 1;
        views[0].pst_CameraObject = nullptr;
    }

    const std::vector<OBJ_tdst_GameObject*> objects = LiveObjects(world);
    for (OBJ_tdst_GameObject* o : objects)
    {
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) continue;
        if (mode == 20 && !(o->ul_ControlFlags & OBJ_C_ControlFlag_AIInactive)) continue;
        OBJ_Reinit(o, mode);
    }
    RemoveDuplicates(world, objects);

    WOR_World_ResetCollision(world);
    for (FX_tdst_Effect*& list : world->apst_EffectLists) FX_DestroyAll(&list, mode);
    for (OBJ_tdst_GameObject* o : LiveObjects(world)) COL_ResetObjectCollision(o);

    INO_ResetEnableMask();
    INO_SetPadMessageFlag(0);
    if (WOR_tdst_View* views = Views(world))
        for (uint32_t i = 0; i < world->ul_NbViews; ++i) views[i].uc_Flags |= kViewReinit;

    SND_StopAll();
    if (SND_gi_EngineRunning && !SND_gb_SoundOff)
    {
        CMusicManager::GetInstance()->Reset();
        SND_ResetLocatedSounds();
        CVoiceManager::GetInstance()->Reset();
    }
    int fade = SND_StartParamFade(1.0f, 0);
    WOR_gb_ReinitRunning = 0;
    return fade;
}
