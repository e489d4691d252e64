// Collision reports to responses.
//
// The reports of the frame are first ordered so that each dynamic object's
// first eligible report is the one whose normal most opposes its speed; then
// every report that is neither refused, filtered, superseded, without push
// nor found by the probe pass (0x80443800) acts once: only the last report of
// a pair of objects and a kind (wall, ceiling, floor) acts. A wall report
// against a partner that reacts to dynamic partners exchanges an impulse;
// everything else slides (and bounces, with a slope record) the moving
// object along the surface.

#include "collision/COLresponse.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "collision/COLpasscore.h"
#include "collision/DYNrigid.h"

namespace
{

constexpr uint32_t kNoOrdering = 0x80403000u;
constexpr uint32_t kNoResponse = 0x80443800u;
constexpr uint32_t kNoSupersede = 0x443800u;
constexpr uint32_t kNeverActs = 0x402000u;  // found by the probe pass, or filtered
constexpr uint32_t kRefused = 0x80000000u, kSupersededBit = 0x1000u;
constexpr uint32_t kWall = 0x80u, kCeiling = 0x100000u, kFloor = 0x40u;
constexpr uint32_t kPushable = 0x2000000u;
constexpr uint32_t kActive = 0x80000000u, kRotation = 0x10000u, kSlope = 0x20000u, kForces = 0x4u;

bool SharesKind(uint32_t a, uint32_t b)
{
    return ((a & kWall) && (b & kWall)) || ((a & kCeiling) && (b & kCeiling)) || ((a & kFloor) && (b & kFloor));
}

/// The reports of each object A in table order, to visit the later reports
/// of one object without scanning the whole table.
class ReportsOfA
{
public:
    ReportsOfA(const COL_tdst_Report* reports, uint32_t count)
    {
        m_Sorted.reserve(count);
        for (uint32_t i = 0; i < count; ++i) m_Sorted.emplace_back(reports[i].pst_A, i);
        std::sort(m_Sorted.begin(), m_Sorted.end());
    }
    /// Calls visit(k) for each report k after i whose object A is o, in
    /// table order, until visit answers true.
    template <class Visit>
    bool AnyLater(const OBJ_tdst_GameObject* o, uint32_t i, Visit visit) const
    {
        auto it = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), Entry(o, i + 1));
        for (; it != m_Sorted.end() && it->first == o; ++it)
            if (visit(it->second)) return true;
        return false;
    }

    /// The same for every report of o.
    template <class Visit>
    bool Any(const OBJ_tdst_GameObject* o, Visit visit) const
    {
        return AnyLater(o, uint32_t(-1), visit);
    }

private:
    typedef std::pair<const OBJ_tdst_GameObject*, uint32_t> Entry;
    std::vector<Entry> m_Sorted;
};

bool Superseded(const COL_tdst_Report* reports, const ReportsOfA& byA, uint32_t i)
{
    const COL_tdst_Report& r = reports[i];
    auto same = [&](const OBJ_tdst_GameObject* b) {
        return [&, b](uint32_t k) {
            const COL_tdst_Report& q = reports[k];
            return !(q.ul_Flags & kNoSupersede) && SharesKind(r.ul_Flags, q.ul_Flags) && q.pst_B == b;
        };
    };
    return byA.AnyLater(r.pst_A, i, same(r.pst_B)) || (r.pst_B != r.pst_A && byA.AnyLater(r.pst_B, i, same(r.pst_A)));
}

void Flatten(MATH_tdst_Vector* n)
{
    n->z = 0.0f;
    MATH_NormalizeEqualVectorSafe(n);
}

bool Pushable(const OBJ_tdst_GameObject* o)
{
    const DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    return d && (d->ul_Flags & kPushable);
}

