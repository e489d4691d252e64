// Ray casts and sphere queries: floors from above and below, volume
// collision objects, pre-tests, the passed-through list, any-hit casts, the
// wall edge walk, and an octree mesh against brute force.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "collision/COLcob.h"
#include "collision/COLobject.h"
#include "collision/COLoctree.h"
#include "collision/COLray.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"
#include "sdk/ARRays/ARRlist.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GEOobject.h"

namespace
{
typedef MATH_tdst_Vector V;

// Identity of every object that Add makes. NearestOfSeveralAndTheBoundsCast filters on the ColMap
// bit to reject them all.
const uint32_t kFlags = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_ColMap;

::testing::AssertionResult Near(const V& want, const V& got, float tol = 1e-5f)
{
    // Each component is compared on its own. A NaN fails the comparison and so counts as not near.
    if (std::fabs(want.x - got.x) <= tol && std::fabs(want.y - got.y) <= tol && std::fabs(want.z - got.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want (" << want.x << ", " << want.y << ", " << want.z << ") got ("
                                         << got.x << ", " << got.y << ", " << got.z << ")";
}

// Collects points and triangles for one mesh element and presents them as the source that
// COL_Cob_Add takes. A triangle's facing follows from its point order: counter-clockwise as seen
// from the side it faces.
struct Mesh
{
    std::vector<V> points;
    // Point indices, three in a row for each triangle. Being 16 bits wide, they limit a mesh to
    // 65536 points.
    std::vector<uint16_t> words;
    COL_tdst_MeshElement element{};
    COL_tdst_MeshSource source{};
    void Triangle(uint16_t a, uint16_t b, uint16_t c) { words.insert(words.end(), {a, b, c}); }
    // Call this after the last point and triangle. The result points into this object's own
    // vectors, which a later push_back may move, and the counts are those of the moment of the
    // call.
    const COL_tdst_MeshSource* Source()
    {
        // words.size() / 3 is the triangle count: a quad's six words give 2. The 1 is the
        // element's material.
        element = {uint32_t(words.size() / 3), 1, words.data(), 3};
        source = {uint32_t(points.size()), points.data(), 1, &element};
        return &source;
    }
};

struct RayWorld : public ::testing::Test
{
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> objects;
    void SetUp() override
    {
        ARR_PtrValueTable_Init(&world.st_AllWorldObjects, 16, ARR_Cf_NoCompaction);
        ARR_PtrValueTable_Init(&world.st_ActiveObjects, 16, ARR_Cf_NoCompaction);
    }
    void TearDown() override
    {
        // Objects first, then the tables and the display list that Enter put them in.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        ARR_Table_Free(&world.st_AllWorldObjects);
        ARR_Table_Free(&world.st_ActiveObjects);
        ARR_List_Free(&world.st_DisplayList);
    }
    /// The object enters the world as a loaded world's objects do: added
    /// (activated, linked when shown) and marked live.
    void Enter(OBJ_tdst_GameObject* o)
    {
        // Bounds, matrix and visual must be set before this point, because adding activates the
        // object and links it if it is shown.
        WOR_World_AddObject(&world, o, 0);
        OBJ_World_MarkLive(&world);
        objects.push_back(o);
    }
    // Adds an object without geometry of its own. The default bounds of 50 each way are far wider
    // than the small meshes of these tests, so a ray that misses does so because of the geometry
    // and seldom because of the volume.
    OBJ_tdst_GameObject* Add(V at, float half = 50)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(kFlags);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
        o->pst_BV->st_GMin = {-half, -half, -half};
        o->pst_BV->st_GMax = {half, half, half};
        Enter(o);
        return o;
    }
    /// A floor quad of two triangles at height z, 10 wide, facing up.
    OBJ_tdst_GameObject* Floor(float z)
    {
        OBJ_tdst_GameObject* o = Add({0, 0, z});
        Mesh m;
        // Counter-clockwise from above: the edges (10, 0, 0) and (10, 10, 0) of the first triangle
        // have the cross product (0, 0, 100), which points up.
        m.points = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
        m.Triangle(0, 1, 2);
        m.Triangle(0, 2, 3);
        // The source points into m, which lives only until this function returns.
        COL_Cob_Add(o, COL_C_Kind_Triangles, const_cast<COL_tdst_MeshSource*>(m.Source()), nullptr);
        return o;
    }
    // Casts without an object filter. The return value is just the object; point, normal, element
    // and triangle are read from world.st_LastRayHit afterwards.
    OBJ_tdst_GameObject* Cast(V origin, V vector, float range, int* anyHit = nullptr, uint32_t options = 0,
                              OBJ_tdst_GameObject* caster = nullptr)
    {
        return COL_RayCastObjects(&world, caster, &origin, &vector, range, nullptr, anyHit, options);
    }
};

TEST_F(RayWorld, FloorFromAboveAndBelow)
{
    OBJ_tdst_GameObject* floor = Floor(0);
    // The floor is 4 away and the range is only 1, yet it is hit: the range counts in lengths of
    // the vector, so the reach is 10 * 1 = 10.
    EXPECT_EQ(Cast({1, 2, 4}, {0, 0, -10}, 1), floor);
    // A reference to the world's record, not a copy, so a later cast that hits changes what h
    // shows.
    const COL_tdst_RayHit& h = world.st_LastRayHit;
    EXPECT_EQ(h.pst_Object, floor);
    EXPECT_TRUE(Near({1, 2, 0}, h.st_Point));
    EXPECT_NEAR(4 - h.st_Point.z, 4.0f, 1e-5f) << "distance 4";
    EXPECT_TRUE(Near({0, 0, 1}, h.st_Normal));
    EXPECT_EQ(h.l_Element, 0);
    EXPECT_GE(h.l_Triangle, 0);
    // Cleared by hand so that the next miss can be told apart from one that writes the record.
    world.st_LastRayHit.pst_Object = nullptr;
    EXPECT_EQ(Cast({1, 2, -4}, {0, 0, 10}, 1), nullptr) << "seen from below the face is turned away";
    EXPECT_EQ(world.st_LastRayHit.pst_Object, nullptr) << "a miss keeps the last hit";
    // A unit vector makes the range a distance: 3.9 stops just short of the floor at 4.
    EXPECT_EQ(Cast({1, 2, 4}, {0, 0, -1}, 3.9f), nullptr) << "out of range";
    EXPECT_EQ(Cast({1, 2, 4}, {0, 0, -10}, 1, nullptr, 0, floor), nullptr) << "never the caster";
    // Starts at a value that is neither answer, so the 0 below must have been written by the cast.
    // 0 means something was hit and 1 means nothing was.
    int any = -1;
    EXPECT_EQ(Cast({1, 2, 4}, {0, 0, -10}, 1, &any), nullptr) << "any-hit answers null";
    EXPECT_EQ(any, 0);
    EXPECT_EQ(Cast({1, 2, -4}, {0, 0, 10}, 1, &any), nullptr);
    EXPECT_EQ(any, 1) << "nothing hit";
}

TEST_F(RayWorld, OriginInsideTheSphereVolumeStillTestsTheGeometry)
{
    OBJ_tdst_GameObject* floor = Floor(0);
    const V centre = {0, 0, 0};
    // The radius is passed as the bit pattern of a float, hence the integer constant.
    OBJ_BV_InitSphere(floor->pst_BV, &centre, 0x41200000u /* 10 */, nullptr);
    // The origin is about 3.3 from the centre, inside the radius of 10. Being inside must not
    // count as a hit of the volume nor as a miss; the floor 3 below decides.
    EXPECT_EQ(Cast({1, 1, 3}, {0, 0, -1}, 10), floor);
    EXPECT_EQ(Cast({1, 1, 30}, {0, 0, 1}, 10), nullptr) << "a volume behind the origin is rejected";
}

TEST_F(RayWorld, PassedThroughObjectsAreListedInsteadOfHit)
{
    OBJ_tdst_GameObject* glass = Floor(2);
    OBJ_tdst_GameObject* floor = Floor(0);
    // The bit that marks an object as one to pass through. It has an effect only when the cast
    // asks for recording.
    glass->ul_ControlFlags |= 0x1000000u;
    EXPECT_EQ(Cast({0.5f, 0.5f, 5}, {0, 0, -1}, 10), glass) << "without recording, it is hit";
    // The glass is met first, 3 below the origin, but goes into the list, and the ray carries on
    // to the floor at 5.
    EXPECT_EQ(Cast({0.5f, 0.5f, 5}, {0, 0, -1}, 10, nullptr, COL_Cul_RayRecordPassed), floor);
    ASSERT_EQ(world.ul_NbPassedThrough, 1u);
    EXPECT_EQ(world.apst_PassedThrough[0], glass);
    // x = 200 is outside the bounds of both floors, which end at 50, so nothing is passed through
    // and the list must come back empty.
    Cast({200, 0, -5}, {0, 0, -1}, 10, nullptr, COL_Cul_RayRecordPassed);
    EXPECT_EQ(world.ul_NbPassedThrough, 0u) << "every cast starts a new list";
    // With the glass this makes 21 flagged floors, more than the list's 16 entries.
    for (int i = 0; i < 20; ++i) Floor(3 + float(i))->ul_ControlFlags |= 0x1000000u;
    Cast({0.5f, 0.5f, 50}, {0, 0, -1}, 100, nullptr, COL_Cul_RayRecordPassed);
    EXPECT_EQ(world.ul_NbPassedThrough, 16u);
    // The newest floor, at z = 22, is the first the ray meets from above and still takes the last
    // entry, so the list follows the order of the objects and not the distance.
    EXPECT_EQ(world.apst_PassedThrough[15], objects.back()) << "later ones overwrite the last entry";
}

TEST_F(RayWorld, VolumeCollisionObjects)
{
    OBJ_tdst_GameObject* box = Add({10, 0, 0});
    COL_tdst_Cob* cob = COL_Cob_Add(box, COL_C_Kind_Box, nullptr, nullptr);
    // For a volume kind the collision object's data is a COL_tdst_Volume that in turn points at
    // the shape. The box is filled in here, in the object's own space.
    COL_tdst_Box* shape = static_cast<COL_tdst_Box*>(static_cast<COL_tdst_Volume*>(cob->p_KindData)->p_Shape);
    shape->st_Min = {-1, -1, -1};
    shape->st_Max = {1, 1, 1};
    EXPECT_EQ(Cast({20, 0.5f, 0}, {-1, 0, 0}, 20), box);
    // The box covers x from 9 to 11 in the world, so a ray coming from x = 20 enters at 11.
    EXPECT_TRUE(Near({11, 0.5f, 0}, world.st_LastRayHit.st_Point));
    EXPECT_TRUE(Near({1, 0, 0}, world.st_LastRayHit.st_Normal)) << "+x face";
    // A volume has no mesh elements, which the record shows as -1.
    EXPECT_EQ(world.st_LastRayHit.l_Element, -1);
    // From z = -9 the ray meets the bottom face at z = -1, 8 away.
    EXPECT_EQ(Cast({10, 0.5f, -9}, {0, 0, 1}, 20), box);
    EXPECT_TRUE(Near({0, 0, -1}, world.st_LastRayHit.st_Normal)) << "-z face, against the ray";
    OBJ_tdst_GameObject* ball = Add({0, 10, 0});
    COL_Cob_Add(ball, COL_C_Kind_Sphere, nullptr, nullptr);  // unit sphere at the origin
    EXPECT_EQ(Cast({0, 0, 0}, {0, 1, 0}, 20), ball);
    // The centre is at y = 10 and the radius 1, so the near side is at 9.
    EXPECT_TRUE(Near({0, 9, 0}, world.st_LastRayHit.st_Point));
    EXPECT_TRUE(Near({0, 0, 1}, world.st_LastRayHit.st_Normal));
    // Switches the box off while its object and bounds stay in the world.
    box->pst_Extended->pst_Collision->pst_CollisionSet->uc_ActiveMask = 0;
    EXPECT_EQ(Cast({20, 0.5f, 0}, {-1, 0, 0}, 20), nullptr) << "inactive collision objects";
}

TEST_F(RayWorld, NearestOfSeveralAndTheBoundsCast)
{
    OBJ_tdst_GameObject* low = Floor(0);
    OBJ_tdst_GameObject* high = Floor(3);
    // From z = 10 the floors are 7 and 10 away, so the nearer one wins although it was added
    // second.
    EXPECT_EQ(Cast({0, 0, 10}, {0, 0, -1}, 20), high);
    // The origin is below the higher floor, which the downward ray therefore leaves behind it.
    EXPECT_EQ(Cast({0, 0, 1}, {0, 0, -1}, 20), low);
    // The bounds cast ignores the meshes, so the volumes are shrunk until they no longer overlap:
    // low now covers z from -1 to 1 and high from 2 to 4.
    low->pst_BV->st_GMin = {-1, -1, -1};
    low->pst_BV->st_GMax = {1, 1, 1};
    high->pst_BV->st_GMin = {-1, -1, -1};
    high->pst_BV->st_GMax = {1, 1, 1};
    const V o = {0, 0, 10}, down = {0, 0, -1};
    EXPECT_EQ(COL_RayCastBounds(&world, &o, &down, 20, nullptr, false), high);
    // z = 3.5 lies within high's 2 to 4.
    const V inside = {0, 0, 3.5f};
    EXPECT_EQ(COL_RayCastBounds(&world, &inside, &down, 20, nullptr, false), low) << "inside a volume does not count";
    // The last field names bits an object must not have. Both floors carry ColMap, so neither
    // passes.
    const COL_tdst_RayFilter notColMap = {10, 0, OBJ_C_IdentityFlag_ColMap};  // identity flags
    EXPECT_EQ(COL_RayCastObjects(&world, nullptr, &o, &down, 20, &notColMap, nullptr, 0), nullptr) << "the filter";
}

TEST_F(RayWorld, ObjectsInASphere)
{
    OBJ_tdst_GameObject* floor = Floor(0);
    OBJ_tdst_GameObject* ball = Add({0, 0, 3});
    COL_Cob_Add(ball, COL_C_Kind_Sphere, nullptr, nullptr);
    OBJ_tdst_GameObject* out[4] = {};
    // The ball's lowest point is at z = 2. A radius of 0.6 around 1.5 covers 0.9 to 2.1, which
    // reaches the ball but not the floor at 0.
    const V c = {0, 0, 1.5f};
    EXPECT_EQ(COL_GetObjectsInSphere(&world, nullptr, &c, 0.6f, nullptr, 0, out, 4), 1u) << "the ball only";
    EXPECT_EQ(out[0], ball);
    const V low = {0, 0, 0.5f};
    // Both floor triangles meet a sphere at the diagonal: counted twice.
    EXPECT_EQ(COL_GetObjectsInSphere(&world, nullptr, &low, 0.6f, nullptr, 0, out, 4), 2u);
    EXPECT_EQ(out[1], floor);
    OBJ_tdst_GameObject* one[1] = {};
    const V both = {0, 0, 1.5f};
    // The sphere covers z from -0.1 to 3.1: two floor triangles and the ball make 3. The result
    // can thus exceed the room given, and a caller must not use it as the number of entries
    // written.
    EXPECT_EQ(COL_GetObjectsInSphere(&world, nullptr, &both, 1.6f, nullptr, 0, one, 1), 3u) << "counted past the room";
    EXPECT_EQ(COL_GetObjectsInSphere(&world, ball, &both, 1.6f, nullptr, 0, one, 1), 2u) << "not the query object";
}

TEST_F(RayWorld, WallEdgePointWalksToTheTopEdge)
{
    // A wall 3 wide and 2 high in the plane y = 0, two triangles sharing the
    // diagonal (0,0,0)-(3,0,2); it faces -y.
    OBJ_tdst_GameObject* wall = Add({0, 0, 0});
    Mesh m;
    m.points = {{0, 0, 0}, {3, 0, 0}, {3, 0, 2}, {0, 0, 2}};
    m.Triangle(0, 1, 2);
    m.Triangle(0, 2, 3);
    COL_Cob_Add(wall, COL_C_Kind_Triangles, const_cast<COL_tdst_MeshSource*>(m.Source()), nullptr);
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    // COL_FindWallEdgePoint takes no world and works on the current one, so this global is
    // replaced for the test and restored at the end.
    WOR_gpst_CurrentWorld = &world;
    // Stands in for a cast that hit the wall. The point must lie on the triangle named: at x = 2.8
    // the diagonal is at z = 1.87, so z = 1 is below it, in triangle 0.
    world.st_LastRayHit = {wall, {2.8f, 0, 1}, {0, -1, 0}, 0, 0, 0, nullptr};
    V p;
    // Going up, the walk has to cross the shared diagonal into triangle 1 before it reaches the
    // top edge. x = 2.8 is only 0.2 from the edge's end at 3 and is moved back to 3 - 0.5 = 2.5.
    COL_FindWallEdgePoint(nullptr, &p, 0.5f, false, true);
    EXPECT_TRUE(Near({2.5f, 0, 2}, p)) << "0.5 from the end of the top edge";
    EXPECT_TRUE(Near({0, -1, 0}, world.st_LastRayHit.st_Normal));
    world.st_LastRayHit.st_Point = {1.5f, 0, 1};
    // The fourth argument turns the walk downward. x = 1.5 is further than 0.5 from both ends, so
    // it stays as it is.
    COL_FindWallEdgePoint(nullptr, &p, 0.5f, true, true);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f) << "downward: the bottom edge";
    EXPECT_NEAR(p.x, 1.5f, 1e-5f);
    // Without an object in the last hit there is no wall to walk on, and the point comes back as
    // zero.
    world.st_LastRayHit.pst_Object = nullptr;
    COL_FindWallEdgePoint(nullptr, &p, 0.5f, false, true);
    EXPECT_TRUE(Near({0, 0, 0}, p)) << "no source";
    WOR_gpst_CurrentWorld = saved;
}

TEST_F(RayWorld, OctreeMeshAgreesWithBruteForce)
{
    OBJ_tdst_GameObject* o = Add({0, 0, 0});
    Mesh m;
    // A fixed seed, so a ray number in a failure message names the same ray on every run with the
    // same library.
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> u(-1, 1);
    const int n = 32;  // 31 x 31 x 2 = 1922 triangles of a bumpy floor
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            m.points.push_back({float(x) - 16, float(y) - 16, std::sin(float(x) * 0.7f) * std::cos(float(y) * 0.4f) * 2});
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            // The four corners of one grid cell, split along a-d: a and b in row y, c and d in the
            // row after it. The highest index of the grid is 1023.
            const uint16_t a = uint16_t(y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            m.Triangle(a, b, d);
            m.Triangle(a, d, c);
        }
    // Adds 2000 - 1922 = 78 loose triangles with three new points each. Their random point order
    // lets some face down, which exercises the test for faces turned away.
    while (m.words.size() / 3 < 2000)  // floating debris, either facing
    {
        const uint16_t base = uint16_t(m.points.size());
        const V centre = {u(rng) * 14, u(rng) * 14, 3 + u(rng) * 2};
        for (int k = 0; k < 3; ++k) m.points.push_back({centre.x + u(rng), centre.y + u(rng), centre.z + u(rng)});
        m.Triangle(base, uint16_t(base + 1), uint16_t(base + 2));
    }
    COL_tdst_Cob* cob = COL_Cob_Add(o, COL_C_Kind_Triangles, const_cast<COL_tdst_MeshSource*>(m.Source()), nullptr);
    COL_BuildOctree(o, nullptr, 0);
    const COL_tdst_Triangles* t = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
    ASSERT_NE(t->pst_Octree, nullptr);
    // More than 8 nodes proves that the tree was really divided; with a single node the comparison
    // would say little about the walk.
    ASSERT_GT(t->pst_Octree->l_NodeCount, 8);
    ASSERT_EQ(t->ul_FaceCount, 2000u);
    const COL_tdst_Element& el = t->pst_Elements[0];
    // Each triangle's bounding box, for the brute force's cull below.
    std::vector<V> bounds(2 * el.uw_TriangleCount);
    // The lowest corner goes to 2k and the highest to 2k + 1. The boxes only save time: 100000
    // rays against 2000 triangles would otherwise mean 200 million full tests.
    for (uint32_t k = 0; k < el.uw_TriangleCount; ++k)
    {
        const uint16_t* ix = el.pst_Triangles[k].auw_Points;
        const V &a = t->pst_Points[ix[0]], &b = t->pst_Points[ix[1]], &c = t->pst_Points[ix[2]];
        bounds[2 * k] = {std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)),
                         std::fmin(a.z, std::fmin(b.z, c.z))};
        bounds[2 * k + 1] = {std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y)),
                             std::fmax(a.z, std::fmax(b.z, c.z))};
    }
    const V* box = bounds.data();
    int hits = 0;
    for (int r = 0; r < 100000; ++r)
    {
        const V origin = {u(rng) * 18, u(rng) * 18, 2 + u(rng) * 8};
        // The -0.6 makes z run from -1.6 to 0.4, so most rays go down toward the floor and a few
        // go up.
        V dir = {u(rng), u(rng), u(rng) - 0.6f};
        // With unit length, the distance d, the range and the end point below are all in the same
        // measure.
        MATH_NormalizeEqualVectorSafe(&dir);
        const float range = 30;
        // Brute force over every front-facing triangle (those wholly outside
        // the segment's bounding box cannot be met within the range).
        const V end = {origin.x + dir.x * 30, origin.y + dir.y * 30, origin.z + dir.z * 30};
        const V lo = {std::fmin(origin.x, end.x), std::fmin(origin.y, end.y), std::fmin(origin.z, end.z)};
        const V hi = {std::fmax(origin.x, end.x), std::fmax(origin.y, end.y), std::fmax(origin.z, end.z)};
        // Starting at the range makes the d < best test below reject hits beyond it as well.
        float best = range;
        bool found = false;
        for (uint32_t k = 0; k < el.uw_TriangleCount; ++k)
        {
            const V &min = box[2 * k], &max = box[2 * k + 1];
            // Boxes that only touch the segment's box are kept, so a triangle lying exactly on the
            // border still gets the full test.
            if (max.x < lo.x || min.x > hi.x || max.y < lo.y || min.y > hi.y || max.z < lo.z || min.z > hi.z) continue;
            // A positive product means that the face looks the same way as the ray, that is away
            // from the origin. Face normals are numbered over the whole mesh; k serves for both
            // because there is one element.
            if (MATH_f_DotProduct(&t->pst_FaceNormals[k], &dir) > 0.0f) continue;
            const uint16_t* ix = el.pst_Triangles[k].auw_Points;
            const V &a = t->pst_Points[ix[0]], &b = t->pst_Points[ix[1]], &c = t->pst_Points[ix[2]];
            float d;
            if (COL_RayHitsTriangle(&origin, &dir, &a, &b, &c, &d, nullptr, 0) && d < best) best = d, found = true;
        }
        OBJ_tdst_GameObject* hit = COL_RayCastObjects(&world, nullptr, &origin, &dir, range, nullptr, nullptr, 0);
        ASSERT_EQ(hit != nullptr, found) << "ray " << r;
        if (!found) continue;
        ++hits;
        // The distance is worked out again from the triangle the cast names. Triangle numbers are
        // not compared, because a ray through a shared edge may meet two of them at the same
        // distance.
        const uint16_t* ix = el.pst_Triangles[world.st_LastRayHit.l_Triangle].auw_Points;
        float d = -1;
        COL_RayHitsTriangle(&origin, &dir, &t->pst_Points[ix[0]], &t->pst_Points[ix[1]], &t->pst_Points[ix[2]], &d,
                            nullptr, 0);
        ASSERT_NEAR(d, best, 1e-5f) << "ray " << r;
    }
    // Keeps the test from passing with rays that nearly all miss: more than a fifth must hit.
    EXPECT_GT(hits, 20000);
}

