// Detection zones (sizes, centres, own and shared zones) and the
// bounding-volume and zone overlap tests.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "collision/COLbits.h"
#include "collision/COLsap.h"
#include "collision/COLvolume.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"

namespace
{
typedef MATH_tdst_Vector V;

/// An object at a translation with a box volume and zones: zone number 2 is
/// an own box (max (1, 2, 3), min (-1, 0, 1)), number 5 an own sphere at
/// (0, 0, 1) of radius 1, number 7 a shared sphere, number 9 maps to an index
/// past the zone count. It is activated in a world of its own, as a world
/// activates its objects.
struct ZoneObject
{
    WOR_tdst_World world{};
    OBJ_tdst_GameObject* o;
    COL_tdst_ZoneSet* z;
    explicit ZoneObject(V at)
    {
        ARR_PtrValueTable_Init(&world.st_ActiveObjects, 4, ARR_Cf_NoCompaction);
        o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDE;
        WOR_World_ActivateObject(o, &world);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
        o->pst_BV->st_GMin = V{-1, -1, -1};
        o->pst_BV->st_GMax = V{1, 1, 1};
        z = COL_CreateZoneSet(o);
        z->pst_Descriptor = COL_CreateZoneDescriptor();
        z->pst_Descriptor->uw_Users = 1;
        z->pst_Descriptor->uc_ZoneCount = 1;
        z->pst_Descriptor->pst_Zones = OBJ_New<COL_tdst_Zone>();
        Shape(&z->pst_Descriptor->pst_Zones[0], COL_C_Kind_Sphere, {0, 0, 0, 2});
        z->uc_ZoneCount = 3, z->uc_SharedCount = 1, z->uc_OwnCount = 2, z->uw_OwnMask = 0x3;
        z->pst_OwnZones = static_cast<COL_tdst_Zone*>(OBJ_p_Alloc(2 * sizeof(COL_tdst_Zone)));
        Shape(&z->pst_OwnZones[0], COL_C_Kind_Box, {1, 2, 3, -1, 0, 1});
        Shape(&z->pst_OwnZones[1], COL_C_Kind_Sphere, {0, 0, 1, 1});
        z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(3 * sizeof(COL_tdst_ZoneIndex)));
        z->pst_Index[0] = {0, &z->pst_OwnZones[0]};
        z->pst_Index[1] = {1, &z->pst_OwnZones[1]};
        z->pst_Index[2] = {0, &z->pst_Descriptor->pst_Zones[0]};
        uint8_t* map = z->pst_Descriptor->puc_IndexTable;
        map[2] = 0, map[5] = 1, map[7] = 2, map[9] = 3;
        z->uw_ActiveMask = 0xFFFF;
    }
    ~ZoneObject()
    {
        WOR_World_DeactivateObject(o, &world);
        OBJ_GameObject_Remove(o, false);
        ARR_Table_Free(&world.st_ActiveObjects);
    }
    /// Collision objects (the cob flag, through the identity change) and
    /// entry in the broad phase; keepsList adds the report buffer (the AI
    /// bit's change) that makes the object keep an overlap list.
    void EnterBroadPhase(COL_tdst_SAP* sap, bool keepsList)
    {
        const uint32_t cobs = OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_ColMap;
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | cobs, 0xFFFFFFFFu);
        if (keepsList) KeepOverlapList();
        COL_SAP_AddObject(o, sap);
    }
    void KeepOverlapList() { OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_AI, 0xFFFFFFFFu); }
    static void Shape(COL_tdst_Zone* zone, uint8_t kind, std::vector<float> f)
    {
        zone->uc_Kind = kind;
        zone->uc_Flags = COL_C_ZoneFlag_Queries;
        zone->p_Shape = OBJ_p_Alloc(uint32_t(f.size() * 4));
        std::memcpy(zone->p_Shape, f.data(), f.size() * 4);
    }
    COL_tdst_Zone* Zone(uint32_t n) { return COL_Zone_Find(o, n, nullptr); }
};

