// AI runtime services called by the main loop; placeholders until the
// runtime lands.

#include "engine/ENGine/pending/ENGpendingAI.h"

#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "engine/ENGine/pending/ENGdemoFlow.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/EVEnts/EVEload.h"

void AI_UpdateObjectZone(OBJ_tdst_GameObject*) {}           // not built yet
// not built yet but for the math tolerance, which every activation and
// reinitialisation puts back.
void AI_ResetWorldState()
{
    AI_ResetEpsilon();
}
