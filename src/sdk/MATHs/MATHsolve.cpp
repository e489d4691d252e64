/*
 * Solves a monic cubic in closed form and answers nearest-point queries on parabolas and segments.
 * The parabola query turns "nearest" into a cubic in x, solves it and compares the candidate
 * roots. The frame fit works in a local 2D frame, runs the parabola query there and carries the
 * point and tangent back. The segment queries do not use the cubic; the inset one starts from the
 * plain one's answer. Nothing is kept between calls.
 */
#include "sdk/MATHs/MATHsolve.h"

namespace
{

// An absolute tolerance, not scaled by the coefficients; it decides when d and q count as zero in
// the cubic.
constexpr float Cf_Tolerance = 0.00001f;
constexpr float Cf_Pi = 3.14159265f;

float SqrDistance2D(float x, float y, const MATH_tdst_Vector& p)
{
    return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
}

} // namespace

// Substituting x = y - a / 3 removes the square term and leaves y^3 + 3 p3 y + 2 q = 0. The sign
// of d = q^2 + p3^3 then picks the case.
int MATH_SolveThirdDegree(float a, float b, float c, MATH_tdst_Vector* roots)
{
    float q = (2.0f * a * a * a / 27.0f - a * b / 3.0f + c) / 2.0f;
    float p3 = (b - a * a / 3.0f) / 3.0f;
    float h = p3 * p3 * p3;
    float d = q * q + h;
    int kind;
    if (std::fabs(d) < Cf_Tolerance)
    {
        if (std::fabs(q) < Cf_Tolerance)
        {
            MATH_InitVector(roots, 0.0f, 0.0f, 0.0f);
            kind = 1;
        }
        else
        {
            // A simple and a double root: x^3 - 3x + 2 has q = 1, p3 = -1 and d = 0, so u = -1 and
            // the roots are -2, 1, 1.
            float u = MATH_f_CubeRoot(-q);
            MATH_InitVector(roots, 2.0f * u, -u, -u);
            kind = 2;
        }
    }
    else if (d < 0.0f)
    {
        // d < 0 forces h and p3 below 0, so both square roots take positive values. For x^3 - x,
        // phi = pi / 6 and r = 1.1547 give 1, 0 and -1.
        float phi = std::acos(-q / std::sqrt(-h)) / 3.0f;
        float r = 2.0f * std::sqrt(-p3);
        MATH_InitVector(roots, r * std::cos(phi), -r * std::cos(phi + Cf_Pi / 3.0f), -r * std::cos(phi - Cf_Pi / 3.0f));
        kind = 3;
    }
    else
    {
        float s = std::sqrt(d);
        float x = MATH_f_CubeRoot(s - q) - MATH_f_CubeRoot(q + s);
        MATH_InitVector(roots, x, x, x);
        kind = 1;
    }
    float shift = a / 3.0f;
    // Undoes the substitution on all three roots.
    MATH_InitVector(roots, roots->x - shift, roots->y - shift, roots->z - shift);
    return kind;
}

void MATH_ClosestPointOnParabola(MATH_tdst_Vector* out, const MATH_tdst_Vector* point, float k, float c)
{
    MATH_tdst_Vector p = *point;
    // The cubic's coefficients divide by k, so a nearly flat parabola is treated as the line y =
    // c.
    if (std::fabs(k) < 1e-9f)
    {
        MATH_InitVector(out, p.x, c, 0.0f);
        return;
    }
    MATH_tdst_Vector roots;
    // Setting the derivative of the squared distance to zero gives 2 k^2 x^3 + (1 + 2k (c - p.y))
    // x - p.x = 0, divided here by 2 k^2.
    int kind = MATH_SolveThirdDegree(0.0f, (1.0f / k) * (1.0f / (2.0f * k) + c - p.y), -p.x / (2.0f * k * k), &roots);
    float x = roots.x;
    // With several roots, one may be a local maximum of the distance, so the distances decide. On
    // an exact tie the later root wins.
    if (kind != 1)
    {
        float d0 = SqrDistance2D(roots.x, k * roots.x * roots.x + c, p);
        float d1 = SqrDistance2D(roots.y, k * roots.y * roots.y + c, p);
        float d2 = SqrDistance2D(roots.z, k * roots.z * roots.z + c, p);
        if (d0 < d1 && d0 < d2)
            x = roots.x;
        else if (d1 < d2)
            x = roots.y;
        else
            x = roots.z;
    }
    MATH_InitVector(out, x, k * x * x + c, 0.0f);
}

