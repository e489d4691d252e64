// Collision objects built at run time: spheres, triangle meshes from a
// geometry (with the object's scale), neighbour words, edge search, rest
// points and the game-material lookup.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "collision/COLcob.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"

namespace
{
// Builds collision objects on game objects made for the purpose and checks the resulting shapes,
// triangles and lookups field by field. The Mesh helper lays out points and index triples as the
// geometry source COL_Cob_Add takes, and the ColCob fixture gives each test a new object and
// removes it afterwards. Tests that imitate loaded data set the user count back to 0 before
// OBJ_PrepareCollision, which then counts the user. Material tables are made by hand and released
// through COL_ReleaseMaterialList before the next one replaces them.
typedef MATH_tdst_Vector V;
using Tri = std::array<uint16_t, 3>;

// Set() follows pst_Extended and pst_Collision without a null check, so the objects in these tests
// are created with these flags.
const uint32_t kFlags = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_ColMap;

/// A geometry of elements given as point-index triples.
struct Mesh
{
    std::vector<V> points;
    std::vector<std::vector<uint16_t>> words;  // per element, 3 words a triangle
    std::vector<COL_tdst_MeshElement> elements;
    COL_tdst_MeshSource source{};

    // elements points into words, and source points into points and elements, so the vectors must
    // not change after construction, and a copied Mesh would still refer to the storage of the
    // first.
    Mesh(std::vector<V> p, const std::vector<std::vector<Tri>>& tris) : points(std::move(p))
    {
        for (const auto& el : tris)
        {
            words.emplace_back();
            // The triples are laid end to end: {0, 1, 2} and {1, 3, 2} become 0 1 2 1 3 2, which
            // is why each element below is given 3 words a triangle.
            for (const Tri& t : el) words.back().insert(words.back().end(), t.begin(), t.end());
        }
        for (size_t e = 0; e < tris.size(); ++e)
            elements.push_back({uint32_t(tris[e].size()), uint32_t(100 + e), words[e].data(), 3});
        // Set last, because push_back can move the elements array and would leave an earlier
        // pointer dangling.
        source = {uint32_t(points.size()), points.data(), uint32_t(elements.size()), elements.data()};
    }
};

std::vector<V> Points(int n)
{
    std::vector<V> p;
    // x equals the index, so the points are distinct and a test can tell which one it reads; point
    // 3 is (3, 2, 0).
    for (int i = 0; i < n; ++i) p.push_back(V{float(i), float(i * i % 7), float(i % 3)});
    return p;
}

class ColCob : public ::testing::Test
{
protected:
    void SetUp() override { o = OBJ_GameObject_Create(kFlags); }
    void TearDown() override { OBJ_GameObject_Remove(o, false); }
    COL_tdst_CobSet* Set() { return o->pst_Extended->pst_Collision->pst_CollisionSet; }
    // Gives null when the collision object was built without geometry, so tests check the result
    // before reading it.
    COL_tdst_Triangles* Tris(COL_tdst_Cob* c) { return static_cast<COL_tdst_Triangles*>(c->p_KindData); }
    OBJ_tdst_GameObject* o = nullptr;
};

TEST_F(ColCob, SpheresFromNothingATemplateOrACentre)
{
    COL_tdst_Cob* unit = COL_Cob_Add(o, COL_C_Kind_Sphere, nullptr, nullptr);
    const auto* s = static_cast<const COL_tdst_Sphere*>(static_cast<COL_tdst_Volume*>(unit->p_KindData)->p_Shape);
    EXPECT_EQ(s->f_Radius, 1.0f);
    EXPECT_EQ(s->st_Center.x, 0.0f);
    // The template is changed to values that differ from the defaults, so a copy showing radius 3
    // and flags 0x14 must have taken them from it.
    static_cast<COL_tdst_Sphere*>(static_cast<COL_tdst_Volume*>(unit->p_KindData)->p_Shape)->f_Radius = 3.0f;
    unit->uc_Flags = 0x14;
    V centre{1, 2, 3};
    // With both a template and a centre, the centre given wins while the radius still comes from
    // the template.
    COL_tdst_Cob* copy = COL_Cob_Add(o, COL_C_Kind_Sphere, unit, &centre);
    const auto* c = static_cast<const COL_tdst_Sphere*>(static_cast<COL_tdst_Volume*>(copy->p_KindData)->p_Shape);
    EXPECT_EQ(c->f_Radius, 3.0f);
    EXPECT_EQ(c->st_Center.y, 2.0f);
    EXPECT_EQ(copy->uc_Flags, 0x14);
    EXPECT_EQ(copy->uw_Users, 1);
    // Two spheres are already in the set, so six boxes bring it to eight, and the last one sits at
    // index 7.
    for (int i = 2; i < 8; ++i) COL_Cob_Add(o, COL_C_Kind_Box, nullptr, nullptr);
    EXPECT_EQ(Set()->uc_Count, 8);
    EXPECT_EQ(Set()->ppst_Cobs[7]->uc_Kind, COL_C_Kind_Box);
}

TEST_F(ColCob, TrianglesTakeTheScaleAndNormalsFollowTheScaledPoints)
{
    MATH_tdst_Vector scale{2, 2, 1};
    MATH_SetMatrixScale(o->pst_Matrices, &scale);
    // The second triangle has its corners at x = 0, 1 and 2 on one line, so its area is zero and
    // it has no direction for a normal.
    Mesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {2, 0, 0}}, {{{0, 1, 2}}, {{0, 1, 3}}});
    COL_tdst_Cob* cob = COL_Cob_Add(o, COL_C_Kind_Triangles, &m.source, nullptr);
    COL_tdst_Triangles* t = Tris(cob);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ul_FaceCount, 2u);
    EXPECT_EQ(t->pst_Points[1].x, 2.0f);
    EXPECT_EQ(t->pst_Points[2].y, 2.0f);
    EXPECT_EQ(t->pst_Points[2].z, 1.0f);
    // (2, 0, 0) x (0, 2, 1) = (0, -2, 4), not the unscaled (0, -1, 1).
    EXPECT_NEAR(t->pst_FaceNormals[0].y, -2 / std::sqrt(20.0f), 1e-6);
    EXPECT_NEAR(t->pst_FaceNormals[0].z, 4 / std::sqrt(20.0f), 1e-6);
    const V zero{0, 0, 0};
    // Comparing bytes demands exact positive zeros; a NaN from dividing by a zero length would
    // fail here.
    EXPECT_EQ(std::memcmp(&t->pst_FaceNormals[1], &zero, sizeof(V)), 0) << "degenerate triangle";
    EXPECT_EQ(t->pst_Elements[1].ul_MaterialId, 101u);
    EXPECT_EQ(t->pst_Elements[1].uw_Word, 0);
}

