// The AI zone and collision-set functions on kit-written objects: zone
// lookup through the zone map, geometry readers and setters, tags, flags and
// the mask changes, and the neutral answers of objects without zones.

#include <gtest/gtest.h>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJgameobject.h"
#include "support/AIAssembler.h"
#include "support/AIColWorld.h"
#include "support/AITestActors.h"

using namespace aicol;
using namespace kootest;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint8_t kBox = 1, kSphere = 2, kQueries = 0x04;

/// Zone numbers of the zoned object: 2 an own box of extents (2, 2, 2)
/// centred at (1, 0, 0), 5 an own sphere of radius 1, 7 a shared sphere of
/// radius 2 tagged 7, 8 a shared box like the own one; 9 is unmapped and 10
/// maps past the zone count.
enum : int32_t
{
    kOwnBox = 2,
    kOwnSphere = 5,
    kSharedSphere = 7,
    kSharedBox = 8,
    kUnmapped = 9,
    kPastCount = 10,
};

// The first object has own and shared zones and a collision set, the second has neither. Both are
// rebuilt for each test, so changes made in one test do not reach another.
class AIColZones : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        contentkit::ZoneDescriptorFile d;
        // 0xFF marks a zone number as unmapped; number 9 keeps it.
        d.indexTable.fill(0xFF);
        // The descriptor counts every zone of the sets built on it; the first
        // two slots take own zones instead.
        d.zones = {{kQueries, kSphere, 0, 7, "shared sphere", {0, 0, 0, 2}},
                   {kQueries, kBox, 0, 8, "shared box", {2, 1, 1, 0, -1, -1}},
                   {kQueries, kSphere, 0, 0, "unused", {0, 0, 0, 1}},
                   {kQueries, kSphere, 0, 0, "unused", {0, 0, 0, 1}}};
        // The table leads from a zone number to a slot of the zone set: 2 to slot 0, 5 to slot 1,
        // 7 to slot 2 and 8 to slot 3. Number 10 leads to slot 4, one past the last of the four
        // slots.
        d.indexTable[kOwnBox] = 0, d.indexTable[kOwnSphere] = 1, d.indexTable[kSharedSphere] = 2;
        d.indexTable[kSharedBox] = 3, d.indexTable[kPastCount] = 4;
        contentkit::ZoneSetFile z;
        z.zoneCount = 4, z.sharedCount = 2, z.ownCount = 2;
        z.byte7 = 0x33;
        // Each entry is an index into the own or the shared list, and ownMask decides which. Slots
        // 0 and 1 have their bit set and take own zones 0 and 1; slots 2 and 3 take shared zones 0
        // and 1. Number 7 thus goes through slot 2 to the shared sphere.
        z.indices = {0, 1, 0, 1};
        // A box is written with its maximum corner first: (2, 1, 1) and (0, -1, -1) give the
        // centre (1, 0, 0).
        z.ownZones = {{kQueries, kBox, 0, 2, "own box", {2, 1, 1, 0, -1, -1}},
                      {kQueries, kSphere, 0, 5, "own sphere", {0, 0, 0, 1}}};
        // The bits stand for zone numbers, not slots: 0xA4 has bits 2, 5 and 7, so the shared box,
        // number 8, starts inactive.
        z.activeZone = 0x00A4;
        z.ownMask = 0x3;
        z.word20 = 0x0006;  // the filter mask
        contentkit::Gao zoned = PlacedObject(10, 0, 0);
        zoned.identity |= kIdentityZoneMover | kIdentityColMap;
        zoned.zoneSetKey = w.AddZones(d, z);
        contentkit::CobFile sphere;
        sphere.kind = 2;
        // Read back as the first byte of the collision set in the reader test.
        sphere.flags = 0x40;
        sphere.shape = {0, 0, 0, 1};
        zoned.collisionSetKey = w.AddCobSet({sphere, sphere}, 0x03);
        w.AddObject(zoned);
        w.AddObject(PlacedObject(0, 0, 0));
        w.Load();
        zones = w[0];
        bare = w[1];
    }

    KitWorld w;
    OBJ_tdst_GameObject* zones = nullptr;
    OBJ_tdst_GameObject* bare = nullptr;
};

