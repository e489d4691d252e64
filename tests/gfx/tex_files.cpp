// Texture files: images made by ImageMagick decode to its texels; palettes,
// trailers, kinds, fonts and animated lists; bad sizes are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "base/memory/Allocator.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/TextureWriter.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/TEXprepare.h"
#include "gfx/support/TextureTestSupport.h"
#include "pc/TIMframe.h"
#include "platform/gpu/GPUformat.h"
#include "platform/os/OSdebug.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"

namespace
{

using namespace contentkit;

// The debug texts expected below contain this key as 1C000010, so both must change together.
constexpr uint32_t kKey = 0x1C000010u;

/// Reads header and pixels of one file's container data.
struct Read
{
    TEX_tdst_FileDesc d{};
    int32_t ok = 0;
    // The file is often a temporary that ends with the declaring statement. Afterwards tests
    // should read only what the descriptor itself holds, such as puc_Pixels, and not the file's
    // bytes.
    Read(const std::string& file, uint16_t request = TEX_Cuw_ReqHeader | TEX_Cuw_ReqPixels, bool stream = false)
    {
        d.uw_Request = request;
        ok = TEX_File_ReadData(kKey, &d, reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), stream);
    }
    // Runs for refused files too, so the tests that count live blocks close the scope of their
    // Read before counting.
    ~Read() { TEX_File_FreeDesc(&d); }
};

// Appends a trailer to the payload. The kind selects the reader: the tests below use 1 for TGA, 2
// for BMP, 5 for procedural, 7 for palette references, 9 for animated and 10 for native payloads.
std::string Tex(const std::string& payload, uint8_t kind, uint8_t format = 0, uint16_t flags = 0)
{
    TextureTrailer t;
    t.kind = kind;
    t.format = format;
    t.flags = flags;
    return WriteTextureFile(payload, t);
}

// Takes ints so that values above 127, such as 0x80, can be listed without a narrowing error; the
// cast keeps the low byte.
std::string Bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v) s.push_back(char(b));
    return s;
}

// ---------------------------------------------------------------- ImageMagick

struct MagickCase
{
    const char* name;
    const char* args;  // from src.png to the file
    // May start with an ImageMagick format prefix such as BMP3:, which is not part of the name on
    // disk.
    const char* file;
    uint8_t kind;
    // Bits per pixel the reader must report; 32 also turns on the alpha comparison.
    uint8_t depth;
};

class MagickImages : public ::testing::TestWithParam<MagickCase>
{
protected:
    kootest::TempDir dir;
    void SetUp() override
    {
        // Red fades to blue down the image, green is column/16 and alpha is the pixel's index/128,
        // so pixel (3, 2) has green 3/16 and alpha 35/128. Swapped channels or misplaced rows and
        // columns therefore show up as differences.
        ASSERT_TRUE(textest::Magick(dir.Path(), "-size 16x8 gradient:red-blue -alpha set -channel A -fx \"(i+j*16)/128\" "
                                                "+channel -channel G -fx \"i/16\" +channel src.png"));
    }
};

TEST_P(MagickImages, DecodeToImageMagicksTexels)
{
    const MagickCase& c = GetParam();
    ASSERT_TRUE(textest::Magick(dir.Path(), std::string("src.png ") + c.args + " " + c.file));
    // Cuts off the format prefix: in BMP3:a.bmp the colon is at 4, so the name starts at 5.
    // Without a colon find gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    const std::string image = kootest::ReadFile(dir / (std::string(c.file).substr(std::string(c.file).find(':') + 1)));
    // The reference is decoded from the same file that our reader gets, not from src.png, so
    // changes made by the conversion do not matter.
    const std::vector<uint8_t> ref = textest::MagickTexels(dir.Path(), c.file);
    ASSERT_EQ(ref.size(), 16u * 8 * 4);
    Read r(Tex(image, c.kind));
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(r.d.uw_Width, 16);
    ASSERT_EQ(r.d.uw_Height, 8);
    ASSERT_EQ(r.d.uc_Bits, c.depth);
    // Rows as stored. ImageMagick hands a TGA's rows in stored order too (it
    // keeps the origin as an orientation); a BMP's it turns top row first.
    const bool topDown = c.kind == 1;
    const uint32_t bpp = c.depth / 8;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
        {
            const uint8_t* ours = r.d.puc_Pixels + (y * 16 + x) * bpp;
            // Our pixels are blue, green, red and the reference is red, green, blue, hence the
            // crossed indices 0 and 2 below. For a BMP, our row 0 is compared with reference row
            // 7, which starts at byte 7 * 16 * 4 = 448.
            const uint8_t* theirs = &ref[((topDown ? y : 7 - y) * 16 + x) * 4];
            ASSERT_EQ(ours[0], theirs[2]) << c.name << " blue " << x << "," << y;
            ASSERT_EQ(ours[1], theirs[1]) << c.name << " green " << x << "," << y;
            ASSERT_EQ(ours[2], theirs[0]) << c.name << " red " << x << "," << y;
            // A 24-bit file stores no alpha to compare.
            if (bpp == 4)
            {
                ASSERT_EQ(ours[3], theirs[3]) << c.name << " alpha " << x << "," << y;
            }
        }
}

