// Two-bone inverse kinematics: the bend keeps the bone lengths, goals beyond
// reach, chains that cannot be solved, measuring, the general solver.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/OBJects/OBJhierarchy.h"
#include "modifier/MDFik.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{

// Bends three-object chains towards a goal and checks positions, lengths and axes read back from
// the global matrices. TwoBoneIK writes the root and end pointers, or their group numbers, into a
// type-3 modifier owned by the middle joint; ChainIK builds fathers and lets a type-25 modifier on
// the end object find middle and root itself. Both go load, then MDF_ApplyFlagged with the display
// pass, then read. The last test calls the solver on bare matrices.
float Dist(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &a, &b);
    return MATH_f_NormVector(&d);
}

bool Finite(const MATH_tdst_Matrix& m)
{
    const float* f = &m.I.x;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(f[i])) return false;
    return true;
}

class TwoBoneIK : public ModifierTest
{
protected:
    /// A type-3 chain: root at R, owner (middle joint) at M0, end at G.
    MDF_tdst_IKData* Chain(MATH_tdst_Vector R, MATH_tdst_Vector M0, MATH_tdst_Vector G, float a, float b,
                           uint32_t flags = 0, uint32_t identity = 0)
    {
        root = NewObject(identity, R.x, R.y, R.z);
        owner = NewObject(identity, M0.x, M0.y, M0.z);
        end = NewObject(identity, G.x, G.y, G.z);
        MDF_tdst_Modifier* m =
            LoadOne(owner, 3, contentkit::IKBlock(0xFFFFFFFFu, 0, a, b, 0xFFFFFFFFu, flags, kLE));
        auto* d = static_cast<MDF_tdst_IKData*>(m->p_Data);
        // Slot 0 is the root and slot 1 the end; aul_Numbers uses the same order. They are written
        // after loading, so the tests control the chain without resolving references.
        d->apst_Objects[0] = root;
        d->apst_Objects[1] = end;
        return d;
    }
    MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) { return o->pst_Matrices->T; }

    OBJ_tdst_GameObject *root = nullptr, *owner = nullptr, *end = nullptr;
};

TEST_F(TwoBoneIK, ReachableGoalsKeepBothLengths)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> len(0.5f, 10.0f), unit(-1.0f, 1.0f), share(0.0f, 1.0f);
    for (int i = 0; i < 10000; ++i)
    {
        float a = len(rng), b = len(rng);
        MATH_tdst_Vector dir{unit(rng), unit(rng), unit(rng)};
        // A very short random vector gives a poor direction once normalised, so the x axis
        // replaces it.
        if (MATH_f_NormVector(&dir) < 0.1f) dir = MATH_tdst_Vector{1, 0, 0};
        MATH_NormalizeVector(&dir, &dir);
        // A triangle needs a distance between |a - b| and a + b. For lengths 8 and 2 this gives
        // 6.07 to 9.5. The upper bound stays within 0.95 of the full length, where the modifier
        // starts pulling the end in.
        float lo = std::fabs(a - b) * 1.01f + 0.01f, hi = 0.95f * (a + b);
        float d = lo + share(rng) * (hi - lo);
        MATH_tdst_Vector R{unit(rng) * 10, unit(rng) * 10, unit(rng) * 10};
        MATH_tdst_Vector G;
        MATH_AddScaleVector(&G, &R, &dir, d);
        MATH_tdst_Vector M0{R.x + unit(rng), R.y + unit(rng), R.z + 2};
        Chain(R, M0, G, a, b);
        MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
        MATH_tdst_Vector M = Pos(owner);
        // Dividing by the bone length makes the tolerance relative, equally strict for bones of
        // 0.5 and 10.
        ASSERT_NEAR(Dist(M, R) / a, 1.0f, 1e-3f) << i;
        ASSERT_NEAR(Dist(Pos(end), M) / b, 1.0f, 1e-3f) << i;
        // Compared exactly: a reachable end must not be shifted even by rounding.
        ASSERT_EQ(Dist(Pos(end), G), 0.0f) << "a reachable end stays";
        // The root's I axis points at the middle joint, the middle's at the end.
        MATH_tdst_Vector toM;
        MATH_SubVector(&toM, &M, &R);
        ASSERT_NEAR(MATH_f_DotProduct(&root->pst_Matrices->I, &toM) / MATH_f_NormVector(&toM), 1.0f, 1e-4f) << i;
        // Ten thousand rounds reuse one fixture, so the objects go after each one and the list is
        // emptied with them.
        for (OBJ_tdst_GameObject* o : {root, owner, end}) OBJ_GameObject_Remove(o, false);
        m_Objects.clear();
    }
}

