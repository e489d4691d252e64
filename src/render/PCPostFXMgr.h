#pragma once
// Full-screen effects drawn after the scene: 25 slots addressed by effect
// number, a set of enabled effects, a copy of the scene and two 512 x 512
// work targets, and the screen quad and filter that the effects share.

#include <cstdint>

class GPU_Device;
class GPU_Surface;
class GPU_Texture;
class PCPostFXMgr;

class PCPostEffect
{
public:
    explicit PCPostEffect(PCPostFXMgr* mgr) : m_pst_Mgr(mgr) {}
    virtual ~PCPostEffect() = default;
    virtual void SetParam(uint32_t, float) {}
    virtual float GetParam(uint32_t) { return 0.0f; }
    virtual void Render() = 0;
    virtual void RestoreDevice() {}
    virtual void ReleaseDevice() {}

protected:
    PCPostFXMgr* m_pst_Mgr;
};

/// Effect numbers that exist but are never drawn.
class PCNullPostEffect : public PCPostEffect
{
public:
    using PCPostEffect::PCPostEffect;
    void Render() override {}
};

/// The previous frame drawn over the scene at a set opacity.
class PCTrailPostEffect : public PCPostEffect
{
public:
    using PCPostEffect::PCPostEffect;
    void SetParam(uint32_t n, float v) override;
    float GetParam(uint32_t n) override { return n == 0 ? m_f_Opacity : 0.0f; }
    void Render() override;
    uint8_t m_uc_SkipNextFrame = 1;

private:
    float m_f_Opacity = 0.0f;
    uint32_t m_ul_Colour = 0;
};

/// A blurred, half-transparent copy of the scene over it.
class PCSoftFocusPostEffect : public PCPostEffect
{
public:
    using PCPostEffect::PCPostEffect;
    void Render() override;
};

/// Camera motion blur; parameter 1 resets the reference direction.
class PCMotionBlurPostEffect : public PCPostEffect
{
public:
    using PCPostEffect::PCPostEffect;
    void SetParam(uint32_t n, float v) override;
    void Render() override;
    float m_af_PrevDir[3] = {0.0f, 0.0f, 1.0f};
};

/// Lens warp of a grid of screen cells.
class PCLensPostEffect : public PCPostEffect
{
public:
    using PCPostEffect::PCPostEffect;
    void SetParam(uint32_t n, float v) override;
    float GetParam(uint32_t n) override;
    void Render() override;

private:
    float m_af_Params[11] = {20.0f, 0, 0, 0, 0, 0.5f, 0.5f, 1.0f, 0, 0, 0};
};

/// Multi-level glow of the surfaces that write alpha.
class PCGlowPostEffect : public PCPostEffect
{
public:
    using PCPostEffect::PCPostEffect;
    void SetParam(uint32_t n, float v) override;
    float GetParam(uint32_t n) override;
    void Render() override;
    void RestoreDevice() override;
    void ReleaseDevice() override;
    ~PCGlowPostEffect() override { ReleaseDevice(); }

private:
    GPU_Texture* m_apst_A[6] = {};
    GPU_Texture* m_apst_B[6] = {};
    GPU_Surface* m_apst_SurfA[6] = {};
    GPU_Surface* m_apst_SurfB[6] = {};
    uint8_t m_uc_AlphaMask = 1, m_uc_Param4 = 6, m_uc_Intensity = 128, m_uc_Blur = 1;
    float m_f_TapBias = 1.0f / 32.0f;
};

struct PCPostFX_tdst_Tap
{
    float f_Weight, f_OffsetU, f_OffsetV;
};

class PCPostFXMgr
{
public:
    static constexpr uint32_t EffectCount = 25;

    ~PCPostFXMgr();
    void Init(GPU_Device* device, void* display);
    void CreateTargets();
    void ReleaseTargets();
    void ReleaseDevice();
    void RestoreDevice();
    /// Deletes the effects and releases the targets (exit, or a closed display).
    void Shutdown();

    /// Effect numbers above 24 throw std::out_of_range ("invalid bitset<N> position").
    void SetEnabled(uint32_t effect, bool on);
    bool IsEnabled(uint32_t effect) const;
    PCPostEffect* GetEffect(uint32_t effect) const { return effect < EffectCount ? m_apo_Effects[effect] : nullptr; }

    void CopyBackBuffer(GPU_Surface* surface);
    void RenderAll();
    void BeginPass(bool force);
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, const float rects[4][4]);
    void Filter(GPU_Texture* dest, uint32_t dw, uint32_t dh, GPU_Texture* src, uint32_t sw, uint32_t sh,
                const PCPostFX_tdst_Tap* taps, uint32_t n, float bias, float extentU, float extentV);

    bool IsInitialised() const { return m_b_Initialised; }
    GPU_Device* GetDevice() const { return m_pst_Device; }

    uint32_t m_ul_BeginPending = 0;
    GPU_Surface* m_pst_CurrentTarget = nullptr;
    GPU_Texture* m_pst_SceneTexture = nullptr;
    GPU_Surface* m_pst_SceneSurface = nullptr;
    GPU_Texture* m_apst_WorkTexture[2] = {};
    GPU_Surface* m_apst_WorkSurface[2] = {};
    uint32_t m_ul_Width = 512, m_ul_Height = 512;

private:
    bool m_b_Initialised = false;
    GPU_Device* m_pst_Device = nullptr;
    PCPostEffect* m_apo_Effects[EffectCount] = {};
    uint32_t m_ul_Enabled = 0;
};

extern PCPostFXMgr g_PCPostFXMgr;
extern GPU_Device* g_pst_PostFXDevice;

/// Whether the settings let an effect draw (its video option, and for the
/// glow the colour-diffusion capability); no for effects without one.
bool IsPostEffectAllowed(uint32_t effect);

void PCPostFXMgr_EnableEffect(uint32_t effect, uint32_t on);
void PCPostFXMgr_SetEffectParam(uint32_t effect, uint32_t param, float value);
float PCPostFXMgr_GetEffectParam(uint32_t effect, uint32_t param);
void PCPostFXMgr_EnableAndSetParam(uint32_t effect, uint32_t on, uint32_t param, float value);
bool PCPostFXMgr_IsEffectEnabled(uint32_t effect);