// The lambda makes the case name part of the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, MagickImages,
    ::testing::Values(MagickCase{"tga24raw", "-type TrueColor -compress None", "a.tga", 1, 24},
                      MagickCase{"tga24rle", "-type TrueColor -compress RLE", "a.tga", 1, 24},
                      MagickCase{"tga32raw", "-type TrueColorAlpha -compress None", "a.tga", 1, 32},
                      MagickCase{"tga32rle", "-type TrueColorAlpha -compress RLE", "a.tga", 1, 32},
                      MagickCase{"bmp24", "-type TrueColor", "BMP3:a.bmp", 2, 24},
                      MagickCase{"bmp32", "-type TrueColorAlpha -define bmp3:alpha=true", "BMP3:a.bmp", 2, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// TEST_F runs this once on the parameterised fixture without a parameter, so GetParam must not be
// called here.
TEST_F(MagickImages, ColourMappedTgaGivesTheSameIndicesRawAndRunLength)
{
    ASSERT_TRUE(textest::Magick(dir.Path(), "src.png -alpha off -type Palette -colors 16 -compress None raw.tga"));
    ASSERT_TRUE(textest::Magick(dir.Path(), "raw.tga -compress RLE rle.tga"));
    const std::string raw = kootest::ReadFile(dir / "raw.tga"), rle = kootest::ReadFile(dir / "rle.tga");
    // Byte 2 of a TGA header is the image type: 1 is colour-mapped, 9 is colour-mapped with run
    // lengths. The checks make sure that ImageMagick really wrote the two forms to be compared.
    ASSERT_EQ(raw[2], 1);
    ASSERT_EQ(rle[2], 9);
    Read a(Tex(raw, 1)), b(Tex(rle, 1));
    ASSERT_EQ(a.ok, 1);
    ASSERT_EQ(b.ok, 1);
    EXPECT_EQ(a.d.uc_Bits, 8);
    EXPECT_GT(a.d.uw_CMapLength, 1);
    // The pixels follow the colour map directly, so the distance is the map's size in bytes: 16
    // entries of 24 bits would give 48.
    EXPECT_EQ(a.d.puc_FilePixels - a.d.puc_FileCMap, a.d.uw_CMapLength * a.d.uc_CMapEntryBits / 8);
    ASSERT_EQ(std::memcmp(a.d.puc_Pixels, b.d.puc_Pixels, 16 * 8), 0);
    int distinct = 0;
    // Counts pixels that differ from the first one. Two buffers of one constant value would pass
    // the comparison above, but not this.
    for (int i = 1; i < 128; ++i) distinct += a.d.puc_Pixels[i] != a.d.puc_Pixels[0];
    EXPECT_GT(distinct, 0);
}

struct DxtCase
{
    const char* compression;
    // Sub-format number written into the native payload; the reader has to derive the texture
    // format from it.
    uint32_t subFormat;
    uint8_t format;
    GPU_Format gpu;
    // Bytes for one block of 4 x 4 pixels.
    uint32_t blockBytes;
};

class DxtBlocks : public MagickImages, public ::testing::WithParamInterface<DxtCase>
{
    using MagickImages::GetParam;
};

TEST_F(MagickImages, DxtBlocksOfADdsDecodeAsImageMagickDecodesTheDds)
{
    const DxtCase cases[] = {{"dxt1", 5, TEX_FMT_DXT1, GPU_FMT_DXT1, 8},
                             {"dxt3", 6, TEX_FMT_DXT3, GPU_FMT_DXT3, 16},
                             {"dxt5", 7, TEX_FMT_DXT5, GPU_FMT_DXT5, 16}};
    for (const DxtCase& c : cases)
    {
        SCOPED_TRACE(c.compression);
        // DXT1 is made from an opaque source; the other two keep the alpha ramp.
        const std::string src = std::string(c.subFormat == 5 ? "-alpha off " : "");
        ASSERT_TRUE(textest::Magick(dir.Path(), "src.png " + src + "-define dds:compression=" + c.compression +
                                                    " -define dds:mipmaps=0 a.dds"));
        const std::string dds = kootest::ReadFile(dir / "a.dds");
        // The 16 x 8 image has 4 x 2 blocks: 64 bytes for DXT1 and 128 for DXT3 and DXT5.
        const uint32_t blocks = (16 / 4) * (8 / 4) * c.blockBytes;
        ASSERT_GE(dds.size(), 128u + blocks);
        const std::vector<uint8_t> ref = textest::MagickTexels(dir.Path(), "a.dds");
        ASSERT_EQ(ref.size(), 16u * 8 * 4);
        // A DDS file has 128 bytes of magic and header before its blocks. Only the blocks go into
        // the native payload, and the trailer's format stays 0, so the format checked next comes
        // from the sub-format.
        Read r(Tex(WriteNativePayload(1, c.subFormat, 16, 8, 0, dds.substr(128, blocks)), 10));
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.d.uc_Format, c.format);
        ASSERT_EQ(r.d.ul_PixelBytes, blocks);
        std::vector<uint8_t> bgra(16 * 8 * 4);
        GPU_DecodeDXT(c.gpu, r.d.puc_Pixels, 16, 8, bgra.data());
        for (uint32_t i = 0; i < 16 * 8; ++i)
        {
            // Decoders may round interpolated colours differently, so a difference of one is
            // accepted. Blue and red are crossed, as our output is BGRA and the reference RGBA.
            ASSERT_NEAR(bgra[i * 4 + 0], ref[i * 4 + 2], 1) << i;
            ASSERT_NEAR(bgra[i * 4 + 1], ref[i * 4 + 1], 1) << i;
            ASSERT_NEAR(bgra[i * 4 + 2], ref[i * 4 + 0], 1) << i;
            // ImageMagick 6's DXT3 alpha does not follow the block layout
            // (pixel i in bits 4i..4i+3); that alpha is checked by hand below.
            if (c.subFormat != 6)
            {
                ASSERT_NEAR(bgra[i * 4 + 3], ref[i * 4 + 3], 1) << i;
            }
        }
    }
}

TEST(TexFiles, Dxt3AlphaIsFourBitsPerPixelInOrder)
{
    // The low nibble comes first: 0x10 gives alpha 0 to pixel 0 and 1 to pixel 1, up to 0xFE with
    // 14 and 15. The eight zero bytes added next are the block's colour half.
    std::string block = Bytes({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE});
    block += std::string(8, '\0');
    Read r(Tex(WriteNativePayload(1, 6, 4, 4, 0, block), 10));
    ASSERT_EQ(r.ok, 1);
    uint8_t bgra[64];
    GPU_DecodeDXT(GPU_FMT_DXT3, r.d.puc_Pixels, 4, 4, bgra);
    // Four bits widen to eight by repeating the nibble, which is a multiplication by 17: 10
    // becomes 0xAA, or 170.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bgra[i * 4 + 3], i * 17) << i;
}

// ---------------------------------------------------------------- 16 bits, run-length packets

TEST(TexFiles, SixteenBitTgaAndBmpAre1555)
{
    // Little-endian words 0x801F, 0x03E0, 0x7C00 and 0xFFFF: blue with the alpha bit, green, red,
    // and white with the alpha bit.
    const std::string px = Bytes({0x1F, 0x80, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0xFF});
    // A row of two 16-bit pixels is four bytes long, so the BMP needs no row padding and both
    // formats can hold the same pixel bytes.
    for (const std::string& image : {WriteTga(2, 2, 16, px), WriteBmp(2, 2, 16, px)})
    {
        // A BMP starts with the letters BM, which is enough to choose the kind here.
        Read r(Tex(image, image[0] == 'B' ? 2 : 1));
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.d.uc_Bits, 16);
        EXPECT_EQ(r.d.ul_AMask, 0x8000u);
        EXPECT_EQ(r.d.ul_RMask, 0x7C00u);
        EXPECT_EQ(r.d.ul_GMask, 0x03E0u);
        EXPECT_EQ(r.d.ul_BMask, 0x001Fu);
        EXPECT_EQ(std::memcmp(r.d.puc_Pixels, px.data(), 8), 0);
    }
}

