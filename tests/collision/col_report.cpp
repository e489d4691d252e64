// Collision report table: adding through the context, the mask rule and
// handles, wall superseding, the queries and removal of an object.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collision/COLcontext.h"
#include "collision/COLreport.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

namespace
{
// Adds collision reports through a context to a table owned by the fixture, then queries them by
// object and mask. The context supplies what COL_Report_Add is not passed directly: the two
// objects, the collision object that leads to a material, and the zone set with its filter. The
// report count is held in both the world and the context, so a test that starts the table afresh
// zeroes both. A query's last selector is either a mask of flag bits or a handle, which is
// 0x80000000 plus a report index.
struct Reports : public ::testing::Test
{
    WOR_tdst_World world{};
    // Sized to the most reports COL_Report_Add stores, so a full table ends exactly at the end of
    // the vector.
    std::vector<COL_tdst_Report> table = std::vector<COL_tdst_Report>(COL_Cul_MaxReports);
    COL_tdst_Context ctx{};
    OBJ_tdst_GameObject* a = nullptr;
    OBJ_tdst_GameObject* b = nullptr;
    OBJ_tdst_GameObject* c = nullptr;

    // One material list for a box collision object.
    uint32_t ids[2] = {7, 9};
    // The second and third fields hold floats as raw bits: 0x3F800000 is 1.0 and 0x40000000 is
    // 2.0, which the two value getters return.
    COL_tdst_GameMaterial materials[2] = {{0x0004u, 0x3F800000u, 0x40000000u, 3, 4, 0}, {0x0010u, 0, 0, 0, 0, 0}};
    COL_tdst_GameMaterialList list{2, ids, materials, 1};
    // The volume's id 7 is looked up in ids; it stands at position 0, so a contact with this
    // volume gets materials[0].
    COL_tdst_Volume volume{nullptr, 7};
    COL_tdst_Cob cob{COL_C_Kind_Box, COL_C_CobFlag_GameMaterials, 1, &list, &volume, nullptr};

    void SetUp() override
    {
        // The world borrows the vector's storage, so the vector must not be resized while a test
        // runs.
        world.pst_CollisionReports = table.data();
        a = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ZDM);
        b = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ColMap);
        c = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ColMap);
        ctx.pst_World = &world;
        Pair(a, b);
    }
    void TearDown() override
    {
        for (OBJ_tdst_GameObject* o : {a, b, c}) OBJ_GameObject_Remove(o, false);
    }
    // The pair stays in the context for each later Add until Pair is called again.
    void Pair(OBJ_tdst_GameObject* first, OBJ_tdst_GameObject* second)
    {
        ctx.pst_A = first;
        ctx.pst_B = second;
    }
    // Passes value 0 and -1 for triangle and element. Any material comes from ctx.pst_Cob, so a
    // test without one adds reports that have no material.
    void Add(uint32_t flags, MATH_tdst_Vector normal = {0, 0, 1}, MATH_tdst_Vector push = {0, 0, 0.5f},
             MATH_tdst_Vector point = {1, 2, 3})
    {
        COL_Report_Add(&point, &normal, &push, 0, flags, -1, -1, &ctx);
    }
};

TEST_F(Reports, TableHoldsOneThousandAndDropsTheRest)
{
    // The index goes into the point's x, which makes each report recognisable. The flags hold
    // neither 0x40 nor 0x80, so the wall rule plays no part.
    for (uint32_t i = 0; i < COL_Cul_MaxReports; ++i) Add(0x20, {0, 0, 1}, {0, 0, 0}, {float(i), 0, 0});
    EXPECT_EQ(world.ul_NbReports, 1000u);
    EXPECT_EQ(table[999].st_Point.x, 999.0f) << "the 1000th is stored";
    Add(0x20, {0, 0, 1}, {0, 0, 0}, {5000, 0, 0});
    EXPECT_EQ(world.ul_NbReports, 1000u) << "the 1001st is dropped";
    EXPECT_EQ(ctx.ul_NbReports, 1000u);
    // The count alone would not show a dropped report that had overwritten an earlier slot.
    for (const COL_tdst_Report& r : table) EXPECT_NE(r.st_Point.x, 5000.0f);
}

