// Report resolution of one collision iteration.
//
// The range of an iteration is every report of the first pass, or the
// reports written since the iteration began. A first walk keeps, per object,
// the floor report with the highest push and postpones its walls to a later
// iteration; a second walk keeps one wall or ceiling report per object
// (a swept-only report first, else the smallest push). The kept pushes then
// move their objects. When no object waits for another iteration, objects
// touching walls are nudged 0.005 towards them and restore requests put
// resting objects back at their stored place.

#include "collision/COLresolve.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "collision/COLcob.h"
#include "collision/COLpair.h"
#include "collision/COLpasscore.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJhierarchy.h"

namespace
{

typedef MATH_tdst_Vector V;

constexpr uint32_t kSuperseded = 0x1000;
constexpr uint32_t kWallOrCeiling = 0x80 | 0x100000;
constexpr uint32_t kPushable = 0x2000000, kOnGround = 0x400000, kWallContact = 0x800000;
constexpr uint8_t kExtPushes = 0x10;

bool HasDyn(const OBJ_tdst_GameObject* o) { return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna); }

bool ExtPushes(const OBJ_tdst_GameObject* o) { return o && o->pst_Extended && (o->pst_Extended->uc_Byte45 & kExtPushes); }

uint16_t State(const OBJ_tdst_GameObject* o)
{
    const COL_tdst_ZoneSet* s = COL_pst_Zones(o);
    return s ? s->uw_State : 0;
}

void SetState(OBJ_tdst_GameObject* o, uint16_t bits)
{
    if (COL_tdst_ZoneSet* s = COL_pst_Zones(o)) s->uw_State |= bits;
}

uint32_t RangeStart(const COL_tdst_Context* c) { return c->b_UseStart ? c->ul_StartIndex : 0; }

bool MutualCandidate(const COL_tdst_Report& s)
{
    if (!s.pst_B) return false;
    return (HasDyn(s.pst_A) && HasDyn(s.pst_B)) || (ExtPushes(s.pst_A) && HasDyn(s.pst_B));
}

// Moves an object that rides another by d and keeps its ride link.
void ShiftRider(OBJ_tdst_GameObject* o, const V* d)
{
    const V old = o->pst_Matrices[0].T;
    MATH_AddVector(&o->pst_Matrices[0].T, &o->pst_Matrices[0].T, d);
    OBJ_ComputeLocalMatrix(o);
    OBJ_ComputeGlobalMatrix(o);
    V moved;
    MATH_SubVector(&moved, &o->pst_Matrices[0].T, &old);
    ANI_OffsetRoots(o, &moved, 3);
}

// The reports of each object A of an iteration's range, chained in table
// order, so that a walk visits an object's own reports only. Reports added
// during the walks (mutual ones) join their chains when taken in.
class ReportChains
{
public:
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;

