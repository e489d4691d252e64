// The movie player: every frame in order, pacing on an injected clock,
// looping, track choice and volume heard on a loopback device, refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/MovieClips.h"
#include "support/TestSupport.h"
#include "platform/audio/AUDdevice.h"
#include "platform/movie/MOVplayer.h"

namespace
{
// Microseconds handed to the player as its time. The value stands still unless a test adds to it,
// so pacing does not depend on how fast the machine runs.
uint64_t g_Now = 0;
uint64_t TestClock()
{
    return g_Now;
}

// The clip is made once and shared by the tests, while the clock, sound system and track choice
// are set again for each one. Those settings are made without a movie argument, so a test that
// left one behind could change the next test.
class MoviePlayer : public ::testing::Test
{
protected:
    // Thirty frames of 64 x 48 with five sound tracks. Tests may open this clip but must not write
    // to it, since the later ones read the same file.
    static void SetUpTestSuite()
    {
        s_Dir = new kootest::TempDir;
        s_Clip = *s_Dir / "clip.int";
        ASSERT_TRUE(kootest::MakeClip(s_Clip, 30, 64, 48, 5));
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
        s_Dir = nullptr;
    }
    // The clock starts at 1000 rather than 0, so a movie whose first frame is due at once cannot
    // get that result merely from a zero time.
    void SetUp() override
    {
        g_Now = 1000;
        MOV_SetClock(TestClock);
        MOV_SetSoundSystem(nullptr);
        MOV_SetSoundTrack(0, nullptr);
    }
    void TearDown() override
    {
        MOV_SetClock(nullptr);
        MOV_SetSoundSystem(nullptr);
    }
    // Copies the whole decoded frame and returns the pixel in its middle: for 64 x 48 that is
    // index 24 * 64 + 32 = 1568. MOV_DoFrame must have succeeded first, because the copy answers
    // -1 while nothing is decoded.
    static uint32_t Centre(MOV_Movie* movie)
    {
        std::vector<uint32_t> pixels(size_t(movie->Width) * movie->Height);
        EXPECT_EQ(0, MOV_CopyToBuffer(movie, pixels.data(), movie->Width * 4, movie->Width, movie->Height, 0, 0,
                                      MOV_C_Surface32 | MOV_C_CopyAll));
        return pixels[size_t(movie->Height / 2) * movie->Width + movie->Width / 2];
    }
    static kootest::TempDir* s_Dir;
    static std::string s_Clip;
};
kootest::TempDir* MoviePlayer::s_Dir = nullptr;
std::string MoviePlayer::s_Clip;

// Plays the clip once through with and once without preloading; both ways must give the same
// pictures and counters.
TEST_F(MoviePlayer, EveryFrameInOrderThenBackToTheFirst)
{
    for (uint32_t flags : {0u, uint32_t(MOV_C_Preload)})
    {
        MOV_Movie* movie = MOV_Open(s_Clip.c_str(), flags);
        ASSERT_NE(nullptr, movie) << MOV_GetError();
        EXPECT_EQ(64u, movie->Width);
        EXPECT_EQ(48u, movie->Height);
        EXPECT_EQ(30u, movie->Frames);
        EXPECT_EQ(5u, movie->NumTracks);
        for (uint32_t frame = 0; frame < 30; frame++)
        {
            // FrameNum counts from 1 while the loop counts from 0, so frame 0 is number 1 and
            // frame 29 is number 30.
            EXPECT_EQ(frame + 1, movie->FrameNum);
            ASSERT_EQ(0, MOV_DoFrame(movie));
            EXPECT_EQ(kootest::ClipPixel(frame), Centre(movie)) << "frame " << frame << " flags " << flags;
            MOV_NextFrame(movie);
        }
        // The thirtieth MOV_NextFrame wraps the number to 1 instead of leaving it at 31, and the
        // next decode must give the first picture again.
        EXPECT_EQ(1u, movie->FrameNum);
        ASSERT_EQ(0, MOV_DoFrame(movie));
        EXPECT_EQ(kootest::ClipPixel(0), Centre(movie));
        MOV_Close(movie);
    }
}

// At 30 frames a second a frame lasts 33333.3 microseconds. An advance of 33000 is still too
// early; 334 more makes 33334, just past the due time.
TEST_F(MoviePlayer, WaitHoldsEachFrameForItsDuration)
{
    MOV_Movie* movie = MOV_Open(s_Clip.c_str(), 0);
    ASSERT_NE(nullptr, movie);
    EXPECT_EQ(0, MOV_Wait(movie));  // the first frame is due at once
    MOV_DoFrame(movie);
    MOV_NextFrame(movie);
    EXPECT_EQ(1, MOV_Wait(movie));
    g_Now += 33000;
    EXPECT_EQ(1, MOV_Wait(movie));
    g_Now += 334;  // 1/30 s after the start
    EXPECT_EQ(0, MOV_Wait(movie));
    MOV_Close(movie);
}

TEST_F(MoviePlayer, CopyClipsToTheDestinationAndRefusesBadArguments)
{
    MOV_Movie* movie = MOV_Open(s_Clip.c_str(), 0);
    ASSERT_NE(nullptr, movie);
    // The fill value marks pixels the copy has not touched, which the checks at the end rely on.
    std::vector<uint32_t> small(16 * 8, 0x12345678u);
    EXPECT_EQ(-1, MOV_CopyToBuffer(movie, small.data(), 64, 16, 8, 0, 0, MOV_C_Surface32));  // nothing decoded yet
    ASSERT_EQ(0, MOV_DoFrame(movie));
    // A row of 16 pixels of 4 bytes needs 64 bytes, so a pitch of 32 cannot hold it.
    EXPECT_EQ(-1, MOV_CopyToBuffer(movie, small.data(), 32, 16, 8, 0, 0, MOV_C_Surface32));  // pitch too small
    // Column 16 is one past the last column of a buffer 16 wide, so no part of the movie would
    // land in it.
    EXPECT_EQ(-1, MOV_CopyToBuffer(movie, small.data(), 64, 16, 8, 16, 0, MOV_C_Surface32));
    EXPECT_EQ(-1, MOV_CopyToBuffer(movie, small.data(), 64, 16, 8, 0, 0, 1));  // not a 32-bit surface
    // The movie is larger than the buffer. Placed at column 4, row 2, only columns 4 to 15 and
    // rows 2 to 7 can receive pixels; the rest must be clipped.
    ASSERT_EQ(0, MOV_CopyToBuffer(movie, small.data(), 64, 16, 8, 4, 2, MOV_C_Surface32));
    EXPECT_EQ(0x12345678u, small[0]);
    // On row 2, index 35 is the last pixel left of the movie and must keep the fill, while index
    // 36 is the first one covered. Index 7 * 16 + 15 = 127 is the last pixel of the buffer.
    EXPECT_EQ(0x12345678u, small[2 * 16 + 3]);
    EXPECT_EQ(kootest::ClipPixel(0), small[2 * 16 + 4]);
    EXPECT_EQ(kootest::ClipPixel(0), small[7 * 16 + 15]);
    MOV_Close(movie);
}

TEST_F(MoviePlayer, RefusesWhatIsNotAMovie)
{
    kootest::TempDir dir;
    kootest::WriteFile(dir / "empty.int", "");
    kootest::WriteFile(dir / "text.int", std::string(5000, 'x'));
    // The first 200 bytes of a real clip, so the file starts correctly but breaks off early.
    kootest::WriteFile(dir / "cut.int", kootest::ReadFile(s_Clip).substr(0, 200));
    // A well-formed Matroska file with a sine tone and no picture track, which must be refused as
    // well.
    const std::string sound = "ffmpeg -v error -y -f lavfi -i sine=d=0.2 -f matroska";
    ASSERT_TRUE(kootest::CachedFile(sound, dir / "sound.int", [&](const std::string& path) {
        return std::system((sound + " \"" + path + "\"").c_str()) == 0;
    }));
    for (const char* name : {"missing.int", "empty.int", "text.int", "cut.int", "sound.int"})
        EXPECT_EQ(nullptr, MOV_Open((dir / name).c_str(), 0)) << name;
    EXPECT_EQ(nullptr, MOV_Open(nullptr, 0));
}

// Mixes the loopback device for the movie while decoding frames, returns
// the mixed mono samples.
std::vector<int16_t> PlayAndListen(AUD_Device* device, MOV_Movie* movie, int frames)
{
    std::vector<int16_t> heard;
    // One frame's worth of mono sound: 44100 samples / 30 frames = 1470. Mixing one block per
    // decoded frame keeps sound and pictures in step without waiting on a clock.
    std::vector<int16_t> block(1470);
    for (int i = 0; i < frames; i++)
    {
        EXPECT_EQ(0, MOV_DoFrame(movie));
        MOV_NextFrame(movie);
        AUD_RenderLoopback(device, block.data(), block.size());
        heard.insert(heard.end(), block.begin(), block.end());
    }
    return heard;
}

// Each track carries its own tone, so the measured frequency tells which track was played and the
// peak tells how loud.
TEST_F(MoviePlayer, ChosenTrackPlaysAtItsVolume)
{
    AUD_Device* device = AUD_OpenLoopback(44100, 1);
    ASSERT_NE(nullptr, device);
    MOV_SetSoundSystem(device);
    struct Case
    {
        uint32_t flags;
        // A negative number means no choice is made: MOV_SetSoundTrack then gets a count of 0.
        int chosen;
        int32_t volume;
        int track;  // expected tone
    } cases[] = {
        {MOV_C_SoundTrack, -1, 32768, 0},
        {MOV_C_SoundTrack | MOV_C_TrackChosen, 4, 32768, 4},
        {MOV_C_SoundTrack | MOV_C_TrackChosen, 2, 16384, 2},
        {MOV_C_SoundTrack | MOV_C_TrackChosen, 9, 32768, 0},  // no such track: the first
    };
    double fullPeak = 0.0;
    for (const Case& c : cases)
    {
        uint32_t track = uint32_t(c.chosen);
        // The choice has to be made before MOV_Open, which is given the matching flags.
        MOV_SetSoundTrack(c.chosen < 0 ? 0 : 1, &track);
        MOV_Movie* movie = MOV_Open(s_Clip.c_str(), c.flags);
        ASSERT_NE(nullptr, movie);
        // All five tracks get the same volume, so the case's volume applies whichever track ends
        // up playing.
        for (uint32_t t = 0; t < 5; t++) MOV_SetVolume(movie, t, c.volume);
        std::vector<int16_t> heard = PlayAndListen(device, movie, 20);
        MOV_Close(movie);
        // Skip the first frames while the queue fills.
        std::vector<int16_t> tail(heard.begin() + 1470 * 4, heard.end());
        // Dropping 4 of the 20 blocks leaves 16 * 1470 = 23520 samples, a little over half a
        // second of steady tone to measure.
        double hz = kootest::ZeroCrossingHz(tail.data(), tail.size(), 44100);
        EXPECT_NEAR(kootest::ClipToneHz(c.track), hz, 20.0) << "chosen " << c.chosen;
        int peak = 0;
        for (int16_t s : tail) peak = std::max(peak, std::abs(int(s)));
        // The first full-volume case sets the reference peak, so the half-volume case must stay
        // behind it in the table.
        if (c.volume == 32768 && fullPeak == 0.0) fullPeak = peak;
        if (c.volume == 16384)
        {
            // 16384 is half of 32768, so the peak should halve, within 5 percent of the full peak.
            EXPECT_NEAR(fullPeak / 2, peak, fullPeak * 0.05);
        }
    }
    // The player lets go of the device before the device is closed.
    MOV_SetSoundSystem(nullptr);
    AUD_CloseDevice(device);
}

// The device is attached here but the movie is opened without MOV_C_SoundTrack. Frames must still
// decode, as PlayAndListen checks, while the mix stays silent.
TEST_F(MoviePlayer, WithoutSoundFlagOrDeviceNothingIsHeard)
{
    AUD_Device* device = AUD_OpenLoopback(44100, 1);
    ASSERT_NE(nullptr, device);
    MOV_SetSoundSystem(device);
    MOV_Movie* movie = MOV_Open(s_Clip.c_str(), 0);
    ASSERT_NE(nullptr, movie);
    std::vector<int16_t> heard = PlayAndListen(device, movie, 10);
    MOV_Close(movie);
    // The mixer's dither may leave a least significant bit or two.
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t s) { return std::abs(int(s)) <= 2; }));
    MOV_SetSoundSystem(nullptr);
    AUD_CloseDevice(device);
}

}  // namespace
