// The sprite scatter's script settings on modifier lists read from kit
// blocks: the five scales and the four layers ("waves") reach the first
// type-11 modifier only and are what its emission sizes its sprites by; the
// target object goes to every type-11 modifier of the object.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/functions/AIFobjphysics.h"
#include "contentkit/EffectModifierWriter.h"
#include "contentkit/ModifierWriter.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFscatter.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Checks where the script settings of the sprite scatter end up, first in the modifier's record
// and then in the sprites its emission hands on. The fixture replaces the global flush function
// with RecordFlush, which copies the four layers of each flush into g_Drawn, so sizes can be
// compared without drawing. The settings tests compare the whole record byte for byte, which also
// catches a write to the wrong field.
const contentkit::ModifierForm kLE{};

struct Drawn
{
    uint32_t material[4];
    float size[4], second[4];
    bool drawn[4];
};
// The flush is a plain function pointer with no context argument, so its results have to go into a
// global. SetUp empties it before each test.
std::vector<Drawn> g_Drawn;
void RecordFlush(const MATH_tdst_Vector*, const uint32_t*, int32_t, GEO_tdst_SpriteElement* layers, const bool* draw)
{
    Drawn d{};
    for (int l = 0; l < 4; ++l)
    {
        d.material[l] = layers[l].ul_MaterialId;
        // Size and ratio are stored in unsigned words but hold the bits of floats. The bytes are
        // copied because a conversion would turn the bit pattern into a huge number.
        std::memcpy(&d.size[l], &layers[l].ul_Size, 4);
        std::memcpy(&d.second[l], &layers[l].ul_Ratio, 4);
        d.drawn[l] = draw[l];
    }
    g_Drawn.push_back(d);
}

class AIScatter : public AIModifierTest
{
protected:
    void SetUp() override
    {
        AIModifierTest::SetUp();
        // The old function is kept before the global is overwritten, and TearDown puts it back so
        // later tests do not record into g_Drawn.
        m_SavedFlush = MDF_gpfn_ScatterFlush;
        MDF_gpfn_ScatterFlush = RecordFlush;
        g_Drawn.clear();
    }
    void TearDown() override
    {
        MDF_gpfn_ScatterFlush = m_SavedFlush;
        AIModifierTest::TearDown();
    }
    OBJ_tdst_GameObject* WithModifiers(const std::vector<contentkit::ModifierRecord>& records)
    {
        return WithModifierList(contentkit::ModifierList(records, kLE));
    }
    static std::string Scatter() { return contentkit::ScatterBlock(contentkit::ScatterFields{}, kLE); }
    static std::string Trail()
    {
        const float offset[3] = {0, 0, 0};
        return contentkit::TrailBlock(4, 0, {{0, 0.5f}}, 0xFFFFFFFFu, 0, 0.0f, 0, offset, kLE);
    }
    static std::vector<MDF_tdst_Modifier*> List(OBJ_tdst_GameObject* o)
    {
        std::vector<MDF_tdst_Modifier*> l;
        for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next) l.push_back(m);
        return l;
    }
    static MDF_tdst_SpriteScatter* Data(MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_SpriteScatter*>(m->p_Data); }
    /// The record's bytes.
    static std::string Bytes(const MDF_tdst_SpriteScatter* d)
    {
        // The whole structure is taken, padding and pointers included. This works for comparing
        // one record with itself at two times, not for comparing two records.
        return std::string(reinterpret_cast<const char*>(d), sizeof *d);
    }

    void (*m_SavedFlush)(const MATH_tdst_Vector*, const uint32_t*, int32_t, GEO_tdst_SpriteElement*,
                         const bool*) = nullptr;
};

