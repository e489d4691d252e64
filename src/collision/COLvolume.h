#pragma once
// Yes-or-no overlap tests between game objects' bounding volumes, between a
// point and a bounding volume, and between detection zones. They change
// nothing; an unknown bounding-volume type is a fatal report.

#include <cstdint>

#include "collision/COLstruct.h"

struct OBJ_tdst_GameObject;

/// The two bounding volumes, placed by translation only, overlap.
int COL_BVsIntersect(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
/// The broad phase's pair bits (when asked and usable) or the volumes, then
/// the extra oriented boxes asked for.
int COL_ObjectsCollide(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, int boxA, int boxB, int broad);
/// which 1: A's position strictly inside B's volume; 0: B's inside A's.
int COL_IntersectBVs(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, int which);
/// The point strictly inside the object's volume (its extra box with
/// identity 0x80000).
int COL_IsPointInBV(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point);
/// which 1: A's volume centre in B's zone n; 0: B's centre in A's zone n.
int COL_IsCentreInZone(OBJ_tdst_GameObject* a, uint32_t n, OBJ_tdst_GameObject* b, int which);
/// The same with the object's position.
int COL_IsPositionInZone(OBJ_tdst_GameObject* a, uint32_t n, OBJ_tdst_GameObject* b, int which);
/// which 1: B's zone n against A's volume; 0: A's zone n against B's volume.
int COL_ZoneIntersectsBV(OBJ_tdst_GameObject* a, uint32_t n, OBJ_tdst_GameObject* b, int which);
/// Zone nA of A meets zone nB of B.
int COL_ZonesIntersect(OBJ_tdst_GameObject* a, uint32_t na, uint32_t nb, OBJ_tdst_GameObject* b);
/// 0 for a known shape: box: world minimum and maximum; sphere: world centre
/// and (out2->x) radius. Non-zero for another shape.
int COL_Zone_GetWorldBounds(const COL_tdst_Zone* zone, OBJ_tdst_GameObject* owner, MATH_tdst_Vector* out1,
                            MATH_tdst_Vector* out2);
