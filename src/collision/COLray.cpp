/*
 * Casts a segment through the world's objects for the nearest hit or for any hit, and answers
 * sphere-overlap and wall-edge questions on the same shapes. The casts through collision objects
 * build a Segment, reject objects by bounding volume, then test either a triangle mesh or a set of
 * simple volumes. Candidate hits go through Offer, which measures them again in world units, so
 * hits found in differently scaled frames can compete in one Hit. A successful nearest-hit cast
 * leaves its record in the world's st_LastRayHit. COL_FindWallEdgePoint can start from that
 * record, so such a cast must come before it, and it overwrites the record's normal.
 */
#include "collision/COLray.h"

#include <cmath>
#include <utility>
#include <vector>

#include <emmintrin.h>

#include "collision/COLcob.h"
#include "collision/COLintersect.h"
#include "collision/COLoctree.h"
#include "collision/COLreport.h"
#include "ai/functions/AIFobjflags.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GEOobject.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
typedef MATH_tdst_Vector V;

// Tested against an object's control flags, whereas the two constants after it are bits of a
// material's flags.
constexpr uint32_t kPassedThrough = 0x1000000u;
constexpr uint32_t kMaterialSkip1000 = 0x1000u;
constexpr uint32_t kMaterialSkip200000 = 0x200000u;
// These are option bits, not material bits: the walks use the mask to avoid looking up materials
// when no skip was asked for.
constexpr uint32_t kMaterialSkips = COL_Cul_RaySkipFiltered | COL_Cul_RaySkip1000 | COL_Cul_RaySkip200000;
/// Triangles whose determinant is below this are parallel to the ray (as in
/// the intersection primitive).
constexpr float kDegenerate = 0.00001f;

inline float Min(float a, float b) { return b < a ? b : a; }
inline float Max(float a, float b) { return a < b ? b : a; }

/// Stands for a zero direction component in the reciprocals: a segment
/// parallel to a slab then gets entry and exit distances of the same huge
/// size, of opposite signs when its origin lies inside the slab and of the
/// same sign when outside.
constexpr float kTiny = 1e-30f;

/// The segment in world units: unit direction and length.
struct Segment
{
    V origin;
    V dir;
    // World units in a world segment, but frame units after IntoFrame. The casts give up when it
    // is 0 or less.
    float length;
    V inv;     ///< 1 / dir per axis (1 / kTiny where dir is 0), for the box clipping
    V lo, hi;  ///< the segment's bounds
    __m128 lo4, hi4;  ///< the same in four-float registers (last lane 0)
};

inline void Store3(V* v, __m128 x)
{
    // Writes exactly three floats, x and y as a pair and then z, so that nothing after the vector
    // is overwritten by the fourth lane.
    _mm_storel_pi(reinterpret_cast<__m64*>(&v->x), x);
    _mm_store_ss(&v->z, _mm_movehl_ps(x, x));
}

void SetBounds4(Segment* s)
{
    s->lo4 = _mm_setr_ps(s->lo.x, s->lo.y, s->lo.z, 0.0f);
    s->hi4 = _mm_setr_ps(s->hi.x, s->hi.y, s->hi.z, 0.0f);
}

/// Fills the derived fields after origin, dir or length changed.
void Prepare(Segment* s)
{
    // With a direction component of 0 the reciprocal is 1e30. For an origin at 0, a slab from -1
    // to 2 then gives -1e30 and 2e30, which limits nothing, while a slab from 1 to 2 gives 1e30
    // and 2e30, an entry far past any usable length.
    s->inv = {1.0f / (s->dir.x != 0.0f ? s->dir.x : kTiny), 1.0f / (s->dir.y != 0.0f ? s->dir.y : kTiny),
              1.0f / (s->dir.z != 0.0f ? s->dir.z : kTiny)};
    const V e = {s->origin.x + s->dir.x * s->length, s->origin.y + s->dir.y * s->length,
                 s->origin.z + s->dir.z * s->length};
    // The end may lie on either side of the origin on each axis, so both are compared to order the
    // bounds.
    s->lo = {Min(s->origin.x, e.x), Min(s->origin.y, e.y), Min(s->origin.z, e.z)};
    s->hi = {Max(s->origin.x, e.x), Max(s->origin.y, e.y), Max(s->origin.z, e.z)};
    SetBounds4(s);
}

Segment MakeSegment(const V* origin, const V* vector, float range)
{
    // These are the values kept for a zero vector: length 0, no direction, and bounds shrunk to
    // the origin.
    Segment s{*origin, {0, 0, 0}, 0.0f, {0, 0, 0}, *origin, *origin, _mm_setzero_ps(), _mm_setzero_ps()};
    const float n = MATH_f_NormVector(vector);
    if (n > 0.0f)
    {
        MATH_ScaleVector(&s.dir, vector, 1.0f / n);
        // The range multiplies the vector's own length: vector (0,0,2) with range 5 gives
        // direction (0,0,1) and length 10.
        s.length = range * n;
        Prepare(&s);
    }
    return s;
}

/// The nearest hit so far.
struct Hit
{
    // Has a meaning only once b_Found is true.
    float f_Distance;
    bool b_Found = false;
    COL_tdst_RayHit st;
};

