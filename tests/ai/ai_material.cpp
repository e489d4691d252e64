// Material functions: colours, the selector, a layered material's words and
// layers (read from content-kit bytes), and owning or sharing materials.

#include <gtest/gtest.h>

#include <vector>

#include "ai/functions/AIFmaterial.h"
#include "contentkit/GraphicWriter.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/MATmaterial.h"
#include "gfx/support/GfxContent.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Calls the material script functions by number on actors whose visuals show materials built here,
// then compares the results with the material's own words and layers. Layered reads a material
// from content-kit bytes, Multi gathers several under one parent, and Showing hands a material to
// an actor's visual, which retains it. A new material starts at count 0, so its count in these
// tests is the number of holders. Materials that must outlive their visuals go into m_Held, and
// TearDown releases them before the base fixture is torn down.
class AIMaterial : public AIVisualTest
{
protected:
    void TearDown() override
    {
        for (GFX_tdst_Object* m : m_Held) GFX_Release(m);
        AIVisualTest::TearDown();
    }
    /// A layered material with two layers, read from kit bytes (count 0).
    GFX_tdst_Object* Layered(uint32_t colour)
    {
        // The starting values matter to the tests: the second layer has bit 0x800 set, so it
        // begins switched off, and the first has the low eleven bits of its alpha word set, so a
        // level change that spills into them shows up.
        contentkit::LayeredMaterial m;
        m.colour = colour;
        m.options = 0x40;
        m.layers.resize(2);
        m.layers[0].alpha = 0x07FF;
        m.layers[1].flags = 0x800;
        GFX_tdst_Object* g = LoadGraphic(contentkit::WriteLayeredMaterial(m, 4));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(g, nullptr);
        return g;
    }
    /// A multi-material of count layered sub-materials (colours 0x100 + i).
    GFX_tdst_Object* Multi(int32_t count)
    {
        GFX_tdst_Object* m = GFX_Object_Create(GFX_C_Type_MultiMaterial);
        MAT_SetSubMaterialCount(m, count);
        // The colours differ, 0x100, 0x101 and so on, so a colour read through a selector tells
        // which sub-material was found.
        for (int32_t i = 0; i < count; ++i)
            reinterpret_cast<MAT_tdst_MultiMaterial*>(m)->dpst_SubMaterial[i] = Layered(0x100u + uint32_t(i));
        return m;
    }
    /// An actor whose visual shows material (retained by the visual).
    OBJ_tdst_GameObject* Showing(GFX_tdst_Object* material)
    {
        OBJ_tdst_GameObject* o = VisualActor();
        VisualOf(o)->pst_Material = GFX_Retain(material);
        return o;
    }
    static MAT_tdst_LayeredMaterial* L(GFX_tdst_Object* m) { return reinterpret_cast<MAT_tdst_LayeredMaterial*>(m); }
    std::vector<GFX_tdst_Object*> m_Held;
};

TEST_F(AIMaterial, Colours)
{
    OBJ_tdst_GameObject* o = ActorInWorld();
    // The first argument lands in the lowest byte and the fourth in the highest, so 255 gives 0xFF
    // at the bottom and 128 gives 0x80 at the top.
    EXPECT_EQ(uint32_t(Int(o, 0x3afc, {255, 0, 0, 128})), 0x800000FFu);
    EXPECT_EQ(uint32_t(Int(o, 0x3afc, {257, -1, 0x1234, 0})), 0x0034FF01u) << "each byte modulo 256";
    const int32_t c = int32_t(0xA1B2C3D4u);
    EXPECT_EQ(Int(o, 0x3afd, {c}), 0xD4);
    EXPECT_EQ(Int(o, 0x3afe, {c}), 0xC3);
    EXPECT_EQ(Int(o, 0x3aff, {c}), 0xB2);
    // The fourth reader gives 0 and not the top byte, 0xA1, and it does so for a float argument
    // too.
    EXPECT_EQ(Int(o, 0x3b00, {c}), 0);
    EXPECT_EQ(Int(o, 0x3b00, {2.5f}), 0) << "any value";
    EXPECT_EQ(uint32_t(Int(o, 0x3b03, {})), 0xFF000000u);
    const int32_t a = 0x00000000, b = int32_t(0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(Int(o, 0x3b01, {a, b, 2.0f})), MATH_BlendColor(0, 0xFFFFFFFFu, 1.0f)) << "t clamped to 1";
    EXPECT_EQ(uint32_t(Int(o, 0x3b01, {a, b, -3.0f})), 0u) << "t clamped to 0";
    EXPECT_EQ(uint32_t(Int(o, 0x3b01, {a, b, 0.5f})), MATH_BlendColor(0, 0xFFFFFFFFu, 0.5f));
}

