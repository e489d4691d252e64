// Intersection primitives: a table of the cases whose exact answer matters
// to the callers, and random cases against double-precision references where
// only cases within 1e-4 of a boundary may disagree.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <span>

#include "collision/COLintersect.h"

namespace
{
typedef MATH_tdst_Vector V;

V Vec(float x, float y, float z)
{
    V v;
    MATH_InitVector(&v, x, y, z);
    return v;
}

// ------------------------------------------------------------ cases

TEST(ColIntersect, RayHitBoxInsideAndFaceAxes)
{
    const V box[2] = {Vec(0, 0, 0), Vec(1, 1, 1)};
    // The result tells how the ray met the box: 0 for a miss, 1 for an origin inside or on a face,
    // and 2, 3 or 4 for a hit on an x, y or z face. With an origin inside, the distance is -1 and
    // not 0, so callers can tell the two apart.
    struct Case
    {
        V o, d;
        int result;
        float t;
    };
    const Case cases[] = {
        {Vec(0.5f, 0.5f, 0.5f), Vec(1, 0, 0), 1, -1.0f},  // inside
        {Vec(0, 0.5f, 0.5f), Vec(0, 0, 1), 1, -1.0f},     // on a face counts as inside
        {Vec(-2, 0.5f, 0.5f), Vec(1, 0, 0), 2, 2.0f},     // x face
        {Vec(0.5f, -3, 0.5f), Vec(0, 1, 0), 3, 3.0f},     // y face
        {Vec(0.5f, 0.5f, 5), Vec(0, 0, -1), 4, 4.0f},     // z face from above
        {Vec(-2, 1.5f, 0.5f), Vec(1, 0, 0), 0, 0},        // parallel outside the y slab
        {Vec(-2, 0.5f, 0.5f), Vec(-1, 0, 0), 0, 0},       // pointing away
        {Vec(-20, 0.5f, 0.5f), Vec(1, 0, 0), 0, 0},       // beyond the max distance
    };
    for (const Case& c : cases)
    {
        float t = 99;
        V p;
        EXPECT_EQ(COL_RayHitBox(&c.o, &c.d, box, &p, 10.0f, &t), c.result) << c.o.x << " " << c.o.y << " " << c.o.z;
        // The distance is compared for hits alone. The test makes no promise about what it holds
        // after a miss.
        if (c.result) { EXPECT_EQ(t, c.t); }
    }
}

TEST(ColIntersect, RayFromSphereSurfaceIsCastNormally)
{
    const float sphere[4] = {0, 0, 0, 1};
    // The origin lies exactly on the surface and the ray points inwards. Being on the surface does
    // not count as inside here, unlike the box test above, so the answer is an ordinary hit at
    // distance 0.
    const V o = Vec(1, 0, 0), in = Vec(-1, 0, 0);
    float d = 99;
    V p;
    ASSERT_EQ(COL_RayHitSphere(&o, &in, sphere, &p, 10, &d), 1);
    EXPECT_EQ(d, 0.0f);  // not the -1 of an origin inside
    const V inside = Vec(0.5f, 0, 0);
    ASSERT_EQ(COL_RayHitSphere(&inside, &in, sphere, &p, 10, &d), 1);
    EXPECT_EQ(d, -1.0f);
}

TEST(ColIntersect, TouchingSpheresApartTouchingBoxesOverlap)
{
    const V a = Vec(0, 0, 0), b = Vec(2, 0, 0);
    // The centres are 2 apart and the radii add up to 2. The sphere test is strict, so touching is
    // no overlap, while the boxes below share the plane x 1 and do overlap.
    EXPECT_EQ(COL_SpheresOverlap(&a, 1, &b, 1), 0);
    EXPECT_EQ(COL_SpheresOverlap(&a, 1, &b, 1.001f), 1);
    const V mina = Vec(0, 0, 0), maxa = Vec(1, 1, 1), minb = Vec(1, 0, 0), maxb = Vec(2, 1, 1);
    EXPECT_EQ(COL_BoxesOverlap(&mina, &maxa, &minb, &maxb), 1);
    const V minc = Vec(1.001f, 0, 0);
    EXPECT_EQ(COL_BoxesOverlap(&mina, &maxa, &minc, &maxb), 0);
}

TEST(ColIntersect, SegmentMeetingTriangleAtAnEndMisses)
{
    const V v0 = Vec(0, 0, 0), v1 = Vec(2, 0, 0), v2 = Vec(0, 2, 0), n = Vec(0, 0, 1);
    // The first point lies in the triangle's plane. A segment that starts or ends there has not
    // crossed the plane, so it misses from either end. The one from z 1 to z -1 crosses it and
    // hits.
    const V onPlane = Vec(0.5f, 0.5f, 0), above = Vec(0.5f, 0.5f, 1), below = Vec(0.5f, 0.5f, -1);
    V p;
    int32_t edge = -1;
    EXPECT_EQ(COL_SegmentHitsTriangle(&onPlane, &above, &v0, &v1, &v2, &n, &p, &edge), 0);
    EXPECT_EQ(COL_SegmentHitsTriangle(&above, &onPlane, &v0, &v1, &v2, &n, &p, &edge), 0);
    EXPECT_EQ(COL_SegmentHitsTriangle(&above, &below, &v0, &v1, &v2, &n, &p, &edge), 1);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    const V out = Vec(3, 3, 1), outBelow = Vec(3, 3, -1);
    EXPECT_EQ(COL_SegmentHitsTriangle(&out, &outBelow, &v0, &v1, &v2, &n, &p, &edge), 0);
    // The point (3, 3) is on the right side of the two edges along the axes but beyond the slanted
    // one from v1 to v2, which has index 1.
    EXPECT_EQ(edge, 1);
}

TEST(ColIntersect, PointInTriangleDropsTheDominantAxis)
{
    // 0.6 exceeds 1/sqrt(3): x is dropped and the triangle is seen on yz,
    // where it is not degenerate (on xy it would be).
    const V v0 = Vec(0, 0, 0), v1 = Vec(0, 1, 0), v2 = Vec(0, 0, 1), n = Vec(0.6f, 0.6f, 0.53f);
    // The x of 5 plays no part once that axis is dropped: what counts is (0.2, 0.2), whose sum is
    // below 1. The function does not check that the point lies in the plane, so callers must hand
    // it one that does.
    const V p = Vec(5, 0.2f, 0.2f);
    int32_t edge = -1;
    EXPECT_TRUE(COL_PointInTriangle(&p, &v0, &v1, &v2, &n, &edge));
    const V q = Vec(5, 0.8f, 0.8f);
    EXPECT_FALSE(COL_PointInTriangle(&q, &v0, &v1, &v2, &n, &edge));
    EXPECT_EQ(edge, 1);
}

TEST(ColIntersect, SegmentSphereRootsLargerFirst)
{
    const V a = Vec(-2, 0, 0), b = Vec(2, 0, 0), c = Vec(0, 0, 0);
    float t1 = 0, t2 = 0;
    V p1, p2;
    // The segment is 4 long and enters the sphere at x -1, t 0.25, and leaves at x 1, t 0.75. The
    // exit comes out first, so a caller that wants the entry has to take t2 when two roots are
    // returned, and t1 when there is one.
    ASSERT_EQ(COL_SegmentHitsSphereRoots(&a, &b, &c, 1, &t1, &t2, &p1, &p2), 2);
    EXPECT_FLOAT_EQ(t1, 0.75f);
    EXPECT_FLOAT_EQ(t2, 0.25f);
    EXPECT_FLOAT_EQ(p1.x, 1.0f);
    // Only the smaller root inside: reported as the first.
    const V shortEnd = Vec(0, 0, 0);
    ASSERT_EQ(COL_SegmentHitsSphereRoots(&a, &shortEnd, &c, 1, &t1, &t2, &p1, &p2), 1);
    EXPECT_FLOAT_EQ(p1.x, -1.0f);
}

TEST(ColIntersect, SphereTouchingOnlyACornerGivesAnEdgeEnd)
{
    const V v0 = Vec(0, 0, 0), v1 = Vec(1, 0, 0), v2 = Vec(0, 1, 0), n = Vec(0, 0, 1);
    // The nearest point is the corner v1, about 0.707 away and so within 0.8.
    const V c = Vec(1.5f, -0.5f, 0);
    V p;
    uint32_t kind = 0;
    ASSERT_EQ(COL_SphereTouchesTriangle(&c, 0.8f, &v0, &v1, &v2, &n, &p, &kind), 1);
    // 0x2 names the edge from v0 to v1, and the added 0x1 marks that the point is an end of it.
    // Since 0x1 alone stands for the face, a caller has to compare the whole value and not test
    // that bit.
    EXPECT_EQ(kind, 0x2u | 0x1u);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 0.0f);
    // Over the face: kind 1.
    const V over = Vec(0.2f, 0.2f, 0.5f);
    ASSERT_EQ(COL_SphereTouchesTriangle(&over, 0.8f, &v0, &v1, &v2, &n, &p, &kind), 1);
    EXPECT_EQ(kind, 1u);
    // Across the middle of edge v1-v2, the foot of the perpendicular.
    const V side = Vec(0.8f, 0.8f, 0);
    ASSERT_EQ(COL_SphereTouchesTriangle(&side, 0.5f, &v0, &v1, &v2, &n, &p, &kind), 1);
    EXPECT_EQ(kind, 0x8u);
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
}

