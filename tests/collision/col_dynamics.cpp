// The dynamics step (fathers first, forces and friction, targets, facing,
// time scale) and the responses to collision reports (superseding, slides,
// bounces, impulses).

#include "PhysicsScene.h"

#include <cmath>
#include <random>

#include "ai/functions/AIFtime.h"
#include "collision/COLpair.h"
#include "collision/DYNrigid.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
using namespace phys;

// At this frame time a speed of 60 is one unit a frame, which the expected positions below rely
// on.
constexpr float kDt = 1.0f / 60.0f;

// The child is created first and so stands before its father in the table. Stepping in plain table
// order would place the child from the father's old position. The test expects the father to be
// moved first, and not a second time when its own entry is reached.
TEST(DynamicsStep, FatherLaterInTheTableIsSteppedFirstAndOnce)
{
    Scene s;
    OBJ_tdst_GameObject* child = s.Object(OBJ_C_IdentityFlag_Dyna | OBJ_C_IdentityFlag_Hierarchy, {0, 0, 1});
    OBJ_tdst_GameObject* father = s.Object(OBJ_C_IdentityFlag_Dyna, {0, 0, 0});
    child->pst_Base->pst_Hierarchy->pst_Father = father;
    MATH_SetIdentityMatrix(&child->pst_Base->pst_Hierarchy->st_LocalMatrix);
    child->pst_Base->pst_Hierarchy->st_LocalMatrix.T = {0, 0, 1};
    child->pst_Base->pst_Hierarchy->st_LocalMatrix.lType |= MATH_Cul_TypeTranslation;
    // Without forces and speed averaging the displacement is just speed times frame time: 60 *
    // 1/60 = 1.
    for (OBJ_tdst_GameObject* o : {child, father})
        Scene::Dyn(o)->ul_Flags = DYN_C_Active | DYN_C_NoForces | DYN_C_NoSpeedAveraging;
    const V v = {60, 0, 0};
    DYN_SetSpeedVector(Scene::Dyn(father), &v);
    // Cleared so that the value checked at the end comes from this one call.
    s.world.aul_FrameCounters[1] = 0;
    DYN_ComputeWorldDynamics(&s.world);
    EXPECT_FLOAT_EQ(Scene::Pos(father).x, 1.0f) << "stepped once";
    EXPECT_FLOAT_EQ(Scene::Pos(child).x, 1.0f) << "the child follows the father that moved first";
    EXPECT_EQ(s.world.aul_FrameCounters[1], 1u);
}

// A bare dynamics record whose position pointer leads to a member of the fixture, so forces can be
// integrated without a game object. Tests that need a whole step create their own object and use
// its record instead.
struct StepRecord : public ::testing::Test
{
    DYN_tdst_Dynamics* d = DYN_New();
    V position{};
    void SetUp() override
    {
        const V zero{};
        DYN_Init(d, DYN_C_Active | DYN_C_HasForces, 1.0f, 1e30f, 1e30f, &zero, &position);
        // Writing through pst_Forces is possible because DYN_C_HasForces was among the flags given
        // to DYN_Init.
        d->pst_Forces->st_Gravity = {0, 0, -10};
    }
    void TearDown() override { DYN_Free(d); }
};

TEST_F(StepRecord, SmallFrictionIntegratesLinearlyLargeApproachesExponentially)
{
    // With friction this small the step is linear: -1 - 10/60, about -1.167. The friction of 1
    // used below takes the exponential form: with e = exp(-1/60), about 0.9835, the result is -10
    // + 9e, about -1.149.
    d->pst_Forces->af_Friction[0] = 0.00005f;
    d->st_Momentum = {0, 0, -1};
    DYN_IntegrateForces(d, kDt, d->ul_Flags);
    EXPECT_FLOAT_EQ(d->st_Momentum.z, -1.0f - 10.0f * kDt);
    EXPECT_FLOAT_EQ(d->st_Force.z, -10.0f);
    d->pst_Forces->af_Friction[0] = 1.0f;
    // The first integration changed the momentum, so it is set again to give both forms the same
    // start.
    d->st_Momentum = {0, 0, -1};
    DYN_IntegrateForces(d, kDt, d->ul_Flags);
    const float e = std::exp(-kDt);
    EXPECT_FLOAT_EQ(d->st_Momentum.z, -10.0f - e * (-10.0f + 1.0f)) << "towards the terminal momentum F / k";
}

