#pragma once
// Shared fixture of the device tests: a device on its own hidden 64 x 64
// window, screen-space quads, textures from texel lists, and read-back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/gpu/GPUdevice.h"
#include "support/Skip.h"

namespace gputest
{

struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t colour; // 0xAARRGGBB
    float u, v;
};

inline const GPU_VertexElement c_ScreenDecl[] = {
    {0, 0, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_POSITIONT, 0},
    {0, 16, GPU_DECLTYPE_COLOR, GPU_DECLUSAGE_COLOR, 0},
    {0, 20, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 0},
    GPU_DECL_END,
};

class DeviceTest : public ::testing::Test
{
protected:
    GPU_Device* dev = nullptr;
    GPU_VertexDeclaration* screenDecl = nullptr;
    static constexpr uint32_t W = 64, H = 64;

    void SetUp() override
    {
        GPU_PresentParams pp;
        pp.backBufferWidth = W;
        pp.backBufferHeight = H;
        if (GPU_Device::Create(nullptr, pp, &dev) != GPU_OK)
            KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here (see the debug output for the reason)";
        ASSERT_EQ(dev->CreateVertexDeclaration(c_ScreenDecl, &screenDecl), GPU_OK);
    }

    void TearDown() override
    {
        if (screenDecl)
            screenDecl->Release();
        if (dev)
            dev->Release();
    }

    /// A quad covering pixels [x0, x1) x [y0, y1) in screen space.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f)
    {
        ScreenVertex v[4] = {{x0, y0, z, 1, colour, 0, 0}, {x1, y0, z, 1, colour, 1, 0},
                             {x0, y1, z, 1, colour, 0, 1}, {x1, y1, z, 1, colour, 1, 1}};
        dev->SetVertexShader(nullptr);
        dev->SetVertexDeclaration(screenDecl);
        ASSERT_EQ(dev->DrawPrimitiveUP(GPU_PT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), GPU_OK);
    }

    /// A managed A8R8G8B8 texture from rows of 0xAARRGGBB texels.
    GPU_Texture* MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& texels)
    {
        GPU_Texture* tex = nullptr;
        EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &tex), GPU_OK);
        GPU_LockedRect lr;
        EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), GPU_OK);
        for (uint32_t y = 0; y < h; y++)
            memcpy((uint8_t*)lr.pBits + y * lr.pitch, &texels[y * w], w * 4);
        tex->UnlockRect(0);
        return tex;
    }

    /// The back buffer as 0xAARRGGBB words, row 0 at the top.
    /// The pixels of a render-target surface of `width` × `height`.
    std::vector<uint32_t> ReadTarget(GPU_Surface* target, uint32_t width, uint32_t height)
    {
        GPU_Surface* copy = nullptr;
        dev->CreateOffscreenPlainSurface(width, height, GPU_FMT_A8R8G8B8, &copy);
        EXPECT_EQ(dev->GetRenderTargetData(target, copy), GPU_OK);
        GPU_LockedRect lr;
        copy->LockRect(&lr, nullptr, GPU_LOCK_READONLY);
        std::vector<uint32_t> out(width * height);
        for (uint32_t y = 0; y < height; y++)
            memcpy(&out[y * width], (uint8_t*)lr.pBits + y * lr.pitch, width * 4);
        copy->UnlockRect();
        copy->Release();
        return out;
    }

    std::vector<uint32_t> ReadBack()
    {
        GPU_Surface* back = nullptr;
        dev->GetBackBuffer(&back);
        std::vector<uint32_t> out = ReadTarget(back, W, H);
        back->Release();
        return out;
    }

    uint32_t Pixel(uint32_t x, uint32_t y) { return ReadBack()[y * W + x]; }
};

inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s = 0; s < 32; s += 8)
    {
        int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

inline std::string Hex(uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

} // namespace gputest
