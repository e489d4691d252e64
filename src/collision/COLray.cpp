#include "collision/COLray.h"

#include <cmath>
#include <utility>

#include "collision/COLcob.h"
#include "collision/COLintersect.h"
#include "collision/COLreport.h"
#include "engine/ENGine/pending/ENGpendingAI.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GEOobject.h"

namespace
{
typedef MATH_tdst_Vector V;

constexpr uint32_t kPassedThrough = 0x1000000u;
constexpr uint32_t kMaterialSkip1000 = 0x1000u;
constexpr uint32_t kMaterialSkip200000 = 0x200000u;
/// Octree node boxes are widened by this much for the cull, so that a hit
/// on a face lying in a node's boundary plane is not lost to rounding.
constexpr float kNodeMargin = 1e-4f;

/// The segment in world units: unit direction and length.
struct Segment
{
    V origin;
    V dir;
    float length;
    V inv;  ///< 1 / dir per axis (0 where dir is 0), for the node clipping
};

void SetInverse(Segment* s)
{
    s->inv = {s->dir.x != 0.0f ? 1.0f / s->dir.x : 0.0f, s->dir.y != 0.0f ? 1.0f / s->dir.y : 0.0f,
              s->dir.z != 0.0f ? 1.0f / s->dir.z : 0.0f};
}

Segment MakeSegment(const V* origin, const V* vector, float range)
{
    Segment s{*origin, {0, 0, 0}, 0.0f, {0, 0, 0}};
    const float n = MATH_f_NormVector(vector);
    if (n > 0.0f)
    {
        MATH_ScaleVector(&s.dir, vector, 1.0f / n);
        s.length = range * n;
        SetInverse(&s);
    }
    return s;
}

/// The nearest hit so far.
struct Hit
{
    float f_Distance;
    bool b_Found = false;
    COL_tdst_RayHit st;
};

inline float Min(float a, float b) { return b < a ? b : a; }
inline float Max(float a, float b) { return a < b ? b : a; }

V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V AddScaled(const V& a, const V& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }
float Comp(const V& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

MATH_tdst_Matrix* M(OBJ_tdst_GameObject* o) { return OBJ_pst_GetAbsoluteMatrix(o); }

COL_tdst_CobSet* CobSet(OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !o->pst_Extended || !o->pst_Extended->pst_Collision)
        return nullptr;
    COL_tdst_CobSet* set = o->pst_Extended->pst_Collision->pst_CollisionSet;
    return set && set->uc_Count && set->ppst_Cobs ? set : nullptr;
}

uint16_t FilterMask(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDM) || !o->pst_Extended || !o->pst_Extended->pst_Collision)
        return 0;
    const COL_tdst_ZoneSet* z = o->pst_Extended->pst_Collision->pst_ZoneSet;
    return z ? z->uw_FilterMask : 0;
}

bool Takes(OBJ_tdst_GameObject* o, const OBJ_tdst_GameObject* caster, const COL_tdst_RayFilter* f, uint32_t status)
{
    if (o == caster || (o->ul_ControlFlags & status) != status) return false;
    return !f || AI_ObjectMaskTest(o, f->ul_Selector, f->ul_Required, f->ul_Forbidden);
}

// The bounding-volume pre-tests on a prepared segment.

int SphereVolume(const Segment& s, OBJ_tdst_GameObject* o, float* distance)
{
    V c;
    MATH_TransformPoint(&c, M(o), &o->pst_BV->st_GMin);
    const float r = OBJ_f_BV_GetRadius(o->pst_BV);
    // Rejected when even the volume's far corner along the ray lies behind the origin.
    const V far = {c.x + (s.dir.x < 0 ? -r : r), c.y + (s.dir.y < 0 ? -r : r), c.z + (s.dir.z < 0 ? -r : r)};
    const V d = Sub(far, s.origin);
    if (MATH_f_DotProduct(&d, &s.dir) < 0.0f) return 0;
    const float sphere[4] = {c.x, c.y, c.z, r};
    return COL_RayHitSphere(&s.origin, &s.dir, sphere, nullptr, s.length, distance);
}

