// The full-screen video player: frames shown in order on the movie's clock,
// skips, the end of a movie and what resumes then, the language's sound
// track, texture sizes and refused requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ENGine/ENGmain.h"
#include "engine/VIDeo/VIDEO.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "pc/TIMframe.h"
#include "platform/audio/AUDdevice.h"
#include "platform/movie/MOVplayer.h"
#include "sdk/INOut/INOjoystick.h"
#include "support/MovieClips.h"
#include "support/TestSupport.h"

namespace
{
// The movie player's time in microseconds. Nothing but the tests moves it, so the frame due at
// each update is known exactly.
uint64_t g_Now = 0;
// Names of the steps reported by the engine since the last clear, in order of arrival.
std::vector<std::string> g_Steps;

uint64_t TestClock()
{
    return g_Now;
}
void Record(const char* step)
{
    g_Steps.push_back(step);
}
// Tells only that the step was reported at least once since g_Steps was cleared, not how often or
// in which order.
bool Called(const char* step)
{
    return std::find(g_Steps.begin(), g_Steps.end(), step) != g_Steps.end();
}

// One frame of the 30-per-second clips, rounded up.
constexpr uint64_t kFrameUs = 33334;

// The clips are made once for the suite in s_Dir and copied for each test into a game folder of
// its own, where a test may add files freely. The engine's globals point at the device and
// settings held by the fixture, so they are valid only between SetUp and TearDown.
class VideoPlayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new kootest::TempDir;
        // The numbers are frames, width, height and sound tracks: 30 frames of 64 by 48 with five
        // tracks here, while the two clips below are silent and two frames long.
        ASSERT_TRUE(kootest::MakeClip(*s_Dir / "clip.int", 30, 64, 48, 5));
        ASSERT_TRUE(kootest::MakeClip(*s_Dir / "short.int", 2, 16, 16, 0));
        ASSERT_TRUE(kootest::MakeClip(*s_Dir / "wide.int", 2, 512, 16, 0));
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
        s_Dir = nullptr;
    }
    void SetUp() override
    {
        m_Game = new kootest::TempDir(true);
        std::string video = *m_Game / "Video";
        ASSERT_EQ(0, std::system(("mkdir -p \"" + video + "/Intersti\"").c_str()));
        for (const char* name : {"clip.int", "short.int", "wide.int"})
            kootest::WriteFile(video + "/" + name, kootest::ReadFile(*s_Dir / name));
        std::snprintf(PC_gsz_VideoFolder, sizeof PC_gsz_VideoFolder, "Video\\");
        g_Now = 5000;
        g_Steps.clear();
        MOV_SetClock(TestClock);
        ENG_gpfn_StepObserver = Record;
        ENG_gb_Pause = 0;
        // The tests measure the first second of a movie, in which skips are ignored, from this
        // game time.
        TIM_gf_Time = 10.0f;
        INO_gul_ActionMask = 0;
        m_Device = AUD_OpenLoopback(44100, 1);
        ASSERT_NE(nullptr, m_Device);
        VIDEO_gpst_SoundDevice = m_Device;
        PC_gpst_GameSettingsMgr = &m_Settings;
        PC_gpst_LocalSettings = &m_Local;
        VIDEO_gb_Playing = 0;
    }
    // The movie is closed first, while its sound device, settings and clock are still there. Then
    // the engine's pointers to members of this fixture are cleared, as they would dangle once the
    // test object is gone.
    void TearDown() override
    {
        VIDEO_Close();
        VIDEO_gb_Playing = 0;
        VIDEO_gpst_SoundDevice = nullptr;
        AUD_CloseDevice(m_Device);
        PC_gpst_GameSettingsMgr = nullptr;
        PC_gpst_LocalSettings = nullptr;
        ENG_gpfn_StepObserver = nullptr;
        MOV_SetClock(nullptr);
        INO_gul_ActionMask = 0;
        PC_gsz_VideoFolder[0] = 0;
        delete m_Game;
    }
    // The texture may be larger than the picture in its top left corner, so rows step by the
    // texture's width while the middle comes from the movie's size. For a 64 by 48 clip in a
    // texture 128 wide this is texel 24 * 128 + 32 = 3104. Without a movie or texture the answer
    // is 0.
    static uint32_t Centre()
    {
        const VIDEO_tdst_Texture* texture = VIDEO_GetTexture();
        const MOV_Movie* movie = VIDEO_GetMovie();
        if (!texture || !movie) return 0;
        return texture->aul_Texels[size_t(movie->Height / 2) * texture->ul_Width + movie->Width / 2];
    }
    // Runs updates one movie frame apart until the movie ends (at most limit).
    int PlayToEnd(int limit)
    {
        // Counts the update that ends the movie too, so a clip of two frames takes three.
        int updates = 0;
        while (VIDEO_gb_Playing && updates < limit)
        {
            VIDEO_Update();
            g_Now += kFrameUs;
            updates++;
        }
        return updates;
    }

    static kootest::TempDir* s_Dir;
    kootest::TempDir* m_Game = nullptr;
    AUD_Device* m_Device = nullptr;
    GameSettingsMgr m_Settings;
    PCLocalSettings m_Local;
};
kootest::TempDir* VideoPlayer::s_Dir = nullptr;

