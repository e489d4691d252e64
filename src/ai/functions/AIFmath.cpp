// AI math functions: bits, scalars, random draws, vectors, angles, frames,
// points, lines and planes. Thin layers over the math library; every
// operation is single precision.

#include "ai/functions/AIFmath.h"

#include <cmath>
#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "collision/COLintersect.h"
#include "engine/OBJects/OBJgameobject.h"
#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHquaternion.h"
#include "sdk/MATHs/MATHsolve.h"

// Shared by all scripts and changeable through MATHSetEpsilon. MATHIsNearlyZero, MATHIsNullVector
// and MATHInterceptPoint read it; the other comparisons take their tolerance as an argument. The
// starting value is repeated in AI_ResetEpsilon, and the two have to stay equal.
float AI_gf_Epsilon = 0.0001f;

void AI_ResetEpsilon()
{
    AI_gf_Epsilon = 0.0001f;
}

// ---------------------------------------------------------------- scalars

float AI_EvalFunc_MATHSin_C(float a) { return std::sin(a); }
// Angles are in radians here and in the other functions that call the standard trigonometry.
float AI_EvalFunc_MATHCos_C(float a) { return std::cos(a); }
// x has to lie in -1..1, since std::acos gives NaN outside that range. The answer runs from 0 to
// pi.
float AI_EvalFunc_MATHAcos_C(float x) { return std::acos(x); }
float AI_EvalFunc_MATHLog10_C(float x) { return std::log10(x); }
float AI_EvalFunc_MATHPow_C(float a, float b) { return std::pow(a, b); }
// Zero counts as positive and gives 1, unlike the integer version below, which gives 0 for it.
float AI_EvalFunc_MATHSign_C(float x) { return x < 0.0f ? -1.0f : 1.0f; }
int32_t AI_EvalFunc_MATHSignInt_C(int32_t x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

int32_t AI_EvalFunc_MATHModInt_C(int32_t a, int32_t b)
{
    // x86-64 traps on both; the scripts get 0.
    if (b == 0 || b == -1) return 0;
    // The remainder takes the sign of a: -7 modulo 3 is -1, not 2.
    return a % b;
}

float AI_EvalFunc_MATHModFloat_C(float a, float b)
{
    // Truncating the quotient gives the result the sign of a, as in the integer version: for -7.5
    // and 2 the quotient becomes -3 and the result is -1.5.
    return a - b * std::trunc(a / b);
}

float AI_EvalFunc_MATHClamp_C(float value, float min, float max)
{
    // The upper limit is tested first and wins if the limits are given the wrong way round: 5 with
    // min 10 and max 3 gives 3.
    if (value > max) return max;
    if (value < min) return min;
    return value;
}

float AI_EvalFunc_MATHLerp_C(float a, float b, float t)
{
    return MATH_f_Lerp(a, b, t);
}

float AI_EvalFunc_MATHRoundToStep_C(float value, float step)
{
    // A zero step means no rounding, and returning here also avoids the division by it.
    if (step == 0.0f) return value;
    // With the default rounding mode, std::nearbyint sends halves to the even neighbour, so 2.5
    // with step 1 gives 2 and 3.5 gives 4. For 7.3 with step 0.5 the quotient 14.6 rounds to 15
    // and the result is 7.5.
    return step * std::nearbyint(value * (1.0f / step));
}

// The comparison is strict, so with an epsilon of 0 not even 0 itself passes.
int32_t AI_EvalFunc_MATHIsNearlyZero_C(float x) { return std::fabs(x) < AI_gf_Epsilon ? 1 : 0; }

int32_t AI_EvalFunc_MATHNearlyEqual_C(float a, float b, float tolerance)
{
    // Strict as well: a tolerance of 0 makes equal values answer 0.
    return std::fabs(a - b) < tolerance ? 1 : 0;
}

// ---------------------------------------------------------------- random draws

float AI_EvalFunc_MATHRandFloat_C(float a, float b)
{
    // Equal bounds are answered without making a draw.
    return a == b ? a : MATH_f_RandBetween(a, b);
}

int32_t AI_EvalFunc_MATHRandInt_C(int32_t a, int32_t b)
{
    if (a == b) return a;
    // The arithmetic is 64-bit because both b - a and its product with the draw can exceed 32
    // bits. With a = 0 and b = 10, a draw of 16384 gives 163840 / 32767 = 5.
    const int64_t r = int64_t(a) + int64_t(CRT_rand()) * (int64_t(b) - a) / 32767;
    // For a below b, only the highest draw, 32767, lands on b itself. It is moved to b - 1, so b
    // is an exclusive upper bound.
    return r == b ? b - 1 : int32_t(r);
}

// Adds up a number of yes-or-no draws, so results cluster around mean instead of being spread
// evenly. Each result is min plus a whole number of steps. Note that max comes before min in the
// arguments.
float AI_EvalFunc_MATHRandStep_C(float mean, float step, float max, float min)
{
    // Rounds are bounded so that a tiny step cannot stall the frame.
    constexpr float kMaxRounds = 65536.0f;
    const float steps = step != 0.0f ? std::trunc((max - min) / step) : 0.0f;
    // Written as a negation so that NaN is caught together with a range shorter than one step;
    // both answer min.
    if (!(steps >= 1.0f)) return min;
    const float n = steps < kMaxRounds ? steps : kMaxRounds;
    // The number of steps that should succeed on average. With min 0, max 10, step 2 and mean 4
    // there are n = 5 rounds and l = 2, so a round succeeds with a chance of 2 in 5 and the
    // average result is 2 * 2 = 4.
    const float l = (mean - min) / step;
    float sum = 0.0f;
    // n is at most 65536 here, so the conversion to int32_t cannot overflow. Multiplying the draw
    // by n and comparing it with l is the same as testing for the chance l / n.
    for (int32_t i = 0; i < int32_t(n); ++i)
        if (n * (float(CRT_rand()) / 32767.0f) < l) sum += step;
    return min + sum;
}

// ---------------------------------------------------------------- vectors

MATH_tdst_Vector AI_EvalFunc_MATHCrossProduct_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    MATH_tdst_Vector out;
    MATH_CrossProduct(&out, a, b);
    return out;
}

