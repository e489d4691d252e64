/*
 * Tests how the settings manager turns Hardware.INI into display modes, capability bits and format
 * lists, and how it completes, applies and stores audio, video and game settings. Where hardware
 * matters, a test writes a small INI into a temporary directory and loads it into a new manager.
 * Effects that leave the manager go through the shell hooks, which the fixture points at a
 * Recorder for the test to read. Saved chunks are fed to a second manager through a chunk reader.
 */
#include "pc/GameSettingsMgr.h"
#include "pc/PCShellHooks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct Recorder
{
    std::vector<std::pair<uint32_t, float>> volumes;
    std::vector<std::pair<uint32_t, uint32_t>> messages;
    int resets = 0;
    bool device = false;
};
// The hooks are lambdas without captures, so they reach the running test's recorder through this
// pointer.
Recorder* g_pRec = nullptr;

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pRec = &rec;
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        PC_gst_ShellHooks.pfn_IsSoundOn = [] { return true; };
        PC_gst_ShellHooks.pfn_SetCategoryVolume = [](uint32_t c, float db) { g_pRec->volumes.push_back({c, db}); };
        PC_gst_ShellHooks.pfn_SendAIMessage = [](uint32_t m, uint32_t v) { g_pRec->messages.push_back({m, v}); };
        PC_gst_ShellHooks.pfn_HasDevice = [] { return g_pRec->device; };
        PC_gst_ShellHooks.pfn_ApplyDisplayMode = [] { ++g_pRec->resets; };
    }
    void TearDown() override { PC_gst_ShellHooks = PC_tdst_ShellHooks{}; }

    // Overwrites the one Hardware.INI on each call. The returned string is a temporary whose
    // c_str() lasts until the end of the full expression, so callers pass it straight into
    // LoadHardwareINI.
    std::string WriteIni(const std::string& text)
    {
        std::string path = dir / "Hardware.INI";
        kootest::WriteFile(path, text);
        return path;
    }

    Recorder rec;
    kootest::TempDir dir;
};

// Reads modes by index until GetDisplayMode returns false. Depth index 0 holds the 16-bit modes
// and 1 the 32-bit ones.
std::vector<std::pair<uint32_t, uint32_t>> Modes(const GameSettingsMgr& m, uint32_t depthIndex)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    PC_tdst_DisplayMode mode;
    for (uint32_t i = 0; m.GetDisplayMode(i, depthIndex, &mode); ++i) out.push_back({mode.ul_Width, mode.ul_Height});
    return out;
}

using ModeList = std::vector<std::pair<uint32_t, uint32_t>>;

// A mode survives only if the manager knows its size and depth and the INI names the adapter
// format for that depth: R5G6B5 for 16 bits, X8R8G8B8 for 32. So 1280 x 1024 x 32 and 640 x 480 x
// 16 drop out of the first case although both formats are there, and the 24-bit mode drops out of
// the second.
TEST_F(SettingsTest, ResolutionsKeepOnlyListedModesOfAvailableAdapterFormats)
{
    struct Case
    {
        const char* resolutions;
        const char* adapters;
        ModeList modes16, modes32;
    };
    const Case cases[] = {
        {"1024,768,32,1280,1024,32,640,480,16", "D3DFMT_R5G6B5 D3DFMT_X8R8G8B8", {}, {{1024, 768}}},
        {"800,600,16,800,600,32,1600,1200,24", "D3DFMT_R5G6B5,D3DFMT_X8R8G8B8", {{800, 600}}, {{800, 600}}},
        {"800,600,16,800,600,32", "D3DFMT_X8R8G8B8", {}, {{800, 600}}},
        {"800,600,32 1024,768,32", "D3DFMT_X8R8G8B8", {}, {{800, 600}}},  // stops at the missing comma
        {"800,600", "D3DFMT_X8R8G8B8", {}, {}},
        {"7680,4320,32,2048,1536,32", "D3DFMT_X8R8G8B8", {}, {{7680, 4320}, {2048, 1536}}},
        {"", "", {}, {}},
    };
    for (const Case& c : cases)
    {
        GameSettingsMgr m;
        m.LoadHardwareINI(WriteIni(std::string("[VIDEO]\nResolutions=") + c.resolutions +
                                   "\nAdapterFormats=" + c.adapters + "\n").c_str());
        EXPECT_EQ(Modes(m, 0), c.modes16) << c.resolutions << " / " << c.adapters;
        EXPECT_EQ(Modes(m, 1), c.modes32) << c.resolutions << " / " << c.adapters;
    }
}

