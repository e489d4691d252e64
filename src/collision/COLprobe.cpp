// The probe collision pass.
//
// The back matrix (a little behind the object) plays the sphere's previous
// place and the front matrix (the probe length ahead) its current place; the
// sphere swept between them meets a triangle first on its face, else on an
// edge (a cylinder around it), else on a corner. Each accepted contact is a
// report whose value is its fraction along the probe; afterwards only the
// earliest report of the probe's kind stays and the object moves there.

#include "collision/COLprobe.h"

#include <cmath>
#include <cstring>

#include "collision/COLcob.h"
#include "collision/COLintersect.h"
#include "collision/COLoctree.h"
#include "collision/COLpair.h"
#include "collision/COLpass.h"
#include "collision/COLpasscore.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJhierarchy.h"

namespace
{

typedef MATH_tdst_Vector V;

// These three bits live in different words: kProbe in a dynamics record's flags, kProbeFound in a
// report's flags, kMaterialSkipped in a game material's flags.
constexpr uint32_t kProbe = 0x40000000u;
constexpr uint32_t kProbeFound = 0x400000u;
constexpr uint32_t kMaterialSkipped = 0x200000;
const V kNull = {0.0f, 0.0f, 0.0f};

bool IsNull(const V& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Null unless the current collision object is of the triangle kind, so the cast of its kind data
// is only made where it holds.
COL_tdst_Triangles* Triangles(COL_tdst_Context* c)
{
    return (c->pst_Cob && c->pst_Cob->uc_Kind == COL_C_Kind_Triangles)
               ? static_cast<COL_tdst_Triangles*>(c->pst_Cob->p_KindData)
               : nullptr;
}

// Two independent rules: a material carrying kMaterialSkipped drops its element unless the zone
// has flag 0x10, and a zone with flag 0x80 drops every element of a collision object that has flag
// 0x10.
bool ElementSkipped(COL_tdst_Context* c, COL_tdst_Element* e)
{
    const COL_tdst_GameMaterial* m = COL_GetGameMaterial(c->pst_Cob, e);
    if (m && (m->ul_Flags & kMaterialSkipped) && !(c->pst_Zone->uc_Flags & 0x10)) return true;
    return (c->pst_Zone->uc_Flags & 0x80) && (c->pst_Cob->uc_Flags & 0x10);
}

// The report's value word holds the bit pattern of a float, written by COL_Probe_SweepTriangle;
// memcpy reads it back without a numeric conversion.
float ValueOf(const COL_tdst_Report& r)
{
    float f;
    std::memcpy(&f, &r.ul_Value, sizeof f);
    return f;
}

}  // namespace

// Both matrices keep the rotation and scale of m and differ only in translation, which is why
// COL_Probe_KeepFirst can interpolate between the two translations alone. With a unit direction
// and length 1 the sweep runs from 0.075 behind the object to 1 ahead, 1.075 in total.
void COL_Probe_BuildMatrices(const V* direction, float length, const MATH_tdst_Matrix* m, MATH_tdst_Matrix* back,
                             MATH_tdst_Matrix* front, MATH_tdst_Matrix* backInverse, MATH_tdst_Matrix* frontInverse)
{
    *back = *m;
    *front = *m;
    MATH_AddScaleVector(&back->T, &m->T, direction, -0.075f);
    MATH_AddScaleVector(&front->T, &m->T, direction, length);
    back->lType |= MATH_Cul_TypeTranslation;
    front->lType |= MATH_Cul_TypeTranslation;
    if (backInverse) MATH_InvertMatrix(backInverse, back);
    if (frontInverse) MATH_InvertMatrix(frontInverse, front);
}

// Needs the current zone to be a sphere and B's inverse to be in the context already. The end
// centres go to world space first, then into B's frame. That inverse has no scale, so lengths, the
// radius and fractions along the probe mean the same in both frames.
void COL_Probe_PrepareSphere(COL_tdst_Context* c, const MATH_tdst_Matrix* back, const MATH_tdst_Matrix* front)
{
    const COL_tdst_Sphere* sphere = static_cast<const COL_tdst_Sphere*>(c->pst_Zone->p_Shape);
    const bool noScale = (c->pst_Zone->uc_Flags & COL_C_ZoneFlag_NoScale) != 0;
    V b, f;
    if (noScale)
    {
        MATH_TransformPointNoScale(&b, back, &sphere->st_Center);
        MATH_TransformPointNoScale(&f, front, &sphere->st_Center);
        c->f_Radius = sphere->f_Radius;
    }
    else
    {
        MATH_TransformPoint(&b, back, &sphere->st_Center);
        MATH_TransformPoint(&f, front, &sphere->st_Center);
        const MATH_tdst_Matrix* cur = c->pst_Matrix;
        // A sphere cannot take a different scale per axis, so the largest one is used and the
        // radius never falls short on any axis.
        c->f_Radius = sphere->f_Radius * (MATH_b_TestScaleType(cur) ? MATH_f_GetMaxScale(cur) : 1.0f);
    }
    MATH_TransformPoint(&c->st_PrevCentre, &c->st_BInverse, &b);
    MATH_TransformPoint(&c->st_Centre, &c->st_BInverse, &f);
    MATH_SubVector(&c->st_Movement, &c->st_Centre, &c->st_PrevCentre);
    c->st_Direction = c->st_Movement;
    MATH_NormalizeEqualVectorSafe(&c->st_Direction);
    // The swept sphere encloses both end spheres: its centre is their midpoint, its radius half
    // the movement plus the radius. Centres at x = 0 and x = 4 with radius 1 give centre 2 and
    // radius 3, which spans -1 to 5.
    MATH_AddVector(&c->st_SweptCentre, &c->st_Centre, &c->st_PrevCentre);
    MATH_ScaleEqualVector(&c->st_SweptCentre, 0.5f);
    V half;
    MATH_SubVector(&half, &c->st_SweptCentre, &c->st_PrevCentre);
    c->f_SweptRadius = MATH_f_NormVector(&half) + c->f_Radius;
}

void COL_Probe_TestPair(COL_tdst_Context* c, const MATH_tdst_Matrix* back, const MATH_tdst_Matrix* front,
                        const MATH_tdst_Matrix*, const MATH_tdst_Matrix*)
{
    COL_tdst_ZoneSet* s = c->pst_ZoneSet;
    COL_tdst_CobSet* set = c->pst_CobSet;
    if (!set || !s || !s->pst_Index) return;
    // B's inverse depends on B alone, so it is computed once per pair, and only when a colliding,
    // active zone turns up.
    bool inverse = false;
    for (uint32_t i = 0; i < s->uc_ZoneCount; ++i)
    {
        COL_tdst_Zone* zone = s->pst_Index[i].pst_Zone;
        if (!zone || !(zone->uc_Flags & COL_C_ZoneFlag_Collides) || !COL_ZoneActive(s, i)) continue;
        if (!inverse)
        {
            COL_Context_ComputeBInverse(c);
            inverse = true;
        }
        c->pst_Zone = zone;
        if (zone->uc_Kind != COL_C_Kind_Sphere || !zone->p_Shape) continue;
        COL_Probe_PrepareSphere(c, back, front);
        for (uint32_t k = 0; k < set->uc_Count && k < COL_Cul_MaxCobs; ++k)
        {
            COL_tdst_Cob* cob = set->ppst_Cobs[k];
            // Bit k of the active mask belongs to slot k of the set. Collision objects of other
            // kinds are passed over, so a probe meets triangles only.
            if (!((set->uc_ActiveMask >> k) & 1) || !cob || cob->uc_Kind != COL_C_Kind_Triangles) continue;
            c->pst_Cob = cob;
            COL_Probe_TestCob(c);
        }
    }
}

// Narrows the work in steps: groups of octree nodes, then nodes, then single triangles, all
// against the swept sphere or the box around it. The octree serves only while the set has no saved
// points; otherwise every element is walked.
void COL_Probe_TestCob(COL_tdst_Context* c)
{
    COL_tdst_Triangles* t = Triangles(c);
    if (!t || !t->pst_Elements) return;
    const V& sc = c->st_SweptCentre;
    const float sr = c->f_SweptRadius;
    const V lo = {sc.x - sr, sc.y - sr, sc.z - sr}, hi = {sc.x + sr, sc.y + sr, sc.z + sr};
    if (t->pst_Octree && !t->pst_SavedPoints)
    {
        COL_tdst_Octree* tree = t->pst_Octree;
        int32_t groupCount = 0;
        const COL_tdst_Box* groups = COL_Octree_GetGroups(tree, &groupCount);
        for (int32_t n = 0; n < tree->l_NodeCount; ++n)
        {
            // A run of nodes whose bounds lie beyond the swept box is passed over.
            if (groups && n % COL_Cl_OctreeGroupSize == 0)
            {
                const COL_tdst_Box& g = groups[n / COL_Cl_OctreeGroupSize];
                if (g.st_Max.x < lo.x || g.st_Min.x > hi.x || g.st_Max.y < lo.y || g.st_Min.y > hi.y ||
                    g.st_Max.z < lo.z || g.st_Min.z > hi.z)
                {
                    // The loop's own increment adds the last step, so n lands on the first node of
                    // the next group. Were the group size 8, n = 16 would become 23 here and 24 at
                    // the next turn.
                    n += COL_Cl_OctreeGroupSize - 1;
                    continue;
                }
            }
            const COL_tdst_OctreeNode& node = tree->pst_Nodes[n];
            if (!COL_PointNearBox(&sc, sr, &node.st_Min, &node.st_Max)) continue;
            // A triangle listed by two of the nodes reached is tested twice. That does no harm to
            // the result, as COL_Probe_KeepFirst leaves one report at most.
            COL_ForEachNodeTriangle(
                c, t, node, [&](COL_tdst_Element* el) { return ElementSkipped(c, el); },
                [&](COL_tdst_Triangle* tri, MATH_tdst_Vector* normal, auto element, auto k) {
                    COL_Probe_TestTriangle(c, tri, normal, element, k, &lo, &hi);
                });
        }
        return;
    }
    COL_ForEachElementTriangle(
        c, t, [&](COL_tdst_Element* el) { return ElementSkipped(c, el); },
        [&](COL_tdst_Triangle* tri, MATH_tdst_Vector* normal, uint32_t e, uint32_t k) {
            COL_Probe_TestTriangle(c, tri, normal, e, k, &lo, &hi);
        });
}

void COL_Probe_TestTriangle(COL_tdst_Context* c, COL_tdst_Triangle* tri, V* n, uint32_t element, uint32_t index,
                            const V* lo, const V* hi)
{
    // n points into the set's own face normal table, so components flushed to zero here stay zero
    // for later tests too.
    float* f = &n->x;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(f[i]) < 0.00001f) f[i] = 0.0f;
    // Only faces turned against the probe's direction count; a probe moving along a face or out
    // through its back passes it.
    if (IsNull(*n) || MATH_f_DotProduct(&c->st_Direction, n) >= 0.0f) return;
    // Not null here, because COL_Probe_TestCob returned early if the collision object had no
    // triangles.
    const COL_tdst_Triangles* t = Triangles(c);
    const V* v[3];
    for (int i = 0; i < 3; ++i)
    {
        if (tri->auw_Points[i] >= t->ul_PointCount) return;
        v[i] = &t->pst_Points[tri->auw_Points[i]];
    }
    // Rejects only when all three corners lie beyond the same side of the box. This may let
    // through a triangle that misses the box, but never drops one that reaches it.
    for (int a = 0; a < 3; ++a)
    {
        const float p0 = (&v[0]->x)[a], p1 = (&v[1]->x)[a], p2 = (&v[2]->x)[a];
        if (p0 < (&lo->x)[a] && p1 < (&lo->x)[a] && p2 < (&lo->x)[a]) return;
        if (p0 > (&hi->x)[a] && p1 > (&hi->x)[a] && p2 > (&hi->x)[a]) return;
    }
    COL_Probe_SweepTriangle(c, v[0], v[1], v[2], n, element, index);
}

