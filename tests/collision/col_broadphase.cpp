// Sweep and prune: overlap lists against a reference sweep, sorted afresh
// every frame, over a long coherent motion; the sort modes and tolerance,
// the add limit, slot reuse, removal and overlap-list growth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "collision/COLbits.h"
#include "collision/COLobject.h"
#include "collision/COLsap.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

namespace
{
// Drives the sweep-and-prune tables of a private world and compares the overlap lists they keep
// with what the geometry says. Scene owns the world and its objects; a test places objects, adds
// them to the tables, moves them by writing matrix 0, and calls COL_SAP_SortAxes, after which the
// lists are read back. Intervals copies the sorted end points into plain arrays per slot and
// computes overlaps independently of the pair bits. Moves show up in the lists only after a sort,
// so each check follows one.
struct Scene
{
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> objects;
    Scene() { COL_SAP_CreateTables(&world); }
    // An object taken out with COL_SAP_RemoveObject leaves the tables only; it stays in objects
    // and is removed here with the others.
    ~Scene()
    {
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        COL_SAP_FreeTables(&world);
    }
    COL_tdst_SAP* T() { return world.pst_BroadPhase; }

    /// A box (half extents h) or a sphere (radius h, centre offset along x)
    /// at p, keeping an overlap list unless told otherwise. Its collision
    /// objects come with the identity change that adds them (the cob flag the
    /// broad phase takes); cobs false leaves them out.
    OBJ_tdst_GameObject* Add(MATH_tdst_Vector p, float h, bool sphere, bool keepsList = true, bool cobs = true)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        if (cobs) OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_ColMap, 0xFFFFFFFFu);
        o->pst_Matrices[0].T = p;
        if (sphere)
        {
            // The radius is passed as the bit pattern of a float in a 32-bit integer. Passing h
            // itself would convert the number, turning 0.3 into 0.
            uint32_t bits;
            std::memcpy(&bits, &h, 4);
            const MATH_tdst_Vector centre = {0.25f, 0, 0};
            OBJ_BV_InitSphere(o->pst_BV, &centre, bits, nullptr);
        }
        else
        {
            // The box is half as high along y: h = 1 gives x and z from -1 to 1 but y from -0.5 to
            // 0.5.
            o->pst_BV->st_GMin = {-h, -h * 0.5f, -h};
            o->pst_BV->st_GMax = {h, h * 0.5f, h};
        }
        if (keepsList) OBJ_CreateReportBuffer(o);
        objects.push_back(o);
        return o;
    }

    // Returns an empty vector both for an object without a list and for one whose list is empty,
    // so a test that needs to tell them apart has to know how the object was added.
    static std::vector<OBJ_tdst_GameObject*> List(OBJ_tdst_GameObject* o)
    {
        COL_tdst_OverlapList* l = o->pst_Extended && o->pst_Extended->pst_Collision
                                      ? o->pst_Extended->pst_Collision->pst_Report
                                      : nullptr;
        if (!l || !OBJ_b_HasReportBuffer(o)) return {};
        std::vector<OBJ_tdst_GameObject*> out;
        for (uint32_t i = 0; i < l->ul_Count; ++i) out.push_back(l->ppst_Objects[i]);
        return out;
    }
    static bool Lists(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other)
    {
        // Exactly one entry is required, so a partner listed twice counts as a failure just as a
        // missing one does.
        std::vector<OBJ_tdst_GameObject*> l = List(o);
        return std::count(l.begin(), l.end(), other) == 1;
    }
};

