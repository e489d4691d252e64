// The world collision pass.
//
// A frame's pass sweeps the box volumes of the moving colliders over their
// movement, sorts the broad phase, and tests every collider that moved (or
// whose dynamics are not at rest) against the candidates of its overlap
// list. The reports of that first iteration are resolved; the objects that
// the resolution puts on the re-test list are tested again, up to six
// times. Whatever is still on the list is then put back to its place at the
// start of the frame (keeping its height when it only met walls), and every
// collider's matrix is stored for the next frame's movement.

#include "collision/COLpass.h"

#include <cmath>

#include "collision/COLpair.h"
#include "collision/COLpasscore.h"
#include "collision/COLresolve.h"
#include "collision/COLsap.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJhierarchy.h"

namespace
{

typedef MATH_tdst_Vector V;

constexpr uint32_t kMaxIterations = 6;
constexpr uint32_t kActive = 0x80000000u, kRotating = 0x10000, kOnGround = 0x400000, kWallContact = 0x800000,
                   kFrozen = 0x20000000;
constexpr uint32_t kMovers = OBJ_C_IdentityFlag_ZDM;

bool Attached(const OBJ_tdst_GameObject* o) { return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) != 0; }

/// A mover the pass tests: live, active, with a report buffer, AI enabled.
bool Runnable(const OBJ_tdst_GameObject* o)
{
    return OBJ_b_TestControlFlag(o, OBJ_C_ControlFlag_Live) && OBJ_b_IsActive(o) && OBJ_b_HasReportBuffer(o) &&
           !OBJ_b_TestControlFlag(o, OBJ_C_ControlFlag_AIDisabled);
}

