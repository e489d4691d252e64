// The movie writer of the tests and the demo builder: its Matroska movies
// play frame for frame in the player with their sound tracks, and its MPEG-2
// streams of both kinds decode picture for picture in display order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/movie/MOVencode.h"
#include "platform/movie/MOVplayer.h"
#include "platform/mpeg2/MPG2decoder.h"
#include "support/MpegClips.h"
#include "support/TestSupport.h"

namespace
{

// Frame n: red 20n, green 255 - 20n, blue 100 left of the middle, 200 right.
uint32_t Colour(uint32_t frame, uint32_t x, uint32_t width)
{
    uint32_t red = 20 * frame, green = 255 - 20 * frame, blue = x < width / 2 ? 100 : 200;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

void PaintColours(uint32_t frame, uint32_t* pixels, uint32_t width, uint32_t height, void*)
{
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) pixels[y * width + x] = Colour(frame, x, width);
}

// Frame n is a flat grey of 40 + 30n.
void PaintGrey(uint32_t frame, uint32_t* pixels, uint32_t width, uint32_t height, void*)
{
    uint32_t g = 40 + 30 * frame;
    std::fill(pixels, pixels + size_t(width) * height, 0xFF000000u | g << 16 | g << 8 | g);
}

kootest::MemorySource g_Source;

int32_t Read(uint8_t* buffer, void*)
{
    return g_Source.Read(buffer);
}
void Rewind(void*)
{
    g_Source.position = 0;
}

TEST(MovieWriter, MovieFramesAndTracksPlayBack)
{
    kootest::TempDir dir;
    std::string path = dir / "m.int";
    ASSERT_TRUE(MOV_WriteMovie(path.c_str(), 8, 32, 16, PaintColours, nullptr, {440, 880}));
    MOV_SetSoundSystem(nullptr);
    MOV_Movie* movie = MOV_Open(path.c_str(), 0);
    ASSERT_NE(nullptr, movie) << MOV_GetError();
    EXPECT_EQ(32u, movie->Width);
    EXPECT_EQ(16u, movie->Height);
    EXPECT_EQ(8u, movie->Frames);
    EXPECT_EQ(2u, movie->NumTracks);
    std::vector<uint32_t> pixels(32 * 16);
    for (uint32_t frame = 0; frame < 8; frame++)
    {
        ASSERT_EQ(0, MOV_DoFrame(movie));
        ASSERT_EQ(0, MOV_CopyToBuffer(movie, pixels.data(), 32 * 4, 32, 16, 0, 0, MOV_C_Surface32 | MOV_C_CopyAll));
        for (uint32_t x : {3u, 28u})
            EXPECT_EQ(Colour(frame, x, 32), pixels[8 * 32 + x]) << "frame " << frame << " x " << x;
        MOV_NextFrame(movie);
    }
    MOV_Close(movie);
}

TEST(MovieWriter, Mpeg2StreamsOfBothKindsDecodeInDisplayOrder)
{
    kootest::TempDir dir;
    for (bool system : {false, true})
    {
        std::string path = dir / (system ? "v.mpg" : "v.m2v");
        ASSERT_TRUE(MOV_WriteMpeg2(path.c_str(), 5, 32, 16, PaintGrey, nullptr, system));
        g_Source = {kootest::ReadFile(path), 0};
        int32_t error = 99;
        MPG2_tdst_Decoder* decoder = MPG2_Open(Read, Rewind, nullptr, &error);
        ASSERT_NE(nullptr, decoder) << system;
        const MPG2_tdst_State* state = MPG2_GetState(decoder);
        EXPECT_EQ(system ? 1 : 0, state->i_SystemStream);
        EXPECT_EQ(32, state->i_Width);
        EXPECT_EQ(16, state->i_Height);
        std::vector<int> luma;
        do
            luma.push_back(state->apuc_Planes[0][8 * state->ai_Strides[0] + 16]);
        while (MPG2_NextPicture(decoder) == 1 && luma.size() < 10);
        MPG2_Close(decoder);
        ASSERT_EQ(5u, luma.size()) << system;
        for (size_t i = 0; i < luma.size(); i++)
        {
            // Studio-range luma of the grey: 16 + 219 g / 255.
            int want = 16 + 219 * int(40 + 30 * i) / 255;
            EXPECT_NEAR(want, luma[i], 3) << "picture " << i << " system " << system;
        }
    }
}

}  // namespace
