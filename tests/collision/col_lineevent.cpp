// Line events: the element form, movable elements following their owner, the
// world's lists filled by the shape queries, connection of listed segments,
// and entries dropped when their object or set goes.

#include <gtest/gtest.h>

#include "collision/COLcob.h"
#include "collision/COLcursor.h"
#include "collision/COLlineevent.h"
#include "contentkit/CollisionWriter.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"

namespace
{
typedef MATH_tdst_Vector V;
using contentkit::LineEventElement;

// Writes the elements to bytes and reads them back, failing the test unless the loader consumes
// the whole buffer and reports no error. The buffer dies on return, so the tests rely on the set
// holding no pointer into it. An empty list yields null.
COL_tdst_LineEventSet* Load(const std::vector<LineEventElement>& elements, bool bigEndian = false)
{
    const std::string bytes = contentkit::WriteLineEventSet(elements, {false, bigEndian});
    COL_tdst_Cursor c = COL_Cursor_Make(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    COL_tdst_LineEventSet* set = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(COL_LineEventSet_Load(&set, &c, &error), bytes.size());
    EXPECT_EQ(error, nullptr);
    return set;
}

// Two steps are needed: the first call releases what the set holds but leaves the set's own block
// allocated, and OBJ_Free then returns that block.
void Free(COL_tdst_LineEventSet* set)
{
    COL_LineEventSet_Free(set);
    OBJ_Free(set);
}

TEST(ColLineEvent, ElementFormWithAndWithoutValue)
{
    for (bool big : {false, true})
        for (bool value : {false, true})
        {
            LineEventElement e{1, 0x7FFFFFFF, {1, 2, 3}, {4, 5, 6}, {0, 1, 0}, 2.5f, value, 77};
            // Cutting the first eight bytes leaves the element's own fields. The 44 bytes fit
            // flags, two points, a direction and a size (4 + 12 + 12 + 12 + 4), and the optional
            // value adds 4.
            const std::string bytes = contentkit::WriteLineEventSet({e}, {false, big}).substr(8);
            ASSERT_EQ(bytes.size(), value ? 48u : 44u);
            // The loader's byte order follows the container; read a lone
            // element in little-endian form only.
            if (big) continue;
            COL_tdst_Cursor c = COL_Cursor_Make(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
            COL_CLineEvent ev;
            EXPECT_EQ(ev.Load(&c), value ? 48u : 44u);
            // The flags must come back the same whether or not a value was written, and a missing
            // value reads as 0.
            EXPECT_EQ(ev.GetFlags(), 0x7FFFFFFFu);
            EXPECT_EQ(ev.ul_Value, value ? 77u : 0u);
            EXPECT_EQ(ev.ast_Points[1].y, 5.0f);
            EXPECT_EQ(ev.f_Size, 2.5f);
        }
}

TEST(ColLineEvent, SetsOfBothClassesAndBadCounts)
{
    COL_tdst_LineEventSet* set = Load({{1, 4, {0, 0, 0}, {1, 0, 0}}, {2, 5, {0, 0, 1}, {0, 0, 2}, {1, 0, 0}, 1, true, 3}});
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->ul_Count, 2u);
    EXPECT_EQ(set->ppst_Elements[0]->GetClassKind(), 1u);
    EXPECT_EQ(set->ppst_Elements[1]->GetClassKind(), 2u);
    EXPECT_EQ(set->ppst_Elements[1]->ul_Value, 3u);
    EXPECT_EQ(set->ppst_Elements[0]->GetShapeKind(), 1u);
    Free(set);
    // The helper's own checks still apply here, so an empty set must load without an error and
    // with its bytes consumed. That differs from the unknown class below, which returns 0 and sets
    // an error.
    EXPECT_EQ(Load({}), nullptr) << "a count of 0 gives no set";
    const std::string bytes = contentkit::WriteLineEventSet({{3, 0, {}, {}}}, {});
    COL_tdst_Cursor c = COL_Cursor_Make(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    const char* error = nullptr;
    // The helper expects success, so the loader is called directly. The variable still holds the
    // pointer freed above, so the null check at the end proves that the loader overwrites it on
    // failure.
    EXPECT_EQ(COL_LineEventSet_Load(&set, &c, &error), 0u);
    EXPECT_STREQ(error, "unknown line-event class");
    EXPECT_EQ(set, nullptr);
}

TEST(ColLineEvent, TouchesAndEquals)
{
    COL_CLineEvent a, b;
    a.ast_Points[1] = V{1, 0, 0};
    b.ast_Points[0] = V{2.9f, 1.9f, -1.9f};  // 1.9 from a's point 1 on every axis
    b.ast_Points[1] = V{10, 10, 10};
    // A gap of 1.9 on all three axes is about 3.29 in a straight line, yet it counts as touching,
    // while 2.1 on x alone does not. The limit is therefore applied per axis.
    EXPECT_TRUE(a.Touches(&b));
    b.ast_Points[0] = V{3.1f, 0, 0};
    EXPECT_FALSE(a.Touches(&b));
    // Equality has a much tighter tolerance than touching: offsets of 0.05 and 0.1 pass, 0.2
    // fails.
    b.ast_Points[0] = V{0.05f, 0, 0.05f};
    b.ast_Points[1] = V{1, 0.1f, 0};
    EXPECT_TRUE(a.Equals(&b));
    b.ast_Points[1] = V{1, 0.2f, 0};
    EXPECT_FALSE(a.Equals(&b));
    b.ast_Points[0] = a.ast_Points[1], b.ast_Points[1] = a.ast_Points[0];
    EXPECT_FALSE(a.Equals(&b)) << "ends compared in order";
}

/// An object with a collision object (box) carrying a line-event set, a box
/// bounding volume and a translation, listed in the world's active table.
struct Owner
{
    OBJ_tdst_GameObject* o;
    // The struct has no destructor, so whoever builds one must remove the object. With a null
    // world the object is created but not listed.
    Owner(WOR_tdst_World* w, V at, const std::vector<LineEventElement>& events)
    {
        o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                                  OBJ_C_IdentityFlag_ColMap);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
        o->pst_BV->st_GMin = V{-3, -3, -3};
        o->pst_BV->st_GMax = V{3, 3, 3};
        // An empty event list loads as null, so such an object has a collision box but no line
        // events. The query tests use objects like this as askers.
        COL_Cob_Add(o, COL_C_Kind_Box, nullptr, nullptr)->pst_LineEvents = Load(events);
        if (w) ARR_PtrValueTable_Add(&w->st_ActiveObjects, o, o->ul_IdentityFlags);
    }
    COL_tdst_LineEventSet* Set() const { return COL_Cob_GetLineEvents(o); }
};

// Installs a private world as the current one, because the queries take no world argument. The
// result lists are reached by number and outlive the fixture.
class LineWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = WOR_gpst_CurrentWorld;
        WOR_gpst_CurrentWorld = &world;
        ARR_PtrValueTable_Init(&world.st_ActiveObjects, 8, 1.0f);
    }
    void TearDown() override
    {
        // Objects go while this world is still current and its table still exists. Removing them
        // also drops their entries from the result lists, so nothing carries over to the next
        // test.
        for (OBJ_tdst_GameObject* o : owned) OBJ_GameObject_Remove(o, false);
        ARR_Table_Free(&world.st_ActiveObjects);
        WOR_gpst_CurrentWorld = saved;
    }
    // Objects added here are removed in TearDown, so a test must not remove them itself. Taking
    // one out of the active table is fine, since this list still holds it.
    OBJ_tdst_GameObject* Add(V at, const std::vector<LineEventElement>& events)
    {
        owned.push_back(Owner(&world, at, events).o);
        return owned.back();
    }
    WOR_tdst_World world{};
    WOR_tdst_World* saved = nullptr;
    std::vector<OBJ_tdst_GameObject*> owned;
};

