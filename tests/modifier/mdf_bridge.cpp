// Sagging bridge (type 29).

#include <cmath>

#include "anim/ANIplayer.h"
#include "contentkit/ModifierWriter.h"
#include "collision/COLlineevent.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFbridge.h"
#include "modifier/support/ModifierFixture.h"
#include "modifier/support/RecordedRun.h"

using namespace mdftest;

namespace
{

// Exercises the sagging bridge modifier on a five-point span, calling its apply function directly
// so that one Step is one frame. Build loads a block, reinitialises the owner and hands back the
// live data, whose forces, positions and offsets the tests read. Load reaches the bridge either
// through MDF_Bridge_AddStanding or through the current world's collision reports, and it has to
// be given again for every frame. The sound counter and the rewind switch are globals shared
// between the tests, so SetUp clears the counter after the base fixture is ready.
int g_Sounds = 0;
int32_t CountSound(OBJ_tdst_GameObject*, int32_t category, uint32_t id, int32_t)
{
    // Other sounds are let through uncounted, so the totals in the tests stand for step sounds
    // alone.
    if (category == 2 && id == 0x60068u) ++g_Sounds;
    return 1;
}

class Bridge : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        MDF_gst_Services.pfn_PlaySound = CountSound;
        g_Sounds = 0;
    }
    /// Five points along x from 0 to 8, at z 0; the owner at the origin.
    MDF_tdst_Bridge* Build(float gravityZ = -25.0f)
    {
        m_Owner = NewObject();
        contentkit::BridgeFields f;
        f.flags = 0;
        f.segmentLength = 2.0f;
        f.gravity[2] = gravityZ;
        for (int i = 0; i < 5; ++i) f.points.push_back({2.0f * float(i), 0, 0});
        f.vertexTable = {{0, 0.5f}, {3, 1.0f}, {4, 0.3f}, {9, 0.5f}};
        // The block has to be loaded before the reinit, because the reinit works on the modifiers
        // already attached to the owner.
        m_Mod = LoadOne(m_Owner, 29, contentkit::BridgeBlock(f, kLE));
        MDF_ReinitAll(m_Owner);
        return static_cast<MDF_tdst_Bridge*>(m_Mod->p_Data);
    }
    void Step() { m_Mod->pst_Desc->pfn_Apply(m_Mod, nullptr); }
    OBJ_tdst_GameObject* m_Owner = nullptr;
    MDF_tdst_Modifier* m_Mod = nullptr;
};

TEST_F(Bridge, AStandingObjectsWeightSplitsBetweenItsSegmentsPoints)
{
    MDF_tdst_Bridge* d = Build(0.0f);
    EXPECT_EQ(m_Mod->ul_Flags, 0u) << "geometry pass";
    struct
    {
        float x;
        uint32_t segment;
        float f;
    } cases[] = {{1.0f, 0, 0.5f}, {4.5f, 2, 0.25f}, {7.9f, 3, 0.95f}, {0.0f, 5, 0}, {8.0f, 5, 0}, {-3.0f, 5, 0}};
    for (auto c : cases)
    {
        MDF_ReinitAll(m_Owner);
        // Cleared by hand so that a force left from the case before cannot pass for this one's.
        for (uint32_t i = 0; i < 5; ++i) d->pst_Forces[i] = {0, 0, 0};
        OBJ_tdst_GameObject* o = NewObject(0, c.x, 0, 0.5f);
        float f = -1;
        // The owner sits at the origin, so the object's world position serves as its position
        // local to the bridge.
        MATH_tdst_Vector local = o->pst_Matrices->T;
        EXPECT_EQ(MDF_Bridge_FindSegment(d, &f, &local), c.segment) << c.x;
        MDF_Bridge_AddStanding(d, o);
        Step();
        // The point count, 5, is the answer for no segment. Both ends are outside: x 0 and x 8
        // give 5 just as x -3 does.
        if (c.segment >= 5)
        {
            for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(d->pst_Forces[i].z, 0.0f) << "outside the span: nothing";
            continue;
        }
        EXPECT_NEAR(f, c.f, 1e-5f);
        EXPECT_NEAR(d->pst_Forces[c.segment].z, -(1 - c.f) * 60.0f, 1e-3f) << c.x;
        EXPECT_NEAR(d->pst_Forces[c.segment + 1].z, -c.f * 60.0f, 1e-3f) << c.x;
    }
}

