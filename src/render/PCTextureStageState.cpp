/*
 * Remembers the blend, sampler, fog, depth and texture-factor settings of stage 0 and sends the
 * device only the groups that changed. SetBlend and its relatives compare new flags with the
 * stored ones and collect dirty bits; Commit, called before drawing, binds the texture and writes
 * the marked groups. The chrome layer functions add an environment texture on stage 1 for one pass
 * and take it off again.
 */
#include "render/PCTextureStageState.h"

#include "render/PCPixelShader.h"
#include "render/PCRenderDisplay.h"
#include "render/PCRenderSettings.h"
#include "render/PCTextureMgr.h"
#include "render/PCVertexShaderState.h"

PCTextureStageState g_PCTextureStageState;

namespace
{

// Blend modes 0 to 3 and 7 may be drawn with fog; the others switch it off.
bool FogAllowedByMode(uint32_t mode)
{
    return mode <= 3 || mode == 7;
}

} // namespace

void PCTextureStageState::SetBlend(uint32_t flags, uint32_t alphaRef, int32_t textureSlot)
{
    ApplyBlend(flags, alphaRef, textureSlot, PCR_GetDisplayConstantColour(), PCR_GetDisplayColourMask());
}

// Untextured variant that reads the display's colour and mask fields directly.
void PCTextureStageState::SetScreenBlend(uint32_t flags)
{
    ApplyBlend(flags, 0, -1, PCR_gst_Display.ul_ConstantColour, PCR_gst_Display.ul_ColourMask);
}

void PCTextureStageState::ApplyBlend(uint32_t flags, uint32_t alphaRef, int32_t textureSlot, uint32_t constantColour,
                                     uint32_t colourMask)
{
    // Bits set here are those that differ from the last flags, so each mask below must cover the
    // flag bits that Commit reads for its group. The stored flags may only be replaced at the end.
    uint32_t d = flags ^ m_ul_BlendFlags;
    if (d & 0x7) m_ul_Dirty |= PCTSS_DIRTY_SAMPLER;
    if (d & 0x68) m_ul_Dirty |= PCTSS_DIRTY_COLOURWRITE;
    if ((d & 0x90) || alphaRef != m_ul_AlphaRef)
    {
        m_ul_Dirty |= PCTSS_DIRTY_ALPHATEST;
        m_ul_AlphaRef = alphaRef;
    }
    if (d & 0x200) m_ul_Dirty |= PCTSS_DIRTY_DEPTHWRITE;
    if (d & 0xF1080) m_ul_Dirty |= PCTSS_DIRTY_BLEND;
    if (d & 0xE400)
    {
        m_ul_Dirty |= PCTSS_DIRTY_FACTOR;
        m_ul_AlphaOverride = (flags & 0x400) ? 0xFF000000u : 0;
    }
    // With flag 0x400 the alpha is forced to 0xFF before the mask is applied: colour 0x00336699
    // gives 0xFF336699, and a mask of 0x00FFFFFF then turns it into 0xFFCC9966.
    uint32_t factor = (constantColour | m_ul_AlphaOverride) ^ colourMask;
    if (factor != m_ul_TextureFactor)
    {
        m_ul_Dirty |= PCTSS_DIRTY_FACTOR;
        m_ul_TextureFactor = factor;
    }
    if (d & 0xF0000)
    {
        m_ul_Dirty |= PCTSS_DIRTY_FOG;
        m_ul_FogAllowedByBlend = FogAllowedByMode(flags >> 16 & 0xF);
    }
    if (d & 0xF00000)
    {
        // Value 2 in bits 20 to 23 turns on generated chrome coordinates for stage 0.
        bool chrome = (flags >> 20 & 0xF) == 2;
        g_PCVertexShaderState.SetChromeTexGen(0, chrome);
        if (chrome) g_PCVertexShaderState.SetChromeMatrix(PCR_GetDisplayViewMatrix());
    }
    m_l_TextureSlot = textureSlot;
    // A texture object lasts only until the next blend call, so SetTextureObject must come after
    // SetBlend.
    m_pst_TextureObject = nullptr;
    m_ul_BlendFlags = flags;
}

