/*
 * Answers geometric questions about points, boxes, spheres, cylinders, cones, segments, rays and
 * triangles, and keeps no state between calls. The plain overlap tests return 0 or 1, while
 * several contact and ray functions return a code or fill a kind that tells which part was met.
 * The contact functions are built from the simpler ones: the sphere and box contact tries a ray
 * first and then the nearest point, and the sphere and triangle contact tries a quick rejection,
 * then the face, then the edges. Directions and axes are mostly taken to be of unit length and are
 * not normalized here. Whether exact touching counts differs from test to test, so swapping one
 * for another can change results at the boundary.
 */
#include "collision/COLintersect.h"

#include <cmath>
#include <initializer_list>

#include <emmintrin.h>
#include "sdk/MATHs/MATHvalue.h"

namespace
{
typedef MATH_tdst_Vector V;

// Shared tolerance for near-parallel directions, near-zero projections and for matching a hit
// point to a box face.
constexpr float kEps = 0.00001f;

float Comp(const V& v, int i)
{
    // Lets the box tests loop over the axes; an index other than 0 or 1 reads z.
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

using namespace MATH_Val;

float Sqr(float x)
{
    return x * x;
}

/// Squared distance from p to the line through n along unit u.
float SqrDistanceToLine(const V& p, const V& n, const V& u)
{
    V w = Sub(p, n);
    float d = Dot(w, u);
    // Pythagoras: with w = (3, 4, 0) and u = (1, 0, 0) this is 25 - 9 = 16. A u that is not of
    // unit length would give a wrong distance.
    return Dot(w, w) - d * d;
}

/// Squared distance from p to the segment a-b (to a when b is a).
float SqrDistanceToSegment(const V& p, const V& a, const V& b)
{
    const V ab = Sub(b, a), ap = Sub(p, a);
    const float len = Dot(ab, ab);
    float t = len > 0.0f ? Dot(ap, ab) / len : 0.0f;
    // Clamping t to 0..1 moves a foot that falls outside the segment to the nearer end.
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const V q = Sub(ap, Scale(ab, t));
    return Dot(q, q);
}

/// Squared distance from p to triangle b + s e0 + t e1 by regions; a
/// degenerate triangle (a segment or a point, such as the sweep of a blade
/// that did not move) by its edges.
float SqrDistanceToTriangle(const V& p, const V& v0, const V& v1, const V& v2)
{
    const V diff = Sub(v0, p), e0 = Sub(v1, v0), e1 = Sub(v2, v0);
    // The squared distance to v0 + s e0 + t e1 is the quadratic a s² + 2b st + c t² + 2d s + 2e t
    // + f. The branches below find its least value over s >= 0, t >= 0, s + t <= 1.
    const float a = Dot(e0, e0), b = Dot(e0, e1), c = Dot(e1, e1);
    const float d = Dot(e0, diff), e = Dot(e1, diff), f = Dot(diff, diff);
    // This equals the squared length of e0 x e1, so it is 0 when the corners lie on one line. The
    // general path divides by it and by the edge lengths, hence the separate way out.
    const float det = std::fabs(a * c - b * b);
    if (det == 0.0f)
        return std::fmin(SqrDistanceToSegment(p, v0, v1),
                         std::fmin(SqrDistanceToSegment(p, v1, v2), SqrDistanceToSegment(p, v2, v0)));
    // s and t are still multiplied by det, which is why they are compared with det instead of 1;
    // the division is put off until the inside case needs it.
    float s = b * e - c * d, t = b * d - a * e, sqr;
    auto interior = [&](float ss, float tt) { return ss * (a * ss + b * tt + 2 * d) + tt * (b * ss + c * tt + 2 * e) + f; };
    if (s + t <= det)
    {
        if (s < 0)
        {
            // Beyond corner v0 on both sides. The sign of d tells whether the distance falls when
            // moving along e0; if not, e1 is tried, and v0 itself is nearest when neither helps.
            if (t < 0)
            {
                if (d < 0)
                {
                    // The least value on e0 lies at s = -d / a. From 1 upwards it is held at v1,
                    // whose squared distance is a + 2d + f.
                    if (-d >= a) sqr = a + 2 * d + f;
                    else sqr = d * (-d / a) + f;
                }
                else
                {
                    if (e >= 0) sqr = f;
                    else if (-e >= c) sqr = c + 2 * e + f;
                    else sqr = e * (-e / c) + f;
                }
            }
            else
            {
                // Only s is negative, so the nearest point lies on the edge v0-v2: at v0, at v2 or
                // between them at t = -e / c.
                if (e >= 0) sqr = f;
                else if (-e >= c) sqr = c + 2 * e + f;
                else sqr = e * (-e / c) + f;
            }
        }
        else if (t < 0)
        {
            // The mirror case with only t negative: the nearest point lies on the edge v0-v1.
            if (d >= 0) sqr = f;
            else if (-d >= a) sqr = a + 2 * d + f;
            else sqr = d * (-d / a) + f;
        }
        else
        {
            // The projection of p falls inside the triangle, so s and t become true weights and
            // the remaining distance is the one along the normal.
            const float inv = 1.0f / det;
            sqr = interior(s * inv, t * inv);
        }
    }
    else if (s < 0)
    {
        // Past the edge v1-v2 with s negative, so either that edge or v0-v2 can hold the nearest
        // point. Comparing the two sums tells whether the distance falls when moving from v2
        // towards v1.
        const float tmp0 = b + d, tmp1 = c + e;
        if (tmp1 > tmp0)
        {
            const float numer = tmp1 - tmp0, denom = a - 2 * b + c;
            if (numer >= denom) sqr = a + 2 * d + f;
            else
            {
                s = numer / denom;
                sqr = interior(s, 1 - s);
            }
        }
        else if (tmp1 <= 0) sqr = c + 2 * e + f;
        else if (e >= 0) sqr = f;
        else sqr = e * (-e / c) + f;
    }
    else if (t < 0)
    {
        // The same choice mirrored for negative t, between the edges v1-v2 and v0-v1, now starting
        // from v1.
        const float tmp0 = b + e, tmp1 = a + d;
        if (tmp1 > tmp0)
        {
            const float numer = tmp1 - tmp0, denom = a - 2 * b + c;
            if (numer >= denom) sqr = c + 2 * e + f;
            else
            {
                t = numer / denom;
                sqr = interior(1 - t, t);
            }
        }
        else if (tmp1 <= 0) sqr = a + 2 * d + f;
        else if (d >= 0) sqr = f;
        else sqr = d * (-d / a) + f;
    }
    else
    {
        // Opposite the edge v1-v2, where s + t = 1. For v0 = (0, 0, 0), v1 = (2, 0, 0), v2 = (0,
        // 2, 0) and p = (2, 2, 0), numer is 4 and denom 8, so s = 0.5, the nearest point is (1, 1,
        // 0) and the result 2.
        const float numer = c + e - b - d;
        if (numer <= 0) sqr = c + 2 * e + f;
        else
        {
            const float denom = a - 2 * b + c;
            if (numer >= denom) sqr = a + 2 * d + f;
            else
            {
                s = numer / denom;
                sqr = interior(s, 1 - s);
            }
        }
    }
    // Rounding can leave a tiny negative value when p lies on the triangle.
    return sqr < 0 ? 0 : sqr;
}

// Solves the quadratic for the ray against the endless cylinder, then checks the height of the
// hit. Only the curved side is tested, never the end caps, and only the nearer root is used, so a
// ray that starts inside finds nothing. dir and axis must be of unit length. The outputs are
// optional and are written only on a hit.
int RayHitsCylinderRange(const V* o, const V* dir, const V* c, const V* axis, float r, float h, float maxDistance,
                         float* t, V* point, float* height, bool up)
{
    const float a = Dot(*dir, *axis);
    // A ray along the axis makes e nearly 0, and the division by 2e below would fail.
    if (std::fabs(std::fabs(a) - 1.0f) < kEps) return 0;
    const V w = Sub(*o, *c);
    const float aw = Dot(*axis, w);
    const float b = 2 * (Dot(*dir, w) - a * aw);
    const float e = 1 - a * a;
    // k is the squared distance of the origin from the axis less r squared. With o = (-5, 0, 0),
    // dir along x, c at the origin, axis z and r = 2: b = -10, e = 1, k = 21, disc = 16, so the
    // hit is at (10 - 4) / 2 = 3.
    const float k = Dot(w, w) - aw * aw - r * r;
    const float disc = b * b - 4 * e * k;
    if (disc < 0) return 0;
    const float tt = (-b - std::sqrt(std::fabs(disc))) / (2 * e);
    if (tt < 0 || tt > maxDistance) return 0;
    const float hh = aw + a * tt;
    // With up set, c is the foot of the cylinder and h its full height; otherwise c is the middle
    // and h half the height.
    if (up ? !(hh >= 0 && hh <= h) : !(std::fabs(hh) <= h)) return 0;
    if (t) *t = tt;
    if (point) *point = Add(*o, Scale(*dir, tt));
    if (height) *height = hh;
    return 1;
}
}  // namespace

int COL_IsPointInBox(const V* min, const V* max, const V* p)
{
    // Points lying exactly on a face count as inside.
    return p->x >= min->x && p->x <= max->x && p->y >= min->y && p->y <= max->y && p->z >= min->z && p->z <= max->z;
}

int COL_IsTransformedPointInBox(const V* min, const V* max, const V* p, const MATH_tdst_Matrix* m)
{
    V q;
    // Here m leads from the space of p to that of the box; COL_IsPointInBoxLocal takes the
    // opposite matrix, from the box's space to that of p.
    MATH_TransformPoint(&q, m, p);
    return COL_IsPointInBox(min, max, &q);
}

int COL_IsPointInBoxLocal(const V* min, const V* max, const MATH_tdst_Matrix* m, const V* p)
{
    V q;
    MATH_InverseTransformPoint(&q, m, p);
    return COL_IsPointInBox(min, max, &q);
}

int COL_PointNearBox(const V* p, float tol, const V* min, const V* max)
{
    for (int i = 0; i < 3; ++i)
    {
        const float x = Comp(*p, i);
        // The box is grown by tol along each axis, with square corners. With tol 1, a point off a
        // corner by (1, 1, 1) still passes although it is about 1.73 away.
        if (x < Comp(*min, i) - tol || x > Comp(*max, i) + tol) return 0;
    }
    return 1;
}

int COL_PointsWithin(const V* a, float distance, const V* b)
{
    const V d = Sub(*a, *b);
    // Points exactly distance apart do not count as within it.
    return Dot(d, d) < distance * distance;
}

int COL_BoxesOverlap(const V* minA, const V* maxA, const V* minB, const V* maxB)
{
    for (int i = 0; i < 3; ++i)
        if (std::fmax(Comp(*minA, i), Comp(*minB, i)) > std::fmin(Comp(*maxA, i), Comp(*maxB, i))) return 0;
    return 1;
}

int COL_SpheresOverlap(const V* ca, float ra, const V* cb, float rb)
{
    const V d = Sub(*ca, *cb);
    // Strict, so spheres that only touch do not overlap, unlike the boxes above.
    return Dot(d, d) < Sqr(ra + rb);
}

// The normal points from sphere b towards sphere a, and the point lies on the surface of b. Both
// must be given, and they stay untouched when the spheres do not overlap.
int COL_SpheresContact(const V* ca, float ra, const V* cb, float rb, V* normal, V* point)
{
    if (!COL_SpheresOverlap(ca, ra, cb, rb)) return 0;
    *normal = Sub(*ca, *cb);
    MATH_NormalizeEqualVectorSafe(normal);
    *point = Add(*cb, Scale(*normal, rb));
    return 1;
}

int COL_SphereHitsBox(const V* c, float r, const V* min, const V* max)
{
    float sqr = 0;
    for (int i = 0; i < 3; ++i)
    {
        const float x = Comp(*c, i);
        // Only axes on which the centre lies outside the box add to the sum, so a centre inside
        // gives 0. A centre 3 and 4 past two faces gives 9 + 16 = 25, which a radius of 5 does not
        // hit.
        if (x < Comp(*min, i)) sqr += Sqr(x - Comp(*min, i));
        else if (x > Comp(*max, i)) sqr += Sqr(x - Comp(*max, i));
    }
    return sqr < r * r;
}

int COL_SphereNearestOnBox(const V* c, float r, const V* min, const V* max, V* nearest)
{
    V n;
    // Clamping the centre to the box gives its nearest point, which is the centre itself when that
    // lies inside. It is handed out even when the result is 0.
    MATH_InitVector(&n, std::fmin(std::fmax(c->x, min->x), max->x), std::fmin(std::fmax(c->y, min->y), max->y),
                    std::fmin(std::fmax(c->z, min->z), max->z));
    if (nearest) *nearest = n;
    const V d = Sub(*c, n);
    return Dot(d, d) < r * r;
}

int COL_SphereHitsTriangle(const V* c, float r, const V* v0, const V* v1, const V* v2)
{
    const float r2 = r * r;
    // The corners give a cheap early yes. A corner exactly r away counts, while the full distance
    // test below is strict.
    for (const V* v : {v0, v1, v2})
    {
        const V d = Sub(*v, *c);
        if (Dot(d, d) <= r2) return 1;
    }
    return r2 > SqrDistanceToTriangle(*c, *v0, *v1, *v2);
}

int COL_SphereInCone(const V* c, float r, const V* apex, const V* axis, float, float halfAngle)
{
    const float s = std::sin(halfAngle), k = std::cos(halfAngle);
    // Moving the apex back by r / sin(halfAngle) pushes the cone's side out by r, so the sphere
    // can be tested by its centre alone. With r = 1 and 30 degrees the apex moves back by 2.
    // halfAngle must not be 0, and the unnamed length parameter plays no part, so the cone is
    // endless here.
    const V u = Sub(*apex, Scale(*axis, r / s));
    const V d = Sub(*c, u);
    const float ad = Dot(*axis, d);
    // Compares the squared cosine of the angle to the axis and so needs no root; ad > 0 keeps out
    // the mirrored cone behind the moved apex.
    if (!(ad > 0 && k * k * Dot(d, d) <= ad * ad)) return 0;
    const V d2 = Sub(*c, *apex);
    const float ad2 = Dot(*axis, d2), len2 = Dot(d2, d2);
    // The enlarged cone reaches too far behind the real apex. Where the apex is the cone's nearest
    // point, the centre must lie within r of it.
    if (-ad2 > 0 && s * s * len2 <= ad2 * ad2 && len2 > r * r) return 0;
    return 1;
}

int COL_CylinderHitsBox(const V* c, float r, float h, const V* min, const V* max)
{
    if (c->x < min->x - r || c->x > max->x + r) return 0;
    if (c->y < min->y - r || c->y > max->y + r) return 0;
    if (std::fabs((min->z + max->z) * 0.5f - c->z) > h) return 0;
    const float fx = std::fabs(min->x - c->x) > std::fabs(max->x - c->x) ? max->x : min->x;
    const float fy = std::fabs(min->y - c->y) > std::fabs(max->y - c->y) ? max->y : min->y;
    return Sqr(fx - c->x) + Sqr(fy - c->y) <= r * r;
}

int COL_CylindersOverlap(const V* ca, float ra, float ha, const V* cb, float rb, float hb)
{
    // Both cylinders stand along z, and ha and hb are half-heights measured from the centres.
    // Touching counts as overlap.
    if (Sqr(ca->x - cb->x) + Sqr(ca->y - cb->y) > Sqr(ra + rb)) return 0;
    return !(std::fabs(ca->z - cb->z) > ha + hb);
}

int COL_CylinderHitsSphere(const V* c, float r, float h, const V* sc, float sr)
{
    // The sphere is treated as an upright cylinder of the same radius and half-height, so the test
    // is generous near the rim. With r, h and sr all 1, a sphere off by 2 in x and 2 in z passes.
    if (Sqr(c->x - sc->x) + Sqr(c->y - sc->y) > Sqr(r + sr)) return 0;
    const float dz = std::fabs(sc->z - c->z);
    return dz <= h || dz - h <= sr;
}

// Separating axis test: two boxes are apart if their projections do not overlap on a face axis of
// either box or on a cross product of an axis from each. Touching counts as apart. axesB must be
// perpendicular to each other and of unit length, since halfB is measured along them.
int COL_BoxesOrientedOverlap(const V* minA, const V* maxA, const V* centreB, const V axesB[3], const V* halfB)
{
    const float a[3] = {(maxA->x - minA->x) * 0.5f, (maxA->y - minA->y) * 0.5f, (maxA->z - minA->z) * 0.5f};
    const float b[3] = {halfB->x, halfB->y, halfB->z};
    const float T[3] = {centreB->x - (minA->x + maxA->x) * 0.5f, centreB->y - (minA->y + maxA->y) * 0.5f,
                        centreB->z - (minA->z + maxA->z) * 0.5f};
    float R[3][3], AR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // R[i][j] is component i of B's axis j; since A is aligned to the world, this is also
            // the dot product of A's axis i and B's axis j.
            R[i][j] = Comp(axesB[j], i);
            AR[i][j] = std::fabs(R[i][j]);
        }
    for (int i = 0; i < 3; ++i)
        if (a[i] + b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2] <= std::fabs(T[i])) return 0;
    for (int j = 0; j < 3; ++j)
    {
        // The centre offset is projected on B's own axis, and A's radius there is the sum of its
        // half sizes weighted by AR.
        const float d = std::fabs(T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j]);
        if (a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j] + b[j] <= d) return 0;
    }
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // On the cross axis the edge directions themselves drop out, so each box's radius
            // needs only its two other half sizes.
            const float ra = a[i1] * AR[i2][j] + a[i2] * AR[i1][j];
            const float rb = b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
            // Nearly parallel edges give a cross product near null, on which both radii vanish and
            // rounding could report a false gap. The face axes cover that case.
            if (!(ra > 0.0001f && rb > 0.0001f)) continue;
            if (ra + rb <= std::fabs(T[i2] * R[i1][j] - T[i1] * R[i2][j])) return 0;
        }
    }
    return 1;
}