TEST_F(StepRecord, AllForceTermsOffKeepsTheMomentum)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Dyna);
    DYN_tdst_Dynamics* r = Scene::Dyn(o);
    DYN_SetFlags(r, DYN_C_Active | DYN_C_HasForces | DYN_C_NoGravity | DYN_C_NoForce2 | DYN_C_NoForce3, r->ul_Flags);
    // Gravity gets a real value on purpose: if the flag that turns it off were ignored, the z
    // momentum would change and the test would fail.
    r->pst_Forces->st_Gravity = {0, 0, -10};
    r->st_Momentum = {1, 2, 3};
    DYN_StepObject(o);
    EXPECT_EQ(r->st_Momentum.x, 1.0f);
    EXPECT_EQ(r->st_Momentum.z, 3.0f);
    OBJ_GameObject_Remove(o, false);
}

TEST_F(StepRecord, StepThatWouldPassTheTargetStopsOnIt)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Dyna);
    DYN_tdst_Dynamics* r = Scene::Dyn(o);
    r->ul_Flags = DYN_C_Active | DYN_C_NoForces | DYN_C_StopAtTarget;
    r->st_Target = {1.25f, 0, 0};
    const V fast = {120, 0, 0};  // two units a frame
    DYN_SetSpeedVector(r, &fast);
    TIM_gf_FrameTime = kDt;
    DYN_StepObject(o);
    // An exact comparison, since 1.25 has an exact float value: the body has to land on the target
    // itself, not merely near it.
    EXPECT_EQ(o->pst_Matrices[0].T.x, 1.25f);
    OBJ_GameObject_Remove(o, false);
}

TEST_F(StepRecord, SlowBodyIsNotTurnedAndTimeScaleHalvesTheStep)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Dyna);
    DYN_tdst_Dynamics* r = Scene::Dyn(o);
    r->ul_Flags = DYN_C_Active | DYN_C_NoForces | DYN_C_FaceMotion;
    // A momentum of about 0.007 is too small to give a dependable facing. The whole matrix is
    // compared byte by byte, so a change to its type flags would be noticed as well.
    r->st_Momentum = {0.005f, 0.005f, 0};
    const MATH_tdst_Matrix before = o->pst_Matrices[0];
    DYN_OrientAlongSpeed(o, r, r->ul_Flags, kDt);
    EXPECT_EQ(std::memcmp(&before, &o->pst_Matrices[0], sizeof before), 0);

    r->ul_Flags = DYN_C_Active | DYN_C_NoForces | DYN_C_IgnoreTimeScale | DYN_C_NoSpeedAveraging;
    const V v = {60, 0, 0};
    DYN_SetSpeedVector(r, &v);
    // A scale of 2 halves the step of a body that ignores the time scale: 60 * 1/120 = 0.5. The
    // scale is a global, so it is put back to 1 straight after the step, before the checks and
    // later tests.
    AI_gf_TimeScale = 2.0f;
    TIM_gf_FrameTime = kDt;
    DYN_StepObject(o);
    AI_gf_TimeScale = 1.0f;
    EXPECT_FLOAT_EQ(o->pst_Matrices[0].T.x, 0.5f);
    EXPECT_FLOAT_EQ(TIM_gf_FrameTime, kDt) << "the frame time comes back";
    OBJ_GameObject_Remove(o, false);
}

// ------------------------------------------------------------ responses

struct Responses : public ::testing::Test
{
    Scene s;
    OBJ_tdst_GameObject* ball = nullptr;
    OBJ_tdst_GameObject* wall = nullptr;
    void SetUp() override
    {
        // The ball hangs at z 5, well clear of the floor mesh. The contacts in these tests are the
        // ones written by Add, which gives exact control over normals and flags.
        ball = s.Ball({0, 0, 5}, 1.0f, true, false);
        wall = s.MeshObject(Mesh::Floor(10, 1));
        s.world.ul_NbReports = 0;
    }
    // Appends a hand-made report to the world's list, with the ball against the wall unless other
    // objects are given. The normal points from B towards A. In these tests flags 0x61 go with a
    // floor contact and 0xA1 with a wall contact. There is no check against the size of the report
    // array.
    void Add(uint32_t flags, V normal, OBJ_tdst_GameObject* a = nullptr, OBJ_tdst_GameObject* b = nullptr)
    {
        COL_tdst_Report& r = s.world.pst_CollisionReports[s.world.ul_NbReports++];
        r = COL_tdst_Report{};
        r.pst_A = a ? a : ball;
        r.pst_B = b ? b : wall;
        r.st_Normal = normal;
        r.ul_Flags = flags;
    }
    void Slope(float slide, float bounce)
    {
        DYN_tdst_Dynamics* d = Scene::Dyn(ball);
        // The flag goes through DYN_SetFlags, given the old flags as well, because that call also
        // brings the optional records into line with the flags. Setting the bit alone would not
        // provide the pst_Slope written next.
        DYN_SetFlags(d, d->ul_Flags | DYN_C_HasSlope, d->ul_Flags);
        d->pst_Slope->f_Slide = slide;
        d->pst_Slope->f_Bounce = bounce;
    }
    void Speed(V v) { DYN_SetSpeedVector(Scene::Dyn(ball), &v); }
};

