// Swinging rope (type 20) and its oscillator.

#include <cmath>
#include <deque>

#include "contentkit/ModifierWriter.h"
#include "modifier/MDFrope.h"
#include "modifier/support/ModifierFixture.h"
#include "modifier/support/RecordedRun.h"
#include "pc/TIMframe.h"

using namespace mdftest;

namespace
{
constexpr float kPi = 3.14159265f;

int g_SwingSounds = 0;
int g_Other = 0;
int32_t Sound(OBJ_tdst_GameObject*, int32_t, uint32_t id, int32_t)
{
    if (id == 0x60076u)
        ++g_SwingSounds;
    else
        ++g_Other;
    // Any handle other than -1 will do, since -1 in l_Sound means that no sound is held.
    return 42;
}

TEST(Rope2DTest, StepAgainstHandValues)
{
    Rope2D r;
    r.m_fAmplitude = 1.0f;
    r.m_fPeriodFactor = 0.5f;
    r.Step(0.1f);
    // The phase advances by the frame time over the period factor, 0.1 / 0.5 = 0.2, and the value
    // is amplitude times its sine.
    EXPECT_FLOAT_EQ(r.m_fPhase, 0.2f);
    EXPECT_NEAR(r.m_fValue, 0.198669f, 1e-6f);
    EXPECT_EQ(r.m_fPrevious, 0.0f);
    r.Step(0.1f);
    EXPECT_NEAR(r.m_fValue, 0.389418f, 1e-6f);
    EXPECT_NEAR(r.m_fPrevious, 0.198669f, 1e-6f);
    EXPECT_EQ(r.m_ulTurned, 0u);
    // Across the crest at pi/2: 1.4 -> 1.6 still rises, 1.6 -> 1.8 falls.
    r.m_fPhase = 1.2f;
    r.Step(0.1f);
    EXPECT_EQ(r.m_ulTurned, 0u);
    EXPECT_NEAR(r.m_fValue, std::sin(1.4f), 1e-6f);
    r.Step(0.1f);
    // The phase is 1.6, already past the crest, but sin 1.6 is still above sin 1.4. The turn is
    // found by comparing successive values, so it shows one step later.
    EXPECT_EQ(r.m_ulTurned, 0u);
    r.Step(0.1f);
    EXPECT_EQ(r.m_ulTurned, 1u);
    EXPECT_NEAR(r.m_fValue, std::sin(1.8f), 1e-6f);

    // The envelope grows over the acceleration time.
    Rope2D e;
    e.m_fAmplitude = 1.0f;
    e.m_fPeriodFactor = 0.5f;
    e.Start(1.0f, 1.0f);
    EXPECT_EQ(e.m_fEnvelope, 0.0f);
    e.Step(0.25f);
    // 0.25 s of a 1 s acceleration gives a quarter envelope, which scales the sine of 0.25 / 0.5.
    EXPECT_FLOAT_EQ(e.m_fEnvelope, 0.25f);
    EXPECT_NEAR(e.m_fValue, std::sin(0.5f) * 0.25f, 1e-6f);
    e.Start(-1.0f, 3.0f);  // already active: nothing
    EXPECT_FLOAT_EQ(e.m_fEnvelope, 0.25f);
}

TEST(Rope2DTest, ZeroAccelerationTimeRunsAtFullAmplitude)
{
    // A negative time is treated like zero: it is stored as 0 and the envelope goes straight to 1.
    for (float t : {0.0f, -2.0f})
    {
        Rope2D a;
        a.Start(-1.0f, t);
        EXPECT_EQ(a.m_fEnvelope, 1.0f);
        EXPECT_EQ(a.m_fAccelarationTime, 0.0f);
        // A negative direction starts at pi, where the sine is falling, so the first swing goes to
        // the negative side.
        EXPECT_FLOAT_EQ(a.m_fPhase, kPi);
        a.Step(0.1f);  // no division by the zero time
        Rope2D b;
        b.m_fEnvelope = 0.3f;
        // The 0.3 passed as envelope is overridden because there is no acceleration time; with 2
        // s, further down, the passed 0.4 is kept.
        b.Set(1.0f, t, 0.3f, 0.9f);
        EXPECT_EQ(b.m_fEnvelope, 1.0f);
        EXPECT_EQ(b.m_fPeriodFactor, 0.9f);
        EXPECT_EQ(b.m_fPhase, 0.0f);
        EXPECT_EQ(b.m_ulActive, 0u) << "Set leaves active alone";
    }
    Rope2D c;
    c.Set(1.0f, 2.0f, 0.4f, 1.0f);
    EXPECT_EQ(c.m_fEnvelope, 0.4f);
    EXPECT_EQ(c.m_fAccelarationTime, 2.0f);
}

TEST(Rope2DTest, RephaseAndReflectAgainstHandValues)
{
    struct
    {
        // The phase is the arcsine of value over amplitude times envelope: 0.25 / 0.5 gives asin
        // 0.5 = 0.5236. A value above the previous one takes pi minus that, otherwise it stays,
        // and a negative result gets 2 pi added. A ratio beyond 1, as in 3.0, is limited to 1 and
        // gives pi / 2.
        float value, previous, envelope, expected;
    } cases[] = {
        {0.5f, 0.3f, 1.0f, kPi - 0.5235988f}, {0.5f, 0.7f, 1.0f, 0.5235988f},     {-0.5f, -0.3f, 1.0f, 5.7595865f},
        {0.0f, 0.0f, 1.0f, 0.0f},             {0.25f, 0.5f, 0.5f, 0.5235988f},     {3.0f, 2.0f, 1.0f, kPi / 2},
    };
    for (auto c : cases)
    {
        Rope2D r;
        r.m_fAmplitude = 1.0f;
        r.m_fValue = c.value;
        r.m_fPrevious = c.previous;
        r.m_fEnvelope = c.envelope;
        // Turned and phase start out wrong on purpose, so the checks show that Rephase replaces
        // both.
        r.m_ulTurned = 1;
        r.m_fPhase = 9.0f;
        r.Rephase();
        EXPECT_NEAR(r.m_fPhase, c.expected, 1e-5f) << c.value << " " << c.previous;
        EXPECT_EQ(r.m_ulTurned, 0u);
    }
    Rope2D r;
    r.m_fValue = 0.3f;
    r.m_fPhase = 1.0f;
    r.Reflect();
    // Phase 1.0 is mirrored to pi - 1.0 = 2.1416, which has the same sine but the opposite sense.
    // Phase 2.0 below is taken from 2 pi instead, giving 4.2832.
    EXPECT_NEAR(r.m_fPhase, kPi - 1.0f, 1e-6f);
    EXPECT_EQ(r.m_fPrevious, 0.3f);
    r.m_fPhase = 2.0f;
    r.Reflect();
    EXPECT_NEAR(r.m_fPhase, 2 * kPi - 2.0f, 1e-5f);
}

// Owns the groups its ropes use and replaces the frame time and sound services for each test.
class Rope : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_Frame = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        MDF_gst_Services.pfn_PlaySound = Sound;
        // Stopping a sound also counts as other, so an unexpected stop would upset the totals.
        MDF_gst_Services.pfn_StopSound = [](int32_t, float) { ++g_Other; };
        g_SwingSounds = g_Other = 0;
    }
    void TearDown() override
    {
        // The groups are members of m_Groups, not of the objects, so the owners drop their
        // pointers before the base class tears the objects down.
        for (auto& g : m_Groups) g.owner->pst_Extended->pst_Group = nullptr;
        TIM_gf_FrameTime = m_Frame;
        ModifierTest::TearDown();
    }
    struct Built
    {
        OBJ_tdst_GameObject* owner;
        OBJ_tdst_GameObject* nodes[5];
        GRP_tdst_Group group;
        MDF_tdst_Modifier* m;
        MDF_tdst_Rope* d;
    };
    /// A pivot at (0, 0, 10) with five node objects hanging below it.
    Built& Build(uint32_t flags = 0x20)
    {
        // The entry is created first and filled in place, because its group will point at its own
        // nodes array and a copy would point back at the old one.
        m_Groups.emplace_back();
        Built& b = m_Groups.back();
        b.owner = NewObject(0, 0, 0, 10);
        contentkit::RopeFields f;
        f.flags = flags;
        for (int i = 0; i < 5; ++i)
        {
            // Heights 9 down to 5 under the pivot at 10 make every segment 1 long and put the last
            // node 5 below the pivot.
            b.nodes[i] = NewObject(0, 0, 0, 9.0f - float(i));
            f.nodes.push_back({0, uint32_t(i)});
        }
        b.group = GRP_tdst_Group{b.nodes, 5};
        // The node entries hold only indices into this group, so it has to be set before the rope
        // is loaded and reinitialised.
        b.owner->pst_Extended->pst_Group = &b.group;
        b.m = LoadOne(b.owner, 20, contentkit::RopeBlock(f, kLE));
        MDF_ReinitAll(b.owner);
        b.d = static_cast<MDF_tdst_Rope*>(b.m->p_Data);
        return b;
    }
    void Step(Built& b) { MDF_ApplyFlagged(b.owner, MDF_Cul_EnginePass); }
    float m_Frame = 0;
    // A deque keeps references to its elements valid when more are appended; a vector could move
    // the first rope while a test still holds it.
    std::deque<Built> m_Groups;
};