// Exact comparison is fine here because the expected values are whole numbers or halves, which
// floats hold without rounding.
void ExpectVector(const V& v, V want, const char* what)
{
    EXPECT_EQ(v.x, want.x) << what;
    EXPECT_EQ(v.y, want.y) << what;
    EXPECT_EQ(v.z, want.z) << what;
}

TEST_F(AIColZones, ReadersFollowTheZoneMapAndAnswerNeutrallyWithoutAZone)
{
    const struct
    {
        int32_t n;
        int32_t shape, tag, exists;
        float size;
        V max, min;
    } cases[] = {
        {kOwnBox, kBox, 2, 1, 2.0f, {2, 1, 1}, {0, -1, -1}},
        {kOwnSphere, kSphere, 5, 1, 1.0f, {0, 0, 0}, {0, 0, 0}},
        {kSharedSphere, kSphere, 7, 1, 2.0f, {0, 0, 0}, {0, 0, 0}},
        {kSharedBox, kBox, 8, 1, 2.0f, {2, 1, 1}, {0, -1, -1}},
        {kUnmapped, 0, -1, 0, 0.0f, {0, 0, 0}, {0, 0, 0}},
        {kPastCount, 0, 0, 0, 0.0f, {0, 0, 0}, {0, 0, 0}},
        {16, 0, 0, 0, 0.0f, {0, 0, 0}, {0, 0, 0}},
        {-1, 0, 0, 0, 0.0f, {0, 0, 0}, {0, 0, 0}},
    };
    // An unmapped number has the tag -1, while a number past the slots or outside the table has 0,
    // so the tag tells the two apart. The size is the largest extent of a box but the radius of a
    // sphere, and a sphere answers zero for both corners.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(zones, c.n), c.tag);
        EXPECT_EQ(AI_EvalFunc_COLZoneExists_C(zones, c.n), c.exists);
        EXPECT_EQ(AI_EvalFunc_COLGetZoneSize_C(zones, c.n), c.size);
        ExpectVector(AI_EvalFunc_COLGetZoneMax_C(zones, c.n), c.max, "max");
        ExpectVector(AI_EvalFunc_COLGetZoneMin_C(zones, c.n), c.min, "min");
        // The object without zones answers the neutral value for every number.
        EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(bare, c.n), 0);
        EXPECT_EQ(AI_EvalFunc_COLZoneExists_C(bare, c.n), 0);
        ExpectVector(AI_EvalFunc_COLGetZoneCenter_C(bare, c.n), {0, 0, 0}, "centre without zones");
    }
    // The local centre (1, 0, 0) is moved by the object's position, x 10.
    ExpectVector(AI_EvalFunc_COLGetZoneCenter_C(zones, kOwnBox), {11, 0, 0}, "box centre in the world");
    ExpectVector(AI_EvalFunc_COLGetZoneCenter_C(zones, kUnmapped), {0, 0, 0}, "unmapped centre");
    EXPECT_EQ(AI_EvalFunc_COLGetActiveZones_C(zones), 0x00A4);
    EXPECT_EQ(AI_EvalFunc_COLGetActiveZones_C(bare), 0);
    EXPECT_EQ(AI_EvalFunc_COLGetFilterMask_C(bare), 0);
    EXPECT_EQ(AI_EvalFunc_COLGetActiveCobs_C(zones), 0x03);
    EXPECT_EQ(AI_EvalFunc_COLGetActiveCobs_C(bare), 0);
    EXPECT_EQ(AI_EvalFunc_COLGetFirstCobByte_C(zones), 0x40);
    EXPECT_EQ(AI_EvalFunc_COLGetFirstCobByte_C(bare), 0);
}