// The standing list holds five objects. A sound belongs to an arrival, meaning an object that was
// not standing there in the step before.
TEST_F(Bridge, SixthObjectIgnoredAndTheStepSoundPlaysOnArrival)
{
    MDF_tdst_Bridge* d = Build();
    OBJ_tdst_GameObject* objects[6];
    for (int i = 0; i < 6; ++i)
    {
        objects[i] = NewObject(0, 1.0f + float(i), 0, 0);
        MDF_Bridge_AddStanding(d, objects[i]);
    }
    // Adding an object that is already listed must not raise the count either.
    MDF_Bridge_AddStanding(d, objects[0]);
    EXPECT_EQ(d->ul_StandingCount, 5u);
    EXPECT_NE(d->apst_Standing[4], objects[5]);
    Step();
    EXPECT_EQ(g_Sounds, 5);
    for (int frame = 0; frame < 3; ++frame)
    {
        MDF_Bridge_AddStanding(d, objects[0]);
        Step();
    }
    EXPECT_EQ(g_Sounds, 5) << "staying on plays nothing more";
    Step();  // off the bridge
    MDF_Bridge_AddStanding(d, objects[0]);
    Step();
    EXPECT_EQ(g_Sounds, 6) << "arriving again plays it again";
}

// Nothing calls MDF_Bridge_AddStanding here: Step itself has to find the walker in the current
// world's reports. The walker stands at x 4, the middle point, where the sag is checked.
TEST_F(Bridge, SagsBetweenFixedEndsAndCarriesItsLoadThroughTheReportTable)
{
    MDF_tdst_Bridge* d = Build();
    WOR_tdst_World world{};
    COL_tdst_Report reports[3]{};
    world.pst_CollisionReports = reports;
    world.ul_NbReports = 3;
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    // The world and its reports are locals, so the saved pointer goes back as soon as the stepping
    // is done.
    WOR_gpst_CurrentWorld = &world;
    OBJ_tdst_GameObject* walker = NewObject(0, 4.0f, 0, 0.5f);
    OBJ_tdst_GameObject* wall = NewObject(0, 4.0f, 0, 0.5f);
    // Flag 0x40 alone makes a report count as standing. The two wall reports differ from it by an
    // added 0x1000 and by 0x80 in its place, and neither may load the bridge or move the wall.
    reports[0] = COL_tdst_Report{walker, m_Owner, {}, {}, {}, nullptr, 0x40, -1, -1, 0};
    reports[1] = COL_tdst_Report{wall, m_Owner, {}, {}, {}, nullptr, 0x40 | 0x1000, -1, -1, 0};  // superseded
    reports[2] = COL_tdst_Report{wall, m_Owner, {}, {}, {}, nullptr, 0x80, -1, -1, 0};           // not a floor
    for (int frame = 0; frame < 120; ++frame) Step();
    WOR_gpst_CurrentWorld = saved;
    EXPECT_EQ(d->pst_Pos[0].z, 0.0f);
    EXPECT_EQ(d->pst_Pos[4].z, 0.0f);
    EXPECT_LT(d->pst_Pos[2].z, -0.5f) << "sags";
    EXPECT_LT(walker->pst_Matrices->T.z, 0.5f) << "carried down";
    EXPECT_EQ(walker->pst_Matrices->T.x, 4.0f) << "not along the run axis";
    EXPECT_EQ(wall->pst_Matrices->T.z, 0.5f);
    // The walker is reported in all 120 frames but arrives once.
    EXPECT_EQ(g_Sounds, 1);
    // Offsets have no run-axis part; the last point's entry takes its own offset.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(d->pst_Offsets[i].x, 0.0f);
    MATH_tdst_Vector last = MDF_Bridge_BlendOffset(d, 4, 0.3f);
    // Point 4 has no next point to blend with, so the weight 0.3 has no effect.
    EXPECT_EQ(last.z, d->pst_Offsets[4].z);
    MATH_tdst_Vector mid = MDF_Bridge_BlendOffset(d, 1, 0.5f);
    // With offsets of -1.0 and -1.5, for example, the half-way blend is -1.25.
    EXPECT_FLOAT_EQ(mid.z, 0.5f * (d->pst_Offsets[1].z + d->pst_Offsets[2].z));
}