TEST_F(Rope, ReinitLetsGoOfGrabAndLockedNodes)
{
    Built& b = Build();
    EXPECT_EQ(b.m->ul_Flags, MDF_Cul_EnginePass);
    EXPECT_TRUE(b.d->ul_Flags & 0x80u);
    MATH_tdst_Vector dir{1, 0, 0};
    // Grabbing node 3 locks the nodes between it and the pivot, 0 to 2, and leaves node 4 below it
    // movable.
    MDF_Rope_Grab(b.d, b.nodes[3], &dir);
    EXPECT_EQ(b.d->pst_Nodes[3].ul_Kind, uint32_t(MDF_C_RopeGrab));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.d->pst_Nodes[i].ul_Kind, uint32_t(MDF_C_RopeLocked));
    EXPECT_EQ(b.d->pst_Nodes[4].ul_Kind, uint32_t(MDF_C_RopeMovable));
    EXPECT_TRUE(b.d->ul_Flags & 0x2u) << "the swing plane from the direction";
    MDF_Rope_StartSwing(b.d, 1.0f);
    EXPECT_FALSE(b.d->ul_Flags & 0x20u) << "swing mode";
    for (int i = 0; i < 30; ++i) Step(b);
    // Reinit must undo the grab in mid-swing: all nodes movable, anchored to the pivot, and the
    // oscillator inactive.
    MDF_ReinitAll(b.owner);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(b.d->pst_Nodes[i].ul_Kind, uint32_t(MDF_C_RopeMovable)) << i;
        EXPECT_EQ(b.d->pst_Nodes[i].pst_Anchor, b.owner);
    }
    EXPECT_EQ(b.d->st_Swing.m_ulActive, 0u);
    EXPECT_EQ(b.d->st_Swing.m_fAccelarationTime, 1.0f);
    // The AI's questions about nodes.
    EXPECT_EQ(MDF_Rope_GetNodeAnchor(b.d, b.nodes[2]), b.owner);
    // The pivot is not a node of its own rope, so the lookup answers null and the distance query
    // -1.
    EXPECT_EQ(MDF_Rope_GetNodeAnchor(b.d, b.owner), nullptr);
    EXPECT_GT(MDF_Rope_NodeAnchorDistance(b.d, b.nodes[2]), 0.0f);
    EXPECT_EQ(MDF_Rope_NodeAnchorDistance(b.d, b.owner), -1.0f);
    EXPECT_FALSE(MDF_Rope_IsAtOrAboveFixedNode(b.d, b.nodes[1]));
    b.d->pst_Nodes[3].ul_Kind = MDF_C_RopeFixed;
    // With node 3 fixed, nodes 1 and 3 count as at or above it, while node 4, further down, does
    // not.
    EXPECT_TRUE(MDF_Rope_IsAtOrAboveFixedNode(b.d, b.nodes[1]));
    EXPECT_TRUE(MDF_Rope_IsAtOrAboveFixedNode(b.d, b.nodes[3]));
    EXPECT_FALSE(MDF_Rope_IsAtOrAboveFixedNode(b.d, b.nodes[4]));
    MDF_Rope_Release(b.d);
    EXPECT_FALSE(b.d->ul_Flags & 0x2u);
}