using namespace MATH_Val;
V AddScaled(const V& a, const V& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }
float Comp(const V& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

MATH_tdst_Matrix* M(OBJ_tdst_GameObject* o) { return OBJ_pst_GetAbsoluteMatrix(o); }

COL_tdst_CobSet* CobSet(OBJ_tdst_GameObject* o)
{
    // A non-null answer has at least one slot, so callers may read slot 0, but the pointer in a
    // slot can still be null and is checked separately.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !o->pst_Extended || !o->pst_Extended->pst_Collision)
        return nullptr;
    COL_tdst_CobSet* set = o->pst_Extended->pst_Collision->pst_CollisionSet;
    return set && set->uc_Count && set->ppst_Cobs ? set : nullptr;
}

uint16_t FilterMask(OBJ_tdst_GameObject* o)
{
    // An answer of 0 filters nothing, because no material flag survives the AND with it. A null
    // object is accepted, for casts without a caster.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDM) || !o->pst_Extended || !o->pst_Extended->pst_Collision)
        return 0;
    const COL_tdst_ZoneSet* z = o->pst_Extended->pst_Collision->pst_ZoneSet;
    return z ? z->uw_FilterMask : 0;
}

/// A live object other than the caster that passes the filter; needActive
/// asks for an object of the active tables too.
bool Takes(OBJ_tdst_GameObject* o, const OBJ_tdst_GameObject* caster, const COL_tdst_RayFilter* f, bool needActive)
{
    if (o == caster || !OBJ_b_TestControlFlag(o, OBJ_C_ControlFlag_Live) || (needActive && !OBJ_b_IsActive(o)))
        return false;
    // Without a filter, each object that passed the state checks is taken.
    return !f || AI_ObjectMaskTest(o, f->ul_Selector, f->ul_Required, f->ul_Forbidden);
}

// The bounding-volume pre-tests on a prepared segment.

int SphereVolume(const Segment& s, OBJ_tdst_GameObject* o, float* distance)
{
    // For a sphere volume GMin holds the centre in the object's frame, so it goes through the full
    // matrix.
    V c;
    MATH_TransformPoint(&c, M(o), &o->pst_BV->st_GMin);
    const float r = OBJ_f_BV_GetRadius(o->pst_BV);
    // Rejected when even the volume's far corner along the ray lies behind the origin.
    const V far = {c.x + (s.dir.x < 0 ? -r : r), c.y + (s.dir.y < 0 ? -r : r), c.z + (s.dir.z < 0 ? -r : r)};
    const V d = Sub(far, s.origin);
    // For direction (1,0,0), a centre 3 behind the origin and radius 1, the far corner is at x =
    // -2 relative to the origin. The product is negative, so the sphere lies wholly behind.
    if (MATH_f_DotProduct(&d, &s.dir) < 0.0f) return 0;
    const float sphere[4] = {c.x, c.y, c.z, r};
    return COL_RayHitSphere(&s.origin, &s.dir, sphere, nullptr, s.length, distance);
}

inline int AABox(const Segment& s, const V box[2], float* distance)
{
    // Both ends beyond one face: all six comparisons at once, since most
    // volumes are rejected here.
    const bool apart = (s.hi.x < box[0].x) | (s.lo.x > box[1].x) | (s.hi.y < box[0].y) | (s.lo.y > box[1].y) |
                       (s.hi.z < box[0].z) | (s.lo.z > box[1].z);
    // An early rejection leaves the distance unwritten, so a caller that reads it should set it
    // beforehand.
    if (apart) return 0;
    // The box test answers 1 for an origin inside and 2 or more for a face, and both are reduced
    // to 1 here.
    return COL_RayHitBox(&s.origin, &s.dir, box, nullptr, s.length, distance) != 0;
}

inline int BoxVolume(const Segment& s, OBJ_tdst_GameObject* o, float* distance)
{
    // Only the translation is applied, so the box stays aligned to the world axes however the
    // object is turned. GMin (-1,-1,0) with translation (10,0,5) gives the low corner (9,-1,5).
    const V& t = M(o)->T;
    const V box[2] = {AddScaled(t, o->pst_BV->st_GMin, 1.0f), AddScaled(t, o->pst_BV->st_GMax, 1.0f)};
    return AABox(s, box, distance);
}

int CylinderVolume(const Segment& s, OBJ_tdst_GameObject* o)
{
    V c;
    MATH_TransformPoint(&c, M(o), &o->pst_BV->st_GMin);
    // A cylinder volume reuses GMax: x is the radius and y the height, while GMin is its reference
    // point in the object's frame.
    const float r = o->pst_BV->st_GMax.x, h = o->pst_BV->st_GMax.y;
    const float dx = s.origin.x - c.x, dy = s.origin.y - c.y;
    // An origin within the circle seen from above counts as a hit at any height. In the casts this
    // only lets the object through to the exact shape test.
    if (dx * dx + dy * dy < r * r) return 1;
    const V up = {0, 0, 1};
    return COL_RayHitsCylinder(&s.origin, &s.dir, &c, &up, r, h, s.length, nullptr, nullptr, nullptr);
}

/// The pre-test of a sphere (word OBJ_Cul_BVSphereWord) or cylinder volume.
bool PreTestRound(OBJ_tdst_GameObject* o, const Segment& s, uint32_t word, float* entry)
{
    // The cylinder test supplies no distance, so d stays -1 and the entry becomes 0. Such an
    // object is sorted to the front and cannot be cut off by a nearer hit.
    float d = -1.0f;
    const bool hit = word == OBJ_Cul_BVSphereWord ? SphereVolume(s, o, &d) != 0 : CylinderVolume(s, o) != 0;
    *entry = d > 0.0f ? d : 0.0f;
    return hit;
}

/// The pre-test of the object's volume kind; entry receives where the
/// segment enters the volume (0 for an origin inside, or for a cylinder).
inline bool PreTest(OBJ_tdst_GameObject* o, const Segment& s, float* entry)
{
    const OBJ_tdst_BV* bv = o->pst_BV;
    // An object without a bounding volume is invisible to the casts that use this pre-test.
    if (!bv) return false;
    const uint32_t word = OBJ_ul_BV_TypeWord(bv);
    if (word == OBJ_Cul_BVSphereWord || word == OBJ_Cul_BVCylinderWord) return PreTestRound(o, s, word, entry);
    // A box (most volumes): the segment's bounds beside it reject at once,
    // the three axes in one register (a volume record holds at least 12
    // floats and the matrix's w follows its translation, so that four floats
    // may be read from each).
    const MATH_tdst_Matrix* m = M(o);
    const __m128 t4 = _mm_loadu_ps(&m->T.x);
    const __m128 lo4 = _mm_add_ps(t4, _mm_loadu_ps(&bv->st_GMin.x)), hi4 = _mm_add_ps(t4, _mm_loadu_ps(&bv->st_GMax.x));
    // The mask 7 keeps the x, y and z lanes; the fourth lane holds whatever follows the vectors in
    // memory and must not decide.
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(s.hi4, lo4), _mm_cmpgt_ps(s.lo4, hi4))) & 7) return false;
    // The box written as the ray-box test reads it (x and y together, then
    // z), so that its reads are served straight from these writes.
    V box[2];
    Store3(&box[0], lo4);
    Store3(&box[1], hi4);
    float d = -1.0f;
    if (!COL_RayHitBox(&s.origin, &s.dir, box, nullptr, s.length, &d)) return false;
    *entry = d > 0.0f ? d : 0.0f;
    return true;
}

/// Whether a material asks the walk to leave its element out.
bool SkipMaterial(const COL_tdst_GameMaterial* m, uint32_t options, uint16_t filterMask)
{
    // No material means nothing can ask for a skip, so the element stays in the walk.
    if (!m) return false;
    // The caster's mask is matched against the material's low 16 bits: flags 0x0005 with mask
    // 0x0004 share a bit and the element is skipped.
    if ((options & COL_Cul_RaySkipFiltered) && (m->ul_Flags & 0xFFFFu & filterMask)) return true;
    if ((options & COL_Cul_RaySkip1000) && (m->ul_Flags & kMaterialSkip1000)) return true;
    return (options & COL_Cul_RaySkip200000) && (m->ul_Flags & kMaterialSkip200000);
}

/// A rigid copy of the object's matrix (its scale left out), the frame its
/// triangles live in.
MATH_tdst_Matrix Rigid(const MATH_tdst_Matrix* m)
{
    MATH_tdst_Matrix r = *m;
    if (r.lType & MATH_Cul_TypeScale)
    {
        // The type bit and the scale values are cleared together, so that code reading either one
        // sees an unscaled matrix.
        r.lType &= ~MATH_Cul_TypeScale;
        r.Sx = r.Sy = r.Sz = 0.0f;
    }
    return r;
}

/// The segment brought into a frame: both ends through the inverse, so that
/// a scaled frame keeps the same end point.
Segment IntoFrame(const Segment& s, const MATH_tdst_Matrix* m)
{
    Segment l = s;
    // When this answers false, the matrix is treated as a plain translation: direction, length and
    // reciprocals stay valid from the copy, and only the origin and the bounds move. The
    // four-float bounds are derived from lo and hi, so they must be rebuilt as well.
    if (!MATH_b_TestAnyType(m))
    {
        l.origin = Sub(s.origin, m->T);
        l.lo = Sub(s.lo, m->T);
        l.hi = Sub(s.hi, m->T);
        SetBounds4(&l);
        return l;
    }
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, m);
    const V end = AddScaled(s.origin, s.dir, s.length);
    V e;
    MATH_TransformPoint(&l.origin, &inv, &s.origin);
    MATH_TransformPoint(&e, &inv, &end);
    // The direction is rebuilt from the two transformed ends and normalised again. Under a scale
    // of 2, a world length of 10 becomes a local length of 5, so local distances must not be
    // compared with world ones unless the frame is rigid.
    l.dir = Sub(e, l.origin);
    l.length = MATH_f_NormVector(&l.dir);
    if (l.length > 0.0f) MATH_ScaleVector(&l.dir, &l.dir, 1.0f / l.length);
    Prepare(&l);
    return l;
}

bool BoxesMeet(const V& lo1, const V& hi1, const V& lo2, const V& hi2)
{
    // Boxes that merely touch count as meeting, so a flat triangle lying exactly on the segment's
    // bounds is kept.
    return lo1.x <= hi2.x && lo2.x <= hi1.x && lo1.y <= hi2.y && lo2.y <= hi1.y && lo1.z <= hi2.z && lo2.z <= hi1.z;
}

void SegmentBox(const Segment& s, V* lo, V* hi)
{
    *lo = s.lo;
    *hi = s.hi;
}

/// Everything a triangle walk needs about one triangle object.
struct MeshWalk
{
    // Carried along for the material lookup, which needs the collision object as well as the
    // element.
    COL_tdst_Cob* cob;
    COL_tdst_Triangles* t;
    uint32_t options;
    uint16_t filterMask;
};

