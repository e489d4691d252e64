// The triangle octree: the triangle-box test against a separating-axis
// reference, the thresholds of the build, the split rules and the invariants
// of a built tree.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "collision/COLcob.h"
#include "collision/COLoctree.h"
#include "engine/OBJects/OBJmemory.h"

namespace
{
typedef MATH_tdst_Vector V;

// Separating-axis reference: the box's three axes, the triangle's normal and
// the nine cross products of box axes and triangle edges, in double
// precision. Touching counts as overlapping.
bool SatOverlap(const V& a, const V& b, const V& c, const V& min, const V& max)
{
    // Moving the origin to the box centre makes the box span -h to +h on each axis, so one radius
    // describes its projection. The casts come before the sums so that no float rounding enters
    // the reference.
    const double ctr[3] = {(double(min.x) + max.x) / 2, (double(min.y) + max.y) / 2, (double(min.z) + max.z) / 2};
    const double h[3] = {(double(max.x) - min.x) / 2, (double(max.y) - min.y) / 2, (double(max.z) - min.z) / 2};
    double v[3][3] = {{a.x - ctr[0], a.y - ctr[1], a.z - ctr[2]},
                      {b.x - ctr[0], b.y - ctr[1], b.z - ctr[2]},
                      {c.x - ctr[0], c.y - ctr[1], c.z - ctr[2]}};
    // Projects the three vertices and the box onto one axis. The comparisons are strict, so
    // contact is not separation: against the unit box, a triangle at z = 1 projects to 0.5 with r
    // = 0.5 and stays, while z = 1.001 gives 0.501 and is separated. A zero axis, from an edge
    // parallel to a box axis, gives 0 > 0 and never separates, so it needs no special case.
    auto separated = [&](const double axis[3]) {
        double p[3];
        for (int i = 0; i < 3; ++i) p[i] = v[i][0] * axis[0] + v[i][1] * axis[1] + v[i][2] * axis[2];
        const double r = h[0] * std::fabs(axis[0]) + h[1] * std::fabs(axis[1]) + h[2] * std::fabs(axis[2]);
        return std::fmin(std::fmin(p[0], p[1]), p[2]) > r || std::fmax(std::fmax(p[0], p[1]), p[2]) < -r;
    };
    // The modulo closes the loop: the third edge runs from vertex 2 back to vertex 0.
    double e[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) e[i][k] = v[(i + 1) % 3][k] - v[i][k];
    for (int k = 0; k < 3; ++k)
    {
        double axis[3] = {0, 0, 0};
        axis[k] = 1;
        if (separated(axis)) return false;
    }
    // The cross product of two edges, left unnormalised. The projections and the radius grow by
    // the same factor, so the length of an axis does not change the answer.
    const double n[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1], e[0][2] * e[1][0] - e[0][0] * e[1][2],
                         e[0][0] * e[1][1] - e[0][1] * e[1][0]};
    if (separated(n)) return false;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
        {
            double u[3] = {0, 0, 0};
            u[k] = 1;
            const double axis[3] = {u[1] * e[i][2] - u[2] * e[i][1], u[2] * e[i][0] - u[0] * e[i][2],
                                    u[0] * e[i][1] - u[1] * e[i][0]};
            if (separated(axis)) return false;
        }
    return true;
}

