// Elements drawn the way the driver draws geometry: a prebuilt buffer with
// its index list, and work-area vertices through the device owner's dynamic
// buffer; both with a transformed position and a texture.

#include "support/RenderFixture.h"

#include <cstring>

#include "render/PCBufferMgr.h"
#include "render/PCRenderDisplay.h"
#include "render/PCStream.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

using namespace rendertest;

namespace
{

/// Pixels to clip space with w = 1.
void PixelProjection(GPU_Matrix* p, float w, float h)
{
    memset(p, 0, sizeof(*p));
    p->m[0][0] = 2.0f / w;
    p->m[1][1] = -2.0f / h;
    p->m[2][2] = 0.1f;
    p->m[3][0] = -1.0f;
    p->m[3][1] = 1.0f;
    p->m[3][3] = 1.0f;
}

void LoadTexel(uint32_t texel)
{
    uint32_t texels[4] = {texel, texel, texel, texel}; // 0xAABBGGRR
    PCTextureDescriptor d;
    d.uw_Width = d.uw_Height = 2;
    d.uc_BitsPerPixel = 32;
    d.puc_Data = (uint8_t*)texels;
    d.ul_DataSize = sizeof(texels);
    d.uc_Format = 32;
    g_PCTextureMgr.LoadTexture(0, &d);
}

} // namespace

TEST_F(RenderTest, PrebuiltAndWorkAreaElementsDrawTexelTimesTwiceTheColour)
{
    Open();
    LoadTexel(0xFF204060u);
    PCR_gst_Display.ul_RenderFlags = 0x1000800;
    GPU_Matrix m;
    PixelProjection(&m, W, H);
    g_PCVertexShaderState.SetProjection(m);
    GPU_MatrixIdentity(&m);
    g_PCVertexShaderState.SetWorldView(m);
    PCDRV_v_SetTextureBlend(0, 0, 0);
    PCDRV_l_Clear(3, 0xFF000000u);

    // Prebuilt, left half: no vertex colour, so white: 2 x texel.
    struct PV
    {
        float x, y, z, nx, ny, nz, u, v;
    };
    PCVertexBuffer* vb = g_PCBufferMgr.CreateVertexBuffer(4, sizeof(PV), 0x112);
    const PV pv[4] = {{0, 0, 1, 0, 0, -1, 0, 0}, {32, 0, 1, 0, 0, -1, 1, 0}, {32, 64, 1, 0, 0, -1, 1, 1},
                      {0, 64, 1, 0, 0, -1, 0, 1}};
    memcpy(vb->m_pc_Data, pv, sizeof(pv));
    vb->m_uc_Dirty = 1;
    PCIndexList list;
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    list.Init(2, idx);
    g_PCStream.Bind(2, vb, nullptr);
    EXPECT_TRUE(list.CommitAndDraw(Dev()));

    // Work area, right half: colour 0xFF808080 (x 2 = 1.0): the texel.
    struct WV
    {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    WV* out = (WV*)g_PCRender.GetDynamicBuffer()->Reserve(6);
    const WV corners[4] = {{32, 0, 1, 0, 0, -1, 0xFF808080u, 0, 0}, {64, 0, 1, 0, 0, -1, 0xFF808080u, 1, 0},
                           {64, 64, 1, 0, 0, -1, 0xFF808080u, 1, 1}, {32, 64, 1, 0, 0, -1, 0xFF808080u, 0, 1}};
    for (int k = 0; k < 6; k++) out[k] = corners[idx[k]];
    g_PCStream.Bind(6, nullptr, nullptr);
    g_PCVertexShaderState.SetCpuVertices(true);
    g_PCVertexShaderState.Commit();
    g_PCTextureStageState.Commit(PCR_GetDisplayRenderFlags());
    g_PCRender.DrawDynamic(GPU_PT_TRIANGLELIST, 2);

    std::vector<uint32_t> px = ReadBack();
    uint32_t left = px[32 * W + 10], right = px[32 * W + 50];
    EXPECT_TRUE(Near(left & 0xFFFFFF, 0xC08040, 2)) << Hex(left);
    EXPECT_TRUE(Near(right & 0xFFFFFF, 0x604020, 2)) << Hex(right);
    list.Release();
    vb->Release();
    PCR_gst_Display = PCR_tdst_DisplayLink{};
}
