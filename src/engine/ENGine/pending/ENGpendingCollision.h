#pragma once
// Collision passes called by the world call; not built yet.

#include "collision/COLintersect.h"
#include "engine/ENGine/pending/ENGpendingCore.h"

struct CAM_tdst_Camera;
/// The grid module's display step, once per view.
void GRID_DisplayStep(CAM_tdst_Camera* camera, WOR_tdst_World* world);

// Geometric tests the graphics library calls (plain bodies until the
// collision module lands with its own).
/// True when the box min..max lies (at least partly) in the cone of apex,
/// unit axis and length whose half angle is outerAngle (radians).
bool COL_BoxInCone(const MATH_tdst_Vector* apex, float length, const MATH_tdst_Vector* axis,
                   const MATH_tdst_Vector* min, const MATH_tdst_Vector* max, float outerAngle);
/// Casts origin + t direction (t in 0..maxDistance) against the box; on a hit
/// stores the hit point and answers true.
bool COL_RayBoxHit(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* direction, const MATH_tdst_Vector* min,
                   const MATH_tdst_Vector* max, MATH_tdst_Vector* hit, float maxDistance);
/// The other party of the world's collision reports of the object holding
/// the preferred zone bits, else the fallback bits; null when none.
OBJ_tdst_GameObject* COL_FindZoneObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t preferred,
                                        uint32_t fallback);