TEST(ColTriangleBox, EqualsTheSeparatingAxisReferenceOnRandomCases)
{
    // The fixed seed repeats the same cases on each run, so a reported case number can be found
    // again.
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<float> pos(-3.0f, 3.0f), ext(0.05f, 2.5f);
    int hits = 0, mismatches = 0;
    for (int i = 0; i < 100000; ++i)
    {
        V a{pos(rng), pos(rng), pos(rng)}, b{pos(rng), pos(rng), pos(rng)}, c{pos(rng), pos(rng), pos(rng)};
        V lo{pos(rng), pos(rng), pos(rng)};
        // The smallest extent is 0.05, so the upper corner lies above the lower one on each axis
        // and the box is never inverted or flat.
        V hi{lo.x + ext(rng), lo.y + ext(rng), lo.z + ext(rng)};
        const bool want = SatOverlap(a, b, c, lo, hi);
        const bool got = COL_TriangleBoxIntersect(&a, &b, &c, &lo, &hi);
        hits += want;
        // Counting goes on after the fifth mismatch; just the printing stops, so a broken test
        // does not flood the log.
        if (want != got && ++mismatches <= 5)
            ADD_FAILURE() << "case " << i << ": triangle (" << a.x << "," << a.y << "," << a.z << ") (" << b.x << ","
                          << b.y << "," << b.z << ") (" << c.x << "," << c.y << "," << c.z << ") box (" << lo.x << ","
                          << lo.y << "," << lo.z << ")-(" << hi.x << "," << hi.y << "," << hi.z << "): reference "
                          << want << ", test " << got;
    }
    EXPECT_EQ(mismatches, 0);
    // If nearly all cases gave the same answer, a function that returned a constant could almost
    // agree with the reference. Each answer must therefore make up more than a tenth of the 100000
    // cases.
    EXPECT_GT(hits, 10000) << "the cases must exercise both answers";
    EXPECT_LT(hits, 90000);
}

