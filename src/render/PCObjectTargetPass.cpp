/*
 * Draws queued water-surface objects so that they sample the scene behind them through a
 * screen-sized texture. That texture is built first: its alpha marks the queued objects' pixels
 * and its colour is a copy of the scene. Queue stores object and matrix pairs, which need the
 * target from CreateTarget to exist. Draw then runs the modifiers, PrepareTexture, SetStates, one
 * surface draw per entry and EndPass, in that order. The pass sets device states directly, so the
 * cached texture-stage state is invalidated around it and disabled during the final draws.
 */
#include "render/PCObjectTargetPass.h"

#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/MATmaterial.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFwatersurface.h"
#include "platform/gpu/GPUdevice.h"
#include "render/PCBufferMgr.h"
#include "render/PCDriver.h"
#include "render/PCPixelShader.h"
#include "render/PCPostFXMgr.h"
#include "render/PCRender.h"
#include "render/PCRenderSettings.h"
#include "render/PCStream.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "render/VertexShaderMgr.h"

PCObjectTargetPass g_PCObjectTargetPass;

namespace
{

/// The element format's vertex: position, normal, colour, UV.
struct QuadVertex
{
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};
// DrawSurfaceQuad copies this struct byte for byte into the dynamic buffer, so its size must match
// the stream format bound there.
static_assert(sizeof(QuadVertex) == 36);

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

/// The layered material an object draws with (a multi-material's first).
MAT_tdst_LayeredMaterial* LayeredMaterialOf(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = VisualOf(o);
    GFX_tdst_Object* m = v ? MAT_PickSubMaterial(v->pst_Material, 0) : nullptr;
    // The type is checked before the cast, so a sub-material of another kind counts as no
    // material.
    return m && GFX_ul_Type(m) == GFX_C_Type_Material ? reinterpret_cast<MAT_tdst_LayeredMaterial*>(m) : nullptr;
}

} // namespace

bool PCObjectTargetPass::IsAvailable()
{
    // Both low capability bits are required: 0x7 passes, while 0x5 leaves only 0x1 and fails.
    return PCR_IsVideoOptionOn(7) && (PCR_GetCaps() & 0x3u) == 0x3u;
}

void PCObjectTargetPass::Init(GPU_Device* device)
{
    m_ul_Count = 0;
    m_pst_Device = device;
    // The device has to be stored first, since CreateTarget reads it.
    CreateTarget();
}

void PCObjectTargetPass::CreateTarget()
{
    m_ul_Count = 0;
    // An existing surface ends the call, so repeated calls do not leak a target; the queue has
    // been emptied by then all the same.
    if (!m_pst_Device || !IsAvailable() || m_pst_Surface) return;
    const uint32_t w = g_PCRender.GetBackBufferWidth(), h = g_PCRender.GetBackBufferHeight();
    if (!w || !h) return;
    // The mask lives in the target's alpha, so the target always has one.
    if (m_pst_Device->CreateTexture(w, h, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT,
                                    &m_pst_Target) < 0)
    {
        m_pst_Target = nullptr;
        return;
    }
    if (m_pst_Target->GetSurfaceLevel(0, &m_pst_Surface) < 0)
    {
        // The surface pointer is cleared first so that Release frees only the texture.
        m_pst_Surface = nullptr;
        Release();
    }
}

void PCObjectTargetPass::Release()
{
    if (m_pst_Surface) m_pst_Surface->Release();
    if (m_pst_Target) m_pst_Target->Release();
    m_pst_Surface = nullptr;
    m_pst_Target = nullptr;
    // The pass texture is just an alias of the target or of a post-effect texture, so it is
    // cleared and not released. With all pointers null, a second call does nothing.
    m_pst_PassTexture = nullptr;
    m_ul_Count = 0;
}

bool PCObjectTargetPass::IsQueued(const OBJ_tdst_GameObject* object) const
{
    for (uint32_t n = 0; n < m_ul_Count; n++)
        if (m_apst_Objects[n] == object) return true;
    return false;
}

bool PCObjectTargetPass::Queue(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* matrix)
{
    // No surface means no pass, so the object is refused and the caller can draw it another way.
    // Duplicates are accepted; IsQueued is there for callers that want to avoid them.
    if (!object || !m_pst_Surface || m_ul_Count >= QueueCapacity) return false;
    m_apst_Objects[m_ul_Count] = object;
    if (matrix)
        m_ast_Matrices[m_ul_Count] = *matrix;
    else
        MATH_SetIdentityMatrix(&m_ast_Matrices[m_ul_Count]);
    m_ul_Count++;
    return true;
}