TEST_F(Reports, AddFillsTheRecordFromTheContext)
{
    ctx.pst_Cob = &cob;
    const MATH_tdst_Vector point = {1, 2, 3}, normal = {0, 1, 0}, push = {0, 0.25f, 0};
    COL_Report_Add(&point, &normal, &push, 77, 0x220, 4, 5, &ctx);
    const COL_tdst_Report& r = table[0];
    EXPECT_EQ(r.pst_A, a);
    EXPECT_EQ(r.pst_B, b);
    EXPECT_EQ(r.st_Point.y, 2.0f);
    EXPECT_EQ(r.st_Normal.y, 1.0f);
    EXPECT_EQ(r.st_Push.y, 0.25f);
    EXPECT_EQ(r.ul_Flags, 0x220u);
    EXPECT_EQ(r.l_Triangle, 4);
    EXPECT_EQ(r.l_Element, 5);
    EXPECT_EQ(r.ul_Value, 77u);
    EXPECT_EQ(r.pst_Material, &materials[0]) << "a volume contact takes the volume's material";
}

TEST_F(Reports, MaterialMeetingTheZoneFilterMarksTheReportFiltered)
{
    COL_tdst_ZoneSet zones{};
    ctx.pst_ZoneSet = &zones;
    ctx.pst_Cob = &cob;
    // The material's flags are 0x0004. Filter 0x0008 shares no bit with them and leaves the report
    // alone; filter 0x0004 does and marks it.
    zones.uw_FilterMask = 0x0008;
    Add(0x20);
    zones.uw_FilterMask = 0x0004;
    Add(0x20);
    EXPECT_EQ(table[0].ul_Flags & COL_Cul_ReportFiltered, 0u);
    EXPECT_NE(table[1].ul_Flags & COL_Cul_ReportFiltered, 0u);
}

TEST_F(Reports, MaskRule)
{
    const struct
    {
        uint32_t flags;
        const char* what;
    } reports[] = {
        {0x20 | 0x40, "floor"},
        {0x20 | 0x80, "wall"},
        {0x20 | 0x80000000u, "refused"},
        {0x20 | 0x2000, "filtered"},
        {0x20 | 0x1000, "superseded"},
        {0x20 | 0x40000, "no push"},
    };
    // Two sorts of mask bit show here. 0x80 narrows the answer to reports that carry it. The bits
    // 0x80000000, 0x40000, 0x2000 and 0x1000 widen it: a report carrying one of them is left out
    // unless the mask has that bit too, while plain floors and walls still match. So 0x80040000
    // gives floor, wall, refused and no push.
    const struct
    {
        uint32_t mask;
        bool want[6];
    } masks[] = {
        {0, {true, true, false, false, false, false}},
        {0x1000, {true, true, false, false, true, false}},
        {0x80, {false, true, false, false, false, false}},
        {0x80040000u, {true, true, true, false, false, true}},
        {0x2000, {true, true, false, true, false, false}},
    };
    for (const auto& m : masks)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(COL_Report_MatchMask(reports[i].flags, m.mask), m.want[i])
                << "mask 0x" << std::hex << m.mask << " on the " << reports[i].what << " report";
    // Through the table: only the wall answers mask 0x80.
    for (const auto& r : reports) Add(r.flags, {0, 0, 1}, {0, 0, 0.5f}, {float(&r - reports), 1, 0});
    // The point's x is the position in reports[], so 1.0 identifies the wall.
    MATH_tdst_Vector* p = COL_Report_GetPoint(a, &world, 0x80);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 1.0f);
    EXPECT_TRUE(COL_Report_ObjectHas(a, &world, 0x1000));
    EXPECT_FALSE(COL_Report_ObjectHas(c, &world, 0));
}