TEST(ColTriangleBox, BoundaryCases)
{
    const V lo{0, 0, 0}, hi{1, 1, 1};
    // None of these triangles has a vertex inside the unit box, so a test that looked at vertices
    // alone would miss all the cases that expect an overlap.
    struct Case
    {
        const char* name;
        V a, b, c;
        bool want;
    } cases[] = {
        {"lying on the top face, larger than it", {-1, -1, 1}, {3, -1, 1}, {-1, 3, 1}, true},
        {"just above the top face", {-1, -1, 1.001f}, {3, -1, 1.001f}, {-1, 3, 1.001f}, false},
        {"piercing through the middle, no vertex inside", {-5, 0.5f, -5}, {5, 0.5f, -5}, {0, 0.5f, 10}, true},
        {"large, cutting a corner off", {0.9f, -3, -3}, {0.9f, 3, -3}, {0.9f, 0, 8}, true},
        {"beside the corner, outside an edge bevel only", {1.6f, 1.6f, -5}, {1.6f, 1.6f, 5}, {5, -1.0f, 0}, false},
        {"edge passing through two faces", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {-1, 5, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COL_TriangleBoxIntersect(&c.a, &c.b, &c.c, &lo, &hi), c.want) << c.name;
}

// A grid mesh of n triangles over size x size (x, y) at height z, one element.
COL_tdst_Cob* GridMesh(uint32_t triangles, float sx, float sy, float sz)
{
    COL_tdst_Cob* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = COL_C_Kind_Triangles;
    COL_tdst_Triangles* t = OBJ_New<COL_tdst_Triangles>();
    cob->p_KindData = t;
    // Two triangles make a quad, rounded up, and the grid is the smallest square that holds the
    // quads. For 75 triangles that is 38 quads, a side of 7 and 64 points; the last quad used gets
    // one triangle, and the rest of the grid stays without faces.
    const uint32_t quads = (triangles + 1) / 2;
    const uint32_t side = uint32_t(std::ceil(std::sqrt(double(quads))));
    t->ul_PointCount = (side + 1) * (side + 1);
    t->pst_Points = static_cast<V*>(OBJ_p_Alloc(t->ul_PointCount * 12));
    // Heights alternate between 0 and sz like a chessboard, so the bounds of the mesh reach the
    // full sz even though it is a single sheet.
    for (uint32_t j = 0; j <= side; ++j)
        for (uint32_t i = 0; i <= side; ++i)
            t->pst_Points[j * (side + 1) + i] = V{sx * float(i) / float(side), sy * float(j) / float(side),
                                                  sz * float((i + j) % 2)};
    t->ul_FaceCount = triangles;
    t->ul_ElementCount = 1;
    t->pst_Elements = OBJ_New<COL_tdst_Element>();
    t->pst_Elements->uw_TriangleCount = uint16_t(triangles);
    // A triangle takes 12 bytes: three point numbers and three neighbour numbers of 16 bits each.
    t->pst_Elements->pst_Triangles = static_cast<COL_tdst_Triangle*>(OBJ_p_Alloc(triangles * 12));
    for (uint32_t k = 0; k < triangles; ++k)
    {
        // Even k is the lower half of quad k / 2 and odd k the upper half, both wound the same
        // way. With side 7, k = 17 gives q = 8, i = 1, j = 1, so p00 = 9, p10 = 10, p01 = 17, p11
        // = 18 and the triangle (10, 18, 17).
        const uint32_t q = k / 2, i = q % side, j = q / side;
        const uint16_t p00 = uint16_t(j * (side + 1) + i), p10 = uint16_t(p00 + 1), p01 = uint16_t(p00 + side + 1),
                       p11 = uint16_t(p01 + 1);
        t->pst_Elements->pst_Triangles[k] = (k % 2) ? COL_tdst_Triangle{{p10, p11, p01}, {}} : COL_tdst_Triangle{{p00, p10, p01}, {}};
    }
    return cob;
}

TEST(ColOctreeBuild, ThresholdsOfTriangleCountAndSize)
{
    // The cases vary one condition at a time. 74 triangles are too few and 75 enough on a large
    // mesh; with 400 triangles, 1.9 on all axes is too small, and reaching 2.0 on a single axis is
    // enough.
    struct Case
    {
        uint32_t triangles;
        float sx, sy, sz;
        bool built;
    } cases[] = {{74, 40, 40, 0.5f, false}, {75, 40, 40, 0.5f, true}, {400, 1.9f, 1.9f, 1.9f, false},
                 {400, 1.9f, 2.0f, 1.9f, true}};
    for (const Case& c : cases)
    {
        COL_tdst_Cob* cob = GridMesh(c.triangles, c.sx, c.sy, c.sz);
        COL_Cob_BuildOctree(cob, 0);
        const auto* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
        EXPECT_EQ(t->pst_Octree != nullptr, c.built) << c.triangles << " triangles, " << c.sx << " x " << c.sy << " x " << c.sz;
        // The flag must follow the pointer both ways, so a mesh left without a tree does not
        // announce one.
        EXPECT_EQ((cob->uc_Flags & COL_C_CobFlag_Octree) != 0, c.built);
        COL_Cob_DropUser(cob);
    }
}

TEST(ColOctreeBuild, SplitAlongTheLongAxesOnly)
{
    // The number of children is two to the power of the halved axes: one axis gives 2, two give 4,
    // three give 8. With no axis to halve, the node stays whole.
    struct Case
    {
        V max;
        int children;
        const char* halved;  // axes whose child extents are half the parent's
    } cases[] = {{{10, 1, 1}, 2, "x"}, {{10, 10, 10}, 8, "xyz"}, {{1, 1, 6}, 2, "z"}, {{1, 0.5f, 1}, 0, ""},
                 {{4, 4, 1}, 4, "xy"}};
    for (const Case& c : cases)
    {
        // The two triangles merely supply a mesh to hang the tree on; the split is judged by the
        // root box set by hand below.
        COL_tdst_Cob* cob = GridMesh(2, 1, 1, 0);
        auto* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
        t->pst_Octree = OBJ_New<COL_tdst_Octree>();
        t->pst_Octree->l_Room = 50;
        t->pst_Octree->l_NodeCount = 1;
        t->pst_Octree->pst_Nodes = static_cast<COL_tdst_OctreeNode*>(OBJ_p_Alloc(50 * sizeof(COL_tdst_OctreeNode)));
        // Only the upper corner is set. The extents expected below take the lower corner as zero,
        // so the test relies on OBJ_p_Alloc returning zeroed memory.
        t->pst_Octree->pst_Nodes[0].st_Max = c.max;
        const int split = COL_Octree_SplitNode(t, 0, nullptr, 0);
        EXPECT_EQ(split, c.children ? 1 : 0) << c.max.x << "x" << c.max.y << "x" << c.max.z;
        // The count grows by the number of children, yet the children are read from slot 0 on:
        // after a split, the slot that held the parent has a child's box.
        EXPECT_EQ(t->pst_Octree->l_NodeCount, c.children ? 1 + c.children : 1);
        for (int k = 0; k < c.children; ++k)
        {
            const COL_tdst_OctreeNode& n = t->pst_Octree->pst_Nodes[k];
            // Comparing floats for equality works here because halving these small numbers is
            // exact in binary.
            const float e[3] = {n.st_Max.x - n.st_Min.x, n.st_Max.y - n.st_Min.y, n.st_Max.z - n.st_Min.z};
            const float p[3] = {c.max.x, c.max.y, c.max.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                const bool halved = std::string(c.halved).find("xyz"[axis]) != std::string::npos;
                EXPECT_EQ(e[axis], halved ? p[axis] / 2 : p[axis]) << "child " << k << " axis " << axis;
            }
        }
        COL_Cob_DropUser(cob);
    }
}

TEST(ColOctreeBuild, EveryTriangleIsFiledInTheNodesItTouchesAndNoEmptyNodeRemains)
{
    COL_tdst_Cob* cob = GridMesh(2000, 60, 40, 3);
    COL_Cob_BuildOctree(cob, 0);
    const auto* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    ASSERT_NE(t->pst_Octree, nullptr);
    const COL_tdst_Octree* o = t->pst_Octree;
    EXPECT_GT(o->l_NodeCount, 8);
    // A triangle that crosses a boundary is filed in several nodes. The set keeps one copy of its
    // number, so the final size counts distinct triangles; the number alone identifies one because
    // the mesh has a single element.
    std::set<uint16_t> filed;
    for (int32_t n = 0; n < o->l_NodeCount; ++n)
    {
        const COL_tdst_OctreeNode& node = o->pst_Nodes[n];
        // Nodes that were split must not stay behind as empty shells, so each node that is left
        // has to hold triangles.
        ASSERT_GT(node.l_EntryCount, 0) << "node " << n;
        uint32_t count = 0;
        for (int32_t e = 0; e < node.l_EntryCount; ++e)
        {
            ASSERT_GT(node.pst_Entries[e].uw_Count, 0) << "empty entry in node " << n;
            for (uint32_t i = 0; i < node.pst_Entries[e].uw_Count; ++i)
            {
                V a, b, c;
                COL_Octree_GetTriangle(t, 0, node.pst_Entries[e].puw_Triangles[i], &a, &b, &c, 0);
                // The fitted box holds every vertex bound of its triangles
                // clipped to the split box, so each triangle still meets it.
                EXPECT_TRUE(COL_TriangleBoxIntersect(&a, &b, &c, &node.st_Min, &node.st_Max)) << "node " << n;
                filed.insert(node.pst_Entries[e].puw_Triangles[i]);
            }
            count += node.pst_Entries[e].uw_Count;
        }
        // The limit applies to the whole node, so the count adds up its entries before comparing.
        EXPECT_LE(count, 2 * COL_Cul_OctreeMinTriangles) << "node " << n << " was left too full";
    }
    EXPECT_EQ(filed.size(), 2000u) << "every triangle is in some node";
    // Rebuilding gives the same tree; building again without rebuild keeps it.
    const int32_t nodes = o->l_NodeCount;
    // Comparing pointers shows that the tree was left alone; an equal tree built afresh would
    // fail. With 1 the tree is replaced, so the node count was saved beforehand and o is not read
    // again.
    COL_Cob_BuildOctree(cob, 0);
    EXPECT_EQ(t->pst_Octree, o);
    COL_Cob_BuildOctree(cob, 1);
    EXPECT_EQ(t->pst_Octree->l_NodeCount, nodes);
    COL_Cob_DropUser(cob);
}

TEST(ColOctreeBuild, NonFiniteOrHugeBoundsEndTheBuild)
{
    // The bounds are huge but still finite, so a tree is built; the node limit is what must hold,
    // however far the boxes are from small enough.
    COL_tdst_Cob* cob = GridMesh(200, 1e30f, 1e30f, 1e30f);
    COL_Cob_BuildOctree(cob, 0);
    auto* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    ASSERT_NE(t->pst_Octree, nullptr);
    EXPECT_LE(t->pst_Octree->l_NodeCount, COL_Cl_OctreeMaxNodes);
    // One infinite coordinate makes the bounds infinite. The rebuild argument has to be 1, since 0
    // would keep the tree from the first half. The result must be no tree at all, rather than the
    // old one left over from other points.
    t->pst_Points[3].y = INFINITY;
    COL_Cob_BuildOctree(cob, 1);
    EXPECT_EQ(t->pst_Octree, nullptr);
    COL_Cob_DropUser(cob);
}
}  // namespace
