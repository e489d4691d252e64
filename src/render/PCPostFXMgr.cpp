/*
 * Draws full-screen effects over the finished frame. RenderAll walks the enabled and allowed
 * effects in ascending number; the first to call BeginPass copies the back buffer into the scene
 * texture, and the later ones share that copy and the states set with it. The effects draw through
 * DrawQuad, Filter or their own grid, partly via two shared work textures, and end on the back
 * buffer. Work texture 1 also carries the previous frame to the trail effect, which makes the
 * order of the effects matter. Init must run first, and ReleaseDevice and RestoreDevice drop and
 * recreate the device's textures.
 */
#include "render/PCPostFXMgr.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "gfx/GDIdisplay.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "platform/gpu/GPUdevice.h"
#include "render/PCBufferMgr.h"
#include "render/PCPixelShader.h"
#include "render/PCRender.h"
#include "render/PCRenderSettings.h"
#include "render/PCStream.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "sdk/ERRors/ERRlog.h"

PCPostFXMgr g_PCPostFXMgr;
GPU_Device* g_pst_PostFXDevice = nullptr;

namespace
{

// One screen-space corner with a texture coordinate pair for each of the four texture units. The
// size is 16 + 4 + 32 = 52 bytes, which DrawQuad also passes as the vertex stride.
struct QuadVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float uv[4][2];
};
static_assert(sizeof(QuadVertex) == 52);

struct GridVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(GridVertex) == 28);

// One rectangle per texture unit as left, top, right, bottom; here each covers the whole texture.
const float kFull[4][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};

// Each tap is a weight followed by an offset in source texels. These three weights add up to 1, so
// the blur keeps the brightness.
const PCPostFX_tdst_Tap kSoftFocus[3] = {{1.0f / 3, -1, -1}, {1.0f / 3, 1, 0}, {1.0f / 3, 0, 1}};
// Horizontal half of a separable blur, with kGlowV as the vertical half. The weights add up to
// about 1.002 before Filter applies its bias.
const PCPostFX_tdst_Tap kGlowH[3] = {{0.333984375f, -1, 0}, {0.333984375f, 0, 0}, {0.333984375f, 1, 0}};
const PCPostFX_tdst_Tap kGlowV[3] = {{0.333984375f, 0, -1}, {0.333984375f, 0, 0}, {0.333984375f, 0, 1}};

GPU_Device* Dev()
{
    return g_PCPostFXMgr.GetDevice();
}

// With blending off the factors are left as they were, so a later switch to on has to state the
// factors it needs.
void Blend(bool on, uint32_t src = GPU_BLEND_ONE, uint32_t dst = GPU_BLEND_ZERO)
{
    Dev()->SetRenderState(GPU_RS_ALPHABLENDENABLE, on);
    if (!on) return;
    Dev()->SetRenderState(GPU_RS_SRCBLEND, src);
    Dev()->SetRenderState(GPU_RS_DESTBLEND, dst);
}

void Target(GPU_Surface* surface)
{
    Dev()->SetRenderTarget(0, surface);
    // Direct3D 9 does not allow a depth surface smaller than the render target, and these passes
    // do not test depth, so it is detached.
    Dev()->SetDepthStencilSurface(nullptr);
}

void Stage(uint32_t stage, GPU_Texture* texture)
{
    Dev()->SetTexture(stage, texture);
}

void Stages(GPU_Texture* t0, GPU_Texture* t1 = nullptr)
{
    Stage(0, t0);
    Stage(1, t1);
    // Unused units are emptied so that no texture stays bound from an earlier pass, where it could
    // now be the render target.
    Stage(2, nullptr);
    Stage(3, nullptr);
}

uint32_t SwapRB(uint32_t c)
{
    // Exchanges bytes 0 and 2 and keeps the other two: 0x11223344 becomes 0x11443322.
    return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

void WarnOnce(const char* what)
{
    // One flag serves all callers, so only the first message of the run is logged, whatever its
    // text.
    static bool s_Warned = false;
    if (s_Warned) return;
    s_Warned = true;
    ERR_LogPrintf("[PostFX] %s: ignored\n", what);
}

// The enabled set holds effects 0 to 24; the effect numbers are the
// program's own, so a number past it is a fault of the caller.
void CheckEffectNumber(uint32_t effect)
{
    // The number is used as a shift count on a 32-bit mask, so it has to be checked before any
    // shift.
    if (effect >= PCPostFXMgr::EffectCount) throw std::out_of_range("invalid bitset<N> position");
}

} // namespace

