// Object modifiers; placeholders until their module lands.

#include "engine/ENGine/pending/ENGpendingModifiers.h"
#include "modifier/MDFmodifier.h"

void MDF_World_PreEngineStep(WOR_tdst_World*) {}            // not built yet
void MDF_World_PostEngineStep(WOR_tdst_World*) {}           // not built yet
void MDF_GlowSprite_QueryDraw(PCOQ_tdst_Key*, float) {}                  // not built yet
