// Image files in memory, the box mip filter, the DXT encoder, the matrix
// helpers and result names: everything of the utilities that needs no device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "gpu_image_support.h"
#include "platform/gpu/GPUformat.h"
#include "platform/gpu/GPUimage.h"
#include "platform/gpu/GPUmatrix.h"
#include "platform/gpu/GPUutil.h"

using namespace gputest;

namespace
{

// Put grows the buffer whenever it writes at its end, so starting from an empty one each value is
// appended as four bytes, low byte first. 0xFF102030 becomes 30 20 10 FF, the B, G, R, A order of
// a decoded 32-bit level.
Bytes Words(const std::vector<uint32_t>& words)
{
    Bytes b;
    for (uint32_t w : words)
        Put(b, b.size(), w, 4);
    return b;
}

// The two-byte counterpart of Words for 16-bit texels: 0xF800 is stored as 00 F8.
Bytes Halves(const std::vector<uint16_t>& halves)
{
    Bytes b;
    for (uint16_t h : halves)
        Put(b, b.size(), h, 2);
    return b;
}

// The four-byte buffer holds two digits, a space and the terminator. The text therefore ends in a
// space, which is why the failure message that uses it continues with "got" directly.
std::string HexBytes(const Bytes& b)
{
    std::string s;
    char buf[4];
    for (uint8_t v : b)
        snprintf(buf, sizeof buf, "%02X ", v), s += buf;
    return s;
}

// A valid file with what the reader must make of it. The truncation test reuses these files and
// expects a refusal for any shorter prefix, so a new case must not end in bytes the reader could
// do without.
struct ReadCase
{
    const char* name;
    Bytes file;
    // The level count is compared with both the reported mip count and the number of level buffers
    // returned.
    uint32_t width, height, levels;
    GPU_Format format;
    Bytes top;    // expected top level
    Bytes second; // expected second level (empty: not checked)
};

// Texels below are 0xAARRGGBB; files store them as B, G, R(, A).
std::vector<ReadCase> ReadCases()
{
    std::vector<ReadCase> c;
    // With a positive height the first stored row is the bottom one, so the second row given here
    // comes out first. MakeBmp pads the six-byte rows to eight.
    c.push_back({"bmp 24-bit bottom-up, rows padded",
                 MakeBmp(2, 2, 24, 0, {}, {}, {{0x30, 0x20, 0x10, 0x60, 0x50, 0x40}, {0x03, 0x02, 0x01, 0x06, 0x05, 0x04}}),
                 2, 2, 1, GPU_FMT_X8R8G8B8, Words({0xFF010203, 0xFF040506, 0xFF102030, 0xFF405060}), {}});
    // The negative height marks the rows as top-down. The fourth bytes 0x00 and 0x7F are both
    // expected as 0xFF, because a plain 32-bit bitmap yields the format without alpha.
    c.push_back({"bmp 32-bit top-down plain: alpha ignored",
                 MakeBmp(2, -1, 32, 0, {}, {}, {{0x30, 0x20, 0x10, 0x00, 0x60, 0x50, 0x40, 0x7F}}), 2, 1, 1,
                 GPU_FMT_X8R8G8B8, Words({0xFF102030, 0xFF405060}), {}});
    // The 56-byte header ends at offset 70, so the four masks written from offset 54 lie inside
    // it. The alpha mask is what makes 0x7F survive and selects the format with alpha.
    c.push_back({"bmp 32-bit bit fields with alpha mask",
                 MakeBmp(1, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, {{0x30, 0x20, 0x10, 0x7F}}, 56), 1, 1,
                 1, GPU_FMT_A8R8G8B8, Words({0x7F102030}), {}});
    // Two palette entries are declared and index 2 is used, which must give opaque black rather
    // than an error. The zero top byte of the palette entries also comes out as 0xFF.
    c.push_back({"bmp 8-bit palette, index past the used entries is black",
                 MakeBmp(3, 1, 8, 0, {}, {0x00112233, 0x00445566}, {{1, 0, 2}}), 3, 1, 1, GPU_FMT_X8R8G8B8,
                 Words({0xFF445566, 0xFF112233, 0xFF000000}), {}});
    // The bytes 10 10 hold the nibbles 1, 0, 1, 0. Three texels use the first three, and the last
    // nibble is left over.
    c.push_back({"bmp 4-bit: high nibble first", MakeBmp(3, 1, 4, 0, {}, {0x000000FF, 0x0000FF00}, {{0x10, 0x10}}), 3,
                 1, 1, GPU_FMT_X8R8G8B8, Words({0xFF00FF00, 0xFF0000FF, 0xFF00FF00}), {}});
    // 0xA0 is 1010 0000 and gives the first eight texels; the ninth comes from the top bit of
    // 0x80, so the width of 9 checks the step into a second byte.
    c.push_back({"bmp 1-bit: high bit first", MakeBmp(9, 1, 1, 0, {}, {0x00000000, 0x00FFFFFF}, {{0xA0, 0x80}}), 9, 1,
                 1, GPU_FMT_X8R8G8B8,
                 Words({0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
                        0xFFFFFFFF}),
                 {}});
    // The bytes form 0x7C1F: red 31, green 0, blue 31. Five full bits must widen to 255, not to
    // 248.
    c.push_back({"bmp 16-bit 5-5-5", MakeBmp(1, 1, 16, 0, {}, {}, {{0x1F, 0x7C}}), 1, 1, 1, GPU_FMT_X8R8G8B8,
                 Words({0xFFFF00FF}), {}});
    c.push_back({"bmp 16-bit 5-6-5 bit fields", MakeBmp(1, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {{0xE0, 0x07}}), 1,
                 1, 1, GPU_FMT_X8R8G8B8, Words({0xFF00FF00}), {}});
    // The descriptor's low four bits, the alpha bit count, are zero here, yet the fourth byte of
    // the texels must still be kept as alpha.
    c.push_back({"tga 32-bit top-left (the font image)",
                 MakeTga(2, 2, 1, 32, 0x20, {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x80}), 2, 1, 1,
                 GPU_FMT_A8R8G8B8, Words({0x00FFFFFF, 0x80FFFFFF}), {}});
    // Without descriptor bit 0x20 the first stored texel is the bottom one, so 01 02 03 appears
    // second as 0xFF030201.
    c.push_back({"tga 24-bit bottom-left", MakeTga(2, 1, 2, 24, 0, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), 1, 2, 1,
                 GPU_FMT_X8R8G8B8, Words({0xFF060504, 0xFF030201}), {}});
    // Descriptor bit 0x10 reverses the columns, so the texel stored first ends up on the right.
    c.push_back({"tga 24-bit right-to-left", MakeTga(2, 2, 1, 24, 0x30, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), 2, 1, 1,
                 GPU_FMT_X8R8G8B8, Words({0xFF060504, 0xFF030201}), {}});
    // 0x81 is a run packet: its low seven bits plus one give two texels of 1, 2, 3. 0x01 is a raw
    // packet of two texels, which fill the second row.
    c.push_back({"tga run-length: a run then raw texels crossing rows",
                 MakeTga(10, 2, 2, 24, 0x20, {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}), 2, 2, 1, GPU_FMT_X8R8G8B8,
                 Words({0xFF030201, 0xFF030201, 0xFF060504, 0xFF090807}), {}});
    c.push_back({"tga grey", MakeTga(3, 2, 1, 8, 0x20, {0x00, 0x9A}), 2, 1, 1, GPU_FMT_X8R8G8B8,
                 Words({0xFF000000, 0xFF9A9A9A}), {}});
    // The map starts at entry 1, so index 1 means the first stored colour and index 2 the second;
    // index 7 lies beyond both. The three identification bytes before the map have to be skipped,
    // or the colours would be read shifted.
    c.push_back({"tga colour map from entry 1, index outside the map is black",
                 MakeTga(1, 3, 1, 8, 0x20, {1, 2, 7}, 1, 2, 24, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, 3), 3, 1, 1,
                 GPU_FMT_X8R8G8B8, Words({0xFF302010, 0xFF605040, 0xFF000000}), {}});
    // 0x801F has the top bit set and blue 31, giving opaque blue. 0x03E0 has it clear and green
    // 31, giving green with alpha 0.
    c.push_back({"tga 16-bit with an alpha bit", MakeTga(2, 2, 1, 16, 0x21, {0x1F, 0x80, 0xE0, 0x03}), 2, 1, 1,
                 GPU_FMT_A8R8G8B8, Words({0xFF0000FF, 0x0000FF00}), {}});
    // Of the five words the first four are the 2x2 level and the last is the 1x1 level that
    // follows it directly.
    c.push_back({"dds A8R8G8B8 with its mip level",
                 MakeDds(2, 2, 2, DDS_RGB | DDS_ALPHA, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                         Words({1, 2, 3, 4, 0x80402010})),
                 2, 2, 2, GPU_FMT_A8R8G8B8, Words({1, 2, 3, 4}), Words({0x80402010})});
    // A mip count of 0 in the header has to be read as one level.
    c.push_back({"dds 24-bit becomes X8R8G8B8",
                 MakeDds(1, 1, 0, DDS_RGB, 0, 24, {0xFF0000, 0xFF00, 0xFF}, {0x30, 0x20, 0x10}), 1, 1, 1,
                 GPU_FMT_X8R8G8B8, Words({0xFF102030}), {}});
    c.push_back({"dds R5G6B5 kept", MakeDds(2, 1, 1, DDS_RGB, 0, 16, {0xF800, 0x07E0, 0x001F}, Halves({0xF800, 0x001F})),
                 2, 1, 1, GPU_FMT_R5G6B5, Halves({0xF800, 0x001F}), {}});
    c.push_back({"dds A4R4G4B4 kept",
                 MakeDds(1, 1, 1, DDS_RGB | DDS_ALPHA, 0, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, Halves({0x8421})), 1, 1,
                 1, GPU_FMT_A4R4G4B4, Halves({0x8421}), {}});
    // The levels are 4x4, 2x2 and 1x1. A block is the smallest unit, so they take eight bytes
    // apiece and the file needs 24.
    c.push_back({"dds DXT1: blocks kept, 2x2 levels of one block each",
                 MakeDds(4, 4, 3, DDS_FOURCC, FourCC("DXT1"), 0, {},
                         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}),
                 4, 4, 3, GPU_FMT_DXT1, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}});
    // The header claims five levels but a 1x1 image has one, and the file holds data for just that
    // one.
    c.push_back({"dds mip count above the full chain is cut to it",
                 MakeDds(1, 1, 5, DDS_RGB | DDS_ALPHA, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Words({7})), 1, 1,
                 1, GPU_FMT_A8R8G8B8, Words({7}), {}});
    return c;
}

} // namespace

