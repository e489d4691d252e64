// A strand field read with its owner through the object reader and drawn by
// the world's strand queue through the PC driver: its pixels appear where the
// owner is seen from a camera away from the world's origin, with the field's
// own material or, without one, the owner's.

#include "support/PCDisplay.h"
#include "support/RenderFixture.h"

#include "contentkit/EffectModifierWriter.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/ModifierWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFstrands.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "sdk/MATHs/MATHinit.h"

using namespace rendertest;

namespace
{

constexpr uint32_t kOwner = 0x3A000001u, kVolume = 0x3A000002u, kOwnerMaterial = 0x3A000003u,
                   kStrandMaterial = 0x3A000004u;
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kVisu = 0x4000;
constexpr uint32_t kClear = 0xFF202020u;
constexpr uint32_t kGreen = 0xFF00FF00u;  // the strands' vertex colours
constexpr uint32_t kBlue = 0xFFFF0000u;   // the owner's material colour (0xAABBGGRR)

// The volume: base corners (points 0, 1, 2) below the owner's centre, top
// corners (4, 5, 6) above it: the one strand of a 1 x 1 grid rises through
// the centre, from y = 1 to y = -1 (view y runs down the screen).
std::string Volume()
{
    contentkit::Geometry g;
    g.points = {{-1, 1, 0}, {1, 1, 0}, {-1, 1, 0.5f}, {9, 9, 9}, {-1, -1, 0}, {1, -1, 0}, {-1, -1, 0.5f}, {9, 9, 9}};
    g.uvs = {{0, 0}};
    return contentkit::WriteGeometry(g, 5);
}

// A material of one untextured layer: colour source 3 (the vertex colours the
// field hands over) or 2 (the material's own colour).
std::string Material(uint32_t colourSource, uint32_t colour)
{
    contentkit::LayeredMaterial m;
    m.colour = colour;
    m.layers.push_back({0, colourSource << 13, 0, 0, 0, 0xFFFFFFFFu});
    return contentkit::WriteLayeredMaterial(m, 6);
}

class StrandsFrame : public RenderTest
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }

    void SetUp() override
    {
        RenderTest::SetUp();
        Open();
        if (!opened) return;
        MDF_InitDescriptors();
        display = NewPCDisplay(W, H);
        // The camera stands 2 units left of the world's origin, looking down z.
        CAM_tdst_Camera& c = display->st_Camera;
        MATH_SetIdentityMatrix(&c.st_Matrix);
        c.st_Matrix.T = {-2, 0, 0};
        MATH_UpdateMatrixType(&c.st_Matrix);
        CAM_ComputeViewMatrix(&c);
        GDI_ResetMatrixStack(&display->st_MatrixStack, &c.st_InverseMatrix);
        MDF_gul_StrandQueueCount = 0;
    }

    void TearDown() override
    {
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        objects.clear();
        LOA_ClearAddressTables();
        container.reset();
        if (display)
        {
            GDI_gpst_CurrentDisplay = nullptr;
            GDI_DestroyDisplayData(display);
        }
        GFX_InitObjectTypes();
        RenderTest::TearDown();
    }

    // The owner at world (-2, 0, 4), straight ahead of the camera, with a
    // visual that draws no triangles of its own and one strand field.
    OBJ_tdst_GameObject* LoadOwner(uint32_t strandMaterial)
    {
        contentkit::StrandFields f;
        f.params[3] = 0.5f;  // half width: the strand is a unit wide
        f.colours[0] = f.colours[1] = kGreen;
        f.materialKey = strandMaterial;
        contentkit::Gao gao;
        gao.identity = kBase | kExtended | kVisu;
        gao.matrix.t[0] = -2;
        gao.matrix.t[2] = 4;
        gao.visual.goKey = kVolume;
        gao.visual.materialKey = kOwnerMaterial;
        gao.visual.drawMask = (GDI_Cul_InitialDrawMask & ~0x40u) | 0x800;
        gao.ext.modifierList = contentkit::ModifierList({{23, 0, contentkit::StrandsBlock(f, {})}}, {});
        contentkit::ContainerWriter w;
        w.AddFile(kOwner, contentkit::WriteGao(gao, false));
        w.AddFile(kVolume, Volume());
        w.AddFile(kOwnerMaterial, Material(2, kBlue));
        w.AddFile(kStrandMaterial, Material(3, 0xFFFFFFFFu));
        container = std::make_unique<bigtest::OpenContainer>(w.Build());
        LOA_InitAddressTables();
        void* out = nullptr;
        LOA_AddPendingRef(kOwner, &out, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
        LOA_Resolve();
        auto* owner = static_cast<OBJ_tdst_GameObject*>(out);
        EXPECT_NE(owner, nullptr);
        if (!owner) return nullptr;
        WOR_tdst_World world{};
        OBJ_PostLoadFixUp(&world, owner, false);
        objects.push_back(owner);
        return owner;
    }

    // One frame: the owner through the display pass, then the strand queue.
    std::vector<uint32_t> Frame(OBJ_tdst_GameObject* owner)
    {
        display->st_Driver.pfn_Clear(3, kClear);
        GDI_ResetVertexShaderState();
        GFX_DisplayObject(owner);
        EXPECT_EQ(MDF_gul_StrandQueueCount, 1u);
        MDF_Strands_DrawQueued();
        std::vector<uint32_t> px = ReadBack();
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }

    GDI_tdst_DisplayData* display = nullptr;
    std::unique_ptr<bigtest::OpenContainer> container;
    std::vector<OBJ_tdst_GameObject*> objects;
};