TEST_F(Rope, FreeRopeHangsAtItsSegmentLength)
{
    Built& b = Build();
    b.nodes[4]->pst_Matrices->T.x = 2.0f;  // pulled aside
    // 600 steps of 1/60 s give the rope ten seconds to settle.
    for (int i = 0; i < 600; ++i) Step(b);
    for (int i = 0; i < 5; ++i)
    {
        // The first node is measured from the pivot, the others from the node before them.
        const MATH_tdst_Vector& before = i == 0 ? b.owner->pst_Matrices->T : b.nodes[i - 1]->pst_Matrices->T;
        MATH_tdst_Vector d = b.nodes[i]->pst_Matrices->T;
        MATH_SubVector(&d, &d, &before);
        EXPECT_NEAR(MATH_f_NormVector(&d), 1.0f, 0.05f) << i;
        EXPECT_LT(b.nodes[i]->pst_Matrices->T.z, before.z) << "hangs below";
        // The K axis must point along the segment, away from the node above; a quotient of 1 also
        // requires it to have unit length.
        EXPECT_NEAR(MATH_f_DotProduct(&b.nodes[i]->pst_Matrices->K, &d) / MATH_f_NormVector(&d), 1.0f, 1e-3f);
    }
}

TEST_F(Rope, SwingSoundStartsOncePerPassAndIsForgottenAtEachTurn)
{
    Built& b = Build();
    MATH_tdst_Vector dir{1, 0, 0};
    MDF_Rope_Grab(b.d, b.nodes[4], &dir);
    MDF_Rope_StartSwing(b.d, 1.0f);
    int passes = 0;
    bool turnedBefore = false;
    for (int frame = 0; frame < 1500; ++frame)
    {
        float before = b.d->st_Swing.m_fValue;
        Step(b);
        // The turn seen in one step lets go of the sound handle in the next, hence the flag
        // carried over from the previous frame.
        if (turnedBefore)
        {
            EXPECT_EQ(b.d->l_Sound, -1) << "forgotten at the turn, frame " << frame;
        }
        turnedBefore = b.d->st_Swing.m_ulTurned != 0;
        float after = b.d->st_Swing.m_fValue;
        // A change of sign means the rope crossed the middle and a new pass began. Frame 0 is
        // counted separately because the swing starts from zero and its first sound comes at once.
        if (frame == 0 || (before < 0) != (after < 0)) ++passes;
    }
    EXPECT_GT(passes, 4);
    EXPECT_EQ(g_SwingSounds, passes);
    // The grab node swings on its circle around the pivot.
    MATH_tdst_Vector r = b.nodes[4]->pst_Matrices->T;
    MATH_SubVector(&r, &r, &b.owner->pst_Matrices->T);
    EXPECT_NEAR(MATH_f_NormVector(&r), 5.0f, 0.05f);
    MDF_Rope_SetSwing(b.d, 1.0f, 0.0f, 1.0f, 0.75f);
    MDF_Rope_StopSwing(b.d);
    // These two are the only other sounds of the whole test, so handles were dropped at the turns
    // without a stop call.
    EXPECT_EQ(g_Other, 2) << "set and let-go sounds";
    EXPECT_TRUE(b.d->ul_Flags & 0x20u);
}