TEST(TexFiles, RunLengthPacketsReadPixelsOfTheImagesDepth)
{
    struct Case
    {
        uint8_t depth;
        std::string packed;
        std::string pixels;
    };
    // The top bit of a packet byte marks a run, and the low seven bits hold the pixel count less
    // one. 0x82, 7 is thus three pixels of 7, and 0x00, 9 is one literal pixel. In the 16-bit case
    // 0x81 repeats the pair 1, 2 twice and 0x01 copies two pixels.
    const Case cases[] = {
        {8, Bytes({0x82, 7, 0x00, 9}), Bytes({7, 7, 7, 9})},
        {16, Bytes({0x81, 1, 2, 0x01, 3, 4, 5, 6}), Bytes({1, 2, 1, 2, 3, 4, 5, 6})},
        {24, Bytes({0x82, 1, 2, 3, 0x00, 4, 5, 6}), Bytes({1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6})},
        {32, Bytes({0x83, 1, 2, 3, 4}), Bytes({1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4})},
    };
    for (const Case& c : cases)
    {
        // The 8-bit case also gets a colour map of one 24-bit entry; the deeper ones have none.
        Read r(Tex(WriteTga(2, 2, c.depth, c.packed, true, c.depth == 8 ? std::string(3, '\0') : "", c.depth == 8 ? 24 : 0), 1));
        ASSERT_EQ(r.ok, 1) << int(c.depth);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(r.d.puc_Pixels), c.pixels.size()), c.pixels) << int(c.depth);
    }
    // A packet longer than the image stops at the image's end.
    Read r(Tex(WriteTga(2, 1, 8, Bytes({0xFF, 5}), true), 1));
    EXPECT_EQ(r.ok, 1);
}

// ---------------------------------------------------------------- palettes

TEST(TexFiles, PaletteSizesGiveColoursAndFlags)
{
    struct Case
    {
        uint32_t size;
        bool alpha;
        uint8_t flags;
        uint32_t colours;
    };
    // The size alone decides the layout. Of the 16-colour sizes 48 has three bytes a colour and 64
    // has four; 256 also means 16 colours with alpha, not 256 colours. 768 and 1024 are the same
    // two layouts with 256 colours, and 2176 also counts as 256 with alpha. In the flags, bit 0
    // goes with 16 colours and bit 1 with alpha.
    const Case cases[] = {{48, false, 0x01, 16}, {64, true, 0x03, 16},   {256, true, 0x03, 16},
                          {768, false, 0x00, 256}, {1024, true, 0x02, 256}, {2176, true, 0x02, 256}};
    for (const Case& c : cases)
    {
        std::vector<uint32_t> argb(c.colours);
        // Each entry differs, so a wrong stride is noticed in the last one. Alpha wraps at eight
        // bits: entry 255 has 765, which leaves 0xFD.
        for (uint32_t i = 0; i < c.colours; ++i) argb[i] = (c.alpha ? (i * 3) << 24 : 0) | (0x102030u + i);
        const std::string file = WritePaletteFile(argb, c.alpha, c.size);
        for (int redFirst : {1, 0})
        {
            TEX_tdst_Palette p{};
            ASSERT_TRUE(TEX_Palette_LoadData(&p, reinterpret_cast<const uint8_t*>(file.data()), c.size, redFirst));
            EXPECT_EQ(p.uc_Flags, c.flags | 0x18) << c.size;
            const uint32_t last = argb.back() & 0x00FFFFFFu;
            // Exchanges red and blue: the last of 16 colours, 0x10203F, becomes 0x3F2010.
            const uint32_t swapped = (last >> 16) | (last & 0xFF00) | (last & 0xFF) << 16;
            // Palettes stored without alpha must come out opaque.
            const uint32_t a = c.alpha ? argb.back() & 0xFF000000u : 0xFF000000u;
            // With alpha and redFirst 0, the entry must equal the file's four bytes as they are;
            // the other combinations are compared as computed colours.
            if (redFirst || !c.alpha)
                EXPECT_EQ(p.pul_Colors[c.colours - 1], a | (redFirst ? last : swapped)) << c.size;
            else
                EXPECT_EQ(std::memcmp(&p.pul_Colors[c.colours - 1], file.data() + (c.colours - 1) * 4, 4), 0);
            // The loaded colours belong to the caller, so they are freed on each pass.
            MEM_Free(p.pul_Colors);
        }
    }
    TEX_tdst_Palette p{};
    // No palette layout has 100 bytes; the load must leave only the bad-size flag and no colours.
    const std::string odd(100, '\1');
    EXPECT_FALSE(TEX_Palette_LoadData(&p, reinterpret_cast<const uint8_t*>(odd.data()), 100, 1));
    EXPECT_EQ(p.uc_Flags, TEX_Cuc_PalBadSize);
    EXPECT_EQ(p.pul_Colors, nullptr);
}