TEST_F(LineWorld, MovableElementsArePlacedAndReset)
{
    // Class 2 is movable and class 1 is fixed. Both get the same points, so any difference after
    // placing comes from the class.
    OBJ_tdst_GameObject* o = Add({0, 0, 0}, {{2, 0, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {1, 0, {1, 0, 0}, {2, 0, 0}}});
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.T = V{0, 0, 5};
    m.lType |= MATH_Cul_TypeTranslation;
    COL_LineEventSet_Place(o, &m);
    const COL_tdst_LineEventSet* set = COL_Cob_GetLineEvents(o);
    EXPECT_EQ(set->ppst_Elements[0]->ast_Points[0].z, 5.0f);
    EXPECT_EQ(set->ppst_Elements[0]->ast_Points[1].z, 5.0f);
    // The direction ignores the translation: the points move to z 5 while the direction stays (0,
    // 1, 0).
    EXPECT_EQ(set->ppst_Elements[0]->GetDirection()->y, 1.0f);
    EXPECT_EQ(set->ppst_Elements[0]->GetDirection()->z, 0.0f);
    EXPECT_EQ(set->ppst_Elements[1]->ast_Points[0].z, 0.0f) << "fixed elements stay";
    COL_LineEventSet_ResetAll(COL_Cob_GetLineEvents(o));
    EXPECT_EQ(set->ppst_Elements[0]->ast_Points[0].z, 0.0f);
    // Lying on its side (x axis up): a quarter turn about y around the centre.
    MATH_tdst_Matrix axes;
    MATH_SetIdentityMatrix(&axes);
    axes.I = V{0, 0, 1}, axes.K = V{-1, 0, 0};
    V centre{0, 0, 0};
    COL_LineEventSet_Orient(o, &axes, &centre);
    EXPECT_NEAR(set->ppst_Elements[0]->ast_Points[1].z, -2.0f, 1e-5f);
    axes.I = V{1, 0, 0}, axes.K = V{0, 0, 1};
    COL_LineEventSet_Orient(o, &axes, &centre);
    EXPECT_EQ(set->ppst_Elements[0]->ast_Points[1].x, 2.0f) << "upright: reset";
}

TEST_F(LineWorld, SphereQueryFindsTheLedgeWithinItsRadius)
{
    Add({10, 0, 0}, {{1, 0x4, {-2, 0, 1}, {2, 0, 1}, {0, 0, 1}, 0.5f, true, 12}});
    struct Case
    {
        float y;
        uint32_t count;
    };
    // The segment runs from (8, 0, 1) to (12, 0, 1) in the world, so the sphere's distance from it
    // is simply y, tested against radius 1.
    for (const Case c : {Case{0.5f, 1}, Case{1.5f, 0}, Case{0.99f, 1}})
    {
        const float sphere[4] = {10, c.y, 1, 1};
        EXPECT_EQ(COL_LineEvent_QuerySphere(0, nullptr, sphere), c.count ? 1 : 0) << c.y;
        // The counts go 1, 0, 1 on the same list, so each query replaces the earlier entries and
        // does not append to them.
        ASSERT_EQ(COL_LineEventList_GetCount(0), c.count) << c.y;
    }
    const float sphere[4] = {10, 0.5f, 1, 1};
    COL_LineEvent_QuerySphere(1, nullptr, sphere);
    V a, b;
    ASSERT_TRUE(COL_LineEventList_GetEnds(1, 0, &a, &b));
    EXPECT_EQ(a.x, 8.0f);
    EXPECT_EQ(b.x, 12.0f);
    EXPECT_EQ(COL_LineEventList_GetValue(1, 0), 12u);
    EXPECT_EQ(COL_LineEventList_GetFlags(1, 0), 0x4u);
    EXPECT_EQ(COL_LineEventList_GetSize(1, 0), 0.5f);
    EXPECT_TRUE(COL_LineEventList_GetClosestToQuery(1, 0, &a));
    EXPECT_EQ(a.x, 10.0f);
    EXPECT_EQ(COL_LineEventList_FindNearest(1, &a, 0, 0x8), -1) << "flag filter";
    EXPECT_EQ(COL_LineEventList_FindNearest(1, &a, 0, 0x4), 0);
    // The given direction opposes the segment, so the entry's ends are swapped and the first x
    // goes from 8 to 12. The vector is a temporary that lives until the end of this statement.
    COL_LineEventList_Orient(1, 0, &(const V&)V{-1, 0, 0});
    COL_LineEventList_GetEnds(1, 0, &a, &b);
    EXPECT_EQ(a.x, 12.0f) << "reversed";
    V pts[4];
    int32_t idx[4];
    const V centre{10, 0, 1};
    // Radius 1 around (10, 0, 1) cuts the segment at x 9 and x 11. The last argument caps how many
    // crossings are written and counted.
    EXPECT_EQ(COL_LineEventList_CrossSphere(1, &centre, 1, 0, 0, pts, idx, 4), 2u);
    EXPECT_EQ(COL_LineEventList_CrossSphere(1, &centre, 1, 0, 0, pts, idx, 1), 1u) << "capacity";
    // Other list numbers answer empty.
    EXPECT_EQ(COL_LineEventList_GetCount(2), 0u);
    EXPECT_EQ(COL_LineEvent_QuerySphere(7, nullptr, sphere), 0);
    EXPECT_FALSE(COL_LineEventList_GetEnds(0, 5, &a, &b));
}

TEST_F(LineWorld, BoxAndRectangleQueries)
{
    Add({0, 0, 0}, {{1, 0, {-1, 0, 2}, {1, 0, 2}}});
    OBJ_tdst_GameObject* asker = Add({0, 0, 0}, {});
    const V lo{-0.5f, -0.5f, 1.5f}, hi{0.5f, 0.5f, 2.5f};
    // The segment lies at z 2, inside the box's 1.5 to 2.5. The second box is one unit higher,
    // starts at 2.5 and misses it.
    EXPECT_EQ(COL_LineEvent_QueryBox(0, asker, &lo, &hi), 1);
    const V lo2{-0.5f, -0.5f, 2.5f}, hi2{0.5f, 0.5f, 3.5f};
    EXPECT_EQ(COL_LineEvent_QueryBox(0, asker, &lo2, &hi2), 0);
    // A rectangle in the plane x = 0 (normal -x), spanning y -1..0 (edge -a y)
    // and z 0..3.
    const V corner{0, 0, 0};
    // The segment pierces the plane at (0, 0, 2), right on the rectangle's y 0 edge, so the border
    // counts as a hit. With the corner raised to 2.5 the span starts above it.
    EXPECT_EQ(COL_LineEvent_QueryRect(0, asker, &corner, 1, 3), 1);
    const V high{0, 0, 2.5f};
    EXPECT_EQ(COL_LineEvent_QueryRect(0, asker, &high, 1, 3), 0);
}

TEST_F(LineWorld, ConnectedSegmentsForwardOrReversed)
{
    for (bool backwards : {false, true})
    {
        // The 0.05 gap after the first segment's end at x 1 is deliberate: ends need not match
        // exactly to connect.
        LineEventElement second{1, 0, {1.05f, 0, 0}, {2, 0, 0}};
        if (backwards) std::swap(second.p0, second.p1);
        OBJ_tdst_GameObject* o = Add({0, 0, 0}, {{1, 0, {0, 0, 0}, {1, 0, 0}}, second});
        const float sphere[4] = {1, 0, 0, 3};
        ASSERT_EQ(COL_LineEvent_QuerySphere(0, nullptr, sphere), 1);
        ASSERT_EQ(COL_LineEventList_GetCount(0), 2u);
        EXPECT_EQ(COL_LineEventList_FindConnected(0, 0, 0, 0, 0), 1);
        EXPECT_EQ(COL_LineEventList_GetObject(0, 1), o);
        // Bit 0 marks an entry read backwards. With it set, the ends come out as 1.05 then 2
        // although the element stores them the other way round.
        EXPECT_EQ(COL_LineEventList_Get(0)->ast_Entries[1].ul_Flags & 1, backwards ? 1u : 0u);
        V s, e;
        COL_LineEventList_GetEnds(0, 1, &s, &e);
        EXPECT_EQ(e.x, 2.0f) << "walks away from the first";
        EXPECT_EQ(COL_LineEventList_FindConnected(0, 0, 0, 0, 1), -1) << "nothing before the first";
        // The last argument picks the side to search: 0 looks beyond the entry's end, 1 before its
        // start, and 5 finds nothing.
        EXPECT_EQ(COL_LineEventList_FindConnected(0, 1, 0, 0, 1), 0);
        EXPECT_EQ(COL_LineEventList_FindConnected(0, 0, 0, 0, 5), -1);
        const V along{1, 0, 0};
        EXPECT_EQ(COL_LineEventList_FindConnectedAlong(0, 0, 0, 0, &along, 0), 1);
        COL_LineEventList_Chain(0, 1, 0);
        EXPECT_EQ(COL_LineEventList_Get(0)->ast_Entries[1].ul_Flags & 1, backwards ? 1u : 0u);
        // Remove it from the active table for the next round.
        ARR_PtrValueTable_RemoveKey(&world.st_ActiveObjects, o);
    }
}

TEST_F(LineWorld, EleventhEntryIsDropped)
{
    std::vector<LineEventElement> many;
    // The flags hold the creation index, so they show which entries were kept. The starts rise
    // only to z 0.11, so the sphere reaches all twelve.
    for (int i = 0; i < 12; ++i) many.push_back({1, uint32_t(i), {0, 0, float(i) * 0.01f}, {1, 0, 0}});
    Add({0, 0, 0}, many);
    const float sphere[4] = {0.5f, 0, 0, 1};
    EXPECT_EQ(COL_LineEvent_QuerySphere(0, nullptr, sphere), 1);
    ASSERT_EQ(COL_LineEventList_GetCount(0), 10u);
    EXPECT_EQ(COL_LineEventList_GetFlags(0, 9), 9u) << "the first ten, in order";
}

TEST_F(LineWorld, EntriesGoWithTheirObjectOrSet)
{
    OBJ_tdst_GameObject* a = Add({0, 0, 0}, {{1, 1, {0, 0, 0}, {1, 0, 0}}});
    // These two bypass Add because the test removes them itself, and TearDown would otherwise
    // remove them again.
    Owner b(&world, {0, 0, 0}, {{1, 2, {0, 0, 0}, {1, 0, 0}}});
    Owner c(&world, {0, 0, 0}, {{1, 3, {0, 0, 0}, {1, 0, 0}}});
    const float sphere[4] = {0.5f, 0, 0, 1};
    COL_LineEvent_QuerySphere(1, nullptr, sphere);
    ASSERT_EQ(COL_LineEventList_GetCount(1), 3u);
    ARR_PtrValueTable_RemoveKey(&world.st_ActiveObjects, b.o);
    OBJ_GameObject_Remove(b.o, false);
    ASSERT_EQ(COL_LineEventList_GetCount(1), 2u);
    EXPECT_EQ(COL_LineEventList_GetObject(1, 0), a);
    // The remaining entries close up in order, so c moves from index 2 to 1.
    EXPECT_EQ(COL_LineEventList_GetObject(1, 1), c.o);
    // Freeing the set is enough to drop its entry, even though its object is still alive and
    // listed.
    COL_LineEventSet_Free(c.Set());
    ASSERT_EQ(COL_LineEventList_GetCount(1), 1u);
    EXPECT_EQ(COL_LineEventList_GetFlags(1, 0), 1u);
    ARR_PtrValueTable_RemoveKey(&world.st_ActiveObjects, c.o);
    OBJ_GameObject_Remove(c.o, false);
}
}  // namespace