TEST_F(Rope, AfterARewindPositionsAndValuesAreExchanged)
{
    // Two identical ropes in free mode: one stepped after a rewind, one plainly.
    Built& a = Build();
    Built& c = Build();
    for (Built* b : {&a, &c})
    {
        // Both ropes get the same displacement, steps and swing values, so any later difference
        // comes from the rewind alone.
        b->nodes[4]->pst_Matrices->T.x = 1.5f;
        for (int i = 0; i < 10; ++i) Step(*b);
        b->d->st_Swing.m_fValue = 0.4f;
        b->d->st_Swing.m_fPrevious = 0.3f;
        b->d->st_Swing.m_fAmplitude = 1.0f;
    }
    g_Rewinding = true;
    // The rewinding step marks the rope and sets each previous position to the current one.
    Step(a);
    EXPECT_EQ(a.d->ul_Rewound, 1u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.d->pst_Nodes[i].st_Prev.x, a.nodes[i]->pst_Matrices->T.x);
    g_Rewinding = false;
    for (int i = 0; i < 5; ++i) c.d->pst_Nodes[i].st_Prev = c.nodes[i]->pst_Matrices->T;  // same state as a
    Step(a);
    // Both ropes compute the same step, but the rewound one then swaps current and previous. That
    // is why the checks below compare them crosswise.
    Step(c);
    EXPECT_EQ(a.d->ul_Rewound, 0u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(a.nodes[i]->pst_Matrices->T.x, c.d->pst_Nodes[i].st_Prev.x) << i;
        EXPECT_FLOAT_EQ(a.d->pst_Nodes[i].st_Prev.x, c.nodes[i]->pst_Matrices->T.x) << i;
        EXPECT_FLOAT_EQ(a.d->pst_Nodes[i].st_Prev.z, c.nodes[i]->pst_Matrices->T.z) << i;
    }
    EXPECT_EQ(a.d->st_Swing.m_fValue, 0.3f);
    EXPECT_EQ(a.d->st_Swing.m_fPrevious, 0.4f);
    // After the swap the value 0.3 lies below the previous 0.4, the case where Rephase keeps the
    // plain arcsine, 0.3047.
    EXPECT_NEAR(a.d->st_Swing.m_fPhase, 0.3046927f, 1e-5f) << "re-phased: asin 0.3, going down";
}

