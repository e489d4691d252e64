/*
 * Provides the larger vector operations: angles, direction blending, projection along a direction,
 * rounding, random values and cube roots. The angle functions build on each other, from cosine to
 * unsigned angle to signed angle. Blending separates length from direction, turns the direction
 * through the signed angle, then applies the interpolated length. No state is held here, though
 * random values advance the CRT_rand sequence.
 */
#include "sdk/MATHs/MATHvector.h"

#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHfast.h"

namespace
{

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// v turned about the unit axis by angle (right-handed).
MATH_tdst_Vector TurnAbout(const MATH_tdst_Vector& v, const MATH_tdst_Vector& axis, float angle)
{
    // Rodrigues' formula: v cos + (axis x v) sin + axis (axis . v)(1 - cos). The axis must have
    // unit length, or the result is scaled as well as turned.
    float c = std::cos(angle), s = std::sin(angle);
    MATH_tdst_Vector cross, out;
    MATH_CrossProduct(&cross, &axis, &v);
    float along = MATH_f_DotProduct(&axis, &v) * (1.0f - c);
    MATH_ScaleVector(&out, &v, c);
    MATH_AddScaleVector(&out, &out, &cross, s);
    MATH_AddScaleVector(&out, &out, &axis, along);
    return out;
}

// An axis perpendicular to the unit vector a, built from X (from Y when a
// runs along X).
MATH_tdst_Vector PerpendicularAxis(const MATH_tdst_Vector& a)
{
    const MATH_tdst_Vector X = {1.0f, 0.0f, 0.0f}, Y = {0.0f, 1.0f, 0.0f};
    MATH_tdst_Vector axis;
    MATH_CrossProduct(&axis, &a, &X);
    // A cross product this small is mostly rounding error, and normalising it would give an
    // unreliable axis.
    if (MATH_b_NulVectorWithEpsilon(&axis, 0.001f)) MATH_CrossProduct(&axis, &a, &Y);
    MATH_NormalizeVector(&axis, &axis);
    return axis;
}

// Unit direction of the blend of two non-null unit vectors.
MATH_tdst_Vector BlendUnit(const MATH_tdst_Vector& na, const MATH_tdst_Vector& nb, float t)
{
    MATH_tdst_Vector normal;
    MATH_CrossProduct(&normal, &na, &nb);
    // Parallel vectors have no usable common normal. The dot product tells equal directions, which
    // need no turn, from opposite ones, which need a half turn about any perpendicular axis.
    if (MATH_b_NulVectorWithEpsilon(&normal, 0.00001f))
    {
        if (MATH_f_DotProduct(&na, &nb) >= 0.0f) return na;
        return TurnAbout(na, PerpendicularAxis(na), t * 3.1415927f);
    }
    MATH_NormalizeVector(&normal, &normal);
    // The normal comes from na x nb, so the angle is positive and the turn takes the short way. At
    // t = 0.5, perpendicular inputs give 45 degrees.
    return TurnAbout(na, normal, t * MATH_f_SignedAngle(&na, &nb, &normal));
}

} // namespace

float MATH_f_CosAngle(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    const float la = MATH_f_NormVector(a), lb = MATH_f_NormVector(b);
    if (la <= 0.0f || lb <= 0.0f) return 0.0f;
    MATH_tdst_Vector na, nb;
    MATH_ScaleVector(&na, a, 1.0f / la);
    MATH_ScaleVector(&nb, b, 1.0f / lb);
    return MATH_f_DotProduct(&na, &nb);
}

float MATH_f_Angle(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    const float c = MATH_f_CosAngle(a, b);
    // Rounding can push the cosine slightly outside -1..1, where acos would return NaN.
    if (c >= 1.0f) return 0.0f;
    if (c <= -1.0f) return 3.1415927f;
    return std::acos(c);
}

float MATH_f_AngleSign(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* axis)
{
    MATH_tdst_Vector na, nb, c;
    MATH_NormalizeVectorOrZero(&na, a);
    MATH_NormalizeVectorOrZero(&nb, b);
    MATH_CrossProduct(&c, &na, &nb);
    const float l = MATH_f_NormVector(&c);
    // The strict comparison gives a zero dot product the positive sign, so SignedAngle returns +pi
    // for opposite vectors.
    return MATH_f_DotProduct(&c, axis) < 0.0f ? -l : l;
}

