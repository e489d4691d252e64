// The math functions through the interpreter: tables of scalar, random,
// vector and geometry cases, references written back, the tolerance.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmath.h"
#include "engine/OBJects/OBJgameobject.h"
#include "platform/crt/CRTrand.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"
#include "support/AIArgs.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
constexpr float kPi = 3.1415927f;
using V = MATH_tdst_Vector;

// Test fixture that runs one math function per call: the helpers assemble a node list of arguments
// plus function id, run it to the end, then check the type of the row left on top before popping
// it. A function that answers a float where an int is due therefore fails even if the number
// agrees.
class AIMath : public AITest
{
protected:
    void TearDown() override
    {
        // The tolerance is global state that one test sets to 0.5. Left in place, it would change
        // later results such as IsNearlyZero of 0.0001, so it is put back after each test.
        AI_ResetEpsilon();
        AITest::TearDown();
    }
    /// Calls id on the arguments; expects exactly one value pushed.
    void Call(uint16_t id, const std::vector<AIArg>& args)
    {
        AINodeAssembler a;
        AIPushArgs(a, args);
        a.Func(id);
        RunToEnd(a.Finish());
        // ASSERT_EQ returns from the enclosing function without a value, so Call must stay void;
        // the typed helpers below fetch the result themselves.
        ASSERT_EQ(AI_gi_StackDepth, 1) << "0x" << std::hex << id;
    }
    int32_t Int(uint16_t id, const std::vector<AIArg>& args)
    {
        Call(id, args);
        EXPECT_EQ(TopRow(), AI_Cw_RowInt);
        return AI_TakeInt();
    }
    float Float(uint16_t id, const std::vector<AIArg>& args)
    {
        Call(id, args);
        EXPECT_EQ(TopRow(), AI_Cw_RowFloat);
        return AI_TakeFloat();
    }
    V Vec(uint16_t id, const std::vector<AIArg>& args)
    {
        Call(id, args);
        EXPECT_EQ(TopRow(), AI_Cw_RowVector);
        V v;
        AI_TakeVector(&v.x);
        return v;
    }
};

// The tolerance applies to each component separately, not to the distance between the vectors. A
// failure prints both vectors whole, so one wrong axis can be read in context.
void ExpectNear(const V& actual, const V& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << ": " << actual << " for " << expected;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << ": " << actual << " for " << expected;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << ": " << actual << " for " << expected;
}

TEST_F(AIMath, IntegerFunctions)
{
    struct Case
    {
        const char* what;
        uint16_t id;
        // The C++ type of each literal picks the kind of node pushed: 33 goes in as an int, 2.5f
        // as a float, V{...} as a vector. Dropping an f suffix or a decimal point therefore
        // changes what is tested.
        std::vector<AIArg> args;
        int32_t expected;
    } cases[] = {
        {"SetBit wraps the bit at 32", 0x1798, {0, 33}, 2},
        {"SetBit takes 2.5 as 2 (ties to even)", 0x1798, {0, 2.5f}, 4},
        {"ClearBit", 0x1799, {7, 1}, 5},
        {"TestBit set", 0x179a, {4, 2}, 1},
        {"TestBit bit 31", 0x179a, {INT_MIN, 31}, 1},
        {"ToggleBit", 0x1801, {1, 0}, 0},
        {"AbsInt of the lowest stays", 0x17dc, {INT_MIN}, INT_MIN},
        {"AbsInt", 0x17dc, {-5}, 5},
        {"SignInt 0", 0x17f9, {0}, 0},
        {"SignInt negative", 0x17f9, {-9}, -1},
        {"ModInt keeps the sign of a", 0x17fd, {-7, 3}, -1},
        {"ModInt by 0", 0x17fd, {5, 0}, 0},
        {"ModInt lowest by -1", 0x17fd, {INT_MIN, -1}, 0},
        {"IsNearlyZero is strict", 0x17e8, {0.0001f}, 0},
        {"IsNearlyZero below", 0x17e8, {-0.00009f}, 1},
        {"IsWithin", 0x17f7, {-0.5f, 0.6f}, 1},
        {"NearlyEqual", 0x1809, {1.0f, 1.2f, 0.1f}, 0},
        {"IsZeroVector takes -0", 0x17dd, {V{-0.0f, 0.0f, 0.0f}}, 1},
        {"IsNullVector includes its bound", 0x17de, {V{0.0001f, 0.0f, 0.0f}}, 1},
        {"IsNullVector", 0x17de, {V{0.0f, 0.0002f, 0.0f}}, 0},
        {"IsSmallVector", 0x17f6, {V{0.5f, -0.5f, 0.1f}, 0.5f}, 1},
        {"EqualVectorEps", 0x1808, {V{1, 2, 3}, V{1.05f, 2, 3}, 0.1f}, 1},
        {"IsInBox in either order", 0x180e, {V{2, 2, 2}, V{0, 0, 0}, V{2, 1, 0}}, 1},
        {"IsInBox outside", 0x180e, {V{0, 0, 0}, V{2, 2, 2}, V{2, 1, 2.1f}}, 0},
    };
    // Some rows traced: bit 33 wraps to 33 - 32 = 1, so SetBit on 0 gives 1 << 1 = 2. ModInt by 0
    // and of INT_MIN by -1 are undefined for the C++ % operator, so the table pins both to 0.
    // IsInBox takes the point last and counts a point on a face, such as (2, 1, 0), as inside. The
    // rows around 0.0001 hold only with the default tolerance.
    for (const Case& c : cases) EXPECT_EQ(Int(c.id, c.args), c.expected) << c.what;
}

