#pragma once
// Stateless geometric tests on points, segments, rays, spheres, boxes,
// oriented boxes, cylinders, cones, planes, rectangles and triangles, in
// single precision. Results are 1/0; output pointers are optional unless a
// function says otherwise. "Strict" means touching does not count.
// Triangle edges are numbered 0 (v0-v1), 1 (v1-v2), 2 (v2-v0) where a test
// names the failing edge; contact kinds flag them 0x2 (v0-v1), 0x8 (v1-v2)
// and 0x4 (v2-v0), with 0x1 for the face or an edge end.

#include <cstdint>

#include "collision/COLtribox.h"
#include "sdk/MATHs/MATHmatrix.h"

/// Oriented box: centre, three unit axes, three half extents (15 floats).
struct COL_tdst_OBB
{
    MATH_tdst_Vector st_Center;
    MATH_tdst_Vector ast_Axis[3];
    float af_Half[3];
};

/// Parallelogram origin + a u + b v, 0 <= a, b < 1.
struct COL_tdst_Rect
{
    MATH_tdst_Vector st_Origin;
    MATH_tdst_Vector st_Normal;
    MATH_tdst_Vector st_U;
    MATH_tdst_Vector st_V;
};

typedef MATH_tdst_Vector COL_tdst_V;

int COL_IsPointInBox(const COL_tdst_V* min, const COL_tdst_V* max, const COL_tdst_V* p);
int COL_IsTransformedPointInBox(const COL_tdst_V* min, const COL_tdst_V* max, const COL_tdst_V* p,
                                const MATH_tdst_Matrix* m);
int COL_IsPointInBoxLocal(const COL_tdst_V* min, const COL_tdst_V* max, const MATH_tdst_Matrix* m,
                          const COL_tdst_V* p);
/// Per axis: inside, or outside by at most the tolerance.
int COL_PointNearBox(const COL_tdst_V* p, float tolerance, const COL_tdst_V* min, const COL_tdst_V* max);
/// Strict: |a - b| < distance.
int COL_PointsWithin(const COL_tdst_V* a, float distance, const COL_tdst_V* b);
/// Touching counts.
int COL_BoxesOverlap(const COL_tdst_V* minA, const COL_tdst_V* maxA, const COL_tdst_V* minB, const COL_tdst_V* maxB);
/// Strict.
int COL_SpheresOverlap(const COL_tdst_V* ca, float ra, const COL_tdst_V* cb, float rb);
/// As COL_SpheresOverlap; on contact the normal from B towards A and B's
/// surface point along it (both outputs required).
int COL_SpheresContact(const COL_tdst_V* ca, float ra, const COL_tdst_V* cb, float rb, COL_tdst_V* normal,
                       COL_tdst_V* point);
int COL_SphereHitsBox(const COL_tdst_V* c, float r, const COL_tdst_V* min, const COL_tdst_V* max);
/// The centre clamped into the box is written to nearest; 1 when it lies
/// strictly within the radius.
int COL_SphereNearestOnBox(const COL_tdst_V* c, float r, const COL_tdst_V* min, const COL_tdst_V* max,
                           COL_tdst_V* nearest);
int COL_SphereHitsTriangle(const COL_tdst_V* c, float r, const COL_tdst_V* v0, const COL_tdst_V* v1,
                           const COL_tdst_V* v2);
int COL_SphereInCone(const COL_tdst_V* c, float r, const COL_tdst_V* apex, const COL_tdst_V* axis, float unused,
                     float halfAngle);
/// Upright cylinder (centre.z +- height) against a box.
int COL_CylinderHitsBox(const COL_tdst_V* c, float r, float h, const COL_tdst_V* min, const COL_tdst_V* max);
int COL_CylindersOverlap(const COL_tdst_V* ca, float ra, float ha, const COL_tdst_V* cb, float rb, float hb);
int COL_CylinderHitsSphere(const COL_tdst_V* c, float r, float h, const COL_tdst_V* sc, float sr);
/// Box A [minA, maxA] in its own frame against box B given by its centre,
/// axes and half extents in A's frame; touching boxes are apart.
int COL_BoxesOrientedOverlap(const COL_tdst_V* minA, const COL_tdst_V* maxA, const COL_tdst_V* centreB,
                             const COL_tdst_V axesB[3], const COL_tdst_V* halfB);
/// Box B placed by the matrix (scale applied to its half extents) against A.
int COL_BoxHitsPlacedBox(const COL_tdst_V* minA, const COL_tdst_V* maxA, const COL_tdst_V* minB,
                         const COL_tdst_V* maxB, const MATH_tdst_Matrix* m);
int COL_AxisSeparates3(float p, float e0, float e1, float half);
int COL_AxisSeparates2(float p, float e, float half);
int COL_TriangleHitsBox(const COL_tdst_V* min, const COL_tdst_V* max, const COL_tdst_V* v0, const COL_tdst_V* v1,
                        const COL_tdst_V* v2);
/// Segment start .. start + d against the oriented box.
int COL_SegmentHitsOBB(const COL_tdst_V* start, const COL_tdst_V* d, const COL_tdst_OBB* box);
void COL_OBB_GetCorners(COL_tdst_V corners[8], const COL_tdst_OBB* box);
/// out[0] the maximum, out[1] the minimum.
void COL_OBB_GetBounds(COL_tdst_V out[2], const COL_tdst_OBB* box);
/// out[0] the maximum, out[1] the minimum.
void COL_Rect_GetBounds(COL_tdst_V out[2], const COL_tdst_Rect* rect);
int COL_SegmentHitsPlane(const COL_tdst_V* start, const COL_tdst_V* d, const COL_tdst_V* planePoint,
                         const COL_tdst_V* planeNormal, COL_tdst_V* out);
