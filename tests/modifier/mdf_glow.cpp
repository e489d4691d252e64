// Glow sprite: the display-pass draw, occlusion registration and the query draw.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "contentkit/EffectModifierWriter.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/MATmaterial.h"
#include "modifier/MDFglow.h"
#include "platform/crt/CRTrand.h"
#include "support/ModifierFixture.h"

using namespace mdftest;

namespace
{
// Loads glow sprites into game objects and runs display passes on them, with the occlusion switch,
// the registration call and the sprite draw replaced by hooks. A test builds a sprite with
// NewGlow, runs Frame or calls the query draw directly, then reads what the hooks left in
// g_Registered and g_Draws. The hooks are captureless lambdas and a plain function, so they share
// state with the tests through globals, which SetUp has to empty each time. The material is shared
// as well: a draw changes its colour and must put it back.
const float kOffset[3] = {0, 0, 1};

bool g_Occlusion = false;
std::vector<PCOQ_tdst_Key*> g_Registered;
struct Drawn
{
    uint32_t colour;
    MATH_tdst_Vector position;
    float size;
};
std::vector<Drawn> g_Draws;
MAT_tdst_LayeredMaterial* g_Material = nullptr;

// The colour is read here, during the draw, because the material has its old colour again by the
// time the test looks.
void Record(GEO_tdst_SpriteElement* s, GFX_tdst_Object*, MATH_tdst_Vector* positions)
{
    float size;
    // ul_Size is an integer field that carries the bits of a float, so the bits are copied; a
    // conversion would give a wrong size.
    std::memcpy(&size, &s->ul_Size, 4);
    g_Draws.push_back({g_Material ? g_Material->ul_Colour : 0, positions[0], size});
}

class Glow : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        GFX_InitObjectTypes();
        MDF_gpfn_GlowOcclusionOn = [] { return g_Occlusion; };
        MDF_gpfn_GlowRegister = [](PCOQ_tdst_Key* k) { g_Registered.push_back(k); };
        MDF_gpfn_GlowDrawSprite = Record;
        g_Occlusion = false;
        g_Registered.clear();
        g_Draws.clear();
        m_Display.st_MatrixStack.uw_Capacity = GDI_Cuw_MatrixStackCapacity;
        GDI_ResetMatrixStack(&m_Display.st_MatrixStack, nullptr);
        m_Display.st_MatrixStack.pst_Top = &m_Display.st_MatrixStack.ast_Matrices[0];
        g_Material = reinterpret_cast<MAT_tdst_LayeredMaterial*>(MAT_CreateLayered(5));
        g_Material->ul_Colour = 0xFFFFFFFFu;
        g_Material->pst_FirstLayer = nullptr;
    }
    void TearDown() override
    {
        // The base teardown runs while the material still exists, since sprites made by NewGlow
        // point at it.
        ModifierTest::TearDown();
        MAT_ReleaseLayered(&g_Material->st_Header);
        g_Material = nullptr;
    }
    MDF_tdst_GlowSprite* NewGlow(OBJ_tdst_GameObject* o, uint32_t version, float min, float max)
    {
        // The tests' expected numbers come from these arguments: 0.3 is the query size, 2.0 the
        // size and 0.5 the pull.
        MDF_tdst_Modifier* m = LoadOne(o, 32, contentkit::GlowBlock(version, 0.3f, 2.0f, 0.5f, kOffset, min, max,
                                                                    0xFFFFFFFFu, kLE));
        EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
        auto* d = static_cast<MDF_tdst_GlowSprite*>(m->p_Data);
        d->pst_Material = &g_Material->st_Header;
        return d;
    }
    void Frame(OBJ_tdst_GameObject* o)
    {
        MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
        MDF_UnapplyDisplayPass(o);
    }
};

TEST_F(Glow, VersionTwoReads48BytesAndThree40)
{
    for (uint32_t version : {1u, 2u, 3u, 4u})
    {
        std::string block = contentkit::GlowBlock(version, 0.3f, 2.0f, 0.5f, kOffset, 10, 20, 0x55, kLE);
        EXPECT_EQ(block.size(), version <= 2 ? 48u : 40u);
        OBJ_tdst_GameObject* o = NewObject();
        // Emptied for each version, so that the single reference expected below belongs to this
        // load.
        m_Refs.clear();
        MDF_tdst_Modifier* m = LoadOne(o, 32, block);
        auto* d = static_cast<MDF_tdst_GlowSprite*>(m->p_Data);
        EXPECT_FLOAT_EQ(d->f_Size, 2.0f);
        EXPECT_FLOAT_EQ(d->f_Pull, 0.5f);
        EXPECT_FLOAT_EQ(d->f_BrightnessMax, 20.0f);
        EXPECT_EQ(d->ul_MaterialKey, 0x55u);
        ASSERT_EQ(m_Refs.size(), 1u);
        EXPECT_EQ(m_Refs[0].ul_Flags, 1u);
    }
}

