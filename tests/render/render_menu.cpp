// The menu framework's engine classes: materials over the texture manager,
// pixmap fonts, the image widget and the root with its package builder.

#include "support/RenderFixture.h"

#include "contentkit/FontRasteriser.h"
#include "contentkit/frontend/FrontEndPackWriter.h"
#include "contentkit/menu/MenuFontWriter.h"
#include "menu/MNU_Factory.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Text.h"
#include "menu/MNU_Util.h"
#include "pc/PCDataPack.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "pc/menu/FNT_PixmapFontQuil.h"
#include "pc/menu/MNU_ImageQuil.h"
#include "pc/menu/MNU_Manager.h"
#include "pc/menu/MNU_MaterialQuil.h"
#include "pc/menu/MNU_Quil.h"
#include "render/PCDriver.h"
#include "render/PCTextureMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{
using namespace rendertest;

// One recorded menu draw: the corners are screen pixels after the page scaling and the half-pixel
// shift, so tests can compare them with worked-out positions without reading the image back.
struct Quad
{
    float x0, y0, x1, y1, u0, v0, u1, v1;
    uint32_t colour;
    float angle;
    uint32_t mode;
    PCNamedTexture* texture;
};

// The draw hook is a plain function pointer with no context argument, so its records go into this
// shared list. It outlives a single test, which is why the fixture's SetUp empties it.
std::vector<Quad>& Quads()
{
    static std::vector<Quad> quads;
    return quads;
}

// Stands in for the real quad routine behind MNU_gpfn_DrawQuad. It keeps the first corner colour
// and drops the other three, so a test cannot detect a gradient with it. Nothing reaches the
// screen while it is installed.
uint32_t RecordQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, uint32_t c0,
                    uint32_t, uint32_t, uint32_t, float angle, uint32_t mode, PCNamedTexture* texture)
{
    Quads().push_back({x0, y0, x1, y1, u0, v0, u1, v1, c0, angle, mode, texture});
    return 0;
}

std::string Bytes(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

/// A ".mft" file: name, line height 10, glyph c (32..255) w x h at offsets
/// (1, 2) advancing c % 7 + 3, a w x h coverage map of the given bytes.
std::string MakeFont(const char* name, uint16_t w, uint16_t h, const std::vector<uint8_t>& coverage)
{
    // The header is 84 bytes, then 224 glyph records of 23 bytes (characters 32 to 255) end at
    // 5236, and the map's width and height sit in the last four of the 5248 bytes. The zero fill
    // also terminates the name, which is copied without its end mark.
    std::string f(5248, '\0');
    std::memcpy(&f[15], name, std::strlen(name));
    f[79] = 10;
    for (int c = 32; c < 256; ++c)
    {
        // Records are indexed from character 32, so 'A' (65) starts at 84 + 33 * 23 = 843.
        char* g = &f[84 + size_t(c - 32) * 23];
        // The cell is 4 x 6. The advance differs between neighbouring characters, so reading the
        // wrong record shows up: 'A' gives 65 % 7 + 3 = 5 and 'B' gives 6.
        g[0] = char(c), g[2] = 4, g[3] = 6, g[4] = 1, g[5] = 2, g[6] = char(c % 7 + 3);
        const float uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        // Four floats (u0, v0, u1, v1) fill bytes 7 to 22 of the record. The offset is unaligned,
        // so they are copied bytewise rather than stored through a float pointer.
        std::memcpy(g + 7, uv, 16);
    }
    // Width and height are stored low byte first. The coverage follows directly, one byte a texel,
    // so a complete file is 5248 + w * h bytes long.
    f[5244] = char(w), f[5245] = char(w >> 8), f[5246] = char(h), f[5247] = char(h >> 8);
    f.append(coverage.begin(), coverage.end());
    return f;
}

// Redirects menu drawing to the recorder and gives each test its own front-end pack and files.
// Tests that need real pixels put the driver's routine back into the hook themselves.
class MenuBindingTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Quads().clear();
        m_pOldDraw = MNU_gpfn_DrawQuad;
        MNU_gpfn_DrawQuad = &RecordQuad;
        // Page size is global and several tests, as well as package loading, change it, so every
        // test starts again from 640 x 480.
        MNU_gw_PageWidth = 640;
        MNU_gw_PageHeight = 480;
    }
    void TearDown() override
    {
        // The hook and the pack are globals that would carry over into the next test, so both are
        // reset here before the base fixture shuts down.
        MNU_gpfn_DrawQuad = m_pOldDraw;
        delete PC_gpst_FrontEndPack;
        PC_gpst_FrontEndPack = nullptr;
        RenderTest::TearDown();
    }
    /// Opens a front-end pack holding entries (name, bytes).
    void Pack(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        contentkit::FrontEndPackWriter writer;
        for (const auto& [name, bytes] : entries) writer.Add(name, bytes);
        // The pack has to be on disk before PCDataPack opens it. The file is written with its
        // extension but opened by the bare name. A test that never calls Pack runs with a null
        // pack pointer, and its loads come from disk.
        kootest::WriteFile("KOOData.BF", writer.BuildSingleFile());
        delete PC_gpst_FrontEndPack;
        PC_gpst_FrontEndPack = new PCDataPack("KOOData", true);
    }
    // Writes a loose file, creating its folders first. Paths here use forward slashes, while the
    // loaders are given backslashes and must still find the same file.
    static void Disk(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        kootest::WriteFile(path, bytes);
    }