// Two conventions here differ from the integer table or from common practice. Sign of 0 is 1 while
// SignInt of 0 is 0, and Clamp compares with the maximum before the minimum: 5 with min 10 and max
// 0 gives 0, where testing the minimum first would give 10.
TEST_F(AIMath, FloatFunctions)
{
    struct Case
    {
        const char* what;
        uint16_t id;
        std::vector<AIArg> args;
        float expected;
    } cases[] = {
        {"Sign of 0", 0x17f8, {0.0f}, 1.0f},
        {"Sign of -0", 0x17f8, {-0.0f}, 1.0f},
        {"Sign negative", 0x17f8, {-2.0f}, -1.0f},
        {"ModFloat", 0x1804, {-7.5f, 2.0f}, -1.5f},
        {"RoundToStep tie down", 0x17ee, {2.5f, 1.0f}, 2.0f},
        {"RoundToStep tie up", 0x17ee, {3.5f, 1.0f}, 4.0f},
        {"RoundToStep zero step", 0x17ee, {7.25f, 0.0f}, 7.25f},
        {"RoundToStep of 0.5", 0x17ee, {1.3f, 0.5f}, 1.5f},
        {"Clamp tests the max first", 0x17e5, {5.0f, 10.0f, 0.0f}, 0.0f},
        {"Clamp below", 0x17e5, {-1.0f, 0.0f, 10.0f}, 0.0f},
        {"Lerp clamps t", 0x17f5, {2.0f, 4.0f, 1.5f}, 4.0f},
        {"Lerp", 0x17f5, {2.0f, 4.0f, 0.25f}, 2.5f},
        {"Min", 0x17e6, {2.0f, -1.0f}, -1.0f},
        {"Max of ints", 0x17e7, {2, 3}, 3.0f},
        {"Abs", 0x17db, {-2.5f}, 2.5f},
        {"Sqrt", 0x17fa, {9.0f}, 3.0f},
        {"Log10", 0x17fc, {1000.0f}, 3.0f},
        {"Pow", 0x1813, {2.0f, 10.0f}, 1024.0f},
        {"VectorNorm", 0x17d4, {V{3, 4, 0}}, 5.0f},
        {"SqrNorm", 0x1814, {V{3, 4, 0}}, 25.0f},
        {"Distance", 0x17d6, {V{1, 1, 1}, V{1, 4, 5}}, 5.0f},
        {"DotProduct", 0x17d7, {V{1, 2, 3}, V{4, -5, 6}}, 12.0f},
        {"CosAngle with a null vector", 0x17f3, {V{0, 0, 0}, V{1, 0, 0}}, 0.0f},
        {"Angle with a null vector", 0x17f1, {V{0, 0, 0}, V{1, 0, 0}}, kPi / 2},
        {"Angle of opposites", 0x17f1, {V{2, 0, 0}, V{-1, 0, 0}}, kPi},
        {"SignedAngle about +z", 0x17f2, {V{1, 0, 0}, V{0, 1, 0}, V{0, 0, 1}}, kPi / 2},
        {"SignedAngle about -z", 0x17f2, {V{1, 0, 0}, V{0, 1, 0}, V{0, 0, -1}}, -kPi / 2},
        {"SignedAngle of opposites", 0x17f2, {V{1, 0, 0}, V{-1, 0, 0}, V{0, 0, -1}}, kPi},
        {"SignedAngle of equals", 0x17f2, {V{0, 1, 0}, V{0, 2, 0}, V{0, 0, 1}}, 0.0f},
        {"AngleSign", 0x17f4, {V{1, 0, 0}, V{1, 1, 0}, V{0, 0, -1}}, -std::sqrt(0.5f)},
        {"AngleSign with a null axis", 0x17f4, {V{1, 0, 0}, V{1, 1, 0}, V{0, 0, 0}}, std::sqrt(0.5f)},
        {"DistanceToLine", 0x17df, {V{1, 5, 0}, V{0, 0, 0}, V{4, 0, 0}}, 5.0f},
        {"DistanceToLine of equal points", 0x17df, {V{3, 4, 0}, V{0, 0, 0}, V{0, 0, 0}}, 5.0f},
    };
    // RoundToStep rounds the quotient with ties to even: 2.5 / 1 goes to 2, 3.5 / 1 to 4, and 1.3
    // / 0.5 = 2.6 goes to 3 steps, or 1.5. A null vector counts as cosine 0, hence the angle of pi
    // / 2. Near 1024 floats lie further apart than 1e-5, so Pow has to be exact.
    for (const Case& c : cases) EXPECT_NEAR(Float(c.id, c.args), c.expected, 1e-5f) << c.what;
}