// Without a geometry given, the object's visual supplies it: its points, its
// elements' material ids and the first three words of each triangle.
TEST_F(ColCob, TrianglesFromTheVisualsGeometry)
{
    OBJ_tdst_GameObject* v = OBJ_GameObject_Create(kFlags | OBJ_C_IdentityFlag_Visu);
    auto* visual = static_cast<OBJ_tdst_Visual*>(v->pst_Base->p_VisualOrAnim);
    // The collision object is created even though there is nothing to build from; only its kind
    // data stays null.
    EXPECT_EQ(COL_Cob_Add(v, COL_C_Kind_Triangles, nullptr, nullptr)->p_KindData, nullptr) << "a visual drawing nothing";
    GEO_tdst_Geometry* g = GEO_Create(4, 0, 2, 0);
    const std::vector<V> points = Points(4);
    for (int i = 0; i < 4; ++i) g->dst_Point[i] = points[size_t(i)];
    const Tri tris[2] = {{0, 1, 2}, {1, 3, 2}};
    for (int e = 0; e < 2; ++e)
    {
        g->dst_Element[e].l_NbTriangles = 1;
        g->dst_Element[e].l_MaterialId = 40 + e;
        GEO_AllocElementTriangles(&g->dst_Element[e]);
        for (int c = 0; c < 3; ++c) g->dst_Element[e].dst_Triangle[0].auw_Index[c] = tris[e][size_t(c)];
        // An index of 0x7777 lies far beyond the four points, so a copy that ran on past the three
        // corner words would show in the results.
        g->dst_Element[e].dst_Triangle[0].auw_UV[0] = 0x7777;  // not a point index
    }
    visual->pst_GO = GFX_Retain(&g->st_Header);
    COL_tdst_Cob* cob = COL_Cob_Add(v, COL_C_Kind_Triangles, nullptr, nullptr);
    const COL_tdst_Triangles* t = Tris(cob);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->ul_PointCount, 4u);
    EXPECT_EQ(t->pst_Points[3].y, points[3].y);
    ASSERT_EQ(t->ul_ElementCount, 2u);
    EXPECT_EQ(t->ul_FaceCount, 2u);
    for (int e = 0; e < 2; ++e)
    {
        EXPECT_EQ(t->pst_Elements[e].ul_MaterialId, uint32_t(40 + e));
        ASSERT_EQ(t->pst_Elements[e].uw_TriangleCount, 1);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(t->pst_Elements[e].pst_Triangles[0].auw_Points[c], tris[e][size_t(c)]);
    }
    // Edge 2 joins corners 1 and 2. The second triangle is the first of its element but face 1 of
    // the whole mesh, and neighbour words use that running number.
    EXPECT_EQ(t->pst_Elements[0].pst_Triangles[0].auw_Neighbours[2], 1) << "corners 1 and 2 shared with the second";
    OBJ_GameObject_Remove(v, false);
}