private:
    MNU_tdpfn_DrawQuad m_pOldDraw = nullptr;
};

TEST_F(MenuBindingTest, MaterialsReadThePackFirstAndShareTexturesByFileName)
{
    Open();
    Disk("Menu/Tex/Back.bmp", Bytes(MakeBMP(2, 2, {1, 2, 3, 4})));
    Disk("Menu/Tex/Packed.bmp", Bytes(MakeBMP(2, 2, {1, 2, 3, 4})));
    Disk("Menu/Tex/Empty.bmp", "");
    // The packed image is 4 x 1 and the loose one of the same name 2 x 2, so the width alone tells
    // which source was read. The entry name is lower case with forward slashes, yet it must match
    // a mixed-case request with backslashes.
    Pack({{"menu/tex/packed.bmp", Bytes(MakeBMP(4, 1, {1, 2, 3, 4}))}});

    MNU_CMaterialQuil back, again, packed, missing, empty;
    ASSERT_TRUE(back.LoadTexture(nullptr, "Menu", "Tex\\Back.bmp"));  // not in the pack: the disk
    int16_t w = 0, h = 0;
    back.GetImageSize(&w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // Another folder naming the same file shares the texture (nothing is read).
    ASSERT_TRUE(again.LoadTexture(nullptr, "Elsewhere", "Tex\\Back.bmp"));
    EXPECT_EQ(again.GetTexture(), back.GetTexture());
    // No file was written under "Elsewhere", so that load can only succeed by finding the texture
    // already registered for "Tex\Back.bmp". The count of 2 shows one texture held by both
    // materials, while each keeps its own path.
    EXPECT_EQ(back.GetTexture()->l_RefCount, 2);
    EXPECT_EQ(again.GetPath(), "Elsewhere\\Tex\\Back.bmp");

    ASSERT_TRUE(packed.LoadTexture(nullptr, "Menu", "\\Tex\\Packed.bmp"));
    packed.GetImageSize(&w, &h);
    EXPECT_EQ(w, 4);  // the pack's, not the disk's 2 x 2

    EXPECT_FALSE(missing.LoadTexture(nullptr, "Menu", "Tex\\None.bmp"));
    EXPECT_FALSE(empty.LoadTexture(nullptr, "Menu", "Tex\\Empty.bmp"));
    // w still holds 4 from the packed image, so this also proves that a material without a texture
    // writes zero instead of leaving the arguments alone.
    missing.GetImageSize(&w, &h);
    EXPECT_EQ(w, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("[Error] MNU_CMaterialQuil::LoadFileFromDisk() - Texture file 'Menu\\Tex\\None.bmp' was not found"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[Error] MNU_CMaterialQuil::LoadTexture() - Unable to load 'Menu\\Tex\\None.bmp'"),
              std::string::npos);
    EXPECT_NE(log.find("[Error] MNU_CMaterialQuil::LoadFileFromDisk() - Texture file 'Menu\\Tex\\Empty.bmp' is empty"),
              std::string::npos);
}

TEST_F(MenuBindingTest, BlendOperationsPickTheRenderersModes)
{
    // Operation 2 gives mode 1, and 0, 3, 4 and 5 share mode 0. Operation 1 and values outside the
    // known range, tried here with 6 and -1, fall through to mode 4.
    const struct
    {
        int32_t operation;
        uint32_t mode;
    } cases[] = {{2, 1}, {0, 0}, {3, 0}, {4, 0}, {5, 0}, {1, 4}, {6, 4}, {-1, 4}};
    for (const auto& c : cases)
    {
        MNU_CMaterialQuil material;
        material.SetBlendOperation(c.operation);
        EXPECT_EQ(material.GetBlendMode(), c.mode) << c.operation;
    }
}

TEST_F(MenuBindingTest, FontFilesAreCheckedAgainstTheirMapSize)
{
    Open();
    const std::vector<uint8_t> coverage = {0, 255, 128, 7, 9, 11};
    const std::string whole = MakeFont("Title", 3, 2, coverage);
    Disk("Fonts/Exact.mft", whole);
    // One byte short of the 5254 that a 3 x 2 map needs (5248 + 6), which must be enough to reject
    // the file.
    Disk("Fonts/Short.mft", whole.substr(0, whole.size() - 1));
    // This file is complete for its size, so only a limit on the map's dimensions can make it
    // fail.
    Disk("Fonts/Huge.mft", MakeFont("Huge", 4097, 1, std::vector<uint8_t>(4097, 1)));
    FNT_CPixmapFontQuil exact, shorter, huge, absent;
    ASSERT_TRUE(exact.Load("Fonts\\", "Exact"));
    EXPECT_STREQ(exact.GetName(), "Title");  // the file's own name
    EXPECT_EQ(exact.m_ucLineHeight, 10);
    EXPECT_EQ(exact.GetCharWidth(u'A'), 'A' % 7 + 3);
    // Glyphs stop at 255, so a character beyond that has no width instead of indexing past the
    // table.
    EXPECT_EQ(exact.GetCharWidth(u'\x100'), 0);
    ASSERT_NE(exact.GetTexture(), nullptr);
    // The texture is registered under the name inside the file, "Title", not under the file name
    // "Exact".
    EXPECT_EQ(exact.GetTexture()->s_Name, "Title");
    EXPECT_EQ(exact.GetTexture()->ul_Width, 3u);
    EXPECT_FALSE(shorter.Load("Fonts\\", "Short"));
    EXPECT_FALSE(huge.Load("Fonts\\", "Huge"));
    EXPECT_FALSE(absent.Load("Fonts\\", "Absent"));
    EXPECT_EQ(shorter.GetTexture(), nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("[Error] FNT_CPixmapFontQuil::Load() - Unable to load 'Fonts\\Short.mft"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[Error] FNT_CPixmapFontQuil::LoadFileFromDisk() - Font file 'Fonts\\Absent.mft' was not found"),
              std::string::npos);

    // The image: white texels whose alpha is the coverage, first row on top.
    const std::vector<uint8_t> image = exact.BuildImage();
    // An 18-byte header and six texels of four bytes, 42 bytes in all.
    ASSERT_EQ(image.size(), 18u + 6 * 4);
    EXPECT_EQ(image[2], 2);
    EXPECT_EQ(image[16], 32);
    EXPECT_EQ(image[17], 32);
    const uint8_t transparent[4] = {255, 255, 255, 0}, opaque[4] = {255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(&image[18], transparent, 4), 0);
    EXPECT_EQ(std::memcmp(&image[22], opaque, 4), 0);
    // Alpha of the last texel: 18 + 4 * 5 + 3 = 41, the final byte, which must equal the last
    // coverage value.
    EXPECT_EQ(image[18 + 4 * 5 + 3], 11);
}

TEST_F(MenuBindingTest, BoldDrawsEachGlyphTwiceOneScaledPixelRight)
{
    Open();
    Disk("Fonts/F.mft", MakeFont("F", 1, 1, {255}));
    FNT_CPixmapFontQuil font;
    ASSERT_TRUE(font.Load("Fonts\\", "F"));
    // Across, 64 / 32 gives two pixels a unit; down, 64 / 64 gives one. Unequal scales reveal a
    // swapped axis.
    MNU_gw_PageWidth = 32;  // two pixels a page unit on the 64 x 64 screen
    MNU_gw_PageHeight = 64;
    // The literal is split because a hex escape takes every hex digit after it: written together,
    // \x100B would be a single character.
    const char16_t text[] = u"A\x100" u"B";
    font.DrawText(text, 10, 20, 2.0f, 0xFF00FF00, true, false, false, 3);
    // Two drawable characters, each drawn twice for bold, with both copies of a glyph next to each
    // other in the list.
    ASSERT_EQ(Quads().size(), 4u);  // the character without a glyph is skipped
    const Quad& a = Quads()[0];
    // With text scale 2 the left edge is (2 + 10) * 2 - 0.5 = 23.5 and the right edge 16 pixels
    // further, at 39.5.
    EXPECT_FLOAT_EQ(a.x0, (2 * 1 + 10) * 2 - 0.5f);
    EXPECT_FLOAT_EQ(a.x1, (2 * 1 + 10) * 2 + 2 * 4 * 2 - 0.5f);
    // Text positions count up from the bottom of the page while quads count down from the top of
    // the screen, hence 64 - 24 - 0.5 = 39.5. The glyph's height of 12 pixels is then added
    // downwards.
    EXPECT_FLOAT_EQ(a.y0, (64 - (20 + 2 * 2)) - 0.5f);
    EXPECT_FLOAT_EQ(a.y1, (64 - (20 + 2 * 2)) + 2 * 6 - 0.5f);
    // Drawn four times its texels, the cell is read inside its edges (a
    // quarter of it here, less than half of the map's one texel).
    EXPECT_FLOAT_EQ(a.u0, 0.25f + 0.125f);
    EXPECT_FLOAT_EQ(a.v1, 1.0f - 0.125f);
    EXPECT_EQ(a.colour, 0xFF00FF00u);
    EXPECT_EQ(a.mode, 1u);
    // The bold copy moves by one font pixel, which is 2 (text scale) * 2 (page scale) = 4 screen
    // pixels, and stays on the same line.
    EXPECT_EQ(Quads()[1].x0, a.x0 + 2 * 2);  // one scaled pixel right
    EXPECT_EQ(Quads()[1].y0, a.y0);
    // The pen advances by the scaled advance of 'A'.
    EXPECT_FLOAT_EQ(Quads()[2].x0, (2 * 1 + 10 + 2 * ('A' % 7 + 3)) * 2 - 0.5f);
}

// A glyph drawn larger than its texels (a page shown at 1.6 times its size,
// 1024 x 768 for a 640 x 480 page) shows nothing of the next cell of the
// map: the letter's cell is empty and the cell under it full, and not one
// pixel of the letter's quad is lit, while the full cell's letter is drawn.
TEST_F(MenuBindingTest, AScaledGlyphShowsNothingOfTheNextCell)
{
    Open();
    // An 8 x 8 map: 'A' in the empty top half, 'B' in the full bottom half.
    std::vector<uint8_t> map(64, 0);
    // Rows 4 to 7 of the map are filled, so full coverage starts right below the last row
    // belonging to 'A'. Any filtering across that border would light the letter.
    std::fill(map.begin() + 32, map.end(), uint8_t(255));
    std::string file = MakeFont("G", 8, 8, map);
    for (const auto& [c, v0] : {std::pair{'A', 0.0f}, std::pair{'B', 0.5f}})
    {
        char* g = &file[84 + size_t(c - 32) * 23];
        // Both cells are 8 wide and 4 high, so at 1.6 pixels a unit they cover 12.8 x 6.4 pixels.
        // The letters stand 10 units, or 16 pixels, apart and do not overlap.
        g[2] = 8, g[3] = 4, g[4] = 0, g[5] = 4, g[6] = 8;
        const float uv[4] = {0.0f, v0, 1.0f, v0 + 0.5f};
        std::memcpy(g + 7, uv, 16);
    }
    Disk("Fonts/G.mft", file);
    FNT_CPixmapFontQuil font;
    ASSERT_TRUE(font.Load("Fonts\\", "G"));
    // The recorder is replaced by the driver's own routine, because the fault this test looks for
    // only appears in filtered pixels.
    MNU_gpfn_DrawQuad = &PCDRV_l_DrawRotatedQuad;
    MNU_gw_PageWidth = 40;  // 1.6 pixels a page unit on the 64 x 64 screen
    MNU_gw_PageHeight = 40;
    PCDRV_l_Clear(3, 0xFF000000u);
    // Four A's across the top half, each a quarter of a page unit lower (the
    // cells' edges fall at four places between pixel centres), a B below.
    for (int i = 0; i < 4; ++i) font.DrawText(u"A", 10.0f * float(i), 30.0f + 0.25f * float(i), 1.0f, 0xFFFFFFFFu, false, false, false, 1);
    font.DrawText(u"B", 10.0f, 5.0f, 1.0f, 0xFFFFFFFFu, false, false, false, 1);
    const std::vector<uint32_t> px = ReadBack();
    size_t inA = 0, inB = 0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            if ((px[y * W + x] & 0xFF) > 8) (y < H / 2 ? inA : inB)++;
    EXPECT_EQ(inA, 0u) << "the empty letters show the full cell's edge";
    // The full quad covers about 82 pixels (12.8 * 6.4). The bound of 60 leaves room for dimmer
    // edges but fails if the letter is missing or badly shrunk.
    EXPECT_GE(inB, 60u) << "the full letter: 12.8 x 6.4 pixels";
}

TEST_F(MenuBindingTest, KitFontsLoadWithTheirGlyphs)
{
    Open();
    // Needs the DejaVu Sans font installed at this system path; the check below stops the test
    // when it cannot be used.
    const contentkit::FontRasteriser sans(kootest::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(sans.Ok());
    Disk("Fonts/Sans.mft", contentkit::WriteMenuFont(sans, "Sans", 16, 20));
    FNT_CPixmapFontQuil font;
    ASSERT_TRUE(font.Load("Fonts\\", "Sans")) << Log();
    EXPECT_EQ(font.m_ucLineHeight, 20);
    EXPECT_EQ(font.GetTexture()->ul_Width, 256u);
    EXPECT_EQ(font.GetTexture()->ul_Height, 280u);
    // Unequal widths show that each glyph carries its own advance.
    EXPECT_LT(font.GetCharWidth(u'i'), font.GetCharWidth(u'W'));
    EXPECT_GT(font.GetCharWidth(u'\xE9'), 1);  // Latin-1 letters have glyphs
    EXPECT_GT(font.GetCharWidth(u' '), 0);
}

// The root and its builder with the engine's classes.
class MenuRootTest : public MenuBindingTest
{
protected:
    // The settings are installed before the root is created, so everything the root loads can look
    // up its texts there.
    void SetUp() override
    {
        MenuBindingTest::SetUp();
        settings.LoadText(kTexts, std::strlen(kTexts));
        m_pOldSettings = PC_gpst_LocalSettings;
        PC_gpst_LocalSettings = &settings;
        root = std::make_unique<MNU_CManager>();
    }
    void TearDown() override
    {
        // The root goes first, while the settings, the pack and the graphics its packages may
        // refer to still exist.
        root.reset();
        PC_gpst_LocalSettings = m_pOldSettings;
        MenuBindingTest::TearDown();
    }
    static std::string Tag(const std::string& tag, const std::string& body)
    {
        return "<" + tag + ">" + body + "</" + tag + ">";
    }
    static std::string PackageText(const char* name, const char* size, const std::string& children)
    {
        // Builds the smallest package with something to draw. Its one material, M_Back, takes
        // Back.bmp from the package's folder. The stage names no blend operation, so the material
        // keeps its default.
        return Tag("PACKAGE", Tag("NAME", name) + Tag("VERSION", "4.1") + Tag("PAGESIZE", size) +
                                  Tag("MATERIALS", Tag("M", Tag("NAME", "M_Back") + Tag("STAGE", Tag("FILE", "Back.bmp")))) +
                                  Tag("CHILDREN", children));
    }
    static std::string Text(const char* name, const char* string)
    {
        return Tag("TEXT", Tag("NAME", name) + Tag("KEYFRAMES", "") + Tag("STRING", string));
    }
    static std::string Image(const char* name)
    {
        // One keyframe at index 0 without interpolation, so the rectangle is 10 to 20 across and
        // 30 to 40 down in page units, whatever the time.
        return Tag("IMAGE", Tag("NAME", name) +
                                Tag("KEYFRAMES", Tag("K", Tag("IDX", "0") + Tag("INTERPOLATION", "None") +
                                                              Tag("LEFT", "10") + Tag("RIGHT", "20") +
                                                              Tag("TOP", "30") + Tag("BOTTOM", "40"))) +
                                Tag("MATERIAL", "M_Back"));
    }
    static std::string Area(const char* kind, const char* name, const std::string& elements)
    {
        return Tag(kind, Tag("NAME", name) + Tag("FRAMERATE", "10") + Tag("CHILDREN", elements));
    }

    // Sections are named after areas and keys after the elements inside them.
    static constexpr const char* kTexts = "[P_CreateProfile]\nBack=Go back\n[A_Panel]\nTitle=Panel title\n";
    PCLocalSettings settings;
    std::unique_ptr<MNU_CManager> root;

private:
    PCLocalSettings* m_pOldSettings = nullptr;
};

TEST_F(MenuRootTest, PackagesInThePackAreNeverReadFromDisk)
{
    Open();
    Disk("Menu/Back.bmp", Bytes(MakeBMP(2, 2, {1, 2, 3, 4})));
    Disk("Menu/Test.MGM", PackageText("FromDisk", "640 480", ""));
    Disk("Menu/Other.MGM", PackageText("OnlyOnDisk", "320 240", Area("PAGE", "P_Other", Image("Back"))));
    // The same path exists in both places with different NAME values, so the loaded package's name
    // identifies its source.
    Pack({{"menu/test.mgm", PackageText("FromPack", "640 480", "")}});
    MNU_CPackage* packed = root->LoadPackage("Menu", "Test.MGM");
    ASSERT_NE(packed, nullptr) << Log();
    EXPECT_STREQ(packed->GetName(), "FromPack");
    // Screen width over page width: 64 / 640.
    EXPECT_EQ(MNU_ScaleX(), 0.1f);
    MNU_CPackage* other = root->LoadPackage("Menu", "Other.MGM");
    ASSERT_NE(other, nullptr) << Log();
    EXPECT_STREQ(other->GetName(), "OnlyOnDisk");
    EXPECT_EQ(root->GetPackages(), (std::vector<MNU_CPackage*>{packed, other}));

    // The smaller page size scales what is drawn after the load.
    EXPECT_EQ(MNU_gw_PageWidth, 320);
    other->FindPage("P_Other")->Draw();
    ASSERT_EQ(Quads().size(), 1u);
    // Left is 2 - 0.5 = 1.5 and right 4 - 0.5 = 3.5. The bottom edge, 40 * 64 / 240 = 10.67, is
    // rounded up to 11 and drawn at 10.5.
    EXPECT_FLOAT_EQ(Quads()[0].x0, 10 * 0.2f - 0.5f);
    EXPECT_FLOAT_EQ(Quads()[0].x1, std::ceil(20 * 0.2f) - 0.5f);
    EXPECT_FLOAT_EQ(Quads()[0].y1, std::ceil(40 * 64.0f / 240) - 0.5f);

    root->UnloadPackage(other);
    // UnloadPackage also clears the caller's pointer, so it must be passed a variable, and a copy
    // held elsewhere is not cleared.
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(root->GetPackages().size(), 1u);
    EXPECT_EQ(root->LoadPackage("Menu", "Absent.MGM"), nullptr);
    EXPECT_EQ(root->LoadPackage("Menu", "Bad.MGM"), nullptr);
    EXPECT_EQ(root->GetPackages().size(), 1u);
}

TEST_F(MenuRootTest, PagesAndPlainAreasTakeTheirTextsFromTheLocalSettings)
{
    // The element "Back" occurs in both a page and a template, so only the kind of area can
    // explain the different results below.
    Pack({{"menu/texts.mgm",
           PackageText("Texts", "640 480",
                       Area("PAGE", "P_CreateProfile", Text("Back", "Back") + Text("Missing", "Own")) +
                           Area("AREA", "A_Panel", Text("Title", "Markup")) +
                           Area("BUTTON", "B_Template", Text("Back", "Template")))}});
    MNU_CPackage* package = root->LoadPackage("Menu", "Texts.MGM");
    ASSERT_NE(package, nullptr) << Log();
    auto text = [&](const char* area, const char* element) {
        // FindPage finds plain areas and buttons by name as well as pages. The cast is unchecked,
        // so this helper may only be asked for TEXT elements.
        return static_cast<MNU_CText*>(MNU_CUtil::FindInstance(package->FindPage(area), element)->GetWidget())->m_Text;
    };
    EXPECT_EQ(text("P_CreateProfile", "Back"), u"Go back");
    // A missing key gives a single space and not the markup's "Own": within pages the settings win
    // even when they hold nothing.
    EXPECT_EQ(text("P_CreateProfile", "Missing"), u" ");  // the local settings' blank
    EXPECT_EQ(text("A_Panel", "Title"), u"Panel title");
    EXPECT_EQ(text("B_Template", "Back"), u"Template");  // templates keep their own
}

TEST_F(MenuRootTest, AnExplicitRectangleOverridesTheKeyframes)
{
    Open();
    Disk("Menu/Back.bmp", Bytes(MakeBMP(2, 2, {1, 2, 3, 4})));
    Disk("Menu/Box.MGM", PackageText("Box", "640 480", Area("PAGE", "P_Box", Image("Back"))));
    MNU_CPackage* package = root->LoadPackage("Menu", "Box.MGM");
    ASSERT_NE(package, nullptr) << Log();
    MNU_CArea* page = package->FindPage("P_Box");
    auto* image = dynamic_cast<MNU_CImageQuil*>(MNU_CUtil::FindInstance(page, "Back")->GetWidget());
    ASSERT_NE(image, nullptr);
    // The arguments are left, top, width and height: the right edge is 64 + 320 = 384 and the
    // bottom 96 + 240 = 336.
    image->SetRect(64, 96, 320, 240);
    page->Draw();
    ASSERT_EQ(Quads().size(), 1u);
    // Edges round outwards to whole pixels: left 6.4 to 6, top 12.8 to 12, right 38.4 to 39,
    // bottom 44.8 to 45, each less 0.5. The keyframe's left edge of 10 would have given 0.5
    // instead of 5.5.
    EXPECT_FLOAT_EQ(Quads()[0].x0, 6.4f - 0.5f - 0.4f);  // floor(6.4) - 0.5
    EXPECT_FLOAT_EQ(Quads()[0].y0, std::floor(96 * 64.0f / 480) - 0.5f);
    EXPECT_FLOAT_EQ(Quads()[0].x1, std::ceil(384 * 0.1f) - 0.5f);
    EXPECT_FLOAT_EQ(Quads()[0].y1, std::ceil(336 * 64.0f / 480) - 0.5f);
    EXPECT_EQ(Quads()[0].mode, 1u);  // blend operation 2
}
}  // namespace
