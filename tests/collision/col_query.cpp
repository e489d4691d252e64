// Collision queries: objects in zones and volumes by test code, near a
// point, in a linked list, and crossed by a swept zone.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "collision/COLquery.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"


/// The object filter that passes every object (every bit of 0 held).
constexpr uint32_t kEveryObject = 10;
namespace
{
typedef MATH_tdst_Vector V;

/// A world with the two tables the queries walk; objects own zones given as
/// {number, kind, floats} (sphere: centre, radius; box: max, min) and enter
/// the world as a loaded world's objects do: added (activated) and marked live.
struct QueryWorld : public ::testing::Test
{
    struct ZoneSpec
    {
        // The number by which a query names the zone, not its place in the list: a lone {2,
        // kSphere, ...} is stored at place 0, and slot 2 of the descriptor's index table holds
        // that 0.
        uint32_t number;
        uint8_t kind;
        std::vector<float> f;
    };
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> objects;

    void SetUp() override
    {
        ARR_PtrValueTable_Init(&world.st_AllWorldObjects, 16, ARR_Cf_NoCompaction);
        ARR_PtrValueTable_Init(&world.st_ActiveObjects, 16, ARR_Cf_NoCompaction);
        ARR_PtrValueTable_Init(&world.st_EngineTables.st_ZDE, 16, ARR_Cf_NoCompaction);
    }
    void TearDown() override
    {
        // The objects go before the tables, so each is removed while the tables it was entered in
        // still exist.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        ARR_Table_Free(&world.st_AllWorldObjects);
        ARR_Table_Free(&world.st_ActiveObjects);
        ARR_Table_Free(&world.st_EngineTables.st_ZDE);
    }

    // Builds one object at a translation, with a box of half-width 1 around it and, if zones are
    // given, a zone set filled in by hand. detection picks the identity flag: ZDE for zones that
    // queries can ask with, ZDM for those of a collision mover. With no zones, neither flag nor
    // zone set is added.
    OBJ_tdst_GameObject* Add(V at, std::vector<ZoneSpec> zones, bool detection = true)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        o->pst_Matrices[0].T = at;
        // T is written directly, so the type bit that announces a translation has to be set by
        // hand.
        o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
        o->pst_BV->st_GMin = V{-1, -1, -1};
        o->pst_BV->st_GMax = V{1, 1, 1};
        if (!zones.empty())
        {
            o->ul_IdentityFlags |= detection ? OBJ_C_IdentityFlag_ZDE : OBJ_C_IdentityFlag_ZDM;
            COL_tdst_ZoneSet* z = COL_CreateZoneSet(o);
            z->pst_Descriptor = COL_CreateZoneDescriptor();
            z->pst_Descriptor->uw_Users = 1;
            const uint8_t count = uint8_t(zones.size());
            z->uc_ZoneCount = z->uc_OwnCount = count;
            // One bit per own zone: two zones give (1 << 2) - 1 = 3. The active mask below has all
            // 16 bits set, so every own zone is active.
            z->uw_OwnMask = uint16_t((1u << count) - 1);
            z->uw_ActiveMask = 0xFFFF;
            // Zones, index and shapes come from the engine's allocator because they become part of
            // the object, which TearDown hands to OBJ_GameObject_Remove.
            z->pst_OwnZones = static_cast<COL_tdst_Zone*>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_Zone))));
            z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_ZoneIndex))));
            z->pst_Matrix = OBJ_New<MATH_tdst_Matrix>();
            // The zone set has a matrix of its own, a copy of the object's at this moment.
            // SweptZonesAndTheCapacity later changes only this copy's translation, which makes the
            // object look as if it had moved.
            MATH_CopyMatrix(z->pst_Matrix, o->pst_Matrices);
            for (uint8_t i = 0; i < count; ++i)
            {
                COL_tdst_Zone& zone = z->pst_OwnZones[i];
                zone.uc_Kind = zones[i].kind;
                // The swept query requires this flag; its test clears it on one zone and then
                // expects 0.
                zone.uc_Flags = COL_C_ZoneFlag_Queries;
                // Four bytes a float: 16 for a sphere, 24 for a box. The floats are copied raw, so
                // their order in the spec must be the field order of the shape.
                zone.p_Shape = OBJ_p_Alloc(uint32_t(zones[i].f.size() * 4));
                std::memcpy(zone.p_Shape, zones[i].f.data(), zones[i].f.size() * 4);
                z->pst_Index[i] = {i, &zone};
                z->pst_Descriptor->puc_IndexTable[zones[i].number] = i;
            }
        }
        WOR_World_AddObject(&world, o, 0);  // activation fills the active and zone tables
        OBJ_World_MarkLive(&world);
        objects.push_back(o);
        return o;
    }
    // Asks with the asker's zone n and the given test code, and returns just the objects reported,
    // in the order the query wrote them.
    std::vector<OBJ_tdst_GameObject*> Collect(OBJ_tdst_GameObject* asker, uint32_t n, uint32_t code,
                                              uint32_t capacity = 8)
    {
        // One slot more than the query is told about. It stays null unless the query writes too
        // far, and it gives a capacity of 0 a real buffer.
        std::vector<OBJ_tdst_GameObject*> out(capacity + 1, nullptr);
        const uint32_t count = COL_CollectObjects(asker, kEveryObject, 0, 0, n, &world, out.data(), capacity, code);
        EXPECT_EQ(out[capacity], nullptr) << "written past the capacity";
        out.resize(count);
        return out;
    }
};

