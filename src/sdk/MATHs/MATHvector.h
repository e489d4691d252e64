#pragma once
// Vectors and quaternions of the math library, and the inline vector
// operations every hot loop of the engine uses. Each operation writes through
// its first argument, which may be one of the inputs.

#include <cmath>
#include <cstdint>
#include <cstring>

struct MATH_tdst_Vector
{
    float x, y, z;
};

/// A rotation of angle a about the unit axis u is (u sin(a/2), cos(a/2)).
struct MATH_tdst_Quaternion
{
    float x, y, z, w;
};

/// Guard below which a vector counts as null in normalisations and blends.
constexpr float MATH_Cf_NullEpsilon = 1e-7f;

inline void MATH_InitVector(MATH_tdst_Vector* v, float x, float y, float z)
{
    v->x = x;
    v->y = y;
    v->z = z;
}

inline void MATH_CopyVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* src) { *dst = *src; }

inline void MATH_AddVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    MATH_InitVector(out, a->x + b->x, a->y + b->y, a->z + b->z);
}

inline void MATH_SubVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    MATH_InitVector(out, a->x - b->x, a->y - b->y, a->z - b->z);
}

/// out = a + v s.
inline void MATH_AddScaleVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* v, float s)
{
    MATH_InitVector(out, a->x + v->x * s, a->y + v->y * s, a->z + v->z * s);
}

inline void MATH_ScaleVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* v, float s)
{
    MATH_InitVector(out, v->x * s, v->y * s, v->z * s);
}

inline void MATH_ScaleEqualVector(MATH_tdst_Vector* v, float s) { MATH_ScaleVector(v, v, s); }

inline void MATH_NegVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* v) { MATH_InitVector(out, -v->x, -v->y, -v->z); }

inline float MATH_f_DotProduct(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

inline void MATH_CrossProduct(MATH_tdst_Vector* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    MATH_InitVector(out, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}

inline float MATH_f_SqrNormVector(const MATH_tdst_Vector* v) { return MATH_f_DotProduct(v, v); }

/// The C library's square root.
inline float MATH_f_Sqrt(float x) { return std::sqrt(x); }

/// Length; 0 when the squared length is not above 0.
inline float MATH_f_NormVector(const MATH_tdst_Vector* v)
{
    float f = MATH_f_SqrNormVector(v);
    return f > 0.0f ? MATH_f_Sqrt(f) : 0.0f;
}

/// Distance between two points (0 when they coincide).
inline float MATH_f_Distance(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, a, b);
    return MATH_f_NormVector(&d);
}

/// 1 / length; 0 for a null vector.
inline float MATH_f_InvNormVector(const MATH_tdst_Vector* v)
{
    float f = MATH_f_NormVector(v);
    return f > 0.0f ? 1.0f / f : 0.0f;
}

/// out = v / |v|, with no guard: a null vector gives infinities or NaN.
inline void MATH_NormalizeVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* v)
{
    MATH_ScaleVector(out, v, 1.0f / MATH_f_Sqrt(MATH_f_SqrNormVector(v)));
}

/// out = v / |v|, or the zero vector when v is too short to have a length.
inline void MATH_NormalizeVectorOrZero(MATH_tdst_Vector* out, const MATH_tdst_Vector* v)
{
    const float l = MATH_f_NormVector(v);
    if (l > 0.0f)
        MATH_ScaleVector(out, v, 1.0f / l);
    else
        MATH_InitVector(out, 0.0f, 0.0f, 0.0f);
}

/// a (1 - t) + b t with t clamped to 0..1: t = 0 copies a, t = 1 copies b.
inline void MATH_BlendVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t)
{
    if (t <= 0.0f)
        *out = *a;
    else if (t >= 1.0f)
        *out = *b;
    else
        MATH_InitVector(out, a->x * (1.0f - t) + b->x * t, a->y * (1.0f - t) + b->y * t, a->z * (1.0f - t) + b->z * t);
}