TEST_F(AIMath, VectorFunctions)
{
    // Length of (1, 1, 0). That vector lies 45 degrees from the cone's axis, so the cone case
    // turns it back to pi / 8 and keeps this length.
    const float r = std::sqrt(2.0f);
    // Time of the intercept: the target starts at (10, 0, 0) and moves by (0, 1, 0), the pursuer
    // leaves the origin at speed 2. They meet when 100 + t * t = 4 * t * t, so t is about 5.77 and
    // the meeting point is (10, t, 0).
    const float t = std::sqrt(100.0f / 3.0f);  // |(10, t, 0)| = 2t
    struct Case
    {
        const char* what;
        uint16_t id;
        std::vector<AIArg> args;
        // Worked rows: Bezier at 0.5 weighs its points 0.25, 0.5 and 0.25, so x = 0.25 + 1 + 1 =
        // 2.25. FrameToWorld gives (-1, -2, 3) because the frame's y axis runs against the second
        // argument. The point moved along its own normal ends at z = 5 - 10 * 2 = -15, with 10 the
        // dot product and 1 the divisor.
        V expected;
    } cases[] = {
        {"CrossProduct", 0x17d8, {V{1, 0, 0}, V{0, 1, 0}}, V{0, 0, 1}},
        {"Normalize", 0x17d5, {V{3, 4, 0}}, V{0.6f, 0.8f, 0}},
        {"Normalize the null vector", 0x17d5, {V{0, 0, 0}}, V{0, 0, 0}},
        {"BlendVector clamps", 0x17eb, {V{0, 0, 0}, V{2, 4, 6}, 2.0f}, V{2, 4, 6}},
        {"BlendDirections halfway", 0x17f0, {V{1, 0, 0}, V{0, 1, 0}, 0.5f}, V{r / 2, r / 2, 0}},
        {"ProjectVector", 0x180f, {V{3, 4, 5}, V{0, 1, 0}}, V{0, 4, 0}},
        {"Bezier at 0", 0x1815, {0.0f, V{1, 0, 0}, V{2, 2, 0}, V{4, 0, 0}}, V{1, 0, 0}},
        {"Bezier at 1", 0x1815, {1.0f, V{1, 0, 0}, V{2, 2, 0}, V{4, 0, 0}}, V{4, 0, 0}},
        {"Bezier at 0.5", 0x1815, {0.5f, V{1, 0, 0}, V{2, 2, 0}, V{4, 0, 0}}, V{2.25f, 1, 0}},
        {"Rotate about (0, 0, 2)", 0x17fe, {V{1, 0, 0}, V{0, 0, 2}, kPi / 2}, V{0, 1, 0}},
        {"Rotate about a null axis", 0x17fe, {V{1, 0, 0}, V{0, 0, 0}, kPi / 2}, V{1, 0, 0}},
        {"Rotate keeps the parallel part", 0x17fe, {V{1, 0, 3}, V{0, 0, 1}, kPi}, V{-1, 0, 3}},
        {"Cone: inside stays", 0x1800, {V{2, 0.1f, 0}, V{1, 0, 0}, 0.5f, 0}, V{2, 0.1f, 0}},
        {"Cone: inside made unit", 0x1800, {V{2, 0, 0}, V{1, 0, 0}, 0.5f, 4}, V{1, 0, 0}},
        {"Cone: outside keeps the length", 0x1800, {V{1, 1, 0}, V{3, 0, 0}, kPi / 8, 0},
         V{r * std::cos(kPi / 8), r * std::sin(kPi / 8), 0}},
        {"Cone: outside, v taken as unit", 0x1800, {V{0.6f, 0.8f, 0}, V{1, 0, 0}, kPi / 8, 2},
         V{std::cos(kPi / 8), std::sin(kPi / 8), 0}},
        {"FrameToWorld", 0x17e4, {V{1, 2, 3}, V{0, 1, 0}, V{0, 0, 1}}, V{-1, -2, 3}},
        {"ClosestPointOnLine unclamped", 0x17e0, {V{5, 2, 0}, V{0, 0, 0}, V{2, 0, 0}}, V{5, 0, 0}},
        {"ClosestPointOnSegment clamps", 0x17e1, {V{5, 2, 0}, V{0, 0, 0}, V{2, 0, 0}}, V{2, 0, 0}},
        {"Inset, short segment", 0x1811, {V{0, 0, 0}, V{0, 0, 0}, V{3, 0, 0}, 1.0f}, V{1.5f, 0, 0}},
        {"Inset near a", 0x1811, {V{0.5f, 1, 0}, V{0, 0, 0}, V{10, 0, 0}, 1.0f}, V{1, 0, 0}},
        {"Inset in the middle", 0x1811, {V{4, 1, 0}, V{0, 0, 0}, V{10, 0, 0}, 1.0f}, V{4, 0, 0}},
        {"Segment crosses the plane", 0x180a, {V{0, 0, 1}, V{0, 0, 1}, V{1, 1, 0}, V{1, 1, 4}}, V{1, 1, 1}},
        {"Segment on one side", 0x180a, {V{0, 0, 1}, V{0, 0, 1}, V{1, 1, 2}, V{1, 1, 4}}, V{0, 0, 0}},
        {"Line on one side still meets", 0x180b, {V{0, 0, 1}, V{0, 0, 1}, V{1, 1, 2}, V{1, 1, 4}}, V{1, 1, 1}},
        {"Line parallel", 0x180b, {V{0, 0, 1}, V{0, 0, 1}, V{1, 1, 2}, V{2, 1, 2}}, V{0, 0, 0}},
        {"Point onto a plane", 0x180c, {V{1, 1, 5}, V{0, 0, 1}, V{0, 0, 1}, V{1, 0, -1}}, V{5, 1, 1}},
        {"Point, direction parallel", 0x180c, {V{1, 1, 5}, V{0, 0, 1}, V{0, 0, 1}, V{1, 0, 0}}, V{1, 1, 5}},
        {"Point, the normal itself as direction: g = 1", 0x180d, {V{1, 1, 5}, V{0, 0, 2}, V{0, 0, 2}}, V{1, 1, -15}},
        {"Point along a direction", 0x180d, {V{1, 1, 5}, V{0, 0, 2}, V{0, 0, 1}}, V{1, 1, 0}},
        {"Intercept, target at rest", 0x1810, {V{0, 0, 0}, V{10, 0, 0}, 2.0f, V{0, 0, 0}}, V{10, 0, 0}},
        {"Intercept", 0x1810, {V{0, 0, 0}, V{10, 0, 0}, 2.0f, V{0, 1, 0}}, V{10, t, 0}},
        {"Intercept, pursuer too slow", 0x1810, {V{0, 0, 0}, V{10, 0, 0}, 1.0f, V{3, 0, 0}}, V{10, 0, 0}},
        {"Intercept, equal speeds", 0x1810, {V{0, 0, 0}, V{10, 0, 0}, 1.0f, V{0, 1, 0}}, V{10, 0, 0}},
    };
    // Cases without a solution have fixed answers, which scripts see as ordinary vectors: a plane
    // that is not met gives the null vector, a direction parallel to the plane gives the point
    // back, and an intercept that cannot happen gives the target's present position.
    for (const Case& c : cases) ExpectNear(Vec(c.id, c.args), c.expected, 1e-4f, c.what);
}