TEST(ColZone, SizesAndCentres)
{
    ZoneObject a({10, 0, 0});
    EXPECT_EQ(COL_Zone_GetSize(a.o, 2), 2.0f);
    V c{};
    COL_Zone_GetCenter(a.o, 2, &c);
    EXPECT_EQ(c.x, 10.0f);
    EXPECT_EQ(c.y, 1.0f);
    EXPECT_EQ(c.z, 2.0f);
    const V size{4, 2, 2};
    COL_Zone_SetSize(a.o, 2, &size);
    const auto* b = static_cast<const COL_tdst_ZoneBox*>(a.Zone(2)->p_Shape);
    EXPECT_EQ(b->st_Min.x, -2.0f);
    EXPECT_EQ(b->st_Min.y, 0.0f);
    EXPECT_EQ(b->st_Min.z, 1.0f);
    EXPECT_EQ(b->st_Max.x, 2.0f);
    EXPECT_EQ(b->st_Max.y, 2.0f);
    EXPECT_EQ(b->st_Max.z, 3.0f);
    const V moved{5, 5, 5};
    COL_Zone_SetCenter(a.o, 2, &moved);
    EXPECT_EQ(b->st_Min.x, 3.0f);
    EXPECT_EQ(b->st_Max.z, 6.0f);

    COL_Zone_GetCenter(a.o, 5, &c);
    EXPECT_EQ(c.x, 10.0f);
    EXPECT_EQ(c.z, 1.0f);
    const V big{5, 9, 9};
    COL_Zone_SetSize(a.o, 5, &big);
    EXPECT_EQ(COL_Zone_GetSize(a.o, 5), 5.0f);
    // The shared zone is left alone; unused and out-of-range numbers name
    // nothing.
    COL_Zone_SetSize(a.o, 7, &big);
    EXPECT_EQ(COL_Zone_GetSize(a.o, 7), 2.0f);
    for (uint32_t n : {0u, 9u, 16u, 200u})
    {
        EXPECT_EQ(COL_Zone_GetSize(a.o, n), 0.0f) << n;
        V untouched{7, 7, 7};
        COL_Zone_GetCenter(a.o, n, &untouched);
        EXPECT_EQ(untouched.x, 7.0f);
    }
    a.o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_ZDE;
    EXPECT_EQ(COL_Zone_GetSize(a.o, 2), 0.0f);
    a.o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDE;
    a.z->uw_ActiveMask = 1u << 5;
    EXPECT_EQ(COL_ZoneActive(a.z, 1), 1);
    EXPECT_EQ(COL_ZoneActive(a.z, 0), 0);
}

TEST(ColZone, PointsInVolumesAreStrictlyInside)
{
    ZoneObject a({0, 0, 0}), b({0, 0, 0});
    struct Case
    {
        const char* name;
        int32_t type;  // 0 box, 1 sphere, 2 cylinder
        V gmin, gmax, point;
        int inside;
    };
    const float sphereWord = [] { float f; uint32_t w = OBJ_Cul_BVSphereWord; std::memcpy(&f, &w, 4); return f; }();
    const float cylWord = [] { float f; uint32_t w = OBJ_Cul_BVCylinderWord; std::memcpy(&f, &w, 4); return f; }();
    const Case cases[] = {
        {"inside a box", 0, {-1, -1, -1}, {1, 1, 1}, {0.5f, 0, 0}, 1},
        {"on a box face", 0, {-1, -1, -1}, {1, 1, 1}, {1, 0, 0}, 0},
        {"flat box", 0, {-1, -1, 0}, {1, 1, 0}, {0, 0, 0}, 0},
        {"at the sphere radius", 1, {0, 0, 0}, {2, 0, sphereWord}, {2, 0, 0}, 0},
        {"inside the sphere", 1, {0, 0, 0}, {2, 0, sphereWord}, {1.9f, 0, 0}, 1},
        {"at the cylinder radius", 2, {0, 0, 0}, {2, 3, cylWord}, {2, 0, 1}, 1},
        {"past the cylinder radius", 2, {0, 0, 0}, {2, 3, cylWord}, {2.01f, 0, 1}, 0},
        {"at the cylinder height", 2, {0, 0, 0}, {2, 3, cylWord}, {0, 0, 3}, 0},
    };
    for (const Case& c : cases)
    {
        a.o->pst_BV->st_GMin = c.gmin;
        a.o->pst_BV->st_GMax = c.gmax;
        ASSERT_EQ(OBJ_BV_GetType(a.o->pst_BV), c.type) << c.name;
        EXPECT_EQ(COL_IsPointInBV(a.o, &c.point), c.inside) << c.name;
        b.o->pst_Matrices[0].T = c.point;
        EXPECT_EQ(COL_IntersectBVs(b.o, a.o, 1), c.inside) << c.name;
    }
    WOR_World_DeactivateObject(b.o, &b.world);
    EXPECT_EQ(COL_IntersectBVs(b.o, a.o, 1), 0) << "not active";
}

