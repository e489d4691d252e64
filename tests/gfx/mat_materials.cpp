// Materials: loading of every version with its conversions, the material
// flags word, the multi-material queries, packed parameters and the colour
// blend.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/TestSupport.h"
#include "base/memory/Allocator.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/GraphicWriter.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXtexparams.h"
#include "gfx/TEXlist.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/MATmaterial.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/TextureTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{

using contentkit::LayeredMaterial;
using contentkit::MatLayer;

// Shared set-up for the material tests: graphic types are installed before each test and the type
// table is initialised again afterwards. Load writes a description at a chosen file version and
// hands back the loaded material with one reference held; the test gives that reference back
// through Drop.
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallGraphicTypes(); }
    void TearDown() override { GFX_InitObjectTypes(); }

    // Returns null when loading fails, so callers assert on the result before using it. The checks
    // inside are EXPECT rather than ASSERT because a fatal gtest assertion needs a function that
    // returns void.
    static MAT_tdst_LayeredMaterial* Load(const LayeredMaterial& m, uint32_t version)
    {
        GFX_tdst_Object* o = LoadGraphic(contentkit::WriteLayeredMaterial(m, version));
        EXPECT_NE(o, nullptr);
        // EXPECT_NE records the failure but goes on, so this return is what keeps the type query
        // and the retain below off a null object.
        if (!o) return nullptr;
        EXPECT_EQ(GFX_ul_Type(o), GFX_C_Type_Material);
        GFX_Retain(o);
        // The cast relies on st_Header being at the start of the material structure; Drop goes the
        // other way by passing the header's address.
        return reinterpret_cast<MAT_tdst_LayeredMaterial*>(o);
    }
    static void Drop(MAT_tdst_LayeredMaterial* m)
    {
        if (m) GFX_Release(&m->st_Header);
    }
};

// Places a colour source at bits 13 to 15 of the layer flags: Source(2) is 0x4000 and Source(7) is
// 0xE000. A value above 7 would spill into bit 16, where the blend mode begins.
uint32_t Source(uint32_t s)
{
    return s << 13;
}

// Each row loads a single-layer material and compares the whole flags word, so a stray extra bit
// fails as surely as a missing one. Source 7 adds no bit of its own, which makes it the neutral
// base for the rows on blending, options and other layer flags.
TEST_F(MaterialTest, FlagsByColourSourceAndTransparency)
{
    struct Case
    {
        const char* name;
        uint32_t layerFlags;
        uint32_t options;
        uint32_t expected;
    };
    // Layer flag 0x400 keeps the opaque bit 0x10 out, so only the source shows.
    const Case cases[] = {
        {"prelit", Source(1) | 0x400, 0, 0x22},
        {"material colour", Source(2) | 0x400, 0, 0x4},
        {"object colours", Source(3) | 0x400, 0, 0x10},
        {"grey", Source(4) | 0x400, 0, 0x8},
        {"unchanged", Source(7) | 0x400, 0, 0x0},
        {"lit", Source(0) | 0x400, 0, 0x1},
        {"opaque blend 0", Source(7), 0, 0x10},
        {"blend 2 on the first layer is transparent", Source(7) | (2u << 16), 0, 0xC0},
        {"flag 0x40 is transparent", Source(7) | 0x400 | 0x40, 0, 0xC0},
        {"decal option", Source(7) | 0x400, 0x40, 0x600},
        {"generated coordinates mode 3", Source(7) | 0x400 | (3u << 20), 0, 0x20},
        {"flag 0x8", Source(7) | 0x400 | 0x8, 0, 0x100},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to any failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        LayeredMaterial m;
        m.options = c.options;
        m.layers.push_back(MatLayer{0, c.layerFlags, 0, 0, 0, 0xFFFFFFFF});
        MAT_tdst_LayeredMaterial* mat = Load(m, 6);
        ASSERT_NE(mat, nullptr);
        EXPECT_EQ(mat->ul_MaterialFlags, c.expected);
        // The decal option reaches further than the material's own word: it also sets 0x200 in the
        // flags of the first layer, which drawing code could read without looking at the material.
        if (c.options & 0x40)
        {
            EXPECT_TRUE(mat->pst_FirstLayer->ul_Flags & 0x200);
        }
        Drop(mat);
    }
}