/// Each object's interval on each axis, read from the end points.
struct Intervals
{
    // Indexed by axis, then by slot. Slots without end points keep 0 at both ends, so callers pass
    // only slots in use.
    std::vector<float> lo[3], hi[3];
    explicit Intervals(COL_tdst_SAP* t)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            lo[axis].assign(COL_Cul_SAPSlots, 0);
            hi[axis].assign(COL_Cul_SAPSlots, 0);
            for (uint32_t i = 0; i < t->uw_EndPointCount; ++i)
            {
                // The flag decides which end this is, and the slot, not the position along the
                // axis, decides where it is stored.
                const COL_tdst_SAPEndPoint& ep = t->apst_Axes[axis]->pst_EndPoints[i];
                (ep.uc_Flags & COL_C_SAP_Min ? lo : hi)[axis][size_t(ep.w_Slot)] = ep.f_Value;
            }
        }
    }
    /// 1 overlapping, 0 apart, -1 ends within the tolerance on some axis.
    int Overlap(int a, int b) const
    {
        // With a at [0, 2] and b at [1, 3], d1 is 2 - 1 = 1 and d2 is 3 - 0 = 3, both positive, so
        // they overlap on that axis. An end within the tolerance returns -1 at once, even if an
        // earlier axis already separated the pair, because the expected state then depends on the
        // previous frame.
        bool all = true;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float d1 = hi[axis][size_t(a)] - lo[axis][size_t(b)];
            const float d2 = hi[axis][size_t(b)] - lo[axis][size_t(a)];
            if (std::fabs(d1) <= 0.001f || std::fabs(d2) <= 0.001f) return -1;
            all = all && d1 > 0 && d2 > 0;
        }
        return all ? 1 : 0;
    }
    /// The pairs (i < j) of the first n slots whose Overlap is 1, found by
    /// sorting on the lower ends along x and sweeping.
    std::vector<std::pair<size_t, size_t>> OverlappingPairs(size_t n) const
    {
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lo[0][a] < lo[0][b]; });
        std::vector<std::pair<size_t, size_t>> out;
        // Once a lower end reaches the upper end of order[k], the later ones lie at least as far
        // along x, so the inner loop can stop. Overlap then settles the remaining axes, and min
        // and max put the smaller slot first.
        for (size_t k = 0; k < n; ++k)
            for (size_t m = k + 1; m < n && lo[0][order[m]] < hi[0][order[k]]; ++m)
                if (Overlap(int(order[k]), int(order[m])) == 1)
                    out.emplace_back(std::min(order[k], order[m]), std::max(order[k], order[m]));
        return out;
    }
    /// The number of pairs (i < j < n) for which Overlap is -1: on some axis
    /// one's upper end lies within the tolerance of the other's lower end.
    size_t PairsWithinTheTolerance(size_t n) const
    {
        // A set, because one pair can be found on several axes and from both of its objects, yet
        // must be counted once.
        std::set<std::pair<size_t, size_t>> pairs;
        for (int axis = 0; axis < 3; ++axis)
        {
            std::vector<std::pair<float, size_t>> lower;
            for (size_t i = 0; i < n; ++i) lower.emplace_back(lo[axis][i], i);
            std::sort(lower.begin(), lower.end());
            for (size_t a = 0; a < n; ++a)
            {
                // A window wider than the tolerance; the test itself is Overlap's.
                auto it = std::lower_bound(lower.begin(), lower.end(), std::make_pair(hi[axis][a] - 0.01f, size_t(0)));
                // The window spans 0.01 either side of the upper end of a, starting at the lowest
                // slot of equal value. Both roles are covered because a runs over the n slots, and
                // an object's own lower end is skipped.
                for (; it != lower.end() && it->first <= hi[axis][a] + 0.01f; ++it)
                    if (it->second != a && std::fabs(hi[axis][a] - it->first) <= 0.001f)
                        pairs.emplace(std::min(a, it->second), std::max(a, it->second));
            }
        }
        return pairs.size();
    }
};