int AABox(const Segment& s, const V box[2], float* distance)
{
    const V end = AddScaled(s.origin, s.dir, s.length);
    for (int i = 0; i < 3; ++i)
    {
        const float o = Comp(s.origin, i), e = Comp(end, i);
        if ((o < Comp(box[0], i) && e < Comp(box[0], i)) || (o > Comp(box[1], i) && e > Comp(box[1], i))) return 0;
    }
    return COL_RayHitBox(&s.origin, &s.dir, box, nullptr, s.length, distance) != 0;
}

int BoxVolume(const Segment& s, OBJ_tdst_GameObject* o, float* distance)
{
    const V& t = M(o)->T;
    const V box[2] = {AddScaled(t, o->pst_BV->st_GMin, 1.0f), AddScaled(t, o->pst_BV->st_GMax, 1.0f)};
    return AABox(s, box, distance);
}

int CylinderVolume(const Segment& s, OBJ_tdst_GameObject* o)
{
    V c;
    MATH_TransformPoint(&c, M(o), &o->pst_BV->st_GMin);
    const float r = o->pst_BV->st_GMax.x, h = o->pst_BV->st_GMax.y;
    const float dx = s.origin.x - c.x, dy = s.origin.y - c.y;
    if (dx * dx + dy * dy < r * r) return 1;
    const V up = {0, 0, 1};
    return COL_RayHitsCylinder(&s.origin, &s.dir, &c, &up, r, h, s.length, nullptr, nullptr, nullptr);
}

/// The pre-test of the object's volume kind; entry receives where the
/// segment enters the volume (0 for an origin inside, or for a cylinder).
bool PreTest(OBJ_tdst_GameObject* o, const Segment& s, float* entry)
{
    if (!o->pst_BV) return false;
    float d = -1.0f;
    bool hit;
    switch (OBJ_BV_GetType(o->pst_BV))
    {
    case OBJ_C_BV_Sphere: hit = SphereVolume(s, o, &d) != 0; break;
    case OBJ_C_BV_Cylinder: hit = CylinderVolume(s, o) != 0; break;
    default: hit = BoxVolume(s, o, &d) != 0; break;
    }
    *entry = d > 0.0f ? d : 0.0f;
    return hit;
}

/// Whether a material asks the walk to leave its element out.
bool SkipMaterial(const COL_tdst_GameMaterial* m, uint32_t options, uint16_t filterMask)
{
    if (!m) return false;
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
    if (!MATH_b_TestAnyType(m))
    {
        l.origin = Sub(s.origin, m->T);
        return l;
    }
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, m);
    const V end = AddScaled(s.origin, s.dir, s.length);
    V e;
    MATH_TransformPoint(&l.origin, &inv, &s.origin);
    MATH_TransformPoint(&e, &inv, &end);
    l.dir = Sub(e, l.origin);
    l.length = MATH_f_NormVector(&l.dir);
    if (l.length > 0.0f) MATH_ScaleVector(&l.dir, &l.dir, 1.0f / l.length);
    SetInverse(&l);
    return l;
}

bool BoxesMeet(const V& lo1, const V& hi1, const V& lo2, const V& hi2)
{
    return lo1.x <= hi2.x && lo2.x <= hi1.x && lo1.y <= hi2.y && lo2.y <= hi1.y && lo1.z <= hi2.z && lo2.z <= hi1.z;
}

void SegmentBox(const Segment& s, V* lo, V* hi)
{
    const V e = AddScaled(s.origin, s.dir, s.length);
    *lo = {Min(s.origin.x, e.x), Min(s.origin.y, e.y), Min(s.origin.z, e.z)};
    *hi = {Max(s.origin.x, e.x), Max(s.origin.y, e.y), Max(s.origin.z, e.z)};
}

/// Everything a triangle walk needs about one triangle object.
struct MeshWalk
{
    COL_tdst_Cob* cob;
    COL_tdst_Triangles* t;
    uint32_t options;
    uint16_t filterMask;
};

uint32_t FirstFace(const COL_tdst_Triangles* t, uint32_t element)
{
    uint32_t n = 0;
    for (uint32_t e = 0; e < element; ++e) n += t->pst_Elements[e].uw_TriangleCount;
    return n;
}