TEST_F(AIMath, RandomDrawsFollowTheEnginesGenerator)
{
    // These are the well-known first values of the Microsoft C runtime's rand after seeding with
    // 1. The first is (1 * 214013 + 2531011) >> 16 = 41, which the cases below use as a known
    // small draw.
    CRT_srand(1);
    const int32_t first[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t d : first) EXPECT_EQ(CRT_rand(), d);
    // The draw index of the first 32767 after seeding with 1.
    CRT_srand(1);
    // Counts the draws that come before the first 32767, so that seeding again and discarding this
    // many leaves 32767 as the next one.
    int64_t top = 0;
    while (CRT_rand() != 32767) ++top;
    struct Case
    {
        int32_t a, b;
        bool atTop;  // draw 32767, else draw 41
        // The result is a + draw * (b - a) / 32767 in integers, and the top draw, which would land
        // on b, gives b - 1: 0..10 gives 9 and 5..0 gives -1. The 41ll keeps the product in 64
        // bits: 82000000000 / 32767 = 2502517. In the last row the span of 4000000000 does not fit
        // in 32 bits either.
        int32_t expected;
    } cases[] = {
        {0, 10, true, 9},     {5, 0, true, -1},   {0, 10, false, 0},   {5, 0, false, 5},
        {3, 3, false, 3},     {0, 2000000000, false, int32_t(41ll * 2000000000 / 32767)},
        {-2000000000, 2000000000, true, 1999999999},
    };
    for (const Case& c : cases)
    {
        // Seeding again for each case makes it independent of how many draws the earlier ones
        // took.
        CRT_srand(1);
        for (int64_t i = 0; c.atTop && i < top; ++i) CRT_rand();
        EXPECT_EQ(Int(0x179e, {c.a, c.b}), c.expected) << c.a << ".." << c.b << (c.atTop ? " at 32767" : " at 41");
        // Read after the call to see whether it consumed a draw. With equal bounds the generator
        // must still stand at 41; had the call drawn, this would be 18467.
        const int32_t next = CRT_rand();
        if (c.a == c.b)
        {
            EXPECT_EQ(next, 41) << "equal bounds take no draw";
        }
    }
    CRT_srand(1);
    // Equal float bounds must take no draw either: the next check relies on it, since it expects
    // 41 from the same seeding. The range 0..32767 there maps a draw to itself.
    EXPECT_EQ(Float(0x179d, {2.0f, 2.0f}), 2.0f);
    EXPECT_FLOAT_EQ(Float(0x179d, {0.0f, 32767.0f}), 41.0f) << "the first draw";
    // The arguments are mean, step, max and min, in that order. In the row after this one the
    // range 3 - 1 = 2 is smaller than the step of 4, so no whole step fits and min comes back.
    EXPECT_EQ(Float(0x17ff, {5.0f, 0.0f, 10.0f, 0.0f}), 0.0f) << "a zero step gives min";
    EXPECT_EQ(Float(0x17ff, {5.0f, 4.0f, 3.0f, 1.0f}), 1.0f) << "less than a step gives min";
    double sum = 0;
    // The generator was seeded above, so these 2000 values are the same on each run and the bound
    // on the average cannot fail by chance.
    for (int i = 0; i < 2000; ++i)
    {
        const float v = Float(0x17ff, {6.0f, 0.5f, 10.0f, 2.0f});
        // Exact comparison is fine here, because multiples of 0.5 in 2..10 have exact float
        // values.
        EXPECT_EQ(std::fmod(v - 2.0f, 0.5f), 0.0f);
        ASSERT_TRUE(v >= 2.0f && v <= 10.0f) << v;
        sum += v;
    }
    EXPECT_NEAR(sum / 2000, 6.0, 0.1) << "the draws average the mean";
}

