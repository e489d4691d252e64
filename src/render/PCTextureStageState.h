#pragma once
// The pixel-side state cache: stage-0 texture, blend mode, alpha test, colour
// and depth writes, culling, depth test, fog and depth bias. A material pass
// is one word of blend flags plus an alpha reference and a texture slot;
// SetBlend records what changed as dirty groups and Commit writes the dirty
// groups as device states just before a draw.

#include <cstdint>

#include "platform/gpu/GPUdevice.h"

struct PCNamedTexture;

enum : uint32_t
{
    PCTSS_DIRTY_SAMPLER = 0x1,
    PCTSS_DIRTY_COLOURWRITE = 0x2,
    PCTSS_DIRTY_ALPHATEST = 0x4,
    PCTSS_DIRTY_DEPTHWRITE = 0x10,
    PCTSS_DIRTY_BLEND = 0x20,
    PCTSS_DIRTY_FOG = 0x200,
    PCTSS_DIRTY_FACTOR = 0x400,
    PCTSS_DIRTY_DEPTHBIAS = 0x800,
};

class PCTextureStageState
{
public:
    /// A new or reset device: everything is written again at the next commit.
    void SetDevice(GPU_Device* device)
    {
        m_pst_Device = device;
        Invalidate();
    }
    void SetBlend(uint32_t blendFlags, uint32_t alphaRef, int32_t textureSlot);
    /// SetBlend without alpha reference and slot, the texture factor made from
    /// the renderer's own constant colour and mask instead of the current
    /// display's: for pictures drawn apart from the game's display (the
    /// movies, which the loading screen's thread draws while the loading side
    /// changes the displays).
    void SetScreenBlend(uint32_t blendFlags);
    void SetTextureObject(PCNamedTexture* texture);
    void Invalidate();
    void SetFogEnable(bool on);
    void SetDepthBias(float slope, float bias);
    void CopyFrom(const PCTextureStageState& other);
    void Commit(uint32_t renderFlags);
    void SetEnabled(bool on) { m_ul_Enabled = on; }
    /// A second, environment-mapped layer over a material: the environment
    /// texture on stage 1, pixel program 6 with the texture factor as c0,
    /// chrome coordinates into set 1.
    void BeginChromeLayer(int32_t environmentSlot, uint32_t blendFlags, uint8_t alphaRef, int16_t textureSlot);
    void EndChromeLayer();

    uint32_t GetBlendFlags() const { return m_ul_BlendFlags; }
    uint32_t GetAlphaRef() const { return m_ul_AlphaRef; }
    int32_t GetTextureSlot() const { return m_l_TextureSlot; }
    uint32_t GetTextureFactor() const { return m_ul_TextureFactor; }
    void SetTextureFactor(uint32_t factor)
    {
        m_ul_TextureFactor = factor;
        m_ul_Dirty |= PCTSS_DIRTY_FACTOR;
    }
    uint32_t GetAlphaOverride() const { return m_ul_AlphaOverride; }
    uint32_t GetDirty() const { return m_ul_Dirty; }
    PCNamedTexture* GetTextureObject() const { return m_pst_TextureObject; }

private:
    void ApplyBlend(uint32_t flags, uint32_t alphaRef, int32_t textureSlot, uint32_t constantColour,
                    uint32_t colourMask);
    void CommitBlendMode();

    uint32_t m_ul_AppliedRenderFlags = 0xFFFFFFFFu;
    uint32_t m_ul_TextureFactor = 0;
    uint32_t m_ul_AlphaRef = 0;
    int32_t m_l_TextureSlot = 0;
    PCNamedTexture* m_pst_TextureObject = nullptr;
    uint32_t m_ul_BlendFlags = 0;
    uint32_t m_ul_AlphaOverride = 0;
    GPU_Device* m_pst_Device = nullptr;
    uint32_t m_ul_Dirty = 0xFFFFFFFFu;
    uint32_t m_ul_Enabled = 1;
    uint32_t m_ul_FogOn = 0;
    uint32_t m_ul_FogAllowedByBlend = 1; // blend mode 0 allows fog
    float m_f_SlopeBias = 0.0f;
    float m_f_DepthBias = 0.0f;
};

extern PCTextureStageState g_PCTextureStageState;
