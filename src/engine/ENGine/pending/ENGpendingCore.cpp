// Engine-core services called by the main loop; placeholders until their
// modules land.

#include "engine/ENGine/pending/ENGpendingCore.h"

#include "engine/ENGine/pending/ENGdemoFlow.h"

int WOR_gb_ReattachDisplay = 0;
int VIDEO_gb_Playing = 0;

// not built yet: the demo flow stands in for the game-flow script.
void WOR_LoadGlobalAI(uint32_t)
{
    ENG_DemoFlow_Start();
}
// not built yet
int WOR_World_Reinit(WOR_tdst_World*, int)
{
    return 0;
}
void OBJ_World_AnimationStep(WOR_tdst_World*) {}             // not built yet


void VIDEO_Update() {}                  // not built yet
void VIDEO_Pause() {}                   // not built yet
void VIDEO_Resume() {}                  // not built yet
