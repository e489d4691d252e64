// The object render-target pass: water objects queued by the geometry pass
// and drawn after the scene over a copy of the frame whose alpha marks them.

#include "support/DisplayFixture.h"

#include "modifier/MDFmodifier.h"
#include "modifier/MDFwatersurface.h"
#include "render/PCDriver.h"
#include "render/PCObjectTargetPass.h"
#include "render/PCPostFXMgr.h"

using namespace rendertest;

namespace
{

constexpr uint32_t kScene = 0xFF2050A0u, kSceneRight = 0xFFA05020u;  // 0xAABBGGRR
constexpr uint32_t kTransparentLayer = 0x40;  // first layer: the material is transparent

bool NeverOutside(const MATH_tdst_Vector*, const MATH_tdst_Vector*, const MATH_tdst_Matrix*)
{
    return false;
}

class ObjectPassTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        MDF_InitDescriptors();
        MDF_gpfn_WaterBoxOutside = NeverOutside;
    }

    void TearDown() override
    {
        if (opened) g_PCObjectTargetPass.ClearQueue();
        DisplayTest::TearDown();
        MDF_gpfn_WaterBoxOutside = saved;
    }

    /// A grid of one cell of side 1 whose near corner is at (x, y, z): its
    /// water surface, at rest, is one quad over the cell.
    OBJ_tdst_GameObject* Water(float x, float y, float z)
    {
        contentkit::Geometry g;
        g.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        g.uvs = {{0, 0}};
        contentkit::GeoElement e;
        e.triangles.push_back({{0, 2, 1}, {0, 0, 0}, 0});
        e.triangles.push_back({{1, 2, 3}, {0, 0, 0}, 0});
        g.elements = {e};
        GFX_tdst_Object* geometry = Hold(LoadGraphic(contentkit::WriteGeometry(g, 5)));
        OBJ_tdst_GameObject* o = Show(geometry, Material(0, kTransparentLayer), x, y, z, 0);
        MDF_tdst_Modifier* m = MDF_Create(o, 21, nullptr);
        EXPECT_NE(m, nullptr);
        MDF_AddToList(o, m);
        // The first apply builds the patches and marks the visual for the pass.
        MDF_ApplyAll(o);
        return o;
    }

    /// The same cell drawn as an ordinary opaque object.
    OBJ_tdst_GameObject* Cell(float x, float y, float z)
    {
        contentkit::Geometry g;
        g.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        g.uvs = {{0, 0}};
        contentkit::GeoElement e;
        e.triangles.push_back({{0, 2, 1}, {0, 0, 0}, 0});
        e.triangles.push_back({{1, 2, 3}, {0, 0, 0}, 0});
        g.elements = {e};
        return Show(Hold(LoadGraphic(contentkit::WriteGeometry(g, 5))), Material(0), x, y, z, 0);
    }

    /// A frame as the world display draws it up to the pass: the water's
    /// frame start, a scene of two colours split in the middle, the objects.
    void Frame(std::initializer_list<OBJ_tdst_GameObject*> shown)
    {
        MDF_WaterSurface_BeginFrame();
        display->st_Driver.pfn_Clear(3, kScene);
        PCDRV_l_DrawRectangle((float)kSize / 2, 0, 0.5f, 1.0f, kSceneRight, 0);
        GDI_ResetVertexShaderState();
        for (OBJ_tdst_GameObject* o : shown) GFX_DisplayObject(o);
    }

    bool (*saved)(const MATH_tdst_Vector*, const MATH_tdst_Vector*, const MATH_tdst_Matrix*) =
        MDF_gpfn_WaterBoxOutside;
};

} // namespace

