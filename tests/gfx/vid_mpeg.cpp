// The video-texture adapter: pictures in order and the loop, the option
// bits' choice of pictures, grey and colour texels, row order and the colour
// cube's red and blue, refused streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/VIDmpeg.h"
#include "platform/mpeg2/MPG2decoder.h"
#include "support/MpegClips.h"
#include "support/TestSupport.h"

namespace
{
// Runs the video-texture adapter on small clips encoded once for the whole suite and compares the
// texels it writes with values worked out here. A test puts a clip into the shared in-memory
// source, opens the adapter on a record holding the read and rewind callbacks, then asks for one
// picture per call and reads the result back from that record. The callbacks carry no user
// argument, which is why the byte source is global. The last test also runs a second decoder over
// the same bytes as a reference.
kootest::MemorySource g_Source;

int32_t Read(uint8_t* buffer)
{
    return g_Source.Read(buffer);
}
void Rewind()
{
    // Going back to position 0 is enough to replay the clip, which the loop after the last picture
    // relies on.
    g_Source.position = 0;
}

VID_tdst_MpegSource MakeSource(uint32_t options)
{
    VID_tdst_MpegSource source{};
    source.ul_Options = options;
    source.pfn_Read = Read;
    source.pfn_Rewind = Rewind;
    return source;
}

class VideoTexture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new kootest::TempDir;
        // The kind serves both as file suffix and as output format, so the grey clips exist as a
        // bare video stream and wrapped in a program stream.
        for (const char* kind : {"mpeg2video", "mpeg"})
        {
            ASSERT_TRUE(kootest::MakeMpeg(*s_Dir / (std::string("grey3.") + kind), kootest::GreyGraph(3), kind));
            ASSERT_TRUE(kootest::MakeMpeg(*s_Dir / (std::string("grey6.") + kind), kootest::GreyGraph(6), kind));
        }
        // Top half red, bottom half black.
        ASSERT_TRUE(kootest::MakeMpeg(*s_Dir / "red.m2v",
                                      "color=c=red:s=32x32:r=30:d=0.099,format=yuv420p,"
                                      "geq=lum='if(lt(Y,16),lum(X,Y),16)':cb='if(lt(Y,8),cb(X,Y),128)':"
                                      "cr='if(lt(Y,8),cr(X,Y),128)'",
                                      "mpeg2video"));
        ASSERT_TRUE(kootest::MakeMpeg(*s_Dir / "grey.ts", kootest::GreyGraph(3), "mpegts"));
        // Colourful, 40 wide: whole blocks of 16 columns and a rest of 8.
        ASSERT_TRUE(kootest::MakeMpeg(*s_Dir / "colours.m2v", "testsrc=s=40x24:r=30:d=0.099,format=yuv420p",
                                      "mpeg2video"));
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so a stream left open does not reach the next test.
        // The case loops inside the tests open again without closing in between.
        VID_MpegClose();
    }
    static kootest::TempDir* s_Dir;
};
kootest::TempDir* VideoTexture::s_Dir = nullptr;