// Functions that take a reference give their result through the variable and push nothing for it.
// The test places the start value in the script's local stack, passes its byte offset and type,
// and reads the same bytes afterwards.
TEST_F(AIMath, ReferencesWriteTheirVariables)
{
    struct Case
    {
        const char* what;
        uint16_t id;
        V start;
        std::vector<float> extra;
        V expected;
    } cases[] = {
        {"NormalizeInPlace", 0x1802, V{0, 3, 4}, {}, V{0, 0.6f, 0.8f}},
        {"NormalizeInPlace of null", 0x1802, V{0, 0, 0}, {}, V{0, 0, 0}},
        {"NormalizeHorizontal", 0x1803, V{3, 4, 9}, {}, V{0.6f, 0.8f, 0}},
        {"SetVectorNorm", 0x17ec, V{0, 3, 4}, {10.0f}, V{0, 6, 8}},
        {"SetVectorNorm of null", 0x17ec, V{0, 0, 0}, {10.0f}, V{0, 0, 0}},
        {"SetNullVector", 0x17ed, V{1, 2, 3}, {}, V{0, 0, 0}},
        {"RoundVectorToStep", 0x17ef, V{0.74f, -1.26f, 2.5f}, {0.5f}, V{0.5f, -1.5f, 2.5f}},
    };
    // Locals belong to a running actor, so one is made current before the local stack is filled.
    RunAs(Actor());
    for (const Case& c : cases)
    {
        std::memcpy(AI_gac_LocalStack + 16, &c.start, sizeof c.start);
        AINodeAssembler a;
        a.Local(16, ai::Vector);
        for (float f : c.extra) a.ConstF(f);
        a.Func(c.id);
        RunToEnd(a.Finish());
        // Nothing may remain on the stack: a value pushed besides the write would upset the nodes
        // that follow in a script.
        EXPECT_EQ(AI_gi_StackDepth, 0) << c.what;
        V v;
        std::memcpy(&v, AI_gac_LocalStack + 16, sizeof v);
        // Worked rows: NormalizeHorizontal drops z before measuring, so (3, 4, 9) is divided by 5
        // and gives (0.6, 0.8, 0). RoundVectorToStep turns -1.26 / 0.5 = -2.52 into -3 steps, or
        // -1.5.
        ExpectNear(v, c.expected, 1e-5f, c.what);
    }
    // Both outputs of the sphere test and of the orientation blend.
    AINodeAssembler s;
    // The output references come before the inputs. The vector fills bytes 0 to 11, so the float
    // starts at 12 and the two do not overlap.
    s.Local(0, ai::Vector).Local(12, ai::Float);
    AIPushArgs(s, {V{-5, 0, 0}, V{5, 0, 0}, V{0, 0, 0}, 1.0f});
    s.Func(0x1807);
    RunToEnd(s.Finish());
    // Takes the hit flag off the stack; the point and distance arrive through the references. From
    // x = -5 towards 5 the unit sphere is first met at x = -1, after 4 units.
    EXPECT_NE(AI_TakeInt(), 0);
    ExpectNear(*reinterpret_cast<V*>(AI_gac_LocalStack), V{-1, 0, 0}, 1e-5f, "hit point");
    EXPECT_FLOAT_EQ(AI_FloatOf(AI_gac_LocalStack + 12), 4.0f);
    // At the ends of the blend the result must equal the first or the second orientation, whatever
    // curve is followed between them.
    for (float t : {0.0f, 1.0f})
    {
        AINodeAssembler b;
        b.Local(0, ai::Vector).Local(12, ai::Vector);
        AIPushArgs(b, {V{0, 1, 0}, V{0, 0, 1}, V{1, 0, 0}, V{0, 0, 1}, t});
        b.Func(0x17e3);
        RunToEnd(b.Finish());
        ExpectNear(*reinterpret_cast<V*>(AI_gac_LocalStack), t == 0 ? V{0, 1, 0} : V{1, 0, 0}, 1e-5f, "sight");
        ExpectNear(*reinterpret_cast<V*>(AI_gac_LocalStack + 12), V{0, 0, 1}, 1e-5f, "up");
    }
}

