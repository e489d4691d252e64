#pragma once
// Matrix and vector helpers of the renderer, in the device's conventions:
// row vectors (v' = v M), matrices stored row by row, the translation in the
// fourth row; right-handed views look down -z and clip depth runs 0..1.

#include <cstdint>

struct GPU_Vector3
{
    float x, y, z;
};

struct GPU_Vector4
{
    float x, y, z, w;
};

struct GPU_Matrix
{
    float m[4][4];
};

GPU_Matrix* GPU_MatrixIdentity(GPU_Matrix* pOut);
/// pOut = a x b (a applied first). pOut may be a or b.
GPU_Matrix* GPU_MatrixMultiply(GPU_Matrix* pOut, const GPU_Matrix* a, const GPU_Matrix* b);
/// pOut may be m.
GPU_Matrix* GPU_MatrixTranspose(GPU_Matrix* pOut, const GPU_Matrix* m);
/// The inverse; null (and pOut untouched) when m is singular. *pDeterminant
/// (when not null) receives the determinant in every case. pOut may be m.
GPU_Matrix* GPU_MatrixInverse(GPU_Matrix* pOut, float* pDeterminant, const GPU_Matrix* m);
/// Right-handed view from eye towards at: the camera looks down its -z.
GPU_Matrix* GPU_MatrixLookAtRH(GPU_Matrix* pOut, const GPU_Vector3* eye, const GPU_Vector3* at, const GPU_Vector3* up);
/// Right-handed orthographic projection of a width x height box; view depth
/// -zNear maps to 0 and -zFar to 1.
GPU_Matrix* GPU_MatrixOrthoRH(GPU_Matrix* pOut, float width, float height, float zNear, float zFar);

/// (v, 1) M divided by its w.
GPU_Vector3* GPU_Vec3TransformCoord(GPU_Vector3* pOut, const GPU_Vector3* v, const GPU_Matrix* m);
/// (v, 0) M: directions, without the translation.
GPU_Vector3* GPU_Vec3TransformNormal(GPU_Vector3* pOut, const GPU_Vector3* v, const GPU_Matrix* m);
GPU_Vector4* GPU_Vec4Transform(GPU_Vector4* pOut, const GPU_Vector4* v, const GPU_Matrix* m);
/// v / |v|; the zero vector stays zero.
GPU_Vector3* GPU_Vec3Normalize(GPU_Vector3* pOut, const GPU_Vector3* v);
