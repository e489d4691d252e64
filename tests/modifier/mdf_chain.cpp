// Verlet chain (type 10).

#include <cmath>

#include "contentkit/ModifierWriter.h"
#include "modifier/MDFchain.h"
#include "modifier/support/ModifierFixture.h"
#include "pc/TIMframe.h"

using namespace mdftest;

namespace
{

// Steps a Verlet chain whose links are the members of its owner's group and checks where the
// linked objects end up. Build creates the owner and members, hangs the group on the owner, loads
// the block and reinitialises; Step then runs the display pass, which moves the members' matrices
// directly. The tests read those matrices together with the chain's previous positions, impulses
// and extra weights. The frame time is a global that the fixture sets to a sixtieth of a second
// and puts back afterwards.
float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

class Chain : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_Frame = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // The group is a member of this fixture, so the owner has to let go of it before the base
        // class tears the objects down. A test that never calls Build has no owner.
        if (m_Owner) m_Owner->pst_Extended->pst_Group = nullptr;
        TIM_gf_FrameTime = m_Frame;
        ModifierTest::TearDown();
    }
    /// An owner at (0, 0, 10) with n links laid out along +x, read from a block.
    MDF_tdst_VerletChain* Build(uint32_t n, contentkit::VerletChainFields f, uint32_t groupSize)
    {
        m_Owner = NewObject(0, 0, 0, 10);
        // Members stand one unit apart and the first is one unit from the owner, so the chain
        // starts fully stretched along x.
        for (uint32_t i = 0; i < groupSize; ++i) m_Members[i] = NewObject(0, float(i + 1), 0, 10);
        m_Group = GRP_tdst_Group{m_Members, int32_t(groupSize)};
        m_Owner->pst_Extended->pst_Group = &m_Group;
        f.linkCount = n;
        // Link i names group member i. With n larger than groupSize the extra links find no member
        // and stay null.
        for (int i = 0; i < 50; ++i) f.links[i] = i;
        m_Mod = LoadOne(m_Owner, 10, contentkit::VerletChainBlock(f, kLE));
        MDF_ReinitAll(m_Owner);
        return static_cast<MDF_tdst_VerletChain*>(m_Mod->p_Data);
    }
    void Step() { MDF_ApplyFlagged(m_Owner, MDF_Cul_DisplayPass); }

    float m_Frame = 0;
    OBJ_tdst_GameObject* m_Owner = nullptr;
    OBJ_tdst_GameObject* m_Members[50] = {};
    GRP_tdst_Group m_Group{};
    MDF_tdst_Modifier* m_Mod = nullptr;
};

// Five links of length 1 hanging from z 10 would reach down to z 5, so the floor at 7.5 has to
// hold part of the chain up. Ten seconds of frames let it settle.
TEST_F(Chain, SettledLinksKeepTheirLengthAndStayAboveTheFloor)
{
    contentkit::VerletChainFields f;
    f.floor = 7.5f;
    MDF_tdst_VerletChain* d = Build(5, f, 5);
    ASSERT_EQ(d->ul_LinkCount, 5u);
    for (int frame = 0; frame < 600; ++frame)
    {
        Step();
        // The floor comes first in each pass, so a link may end a step a
        // little below it while the chain still moves; settled, it is above.
        for (int i = 0; i < 5; ++i) ASSERT_GE(m_Members[i]->pst_Matrices->T.z, frame < 540 ? 7.4f : 7.5f - 1e-3f) << frame;
    }
    for (int i = 0; i < 5; ++i)
    {
        // The first link hangs from the owner, the others from the link before them.
        const MATH_tdst_Vector& before = i == 0 ? m_Owner->pst_Matrices->T : m_Members[i - 1]->pst_Matrices->T;
        EXPECT_NEAR(Distance(before, m_Members[i]->pst_Matrices->T), 1.0f, 0.01f) << i;
    }
    EXPECT_LT(m_Members[0]->pst_Matrices->T.z, 10.0f) << "the chain hangs";
    // Orientation: K runs from the point before to the link.
    MATH_tdst_Matrix* m = m_Members[2]->pst_Matrices;
    MATH_tdst_Vector k = m->T;
    MATH_SubVector(&k, &k, &m_Members[1]->pst_Matrices->T);
    EXPECT_NEAR(MATH_f_DotProduct(&m->K, &k) / MATH_f_NormVector(&k), 1.0f, 1e-4f);
}