TEST(ColBroadPhase, OverlapListsMatchBruteForceOverACoherentMotion)
{
    Scene s;
    // A fixed seed repeats the same scene on each run with the same standard library, so a
    // reported frame and pair can be found again.
    std::mt19937 rng(27);
    std::uniform_real_distribution<float> pos(-25, 25), size(0.3f, 2.5f), speed(-0.08f, 0.08f);
    std::vector<MATH_tdst_Vector> velocity;
    // 500 objects stay below the 512 the tables take, and adding them in order to empty tables
    // gives object i slot i, which the index arithmetic below relies on.
    for (int i = 0; i < 500; ++i)
    {
        s.Add({pos(rng), pos(rng), pos(rng)}, size(rng), i % 3 == 0);
        velocity.push_back({speed(rng), speed(rng), speed(rng)});
        ASSERT_EQ(COL_SAP_AddObject(s.objects.back(), s.T()), 1);
    }
    size_t linked = 0, checked = 0;
    const size_t n = s.objects.size();
    std::vector<uint8_t> listed(n * n, 0);
    for (int frame = 0; frame < 600; ++frame)
    {
        for (size_t i = 0; i < s.objects.size(); ++i)
        {
            MATH_tdst_Vector& p = s.objects[i]->pst_Matrices[0].T;
            MATH_tdst_Vector& v = velocity[i];
            MATH_AddVector(&p, &p, &v);
            // Turning the velocity once the object is past 25 lets the next step bring it back, so
            // positions overshoot the limit by no more than one step of at most 0.08.
            if (std::fabs(p.x) > 25) v.x = -v.x;
            if (std::fabs(p.y) > 25) v.y = -v.y;
            if (std::fabs(p.z) > 25) v.z = -v.z;
        }
        COL_SAP_SortAxes(s.T(), 0);
        // Read after the sort, so the reference works on the same end-point values the lists were
        // derived from.
        const Intervals iv(s.T());
        // listed[i * n + j]: j appears in i's list (objects hold slots 0..n-1);
        // cleared entry by entry at the end of the frame.
        std::vector<std::pair<size_t, size_t>> entries;
        for (size_t i = 0; i < n; ++i)
            for (OBJ_tdst_GameObject* other : Scene::List(s.objects[i]))
            {
                // Marks use the partner's slot as the column, which equals its index here. A mark
                // already set means the same partner was stored twice.
                uint8_t& mark = listed[i * n + size_t(other->w_SweepSlot)];
                ASSERT_EQ(mark, 0) << "duplicate in the list of object " << i << " at frame " << frame;
                mark = 1;
                entries.emplace_back(i, size_t(other->w_SweepSlot));
            }
        // Every pair outside the tolerance is checked both ways: a pair that
        // overlaps must be listed (the overlapping pairs are found by the
        // reference sweep), and every listed pair must overlap (so no other
        // pair is listed).
        for (const auto& [i, j] : iv.OverlappingPairs(n))
        {
            // Both directions are required because each object in this scene keeps a list.
            ASSERT_EQ(listed[i * n + j], 1) << "objects " << i << " and " << j << " at frame " << frame;
            ASSERT_EQ(listed[j * n + i], 1) << "objects " << j << " and " << i << " at frame " << frame;
            ++linked;
        }
        for (const auto& [i, j] : entries)
        {
            // The mark is 1 for a listed pair, so a want of 0 fails the check. Pairs within the
            // tolerance are passed over, as either state is allowed for them.
            const int want = iv.Overlap(int(i), int(j));
            if (want < 0) continue;
            ASSERT_EQ(listed[i * n + j], want) << "objects " << i << " and " << j << " at frame " << frame;
        }
        // 500 objects give 500 * 499 / 2 = 124750 pairs a frame and 74850000 over 600 frames. The
        // bound of 70000000 thus fails the test if the tolerance excuses more than about 8000
        // pairs a frame on average.
        checked += n * (n - 1) / 2 - iv.PairsWithinTheTolerance(n);
        // Undoing just the marks set saves refilling 250000 bytes each frame.
        for (const auto& [i, j] : entries) listed[i * n + j] = 0;
    }
    EXPECT_GT(linked, 5000u) << "the scene must produce overlaps";
    EXPECT_GT(checked, 70000000u);
}

