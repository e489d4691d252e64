// The demo flow track's start: the change-map, the demo text and the first
// actions, through the AI function library.

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtextdisplay.h"
#include "ai/functions/AIFview.h"
#include "ai/functions/AIFworld.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "scripts/demo/SCRdemo.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
/// The demo's text object (tools/demo/DemoText.h).
constexpr uint32_t kFlowTextObject = 0x00D00500u;
constexpr int32_t kFlowInterstitialKind = 2;

/// View 0 of the current world follows the camera object (0: none).
void FlowFollowCamera(uint32_t cameraKey)
{
    const WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!cameraKey || !world || !world->ul_NbViews || !world->pst_Views) return;
    OBJ_tdst_GameObject* camera = scrdemo::LoadedObject(cameraKey);
    if (!camera)
    {
        ERR_LogPrintf("AI demo: camera object %08X is not loaded\n", cameraKey);
        return;
    }
    AI_EvalFunc_VIEWSetCamera_C(camera, 0);
}
}  // namespace

WOR_tdst_World* scrdemo::ChangeMap(uint32_t listKey, uint32_t cameraKey, uint32_t interstitial)
{
    if (!listKey) return nullptr;
    ERR_LogPrintf("AI demo: change map to list %08X\n", listKey);
    // The loading screen runs around the load (the first time the logo and
    // its outro); the interstitial is its next movie, played after the load.
    AI_EvalFunc_PCStartLoadingScreen_C();
    if (interstitial) AI_EvalFunc_PCSetNextMovie_C(kFlowInterstitialKind, int32_t(interstitial));
    AI_EvalFunc_WORLoadWorldList_C(listKey);
    WOR_tdst_World* world = AI_EvalFunc_WORActivateWorld_C(0);
    if (interstitial) AI_EvalFunc_VIDEOPlayNumber_C(kFlowInterstitialKind, int32_t(interstitial), 1, 0);
    FlowFollowCamera(cameraKey);
    return world;
}

void scrdemo::SetDemoText()
{
    OBJ_tdst_GameObject* text = LoadedObject(kFlowTextObject);
    if (!text) return;
    AI_EvalFunc_STRSetString_C(text, 0, "Kaelor of Ostrel demo");
    // Characters of 20 x 40 virtual pixels: the text pass draws them at 0.65
    // of that, 13 x 26 pixels, the size of the demo font's cells.
    const MATH_tdst_Vector size{20.0f / 640.0f, 40.0f / 480.0f, 0.0f};
    AI_EvalFunc_STRSetCharsOffset_C(text, 0, 0, -1, &size);
    const MATH_tdst_Vector at{0.08f, 0.06f, 0.0f};
    AI_EvalFunc_STRSetStringPosition_C(text, 0, &at);
}

uint32_t scrdemo::StartActions(WOR_tdst_World* world)
{
    if (!world) return 0;
    constexpr int32_t kNoAction = 0xFFFF;
    uint32_t count = 0;
    WOR_ForEachObject(&world->st_EngineTables.st_Anims, [&count](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        // An object with AI of its own chooses its actions itself.
        if (AI_EvalFunc_OBJTestIdentityFlags_C(o, int32_t(OBJ_C_IdentityFlag_AI))) return;
        if (AI_EvalFunc_ACTGetAction_C(o) != kNoAction || AI_EvalFunc_ACTSetAction_C(o, 0) == kNoAction) return;
        ++count;
    });
    ERR_LogPrintf("AI demo: actions started on %u animated objects\n", count);
    return count;
}