// Effects without a case are refused, so enabling one of them sets its bit but never renders it.
// Effect 21 needs a device capability besides its video option.
bool IsPostEffectAllowed(uint32_t effect)
{
    switch (effect)
    {
    case 1: return PCR_IsVideoOptionOn(4);
    case 4: return PCR_IsVideoOptionOn(3);
    case 17: return PCR_IsVideoOptionOn(0);
    case 21: return PCR_IsVideoOptionOn(2) && (PCR_GetCaps() & PCR_CAPS_COLORDIFFUSION);
    case 22: return PCR_IsVideoOptionOn(1);
    default: return false;
    }
}

// ---------------------------------------------------------------- manager

PCPostFXMgr::~PCPostFXMgr()
{
    // The device is gone at exit: only the effect objects are deleted.
    for (PCPostEffect*& e : m_apo_Effects)
    {
        delete e;
        e = nullptr;
    }
}

void PCPostFXMgr::Init(GPU_Device* device, void*)
{
    m_pst_Device = device;
    g_pst_PostFXDevice = device;
    m_ul_Width = m_ul_Height = 512;
    CreateTargets();
    // The effect objects are created once and survive a later Init, together with their
    // parameters.
    if (!m_apo_Effects[0])
    {
        // Numbers 3, 11, 13, 14, 16, 19 and 20 get no object, so users of the table must test for
        // null.
        for (uint32_t n : {0u, 2u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 15u, 18u, 23u, 24u})
            m_apo_Effects[n] = new PCNullPostEffect(this);
        m_apo_Effects[1] = new PCTrailPostEffect(this);
        m_apo_Effects[4] = new PCMotionBlurPostEffect(this);
        m_apo_Effects[17] = new PCLensPostEffect(this);
        m_apo_Effects[21] = new PCGlowPostEffect(this);
        m_apo_Effects[22] = new PCSoftFocusPostEffect(this);
        m_ul_Enabled |= (1u << 21) | (1u << 22);
    }
    m_b_Initialised = true;
}

void PCPostFXMgr::CreateTargets()
{
    if (!m_pst_Device) return;
    // Using the back buffer's format lets StretchRect copy the frame without converting it.
    GPU_Format format = g_PCRender.GetPresentParams().backBufferFormat;
    GPU_Texture** textures[3] = {&m_pst_SceneTexture, &m_apst_WorkTexture[0], &m_apst_WorkTexture[1]};
    GPU_Surface** surfaces[3] = {&m_pst_SceneSurface, &m_apst_WorkSurface[0], &m_apst_WorkSurface[1]};
    for (int i = 0; i < 3; i++)
    {
        if (m_pst_Device->CreateTexture(m_ul_Width, m_ul_Height, 1, GPU_USAGE_RENDERTARGET, format, GPU_POOL_DEFAULT,
                                        textures[i]) < 0)
            *textures[i] = nullptr;
        // The surface adds its own reference to the texture, so ReleaseTargets has to release
        // both. After a failed creation the surface stays null and CopyBackBuffer skips it.
        if (*textures[i]) (*textures[i])->GetSurfaceLevel(0, surfaces[i]);
    }
}

void PCPostFXMgr::ReleaseTargets()
{
    GPU_Texture** textures[3] = {&m_pst_SceneTexture, &m_apst_WorkTexture[0], &m_apst_WorkTexture[1]};
    GPU_Surface** surfaces[3] = {&m_pst_SceneSurface, &m_apst_WorkSurface[0], &m_apst_WorkSurface[1]};
    for (int i = 0; i < 3; i++)
    {
        if (*surfaces[i]) (*surfaces[i])->Release();
        if (*textures[i]) (*textures[i])->Release();
        *surfaces[i] = nullptr;
        *textures[i] = nullptr;
    }
    // Keeps RenderAll idle until RestoreDevice or Init has created the targets again.
    m_b_Initialised = false;
}

// Textures in the default pool must be gone before a Direct3D 9 device can be reset. The effects'
// own textures are released first, then the shared targets.
void PCPostFXMgr::ReleaseDevice()
{
    for (PCPostEffect* e : m_apo_Effects)
        if (e) e->ReleaseDevice();
    ReleaseTargets();
}

void PCPostFXMgr::RestoreDevice()
{
    if (!m_pst_Device) return;
    CreateTargets();
    for (PCPostEffect* e : m_apo_Effects)
        if (e) e->RestoreDevice();
    m_b_Initialised = true;
}

void PCPostFXMgr::Shutdown()
{
    // Must come before the deletes, because it calls into the effect objects.
    ReleaseDevice();
    for (PCPostEffect*& e : m_apo_Effects)
    {
        delete e;
        e = nullptr;
    }
    m_ul_Enabled = 0;
    m_pst_Device = nullptr;
    g_pst_PostFXDevice = nullptr;
}