// With the rope flag of its owner the recorder keeps the swing values and
// the node kinds; a rewind brings back those of the moment it reaches.
TEST_F(Rope, TheTimeRecorderRewindsItsValuesAndNodeKinds)
{
    Built& b = Build();
    // Set before the run is built, so the recorder finds the rope's entry with this flag in place.
    b.owner->pst_Extended->uw_RecordFlags = 0x0020;
    RecordedRun run(b.owner);
    ASSERT_NE(run.Recorder().FindEntry(b.owner), nullptr);
    // The turn angle is the game time; node 2 is grabbed from 1 s on.
    run.Record(120, [&](double t) {
        b.d->f_TurnAngle = float(t);
        // Tied to the turn angle, so a restored pair that came from two different moments would be
        // noticed.
        b.d->st_Swing.m_fEnvelope = 2.0f * float(t);
        b.d->pst_Nodes[2].ul_Kind = t >= 1.0 ? 3u : 0u;
    });
    int checked = 0;
    run.Rewind(100, [&](int, double t) {
        // States are sampled every half second: the restored one is at most
        // a sample older than the rewind's time and never newer.
        const double angle = b.d->f_TurnAngle;
        ASSERT_LE(angle, t + 1e-3);
        ASSERT_GT(angle, t - 0.55);
        EXPECT_FLOAT_EQ(b.d->st_Swing.m_fEnvelope, 2.0f * b.d->f_TurnAngle);
        // The kind is judged by the restored angle, not by t: at t = 1.2 the state may date from
        // 0.9, before the grab.
        EXPECT_EQ(b.d->pst_Nodes[2].ul_Kind, angle >= 1.0 ? 3u : 0u) << "at " << angle;
        ++checked;
    });
    // Makes sure the checks inside the callback really ran often enough.
    EXPECT_GT(checked, 60);
    EXPECT_LT(b.d->f_TurnAngle, 0.6f) << "back over the grab";
    EXPECT_EQ(b.d->pst_Nodes[2].ul_Kind, 0u);
}

TEST_F(Rope, BlockFormsAndBadNodes)
{
    for (bool big : {false, true})
        for (uint32_t format : {1u, 4u, 5u})
        {
            // The loader reads by this global, so it must match the byte order the block was
            // written in; it is reset at the end of each round.
            BIG_gb_BigEndian = big;
            contentkit::RopeFields f;
            f.format = format;
            f.period = 2.0f;
            f.amplitude = 0.5f;
            f.damping = 0.2f;
            f.nodes = {{1, 0}, {8, 0}, {4, 3}, {18, 2}};
            MDF_tdst_Modifier* m = LoadOne(NewObject(), 20, contentkit::RopeBlock(f, big ? kBE : kLE));
            auto* d = static_cast<MDF_tdst_Rope*>(m->p_Data);
            ASSERT_EQ(d->ul_NodeCount, 4u);
            EXPECT_EQ(d->pst_Nodes[2].ul_Number, 3u);
            // The period is taken from the block at format 5, the amplitude at 4 and 5. Format 1
            // keeps the defaults for all three: 0.75, pi / 4 and 0.05.
            EXPECT_EQ(d->st_Swing.m_fPeriodFactor, format == 5 ? 2.0f : 0.75f);
            EXPECT_EQ(d->st_Swing.m_fAmplitude, format > 3 ? 0.5f : 0.785398163f);
            EXPECT_EQ(d->f_Damping, format > 2 ? 0.2f : 0.05f);
            MDF_ReinitAll(m->pst_Owner);
            EXPECT_EQ(d->pst_Nodes[2].ul_Kind, uint32_t(MDF_C_RopeFree));
            // Called directly through the descriptor on nodes that have no group to resolve in; it
            // only has to get through.
            m->pst_Desc->pfn_Apply(m, nullptr);  // free points and unresolved nodes
            BIG_gb_BigEndian = 0;
        }
    contentkit::RopeFields f;
    f.nodes = {{0, 0}, {3, 0}};  // kind 3 does not exist
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{20, 0, contentkit::RopeBlock(f, kLE)}}, kLE)), -1);
    f.nodes = {{0, 0}};
    // The block claims 50000 nodes but carries one, and must be refused as a whole.
    f.nodeCountOverride = 50000;
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{20, 0, contentkit::RopeBlock(f, kLE)}}, kLE)), -1);
}
}  // namespace