    ReportChains(const COL_tdst_Report* r, uint32_t start, uint32_t count) : m_R(r), m_Start(start)
    {
        const uint32_t n = count > start ? count - start : 0;
        m_Next.reserve(n + 8);
        m_First.reserve(n + 8);
        Grow(n);
    }
    /// Takes in the reports below count.
    void Extend(uint32_t count)
    {
        for (uint32_t k = m_Start + uint32_t(m_Next.size()); k < count; ++k)
        {
            if (2 * (m_Objects + 1) > m_Slots.size()) Grow(2 * m_Objects + 2);
            m_Next.push_back(kEnd);
            Ends& e = Slot(m_R[k].pst_A);
            if (e.object)
            {
                m_Next[e.last - m_Start] = k;
                e.last = k;
            }
            else
            {
                e = {m_R[k].pst_A, k, k};
                ++m_Objects;
            }
            m_First.push_back(e.first);
        }
    }
    /// The first report of report k's object, and the one after k.
    uint32_t First(uint32_t k) const { return m_First[k - m_Start]; }
    uint32_t Next(uint32_t k) const { return m_Next[k - m_Start]; }

private:
    struct Ends
    {
        const OBJ_tdst_GameObject* object;
        uint32_t first, last;
    };
    // Open addressing over a power-of-two table at most half full.
    Ends& Slot(const OBJ_tdst_GameObject* o)
    {
        const size_t mask = m_Slots.size() - 1;
        size_t i = (reinterpret_cast<uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull >> 40 & mask;
        while (m_Slots[i].object && m_Slots[i].object != o) i = (i + 1) & mask;
        return m_Slots[i];
    }
    void Grow(uint32_t objects)
    {
        size_t size = 16;
        while (size < 2 * size_t(objects) + 2) size *= 2;
        if (size <= m_Slots.size()) return;
        std::vector<Ends> old(size, Ends{nullptr, 0, 0});
        old.swap(m_Slots);
        for (const Ends& e : old)
            if (e.object) Slot(e.object) = e;
    }

    const COL_tdst_Report* m_R;
    uint32_t m_Start;
    uint32_t m_Objects = 0;
    std::vector<uint32_t> m_Next, m_First;
    std::vector<Ends> m_Slots;
};

void FirstWalk(COL_tdst_Context* c, COL_tdst_Report* r, OBJ_tdst_GameObject* camera, ReportChains& chains)
{
    WOR_tdst_World* world = c->pst_World;
    for (uint32_t i = RangeStart(c); i < COL_Report_Count(world); ++i)
    {
        COL_tdst_Report& s = r[i];
        if (s.ul_Flags & 0x801F3080u) continue;
        OBJ_tdst_GameObject* a = s.pst_A;
        if (MutualCandidate(s))
        {
            OBJ_tdst_GameObject* b = s.pst_B;
            if (COL_Report_AddMutual(&s, c))
            {
                COL_Context_AddRetest(c, b, 0x100);
                continue;
            }
        }
        if (a == camera) SetState(a, 0x4000);
        const uint32_t end = COL_Report_Count(world);
        chains.Extend(end);
        bool marked = false;
        for (uint32_t k = chains.First(i); k < end; k = chains.Next(k))
        {
            if (k == i) continue;
            if ((r[k].ul_Flags & kWallOrCeiling) && !(r[k].ul_Flags & 0xF0000))
            {
                r[k].ul_Flags |= kSuperseded;
                marked = true;
            }
        }
        if (marked) COL_Context_AddRetest(c, a, 0x10);
        bool keptSwept = !(s.ul_Flags & 0x20);
        for (uint32_t k = chains.Next(i); k < end; k = chains.Next(k))
        {
            COL_tdst_Report& q = r[k];
            if (q.ul_Flags & 0x103080u) continue;
            if (q.st_Push.z > s.st_Push.z)
            {
                s.st_Push = q.st_Push;
                s.st_Normal = q.st_Normal;
                s.pst_B = q.pst_B;
                s.ul_Flags = q.ul_Flags;
                keptSwept = !(q.ul_Flags & 0x20);
            }
            q.ul_Flags |= kSuperseded;
        }
        if (State(a) & 0x4000)
            COL_Context_AddRetest(c, a, 0x200);
        else if (keptSwept)
            COL_Context_AddRetest(c, a, 0x80);
    }
}

void SecondWalk(COL_tdst_Context* c, COL_tdst_Report* r, ReportChains& chains)
{
    WOR_tdst_World* world = c->pst_World;
    for (uint32_t i = RangeStart(c); i < COL_Report_Count(world); ++i)
    {
        if (r[i].ul_Flags & 0x800F3040u) continue;
        OBJ_tdst_GameObject* a = r[i].pst_A;
        SetState(a, 0x4000);
        if (MutualCandidate(r[i]))
        {
            OBJ_tdst_GameObject* b = r[i].pst_B;
            if (COL_Report_AddMutual(&r[i], c))
            {
                COL_Context_AddRetest(c, b, 0x100);
                continue;
            }
        }
        float e = MATH_f_SqrNormVector(&r[i].st_Push), m = e;
        bool swept = !(r[i].ul_Flags & 0x20);
        const uint32_t end = COL_Report_Count(world);
        chains.Extend(end);
        for (uint32_t k = chains.Next(i); k < end; k = chains.Next(k))
        {
            COL_tdst_Report& q = r[k];
            if (q.ul_Flags & 0x800F3040u) continue;
            const float o = MATH_f_SqrNormVector(&q.st_Push);
            bool take, keepsE = false;
            if (swept)
                take = !(q.ul_Flags & 0x20) && o > e;
            else if (!(q.ul_Flags & 0x20))
                take = swept = true;
            else
            {
                take = o < m;
                keepsE = true;
                if (take) m = o;
            }
            if (take)
            {
                if (!keepsE) e = o;
                std::swap(r[i], q);
            }
            q.ul_Flags |= kSuperseded;
        }
        COL_Context_AddRetest(c, a, 0x40);
    }
}

void Nudge(COL_tdst_Context* c, COL_tdst_Report* r, uint32_t count, OBJ_tdst_GameObject* camera)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (r[i].ul_Flags & 0x80043850u) continue;
        OBJ_tdst_GameObject* a = r[i].pst_A;
        if (!a || a == camera) continue;
        COL_tdst_ZoneSet* s = COL_pst_Zones(a);
        if (!s || !s->ul_Nudge || (s->uw_State & 0x8000) || (s->uw_State & 0x0002)) continue;
        const V d = {-0.005f * r[i].st_Normal.x, -0.005f * r[i].st_Normal.y, 0.0f};
        if (a->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)
            ShiftRider(a, &d);
        else
            COL_ShiftObject(a, &d);
    }
    (void)c;
}

