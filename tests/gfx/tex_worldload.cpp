// The world texture load against the recording driver, on a world whose
// graphic object's type row marks the chosen textures as used.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory/Allocator.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/TextureWriter.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/TEXprepare.h"
#include "gfx/support/RecordingDriver.h"
#include "gfx/support/TextureTestSupport.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

using namespace contentkit;

constexpr uint32_t kWorld = 0x3D000001u;
// The content behind a key changes from test to test: kRaw holds palette indices in some and an
// animation frame in another. Each test builds its own container.
constexpr uint32_t kTex = 0x1C000100u, kRaw = 0x1C000101u, kPal = 0x1C000102u, kTga = 0x1C000103u;

// Adds a trailer describing the payload. Nothing here compares the two, so the caller must pass a
// matching format and size, or a mismatch on purpose.
std::string Tex(const std::string& payload, uint8_t kind, uint8_t format, uint16_t w, uint16_t h, uint16_t flags = 0)
{
    TextureTrailer t;
    t.kind = kind;
    t.format = format;
    t.width = w;
    t.height = h;
    t.flags = flags;
    return WriteTextureFile(payload, t);
}

// Joins a recording display, a texture list scope and a world that marks chosen textures as used.
// Tests add textures, clear the recorded calls, load, then look at the calls and the list entries.
class WorldTextures : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    RecordedDisplay rd;
    textest::ListScope list;
    // One test points the current display at rd, which is destroyed with the fixture, so the
    // pointer must not outlive it.
    void TearDown() override { GDI_gpst_CurrentDisplay = nullptr; }

    textest::MarkingWorld world;
    /// The world texture load of a world using these textures.
    void Load(const std::vector<int32_t>& textures)
    {
        // The choice is static and would carry over, so each load sets it afresh. The values are
        // list indices, not file keys.
        textest::MarkingWorld::s_Chosen = textures;
        GDI_LoadWorldTextures(rd.display, world.World());
    }
    // Compares the whole recorded text, arguments included: "LoadPalette(0)" doesn't count a load
    // of palette 1.
    size_t Count(const std::string& call) const
    {
        return size_t(std::count(rd.driver.calls.begin(), rd.driver.calls.end(), call));
    }
};

// Even with nothing to upload, the load must read past the textures in the stream, or the next
// reader would get texture data.
TEST_F(WorldTextures, AWorldUsingNoPendingTextureCallsNoSlotYetEndsTheStreamsTextureSection)
{
    std::string end;
    PutU32(end, 0x0FF7C0DEu, false);
    ContainerWriter w;
    w.AddFile(kTga, Tex(WriteTga(2, 2, 32, std::string(16, 'x')), 1, TEX_FMT_ARGB8888, 2, 2));
    // The stream is stored under a key made from the world's index. Its order is the point of the
    // test: a texture, the end mark, then a file belonging to whatever loads next.
    w.AddStream(0xFF000000u | BIG_KeyIndex(kWorld),
                {{kTga, "texture"}, {0x1C0000FFu, end}, {0x22000001u, "after the textures"}});
    textest::OpenContainer open(w.Build(), true);
    BIG_SpeedMode_Start(kWorld, 0);
    // Without speed mode the stream isn't in use, and the final check would say nothing about its
    // position.
    ASSERT_TRUE(BIG_IsSpeedModeActive());
    const int16_t t = TEX_List_AddTexture(kTga, 0, 0);
    // Drops calls made during set-up, so that the list shows only what the load does.
    rd.driver.Clear();
    Load({});
    EXPECT_TRUE(rd.driver.calls.empty());
    EXPECT_FALSE(TEX_List_HasNewTextures());
    EXPECT_FALSE(TEX_List_GetTexture(t)->ul_Ref & TEX_Cul_InRenderer);
    // Lets the read below take whichever file comes next in the stream. It is switched off again
    // straight after, so no later read is affected.
    LOA_SetFetchAnyFile(1);
    uint32_t length = 0;
    const uint8_t* next = BIG_ReadFileToTemp(0, &length, 1);
    LOA_SetFetchAnyFile(0);
    ASSERT_NE(next, nullptr);
    // Had the load stopped early, this would be the texture or the end mark.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(next), length), "after the textures");
}