// Whatever holds its own copy of the object's position must move by the same amount as the object,
// or it would be left behind while the bridge sags.
TEST_F(Bridge, ACarriedObjectTakesItsZoneMatrixExtraMatrixAndSkeletonAlong)
{
    MDF_tdst_Bridge* d = Build();
    EXPECT_EQ(m_Owner->pst_Extended->uw_RecordFlags & 0x4, 0x4) << "the reinit marks the owner's extra flag word";
    const uint32_t animated = OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_ExtraMatrix;
    OBJ_tdst_GameObject* walker = NewObject(animated, 4.0f, 0, 0.5f);
    OBJ_tdst_GameObject* bones[2] = {NewObject(0, 4.0f, 0, 1.0f), NewObject(0, 4.0f, 0, 1.5f)};
    GRP_tdst_Group skeleton{bones, 2};
    ANI_tdst_Anim* anim = ANI_GetAnim(walker);
    MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(walker);
    ASSERT_TRUE(anim && extra);
    anim->pst_Skeleton = &skeleton;
    extra->T = walker->pst_Matrices->T;
    // A separate copy, so it follows the walker only if the bridge moves it too.
    MATH_tdst_Matrix stored = *walker->pst_Matrices;
    COL_tdst_ZoneSet zones{};
    zones.pst_Matrix = &stored;
    COL_tdst_ObjectCollision col{nullptr, &zones, nullptr};
    COL_tdst_ObjectCollision* saved = walker->pst_Extended->pst_Collision;
    walker->pst_Extended->pst_Collision = &col;
    for (int frame = 0; frame < 30; ++frame)
    {
        MDF_Bridge_AddStanding(d, walker);
        Step();
    }
    // The walker started at z 0.5. Each follower is compared by its distance from its own start,
    // since the bones begin at 1.0 and 1.5.
    const float moved = walker->pst_Matrices->T.z - 0.5f;
    EXPECT_LT(moved, -0.1f) << "carried down";
    EXPECT_FLOAT_EQ(extra->T.z - 0.5f, moved);
    EXPECT_FLOAT_EQ(stored.T.z - 0.5f, moved);
    EXPECT_FLOAT_EQ(bones[0]->pst_Matrices->T.z - 1.0f, moved);
    EXPECT_FLOAT_EQ(bones[1]->pst_Matrices->T.z - 1.5f, moved);
    // The skeleton and collision structures live on this stack frame and must be detached before
    // the fixture tears the objects down.
    anim->pst_Skeleton = nullptr;
    walker->pst_Extended->pst_Collision = saved;
}

