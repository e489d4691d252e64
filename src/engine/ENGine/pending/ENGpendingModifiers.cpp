// Object modifiers; placeholders until their module lands.

#include "engine/ENGine/pending/ENGpendingModifiers.h"
#include "modifier/MDFmodifier.h"

void MDF_ScreenSpaceStep(WOR_tdst_World*) {}    // not built yet
void MDF_WindDeformPoints(OBJ_tdst_GameObject*, GEO_tdst_Geometry*) {}  // not built yet
