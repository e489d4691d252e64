// Procedural textures through the renderer: pixels handed over each frame
// (request 12) and pixels written into the renderer's own buffer in direct
// mode (request 34) both show on screen, and survive a device reset.

#include "support/RenderFixture.h"

#include <cstring>

#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/TEXproc.h"
#include "platform/gpu/GPUmatrix.h"
#include "render/PCBufferMgr.h"
#include "render/PCDriver.h"
#include "render/PCRenderDisplay.h"
#include "render/PCStream.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

using namespace rendertest;

namespace
{

// Fire colours: heat 100 is 0xFF90FFFF (0xAABBGGRR), heat 200 is 220 on
// every channel; read back as 0x..RRGGBB.
constexpr uint32_t kHeat100 = 0xFFFF90u, kHeat200 = 0xDCDCDCu;

class RenderProcedural : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        TEX_Proc_Init();
    }
    void TearDown() override
    {
        if (m_Display)
        {
            TEX_Proc_FreeAll(m_Display);
            GDI_DestroyDisplayData(m_Display);
        }
        GDI_gpst_CurrentDisplay = nullptr;
        PCR_gst_Display = PCR_tdst_DisplayLink{};
        RenderTest::TearDown();
    }
    void OpenDisplay(bool direct)
    {
        Open();
        m_Display = GDI_CreateDisplayData();
        GDI_InstallPCDriver(m_Display);
        if (direct) m_Display->st_TexSettings.ul_Flags |= TEX_C_ProcDirectMode;
    }
    // A 16 x 16 fire that keeps its field (mode 2): the top half at one heat,
    // the bottom half at another.
    TEX_tdst_Procedural* AddFire(int16_t texture, uint16_t flags, uint32_t key)
    {
        void* state = TEX_Proc_Create(2, nullptr, 0, 16, 16);
        TEX_Proc_AddRecord(texture, 2, flags, state, 16, 16, key);
        TEX_Proc_AllocPixels(m_Display);
        TEX_tdst_Procedural* record = TEX_Proc_Find(texture);
        TEX_Proc_SetFireMode(record, 2);
        Heat(record, 100, 200);
        return record;
    }
    static void Heat(TEX_tdst_Procedural* record, uint8_t top, uint8_t bottom)
    {
        uint8_t* field = TEX_Proc_FireField(record);
        memset(field, top, 16 * 8);
        memset(field + 16 * 8, bottom, 16 * 8);
    }
    // The slot's texture over the whole back buffer, vertex colour 0x80 (x 2
    // gives the texel).
    std::vector<uint32_t> DrawSlot(int32_t slot)
    {
        // Drawn with the test's display link, not the current display the
        // update left behind.
        GDI_gpst_CurrentDisplay = nullptr;
        PCR_gst_Display.ul_RenderFlags = 0x1000800;
        GPU_Matrix m;
        memset(&m, 0, sizeof m);
        m.m[0][0] = 2.0f / W;
        m.m[1][1] = -2.0f / H;
        m.m[2][2] = 0.1f;
        m.m[3][0] = -1.0f;
        m.m[3][1] = 1.0f;
        m.m[3][3] = 1.0f;
        g_PCVertexShaderState.SetProjection(m);
        GPU_MatrixIdentity(&m);
        g_PCVertexShaderState.SetWorldView(m);
        PCDRV_l_Clear(3, 0xFF000000u);
        PCDRV_v_SetTextureBlend(slot, 0, 0);
        struct Vertex
        {
            float x, y, z, nx, ny, nz;
            uint32_t colour;
            float u, v;
        };
        const Vertex corners[4] = {{0, 0, 1, 0, 0, -1, 0xFF808080u, 0, 0},
                                   {float(W), 0, 1, 0, 0, -1, 0xFF808080u, 1, 0},
                                   {float(W), float(H), 1, 0, 0, -1, 0xFF808080u, 1, 1},
                                   {0, float(H), 1, 0, 0, -1, 0xFF808080u, 0, 1}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        Vertex* out = static_cast<Vertex*>(g_PCRender.GetDynamicBuffer()->Reserve(6));
        for (int k = 0; k < 6; k++) out[k] = corners[order[k]];
        g_PCStream.Bind(6, nullptr, nullptr);
        g_PCVertexShaderState.SetCpuVertices(true);
        g_PCVertexShaderState.Commit();
        g_PCTextureStageState.Commit(PCR_GetDisplayRenderFlags());
        g_PCRender.DrawDynamic(GPU_PT_TRIANGLELIST, 2);
        return ReadBack();
    }
    void ExpectHalves(const std::vector<uint32_t>& px, uint32_t top, uint32_t bottom, const char* when)
    {
        EXPECT_TRUE(Near(px[10 * W + 20] & 0xFFFFFF, top, 2)) << when << ": top " << Hex(px[10 * W + 20]);
        EXPECT_TRUE(Near(px[50 * W + 40] & 0xFFFFFF, bottom, 2)) << when << ": bottom " << Hex(px[50 * W + 40]);
    }

    GDI_tdst_DisplayData* m_Display = nullptr;
};