TEST(ColBroadPhase, ModeTwoSortsOnlyZ)
{
    Scene s;
    OBJ_tdst_GameObject* a = s.Add({0, 0, 0}, 1, false);
    OBJ_tdst_GameObject* b = s.Add({5, 0, 0}, 1, false);
    for (OBJ_tdst_GameObject* o : s.objects) COL_SAP_AddObject(o, s.T());
    // On x, a spans -1 to 1 and b spans 4 to 6; on y and z they coincide, so x alone keeps them
    // apart.
    EXPECT_EQ(COL_SAP_SortAxes(s.T(), 0), 2);
    EXPECT_FALSE(Scene::Lists(a, b));
    b->pst_Matrices[0].T.x = 1;  // now overlapping on x as well
    EXPECT_EQ(COL_SAP_SortAxes(s.T(), 2), 2);
    EXPECT_FALSE(Scene::Lists(a, b)) << "x is not sorted in mode 2";
    // The order on x was a's lower end, a's upper end, b's lower end, b's upper end, so index 1
    // belongs to a. Had x been sorted with b now at 0 to 2, b's lower end would have moved there.
    EXPECT_EQ(s.T()->apst_Axes[0]->pst_EndPoints[1].pst_Object, a) << "x keeps its order";
    EXPECT_EQ(COL_SAP_SortAxes(s.T(), 1), 1);
    EXPECT_TRUE(Scene::Lists(a, b));
    EXPECT_TRUE(Scene::Lists(b, a));
    EXPECT_EQ(COL_SAP_SortAxes(s.T(), 7), 2) << "another mode sorts all three";
    // Repeated z sorts meet a pair that is already linked and must not add it again.
    for (int i = 0; i < 3; ++i) COL_SAP_SortAxes(s.T(), 2);
    EXPECT_EQ(Scene::List(a).size(), 1u) << "linked once";
    WOR_tdst_World empty{};
    COL_SAP_CreateTables(&empty);
    EXPECT_EQ(COL_SAP_SortAxes(empty.pst_BroadPhase, 0), 0);
    COL_SAP_FreeTables(&empty);
    EXPECT_EQ(COL_SAP_SortAxes(nullptr, 0), 0);
}

TEST(ColBroadPhase, TouchingWithinTheToleranceKeepsTheState)
{
    Scene s;
    OBJ_tdst_GameObject* a = s.Add({0, 0, 0}, 1, false);
    OBJ_tdst_GameObject* b = s.Add({1.5f, 0, 0}, 1, false);
    for (OBJ_tdst_GameObject* o : s.objects) COL_SAP_AddObject(o, s.T());
    COL_SAP_SortAxes(s.T(), 0);
    ASSERT_TRUE(Scene::Lists(a, b));
    // The steps depend on their order: each starts from the state the one before left. With half
    // extents of 1 the ends meet at x = 2, so 2.0005 leaves a gap of 0.0005 and keeps the link,
    // 2.01 breaks it, 1.9995 overlaps too little to restore it and 1.99 does.
    const struct
    {
        float x;
        bool linked;
        const char* what;
    } steps[] = {
        {2.0005f, true, "apart by 0.0005: still overlapping"},
        {2.01f, false, "apart by 0.01"},
        {1.9995f, false, "overlapping by 0.0005: still apart"},
        {1.99f, true, "overlapping by 0.01"},
    };
    for (const auto& step : steps)
    {
        b->pst_Matrices[0].T.x = step.x;
        COL_SAP_SortAxes(s.T(), 0);
        EXPECT_EQ(Scene::Lists(a, b), step.linked) << step.what;
        EXPECT_EQ(Scene::Lists(b, a), step.linked) << step.what;
    }
}

TEST(ColBroadPhase, ObjectWithoutAListIsStillListedByItsPartners)
{
    Scene s;
    OBJ_tdst_GameObject* a = s.Add({0, 0, 0}, 1, false);
    OBJ_tdst_GameObject* quiet = s.Add({0.5f, 0, 0}, 1, true, false);
    for (OBJ_tdst_GameObject* o : s.objects) COL_SAP_AddObject(o, s.T());
    COL_SAP_SortAxes(s.T(), 0);
    EXPECT_TRUE(Scene::Lists(a, quiet));
    EXPECT_TRUE(Scene::List(quiet).empty());
    // Moving the object without a list must still update its partner's list, so the unlinking
    // cannot depend on both sides having one.
    quiet->pst_Matrices[0].T.y = 10;
    COL_SAP_SortAxes(s.T(), 0);
    EXPECT_FALSE(Scene::Lists(a, quiet));
}