// When the point is off the face, the farthest corner is left out and the edge between the other
// two is used. For (1, 1, 0) that corner is v0 at 1.41, against 1 for the others, so the edge
// v1-v2 answers with kind 8 and the foot (0.5, 0.5, 0).
TEST(ColIntersect, ClosestPointOnTriangleUsesTheEdgeOppositeTheFarthestCorner)
{
    const V v0 = Vec(0, 0, 0), v1 = Vec(1, 0, 0), v2 = Vec(0, 1, 0), n = Vec(0, 0, 1);
    struct Case
    {
        V p;
        uint32_t kind;
        V out;
    };
    const Case cases[] = {{Vec(0.2f, 0.2f, 0), 1, Vec(0.2f, 0.2f, 0)},
                          {Vec(1, 1, 0), 8, Vec(0.5f, 0.5f, 0)},
                          {Vec(-1, 0.5f, 0), 4, Vec(0, 0.5f, 0)},
                          {Vec(0.5f, -1, 0), 2, Vec(0.5f, 0, 0)}};
    for (const Case& c : cases)
    {
        V out;
        uint32_t kind = 0;
        COL_ClosestPointOnTriangle(&v0, &v1, &v2, &n, &c.p, &out, &kind);
        EXPECT_EQ(kind, c.kind);
        EXPECT_NEAR(out.x, c.out.x, 1e-6f);
        EXPECT_NEAR(out.y, c.out.y, 1e-6f);
    }
}