MATH_tdst_Vector AI_EvalFunc_MATHNormalizeVector_C(const MATH_tdst_Vector* v)
{
    MATH_tdst_Vector out;
    MATH_NormalizeVectorOrZero(&out, v);
    return out;
}

void AI_EvalFunc_MATHNormalizeHorizontal_C(MATH_tdst_Vector* v)
{
    // The height is removed before normalising, so the remaining part gets length 1: (3, 4, 12)
    // becomes (0.6, 0.8, 0). Doing it afterwards would leave a shorter vector.
    v->z = 0.0f;
    MATH_NormalizeVectorOrZero(v, v);
}

void AI_EvalFunc_MATHSetVectorNorm_C(MATH_tdst_Vector* v, float length)
{
    // The vector is brought to unit length first, so the scale below becomes its new length: (0,
    // 3, 4) with length 10 gives (0, 6, 8). A negative length reverses the direction.
    MATH_NormalizeVectorOrZero(v, v);
    MATH_ScaleEqualVector(v, length);
}

void AI_EvalFunc_MATHRoundVectorToStep_C(MATH_tdst_Vector* v, float step)
{
    // Each component is rounded by itself, so the direction may change as well as the length. A
    // step of 0 leaves the vector as it was.
    MATH_InitVector(v, AI_EvalFunc_MATHRoundToStep_C(v->x, step), AI_EvalFunc_MATHRoundToStep_C(v->y, step),
                    AI_EvalFunc_MATHRoundToStep_C(v->z, step));
}

int32_t AI_EvalFunc_MATHIsNullVector_C(const MATH_tdst_Vector* v)
{
    // Uses the shared epsilon, so the answer changes with MATHSetEpsilon; IsZeroVector below tests
    // for exact zeros instead.
    return MATH_b_NulVectorWithEpsilon(v, AI_gf_Epsilon) ? 1 : 0;
}

int32_t AI_EvalFunc_MATHIsSmallVector_C(const MATH_tdst_Vector* v, float tolerance)
{
    // Tests each component rather than the length, and includes the limit: (1, 1, 1) is small for
    // tolerance 1 although its length is about 1.73. A tolerance of 0 accepts only the null
    // vector.
    return std::fabs(v->x) <= tolerance && std::fabs(v->y) <= tolerance && std::fabs(v->z) <= tolerance ? 1 : 0;
}

int32_t AI_EvalFunc_MATHEqualVectorEps_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float tolerance)
{
    return MATH_b_EqVectorWithEpsilon(a, b, tolerance) ? 1 : 0;
}

MATH_tdst_Vector AI_EvalFunc_MATHBlendVector_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t)
{
    MATH_tdst_Vector out;
    MATH_BlendVector(&out, a, b, t);
    return out;
}

MATH_tdst_Vector AI_EvalFunc_MATHBlendDirections_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t)
{
    MATH_tdst_Vector out;
    MATH_BlendDirections(a, b, t, &out);
    return out;
}