/// The pairs of objects that exchanged an impulse this frame (either order).
struct Pairs
{
    std::vector<std::pair<const OBJ_tdst_GameObject*, const OBJ_tdst_GameObject*>> list;
    void Add(const OBJ_tdst_GameObject* a, const OBJ_tdst_GameObject* b) { list.emplace_back(a, b); }
    bool Has(const OBJ_tdst_GameObject* a, const OBJ_tdst_GameObject* b) const
    {
        for (const auto& [x, y] : list)
            if ((x == a && y == b) || (x == b && y == a)) return true;
        return false;
    }
};

// Two pushable bodies whose wall contacts were all refused or superseded
// (both standing on ground, or the push handed from one to the other) still
// meet: they end with no speed towards each other along the horizontal
// normal (a contact without bounce, so that resting bodies lose their
// speed). Probe and filtered reports never act.
void StopLeftPairs(const COL_tdst_Report* reports, uint32_t start, uint32_t count, Pairs* exchanged)
{
    for (uint32_t i = start; i < count; ++i)
    {
        const COL_tdst_Report& r = reports[i];
        if (!(r.ul_Flags & kWall) || (r.ul_Flags & kNeverActs)) continue;
        if (!Pushable(r.pst_A) || !Pushable(r.pst_B) || exchanged->Has(r.pst_A, r.pst_B)) continue;
        exchanged->Add(r.pst_A, r.pst_B);
        DYN_tdst_Dynamics* da = COL_pst_Dyn(r.pst_A);
        DYN_tdst_Dynamics* db = COL_pst_Dyn(r.pst_B);
        da->ul_Flags |= kActive;
        db->ul_Flags |= kActive;
        MATH_tdst_Vector n = r.st_Normal;
        Flatten(&n);
        MATH_tdst_Vector va = COL_Speed(da), vb = COL_Speed(db);
        const float vrel = MATH_f_DotProduct(&n, &va) - MATH_f_DotProduct(&n, &vb);
        const float k = da->f_InvMass + db->f_InvMass;
        if (!(vrel < 0.0f) || !(k > 0.0f)) continue;
        const float j = -vrel / k;
        MATH_AddScaleVector(&va, &va, &n, j * da->f_InvMass);
        MATH_AddScaleVector(&vb, &vb, &n, -j * db->f_InvMass);
        COL_SetSpeed(da, &va);
        COL_SetSpeed(db, &vb);
    }
}

// A superseded floor or ceiling contact of an object whose report of the
// same kind against the same partner acts: the response to that report
// already took the surface's speed away. A sliding body's further contacts
// with the surface it slides on (its edges, met by a body sunk a little)
// have normals tilted off the surface's own, and stopping the speed into
// them would throw it off the surface.
bool ActsOnSameSurface(const COL_tdst_Report* reports, const ReportsOfA& byA, const COL_tdst_Report& r)
{
    const uint32_t kind = r.ul_Flags & (kFloor | kCeiling);
    return byA.Any(r.pst_A, [&](uint32_t k) {
        const COL_tdst_Report& q = reports[k];
        return &q != &r && q.pst_B == r.pst_B && (q.ul_Flags & kind) && !(q.ul_Flags & (kNoResponse | kSupersededBit));
    });
}

