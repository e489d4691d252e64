// The drones' point query: one body with the copies' own query of their
// place (Morcad_Combat_Manager_fnv_GetDronePosition).

#include "scripts/levels/LVLdronePoint.h"

#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

void Morcad_Combat_Manager_fnv_GetDronePoint(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                             OBJ_tdst_GameObject* drone, const MATH_tdst_Vector*)
{
    Morcad_Combat_Manager_fnv_GetDronePosition(manager, out, drone);
}