void PCObjectTargetPass::SetObjectMatrix(uint32_t n)
{
    // The display now points into this pass's own array, which is why Draw saves the old pointer
    // and puts it back.
    if (GDI_gpst_CurrentDisplay) GDI_gpst_CurrentDisplay->st_Camera.pst_CurrentMatrix = &m_ast_Matrices[n];
    PCDRV_l_SetMatrix(&m_ast_Matrices[n]);
}

void PCObjectTargetPass::Draw()
{
    if (!m_ul_Count || !m_pst_Device || !m_pst_Surface || !g_PCRender.IsReady()) return;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    const MATH_tdst_Matrix* savedMatrix = d ? d->st_Camera.pst_CurrentMatrix : nullptr;
    // The modifiers run for the whole queue before PrepareTexture, because that step already draws
    // the surfaces.
    for (uint32_t n = 0; n < m_ul_Count; n++)
    {
        SetObjectMatrix(n);
        MDF_ApplyAll(m_apst_Objects[n]);
    }
    PrepareTexture();
    SetStates();
    for (uint32_t n = 0; n < m_ul_Count; n++)
    {
        OBJ_tdst_GameObject* o = m_apst_Objects[n];
        SetObjectMatrix(n);
        const MAT_tdst_LayeredMaterial* m = LayeredMaterialOf(o);
        // Stage 0 takes the object's own first layer, or -1 when it has none; stages 1 to 3 hold
        // the pass texture.
        g_PCTextureMgr.BindTexture(0, m && m->pst_FirstLayer ? m->pst_FirstLayer->w_TextureId : -1);
        const uint32_t c = m ? m->ul_Colour : 0xFFFFFFFFu;
        // The lowest byte is the first component: 0xFF804020 becomes about 0.125, 0.251, 0.502 and
        // 1.0. Without a material all four are 1.
        const float colour[4] = {float(c & 0xFF) / 255.0f, float(c >> 8 & 0xFF) / 255.0f,
                                 float(c >> 16 & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
        MDF_tdst_WaterSurface* s = MDF_WaterSurface_Find(o);
        // Without a water-surface modifier the queued matrix takes the place of the surface's own.
        g_PCVertexShaderState.SetWaterColour(colour, s ? &s->st_SurfaceMatrix : &m_ast_Matrices[n]);
        // An object queued twice is drawn twice: the mark of the previous draw goes.
        if (s) s->ul_Drawn = 0;
        MDF_WaterSurface_Draw(o);
    }
    EndPass();
    if (d) d->st_Camera.pst_CurrentMatrix = savedMatrix;
}

void PCObjectTargetPass::PrepareTexture()
{
    GPU_Device* dev = m_pst_Device;
    // 1. The scene, as the post effects copy it.
    g_PCPostFXMgr.CopyBackBuffer(g_PCPostFXMgr.m_pst_SceneSurface);
    m_pst_PassTexture = g_PCPostFXMgr.m_pst_SceneTexture;
    // 2, 3. Only the queued objects' pixels get alpha.
    dev->SetRenderTarget(0, m_pst_Surface);
    // Clearing to 0 gives alpha 0 everywhere, so only pixels drawn below can end up in the mask.
    dev->Clear(GPU_CLEAR_TARGET, 0, 1.0f, 0);
    // Only alpha is written while the mask is drawn; the colour comes later from the full-screen
    // quad.
    dev->SetRenderState(GPU_RS_COLORWRITEENABLE, 8);
    dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    dev->SetRenderState(GPU_RS_FOGENABLE, 0);
    dev->SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    dev->SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
    g_PCPixelShaderSet.Select(8);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    dev->SetPixelShaderConstantF(7, white, 1);
    // 4. The modifier's own draws; its per-frame mark is cleared so that the
    // pass can draw the object again.
    for (uint32_t n = 0; n < m_ul_Count; n++)
    {
        SetObjectMatrix(n);
        MDF_WaterSurface_Draw(m_apst_Objects[n]);
        if (MDF_tdst_WaterSurface* s = MDF_WaterSurface_Find(m_apst_Objects[n])) s->ul_Drawn = 0;
    }
    // 5. The scene's colour under the mask.
    g_PCPixelShaderSet.Select(0);
    dev->SetTexture(0, m_pst_PassTexture);
    // Now colour only, so the quad fills in the scene without erasing the mask in alpha.
    dev->SetRenderState(GPU_RS_COLORWRITEENABLE, 7);
    // Depth testing is off so that the quad covers the whole target; SetStates turns it on again.
    dev->SetRenderState(GPU_RS_ZENABLE, 0);
    dev->SetSamplerState(0, GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
    dev->SetSamplerState(0, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
    dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
    dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    dev->SetTextureStageState(1, GPU_TSS_ALPHAOP, GPU_TOP_DISABLE);
    const float full[4][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    g_PCVertexShaderState.Set2DMode();
    g_PCPostFXMgr.DrawQuad(0, 0, (float)g_PCRender.GetBackBufferWidth(), (float)g_PCRender.GetBackBufferHeight(),
                           0xFFFFFFFFu, full);
    // 6, 7. Back to the back buffer; the pass reads work texture A.
    g_PCRender.SetBackBufferTarget();
    g_PCRender.SetViewport(nullptr, false);
    // The states above bypassed the texture-stage cache, so what it remembers no longer matches
    // the device.
    g_PCTextureStageState.Invalidate();
    if (g_PCPostFXMgr.m_apst_WorkSurface[0])
    {
        dev->StretchRect(m_pst_Surface, nullptr, g_PCPostFXMgr.m_apst_WorkSurface[0], nullptr, false);
        m_pst_PassTexture = g_PCPostFXMgr.m_apst_WorkTexture[0];
    }
    else
        m_pst_PassTexture = m_pst_Target;
}

void PCObjectTargetPass::SetStates()
{
    GPU_Device* dev = m_pst_Device;
    dev->SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    dev->SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
    // Alpha is masked out, so the back buffer's own alpha stays as it was.
    dev->SetRenderState(GPU_RS_COLORWRITEENABLE, 7);
    dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    dev->SetRenderState(GPU_RS_FOGENABLE, 0);
    dev->SetRenderState(GPU_RS_ZENABLE, 1);
    dev->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_ONE);
    dev->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_ZERO);
    dev->SetTextureStageState(0, GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_DISABLE);
    // The three stages get the same texture and settings; stage 0 is left for the layer texture
    // that Draw binds per object.
    for (uint32_t s = 1; s < 4; s++)
    {
        dev->SetTextureStageState(s, GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_COUNT2 | GPU_TTFF_PROJECTED);
        dev->SetSamplerState(s, GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
        dev->SetSamplerState(s, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
        dev->SetSamplerState(s, GPU_SAMP_MAGFILTER, GPU_TEXF_POINT);
        dev->SetSamplerState(s, GPU_SAMP_MINFILTER, GPU_TEXF_POINT);
        dev->SetSamplerState(s, GPU_SAMP_MIPFILTER, GPU_TEXF_NONE);
        dev->SetTexture(s, m_pst_PassTexture);
    }
    g_PCVertexShaderState.SetWaterMode(true);
    // The shader is picked from the current flags, so water mode has to be set before this call.
    g_VertexShaderMgr.Set(g_PCVertexShaderState.GetFlags());
    g_PCPixelShaderSet.Select(7);
    // Stays disabled until EndPass, so that it does not replace the states set here.
    g_PCTextureStageState.SetEnabled(false);
}

void PCObjectTargetPass::EndPass()
{
    GPU_Device* dev = m_pst_Device;
    g_PCTextureStageState.SetEnabled(true);
    g_PCVertexShaderState.SetWaterMode(false);
    for (uint32_t s = 1; s < 4; s++)
    {
        dev->SetTextureStageState(s, GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_DISABLE);
        // Unbinding matters for the next frame, when the same texture may be a render target
        // again.
        dev->SetTexture(s, nullptr);
    }
    g_PCTextureStageState.Invalidate();
    g_PCVertexShaderState.Set2DMode();
    g_PCPixelShaderSet.Select(0);
}

// Draws one rectangle from eight floats: xa, xb, ya, yb, then a height for each corner. For {0,
// 10, 0, 5, 1, 2, 3, 4} the corners are (0, 0, 1), (0, 5, 2), (10, 0, 3) and (10, 5, 4). The
// normal is fixed at 0, 0, 1 whatever the heights.
void PCObjectTargetPass::DrawSurfaceQuad(const float* q)
{
    if (!q || !g_PCRender.IsReady() || !g_PCRender.GetDynamicBuffer()) return;
    const float xa = q[0], xb = q[1], ya = q[2], yb = q[3];
    const QuadVertex v[4] = {{xa, ya, q[4], 0, 0, 1, 0, 0, 0},
                             {xa, yb, q[5], 0, 0, 1, 0, 0, 0},
                             {xb, ya, q[6], 0, 0, 1, 0, 0, 0},
                             {xb, yb, q[7], 0, 0, 1, 0, 0, 0}};
    PCDynVertexBuffer* vb = g_PCRender.GetDynamicBuffer();
    std::memcpy(vb->Reserve(4), v, sizeof(v));
    g_PCStream.Bind(6, vb, nullptr);
    g_PCVertexShaderState.Commit();
    // The corner order above makes the strip's two triangles share the diagonal from (xa, yb) to
    // (xb, ya).
    g_PCRender.DrawDynamic(GPU_PT_TRIANGLESTRIP, 2);
}