TEST_F(ColCob, NoGeometryBuildsNothing)
{
    COL_tdst_Cob* cob = COL_Cob_Add(o, COL_C_Kind_Triangles, nullptr, nullptr);
    EXPECT_EQ(cob->p_KindData, nullptr);
    // A triangle without points to refer to must also build nothing, so an element count above
    // zero is not enough.
    Mesh empty({}, {{{0, 1, 2}}});
    COL_Cob_BuildTriangles(cob, &empty.source, o);
    EXPECT_EQ(cob->p_KindData, nullptr);
}

TEST_F(ColCob, Neighbours)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<Tri>> tris;  // the first triangle is T
        // Edge 0 joins corners 0 and 1, edge 1 corners 0 and 2, edge 2 corners 1 and 2; 0xFFFF
        // means no neighbour.
        std::array<uint16_t, 3> want;
    };
    // In the fourth case faces 1 and 2 both share edge 0, and the later one, 2, is kept. In the
    // last case faces 1, 2 and 3 fill the three edges, so the walk ends before face 4, which
    // shares edge 0 too, and the word stays 1. The direction of the shared edge makes no
    // difference.
    const Case cases[] = {
        {"edge 0 from corners 0-1", {{{0, 1, 2}, {1, 0, 3}}}, {1, 0xFFFF, 0xFFFF}},
        {"isolated", {{{0, 1, 2}, {3, 4, 5}}}, {0xFFFF, 0xFFFF, 0xFFFF}},
        {"edges 1 and 2, across elements", {{{0, 1, 2}}, {{2, 0, 3}, {1, 2, 4}}}, {0xFFFF, 1, 2}},
        {"a later match overwrites", {{{0, 1, 2}, {0, 1, 3}, {1, 0, 4}}}, {2, 0xFFFF, 0xFFFF}},
        {"the walk stops at the third edge", {{{0, 1, 2}, {0, 1, 3}, {2, 0, 4}, {1, 2, 5}, {1, 0, 6}}}, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* obj = OBJ_GameObject_Create(kFlags);
        // Seven points cover the highest index used in the cases, 6.
        Mesh m(Points(7), c.tris);
        COL_tdst_Cob* cob = COL_Cob_Add(obj, COL_C_Kind_Triangles, &m.source, nullptr);
        const COL_tdst_Triangle& T = Tris(cob)->pst_Elements[0].pst_Triangles[0];
        for (int e = 0; e < 3; ++e) EXPECT_EQ(T.auw_Neighbours[e], c.want[e]) << c.name << " edge " << e;
        OBJ_GameObject_Remove(obj, false);
    }
}

TEST_F(ColCob, FinishingComputesNeighboursUnlessStored)
{
    Mesh m(Points(4), {{{0, 1, 2}, {1, 0, 3}}});
    // The same mesh is finished twice. With the flag at 0 the planted word is replaced by the real
    // neighbour, face 1; with the flag at 1 it must survive as 0x1234.
    for (uint32_t stored : {0u, 1u})
    {
        OBJ_tdst_GameObject* obj = OBJ_GameObject_Create(kFlags);
        COL_tdst_Cob* cob = COL_Cob_Add(obj, COL_C_Kind_Triangles, &m.source, nullptr);
        cob->uw_Users = 0;  // as read: no user yet
        COL_tdst_Triangles* t = Tris(cob);
        t->ul_NeighboursStored = stored;
        // A word that no face number here can equal, so it shows whether the neighbours were
        // worked out again.
        t->pst_Elements[0].pst_Triangles[0].auw_Neighbours[0] = 0x1234;
        OBJ_PrepareCollision(obj);
        EXPECT_EQ(t->pst_Elements[0].pst_Triangles[0].auw_Neighbours[0], stored ? 0x1234 : 1);
        EXPECT_EQ(cob->uw_Users, 1);
        OBJ_GameObject_Remove(obj, false);
    }
}