MATH_tdst_Vector AI_EvalFunc_MATHProjectVector_C(const MATH_tdst_Vector* v, const MATH_tdst_Vector* d)
{
    MATH_tdst_Vector out;
    // There is no division by the squared length of d, so d has to be a unit vector for a true
    // projection. (3, 4, 0) on (1, 0, 0) gives (3, 0, 0), but on (2, 0, 0) it gives (12, 0, 0).
    MATH_ScaleVector(&out, d, MATH_f_DotProduct(v, d));
    return out;
}

MATH_tdst_Vector AI_EvalFunc_MATHBezierPoint_C(float t, const MATH_tdst_Vector* p0, const MATH_tdst_Vector* p1,
                                               const MATH_tdst_Vector* p2)
{
    MATH_tdst_Vector d, c, out;
    MATH_SubVector(&d, p1, p0);
    // The quadratic curve is written as a polynomial in t: p0 + 2t(p1 - p0) + t²(p0 - 2 p1 + p2).
    // It starts at p0 for t = 0 and ends at p2 for t = 1. With x values 0, 1 and 4 and t = 0.5
    // this is 0 + 1 + 0.25 * 2 = 1.5.
    MATH_InitVector(&c, p0->x - 2.0f * p1->x + p2->x, p0->y - 2.0f * p1->y + p2->y, p0->z - 2.0f * p1->z + p2->z);
    MATH_AddScaleVector(&out, p0, &d, 2.0f * t);
    MATH_AddScaleVector(&out, &out, &c, t * t);
    return out;
}

MATH_tdst_Vector AI_EvalFunc_MATHDivVector_C(const MATH_tdst_Vector* v, float s)
{
    MATH_tdst_Vector out;
    MATH_ScaleVector(&out, v, 1.0f / s);
    return out;
}

// ---------------------------------------------------------------- angles

float AI_EvalFunc_MATHCosAngle_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    return MATH_f_CosAngle(a, b);
}

float AI_EvalFunc_MATHAngle_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    return MATH_f_Angle(a, b);
}

float AI_EvalFunc_MATHSignedAngle_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                    const MATH_tdst_Vector* axis)
{
    return MATH_f_SignedAngle(a, b, axis);
}

float AI_EvalFunc_MATHAngleSign_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* axis)
{
    return MATH_f_AngleSign(a, b, axis);
}

// Splits v into a part p along the axis, which rotation leaves alone, and a part w at right angles
// to it, which is turned by the angle. For v = (1, 0, 5), axis (0, 0, 2) and a quarter turn, p is
// (0, 0, 5), w is (1, 0, 0) and the result is (0, 1, 5).
MATH_tdst_Vector AI_EvalFunc_MATHRotateVectorAroundAxis_C(const MATH_tdst_Vector* v, const MATH_tdst_Vector* axis,
                                                          float angle)
{
    const float h = MATH_f_SqrNormVector(axis);
    // h is the squared length, so an axis shorter than about 0.00003 counts as having no
    // direction, and v comes back unturned instead of being divided by almost nothing.
    if (std::fabs(h) < 1e-9f) return *v;
    MATH_tdst_Vector p, w, u, cross, out;
    MATH_ScaleVector(&p, axis, MATH_f_DotProduct(v, axis) / h);
    MATH_SubVector(&w, v, &p);
    // The axis may have any length: p was divided by h, and the cross product needs this unit copy
    // so that it is as long as w.
    MATH_NormalizeVector(&u, axis);
    MATH_CrossProduct(&cross, &u, &w);
    MATH_AddScaleVector(&out, &p, &w, std::cos(angle));
    MATH_AddScaleVector(&out, &out, &cross, std::sin(angle));
    return out;
}

