#pragma once
// The vertex-shader state: the feature flags that select the generated
// shader, the matrices, and a shadow of the constant registers c0..c191.
// Setters only change the shadow and mark groups dirty; Commit uploads the
// dirty groups and, when the flags changed, selects the matching shader.

#include <cstdint>

#include "platform/gpu/GPUdevice.h"
#include "platform/gpu/GPUmatrix.h"
#include "render/PCRenderDisplay.h"
#include "sdk/MATHs/MATHmatrix.h"

/// Feature flags.
enum : uint32_t
{
    PCVS_TEXTRANSFORM = 0x1,
    PCVS_LIGHTING = 0x2,
    PCVS_LIGHTTYPES = 0x3FFC,
    PCVS_SKINNING = 0x4000,
    PCVS_CPUVERTICES = 0x8000,
    PCVS_SECONDUVFIRST = 0x10000,
    PCVS_VERTEXCOLOUR = 0x20000,
    PCVS_TRANSFORM = 0x40000,
    PCVS_NORMAL = 0x80000,
    PCVS_TEXCOUNT = 0x700000,
    PCVS_WATER = 0x800000,
    PCVS_CHROME0 = 0x1000000,
    PCVS_CHROME1 = 0x2000000,
    PCVS_DEPTHOFFSET = 0x4000000,
    PCVS_POINTSIZE = 0x8000000,
    PCVS_SHADOWMAP = 0x10000000,
};

/// Dirty groups.
enum : uint32_t
{
    PCVS_DIRTY_SHADER = 0x1,
    PCVS_DIRTY_SKIN = 0x2,
    PCVS_DIRTY_TEXTRANSFORM = 0x4,
    PCVS_DIRTY_MATRICES = 0x10,
    PCVS_DIRTY_PROJECTION = 0x20,
    PCVS_DIRTY_LIGHTS = 0x40,
    PCVS_DIRTY_FOG = 0x80,
    PCVS_DIRTY_CHROME = 0x100,
    PCVS_DIRTY_C19 = 0x200,
};

/// Bone matrices that fit between c42 and c191; skinning more is done on the processor.
enum : uint32_t { PCVS_MAX_SKIN_MATRICES = 50, PCVS_CONSTANTS = 192 };

class PCVertexShaderState
{
public:
    PCVertexShaderState();

    /// A new or reset device holds none of the shadow: everything is written again at the next commit.
    void SetDevice(GPU_Device* device)
    {
        m_pst_Device = device;
        m_ul_Dirty = 0xFFFFFFFFu;
    }
    void Commit();
    void SetWorldView(const GPU_Matrix& m);
    void SetProjection(const GPU_Matrix& m);
    const GPU_Matrix& GetProjection() const { return m_st_Projection; }
    const GPU_Matrix& GetWorldView() const { return m_st_WorldView; }
    void SetTextureTransform(const float* a);  // six floats or null
    /// Counts above 50 are capped (the constant block ends at c191).
    void SetSkinMatrixCount(uint32_t n);
    void SetSkinMatrix(uint32_t index, const MATH_tdst_Matrix* m);
    void SetLightType(uint32_t slot, uint32_t type);
    void SetLight(uint32_t ignored, uint32_t type, uint32_t slot, const PCR_tdst_Light& light);
    void SetLighting(bool on);
    void SetFog(bool on, float start, float end, float value);
    void SetChromeMatrix(const MATH_tdst_Matrix* m);
    void SetChromeTexGen(uint32_t set, bool on);
    void SetWaterColour(const float colour[4], const MATH_tdst_Matrix* m);
    void SetWaterMode(bool on);
    void SetDepthOffset(bool on);
    void SetDepthOffsetDistance(float d);
    void SetPointSize(bool on);
    void SetShadowMapMatrix(const GPU_Matrix* m);
    void SetCpuVertices(bool on) { SetFlag(PCVS_CPUVERTICES, on); }
    void SetSecondUVSetFirst(bool on) { SetFlag(PCVS_SECONDUVFIRST, on); }
    void SetVertexColour(bool on) { SetFlag(PCVS_VERTEXCOLOUR, on); }
    void SetTransformPosition(bool on) { SetFlag(PCVS_TRANSFORM, on); }
    void SetHasNormal(bool on) { SetFlag(PCVS_NORMAL, on); }
    void SetTexCoordCount(uint32_t n);
    void Set2DMode();
    void CopyFrom(const PCVertexShaderState& other);

    uint32_t GetFlags() const { return m_ul_Flags; }
    uint32_t GetCommittedFlags() const { return m_ul_CommittedFlags; }
    uint32_t GetDirty() const { return m_ul_Dirty; }
    uint32_t GetSkinMatrixCount() const { return m_ul_SkinCount; }
    uint32_t GetLightCounter() const { return m_ul_LightCounter; }
    void SetLightCounter(uint32_t n) { m_ul_LightCounter = n; }
    const float* GetConstant(uint32_t reg) const { return m_af_Constants[reg]; }
    bool IsFogEnabled() const { return m_ul_FogEnabled != 0; }

private:
    void SetFlag(uint32_t mask, bool on);
    void UpdateWorldViewProjection();
    void Upload(uint32_t first, uint32_t count);

    uint32_t m_ul_LightCounter = 0;
    uint32_t m_ul_Dirty;
    GPU_Device* m_pst_Device = nullptr;
    uint32_t m_ul_Flags;
    uint32_t m_ul_CommittedFlags = 0;
    uint32_t m_ul_SkinCount = 0;
    GPU_Matrix m_st_WorldView;
    GPU_Matrix m_st_Projection;
    float m_af_Constants[PCVS_CONSTANTS][4];
    uint32_t m_ul_FogEnabled = 0;
};

extern PCVertexShaderState g_PCVertexShaderState;

/// The engine matrix as a 4x4 row-vector matrix with its axis scales baked in.
void PCR_EngineMatrixTo4x4(const MATH_tdst_Matrix* m, GPU_Matrix* out);
