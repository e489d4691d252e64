// The grid module's display step (not built yet) and the zone-object query
// the graphics library names, answered from the collision reports.

#include "engine/ENGine/pending/ENGpendingCollision.h"

#include "collision/COLreport.h"

OBJ_tdst_GameObject* COL_FindZoneObject(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t preferred,
                                        uint32_t fallback)
{
    return COL_Report_FindOther(o, w, preferred, fallback);
}

void GRID_DisplayStep(CAM_tdst_Camera*, WOR_tdst_World*) {}  // not built yet