TEST_F(Reports, NormalNegatedForObjectBButNotThroughAHandle)
{
    ctx.pst_Cob = &cob;
    Add(0x20, {0, 0.6f, 0.8f});
    MATH_tdst_Vector n;
    ASSERT_TRUE(COL_Report_GetNormal(a, &world, &n, 0));
    EXPECT_EQ(n.y, 0.6f);
    ASSERT_TRUE(COL_Report_GetNormal(b, &world, &n, 0));
    // Normals are stored as seen from object A, so asking as object B turns the sign of each
    // component.
    EXPECT_EQ(n.y, -0.6f);
    EXPECT_EQ(n.z, -0.8f);
    const int32_t handle = COL_Report_FindByMaterialId(b, &world, 0, 7);
    // Report 0 gives 0x80000000 + 0. The result is a negative int32_t, so a caller must compare
    // with -1 to detect a miss, not test for a value below zero.
    ASSERT_EQ(uint32_t(handle), 0x80000000u);
    ASSERT_TRUE(COL_Report_GetNormal(b, &world, &n, uint32_t(handle)));
    EXPECT_EQ(n.y, 0.6f) << "a handle gives the stored normal";
    EXPECT_EQ(COL_Report_GetOtherObject(b, &world, uint32_t(handle)), a);
    EXPECT_EQ(COL_Report_GetOtherObject(a, &world, uint32_t(handle)), b);
    EXPECT_EQ(COL_Report_GetMaterialType(c, &world, uint32_t(handle)), 4) << "a handle ignores the object";
    // A handle naming an index at or past the count selects nothing.
    for (uint32_t bad : {0x80000001u, 0x800003E8u, 0x8000FFFFu})
    {
        // The table holds one report, so index 1 is the first bad one. 0x800003E8 is index 1000,
        // just past a full table, and 0x8000FFFF lies far beyond it.
        EXPECT_FALSE(COL_Report_GetNormal(a, &world, &n, bad)) << std::hex << bad;
        EXPECT_EQ(COL_Report_GetPoint(a, &world, bad), nullptr);
        EXPECT_EQ(COL_Report_GetOtherObject(a, &world, bad), nullptr);
        EXPECT_EQ(COL_Report_GetMaterialId(a, &world, bad), -1);
    }
}

TEST_F(Reports, StaticWallsOfOneMaterialSupersedeAboveDot098)
{
    ctx.pst_Cob = &cob;
    // Completes {0.99, s99, 0} to unit length, so its dot product with {1, 0, 0} is 0.99.
    const float s99 = std::sqrt(1.0f - 0.99f * 0.99f);
    // dot 0.99: the smaller push loses, whichever came first.
    Add(0xA0, {1, 0, 0}, {0.5f, 0, 0});
    Add(0xA0, {0.99f, s99, 0}, {0.2f, 0, 0});
    EXPECT_EQ(table[0].ul_Flags & 0x1000, 0u);
    EXPECT_NE(table[1].ul_Flags & 0x1000, 0u);
    // Both counts go back to zero, and the next Add writes over slot 0.
    world.ul_NbReports = ctx.ul_NbReports = 0;
    Add(0xA0, {1, 0, 0}, {0.2f, 0, 0});
    Add(0xA0, {0.99f, s99, 0}, {0.5f, 0, 0});
    // The later report has the larger push, so Add has to go back and mark one that is already
    // stored.
    EXPECT_NE(table[0].ul_Flags & 0x1000, 0u);
    EXPECT_EQ(table[1].ul_Flags & 0x1000, 0u);
    // dot exactly 0.98: neither.
    world.ul_NbReports = ctx.ul_NbReports = 0;
    Add(0xA0, {1, 0, 0}, {0.5f, 0, 0});
    // The limit itself does not count: the dot product must be above 0.98, not equal to it.
    Add(0xA0, {0.98f, std::sqrt(1.0f - 0.98f * 0.98f), 0}, {0.2f, 0, 0});
    EXPECT_EQ(table[0].ul_Flags & 0x1000, 0u);
    EXPECT_EQ(table[1].ul_Flags & 0x1000, 0u);
    // Another material, a floor, or another object: no superseding.
    world.ul_NbReports = ctx.ul_NbReports = 0;
    // The next three reports repeat this normal with a smaller push and would lose to it, but each
    // differs in one respect: no material, floor instead of wall, or c as object A.
    Add(0xA0, {1, 0, 0}, {0.5f, 0, 0});
    ctx.pst_Cob = nullptr;
    Add(0xA0, {1, 0, 0}, {0.2f, 0, 0});
    ctx.pst_Cob = &cob;
    Add(0x60, {1, 0, 0}, {0.1f, 0, 0});
    Pair(c, b);
    Add(0xA0, {1, 0, 0}, {0.1f, 0, 0});
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(table[i].ul_Flags & 0x1000, 0u) << i;
}

