/*
 * Keeps a processor-side copy of the vertex shader's constant registers together with the flag
 * word that picks the shader. Setters fill the array or the flags and raise dirty bits, and a
 * change reaches the device when Commit runs before the draw. The water, point size and shadow map
 * modes write shared registers (in c12 to c15, and c19) on the device directly and leave the array
 * alone, so ending such a mode marks the group and the array's values are uploaded again.
 */
#include "render/PCVertexShaderState.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "render/VertexShaderMgr.h"
#include "sdk/MATHs/MATHfast.h"

PCVertexShaderState g_PCVertexShaderState;

namespace
{

// The lowest byte goes to x and the top byte is ignored: 0x800000FF gives (1, 0, 0, 1).
void ColourToFloats(uint32_t c, float out[4])
{
    out[0] = (float)(c & 0xFF) / 255.0f;
    out[1] = (float)(c >> 8 & 0xFF) / 255.0f;
    out[2] = (float)(c >> 16 & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

// Matrices here take row vectors, so each register gets one column and can yield one component by
// a dot product. With 3 rows the constant last column of a bone matrix is dropped.
void StoreTranspose(float (*dst)[4], const GPU_Matrix& m, uint32_t rows)
{
    for (uint32_t r = 0; r < rows; r++)
        for (uint32_t c = 0; c < 4; c++) dst[r][c] = m.m[c][r];
}

void Set4(float* dst, float x, float y, float z, float w)
{
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
    dst[3] = w;
}

} // namespace

void PCR_EngineMatrixTo4x4(const MATH_tdst_Matrix* m, GPU_Matrix* out)
{
    MATH_tdst_Matrix baked;
    MATH_BakeMatrixScale(&baked, m);
    const MATH_tdst_Vector* rows[4] = {&baked.I, &baked.J, &baked.K, &baked.T};
    for (int r = 0; r < 4; r++)
    {
        out->m[r][0] = rows[r]->x;
        out->m[r][1] = rows[r]->y;
        out->m[r][2] = rows[r]->z;
        out->m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}

PCVertexShaderState::PCVertexShaderState() : m_ul_Dirty(0xFFFFFFFFu), m_ul_Flags(1)
{
    GPU_MatrixIdentity(&m_st_WorldView);
    GPU_MatrixIdentity(&m_st_Projection);
    memset(m_af_Constants, 0, sizeof(m_af_Constants));
    // c12..c15 start as the identity the device's default states hold, so the
    // texture transform selected by the initial flags leaves coordinates as they are.
    for (int i = 0; i < 4; i++) m_af_Constants[12 + i][i] = 1.0f;
    Set4(m_af_Constants[16], 0.0f, 1.0f, 0.5f, 2.0f);
}

// Without a device nothing is sent, yet Commit still clears the dirty bits; SetDevice raises them
// all again.
void PCVertexShaderState::Upload(uint32_t first, uint32_t count)
{
    if (m_pst_Device && count) m_pst_Device->SetVertexShaderConstantF(first, m_af_Constants[first], count);
}

void PCVertexShaderState::Commit()
{
    uint32_t d = m_ul_Dirty;
    if (d & PCVS_DIRTY_SHADER)
    {
        g_VertexShaderMgr.Set(m_ul_Flags);
        m_ul_CommittedFlags = m_ul_Flags;
    }
    if (d & PCVS_DIRTY_TEXTRANSFORM) Upload(12, 4);
    // The projection in c21..c24 goes out only inside this branch, so whoever marks it must mark
    // the matrices too.
    if (d & PCVS_DIRTY_MATRICES)
    {
        Upload(0, 12);
        if (d & PCVS_DIRTY_PROJECTION) Upload(21, 4);
    }
    // Three registers per bone: 50 bones end exactly at c191, and a count of 0 sends nothing.
    if (d & PCVS_DIRTY_SKIN) Upload(42, 3 * m_ul_SkinCount);
    // The ambient colour plus four registers for each of four lights, 1 + 4 * 4.
    if (d & PCVS_DIRTY_LIGHTS) Upload(25, 17);
    if (d & PCVS_DIRTY_FOG) Upload(20, 1);
    if (d & PCVS_DIRTY_CHROME) Upload(17, 2);
    if (d & PCVS_DIRTY_C19) Upload(19, 1);
    m_ul_Dirty = 0;
}

// Raises no dirty bit itself; both callers do.
void PCVertexShaderState::UpdateWorldViewProjection()
{
    GPU_Matrix wvp;
    GPU_MatrixMultiply(&wvp, &m_st_WorldView, &m_st_Projection);
    StoreTranspose(&m_af_Constants[0], wvp, 4);
}

void PCVertexShaderState::SetWorldView(const GPU_Matrix& m)
{
    m_st_WorldView = m;
    StoreTranspose(&m_af_Constants[4], m, 4);
    GPU_Matrix inverse;
    // A singular matrix falls back to the identity. The inverse is stored untransposed, unlike the
    // others, which amounts to the inverse transpose that normals need.
    if (!GPU_MatrixInverse(&inverse, nullptr, &m)) GPU_MatrixIdentity(&inverse);
    memcpy(&m_af_Constants[8], inverse.m, sizeof(inverse.m));
    UpdateWorldViewProjection();
    m_ul_Dirty |= PCVS_DIRTY_MATRICES;
}

void PCVertexShaderState::SetProjection(const GPU_Matrix& m)
{
    m_st_Projection = m;
    StoreTranspose(&m_af_Constants[21], m, 4);
    UpdateWorldViewProjection();
    m_ul_Dirty |= PCVS_DIRTY_PROJECTION | PCVS_DIRTY_MATRICES;
}

void PCVertexShaderState::SetTextureTransform(const float* a)
{
    if (a)
    {
        Set4(m_af_Constants[12], a[0], a[1], a[4], 0.0f);
        Set4(m_af_Constants[13], a[2], a[3], a[5], 0.0f);
        m_ul_Flags |= PCVS_TEXTRANSFORM;
        m_ul_Dirty |= PCVS_DIRTY_TEXTRANSFORM | PCVS_DIRTY_SHADER;
    }
    else if (m_ul_CommittedFlags & PCVS_TEXTRANSFORM)
    {
        m_ul_Flags &= ~PCVS_TEXTRANSFORM;
        m_ul_Dirty |= PCVS_DIRTY_SHADER;
    }
}

void PCVertexShaderState::SetSkinMatrixCount(uint32_t n)
{
    if (n > PCVS_MAX_SKIN_MATRICES) n = PCVS_MAX_SKIN_MATRICES;
    m_ul_SkinCount = n;
    // Marked even for an unchanged count, because SetSkinMatrix writes the array without raising
    // the bit; new bones need this call before Commit.
    if (n > 0) m_ul_Dirty |= PCVS_DIRTY_SKIN;
    SetFlag(PCVS_SKINNING, n > 0);
}

void PCVertexShaderState::SetSkinMatrix(uint32_t index, const MATH_tdst_Matrix* m)
{
    if (index >= PCVS_MAX_SKIN_MATRICES) return;
    GPU_Matrix full;
    PCR_EngineMatrixTo4x4(m, &full);
    StoreTranspose(&m_af_Constants[42 + 3 * index], full, 3);
}

void PCVertexShaderState::SetLightType(uint32_t slot, uint32_t type)
{
    if (slot > 3) return;
    // Three bits per slot: slot 0 has bits 2..4, slot 3 bits 11..13.
    uint32_t shift = 2 + 3 * slot;
    m_ul_Flags = (m_ul_Flags & ~(7u << shift)) | (type & 7) << shift;
}

// Does nothing while lighting is off, so SetLighting comes first. Position and direction go to
// view space through the current world-view matrix, which must therefore be set before. Slot 2 has
// c34..c37 for position, direction, colour, and range with cone.
void PCVertexShaderState::SetLight(uint32_t, uint32_t type, uint32_t slot, const PCR_tdst_Light& light)
{
    if (!(m_ul_Flags & PCVS_LIGHTING) || slot > 3) return;
    SetLightType(slot, type);
    uint32_t base = 26 + 4 * slot;
    if (type != 1)
    {
        GPU_Vector4 p = {light.af_Position[0], light.af_Position[1], light.af_Position[2], 1.0f}, out;
        GPU_Vec4Transform(&out, &p, &m_st_WorldView);
        Set4(m_af_Constants[base], out.x, out.y, out.z, 1.0f);
        float cosOuter = MATH_f_FastCos(light.f_OuterAngle), cosInner = MATH_f_FastCos(light.f_InnerAngle);
        // Equal angles would divide by zero; the huge factor stands for a cone without a soft
        // edge.
        float cone = cosInner == cosOuter ? FLT_MAX : 1.0f / (cosInner - cosOuter);
        Set4(m_af_Constants[base + 3], light.f_RangeEnd, 1.0f / (light.f_RangeEnd - light.f_RangeStart), cosOuter,
             cone);
    }
    if (type != 3)
    {
        GPU_Vector3 dir = {light.af_Direction[0], light.af_Direction[1], light.af_Direction[2]}, out;
        GPU_Vec3TransformNormal(&out, &dir, &m_st_WorldView);
        GPU_Vec3Normalize(&out, &out);
        Set4(m_af_Constants[base + 1], out.x, out.y, out.z, 0.0f);
    }
    ColourToFloats(light.ul_Colour, m_af_Constants[base + 2]);
    m_ul_Dirty |= PCVS_DIRTY_SHADER;
}

void PCVertexShaderState::SetLighting(bool on)
{
    // The ambient colour is read only on the switch from off to on. Switching off also drops the
    // light types, so the lights have to be set again afterwards.
    if (((m_ul_Flags & PCVS_LIGHTING) != 0) == on) return;
    if (on)
    {
        m_ul_Flags |= PCVS_LIGHTING;
        ColourToFloats(PCR_GetDisplayAmbient(), m_af_Constants[25]);
        m_ul_Dirty |= PCVS_DIRTY_LIGHTS;
    }
    else
        m_ul_Flags &= ~(PCVS_LIGHTING | PCVS_LIGHTTYPES);
    m_ul_Dirty |= PCVS_DIRTY_SHADER;
    m_ul_LightCounter = 0;
}

void PCVertexShaderState::SetFog(bool on, float start, float end, float value)
{
    if (on)
    {
        m_ul_Dirty |= PCVS_DIRTY_FOG;
        // The last part is the reciprocal of the range: 10 to 60 gives 0.02.
        Set4(m_af_Constants[20], start, end, value, 1.0f / (end - start));
    }
    else
        m_ul_Dirty &= ~PCVS_DIRTY_FOG;
    m_ul_FogEnabled = on;
    // Fog has no feature flag, but marking the shader makes Commit call the manager again.
    m_ul_Dirty |= PCVS_DIRTY_SHADER;
}

void PCVertexShaderState::SetChromeMatrix(const MATH_tdst_Matrix* m)
{
    // Turns a component of -1..1 into a coordinate of 1..0: along a unit axis, 1 gives 0 and -1
    // gives 1.
    Set4(m_af_Constants[17], -0.5f * m->I.x, -0.5f * m->J.x, -0.5f * m->K.x, 0.5f);
    Set4(m_af_Constants[18], -0.5f * m->I.y, -0.5f * m->J.y, -0.5f * m->K.y, 0.5f);
    m_ul_Dirty |= PCVS_DIRTY_CHROME;
}

void PCVertexShaderState::SetChromeTexGen(uint32_t set, bool on)
{
    if (set > 1) return;
    SetFlag(set == 0 ? PCVS_CHROME0 : PCVS_CHROME1, on);
}

void PCVertexShaderState::SetWaterColour(const float colour[4], const MATH_tdst_Matrix* m)
{
    SetChromeMatrix(m);
    memcpy(m_af_Constants[14], colour, 4 * sizeof(float));
    Upload(14, 1);
}

void PCVertexShaderState::SetWaterMode(bool on)
{
    m_ul_Flags = on ? m_ul_Flags | PCVS_WATER : m_ul_Flags & ~PCVS_WATER;
    m_ul_Dirty |= PCVS_DIRTY_SHADER;
    if (on)
    {
        const float water[2][4] = {{0.6f, 0.36f, 0.04375f, 0.009375f}, {0.5f, 0.0f, 1.0f, 3.0f}};
        // Goes past the array, which keeps the texture transform in c12 and c13 for when the mode
        // ends.
        if (m_pst_Device) m_pst_Device->SetVertexShaderConstantF(12, water[0], 2);
        m_ul_Dirty &= ~PCVS_DIRTY_SHADER;
    }
    else
    {
        m_ul_Dirty |= PCVS_DIRTY_TEXTRANSFORM;
        Commit();
    }
}

void PCVertexShaderState::SetDepthOffset(bool on)
{
    SetFlag(PCVS_DEPTHOFFSET, on);
}

void PCVertexShaderState::SetDepthOffsetDistance(float d)
{
    Set4(m_af_Constants[19], 0.0f, 0.0f, d, 0.0f);
    m_ul_Dirty |= PCVS_DIRTY_C19;
}

void PCVertexShaderState::SetPointSize(bool on)
{
    if (!m_pst_Device) return;
    GPU_Caps caps;
    if (m_pst_Device->GetCaps(&caps) < 0 || (int)caps.maxPointSize < 1024) return;
    SetFlag(PCVS_POINTSIZE, on);
    if (on)
    {
        const float limit[4] = {caps.maxPointSize, 0.0f, 0.0f, 0.0f};
        // c19 also holds the depth offset distance, so its pending upload is cancelled here and
        // requested again when the mode ends.
        m_pst_Device->SetVertexShaderConstantF(19, limit, 1);
        m_ul_Dirty &= ~PCVS_DIRTY_C19;
    }
    else
        m_ul_Dirty |= PCVS_DIRTY_C19;
}

void PCVertexShaderState::SetShadowMapMatrix(const GPU_Matrix* m)
{
    if (m)
    {
        float t[4][4];
        StoreTranspose(t, *m, 4);
        if (m_pst_Device) m_pst_Device->SetVertexShaderConstantF(12, t[0], 4);
        // A pending upload would overwrite the matrix in c12..c15 at the next Commit.
        m_ul_Dirty &= ~PCVS_DIRTY_TEXTRANSFORM;
        m_ul_Flags |= PCVS_SHADOWMAP;
        m_ul_Dirty |= PCVS_DIRTY_SHADER;
    }
    else if (m_ul_CommittedFlags & PCVS_SHADOWMAP)
    {
        m_ul_Flags &= ~PCVS_SHADOWMAP;
        m_ul_Dirty |= PCVS_DIRTY_TEXTRANSFORM | PCVS_DIRTY_SHADER;
    }
}

void PCVertexShaderState::SetFlag(uint32_t mask, bool on)
{
    uint32_t flags = on ? m_ul_Flags | mask : m_ul_Flags & ~mask;
    if (flags == m_ul_Flags) return;
    m_ul_Flags = flags;
    m_ul_Dirty |= PCVS_DIRTY_SHADER;
}

void PCVertexShaderState::SetTexCoordCount(uint32_t n)
{
    // The count sits in bits 20..22: 2 gives 0x200000, and 8 wraps to 0.
    uint32_t flags = (m_ul_Flags & ~PCVS_TEXCOUNT) | (n & 7) << 20;
    if (flags == m_ul_Flags) return;
    m_ul_Flags = flags;
    m_ul_Dirty |= PCVS_DIRTY_SHADER;
}

void PCVertexShaderState::Set2DMode()
{
    // Clears the low sixteen bits and the shadow map flag, then sets the position transform and a
    // count of exactly one texture coordinate. Vertex colour, normal, water, chrome, depth offset
    // and point size flags survive.
    m_ul_Flags = (m_ul_Flags & 0xEF9F0000u) | 0x140000u;
    m_ul_SkinCount = 0;
    if (m_ul_Flags != m_ul_CommittedFlags) m_ul_Dirty |= PCVS_DIRTY_SHADER;
}

void PCVertexShaderState::CopyFrom(const PCVertexShaderState& other)
{
    m_ul_Dirty = 0xFFFFFFFFu;
    // The shader already selected for the other's flags is kept; the flag word
    // is copied in both cases so that the next change compares against it.
    if (m_ul_CommittedFlags == other.m_ul_Flags) m_ul_Dirty &= ~PCVS_DIRTY_SHADER;
    m_ul_Flags = other.m_ul_Flags;
    m_ul_SkinCount = other.m_ul_SkinCount;
    // Without bones only c0..c24 are copied; lights and bones keep this object's own values.
    if (m_ul_SkinCount)
        memcpy(m_af_Constants, other.m_af_Constants, sizeof(m_af_Constants));
    else
    {
        memcpy(m_af_Constants, other.m_af_Constants, 25 * 4 * sizeof(float));
        m_ul_Dirty &= ~(PCVS_DIRTY_SKIN | PCVS_DIRTY_TEXTRANSFORM | PCVS_DIRTY_LIGHTS | PCVS_DIRTY_CHROME |
                        PCVS_DIRTY_C19);
    }
    m_ul_FogEnabled = other.m_ul_FogEnabled;
}