namespace
{
TEST_F(LineWorld, AccessorsOfATurnedScaledOwner)
{
    // Turned a quarter about z (x -> y) and scaled by 2: local (1, 0, 0) is
    // world (0, 2, 0) from the translation (5, 0, 0).
    OBJ_tdst_GameObject* o = Add({5, 0, 0}, {{1, 0, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 0.25f}});
    MATH_tdst_Matrix* m = o->pst_Matrices;
    m->I = V{0, 1, 0}, m->J = V{-1, 0, 0}, m->K = V{0, 0, 1};
    m->lType |= MATH_Cul_TypeRotation;
    const V two{2, 2, 2};
    MATH_SetMatrixScale(m, &two);
    OBJ_tdst_GameObject* asker = Add({0, 0, 0}, {});
    // The owner's constructor already raised the translation flag, so changing T is enough. The
    // local sphere now sits at (5, 1, 0), the middle of the world segment.
    asker->pst_Matrices[0].T = V{5, 1, 0};
    const float local[4] = {0, 0, 0, 0.5f};
    ASSERT_EQ(COL_LineEvent_QueryLocalSphere(0, asker, local), 1);
    ASSERT_EQ(COL_LineEventList_GetCount(0), 1u);
    V v, d, e;
    // The vector is end minus start, so the owner's translation cancels and x is 0, not 5.
    ASSERT_TRUE(COL_LineEventList_GetVector(0, 0, &v));
    EXPECT_NEAR(v.y, 2.0f, 1e-6f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    ASSERT_TRUE(COL_LineEventList_GetDirection(0, 0, &d));
    EXPECT_NEAR(d.y, 1.0f, 1e-6f) << "rotated, not scaled";
    // The stored size 0.25 is scaled by the owner's factor 2.
    EXPECT_EQ(COL_LineEventList_GetSize(0, 0), 0.5f);
    ASSERT_TRUE(COL_LineEventList_GetEnd(0, 0, 1, &e));
    EXPECT_NEAR(e.y, 2.0f, 1e-6f);
    EXPECT_NEAR(e.x, 5.0f, 1e-6f);
    V closest;
    const V from{9, 1.5f, 0};
    ASSERT_TRUE(COL_LineEventList_GetClosestPoint(0, 0, &from, &closest));
    EXPECT_NEAR(closest.y, 1.5f, 1e-6f);
    // A sphere around the asker's origin (world (5, 1, 0)) against the segment
    // x = 5, y 0..2: radius 0.75 crosses it twice, radius 1.5 holds it.
    V pts[4];
    int32_t idx[4];
    const V centre{0, 0, 0};
    // No object is passed, so the centre is taken relative to the asker of the query that filled
    // the list. Radius 0.75 crosses at y 0.25 and 1.75, while 1.5 would cross at -0.5 and 2.5,
    // beyond both ends.
    EXPECT_EQ(COL_LineEventList_CrossLocalSphere(0, &centre, 0.75f, 0, 0, pts, idx, 4), 2u);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(COL_LineEventList_CrossLocalSphere(0, &centre, 1.5f, 0, 0, pts, idx, 4), 0u)
        << "both ends inside: no crossing";
}
}  // namespace