// Mesh points follow the table loaded with the block, while line event ends are placed by where
// their rest position falls along the span.
TEST_F(Bridge, TheCollisionMeshAndItsMovableLineEventsFollow)
{
    m_Owner = NewObject(OBJ_C_IdentityFlag_ColMap);
    contentkit::BridgeFields f;
    f.segmentLength = 2.0f;
    for (int i = 0; i < 5; ++i) f.points.push_back({2.0f * float(i), 0, 0});
    // Entry i belongs to mesh point i and names a bridge point and the blend towards the next one.
    // Mesh point 0 at x 3 is half way between bridge points 1 and 2, hence {1, 0.5}.
    f.collisionTable = {{1, 0.5f}, {2, 0.0f}, {4, 0.7f}, {9, 0.5f}};
    m_Mod = LoadOne(m_Owner, 29, contentkit::BridgeBlock(f, kLE));
    MDF_ReinitAll(m_Owner);
    auto* d = static_cast<MDF_tdst_Bridge*>(m_Mod->p_Data);
    MATH_tdst_Vector points[4] = {{3, 0, 0}, {4, 0, 0}, {8, 0, 0}, {5, 1, 0}};
    COL_tdst_Triangles tri{};
    tri.ul_PointCount = 4;
    tri.pst_Points = points;
    COL_CLineEventMovable edge;
    edge.ast_InitialPoints[0] = {3, 0, 0};
    edge.ast_InitialPoints[1] = {9, 0, 0};
    COL_CLineEvent* elements[1] = {&edge};
    COL_tdst_LineEventSet events{1, elements};
    COL_tdst_Cob cob{};
    cob.uc_Kind = COL_C_Kind_Triangles;
    cob.p_KindData = &tri;
    cob.pst_LineEvents = &events;
    COL_tdst_Cob* cobs[1] = {&cob};
    COL_tdst_CobSet set{1, 0xFF, 0, 0, cobs, nullptr};
    COL_tdst_ObjectCollision col{nullptr, nullptr, &set};
    COL_tdst_ObjectCollision* saved = m_Owner->pst_Extended->pst_Collision;
    m_Owner->pst_Extended->pst_Collision = &col;
    for (int frame = 0; frame < 30; ++frame) Step();
    ASSERT_NE(tri.pst_SavedPoints, nullptr) << "the rest points are kept";
    EXPECT_EQ(tri.pst_SavedPoints[0].x, 3.0f);
    // After 30 steps the point carries one current offset, not a sum of 30, because each step
    // starts again from the saved rest points.
    EXPECT_FLOAT_EQ(points[0].z, 0.5f * (d->pst_Offsets[1].z + d->pst_Offsets[2].z));
    EXPECT_FLOAT_EQ(points[1].z, d->pst_Offsets[2].z);
    EXPECT_FLOAT_EQ(points[2].z, d->pst_Offsets[4].z) << "the last point's own offset";
    EXPECT_EQ(points[3].z, 0.0f) << "an entry beyond the points is left alone";
    EXPECT_LT(points[1].z, 0.0f);
    EXPECT_FLOAT_EQ(edge.ast_Points[0].z, 0.5f * (d->pst_Offsets[1].z + d->pst_Offsets[2].z));
    EXPECT_EQ(edge.ast_Points[1].z, 0.0f) << "beyond the span: its rest point";
    m_Owner->pst_Extended->pst_Collision = saved;
    // The bridge allocated this array, but tri is a local of the test, so the test frees it.
    OBJ_Free(tri.pst_SavedPoints);
}

// With the vertex flag of its owner, the time recorder records the polyline
// and a rewind puts back the positions of the moment it reaches.
TEST_F(Bridge, TheTimeRecorderRewindsThePolyline)
{
    MDF_tdst_Bridge* d = Build();
    m_Owner->pst_Extended->uw_RecordFlags = 0x0040;
    RecordedRun run(m_Owner);
    ASSERT_NE(run.Recorder().FindEntry(m_Owner), nullptr);
    // Positions are written straight into the polyline instead of being stepped, so the value for
    // any time is known: two seconds in, the middle point is at -1.0.
    auto sag = [](double seconds) { return -0.5f * float(seconds); };
    run.Record(120, [&](double t) { d->pst_Pos[2].z = sag(t); });
    run.Rewind(45, [&](int i, double t) {
        // The last fast sample's value holds until the rewind is back at it.
        if (i >= 8)
        {
            // At half a unit per second, 2e-3 allows a time error of about 4 milliseconds.
            ASSERT_NEAR(d->pst_Pos[2].z, sag(t), 2e-3) << "frame " << i;
        }
    });
    EXPECT_EQ(d->pst_Pos[1].z, 0.0f) << "points that never moved stay";
}