TEST_F(SettingsTest, CapsKeysSetTheirBits)
{
    struct Case
    {
        const char* caps;
        uint32_t expected;
    };
    constexpr uint32_t kBase = 0x407u | (50u << 3);  // bits 0,1,2,10 and 50 in bits 3..8
    // kBase is 0x597. The shader constant value replaces its six-bit field and is not ORed in: 96
    // gives 18, so the result is 0x407 | 0x90 = 0x497, while ORing 18 onto the default 50 would
    // leave 50. StreamsCount sets its bit at 2 but not at 1.
    const Case cases[] = {
        {"", kBase},
        {"NonPow2Textures=1", kBase | 1u << 11},
        {"NonPow2Textures=2", kBase},  // only odd values set a bit
        {"StreamsCount=2", kBase | 1u << 14},
        {"StreamsCount=1", kBase},
        {"PixelFog=1\nAllowDisableVSync=1\nColorDiffusion=3", kBase | 1u << 15 | 1u << 25 | 1u << 28},
        {"MaxVertexShaderConst=256", (kBase & ~(63u << 3)) | 63u << 3},
        {"MaxVertexShaderConst=96", (kBase & ~(63u << 3)) | 18u << 3},
        {"PureDevice=1\nWFog=1\nZFog=1\nFogRange=1\nVertexFog=1\nZBias=1",
         kBase | 1u << 16 | 1u << 17 | 1u << 18 | 1u << 19 | 1u << 20 | 1u << 21},
        {"SquareOnlyTextures=1\nCanStretchRect=1\nAlphaPalette=1\nFullscreenGamma=1\nForceVSFog=1\nInvertFogRange=1",
         kBase | 1u << 22 | 1u << 13 | 1u << 12 | 1u << 24 | 1u << 27 | 1u << 26},
    };
    for (const Case& c : cases)
    {
        GameSettingsMgr m;
        m.LoadHardwareINI(WriteIni(std::string("[CAPS]\n") + c.caps + "\n").c_str());
        EXPECT_EQ(m.GetCapabilities(), c.expected) << c.caps;
    }
}

TEST_F(SettingsTest, FormatsAndRenderFlags)
{
    GameSettingsMgr m;
    m.LoadHardwareINI(WriteIni("[VIDEO]\nResolutions=800,600,32\nAdapterFormats=D3DFMT_X8R8G8B8\n"
                               "[D3DFMT_X8R8G8B8]\nTextureFormats=D3DFMT_DXT5 D3DFMT_P8 D3DFMT_A8R8G8B8 D3DFMT_P8\n"
                               "RenderTargets=D3DFMT_R5G6B5\nBufferDepths=D3DFMT_D24S8,D3DFMT_D16\n"
                               "[D3DFMT_R5G6B5]\nTextureFormats=D3DFMT_R5G6B5\n"
                               "[CAPS]\nShadowScaling=1\nZEnableFix=0\n").c_str());
    const PC_tdst_FormatRecord& r = m.GetFormatRecord(1);
    // The list comes back ascending and without the doubled P8: A8R8G8B8 is 21, P8 is 41, and DXT5
    // is its four letters with D in the low byte.
    EXPECT_EQ(r.dul_TextureFormats, (std::vector<uint32_t>{21, 41, 0x35545844u}));
    EXPECT_EQ(r.dul_RenderTargets, (std::vector<uint32_t>{23}));
    EXPECT_EQ(r.dul_DepthBuffers, (std::vector<uint32_t>{80, 75}));
    EXPECT_TRUE(m.GetFormatRecord(0).dul_TextureFormats.empty());  // no 16-bit modes: section not read
    EXPECT_TRUE(m.GetCapabilities() & 1u << 9);                     // P8 at depth 32
    EXPECT_EQ(m.GetRenderFlags(), 1u | 2u);
}