void PCPostFXMgr::SetEnabled(uint32_t effect, bool on)
{
    CheckEffectNumber(effect);
    uint32_t bit = 1u << effect;
    // Work texture 1 does not hold the previous frame yet when the trail is switched on. One frame
    // is skipped, and the copy at the end of RenderAll fills the texture meanwhile.
    if (effect == 1 && on && !(m_ul_Enabled & bit) && m_apo_Effects[1])
        static_cast<PCTrailPostEffect*>(m_apo_Effects[1])->m_uc_SkipNextFrame = 1;
    // The glow keeps its bit: it is switched through its parameter 0.
    if (effect != 21) m_ul_Enabled = on ? (m_ul_Enabled | bit) : (m_ul_Enabled & ~bit);
    // Remembers the present camera direction, so that blurring does not start from an outdated
    // one. The value passed is ignored.
    if (effect == 4 && m_apo_Effects[4]) m_apo_Effects[4]->SetParam(1, 0.0f);
}

bool PCPostFXMgr::IsEnabled(uint32_t effect) const
{
    CheckEffectNumber(effect);
    return (m_ul_Enabled >> effect) & 1;
}

void PCPostFXMgr::CopyBackBuffer(GPU_Surface* surface)
{
    m_pst_CurrentTarget = g_PCRender.GetBackBuffer();
    // Null rectangles copy the whole back buffer, scaled to the size of the destination surface.
    if (m_pst_CurrentTarget && surface) m_pst_Device->StretchRect(m_pst_CurrentTarget, nullptr, surface, nullptr, false);
}

void PCPostFXMgr::RenderAll()
{
    if (!m_b_Initialised || !m_pst_Device) return;
    // Lets the first BeginPass of this frame take a new scene copy.
    m_ul_BeginPending = 1;
    // Ascending order is needed here: effect 1 reads the previous frame from work texture 1 before
    // effects 4 and 22 overwrite it.
    for (uint32_t n = 0; n < EffectCount; n++)
        if (((m_ul_Enabled >> n) & 1) && m_apo_Effects[n] && IsPostEffectAllowed(n)) m_apo_Effects[n]->Render();
    // Saves the finished frame, with all effects applied, for the trail of the next frame. It has
    // to follow the loop, since other effects use the same surface as scratch space.
    if (((m_ul_Enabled >> 1) & 1) && m_apo_Effects[1] && IsPostEffectAllowed(1))
        CopyBackBuffer(m_apst_WorkSurface[1]);
    g_PCRender.SetBackBufferTarget();
    g_PCPixelShaderSet.Select(0);
}

void PCPostFXMgr::BeginPass(bool force)
{
    // Later effects of the frame return here and rely on the states set by the first one. With
    // force the frame is copied again and the states are set anew.
    if (!m_ul_BeginPending && !force) return;
    CopyBackBuffer(m_pst_SceneSurface);
    GPU_Device* d = m_pst_Device;
    d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    d->SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
    d->SetRenderState(GPU_RS_COLORWRITEENABLE, 7);
    d->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    d->SetRenderState(GPU_RS_FOGENABLE, 0);
    d->SetRenderState(GPU_RS_ZENABLE, 0);
    for (uint32_t s = 0; s < 4; s++)
    {
        d->SetTextureStageState(s, GPU_TSS_COLOROP, GPU_TOP_DISABLE);
        d->SetTextureStageState(s, GPU_TSS_ALPHAOP, GPU_TOP_DISABLE);
        // Clamping makes the shifted taps of the blurs repeat the edge texel instead of wrapping
        // to the opposite side.
        d->SetSamplerState(s, GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
        d->SetSamplerState(s, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
        d->SetSamplerState(s, GPU_SAMP_BORDERCOLOR, 0);
        d->SetSamplerState(s, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
        d->SetSamplerState(s, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
        d->SetSamplerState(s, GPU_SAMP_MIPFILTER, GPU_TEXF_NONE);
    }
    g_PCVertexShaderState.Set2DMode();
    g_PCVertexShaderState.Commit();
    m_ul_BeginPending = 0;
}

// The corners run top left, top right, bottom right, bottom left. Each of the four texture units
// takes its own rectangle from rects, while the colour is the same at all corners.
void PCPostFXMgr::DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, const float rects[4][4])
{
    PCDynVertexBuffer* vb = g_PCBufferMgr.GetSharedDynamicBuffer(4, sizeof(QuadVertex), 0x444);
    QuadVertex q[4];
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; i++)
    {
        // Direct3D 9 puts pixel centres at whole coordinates, so moving the quad by half a pixel
        // lines texels up with pixels.
        q[i].x = xs[i] - 0.5f;
        q[i].y = ys[i] - 0.5f;
        q[i].z = 0.0f;
        q[i].rhw = 1.0f;
        q[i].colour = SwapRB(colour);
        for (int k = 0; k < 4; k++)
        {
            q[i].uv[k][0] = (i == 1 || i == 2) ? rects[k][2] : rects[k][0];
            q[i].uv[k][1] = (i >= 2) ? rects[k][3] : rects[k][1];
        }
    }
    memcpy(vb->Reserve(4), q, sizeof(q));
    g_PCStream.Bind(10, vb, nullptr);
    g_PCVertexShaderState.Commit();
    PCIndexBuffer* quads = g_PCBufferMgr.GetQuadIndexBuffer(1);
    quads->Upload();
    m_pst_Device->SetIndices(quads->m_pst_Buffer);
    // The batch start serves as base vertex, so the shared quad indices can keep counting from 0.
    m_pst_Device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)vb->m_ul_BatchStart, 0, 4, 0, 2);
    g_PCTextureStageState.Invalidate();
}