int COL_BoxHitsPlacedBox(const V* minA, const V* maxA, const V* minB, const V* maxB, const MATH_tdst_Matrix* m)
{
    // Box B is given in its own space; its centre goes through m and its half sizes stay along the
    // local axes.
    V c = Scale(Add(*minB, *maxB), 0.5f), half = Scale(Sub(*maxB, *minB), 0.5f), placed;
    MATH_TransformPoint(&placed, m, &c);
    // The scale is applied to the half sizes here because the axes are passed on as I, J and K
    // without it.
    if (MATH_b_TestScaleType(m)) MATH_InitVector(&half, half.x * m->Sx, half.y * m->Sy, half.z * m->Sz);
    const V axes[3] = {m->I, m->J, m->K};
    return COL_BoxesOrientedOverlap(minA, maxA, &placed, axes, &half);
}

// p is the first corner's projection, e0 and e1 the offsets from it to the other two, and the box
// covers -half..half. The axis separates when the corners lie beyond the same end: p = 2, e0 = 1,
// e1 = -0.5 and half = 1 give 2, 3 and 1.5, so it does.
int COL_AxisSeparates3(float p, float e0, float e1, float half)
{
    if (std::fabs(p) < kEps) return 0;
    const float q = p + e0, s = p + e1;
    if (p > half && q > half && s > half) return 1;
    return p < -half && q < -half && s < -half;
}

