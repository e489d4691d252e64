// Texture and palette slots: palette uploads and expansion at bind, mip
// levels, 4-bit and compressed sources, named textures.

#include "support/RenderFixture.h"

#include <cstring>

#include "render/PCTextureMgr.h"

using namespace rendertest;

namespace
{

/// Texel (x, y) of a level of a slot's system-memory copy, 0xAARRGGBB.
uint32_t Texel(PCTexture* t, uint32_t level, uint32_t x, uint32_t y)
{
    // The level is locked for reading only and unlocked again before the value is returned, so the
    // tests can call this repeatedly.
    GPU_LockedRect lr;
    EXPECT_EQ(t->m_pst_System->LockRect(level, &lr, nullptr, GPU_LOCK_READONLY), GPU_OK);
    uint32_t v;
    // Rows are found through the pitch, which may be wider than the texels need. The fixed 4 bytes
    // per texel make this right for 32-bit levels only.
    memcpy(&v, (uint8_t*)lr.pBits + y * lr.pitch + 4 * x, 4);
    t->m_pst_System->UnlockRect(level);
    return v;
}

// The descriptor starts zeroed, so a field the call leaves alone reads as 0. The slot must already
// have its system-memory copy.
GPU_SurfaceDesc Desc(PCTexture* t, uint32_t level = 0)
{
    GPU_SurfaceDesc d{};
    t->m_pst_System->GetLevelDesc(level, &d);
    return d;
}

} // namespace

// A 16-colour upload over a loaded 256-colour palette must replace entries 0 to 15 and leave the
// other 240 as they were.
TEST_F(RenderTest, PaletteUploadsChangeOnlyTheirColoursAndForceAlpha)
{
    Open();
    std::vector<uint32_t> full(256), small(16);
    for (uint32_t i = 0; i < 256; i++) full[i] = 0x80000000u | i;
    for (uint32_t i = 0; i < 16; i++) small[i] = 0x12345600u | i;
    g_PCTextureMgr.LoadPalette(3, {full.data(), 2}); // with alpha
    g_PCTextureMgr.UploadPalette(3, {small.data(), 1}); // 16 colours, no alpha
    const uint32_t* p = g_PCTextureMgr.GetPalette(3);
    // The source alpha 0x12 is replaced, not kept: entry 5 goes in as 0x12345605 and is expected
    // as 0xFF345605.
    for (uint32_t i = 0; i < 16; i++) ASSERT_EQ(p[i], 0xFF345600u | i) << i;
    // The alpha of 0x80 shows that the first load kept its own alpha and that the smaller upload
    // did not reach these entries.
    for (uint32_t i = 16; i < 256; i++) ASSERT_EQ(p[i], 0x80000000u | i) << i;
}

// Two slots use palette 7. A palette change marks both dirty, and each is expanded again only when
// it is bound itself.
TEST_F(RenderTest, SlotsSharingAPaletteReExpandAtTheirOwnBind)
{
    Open();
    uint8_t indices[4] = {0, 1, 2, 3};
    for (uint32_t slot : {1u, 2u})
    {
        PCTextureDescriptor d;
        d.uw_Width = d.uw_Height = 2;
        d.uc_BitsPerPixel = 8;
        d.puc_Data = indices;
        d.ul_DataSize = 4;
        d.uc_Format = 16;
        g_PCTextureMgr.LoadTexture(slot, &d);
        // The palette is attached before its colours are loaded, so the slots have to pick them up
        // later.
        g_PCTextureMgr.SetTexturePalette(slot, 7);
    }
    std::vector<uint32_t> colours(256, 0xFF000000u);
    const uint32_t first[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}; // 0xAABBGGRR
    memcpy(colours.data(), first, sizeof(first));
    g_PCTextureMgr.LoadPalette(7, {colours.data(), 2});
    PCTexture *a = g_PCTextureMgr.GetSlot(1), *b = g_PCTextureMgr.GetSlot(2);
    ASSERT_TRUE(a->m_b_Palettised);
    EXPECT_TRUE(a->m_b_Dirty);
    EXPECT_TRUE(b->m_b_Dirty);
    g_PCTextureMgr.BindTexture(0, 1);
    EXPECT_FALSE(a->m_b_Dirty);
    EXPECT_TRUE(b->m_b_Dirty); // expanded only at its own bind
    EXPECT_EQ(Texel(a, 0, 0, 0), 0xFFFF0000u); // red, R/B-swapped for the device
    // Texel (0, 1) holds index 2, whose colour 0xFFFF0000 is blue in the palette's order and
    // becomes 0xFF0000FF after the swap.
    EXPECT_EQ(Texel(a, 0, 0, 1), 0xFF0000FFu);

    // Green reads the same in both byte orders, so this step tests only the new expansion and not
    // the swap.
    std::vector<uint32_t> green(256, 0xFF00FF00u);
    g_PCTextureMgr.UploadPalette(7, {green.data(), 2});
    EXPECT_TRUE(a->m_b_Dirty);
    g_PCTextureMgr.BindTexture(0, 1);
    // Texel (1, 1) holds index 3, which was white before the upload, so green here proves the slot
    // was expanded again.
    EXPECT_EQ(Texel(a, 0, 1, 1), 0xFF00FF00u);
    // Slot 2 has been waiting since the first load; this is its first bind.
    g_PCTextureMgr.BindTexture(0, 2);
    EXPECT_FALSE(b->m_b_Dirty);
}

