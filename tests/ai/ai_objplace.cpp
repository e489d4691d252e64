// Object position, movement, orientation and scale functions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "anim/EVEplay.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORportal.h"
#include "sdk/EVEnts/EVEload.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
// Checks the script functions that place, move, turn and scale objects, mostly by calling them
// directly and reading the object's matrices afterwards; the event and scale tests run a small
// assembled program instead. Objects come from the fixture, either loose or as an attached pair,
// because an attached object has a local matrix that must agree with its global one. The
// expectations rest on one convention: an object looks along its negated J axis, so an unturned
// one has sight (0, -1, 0). Results that pass through rotations are compared within a tolerance,
// while matrices that must stay untouched are compared byte by byte.
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kBase = OBJ_C_IdentityFlag_BaseObject;

// Goes through OBJ_SetPosition instead of writing T, so that placing a father also brings the
// global matrices of attached children up to date; one test relies on this.
void Put(OBJ_tdst_GameObject* o, float x, float y, float z)
{
    const MATH_tdst_Vector v{x, y, z};
    OBJ_SetPosition(o, &v);
}

// The tolerance is absolute, 1e-5 per component, since the cosine of a rounded pi / 2 is close to
// zero but not zero.
void ExpectNear(const MATH_tdst_Vector& got, const MATH_tdst_Vector& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Stricter than comparing floats: 0.0 and -0.0 are equal as numbers but differ here, and the whole
// struct is covered, not just the axes.
bool SameBits(const MATH_tdst_Matrix& a, const MATH_tdst_Matrix& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class AIObjPlace : public AIObjectTest
{
protected:
    void TearDown() override
    {
        // These globals outlive a test, and the current event points at a local variable of the
        // test that set it, so it must not be left behind.
        EVE_gb_WorldPass = false;
        EVE_gpst_CurrentEvent = nullptr;
        EVE_gf_EventConsumed = 0.0f;
        AIObjectTest::TearDown();
    }
    /// An attached pair: the father at (1, 2, 3) turned about z, the child at (4, 5, 6).
    std::pair<OBJ_tdst_GameObject*, OBJ_tdst_GameObject*> AttachedPair(uint32_t childIdentity = kBase)
    {
        OBJ_tdst_GameObject* father = InWorld(kBase);
        OBJ_tdst_GameObject* child = InWorld(childIdentity);
        Put(father, 1, 2, 3);
        // The turn gives the father axes that differ from the world's. With an unturned father,
        // mixing up local and global directions would go unnoticed.
        MATH_RotateMatrixZ(father->pst_Matrices, 0.4f);
        Put(child, 4, 5, 6);
        AI_EvalFunc_OBJAttachToFather_C(child, father);
        return {father, child};
    }
};

TEST_F(AIObjPlace, AMoveFromAnEventIsScaledByThePartOfTheEventThisPassCovers)
{
    OBJ_tdst_GameObject* actor = Actor();
    RunAs(actor);
    // The event lasts 0.5 s, so 0.25 s consumed covers half of it and the step of 1 becomes 0.5;
    // 0.5 s consumed covers it all. Outside a world pass the step is not scaled, whatever was
    // consumed.
    EVE_tdst_Event event{30, 0, 0};  // 30/60 s
    const struct
    {
        bool pass;
        float consumed;
        float moved;
    } cases[] = {{true, 0.25f, 0.5f}, {false, 0.25f, 1.0f}, {true, 0.5f, 1.0f}};
    for (const auto& c : cases)
    {
        // Both the position and the vector are set afresh for each case. The call scales the
        // vector in place, so the 0.5 left by the first case would otherwise be the next one's
        // step.
        Put(actor, 0, 0, 0);
        const float one[3] = {1, 0, 0};
        // Twelve bytes are the three floats of the vector at offset 0 of the variables, the one
        // the program names with Var(0).
        std::memcpy(actor->pst_Extended->pst_AI->puc_Variables, one, 12);
        EVE_gb_WorldPass = c.pass;
        EVE_gpst_CurrentEvent = &event;
        EVE_gf_EventConsumed = c.consumed;
        AINodeAssembler a;
        a.Var(0, ai::Vector).Func(0x1fa4);
        RunToEnd(a.Finish());
        EXPECT_FLOAT_EQ(actor->pst_Matrices->T.x, c.moved) << c.pass << " " << c.consumed;
        float held[3];
        std::memcpy(held, actor->pst_Extended->pst_AI->puc_Variables, 12);
        EXPECT_FLOAT_EQ(held[0], c.moved) << "the script's vector is scaled in place";
    }
}

TEST_F(AIObjPlace, MovingInOwnAxesFollowsTheObjectsTurn)
{
    OBJ_tdst_GameObject* o = Plain(kBase);
    Put(o, 1, 0, 0);
    MATH_RotateMatrixZ(o->pst_Matrices, kPi / 2);
    // The end point is built from the sight read before the move, so the test does not depend on
    // which way a positive turn goes. With a sight of (1, 0, 0), the object would go from (1, 0,
    // 0) to (3, 0, 0).
    MATH_tdst_Vector sightBefore;
    OBJ_GetSight(o, &sightBefore);
    MATH_tdst_Vector step{0, -2, 0};  // two units along the sight, in own axes
    AI_EvalFunc_OBJMoveLocal_C(o, &step);
    ExpectNear(o->pst_Matrices->T, MATH_tdst_Vector{1 + 2 * sightBefore.x, 2 * sightBefore.y, 0}, "along the sight");
}

TEST_F(AIObjPlace, SettingThePositionOfMainActorZeroClearsThePortal)
{
    OBJ_tdst_GameObject* hero = InWorld(kBase);
    OBJ_tdst_GameObject* other = InWorld(kBase);
    WOR_tdst_Portal portal{};
    AI_gpst_MainActors[0] = hero;
    const MATH_tdst_Vector p{1, 2, 3};
    WOR_gpst_CurrentPortal = &portal;
    // The other object has to go first: the hero's call clears the pointer, and after that nothing
    // would show whether the other call had left it alone.
    AI_EvalFunc_OBJSetPos_C(other, &p);
    EXPECT_EQ(WOR_gpst_CurrentPortal, &portal);
    AI_EvalFunc_OBJSetPos_C(hero, &p);
    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr);
    ExpectNear(hero->pst_Matrices->T, p, "placed");
}

TEST_F(AIObjPlace, SettingThePositionOfAnAttachedObjectMovesItOnItsFather)
{
    auto [father, child] = AttachedPair();
    const MATH_tdst_Vector p{-2, 7, 1};
    AI_EvalFunc_OBJSetPos_C(child, &p);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(child), father);
    // Placing the father again rebuilds the child's global matrix. Had the call changed only the
    // global matrix, the child would jump back to its old place here.
    Put(father, 1, 2, 3);  // unchanged: the child's global matrix comes back from its local one
    MATH_tdst_Vector got;
    AI_EvalFunc_OBJGetPos_C(child, &got);
    ExpectNear(got, p, "where it was put");
}