// The form for an axis on which two of the corners project alike, so that one offset is enough.
int COL_AxisSeparates2(float p, float e, float half)
{
    if (std::fabs(p) < kEps) return 0;
    const float q = p + e;
    if (p > half && q > half) return 1;
    return p < -half && q < -half;
}

namespace
{
// The triangle-box test works on four-float registers holding x, y, z and a
// zero. Each group of axes is tested in all its lanes at once and the groups
// are combined as bit masks.

inline __m128 Load3(const V* v)
{
    // Loads x and y as one pair and z alone, so nothing past the three floats is read and the
    // fourth lane is 0.
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)));
    return _mm_movelh_ps(xy, _mm_load_ss(&v->z));
}

/// (y, z, x, w).
inline __m128 Yzx(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
}

inline __m128 Abs4(__m128 v)
{
    // Clears the sign bit, the only bit set in -0.0f.
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

/// Lanes where the first corner's projection p is at least kEps in magnitude
/// (an axis nearer 0 never separates).
inline __m128 Counts(__m128 p)
{
    return _mm_cmpge_ps(Abs4(p), _mm_set1_ps(kEps));
}

/// Lanes where the box axis (box axis k) x e separates: lane 0 holds the
/// z axis, lane 1 x, lane 2 y (the order the products come out in). p0yzx,
/// qyzx and hyzx are p0, q and h in (y, z, x) order; p0 and q are the two
/// distinct corners on these axes (the edge's own ends project alike).
inline __m128 EdgeAxesSeparate(__m128 e, __m128 p0, __m128 p0yzx, __m128 q, __m128 qyzx, __m128 h, __m128 hyzx)
{
    const __m128 eyzx = Yzx(e);
    // Projections: the components of e x p0 and e x q.
    const __m128 p = _mm_sub_ps(_mm_mul_ps(e, p0yzx), _mm_mul_ps(eyzx, p0));
    const __m128 s = _mm_sub_ps(_mm_mul_ps(e, qyzx), _mm_mul_ps(eyzx, q));
    // The box's radius on the axis: h1 |e2| + h2 |e1| over the other two axes.
    const __m128 a = Abs4(e);
    const __m128 r = _mm_add_ps(_mm_mul_ps(h, Yzx(a)), _mm_mul_ps(hyzx, a));
    const __m128 nr = _mm_xor_ps(r, _mm_set1_ps(-0.0f));
    const __m128 above = _mm_and_ps(_mm_cmpgt_ps(p, r), _mm_cmpgt_ps(s, r));
    // Both corners must lie past the same end; one on each side means that the triangle spans the
    // box on this axis.
    const __m128 below = _mm_and_ps(_mm_cmplt_ps(p, nr), _mm_cmplt_ps(s, nr));
    return _mm_and_ps(_mm_or_ps(above, below), Counts(p));
}
}  // namespace