// A candidate of the overlap list takes part when it has collision objects,
// is active and is not attached to the mover.
bool Candidate(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    if (!b || !(b->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !OBJ_b_IsActive(b))
        return false;
    return !Attached(b) || COL_pst_Father(b) != a;
}

void SetContactThreshold(COL_tdst_Context* c, OBJ_tdst_GameObject* o)
{
    DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    c->f_ContactThreshold = d ? d->f_ContactThreshold : -1.0f;
}

void TestCandidates(COL_tdst_Context* c, OBJ_tdst_GameObject* a)
{
    COL_tdst_OverlapList* list = COL_pst_Overlaps(a);
    if (!list) return;
    for (uint32_t i = 0; i < list->ul_Count; ++i)
    {
        OBJ_tdst_GameObject* b = list->ppst_Objects[i];
        if (!Candidate(a, b)) continue;
        COL_Context_SetPair(a, b);
        COL_TestPair(c);
    }
}

V StoredTranslation(OBJ_tdst_GameObject* o)
{
    const COL_tdst_ZoneSet* s = COL_pst_Zones(o);
    return (s && s->pst_Matrix) ? s->pst_Matrix->T : o->pst_Matrices[0].T;
}

// Sets or clears the restore request from the speed and the movement m, then
// clears the contact flags that this pass sets again.
void RestoreRequest(OBJ_tdst_GameObject* o, const V& m)
{
    DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    COL_tdst_ZoneSet* s = COL_pst_Zones(o);
    if (!d || !s || !(d->ul_Flags & kActive)) return;
    const V v = COL_Speed(d);
    // A body that leaves the ground straight up (a jump in place) is not
    // resting: held at its stored place it would lose its take-off whenever
    // it touches a wall.
    const bool rising = v.z > 0.001f || m.z < -0.001f;
    const bool hold = (d->ul_Flags & kOnGround) && std::fabs(v.x) < 0.001f && std::fabs(v.y) < 0.001f &&
                      std::fabs(m.x) < 0.001f && std::fabs(m.y) < 0.001f && !rising;
    if (hold)
        s->uw_State |= 0x8000;
    else
        s->uw_State &= ~0x8000u;
    d->ul_Flags &= ~(kWallContact | kOnGround);
}

// True when the object is at rest and was snapped back (not tested further).
bool RestTest(OBJ_tdst_GameObject* o, V* m)
{
    const V stored = StoredTranslation(o);
    MATH_SubVector(m, &stored, &o->pst_Matrices[0].T);
    DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    if (Attached(o))
    {
        if (d) d->ul_Flags |= kWallContact;
        return false;
    }
    if (!d)
        return std::fabs(m->x) < 0.00001f && std::fabs(m->y) < 0.00001f && std::fabs(m->z) < 0.00001f;
    bool partner = (d->ul_Flags & kRotating) != 0;
    if (COL_tdst_OverlapList* list = COL_pst_Overlaps(o))
        for (uint32_t i = 0; i < list->ul_Count && !partner; ++i)
        {
            const OBJ_tdst_GameObject* b = list->ppst_Objects[i];
            partner = b && (b->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) &&
                      (b->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && OBJ_b_IsActive(b);
        }
    if (partner)
    {
        d->ul_Flags |= kWallContact;
        return false;
    }
    if (!(d->ul_Flags & kActive) || (d->ul_Flags & kWallContact)) return false;
    const V v = COL_Speed(d);
    const V& f = d->st_Force;
    const bool still = std::fabs(f.x) < 0.001f && std::fabs(f.y) < 0.001f && std::fabs(f.z) < 0.001f &&
                       std::fabs(m->x) < 0.00001f && std::fabs(m->y) < 0.00001f && std::fabs(m->z) < 0.00001f;
    // An on-ground record must also have lost its horizontal speed. A body
    // that gravity presses on a floor is not at rest here: it keeps being
    // tested, so its floor report and on-ground flag last.
    const bool slowOnGround = std::fabs(v.x) < 0.00001f && std::fabs(v.y) < 0.00001f;
    if (!still || ((d->ul_Flags & kOnGround) && !slowOnGround)) return false;
    COL_ShiftObject(o, m);
    const V zero = {0.0f, 0.0f, 0.0f};
    DYN_SetSpeedVector(d, &zero);
    return true;
}

void RetestIterations(COL_tdst_Context* c)
{
    while (c->uc_NbRetests && c->ul_Iteration < kMaxIterations)
    {
        ++c->ul_Iteration;
        c->ul_StartIndex = c->ul_NbReports = COL_Report_Count(c->pst_World);
        COL_gb_LastIteration = c->ul_Iteration == kMaxIterations ? 1 : 0;
        c->b_UseStart = 1;
        OBJ_tdst_GameObject* list[COL_Cul_MaxRetests];
        const uint32_t n = c->uc_NbRetests;
        for (uint32_t i = 0; i < n; ++i) list[i] = c->apst_Retest[i];
        c->uc_NbRetests = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            OBJ_tdst_GameObject* o = list[i];
            if (COL_tdst_ZoneSet* s = COL_pst_Zones(o)) s->uw_State &= ~0x03F4u;
            SetContactThreshold(c, o);
            TestCandidates(c, o);
        }
        COL_ResolveRound(c);
    }
}

// Puts back the objects still on the re-test list after the last iteration.
void PutBack(COL_tdst_Context* c, bool keepHeight)
{
    for (uint32_t i = 0; i < c->uc_NbRetests; ++i)
    {
        OBJ_tdst_GameObject* o = c->apst_Retest[i];
        COL_tdst_ZoneSet* s = COL_pst_Zones(o);
        if (!s) continue;
        V d;
        const V stored = StoredTranslation(o);
        MATH_SubVector(&d, &stored, &o->pst_Matrices[0].T);
        if (keepHeight && !COL_Report_ObjectHas(o, c->pst_World, 0x40) && COL_Report_ObjectHas(o, c->pst_World, 0x80))
            d.z = 0.0f;
        COL_ShiftObject(o, &d);
        s->uw_State |= 0x0002;
    }
}

// The rest box grown to hold the colliding sphere zones where they stand:
// the pass tests the zones, so the broad phase must pair a mover with
// whatever they reach even when they stick out of its volume (a figure's
// box is narrower than the spheres that keep it off walls).
void HoldZones(OBJ_tdst_GameObject* o, OBJ_tdst_BV* bv)
{
    const COL_tdst_ZoneSet* s = COL_pst_Zones(o);
    if (!s || !s->pst_Index) return;
    const MATH_tdst_Matrix* m = &o->pst_Matrices[0];
    for (uint32_t i = 0; i < s->uc_ZoneCount; ++i)
    {
        V centre;
        float r = 0.0f;
        if (!COL_ZoneSphereInWorld(s, i, m, &centre, &r)) continue;
        const float* c = &centre.x;
        const float* t = &m->T.x;
        float* lo = &bv->st_GMin.x;
        float* hi = &bv->st_GMax.x;
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::fmin(lo[a], c[a] - t[a] - r);
            hi[a] = std::fmax(hi[a], c[a] - t[a] + r);
        }
    }
}