/// The ray-triangle test of COL_RayHitsTriangle, inlined for the walks and
/// with the same operations (so the same answers): a hit in [0, best) gives
/// its distance and barycentric point.
inline bool RayTriangle(const V& o, const V& d, const V& a, const V& b, const V& c, float best, float* t, V* p)
{
    // The Möller-Trumbore test, with u the weight of b and v the weight of c. For a (0,0,0), b
    // (1,0,0), c (0,1,0), origin (0.25,0.25,1) and direction (0,0,-1), det is 1, u and v are 0.25,
    // t is 1 and the point is (0.25,0.25,0).
    const V e1 = Sub(b, a), e2 = Sub(c, a);
    const V pv = {d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
    const float det = e1.x * pv.x + e1.y * pv.y + e1.z * pv.z;
    // The absolute value lets both sides of the triangle through; rejecting back faces is left to
    // the caller.
    if (std::fabs(det) < kDegenerate) return false;
    const float inv = 1.0f / det;
    const V tv = Sub(o, a);
    const float u = (tv.x * pv.x + tv.y * pv.y + tv.z * pv.z) * inv;
    if (u < 0 || u > 1) return false;
    const V qv = {tv.y * e1.z - tv.z * e1.y, tv.z * e1.x - tv.x * e1.z, tv.x * e1.y - tv.y * e1.x};
    const float v = (d.x * qv.x + d.y * qv.y + d.z * qv.z) * inv;
    if (v < 0 || u + v > 1) return false;
    const float tt = (e2.x * qv.x + e2.y * qv.y + e2.z * qv.z) * inv;
    // The negated form also rejects a t that is not a number. A t equal to the best is refused, so
    // the triangle tested first keeps a tie.
    if (!(tt >= 0) || tt >= best) return false;
    *t = tt;
    const float w = 1 - u - v;
    *p = {a.x * w + b.x * u + c.x * v, a.y * w + b.y * u + c.y * v, a.z * w + b.z * u + c.z * v};
    return true;
}

/// Tests one triangle against the local segment; a nearer hit is kept in
/// local coordinates (point, face normal) with its indices.
inline bool TestTriangle(const MeshWalk& w, uint32_t element, uint32_t k, uint32_t face, const Segment& l, const V* lo,
                         const V* hi, float* best, V* point, V* normal, int32_t idx[3])
{
    const COL_tdst_Triangle& tri = w.t->pst_Elements[element].pst_Triangles[k];
    // All three point indices and the face number are checked against the mesh's counts before
    // anything is read through them.
    const uint32_t np = w.t->ul_PointCount;
    if (tri.auw_Points[0] >= np || tri.auw_Points[1] >= np || tri.auw_Points[2] >= np || face >= w.t->ul_FaceCount)
        return false;
    const V& a = w.t->pst_Points[tri.auw_Points[0]];
    const V& b = w.t->pst_Points[tri.auw_Points[1]];
    const V& c = w.t->pst_Points[tri.auw_Points[2]];
    // The triangle's bounds against the segment's, unless the caller
    // compared its stored bounds already.
    if (lo && (Max(a.x, Max(b.x, c.x)) < lo->x || Min(a.x, Min(b.x, c.x)) > hi->x || Max(a.y, Max(b.y, c.y)) < lo->y ||
               Min(a.y, Min(b.y, c.y)) > hi->y || Max(a.z, Max(b.z, c.z)) < lo->z || Min(a.z, Min(b.z, c.z)) > hi->z))
        return false;
    const V& n = w.t->pst_FaceNormals[face];
    // A normal pointing along the ray belongs to a back face. A product of exactly 0 passes here
    // and is left to the determinant test.
    if (n.x * l.dir.x + n.y * l.dir.y + n.z * l.dir.z > 0.0f) return false;
    float t;
    V p;
    // The best distance changes only after the length test, so a hit beyond the segment's end
    // cannot hide a valid one.
    if (!RayTriangle(l.origin, l.dir, a, b, c, *best, &t, &p) || t > l.length) return false;
    *best = t;
    *point = p;
    *normal = n;
    idx[0] = int32_t(element);
    idx[1] = int32_t(k);
    idx[2] = int32_t(face);
    return true;
}

/// The local segment in four-float registers for the cast hierarchy: per
/// axis the origin, the direction and its reciprocal, each in every lane.
struct Lanes
{
    __m128 o[3], d[3], inv[3];
};

Lanes MakeLanes(const Segment& l)
{
    return {{_mm_set1_ps(l.origin.x), _mm_set1_ps(l.origin.y), _mm_set1_ps(l.origin.z)},
            {_mm_set1_ps(l.dir.x), _mm_set1_ps(l.dir.y), _mm_set1_ps(l.dir.z)},
            {_mm_set1_ps(l.inv.x), _mm_set1_ps(l.inv.y), _mm_set1_ps(l.inv.z)}};
}

/// Lanes of the boxes lo[axis], hi[axis] that the segment crosses between
/// distance 0 and far; near receives where it enters them.
inline __m128 CrossesBoxes(const Lanes& r, const float (*lo)[4], const float (*hi)[4], __m128 far, __m128* near)
{
    // On each axis, the distances to the low and high planes give an entry (the smaller) and an
    // exit (the larger). The box is crossed when the latest entry, at least 0, is not after the
    // earliest exit, at most far. Entries 2, 3, -1 and exits 6, 5, 9 with far 4 give 3 <= 4, a
    // crossing; with far 2.5 the box is passed over.
    const __m128 ax = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lo[0]), r.o[0]), r.inv[0]);
    const __m128 bx = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(hi[0]), r.o[0]), r.inv[0]);
    const __m128 ay = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lo[1]), r.o[1]), r.inv[1]);
    const __m128 by = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(hi[1]), r.o[1]), r.inv[1]);
    const __m128 az = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lo[2]), r.o[2]), r.inv[2]);
    const __m128 bz = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(hi[2]), r.o[2]), r.inv[2]);
    const __m128 n = _mm_max_ps(_mm_max_ps(_mm_min_ps(ax, bx), _mm_min_ps(ay, by)),
                                _mm_max_ps(_mm_min_ps(az, bz), _mm_setzero_ps()));
    const __m128 f = _mm_min_ps(_mm_min_ps(_mm_max_ps(ax, bx), _mm_max_ps(ay, by)), _mm_min_ps(_mm_max_ps(az, bz), far));
    *near = n;
    return _mm_cmple_ps(n, f);
}

/// The nearest hit of a walk: distance, face number for ties, and what the
/// caller keeps.
struct Nearest
{
    float t;
    uint32_t face;
};