void Restore(COL_tdst_Report* r, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (r[i].ul_Flags & 0x80043000u) continue;
        OBJ_tdst_GameObject* a = r[i].pst_A;
        COL_tdst_ZoneSet* s = COL_pst_Zones(a);
        if (!HasDyn(a) || !s || !(s->uw_State & 0x8000) || !s->pst_Matrix) continue;
        V d;
        MATH_SubVector(&d, &s->pst_Matrix->T, &a->pst_Matrices[0].T);
        COL_ShiftObject(a, &d);
        s->uw_State &= ~0x8000u;
    }
}

// The deepest overlap of a's colliding sphere zones with b's sphere
// collision objects, with its normal (from b towards a); false when none.
bool SphereOverlap(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, V* normal, float* depth)
{
    const COL_tdst_ZoneSet* s = COL_pst_Zones(a);
    const COL_tdst_CobSet* set = COL_pst_Cobs(b);
    if (!s || !s->pst_Index || !set || !set->ppst_Cobs) return false;
    const MATH_tdst_Matrix* ma = &a->pst_Matrices[0];
    const MATH_tdst_Matrix* mb = &b->pst_Matrices[0];
    V scale = {1.0f, 1.0f, 1.0f};
    if (MATH_b_TestScaleType(mb)) MATH_GetMatrixScale(&scale, mb);
    bool found = false;
    for (uint32_t i = 0; i < s->uc_ZoneCount; ++i)
    {
        V ca;
        float ra = 0.0f;
        if (!COL_ZoneSphereInWorld(s, i, ma, &ca, &ra)) continue;
        for (uint32_t k = 0; k < set->uc_Count && k < COL_Cul_MaxCobs; ++k)
        {
            const COL_tdst_Cob* cob = set->ppst_Cobs[k];
            if (!((set->uc_ActiveMask >> k) & 1) || !cob || cob->uc_Kind != COL_C_Kind_Sphere || !cob->p_KindData)
                continue;
            const auto* cs = static_cast<const COL_tdst_Sphere*>(static_cast<const COL_tdst_Volume*>(cob->p_KindData)->p_Shape);
            if (!cs) continue;
            const V local = {cs->st_Center.x * scale.x, cs->st_Center.y * scale.y, cs->st_Center.z * scale.z};
            V cb, d;
            MATH_TransformPointNoScale(&cb, mb, &local);
            MATH_SubVector(&d, &ca, &cb);
            const float len = MATH_f_NormVector(&d);
            const float overlap = ra + cs->f_Radius * MATH_f_Max3(scale.x, scale.y, scale.z) - len;
            if (overlap <= *depth) continue;
            *depth = overlap;
            *normal = len > 1e-6f ? V{d.x / len, d.y / len, d.z / len} : V{1.0f, 0.0f, 0.0f};
            found = true;
        }
    }
    return found;
}