// Follows one upload through to the driver call, the entry's size and the display's totals, next
// to a texture the world doesn't use.
TEST_F(WorldTextures, TrueColourTextureIsUploadedSizedAndCounted)
{
    ContainerWriter w;
    w.AddFile(kTga, Tex(WriteTga(4, 2, 24, std::string(24, '\x20')), 1, TEX_FMT_RGB888, 4, 2));
    textest::OpenContainer open(w.Build(), false);
    const int16_t t = TEX_List_AddTexture(kTga, 0, 0);
    // The container has no file under this key. The world doesn't use the texture, so it must be
    // left alone.
    const int16_t unused = TEX_List_AddTexture(0x1C009999u, 0, 0);
    rd.driver.Clear();
    Load({t});
    EXPECT_EQ(rd.driver.calls, std::vector<std::string>{"LoadTexture()"});
    const TEX_tdst_Texture* e = TEX_List_GetTexture(t);
    EXPECT_TRUE(e->ul_Ref & TEX_Cul_InRenderer);
    // The file holds 4 * 2 * 3 = 24 bytes of pixels, but the size counted is 32, after widening.
    EXPECT_EQ(e->ul_Size, 4u * 2 * 4);  // 24 bits made 32
    EXPECT_EQ(rd.display->ul_TextureMemoryTotal, 32u);
    EXPECT_EQ(rd.display->al_TextureCounts[0], 1);
    EXPECT_FALSE(TEX_List_GetTexture(unused)->ul_Ref & TEX_Cul_InRenderer);
    // A world-list load starts by clearing the counts of the current display.
    GDI_gpst_CurrentDisplay = rd.display;
    GDI_ClearLoadedTextureCount();
    EXPECT_EQ(rd.display->al_TextureCounts[0], 0);
}

// The referring texture has no pixels of its own. Its indices are uploaded as one texture, its
// colours as a palette, and a third call binds the two to it.
TEST_F(WorldTextures, PaletteReferenceWithRendererPalettesGetsModeOneAndAPaletteBinding)
{
    std::vector<uint32_t> colours(256);
    // Each colour carries its own index, so entry 7 must read back as 0xFF000007.
    for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i;
    ContainerWriter w;
    w.AddFile(kTex, Tex(WritePaletteRefPayload(kRaw, kPal), 7, TEX_FMT_P8, 4, 4));
    // One byte per pixel, 16 for a 4 by 4 texture, all naming colour 7.
    w.AddFile(kRaw, Tex(std::string(16, '\x07'), 6, TEX_FMT_P8, 4, 4));
    w.AddFile(kPal, WritePaletteFile(colours, false));
    textest::OpenContainer open(w.Build(), false);
    const int16_t t = TEX_List_AddTexture(kTex, 0, 0);
    rd.driver.Clear();
    Load({t});
    const TEX_tdst_Texture* e = TEX_List_GetTexture(t);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->uw_Flags & TEX_Cuw_Paletted);
    // The load itself adds these two entries, so their indices are known only afterwards.
    const int16_t raw = e->w_Link, pal = e->w_Palette;
    ASSERT_NE(TEX_List_GetTexture(raw), nullptr);
    EXPECT_EQ(TEX_List_GetTexture(raw)->ul_Key, kRaw);
    ASSERT_NE(TEX_List_GetPalette(pal), nullptr);
    // Order matters: the binding names both the index texture and the palette, so it has to follow
    // their uploads.
    EXPECT_EQ(rd.driver.calls,
              (std::vector<std::string>{"LoadTexture()", "LoadPalette(" + std::to_string(pal) + ")",
                                        "SetTexturePalette(" + std::to_string(t) + ", " + std::to_string(raw) + ", " +
                                            std::to_string(pal) + ", -1)"}));
    EXPECT_TRUE(TEX_List_GetPalette(pal)->ul_Ref & TEX_Cul_InRenderer);
    EXPECT_TRUE(TEX_List_GetTexture(raw)->ul_Ref & TEX_Cul_InRenderer);
    EXPECT_EQ(TEX_List_GetPalette(pal)->pul_Colors[7], 0xFF000007u);
}

uint32_t g_FirstPixel = 0;
// Replaces the recorder's upload to look at real pixels. Returning 1 accepts the texture, which
// the load then marks as in the renderer. The copy needs at least four bytes of pixels.
int32_t CaptureLoad(GDI_tdst_DisplayData*, TEX_tdst_Texture*, TEX_tdst_FileDesc* f)
{
    std::memcpy(&g_FirstPixel, f->puc_Pixels, 4);
    return 1;
}

