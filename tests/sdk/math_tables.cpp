// Fast functions, rounding, noise tables and the solvers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHnoise.h"
#include "sdk/MATHs/MATHsolve.h"
#include "math_support.h"

using namespace mathtest;

namespace
{

// GoogleTest builds a new fixture for each test, so rng restarts from its fixed seed and a failing
// run number can be reproduced. MATH_Init runs before each test body, which puts the tables and
// the CRT_rand sequence in the same state whichever tests ran earlier.
class MathTables : public ::testing::Test
{
protected:
    void SetUp() override { MATH_Init(); }
    Rng rng;
};

// Rebuilds a float from a table entry: the low 23 bits are the fraction behind an implied 1. For
// example 0x800000 with exponent -1 has a zero fraction and one carry, so it gives 1.0 * 2^0 = 1.
float FromMantissa(uint32_t mantissa, int exponent)
{
    // An entry may carry 0x800000, which bumps the exponent by one.
    return std::ldexp(1.0f + static_cast<float>(mantissa & 0x7FFFFF) / 8388608.0f, exponent + int(mantissa >> 23));
}

} // namespace

TEST_F(MathTables, FastSqrtHoldsTenBitsOverManyMagnitudes)
{
    for (int run = 0; run < 20000; ++run)
    {
        // Drawing the exponent apart from the mantissa gives small and large magnitudes equal
        // weight, and covers both odd and even exponents.
        float x = std::ldexp(rng.Uniform(1.0f, 2.0f), rng.Int(-60, 60));
        float got = MATH_f_FastSqrt(x), want = std::sqrt(x);
        ASSERT_NEAR(want, got, want / 1024.0f) << "x " << x;  // 10 bits
    }
    // Exact comparison: on powers of four the relative tolerance above is not good enough.
    EXPECT_EQ(2.0f, MATH_f_FastSqrt(4.0f));
    EXPECT_EQ(1.0f, MATH_f_FastSqrt(1.0f));
}

TEST_F(MathTables, ReciprocalTablesRebuildTheirFunctions)
{
    for (int i = 0; i < 1024; ++i)
    {
        // Entry i stands for the mantissa m = 1 + i/1024, which runs from 1 up to just under 2.
        double m = 1.0 + i / 1024.0;
        // 1/m lies in (0.5, 1], hence the exponent -1. At i = 512, m is 1.5 and 1/m is 1.3333 *
        // 2^-1; only i = 0 reaches 1 and needs the carry.
        ASSERT_NEAR(1.0 / m, FromMantissa(MATH_gaul_RecTable[i], -1), 1e-6) << "i " << i;
        // For m below 2 this root stays above 1, so with exponent -1 each entry of the first half
        // has to carry 0x800000.
        ASSERT_NEAR(std::sqrt(2.0 / m), FromMantissa(MATH_gaul_RecSqrtTable[i], -1), 1e-6) << "i " << i;
        ASSERT_NEAR(2.0 / std::sqrt(m), FromMantissa(MATH_gaul_RecSqrtTable[1024 + i], 0), 1e-6) << "i " << i;
    }
    // The 1e-6 tolerance would also accept 0x7FFFFF, which rebuilds to 0.99999994 here and
    // 1.9999999 in the second table. These two checks demand the exact carry.
    EXPECT_EQ(0x800000u, MATH_gaul_RecTable[0]);
    EXPECT_EQ(0x800000u, MATH_gaul_RecSqrtTable[1024]);
}

TEST_F(MathTables, FastSineAndCosineStayWithinOneTableStep)
{
    // One turn has 1024 entries, about 0.00614 radians apart. Sine and cosine have a slope of at
    // most 1, so taking the nearest entry errs by at most half a step; 0.51 and 1e-5 leave room
    // for float rounding.
    const float step = 2.0f * 3.14159265f / 1024.0f;
    for (int run = 0; run < 20000; ++run)
    {
        float x = rng.Uniform(-50.0f, 50.0f);
        ASSERT_NEAR(std::sin(x), MATH_f_FastSin(x), step * 0.51f + 1e-5f) << "x " << x;
        ASSERT_NEAR(std::cos(x), MATH_f_FastCos(x), step * 0.51f + 1e-5f) << "x " << x;
    }
    // A small negative angle wraps to the end of the table.
    EXPECT_EQ(MATH_gaf_SinTable[1022], MATH_f_FastSin(-0.01f));
    // -0.01 is -1.63 steps, which rounds to -2 and wraps to 1024 - 2 = 1022. The sign is checked
    // apart from the table, since the comparison above would hold for a wrong table too.
    EXPECT_LT(MATH_f_FastSin(-0.01f), 0.0f);
    // A cosine is the sine a quarter turn further on, and a quarter of 1024 entries is 256.
    EXPECT_EQ(MATH_gaf_SinTable[256], MATH_f_FastCos(0.0f));
}

