// Collision passes; placeholders until their module lands.

#include "engine/ENGine/pending/ENGpendingCollision.h"

void COL_SAP_SortAxes(WOR_tdst_World*, int) {}           // not built yet
void COL_SAP_Rebuild(WOR_tdst_World*) {}                 // not built yet
void COL_World_PrepareObjects(WOR_tdst_World*) {}        // not built yet
void COL_ComputeWorldCollisions(WOR_tdst_World*) {}      // not built yet
void COL_ComputeElementCollisions(WOR_tdst_World*) {}    // not built yet
void COL_ProcessReports(WOR_tdst_World*, int) {}         // not built yet