int COL_TriangleHitsBox(const V* min, const V* max, const V* v0, const V* v1, const V* v2)
{
    // The corners are moved so that the box's centre is the origin, which leaves the box as -h..h
    // on each axis.
    const __m128 lo = Load3(min), hi = Load3(max), half = _mm_set1_ps(0.5f);
    const __m128 c = _mm_mul_ps(_mm_add_ps(lo, hi), half), h = _mm_mul_ps(_mm_sub_ps(hi, lo), half);
    const __m128 p0 = _mm_sub_ps(Load3(v0), c), p1 = _mm_sub_ps(Load3(v1), c), p2 = _mm_sub_ps(Load3(v2), c);
    // The box axes first (the triangle's bounds against the box): they are
    // the cheapest and reject most triangles that miss.
    const __m128 nh = _mm_xor_ps(h, _mm_set1_ps(-0.0f));
    const __m128 above = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(p0, h), _mm_cmpgt_ps(p1, h)), _mm_cmpgt_ps(p2, h));
    const __m128 below = _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(p0, nh), _mm_cmplt_ps(p1, nh)), _mm_cmplt_ps(p2, nh));
    const __m128 box = _mm_and_ps(_mm_or_ps(above, below), Counts(p0));
    const __m128 e0 = _mm_sub_ps(p1, p0), e1 = _mm_sub_ps(p2, p0);
    const __m128 f1 = _mm_sub_ps(p2, p1), f2 = _mm_sub_ps(p0, p2);
    // The normal e0 x e1 against the box's radius on it, both dot products
    // summed x + y, then + z.
    const __m128 n = Yzx(_mm_sub_ps(_mm_mul_ps(e0, Yzx(e1)), _mm_mul_ps(Yzx(e0), e1)));
    // Interleaving the two products lets one pair of additions form both dot products, the
    // corner's distance and the box's radius.
    const __m128 terms = _mm_unpacklo_ps(_mm_mul_ps(n, p0), _mm_mul_ps(h, Abs4(n)));  // dx rx dy ry
    const __m128 zs = _mm_unpackhi_ps(_mm_mul_ps(n, p0), _mm_mul_ps(h, Abs4(n)));     // dz rz
    const __m128 sums = _mm_add_ps(_mm_add_ps(terms, _mm_movehl_ps(terms, terms)), zs);  // d r
    // Only lane 0 holds a meaningful comparison, which is why the result below is masked with 1.
    const __m128 normal = _mm_cmpgt_ss(Abs4(sums), _mm_shuffle_ps(sums, sums, _MM_SHUFFLE(1, 1, 1, 1)));
    // The nine box axes crossed with the edges.
    const __m128 p0yzx = Yzx(p0), p1yzx = Yzx(p1), hyzx = Yzx(h);
    // The second corner differs by edge because an edge's two ends project alike on its axes: e0
    // joins v0 and v1 and so takes p2, while the other two edges take p1.
    const __m128 edges = _mm_or_ps(_mm_or_ps(EdgeAxesSeparate(e0, p0, p0yzx, p2, Yzx(p2), h, hyzx),
                                             EdgeAxesSeparate(f1, p0, p0yzx, p1, p1yzx, h, hyzx)),
                                   EdgeAxesSeparate(f2, p0, p0yzx, p1, p1yzx, h, hyzx));
    // The mask 7 drops the unused fourth lane. The edge lanes come in another order than the box
    // lanes, which does no harm as any set bit means apart.
    return ((_mm_movemask_ps(normal) & 1) | (_mm_movemask_ps(_mm_or_ps(edges, box)) & 7)) == 0;
}

int COL_SegmentHitsOBB(const V* start, const V* d, const COL_tdst_OBB* box)
{
    // d is the whole way from start to end, not a unit direction. The segment becomes its middle
    // m, relative to the box, and a half vector h.
    const V h = Scale(*d, 0.5f);
    const V m = Sub(Add(*start, h), box->st_Center);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Dot(m, box->ast_Axis[i])) > std::fabs(Dot(h, box->ast_Axis[i])) + box->af_Half[i]) return 0;
    for (int i = 0; i < 3; ++i)
    {
        // The axis is perpendicular to the segment, which therefore projects to a single point,
        // and only the box has a radius on it.
        const V axis = Cross(h, box->ast_Axis[i]);
        const float dist = std::fabs(Dot(m, axis));
        float rad = 0;
        for (int j = 0; j < 3; ++j) rad += box->af_Half[j] * std::fabs(Dot(axis, box->ast_Axis[j]));
        // A segment nearly parallel to the box axis gives an axis near null that says nothing.
        if (dist < 1e-7f && rad < 1e-7f) continue;
        if (dist > rad) return 0;
    }
    return 1;
}

void COL_OBB_GetCorners(V corners[8], const COL_tdst_OBB* box)
{
    // The corners go round the face at the negative end of axis 2, then in the same order round
    // the other, so corner c + 4 lies opposite corner c.
    static const float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int c = 0; c < 8; ++c)
    {
        V p = box->st_Center;
        for (int i = 0; i < 3; ++i) p = Add(p, Scale(box->ast_Axis[i], kSigns[c][i] * box->af_Half[i]));
        corners[c] = p;
    }
}