TEST_F(VideoPlayer, ShowsEveryFrameInOrderThenResumesTheGame)
{
    ASSERT_EQ(1, VIDEO_RequestByName("clip.int", 1, 0));
    EXPECT_EQ(1, VIDEO_gb_Playing);
    // One step of the clock per update makes exactly one new frame due. The rounding up keeps each
    // step from falling just short of the frame's time, and after 30 steps it adds up to only 20
    // microseconds, far less than a frame.
    for (uint32_t frame = 0; frame < 30; frame++)
    {
        VIDEO_Update();
        ASSERT_EQ(1, VIDEO_gb_Playing) << frame;
        EXPECT_EQ(kootest::ClipPixel(frame), Centre()) << "frame " << frame;
        if (frame == 0)
        {
            EXPECT_TRUE(Called("SND_PauseAll"));
            EXPECT_TRUE(Called("AI_EvalFunc_TIMEPause_C"));
            EXPECT_FALSE(Called("AI_EvalFunc_TIMEResume_C"));
            // Before its time, the next frame does not come.
            VIDEO_Update();
            EXPECT_EQ(kootest::ClipPixel(0), Centre());
        }
        g_Now += kFrameUs;
    }
    EXPECT_TRUE(Called("PCRender_DrawVideoQuad"));
    EXPECT_FALSE(Called("SND_UnpauseAll"));
    // The last frame has been shown but the movie still counts as playing; it takes one more
    // update to find the end and let sound and game time go on.
    VIDEO_Update();
    EXPECT_EQ(0, VIDEO_gb_Playing);
    EXPECT_EQ(nullptr, VIDEO_GetMovie());
    EXPECT_TRUE(Called("SND_UnpauseAll"));
    EXPECT_TRUE(Called("AI_EvalFunc_TIMEResume_C"));
    EXPECT_TRUE(Called("AI_EvalFunc_SFXCreateType25_C"));
}

TEST_F(VideoPlayer, SkipIsIgnoredInTheFirstSecond)
{
    // Actions 0 and 9 skip and action 1 does not. The limit itself counts as passed: 0.99 seconds
    // is too early, 1.0 is enough. A movie requested as not skippable goes on however late the
    // action comes.
    struct Case
    {
        uint32_t action;
        int skippable;
        float after;  // seconds of game time when the action is held
        bool ends;
    } cases[] = {
        {0, 1, 0.5f, false}, {9, 1, 0.99f, false}, {0, 1, 1.0f, true}, {9, 1, 3.0f, true},
        {1, 1, 3.0f, false}, {0, 0, 3.0f, false},
    };
    for (const Case& c : cases)
    {
        g_Steps.clear();
        TIM_gf_Time = 10.0f;
        INO_gul_ActionMask = 0;
        ASSERT_EQ(1, VIDEO_RequestByName("clip.int", c.skippable, 0));
        VIDEO_Update();
        g_Now += kFrameUs;
        // The wait is measured in game time, not on the movie's clock. Only the game time jumps
        // here; the movie moves on by a single frame and so cannot reach its own end.
        TIM_gf_Time = 10.0f + c.after;
        INO_gul_ActionMask = 1u << c.action;
        VIDEO_Update();
        EXPECT_EQ(c.ends ? 0 : 1, VIDEO_gb_Playing) << "action " << c.action << " after " << c.after;
        EXPECT_EQ(c.ends, Called("AI_EvalFunc_SFXCreateType25_C"));
        INO_gul_ActionMask = 0;
        VIDEO_Close();
        VIDEO_Update();  // the close from outside ends the playback
        EXPECT_EQ(0, VIDEO_gb_Playing);
    }
}