TEST_F(RenderProcedural, HandedOverPixelsShowAndFollowEachUpdate)
{
    OpenDisplay(false);
    TEX_tdst_Procedural* fire = AddFire(7, 0, 0x00D01170u);
    ASSERT_NE(fire, nullptr);
    // Before the first update the slot has no texture: nothing shows.
    EXPECT_TRUE(Near(DrawSlot(7)[10 * W + 20] & 0xFFFFFF, 0, 0));

    TEX_Proc_Update(m_Display);
    ExpectHalves(DrawSlot(7), kHeat100, kHeat200, "first update");

    Heat(fire, 200, 100);
    TEX_Proc_Update(m_Display);
    ExpectHalves(DrawSlot(7), kHeat200, kHeat100, "second update");

    // The device texture is made again from the renderer's copy after a reset.
    Dev()->MarkLost();
    ASSERT_TRUE(g_PCRender.CheckLostDevice());
    ExpectHalves(DrawSlot(7), kHeat200, kHeat100, "after a reset");
}

TEST_F(RenderProcedural, DirectModeWritesIntoTheRenderersBufferShownOncePerFrame)
{
    OpenDisplay(true);
    TEX_tdst_Procedural* fire = AddFire(9, 1, 0x00D01171u);
    ASSERT_NE(fire, nullptr);
    // The pixel buffer is the renderer's (request 34), not the engine's.
    EXPECT_FALSE(fire->b_OwnPixels);
    ASSERT_NE(fire->pul_Pixels, nullptr);
    EXPECT_EQ(fire->pul_Pixels, g_PCTextureMgr.GetSlot(9)->m_dul_Direct.data());

    TEX_Proc_Update(m_Display);
    ExpectHalves(DrawSlot(9), kHeat100, kHeat200, "first frame");

    // New pixels within the same frame wait for the next one.
    Heat(fire, 200, 100);
    TEX_Proc_Update(m_Display);
    ExpectHalves(DrawSlot(9), kHeat100, kHeat200, "same frame");
    PCDRV_v_Flip();
    ExpectHalves(DrawSlot(9), kHeat200, kHeat100, "next frame");
}

TEST_F(RenderProcedural, RequestsForUnknownTexturesAreIgnored)
{
    OpenDisplay(true);
    TEX_tdst_ProcBuffer buffer{0x00D011FFu, reinterpret_cast<uint32_t*>(uintptr_t(1))};
    PCDRV_l_Request(TEX_C_ProcRequestBuffer, reinterpret_cast<uintptr_t>(&buffer));
    EXPECT_EQ(buffer.pul_Pixels, nullptr);  // no record has that key
    uint32_t pixels[16 * 16] = {};
    for (int32_t texture : {-1, 3, 100000})
    {
        TEX_tdst_ProcPixels record{pixels, texture};  // no record, or no slot
        PCDRV_l_Request(TEX_C_ProcRequestPixels, reinterpret_cast<uintptr_t>(&record));
    }
    EXPECT_EQ(g_PCTextureMgr.GetSlot(3)->m_pst_System, nullptr);
}

} // namespace