TEST_F(ObjectPassTest, AnEmptyQueueMakesNoDeviceCall)
{
    OpenScene();
    if (!opened) return;
    ASSERT_TRUE(g_PCObjectTargetPass.HasTarget());
    rec->recordTargets = true;
    rec->calls.clear();
    g_PCObjectTargetPass.Draw();
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(ObjectPassTest, TheMaskCoversExactlyTheQueuedObjectsPixels)
{
    OpenScene();
    if (!opened) return;
    Frame({});
    const std::vector<uint32_t> scene = ReadFrame();
    // Where the cell lies on screen, drawn as an ordinary object.
    OBJ_tdst_GameObject* cell = Cell(-0.5f, -0.2f, 3.0f);
    Frame({cell});
    const std::vector<uint32_t> reference = ReadFrame();
    auto* cv = static_cast<OBJ_tdst_Visual*>(cell->pst_Base->p_VisualOrAnim);
    cv->ul_DrawMask &= ~0x8u;  // not drawn from now on

    OBJ_tdst_GameObject* water = Water(-0.5f, -0.2f, 3.0f);
    Frame({water});
    ASSERT_EQ(g_PCObjectTargetPass.GetQueueCount(), 1u) << "queued instead of drawn";
    ASSERT_TRUE(g_PCObjectTargetPass.IsQueued(water));
    EXPECT_EQ(ReadFrame(), scene) << "nothing drawn by the geometry pass";

    g_PCObjectTargetPass.Draw();
    GPU_Surface* target = nullptr;
    ASSERT_EQ(g_PCObjectTargetPass.GetTargetTexture()->GetSurfaceLevel(0, &target), GPU_OK);
    const std::vector<uint32_t> mask = ReadSurface(target);
    target->Release();
    uint32_t inside = 0;
    for (uint32_t i = 0; i < kSize * kSize; i++)
    {
        const bool covered = (reference[i] & 0xFFFFFF) != (scene[i] & 0xFFFFFF);
        const uint32_t alpha = mask[i] >> 24;
        ASSERT_EQ(alpha, covered ? 255u : 0u) << "pixel " << i % kSize << "," << i / kSize;
        // The target holds the scene's colour under the mask.
        ASSERT_TRUE(Near(mask[i] & 0xFFFFFF, scene[i] & 0xFFFFFF, 2)) << Hex(mask[i]) << " " << Hex(scene[i]);
        inside += covered;
    }
    EXPECT_GT(inside, 100u);
    // The water shows the scene through itself: each of its pixels stays
    // near the colour behind it (tinted by the water colour and its
    // reflection), the others are untouched.
    const std::vector<uint32_t> shown = ReadFrame();
    uint32_t left = 0, right = 0;
    for (uint32_t i = 0; i < kSize * kSize; i++)
    {
        const bool covered = (reference[i] & 0xFFFFFF) != (scene[i] & 0xFFFFFF);
        if (!covered)
        {
            ASSERT_EQ(shown[i], scene[i]) << "pixel " << i % kSize << "," << i / kSize;
            continue;
        }
        // The water's waves shift what it shows by a pixel or two.
        bool near = false;
        for (int dx = -2; dx <= 2; dx++)
        {
            const int x = int(i % kSize) + dx;
            if (x >= 0 && x < int(kSize))
                near |= Near(shown[i] & 0xFFFFFF, scene[i - i % kSize + uint32_t(x)] & 0xFFFFFF, 48);
        }
        ASSERT_TRUE(near) << i % kSize << "," << i / kSize << " " << Hex(shown[i]) << " " << Hex(scene[i]);
        (i % kSize < kSize / 2 ? left : right)++;
    }
    EXPECT_GT(left, 20u);
    EXPECT_GT(right, 20u);
}

TEST_F(ObjectPassTest, AnObjectQueuedTwiceIsDrawnTwice)
{
    OpenScene();
    if (!opened) return;
    OBJ_tdst_GameObject* water = Water(-0.5f, -0.2f, 3.0f);
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    const auto draws = [&](uint32_t times) {
        MDF_WaterSurface_BeginFrame();
        for (uint32_t n = 0; n < times; n++) EXPECT_TRUE(g_PCObjectTargetPass.Queue(water, &m));
        rec->calls.clear();
        g_PCObjectTargetPass.Draw();
        // Each queued object: its mask draw and its pass draw; one screen copy.
        return rec->Count("DrawPrimitive");
    };
    const size_t once = draws(1), twice = draws(2);
    EXPECT_EQ(once, 2u);
    EXPECT_EQ(twice, 4u);
}

TEST_F(ObjectPassTest, AnEleventhObjectOrAMissingTargetIsDrawnWithoutThePass)
{
    OpenScene();
    if (!opened) return;
    OBJ_tdst_GameObject* water = Water(-0.5f, -0.2f, 3.0f);
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    for (uint32_t n = 0; n < PCObjectTargetPass::QueueCapacity; n++) EXPECT_TRUE(g_PCObjectTargetPass.Queue(water, &m));
    EXPECT_FALSE(g_PCObjectTargetPass.Queue(water, &m));
    EXPECT_EQ(g_PCObjectTargetPass.GetQueueCount(), (uint32_t)PCObjectTargetPass::QueueCapacity);

    // Without a target the geometry pass draws the water object itself.
    g_PCObjectTargetPass.Release();
    EXPECT_FALSE(g_PCObjectTargetPass.Queue(water, &m));
    rec->calls.clear();
    Frame({water});
    EXPECT_EQ(g_PCObjectTargetPass.GetQueueCount(), 0u);
    EXPECT_GT(rec->Count("DrawPrimitive"), 0u);
    g_PCObjectTargetPass.CreateTarget();
    EXPECT_TRUE(g_PCObjectTargetPass.HasTarget());
}

TEST_F(ObjectPassTest, WithVideoOptionSevenOffNothingIsQueuedOrCreated)
{
    settings.aul_Switches[7] = 0;
    OpenScene();
    if (!opened) return;
    EXPECT_FALSE(PCObjectTargetPass::IsAvailable());
    EXPECT_FALSE(g_PCObjectTargetPass.HasTarget());
    OBJ_tdst_GameObject* water = Water(-0.5f, -0.2f, 3.0f);
    Frame({water});
    EXPECT_EQ(g_PCObjectTargetPass.GetQueueCount(), 0u);
}

TEST_F(ObjectPassTest, AMovingPatchMasksTheSamePixelsWithItsStrips)
{
    OpenScene();
    if (!opened) return;
    OBJ_tdst_GameObject* water = Water(-0.5f, -0.2f, 3.0f);
    MDF_tdst_WaterSurface* s = MDF_WaterSurface_Find(water);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->l_Rows * s->l_Columns, 0);
    // The alpha the pass gives each pixel, and the triangle-strip draws made.
    const auto pass = [&](bool moving, size_t* stripDraws) {
        Frame({water});
        ASSERT_TRUE(g_PCObjectTargetPass.IsQueued(water));
        for (int32_t i = 0; i < s->l_Rows * s->l_Columns; i++)
            if (MDF_tdst_WaterPatch* p = s->ppst_Patches[i])
                p->ul_Flags = moving ? p->ul_Flags & ~MDF_Cul_Patch_Rest : p->ul_Flags | MDF_Cul_Patch_Rest;
        rec->calls.clear();
        g_PCObjectTargetPass.Draw();
        *stripDraws = rec->Count("DrawPrimitive 5 ");
    };
    const auto alphas = [&] {
        GPU_Surface* target = nullptr;
        EXPECT_EQ(g_PCObjectTargetPass.GetTargetTexture()->GetSurfaceLevel(0, &target), GPU_OK);
        std::vector<uint32_t> a = ReadSurface(target);
        target->Release();
        for (uint32_t& v : a) v >>= 24;
        return a;
    };
    size_t quadDraws = 0, stripDraws = 0;
    pass(false, &quadDraws);
    const std::vector<uint32_t> atRest = alphas();
    pass(true, &stripDraws);
    const std::vector<uint32_t> moving = alphas();

    // At rest: one quad per patch for the mask and one for the pass. Moving:
    // ny - 3 strips per patch, each drawn for the mask and for the pass.
    size_t patches = 0, strips = 0;
    for (int32_t i = 0; i < s->l_Rows * s->l_Columns; i++)
        if (MDF_tdst_WaterPatch* p = s->ppst_Patches[i]; p && !(p->ul_Flags & MDF_Cul_Patch_Outside))
            patches++, strips += size_t(p->uc_Ny - 3);
    ASSERT_GT(patches, 0u);
    EXPECT_EQ(quadDraws, 2 * patches);
    EXPECT_EQ(stripDraws, 2 * strips);
    EXPECT_GT(strips, patches);

    uint32_t covered = 0;
    for (uint32_t i = 0; i < kSize * kSize; i++)
    {
        ASSERT_EQ(moving[i], atRest[i]) << "pixel " << i % kSize << "," << i / kSize;
        covered += atRest[i] == 255;
    }
    EXPECT_GT(covered, 100u);
}