TEST_F(MathTables, RoundingGoesToNearestEven)
{
    // The halves here are exact in a float, so they are true ties: 1.5 and 2.5 both go to 2, and
    // 123456.5 goes down to the even 123456.
    const struct
    {
        float in;
        int32_t out;
    } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-2.5f, -2}, {-2.6f, -3}, {3.49f, 3}, {-0.4f, 0}, {123456.5f, 123456}};
    for (const auto& c : cases) EXPECT_EQ(c.out, MATH_l_RoundToInt(c.in)) << "in " << c.in;
    // The vector is rounded to four decimals. -0.00004 is -0.4 ten-thousandths and becomes 0,
    // while 2.00005 is about 20000.5 of them and has to come back as 2, not 2.0001.
    MATH_tdst_Vector v = {1.23456f, -0.00004f, 2.00005f}, r;
    MATH_RoundVector(&r, &v);
    EXPECT_NEAR(1.2346f, r.x, 1e-6f);
    EXPECT_EQ(0.0f, r.y);
    EXPECT_NEAR(2.0f, r.z, 1e-6f);
}

TEST_F(MathTables, TruncationGoesTowardZeroAndOutsideTheRangeGivesTheIndefiniteInteger)
{
    // 2147483520 is the largest float below 2^31 and still converts. -2^31 is in range too, so its
    // INT32_MIN is the true result; from 2^31 upward, below -2^31 and for NaN the same value marks
    // failure. A plain C++ cast is undefined for those inputs.
    const struct
    {
        float in;
        int32_t out;
    } truncs[] = {{2.9f, 2},           {-2.9f, -2},        {-0.5f, 0},         {2147483520.0f, 2147483520},
                  {-2147483648.0f, INT32_MIN}, {2147483648.0f, INT32_MIN}, {-3e9f, INT32_MIN},
                  {INFINITY, INT32_MIN}, {-INFINITY, INT32_MIN}, {NAN, INT32_MIN}};
    for (const auto& c : truncs) EXPECT_EQ(c.out, MATH_l_TruncToInt(c.in)) << "in " << c.in;
}

TEST_F(MathTables, NoiseTablesAreStableAndWellFormed)
{
    std::vector<unsigned char> first(sizeof(MATH_gst_Noise));
    std::memcpy(first.data(), &MATH_gst_Noise, first.size());
    int firstDraws[4];
    // These draws record where MATH_Init left the generator, to be compared after the second init.
    for (int& d : firstDraws) d = CRT_rand();

    // Zeroed first, so that the comparison below passes only if MATH_Init really fills the tables
    // again.
    std::memset(&MATH_gst_Noise, 0, sizeof(MATH_gst_Noise));
    MATH_Init();
    EXPECT_EQ(0, std::memcmp(first.data(), &MATH_gst_Noise, first.size()));
    for (int d : firstDraws) EXPECT_EQ(d, CRT_rand());

    const MATH_tdst_NoiseTables& t = MATH_gst_Noise;
    // Sorting a copy shows that the first 256 entries are a permutation: a duplicate would push
    // some index away from its own value.
    std::vector<int32_t> perm(t.p, t.p + 256);
    std::sort(perm.begin(), perm.end());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(i, perm[i]);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_GE(t.g1[i], -1.0f);
        ASSERT_LT(t.g1[i], 1.0f);
        ASSERT_NEAR(1.0f, std::hypot(t.g2[i][0], t.g2[i][1]), 1e-5f) << i;
        ASSERT_NEAR(1.0f, std::sqrt(t.g3[i][0] * t.g3[i][0] + t.g3[i][1] * t.g3[i][1] + t.g3[i][2] * t.g3[i][2]), 1e-5f)
            << i;
    }
    // Entries 256 to 513 repeat entries 0 to 257, so a sum of indices up to 513 can be looked up
    // without wrapping it first.
    for (int i = 0; i < 258; ++i)
    {
        ASSERT_EQ(t.p[i], t.p[256 + i]);
        ASSERT_EQ(t.g1[i], t.g1[256 + i]);
        ASSERT_EQ(t.g3[i][2], t.g3[256 + i][2]);
    }
}

