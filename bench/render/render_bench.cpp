// 2,000 textured elements per frame through the PC driver's state objects,
// half drawn from prebuilt vertex and index buffers and half built in the
// work area and streamed through the device owner's dynamic buffer, against
// the same triangles drawn straight through the GPU layer in the same run.
//
// The renderer side does what the driver's DrawElement does per element: the
// object matrix into the vertex-shader state, the stream bind of the element's
// vertex type, both state commits (shader selection from the cache, dirty
// constant groups, the texture-stage cache) and the draw. The GPU-layer side
// keeps its two shaders, two declarations and the texture bound and, per
// element, uploads the matrices and draws. Both frames end with a present.
// The two sides' frames are compared pixel for pixel before timing; then
// blocks of frames alternate, the order swapped every block, and the median
// of the per-block ratios (GPU-layer time / renderer time) is printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/BenchSupport.h"
#include "platform/gpu/GPUdevice.h"
#include "platform/gpu/GPUmatrix.h"
#include "platform/gpu/GPUshader.h"
#include "render/PCBufferMgr.h"
#include "render/PCDriver.h"
#include "render/PCRender.h"
#include "render/PCRenderDisplay.h"
#include "render/PCRenderSettings.h"
#include "render/PCStream.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"
#include "render/VertexShaderMgr.h"

namespace
{

constexpr uint32_t c_Size = 256;
// Even elements are prebuilt and odd ones streamed, so element i uses entry i / 2 of its half.
constexpr uint32_t c_Elements = 2000;

// Must match vertex type 2 and the format code given to CreateVertexBuffer, field by field.
struct PrebuiltVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

// The layout of vertex type 6: the prebuilt one with a colour between normal and texture
// coordinates.
struct WorkVertex
{
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// Two triangles sharing the 0-2 diagonal. Streamed quads are unrolled through the same list, so
// both kinds cover the same pixels.
const uint16_t c_QuadIndices[6] = {0, 1, 2, 0, 2, 3};

/// The element's translation: a 4 x 4 pixel quad somewhere on the screen.
void ElementMatrix(uint32_t i, GPU_Matrix* m)
{
    GPU_MatrixIdentity(m);
    // Translation sits in the fourth row. The modulo by 252 keeps the whole quad on screen:
    // element 10 lands at x = 370 % 252 = 118, y = 1010 % 252 = 2, depth 1.3.
    m->m[3][0] = (float)(i * 37 % (c_Size - 4));
    m->m[3][1] = (float)(i * 101 % (c_Size - 4));
    m->m[3][2] = 1.0f + (float)(i % 7) * 0.1f;
}

/// Pixels to clip space, view depth 0..10 to 0..1, w = 1.
void Projection(GPU_Matrix* p)
{
    memset(p, 0, sizeof(*p));
    // A point at (118, 2, 1.3) becomes about (-0.078, 0.984, 0.13). The y scale is negative
    // because pixel rows count downwards while clip space counts up.
    p->m[0][0] = 2.0f / c_Size;
    p->m[1][1] = -2.0f / c_Size;
    p->m[2][2] = 0.1f;
    p->m[3][0] = -1.0f;
    p->m[3][1] = 1.0f;
    p->m[3][3] = 1.0f;
}

// Fills whichever layout is asked for; either pointer may be null. Texture coordinates run from 0
// to 1 over the 4-pixel side, one texel per pixel.
void QuadVertices(PrebuiltVertex* pv, WorkVertex* wv)
{
    const float corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (int k = 0; k < 4; k++)
    {
        float x = corners[k][0], y = corners[k][1], u = x / 4, v = y / 4;
        if (pv) pv[k] = {x, y, 0, 0, 0, -1, u, v};
        if (wv) wv[k] = {x, y, 0, 0, 0, -1, 0xFF808080u, u, v};
    }
}

// Handed to the renderer by address, so it is a global that outlives Open.
PCR_tdst_Settings g_Settings;

/// The renderer and the shared scene: one 4 x 4 texture in slot 0, the
/// prebuilt elements' buffers and index lists.
struct Scene
{
    std::vector<PCVertexBuffer*> buffers;
    std::vector<PCIndexList> lists;
    // Set only when Open gets to its end. The benchmark uses it to avoid opening twice, main to
    // know whether to close.
    bool ok = false;