/// The nearest front-facing hit among all of t's triangles, placed at
/// offset; -1 for none.
float BruteNearest(const COL_tdst_Triangles* t, const V& offset, const V& origin, const V& dir, float range)
{
    // The ray is moved into the mesh's space instead of moving the mesh. This holds for objects
    // that are only translated, and distances stay the same.
    const V o = {origin.x - offset.x, origin.y - offset.y, origin.z - offset.z};
    float best = range;
    bool found = false;
    const COL_tdst_Element& el = t->pst_Elements[0];
    for (uint32_t k = 0; k < el.uw_TriangleCount; ++k)
    {
        const uint16_t* ix = el.pst_Triangles[k].auw_Points;
        if (MATH_f_DotProduct(&t->pst_FaceNormals[k], &dir) > 0.0f) continue;
        float d;
        if (COL_RayHitsTriangle(&o, &dir, &t->pst_Points[ix[0]], &t->pst_Points[ix[1]], &t->pst_Points[ix[2]], &d,
                                nullptr, 0) &&
            d < best)
            best = d, found = true;
    }
    // best still equals the range when nothing was hit, so found decides; -1 cannot be mistaken
    // for a distance.
    return found ? best : -1.0f;
}

TEST_F(RayWorld, SharedMeshAndAnOctreeChangedAfterCastsAgreeWithBruteForce)
{
    // One bumpy 450-triangle mesh shared by two objects side by side.
    OBJ_tdst_GameObject* a = Add({0, 0, 0}, 20);
    OBJ_tdst_GameObject* b = Add({20, 0, 1}, 20);
    Mesh m;
    const int n = 16;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            m.points.push_back({float(x) - 8, float(y) - 8, std::sin(float(x)) * std::cos(float(y) * 0.8f)});
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            const uint16_t p = uint16_t(y * n + x), q = uint16_t(p + 1), r = uint16_t(p + n), s = uint16_t(r + 1);
            m.Triangle(p, q, s);
            m.Triangle(p, s, r);
        }
    COL_tdst_Cob* cob = COL_Cob_Add(a, COL_C_Kind_Triangles, const_cast<COL_tdst_MeshSource*>(m.Source()), nullptr);
    COL_BuildOctree(a, nullptr, 0);
    // Copied after the octree is built, so that b gets the set together with its tree. Both
    // objects are checked against the same t.
    COL_CopyCobSet(b, a, 0);
    COL_tdst_Triangles* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    ASSERT_NE(t->pst_Octree, nullptr);
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-1, 1);
    // Runs 20000 rays against both objects. The generator is captured by reference, so the second
    // call goes on with new rays instead of repeating the first ones.
    auto check = [&](const char* when) {
        int hits = 0;
        for (int r = 0; r < 20000; ++r)
        {
            // x runs from -10 to 30, which covers a's mesh from -8 to 7 and b's from 12 to 27. The
            // shallow directions below let many rays pass over one mesh toward the other.
            const V origin = {10 + u(rng) * 20, u(rng) * 10, 3 + u(rng) * 2};
            V dir = {u(rng), u(rng), -0.3f + u(rng) * 0.2f};
            MATH_NormalizeEqualVectorSafe(&dir);
            const float da = BruteNearest(t, a->pst_Matrices[0].T, origin, dir, 25);
            const float db = BruteNearest(t, b->pst_Matrices[0].T, origin, dir, 25);
            // The nearer of the two, or the only one hit. On equal distances a is expected, being
            // the first added.
            OBJ_tdst_GameObject* want = da < 0 ? (db < 0 ? nullptr : b) : (db < 0 || da <= db ? a : b);
            OBJ_tdst_GameObject* got = Cast(origin, dir, 25);
            ASSERT_EQ(got, want) << when << " ray " << r;
            if (!got) continue;
            ++hits;
            V d;
            MATH_SubVector(&d, &world.st_LastRayHit.st_Point, &origin);
            // dir has unit length, so the brute-force distance can be compared with the length
            // from the origin to the hit point.
            ASSERT_NEAR(MATH_f_NormVector(&d), want == a ? da : db, 1e-4f) << when << " ray " << r;
        }
        EXPECT_GT(hits, 5000) << when;
    };
    check("first casts");
    // Splitting a node changes the node list the casts walk.
    const int32_t before = t->pst_Octree->l_NodeCount;
    const uint32_t alongX = 0x4;
    // Splits the root after casts have already used the tree. Anything the casts kept from the old
    // node list would give wrong answers in the second check.
    ASSERT_EQ(COL_Octree_SplitNode(t, 0, &alongX, 0), 1);
    ASSERT_NE(t->pst_Octree->l_NodeCount, before);
    check("after a split");
}

