#pragma once
// Collision passes called by the world call; not built yet.

#include "engine/ENGine/pending/ENGpendingCore.h"

void COL_SAP_SortAxes(WOR_tdst_World* world, int mode);
void COL_SAP_Rebuild(WOR_tdst_World* world);
void COL_World_PrepareObjects(WOR_tdst_World* world);
void COL_ComputeWorldCollisions(WOR_tdst_World* world);
void COL_ComputeElementCollisions(WOR_tdst_World* world);
void COL_ProcessReports(WOR_tdst_World* world, int first);
