// Texture list: adding by key, slots, references, pending lists, removal
// against the recording driver, palette variants.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory/Allocator.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXtexparams.h"
#include "gfx/MATmaterial.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/support/GfxContent.h"
#include "contentkit/GraphicWriter.h"
#include "gfx/support/RecordingDriver.h"
#include "gfx/support/TextureTestSupport.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

// Each test gets its own recording display and list scope. Both are built before SetUp publishes
// the display through the global pointer, and TearDown clears that pointer before either is
// destroyed, so nothing is left pointing at a dead display between tests.
class TexList : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    RecordedDisplay rd;
    textest::ListScope list;
    TEX_tdst_List& L = TEX_gst_GlobalTexList;
    void SetUp() override { GDI_gpst_CurrentDisplay = rd.display; }
    void TearDown() override { GDI_gpst_CurrentDisplay = nullptr; }
    // ul_Ref packs flag bits such as TEX_Cul_InRenderer next to the count, so the mask is needed
    // before comparing. The entry is dereferenced unchecked: i must name a live slot.
    uint32_t Refs(int32_t i) { return TEX_List_GetTexture(i)->ul_Ref & TEX_Cul_RefCountMask; }
    // Collects the keys in walk order. A null cursor starts the walk, each call advances it, and a
    // null texture ends it.
    std::vector<uint32_t> PendingKeys()
    {
        std::vector<uint32_t> keys;
        ARR_tdst_ListNode* c = nullptr;
        while (TEX_tdst_Texture* t = TEX_List_NextPendingTexture(&c)) keys.push_back(t->ul_Key);
        return keys;
    }
};

TEST_F(TexList, InitSetsCapacitiesAndCloseZeroesTheRecord)
{
    EXPECT_EQ(TEX_List_GetMaxTextures(), 500);
    EXPECT_EQ(TEX_List_GetMaxPalettes(), 150);
    // Gives the pending palette list a member, so that the null head checked after closing is the
    // work of the close and not just the state after init.
    TEX_List_AddPalette(7, 0);
    TEX_List_Close();
    EXPECT_EQ(L.dst_Texture, nullptr);
    EXPECT_EQ(L.l_NumberMaxOfTextures, 0);
    EXPECT_EQ(L.st_PendingPalettes.p_Head, nullptr);
    // The list scope of the fixture is still alive here, so the list is brought up again before
    // the test returns.
    TEX_List_Init();
}