void PCTextureStageState::SetTextureObject(PCNamedTexture* texture)
{
    m_pst_TextureObject = texture;
    m_ul_Dirty |= PCTSS_DIRTY_SAMPLER;
}

// Forces the next enabled Commit to send its groups again, for when the device no longer holds the
// remembered states.
void PCTextureStageState::Invalidate()
{
    m_ul_Dirty = 0xFFFFFFFFu;
    m_ul_AppliedRenderFlags = 0xFFFFFFFFu;
}

void PCTextureStageState::SetFogEnable(bool on)
{
    m_ul_FogOn = on;
    m_ul_Dirty |= PCTSS_DIRTY_FOG;
    // Takes effect at once; the dirty bit lets Commit decide again with the other fog conditions.
    if (m_pst_Device) m_pst_Device->SetRenderState(GPU_RS_FOGENABLE, on);
}

void PCTextureStageState::SetDepthBias(float slope, float bias)
{
    if (!(PCR_GetCaps() & PCR_CAPS_ZBIAS)) return;
    if (slope == m_f_SlopeBias && bias == m_f_DepthBias) return;
    m_f_SlopeBias = slope;
    m_f_DepthBias = bias;
    m_ul_Dirty |= PCTSS_DIRTY_DEPTHBIAS;
}

// Copies the settings without marking anything dirty or copying the texture factor.
void PCTextureStageState::CopyFrom(const PCTextureStageState& other)
{
    m_ul_BlendFlags = other.m_ul_BlendFlags;
    m_ul_AlphaRef = other.m_ul_AlphaRef;
    m_l_TextureSlot = other.m_l_TextureSlot;
}

// Translates mode bits 16 to 19 into blend factors, with 0x80 choosing inverted and 0x1000 variant
// forms. Flags 0x10000 give source alpha and inverse source alpha; 0x10080 swaps the two.
void PCTextureStageState::CommitBlendMode()
{
    uint32_t f = m_ul_BlendFlags, mode = f >> 16 & 0xF;
    bool inv = (f & 0x80) != 0, variant = (f & 0x1000) != 0;
    uint32_t enable = 1, src = 0, dst = 0;
    switch (mode)
    {
    case 0: enable = 0, src = GPU_BLEND_ONE, dst = GPU_BLEND_ZERO; break;
    case 1:
        enable = variant ? 0 : 1;
        src = inv ? GPU_BLEND_INVSRCALPHA : GPU_BLEND_SRCALPHA;
        dst = inv ? GPU_BLEND_SRCALPHA : GPU_BLEND_INVSRCALPHA;
        break;
    case 2: src = GPU_BLEND_ONE, dst = variant ? GPU_BLEND_DESTALPHA : GPU_BLEND_SRCALPHA; break;
    case 3:
        src = GPU_BLEND_ZERO;
        if (variant)
            dst = inv ? GPU_BLEND_INVDESTALPHA : GPU_BLEND_DESTALPHA;
        else
            dst = inv ? GPU_BLEND_INVSRCALPHA : GPU_BLEND_SRCALPHA;
        break;
    case 4: src = GPU_BLEND_ONE, dst = GPU_BLEND_ONE; break;
    case 5:
    case 15: src = GPU_BLEND_ZERO, dst = GPU_BLEND_INVSRCCOLOR; break;
    case 6: src = variant ? GPU_BLEND_DESTALPHA : GPU_BLEND_SRCALPHA, dst = GPU_BLEND_ONE; break;
    case 7: src = GPU_BLEND_ZERO, dst = inv ? GPU_BLEND_INVSRCCOLOR : GPU_BLEND_SRCCOLOR; break;
    default: return; // 8..14 leave the device's blend states as they are
    }
    m_pst_Device->SetRenderState(GPU_RS_ALPHABLENDENABLE, enable);
    if (mode == 1 && variant) return; // blending off, factors unchanged
    m_pst_Device->SetRenderState(GPU_RS_SRCBLEND, src);
    m_pst_Device->SetRenderState(GPU_RS_DESTBLEND, dst);
}