bool Pushable(const OBJ_tdst_GameObject* o)
{
    const DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    return d && (d->ul_Flags & kPushable);
}

// Moves o by distance along way and takes away the part of its speed that
// runs against n (into the other body).
void MoveApart(OBJ_tdst_GameObject* o, const V& way, float distance, const V& n)
{
    if (!(distance > 0.0f)) return;
    V d;
    MATH_ScaleVector(&d, &way, distance);
    COL_ShiftObject(o, &d);
    DYN_tdst_Dynamics* dyn = COL_pst_Dyn(o);
    V v = COL_Speed(dyn);
    const float into = MATH_f_DotProduct(&v, &n);
    if (!(into < 0.0f)) return;
    MATH_AddScaleVector(&v, &v, &n, -into);
    COL_SetSpeed(dyn, &v);
}

// The normals of the surfaces each object met this frame that are not
// pushable bodies, by object (in table order for each).
typedef std::vector<std::pair<const OBJ_tdst_GameObject*, V>> Holds;

Holds HoldsOf(const COL_tdst_Report* r, uint32_t count)
{
    Holds holds;
    for (uint32_t i = 0; i < count; ++i)
        if (!(r[i].ul_Flags & 0x400000u) && !Pushable(r[i].pst_B)) holds.emplace_back(r[i].pst_A, r[i].st_Normal);
    std::stable_sort(holds.begin(), holds.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return holds;
}

// The way d with the parts that run into what held o this frame taken away
// (o slides along those surfaces).
V FreeWay(const Holds& holds, const OBJ_tdst_GameObject* o, V d)
{
    auto it = std::lower_bound(holds.begin(), holds.end(), o, [](const auto& x, const OBJ_tdst_GameObject* y) { return x.first < y; });
    for (; it != holds.end() && it->first == o; ++it)
    {
        const float into = MATH_f_DotProduct(&d, &it->second);
        if (into < 0.0f) MATH_AddScaleVector(&d, &d, &it->second, -into);
    }
    return d;
}

// One sweep over the pairs; true when a pair was moved apart.
bool SeparateOnce(const std::vector<std::pair<OBJ_tdst_GameObject*, OBJ_tdst_GameObject*>>& pairs,
                  const Holds& holds)
{
    bool moved = false;
    for (const auto& [a, b] : pairs)
    {
        V n = {0.0f, 0.0f, 0.0f};
        float depth = 0.001f;
        if (!SphereOverlap(a, b, &n, &depth)) continue;
        depth += 0.00001f;
        // Each body goes back along what the world leaves free of the normal
        // (it slides along the surfaces that hold it); the freer body takes
        // the larger share, and a body the world holds on that side none.
        const V back = {-n.x, -n.y, -n.z};
        V wayA = FreeWay(holds, a, n), wayB = FreeWay(holds, b, back);
        float gainA = std::fmax(0.0f, MATH_f_DotProduct(&wayA, &n));
        float gainB = std::fmax(0.0f, MATH_f_DotProduct(&wayB, &back));
        if (gainA < 0.2f && gainB < 0.2f)
        {
            wayA = n, wayB = back;
            gainA = gainB = 1.0f;
        }
        const float shareA = gainA * gainA / (gainA * gainA + gainB * gainB);
        if (gainA > 0.0f) MoveApart(a, wayA, depth * shareA / gainA, n);
        if (gainB > 0.0f) MoveApart(b, wayB, depth * (1.0f - shareA) / gainB, back);
        moved = true;
    }
    return moved;
}

}  // namespace