TEST_F(VideoTexture, ThreePicturesInOrderThenTheLoop)
{
    for (const char* kind : {"mpeg2video", "mpeg"})
    {
        g_Source = {kootest::ReadFile(*s_Dir / (std::string("grey3.") + kind)), 0};
        // VID_MpegDecodeNext takes no argument and reports through this record, so the record has
        // to live until the last decode call on it.
        VID_tdst_MpegSource source = MakeSource(VID_C_MpegGrey);
        ASSERT_EQ(0, VID_MpegOpen(&source)) << kind;
        EXPECT_EQ(32, source.i_Width);
        EXPECT_EQ(32, source.i_Height);
        EXPECT_EQ(30.0f, source.f_FrameRate);
        EXPECT_EQ(-1, source.i_Reserved);
        // A grey has the same value in red, green and blue and a top byte of 0; the three levels
        // differ, so a picture out of order is noticed.
        const uint32_t expected[] = {0x00404040, 0x00808080, 0x00C0C0C0};
        for (int call = 0; call < 3; call++)
        {
            EXPECT_EQ(0, VID_MpegDecodeNext());
            EXPECT_EQ(call + 1, source.i_DecodeCalls);
            ASSERT_NE(nullptr, source.pul_Texels) << kind << " call " << call;
            EXPECT_EQ(expected[call], source.pul_Texels[0]) << kind << " call " << call;
            EXPECT_EQ(expected[call], source.pul_Texels[32 * 32 - 1]) << kind << " call " << call;
        }
        // The end of the clip takes a call of its own: the fourth call returns 1 without texels,
        // and the fifth starts over with the first picture.
        EXPECT_EQ(1, VID_MpegDecodeNext()) << kind;
        EXPECT_EQ(nullptr, source.pul_Texels);
        EXPECT_EQ(0, VID_MpegDecodeNext());
        ASSERT_NE(nullptr, source.pul_Texels);
        EXPECT_EQ(expected[0], source.pul_Texels[0]) << kind;
    }
}

TEST_F(VideoTexture, OptionsChooseThePicturesShown)
{
    // Six pictures in display order: I B P B I P.
    struct Case
    {
        uint32_t options;
        const char* shown;  // per call: 1 texels stored, 0 none
    } cases[] = {
        {VID_C_MpegGrey, "111111"},
        {VID_C_MpegGrey | 1u << 1, "101011"},          // no B pictures
        {VID_C_MpegGrey | 1u << 2, "100010"},          // I pictures only
        {VID_C_MpegGrey | 1u << 2 | 1u << 3, "000010"}, // every 2nd I picture
        {VID_C_MpegGrey | 1u << 4, "000000"},          // every 4th: none among two
        {VID_C_MpegGrey | VID_C_MpegNone, "000000"},
    };
    for (const Case& c : cases)
    {
        g_Source = {kootest::ReadFile(*s_Dir / "grey6.mpeg2video"), 0};
        VID_tdst_MpegSource source = MakeSource(c.options);
        ASSERT_EQ(0, VID_MpegOpen(&source));
        std::string shown;
        for (int call = 0; call < 6; call++)
        {
            EXPECT_EQ(0, VID_MpegDecodeNext());
            shown += source.pul_Texels ? '1' : '0';
        }
        EXPECT_EQ(c.shown, shown) << "options " << std::hex << c.options;
        EXPECT_EQ(1, VID_MpegDecodeNext()) << "options " << std::hex << c.options;
    }
}

TEST_F(VideoTexture, ColourTexelsRowOrderAndRedBlueExchange)
{
    struct Case
    {
        uint32_t options;
        // Where the red half should end up and in which byte; 0xC00 has to act as both flags at
        // once.
        bool bottomUp, swapped;
    } cases[] = {{0, false, false}, {VID_C_MpegBottomUp, true, false}, {VID_C_MpegSwapRB, false, true},
                 {0xC00, true, true}};
    for (const Case& c : cases)
    {
        g_Source = {kootest::ReadFile(*s_Dir / "red.m2v"), 0};
        VID_tdst_MpegSource source = MakeSource(c.options);
        ASSERT_EQ(0, VID_MpegOpen(&source));
        ASSERT_EQ(0, VID_MpegDecodeNext());
        ASSERT_NE(nullptr, source.pul_Texels);
        // Averages over a 4 x 4 dither block of the first and the last rows.
        auto average = [&](int row, int shift) {
            // Dithering shifts neighbouring texels by different amounts, so one texel says little;
            // these 16 cover the pattern once. The shift binds tighter than the mask, which leaves
            // a single 8-bit channel.
            int sum = 0;
            for (int y = row; y < row + 4; y++)
                for (int x = 8; x < 12; x++) sum += int(source.pul_Texels[y * 32 + x] >> shift & 0xFF);
            return sum / 16;
        };
        // The picture's top half is red, so bottom-up order moves it to the texture's last rows,
        // 28 to 31, and the black half to rows 0 to 3.
        int redRow = c.bottomUp ? 28 : 0, blackRow = c.bottomUp ? 0 : 28;
        // Red normally lies in bits 16 to 23 and blue in bits 0 to 7; after the exchange the
        // strong channel is read at shift 0.
        int high = average(redRow, c.swapped ? 0 : 16), low = average(redRow, c.swapped ? 16 : 0);
        EXPECT_GT(high, 120) << std::hex << c.options;
        EXPECT_LT(low, 60) << std::hex << c.options;
        EXPECT_LT(average(blackRow, 16), 40) << std::hex << c.options;
        EXPECT_EQ(0u, source.pul_Texels[0] >> 24);
    }
}