TEST_F(Reports, SupersedingScansFromTheIterationStartWhenAsked)
{
    Add(0xA0, {1, 0, 0}, {0.5f, 0, 0});
    // The scan now begins at index 1, the slot the next report takes, so report 0 is not compared
    // and both stay. Neither has a material, which counts as the same material.
    ctx.ul_StartIndex = 1;
    ctx.b_UseStart = 1;
    Add(0xA0, {1, 0, 0}, {0.2f, 0, 0});
    EXPECT_EQ(table[0].ul_Flags & 0x1000, 0u);
    EXPECT_EQ(table[1].ul_Flags & 0x1000, 0u);
    // With the switch off, ul_StartIndex is ignored although it is still 1. The third push of 0.1
    // is the smallest and loses.
    ctx.b_UseStart = 0;
    Add(0xA0, {1, 0, 0}, {0.1f, 0, 0});
    EXPECT_NE(table[2].ul_Flags & 0x1000, 0u);
}

TEST_F(Reports, DistinctNormalsWithinOneThousandth)
{
    Add(0x20, {0, 0, 1});
    // Differs from the first normal by 0.0005, less than the 0.001 tolerance, so it is not counted
    // again.
    Add(0x20, {0, 0, 1.0005f});
    Add(0x20, {1, 0, 0});
    MATH_tdst_Vector out[3];
    EXPECT_EQ(COL_Report_CollectDistinctNormals(a, &world, out, 3, 0), 2u);
    EXPECT_EQ(out[1].x, 1.0f);
    EXPECT_EQ(COL_Report_CountDistinctNormals(a, &world, 0), 2u);
    // The result is the number found, not the number written: with room for one it is still 2. A
    // caller must limit its loop to the room it gave.
    EXPECT_EQ(COL_Report_CollectDistinctNormals(a, &world, out, 1, 0), 2u) << "counted beyond the room";
}

