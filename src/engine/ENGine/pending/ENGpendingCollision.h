#pragma once
// Collision services the engine and the graphics library name: the grid
// module's display step is not built yet; the zone-object query is the
// collision reports'. The geometric tests are in collision/COLintersect.h.

#include "collision/COLintersect.h"
#include "engine/ENGine/pending/ENGpendingCore.h"

struct CAM_tdst_Camera;
/// The grid module's display step, once per view.
void GRID_DisplayStep(CAM_tdst_Camera* camera, WOR_tdst_World* world);

/// The other party of the world's collision reports of the object holding
/// the preferred zone bits, else the fallback bits; null when none.
OBJ_tdst_GameObject* COL_FindZoneObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t preferred,
                                        uint32_t fallback);
