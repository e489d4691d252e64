// The full-screen video player through the renderer: the movie's picture
// centred on the back buffer, and its texture made again after a device
// reset while the movie plays.

#include <cstring>
#include <string>

#include "engine/VIDeo/VIDEO.h"
#include "pc/PCmain.h"
#include "pc/TIMframe.h"
#include "platform/audio/AUDdevice.h"
#include "platform/movie/MOVplayer.h"
#include "render/PCRenderVideo.h"
#include "support/MovieClips.h"
#include "support/RenderFixture.h"

using namespace rendertest;

namespace
{
uint64_t g_Now = 0;
uint64_t TestClock()
{
    return g_Now;
}
constexpr uint64_t kFrameUs = 33334;
constexpr uint32_t kBackground = 0xFF00FF00u;  // green, 0xAARRGGBB

class RenderVideo : public RenderTest
{
protected:
    static void SetUpTestSuite()
    {
        s_Clips = new kootest::TempDir;
        // 320 x 240 covers the middle half of the 640 x 480 screen space.
        ASSERT_TRUE(kootest::MakeClip(*s_Clips / "clip.int", 8, 320, 240, 0));
    }
    static void TearDownTestSuite()
    {
        delete s_Clips;
        s_Clips = nullptr;
    }
    void SetUp() override
    {
        RenderTest::SetUp();
        std::string video = dir / "Video";
        ASSERT_EQ(0, std::system(("mkdir -p \"" + video + "\"").c_str()));
        kootest::WriteFile(video + "/clip.int", kootest::ReadFile(*s_Clips / "clip.int"));
        std::snprintf(PC_gsz_VideoFolder, sizeof PC_gsz_VideoFolder, "Video\\");
        g_Now = 1000;
        MOV_SetClock(TestClock);
        TIM_gf_Time = 10.0f;
        m_Sound = AUD_OpenLoopback(44100, 1);
        VIDEO_gpst_SoundDevice = m_Sound;
        VIDEO_gb_Playing = 0;
    }
    void TearDown() override
    {
        VIDEO_Close();
        VIDEO_gb_Playing = 0;
        VIDEO_gpst_SoundDevice = nullptr;
        if (m_Sound) AUD_CloseDevice(m_Sound);
        MOV_SetClock(nullptr);
        PC_gsz_VideoFolder[0] = 0;
        RenderTest::TearDown();
    }
    // The next movie frame drawn over a green back buffer, as presented.
    std::vector<uint32_t> NextFrame()
    {
        g_Now += kFrameUs;
        Dev()->Clear(GPU_CLEAR_TARGET, kBackground, 1.0f, 0);
        VIDEO_Update();
        GPU_Surface* copy = nullptr;
        Dev()->CreateOffscreenPlainSurface(W, H, GPU_FMT_A8R8G8B8, &copy);
        std::vector<uint32_t> out(W * H);
        EXPECT_EQ(Dev()->GetFrontBufferData(copy), GPU_OK);
        GPU_LockedRect lr;
        copy->LockRect(&lr, nullptr, GPU_LOCK_READONLY);
        for (uint32_t y = 0; y < H; y++) memcpy(&out[y * W], (uint8_t*)lr.pBits + y * lr.pitch, W * 4);
        copy->UnlockRect();
        copy->Release();
        return out;
    }
    // The picture covers the middle half on both axes, the rest keeps the
    // background; the texel is drawn at 254/255 by the screen quads' colour.
    void ExpectPicture(const std::vector<uint32_t>& pixels, uint32_t frame)
    {
        uint32_t want = kootest::ClipPixel(frame);
        for (uint32_t y : {18u, 32u, 45u})
            for (uint32_t x : {18u, 32u, 45u})
                EXPECT_TRUE(Near(pixels[y * W + x], want, 3))
                    << "frame " << frame << " at " << x << "," << y << ": " << Hex(pixels[y * W + x]);
        for (uint32_t at : {2u * W + 2u, 32u * W + 5u, 60u * W + 32u, 32u * W + 60u})
            EXPECT_TRUE(Near(pixels[at], kBackground, 0)) << "frame " << frame << ": " << Hex(pixels[at]);
    }

    static kootest::TempDir* s_Clips;
    AUD_Device* m_Sound = nullptr;
};
kootest::TempDir* RenderVideo::s_Clips = nullptr;
}  // namespace

TEST_F(RenderVideo, PictureIsCentredAndItsTextureOutlivesADeviceReset)
{
    Open();
    ASSERT_EQ(1, VIDEO_RequestByName("clip.int", 1, 0));
    VIDEO_Update();  // opens the movie and shows frame 0
    ASSERT_EQ(1, VIDEO_gb_Playing);
    // Without the any-size capability the texture is the next power of two.
    EXPECT_EQ(rec->Count("CreateTexture 512 256 1 21 pool 0"), 1u);
    ASSERT_NE(PCRender_GetVideoTexture(), nullptr);
    ExpectPicture(NextFrame(), 1);

    rec->calls.clear();
    Dev()->MarkLost();
    // The next update finds the device lost, resets it and the player makes
    // its texture again at once.
    g_Now += kFrameUs;
    VIDEO_Update();
    EXPECT_EQ(rec->Count("Reset"), 1u);
    EXPECT_NE(Log().find("Device reset succeeded"), std::string::npos);
    EXPECT_EQ(rec->Count("CreateTexture 512 256 1 21 pool 0"), 1u);
    ASSERT_NE(PCRender_GetVideoTexture(), nullptr);
    ExpectPicture(NextFrame(), 3);
    ExpectPicture(NextFrame(), 4);

    // A reset called by the renderer itself (a display-mode change) does the same.
    rec->calls.clear();
    g_PCRender.ResetDevice();
    EXPECT_EQ(rec->Count("CreateTexture 512 256 1 21 pool 0"), 1u);
    ExpectPicture(NextFrame(), 5);

    // Closing the movie releases the texture.
    VIDEO_Close();
    EXPECT_EQ(PCRender_GetVideoTexture(), nullptr);
}

TEST_F(RenderVideo, ResetWithoutAMovieLeavesNoTextureBehind)
{
    Open();
    rec->calls.clear();
    g_PCRender.ResetDevice();
    EXPECT_EQ(rec->Count("CreateTexture 512 256"), 0u);
    EXPECT_EQ(PCRender_GetVideoTexture(), nullptr);
    // The next movie still gets its texture and shows.
    ASSERT_EQ(1, VIDEO_RequestByName("clip.int", 1, 0));
    VIDEO_Update();
    ASSERT_NE(PCRender_GetVideoTexture(), nullptr);
    ExpectPicture(NextFrame(), 1);
}
