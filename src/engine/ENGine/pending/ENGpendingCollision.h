#pragma once
// Collision passes called by the world call; not built yet.

#include "collision/COLintersect.h"
#include "engine/ENGine/pending/ENGpendingCore.h"

void COL_SAP_SortAxes(WOR_tdst_World* world, int mode);
void COL_SAP_Rebuild(WOR_tdst_World* world);
void COL_World_PrepareObjects(WOR_tdst_World* world);
void COL_ComputeWorldCollisions(WOR_tdst_World* world);
void COL_ComputeElementCollisions(WOR_tdst_World* world);
void COL_ProcessReports(WOR_tdst_World* world, int first);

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
/// The zone object of the world's collision reports that involves object
/// (preferred zone mask, else fallback mask); null until collision lands.
OBJ_tdst_GameObject* COL_FindZoneObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t preferred,
                                        uint32_t fallback);

/// The nearest object whose collision objects the segment origin + t vector
/// (t in 0..range) meets, caster excepted; with anyHit given, it starts at 1
/// and a hit clears it and answers null at once.
OBJ_tdst_GameObject* COL_RayCastObjects(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                        const MATH_tdst_Vector* origin, const MATH_tdst_Vector* vector, float range,
                                        uint32_t mask, uint32_t refusedMask, int32_t* anyHit, int recordPassed,
                                        int skipFiltered, int skip1000, int skip200000);