TEST(GpuImage, FilesDecodeToExpectedLevels)
{
    for (const ReadCase& c : ReadCases())
    {
        GPU_Image image;
        std::string error;
        // An assertion, since the checks below read the image; a failed read ends the whole test,
        // not just this case.
        ASSERT_EQ(GPU_ReadImageFile(c.file.data(), c.file.size(), &image, &error), GPU_OK) << c.name << ": " << error;
        EXPECT_EQ(image.info.width, c.width) << c.name;
        EXPECT_EQ(image.info.height, c.height) << c.name;
        EXPECT_EQ(image.info.mipLevels, c.levels) << c.name;
        EXPECT_EQ(image.levels.size(), c.levels) << c.name;
        EXPECT_EQ((uint32_t)image.info.format, (uint32_t)c.format) << c.name;
        // The size check above does not stop the test, so this guards the index into the levels
        // below. The second level has its own size condition for the same reason.
        ASSERT_FALSE(image.levels.empty()) << c.name;
        EXPECT_EQ(image.levels[0], c.top) << c.name << ": expected " << HexBytes(c.top) << "got "
                                          << HexBytes(image.levels[0]);
        if (!c.second.empty() && image.levels.size() > 1)
        {
            EXPECT_EQ(image.levels[1], c.second) << c.name;
        }
    }
}