// Three materials without layers, one loaded, one static and one freshly created, must agree on
// 0x10. A null material differs: it gives 0x11, the same bit plus the 0x1 that the lit row expects
// above.
TEST_F(MaterialTest, NoLayersDefaultMaterialAndNullMaterial)
{
    LayeredMaterial m;
    m.hasLayers = false;
    MAT_tdst_LayeredMaterial* mat = Load(m, 6);
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->ul_MaterialFlags, 0x10u);
    Drop(mat);
    EXPECT_EQ(MAT_gst_DefaultMaterial.ul_MaterialFlags, 0x10u);
    EXPECT_EQ(GFX_ul_Type(&MAT_gst_DefaultMaterial.st_Header), GFX_C_Type_Material);
    EXPECT_EQ(GFX_GetMaterialFlags(nullptr, -1, nullptr), 0x11u);
    GFX_tdst_Object* created = GFX_Object_Create(GFX_C_Type_Material);
    EXPECT_EQ(GFX_GetMaterialFlags(created, 0, nullptr), 0x10u);
    GFX_Release(created);
}

// One description is written as versions 4, 3 and 1, each load checking one more conversion: the
// layer words at 4, the material colour at 3 and the options at 1. In the layer word, bits 24 to
// 29 hold 10, so the expected alpha byte is 40 x 1.0119047 = 40.47, cut to 40.
TEST_F(MaterialTest, OldVersionsAreConverted)
{
    LayeredMaterial m;
    m.colour = 0xFF808080;
    // Old layout: colour source in bits 12 to 15 (9 means unchanged), blend 5.
    m.layers.push_back(MatLayer{0, (5u << 16) | (9u << 12) | 0x1000 | (10u << 24), 0, 0, 0x000F0000, 0xFFFFFFFF});
    MAT_tdst_LayeredMaterial* v4 = Load(m, 4);
    ASSERT_NE(v4, nullptr);
    const uint32_t f = v4->pst_FirstLayer->ul_Flags;
    // Blend 5 of the old layout has to come out as 4, and the old source 9 as 7 in its new place
    // at bit 13.
    EXPECT_EQ(MAT_ul_BlendMode(f), 4u);
    EXPECT_EQ(MAT_ul_ColourSource(f), 7u);
    // The old source 9 is 0x9000 in place, so bit 0x1000 was set in the file. The new source 7 is
    // 0xE000 and leaves that bit free; finding it still set would mean the old field was not
    // cleared before the new one was written.
    EXPECT_EQ(f & 0x1000, 0u);
    EXPECT_EQ(v4->pst_FirstLayer->ul_AnimWord & 0x000F0000, 0u) << "frame stamp cleared";
    // Alpha byte from bits 24 to 29 times 4 times 1.0119047.
    EXPECT_EQ(v4->pst_FirstLayer->ul_AnimWord >> 24, uint32_t(float(40) * 1.0119047f));
    EXPECT_EQ(v4->ul_Colour, 0xFF808080u) << "version 4 keeps its colour";
    Drop(v4);

    MAT_tdst_LayeredMaterial* v3 = Load(m, 3);
    ASSERT_NE(v3, nullptr);
    EXPECT_EQ(v3->ul_Colour, MATH_BlendColor(0xFF808080, 0, 0.5f));
    // Worked by the seven-part rule at factor 0.5, where the half part comes from 0 and the rest
    // from the colour: 0xFF gives 63+31+15+7+3+1 = 120 = 0x78, and 0x80 gives 32+16+8+4+2+1 = 63 =
    // 0x3F.
    EXPECT_EQ(v3->ul_Colour, 0x783F3F3Fu);
    Drop(v3);

    LayeredMaterial old = m;
    old.options = 0;
    MAT_tdst_LayeredMaterial* v1 = Load(old, 1);
    ASSERT_NE(v1, nullptr);
    // The options were written as 0, so 26 can come only from the version 1 conversion.
    EXPECT_EQ(v1->ul_Options, 26u);
    Drop(v1);
}