TEST_F(TexList, AKeyAddedTwiceIsOneEntryAndNoPendingAddsMakeNewOnes)
{
    const int16_t a = TEX_List_AddTexture(0x100, 0, 0);
    // The reference is taken between the two adds on purpose: a count still at 1 afterwards shows
    // that finding a present key neither adds a reference nor resets the one held.
    TEX_List_RetainTexture(a);
    const int16_t b = TEX_List_AddTexture(0x100, 0, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(L.l_NumberOfTextures, 1);
    EXPECT_EQ(Refs(a), 1u);
    EXPECT_TRUE(TEX_List_HasNewTextures());
    TEX_List_ClearNewTextures();
    // With a third argument of 1 the key is not looked up: each call makes a fresh entry for
    // 0x100, raises neither the new-textures mark nor the pending list, and so leaves one pending
    // key for three entries.
    const int16_t c = TEX_List_AddTexture(0x100, 0, 1);
    const int16_t d = TEX_List_AddTexture(0x100, 0, 1);
    EXPECT_NE(c, a);
    EXPECT_NE(d, c);
    EXPECT_EQ(L.l_NumberOfTextures, 3);
    EXPECT_FALSE(TEX_List_HasNewTextures());
    EXPECT_EQ(PendingKeys(), std::vector<uint32_t>{0x100});
    // Key 0xFFFFFFFF stands for no texture or palette and is refused with -1, without using up a
    // slot.
    EXPECT_EQ(TEX_List_AddTexture(0xFFFFFFFFu, 0, 0), -1);
    EXPECT_EQ(TEX_List_AddPalette(0xFFFFFFFFu, 0), -1);
    EXPECT_EQ(L.l_NumberOfTextures, 3);
}

TEST_F(TexList, LookupsRefuseIndicesOutOfRangeAndFreeSlots)
{
    const int16_t a = TEX_List_AddTexture(5, 0, 0);
    EXPECT_NE(TEX_List_GetTexture(a), nullptr);
    // Slot 0 holds the one entry. The bad indices are below the range, the first free slot, the
    // last free slot, one past the capacity, and a number too big for the int16_t that the add
    // returns.
    for (int32_t bad : {-1, 1, 499, 500, 40000}) EXPECT_EQ(TEX_List_GetTexture(bad), nullptr) << bad;
    EXPECT_EQ(TEX_List_GetPalette(150), nullptr);
    EXPECT_EQ(TEX_List_RetainTexture(7), nullptr);
    TEX_List_RemoveTexture(7);  // nothing
    EXPECT_EQ(L.l_NumberOfTextures, 1);
}

TEST_F(TexList, FullListEndsTheProcessWithTheReportButAPresentKeyStillAdds)
{
    // Key k + 1 lands in slot k, which is why key 42 is later found at index 41.
    for (uint32_t k = 0; k < 500; ++k) TEX_List_AddTexture(k + 1, 0, 0);
    EXPECT_EQ(L.l_NumberOfTextures, 500);
    EXPECT_EQ(TEX_List_AddTexture(42, 0, 0), 41);
    // The statement runs in a child process, so the exit does not end the test and the parent's
    // full list is unchanged for the next check.
    EXPECT_EXIT(TEX_List_AddTexture(9999, 0, 0), testing::ExitedWithCode(255),
                "Too many referenced textures, check your multi-materials for unused textures");
    // Key 42 is present, but the no-pending flag asks for a new entry regardless, and there is no
    // slot left for one.
    EXPECT_EXIT(TEX_List_AddTexture(42, 0, 1), testing::ExitedWithCode(255), "Too many referenced textures");
}

TEST_F(TexList, FreedSlotIsReusedFirst)
{
    // Each entry holds one reference, so a single removal of slot 3 takes its count to zero and
    // frees it.
    for (uint32_t k = 0; k < 10; ++k) TEX_List_RetainTexture(TEX_List_AddTexture(k + 1, 0, 0));
    TEX_List_RemoveTexture(3);
    EXPECT_EQ(TEX_List_GetTexture(3), nullptr);
    EXPECT_EQ(TEX_List_AddTexture(77, 0, 0), 3);
    // The hole at 3 is filled again by now, so the next add goes after the ten used slots.
    EXPECT_EQ(TEX_List_AddTexture(78, 0, 0), 10);
}

TEST_F(TexList, PendingWalkIsByUnsignedKeyWithTiesInAddingOrder)
{
    // 0x80000000 and 0xFFFFFFF0 would sort before 1 if keys were compared as signed numbers. The
    // second 5 finds the entry already there, so five adds give four keys.
    for (uint32_t k : {0x80000000u, 5u, 0xFFFFFFF0u, 5u, 1u}) TEX_List_AddTexture(k, 0, 0);
    EXPECT_EQ(PendingKeys(), (std::vector<uint32_t>{1u, 5u, 0x80000000u, 0xFFFFFFF0u}));
    // Equal keys: entries added with the no-pending flag never enter, so tie
    // order is shown through the compare callback on two entries of one key.
    TEX_tdst_Texture x{}, y{};
    x.ul_Key = y.ul_Key = 9;
    ARR_tdst_List l;
    ARR_List_Init(&l, TEX_List_CompareKeys);
    // The list stores the addresses given to it, so the ends can be compared with &x and &y to
    // tell two equal keys apart.
    ARR_List_Insert(&l, &x);
    ARR_List_Insert(&l, &y);
    EXPECT_EQ(l.p_Head->p_Value, &x);
    EXPECT_EQ(l.p_Tail->p_Value, &y);
    ARR_List_Free(&l);
}

TEST_F(TexList, PendingTextureRemovedCallsNoSlotAndLeavesThePendingList)
{
    const int16_t a = TEX_List_AddTexture(0x10, 0, 0);
    TEX_List_RetainTexture(a);
    // Drops what was recorded so far, so that the check below sees only calls made by the removal.
    rd.driver.Clear();
    TEX_List_RemoveTexture(a);
    EXPECT_TRUE(rd.driver.calls.empty());
    EXPECT_TRUE(PendingKeys().empty());
    EXPECT_EQ(L.l_NumberOfTextures, 0);
}

TEST_F(TexList, UploadedTextureIsUnloadedAtTheLastReference)
{
    const int16_t a = TEX_List_AddTexture(0x10, 0, 0);
    TEX_List_RetainTexture(a);
    TEX_List_RetainTexture(a);
    // Marking the upload takes the entry off the pending list and makes the renderer hold it,
    // which is what obliges the last removal to unload it.
    TEX_List_MarkTextureUploaded(a);
    EXPECT_TRUE(PendingKeys().empty());
    rd.driver.Clear();
    // Two references are held: this removal only takes the count from 2 to 1, and the driver hears
    // nothing until the next one.
    TEX_List_RemoveTexture(a);
    EXPECT_TRUE(rd.driver.calls.empty());
    TEX_List_RemoveTexture(a);
    EXPECT_EQ(rd.driver.calls, std::vector<std::string>{"UnloadTexture(0)"});
}

TEST_F(TexList, SelfLinkedPalettedTextureIsFreedAtCountOneAndUnloadedOnce)
{
    const int16_t t = TEX_List_AddTexture(0x20, 0, 0);
    const int16_t p = TEX_List_AddPalette(0x30, 0);
    TEX_List_RetainTexture(t);
    TEX_List_SetTexturePalette(t, p);
    // A link takes a reference on its target. Linked to itself, the texture counts 1 from the
    // retain and 1 from its own link, hence the 2 checked below.
    TEX_List_LinkTexture(t, t);
    TEX_List_GetTexture(t)->uw_Flags |= TEX_Cuw_Paletted;
    TEX_List_MarkTextureUploaded(t);
    TEX_List_MarkPaletteUploaded(p);
    EXPECT_EQ(Refs(t), 2u);
    rd.driver.Clear();
    // Removal leaves a count of 1, which is the texture's own link and could not be dropped by
    // anyone else, so the entry is freed at that point. The texture is unloaded once, before its
    // palette.
    TEX_List_RemoveTexture(t);
    EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"UnloadTexture(0)", "UnloadPalette(0)"}));
    EXPECT_EQ(L.l_NumberOfTextures, 0);
    EXPECT_EQ(L.l_NumberOfPalettes, 0);
    EXPECT_EQ(TEX_List_GetTexture(t), nullptr);
}