TEST(GpuImage, EveryTruncationOfAValidFileIsRefused)
{
    // Length 0 is included, so the reader is also called with an empty buffer. The longest cut
    // lacks a single byte, which in some bitmaps is row padding: the reader must require complete
    // padded rows, not just the texel bytes.
    for (const ReadCase& c : ReadCases())
        for (size_t n = 0; n < c.file.size(); n++)
        {
            Bytes cut(c.file.begin(), c.file.begin() + n);
            GPU_Image image;
            std::string error;
            EXPECT_EQ(GPU_ReadImageFile(cut.data(), cut.size(), &image, &error), GPU_E_INVALIDDATA)
                << c.name << " cut to " << n << " of " << c.file.size() << " bytes";
            EXPECT_FALSE(error.empty()) << c.name << " cut to " << n;
        }
}

namespace
{

// Takes its file by value, so one base file can serve many cases and calls can be nested to change
// two fields. Fields inside the file are overwritten without changing its length.
Bytes Patched(Bytes b, size_t at, uint32_t v, int n)
{
    Put(b, at, v, n);
    return b;
}

// The reason is matched as a substring of the error text, so rewording a reader message can break
// a case. It also proves that the file was refused for the intended fault and not for another one.
struct BadCase
{
    const char* name;
    Bytes file;
    const char* reason; // a part of the error text
};

std::vector<BadCase> BadCases()
{
    // The base files are well formed, so a patched field is the one thing wrong with its case.
    // This one is 70 bytes long: 54 of headers and two rows of eight.
    Bytes bmp = MakeBmp(2, 2, 24, 0, {}, {}, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}});
    Bytes bmp8 = MakeBmp(1, 1, 8, 0, {}, {0x00FF0000}, {{0}});
    Bytes tga = MakeTga(2, 1, 1, 24, 0, {1, 2, 3});
    // The run of two texels exactly fills the 2x1 image. Raising the packet to 0x82 makes it
    // three, one too many, while widening the image to 3 leaves the third texel without data.
    Bytes rle = MakeTga(10, 2, 1, 24, 0, {0x81, 1, 2, 3});
    // One 4x4 block of eight bytes. Height 8 would need 16 bytes and three mip levels 24, so both
    // patched versions run out of level data.
    Bytes dds = MakeDds(4, 4, 1, DDS_FOURCC, FourCC("DXT1"), 0, {}, Bytes(8, 0));
    // The patch offsets match those used by MakeBmp, MakeTga and MakeDds, for example width at 18,
    // 12 and 16; a change of layout there must be carried over here. The last case patches the
    // flags as well as the count, so that the header announces its mip levels.
    return {
        {"bmp width 0", Patched(bmp, 18, 0, 4), "width or height"},
        {"bmp negative width", Patched(bmp, 18, (uint32_t)-2, 4), "width or height"},
        {"bmp height of the most negative int", Patched(bmp, 22, 0x80000000u, 4), "width or height"},
        {"bmp width above the texture limit", Patched(bmp, 18, 9000, 4), "width or height"},
        {"bmp pixel offset past the end", Patched(bmp, 10, 0xFFFFFFF0u, 4), "pixel rows"},
        {"bmp information header of 12 bytes", Patched(bmp, 14, 12, 4), "information header"},
        {"bmp information header larger than the file", Patched(bmp, 14, 124, 4), "information header"},
        {"bmp run-length compression", Patched(bmp, 30, 1, 4), "compressed"},
        {"bmp 7 bits per pixel", Patched(bmp, 28, 7, 2), "bit depth"},
        {"bmp two planes", Patched(bmp, 26, 2, 2), "plane"},
        {"bmp 300 palette entries at 8 bits", Patched(bmp8, 46, 300, 4), "palette entries"},
        {"bmp palette entries past the end", Patched(bmp8, 46, 200, 4), "palette past"},
        {"bmp odd bit fields", MakeBmp(1, 1, 16, 3, {0xF00, 0xF0, 0xF}, {}, {{0, 0}}), "bit fields"},
        {"tga image type 0", Patched(tga, 2, 0, 1), "image type"},
        {"tga image type 32", Patched(tga, 2, 32, 1), "image type"},
        {"tga width 0", Patched(tga, 12, 0, 2), "width or height"},
        {"tga 12 bits per pixel", Patched(tga, 16, 12, 1), "bits per pixel"},
        {"tga colour-mapped without a map", MakeTga(1, 1, 1, 8, 0, {0}), "colour map type"},
        {"tga colour map past the end", MakeTga(1, 1, 1, 8, 0, {0}, 0, 200, 24, {1, 2, 3}), "colour map past"},
        {"tga pixels short", Patched(tga, 12, 2, 2), "pixels past"},
        {"tga run packet past the image", Patched(rle, 18, 0x82, 1), "overruns"},
        {"tga run data short", Patched(rle, 12, 3, 2), "ends early"},
        {"dds header size 100", Patched(dds, 4, 100, 4), "header sizes"},
        {"dds width 0", Patched(dds, 16, 0, 4), "width or height"},
        {"dds width 2^31", Patched(dds, 16, 0x80000000u, 4), "width or height"},
        {"dds DXT2", Patched(dds, 84, FourCC("DXT2"), 4), "pixel format"},
        {"dds neither four-character code nor RGB", Patched(dds, 80, 0x20000, 4), "pixel format"},
        {"dds cube map", Patched(dds, 112, 0x200, 4), "cube"},
        {"dds level data short", Patched(dds, 12, 8, 4), "level data"},
        {"dds mip data short", Patched(Patched(dds, 28, 3, 4), 8, 0x21007, 4), "level data"},
    };
}

} // namespace