// Keeps v within halfAngle of the axis. Flag 1 says the axis is already a unit vector and flag 2
// says the same of v, which saves measuring them. Flag 4, without flag 2, asks for a unit result;
// with neither 2 nor 4 the result keeps the length of v.
MATH_tdst_Vector AI_EvalFunc_MATHClampToCone_C(const MATH_tdst_Vector* v, const MATH_tdst_Vector* axis,
                                               float halfAngle, int32_t flags)
{
    MATH_tdst_Vector a = *axis, out = *v;
    if (!(flags & 1)) MATH_NormalizeVectorOrZero(&a, &a);
    float c = MATH_f_DotProduct(v, &a), L = 1.0f;
    if (!(flags & 2))
    {
        L = MATH_f_NormVector(v);
        // Dividing by the length turns the dot product into the cosine of the angle between v and
        // the axis. A null v gets cosine 0 instead of a division by zero.
        c = L > 0.0f ? c / L : 0.0f;
    }
    const float ch = std::cos(halfAngle);
    // A larger cosine means a smaller angle, so this is the case inside the cone, where the
    // direction is kept.
    if (c > ch)
    {
        if ((flags & 6) == 4 && L > 0.0f) MATH_ScaleEqualVector(&out, 1.0f / L);
        return out;
    }
    MATH_tdst_Vector r;
    // The double cross product leaves the part of v at right angles to the axis, which is the side
    // of the cone v lies on.
    MATH_CrossProduct(&r, &a, v);
    MATH_CrossProduct(&r, &r, &a);
    MATH_NormalizeVectorOrZero(&r, &r);
    // Builds the unit vector on the cone's edge from the cosine along the axis and the sine along
    // r. For axis (0, 0, 1), v = (2, 0, 0), 60 degrees and no flags it is (0.87, 0, 0.5), and the
    // length 2 then makes it (1.73, 0, 1).
    MATH_ScaleVector(&out, &a, ch);
    MATH_AddScaleVector(&out, &out, &r, std::sin(halfAngle));
    if ((flags & 6) == 0) MATH_ScaleEqualVector(&out, L);
    return out;
}

// ---------------------------------------------------------------- frames

namespace
{
/// v transformed by the object's global matrix; v itself without one.
MATH_tdst_Vector ByGlobalMatrix(const OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v,
                                void (*transform)(MATH_tdst_Vector*, const MATH_tdst_Matrix*, const MATH_tdst_Vector*))
{
    if (!object || !object->pst_Matrices) return *v;
    MATH_tdst_Vector out;
    transform(&out, &object->pst_Matrices[0], v);
    return out;
}

/// The frame (up x sight, -sight, up) as a rotation matrix.
MATH_tdst_Matrix SightFrame(const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up)
{
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    // Nothing is normalised here, so sight and up have to be unit vectors at right angles for the
    // result to be a rotation. Sight (0, -1, 0) with up (0, 0, 1) gives the identity axes.
    MATH_CrossProduct(&m.I, up, sight);
    MATH_NegVector(&m.J, sight);
    m.K = *up;
    // The axes were written directly into an identity matrix, so the rotation type has to be added
    // by hand as well.
    m.lType |= MATH_Cul_TypeRotation;
    return m;
}
}  // namespace

// This and the next two functions differ only in the transform they hand to ByGlobalMatrix.
// Directions and points need different ones, because an object's position must move a point but
// not a direction.
MATH_tdst_Vector AI_EvalFunc_MATHWorldToLocalVector_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    return ByGlobalMatrix(object, v, MATH_InverseTransformVector);
}

MATH_tdst_Vector AI_EvalFunc_MATHLocalToWorldVector_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    return ByGlobalMatrix(object, v, MATH_ApplyRotation);
}

MATH_tdst_Vector AI_EvalFunc_MATHLocalToWorldPoint_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    return ByGlobalMatrix(object, v, MATH_TransformPoint);
}

MATH_tdst_Vector AI_EvalFunc_MATHFrameToWorld_C(const MATH_tdst_Vector* v, const MATH_tdst_Vector* sight,
                                                const MATH_tdst_Vector* up)
{
    const MATH_tdst_Matrix m = SightFrame(sight, up);
    MATH_tdst_Vector out;
    MATH_ApplyRotation(&out, &m, v);
    return out;
}

void AI_EvalFunc_MATHBlendOrientation_C(MATH_tdst_Vector* outSight, MATH_tdst_Vector* outUp,
                                        const MATH_tdst_Vector* s1, const MATH_tdst_Vector* u1,
                                        const MATH_tdst_Vector* s2, const MATH_tdst_Vector* u2, float t)
{
    // Clamped, so the blend stops at either orientation instead of turning past it.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // Both inputs are copied into matrices before the outputs are written, so outSight and outUp
    // may be the same vectors as the inputs.
    const MATH_tdst_Matrix f1 = SightFrame(s1, u1), f2 = SightFrame(s2, u2);
    MATH_tdst_Matrix f;
    MATH_SetIdentityMatrix(&f);
    MATH_InterpolateMatrixRotation(&f, &f1, &f2, t, true);
    // SightFrame stores the sight negated in J, so it is negated again on the way out.
    MATH_NegVector(outSight, &f.J);
    *outUp = f.K;
}

// ---------------------------------------------------------------- points, lines, planes