TEST_F(Responses, OnlyTheLastReportOfAPairAndKindActs)
{
    // The first report opposes the motion most, so the ordering keeps it
    // first; then only the later one acts (both would stop the body).
    Slope(1.0f, 0.0f);
    Speed({0, 0, -5});
    Add(0x61, {0, 0, 1});
    // The speed along this normal is -5 * 0.8 = -4. Taking that part out of (0, 0, -5) leaves
    // (2.4, 0, -1.8). Had the first report acted, z would have become 0 instead.
    Add(0x61, {0.6f, 0, 0.8f});
    COL_ProcessReports(&s.world, 0);
    const V v = Scene::Speed(ball);
    EXPECT_FLOAT_EQ(v.x, 2.4f);
    EXPECT_FLOAT_EQ(v.z, -1.8f);
}

TEST_F(Responses, WallAgainstAStaticPartnerSlidesHorizontally)
{
    Slope(1.0f, 0.0f);
    Speed({-3, 0, -5});
    // Flattened to the horizontal, the normal becomes (1, 0, 0), so just the x speed is removed
    // and the fall of -5 stays. The tilted normal would have slowed the fall to -0.36 and left an
    // x speed of 0.48.
    Add(0xA1, {0.6f, 0, 0.8f});
    COL_ProcessReports(&s.world, 0);
    const V v = Scene::Speed(ball);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.z, -5.0f) << "the wall's normal lost its height";
}

TEST_F(Responses, WithoutSlopeRecordTheBodyStopsDeadMovingAwayItKeepsItsSpeed)
{
    Speed({2, 0, -5});
    Add(0x61, {0, 0, 1});
    COL_ProcessReports(&s.world, 0);
    EXPECT_EQ(Len(Scene::Speed(ball)), 0.0f);
    // No new report is added: the second call works on the one already in the list. Its normal now
    // agrees with the motion, so there is nothing to stop.
    Speed({2, 0, 5});
    COL_ProcessReports(&s.world, 0);
    EXPECT_FLOAT_EQ(Scene::Speed(ball).z, 5.0f);
}

TEST_F(Responses, SmallBouncesAreDropped)
{
    // A factor of 0.5 turns 5 into a rebound of 2.5. A factor of 0.001 would give 0.005, which is
    // dropped to zero so that a resting body does not keep hopping.
    for (float bounce : {0.001f, 0.5f})
    {
        Slope(1.0f, bounce);
        Speed({0, 0, -5});
        s.world.ul_NbReports = 0;
        Add(0x61, {0, 0, 1});
        COL_ProcessReports(&s.world, 0);
        EXPECT_FLOAT_EQ(Scene::Speed(ball).z, bounce > 0.01f ? 2.5f : 0.0f) << "bounce " << bounce;
    }
}

TEST_F(Responses, PushablePartnersExchangeAnImpulse)
{
    OBJ_tdst_GameObject* crate = s.Ball({2, 0, 5}, 1.0f, true, false);
    for (int both = 0; both < 2; ++both)
    {
        // The crate starts inactive, so the check for DYN_C_Active below shows that the push wakes
        // it.
        Scene::Dyn(crate)->ul_Flags = (Scene::Dyn(crate)->ul_Flags & ~DYN_C_Active) | DYN_C_Pushable;
        Scene::Dyn(ball)->ul_Flags = both ? (Scene::Dyn(ball)->ul_Flags | DYN_C_Pushable)
                                          : (Scene::Dyn(ball)->ul_Flags & ~DYN_C_Pushable);
        const V zero{};
        DYN_SetSpeedVector(Scene::Dyn(crate), &zero);
        Speed({4, 3, 0});
        s.world.ul_NbReports = 0;
        // The normal points from the crate to the ball, against the ball's speed of 4 in x. The
        // ball's y speed of 3 lies across the normal, so it tells the two responses apart: an
        // impulse leaves it, a dead stop clears it.
        Add(0xA1, {-1, 0, 0}, ball, crate);
        COL_ProcessReports(&s.world, 0);
        EXPECT_TRUE(Scene::Dyn(crate)->ul_Flags & DYN_C_Active);
        EXPECT_FLOAT_EQ(Scene::Speed(crate).x, 4.0f) << "j = 4 with no rotation records";
        // Both pushable: the ball keeps what the impulse leaves it. Alone
        // pushable, the crate takes the impulse and the ball gets its
        // single-body response (stopped dead, no slope record).
        EXPECT_FLOAT_EQ(Scene::Speed(ball).x, 0.0f);
        EXPECT_FLOAT_EQ(Scene::Speed(ball).y, both ? 3.0f : 0.0f) << "both " << both;
    }
}

