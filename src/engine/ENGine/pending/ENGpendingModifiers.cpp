// Object modifiers; placeholders until their module lands.

#include "engine/ENGine/pending/ENGpendingModifiers.h"
#include "modifier/MDFmodifier.h"

void MDF_InitGlobalObjectTable() {}                         // not built yet
void MDF_CloseGlobalObjectTable() {}                        // not built yet
void MDF_GlowSprite_QueryDraw(PCOQ_tdst_Key*, float) {}                  // not built yet
void MDF_Water_UpdateAll() {}                   // not built yet
void MDF_WaterSurface_BeginFrame() {}           // not built yet
void MDF_Strands_DrawQueued() {}                // not built yet
void MDF_Trail_DrawAll() {}                     // not built yet
void MDF_ScreenSpaceStep(WOR_tdst_World*) {}    // not built yet