/// Tests one triangle against the local segment; a nearer hit is kept in
/// local coordinates (point, face normal) with its indices.
bool TestTriangle(const MeshWalk& w, uint32_t element, uint32_t k, uint32_t face, const Segment& l, const V& lo,
                  const V& hi, float* best, V* point, V* normal, int32_t idx[3])
{
    const COL_tdst_Triangle& tri = w.t->pst_Elements[element].pst_Triangles[k];
    const uint32_t np = w.t->ul_PointCount;
    if (tri.auw_Points[0] >= np || tri.auw_Points[1] >= np || tri.auw_Points[2] >= np || face >= w.t->ul_FaceCount)
        return false;
    const V& n = w.t->pst_FaceNormals[face];
    if (MATH_f_DotProduct(&n, &l.dir) > 0.0f) return false;
    const V& a = w.t->pst_Points[tri.auw_Points[0]];
    const V& b = w.t->pst_Points[tri.auw_Points[1]];
    const V& c = w.t->pst_Points[tri.auw_Points[2]];
    const V tlo = {Min(a.x, Min(b.x, c.x)), Min(a.y, Min(b.y, c.y)), Min(a.z, Min(b.z, c.z))};
    const V thi = {Max(a.x, Max(b.x, c.x)), Max(a.y, Max(b.y, c.y)), Max(a.z, Max(b.z, c.z))};
    if (!BoxesMeet(tlo, thi, lo, hi)) return false;
    float t;
    V p;
    if (!COL_RayHitsTriangle(&l.origin, &l.dir, &a, &b, &c, &t, &p, 0) || t >= *best || t > l.length) return false;
    *best = t;
    *point = p;
    *normal = n;
    idx[0] = int32_t(element);
    idx[1] = int32_t(k);
    idx[2] = int32_t(face);
    return true;
}

/// Narrows [t0, t1] to the part of the segment inside the box widened by
/// kNodeMargin; false when none is left.
bool ClipToBox(const Segment& l, const V& lo, const V& hi, float* t0, float* t1)
{
    for (int i = 0; i < 3; ++i)
    {
        const float o = Comp(l.origin, i), d = Comp(l.dir, i);
        const float a = Comp(lo, i) - kNodeMargin, b = Comp(hi, i) + kNodeMargin;
        if (d == 0.0f)
        {
            if (o < a || o > b) return false;
            continue;
        }
        const float inv = Comp(l.inv, i);
        float ta = (a - o) * inv, tb = (b - o) * inv;
        if (ta > tb) std::swap(ta, tb);
        if (ta > *t0) *t0 = ta;
        if (tb < *t1) *t1 = tb;
        if (*t0 > *t1) return false;
    }
    return true;
}

/// Tests the triangles of one octree node against the part t0..t1 of the
/// segment inside the node's box, up to the best hit so far.
bool WalkNode(const MeshWalk& w, const COL_tdst_OctreeNode& node, const Segment& l, float t0, float t1, float* best,
              V* point, V* normal, int32_t idx[3])
{
    t1 = Min(t1, *best);
    if (t0 > t1) return false;
    const V a = AddScaled(l.origin, l.dir, t0), b = AddScaled(l.origin, l.dir, t1);
    const V lo = {Min(a.x, b.x) - kNodeMargin, Min(a.y, b.y) - kNodeMargin, Min(a.z, b.z) - kNodeMargin};
    const V hi = {Max(a.x, b.x) + kNodeMargin, Max(a.y, b.y) + kNodeMargin, Max(a.z, b.z) + kNodeMargin};
    bool hit = false;
    for (int32_t ei = 0; ei < node.l_EntryCount; ++ei)
    {
        const COL_tdst_OctreeEntry& entry = node.pst_Entries[ei];
        if (entry.uw_Element >= w.t->ul_ElementCount || !entry.puw_Triangles) continue;
        const COL_tdst_Element& el = w.t->pst_Elements[entry.uw_Element];
        if (SkipMaterial(COL_GetGameMaterial(w.cob, &el), w.options, w.filterMask)) continue;
        const uint32_t first = FirstFace(w.t, entry.uw_Element);
        for (uint32_t i = 0; i < entry.uw_Count; ++i)
        {
            const uint32_t k = entry.puw_Triangles[i];
            if (k < el.uw_TriangleCount)
                hit |= TestTriangle(w, entry.uw_Element, k, first + k, l, lo, hi, best, point, normal, idx);
        }
    }
    return hit;
}