TEST_F(AIScatter, ScalesAndWavesReachTheFirstScatterOnly)
{
    // The trail comes first, so the first scatter is not the head of the list. A function that
    // took the head without checking its type would fail here.
    OBJ_tdst_GameObject* o = WithModifiers({{9, 0, Trail()}, {11, 0, Scatter()}, {11, 0, Scatter()}});
    const auto l = List(o);
    MDF_tdst_SpriteScatter* d = Data(l[1]);
    const std::string second = Bytes(Data(l[2]));

    struct Case
    {
        uint16_t id;
        std::vector<AIArg> args;
        const void* field;  ///< the field of the first scatter that changes
        float value;        ///< its value after (the mode's bits for 0x3d6a)
    } cases[] = {
        {0x3d6e, {0.5f}, &d->f_BaseSize, 0.5f},
        {0x3d6f, {3.0f}, &d->f_Size2Scale, 3.0f},
        {0x3d69, {0.25f}, &d->f_NormalOffset, 0.25f},
        {0x3d70, {0.75f}, &d->f_Threshold, 0.75f},
        {0x3d71, {0.125f}, &d->f_AlphaScale, 0.125f},
        {0x3d6d, {0, 2.0f}, &d->ast_Layers[0].f_SizeScale, 2.0f},
        {0x3d6c, {1, 0.5f}, &d->ast_Layers[1].f_SizeJitter, 0.5f},
        {0x3d6b, {3, 4.0f}, &d->ast_Layers[3].f_SecondSize, 4.0f},
        {0x3d6d, {3, 6.0f}, &d->ast_Layers[3].f_SizeScale, 6.0f},
    };
    for (const Case& c : cases)
    {
        // The expected bytes are taken before each call, so every row is checked against the
        // result of the rows before it.
        std::string expected = Bytes(d);
        EXPECT_EQ(Call(o, c.id, c.args), 0) << std::hex << c.id;
        float now;
        std::memcpy(&now, c.field, 4);
        EXPECT_EQ(now, c.value) << std::hex << c.id;
        // Nothing else of the record moved.
        const size_t at = size_t(static_cast<const uint8_t*>(c.field) - reinterpret_cast<const uint8_t*>(d));
        // Just the four bytes of the named field are replaced in the expected copy. If the call
        // touched any other field, the comparison below fails.
        std::memcpy(&expected[at], &c.value, 4);
        EXPECT_EQ(Bytes(d), expected) << std::hex << c.id;
    }
    // The material is an integer, so it is checked apart from the table, which compares floats.
    Call(o, 0x3d6a, {2, 0x1234});
    EXPECT_EQ(d->ast_Layers[2].ul_Material, 0x1234u);

    // Waves outside 0..3 are refused.
    const std::string kept = Bytes(d);
    // -1 and 4 are the values next to the valid range on either side. An unchecked index would
    // write outside the four layers.
    for (int32_t n : {-1, 4, 100})
    {
        Call(o, 0x3d6a, {n, 7});
        Call(o, 0x3d6b, {n, 7.0f});
        Call(o, 0x3d6c, {n, 7.0f});
        Call(o, 0x3d6d, {n, 7.0f});
    }
    EXPECT_EQ(Bytes(d), kept);
    EXPECT_EQ(Bytes(Data(l[2])), second) << "the second scatter is left alone";

    // Without a scatter nothing happens.
    OBJ_tdst_GameObject* plain = WithModifiers({{9, 0, Trail()}});
    // The object still has a trail, so these calls search a list that is not empty and must end
    // without a value on the stack.
    for (uint16_t id : {0x3d69, 0x3d6e, 0x3d6f, 0x3d70, 0x3d71}) EXPECT_EQ(Call(plain, id, {1.0f}), 0);
    for (uint16_t id : {0x3d6b, 0x3d6c, 0x3d6d}) EXPECT_EQ(Call(plain, id, {0, 1.0f}), 0);
    EXPECT_EQ(Call(plain, 0x3d6a, {0, 1}), 0);
}