namespace
{
void Bounds(V out[2], const V* points, int count)
{
    // out[0] becomes the maximum and out[1] the minimum, the reverse of the box pair that
    // COL_RayHitBox takes. points must hold at least one entry.
    out[0] = out[1] = points[0];
    for (int i = 1; i < count; ++i)
    {
        out[0].x = std::fmax(out[0].x, points[i].x), out[0].y = std::fmax(out[0].y, points[i].y);
        out[0].z = std::fmax(out[0].z, points[i].z);
        out[1].x = std::fmin(out[1].x, points[i].x), out[1].y = std::fmin(out[1].y, points[i].y);
        out[1].z = std::fmin(out[1].z, points[i].z);
    }
}
}  // namespace

void COL_OBB_GetBounds(V out[2], const COL_tdst_OBB* box)
{
    V corners[8];
    COL_OBB_GetCorners(corners, box);
    Bounds(out, corners, 8);
}

void COL_Rect_GetBounds(V out[2], const COL_tdst_Rect* rect)
{
    // U and V are whole edges running from the origin corner, so their sums give the four corners.
    const V pts[4] = {rect->st_Origin, Add(rect->st_Origin, rect->st_U), Add(rect->st_Origin, rect->st_V),
                      Add(Add(rect->st_Origin, rect->st_U), rect->st_V)};
    Bounds(out, pts, 4);
}

int COL_SegmentHitsPlane(const V* start, const V* d, const V* planePoint, const V* planeNormal, V* out)
{
    const float l = Dot(*d, *planeNormal);
    // A parallel segment never hits, even when it lies in the plane.
    if (l == 0.0f) return 0;
    // t is a fraction of d, so 0..1 covers the segment. The length of the normal cancels out, and
    // it need not be 1. From z = 3 with d.z = -6 to the plane z = 0, t is -3 / -6 = 0.5.
    const float t = Dot(Sub(*planePoint, *start), *planeNormal) / l;
    if (t < 0.0f || t > 1.0f) return 0;
    if (out) *out = Add(*start, Scale(*d, t));
    return 1;
}

int COL_SegmentHitsRect(const V* start, const V* d, const COL_tdst_Rect* rect)
{
    V q;
    if (!COL_SegmentHitsPlane(start, d, &rect->st_Origin, &rect->st_Normal, &q)) return 0;
    q = Sub(q, rect->st_Origin);
    const float qu = Dot(q, rect->st_U), qv = Dot(q, rect->st_V);
    // Comparing with U·U avoids dividing by the edge length, and it needs U and V perpendicular.
    // The near edges belong to the rectangle and the far ones do not: with U = (4, 0, 0), x = 3
    // gives 12 < 16 and passes, x = 4 gives 16 and fails.
    return qu >= 0 && qu < Dot(rect->st_U, rect->st_U) && qv >= 0 && qv < Dot(rect->st_V, rect->st_V);
}

// The point enters only through aMinusPoint, which must be a minus the point; the first parameter
// is not read. An edge of no length gives a.
void COL_NearestPointOnEdge(const V*, const V* a, const V* b, const V* aMinusPoint, V* out)
{
    const V e = Sub(*b, *a);
    const float len2 = Dot(e, e);
    float t = len2 > 0 ? -Dot(*aMinusPoint, e) / len2 : 0.0f;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    *out = Add(*a, Scale(e, t));
}

// Returns how many crossings of the sphere's surface lie on the segment, with fractions of a-b in
// t1 and t2. A segment wholly inside the sphere gives 0, as it crosses nothing.
int COL_SegmentHitsSphereRoots(const V* a, const V* b, const V* c, float r, float* t1, float* t2, V* p1, V* p2)
{
    const V ab = Sub(*b, *a), ac = Sub(*a, *c);
    const float len2 = Dot(ab, ab);
    if (!(len2 > 0.0001f)) return 0;
    const float k = 1.0f / len2;
    const float d = Dot(ab, ac) * k;
    const float disc = d * d - k * (Dot(ac, ac) - r * r);
    if (disc < 0) return 0;
    // Two nearly equal roots are merged into one touching point in the middle.
    if (disc < 0.0001f)
    {
        const float t = -d;
        if (t < 0 || t > 1) return 0;
        if (t1) *t1 = t;
        if (p1) *p1 = Add(*a, Scale(ab, t));
        return 1;
    }
    const float root = std::sqrt(disc);
    // r1 is where the line leaves the sphere and r2 where it enters, so with two hits t1 is the
    // farther one. For a segment from x = 0 to 10 and a sphere at x = 5 of radius 2, root is 0.2,
    // t1 0.7 and t2 0.3.
    const float r1 = root - d, r2 = -d - root;
    const bool in1 = r1 >= 0 && r1 <= 1, in2 = r2 >= 0 && r2 <= 1;
    if (in1)
    {
        if (t1) *t1 = r1;
        if (p1) *p1 = Add(*a, Scale(ab, r1));
        if (!in2) return 1;
        if (t2) *t2 = r2;
        if (p2) *p2 = Add(*a, Scale(ab, r2));
        return 2;
    }
    if (!in2) return 0;
    // With the entry alone on the segment, it goes into the first slot, so a result of 1 always
    // means t1 and p1.
    if (t1) *t1 = r2;
    if (p1) *p1 = Add(*a, Scale(ab, r2));
    return 1;
}

// Unlike the root finder above, this treats the sphere as solid. It returns 0 for a miss, 1 when
// the point is inside the segment, 2 when it is a and 3 when it is b. COL_SphereTouchesTriangle
// relies on 2 and 3 meaning an end.
int COL_SegmentMeetsSphere(const V* a, const V* b, const V* c, float r, V* out)
{
    const V ab = Sub(*b, *a), ac = Sub(*c, *a);
    const float L = MATH_f_NormVector(&ab);
    const float s2 = Dot(ac, ac), r2 = r * r;
    if (L == 0.0f)
    {
        // A point segment meets the sphere only from inside it.
        if (s2 > r2) return 0;
        if (out) *out = *a;
        return 2;
    }
    const V u = Scale(ab, 1.0f / L);
    const float m = Dot(ac, u);
    // The sphere lies behind a start that is outside it.
    if (m < 0 && s2 > r2) return 0;
    if (s2 - m * m > r2) return 0;
    // m less the half chord is the distance at which the line enters the sphere; past L the
    // segment stops short.
    if (m - std::sqrt(r2 - (s2 - m * m)) > L) return 0;
    // The centre projects beyond b, so b is the segment's nearest point to it. This comes before
    // the inside test, so a start within the sphere can also give 3.
    if (m > L)
    {
        if (out) *out = *b;
        return 3;
    }
    if (s2 > r2)
    {
        // This is the foot of the perpendicular from the centre, the deepest point of the segment,
        // not the point of entry.
        if (out) *out = Add(*a, Scale(u, m));
        return 1;
    }
    if (out) *out = *a;
    return 2;
}