MATH_tdst_Vector AI_EvalFunc_MATHClosestPointOnLine_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                                      const MATH_tdst_Vector* b)
{
    // The line has no ends, so the point can lie outside a..b. For p = (3, 4, 0), a at the origin
    // and b = (2, 0, 0) the result is (3, 0, 0), past b.
    MATH_tdst_Vector d, ap, out;
    MATH_SubVector(&d, b, a);
    MATH_NormalizeVectorOrZero(&d, &d);
    MATH_SubVector(&ap, p, a);
    MATH_AddScaleVector(&out, a, &d, MATH_f_DotProduct(&ap, &d));
    return out;
}

MATH_tdst_Vector AI_EvalFunc_MATHClosestPointOnSegment_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                                         const MATH_tdst_Vector* b)
{
    MATH_tdst_Vector out;
    MATH_ClosestPointOnSegment(&out, p, a, b);
    return out;
}

MATH_tdst_Vector AI_EvalFunc_MATHClosestPointOnSegmentInset_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                                              const MATH_tdst_Vector* b, float margin)
{
    MATH_tdst_Vector out;
    MATH_ClosestPointOnSegmentInset(&out, p, a, b, margin);
    return out;
}

float AI_EvalFunc_MATHDistanceToLine_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                       const MATH_tdst_Vector* b)
{
    MATH_tdst_Vector d, ap, c;
    MATH_SubVector(&d, b, a);
    MATH_SubVector(&ap, p, a);
    // If a and b coincide there is no direction to normalise, and the distance to that one point
    // is returned.
    if (MATH_f_NormVector(&d) <= 0.0f) return MATH_f_NormVector(&ap);
    MATH_NormalizeVector(&d, &d);
    // With d of unit length, the length of the cross product is the distance from the line: for p
    // = (3, 4, 0) and the x axis it is (0, 0, 4), so 4.
    MATH_CrossProduct(&c, &d, &ap);
    return MATH_f_NormVector(&c);
}

namespace
{
/// h of a (1 - h) + b h on the plane; false when ab runs parallel to it.
bool PlaneParameter(const MATH_tdst_Vector* q, const MATH_tdst_Vector* n, const MATH_tdst_Vector* a,
                    const MATH_tdst_Vector* b, float* h)
{
    MATH_tdst_Vector ab, aq;
    MATH_SubVector(&ab, b, a);
    const float g = MATH_f_DotProduct(&ab, n);
    // Only an exact zero counts as parallel. h is not written in that case, so callers have to
    // check the result before reading it.
    if (g == 0.0f) return false;
    // The length of n appears in both dot products and cancels out, so n need not be a unit
    // vector. For the plane z = 2 and a segment from z = 0 to z = 8, h is 2 / 8 = 0.25.
    MATH_SubVector(&aq, q, a);
    *h = MATH_f_DotProduct(&aq, n) / g;
    return true;
}

MATH_tdst_Vector PointAt(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float h)
{
    return MATH_tdst_Vector{a->x * (1.0f - h) + b->x * h, a->y * (1.0f - h) + b->y * h, a->z * (1.0f - h) + b->z * h};
}

/// The same vector bit for bit counts as one (its own dot product is 1).
const MATH_tdst_Vector* SameOrOwn(const MATH_tdst_Vector* d, const MATH_tdst_Vector* n)
{
    // Returning n itself hands the projection the same pointer twice. The comparison is by bits,
    // so vectors that differ only in the sign of a zero count as different.
    return std::memcmp(d, n, sizeof *d) == 0 ? n : d;
}
}  // namespace

MATH_tdst_Vector AI_EvalFunc_MATHSegmentPlaneIntersection_C(const MATH_tdst_Vector* q, const MATH_tdst_Vector* n,
                                                            const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    float h;
    // The order matters: h has a value only once PlaneParameter has succeeded. A miss answers the
    // null vector, which looks the same as a hit at the origin.
    if (!PlaneParameter(q, n, a, b, &h) || h < 0.0f || h > 1.0f) return MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    return PointAt(a, b, h);
}

MATH_tdst_Vector AI_EvalFunc_MATHLinePlaneIntersection_C(const MATH_tdst_Vector* q, const MATH_tdst_Vector* n,
                                                         const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    float h;
    // Unlike the segment version, h is not limited to 0..1, so the point may lie before a or
    // beyond b. Only a parallel line gives the null vector.
    if (!PlaneParameter(q, n, a, b, &h)) return MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    return PointAt(a, b, h);
}

MATH_tdst_Vector AI_EvalFunc_MATHProjectPointOnPlane_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* q,
                                                       const MATH_tdst_Vector* n, const MATH_tdst_Vector* d)
{
    // Starts as p, so the point comes back unmoved if the projection leaves its output untouched.
    MATH_tdst_Vector out = *p;
    MATH_ProjectPointOnPlaneAlongDir(&out, p, q, n, SameOrOwn(d, n));
    return out;
}