TEST_F(AIObjPlace, ABoneTurnsWithItsOwnerThoughItsOwnMatrixIsStale)
{
    OBJ_tdst_GameObject* owner = Plain(kBase);
    OBJ_tdst_GameObject* bone = Plain(kBase | OBJ_C_IdentityFlag_Bone);
    Put(bone, 1, 0, 0);
    AI_EvalFunc_OBJAttachToFather_C(bone, owner);
    AI_EvalFunc_OBJRotateZ_C(owner, kPi / 2);
    // Copied after the owner's turn and before the getters run, so the comparison at the end shows
    // that reading position and sight does not write the bone's matrix. Both answers must
    // therefore be worked out from the owner.
    const MATH_tdst_Matrix stale = *bone->pst_Matrices;
    MATH_tdst_Vector pos, sight;
    AI_EvalFunc_OBJGetPos_C(bone, &pos);
    AI_EvalFunc_OBJGetSight_C(bone, &sight);
    ExpectNear(pos, owner->pst_Matrices->I, "the bone's offset turned with the owner");
    MATH_tdst_Vector ownerSight;
    OBJ_GetSight(owner, &ownerSight);
    ExpectNear(sight, ownerSight, "the bone looks where its owner looks");
    EXPECT_TRUE(SameBits(stale, *bone->pst_Matrices)) << "the bone's own matrix is left alone";
}

