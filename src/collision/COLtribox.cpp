// The exact triangle-box test of the octree. Coordinates are measured from
// the box centre and h holds the half extents. A triangle meets the box when
// a vertex lies in it, when one of its edges passes through a face of the
// box, or when one of the box's four diagonals passes through it; before
// those, outcodes against the six faces, the twelve planes at 45 degrees
// through the box's edges and the eight corner planes reject triangles that
// lie wholly outside one of them.

#include <cmath>

#include "collision/COLtribox.h"

namespace
{
typedef MATH_tdst_Vector V;

uint32_t FacePlanes(const V& p, const V& h)
{
    uint32_t o = 0;
    if (p.x > h.x) o |= 0x01;
    if (p.x < -h.x) o |= 0x02;
    if (p.y > h.y) o |= 0x04;
    if (p.y < -h.y) o |= 0x08;
    if (p.z > h.z) o |= 0x10;
    if (p.z < -h.z) o |= 0x20;
    return o;
}

uint32_t Bevel2(float a, float b, float limit, uint32_t first)
{
    uint32_t o = 0;
    if (a + b > limit) o |= first;
    if (a - b > limit) o |= first << 1;
    if (-a + b > limit) o |= first << 2;
    if (-a - b > limit) o |= first << 3;
    return o;
}

uint32_t EdgeBevels(const V& p, const V& h)
{
    return Bevel2(p.x, p.y, h.x + h.y, 0x001) | Bevel2(p.x, p.z, h.x + h.z, 0x010) |
           Bevel2(p.y, p.z, h.y + h.z, 0x100);
}

uint32_t CornerBevels(const V& p, const V& h)
{
    const float s = h.x + h.y + h.z;
    uint32_t o = 0;
    if (p.x + p.y + p.z > s) o |= 0x01;
    if (p.x + p.y - p.z > s) o |= 0x02;
    if (p.x - p.y + p.z > s) o |= 0x04;
    if (p.x - p.y - p.z > s) o |= 0x08;
    if (-p.x + p.y + p.z > s) o |= 0x10;
    if (-p.x + p.y - p.z > s) o |= 0x20;
    if (-p.x - p.y + p.z > s) o |= 0x40;
    if (-p.x - p.y - p.z > s) o |= 0x80;
    return o;
}

float Axis(const V& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

/// Clips segment p1-p2 against the face planes named in the low six bits of
/// outcode; true when a clipped point lies within the other faces.
bool EdgeHitsFace(const V& p1, const V& p2, uint32_t outcode, const V& h)
{
    for (uint32_t bit = 0; bit < 6; ++bit)
    {
        if (!(outcode & (1u << bit))) continue;
        const int axis = int(bit / 2);
        const float plane = (bit & 1) ? -Axis(h, axis) : Axis(h, axis);
        const float alpha = (plane - Axis(p1, axis)) / (Axis(p2, axis) - Axis(p1, axis));
        V p;
        p.x = p1.x + alpha * (p2.x - p1.x);
        p.y = p1.y + alpha * (p2.y - p1.y);
        p.z = p1.z + alpha * (p2.z - p1.z);
        if ((FacePlanes(p, h) & (0x3fu & ~(1u << bit))) == 0) return true;
    }
    return false;
}

/// True when one of the box's diagonals crosses the triangle.
bool DiagonalHitsTriangle(const V& a, const V& b, const V& c, const V& h)
{
    V e1, e2, n;
    MATH_SubVector(&e1, &b, &a);
    MATH_SubVector(&e2, &c, &a);
    MATH_CrossProduct(&n, &e1, &e2);
    const float len = MATH_f_NormVector(&n);
    if (!(len > 0.0f)) return false;
    MATH_ScaleEqualVector(&n, 1.0f / len);
    const float d = MATH_f_DotProduct(&n, &a);
    const V diagonals[4] = {{h.x, h.y, h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}};
    for (const V& dir : diagonals)
    {
        const float denom = MATH_f_DotProduct(&n, &dir);
        if (denom == 0.0f) continue;
        const float t = d / denom;
        if (!(std::fabs(t) <= 1.0f)) continue;
        V p;
        MATH_ScaleVector(&p, &dir, t);
        if (COL_PointInTriangle(&p, &a, &b, &c, &n, nullptr)) return true;
    }
    return false;
}

float DroppedCross(const V& u, const V& v, int dropped)
{
    if (dropped == 0) return u.y * v.z - u.z * v.y;
    if (dropped == 1) return u.z * v.x - u.x * v.z;
    return u.x * v.y - u.y * v.x;
}
}  // namespace

bool COL_PointInTriangle(const MATH_tdst_Vector* p, const MATH_tdst_Vector* v0, const MATH_tdst_Vector* v1,
                         const MATH_tdst_Vector* v2, const MATH_tdst_Vector* n, int32_t* edge)
{
    const float kThird = 0.57735026f;
    const int dropped = std::fabs(n->x) > kThird ? 0 : std::fabs(n->y) > kThird ? 1 : 2;
    const bool normalNegative = std::signbit(Axis(*n, dropped));
    const V* v[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i)
    {
        V u, w;
        MATH_SubVector(&u, v[i], p);
        MATH_SubVector(&w, v[(i + 1) % 3], p);
        if (std::signbit(DroppedCross(u, w, dropped)) != normalNegative)
        {
            if (edge) *edge = i;
            return false;
        }
    }
    return true;
}

bool COL_TriangleBoxIntersect(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* c,
                              const MATH_tdst_Vector* min, const MATH_tdst_Vector* max)
{
    V centre, h;
    MATH_AddVector(&centre, min, max);
    MATH_ScaleEqualVector(&centre, 0.5f);
    MATH_SubVector(&h, max, min);
    MATH_ScaleEqualVector(&h, 0.5f);
    V t[3];
    MATH_SubVector(&t[0], a, &centre);
    MATH_SubVector(&t[1], b, &centre);
    MATH_SubVector(&t[2], c, &centre);

    uint32_t o[3];
    for (int i = 0; i < 3; ++i)
        if ((o[i] = FacePlanes(t[i], h)) == 0) return true;
    if (o[0] & o[1] & o[2]) return false;
    for (int i = 0; i < 3; ++i) o[i] |= EdgeBevels(t[i], h) << 8;
    if (o[0] & o[1] & o[2]) return false;
    for (int i = 0; i < 3; ++i) o[i] |= CornerBevels(t[i], h) << 24;
    if (o[0] & o[1] & o[2]) return false;

    static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& e : kEdges)
    {
        const uint32_t p = o[e[0]], q = o[e[1]];
        if ((p & q & 0x3fu) == 0 && EdgeHitsFace(t[e[0]], t[e[1]], p | q, h)) return true;
    }
    return DiagonalHitsTriangle(t[0], t[1], t[2], h);
}
