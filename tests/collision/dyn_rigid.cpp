// Rigid-body operations of the dynamics record: speed limits, friction,
// speed across gravity, spin about the centre of mass and the snap upright,
// inertia from zones, constraints and the still test.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "collision/COLcontext.h"
#include "collision/COLreport.h"
#include "collision/COLzone.h"
#include "collision/DYNrigid.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"

namespace
{
typedef MATH_tdst_Vector V;

::testing::AssertionResult Near(const V& want, const V& got, float tol = 1e-5f)
{
    // The bound applies to each component separately and includes the tolerance itself. A NaN
    // makes its comparison false, so it is reported as a mismatch.
    if (std::fabs(want.x - got.x) <= tol && std::fabs(want.y - got.y) <= tol && std::fabs(want.z - got.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want (" << want.x << ", " << want.y << ", " << want.z << ") got ("
                                         << got.x << ", " << got.y << ", " << got.z << ")";
}

// Works on a real object instead of a bare record, because rotation, zones and the still test need
// its matrix. The record belongs to the object, so TearDown removes only the object.
struct Body : public ::testing::Test
{
    OBJ_tdst_GameObject* o = nullptr;
    DYN_tdst_Dynamics* d = nullptr;
    void SetUp() override
    {
        o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_Dyna | OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        d = DYN_GetObjectDynamics(o);
    }
    void TearDown() override { OBJ_GameObject_Remove(o, false); }
    // Speed is derived from momentum and the current inverse mass. A test that changes f_InvMass
    // must do so before SetSpeed, or the speed read back will differ from the one set.
    V Speed()
    {
        V v;
        DYN_GetSpeedVector(d, &v);
        return v;
    }
    void SetSpeed(V v) { DYN_SetSpeedVector(d, &v); }
    // The flag has to be set before pst_Forces is used, as the record exists only while it is.
    // Other flags are passed on unchanged, and a second call keeps the record and replaces just
    // the gravity.
    void Forces(V gravity)
    {
        DYN_SetFlags(d, d->ul_Flags | DYN_C_HasForces, d->ul_Flags);
        d->pst_Forces->st_Gravity = gravity;
    }
};

TEST_F(Body, SpeedLimits)
{
    d->f_InvMass = 0.5f;
    d->f_SpeedLimit = d->f_VerticalSpeedLimit = 5;
    SetSpeed({6, 8, 0});
    // Speed (6, 8, 0) has length 10, twice the limit, so it is halved to (3, 4, 0). The mass is 1
    // / 0.5 = 2, which makes the momentum (6, 8, 0) again.
    DYN_ClampSpeed(d);
    EXPECT_TRUE(Near({3, 4, 0}, Speed()));
    EXPECT_TRUE(Near({6, 8, 0}, d->st_Momentum)) << "momentum is speed x mass";
    d->f_VerticalSpeedLimit = 100;
    Forces({0, 0, -10});
    // With gravity along z the two limits act on separate parts. The part across gravity, length
    // 10, is cut to 5, while the vertical 20 stays under its limit of 100.
    SetSpeed({6, 8, -20});
    DYN_ClampSpeed(d);
    EXPECT_TRUE(Near({3, 4, -20}, Speed()));
    d->f_VerticalSpeedLimit = 10;
    // Now the part across is only 0.5 long and passes, while the vertical 20 is cut to 10 with its
    // sign kept.
    SetSpeed({0.3f, 0.4f, -20});
    DYN_ClampSpeed(d);
    EXPECT_TRUE(Near({0.3f, 0.4f, -10}, Speed())) << "only the vertical part was over";
    // A zero vector gives no vertical direction to split along, so f_SpeedLimit applies to the
    // full speed.
    d->pst_Forces->st_Gravity = {0, 0, 0};
    SetSpeed({6, 8, 0});
    DYN_ClampSpeed(d);
    EXPECT_TRUE(Near({3, 4, 0}, Speed())) << "zero gravity: the whole speed is across";
}

TEST_F(Body, PerAxisFriction)
{
    Forces({0, 0, 0});
    // The object turned a quarter about z: its x axis is the world's y.
    MATH_tdst_Matrix* m = o->pst_Matrices;
    m->I = {0, 1, 0};
    m->J = {-1, 0, 0};
    // The axes were written by hand, so the type word must also say that the matrix holds a
    // rotation.
    m->lType |= MATH_Cul_TypeRotation;
    d->f_InvMass = 1;
    d->st_Force = {3, 4, 5};  // local (4, -3, 5)
    // Friction acts per local axis. Zero means plain growth by force x dt, which needs its own
    // case since the general form divides by the friction. Otherwise the momentum approaches force
    // / friction exponentially.
    d->pst_Forces->af_Friction[0] = 0;
    d->pst_Forces->af_Friction[1] = 2;
    d->pst_Forces->af_Friction[2] = 0;
    d->st_Momentum = {0, 0, 0};
    const float dt = 0.1f;
    DYN_IntegratePerAxisFriction(d, dt);
    // local x (world y): linear, 4 dt; local y (world -x): target -3 / 2.
    const float y = -1.5f - (-1.5f - 0) * std::exp(-2 * dt);
    // The local y result, about -0.27, goes back to world x with its sign turned, because local y
    // points along world -x.
    EXPECT_TRUE(Near({-y, 4 * dt, 5 * dt}, d->st_Momentum));
    // The force is not used up by a step: after 201 steps the axis without friction has reached 4
    // x 0.1 x 201 = 80.4, while the other has settled at 1.5.
    for (int i = 0; i < 200; ++i) DYN_IntegratePerAxisFriction(d, dt);
    EXPECT_NEAR(d->st_Momentum.x, 1.5f, 1e-4f) << "approaches force / 2";
    EXPECT_NEAR(d->st_Momentum.y, 4 * dt * 201, 1e-3f);
}

TEST_F(Body, SpeedAcrossGravityAndKeepingTheVerticalPart)
{
    d->f_InvMass = 0.25f;
    Forces({0, 0, -9.8f});
    const V v = {1, 2, 3};
    DYN_SetSpeedAcrossGravity(d, &v);
    EXPECT_TRUE(Near({4, 8, 0}, d->st_Momentum)) << "(1, 2, 0) x mass";
    SetSpeed({0, 0, -7});
    // The given vertical part is added to the present one instead of being dropped: -7 + 3 = -4.
    // The parts across gravity are replaced.
    DYN_SetSpeedKeepVertical(d, &v);
    EXPECT_TRUE(Near({1, 2, -4}, Speed()));
    // The flag overrides the gravity vector, which is still stored in the forces record.
    d->ul_Flags |= DYN_C_NoGravity;
    DYN_SetSpeedAcrossGravity(d, &v);
    EXPECT_TRUE(Near(v, Speed())) << "no gravity: the speed as given";
}

TEST_F(Body, FrictionForSpeedRefusesDegenerateRequests)
{
    Forces({0, 0, 0});
    d->f_InvMass = 1;
    SetSpeed({10, 0, 0});
    // Values no successful call would leave, so a write to the outputs, or its absence, can be
    // seen.
    float k = -1;
    V f = {9, 9, 9};
    // Lengths are compared, not directions: `same` points along y while the body moves along x,
    // yet both are 10 long and it counts as equal.
    const V target = {0, 4, 0}, same = {0, 10, 0}, none = {0, 0, 0};
    ASSERT_TRUE(DYN_SetFrictionForSpeed(d, &k, &f, &target, 2));
    // Speed 10 and target 4 differ by 6, so k is -ln(4 / 6 / 11) / 2, about 1.40. The force is
    // target x k, which balances friction k exactly at speed 4 for a mass of 1.
    EXPECT_NEAR(k, -std::log(4.0f / 6.0f / 11.0f) / 2.0f, 1e-5f);
    EXPECT_TRUE(Near({0, 4 * k, 0}, f));
    EXPECT_EQ(d->pst_Forces->af_Friction[0], k);
    EXPECT_TRUE(Near(f, d->pst_Forces->st_Force2));
    // The inverse question: the stored force has length 4k, so a limit of 4 gives k back.
    EXPECT_NEAR(DYN_GetFrictionForMaxSpeed(d, 4), k, 1e-5f);
    EXPECT_EQ(DYN_GetFrictionForMaxSpeed(d, 0), 0.0f) << "a zero limit";
    const struct
    {
        const V* target;
        float time;
        const char* what;
    } refused[] = {{&same, 2, "target equal to the speed"}, {&none, 2, "zero target"}, {&target, 0, "zero time"}};
    // Each request would break the formula: equal lengths divide by a zero difference, a zero
    // target takes the logarithm of zero, and a zero time divides by zero. A refusal leaves k
    // alone and the stored friction finite.
    for (const auto& r : refused)
    {
        k = -1;
        EXPECT_FALSE(DYN_SetFrictionForSpeed(d, &k, &f, r.target, r.time)) << r.what;
        EXPECT_EQ(k, -1) << r.what;
        EXPECT_TRUE(std::isfinite(d->pst_Forces->af_Friction[0])) << r.what;
    }
    DYN_SetFlags(d, d->ul_Flags & ~DYN_C_HasForces, d->ul_Flags);
    EXPECT_FALSE(DYN_SetFrictionForSpeed(d, &k, &f, &target, 2)) << "no forces record";
    EXPECT_EQ(DYN_GetFrictionForMaxSpeed(d, 4), 0.0f);
}

TEST_F(Body, SpinStepAndRotationMatrix)
{
    DYN_SetFlags(d, d->ul_Flags | DYN_C_Rotating, d->ul_Flags);
    DYN_tdst_Rotation* r = d->pst_Rotation;
    r->st_Torque = {0, 0, 2};
    // The spin gains torque x time, 2 x 0.5 = 1. The torque is then cleared, so a lasting one has
    // to be applied again before each step.
    DYN_SpinStep(d, 0.5f);
    EXPECT_TRUE(Near({0, 0, 1}, r->st_Spin));
    EXPECT_TRUE(Near({0, 0, 0}, r->st_Torque));
    // The length is 50 against a limit of 5, so all components shrink by ten and the axis of the
    // spin is kept.
    r->st_Spin = {0, 30, 40};
    r->f_SpinLimit = 5;
    DYN_ClampSpin(d);
    EXPECT_TRUE(Near({0, 3, 4}, r->st_Spin));
    MATH_tdst_Matrix step;
    const V w = {1, 2, 3};
    DYN_RotationMatrixStep(&step, &w, 0.1f);
    EXPECT_TRUE(Near({1, 0.3f, -0.2f}, step.I));
    EXPECT_TRUE(Near({-0.3f, 1, 0.1f}, step.J));
    EXPECT_TRUE(Near({0.2f, -0.1f, 1}, step.K));
    EXPECT_EQ(step.lType, 4u);
}

TEST_F(Body, RotationKeepsTheCentreOfMassInPlace)
{
    DYN_SetFlags(d, d->ul_Flags | DYN_C_Rotating, d->ul_Flags);
    DYN_tdst_Rotation* r = d->pst_Rotation;
    MATH_SetIdentityMatrix(&r->st_InvInertia);
    r->st_CentreOfMass = {1, 0, 0};
    r->st_Spin = {0, 0, 1};
    o->pst_Matrices->T = {5, 5, 0};
    // The matrix origin is not the centre of mass, so turning about the latter must also shift T.
    // Ten steps make 0.5 rad, giving I.y about 0.48 while the centre stays at (6, 5, 0).
    for (int i = 0; i < 10; ++i) DYN_Rotate(o, d, 0.05f);
    const MATH_tdst_Matrix* m = o->pst_Matrices;
    V com;
    MATH_TransformPoint(&com, m, &r->st_CentreOfMass);
    EXPECT_TRUE(Near({6, 5, 0}, com, 1e-4f));
    EXPECT_GT(m->I.y, 0.4f) << "turned about z";
    // Small steps would slowly stretch and skew the axes, so DYN_Rotate has to restore them.
    EXPECT_NEAR(MATH_f_NormVector(&m->I), 1, 1e-5f);
    EXPECT_NEAR(MATH_f_DotProduct(&m->I, &m->J), 0, 1e-5f);
}

TEST_F(Body, SnappingUprightOnAFloorDeactivates)
{
    WOR_tdst_World world{};
    std::vector<COL_tdst_Report> table(COL_Cul_MaxReports);
    world.pst_CollisionReports = table.data();
    // The world and the frame time are globals shared with other tests, so both are saved here and
    // put back at the end. The local world must not stay installed once this function returns.
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    WOR_gpst_CurrentWorld = &world;
    const float savedTime = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 1.0f / 60;
    for (bool onFloor : {true, false})
    {
        // Forgets the floor report of the first pass, so the second one really runs without a
        // floor.
        world.ul_NbReports = 0;
        if (onFloor)
        {
            COL_tdst_Context ctx{};
            ctx.pst_World = &world;
            ctx.pst_A = o;
            const V p = {0, 0, 0}, n = {0, 0, 1};
            // One contact for this object with its normal straight up; this is the only difference
            // between the two passes.
            COL_Report_Add(&p, &n, &p, 0, 0x60, -1, -1, &ctx);
        }
        // Set again in each pass, because a snap on the floor clears DYN_C_Active.
        DYN_SetFlags(d, DYN_C_Active | DYN_C_Rotating | DYN_C_HasSlope, d->ul_Flags);
        DYN_tdst_Rotation* r = d->pst_Rotation;
        MATH_SetIdentityMatrix(&r->st_InvInertia);
        r->uc_Flags = DYN_C_RotSnapUpright | DYN_C_RotSnapRest;
        // z axis 0.05 rad from the vertical; this frame turns 0.1 rad.
        MATH_tdst_Matrix* m = o->pst_Matrices;
        MATH_SetIdentityMatrix(m);
        m->K = {std::sin(0.05f), 0, std::cos(0.05f)};
        m->I = {std::cos(0.05f), 0, -std::sin(0.05f)};
        m->lType |= MATH_Cul_TypeRotation;
        // 6 rad/s for 1/60 s is 0.1 rad, more than the 0.05 rad of tilt, so the body snaps. The
        // size of the turn decides: this spin actually leans the axis further over.
        r->st_Spin = {0, 6, 0};
        d->f_InvMass = 1;
        d->st_Momentum = {1, 1, 1};
        DYN_Rotate(o, d, 1.0f / 60);
        EXPECT_TRUE(Near({0, 0, 1}, m->K));
        EXPECT_NEAR(MATH_f_DotProduct(&m->I, &m->K), 0, 1e-6f);
        EXPECT_TRUE(Near({0, 0, 0}, r->st_Spin));
        EXPECT_TRUE(Near({0, 0, 0}, d->st_Momentum));
        EXPECT_EQ(r->uc_Flags, DYN_C_RotSnapRest) << "the snap request is used up";
        EXPECT_EQ(d->pst_Slope->f_Slide, 0.0f);
        // The body is straightened and stopped in both passes, but it goes inactive only if a
        // report shows a floor beneath it.
        EXPECT_EQ((d->ul_Flags & DYN_C_Active) == 0, onFloor) << (onFloor ? "on a floor" : "without a floor report");
    }
    // A slow spin does not snap: the body turns.
    DYN_tdst_Rotation* r = d->pst_Rotation;
    r->uc_Flags = DYN_C_RotSnapUpright;
    // The same 0.1 rad turn now meets a tilt of 0.5 rad, so it is an ordinary rotation and the
    // tilt grows to about 0.6. The request flag stays set for a later frame.
    o->pst_Matrices->K = {std::sin(0.5f), 0, std::cos(0.5f)};
    o->pst_Matrices->I = {std::cos(0.5f), 0, -std::sin(0.5f)};
    r->st_Spin = {0, 6, 0};
    DYN_Rotate(o, d, 1.0f / 60);
    EXPECT_EQ(r->uc_Flags, DYN_C_RotSnapUpright);
    EXPECT_NEAR(o->pst_Matrices->K.x, std::sin(0.6f), 2e-3f);
    TIM_gf_FrameTime = savedTime;
    WOR_gpst_CurrentWorld = saved;
}

TEST_F(Body, InertiaFromSphereZones)
{
    DYN_SetFlags(d, d->ul_Flags | DYN_C_Rotating, d->ul_Flags);
    d->f_InvMass = 0.5f;
    o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDM;
    COL_tdst_ZoneSet* z = COL_CreateZoneSet(o);
    z->uc_ZoneCount = z->uc_OwnCount = 3;
    z->pst_OwnZones = static_cast<COL_tdst_Zone*>(OBJ_p_Alloc(3 * sizeof(COL_tdst_Zone)));
    z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(3 * sizeof(COL_tdst_ZoneIndex)));
    // Each row is a centre followed by a radius, four floats, which matches the 16 bytes copied
    // into the shape.
    const float spheres[3][4] = {{0, 0, 0, 1}, {2, 0, 4, 1}, {50, 50, 50, 1}};
    for (int i = 0; i < 3; ++i)
    {
        z->pst_OwnZones[i].uc_Kind = COL_C_Kind_Sphere;
        // Were this far sphere counted, the box would reach to 51 on each axis and every expected
        // value below would change.
        z->pst_OwnZones[i].uc_Flags = i < 2 ? COL_C_ZoneFlag_Collides : 0;  // the third does not collide
        z->pst_OwnZones[i].p_Shape = OBJ_p_Alloc(16);
        std::memcpy(z->pst_OwnZones[i].p_Shape, spheres[i], 16);
        z->pst_Index[i] = {uint32_t(i), &z->pst_OwnZones[i]};
    }
    DYN_ComputeInertiaFromZones(o);
    const DYN_tdst_Rotation* r = d->pst_Rotation;
    // The centre of mass is the middle of the box around the colliding spheres, not an average
    // weighted by sphere.
    EXPECT_TRUE(Near({1, 0, 2}, r->st_CentreOfMass));
    // Box (-1, -1, -1)..(3, 1, 5): extents 4, 2, 6; mass 2.
    EXPECT_NEAR(r->st_Inertia.I.x, (4 + 36) * 2 / 3.0f, 1e-4f);
    EXPECT_NEAR(r->st_Inertia.J.y, (16 + 36) * 2 / 3.0f, 1e-4f);
    EXPECT_NEAR(r->st_Inertia.K.z, (16 + 4) * 2 / 3.0f, 1e-4f);
    EXPECT_NEAR(r->st_InvInertia.K.z, 3 / 40.0f, 1e-6f);
    EXPECT_EQ(r->st_Inertia.I.y, 0.0f);
}

TEST_F(Body, ConstraintsMoveThePositionAndSetTheAxis)
{
    DYN_SetFlags(d, d->ul_Flags | DYN_C_Constrained, d->ul_Flags);
    const V a = {0, 0, 0}, b = {0, 10, 0}, c = {0, 0, 0};
    DYN_Constraint_Set(d->pst_Constraint, DYN_C_ConstraintSegment, &a, &b, &c, 2.5f);
    EXPECT_EQ(d->pst_Constraint->ul_Kind, 1u);
    EXPECT_EQ(d->pst_Constraint->f_Parameter, 2.5f);
    o->pst_Matrices->T = {3, 4, 5};
    // The point (3, 4, 5) drops onto the line from a to b at (0, 4, 0), and the axis is b - a
    // scaled to length 1. Only the record is passed, so the object moves through its position
    // pointer.
    DYN_Constraint_FollowSegment(d, &a, &b);
    EXPECT_TRUE(Near({0, 4, 0}, o->pst_Matrices->T));
    EXPECT_TRUE(Near({0, 1, 0}, d->pst_Constraint->st_Axis));
}

TEST_F(Body, StillUntilItMovesMoreThanATenThousandth)
{
    EXPECT_TRUE(COL_Object_IsStill(o)) << "no zones";
    o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDM;
    COL_tdst_ZoneSet* z = COL_CreateZoneSet(o);
    // This matrix is the reference pose: the object is still while its own position stays close to
    // it.
    z->pst_Matrix = OBJ_New<MATH_tdst_Matrix>();
    MATH_SetIdentityMatrix(z->pst_Matrix);
    const struct
    {
        V at;
        bool still;
    } cases[] = {{{0, 0, 0}, true}, {{0.00005f, 0, 0}, true}, {{0, 0.0002f, 0}, false}, {{0, 0, -0.0002f}, false}};
    for (const auto& c : cases)
    {
        o->pst_Matrices->T = c.at;
        EXPECT_EQ(COL_Object_IsStill(o), c.still) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    // Back at the reference position, so only the spin can make the answer false.
    o->pst_Matrices->T = {0, 0, 0};
    DYN_SetFlags(d, d->ul_Flags | DYN_C_Rotating, d->ul_Flags);
    d->pst_Rotation->st_Spin = {0, 0, 0.1f};
    EXPECT_FALSE(COL_Object_IsStill(o)) << "spinning";
}
}  // namespace