// A mover's box volume over the frame: its rest box holding its colliding
// zones, swept back over the movement since the last pass so that it covers
// the object's places at the start and at the end of the frame.
void SweepBox(OBJ_tdst_GameObject* o)
{
    if (!o->pst_BV || OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_AABBox) return;
    V d;
    const V stored = StoredTranslation(o);
    MATH_SubVector(&d, &o->pst_Matrices[0].T, &stored);
    OBJ_tdst_BV* bv = o->pst_BV;
    bv->st_GMin = bv->st_RefMin;
    bv->st_GMax = bv->st_RefMax;
    HoldZones(o, bv);
    float* lo = &bv->st_GMin.x;
    float* hi = &bv->st_GMax.x;
    const float* m = &d.x;
    for (int i = 0; i < 3; ++i)
        if (m[i] > 0.0f)
            lo[i] -= m[i];
        else
            hi[i] -= m[i];
}

}  // namespace

int32_t COL_gb_LastIteration = 0;

int32_t COL_FirstCollidingZone(OBJ_tdst_GameObject* o)
{
    const COL_tdst_ZoneSet* s = COL_pst_Zones(o);
    if (!s || !s->pst_Index) return -1;
    for (uint32_t i = 0; i < s->uc_ZoneCount; ++i)
    {
        const COL_tdst_Zone* z = s->pst_Index[i].pst_Zone;
        if (z && (z->uc_Flags & COL_C_ZoneFlag_Collides) && COL_ZoneActive(s, i)) return int32_t(i);
    }
    return -1;
}

int32_t COL_Report_FindObjectReport(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask)
{
    const COL_tdst_Report* r = COL_Report_Table(world);
    if (!r) return -1;
    const uint32_t required = mask & 0x3FF9C7FFu, excluded = 0x80063800u & ~mask;
    for (uint32_t i = 0; i < COL_Report_Count(world); ++i)
    {
        if (r[i].pst_A != o && r[i].pst_B != o) continue;
        if ((r[i].ul_Flags & required) == required && !(r[i].ul_Flags & excluded)) return int32_t(i);
    }
    return -1;
}

void COL_SweepBoxBVs(ARR_tdst_PtrValueTable* table)
{
    WOR_ForEachObject(table, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (o->ul_IdentityFlags & kMovers) SweepBox(o);
    });
}

void COL_StorePreviousMatrices(WOR_tdst_World* world)
{
    auto store = [](uint32_t identity) {
        return [identity](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
            if (!(o->ul_IdentityFlags & identity)) return;
            COL_tdst_ZoneSet* s = COL_pst_Zones(o);
            if (s && s->pst_Matrix) *s->pst_Matrix = o->pst_Matrices[0];
        };
    };
    WOR_ForEachObject(&world->st_EngineTables.st_ZDM, store(OBJ_C_IdentityFlag_ZDM));
    WOR_ForEachObject(&world->st_EngineTables.st_ZDE, store(OBJ_C_IdentityFlag_ZDE));
}