// Draws src into dest as a weighted sum of shifted copies, up to four per pass. The extents give
// the used part of src, and sw and sh the size of that part in texels. dest and src must be
// different textures. On return dest is still the render target and blending is on, so the caller
// sets both again.
void PCPostFXMgr::Filter(GPU_Texture* dest, uint32_t dw, uint32_t dh, GPU_Texture* src, uint32_t sw, uint32_t sh,
                         const PCPostFX_tdst_Tap* taps, uint32_t n, float bias, float extentU, float extentV)
{
    if (!dest || !src || !sw || !sh) return;
    GPU_Surface* surface = nullptr;
    dest->GetSurfaceLevel(0, &surface);
    Target(surface);
    for (uint32_t s = 0; s < 4; s++) Stage(s, src);
    g_PCPixelShaderSet.Select(2);
    GPU_Device* d = m_pst_Device;
    d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    d->SetRenderState(GPU_RS_BLENDOP, GPU_BLENDOP_ADD);
    d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_ONE);
    d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_ONE);
    // Size of one source texel in texture coordinates: an extent of 0.5 over 256 texels gives
    // 1/512, one texel of a 512 wide texture.
    float du = extentU / (float)sw, dv = extentV / (float)sh;
    for (uint32_t first = 0; first < n; first += 4)
    {
        float rects[4][4];
        float weights[4][4];
        for (uint32_t k = 0; k < 4; k++)
        {
            if (first + k < n)
            {
                const PCPostFX_tdst_Tap& t = taps[first + k];
                rects[k][0] = du * t.f_OffsetU;
                rects[k][1] = dv * t.f_OffsetV;
                rects[k][2] = extentU + du * t.f_OffsetU;
                rects[k][3] = extentV + dv * t.f_OffsetV;
                // The bias shifts every weight equally, and the absolute value keeps a strongly
                // negative bias from giving a negative weight.
                float w = std::fabs(t.f_Weight + bias);
                for (float& c : weights[k]) c = w;
            }
            else
            {
                // Fills up the last group. With three taps the fourth unit has no texture and
                // weight 0, so it adds nothing.
                Stage(k, nullptr);
                rects[k][0] = rects[k][1] = 0.0f;
                rects[k][2] = rects[k][3] = 1.0f;
                for (float& c : weights[k]) c = 0.0f;
            }
        }
        d->SetPixelShaderConstantF(0, &weights[0][0], 4);
        DrawQuad(0, 0, (float)dw, (float)dh, 0xFFFFFFFFu, rects);
        // The first pass overwrites the target and the following ones add to it. Five taps, for
        // example, take one pass of four and one of a single tap.
        d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    }
    g_PCPixelShaderSet.Select(0);
    // Returns the reference that GetSurfaceLevel took.
    if (surface) surface->Release();
}

// ---------------------------------------------------------------- effects

void PCTrailPostEffect::SetParam(uint32_t n, float v)
{
    if (n != 0) return;
    m_f_Opacity = v;
    // Clamped first: a value outside 0..1 (or NaN) would not fit the alpha byte.
    const float alpha = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // The opacity goes into the alpha byte alone: 0.5 gives 127, so the colour is 0x7F000000.
    // Program 5 takes only alpha from the vertex colour, so the zero colour bytes do not darken
    // the image.
    m_ul_Colour = (uint32_t)(alpha * 255.0f) << 24;
}