MATH_tdst_Vector AI_EvalFunc_MATHProjectPointOnOriginPlane_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* n,
                                                             const MATH_tdst_Vector* d)
{
    MATH_tdst_Vector out = *p;
    MATH_ProjectPointAlongDir(&out, p, n, SameOrOwn(d, n));
    return out;
}

int32_t AI_EvalFunc_MATHIsInBox_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* p)
{
    // The corners may come in either order on each axis, and the borders count as inside: x = 3
    // lies between 5 and 1.
    auto between = [](float x, float lo, float hi) { return lo <= hi ? (x >= lo && x <= hi) : (x >= hi && x <= lo); };
    return between(p->x, a->x, b->x) && between(p->y, a->y, b->y) && between(p->z, a->z, b->z) ? 1 : 0;
}

int32_t AI_EvalFunc_MATHSegmentHitsSphere_C(MATH_tdst_Vector* hit, float* distance, const MATH_tdst_Vector* origin,
                                            const MATH_tdst_Vector* target, const MATH_tdst_Vector* centre,
                                            float radius)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, target, origin);
    // The length has to be taken before d is normalised, because it is passed on below to tie the
    // ray to the stretch up to the target.
    const float D = MATH_f_NormVector(&d);
    MATH_NormalizeVectorOrZero(&d, &d);
    const float sphere[4] = {centre->x, centre->y, centre->z, radius};
    return COL_RayHitSphere(origin, &d, sphere, hit, D, distance);
}

// Finds where something leaving P at speed s meets a target at T that moves with velocity V, by
// solving |T + V t - P| = s t for the time t. With P at the origin, T = (3, 0, 0), V = (0, 4, 0)
// and s = 5, t is 1 and the answer (3, 4, 0) lies 5 away.
MATH_tdst_Vector AI_EvalFunc_MATHInterceptPoint_C(const MATH_tdst_Vector* P, const MATH_tdst_Vector* T, float s,
                                                  const MATH_tdst_Vector* V)
{
    const float a = MATH_f_NormVector(V);
    // A target that hardly moves is met where it stands; leaving here also keeps the division by a
    // below away from zero.
    if (a < AI_gf_Epsilon) return *T;
    MATH_tdst_Vector q, u, w;
    MATH_SubVector(&q, P, T);
    const float m = MATH_f_NormVector(&q);
    MATH_NormalizeVectorOrZero(&u, &q);
    MATH_ScaleVector(&w, V, 1.0f / a);
    const float k = MATH_f_DotProduct(&w, &u);
    // Both sides squared give A t² + B t + C = 0, where k is the cosine between V and the
    // direction from T to P. In the example A = 16 - 25 = -9, B = 0 and C = 9.
    const float A = a * a - s * s, B = -2.0f * a * m * k, C = m * m;
    const float disc = B * B - 4.0f * A * C;
    // No meeting (or none ahead): the target where it is.
    if (A == 0.0f || !(disc >= 0.0f)) return *T;
    const float S = std::sqrt(disc);
    const float t1 = (S - B) / (2.0f * A), t2 = (-S - B) / (2.0f * A);
    // If the target is the faster one, A is positive and t2 is the earlier root. If it is slower,
    // the roots have opposite signs and t2 is the positive one. So t2 is preferred whenever it
    // lies ahead.
    const float t = t2 > 0.0f ? t2 : t1;
    if (!(t > 0.0f)) return *T;
    MATH_tdst_Vector out;
    MATH_AddScaleVector(&out, T, V, t);
    return out;
}

// ---------------------------------------------------------------- handlers