/// Tests the listed triangles of a leaf as the ray-triangle test does (the
/// same operations in the same order, four at a time), after the listing's
/// box and the facing test; a hit nearer than the best, or as near with a
/// lower face number, replaces it.
bool TestLeaf(const MeshWalk& w, const COL_tdst_CastLeaf& lf, const Segment& l, const Lanes& r, Nearest* best,
              V* point, V* normal, int32_t idx[3])
{
    // Indexed by the leaf's triangle count, which must be 0 to 4, to ignore unused lanes: a count
    // of 3 gives 0x7, lanes 0 to 2.
    static const int kCountMask[5] = {0x0, 0x1, 0x3, 0x7, 0xF};
    const __m128 bestT = _mm_set1_ps(best->t);
    __m128 near;
    int ok = _mm_movemask_ps(CrossesBoxes(r, lf.aaf_Min, lf.aaf_Max, bestT, &near)) & kCountMask[lf.l_Count];
    if (!ok) return false;
    auto row = [](const float (*v)[4], int a) { return _mm_loadu_ps(v[a]); };
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    // Facing: the face normal . direction not above 0.
    const __m128 nd = _mm_add_ps(_mm_add_ps(_mm_mul_ps(row(lf.aaf_Normal, 0), r.d[0]), _mm_mul_ps(row(lf.aaf_Normal, 1), r.d[1])),
                                 _mm_mul_ps(row(lf.aaf_Normal, 2), r.d[2]));
    // The "not greater than" comparison is also true for values that are not numbers, which
    // matches the single-triangle test, where only a product above 0 rejects.
    __m128 keep = _mm_cmpngt_ps(nd, zero);
    const __m128 e1[3] = {row(lf.aaf_Edge1, 0), row(lf.aaf_Edge1, 1), row(lf.aaf_Edge1, 2)};
    const __m128 e2[3] = {row(lf.aaf_Edge2, 0), row(lf.aaf_Edge2, 1), row(lf.aaf_Edge2, 2)};
    const __m128* d = r.d;
    const __m128 pv[3] = {_mm_sub_ps(_mm_mul_ps(d[1], e2[2]), _mm_mul_ps(d[2], e2[1])),
                          _mm_sub_ps(_mm_mul_ps(d[2], e2[0]), _mm_mul_ps(d[0], e2[2])),
                          _mm_sub_ps(_mm_mul_ps(d[0], e2[1]), _mm_mul_ps(d[1], e2[0]))};
    const __m128 det =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1[0], pv[0]), _mm_mul_ps(e1[1], pv[1])), _mm_mul_ps(e1[2], pv[2]));
    // ANDing away the sign bit of -0.0 gives the absolute value of det, and lanes below the
    // threshold are dropped.
    keep = _mm_andnot_ps(_mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), det), _mm_set1_ps(kDegenerate)), keep);
    // A lane with det 0 yields infinities or non-numbers here, which is harmless because its keep
    // bits are already cleared.
    const __m128 inv = _mm_div_ps(one, det);
    const __m128 tv[3] = {_mm_sub_ps(r.o[0], row(lf.aaf_Corner, 0)), _mm_sub_ps(r.o[1], row(lf.aaf_Corner, 1)),
                          _mm_sub_ps(r.o[2], row(lf.aaf_Corner, 2))};
    const __m128 u = _mm_mul_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(tv[0], pv[0]), _mm_mul_ps(tv[1], pv[1])), _mm_mul_ps(tv[2], pv[2])), inv);
    keep = _mm_andnot_ps(_mm_or_ps(_mm_cmplt_ps(u, zero), _mm_cmpgt_ps(u, one)), keep);
    const __m128 qv[3] = {_mm_sub_ps(_mm_mul_ps(tv[1], e1[2]), _mm_mul_ps(tv[2], e1[1])),
                          _mm_sub_ps(_mm_mul_ps(tv[2], e1[0]), _mm_mul_ps(tv[0], e1[2])),
                          _mm_sub_ps(_mm_mul_ps(tv[0], e1[1]), _mm_mul_ps(tv[1], e1[0]))};
    const __m128 v = _mm_mul_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(d[0], qv[0]), _mm_mul_ps(d[1], qv[1])), _mm_mul_ps(d[2], qv[2])), inv);
    keep = _mm_andnot_ps(_mm_or_ps(_mm_cmplt_ps(v, zero), _mm_cmpgt_ps(_mm_add_ps(u, v), one)), keep);
    const __m128 t = _mm_mul_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(e2[0], qv[0]), _mm_mul_ps(e2[1], qv[1])), _mm_mul_ps(e2[2], qv[2])), inv);
    // Unlike the single-triangle test, a t equal to the best passes, so that the loop below can
    // settle ties by face number.
    keep = _mm_and_ps(keep, _mm_and_ps(_mm_cmpge_ps(t, zero), _mm_cmple_ps(t, bestT)));
    keep = _mm_andnot_ps(_mm_cmpgt_ps(t, _mm_set1_ps(l.length)), keep);
    ok &= _mm_movemask_ps(keep);
    if (!ok) return false;
    alignas(16) float ts[4], us[4], vs[4];
    _mm_store_ps(ts, t);
    _mm_store_ps(us, u);
    _mm_store_ps(vs, v);
    int chosen = -1;
    for (int k = 0; k < 4; ++k)
    {
        if (!((ok >> k) & 1)) continue;
        const COL_tdst_ListedTriangle& lt = lf.ast_Triangles[k];
        // The hierarchy visits leaves in an order that depends on the ray, so ties need a fixed
        // rule. With the best at t 4 and face 9, a triangle at t 4 with face 2 replaces it and one
        // with face 12 does not. The plain walk in WalkTriangles, which goes through rising face
        // numbers, gives the same result.
        if (!(ts[k] < best->t || (ts[k] == best->t && lt.ul_Face < best->face))) continue;
        // Materials are looked up only for a triangle that would win. The check has to precede the
        // update of best, or a skipped triangle would hide the ones behind it.
        if ((w.options & kMaterialSkips) &&
            SkipMaterial(COL_GetGameMaterial(w.cob, &w.t->pst_Elements[lt.uw_Element]), w.options, w.filterMask))
            continue;
        best->t = ts[k];
        best->face = lt.ul_Face;
        chosen = k;
    }
    if (chosen < 0) return false;
    const COL_tdst_ListedTriangle& lt = lf.ast_Triangles[chosen];
    const V& a = w.t->pst_Points[lt.auw_Points[0]];
    const V& b = w.t->pst_Points[lt.auw_Points[1]];
    const V& c = w.t->pst_Points[lt.auw_Points[2]];
    // Only the final winner's point is computed, from the mesh's own corners, with corner a taking
    // the weight left over by u and v.
    const float uu = us[chosen], vv = vs[chosen], ww = 1 - uu - vv;
    *point = {a.x * ww + b.x * uu + c.x * vv, a.y * ww + b.y * uu + c.y * vv, a.z * ww + b.z * uu + c.z * vv};
    *normal = w.t->pst_FaceNormals[lt.ul_Face];
    idx[0] = lt.uw_Element;
    idx[1] = lt.uw_Triangle;
    idx[2] = int32_t(lt.ul_Face);
    return true;
}

/// Walks the cast hierarchy nearest box first, passing over boxes entered
/// beyond the best hit.
bool WalkCastData(const MeshWalk& w, const COL_tdst_OctreeCastData& cd, const Segment& l, float* best, V* point,
                  V* normal, int32_t idx[3])
{
    // Without leaves there is nothing for the top reference to name.
    if (cd.l_LeafCount <= 0) return false;
    const Lanes r = MakeLanes(l);
    // Ties with a hit found before the walk keep that hit.
    Nearest n = {*best, 0};
    // The hierarchy is at most about 50 boxes deep (COL_Octree_GetCastData
    // halves at the median below depth 24), and each step adds one entry.
    constexpr int32_t kStack = 64;
    struct Pending
    {
        int32_t ref;
        float near;
    } stack[kStack];
    int32_t depth = 0;
    stack[depth++] = {cd.l_Top, 0.0f};
    bool hit = false;
    while (depth > 0)
    {
        const Pending p = stack[--depth];
        // The entry distance was stored when the box was pushed, and the best hit may have come
        // nearer since. Equality is let through, because that box may hold a tie with a lower face
        // number.
        if (p.near > n.t) continue;
        // Negative references name leaves by their bitwise complement: -1 is leaf 0 and -5 is leaf
        // 4. The others index the nodes.
        if (p.ref < 0)
        {
            hit |= TestLeaf(w, cd.pst_Leaves[~p.ref], l, r, &n, point, normal, idx);
            continue;
        }
        const COL_tdst_CastNode& node = cd.pst_Nodes[p.ref];
        // Both halves at once: lanes 0 and 1 hold their minima, 2 and 3
        // their maxima.
        const __m128 tx = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(node.aaf_Bounds[0]), r.o[0]), r.inv[0]);
        const __m128 ty = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(node.aaf_Bounds[1]), r.o[1]), r.inv[1]);
        const __m128 tz = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(node.aaf_Bounds[2]), r.o[2]), r.inv[2]);
        // Copies lanes 2 and 3 down to 0 and 1, so that lane k of tx and of ux hold the two plane
        // distances of half k.
        const __m128 ux = _mm_movehl_ps(tx, tx), uy = _mm_movehl_ps(ty, ty), uz = _mm_movehl_ps(tz, tz);
        const __m128 nearV = _mm_max_ps(_mm_max_ps(_mm_min_ps(tx, ux), _mm_min_ps(ty, uy)),
                                        _mm_max_ps(_mm_min_ps(tz, uz), _mm_setzero_ps()));
        const __m128 farV = _mm_min_ps(_mm_min_ps(_mm_max_ps(tx, ux), _mm_max_ps(ty, uy)),
                                       _mm_min_ps(_mm_max_ps(tz, uz), _mm_set1_ps(n.t)));
        // Only the lower two lanes stand for halves: 1 means half 0 alone, 2 half 1 alone, 3 both.
        const int met = _mm_movemask_ps(_mm_cmple_ps(nearV, farV)) & 3;
        if (!met || depth + 2 > kStack) continue;
        alignas(16) float nears[4];
        _mm_store_ps(nears, nearV);
        if (met == 3)
        {
            // The farther half goes below the nearer one.
            const int first = nears[1] < nears[0] ? 1 : 0;
            // The stack is last in, first out, so the nearer half pushed second is popped next.
            // Its hits shrink the best distance before the farther half is looked at, which can
            // then often be dropped.
            stack[depth++] = {node.al_Half[1 - first], nears[1 - first]};
            stack[depth++] = {node.al_Half[first], nears[first]};
        }
        else
        {
            // Here met is 1 or 2, so subtracting one gives the index of the crossed half.
            const int k = met - 1;
            stack[depth++] = {node.al_Half[k], nears[k]};
        }
    }
    *best = n.t;
    return hit;
}

/// The nearest triangle hit of a triangle object along the local segment,
/// through its octree when it has one (and no rest points).
bool WalkTriangles(const MeshWalk& w, const Segment& l, float* best, V* point, V* normal, int32_t idx[3])
{
    // The octree is left aside for a mesh with saved points, and the element-by-element walk below
    // then reads the points as they stand.
    COL_tdst_Octree* oct = w.t->pst_SavedPoints ? nullptr : w.t->pst_Octree;
    if (const COL_tdst_OctreeCastData* cd = oct ? COL_Octree_GetCastData(oct, w.t) : nullptr)
        return WalkCastData(w, *cd, l, best, point, normal, idx);
    bool hit = false;
    V lo, hi;
    SegmentBox(l, &lo, &hi);
    // Faces are numbered in sequence across the elements, so this holds the number of the current
    // element's first face.
    uint32_t face = 0;
    for (uint32_t e = 0; e < w.t->ul_ElementCount; ++e)
    {
        const COL_tdst_Element& el = w.t->pst_Elements[e];
        if (!(w.options & kMaterialSkips) || !SkipMaterial(COL_GetGameMaterial(w.cob, &el), w.options, w.filterMask))
            for (uint32_t k = 0; k < el.uw_TriangleCount; ++k)
                hit |= TestTriangle(w, e, k, face + k, l, &lo, &hi, best, point, normal, idx);
        // Must advance for a skipped element too. With elements of 3 and 2 triangles the second
        // one starts at face 3, and missing this step would pair its triangles with the wrong
        // normals.
        face += el.uw_TriangleCount;
    }
    return hit;
}

