// Small shared services: the safe normalisation, the secondary
// action test and the shift of an animated object's root positions.

#include <gtest/gtest.h>

#include <cmath>

#include "collision/COLbits.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJsubrecords.h"

namespace
{
TEST(ColServices, NormalizeSafeLeavesNullVectors)
{
    MATH_tdst_Vector v;
    // The negative zero shows whether the vector is left untouched: -0 compares equal to 0, so
    // only the sign bit reveals a rewrite. Dividing by the zero length would give NaN.
    MATH_InitVector(&v, 0, -0.0f, 0);
    MATH_NormalizeEqualVectorSafe(&v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_TRUE(std::signbit(v.y));
    EXPECT_FALSE(std::isnan(v.z));
    MATH_InitVector(&v, 0, 3, 4);
    MATH_NormalizeEqualVectorSafe(&v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
}

// The three players are members of the fixture, not heap records, and are only lent to the
// animation for the length of a test.
class AnimObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims |
                                  OBJ_C_IdentityFlag_ExtraMatrix);
        anim = static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim);
        for (ANI_tdst_ActionPlayer* p : {&main, &blend, &secondary})
        {
            // A value-initialised matrix is all zeros, so it is made a proper identity before
            // offsets are added.
            MATH_SetIdentityMatrix(&p->st_Matrix);
            p->w_Action = 3;
        }
        anim->apst_Players[0] = &main;
        anim->apst_Players[1] = &blend;
        anim->pst_SecondaryPlayer = &secondary;
        anim->uc_Players = 0x10;  // the secondary player is active
    }
    void TearDown() override
    {
        // The players must be unhooked before the object is removed, so that the removal cannot
        // reach memory it does not own.
        anim->apst_Players[0] = anim->apst_Players[1] = nullptr;
        anim->pst_SecondaryPlayer = nullptr;
        OBJ_GameObject_Remove(o, 1);
    }
    OBJ_tdst_GameObject* o = nullptr;
    ANI_tdst_Anim* anim = nullptr;
    ANI_tdst_ActionPlayer main{}, blend{}, secondary{};
};

TEST_F(AnimObject, SecondaryActionNeedsFlagAndAction)
{
    EXPECT_TRUE(ANI_IsSecondaryActionPlaying(anim));
    secondary.w_Action = -1;
    EXPECT_FALSE(ANI_IsSecondaryActionPlaying(anim));
    // Replaces the -1 so that the missing 0x10 bit is what makes the next answer false.
    secondary.w_Action = 0;
    anim->uc_Players = 0x01;
    EXPECT_FALSE(ANI_IsSecondaryActionPlaying(anim));
    EXPECT_FALSE(ANI_IsSecondaryActionPlaying(nullptr));
}

// Bit 0x1 moves the extra matrix and bit 0x2 the players' matrices. Offsets add up: the extra
// matrix's z goes from 3 to 6 on its second move.
TEST_F(AnimObject, OffsetRootsByWhich)
{
    MATH_tdst_Vector v;
    MATH_InitVector(&v, 1, 2, 3);
    MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(o);
    ASSERT_NE(extra, nullptr);
    ANI_OffsetRoots(o, &v, 0x1);
    EXPECT_EQ(extra->T.z, 3.0f);
    EXPECT_EQ(main.st_Matrix.T.z, 0.0f);
    ANI_OffsetRoots(o, &v, 0x2);
    EXPECT_EQ(extra->T.z, 3.0f);
    for (ANI_tdst_ActionPlayer* p : {&main, &blend, &secondary}) EXPECT_EQ(p->st_Matrix.T.y, 2.0f);
    secondary.w_Action = -1;
    ANI_OffsetRoots(o, &v, 0x3);
    EXPECT_EQ(extra->T.z, 6.0f);
    // With the secondary action gone, 0x3 moves the extra matrix but leaves the main player at 2,
    // not 4.
    EXPECT_EQ(main.st_Matrix.T.y, 2.0f);
    // Without the animation flag the call changes nothing, so z stays 6. The flag is put back
    // before TearDown removes the object.
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Anims;
    ANI_OffsetRoots(o, &v, 0x1);
    o->ul_IdentityFlags |= OBJ_C_IdentityFlag_Anims;
    EXPECT_EQ(extra->T.z, 6.0f);
}
}  // namespace