// Every contact that held its object back takes away the part of the
// object's speed that runs into it: every wall the object touches (also
// one too close for a push, one superseded by a later wall of the same
// object and partner as the two walls of a corner in one mesh, and after an
// impulse has handed the object a speed into it), and any contact that the
// resolution superseded (a body resting on several others keeps one floor
// report). Walls work horizontally. Between two pushable bodies a wall's
// response is the impulse.
void StopIntoContacts(const COL_tdst_Report* reports, uint32_t start, uint32_t count, const ReportsOfA& byA)
{
    for (uint32_t i = start; i < count; ++i)
    {
        const COL_tdst_Report& r = reports[i];
        const bool wall = (r.ul_Flags & kWall) != 0;
        if (!(r.ul_Flags & (kWall | kFloor | kCeiling)) || (r.ul_Flags & (kNeverActs | kRefused))) continue;
        if (!(r.ul_Flags & kSupersededBit) && !wall) continue;
        if (!wall && ActsOnSameSurface(reports, byA, r)) continue;
        DYN_tdst_Dynamics* d = COL_pst_Dyn(r.pst_A);
        if (!d || (wall && Pushable(r.pst_A) && Pushable(r.pst_B))) continue;
        MATH_tdst_Vector n = r.st_Normal;
        if (wall) Flatten(&n);
        MATH_tdst_Vector v = COL_Speed(d);
        const float into = MATH_f_DotProduct(&v, &n);
        if (!(into < 0.0f)) continue;
        MATH_AddScaleVector(&v, &v, &n, -into);
        COL_SetSpeed(d, &v);
    }
}

/// Swaps exchange two reports of one object: each object keeps its slots,
/// so byA stays true to the table.
void SortByApproach(COL_tdst_Report* reports, uint32_t count, const ReportsOfA& byA)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        COL_tdst_Report& r = reports[i];
        if (r.ul_Flags & kNoOrdering) continue;
        DYN_tdst_Dynamics* d = COL_pst_Dyn(r.pst_A);
        if (!d) continue;
        const MATH_tdst_Vector s = COL_Speed(d);
        float f = MATH_f_DotProduct(&s, &r.st_Normal) - 0.001f;
        uint32_t best = count;
        byA.AnyLater(r.pst_A, i, [&](uint32_t k) {
            const COL_tdst_Report& q = reports[k];
            if (q.ul_Flags & kNoOrdering) return false;
            const float dq = MATH_f_DotProduct(&s, &q.st_Normal);
            if (dq < f)
            {
                best = k;
                f = dq - 0.001f;
            }
            return false;
        });
        if (best != count) std::swap(reports[i], reports[best]);
    }
}

}  // namespace

void COL_Reports_SortByApproach(WOR_tdst_World* world)
{
    COL_tdst_Report* reports = COL_Report_Table(world);
    const uint32_t count = COL_Report_Count(world);
    SortByApproach(reports, count, ReportsOfA(reports, count));
}

void COL_ProcessReports(WOR_tdst_World* world, int first)
{
    if (!world || !COL_Report_Table(world)) return;
    COL_tdst_Report* reports = COL_Report_Table(world);
    const uint32_t count = COL_Report_Count(world);
    const uint32_t start = first > 0 ? uint32_t(first) : 0u;
    // The sort keeps each object's slots: one index serves it and the responses.
    const ReportsOfA byA(reports, count);
    SortByApproach(reports, count, byA);
    Pairs exchanged;
    for (uint32_t i = start; i < count; ++i)
    {
        const COL_tdst_Report& r = reports[i];
        if (r.ul_Flags & kNoResponse) continue;
        if (Superseded(reports, byA, i)) continue;
        DYN_tdst_Dynamics* da = COL_pst_Dyn(r.pst_A);
        if (!da) continue;
        if (r.ul_Flags & kWall)
        {
            DYN_tdst_Dynamics* db = COL_pst_Dyn(r.pst_B);
            if (db && (db->ul_Flags & kPushable))
            {
                db->ul_Flags |= kActive;
                COL_ApplyPairResponse(r.pst_A, r.pst_B, &r.st_Normal, &r.st_Point);
                exchanged.Add(r.pst_A, r.pst_B);
                if (da->ul_Flags & kPushable)
                {
                    da->ul_Flags |= kActive;
                    continue;
                }
            }
        }
        COL_ApplyResponse(r.pst_A, r.pst_B, &r.st_Normal, int(r.ul_Flags & kWall));
    }
    StopLeftPairs(reports, start, count, &exchanged);
    StopIntoContacts(reports, start, count, byA);
}