int COL_SegmentHitsRect(const COL_tdst_V* start, const COL_tdst_V* d, const COL_tdst_Rect* rect);
/// The point of segment a-b nearest to the point (aMinusPoint = a - point).
void COL_NearestPointOnEdge(const COL_tdst_V* unused, const COL_tdst_V* a, const COL_tdst_V* b,
                            const COL_tdst_V* aMinusPoint, COL_tdst_V* out);
/// Crossings of segment a-b with the sphere: 0, 1 or 2 (larger root first).
int COL_SegmentHitsSphereRoots(const COL_tdst_V* a, const COL_tdst_V* b, const COL_tdst_V* c, float r, float* t1,
                               float* t2, COL_tdst_V* p1, COL_tdst_V* p2);
/// 0 no meeting; 1 a outside (foot of the perpendicular); 2 a inside (a);
/// 3 the nearest point lies past b (b).
int COL_SegmentMeetsSphere(const COL_tdst_V* a, const COL_tdst_V* b, const COL_tdst_V* c, float r, COL_tdst_V* out);
/// sphere: centre then radius (4 floats).
int COL_RayHitSphere(const COL_tdst_V* o, const COL_tdst_V* dir, const float* sphere, COL_tdst_V* point,
                     float maxDistance, float* distance);
/// box: minimum then maximum. 0, or 1 + the axis of the face hit (1 inside,
/// distance -1.0).
int COL_RayHitBox(const COL_tdst_V* o, const COL_tdst_V* dir, const COL_tdst_V box[2], COL_tdst_V* point,
                  float maxDistance, float* t);
int COL_RayHitsTriangle(const COL_tdst_V* o, const COL_tdst_V* dir, const COL_tdst_V* v0, const COL_tdst_V* v1,
                        const COL_tdst_V* v2, float* t, COL_tdst_V* point, int noDistance);
int COL_SegmentHitsTriangle(const COL_tdst_V* start, const COL_tdst_V* end, const COL_tdst_V* v0,
                            const COL_tdst_V* v1, const COL_tdst_V* v2, const COL_tdst_V* n, COL_tdst_V* point,
                            int32_t* edge);
void COL_ClosestPointOnTriangle(const COL_tdst_V* v0, const COL_tdst_V* v1, const COL_tdst_V* v2,
                                const COL_tdst_V* n, const COL_tdst_V* p, COL_tdst_V* out, uint32_t* kind);
int COL_SphereTouchesTriangle(const COL_tdst_V* c, float r, const COL_tdst_V* v0, const COL_tdst_V* v1,
                              const COL_tdst_V* v2, const COL_tdst_V* n, COL_tdst_V* point, uint32_t* kind);
/// kind receives 0x210 (cast along the motion) or 0x220 (nearest point).
int COL_SphereBoxContact(const COL_tdst_V* c, float r, const COL_tdst_V* min, const COL_tdst_V* max,
                         const COL_tdst_V* previous, const COL_tdst_V* motion, COL_tdst_V* normal, COL_tdst_V* point,
                         uint32_t* kind);
int COL_RayHitsCylinder(const COL_tdst_V* o, const COL_tdst_V* dir, const COL_tdst_V* c, const COL_tdst_V* axis,
                        float r, float h, float maxDistance, float* t, COL_tdst_V* point, float* height);
int COL_RayHitsCylinderUp(const COL_tdst_V* o, const COL_tdst_V* dir, const COL_tdst_V* c, const COL_tdst_V* axis,
                          float r, float h, float maxDistance, float* t, COL_tdst_V* point, float* height);
/// kind receives 0x420.
int COL_SphereCylinderContact(const COL_tdst_V* c, float r, const COL_tdst_V* cc, float rc, float h,
                              const COL_tdst_V* previous, const COL_tdst_V* motion, COL_tdst_V* normal,
                              COL_tdst_V* point, uint32_t* kind);
int COL_CapsuleTouchesTriangle(const COL_tdst_V* sc, float sr, const COL_tdst_V* p, float r, const COL_tdst_V* u,
                               const COL_tdst_V* v0, const COL_tdst_V* v1, const COL_tdst_V* v2,
                               const COL_tdst_V* n, COL_tdst_V* point, uint32_t* kind);
/// 1 when the box min..max meets the cone of apex, unit axis, length and half
/// angle (radians): the box's bounding sphere within the length along the
/// axis and in the cone (COL_SphereInCone). 0 for a half angle of 0 or less.
int COL_BoxInCone(const COL_tdst_V* apex, float length, const COL_tdst_V* axis, const COL_tdst_V* min,
                  const COL_tdst_V* max, float halfAngle);
/// COL_RayHitBox on the box min..max: 1 on a hit within maxDistance, the hit
/// point (the origin when it lies inside) written to hit when asked.
int COL_RayBoxHit(const COL_tdst_V* origin, const COL_tdst_V* direction, const COL_tdst_V* min,
                  const COL_tdst_V* max, COL_tdst_V* hit, float maxDistance);
