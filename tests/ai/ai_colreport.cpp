// The AI report functions on reports that the collision pass writes for a
// kit-written ball resting in a two-triangle floor: the object's side of the
// normal, the index form, materials (and the last ray hit's), other parties
// and the two halves of the mask rule.

#include <gtest/gtest.h>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFraycast.h"
#include "collision/COLcontext.h"
#include "collision/COLpass.h"
#include "collision/COLreport.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "support/AIColWorld.h"
#include "support/AITestActors.h"

using namespace aicol;
using namespace kootest;

namespace
{
/// Mask selector 10 with no required bit: every object passes.
constexpr int32_t kEveryObject = 10;
typedef MATH_tdst_Vector V;
constexpr uint32_t kBroadPhase = 0x80, kWantsOverlapList = 0x100000;
// Two bits are set, so a search for 0x0100 matches through one shared bit while 0x0001 shares
// none.
constexpr uint32_t kMaterialFlags = 0x0300, kMaterialId = 42;

// Each test gets a freshly built world with one collision pass already run. The tests only read
// the reports that pass left in the world.
class AIColReport : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        contentkit::Gao floor = PlacedObject(0, 0, 0);
        floor.identity |= kIdentityColMap;
        floor.controlFlags = kBroadPhase;
        // The floor's volume reaches up to z 0.2 and the ball's, placed at 0.6, down to 0.1, so
        // the two volumes overlap even before the ball is lowered.
        const float box[6] = {-2, -2, -0.1f, 2, 2, 0.2f};
        std::copy(box, box + 6, floor.bv);
        contentkit::CobFile mesh;
        // The id, the flags and the 4 come back through the material readers, so the tests rely on
        // these values.
        mesh.materialKey =
            w.AddFile(contentkit::WriteGameMaterialFile({{kMaterialId, kMaterialFlags, 0, 0, 9, 4, 0}}, {}));
        mesh.kind = 5;
        // The square is split along the diagonal from (-2, -2) to (2, 2). It passes through the
        // origin, right under the ball, which is why one ball can touch both triangles.
        mesh.points = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
        mesh.normals = {{0, 0, 1}, {0, 0, 1}};
        mesh.elements = {{0, kMaterialId, {{0, 1, 2}, {0, 2, 3}}, {}}};
        floor.collisionSetKey = w.AddCobSet({mesh});

        contentkit::Gao ball = PlacedObject(0, 0, 0.6f);
        ball.identity |= kIdentityZoneMover;
        ball.controlFlags = kBroadPhase | kWantsOverlapList;
        const float ballBox[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
        std::copy(ballBox, ballBox + 6, ball.bv);
        contentkit::ZoneDescriptorFile d;
        d.indexTable.fill(0xFF);
        d.indexTable[0] = 0;
        d.zones = {{0x01 | 0x04, 2, 0, 0, "body", {0, 0, 0, 0.5f}}};
        contentkit::ZoneSetFile z;
        z.zoneCount = 1, z.sharedCount = 1, z.indices = {0};
        ball.zoneSetKey = w.AddZones(d, z);
        w.AddObject(floor);
        w.AddObject(ball);
        w.Load();
        // Objects are indexed in the order they were added, so the floor must be added first.
        floorObject = w[0], ballObject = w[1];
        // The ball moves down to sink 0.1 into the floor over its diagonal:
        // it touches both triangles.
        ballObject->pst_Matrices[0].T.z = 0.4f;
        // The context is global and would otherwise carry values over from an earlier test. It
        // must be set before the pass runs.
        COL_gst_Context = COL_tdst_Context{};
        COL_gst_Context.f_FloorThreshold = 0.5f;
        COL_ComputeWorldCollisions(&w.world);
        // One report is expected for each triangle. A fatal failure in SetUp keeps the test body
        // from running, so the tests may read report 0 without checking.
        ASSERT_GE(w.world.ul_NbReports, 2u);
    }
    KitWorld w;
    OBJ_tdst_GameObject *floorObject = nullptr, *ballObject = nullptr;
};