void PCTextureStageState::Commit(uint32_t renderFlags)
{
    if (!m_pst_Device) return;
    GPU_Device* dev = m_pst_Device;
    uint32_t f = m_ul_BlendFlags;

    bool textured = true;
    if (m_pst_TextureObject)
        g_PCTextureMgr.BindNamedTexture(0, m_pst_TextureObject);
    else if (m_l_TextureSlot != -1)
        g_PCTextureMgr.BindTexture(0, m_l_TextureSlot);
    else
    {
        g_PCTextureMgr.BindTexture(0, -1);
        textured = false;
    }
    // The texture and its operations are sent on each call, even when the rest is disabled.
    // MODULATE2X doubles the product, so a second argument of 0x80 leaves the texture colour
    // nearly unchanged; without a texture only that argument is used.
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, textured ? GPU_TOP_MODULATE2X : GPU_TOP_SELECTARG2);
    dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, textured ? GPU_TOP_MODULATE : GPU_TOP_SELECTARG2);
    // The dirty bits are kept here and go out with the first enabled Commit.
    if (!m_ul_Enabled) return;

    uint32_t d = m_ul_Dirty;
    if (d & PCTSS_DIRTY_SAMPLER)
    {
        dev->SetSamplerState(0, GPU_SAMP_ADDRESSU, (f & 0x1) ? GPU_TADDRESS_WRAP : GPU_TADDRESS_CLAMP);
        dev->SetSamplerState(0, GPU_SAMP_ADDRESSV, (f & 0x2) ? GPU_TADDRESS_WRAP : GPU_TADDRESS_CLAMP);
        uint32_t level = PCR_GetTextureFilterLevel();
        bool filtered = (f & 0x4) != 0;
        uint32_t minMag = filtered && level > 0 ? GPU_TEXF_LINEAR : GPU_TEXF_POINT;
        // With the filter flag, level 0 gives point sampling throughout, level 1 linear within a
        // mip level and level 2 linear between levels as well. Without the flag only the mip
        // filter is linear.
        uint32_t mip = !filtered || level > 1 ? GPU_TEXF_LINEAR : GPU_TEXF_POINT;
        dev->SetSamplerState(0, GPU_SAMP_MAGFILTER, minMag);
        dev->SetSamplerState(0, GPU_SAMP_MINFILTER, minMag);
        dev->SetSamplerState(0, GPU_SAMP_MIPFILTER, mip);
    }
    if (d & PCTSS_DIRTY_COLOURWRITE)
        dev->SetRenderState(GPU_RS_COLORWRITEENABLE, ((f & 0x40) ? 0u : 7u) | ((f & 0x28) ? 8u : 0u));
    if (d & PCTSS_DIRTY_ALPHATEST)
    {
        if (f & 0x10)
        {
            dev->SetRenderState(GPU_RS_ALPHAFUNC, (f & 0x80) ? GPU_CMP_LESS : GPU_CMP_GREATER);
            // The reference is sent only while the test is on; switching it on later marks the
            // group dirty again.
            dev->SetRenderState(GPU_RS_ALPHAREF, m_ul_AlphaRef);
            dev->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
        }
        else
            dev->SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
    }
    if (d & PCTSS_DIRTY_DEPTHWRITE) dev->SetRenderState(GPU_RS_ZWRITEENABLE, (f & 0x200) ? 0 : 1);
    if (d & PCTSS_DIRTY_BLEND) CommitBlendMode();
    if (renderFlags != m_ul_AppliedRenderFlags)
    {
        uint32_t z = 0;
        if (renderFlags & 0x1000000) z = (PCR_GetSettingsRenderFlags() & PCR_RENDERFLAG_ZENABLEFIX) ? 255 : 1;
        dev->SetRenderState(GPU_RS_ZENABLE, z);
        // Fog depends on bit 0x4000 of the render flags, so a change of these must reach the fog
        // block below.
        d |= PCTSS_DIRTY_FOG;
        dev->SetRenderState(GPU_RS_CULLMODE, (renderFlags & 0x800)    ? GPU_CULL_NONE
                                             : (renderFlags & 0x2000) ? GPU_CULL_CCW
                                                                      : GPU_CULL_CW);
        m_ul_AppliedRenderFlags = renderFlags;
    }
    if (d & PCTSS_DIRTY_FOG)
    {
        bool fog = (renderFlags & 0x4000) && (PCR_GetCaps() & PCR_CAPS_PIXELFOG) && PCR_IsVideoOptionOn(8) &&
                   m_ul_FogOn && m_ul_FogAllowedByBlend;
        dev->SetRenderState(GPU_RS_FOGENABLE, fog);
    }
    if (d & PCTSS_DIRTY_FACTOR)
    {
        dev->SetTextureStageState(0, GPU_TSS_ALPHAARG2, (f & 0x400) ? GPU_TA_TFACTOR : GPU_TA_DIFFUSE);
        // Sources 2 and 4, flags 0x4000 and 0x8000, take the colour from the texture factor;
        // others use the vertex colour.
        uint32_t colourSource = f >> 13 & 7;
        dev->SetTextureStageState(0, GPU_TSS_COLORARG2,
                                  colourSource == 2 || colourSource == 4 ? GPU_TA_TFACTOR : GPU_TA_DIFFUSE);
        dev->SetRenderState(GPU_RS_TEXTUREFACTOR, PCR_SwapRB(m_ul_TextureFactor));
    }
    if (d & PCTSS_DIRTY_DEPTHBIAS)
    {
        // Render states are 32-bit integers, so the floats are passed by their bit pattern.
        dev->SetRenderState(GPU_RS_SLOPESCALEDEPTHBIAS, GPU_FloatBits(m_f_SlopeBias));
        dev->SetRenderState(GPU_RS_DEPTHBIAS, GPU_FloatBits(m_f_DepthBias));
    }
    m_ul_Dirty = 0;
}