const uint8_t kSphere = COL_C_Kind_Sphere, kBox = COL_C_Kind_Box;

TEST_F(QueryWorld, ZoneCodeNamesTheCandidatesZoneNumber)
{
    // The zones here have radius 1, so two of them overlap when their centres are less than 2
    // apart: 1.5 does, 9 does not.
    OBJ_tdst_GameObject* asker = Add({0, 0, 0}, {{2, kSphere, {0, 0, 0, 1}}});
    OBJ_tdst_GameObject* three = Add({1.5f, 0, 0}, {{3, kSphere, {0, 0, 0, 1}}});
    Add({1.5f, 0, 0}, {{5, kSphere, {0, 0, 0, 1}}});               // zone 5 only
    Add({9, 0, 0}, {{3, kSphere, {0, 0, 0, 1}}});                  // zone 3, far away
    EXPECT_EQ(Collect(asker, 2, 3), std::vector<OBJ_tdst_GameObject*>{three});
    // 0x103 & 0xFF is 3, so this has to answer as code 3 does.
    EXPECT_EQ(Collect(asker, 2, 0x103), std::vector<OBJ_tdst_GameObject*>{three}) << "the low 8 bits";
    EXPECT_TRUE(Collect(asker, 3, 3).empty()) << "the asker has no zone 3";
    // The asker's own zone 3 would match itself at distance 0 if the asker were not left out; the
    // other one is 7.5 away, beyond the radii's sum of 2.
    EXPECT_TRUE(Collect(three, 3, 3).empty()) << "never the asker; the other zone-3 object is far";
    // A filter on the status word: required bit 0x8 nobody has.
    OBJ_tdst_GameObject* out[4];
    EXPECT_EQ(COL_CollectObjects(asker, 15, 0x8, 0, 2, &world, out, 4, 3), 0);
    // Clearing the bit takes out the one object that matched above, with its zones and position
    // unchanged.
    three->ul_ControlFlags &= ~OBJ_C_ControlFlag_Live;
    EXPECT_TRUE(Collect(asker, 2, 3).empty()) << "objects without status 0x40000 take no part";
}

TEST_F(QueryWorld, CollectionsCountPast255)
{
    OBJ_tdst_GameObject* asker = Add({0, 0, 0}, {});
    // The last one stands at x = 0.299, well inside the asker's box of half-width 1, so all 300
    // count. A count kept in 8 bits would come out as 300 - 256 = 44.
    for (int i = 0; i < 300; ++i) Add({0.001f * float(i), 0, 0}, {});
    EXPECT_EQ(Collect(asker, 0, 253, 400).size(), 300u) << "every position in the asker's volume";
    EXPECT_EQ(Collect(asker, 0, 253, 260).size(), 260u) << "bounded by the capacity only";
}