// A texture with two stored mips loses its top level unless switch 10 is set; one with a single
// stored mip keeps it.
TEST_F(RenderTest, MipLevelsAndTheTopLevelDrop)
{
    struct Case
    {
        uint8_t mips;
        bool option10;
        uint32_t width, levels;
    };
    // The stored levels are the mip count plus one. Two mips give 4, 2 and 1 texels wide: the drop
    // leaves width 2 with 2 levels, and the switch keeps width 4 with 3 levels.
    const Case cases[] = {{2, false, 2, 2}, {1, false, 4, 2}, {2, true, 4, 3}};
    settings.aul_Switches[10] = 0;
    Open();
    for (const Case& c : cases)
    {
        settings.aul_Switches[10] = c.option10;
        std::vector<uint8_t> texels(4 * (16 + 4 + 1));
        // The 21 texels of all levels are numbered in one run, so a red value tells which level a
        // texel came from: 0 to 15, 16 to 19, or 20.
        for (size_t i = 0; i < texels.size(); i += 4) texels[i] = (uint8_t)(i / 4); // red = texel number
        PCTextureDescriptor d;
        d.uw_Width = d.uw_Height = 4;
        d.uc_BitsPerPixel = 32;
        d.puc_Data = texels.data();
        d.ul_DataSize = texels.size();
        d.uc_Flags = 8;
        d.uc_Format = 32;
        d.uc_MipCount = c.mips;
        // Each case loads into slot 9 again, so a load must also replace the size and levels left
        // by the case before.
        g_PCTextureMgr.LoadTexture(9, &d);
        PCTexture* t = g_PCTextureMgr.GetSlot(9);
        ASSERT_NE(t->m_pst_System, nullptr);
        EXPECT_EQ(Desc(t).width, c.width) << (int)c.mips << " " << c.option10;
        EXPECT_EQ(t->m_pst_System->GetLevelCount(), c.levels);
        // After the drop the top level is the source's second level (texel 16 on).
        EXPECT_EQ(Texel(t, 0, 0, 0) >> 16 & 0xFF, c.width == 2 ? 16u : 0u);
    }
}

// Indices are unpacked to one byte each, high nibble first, for the stored mips as well as the top
// level.
TEST_F(RenderTest, FourBitIndicesOfEveryLevelAreExpanded)
{
    // The switch keeps the top level, so all three levels can be checked.
    settings.aul_Switches[10] = 1;
    Open();
    // 4 x 4 with two stored mips: 8 + 2 + 1 bytes of nibbles.
    std::vector<uint8_t> nibbles = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x98, 0x76, 0x50};
    PCTextureDescriptor d;
    d.uw_Width = d.uw_Height = 4;
    d.uc_BitsPerPixel = 4;
    d.puc_Data = nibbles.data();
    d.ul_DataSize = nibbles.size();
    d.uc_Flags = 8;
    d.uc_Format = 16;
    d.uc_MipCount = 2;
    g_PCTextureMgr.LoadTexture(4, &d);
    PCTexture* t = g_PCTextureMgr.GetSlot(4);
    ASSERT_EQ(t->m_dc_Indices.size(), 16u + 4u + 1u);
    // The last texel of level 0 is the low nibble of the eighth byte, 0xEF.
    EXPECT_EQ(t->m_dc_Indices[15], 0xF);
    EXPECT_EQ(t->m_dc_Indices[16], 9); // level 1 from its own nibbles
    // Level 1 is 0x98, 0x76, giving 9, 8, 7, 6 at positions 16 to 19.
    EXPECT_EQ(t->m_dc_Indices[19], 6);
    // The single texel takes the high nibble of 0x50; the low one is padding and adds no index.
    EXPECT_EQ(t->m_dc_Indices[20], 5); // level 2

    // Data shorter than the levels it claims: nothing is made.
    d.ul_DataSize = 10;
    // The three levels need 11 bytes, so 10 is one short. Slot 5 was not loaded earlier in this
    // test, so a null copy cannot be mistaken for a kept one.
    g_PCTextureMgr.LoadTexture(5, &d);
    EXPECT_EQ(g_PCTextureMgr.GetSlot(5)->m_pst_System, nullptr);
}