// Prepares a pass with the environment on stage 1 and the base texture on stage 0. Commit must
// still be called before drawing.
void PCTextureStageState::BeginChromeLayer(int32_t environmentSlot, uint32_t blendFlags, uint8_t alphaRef,
                                           int16_t textureSlot)
{
    g_PCTextureMgr.BindTexture(1, environmentSlot);
    SetBlend(blendFlags & ~0x20u, alphaRef, textureSlot);
    g_PCPixelShaderSet.Select(6);
    // Read after SetBlend, which has just computed it. Red is the lowest byte, so 0xFF000080
    // becomes about (0.502, 0, 0, 1).
    uint32_t f = m_ul_TextureFactor;
    const float c0[4] = {(float)(f & 0xFF) / 255.0f, (float)(f >> 8 & 0xFF) / 255.0f, (float)(f >> 16 & 0xFF) / 255.0f,
                         (float)(f >> 24) / 255.0f};
    if (m_pst_Device) m_pst_Device->SetPixelShaderConstantF(0, c0, 1);
    // SetBlend may have turned chrome coordinates on for stage 0; in this pass they belong to
    // stage 1.
    g_PCVertexShaderState.SetChromeTexGen(0, false);
    g_PCVertexShaderState.SetChromeTexGen(1, true);
    g_PCVertexShaderState.SetChromeMatrix(PCR_GetDisplayViewMatrix());
}

// Undoes the stage 1 setup and the shader choice; the stage 0 blend settings stay until the next
// SetBlend.
void PCTextureStageState::EndChromeLayer()
{
    g_PCVertexShaderState.SetChromeTexGen(1, false);
    g_PCTextureMgr.BindTexture(1, -1);
    g_PCPixelShaderSet.Select(0);
}