// The same two steps are run with a frame time of zero and of a sixtieth, and must end in the same
// place.
TEST_F(Chain, FrameTimeZeroStepsASixtieth)
{
    contentkit::VerletChainFields f;
    MDF_tdst_VerletChain* d = Build(3, f, 3);
    (void)d;
    MATH_tdst_Vector start[3];
    for (int i = 0; i < 3; ++i) start[i] = m_Members[i]->pst_Matrices->T;
    TIM_gf_FrameTime = 0.0f;
    Step();
    Step();
    MATH_tdst_Vector zero[3];
    for (int i = 0; i < 3; ++i)
    {
        zero[i] = m_Members[i]->pst_Matrices->T;
        m_Members[i]->pst_Matrices->T = start[i];
    }
    // The links have to be back at their start before the reinit, so that the second run keeps no
    // motion from the first.
    MDF_ReinitAll(m_Owner);
    TIM_gf_FrameTime = 1.0f / 60.0f;
    Step();
    Step();
    for (int i = 0; i < 3; ++i)
    {
        // Without this, two runs in which nothing moved would also compare equal.
        EXPECT_LT(zero[i].z, 10.0f);
        EXPECT_FLOAT_EQ(zero[i].z, m_Members[i]->pst_Matrices->T.z) << i;
        EXPECT_FLOAT_EQ(zero[i].x, m_Members[i]->pst_Matrices->T.x) << i;
    }
}

// When the owner moves by 3 along y, the links are shifted by -3 before the step: a link at y 0
// goes to -3. Gravity is off, so it adds nothing to the positions compared.
TEST_F(Chain, AnOwnerMovedByDMovesTheLinksBackByD)
{
    contentkit::VerletChainFields f;
    f.gravity[2] = 0;
    MDF_tdst_VerletChain* d = Build(4, f, 4);
    Step();
    MATH_tdst_Vector before[4];
    for (int i = 0; i < 4; ++i) before[i] = m_Members[i]->pst_Matrices->T;
    m_Owner->pst_Matrices->T.y += 3.0f;
    d->ul_Flags |= 0x4;  // no speed: the previous positions keep where the links were put back to
    Step();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(d->ast_Prev[i].y, before[i].y - 3.0f) << i;
        EXPECT_FLOAT_EQ(d->ast_Prev[i].x, before[i].x) << i;
    }
    // The chain remembers where the owner was, so the same move is not applied again in the next
    // step.
    EXPECT_FLOAT_EQ(d->st_RootLast.y, 3.0f);
}

TEST_F(Chain, NullLinksEndEveryLoopAndServicesFindTheirLink)
{
    contentkit::VerletChainFields f;
    MDF_tdst_VerletChain* d = Build(6, f, 3);  // links 3..5 name no object
    EXPECT_EQ(d->apst_Links[3], nullptr);
    for (int i = 0; i < 20; ++i) Step();
    // Moving the owner also runs the loop that shifts the links, which must stop at the first null
    // link like the others.
    m_Owner->pst_Matrices->T.x += 1.0f;
    Step();
    MATH_tdst_Vector v{0, 0, 1};
    MDF_Chain_AddImpulse(d, m_Members[1], &v);
    // A push of 1 is stored as 60, sixty times as much at the step of a sixtieth.
    EXPECT_FLOAT_EQ(d->ast_Impulse[1].z, 60.0f);
    MDF_Chain_AddImpulseAndWeight(d, m_Members[2], &v, 4.0f);
    EXPECT_FLOAT_EQ(d->ast_Extra[2].z, -4.0f);
    MDF_Chain_AddWeight(d, m_Members[2], 1.0f);
    // Weights add up as downward z until they are cleared: -4, then -5.
    EXPECT_FLOAT_EQ(d->ast_Extra[2].z, -5.0f);
    MDF_Chain_AddWeight(d, m_Owner, 1.0f);  // not a link: nothing
    MDF_Chain_ClearWeights(d);
    EXPECT_FLOAT_EQ(d->ast_Extra[2].z, 0.0f);
    Step();
    EXPECT_FLOAT_EQ(d->ast_Impulse[1].z, 0.0f) << "used up by the step";
}

