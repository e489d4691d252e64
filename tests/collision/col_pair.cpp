// The pair test: sphere zones against triangles and volumes, contact
// classification and pushes.

#include "PhysicsScene.h"

#include <cmath>
#include <random>
#include <set>

#include "collision/COLpair.h"
#include "engine/OBJects/OBJsubrecords.h"

namespace
{
using namespace phys;

// Runs the pair test of a against b alone, on an empty report table.
void Pair(Scene& s, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    // The context is global, so counts left by an earlier test would carry over. The report count
    // stands both in the context and in the world, and both go back to zero here. Reports of the
    // previous call are therefore gone once Pair runs again.
    COL_tdst_Context& c = COL_gst_Context;
    c.pst_World = &s.world;
    c.ul_NbReports = 0;
    s.world.ul_NbReports = 0;
    c.uc_NbRetests = 0;
    c.b_UseStart = 0;
    c.ul_StartIndex = 0;
    c.ul_Iteration = 0;
    COL_Context_SetPair(a, b);
    COL_TestPair(&c);
}

// Returns a + k * b, so a negative k subtracts; Plane uses k = -d to take a component away.
V Add(V a, V b, float k = 1.0f) { return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; }
V Scale(V a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// A square of half size h through the origin with unit normal n = t2 x t1;
// away (when asked) receives a point of the plane far from the square's
// diagonal, so that only one of its two triangles is near.
Mesh Plane(V n, float h = 10.0f, V* away = nullptr)
{
    // The starting axis must not run along n, or nothing would be left after the projection below
    // and the division by its length would fail. For n = (0, 0, 1) the y axis is taken instead of
    // z.
    V t1 = std::fabs(n.z) < 0.9f ? V{0, 0, 1} : V{0, 1, 0};
    // t1 perpendicular to n, t2 = t1 x n so that t2 x t1 = n.
    const float d = t1.x * n.x + t1.y * n.y + t1.z * n.z;
    // Taking away the part along n leaves t1 in the plane. For n = (0.6, 0, 0.8), d is 0.8 and t1
    // becomes (-0.48, 0, 0.36), of length 0.6, hence the rescaling that follows.
    t1 = Add(t1, n, -d);
    t1 = Scale(t1, 1.0f / Len(t1));
    const V t2 = {t1.y * n.z - t1.z * n.y, t1.z * n.x - t1.x * n.z, t1.x * n.y - t1.y * n.x};
    // With h = 10 this is 5 along t2 and -5 along t1, about 7.07 from the line joining the first
    // and third corners.
    if (away) *away = Add(Scale(t2, 0.5f * h), t1, -0.5f * h);
    Mesh m;
    m.Quad(Add(Scale(t2, -h), t1, -h), Add(Scale(t2, h), t1, -h), Add(Scale(t2, h), t1, h), Add(Scale(t2, -h), t1, h));
    return m;
}

TEST(Pair, SphereSinkingIntoAFlatFloorIsPushedStraightUp)
{
    Scene s;
    OBJ_tdst_GameObject* floor = s.MeshObject(Mesh::Floor(10, 1));
    // The centre is 0.9 above the floor with radius 1, so the sphere is 0.1 deep; the expected
    // push is that depth plus a margin of 0.00001.
    OBJ_tdst_GameObject* ball = s.Ball({5.0f, -5.0f, 0.9f}, 1.0f, false);
    Pair(s, ball, floor);
    ASSERT_EQ(s.Count(), 1u);
    const COL_tdst_Report& r = s.Report(0);
    EXPECT_EQ(r.ul_Flags & 0x60, 0x60u) << std::hex << r.ul_Flags;
    // None of these bits may be set on a plain pushed contact: the tests below find 0x80001000 on
    // refused contacts and 0x40000 on a dropped push.
    EXPECT_EQ(r.ul_Flags & 0x80041000u, 0u);
    EXPECT_FLOAT_EQ(r.st_Push.z, 0.1f + 0.00001f);
    EXPECT_EQ(r.st_Push.x, 0.0f);
    EXPECT_EQ(r.st_Push.y, 0.0f);
    EXPECT_EQ(r.st_Normal.z, 1.0f);
    EXPECT_EQ(r.pst_A, ball);
    EXPECT_EQ(r.pst_B, floor);
    EXPECT_TRUE(Scene::Zones(ball)->uw_State & 0x04) << "standing on ground this pass";
}

struct SlopeCase
{
    // The z of the plane's unit normal. 0.5 must still count as a floor, while 0.49 must already
    // be a wall.
    float z;
    bool floor;
};

class Slope : public ::testing::TestWithParam<SlopeCase>
{
};

TEST_P(Slope, FloorThresholdIsInclusiveAndWallsPushHorizontally)
{
    const float z = GetParam().z;
    // x is chosen to keep the normal at unit length: z = 0.5 gives x of about 0.866.
    const V n = {std::sqrt(1.0f - z * z), 0.0f, z};
    Scene s;
    V away;
    OBJ_tdst_GameObject* plane = s.MeshObject(Plane(n, 10.0f, &away));
    // The stored face normals exactly as the case names them.
    auto* t = static_cast<COL_tdst_Triangles*>(plane->pst_Extended->pst_Collision->pst_CollisionSet->ppst_Cobs[0]->p_KindData);
    // A normal computed from the corners may be off by a rounding error, which at exactly 0.5
    // could tip the case to the wrong side of the threshold.
    for (uint32_t i = 0; i < t->ul_FaceCount; ++i) t->pst_FaceNormals[i] = n;
    // The centre lies 0.9 from the plane along n, so the depth is 0.1 in both cases and only the
    // slope differs.
    OBJ_tdst_GameObject* ball = s.Ball(Add(away, n, 0.9f), 1.0f, false);
    Pair(s, ball, plane);
    ASSERT_EQ(s.ReportsOf(ball).size(), 1u);
    const COL_tdst_Report& r = s.Report(0);
    if (GetParam().floor)
    {
        EXPECT_TRUE(r.ul_Flags & 0x40) << std::hex << r.ul_Flags;
        EXPECT_EQ(r.st_Push.x, 0.0f) << "a floor pushes straight up";
        // A vertical push has to be longer than the depth: clearing 0.1 along a normal with z =
        // 0.5 takes 0.1 / 0.5 = 0.2.
        EXPECT_GT(r.st_Push.z, 0.1f);
    }
    else
    {
        EXPECT_TRUE(r.ul_Flags & 0x80) << std::hex << r.ul_Flags;
        EXPECT_EQ(r.st_Push.z, 0.0f) << "a wall pushes horizontally";
        EXPECT_GT(r.st_Push.x, 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Threshold, Slope, ::testing::Values(SlopeCase{0.5f, true}, SlopeCase{0.49f, false}));

TEST(Pair, WallMetWhileStandingIsRefusedAndRetested)
{
    Scene s;
    OBJ_tdst_GameObject* wall = s.MeshObject(Plane({1, 0, 0}));
    OBJ_tdst_GameObject* ball = s.Ball({0.9f, 5, -5}, 1.0f, false);
    // Presets the bit that a floor push sets, as if the ball had already met ground in this pass.
    // Without it the wall would be an ordinary contact.
    Scene::Zones(ball)->uw_State = 0x04;
    Pair(s, ball, wall);
    ASSERT_EQ(s.Count(), 1u);
    EXPECT_EQ(s.Report(0).ul_Flags & 0x80001080u, 0x80001080u) << std::hex << s.Report(0).ul_Flags;
    EXPECT_EQ(COL_gst_Context.uc_NbRetests, 1u);
    EXPECT_EQ(COL_gst_Context.apst_Retest[0], ball);
    EXPECT_TRUE(Scene::Zones(ball)->uw_State & 0x10) << "re-test reason: wall while standing";
}

TEST(Pair, FilteredMaterialLetsTheWallBeMetOnGround)
{
    Scene s;
    OBJ_tdst_GameObject* wall = s.MeshObject(Plane({1, 0, 0}));
    COL_tdst_Cob* cob = wall->pst_Extended->pst_Collision->pst_CollisionSet->ppst_Cobs[0];
    COL_tdst_GameMaterialList list{};
    uint32_t id = 100;
    COL_tdst_GameMaterial material{};
    // The material's flag and the zone's uw_FilterMask below share the bit 0x4; that overlap is
    // what filters the wall.
    material.ul_Flags = 0x4;
    list.ul_Count = 1, list.pul_Ids = &id, list.pst_Materials = &material, list.ul_RefCount = 1;
    cob->pst_GameMaterials = &list;
    cob->uc_Flags |= COL_C_CobFlag_GameMaterials;
    OBJ_tdst_GameObject* ball = s.Ball({0.9f, 5, -5}, 1.0f, false);
    Scene::Zones(ball)->uw_State = 0x04;
    Scene::Zones(ball)->uw_FilterMask = 0x4;
    Pair(s, ball, wall);
    // Detached before the first ASSERT, because a failing one returns at once. The list, id and
    // material are declared after the scene and so die before it, which would leave the cob
    // pointing at dead locals.
    cob->pst_GameMaterials = nullptr;
    cob->uc_Flags &= uint8_t(~COL_C_CobFlag_GameMaterials);
    ASSERT_EQ(s.Count(), 1u);
    EXPECT_EQ(s.Report(0).ul_Flags & 0x80001000u, 0u) << "a filtered wall is kept";
    EXPECT_TRUE(s.Report(0).ul_Flags & 0x2000) << "and marked filtered by the table";
}

TEST(Pair, PreviousCentreBehindTheSurfaceIsRefusedWithoutPush)
{
    Scene s;
    OBJ_tdst_GameObject* floor = s.MeshObject(Mesh::Floor(10, 1));
    OBJ_tdst_GameObject* ball = s.Ball({5, -5, 0.6f}, 1.0f, false);
    // The zone's matrix holds the previous placement. The centre was at z = -0.2, behind the
    // floor, and is now at 0.6 in front of it, so the sphere comes through from the back.
    Scene::Zones(ball)->pst_Matrix->T = {5, -5, -0.2f};
    Pair(s, ball, floor);
    ASSERT_GE(s.Count(), 1u);
    for (uint32_t i = 0; i < s.Count(); ++i)
    {
        EXPECT_EQ(s.Report(i).ul_Flags & 0x80001000u, 0x80001000u);
        EXPECT_EQ(Len(s.Report(i).st_Push), 0.0f);
    }
}

TEST(Pair, TinyPushIsDroppedAndFlagged)
{
    Scene s;
    OBJ_tdst_GameObject* floor = s.MeshObject(Mesh::Floor(10, 1));
    // The depth is only 1 - 0.9995 = 0.0005, against 0.1 in the flat floor test. The contact is
    // still reported, but without a push, and so it does not count as standing.
    OBJ_tdst_GameObject* ball = s.Ball({5, -5, 0.9995f}, 1.0f, false);
    Pair(s, ball, floor);
    ASSERT_EQ(s.Count(), 1u);
    EXPECT_TRUE(s.Report(0).ul_Flags & 0x40000) << std::hex << s.Report(0).ul_Flags;
    EXPECT_EQ(Len(s.Report(0).st_Push), 0.0f);
    EXPECT_FALSE(Scene::Zones(ball)->uw_State & 0x04) << "no push: not standing";
}

// Two triangles sharing the edge x = 0 of the xy plane, the second turned by
// acos(0.995) about it; rotate turns the pair into a wall.
struct EdgeCase
{
    const char* name;
    bool wall;
    // How many reports with one of the edge bits 0xE the case expects.
    uint32_t edgeReports;
};
class CoplanarEdge : public ::testing::TestWithParam<EdgeCase>
{
};

TEST_P(CoplanarEdge, EdgeOfAlmostFlatNeighboursCountsOnlyOnFloors)
{
    const bool wall = GetParam().wall;
    // Turns the scene a quarter about y: the up normal (0, 0, 1) becomes (1, 0, 0). Being a
    // rotation, it keeps the winding and all distances, so both cases have the same geometry.
    auto R = [wall](V p) { return wall ? V{p.z, p.y, -p.x} : p; };
    const float c = 0.995f, s2 = std::sqrt(1.0f - c * c);
    Mesh m;
    m.Tri(R({-10, -10, 0}), R({0, -10, 0}), R({0, 10, 0}));
    // These corners are points 3, 4 and 5 of the mesh, of which 3 and 5 repeat points 1 and 2. The
    // word list below therefore names 1, 4, 2.
    m.Tri(R({0, -10, 0}), R({10 * c, 0, -10 * s2}), R({0, 10, 0}));
    // Share the edge's points so that the neighbours are found.
    m.words = {0, 1, 2, 1, 4, 2};
    Scene s;
    OBJ_tdst_GameObject* mesh = s.MeshObject(m);
    // The centre is over the second triangle, about 0.926 from its plane, which gives the face
    // contact. It is 0.3 past the first triangle, whose nearest point is on the shared edge at
    // sqrt(0.09 + 0.81) = 0.949. Both are below the radius 1, so the edge contact comes from the
    // first triangle.
    OBJ_tdst_GameObject* ball = s.Ball(R({0.3f, 0, 0.9f}), 1.0f, false);
    Pair(s, ball, mesh);
    uint32_t edges = 0, total = 0;
    for (COL_tdst_Report* r : s.ReportsOf(ball))
    {
        ++total;
        if (r->ul_Flags & 0xE) ++edges;
    }
    EXPECT_EQ(edges, GetParam().edgeReports);
    EXPECT_GE(total, 1u) << "the face contact of the other triangle stays";
}

INSTANTIATE_TEST_SUITE_P(Faces, CoplanarEdge,
                         ::testing::Values(EdgeCase{"Floor", false, 1}, EdgeCase{"Wall", true, 0}),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

TEST(Pair, HeroSmallZoneOnAnEdgeGetsAHorizontalNormal)
{
    const V n = {0.6f, 0.0f, 0.8f}, t2 = {0.8f, 0.0f, -0.6f};
    // The centre is 0.1 past the edge and 0.2 above the plane, so it is sqrt(0.05) = 0.224 from
    // the edge, within the radius 0.3. The direction from the edge has z = (0.8 * 0.2 - 0.6 * 0.1)
    // / 0.224 = 0.447, the value expected for a ball that is not the hero.
    const V centre = Add(Scale(t2, 10.1f), n, 0.2f);  // beyond the edge at t2 = 10
    float z[2];
    for (int hero = 0; hero < 2; ++hero)
    {
        Scene s;
        OBJ_tdst_GameObject* slope = s.MeshObject(Plane(n));
        OBJ_tdst_GameObject* ball = s.Ball(centre, 0.3f, false);
        // The two runs differ only in this global slot. It is cleared right after the pair test,
        // before any ASSERT can return, so that it never outlives the ball it points to.
        AI_gpst_MainActors[0] = hero ? ball : nullptr;
        Pair(s, ball, slope);
        AI_gpst_MainActors[0] = nullptr;
        ASSERT_EQ(s.Count(), 1u) << "hero " << hero;
        EXPECT_TRUE(s.Report(0).ul_Flags & 0xE) << "an edge contact";
        z[hero] = s.Report(0).st_Normal.z;
    }
    EXPECT_EQ(z[1], 0.0f) << "the hero's normal is horizontal";
    EXPECT_NEAR(z[0], 0.447f, 0.01f) << "others take the direction from the edge to the centre";
}

TEST(Pair, SphereCobTakesTheLargestScale)
{
    // Along x the scale is only 2, which would reach just 2 + 0.5 = 2.5. A contact at 3.4 and none
    // at 3.6 show that the largest scale, 3, sets the radius in every direction.
    for (float x : {3.4f, 3.6f})
    {
        Scene s;
        OBJ_tdst_GameObject* b = s.VolumeObject(COL_C_Kind_Sphere, {0, 0, 0, 1});
        const V scale = {2, 3, 1};
        MATH_SetMatrixScale(&b->pst_Matrices[0], &scale);
        OBJ_tdst_GameObject* ball = s.Ball({x, 0, 0}, 0.5f, false);
        Pair(s, ball, b);
        if (x < 3.5f)
        {
            ASSERT_EQ(s.Count(), 1u) << "radius 3 + 0.5 reaches " << x;
            EXPECT_EQ(s.Report(0).ul_Flags & 0x120, 0x120u);
            // A volume has no triangles, so the index is -1.
            EXPECT_EQ(s.Report(0).l_Triangle, -1);
            EXPECT_NEAR(s.Report(0).st_Push.x, 0.1f, 1e-4f);
        }
        else
        {
            EXPECT_EQ(s.Count(), 0u) << "nothing at " << x;
        }
    }
}

TEST(Pair, PathThroughAThinTriangleIsASweptContact)
{
    Scene s;
    Mesh m;
    m.Tri({0, -5, -5}, {0, 5, -5}, {0, 0, 5});  // facing +x
    OBJ_tdst_GameObject* wall = s.MeshObject(m);
    OBJ_tdst_GameObject* ball = s.Ball({-2, 0, 0}, 0.5f, false);
    // The ball goes from x = 2 to x = -2 in one step. At the end it is 2 away from the triangle
    // with radius 0.5, so it overlaps nothing there and only the path can find the contact.
    Scene::Zones(ball)->pst_Matrix->T = {2, 0, 0};
    Pair(s, ball, wall);
    ASSERT_EQ(s.Count(), 1u);
    const COL_tdst_Report& r = s.Report(0);
    // Of the two bits, 0x20 marks an overlap at the end position, as in the floor and sphere
    // tests; here only 0x10 may be set.
    EXPECT_EQ(r.ul_Flags & 0x30, 0x10u) << std::hex << r.ul_Flags;
    // How far the centre lies behind the contact point along the normal. For a point on the plane
    // x = 0 this is 2, and the push is 2.00001.
    const float c = -(Scene::Pos(ball).x - r.st_Point.x) * 1.0f;  // N = (1, 0, 0)
    EXPECT_NEAR(r.st_Push.x, c + 0.00001f, 1e-5f);
    EXPECT_GT(r.st_Push.x, 2.0f) << "the push brings the centre back in front";
}

}  // namespace

namespace
{
using namespace phys;

// A bumpy mesh walked through its box tree finds the same contacts as the
// plain walk over every triangle (the tree may list a triangle twice).
TEST(Pair, BoxTreeWalkFindsWhatThePlainWalkFinds)
{
    Mesh m = Mesh::Floor(20.0f, 40);
    // The points are bent before either object is built, so both carry the same surface and differ
    // only in having a tree.
    for (V& p : m.points) p.z = 0.5f * std::sin(p.x * 0.7f) * std::cos(p.y * 0.5f);
    Scene s;
    OBJ_tdst_GameObject* plain = s.MeshObject(m, {0, 0, 0}, false);
    OBJ_tdst_GameObject* tree = s.MeshObject(m, {0, 0, 0}, true);
    OBJ_tdst_GameObject* ball = s.Ball({0, 0, 0}, 0.6f, false);
    std::mt19937 rng(26);
    std::uniform_real_distribution<float> u(-19.0f, 19.0f), h(-0.3f, 0.9f);
    uint32_t contacts = 0;
    for (int i = 0; i < 300; ++i)
    {
        const V at = {u(rng), u(rng), h(rng)};
        Scene::Pos(ball) = at;
        // The previous centre is 0.5 higher, so each placement also has a downward path, the same
        // for both walks.
        Scene::Zones(ball)->pst_Matrix->T = {at.x, at.y, at.z + 0.5f};
        // Sets rather than lists, since a triangle reported twice by the tree walk must count
        // once.
        std::set<std::pair<int32_t, uint32_t>> found[2];
        int k = 0;
        for (OBJ_tdst_GameObject* b : {plain, tree})
        {
            // Pair empties the report table, so the contacts of one object are collected before
            // the next is tested. The bit 0x1000 is masked out, and contacts that differ only in
            // it count as equal.
            Pair(s, ball, b);
            for (uint32_t r = 0; r < s.Count(); ++r)
                found[k].insert({s.Report(r).l_Triangle, s.Report(r).ul_Flags & ~0x1000u});
            ++k;
        }
        EXPECT_EQ(found[0], found[1]) << "sphere at " << at.x << ", " << at.y << ", " << at.z;
        contacts += uint32_t(found[0].size());
    }
    // Two empty sets are equal too, so without this check the comparison could pass with no sphere
    // touching anything.
    EXPECT_GT(contacts, 100u) << "the spheres meet the mesh";
}

}  // namespace
