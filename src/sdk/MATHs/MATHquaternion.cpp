#include "sdk/MATHs/MATHquaternion.h"

#include <algorithm>
#include <bit>
#include <cstdint>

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

// v with its sign bit xor-ed with flip (0 or the sign bit): -v when flip is set.
float FlipSign(float v, uint32_t flip)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(v) ^ flip);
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
// stand for the rest. Computed lane by lane for the four s of one register
// (the same operations in the same order as one float at a time).
inline __m128 HalfArcWeights(__m128 s, __m128 cm1)
{
    constexpr float kTail = 1.145f;
    constexpr float u1 = 1.0f / 3.0f, u2 = 1.0f / 10.0f, u3 = 1.0f / 21.0f, u4 = kTail / 36.0f;
    constexpr float v1 = 1.0f / 3.0f, v2 = 2.0f / 5.0f, v3 = 3.0f / 7.0f, v4 = kTail * 4.0f / 9.0f;
    auto term = [&](float u, float v, __m128 sq) {
        return _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(u), sq), _mm_set1_ps(v)), cm1);
    };
    const __m128 one = _mm_set1_ps(1.0f), sq = _mm_mul_ps(s, s);
    __m128 c1 = term(u1, v1, sq), c2 = term(u2, v2, sq), c3 = term(u3, v3, sq), c4 = term(u4, v4, sq);
    // 1 + c1 (1 + c2) + c1 c2 c3 (1 + c4): two shorter chains.
    __m128 low = _mm_add_ps(one, _mm_mul_ps(c1, _mm_add_ps(one, c2)));
    __m128 high = _mm_mul_ps(c3, _mm_add_ps(one, c4));
    return _mm_mul_ps(s, _mm_add_ps(low, _mm_mul_ps(_mm_mul_ps(c1, c2), high)));
}

// The weights of q0 and q1 in their spherical interpolation at t, with
// cos(angle) = x in [0, 1], without acos and sines: the arc is halved at the
// midpoint m = (q0 + q1) / (2 cos(angle / 2)), and the half of the arc that
// holds t is interpolated by HalfArcWeights, whose series converges fast over
// a quarter turn. The weights are within 4e-7 of the exact ones after
// normalisation (2.5e-7), as close as acos and sines in single precision.
// The two series share one register; the weight of the far end of the half
// arc goes through the midpoint (scaled by toMid; 1 is exact for the other).
void SlerpWeights(float t, float x, float* w0, float* w1)
{
    float c = std::sqrt(0.5f + 0.5f * x), cm1 = c - 1.0f, toMid = 0.5f / c;
    const bool firstHalf = t <= 0.5f;
    const float tau = firstHalf ? t + t : t + t - 1.0f;
    const __m128 scale = firstHalf ? _mm_setr_ps(1.0f, toMid, 0.0f, 0.0f) : _mm_setr_ps(toMid, 1.0f, 0.0f, 0.0f);
    __m128 h = _mm_mul_ps(HalfArcWeights(_mm_setr_ps(1.0f - tau, tau, 0.0f, 0.0f), _mm_set1_ps(cm1)), scale);
    float a = _mm_cvtss_f32(h), b = _mm_cvtss_f32(_mm_shuffle_ps(h, h, 1)), sum = a + b;
    *w0 = firstHalf ? sum : a;
    *w1 = firstHalf ? b : sum;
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
        // q1 takes the sign of q0 . q1 without a branch: across the bones of a
        // pose that sign is as good as random, and a mispredicted branch costs
        // about as much as the weights themselves.
        float dot = Dot(*q0, *q1);
        const uint32_t flip = dot < 0.0f ? 0x80000000u : 0u;
        *q1 = {FlipSign(q1->x, flip), FlipSign(q1->y, flip), FlipSign(q1->z, flip), FlipSign(q1->w, flip)};
        dot = std::min(FlipSign(dot, flip), 1.0f);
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