TEST_F(Glow, BrightnessBetweenTheLimitsTopByteZeroAndTheMaterialRestored)
{
    OBJ_tdst_GameObject* o = NewObject(0, 0, 0, 0);
    // The camera stands 10 along y, so the pull of 0.5 shows up as y = 0.5 while the offset's z
    // stays 1.
    m_Display.st_Camera.st_Matrix.T = MATH_tdst_Vector{0, 10, 0};
    NewGlow(o, 3, 128, 255);
    // A fixed seed makes the random brightness repeat from run to run.
    CRT_srand(7);
    bool varied = false;
    for (int i = 0; i < 40; ++i)
    {
        Frame(o);
        ASSERT_EQ(g_Draws.size(), size_t(i) + 1);
        uint32_t c = g_Draws.back().colour;
        EXPECT_EQ(c >> 24, 0u);
        for (int k = 0; k < 3; ++k)
        {
            uint32_t byte = (c >> (8 * k)) & 0xFF;
            EXPECT_GE(byte, 0x80u);
            EXPECT_LE(byte, 0xFFu);
        }
        EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);
        // The first frame has no predecessor; testing i first keeps the index from going below
        // zero.
        if (i && c != g_Draws[size_t(i) - 1].colour) varied = true;
        EXPECT_EQ(g_Material->ul_Colour, 0xFFFFFFFFu);
    }
    EXPECT_TRUE(varied);
    // Half the size, at the offset pulled towards the camera.
    EXPECT_FLOAT_EQ(g_Draws[0].size, 1.0f);
    EXPECT_FLOAT_EQ(g_Draws[0].position.y, 0.5f);
    EXPECT_FLOAT_EQ(g_Draws[0].position.z, 1.0f);
    // A depth of zero after 40 frames shows that each matrix pushed by a draw was popped again.
    EXPECT_EQ(m_Display.st_MatrixStack.uw_Depth, 0u);
    EXPECT_TRUE(g_Registered.empty());
}

TEST_F(Glow, WithOcclusionItRegistersEveryFrameAndNeverDrawsItself)
{
    OBJ_tdst_GameObject* o = NewObject();
    MDF_tdst_GlowSprite* d = NewGlow(o, 3, 255, 255);
    g_Occlusion = true;
    for (int i = 0; i < 3; ++i) Frame(o);
    ASSERT_EQ(g_Registered.size(), 3u);
    EXPECT_EQ(g_Registered[0], &d->st_Key);
    EXPECT_FLOAT_EQ(d->st_Key.f_QuerySize, 0.3f);
    EXPECT_FLOAT_EQ(d->st_Key.f_DepthOffset, 0.5f);
    EXPECT_TRUE(g_Draws.empty());
    // Switching the sprite off stops registration too: the count stays at 3 after a fourth frame.
    d->ul_Enabled = 0;
    Frame(o);
    EXPECT_EQ(g_Registered.size(), 3u);
}

TEST_F(Glow, QueryDrawScalesByTheRatioWithLimitsRaisedByHalf)
{
    OBJ_tdst_GameObject* o = NewObject(0, 0, 0, 0);
    m_Display.st_Camera.st_Matrix.T = MATH_tdst_Vector{0, 10, 0};
    // Raised by half, the limits are 300 and 382.5, both beyond 255, so the random choice between
    // them cannot affect the result.
    MDF_tdst_GlowSprite* d = NewGlow(o, 3, 200, 255);
    d->st_Key.f_CurrentSize = 0.75f;
    MDF_GlowSprite_QueryDraw(&d->st_Key, 1.0f);
    MDF_GlowSprite_QueryDraw(&d->st_Key, 0.5f);
    ASSERT_EQ(g_Draws.size(), 2u);
    EXPECT_EQ(g_Draws[0].colour, 0x00FFFFFFu);
    // The clamp to 255 comes before the ratio: 255 * 0.5 = 127.5, cut to 0x7F. Scaling 300 first
    // would have given 150.
    EXPECT_EQ(g_Draws[1].colour, 0x007F7F7Fu);
    EXPECT_FLOAT_EQ(g_Draws[0].size, 0.75f);
    // No pull: the sprite sits at its offset.
    EXPECT_FLOAT_EQ(g_Draws[0].position.y, 0.0f);
    EXPECT_EQ(g_Material->ul_Colour, 0xFFFFFFFFu);
}

TEST_F(Glow, CopySetsUpItsOwnSprite)
{
    OBJ_tdst_GameObject* o = NewObject();
    MDF_tdst_GlowSprite* d = NewGlow(o, 3, 255, 255);
    Frame(o);
    // The frame has given the original a position; the copy must start without one instead of
    // sharing this pointer.
    ASSERT_NE(d->pst_Position, nullptr);
    OBJ_tdst_GameObject* copy = NewObject();
    MDF_CopyList(copy, First(o));
    auto* c = static_cast<MDF_tdst_GlowSprite*>(First(copy)->p_Data);
    EXPECT_EQ(c->pst_Position, nullptr);
    EXPECT_EQ(c->ul_Enabled, 1u);
}

}  // namespace