TEST_F(TexList, PalettedTextureReleasesItsRawTextureAndPalette)
{
    const int16_t t = TEX_List_AddTexture(0x20, 0, 0);
    // No retain is made for the raw texture or the palette: they are held through the paletted
    // texture alone, so both counts fall to 0 when it goes.
    const int16_t raw = TEX_List_AddTexture(0x21, 0, 0);
    const int16_t p = TEX_List_AddPalette(0x30, 0);
    TEX_List_RetainTexture(t);
    TEX_List_SetTexturePalette(t, p);
    TEX_List_LinkTexture(t, raw);
    TEX_List_GetTexture(t)->uw_Flags |= TEX_Cuw_Paletted;
    TEX_List_RemoveTexture(t);
    EXPECT_EQ(L.l_NumberOfTextures, 0);
    EXPECT_EQ(L.l_NumberOfPalettes, 0);
}

TEST_F(TexList, PaletteDataSizeFollowsItsFlags)
{
    TEX_tdst_Palette p{};
    // Bit 0x01 takes the size from 1024 to 64 bytes, and bit 0x40 adds 128 to either: 1024 + 128 =
    // 1152 and 64 + 128 = 192. Bit 0x02 changes nothing.
    const std::pair<uint8_t, uint32_t> cases[] = {{0x00, 1024}, {0x40, 1152}, {0x41, 192}, {0x01, 64}, {0x03, 64}};
    for (auto [flags, size] : cases)
    {
        p.uc_Flags = flags;
        EXPECT_EQ(TEX_List_GetPaletteDataSize(&p), size) << int(flags);
    }
}