TEST_F(VideoPlayer, NoFadeAfterVisionsAndTheIntro)
{
    std::string video = *m_Game / "Video";
    std::string clip = kootest::ReadFile(*s_Dir / "short.int");
    for (const char* name : {"koo_in", "Vis_007.int", "Cine_003.int", "Intersti/Inter_04.int", "koo_in.int"})
        kootest::WriteFile(video + "/" + name, clip);
    // A negative kind stands for a request by name. Otherwise the player builds the name from kind
    // and number, with three digits for kinds 0 and 1 and two for kind 2: 7 gives "Vis_007.int", 4
    // gives "Inter_04.int". The intro is known by its exact name, so "koo_in.int" does fade.
    struct Case
    {
        int kind, number;
        const char* name;
        bool fade;
    } cases[] = {
        {-1, 0, "koo_in", false},       {0, 7, "Vis_007.int", false},
        {1, 3, "Cine_003.int", true},   {2, 4, "Intersti\\Inter_04.int", true},
        {-1, 0, "koo_in.int", true},
    };
    for (const Case& c : cases)
    {
        g_Steps.clear();
        if (c.kind < 0)
            ASSERT_EQ(1, VIDEO_RequestByName(c.name, 0, 0));
        else
            ASSERT_EQ(1, VIDEO_RequestByNumber(c.kind, c.number, 0, 0));
        EXPECT_STREQ(c.name, VIDEO_GetFileName());
        EXPECT_EQ(3, PlayToEnd(10)) << c.name;
        EXPECT_TRUE(Called("AI_EvalFunc_TIMEResume_C")) << c.name;
        EXPECT_EQ(c.fade, Called("AI_EvalFunc_SFXCreateType25_C")) << c.name;
    }
}

// Kinds run from 0 to 2. A name may have 63 characters, which makes 64 with its closing zero. The
// last request is accepted although no such file exists, because a request does not look for the
// file.
TEST_F(VideoPlayer, RefusedRequests)
{
    EXPECT_EQ(0, VIDEO_RequestByNumber(3, 1, 1, 0));
    EXPECT_EQ(0, VIDEO_RequestByNumber(-1, 1, 1, 0));
    EXPECT_EQ(0, VIDEO_RequestByName(std::string(64, 'a').c_str(), 1, 0));
    EXPECT_EQ(0, VIDEO_RequestByName(nullptr, 1, 0));
    EXPECT_EQ(0, VIDEO_gb_Playing);
    EXPECT_EQ(1, VIDEO_RequestByName(std::string(63, 'a').c_str(), 1, 0));
}

TEST_F(VideoPlayer, MissingFileLeavesTheAiClockRunning)
{
    ASSERT_EQ(1, VIDEO_RequestByName("none.int", 1, 0));
    // The file is missed here, not at the request. By then the sound has been paused and must be
    // given back, whereas the game time was not yet stopped and needs no resume.
    VIDEO_Update();
    EXPECT_EQ(0, VIDEO_gb_Playing);
    EXPECT_TRUE(Called("SND_PauseAll"));
    EXPECT_TRUE(Called("SND_UnpauseAll"));
    EXPECT_FALSE(Called("AI_EvalFunc_TIMEPause_C"));
    EXPECT_FALSE(Called("AI_EvalFunc_SFXCreateType25_C"));
}

TEST_F(VideoPlayer, TextureSizeFollowsTheCapability)
{
    kootest::WriteFile(*m_Game / "Hardware.INI", "[CAPS]\nNonPow2Textures=1\n");
    struct Case
    {
        const char* name;
        bool anySize;
        uint32_t width, height;
        // Without the capability each side here goes to the next greater power of two, even if it
        // is one already: 512 by 16 becomes 1024 by 32. The coordinates are the share of the
        // texture the picture fills, so a height of 48 in 64 gives 0.75.
        float u, v;
    } cases[] = {
        {"wide.int", false, 1024, 32, 0.5f, 0.5f},
        {"wide.int", true, 512, 16, 1.0f, 1.0f},
        {"clip.int", false, 128, 64, 0.5f, 0.75f},
    };
    for (const Case& c : cases)
    {
        // New settings for each case, so that the capability loaded for one does not carry over to
        // the next.
        GameSettingsMgr settings;
        if (c.anySize) settings.LoadHardwareINI((*m_Game / "Hardware.INI").c_str());
        PC_gpst_GameSettingsMgr = &settings;
        ASSERT_EQ(1, VIDEO_RequestByName(c.name, 1, 0));
        VIDEO_Update();
        const VIDEO_tdst_Texture* texture = VIDEO_GetTexture();
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.width, texture->ul_Width) << c.name;
        EXPECT_EQ(c.height, texture->ul_Height) << c.name;
        const VIDEO_tdst_Vertex* quad = VIDEO_GetQuad();
        ASSERT_NE(nullptr, quad);
        const MOV_Movie* movie = VIDEO_GetMovie();
        // The picture is centred on a screen of 640 by 480: the clip of 512 by 16 starts at x =
        // 64, y = 232. Vertex 0 is its top left corner and vertex 3 the opposite one.
        EXPECT_FLOAT_EQ((640.0f - float(movie->Width)) / 2.0f, quad[0].x);
        EXPECT_FLOAT_EQ((480.0f - float(movie->Height)) / 2.0f, quad[0].y);
        EXPECT_FLOAT_EQ(c.u, quad[3].u);
        EXPECT_FLOAT_EQ(c.v, quad[3].v);
        VIDEO_Close();
        VIDEO_Update();
        // The case's own settings are destroyed at the end of this round, so the engine must stop
        // pointing at them.
        PC_gpst_GameSettingsMgr = &m_Settings;
    }
}