TEST(TexFiles, FourBitIndicesExpandHighNibbleFirst)
{
    uint32_t colours[16];
    // Colour i is a grey with i in each channel, so an output value shows which index was looked
    // up.
    for (uint32_t i = 0; i < 16; ++i) colours[i] = 0xFF000000u | i * 0x10101u;
    TEX_tdst_Palette p{};
    p.uc_Flags = TEX_Cuc_Pal16;
    p.pul_Colors = colours;
    // 0x1F holds the indices 1 and 15, and 0xA0 holds 10 and 0.
    const uint8_t in[2] = {0x1F, 0xA0};
    uint32_t out[4];
    TEX_ExpandPaletted4(in, out, 4, &p);
    EXPECT_EQ(out[0], colours[1]);
    EXPECT_EQ(out[1], colours[15]);
    EXPECT_EQ(out[2], colours[10]);
    EXPECT_EQ(out[3], colours[0]);
    TEX_ExpandPaletted4Swap(in, out, 1, &p);
    EXPECT_EQ(out[0], 0xFF010101u);
    uint8_t unpacked[4];
    TEX_Unpack4To8(in, unpacked, 4);
    EXPECT_EQ(unpacked[0], 1);
    EXPECT_EQ(unpacked[1], 15);
    // 8-bit indices above a 16-colour palette stay inside it.
    const uint8_t big[1] = {0x31};
    TEX_ExpandPaletted8(big, out, 1, &p);
    // 0x31 is 49, and its low four bits give index 1.
    EXPECT_EQ(out[0], colours[1]);
}

// ---------------------------------------------------------------- trailer and kinds

TEST(TexFiles, TrailerLackingOneMarkerReadsAsOldStyle)
{
    const std::string tga = WriteTga(2, 1, 32, std::string(8, '\x44'));
    // Losing any one of the three markers must be enough to switch to the old style.
    for (int missing : {1, 2, 3})
    {
        TextureTrailer t;
        t.kind = 6;  // ignored: an old-style file takes its kind from word 0
        t.format = TEX_FMT_DXT1;
        t.missingMarker = missing;
        // The top four bits carry kind 1 and the low bits the flags 0x0008.
        t.word0 = 1u << 28 | 0x0008;
        Read r(WriteTextureFile(tga, t));
        ASSERT_EQ(r.ok, 1) << missing;
        EXPECT_TRUE(r.d.b_OldStyle);
        EXPECT_EQ(r.d.uc_Kind, 1);
        EXPECT_EQ(r.d.uw_TrailerFlags, 0x0008);
        // The format follows the 32-bit image; the DXT1 written in the trailer is ignored like its
        // kind.
        EXPECT_EQ(r.d.uc_Format, TEX_FMT_ARGB8888);
        EXPECT_EQ(r.d.uw_FileWidth, 2);
        EXPECT_EQ(r.d.uw_FileHeight, 1);
    }
    // The helper writes an old-style file directly; its 24-bit image must give the matching 24-bit
    // format.
    Read r(WriteOldStyleTextureFile(WriteTga(1, 1, 24, "abc"), 1, 0));
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.d.uc_Format, TEX_FMT_RGB888);
}

TEST(TexFiles, FlagsModeFourBecomesSix)
{
    // A mode of 4 becomes 6, also when bit 0x08 is set, and that bit is then dropped. With bit
    // 0x40 or 0x200 set the flags stay as they are, and so does mode 3.
    const std::pair<uint16_t, uint16_t> cases[] = {{0x0004, 6}, {0x000C, 6}, {0x0204, 0x0204}, {0x0044, 0x0044}, {3, 3}};
    for (auto [in, out] : cases)
    {
        Read r(Tex(WriteTga(1, 1, 32, "abcd"), 1, TEX_FMT_ARGB8888, in), TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly);
        EXPECT_EQ(r.d.uw_TrailerFlags, out) << in;
    }
}

TEST(TexFiles, HeaderOnlyReadsOfProceduralAndAnimatedKindsRunTheReader)
{
    // The fourth argument, 3, is the procedural kind that arrives in aul_Param[0].
    Read proc(Tex(WriteProceduralPayload(1, 64, 32, 3, "xyz"), 5), TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly);
    ASSERT_EQ(proc.ok, 1);
    EXPECT_TRUE(proc.d.uw_Request & TEX_Cuw_ReqNoFilePixels);
    EXPECT_EQ(proc.d.uw_Width, 64);
    EXPECT_EQ(proc.d.uw_Height, 32);
    EXPECT_EQ(proc.d.aul_Param[0], 3u);
    EXPECT_TRUE(proc.d.uw_TrailerFlags & TEX_Cuw_TrDirect);
    // Without a payload the width falls back to 128.
    Read empty(Tex("", 5), TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly);
    EXPECT_EQ(empty.d.uw_Width, 128);
    // Two frames are written: the count arrives in aul_Param[0] and the payload's first argument,
    // 9, in aul_Param[2]. The frame list must be there although only the header was asked for.
    Read anim(Tex(WriteAnimatedPayload(9, {{0x30, 4}, {0x31, 0}}, false), 9), TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly);
    ASSERT_EQ(anim.ok, 1);
    EXPECT_EQ(anim.d.aul_Param[0], 2u);
    EXPECT_EQ(anim.d.aul_Param[2], 9u);
    ASSERT_NE(anim.d.p_KindData, nullptr);
    EXPECT_EQ(static_cast<TEX_tdst_AnimFrame*>(anim.d.p_KindData)[1].ul_Key, 0x31u);
    Read tga(Tex(WriteTga(2, 2, 32, std::string(16, 'x')), 1, TEX_FMT_ARGB8888), TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly);
    EXPECT_EQ(tga.d.puc_FilePixels, nullptr);  // the TGA reader did not run
}

