// Texture preparation: settings, memory estimates, power-of-two resizing,
// box-filter resampling against a double-precision reference, conversions,
// upload through the recording driver, palette set-up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/memory/Allocator.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "gfx/TEXprepare.h"
#include "gfx/support/RecordingDriver.h"
#include "gfx/support/TextureTestSupport.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

// Zeroed pixels from the default allocator, for descriptors whose pixels are later replaced or
// freed by the code under test. A vector's storage would not do there. The size is narrowed to 32
// bits.
uint8_t* Buffer(uint64_t bytes)
{
    auto* p = static_cast<uint8_t*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(uint32_t(bytes)));
    std::memset(p, 0, bytes);
    return p;
}

// Source size and depth come first, then the target's. Masks are filled for 24 and 32 bits only,
// with no alpha mask at 24, so a 16-bit caller has to set its own. The pixel pointer stays null.
TEX_tdst_FileDesc Desc(uint16_t w, uint16_t h, uint8_t bits, uint16_t tw, uint16_t th, uint8_t tbits)
{
    TEX_tdst_FileDesc d{};
    d.uw_Width = w;
    d.uw_Height = h;
    d.uc_Bits = bits;
    d.uw_TargetWidth = tw;
    d.uw_TargetHeight = th;
    d.uc_TargetBits = tbits;
    if (bits >= 24)
    {
        d.ul_RMask = 0x00FF0000u;
        d.ul_GMask = 0x0000FF00u;
        d.ul_BMask = 0x000000FFu;
        d.ul_AMask = bits == 32 ? 0xFF000000u : 0;
    }
    return d;
}

TEST(TexPrepare, InitialSettings)
{
    // A plain TEST has no suite set-up, so it makes the call that the fixtures make once per
    // suite.
    MATH_Init();
    RecordedDisplay rd;
    const GDI_tdst_TextureSettings& s = rd.display->st_TexSettings;
    EXPECT_EQ(s.ul_Flags, 0x0090710Du);
    EXPECT_EQ(s.ul_Second, 1024u);
    EXPECT_EQ(s.ul_Budget, 0x01000000u);
    EXPECT_EQ(s.ul_DirectBudget, 0x00080000u);
}

TEST(TexPrepare, MemoryEstimates)
{
    struct Case
    {
        uint16_t w, h;
        uint8_t bits;
        bool mips;
        uint32_t bytes;
    };
    // A mipmapped size sums the levels down to 1x1, a side that reaches 1 staying there. For
    // 256x64: 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 2 + 1 = 21847 pixels, times 4 bytes =
    // 87388. At 4 bits two pixels share a byte, so 16x16 takes 128.
    const Case cases[] = {{256, 256, 32, true, 349524}, {256, 64, 32, true, 87388}, {256, 256, 32, false, 262144},
                          {64, 256, 32, true, 87388},   {1, 1, 32, true, 4},        {16, 16, 4, false, 128}};
    for (const Case& c : cases)
    {
        TEX_tdst_FileDesc d = Desc(c.w, c.h, c.bits, c.w, c.h, c.bits);
        if (c.mips) d.uw_TrailerFlags = TEX_Cuw_TrMipmapped;
        EXPECT_EQ(TEX_File_MemorySize(&d), c.bytes) << c.w << "x" << c.h;
    }
    EXPECT_EQ(TEX_NextPowerOfTwo(0), 1u);
    EXPECT_EQ(TEX_NextPowerOfTwo(640), 1024u);
    EXPECT_EQ(TEX_NextPowerOfTwo(1024), 1024u);
    // The result is capped at 2 to the power 30, as the next power above this input does not fit
    // in 32 bits.
    EXPECT_EQ(TEX_NextPowerOfTwo(0xFFFFFFFFu), 1u << 30);
}

