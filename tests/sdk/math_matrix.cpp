// Matrix operations against Eigen on random inputs, and the type-flag rules.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHquaternion.h"
#include "math_support.h"

using namespace mathtest;

namespace
{

// Checks the matrix and quaternion functions against independently worked out results, largely
// Eigen's, together with the type bits in lType. The looping tests draw random operands with
// RandomMatrix, call the function, convert both sides with ToEigen and compare them through Near.
// Points are row vectors, so ToEigen(A) * ToEigen(B) applies A first, and rotation matrices coming
// from Eigen are transposed before comparison. Two product tests compare raw floats with a scalar
// calculation instead, because there even the last bit counts. Fixed tables cover the limits where
// scales are rounded or dropped.
constexpr int kRuns = 3000;

// The generator is a member, so each test has its own. Inputs depend on the order of draws: adding
// or moving one changes the matrices that follow it in that test.
class MathMatrix : public ::testing::Test
{
protected:
    void SetUp() override { MATH_Init(); }
    Rng rng;
};

// Compares in double and reports the largest difference of any element. The tolerance is absolute
// for small values and relative to the largest expected element above 1; a tolerance of 0 demands
// equal values.
template <class A, class B>
::testing::AssertionResult Near(const Eigen::MatrixBase<A>& e, const Eigen::MatrixBase<B>& a, double tol)
{
    Eigen::MatrixXd expected = e.template cast<double>(), actual = a.template cast<double>();
    double err = (expected - actual).cwiseAbs().maxCoeff();
    // Example: with a largest expected element of 50 and a tolerance of 1e-5, differences up to
    // 5e-4 pass. Below 1 the limit stays at 1e-5, so results near zero are not held to an
    // impossible relative error.
    double scale = std::max(1.0, expected.cwiseAbs().maxCoeff());
    if (err <= tol * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "max error " << err << "\nexpected\n" << expected << "\nactual\n" << actual;
}


// Derives the type a product should carry. Rotation is inherited from either operand, while scale
// and translation are read off the result, because two scales or two translations can cancel.
uint32_t ExpectedProductFlags(const MATH_tdst_Matrix& A, const MATH_tdst_Matrix& B, const Mat4& product)
{
    uint32_t flags = 0;
    if ((A.lType | B.lType) & MATH_Cul_TypeRotation) flags |= MATH_Cul_TypeRotation;
    if ((A.lType | B.lType) & MATH_Cul_TypeScale)
    {
        Eigen::Vector3d len(product.row(0).head<3>().norm(), product.row(1).head<3>().norm(),
                            product.row(2).head<3>().norm());
        // The cut lies between 1.0001 and 1.0002. The product itself rounds lengths to 0.0001, so
        // a length of 1.0001 may be flagged there and not here; the caller allows for that
        // disagreement.
        if ((len - Eigen::Vector3d(1, 1, 1)).cwiseAbs().maxCoeff() >= 1.5e-4) flags |= MATH_Cul_TypeScale;
    }
    if (product.row(3).head<3>().cwiseAbs().maxCoeff() != 0.0) flags |= MATH_Cul_TypeTranslation;
    return flags;
}

} // namespace

TEST_F(MathMatrix, ProductMatchesEigenWithItsFlags)
{
    for (int run = 0; run < kRuns; ++run)
    {
        // Uniform and non-uniform scales are not mixed with rotation in one
        // operand: the product stores per-axis lengths, exact only then.
        int ka = rng.Int(0, 7), kb = rng.Int(0, 7);
        MATH_tdst_Matrix A = RandomMatrix(rng, ka), B = RandomMatrix(rng, kb), D;
        MATH_MulMatrixMatrix(&D, &A, &B);
        // The left operand acts first on a row vector: p * A * B. Swapping the factors would
        // describe a different transform.
        Mat4 expected = ToEigen(A) * ToEigen(B);
        ASSERT_TRUE(Near(expected, ToEigen(D), 2e-4)) << "run " << run << " kinds " << ka << "," << kb;
        uint32_t flags = ExpectedProductFlags(A, B, expected);
        // The whole type word is compared unless an operand is scaled and the two sides disagree
        // on the scale bit, which happens for lengths very close to 1.
        if (!((flags ^ D.lType) & MATH_Cul_TypeScale) || !((A.lType | B.lType) & MATH_Cul_TypeScale))
        {
            ASSERT_EQ(flags, D.lType) << "run " << run << " kinds " << ka << "," << kb;
        }
        ASSERT_EQ(D.w, 1.0f);
    }
}

TEST_F(MathMatrix, ProductMayWriteOverAnOperand)
{
    // D has to be computed first: the second call overwrites A, which is one of its inputs. The
    // zero tolerance then asks for the same values from both calls.
    MATH_tdst_Matrix A = RandomMatrix(rng, 7), B = RandomMatrix(rng, 3), D;
    MATH_MulMatrixMatrix(&D, &A, &B);
    MATH_MulMatrixMatrix(&A, &A, &B);
    EXPECT_TRUE(Near(ToEigen(D), ToEigen(A), 0));
}

// The unscaled product is computed four floats at a time: every float must be
// the one the step-by-step formula gives, whatever the operand aliasing.
TEST_F(MathMatrix, UnscaledProductGivesTheFormulasFloats)
{
    // Scalar reference for the product. Each row is a combination of B's axes, summed left to
    // right. That order must stay, since float addition is not associative and the result is
    // compared bit for bit.
    auto formula = [](const MATH_tdst_Matrix& A, const MATH_tdst_Matrix& B) {
        auto row = [&](const MATH_tdst_Vector& v) {
            return MATH_tdst_Vector{v.x * B.I.x + v.y * B.J.x + v.z * B.K.x, v.x * B.I.y + v.y * B.J.y + v.z * B.K.y,
                                    v.x * B.I.z + v.y * B.J.z + v.z * B.K.z};
        };
        MATH_tdst_Matrix r{};
        r.I = row(A.I);
        r.J = row(A.J);
        r.K = row(A.K);
        // The translation is turned by B's axes first and B.T is added last; folding B.T into the
        // earlier sum could change the last bit.
        MATH_tdst_Vector t = row(A.T);
        r.T = {t.x + B.T.x, t.y + B.T.y, t.z + B.T.z};
        r.w = 1.0f;
        return r;
    };
    // Compares bits rather than values, so 0.0f and -0.0f count as different.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int run = 0; run < kRuns; ++run)
    {
        // Kinds 0 to 3 combine rotation and translation only, which keeps both operands free of
        // scale; the assertion below confirms it.
        MATH_tdst_Matrix A = RandomMatrix(rng, rng.Int(0, 3) & 3), B = RandomMatrix(rng, rng.Int(0, 3) & 3);
        A.lType |= 0x100;  // a user bit: the product's flags start at 0
        ASSERT_FALSE(MATH_b_TestScaleType(&A) || MATH_b_TestScaleType(&B));
        const MATH_tdst_Matrix want = formula(A, B);
        // The last two entries begin as copies of A and B, so each can be operand and destination
        // in one call while the originals stay intact for the next.
        MATH_tdst_Matrix results[3] = {{}, A, B};
        MATH_MulMatrixMatrix(&results[0], &A, &B);
        MATH_MulMatrixMatrix(&results[1], &results[1], &B);  // dst is A
        MATH_MulMatrixMatrix(&results[2], &A, &results[2]);  // dst is B
        for (const MATH_tdst_Matrix& got : results)
        {
            // Reads 16 consecutive floats starting at I.x, so this check depends on the member
            // layout of the matrix struct.
            const float* g = &got.I.x;
            const float* w = &want.I.x;
            for (int i = 0; i < 16; ++i) ASSERT_TRUE(same(g[i], w[i])) << "run " << run << " float " << i;
            // Only the rotation bit is taken from the operands. The 0x100 set on A must be absent
            // from the result, or the comparison fails.
            uint32_t flags = (A.lType | B.lType) & MATH_Cul_TypeRotation;
            if (want.T.x != 0.0f || want.T.y != 0.0f || want.T.z != 0.0f) flags |= MATH_Cul_TypeTranslation;
            ASSERT_EQ(flags, got.lType) << "run " << run;
        }
    }
}

// The product with a scale is computed four floats at a time too: every float
// and flag must be the ones of the one-float-at-a-time steps, also for axes
// that shrink to nothing, lengths too large to round in an int32, and values
// that are not numbers.
TEST_F(MathMatrix, ScaledProductGivesTheStepByStepFloats)
{
    // A bitwise comparison also works for results that are not numbers, where == would be false
    // even for identical floats.
    auto same = [](const MATH_tdst_Matrix& got, const MATH_tdst_Matrix& want) {
        return std::memcmp(&got.I.x, &want.I.x, 16 * sizeof(float)) == 0 && got.lType == want.lType;
    };
    // Takes MATH_MulMatrixMatrixScaled as the reference and runs MATH_MulMatrixMatrix three ways:
    // separate destination, destination over A, destination over B. The text in what names the
    // failing case.
    auto check = [&](const MATH_tdst_Matrix& A, const MATH_tdst_Matrix& B, const char* what) {
        MATH_tdst_Matrix want{};
        MATH_MulMatrixMatrixScaled(&want, &A, &B);
        MATH_tdst_Matrix results[3] = {{}, A, B};
        MATH_MulMatrixMatrix(&results[0], &A, &B);
        MATH_MulMatrixMatrix(&results[1], &results[1], &B);  // dst is A
        MATH_MulMatrixMatrix(&results[2], &A, &results[2]);  // dst is B
        for (const MATH_tdst_Matrix& got : results)
            if (!same(got, want)) return ::testing::AssertionFailure() << what;
        return ::testing::AssertionSuccess();
    };
    for (int run = 0; run < kRuns; ++run)
    {
        // At least one operand scaled; the other anything.
        MATH_tdst_Matrix A = RandomMatrix(rng, rng.Int(0, 15)), B = RandomMatrix(rng, rng.Int(4, 15));
        A.lType |= 0x100;  // a user bit: the product's flags start at 0
        ASSERT_TRUE(check(A, B, "A then B")) << "run " << run;
        // Swapping the operands puts the one that is sure to be scaled on the left as well as on
        // the right.
        ASSERT_TRUE(check(B, A, "B then A")) << "run " << run;
    }
    struct Case
    {
        const char* name;
        MATH_tdst_Vector scaleA, scaleB;
        float axisX;  // first float of A's axis I
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Lengths are rounded in steps of 0.0001. Scales 0.0002 and 0.1 give about 0.00002, under half
    // a step, so they round to 0. A length of 300000 is 3,000,000,000 steps, beyond the int32
    // maximum of 2,147,483,647, while 214748.36 is about 2,147,483,600 steps and just fits.
    const Case cases[] = {
        {"an axis scaled to nothing", {0.0f, 1.0f, 2.0f}, {1.5f, 1.5f, 1.5f}, 1.0f},
        {"all axes round to nothing", {0.0002f, 0.0002f, 0.0002f}, {0.1f, 0.1f, 0.1f}, 1.0f},
        {"scales that cancel to 1", {2.0f, 4.0f, 0.5f}, {0.5f, 0.25f, 2.0f}, 1.0f},
        {"lengths that round to 1", {1.00012f, 1.00012f, 1.00012f}, {0.9999f, 0.9999f, 0.9999f}, 1.0f},
        {"lengths that round just off 1", {1.00031f, 1.00031f, 1.00031f}, {0.9999f, 0.9999f, 0.9999f}, 1.0f},
        {"length too large for an int32", {300000.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 1.0f}, 1.0f},
        {"length at the int32 edge", {214748.36f, 1.0f, 1.0f}, {1.0f, 1.0f, 3.0f}, 1.0f},
        {"infinite axis", {2.0f, 1.0f, 1.0f}, {1.0f, 3.0f, 1.0f}, inf},
        {"axis not a number", {2.0f, 1.0f, 1.0f}, {1.0f, 3.0f, 1.0f}, nan},
        // (1, 1, 1) leaves B without a scale: one operand scaled.
        {"two unit axes and a stretched one", {1.0f, 1.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, 1.0f},
        {"one unit axis", {0.5f, 1.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, 1.0f},
        {"one axis scaled to nothing, the others unit", {1.0f, 0.00004f, 1.0f}, {1.0f, 1.0f, 1.0f}, 1.0f},
        {"one length just below 214,748.3647", {214748.36f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Rotation and translation only, so the scales set from the table are the only ones in
        // play.
        MATH_tdst_Matrix A = RandomMatrix(rng, 1 | 2), B = RandomMatrix(rng, 1 | 2);
        A.I.x = c.axisX;
        MATH_SetMatrixScale(&A, &c.scaleA);
        MATH_SetMatrixScale(&B, &c.scaleB);
        // Without the scale flag on A, a row whose B is also unscaled would not exercise the
        // scaled product.
        ASSERT_TRUE(MATH_b_TestScaleType(&A)) << c.name;
        EXPECT_TRUE(check(A, B, c.name));
        EXPECT_TRUE(check(B, A, c.name));
    }
}

// What the scaled product stores, checked against the definition in double
// precision rather than against the step-by-step function: the scale floats
// are the lengths of the product's axes rounded to 0.0001, the axes times
// them give the product, no scale when all three round to 1, and neither the
// scale floats of an operand without the scale flag nor its w take part.
TEST_F(MathMatrix, ScaledProductStoresRoundedAxisLengths)
{
    // Count how often each outcome was checked, so that the final expectations can tell if the
    // random inputs stopped reaching one of them.
    int rounded = 0, unscaled = 0;
    for (int run = 0; run < kRuns; ++run)
    {
        MATH_tdst_Matrix A = RandomMatrix(rng, rng.Int(0, 15)), B = RandomMatrix(rng, rng.Int(4, 15));
        // B is the operand drawn with a scale; swapping every third run tests a scaled left
        // operand with an arbitrary right one too.
        if (run % 3 == 0) std::swap(A, B);
        if (run % 7 == 0)
        {
            // Scales that cancel: lengths within a few floats of 1.
            A = RandomMatrix(rng, 1 | 2 | 4);
            MATH_InvertMatrix(&B, &A);
        }
        if (run % 5 == 0)
        {
            // An operand with neither rotation nor scale flag, whose scale floats
            // and w hold leftovers: they must be ignored.
            MATH_tdst_Matrix& M = MATH_b_TestScaleType(&A) ? B : A;
            // The line above picks A unless A is scaled, then B. If both are scaled there is no
            // operand to fill with leftovers, and nothing is changed.
            if (!MATH_b_TestScaleType(&M))
            {
                M.Sx = 7.0f;
                M.Sy = -3.0f;
                M.Sz = 0.25f;
            }
        }
        A.w = 2.0f;
        B.w = -5.0f;
        // The expected product is built from copies with w set to 1 and unflagged scale floats
        // cleared, so the leftovers can reach only the function under test.
        MATH_tdst_Matrix clean[2] = {A, B};
        for (MATH_tdst_Matrix& M : clean)
        {
            M.w = 1.0f;
            if (!MATH_b_TestScaleType(&M)) M.Sx = M.Sy = M.Sz = 0.0f;
        }
        const Mat4 product = ToEigen(clean[0]) * ToEigen(clean[1]);
        MATH_tdst_Matrix D;
        MATH_MulMatrixMatrix(&D, &A, &B);
        ASSERT_EQ(1.0f, D.w);
        const float* axes[3] = {&D.I.x, &D.J.x, &D.K.x};
        const float scales[3] = {D.Sx, D.Sy, D.Sz};
        bool allUnit = true, nearBoundary = false;
        double rounds[3];
        for (int i = 0; i < 3; ++i)
        {
            // Length measured in steps of 0.0001. Example: 1.23456 is 12345.6 steps, which rounds
            // to 12346 and gives a stored scale of 1.2346.
            const double steps = product.row(i).head<3>().norm() * 10000.0;
            rounds[i] = std::nearbyint(steps) / 10000.0;
            // Marks lengths within 0.01 step of a rounding tie, such as 12345.495 steps, where a
            // tiny float error decides which way it goes.
            nearBoundary |= std::fabs(steps - std::floor(steps) - 0.5) < 0.01;
            // Exact comparison is sound here: 10000 / 10000.0 is exactly 1.0 in double.
            allUnit &= rounds[i] == 1.0;
        }
        if (nearBoundary) continue;  // float and double lengths may round apart
        if (allUnit)
        {
            ++unscaled;
            ASSERT_FALSE(MATH_b_TestScaleType(&D)) << "run " << run;
            ASSERT_TRUE(D.Sx == 0.0f && D.Sy == 0.0f && D.Sz == 0.0f) << "run " << run;
        }
        else
        {
            ++rounded;
            ASSERT_TRUE(MATH_b_TestScaleType(&D)) << "run " << run;
            for (int i = 0; i < 3; ++i)
            {
                // The tolerance is relative and leaves room for float precision only, far less
                // than one rounding step, so an unrounded length would normally be caught.
                ASSERT_NEAR(rounds[i], scales[i], 2e-7 * rounds[i]) << "run " << run << " axis " << i;
                // The axes are divided by the rounded length, not the true one, so they may be
                // slightly off unit length: 1.23456 / 1.2346 is about 0.99997. Multiplying back by
                // the stored scale must still return the product.
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(product(i, k), double(axes[i][k]) * scales[i], 2e-6 * std::max(1.0, rounds[i]))
                        << "run " << run << " axis " << i;
            }
        }
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(product(3, k), (&D.T.x)[k], 5e-4) << "run " << run;
    }
    // More than half the runs must end scaled. The unscaled outcome relies on the runs that
    // multiply a matrix by its own inverse, since random scales rarely cancel.
    EXPECT_GT(rounded, kRuns / 2);
    EXPECT_GT(unscaled, 10);
}

TEST_F(MathMatrix, InverseOfRotationWithUniformScaleMatchesEigen)
{
    for (int run = 0; run < kRuns; ++run)
    {
        // Stops at 7 to leave out kind 8: the inverse is compared here only for rotation,
        // translation and uniform scale.
        int kinds = rng.Int(0, 7);
        MATH_tdst_Matrix M = RandomMatrix(rng, kinds), inv;
        MATH_InvertMatrix(&inv, &M);
        ASSERT_TRUE(Near(Mat4(ToEigen(M).inverse()), ToEigen(inv), 1e-4)) << "run " << run << " kinds " << kinds;
        // The inverse must carry the same type bits as its source: undoing a turn, shift or scale
        // is again one of the same sort.
        ASSERT_EQ(M.lType, inv.lType);

        MATH_tdst_Vector p = rng.Vector(50), out;
        // Transforms by the inverse directly from M, and must agree with multiplying the row
        // vector by Eigen's inverse.
        MATH_InverseTransformPoint(&out, &M, &p);
        Eigen::RowVector4d h(p.x, p.y, p.z, 1);
        ASSERT_TRUE(Near(Eigen::Vector3d((h * ToEigen(M).inverse()).head<3>().transpose()), out, 1e-4));
    }
}

TEST_F(MathMatrix, GeneralInverse3x3MatchesEigen)
{
    for (int run = 0; run < kRuns; ++run)
    {
        MATH_tdst_Matrix M{}, inv{};
        M.I = rng.Vector(3);
        M.J = rng.Vector(3);
        M.K = rng.Vector(3);
        Eigen::Matrix3d e = ToEigen(M).topLeftCorner<3, 3>();
        // Nearly singular matrices are skipped, because inverting them magnifies float error
        // beyond the tolerance.
        if (std::fabs(e.determinant()) < 0.1) continue;
        MATH_Invert3x3(&inv, &M);
        ASSERT_TRUE(Near(Mat4(ToEigen(M).inverse()).topLeftCorner<3, 3>(), ToEigen(inv).topLeftCorner<3, 3>(), 1e-3))
            << "run " << run;
    }
}

TEST_F(MathMatrix, TransformsMatchEigen)
{
    for (int run = 0; run < kRuns; ++run)
    {
        int kinds = rng.Int(0, 15);
        MATH_tdst_Matrix M = RandomMatrix(rng, kinds);
        MATH_tdst_Vector p = rng.Vector(50), out;
        // The fourth coordinate chooses the behaviour: 1 lets the translation row take part, as
        // for a point, and 0 removes it, as for a direction.
        Eigen::RowVector4d h(p.x, p.y, p.z, 1), d(p.x, p.y, p.z, 0);
        Mat4 e = ToEigen(M);
        MATH_TransformPoint(&out, &M, &p);
        ASSERT_TRUE(Near(Eigen::Vector3d((h * e).head<3>().transpose()), out, 1e-5)) << "kinds " << kinds;
        MATH_RotateVector(&out, &M, &p);
        ASSERT_TRUE(Near(Eigen::Vector3d((d * e).head<3>().transpose()), out, 1e-5)) << "kinds " << kinds;
        MATH_tdst_Matrix unscaled = M;
        // Only the reference loses its scale flag. The function receives M with the flag still set
        // and has to disregard the scale by itself.
        unscaled.lType &= ~MATH_Cul_TypeScale;
        MATH_RotateVectorNoScale(&out, &M, &p);
        ASSERT_TRUE(Near(Eigen::Vector3d((d * ToEigen(unscaled)).head<3>().transpose()), out, 1e-5));
    }
}

TEST_F(MathMatrix, PlainTranslationLeavesVectorsUntouched)
{
    // No bit of 0x3C: the 3x3 is skipped even when it holds garbage.
    MATH_tdst_Matrix M{};
    M.I = {5, 6, 7};
    M.T = {1, 2, 3};
    M.lType = MATH_Cul_TypeTranslation;
    // If the 3x3 were used, this vector would become (5, 6, 7). Skipping it leaves (1, 1, 1), and
    // the point moves by T alone to (2, 3, 4).
    MATH_tdst_Vector v = {1, 1, 1}, out;
    MATH_RotateVector(&out, &M, &v);
    EXPECT_TRUE(Near(Eigen::Vector3d(1, 1, 1), out, 0));
    MATH_TransformPoint(&out, &M, &v);
    EXPECT_TRUE(Near(Eigen::Vector3d(2, 3, 4), out, 0));
}

TEST_F(MathMatrix, QuaternionConversionsMatchEigen)
{
    for (int run = 0; run < kRuns; ++run)
    {
        Eigen::Quaterniond q = rng.Rotation();
        // Every fourth case is a half turn, where the trace is -1 and the
        // diagonal decides the branch.
        if (run % 4 == 0) q = Eigen::Quaterniond(0, q.x(), q.y(), q.z()).normalized();
        // The struct stores x, y, z, w, whereas Eigen's constructor takes w first; mixing the two
        // orders would give another rotation.
        MATH_tdst_Quaternion mq = {float(q.x()), float(q.y()), float(q.z()), float(q.w())}, back;
        MATH_tdst_Matrix M{};
        MATH_QuaternionToMatrix(&M, &mq);
        ASSERT_NE(0u, M.lType & MATH_Cul_TypeRotation);
        Mat4 expected = Mat4::Identity();
        // Eigen builds matrices for column vectors, so its rotation is transposed to match the row
        // vector convention.
        expected.topLeftCorner<3, 3>() = q.toRotationMatrix().transpose();
        ASSERT_TRUE(Near(expected, ToEigen(M), 1e-5)) << "run " << run;

        MATH_MatrixToQuaternion(&back, &M);
        Eigen::Vector4d a(back.x, back.y, back.z, back.w), b(q.x(), q.y(), q.z(), q.w());
        // q and -q describe the same rotation, so the nearer of the two signs is the one measured.
        ASSERT_LT(std::min((a - b).norm(), (a + b).norm()), 1e-5) << "run " << run << " q " << b.transpose();
    }
}

TEST_F(MathMatrix, HalfTurnAboutYTakesTheJBranch)
{
    MATH_tdst_Matrix M{};
    // This turn has the diagonal (-1, 1, -1): the trace is -1 and J holds the largest entry, so
    // the quaternion must be (0, 1, 0, 0) up to sign.
    MATH_MakeRotationY(&M, 3.14159265f, true);
    MATH_tdst_Quaternion q;
    MATH_MatrixToQuaternion(&q, &M);
    EXPECT_NEAR(1.0f, std::fabs(q.y), 1e-6f);
    EXPECT_NEAR(0.0f, q.x, 1e-6f);
    EXPECT_NEAR(0.0f, q.z, 1e-6f);
    EXPECT_NEAR(0.0f, q.w, 1e-6f);
}

TEST_F(MathMatrix, RotationBuildersMatchEigenAngleAxis)
{
    using Maker = void (*)(MATH_tdst_Matrix*, float, bool);
    const struct
    {
        Maker make;
        Eigen::Vector3d axis;
    } cases[] = {{MATH_MakeRotationX, Eigen::Vector3d::UnitX()},
                 {MATH_MakeRotationY, Eigen::Vector3d::UnitY()},
                 {MATH_MakeRotationZ, Eigen::Vector3d::UnitZ()}};
    for (int run = 0; run < 300; ++run)
    {
        // The range goes a little past a full turn (about 6.283) in both directions, so angles
        // outside one period are covered.
        float angle = rng.Uniform(-7, 7);
        for (const auto& c : cases)
        {
            // Starts from a matrix that already has a translation and a scale. The exact type
            // check below fails if the builder leaves either of those bits behind.
            MATH_tdst_Matrix M = RandomMatrix(rng, 2 | 8);
            c.make(&M, angle, true);
            Mat4 expected = Mat4::Identity();
            expected.topLeftCorner<3, 3>() = Eigen::AngleAxisd(angle, c.axis).toRotationMatrix().transpose();
            ASSERT_TRUE(Near(expected, ToEigen(M), 1e-5)) << "angle " << angle << " axis " << c.axis.transpose();
            ASSERT_EQ(MATH_Cul_TypeRotation, M.lType);
        }
        // Turning a unit vector by a random rotation gives a random axis that already has length
        // 1.
        Eigen::Vector3d axis = rng.Rotation() * Eigen::Vector3d::UnitX();
        MATH_tdst_Matrix M{};
        MATH_tdst_Quaternion q;
        MATH_tdst_Vector ax = V(axis);
        MATH_MakeRotationAxisAngle(&M, &ax, angle, &q, true);
        Eigen::Matrix3d R = Eigen::AngleAxisd(angle, axis).toRotationMatrix();
        ASSERT_TRUE(Near(ToEigen(M).topLeftCorner<3, 3>(), R.transpose(), 1e-5));

        MATH_tdst_Vector point = rng.Vector(20), image;
        MATH_MakeRotationAroundPoint(&M, &point, &ax, angle, nullptr, true);
        ASSERT_EQ(MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation, M.lType);
        // A point on the axis of a rotation does not move, so it must map to itself. This tests
        // the translation without computing it separately.
        MATH_TransformPoint(&image, &M, &point);
        ASSERT_TRUE(Near(V(point), image, 1e-5));
    }
}

TEST_F(MathMatrix, TurningOperationsMatchAxisRotations)
{
    // World turns rotate every axis (M x R); local turns combine the axes
    // (R x M), with R the matrix of the same turn built from scratch.
    using Turn = void (*)(MATH_tdst_Matrix*, float);
    using Maker = void (*)(MATH_tdst_Matrix*, float, bool);
    const struct
    {
        const char* name;
        Turn turn;
        Maker make;
        bool world;
    } cases[] = {{"WorldX", MATH_RotateMatrixWorldX, MATH_MakeRotationX, true},
                 {"WorldY", MATH_RotateMatrixWorldY, MATH_MakeRotationY, true},
                 {"Z", MATH_RotateMatrixZ, MATH_MakeRotationZ, true},
                 {"X", MATH_RotateMatrixX, MATH_MakeRotationX, false},
                 {"Y", MATH_RotateMatrixY, MATH_MakeRotationY, false},
                 {"LocalZ", MATH_RotateMatrixLocalZ, MATH_MakeRotationZ, false}};
    for (int run = 0; run < 300; ++run)
        for (const auto& c : cases)
        {
            MATH_tdst_Matrix M = RandomMatrix(rng, 2), R{};
            // The type is cleared and the axes are arbitrary, not orthonormal. The turn must
            // therefore act as a true matrix product, and the rotation bit checked at the end can
            // only have come from it.
            M.lType = 0;
            M.I = rng.Vector(2);
            M.J = rng.Vector(2);
            M.K = rng.Vector(2);
            float angle = rng.Uniform(-4, 4);
            c.make(&R, angle, true);
            Eigen::Matrix3d m = ToEigen(M).topLeftCorner<3, 3>(), r = ToEigen(R).topLeftCorner<3, 3>();
            // With row vectors, a world turn follows M and so multiplies on the right, while a
            // local turn comes before M and multiplies on the left.
            Eigen::Matrix3d expected = c.world ? Eigen::Matrix3d(m * r) : Eigen::Matrix3d(r * m);
            c.turn(&M, angle);
            ASSERT_TRUE(Near(ToEigen(M).topLeftCorner<3, 3>(), expected, 1e-5)) << c.name;
            ASSERT_NE(0u, M.lType & MATH_Cul_TypeRotation) << c.name;
        }
}

TEST_F(MathMatrix, SlerpMatchesEigen)
{
    for (int run = 0; run < kRuns; ++run)
    {
        Eigen::Quaterniond a = rng.Rotation(), b = rng.Rotation();
        float t = rng.Uniform(0, 1);
        MATH_tdst_Quaternion qa = {float(a.x()), float(a.y()), float(a.z()), float(a.w())};
        MATH_tdst_Quaternion qb = {float(b.x()), float(b.y()), float(b.z()), float(b.w())}, out;
        MATH_SlerpQuaternion(&out, &qa, &qb, t, true);
        // Uses the double originals a and b, because the call above may already have flipped the
        // sign of qb.
        Eigen::Quaterniond e = a.slerp(t, b);
        Eigen::Vector4d x(out.x, out.y, out.z, out.w), y(e.x(), e.y(), e.z(), e.w());
        ASSERT_LT(std::min((x - y).norm(), (x + y).norm()), 2e-6) << "run " << run << " t " << t;
        // The shortest arc negates the second quaternion in place.
        if (a.dot(b) < 0)
        {
            ASSERT_FLOAT_EQ(float(-b.w()), qb.w);
        }
    }
}

TEST_F(MathMatrix, InterpolatedRotationReusesItsCache)
{
    for (int run = 0; run < 200; ++run)
    {
        MATH_tdst_Matrix A = RandomMatrix(rng, 1), B = RandomMatrix(rng, 1), M = RandomMatrix(rng, 2);
        MATH_tdst_Vector T = M.T;
        // Transposed back to Eigen's column convention before being turned into quaternions.
        Eigen::Quaterniond qa(Eigen::Matrix3d(ToEigen(A).topLeftCorner<3, 3>().transpose()));
        Eigen::Quaterniond qb(Eigen::Matrix3d(ToEigen(B).topLeftCorner<3, 3>().transpose()));
        MATH_InterpolateMatrixRotation(&M, &A, &B, 0.25f, true);
        // Without recompute the cached A and B are used even when others are passed.
        MATH_InterpolateMatrixRotation(&M, &B, &B, 0.75f, false);
        // The expected value is three quarters of the way from A to B. Had the second call used
        // its own arguments, B and B, the result would simply be B.
        Eigen::Matrix3d expected = qa.slerp(0.75, qb).toRotationMatrix().transpose();
        ASSERT_TRUE(Near(ToEigen(M).topLeftCorner<3, 3>(), expected, 2e-4)) << "run " << run;
        // M's translation was saved before the calls; interpolation may replace only the 3x3 part.
        ASSERT_TRUE(Near(V(T), M.T, 0));
    }
}

TEST_F(MathMatrix, FramesAreOrthonormalAndRightHanded)
{
    auto check = [](const MATH_tdst_Matrix& M, const char* what) {
        Eigen::Matrix3d m = ToEigen(M).topLeftCorner<3, 3>();
        // Rows of unit length at right angles make m times its transpose the identity. A mirrored
        // frame passes that too, so the determinant must also be positive.
        double err = (m * m.transpose() - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff();
        // The message is written only for a failure, as Near's: printing
        // the matrix for every passing case costs most of the test's time.
        if (err < 1e-5 && m.determinant() > 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " error " << err << " det " << m.determinant() << "\n" << m;
    };
    for (int run = 0; run < kRuns; ++run)
    {
        MATH_tdst_Vector sight = rng.Vector(10), up = rng.Vector(10);
        // Every fifth case looks straight along up.
        if (run % 5 == 0) MATH_ScaleVector(&sight, &up, rng.Uniform(-3, 3));
        MATH_tdst_Matrix M = RandomMatrix(rng, 2 | 8);
        MATH_MakeFrameFromSight(&M, &sight, &up, true);
        ASSERT_TRUE(check(M, "sight"));
        ASSERT_EQ(MATH_Cul_TypeRotation, M.lType);
        Eigen::Vector3d s = V(sight).normalized();
        // The sight direction is kept exactly, reversed, as axis J, and up gives way. The frame
        // built from up does the opposite and keeps up as axis K.
        ASSERT_TRUE(Near(Eigen::Vector3d(-s), M.J, 1e-5));

        MATH_MakeFrameFromUp(&M, &sight, &up, false);
        ASSERT_TRUE(check(M, "up"));
        ASSERT_TRUE(Near(Eigen::Vector3d(V(up).normalized()), M.K, 1e-5));

        using Keep = void (*)(MATH_tdst_Matrix*, bool);
        const Keep keeps[] = {MATH_OrthonormalizeKeepI, MATH_OrthonormalizeKeepJ, MATH_OrthonormalizeKeepK};
        for (int axis = 0; axis < 3; ++axis)
        {
            MATH_tdst_Matrix N{};
            N.I = rng.Vector(3);
            N.J = rng.Vector(3);
            N.K = rng.Vector(3);
            // Saved before the call, which rewrites N. The kept axis may change in length but not
            // in direction; the other two are rebuilt around it.
            Eigen::Vector3d kept = V(axis == 0 ? N.I : axis == 1 ? N.J : N.K).normalized();
            keeps[axis](&N, false);
            ASSERT_TRUE(check(N, "keep"));
            ASSERT_TRUE(Near(kept, axis == 0 ? N.I : axis == 1 ? N.J : N.K, 1e-5)) << "axis " << axis;
        }
    }
}

TEST_F(MathMatrix, ScaleFlagRules)
{
    // A scale is dropped when its three values are all very near 1 or all very near 0; one clear
    // outlier keeps it. So (0.99995, 1.00009, 1) has no flag, but (1, 1, 1.0002) does.
    const struct
    {
        MATH_tdst_Vector scale;
        bool flag;
    } cases[] = {{{1.00005f, 1, 1}, false}, {{2, 2, 2}, true},        {{0, 0, 0.00005f}, false},
                 {{1, 1, 1.0002f}, true},   {{0.5f, 1, 1}, true},      {{0.99995f, 1.00009f, 1}, false}};
    for (const auto& c : cases)
    {
        MATH_tdst_Matrix M = RandomMatrix(rng, 3);
        MATH_SetMatrixScale(&M, &c.scale);
        MATH_tdst_Vector got;
        MATH_GetMatrixScale(&got, &M);
        EXPECT_EQ(c.flag, MATH_b_TestScaleType(&M)) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
        if (!c.flag)
        {
            EXPECT_TRUE(Near(Eigen::Vector3d(1, 1, 1), got, 0)) << "scale floats must read as 1";
            // A dropped scale is stored as zeros yet read back as (1, 1, 1), so callers should use
            // the getter together with the flag and not the raw floats.
            EXPECT_EQ(0.0f, M.Sx + M.Sy + M.Sz);
        }
    }
}

TEST_F(MathMatrix, ProductOfScalesThatCancelCarriesNoScale)
{
    MATH_tdst_Matrix A = RandomMatrix(rng, 1 | 2), B = RandomMatrix(rng, 2), D;
    // 2.0 * 0.5 is 1 on each axis, so the product must lose the scale bit although both operands
    // have it.
    MATH_SetMatrixUniformScale(&A, 2.0f);
    MATH_SetMatrixUniformScale(&B, 0.5f);
    MATH_MulMatrixMatrix(&D, &A, &B);
    EXPECT_EQ(MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation, D.lType);
    EXPECT_TRUE(Near(ToEigen(A) * ToEigen(B), ToEigen(D), 1e-5));
}

TEST_F(MathMatrix, NegativeZeroTranslationIsNull)
{
    MATH_tdst_Matrix A{}, B{}, D;
    MATH_SetIdentityMatrix(&A);
    MATH_SetIdentityMatrix(&B);
    // -0.0f equals zero in value but has its sign bit set, so a test on raw bits would wrongly see
    // a translation here.
    A.T = {0.0f, -0.0f, 0.0f};
    MATH_MulMatrixMatrix(&D, &A, &B);
    EXPECT_EQ(0u, D.lType);
}

TEST_F(MathMatrix, ComputeTypeSnapsNearIdentityAndRepairsTheRest)
{
    MATH_tdst_Matrix M{};
    MATH_SetIdentityMatrix(&M);
    M.I.x += 0.00005f;
    M.J.z -= 0.00005f;
    M.K.y += 0.00005f;
    // Small enough to count as no translation, so the matrix as a whole is classed as identity.
    M.T = {0, 0, 2e-10f};
    M.lType = 0x1234;
    // The call changes the 3x3, snapping entries off by 0.00005 to exact 1 and 0, but only returns
    // the type. The stored lType stays 0x1234 until MATH_UpdateMatrixType writes it.
    EXPECT_EQ(0u, MATH_ComputeMatrixType(&M));
    EXPECT_EQ(1.0f, M.I.x);
    EXPECT_EQ(0.0f, M.J.z);
    EXPECT_EQ(0.0f, M.K.y);
    EXPECT_FALSE(MATH_b_MatrixTypeIsValid(&M)) << "stored 0x1234 is not what the matrix deserves";
    MATH_UpdateMatrixType(&M);
    EXPECT_EQ(0u, M.lType);
    EXPECT_TRUE(MATH_b_MatrixTypeIsValid(&M));

    // A skewed 3x3 comes back orthonormal with the rotation flag, scale and translation kept.
    MATH_tdst_Matrix N{};
    N.I = {1, 0.2f, 0};
    N.J = {0, 1, 0};
    N.K = {0, 0, 1};
    N.T = {0, 1, 0};
    N.Sx = N.Sy = N.Sz = 3.0f;
    N.lType = MATH_Cul_TypeScale;
    EXPECT_EQ(MATH_Cul_TypeRotation | MATH_Cul_TypeScale | MATH_Cul_TypeTranslation, MATH_ComputeMatrixType(&N));
    // ToEigen multiplies the flagged scale into the axes, so dividing by 3 recovers the bare 3x3
    // for the orthonormality check.
    Eigen::Matrix3d m = ToEigen(N).topLeftCorner<3, 3>() / 3.0;
    EXPECT_LT((m * m.transpose() - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff(), 1e-6);
}

TEST_F(MathMatrix, Mul3x3FollowsTheOperandFlags)
{
    MATH_tdst_Matrix R1 = RandomMatrix(rng, 1), R2 = RandomMatrix(rng, 1), T = RandomMatrix(rng, 2), D{};
    // The last argument decides whether the destination's type is updated; the 3x3 product is
    // computed from the operand flags.
    MATH_Mul3x3(&D, &R1, &R2, true);
    EXPECT_TRUE(Near(Mat4(ToEigen(R1) * ToEigen(R2)).topLeftCorner<3, 3>(), ToEigen(D).topLeftCorner<3, 3>(), 1e-5));
    EXPECT_EQ(MATH_Cul_TypeRotation, D.lType);

    MATH_tdst_Matrix E{};
    MATH_Mul3x3(&E, &R1, &R2, false);
    EXPECT_EQ(0u, E.lType) << "without merge the flags stay";

    // Only one operand turns: its 3x3 is copied, whatever the other holds.
    T.I = {9, 9, 9};
    // T carries a translation but no rotation bit, so its 3x3 counts as identity despite the 9s.
    // R2 must arrive unchanged, hence the zero tolerance.
    MATH_Mul3x3(&D, &T, &R2, true);
    EXPECT_TRUE(Near(ToEigen(R2).topLeftCorner<3, 3>(), ToEigen(D).topLeftCorner<3, 3>(), 0));
    // The same rule with the operand that does not turn on the right: R1 is copied exactly.
    MATH_Mul3x3(&D, &R1, &T, true);
    EXPECT_TRUE(Near(ToEigen(R1).topLeftCorner<3, 3>(), ToEigen(D).topLeftCorner<3, 3>(), 0));
}