TEST_F(TexList, PaletteVariantCopiesColoursAndAsksTheRenderer)
{
    const int16_t a = TEX_List_AddTexture(0x20, 0, 0);
    const int16_t raw = TEX_List_AddTexture(0x21, 0, 0);
    const int16_t p = TEX_List_AddPalette(0x30, 0);
    TEX_List_SetTexturePalette(a, p);
    TEX_List_LinkTexture(a, raw);
    TEX_tdst_Palette* pal = TEX_List_GetPalette(p);
    pal->uc_Flags = TEX_Cuc_Pal16 | TEX_Cuc_PalAlpha | TEX_Cuc_PalOwned;
    // Sixteen colours of four bytes make 64 bytes. They come from the default allocator, not the
    // stack, because the palette is flagged as owning them.
    pal->pul_Colors = static_cast<uint32_t*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(64));
    for (uint32_t i = 0; i < 16; ++i) pal->pul_Colors[i] = 0xFF000000u | i;
    EXPECT_EQ(TEX_List_MakePaletteVariant(a), a);  // not paletted yet
    TEX_List_GetTexture(a)->uw_Flags |= TEX_Cuw_Paletted;
    rd.driver.Clear();
    const int16_t e = TEX_List_MakePaletteVariant(a);
    ASSERT_NE(e, a);
    const TEX_tdst_Texture* te = TEX_List_GetTexture(e);
    EXPECT_EQ(te->uw_Flags, TEX_Cuw_Paletted | TEX_Cuw_Variant);
    const TEX_tdst_Palette* h = TEX_List_GetPalette(te->w_Palette);
    ASSERT_NE(h, nullptr);
    // The variant must have its own colour storage with equal contents. Sharing the pointer would
    // tie the life of one palette's colours to the other's.
    EXPECT_NE(h->pul_Colors, pal->pul_Colors);
    EXPECT_EQ(h->pul_Colors[15], 0xFF00000Fu);
    EXPECT_TRUE(h->ul_Ref & TEX_Cul_InRenderer);
    EXPECT_TRUE(TEX_List_GetTexture(te->w_Link)->ul_Ref & TEX_Cul_InRenderer);
    // Texture slots 0 and 1 and palette slot 0 are taken by the originals, so the copies land in
    // texture slots 2 and 3 and palette slot 1, the numbers seen in these calls.
    EXPECT_EQ(rd.driver.calls, (std::vector<std::string>{"LoadPalette(1)", "SetTexturePalette(2, 3, 1, 1)"}));
    // The copies stay out of the pending lists.
    EXPECT_EQ(PendingKeys(), (std::vector<uint32_t>{0x20, 0x21}));
}

TEST_F(TexList, ParameterRecordIsKeptBesideTheEntry)
{
    const int16_t a = TEX_List_AddTexture(0x50, 0, 0);
    int record = 0;
    TEX_List_GetTexture(a)->uw_Flags |= TEX_Cuw_Params;
    // The record is a local variable: the list keeps its address only and must not free it.
    TEX_List_SetTextureParams(a, &record);
    EXPECT_EQ(TEX_List_GetTextureParams(a), &record);
    EXPECT_EQ(TEX_List_GetTexture(a)->w_Palette, 0);
    TEX_List_RetainTexture(a);
    TEX_List_RemoveTexture(a);
    const int16_t b = TEX_List_AddTexture(0x51, 0, 0);
    EXPECT_EQ(b, a);
    // The new texture reuses the slot, so a record left behind at removal would wrongly appear to
    // belong to it.
    EXPECT_EQ(TEX_List_GetTextureParams(b), nullptr);
}