TEST_F(RayWorld, OctreeCastSkipsFlaggedMaterialsAndTiesGoToTheLowerFace)
{
    // Two unit-grid floors of 10 x 10 quads in one mesh: element 0 at z 2
    // (material 7, flagged 0x1000), element 1 at z 0 (material 8).
    OBJ_tdst_GameObject* o = Add({0, 0, 0}, 20);
    std::vector<V> points;
    std::vector<uint16_t> words[2];
    const int n = 11;
    for (int e = 0; e < 2; ++e)
    {
        // Each floor has 11 * 11 = 121 points, so the second element's indices start at 121.
        const uint16_t base = uint16_t(points.size());
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) points.push_back({float(x), float(y), e == 0 ? 2.0f : 0.0f});
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x)
            {
                const uint16_t a = uint16_t(base + y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
                words[e].insert(words[e].end(), {a, b, d, a, d, c});
            }
    }
    const COL_tdst_MeshElement elements[2] = {{uint32_t(words[0].size() / 3), 7, words[0].data(), 3},
                                              {uint32_t(words[1].size() / 3), 8, words[1].data(), 3}};
    const COL_tdst_MeshSource source = {uint32_t(points.size()), points.data(), 2, elements};
    COL_tdst_Cob* cob = COL_Cob_Add(o, COL_C_Kind_Triangles, const_cast<COL_tdst_MeshSource*>(&source), nullptr);
    COL_BuildOctree(o, nullptr, 0);
    const COL_tdst_Triangles* t = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
    ASSERT_NE(t->pst_Octree, nullptr);
    // Ids and materials run in parallel: an element with material 7 finds entry 0, one with 8
    // finds entry 1. The materials thus have the same order as the elements.
    uint32_t ids[2] = {7, 8};
    COL_tdst_GameMaterial materials[2] = {};
    materials[0].ul_Flags = 0x1000;
    COL_tdst_GameMaterialList list{};
    list.ul_Count = 2, list.pul_Ids = ids, list.pst_Materials = materials, list.ul_RefCount = 1;
    // The list and its arrays are locals of this test, so they are taken off the collision object
    // again before the fixture removes it.
    cob->pst_GameMaterials = &list;
    cob->uc_Flags |= COL_C_CobFlag_GameMaterials;
    struct Case
    {
        V origin;
        uint32_t options;
        int32_t element;
        float distance;
    };
    // Straight down onto a quad's diagonal and onto a corner shared by six
    // triangles: every triangle there is met at exactly the same distance.
    const Case cases[] = {
        {{3.5f, 4.5f, 10}, 0, 0, 8},
        {{3.5f, 4.5f, 10}, COL_Cul_RaySkip1000, 1, 10},
        {{6, 2, 10}, 0, 0, 8},
        {{6, 2, 10}, COL_Cul_RaySkip1000, 1, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "origin (" << c.origin.x << ", " << c.origin.y << ") options " << c.options);
        ASSERT_EQ(Cast(c.origin, {0, 0, -1}, 20, nullptr, c.options), o);
        const COL_tdst_RayHit& h = world.st_LastRayHit;
        EXPECT_EQ(h.l_Element, c.element);
        EXPECT_TRUE(Near({c.origin.x, c.origin.y, c.origin.z - c.distance}, h.st_Point));
        EXPECT_EQ(h.pst_Material, &materials[c.element]);
        // The lowest-numbered triangle of the element that the ray meets there.
        const COL_tdst_Element& el = t->pst_Elements[c.element];
        // The expected triangle is found by scanning upward and stopping at the first match. The
        // exact comparison with c.distance works because all the numbers here are held exactly in
        // a float.
        int32_t lowest = -1;
        for (uint32_t k = 0; k < el.uw_TriangleCount && lowest < 0; ++k)
        {
            const uint16_t* ix = el.pst_Triangles[k].auw_Points;
            const V down = {0, 0, -1};
            float d;
            if (COL_RayHitsTriangle(&c.origin, &down, &t->pst_Points[ix[0]], &t->pst_Points[ix[1]],
                                    &t->pst_Points[ix[2]], &d, nullptr, 0) &&
                d == c.distance)
                lowest = int32_t(k);
        }
        EXPECT_EQ(h.l_Triangle, lowest);
    }
    // Pointer and flag are cleared together, so nothing refers to the local list once the test
    // ends.
    cob->pst_GameMaterials = nullptr;
    cob->uc_Flags &= uint8_t(~COL_C_CobFlag_GameMaterials);
}
}  // namespace