// The loader has to tell two forms of version 1 apart by the length of the file. Both loads look
// for 0x1234 in the layer's alpha, because a reader that is one word off would find some other
// value there.
TEST_F(MaterialTest, VersionOneOfSixtyFourBytesHasOneMoreWord)
{
    LayeredMaterial m;
    m.layers.push_back(MatLayer{0x1234, 0x400, 0, 0, 0, 0xFFFFFFFF});
    m.padTo = 64;
    const std::string exact = contentkit::WriteLayeredMaterial(m, 1);
    // The length decides how the file is read, so the test stops here if the writer did not pad to
    // exactly 64 bytes.
    ASSERT_EQ(exact.size(), 64u);
    GFX_tdst_Object* o = LoadGraphic(exact);
    ASSERT_NE(o, nullptr);
    auto* mat = reinterpret_cast<MAT_tdst_LayeredMaterial*>(o);
    ASSERT_NE(mat->pst_FirstLayer, nullptr);
    EXPECT_EQ(mat->pst_FirstLayer->uw_Alpha, 0x1234);
    // A loaded object starts with a count of 0, so it is retained to 1 first and the release then
    // takes it back to 0 and frees it.
    GFX_Release(GFX_Retain(o));

    // The same words in a file of another length: no extra word, so reading
    // one would shift the layer by a word.
    m.padTo = 63;
    const std::string other = contentkit::WriteLayeredMaterial(m, 1);
    ASSERT_EQ(other.size(), 63u);
    o = LoadGraphic(other);
    ASSERT_NE(o, nullptr);
    mat = reinterpret_cast<MAT_tdst_LayeredMaterial*>(o);
    ASSERT_NE(mat->pst_FirstLayer, nullptr);
    EXPECT_EQ(mat->pst_FirstLayer->uw_Alpha, 0x1234);
    GFX_Release(GFX_Retain(o));
}

TEST_F(MaterialTest, TruncatedLayersAreRefused)
{
    LayeredMaterial m;
    m.layers.resize(2);
    std::string bytes = contentkit::WriteLayeredMaterial(m, 6);
    // Three bytes are less than one 32-bit word, so the start of the file is still whole and the
    // refusal has to come from checking the end of the data while the layers are read.
    bytes.resize(bytes.size() - 3);
    EXPECT_EQ(LoadGraphic(bytes), nullptr);
}

