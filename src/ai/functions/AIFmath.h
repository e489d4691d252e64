#pragma once
// C implementations of the AI math functions that compiled scripts call.
// Vector results are returned by value; vectors passed by pointer-to-const
// are read only (the functions work on copies); MATH_tdst_Vector* and float*
// parameters are variables the function writes.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Tolerance of the "nearly" tests: 0.0001 at start and again whenever a
/// world is activated or reinitialised (AI_ResetEpsilon).
extern float AI_gf_Epsilon;
void AI_ResetEpsilon();

float AI_EvalFunc_MATHSin_C(float a);
float AI_EvalFunc_MATHCos_C(float a);
float AI_EvalFunc_MATHAcos_C(float x);
float AI_EvalFunc_MATHLog10_C(float x);
float AI_EvalFunc_MATHPow_C(float a, float b);
/// -1 for a negative value, 1 otherwise (0 and -0 included).
float AI_EvalFunc_MATHSign_C(float x);
int32_t AI_EvalFunc_MATHSignInt_C(int32_t x);
/// Remainder truncated toward zero (sign of a); 0 for b = 0.
int32_t AI_EvalFunc_MATHModInt_C(int32_t a, int32_t b);
float AI_EvalFunc_MATHModFloat_C(float a, float b);
/// max when value > max, else min when value < min, else value.
float AI_EvalFunc_MATHClamp_C(float value, float min, float max);
float AI_EvalFunc_MATHLerp_C(float a, float b, float t);
/// step x the nearest whole number (ties to even) of value / step; a zero
/// step gives the value.
float AI_EvalFunc_MATHRoundToStep_C(float value, float step);
int32_t AI_EvalFunc_MATHIsNearlyZero_C(float x);
int32_t AI_EvalFunc_MATHNearlyEqual_C(float a, float b, float tolerance);

/// a when a = b (no draw); else a + (b - a) draw / 32767.
float AI_EvalFunc_MATHRandFloat_C(float a, float b);
/// a when a = b (no draw); else a + draw (b - a) / 32767 in 64-bit integers,
/// b - 1 in place of b.
int32_t AI_EvalFunc_MATHRandInt_C(int32_t a, int32_t b);
/// A binomial draw of whole steps above min averaging the mean.
float AI_EvalFunc_MATHRandStep_C(float mean, float step, float max, float min);

MATH_tdst_Vector AI_EvalFunc_MATHCrossProduct_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
/// The unit vector; the null vector for a null vector.
MATH_tdst_Vector AI_EvalFunc_MATHNormalizeVector_C(const MATH_tdst_Vector* v);
/// z := 0, then unit length (a null vector stays null).
void AI_EvalFunc_MATHNormalizeHorizontal_C(MATH_tdst_Vector* v);
/// Scales the variable to the length; a null vector stays null.
void AI_EvalFunc_MATHSetVectorNorm_C(MATH_tdst_Vector* v, float length);
void AI_EvalFunc_MATHRoundVectorToStep_C(MATH_tdst_Vector* v, float step);
int32_t AI_EvalFunc_MATHIsNullVector_C(const MATH_tdst_Vector* v);
int32_t AI_EvalFunc_MATHIsSmallVector_C(const MATH_tdst_Vector* v, float tolerance);
int32_t AI_EvalFunc_MATHEqualVectorEps_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float tolerance);
MATH_tdst_Vector AI_EvalFunc_MATHBlendVector_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t);
MATH_tdst_Vector AI_EvalFunc_MATHBlendDirections_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t);
MATH_tdst_Vector AI_EvalFunc_MATHProjectVector_C(const MATH_tdst_Vector* v, const MATH_tdst_Vector* d);
MATH_tdst_Vector AI_EvalFunc_MATHBezierPoint_C(float t, const MATH_tdst_Vector* p0, const MATH_tdst_Vector* p1,
                                               const MATH_tdst_Vector* p2);
MATH_tdst_Vector AI_EvalFunc_MATHDivVector_C(const MATH_tdst_Vector* v, float s);