TEST(Impulse, BodiesWithoutRotationAtRelativeSpeedTwo)
{
    COL_tdst_ImpulseBody a{}, b{};
    a.st_Speed = {-1, 0, 0};
    a.f_InvMass = 0.5f;
    b.st_Speed = {1, 0, 0};
    b.f_InvMass = 0.25f;
    // The normal points from the second body to the first. The first moves against it and the
    // second along it, so they close at 2. Each speed then changes by 2 times the inverse mass:
    // the first goes from -1 to 0, the second from 1 to 0.5.
    const V n = {1, 0, 0};
    V va, vb;
    COL_ComputePairImpulse(&a, &b, &n, 0, &va, &vb);
    EXPECT_FLOAT_EQ(va.x, -1.0f + 2.0f * 0.5f) << "j = 2, k = 0";
    EXPECT_FLOAT_EQ(vb.x, 1.0f - 2.0f * 0.25f);
    // With the bodies swapped and the normal kept, the same speeds lead apart, so no impulse is
    // due.
    COL_ComputePairImpulse(&b, &a, &n, 0, &va, &vb);
    EXPECT_EQ(va.x, 1.0f) << "separating bodies keep their speeds";
    EXPECT_EQ(vb.x, -1.0f);
}

// Whatever the size of the impulse, it acts on both bodies in opposite directions, so the summed
// linear momentum must stay the same. Odd cases add spin, lever and inertia, while even ones leave
// the spin pointer null. Every third case passes 1 for the option after the normal.
TEST(Impulse, LinearMomentumIsConservedOverRandomPairs)
{
    std::mt19937 rng(28);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), m(0.2f, 5.0f);
    auto vec = [&](float k) { return V{k * u(rng), k * u(rng), k * u(rng)}; };
    for (int i = 0; i < 10000; ++i)
    {
        COL_tdst_ImpulseBody body[2]{};
        // Declared outside the inner loop because the bodies keep pointers into it until the
        // impulse has been computed.
        V spin[2];
        for (int k = 0; k < 2; ++k)
        {
            body[k].st_Speed = vec(10.0f);
            body[k].f_InvMass = 1.0f / m(rng);
            if (i % 2)
            {
                spin[k] = vec(3.0f);
                body[k].pst_Spin = &spin[k];
                body[k].st_Lever = vec(1.0f);
                MATH_SetIdentityMatrix(&body[k].st_InvInertia);
                MATH_ScaleVector(&body[k].st_InvInertia.I, &body[k].st_InvInertia.I, m(rng));
                MATH_ScaleVector(&body[k].st_InvInertia.J, &body[k].st_InvInertia.J, m(rng));
                MATH_ScaleVector(&body[k].st_InvInertia.K, &body[k].st_InvInertia.K, m(rng));
            }
        }
        V n = vec(1.0f);
        MATH_NormalizeEqualVectorSafe(&n);
        V va, vb;
        COL_ComputePairImpulse(&body[0], &body[1], &n, i % 3 == 0, &va, &vb);
        const float ma = 1.0f / body[0].f_InvMass, mb = 1.0f / body[1].f_InvMass;
        // The components are read by index from the address of x, which relies on x, y and z lying
        // next to each other in the vector.
        const float* before0 = &body[0].st_Speed.x;
        const float* before1 = &body[1].st_Speed.x;
        for (int c = 0; c < 3; ++c)
        {
            const double p0 = double(ma) * before0[c] + double(mb) * before1[c];
            const double p1 = double(ma) * (&va.x)[c] + double(mb) * (&vb.x)[c];
            // The allowed error grows with the momentum and with the masses, because float
            // rounding of speeds up to about 10 is multiplied by masses up to 5 each.
            ASSERT_NEAR(p1, p0, 1e-3 * (1.0 + std::fabs(p0) + 10.0 * (ma + mb))) << "pair " << i << " axis " << c;
        }
    }
}

}  // namespace