/// (1 - t) a + t b with t clamped to 0..1.
inline float MATH_f_Lerp(float a, float b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (1.0f - t) * a + t * b;
}

/// The tangent.
inline float MATH_f_Tan(float x)
{
    return std::tan(x);
}

/// Scales v in place to unit length unless all three components are zero
/// (either sign), which it leaves alone.
inline void MATH_NormalizeEqualVectorSafe(MATH_tdst_Vector* v)
{
    if (v->x == 0.0f && v->y == 0.0f && v->z == 0.0f) return;
    MATH_NormalizeVector(v, v);
}

/// True when x is not above the tolerance in size, compared as bit patterns:
/// |x|'s pattern against the tolerance's, as signed integers. For the
/// non-negative tolerances callers pass this is |x| <= eps; a NaN never
/// passes; -0.0 counts as 0.
inline bool MATH_b_WithinEpsilon(float x, float eps)
{
    int32_t m, t;
    std::memcpy(&m, &x, 4);
    std::memcpy(&t, &eps, 4);
    return (m & 0x7FFFFFFF) <= t;
}

/// True when every component of v is within eps in size (MATH_b_WithinEpsilon).
inline bool MATH_b_NulVectorWithEpsilon(const MATH_tdst_Vector* v, float eps)
{
    return MATH_b_WithinEpsilon(v->x, eps) && MATH_b_WithinEpsilon(v->y, eps) && MATH_b_WithinEpsilon(v->z, eps);
}

/// True when a - b (single precision) is within eps on every component.
inline bool MATH_b_EqVectorWithEpsilon(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float eps)
{
    return MATH_b_WithinEpsilon(a->x - b->x, eps) && MATH_b_WithinEpsilon(a->y - b->y, eps) &&
           MATH_b_WithinEpsilon(a->z - b->z, eps);
}

inline float MATH_f_Min3(float a, float b, float c)
{
    float m = a < b ? a : b;
    return m < c ? m : c;
}

inline float MATH_f_Max3(float a, float b, float c)
{
    float m = a > b ? a : b;
    return m > c ? m : c;
}

/// (a / |a|) . (b / |b|); 0 when either is null.
float MATH_f_CosAngle(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
/// 0 to pi from the cosine above (0 at or above 1, pi at or below -1): a
/// null vector lies at pi / 2 from anything.
float MATH_f_Angle(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
/// |a' x b'| of the unit vectors, negative when (a' x b') . axis < 0 (a null
/// axis gives the unsigned length).
float MATH_f_AngleSign(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* axis);
/// The angle, negative when a turns to b the other way about axis; equal
/// directions give 0, opposite ones +pi.
float MATH_f_SignedAngle(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* axis);

/// a + (b - a) rand() / 32767, drawn from the engine's generator.
float MATH_f_RandBetween(float a, float b);

/// Each component rounded to the nearest multiple of 0.0001.
void MATH_RoundVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* v);

/// Signed cube root: x^(1/3) for x > 0, -(-x)^(1/3) for x < 0, 0 for 0.
float MATH_f_CubeRoot(float x);

/// Turns a toward b about their common normal by t (clamped to 0..1) times the
/// angle between them; the length is interpolated between |a| and |b|. A null a
/// takes b's direction and a null b takes a's; opposite directions turn about
/// an axis perpendicular to a. Both null give the null vector.
void MATH_BlendDirections(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t, MATH_tdst_Vector* out);

/// Moves p along d onto the plane through the origin with normal n; leaves out
/// untouched when d runs parallel to the plane.
void MATH_ProjectPointAlongDir(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* n,
                               const MATH_tdst_Vector* d);

/// The same for the plane through o.
void MATH_ProjectPointOnPlaneAlongDir(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* o,
                                      const MATH_tdst_Vector* n, const MATH_tdst_Vector* d);