TEST_F(AIObjPlace, SightCone)
{
    // The result is the distance to the point, or 0 when it is outside. The threshold is compared
    // with the cosine of the angle to the sight: (0, -1, 1) gives 1 / sqrt(2), about 0.71, which
    // fails 0.8. With the horizontal flag z is dropped, leaving cosine 1 and distance 1.
    OBJ_tdst_GameObject* o = Plain(kBase);  // sight (0, -1, 0)
    const struct
    {
        MATH_tdst_Vector point;
        float threshold, maximum;
        int32_t horizontal;
        float result;
    } cases[] = {
        {{0, -3, 0}, 0.0f, 3.0f, 0, 3.0f},   // straight ahead at exactly the maximum
        {{0, -3, 0}, 0.0f, 2.9f, 0, 0.0f},   // beyond
        {{2, -1, 0}, 0.0f, 5.0f, 0, std::sqrt(5.0f)},
        {{0, 2, 0}, 0.0f, 5.0f, 0, 0.0f},    // behind
        {{1, 0, 0}, 0.0f, 5.0f, 0, 0.0f},    // beside: dot 0 is not inside
        {{0, -1, 1}, 0.8f, 5.0f, 0, 0.0f},   // above the cone
        {{0, -1, 1}, 0.8f, 5.0f, 1, 1.0f},   // flattened
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AI_EvalFunc_OBJDistInSightCone_C(o, &c.point, c.threshold, c.maximum, c.horizontal), c.result)
            << c.point.x << " " << c.point.y << " " << c.point.z;
    EXPECT_EQ(AI_EvalFunc_OBJDistSqr_C(o, o), 0.0f);
    OBJ_tdst_GameObject* p = Plain(kBase);
    // The differences are 1, 2 and 3: 1 + 4 + 9 = 14 in space, and 1 + 4 = 5 without z.
    Put(p, 1, 2, 3);
    EXPECT_EQ(AI_EvalFunc_OBJDistSqr_C(o, p), 14.0f);
    EXPECT_EQ(AI_EvalFunc_OBJDistSqrXY_C(o, p), 5.0f);
}

TEST_F(AIObjPlace, AZeroTurnLeavesTheMatrixBitIdentical)
{
    auto [father, child] = AttachedPair();
    // The child is the harder case: rebuilding its global matrix through the turned father could
    // change the last bits even for a turn of zero. One turn about an own axis and one about a
    // space axis are tried.
    for (OBJ_tdst_GameObject* o : {father, child})
    {
        const MATH_tdst_Matrix before = *o->pst_Matrices;
        AI_EvalFunc_OBJRotateX_C(o, 0.0f);
        AI_EvalFunc_OBJRotateWorldY_C(o, 0.0f);
        EXPECT_TRUE(SameBits(before, *o->pst_Matrices));
    }
}

TEST_F(AIObjPlace, TurningAnAttachedObjectAboutItsOwnAxesKeepsItsLocalTranslationExactly)
{
    auto [father, child] = AttachedPair();
    // A copy, not a pointer, since the calls below change the matrix it comes from. The comparison
    // is exact because a translation worked out again from the global matrix could drift by
    // rounding with each turn.
    const MATH_tdst_Vector local = OBJ_GetLocalMatrix(child)->T;
    MATH_tdst_Vector angles{0.3f, -0.7f, 1.1f};
    AI_EvalFunc_OBJRotateLocal_C(child, &angles);
    AI_EvalFunc_OBJRotateX_C(child, 0.25f);
    const MATH_tdst_Vector sight{1, 1, 0};
    AI_EvalFunc_OBJSetSight_C(child, &sight);
    EXPECT_EQ(std::memcmp(&OBJ_GetLocalMatrix(child)->T, &local, sizeof local), 0);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(child), father);
}

