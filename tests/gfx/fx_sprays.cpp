// Debris and spark sprays, the impact-sparks preset and the streak list,
// driven through the effects manager's per-frame pass.

#include <cmath>
#include <cstring>

#include "engine/WORld/WORworld.h"
#include "gfx/FXsprays.h"
#include "gfx/support/EffectFixture.h"

namespace
{

using SprayTest = EffectFixture;

TEST_F(SprayTest, DebrisWithIntervalZeroFillsEveryParticleInOneFrame)
{
    const int32_t id = Make(22);
    ASSERT_GE(id, 0);
    FX_SetEffectInt(list, id, 22100, 10);
    FX_SetEffectFloat(list, id, 22003, 0.0f);
    FX_SetEffectFloat(list, id, 22005, 100.0f);
    EXPECT_EQ(Frame(), 1u);
    auto* p = Data<FX_tdst_Debris>(id);
    EXPECT_EQ(p->l_Live, 10);
    // Each particle takes four points and two triangles, so 10 particles give 40 and 20.
    EXPECT_EQ(Work()->l_NbPoints, 40);
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, 20);
    // Negative counts from scripts are refused.
    FX_SetEffectInt(list, id, 22100, -4);
    EXPECT_EQ(p->l_Count, 10);
}

TEST_F(SprayTest, DebrisBouncesOnTheFloor)
{
    const int32_t id = Make(22);
    FX_SetEffectInt(list, id, 22100, 1);
    // Order matters here: writing the count puts the floor back to its far-below default, so the
    // floor has to be written after the count.
    EXPECT_EQ(Data<FX_tdst_Debris>(id)->f_Floor, -99999997952.0f) << "the count resets the floor";
    FX_SetEffectFloat(list, id, 22004, -0.001f);  // floor
    FX_SetEffectFloat(list, id, 22002, -10.0f);   // gravity
    FX_SetEffectFloat(list, id, 22005, 100.0f);
    const MATH_tdst_Vector v = {1, 2, -10};
    // The same vector goes to both parameters, and the checks below expect the particle to move
    // with exactly that velocity.
    FX_SetEffectVector(list, id, 22201, &v);
    FX_SetEffectVector(list, id, 22202, &v);
    // One step of 0.02 s moves z by -10 x 0.02 = -0.2, below the floor, so the particle bounces in
    // its first frame.
    TIM_gf_FrameTime = 0.02f;
    Frame();
    const FX_tdst_DebrisParticle& q = Data<FX_tdst_Debris>(id)->dst_Particles[0];
    // The particle is put on the floor itself rather than left at -0.2.
    EXPECT_FLOAT_EQ(q.z, -0.001f);
    EXPECT_FLOAT_EQ(q.f_FallSpeed, -0.2f * -0.1f) << "fall speed after the step x -0.1";
    // The bounce halves all three velocity components, and vz keeps its sign. The upward part
    // comes from the fall speed, which turns from -0.2 to +0.02.
    EXPECT_FLOAT_EQ(q.vx, 0.5f);
    EXPECT_FLOAT_EQ(q.vy, 1.0f);
    EXPECT_FLOAT_EQ(q.vz, -5.0f);
    // x moved at the full speed of 1, so the halving comes after the step: 1 x 0.02.
    EXPECT_NEAR(q.x, 0.02f, 1e-6f);
}

TEST_F(SprayTest, SpraysDrawButDoNotMoveWhileTheMainLoopIsStopped)
{
    // Stopped before the sprays exist, so their first pass already runs in that state.
    ENG_gb_Running = 0;
    const int32_t debris = Make(22);
    FX_SetEffectInt(list, debris, 22100, 3);
    FX_SetEffectFloat(list, debris, 22005, 100.0f);
    const MATH_tdst_Vector v = {1, 1, 1};
    FX_SetEffectVector(list, debris, 22201, &v);
    FX_SetEffectVector(list, debris, 22202, &v);
    const int32_t sparks = Make(13);
    FX_SetEffectInt(list, sparks, 13100, 3);
    FX_SetEffectInt(list, sparks, 13106, 3);
    FX_SetEffectFloat(list, sparks, 13009, 1.0f);
    FX_SetEffectFloat(list, sparks, 13010, 1.0f);
    FX_SetEffectFloat(list, sparks, 13003, 10.0f);
    FX_SetEffectFloat(list, sparks, 13004, 10.0f);
    FX_SetEffectVector(list, sparks, 13201, &v);
    FX_SetEffectVector(list, sparks, 13202, &v);
    // Both effects are counted as drawn although time does not act on them.
    EXPECT_EQ(Frame(), 2u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Data<FX_tdst_Debris>(debris)->dst_Particles[i].x, 0.0f);
        EXPECT_EQ(Data<FX_tdst_Sparks>(sparks)->dst_Particles[i].x, 0.0f);
    }
    // A second stopped frame shows that standing still is not just a matter of the first frame
    // after creation.
    EXPECT_EQ(Frame(), 2u);
    EXPECT_EQ(Data<FX_tdst_Debris>(debris)->dst_Particles[0].x, 0.0f);
    // The same nodes move as soon as the loop runs again, so stopping loses no spray.
    ENG_gb_Running = 1;
    Frame();
    EXPECT_GT(Data<FX_tdst_Debris>(debris)->dst_Particles[0].x, 0.0f);
    EXPECT_GT(Data<FX_tdst_Sparks>(sparks)->dst_Particles[0].x, 0.0f);
}