void COL_ApplyResponse(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject*, const MATH_tdst_Vector* normal, int horizontal)
{
    DYN_tdst_Dynamics* d = COL_pst_Dyn(a);
    if (!d) return;
    MATH_tdst_Vector n = *normal;
    if (horizontal) Flatten(&n);
    const MATH_tdst_Vector v = COL_ComputeResponseSpeed(d, &n, 2);
    COL_SetSpeed(d, &v);
    DYN_ClampSpeed(d);
}

void COL_ImpulseBody_Init(COL_tdst_ImpulseBody* body, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, bool isB)
{
    *body = {};
    DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    if (!d) return;
    body->st_Speed = COL_Speed(d);
    body->f_InvMass = d->f_InvMass;
    if (!(d->ul_Flags & kRotation) || !d->pst_Rotation) return;
    DYN_tdst_Rotation* rot = d->pst_Rotation;
    body->pst_Spin = &rot->st_Spin;
    MATH_tdst_Vector c;
    MATH_TransformPoint(&c, &o->pst_Matrices[0], &rot->st_CentreOfMass);
    MATH_SubVector(&body->st_Lever, point, &c);
    if (isB) body->st_Lever.z = 0.0f;
    DYN_GetWorldInverseInertia(&body->st_InvInertia, rot, &o->pst_Matrices[0]);
}

void COL_ComputePairImpulse(COL_tdst_ImpulseBody* a, COL_tdst_ImpulseBody* b, const MATH_tdst_Vector* normal,
                            int horizontal, MATH_tdst_Vector* outA, MATH_tdst_Vector* outB)
{
    *outA = a->st_Speed;
    *outB = b->st_Speed;
    MATH_tdst_Vector n = *normal;
    if (horizontal) Flatten(&n);
    float vrel = MATH_f_DotProduct(&n, &a->st_Speed) - MATH_f_DotProduct(&n, &b->st_Speed);
    MATH_tdst_Vector w;
    if (a->pst_Spin)
    {
        MATH_CrossProduct(&w, a->pst_Spin, &a->st_Lever);
        vrel += MATH_f_DotProduct(&n, &w);
    }
    if (b->pst_Spin)
    {
        MATH_CrossProduct(&w, b->pst_Spin, &b->st_Lever);
        vrel -= MATH_f_DotProduct(&n, &w);
    }
    if (vrel >= 0.0f) return;
    float k = 0.0f;
    for (COL_tdst_ImpulseBody* body : {a, b})
    {
        if (!body->pst_Spin) continue;
        MATH_tdst_Vector rn, wi, t;
        MATH_CrossProduct(&rn, &body->st_Lever, &n);
        MATH_RotateVectorNoScale(&wi, &body->st_InvInertia, &rn);
        MATH_CrossProduct(&t, &wi, &body->st_Lever);
        k += body->f_InvMass + MATH_f_DotProduct(&n, &t);
    }
    const float j = k != 0.0f ? -vrel / k : -vrel;
    MATH_tdst_Vector J;
    MATH_ScaleVector(&J, &n, j);
    MATH_AddScaleVector(outA, &a->st_Speed, &J, a->f_InvMass);
    MATH_AddScaleVector(outB, &b->st_Speed, &J, -b->f_InvMass);
    MATH_tdst_Vector dw;
    if (a->pst_Spin)
    {
        MATH_CrossProduct(&dw, &a->st_Lever, &J);
        MATH_AddVector(a->pst_Spin, a->pst_Spin, &dw);
    }
    if (b->pst_Spin)
    {
        MATH_CrossProduct(&dw, &b->st_Lever, &J);
        MATH_SubVector(b->pst_Spin, b->pst_Spin, &dw);
    }
}