float AI_EvalFunc_MATHCosAngle_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
float AI_EvalFunc_MATHAngle_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
float AI_EvalFunc_MATHSignedAngle_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                    const MATH_tdst_Vector* axis);
float AI_EvalFunc_MATHAngleSign_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* axis);
/// Right-handed rotation of v about the axis; v itself for a null axis.
MATH_tdst_Vector AI_EvalFunc_MATHRotateVectorAroundAxis_C(const MATH_tdst_Vector* v, const MATH_tdst_Vector* axis,
                                                          float angle);
/// v kept inside the cone of the half angle about the axis. flags bit 0: the
/// axis is unit already; bit 1: v is unit already; (flags & 6) = 4: the
/// result is unit, 0: it keeps v's length.
MATH_tdst_Vector AI_EvalFunc_MATHClampToCone_C(const MATH_tdst_Vector* v, const MATH_tdst_Vector* axis,
                                               float halfAngle, int32_t flags);

MATH_tdst_Vector AI_EvalFunc_MATHWorldToLocalVector_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v);
MATH_tdst_Vector AI_EvalFunc_MATHLocalToWorldVector_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v);
MATH_tdst_Vector AI_EvalFunc_MATHLocalToWorldPoint_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v);
/// v given in the frame (up x sight, -sight, up), in world coordinates.
MATH_tdst_Vector AI_EvalFunc_MATHFrameToWorld_C(const MATH_tdst_Vector* v, const MATH_tdst_Vector* sight,
                                                const MATH_tdst_Vector* up);
void AI_EvalFunc_MATHBlendOrientation_C(MATH_tdst_Vector* outSight, MATH_tdst_Vector* outUp,
                                        const MATH_tdst_Vector* s1, const MATH_tdst_Vector* u1,
                                        const MATH_tdst_Vector* s2, const MATH_tdst_Vector* u2, float t);

/// Projection on the line ab (a for a = b).
MATH_tdst_Vector AI_EvalFunc_MATHClosestPointOnLine_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                                      const MATH_tdst_Vector* b);
MATH_tdst_Vector AI_EvalFunc_MATHClosestPointOnSegment_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                                         const MATH_tdst_Vector* b);
MATH_tdst_Vector AI_EvalFunc_MATHClosestPointOnSegmentInset_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                                              const MATH_tdst_Vector* b, float margin);
/// Distance of p to the line ab (to a for a = b).
float AI_EvalFunc_MATHDistanceToLine_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                       const MATH_tdst_Vector* b);
/// Where ab crosses the plane (q, n); the null vector when parallel or, for
/// the segment, outside a..b.
MATH_tdst_Vector AI_EvalFunc_MATHSegmentPlaneIntersection_C(const MATH_tdst_Vector* q, const MATH_tdst_Vector* n,
                                                            const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
MATH_tdst_Vector AI_EvalFunc_MATHLinePlaneIntersection_C(const MATH_tdst_Vector* q, const MATH_tdst_Vector* n,
                                                         const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
/// p moved along d onto the plane (q, n); p itself when d runs parallel to it.
MATH_tdst_Vector AI_EvalFunc_MATHProjectPointOnPlane_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* q,
                                                       const MATH_tdst_Vector* n, const MATH_tdst_Vector* d);
MATH_tdst_Vector AI_EvalFunc_MATHProjectPointOnOriginPlane_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* n,
                                                             const MATH_tdst_Vector* d);
int32_t AI_EvalFunc_MATHIsInBox_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* p);
/// Non-zero when the segment origin..target hits the sphere; the hit point
/// and distance (-1 from inside) go to the variables.
int32_t AI_EvalFunc_MATHSegmentHitsSphere_C(MATH_tdst_Vector* hit, float* distance, const MATH_tdst_Vector* origin,
                                            const MATH_tdst_Vector* target, const MATH_tdst_Vector* centre,
                                            float radius);
/// Where a target at T moving at V meets a pursuer leaving P at speed s; T
/// when the target rests or no meeting ahead exists.
MATH_tdst_Vector AI_EvalFunc_MATHInterceptPoint_C(const MATH_tdst_Vector* P, const MATH_tdst_Vector* T, float s,
                                                  const MATH_tdst_Vector* V);