void COL_Probe_SweepTriangle(COL_tdst_Context* c, const V* v0, const V* v1, const V* v2, const V* n,
                             uint32_t element, uint32_t index)
{
    float t;
    V point, normal;
    uint32_t kind = 0;
    if (!COL_SweptSphereHitsTriangle(&c->st_PrevCentre, &c->st_Centre, c->f_Radius, v0, v1, v2, n, &t, &point,
                                     &normal, &kind))
        return;
    // The kind is 1 for a face and 14 for an edge or corner, so a report starts with 0x11 or 0x1E
    // before the classification adds its bits.
    uint32_t flags = kind | 0x10;
    V wp, wn;
    if (!COL_Probe_Classify(c, &point, &normal, &wp, &wn, &flags)) return;
    uint32_t value;
    std::memcpy(&value, &t, sizeof value);
    // The push is null because a probe does not push its object out; COL_Probe_KeepFirst moves it
    // by the fraction stored as the value.
    COL_Report_Add(&wp, &wn, &kNull, value, flags, int32_t(index), int32_t(element), c);
}

// Returns 1 when the segment from o to o + d crosses the triangle against its normal. The outputs
// are optional, and they are also written when the plane is crossed outside the triangle, so they
// mean a hit only together with the return value.
int COL_SegmentHitsTriangleFront(const V* o, const V* d, const V* v0, const V* v1, const V* v2, const V* n, float* t,
                                 float* s, float* r)
{
    const float dn = MATH_f_DotProduct(d, n);
    if (!(dn < -0.0001f)) return 0;
    // Fraction of d at which the plane is reached. From z = 3 with d = (0, 0, -4) to a plane at z
    // = 1 with normal +z: (1 - 3) / -4 = 0.5. The test above keeps the divisor away from zero.
    const float f = (MATH_f_DotProduct(n, v0) - MATH_f_DotProduct(n, o)) / dn;
    if (f < 0.0f || f > 1.0f) return 0;
    V p, e1, e2, q;
    MATH_AddScaleVector(&p, o, d, f);
    MATH_SubVector(&e1, v1, v0);
    MATH_SubVector(&e2, v2, v0);
    MATH_SubVector(&q, &p, v0);
    // Project on the plane that drops the normal's dominant axis.
    const float ax = std::fabs(n->x), ay = std::fabs(n->y), az = std::fabs(n->z);
    // Dropping the dominant axis leaves the projection with the largest area, which keeps the
    // determinant below as far from zero as it can be. A normal of (0, 0, 1) keeps x and y.
    int i0 = 1, i1 = 2;
    if (ay >= ax && ay >= az)
        i0 = 0, i1 = 2;
    else if (az >= ax && az >= ay)
        i0 = 0, i1 = 1;
    const float a0 = (&e1.x)[i0], a1 = (&e1.x)[i1], b0 = (&e2.x)[i0], b1 = (&e2.x)[i1];
    const float q0 = (&q.x)[i0], q1 = (&q.x)[i1];
    const float det = a0 * b1 - a1 * b0;
    if (std::fabs(det) < 1e-12f) return 0;
    // Solves q = u * e1 + w * e2 by Cramer's rule. The point is inside when both weights are
    // non-negative and their sum is at most 1, borders included.
    const float u = (q0 * b1 - q1 * b0) / det, w = (a0 * q1 - a1 * q0) / det;
    if (t) *t = f;
    if (s) *s = u;
    if (r) *r = w;
    return u >= 0.0f && w >= 0.0f && u + w <= 1.0f;
}