TEST_F(AIObjPlace, SpaceAndOwnTurnsApplyOnTheRightSide)
{
    OBJ_tdst_GameObject* o = Plain(kBase);
    Put(o, 3, 4, 5);
    AI_EvalFunc_OBJRotateZ_C(o, kPi / 2);
    MATH_tdst_Vector sight;
    AI_EvalFunc_OBJGetSight_C(o, &sight);
    ExpectNear(sight, MATH_tdst_Vector{1, 0, 0}, "space z by pi/2 takes sight (0, -1, 0) to (1, 0, 0)");
    ExpectNear(o->pst_Matrices->T, MATH_tdst_Vector{3, 4, 5}, "in place");

    // On a turned object, own axes and space axes differ: compare each with
    // the product it must equal (own: R then M; space: M then R).
    typedef void (*Turn)(OBJ_tdst_GameObject*, float);
    typedef void (*Make)(MATH_tdst_Matrix*, float, bool);
    // The function names do not tell the side: RotateX and RotateY turn about the object's own
    // axes, but RotateZ turns about the space axis, and the own z turn is RotateLocalZ.
    const struct
    {
        const char* name;
        Turn turn;
        Make make;
        bool own;
    } cases[] = {
        {"own x", AI_EvalFunc_OBJRotateX_C, MATH_MakeRotationX, true},
        {"own y", AI_EvalFunc_OBJRotateY_C, MATH_MakeRotationY, true},
        {"own z", AI_EvalFunc_OBJRotateLocalZ_C, MATH_MakeRotationZ, true},
        {"space x", AI_EvalFunc_OBJRotateWorldX_C, MATH_MakeRotationX, false},
        {"space y", AI_EvalFunc_OBJRotateWorldY_C, MATH_MakeRotationY, false},
        {"space z", AI_EvalFunc_OBJRotateZ_C, MATH_MakeRotationZ, false},
    };
    for (const auto& c : cases)
    {
        // A fresh object for each case keeps the turns from adding up. It starts turned about two
        // axes because on an unturned one both orders of the product give the same matrix.
        OBJ_tdst_GameObject* t = Plain(kBase);
        MATH_RotateMatrixX(t->pst_Matrices, 0.5f);
        MATH_RotateMatrixZ(t->pst_Matrices, 0.9f);
        MATH_tdst_Matrix r, want;
        c.make(&r, 0.3f, true);
        // The wanted product has to be formed before the turn is called, since the turn overwrites
        // the matrix it is built from.
        if (c.own)
            MATH_MulMatrixMatrix(&want, &r, t->pst_Matrices);
        else
            MATH_MulMatrixMatrix(&want, t->pst_Matrices, &r);
        c.turn(t, 0.3f);
        ExpectNear(t->pst_Matrices->I, want.I, c.name);
        ExpectNear(t->pst_Matrices->J, want.J, c.name);
        ExpectNear(t->pst_Matrices->K, want.K, c.name);
    }
}

TEST_F(AIObjPlace, TheLocalMatrixTakesTheVectorsAsGiven)
{
    auto [father, child] = AttachedPair();
    // The vectors are neither of unit length nor at right angles, so a function that normalised or
    // squared them up would fail the checks below.
    const MATH_tdst_Vector pos{1, 0, 0}, side{2, 0.5f, 0}, sight{0, 3, 0.25f}, up{0.1f, 0, 4};
    AI_EvalFunc_OBJSetLocalMatrix_C(child, &pos, &side, &sight, &up);
    const MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(child);
    ExpectNear(local->I, side, "side");
    ExpectNear(local->J, MATH_tdst_Vector{0, -3, -0.25f}, "sight negated");
    ExpectNear(local->K, up, "up");
    ExpectNear(local->T, pos, "position");
    MATH_tdst_Vector expected;
    // The given position is relative to the father, so its place in the world is that point taken
    // through the father's matrix.
    MATH_TransformPoint(&expected, father->pst_Matrices, &pos);
    ExpectNear(child->pst_Matrices->T, expected, "the global matrix follows");
    OBJ_tdst_GameObject* loose = Plain(kBase);
    const MATH_tdst_Matrix before = *loose->pst_Matrices;
    AI_EvalFunc_OBJSetLocalMatrix_C(loose, &pos, &side, &sight, &up);
    EXPECT_TRUE(SameBits(before, *loose->pst_Matrices)) << "not attached: nothing";
}

TEST_F(AIObjPlace, ScaleReadsBack)
{
    OBJ_tdst_GameObject* o = Plain(kBase);
    RunAs(Actor());
    // The actor supplies the instance that runs, while both object pointers are aimed at o before
    // the run, so the scale is set on and read from o. The program pushes 2.5, sets it and leaves
    // the value read back on the stack.
    AI_gpst_FuncGameObject = o;
    AINodeAssembler a;
    a.ConstF(2.5f).Func(0x1fc0).Func(0x1fc1);
    AI_gpst_CurrentGameObject = o;
    RunToEnd(a.Finish());
    EXPECT_FLOAT_EQ(Top<float>(), 2.5f);
}

}  // namespace