/// The triangle object of an object whose first collision object has kind 5
/// and is active; null otherwise.
COL_tdst_Cob* TriangleCob(COL_tdst_CobSet* set)
{
    COL_tdst_Cob* first = set->ppst_Cobs[0];
    // Only the kind and the data are examined here. TestCollision and COL_GetObjectsInSphere test
    // the active bit of slot 0 themselves.
    if (!first || first->uc_Kind != COL_C_Kind_Triangles || !first->p_KindData) return nullptr;
    return first;
}

/// Consider a world-space hit at world point p.
void Offer(Hit* best, const Segment& s, OBJ_tdst_GameObject* o, const V& p, const V& n, const int32_t idx[3],
           COL_tdst_GameMaterial* m)
{
    // The distance is measured in the world rather than passed in, because the shape tests work in
    // frames whose units may differ.
    const V d = Sub(p, s.origin);
    const float dist = MATH_f_NormVector(&d);
    // At equal distance the earlier hit stays, so the order in which objects are visited decides
    // ties.
    if (dist > s.length || (best->b_Found && dist >= best->f_Distance)) return;
    best->b_Found = true;
    best->f_Distance = dist;
    best->st = {o, p, n, idx[0], idx[1], idx[2], m};
}

void TestVolumes(OBJ_tdst_GameObject* o, COL_tdst_CobSet* set, const Segment& s, uint32_t options, uint16_t filterMask,
                 Hit* best)
{
    const MATH_tdst_Matrix* m = M(o);
    // The full matrix is used, scale included, so hits found in this frame must go back through
    // the same matrix.
    const Segment l = IntoFrame(s, m);
    // Volumes have no element, triangle or face; COL_FindWallEdgePoint refuses such a record by
    // its negative element.
    const int32_t none[3] = {-1, -1, -1};
    for (uint32_t k = 0; k < set->uc_Count; ++k)
    {
        COL_tdst_Cob* cob = set->ppst_Cobs[k];
        // Bit k of the active mask belongs to slot k, and a slot may also be empty or lack its
        // data.
        if (!((set->uc_ActiveMask >> k) & 1u) || !cob || !cob->p_KindData) continue;
        COL_tdst_GameMaterial* mat = COL_GetGameMaterial(cob, nullptr);
        if ((options & COL_Cul_RaySkipFiltered) && cob->pst_GameMaterials && mat &&
            (mat->ul_Flags & 0xFFFFu & filterMask))
            continue;
        const void* shape = static_cast<const COL_tdst_Volume*>(cob->p_KindData)->p_Shape;
        if (!shape) continue;
        V p, wp;
        float t;
        if (cob->uc_Kind == COL_C_Kind_Box)
        {
            const V* box = &static_cast<const COL_tdst_Box*>(shape)->st_Min;
            // 2 + the axis of the face hit; 1 for an origin inside, which meets no face.
            const int axis = COL_RayHitBox(&l.origin, &l.dir, box, &p, l.length, &t) - 2;
            if (axis < 0) continue;
            // The sign opposes the travel along the axis that was hit: a local direction with x =
            // 0.5 entering through an x face gives (-1,0,0).
            V n = {0, 0, 0};
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = Comp(l.dir, axis) > 0.0f ? -1.0f : 1.0f;
            MATH_TransformPoint(&wp, m, &p);
            Offer(best, s, o, wp, n, none, mat);
        }
        else if (cob->uc_Kind == COL_C_Kind_Sphere)
        {
            // Spheres are tested in world space with the original segment, unlike boxes and
            // cylinders, so the hit point needs no transform back.
            const COL_tdst_Sphere* sp = static_cast<const COL_tdst_Sphere*>(shape);
            V c;
            MATH_TransformPoint(&c, m, &sp->st_Center);
            const float sphere[4] = {c.x, c.y, c.z, sp->f_Radius};
            if (!COL_RayHitSphere(&s.origin, &s.dir, sphere, &wp, s.length, &t) || t < 0.0f) continue;
            Offer(best, s, o, wp, {0, 0, 1}, none, mat);
        }
        else if (cob->uc_Kind == COL_C_Kind_Cylinder)
        {
            const COL_tdst_Cylinder* cy = static_cast<const COL_tdst_Cylinder*>(shape);
            const V up = {0, 0, 1};
            // The cylinder stands along the z axis of the object's frame, so the local segment is
            // used and the hit point is taken to the world afterwards.
            if (!COL_RayHitsCylinder(&l.origin, &l.dir, &cy->st_Center, &up, cy->f_Radius, cy->f_Height, l.length, &t,
                                     &p, nullptr))
                continue;
            MATH_TransformPoint(&wp, m, &p);
            Offer(best, s, o, wp, {-s.dir.x, -s.dir.y, -s.dir.z}, none, mat);
        }
    }
}

void TestMesh(OBJ_tdst_GameObject* o, COL_tdst_Cob* cob, const Segment& s, uint32_t options, uint16_t filterMask,
              Hit* best)
{
    // The copy has no scale, so lengths in the mesh's frame equal world lengths. That is what
    // allows the best world distance to serve as the limit of the local walk below.
    const MATH_tdst_Matrix rigid = Rigid(M(o));
    const Segment l = IntoFrame(s, &rigid);
    const MeshWalk w{cob, static_cast<COL_tdst_Triangles*>(cob->p_KindData), options, filterMask};
    // Starting from the best hit so far lets the walk pass over whatever lies behind it.
    float t = best->b_Found ? best->f_Distance : l.length;
    V p, n;
    int32_t idx[3];
    // Without a hit the point, normal and indices were not filled in and must not be read.
    if (!WalkTriangles(w, l, &t, &p, &n, idx)) return;
    V wp, wn;
    MATH_TransformPoint(&wp, &rigid, &p);
    MATH_RotateVectorNoScale(&wn, &rigid, &n);
    MATH_NormalizeEqualVectorSafe(&wn);
    // The hit material is that of the element which holds the winning triangle.
    Offer(best, s, o, wp, wn, idx, COL_GetGameMaterial(cob, &w.t->pst_Elements[idx[0]]));
}

/// Tests one object's collision objects; true when it holds the best hit now.
bool TestCollision(OBJ_tdst_GameObject* o, const Segment& s, uint32_t options, uint16_t filterMask, Hit* best)
{
    COL_tdst_CobSet* set = CobSet(o);
    if (!set) return false;
    // Offer replaces the record only for a strictly nearer hit, so comparing with the earlier
    // state shows whether this object now holds it.
    const bool had = best->b_Found;
    const float before = best->f_Distance;
    // A mesh in slot 0 stands for the whole set: if it is inactive, nothing else is tested. If
    // slot 0 is empty, the remaining slots are not tested either.
    if (COL_tdst_Cob* mesh = TriangleCob(set))
    {
        if (set->uc_ActiveMask & 1u) TestMesh(o, mesh, s, options, filterMask, best);
    }
    else if (set->ppst_Cobs[0])
        TestVolumes(o, set, s, options, filterMask, best);
    return best->b_Found && (!had || best->f_Distance < before);
}

void RecordPassed(WOR_tdst_World* w, OBJ_tdst_GameObject* o)
{
    // Once the list is full the count stays at the maximum and the last slot is overwritten, so
    // the earlier entries and the newest one survive.
    if (w->ul_NbPassedThrough < COL_Cul_MaxPassedThrough)
        w->apst_PassedThrough[w->ul_NbPassedThrough++] = o;
    else
        w->apst_PassedThrough[COL_Cul_MaxPassedThrough - 1] = o;
}

/// An object whose volume the segment enters at f_Entry.
struct Candidate
{
    float f_Entry;
    OBJ_tdst_GameObject* pst_Object;
};