TEST_F(TwoBoneIK, GoalBeyondReachIsPulledOntoTheLine)
{
    Chain({1, 0, 0}, {3, 2, 0}, {101, 0, 0}, 5, 5);
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    // The root is at x = 1 and the goal 100 away, but the bones span 10. The end stops at 0.95 of
    // that, 9.5 from the root, which leaves a slight bend.
    EXPECT_NEAR(Pos(end).x, 1.0f + 9.5f, 1e-4f);
    EXPECT_EQ(Pos(end).y, 0.0f);
    EXPECT_NEAR(Dist(Pos(owner), {1, 0, 0}), 5.0f, 5e-3f);
}

TEST_F(TwoBoneIK, DegenerateGoalsGiveAStraightChainWithoutNaN)
{
    struct Case
    {
        MATH_tdst_Vector G;
        float a, b;
        bool moves;
    } cases[] = {
        {{0, 0, 0}, 5, 5, false},  // on the root
        {{1, 0, 0}, 8, 2, true},   // nearer than |a - b|
    };
    for (const Case& c : cases)
    {
        Chain({0, 0, 0}, {0, 3, 0}, c.G, c.a, c.b);
        MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
        // A zero distance used as a divisor would show up here as NaN or infinity.
        for (OBJ_tdst_GameObject* o : {root, owner, end}) EXPECT_TRUE(Finite(*o->pst_Matrices));
        if (c.moves)
        {
            // With lengths 8 and 2 nothing nearer than 6 can be reached, and the goal is at 1. The
            // middle is laid the full first length towards the goal, to x = 8, leaving its start
            // at y = 3.
            EXPECT_NEAR(Pos(owner).x, c.a, 1e-4f);
            EXPECT_NEAR(Pos(owner).y, 0.0f, 1e-4f);
        }
        else
            EXPECT_EQ(Pos(owner).y, 3.0f) << "a goal on the root leaves the chain";
    }
}

TEST_F(TwoBoneIK, NumbersWithoutAGroupDoNothing)
{
    // The goal at 6 is within reach of 5 + 5, so the joint staying put can only come from the
    // numbers having no group to look in.
    Chain({0, 0, 0}, {0, 3, 0}, {6, 0, 0}, 5, 5, MDF_Cul_IK_Numbers);
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    EXPECT_EQ(Pos(owner).y, 3.0f);
    EXPECT_EQ(Pos(owner).x, 0.0f);
}

TEST_F(TwoBoneIK, NumbersResolveInTheGroup)
{
    MDF_tdst_IKData* d = Chain({0, 0, 0}, {0, 3, 0}, {6, 0, 0}, 5, 5, MDF_Cul_IK_Numbers);
    OBJ_tdst_GameObject* members[3] = {end, nullptr, root};
    GRP_tdst_Group group{members, 3};
    // Root is member 2 and end is member 0; the empty member between them is not referenced.
    d->aul_Numbers[0] = 2;
    d->aul_Numbers[1] = 0;
    // With both pointers cleared, a solved chain proves that the numbers were used.
    d->apst_Objects[0] = d->apst_Objects[1] = nullptr;
    First(owner)->pst_Group = &group;
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    EXPECT_NEAR(Dist(Pos(owner), {0, 0, 0}), 5.0f, 5e-3f);
    EXPECT_EQ(d->apst_Objects[0], nullptr) << "the fields are put back";
}

