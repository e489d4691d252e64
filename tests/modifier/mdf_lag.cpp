// Lagging axis, lagging chain and particle emitter.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contentkit/EffectModifierWriter.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "modifier/MDFlag.h"
#include "pc/TIMframe.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{

class Lag : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        TIM_gf_FrameTime = 0.1f;
    }
    void TearDown() override
    {
        ModifierTest::TearDown();
        TIM_gf_FrameTime = 0;
    }
    void Attach(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* father, MATH_tdst_Vector local)
    {
        OBJ_tdst_Hierarchy* h = o->pst_Base->pst_Hierarchy;
        h->pst_Father = h->pst_InitialFather = father;
        MATH_SetIdentityMatrix(&h->st_LocalMatrix);
        h->st_LocalMatrix.T = local;
        h->st_LocalMatrix.lType |= MATH_Cul_TypeTranslation;
        OBJ_ComputeGlobalMatrix(o);
    }
    /// A group of n objects on the x axis, 2 apart, with initial matrices.
    GRP_tdst_Group* Chain(int n)
    {
        m_Members.clear();
        for (int i = 0; i < n; ++i)
        {
            OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_HasInitialPos, 2.0f * float(i), 0, 0);
            *OBJ_GetInitialMatrix(o) = *o->pst_Matrices;
            m_Members.push_back(o);
        }
        m_Group.ppst_Objects = m_Members.data();
        m_Group.l_Count = n;
        return &m_Group;
    }
    MDF_tdst_Modifier* LoadChain(OBJ_tdst_GameObject* owner, uint32_t count, float s, float lengthRate, float step,
                                 std::vector<uint32_t> indices)
    {
        owner->pst_Extended->pst_Group = &m_Group;
        MDF_tdst_Modifier* m =
            LoadOne(owner, 14, contentkit::LagChainBlock(count, s, lengthRate, step, indices, kLE));
        if (m) MDF_ReinitAll(owner);
        return m;
    }
    std::vector<OBJ_tdst_GameObject*> m_Members;
    GRP_tdst_Group m_Group{};
};

TEST_F(Lag, AxisReturnsToRestAtItsPerAxisRates)
{
    OBJ_tdst_GameObject* father = NewObject(0, 1, 2, 3);
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Hierarchy, 0, 0, 0);
    Attach(o, father, {0, 0, 1});
    const float rates[3] = {10.0f, 0.0f, 10.0f};
    MDF_tdst_Modifier* m = LoadOne(o, 13, contentkit::LagAxisBlock(0.5f, rates, 0.25f, kLE));
    EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
    auto* d = static_cast<MDF_tdst_LagAxis*>(m->p_Data);
    EXPECT_EQ(d->pst_Father, nullptr) << "nothing until reinit";
    MDF_ReinitAll(o);
    ASSERT_EQ(d->pst_Father, father);
    EXPECT_FLOAT_EQ(d->st_RestK.z, 1.0f);
    // Tilt the local K towards y; the father does not move.
    MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o);
    local->K = MATH_tdst_Vector{0.0f, 0.6f, 0.8f};
    OBJ_ComputeGlobalMatrix(o);
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    // x and z lerp fully (rate x dt = 1), y keeps its value: (0, 0.6, 1) normalised.
    float n = std::sqrt(0.36f + 1.0f);
    EXPECT_NEAR(local->K.y, 0.6f / n, 1e-5f);
    EXPECT_NEAR(local->K.z, 1.0f / n, 1e-5f);
    // With a y rate it comes back to rest.
    d->af_Rates[1] = 5.0f;
    for (int i = 0; i < 30; ++i)
    {
        OBJ_ComputeGlobalMatrix(o);
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    }
    EXPECT_NEAR(local->K.z, 1.0f, 1e-4f);
    EXPECT_NEAR(local->K.y, 0.0f, 1e-3f);
    // The axes stay orthonormal.
    EXPECT_NEAR(MATH_f_DotProduct(&local->I, &local->K), 0.0f, 1e-5f);
    EXPECT_NEAR(MATH_f_NormVector(&local->J), 1.0f, 1e-5f);
}

