// The MPEG-2 decoder: both stream kinds give the pictures ffmpeg decodes, in
// display order with their coding types; other streams are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/mpeg2/MPG2decoder.h"
#include "support/MpegClips.h"
#include "support/TestSupport.h"

namespace
{
// The stream under test and the read position in it. Both callbacks work on this one source, so
// only one decoder can be open at a time.
kootest::MemorySource g_Source;

int32_t Read(uint8_t* buffer, void*)
{
    return g_Source.Read(buffer);
}
void Rewind(void*)
{
    g_Source.position = 0;
}

// The streams and the reference pictures are made once, in a folder that lives as long as the
// suite. All three streams come from the same picture source, so one reference serves both
// accepted kinds.
class Mpeg2Decoder : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new kootest::TempDir;
        // At 30 frames a second the frames start at 0, 1/30 and so on up to 5/30 = 0.167 s. A
        // length of 0.199 s stops just short of a seventh frame at 0.2 s, which gives exactly six.
        std::string graph = "testsrc=s=48x32:r=30:d=0.199,format=yuv420p";
        ASSERT_TRUE(kootest::MakeMpeg(*s_Dir / "a.m2v", graph, "mpeg2video"));
        ASSERT_TRUE(kootest::MakeMpeg(*s_Dir / "a.mpg", graph, "mpeg"));
        ASSERT_TRUE(kootest::MakeMpeg(*s_Dir / "a.ts", graph, "mpegts"));
        // The reference pictures: ffmpeg's decoding of the stream (kept for
        // the run under the stream's bytes).
        const std::string decode = "ffmpeg -v error -y -i \"" + (*s_Dir / "a.m2v") + "\" -f rawvideo -pix_fmt yuv420p";
        ASSERT_TRUE(kootest::CachedFile("decoded " + kootest::ReadFile(*s_Dir / "a.m2v"), *s_Dir / "a.yuv",
                                        [&](const std::string& path) {
                                            return std::system((decode + " \"" + path + "\"").c_str()) == 0;
                                        }));
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
    }
    static kootest::TempDir* s_Dir;
};
kootest::TempDir* Mpeg2Decoder::s_Dir = nullptr;

TEST_F(Mpeg2Decoder, BothStreamKindsGiveTheReferencePictures)
{
    std::string raw = kootest::ReadFile(*s_Dir / "a.yuv");
    // In yuv420p the two chroma planes have half the width and half the height: 1536 + 384 + 384 =
    // 2304 bytes a picture.
    const size_t pictureSize = 48 * 32 * 3 / 2;
    ASSERT_EQ(6 * pictureSize, raw.size());
    for (const char* name : {"a.m2v", "a.mpg"})
    {
        // The source must be filled before MPG2_Open, which already reads from it to find the
        // stream kind and the first picture.
        g_Source = {kootest::ReadFile(*s_Dir / name), 0};
        // 99 is a marker, so the check below also shows that a successful open writes the error
        // code.
        int32_t error = 99;
        MPG2_tdst_Decoder* decoder = MPG2_Open(Read, Rewind, nullptr, &error);
        ASSERT_NE(nullptr, decoder) << name;
        EXPECT_EQ(MPG2_C_Ok, error);
        // Fetched once and read again after each picture: the decoder updates the state behind
        // this pointer.
        const MPG2_tdst_State* state = MPG2_GetState(decoder);
        EXPECT_EQ(std::string(name) == "a.mpg" ? 1 : 0, state->i_SystemStream) << name;
        const int types[6] = {1, 3, 2, 3, 1, 2};  // display order
        for (int picture = 0; picture < 6; picture++)
        {
            // MPG2_Open has already decoded the first picture, so stepping begins with the second;
            // an extra call here would skip one.
            if (picture > 0)
            {
                ASSERT_EQ(1, MPG2_NextPicture(decoder)) << name << " " << picture;
            }
            EXPECT_EQ(48, state->i_Width);
            EXPECT_EQ(32, state->i_Height);
            // Chroma format 1 is 4:2:0, which matches the half-size planes compared below.
            EXPECT_EQ(1, state->i_ChromaFormat);
            EXPECT_EQ(1, state->i_ProgressiveSequence);
            EXPECT_EQ(types[picture], state->i_PictureCodingType) << name << " " << picture;
            const char* reference = raw.data() + picture * pictureSize;
            const int widths[3] = {48, 24, 24}, heights[3] = {32, 16, 16};
            for (int plane = 0; plane < 3; plane++)
            {
                for (int row = 0; row < heights[plane]; row++)
                {
                    // The reference is packed without gaps, while the decoder's rows are a stride
                    // apart. Comparing only the plane's width keeps padding at the end of a row
                    // out of the test.
                    bool same = std::memcmp(reference, state->apuc_Planes[plane] + row * state->ai_Strides[plane],
                                            size_t(widths[plane])) == 0;
                    ASSERT_TRUE(same) << name << " picture " << picture << " plane " << plane << " row " << row;
                    reference += widths[plane];
                }
            }
        }
        // After the sixth picture the answer is 0 for the end of the stream, not another picture.
        EXPECT_EQ(0, MPG2_NextPicture(decoder));
        MPG2_Close(decoder);
    }
}

TEST_F(Mpeg2Decoder, OtherStreamsAreRefused)
{
    struct Case
    {
        const char* what;
        // A std::string rather than a C string, because some cases begin with zero bytes; those
        // are built with an explicit length for the same reason.
        std::string bytes;
        int32_t error;
    } cases[] = {
        {"transport stream", kootest::ReadFile(*s_Dir / "a.ts"), MPG2_C_TransportStream},
        {"extension start code", std::string("\0\0\1\xB5\x10\x20", 6) + std::string(100, '\0'), MPG2_C_UnknownStartCode},
        {"no start code", std::string(3000, 'x'), MPG2_C_UnknownStartCode},
        {"empty", "", MPG2_C_BadStream},
        {"sequence header only", std::string("\0\0\1\xB3\x02\x00\x20\x13", 8), MPG2_C_BadStream},
        {"cut elementary stream", kootest::ReadFile(*s_Dir / "a.m2v").substr(0, 40), MPG2_C_BadStream},
    };
    for (const Case& c : cases)
    {
        g_Source = {c.bytes, 0};
        // Starting from 99 proves that each refusal writes its own code along with the null
        // decoder.
        int32_t error = 99;
        EXPECT_EQ(nullptr, MPG2_Open(Read, Rewind, nullptr, &error)) << c.what;
        EXPECT_EQ(c.error, error) << c.what;
    }
}

}  // namespace