TEST(ColZone, NoScaleFlagUnscaledBoundsScaledPointTest)
{
    ZoneObject a({0, 0, 0}), b({0, 0, 0});
    const V scale{2, 2, 2};
    MATH_SetMatrixScale(a.o->pst_Matrices, &scale);
    COL_tdst_Zone* box = a.Zone(2);
    V lo, hi;
    // Without the flag the bounds take the scale and the point test does not.
    COL_Zone_GetWorldBounds(box, a.o, &lo, &hi);
    EXPECT_EQ(hi.y, 4.0f);
    b.o->pst_Matrices[0].T = V{0, 3, 4};
    EXPECT_EQ(COL_IsPositionInZone(b.o, 2, a.o, 1), 0);
    box->uc_Flags |= COL_C_ZoneFlag_NoScale;
    COL_Zone_GetWorldBounds(box, a.o, &lo, &hi);
    EXPECT_EQ(hi.y, 2.0f);
    EXPECT_EQ(lo.z, 1.0f);
    EXPECT_EQ(COL_IsPositionInZone(b.o, 2, a.o, 1), 1);
    // A sphere zone's radius follows the scale unless flagged.
    V c, r;
    COL_Zone_GetWorldBounds(a.Zone(5), a.o, &c, &r);
    EXPECT_EQ(r.x, 2.0f);
    EXPECT_EQ(c.z, 2.0f);
    // A zone without the query flag, or inactive, answers nothing.
    box->uc_Flags &= uint8_t(~COL_C_ZoneFlag_Queries);
    EXPECT_EQ(COL_IsPositionInZone(b.o, 2, a.o, 1), 0);
    box->uc_Flags |= COL_C_ZoneFlag_Queries;
    a.z->uw_ActiveMask = uint16_t(~(1u << 2));
    EXPECT_EQ(COL_IsPositionInZone(b.o, 2, a.o, 1), 0);
}

TEST(ColZone, ZonesAgainstVolumesAndZones)
{
    ZoneObject a({0, 0, 0}), b({3.5f, 0, 0});
    // b's volume spans x 2.5..4.5: a's shared sphere (radius 2) misses it,
    // its box zone (x up to 1) too.
    EXPECT_EQ(COL_ZoneIntersectsBV(b.o, 7, a.o, 1), 0);
    EXPECT_EQ(COL_ZoneIntersectsBV(b.o, 2, a.o, 1), 0);
    b.o->pst_Matrices[0].T = V{2.5f, 0, 0};
    EXPECT_EQ(COL_ZoneIntersectsBV(b.o, 7, a.o, 1), 1);
    EXPECT_EQ(COL_ZoneIntersectsBV(b.o, 2, a.o, 1), 0);
    // Volume x 0.9..2.9, z -0.5..1.5 against the box zone x -1..1, z 1..3.
    b.o->pst_Matrices[0].T = V{1.9f, 0, 0.5f};
    EXPECT_EQ(COL_ZoneIntersectsBV(b.o, 2, a.o, 1), 1);
    EXPECT_EQ(COL_ZoneIntersectsBV(a.o, 2, b.o, 0), 1) << "which swaps the roles";
    EXPECT_EQ(COL_ZoneIntersectsBV(b.o, 2, a.o, 0), 0) << "b's own box zone lies higher";
    b.o->pst_Matrices[0].T = V{2.5f, 0, 0};
    // Zone against zone: spheres of radius 2 at distance 2.5.
    EXPECT_EQ(COL_ZonesIntersect(a.o, 7, 7, b.o), 1);
    b.o->pst_Matrices[0].T = V{4, 0, 0};
    EXPECT_EQ(COL_ZonesIntersect(a.o, 7, 7, b.o), 0);
    EXPECT_EQ(COL_ZonesIntersect(a.o, 2, 2, b.o), 0);
    b.o->pst_Matrices[0].T = V{1.5f, 0, 0};
    EXPECT_EQ(COL_ZonesIntersect(a.o, 2, 2, b.o), 1);
    EXPECT_EQ(COL_ZonesIntersect(a.o, 2, 7, b.o), 1);
    EXPECT_EQ(COL_ZonesIntersect(a.o, 9, 7, b.o), 0) << "index past the count";
    // A missing object answers 0 in every pair test.
    EXPECT_EQ(COL_ZonesIntersect(a.o, 7, 7, nullptr), 0);
    EXPECT_EQ(COL_ZoneIntersectsBV(a.o, 7, nullptr, 0), 0);
    EXPECT_EQ(COL_IsPositionInZone(nullptr, 7, a.o, 0), 0);
    EXPECT_EQ(COL_IsCentreInZone(a.o, 7, nullptr, 1), 0);
    EXPECT_EQ(COL_IntersectBVs(a.o, nullptr, 0), 0);
}