TEST_F(Lag, ChainWithOneObjectOrAMissingIndexIsNeverActive)
{
    Chain(4);
    struct Case
    {
        uint32_t count;
        std::vector<uint32_t> indices;
    };
    const Case cases[] = {{1, {0}}, {0, {}}, {3, {0, 1, 9}}};
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* owner = NewObject();
        MDF_tdst_Modifier* m = LoadChain(owner, c.count, 1, 1, 0, c.indices);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(static_cast<MDF_tdst_LagChain*>(m->p_Data)->pst_Head, nullptr) << c.count;
        MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
    }
}

TEST_F(Lag, ChainCountAbove20RefusesTheFile)
{
    OBJ_tdst_GameObject* o = NewObject();
    std::string list = contentkit::ModifierList({{14, 0, contentkit::LagChainBlock(21, 1, 1, 0, {}, kLE)}}, kLE);
    EXPECT_EQ(LoadList(o, list), -1);
    EXPECT_EQ(First(o), nullptr);
}

TEST_F(Lag, ChainTrailsItsHeadAndANegativeStepStopsTurning)
{
    // The head moves up: with a positive step each link turns towards the one
    // before it; with a step of -5 every link after the first keeps its own
    // direction (factor 0).
    float thirdY[2] = {};
    for (int pass = 0; pass < 2; ++pass)
    {
        Chain(3);
        OBJ_tdst_GameObject* owner = NewObject();
        MDF_tdst_Modifier* m = LoadChain(owner, 3, 1.0f, 0.0f, pass == 0 ? 1.0f : -5.0f, {0, 1, 2});
        auto* d = static_cast<MDF_tdst_LagChain*>(m->p_Data);
        ASSERT_EQ(d->pst_Head, m_Members[0]);
        EXPECT_FLOAT_EQ(d->af_RestLengths[0], 2.0f);
        // The second link bends up; its K row points along the chain.
        m_Members[1]->pst_Matrices->T = MATH_tdst_Vector{2, 0, 0};
        m_Members[2]->pst_Matrices->T = MATH_tdst_Vector{4, 1, 0};
        m_Members[0]->pst_Matrices->K = MATH_tdst_Vector{1, 0, 0};
        MDF_ApplyFlagged(owner, MDF_Cul_DisplayPass);
        // Lengths come back to the rest lengths (length rate 0).
        MATH_tdst_Vector e;
        MATH_SubVector(&e, &m_Members[2]->pst_Matrices->T, &m_Members[1]->pst_Matrices->T);
        EXPECT_NEAR(MATH_f_NormVector(&e), 2.0f, 1e-4f);
        thirdY[pass] = e.y / 2.0f;
    }
    // Without turning the last link keeps its direction (1, 0.5) normalised.
    EXPECT_NEAR(thirdY[1], 1.0f / std::sqrt(5.0f), 1e-4f);
    EXPECT_LT(thirdY[0], thirdY[1] - 0.01f);
}

TEST_F(Lag, EmitterReadsItsTargetKeyAndTypeFlags)
{
    for (bool big : {false, true})
    {
        contentkit::ModifierForm form;
        form.bigEndian = big;
        BIG_gb_BigEndian = big;
        OBJ_tdst_GameObject* o = NewObject();
        m_Refs.clear();
        LoadOne(o, 30, contentkit::EmitBlock(7, 1, 0x1234, form));
        auto* d = static_cast<MDF_tdst_Emit*>(First(o)->p_Data);
        EXPECT_EQ(d->ul_Stored, 7u);
        EXPECT_EQ(d->ul_Options, 1u);
        ASSERT_EQ(m_Refs.size(), 1u);
        EXPECT_EQ(m_Refs[0].ul_Key, 0x1234u);
        EXPECT_EQ(First(o)->ul_Flags, 0u);
        // No target yet: the geometry pass does nothing.
        MDF_UnapplyAll(o);
        BIG_gb_BigEndian = 0;
    }
}

TEST_F(Lag, StreamFormsDropTheUnusedWord)
{
    contentkit::ModifierForm stream;
    stream.stream = true;
    const float rates[3] = {1, 2, 3};
    EXPECT_EQ(contentkit::LagAxisBlock(0, rates, 0, stream).size(), 20u);
    EXPECT_EQ(contentkit::LagAxisBlock(0, rates, 0, kLE).size(), 24u);
    EXPECT_EQ(contentkit::LagChainBlock(2, 0, 0, 0, {}, stream).size(), 96u);
    EXPECT_EQ(contentkit::LagChainBlock(2, 0, 0, 0, {}, kLE).size(), 100u);
}

}  // namespace