TEST(ColIntersect, SegmentMeetsSphereKinds)
{
    const V c = Vec(0, 0, 0);
    // Result 1 gives the point of the segment nearest to the centre, not where it enters: in the
    // first case x is 0, while the surface is crossed at about -0.866. Results 2 and 3 give back
    // the end that lies inside, a or b.
    struct Case
    {
        V a, b;
        int result;
        V point;
    };
    const Case cases[] = {
        {Vec(-2, 0.5f, 0), Vec(2, 0.5f, 0), 1, Vec(0, 0.5f, 0)},  // a outside: foot
        {Vec(0.5f, 0, 0), Vec(2, 0, 0), 2, Vec(0.5f, 0, 0)},      // a inside
        {Vec(-2, 0, 0), Vec(-0.5f, 0, 0), 3, Vec(-0.5f, 0, 0)},   // ends inside
        {Vec(-3, 0, 0), Vec(-2, 0, 0), 0, Vec(0, 0, 0)},          // short of it
        {Vec(2, 0, 0), Vec(3, 0, 0), 0, Vec(0, 0, 0)},            // behind a
        {Vec(-2, 2, 0), Vec(2, 2, 0), 0, Vec(0, 0, 0)},           // passes by
    };
    for (const Case& k : cases)
    {
        // Starts from a value far from the expected points, so a hit that forgot to write its
        // point would be noticed.
        V p = Vec(9, 9, 9);
        EXPECT_EQ(COL_SegmentMeetsSphere(&k.a, &k.b, &c, 1, &p), k.result);
        if (k.result) { EXPECT_TRUE(std::fabs(p.x - k.point.x) < 1e-6f && std::fabs(p.y - k.point.y) < 1e-6f); }
    }
}

TEST(ColIntersect, ObbCornersAndBounds)
{
    COL_tdst_OBB b{};
    b.st_Center = Vec(1, 2, 3);
    // The box is turned a quarter about z: its first axis runs along y and its second along -x.
    // The half size of 2 therefore spreads in x, and that of 1 in y.
    b.ast_Axis[0] = Vec(0, 1, 0);
    b.ast_Axis[1] = Vec(-1, 0, 0);
    b.ast_Axis[2] = Vec(0, 0, 1);
    b.af_Half[0] = 1, b.af_Half[1] = 2, b.af_Half[2] = 3;
    V c[8];
    COL_OBB_GetCorners(c, &b);
    // (-,-,-): centre - 1 y + 2 x - 3 z.
    EXPECT_EQ(c[0].x, 3.0f);
    EXPECT_EQ(c[0].y, 1.0f);
    EXPECT_EQ(c[0].z, 0.0f);
    // This corner has the plus sign on the first two axes: x is 1 - 2 = -1 and y is 2 + 1 = 3.
    EXPECT_EQ(c[6].x, -1.0f);
    EXPECT_EQ(c[6].y, 3.0f);
    V bounds[2];
    COL_OBB_GetBounds(bounds, &b);
    // Mind the order: these bounds come maximum first, while the box given to COL_RayHitBox has
    // its minimum first.
    EXPECT_EQ(bounds[0].x, 3.0f);  // maximum first
    EXPECT_EQ(bounds[1].x, -1.0f);
    EXPECT_EQ(bounds[0].z, 6.0f);
    EXPECT_EQ(bounds[1].z, 0.0f);
}

TEST(ColIntersect, CylinderTests)
{
    const V c = Vec(0, 0, 0);
    // Within reach vertically by no more than the sphere radius.
    const V s = Vec(0.5f, 0, 2.5f);
    // The cylinder reaches 2 above its centre, so the sphere's centre at 2.5 is 0.5 beyond the
    // end. A radius of 0.6 bridges that and 0.4 does not.
    EXPECT_EQ(COL_CylinderHitsSphere(&c, 1, 2, &s, 0.6f), 1);
    EXPECT_EQ(COL_CylinderHitsSphere(&c, 1, 2, &s, 0.4f), 0);
    const V far = Vec(2, 0, 0);
    EXPECT_EQ(COL_CylinderHitsSphere(&c, 1, 2, &far, 0.9f), 0);
    const V b = Vec(1.5f, 1.5f, 3);
    // The axes are about 2.12 apart, which radii 1 and 1.2 cover and 1 and 1 do not. Vertically 3
    // equals 2 + 1, so cylinders that just touch at the ends count as overlapping.
    EXPECT_EQ(COL_CylindersOverlap(&c, 1, 2, &b, 1.2f, 1), 1);
    EXPECT_EQ(COL_CylindersOverlap(&c, 1, 2, &b, 1.0f, 1), 0);
    // Ray across the axis from the side; parallel rays are refused.
    const V o = Vec(-5, 0, 0.5f), dir = Vec(1, 0, 0), up = Vec(0, 0, 1);
    float t = 0, h = 0;
    V p;
    ASSERT_EQ(COL_RayHitsCylinder(&o, &dir, &c, &up, 1, 1, 100, &t, &p, &h), 1);
    // The ray starts at x -5 and meets the side at x -1, after 4 units. The height is measured
    // from the centre along the axis and carries a sign.
    EXPECT_FLOAT_EQ(t, 4.0f);
    EXPECT_FLOAT_EQ(h, 0.5f);
    const V low = Vec(-5, 0, -0.5f);
    EXPECT_EQ(COL_RayHitsCylinder(&low, &dir, &c, &up, 1, 1, 100, &t, &p, &h), 1);
    // The same ray at height -0.5 is a hit for the plain test, which covers both halves, but not
    // for this one, which accepts heights from the centre upwards.
    EXPECT_EQ(COL_RayHitsCylinderUp(&low, &dir, &c, &up, 1, 1, 100, &t, &p, &h), 0);
    const V top = Vec(0, 0, 5), down = Vec(0, 0, -1);
    EXPECT_EQ(COL_RayHitsCylinder(&top, &down, &c, &up, 1, 1, 100, &t, &p, &h), 0);
}