// A 2 x 2 texture is smaller than the 4 x 4 texels of a DXT1 block but still needs all 8 bytes of
// it.
TEST_F(RenderTest, CompressedTexturesSmallerThanABlockKeepTheirBlock)
{
    Open();
    // One DXT1 block: colour0 white, colour1 black, every texel colour0.
    uint8_t block[8] = {0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
    PCTextureDescriptor d;
    d.uw_Width = d.uw_Height = 2;
    d.puc_Data = block;
    d.ul_DataSize = 8;
    d.uc_Format = 96;
    g_PCTextureMgr.LoadTexture(6, &d);
    PCTexture* t = g_PCTextureMgr.GetSlot(6);
    ASSERT_NE(t->m_pst_System, nullptr);
    GPU_LockedRect lr;
    ASSERT_EQ(t->m_pst_System->LockRect(0, &lr, nullptr, GPU_LOCK_READONLY), GPU_OK);
    // The locked bits are the block itself, so they are compared as bytes and not read through
    // Texel.
    EXPECT_EQ(memcmp(lr.pBits, block, 8), 0);
    t->m_pst_System->UnlockRect(0);
}

TEST_F(RenderTest, NamedTexturesAreCountedByName)
{
    Open();
    std::vector<uint8_t> bmp = MakeBMP(2, 2, {1, 2, 3, 4});
    PCNamedTexture* a = g_PCTextureMgr.CreateTextureFromMemory("menu", bmp.data(), bmp.size(), 1);
    PCNamedTexture* b = g_PCTextureMgr.CreateTextureFromMemory("menu", bmp.data(), bmp.size(), 1);
    // The second call with the same name gives back the existing record and raises its count to 2.
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->l_RefCount, 2);
    EXPECT_EQ(a->ul_Width, 2u);
    g_PCTextureMgr.ReleaseTexture(a);
    EXPECT_EQ(g_PCTextureMgr.FindTexture("menu"), a); // one more reference
    // The count went from 2 to 1 at the first release and back to 2 through FindTexture, so two
    // more releases bring it to 0.
    g_PCTextureMgr.ReleaseTexture(a);
    g_PCTextureMgr.ReleaseTexture(a);
    // Only the name is used from here on, because the record behind the pointer may be gone.
    EXPECT_EQ(g_PCTextureMgr.FindTexture("menu"), nullptr);

    // An unreadable file: the error line, no record.
    const uint8_t junk[4] = {1, 2, 3, 4};
    EXPECT_EQ(g_PCTextureMgr.CreateTextureFromMemory("junk", junk, 4, 1), nullptr);
    // The searched text stops at the bracket, so the error detail after it is not fixed by the
    // test.
    EXPECT_NE(Log().find("[D3DError] PCTextureMgr::CreateTextureFromMemory() - Call to "
                         "D3DXCreateTextureFromFileInMemoryEx() failed ["),
              std::string::npos);
}

TEST_F(RenderTest, ShadowTexturesFollowQualityAndRenderTargets)
{
    // The settings are written before Open, so they are in place when the renderer starts.
    settings.ul_RenderFlags = PCR_RENDERFLAG_R5G6B5_TARGETS;
    settings.aul_Options[3] = 1;
    Open();
    EXPECT_EQ(g_PCTextureMgr.GetShadowSize(), 128u);
    ASSERT_NE(g_PCTextureMgr.GetShadow(15), nullptr);
    EXPECT_NE(g_PCTextureMgr.GetShadow(15)->m_pst_Device, nullptr);
    // Dropping the lines recorded so far leaves only those of the target change.
    rec->calls.clear();
    PCDRV_v_SetRenderTarget(2, 1);
    // The whole list is compared, so an extra recorded call fails too. The viewport leaves a
    // border of one texel: 128 - 2 = 126.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"SetViewport 1 1 126 126", "Clear 1 00000000"}));
    PCDRV_v_SetRenderTarget(-1, 0);
}
