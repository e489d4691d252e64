// The camera manager's entry for interactive objects that relay their
// activation to a camera zone.

#include "scripts/camera/CAMprocs.h"

void CAM_Manager_fnv_SelectZoneObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone, int32_t /*flag*/)
{
    if (!manager || !zone) return;
    CAM_Manager_fn_SetSelectedZone(manager, zone);
}