// While rewinding, a step copies the positions over the previous ones, so no speed is left, and
// sets flag 0x4. The first step afterwards clears the flag and ends with the old positions current
// again.
TEST_F(Bridge, RewindKeepsNoSpeedAndSwapsAfter)
{
    MDF_tdst_Bridge* d = Build();
    for (int i = 0; i < 5; ++i) Step();
    g_Rewinding = true;
    MATH_tdst_Vector at = d->pst_Pos[2];
    Step();
    EXPECT_EQ(d->pst_Pos[2].z, at.z) << "no step while rewinding";
    EXPECT_EQ(d->pst_Prev[2].z, at.z);
    EXPECT_TRUE(d->ul_Flags & 0x4u);
    g_Rewinding = false;
    Step();
    EXPECT_FALSE(d->ul_Flags & 0x4u);
    EXPECT_EQ(d->pst_Pos[2].z, at.z) << "positions and previous positions exchanged";
}

TEST_F(Bridge, CopiesOwnTheirArraysAndBadBlocksAreRefused)
{
    MDF_tdst_Bridge* d = Build();
    OBJ_tdst_GameObject* other = NewObject();
    MDF_CopyList(other, m_Mod);
    auto* c = static_cast<MDF_tdst_Bridge*>(other->pst_Extended->pst_Modifiers->p_Data);
    EXPECT_NE(c->pst_Pos, d->pst_Pos);
    EXPECT_NE(c->pst_VertexTable, d->pst_VertexTable);
    // The entry naming point 9 is counted too, although the bridge has five points. It is kept in
    // the table and skipped on use.
    EXPECT_EQ(c->ul_VertexCount, 4u);
    EXPECT_EQ(c->pst_Rest[4].x, 8.0f);

    for (bool big : {false, true})
    {
        // The reader's byte order must match the one the block is written in, and it is put back
        // at the end of each pass.
        BIG_gb_BigEndian = big;
        contentkit::BridgeFields f;
        f.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
        f.collisionTable = {{1, 0.25f}};
        f.weight = 7;
        MDF_tdst_Modifier* m = LoadOne(NewObject(), 29, contentkit::BridgeBlock(f, big ? kBE : kLE));
        auto* b = static_cast<MDF_tdst_Bridge*>(m->p_Data);
        EXPECT_EQ(b->f_Weight, 7.0f);
        EXPECT_EQ(b->ul_CollisionCount, 1u);
        EXPECT_EQ(b->pst_CollisionTable[0].f_Weight, 0.25f);
        BIG_gb_BigEndian = 0;
    }
    // Three points are the fewest a block may have. Counts must also fit the bytes that are really
    // there.
    struct
    {
        const char* what;
        int points;
        int64_t override;
        bool cutTable;
    } bad[] = {{"two points", 2, -1, false},
               {"no points", 0, -1, false},
               {"count beyond the bytes", 3, 1000000, false},
               {"table cut", 3, -1, true}};
    for (auto b : bad)
    {
        contentkit::BridgeFields f;
        for (int i = 0; i < b.points; ++i) f.points.push_back({float(i), 0, 0});
        f.pointCountOverride = b.override;
        f.vertexTable = {{0, 0.5f}, {1, 0.5f}};
        std::string block = contentkit::BridgeBlock(f, kLE);
        if (b.cutTable) block.resize(block.size() - 7);
        EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{29, 0, block}}, kLE)), -1) << b.what;
    }
    contentkit::BridgeFields f;
    f.format = 1;
    // This format writes four bytes and no points, yet it must still load and survive an apply.
    EXPECT_EQ(contentkit::BridgeBlock(f, kLE).size(), 4u);
    MDF_tdst_Modifier* m = LoadOne(NewObject(), 29, contentkit::BridgeBlock(f, kLE));
    m->pst_Desc->pfn_Apply(m, nullptr);  // no points: nothing to step
}
}  // namespace