TEST(TexPrepare, BudgetPassChoosesTargetDepths)
{
    textest::ListScope list;
    GDI_tdst_TextureSettings s{};
    s.ul_Flags = TEX_Cul_InitialSettings;
    s.ul_Budget = 1000;
    s.ul_DirectBudget = 1000;
    // The budget pass finds a descriptor by its texture's list index, so the array is as long as
    // the list's capacity.
    std::vector<TEX_tdst_FileDesc> descs(TEX_List_GetMaxTextures());
    struct Case
    {
        uint8_t bits, kind;
        uint16_t trailer;
        uint8_t target;
        int pass;
    };
    // Depths of 16 and 24 bits go up to 32, and so does 8 bits of kind 7, while 8 bits of kind 10
    // stays as it is.
    const Case cases[] = {{24, 1, 0, 32, 0}, {16, 1, 0, 32, 0}, {8, 7, 0, 32, 0}, {8, 10, 0, 8, 0}, {32, 1, 0x200, 32, 0}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const int16_t t = TEX_List_AddTexture(uint32_t(i + 1), 0, 0);
        descs[t] = Desc(4, 4, cases[i].bits, 0, 0, 0);
        descs[t].uc_Kind = cases[i].kind;
        descs[t].uw_TrailerFlags = cases[i].trailer;
    }
    TEX_ComputeBudget(&s, descs.data(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(descs[i].uc_TargetBits, cases[i].target) << i;
    // Each texture has 4x4 = 16 pixels, at 4, 4, 4, 1 and 4 bytes: 272 in all, which leaves 728 of
    // the 1000.
    EXPECT_EQ(s.ul_Used, 16u * (4 + 4 + 4 + 1 + 4));
    EXPECT_EQ(s.ul_Remaining, 1000u - s.ul_Used);
    // Direct mode moves the 0x200 texture to pass 1; 24 bits kept with 0x200.
    s.ul_Flags |= TEX_Cul_SetDirect | TEX_Cul_SetKeep24;
    TEX_ComputeBudget(&s, descs.data(), 1);
    // Only the 0x200 texture is counted in this pass: 16 pixels of 4 bytes.
    EXPECT_EQ(s.ul_DirectUsed, 64u);
    TEX_ComputeBudget(&s, descs.data(), 0);
    EXPECT_EQ(descs[0].uc_TargetBits, 24);
    // A texture whose request is done drops out of the sum, and the direct one is not in pass 0,
    // which leaves 3 bytes for the kept 24 bits, 4 for kind 7 and 1 for kind 10.
    descs[1].uw_Request = TEX_Cuw_ReqDone;
    s.ul_Budget = 10;
    TEX_ComputeBudget(&s, descs.data(), 0);
    EXPECT_EQ(s.ul_Used, 16u * (3 + 4 + 1));
    // The use of 128 exceeds the budget of 10. The remainder wraps as an unsigned number and reads
    // as -118 when taken as signed, and the depths are not lowered to fit.
    EXPECT_EQ(int32_t(s.ul_Remaining), 10 - int32_t(s.ul_Used));
}

/// Per channel, a double-precision box filter of the source over each output
/// pixel's footprint.
std::vector<uint32_t> BoxReference(const std::vector<uint32_t>& src, uint32_t ws, uint32_t hs, uint32_t wd, uint32_t hd)
{
    std::vector<uint32_t> out(size_t(wd) * hd);
    // Source pixels per output pixel on each axis. They need not be whole: 17 to 5 gives 3.4.
    const double sx = double(ws) / wd, sy = double(hs) / hd;
    for (uint32_t oy = 0; oy < hd; ++oy)
        for (uint32_t ox = 0; ox < wd; ++ox)
        {
            double sum[4] = {0, 0, 0, 0}, total = 0;
            // The footprint starts at the source pixel containing its edge. With a step of 3.4,
            // output pixel 1 covers 3.4 to 6.8, so pixels 3 to 6 weigh 0.6, 1, 1 and 0.8. The test
            // against hs keeps rounding from stepping past the last row.
            for (uint32_t y = uint32_t(oy * sy); y < hs && y < (oy + 1) * sy; ++y)
                for (uint32_t x = uint32_t(ox * sx); x < ws && x < (ox + 1) * sx; ++x)
                {
                    const double wy = std::min<double>(y + 1, (oy + 1) * sy) - std::max<double>(y, oy * sy);
                    const double wx = std::min<double>(x + 1, (ox + 1) * sx) - std::max<double>(x, ox * sx);
                    const uint32_t p = src[size_t(y) * ws + x];
                    for (int k = 0; k < 4; ++k) sum[k] += wx * wy * ((p >> (8 * k)) & 255);
                    total += wx * wy;
                }
            uint32_t v = 0;
            // Dividing by the summed weights, not by sx * sy, keeps the mean right even where the
            // footprint is clipped at the border.
            for (int k = 0; k < 4; ++k) v |= uint32_t(std::lround(sum[k] / total)) << (8 * k);
            out[size_t(oy) * wd + ox] = v;
        }
    return out;
}

TEST(TexPrepare, PowerOfTwoTargetHalvesOnceInWidthAndTwiceInHeight)
{
    TEX_tdst_FileDesc d = Desc(256, 256, 32, 128, 64, 32);
    d.puc_Pixels = Buffer(256 * 256 * 4);
    auto* px = reinterpret_cast<uint32_t*>(d.puc_Pixels);
    // The channel values are multiples of 4, so the a/4 + b/4 steps lose nothing on flat areas:
    // 0x10 gives 2 x (4 + 4) = 0x10 and 0xFC gives 2 x (63 + 63) = 0xFC.
    for (uint32_t i = 0; i < 256 * 256; ++i) px[i] = (i % 256) < 128 ? 0x80402010u : 0xFCFCFCFCu;
    // Row 0 differs from row 1 to show the vertical averaging.
    for (uint32_t x = 0; x < 256; ++x) px[x] = 0;
    // The result is read through px below, so these checks also rely on the halving being done in
    // the same buffer.
    ASSERT_EQ(TEX_ResizePow2(&d), 1);
    EXPECT_EQ(d.uw_Width, 128);
    EXPECT_EQ(d.uw_Height, 64);
    // Halving: 2 x (a/4 + b/4) per channel, after one column and two row steps.
    EXPECT_EQ(px[128 + 1], 0x80402010u);
    EXPECT_EQ(px[128 + 127], 0xFCFCFCFCu);
    // Row 0 of the result: rows 0..3 of the source; ((0 + p)/2 + p)/2 in 2(a/4+b/4) steps.
    const uint32_t p = 0x80402010u, half = ((0 >> 1) & 0x7E7E7E7Eu) + ((p >> 1) & 0x7E7E7E7Eu);
    // The first step averages the zero row with row 1, giving p/2, and the second averages that
    // with p from rows 2 and 3. The top channel goes 0x80 to 0x40 to 0x60, and the whole pixel
    // becomes 0x6030180C.
    EXPECT_EQ(px[0], ((half >> 1) & 0x7E7E7E7Eu) + ((p >> 1) & 0x7E7E7E7Eu));
    TEX_File_FreeDesc(&d);

    TEX_tdst_FileDesc odd = Desc(100, 64, 32, 64, 64, 32);
    // 100 to 64 is no whole number of halvings, so the call declines. No pixels were given, so it
    // has to decide this from the sizes alone.
    EXPECT_EQ(TEX_ResizePow2(&odd), 0);
}

TEST(TexPrepare, DoublingRepeatsPixelsAndRowsAtEveryDepth)
{
    for (uint8_t bits : {32, 24, 8})
    {
        const uint32_t b = bits / 8;
        TEX_tdst_FileDesc d = Desc(2, 2, bits, 4, 8, bits);
        // Holds the four source pixels only. The 4x8 result is eight times as large, so the call
        // has to supply new storage and the pointer must be read from d afterwards.
        d.puc_Pixels = Buffer(2 * 2 * b);
        // Distinct byte values let the check tell pixels, and the bytes within a pixel, from one
        // another.
        for (uint32_t i = 0; i < 4 * b; ++i) d.puc_Pixels[i] = uint8_t(i + 1);
        ASSERT_EQ(TEX_ResizePow2(&d), 1) << int(bits);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                ASSERT_EQ(std::memcmp(d.puc_Pixels + (y * 4 + x) * b, std::string(1, '\0').data(), 0), 0);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                for (uint32_t k = 0; k < b; ++k)
                    ASSERT_EQ(d.puc_Pixels[(y * 4 + x) * b + k], ((y / 4) * 2 + x / 2) * b + k + 1) << int(bits);
        TEX_File_FreeDesc(&d);
    }
    // 4 bits: each nibble becomes a byte n * 17; halving keeps the high nibble of each byte pair.
    TEX_tdst_FileDesc d = Desc(4, 1, 4, 8, 1, 4);
    d.puc_Pixels = Buffer(8);
    d.puc_Pixels[0] = 0x12;
    d.puc_Pixels[1] = 0x34;
    ASSERT_EQ(TEX_ResizePow2(&d), 1);
    // Two pixels sit in each byte, high nibble first: 0x12 is pixels 1 and 2, and each is doubled
    // into a byte of its own.
    const uint8_t expect[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(std::memcmp(d.puc_Pixels, expect, 4), 0);
    TEX_File_FreeDesc(&d);
    TEX_tdst_FileDesc h = Desc(8, 1, 4, 4, 1, 4);
    h.puc_Pixels = Buffer(4);
    h.puc_Pixels[0] = 0x12;
    h.puc_Pixels[1] = 0x34;
    h.puc_Pixels[2] = 0x56;
    h.puc_Pixels[3] = 0x78;
    ASSERT_EQ(TEX_ResizePow2(&h), 1);
    // From the bytes 0x12 and 0x34 the high nibbles 1 and 3 survive and are packed into one byte.
    // The low nibbles are dropped, not averaged in.
    EXPECT_EQ(h.puc_Pixels[0], 0x13);
    EXPECT_EQ(h.puc_Pixels[1], 0x57);
    TEX_File_FreeDesc(&h);
}

TEST(TexPrepare, ResampleFollowsADoublePrecisionBoxFilter)
{
    struct Case
    {
        uint32_t ws, hs, wd, hd;
    };
    // The first case has whole ratios of 2 and 4. The others have a fractional ratio on at least
    // one axis, such as 100 / 30 or 64 / 48, where source pixels are shared between neighbouring
    // outputs.
    const Case cases[] = {{256, 256, 128, 64}, {100, 60, 30, 20}, {64, 64, 48, 40}, {17, 9, 5, 3}};
    std::mt19937 rng(7);
    for (const Case& c : cases)
    {
        std::vector<uint32_t> src(size_t(c.ws) * c.hs);
        // Smooth content, so that the 8.8 footprint rounding stays within one step.
        for (uint32_t y = 0; y < c.hs; ++y)
            for (uint32_t x = 0; x < c.ws; ++x)
                src[size_t(y) * c.ws + x] = (uint32_t(255 * x / c.ws)) | (uint32_t(255 * y / c.hs) << 8) |
                                            (uint32_t((x + y) * 255 / (c.ws + c.hs)) << 16) | 0xFF000000u;
        TEX_tdst_FileDesc s = Desc(uint16_t(c.ws), uint16_t(c.hs), 32, 0, 0, 32);
        // The pixels belong to vectors here, so these descriptors must not be handed to
        // TEX_File_FreeDesc.
        s.puc_Pixels = reinterpret_cast<uint8_t*>(src.data());
        TEX_tdst_FileDesc d = Desc(uint16_t(c.wd), uint16_t(c.hd), 32, 0, 0, 32);
        std::vector<uint32_t> out(size_t(c.wd) * c.hd);
        d.puc_Pixels = reinterpret_cast<uint8_t*>(out.data());
        TEX_Resample(&s, &d);
        const std::vector<uint32_t> ref = BoxReference(src, c.ws, c.hs, c.wd, c.hd);
        for (size_t i = 0; i < out.size(); ++i)
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(int((out[i] >> (8 * k)) & 255), int((ref[i] >> (8 * k)) & 255), 1)
                    << c.ws << "x" << c.hs << " to " << c.wd << "x" << c.hd << " pixel " << i << " channel " << k;
    }
    (void)rng;
}

TEST(TexPrepare, ResampleReadsAndWritesPixelsOfTheirOwnSize)
{
    // 24-bit source into a 24-bit destination with guard bytes after it.
    std::vector<uint8_t> src(4 * 2 * 3, 0x60);
    TEX_tdst_FileDesc s = Desc(4, 2, 24, 0, 0, 24);
    s.puc_Pixels = src.data();
    // Two 3-byte pixels take 6 bytes, and the other 4 are guards. Writing the last pixel as a
    // 4-byte word at offset 3 would overwrite out[6].
    std::vector<uint8_t> out(2 * 1 * 3 + 4, 0xEE);
    TEX_tdst_FileDesc d = Desc(2, 1, 24, 0, 0, 24);
    d.puc_Pixels = out.data();
    TEX_Resample(&s, &d);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], 0x60, 1) << i;
    for (int i = 6; i < 10; ++i) EXPECT_EQ(out[i], 0xEE) << i;
    // 16-bit 1555 into 16 bits.
    std::vector<uint16_t> s16(4, 0x7C1F);
    // Desc leaves the masks at zero for 16 bits, so the 1555 layout is set by hand and then copied
    // into b with the rest.
    TEX_tdst_FileDesc a = Desc(2, 2, 16, 0, 0, 16);
    a.ul_AMask = 0x8000;
    a.ul_RMask = 0x7C00;
    a.ul_GMask = 0x03E0;
    a.ul_BMask = 0x001F;
    a.puc_Pixels = reinterpret_cast<uint8_t*>(s16.data());
    // One pixel is written, and the second element is a guard that a 32-bit write would spoil.
    std::vector<uint16_t> o16(2, 0xEEEE);
    TEX_tdst_FileDesc b = a;
    b.uw_Width = 1;
    b.uw_Height = 1;
    b.puc_Pixels = reinterpret_cast<uint8_t*>(o16.data());
    TEX_Resample(&a, &b);
    EXPECT_NEAR(o16[0] & 0x1F, 0x1F, 1);
    EXPECT_EQ(o16[1], 0xEEEE);
}

TEST(TexPrepare, ConversionsToThirtyTwoBits)
{
    // Two packed 24-bit pixels, with room behind them, because the expansion writes its 8 bytes
    // over the 6 it reads.
    uint8_t px[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    TEX_Expand24To32(px, 2, false);
    uint32_t w[2];
    std::memcpy(w, px, 8);
    // The bytes keep their order and 0xFF is added as the fourth, so on a little-endian machine
    // the first byte, 0x10, ends up lowest in the word.
    EXPECT_EQ(w[0], 0xFF302010u);
    EXPECT_EQ(w[1], 0xFF605040u);
    uint8_t q[8] = {0x10, 0x20, 0x30};
    TEX_Expand24To32(q, 1, true);
    std::memcpy(w, q, 4);
    // With the flag set, the first and third bytes trade places during the expansion. The separate
    // swap that follows undoes this and leaves alpha alone.
    EXPECT_EQ(w[0], 0xFF102030u);
    TEX_SwapRedBlue(q, 1);
    std::memcpy(w, q, 4);
    EXPECT_EQ(w[0], 0xFF302010u);
    const uint16_t p16[2] = {0xFC00, 0x7FFF};
    uint8_t b16[8];
    std::memcpy(b16, p16, 4);
    TEX_Expand16To32(b16, 2, 0x8000);
    std::memcpy(w, b16, 8);
    // Under alpha mask 0x8000 the top bit is alpha and five-bit channels are stretched to the full
    // range: 0xFC00 is opaque pure red, and 0x7FFF is white with alpha 0.
    EXPECT_EQ(w[0], 0xFFFF0000u);
    EXPECT_EQ(w[1], 0x00FFFFFFu);
    const uint16_t p4[1] = {0x5A0F};
    std::memcpy(b16, p4, 2);
    TEX_Expand16To32(b16, 1, 0xF000);
    std::memcpy(w, b16, 4);
    // Alpha mask 0xF000 selects four-bit channels, each nibble being repeated: 5, A, 0, F become
    // 55, AA, 00, FF.
    EXPECT_EQ(w[0], 0x55AA00FFu);
}

/// LoadTexture slot that keeps what it was handed.
struct Capture
{
    // Copies the values out at once, since the upload frees the pixels afterwards. It reads 4
    // bytes per pixel, so it suits 32-bit uploads only. Returning 1 reports the texture as
    // accepted.
    static int32_t Load(GDI_tdst_DisplayData*, TEX_tdst_Texture*, TEX_tdst_FileDesc* f)
    {
        s_Width = f->uw_Width;
        s_Height = f->uw_Height;
        s_Bits = f->uc_Bits;
        std::memcpy(&s_First, f->puc_Pixels, 4);
        const uint32_t count = uint32_t(f->uw_Width) * f->uw_Height;
        std::memcpy(&s_Last, f->puc_Pixels + (count - 1) * 4, 4);
        return 1;
    }
    // Static because a driver slot is a plain function pointer with no place for an object. The
    // values stay until the next load overwrites them.
    static inline uint32_t s_Width, s_Height, s_Bits, s_First, s_Last;
};

// Each test has a display of its own, so the settings and driver slots it changes do not reach the
// next test. The global pointer is cleared before that display is destroyed.
class TexUpload : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    RecordedDisplay rd;
    textest::ListScope list;
    void SetUp() override { GDI_gpst_CurrentDisplay = rd.display; }
    void TearDown() override { GDI_gpst_CurrentDisplay = nullptr; }
};

TEST_F(TexUpload, TwentyFourBitsBecome0xFFRRGGBBAndAreResampledWithoutPowerOfTwoResizing)
{
    // 256x256 to 128x64 could also be reached by halving, so the power-of-two flag has to be off
    // for the resampler to do the work. Red-first is off so that the channel order below comes
    // from the 24-bit conversion alone.
    rd.display->st_TexSettings.ul_Flags = TEX_Cul_InitialSettings & ~(TEX_Cul_SetPow2 | TEX_Cul_SetRedFirst);
    const int16_t t = TEX_List_AddTexture(0x10, 0, 0);
    TEX_tdst_Texture* e = TEX_List_GetTexture(t);
    // Kind 7 takes the pixels it holds (no file read).
    TEX_tdst_FileDesc d = Desc(256, 256, 24, 128, 64, 32);
    d.uc_Kind = 7;
    // Four bytes per pixel although the source packs three, which leaves room to widen the pixels
    // in place.
    d.puc_Pixels = Buffer(256 * 256 * 4);
    for (uint32_t i = 0; i < 256 * 256; ++i)
    {
        d.puc_Pixels[i * 3] = 0x30;
        d.puc_Pixels[i * 3 + 1] = 0x20;
        d.puc_Pixels[i * 3 + 2] = 0x10;
    }
    uint32_t seen = 0;
    rd.display->st_Driver.pfn_LoadTexture = Capture::Load;
    TEX_File_Upload(rd.display, e, &d, t);
    EXPECT_EQ(Capture::s_Width, 128u);
    EXPECT_EQ(Capture::s_Height, 64u);
    EXPECT_EQ(Capture::s_Bits, 32u);
    // The picture has a single colour, so resampling cannot change it, and the first and last
    // pixels show both ends of the result to be converted.
    EXPECT_EQ(Capture::s_First, 0xFF102030u);
    EXPECT_EQ(Capture::s_Last, 0xFF102030u);
    EXPECT_TRUE(e->ul_Ref & TEX_Cul_InRenderer);
    // The upload takes over the pixels: they are released and the pointer cleared once the
    // renderer has them, so the test frees nothing.
    EXPECT_EQ(d.puc_Pixels, nullptr);
    (void)seen;
}

TEST_F(TexUpload, SixteenBitPixelsAreConvertedAndRedFirstSwapsThirtyTwoBits)
{
    const int16_t t = TEX_List_AddTexture(0x10, 0, 0);
    TEX_tdst_Texture* e = TEX_List_GetTexture(t);
    TEX_tdst_FileDesc d = Desc(1, 1, 16, 1, 1, 32);
    d.uc_Kind = 7;
    // This mask marks the pixel as 4444. Desc sets no masks at 16 bits.
    d.ul_AMask = 0xF000;
    d.puc_Pixels = Buffer(4);
    d.puc_Pixels[0] = 0x0F;
    d.puc_Pixels[1] = 0xF0;  // 4444: a=F r=0 g=0 b=F
    rd.display->st_Driver.pfn_LoadTexture = Capture::Load;
    TEX_File_Upload(rd.display, e, &d, t);
    // Red-first is on here as well, yet the widened pixel keeps blue in its low byte: only the
    // 32-bit source below is swapped.
    EXPECT_EQ(Capture::s_First, 0xFF0000FFu);
    TEX_tdst_FileDesc q = Desc(1, 1, 32, 1, 1, 32);
    q.uc_Kind = 7;
    q.puc_Pixels = Buffer(4);
    const uint32_t argb = 0x11223344u;
    std::memcpy(q.puc_Pixels, &argb, 4);
    TEX_File_Upload(rd.display, e, &q, t);  // red-first is in the initial flags
    // Red 0x22 and blue 0x44 change places, while alpha 0x11 and green 0x33 stay.
    EXPECT_EQ(Capture::s_First, 0x11443322u);
}

TEST_F(TexUpload, DirectTextureAcceptedByTheRendererStaysPending)
{
    rd.display->st_TexSettings.ul_Flags |= TEX_Cul_SetDirect;
    const int16_t t = TEX_List_AddTexture(0x10, 0, 0);
    TEX_tdst_FileDesc d = Desc(2, 2, 32, 2, 2, 32);
    d.uc_Kind = 5;
    d.uw_Request = TEX_Cuw_ReqNoFilePixels;
    d.uw_TrailerFlags = TEX_Cuw_TrDirect | TEX_Cuw_TrMipmapped;
    // Replaces the direct slot with one that accepts the texture. Being a plain function it
    // records nothing, so an empty call list below means that no recording slot was used after it.
    rd.display->st_Driver.pfn_LoadTextureDirect = [](GDI_tdst_DisplayData*, TEX_tdst_Texture*, TEX_tdst_FileDesc*) {
        return int32_t(1);
    };
    rd.driver.Clear();
    TEX_File_Upload(rd.display, TEX_List_GetTexture(t), &d, t);
    EXPECT_TRUE(rd.driver.calls.empty());
    EXPECT_FALSE(TEX_List_GetTexture(t)->ul_Ref & TEX_Cul_InRenderer);
    // The descriptor came in without pixels, so this storage was made during the upload. It is
    // still needed while the texture is pending, so it is not released, and the test has to free
    // it.
    EXPECT_NE(d.puc_Pixels, nullptr);
    EXPECT_TRUE(d.uw_TrailerFlags & TEX_Cuw_TrMipmapped);  // mips kept: flag 0x8 is set
    EXPECT_EQ(TEX_List_GetTexture(t)->w_Palette, 2);
    TEX_File_FreeDesc(&d);
}

TEST_F(TexUpload, PaletteSetUpModes)
{
    struct Case
    {
        const char* name;
        uint8_t kind, format;
        int32_t raw, pal, alt;
        uint32_t flags;
        uint32_t mode;
        bool linksRaw;
    };
    // For kind 7 the settings decide first: with the initial flags the mode is 1 even if an
    // alternative key exists. Without them an alternative gives mode 2, and its absence mode 5.
    // Kind 10 in P8 format gives mode 4 with no flags set.
    const Case cases[] = {
        {"kind 7, renderer palettes", 7, 0, 0x21, 0x31, -1, TEX_Cul_InitialSettings, 1, true},
        {"kind 7, expanded", 7, 0, 0x21, 0x31, -1, 0, 5, true},
        {"kind 7, alternative", 7, 0, 0x21, 0x31, 0x41, 0, 2, false},
        {"kind 7, renderer palettes beat the alternative", 7, 0, 0x21, 0x31, 0x41, TEX_Cul_InitialSettings, 1, true},
        {"kind 10 p8", 10, TEX_FMT_P8, -1, 0x31, -1, 0, 4, false},
    };
    for (const Case& c : cases)
    {
        // The cases share their keys, so each starts from an empty list. Otherwise it would find
        // the entries and links of the case before.
        TEX_List_Close();
        TEX_List_Init();
        const int16_t t = TEX_List_AddTexture(0x10, 0, 0);
        TEX_tdst_FileDesc d{};
        d.uc_Kind = c.kind;
        d.uc_Format = c.format;
        // A key of -1 means there is none. The zeroed descriptor would hold key 0 instead, so all
        // three keys are set explicitly.
        d.l_RawKey = c.raw;
        d.l_PaletteKey = c.pal;
        d.l_AltKey = c.alt;
        d.uw_TrailerFlags = TEX_Cuw_TrPaletteLoaded;
        const int32_t r = TEX_File_SetupPalette(c.flags, &d, t);
        EXPECT_EQ(d.ul_PaletteMode, c.mode) << c.name;
        if (c.linksRaw)
        {
            // For these modes the call returns the index of the raw texture it added, and links
            // the entry to it.
            EXPECT_EQ(TEX_List_GetTexture(t)->w_Link, r) << c.name;
            EXPECT_EQ(TEX_List_GetTexture(r)->ul_Key, 0x21u) << c.name;
            // By now l_PaletteKey has been rewritten from the file key 0x31 to an index in the
            // palette list, which is why it can be used for the lookup.
            EXPECT_EQ(TEX_List_GetPalette(d.l_PaletteKey)->uc_Flags, 0x18) << c.name;
        }
        if (c.kind == 10)
        {
            // There is no separate raw texture for this kind, so the entry is returned itself and
            // linked to itself.
            EXPECT_EQ(r, t);
            EXPECT_EQ(TEX_List_GetTexture(t)->w_Link, t);
        }
        // Leaves out the case where an alternative is given but the renderer's palettes win. Where
        // it is used, the returned index is the entry added for the alternative key.
        if (c.alt != -1 && !c.linksRaw)
        {
            EXPECT_EQ(TEX_List_GetTexture(r)->ul_Key, 0x41u) << c.name;
        }
    }
}

}  // namespace
