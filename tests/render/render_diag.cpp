// The format-name table, the error line, and the draw recorder.

#include "support/RenderFixture.h"

#include <cstdlib>
#include <cstring>

#include "render/PCBufferMgr.h"
#include "render/PCD3DError.h"
#include "render/PCDrawRecorder.h"
#include "render/PCRenderDisplay.h"

using namespace rendertest;

// Checks three aids for diagnosis: the lookup from a format number to its name, the log line for a
// failed device call, and the recorder that keeps draws and plays them back into the alpha
// channel. The first two need no device, and the log is closed before it is read. The recorder
// test opens one, fills the table past its first size, then replays a single triangle and reads a
// pixel.
TEST(FormatNames, TableAndUnknownValues)
{
    struct Case
    {
        uint32_t format;
        const char* name;
    };
    // Compressed and YUV formats are four characters packed with the first in the lowest byte:
    // 0x35545844 holds 44 58 54 35, or DXT5. The last row follows the same pattern with a 6 and
    // must still be unknown. 37 and 118 come directly after known values.
    const Case cases[] = {
        {827611204, "D3DFMT_DXT1"},     {0x35545844, "D3DFMT_DXT5"}, {21, "D3DFMT_A8R8G8B8"}, {36, "D3DFMT_A16B16G16R16"},
        {41, "D3DFMT_P8"},              {75, "D3DFMT_D24S8"},        {117, "D3DFMT_CxV8U8"},  {0x32595559, "D3DFMT_YUY2"},
        {0, "<Unknown>"},               {1, "<Unknown>"},            {37, "<Unknown>"},       {118, "<Unknown>"},
        {0x36545844, "<Unknown>"},
    };
    for (const Case& c : cases) EXPECT_STREQ(PC_GetD3DFormatName(c.format), c.name) << c.format;
}

TEST(ErrorLine, NamesTheCallerTheCallAndTheResult)
{
    kootest::TempDir dir(true);
    ERR_InitLog();
    PC_LogD3DError("PCStream::Init", "IDirect3DDevice9::CreateVertexDeclaration", GPU_E_INVALIDCALL);
    ERR_CloseLog();
    std::string log = kootest::ReadFile(dir / "KOO.LOG");
    EXPECT_NE(log.find("[D3DError] PCStream::Init() - Call to IDirect3DDevice9::CreateVertexDeclaration() failed "
                       "[D3DERR_INVALIDCALL]\r\n"),
              std::string::npos);
}

TEST_F(RenderTest, RecorderDoublesItsTableAndReplaysIntoAlphaOnly)
{
    Open();
    PCDrawRecorder recorder;
    recorder.SetDevice(Dev());
    // One record more than 125 makes the table double to 250. The records are empty, so the replay
    // that follows also has to get past null vertices.
    for (int i = 0; i < 126; i++) recorder.Record(nullptr, nullptr, 0);
    EXPECT_EQ(recorder.GetCapacity(), 250u);
    EXPECT_EQ(recorder.GetCount(), 126u);
    recorder.Replay();
    EXPECT_EQ(recorder.GetCount(), 0u);

    // A work-area batch: one white triangle over the screen, recorded with
    // alpha writes; the replay clears alpha to 0 and writes only alpha.
    struct V
    {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    GPU_Matrix identity;
    GPU_MatrixIdentity(&identity);
    g_PCVertexShaderState.SetWorldView(identity);
    g_PCVertexShaderState.SetProjection(identity);
    g_PCTextureStageState.SetBlend(0x8 | (1 << 16), 0, -1);
    g_PCTextureStageState.Commit(0x800);
    // The vertices sit in a malloc block that is handed to Record() and not freed here.
    V* tri = (V*)malloc(3 * sizeof(V));
    // With identity matrices these are clip coordinates. Reaching out to 3 makes one triangle
    // cover the whole square from -1 to 1.
    const V corners[3] = {{-1, -1, 0.5f, 0, 0, 1, 0x80FFFFFFu, 0, 0},
                          {3, -1, 0.5f, 0, 0, 1, 0x80FFFFFFu, 0, 0},
                          {-1, 3, 0.5f, 0, 0, 1, 0x80FFFFFFu, 0, 0}};
    memcpy(tri, corners, sizeof(corners));
    recorder.Record(nullptr, (uint8_t*)tri, 1);
    PCR_gst_Display.ul_RenderFlags = 0x800;
    PCDRV_l_Clear(3, 0xFF102030u);
    recorder.Replay();
    // The display link is global, so its flags go back to the value of a freshly constructed one.
    PCR_gst_Display.ul_RenderFlags = PCR_tdst_DisplayLink{}.ul_RenderFlags;
    uint32_t p = ReadBack()[W * (H / 2) + W / 2];
    EXPECT_EQ(p & 0xFFFFFF, 0x302010u) << Hex(p);   // colour untouched
    EXPECT_TRUE(Near(p >> 24, 0x80, 1)) << Hex(p);    // alpha from the draw
    // The state is back as it was before the replay.
    EXPECT_EQ(g_PCTextureStageState.GetBlendFlags(), 0x8u | (1u << 16));
}
