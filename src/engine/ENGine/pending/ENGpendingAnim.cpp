// Time recorder and event tracks; placeholders until their modules land.

#include "engine/ENGine/pending/ENGpendingAnim.h"

#include "anim/EVEplay.h"

void EVE_World_RunTracks(WOR_tdst_World* world)
{
    EVE_PlayWorldTracks(world);
}
