// Object visual and material functions on visual actors: the draw mask, a
// graphic object shared (and its references), and the material taken from
// another object's visual or one of its sub-materials.

#include <gtest/gtest.h>

#include <vector>

#include "ai/functions/AIFobjvisual.h"
#include "gfx/GFXobject.h"
#include "gfx/MATmaterial.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Runs the script functions that change what a visual shows, then reads the result back from the
// actor's own structures. A test makes materials with Held or Multi, hands them to actors through
// Showing, and invokes a function by number with Call or, for the display-state copy, directly.
// Reference counts are part of the checked result: the test's own reference in m_Held keeps an
// object alive after a visual lets go of it, so its count can still be read until TearDown.
class AIObjVisual : public AIVisualTest
{
protected:
    void TearDown() override
    {
        // Gives back just the references listed in m_Held; those taken in Showing belong to the
        // visuals.
        for (GFX_tdst_Object* g : m_Held) GFX_Release(g);
        AIVisualTest::TearDown();
    }
    /// A material the test holds one reference of.
    GFX_tdst_Object* Held(uint32_t type)
    {
        // A new object starts with a count of 0, so this retain makes the test's reference the
        // first one. The counts in the sharing test build on that.
        m_Held.push_back(GFX_Retain(GFX_Object_Create(type)));
        return m_Held.back();
    }
    /// A held multi-material of count sub-materials.
    GFX_tdst_Object* Multi(int32_t count)
    {
        GFX_tdst_Object* m = GFX_Object_Create(GFX_C_Type_MultiMaterial);
        MAT_SetSubMaterialCount(m, count);
        // The array has to be filled before the retain below, which passes the reference on to the
        // entries it finds.
        for (int32_t i = 0; i < count; ++i)
            reinterpret_cast<MAT_tdst_MultiMaterial*>(m)->dpst_SubMaterial[i] = GFX_Object_Create(GFX_C_Type_Material);
        m_Held.push_back(GFX_Retain(m));  // retains the sub-materials with it
        return m;
    }
    OBJ_tdst_GameObject* Showing(GFX_tdst_Object* go, GFX_tdst_Object* material)
    {
        OBJ_tdst_GameObject* o = VisualActor();
        if (go) VisualOf(o)->pst_GO = GFX_Retain(go);
        if (material) VisualOf(o)->pst_Material = GFX_Retain(material);
        return o;
    }
    static void* Slot(OBJ_tdst_GameObject* o) { return o->pst_Base->pst_OverlayMaterial; }
    std::vector<GFX_tdst_Object*> m_Held;
};

TEST_F(AIObjVisual, SetMaterialFromPicksTheSubMaterialByIndexModuloTheCount)
{
    GFX_tdst_Object* multi = Multi(3);
    auto* subs = reinterpret_cast<MAT_tdst_MultiMaterial*>(multi)->dpst_SubMaterial;
    OBJ_tdst_GameObject* source = Showing(nullptr, multi);
    OBJ_tdst_GameObject* o = VisualActor();
    // With three sub-materials, 5 gives 5 % 3 = 2 and 4 gives 1. A negative index wraps upwards,
    // so -2 becomes -2 + 3 = 1, but -1 is special: it empties the slot instead of picking entry 2.
    // It follows a case that fills the slot, so the null is a real change.
    struct Case
    {
        int32_t index;
        void* expected;
    } cases[] = {{5, subs[2]}, {0, subs[0]}, {4, subs[1]}, {-1, nullptr}, {-2, subs[1]}};
    for (const Case& c : cases)
    {
        Call(o, 0x1fde, {source, c.index});
        EXPECT_EQ(Slot(o), c.expected) << c.index;
    }
    GFX_tdst_Object* single = Held(GFX_C_Type_Material);
    // A plain material has no sub-materials to choose from, so the index 7 plays no part.
    Call(o, 0x1fde, {Showing(nullptr, single), 7});
    EXPECT_EQ(Slot(o), single);
    // A source without a visual changes nothing.
    Call(o, 0x1fde, {ActorInWorld(), 0});
    EXPECT_EQ(Slot(o), single);
}

