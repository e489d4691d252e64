#pragma once
// Shared fixture of the renderer tests: the renderer opened through the
// driver's Init on a hidden 64 x 64 window, with a recording device in front
// of the real one, the renderer's settings given by the test, and KOO.LOG
// written into a temporary folder.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordingDevice.h"
#include "support/TestSupport.h"
#include "render/PCDriver.h"
#include "render/PCRender.h"
#include "render/PCRenderSettings.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "sdk/ERRors/ERRlog.h"

namespace rendertest
{

inline RecordingDevice*& CurrentRecorder()
{
    static RecordingDevice* s_Recorder = nullptr;
    return s_Recorder;
}

inline GPU_Result RecordingFactory(void* window, const GPU_PresentParams& params, GPU_Device** device)
{
    GPU_Device* inner = nullptr;
    GPU_Result r = GPU_Device::Create(window, params, &inner);
    if (r < 0 || !inner)
    {
        *device = nullptr;
        return r < 0 ? r : (GPU_Result)GPU_E_FAIL;
    }
    CurrentRecorder() = new RecordingDevice(inner);
    *device = CurrentRecorder();
    return GPU_OK;
}

class RenderTest : public ::testing::Test
{
protected:
    static constexpr uint32_t W = 64, H = 64;
    kootest::TempDir dir{true};
    PCR_tdst_Settings settings;
    RecordingDevice* rec = nullptr;
    bool opened = false;

    /// Tests change `settings` before calling Open when they need other values.
    void SetUp() override
    {
        settings.ul_Width = W;
        settings.ul_Height = H;
        PCR_SetSettingsOverride(&settings);
        ERR_InitLog();
    }

    void Open()
    {
        PCRender::SetDeviceFactory(&RecordingFactory);
        if (PCDRV_l_Init(nullptr, nullptr) != 0) GTEST_SKIP() << "no GL 3.3 context can be created here";
        opened = true;
        rec = CurrentRecorder();
        rec->calls.clear();
    }

    void TearDown() override
    {
        if (opened) PCDRV_l_Close();
        // The game makes its device once, from the renderer as constructed:
        // the next test's starts there too, not from this one's display mode
        // (a 16-bit back buffer) or brightness, nor from the shader and stage
        // states its draws left (a shadow-map flag set for a receiver that drew
        // nothing, which the game's next geometry draw clears).
        g_PCRender = PCRender();
        g_PCVertexShaderState = PCVertexShaderState();
        g_PCTextureStageState = PCTextureStageState();
        PCRender::SetDeviceFactory(nullptr);
        CurrentRecorder() = nullptr;
        ERR_CloseLog();
        PCR_SetSettingsOverride(nullptr);
    }

    GPU_Device* Dev() const { return g_PCRender.GetDevice(); }

    /// The back buffer (of the settings' size) as 0xAARRGGBB words, row 0 at the top.
    std::vector<uint32_t> ReadBack()
    {
        const uint32_t w = settings.ul_Width, h = settings.ul_Height;
        GPU_Surface* back = nullptr;
        GPU_Surface* copy = nullptr;
        Dev()->GetBackBuffer(&back);
        Dev()->CreateOffscreenPlainSurface(w, h, GPU_FMT_A8R8G8B8, &copy);
        EXPECT_EQ(Dev()->GetRenderTargetData(back, copy), GPU_OK);
        GPU_LockedRect lr;
        copy->LockRect(&lr, nullptr, GPU_LOCK_READONLY);
        std::vector<uint32_t> out(size_t(w) * h);
        for (uint32_t y = 0; y < h; y++) memcpy(&out[size_t(y) * w], (uint8_t*)lr.pBits + y * lr.pitch, w * 4);
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return out;
    }

    std::string Log() const { return kootest::ReadFile(dir / "KOO.LOG"); }
};

inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s = 0; s < 32; s += 8)
    {
        int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

inline std::string Hex(uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

} // namespace rendertest

namespace rendertest
{

/// A 24-bit BMP file of w x h texels given as 0xRRGGBB, top row first.
inline std::vector<uint8_t> MakeBMP(uint32_t w, uint32_t h, const std::vector<uint32_t>& texels)
{
    uint32_t pitch = (w * 3 + 3) & ~3u, size = 54 + pitch * h;
    std::vector<uint8_t> f(size, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) f[at + i] = (uint8_t)(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    f[26] = 1;
    f[28] = 24;
    put32(34, pitch * h);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
        {
            uint32_t t = texels[y * w + x];
            uint8_t* p = &f[54 + (h - 1 - y) * pitch + 3 * x];
            p[0] = (uint8_t)t;
            p[1] = (uint8_t)(t >> 8);
            p[2] = (uint8_t)(t >> 16);
        }
    return f;
}

} // namespace rendertest