// Times are fractions of the way from start to end. The order of the stages matters: a face hit
// ends the search, edges are tried only without one, and corners only when no edge is met within
// the sweep.
int COL_SweptSphereHitsTriangle(const V* start, const V* end, float r, const V* v0, const V* v1, const V* v2,
                                const V* n, float* t, V* point, V* normal, uint32_t* kind)
{
    V d, o;
    MATH_SubVector(&d, end, start);
    // With a unit normal this is the point of the sphere nearest the plane on approach, so the
    // face test becomes a plain segment test. For radius 1 and a centre going from z = 5 to z = 1,
    // the point goes from 4 to 0 and meets a floor at z = 0 at fraction 1.
    MATH_AddScaleVector(&o, start, n, -r);
    float f;
    if (COL_SegmentHitsTriangleFront(&o, &d, v0, v1, v2, n, &f, nullptr, nullptr))
    {
        *t = f;
        MATH_AddScaleVector(point, &o, &d, f);
        *normal = *n;
        *kind = 1;
        return 1;
    }
    const float len = MATH_f_NormVector(&d);
    // Without movement there is no direction to normalize and no fraction to give, so only the
    // face test applies.
    if (!(len > 0.0f)) return 0;
    V u;
    MATH_ScaleVector(&u, &d, 1.0f / len);
    const V* ends[3][2] = {{v0, v1}, {v1, v2}, {v2, v0}};
    // Starts above any fraction that can be accepted, so a value still over 1 after the loop means
    // that no edge was met within the sweep.
    float best = 2.0f;
    for (const auto& e : ends)
    {
        V axis;
        MATH_SubVector(&axis, e[1], e[0]);
        const float h = MATH_f_NormVector(&axis);
        if (!(h > 0.0f)) continue;
        MATH_ScaleEqualVector(&axis, 1.0f / h);
        float dist, height;
        V p;
        // The sphere touches an edge when its centre comes within r of it, hence a ray from the
        // centre against a cylinder of radius r around the edge. The ray's direction has unit
        // length, so dist is a length and needs dividing by len.
        if (!COL_RayHitsCylinderUp(start, &u, e[0], &axis, r, h, len, &dist, &p, &height)) continue;
        const float frac = dist / len;
        if (frac >= best) continue;
        best = frac;
        *point = p;
        // The nearest point on the edge; the contact normal runs from it towards the hit, square
        // to the edge.
        V foot;
        MATH_AddScaleVector(&foot, e[0], &axis, height);
        MATH_SubVector(normal, &p, &foot);
        MATH_NormalizeEqualVectorSafe(normal);
    }
    if (best <= 1.0f)
    {
        *t = best;
        *kind = 14;
        return 1;
    }
    for (const V* corner : {v0, v1, v2})
    {
        float t1, t2;
        const int roots = COL_SegmentHitsSphereRoots(start, end, corner, r, &t1, &t2, nullptr, nullptr);
        if (!roots) continue;
        *t = roots == 2 ? t2 : t1;
        *point = *corner;
        // A corner has no normal of its own, so the reversed direction of travel stands in; it
        // always passes the facing test in COL_Probe_Classify.
        MATH_ScaleVector(normal, &u, -1.0f);
        *kind = 14;
        return 1;
    }
    return 0;
}