TEST(TexFiles, KitProceduralFilesGiveTheirKindSizeAndState)
{
    const struct
    {
        std::string file;
        uint32_t kind;
        uint16_t width, height;
        bool direct;
    } cases[] = {
        {WriteRippleTexture(32, 16), 1, 32, 16, false},
        {WriteFireTexture(16, 64, 1), 2, 16, 64, true},
        {WriteVideoTexture(64, 32, 0x00D01160u), 3, 64, 32, false},
    };
    for (const auto& c : cases)
    {
        // A header-only request is enough, because procedural files run their reader for it as
        // well.
        Read r(c.file, TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly);
        ASSERT_EQ(r.ok, 1) << c.kind;
        EXPECT_EQ(r.d.uc_Kind, 5);
        EXPECT_EQ(r.d.aul_Param[0], c.kind);
        EXPECT_EQ(r.d.uw_Width, c.width);
        EXPECT_EQ(r.d.uw_Height, c.height);
        EXPECT_EQ(bool(r.d.uw_TrailerFlags & TEX_Cuw_TrDirect), c.direct) << c.kind;
        EXPECT_NE(r.d.p_KindData, nullptr) << c.kind;  // the kind accepted its data
    }
}

/// Peak resident bytes since the last reset (the kernel's high-water mark).
uint64_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line gives the peak in kilobytes. The text after "VmHWM:" is parsed up to its unit, as
    // stoull skips leading blanks and stops at the first non-digit. Without such a line the answer
    // is 0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

void ResetPeakResident()
{
    // Writing 5 to clear_refs lowers the kernel's peak to the present resident size. The temporary
    // stream flushes and closes at the end of the statement.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Has the signature of a debug sink; context must point to a std::string that lives as long as the
// sink is installed.
void Collect(const char* text, void* context)
{
    *static_cast<std::string*>(context) += text;
}

TEST(TexFiles, ProceduralSidesAboveTheLimitAreContentErrorsWithoutTheirAllocation)
{
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"ripple 65535 x 65535", WriteRippleTexture(0xFFFF, 0xFFFF)},
        {"ripple 1025 x 16", WriteRippleTexture(1025, 16)},
        {"fire 16 x 1025", WriteFireTexture(16, 1025)},
        {"fire 65535 x 65535", WriteFireTexture(0xFFFF, 0xFFFF, 1)},
        {"video 1024 x 65535", WriteVideoTexture(1024, 0xFFFF, 0x00D01160u)},
        {"kind 0 65535 x 65535", Tex(WriteProceduralPayload(0, 0xFFFF, 0xFFFF, 0, ""), 5)},
    };
    // Counted after the cases are built, so their strings do not affect the comparison at the end.
    const uint32_t live = SettledLiveBlocks();
    for (const auto& c : cases)
        for (uint16_t request : {uint16_t(TEX_Cuw_ReqHeader | TEX_Cuw_ReqHeaderOnly),
                                 uint16_t(TEX_Cuw_ReqHeader | TEX_Cuw_ReqPixels)})
        {
            SCOPED_TRACE(testing::Message() << c.name << " request 0x" << std::hex << request);
            std::string debug;
            OS_tdpfn_DebugSink previous = OS_SetDebugSink(Collect, &debug);
            // The reset comes right before the first measurement, so the growth found later is due
            // to this read and not to an earlier, higher peak.
            ResetPeakResident();
            const uint64_t before = PeakResidentBytes();
            {
                Read r(c.file, request);
                EXPECT_EQ(r.ok, 0);
                EXPECT_EQ(r.d.p_KindData, nullptr);
            }
            // Allows 64 MB of growth; 65535 x 65535 texels would need about 4 GB even at one byte
            // each.
            EXPECT_LT(PeakResidentBytes() - before, uint64_t(64) << 20);
            // The sink must be put back before debug goes out of scope, since it writes into that
            // string.
            OS_SetDebugSink(previous, nullptr);
            EXPECT_NE(debug.find("Bad content: key 1C000010: procedural texture larger than 1024 x 1024"),
                      std::string::npos)
                << debug;
        }
    // Refused reads must have given back whatever they allocated.
    EXPECT_EQ(SettledLiveBlocks(), live);
    // Both sides at the limit are still read.
    Read largest(WriteRippleTexture(1024, 1024));
    EXPECT_EQ(largest.ok, 1);
    EXPECT_NE(largest.d.p_KindData, nullptr);
}

TEST(TexFiles, RunLengthTgaLargerThanItsPacketsCanFillIsRefusedBeforeItsBuffer)
{
    // count run packets of 128 pixels of bytes bytes each
    const auto runs = [](size_t count, size_t bytes) {
        std::string packets;
        // 0xFF starts a run of 128 pixels, and the bytes after it are the one pixel to repeat.
        for (size_t i = 0; i < count; ++i) packets += '\xFF' + std::string(bytes, '\x5A');
        return packets;
    };
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"32768 x 32768 (a 4 GB buffer)", Tex(WriteTga(0x8000, 0x8000, 32, runs(200, 4), true), 1)},
        {"65535 x 32767", Tex(WriteTga(0xFFFF, 0x7FFF, 32, runs(2, 4), true), 1)},
        {"4096 x 4096", Tex(WriteTga(4096, 4096, 24, runs(1, 3), true), 1)},
        {"one pixel more than its packets", Tex(WriteTga(257, 1, 24, runs(2, 3), true), 1)},
    };
    const uint32_t live = SettledLiveBlocks();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string debug;
        OS_tdpfn_DebugSink previous = OS_SetDebugSink(Collect, &debug);
        ResetPeakResident();
        const uint64_t before = PeakResidentBytes();
        {
            Read r(c.file);
            EXPECT_EQ(r.ok, 0);
            EXPECT_EQ(r.d.puc_Pixels, nullptr);
        }
        // The 4096 x 4096 case needs a 48 MB buffer, so allocating and filling it would exceed
        // these 16 MB. The 257-pixel case is too small to show up here and relies on the message
        // below.
        EXPECT_LT(PeakResidentBytes() - before, uint64_t(16) << 20);
        OS_SetDebugSink(previous, nullptr);
        EXPECT_NE(debug.find("Bad content: key 1C000010: TGA run-length data cut short"), std::string::npos) << debug;
    }
    EXPECT_EQ(SettledLiveBlocks(), live);
    // Packets that fill the image exactly are read.
    Read exact(Tex(WriteTga(256, 1, 24, runs(2, 3), true), 1));
    ASSERT_EQ(exact.ok, 1);
    ASSERT_NE(exact.d.puc_Pixels, nullptr);
    // Offset 765 is the last of the 256 pixels, so the second run was written to its end.
    EXPECT_EQ(std::memcmp(exact.d.puc_Pixels + 255 * 3, "\x5A\x5A\x5A", 3), 0);
}