TEST_F(ColCob, FindByEdgeAndRestPoints)
{
    // The three triangles share corners 1 and 2 in differing order, so a search along that edge
    // has several matches to step through.
    Mesh m(Points(5), {{{0, 1, 2}, {2, 1, 3}, {1, 2, 4}}});
    COL_tdst_Cob* cob = COL_Cob_Add(o, COL_C_Kind_Triangles, &m.source, nullptr);
    COL_tdst_Triangles* t = Tris(cob);
    const COL_tdst_Element* el = &t->pst_Elements[0];
    EXPECT_EQ(COL_Triangles_FindByEdge(&t->pst_Points[1], &t->pst_Points[2], t, el, nullptr), &el->pst_Triangles[0]);
    // Passing the triangle found last continues the search after it, which is how a caller visits
    // the matches one by one.
    EXPECT_EQ(COL_Triangles_FindByEdge(&t->pst_Points[1], &t->pst_Points[2], t, el, &el->pst_Triangles[0]),
              &el->pst_Triangles[1]);
    EXPECT_EQ(COL_Triangles_FindByEdge(&t->pst_Points[0], &t->pst_Points[3], t, el, nullptr), nullptr);
    // Same coordinates at another address: the search compares pointers, so callers must pass
    // pointers into the mesh's own point array.
    V elsewhere = t->pst_Points[1];
    EXPECT_EQ(COL_Triangles_FindByEdge(&elsewhere, &t->pst_Points[2], t, el, nullptr), nullptr) << "by address";
    COL_Triangles_KeepRestPoints(cob);
    ASSERT_NE(t->pst_SavedPoints, nullptr);
    MATH_tdst_Vector* kept = t->pst_SavedPoints;
    // Moving a point between the two calls shows that the second one neither replaces the saved
    // array nor refreshes it: the kept x is still 3, not 99.
    t->pst_Points[3].x = 99;
    COL_Triangles_KeepRestPoints(cob);
    EXPECT_EQ(t->pst_SavedPoints, kept);
    EXPECT_EQ(kept[3].x, 3.0f);
}

// Two objects naming one collision-set file resolve to one record: preparing
// the second gives it a copy naming the same collision objects, so each set
// is freed once and the shared object counts both users.
TEST_F(ColCob, TwoObjectsNamingOneSetEachGetTheirOwn)
{
    COL_tdst_Cob* box = COL_Cob_Add(o, COL_C_Kind_Box, nullptr, nullptr);
    box->uw_Users = 0;  // as read: no user yet
    COL_tdst_CobSet* shared = Set();
    OBJ_tdst_GameObject* b = OBJ_GameObject_Create(kFlags);
    COL_CreateCobSet(b);
    // The set made for b is freed before its pointer is overwritten, as nothing else would refer
    // to it afterwards.
    COL_CobSet_Free(b->pst_Extended->pst_Collision->pst_CollisionSet);
    b->pst_Extended->pst_Collision->pst_CollisionSet = shared;  // as the loader hands it out
    // The order matters for the checks below: the object prepared first keeps the shared set, and
    // the second is given the copy.
    OBJ_PrepareCollision(o);
    OBJ_PrepareCollision(b);
    COL_tdst_CobSet* mine = b->pst_Extended->pst_Collision->pst_CollisionSet;
    EXPECT_EQ(Set(), shared);
    ASSERT_NE(mine, shared);
    ASSERT_EQ(mine->uc_Count, 1);
    EXPECT_EQ(mine->ppst_Cobs[0], box);
    EXPECT_EQ(box->uw_Users, 2);
    mine->uc_ActiveMask = 0;
    EXPECT_EQ(shared->uc_ActiveMask, 255) << "one object's mask is its own";
    // Removing b gives up its user of the box, so the count drops from 2 to 1 and the box lives on
    // until TearDown removes o.
    OBJ_GameObject_Remove(b, false);
    EXPECT_EQ(box->uw_Users, 1);
}