TEST_F(VideoTexture, OtherStreamsLeaveTheTextureBlank)
{
    struct Case
    {
        const char* what;
        // Zero bytes are part of the data, so the start-code case gives its length of 4
        // explicitly; taken as a C string it would be empty.
        std::string bytes;
    } cases[] = {
        {"transport stream", kootest::ReadFile(*s_Dir / "grey.ts")},
        {"unknown start code", std::string("\0\0\1\xB8", 4) + std::string(64, '\0')},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        g_Source = {c.bytes, 0};
        VID_tdst_MpegSource source = MakeSource(0xC00);
        // Open fails, yet the calls after it return 0 with null texels and not the 1 that marks an
        // end, so a caller that only polls sees a blank texture.
        EXPECT_EQ(-1, VID_MpegOpen(&source)) << c.what;
        for (int call = 0; call < 3; call++)
        {
            EXPECT_EQ(0, VID_MpegDecodeNext()) << c.what;
            EXPECT_EQ(nullptr, source.pul_Texels) << c.what;
        }
    }
}

TEST_F(VideoTexture, PicturesOfANewSizeMidStreamAreNotShown)
{
    kootest::TempDir dir;
    ASSERT_TRUE(kootest::MakeMpeg(dir / "small.m2v", kootest::GreyGraph(3, 16), "mpeg2video"));
    ASSERT_TRUE(kootest::MakeMpeg(dir / "large.m2v", kootest::GreyGraph(3, 64), "mpeg2video"));
    // A 32 x 32 sequence followed by a 64 x 64 one, then a 16 x 16 one.
    g_Source = {kootest::ReadFile(*s_Dir / "grey3.mpeg2video") + kootest::ReadFile(dir / "large.m2v") +
                    kootest::ReadFile(dir / "small.m2v"),
                0};
    VID_tdst_MpegSource source = MakeSource(0xC00);
    ASSERT_EQ(0, VID_MpegOpen(&source));
    std::string shown;
    int result = 0;
    // The three sequences hold nine pictures; the bound of 20 stops the loop should the end not be
    // reported.
    for (int call = 0; call < 20 && result == 0; call++)
    {
        result = VID_MpegDecodeNext();
        if (result == 0) shown += source.pul_Texels ? '1' : '0';
    }
    EXPECT_EQ(1, result);
    // The first sequence's pictures show (the decoder may drop the one at the
    // change); none of the other sizes does.
    EXPECT_EQ("11", shown.substr(0, 2));
    // Characters 0 to 2 stand for the 32 x 32 pictures, so the last 1 may not come after index 2.
    // Pictures of the other sizes still use up calls, hence the six characters or more.
    EXPECT_LT(shown.find_last_of('1'), 3u) << shown;
    EXPECT_GE(shown.size(), 6u) << shown;
    EXPECT_EQ(32, source.i_Width);
}

}  // namespace