TEST_F(MathTables, NoiseDrawsComeFromTheEngineGeneratorSeededWithOne)
{
    // Each of the 256 gradient rows draws 1 + 2 + 3 values, then the shuffle
    // draws 255: the generator must stand exactly that far past srand(1).
    int afterInit = CRT_rand();
    // Replays the sequence from the seed. The draw kept in g1First is number one, so the loop
    // starts at 1 and brings the total to 256 * 6 + 255 = 1791; the next draw must then equal the
    // one taken after MATH_Init.
    CRT_srand(1);
    int g1First = CRT_rand();
    for (int i = 1; i < 256 * 6 + 255; ++i) CRT_rand();
    EXPECT_EQ(afterInit, CRT_rand());
    // Maps a draw into [-1, 1): 300 gives 44 / 256 = 0.171875.
    EXPECT_EQ(static_cast<float>(g1First % 512 - 256) / 256.0f, MATH_gst_Noise.g1[0]);
}

TEST_F(MathTables, ThirdDegreeEdgeCases)
{
    // The cubic is x^3 + a x^2 + b x + c, and kind counts its distinct real roots. x^3 - 3x + 2 =
    // (x + 2)(x - 1)^2 gives 2, with the double root stored twice; with a single value all three
    // components hold it.
    const struct
    {
        float a, b, c;
        int kind;
        float r0, r1, r2;  // expected order
    } cases[] = {{0, -3, 2, 2, -2, 1, 1}, {0, 0, -8, 1, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 0}, {-3, 3, -1, 1, 1, 1, 1}};
    for (const auto& c : cases)
    {
        MATH_tdst_Vector r;
        EXPECT_EQ(c.kind, MATH_SolveThirdDegree(c.a, c.b, c.c, &r)) << c.a << " " << c.b << " " << c.c;
        EXPECT_NEAR(c.r0, r.x, 1e-4f);
        EXPECT_NEAR(c.r1, r.y, 1e-4f);
        EXPECT_NEAR(c.r2, r.z, 1e-4f);
    }
    MATH_tdst_Vector r;
    EXPECT_EQ(3, MATH_SolveThirdDegree(0, -1, 0, &r));
    // Three distinct roots are compared sorted, as their order is not part of the check.
    std::vector<float> roots = {r.x, r.y, r.z};
    std::sort(roots.begin(), roots.end());
    EXPECT_NEAR(-1.0f, roots[0], 1e-5f);
    EXPECT_NEAR(0.0f, roots[1], 1e-5f);
    EXPECT_NEAR(1.0f, roots[2], 1e-5f);
}

TEST_F(MathTables, ThirdDegreeFindsRootsItWasBuiltFrom)
{
    for (int run = 0; run < 3000; ++run)
    {
        // Three distinct real roots.
        float r[3] = {rng.Uniform(-5, -2), rng.Uniform(-1, 1), rng.Uniform(2, 5)};
        // Coefficients from the expanded product (x - r0)(x - r1)(x - r2). The three ranges keep
        // the roots at least 1 apart, well clear of a double root, and already in ascending order.
        float a = -(r[0] + r[1] + r[2]), b = r[0] * r[1] + r[0] * r[2] + r[1] * r[2], c = -r[0] * r[1] * r[2];
        MATH_tdst_Vector out;
        ASSERT_EQ(3, MATH_SolveThirdDegree(a, b, c, &out)) << a << " " << b << " " << c;
        std::vector<float> got = {out.x, out.y, out.z};
        std::sort(got.begin(), got.end());
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(r[i], got[i], 2e-3f) << "run " << run << " root " << i;

        // One real root s and a complex pair u +- iv: (x - s)(x^2 - 2u x + u^2 + v^2).
        float s = rng.Uniform(-4, 4), u = rng.Uniform(-2, 2), v = rng.Uniform(1, 3), n = u * u + v * v;
        // The product above multiplied out. v is at least 1, so the pair stays off the real axis
        // and exactly one real root must be reported.
        ASSERT_EQ(1, MATH_SolveThirdDegree(-(s + 2 * u), n + 2 * u * s, -s * n, &out));
        // Single-precision Cardano loses digits to cancellation here.
        ASSERT_NEAR(s, out.x, 1e-2f) << "run " << run;
        ASSERT_EQ(out.x, out.z);
    }
}