TEST_F(TwoBoneIK, LengthsAreMeasuredOnceAndAgainAfterReinit)
{
    MDF_tdst_IKData* d = Chain({0, 0, 0}, {0, 3, 0}, {3, 4, 0}, 1, 1, MDF_Cul_IK_Measure,
                               OBJ_C_IdentityFlag_HasInitialPos);
    OBJ_GetInitialMatrix(root)->T = {0, 0, 0};
    OBJ_GetInitialMatrix(owner)->T = {3, 0, 0};
    OBJ_GetInitialMatrix(end)->T = {3, 4, 0};
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    // The current positions would also give 3 here, but about 3.16 for the second length. The 4
    // below shows that the initial matrices are measured.
    EXPECT_FLOAT_EQ(d->f_FirstLength, 3.0f);
    EXPECT_FLOAT_EQ(d->f_SecondLength, 4.0f);
    OBJ_GetInitialMatrix(end)->T = {3, 6, 0};
    // The initial distance is now 6, yet the measured 4 is kept until a reinit allows a new
    // measurement on the following apply.
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    EXPECT_FLOAT_EQ(d->f_SecondLength, 4.0f);
    MDF_ReinitAll(owner);
    MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    EXPECT_FLOAT_EQ(d->f_SecondLength, 6.0f);
}

class ChainIK : public ModifierTest
{
protected:
    /// root (no father) at the origin, middle 5 along x from it, end at endLocal from the middle.
    void Build(MATH_tdst_Vector endLocal)
    {
        uint32_t id = OBJ_C_IdentityFlag_Hierarchy | OBJ_C_IdentityFlag_HasInitialPos;
        root = NewObject(OBJ_C_IdentityFlag_HasInitialPos);
        middle = NewObject(id);
        end = NewObject(id);
        Attach(middle, root, {5, 0, 0});
        Attach(end, middle, endLocal);
        // Replaces the initial position Attach just wrote, so the second bone measures 5 wherever
        // endLocal puts the end.
        OBJ_GetInitialMatrix(end)->T = {5, 0, 0};
        // Needs both Attach calls first: it derives the global matrices from the local ones, for
        // the middle as well as the end.
        OBJ_ComputeGlobalMatrixRecursive(end);
        m = LoadOne(end, 25, contentkit::ChainBlock(77, 1.0f, kLE));
    }
    void Attach(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* father, MATH_tdst_Vector local)
    {
        // The object must have been created with the hierarchy identity, and with an initial
        // position for the last line.
        OBJ_tdst_Hierarchy* h = o->pst_Base->pst_Hierarchy;
        h->pst_Father = h->pst_InitialFather = father;
        MATH_SetIdentityMatrix(&h->st_LocalMatrix);
        h->st_LocalMatrix.T = local;
        // T is written directly, so the type bit announcing a translation has to be set by hand.
        h->st_LocalMatrix.lType |= MATH_Cul_TypeTranslation;
        OBJ_GetInitialMatrix(o)->T = local;
    }
    OBJ_tdst_GameObject *root = nullptr, *middle = nullptr, *end = nullptr;
    MDF_tdst_Modifier* m = nullptr;
};

TEST_F(ChainIK, LoadKeepsTheValueAndTheReach)
{
    Build({5, 0, 0});
    auto* d = static_cast<MDF_tdst_IKChain*>(m->p_Data);
    EXPECT_EQ(d->ul_Stored, 77u);
    EXPECT_EQ(d->f_ReachFactor, 1.0f);
    EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
}