float MATH_f_SignedAngle(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* axis)
{
    const float angle = MATH_f_Angle(a, b);
    return MATH_f_AngleSign(a, b, axis) < 0.0f ? -angle : angle;
}

float MATH_f_RandBetween(float a, float b)
{
    // A draw of 0 gives a and a draw of 32767 gives b, up to rounding.
    return a + (b - a) * static_cast<float>(CRT_rand()) / 32767.0f;
}

void MATH_RoundVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* v)
{
    // For example, 1.23456 becomes 12345.6, then 12346, then 1.2346.
    MATH_InitVector(out, static_cast<float>(MATH_l_RoundToInt(v->x * 10000.0f)) * 0.0001f,
                    static_cast<float>(MATH_l_RoundToInt(v->y * 10000.0f)) * 0.0001f,
                    static_cast<float>(MATH_l_RoundToInt(v->z * 10000.0f)) * 0.0001f);
}

float MATH_f_CubeRoot(float x)
{
    // pow with a negative base and a fractional exponent gives NaN, so negative values are
    // mirrored. The cubic solver relies on this for negative arguments. A NaN input fails both
    // tests and returns 0.
    if (x > 0.0f) return std::pow(x, 1.0f / 3.0f);
    if (x < 0.0f) return -std::pow(-x, 1.0f / 3.0f);
    return 0.0f;
}

void MATH_BlendDirections(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t, MATH_tdst_Vector* out)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float la = MATH_f_NormVector(a), lb = MATH_f_NormVector(b);
    // Length is blended apart from direction, so it does not dip midway: (2, 0, 0) and (0, 4, 0)
    // at t = 0.5 give length 3 at 45 degrees.
    float length = Lerp(la, lb, t);
    bool aNull = la < MATH_Cf_NullEpsilon, bNull = lb < MATH_Cf_NullEpsilon;
    MATH_tdst_Vector dir = {0.0f, 0.0f, 0.0f};
    if (aNull && !bNull)
        MATH_ScaleVector(&dir, b, 1.0f / lb);
    else if (bNull && !aNull)
        MATH_ScaleVector(&dir, a, 1.0f / la);
    else if (!aNull && !bNull)
    {
        MATH_tdst_Vector na, nb;
        MATH_ScaleVector(&na, a, 1.0f / la);
        MATH_ScaleVector(&nb, b, 1.0f / lb);
        dir = BlendUnit(na, nb, t);
    }
    // dir is still zero when both inputs are null, and normalising it would divide by zero.
    if (MATH_b_NulVectorWithEpsilon(&dir, MATH_Cf_NullEpsilon))
    {
        MATH_InitVector(out, 0.0f, 0.0f, 0.0f);
        return;
    }
    MATH_NormalizeVector(&dir, &dir);
    MATH_ScaleVector(out, &dir, length);
}

void MATH_ProjectPointAlongDir(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* n,
                               const MATH_tdst_Vector* d)
{
    // This compares addresses, not values. Passing the same pointer for both promises a unit
    // normal, whose dot product with itself is 1.
    float g = (d == n) ? 1.0f : MATH_f_DotProduct(n, d);
    // out is not written here, so a caller that needs a value in the parallel case must set it
    // beforehand.
    if (g == 0.0f) return;
    MATH_AddScaleVector(out, p, d, -MATH_f_DotProduct(p, n) / g);
}

void MATH_ProjectPointOnPlaneAlongDir(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* o,
                                      const MATH_tdst_Vector* n, const MATH_tdst_Vector* d)
{
    float g = (d == n) ? 1.0f : MATH_f_DotProduct(n, d);
    if (g == 0.0f) return;
    MATH_tdst_Vector rel;
    MATH_SubVector(&rel, p, o);
    // With p = (0, 0, 5), o = (0, 0, 2) and n = d = (0, 0, 1), rel . n is 3 and p moves back to z
    // = 2.
    MATH_AddScaleVector(out, p, d, -MATH_f_DotProduct(&rel, n) / g);
}