TEST(ColIntersect, SphereBoxContactCastsThenFallsBackOnTheNearestPoint)
{
    const V min = Vec(0, 0, 0), max = Vec(1, 1, 1);
    const V prev = Vec(-2, 0.5f, 0.5f), now = Vec(0.2f, 0.5f, 0.5f), motion = Vec(1, 0, 0);
    V n, p;
    uint32_t kind = 0;
    ASSERT_EQ(COL_SphereBoxContact(&now, 0.3f, &min, &max, &prev, &motion, &n, &p, &kind), 1);
    // The low part of the kind tells how the contact was found: 0x210 by casting from the previous
    // position along the motion, 0x220 by the nearest point. The cast from x -2 meets the face at
    // x 0, so the normal points back along -x.
    EXPECT_EQ(kind, 0x210u);
    EXPECT_EQ(n.x, -1.0f);
    const V still = Vec(0, 0, 0), near = Vec(1.2f, 0.5f, 0.5f);
    // Without motion there is nothing to cast. The nearest point is (1, 0.5, 0.5), 0.2 away and
    // within the radius of 0.3, and the normal points from it to the centre.
    ASSERT_EQ(COL_SphereBoxContact(&near, 0.3f, &min, &max, &near, &still, &n, &p, &kind), 1);
    EXPECT_EQ(kind, 0x220u);
    EXPECT_FLOAT_EQ(n.x, 1.0f);
    const V inside = Vec(0.5f, 0.5f, 0.5f);
    // With the centre inside the box and no motion, the nearest point is the centre itself and
    // yields no direction for a normal. The test expects no contact.
    EXPECT_EQ(COL_SphereBoxContact(&inside, 0.3f, &min, &max, &inside, &still, &n, &p, &kind), 0);
}

TEST(ColIntersect, SegmentAgainstPlaneAndRectangle)
{
    COL_tdst_Rect r{};
    r.st_Origin = Vec(0, 0, 0), r.st_Normal = Vec(0, 0, 1), r.st_U = Vec(2, 0, 0), r.st_V = Vec(0, 1, 0);
    const V d = Vec(0, 0, -2);
    const V in = Vec(1.5f, 0.5f, 1), edgeU = Vec(2, 0.5f, 1), origin = Vec(0, 0, 1);
    // Positions are measured as fractions of the two sides. (1.5, 0.5) gives 0.75 and 0.5. The
    // origin, 0 and 0, belongs to the rectangle, but a fraction of 1 does not, so rectangles laid
    // side by side do not both claim their common edge.
    EXPECT_EQ(COL_SegmentHitsRect(&in, &d, &r), 1);
    EXPECT_EQ(COL_SegmentHitsRect(&edgeU, &d, &r), 0);  // a < 1
    EXPECT_EQ(COL_SegmentHitsRect(&origin, &d, &r), 1);
    const V flat = Vec(1, 0, 0);
    EXPECT_EQ(COL_SegmentHitsRect(&in, &flat, &r), 0);
    V bounds[2];
    COL_Rect_GetBounds(bounds, &r);
    EXPECT_EQ(bounds[0].x, 2.0f);
    EXPECT_EQ(bounds[1].x, 0.0f);
}

TEST(ColIntersect, SphereInCone)
{
    const V apex = Vec(0, 0, 0), axis = Vec(0, 0, 1);
    const float angle = 0.5f;
    const V inside = Vec(0, 0, 5), beside = Vec(5, 0, 1), behind = Vec(0, 0, -0.5f), farBehind = Vec(0, 0, -3);
    EXPECT_EQ(COL_SphereInCone(&inside, 0.1f, &apex, &axis, 0, angle), 1);
    EXPECT_EQ(COL_SphereInCone(&beside, 0.1f, &apex, &axis, 0, angle), 0);
    // The centre is behind the apex, yet the sphere of radius 1 reaches over it from 0.5 away. At
    // distance 3, in the next line, it no longer does.
    EXPECT_EQ(COL_SphereInCone(&behind, 1.0f, &apex, &axis, 0, angle), 1);  // holds the apex
    EXPECT_EQ(COL_SphereInCone(&farBehind, 1.0f, &apex, &axis, 0, angle), 0);
}

// ------------------------------------------------------------ random cases

constexpr int kCases = 100000;
// The tested functions work in float and the references in double, so close to a boundary either
// answer is acceptable. Cases this near are set aside instead of being compared.
constexpr double kBand = 1e-4;

// The references have their own double arithmetic and do not use the float vector library, so an
// error there cannot hide on both sides of a comparison.
struct D3
{
    double x, y, z;
};
D3 D(const V& v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(D3 a) { return std::sqrt(dot(a, a)); }
double comp(D3 a, int i) { return i == 0 ? a.x : i == 1 ? a.y : a.z; }

/// Tells the reference's verdict: 1 or 0, or -1 for a case within the band.
int Verdict(bool tight, bool loose)
{
    // The tight test is the stricter of the two. If both agree the verdict is firm, and if just
    // the loose one passes the case lies in the band.
    return tight == loose ? int(tight) : -1;
}

// Each test seeds its own generator, so the case number in a failure message leads to the same
// input on the next run, as long as the standard library stays the same.
class Random
{
public:
    explicit Random(uint32_t seed) : m_Gen(seed) {}
    float F(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_Gen); }
    V Point(float s) { return Vec(F(-s, s), F(-s, s), F(-s, s)); }
    V Unit()
    {
        for (;;)
        {
            V v = Point(1);
            float l = MATH_f_NormVector(&v);
            // Points outside the unit ball are thrown away, as they would favour directions
            // towards the corners of the cube. Very short ones go too, since dividing by a tiny
            // length would magnify rounding.
            if (l > 0.1f && l <= 1) return Vec(v.x / l, v.y / l, v.z / l);
        }
    }
    /// Three unit axes of a random rotation (float).
    void Axes(V out[3])
    {
        // The second axis is perpendicular to the first and to a random helper vector, and the
        // third is the product of the first two. This makes the three mutually perpendicular
        // whatever the helper was.
        out[0] = Unit();
        V t = Unit();
        MATH_CrossProduct(&out[1], &out[0], &t);
        MATH_NormalizeVector(&out[1], &out[1]);
        MATH_CrossProduct(&out[2], &out[0], &out[1]);
        MATH_NormalizeVector(&out[2], &out[2]);
    }

private:
    std::mt19937 m_Gen;
};