namespace
{
TEST_F(RayWorld, VisibleGeometryMeasuredInTheWorld)
{
    // A shown quad, facing up, on an object scaled by 2 at height 1.
    OBJ_tdst_GameObject* shown =
        OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    // Set in the object's own space and wide enough for the quad after scaling, which then reaches
    // 2 each way.
    shown->pst_BV->st_GMin = {-5, -5, -5};
    shown->pst_BV->st_GMax = {5, 5, 5};
    MATH_tdst_Matrix* m = shown->pst_Matrices;
    m->T = {0, 0, 1};
    const V two = {2, 2, 2};
    MATH_SetMatrixScale(m, &two);
    m->lType |= MATH_Cul_TypeTranslation;
    GEO_tdst_Geometry* g = GEO_Create(4, 0, 1, 0);
    const V corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    for (int i = 0; i < 4; ++i) g->dst_Point[i] = corners[i];
    // The count has to be set first: the allocation is given only the element and has no other
    // source for the number of triangles.
    g->dst_Element[0].l_NbTriangles = 2;
    GEO_AllocElementTriangles(&g->dst_Element[0]);
    const uint16_t tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i) g->dst_Element[0].dst_Triangle[k].auw_Index[i] = tris[k][i];
    OBJ_tdst_Visual* visual = static_cast<OBJ_tdst_Visual*>(shown->pst_Base->p_VisualOrAnim);
    // The visual takes a counted reference of its own to the geometry.
    visual->pst_GO = GFX_Retain(&g->st_Header);
    Enter(shown);
    const V origin = {1.5f, 1.5f, 5}, down = {0, 0, -1};
    // Some pointer that is not null and is only compared, so that the null expected below proves
    // the cast wrote the field.
    world.st_LastRayHit.pst_Material = reinterpret_cast<COL_tdst_GameMaterial*>(&world);
    EXPECT_EQ(COL_RayCastVisuals(&world, nullptr, &origin, &down, 10, nullptr, nullptr, false), shown)
        << "(1.5, 1.5) lies on the quad once it is scaled by 2";
    EXPECT_TRUE(Near({1.5f, 1.5f, 1}, world.st_LastRayHit.st_Point)) << "distance 4 in the world";
    EXPECT_TRUE(Near({0, 0, 1}, world.st_LastRayHit.st_Normal));
    EXPECT_EQ(world.st_LastRayHit.pst_Material, nullptr) << "visual hits keep no material";
    // In the quad's own space the distance is only 4 / 2 = 2, which would be within 3.9. The miss
    // shows that the range is measured in the world.
    EXPECT_EQ(COL_RayCastVisuals(&world, nullptr, &origin, &down, 3.9f, nullptr, nullptr, false), nullptr);
    shown->ul_ControlFlags |= 0x1000000u;
    EXPECT_EQ(COL_RayCastVisuals(&world, nullptr, &origin, &down, 10, nullptr, nullptr, true), nullptr)
        << "flagged objects skipped on request";
    // Taken back so that the next miss can come only from the draw flag.
    shown->ul_ControlFlags &= ~0x1000000u;
    visual->ul_DrawMask &= ~0x08u;
    EXPECT_EQ(COL_RayCastVisuals(&world, nullptr, &origin, &down, 10, nullptr, nullptr, false), nullptr)
        << "visuals without draw flag 0x08 are not tested";
}