    bool Open()
    {
        // The size has to be in place before PCDRV_l_Init, which runs under these settings.
        g_Settings.ul_Width = g_Settings.ul_Height = c_Size;
        PCR_SetSettingsOverride(&g_Settings);
        if (PCDRV_l_Init(nullptr, nullptr) != 0) return false;
        std::vector<uint32_t> texels(16);
        // Sixteen distinct opaque colours with no carry between channels; the last is 0xFFE1A569.
        // Texel 0 is black, so its pixels do not count as lit.
        for (uint32_t i = 0; i < 16; i++) texels[i] = 0xFF000000u | (i * 0x0F0B07u);
        PCTextureDescriptor d;
        d.uw_Width = d.uw_Height = 4;
        d.uc_BitsPerPixel = 32;
        d.puc_Data = (uint8_t*)texels.data();
        // 16 texels of 4 bytes each.
        d.ul_DataSize = 64;
        d.uc_Format = 32;
        g_PCTextureMgr.LoadTexture(0, &d);
        lists.resize(c_Elements / 2);
        for (uint32_t e = 0; e < c_Elements / 2; e++)
        {
            PCVertexBuffer* vb = g_PCBufferMgr.CreateVertexBuffer(4, sizeof(PrebuiltVertex), 0x112);
            // The vertices are written straight into the buffer's memory, so the dirty mark has to
            // be set by hand afterwards.
            QuadVertices((PrebuiltVertex*)vb->m_pc_Data, nullptr);
            vb->m_uc_Dirty = 1;
            buffers.push_back(vb);
            lists[e].Init(2, c_QuadIndices);
        }
        PCR_gst_Display.ul_RenderFlags = 0x1000800; // depth test, no culling
        ok = true;
        return true;
    }

    // Lists and buffers are released while the driver is still open, and the settings override is
    // lifted after the driver has closed.
    void Close()
    {
        for (PCIndexList& l : lists) l.Release();
        for (PCVertexBuffer* b : buffers) b->Release();
        PCDRV_l_Close();
        PCR_SetSettingsOverride(nullptr);
    }
};

Scene g_Scene;

/// One frame through the renderer's objects.
void RendererFrame()
{
    GPU_Device* dev = g_PCRender.GetDevice();
    PCDRV_l_Clear(3, 0xFF000000u);
    GPU_Matrix m;
    Projection(&m);
    // The projection is the same for the whole frame; only the world-view matrix changes per
    // element.
    g_PCVertexShaderState.SetProjection(m);
    PCDRV_v_SetTextureBlend(0, 0, 0);
    for (uint32_t i = 0; i < c_Elements; i++)
    {
        ElementMatrix(i, &m);
        g_PCVertexShaderState.SetWorldView(m);
        // Kinds alternate element by element, so vertex type and shader change on each draw. The
        // other side alternates in the same way.
        if (i % 2 == 0)
        {
            g_PCStream.Bind(2, g_Scene.buffers[i / 2], nullptr);
            g_PCVertexShaderState.SetCpuVertices(false);
            g_Scene.lists[i / 2].CommitAndDraw(dev);
            continue;
        }
        PCDynVertexBuffer* vb = g_PCRender.GetDynamicBuffer();
        WorkVertex quad[4];
        QuadVertices(nullptr, quad);
        // Six vertices, not four, because this path draws without indices. They are filled in
        // before the draw that uses them.
        WorkVertex* out = (WorkVertex*)vb->Reserve(6);
        for (int k = 0; k < 6; k++) out[k] = quad[c_QuadIndices[k]];
        g_PCStream.Bind(6, nullptr, nullptr);
        g_PCVertexShaderState.SetCpuVertices(true);
        g_PCVertexShaderState.Commit();
        g_PCTextureStageState.Commit(PCR_GetDisplayRenderFlags());
        g_PCRender.DrawDynamic(GPU_PT_TRIANGLELIST, 2);
    }
}

// Ends either side's frame, so both pay the same for it. It leaves a new scene begun for the next
// frame.
void PresentFrame()
{
    GPU_Device* dev = g_PCRender.GetDevice();
    dev->EndScene();
    dev->Present();
    dev->BeginScene();
    g_PCBufferMgr.EndFrame();
    // The other side sets texture stages directly on the device, so what this cache remembers may
    // no longer hold and must be dropped.
    g_PCTextureStageState.Invalidate();
}

/// The same triangles straight through the GPU layer.
struct LayerSide
{
    // Index 0 is for prebuilt quads and 1 for streamed ones, the same as i % 2 in Frame.
    GPU_VertexShader* shaders[2] = {};
    GPU_VertexDeclaration* decls[2] = {};
    GPU_VertexBuffer* prebuilt = nullptr;  // one buffer holding every prebuilt quad
    GPU_IndexBuffer* indices = nullptr;
    GPU_VertexBuffer* dynamic = nullptr;
    GPU_Texture* texture = nullptr;
    // The first free vertex in the dynamic buffer, counted in vertices and not bytes.
    uint32_t cursor = 0;

