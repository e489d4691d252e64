// AI runtime services called by the main loop; placeholders until the
// runtime lands.

#include "engine/ENGine/pending/ENGpendingAI.h"

#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFzones.h"
#include "engine/ENGine/pending/ENGdemoFlow.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/EVEnts/EVEload.h"

// Puts back the math tolerance and empties the zone table (every world-list
// load and world reinitialisation).
void AI_ResetWorldState()
{
    AI_ResetEpsilon();
    AI_ResetZones();
}