TEST_F(QueryWorld, AskersWithoutDetectionZonesGetPointAndVolumeAnswers)
{
    // The asker keeps its zones as a collision mover (identity 0x200, not 0x400).
    OBJ_tdst_GameObject* asker = Add({0, 0, 0}, {{1, kSphere, {0, 0, 0, 3}}}, false);
    // The asker is 0.5 from the host's centre, inside the radius of 2, and the host's zone spans x
    // from -1.5 to 2.5, so it also overlaps the asker's box from -1 to 1.
    OBJ_tdst_GameObject* host = Add({0.5f, 0, 0}, {{1, kSphere, {0, 0, 0, 2}}});
    EXPECT_EQ(Collect(asker, 1, 238), std::vector<OBJ_tdst_GameObject*>{host}) << "centre in the host's zone";
    EXPECT_EQ(Collect(asker, 1, 250), std::vector<OBJ_tdst_GameObject*>{host}) << "position in the host's zone";
    EXPECT_EQ(Collect(asker, 1, 254), std::vector<OBJ_tdst_GameObject*>{host}) << "host's zone against the volume";
    // Zone-against-zone codes need a detection zone of the asker. Code 1 is the telling one: both
    // objects have a zone 1 and the two overlap, yet nothing is answered.
    for (uint32_t code : {0u, 1u, 3u, 15u}) EXPECT_TRUE(Collect(asker, 1, code).empty()) << "code " << code;
    // Codes of the active table.
    EXPECT_EQ(Collect(asker, 1, 239), std::vector<OBJ_tdst_GameObject*>{host});
    EXPECT_EQ(Collect(asker, 1, 251), std::vector<OBJ_tdst_GameObject*>{host});
    EXPECT_EQ(Collect(asker, 1, 252), std::vector<OBJ_tdst_GameObject*>{host});
    EXPECT_EQ(Collect(asker, 1, 255), std::vector<OBJ_tdst_GameObject*>{host});
}

TEST_F(QueryWorld, CodesAndNumbersNamingNoZoneAnswerNothing)
{
    OBJ_tdst_GameObject* asker = Add({0, 0, 0}, {{2, kSphere, {0, 0, 0, 5}}});
    // Centres at x = 0, 0.5, 1 and 1.5 with radius 5 all overlap the asker's zone, so the empty
    // answers below come from the code or the number, not from distance.
    for (int i = 0; i < 4; ++i) Add({0.5f * float(i), 0, 0}, {{2, kSphere, {0, 0, 0, 5}}});
    EXPECT_EQ(Collect(asker, 2, 2).size(), 4u);
    for (uint32_t code : {16u, 100u, 237u, 240u, 249u}) EXPECT_TRUE(Collect(asker, 2, code).empty()) << code;
    for (uint32_t n : {16u, 200u, 0xFFFFFFFFu})
    {
        EXPECT_TRUE(Collect(asker, n, 238).empty()) << n;
        // The volume codes use no zone: any number answers as any other.
        EXPECT_EQ(Collect(asker, n, 252).size(), 2u) << "volumes (x from -1 and -0.5) holding the asker, number " << n;
        // The object at x = 1 lies exactly on the asker's face, and its own box starts exactly at
        // the asker's position. A border counts as outside, so it is missing from both answers.
        EXPECT_EQ(Collect(asker, n, 253).size(), 2u) << "positions 0 and 0.5 strictly inside, number " << n;
    }
    EXPECT_EQ(Collect(asker, 2, 2, 3).size(), 3u) << "the capacity bounds the answer";
    EXPECT_TRUE(Collect(asker, 2, 2, 0).empty());
}

TEST_F(QueryWorld, NearestByDistanceAndLinkedLists)
{
    OBJ_tdst_GameObject* a = Add({3, 0, 0}, {});
    OBJ_tdst_GameObject* b = Add({0, 1, 0}, {});
    const V origin = {0, 0, 0};
    EXPECT_EQ(COL_FindObjectNear(&world, &origin, 0, kEveryObject, 0, 0), nullptr) << "distance 0 finds nothing";
    EXPECT_EQ(COL_FindObjectNear(&world, &origin, 1, kEveryObject, 0, 0), nullptr) << "strictly closer";
    EXPECT_EQ(COL_FindObjectNear(&world, &origin, 1.01f, kEveryObject, 0, 0), b);
    // Both are within 5, a at distance 3 and b at 1, and being closer does not win over coming
    // first. The limit is a plain distance: a's squared distance of 9 would exceed 5.
    EXPECT_EQ(COL_FindObjectNear(&world, &origin, 5, kEveryObject, 0, 0), a) << "the first in table order";
    EXPECT_EQ(COL_FindObjectNear(nullptr, &origin, 5, kEveryObject, 0, 0), nullptr);
    // The list query leaves out objects without a world, so both are given one by hand. Both are
    // back at null before TearDown.
    a->pst_World = b->pst_World = &world;
    // Built from the tail, since each link points at the next: l1 holds a, l2 holds no object, l3
    // holds b. The walk must pass over the empty link, so b lands in out[1].
    COL_tdst_ObjectLink l3{nullptr, b}, l2{&l3, nullptr}, l1{&l2, a};
    OBJ_tdst_GameObject* out[2] = {};
    EXPECT_EQ(COL_CollectLinked(&l1, kEveryObject, 0, 0, out, 2), 2u);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(COL_CollectLinked(&l1, kEveryObject, 0, 0, out, 1), 1u) << "capacity";
    b->pst_World = nullptr;
    EXPECT_EQ(COL_CollectLinked(&l1, kEveryObject, 0, 0, out, 2), 1u) << "objects outside worlds are left out";
    a->pst_World = nullptr;
}