void COL_ApplyPairResponse(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, const MATH_tdst_Vector* normal,
                           const MATH_tdst_Vector* point)
{
    COL_tdst_ImpulseBody ba, bb;
    COL_ImpulseBody_Init(&ba, a, point, false);
    COL_ImpulseBody_Init(&bb, b, point, true);
    MATH_tdst_Vector va, vb;
    COL_ComputePairImpulse(&ba, &bb, normal, 1, &va, &vb);
    for (auto [o, v] : {std::pair{a, &va}, std::pair{b, &vb}})
    {
        DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
        if (!d || !(d->ul_Flags & kPushable)) continue;
        COL_SetSpeed(d, v);
        DYN_ClampSpeed(d);
    }
}

void COL_SlideComponent(MATH_tdst_Vector* out, const MATH_tdst_Vector* n, const MATH_tdst_Vector* v, float factor)
{
    MATH_AddScaleVector(out, v, n, -MATH_f_DotProduct(v, n));
    MATH_ScaleEqualVector(out, factor);
}

void COL_BounceComponent(MATH_tdst_Vector* out, const MATH_tdst_Vector* n, const MATH_tdst_Vector* v, float factor)
{
    MATH_ScaleVector(out, n, -MATH_f_DotProduct(v, n) * factor);
}

void COL_ComputeSlopeNormal(const DYN_tdst_Dynamics* d, MATH_tdst_Vector* out, const MATH_tdst_Vector* n,
                            const MATH_tdst_Vector* down, int selector)
{
    MATH_tdst_Vector up;
    MATH_NegVector(&up, down);
    const float c = MATH_f_DotProduct(n, &up);
    const DYN_tdst_Slope* s = (d->ul_Flags & kSlope) ? d->pst_Slope : nullptr;
    const float t = s ? (selector == 1 ? s->f_FloorCosine : s->f_Threshold2) : 0.0f;
    if (c >= t)
    {
        *out = up;
        return;
    }
    const float f = (3.0f * t - 1.0f) / 2.0f;
    if (c < f || t == f)
    {
        *out = *n;
        return;
    }
    MATH_BlendVector(out, n, &up, (c - f) / (t - f));
}

MATH_tdst_Vector COL_ComputeResponseSpeed(const DYN_tdst_Dynamics* d, const MATH_tdst_Vector* n, int mode)
{
    const MATH_tdst_Vector v = COL_Speed(d);
    MATH_tdst_Vector n2 = *n;
    float slide = 0.0f, bounce = 0.0f;
    if (d->ul_Flags & kSlope)
    {
        MATH_tdst_Vector down = {0.0f, 0.0f, -1.0f};
        if ((d->ul_Flags & kForces) && d->pst_Forces)
        {
            MATH_tdst_Vector g = d->pst_Forces->st_Gravity;
            MATH_NormalizeEqualVectorSafe(&g);
            if (g.x != 0.0f || g.y != 0.0f || g.z != 0.0f) down = g;
        }
        COL_ComputeSlopeNormal(d, &n2, n, &down, 1);
        slide = d->pst_Slope ? d->pst_Slope->f_Slide : 1.0f;
        bounce = d->pst_Slope ? d->pst_Slope->f_Bounce : 0.0f;
    }
    if (std::fabs(v.x) <= 1e-7f && std::fabs(v.y) <= 1e-7f && std::fabs(v.z) <= 1e-7f) return MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    const float vn = MATH_f_DotProduct(&v, &n2);
    if (vn >= 0.0f || mode != 2) return v;
    MATH_tdst_Vector s, b;
    COL_SlideComponent(&s, &n2, &v, slide);
    // A slide along a normal bent towards up (a slope taken as floor) keeps
    // a speed down the slope that leaves the surface itself: the body would
    // hop off the slope at every frame. It slides along the surface instead.
    const float off = MATH_f_DotProduct(&s, n);
    if (off > 0.0f) MATH_AddScaleVector(&s, &s, n, -off);
    COL_BounceComponent(&b, &n2, &v, bounce);
    if (MATH_f_NormVector(&b) > 0.01f) MATH_AddVector(&s, &s, &b);
    return s;
}