TEST_F(SprayTest, SparksWithNothingToEmitOrShowFinish)
{
    const int32_t id = Make(13);
    FX_SetEffectInt(list, id, 13100, 5);
    FX_SetEffectInt(list, id, 13106, 0);
    EXPECT_EQ(Frame(), 0u);
    // Finishing takes two passes: this one sets the flag and leaves the node readable, the next
    // one removes it. The flag has to be checked between them.
    EXPECT_TRUE(Node(id)->uw_Flags & FX_Cuw_Finished);
    Frame();
    EXPECT_EQ(Node(id), nullptr) << "auto-delete (default flag 8) removes it the next frame";
}

TEST_F(SprayTest, SparksRunOutOfEmissionsThenDieAndFinish)
{
    const int32_t id = Make(13);
    FX_SetEffectInt(list, id, 13100, 4);
    // Fewer emissions than the capacity of 4, so the first frame uses them all: 2 live particles
    // and 0 emissions left.
    FX_SetEffectInt(list, id, 13106, 2);
    FX_SetEffectInt(list, id, 13103, int32_t(0xFFFFFFFF));
    FX_SetEffectInt(list, id, 13104, int32_t(0xFFFFFFFF));
    FX_SetEffectFloat(list, id, 13003, 0.05f);
    FX_SetEffectFloat(list, id, 13004, 0.05f);
    Frame();
    auto* p = Data<FX_tdst_Sparks>(id);
    EXPECT_EQ(p->l_EmissionsLeft, 0);
    EXPECT_EQ(p->l_Live, 2);
    // Stops as soon as the flag appears, because one more frame would remove the node and leave
    // nothing to check. The bound of 10 ends the loop if the spray does not finish.
    for (int i = 0; i < 10 && Node(id) && !(Node(id)->uw_Flags & FX_Cuw_Finished); ++i) Frame();
    ASSERT_NE(Node(id), nullptr);
    EXPECT_TRUE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

TEST_F(SprayTest, ImpactSparksPresetSetsTheFourSprays)
{
    WOR_tdst_World world;
    // A zeroed world has empty effect lists, so what the walk below finds was put there by the
    // preset.
    std::memset(&world, 0, sizeof world);
    // The world is a local, so the global pointer must be put back before this function returns.
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    WOR_gpst_CurrentWorld = &world;
    MATH_tdst_Vector p = {1, 2, 3};
    // With s = 2 and T = 0.5, r is 2. The checks below then work out as gravity -2.5 x 4 = -10,
    // interval 0.0005, top speed 0.5 x 2 x 2 = 2 and growth damping 1 - 0.2 = 0.8.
    const float s = 2.0f, T = 0.5f, r = 1.0f / T;
    // Takes the point by address and changes it: z goes from 3 to 3.1, and the sources and the
    // floor are measured from the raised value.
    FX_CreateImpactSparks(s, T, &p, owner, nullptr);
    EXPECT_FLOAT_EQ(p.z, 3.1f) << "the caller's point is raised";
    int n = 0;
    bool sawSecond = false;
    for (FX_tdst_Effect* e = world.apst_EffectLists[FX_Cl_ObjectList]; e; e = e->pst_Next, ++n)
    {
        EXPECT_EQ(e->uc_Type, 13);
        EXPECT_EQ(e->uw_Flags & 0x5, 0x5) << "visible, depth handling";
        EXPECT_EQ(e->pst_Owner, owner);
        auto* q = static_cast<FX_tdst_Sparks*>(e->p_Data);
        // All emissions are still to come, as no frame has run.
        EXPECT_EQ(q->l_EmissionsLeft, q->l_Count);
        EXPECT_FLOAT_EQ(q->st_Source.z, 3.1f);
        // The count of 80 picks out the one spray whose values are checked in full. The continue
        // still runs ++n, so every spray is counted.
        if (q->l_Count != 80) continue;
        sawSecond = true;
        EXPECT_EQ(q->l_Material, 2);
        EXPECT_EQ(q->ul_StartColour, 0xFFFFFFFFu);
        EXPECT_EQ(q->ul_EndColour, 0u);
        EXPECT_FLOAT_EQ(q->f_Gravity, -2.5f * r * r);
        EXPECT_FLOAT_EQ(q->f_Interval, 0.001f * T);
        EXPECT_FLOAT_EQ(q->f_Floor, 3.1f - 0.5f);
        EXPECT_FLOAT_EQ(q->f_SizeMin, 0.002f * s);
        EXPECT_FLOAT_EQ(q->f_SpeedMax, 0.5f * s * r);
        EXPECT_FLOAT_EQ(q->f_GrowthDamping, 1.0f - 0.1f * r);
        EXPECT_FLOAT_EQ(q->st_Drag.z, 1.0f - 0.0001f * r);
        EXPECT_FLOAT_EQ(q->f_Span1, 2.0f * T);
        EXPECT_FLOAT_EQ(q->st_DirectionMax.z, 2.0f);
    }
    EXPECT_EQ(n, 4);
    // Without this, the detailed checks would pass unnoticed if no spray had a count of 80.
    EXPECT_TRUE(sawSecond);
    // The sprays hang on a list inside the local world, so they are destroyed before it goes out
    // of scope.
    FX_DestroyAll(&world.apst_EffectLists[FX_Cl_ObjectList], 0);
    WOR_gpst_CurrentWorld = saved;
}

TEST_F(SprayTest, StreakAddedAtCapacityRestartsTheLastStreak)
{
    const int32_t id = Make(10);
    FX_SetEffectInt(list, id, 10100, 2);
    // Each write to 10102 adds a streak, whatever number is written; 10100 before it sets the
    // capacity to 2.
    FX_SetEffectInt(list, id, 10102, 0);
    FX_SetEffectFloat(list, id, 10000, 10.0f);
    const MATH_tdst_Vector v = {1, 0, 0};
    FX_SetEffectVector(list, id, 10201, &v);
    FX_SetEffectFloat(list, id, 10001, 1.0f);
    FX_SetEffectFloat(list, id, 10002, 1.0f);
    FX_SetEffectFloat(list, id, 10003, 0.1f);
    TIM_gf_FrameTime = 0.5f;
    EXPECT_EQ(Frame(), 1u);
    auto* p = Data<FX_tdst_Streaks>(id);
    EXPECT_FLOAT_EQ(p->dst_Streaks[0].f_Age, 0.5f);
    EXPECT_FLOAT_EQ(p->dst_Streaks[0].st_Position.x, 0.5f);
    FX_SetEffectInt(list, id, 10102, 0);
    FX_SetEffectFloat(list, id, 10000, 10.0f);
    // The first streak is now 1 s old and the second 0.5 s, so the ages tell them apart in the
    // checks that follow.
    Frame();
    EXPECT_EQ(p->l_Count, 2);
    EXPECT_FLOAT_EQ(p->dst_Streaks[1].f_Age, 0.5f);
    // A third addition does not grow the list: the last streak starts again at age 0, and the
    // first keeps its 1 s.
    FX_SetEffectInt(list, id, 10102, 0);  // at capacity
    EXPECT_EQ(p->l_Count, 2);
    EXPECT_FLOAT_EQ(p->dst_Streaks[1].f_Age, 0.0f);
    EXPECT_FLOAT_EQ(p->dst_Streaks[0].f_Age, 1.0f);
    // One triangle per streak: base + S, base + S + D, base + D with D
    // pointing back along the motion.
    Frame();
    const MATH_tdst_Vector* pts = Work()->dst_Point;
    EXPECT_EQ(Work()->dst_Element[0].l_NbTriangles, 2);
    // Points 0 and 1 are base + S and base + S + D, so the difference leaves D alone: -1 along x
    // for a streak moving towards +x.
    EXPECT_NEAR(pts[1].x - pts[0].x, -1.0f, 1e-5f);
    // Streaks outlive their lifetime and are removed; the list never finishes.
    TIM_gf_FrameTime = 20.0f;
    Frame();
    EXPECT_EQ(p->l_Count, 0);
    // An empty list draws nothing but stays unfinished, so its node is kept.
    EXPECT_EQ(Frame(), 0u);
    EXPECT_FALSE(Node(id)->uw_Flags & FX_Cuw_Finished);
}

}  // namespace