// Builds a multi-material over two sub-materials, A with one layer and B with two, then checks how
// indices out of range are treated, how flags are combined over a geometry, and how reference
// counts pass from the multi-material to its slots.
TEST_F(MaterialTest, MultiMaterialQueries)
{
    LayeredMaterial a, b;
    a.layers.push_back(MatLayer{0, Source(2) | 0x400, 0, 0, 0, 0xFFFFFFFF});
    b.layers.push_back(MatLayer{0, Source(4) | 0x400, 0, 0, 0, 0xFFFFFFFF});
    b.layers.push_back(MatLayer{7, Source(7), 0, 0, 0, 0xFFFFFFFF});
    // The test keeps its own reference on both sub-materials, so their counts can still be read
    // after the multi-material has been freed.
    GFX_tdst_Object* subA = GFX_Retain(LoadGraphic(contentkit::WriteLayeredMaterial(a, 6)));
    GFX_tdst_Object* subB = GFX_Retain(LoadGraphic(contentkit::WriteLayeredMaterial(b, 6)));
    MAT_tdst_MultiMaterial* multi = MAT_AllocMulti();
    MAT_SetSubMaterialCount(&multi->st_Header, 2);
    multi->dpst_SubMaterial[0] = subA;
    multi->dpst_SubMaterial[1] = subB;
    multi->ul_Flags = 0xABC;
    // The slots have to be filled before this call, because retaining a multi-material also
    // retains what its slots hold. A slot filled later would be released at the end without ever
    // having been retained.
    GFX_tdst_Object* mm = GFX_Retain(&multi->st_Header);

    EXPECT_EQ(MAT_GetMultiFlags(mm, -1), 0xABCu) << "index -1 is the multi-material's own word";
    EXPECT_EQ(MAT_GetMultiFlags(mm, 0), 0x4u);
    // Index 9 falls back to B. Its first layer has source 4, giving 0x8, and its second has no
    // 0x400, giving 0x10, which together make 0x18.
    EXPECT_EQ(MAT_GetMultiFlags(mm, 9), 0x18u) << "beyond the count: the last";

    MAT_tdst_Layer* layer = nullptr;
    MAT_GetLayer(mm, &layer, 5, 1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->uw_Alpha, 7) << "sub-material beyond the count uses the last";
    // Unlike the sub-material index, the layer index is not pulled back into range: B has layers 0
    // and 1, so asking for layer 2 yields null.
    MAT_GetLayer(mm, &layer, 1, 2);
    EXPECT_EQ(layer, nullptr);
    uint32_t* data = nullptr;
    MAT_GetSubMaterialData(mm, &data, 0);
    // The result points into the sub-material itself, at its colour, so writing through it would
    // change that material.
    EXPECT_EQ(data, &reinterpret_cast<MAT_tdst_LayeredMaterial*>(subA)->ul_Colour);

    // Combined over a geometry's elements: 0x40 and 0x200 only when all have them.
    GEO_tdst_Geometry* g = GEO_Create(3, 0, 2, 0);
    g->dst_Element[0].l_MaterialId = 0;
    g->dst_Element[1].l_MaterialId = 1;
    // The two elements use A and B, and their words are joined by OR: 0x4 | 0x18 = 0x1C. Neither
    // has 0x40, so the transparency query below has to answer no.
    EXPECT_EQ(GFX_GetMaterialFlags(mm, -1, g), 0x4u | 0x18u);
    EXPECT_FALSE(GFX_IsMaterialTransparent(mm, -1, g));
    GFX_Release(&g->st_Header);

    // Retaining and releasing the multi-material does the same to each sub-material.
    EXPECT_EQ(subA->l_RefCount, 2);
    MAT_RetainMulti(mm);
    EXPECT_EQ(subA->l_RefCount, 3);
    EXPECT_EQ(mm->l_RefCount, 2);
    GFX_Release(mm);
    EXPECT_EQ(subA->l_RefCount, 2);
    // This drops the last reference, so the multi-material is freed and gives up its hold on both
    // sub-materials. What remains on each is the test's own reference.
    GFX_Release(mm);
    EXPECT_EQ(subA->l_RefCount, 1);
    EXPECT_EQ(subB->l_RefCount, 1);
    GFX_Release(subA);
    GFX_Release(subB);
}

TEST_F(MaterialTest, EmptyMultiMaterialHasNoSubMaterial)
{
    MAT_tdst_MultiMaterial* multi = MAT_AllocMulti();
    GFX_tdst_Object* mm = GFX_Retain(&multi->st_Header);
    EXPECT_EQ(MAT_GetMultiFlags(mm, 3), 0u);
    // Starts from a pointer that is not null, so that a MAT_GetLayer which returned without
    // writing its result would be noticed.
    MAT_tdst_Layer* layer = reinterpret_cast<MAT_tdst_Layer*>(1);
    MAT_GetLayer(mm, &layer, 0, 0);
    EXPECT_EQ(layer, nullptr);
    EXPECT_EQ(MAT_PickSubMaterial(mm, 0), nullptr);
    // Too large a count is not cut down to 255 but replaced by 0, leaving the multi-material
    // empty.
    MAT_SetSubMaterialCount(mm, 300);
    EXPECT_EQ(multi->l_NumberOfSubMaterials, 0) << "above 255 becomes 0";
    GFX_Release(mm);

    // A count above 255 in content loads an empty multi-material.
    std::vector<uint32_t> keys(256, 0xFFFFFFFF);
    GFX_tdst_Object* loaded = LoadGraphic(contentkit::WriteMultiMaterial(keys));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(reinterpret_cast<MAT_tdst_MultiMaterial*>(loaded)->l_NumberOfSubMaterials, 0);
    GFX_Release(GFX_Retain(loaded));
}