/// The nearest triangle hit of a triangle object along the local segment,
/// through its octree when it has one (and no rest points).
bool WalkTriangles(const MeshWalk& w, const Segment& l, float* best, V* point, V* normal, int32_t idx[3])
{
    V lo, hi;
    SegmentBox(l, &lo, &hi);
    bool hit = false;
    const COL_tdst_Octree* oct = w.t->pst_SavedPoints ? nullptr : w.t->pst_Octree;
    if (!oct)
    {
        uint32_t face = 0;
        for (uint32_t e = 0; e < w.t->ul_ElementCount; ++e)
        {
            const COL_tdst_Element& el = w.t->pst_Elements[e];
            if (!SkipMaterial(COL_GetGameMaterial(w.cob, &el), w.options, w.filterMask))
                for (uint32_t k = 0; k < el.uw_TriangleCount; ++k)
                    hit |= TestTriangle(w, e, k, face + k, l, lo, hi, best, point, normal, idx);
            face += el.uw_TriangleCount;
        }
        return hit;
    }
    // Nodes the segment crosses, nearest entry first, so that the walk can
    // stop at the first node entered past the best hit.
    constexpr int32_t kSorted = 256;
    struct Crossed
    {
        float t0, t1;
        int32_t node;
    } crossed[kSorted];
    int32_t n = 0;
    const bool sorted = oct->l_NodeCount <= kSorted;
    for (int32_t ni = 0; ni < oct->l_NodeCount; ++ni)
    {
        float t0 = 0.0f, t1 = Min(*best, l.length);
        if (!ClipToBox(l, oct->pst_Nodes[ni].st_Min, oct->pst_Nodes[ni].st_Max, &t0, &t1)) continue;
        if (!sorted)
        {
            hit |= WalkNode(w, oct->pst_Nodes[ni], l, t0, t1, best, point, normal, idx);
            continue;
        }
        int32_t k = n++;
        for (; k > 0 && crossed[k - 1].t0 > t0; --k) crossed[k] = crossed[k - 1];
        crossed[k] = {t0, t1, ni};
    }
    for (int32_t k = 0; k < n && crossed[k].t0 <= *best; ++k)
        hit |= WalkNode(w, oct->pst_Nodes[crossed[k].node], l, crossed[k].t0, crossed[k].t1, best, point, normal, idx);
    return hit;
}

/// The triangle object of an object whose first collision object has kind 5
/// and is active; null otherwise.
COL_tdst_Cob* TriangleCob(COL_tdst_CobSet* set)
{
    COL_tdst_Cob* first = set->ppst_Cobs[0];
    if (!first || first->uc_Kind != COL_C_Kind_Triangles || !first->p_KindData) return nullptr;
    return first;
}

/// Consider a world-space hit at world point p.
void Offer(Hit* best, const Segment& s, OBJ_tdst_GameObject* o, const V& p, const V& n, const int32_t idx[3],
           COL_tdst_GameMaterial* m)
{
    const V d = Sub(p, s.origin);
    const float dist = MATH_f_NormVector(&d);
    if (dist > s.length || (best->b_Found && dist >= best->f_Distance)) return;
    best->b_Found = true;
    best->f_Distance = dist;
    best->st = {o, p, n, idx[0], idx[1], idx[2], m};
}