TEST_F(RayWorld, NeighboursAreTheCastersOverlapList)
{
    OBJ_tdst_GameObject* low = Floor(0);
    OBJ_tdst_GameObject* high = Floor(3);
    OBJ_tdst_GameObject* caster = Add({0, 0, 10});
    // Creates the overlap list that the cast reads. The test fills it by hand, entries first and
    // then the count.
    COL_CreateReportBuffer(caster);
    COL_tdst_OverlapList* list = caster->pst_Extended->pst_Collision->pst_Report;
    list->ppst_Objects[0] = low;
    list->ul_Count = 1;
    const V o = {0.5f, 0.5f, 10}, down = {0, 0, -1};
    // The higher floor is nearer, 7 against 10, but is not in the list yet.
    EXPECT_EQ(COL_RayCastNeighbours(&world, caster, &o, &down, 20, nullptr, nullptr, nullptr, 0), low)
        << "the higher floor is not a neighbour";
    list->ppst_Objects[1] = high;
    list->ul_Count = 2;
    EXPECT_EQ(COL_RayCastNeighbours(&world, caster, &o, &down, 20, nullptr, nullptr, nullptr, 0), high);
    // The count is still 2, so it is the excluded object that takes the nearer floor out.
    EXPECT_EQ(COL_RayCastNeighbours(&world, caster, &o, &down, 20, nullptr, high, nullptr, 0), low) << "excluded";
}
}  // namespace