/// Shared body of the two casts through collision objects.
template <typename Each>
OBJ_tdst_GameObject* CastThrough(WOR_tdst_World* world, const V* origin, const V* vector, float range, int* anyHit,
                                 uint32_t options, uint16_t filterMask, Each forEach)
{
    // The sense is inverted: 1 means nothing was hit and 0 means a hit. It is set before the early
    // returns, so a null world or an empty segment reads as a free path.
    if (anyHit) *anyHit = 1;
    if (!world) return nullptr;
    // Reset ahead of the length test, so that even an empty cast does not leave the list of an
    // earlier one.
    world->ul_NbPassedThrough = 0;
    const Segment s = MakeSegment(origin, vector, range);
    if (s.length <= 0.0f) return nullptr;
    Hit best;
    if (anyHit)
    {
        // Any hit ends the cast: the objects in table order.
        forEach([&](OBJ_tdst_GameObject* o) {
            float entry;
            if (!PreTest(o, s, &entry)) return true;
            // With this option a flagged object is noted because the segment met its bounding
            // volume, without a test of its shape, and it does not block. Without the option the
            // flag has no effect.
            if ((options & COL_Cul_RayRecordPassed) && (o->ul_ControlFlags & kPassedThrough))
            {
                RecordPassed(world, o);
                return true;
            }
            if (!TestCollision(o, s, options, filterMask, &best)) return true;
            *anyHit = 0;
            return false;
        });
        // The any-hit form answers through anyHit alone: it returns null even after a hit and
        // leaves st_LastRayHit as it was.
        return nullptr;
    }
    // The nearest hit: every object whose volume the segment meets, nearest
    // entry first, so that the walk stops at the first volume entered past
    // the nearest hit (a volume holds no nearer one). Equal entries keep
    // table order.
    thread_local std::vector<Candidate> candidates;
    // The vector lives on between casts to reuse its memory, so it must be emptied first. A nested
    // cast of the same kind on this thread would overwrite the list in use.
    candidates.clear();
    forEach([&](OBJ_tdst_GameObject* o) {
        float entry;
        if (!PreTest(o, s, &entry)) return true;
        if ((options & COL_Cul_RayRecordPassed) && (o->ul_ControlFlags & kPassedThrough))
            RecordPassed(world, o);
        else
            candidates.push_back({entry, o});
        return true;
    });
    // Insertion sort: few volumes meet one segment.
    for (size_t i = 1; i < candidates.size(); ++i)
    {
        const Candidate c = candidates[i];
        size_t k = i;
        // The strict comparison is what keeps equal entries in table order. For entries 2, 5, 3
        // the 3 moves past the 5 and stops at the 2.
        for (; k > 0 && candidates[k - 1].f_Entry > c.f_Entry; --k) candidates[k] = candidates[k - 1];
        candidates[k] = c;
    }
    for (const Candidate& c : candidates)
    {
        // With a hit at distance 4, a candidate entered at 3 is still tested, and one entered at 6
        // ends the loop along with all the candidates after it.
        if (best.b_Found && c.f_Entry > best.f_Distance) break;
        TestCollision(c.pst_Object, s, options, filterMask, &best);
    }
    if (!best.b_Found) return nullptr;
    // Written only on success, so after a miss the record still describes an earlier hit.
    world->st_LastRayHit = best.st;
    return best.st.pst_Object;
}

template <typename Fn>
void ForActive(WOR_tdst_World* world, Fn fn)
{
    ARR_tdst_PtrValueTable& t = world->st_ActiveObjects;
    // A table without storage counts as empty. The callback returns true to go on and false to
    // stop.
    if (!t.p_Base) return;
    for (ARR_tdst_PtrValueEntry* e = t.p_Base; e < t.p_End; ++e)
        if (!ARR_IsFreeEntry(e->p) && !fn(static_cast<OBJ_tdst_GameObject*>(e->p))) return;
}

constexpr bool kTakesPart = true;  // live and active

// ------------------------------------------------------------ visuals

void TestGeometry(OBJ_tdst_GameObject* o, const GEO_tdst_Geometry* g, const Segment& s, Hit* best)
{
    // Visual geometry keeps the object's scale, unlike the collision mesh, so its local distances
    // are not world distances and Offer measures again.
    const MATH_tdst_Matrix* m = M(o);
    const Segment l = IntoFrame(s, m);
    V lo, hi;
    SegmentBox(l, &lo, &hi);
    // A negative count becomes 0, and the index check below then refuses each triangle.
    const uint32_t np = g->l_NbPoints > 0 ? uint32_t(g->l_NbPoints) : 0u;
    for (int32_t e = 0; e < g->l_NbElements; ++e)
    {
        const GEO_tdst_Element& el = g->dst_Element[e];
        for (int32_t k = 0; el.dst_Triangle && k < el.l_NbTriangles; ++k)
        {
            const uint16_t* ix = el.dst_Triangle[k].auw_Index;
            if (ix[0] >= np || ix[1] >= np || ix[2] >= np) continue;
            const V &a = g->dst_Point[ix[0]], &b = g->dst_Point[ix[1]], &c = g->dst_Point[ix[2]];
            // The facing comes from the order of the corners. The length of this normal does not
            // matter for the sign test, and it is normalised only once a hit is certain.
            V n, e1 = Sub(b, a), e2 = Sub(c, a);
            MATH_CrossProduct(&n, &e1, &e2);
            if (MATH_f_DotProduct(&n, &l.dir) > 0.0f) continue;
            const V tlo = {Min(a.x, Min(b.x, c.x)), Min(a.y, Min(b.y, c.y)), Min(a.z, Min(b.z, c.z))};
            const V thi = {Max(a.x, Max(b.x, c.x)), Max(a.y, Max(b.y, c.y)), Max(a.z, Max(b.z, c.z))};
            // A cheap rejection by bounds before the exact test.
            if (!BoxesMeet(tlo, thi, lo, hi)) continue;
            float t;
            V p;
            if (!COL_RayHitsTriangle(&l.origin, &l.dir, &a, &b, &c, &t, &p, 0) || t > l.length) continue;
            V wp, wn;
            MATH_TransformPoint(&wp, m, &p);
            MATH_RotateVectorNoScale(&wn, m, &n);
            MATH_NormalizeEqualVectorSafe(&wn);
            // Visual triangles are reported by element and triangle only; -1 marks the missing
            // face number.
            const int32_t idx[3] = {e, k, -1};
            Offer(best, s, o, wp, wn, idx, nullptr);
        }
    }
}

const GEO_tdst_Geometry* VisibleGeometry(OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    const OBJ_tdst_Visual* v = static_cast<const OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    // The type has to be confirmed before the cast below, because the graphic object is
    // reinterpreted as a geometry.
    if (!v || !(v->ul_DrawMask & 0x08u) || !v->pst_GO || GFX_ul_Type(v->pst_GO) != GFX_C_Type_Geometry) return nullptr;
    return reinterpret_cast<const GEO_tdst_Geometry*>(v->pst_GO);
}

// ------------------------------------------------------------ wall edges

struct EdgeSource
{
    OBJ_tdst_GameObject* object;
    V point;
    int32_t element, triangle;
};

bool FindSource(OBJ_tdst_GameObject* o, WOR_tdst_World* w, bool fromRayHit, EdgeSource* src)
{
    // On success the caller may therefore use the world pointer without a check of its own.
    if (!w) return false;
    if (fromRayHit)
    {
        // The record may come from an earlier cast or describe a volume, so its element and
        // triangle still need checking by the caller.
        const COL_tdst_RayHit& h = w->st_LastRayHit;
        *src = {h.pst_Object, h.st_Point, h.l_Element, h.l_Triangle};
        return h.pst_Object != nullptr;
    }
    // Bounded by the maximum as well as by the report count, so that the count alone cannot lead
    // past the maximum.
    for (uint32_t i = 0; w->pst_CollisionReports && i < w->ul_NbReports && i < COL_Cul_MaxReports; ++i)
    {
        const COL_tdst_Report& r = w->pst_CollisionReports[i];
        // The report must belong to the object as its A side, concern a wall or ceiling, and name
        // a triangle. The first match settles the answer, even when its B side is null.
        if (r.pst_A != o || !(r.ul_Flags & (COL_Cul_ReportWall | COL_Cul_ReportCeiling)) ||
            !(r.ul_Flags & COL_Cul_ReportTriangle))
            continue;
        *src = {r.pst_B, r.st_Point, r.l_Element, r.l_Triangle};
        return r.pst_B != nullptr;
    }
    return false;
}
}  // namespace

int COL_RayHitSphereVolume(const V* origin, const V* vector, OBJ_tdst_GameObject* o, float* distance, float range)
{
    // The object must have a bounding volume that holds a sphere, since neither its presence nor
    // its kind is checked on this path.
    return SphereVolume(MakeSegment(origin, vector, range), o, distance);
}