TEST_F(AIColZones, ResizingAndMovingChangeOwnZonesOnly)
{
    // Resizing keeps the centre: half of (4, 2, 2) on either side of (1, 0, 0) gives (-1, -1, -1)
    // and (3, 1, 1).
    const V size{4, 2, 2};
    AI_EvalFunc_COLSetZoneSize_C(zones, kOwnBox, &size);
    ExpectVector(AI_EvalFunc_COLGetZoneMin_C(zones, kOwnBox), {-1, -1, -1}, "resized min");
    ExpectVector(AI_EvalFunc_COLGetZoneMax_C(zones, kOwnBox), {3, 1, 1}, "resized max");
    // Number 8 is in slot 3, whose ownMask bit is clear. Shared zones belong to the descriptor, so
    // the call leaves them alone.
    AI_EvalFunc_COLSetZoneSize_C(zones, kSharedBox, &size);
    ExpectVector(AI_EvalFunc_COLGetZoneMax_C(zones, kSharedBox), {2, 1, 1}, "slot bit clear: unchanged");

    const V sphereSize{3, 7, 9};
    AI_EvalFunc_COLSetZoneSize_C(zones, kOwnSphere, &sphereSize);
    EXPECT_EQ(AI_EvalFunc_COLGetZoneSize_C(zones, kOwnSphere), 3.0f) << "the radius is size.x";

    const V extents{1, 4, 2};
    AI_EvalFunc_COLSetZoneSize_C(zones, kOwnBox, &extents);
    EXPECT_EQ(AI_EvalFunc_COLGetZoneSize_C(zones, kOwnBox), 4.0f) << "the largest full extent";

    // The point is in the object's frame, so the world centre is (10, 5, 0). The extents (1, 4, 2)
    // set just above still hold, which puts the maximum corner at (0.5, 7, 1); the steps of this
    // test depend on their order.
    const V point{0, 5, 0};
    AI_EvalFunc_COLSetZoneCenter_C(zones, kOwnBox, &point);
    ExpectVector(AI_EvalFunc_COLGetZoneCenter_C(zones, kOwnBox), {10, 5, 0}, "moved in the local frame");
    ExpectVector(AI_EvalFunc_COLGetZoneMax_C(zones, kOwnBox), {0.5f, 7, 1}, "corners moved together");
}

TEST_F(AIColZones, MaskChangesSetThenKeepWhatIsNotCleared)
{
    const struct
    {
        int32_t old, set, clear, filter, cobs;
    } cases[] = {
        {0x0006, 0x0001, 0x0003, 0x0005, 0x05},
        {0x0006, 0x10000, 0, 0x0006, 0x06},          // bits past the field's width are dropped
        {0xFFFF, 0, 0xFF00, 0x00FF, 0xFF},
        {0x0000, -1, 0, 0xFFFF, 0xFF},
    };
    // The result is the old mask without the cleared bits, plus the set bits, so a bit named in
    // both ends up set. In the first row, 6 without 3 leaves 4, and adding 1 gives 5. The filter
    // and zone masks keep 16 bits, the collision-set mask 8.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        AI_EvalFunc_COLSetFilterMask_C(zones, c.old);
        AI_EvalFunc_COLChangeFilterMask_C(zones, c.set, c.clear);
        EXPECT_EQ(AI_EvalFunc_COLGetFilterMask_C(zones), c.filter);
        // This mask has no plain setter here, so the first call clears every bit and the second
        // installs the old value. Only the third is the change under test. The collision-set mask
        // below is prepared the same way.
        AI_EvalFunc_COLChangeActiveZones_C(zones, 0, 0xFFFF);
        AI_EvalFunc_COLChangeActiveZones_C(zones, c.old, 0);
        AI_EvalFunc_COLChangeActiveZones_C(zones, c.set, c.clear);
        EXPECT_EQ(AI_EvalFunc_COLGetActiveZones_C(zones), c.filter);
        AI_EvalFunc_COLChangeActiveCobs_C(zones, 0, 0xFF);
        AI_EvalFunc_COLChangeActiveCobs_C(zones, c.old, 0);
        AI_EvalFunc_COLChangeActiveCobs_C(zones, c.set, c.clear);
        EXPECT_EQ(AI_EvalFunc_COLGetActiveCobs_C(zones), c.cobs);
    }
    // The zone tests see the changed mask.
    AI_EvalFunc_COLChangeActiveZones_C(zones, 1 << kOwnSphere, 0xFFFF);
    const COL_tdst_ZoneSet* set = zones->pst_Extended->pst_Collision->pst_ZoneSet;
    // This function takes a slot where the mask takes a zone number: bit 5 was set, and number 5
    // is in slot 1. Slot 0 holds number 2, whose bit was cleared.
    EXPECT_EQ(COL_ZoneActive(set, 1), 1);
    EXPECT_EQ(COL_ZoneActive(set, 0), 0);
    // Without the parts nothing changes and nothing faults.
    AI_EvalFunc_COLChangeFilterMask_C(bare, 1, 0);
    AI_EvalFunc_COLChangeActiveCobs_C(bare, 1, 0);
    const V size{1, 1, 1};
    AI_EvalFunc_COLSetZoneSize_C(bare, kOwnBox, &size);
    AI_EvalFunc_COLSetZonesOffset_C(bare, &size);
    EXPECT_EQ(AI_EvalFunc_COLGetFilterMask_C(bare), 0);
}