// sphere holds the centre in its first three floats and the radius in the fourth. dir must be of
// unit length.
int COL_RayHitSphere(const V* o, const V* dir, const float* sphere, V* point, float maxDistance, float* distance)
{
    V c;
    MATH_InitVector(&c, sphere[0], sphere[1], sphere[2]);
    const float r2 = sphere[3] * sphere[3];
    const V oc = Sub(c, *o);
    const float l2 = Dot(oc, oc);
    if (r2 > l2)
    {
        // An origin inside counts as a hit with distance -1, and point is left unwritten, so a
        // caller has to check the distance before using it.
        if (distance) *distance = -1.0f;
        return 1;
    }
    const float e = Dot(oc, *dir);
    if (e < 0 && r2 < l2) return 0;
    const float m2 = l2 - e * e;
    if (m2 > r2) return 0;
    // e leads to the point nearest the centre, and the root is half the chord there. A sphere
    // straight ahead at 5 with radius 2 gives 5 - 2 = 3.
    const float dist = e - std::sqrt(r2 - m2);
    if (dist > maxDistance) return 0;
    if (point) *point = Add(*o, Scale(*dir, dist));
    if (distance) *distance = dist;
    return 1;
}

// box[0] is the minimum and box[1] the maximum. Returns 0 for a miss, 1 for an origin inside or on
// the box, with t = -1 and the origin as point, and 2, 3 or 4 for a hit on an x, y or z face.
int COL_RayHitBox(const V* o, const V* dir, const V box[2], V* point, float maxDistance, float* t)
{
    // Per axis in one register: the origin's side of the box, the face on
    // that side and its distance along the ray; all comparisons are made at
    // once (as bits), so that random rays cost no mispredicted branches.
    const __m128 O = Load3(o), D = Load3(dir), lo = Load3(&box[0]), hi = Load3(&box[1]);
    const __m128 below = _mm_cmplt_ps(O, lo), above = _mm_cmpgt_ps(O, hi);
    const __m128 outside = _mm_or_ps(below, above);
    if (!(_mm_movemask_ps(outside) & 7))
    {
        if (point) *point = *o;
        if (t) *t = -1.0f;
        return 1;
    }
    // The end of the segment beyond the same face as the origin: no hit.
    const __m128 E = _mm_add_ps(O, _mm_mul_ps(D, _mm_set1_ps(maxDistance)));
    if (_mm_movemask_ps(_mm_or_ps(_mm_and_ps(below, _mm_cmplt_ps(E, lo)), _mm_and_ps(above, _mm_cmpgt_ps(E, hi)))) & 7)
        return 0;
    // Per axis the plane of the origin's side and its distance along the
    // ray; -1 inside the slab or parallel to it.
    const __m128 P = _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, hi));
    const __m128 zero = _mm_cmpeq_ps(D, _mm_setzero_ps());
    const __m128 valid = _mm_andnot_ps(zero, outside);
    // Lanes with no motion divide by 1 instead of 0, and their quotient is then thrown away
    // through valid. The fourth lane of D is 0 and is covered in the same way.
    const __m128 q = _mm_div_ps(_mm_sub_ps(P, O), _mm_or_ps(_mm_andnot_ps(zero, D), _mm_and_ps(zero, _mm_set1_ps(1.0f))));
    const __m128 T = _mm_or_ps(_mm_and_ps(valid, q), _mm_andnot_ps(valid, _mm_set1_ps(-1.0f)));
    alignas(16) float ts[4], ps[4];
    _mm_store_ps(ts, T);
    _mm_store_ps(ps, P);
    // The largest distance wins; a later axis only with a strictly larger one.
    const int axis = ts[1] > ts[0] ? (ts[2] > ts[1] ? 2 : 1) : (ts[2] > ts[0] ? 2 : 0);
    const float best = ts[axis];
    if ((best < 0) | (best > maxDistance)) return 0;
    // The hit point, on the plane along the winning axis, within the box on
    // the two others.
    const __m128 H = _mm_add_ps(O, _mm_mul_ps(_mm_set1_ps(best), D));
    // The winning axis is left out of the check, as rounding may put H just off its own plane.
    const int out = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(H, lo), _mm_cmpgt_ps(H, hi))) & 7 & ~(1 << axis);
    if (out) return 0;
    if (t) *t = best;
    if (point)
    {
        alignas(16) float hs[4];
        _mm_store_ps(hs, H);
        // The coordinate is copied from the plane, so it matches the face exactly;
        // COL_SphereBoxContact finds the face by that comparison.
        hs[axis] = ps[axis];
        MATH_InitVector(point, hs[0], hs[1], hs[2]);
    }
    return 2 + axis;
}

// Solves for the weights u of v1 and v of v2, and takes triangles from either side. With
// noDistance set, the whole line counts, backwards too, and t is not written. Otherwise a hit
// behind the origin returns 0, although t and point have been filled by then.
int COL_RayHitsTriangle(const V* o, const V* dir, const V* v0, const V* v1, const V* v2, float* t, V* point,
                        int noDistance)
{
    const V e1 = Sub(*v1, *v0), e2 = Sub(*v2, *v0);
    const V pv = Cross(*dir, e2);
    const float det = Dot(e1, pv);
    const bool flat = std::fabs(det) < kEps;
    // Both barycentric coordinates are formed before any of them is tested,
    // and the tests are combined as bits: one branch instead of three that
    // random rays mispredict.
    const float inv = 1.0f / (flat ? 1.0f : det);
    const V tv = Sub(*o, *v0);
    const float u = Dot(tv, pv) * inv;
    const V qv = Cross(tv, e1);
    const float v = Dot(*dir, qv) * inv;
    if (flat | (u < 0) | (u > 1) | (v < 0) | (u + v > 1)) return 0;
    if (point) *point = Add(Add(Scale(*v0, 1 - u - v), Scale(*v1, u)), Scale(*v2, v));
    if (noDistance) return 1;
    const float tt = Dot(e2, qv) * inv;
    if (t) *t = tt;
    return tt >= 0;
}

int COL_SegmentHitsTriangle(const V* start, const V* end, const V* v0, const V* v1, const V* v2, const V* n,
                            V* point, int32_t* edge)
{
    const V d = Sub(*end, *start);
    const float l = Dot(d, *n);
    if (std::fabs(l) < kEps) return 0;
    const float t = Dot(Sub(*v0, *start), *n) / l;
    // Strict at both ends, so a segment that only starts or stops on the plane does not count.
    if (!(t > 0 && t < 1)) return 0;
    const V p = Add(*start, Scale(d, t));
    // Written as soon as the plane is crossed, even if the point then proves to lie outside the
    // triangle.
    if (point) *point = p;
    return COL_PointInTriangle(&p, v0, v1, v2, n, edge);
}