// When the renderer takes no palettes, the load must look the colours up itself and upload plain
// pixels.
TEST_F(WorldTextures, PaletteReferenceWithoutRendererPalettesIsExpandedToTrueColour)
{
    // Red-first order is switched off as well, so the palette bytes should arrive unswapped.
    rd.display->st_TexSettings.ul_Flags = TEX_Cul_InitialSettings & ~(TEX_Cul_SetRendererPalettes | TEX_Cul_SetRedFirst);
    rd.display->st_Driver.pfn_LoadTexture = CaptureLoad;
    std::vector<uint32_t> colours(16);
    // Entry 3 becomes 0xC0306090 and entry 10 becomes 0x80A141E0. They differ in every byte, so
    // reading the wrong half of an index byte shows up.
    for (uint32_t i = 0; i < 16; ++i) colours[i] = 0x40000000u * (i & 3) | 0x00102030u * i;
    ContainerWriter w;
    w.AddFile(kTex, Tex(WritePaletteRefPayload(kRaw, kPal), 7, 0, 4, 4));
    // Two pixels per byte, so 4 by 4 takes 8 bytes. 0x3A holds indices 3 and 10.
    w.AddFile(kRaw, Tex(std::string(8, '\x3A'), 6, TEX_FMT_P4, 4, 4));
    w.AddFile(kPal, WritePaletteFile(colours, true));
    textest::OpenContainer open(w.Build(), false);
    const int16_t t = TEX_List_AddTexture(kTex, 0, 0);
    rd.driver.Clear();
    // Reset so that a load that never reaches the callback can't pass on an old value.
    g_FirstPixel = 0;
    Load({t});
    // Index 3 (high nibble first) through the palette, bytes kept as read.
    const uint8_t bytes[4] = {0x30, 0x60, 0x90, 0xC0};
    uint32_t expect;
    std::memcpy(&expect, bytes, 4);
    EXPECT_EQ(g_FirstPixel, expect);
    EXPECT_TRUE(TEX_List_GetTexture(t)->ul_Ref & TEX_Cul_InRenderer);
    // The raw texture was only read to be expanded.
    EXPECT_FALSE(TEX_List_GetTexture(TEX_List_GetTexture(t)->w_Link)->ul_Ref & TEX_Cul_InRenderer);
}

// A direct load is counted in slot 1 instead of 0 and leaves the entry unmarked, so the list still
// offers it as pending.
TEST_F(WorldTextures, ATextureAcceptedByLoadTextureDirectStaysPending)
{
    rd.display->st_TexSettings.ul_Flags |= TEX_Cul_SetDirect;
    // Takes the place of the recorder's function, so it logs nothing. An empty call list then
    // shows that the ordinary upload wasn't used as well.
    rd.display->st_Driver.pfn_LoadTextureDirect = [](GDI_tdst_DisplayData*, TEX_tdst_Texture*, TEX_tdst_FileDesc*) {
        return int32_t(1);
    };
    ContainerWriter w;
    w.AddFile(kTga, Tex(WriteTga(2, 2, 32, std::string(16, 'x')), 1, TEX_FMT_ARGB8888, 2, 2, TEX_Cuw_TrDirect));
    textest::OpenContainer open(w.Build(), false);
    const int16_t t = TEX_List_AddTexture(kTga, 0, 0);
    rd.driver.Clear();
    Load({t});
    EXPECT_TRUE(rd.driver.calls.empty());
    EXPECT_FALSE(TEX_List_GetTexture(t)->ul_Ref & TEX_Cul_InRenderer);
    // A null cursor starts the walk at the head of the list, where this lone texture is the first
    // pending one.
    ARR_tdst_ListNode* c = nullptr;
    EXPECT_EQ(TEX_List_NextPendingTexture(&c), TEX_List_GetTexture(t));
    EXPECT_EQ(rd.display->al_TextureCounts[1], 1);
}

