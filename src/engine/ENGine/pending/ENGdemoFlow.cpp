#include "engine/ENGine/pending/ENGdemoFlow.h"

#include "anim/ANIplayer.h"
#include "anim/TIMErecorder.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORlist.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXhud.h"
#include "gfx/FXmanager.h"
#include "gfx/FXscreen.h"
#include "gfx/STRtext.h"
#include "pc/PCLoadingScreen.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

/// The demo's text object (tools/demo/DemoText.h).
constexpr uint32_t kDemoTextObject = 0x00D00500u;

void SetDemoText()
{
    const uint32_t pos = BIG_FindPositionOfKey(kDemoTextObject);
    void* found = pos == kDemoTextObject ? LOA_pv_NotFound : LOA_FindAddressOfPos(pos);
    if (found == LOA_pv_NotFound || !found) return;
    auto* object = static_cast<OBJ_tdst_GameObject*>(found);
    if (!STR_SetString(object, 0, "Kaelor of Ostrel demo")) return;
    // Characters of 20 x 40 virtual pixels: the text pass draws them at 0.65
    // of that, 13 x 26 pixels, the size of the demo font's cells.
    STR_SetCharsSize(object, 0, 0, -1, 20.0f / 640.0f, 40.0f / 480.0f);
    const MATH_tdst_Vector at{0.08f, 0.06f, 0.0f};
    STR_SetStringPosition(STR_GetObjectText(object), 0, &at);
}

}  // namespace

void ENG_DemoFlow_SetUpPhysics(WOR_tdst_World* world)
{
    if (!world) return;
    constexpr uint32_t kMover = 0x200, kCollisionSet = 0x100;
    uint32_t count = 0;
    WOR_ForEachObject(&world->st_EngineTables.st_Dyna, [&count](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
        // An object with AI moves itself (the hero): the flow leaves it alone.
        if (!d || !(o->ul_IdentityFlags & kMover) || (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI)) return;
        ++count;
        const bool pushed = (o->ul_IdentityFlags & kCollisionSet) != 0;
        DYN_SetFlags(d, d->ul_Flags | DYN_C_Active | DYN_C_HasForces | DYN_C_HasSlope | (pushed ? DYN_C_Pushable : 0u),
                     d->ul_Flags);
        d->pst_Forces->st_Gravity = {0.0f, 0.0f, -10.0f};
        d->pst_Forces->af_Friction[0] = 0.0f;
        // Flat floors keep the horizontal speed; walls take what runs into them.
        d->pst_Slope->f_Slide = 1.0f;
        d->pst_Slope->f_Bounce = 0.0f;
        if (pushed) return;
        MATH_tdst_Vector sight;
        OBJ_GetSight(o, &sight);
        MATH_ScaleEqualVector(&sight, 3.0f);
        DYN_SetSpeedVector(d, &sight);
    });
    ERR_LogPrintf("Demo flow: physics for %u moving objects\n", count);
}

void ENG_DemoFlow_StartActions(WOR_tdst_World* world)
{
    if (!world) return;
    // What a script would ask of an animated object with actions: its first one.
    uint32_t count = 0;
    WOR_ForEachObject(&world->st_EngineTables.st_Anims, [&count](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        ANI_tdst_Anim* anim = ANI_GetAnim(o);
        if (!anim || !anim->pst_ActionKit || anim->uw_CurrentAction != 0xFFFF) return;
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) return;
        ACT_Action_Set(o, 0, false, nullptr);
        ++count;
    });
    ERR_LogPrintf("Demo flow: actions started on %u animated objects\n", count);
}

WOR_tdst_World* ENG_DemoFlow_Start(uint32_t listKey, uint32_t cameraKey, uint32_t interstitial)
{
    if (!listKey) return nullptr;
    ERR_LogPrintf("Demo flow: start list %08X\n", listKey);
    // The loading screen runs around the load: the first time the logo and
    // its outro, played to their end.
    PCLoadingScreen* screen = PCLoadingScreen::Get();
    screen->Start();
    WOR_tdst_World* world = WOR_LoadWorldList(0, listKey, 0);
    screen->Stop();
    // Then the interstitial, if any.
    if (interstitial) VIDEO_RequestByNumber(2, int(interstitial), 1, 0);
    SetDemoText();
    // The game-flow script activates the world it shows: the engine pass then
    // runs it and its views follow their cameras.
    const int32_t index = world ? WOR_GetWorldIndex(world) : -1;
    if (index >= 0) WOR_gst_AllWorlds.st_Worlds.p_Base[index].ul_Value |= WOR_Cul_WorldActive;
    ENG_DemoFlow_SetUpPhysics(world);
    ENG_DemoFlow_StartActions(world);
    // The game-flow script starts the time recorder once its world is in
    // (the engine registers the same objects again after the load: no-ops).
    if (CTimeRecorder* recorder = world ? ENG_gpst_TimeRecorder : nullptr)
    {
        WOR_ForEachObject(&world->st_AllWorldObjects,
                          [recorder](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { recorder->AddObject(o); });
        recorder->Start();
        ERR_LogPrintf("Demo flow: the time recorder records %u objects\n", recorder->GetEntryCount());
    }
    if (!world || !cameraKey || !world->ul_NbViews || !world->pst_Views) return world;
    const uint32_t pos = BIG_FindPositionOfKey(cameraKey);
    void* camera = pos == cameraKey ? LOA_pv_NotFound : LOA_FindAddressOfPos(pos);
    if (camera == LOA_pv_NotFound || !camera)
    {
        ERR_LogPrintf("Demo flow: camera object %08X is not loaded\n", cameraKey);
        return world;
    }
    WOR_tdst_View* view = static_cast<WOR_tdst_View*>(world->pst_Views);
    view->pst_CameraObject = static_cast<OBJ_tdst_GameObject*>(camera);
    view->uc_Flags |= 1;
    return world;
}

void ENG_DemoFlow_StartWithoutScript()
{
    const uint32_t pos = BIG_FindPositionOfKey(ENG_Cul_DemoListKey);
    if (pos == ENG_Cul_DemoListKey || pos == BIG_C_InvalidKey) return;
    ENG_DemoFlow_Start(ENG_Cul_DemoListKey, ENG_Cul_DemoCameraKey, 0);
}

void ENG_DemoFlow_Frame()
{
}