// p should lie in the triangle's plane, since a point found inside is returned as it is. kind
// becomes 1 for the face, 2 for the edge v0-v1, 8 for v1-v2 and 4 for v2-v0.
void COL_ClosestPointOnTriangle(const V* v0, const V* v1, const V* v2, const V* n, const V* p, V* out,
                                uint32_t* kind)
{
    if (COL_PointInTriangle(p, v0, v1, v2, n, nullptr))
    {
        *out = *p;
        if (kind) *kind = 1;
        return;
    }
    const V d0 = Sub(*v0, *p), d1 = Sub(*v1, *p), d2 = Sub(*v2, *p);
    const float s0 = Dot(d0, d0), s1 = Dot(d1, d1), s2 = Dot(d2, d2);
    const V *a, *b, *am;
    uint32_t k;
    // Takes the edge opposite the corner farthest from p. am has to stay the difference for the
    // edge's first end a, as COL_NearestPointOnEdge expects.
    if (s0 >= s1 && s0 >= s2) a = v1, b = v2, am = &d1, k = 8;
    else if (s1 >= s2) a = v2, b = v0, am = &d2, k = 4;
    else a = v0, b = v1, am = &d0, k = 2;
    COL_NearestPointOnEdge(p, a, b, am, out);
    if (kind) *kind = k;
}

namespace
{

// True when the sphere lies clearly apart from the triangle, so that neither
// its face nor an edge can touch it. The distance from the centre to any
// point of the triangle has two orthogonal parts, along the normal and
// across an edge; each is bounded below from the three corners alone, so
// the test holds for whatever normal the content gives. The margin leaves
// spheres within rounding of touching to the exact tests.
bool SphereApartFromTriangle(const V& c, float r, const V& v0, const V& v1, const V& v2, const V& n)
{
    const float far = r * 1.001f + 1e-4f, far2 = far * far;
    const float s0 = Dot(Sub(c, v0), n), s1 = Dot(Sub(c, v1), n), s2 = Dot(Sub(c, v2), n);
    const float nn = Dot(n, n);
    // The least distance along the normal, times the normal's length.
    float along = 0.0f;
    // A distance along the normal counts only when the corners lie on the same side of the centre;
    // otherwise along stays 0. The corner nearest the centre gives the bound.
    if (s0 > 0.0f && s1 > 0.0f && s2 > 0.0f)
        along = s0 < s1 ? (s0 < s2 ? s0 : s2) : (s1 < s2 ? s1 : s2);
    else if (s0 < 0.0f && s1 < 0.0f && s2 < 0.0f)
        along = -(s0 > s1 ? (s0 > s2 ? s0 : s2) : (s1 > s2 ? s1 : s2));
    const float along2 = along * along;
    // along carries the length of n, so the other side is multiplied by nn instead of dividing.
    if (along2 > far2 * nn) return true;
    const V* corner[3] = {&v0, &v1, &v2};
    for (int i = 0; i < 3; ++i)
    {
        const V& a = *corner[i];
        const V e = Sub(*corner[(i + 1) % 3], a);
        const V side = Cross(e, n);
        // The triangle spans [min(0, inner), max(0, inner)] along `side`.
        const float inner = Dot(Sub(*corner[(i + 2) % 3], a), side), d = Dot(Sub(c, a), side);
        const bool beyond = inner >= 0.0f ? d < 0.0f : d > 0.0f;
        const float ss = Dot(side, side);
        // This is d² / ss + along2 / nn > far2 multiplied out. An edge of no length gives 0 > 0
        // and so rejects nothing.
        if (beyond && d * d * nn + along2 * ss > far2 * ss * nn) return true;
    }
    return false;
}

}  // namespace

// Tests the face with a segment of length 2r along the normal through the centre, then the edges
// as segments against the sphere. n should be of unit length, so that the segment ends on the
// sphere.
int COL_SphereTouchesTriangle(const V* c, float r, const V* v0, const V* v1, const V* v2, const V* n, V* point,
                              uint32_t* kind)
{
    if (SphereApartFromTriangle(*c, r, *v0, *v1, *v2, *n)) return 0;
    const V a = Add(*c, Scale(*n, r)), b = Sub(*c, Scale(*n, r));
    // Stays 0 if the segment never crosses the plane, as COL_SegmentHitsTriangle then returns
    // before filling it.
    int32_t edge = 0;
    V p;
    if (COL_SegmentHitsTriangle(&a, &b, v0, v1, v2, n, &p, &edge))
    {
        if (point) *point = p;
        if (kind) *kind = 1;
        return 1;
    }
    struct Edge
    {
        const V *a, *b;
        uint32_t kind;
    };
    const Edge e01 = {v0, v1, 0x2}, e12 = {v1, v2, 0x8}, e20 = {v2, v0, 0x4};
    // Each row starts with the edge that edge names, so that one is tried first. The order matters
    // because the first edge that meets the sphere gives the contact.
    const Edge orders[3][3] = {{e01, e12, e20}, {e12, e01, e20}, {e20, e01, e12}};
    for (const Edge& e : orders[edge < 0 || edge > 2 ? 0 : edge])
    {
        const int met = COL_SegmentMeetsSphere(e.a, e.b, c, r, &p);
        if (!met) continue;
        if (point) *point = p;
        // Bit 0x1 is added when the contact is an end of the edge: 0x2 is the middle of v0-v1 and
        // 0x3 one of its corners.
        if (kind) *kind = e.kind | (met >= 2 ? 0x1u : 0u);
        return 1;
    }
    return 0;
}

// A moving sphere is first tried as a ray of its centre from previous, without the radius, so that
// a fast one does not pass through the box. If that misses or there is no motion, the nearest
// point of the box decides. kind is 0x210 for the ray and 0x220 for the nearest point.
int COL_SphereBoxContact(const V* c, float r, const V* min, const V* max, const V* previous, const V* motion,
                         V* normal, V* point, uint32_t* kind)
{
    if (motion->x != 0.0f || motion->y != 0.0f || motion->z != 0.0f)
    {
        const V box[2] = {*min, *max};
        const V moved = Sub(*c, *previous);
        V hit;
        float t;
        if (COL_RayHitBox(previous, motion, box, &hit, MATH_f_NormVector(&moved), &t))
        {
            if (kind) *kind = 0x210;
            if (point) *point = hit;
            V nn;
            MATH_InitVector(&nn, 0, 0, 0);
            // The face is found from the hit point, and a later match replaces an earlier one. On
            // a box of -1..1, a hit at (1, 1, 0) ends with the normal (0, 1, 0).
            if (std::fabs(hit.x - max->x) < kEps) MATH_InitVector(&nn, 1, 0, 0);
            if (std::fabs(hit.y - max->y) < kEps) MATH_InitVector(&nn, 0, 1, 0);
            if (std::fabs(hit.z - max->z) < kEps) MATH_InitVector(&nn, 0, 0, 1);
            if (std::fabs(hit.x - min->x) < kEps) MATH_InitVector(&nn, -1, 0, 0);
            if (std::fabs(hit.y - min->y) < kEps) MATH_InitVector(&nn, 0, -1, 0);
            if (std::fabs(hit.z - min->z) < kEps) MATH_InitVector(&nn, 0, 0, -1);
            if (normal) *normal = nn;
            return 1;
        }
    }
    V nearest;
    if (!COL_SphereNearestOnBox(c, r, min, max, &nearest)) return 0;
    V d = Sub(*c, nearest);
    // A centre inside the box is its own nearest point and gives no direction for a normal, so no
    // contact is reported.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return 0;
    MATH_NormalizeEqualVectorSafe(&d);
    if (kind) *kind = 0x220;
    if (normal) *normal = d;
    if (point) *point = nearest;
    return 1;
}

