// Graphics-library services; placeholders until their modules land.

#include "engine/ENGine/pending/ENGpendingGraphics.h"

void PCRender_SetParameter(uint32_t, float) {}             // not built yet
void GDI_StampAfterLoad(GDI_tdst_DisplayData*) {}         // not built yet
void OBJ_PrepareSkeletonDisplay(OBJ_tdst_GameObject*) {}            // not built yet