struct Tally
{
    int agree = 0, hits = 0, banded = 0;
};

// Compares as hit or miss, so a result such as 2 or 4 counts as a hit. A failed ASSERT here leaves
// this helper but not the calling loop, so later cases still run and may report further failures.
void Check(Tally& tally, int got, int ref, const char* what, int i)
{
    if (ref < 0)
    {
        ++tally.banded;
        return;
    }
    ASSERT_EQ(got != 0, ref != 0) << what << " case " << i;
    ++tally.agree;
    tally.hits += ref;
}

void ExpectSpread(const Tally& t)
{
    // Both answers occur often, and boundary cases stay rare.
    EXPECT_GT(t.hits, kCases / 20);
    // Guards against a test that passes because its cases are nearly all hits or nearly all
    // misses. The limits refer to kCases, 100000, so at least 5001 misses are needed, and the
    // cases a test skips do not lower that number.
    EXPECT_GT(t.agree - t.hits, kCases / 20);
    EXPECT_LT(t.banded, kCases / 100);
}

/// Moller-Trumbore in double with barycentric and distance margins.
int RefRayTriangle(D3 o, D3 d, D3 v0, D3 v1, D3 v2, double* tOut)
{
    const D3 e1 = v1 - v0, e2 = v2 - v0, p = cross(d, e2);
    const double det = dot(e1, p);
    // Returns without writing tOut, so callers may read the distance for a verdict of 1 but not
    // rely on it otherwise.
    if (std::fabs(det) < 1e-3) return -1;  // near the float test's parallel cut
    const D3 s = o - v0;
    const double u = dot(s, p) / det;
    const D3 q = cross(s, e1);
    const double v = dot(d, q) / det, t = dot(e2, q) / det;
    *tOut = t;
    // u and v are the weights of v1 and v2, so a point is inside when neither is negative and
    // their sum is at most 1. The margin m shrinks the triangle when negative and grows it when
    // positive.
    auto in = [&](double m) { return u >= -m && u <= 1 + m && v >= -m && u + v <= 1 + m && t >= -m; };
    return Verdict(in(-kBand), in(kBand));
}

TEST(ColIntersectRandom, RayHitsTriangle)
{
    Random rnd(1);
    Tally tally;
    for (int i = 0; i < kCases; ++i)
    {
        const V v0 = rnd.Point(2), v1 = rnd.Point(2), v2 = rnd.Point(2), o = rnd.Point(4);
        // Aim near the triangle so that hits are common.
        V aim = Vec((v0.x + v1.x + v2.x) / 3 + rnd.F(-1, 1), (v0.y + v1.y + v2.y) / 3 + rnd.F(-1, 1),
                    (v0.z + v1.z + v2.z) / 3 + rnd.F(-1, 1));
        V d;
        MATH_SubVector(&d, &aim, &o);
        // A direction this short cannot be normalised reliably, so the case is dropped before it
        // reaches the tally.
        if (MATH_f_NormVector(&d) < 0.01f) continue;
        MATH_NormalizeVector(&d, &d);
        double tr = 0;
        const int ref = RefRayTriangle(D(o), D(d), D(v0), D(v1), D(v2), &tr);
        float t = 0;
        const int got = COL_RayHitsTriangle(&o, &d, &v0, &v1, &v2, &t, nullptr, 0);
        Check(tally, got, ref, "ray-triangle", i);
        if (ref == 1) { ASSERT_NEAR(t, tr, 1e-3 * (1 + std::fabs(tr))) << i; }
    }
    ExpectSpread(tally);
}

/// Slab clipping of o + t d, 0 <= t <= max, against a box grown by m.
bool SlabHit(D3 o, D3 d, D3 lo, D3 hi, double maxT, double m)
{
    // The range starts at 0 and ends at the greatest distance, and each axis cuts it down to the
    // part between its two planes. If it becomes empty there is no hit. An origin inside the box
    // counts as a hit, since 0 stays in the range.
    double t0 = 0, t1 = maxT + m;
    for (int i = 0; i < 3; ++i)
    {
        const double oi = comp(o, i), di = comp(d, i), a = comp(lo, i) - m, b = comp(hi, i) + m;
        // A ray parallel to the planes is either between them for its whole length or outside, and
        // dividing by 0 would give no usable bounds.
        if (di == 0)
        {
            if (oi < a || oi > b) return false;
            continue;
        }
        double ta = (a - oi) / di, tb = (b - oi) / di;
        // For a negative direction the ray meets the upper plane first, so the two are swapped to
        // keep entry before exit.
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta), t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

TEST(ColIntersectRandom, RayHitBox)
{
    Random rnd(2);
    Tally tally;
    for (int i = 0; i < kCases; ++i)
    {
        V a = rnd.Point(2), b = rnd.Point(2);
        const V box[2] = {Vec(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)),
                          Vec(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z))};
        const V o = rnd.Point(4), aim = rnd.Point(2.5f);
        V d;
        MATH_SubVector(&d, &aim, &o);
        if (MATH_f_NormVector(&d) < 0.01f) continue;
        MATH_NormalizeVector(&d, &d);
        const float maxT = rnd.F(0, 8);
        // Shrinking the box by the band gives the strict answer and growing it the generous one.
        // The greatest distance is shifted by the same amount inside SlabHit.
        const int ref = Verdict(SlabHit(D(o), D(d), D(box[0]), D(box[1]), maxT, -kBand),
                                SlabHit(D(o), D(d), D(box[0]), D(box[1]), maxT, kBand));
        float t = 0;
        V p;
        const int got = COL_RayHitBox(&o, &d, box, &p, maxT, &t);
        Check(tally, got, ref, "ray-box", i);
        if (got > 1)
        {
            // The hit point lies on the face of the axis answered.
            const int axis = got - 2;
            const float f = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            const float lo = axis == 0 ? box[0].x : axis == 1 ? box[0].y : box[0].z;
            const float hi = axis == 0 ? box[1].x : axis == 1 ? box[1].y : box[1].z;
            // The comparison is exact: the coordinate on the hit axis has to be the face's own
            // value, not one computed from the ray with rounding.
            ASSERT_TRUE(f == lo || f == hi) << i;
        }
    }
    ExpectSpread(tally);
}