TEST_F(SettingsTest, DisplayModeFallbacksAndCompletion)
{
    GameSettingsMgr m;
    m.LoadHardwareINI(WriteIni("[VIDEO]\nResolutions=800,600,32\nAdapterFormats=D3DFMT_X8R8G8B8\n").c_str());
    PC_tdst_VideoSettings v{1000, 700, 32, 0, 0, {2, 1, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    m.CompleteVideoSettings(&v);
    EXPECT_EQ(v.ul_Width, 1000u);  // a window takes any size
    // Option 1 set to 1 chooses this pattern. Switch 4 is off by the pattern itself, while 2, 6, 8
    // and 9 need a capability this INI does not give.
    const uint32_t level1[11] = {1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1};  // no caps for 2, 6, 8, 9
    for (int i = 0; i < 11; ++i) EXPECT_EQ(v.aul_Switches[i], level1[i]) << "switch " << i;
    // Full screen needs a listed mode. 1000 x 700 is not one, so the only mode in the INI replaces
    // it.
    v.ul_FullScreen = 1;
    m.CompleteVideoSettings(&v);
    EXPECT_EQ(v.ul_Width, 800u);
    EXPECT_EQ(v.ul_Height, 600u);

    GameSettingsMgr none;  // no Hardware.INI: no full-screen mode at all
    uint32_t code = 0;
    static uint32_t* s_pCode = &code;
    PC_gst_ShellHooks.pfn_SetErrorCode = [](uint32_t c) { *s_pCode = c; };
    PC_tdst_VideoSettings full{1024, 768, 32, 1, 0, {}, {}};
    none.FindAvailableDisplayMode(&full);
    EXPECT_EQ(code, 1001u);
    EXPECT_EQ(full.ul_Width, 640u);
    EXPECT_EQ(full.ul_Depth, 16u);
}

TEST_F(SettingsTest, VolumesInDecibelsAndPackedSettings)
{
    GameSettingsMgr m;
    // Decibels are 20 * log10(value), held between -96 and 0: 0.5 gives -6.0206, 1e-6 would give
    // -120 and stops at -96, and 2.0 counts as 1.
    const std::pair<float, float> cases[] = {{0.5f, -6.0206f}, {0.0f, -96.0f}, {-1.0f, -96.0f}, {2.0f, 0.0f},
                                             {1e-6f, -96.0f}};
    for (auto [value, db] : cases)
    {
        rec.volumes.clear();
        m.SetVolume(1, value);
        ASSERT_EQ(rec.volumes.size(), 1u);
        EXPECT_NEAR(rec.volumes[0].second, db, 1e-3) << value;
    }
    m.SetVolume(0, 1.0f);
    m.SetVolume(1, 0.5f);
    m.SetVolume(2, 0.0f);
    // 7 is out of range and gives 2, not the nearest valid value: the chunk test below shows that
    // 3 is accepted.
    m.SetTutorialFrequency(7);
    EXPECT_EQ(m.GetTutorialFrequency(), 2u);
    m.SetAxisNormal(1, 0);
    m.SetTutorials(0);
    EXPECT_EQ(rec.messages.back(), (std::pair<uint32_t, uint32_t>{2006, 0}));
    EXPECT_EQ(m.GetPackedSettings(0xFFFFFFFFu), 2u | 1u << 3 | 1u << 9 | 0xF1F0u | 7u << 20 | 15u << 24);
}

TEST_F(SettingsTest, ChunksRoundTripAndBadChunksGiveDefaults)
{
    GameSettingsMgr a;
    a.LoadHardwareINI(WriteIni("[VIDEO]\nResolutions=1024,768,32\nAdapterFormats=D3DFMT_X8R8G8B8\n"
                               "[CAPS]\nAllowDisableVSync=1\n").c_str());
    a.SetVolume(0, 0.25f);
    a.SetVirtualization(2);
    a.SetAxisNormal(0, 0);
    a.SetTutorialFrequency(3);
    rec.device = true;
    PC_tdst_VideoSettings v{1024, 768, 32, 1, 40, {0, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    a.ApplyVideoSettings(&v);
    rec.device = false;
    PCChunkWriter audio, video, game;
    a.SaveAudioData(&audio);
    a.SaveVideoData(&video, false);
    a.SaveGameSettingsData(&game);
    EXPECT_EQ(audio.GetLength(), 26u);
    // Two bytes of version, then 20 values of 4 bytes: 5 single fields, 4 options and 11 switches,
    // so 2 + 80 = 82.
    EXPECT_EQ(video.GetLength(), 82u);
    EXPECT_EQ(game.GetLength(), 18u);

    GameSettingsMgr b;
    b.LoadHardwareINI(WriteIni("[VIDEO]\nResolutions=1024,768,32\nAdapterFormats=D3DFMT_X8R8G8B8\n"
                               "[CAPS]\nAllowDisableVSync=1\n").c_str());
    PCChunkReader r;
    r.SetData(audio.GetData(), audio.GetLength());
    b.LoadAudioData(&r);
    r.SetData(video.GetData(), video.GetLength());
    b.LoadVideoData(&r);
    r.SetData(game.GetData(), game.GetLength());
    b.LoadGameSettingsData(&r);
    EXPECT_EQ(b.GetAudioValue(0), 0.25f);
    EXPECT_EQ(b.GetVirtualization(), 2u);
    EXPECT_FALSE(b.IsAxisNormal(0));
    EXPECT_EQ(b.GetTutorialFrequency(), 3u);
    EXPECT_EQ(0, std::memcmp(&a.GetVideoSettings(), &b.GetVideoSettings(), sizeof(PC_tdst_VideoSettings)));
    EXPECT_EQ(b.GetVideoSettings().aul_Switches[9], 1u);

    PCChunkWriter dropped;
    a.SaveVideoData(&dropped, true);
    // Switch 9 comes after 5 + 4 + 9 = 18 values, so its low byte is at 2 + 72 = 74.
    EXPECT_EQ(dropped.GetData()[2 + 4 * 18], 0u);  // switch 9 written as 0

    // A short chunk and a wrong version both fall back to defaults.
    for (size_t cut : {size_t(10), size_t(1)})
    {
        // Ten bytes hold the version but not all the data; one byte does not even hold the
        // version.
        r.SetData(audio.GetData(), cut);
        b.LoadAudioData(&r);
        EXPECT_EQ(b.GetAudioValue(0), 1.0f) << cut;
        r.SetData(game.GetData(), cut);
        b.LoadGameSettingsData(&r);
        EXPECT_TRUE(b.IsAxisNormal(0)) << cut;
    }
    std::vector<uint8_t> badVersion(video.GetData(), video.GetData() + video.GetLength());
    // Byte 1 is part of the version. The saved gamma was 40, so reading 0 shows that the defaults
    // replaced it.
    badVersion[1] = 2;
    r.SetData(badVersion.data(), badVersion.size());
    b.LoadVideoData(&r);
    EXPECT_EQ(b.GetVideoSettings().ul_Gamma, 0u);
}

TEST_F(SettingsTest, OnlyVSyncChangeForcesDeviceReset)
{
    GameSettingsMgr m;
    m.LoadHardwareINI(WriteIni("[VIDEO]\nResolutions=800,600,32\nAdapterFormats=D3DFMT_X8R8G8B8\n"
                               "[CAPS]\nAllowDisableVSync=1\n").c_str());
    rec.device = true;
    PC_tdst_VideoSettings v = m.GetVideoSettings();
    EXPECT_FALSE(m.ApplyVideoSettings(&v));  // nothing changed
    v.aul_Switches[9] = 0;
    v.aul_Options[1] = 3;  // leave the effect switches alone
    EXPECT_TRUE(m.ApplyVideoSettings(&v));
    // One reset in total: applying the unchanged settings made none.
    EXPECT_EQ(rec.resets, 1);
}
}  // namespace
