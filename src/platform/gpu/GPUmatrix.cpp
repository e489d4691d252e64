// Matrix and vector helpers. Single precision throughout, like the renderer
// that calls them.

#include "platform/gpu/GPUmatrix.h"

#include <cmath>

// Builds 4x4 matrices and applies them to vectors. Results go out through pOut, which is also
// returned so that calls can nest; only the inverse can return null instead. The product,
// transpose, inverse and four-component transform finish their result in locals before storing it,
// so the output may overlap an input. The point and direction transforms both run through
// GPU_Vec4Transform and differ in the w they feed it. Nothing is kept between calls.
GPU_Matrix* GPU_MatrixIdentity(GPU_Matrix* pOut)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            pOut->m[r][c] = r == c ? 1.0f : 0.0f;
    return pOut;
}

GPU_Matrix* GPU_MatrixMultiply(GPU_Matrix* pOut, const GPU_Matrix* a, const GPU_Matrix* b)
{
    // Each input row and column feeds several results, so writing straight into an aliased pOut
    // would corrupt entries still to be computed.
    GPU_Matrix t;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            t.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] + a->m[r][3] * b->m[3][c];
    *pOut = t;
    return pOut;
}

GPU_Matrix* GPU_MatrixTranspose(GPU_Matrix* pOut, const GPU_Matrix* m)
{
    GPU_Matrix t;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            t.m[r][c] = m->m[c][r];
    *pOut = t;
    return pOut;
}

// Inverse by cofactors: the 2x2 minors of the top two rows and of the bottom
// two rows give every 3x3 cofactor.
GPU_Matrix* GPU_MatrixInverse(GPU_Matrix* pOut, float* pDeterminant, const GPU_Matrix* m)
{
    const float(*a)[4] = m->m;
    // s0 to s5 are the minors of rows 0 and 1 for column pairs 01, 02, 03, 12, 13, 23; c0 to c5
    // use the same pairs on rows 2 and 3.
    float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1], s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3], s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3], s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3], c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2], c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2], c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Each top minor meets the bottom minor of the other two columns. For diag(2, 2, 2, 1), s0 = 4
    // and c5 = 2 give 8.
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (pDeterminant)
        *pDeterminant = det;
    // Only exact zero, infinity and NaN are rejected; a tiny determinant goes on and gives large
    // entries.
    if (det == 0.0f || !std::isfinite(det))
        return nullptr;
    float k = 1.0f / det;
    GPU_Matrix t;
    t.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
    t.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
    t.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
    t.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
    t.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
    t.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
    t.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
    t.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
    t.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
    t.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
    t.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
    t.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
    t.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
    t.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
    t.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
    t.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
    *pOut = t;
    return pOut;
}

namespace
{
GPU_Vector3 Sub(const GPU_Vector3& a, const GPU_Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
GPU_Vector3 Cross(const GPU_Vector3& a, const GPU_Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const GPU_Vector3& a, const GPU_Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
} // namespace

GPU_Matrix* GPU_MatrixLookAtRH(GPU_Matrix* pOut, const GPU_Vector3* eye, const GPU_Vector3* at, const GPU_Vector3* up)
{
    // Points backwards, from the target to the eye, because the view looks along -z.
    GPU_Vector3 z = Sub(*eye, *at), x, y;
    GPU_Vec3Normalize(&z, &z);
    // The operand order sets the handedness. If up is parallel to z the product is zero,
    // normalising keeps it zero, and the matrix becomes singular.
    x = Cross(*up, z);
    GPU_Vec3Normalize(&x, &x);
    // Already unit length, since z and x are perpendicular unit vectors.
    y = Cross(z, x);
    *pOut = {{{x.x, y.x, z.x, 0.0f},
              {x.y, y.y, z.y, 0.0f},
              {x.z, y.z, z.z, 0.0f},
              {-Dot(x, *eye), -Dot(y, *eye), -Dot(z, *eye), 1.0f}}};
    return pOut;
}

GPU_Matrix* GPU_MatrixOrthoRH(GPU_Matrix* pOut, float width, float height, float zNear, float zFar)
{
    GPU_MatrixIdentity(pOut);
    pOut->m[0][0] = 2.0f / width;
    pOut->m[1][1] = 2.0f / height;
    // With zNear 1 and zFar 101 both depth terms are -0.01: view z -1 gives 0.01 - 0.01 = 0, and
    // -101 gives 1.01 - 0.01 = 1. Equal planes would divide by zero.
    pOut->m[2][2] = 1.0f / (zNear - zFar);
    pOut->m[3][2] = zNear / (zNear - zFar);
    return pOut;
}

GPU_Vector4* GPU_Vec4Transform(GPU_Vector4* pOut, const GPU_Vector4* v, const GPU_Matrix* m)
{
    const float in[4] = {v->x, v->y, v->z, v->w};
    float o[4];
    for (int c = 0; c < 4; c++)
        o[c] = in[0] * m->m[0][c] + in[1] * m->m[1][c] + in[2] * m->m[2][c] + in[3] * m->m[3][c];
    *pOut = {o[0], o[1], o[2], o[3]};
    return pOut;
}

GPU_Vector3* GPU_Vec3TransformCoord(GPU_Vector3* pOut, const GPU_Vector3* v, const GPU_Matrix* m)
{
    GPU_Vector4 h = {v->x, v->y, v->z, 1.0f};
    GPU_Vec4Transform(&h, &h, m);
    // A w of zero yields the zero vector rather than infinities.
    float k = h.w != 0.0f ? 1.0f / h.w : 0.0f;
    *pOut = {h.x * k, h.y * k, h.z * k};
    return pOut;
}

GPU_Vector3* GPU_Vec3TransformNormal(GPU_Vector3* pOut, const GPU_Vector3* v, const GPU_Matrix* m)
{
    // w = 0 cancels the fourth row. Any scale in the matrix stays in the result, which is not
    // renormalised.
    GPU_Vector4 h = {v->x, v->y, v->z, 0.0f};
    GPU_Vec4Transform(&h, &h, m);
    *pOut = {h.x, h.y, h.z};
    return pOut;
}

GPU_Vector3* GPU_Vec3Normalize(GPU_Vector3* pOut, const GPU_Vector3* v)
{
    float len = std::sqrt(Dot(*v, *v));
    // (3, 0, 4) has length 5, so k = 0.2 gives (0.6, 0, 0.8).
    float k = len > 0.0f ? 1.0f / len : 0.0f;
    *pOut = {v->x * k, v->y * k, v->z * k};
    return pOut;
}