TEST_F(VideoPlayer, LoopingMovieRunsUntilSkipped)
{
    ASSERT_EQ(1, VIDEO_RequestByName("clip.int", 0, 1));
    // 65 updates run through the 30 frames twice and five frames into a third round. Update 30
    // must show frame 0 at once, with no empty update in between.
    for (uint32_t update = 0; update < 65; update++)
    {
        VIDEO_Update();
        ASSERT_EQ(1, VIDEO_gb_Playing);
        EXPECT_EQ(kootest::ClipPixel(update % 30), Centre()) << update;
        g_Now += kFrameUs;
    }
    // Game time stood still during the loop, so it is moved past the first second by hand before
    // the skip.
    TIM_gf_Time = 12.0f;
    INO_gul_ActionMask = 1;  // looping movies are always skippable
    VIDEO_Update();
    EXPECT_EQ(0, VIDEO_gb_Playing);
    EXPECT_TRUE(Called("SND_PlayEventByEditorId"));
}

TEST_F(VideoPlayer, PausedPictureFreezesButIsDrawn)
{
    ASSERT_EQ(1, VIDEO_RequestByName("clip.int", 1, 0));
    VIDEO_Update();
    g_Now += kFrameUs;
    // Two ways to pause are tried in turn, the engine's flag and then the player's own call; both
    // are undone after each round.
    for (int pause = 0; pause < 2; pause++)
    {
        if (pause == 0)
            ENG_gb_Pause = 1;
        else
            VIDEO_Pause();
        g_Steps.clear();
        VIDEO_Update();
        g_Now += kFrameUs;
        EXPECT_EQ(kootest::ClipPixel(0), Centre());
        EXPECT_TRUE(Called("PCRender_DrawVideoQuad"));
        ENG_gb_Pause = 0;
        VIDEO_Resume();
    }
    // The clock has moved three steps since frame 0, two of them while paused, yet frame 1 comes
    // next: time spent in a pause is not caught up.
    VIDEO_Update();
    EXPECT_EQ(kootest::ClipPixel(1), Centre());
}

// Mixes the loopback device through playback; answers the samples heard
// after the first five updates.
std::vector<int16_t> Listen(AUD_Device* device, int updates)
{
    // One movie frame of sound at 44100 samples a second is 44100 / 30 = 1470 samples. With 20
    // updates and the first five left out, 15 blocks or 22050 samples remain, half a second.
    std::vector<int16_t> heard, block(1470);
    for (int i = 0; i < updates; i++)
    {
        VIDEO_Update();
        g_Now += kFrameUs;
        AUD_RenderLoopback(device, block.data(), block.size());
        if (i >= 5) heard.insert(heard.end(), block.begin(), block.end());
    }
    return heard;
}

TEST_F(VideoPlayer, LanguagePicksTheTrackAndSettingsTheVolume)
{
    struct Case
    {
        const char* language;
        float volume;
        int track;
    } cases[] = {{"English", 1.0f, 0}, {"German", 0.5f, 4}, {"French", 1.0f, 1}};
    // English has to be the first case, as its peak at full volume is the measure for the German
    // one at half volume.
    int englishPeak = 0;
    for (const Case& c : cases)
    {
        PCLocalSettings local;
        std::string text = std::string("[General]\nLanguage=") + c.language + "\n";
        local.LoadText(text.data(), text.size());
        PC_gpst_LocalSettings = &local;
        m_Settings.SetVolume(0, c.volume);
        ASSERT_EQ(1, VIDEO_RequestByName("clip.int", 1, 0));
        // 20 updates stay below the clip's 30 frames, so the sound does not run out while it is
        // measured.
        std::vector<int16_t> heard = Listen(m_Device, 20);
        VIDEO_Close();
        VIDEO_Update();
        // Each track carries a tone of its own, so the measured frequency tells which one was
        // played.
        EXPECT_NEAR(kootest::ClipToneHz(c.track), kootest::ZeroCrossingHz(heard.data(), heard.size(), 44100), 20.0)
            << c.language;
        int peak = 0;
        for (int16_t s : heard) peak = std::max(peak, std::abs(int(s)));
        if (c.track == 0) englishPeak = peak;
        if (c.volume == 0.5f)
        {
            EXPECT_NEAR(englishPeak / 2.0, peak, englishPeak * 0.05) << c.language;
        }
        PC_gpst_LocalSettings = &m_Local;
    }
}

}  // namespace