void TestVolumes(OBJ_tdst_GameObject* o, COL_tdst_CobSet* set, const Segment& s, uint32_t options, uint16_t filterMask,
                 Hit* best)
{
    const MATH_tdst_Matrix* m = M(o);
    const Segment l = IntoFrame(s, m);
    const int32_t none[3] = {-1, -1, -1};
    for (uint32_t k = 0; k < set->uc_Count; ++k)
    {
        COL_tdst_Cob* cob = set->ppst_Cobs[k];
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
            V n = {0, 0, 0};
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = Comp(l.dir, axis) > 0.0f ? -1.0f : 1.0f;
            MATH_TransformPoint(&wp, m, &p);
            Offer(best, s, o, wp, n, none, mat);
        }
        else if (cob->uc_Kind == COL_C_Kind_Sphere)
        {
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
    const MATH_tdst_Matrix rigid = Rigid(M(o));
    const Segment l = IntoFrame(s, &rigid);
    const MeshWalk w{cob, static_cast<COL_tdst_Triangles*>(cob->p_KindData), options, filterMask};
    float t = best->b_Found ? best->f_Distance : l.length;
    V p, n;
    int32_t idx[3];
    if (!WalkTriangles(w, l, &t, &p, &n, idx)) return;
    V wp, wn;
    MATH_TransformPoint(&wp, &rigid, &p);
    MATH_RotateVectorNoScale(&wn, &rigid, &n);
    MATH_NormalizeEqualVectorSafe(&wn);
    Offer(best, s, o, wp, wn, idx, COL_GetGameMaterial(cob, &w.t->pst_Elements[idx[0]]));
}

/// Tests one object's collision objects; true when it holds the best hit now.
bool TestCollision(OBJ_tdst_GameObject* o, const Segment& s, uint32_t options, uint16_t filterMask, Hit* best)
{
    COL_tdst_CobSet* set = CobSet(o);
    if (!set) return false;
    const bool had = best->b_Found;
    const float before = best->f_Distance;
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
    if (w->ul_NbPassedThrough < COL_Cul_MaxPassedThrough)
        w->apst_PassedThrough[w->ul_NbPassedThrough++] = o;
    else
        w->apst_PassedThrough[COL_Cul_MaxPassedThrough - 1] = o;
}

/// Shared body of the two casts through collision objects.
template <typename Each>
OBJ_tdst_GameObject* CastThrough(WOR_tdst_World* world, OBJ_tdst_GameObject* caster, const V* origin, const V* vector,
                                 float range, int* anyHit, uint32_t options, Each forEach)
{
    if (anyHit) *anyHit = 1;
    if (!world) return nullptr;
    world->ul_NbPassedThrough = 0;
    const Segment s = MakeSegment(origin, vector, range);
    if (s.length <= 0.0f) return nullptr;
    const uint16_t filterMask = FilterMask(caster);
    Hit best;
    bool stop = false;
    forEach([&](OBJ_tdst_GameObject* o) {
        float entry;
        if (!PreTest(o, s, &entry)) return true;
        if ((options & COL_Cul_RayRecordPassed) && (o->ul_ControlFlags & kPassedThrough))
        {
            RecordPassed(world, o);
            return true;
        }
        // A volume entered past the nearest hit holds no nearer one.
        if (best.b_Found && entry > best.f_Distance) return true;
        if (TestCollision(o, s, options, filterMask, &best) && anyHit)
        {
            *anyHit = 0;
            stop = true;
            return false;
        }
        return true;
    });
    if (stop || !best.b_Found) return nullptr;
    world->st_LastRayHit = best.st;
    return best.st.pst_Object;
}

template <typename Fn>
void ForActive(WOR_tdst_World* world, Fn fn)
{
    ARR_tdst_PtrValueTable& t = world->st_ActiveObjects;
    if (!t.p_Base) return;
    for (ARR_tdst_PtrValueEntry* e = t.p_Base; e < t.p_End; ++e)
        if (!ARR_IsFreeEntry(e->p) && !fn(static_cast<OBJ_tdst_GameObject*>(e->p))) return;
}

const uint32_t kTakesPart = OBJ_C_ControlFlag_Live | OBJ_C_ControlFlag_Active;

// ------------------------------------------------------------ visuals

void TestGeometry(OBJ_tdst_GameObject* o, const GEO_tdst_Geometry* g, const Segment& s, Hit* best)
{
    const MATH_tdst_Matrix* m = M(o);
    const Segment l = IntoFrame(s, m);
    V lo, hi;
    SegmentBox(l, &lo, &hi);
    const uint32_t np = g->l_NbPoints > 0 ? uint32_t(g->l_NbPoints) : 0u;
    for (int32_t e = 0; e < g->l_NbElements; ++e)
    {
        const GEO_tdst_Element& el = g->dst_Element[e];
        for (int32_t k = 0; el.dst_Triangle && k < el.l_NbTriangles; ++k)
        {
            const uint16_t* ix = el.dst_Triangle[k].auw_Index;
            if (ix[0] >= np || ix[1] >= np || ix[2] >= np) continue;
            const V &a = g->dst_Point[ix[0]], &b = g->dst_Point[ix[1]], &c = g->dst_Point[ix[2]];
            V n, e1 = Sub(b, a), e2 = Sub(c, a);
            MATH_CrossProduct(&n, &e1, &e2);
            if (MATH_f_DotProduct(&n, &l.dir) > 0.0f) continue;
            const V tlo = {Min(a.x, Min(b.x, c.x)), Min(a.y, Min(b.y, c.y)), Min(a.z, Min(b.z, c.z))};
            const V thi = {Max(a.x, Max(b.x, c.x)), Max(a.y, Max(b.y, c.y)), Max(a.z, Max(b.z, c.z))};
            if (!BoxesMeet(tlo, thi, lo, hi)) continue;
            float t;
            V p;
            if (!COL_RayHitsTriangle(&l.origin, &l.dir, &a, &b, &c, &t, &p, 0) || t > l.length) continue;
            V wp, wn;
            MATH_TransformPoint(&wp, m, &p);
            MATH_RotateVectorNoScale(&wn, m, &n);
            MATH_NormalizeEqualVectorSafe(&wn);
            const int32_t idx[3] = {e, k, -1};
            Offer(best, s, o, wp, wn, idx, nullptr);
        }
    }
}

const GEO_tdst_Geometry* VisibleGeometry(OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    const OBJ_tdst_Visual* v = static_cast<const OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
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
    if (!w) return false;
    if (fromRayHit)
    {
        const COL_tdst_RayHit& h = w->st_LastRayHit;
        *src = {h.pst_Object, h.st_Point, h.l_Element, h.l_Triangle};
        return h.pst_Object != nullptr;
    }
    for (uint32_t i = 0; w->pst_CollisionReports && i < w->ul_NbReports && i < COL_Cul_MaxReports; ++i)
    {
        const COL_tdst_Report& r = w->pst_CollisionReports[i];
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
    return SphereVolume(MakeSegment(origin, vector, range), o, distance);
}

int COL_RayHitAABox(const V* origin, const V* vector, const V box[2], float* distance, float range)
{
    return AABox(MakeSegment(origin, vector, range), box, distance);
}

int COL_RayHitBoxVolume(const V* origin, const V* vector, OBJ_tdst_GameObject* o, float* distance, float range)
{
    return BoxVolume(MakeSegment(origin, vector, range), o, distance);
}

int COL_RayHitCylinderVolume(const V* origin, const V* vector, OBJ_tdst_GameObject* o, float range)
{
    return CylinderVolume(MakeSegment(origin, vector, range), o);
}

OBJ_tdst_GameObject* COL_RayCastObjects(WOR_tdst_World* world, OBJ_tdst_GameObject* caster, const V* origin,
                                        const V* vector, float range, const COL_tdst_RayFilter* filter, int* anyHit,
                                        uint32_t options)
{
    return CastThrough(world, caster, origin, vector, range, anyHit, options, [&](auto visit) {
        ForActive(world, [&](OBJ_tdst_GameObject* o) { return !Takes(o, caster, filter, kTakesPart) || visit(o); });
    });
}

OBJ_tdst_GameObject* COL_RayCastNeighbours(WOR_tdst_World* world, OBJ_tdst_GameObject* caster, const V* origin,
                                           const V* vector, float range, const COL_tdst_RayFilter* filter,
                                           OBJ_tdst_GameObject* exclude, int* anyHit, uint32_t options)
{
    return CastThrough(world, caster, origin, vector, range, anyHit, options, [&](auto visit) {
        COL_tdst_ObjectCollision* col = caster && caster->pst_Extended ? caster->pst_Extended->pst_Collision : nullptr;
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
    world->ul_NbPassedThrough = 0;
    const Segment s = MakeSegment(origin, vector, range);
    if (s.length <= 0.0f) return nullptr;
    Hit best;
    bool stop = false;
    ForActive(world, [&](OBJ_tdst_GameObject* o) {
        if (!(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Anims))) return true;
        if (!Takes(o, caster, filter, kTakesPart) || (skipFlagged && (o->ul_ControlFlags & kPassedThrough))) return true;
        float entry;
        if (!PreTest(o, s, &entry) || (best.b_Found && entry > best.f_Distance)) return true;
        const bool had = best.b_Found;
        const float before = best.f_Distance;
        if (const GEO_tdst_Geometry* g = VisibleGeometry(o)) TestGeometry(o, g, s, &best);
        COL_tdst_CobSet* set = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) ? CobSet(o) : nullptr;
        if (set && set->ppst_Cobs[0] && !TriangleCob(set)) TestVolumes(o, set, s, 0, 0, &best);
        if (best.b_Found && (!had || best.f_Distance < before) && anyHit)
        {
            *anyHit = 0;
            stop = true;
            return false;
        }
        return true;
    });
    if (stop || !best.b_Found) return nullptr;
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
        if (!o->pst_BV || !Takes(o, nullptr, filter, OBJ_C_ControlFlag_Live)) return true;
        if (skipPassed && (o->ul_ControlFlags & kPassedThrough)) return true;
        float d = -1.0f;
        const int type = OBJ_BV_GetType(o->pst_BV);
        int hit = 0;
        if (type == OBJ_C_BV_Sphere) hit = SphereVolume(s, o, &d);
        else if (type == OBJ_C_BV_AABBox) hit = BoxVolume(s, o, &d);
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
        if (count < capacity && out) out[count] = o;
        ++count;
    };
    const uint16_t filterMask = FilterMask(query);
    uint32_t options = 0;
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
                V c;
                MATH_TransformPoint(&c, m, &sp->st_Center);
                hit = COL_SpheresOverlap(centre, radius, &c, sp->f_Radius);
            }
            else if (cob->uc_Kind == COL_C_Kind_Cylinder)
            {
                const COL_tdst_Cylinder* cy = static_cast<const COL_tdst_Cylinder*>(shape);
                hit = COL_CylinderHitsSphere(&cy->st_Center, cy->f_Radius, cy->f_Height, &local, radius);
            }
            if (hit) store(o);
        }
        return true;
    });
    return count;
}