// c is the middle of the cylinder and h half its height.
int COL_RayHitsCylinder(const V* o, const V* dir, const V* c, const V* axis, float r, float h, float maxDistance,
                        float* t, V* point, float* height)
{
    return RayHitsCylinderRange(o, dir, c, axis, r, h, maxDistance, t, point, height, false);
}

// c is the foot of the cylinder, which reaches h along axis.
int COL_RayHitsCylinderUp(const V* o, const V* dir, const V* c, const V* axis, float r, float h, float maxDistance,
                          float* t, V* point, float* height)
{
    return RayHitsCylinderRange(o, dir, c, axis, r, h, maxDistance, t, point, height, true);
}

// The cylinder stands along z with cc as its middle and h its half-height. As with the box, the
// path of the centre is tried first and the resting overlap second, but kind is 0x420 either way.
int COL_SphereCylinderContact(const V* c, float r, const V* cc, float rc, float h, const V* previous,
                              const V* motion, V* normal, V* point, uint32_t* kind)
{
    V up, hit, nn, pp;
    MATH_InitVector(&up, 0, 0, 1);
    const V moved = Sub(*c, *previous);
    if (COL_RayHitsCylinder(previous, motion, cc, &up, rc, h, MATH_f_NormVector(&moved), nullptr, &hit, nullptr))
    {
        // The side of an upright cylinder has a horizontal normal, so z is dropped.
        MATH_InitVector(&nn, hit.x - cc->x, hit.y - cc->y, 0);
        if (nn.x == 0.0f && nn.y == 0.0f) MATH_InitVector(&nn, 0, 0, 1);
        else MATH_NormalizeEqualVectorSafe(&nn);
        pp = hit;
    }
    else
    {
        // These two rejects treat the sphere as an upright cylinder, so a sphere just off the rim
        // can still count as touching.
        if (std::fabs(c->z - cc->z) > r + h) return 0;
        V horiz;
        MATH_InitVector(&horiz, c->x - cc->x, c->y - cc->y, 0);
        const float hd = MATH_f_NormVector(&horiz);
        if (hd > r + rc) return 0;
        if (horiz.x == 0.0f && horiz.y == 0.0f)
        {
            MATH_InitVector(&nn, 0, 0, c->z > cc->z ? 1.0f : -1.0f);
            MATH_InitVector(&pp, cc->x, cc->y, c->z + nn.z * rc);
        }
        else
        {
            const V hu = Scale(horiz, 1.0f / hd);
            if (c->z > cc->z + h || c->z < cc->z - h)
            {
                V cap;
                // Above or below the cylinder the normal runs from the centre of the nearer cap to
                // the sphere's centre, and the point lies on the rim in the sphere's direction.
                MATH_InitVector(&cap, cc->x, cc->y, c->z > cc->z + h ? cc->z + h : cc->z - h);
                nn = Sub(*c, cap);
                MATH_NormalizeEqualVectorSafe(&nn);
                pp = Add(cap, Scale(hu, rc));
            }
            else
            {
                // Beside the cylinder the contact is level with the sphere's centre. With cc at
                // the origin, rc = 2, h = 3 and a sphere of radius 1 at (2.5, 0, 1), the normal is
                // (1, 0, 0) and the point (2, 0, 1).
                nn = hu;
                MATH_InitVector(&pp, cc->x, cc->y, c->z);
                pp = Add(pp, Scale(nn, rc));
            }
        }
    }
    if (normal) *normal = nn;
    if (point) *point = pp;
    if (kind) *kind = 0x420;
    return 1;
}

// The body is the part of a cylinder of radius r about the line through p along u that lies within
// the sphere sc, sr. A triangle point touches it when it passes both distance tests. u and n
// should be of unit length. point and kind are written before the tests, so they mean something
// only when the result is 1.
int COL_CapsuleTouchesTriangle(const V* sc, float sr, const V* p, float r, const V* u, const V* v0, const V* v1,
                               const V* v2, const V* n, V* point, uint32_t* kind)
{
    const V s0 = Sub(*sc, Scale(*u, sr)), s1 = Add(*sc, Scale(*u, sr));
    const V d = Sub(s1, s0);
    const float l = Dot(d, *n);
    V nearest;
    uint32_t k = 0;
    if (l != 0.0f)
    {
        const float t = Dot(Sub(*v0, s0), *n) / l;
        if (t > 0 && t <= 1)
        {
            // First try: where the axis crosses the triangle's plane. It is accepted only if u
            // runs against the normal; otherwise the second try still decides.
            const V x = Add(s0, Scale(d, t));
            COL_ClosestPointOnTriangle(v0, v1, v2, n, &x, &nearest, &k);
            if (point) *point = nearest;
            if (kind) *kind = k;
            const V off = Sub(nearest, *sc);
            const float un = Dot(*u, *n);
            if (Dot(off, off) <= sr * sr && SqrDistanceToLine(*p, nearest, *u) <= r * r && un < 0 &&
                std::fabs(un) >= kEps)
                return 1;
        }
    }
    // Second try: the sphere's centre dropped on the plane. This also covers an axis parallel to
    // the triangle, and it overwrites the outputs of the first try.
    const V onPlane = Sub(*sc, Scale(*n, Dot(Sub(*sc, *v0), *n)));
    COL_ClosestPointOnTriangle(v0, v1, v2, n, &onPlane, &nearest, &k);
    if (point) *point = nearest;
    if (kind) *kind = k;
    const V off = Sub(nearest, *sc);
    if (Dot(off, off) > sr * sr) return 0;
    return SqrDistanceToLine(*p, nearest, *u) <= r * r;
}

int COL_BoxInCone(const V* apex, float length, const V* axis, const V* min, const V* max, float halfAngle)
{
    // This also keeps an angle of 0 from COL_SphereInCone, which divides by its sine.
    if (!(halfAngle > 0.0f)) return 0;
    // The box as its bounding sphere: within the cone's length, then in its angle.
    const V centre = Scale(Add(*min, *max), 0.5f);
    const V half = Scale(Sub(*max, *min), 0.5f);
    const float r = std::sqrt(Dot(half, half));
    // Limits the far end only; what lies behind the apex is left to the cone test. The bounding
    // sphere is larger than the box, so a box just outside the cone may pass.
    if (Dot(Sub(centre, *apex), *axis) > length + r) return 0;
    return COL_SphereInCone(&centre, r, apex, axis, 0.0f, halfAngle);
}

int COL_RayBoxHit(const V* o, const V* dir, const V* min, const V* max, V* hit, float maxDistance)
{
    const V box[2] = {*min, *max};
    float t = 0.0f;
    // Folds the codes 1 to 4 into 1, so an origin inside the box counts as a hit, with the origin
    // itself as the hit point.
    return COL_RayHitBox(o, dir, box, hit, maxDistance, &t) != 0;
}