TEST_F(AIMaterial, SelectorAndSharedDataWord)
{
    GFX_tdst_Object* multi = Multi(3);
    OBJ_tdst_GameObject* o = Showing(multi);
    auto* subs = reinterpret_cast<MAT_tdst_MultiMaterial*>(multi)->dpst_SubMaterial;
    // A selector past the count still finds a sub-material: 5 among three gives the one at index
    // 2, whose colour is 0x102.
    EXPECT_EQ(AI_MAT_FindBySelector(o, 5), subs[2]);
    EXPECT_EQ(AI_MAT_FindBySelector(o, 0), subs[0]);
    EXPECT_EQ(AI_MAT_FindBySelector(o, int32_t(0x01000000)), nullptr) << "a key not loaded";
    EXPECT_EQ(AI_MAT_FindBySelector(o, -1), nullptr) << "negative: a key";
    EXPECT_EQ(AI_MAT_FindBySelector(ActorInWorld(), 0), nullptr);
    EXPECT_EQ(Int(o, 0x3a9b, {5}), 0x102);
    // Three setters and three getters work on one and the same word. The value grows with each
    // round, so a setter that did nothing would leave the previous number and fail.
    const struct
    {
        uint16_t set, getA, getB, getC;
    } pairs[] = {{0x3a9a, 0x3a9b, 0x3a99, 0x3a9d}, {0x3a98, 0x3a9b, 0x3a99, 0x3a9d}, {0x3a9c, 0x3a9b, 0x3a99, 0x3a9d}};
    int32_t value = 7;
    for (const auto& p : pairs)
    {
        Call(o, p.set, {value, 1});
        EXPECT_EQ(Int(o, p.getA, {1}), value);
        EXPECT_EQ(Int(o, p.getB, {1}), value);
        EXPECT_EQ(Int(o, p.getC, {1}), value);
        ++value;
    }
    EXPECT_EQ(L(subs[0])->ul_Colour, 0x100u) << "other sub-materials untouched";
    EXPECT_EQ(Int(o, 0x3aa4, {2}), 0x40);
    // The second argument holds the bits to set and the third those to clear: 0x40 becomes 0x3.
    Call(o, 0x3aa3, {2, 0x3, 0x40});
    EXPECT_EQ(Int(o, 0x3aa4, {2}), 0x3);
    EXPECT_EQ(Int(ActorInWorld(), 0x3aa4, {2}), 0);
}

TEST_F(AIMaterial, LayerSwitchesLevelsAndValues)
{
    GFX_tdst_Object* m = Layered(0xFFFFFFFFu);
    OBJ_tdst_GameObject* o = Showing(m);
    MAT_tdst_Layer* first = L(m)->pst_FirstLayer;
    MAT_tdst_Layer* second = first->pst_Next;
    // The arguments are selector, layer and switch. Bit 0x800 means off, so switching a layer on
    // clears it.
    Call(o, 0x3a9e, {0, 1, 1});
    EXPECT_FALSE(second->ul_Flags & 0x800);
    Call(o, 0x3a9e, {0, 0, 0});
    EXPECT_TRUE(first->ul_Flags & 0x800);
    Call(o, 0x3aa5, {0, 0, 0, 1});
    EXPECT_FALSE(first->ul_Flags & 0x800);
    Call(o, 0x3a9e, {0, 2, 0});  // past the end
    Call(o, 0x3acf, {0, 1, 0x30, 0x800});
    EXPECT_EQ(second->ul_Flags & 0x830, 0x30u);
    // A level is cut to its low byte and keeps the top five bits of that, so 13 reads as 8, 255 as
    // 248, and 256 as 0. The other eleven bits of the 16-bit word belong to something else and
    // have to survive.
    const struct
    {
        int32_t level, reads;
    } levels[] = {{13, 8}, {255, 248}, {7, 0}, {256, 0}, {64, 64}};
    for (const auto& c : levels)
    {
        Call(o, 0x3aa0, {0, 0, c.level});
        EXPECT_EQ(Int(o, 0x3a9f, {0, 0}), c.reads) << c.level;
        EXPECT_EQ(first->uw_Alpha & 0x07FF, 0x07FF) << "the rest of the word stays";
    }
    Call(o, 0x3aa2, {0, 1, 0x1A5});
    EXPECT_EQ(Int(o, 0x3aa1, {0, 1}), 0xA5);
    EXPECT_EQ(Int(o, 0x3aa1, {0, 3}), 0);
    EXPECT_EQ(Int(o, 0x3aca, {0, 0}), 0) << "no procedural texture";
}