/// The handlers take their arguments in order from the function object.
TEST_F(AIColZones, HandlersActOnTheFunctionObject)
{
    OBJ_tdst_GameObject* self = Actor();
    RunAs(self);
    const int32_t target = int32_t(AI_ObjectToValue(zones));
    AINodeAssembler a;
    a.Const(target, ai::Object).Key(ai::CallOn).Const(kOwnBox).Const(9).Func(0x2baf);             // SetZoneTag
    a.Const(target, ai::Object).Key(ai::CallOn).Const(kOwnBox).Func(0x2b90);                      // GetZoneTag
    a.Const(target, ai::Object).Key(ai::CallOn).Const(kOwnBox).Func(0x2b96);                      // SetZoneFlag
    // The filter mask starts at 6 from SetUp; clearing 3 and setting 1 gives the 5 checked below.
    a.Const(target, ai::Object).Key(ai::CallOn).Const(0x0001).Const(0x0003).Func(0x2b0d);        // ChangeFilterMask
    a.Const(target, ai::Object).Key(ai::CallOn).Const(0x41).Const(0x17).Func(0x2c28);            // SetZoneSetBytes
    a.Const(target, ai::Object).Key(ai::CallOn).Const(0).Func(0x2c29);                            // SetZoneSetSwitch
    a.Const(target, ai::Object).Key(ai::CallOn).Const(0x1FE).Func(0x2b12);                        // SetZoneSetByte
    a.Const(target, ai::Object).Key(ai::CallOn).Func(0x2b11);                                     // GetZoneSetByte
    // The vector is built from the three constants before the object is chosen, so no other call
    // comes between CallOn and the function it is meant for.
    a.Const(1).Const(2).Const(3).Func(0x1770).Const(target, ai::Object).Key(ai::CallOn).Func(0x2b6b);  // SetZonesOffset
    RunToEnd(a.Finish());
    // Only the two getters leave an answer. The stack gives back the later one first, so the
    // zone-set byte is taken before the tag.
    ASSERT_EQ(AI_gi_StackDepth, 2);
    EXPECT_EQ(AI_TakeInt(), 0xFE) << "the zone-set byte keeps 8 bits";
    EXPECT_EQ(AI_TakeInt(), 9);
    const COL_tdst_ZoneSet* set = zones->pst_Extended->pst_Collision->pst_ZoneSet;
    EXPECT_EQ(set->uw_FilterMask, 0x0005);
    EXPECT_EQ(set->uc_Byte24, 0x17) << "the first byte takes the second argument";
    EXPECT_EQ(set->uc_Byte25, 0x41);
    EXPECT_EQ(set->ul_Nudge, 0u);
    ExpectVector(set->pst_Matrix->T, {1, 2, 3}, "zone matrix translation");
    // Setting the flag adds 0x10 and leaves the bits the zone was written with.
    EXPECT_EQ(COL_Zone_Find(zones, kOwnBox, nullptr)->uc_Flags, kQueries | 0x10);
    AINodeAssembler b;
    b.Const(target, ai::Object).Key(ai::CallOn).Const(kOwnBox).Func(0x2b97);  // ClearZoneFlag
    b.Const(target, ai::Object).Key(ai::CallOn).Const(2).Func(0x2c29);
    RunToEnd(b.Finish());
    EXPECT_EQ(COL_Zone_Find(zones, kOwnBox, nullptr)->uc_Flags, kQueries);
    // The script passed 2, so this shows that the value is reduced to 0 or 1 and not stored as
    // given.
    EXPECT_EQ(set->ul_Nudge, 1u) << "any non-zero switch stores 1";
}
}  // namespace