void MATH_FitParabolaFrame(MATH_tdst_Vector* outPoint, MATH_tdst_Vector* outTangent, const MATH_tdst_Vector* P,
                           const MATH_tdst_Vector* A, const MATH_tdst_Vector* B, const MATH_tdst_Vector* O, float r)
{
    MATH_tdst_Vector a, b, tmp;
    MATH_SubVector(&a, A, O);
    MATH_NormalizeVector(&a, &a);
    MATH_SubVector(&b, B, O);
    MATH_NormalizeVector(&b, &b);

    MATH_tdst_Matrix F;
    MATH_SubVector(&tmp, &b, &a);
    MATH_NormalizeVector(&F.I, &tmp);
    MATH_AddVector(&tmp, &b, &a);
    MATH_NormalizeVector(&F.J, &tmp);
    MATH_CrossProduct(&F.K, &F.I, &F.J);
    F.Sx = F.Sy = F.Sz = 0.0f;
    F.T = *O;
    F.w = 1.0f;
    // The frame turns: without the rotation flag its axes would be skipped by
    // every transform below and the arc would be fitted in world axes.
    F.lType = MATH_Cul_TypeTranslation | MATH_Cul_TypeRotation;

    MATH_tdst_Vector a2, b2, p2;
    MATH_AddScaleVector(&tmp, O, &a, r);
    MATH_InverseTransformPoint(&a2, &F, &tmp);
    MATH_AddScaleVector(&tmp, O, &b, r);
    MATH_InverseTransformPoint(&b2, &F, &tmp);
    MATH_InverseTransformPoint(&p2, &F, P);

    // The curve meets both rays at distance r from O, with its apex at half that height. Its slope
    // at the ends, a2.y / a2.x in size, is that of the rays, so it joins them smoothly.
    float k = a2.y / (2.0f * a2.x * a2.x);
    float c = a2.y / 2.0f;
    MATH_tdst_Vector V, t;
    MATH_ClosestPointOnParabola(&V, &p2, k, c);
    MATH_TransformPoint(outPoint, &F, &V);
    MATH_InitVector(&t, 1.0f, 2.0f * k * V.x, 0.0f);
    MATH_ApplyRotation(outTangent, &F, &t);
}

void MATH_ClosestPointOnSegment(MATH_tdst_Vector* out, const MATH_tdst_Vector* P, const MATH_tdst_Vector* A,
                                const MATH_tdst_Vector* B)
{
    MATH_tdst_Vector ab, ap;
    MATH_SubVector(&ab, B, A);
    float length = MATH_f_NormVector(&ab);
    if (length <= 0.0f)
    {
        *out = *A;
        return;
    }
    // With ab at unit length, along is a distance that can be compared with length.
    MATH_ScaleEqualVector(&ab, 1.0f / length);
    MATH_SubVector(&ap, P, A);
    float along = MATH_f_DotProduct(&ap, &ab);
    if (along < 0.0f)
        *out = *A;
    else if (along > length)
        *out = *B;
    else
        MATH_AddScaleVector(out, A, &ab, along);
}

void MATH_ClosestPointOnSegmentInset(MATH_tdst_Vector* out, const MATH_tdst_Vector* P, const MATH_tdst_Vector* A,
                                     const MATH_tdst_Vector* B, float r)
{
    MATH_tdst_Vector a = *A, b = *B, mid, ab, q;
    MATH_AddVector(&mid, &a, &b);
    MATH_ScaleEqualVector(&mid, 0.5f);
    MATH_SubVector(&ab, &b, &a);
    float length = MATH_f_NormVector(&ab);
    // With length 10, r = 3 gives the midpoint (6 > 5), while r = 2 keeps the result between 2 and
    // 8 along the segment.
    if (2.0f * r > 0.5f * length)
    {
        *out = mid;
        return;
    }
    MATH_ClosestPointOnSegment(&q, P, &a, &b);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &q, &a);
    if (MATH_f_NormVector(&d) < r)
    {
        // ab still has its full length here, so r / length is the fraction that moves by r.
        MATH_AddScaleVector(out, &a, &ab, r / length);
        return;
    }
    MATH_SubVector(&d, &q, &b);
    if (MATH_f_NormVector(&d) < r)
    {
        MATH_AddScaleVector(out, &b, &ab, -r / length);
        return;
    }
    *out = q;
}