void PCTrailPostEffect::Render()
{
    // Returns before BeginPass, which leaves the scene copy to the next effect.
    if (m_uc_SkipNextFrame)
    {
        m_uc_SkipNextFrame = 0;
        return;
    }
    PCPostFXMgr* m = m_pst_Mgr;
    m->BeginPass(false);
    g_PCPixelShaderSet.Select(5);
    g_PCRender.SetBackBufferTarget();
    Stages(m->m_apst_WorkTexture[1]);
    // The result is the previous frame times the opacity plus the current frame times the rest. As
    // that result is saved again, older frames fade out step by step.
    Blend(true, GPU_BLEND_SRCALPHA, GPU_BLEND_INVSRCALPHA);
    Dev()->SetRenderState(GPU_RS_COLORWRITEENABLE, 7);
    m->DrawQuad(0, 0, (float)g_PCRender.GetBackBufferWidth(), (float)g_PCRender.GetBackBufferHeight(), m_ul_Colour,
                kFull);
    Dev()->SetRenderState(GPU_RS_COLORWRITEENABLE, 15);
}

void PCSoftFocusPostEffect::Render()
{
    PCPostFXMgr* m = m_pst_Mgr;
    float W = (float)g_PCRender.GetBackBufferWidth(), H = (float)g_PCRender.GetBackBufferHeight();
    uint32_t W2 = m->m_ul_Width, H2 = m->m_ul_Height;
    GPU_Texture* G1 = m->m_apst_WorkTexture[0];
    GPU_Texture* G2 = m->m_apst_WorkTexture[1];
    m->BeginPass(false);
    // The half-size image is taken from the scene copy directly: a copy of it
    // at full work size first would only scale colours by 0x80 x 2 once more
    // (at most one level of difference in the blurred overlay).
    Target(m->m_apst_WorkSurface[1]);
    Stages(m->m_pst_SceneTexture);
    Blend(false);
    g_PCPixelShaderSet.Select(1);
    // Fills only the top left quarter of the work texture, 256 x 256 of 512 x 512. Program 1
    // doubles the product, so a colour of 0x80 leaves the image practically unchanged.
    m->DrawQuad(0, 0, (float)W2 / 2, (float)H2 / 2, 0x80808080u, kFull);
    // Blurs down to 128 x 128 and back up to 256 x 256. The extents 0.5 and 0.25 match the filled
    // part of each source, and both steps work out to one texel of the 512 texture.
    m->Filter(G1, W2 / 4, H2 / 4, G2, W2 / 2, H2 / 2, kSoftFocus, 3, 0.0f, 0.5f, 0.5f);
    m->Filter(G2, W2 / 2, H2 / 2, G1, W2 / 4, H2 / 4, kSoftFocus, 3, 0.0f, 0.25f, 0.25f);
    g_PCRender.SetBackBufferTarget();
    Stages(G2);
    Blend(true, GPU_BLEND_SRCALPHA, GPU_BLEND_INVSRCALPHA);
    g_PCPixelShaderSet.Select(4);
    const float half[4][4] = {{0, 0, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}};
    // Alpha 0x68 is 104 of 255, so the blurred image covers the sharp frame at about 41 percent.
    // The half rectangles read just the filled quarter of the texture.
    m->DrawQuad(0, 0, W, H, 0x68FFFFFFu, half);
}

// Only parameter 1 has an effect, and it acts as a command: it stores the z components of the
// three camera axes as the direction for the next comparison.
void PCMotionBlurPostEffect::SetParam(uint32_t n, float)
{
    if (n != 1 || !GDI_gpst_CurrentDisplay) return;
    const MATH_tdst_Matrix& c = GDI_gpst_CurrentDisplay->st_Camera.st_Matrix;
    m_af_PrevDir[0] = c.I.z;
    m_af_PrevDir[1] = c.J.z;
    m_af_PrevDir[2] = c.K.z;
}