int COL_RayHitAABox(const V* origin, const V* vector, const V box[2], float* distance, float range)
{
    // The box is given in world space, low corner first.
    return AABox(MakeSegment(origin, vector, range), box, distance);
}

int COL_RayHitBoxVolume(const V* origin, const V* vector, OBJ_tdst_GameObject* o, float* distance, float range)
{
    // As with the sphere variant, the caller must make sure that the volume exists and is a box.
    return BoxVolume(MakeSegment(origin, vector, range), o, distance);
}

int COL_RayHitCylinderVolume(const V* origin, const V* vector, OBJ_tdst_GameObject* o, float range)
{
    // The volume must exist and be a cylinder. No distance is returned, because the underlying
    // test does not ask for one.
    return CylinderVolume(MakeSegment(origin, vector, range), o);
}

OBJ_tdst_GameObject* COL_RayCastObjects(WOR_tdst_World* world, OBJ_tdst_GameObject* caster, const V* origin,
                                        const V* vector, float range, const COL_tdst_RayFilter* filter, int* anyHit,
                                        uint32_t options)
{
    return CastThrough(world, origin, vector, range, anyHit, options, FilterMask(caster), [&](auto visit) {
        // An object that is not taken answers true, so the walk goes on; otherwise visit decides
        // whether to stop.
        ForActive(world, [&](OBJ_tdst_GameObject* o) { return !Takes(o, caster, filter, kTakesPart) || visit(o); });
    });
}

OBJ_tdst_GameObject* COL_RayCastNeighbours(WOR_tdst_World* world, OBJ_tdst_GameObject* caster, const V* origin,
                                           const V* vector, float range, const COL_tdst_RayFilter* filter,
                                           OBJ_tdst_GameObject* exclude, int* anyHit, uint32_t options,
                                           uint16_t defaultFilterMask)
{
    const bool zoned = caster && (caster->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDM);
    // A caster with the identity flag uses its own mask, even when that mask is 0. The default
    // serves the other casters and a null one.
    const uint16_t filterMask = zoned ? FilterMask(caster) : defaultFilterMask;
    return CastThrough(world, origin, vector, range, anyHit, options, filterMask, [&](auto visit) {
        COL_tdst_ObjectCollision* col = caster && caster->pst_Extended ? caster->pst_Extended->pst_Collision : nullptr;
        // Only the objects in the caster's overlap list are candidates. Without a caster or a list
        // nothing is visited, and the cast reports a miss.
        COL_tdst_OverlapList* list = col ? col->pst_Report : nullptr;
        for (uint32_t i = 0; list && i < list->ul_Count; ++i)
        {
            OBJ_tdst_GameObject* o = list->ppst_Objects[i];
            if (!o || o == exclude || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) continue;
            if (Takes(o, caster, filter, kTakesPart) && !visit(o)) return;
        }
    });
}

OBJ_tdst_GameObject* COL_RayCastVisuals(WOR_tdst_World* world, OBJ_tdst_GameObject* caster, const V* origin,
                                        const V* vector, float range, const COL_tdst_RayFilter* filter, int* anyHit,
                                        bool skipFlagged)
{
    if (anyHit) *anyHit = 1;
    if (!world) return nullptr;
    // The list is emptied and stays empty, because this cast skips flagged objects without
    // recording them.
    world->ul_NbPassedThrough = 0;
    const Segment s = MakeSegment(origin, vector, range);
    if (s.length <= 0.0f) return nullptr;
    Hit best;
    bool stop = false;
    ForActive(world, [&](OBJ_tdst_GameObject* o) {
        if (!(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Anims))) return true;
        if (!Takes(o, caster, filter, kTakesPart) || (skipFlagged && (o->ul_ControlFlags & kPassedThrough))) return true;
        float entry;
        // Objects come in table order here, not by entry, so a volume entered beyond the best hit
        // is skipped but does not end the walk.
        if (!PreTest(o, s, &entry) || (best.b_Found && entry > best.f_Distance)) return true;
        const bool had = best.b_Found;
        const float before = best.f_Distance;
        if (const GEO_tdst_Geometry* g = VisibleGeometry(o)) TestGeometry(o, g, s, &best);
        COL_tdst_CobSet* set = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) ? CobSet(o) : nullptr;
        // Animated objects are tested by their collision volumes in addition to any visible
        // geometry. Passing 0 for options and mask switches off the material skips, and a set led
        // by a mesh is left out.
        if (set && set->ppst_Cobs[0] && !TriangleCob(set)) TestVolumes(o, set, s, 0, 0, &best);
        // Only a change made by this object counts as a hit, hence the comparison with the state
        // saved before its tests.
        if (best.b_Found && (!had || best.f_Distance < before) && anyHit)
        {
            *anyHit = 0;
            stop = true;
            return false;
        }
        return true;
    });
    if (stop || !best.b_Found) return nullptr;
    // A volume hit may have brought a material along, and this cast reports none whatever kind of
    // shape was hit.
    best.st.pst_Material = nullptr;
    world->st_LastRayHit = best.st;
    return best.st.pst_Object;
}

OBJ_tdst_GameObject* COL_RayCastBounds(WOR_tdst_World* world, const V* origin, const V* vector, float range,
                                       const COL_tdst_RayFilter* filter, bool skipPassed)
{
    if (!world) return nullptr;
    const Segment s = MakeSegment(origin, vector, range);
    if (s.length <= 0.0f) return nullptr;
    OBJ_tdst_GameObject* found = nullptr;
    float best = 0.0f;
    ForActive(world, [&](OBJ_tdst_GameObject* o) {
        // There is no caster to exclude, and the active state is not asked for beyond being listed
        // in the active table.
        if (!o->pst_BV || !Takes(o, nullptr, filter, false)) return true;
        if (skipPassed && (o->ul_ControlFlags & kPassedThrough)) return true;
        float d = -1.0f;
        const int type = OBJ_BV_GetType(o->pst_BV);
        int hit = 0;
        // Only spheres and boxes can be found by this cast; for other volume kinds hit stays 0.
        if (type == OBJ_C_BV_Sphere) hit = SphereVolume(s, o, &d);
        else if (type == OBJ_C_BV_AABBox) hit = BoxVolume(s, o, &d);
        // d was preset to -1, so a hit without a usable distance is ignored. Equal distances keep
        // the object that comes first in the table.
        if (hit && d >= 0.0f && (!found || d < best))
        {
            found = o;
            best = d;
        }
        return true;
    });
    return found;
}

int COL_SphereHitsVolume(const V* centre, float radius, OBJ_tdst_GameObject* o)
{
    if (!o->pst_BV) return 0;
    const MATH_tdst_Matrix* m = M(o);
    switch (OBJ_BV_GetType(o->pst_BV))
    {
    case OBJ_C_BV_Sphere:
    {
        V c;
        MATH_TransformPoint(&c, m, &o->pst_BV->st_GMin);
        return COL_SpheresOverlap(centre, radius, &c, OBJ_f_BV_GetRadius(o->pst_BV));
    }
    case OBJ_C_BV_Cylinder:
    {
        V c;
        MATH_TransformPoint(&c, m, &o->pst_BV->st_GMin);
        return COL_CylinderHitsSphere(&c, o->pst_BV->st_GMax.x, o->pst_BV->st_GMax.y, centre, radius);
    }
    default:
    {
        // The box is placed by translation alone, as in BoxVolume, so a ray and a sphere meet the
        // same box.
        const V lo = AddScaled(m->T, o->pst_BV->st_GMin, 1.0f), hi = AddScaled(m->T, o->pst_BV->st_GMax, 1.0f);
        return COL_SphereHitsBox(centre, radius, &lo, &hi);
    }
    }
}