    // Creates everything Frame needs through the device the renderer already opened, so g_Scene
    // must be open. Returns false if a shader does not assemble.
    bool Init()
    {
        GPU_Device* dev = g_PCRender.GetDevice();
        const uint32_t flags[2] = {0x40000 | 0x80000 | 0x100000, 0x40000 | 0x80000 | 0x20000 | 0x100000 | 0x8000};
        for (int s = 0; s < 2; s++)
        {
            VSTextBuffer text;
            // The shader text comes from the renderer's own generator, so the comparison is about
            // the cost of driving the device and not about different shaders.
            VertexShaderMgr::BuildText(flags[s], &text);
            std::vector<uint32_t> tokens;
            std::string errors;
            if (GPU_AssembleShader(text.Text(), text.Length() + 1, &tokens, &errors) < 0) return false;
            dev->CreateVertexShader(tokens.data(), &shaders[s]);
        }
        // Borrowed from the renderer's stream object, as the texture below is from its manager;
        // Shutdown therefore releases neither.
        decls[0] = g_PCStream.GetDeclaration(2);
        decls[1] = g_PCStream.GetDeclaration(6);
        dev->CreateVertexBuffer(c_Elements / 2 * 4 * sizeof(PrebuiltVertex), GPU_USAGE_WRITEONLY, 0, GPU_POOL_DEFAULT,
                                &prebuilt);
        void* p = nullptr;
        prebuilt->Lock(0, 0, &p, 0);
        // Quads lie one after another, so quad e starts at vertex 4 * e, which Frame passes as the
        // base vertex.
        for (uint32_t e = 0; e < c_Elements / 2; e++) QuadVertices((PrebuiltVertex*)p + 4 * e, nullptr);
        prebuilt->Unlock();
        dev->CreateIndexBuffer(12, GPU_USAGE_WRITEONLY, GPU_FMT_INDEX16, GPU_POOL_DEFAULT, &indices);
        indices->Lock(0, 0, &p, 0);
        memcpy(p, c_QuadIndices, 12);
        indices->Unlock();
        // A frame streams 1,000 quads of 6 vertices, 6,000 in all, so the cursor stays well inside
        // the buffer and needs no wrap.
        dev->CreateVertexBuffer(45000 * sizeof(WorkVertex), GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC, 0,
                                GPU_POOL_DEFAULT, &dynamic);
        texture = g_PCTextureMgr.GetSlot(0)->m_pst_Device;
        return true;
    }

    void Shutdown()
    {
        for (GPU_VertexShader* s : shaders)
            if (s) s->Release();
        if (prebuilt) prebuilt->Release();
        if (indices) indices->Release();
        if (dynamic) dynamic->Release();
    }

    void Frame()
    {
        GPU_Device* dev = g_PCRender.GetDevice();
        dev->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
        dev->SetPixelShader(nullptr);
        dev->SetTexture(0, texture);
        // The states are set again each frame because renderer frames run in between and leave
        // their own values on the device.
        dev->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE2X);
        dev->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
        dev->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
        dev->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
        dev->SetSamplerState(0, GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
        dev->SetSamplerState(0, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
        dev->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_POINT);
        dev->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_POINT);
        dev->SetRenderState(GPU_RS_ZENABLE, 1);
        dev->SetRenderState(GPU_RS_ZWRITEENABLE, 1);
        dev->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
        dev->SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
        dev->SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
        dev->SetRenderState(GPU_RS_COLORWRITEENABLE, 7);
        dev->SetIndices(indices);
        GPU_Matrix proj, wv, wvp;
        Projection(&proj);
        // Starting from zero also makes the frame's first lock a discarding one.
        cursor = 0;
        for (uint32_t i = 0; i < c_Elements; i++)
        {
            ElementMatrix(i, &wv);
            // Vectors are rows here, so world-view comes first and projection second.
            GPU_MatrixMultiply(&wvp, &wv, &proj);
            float c[8][4];
            for (int r = 0; r < 4; r++)
                for (int k = 0; k < 4; k++)
                {
                    // Transposed on the way in, so each register holds a matrix column and the
                    // translation ends up in the fourth components. Registers 0 to 3 take the full
                    // matrix, 4 to 7 the world-view one.
                    c[r][k] = wvp.m[k][r];
                    c[4 + r][k] = wv.m[k][r];
                }
            dev->SetVertexShaderConstantF(0, c[0], 8);
            int side = i % 2;
            dev->SetVertexShader(shaders[side]);
            dev->SetVertexDeclaration(decls[side]);
            if (side == 0)
            {
                dev->SetStreamSource(0, prebuilt, 0, sizeof(PrebuiltVertex));
                // The base vertex shifts the shared indices: element 6 is quad 3, base 12, so
                // indices 0 to 3 read vertices 12 to 15.
                dev->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, (int32_t)(4 * (i / 2)), 0, 4, 0, 2);
                continue;
            }
            WorkVertex quad[4];
            QuadVertices(nullptr, quad);
            void* p = nullptr;
            // The first lock of a frame asks for fresh memory. Later ones promise not to touch
            // vertices already handed over, which holds because the cursor only moves forward
            // within a frame.
            dynamic->Lock(cursor * sizeof(WorkVertex), 6 * sizeof(WorkVertex), &p,
                          cursor ? GPU_LOCK_NOOVERWRITE : GPU_LOCK_DISCARD);
            for (int k = 0; k < 6; k++) ((WorkVertex*)p)[k] = quad[c_QuadIndices[k]];
            dynamic->Unlock();
            dev->SetStreamSource(0, dynamic, 0, sizeof(WorkVertex));
            dev->DrawPrimitive(GPU_PT_TRIANGLELIST, cursor, 2);
            cursor += 6;
        }
    }
};