void PCMotionBlurPostEffect::Render()
{
    if (GDI_gpst_CurrentDisplay && GDI_gpst_CurrentDisplay->f_MotionBlurSuspend > 0.0f) return;
    PCPostFXMgr* m = m_pst_Mgr;
    m->BeginPass(false);
    float dx = 0.0f, dy = 0.0f;
    if (GDI_gpst_CurrentDisplay)
    {
        MATH_tdst_Vector prev, dir;
        MATH_InitVector(&prev, m_af_PrevDir[0], m_af_PrevDir[1], m_af_PrevDir[2]);
        // Expresses the remembered direction in the present camera's axes. The sideways parts
        // relative to depth then tell how far the view has turned since.
        MATH_RotateVector(&dir, &GDI_gpst_CurrentDisplay->st_Camera.st_Matrix, &prev);
        if (dir.z != 0.0f)
        {
            // A ratio x / z of 0.1 gives 0.1 * 512 * 0.2 = 10.24. The test above avoids the
            // division when the old direction lies at right angles to the view.
            dx = dir.x / dir.z * 512.0f * 0.2f;
            dy = dir.y / dir.z * 512.0f * 0.25f;
        }
    }
    float big = std::fmax(std::fabs(dx) / 2, std::fabs(dy) / 2);
    uint32_t t = big < 64.0f ? (uint32_t)big : 64u;
    uint32_t count = 0;
    while (t >> count) count++;
    if (count > 6) count = 6;
    float l = dx / 1024.0f, mm = dy / 1024.0f;
    Dev()->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_ONE);
    Dev()->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_ONE);
    Dev()->SetDepthStencilSurface(nullptr);
    Stage(1, nullptr);
    Stage(2, nullptr);
    Stage(3, nullptr);
    g_PCPixelShaderSet.Select(4);
    GPU_Texture* last = m->m_pst_SceneTexture;
    // Each pass adds two half-bright copies of the last image, moved by plus and minus the shift,
    // and then halves the shift. The copies double per pass, so five passes blend 32 of them.
    for (uint32_t k = 0; k < count; k++)
    {
        // The targets alternate so that a pass never reads the texture it writes: pass 0 reads the
        // scene copy, pass 1 reads work texture 0.
        Target(m->m_apst_WorkSurface[k & 1]);
        Stage(0, last);
        Dev()->SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
        const float a[4][4] = {{-l, -mm, 1 - l, 1 - mm}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
        m->DrawQuad(0, 0, 512, 512, 0x80808080u, a);
        Dev()->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
        const float b[4][4] = {{l, mm, 1 + l, 1 + mm}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
        m->DrawQuad(0, 0, 512, 512, 0x80808080u, b);
        last = m->m_apst_WorkTexture[k & 1];
        l /= 2;
        mm /= 2;
    }
    g_PCRender.SetBackBufferTarget();
    Dev()->SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    Stage(0, last);
    m->DrawQuad(0, 0, (float)g_PCRender.GetBackBufferWidth(), (float)g_PCRender.GetBackBufferHeight(), 0xFFFFFFFFu,
                kFull);
    SetParam(1, 0.0f);
}

void PCLensPostEffect::SetParam(uint32_t n, float v)
{
    if (n >= 11) return;
    // Parameters 8 and 10 are switches and are stored as exactly 0 or 1.
    if (n == 8 || n == 10) v = v > 0.5f ? 1.0f : 0.0f;
    m_af_Params[n] = v;
}

float PCLensPostEffect::GetParam(uint32_t n)
{
    return n < 11 ? m_af_Params[n] : 0.0f;
}

void PCLensPostEffect::Render()
{
    float N = m_af_Params[0], exponent = m_af_Params[5], opacity = m_af_Params[9];
    if (N <= 0.0f || exponent == 0.0f || opacity == 0.0f) return;
    PCPostFXMgr* m = m_pst_Mgr;
    m->BeginPass(false);
    float W = (float)g_PCRender.GetBackBufferWidth(), H = (float)g_PCRender.GetBackBufferHeight();
    // Centre and radius are converted to grid cells. With N = 20 a centre parameter of 0 gives 10,
    // the middle of the grid.
    float cx = (m_af_Params[3] + 0.5f) * N, cy = (m_af_Params[4] + 0.5f) * N, R = m_af_Params[6] * N;
    float size = m_af_Params[7];
    // Places the lens area on the screen as a fraction: size 0.5 without offset starts at 0.25
    // and, with N = 20, advances 0.025 per cell.
    float u0 = (1 - size) / 2 + m_af_Params[1], v0 = (1 - size) / 2 + m_af_Params[2], s = size / N;
    g_PCPixelShaderSet.Select(4);
    g_PCRender.SetBackBufferTarget();
    Dev()->SetDepthStencilSurface(nullptr);
    Stages(m->m_pst_SceneTexture);
    uint32_t colour;
    bool wire = m_af_Params[10] != 0.0f;
    if (wire)
    {
        Blend(false);
        Dev()->SetRenderState(GPU_RS_FILLMODE, GPU_FILL_WIREFRAME);
        colour = 0;
    }
    else
    {
        Blend(true, GPU_BLEND_SRCALPHA, GPU_BLEND_INVSRCALPHA);
        uint32_t a = opacity >= 255.0f ? 255u : opacity <= 0.0f ? 0u : (uint32_t)opacity;
        colour = (a << 24) | 0xFFFFFFu;
    }
    // Grid sizes beyond what a screen can show are bounded.
    uint32_t cells = N > 1024.0f ? 1024u : (uint32_t)N;
    if (!cells) return;
    // Each grid row is one triangle strip. Upper and lower points alternate, which gives two
    // triangles per cell.
    for (uint32_t r = 0; r < cells; r++)
    {
        uint32_t nv = 2 * (cells + 1);
        PCDynVertexBuffer* vb = g_PCBufferMgr.GetSharedDynamicBuffer(nv, sizeof(GridVertex), 0x144);
        GridVertex* out = (GridVertex*)vb->Reserve(nv);
        for (uint32_t i = 0; i <= cells; i++)
            for (uint32_t k = 0; k < 2; k++)
            {
                float px = (float)i, py = (float)(r + k);
                float qx = px, qy = py;
                float ddx = px - cx, ddy = py - cy, dist = std::sqrt(ddx * ddx + ddy * ddy);
                // Points on or beyond the radius stay in place. A radius of 0 moves no point, so
                // the division by R below is not reached.
                if (dist < R)
                {
                    float a = dist * (3.14159265f / 2) / R;
                    // The lower bound keeps the sine above 0 at the centre, where a negative
                    // exponent would otherwise give infinity.
                    a = a < 1e-7f ? 1e-7f : a > 3.14159265f / 2 ? 3.14159265f / 2 : a;
                    // The factor reaches 1 at the radius, so the distorted area joins the rest
                    // without a seam. With exponent 1, a point at half the radius gets sin(45
                    // degrees), about 0.71, and moves towards the centre; a negative exponent
                    // moves it outwards.
                    float f = std::pow(std::sin(a), exponent);
                    qx = cx + ddx * f;
                    qy = cy + ddy * f;
                }
                GridVertex& g = out[2 * i + k];
                // Only the position is distorted. The texture coordinate keeps the undistorted
                // place, and this difference bends the image.
                g = {(qx * s + u0) * W, (qy * s + v0) * H, 1.0f, 1.0f, SwapRB(colour), px * s + u0, py * s + v0};
            }
        g_PCStream.Bind(9, vb, nullptr);
        g_PCVertexShaderState.Commit();
        Dev()->DrawPrimitive(GPU_PT_TRIANGLESTRIP, vb->m_ul_BatchStart, 2 * cells);
    }
    // BeginPass does not set the fill mode, so wireframe would carry over into later drawing.
    Dev()->SetRenderState(GPU_RS_FILLMODE, GPU_FILL_SOLID);
    g_PCTextureStageState.Invalidate();
}

void PCGlowPostEffect::SetParam(uint32_t n, float v)
{
    // Limits to 0..255 before the conversion, so large or negative values do not wrap around in
    // the byte.
    auto byte = [](float f) { return (uint8_t)(f <= 0.0f ? 0 : f >= 255.0f ? 255 : (int)f); };
    switch (n)
    {
    case 0: m_uc_AlphaMask = v >= 0.5f; break;
    case 4: m_uc_Param4 = byte(v); break;
    case 5: m_uc_Intensity = byte(v); break;
    case 6: m_uc_Blur = v >= 0.5f; break;
    // The bias is added to the weight of all three taps. A value of 12.16 gives 0.1, which raises
    // the weight sum from about 1.0 to 1.3 and brightens each blur step.
    case 8: m_f_TapBias = v / 128.0f / 0.95f; break;
    default: break;
    }
}

float PCGlowPostEffect::GetParam(uint32_t n)
{
    switch (n)
    {
    case 0: return m_uc_AlphaMask;
    case 4: return m_uc_Param4;
    case 5: return m_uc_Intensity;
    case 6: return m_uc_Blur;
    case 7: return m_f_TapBias * 128.0f * 0.95f;
    default: return 0.0f;
    }
}

void PCGlowPostEffect::RestoreDevice()
{
    GPU_Device* d = Dev();
    if (!d) return;
    GPU_Format format = g_PCRender.GetPresentParams().backBufferFormat;
    for (uint32_t k = 0; k < 6; k++)
    {
        // Six levels with edges of 256, 128, 64, 32, 16 and 8. Set A holds the images, and set B
        // is the intermediate for the two-step blur.
        uint32_t size = 256u >> k;
        GPU_Texture** t[2] = {&m_apst_A[k], &m_apst_B[k]};
        GPU_Surface** sf[2] = {&m_apst_SurfA[k], &m_apst_SurfB[k]};
        for (int i = 0; i < 2; i++)
        {
            // Textures that exist are kept, so the call can be repeated and fills in only what is
            // missing.
            if (*t[i]) continue;
            if (d->CreateTexture(size, size, 1, GPU_USAGE_RENDERTARGET, format, GPU_POOL_DEFAULT, t[i]) < 0)
                *t[i] = nullptr;
            if (*t[i]) (*t[i])->GetSurfaceLevel(0, sf[i]);
        }
    }
}

void PCGlowPostEffect::ReleaseDevice()
{
    for (uint32_t k = 0; k < 6; k++)
    {
        for (GPU_Surface** s : {&m_apst_SurfA[k], &m_apst_SurfB[k]})
        {
            if (*s) (*s)->Release();
            *s = nullptr;
        }
        for (GPU_Texture** t : {&m_apst_A[k], &m_apst_B[k]})
        {
            if (*t) (*t)->Release();
            *t = nullptr;
        }
    }
}

void PCGlowPostEffect::Render()
{
    PCPostFXMgr* m = m_pst_Mgr;
    if (!m_apst_A[0]) RestoreDevice();
    // All levels are needed. Returning here, before BeginPass, leaves the device states untouched.
    for (uint32_t k = 0; k < 6; k++)
        if (!m_apst_A[k] || !m_apst_B[k]) return;
    m->BeginPass(false);
    Dev()->SetDepthStencilSurface(nullptr);
    Target(m_apst_SurfA[0]);
    Stages(m->m_pst_SceneTexture);
    // With the mask on, the scene colour is multiplied by its own alpha and the old target content
    // is dropped, so pixels with alpha 0 do not glow.
    if (m_uc_AlphaMask) Blend(true, GPU_BLEND_SRCALPHA, GPU_BLEND_ZERO);
    else Blend(false);
    g_PCPixelShaderSet.Select(1);
    m->DrawQuad(0, 0, 256, 256, 0xFF808080u, kFull);
    for (uint32_t k = 1; k < 6; k++)
    {
        uint32_t size = 256u >> k;
        Blend(false);
        g_PCPixelShaderSet.Select(1);
        Target(m_apst_SurfA[k]);
        // Every level is made from the one before, so its blur is passed on and the small levels
        // end up much softer.
        Stages(m_apst_A[k - 1]);
        m->DrawQuad(0, 0, (float)size, (float)size, 0xFF808080u, kFull);
        if (m_uc_Blur)
        {
            // The horizontal pass goes from A to B and the vertical one back to A, so the result
            // is in A whether or not blurring is on.
            m->Filter(m_apst_B[k], size, size, m_apst_A[k], size, size, kGlowH, 3, m_f_TapBias, 1.0f, 1.0f);
            m->Filter(m_apst_A[k], size, size, m_apst_B[k], size, size, kGlowV, 3, m_f_TapBias, 1.0f, 1.0f);
        }
    }
    g_PCRender.SetBackBufferTarget();
    float c = (float)m_uc_Intensity / 255.0f;
    const float c0[4] = {c, c, c, c};
    // Has to follow the blur passes, because Filter writes its weights to constants 0 to 3.
    Dev()->SetPixelShaderConstantF(0, c0, 1);
    g_PCPixelShaderSet.Select(9);
    Blend(true, GPU_BLEND_ONE, GPU_BLEND_ONE);
    float W = (float)g_PCRender.GetBackBufferWidth(), H = (float)g_PCRender.GetBackBufferHeight();
    // Program 9 reads two textures at once, so three additive draws cover the six levels. It
    // doubles each product: an intensity of 64 gives c of about 0.25, and each level is added at
    // about half strength.
    const uint32_t pairs[3][2] = {{5, 4}, {3, 2}, {1, 0}};
    for (const auto& p : pairs)
    {
        Stages(m_apst_A[p[0]], m_apst_A[p[1]]);
        m->DrawQuad(0, 0, W, H, 0xFFFFFFFFu, kFull);
    }
    g_PCPixelShaderSet.Select(0);
}

// ---------------------------------------------------------------- entry points

void PCPostFXMgr_EnableEffect(uint32_t effect, uint32_t on)
{
    // A number past the last effect throws std::out_of_range from here, whereas the parameter
    // functions log and ignore an effect without an object.
    g_PCPostFXMgr.SetEnabled(effect, on != 0);
}

void PCPostFXMgr_SetEffectParam(uint32_t effect, uint32_t param, float value)
{
    PCPostEffect* e = g_PCPostFXMgr.GetEffect(effect);
    if (!e)
    {
        WarnOnce("parameter of a post effect that does not exist");
        return;
    }
    e->SetParam(param, value);
}

float PCPostFXMgr_GetEffectParam(uint32_t effect, uint32_t param)
{
    PCPostEffect* e = g_PCPostFXMgr.GetEffect(effect);
    if (!e)
    {
        WarnOnce("parameter of a post effect that does not exist");
        return 0.0f;
    }
    return e->GetParam(param);
}

void PCPostFXMgr_EnableAndSetParam(uint32_t effect, uint32_t on, uint32_t param, float value)
{
    // Switching comes first, so an invalid number throws before any parameter is set.
    g_PCPostFXMgr.SetEnabled(effect, on != 0);
    PCPostFXMgr_SetEffectParam(effect, param, value);
}

bool PCPostFXMgr_IsEffectEnabled(uint32_t effect)
{
    return g_PCPostFXMgr.IsEnabled(effect);
}