TEST(TexFiles, PaletteReferenceKeysDependOnThePayloadSize)
{
    Read two(Tex(WritePaletteRefPayload(1, 2), 7));
    EXPECT_EQ(two.d.l_RawKey, 1);
    EXPECT_EQ(two.d.l_PaletteKey, 2);
    // With two keys the alternative key stays at -1; a third key, as in the next read, arrives in
    // aul_Param[2].
    EXPECT_EQ(two.d.l_AltKey, -1);
    Read three(Tex(WritePaletteRefPayload(1, 2, 3), 7));
    EXPECT_EQ(three.d.aul_Param[2], 3u);
    // Five bytes match neither form; the read still succeeds, but it leaves the raw key at -1.
    Read odd(Tex("12345", 7));
    EXPECT_EQ(odd.ok, 1);
    EXPECT_EQ(odd.d.l_RawKey, -1);
}

TEST(TexFiles, NativeSubFormatsSizeTheirDataAndPalettes)
{
    // 8 x 8 indices, palette key, one mip level (4 x 4 is not counted below 8: 8 x 8 again).
    const std::string data(64 + 64, '\x05');
    Read p8(Tex(WriteNativePayload(3, 1, 8, 8, 1, data, 0x777), 10, TEX_FMT_P8));
    ASSERT_EQ(p8.ok, 1);
    EXPECT_EQ(p8.d.l_PaletteKey, 0x777);
    EXPECT_EQ(p8.d.uc_CMapEntryBits, 32);
    // 64 bytes for the image and 64 for its one mip level, which is counted as 8 x 8.
    EXPECT_EQ(p8.d.ul_PixelBytes, 128u);
    // This call passes no palette key, yet the descriptor must name a fixed one. The 8 x 8 image
    // at four bits a pixel takes 32 bytes, and each 0x0F has to come out as 0xF0.
    Read inv(Tex(WriteNativePayload(1, 11, 8, 8, 0, std::string(32, '\x0F')), 10, TEX_FMT_P4));
    ASSERT_EQ(inv.ok, 1);
    EXPECT_EQ(inv.d.l_PaletteKey, 0x2400202A);
    EXPECT_EQ(inv.d.puc_Pixels[0], 0xF0);
    // Two images of 32 bytes lie one behind the other; byte 31 is the last of the second.
    Read two(Tex(WriteNativePayload(1, 12, 8, 8, 0, std::string(32, '\x01') + std::string(32, '\x02')), 10));
    ASSERT_EQ(two.ok, 1);
    EXPECT_EQ(two.d.puc_Pixels2[31], 2);
    // The chain starts at half the given size and leaves out the base image: 4096 + 1024 + 256 =
    // 5376 bytes.
    EXPECT_EQ(TEX_File_MipChainSize(64, 64, 4, 3), uint32_t(32 * 32 * 4 + 16 * 16 * 4 + 8 * 8 * 4));
    // At half a byte a pixel, 8 x 8 takes 32 bytes. The next two levels, 4 x 4 and 2 x 2, are
    // counted as 8 x 8 again, so the sum is 96.
    EXPECT_EQ(TEX_File_MipChainSize(16, 16, 0.5f, 3), uint32_t(32 + 32 + 32));
    // An empty image with no data is accepted, unlike the 2 x 2 one without data in the next test.
    Read none(Tex(WriteNativePayload(0, 0, 0, 0, 0, ""), 10));
    EXPECT_EQ(none.ok, 1);
}

TEST(TexFiles, BadSizesAreContentErrorsNotCrashes)
{
    struct Case
    {
        const char* name;
        std::string file;
    };
    // Most cases fall short by a known amount. The TGA pixels need 64 bytes and get 60, and the
    // BMP needs 192 and gets 100. In the cut run 0x8F announces 16 pixels, but only two bytes of
    // its four-byte pixel follow; the raw packet 0x05 needs 18 bytes and has 3. The native image
    // needs 256 bytes and gets 255, and its second image makes 64 where 40 are present. A width of
    // 70000 does not fit in 16 bits.
    const Case cases[] = {
        {"shorter than a trailer", std::string(20, '\0')},
        {"tga header", Tex("abc", 1)},
        {"tga pixels", Tex(WriteTga(4, 4, 32, std::string(60, 'x')), 1)},
        {"tga depth", Tex(WriteTga(1, 1, 15, "xx"), 1)},
        {"tga colour map", Tex(WriteTga(1, 1, 8, "x", false, std::string(6, 'c'), 24).substr(0, 20), 1)},
        {"tga rle cut", Tex(WriteTga(4, 4, 32, Bytes({0x8F, 1, 2}), true), 1)},
        {"tga raw packet cut", Tex(WriteTga(4, 4, 24, Bytes({0x05, 1, 2, 3}), true), 1)},
        {"tga zero area", Tex(WriteTga(0, 4, 32, ""), 1)},
        {"bmp pixels", Tex(WriteBmp(8, 8, 24, std::string(100, 'x')), 2)},
        {"bmp header", Tex(std::string(40, 'B'), 2)},
        {"raw pixels", Tex(std::string(10, 'x'), 6, TEX_FMT_ARGB8888)},
        {"native data", Tex(WriteNativePayload(1, 0, 8, 8, 0, std::string(255, 'x')), 10)},
        {"native mips", Tex(WriteNativePayload(1, 0, 8, 8, 2, std::string(256, 'x')), 10)},
        {"native second image", Tex(WriteNativePayload(1, 12, 8, 8, 0, std::string(40, 'x')), 10)},
        {"native no data", Tex(WriteNativePayload(1, 5, 2, 2, 0, ""), 10)},
        {"native too wide", Tex(WriteNativePayload(1, 0, 70000, 1, 0, ""), 10)},
        {"native header", Tex(Bytes({1, 0, 0, 0, 0}), 10)},
        {"animated frames", Tex(WriteAnimatedPayload(0, {{1, 1}, {2, 2}}, false).substr(0, 20), 9)},
        {"procedural header", Tex("1234567", 5)},
        {"parameter record", Tex(std::string(10, 'p'), 4)},
        {"jpeg", Tex("jpeg", 3)},
        {"kind 8", Tex("", 8)},
        {"kind 11", Tex("", 11)},
        {"kind 0", Tex("", 0)},
    };
    for (const Case& c : cases)
    {
        Read r(c.file);
        EXPECT_EQ(r.ok, 0) << c.name;
    }
}