// Returns 0 to drop the contact. Otherwise it writes the world outputs and adds the found bit and
// exactly one of three surface bits, which COL_Probe_KeepFirst later selects by.
int COL_Probe_Classify(COL_tdst_Context* c, const V* point, const V* normal, V* wp, V* wn, uint32_t* flags)
{
    if (c->pst_Element && (c->pst_Element->ul_MaterialId == 11 || c->pst_Element->ul_MaterialId == 12)) return 0;
    if (!(MATH_f_DotProduct(&c->st_Direction, normal) < 0.0f)) return 0;
    // The triangles already carry B's scale, so applying it again would misplace the contact.
    MATH_RotateVectorNoScale(wn, c->pst_BMatrix, normal);
    MATH_TransformPointNoScale(wp, c->pst_BMatrix, point);
    const float T = c->f_FloorThreshold;
    *flags |= kProbeFound;
    // With a threshold of 0.7, a normal z of 0.9 is a floor (0x40), 0 a wall (0x80) and -0.8 a
    // ceiling (0x100000).
    if (wn->z >= T)
        *flags |= 0x40;
    else if (wn->z >= -T)
        *flags |= 0x80;
    else
        *flags |= 0x100000;
    return 1;
}

// Works on the reports from index first onwards, those of this object's probe; earlier ones are
// left as they are. At most one survives, moved into slot first, and the table is cut right after
// it.
void COL_Probe_KeepFirst(OBJ_tdst_GameObject* a, uint32_t first, const MATH_tdst_Matrix* back,
                         const MATH_tdst_Matrix* front, COL_tdst_Context* c)
{
    WOR_tdst_World* world = c->pst_World;
    DYN_tdst_Dynamics* d = COL_pst_Dyn(a);
    COL_tdst_Report* r = COL_Report_Table(world);
    const uint32_t count = COL_Report_Count(world);
    if (!d || !r || first >= count) return;
    const float T = c->f_FloorThreshold, dz = d->st_ProbeDirection.z;
    // The surface a probe looks for faces against its direction, so the same thresholds apply to
    // -dz: a probe straight down wants floors, a level one walls, one straight up ceilings.
    const uint32_t wanted = -dz >= T ? 0x40u : (-dz >= -T ? 0x80u : 0x100000u);
    int32_t best = -1;
    for (uint32_t i = first; i < count; ++i)
    {
        if (!(r[i].ul_Flags & wanted) || (r[i].ul_Flags & 0x2000)) continue;
        // The strict comparison keeps the report added first when two have equal fractions.
        if (best < 0 || ValueOf(r[i]) < ValueOf(r[best])) best = int32_t(i);
    }
    // A contact at the probe's start (or none) keeps nothing and moves nothing.
    if (best < 0 || !(ValueOf(r[best]) > 0.0f))
    {
        COL_Report_SetCount(world, first);
        c->ul_NbReports = first;
        return;
    }
    r[first] = r[best];
    COL_Report_SetCount(world, first + 1);
    c->ul_NbReports = first + 1;
    const float t = ValueOf(r[first]);
    // Fraction 0 is the back place and 1 the front one. With a probe length of 1 and t = 0.5, the
    // object ends at -0.075 + 0.5 * 1.075 = 0.4625 ahead of where it stood.
    V target, shift;
    MATH_ScaleVector(&target, &front->T, t);
    MATH_AddScaleVector(&target, &target, &back->T, 1.0f - t);
    // Must be taken before the translation is overwritten, as the animation roots are moved by the
    // same shift below.
    MATH_SubVector(&shift, &target, &a->pst_Matrices[0].T);
    a->pst_Matrices[0].T = target;
    a->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
    // An attached object's global matrix is recomputed by OBJ_ComputeGlobalMatrix in the passes,
    // so its local matrix has to follow the move or the move would be lost.
    if (a->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) OBJ_ComputeLocalMatrix(a);
    ANI_OffsetRoots(a, &shift, 3);
}