namespace
{
using namespace phys;

// A rotating ball of radius 1 whose centre is at z 1, with one floor report already in the list
// and no partner object. The report stands in for a collision pass, so the tests can call the
// rotation functions directly.
struct RestingBody : public ::testing::Test
{
    Scene s;
    OBJ_tdst_GameObject* body = nullptr;
    void SetUp() override
    {
        body = s.Ball({0, 0, 1}, 1.0f, true, false);
        DYN_tdst_Dynamics* d = Scene::Dyn(body);
        DYN_SetFlags(d, d->ul_Flags | DYN_C_Rotating, d->ul_Flags);
        COL_tdst_Report& r = s.world.pst_CollisionReports[0];
        r = COL_tdst_Report{};
        r.pst_A = body;
        r.st_Normal = {0, 0, 1};
        r.ul_Flags = 0x61;
        s.world.ul_NbReports = 1;
    }
};

TEST_F(RestingBody, TipOverEdgeRefusesAnInertiaNoBoxCanHave)
{
    DYN_tdst_Rotation* r = Scene::Dyn(body)->pst_Rotation;
    MATH_SetIdentityMatrix(&r->st_Inertia);
    // For a solid box this sum is proportional to the square of its z size and cannot be negative.
    // Here it is 1 + 1 - 5 = -3, so the call has to return 0 before it touches torque or speed.
    r->st_Inertia.K.z = 5.0f;  // Ixx + Iyy - Izz < 0
    r->st_Spin = {0, 0, 0};
    const V before = Scene::Speed(body);
    EXPECT_EQ(DYN_TipOverEdge(body, 1.0f, 1.0f), 0);
    EXPECT_EQ(Len(r->st_Torque), 0.0f);
    EXPECT_EQ(Scene::Speed(body).x, before.x);
}

TEST_F(RestingBody, SpinTurnsAboutTheAxisThatBringsTheBodyUpright)
{
    const float c = std::cos(0.2f), sn = std::sin(0.2f);
    MATH_tdst_Matrix& m = body->pst_Matrices[0];
    m.I = {1, 0, 0};
    m.J = {0, c, sn};
    m.K = {0, -sn, c};
    m.lType |= MATH_Cul_TypeRotation;
    DYN_tdst_Rotation* r = Scene::Dyn(body)->pst_Rotation;
    // The body's up axis leans 0.2 radians towards -y. Crossing it with the world's up gives the
    // direction -x, the axis that lifts it upright. The spin keeps its size of 2 and changes
    // direction, to (-2, 0, 0).
    r->st_Spin = {0, 2, 0};
    EXPECT_EQ(DYN_AlignSpinToVertical(body), 1);
    EXPECT_TRUE(r->uc_Flags & 0x01);
    EXPECT_NEAR(r->st_Spin.x, -2.0f, 1e-5f);
    EXPECT_NEAR(r->st_Spin.y, 0.0f, 1e-5f);
    s.world.ul_NbReports = 0;
    EXPECT_EQ(DYN_AlignSpinToVertical(body), 0) << "no floor report: nothing";
}

TEST_F(RestingBody, ActiveRecordWithoutForcesUsesItsSpeedAndTheWorldUp)
{
    DYN_tdst_Dynamics* d = Scene::Dyn(body);
    // The new flags leave out DYN_C_HasForces, so DYN_SetFlags is expected to leave the record
    // without forces. The contact test then has no gravity to read an up direction from.
    DYN_SetFlags(d, DYN_C_Active | DYN_C_UseForce, d->ul_Flags);
    ASSERT_EQ(d->pst_Forces, nullptr);
    const V v = {0, 0, -120};  // two units a frame: the swept form
    DYN_SetSpeedVector(d, &v);
    OBJ_tdst_GameObject* floor = s.MeshObject(Mesh::Floor(10, 1));
    // The zone matrix holds the earlier position and the object's matrix the present one. The 2
    // units between them match a speed of -120 over one frame, so the data describe a single
    // consistent sweep.
    Scene::Zones(body)->pst_Matrix->T = {3, -3, 2.5f};
    Scene::Pos(body) = {3, -3, 0.5f};
    s.world.ul_NbReports = 0;
    COL_tdst_Context& c = COL_gst_Context;
    c.pst_World = &s.world;
    // The context is a global shared with other code, so its counters are cleared before the pair
    // is set. Otherwise values left by an earlier pass would carry over into this test.
    c.ul_NbReports = 0;
    c.uc_NbRetests = 0;
    COL_Context_SetPair(body, floor);
    COL_TestPair(&c);
    ASSERT_EQ(s.Count(), 1u);
    EXPECT_TRUE(s.Report(0).ul_Flags & 0x40);
    EXPECT_EQ(c.pst_Up->z, 1.0f);
    EXPECT_EQ(c.st_Motion.z, -120.0f) << "the speed in the floor's frame";
}

}  // namespace