// A multi-material that holds itself must not send any walk over its slots round in circles: flag
// queries, texture marking, duplication and release all have to finish.
TEST_F(MaterialTest, MultiMaterialNamingItselfIsNotFollowed)
{
    MAT_tdst_MultiMaterial* multi = MAT_AllocMulti();
    MAT_SetSubMaterialCount(&multi->st_Header, 2);
    multi->dpst_SubMaterial[0] = &multi->st_Header;  // as a content key naming its own file resolves
    GFX_tdst_Object* mm = GFX_Retain(&multi->st_Header);
    // The slot naming itself adds nothing to the count. If it did, the count would stay above 0
    // after the last outside release and the object would never be freed.
    EXPECT_EQ(mm->l_RefCount, 1);
    EXPECT_EQ(MAT_GetMultiFlags(mm, 0), 0u);
    // Slot 1 was never filled, so this covers the empty slot, whereas the query before it covers
    // the one that names the multi-material itself.
    EXPECT_EQ(GFX_GetMaterialFlags(mm, 1, nullptr), 0u);
    uint8_t used[4] = {};
    MAT_MarkUsedTextures(mm, used);
    GFX_tdst_Object* copy = GFX_Retain(MAT_Duplicate(mm));
    ASSERT_NE(copy, nullptr);
    // The copy leaves the slot empty instead of pointing back at the original, which may be freed
    // before the copy.
    EXPECT_EQ(reinterpret_cast<MAT_tdst_MultiMaterial*>(copy)->dpst_SubMaterial[0], nullptr);
    GFX_Release(copy);
    GFX_Release(mm);  // frees once, no endless release of the slot

    // One sub-material in two slots is retained and released once.
    GFX_tdst_Object* sub = GFX_Retain(GFX_Object_Create(GFX_C_Type_Material));
    MAT_tdst_MultiMaterial* twice = MAT_AllocMulti();
    MAT_SetSubMaterialCount(&twice->st_Header, 2);
    twice->dpst_SubMaterial[0] = twice->dpst_SubMaterial[1] = sub;
    GFX_Retain(&twice->st_Header);
    // One reference is the test's and one the multi-material's. Counting per slot would give 3
    // here.
    EXPECT_EQ(sub->l_RefCount, 2);
    GFX_Release(&twice->st_Header);
    EXPECT_EQ(sub->l_RefCount, 1);
    GFX_Release(sub);
}

TEST_F(MaterialTest, SlotsNamingOtherKindsGoWithTheMultiMaterial)
{
    // Slots name a layered material, a light, a two-texture object, no key,
    // the multi-material itself and the light again.
    constexpr uint32_t kMulti = 0x00050010u, kLayered = 0x00050011u, kLight = 0x00050012u, kTwo = 0x00050013u;
    contentkit::ContainerWriter w;
    w.AddFile(kMulti, contentkit::WriteMultiMaterial({kLayered, kLight, kTwo, 0, kMulti, kLight}));
    w.AddFile(kLayered, contentkit::WriteLayeredMaterial(LayeredMaterial{}, 7));
    w.AddFile(kLight, contentkit::WriteLight(contentkit::Light{}, 9));
    w.AddFile(kTwo, contentkit::WriteTwoTexture(1, 0xFFFFFFFFu, 0xFFFFFFFFu));
    const std::string container = w.Build();
    // Loads the multi-material through the resolver, checks its slots and frees it, leaving
    // nothing behind. An ASSERT that fails in here leaves just this lambda, not the test around
    // it.
    auto loadAndRelease = [&] {
        // The container's read buffer lives until it closes.
        textest::OpenContainer open(container, false);
        LOA_InitAddressTables();
        void* out = nullptr;
        // Queues a request for the multi-material; LOA_Resolve then does the loading, including
        // the files its slots name, and fills in out.
        LOA_AddPendingRef(kMulti, &out, GFX_ul_CallbackLoadObject, 1);
        LOA_Resolve();
        ASSERT_NE(out, nullptr);
        auto* multi = static_cast<MAT_tdst_MultiMaterial*>(out);
        // The slot without a key still takes its place, which is why the multi-material's own key
        // is found at index 4 and the second mention of the light at index 5.
        ASSERT_EQ(multi->l_NumberOfSubMaterials, 6);
        EXPECT_EQ(GFX_ul_Type(multi->dpst_SubMaterial[1]), GFX_C_Type_Light);
        EXPECT_EQ(GFX_ul_Type(multi->dpst_SubMaterial[2]), GFX_C_Type_TwoTexture);
        EXPECT_EQ(multi->dpst_SubMaterial[4], &multi->st_Header);
        // Nothing else holds the slot objects, so this release has to free the light and the
        // two-texture object as well as the layered material, the light once although two slots
        // name it.
        GFX_Release(GFX_Retain(&multi->st_Header));
        LOA_ClearAddressTables();
    };
    loadAndRelease();  // the file layer's first use makes blocks that stay
    // The baseline is taken after a complete first round, so the count compared below can differ
    // only by what the second round leaves behind.
    const uint32_t live = SettledLiveBlocks();
    loadAndRelease();
    EXPECT_EQ(SettledLiveBlocks(), live);
}