TEST(ColZone, BroadPhaseOptionNeedsAMovingObject)
{
    WOR_tdst_World world{};
    COL_SAP_CreateTables(&world);
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    WOR_gpst_CurrentWorld = &world;
    ZoneObject a({0, 0, 0}), b({1.5f, 0, 0});
    a.EnterBroadPhase(world.pst_BroadPhase, false);
    b.EnterBroadPhase(world.pst_BroadPhase, false);
    ASSERT_TRUE(OBJ_b_HasCobs(a.o) && OBJ_b_HasCobs(b.o));
    COL_SAP_SortAxes(world.pst_BroadPhase, 0);  // paired on the three axes
    // Apart by their volumes, still paired in the broad phase (not sorted again).
    b.o->pst_Matrices[0].T = V{10, 0, 0};
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 0, 0, 1), 0) << "no overlap list kept: the volumes decide";
    a.KeepOverlapList();
    ASSERT_TRUE(OBJ_b_HasReportBuffer(a.o));
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 0, 0, 1), 1) << "the pair bits decide";
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 0, 0, 0), 0);
    b.o->pst_Matrices[0].T = V{1.5f, 0, 0};
    EXPECT_EQ(COL_BVsIntersect(a.o, b.o), 1);
    // Extra boxes: a thin box of a's turned away from b.
    OBJ_ChangeIdentityFlags(a.o, a.o->ul_IdentityFlags | OBJ_C_IdentityFlag_OBBox, 0xFFFFFFFFu);
    a.o->pst_BV->st_BoxMin = V{-0.1f, -0.1f, -0.1f};
    a.o->pst_BV->st_BoxMax = V{0.1f, 0.1f, 0.1f};
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 1, 0, 0), 0);
    a.o->pst_BV->st_BoxMax = V{0.6f, 0.1f, 0.1f};
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 1, 0, 0), 1);
    WOR_gpst_CurrentWorld = saved;
    COL_SAP_FreeTables(&world);
}
}  // namespace