TEST(ColBroadPhase, AddingStopsAtThe513thObject)
{
    Scene s;
    // A spacing of 3 keeps neighbours apart: a sphere reaches 1.25 past its position and the next
    // box begins 2 past it. The lists therefore stay empty, and only the slot limit is tested.
    for (int i = 0; i < 513; ++i) s.Add({float(i) * 3, 0, 0}, 1, i % 2 == 0);
    ARR_tdst_PtrValueTable table{};
    ARR_PtrValueTable_Init(&table, 600, ARR_Cf_NoCompaction);
    for (OBJ_tdst_GameObject* o : s.objects) ARR_PtrValueTable_Add(&table, o, 0);
    // Created after the table was filled from objects, so it is added by hand. It sits on top of
    // object 0 but has no collision objects, so it must not take a slot.
    OBJ_tdst_GameObject* unflagged = s.Add({0, 0, 0}, 1, false, true, false);
    ASSERT_FALSE(OBJ_b_HasCobs(unflagged));
    ARR_PtrValueTable_Add(&table, unflagged, 0);
    COL_SAP_AddActiveObjects(s.T(), &table);
    // Two end points for each of the 512 objects admitted.
    EXPECT_EQ(s.T()->uw_EndPointCount, 1024);
    for (int i = 0; i < 512; ++i) EXPECT_EQ(s.objects[size_t(i)]->w_SweepSlot, i);
    EXPECT_EQ(s.objects[512]->w_SweepSlot, -1);
    // A direct call is refused as well, and the slot stays -1, the value for an object outside the
    // tables.
    EXPECT_EQ(COL_SAP_AddObject(s.objects[512], s.T()), 0);
    EXPECT_EQ(s.objects[512]->w_SweepSlot, -1);
    EXPECT_EQ(unflagged->w_SweepSlot, -1) << "objects without status 0x80 are not taken";
    EXPECT_EQ(s.T()->b_RefusalLogged, 1);
    COL_SAP_SortAxes(s.T(), 0);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(s.T()->apst_Slots[i], s.objects[size_t(i)]);
    // The reset also covers objects that never got in; the loop below includes the 513th and the
    // unflagged one.
    COL_SAP_ResetTables(&s.world);
    for (OBJ_tdst_GameObject* o : s.objects) ASSERT_EQ(o->w_SweepSlot, -1) << "a reset frees every object";
    for (OBJ_tdst_GameObject* o : s.objects) ASSERT_TRUE(Scene::List(o).empty());
    COL_SAP_AddActiveObjects(s.T(), &table);
    EXPECT_EQ(s.objects[0]->w_SweepSlot, 0) << "and lets it in again";
    ARR_Table_Free(&table);
}