void COL_SeparatePushablePairs(WOR_tdst_World* world)
{
    const COL_tdst_Report* r = COL_Report_Table(world);
    if (!r) return;
    // The pairs of pushable bodies that the broad phase lists together.
    std::vector<std::pair<OBJ_tdst_GameObject*, OBJ_tdst_GameObject*>> pairs;
    std::vector<const OBJ_tdst_GameObject*> done;
    WOR_ForEachObject(&world->st_EngineTables.st_ZDM, [&](OBJ_tdst_GameObject* a, ARR_tdst_PtrValueEntry*) {
        const COL_tdst_OverlapList* list = COL_pst_Overlaps(a);
        if (!list || !Pushable(a)) return;
        for (uint32_t i = 0; i < list->ul_Count; ++i)
        {
            OBJ_tdst_GameObject* b = list->ppst_Objects[i];
            if (!b || b == a || !Pushable(b)) continue;
            // Each pair once, in table order: b's own list named a already.
            if (COL_pst_Overlaps(b) && std::find(done.begin(), done.end(), b) != done.end()) continue;
            pairs.emplace_back(a, b);
        }
        done.push_back(a);
    });
    if (pairs.empty()) return;
    const Holds holds = HoldsOf(r, COL_Report_Count(world));
    // A body wedged between several others needs a few sweeps.
    for (int sweep = 0; sweep < 8 && SeparateOnce(pairs, holds); ++sweep)
    {
    }
}

OBJ_tdst_GameObject* COL_World_CameraObject(WOR_tdst_World* world)
{
    if (!world) return nullptr;
    WOR_tdst_View* view = static_cast<WOR_tdst_View*>(world->pst_CurrentView);
    if (!view && world->ul_NbViews) view = static_cast<WOR_tdst_View*>(world->pst_Views);
    return view ? view->pst_CameraObject : nullptr;
}

bool COL_Report_AddMutual(COL_tdst_Report* s, COL_tdst_Context* c)
{
    OBJ_tdst_GameObject* a = s->pst_A;
    OBJ_tdst_GameObject* b = s->pst_B;
    DYN_tdst_Dynamics* da = COL_pst_Dyn(a);
    DYN_tdst_Dynamics* db = COL_pst_Dyn(b);
    if (da && db && (da->ul_Flags & kPushable) && (db->ul_Flags & kPushable))
    {
        if (!(s->ul_Flags & kWallOrCeiling)) return false;
        if (State(a) & 0x100) return false;
    }
    else if (!ExtPushes(a))
    {
        const COL_tdst_ZoneSet* sa = COL_pst_Zones(a);
        const COL_tdst_ZoneSet* sb = COL_pst_Zones(b);
        if (!sb || !sa || sa->uc_Priority < sb->uc_Priority) return false;
        const float ma = da ? std::fabs(da->st_Momentum.x) + std::fabs(da->st_Momentum.y) : 0.0f;
        const float mb = db ? std::fabs(db->st_Momentum.x) + std::fabs(db->st_Momentum.y) : 0.0f;
        if (!(mb > ma)) return false;
    }
    WOR_tdst_World* world = c->pst_World;
    const uint32_t index = COL_Report_Count(world);
    // A full table takes no mutual push: nothing is appended or superseded.
    if (index >= COL_Cul_MaxReports) return false;
    COL_tdst_Report* r = COL_Report_Table(world);
    const uint32_t sIndex = uint32_t(s - r);
    COL_tdst_Report& n = r[index];
    n = *s;
    n.pst_A = b;
    n.pst_B = a;
    MATH_NegVector(&n.st_Push, &s->st_Push);
    MATH_NegVector(&n.st_Normal, &s->st_Normal);
    n.pst_Material = nullptr;
    if (COL_tdst_CobSet* set = COL_pst_Cobs(a))
        if (set->uc_Count && set->ppst_Cobs && set->ppst_Cobs[0])
        {
            COL_tdst_Cob* cob = set->ppst_Cobs[0];
            if (cob->pst_GameMaterials && cob->uc_Kind != COL_C_Kind_Triangles)
                n.pst_Material = COL_GetGameMaterial(cob, nullptr);
        }
    COL_Report_SetCount(world, index + 1);
    c->ul_NbReports = index + 1;
    c->pst_A = b;
    c->pst_B = a;
    r[sIndex].ul_Flags |= kSuperseded;
    const float mine = MATH_f_SqrNormVector(&r[sIndex].st_Push);
    for (uint32_t k = RangeStart(c); k < index; ++k)
    {
        COL_tdst_Report& q = r[k];
        if (q.pst_A != b || q.pst_B != a || (q.ul_Flags & 0x800F3000u)) continue;
        if (mine < MATH_f_SqrNormVector(&q.st_Push))
            n.ul_Flags |= kSuperseded;
        else
            q.ul_Flags |= kSuperseded;
        break;
    }
    return true;
}

