#pragma once
// The probe collision pass: objects whose dynamics carry the probe flag are
// not pushed out of what they touch; their collision sphere is swept along
// a probe segment (a direction and a length of the dynamics record) against
// the triangle meshes of the objects overlapping them, the earliest contact
// of the probe's kind (floor, wall or ceiling) is kept as the only report,
// and the object moves to it.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct COL_tdst_Context;
struct COL_tdst_Triangle;
struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

void COL_ComputeElementCollisions(WOR_tdst_World* world);
/// back = matrix moved by -0.075 direction, front = moved by length
/// direction; and their inverses.
void COL_Probe_BuildMatrices(const MATH_tdst_Vector* direction, float length, const MATH_tdst_Matrix* matrix,
                             MATH_tdst_Matrix* back, MATH_tdst_Matrix* front, MATH_tdst_Matrix* backInverse,
                             MATH_tdst_Matrix* frontInverse);
void COL_Probe_TestPair(COL_tdst_Context* context, const MATH_tdst_Matrix* back, const MATH_tdst_Matrix* front,
                        const MATH_tdst_Matrix* backInverse, const MATH_tdst_Matrix* frontInverse);
void COL_Probe_PrepareSphere(COL_tdst_Context* context, const MATH_tdst_Matrix* back, const MATH_tdst_Matrix* front);
void COL_Probe_TestCob(COL_tdst_Context* context);
void COL_Probe_TestTriangle(COL_tdst_Context* context, COL_tdst_Triangle* triangle, MATH_tdst_Vector* faceNormal,
                            uint32_t element, uint32_t index, const MATH_tdst_Vector* boxMin,
                            const MATH_tdst_Vector* boxMax);
void COL_Probe_SweepTriangle(COL_tdst_Context* context, const MATH_tdst_Vector* v0, const MATH_tdst_Vector* v1,
                             const MATH_tdst_Vector* v2, const MATH_tdst_Vector* faceNormal, uint32_t element,
                             uint32_t index);
/// Earliest contact of a sphere of radius r moving from start to end with
/// the triangle: face (kind 1), then edges and corners (kind 14); t is the
/// fraction along the movement, point the contact, normal its direction.
int COL_SweptSphereHitsTriangle(const MATH_tdst_Vector* start, const MATH_tdst_Vector* end, float r,
                                const MATH_tdst_Vector* v0, const MATH_tdst_Vector* v1, const MATH_tdst_Vector* v2,
                                const MATH_tdst_Vector* n, float* t, MATH_tdst_Vector* point,
                                MATH_tdst_Vector* normal, uint32_t* kind);
/// The segment o .. o + d crossing the triangle's front face (d . n below
/// -0.0001): 1 with the fraction t and the barycentric coordinates s, r.
int COL_SegmentHitsTriangleFront(const MATH_tdst_Vector* o, const MATH_tdst_Vector* d, const MATH_tdst_Vector* v0,
                                 const MATH_tdst_Vector* v1, const MATH_tdst_Vector* v2, const MATH_tdst_Vector* n,
                                 float* t, float* s, float* r);
/// World point, world normal and flags of a probe contact; 0 when the
/// contact does not stop the probe.
int COL_Probe_Classify(COL_tdst_Context* context, const MATH_tdst_Vector* point, const MATH_tdst_Vector* normal,
                       MATH_tdst_Vector* worldPoint, MATH_tdst_Vector* worldNormal, uint32_t* flags);
/// Keeps the earliest report of the probe's kind from first on and moves the
/// object to it.
void COL_Probe_KeepFirst(OBJ_tdst_GameObject* object, uint32_t first, const MATH_tdst_Matrix* back,
                         const MATH_tdst_Matrix* front, COL_tdst_Context* context);