uint32_t COL_GetObjectsInSphere(WOR_tdst_World* world, OBJ_tdst_GameObject* query, const V* centre, float radius,
                                const COL_tdst_RayFilter* filter, uint32_t flags, OBJ_tdst_GameObject** out,
                                uint32_t capacity)
{
    if (!world) return 0;
    uint32_t count = 0;
    auto store = [&](OBJ_tdst_GameObject* o) {
        // The count goes on past the capacity: with capacity 2 and five hits, two entries are
        // written and 5 is returned, so a caller must not read more than the capacity. A null out
        // only counts.
        if (count < capacity && out) out[count] = o;
        ++count;
    };
    const uint16_t filterMask = FilterMask(query);
    uint32_t options = 0;
    // The sphere flags are translated into the ray options, so that SkipMaterial serves both kinds
    // of query.
    if (flags & COL_Cul_SphereSkipFiltered) options |= COL_Cul_RaySkipFiltered;
    if (flags & COL_Cul_SphereSkip1000) options |= COL_Cul_RaySkip1000;
    if (flags & COL_Cul_SphereSkip200000) options |= COL_Cul_RaySkip200000;
    ForActive(world, [&](OBJ_tdst_GameObject* o) {
        if (!Takes(o, query, filter, kTakesPart) || !COL_SphereHitsVolume(centre, radius, o)) return true;
        if ((flags & COL_Cul_SphereSkipPassed) && (o->ul_ControlFlags & kPassedThrough)) return true;
        COL_tdst_CobSet* set = CobSet(o);
        if (!set) return true;
        const MATH_tdst_Matrix* m = M(o);
        if (COL_tdst_Cob* mesh = TriangleCob(set))
        {
            if (!(set->uc_ActiveMask & 1u)) return true;
            // The centre is brought into an unscaled frame, where the radius keeps its world size.
            const MATH_tdst_Matrix rigid = Rigid(m);
            V c;
            MATH_InverseTransformPoint(&c, &rigid, centre);
            const COL_tdst_Triangles* t = static_cast<const COL_tdst_Triangles*>(mesh->p_KindData);
            const uint32_t np = t->ul_PointCount;
            for (uint32_t e = 0; e < t->ul_ElementCount; ++e)
            {
                const COL_tdst_Element& el = t->pst_Elements[e];
                if (SkipMaterial(COL_GetGameMaterial(mesh, &el), options, filterMask)) continue;
                for (uint32_t k = 0; k < el.uw_TriangleCount; ++k)
                {
                    // Stores happen per triangle, not per object: a sphere touching three
                    // triangles of one mesh adds that object three times.
                    const uint16_t* ix = el.pst_Triangles[k].auw_Points;
                    if (ix[0] < np && ix[1] < np && ix[2] < np &&
                        COL_SphereHitsTriangle(&c, radius, &t->pst_Points[ix[0]], &t->pst_Points[ix[1]],
                                               &t->pst_Points[ix[2]]))
                        store(o);
                }
            }
            return true;
        }
        V local;
        MATH_InverseTransformPoint(&local, m, centre);
        for (uint32_t k = 0; k < set->uc_Count; ++k)
        {
            COL_tdst_Cob* cob = set->ppst_Cobs[k];
            if (!((set->uc_ActiveMask >> k) & 1u) || !cob || !cob->p_KindData) continue;
            const COL_tdst_GameMaterial* mat = COL_GetGameMaterial(cob, nullptr);
            // Of the material skips, only the filter mask applies to volumes; the other two are
            // used for mesh elements.
            if ((flags & COL_Cul_SphereSkipFiltered) && mat && (mat->ul_Flags & 0xFFFFu & filterMask)) continue;
            const void* shape = static_cast<const COL_tdst_Volume*>(cob->p_KindData)->p_Shape;
            if (!shape) continue;
            int hit = 0;
            if (cob->uc_Kind == COL_C_Kind_Box)
            {
                const COL_tdst_Box* b = static_cast<const COL_tdst_Box*>(shape);
                hit = COL_SphereHitsBox(&local, radius, &b->st_Min, &b->st_Max);
            }
            else if (cob->uc_Kind == COL_C_Kind_Sphere)
            {
                const COL_tdst_Sphere* sp = static_cast<const COL_tdst_Sphere*>(shape);
                // Compared in world space with the original centre, while boxes and cylinders use
                // the local one.
                V c;
                MATH_TransformPoint(&c, m, &sp->st_Center);
                hit = COL_SpheresOverlap(centre, radius, &c, sp->f_Radius);
            }
            else if (cob->uc_Kind == COL_C_Kind_Cylinder)
            {
                const COL_tdst_Cylinder* cy = static_cast<const COL_tdst_Cylinder*>(shape);
                hit = COL_CylinderHitsSphere(&cy->st_Center, cy->f_Radius, cy->f_Height, &local, radius);
            }
            // One entry per volume touched, so an object with several volumes can appear more than
            // once.
            if (hit) store(o);
        }
        return true;
    });
    return count;
}

void COL_FindWallEdgePoint(OBJ_tdst_GameObject* object, V* out, float d, bool downward, bool fromRayHit)
{
    *out = {0, 0, 0};
    // The current world wins over the object's own, which serves as a fallback when no current
    // world is set.
    WOR_tdst_World* w = WOR_gpst_CurrentWorld ? WOR_gpst_CurrentWorld : (object ? object->pst_World : nullptr);
    EdgeSource src;
    if (!FindSource(object, w, fromRayHit, &src)) return;
    COL_tdst_CobSet* set = CobSet(src.object);
    COL_tdst_Cob* cob = set ? TriangleCob(set) : nullptr;
    if (!cob) return;
    const COL_tdst_Triangles* t = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
    // Also refuses hits on simple volumes, whose element is -1. The result then stays (0, 0, 0).
    if (src.element < 0 || uint32_t(src.element) >= t->ul_ElementCount) return;
    const COL_tdst_Element* el = &t->pst_Elements[src.element];
    if (src.triangle < 0 || uint32_t(src.triangle) >= el->uw_TriangleCount) return;
    const COL_tdst_Triangle* tri = &el->pst_Triangles[src.triangle];
    const MATH_tdst_Matrix* m = M(src.object);
    const V up = {0, 0, 1};
    V n = {0, 0, 0};
    // Climbs, or descends, from triangle to triangle through the edge nearest the goal, at most 15
    // times. The source point stays the same throughout.
    for (int step = 0; step < 15; ++step)
    {
        const MATH_tdst_Vector* pts[3];
        V c[3];
        for (int i = 0; i < 3; ++i)
        {
            if (tri->auw_Points[i] >= t->ul_PointCount) return;
            // Two sets of corners are kept: the mesh's own points for finding the neighbour by its
            // edge, and world positions for all the geometry.
            pts[i] = &t->pst_Points[tri->auw_Points[i]];
            MATH_TransformPoint(&c[i], m, pts[i]);
        }
        const V e1 = Sub(c[1], c[0]), e2 = Sub(c[2], c[0]);
        MATH_CrossProduct(&n, &e1, &e2);
        MATH_NormalizeEqualVectorSafe(&n);
        V a;
        // The horizontal direction along the wall: for a normal of (1,0,0) it is (0,1,0).
        MATH_CrossProduct(&a, &up, &n);
        // Picks the highest corner, or the lowest when going down; on equal heights the smaller
        // index stays.
        int x = 0;
        for (int i = 1; i < 3; ++i)
            if (downward ? c[i].z < c[x].z : c[i].z > c[x].z) x = i;
        const V xp = Sub(c[x], src.point);
        const bool f = MATH_f_DotProduct(&xp, &a) > 0.0f;
        // Chooses the edge at corner x that spans the vertical line through the source point. With
        // normal +x and corners (y,z) of (0,0), (2,0), (1,2), going up from (0.5,0.5) picks corner
        // 2. That corner lies on the positive side, so the other end is corner 0.
        const int other = f != downward ? (x + 1) % 3 : (x + 2) % 3;
        const V &h = c[x], &g = c[other];
        const V gh = Sub(g, h), hp = Sub(h, src.point);
        const float along = MATH_f_DotProduct(&a, &gh);
        // Finds where the edge passes straight above or below the source point. In that example
        // along is -1 and the offset 0.5, so u is 0.5 and the point is (0.5,1). An edge with no
        // horizontal extent along the wall uses its middle.
        float u = along != 0.0f ? -MATH_f_DotProduct(&a, &hp) / along : 0.5f;
        const float len = MATH_f_NormVector(&gh);
        if (len > 2 * d)
        {
            // Keeps the point at least d from both ends, which also pulls a u outside 0..1 back
            // onto the edge. With length 10 and d 1, a u of 0.05 becomes 0.1 and 0.95 becomes 0.9.
            // An edge no longer than 2 * d takes the middle instead.
            if (len * u < d || len * (1 - u) < d) u = u < 0.5f ? d / len : 1 - d / len;
        }
        else
            u = 0.5f;
        *out = AddScaled(h, gh, u);
        // The result is already stored at this point, so when no triangle shares the edge, it lies
        // on the mesh's border and the search is over.
        const COL_tdst_Triangle* next = COL_Triangles_FindByEdge(pts[x], pts[other], t, el, tri);
        if (!next)
        {
            // Hands the last triangle's world normal to the caller through the ray record, whose
            // earlier normal is lost.
            w->st_LastRayHit.st_Normal = n;
            return;
        }
        tri = next;
    }
    // No border was reached within the steps: the zero normal marks this, while the result keeps
    // the point on the last edge examined.
    w->st_LastRayHit.st_Normal = {0, 0, 0};
}
