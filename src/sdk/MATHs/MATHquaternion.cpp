#include "sdk/MATHs/MATHquaternion.h"

namespace
{

// Cache of MATH_InterpolateMatrixRotation (main thread).
MATH_tdst_Quaternion gst_InterpFrom = {0.0f, 0.0f, 0.0f, 1.0f};
MATH_tdst_Quaternion gst_InterpTo = {0.0f, 0.0f, 0.0f, 1.0f};
float gf_InterpAngle = 0.0f;
float gf_InterpFactor = 0.0f;

float Dot(const MATH_tdst_Quaternion& a, const MATH_tdst_Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

void Negate(MATH_tdst_Quaternion* q)
{
    q->x = -q->x;
    q->y = -q->y;
    q->z = -q->z;
    q->w = -q->w;
}

// sin(s a) / sin(a) for s in [0, 1] and cos(a) = c in [cos(pi / 4), 1]:
// s (1 + b1 (1 + b2 (1 + b3 (1 + b4)))), b_i = (s^2 - i^2) / (i (2i + 1)) (c - 1),
// the series in (c - 1) truncated after four terms (each term at most
// (1 - c) / 2 < 0.15 of the one before), the last one scaled by 1.145 to
// stand for the rest.
inline float HalfArcWeight(float s, float cm1)
{
    constexpr float kTail = 1.145f;
    constexpr float u1 = 1.0f / 3.0f, u2 = 1.0f / 10.0f, u3 = 1.0f / 21.0f, u4 = kTail / 36.0f;
    constexpr float v1 = 1.0f / 3.0f, v2 = 2.0f / 5.0f, v3 = 3.0f / 7.0f, v4 = kTail * 4.0f / 9.0f;
    float sq = s * s;
    float c1 = (u1 * sq - v1) * cm1, c2 = (u2 * sq - v2) * cm1, c3 = (u3 * sq - v3) * cm1;
    float c4 = (u4 * sq - v4) * cm1;
    // 1 + c1 (1 + c2) + c1 c2 c3 (1 + c4): two shorter chains.
    float low = 1.0f + c1 * (1.0f + c2), high = c3 * (1.0f + c4);
    return s * (low + (c1 * c2) * high);
}

// The weights of q0 and q1 in their spherical interpolation at t, with
// cos(angle) = x in [0, 1], without acos and sines: the arc is halved at the
// midpoint m = (q0 + q1) / (2 cos(angle / 2)), and the half of the arc that
// holds t is interpolated by HalfArcWeight, whose series converges fast over
// a quarter turn. The weights are within 4e-7 of the exact ones after
// normalisation (2.5e-7), as close as acos and sines in single precision.
void SlerpWeights(float t, float x, float* w0, float* w1)
{
    float c = std::sqrt(0.5f + 0.5f * x), cm1 = c - 1.0f, toMid = 0.5f / c;
    if (t <= 0.5f)
    {
        float tau = t + t;
        float a = HalfArcWeight(1.0f - tau, cm1), b = HalfArcWeight(tau, cm1) * toMid;
        *w0 = a + b;
        *w1 = b;
    }
    else
    {
        float tau = t + t - 1.0f;
        float a = HalfArcWeight(1.0f - tau, cm1) * toMid, b = HalfArcWeight(tau, cm1);
        *w0 = a;
        *w1 = a + b;
    }
}

} // namespace

void MATH_NormalizeQuaternion(MATH_tdst_Quaternion* out, const MATH_tdst_Quaternion* q)
{
    float inv = 1.0f / std::sqrt(Dot(*q, *q));
    *out = {q->x * inv, q->y * inv, q->z * inv, q->w * inv};
}

void MATH_QuaternionToMatrix(MATH_tdst_Matrix* M, const MATH_tdst_Quaternion* q)
{
    float x = q->x, y = q->y, z = q->z, w = q->w;
    MATH_InitVector(&M->I, 1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y));
    MATH_InitVector(&M->J, 2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x));
    MATH_InitVector(&M->K, 2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y));
    M->Sx = M->Sy = M->Sz = 0.0f;
    M->lType = (M->lType & ~MATH_Cul_TypeScale) | MATH_Cul_TypeRotation;
}