namespace
{
TEST(ColZone, CentreAgainstPositionInAZone)
{
    ZoneObject a({0, 0, 0}), b({0, 0, 0});
    // b's volume is off-centre: its centre (0, 1.5, 2) lies in a's box zone,
    // its position (0, 0, 0) does not.
    b.o->pst_BV->st_GMin = V{-1, 1, 1};
    b.o->pst_BV->st_GMax = V{1, 2, 3};
    EXPECT_EQ(COL_IsCentreInZone(b.o, 2, a.o, 1), 1);
    EXPECT_EQ(COL_IsPositionInZone(b.o, 2, a.o, 1), 0);
    EXPECT_EQ(COL_IsCentreInZone(a.o, 2, b.o, 0), 1) << "which 0: A's zone";
    EXPECT_EQ(COL_IsCentreInZone(b.o, 2, a.o, 0), 0) << "b's own zone is placed with b";
}

TEST(ColZone, BothExtraBoxesPlacedRelativeToEachOther)
{
    ZoneObject a({0, 0, 0}), b({1, 0, 0});
    for (ZoneObject* z : {&a, &b})
    {
        OBJ_ChangeIdentityFlags(z->o, z->o->ul_IdentityFlags | OBJ_C_IdentityFlag_OBBox, 0xFFFFFFFFu);
        z->o->pst_BV->st_BoxMin = V{-0.4f, -0.4f, -0.4f};
        z->o->pst_BV->st_BoxMax = V{0.4f, 0.4f, 0.4f};
    }
    a.KeepOverlapList();
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 1, 1, 0), 0) << "0.8 wide, 1 apart";
    // Turned 45 degrees about z, b's box reaches 0.57 towards a.
    MATH_tdst_Matrix* m = b.o->pst_Matrices;
    const float c = 0.70710678f;
    m->I = V{c, c, 0}, m->J = V{-c, c, 0};
    m->lType |= MATH_Cul_TypeRotation;
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 1, 1, 0), 0);
    b.o->pst_Matrices[0].T = V{0.9f, 0, 0};
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 1, 1, 0), 1);
    EXPECT_EQ(COL_ObjectsCollide(a.o, b.o, 0, 0, 0), 1) << "volumes alone";
}
// Two objects naming one zone-set file resolve to one record: preparing the
// second gives it a copy, so each frees its own set and the descriptor counts
// both users.
TEST(ColZone, TwoObjectsNamingOneSetEachGetTheirOwn)
{
    const uint32_t flags = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
    OBJ_tdst_GameObject* a = OBJ_GameObject_Create(flags);
    OBJ_tdst_GameObject* b = OBJ_GameObject_Create(flags);
    a->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDE;
    b->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDE;
    b->pst_Matrices[0].T = V{5, 0, 0};
    b->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
    COL_tdst_ZoneSet* shared = COL_CreateZoneSet(a);
    shared->pst_Descriptor = COL_CreateZoneDescriptor();
    shared->pst_Descriptor->uc_ZoneCount = 2;
    shared->pst_Descriptor->pst_Zones = static_cast<COL_tdst_Zone*>(OBJ_p_Alloc(2 * sizeof(COL_tdst_Zone)));
    std::memset(shared->pst_Descriptor->pst_Zones, 0, 2 * sizeof(COL_tdst_Zone));
    ZoneObject::Shape(&shared->pst_Descriptor->pst_Zones[1], COL_C_Kind_Sphere, {0, 0, 0, 2});
    shared->uc_ZoneCount = 2, shared->uc_OwnCount = 1, shared->uw_OwnMask = 0x1;
    shared->pst_OwnZones = OBJ_New<COL_tdst_Zone>();
    ZoneObject::Shape(&shared->pst_OwnZones[0], COL_C_Kind_Sphere, {0, 0, 1, 1});
    shared->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(2 * sizeof(COL_tdst_ZoneIndex)));
    shared->pst_Index[0] = {0, nullptr};
    shared->pst_Index[1] = {1, nullptr};
    COL_CreateZoneSet(b);
    COL_ZoneSet_Free(b->pst_Extended->pst_Collision->pst_ZoneSet);
    b->pst_Extended->pst_Collision->pst_ZoneSet = shared;  // as the loader hands it out

    OBJ_PrepareCollision(a);
    OBJ_PrepareCollision(b);
    COL_tdst_ZoneSet* za = a->pst_Extended->pst_Collision->pst_ZoneSet;
    COL_tdst_ZoneSet* zb = b->pst_Extended->pst_Collision->pst_ZoneSet;
    ASSERT_EQ(za, shared);
    ASSERT_NE(zb, shared);
    EXPECT_EQ(zb->pst_Descriptor, za->pst_Descriptor);
    EXPECT_EQ(za->pst_Descriptor->uw_Users, 2);
    EXPECT_EQ(zb->pst_Matrix->T.x, 5.0f) << "the copy takes its own object's matrix";
    EXPECT_EQ(za->pst_Matrix->T.x, 0.0f);
    ASSERT_NE(zb->pst_Index[0].pst_Zone, za->pst_Index[0].pst_Zone) << "own zones are copied";
    EXPECT_EQ(zb->pst_Index[0].pst_Zone, &zb->pst_OwnZones[0]);
    EXPECT_EQ(zb->pst_Index[1].pst_Zone, &za->pst_Descriptor->pst_Zones[1]);
    OBJ_GameObject_Remove(a, false);
    EXPECT_EQ(zb->pst_Descriptor->uw_Users, 1);
    OBJ_GameObject_Remove(b, false);
}
}  // namespace
