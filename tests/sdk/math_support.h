#pragma once
// Shared helpers of the math tests: random flagged matrices and their
// row-vector affine form in Eigen.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <random>

#include "sdk/MATHs/MATHmatrix.h"

namespace mathtest
{

using Mat4 = Eigen::Matrix4d;

/// Row-vector affine form: [p 1] * E = [p' 1].
inline Mat4 ToEigen(const MATH_tdst_Matrix& M)
{
    Eigen::Vector3d s(1, 1, 1);
    if (M.lType & MATH_Cul_TypeScale) s = {M.Sx, M.Sy, M.Sz};
    Mat4 e = Mat4::Zero();
    e.row(0) << M.I.x * s.x(), M.I.y * s.x(), M.I.z * s.x(), 0;
    e.row(1) << M.J.x * s.y(), M.J.y * s.y(), M.J.z * s.y(), 0;
    e.row(2) << M.K.x * s.z(), M.K.y * s.z(), M.K.z * s.z(), 0;
    e.row(3) << M.T.x, M.T.y, M.T.z, 1;
    return e;
}

inline Eigen::Vector3d V(const MATH_tdst_Vector& v) { return {v.x, v.y, v.z}; }
inline MATH_tdst_Vector V(const Eigen::Vector3d& v)
{
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

/// Vector comparison with a tolerance relative to the expected magnitude.
inline ::testing::AssertionResult Near(const Eigen::Vector3d& expected, const MATH_tdst_Vector& actual,
                                       double tol = 1e-5)
{
    double err = (expected - V(actual)).cwiseAbs().maxCoeff();
    if (err <= tol * std::max(1.0, expected.cwiseAbs().maxCoeff())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected.transpose() << " actual " << V(actual).transpose();
}

struct Rng
{
    std::mt19937 gen{12345};
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); }
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); }
    Eigen::Quaterniond Rotation()
    {
        Eigen::Vector4d c(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        c.normalize();
        return Eigen::Quaterniond(c.w(), c.x(), c.y(), c.z());
    }
    MATH_tdst_Vector Vector(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
};

/// kinds: bit 0 rotation, bit 1 translation, bit 2 uniform scale, bit 3
/// non-uniform scale. Flags are set to what the matrix holds.
inline MATH_tdst_Matrix RandomMatrix(Rng& rng, int kinds)
{
    MATH_tdst_Matrix M{};
    M.lType = 0;
    MATH_SetIdentityMatrix(&M);
    if (kinds & 1)
    {
        Eigen::Matrix3d R = rng.Rotation().toRotationMatrix();
        M.I = V(Eigen::Vector3d(R.col(0)));
        M.J = V(Eigen::Vector3d(R.col(1)));
        M.K = V(Eigen::Vector3d(R.col(2)));
        M.lType |= MATH_Cul_TypeRotation;
    }
    if (kinds & 2)
    {
        M.T = rng.Vector(100);
        M.lType |= MATH_Cul_TypeTranslation;
    }
    if (kinds & 4) MATH_SetMatrixUniformScale(&M, rng.Uniform(0.5f, 3.0f));
    if (kinds & 8)
    {
        MATH_tdst_Vector s = {rng.Uniform(0.5f, 3.0f), rng.Uniform(0.5f, 3.0f), rng.Uniform(0.5f, 3.0f)};
        MATH_SetMatrixScale(&M, &s);
    }
    return M;
}

} // namespace mathtest