TEST_F(AIColReport, NormalsFromTheObjectsSideAndByIndex)
{
    V n;
    // The second argument is normally a flag mask, and 0 accepts any report of the object. The
    // sign follows the object's role: as stored for party A, negated for party B.
    AI_EvalFunc_COLGetReportNormal_C(ballObject, 0, &n);
    EXPECT_NEAR(n.z, 1.0f, 1e-4f) << "the ball is A";
    AI_EvalFunc_COLGetReportNormal_C(floorObject, 0, &n);
    EXPECT_NEAR(n.z, -1.0f, 1e-4f) << "the floor is B: negated";
    // With the top bit set, the argument is a report index instead of a mask: 0x80000000 names
    // report 0. The object's role then no longer matters, so the floor gets the normal unnegated.
    AI_EvalFunc_COLGetReportNormal_C(floorObject, int32_t(0x80000000u), &n);
    EXPECT_NEAR(n.z, 1.0f, 1e-4f) << "the index form: as stored";
    AI_EvalFunc_COLGetReportNormal_C(floorObject, int32_t(0x80000000u | w.world.ul_NbReports), &n);
    EXPECT_EQ(n.z, 0.0f) << "an index at the count names nothing";
    // Both triangles have the normal (0, 0, 1), so the average is that same vector and the call
    // answers 1.
    EXPECT_EQ(AI_EvalFunc_COLGetReportAverageNormal_C(ballObject, 0, &n), 1);
    EXPECT_NEAR(n.z, 1.0f, 1e-4f);
}

TEST_F(AIColReport, MaterialsAndTheIndexFormOfTheFinders)
{
    EXPECT_EQ(uint32_t(AI_EvalFunc_COLGetReportMaterialFilter_C(ballObject, 0)), kMaterialFlags);
    EXPECT_EQ(AI_EvalFunc_COLGetReportMaterialType_C(ballObject, 0), 4);
    EXPECT_EQ(AI_EvalFunc_COLGetReportMaterialId_C(ballObject, 0), int32_t(kMaterialId));
    // The finder answers in the index form, ready to be passed to the other report functions.
    const int32_t found = AI_EvalFunc_COLReportFindByMaterial_C(ballObject, 0, 0x0100);
    // Must come before the bit tests below, because -1 also has its top bit set and would pass the
    // check for the index form.
    ASSERT_NE(found, -1);
    const uint32_t index = uint32_t(found) & 0xFFFFu;
    EXPECT_EQ(uint32_t(found) & 0x80000000u, 0x80000000u);
    const V p = AI_EvalFunc_COLGetReportPoint_C(floorObject, found);
    const V& stored = w.world.pst_CollisionReports[index].st_Point;
    EXPECT_EQ(p.x, stored.x);
    EXPECT_EQ(p.z, stored.z) << "the index form selects that report for any object";
    EXPECT_EQ(AI_EvalFunc_COLReportFindByMaterial_C(ballObject, 0, 0x0001), -1);

    // Mask 0xFFFF: the material of the last ray hit.
    OBJ_tdst_GameObject* none = nullptr;
    // The ray runs from z 5 to z -5 and crosses the floor at 0. The ball is in its path but has
    // only a zone and no collision set, and the floor is the expected hit.
    const V from{0, 0, 5}, down{0, 0, -10};
    // This cast has to come first: it leaves the hit whose material the next call reads, with no
    // object given at all.
    ASSERT_EQ(AI_EvalFunc_COLRayCast_C(none, &from, &down, 0, 0, kEveryObject, 1), floorObject);
    EXPECT_EQ(AI_EvalFunc_COLGetReportMaterialId_C(none, 0xFFFF), int32_t(kMaterialId));
}

TEST_F(AIColReport, OthersAreListedOnceAndTheMaskHalvesDiffer)
{
    const uint32_t flags = w.world.pst_CollisionReports[0].ul_Flags;
    // The cases below need a report that is floor and not wall; with other flags the two rules
    // could not be told apart.
    ASSERT_TRUE(flags & COL_Cul_ReportFloor) << std::hex << flags;
    ASSERT_FALSE(flags & COL_Cul_ReportWall);
    const struct
    {
        int32_t mask;
        int32_t exists;  // all rule
        int32_t others;  // any rule
    } cases[] = {
        {0, 1, 1},
        {int32_t(COL_Cul_ReportFloor), 1, 1},
        {int32_t(COL_Cul_ReportFloor | COL_Cul_ReportWall), 0, 1},
        {int32_t(COL_Cul_ReportWall), 0, 0},
    };
    // With the floor and wall bits together, the report has one of the two: existence needs all
    // bits and answers 0, while the listing needs any one and answers 1. Mask 0 passes under both
    // rules.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(AI_EvalFunc_COLReportExists_C(ballObject, c.mask), c.exists);
        // Rebuilt for every case, so an entry written by one case cannot satisfy the next. The
        // first word is the dimension, and the array starts at the word after it.
        std::vector<uint32_t> words{4, 0, 0, 0, 0};
        AI_tdst_ObjectArray array{reinterpret_cast<uint8_t*>(&words[1]), 4};
        EXPECT_EQ(AI_EvalFunc_COLGetReportOthers_C(ballObject, &array, 4, c.mask), c.others);
        if (c.others) { EXPECT_EQ(AI_WordToObject(words[1]), floorObject) << "two reports, one other party"; }
    }
}
}  // namespace