/// Largest normalised gap between the projections of two point sets over the
/// axes (positive: apart by that much).
double Gap(std::span<const D3> axes, std::span<const D3> a, std::span<const D3> b)
{
    // Two convex shapes are apart when some axis separates their projections, so the largest gap
    // decides. For the ranges 0 to 1 and 1.5 to 2 it is 0.5, and for 0 to 1 and 0.8 to 2 it is
    // -0.2. A negative result means that none of the given axes separates them, so the list has to
    // hold all axes that could.
    double best = -1e30;
    for (D3 ax : axes)
    {
        const double l = len(ax);
        // Crossing two nearly parallel edges gives almost no vector. Such an axis is left out, as
        // normalising it would only blow up rounding noise.
        if (l < 1e-6) continue;
        ax = ax * (1 / l);
        double amin = 1e30, amax = -1e30, bmin = 1e30, bmax = -1e30;
        for (D3 p : a) amin = std::min(amin, dot(p, ax)), amax = std::max(amax, dot(p, ax));
        for (D3 p : b) bmin = std::min(bmin, dot(p, ax)), bmax = std::max(bmax, dot(p, ax));
        best = std::max(best, std::max(bmin - amax, amin - bmax));
    }
    return best;
}

// Bits 0, 1 and 2 of the index pick the sign on the first, second and third axis, so index 5 is
// plus, minus, plus.
std::array<D3, 8> BoxCorners(D3 c, const D3 axes[3], const double half[3])
{
    std::array<D3, 8> out;
    for (int s = 0; s < 8; ++s)
        out[s] = c + axes[0] * ((s & 1 ? 1 : -1) * half[0]) + axes[1] * ((s & 2 ? 1 : -1) * half[1]) +
                 axes[2] * ((s & 4 ? 1 : -1) * half[2]);
    return out;
}

// A clear gap means no overlap and a clear negative one means overlap. This works as a distance
// test because Gap measures along unit axes.
int GapVerdict(double gap)
{
    return gap > kBand ? 0 : gap < -kBand ? 1 : -1;
}