// ---------------------------------------------------------------- container and speed-mode forms

TEST(TexFiles, SpeedModeAndContainerFormsGiveTheSameDescriptor)
{
    struct Case
    {
        const char* name;
        std::string payload, streamPayload;
        uint8_t kind, format;
    };
    const Case cases[] = {
        {"tga", WriteTga(2, 2, 24, std::string(12, 'q')), WriteTga(2, 2, 24, std::string(12, 'q')), 1, TEX_FMT_RGB888},
        {"animated", WriteAnimatedPayload(5, {{0x40, 2}, {0x41, 7}, {0x42, 1}}, false),
         WriteAnimatedPayload(5, {{0x40, 2}, {0x41, 7}, {0x42, 1}}, true), 9, 0},
    };
    for (bool bigEndian : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : ""));
            // The animated case alone is run in both byte orders.
            if (bigEndian && c.kind == 1) continue;  // TGA headers of the kit are little-endian images
            TextureTrailer t;
            t.kind = c.kind;
            t.format = c.format;
            t.width = 2;
            t.height = 2;
            t.flags = 0x0108;
            // Rebuilt here because the payloads in the table are little-endian; the third argument
            // selects the speed-mode form.
            const std::string p = c.kind == 9 ? WriteAnimatedPayload(5, {{0x40, 2}, {0x41, 7}, {0x42, 1}}, false, bigEndian)
                                              : c.payload;
            const std::string sp = c.kind == 9 ? WriteAnimatedPayload(5, {{0x40, 2}, {0x41, 7}, {0x42, 1}}, true, bigEndian)
                                               : c.streamPayload;
            ContainerWriter w(bigEndian);
            w.AddFile(kKey, WriteTextureFile(p, t, bigEndian));
            // The same texture is stored again in a stream, behind a record with another key, so
            // the reader cannot simply take the first record.
            w.AddStream(0xFF000000u | BIG_KeyIndex(kKey),
                        {{0x99, "other"}, {kKey, WriteTextureStreamRecord(kKey, sp, t, bigEndian)}});
            TEX_tdst_FileDesc a{}, b{};
            // The byte order is global and has to match the container while both reads run; it is
            // set back to 0 after them.
            BIG_gb_BigEndian = bigEndian;
            {
                textest::OpenContainer open(w.Build(), false);
                ASSERT_EQ(TEX_File_ReadHeader(kKey, &a, 0), 1);
            }
            {
                textest::OpenContainer open(w.Build(), true);
                BIG_SpeedMode_Start(kKey, 0);
                // Makes sure the second read really goes through the stream; otherwise both
                // descriptors could come from the plain file and agree without proving anything.
                ASSERT_TRUE(BIG_IsSpeedModeActive());
                ASSERT_EQ(TEX_File_ReadHeader(kKey, &b, 0), 1);
            }
            BIG_gb_BigEndian = 0;
            EXPECT_EQ(a.uc_Kind, b.uc_Kind);
            EXPECT_EQ(a.uc_Format, b.uc_Format);
            // Checked against the written value as well, since two readers with the same mistake
            // would still agree with each other.
            EXPECT_EQ(a.uw_TrailerFlags, 0x0108);
            EXPECT_EQ(a.uw_TrailerFlags, b.uw_TrailerFlags);
            EXPECT_EQ(a.uw_Width, b.uw_Width);
            EXPECT_EQ(a.uc_Bits, b.uc_Bits);
            EXPECT_EQ(a.aul_Param[0], b.aul_Param[0]);
            EXPECT_EQ(a.aul_Param[2], b.aul_Param[2]);
            if (c.kind == 9)
            {
                ASSERT_EQ(a.aul_Param[0], 3u);
                auto* fa = static_cast<TEX_tdst_AnimFrame*>(a.p_KindData);
                auto* fb = static_cast<TEX_tdst_AnimFrame*>(b.p_KindData);
                for (int i = 0; i < 3; ++i)
                {
                    EXPECT_EQ(fa[i].ul_Key, fb[i].ul_Key);
                    EXPECT_EQ(fa[i].w_Duration, fb[i].w_Duration);
                }
                EXPECT_EQ(fa[1].ul_Key, 0x41u);
                EXPECT_EQ(fa[1].w_Duration, 7);
            }
            // These descriptors are filled without the Read helper, so they are freed by hand.
            TEX_File_FreeDesc(&a);
            TEX_File_FreeDesc(&b);
        }
}

TEST(TexFiles, MissingKeyFails)
{
    ContainerWriter w;
    w.AddFile(1, "x");
    textest::OpenContainer open(w.Build(), false);
    TEX_tdst_FileDesc d{};
    // The container holds only key 1, so the header read has to answer 0.
    EXPECT_EQ(TEX_File_ReadHeader(kKey, &d, 0), 0);
}