TEST_F(MathTables, ClosestPointOnParabolaMatchesADenseSearch)
{
    for (int run = 0; run < 1000; ++run)
    {
        float k = rng.Uniform(-2, 2), c = rng.Uniform(-3, 3);
        // Nearly flat curves are skipped; k = 0 has its own check after the loop.
        if (std::fabs(k) < 0.05f) continue;
        MATH_tdst_Vector p = {rng.Uniform(-4, 4), rng.Uniform(-4, 4), 0}, out;
        MATH_ClosestPointOnParabola(&out, &p, k, c);
        double best = 1e30;
        for (double x = -8; x <= 8; x += 0.0005)
        {
            double y = k * x * x + c;
            best = std::min(best, (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y));
        }
        double got = (out.x - p.x) * (out.x - p.x) + (out.y - p.y) * (out.y - p.y);
        // The point must lie on the curve, otherwise returning p itself would pass the distance
        // check with 0.
        ASSERT_NEAR(k * out.x * out.x + c, out.y, 1e-4f);
        // One-sided, because the grid can only overestimate the true minimum and the solver may
        // well beat it.
        ASSERT_LE(got, best + 1e-3) << "run " << run << " k " << k << " c " << c << " p " << p.x << "," << p.y;
    }
    MATH_tdst_Vector p = {3, 7, 9}, out;
    MATH_ClosestPointOnParabola(&out, &p, 0.0f, 2.0f);
    EXPECT_TRUE(out.x == 3 && out.y == 2 && out.z == 0);
}

TEST_F(MathTables, SegmentNearestPoints)
{
    const MATH_tdst_Vector A = {0, 0, 0}, B = {10, 0, 0};
    // With r = 0 the plain function runs; otherwise the result stays r away from both ends, so 0.5
    // with r = 1 gives 1. With r = 2.6 the result is the midpoint 5, not 2.6, while r = 2 still
    // clamps to 2.
    const struct
    {
        MATH_tdst_Vector p;
        float r;
        float x;  // expected x of the result (y = z = 0)
    } cases[] = {{{-5, 3, 0}, 0, 0},  {{15, -2, 1}, 0, 10}, {{4, 8, 0}, 0, 4},  {{0.5f, 1, 0}, 1, 1},
                 {{9.5f, 1, 0}, 1, 9}, {{4, 1, 0}, 1, 4},    {{1, 0, 0}, 2.6f, 5}, {{-3, 0, 0}, 2, 2}};
    for (const auto& c : cases)
    {
        MATH_tdst_Vector out;
        if (c.r == 0)
            MATH_ClosestPointOnSegment(&out, &c.p, &A, &B);
        else
            MATH_ClosestPointOnSegmentInset(&out, &c.p, &A, &B, c.r);
        EXPECT_NEAR(c.x, out.x, 1e-5f) << "p " << c.p.x << "," << c.p.y << " r " << c.r;
        EXPECT_EQ(0.0f, out.y);
        EXPECT_EQ(0.0f, out.z);
    }
    MATH_tdst_Vector out, p = {3, 3, 3};
    MATH_ClosestPointOnSegment(&out, &p, &A, &A);
    EXPECT_TRUE(out.x == 0 && out.y == 0 && out.z == 0) << "a point segment gives its point";
}

TEST_F(MathTables, ArcFitPassesThroughBothEndsAtTheRadius)
{
    // Points on the arc's ends come back as themselves, with a tangent.
    for (int run = 0; run < 500; ++run)
    {
        MATH_tdst_Vector O = rng.Vector(10), A = rng.Vector(10), B = rng.Vector(10), a, b, Ar, point, tangent;
        MATH_SubVector(&a, &A, &O);
        MATH_SubVector(&b, &B, &O);
        MATH_NormalizeVector(&a, &a);
        MATH_NormalizeVector(&b, &b);
        // The limit of 0.7 drops angles below about 46 degrees and also those above about 134,
        // where a + b gets short and the mid direction below becomes imprecise.
        if (std::fabs(MATH_f_DotProduct(&a, &b)) > 0.7f) continue;  // narrow arcs are ill-conditioned in floats
        float r = rng.Uniform(1, 5);
        MATH_AddScaleVector(&Ar, &O, &a, r);
        MATH_FitParabolaFrame(&point, &tangent, &Ar, &A, &B, &O, r);
        // The single-precision solver with its absolute 1e-5 discriminant
        // tolerance misses by up to a few hundredths near a double root.
        ASSERT_LT((V(point) - V(Ar)).norm(), 0.05 * r) << "run " << run << " r " << r;
        ASSERT_GT(MATH_f_NormVector(&tangent), 0.5f);
        // The arc is symmetric: the midpoint direction lands on its apex,
        // whose tangent runs along b - a.
        MATH_tdst_Vector mid, apex, ba;
        MATH_AddVector(&mid, &a, &b);
        MATH_NormalizeVector(&mid, &mid);
        // The query point sits at half the radius, so it is off the arc and only its direction
        // from O leads to the apex.
        MATH_AddScaleVector(&mid, &O, &mid, 0.5f * r);
        MATH_FitParabolaFrame(&apex, &tangent, &mid, &A, &B, &O, r);
        MATH_SubVector(&ba, &b, &a);
        Eigen::Vector3d tn = V(tangent).normalized(), bn = V(ba).normalized();
        // 0.999 allows about 2.6 degrees, and the sign matters: the tangent has to point from A's
        // side to B's.
        ASSERT_GT(tn.dot(bn), 0.999) << "run " << run;
    }
}