namespace
{
TEST_F(Rope, TheSwingsTargetHoldAndTurnQuestions)
{
    Built& b = Build();
    MATH_tdst_Vector dir{1, 0, 0};
    MDF_Rope_Grab(b.d, b.nodes[2], &dir);
    // The hold: 3 below a fixed node, else 1.
    EXPECT_EQ(MDF_Rope_GetHoldKind(b.d, b.nodes[2]), 1);
    b.d->pst_Nodes[4].ul_Kind = MDF_C_RopeFixed;
    // Node 4 hangs further down than the held node 2; fixing it changes the answer from 1 to 3.
    EXPECT_EQ(MDF_Rope_GetHoldKind(b.d, b.nodes[2]), 3);
    EXPECT_EQ(MDF_Rope_GetHoldKind(b.d, b.owner), 1) << "no node of the rope";
    b.d->pst_Nodes[4].ul_Kind = MDF_C_RopeMovable;
    // The largest angle: negative and non-finite angles refused.
    for (float angle : {0.5f, -0.1f, std::nanf(""), 0.0f})
    {
        const float was = b.d->st_Swing.m_fAmplitude;
        MDF_Rope_SetSwingTarget(b.d, angle);
        // Any comparison with NaN is false, so both the negative and the NaN case expect the old
        // amplitude, while 0 is accepted.
        EXPECT_EQ(b.d->st_Swing.m_fAmplitude, angle >= 0.0f ? angle : was) << angle;
    }
    MDF_Rope_SetSwingTarget(b.d, 0.785398f);
    // Hanging freely and still: the held node is near; swinging it is not.
    EXPECT_TRUE(b.d->ul_Flags & 0x20u);
    Step(b);
    EXPECT_TRUE(MDF_Rope_IsAnchorNear(b.d, 0.1f));
    EXPECT_FALSE(MDF_Rope_IsAnchorNear(b.d, 0.0f)) << "closer than the distance";
    // A push across the plane turns it toward the push, to the push's side.
    const MATH_tdst_Vector across{0, 1, 0}, against{0, -1, 0};
    MDF_Rope_StartSwingToward(b.d, &across, 2.0f, 0.4f);
    EXPECT_TRUE(b.d->ul_Flags & 0x10u) << "turning";
    EXPECT_EQ(b.d->st_Swing.m_ulActive, 1u);
    EXPECT_FALSE(b.d->ul_Flags & 0x20u) << "swing mode";
    const float side = MDF_Rope_GetTurnSide(b.d);
    // The push is a quarter turn away from the swing plane: pi / 2 over 0.4 * 1.6 = 0.64 gives
    // about 2.454.
    EXPECT_NEAR(std::fabs(side), (kPi / 2) / (0.4f * 1.6f), 1e-4f);
    EXPECT_FALSE(MDF_Rope_IsAnchorNear(b.d, 100.0f)) << "not hanging freely";
    MDF_Rope_Release(b.d);
    // Releasing and grabbing again sets the plane back along x, so the opposite push starts from
    // the same position.
    MDF_Rope_Grab(b.d, b.nodes[2], &dir);
    MDF_Rope_StartSwingToward(b.d, &against, 2.0f, 0.4f);
    // A negative product shows opposite signs without fixing which side is the positive one.
    EXPECT_LT(MDF_Rope_GetTurnSide(b.d) * side, 0.0f) << "the other side";
    // Along the plane only the sense changes, no turn.
    MDF_Rope_Release(b.d);
    MDF_Rope_Grab(b.d, b.nodes[2], &dir);
    const MATH_tdst_Vector back{-1, 0, 0};
    MDF_Rope_StartSwingToward(b.d, &back, 2.0f, 0.4f);
    EXPECT_FALSE(b.d->ul_Flags & 0x10u);
    // The push points straight back along x, so it lies in the plane already and only this sense
    // bit is needed.
    EXPECT_TRUE(b.d->ul_Flags & 0x8u);
}
}  // namespace