TEST_F(AIMath, AReferenceToAValueOfAnotherSizeIsFatal)
{
    RunAs(Actor());
    AINodeAssembler a;
    // NormalizeInPlace writes a whole vector of 12 bytes, so a reference to a 4-byte int must stop
    // the script before the write reaches the neighbouring locals.
    a.Local(0, ai::Int).Func(0x1802);
    EXPECT_EQ(RunFatal(a.Finish()), "AI Engine Error: a reference argument of another type");
}

TEST_F(AIMath, ObjectFramesUseTheFunctionObjectsMatrix)
{
    OBJ_tdst_GameObject* self = Actor();
    OBJ_tdst_GameObject* turned = Actor();
    RunAs(self);
    MATH_tdst_Matrix* m = &turned->pst_Matrices[0];
    // A quarter turn about z with an offset of 10 along x: local x points along world y, and local
    // y along world -x.
    m->I = V{0, 1, 0};
    m->J = V{-1, 0, 0};
    m->K = V{0, 0, 1};
    m->T = V{10, 0, 0};
    m->lType |= MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation;
    struct Case
    {
        uint16_t id;
        V in, expected;
    } cases[] = {{0x17da, V{1, 0, 0}, V{0, 1, 0}}, {0x1816, V{1, 0, 0}, V{10, 1, 0}}, {0x17d9, V{0, 1, 0}, V{1, 0, 0}}};
    // With this matrix 0x17da turns a local direction into I = (0, 1, 0), 0x1816 adds the
    // translation and gives (10, 1, 0), and 0x17d9 goes back from world to local, so (0, 1, 0)
    // becomes (1, 0, 0).
    for (const Case& c : cases)
    {
        AINodeAssembler a;
        AIPushArgs(a, {c.in, turned});
        // CallOn makes the object pushed last the function object for this one call, so the matrix
        // used is that of the turned actor, not of the running one.
        a.Key(ai::CallOn).Func(c.id);
        RunToEnd(a.Finish());
        V v;
        AI_TakeVector(&v.x);
        ExpectNear(v, c.expected, 1e-6f, "frame");
        // The switch must end with the call; otherwise later functions in the script would act on
        // the wrong object.
        EXPECT_EQ(AI_gpst_FuncGameObject, self);
    }
}

TEST_F(AIMath, TheToleranceIsSetAndPutBackByTheWorldReset)
{
    AINodeAssembler a;
    a.ConstF(0.5f).Func(0x17e9);
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_gi_StackDepth, 0);
    EXPECT_EQ(Float(0x17ea, {}), 0.5f);
    // 0.4 passes only under the raised tolerance, and the vector test that follows puts two
    // components exactly on the bound of 0.5, one of them negative.
    EXPECT_EQ(Int(0x17e8, {0.4f}), 1);
    EXPECT_EQ(Int(0x17de, {V{0.5f, 0, -0.5f}}), 1);
    // A script's change to the tolerance must not outlive the world: both the getter and the
    // comparison have to show 0.0001 again.
    AI_ResetWorldState();
    EXPECT_EQ(Float(0x17ea, {}), 0.0001f);
    EXPECT_EQ(Int(0x17e8, {0.4f}), 0);
}
}  // namespace