// Copies the back buffer into memory the CPU can read. The caller must do this before presenting
// the frame it wants to see.
std::vector<uint32_t> ReadBack()
{
    GPU_Device* dev = g_PCRender.GetDevice();
    GPU_Surface *back = nullptr, *copy = nullptr;
    dev->GetBackBuffer(&back);
    dev->CreateOffscreenPlainSurface(c_Size, c_Size, GPU_FMT_A8R8G8B8, &copy);
    dev->GetRenderTargetData(back, copy);
    GPU_LockedRect lr;
    copy->LockRect(&lr, nullptr, GPU_LOCK_READONLY);
    std::vector<uint32_t> out(c_Size * c_Size);
    // Rows are stepped by the surface's pitch in bytes, which may exceed the width. The mask drops
    // alpha, so only colour is compared.
    for (uint32_t y = 0; y < c_Size; y++)
        for (uint32_t x = 0; x < c_Size; x++) out[y * c_Size + x] = ((uint32_t*)((uint8_t*)lr.pBits + y * lr.pitch))[x] & 0xFFFFFF;
    copy->UnlockRect();
    copy->Release();
    back->Release();
    return out;
}

// These three carry the outcome to main. The library may call the benchmark function several
// times, and the ratios of all calls pile up here.
std::vector<double> g_Ratios;
std::string g_Check = "not run";
bool g_Mismatch = false;

void BM_AlternatingBlocks(benchmark::State& state)
{
    // Later calls find the scene already open and reuse it.
    if (!g_Scene.ok && !g_Scene.Open())
    {
        state.SkipWithError("no GL 3.3 context for the device");
        return;
    }
    LayerSide layer;
    if (!layer.Init())
    {
        state.SkipWithError("the reference shaders do not assemble");
        return;
    }
    // Same pixels on both sides.
    RendererFrame();
    std::vector<uint32_t> a = ReadBack();
    PresentFrame();
    layer.Frame();
    std::vector<uint32_t> b = ReadBack();
    PresentFrame();
    size_t lit = 0, differ = 0;
    // A pixel is lit if any colour channel is above zero. Without this count, two blank frames
    // would pass as equal.
    for (size_t i = 0; i < a.size(); i++) lit += a[i] != 0, differ += a[i] != b[i];
    char check[128];
    snprintf(check, sizeof check, "%zu lit pixels, %zu differ", lit, differ);
    g_Check = check;
    if (differ || !lit)
    {
        g_Mismatch = true;
        state.SkipWithError("the two sides draw different frames");
        layer.Shutdown();
        return;
    }

    const int frames = 5;
    uint64_t block = 0;
    for (auto _ : state)
    {
        double t[2] = {0, 0};
        for (int pass = 0; pass < 2; pass++)
        {
            // Block 0 runs side 0 then 1, block 1 runs side 1 then 0, so drift in machine speed
            // does not always favour the same side.
            int side = (int)((block + pass) % 2);
            auto t0 = std::chrono::steady_clock::now();
            for (int f = 0; f < frames; f++)
            {
                if (side == 0) RendererFrame();
                else layer.Frame();
                PresentFrame();
            }
            // Inside the timed span for both sides; without it the clock could stop while drawing
            // was still queued.
            ReadBack(); // waits for the frames
            t[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        // Layer time over renderer time: 8 ms against 10 ms gives 0.8, so below 1 the renderer is
        // the slower one.
        g_Ratios.push_back(t[1] / t[0]);
        block++;
    }
    layer.Shutdown();
}

// Wall time is used because waiting for the GPU hardly shows in CPU time.
BENCHMARK(BM_AlternatingBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Closed here and not in the benchmark, since the scene has to last across its repeated calls.
    if (g_Scene.ok) g_Scene.Close();
    std::printf("frames compared: %s\n", g_Check.c_str());
    // A mismatch ends the program with an error before any ratio is printed.
    if (g_Mismatch)
    {
        std::fprintf(stderr, "the renderer and the GPU layer drew different frames\n");
        return 1;
    }
    bench::PrintRatio("renderer / GPU layer frame rate", g_Ratios, 0.7);
    benchmark::Shutdown();
    return 0;
}
