// AI runtime services called by the main loop; placeholders until the
// runtime lands.

#include "engine/ENGine/pending/ENGpendingAI.h"

#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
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

// not built yet but for the delayed messages (the save buffer waits).
void AI_CloseModule()
{
    AI_FreeDelayedMessages();
}
void AI_Factory_RestoreAll() {}                            // not built yet
void AI_EvalFunc_SFXCreateType25_C(float, float) {}        // not built yet
// not built yet but for the math tolerance, which every activation and
// reinitialisation puts back.
void AI_ResetWorldState()
{
    AI_ResetEpsilon();
}
