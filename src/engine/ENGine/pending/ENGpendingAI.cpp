// AI runtime services called by the main loop; placeholders until the
// runtime lands.

#include "engine/ENGine/pending/ENGpendingAI.h"

#include "engine/ENGine/pending/ENGdemoFlow.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/EVEnts/EVEload.h"

uint32_t AI_gul_NbDestroyedObjects = 0;
float AI_gf_TimeScale = 1.0f;
float AI_gf_TimeMark = 0.0f;
int AI_gi_PauseCount = 0;
uint64_t AI_gull_PauseTimeUs = ~0ull;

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
void AI_Factory_RestoreAll() {}                            // not built yet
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
void AI_ResetWorldState() {}      // not built yet
