/*
 * Gathers sprites as quads in memory and draws them through the shared dynamic buffer and quad
 * index list; it also turns one pixel's window depth into camera depth. Sprites count only between
 * begin and end: outside that pair they are ignored. The frame's sprite count runs on across
 * batches until the end-of-frame call resets it.
 */
#include "render/PCScatter.h"

#include <cmath>
#include <vector>

#include "gfx/GDIscatter.h"
#include "render/PCBufferMgr.h"
#include "render/PCRender.h"
#include "render/PCRenderDisplay.h"
#include "render/PCStream.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

// 24 bytes in the order that stream type 7 declares, bound in DrawBatch: position at 0, colour at
// 12, texture coordinates at 16. Both must change together.
struct SpriteVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The shared quad index list holds 16-bit indices: batches of at most
// 16,384 quads, drawn as soon as they are full.
constexpr uint32_t kQuadsPerDraw = PCDRV_Cul_ScatterQuadsPerBatch;

std::vector<SpriteVertex> g_Batch;
bool g_Open = false;
uint32_t g_FrameSprites = 0;  // sprites taken since the last flip

void DrawBatch()
{
    const uint32_t n = uint32_t(g_Batch.size() / 4);
    if (n && g_PCRender.IsReady())
    {
        GPU_Device* device = g_PCRender.GetDevice();
        PCDynVertexBuffer* vb = g_PCBufferMgr.GetSharedDynamicBuffer(4 * n, sizeof(SpriteVertex), 0x142);
        auto* out = (SpriteVertex*)vb->Reserve(4 * n);
        for (uint32_t i = 0; i < 4 * n; ++i) out[i] = g_Batch[i];
        g_PCStream.Bind(7, vb, nullptr);
        g_PCVertexShaderState.SetCpuVertices(true);
        g_PCVertexShaderState.Commit();
        g_PCTextureStageState.Commit(0x1000800);
        PCIndexBuffer* indices = g_PCBufferMgr.GetQuadIndexBuffer(n);
        indices->Upload();
        device->SetIndices(indices->m_pst_Buffer);
        // The indices count from 0, so the batch's start in the shared buffer goes in as the base
        // vertex. Each quad is 4 vertices and 2 triangles.
        device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)vb->m_ul_BatchStart, 0, 4 * n, 0, 2 * n);
    }
    // Emptied even when the device is not ready, so undrawn sprites do not pile up.
    g_Batch.clear();
}

// Repeating layers let one triangle ask for a million sprites: a frame
// draws at most PCDRV_Cul_ScatterSpritesPerFrame of them.
bool TakeSprite()
{
    if (g_FrameSprites < PCDRV_Cul_ScatterSpritesPerFrame)
    {
        g_FrameSprites++;
        return true;
    }
    static bool s_Logged = false;
    if (!s_Logged)
    {
        s_Logged = true;
        ERR_LogPrintf("[Scatter] more than %u sprites in one frame: the rest are not drawn\n",
                      PCDRV_Cul_ScatterSpritesPerFrame);
    }
    return false;
}

}  // namespace

void PCDRV_v_ScatterBegin()
{
    g_Batch.clear();
    // Room for a full batch, 65,536 vertices, so that adding sprites does not reallocate.
    g_Batch.reserve(4 * kQuadsPerDraw);
    g_Open = true;
}

void PCDRV_v_ScatterSprite(uintptr_t data)
{
    const auto* s = reinterpret_cast<const GDI_tdst_ScatterSprite*>(data);
    // TakeSprite comes last because it counts: a rejected call must not use up the frame's
    // allowance.
    if (!g_Open || !s || !TakeSprite()) return;
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint32_t colour = PCR_SwapRB(s->ul_Colour);
    for (int k = 0; k < 4; ++k)
        g_Batch.push_back({s->af_Corners[k][0], s->af_Corners[k][1], s->af_Corners[k][2], colour, uvs[k][0], uvs[k][1]});
    // A full batch uses vertices 0 to 65,535, the whole range of a 16-bit index.
    if (g_Batch.size() >= 4 * kQuadsPerDraw) DrawBatch();
}

uint32_t PCDRV_ul_ScatterPending()
{
    return uint32_t(g_Batch.size() / 4);
}

uint32_t PCDRV_ul_ScatterFrameSprites()
{
    return g_FrameSprites;
}

size_t PCDRV_ul_ScatterBatchBytes()
{
    return g_Batch.capacity() * sizeof(SpriteVertex);
}

void PCDRV_v_ScatterEnd()
{
    // An end without a begin draws nothing.
    const bool open = g_Open;
    g_Open = false;
    if (open) DrawBatch();
    g_Batch.clear();
}

void PCDRV_v_ScatterEndFrame()
{
    g_FrameSprites = 0;
}

void PCDRV_v_ReadDepth(uintptr_t data)
{
    const auto* p = reinterpret_cast<const GDI_tdst_ScreenPoint*>(data);
    if (!p || !g_PCRender.IsReady()) return;
    // The negated tests also reject NaN, which must not reach the integer conversion below.
    if (!(p->x >= 0.0f) || !(p->y >= 0.0f) || p->x >= 65536.0f || p->y >= 65536.0f) return;
    float depth = 0.0f;
    if (g_PCRender.GetDevice()->ReadDepth(uint32_t(p->x), uint32_t(p->y), &depth) != GPU_OK) return;
    // Window depth d = m22 + m32 / z under the current projection.
    const GPU_Matrix& proj = g_PCVertexShaderState.GetProjection();
    const float m22 = proj.m[2][2], m32 = proj.m[3][2];
    const float den = depth - m22;
    // Solves the equation for z: with m22 = 1, m32 = -1 and depth 0.5 it gives -1 / -0.5 = 2. A
    // zero divisor means infinitely far and becomes the largest float.
    GDI_gf_ReadDepth = den != 0.0f ? m32 / den : 3.4028235e38f;
    // Zero, negative and NaN results count as farthest too.
    if (!(GDI_gf_ReadDepth > 0.0f)) GDI_gf_ReadDepth = 3.4028235e38f;
}