TEST(GpuImage, MalformedFilesAreRefusedWithTheReason)
{
    for (const BadCase& c : BadCases())
    {
        GPU_Image image;
        std::string error;
        EXPECT_EQ(GPU_ReadImageFile(c.file.data(), c.file.size(), &image, &error), GPU_E_INVALIDDATA) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": error was \"" << error << "\"";
    }
}

TEST(GpuImage, FullMipCountHalvesTheLongerSide)
{
    // Width, height and expected count. The count is one more than the number of halvings that
    // bring the longer side to 1: 640 takes nine (320, 160, 80, 40, 20, 10, 5, 2, 1), giving 10,
    // whatever the shorter side is.
    const uint32_t cases[][3] = {{1, 1, 1}, {2, 1, 2}, {1, 8, 4}, {256, 256, 9}, {640, 480, 10}, {8192, 4, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(GPU_FullMipCount(c[0], c[1]), c[2]) << c[0] << " x " << c[1];
}

// ---------------------------------------------------------------------------
// Box filter.

struct FilterCase
{
    const char* name;
    GPU_Format format;
    uint32_t width, height;
    std::vector<uint32_t> texels;   // stored words (low bytes used for 16-bit formats)
    std::vector<uint32_t> expected;
};

TEST(GpuImage, BoxFilterAveragesEachChannelInItsOwnPrecision)
{
    // Channels are averaged as (sum + 2) / 4, or (sum + 1) / 2 when one side is 1. In the first
    // case alpha is (0 + 255 + 128 + 1 + 2) / 4 = 96 = 0x60 and red (128 + 1 + 2) / 4 = 32 = 0x20.
    // In the 565 case red 31 gives 8, green 126 gives 32 and blue 3 gives 1, packed as 0x4401: the
    // fields are not widened to eight bits first.
    const FilterCase cases[] = {
        {"8888 2x2, rounded half up", GPU_FMT_A8R8G8B8, 2, 2, {0x00000000, 0xFF0000FF, 0x80808080, 0x01010101},
         {0x60202060}},
        {"8888 pair rounds up", GPU_FMT_A8R8G8B8, 2, 1, {0x00000001, 0x00000002}, {0x00000002}},
        {"8888 4x1 keeps one row", GPU_FMT_A8R8G8B8, 4, 1, {0x10, 0x20, 0x30, 0x41}, {0x18, 0x39}},
        {"8888 1x2 column", GPU_FMT_A8R8G8B8, 1, 2, {0x0000FF00, 0x00000000}, {0x00008000}},
        {"8888 3x3: the odd column and row are dropped", GPU_FMT_A8R8G8B8, 3, 3,
         {0x04, 0x08, 0xFFFFFFFF, 0x0C, 0x10, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0x0A}},
        {"565: 5-bit and 6-bit fields", GPU_FMT_R5G6B5, 2, 2, {0xFFE1, 0x07E1, 0x0001, 0x0000}, {0x4401}},
        {"1555: the alpha bit averages too", GPU_FMT_A1R5G5B5, 2, 2, {0x8000, 0x8000, 0x0000, 0x7FFF}, {0xA108}},
        {"4444", GPU_FMT_A4R4G4B4, 2, 2, {0xF000, 0x0F00, 0x00F0, 0x000F}, {0x4444}},
    };
    for (const FilterCase& c : cases)
    {
        uint32_t bpp = GPU_BytesPerPixel(c.format);
        Bytes src;
        // Writes the low bpp bytes of the word, so 16-bit formats drop the unused upper half.
        for (uint32_t t : c.texels)
            Put(src, src.size(), t, (int)bpp);
        // The filler byte makes a texel the filter failed to write differ from the expected
        // values, where zeros could hide it.
        Bytes dst(c.expected.size() * bpp, 0xCD);
        ASSERT_TRUE(GPU_BoxFilterLevel(c.format, src.data(), c.width, c.height, dst.data())) << c.name;
        for (size_t i = 0; i < c.expected.size(); i++)
        {
            // Puts the texel back together low byte first, the reverse of Put, so that the
            // comparison does not depend on the host's byte order.
            uint32_t got = 0;
            for (uint32_t b = 0; b < bpp; b++)
                got |= (uint32_t)dst[i * bpp + b] << (8 * b);
            EXPECT_EQ(got, c.expected[i]) << c.name << " texel " << i;
        }
    }
}

TEST(GpuImage, BoxFilterOfCompressedLevelsKeepsQuadrantColours)
{
    // 16x16 DXT1 of four solid quadrants whose colours are exact in 5-6-5:
    // every block of the 8x8 level is one quadrant's colour.
    const uint32_t quad[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::vector<uint32_t> bgra(256);
    // Rows 0 to 7 use the first two colours and rows 8 to 15 the last two; x / 8 picks left or
    // right. Quadrant edges fall on block edges, so neither a 4x4 block nor a 2x2 average mixes
    // two colours.
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 16; x++)
            bgra[y * 16 + x] = quad[(y / 8) * 2 + x / 8];
    // DXT1 takes eight bytes a block: 16 blocks make 128 bytes, and the 8x8 level's four blocks
    // 32.
    Bytes blocks(GPU_LevelSize(GPU_FMT_DXT1, 16, 16)), half(GPU_LevelSize(GPU_FMT_DXT1, 8, 8));
    GPU_EncodeDXT(GPU_FMT_DXT1, (const uint8_t*)bgra.data(), 16, 16, blocks.data());
    ASSERT_TRUE(GPU_BoxFilterLevel(GPU_FMT_DXT1, blocks.data(), 16, 16, half.data()));
    std::vector<uint32_t> out(64);
    GPU_DecodeDXT(GPU_FMT_DXT1, half.data(), 8, 8, (uint8_t*)out.data());
    // In the 8x8 result i / 32 tells the upper four rows from the lower four, and (i % 8) / 4 the
    // left half from the right.
    for (uint32_t i = 0; i < 64; i++)
        EXPECT_EQ(out[i], quad[(i / 32) * 2 + (i % 8) / 4]) << "texel " << i;
}

TEST(GpuImage, EncodedBlocksDecodeCloseToTheirSource)
{
    // A gradient with alpha: every texel within half a palette step of its
    // source (red spans 240 over four colours: 40; DXT5 alpha spans 255 over
    // eight levels: 19; DXT3 alpha is rounded to 4 bits: 8); DXT1 makes low
    // alpha transparent.
    std::vector<uint32_t> bgra(16);
    // Alpha climbs from 0 to 255 in steps of 17 and red from 0 to 240 in steps of 16, green stays
    // at 128, and blue falls from 255 to 15. Red and blue run in opposite directions, so the
    // colours lie on one straight line that a block's two end colours can follow.
    for (uint32_t i = 0; i < 16; i++)
        bgra[i] = (i * 17) << 24 | (i * 16) << 16 | 0x8000 | (255 - i * 16);
    struct
    {
        GPU_Format format;
        int alphaTolerance;
    } cases[] = {{GPU_FMT_DXT5, 19}, {GPU_FMT_DXT3, 8}};
    for (auto c : cases)
    {
        Bytes block(16);
        std::vector<uint32_t> out(16);
        GPU_EncodeDXT(c.format, (const uint8_t*)bgra.data(), 4, 4, block.data());
        GPU_DecodeDXT(c.format, block.data(), 4, 4, (uint8_t*)out.data());
        for (uint32_t i = 0; i < 16; i++)
        {
            // The channels are converted to int before subtracting; an unsigned difference would
            // wrap when the decoded value is the smaller one.
            int da = (int)(out[i] >> 24) - (int)(bgra[i] >> 24), dr = (int)(out[i] >> 16 & 255) - (int)(bgra[i] >> 16 & 255);
            EXPECT_LE(std::abs(da), c.alphaTolerance) << "format " << c.format << " texel " << i;
            // The half step of 40 plus one for rounding.
            EXPECT_LE(std::abs(dr), 41) << "format " << c.format << " texel " << i;
        }
    }
    Bytes block(8);
    std::vector<uint32_t> out(16);
    GPU_EncodeDXT(GPU_FMT_DXT1, (const uint8_t*)bgra.data(), 4, 4, block.data());
    GPU_DecodeDXT(GPU_FMT_DXT1, block.data(), 4, 4, (uint8_t*)out.data());
    // Alpha is 17 * i, so texels 0 to 7 (at most 119) must decode to all zero bits, colour
    // included, and texels 8 to 15 (from 136) must not.
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(out[i] == 0, (bgra[i] >> 24) < 128) << "texel " << i << " decoded " << out[i];
}

// ---------------------------------------------------------------------------
// Matrices.

namespace
{
// Values are given row by row and copied straight over the 4x4 array, so the list must hold
// exactly sixteen.
GPU_Matrix Mat(std::initializer_list<float> v)
{
    GPU_Matrix m;
    std::copy(v.begin(), v.end(), &m.m[0][0]);
    return m;
}

// A tolerance of 0 demands equal values, which suits the products of small whole numbers and the
// check for an untouched output.
void ExpectNear(const GPU_Matrix& a, const GPU_Matrix& b, float tol, const char* what)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << what << " [" << r << "][" << c << "]";
}
} // namespace

TEST(GpuMatrix, MultiplyTransposeAndInverse)
{
    // Translation sits in the last row, so points are row vectors and a x b applies a first. The
    // last row shows it: (1, 2, 3) turned by b is (-2, 1, 3), and adding (5, 6, 7) gives (3, 7,
    // 10). Swapped operands would give other numbers.
    GPU_Matrix a = Mat({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    GPU_Matrix b = Mat({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    GPU_Matrix ab, expected = Mat({0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 3, 7, 10, 1});
    GPU_MatrixMultiply(&ab, &a, &b);
    ExpectNear(ab, expected, 0, "a x b");
    // The output is also the first operand, so the multiply must not overwrite elements it still
    // has to read.
    GPU_MatrixMultiply(&a, &a, &b); // in place
    ExpectNear(a, expected, 0, "a x b in place");

    GPU_Matrix t;
    GPU_MatrixTranspose(&t, &expected);
    EXPECT_EQ(t.m[0][3], 3.0f);
    EXPECT_EQ(t.m[3][0], 0.0f);

    const GPU_Matrix general[] = {Mat({1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 3, 1, 2, 1}),
                                  Mat({0.5f, -1, 0, 2, 3, 0.25f, 1, 0, 0, 2, -3, 1, 1, 1, 1, 1}), expected};
    for (const GPU_Matrix& m : general)
    {
        GPU_Matrix inv, id, product;
        float det = 0;
        ASSERT_NE(GPU_MatrixInverse(&inv, &det, &m), nullptr);
        GPU_MatrixMultiply(&product, &m, &inv);
        ExpectNear(product, *GPU_MatrixIdentity(&id), 1e-5f, "m x inverse");
    }
    // Starts at a nonzero value so that the 0 checked below must have been written by the failing
    // call.
    float det = 1;
    // The second row is twice the first, so there is no inverse. The output is preloaded with a
    // known matrix to show that a failed call returns null and leaves it alone.
    GPU_Matrix singular = Mat({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}), out = expected;
    EXPECT_EQ(GPU_MatrixInverse(&out, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    ExpectNear(out, expected, 0, "untouched on failure");
    GPU_Matrix diag = Mat({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    GPU_MatrixInverse(&out, &det, &diag);
    EXPECT_EQ(det, 24.0f);
}

TEST(GpuMatrix, LookAtAndOrthoPlacePointsWhereExpected)
{
    // The shadow view: from 10 below the object, looking up at it, y up.
    GPU_Vector3 eye = {1, 2, -7}, at = {1, 2, 3}, up = {0, 1, 0};
    GPU_Matrix view, proj, both;
    GPU_MatrixLookAtRH(&view, &eye, &at, &up);
    // Width 4, height 2, near distance 5 and far distance 15.
    GPU_MatrixOrthoRH(&proj, 4, 2, 5, 15);
    // View comes first in the product, since points are row vectors multiplied from the left.
    GPU_MatrixMultiply(&both, &view, &proj);
    struct
    {
        GPU_Vector3 world, expected;
    } cases[] = {
        {{1, 2, -7}, {0, 0, 0}},      // the eye: view space origin (before projection)
        {{1, 2, 3}, {0, 0, -10}},     // the target: straight ahead down -z
        {{1, 3, 3}, {0, 1, -10}},     // up stays up
        {{2, 2, 3}, {-1, 0, -10}},    // looking along +z world, world +x is view -x
    };
    for (auto& c : cases)
    {
        GPU_Vector3 v;
        GPU_Vec3TransformCoord(&v, &c.world, &view);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
    }
    // Depth runs from 0 at the near plane to 1 at the far one: z -2 is 5 ahead of the eye and z 8
    // is 15 ahead. The third point is 10 ahead, halfway, hence 0.5; its view x of 1 is half of the
    // half width 2, and its y of 1 reaches the half height 1.
    struct
    {
        GPU_Vector3 world, clip;
    } clip[] = {{{1, 2, -2}, {0, 0, 0}}, {{1, 2, 8}, {0, 0, 1}}, {{0, 3, 3}, {0.5f, 1, 0.5f}}};
    for (auto& c : clip)
    {
        GPU_Vector3 v;
        GPU_Vec3TransformCoord(&v, &c.world, &both);
        EXPECT_NEAR(v.x, c.clip.x, 1e-5f);
        EXPECT_NEAR(v.y, c.clip.y, 1e-5f);
        EXPECT_NEAR(v.z, c.clip.z, 1e-5f);
    }
    // The view matrix also moves points by -7 in z, so transforming this as a point would give -10
    // instead of -3.
    GPU_Vector3 dir = {0, 0, 3}, n;
    GPU_Vec3TransformNormal(&n, &dir, &view);
    EXPECT_NEAR(n.z, -3.0f, 1e-6f); // no translation for directions
    // Input and output are the same vector, so normalizing in place has to work.
    GPU_Vec3Normalize(&n, &n);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    // A zero vector has no direction; the result must be 0, not the NaN that dividing by its
    // length would produce.
    GPU_Vector3 zero = {0, 0, 0};
    GPU_Vec3Normalize(&n, &zero);
    EXPECT_EQ(n.x, 0.0f);
}

TEST(GpuUtil, ResultNamesForTheLogLine)
{
    // The names are compared as exact text. The last value matches none of the listed codes and
    // must still yield a string, so a caller can log it without checking for null.
    const struct
    {
        GPU_Result r;
        const char* name;
    } cases[] = {{GPU_OK, "S_OK"},
                 {GPU_E_FAIL, "E_FAIL"},
                 {GPU_E_OUTOFMEMORY, "E_OUTOFMEMORY"},
                 {GPU_E_INVALIDCALL, "D3DERR_INVALIDCALL"},
                 {GPU_E_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
                 {GPU_E_DEVICELOST, "D3DERR_DEVICELOST"},
                 {GPU_E_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
                 {GPU_E_INVALIDDATA, "D3DXERR_INVALIDDATA"},
                 {(GPU_Result)0x12345678, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GPU_GetErrorName(c.r), c.name) << std::hex << c.r;
}