// Only the animated texture is added and chosen. The load must find its two frames in the payload,
// add them and upload them.
TEST_F(WorldTextures, AnimatedTextureAddsAndUploadsItsFrames)
{
    ContainerWriter w;
    w.AddFile(kTex, Tex(WriteAnimatedPayload(0, {{kTga, 3}, {kRaw, 4}}, false), 9, 0, 0, 0));
    w.AddFile(kTga, Tex(WriteTga(2, 2, 32, std::string(16, 'a')), 1, TEX_FMT_ARGB8888, 2, 2));
    w.AddFile(kRaw, Tex(WriteTga(2, 2, 32, std::string(16, 'b')), 1, TEX_FMT_ARGB8888, 2, 2));
    textest::OpenContainer open(w.Build(), false);
    const int16_t t = TEX_List_AddTexture(kTex, 0, 0);
    rd.driver.Clear();
    Load({t});
    // One upload per frame and none for the animated entry, which links to its first frame.
    EXPECT_EQ(Count("LoadTexture()"), 2u);
    const TEX_tdst_Texture* e = TEX_List_GetTexture(t);
    EXPECT_TRUE(e->uw_Flags & TEX_Cuw_Animated);
    ASSERT_NE(TEX_Anim_Find(t), nullptr);
    EXPECT_EQ(TEX_List_GetTexture(e->w_Link)->ul_Key, kTga);
    // Removing the animated texture releases its frames.
    TEX_List_RetainTexture(t);
    TEX_List_RemoveTexture(t);
    // The list held the animated texture and two frames, so 0 means that the frames went with it.
    EXPECT_EQ(TEX_gst_GlobalTexList.l_NumberOfTextures, 0);
}

// A 64 by 64 image at 32 bits needs 16384 bytes of pixels and the payload has nine. The load must
// give up on it without calling the driver.
TEST_F(WorldTextures, ABadFileIsSkippedAndStaysPending)
{
    ContainerWriter w;
    w.AddFile(kTga, Tex(WriteTga(64, 64, 32, "cut short"), 1, TEX_FMT_ARGB8888, 64, 64));
    textest::OpenContainer open(w.Build(), false);
    const int16_t t = TEX_List_AddTexture(kTga, 0, 0);
    rd.driver.Clear();
    Load({t});
    EXPECT_TRUE(rd.driver.calls.empty());
    EXPECT_FALSE(TEX_List_GetTexture(t)->ul_Ref & TEX_Cul_InRenderer);
}

}  // namespace

#include "demo/DemoText.h"
#include "demo/DemoTextures.h"

namespace
{

// Runs the demo's own content through the same load, covering plain, paletted and font textures
// together.
TEST_F(WorldTextures, TheDemoTexturesAllLoad)
{
    ContainerWriter w;
    ASSERT_TRUE(demo::AddTextures(w));
    textest::OpenContainer open(w.Build(), false);
    std::vector<int16_t> textures;
    for (uint32_t key : {demo::kWallTexture, demo::kFloorTexture, demo::kSignTexture, demo::kFontTexture})
        textures.push_back(TEX_List_AddTexture(key, 0, 0));
    rd.driver.Clear();
    // The list hands out 16-bit indices and Load takes 32-bit ones, so they are copied across.
    Load(std::vector<int32_t>(textures.begin(), textures.end()));
    // Walls, floor, the sign's indices and the font; the sign's palette and its binding.
    EXPECT_EQ(Count("LoadTexture()"), 4u);
    EXPECT_EQ(Count("LoadPalette(0)"), 1u);
    EXPECT_EQ(rd.driver.Count("SetTexturePalette"), 1u);
    // The sign, number 2, is left out: it is a palette reference, and its indices are uploaded
    // under another entry.
    for (int16_t t : {textures[0], textures[1], textures[3]})
        EXPECT_TRUE(TEX_List_GetTexture(t)->ul_Ref & TEX_Cul_InRenderer) << t;
    const TEX_tdst_FontTable* font = TEX_Font_Find(demo::kFontTexture);
    ASSERT_NE(font, nullptr);
    // The demo font's cells: U0 and V0 a half texel inside.
    EXPECT_EQ(font->uw_TextureWidth, 256);
    // The glyph table starts at character 32, so 'A' is entry 33.
    const TEX_tdst_Glyph& a = font->ast_Glyphs['A' - 32];
    // Only the left edge is moved in by half a texel, so the width is half a texel short of the
    // full cell.
    EXPECT_FLOAT_EQ(a.f_U1 - a.f_U0, (demo::kGlyphWidth - 0.5f) / 256.0f);
    EXPECT_FLOAT_EQ(a.f_V1 - a.f_V0, (demo::kGlyphHeight - 0.5f) / 256.0f);
    // Closed last, because the checks above still read the font table and its glyph.
    TEX_Font_Close();
}

}  // namespace
