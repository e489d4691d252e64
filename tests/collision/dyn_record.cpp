// Dynamics record: the optional records follow the flags, the initialiser,
// the release and the speed accessors.

#include <gtest/gtest.h>

#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"

namespace
{
// Each test gets its own record, since the test framework builds a new fixture per test. TearDown
// releases it through DYN_Free, so optional records still attached when a test ends must be
// released by that call.
struct Record : public ::testing::Test
{
    DYN_tdst_Dynamics* d = DYN_New();
    // Kept in the fixture because DYN_Init stores the pointer, not a copy, so the vector has to
    // outlive the test body.
    MATH_tdst_Vector position{};
    void TearDown() override { DYN_Free(d); }
};

TEST_F(Record, ForcesOverStoredForceClearsBothLowBits)
{
    // The second argument is the flag word before the change; DYN_SetFlags compares it with the
    // wanted word to decide which records to create or free. Here it is 0, so nothing counts as
    // attached yet.
    DYN_SetFlags(d, DYN_C_UseForce, 0);
    EXPECT_EQ(d->ul_Flags, DYN_C_UseForce) << "0x1 clear while 0x2 is set";
    DYN_SetFlags(d, DYN_C_UseForce | DYN_C_HasForces, d->ul_Flags);
    EXPECT_EQ(d->ul_Flags, DYN_C_HasForces) << "creating the forces record clears 0x2, and 0x1 stays clear";
    ASSERT_NE(d->pst_Forces, nullptr);
    EXPECT_EQ(d->pst_Forces->af_Friction[0], 1.0f);
    EXPECT_EQ(d->pst_Forces->af_Friction[1], 0.0f);
    EXPECT_EQ(d->pst_Forces->st_Gravity.z, 0.0f);
    // Asking for no flags at all still leaves 0x1 set, so the word does not end up as zero.
    DYN_SetFlags(d, 0, d->ul_Flags);
    EXPECT_EQ(d->ul_Flags, DYN_C_NoForces) << "clearing sets 0x1";
    EXPECT_EQ(d->pst_Forces, nullptr);
    DYN_SetFlags(d, DYN_C_ForceBit8, d->ul_Flags);
    EXPECT_EQ(d->ul_Flags, DYN_C_ForceBit8);
}

TEST_F(Record, EachOptionalRecordExistsExactlyWhileItsFlagIsSet)
{
    const uint32_t all = DYN_C_HasForces | DYN_C_Rotating | DYN_C_HasSlope | DYN_C_Constrained;
    DYN_SetFlags(d, all, 0);
    ASSERT_TRUE(d->pst_Forces && d->pst_Rotation && d->pst_Slope && d->pst_Constraint);
    // This default is close to the largest finite float, so a fresh rotation record has in
    // practice no spin limit.
    EXPECT_EQ(d->pst_Rotation->f_SpinLimit, 3.402822e38f);
    EXPECT_EQ(d->pst_Rotation->uc_Flags, 0);
    EXPECT_EQ(d->pst_Slope->f_Bounce, 0.0f);
    EXPECT_EQ(d->pst_Slope->f_Slide, 1.0f);
    EXPECT_EQ(d->pst_Slope->f_FloorCosine, 1.0f);
    EXPECT_EQ(d->pst_Slope->f_Threshold2, 1.0f);
    EXPECT_EQ(d->pst_Constraint->ul_Kind, 0u);
    // The address is remembered because a record freed and created again would lose its contents;
    // comparing addresses shows it was left alone.
    DYN_tdst_Rotation* kept = d->pst_Rotation;
    DYN_SetFlags(d, all & ~DYN_C_HasSlope, d->ul_Flags);
    EXPECT_EQ(d->pst_Slope, nullptr);
    EXPECT_EQ(d->pst_Rotation, kept) << "records whose flag stays are kept";
    DYN_SetFlags(d, DYN_C_Rotating, d->ul_Flags);
    EXPECT_EQ(d->pst_Forces, nullptr);
    EXPECT_EQ(d->pst_Constraint, nullptr);
    // The release frees what remains (the leak check sees it).
}

TEST_F(Record, InitialiserStoresMassSpeedAndLimits)
{
    // Starts from an empty word so that the exact flag comparison below depends on what DYN_Init
    // is given.
    d->ul_Flags = 0;
    const MATH_tdst_Vector speed = {1, 2, 3};
    // The mass of 4 is stored as its inverse, 0.25, and the speed as momentum: z is 3 x 4 = 12.
    DYN_Init(d, DYN_C_Active | DYN_C_OnGround | DYN_C_WallContact | DYN_C_HasForces, 4.0f, 5.0f, 6.0f, &speed,
             &position);
    EXPECT_EQ(d->f_InvMass, 0.25f);
    EXPECT_EQ(d->st_Momentum.z, 12.0f);
    EXPECT_EQ(d->f_SpeedLimit, 5.0f);
    EXPECT_EQ(d->f_VerticalSpeedLimit, 6.0f);
    EXPECT_EQ(d->pst_Position, &position);
    EXPECT_EQ(d->ul_Flags, DYN_C_Active | DYN_C_HasForces) << "ground and wall bits cleared";
    EXPECT_NE(d->pst_Forces, nullptr);
    MATH_tdst_Vector v;
    DYN_GetSpeedVector(d, &v);
    EXPECT_EQ(v.y, 2.0f);
    const MATH_tdst_Vector fast = {8, 0, -4};
    // Speed is divided by the inverse mass: 8 / 0.25 = 32 and -4 / 0.25 = -16.
    DYN_SetSpeedVector(d, &fast);
    EXPECT_EQ(d->st_Momentum.x, 32.0f);
    EXPECT_EQ(d->st_Momentum.z, -16.0f);
    d->f_InvMass = 0.0f;
    DYN_SetSpeedVector(d, &fast);
    EXPECT_EQ(d->st_Momentum.x, 0.0f) << "an infinite mass keeps no momentum instead of dividing by zero";
}

TEST(DynObject, ObjectRecordFollowsItsGlobalMatrix)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_Dyna | OBJ_C_IdentityFlag_BaseObject);
    DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ul_Flags, 0x80000041u);
    EXPECT_EQ(d->f_InvMass, 1.0f);
    // The position pointer aims into the object's own matrix, so moving the body moves the object
    // without a copy.
    EXPECT_EQ(d->pst_Position, &o->pst_Matrices->T);
    // Attaches optional records first, so the layout change and the later removal both meet a
    // record that owns others.
    DYN_SetFlags(d, d->ul_Flags | DYN_C_Rotating | DYN_C_HasForces, d->ul_Flags);
    // A new matrix layout moves the matrices; the record follows.
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_HasInitialPos | OBJ_C_IdentityFlag_ExtraMatrix,
                            0xFFFFFFFFu);
    // The matrices may now lie at another address, so both sides are read again through the
    // object.
    EXPECT_EQ(DYN_GetObjectDynamics(o)->pst_Position, &o->pst_Matrices->T);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Dyna, 0xFFFFFFFFu);
    EXPECT_EQ(DYN_GetObjectDynamics(o), nullptr);
    EXPECT_EQ(DYN_GetObjectDynamics(nullptr), nullptr);
    OBJ_GameObject_Remove(o, false);
}
}  // namespace
