// AI runtime services called by the main loop; placeholders until the
// runtime lands.

#include "engine/ENGine/pending/ENGpendingAI.h"

#include "ai/functions/AIFmath.h"
#include "engine/ENGine/pending/ENGdemoFlow.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/EVEnts/EVEload.h"

uint32_t AI_gul_NbDestroyedObjects = 0;

// not built yet: the AI library's flag words stand in through the object's own.
bool AI_ObjectMaskTest(OBJ_tdst_GameObject* object, uint32_t selector, uint32_t required, uint32_t forbidden)
{
    uint32_t word = 0;
    if (selector == 0)
        word = object->ul_IdentityFlags;
    else if (selector == 1)
        word = object->ul_ControlFlags;
    else if (object->pst_Extended)
        word = object->pst_Extended->uw_Mask;
    return (word & required) == required && !(word & forbidden);
}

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
void AI_EvalFunc_SFXCreateType25_C(float, float) {}        // not built yet
void AI_EvalFunc_WORDeactivateObjects_C(int, int) {}       // not built yet
void AI_EvalFunc_WORActivateObjects_C(int, int) {}         // not built yet
// not built yet but for the math tolerance, which every activation and
// reinitialisation puts back.
void AI_ResetWorldState()
{
    AI_ResetEpsilon();
}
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