/// A material table of the ids given (in that order).
COL_tdst_GameMaterialList* Table(const std::vector<uint32_t>& ids)
{
    COL_tdst_GameMaterialList* l = OBJ_New<COL_tdst_GameMaterialList>();
    l->ul_Count = uint32_t(ids.size());
    l->ul_RefCount = 1;
    l->pul_Ids = static_cast<uint32_t*>(OBJ_p_Alloc(4 * l->ul_Count));
    l->pst_Materials = static_cast<COL_tdst_GameMaterial*>(OBJ_p_Alloc(uint32_t(sizeof(COL_tdst_GameMaterial)) * l->ul_Count));
    // The flags record the position in the table, so a test can tell which entry was found. uw_Id
    // is not filled in here.
    for (uint32_t i = 0; i < l->ul_Count; ++i) l->pul_Ids[i] = ids[i], l->pst_Materials[i].ul_Flags = i;
    return l;
}

TEST_F(ColCob, GameMaterialsLinearUpToTenThenByHalving)
{
    COL_tdst_Cob* box = COL_Cob_Add(o, COL_C_Kind_Box, nullptr, nullptr);
    COL_tdst_Volume* header = static_cast<COL_tdst_Volume*>(box->p_KindData);
    std::vector<uint32_t> sorted;
    for (uint32_t i = 0; i < 11; ++i) sorted.push_back(10 * (i + 1));
    // Ten and eleven entries lie on either side of the switch between the two search methods, and
    // a sorted table must give the same answers with both.
    for (size_t n : {size_t(10), size_t(11)})
    {
        box->pst_GameMaterials = Table({sorted.begin(), sorted.begin() + long(n)});
        for (uint32_t i = 0; i < n; ++i)
        {
            // For a box the material id to look up comes from the volume header, so changing it
            // there selects the next entry.
            header->ul_MaterialId = sorted[i];
            COL_tdst_GameMaterial* m = COL_GetGameMaterial(box, nullptr);
            ASSERT_NE(m, nullptr) << n << " " << i;
            EXPECT_EQ(m->ul_Flags, i);
            // Table() does not set uw_Id, so the value expected here has to come from the lookup
            // itself.
            EXPECT_EQ(m->uw_Id, sorted[i]);
        }
        // One id below the table, one between two entries and one above it, the three ways a
        // halving search can end without a match.
        for (uint32_t missing : {5u, 15u, 1000u})
        {
            header->ul_MaterialId = missing;
            EXPECT_EQ(COL_GetGameMaterial(box, nullptr), nullptr) << n << " " << missing;
        }
        COL_ReleaseMaterialList(box);
    }
    // An unsorted table: ten are all found, eleven are searched by halving.
    std::vector<uint32_t> shuffled = {70, 10, 50, 30, 110, 90, 20, 100, 40, 60, 80};
    // The first ten entries end with 60, so finding it means the linear search reached the last
    // one.
    box->pst_GameMaterials = Table({shuffled.begin(), shuffled.begin() + 10});
    header->ul_MaterialId = 60;
    EXPECT_NE(COL_GetGameMaterial(box, nullptr), nullptr);
    COL_ReleaseMaterialList(box);
    box->pst_GameMaterials = Table(shuffled);
    // 110 is at index 4, but the middle of eleven entries, index 5, holds 90. A search by halving
    // goes on to the upper half and misses it, which shows that long tables must be sorted by id.
    header->ul_MaterialId = 110;
    EXPECT_EQ(COL_GetGameMaterial(box, nullptr), nullptr);
    COL_ReleaseMaterialList(box);

    Mesh m(Points(3), {{{0, 1, 2}}});
    COL_tdst_Cob* mesh = COL_Cob_Add(o, COL_C_Kind_Triangles, &m.source, nullptr);
    // The Mesh helper numbers materials from 100, so element 0 matches this single entry. For a
    // mesh the id comes from the element, and without one there is nothing to look up.
    mesh->pst_GameMaterials = Table({100});
    EXPECT_EQ(COL_GetGameMaterial(mesh, nullptr), nullptr) << "a mesh needs an element";
    EXPECT_NE(COL_GetGameMaterial(mesh, &Tris(mesh)->pst_Elements[0]), nullptr);
}
}  // namespace