// Texture reference records: read from the file or given the defaults, kept
// once per file key, their texture found (or added) in the list and held.
TEST_F(TexList, ReferenceRecordsAreRegisteredOnceAndHoldTheirTexture)
{
    uint8_t bytes[64] = {};
    const uint32_t words[] = {0xC0DE1999u, 0xC0DE2000u, 0x300u};
    std::memcpy(bytes, words, sizeof words);
    // The file's own index is worthless at run time. The list is empty here, so 77 names no entry,
    // and the result must come from looking up key 0x300 instead.
    const int16_t staleIndex = 77;
    std::memcpy(bytes + 14, &staleIndex, 2);
    const uint32_t storedLink = 0xDEADBEEFu;
    std::memcpy(bytes + 48, &storedLink, 4);

    auto* read = static_cast<GFX_tdst_TextureParams*>(GFX_GetTextureParams(0x40, bytes, 1));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ul_TextureKey, 0x300u);
    EXPECT_EQ(read->ul_StoredLink, 0u) << "the stored link is cleared";
    ASSERT_GE(read->w_TextureIndex, 0) << "the named texture is added to the list";
    EXPECT_EQ(TEX_List_GetTexture(read->w_TextureIndex)->ul_Key, 0x300u);
    EXPECT_EQ(Refs(read->w_TextureIndex), 1u);

    // Met again: the same record, refreshed, one more reference; its shared
    // pixels are let go.
    auto* shared = static_cast<GFX_tdst_SharedPixels*>(MEM_GetDefaultAllocator()->MallocOrThrow(sizeof(GFX_tdst_SharedPixels)));
    *shared = {1, 0, static_cast<uint8_t*>(MEM_GetDefaultAllocator()->MallocOrThrow(16))};
    read->pst_SharedPixels = shared;
    // The file key alone picks the record, so the same pointer comes back even without bytes, and
    // its fields are not replaced by defaults.
    EXPECT_EQ(GFX_GetTextureParams(0x40, nullptr, 0), read);
    EXPECT_EQ(read->pst_SharedPixels, nullptr);
    EXPECT_EQ(Refs(read->w_TextureIndex), 2u);

    // A key not met before and no bytes to read: a record is made from the default values.
    auto* defaults = static_cast<GFX_tdst_TextureParams*>(GFX_GetTextureParams(0x41, nullptr, 0));
    EXPECT_EQ(defaults->ul_Marker0, 0xC0DE1999u);
    EXPECT_EQ(defaults->ul_TextureKey, 0xFFFFFFFFu);
    EXPECT_EQ(defaults->w_TextureIndex, -1) << "key -1 names no texture";
    EXPECT_EQ(defaults->ul_Value24, 0x80000000u);
    EXPECT_EQ(defaults->f_Value40, 1.2f);
    EXPECT_EQ(defaults->l_Value44, -1);
    EXPECT_EQ(GFX_FindTextureParams(0x40), read);
    EXPECT_EQ(GFX_FindTextureParams(0x42), nullptr);

    // Pixels marked as not owned are left to their owner.
    uint8_t owned[4];
    auto* borrowed = static_cast<GFX_tdst_SharedPixels*>(MEM_GetDefaultAllocator()->MallocOrThrow(sizeof(GFX_tdst_SharedPixels)));
    *borrowed = {2, GFX_Cuc_SharedPixelsNotOwned, owned};
    // The count starts at 2, so the record is still there to be read after this release but must
    // not be touched after the next. The pixels are a stack array, which the not-owned flag keeps
    // from being freed.
    GFX_ReleaseSharedPixels(borrowed);
    EXPECT_EQ(borrowed->uc_RefCount, 1);
    GFX_ReleaseSharedPixels(borrowed);
    // Both records made above are gone after this, so read and defaults must not be used again.
    GFX_FreeTextureParams();
    EXPECT_EQ(GFX_FindTextureParams(0x40), nullptr);
}

}  // namespace