TEST(ColBroadPhase, RemovalLeavesListsAndBitsAsIfNeverAdded)
{
    Scene s;
    // A grid of four columns and three rows at a spacing of 1.5, close enough for neighbours to
    // overlap. Object 5 keeps no list, so removal also has to cope with such a partner.
    for (int i = 0; i < 12; ++i) s.Add({float(i % 4) * 1.5f, float(i / 4) * 1.5f, 0}, 1, i % 4 == 0, i != 5);
    for (OBJ_tdst_GameObject* o : s.objects) COL_SAP_AddObject(o, s.T());
    COL_SAP_SortAxes(s.T(), 0);
    std::vector<std::vector<OBJ_tdst_GameObject*>> lists;
    for (OBJ_tdst_GameObject* o : s.objects) lists.push_back(Scene::List(o));
    // The pair bits of each axis are copied as well as the lists, since a stale bit could stay
    // hidden until a later sort.
    std::vector<uint32_t> bits[3];
    for (int axis = 0; axis < 3; ++axis)
        bits[axis].assign(s.T()->apst_Axes[axis]->aul_PairBits, s.T()->apst_Axes[axis]->aul_PairBits + COL_Cul_SAPPairWords);
    // The second round adds x without a list, so removal must clear its partners' entries without
    // a list of its own to go by.
    for (bool keepsList : {true, false})
    {
        OBJ_tdst_GameObject* x = s.Add({2, 1.5f, 0}, 1.5f, false, keepsList);
        ASSERT_EQ(COL_SAP_AddObject(x, s.T()), 1);
        COL_SAP_SortAxes(s.T(), 0);
        // x spans 0.5 to 3.5 along x and object 6 spans 2 to 4 in the same row, so at least one
        // new entry is certain.
        EXPECT_GE(Scene::List(s.objects[6]).size(), lists[6].size() + 1) << "x overlaps its neighbours";
        COL_SAP_RemoveObject(x, &s.world);
        EXPECT_EQ(x->w_SweepSlot, -1);
        EXPECT_EQ(s.T()->uw_EndPointCount, 24);
        // Comparing vectors also compares the order of the entries. Only the twelve original
        // objects are covered, because lists was filled before x joined the scene.
        for (size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(Scene::List(s.objects[i]), lists[i]) << "object " << i;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_TRUE(std::equal(bits[axis].begin(), bits[axis].end(), s.T()->apst_Axes[axis]->aul_PairBits))
                << "axis " << axis << (keepsList ? " (with a list)" : " (without a list)");
        for (int axis = 0; axis < 3; ++axis)
            for (uint32_t i = 0; i < s.T()->uw_EndPointCount; ++i)
                ASSERT_NE(s.T()->apst_Axes[axis]->pst_EndPoints[i].pst_Object, x);
        COL_SAP_RemoveObject(x, &s.world);  // not listed: nothing
        EXPECT_EQ(s.T()->uw_EndPointCount, 24);
    }
}

TEST(ColBroadPhase, AReusedSlotStartsClear)
{
    Scene s;
    OBJ_tdst_GameObject* a = s.Add({0, 0, 0}, 1, false);
    OBJ_tdst_GameObject* b = s.Add({0.5f, 0, 0}, 1, false);
    for (OBJ_tdst_GameObject* o : s.objects) COL_SAP_AddObject(o, s.T());
    COL_SAP_SortAxes(s.T(), 0);
    COL_SAP_RemoveObject(b, &s.world);
    EXPECT_TRUE(Scene::List(a).empty());
    // c spans 49 to 51 on x, far from a, but takes the slot b had. A pair bit left over from b
    // would make a and c look overlapping on an axis where they are not.
    OBJ_tdst_GameObject* c = s.Add({50, 0, 0}, 1, false);
    ASSERT_EQ(COL_SAP_AddObject(c, s.T()), 1);
    EXPECT_EQ(c->w_SweepSlot, 1);
    uint32_t bit, word;
    // Checked before the next sort, so a cleared bit is the work of the removal or the add and not
    // of the sort.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(COL_PairBits_Locate(s.T()->apst_Axes[axis]->aul_PairBits, 0, 1, 1024, &bit, &word), 0u);
    COL_SAP_SortAxes(s.T(), 0);
    EXPECT_TRUE(Scene::List(a).empty());
    EXPECT_TRUE(Scene::List(c).empty());
}

TEST(ColBroadPhase, OverlapListGrowsPastOneHundred)
{
    Scene s;
    OBJ_tdst_GameObject* big = s.Add({0, 0, 0}, 20, false);
    // The small boxes lie between -5 and 5 on x and y, well inside the big one, and keep no lists,
    // so only the list of big has to grow.
    for (int i = 0; i < 105; ++i) s.Add({float(i % 10) - 5, float(i / 10) - 5, 0}, 0.1f, false, false);
    for (OBJ_tdst_GameObject* o : s.objects) COL_SAP_AddObject(o, s.T());
    COL_SAP_SortAxes(s.T(), 0);
    std::vector<OBJ_tdst_GameObject*> l = Scene::List(big);
    EXPECT_EQ(l.size(), 105u);
    // The set drops duplicates, so an equal size shows that 105 different objects are listed.
    EXPECT_EQ(std::set<OBJ_tdst_GameObject*>(l.begin(), l.end()).size(), 105u);
    // Index 0 is the big box, so the loop starts at 1. Its z range ends at 20, so z = 100
    // separates the whole group in a single sort.
    for (int i = 1; i <= 105; ++i) s.objects[size_t(i)]->pst_Matrices[0].T.z = 100;
    COL_SAP_SortAxes(s.T(), 0);
    EXPECT_TRUE(Scene::List(big).empty());
}
}  // namespace