void COL_FilterReports(COL_tdst_Context* c)
{
    COL_tdst_Report* r = COL_Report_Table(c->pst_World);
    ReportChains chains(r, RangeStart(c), COL_Report_Count(c->pst_World));
    FirstWalk(c, r, COL_World_CameraObject(c->pst_World), chains);
    SecondWalk(c, r, chains);
}

void COL_ResolveRound(COL_tdst_Context* c)
{
    WOR_tdst_World* world = c->pst_World;
    COL_tdst_Report* r = COL_Report_Table(world);
    if (!world || !r) return;
    if (COL_Report_Count(world) != RangeStart(c))
    {
        COL_FilterReports(c);
        const uint32_t end = COL_Report_Count(world);
        bool deferred = false;
        for (uint32_t i = RangeStart(c); i < end; ++i)
        {
            COL_tdst_Report& q = r[i];
            if (q.ul_Flags & 0x800F3000u) continue;
            OBJ_tdst_GameObject* a = q.pst_A;
            if (a->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)
            {
                deferred = true;
                continue;
            }
            if (DYN_tdst_Dynamics* d = COL_pst_Dyn(a))
            {
                if (q.ul_Flags & 0x40) d->ul_Flags |= kOnGround;
                if (q.ul_Flags & kWallOrCeiling) d->ul_Flags |= kWallContact;
            }
            COL_ShiftObject(a, &q.st_Push);
        }
        for (uint32_t i = RangeStart(c); deferred && i < end; ++i)
        {
            COL_tdst_Report& q = r[i];
            if (q.ul_Flags & 0x800F3000u) continue;
            OBJ_tdst_GameObject* a = q.pst_A;
            if (!(a->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) continue;
            DYN_tdst_Dynamics* da = COL_pst_Dyn(a);
            DYN_tdst_Dynamics* db = COL_pst_Dyn(q.pst_B);
            if (da && db)
            {
                da->ul_Flags |= kWallContact;
                db->ul_Flags |= kWallContact;
            }
            if (da && (q.ul_Flags & kWallOrCeiling)) da->ul_Flags |= kWallContact;
            ShiftRider(a, &q.st_Push);
        }
    }
    if (c->uc_NbRetests == 0 || COL_gb_LastIteration)
    {
        const uint32_t count = COL_Report_Count(world);
        Nudge(c, r, count, COL_World_CameraObject(world));
        Restore(r, count);
    }
}