TEST_F(AIMaterial, TextureCoordinateSettings)
{
    GFX_tdst_Object* m = Layered(0xFFFFFFFFu);
    OBJ_tdst_GameObject* o = Showing(m);
    MAT_tdst_Layer* l = L(m)->pst_FirstLayer;
    // Setting 6 is stored in sixteenths, rounded down: 0.3 * 16 is 4.8, kept as 4, which reads as
    // 0.25. Setting 7 keeps whole units. Setting 7 has to be the last row, because the check after
    // the loop expects the rotation bit it leaves on.
    const struct
    {
        int32_t setting;
        float value, reads;
        uint32_t flagsSet, flagsClear;
    } cases[] = {
        {0, 2.0f, 2.0f, 0, 0},
        {1, 0.5f, 0.5f, 0, 0},
        {4, 0.25f, 0.25f, MAT_Cul_LayerUScroll, 0},
        {5, 0.75f, 0.75f, MAT_Cul_LayerVScroll, 0},
        {6, 0.3f, 0.25f, 0, 0},
        {6, 0.97f, 0.9375f, 0, 0},
        {7, 300.7f, 300.0f, 0, 0},
    };
    for (const auto& c : cases)
    {
        Call(o, 0x3acd, {0, 0, c.setting, c.value});
        EXPECT_EQ(Float(o, 0x3ace, {0, 0, c.setting}), c.reads) << c.setting << " " << c.value;
        EXPECT_EQ(l->ul_Flags & c.flagsSet, c.flagsSet) << c.setting;
    }
    EXPECT_TRUE(l->ul_AnimWord & 0x8000) << "setting 7 turns the rotation on";
    Call(o, 0x3acd, {0, 0, 6, 0.5f});
    EXPECT_FALSE(l->ul_AnimWord & 0x8000) << "setting 6 turns it off";
    EXPECT_EQ(Float(o, 0x3ace, {0, 0, 0}), 2.0f) << "the fraction leaves the scale";
    // Settings 2 and 4 share one value: writing 2 clears the scroll flag that 4 had set, and
    // reading 4 then gives the 0.5 written here.
    Call(o, 0x3acd, {0, 0, 2, 0.5f});
    EXPECT_FALSE(l->ul_Flags & MAT_Cul_LayerUScroll);
    EXPECT_EQ(Float(o, 0x3ace, {0, 0, 4}), 0.5f);
    // Setting 8 is out of range, so the write is ignored and the read gives 0.
    Call(o, 0x3acd, {0, 0, 8, 1.0f});
    EXPECT_EQ(Float(o, 0x3ace, {0, 0, 8}), 0.0f);
    EXPECT_EQ(Float(o, 0x3ace, {0, 5, 0}), 0.0f) << "no layer";
}

TEST_F(AIMaterial, OwnCopyAndSharing)
{
    GFX_tdst_Object* a = Layered(1);
    GFX_tdst_Object* b = Layered(2);
    OBJ_tdst_GameObject* oa = Showing(a);
    OBJ_tdst_GameObject* ob = Showing(b);
    OBJ_tdst_GameObject* oc = Showing(a);
    ASSERT_EQ(a->l_RefCount, 2);
    // Gives the actor a copy of the material it shared: the original falls from 2 holders to 1,
    // and the copy starts with 1.
    Call(oc, 0x1ffd, {});
    GFX_tdst_Object* own = VisualOf(oc)->pst_Material;
    ASSERT_NE(own, a);
    EXPECT_EQ(a->l_RefCount, 1);
    EXPECT_EQ(own->l_RefCount, 1);
    EXPECT_EQ(L(own)->ul_Colour, 1u);
    Call(oc, 0x3a9a, {9, 0});
    EXPECT_EQ(L(a)->ul_Colour, 1u) << "the copy is its own";
    // Without this extra hold the call below would take the last reference from the material, and
    // its count could no longer be read.
    m_Held.push_back(GFX_Retain(a));  // a loses its visual holder below
    Call(oa, 0x3ad0, {ob});
    EXPECT_EQ(VisualOf(oa)->pst_Material, b);
    EXPECT_EQ(b->l_RefCount, 2);
    EXPECT_EQ(a->l_RefCount, 1) << "the old material released";
    Call(oa, 0x3ad0, {ActorInWorld()});
    EXPECT_EQ(VisualOf(oa)->pst_Material, b) << "the other has no visual material";
}
}  // namespace