namespace
{
int32_t ReadPlanes(uint8_t* buffer, void* user)
{
    // The source comes through the user pointer, so the reference decoder has its own read
    // position and does not disturb the adapter reading g_Source.
    return static_cast<kootest::MemorySource*>(user)->Read(buffer);
}
void RewindPlanes(void* user)
{
    static_cast<kootest::MemorySource*>(user)->position = 0;
}

// The dithered texel of one pixel by the plain formula: 4 x 4 ordered-dither offset
// o added to the luminance (15 steps of 18) and to the halved chroma (four
// steps of 16 from 40), the cube colour at the steps' centres.
uint32_t ExpectedTexel(int Y, int U, int V, int o)
{
    // Adding 0.5 before the cast drops the fraction rounds to the nearest integer. The clamp has
    // to come before the cast, since converting a negative float such as -20 to an unsigned type
    // is undefined.
    auto clamp = [](float value) { return uint32_t(std::clamp(value + 0.5f, 0.0f, 255.0f)); };
    // The cap matters at the top of the range: 255 + 15 = 270 would give step 15, one beyond the
    // last.
    int y = std::min(14, (Y + o) / 18);
    // Neutral chroma 128 falls on two steps: offset 0 gives (64 - 40) / 16 = 1 and offset 8 gives
    // 32 / 16 = 2. The clamp covers both ends, -40 / 16 = -2 and 102 / 16 = 6.
    int u = std::clamp((U / 2 + o - 40) / 16, 0, 3), v = std::clamp((V / 2 + o - 40) / 16, 0, 3);
    float L = 1.164f * (float(y * 18 + 9) - 16.0f);
    float Cb = float(81 + 32 * u) - 128.0f, Cr = float(81 + 32 * v) - 128.0f;
    // With Y, U and V at 128 and offset 0, L is 1.164 x 119 = 138.5 and Cb and Cr are -15, which
    // gives red 115, green 157 and blue 108, or 0x00739D6C.
    return clamp(L + 1.596f * Cr) << 16 | clamp(L - 0.391f * Cb - 0.813f * Cr) << 8 | clamp(L + 2.018f * Cb);
}
}  // namespace

TEST_F(VideoTexture, DitheredTexelsFollowTheDecodedPlanes)
{
    static const int kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    kootest::MemorySource planes{kootest::ReadFile(*s_Dir / "colours.m2v"), 0};
    MPG2_tdst_Decoder* decoder = MPG2_Open(ReadPlanes, RewindPlanes, &planes, nullptr);
    ASSERT_NE(nullptr, decoder);
    g_Source = {kootest::ReadFile(*s_Dir / "colours.m2v"), 0};
    VID_tdst_MpegSource source = MakeSource(0);
    ASSERT_EQ(0, VID_MpegOpen(&source));
    for (int picture = 0; picture < 3; picture++)
    {
        ASSERT_EQ(0, VID_MpegDecodeNext());
        ASSERT_NE(nullptr, source.pul_Texels);
        const MPG2_tdst_State* state = MPG2_GetState(decoder);
        ASSERT_EQ(40, state->i_Width);
        int mismatches = 0, distinct = 0;
        for (int row = 0; row < 24; row++)
            for (int x = 0; x < 40; x++)
            {
                // Rows are found by the planes' strides, which need not equal the width. The
                // chroma planes have half the size each way, so a 2 x 2 group of pixels shares one
                // U and one V.
                int Y = state->apuc_Planes[0][row * state->ai_Strides[0] + x];
                int U = state->apuc_Planes[1][row / 2 * state->ai_Strides[1] + x / 2];
                int V = state->apuc_Planes[2][row / 2 * state->ai_Strides[2] + x / 2];
                uint32_t expected = ExpectedTexel(Y, U, V, kDither[row & 3][x & 3]);
                // Counted and not asserted one by one, so a wrong picture gives one message and
                // not up to 960.
                mismatches += source.pul_Texels[row * 40 + x] != expected;
                distinct += expected != ExpectedTexel(Y, U, V, 0);
            }
        EXPECT_EQ(0, mismatches) << "picture " << picture;
        EXPECT_GT(distinct, 0);  // the offsets matter in this picture
        // MPG2_Open already leaves the first picture decoded, so the reference steps on only twice
        // for three pictures. Its 1 means that a picture came, whereas 1 from VID_MpegDecodeNext
        // means the end.
        if (picture < 2)
        {
            ASSERT_EQ(1, MPG2_NextPicture(decoder));
        }
    }
    MPG2_Close(decoder);
}