TEST_F(MaterialTest, MarkingFollowsReferenceTextures)
{
    TEX_List_Init();
    const int16_t plain = TEX_List_AddTexture(0x100, 0, 1);
    const int16_t reference = TEX_List_AddTexture(0x200, 0, 1);
    const int16_t target = TEX_List_AddTexture(0x300, 0, 1);
    const int16_t unrelated = TEX_List_AddTexture(0x400, 0, 1);
    GFX_tdst_TextureParams params{};
    params.w_TextureIndex = target;
    TEX_gst_GlobalTexList.dst_Texture[reference].uw_Flags |= TEX_Cuw_Params;
    TEX_gst_GlobalTexList.dp_Params[reference] = &params;

    MAT_tdst_Layer layers[3] = {};
    layers[0].w_TextureId = plain;
    layers[0].pst_Next = &layers[1];
    // A layer without a texture sits between two that have one: the walk has to skip it and still
    // go on to the third layer.
    layers[1].w_TextureId = -1;
    layers[1].pst_Next = &layers[2];
    layers[2].w_TextureId = reference;
    MAT_tdst_LayeredMaterial m = {};
    GFX_Object_Init(&m.st_Header, GFX_C_Type_Material);
    m.pst_FirstLayer = &layers[0];
    // One byte for each place in the texture list, indexed by texture index, so that any index the
    // marking can meet falls inside the buffer.
    std::vector<uint8_t> used(size_t(TEX_List_GetCapacity()), 0);
    MAT_MarkUsedTextures(&m.st_Header, used.data());
    EXPECT_EQ(used[size_t(plain)], 1);
    EXPECT_EQ(used[size_t(reference)], 1);
    EXPECT_EQ(used[size_t(target)], 1) << "the texture the reference record names";
    EXPECT_EQ(used[size_t(unrelated)], 0);

    // A record naming no texture marks only the reference texture itself.
    std::fill(used.begin(), used.end(), 0);
    params.w_TextureIndex = -1;
    MAT_MarkUsedTextures(&m.st_Header, used.data());
    EXPECT_EQ(used[size_t(reference)], 1);
    EXPECT_EQ(used[size_t(target)], 0);

    // The record is a local variable of this test, so it is taken out of the list before closing
    // can come across it.
    TEX_gst_GlobalTexList.dp_Params[reference] = nullptr;
    TEX_List_Close();
}

// Round trips through the packed words. A word of 0 reads as scale 1, like the word 0x08001000,
// which holds scale 1 and offset 0.
TEST_F(MaterialTest, PackedParameters)
{
    EXPECT_EQ(MAT_GetPackedScale(0), 1.0f);
    EXPECT_EQ(MAT_GetPackedScale(0x08001000), 1.0f);
    EXPECT_EQ(MAT_GetPackedOffset(0x08001000), 0.0f);
    uint32_t w = MAT_SetPackedScale(0x1FFFF, 2.0f);
    EXPECT_EQ(MAT_GetPackedScale(w), 2.0f);
    // Scale has to leave the low 17 bits alone; they were all set beforehand so that any cleared
    // one shows.
    EXPECT_EQ(w & 0x1FFFF, 0x1FFFFu);
    w = MAT_SetPackedOffset(w, 0.5f);
    EXPECT_EQ(MAT_GetPackedOffset(w), 0.5f);
    EXPECT_EQ(w & 1, 1u) << "bit 0 kept";
    for (uint32_t index = 0; index < 16; ++index)
    {
        // Both words are reset for each index because a rotation is spread over the two, and bits
        // left from the previous index could hide a mistake.
        uint32_t u = 0x40000000, v = 0x40000000;
        MAT_SetPackedRotation(&u, &v, float(index));
        EXPECT_EQ(MAT_GetRotationIndex(u, v), index);
        EXPECT_EQ(MAT_GetPackedRotation(u, v), float(index));
    }
}

