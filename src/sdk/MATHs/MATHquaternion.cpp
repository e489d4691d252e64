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
        // The core's weights with cos(angle) = dot and sin(angle) = sqrt(1 - dot^2)
        // already known: sin((1 - t) angle) = sin(angle) cos(t angle) - dot sin(t angle),
        // one sine and cosine pair instead of two sines.
        angle = std::acos(dot);
        float sine = std::sqrt(1.0f - dot * dot);
        factor = 1.0f / sine;
        float st = std::sin(t * angle), ct = std::cos(t * angle);
        float a = (sine * ct - dot * st) * factor, b = st * factor;
        MATH_tdst_Quaternion r = {q0->x * a + q1->x * b, q0->y * a + q1->y * b, q0->z * a + q1->z * b,
                                  q0->w * a + q1->w * b};
        MATH_NormalizeQuaternion(out, &r);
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