TEST(ColIntersectRandom, TriangleHitsBox)
{
    Random rnd(3);
    Tally tally;
    const D3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < kCases; ++i)
    {
        V a = rnd.Point(1), b = rnd.Point(1);
        const V min = Vec(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
        const V max = Vec(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
        const V v0 = rnd.Point(2), v1 = rnd.Point(2), v2 = rnd.Point(2);
        const D3 t[3] = {D(v0), D(v1), D(v2)};
        const D3 e[3] = {t[1] - t[0], t[2] - t[1], t[0] - t[2]};
        // The box's three axes, the triangle's normal, and each box axis
        // crossed with each edge.
        std::array<D3, 13> axes = {unit[0], unit[1], unit[2], cross(e[0], e[1])};
        // The first four places are taken, and three box axes times three edges fill the other
        // nine, 13 in all.
        size_t n = 4;
        for (const D3& u : unit)
            for (const D3& ed : e) axes[n++] = cross(u, ed);
        const D3 c = (D(min) + D(max)) * 0.5;
        const double half[3] = {(max.x - min.x) * 0.5, (max.y - min.y) * 0.5, (max.z - min.z) * 0.5};
        const int ref = GapVerdict(Gap(axes, BoxCorners(c, unit, half), t));
        Check(tally, COL_TriangleHitsBox(&min, &max, &v0, &v1, &v2), ref, "triangle-box", i);
    }
    ExpectSpread(tally);
}

TEST(ColIntersectRandom, BoxesOrientedOverlap)
{
    Random rnd(4);
    Tally tally;
    const D3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < kCases; ++i)
    {
        V a = rnd.Point(1), b = rnd.Point(1);
        const V minA = Vec(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
        const V maxA = Vec(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
        V axes[3];
        rnd.Axes(axes);
        const V centre = rnd.Point(2.5f), half = Vec(rnd.F(0.05f, 1), rnd.F(0.05f, 1), rnd.F(0.05f, 1));
        const D3 ba[3] = {D(axes[0]), D(axes[1]), D(axes[2])};
        // Both boxes' axes, and each axis of one crossed with each of the other.
        std::array<D3, 15> sep = {unit[0], unit[1], unit[2], ba[0], ba[1], ba[2]};
        // Six face axes come first, and the nine products of one box's axes with the other's
        // complete the 15.
        size_t n = 6;
        for (const D3& u : unit)
            for (const D3& w : ba) sep[n++] = cross(u, w);
        const double ha[3] = {(maxA.x - minA.x) * 0.5, (maxA.y - minA.y) * 0.5, (maxA.z - minA.z) * 0.5};
        const double hb[3] = {half.x, half.y, half.z};
        const int ref = GapVerdict(Gap(sep, BoxCorners((D(minA) + D(maxA)) * 0.5, unit, ha), BoxCorners(D(centre), ba, hb)));
        Check(tally, COL_BoxesOrientedOverlap(&minA, &maxA, &centre, axes, &half), ref, "obb-obb", i);
    }
    ExpectSpread(tally);
}

/// Distance from p to the triangle: the plane foot when inside, else the
/// nearest of the three edges.
double RefPointTriangle(D3 p, D3 v0, D3 v1, D3 v2)
{
    const D3 n = cross(v1 - v0, v2 - v0);
    const double nl = len(n);
    // A triangle without area has no usable normal, so the plane part is skipped and the edges
    // alone decide.
    if (nl > 1e-12)
    {
        const D3 un = n * (1 / nl);
        const D3 f = p - un * dot(p - v0, un);
        const D3 v[3] = {v0, v1, v2};
        bool inside = true;
        for (int i = 0; i < 3; ++i)
            if (dot(cross(v[(i + 1) % 3] - v[i], f - v[i]), un) < 0) inside = false;
        if (inside) return std::fabs(dot(p - v0, un));
    }
    auto seg = [&](D3 a, D3 b) {
        const D3 ab = b - a;
        double t = dot(p - a, ab) / dot(ab, ab);
        // Clamping keeps the nearest point on the edge, so beyond an end the distance is taken to
        // the corner. The division above needs the two ends to differ.
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        return len(p - (a + ab * t));
    };
    return std::min(seg(v0, v1), std::min(seg(v1, v2), seg(v2, v0)));
}

TEST(ColIntersectRandom, SphereHitsTriangle)
{
    Random rnd(5);
    Tally tally;
    for (int i = 0; i < kCases; ++i)
    {
        const V v0 = rnd.Point(2), v1 = rnd.Point(2), v2 = rnd.Point(2), c = rnd.Point(3);
        const float r = rnd.F(0.05f, 2);
        const double dist = RefPointTriangle(D(c), D(v0), D(v1), D(v2));
        const int ref = dist < r - kBand ? 1 : dist > r + kBand ? 0 : -1;
        Check(tally, COL_SphereHitsTriangle(&c, r, &v0, &v1, &v2), ref, "sphere-triangle", i);
    }
    ExpectSpread(tally);
}

// Spheres placed about one radius from a random point near the triangle, so
// most cases lie just inside or just outside touching, off the face, its
// edges and its corners.
TEST(ColIntersectRandom, SphereTouchesTriangleNearContact)
{
    Random rnd(11);
    Tally tally;
    for (int i = 0; i < kCases; ++i)
    {
        const V v0 = rnd.Point(2), v1 = rnd.Point(2), v2 = rnd.Point(2);
        const D3 g = cross(D(v1) - D(v0), D(v2) - D(v0));
        // Triangles with an area below 0.025 are skipped, because the function under test is
        // handed a unit normal and that of a sliver is poorly defined.
        if (len(g) < 0.05) continue;
        const D3 un = g * (1.0 / len(g));
        const V n = Vec(float(un.x), float(un.y), float(un.z));
        // The two weights run from -0.3 to 1.3 with no limit on their sum, so the chosen point may
        // fall on the face or beyond any edge or corner.
        float a = rnd.F(-0.3f, 1.3f), b = rnd.F(-0.3f, 1.3f);
        const D3 q = D(v0) + (D(v1) - D(v0)) * a + (D(v2) - D(v0)) * b;
        const float r = rnd.F(0.05f, 1);
        const V u = rnd.Unit();
        const double away = r * rnd.F(0.5f, 1.5f);
        const V c = Vec(float(q.x + u.x * away), float(q.y + u.y * away), float(q.z + u.z * away));
        const double dist = RefPointTriangle(D(c), D(v0), D(v1), D(v2));
        const int ref = dist < r - kBand ? 1 : dist > r + kBand ? 0 : -1;
        V p;
        uint32_t kind = 0;
        Check(tally, COL_SphereTouchesTriangle(&c, r, &v0, &v1, &v2, &n, &p, &kind), ref, "sphere touches triangle", i);
    }
    ExpectSpread(tally);
}

// With no area there is no plane to measure against, so the distance to the edges has to decide.
// Past the end at y -2, a sphere at -2.6 is 0.6 away and misses with radius 0.5, while at -2.4 it
// is 0.4 away and hits. Three equal corners behave as a single point in the same way.
TEST(ColIntersect, ASphereMeetsADegenerateTriangleOnlyNearItsEdges)
{
    // A blade that did not move sweeps a segment: a sphere away from it is
    // not met.
    struct Case
    {
        V v0, v1, v2, c;
        float r;
        int hit;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, -1, 0}, {0, -1, 0}, {0, -2, -19}, 0.5f, 0},      // a segment, the sphere far below
        {{0, 0, 0}, {0, -1, 0}, {0, -1, 0}, {0.3f, -0.5f, 0}, 0.5f, 1},  // beside its middle
        {{0, 0, 0}, {0, -1, 0}, {0, -2, 0}, {0, -2.6f, 0}, 0.5f, 0},     // collinear, beyond its end
        {{0, 0, 0}, {0, -1, 0}, {0, -2, 0}, {0, -2.4f, 0}, 0.5f, 1},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1.6f}, 0.5f, 0},       // a point
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1.4f}, 0.5f, 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(COL_SphereHitsTriangle(&k.c, k.r, &k.v0, &k.v1, &k.v2), k.hit) << k.c.x << " " << k.c.y << " " << k.c.z;
}