MDF_tdst_Strands* FieldOf(OBJ_tdst_GameObject* owner)
{
    MDF_tdst_Modifier* m = MDF_FindModifier(owner, 23, true, 0);
    return m ? static_cast<MDF_tdst_Strands*>(m->p_Data) : nullptr;
}

TEST_F(StrandsFrame, TheFieldIsDrawnWhereItsOwnerIsWithItsOwnMaterialOrTheOwners)
{
    if (!opened) return;
    struct Case
    {
        const char* what;
        uint32_t materialKey;
        uint32_t colour;  // the device's 0x00RRGGBB
    } cases[] = {
        {"own material: the vertex colours", kStrandMaterial, 0x00FF00},
        {"no material: the owner's", 0xFFFFFFFFu, 0x0000FF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* owner = LoadOwner(c.materialKey);
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(FieldOf(owner), nullptr);
        const std::vector<uint32_t> px = Frame(owner);
        // The owner is seen at the centre; the world position read as a view
        // position would put the strand 16 pixels to the left.
        for (uint32_t y : {H / 2 - 4, H / 2, H / 2 + 4})
            EXPECT_TRUE(Near(px[y * W + W / 2], c.colour, 8)) << "centre, row " << y << ": " << Hex(px[y * W + W / 2]);
        EXPECT_TRUE(Near(px[(H / 2) * W + W / 2 - 16], 0x202020, 8)) << Hex(px[(H / 2) * W + W / 2 - 16]);
        EXPECT_TRUE(Near(px[4 * W + W / 2], 0x202020, 8)) << "above the strand's tip " << Hex(px[4 * W + W / 2]);
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        objects.clear();
        LOA_ClearAddressTables();
        container.reset();
    }
}

// The field retains its material while it uses it; a duplicate holds its own
// reference; each releases it when it goes.
TEST_F(StrandsFrame, TheMaterialIsRetainedWhileUsedAndReleasedOnDestroy)
{
    if (!opened) return;
    OBJ_tdst_GameObject* owner = LoadOwner(kStrandMaterial);
    ASSERT_NE(owner, nullptr);
    MDF_tdst_Strands* d = FieldOf(owner);
    ASSERT_NE(d, nullptr);
    GFX_tdst_Object* material = d->pst_Material;
    ASSERT_NE(material, nullptr);
    GFX_Retain(material);  // the test's own, so that the count can be read after the field goes
    const int32_t before = material->l_RefCount;
    Frame(owner);
    EXPECT_EQ(material->l_RefCount, before + 1) << "retained by the field in use";
    Frame(owner);
    EXPECT_EQ(material->l_RefCount, before + 1) << "once";
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(nullptr, owner, false, false, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(material->l_RefCount, before + 2) << "the copy's own reference";
    OBJ_GameObject_Remove(copy, false);
    EXPECT_EQ(material->l_RefCount, before + 1);
    OBJ_GameObject_Remove(owner, false);
    objects.clear();
    EXPECT_EQ(material->l_RefCount, before);
    GFX_Release(material);
}

}  // namespace