void MATH_MatrixToQuaternion(MATH_tdst_Quaternion* out, const MATH_tdst_Matrix* M)
{
    const MATH_tdst_Vector &I = M->I, &J = M->J, &K = M->K;
    float trace = I.x + J.y + K.z;
    MATH_tdst_Quaternion q;
    if (trace > 0.0f)
    {
        float r = std::sqrt(trace + 1.0f), s = 0.5f / r;
        q = {(J.z - K.y) * s, (K.x - I.z) * s, (I.y - J.x) * s, r * 0.5f};
    }
    else if (I.x >= J.y && I.x >= K.z)
    {
        float r = std::sqrt(I.x - J.y - K.z + 1.0f), s = 0.5f / r;
        q = {r * 0.5f, (J.x + I.y) * s, (K.x + I.z) * s, (J.z - K.y) * s};
    }
    else if (J.y >= K.z)
    {
        float r = std::sqrt(J.y - I.x - K.z + 1.0f), s = 0.5f / r;
        q = {(J.x + I.y) * s, r * 0.5f, (K.y + J.z) * s, (K.x - I.z) * s};
    }
    else
    {
        float r = std::sqrt(K.z - I.x - J.y + 1.0f), s = 0.5f / r;
        q = {(K.x + I.z) * s, (K.y + J.z) * s, r * 0.5f, (I.y - J.x) * s};
    }
    MATH_NormalizeQuaternion(out, &q);
}

void MATH_SlerpCore(MATH_tdst_Quaternion* out, float t, const MATH_tdst_Quaternion* q0, const MATH_tdst_Quaternion* q1,
                    float angle, float factor)
{
    if (angle == 0.0f)
    {
        *out = *q0;
        return;
    }
    float a = std::sin((1.0f - t) * angle) * factor, b = std::sin(t * angle) * factor;
    MATH_tdst_Quaternion r = {q0->x * a + q1->x * b, q0->y * a + q1->y * b, q0->z * a + q1->z * b,
                              q0->w * a + q1->w * b};
    MATH_NormalizeQuaternion(out, &r);
}

void MATH_SlerpQuaternion(MATH_tdst_Quaternion* out, const MATH_tdst_Quaternion* q0, MATH_tdst_Quaternion* q1, float t,
                          bool shortest)
{
    float angle = 1.57f, factor = 1.0f;
    if (shortest)
    {
        float dot = Dot(*q0, *q1);
        if (dot < 0.0f)
        {
            Negate(q1);
            dot = -dot;
        }
        if (dot > 1.0f) dot = 1.0f;
        if (std::fabs(dot - 1.0f) <= 1e-7f)
        {
            *out = *q0;
            return;
        }
        // The core's weights sin((1 - t) angle) / sin(angle) and sin(t angle) / sin(angle)
        // with cos(angle) = dot, by polynomials instead of acos and sines.
        float a, b;
        SlerpWeights(t, dot, &a, &b);
        MATH_tdst_Quaternion r = {q0->x * a + q1->x * b, q0->y * a + q1->y * b, q0->z * a + q1->z * b,
                                  q0->w * a + q1->w * b};
        // Unit inputs give a result whose squared length n is within rounding
        // of 1: there 1 / sqrt(n) = 1 + e / 2 + 3 e^2 / 8 with e = 1 - n (error
        // below 5 e^3 / 16, 3e-10 at the 1e-3 bound), without sqrt and division.
        float n = Dot(r, r), e = 1.0f - n;
        float inv = std::fabs(e) < 1e-3f ? 1.0f + e * (0.5f + 0.375f * e) : 1.0f / std::sqrt(n);
        *out = {r.x * inv, r.y * inv, r.z * inv, r.w * inv};
        return;
    }
    MATH_SlerpCore(out, t, q0, q1, angle, factor);
}

void MATH_InterpolateMatrixRotation(MATH_tdst_Matrix* M, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B, float t,
                                    bool recompute)
{
    if (recompute)
    {
        MATH_MatrixToQuaternion(&gst_InterpFrom, A);
        MATH_MatrixToQuaternion(&gst_InterpTo, B);
        float dot = Dot(gst_InterpFrom, gst_InterpTo);
        if (dot < 0.0f)
        {
            Negate(&gst_InterpTo);
            dot = -dot;
        }
        gf_InterpAngle = 0.0f;
        gf_InterpFactor = 0.0f;
        if (dot < 1.0f - 1e-7f)
        {
            gf_InterpAngle = std::acos(dot);
            gf_InterpFactor = 1.0f / std::sqrt(1.0f - dot * dot);
        }
    }
    MATH_tdst_Quaternion q;
    MATH_SlerpCore(&q, t, &gst_InterpFrom, &gst_InterpTo, gf_InterpAngle, gf_InterpFactor);
    MATH_tdst_Matrix r = *M;
    MATH_QuaternionToMatrix(&r, &q);
    M->I = r.I;
    M->J = r.J;
    M->K = r.K;
    M->lType |= MATH_Cul_TypeRotation;
}