void COL_FindWallEdgePoint(OBJ_tdst_GameObject* object, V* out, float d, bool downward, bool fromRayHit)
{
    *out = {0, 0, 0};
    WOR_tdst_World* w = WOR_gpst_CurrentWorld ? WOR_gpst_CurrentWorld : (object ? object->pst_World : nullptr);
    EdgeSource src;
    if (!FindSource(object, w, fromRayHit, &src)) return;
    COL_tdst_CobSet* set = CobSet(src.object);
    COL_tdst_Cob* cob = set ? TriangleCob(set) : nullptr;
    if (!cob) return;
    const COL_tdst_Triangles* t = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
    if (src.element < 0 || uint32_t(src.element) >= t->ul_ElementCount) return;
    const COL_tdst_Element* el = &t->pst_Elements[src.element];
    if (src.triangle < 0 || uint32_t(src.triangle) >= el->uw_TriangleCount) return;
    const COL_tdst_Triangle* tri = &el->pst_Triangles[src.triangle];
    const MATH_tdst_Matrix* m = M(src.object);
    const V up = {0, 0, 1};
    V n = {0, 0, 0};
    for (int step = 0; step < 15; ++step)
    {
        const MATH_tdst_Vector* pts[3];
        V c[3];
        for (int i = 0; i < 3; ++i)
        {
            if (tri->auw_Points[i] >= t->ul_PointCount) return;
            pts[i] = &t->pst_Points[tri->auw_Points[i]];
            MATH_TransformPoint(&c[i], m, pts[i]);
        }
        const V e1 = Sub(c[1], c[0]), e2 = Sub(c[2], c[0]);
        MATH_CrossProduct(&n, &e1, &e2);
        MATH_NormalizeEqualVectorSafe(&n);
        V a;
        MATH_CrossProduct(&a, &up, &n);
        int x = 0;
        for (int i = 1; i < 3; ++i)
            if (downward ? c[i].z < c[x].z : c[i].z > c[x].z) x = i;
        const V xp = Sub(c[x], src.point);
        const bool f = MATH_f_DotProduct(&xp, &a) > 0.0f;
        const int other = f != downward ? (x + 1) % 3 : (x + 2) % 3;
        const V &h = c[x], &g = c[other];
        const V gh = Sub(g, h), hp = Sub(h, src.point);
        const float along = MATH_f_DotProduct(&a, &gh);
        float u = along != 0.0f ? -MATH_f_DotProduct(&a, &hp) / along : 0.5f;
        const float len = MATH_f_NormVector(&gh);
        if (len > 2 * d)
        {
            if (len * u < d || len * (1 - u) < d) u = u < 0.5f ? d / len : 1 - d / len;
        }
        else
            u = 0.5f;
        *out = AddScaled(h, gh, u);
        const COL_tdst_Triangle* next = COL_Triangles_FindByEdge(pts[x], pts[other], t, el, tri);
        if (!next)
        {
            w->st_LastRayHit.st_Normal = n;
            return;
        }
        tri = next;
    }
    w->st_LastRayHit.st_Normal = {0, 0, 0};
}