TEST_F(ChainIK, GoalBeyondReachStraightensTheChain)
{
    // The end starts at (30, 0, 3), about 30.1 from the root, while the bones reach 10.
    Build({25, 0, 3});
    MDF_ApplyFlagged(end, MDF_Cul_DisplayPass);
    auto* d = static_cast<MDF_tdst_IKChain*>(m->p_Data);
    EXPECT_EQ(d->pst_Root, root);
    EXPECT_EQ(d->pst_Middle, middle);
    EXPECT_FLOAT_EQ(d->f_FirstLength, 5.0f);
    EXPECT_FLOAT_EQ(d->f_SecondLength, 5.0f);
    MATH_tdst_Vector G = end->pst_Matrices->T, M = middle->pst_Matrices->T;
    // A reach factor of 1 allows the full 5 + 5, unlike the 9.5 of the type-3 chain.
    EXPECT_NEAR(MATH_f_NormVector(&G), 10.0f, 1e-4f);
    EXPECT_NEAR(Dist(M, {0, 0, 0}), 5.0f, 1e-3f);
    EXPECT_NEAR(Dist(G, M), 5.0f, 1e-3f);
    // Straight: the middle lies on the segment.
    MATH_tdst_Vector half;
    // The root is at the origin, so half of G is the midpoint, where two equal bones in line must
    // meet.
    MATH_ScaleVector(&half, &G, 0.5f);
    EXPECT_NEAR(Dist(M, half), 0.0f, 1e-3f);
    EXPECT_EQ(root->pst_Matrices->T.x, 0.0f) << "a root without a father stays";
    EXPECT_EQ(root->pst_Matrices->T.y, 0.0f);
    for (OBJ_tdst_GameObject* o : {root, middle, end}) EXPECT_TRUE(Finite(*o->pst_Matrices));
}

TEST_F(ChainIK, OwnerWithoutFatherNeverSolves)
{
    OBJ_tdst_GameObject* o = NewObject(0, 4, 5, 6);
    m = LoadOne(o, 25, contentkit::ChainBlock(0, 1.0f, kLE));
    // Several frames are run because the search for the fathers must fail harmlessly each time.
    for (int frame = 0; frame < 3; ++frame) MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    auto* d = static_cast<MDF_tdst_IKChain*>(m->p_Data);
    EXPECT_EQ(d->pst_Middle, nullptr);
    EXPECT_EQ(d->pst_Root, nullptr);
    EXPECT_EQ(o->pst_Matrices->T.x, 4.0f);
}

TEST_F(ChainIK, SaveChainPosesCopiesTheThreeMatrices)
{
    Build({3, 4, 0});
    OBJ_tdst_GameObject* skeleton = NewObject(OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* bones[3] = {root, middle, end};
    GRP_tdst_Group group{bones, 3};
    auto* anim = static_cast<ANI_tdst_Anim*>(skeleton->pst_Base->p_VisualOrAnim);
    ASSERT_NE(anim, nullptr);
    anim->pst_Skeleton = &group;
    MDF_IK_SaveChainPoses(skeleton, 3);
    // The group lives on this function's stack, so the skeleton lets go of it before it
    // disappears.
    anim->pst_Skeleton = nullptr;
    auto* d = static_cast<MDF_tdst_IKChain*>(m->p_Data);
    // The end's global x is 5 + 3 and its y is 4: the saved poses are global, not local.
    EXPECT_EQ(d->st_EndPose.T.x, 8.0f);
    EXPECT_EQ(d->st_EndPose.T.y, 4.0f);
    EXPECT_EQ(d->st_MiddlePose.T.x, 5.0f);
}

TEST(TwoBoneSolver, MiddleLiesAtBothLengths)
{
    // There is no fixture here, so the maths library is initialised by the test itself.
    MATH_Init();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        MATH_tdst_Matrix root, middle, end;
        MATH_SetIdentityMatrix(&root);
        MATH_SetIdentityMatrix(&middle);
        MATH_SetIdentityMatrix(&end);
        root.T = {u(rng), u(rng), u(rng)};
        // The offset is 2 to 4 in x and at most 1 in y and z, so the distance lies between 2 and
        // about 4.24, inside the solvable range of 0.5 to 4.5.
        end.T = {root.T.x + 3 + u(rng), root.T.y + u(rng), root.T.z + u(rng)};
        MDF_IK_SolveTwoBones(&root, &middle, &end, 2.5f, 2.0f);
        ASSERT_NEAR(Dist(middle.T, root.T), 2.5f, 2.5e-3f);
        ASSERT_NEAR(Dist(end.T, middle.T), 2.0f, 2e-3f);
        ASSERT_NEAR(MATH_f_NormVector(&root.K), 1.0f, 1e-5f);
    }
}

}  // namespace
