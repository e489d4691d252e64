// The world's event-track pass under the name the world call uses.

#include "engine/ENGine/pending/ENGpendingAnim.h"

#include "anim/EVEplay.h"

void EVE_World_RunTracks(WOR_tdst_World* world)
{
    EVE_PlayWorldTracks(world);
}