TEST_F(Chain, RewindKeepsNoSpeedAndTheFirstStepAfterSwapsBack)
{
    contentkit::VerletChainFields f;
    MDF_tdst_VerletChain* d = Build(3, f, 3);
    for (int i = 0; i < 10; ++i) Step();
    g_Rewinding = true;
    // The link is moved from outside the chain, and the next step must take that position over
    // instead of turning the jump into speed.
    m_Members[1]->pst_Matrices->T.z -= 0.25f;  // the recorder moves the link
    Step();
    EXPECT_EQ(d->ul_Rewound, 1u);
    EXPECT_EQ(d->ast_Prev[1].z, m_Members[1]->pst_Matrices->T.z);
    g_Rewinding = false;
    MATH_tdst_Vector at[3];
    for (int i = 0; i < 3; ++i) at[i] = m_Members[i]->pst_Matrices->T;
    Step();
    EXPECT_EQ(d->ul_Rewound, 0u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Members[i]->pst_Matrices->T.z, at[i].z) << "current position: the one before the step";
        // The result of the step is not lost; it waits in the previous positions.
        EXPECT_NE(d->ast_Prev[i].z, at[i].z) << "previous: the step's result";
    }
}

TEST_F(Chain, BlockFormsAndBadLinkCounts)
{
    for (bool big : {false, true})
    {
        BIG_gb_BigEndian = big;
        contentkit::VerletChainFields f;
        f.format = 1;
        f.gravity[0] = 5;
        f.gravity[2] = -3;
        f.valueA = 11;
        f.valueB = 22;
        f.valueC = 33;
        f.floor = 1.5f;
        f.linkCount = 50;
        f.anchor = 2;
        // The last of the 50 slots, so a reader that stops short of the full table is caught.
        f.links[49] = 7;
        OBJ_tdst_GameObject* o = NewObject();
        MDF_tdst_Modifier* m = LoadOne(o, 10, contentkit::VerletChainBlock(f, big ? kBE : kLE));
        auto* d = static_cast<MDF_tdst_VerletChain*>(m->p_Data);
        EXPECT_EQ(d->st_Gravity.x, 0.0f) << "format 1: the z alone";
        EXPECT_EQ(d->st_Gravity.z, -3.0f);
        EXPECT_EQ(d->ul_ValueA, 11u);
        EXPECT_EQ(d->ul_ValueB, 22u);
        EXPECT_EQ(d->ul_ValueC, 33u);
        EXPECT_EQ(d->f_Floor, 1.5f);
        EXPECT_EQ(d->l_AnchorNumber, 2);
        EXPECT_EQ(d->al_LinkNumbers[49], 7);
        EXPECT_EQ(d->pst_Root, o);
        EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
        MDF_ReinitAll(o);
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);  // no group: no links
        BIG_gb_BigEndian = 0;
    }
    contentkit::VerletChainFields f;
    // One more than the link table holds, so the whole block is refused.
    f.linkCount = 51;
    EXPECT_EQ(LoadList(NewObject(), contentkit::ModifierList({{10, 0, contentkit::VerletChainBlock(f, kLE)}}, kLE)),
              -1);
    f.format = 0;
    // This format has no room for the link count, so the 51 still set in f does no harm.
    EXPECT_EQ(contentkit::VerletChainBlock(f, kLE).size(), 8u);
    LoadOne(NewObject(), 10, contentkit::VerletChainBlock(f, kLE));
}
}  // namespace