TEST(ColIntersectRandom, SegmentHitsOBB)
{
    Random rnd(6);
    Tally tally;
    for (int i = 0; i < kCases; ++i)
    {
        COL_tdst_OBB box{};
        box.st_Center = rnd.Point(1);
        rnd.Axes(box.ast_Axis);
        for (float& h : box.af_Half) h = rnd.F(0.05f, 1);
        const V s = rnd.Point(3), aim = rnd.Point(1.5f);
        V d;
        MATH_SubVector(&d, &aim, &s);
        // The factor runs from 0.2 to 2, so some segments end short of the point aimed at and
        // others go past it. The vector is not normalised: it stands for the whole segment.
        MATH_ScaleEqualVector(&d, rnd.F(0.2f, 2));
        // Clip the segment in the box's frame, the box shrunk and grown.
        D3 lo, hi, o, dd;
        const D3 rel = D(s) - D(box.st_Center);
        // Projecting onto the box's axes turns the problem into an axis-aligned one around the
        // origin, which SlabHit can answer. The greatest distance is 1 because the direction
        // covers the segment's full length.
        o = {dot(rel, D(box.ast_Axis[0])), dot(rel, D(box.ast_Axis[1])), dot(rel, D(box.ast_Axis[2]))};
        dd = {dot(D(d), D(box.ast_Axis[0])), dot(D(d), D(box.ast_Axis[1])), dot(D(d), D(box.ast_Axis[2]))};
        hi = {box.af_Half[0], box.af_Half[1], box.af_Half[2]};
        lo = hi * -1;
        const int ref = Verdict(SlabHit(o, dd, lo, hi, 1, -kBand), SlabHit(o, dd, lo, hi, 1, kBand));
        Check(tally, COL_SegmentHitsOBB(&s, &d, &box), ref, "segment-obb", i);
    }
    ExpectSpread(tally);
}

}  // namespace

namespace
{
TEST(ColIntersect, SphereCylinderContactSidesCapsAndAxis)
{
    const V c = Vec(0, 0, 0), still = Vec(0, 0, 0);
    struct Case
    {
        const char* name;
        V p;
        int result;
        V normal, point;
    };
    // The cylinder has radius 1 and reaches 2 to either side of its centre, and the sphere's
    // radius is 0.5. At the rim, the vector from (0, 0, 2) to the sphere is (1.1, 0, 0.1), which
    // normalised gives the values listed. The last two cases miss by 0.1, one in height and one
    // sideways.
    const Case cases[] = {
        {"side", Vec(1.2f, 0, 0.5f), 1, Vec(1, 0, 0), Vec(1, 0, 0.5f)},
        // Beyond a cap: the normal from the axis point at the cap's height, the
        // point on the rim.
        {"over the cap's rim", Vec(1.1f, 0, 2.1f), 1, Vec(0.99589324f, 0, 0.09053575f), Vec(1, 0, 2)},
        // On the axis the point is the centre's height moved by the radius.
        {"on the axis above", Vec(0, 0, 2.2f), 1, Vec(0, 0, 1), Vec(0, 0, 3.2f)},
        {"too high", Vec(0, 0, 2.6f), 0, {}, {}},
        {"too far", Vec(1.6f, 0, 0), 0, {}, {}},
    };
    for (const Case& k : cases)
    {
        V n, p;
        uint32_t kind = 0;
        // The present position is passed as the previous one too and the motion is zero, so the
        // contact has to come from the nearest point, as the kind 0x420 confirms.
        ASSERT_EQ(COL_SphereCylinderContact(&k.p, 0.5f, &c, 1, 2, &k.p, &still, &n, &p, &kind), k.result) << k.name;
        if (!k.result) continue;
        EXPECT_EQ(kind, 0x420u) << k.name;
        EXPECT_NEAR(n.x, k.normal.x, 1e-5f) << k.name;
        EXPECT_NEAR(n.z, k.normal.z, 1e-5f) << k.name;
        EXPECT_NEAR(p.x, k.point.x, 1e-5f) << k.name;
        EXPECT_NEAR(p.z, k.point.z, 1e-5f) << k.name;
    }
    // Cast along the motion: the side is met where the ray enters.
    const V from = Vec(-3, 0, 0), to = Vec(-0.5f, 0, 0), motion = Vec(1, 0, 0);
    V n, p;
    uint32_t kind = 0;
    ASSERT_EQ(COL_SphereCylinderContact(&to, 0.2f, &c, 1, 2, &from, &motion, &n, &p, &kind), 1);
    EXPECT_NEAR(p.x, -1.0f, 1e-5f);
    EXPECT_NEAR(n.x, -1.0f, 1e-5f);
}

TEST(ColIntersect, CapsuleAgainstTriangle)
{
    const V v0 = Vec(-5, -5, 0), v1 = Vec(5, -5, 0), v2 = Vec(-5, 5, 0), n = Vec(0, 0, 1);
    const V down = Vec(0, 0, -1), up = Vec(0, 0, 1);
    // Moving down from z 1.2 to 0.2 with radius 0.3: the swept segment crosses
    // the plane against the normal.
    const V mid = Vec(0, 0, 0.7f), now = Vec(0, 0, 0.2f);
    V p;
    uint32_t kind = 0;
    // The first sphere encloses the whole sweep: its centre is halfway between z 1.2 and 0.2, and
    // its radius of 0.8 is half the path, 0.5, plus the body's own 0.3.
    EXPECT_EQ(COL_CapsuleTouchesTriangle(&mid, 0.8f, &now, 0.3f, &down, &v0, &v1, &v2, &n, &p, &kind), 1);
    EXPECT_EQ(kind, 1u);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    // The same sweep well above the plane misses.
    const V high = Vec(0, 0, 3), highNow = Vec(0, 0, 2.5f);
    EXPECT_EQ(COL_CapsuleTouchesTriangle(&high, 0.8f, &highNow, 0.3f, &down, &v0, &v1, &v2, &n, &p, &kind), 0);
    // Past the triangle's edge the nearest point is on the edge.
    const V beside = Vec(7, 0, 0.2f);
    EXPECT_EQ(COL_CapsuleTouchesTriangle(&beside, 0.8f, &beside, 0.3f, &up, &v0, &v1, &v2, &n, &p, &kind), 0);
    // The kind is written even though the result is 0: 8 names the edge from v1 to v2, about 4.95
    // away. A caller has to look at the result before it uses the kind.
    EXPECT_EQ(kind, 8u);
}
}  // namespace