namespace
{
// The bit number is taken modulo 32 in these four functions, so bit 33 means bit 1 and the shift
// stays defined. Shifting an unsigned 1 keeps bit 31 usable.
int32_t SetBit(int32_t v, int32_t bit) { return v | int32_t(1u << (bit & 31)); }
int32_t ClearBit(int32_t v, int32_t bit) { return v & ~int32_t(1u << (bit & 31)); }
int32_t TestBit(int32_t v, int32_t bit) { return (uint32_t(v) >> (bit & 31)) & 1u; }
int32_t ToggleBit(int32_t v, int32_t bit) { return v ^ int32_t(1u << (bit & 31)); }
float Sqrt(float x) { return std::sqrt(x); }
float Log(float x) { return std::log(x); }
float Abs(float x) { return std::fabs(x); }
// Negating as unsigned avoids signed overflow: the lowest int32_t has no positive counterpart and
// comes back unchanged.
int32_t AbsInt(int32_t x) { return x < 0 ? int32_t(0u - uint32_t(x)) : x; }
float Min(float a, float b) { return a <= b ? a : b; }
float Max(float a, float b) { return a >= b ? a : b; }
int32_t IsWithin(float x, float tolerance) { return std::fabs(x) < tolerance ? 1 : 0; }
// The new value applies to all scripts until it is set again or AI_ResetEpsilon runs.
void SetEpsilon(float e) { AI_gf_Epsilon = e; }
float GetEpsilon() { return AI_gf_Epsilon; }

float VectorNorm(const MATH_tdst_Vector* v) { return MATH_f_NormVector(v); }
float SqrNorm(const MATH_tdst_Vector* v) { return MATH_f_SqrNormVector(v); }
float Distance(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, b, a);
    return MATH_f_NormVector(&d);
}
float DotProduct(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) { return MATH_f_DotProduct(a, b); }
void NormalizeInPlace(MATH_tdst_Vector* v) { MATH_NormalizeVectorOrZero(v, v); }
void SetNullVector(MATH_tdst_Vector* v) { MATH_InitVector(v, 0.0f, 0.0f, 0.0f); }
int32_t IsZeroVector(const MATH_tdst_Vector* v) { return v->x == 0.0f && v->y == 0.0f && v->z == 0.0f ? 1 : 0; }

MATH_tdst_Vector ParabolaPoint(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                               const MATH_tdst_Vector* origin, float distance)
{
    MATH_tdst_Vector point, tangent;
    // The fit yields a tangent too, which is dropped here because the script only gets the point.
    MATH_FitParabolaFrame(&point, &tangent, p, a, b, origin, distance);
    return point;
}

#define H(f) AI_Handler<f>
// Builds the full function name from the short one: C(MATHSin) becomes
// AI_Handler<AI_EvalFunc_MATHSin_C>. H takes the local helpers by their own names. Both macros are
// undefined after the table so that such short names do not affect later code.
#define C(name) AI_Handler<AI_EvalFunc_##name##_C>