// A font table is sought from the object down: the sub-material, its first layer's texture, the
// linked texture if that one is paletted, then a table carrying that key. Where this finds
// nothing, the object gets a table of its own.
TEST_F(TexList, FontTableOfATextObjectsMaterial)
{
    InstallGraphicTypes();
    // Textures: a font texture, and a paletted one linked to it.
    const int16_t font = TEX_List_AddTexture(0x5000, 0, 1);
    const int16_t paletted = TEX_List_AddTexture(0x5001, 0, 1);
    TEX_List_GetTexture(paletted)->uw_Flags |= TEX_Cuw_Paletted;
    TEX_List_GetTexture(paletted)->w_Link = font;
    const int16_t plain = TEX_List_AddTexture(0x5002, 0, 1);
    TEX_tdst_FontTable* byFirst = TEX_Font_New(nullptr);
    byFirst->ul_Key = 0x9999;
    byFirst->ul_Key2 = 0x5000;  // found by its second key
    // Counted after the first table is made, so later checks measure only the tables the lookups
    // add.
    const uint32_t tables = TEX_Font_Count();

    // Writes and loads a one-layer material, then puts the list index into the loaded layer. The
    // returned object carries one reference for the caller, and -1 leaves it untextured.
    auto layered = [](int16_t texture) {
        contentkit::LayeredMaterial m;
        m.layers.push_back({0, 0, 0, 0, 0, 0xFFFFFFFFu});
        GFX_tdst_Object* o = GFX_Retain(LoadGraphic(contentkit::WriteLayeredMaterial(m, 6)));
        reinterpret_cast<MAT_tdst_LayeredMaterial*>(o)->pst_FirstLayer->w_TextureId = texture;
        return o;
    };
    GFX_tdst_Object* viaLink = layered(paletted);
    GFX_tdst_Object* untextured = layered(-1);
    GFX_tdst_Object* unknownFont = layered(plain);
    MAT_tdst_MultiMaterial* multi = MAT_AllocMulti();
    MAT_SetSubMaterialCount(&multi->st_Header, 2);
    // Each slot takes a reference besides the one layered returned, so the sub-materials outlive
    // the release of mm and still need one of their own at the end.
    multi->dpst_SubMaterial[0] = GFX_Retain(untextured);
    multi->dpst_SubMaterial[1] = GFX_Retain(viaLink);
    GFX_tdst_Object* mm = GFX_Retain(&multi->st_Header);

    EXPECT_EQ(TEX_Font_GetForObject(viaLink, 0), byFirst) << "a paletted texture's linked texture names the font";
    EXPECT_EQ(TEX_Font_GetForObject(mm, 1), byFirst) << "sub-material 1";
    EXPECT_EQ(TEX_Font_Count(), tables);

    // Sub-material 9 is out of range: sub-material 0, untextured: a table
    // of the multi-material's own, made once.
    TEX_tdst_FontTable* own = TEX_Font_GetForObject(mm, 9);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->p_Owner, mm);
    EXPECT_EQ(TEX_Font_Count(), tables + 1);
    for (const TEX_tdst_Glyph& g : own->ast_Glyphs)
    {
        EXPECT_EQ(g.f_U0, 0.0f);
        EXPECT_EQ(g.f_V1, 1.0f);
    }
    // A negative index falls back to sub-material 0 as well. The same pointer and an unchanged
    // count show that the table is found again by its owner.
    EXPECT_EQ(TEX_Font_GetForObject(mm, -1), own);
    EXPECT_EQ(TEX_Font_Count(), tables + 1);
    // A texture no table is keyed by: the object's own table.
    TEX_tdst_FontTable* other = TEX_Font_GetForObject(unknownFont, 0);
    EXPECT_EQ(other->p_Owner, unknownFont);
    EXPECT_EQ(TEX_Font_Count(), tables + 2);

    for (GFX_tdst_Object* o : {mm, viaLink, untextured, unknownFont}) GFX_Release(o);
    GFX_InitObjectTypes();
}