// ---------------------------------------------------------------- fonts

TEST(TexFiles, FontDescriptorEntriesFillTheirGlyphs)
{
    TEX_tdst_FontTable* t = TEX_Font_New(nullptr);
    EXPECT_EQ(t->ast_Glyphs[5].f_V1, 1.0f);
    t->uw_TextureWidth = 256;
    t->uw_TextureHeight = 128;
    const std::string file = WriteFontDescriptor({{65, 0.25f, 0.5f, 0.75f, 1.0f}, {255, 0, 0, 0.125f, 0.5f}});
    ASSERT_TRUE(TEX_Font_ReadDescriptor(t, reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 1));
    // The table starts at character 32, so code 65 is glyph 33 and code 255 is glyph 223.
    const TEX_tdst_Glyph& g = t->ast_Glyphs[65 - 32];
    // The top left corner is moved in by half a texel, 0.5/256 across and 0.5/128 down, so the
    // texture size must be set before the descriptor is read. The bottom right corner is kept as
    // written.
    EXPECT_FLOAT_EQ(g.f_U0, 0.25f + 0.5f / 256);
    EXPECT_FLOAT_EQ(g.f_V0, 0.5f + 0.5f / 128);
    EXPECT_EQ(g.f_U1, 0.75f);
    EXPECT_EQ(g.f_V1, 1.0f);
    EXPECT_EQ(t->ast_Glyphs[255 - 32].f_U1, 0.125f);

    struct Bad
    {
        const char* name;
        std::string file;
    };
    // Overwrites the file's last four bytes, where the end word stands.
    std::string noEnd = file.substr(0, file.size() - 4) + "abcd";
    // Drops the last eight bytes and adds one word, which leaves the last entry four bytes short.
    std::string cut = file.substr(0, file.size() - 8) + std::string("\xFF\xFF\xFF\xFF", 4);
    // Codes 31 and 256 lie just outside the range 32 to 255 that has glyphs.
    const Bad bad[] = {{"magic", "FONTDESX" + file.substr(8)},
                       {"short", "FONTDESC\xFF\xFF\xFF"},
                       {"no end word", noEnd},
                       {"entry cut", cut},
                       {"code", WriteFontDescriptor({{31, 0, 0, 0, 0}})},
                       {"code high", WriteFontDescriptor({{256, 0, 0, 0, 0}})}};
    for (const Bad& b : bad)
        EXPECT_FALSE(TEX_Font_ReadDescriptor(t, reinterpret_cast<const uint8_t*>(b.file.data()), uint32_t(b.file.size()), 1))
            << b.name;
    TEX_Font_Close();
}

TEST(TexFiles, FontRemapsSetTheSecondKey)
{
    TEX_tdst_FileDesc d{};
    d.uw_Width = 64;
    TEX_tdst_FontTable* t = TEX_Font_LoadForTexture(0x70, &d);
    EXPECT_EQ(t->uw_TextureWidth, 64);
    // A second load with the same key must return the existing table, not build another.
    EXPECT_EQ(TEX_Font_LoadForTexture(0x70, &d), t);
    TEX_Font_QueueRemap(0x70, 0x71);
    // Queuing only notes the pair; the second key is checked after the queue has been applied.
    TEX_Font_ApplyRemaps();
    EXPECT_EQ(t->ul_Key2, 0x71u);
    TEX_Font_Close();
}

// ---------------------------------------------------------------- animated textures

TEST(TexAnim, StepAdvancesInSixtiethsAndAZeroDurationAtTheNextStep)
{
    textest::ListScope list;
    const int16_t tex = TEX_List_AddTexture(0x60, 0, 0);
    // Three frames of eight bytes each; the test does not free them after passing them to
    // TEX_Anim_Add.
    auto* frames = static_cast<TEX_tdst_AnimFrame*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(3 * 8));
    // Each frame holds its key, its duration in sixtieths of a second and the texture index that
    // becomes w_Link while it is shown.
    frames[0] = {0x61, 2, 11};
    frames[1] = {0x62, 0, 12};
    frames[2] = {0x63, 5, 13};
    TEX_tdst_AnimTex* r = TEX_Anim_Add(tex, 3, 0, frames);
    EXPECT_EQ(TEX_List_GetTexture(tex)->w_Link, 11);
    EXPECT_EQ(r->w_TicksLeft, 2);
    // The accumulator carries leftover time between updates, so it starts from a known value.
    TEX_Anim_SetAccumulator(0.0f);
    TIM_gf_FrameTime = 0.05f;
    TEX_Anim_Update();  // 3 ticks: 2 - 3 < 0, to frame 1
    // 0.05 s is exactly three ticks, so no time is left over.
    EXPECT_NEAR(TEX_Anim_GetAccumulator(), 0.0f, 1e-6f);
    EXPECT_EQ(r->uc_Current, 1);
    EXPECT_EQ(TEX_List_GetTexture(tex)->w_Link, 12);
    // The small addition keeps rounding from leaving the time just below one whole tick.
    TIM_gf_FrameTime = 1.0f / 60.0f + 1e-6f;
    TEX_Anim_Update();  // duration 0: one tick moves on
    EXPECT_EQ(r->uc_Current, 2);
    EXPECT_EQ(r->w_TicksLeft, 5);
    // Without elapsed time there is no tick, so the frame must stay.
    TIM_gf_FrameTime = 0.0f;
    TEX_Anim_Update();
    EXPECT_EQ(r->uc_Current, 2);
    // Ten seconds are 600 ticks against the 5 that are left, and the step from the last frame
    // wraps to frame 0.
    TIM_gf_FrameTime = 10.0f;  // a long frame advances one frame only
    TEX_Anim_Update();
    EXPECT_EQ(r->uc_Current, 0);
    // The frame time is global, so the long value must not reach later tests.
    TIM_gf_FrameTime = 0.0f;
    EXPECT_EQ(TEX_Anim_Find(tex), r);
}

}  // namespace