TEST_F(AIScatter, TheEmissionSizesEachLayerByTheScalesAndItsWave)
{
    OBJ_tdst_GameObject* o = WithModifiers({{11, 0, Scatter()}});
    MDF_tdst_SpriteScatter* d = Data(List(o)[0]);
    Call(o, 0x3d6e, {0.5f});  // A: factor of every wave's first float
    Call(o, 0x3d6f, {2.0f});  // B: factor of every wave's third float
    // The values differ from layer to layer, so a factor applied to the wrong layer or to the
    // wrong float gives a wrong product.
    const float first[4] = {1.0f, 3.0f, 0.5f, 8.0f}, third[4] = {2.0f, 1.0f, 0.25f, 4.0f};
    for (int32_t n = 0; n < 4; ++n)
    {
        // For layer 3 the value is 0x10F, whose low byte is 15, or 5 * 3. The added 0x100 shows
        // that the higher bits do not get into the material.
        Call(o, 0x3d6a, {n, 0x100 + 5 * n});  // the low byte is the layer's material
        Call(o, 0x3d6d, {n, first[n]});
        Call(o, 0x3d6b, {n, third[n]});
    }

    MDF_SpriteScatter_BeginEmission(d, 3, 1.0f, nullptr, nullptr);
    const MATH_tdst_Vector a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    MDF_SpriteScatter_EmitTriangle(d, &a, &b, &c, 0, 0, 0, 7, 2);
    // One triangle need not fill a batch, so the rest is flushed by hand. After that exactly one
    // flush must have been recorded.
    MDF_SpriteScatter_FlushRest(false);
    ASSERT_EQ(g_Drawn.size(), 1u);
    for (int l = 0; l < 4; ++l)
    {
        EXPECT_EQ(g_Drawn[0].material[l], uint32_t(5 * l)) << l;
        // The layer's own value times the common factor: for layer 3 the size is 8 * 0.5 = 4 and
        // the second value 4 * 2 = 8.
        EXPECT_FLOAT_EQ(g_Drawn[0].size[l], first[l] * 0.5f) << l;
        EXPECT_FLOAT_EQ(g_Drawn[0].second[l], third[l] * 2.0f) << l;
    }
}

TEST_F(AIScatter, TheTargetObjectGoesToEveryScatterOfTheObject)
{
    // A trail stands between the two scatters, so the search must go on past the first match and
    // past other types.
    OBJ_tdst_GameObject* o = WithModifiers({{11, 0, Scatter()}, {9, 0, Trail()}, {11, 0, Scatter()}});
    OBJ_tdst_GameObject* other = WithModifiers({{11, 0, Scatter()}});
    OBJ_tdst_GameObject* target = ActorInWorld();
    const auto l = List(o);
    EXPECT_EQ(Data(l[0])->pst_Object, nullptr) << "none after loading";

    EXPECT_EQ(Call(o, 0x2122, {target}), 0);
    EXPECT_EQ(Data(l[0])->pst_Object, target);
    EXPECT_EQ(Data(l[2])->pst_Object, target);
    EXPECT_EQ(Data(List(other)[0])->pst_Object, nullptr) << "another object's scatter";

    // A second call replaces the earlier target in both scatters.
    Call(o, 0x2122, {other});
    EXPECT_EQ(Data(l[0])->pst_Object, other);
    EXPECT_EQ(Data(l[2])->pst_Object, other);

    // The compiled form, and objects without modifiers or extended data.
    AI_EvalFunc_MDFSetType11Object_C(o, nullptr);
    EXPECT_EQ(Data(l[0])->pst_Object, nullptr);
    EXPECT_EQ(Data(l[2])->pst_Object, nullptr);
    // A null object and one without extended data must simply be passed over. These calls have no
    // result to compare, so the test is that they return.
    AI_EvalFunc_MDFSetType11Object_C(nullptr, target);
    AI_EvalFunc_MDFSetType11Object_C(Plain(0), target);
    EXPECT_EQ(Call(target, 0x2122, {o}), 0);
}
}  // namespace