/// The seven-part rule written out: bit k of round(t x 256) picks b or a for
/// part 1/2^(k) of each channel.
uint32_t SevenParts(uint32_t a, uint32_t b, float t)
{
    // The mask keeps eight bits, so a factor of 1.0, which rounds to 256, wraps to 0. The caller
    // deals with the ends itself. For 0.3 the result is 77, or 01001101 in binary.
    const int f = int(std::nearbyint(double(t) * 256.0)) & 0xFF;
    uint32_t out = 0;
    for (int ch = 0; ch < 32; ch += 8)
    {
        uint32_t sum = 0;
        for (int k = 1; k <= 7; ++k)
        {
            // Part 1 looks at bit 7 and part 7 at bit 1, so bit 0 has no effect. With 77, parts 2,
            // 5 and 6 come from b and the others from a.
            const uint32_t c = ((f >> (8 - k)) & 1) ? b : a;
            // Each part is cut to a whole number on its own, so blending 0xFF with itself gives
            // 127+63+31+15+7+3+1 = 247 and not 255. That is also the largest sum, so no channel
            // carries into the next.
            sum += ((c >> ch) & 0xFF) >> k;
        }
        out |= (sum & 0xFF) << ch;
    }
    return out;
}

TEST(ColourArithmetic, BlendColorFollowsTheSevenPartRule)
{
    const float factors[] = {0.0f, 0.02f, 0.021f, 0.1f, 0.25f, 0.3f, 0.5f, 0.66f, 0.75f, 0.9f, 0.979f, 0.98f, 1.0f};
    const uint32_t pairs[][2] = {{0x00000000, 0xFFFFFFFF}, {0xFF102030, 0x40FF80C0}, {0x12345678, 0x9ABCDEF0}};
    for (const auto& p : pairs)
        for (float t : factors)
        {
            SCOPED_TRACE(t);
            uint32_t expected = SevenParts(p[0], p[1], t);
            // At either end the input colour comes back unchanged instead of losing its low bits
            // to the seven parts. The factors 0.021 and 0.979 lie just inside these limits and
            // must still follow the rule.
            if (t >= 0.98f) expected = p[1];
            if (t <= 0.02f) expected = p[0];
            EXPECT_EQ(MATH_BlendColor(p[0], p[1], t), expected);
        }
}

TEST(ColourArithmetic, SaturatedSumsAndModulation)
{
    // Channel by channel from the top: 0x40 + 0x40 and 0x78 + 0x10 both reach 0x80 in halves and
    // become 0xFF, while 0x10 + 0x10 gives 0x20 and 0x02 + 0x02 gives 0x04.
    uint32_t c = 0x80F01002;
    MATH_AddColorSat(&c, 0x80201002);
    EXPECT_EQ(c, 0xFFFF2004u) << "from the halves, saturating per channel";
    c = 0x10204080;
    // The top channel, 0x10 - 0x20, would go below zero and stops at 0. The lowest channel is
    // masked out of the comparison.
    MATH_SubColorSat(&c, 0x20104000);
    // The halves of the complements lose the lowest bit: 0x20 - 0x10 gives
    // 0x11 and 0x40 - 0x40 gives 0x01.
    EXPECT_EQ(c & 0xFFFFFF00, 0x00110100u);
    const uint32_t a[] = {0xFFFFFFFF, 0x80808080};
    const uint32_t b[] = {0x80402010, 0xFF00FF00};
    uint32_t out[2];
    // Each channel is the product divided by 256 and cut, so white does not act as exactly one:
    // 255 x 128 / 256 gives 127, one less than the 128 put in.
    MATH_ModulateColorArray(a, b, 2, out);
    EXPECT_EQ(out[0], 0x7F3F1F0Fu);
    EXPECT_EQ(out[1], 0x7F007F00u);
}

}  // namespace
