// Light functions on objects showing a light read from content-kit bytes,
// and the script bit of the current display's draw mask.

#include <gtest/gtest.h>

#include <vector>

#include "ai/functions/AIFlight.h"
#include "contentkit/GraphicWriter.h"
#include "gfx/GDIdisplay.h"
#include "gfx/LIGHTlight.h"
#include "gfx/support/GfxContent.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Fixture for the light tests. Lit builds a light in the content kit, loads it as a graphic and
// hangs it on an actor's visual, so the AI functions under test act on a loaded light and the
// tests can compare their results with its fields.
class AILight : public AIVisualTest
{
protected:
    /// An object with identity flag 0x10 showing a light of that kind.
    OBJ_tdst_GameObject* Lit(uint32_t kind, uint32_t identity = OBJ_C_IdentityFlag_Lights)
    {
        contentkit::Light l;
        // The kind sits in the low four bits and bit 9 is set beside it. ColourAndFlagBits relies
        // on that start value: it clears bit 9 and then expects to read 0.
        l.flags = kind | 0x200;
        l.colour = 0x00336699;
        GFX_tdst_Object* g = LoadGraphic(contentkit::WriteLight(l, 9));
        EXPECT_NE(g, nullptr);
        OBJ_tdst_GameObject* o = VisualActor(identity);
        VisualOf(o)->pst_GO = GFX_Retain(g);
        return o;
    }
};

TEST_F(AILight, RangesOnlyForKindsThatHaveThem)
{
    const struct
    {
        uint32_t kind;
        bool ranged;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {15, false}};
    for (const auto& c : cases)
    {
        OBJ_tdst_GameObject* o = Lit(c.kind);
        LIGHT_tdst_Light* l = LIGHT_pst_OfObject(o);
        // The kit light is given no ranges here, so the loaded values serve as the baseline for
        // what must stay unchanged.
        const float nearBefore = l->f_Near, farBefore = l->f_Far;
        EXPECT_EQ(Float(o, 0x2137, {}), c.ranged ? nearBefore : 0.0f) << c.kind;
        // A negative argument leaves its range alone. For kind 2 near keeps its loaded value and
        // far becomes 5; for kind 1 neither moves.
        Call(o, 0x2136, {-1.0f, 5.0f});
        EXPECT_EQ(l->f_Near, nearBefore) << c.kind;
        EXPECT_EQ(l->f_Far, c.ranged ? 5.0f : farBefore) << c.kind;
        EXPECT_EQ(Float(o, 0x2138, {}), c.ranged ? 5.0f : 0.0f) << c.kind;
        Call(o, 0x2136, {7, 0.0f});
        EXPECT_EQ(l->f_Near, c.ranged ? 7.0f : nearBefore) << "an integer argument converted: " << c.kind;
        EXPECT_EQ(l->f_Far, c.ranged ? 0.0f : farBefore) << "zero is not negative: " << c.kind;
    }
}

TEST_F(AILight, ColourAndFlagBits)
{
    OBJ_tdst_GameObject* o = Lit(0);
    LIGHT_tdst_Light* l = LIGHT_pst_OfObject(o);
    EXPECT_EQ(Int(o, 0x2134, {}), int32_t(l->ul_Colour));
    Call(o, 0x2135, {0x00112233});
    EXPECT_EQ(l->ul_Colour, 0x00112233u);
    // Bit numbers wrap at 32: 35 - 32 = 3, so kind 0 gains the value 8. Likewise 67 - 64 = 3 and
    // -29 + 32 = 3 in the calls below.
    Call(o, 0x213b, {35, 1});
    EXPECT_EQ(l->ul_Flags & 0xF, 8u) << "bit 35 is bit 3: the kind changes";
    EXPECT_EQ(Int(o, 0x213c, {3}), 1);
    EXPECT_EQ(Int(o, 0x213c, {67}), 1);
    EXPECT_EQ(Float(o, 0x2137, {}), 0.0f) << "kind 8 has no ranges";
    Call(o, 0x213b, {-29, 0});
    EXPECT_EQ(l->ul_Flags & 0xF, 0u) << "-29 is bit 3 too";
    Call(o, 0x213b, {9, 0});
    EXPECT_EQ(Int(o, 0x213c, {9}), 0);

    // The light is there and its bit 9 is set, but the object lacks the identity flag. The setters
    // must leave the light alone and the getters must give 0, even for bit 9.
    OBJ_tdst_GameObject* unlit = Lit(0, 0);
    const uint32_t flags = LIGHT_pst_OfObject(unlit)->ul_Flags;
    Call(unlit, 0x213b, {4, 1});
    Call(unlit, 0x2135, {5});
    EXPECT_EQ(LIGHT_pst_OfObject(unlit)->ul_Flags, flags) << "without identity flag 0x10";
    EXPECT_EQ(Int(unlit, 0x2134, {}), 0);
    EXPECT_EQ(Int(unlit, 0x213c, {9}), 0);
    // With a null object there is no result to compare; the calls only have to return.
    AI_EvalFunc_LIGHTSetFlag_C(nullptr, 1, 1);
    AI_EvalFunc_LIGHTSetRange_C(nullptr, 1, 1);
}

TEST_F(AILight, DrawMaskBitReportsBeforeChanging)
{
    // The global is pointed at a local display, so it must be put back before the test returns.
    // The checks use EXPECT, which carries on after a failure and so still reaches the restore.
    GDI_tdst_DisplayData* saved = GDI_gpst_CurrentDisplay;
    GDI_tdst_DisplayData display{};
    display.ul_DisplayDrawMask = 0x1;
    GDI_gpst_CurrentDisplay = &display;
    OBJ_tdst_GameObject* o = ActorInWorld();
    const struct
    {
        int32_t mode, before;
        uint32_t after;
    } cases[] = {{2, 0, 0x1}, {1, 0, 0x4001}, {1, 1, 0x4001}, {2, 1, 0x4001}, {-1, 1, 0x4001}, {0, 1, 0x1}, {0, 0, 0x1}};
    // The rows share one mask, so their order matters. Mode 1 sets 0x4000, 0 clears it, 2 and -1
    // only report: the second row returns 0 and turns 0x1 into 0x4001, the sixth returns 1 and
    // goes back to 0x1.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Int(o, 0x2142, {c.mode}), c.before) << c.mode;
        EXPECT_EQ(display.ul_DisplayDrawMask, c.after) << c.mode;
    }
    // With no current display the result is 0, even when asked to set the bit.
    GDI_gpst_CurrentDisplay = nullptr;
    EXPECT_EQ(Int(o, 0x2142, {1}), 0);
    GDI_gpst_CurrentDisplay = saved;
}
}  // namespace