TEST_F(AIObjVisual, SharingTakesTheGraphicObjectAndNullReleasesBoth)
{
    GFX_tdst_Object *ownGO = Held(GFX_C_Type_Material), *ownMat = Held(GFX_C_Type_Material);
    GFX_tdst_Object *otherGO = Held(GFX_C_Type_Material), *otherMat = Held(GFX_C_Type_Material);
    OBJ_tdst_GameObject* o = Showing(ownGO, ownMat);
    OBJ_tdst_GameObject* other = Showing(otherGO, otherMat);
    Call(o, 0x1ffe, {other});
    EXPECT_EQ(VisualOf(o)->pst_GO, otherGO);
    EXPECT_EQ(VisualOf(o)->pst_Material, ownMat) << "a visual with a material keeps it";
    EXPECT_EQ(ownGO->l_RefCount, 1);
    // One reference each for the test, the other actor's visual and this visual.
    EXPECT_EQ(otherGO->l_RefCount, 3);
    Call(o, 0x1ffe, {static_cast<OBJ_tdst_GameObject*>(nullptr)});
    EXPECT_EQ(VisualOf(o)->pst_GO, nullptr);
    EXPECT_EQ(VisualOf(o)->pst_Material, nullptr);
    EXPECT_EQ(otherGO->l_RefCount, 2);
    EXPECT_EQ(ownMat->l_RefCount, 1);
    // Without a material, the other's comes too.
    Call(o, 0x1ffe, {other});
    EXPECT_EQ(VisualOf(o)->pst_Material, otherMat);
    EXPECT_EQ(otherMat->l_RefCount, 3);
}

TEST_F(AIObjVisual, VisualFlagsSetThenClear)
{
    OBJ_tdst_GameObject* o = VisualActor();
    const uint32_t before = VisualOf(o)->ul_DrawMask;
    // Bit 0x200 is in both arguments and must end up clear, which proves that the set word is
    // applied before the clear word. Of the set bits only 0x100 survives.
    Call(o, 0x1ff1, {0x300, 0x201});
    EXPECT_EQ(VisualOf(o)->ul_DrawMask, (before | 0x100u) & ~0x201u);
    OBJ_tdst_GameObject* plain = ActorInWorld();
    Call(plain, 0x1ff1, {1, 0});  // no visual: nothing
    EXPECT_EQ(plain->pst_Base, nullptr);
}

TEST_F(AIObjVisual, CopyDisplayStateTakesTheMaskDisplayWordAndLevelOfAnotherVisual)
{
    OBJ_tdst_GameObject* source = VisualActor();
    OBJ_tdst_GameObject* o = VisualActor();
    VisualOf(source)->ul_DrawMask = 0x12345678u;
    VisualOf(source)->ul_DisplayWord = 0xfe0a00c3u;
    source->uc_DisplayLevel = 3;
    GFX_tdst_Object* own = Held(GFX_C_Type_Material);
    VisualOf(o)->pst_Material = GFX_Retain(own);
    // The destination comes first and the source second.
    AI_EvalFunc_OBJCopyDisplayState_C(o, source);
    EXPECT_EQ(VisualOf(o)->ul_DrawMask, 0x12345678u);
    EXPECT_EQ(VisualOf(o)->ul_DisplayWord, 0xfe0a00c3u);
    EXPECT_EQ(o->uc_DisplayLevel, 3);
    EXPECT_EQ(VisualOf(o)->pst_Material, own) << "what it shows stays its own";
    // Without a visual on either side nothing changes, and null is no fault.
    OBJ_tdst_GameObject* plain = ActorInWorld();
    const uint8_t level = plain->uc_DisplayLevel;
    AI_EvalFunc_OBJCopyDisplayState_C(plain, source);
    EXPECT_EQ(plain->uc_DisplayLevel, level);
    VisualOf(source)->ul_DrawMask = 0x1u;
    AI_EvalFunc_OBJCopyDisplayState_C(o, plain);
    AI_EvalFunc_OBJCopyDisplayState_C(o, nullptr);
    AI_EvalFunc_OBJCopyDisplayState_C(nullptr, source);
    EXPECT_EQ(VisualOf(o)->ul_DrawMask, 0x12345678u);
}
}  // namespace
