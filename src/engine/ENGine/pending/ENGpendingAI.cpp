// AI runtime services called by the main loop; placeholders until the
// runtime lands.

#include "engine/ENGine/pending/ENGpendingAI.h"

#include "engine/ENGine/pending/ENGdemoFlow.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/EVEnts/EVEload.h"

float AI_gf_TimeScale = 1.0f;
float AI_gf_TimeMark = 0.0f;
int AI_gi_PauseCount = 0;
uint64_t AI_gull_PauseTimeUs = ~0ull;

void AI_CloseModule() {}                                   // not built yet
// not built yet: the demo flow's per-frame steps stand in for the script.
void AI_RunInstance(AI_tdst_Instance*)
{
    ENG_DemoFlow_Frame();
}
void AI_RunWorld(WOR_tdst_World*) {}                       // not built yet
void AI_TriggerEvent(OBJ_tdst_GameObject*, int) {}         // not built yet
// not built yet
int AI_TriggerEventAll(WOR_tdst_World*, int)
{
    return 0;
}
void AI_Factory_RestoreAll() {}                            // not built yet
void AI_ReinitInstance(AI_tdst_Instance*, int) {}          // not built yet
void AI_ResolveDynAINodes() {}                             // not built yet
void AI_ResetDynAINodeStacks() {}                          // not built yet
// not built yet
int AI_EvalFunc_TIMEPause_C()
{
    return 0;
}
// not built yet
int AI_EvalFunc_TIMEResume_C()
{
    return 0;
}
void AI_EvalFunc_SFXCreateType25_C(float, float) {}        // not built yet
void AI_EvalFunc_WORDeactivateObjects_C(int, int) {}       // not built yet
void AI_EvalFunc_WORActivateObjects_C(int, int) {}         // not built yet
void AI_ResetWorldState() {}      // not built yet
void AI_FreeDynAIFunctionTT() {}  // not built yet
void AI_ResetGridQuery() {}        // not built yet
// not built yet
AI_tdst_Instance* AI_LoadInstance(uint32_t)
{
    return nullptr;
}
void AI_FreeInstance(AI_tdst_Instance*) {}  // not built yet
void AI_RunNodeList(OBJ_tdst_GameObject*, const uint8_t*, uint32_t) {}  // not built yet
void EVE_ResolveAIEventData(EVE_tdst_Event*) {}                        // not built yet