TEST_F(QueryWorld, SweptZonesAndTheCapacity)
{
    // The asker moved from x = -10 to x = 10; its segment runs from its
    // origin to 1 above it.
    OBJ_tdst_GameObject* asker = Add({10, 0, 0}, {{0, kSphere, {0, 0, 0, 0.5f}}});
    COL_tdst_ZoneSet* z = asker->pst_Extended->pst_Collision->pst_ZoneSet;
    // The zone set's matrix stands for where the asker was, the object's matrix for where it is
    // now; the sweep runs between the two.
    z->pst_Matrix->T = {-10, 0, 0};
    std::vector<OBJ_tdst_GameObject*> crossed;
    // The boxes stand at x = -6, -3, 0, 3 and 6. Each spans z from 0.4 to 0.6, within the
    // segment's 0 to 1, so the sweep passes through all five.
    for (int i = 0; i < 5; ++i)
        crossed.push_back(Add({float(i * 3 - 6), 0, 0}, {{4, kBox, {0.2f, 0.2f, 0.6f, -0.2f, -0.2f, 0.4f}}}));
    Add({0, 5, 0}, {{4, kSphere, {0, 0, 0, 1}}});            // off the path
    // The zone's centre is at z = 2 - 0.8 = 1.2 and its radius 0.3, so it reaches down to 0.9,
    // just below the sweep's top at 1.
    OBJ_tdst_GameObject* ball = Add({0, 0, 2}, {{4, kSphere, {0, 0, -0.8f, 0.3f}}});
    // The segment's ends are in the asker's own space. Dragged along x it covers a rectangle in
    // the plane y = 0, with z from 0 to 1.
    const V p = {0, 0, 0}, q = {0, 0, 1};
    EXPECT_EQ(COL_ZoneSwept(asker, &p, &q, crossed[2], 4), 1);
    EXPECT_EQ(COL_ZoneSwept(asker, &p, &q, ball, 4), 1) << "a sphere zone touching the swept triangles";
    EXPECT_EQ(COL_ZoneSwept(asker, &p, &q, crossed[2], 5), 0) << "no zone 5";
    OBJ_tdst_GameObject* out[8] = {};
    // Five boxes and the ball; the sphere at y = 5 comes no nearer to the path than y = 4.
    EXPECT_EQ(COL_CollectSwept(&world, asker, &p, &q, 4, kEveryObject, 0, 0, out, 8), 6u);
    EXPECT_EQ(COL_CollectSwept(&world, asker, &p, &q, 4, kEveryObject, 0, 0, out, 3), 3u);
    // Objects are reported in table order, here the order they were added, so a full list keeps
    // the first three.
    EXPECT_EQ(out[2], crossed[2]);
    EXPECT_EQ(COL_CollectSwept(&world, asker, &p, &q, 4, kEveryObject, 0, 0, out, 0), 0u);
    crossed[2]->pst_Extended->pst_Collision->pst_ZoneSet->pst_OwnZones[0].uc_Flags = 0;
    EXPECT_EQ(COL_ZoneSwept(asker, &p, &q, crossed[2], 4), 0) << "zone flag 0x04 is required";
    // The flags are swapped to what Add sets for detection = false. The zones themselves stay in
    // place, so only the identity can empty the answer.
    asker->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_ZDE;
    asker->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDM;
    EXPECT_EQ(COL_CollectSwept(&world, asker, &p, &q, 4, kEveryObject, 0, 0, out, 8), 0u) << "the asker needs 0x400";
}
}  // namespace