// Each row ties an id to a handler, in ascending order of id. Only the three functions that use an
// object's matrix go through AI_ObjHandler, which supplies the object as their first argument.
const AI_tdst_FunctionRow kMathRows[] = {
    AI_ROW(0x1798, MATHSetBit, H(SetBit)),
    AI_ROW(0x1799, MATHClearBit, H(ClearBit)),
    AI_ROW(0x179a, MATHTestBit, H(TestBit)),
    AI_ROW(0x179b, MATHSin, C(MATHSin)),
    AI_ROW(0x179c, MATHCos, C(MATHCos)),
    AI_ROW(0x179d, MATHRandFloat, C(MATHRandFloat)),
    AI_ROW(0x179e, MATHRandInt, C(MATHRandInt)),
    AI_ROW(0x17d4, MATHVectorNorm, H(VectorNorm)),
    AI_ROW(0x17d5, MATHNormalizeVector, C(MATHNormalizeVector)),
    AI_ROW(0x17d6, MATHDistance, H(Distance)),
    AI_ROW(0x17d7, MATHDotProduct, H(DotProduct)),
    AI_ROW(0x17d8, MATHCrossProduct, C(MATHCrossProduct)),
    AI_ROW(0x17d9, MATHWorldToLocalVector, AI_ObjHandler<AI_EvalFunc_MATHWorldToLocalVector_C>),
    AI_ROW(0x17da, MATHLocalToWorldVector, AI_ObjHandler<AI_EvalFunc_MATHLocalToWorldVector_C>),
    AI_ROW(0x17db, MATHAbs, H(Abs)),
    AI_ROW(0x17dc, MATHAbsInt, H(AbsInt)),
    AI_ROW(0x17dd, MATHIsZeroVector, H(IsZeroVector)),
    AI_ROW(0x17de, MATHIsNullVector, C(MATHIsNullVector)),
    AI_ROW(0x17df, MATHDistanceToLine, C(MATHDistanceToLine)),
    AI_ROW(0x17e0, MATHClosestPointOnLine, C(MATHClosestPointOnLine)),
    AI_ROW(0x17e1, MATHClosestPointOnSegment, C(MATHClosestPointOnSegment)),
    AI_ROW(0x17e2, MATHParabolaPoint, H(ParabolaPoint)),
    AI_ROW(0x17e3, MATHBlendOrientation, C(MATHBlendOrientation)),
    AI_ROW(0x17e4, MATHFrameToWorld, C(MATHFrameToWorld)),
    AI_ROW(0x17e5, MATHClamp, C(MATHClamp)),
    AI_ROW(0x17e6, MATHMin, H(Min)),
    AI_ROW(0x17e7, MATHMax, H(Max)),
    AI_ROW(0x17e8, MATHIsNearlyZero, C(MATHIsNearlyZero)),
    AI_ROW(0x17e9, MATHSetEpsilon, H(SetEpsilon)),
    AI_ROW(0x17ea, MATHGetEpsilon, H(GetEpsilon)),
    AI_ROW(0x17eb, MATHBlendVector, C(MATHBlendVector)),
    AI_ROW(0x17ec, MATHSetVectorNorm, C(MATHSetVectorNorm)),
    AI_ROW(0x17ed, MATHSetNullVector, H(SetNullVector)),
    AI_ROW(0x17ee, MATHRoundToStep, C(MATHRoundToStep)),
    AI_ROW(0x17ef, MATHRoundVectorToStep, C(MATHRoundVectorToStep)),
    AI_ROW(0x17f0, MATHBlendDirections, C(MATHBlendDirections)),
    AI_ROW(0x17f1, MATHAngle, C(MATHAngle)),
    AI_ROW(0x17f2, MATHSignedAngle, C(MATHSignedAngle)),
    AI_ROW(0x17f3, MATHCosAngle, C(MATHCosAngle)),
    AI_ROW(0x17f4, MATHAngleSign, C(MATHAngleSign)),
    AI_ROW(0x17f5, MATHLerp, C(MATHLerp)),
    AI_ROW(0x17f6, MATHIsSmallVector, C(MATHIsSmallVector)),
    AI_ROW(0x17f7, MATHIsWithin, H(IsWithin)),
    AI_ROW(0x17f8, MATHSign, C(MATHSign)),
    AI_ROW(0x17f9, MATHSignInt, C(MATHSignInt)),
    AI_ROW(0x17fa, MATHSqrt, H(Sqrt)),
    AI_ROW(0x17fb, MATHLog, H(Log)),
    AI_ROW(0x17fc, MATHLog10, C(MATHLog10)),
    AI_ROW(0x17fd, MATHModInt, C(MATHModInt)),
    AI_ROW(0x17fe, MATHRotateVectorAroundAxis, C(MATHRotateVectorAroundAxis)),
    AI_ROW(0x17ff, MATHRandStep, C(MATHRandStep)),
    AI_ROW(0x1800, MATHClampToCone, C(MATHClampToCone)),
    AI_ROW(0x1801, MATHToggleBit, H(ToggleBit)),
    AI_ROW(0x1802, MATHNormalizeInPlace, H(NormalizeInPlace)),
    AI_ROW(0x1803, MATHNormalizeHorizontal, C(MATHNormalizeHorizontal)),
    AI_ROW(0x1804, MATHModFloat, C(MATHModFloat)),
    AI_ROW(0x1807, MATHSegmentHitsSphere, C(MATHSegmentHitsSphere)),
    AI_ROW(0x1808, MATHEqualVectorEps, C(MATHEqualVectorEps)),
    AI_ROW(0x1809, MATHNearlyEqual, C(MATHNearlyEqual)),
    AI_ROW(0x180a, MATHSegmentPlaneIntersection, C(MATHSegmentPlaneIntersection)),
    AI_ROW(0x180b, MATHLinePlaneIntersection, C(MATHLinePlaneIntersection)),
    AI_ROW(0x180c, MATHProjectPointOnPlane, C(MATHProjectPointOnPlane)),
    AI_ROW(0x180d, MATHProjectPointOnOriginPlane, C(MATHProjectPointOnOriginPlane)),
    AI_ROW(0x180e, MATHIsInBox, C(MATHIsInBox)),
    AI_ROW(0x180f, MATHProjectVector, C(MATHProjectVector)),
    AI_ROW(0x1810, MATHInterceptPoint, C(MATHInterceptPoint)),
    AI_ROW(0x1811, MATHClosestPointOnSegmentInset, C(MATHClosestPointOnSegmentInset)),
    AI_ROW(0x1812, MATHAcos, C(MATHAcos)),
    AI_ROW(0x1813, MATHPow, C(MATHPow)),
    AI_ROW(0x1814, MATHSqrNorm, H(SqrNorm)),
    AI_ROW(0x1815, MATHBezierPoint, C(MATHBezierPoint)),
    AI_ROW(0x1816, MATHLocalToWorldPoint, AI_ObjHandler<AI_EvalFunc_MATHLocalToWorldPoint_C>),
};

#undef H
#undef C
}  // namespace

// extern gives the const table external linkage, which C++ would otherwise deny it, and the row
// count follows the array's size.
extern const AI_tdst_FunctionTable AI_gst_MathFunctions{"AIFmath.cpp", kMathRows, sizeof kMathRows / sizeof kMathRows[0]};