TEST_F(MathTables, BlendDirectionsMatchesEigenTurns)
{
    for (int run = 0; run < 3000; ++run)
    {
        MATH_tdst_Vector a = rng.Vector(5), b = rng.Vector(5), out;
        // Draws outside 0 to 1 check that the blend clamps t, as the reference does with tc.
        float t = rng.Uniform(-0.2f, 1.2f);
        MATH_BlendDirections(&a, &b, t, &out);
        double tc = std::clamp(double(t), 0.0, 1.0);
        Eigen::Vector3d ea = V(a), eb = V(b);
        Eigen::Quaterniond q = Eigen::Quaterniond::FromTwoVectors(ea, eb);
        Eigen::Quaterniond part = Eigen::Quaterniond::Identity().slerp(tc, q);
        // The direction turns by the fraction tc of the shortest arc while the length goes
        // linearly from |a| to |b|.
        Eigen::Vector3d expected = (part * ea.normalized()) * (ea.norm() + (eb.norm() - ea.norm()) * tc);
        ASSERT_LT((expected - V(out)).norm(), 1e-4 * std::max(1.0, expected.norm())) << "run " << run << " t " << t;
    }
    const MATH_tdst_Vector x = {2, 0, 0}, nx = {-4, 0, 0}, nul = {0, 0, 0};
    MATH_tdst_Vector out;
    // A null vector has no direction, so the other one's is used while the length still blends: 0
    // to 4 at 0.5 gives 2, and 2 to 0 gives 1.
    MATH_BlendDirections(&nul, &nx, 0.5f, &out);
    EXPECT_TRUE(Near(Eigen::Vector3d(-2, 0, 0), out));
    MATH_BlendDirections(&x, &nul, 0.5f, &out);
    EXPECT_TRUE(Near(Eigen::Vector3d(1, 0, 0), out));
    // Opposite directions turn about an axis perpendicular to a.
    MATH_BlendDirections(&x, &nx, 0.5f, &out);
    // Half of a 180 degree turn leaves nothing along x. The turning axis is not unique, so only x
    // and the length (2 + 4) / 2 = 3 are checked.
    EXPECT_NEAR(0.0f, out.x, 1e-5f);
    EXPECT_NEAR(3.0f, MATH_f_NormVector(&out), 1e-5f);
    MATH_BlendDirections(&nul, &nul, 0.5f, &out);
    EXPECT_TRUE(out.x == 0 && out.y == 0 && out.z == 0);
}

TEST_F(MathTables, ProjectionAlongADirectionLandsOnThePlane)
{
    for (int run = 0; run < 2000; ++run)
    {
        MATH_tdst_Vector p = rng.Vector(10), o = rng.Vector(10), n = rng.Vector(1), d = rng.Vector(1), out, rel, moved;
        // The step along d is divided by n·d, so nearly parallel directions would magnify float
        // errors beyond the tolerances.
        if (std::fabs(MATH_f_DotProduct(&n, &d)) < 0.1f) continue;
        MATH_ProjectPointOnPlaneAlongDir(&out, &p, &o, &n, &d);
        MATH_SubVector(&rel, &out, &o);
        ASSERT_NEAR(0.0f, MATH_f_DotProduct(&rel, &n), 1e-3f);
        MATH_SubVector(&moved, &out, &p);
        MATH_tdst_Vector cross;
        MATH_CrossProduct(&cross, &moved, &d);
        // A zero cross product means the displacement is parallel to d.
        ASSERT_LT(MATH_f_NormVector(&cross), 1e-3f) << "moved along d only";
    }
    // Here n·d is 0 and no point along d can be found; the 7s show whether out was written.
    MATH_tdst_Vector p = {1, 2, 3}, n = {0, 0, 1}, d = {1, 0, 0}, out = {7, 7, 7};
    MATH_ProjectPointAlongDir(&out, &p, &n, &d);
    EXPECT_EQ(7.0f, out.x) << "a direction along the plane leaves out alone";
}
