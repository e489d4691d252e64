#pragma once
// C implementations of the AI overlap, collection and bounding-volume
// functions. Each takes the function object (the caller) first; object
// filters are (required, forbidden, selector) as scripts pass them.

#include <cstdint>

#include "ai/functions/AIFobjectarray.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// First object of the caller's overlap list passing the filter; null when none.
OBJ_tdst_GameObject* AI_EvalFunc_COLFindNeighbour_C(OBJ_tdst_GameObject* caller, int32_t required, int32_t forbidden,
                                                    int32_t selector);
/// The passing objects of the overlap list, then a null; answers their number.
int32_t AI_EvalFunc_COLGetNeighbours_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array, int32_t required,
                                       int32_t forbidden, int32_t selector);
int32_t AI_EvalFunc_COLObjectsCollide_C(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object);
/// Zone a of the caller meets zone b of the object.
int32_t AI_EvalFunc_COLZonesIntersect_C(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object, int32_t a, int32_t b);
/// The object's position strictly inside the caller's volume.
int32_t AI_EvalFunc_COLBVIntersect_C(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object);
/// The caller's position strictly inside the object's volume.
int32_t AI_EvalFunc_COLBVIntersectOther_C(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_COLBVHoldsPoint_C(OBJ_tdst_GameObject* caller, const MATH_tdst_Vector* point);
/// The objects passing the test of the code (see COL_CollectObjects).
int32_t AI_EvalFunc_COLGetCollidingObjects_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array, int32_t zone,
                                             int32_t code, int32_t required, int32_t forbidden, int32_t selector);
/// Code 254: the objects whose zone meets the caller's volume.
int32_t AI_EvalFunc_COLGetCollidingObjectsZone_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array,
                                                 int32_t zone, int32_t required, int32_t forbidden, int32_t selector);
/// Meetings of the sphere with the world's collision objects; objects are
/// written while fewer than capacity are (and the array has room).
int32_t AI_EvalFunc_COLGetObjectsInSphere_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array,
                                            const MATH_tdst_Vector* centre, float radius, int32_t required,
                                            int32_t forbidden, int32_t selector, int32_t options, int32_t capacity);
int32_t AI_EvalFunc_COLGetObjectsSweptZone_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array,
                                             int32_t capacity, const MATH_tdst_Vector* from,
                                             const MATH_tdst_Vector* to, int32_t zone, int32_t required,
                                             int32_t forbidden, int32_t selector);
/// Box: half its largest extent; sphere or cylinder: its radius.
float AI_EvalFunc_COLGetBVRadius_C(OBJ_tdst_GameObject* caller);
/// Box: the local corners; sphere or cylinder: (-r, -r, -r) and (r, r, r).
MATH_tdst_Vector AI_EvalFunc_COLGetBVMin_C(OBJ_tdst_GameObject* caller);
MATH_tdst_Vector AI_EvalFunc_COLGetBVMax_C(OBJ_tdst_GameObject* caller);
/// A random point of the volume; at its middle height when middle is set.
MATH_tdst_Vector AI_EvalFunc_COLGetRandomPointInBV_C(OBJ_tdst_GameObject* caller, int32_t middle);
/// The objects of the current world's linked object list (its display list,
/// in draw order) that were shown (non-zero fraction byte) and pass the
/// filter, written from index 0 as far as the array reaches; answers the
/// number written.
int32_t AI_EvalFunc_COLGetListedObjects(const AI_tdst_ObjectArray* array, int32_t required, int32_t forbidden,
                                        int32_t selector);