TEST_F(Reports, AveragesAndLists)
{
    Add(0x60, {0, 0, 1}, {0, 0, 0.5f}, {2, 0, 0});
    Add(0xA0, {1, 0, 0}, {0.5f, 0, 0}, {4, 0, 0});
    Pair(a, c);
    Add(0xA0, {0, 1, 0}, {0, 0.5f, 0}, {6, 0, 0});
    MATH_tdst_Vector v;
    ASSERT_TRUE(COL_Report_GetAveragePoint(a, &world, 0, &v));
    // All three reports of a match mask 0, so x is (2 + 4 + 6) / 3 = 4.
    EXPECT_FLOAT_EQ(v.x, 4.0f);
    ASSERT_TRUE(COL_Report_GetAverageNormal(a, &world, 0, &v));
    // The normals add up to {1, 1, 1}, which is scaled to unit length.
    EXPECT_NEAR(v.x, 1 / std::sqrt(3.0f), 1e-6f);
    EXPECT_FALSE(COL_Report_GetAverageNormal(a, &world, 0x100, &v));
    OBJ_tdst_GameObject* others[4];
    EXPECT_EQ(COL_Report_CollectOthers(&world, a, 0, others, 4), 2u) << "b once, c once";
    EXPECT_EQ(others[0], b);
    EXPECT_EQ(others[1], c);
    // With 0xC0 either bit is enough, since no report here has both. The result stops at the
    // capacity, unlike that of COL_Report_CollectDistinctNormals.
    EXPECT_EQ(COL_Report_CollectOthers(&world, a, 0xC0, others, 1), 1u) << "loose rule, capacity";
    MATH_tdst_Vector points[4];
    EXPECT_EQ(COL_Report_CollectPoints(&world, a, points, 4, 0x40 | 0x80), 3u);
    EXPECT_EQ(COL_Report_CollectPoints(&world, a, points, 4, 0x40), 1u);
    const MATH_tdst_Vector right = {1, 0, 0}, none = {0, 0, 0};
    EXPECT_EQ(COL_Report_CollectTouching(b, &world, others, 4, &right, 0x80), 1u);
    // A zero direction filters nothing, so both reports of b count even though both name a.
    EXPECT_EQ(COL_Report_CollectTouching(b, &world, others, 4, &none, 0), 2u);
    EXPECT_EQ(COL_Report_CollectTouching(a, &world, others, 4, &none, 0), 0u) << "no collision set";
    const MATH_tdst_Vector left = {-1, 0, 0};
    // The direction points towards the wall, so the normal that fits is the one facing against it:
    // left finds {1, 0, 0}.
    ASSERT_TRUE(COL_Report_FindNormal(a, &world, 0, &left, 0.5f, &v));
    EXPECT_EQ(v.x, 1.0f);
    int32_t index = 0;
    EXPECT_EQ(COL_Report_FindNearestWall(a, &world, &left, 0.5f, &index), b);
    EXPECT_EQ(index, 1);
    const MATH_tdst_Vector down = {0, -1, 0};
    EXPECT_EQ(COL_Report_FindNearestWall(a, &world, &down, 0.0f, &index), c);
    // Right runs along the first wall's normal and at a right angle to the second's. A dot product
    // of 0 does not pass the limit 0, so there is no wall and the index becomes -1.
    EXPECT_EQ(COL_Report_FindNearestWall(a, &world, &right, 0.0f, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(COL_Report_FindOther(a, &world, 0x40, 0), b);
    // No report has 0x100, so the second mask decides. 0x80 fits reports 1 and 2, and the later
    // one names c.
    EXPECT_EQ(COL_Report_FindOther(a, &world, 0x100, 0x80), c) << "the last of the second mask";
}

TEST_F(Reports, MaterialGettersAndTheLastRayHit)
{
    // A null world is accepted and gives the empty answers: 0 for flags and -1 for an id.
    EXPECT_EQ(COL_Report_GetMaterialFlags(a, nullptr, 0), 0u);
    EXPECT_EQ(COL_Report_GetMaterialId(a, nullptr, 0), -1);
    Add(0x20);  // without material
    ctx.pst_Cob = &cob;
    Add(0x20);
    EXPECT_EQ(COL_Report_GetMaterialFlags(a, &world, 0), 0x4u) << "the first match with a material";
    EXPECT_EQ(COL_Report_GetMaterialValue1(a, &world, 0), 1.0f);
    EXPECT_EQ(COL_Report_GetMaterialValue2(a, &world, 0), 2.0f);
    EXPECT_EQ(COL_Report_GetMaterialValue(a, &world, 0), 3);
    EXPECT_EQ(COL_Report_GetMaterialId(a, &world, 0), 7);
    world.st_LastRayHit.pst_Material = &materials[1];
    // The mask 0xFFFF reads the world's last ray hit instead of the table, so c gets an answer
    // although no report names it.
    EXPECT_EQ(COL_Report_GetMaterialFlags(c, &world, 0xFFFF), 0x10u);
    const uint16_t id = materials[1].uw_Id;
    materials[1].uw_Id = 0xFFFF;
    EXPECT_EQ(COL_Report_GetMaterialId(c, &world, 0xFFFF), -1) << "the id 0xFFFF names no material";
    materials[1].uw_Id = id;
    // Report 0 has no material and is passed over, so the handle is 0x80000000 + 1.
    EXPECT_EQ(uint32_t(COL_Report_FindByMaterialFlags(a, &world, 0, 0x4)), 0x80000001u);
    EXPECT_EQ(COL_Report_FindByMaterialFlags(a, &world, 0, 0x8), -1);
    int32_t index;
    MATH_tdst_Vector p = COL_Report_FindMaterialPoint(b, &world, 0x4, &index);
    // The index comes back as a plain number, not as a handle.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(p.z, 3.0f);
}

TEST_F(Reports, RemovingAnObjectFillsHolesFromTheEnd)
{
    // a is A of reports 0, 4 and 5; c's reports 1..3 keep their order except
    // for the slot filled from the end.
    Add(0x20, {0, 0, 1}, {0, 0, 0}, {0, 0, 0});
    Pair(c, b);
    for (int i = 1; i <= 3; ++i) Add(0x20, {0, 0, 1}, {0, 0, 0}, {float(i), 0, 0});
    Pair(a, b);
    Add(0x20, {0, 0, 1}, {0, 0, 0}, {4, 0, 0});
    Add(0x20, {0, 0, 1}, {0, 0, 0}, {5, 0, 0});
    // Reports 4 and 5 belong to a and drop off the end, then slot 0 takes report 3, the last one
    // left. The order 3, 1, 2 shows that an index or handle kept from before a removal may name
    // another report.
    COL_Report_RemoveObject(a, &world);
    ASSERT_EQ(world.ul_NbReports, 3u);
    EXPECT_EQ(table[0].st_Point.x, 3.0f);
    EXPECT_EQ(table[1].st_Point.x, 1.0f);
    EXPECT_EQ(table[2].st_Point.x, 2.0f);
    COL_Report_RemoveObject(b, &world);
    EXPECT_EQ(world.ul_NbReports, 0u) << "B of every report";
}
}  // namespace