void COL_FirstPass(WOR_tdst_World* world)
{
    COL_tdst_Context* c = &COL_gst_Context;
    c->ul_NbReports = 0;
    c->pst_World = world;
    c->uc_NbRetests = 0;
    c->ul_StartIndex = 0;
    c->b_UseStart = 0;
    COL_Report_SetCount(world, 0);
    WOR_ForEachObject(&world->st_EngineTables.st_ZDM, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (!Runnable(o)) return;
        DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
        if (d && (d->ul_Flags & kFrozen)) return;
        if (COL_FirstCollidingZone(o) < 0) return;
        COL_JoinBroadPhase(world, o);
        COL_tdst_OverlapList* list = COL_pst_Overlaps(o);
        if (!list || !list->ul_Count) return;
        COL_tdst_ZoneSet* s = COL_pst_Zones(o);
        s->uw_State = 0;
        SetContactThreshold(c, o);
        V m;
        if (RestTest(o, &m)) return;
        RestoreRequest(o, m);
        if (Attached(o)) OBJ_ComputeGlobalMatrix(o);
        TestCandidates(c, o);
    });
}

void COL_ComputeWorldCollisions(WOR_tdst_World* world)
{
    if (!world || !COL_Report_Table(world)) return;
    COL_tdst_Context* c = &COL_gst_Context;
    c->ul_Iteration = 0;
    c->b_SingleObject = 0;
    COL_gb_LastIteration = 0;
    COL_SweepBoxBVs(&world->st_EngineTables.st_ZDM);
    if (world->pst_BroadPhase) COL_SAP_SortAxes(world->pst_BroadPhase, 0);
    COL_FirstPass(world);
    if (COL_Report_Count(world)) COL_ResolveRound(c);
    RetestIterations(c);
    if (c->ul_Iteration >= kMaxIterations && c->uc_NbRetests) PutBack(c, true);
    COL_SeparatePushablePairs(world);
    COL_StorePreviousMatrices(world);
}

void COL_ComputeObjectCollisions(OBJ_tdst_GameObject* o)
{
    WOR_tdst_World* world = o ? o->pst_World : nullptr;
    if (!world) world = WOR_gpst_CurrentWorld;
    if (!o || !world || !COL_Report_Table(world)) return;
    COL_tdst_Context* c = &COL_gst_Context;
    if (o->ul_IdentityFlags & kMovers) SweepBox(o);
    c->pst_World = world;
    c->ul_StartIndex = c->ul_NbReports = COL_Report_Count(world);
    COL_gb_LastIteration = 0;
    c->ul_Iteration = 0;
    c->b_UseStart = 1;
    c->uc_NbRetests = 0;
    if (!OBJ_b_IsActive(o) || OBJ_b_TestControlFlag(o, OBJ_C_ControlFlag_AIDisabled)) return;
    c->b_SingleObject = 1;
    if (world->pst_BroadPhase) COL_SAP_SortAxes(world->pst_BroadPhase, 0);
    COL_tdst_OverlapList* list = COL_pst_Overlaps(o);
    if (!OBJ_b_HasReportBuffer(o) || COL_FirstCollidingZone(o) < 0 || !list ||
        !list->ul_Count)
        return;
    COL_pst_Zones(o)->uw_State = 0;
    SetContactThreshold(c, o);
    V m;
    const V stored = StoredTranslation(o);
    MATH_SubVector(&m, &stored, &o->pst_Matrices[0].T);
    RestoreRequest(o, m);
    if (Attached(o)) OBJ_ComputeGlobalMatrix(o);
    TestCandidates(c, o);
    COL_ResolveRound(c);
    RetestIterations(c);
    if (c->ul_Iteration >= kMaxIterations && c->uc_NbRetests) PutBack(c, false);
    COL_StorePreviousMatrices(world);
}

void COL_JoinBroadPhase(WOR_tdst_World* world, OBJ_tdst_GameObject* o)
{
    if (!o || OBJ_b_HasCobs(o) || !world || !world->pst_BroadPhase) return;
    o->ul_ControlFlags |= OBJ_C_ControlFlag_HasCobs;
    COL_SAP_AddObject(o, world->pst_BroadPhase);
    COL_SAP_SortAxes(world->pst_BroadPhase, 0);
}