// Adds to the reports already in the table instead of clearing them. An object takes part only if
// its dynamics carry the probe flag and it has a colliding zone and overlap candidates.
void COL_ComputeElementCollisions(WOR_tdst_World* world)
{
    if (!world || !COL_Report_Table(world)) return;
    COL_tdst_Context* c = &COL_gst_Context;
    c->pst_World = world;
    WOR_ForEachObject(&world->st_EngineTables.st_ZDM, [&](OBJ_tdst_GameObject* a, ARR_tdst_PtrValueEntry*) {
        // Marks where this object's reports begin, so that COL_Probe_KeepFirst can tell them from
        // those of objects handled before.
        const uint32_t first = COL_Report_Count(world);
        c->ul_NbReports = first;
        if (!OBJ_b_IsActive(a) || !OBJ_b_HasReportBuffer(a) || OBJ_b_TestControlFlag(a, OBJ_C_ControlFlag_AIDisabled))
            return;
        DYN_tdst_Dynamics* d = COL_pst_Dyn(a);
        if (!d || !(d->ul_Flags & kProbe)) return;
        COL_tdst_OverlapList* list = COL_pst_Overlaps(a);
        if (COL_FirstCollidingZone(a) < 0 || !list || !list->ul_Count) return;
        // The zone set cannot be null here: COL_FirstCollidingZone has just found a zone in it.
        COL_pst_Zones(a)->uw_State = 0;
        // Brings an attached object's global matrix up to date before the probe's two ends are
        // built from it.
        if (a->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) OBJ_ComputeGlobalMatrix(a);
        MATH_tdst_Matrix back, front, backInv, frontInv;
        COL_Probe_BuildMatrices(&d->st_ProbeDirection, d->f_ProbeLength, &a->pst_Matrices[0], &back, &front, &backInv,
                                &frontInv);
        for (uint32_t i = 0; i < list->ul_Count; ++i)
        {
            OBJ_tdst_GameObject* b = list->ppst_Objects[i];
            if (!b || !(b->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) ||
                !OBJ_b_IsActive(b))
                continue;
            // An object attached to the prober moves along with it and must not stop its probe.
            if ((b->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && COL_pst_Father(b) == a) continue;
            // Fills in the zone set, B's matrix and the collision set that the pair test reads, so
            // it has to come first for each candidate.
            COL_Context_SetPair(a, b);
            COL_Probe_TestPair(c, &back, &front, &backInv, &frontInv);
        }
        // Runs after all candidates, since the earliest contact may belong to any of them.
        COL_Probe_KeepFirst(a, first, &back, &front, c);
    });
}
