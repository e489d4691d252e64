// Path constraint: the object goes back on its path and its speed keeps only
// the part along the path.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/DYNamics/DYNpath.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHsolve.h"

namespace
{

// The tests here drive DYN_ApplyPathConstraint on one object whose record, position and path all
// live in this fixture. SetUp wires dyn to position and to a newly created path. A test then
// writes the kind, the points and the speed, makes the call, and reads the results back through
// the same fields. The speed under test is st_Momentum times f_InvMass, so expected values of
// st_Momentum are the kept speed divided by that factor again. The path record also carries state
// from one call to the next, namely st_Axis.
struct PathFixture : public ::testing::Test
{
    void SetUp() override
    {
        MATH_Init();
        path = DYN_CreatePathConstraint();
        dyn.pst_Position = &position;
        dyn.pst_Constraint = path;
    }
    // The fixture owns the record; dyn.pst_Constraint only borrows it.
    void TearDown() override { DYN_FreePathConstraint(path); }

    MATH_tdst_Vector position{};
    DYN_tdst_Dynamics dyn{};
    DYN_tdst_PathConstraint* path = nullptr;
};

::testing::AssertionResult Eq(const MATH_tdst_Vector& want, const MATH_tdst_Vector& got, float tol = 1e-5f)
{
    // The bound is inclusive, so a tolerance of 0 demands equal components. A NaN component fails,
    // since its comparison is false.
    if (std::fabs(want.x - got.x) <= tol && std::fabs(want.y - got.y) <= tol && std::fabs(want.z - got.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want (" << want.x << ", " << want.y << ", " << want.z << ") got ("
                                         << got.x << ", " << got.y << ", " << got.z << ")";
}

} // namespace

TEST_F(PathFixture, CreatedRecordIsZeroed)
{
    EXPECT_EQ(DYN_C_ConstraintNone, path->ul_Kind);
    EXPECT_TRUE(Eq({0, 0, 0}, path->st_Axis, 0));
    // Both fields are dirtied first, so the checks after DYN_InitPathConstraint cannot pass on
    // what creation left.
    path->ul_Kind = DYN_C_ConstraintSegment;
    path->st_Axis = {1, 0, 0};
    EXPECT_EQ(path, DYN_InitPathConstraint(path));
    EXPECT_EQ(DYN_C_ConstraintNone, path->ul_Kind);
    EXPECT_TRUE(Eq({0, 0, 0}, path->st_Axis, 0));
}

TEST_F(PathFixture, SegmentModeProjectsPositionAndSpeed)
{
    // On the segment from x = 0 to x = 10, the first row has v = (1, 1, 0) x 2 = (2, 2, 0), keeps
    // 2 along the axis and stores 2 / 2 = 1. Rows two and three start beyond an end and are
    // clamped to x = 0 and x = 10. In the last two, a tiny speed and a factor of 0 leave
    // st_Momentum as it was. The tiny values still exceed the 1e-5 tolerance, so zeroing them
    // would fail.
    const struct
    {
        MATH_tdst_Vector position, speed;
        float factor;
        MATH_tdst_Vector wantPosition, wantSpeed;
    } cases[] = {
        {{3, 2, 0}, {1, 1, 0}, 2.0f, {3, 0, 0}, {1, 0, 0}},
        {{-4, 1, 1}, {-3, 5, 7}, 0.5f, {0, 0, 0}, {-3, 0, 0}},
        {{12, 0, 0}, {0, 2, 0}, 1.0f, {10, 0, 0}, {0, 0, 0}},
        {{5, 0, 0}, {0.00005f, -0.0001f, 0.00002f}, 1.0f, {5, 0, 0}, {0.00005f, -0.0001f, 0.00002f}},
        {{5, 0, 0}, {300, 300, 0}, 0.0f, {5, 0, 0}, {300, 300, 0}},
    };
    path->ul_Kind = DYN_C_ConstraintSegment;
    path->st_A = {0, 0, 0};
    path->st_B = {10, 0, 0};
    for (const auto& c : cases)
    {
        position = c.position;
        dyn.st_Momentum = c.speed;
        dyn.f_InvMass = c.factor;
        DYN_ApplyPathConstraint(&dyn, 0);
        EXPECT_TRUE(Eq(c.wantPosition, position)) << "from " << c.position.x << "," << c.position.y;
        EXPECT_TRUE(Eq(c.wantSpeed, dyn.st_Momentum)) << "speed " << c.speed.x << "," << c.speed.y;
        // The path is not reset between rows, so from the second row on the axis was already set
        // before the call.
        EXPECT_TRUE(Eq({1, 0, 0}, path->st_Axis));
    }
}

TEST_F(PathFixture, DiagonalSegmentKeepsTheSpeedAlongIt)
{
    path->ul_Kind = DYN_C_ConstraintSegment;
    path->st_A = {1, 1, 1};
    path->st_B = {4, 5, 1};  // axis (0.6, 0.8, 0)
    position = {2, 3, 7};
    dyn.st_Momentum = {1, 0, 3};
    dyn.f_InvMass = 4.0f;
    DYN_ApplyPathConstraint(&dyn, 0);
    EXPECT_TRUE(Eq({0.6f, 0.8f, 0}, path->st_Axis));
    // v = (4, 0, 12); v . axis = 2.4; stored = axis x 2.4 / 4.
    EXPECT_TRUE(Eq({0.36f, 0.48f, 0}, dyn.st_Momentum));
    // From A to the start is (1, 2, 6), and its dot product with the axis is 0.6 + 1.6 = 2.2. That
    // lies within the length of 5, so nothing is clamped.
    EXPECT_TRUE(Eq({1 + 0.6f * 2.2f, 1 + 0.8f * 2.2f, 1}, position));
}

TEST_F(PathFixture, DegenerateSegmentKeepsThePreviousAxis)
{
    path->ul_Kind = DYN_C_ConstraintSegment;
    // With A equal to B there is no direction to derive, and the object lands on that single
    // point. The axis is still zero from creation.
    path->st_A = path->st_B = {2, 2, 2};
    position = {5, 5, 5};
    dyn.st_Momentum = {1, 2, 3};
    dyn.f_InvMass = 1.0f;
    DYN_ApplyPathConstraint(&dyn, 0);
    EXPECT_TRUE(Eq({2, 2, 2}, position));
    EXPECT_TRUE(Eq({1, 2, 3}, dyn.st_Momentum)) << "no axis yet: the speed stays";

    // The second call finds this axis and keeps it. The speed (1, 2, 3), untouched by the first
    // call, then shrinks to its z part.
    path->st_Axis = {0, 0, 1};
    DYN_ApplyPathConstraint(&dyn, 0);
    EXPECT_TRUE(Eq({0, 0, 1}, path->st_Axis));
    EXPECT_TRUE(Eq({0, 0, 3}, dyn.st_Momentum));
}

TEST_F(PathFixture, ArcModeFollowsTheFittedCurve)
{
    // The fitted curve runs from A' (radius 2 toward A) through a vertex nearer
    // the origin to B'.
    path->ul_Kind = DYN_C_ConstraintPath;
    path->st_A = {5, 0, 0};
    path->st_B = {0, 5, 0};
    path->st_C = {0, 0, 0};
    path->f_Parameter = 2.0f;
    const MATH_tdst_Vector starts[] = {{2, 0.5f, 0}, {1, 1, 3}, {0.2f, 1.9f, -1}};
    for (const MATH_tdst_Vector& start : starts)
    {
        MATH_tdst_Vector wantPoint, tangent;
        // The expected point and tangent are computed by MATH_FitParabolaFrame, so this loop
        // checks agreement with that function, not the shape of the curve.
        MATH_FitParabolaFrame(&wantPoint, &tangent, &start, &path->st_A, &path->st_B, &path->st_C, 2.0f);
        position = start;
        dyn.st_Momentum = {0.5f, 3, 1};
        dyn.f_InvMass = 2.0f;
        DYN_ApplyPathConstraint(&dyn, 0);
        EXPECT_TRUE(Eq(wantPoint, position));
        EXPECT_NEAR(1.0f, MATH_f_NormVector(&path->st_Axis), 1e-5f);
        // The tangent is divided by its length because it need not be a unit vector. A result of 1
        // means the same direction, sign included.
        EXPECT_NEAR(1.0f, MATH_f_DotProduct(&tangent, &path->st_Axis) / MATH_f_NormVector(&tangent), 1e-5f);
        // v = (1, 6, 2): only its component along the axis remains, over the factor.
        MATH_tdst_Vector v = {1, 6, 2}, want;
        MATH_ScaleVector(&want, &path->st_Axis, MATH_f_DotProduct(&v, &path->st_Axis) / 2.0f);
        EXPECT_TRUE(Eq(want, dyn.st_Momentum));
    }
    // A' itself stays put and its tangent points along the radius there.
    position = {2, 0, 0};
    DYN_ApplyPathConstraint(&dyn, 0);
    EXPECT_TRUE(Eq({2, 0, 0}, position, 1e-4f));
    // Either direction along the radius is accepted here, hence the absolute value.
    EXPECT_NEAR(1.0f, std::fabs(path->st_Axis.x), 1e-4f);
}

TEST_F(PathFixture, ModeZeroDoesNothing)
{
    position = {3, 4, 5};
    dyn.st_Momentum = {1, 1, 1};
    dyn.f_InvMass = 1.0f;
    DYN_ApplyPathConstraint(&dyn, 0);
    // The kind is still DYN_C_ConstraintNone from creation, and a tolerance of 0 lets no rounding
    // through.
    EXPECT_TRUE(Eq({3, 4, 5}, position, 0));
    EXPECT_TRUE(Eq({1, 1, 1}, dyn.st_Momentum, 0));
}
